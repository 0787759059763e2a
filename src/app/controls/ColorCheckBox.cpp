// The colour check box of ColorCheckBox.h: its swatch in each check state.
#include "src/app/controls/ColorCheckBox.h"

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "ui/CommonCtrls.h"
#include "ui/WinCtrls.h"

namespace {

using ColorCheckBoxPM = CRKPaintManager;

constexpr COLORREF kColorCheckBoxMarkShadow = RGB(0x32, 0x32, 0x32), kColorCheckBoxMark = RGB(0xDC, 0xDC, 0xDC);
constexpr COLORREF kColorCheckBoxStrokeLight = RGB(0xF0, 0xF0, 0xF0), kColorCheckBoxStrokeDark = RGB(0x64, 0x64, 0x64);
constexpr UINT kColorCheckBoxMarkFormat = DT_SINGLELINE | DT_VCENTER | DT_CENTER;

// A stroke 2 pixels wide from one point to another, as a pen of width 2
// draws it: the band between the line and its copy one pixel to the right.
void ColorCheckBoxStroke(CDC& dc, CPoint from, CPoint to, COLORREF color) {
  CBrush brush(color);
  CBrush* oldBrush = dc.SelectObject(&brush);
  HGDIOBJ oldPen = dc.SelectObject(GetStockObject(NULL_PEN));
  const POINT band[] = {{from.x - 1, from.y}, {from.x + 1, from.y}, {to.x + 1, to.y}, {to.x - 1, to.y}};
  dc.Polygon(band, 4);
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);
}

}  // namespace

BEGIN_MESSAGE_MAP(CColorCheckBox, CButton)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

void CColorCheckBox::SetColor(COLORREF color) {
  m_color = color;
  if (GetSafeHwnd()) Invalidate();
}

int CColorCheckBox::OnCreate(LPCREATESTRUCTW lpCreateStruct) { return CButton::OnCreate(lpCreateStruct); }

void CColorCheckBox::OnDestroy() { CButton::OnDestroy(); }

void CColorCheckBox::OnCustomDraw(tagNMHDR* pNMHDR, LRESULT* pResult) {
  auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(pNMHDR);
  *pResult = 0;
  if (draw->dwDrawStage == CDDS_PREPAINT) {
    *pResult = CDRF_NOTIFYPOSTPAINT;
    return;
  }
  if (draw->dwDrawStage != CDDS_POSTPAINT) return;
  const int state = static_cast<int>(SendMessage(BM_GETCHECK));
  CDC dc;
  dc.Attach(draw->hdc);
  DrawSwatch(dc, CRect(draw->rc), state);
  dc.Detach();
  *pResult = CDRF_DODEFAULT;
}

void CColorCheckBox::DrawSwatch(CDC& dc, CRect rect, int state) const {
  ColorCheckBoxPM& paint = ColorCheckBoxPM::Instance();
  const COLORREF c = m_color;
  if (state == BST_CHECKED) {
    rect.DeflateRect(kInsetChecked, kInsetChecked);
    paint.GradientFill(&dc, &rect, ColorCheckBoxPM::LightenColor(c, 50), ColorCheckBoxPM::DarkenColor(c, 32), FALSE);
    CRect mark = rect;
    mark.bottom -= 1;
    CRect shadow = mark;
    shadow.OffsetRect(1, 1);
    paint.DrawTextW(&dc, ColorCheckBoxPM::FontSymbols, shadow, u"a", kColorCheckBoxMarkShadow, kColorCheckBoxMarkFormat);
    paint.DrawTextW(&dc, ColorCheckBoxPM::FontSymbols, mark, u"a", kColorCheckBoxMark, kColorCheckBoxMarkFormat);
    dc.Draw3dRect(&rect, ColorCheckBoxPM::DarkenColor(c, 80), ColorCheckBoxPM::LightenColor(c, 100));
  } else if (state == BST_INDETERMINATE) {
    rect.DeflateRect(kInsetIndeterminate, kInsetIndeterminate);
    paint.GradientFill(&dc, &rect, ColorCheckBoxPM::LightenColor(c, 16), ColorCheckBoxPM::DarkenColor(c, 50), FALSE);
    ColorCheckBoxStroke(dc, CPoint(rect.left, rect.bottom), CPoint(rect.right - 1, rect.top), kColorCheckBoxStrokeLight);
    ColorCheckBoxStroke(dc, CPoint(rect.left + 1, rect.bottom), CPoint(rect.right, rect.top), kColorCheckBoxStrokeDark);
    dc.Draw3dRect(&rect, ColorCheckBoxPM::DarkenColor(c, 50), ColorCheckBoxPM::LightenColor(c, 50));
  } else {
    rect.DeflateRect(kInsetUnchecked, kInsetUnchecked);
    paint.GradientFill(&dc, &rect, ColorCheckBoxPM::LightenColor(c, 16), ColorCheckBoxPM::DarkenColor(c, 16), FALSE);
    dc.Draw3dRect(&rect, ColorCheckBoxPM::DarkenColor(c, 25), ColorCheckBoxPM::LightenColor(c, 0));
  }
}
