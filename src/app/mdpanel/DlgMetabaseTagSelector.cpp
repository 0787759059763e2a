// CDlgMetabaseTagSelector: the list of the store's tags and the choice
// (see DlgMetabaseTagSelector.h).
#include "src/app/mdpanel/DlgMetabaseTagSelector.h"

#include <algorithm>
#include <utility>

#include "engine/metabase/VXMetabase.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/WinString.h"

namespace {

CDlgMetabaseTagSelector*& TagSelectorRunning() {
  static CDlgMetabaseTagSelector* running = nullptr;
  return running;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgMetabaseTagSelector, CRKDialogBase)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgMetabaseTagSelector::CDlgMetabaseTagSelector(VXMetabase* store, bool multipleSelection, bool hideReadOnlyTags,
                                                 CWnd* parent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_METABASE_TAGSELECTOR", parent),
      m_pStore(store),
      m_bMultipleSelection(multipleSelection),
      m_bHideReadOnlyTags(hideReadOnlyTags) {
  m_strPlacementKey = u"dlg.md.tagselector";
}

CDlgMetabaseTagSelector::~CDlgMetabaseTagSelector() = default;

CDlgMetabaseTagSelector* CDlgMetabaseTagSelector::RunningForTesting() { return TagSelectorRunning(); }

BOOL CDlgMetabaseTagSelector::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  m_selection.clear();
  m_wndTags.SubclassDlgItem(kIDTags, this);
  FillTags();
  TagSelectorRunning() = this;
  if (CWnd* pattern = GetDlgItem(kIDPattern)) pattern->SetFocus();
  // The focus is set here.
  return FALSE;
}

void CDlgMetabaseTagSelector::OnDestroy() {
  if (TagSelectorRunning() == this) TagSelectorRunning() = nullptr;
  CRKDialogBase::OnDestroy();
}

void CDlgMetabaseTagSelector::FillTags() {
  if (!m_wndTags.GetSafeHwnd() || !m_pStore) return;
  const std::vector<UINT> chosen = ChosenIds();
  CString pattern;
  GetDlgItemTextW(kIDPattern, pattern);
  UINT flags = VXMetabase::eSelectDisplayName | VXMetabase::eSelectPlainText;
  if (m_bHideReadOnlyTags) flags |= VXMetabase::eSelectWritable;
  std::vector<VXMetabase::STagGroup> groups;
  m_pStore->SelectGroups(CString(), pattern, flags, groups, m_pStore->LangID(), nullptr);
  std::vector<std::pair<CString, UINT>> names;
  for (const VXMetabase::STagGroup& group : groups)
    for (const auto& [key, tag] : group.tags) {
      CString name;
      if (tag && m_pStore->GetFormattedTagName(tag->oid, kNameFormat, name)) names.emplace_back(name, tag->oid);
    }
  std::sort(names.begin(), names.end(),
            [](const auto& a, const auto& b) { return a.first.CompareNoCase(b.first) < 0; });
  m_wndTags.SendMessage(WM_SETREDRAW, FALSE);
  m_wndTags.ResetContent();
  for (const auto& [name, oid] : names) {
    const int index = m_wndTags.AddString(name);
    m_wndTags.SetItemData(index, oid);
    if (std::find(chosen.begin(), chosen.end(), oid) != chosen.end()) m_wndTags.SetSel(index, TRUE);
  }
  m_wndTags.SendMessage(WM_SETREDRAW, TRUE);
  m_wndTags.Invalidate();
}

std::vector<UINT> CDlgMetabaseTagSelector::ChosenIds() const {
  std::vector<UINT> ids;
  if (!m_wndTags.GetSafeHwnd()) return ids;
  const int count = m_wndTags.GetCount();
  for (int i = 0; i < count; ++i)
    if (m_wndTags.GetSel(i) > 0) ids.push_back(static_cast<UINT>(m_wndTags.GetItemData(i)));
  return ids;
}

void CDlgMetabaseTagSelector::OnOK() {
  m_selection = ChosenIds();
  if (!m_bMultipleSelection && m_selection.size() > 1) {
    const int caret = m_wndTags.GetCaretIndex();
    const bool caretChosen = caret >= 0 && m_wndTags.GetSel(caret) > 0;
    m_selection = {caretChosen ? static_cast<UINT>(m_wndTags.GetItemData(caret)) : m_selection.front()};
  }
  // Nothing chosen: nothing to answer with.
  if (m_selection.empty()) return;
  CRKDialogBase::OnOK();
}

BOOL CDlgMetabaseTagSelector::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kIDPattern && HIWORD(wParam) == EN_CHANGE) {
    FillTags();
    return TRUE;
  }
  if (LOWORD(wParam) == kIDTags && HIWORD(wParam) == LBN_DBLCLK) {
    OnOK();
    return TRUE;
  }
  return CRKDialogBase::OnCommand(wParam, lParam);
}
