#pragma once
// CRKBusyOverlayWnd: a hidden child of a window that, while a long
// operation runs in that window on the user-interface thread, covers it with
// a darkened still picture of its client area and a centred message, so the
// user sees the old content dimmed instead of a blank or half-drawn window.
// The owner creates the window (a hidden child with an empty rectangle),
// calls Show around its work and Resize when its own size changes.
//
// On the user-interface thread only. Error rule: a picture that cannot be
// taken leaves the overlay without one (nothing is drawn); nothing fails.
#include <memory>

#include "ui/AfxWin.h"
#include "win32/WinString.h"

class VXPIP;

class CRKBusyOverlayWnd : public CWnd {
 public:
  // The default darkening, in the HSV value's percent.
  static constexpr BYTE kDefaultDarkening = 35;

  CRKBusyOverlayWnd(CWnd* pOwner, LPCWSTR lpszMessage);
  ~CRKBusyOverlayWnd() override;

  // Shows the picture over the owner (disabling it when asked) or hides it
  // (enabling the owner again when the last show disabled it); either way
  // the overlay is painted at once. Non-zero when a message is waiting in
  // the thread's queue afterwards.
  BOOL Show(bool bShow, bool bDisableOwner);
  // Covers the owner's client area again; true.
  bool Resize();

  // Values above 100 darken by 100.
  void SetDarkening(BYTE nDarkening) { m_nDarkening = nDarkening; }
  BYTE GetDarkening() const { return m_nDarkening; }
  void SetMessage(LPCWSTR lpszMessage) { m_strMessage = lpszMessage ? lpszMessage : u""; }
  const CString& GetMessage() const { return m_strMessage; }
  void SetTextColor(COLORREF clr) { m_clrText = clr; }
  // The 14-point font (true, the default) or the application's default font.
  void SetLargeText(bool bLarge) { m_bLargeText = bLarge; }

  bool IsShown() const { return m_bShown; }
  bool IsCaptured() const { return m_bCaptured; }
  // The picture painted while shown (null before the first show).
  const VXPIP* GetSnapshot() const { return m_pSnapshot.get(); }

 protected:
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  void Capture(const CRect& client);
  void DrawMessage();
  BOOL PaintNow();

  CWnd* m_pOwner;
  BYTE m_nDarkening = kDefaultDarkening;
  CString m_strMessage;
  COLORREF m_clrText = RGB(220, 220, 220);
  bool m_bLargeText = true;
  std::unique_ptr<VXPIP> m_pSnapshot;
  bool m_bCaptured = false;
  bool m_bShown = false;
  bool m_bOwnerDisabled = false;
  // Set while Show places the window, whose own size change must not show
  // it a second time.
  bool m_bPlacing = false;
};
