/*
 * Brightens or darkens a picture by a number of stops, turning the stops into one linear factor
 * that VXPIPExposureIterator applies to the pixels.
 */
#include "imaging/VXRPOpExposure.h"

#include <cmath>

#include "base/RKFile.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPRenderIterators.h"

VXRPOpExposure::VXRPOpExposure() : m_dExposure(0.0) { m_nID = 1600; }
VXRPOpExposure::~VXRPOpExposure() = default;

bool VXRPOpExposure::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  // Zero stops would mean a factor of 1, so the walk over the pixels is skipped.
  if (m_dExposure == 0.0) return true;
  if (!image) return false;
  // Each stop doubles or halves: 1 gives a factor of 2, -1 gives 0.5 and -2 gives 0.25.
  VXPIPExposureIterator walk(image, std::pow(2.0, m_dExposure));
  return walk.ProcessPixels();
}

bool VXRPOpExposure::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << m_dExposure; });
}

bool VXRPOpExposure::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpExposure());
    WORD version = 0;
    *file >> version >> m_dExposure;
  });
}

void VXRPOpExposure::CopyParameters(const VXRPOpExposure& other) {
  m_dExposure = other.m_dExposure;
}

VXRenderPipelineOperation* VXRPOpExposure::Clone() {
  auto* c = new VXRPOpExposure;
  c->CopyParameters(*this);
  return c;
}

