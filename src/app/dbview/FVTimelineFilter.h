#pragma once
// CFVTimelineFilter: the filter form of the timeline (template 143), in
// the timeline pane's filter sub-pane (CViewPaneTimelineFilter, 0xF100402).
// It is CFVFolderFilter's form over the timeline window: the filter combo
// 1017 with its mode menu (1023, VXR_MENU_TREE_FILTER), the find combo
// 1018, the boxes 1021 (hide nodes without files, bit 0) and 1046 (match
// comments too, bit 1), and histories of 20 per workspace under
// "panels.filter.tl.history" and "panels.filter.tl.findhistory".
//
// Every change takes effect 500 ms after the last key stroke, click or
// choice from a list. Applying the filter runs the find first (the find
// text marks the matching nodes) and then hands text, mode and flags to
// the window's SetFilter; the find alone marks the nodes holding its text,
// and an empty find text clears the marks.
//
// The window is the one of the timeline pane (CViewPaneTimelineCtrl), the
// owner of the form's parent pane. GUI thread only; the error rule is
// CFVFolderFilter's.
#include "src/app/dbview/FVFolderFilter.h"
#include "src/app/dbview/ViewPaneFoldersTreeFilter.h"

class CTimelineWnd;

class CFVTimelineFilter : public CFVFolderFilter {
 public:
  static constexpr UINT kTemplateId = 143;
  static constexpr const char16_t* kDialogId = u"VXRMDLG_DBCLIENT_TIMELINE_CTRL_FILTER";
  static constexpr UINT kFilterTextId = 1017;
  static constexpr const char16_t* kHistoryKey = u"panels.filter.tl.history";
  static constexpr const char16_t* kFindHistoryKey = u"panels.filter.tl.findhistory";

  explicit CFVTimelineFilter(CWnd* pParent);

 protected:
  std::span<const SCheck> Checks() const override;
  UINT FilterTextId() const override { return kFilterTextId; }
  const char16_t* HistoryKey() const override { return kHistoryKey; }
  const char16_t* FindHistoryKey() const override { return kFindHistoryKey; }
  void TakeTreeFilter() override;
  void ApplyToTree() override;
  void FindInTree(const CString& strText, bool bForward) override;
  void OnFindSelChange() override { ArmTimer(eTimerFind, static_cast<UINT>(kTypingPause)); }

  void OnTimer(UINT_PTR nIDEvent);
  void OnChangeAfterPause();
  void OnTimelineMode(UINT nID);
  DECLARE_MESSAGE_MAP()

 private:
  CTimelineWnd* Window() const;
  CString FindText() const;
};

// The filter sub-pane of the timeline pane: the folder filter sub-pane's
// shape holding the timeline's form; its tab keeps the one icon 0xF100402.
// Layout record: version 320 alone, under "views.database.panes.layout.tl.flt".
class CViewPaneTimelineFilter : public CViewPaneFoldersTreeFilter {
 public:
  static constexpr int kPaneId = 0x0F100402;
  static constexpr const char16_t* kLayoutKey = u"views.database.panes.layout.tl.flt";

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
