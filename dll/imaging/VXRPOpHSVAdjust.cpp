/*
 * Shifts hue, saturation and value together in one AdjustHSV call, using three stored signed
 * amounts that are neutral at zero.
 */
#include "imaging/VXRPOpHSVAdjust.h"

#include "base/RKFile.h"
#include "imaging/VXPIP.h"

VXRPOpHSVAdjust::VXRPOpHSVAdjust() : m_nHue(0), m_nSaturation(0), m_nValue(0) { m_nID = 200; }
VXRPOpHSVAdjust::~VXRPOpHSVAdjust() = default;

bool VXRPOpHSVAdjust::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  // All three must be zero to skip the work; a single non-zero amount sends them all on and then
  // requires a picture.
  if (m_nHue == 0 && m_nSaturation == 0 && m_nValue == 0) return true;
  return image && image->AdjustHSV(m_nHue, m_nSaturation, m_nValue);
}

bool VXRPOpHSVAdjust::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << m_nHue << m_nSaturation << m_nValue; });
}

bool VXRPOpHSVAdjust::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    // Clears all three amounts before the stream is read, so none survives from earlier use.
    CopyParameters(VXRPOpHSVAdjust());
    WORD version = 0;
    *file >> version >> m_nHue >> m_nSaturation >> m_nValue;
  });
}

void VXRPOpHSVAdjust::CopyParameters(const VXRPOpHSVAdjust& other) {
  m_nHue = other.m_nHue;
  m_nSaturation = other.m_nSaturation;
  m_nValue = other.m_nValue;
}

VXRenderPipelineOperation* VXRPOpHSVAdjust::Clone() {
  auto* c = new VXRPOpHSVAdjust;
  c->CopyParameters(*this);
  return c;
}

