#pragma once
// The owner-draw messages a parent reflects to a list's or combo box's own
// CWnd, handed to its overrides (CListBox, CComboBox).
#include "ui/AfxCtrls.h"

namespace plat::ui::controls {

// True when the message was one of them (its answer in *pResult).
template <class Control>
bool ReflectOwnerDraw(Control& control, UINT message, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = TRUE;
  switch (message) {
    case WM_DRAWITEM: control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); break;
    case WM_MEASUREITEM: control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); break;
    case WM_COMPAREITEM: result = control.CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)); break;
    case WM_DELETEITEM: control.DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)); break;
    default: return false;
  }
  if (pResult) *pResult = result;
  return true;
}

}  // namespace plat::ui::controls
