#pragma once
// The toolkit's tips, our own windows painted through the drawing layer:
//
// CXTPTipWindow, the help tip of a dialog's controls: a top-level window
// owned by its parent's (never activated, the pointer passes through it)
// that shows a title in bold and a text of one or more lines ("\n" breaks
// them) between its margins, with the line space between lines, in its
// colours. ShowTipWindow shows it after a delay below a point of the
// parent's client area, for a display time, while the pointer stays in a
// rectangle of that client area.
//
// CXTPToolTipContext, a window's tip settings: the host window's
// pre-translation hands it every message (FilterToolTipMessage), a mouse
// move asks the host's OnToolHitTest for the tool under the pointer (as
// CWnd::EnableToolTips does), and the context's own tip window shows the
// tool's text after the context's delays in the context's style: a title
// and a description (the text before and after its first line break, with
// ShowTitleAndDescription), an image from the toolkit's image manager (the
// tool's hit code plus the image base, with ShowImage), markup drawn through
// the markup engine (xtpToolTipMarkup; a text that does not parse shows as
// it is), a balloon with a stem pointing at the pointer (xtpToolTipBalloon)
// or a gradient (the Office and Luna styles). The tip window is
// CreateToolTip's, a CXTPToolTipContextToolTip over a "tooltips_class32"
// window (ui/ToolTips.h) whose size and drawing are its virtuals.
//
// All of it runs on the host's thread. Error rule: Create and CreateToolTip
// answer FALSE (null) when no window could be made; nothing else fails.
//
// Not here: the styles' animations and fading, alpha-blended shadows (the
// drop shadow is a grey strip of the window itself: the window's surface is
// opaque), RTF texts (xtpToolTipRTF shows the text as it is).
#include <memory>
#include <string>
#include <vector>

#include "gdi/AfxGdi.h"
#include "ui/AfxWin.h"
#include "ui/ToolTips.h"
#include "win32/CmdTarget.h"
#include "win32/WinString.h"

class CXTPMarkupContext;
class CXTPToolTipContext;

// ShowTipWindow's styles.
#define TWS_XT_THICKBORDER 0x0001
#define TWS_XT_DROPSHADOW 0x0002
#define TWS_XT_ALPHASHADOW 0x0004

class UIP_API CXTPTipWindow : public CWnd {
 public:
  CXTPTipWindow();
  ~CXTPTipWindow() override;

  // Hidden until ShowTipWindow.
  virtual BOOL Create(CWnd* pParentWnd);
  // The space between the frame and the text, left and right (cx), above
  // and below (cy). By default 4 and 2.
  void SetMargins(CSize size);
  // The pixels between two lines; 0 by default.
  void SetLineSpace(int nLineSpace);
  // The background and the text (and frame); the system's tip colours by default.
  void SetTipColors(COLORREF crBack, COLORREF crText, BOOL bRedraw = TRUE);
  COLORREF GetTipBkColor() const { return m_back; }
  COLORREF GetTipTextColor() const { return m_textColor; }
  void SetTipText(LPCWSTR lpszTitle, LPCWSTR lpszText, BOOL bRedraw = FALSE);
  // ---- the texts SetTipText gave
  const CString& GetTipTitle() const { return m_title; }
  const CString& GetTipText() const { return m_text; }
  // ----
  // Shows the tip after nDelay ms with its top left below the point (the
  // parent's client coordinates; centred on the rectangle with
  // bCenterHorz), for nElapse ms or until the pointer leaves the rectangle
  // (the parent's client coordinates); the title shows only with
  // bShowTitle. A call while it waits or shows starts over.
  virtual BOOL ShowTipWindow(const CRect& rect, const CPoint& point, DWORD dwTipStyle = TWS_XT_DROPSHADOW,
                             UINT nDelay = 0, UINT nElapse = 5000, BOOL bCenterHorz = FALSE, BOOL bShowTitle = TRUE);
  void HideTipWindow();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The size the tip takes with its text, margins, line space and style.
  CSize GetTipSize(DWORD dwTipStyle, BOOL bShowTitle) const;
  void ShowNow();
  void Paint();
  void CheckPointer();
  std::vector<CString> Lines(BOOL bShowTitle) const;
  HFONT TitleFont() const;

  CString m_title, m_text;
  CSize m_margins{4, 2};
  int m_lineSpace = 0;
  COLORREF m_back, m_textColor;
  // The waiting or shown tip's place, style and what it shows.
  CRect m_screenRect;
  CPoint m_screenPoint;
  DWORD m_style = 0;
  UINT m_elapse = 0;
  BOOL m_centerHorz = FALSE, m_showTitle = TRUE;
  POINT m_pointerAtShow{};
  CFont m_titleFont;
};

enum XTPToolTipStyle {
  xtpToolTipStandard = 0,
  xtpToolTipBalloon = 1,
  xtpToolTipOffice = 2,
  xtpToolTipRTF = 3,
  xtpToolTipOffice2007 = 4,
  xtpToolTipLuna = 5,
  xtpToolTipResource = 6,
  xtpToolTipMarkup = 7,
};

// The context's tip window: a tool-tip control whose size and drawing the
// context's style decides; the program's classes override them.
class UIP_API CXTPToolTipContextToolTip : public CWnd {
 public:
  // What the tip shows: the tool's text and its record (no text).
  struct TOOLITEM {
    CString strText;
    TOOLINFOW info{};
    INT_PTR nHit = -1;
  };

  explicit CXTPToolTipContextToolTip(CXTPToolTipContext* pContext);
  ~CXTPToolTipContextToolTip() override;
  // A "tooltips_class32" window owned by the parent, with the TTS_ styles.
  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle);
  CXTPToolTipContext* GetContext() const { return m_pContext; }

  // The window's size for the item (frame, margins and all).
  virtual CSize GetToolSize(TOOLITEM* pItem);
  virtual void DrawBackground(CDC* pDC, TOOLITEM* pItem, CRect rc);
  // The text (and image) inside the rectangle the background leaves.
  virtual void DrawEntry(CDC* pDC, TOOLITEM* pItem, CRect rc);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The item of the tip being shown; false when none shows.
  bool CurrentItem(TOOLITEM& item) const;

 private:
  CXTPToolTipContext* m_pContext;
};

class UIP_API CXTPToolTipContext : public CCmdTarget {
 public:
  CXTPToolTipContext();
  ~CXTPToolTipContext() override;
  CXTPToolTipContext(const CXTPToolTipContext&) = delete;
  CXTPToolTipContext& operator=(const CXTPToolTipContext&) = delete;

  void SetStyle(XTPToolTipStyle style) { m_style = style; }
  XTPToolTipStyle GetStyle() const { return m_style; }
  // The width at which texts wrap (frame and margins included); 0 or less: none.
  void SetMaxTipWidth(int nWidth);
  int GetMaxTipWidth() const { return m_maxTipWidth; }
  // The space between the frame and the text on each side; a negative side is 0.
  void SetMargin(const CRect& rcMargin) { m_margin = rcMargin; }
  CRect GetMargin() const { return m_margin; }
  // A copy of the font (null: the default GUI font).
  void SetFont(CFont* pFont);
  HFONT GetFont() const;
  void ShowTitleAndDescription(BOOL bShowTitleAndDescription = TRUE) { m_titleAndDescription = bShowTitleAndDescription; }
  BOOL IsShowTitleAndDescription() const { return m_titleAndDescription; }
  // The image of the toolkit's image manager numbered the tool's hit code
  // plus nImageBase shows left of the text.
  void ShowImage(BOOL bShowImage, int nImageBase = 0);
  BOOL IsShowImage() const { return m_showImage; }
  int GetImageBase() const { return m_imageBase; }
  // TTDT_INITIAL, TTDT_AUTOPOP, TTDT_RESHOW (or TTDT_AUTOMATIC) in ms.
  void SetDelayTime(DWORD dwDuration, int iTime);
  int GetDelayTime(DWORD dwDuration) const;
  void SetTipBkColor(COLORREF clr);
  void SetTipTextColor(COLORREF clr);
  COLORREF GetTipBkColor() const { return m_back; }
  COLORREF GetTipTextColor() const { return m_textColor; }

  // The host's pre-translation hands it every message: a mouse move shows
  // the tip of the tool the host's OnToolHitTest answers, a button or key hides it.
  void FilterToolTipMessage(CWnd* pWndHost, MSG* pMsg);
  void FilterToolTipMessage(CWnd* pWndHost, UINT message, WPARAM wParam, LPARAM lParam);
  // For OnToolHitTest: the tool is the rectangle of the window with the hit
  // code as its id and a copy of the text (taken with malloc, freed by the
  // filter).
  static void FillInToolInfo(TOOLINFO* pTI, HWND hWnd, CRect rect, INT_PTR nHit, const CString& strToolTip);
  // The tip window for the host, made at the first tool the context shows;
  // the context owns it. Here: a CXTPToolTipContextToolTip with the TTS_
  // styles of the context's style.
  virtual CWnd* CreateToolTip(CWnd* pOwner);
  CWnd* GetToolTip() const { return m_tip.get(); }
  // Hides a shown tip.
  void CancelToolTips();

  // For the tip window: the hit code of the tool it holds, and the markup
  // context its markup styles draw with.
  INT_PTR GetCurrentHit() const;
  CXTPMarkupContext* GetMarkupContext();

 private:
  void ApplySettings();

  XTPToolTipStyle m_style = xtpToolTipStandard;
  int m_maxTipWidth = 0;
  CRect m_margin{0, 0, 0, 0};
  CFont m_font;
  BOOL m_titleAndDescription = FALSE;
  BOOL m_showImage = FALSE;
  int m_imageBase = 0;
  COLORREF m_back, m_textColor;
  std::unique_ptr<CWnd> m_tip;
  // The tool the tip holds and the delays (XTPToolTipContext.cpp).
  struct Held;
  std::unique_ptr<Held> m_held;
  CXTPMarkupContext* m_markup = nullptr;
};
