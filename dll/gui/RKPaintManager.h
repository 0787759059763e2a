#pragma once
// CRKPaintManager: the process-wide keeper of the interface fonts, built from
// the system's fonts so that the program follows the display settings, and
// the colour and drawing helpers every self-drawn window uses.
//
// Threads: the manager is made once, on the first Instance, and has no lock
// of its own; fonts are used and rebuilt on the GUI thread.
// Lifetime: a CFont* from GetFont (and a TEXTMETRICW* from GetFontMetrics)
// stays valid for the life of the manager: RefreshMetrics, SetFontPointSize
// and ScaleFont replace the font inside the same object, so a window that
// kept the pointer draws with the new font on its next paint.
// Error rule: a kind that does not exist gives null, 0 or nothing; drawing
// and measuring then use the DC's own font. No call throws.
#include <array>
#include <memory>

#include "gdi/AfxGdi.h"
#include "gui/RKGuiExport.h"
#include "ui/WinUser.h"
#include "win32/Module.h"
#include "win32/WinString.h"

class RKGUI_API CRKPaintManager {
 public:
  enum EFontType {
    FontNormal = 0,         // icon-title font, at least 11 pixels
    FontBold = 1,           // as FontNormal, weight 700
    FontFixed = 2,          // as FontNormal, "Courier New"
    FontIconTitle = 3,      // icon-title font as it is
    FontIconTitleBold = 4,  // as FontIconTitle, weight 700
    FontCaption = 5,
    FontSmallCaption = 6,
    FontMenu = 7,
    FontStatus = 8,
    FontMessage = 9,
    Font12 = 10,  // small-caption font at 12 points
    Font12Bold = 11,
    Font14 = 12,  // small-caption font at 14 points
    Font14Bold = 13,
    Font24 = 14,       // caption font at 24 points
    FontSymbols = 15,  // "WEBDINGS", 1.2 times the icon-title height
    FontSymbolsBold = 16,
    FontUser = 17,  // as FontNormal; a point size set keeps across rebuilds
    FontUserBold = 18,
  };
  static constexpr int kFontKinds = 19;

  static CRKPaintManager& Instance();
  virtual ~CRKPaintManager();
  CRKPaintManager(const CRKPaintManager&) = delete;
  CRKPaintManager& operator=(const CRKPaintManager&) = delete;

  CFont* GetFont(EFontType kind);
  const CFont* GetFont(EFontType kind) const;
  TEXTMETRICW* GetFontMetrics(EFontType kind);
  const TEXTMETRICW* GetFontMetrics(EFontType kind) const;
  // Points on the DC (the screen's when null); 0 for a kind that does not exist.
  int GetFontPointSize(EFontType kind, CDC* pDC = nullptr) const;
  void SetFontPointSize(EFontType kind, int points);
  void ScaleFont(EFontType kind, float factor);
  // Rebuilds every font from the system's fonts.
  void RefreshMetrics();
  // Whether a font family of that name is installed (case ignored).
  static bool FontExists(LPCWSTR face);

  // While it lives, the kind answers null as a font that could not be made;
  // the font itself stays and is back at the scope's end.
  class RKGUI_API FontMissingForTesting {
   public:
    explicit FontMissingForTesting(EFontType kind);
    ~FontMissingForTesting();
    FontMissingForTesting(const FontMissingForTesting&) = delete;
    FontMissingForTesting& operator=(const FontMissingForTesting&) = delete;

   private:
    EFontType m_kind;
    bool m_bWasMade;
  };

  // Draws transparently in the colour with the kind's font; the height drawn.
  int DrawTextW(CDC* pDC, EFontType kind, CRect rect, LPCWSTR text, COLORREF color, UINT format);
  // The extent of the text as DrawTextW would lay it out into the rectangle
  // (or one line's height when none is given), on the DC or the screen's.
  CSize GetTextWidth(LPCWSTR text, EFontType kind, UINT format, CDC* pDC = nullptr, RECT* rect = nullptr);
  void GradientFill(CDC* pDC, RECT* rect, COLORREF from, COLORREF to, BOOL horizontal);
  // From the colour lightened by the amount to the colour darkened by it.
  void GradientFill(CDC* pDC, RECT* rect, COLORREF color, LONG amount, BOOL horizontal);
  BOOL AnimateWindow(HWND hWnd, DWORD time, DWORD flags);

  // Colours with red in the low byte; amounts in 0 to 255. A blend whose
  // factor lies outside 0..1 holds each channel to 0..255.
  static COLORREF BlendColors(COLORREF a, COLORREF b, double x);
  static int BrightnessDifference(COLORREF a, COLORREF b);
  static int ColorDifference(COLORREF a, COLORREF b);
  static COLORREF DarkenColor(COLORREF color, LONG amount);
  static COLORREF LightenColor(COLORREF color, LONG amount);
  static COLORREF InvertColor(COLORREF color);
  static CString HTMLColor(COLORREF color);

 protected:
  CRKPaintManager();
  virtual void DestroyFonts();
  virtual bool CreateFonts();

 private:
  struct FontEntry {
    CFont font;
    TEXTMETRICW metrics{};
    bool made = false;
  };
  using GradientFillEntry = BOOL (*)(HDC, PTRIVERTEX, ULONG, void*, ULONG, ULONG);
  using AnimateWindowEntry = BOOL (*)(HWND, DWORD, DWORD);

  const FontEntry* Entry(EFontType kind) const;
  bool MakeFont(EFontType kind, const LOGFONTW& font, bool pointFont, CDC& screen);
  bool MakeAllKinds(CDC& screen, int userPoints, int userBoldPoints);

  // One entry per kind for the life of the manager (see Lifetime above).
  std::array<std::unique_ptr<FontEntry>, kFontKinds> m_fonts;
  HMODULE m_hImaging = nullptr;
  GradientFillEntry m_pfnGradientFill = nullptr;
  HMODULE m_hUser = nullptr;
  AnimateWindowEntry m_pfnAnimateWindow = nullptr;
};
