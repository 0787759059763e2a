/*
 * Improves a picture as one step of a render pipeline and keeps its settings in a file. m_nFlags
 * selects the corrections, so a new object, with flags 0, runs neither; when both are set, levels
 * come before saturation. Store and Load must keep the same order and types of fields.
 */
#include "imaging/VXRPOpAutoEnhance.h"

#include "base/RKFile.h"
#include "imaging/VXPIP.h"

VXRPOpAutoEnhance::VXRPOpAutoEnhance() : m_nFlags(0), m_dClip(0.01), m_nSaturation(10) { m_nID = 1300; }
VXRPOpAutoEnhance::~VXRPOpAutoEnhance() = default;

bool VXRPOpAutoEnhance::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  if (!image) return true;
  // Best effort: a picture the enhancement cannot improve is still shown.
  if (m_nFlags & eAutoLevels) image->AutoLevel(m_dClip);
  if (m_nFlags & eSaturationBoost) image->AdjustHSV(0, m_nSaturation, 0);
  return true;
}

bool VXRPOpAutoEnhance::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << static_cast<unsigned int>(m_nFlags) << m_dClip << m_nSaturation; });
}

bool VXRPOpAutoEnhance::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    // Puts the defaults back first, so nothing from earlier use of the object remains.
    CopyParameters(VXRPOpAutoEnhance());
    WORD version = 0;
    unsigned int flags = 0;
    *file >> version >> flags >> m_dClip >> m_nSaturation;
    m_nFlags = flags;
  });
}

void VXRPOpAutoEnhance::CopyParameters(const VXRPOpAutoEnhance& other) {
  m_nFlags = other.m_nFlags;
  m_dClip = other.m_dClip;
  m_nSaturation = other.m_nSaturation;
}

VXRenderPipelineOperation* VXRPOpAutoEnhance::Clone() {
  // The caller owns the new object.
  auto* c = new VXRPOpAutoEnhance;
  c->CopyParameters(*this);
  return c;
}

