#pragma once
// Driving the tag selector from inside its modal loop, for the tests of the
// windows that open it: a step (testsupport::ModalScript) that waits for the
// selector and its store, searches with a tag pattern as plain text over
// every group and every tag (with or without data), waits for the result
// tree, assigns the listed tags the test accepts and presses OK (Cancel when
// none is accepted).
#include <functional>
#include <vector>

#include "src/app/mdpanel/DlgMetabaseTagSelector.h"
#include "ui/AfxWin.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace tagseltest {

// Steps a script inside whatever loop runs, on a timer of its own, until the
// step says it is done: a step posted again at once (testsupport::
// ModalScript) keeps the queue from ever being empty, and the dialog's own
// timers (the selector's search delay) come only then.
class TimerSteps : public CWnd {
 public:
  static constexpr UINT_PTR kTimer = 1;
  std::function<bool()> step;
  void Start() {
    if (!m_hWnd) CreateEx(0, nullptr, u"timer steps", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    ::SetTimer(m_hWnd, kTimer, 5, nullptr);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_TIMER || wParam != kTimer) return CWnd::WindowProc(message, wParam, lParam);
    ::KillTimer(m_hWnd, kTimer);
    if (!step()) ::SetTimer(m_hWnd, kTimer, 5, nullptr);
    return 0;
  }
};

// The tag ids of the tree's tag items, in tree order.
inline std::vector<UINT> ListedTags(CDlgMetabaseTagSelector& selector) {
  std::vector<UINT> tags;
  CMBTSTree& tree = selector.GetTree();
  for (HTREEITEM item = tree.GetNextItem(nullptr); item; item = tree.GetNextItem(item))
    if (const CMBTSTree::SItem* entry = tree.Find(item); entry && entry->type == CMBTSTree::eTypeTag)
      tags.push_back(entry->id);
  return tags;
}

// The search with the selector's pattern boxes and switches set as told.
inline void Search(CDlgMetabaseTagSelector& selector, const CString& tagPattern, const CString& groupPattern = {},
                   bool regExp = false, bool withData = false) {
  selector.SetDlgItemTextW(CDlgMetabaseTagSelector::kIDPattern, tagPattern);
  selector.SetDlgItemTextW(CDlgMetabaseTagSelector::kIDGroupPattern, groupPattern);
  selector.CheckDlgButton(CDlgMetabaseTagSelector::kIDRegExp, regExp ? BST_CHECKED : BST_UNCHECKED);
  selector.CheckDlgButton(CDlgMetabaseTagSelector::kIDWithData, withData ? BST_CHECKED : BST_UNCHECKED);
  selector.StartSearch();
}

// The step: accept sees every listed tag (with the whole list); seen, when
// given, receives the list.
inline std::function<bool()> ChooseStep(const CString& tagPattern, std::function<bool(UINT)> accept,
                                        std::vector<UINT>* seen = nullptr) {
  struct State {
    int stage = 0;
    UINT shown = 0;
  };
  auto state = std::make_shared<State>();
  return [=] {
    CDlgMetabaseTagSelector* selector = CDlgMetabaseTagSelector::RunningForTesting();
    if (!selector || !selector->IsStoreReady()) return false;
    if (state->stage == 0) {
      state->shown = selector->GetResultsShown();
      Search(*selector, tagPattern);
      state->stage = 1;
      return false;
    }
    if (selector->GetResultsShown() == state->shown) return false;
    const std::vector<UINT> listed = ListedTags(*selector);
    if (seen) *seen = listed;
    bool any = false;
    for (UINT tag : listed)
      if (accept(tag)) {
        selector->AddToSelection(tag);
        any = true;
      }
    if (any)
      selector->OnOK();
    else
      selector->OnCancel();
    return true;
  };
}

}  // namespace tagseltest
