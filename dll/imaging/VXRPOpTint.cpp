/*
 * Tints a picture with one colour at a stored strength through VXPIP::Tint. The colour is stored
 * as an unsigned int, so Load reads it into a local of that type and converts it.
 */
#include "imaging/VXRPOpTint.h"

#include "base/RKFile.h"
#include "imaging/VXPIP.h"

// COLORREF keeps red in its low byte, so the default colour is red 204, green 153, blue 0; it has
// no effect until the strength is raised above 0.
VXRPOpTint::VXRPOpTint() : m_Color(COLORREF(0x000099CC)), m_nStrength(0) { m_nID = 1400; }
VXRPOpTint::~VXRPOpTint() = default;

bool VXRPOpTint::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  if (m_nStrength <= 0) return true;
  return image && image->Tint(m_Color, m_nStrength);
}

bool VXRPOpTint::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << static_cast<unsigned int>(m_Color) << m_nStrength; });
}

bool VXRPOpTint::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpTint());
    WORD version = 0;
    unsigned int colour = 0;
    *file >> version >> colour >> m_nStrength;
    m_Color = COLORREF(colour);
  });
}

void VXRPOpTint::CopyParameters(const VXRPOpTint& other) {
  m_Color = other.m_Color;
  m_nStrength = other.m_nStrength;
}

VXRenderPipelineOperation* VXRPOpTint::Clone() {
  auto* c = new VXRPOpTint;
  c->CopyParameters(*this);
  return c;
}

