#pragma once
// The program's list boxes over the kit's: CRKListBox in the user-interface
// font with item heights taken from it, and CRKEditListBox, whose in-place
// new, delete and move operations work only where the owner allows them
// (all off after construction).
//
// User-interface thread only; nothing here fails towards its caller.
#include "ui/ToolkitControls.h"

class CRKListBox : public CXTPListBox {
 public:
  // The kit's control theme the program's lists use.
  static constexpr int kListTheme = 7;

  // The base's set-up without its own font, then the user-interface font
  // (redrawn) and the theme; the flag is ignored.
  void Initialize(bool bAutoFont = true) override;
  // The user-interface font, then the base's Init.
  void Init() override;
  // The user-interface font's height plus its external leading plus 2.
  virtual int GetItemHeight();
  using CXTPListBox::GetItemHeight;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

 private:
  void SetInterfaceFont();
};

class CRKEditListBox : public CXTPEditListBox {
 public:
  bool m_bAllowNewItems = false;
  bool m_bAllowDelete = false;
  bool m_bAllowMove = false;

  void MoveItemUp(int nIndex) override;
  void MoveItemDown(int nIndex) override;
  // Without new items allowed a request for one does nothing, and the
  // selected item is edited only when there is one.
  void EditListItem(BOOL bNewItem) override;
  void DeleteItem() override;
  using CXTPEditListBox::DeleteItem;
};
