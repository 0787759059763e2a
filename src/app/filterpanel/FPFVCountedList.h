#pragma once
// CFPFVCountedList: the check list of the filter forms that list values
// with the number of the container's files that carry each (a tag's values,
// file formats, colours). Each entry's item data is its count: drawn
// right-aligned in the user's number format over a light gradient, faded
// into the background when it is 0 (a value chosen earlier that no shown
// file carries any more); the value text takes the rest of the width, ended
// with an ellipsis when too long.
//
// Must be a child of a CFilterContainerFormView (its colours come from the
// form). User-interface thread only; nothing here fails towards its caller.
#include "src/app/filterpanel/FilterContainerFormView.h"

class CFPFVCountedList : public CFilterContainerFormView::CFCFVCheckListBox {
 public:
  // The amount the gradient's far end is lightened by.
  static constexpr LONG kGradientLighten = 32;

  void DrawItemContent(LPDRAWITEMSTRUCT lpDrawItemStruct, CDC* dc, const CRect& work, COLORREF back) override;
  // The count of the entry (its item data).
  ULONG GetValueCount(int index) const { return static_cast<ULONG>(GetItemData(index)); }
  // A value added at the end (or at a position), its count and check.
  int AddValue(const CString& text, ULONG count, int check, int position = -1);
};
