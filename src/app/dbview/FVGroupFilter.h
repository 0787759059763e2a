#pragma once
// CFVGroupFilter: the filter form of the category tree (template 142), in
// the category tree pane's filter sub-pane. It is CFVFolderFilter's form
// over the category tree: the text combo 1017, three boxes (1021 hide
// categories without files, 1046 match descriptions too, 1047 keep the
// children of a match), its own history keys, and the category tree
// control's filter record, whose second text is taken from the tree and
// passed on unchanged. Choosing a find-history entry applies the filter
// again instead of finding.
//
// The tree pane is CViewPaneGroupTree (the owner of the form's parent
// pane): the filter goes to its category tree control, the find to its
// FindAndSelect. GUI thread only; the error rule is CFVFolderFilter's.
#include "src/app/dbview/FVFolderFilter.h"

class CViewPaneGroupTree;

class CFVGroupFilter : public CFVFolderFilter {
 public:
  static constexpr UINT kTemplateId = 142;
  static constexpr const char16_t* kDialogId = u"VXRMDLG_DBCLIENT_CATEGORY_TREE_FILTER";
  static constexpr UINT kFilterTextId = 1017;
  static constexpr const char16_t* kHistoryKey = u"panels.filter.groups.history";
  static constexpr const char16_t* kFindHistoryKey = u"panels.filter.groups.findhistory";

  explicit CFVGroupFilter(CWnd* pParent);

 protected:
  std::span<const SCheck> Checks() const override;
  UINT FilterTextId() const override { return kFilterTextId; }
  const char16_t* HistoryKey() const override { return kHistoryKey; }
  const char16_t* FindHistoryKey() const override { return kFindHistoryKey; }
  void TakeTreeFilter() override;
  void ApplyToTree() override;
  void FindInTree(const CString& strText, bool bForward) override;
  void OnFindSelChange() override { ArmTimer(eTimerApply, 0); }

 private:
  CViewPaneGroupTree* GroupPane() const;
};
