/*
 * Shifts the red, green and blue of a picture by three stored amounts, handing the pixel work to
 * VXPIP::AdjustRGB. Load resets the amounts through CopyParameters before it reads them in the
 * order Store wrote them.
 */
#include "imaging/VXRPOpRGBAdjust.h"

#include "base/RKFile.h"
#include "imaging/VXPIP.h"

VXRPOpRGBAdjust::VXRPOpRGBAdjust() : m_nRed(0), m_nGreen(0), m_nBlue(0) { m_nID = 1500; }
VXRPOpRGBAdjust::~VXRPOpRGBAdjust() = default;

bool VXRPOpRGBAdjust::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  // Three zero shifts mean no change, so this succeeds before the picture is tested for null.
  if (m_nRed == 0 && m_nGreen == 0 && m_nBlue == 0) return true;
  return image && image->AdjustRGB(m_nRed, m_nGreen, m_nBlue);
}

bool VXRPOpRGBAdjust::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << m_nRed << m_nGreen << m_nBlue; });
}

bool VXRPOpRGBAdjust::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpRGBAdjust());
    WORD version = 0;
    *file >> version >> m_nRed >> m_nGreen >> m_nBlue;
  });
}

void VXRPOpRGBAdjust::CopyParameters(const VXRPOpRGBAdjust& other) {
  m_nRed = other.m_nRed;
  m_nGreen = other.m_nGreen;
  m_nBlue = other.m_nBlue;
}

VXRenderPipelineOperation* VXRPOpRGBAdjust::Clone() {
  auto* c = new VXRPOpRGBAdjust;
  c->CopyParameters(*this);
  return c;
}

