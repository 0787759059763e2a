/*
 * Shifts a picture's brightness by a stored signed amount through AdjustBrightness, with zero as
 * the neutral value that leaves the pixels alone.
 */
#include "imaging/VXRPOpBrightness.h"

#include "base/RKFile.h"
#include "imaging/VXPIP.h"

VXRPOpBrightness::VXRPOpBrightness() : m_nBrightness(0) { m_nID = 700; }
VXRPOpBrightness::~VXRPOpBrightness() = default;

bool VXRPOpBrightness::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  // Tested before the null check, so a neutral operation reports success without needing a
  // picture.
  if (m_nBrightness == 0) return true;
  return image && image->AdjustBrightness(m_nBrightness);
}

bool VXRPOpBrightness::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << m_nBrightness; });
}

bool VXRPOpBrightness::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpBrightness());
    // The version is read only to step past it; the amount is read the same way whatever it holds.
    WORD version = 0;
    *file >> version >> m_nBrightness;
  });
}

void VXRPOpBrightness::CopyParameters(const VXRPOpBrightness& other) {
  m_nBrightness = other.m_nBrightness;
}

VXRenderPipelineOperation* VXRPOpBrightness::Clone() {
  auto* c = new VXRPOpBrightness;
  c->CopyParameters(*this);
  return c;
}

