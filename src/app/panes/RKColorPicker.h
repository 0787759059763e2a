#pragma once
// CRKColorPicker: the toolkit's colour picker button whose popup speaks the
// user's language and opens one message later, so that the click that asks
// for it has ended and the picker holds the focus when it appears.
// CRKColorPickerPopup: the toolkit's popup with the no-fill (or automatic)
// entry captioned from the resource file.
//
// On the user-interface thread only. Error rule: a popup that cannot be
// made leaves the picker closed; nothing fails.
#include "ui/XTPColorPicker.h"

class CRKColorPicker : public CXTPColorPicker {
 public:
  // Posted to itself when the toolkit asks for the popup; it opens on it.
  static constexpr UINT kMsgOpenPopup = 0x2745;

  void ShowPopupWindow() override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OpenPopup();
};

class CRKColorPickerPopup : public CXTPColorPopup {
 public:
  // The longest caption the top entry takes from the resources.
  static constexpr int kMaxCaption = 256;

  using CXTPColorPopup::CXTPColorPopup;
  BOOL Create(const CRect& rcButton, CWnd* pParentWnd, DWORD dwPopup, COLORREF clrColor,
              COLORREF clrDefault = CLR_DEFAULT) override;
};
