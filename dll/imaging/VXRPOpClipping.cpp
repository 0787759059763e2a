/*
 * Paints clipped pixels in marker colours, with separate switches, thresholds and colours for
 * highlights and shadows. Apply hands pictures below 48 bits to VXPIPClippingIterator whole. For
 * 48 bits it pulls out the samples, asks the same iterator about each pixel and writes the samples
 * back. Store and Load carry the colours and thresholds in one fixed order.
 */
#include "imaging/VXRPOpClipping.h"

#include "base/RKFile.h"
#include "base/VXBlob.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPRenderIterators.h"

VXRPOpClipping::VXRPOpClipping()
    : m_nMode(0),
      m_Color1(COLORREF(0x0000FFFF)),
      m_HighlightColor(COLORREF(0x000000FF)),
      m_Color3(COLORREF(0x00FF00FF)),
      m_ShadowColor(COLORREF(0x00FF0000)),
      m_nHighlightThreshold(255),
      m_nShadowThreshold(0) {
  m_nID = 1000;
}
VXRPOpClipping::~VXRPOpClipping() = default;

bool VXRPOpClipping::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  if (m_nMode == 0) return true;
  if (!image || image->BPP() < 24) return true;
  // The mode is a bit set: 1 marks highlights, 2 marks shadows and 3 marks both.
  VXPIPClippingIterator walk(image, (m_nMode & eHighlights) != 0, (m_nMode & eShadows) != 0, m_nHighlightThreshold,
                             m_nShadowThreshold, m_HighlightColor, m_ShadowColor);
  if (image->BPP() < 48) return walk.ProcessPixels();
  // 16-bit channels: marked through their samples, compared by their high
  // byte; the mask and the profile are put back on the new picture.
  VXBlob samples;
  if (!image->GetImage16(samples)) return false;
  const size_t pixels = size_t(image->Width()) * size_t(image->Height());
  // Three 16-bit samples take 6 bytes a pixel, so 100 pixels must give 600 bytes. Any other layout
  // is left unmarked and still counts as success.
  if (image->BPP() != 48 || samples.Size() != pixels * 6) return true;
  WORD* s = reinterpret_cast<WORD*>(samples.Buffer());
  for (size_t i = 0; i < pixels; ++i, s += 3) {
    COLORREF c = COLORREF(0);
    // An unmarked pixel keeps its full 16-bit samples; the high bytes serve only for the test.
    if (!walk.Mark(BYTE(s[0] >> 8), BYTE(s[1] >> 8), BYTE(s[2] >> 8), c)) continue;
    // Multiplying by 257 spreads a byte over the whole 16-bit range: 255 becomes 65535 and 128
    // becomes 32896.
    s[0] = WORD(GetRValue(c) * 257);
    s[1] = WORD(GetGValue(c) * 257);
    s[2] = WORD(GetBValue(c) * 257);
  }
  VXBlob mask, profile;
  // Both must be fetched before SetImage16 installs the new picture. A failed fetch counts as
  // having none.
  const bool hasMask = image->HasAssociatedAlphaMask() && image->GetAlphaMask(mask);
  const bool hasProfile = image->ImageInfo().m_bHasICCProfile && image->GetICCProfile(profile);
  if (!image->SetImage16(samples, image->Width(), image->Height(), 48)) return false;
  if (hasMask && !image->SetAlphaMask(mask)) return false;
  if (hasProfile && !image->SetICCProfile(profile)) return false;
  return true;
}

bool VXRPOpClipping::Store(CRKFile* file) {
  return StoreWithBase(file, [&] {
    *file << WORD(1);
    for (COLORREF c : {m_Color1, m_HighlightColor, m_Color3, m_ShadowColor}) *file << static_cast<unsigned int>(c);
    *file << m_nHighlightThreshold << m_nShadowThreshold;
  });
}

bool VXRPOpClipping::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpClipping());
    WORD version = 0;
    *file >> version;
    for (COLORREF* c : {&m_Color1, &m_HighlightColor, &m_Color3, &m_ShadowColor}) {
      unsigned int v = 0;
      *file >> v;
      *c = COLORREF(v);
    }
    *file >> m_nHighlightThreshold >> m_nShadowThreshold;
  });
}

void VXRPOpClipping::CopyParameters(const VXRPOpClipping& other) {
  // Copied although Store leaves it out, so a clone keeps its display mode while a load resets it
  // to 0.
  m_nMode = other.m_nMode;
  m_Color1 = other.m_Color1;
  m_HighlightColor = other.m_HighlightColor;
  m_Color3 = other.m_Color3;
  m_ShadowColor = other.m_ShadowColor;
  m_nHighlightThreshold = other.m_nHighlightThreshold;
  m_nShadowThreshold = other.m_nShadowThreshold;
}

VXRenderPipelineOperation* VXRPOpClipping::Clone() {
  auto* c = new VXRPOpClipping;
  c->CopyParameters(*this);
  return c;
}
