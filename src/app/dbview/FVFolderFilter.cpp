// CFVFolderFilter: the controls, the timers, the modes, the histories and
// the way to the tree pane (see FVFolderFilter.h).
#include "src/app/dbview/FVFolderFilter.h"

#include <algorithm>

#include "base/VXRegExp.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/TreeFilter.h"
#include "src/app/dbview/ViewPaneFoldersTree.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

// Each box has its own bit, so CheckedFlags can OR them: "hide offline" and "hide empty" together
// give 0x01 | 0x08 = 0x09. A new entry needs an unused bit and its own click line in the message
// map, or ticking it would not arm the apply timer.
constexpr CFVFolderFilter::SCheck kFolderFilterChecks[] = {
    {CFVFolderFilter::eHideOffline, 0x01}, {CFVFolderFilter::eHideNetwork, 0x02},
    {CFVFolderFilter::eHideCdDvd, 0x04},   {CFVFolderFilter::eHideEmpty, 0x08},
    {CFVFolderFilter::eUseComment, 0x10},  {CFVFolderFilter::eHideNonEmpty, 0x20},
    {CFVFolderFilter::eShowChildren, 0x40},
};
constexpr UINT kFolderFilterTextIdOfCategories = 1017;
constexpr WORD kFolderFilterDropDown = 7;  // the drop-down button's notification
constexpr UINT kFolderFilterMenuFlags = 2;

// Reading, writing and deleting a history all build the key here. If one of them built it
// differently, OnDeleteHistory would leave the stored list behind.
CString FolderFilterHistoryKey(const char16_t* pszKey) { return CRKWorkspaceManager::MakeSettingsKey(-1, pszKey); }

}  // namespace

// Both ids of the filter text box lead to the same handlers. These only arm a timer; the text is
// read later through FilterTextId(), not from the control that sent the message.
BEGIN_MESSAGE_MAP(CFVFolderFilter, CRKPaneFormViewBase)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_CONTROL(kFolderFilterDropDown, CFVFolderFilter::eModeButton, OnModeDropDown)
ON_BN_CLICKED(CFVFolderFilter::eModeButton, OnModeDropDown)
ON_CBN_EDITCHANGE(CFVFolderFilter::eFilterText, OnFilterEditChange)
ON_CBN_EDITCHANGE(kFolderFilterTextIdOfCategories, OnFilterEditChange)
ON_CBN_SELCHANGE(CFVFolderFilter::eFilterText, OnFilterSelChange)
ON_CBN_SELCHANGE(kFolderFilterTextIdOfCategories, OnFilterSelChange)
ON_CBN_EDITCHANGE(CFVFolderFilter::eFindText, OnFindEditChange)
ON_CBN_SELCHANGE(CFVFolderFilter::eFindText, OnFindSelChangeMsg)
ON_BN_CLICKED(CFVFolderFilter::eHideOffline, OnBoxClicked)
ON_BN_CLICKED(CFVFolderFilter::eHideNetwork, OnBoxClicked)
ON_BN_CLICKED(CFVFolderFilter::eHideCdDvd, OnBoxClicked)
ON_BN_CLICKED(CFVFolderFilter::eUseComment, OnBoxClicked)
ON_BN_CLICKED(CFVFolderFilter::eShowChildren, OnBoxClicked)
ON_BN_CLICKED(CFVFolderFilter::eHideEmpty, OnHideEmptyClicked)
ON_BN_CLICKED(CFVFolderFilter::eHideNonEmpty, OnHideNonEmptyClicked)
ON_BN_CLICKED(CFVFolderFilter::eFindBackward, OnFindBackward)
ON_BN_CLICKED(CFVFolderFilter::eFindForward, OnFindForward)
ON_COMMAND(CFVFolderFilter::eCmdStartsWith, OnModeStartsWith)
ON_COMMAND(CFVFolderFilter::eCmdEndsWith, OnModeEndsWith)
ON_COMMAND(CFVFolderFilter::eCmdContains, OnModeContains)
ON_COMMAND(CFVFolderFilter::eCmdRegExp, OnModeRegExp)
ON_UPDATE_COMMAND_UI(CFVFolderFilter::eCmdStartsWith, OnUpdateMode)
ON_UPDATE_COMMAND_UI(CFVFolderFilter::eCmdEndsWith, OnUpdateMode)
ON_UPDATE_COMMAND_UI(CFVFolderFilter::eCmdContains, OnUpdateMode)
ON_UPDATE_COMMAND_UI(CFVFolderFilter::eCmdRegExp, OnUpdateMode)
ON_COMMAND(CFVFolderFilter::eCmdClear, OnClear)
ON_UPDATE_COMMAND_UI(CFVFolderFilter::eCmdClear, OnUpdateAlways)
ON_COMMAND(CFVFolderFilter::eCmdDeleteHistory, OnDeleteHistory)
ON_UPDATE_COMMAND_UI(CFVFolderFilter::eCmdDeleteHistory, OnUpdateAlways)
END_MESSAGE_MAP()

CFVFolderFilter::CFVFolderFilter(CWnd* pParent)
    : CFVFolderFilter(kTemplateId, CString(kDialogId), pParent, std::make_shared<STreeFilter>()) {}

// The filter is dereferenced without a check throughout the class, so pFilter must not be null. It
// is shared, so a caller that keeps its pointer sees each change made here.
CFVFolderFilter::CFVFolderFilter(UINT nTemplateId, const CString& strDialogId, CWnd* pParent,
                                 std::shared_ptr<STreeFilter> pFilter)
    : CRKPaneFormViewBase(nTemplateId, CRKResManager::Instance(), strDialogId, pParent), m_pFilter(std::move(pFilter)) {}

CFVFolderFilter::~CFVFolderFilter() {
  // The window has to go while this is still a CFVFolderFilter: the message map then still reaches
  // OnDestroy, which stops the timers, and the members it may touch are still alive.
  if (m_hWnd) DestroyWindow();
}

std::span<const CFVFolderFilter::SCheck> CFVFolderFilter::Checks() const { return kFolderFilterChecks; }

// Puts strText in front as the newest entry and removes its older copy, so {"b", "a"} with "a"
// becomes {"a", "b"}. An empty text changes nothing, and the oldest entries fall off beyond
// kHistoryMaximum.
std::vector<CString> CFVFolderFilter::PushHistory(std::vector<CString> history, const CString& strText) {
  if (strText.IsEmpty()) return history;
  history.erase(std::remove(history.begin(), history.end(), strText), history.end());
  history.insert(history.begin(), strText);
  if (history.size() > kHistoryMaximum) history.resize(kHistoryMaximum);
  return history;
}

bool CFVFolderFilter::PatternCompiles(const CString& strPattern) {
  VXRegExp pattern;
  return pattern.SetPattern(strPattern, false, nullptr) == VXRegExp::RePatternSet && pattern.PatternValid();
}

// ---- the form's set-up

BOOL CFVFolderFilter::OnInitDialog() {
  // The base goes first because the controls must exist before they can be subclassed.
  const BOOL done = CRKPaneFormViewBase::OnInitDialog();
  std::vector<UINT> ids = {eModeButton, eFindBackward, eFindForward};
  for (const SCheck& check : Checks()) ids.push_back(check.id);
  for (UINT id : ids) {
    // A dialog template may lack some of these controls; such ids are skipped.
    if (!GetDlgItem(static_cast<int>(id))) continue;
    auto button = std::make_unique<CFFBButton>();
    // m_buttons owns the wrappers and must keep them as long as the controls use them. A wrapper
    // that fails to attach is dropped at once.
    if (button->SubclassDlgItem(id, this)) m_buttons.push_back(std::move(button));
  }
  return done;
}

void CFVFolderFilter::OnInitialUpdate() {
  CRKPaneFormViewBase::OnInitialUpdate();
  for (auto& button : m_buttons) {
    const UINT id = static_cast<UINT>(button->GetDlgCtrlID());
    if (id == eFindBackward || id == eFindForward) {
      button->SetPushButtonStyle(xtpButtonNormal);
      button->SetTextImageRelation(0);
    } else if (id == eModeButton) {
      button->SetPushButtonStyle(xtpButtonDropDown);
    }
  }
  TakeTreeFilter();
  FillCombo(FilterTextId(), HistoryKey());
  FillCombo(eFindText, FindHistoryKey());
}

// Prefers the owner of the parent window and falls back to the parent's parent. The result may be
// null or another kind of window, which is why callers use dynamic_cast and then do nothing.
CWnd* CFVFolderFilter::TreePane() const {
  CWnd* parent = GetParent();
  if (!parent) return nullptr;
  CWnd* owner = parent->GetOwner();
  return owner ? owner : parent->GetParent();
}

void CFVFolderFilter::TakeTreeFilter() {
  auto* pane = dynamic_cast<CViewPaneFoldersTree*>(TreePane());
  CDBTreeWndTreeCtrl* tree = pane && pane->GetTreeWnd() ? pane->GetTreeWnd()->GetTree() : nullptr;
  // Copies the values into the form's own filter object instead of sharing the tree's. The mode
  // matters most here, as RunApplyTimer replaces text and flags from the controls but leaves the
  // mode alone.
  if (tree) *m_pFilter = tree->Filter();
}

void CFVFolderFilter::ApplyToTree() {
  // The pane gets a plain pointer; ownership stays with m_pFilter.
  if (auto* pane = dynamic_cast<CViewPaneFoldersTree*>(TreePane())) pane->ApplyFilter(m_pFilter.get());
}

void CFVFolderFilter::FindInTree(const CString& strText, bool bForward) {
  if (auto* pane = dynamic_cast<CViewPaneFoldersTree*>(TreePane())) pane->FindAndSelect(strText, bForward);
}

void CFVFolderFilter::OnFindSelChange() { ArmTimer(eTimerFind, 0); }

// ---- the timers

void CFVFolderFilter::ArmTimer(ETimer timer, UINT nDelay) {
  // Setting a timer that is already running replaces its interval, so each key starts the wait
  // again. The timer repeats until it is killed, and the Run methods rely on this to try again.
  if (m_hWnd) ::SetTimer(m_hWnd, timer, nDelay, nullptr);
}

// Both text boxes share m_nLastKeyTime, so typing in one also holds back the other's pending
// timer.
bool CFVFolderFilter::TypingDone() const { return ::GetTickCount64() - m_nLastKeyTime >= kTypingPause; }

void CFVFolderFilter::OnTimer(UINT_PTR nIDEvent) {
  CRKPaneFormViewBase::OnTimer(nIDEvent);
  if (nIDEvent == eTimerApply) RunApplyTimer();
  if (nIDEvent == eTimerFind) RunFindTimer();
}

void CFVFolderFilter::RunApplyTimer() {
  // Returning without killing the timer is the retry: it fires again until the typing pause has
  // passed.
  if (!TypingDone()) return;
  ::KillTimer(m_hWnd, eTimerApply);
  // The text is read before RememberText, which empties and refills the combo box.
  const CString text = ComboText(FilterTextId());
  RememberText(FilterTextId(), HistoryKey(), text);
  // The user's own pattern that does not compile would hide every item:
  // the tree shows unfiltered by text, and the text stays in the box.
  const bool broken = m_pFilter->m_nMode == STreeFilter::eRegExp && !text.IsEmpty() && !PatternCompiles(text);
  // Only the text is dropped for a broken pattern; the mode and the check boxes still apply.
  m_pFilter->m_strText = broken ? CString() : text;
  m_pFilter->m_dwFlags = CheckedFlags();
  ApplyToTree();
}

void CFVFolderFilter::RunFindTimer() {
  if (!TypingDone()) return;
  ::KillTimer(m_hWnd, eTimerFind);
  const CString text = ComboText(eFindText);
  // An empty box ends quietly here, whereas the find buttons beep through DoFind.
  if (text.IsEmpty()) return;
  RememberText(eFindText, FindHistoryKey(), text);
  // DoFind reads the box again, so it depends on RememberText having put the text back as the
  // selected entry.
  DoFind(true);
}

void CFVFolderFilter::OnDestroy() {
  ::KillTimer(m_hWnd, eTimerApply);
  ::KillTimer(m_hWnd, eTimerFind);
  CRKPaneFormViewBase::OnDestroy();
}

// ---- the controls

void CFVFolderFilter::OnModeDropDown() {
  CWnd* button = GetDlgItem(eModeButton);
  CRKResManager* resources = CRKResManager::Instance();
  if (!button || !resources) return;
  CRect r;
  button->GetWindowRect(&r);
  // GetWindowRect gives screen coordinates, so the menu opens at the button's lower left corner.
  resources->TrackPopupMenu(kModeMenu, nullptr, nullptr, kFolderFilterMenuFlags, this, 0, r.left, r.bottom);
}

void CFVFolderFilter::OnFilterEditChange() {
  m_nLastKeyTime = ::GetTickCount64();
  ArmTimer(eTimerApply, static_cast<UINT>(kTypingPause));
}

void CFVFolderFilter::OnFindEditChange() {
  m_nLastKeyTime = ::GetTickCount64();
  ArmTimer(eTimerFind, static_cast<UINT>(kTypingPause));
}

// With delay 0 the timer fires almost at once, but RunApplyTimer still waits for the typing pause
// if a key was pressed just before.
void CFVFolderFilter::OnBoxClicked() { ArmTimer(eTimerApply, 0); }
// The timer is needed here: CBN_SELCHANGE arrives before the edit field shows the chosen entry, so
// reading the text directly would give the old one.
void CFVFolderFilter::OnFilterSelChange() { ArmTimer(eTimerApply, 0); }
void CFVFolderFilter::OnFindSelChangeMsg() { OnFindSelChange(); }

void CFVFolderFilter::ExcludeOther(UINT nClicked, UINT nOther) {
  // Only ticking a box clears the other, so both may be off but clicks never leave both on.
  // CheckDlgButton sends no click message, so the two handlers do not call each other.
  if (IsDlgButtonChecked(static_cast<int>(nClicked)) == BST_CHECKED && GetDlgItem(static_cast<int>(nOther)))
    CheckDlgButton(static_cast<int>(nOther), BST_UNCHECKED);
  ArmTimer(eTimerApply, 0);
}

void CFVFolderFilter::OnHideEmptyClicked() { ExcludeOther(eHideEmpty, eHideNonEmpty); }
void CFVFolderFilter::OnHideNonEmptyClicked() { ExcludeOther(eHideNonEmpty, eHideEmpty); }
void CFVFolderFilter::OnFindBackward() { DoFind(false); }
void CFVFolderFilter::OnFindForward() { DoFind(true); }

void CFVFolderFilter::DoFind(bool bForward) {
  const CString text = ComboText(eFindText);
  if (text.IsEmpty()) {
    ::MessageBeep(MB_OK);
    return;
  }
  FindInTree(text, bForward);
}

// ---- the menu's commands

void CFVFolderFilter::ChooseMode(int nMode) {
  // The raw text is stored even if it is no valid pattern; RunApplyTimer checks that before the
  // tree gets the filter.
  m_pFilter->m_strText = ComboText(FilterTextId());
  m_pFilter->m_nMode = nMode;
  // Without a text the mode makes no difference to the tree, so it is just kept for the next
  // apply.
  if (!m_pFilter->m_strText.IsEmpty()) ArmTimer(eTimerApply, 0);
}

void CFVFolderFilter::OnModeStartsWith() { ChooseMode(STreeFilter::eStartsWith); }
void CFVFolderFilter::OnModeEndsWith() { ChooseMode(STreeFilter::eEndsWith); }
void CFVFolderFilter::OnModeContains() { ChooseMode(STreeFilter::eContains); }
void CFVFolderFilter::OnModeRegExp() { ChooseMode(STreeFilter::eRegExp); }

void CFVFolderFilter::OnUpdateMode(CCmdUI* pCmdUI) {
  static const std::pair<UINT, int> modes[] = {{eCmdStartsWith, STreeFilter::eStartsWith},
                                               {eCmdEndsWith, STreeFilter::eEndsWith},
                                               {eCmdContains, STreeFilter::eContains},
                                               {eCmdRegExp, STreeFilter::eRegExp}};
  pCmdUI->Enable(TRUE);
  // One handler serves the four mode commands: the entry whose mode equals m_nMode gets the check
  // mark, the others lose theirs.
  for (const auto& [command, mode] : modes)
    if (command == pCmdUI->m_nID) pCmdUI->SetCheck(m_pFilter->m_nMode == mode ? 1 : 0);
}

// Clears the filter text and boxes but keeps the mode, the find text and the histories. The
// controls must be cleared too, because the timer rebuilds text and flags from them.
void CFVFolderFilter::OnClear() {
  m_pFilter->m_strText.Empty();
  if (CWnd* combo = GetDlgItem(static_cast<int>(FilterTextId()))) combo->SetWindowText(u"");
  for (const SCheck& check : Checks())
    if (GetDlgItem(static_cast<int>(check.id))) CheckDlgButton(static_cast<int>(check.id), BST_UNCHECKED);
  ArmTimer(eTimerApply, 0);
}

// The texts in the edit fields stay: only the lists go.
void CFVFolderFilter::OnDeleteHistory() {
  for (UINT id : {FilterTextId(), UINT(eFindText)}) {
    CWnd* combo = GetDlgItem(static_cast<int>(id));
    if (!combo) continue;
    CString text;
    combo->GetWindowText(text);
    // CB_RESETCONTENT also empties the edit field, hence the text is saved before and restored
    // after.
    SendDlgItemMessageW(static_cast<int>(id), CB_RESETCONTENT);
    combo->SetWindowText(text);
  }
  VXSettingsStore* store = VXSettingsStore::Instance();
  for (const char16_t* key : {HistoryKey(), FindHistoryKey()})
    store->Delete(FolderFilterHistoryKey(key), nullptr, store->GetUserName());
}

void CFVFolderFilter::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// ---- texts, boxes and histories

CString CFVFolderFilter::ComboText(UINT nComboId) const {
  CString text;
  if (CWnd* combo = GetDlgItem(static_cast<int>(nComboId))) combo->GetWindowText(text);
  return text;
}

DWORD CFVFolderFilter::CheckedFlags() const {
  DWORD flags = 0;
  // IsDlgButtonChecked returns 0 for a control the dialog does not have, so its flag stays off.
  for (const SCheck& check : Checks())
    if (IsDlgButtonChecked(static_cast<int>(check.id)) == BST_CHECKED) flags |= check.flag;
  return flags;
}

void CFVFolderFilter::RememberText(UINT nComboId, const char16_t* pszKey, const CString& strText) {
  if (strText.IsEmpty()) return;
  VXSettingsStore* store = VXSettingsStore::Instance();
  const CString key = FolderFilterHistoryKey(pszKey);
  std::vector<CString> history;
  store->GetStringVectorU(key, history);
  store->SetStringVectorU(key, PushHistory(std::move(history), strText));
  // The order counts: FillCombo reads the list back from the store, so the new history must be
  // stored first. Entry 0 is then strText, and selecting it restores the edit field.
  FillCombo(nComboId, pszKey);
  SendDlgItemMessageW(static_cast<int>(nComboId), CB_SETCURSEL, 0);
  SendDlgItemMessageW(static_cast<int>(nComboId), CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
}

void CFVFolderFilter::FillCombo(UINT nComboId, const char16_t* pszKey) {
  if (!GetDlgItem(static_cast<int>(nComboId))) return;
  std::vector<CString> history;
  VXSettingsStore::Instance()->GetStringVectorU(FolderFilterHistoryKey(pszKey), history);
  SendDlgItemMessageW(static_cast<int>(nComboId), CB_RESETCONTENT);
  // Entries are added newest first, and RememberText expects the newest at index 0, so the combo
  // box must not sort its list.
  for (const CString& text : history)
    if (!text.IsEmpty())
      SendDlgItemMessageW(static_cast<int>(nComboId), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
}
