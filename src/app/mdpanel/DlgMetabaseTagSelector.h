#pragma once
// CDlgMetabaseTagSelector: the modal dialog in which the user picks one or
// several tags of the metadata store. This holds its list of the store's
// tags by display name (group and tag), narrowed as the user types a part
// of the name; after OK the chosen tag ids are in m_selection, in list
// order (with one tag allowed, only the one under the caret, else the first
// chosen).
//
// GUI thread only. Error rule: a template that cannot be made ends DoModal
// with -1; a store without tags shows an empty list; nothing throws.
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"
#include "win32/WinTypes.h"

class VXMetabase;

class CDlgMetabaseTagSelector : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 223;
  static constexpr int kIDPattern = 1091, kIDTags = 603;
  // The formatted names: localised, with the group in front.
  static constexpr UINT kNameFormat = 9;

  CDlgMetabaseTagSelector(VXMetabase* store, bool multipleSelection, bool hideReadOnlyTags, CWnd* parent);
  ~CDlgMetabaseTagSelector() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The list again: the tags whose display name holds the pattern (any case).
  void FillTags();
  CListBox& GetTagList() { return m_wndTags; }
  bool IsMultipleSelection() const { return m_bMultipleSelection; }
  // The dialog whose modal run is going on, or null.
  static CDlgMetabaseTagSelector* RunningForTesting();

  std::vector<UINT> m_selection;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<UINT> ChosenIds() const;

  VXMetabase* m_pStore;
  const bool m_bMultipleSelection;
  const bool m_bHideReadOnlyTags;
  CListBox m_wndTags;
};
