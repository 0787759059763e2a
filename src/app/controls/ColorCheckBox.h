#pragma once
// CColorCheckBox: a check box whose box shows a colour swatch, for the
// filter dialogs' rows of colour labels. The button keeps its standard
// behaviour (three states included); the swatch is painted over the
// standard drawing in the post-paint stage of custom draw, framed and with
// a check mark also for black: unchecked 3 pixels smaller on each side than
// checked, indeterminate with a diagonal stroke.
//
// User-interface thread only; nothing here fails towards its caller.
#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"
#include "win32/Gdi.h"

struct tagNMHDR;

class CColorCheckBox : public CButton {
 public:
  // How far the swatch lies inside the item rectangle in each state.
  static constexpr int kInsetUnchecked = 7, kInsetChecked = 4, kInsetIndeterminate = 5;

  CColorCheckBox() = default;
  COLORREF GetColor() const { return m_color; }
  // Stores the colour and repaints the control when it has a window.
  void SetColor(COLORREF color);

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  // The reflected NM_CUSTOMDRAW: post-paint asked for, then the swatch.
  void OnCustomDraw(tagNMHDR* pNMHDR, LRESULT* pResult);

 private:
  void DrawSwatch(CDC& dc, CRect rect, int state) const;

  COLORREF m_color = RGB(0, 0, 0);

  DECLARE_MESSAGE_MAP()
};
