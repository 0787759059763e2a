/*
 * Keeps a colour profile flag and string that can be stored, loaded and cloned, but applies
 * nothing to the picture.
 */
#include "imaging/VXRPOpICC.h"

#include "base/RKFile.h"
#include "imaging/VXPIP.h"

VXRPOpICC::VXRPOpICC() : m_bProfile(false) { m_nID = 400; }
VXRPOpICC::~VXRPOpICC() = default;

bool VXRPOpICC::Apply(VXPIP* image) {
  // The base step still runs, but its result is ignored because false is returned in every case.
  VXRenderPipelineOperation::Apply(image);
  return false;
}

bool VXRPOpICC::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << m_bProfile << m_strProfile; });
}

bool VXRPOpICC::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpICC());
    WORD version = 0;
    *file >> version >> m_bProfile >> m_strProfile;
  });
}

void VXRPOpICC::CopyParameters(const VXRPOpICC& other) {
  m_bProfile = other.m_bProfile;
  m_strProfile = other.m_strProfile;
}

VXRenderPipelineOperation* VXRPOpICC::Clone() {
  auto* c = new VXRPOpICC;
  c->CopyParameters(*this);
  return c;
}
