// Drawing into a picture through a memory DC.
#include "imaging/VXPIPDC.h"

#include "imaging/VXPIP.h"
#include "win32/ScopeExit.h"

VXPIPDC::VXPIPDC(VXPIP* image, CDC* reference, bool keep) : m_bKeep(keep) {
  if (image) Attach(image, reference, keep);
}

VXPIPDC::~VXPIPDC() { Flush(true); }

bool VXPIPDC::Attach(VXPIP* image, CDC* reference, bool keep) {
  Flush(true);
  m_pImage = image;
  m_bKeep = keep;
  if (!image) return false;
  if (!CreateCompatibleDC(reference)) return false;
  // The straight colours: the pre-multiplication belongs to blending, and
  // writing pre-multiplied colours back would darken them at every round.
  const bool preMultiplied = image->ImageInfo().m_bPreMultiplyAlpha;
  {
    image->SetPreMultiplyAlpha(false);
    const auto restore = plat::MakeScopeExit([&] { image->SetPreMultiplyAlpha(preMultiplied); });
    if (!image->GetBitmap(m_Bitmap, reference, 0)) {
      DeleteDC();
      return false;
    }
  }
  m_pOldBitmap = SelectObject(&m_Bitmap);
  return true;
}

void VXPIPDC::Update() {
  if (!m_pImage || !m_Bitmap.GetSafeHandle()) return;
  if (!m_bKeep) {
    m_pImage->Load(static_cast<HBITMAP>(m_Bitmap));
    return;
  }
  VXBlob mask, profile;
  m_pImage->GetAlphaMask(mask);
  const bool hadProfile = m_pImage->ImageInfo().m_bHasICCProfile && m_pImage->GetICCProfile(profile);
  const bool preMultiplied = m_pImage->ImageInfo().m_bPreMultiplyAlpha;
  const int bits = m_pImage->BPP();
  m_pImage->Load(static_cast<HBITMAP>(m_Bitmap));
  m_pImage->SetAlphaMask(mask);  // an empty mask changes nothing
  // The bitmap reloads as 24 bits; a 32-bit picture takes its mask back into
  // its pixels, so drawing leaves its depth as it was.
  if (bits == 32 && mask.Size() > 0) m_pImage->IncreaseBPP(32);
  if (hadProfile && profile.Size() > 0) m_pImage->SetICCProfile(profile);
  // The mask came back, and with it how the picture is to be blended.
  m_pImage->SetPreMultiplyAlpha(preMultiplied);
}

VXPIP* VXPIPDC::PIP(bool update) {
  if (update) Update();
  return m_pImage;
}

void VXPIPDC::Flush(bool skipWriteBack) {
  if (!skipWriteBack) Update();
  if (m_pOldBitmap) SelectObject(m_pOldBitmap->GetSafeHandle());
  m_pOldBitmap = nullptr;
  DeleteDC();
  m_Bitmap.DeleteObject();
}
