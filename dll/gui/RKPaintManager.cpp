// CRKPaintManager: the interface fonts of the 19 kinds, their metrics and
// sizes, and drawing and measuring text and gradients (the colour
// arithmetic is in RKPaintManagerColors.cpp).
#include "gui/RKPaintManager.h"

#include <cstdlib>
#include <exception>

#include "win32/Gdi.h"
#include "win32/MulDiv.h"

namespace {

// A DC of the screen for as long as the object lives.
class PaintManagerScreenDc {
 public:
  PaintManagerScreenDc() { dc.Attach(::GetDC(nullptr)); }
  ~PaintManagerScreenDc() { ::ReleaseDC(nullptr, dc.Detach()); }
  PaintManagerScreenDc(const PaintManagerScreenDc&) = delete;
  PaintManagerScreenDc& operator=(const PaintManagerScreenDc&) = delete;
  CDC dc;
};

void PaintManagerSetFace(LOGFONTW& font, const char16_t* face) {
  std::char_traits<char16_t>::copy(font.lfFaceName, face, std::char_traits<char16_t>::length(face) + 1);
}

// Kinds 0, 1, 2, 17 and 18 are never smaller than 11 pixels.
LOGFONTW PaintManagerAtLeastEleven(LOGFONTW font) {
  if (font.lfHeight <= -1 && font.lfHeight >= -10) font.lfHeight = -11;
  return font;
}

LOGFONTW PaintManagerWeighted(LOGFONTW font, LONG weight) {
  font.lfWeight = weight;
  return font;
}

// A point font of tenths of a point, made from the font's other fields.
LOGFONTW PaintManagerAtPoints(LOGFONTW font, int tenths, LONG weight) {
  font.lfHeight = tenths;
  font.lfWeight = weight;
  return font;
}

LOGFONTW PaintManagerSymbols(const LOGFONTW& iconTitle, LONG weight) {
  LOGFONTW font{};
  font.lfHeight = iconTitle.lfHeight * 1200 / 1000;
  font.lfWidth = iconTitle.lfWidth;
  font.lfWeight = weight ? weight : iconTitle.lfWeight;
  font.lfCharSet = DEFAULT_CHARSET;
  PaintManagerSetFace(font, u"WEBDINGS");
  return font;
}

struct PaintManagerFontKind {
  CRKPaintManager::EFontType kind;
  LOGFONTW font;
  bool pointFont;
  bool symbols;  // keeps the default quality
};

}  // namespace

CRKPaintManager& CRKPaintManager::Instance() {
  static CRKPaintManager manager;
  return manager;
}

CRKPaintManager::CRKPaintManager() {
  for (auto& entry : m_fonts) entry = std::make_unique<FontEntry>();
  // The layers register these under the Windows libraries' names; a missing
  // one leaves the solid fill and the plain show or hide.
  if ((m_hImaging = ::GetModuleHandleW(u"MSIMG32.DLL")))
    m_pfnGradientFill = reinterpret_cast<GradientFillEntry>(::GetProcAddress(m_hImaging, "GradientFill"));
  if ((m_hUser = ::GetModuleHandleW(u"user32.dll")))
    m_pfnAnimateWindow = reinterpret_cast<AnimateWindowEntry>(::GetProcAddress(m_hUser, "AnimateWindow"));
  CreateFonts();
}

CRKPaintManager::~CRKPaintManager() { DestroyFonts(); }

void CRKPaintManager::DestroyFonts() {
  for (auto& entry : m_fonts) {
    entry->font.DeleteObject();
    entry->metrics = TEXTMETRICW{};
    entry->made = false;
  }
}

bool CRKPaintManager::MakeFont(EFontType kind, const LOGFONTW& font, bool pointFont, CDC& screen) {
  FontEntry& entry = *m_fonts[kind];
  entry.font.DeleteObject();
  entry.made = false;
  if (!(pointFont ? entry.font.CreatePointFontIndirect(&font, &screen) : entry.font.CreateFontIndirect(&font)))
    return false;
  CFont* previous = screen.SelectObject(&entry.font);
  screen.GetTextMetrics(&entry.metrics);
  screen.SelectObject(previous);
  entry.made = true;
  return true;
}

bool CRKPaintManager::MakeAllKinds(CDC& screen, int userPoints, int userBoldPoints) {
  LOGFONTW icon{};
  NONCLIENTMETRICSW nc{};
  nc.cbSize = sizeof nc;
  static_assert(sizeof(NONCLIENTMETRICSW) == 504);
  if (!::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof icon, &icon, 0) ||
      !::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof nc, &nc, 0))
    return false;
  UINT smoothing = 0;
  ::SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &smoothing, 0);
  const BYTE quality = smoothing == FE_FONTSMOOTHINGCLEARTYPE ? 5 /* CLEARTYPE_QUALITY */ : 4 /* ANTIALIASED */;

  const LOGFONTW normal = PaintManagerAtLeastEleven(icon);
  LOGFONTW fixed = PaintManagerWeighted(normal, 400);
  PaintManagerSetFace(fixed, u"Courier New");
  const PaintManagerFontKind kinds[kFontKinds] = {
      {FontNormal, normal, false, false},
      {FontBold, PaintManagerWeighted(normal, 700), false, false},
      {FontFixed, fixed, false, false},
      {FontIconTitle, icon, false, false},
      {FontIconTitleBold, PaintManagerWeighted(icon, 700), false, false},
      {FontCaption, nc.lfCaptionFont, false, false},
      {FontSmallCaption, nc.lfSmCaptionFont, false, false},
      {FontMenu, nc.lfMenuFont, false, false},
      {FontStatus, nc.lfStatusFont, false, false},
      {FontMessage, nc.lfMessageFont, false, false},
      {Font12, PaintManagerAtPoints(nc.lfSmCaptionFont, 120, 400), true, false},
      {Font12Bold, PaintManagerAtPoints(nc.lfSmCaptionFont, 120, 700), true, false},
      {Font14, PaintManagerAtPoints(nc.lfSmCaptionFont, 140, 400), true, false},
      {Font14Bold, PaintManagerAtPoints(nc.lfSmCaptionFont, 140, 700), true, false},
      {Font24, PaintManagerAtPoints(nc.lfCaptionFont, 240, 400), true, false},
      {FontSymbols, PaintManagerSymbols(icon, 0), false, true},
      {FontSymbolsBold, PaintManagerSymbols(icon, 700), false, true},
      {FontUser, userPoints ? PaintManagerAtPoints(normal, userPoints * 10, normal.lfWeight) : normal, userPoints != 0,
       false},
      {FontUserBold,
       userBoldPoints ? PaintManagerAtPoints(normal, userBoldPoints * 10, 700) : PaintManagerWeighted(normal, 700),
       userBoldPoints != 0, false},
  };
  for (PaintManagerFontKind kind : kinds) {
    if (!kind.symbols) kind.font.lfQuality = quality;
    if (!MakeFont(kind.kind, kind.font, kind.pointFont, screen)) return false;
  }
  return true;
}

bool CRKPaintManager::CreateFonts() {
  try {
    PaintManagerScreenDc screen;
    // The two adjustable kinds keep the point size the user chose.
    const bool existed = m_fonts[FontUser]->made;
    const int userPoints = existed ? GetFontPointSize(FontUser, &screen.dc) : 0;
    const int userBoldPoints = existed ? GetFontPointSize(FontUserBold, &screen.dc) : 0;
    DestroyFonts();
    return MakeAllKinds(screen.dc, userPoints, userBoldPoints);
  } catch (const std::exception&) {
    // The fonts made so far stay.
    return false;
  }
}

const CRKPaintManager::FontEntry* CRKPaintManager::Entry(EFontType kind) const {
  if (kind < 0 || kind >= kFontKinds || !m_fonts[kind]->made) return nullptr;
  return m_fonts[kind].get();
}

CRKPaintManager::FontMissingForTesting::FontMissingForTesting(EFontType kind)
    : m_kind(kind), m_bWasMade(Instance().m_fonts[kind]->made) {
  Instance().m_fonts[kind]->made = false;
}

CRKPaintManager::FontMissingForTesting::~FontMissingForTesting() { Instance().m_fonts[m_kind]->made = m_bWasMade; }

CFont* CRKPaintManager::GetFont(EFontType kind) { return Entry(kind) ? &m_fonts[kind]->font : nullptr; }
const CFont* CRKPaintManager::GetFont(EFontType kind) const { return Entry(kind) ? &m_fonts[kind]->font : nullptr; }
TEXTMETRICW* CRKPaintManager::GetFontMetrics(EFontType kind) { return Entry(kind) ? &m_fonts[kind]->metrics : nullptr; }
const TEXTMETRICW* CRKPaintManager::GetFontMetrics(EFontType kind) const {
  return Entry(kind) ? &m_fonts[kind]->metrics : nullptr;
}

int CRKPaintManager::GetFontPointSize(EFontType kind, CDC* pDC) const {
  const FontEntry* entry = Entry(kind);
  if (!entry) return 0;
  LOGFONTW font{};
  entry->font.GetLogFont(&font);
  if (pDC) return MulDiv(std::abs(font.lfHeight), 72, pDC->GetDeviceCaps(LOGPIXELSY));
  PaintManagerScreenDc screen;
  return MulDiv(std::abs(font.lfHeight), 72, screen.dc.GetDeviceCaps(LOGPIXELSY));
}

void CRKPaintManager::SetFontPointSize(EFontType kind, int points) {
  PaintManagerScreenDc screen;
  if (!Entry(kind) || GetFontPointSize(kind, &screen.dc) == points) return;
  LOGFONTW font{};
  m_fonts[kind]->font.GetLogFont(&font);
  font.lfHeight = points * 10;
  MakeFont(kind, font, true, screen.dc);
}

void CRKPaintManager::ScaleFont(EFontType kind, float factor) {
  if (!Entry(kind)) return;
  PaintManagerScreenDc screen;
  LOGFONTW font{};
  m_fonts[kind]->font.GetLogFont(&font);
  font.lfHeight = static_cast<LONG>(font.lfHeight * factor);
  MakeFont(kind, font, false, screen.dc);
}

void CRKPaintManager::RefreshMetrics() { CreateFonts(); }

bool CRKPaintManager::FontExists(LPCWSTR face) {
  if (!face) return false;
  PaintManagerScreenDc screen;
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  struct Search {
    CString face;
    bool found = false;
  } search{CString(face)};
  ::EnumFontFamiliesExW(
      screen.dc.m_hDC, &wanted,
      [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param) -> int {
        auto* s = reinterpret_cast<Search*>(param);
        s->found = s->face.CompareNoCase(font->lfFaceName) == 0;
        return s->found ? 0 : 1;
      },
      reinterpret_cast<LPARAM>(&search), 0);
  return search.found;
}

int CRKPaintManager::DrawTextW(CDC* pDC, EFontType kind, CRect rect, LPCWSTR text, COLORREF color, UINT format) {
  if (!pDC || !text) return 0;
  CFont* font = GetFont(kind);
  CFont* previous = font ? pDC->SelectObject(font) : nullptr;
  const int mode = ::SetBkMode(pDC->m_hDC, TRANSPARENT);
  const COLORREF before = pDC->SetTextColor(color);
  CRect area = rect;
  const int height = ::DrawTextW(pDC->m_hDC, text, -1, &area, format);
  pDC->SetTextColor(before);
  ::SetBkMode(pDC->m_hDC, mode);
  if (font) pDC->SelectObject(previous);
  return height;
}

CSize CRKPaintManager::GetTextWidth(LPCWSTR text, EFontType kind, UINT format, CDC* pDC, RECT* rect) {
  const TEXTMETRICW* metrics = GetFontMetrics(kind);
  CRect area = rect ? CRect(*rect) : CRect(0, 0, 0, metrics ? metrics->tmHeight : 0);
  PaintManagerScreenDc screen;
  CDC* dc = pDC ? pDC : &screen.dc;
  CFont* font = GetFont(kind);
  CFont* previous = font ? dc->SelectObject(font) : nullptr;
  const int height = ::DrawTextW(dc->m_hDC, text ? text : u"", -1, &area, format | DT_CALCRECT);
  if (font) dc->SelectObject(previous);
  return CSize(area.Width(), height);
}

void CRKPaintManager::GradientFill(CDC* pDC, RECT* rect, COLORREF from, COLORREF to, BOOL horizontal) {
  if (!pDC || !rect) return;
  if (!m_pfnGradientFill || from == to) {
    pDC->FillSolidRect(rect, from);
    return;
  }
  auto channel = [](BYTE c) { return static_cast<COLOR16>(c << 8); };
  TRIVERTEX vertices[2] = {
      {rect->left, rect->top, channel(GetRValue(from)), channel(GetGValue(from)), channel(GetBValue(from)), 0},
      {rect->right, rect->bottom, channel(GetRValue(to)), channel(GetGValue(to)), channel(GetBValue(to)), 0},
  };
  GRADIENT_RECT mesh{0, 1};
  m_pfnGradientFill(pDC->m_hDC, vertices, 2, &mesh, 1, horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

void CRKPaintManager::GradientFill(CDC* pDC, RECT* rect, COLORREF color, LONG amount, BOOL horizontal) {
  GradientFill(pDC, rect, LightenColor(color, amount), DarkenColor(color, amount), horizontal);
}

BOOL CRKPaintManager::AnimateWindow(HWND hWnd, DWORD time, DWORD flags) {
  if (m_pfnAnimateWindow) return m_pfnAnimateWindow(hWnd, time, flags);
  return ::ShowWindow(hWnd, (flags & AW_HIDE) ? SW_HIDE : SW_SHOW);
}
