// CFPFVMetadata and CFCPMetadata: the metadata text filter form and its
// panel (see FPFVMetadata.h).
#include "src/app/filterpanel/FPFVMetadata.h"

#include <algorithm>

#include "base/VXLangString.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "gdi/AfxGdi.h"
#include "imaging/VXPIP.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mdpanel/DlgMetabaseTagSelector.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

// Runs the metadata text filter form: it copies an operator, a search text and a search scope
// between its controls and the active query's metadata filter. LoadFromQuery fills the controls
// from the filter's parameters and ApplyToQuery collects them back, while user actions in between
// merely report the panel as modified. Typing goes through a short timer, whose handler also
// updates the recent texts and rechecks the text. m_invalid links the text check to the colouring,
// to ApplyToQuery and to IsFilterUsable; m_groupsPending puts off filling the group list until it
// is needed. Controls must be subclassed in OnInitDialog before the other methods use them.
constexpr const char16_t* kMetadataDialogId = u"VXRMDLG_FILTERPANEL_MD";
constexpr LONG kMetadataIconStrip = 87;
constexpr int kMetadataIconSize = 12;

CRKEngine5* MetadataFormEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// The entry of the box whose data is the value, or -1.
int MetadataFormEntryOfData(const CComboBox& box, DWORD_PTR data) {
  // A linear search by item data, because a sorted box may place entries at other positions than
  // the ones they were added in.
  for (int i = 0; i < box.GetCount(); ++i)
    if (box.GetItemData(i) == data) return i;
  return -1;
}

}  // namespace

// WM_COMMAND is not listed here because OnCommand is a virtual override; these entries route the
// timer, destroy and colour messages to the handlers below.
BEGIN_MESSAGE_MAP(CFPFVMetadata, CFilterContainerFormView)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CFPFVMetadata::CFPFVMetadata(CFilterContainerPanel* panel)
    : CFilterContainerFormView(kTemplateId, kMetadataDialogId, panel) {}

CFPFVMetadata::~CFPFVMetadata() = default;

// Looks the filter up anew on each call, since the container's active query can change. Any
// missing link, or a filter of another class, gives null, so callers must test the result. The
// pointer is borrowed and must not be deleted.
CRKQueryMetadata* CFPFVMetadata::Filter() const {
  CFilterContainerPanel* panel = GetHostingPanel();
  CFilterContainerBase* container = panel ? panel->GetContainer() : nullptr;
  CRKQuery* query = container ? container->GetActiveQuery() : nullptr;
  return query ? dynamic_cast<CRKQueryMetadata*>(query->GetQuery(CRKQueryBase::eQueryMetadata)) : nullptr;
}

// This just raises the panel's flag; the query itself is not touched until ApplyToQuery runs.
void CFPFVMetadata::SetModified() {
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetModified(true);
}

// ---- set-up and end

BOOL CFPFVMetadata::OnInitDialog() {
  const BOOL done = VXRMFormView::OnInitDialog();
  // Each member must be attached to its control before it is used below. OnCtlColor also compares
  // window pointers with &m_pattern, which works because subclassing maps the handle to this very
  // object.
  m_operator.SubclassDlgItem(eOperator, this);
  m_pattern.SubclassDlgItem(ePattern, this);
  m_scope.SubclassDlgItem(eScope, this);
  m_groups.SubclassDlgItem(eGroups, this);
  m_groups.SetCheckStyle(BS_AUTOCHECKBOX);
  m_tags.SubclassDlgItem(eTags, this);
  SetupIconButtons();
  SetResize(eOperator, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPLEFT);
  for (int id : {ePattern, eScope}) SetResize(id, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPRIGHT);
  for (int id : {eTags, eGroups}) SetResize(id, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  for (int id : {eAddTags, eRemoveTag}) SetResize(id, XTP_ANCHOR_TOPRIGHT, XTP_ANCHOR_TOPRIGHT);
  SetResize(eAndOr, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPRIGHT);
  // The boxes must be filled before the selection is set, and their entries carry as item data the
  // values that SelectedOperator and SelectedScope return.
  FillCombo(this, eOperator, u"IDC_COMBO_PATTYPE");
  FillCombo(this, eScope, u"IDC_COMBO_SCOPE");
  m_operator.SetDroppedWidth(kDroppedWidth);
  m_operator.SetCurSel(0);
  m_scope.SetCurSel(0);
  // The stored texts are added in the order RecentTexts wrote them. Without a store, or without a
  // saved list, the box starts empty.
  std::vector<CString> recent;
  if (VXSettingsStore* store = VXSettingsStore::DBIDInstance(); store && store->GetStringVectorU(RecentTextsKey(), recent))
    for (const CString& text : recent) m_pattern.AddString(text);
  CFilterContainerPanel* panel = GetHostingPanel();
  if (panel) panel->SetCaption(GetResData().Caption());
  ShowScopeLists(CRKQueryMetadata::eScopeAllTags);
  // A collapsed panel skips the query for tag groups here; m_groupsPending stays true, and
  // OnPanelExpanded, LoadFromQuery or choosing the group scope fills the list later.
  if (panel && !panel->IsCollapsed()) FillTagGroups();
  return done;
}

void CFPFVMetadata::SetupIconButtons() {
  // The members own the button objects, which must outlive the subclassed windows; the table below
  // merely borrows the pointers.
  m_add = std::make_unique<CFCFVButton>();
  m_remove = std::make_unique<CFCFVButton>();
  CRKResManager* resources = CRKResManager::Instance();
  VXPIP* strip = nullptr;
  const bool haveStrip = resources && resources->GetBitmap(kMetadataIconStrip, strip) && strip;
  const struct {
    CFCFVButton* button;
    int id;
    int slice;
    const char16_t* help;
  } buttons[] = {{m_add.get(), eAddTags, 0, u"#l_btn_add"}, {m_remove.get(), eRemoveTag, 1, u"#l_btn_del"}};
  for (const auto& b : buttons) {
    // A button the dialog template lacks is skipped without affecting the other one.
    if (!GetDlgItem(b.id) || !b.button->SubclassDlgItem(b.id, this)) continue;
    AddControlHelp(b.id, b.help);
    VXPIP icon;
    // Slices are as wide as the strip is high, so a strip 16 pixels high is cut into 16 by 16
    // icons, slice 0 for adding and slice 1 for removing. If the strip or an icon fails, the
    // button stays usable with its help text but has no picture.
    if (!haveStrip || !strip->GetSlice(b.slice, strip->Height(), icon) ||
        !icon.Resize(kMetadataIconSize, kMetadataIconSize, VXPIP::eResampleSmooth, true))
      continue;
    CBitmap bitmap;
    // Detach gives up the handle; otherwise the CBitmap destructor would delete the bitmap while
    // the button still shows it.
    if (icon.GetBitmap(bitmap, nullptr, 32)) b.button->SetBitmap(static_cast<HBITMAP>(bitmap.Detach()));
  }
}

CString CFPFVMetadata::RecentTextsKey() const {
  CFilterContainerPanel* panel = GetHostingPanel();
  CFilterContainerBase* container = panel ? panel->GetContainer() : nullptr;
  CString key;
  // Loading and saving both use this key, so each settings index has its own list: index 2 gives
  // "dlg.filter.metadata.patlru.2". Without a container the index is 0.
  key.Format(u"dlg.filter.metadata.patlru.%d", container ? container->GetSettingsIndex() : 0);
  return key;
}

std::vector<CString> CFPFVMetadata::RecentTexts() const {
  std::vector<CString> texts;
  // OnDestroy stores this result, so it has to run while the combo box window still exists.
  if (!m_pattern.GetSafeHwnd()) return texts;
  for (int i = 0; i < m_pattern.GetCount(); ++i) {
    CString text;
    m_pattern.GetLBText(i, text);
    texts.push_back(text);
  }
  return texts;
}

void CFPFVMetadata::OnDestroy() {
  ::KillTimer(m_hWnd, kTimer);
  // The list is saved before the base class handles the message. Child windows still exist while
  // their parent receives WM_DESTROY, so the combo box can be read here.
  if (VXSettingsStore* store = VXSettingsStore::DBIDInstance()) store->SetStringVectorU(RecentTextsKey(), RecentTexts());
  CFilterContainerFormView::OnDestroy();
}

// ---- the lists

void CFPFVMetadata::FillTagGroups() {
  m_groupsPending = false;
  CRKEngine5* engine = MetadataFormEngine();
  if (!m_groups.GetSafeHwnd() || !engine) return;
  VXMetabase& store = engine->Metabase();
  std::vector<VXMetabase::STagGroup> groups;
  // Every group that has tags: an empty plain pattern matches every name.
  store.SelectGroups(CString(), CString(), VXMetabase::eSelectDisplayName | VXMetabase::eSelectPlainText, groups,
                     store.LangID(), nullptr);
  m_groups.SendMessage(WM_SETREDRAW, FALSE);
  // Emptying the list also discards its check marks, so a caller that needs them must set them
  // again after the fill, as LoadFromQuery does.
  m_groups.ResetContent();
  for (const VXMetabase::STagGroup& group : groups) {
    const CString name = VXLangString::FindByLang(group.names, store.LangID(), true, group.id.GetString());
    // AddString returns the place the entry really took, which in a sorted list is not the end.
    // The group's oid goes on that row, and ApplyToQuery reads it back from there.
    const int index = m_groups.AddString(name);
    m_groups.SetItemData(index, group.oid);
  }
  m_groups.SendMessage(WM_SETREDRAW, TRUE);
  m_groups.Invalidate();
}

bool CFPFVMetadata::AddTags(const std::vector<UINT>& tags) {
  CRKEngine5* engine = MetadataFormEngine();
  if (!engine || !m_tags.GetSafeHwnd()) return false;
  bool changed = false;
  for (UINT tag : tags) {
    CString name;
    if (!engine->Metabase().GetFormattedTagName(tag, kTagNameFormat, name) || name.IsEmpty()) continue;
    // The search ignores case, so two tags whose formatted names differ in case alone share a row.
    // That row then carries the later tag's id, and the reuse does not count as a change.
    int index = m_tags.FindStringExact(-1, name);
    if (index < 0) {
      index = m_tags.AddString(name);
      changed = true;
    }
    m_tags.SetItemData(index, tag);
  }
  return changed;
}

void CFPFVMetadata::OnAddTags() {
  CRKEngine5* engine = MetadataFormEngine();
  if (!engine) return;
  CDlgMetabaseTagSelector selector(&engine->Metabase(), true, false, this);
  // Cancelling the dialog or confirming it with nothing selected leaves the form unmodified.
  if (selector.DoModal() != IDOK || selector.m_selection.empty()) return;
  AddTags(selector.m_selection);
  SetModified();
}

void CFPFVMetadata::OnRemoveTag() {
  const int selected = m_tags.GetCurSel();
  if (selected < 0) return;
  m_tags.DeleteString(static_cast<UINT>(selected));
  const int count = m_tags.GetCount();
  // Deleting a row clears the selection, so the row that moved up is selected, or the new last
  // one. Removing row 2 of three leaves count 2, and min(2, 1) selects row 1; an emptied list
  // selects nothing.
  if (count > 0) m_tags.SetCurSel(std::min(selected, count - 1));
  SetModified();
}

// 0 shows the group list disabled, 1 enabled, 2 the tag list.
void CFPFVMetadata::ShowScopeLists(int scope) {
  const bool tags = scope == CRKQueryMetadata::eScopeTags;
  // Choosing the group scope needs the rows at once, so a postponed fill is made up for before the
  // list is enabled.
  if (scope == CRKQueryMetadata::eScopeGroups && m_groupsPending) FillTagGroups();
  m_tags.ShowWindow(tags ? SW_SHOW : SW_HIDE);
  m_tags.EnableWindow(tags);
  m_groups.ShowWindow(tags ? SW_HIDE : SW_SHOW);
  m_groups.EnableWindow(scope == CRKQueryMetadata::eScopeGroups);
  for (int id : {eAddTags, eRemoveTag})
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(tags);
}

int CFPFVMetadata::SelectedOperator() const {
  const int index = m_operator.GetCurSel();
  // The item data is the operator, not the position in the box. With no selection the form acts as
  // if "contains" were chosen.
  return index >= 0 ? static_cast<int>(m_operator.GetItemData(index)) : CRKQueryBase::eOpContains;
}

int CFPFVMetadata::SelectedScope() const {
  const int index = m_scope.GetCurSel();
  return index >= 0 ? static_cast<int>(m_scope.GetItemData(index)) : CRKQueryMetadata::eScopeAllTags;
}

// ---- the search text

bool CFPFVMetadata::IsNumericOperator(int op) {
  // This relies on the numeric operators being consecutive in the enumeration, from eOpLess to
  // eOpBetween; an operator inserted between them would count as numeric.
  return op >= CRKQueryBase::eOpLess && op <= CRKQueryBase::eOpBetween;
}

// Each term as the search takes it apart (words joined into phrases,
// AND, OR, NOT and brackets between them) must read as the operator wants.
bool CFPFVMetadata::IsPatternValid(int op, const CString& pattern) {
  // An empty text is valid for every operator, and other operators accept any text.
  if (!IsNumericOperator(op) || pattern.IsEmpty()) return true;
  std::vector<CRKQueryManager::SToken> tokens;
  CRKQueryManager::Tokenize(pattern, tokens, u'"', false);
  bool anyTerm = false;
  for (const CRKQueryManager::SToken& token : tokens) {
    // Connectives and brackets are passed over, but a text made of nothing else leaves anyTerm
    // false and is invalid. With a less-than operator "5 OR 7" has two terms that read as numbers,
    // while "5 OR abc" fails at the second term.
    if (token.Kind != CRKQueryManager::SToken::eTerm) continue;
    anyTerm = true;
    double low = 0, high = 0;
    const bool reads = op == CRKQueryBase::eOpBetween ? CRKQueryManager::ParseSearchRange(token.Text, low, high)
                                                      : CRKQueryManager::ParseSearchNumber(token.Text, low);
    if (!reads) return false;
  }
  return anyTerm;
}

void CFPFVMetadata::CheckPattern() {
  CString text;
  m_pattern.GetWindowText(text);
  const bool invalid = !IsPatternValid(SelectedOperator(), text);
  // Repainting only when the state flips avoids needless redrawing, as this runs after typing, on
  // operator changes and on loading and applying.
  if (invalid == m_invalid) return;
  m_invalid = invalid;
  m_pattern.Invalidate();
}

HBRUSH CFPFVMetadata::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CFilterContainerFormView::OnCtlColor(pDC, pWnd, nCtlColor);
  // The colour request may name the combo box itself or a child such as its edit field, so both
  // are accepted. The colour is set after the base call so that the base cannot override it.
  const bool ofPattern = pWnd && (pWnd == &m_pattern || pWnd->GetParent() == &m_pattern);
  if (m_invalid && ofPattern) pDC->SetTextColor(Palette().Accent);
  return brush;
}

void CFPFVMetadata::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimer) return;
  CString text;
  m_pattern.GetWindowText(text);
  if (!text.IsEmpty()) {
    // Counting down keeps the remaining indices right while entries are deleted. Texts differing
    // in case alone count as the same, so "Paris" replaces an earlier "paris".
    for (int i = m_pattern.GetCount() - 1; i >= 0; --i) {
      CString entry;
      m_pattern.GetLBText(i, entry);
      if (entry.CompareNoCase(text) == 0) m_pattern.DeleteString(static_cast<UINT>(i));
    }
    if (m_pattern.GetCount() >= static_cast<int>(kRecentTexts))
      m_pattern.DeleteString(static_cast<UINT>(m_pattern.GetCount() - 1));
    m_pattern.AddString(text);
    // Deleting the entries may have cleared the edit.
    m_pattern.SetWindowText(text);
  }
  ::KillTimer(m_hWnd, kTimer);
  CheckPattern();
  SetModified();
}

BOOL CFPFVMetadata::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  switch (id) {
    case eOperator:
      if (code == CBN_SELCHANGE) {
        // The same text can be valid for one operator and not for another, so a new operator needs
        // a new check.
        CheckPattern();
        SetModified();
      }
      return TRUE;
    case ePattern:
      if (code == CBN_SELCHANGE) SetModified();
      // Setting a running timer again restarts its 500 ms, so a burst of keystrokes leads to one
      // OnTimer call after the last of them. The group checks and the and/or button share this
      // timer.
      if (code == CBN_EDITCHANGE) ::SetTimer(m_hWnd, kTimer, kTypingDelayMs, nullptr);
      return TRUE;
    case eGroups:
      if (code == CLBN_CHKCHANGE) ::SetTimer(m_hWnd, kTimer, kTypingDelayMs, nullptr);
      return TRUE;
    case eAndOr:
      if (code == BN_CLICKED) ::SetTimer(m_hWnd, kTimer, kTypingDelayMs, nullptr);
      return TRUE;
    case eScope:
      if (code == CBN_SELCHANGE) {
        SetModified();
        ShowScopeLists(SelectedScope());
      }
      return TRUE;
    case eAddTags:
      if (code == BN_CLICKED) OnAddTags();
      return TRUE;
    case eRemoveTag:
      if (code == BN_CLICKED) OnRemoveTag();
      return TRUE;
    default: return CFilterContainerFormView::OnCommand(wParam, lParam);
  }
}

// ---- the filter

void CFPFVMetadata::LoadFromQuery() {
  CRKQueryMetadata* filter = Filter();
  if (!filter || !GetSafeHwnd()) return;
  const CRKQueryMetadata::SParams params = filter->Params();
  // An operator the box does not list gives -1, which max turns into entry 0. SetCurSel sends no
  // CBN_SELCHANGE, so loading does not pass through OnCommand here.
  m_operator.SetCurSel(std::max(0, MetadataFormEntryOfData(m_operator, static_cast<DWORD_PTR>(params.Op))));
  m_pattern.SetWindowText(params.Pattern);
  m_scope.SetCurSel(std::max(0, MetadataFormEntryOfData(m_scope, static_cast<DWORD_PTR>(params.ScopeKind))));
  m_tags.ResetContent();
  // The marks live on the list rows. If the rows were missing, the filter's groups could not be
  // shown, and the next ApplyToQuery would write an empty group list.
  if (m_groupsPending) FillTagGroups();
  for (int i = 0; i < m_groups.GetCount(); ++i) {
    const UINT group = static_cast<UINT>(m_groups.GetItemData(i));
    const bool checked = std::find(params.Groups.begin(), params.Groups.end(), group) != params.Groups.end();
    m_groups.SetCheck(i, checked ? BST_CHECKED : BST_UNCHECKED);
  }
  AddTags(params.Tags);
  ShowScopeLists(params.ScopeKind == CRKQueryMetadata::eScopeGroups || params.ScopeKind == CRKQueryMetadata::eScopeTags
                     ? params.ScopeKind
                     : CRKQueryMetadata::eScopeAllTags);
  CheckDlgButton(eAndOr, (params.Flags & kAndOrFlag) ? BST_CHECKED : BST_UNCHECKED);
  CheckPattern();
}

void CFPFVMetadata::ApplyToQuery() {
  CRKQueryMetadata* filter = Filter();
  if (!filter || !GetSafeHwnd()) return;
  // Starting from the filter's present parameters keeps fields the form does not set. The flags
  // are replaced as a whole: kAndOrFlag or 0.
  CRKQueryMetadata::SParams params = filter->Params();
  params.Op = SelectedOperator();
  params.ScopeKind = SelectedScope();
  params.Option = false;
  params.Groups.clear();
  for (int i = 0; i < m_groups.GetCount(); ++i)
    if (m_groups.GetCheck(i) == BST_CHECKED) params.Groups.push_back(static_cast<UINT>(m_groups.GetItemData(i)));
  params.Tags.clear();
  for (int i = 0; i < m_tags.GetCount(); ++i) params.Tags.push_back(static_cast<UINT>(m_tags.GetItemData(i)));
  m_pattern.GetWindowText(params.Pattern);
  params.Flags = IsDlgButtonChecked(eAndOr) == BST_CHECKED ? kAndOrFlag : 0;
  // The typing timer may still be pending, so m_invalid is brought up to date with the text just
  // read before it decides whether to write.
  CheckPattern();
  // A text the operator cannot read never reaches the search: the filter
  // stays off (IsFilterUsable) until the text is corrected.
  if (!m_invalid) filter->SetParams(params);
}

bool CFPFVMetadata::IsFilterUsable() {
  // Checks the current text and operator instead of relying on the last result, which can be up to
  // one typing delay old.
  CheckPattern();
  return !m_invalid;
}

void CFPFVMetadata::OnPanelExpanded(bool) {
  if (m_groupsPending) FillTagGroups();
}

// ---- CFCPMetadata

CFCPMetadata::CFCPMetadata(CFilterContainerBase* container)
    : CFilterContainerFormPanel(kPanelId, kFilterId, container, u"MD") {}

// Gives null while the panel has no form, as a dynamic_cast of null yields null.
CFPFVMetadata* CFCPMetadata::GetMetadataForm() const { return dynamic_cast<CFPFVMetadata*>(GetForm()); }

CFilterContainerFormView* CFCPMetadata::NewForm() { return new CFPFVMetadata(this); }
