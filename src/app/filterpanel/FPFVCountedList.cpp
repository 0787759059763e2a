// CFPFVCountedList: values with their counts (see FPFVCountedList.h).
#include "src/app/filterpanel/FPFVCountedList.h"

#include "base/VXNLSLocale.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/filterpanel/FilterContainerBase.h"
#include "ui/WinUser.h"

namespace {

// Adds and draws check list rows made of a value and its count. AddValue stores the count as the
// row's item data, and DrawItemContent reads it back on each paint. The count is drawn first,
// because its measured width decides how much room the value text gets.
constexpr UINT kCountedListCountFormat = DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX;
constexpr UINT kCountedListTextFormat = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr int kCountedListCountGap = 4;

}  // namespace

// The item data and the check go to the index the list returns, which in a sorted list need not be
// the last. A negative result is the list's error code and is passed on with nothing set.
int CFPFVCountedList::AddValue(const CString& text, ULONG count, int check, int position) {
  const int index = position < 0 ? AddString(text) : InsertString(position, text);
  if (index < 0) return index;
  SetItemData(index, count);
  SetCheck(index, check);
  return index;
}

void CFPFVCountedList::DrawItemContent(LPDRAWITEMSTRUCT lpDrawItemStruct, CDC* dc, const CRect& work, COLORREF back) {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  const ULONG count = GetValueCount(static_cast<int>(lpDrawItemStruct->itemID));
  // A row with count 0 gets no gradient and keeps the background it was given.
  if (count > 0) {
    CRect gradient = work;
    gradient.DeflateRect(1, 1);
    paint.GradientFill(dc, &gradient, back, CRKPaintManager::LightenColor(back, kGradientLighten), TRUE);
  }
  const COLORREF textColor = GetItemTextColor(lpDrawItemStruct);
  static const VXNLSLocale locale;
  const CString countText = locale.Number(static_cast<unsigned int>(count));
  CRect countRect = work;
  countRect.right -= kCountedListCountGap;
  paint.DrawTextW(dc, CRKPaintManager::FontNormal, countRect, countText,
                  count == 0 ? CRKPaintManager::BlendColors(textColor, back, 0.5) : textColor, kCountedListCountFormat);
  const CSize countSize = paint.GetTextWidth(countText, CRKPaintManager::FontNormal, kCountedListCountFormat, dc);
  CString text;
  GetItemText(lpDrawItemStruct, text);
  CRect textRect = work;
  textRect.left += 2;
  // With a right edge of 200 and a count 20 wide, the count ends at 196 and the text must end by
  // 172, which leaves a gap of 4 between them.
  textRect.right = countRect.right - countSize.cx - kCountedListCountGap;
  paint.DrawTextW(dc, IsItemBold(lpDrawItemStruct) ? CRKPaintManager::FontBold : CRKPaintManager::FontNormal, textRect,
                  text, textColor, kCountedListTextFormat);
}
