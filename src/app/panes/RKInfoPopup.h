#pragma once
// CRKInfoPopup: the small, borderless, semi-transparent hint window the
// info-popup manager shows near a point of the screen: a text in the
// toolkit's markup language (a text that does not parse shows a yellow
// "Invalid Markup!" block instead), optionally a check box that turns the
// hint off for good, and in translator mode the resource id and the key.
//
// Life: Show creates it without a parent, hidden, placed in WM_CREATE
// (centred on the point, kept inside the work area of the point's monitor,
// 4 pixels off its right and bottom edges), then fades it in. It closes
// itself: after its display time unless the mouse entered it; at a left
// click outside its check box; 200 ms after the mouse left it (a popup
// with a check box that the mouse entered stays); at a move after the
// mouse left once. The window object deletes itself when its window goes.
//
// The listener (may be null) is sent "CRKInfoPopupMsg" with an SNotify:
// WPARAM 1 when the check box was clicked (bChecked its new state), WPARAM
// 0 when the popup goes (bChecked false; only while the listener exists).
//
// GUI thread only. Error rule: Show answers null when the window cannot be
// made; nothing else fails.
#include "gdi/XTPMarkup.h"
#include "ui/AfxWin.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKInfoPopup : public CWnd, public CXTPMarkupContext {
 public:
  struct SNotify {
    CString strKey;
    CRKInfoPopup* pPopup = nullptr;
    bool bChecked = false;
  };
  static constexpr UINT_PTR kTimerDisplay = 1;
  static constexpr UINT_PTR kTimerFadeIn = 2;
  static constexpr BYTE kAlpha = 229;
  // Pixels between the popup and the work area's right and bottom edges.
  static constexpr int kEdgeGap = 4;

  // The registered message "CRKInfoPopupMsg".
  static UINT Message();
  static HWND Show(CWnd* pListener, const CString& strKey, const CString& strResID, CPoint ptAnchor,
                   const CString& strText, UINT nDisplayTime, bool bCheckBox);
  // The font size the popup's text takes for the setting: 4 to 100 points.
  static UINT FontPoints(__int64 nSetting);

  CRKInfoPopup(CWnd* pListener, const CString& strKey, const CString& strResID, CPoint ptAnchor,
               const CString& strText, UINT nDisplayTime, bool bCheckBox);
  ~CRKInfoPopup() override;

  // The markup the text was made into, before it was parsed.
  const CString& GetMarkup() const { return m_strMarkup; }
  // False when the text's markup did not parse (the yellow block shows).
  bool IsMarkupValid() const { return m_bMarkupValid; }
  CXTPMarkupUIElement* GetElement() const { return m_pElement; }
  const CString& GetKey() const { return m_strKey; }
  bool HasCheckBox() const { return m_bCheckBox; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  void BuildMarkup(const CString& strText);
  void OnCreatePopup();
  CRect PlacedRect(CSize size) const;
  void Paint(HDC hdc);
  void OnMouseMovePopup();
  void OnMouseLeavePopup();
  bool OverCheckBox(LPARAM lParam) const;
  // Every closing path: the fade out, then the window goes.
  void Close(DWORD dwFadeTime);
  void OnCheckHideClick(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs);
  void Notify(WPARAM wParam, bool bChecked);

  CString m_strResID;
  CString m_strKey;
  CPoint m_ptAnchor;
  UINT m_nDisplayTime;
  bool m_bCheckBox;
  CWnd* m_pListener;
  HWND m_hListener;
  CXTPMarkupUIElement* m_pElement = nullptr;
  CString m_strMarkup;
  bool m_bMarkupValid = false;
  bool m_bMouseInside = false;
  bool m_bMouseLeft = false;
  bool m_bClosing = false;
};
