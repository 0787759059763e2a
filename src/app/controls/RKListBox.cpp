// The list boxes of RKListBox.h.
#include "src/app/controls/RKListBox.h"

#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "ui/WinCtrls.h"

// Puts the interface font on a list and gates the edit list's commands by its owner's flags. Both
// set-up paths, Initialize and Init, come through SetInterfaceFont, which keeps the current font
// when the paint manager has none.
void CRKListBox::SetInterfaceFont() {
  if (CFont* font = CRKPaintManager::Instance().GetFont(CRKPaintManager::FontNormal)) SetFont(font, TRUE);
}

void CRKListBox::Initialize(bool /*bAutoFont*/) {
  CXTPListBox::Initialize(false);
  SetInterfaceFont();
  SetListStyle(kListTheme);
}

void CRKListBox::Init() {
  SetInterfaceFont();
  CXTPListBox::Init();
}

// A font 16 high with external leading 1 gives 19; without metrics the height is 2, so it is never
// 0.
int CRKListBox::GetItemHeight() {
  const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  return metrics ? int(metrics->tmHeight + metrics->tmExternalLeading) + 2 : 2;
}

void CRKListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  lpMeasureItemStruct->itemHeight = UINT(GetItemHeight());
}

void CRKEditListBox::MoveItemUp(int nIndex) {
  if (m_bAllowMove) CXTPEditListBox::MoveItemUp(nIndex);
}

void CRKEditListBox::MoveItemDown(int nIndex) {
  if (m_bAllowMove) CXTPEditListBox::MoveItemDown(nIndex);
}

void CRKEditListBox::EditListItem(BOOL bNewItem) {
  if (m_bAllowNewItems) {
    CXTPEditListBox::EditListItem(bNewItem);
    return;
  }
  // Reached only when new items are off: LB_ERR from LB_GETCURSEL means that nothing is selected,
  // so there is nothing to edit.
  if (!bNewItem && SendMessage(LB_GETCURSEL) != LB_ERR) CXTPEditListBox::EditListItem(FALSE);
}

void CRKEditListBox::DeleteItem() {
  if (m_bAllowDelete) CXTPEditListBox::DeleteItem();
}
