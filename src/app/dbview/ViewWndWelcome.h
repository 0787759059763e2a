#pragma once
// CViewWndWelcome: the view the main frame shows while no database is open
// and while one is being opened (child 500). It paints a headline and a
// subheadline from a small markup page and five large buttons in two
// columns around the client area's centre (open and new database on the
// left; tutorial, help and home page on the right) that post their
// commands to the main window; while the program is busy it shows dimmed
// text, no hover, and optionally a progress bar and a status line. The
// buttons and the page are rebuilt on creation, on every size change and
// on every change of busy.
//
// A click posts its command only when the button goes down and up on the
// same button; while busy the window is disabled and clicks post nothing.
//
// GUI thread only. Error rule: what is missing (a resource text, a command,
// the icon strip, a page that does not parse) is left out of the picture;
// nothing here throws.
#include <vector>

#include "src/app/dbview/ViewWndBase.h"
#include "win32/WinString.h"

class CXTPMarkupContext;
class VXPIP;
namespace plat::ui {
struct WindowMapPart;
}

class CViewWndWelcome : public CViewWndBase {
 public:
  static constexpr int kContextID = 0xF100003;
  static constexpr LONG kAccelMenu = 40008;  // VXR_MAINFRAME_MENU_WELCOME_ACCEL
  static constexpr LONG kIconStrip = 31;

  struct SButton {
    int index = 0;
    int command = 0;
    CString caption;
    CString description;
    CRect rect;
  };

  CViewWndWelcome();
  ~CViewWndWelcome() override;

  // On a change: stored, the page rebuilt and the window disabled while
  // busy; enabled and repainted at once when it ends.
  void SetBusy(bool bBusy);
  bool IsBusy() const { return m_bBusy; }
  // Stored and painted at once (the band below the buttons, where both show).
  void SetStatusText(LPCWSTR pszText);
  void SetShowProgress(bool bShow);
  // 0 to 100; more is drawn as 100.
  void SetProgress(int nPercent);
  void RedrawNow();
  // Lays the buttons out around the centre and fills the page.
  void BuildPage();
  void OnAppEvent(SAppEvent& event) override { CViewWndBase::OnAppEvent(event); }

  const std::vector<SButton>& GetButtons() const { return m_buttons; }
  const CRect& GetButtonArea() const { return m_rcButtonArea; }
  const CString& GetPage() const { return m_strPage; }
  int GetPressedIndex() const { return m_nPressedIndex; }
  int GetProgress() const { return m_nProgress; }
  bool IsProgressShown() const { return m_bShowProgress; }
  // The progress bar's rectangle (empty without one).
  CRect GetProgressRect() const;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  DECLARE_MESSAGE_MAP()

 private:
  void RedrawBusyArea();
  // The band below the buttons in client coordinates; empty when none.
  CRect BusyBand() const;
  void PaintBusyBand(CDC* pDC, const CRect& band);
  void LayoutButtons(const CRect& client);
  void FillPage();
  int ButtonAt(CPoint point) const;
  // The buttons for the map of shown windows (ui/WindowPartsTesting.h).
  std::vector<plat::ui::WindowMapPart> MappedButtons() const;
  // ---- painting
  void Paint(CDC* pDC, const CRect& client);
  void PaintPage(CDC* pDC, const CRect& client);
  void PaintButton(CDC* pDC, const SButton& button, bool bHot);
  void PaintIcon(CDC* pDC, const SButton& button, CPoint at, BYTE alpha);
  // Drawn at client coordinates less origin (a band's own bitmap starts at its top left).
  void PaintBusy(CDC* pDC, const CRect& client, CPoint origin = CPoint(0, 0));

  CXTPMarkupContext* m_pMarkupContext = nullptr;
  CString m_strPage;
  VXPIP* m_pIcons = nullptr;  // the resource manager's
  std::vector<SButton> m_buttons;
  CRect m_rcButtonArea;
  int m_nPressedIndex = -1;
  bool m_bBusy = false;
  int m_nProgress = 0;
  bool m_bShowProgress = false;
  CString m_strStatusText;
  bool m_bTracking = false;
};
