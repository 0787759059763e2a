// CFPFVFileName and CFCPFileName: the file name filter form, its recent
// patterns and its panel (see FPFVFileName.h).
#include "src/app/filterpanel/FPFVFileName.h"

#include <vector>

#include "engine/query/RKQueryFile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/filterpanel/FilterContainerPanel.h"
#include "src/app/filterpanel/FilterContainerWnd.h"
#include "src/app/filterpanel/FilterFormFilter.h"
#include "ui/AfxDialog.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

// Edits the file name filter: a pattern, its match type and three options, with a list of recent
// patterns kept per container. LoadFromQuery fills the controls from the filter and ApplyToQuery
// writes them back, then remembers the pattern in the combo box. The recent list lives in that
// combo box between its loading in OnInitDialog and its storing in OnDestroy. List choices and
// clicks mark the panel at once, typing only after a pause measured by a timer; m_loading silences
// all of them while the form writes its own controls.
constexpr const char16_t* kFileNameDialogId = u"VXRMDLG_FILTERPANEL_FILENAME";
constexpr const char16_t* kFileNameTypeList = u"IDC_COMBO_PATTYPE";
constexpr const char16_t* kFileNamePatternHelp = u"#l_combo_pat";

}  // namespace

// Choosing a pattern from the list and typing one arrive as different notifications, which is why
// ePattern has two entries: the first acts at once, the second goes through the typing timer.
BEGIN_MESSAGE_MAP(CFPFVFileName, CFilterContainerFormView)
ON_CBN_SELCHANGE(CFPFVFileName::eMatchType, OnSelectionChanged)
ON_CBN_SELCHANGE(CFPFVFileName::ePattern, OnSelectionChanged)
ON_CBN_EDITCHANGE(CFPFVFileName::ePattern, OnPatternEdited)
ON_BN_CLICKED(CFPFVFileName::eInvert, OnBoxClicked)
ON_BN_CLICKED(CFPFVFileName::eIgnoreExt, OnBoxClicked)
ON_BN_CLICKED(CFPFVFileName::eWholePath, OnBoxClicked)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFPFVFileName::CFPFVFileName(CFilterContainerPanel* panel)
    : CFilterContainerFormView(kTemplateId, kFileNameDialogId, panel) {}

CFPFVFileName::~CFPFVFileName() = default;

void CFPFVFileName::DoDataExchange(CDataExchange* pDX) {
  CFilterContainerFormView::DoDataExchange(pDX);
  DDX_Control(pDX, eMatchType, m_matchType);
  DDX_Control(pDX, ePattern, m_pattern);
  DDX_Control(pDX, eInvert, m_invert);
  DDX_Control(pDX, eIgnoreExt, m_ignoreExt);
  DDX_Control(pDX, eWholePath, m_wholePath);
}

BOOL CFPFVFileName::OnInitDialog() {
  m_bToolTips = true;
  const BOOL done = VXRMFormView::OnInitDialog();
  // Attaches the combo boxes and buttons to their members, which the list calls below rely on.
  UpdateData(FALSE);
  SetResize(eMatchType, 0, 0, 0, 1);
  SetResize(ePattern, 0, 0, 1, 1);
  for (int id : {eInvert, eIgnoreExt, eWholePath}) SetResize(id, 0, 0, 1, 0);
  AddControlHelp(ePattern, kFileNamePatternHelp);
  // The match types must be listed before LoadFromQuery selects one by its item data.
  FillCombo(this, eMatchType, kFileNameTypeList);
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetCaption(GetResData().Caption());
  LoadRecentPatterns();
  LoadFromQuery();
  // From here on changes count as the user's; the writes made during set-up did not mark the
  // panel.
  m_loading = false;
  return done;
}

// The container's own index; 0 for a host that is no filter container.
CString CFPFVFileName::RecentKey() const {
  CFilterContainerPanel* panel = GetHostingPanel();
  CFilterContainerBase* container = panel ? panel->GetContainer() : nullptr;
  // The cast of a null container is null as well, so a missing panel and a host of another kind
  // both lead to index 0.
  const auto* wnd = dynamic_cast<const CFilterContainerWnd*>(container);
  CString key;
  key.Format(kRecentKey, wnd ? wnd->GetSettingsIndex() : 0);
  return key;
}

void CFPFVFileName::LoadRecentPatterns() {
  std::vector<CString> patterns;
  VXSettingsStore::DBIDInstance()->GetStringVectorU(RecentKey(), patterns);
  for (const CString& pattern : patterns) {
    const int index = m_pattern.AddString(pattern);
    // A negative index means the entry could not be added, and there is nothing to attach data to.
    if (index >= 0) m_pattern.SetItemData(index, static_cast<DWORD_PTR>(index));
  }
}

void CFPFVFileName::StoreRecentPatterns() {
  std::vector<CString> patterns;
  // Saves the entries in list order, so LoadRecentPatterns adds them back in the same order.
  for (int i = 0; i < m_pattern.GetCount(); ++i) {
    CString text;
    m_pattern.GetLBText(i, text);
    patterns.push_back(text);
  }
  VXSettingsStore::DBIDInstance()->SetStringVectorU(RecentKey(), patterns);
}

// A pattern the list lacks goes last; a full list first loses its last entry.
// An empty pattern is not worth remembering.
void CFPFVFileName::RememberPattern(const CString& pattern) {
  if (pattern.IsEmpty()) return;
  for (int i = 0; i < m_pattern.GetCount(); ++i) {
    CString text;
    m_pattern.GetLBText(i, text);
    // Case is ignored: with "*.jpg" in the list, "*.JPG" is not added, and the existing entry
    // keeps its place and spelling.
    if (text.CompareNoCase(pattern) == 0) return;
  }
  while (m_pattern.GetCount() >= kRecentPatterns) m_pattern.DeleteString(static_cast<UINT>(m_pattern.GetCount() - 1));
  // Keeps m_loading on while the entry is added, so a notification from the combo box would not
  // count as a user's change.
  const CFilterFormLoading writing(m_loading);
  const int index = m_pattern.AddString(pattern);
  if (index >= 0) m_pattern.SetItemData(index, static_cast<DWORD_PTR>(index));
}

void CFPFVFileName::LoadFromQuery() {
  auto* filter = FilterFormFilterOf<CRKQueryFileName>(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  // Covers all the writes below, so showing the stored filter does not mark the panel as modified.
  const CFilterFormLoading loading(m_loading);
  const CRKQueryFileName::SParams& params = filter->Params();
  m_pattern.SetWindowText(params.Pattern);
  // A mode that the list lacks shows as its first entry.
  if (!SelectByItemData(&m_matchType, static_cast<DWORD>(params.Mode))) m_matchType.SetCurSel(0);
  CheckDlgButton(eInvert, params.Negate ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(eIgnoreExt, params.IgnoreExtension ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(eWholePath, params.FullPath ? BST_CHECKED : BST_UNCHECKED);
}

void CFPFVFileName::ApplyToQuery() {
  auto* filter = FilterFormFilterOf<CRKQueryFileName>(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  // Works on a copy, so the filter gets all the new values in one SetParams call.
  CRKQueryFileName::SParams params = filter->Params();
  const int selected = m_matchType.GetCurSel();
  // With no match type selected the index is negative and the filter's mode stays.
  if (selected >= 0) params.Mode = static_cast<int>(m_matchType.GetItemData(selected));
  m_pattern.GetWindowText(params.Pattern);
  params.Negate = IsDlgButtonChecked(eInvert) == BST_CHECKED;
  params.IgnoreExtension = IsDlgButtonChecked(eIgnoreExt) == BST_CHECKED;
  params.FullPath = IsDlgButtonChecked(eWholePath) == BST_CHECKED;
  filter->SetParams(params);
  // Only patterns that were applied enter the list, and they reach the settings when the window is
  // destroyed.
  RememberPattern(params.Pattern);
}

void CFPFVFileName::Modified() {
  if (m_loading) return;
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetModified(true);
}

void CFPFVFileName::OnSelectionChanged() { Modified(); }

void CFPFVFileName::OnBoxClicked() { Modified(); }

void CFPFVFileName::OnPatternEdited() {
  // Setting a running timer again restarts it, so several quick keystrokes lead to one Modified
  // call, kTypingDelayMs after the last.
  if (!m_loading) ::SetTimer(m_hWnd, kTypingTimer, kTypingDelayMs, nullptr);
}

// A window timer repeats until it is killed, so the typing timer is ended on its first tick; other
// timers belong to the base class.
void CFPFVFileName::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTypingTimer) {
    CFilterContainerFormView::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, kTypingTimer);
  Modified();
}

void CFPFVFileName::OnDestroy() {
  ::KillTimer(m_hWnd, kTypingTimer);
  // Runs while the combo box still exists, because the patterns are read from its entries.
  StoreRecentPatterns();
  CFilterContainerFormView::OnDestroy();
}

CFCPFileName::CFCPFileName(CFilterContainerBase* container)
    : CFilterContainerFormPanel(kPanelId, kFilterId, container, u"FN") {}

// Null when there is no form or it is of another type.
CFPFVFileName* CFCPFileName::GetFileNameForm() const { return dynamic_cast<CFPFVFileName*>(GetForm()); }

CFilterContainerFormView* CFCPFileName::NewForm() { return new CFPFVFileName(this); }
