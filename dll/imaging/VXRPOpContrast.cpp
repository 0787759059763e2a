/*
 * Changes a picture's contrast by a stored signed amount through AdjustContrast, with zero as the
 * neutral value that leaves the pixels alone.
 */
#include "imaging/VXRPOpContrast.h"

#include "base/RKFile.h"
#include "imaging/VXPIP.h"

VXRPOpContrast::VXRPOpContrast() : m_nContrast(0) { m_nID = 600; }
VXRPOpContrast::~VXRPOpContrast() = default;

bool VXRPOpContrast::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  // Neutral contrast succeeds without a picture; any other amount fails on a null one.
  if (m_nContrast == 0) return true;
  return image && image->AdjustContrast(m_nContrast);
}

bool VXRPOpContrast::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << m_nContrast; });
}

bool VXRPOpContrast::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    // Defaults go in first, so no amount from earlier use carries over into the load.
    CopyParameters(VXRPOpContrast());
    WORD version = 0;
    *file >> version >> m_nContrast;
  });
}

void VXRPOpContrast::CopyParameters(const VXRPOpContrast& other) {
  m_nContrast = other.m_nContrast;
}

VXRenderPipelineOperation* VXRPOpContrast::Clone() {
  auto* c = new VXRPOpContrast;
  c->CopyParameters(*this);
  return c;
}

