// CRKBatchProcessor (RKBatchProcessor.h): the picture, QR-code and text
// overlays, the markup of text overlays, template pictures and the burnt-in
// annotations. The canvas and borders live in RKBatchProcessorCanvas.cpp.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/query/RKVarParser.h"
#include "gdi/AfxGdi.h"
#include "gdi/GdiPlus.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "imaging/VXPIPQR.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKBatchProcessor.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKAnnoContainer.h"
#include "src/app/settings/RKVarContext.h"

namespace {

constexpr COLORREF kOverlaysNoColor = COLORREF(0xFFFFFFFF);
constexpr DWORD kOverlaysAbsolute = CRKBatchProcessor::eAlignAbsoluteX | CRKBatchProcessor::eAlignAbsoluteY;
// The face labels' font size below which the floor is taken.
constexpr int kOverlaysFaceFontFloor = 5;

void OverlaysWarn(const CString& text, int line) { CRKBatchProcessor::LogWarning(text, RK_SOURCE_FILE, line); }

template <typename Step>
bool OverlaysGuarded(Step step, int line) {
  return CRKBatchProcessor::Guarded(step, RK_SOURCE_FILE, line);
}

int OverlaysTruncate(float v) { return CRKBatchProcessor::WholePixels(v); }

int OverlaysPixels(const CRKBatchProcessor::SData& data, float v) {
  return OverlaysTruncate(CRKBatchProcessor::ToPixels(data, v));
}

std::array<int, 4> OverlaysPixels(const CRKBatchProcessor::SData& data, const std::array<float, 4>& v) {
  return {OverlaysPixels(data, v[0]), OverlaysPixels(data, v[1]), OverlaysPixels(data, v[2]),
          OverlaysPixels(data, v[3])};
}

CRect OverlaysRect(const CRKBatchProcessor::SPlacedRect& r) {
  return CRect(OverlaysTruncate(r.x), OverlaysTruncate(r.y), OverlaysTruncate(r.x + r.width),
               OverlaysTruncate(r.y + r.height));
}

// Drawing keeps the image's mask: on a transparent canvas what is drawn
// outside the picture would not show. The mask under the drawn picture
// becomes what laying it over gives: a + s x (1 - a), s the picture's own
// mask at the opacity.
void OverlaysCoverMask(VXPIP& image, const VXPIP& picture, int x, int y, BYTE alpha, bool perPixel) {
  VXBlob mask, own;
  if (!CRKBatchProcessor::HasAlphaMask(image) || !image.GetAlphaMask(mask)) return;
  const bool hasOwn = perPixel && CRKBatchProcessor::HasAlphaMask(picture) && picture.GetAlphaMask(own);
  const int iw = image.Width(), ih = image.Height(), pw = picture.Width(), ph = picture.Height();
  bool changed = false;
  for (int row = std::max(0, -y); row < ph && y + row < ih; ++row)
    for (int col = std::max(0, -x); col < pw && x + col < iw; ++col) {
      BYTE& a = mask.Buffer()[static_cast<size_t>(y + row) * iw + (x + col)];
      if (a == 255) continue;
      const int s = (hasOwn ? own.Buffer()[static_cast<size_t>(row) * pw + col] : 255) * alpha / 255;
      const BYTE covered = static_cast<BYTE>(a + s * (255 - a) / 255);
      changed = changed || covered != a;
      a = covered;
    }
  if (changed) image.SetAlphaMask(mask);
}

// coverMask false: the picture is a copy of the image's own area (a turned
// text), whose mask stays the image's.
void OverlaysBlend(VXPIP& image, const VXPIP& picture, int x, int y, BYTE alpha, bool perPixel, bool coverMask = true) {
  {
    VXPIPDC dc(&image, nullptr, true);
    picture.AlphaBlend(&dc, x, y, alpha, perPixel);
    dc.Flush(false);
  }
  if (coverMask) OverlaysCoverMask(image, picture, x, y, alpha, perPixel);
}

bool OverlaysHasContent(const CRKBatchProcessor::SImageOverlay& o) {
  return o.Kind == CRKBatchProcessor::SImageOverlay::eKindQRCode ? !o.QrText.IsEmpty() : !o.File.IsEmpty();
}

// The picture resized into the box keeping its proportions; a side of 0
// leaves that direction free.
void OverlaysFitInto(VXPIP& picture, int boxWidth, int boxHeight) {
  const double pw = picture.Width(), ph = picture.Height();
  double scale = 0;
  if (boxWidth > 0) scale = boxWidth / pw;
  if (boxHeight > 0) scale = scale > 0 ? std::min(scale, boxHeight / ph) : boxHeight / ph;
  if (scale <= 0) return;
  const int w = std::max(1, static_cast<int>(pw * scale)), h = std::max(1, static_cast<int>(ph * scale));
  if (w != picture.Width() || h != picture.Height()) picture.Resize(w, h, VXPIP::eResampleSmooth, true);
}

// A coordinate of an image overlay along one axis, by the bits of that axis.
int OverlaysImageAxis(DWORD align, DWORD near, DWORD centre, DWORD far, DWORD absolute, int refStart, int refSize,
                      int marginNear, int marginFar, int offset, int size) {
  if (align & near) return refStart + marginNear;
  if (align & centre) return refStart + (refSize - size) / 2;
  if (align & far) return refStart + refSize - marginFar - size;
  if (align & absolute) return refStart + offset + marginNear;
  return 0;
}

// A coordinate of a text box along one axis: near edge plus margin, centred
// but not past the far margin, far edge less margin but not before 0, or
// the absolute offset.
int OverlaysTextAxis(DWORD align, DWORD near, DWORD centre, DWORD far, DWORD absolute, int refStart, int refEnd,
                     int marginNear, int marginFar, int offset, int size) {
  int v = 0;
  if (align & near)
    v = refStart + marginNear;
  else if (align & centre)
    v = std::min(refStart + (refEnd - refStart - size) / 2, refEnd - marginFar - size);
  else if (align & far)
    v = std::max(0, refEnd - marginFar - size);
  else if (align & absolute)
    v = refStart + offset;
  return std::min(v, CRKBatchProcessor::kMaxSide);
}

CString OverlaysNumber(const char16_t* format, LONG value) {
  CString s;
  s.Format(format, value);
  return s;
}

// The markup's texts for one overlay, filled in one pass so that what a
// line holds is never read as a placeholder.
std::map<CString, CString> OverlaysMarkupValues(const CRKBatchProcessor::SData& data,
                                                const CRKBatchProcessor::STextOverlay& o, int boxWidth, int boxHeight) {
  using P = CRKBatchProcessor;
  std::map<CString, CString> v;
  v[u"{bg}"] = u"";
  v[u"{width}"] = o.Width != 0 ? OverlaysNumber(u"%ld", boxWidth) : CString(u"Auto");
  v[u"{height}"] = o.Height != 0 ? OverlaysNumber(u"%ld", boxHeight) : CString(u"Auto");
  const auto pad = OverlaysPixels(data, o.Padding);
  CString padding;
  padding.Format(u"%d,%d,%d,%d", pad[0], pad[1], pad[2], pad[3]);
  v[u"{padding}"] = padding;
  v[u"{margin}"] = u"0,0,0,0";
  v[u"{halign}"] = (o.TextAlign & P::eAlignLeft) ? u"Left" : (o.TextAlign & P::eAlignCenter) ? u"Center" : u"Right";
  v[u"{valign}"] = (o.TextAlign & P::eAlignTop) ? u"Top" : (o.TextAlign & P::eAlignMiddle) ? u"Center" : u"Bottom";
  v[u"{fname}"] = o.FontName;
  const float perInch = data.ResolutionPerCm == 1 ? data.Resolution * 2.54f : data.Resolution;
  v[u"{fsize}"] = OverlaysNumber(u"%dpx", OverlaysTruncate(o.FontSize * perInch / 72.0f));
  v[u"{fcolor}"] = CRKPaintManager::HTMLColor(o.TextColor);
  v[u"{fweight}"] = o.Weight == 1 ? u"Light" : o.Weight == 2 ? u"Bold" : o.Weight == 4 ? u"ExtraBold" : u"Normal";
  const char16_t *open = u"", *close = u"", *decoration = u"";
  if (o.Style & 1) {
    open = u"<Bold>", close = u"</Bold>";
  } else if (o.Style & 2) {
    open = u"<Italic>", close = u"</Italic>";
  } else if (o.Style & 4) {
    open = u"<Underline>", close = u"</Underline>";
  } else if (o.Style & 8) {
    open = u"<Bold>", close = u"</Bold>", decoration = u"TextDecorations='Strikethrough'";
  }
  v[u"{s}"] = open;
  v[u"{/s}"] = close;
  v[u"{td}"] = decoration;
  v[u"{rot}"] = u"";
  return v;
}

}  // namespace

// ---- templates and pictures

CString CRKBatchProcessor::ExpandTemplate(const CString& text, bool escapeForMarkup) const {
  CString out;
  if (text.IsEmpty() || !m_varContext || !m_varContext->m_parser ||
      !m_varContext->m_parser->Parse(text, out, true, escapeForMarkup, false))
    return text;
  return out;
}

bool CRKBatchProcessor::LoadTemplatePicture(const CString& path, unsigned sizeHint, VXPIP& picture) const {
  ULONG width = 0, height = 0;
  const short hint = static_cast<short>(std::min<unsigned>(sizeHint, static_cast<unsigned>(kMaxSide)));
  const bool known = picture.GetImageDimensions(path.GetString(), width, height);
  const ULONG limit = hint > 0 ? static_cast<ULONG>(hint) : static_cast<ULONG>(kMaxSide);
  // A huge picture is loaded into the box it is drawn in, never whole; one
  // that keeps its size is refused before it is decoded.
  if (known && hint == 0 && (width > limit || height > limit)) {
    OverlaysWarn(u"An export picture is larger than 10000 pixels and is left out: " + path, __LINE__);
    return false;
  }
  const bool loaded = known && (width > limit || height > limit)
                          ? picture.LoadThumbnail(path, hint, hint, VXPIP::eResampleSmooth)
                          : picture.Load(path, 0);
  if (!loaded || !picture.HasImage()) {
    OverlaysWarn(u"An export picture could not be loaded: " + path, __LINE__);
    return false;
  }
  if (picture.Width() > kMaxSide || picture.Height() > kMaxSide) {
    OverlaysWarn(u"An export picture is larger than 10000 pixels and is left out: " + path, __LINE__);
    picture.Unload();
    return false;
  }
  return true;
}

// ---- picture and QR-code overlays

bool CRKBatchProcessor::DrawImageOverlays(const SData& data, VXPIP& image, const SPlacedRect& rect, bool underPass) {
  return OverlaysGuarded(
      [&] {
        std::vector<const SImageOverlay*> pass;
        for (const SImageOverlay& o : data.ImageOverlays)
          if (((o.Flags & SImageOverlay::DrawUnder) != 0) == underPass) pass.push_back(&o);
        if (std::none_of(pass.begin(), pass.end(), [](const SImageOverlay* o) { return OverlaysHasContent(*o); }))
          return true;
        if (image.BPP() > 32) image.Remove16BitPrecision();
        for (const SImageOverlay* o : pass) DrawOneImageOverlay(data, *o, image, rect);
        return true;
      },
      __LINE__);
}

bool CRKBatchProcessor::DrawOneImageOverlay(const SData& data, const SImageOverlay& o, VXPIP& image,
                                            const SPlacedRect& rect) {
  VXPIP picture;
  const bool relative = (o.Flags & SImageOverlay::RelativeToImage) != 0;
  if (o.Kind == SImageOverlay::eKindQRCode) {
    const CString text = ExpandTemplate(o.QrText, false);
    if (text.IsEmpty()) return false;
    const int size = std::clamp(OverlaysPixels(data, o.QrSize), 0, kMaxSide);
    if (!VXPIPQR().Generate(text, &picture, static_cast<unsigned>(size), static_cast<int>(o.QrBlock), 0)) return false;
  } else {
    if (o.File.IsEmpty()) return false;
    int w = OverlaysPixels(data, o.Width), h = OverlaysPixels(data, o.Height);
    if (w < 0) w = relative ? OverlaysTruncate(rect.width) : image.Width();
    if (h < 0) h = relative ? OverlaysTruncate(rect.height) : image.Height();
    if (!LoadTemplatePicture(ExpandTemplate(o.File, false), static_cast<unsigned>(std::max({w, h, 0})), picture))
      return false;
    picture.ApplyICCProfile(VXPIP::GetAdobeRGBProfile(), VXPIP::eProfileIntentPerceptual, true, true);
    if (o.Width != 0 || o.Height != 0) OverlaysFitInto(picture, w, h);
  }
  if (picture.Width() > kMaxSide || picture.Height() > kMaxSide) {
    OverlaysWarn(u"An export overlay is larger than 10000 pixels and is left out", __LINE__);
    return false;
  }
  const CRect ref = relative ? CRect(0, 0, image.Width(), image.Height()) : OverlaysRect(rect);
  const auto m = OverlaysPixels(data, o.Margin);
  const int px = OverlaysPixels(data, o.Left), py = OverlaysPixels(data, o.Top);
  const int x = OverlaysImageAxis(o.Align, eAlignLeft, eAlignCenter, eAlignRight, eAlignAbsoluteX, ref.left,
                                  ref.Width(), m[0], m[2], px, picture.Width());
  const int y = OverlaysImageAxis(o.Align, eAlignTop, eAlignMiddle, eAlignBottom, eAlignAbsoluteY, ref.top,
                                  ref.Height(), m[1], m[3], py, picture.Height());
  if (!HasAlphaMask(picture)) picture.FillAlphaMask(255);
  OverlaysBlend(image, picture, x, y, o.Alpha, true);
  return true;
}

// ---- text overlays

CString CRKBatchProcessor::BuildTextMarkup(const SData& data, const STextOverlay& o, int boxWidth,
                                           int boxHeight) const {
  const auto values = OverlaysMarkupValues(data, o, boxWidth, boxHeight);
  CString markup = CMarkupHelper::FillPlaceholders(
      u"<Border Padding='{margin}'><Border Width='{width}' Height='{height}' {bg}><StackPanel Margin='{padding}' "
      u"VerticalAlignment='{valign}' HorizontalAlignment='{halign}' >",
      values);
  // What variables put in is escaped; the user's own markup stays markup.
  std::vector<CString> lines;
  VXStringHelper::Tokenize(ExpandTemplate(o.Text, true), lines, CString(u"\r\n"), u'\0', true, false);
  for (const CString& line : lines) {
    auto withLine = values;
    withLine[u"{text}"] = line;
    markup += CMarkupHelper::FillPlaceholders(
        u"<TextBlock TextWrapping='Wrap' FontFamily='{fname}' FontSize='{fsize}' Foreground='{fcolor}' "
        u"FontWeight='{fweight}' {td}>{s}{text}{/s}{rot}</TextBlock>",
        withLine);
  }
  return markup + u"</StackPanel></Border></Border>";
}

bool CRKBatchProcessor::RenderMarkup(CDC* dc, const CRect& rect, const CString& markup) {
  if (!dc) return false;
  CString error;
  if (m_markup->Render(dc, rect, markup, &error)) return true;
  OverlaysWarn(u"A text overlay's markup does not parse: " + error, __LINE__);
  return false;
}

bool CRKBatchProcessor::DrawTextOverlays(const SData& data, VXPIP& image, const SPlacedRect& rect) {
  return OverlaysGuarded(
      [&] {
        for (const STextOverlay& o : data.TextOverlays)
          if (!o.Text.IsEmpty()) DrawOneTextOverlay(data, o, image, rect);
        return true;
      },
      __LINE__);
}

CRect CRKBatchProcessor::TextOverlayBox(const SData& data, const STextOverlay& o, const VXPIP& image,
                                        const CRect& ref) {
  const bool relative = (o.Flags & STextOverlay::RelativeToImage) != 0;
  const int px = (o.BoxAlign & eAlignAbsoluteX) ? OverlaysPixels(data, o.Left) : 0;
  const int py = (o.BoxAlign & eAlignAbsoluteY) ? OverlaysPixels(data, o.Top) : 0;
  const int w = OverlaysPixels(data, o.Width), h = OverlaysPixels(data, o.Height);
  CRect box;
  if (relative) {
    box = CRect(px, py, w > 0 && w <= image.Width() ? w : image.Width(),
                h > 0 && h <= image.Height() ? h : image.Height());
  } else {
    box.left = ref.left + px;
    box.top = ref.top + py;
    box.right = box.left + (w > 0 && w <= ref.Width() ? w : ref.Width());
    box.bottom = box.top + (h > 0 && h <= ref.Height() ? h : ref.Height());
  }
  const auto m = OverlaysPixels(data, o.Margin);
  box.left += m[0];
  box.top += m[1];
  box.right = std::max(box.left, box.right - m[2]);
  box.bottom = std::max(box.top, box.bottom - m[3]);
  box.left = std::min(box.left, static_cast<LONG>(kMaxSide));
  box.top = std::min(box.top, static_cast<LONG>(kMaxSide));
  box.right = std::min(box.right, static_cast<LONG>(kMaxSide));
  box.bottom = std::min(box.bottom, static_cast<LONG>(kMaxSide));
  if (o.BoxAlign & kOverlaysAbsolute) return box;
  // Placed by alignment: the box takes its content's size.
  if (o.Rotation == 0) {
    const CSize size = m_markup->Measure(BuildTextMarkup(data, o, box.Width(), box.Height()), box.Width());
    return CRect(box.left, box.top, box.left + size.cx, box.top + size.cy);
  }
  const CSize size = m_markup->Measure(BuildTextMarkup(data, o, box.Height(), box.Width()), box.Height());
  const LONG height = o.Width == 0 ? std::max(size.cx, box.Width()) : size.cx;
  const LONG width = o.Height == 0 ? std::max(size.cy, box.Height()) : size.cy;
  return CRect(box.left, box.top, box.left + width, box.top + height);
}

bool CRKBatchProcessor::DrawOneTextOverlay(const SData& data, const STextOverlay& o, VXPIP& image,
                                           const SPlacedRect& rect) {
  const bool relative = (o.Flags & STextOverlay::RelativeToImage) != 0;
  const CRect ref = relative ? CRect(0, 0, image.Width(), image.Height()) : OverlaysRect(rect);
  CRect box = TextOverlayBox(data, o, image, ref);
  const auto m = OverlaysPixels(data, o.Margin);
  const int px = OverlaysPixels(data, o.Left), py = OverlaysPixels(data, o.Top);
  const int x = OverlaysTextAxis(o.BoxAlign, eAlignLeft, eAlignCenter, eAlignRight, eAlignAbsoluteX, ref.left,
                                 ref.right, m[0], m[2], px, box.Width());
  const int y = OverlaysTextAxis(o.BoxAlign, eAlignTop, eAlignMiddle, eAlignBottom, eAlignAbsoluteY, ref.top,
                                 ref.bottom, m[1], m[3], py, box.Height());
  box.OffsetRect(x - box.left, y - box.top);
  if (box.Width() < 1 || box.Height() < 1) return false;
  if (o.BackColor != kOverlaysNoColor) {
    if (o.BackAlpha == 255) {
      {
        VXPIPDC dc(&image, nullptr, true);
        dc.FillSolidRect(&box, o.BackColor);
        dc.Flush(false);
      }
      if (HasAlphaMask(image)) image.FillAlphaMask(box, 255);
    } else {
      VXPIP back;
      if (back.Create(box.Width(), box.Height(), 24, o.BackColor))
        OverlaysBlend(image, back, box.left, box.top, o.BackAlpha, false);
    }
  }
  if (o.Rotation == 0 && o.TextAlpha == 255) {
    VXPIPDC dc(&image, nullptr, true);
    const bool drawn = RenderMarkup(&dc, box, BuildTextMarkup(data, o, box.Width(), box.Height()));
    dc.Flush(false);
    return drawn;
  }
  return DrawTextOverlayTurned(data, o, image, box);
}

// The area under the box turned back by the rotation, the text drawn
// upright into it, and turned into place again.
bool CRKBatchProcessor::DrawTextOverlayTurned(const SData& data, const STextOverlay& o, VXPIP& image,
                                              const CRect& box) {
  VXPIP area;
  if (!area.Create(box.Width(), box.Height(), 24, RGB(255, 255, 255))) return false;
  CPoint at(0, 0);
  area.Copy(image, box, at);
  if (o.Rotation != 0) area.Rotate(-o.Rotation, false);
  bool drawn = false;
  {
    VXPIPDC dc(&area, nullptr, true);
    const CRect layout(0, 0, area.Width(), area.Height());
    drawn = RenderMarkup(&dc, layout, BuildTextMarkup(data, o, layout.Width(), layout.Height()));
    dc.Flush(false);
  }
  // Turning back leaves slack about the box: the box is what is drawn.
  if (o.Rotation != 0) area.RotateToSize(o.Rotation, false, box.Width(), box.Height());
  if (drawn) OverlaysBlend(image, area, box.left, box.top, o.TextAlpha, false, false);
  return drawn;
}

// ---- annotations

bool CRKBatchProcessor::ProcessAnnotations(UINT fileId, const SData& data, VXPIP& image) {
  return OverlaysGuarded(
      [&] {
        if (!m_engine || !image.HasImage()) return true;
        CRKAnnoContainer container(nullptr);
        const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
        const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
        const VXProperty* face = settings ? settings->VXPGetProperty(CAppSettings::ePrefViewerFaceFontSize) : nullptr;
        const __int64 faceSize = face && !face->IsNull() ? face->GetInt() : 0;
        container.Properties().FaceFontSize = static_cast<float>(faceSize > 4 ? faceSize : kOverlaysFaceFontFloor);
        if (!m_engine->AnnoManager().GetContainer(fileId, container, 0)) return true;
        const double W = image.Width(), H = image.Height();
        const double cw = container.Properties().ImageSize.Width, ch = container.Properties().ImageSize.Height;
        const double t = (W / std::max(H, 0.000001)) / std::max(cw / std::max(ch, 0.000001), 0.0000001);
        const double scale = std::min(W / std::max(cw, 0.000001) * t, H / std::max(ch, 0.000001) * t);
        const float perInch = data.ResolutionPerCm == 1 ? data.Resolution * 2.54f : data.Resolution;
        container.Properties().Dpi = Gdiplus::PointF(perInch, perInch);
        VXPIPDC dc(&image, nullptr, true);
        {
          Gdiplus::Graphics graphics(dc.GetSafeHdc());
          graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
          graphics.ScaleTransform(static_cast<float>(scale), static_cast<float>(scale));
          container.Draw(&graphics);
        }
        dc.Flush(false);
        return true;
      },
      __LINE__);
}
