// CImageScript (ImageScript.h): the members for colours and tone, colour
// profiles, drawing, the alpha channel and Base64 text. Each passes the
// script's values to the image layer with the clamps the members promise
// (a tint's strength 1..100, the levels' low 16 bits, a Base64 quality
// 10..100); the layer judges everything else.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXXML.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "imaging/VXPIPQR.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/ImageScript.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/markup/MarkupHelper.h"
#include "ui/OleCtl.h"

namespace {

// The sides the layer takes at all, as the size members hold them.
constexpr ULONGLONG kImageScriptProcessLargestSide = std::numeric_limits<int>::max();
constexpr SHORT kImageScriptBase64LowestQuality = 10, kImageScriptBase64HighestQuality = 100;

CString ImageScriptProcessText(BSTR text) {
  return CString(text ? text : u"", static_cast<int>(SysStringLen(text)));
}

// A script's unsigned coordinate as the signed number it meant (-5 comes
// as 4294967291), limited to 0..limit.
int ImageScriptProcessClamp(ULONG value, int limit) {
  return static_cast<int>(std::clamp<LONGLONG>(static_cast<LONG>(value), 0, std::max(limit, 0)));
}

// Where an overlay of w x h goes on a picture of W x H by the alignment;
// every centred or far position is 0 when the overlay is the larger.
CPoint ImageScriptOverlayPosition(RKImageAlignmentFlag alignment, LONGLONG W, LONGLONG H, LONGLONG w, LONGLONG h,
                                  LONG X, LONG Y) {
  const LONG cx = static_cast<LONG>(std::max<LONGLONG>((W - w) / 2, 0));
  const LONG cy = static_cast<LONG>(std::max<LONGLONG>((H - h) / 2, 0));
  const LONG rx = static_cast<LONG>(std::max<LONGLONG>(W - w, 0));
  const LONG by = static_cast<LONG>(std::max<LONGLONG>(H - h, 0));
  switch (alignment) {
    case rkiaPositioned: return {X, Y};
    case rkiaCenter: return {cx, cy};
    case rkiaCenterHorz: return {cx, Y};
    case rkiaCenterVert: return {X, cy};
    case rkiaTopCenter: return {cx, 0};
    case rkiaTopLeft: return {0, 0};
    case rkiaTopRight: return {rx, 0};
    case rkiaMidLeft: return {0, cy};
    case rkiaMidRight: return {rx, cy};
    case rkiaBottomCenter: return {cx, by};
    case rkiaBottomLeft: return {0, by};
    case rkiaBottomRight: return {rx, by};
  }
  return {0, 0};
}

// A copy of the picture drawn over the target at (x, y), its own mask (opaque when it
// has none) times the constant alpha, and written back.
void ImageScriptBlendOver(VXPIP& target, VXPIP copy, int x, int y, BYTE alpha) {
  VXBlob mask;
  if (!copy.GetAlphaMask(mask)) copy.FillAlphaMask(255);
  copy.SetPreMultiplyAlpha(true);
  VXPIPDC dc(&target, nullptr, true);
  copy.AlphaBlend(&dc, x, y, alpha, true);
  dc.Flush(false);
}

}  // namespace

// ---- colours and tone

HRESULT CImageScript::Grayscale() {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::Grayscale", __LINE__,
                 [&] { return Reported(m_image->GrayScale(), u"the image could not be made grey"); });
}

HRESULT CImageScript::Tint(ULONG TintColor, SHORT Saturation) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::Tint", __LINE__, [&] {
    COLORREF color = COLORREF(0);
    const HRESULT translated = OleTranslateColor(TintColor, nullptr, &color);
    if (FAILED(translated)) return translated;
    const short strength = Saturation > 100 ? short(100) : Saturation <= 0 ? short(1) : Saturation;
    return Reported(m_image->Tint(color, strength), u"the image could not be tinted");
  });
}

HRESULT CImageScript::ConvertTo24BPP() {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::ConvertTo24BPP", __LINE__,
                 [&] { return Reported(m_image->IncreaseBPP(24), u"the image could not be converted to 24 bits"); });
}

HRESULT CImageScript::AdjustHSV(SHORT PercentHue, SHORT PercentSaturation, SHORT PercentValue) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::AdjustHSV", __LINE__, [&] {
    return Reported(m_image->AdjustHSV(PercentHue, PercentSaturation, PercentValue), u"the colours could not be adjusted");
  });
}

HRESULT CImageScript::AdjustRGB(SHORT PercentRed, SHORT PercentGreen, SHORT PercentBlue) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::AdjustRGB", __LINE__, [&] {
    return Reported(m_image->AdjustRGB(PercentRed, PercentGreen, PercentBlue), u"the colours could not be adjusted");
  });
}

HRESULT CImageScript::AdjustGamma(DOUBLE Factor) {
  const CRKModuleState moduleState;
  if (!std::isfinite(Factor)) return ReportInvalidArgument();
  return Tracked(u"CImageScript::AdjustGamma", __LINE__,
                 [&] { return Reported(m_image->AdjustGamma(Factor), u"the gamma could not be adjusted"); });
}

HRESULT CImageScript::AdjustContrast(SHORT Percent) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::AdjustContrast", __LINE__,
                 [&] { return Reported(m_image->AdjustContrast(Percent), u"the contrast could not be adjusted"); });
}

HRESULT CImageScript::AutoContrast(DOUBLE DiscardFraction) {
  const CRKModuleState moduleState;
  if (!std::isfinite(DiscardFraction)) return ReportInvalidArgument();
  return Tracked(u"CImageScript::AutoContrast", __LINE__, [&] {
    return Reported(m_image->AutoContrast(DiscardFraction), u"the contrast could not be adjusted");
  });
}

// Shadow and highlight are 16-bit values to the layer: only their low 16
// bits count, so 65536 is a shadow of 0.
HRESULT CImageScript::AdjustLevels(ULONG Shadow, LONG MidTone, ULONG Hilight) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::AdjustLevels", __LINE__, [&] {
    return Reported(m_image->AdjustLevels(static_cast<unsigned short>(Shadow), static_cast<int>(MidTone),
                                          static_cast<unsigned short>(Hilight)),
                    u"the levels could not be adjusted");
  });
}

HRESULT CImageScript::AutoLevel(DOUBLE DiscardFraction) {
  const CRKModuleState moduleState;
  if (!std::isfinite(DiscardFraction)) return ReportInvalidArgument();
  return Tracked(u"CImageScript::AutoLevel", __LINE__, [&] {
    return Reported(m_image->AutoLevel(DiscardFraction), u"the levels could not be adjusted");
  });
}

HRESULT CImageScript::AdjustBrightness(SHORT Percent) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::AdjustBrightness", __LINE__,
                 [&] { return Reported(m_image->AdjustBrightness(Percent), u"the brightness could not be adjusted"); });
}

// A script's True is -1 and its 1 is no True: any value but False sharpens
// the lightness only.
HRESULT CImageScript::UnsharpMask(DOUBLE Radius, BYTE Percentage, BYTE Threshold, VARIANT_BOOL UseLAB) {
  const CRKModuleState moduleState;
  if (!std::isfinite(Radius)) return ReportInvalidArgument();
  return Tracked(u"CImageScript::UnsharpMask", __LINE__, [&] {
    return Reported(m_image->UnsharpMask(Radius, Percentage, Threshold, UseLAB != VARIANT_FALSE),
                    u"the image could not be sharpened");
  });
}

HRESULT CImageScript::NoiseRemoval(SHORT Radius) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::NoiseRemoval", __LINE__,
                 [&] { return Reported(m_image->NoiseRemoval(Radius), u"the noise could not be removed"); });
}

HRESULT CImageScript::RemoveScratches(SHORT Radius) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::RemoveScratches", __LINE__,
                 [&] { return Reported(m_image->Median(Radius), u"the scratches could not be removed"); });
}

// Called per pixel row by some scripts: no method tracking, and whatever
// the layer answers.
HRESULT CImageScript::Invert() {
  const CRKModuleState moduleState;
  return RKGuarded(kSource, __LINE__, [&] {
    m_image->Invert();
    return S_OK;
  });
}

HRESULT CImageScript::GaussianBlur(DOUBLE Radius) {
  const CRKModuleState moduleState;
  if (!std::isfinite(Radius)) return ReportInvalidArgument();
  return Tracked(u"CImageScript::GaussianBlur", __LINE__, [&] {
    m_image->GaussianBlur(Radius);
    return S_OK;
  });
}

HRESULT CImageScript::Fill(ULONG FillColor) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::Fill", __LINE__, [&] {
    COLORREF color = COLORREF(0);
    const HRESULT translated = OleTranslateColor(FillColor, nullptr, &color);
    if (FAILED(translated)) return translated;
    m_image->Fill(color);
    return S_OK;
  });
}

// ---- colour profiles

HRESULT CImageScript::ConvertTosRGB() {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::ConvertTosRGB", __LINE__,
                 [&] { return Reported(m_image->Convert2sRGB(), u"the image could not be converted to sRGB"); });
}

// A profile file that cannot be read is told as such: the picture's last
// error would describe some earlier operation.
HRESULT CImageScript::SetICCProfile(BSTR FileName) {
  const CRKModuleState moduleState;
  if (FileName == nullptr) return ReportInvalidArgument();
  return Tracked(u"CImageScript::SetICCProfile", __LINE__, [&] {
    VXBlob profile;
    if (!VXPIP::LoadICCProfile(RKScriptFullPath(ImageScriptProcessText(FileName)), profile))
      return ReportLayerError(u"the profile file could not be read");
    return Reported(m_image->SetICCProfile(profile), u"the file holds no colour profile");
  });
}

// A picture without a profile is taken as sRGB.
HRESULT CImageScript::ApplyICCProfile(BSTR FileName) {
  const CRKModuleState moduleState;
  if (FileName == nullptr) return ReportInvalidArgument();
  return Tracked(u"CImageScript::ApplyICCProfile", __LINE__, [&] {
    VXBlob profile;
    if (!VXPIP::LoadICCProfile(RKScriptFullPath(ImageScriptProcessText(FileName)), profile))
      return ReportLayerError(u"the profile file could not be read");
    return Reported(m_image->ApplyICCProfile(profile, VXPIP::eProfileIntentPerceptual, true, false),
                    u"the image could not be converted to the profile");
  });
}

// ---- drawing

// The bordered picture is a new 24-bit one, the old picture copied in at
// (Left, Top). A size beyond the layer's largest leaves the picture as it was.
HRESULT CImageScript::AddBorder(ULONG Left, ULONG Top, ULONG Right, ULONG Bottom, ULONG Color) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::AddBorder", __LINE__, [&] {
    COLORREF color = COLORREF(0);
    const HRESULT translated = OleTranslateColor(Color, nullptr, &color);
    if (FAILED(translated)) return translated;
    const ULONGLONG width = ULONGLONG(Left) + ULONGLONG(std::max(m_image->Width(), 0)) + Right;
    const ULONGLONG height = ULONGLONG(Top) + ULONGLONG(std::max(m_image->Height(), 0)) + Bottom;
    if (width > kImageScriptProcessLargestSide || height > kImageScriptProcessLargestSide)
      return ReportLayerError(u"the bordered picture would be too large");
    // The SDK refuses a picture beyond its largest before it allocates.
    VXPIP bordered;
    if (!bordered.Create(static_cast<int>(width), static_cast<int>(height), 24, color)) {
      const CString text = bordered.GetLastErrorMessage();
      return ReportLayerError(text.IsEmpty() ? CString(u"the bordered picture would be too large") : text);
    }
    // The layer gives a new picture an opaque mask, which saves would
    // write as a fourth channel.
    bordered.MergeTransparency();
    CPoint at(static_cast<int>(Left), static_cast<int>(Top));
    bordered.Copy(*m_image, at);
    m_image->Swap(bordered);
    return S_OK;
  });
}

HRESULT CImageScript::AddOverlay(IRKImage* Source, BYTE Alpha, ULONG X, ULONG Y, RKImageAlignmentFlag Alignment) {
  const CRKModuleState moduleState;
  if (Source == nullptr) return E_POINTER;
  return Tracked(u"CImageScript::AddOverlay", __LINE__, [&] {
    CImageScript* source = nullptr;
    const HRESULT found = RKGetScriptObject(Source, IID_IRKImage, &source);
    if (FAILED(found)) return found;
    const VXPIP& picture = *source->m_image;
    const CPoint at = ImageScriptOverlayPosition(Alignment, m_image->Width(), m_image->Height(), picture.Width(),
                                                 picture.Height(), static_cast<LONG>(X), static_cast<LONG>(Y));
    ImageScriptBlendOver(*m_image, picture, at.x, at.y, Alpha);
    return S_OK;
  });
}

bool CImageScript::DrawMarkup(const CRect& rect, const CString& markup, CString* error) {
  // The markup helper belongs to the user-interface thread.
  return RKOnGuiThread([&] {
    VXPIPDC dc(m_image.get(), nullptr, true);
    CMarkupHelper helper;
    const bool drawn = helper.Render(&dc, rect, markup, error);
    dc.Flush(false);
    return drawn;
  });
}

// The text is escaped, so that it shows as typed; the font family too,
// which would otherwise end its attribute at a quote. A markup that does
// not parse is no error of the call.
HRESULT CImageScript::RenderText(BSTR Str, ULONG FontColor, BSTR FontFamily, LONG FontSize,
                                 RKAlignment HorizontalAlign, RKAlignment VerticalAlign) {
  const CRKModuleState moduleState;
  if (Str == nullptr) return ReportInvalidArgument();
  return Tracked(u"CImageScript::RenderText", __LINE__, [&] {
    const char16_t* vertical = VerticalAlign == rkaTop ? u"Top" : VerticalAlign == rkaBottom ? u"Bottom" : u"Center";
    const char16_t* horizontal = HorizontalAlign == rkaLeft    ? u"Left"
                                 : HorizontalAlign == rkaRight ? u"Right"
                                                               : u"Center";
    CString size;
    size.Format(u"%ld", FontSize);
    const CString markup = CString(u"<TextBlock FontSize='") + size + u"pt' FontFamily='" +
                           VXXML::EscapeString(ImageScriptProcessText(FontFamily)) + u"' Foreground='" +
                           CRKPaintManager::HTMLColor(static_cast<COLORREF>(FontColor)) + u"' VerticalAlignment='" +
                           vertical + u"' HorizontalAlignment='" + horizontal + u"'>" +
                           VXXML::EscapeString(ImageScriptProcessText(Str)) + u"</TextBlock>";
    DrawMarkup(CRect(0, 0, m_image->Width(), m_image->Height()), markup, nullptr);
    return S_OK;
  });
}

HRESULT CImageScript::RenderMarkup(BSTR Str, ULONG Top, ULONG Left, ULONG Right, ULONG Bottom, VARIANT* MarkupResult,
                                   VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Str == nullptr || !RKIsWritableOut(Result) || (MarkupResult != nullptr && !RKIsWritableOut(MarkupResult)))
    return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return Tracked(u"CImageScript::RenderMarkup", __LINE__, [&] {
    const int W = m_image->Width(), H = m_image->Height();
    const CRect rect(ImageScriptProcessClamp(Left, W), ImageScriptProcessClamp(Top, H),
                     ImageScriptProcessClamp(Right, W), ImageScriptProcessClamp(Bottom, H));
    CString error;
    if (DrawMarkup(rect, ImageScriptProcessText(Str), &error)) *Result = VARIANT_TRUE;
    if (MarkupResult != nullptr && MarkupResult->vt != VT_ERROR) {
      VariantClear(MarkupResult);
      *MarkupResult = VARIANT(error);
    }
    return S_OK;
  });
}

// The picture drawn over itself: the colours stay, the mask and the
// profile come back with the write-back, and nothing else does.
HRESULT CImageScript::StripMetadata() {
  const CRKModuleState moduleState;
  return RKGuarded(kSource, __LINE__, [&] {
    if (m_image->HasImage()) ImageScriptBlendOver(*m_image, *m_image, 0, 0, 255);
    return S_OK;
  });
}

// The generator's own margin; an empty text makes no code.
HRESULT CImageScript::QRCode(BSTR Text, USHORT MaxSize, SHORT BlockSize, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    VXPIPQR generator;
    if (generator.Generate(ImageScriptProcessText(Text), m_image.get(), unsigned(MaxSize), int(BlockSize), 0))
      *Result = VARIANT_TRUE;
    return S_OK;
  });
}

// ---- the alpha channel

HRESULT CImageScript::FillAlphaChannel(BYTE Color) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::FillAlphaChannel", __LINE__, [&] {
    m_image->FillAlphaMask(Color);
    return S_OK;
  });
}

HRESULT CImageScript::InvertAlphaChannel() {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::InvertAlphaChannel", __LINE__, [&] {
    m_image->InvertAlphaMask();
    return S_OK;
  });
}

// A grey picture of this size is the mask as it is; any other is made one
// (on a copy when it must be resized, so the other object keeps its picture).
HRESULT CImageScript::SetAlphaChannel(IRKImage* Image) {
  const CRKModuleState moduleState;
  if (Image == nullptr) return E_POINTER;
  return Tracked(u"CImageScript::SetAlphaChannel", __LINE__, [&] {
    CImageScript* other = nullptr;
    const HRESULT found = RKGetScriptObject(Image, IID_IRKImage, &other);
    if (FAILED(found)) return found;
    VXPIP& picture = *other->m_image;
    bool done = false;
    if (picture.Width() == m_image->Width() && picture.Height() == m_image->Height()) {
      if (picture.BPP() == 8) {
        done = m_image->SetAlphaMask(picture);
      } else {
        VXPIP mask;
        done = picture.MakeAlphaMask(mask) && m_image->SetAlphaMask(mask);
      }
    } else {
      VXPIP mask(picture);
      mask.Resize(m_image->Width(), m_image->Height(), VXPIP::eResampleSmooth, false);
      if (mask.BPP() != 8 && mask.BPP() != 16) mask.GrayScale();
      done = m_image->SetAlphaMask(mask);
    }
    return Reported(done, u"the alpha channel could not be set");
  });
}

HRESULT CImageScript::CopyAlphaChannel(IRKImage* Image) {
  const CRKModuleState moduleState;
  if (Image == nullptr) return E_POINTER;
  return Tracked(u"CImageScript::CopyAlphaChannel", __LINE__, [&] {
    CImageScript* other = nullptr;
    const HRESULT found = RKGetScriptObject(Image, IID_IRKImage, &other);
    if (FAILED(found)) return found;
    return Reported(m_image->CopyAlphaMask(*other->m_image), u"the alpha channel could not be copied");
  });
}

// ---- Base64 text

// A format the layer cannot write, or an encoder's failure, is E_FAIL with
// the layer's text, as a save to a file tells it: an empty text would be
// embedded in a page as an empty picture. Unlike a save to a file, the
// chroma subsampling is left as it is.
HRESULT CImageScript::SaveBase64(RKImageSaveFormat Format, SHORT Quality, BSTR* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  // Empty (a null text) until the encoding is whole; a caller frees no out
  // value of a failed call.
  *Result = nullptr;
  return Tracked(u"CImageScript::SaveBase64", __LINE__, [&] {
    // The layer keeps its text of an unknown format to itself.
    CString extension;
    if (!VXPIP::GetExtensionForFormat(static_cast<VXPIP::EFormat>(Format), extension))
      return ReportLayerError(u"unknown save format");
    const int quality = std::clamp<int>(Quality, kImageScriptBase64LowestQuality, kImageScriptBase64HighestQuality);
    VXBlob encoded;
    if (!m_image->SaveToMemory(encoded, static_cast<VXPIP::EFormat>(Format), 0, quality, 0.1, true))
      return LayerFailed(u"the image could not be encoded");
    CStringA text;
    if (!encoded.Base64Encode(text)) return ReportLayerError(u"the encoded image could not be written as text");
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(text.GetLength()));
    if (result == nullptr) return E_OUTOFMEMORY;
    for (int i = 0; i < text.GetLength(); ++i) result[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    *Result = result;
    return S_OK;
  });
}
