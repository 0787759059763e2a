/*
 * Runs up to three filters over a picture in a fixed order: noise removal, median, then Gaussian
 * blur. Each filter works on the result of the one before, a setting of 0 or less skips its
 * filter, and the first failure ends the run. Store and Load must keep the same field order.
 */
#include "imaging/VXRPOpNoiseRemoval.h"

#include "base/RKFile.h"
#include "imaging/VXPIP.h"

VXRPOpNoiseRemoval::VXRPOpNoiseRemoval() : m_nStrength(0), m_nMedianSize(0), m_dBlurRadius(0.0) { m_nID = 1800; }
VXRPOpNoiseRemoval::~VXRPOpNoiseRemoval() = default;

bool VXRPOpNoiseRemoval::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  bool result = true;
  if (m_nStrength > 0 && !(image && image->NoiseRemoval(m_nStrength))) return false;
  // With all three settings at 0 no filter runs and the result stays true, even for a null picture
  // that the base call accepted.
  if (m_nMedianSize > 0) result = image && image->Median(m_nMedianSize);
  if (result && m_dBlurRadius > 0.0) result = image && image->GaussianBlur(m_dBlurRadius);
  return result;
}

bool VXRPOpNoiseRemoval::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << m_nStrength << m_nMedianSize << m_dBlurRadius; });
}

bool VXRPOpNoiseRemoval::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpNoiseRemoval());
    WORD version = 0;
    *file >> version >> m_nStrength >> m_nMedianSize >> m_dBlurRadius;
  });
}

void VXRPOpNoiseRemoval::CopyParameters(const VXRPOpNoiseRemoval& other) {
  m_nStrength = other.m_nStrength;
  m_nMedianSize = other.m_nMedianSize;
  m_dBlurRadius = other.m_dBlurRadius;
}

VXRenderPipelineOperation* VXRPOpNoiseRemoval::Clone() {
  auto* c = new VXRPOpNoiseRemoval;
  c->CopyParameters(*this);
  return c;
}

