#pragma once
// CViewPaneGroupTreeFilter: the filter sub-pane (0xF100306) of the
// category tree pane, the window of its "Filter" tab: the folder filter
// sub-pane's shape holding the category filter form (CFVGroupFilter). Its
// tab keeps the one icon 0xF100306 whether a filter is active or not.
//
// This is the pane's first slice: the form, its place, the focus and the
// layout version. GUI thread only; the error rule is the folder filter
// sub-pane's.
#include "src/app/dbview/ViewPaneFoldersTreeFilter.h"

class CViewPaneGroupTreeFilter : public CViewPaneFoldersTreeFilter {
 public:
  static constexpr int kPaneId = 0xF100306;
  static constexpr const char16_t* kLayoutKey = u"views.database.panes.layout.groups.filter";

  using CViewPaneFoldersTreeFilter::CViewPaneFoldersTreeFilter;

 protected:
  std::unique_ptr<CFVFolderFilter> MakeForm() override;
  const char16_t* LayoutKey() const override { return kLayoutKey; }
  int ContextId() const override { return kPaneId; }
  UINT IconId(bool bActive) const override {
    (void)bActive;
    return static_cast<UINT>(kPaneId);
  }
};
