// CFVTimelineFilter and CViewPaneTimelineFilter: the timeline form's boxes,
// its pauses and its way to the timeline window, and the sub-pane that
// holds it (see FVTimelineFilter.h).
#include "src/app/dbview/FVTimelineFilter.h"

#include <utility>

#include "src/app/dbview/TimelineWnd.h"
#include "src/app/dbview/TreeFilter.h"
#include "src/app/dbview/ViewPaneTimelineCtrl.h"
#include "ui/WinUser.h"

namespace {

constexpr UINT kTimelineFilterFindId = CFVFolderFilter::eFindText;

constexpr CFVFolderFilter::SCheck kTimelineFilterChecks[] = {
    {CFVFolderFilter::eHideEmpty, CTimelineWnd::eFilterHideEmpty},
    {CFVFolderFilter::eUseComment, CTimelineWnd::eFilterComment},
};

}  // namespace

// The boxes and the list choices wait for the pause as typing does.
BEGIN_MESSAGE_MAP(CFVTimelineFilter, CFVFolderFilter)
ON_WM_TIMER()
ON_BN_CLICKED(CFVFolderFilter::eHideEmpty, OnChangeAfterPause)
ON_BN_CLICKED(CFVFolderFilter::eUseComment, OnChangeAfterPause)
ON_CBN_SELCHANGE(CFVTimelineFilter::kFilterTextId, OnChangeAfterPause)
ON_COMMAND_RANGE(CFVFolderFilter::eCmdStartsWith, CFVFolderFilter::eCmdRegExp, OnTimelineMode)
END_MESSAGE_MAP()

CFVTimelineFilter::CFVTimelineFilter(CWnd* pParent)
    : CFVFolderFilter(kTemplateId, CString(kDialogId), pParent, std::make_shared<STreeFilter>()) {}

std::span<const CFVFolderFilter::SCheck> CFVTimelineFilter::Checks() const { return kTimelineFilterChecks; }

CTimelineWnd* CFVTimelineFilter::Window() const {
  auto* pane = dynamic_cast<CViewPaneTimelineCtrl*>(TreePane());
  CTimelineWnd* window = pane ? pane->GetTimelineWnd() : nullptr;
  return window && window->m_hWnd ? window : nullptr;
}

CString CFVTimelineFilter::FindText() const {
  CString text;
  if (CWnd* combo = GetDlgItem(static_cast<int>(kTimelineFilterFindId))) combo->GetWindowText(text);
  return text;
}

void CFVTimelineFilter::OnChangeAfterPause() { ArmTimer(eTimerApply, static_cast<UINT>(kTypingPause)); }

// A mode without a text is only noted; with one it applies after the pause.
void CFVTimelineFilter::OnTimelineMode(UINT nID) {
  static constexpr std::pair<UINT, int> modes[] = {{eCmdStartsWith, STreeFilter::eStartsWith},
                                                   {eCmdEndsWith, STreeFilter::eEndsWith},
                                                   {eCmdContains, STreeFilter::eContains},
                                                   {eCmdRegExp, STreeFilter::eRegExp}};
  CString text;
  if (CWnd* combo = GetDlgItem(static_cast<int>(kFilterTextId))) combo->GetWindowText(text);
  Record().m_strText = text;
  for (const auto& [command, mode] : modes)
    if (command == nID) Record().m_nMode = mode;
  if (!text.IsEmpty()) OnChangeAfterPause();
}

void CFVTimelineFilter::TakeTreeFilter() {
  const CTimelineWnd* window = Window();
  if (!window) return;
  Record().m_strText = window->Filter().text;
  Record().m_nMode = window->Filter().mode;
  Record().m_dwFlags = window->Filter().flags;
}

// The find runs first so that the marks hold for the nodes the filter keeps.
void CFVTimelineFilter::ApplyToTree() {
  CTimelineWnd* window = Window();
  if (!window) return;
  window->FindText(FindText());
  const CTimelineWnd::SFilter filter{Record().m_strText, Record().m_nMode, Record().m_dwFlags};
  window->SetFilter(&filter);
}

void CFVTimelineFilter::FindInTree(const CString& strText, bool bForward) {
  (void)bForward;
  if (CTimelineWnd* window = Window()) window->FindText(strText);
}

// An emptied find box clears the marks; the form base finds only a text.
void CFVTimelineFilter::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == eTimerFind && FindText().IsEmpty()) {
    ::KillTimer(m_hWnd, eTimerFind);
    if (CTimelineWnd* window = Window()) window->FindText(CString());
    return;
  }
  CFVFolderFilter::OnTimer(nIDEvent);
}

std::unique_ptr<CFVFolderFilter> CViewPaneTimelineFilter::MakeForm() { return std::make_unique<CFVTimelineFilter>(this); }
