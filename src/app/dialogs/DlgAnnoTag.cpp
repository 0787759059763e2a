// The annotation tag dialog (see DlgAnnoTag.h).
#include "src/app/dialogs/DlgAnnoTag.h"

#include <algorithm>

#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/Monitors.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

// Runs the tag edit with its two lists, the recent tags and the thesaurus suggestions.
// OnInitDialog fills both lists and the edit; after that a typed change starts a timer whose end
// calls RunFilter, while a chosen line goes through TakeLine into the edit. m_bUpdating marks the
// changes the dialog makes itself, so that these start no timer. m_suggestions holds the
// unfiltered set, built by RunFilter when it is empty and kept between openings. AnnoTagEngine
// gives null unless the application's engine is open, and its callers then go without suggestions.
CRKEngine5* AnnoTagEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

// The rectangle moved by the least that puts it within the bounds where it
// fits; one wider or taller than the bounds keeps its left or top edge on
// the bounds' edge.
void AnnoTagKeepWithin(CRect& rc, const CRect& bounds) {
  // Right comes before left and bottom before top, so that the left and top edges win when the
  // size does not fit. With bounds from 0 to 100 and a rectangle from 50 to 170, the first step
  // gives -20 to 100 and the second 0 to 120.
  if (rc.right > bounds.right) rc.OffsetRect(bounds.right - rc.right, 0);
  if (rc.left < bounds.left) rc.OffsetRect(bounds.left - rc.left, 0);
  if (rc.bottom > bounds.bottom) rc.OffsetRect(0, bounds.bottom - rc.bottom);
  if (rc.top < bounds.top) rc.OffsetRect(0, bounds.top - rc.top);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgAnnoTag, CRKDialogBase)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_EN_CHANGE(CDlgAnnoTag::kIDTag, OnTagChanged)
ON_LBN_SELCHANGE(CDlgAnnoTag::kIDRecent, OnRecentSelChange)
ON_LBN_SELCHANGE(CDlgAnnoTag::kIDSuggestions, OnSuggestionSelChange)
ON_LBN_DBLCLK(CDlgAnnoTag::kIDRecent, OnRecentDblClk)
ON_LBN_DBLCLK(CDlgAnnoTag::kIDSuggestions, OnSuggestionDblClk)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
END_MESSAGE_MAP()

CDlgAnnoTag::CDlgAnnoTag(CWnd* pParent) : CRKDialogBase(kTemplateID, u"VXRMDLG_ANNO_TAG", pParent) {
  m_bToolTips = true;
  m_bUpdateDialogControls = true;
}

CDlgAnnoTag::~CDlgAnnoTag() {
  for (CWnd* control : {static_cast<CWnd*>(&m_wndTag), static_cast<CWnd*>(&m_wndRecent),
                        static_cast<CWnd*>(&m_wndSuggestions)})
    if (control->GetSafeHwnd()) control->DestroyWindow();
}

BOOL CDlgAnnoTag::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  m_wndTag.SubclassDlgItem(kIDTag, this);
  m_wndRecent.SubclassDlgItem(kIDRecent, this);
  m_wndSuggestions.SubclassDlgItem(kIDSuggestions, this);
  SetResize(kIDRecent, 0, 0, 1, 1);
  SetResize(kIDTag, 0, 1, 1, 1);
  SetResize(kIDSuggestions, 1, 1, 1, 1);
  SetResize(IDOK, 1, 1, 1, 1);
  SetResize(IDCANCEL, 1, 1, 1, 1);
  if (m_wndTag.GetSafeHwnd()) {
    // The template's text of the edit is its cue banner.
    CString cue;
    m_wndTag.GetWindowText(cue);
    // Setting the text raises EN_CHANGE inside the call; the flag lets OnTagChanged tell it from
    // typing.
    m_bUpdating = true;
    m_wndTag.SetWindowText(u"");
    m_bUpdating = false;
    m_wndTag.SetCueBanner(cue);
  }
  Place();
  if (m_wndRecent.GetSafeHwnd()) {
    const std::vector<CString> recent = LoadRecent();
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) m_wndRecent.AddString(*it);
  }
  // The edit has been emptied and m_strTag is not in it yet, so the list opens with all
  // suggestions and is narrowed only once the user types.
  RunFilter();
  m_bUpdating = true;
  SetDlgItemTextW(kIDTag, m_strTag);
  m_bUpdating = false;
  if (m_wndTag.GetSafeHwnd()) {
    m_wndTag.SetSel(0, -1);
    m_wndTag.SendMessage(EM_SCROLLCARET, 0, 0);
    m_wndTag.SetFocus();
  }
  // The base's texts changed the edit before it was the dialog's to watch;
  // the filter has just run.
  ::KillTimer(m_hWnd, kFilterTimer);
  UpdateDialogControls(this, FALSE);
  // FALSE because the focus was set here; TRUE would let Windows move it to its own choice of
  // control.
  return FALSE;
}

void CDlgAnnoTag::Place() {
  // Only two negative values mean that no position was given: (-200, 50) is a point on a monitor
  // left of the primary one and is used.
  if (m_nPosX < 0 && m_nPosY < 0) return;
  CRect rc;
  GetWindowRect(&rc);
  rc.OffsetRect(m_nPosX - rc.left, m_nPosY - rc.top);
  // The window the caller gave, not the owner the modal run took (its
  // top-level window).
  CWnd* parent = m_pParentWnd ? m_pParentWnd : GetParent();
  if (parent && parent->GetSafeHwnd()) {
    CRect bounds;
    parent->GetWindowRect(&bounds);
    AnnoTagKeepWithin(rc, bounds);
  }
  // The screen wins over the parent: a parent partly off the screen must
  // not take the dialog with it.
  if (HMONITOR monitor = ::MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST)) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (::GetMonitorInfoW(monitor, &info)) AnnoTagKeepWithin(rc, CRect(info.rcWork));
  }
  ::SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::vector<CString> CDlgAnnoTag::LoadRecent() {
  std::vector<CString> recent;
  if (VXSettingsStore* store = VXSettingsStore::DBIDInstance()) store->GetStringVectorU(kKeyRecent, recent);
  return recent;
}

std::vector<CString> CDlgAnnoTag::AddRecent(std::vector<CString> recent, const CString& strTag) {
  // Removing the tag before adding it moves a known one to the end: a, b, c with b used again
  // becomes a, c, b. The comparison minds case, so "Anna" and "anna" are two entries. A 21st entry
  // pushes out the first, which is the oldest.
  recent.erase(std::remove(recent.begin(), recent.end(), strTag), recent.end());
  recent.push_back(strTag);
  if (recent.size() > kMaxRecent) recent.erase(recent.begin(), recent.end() - static_cast<std::ptrdiff_t>(kMaxRecent));
  return recent;
}

void CDlgAnnoTag::CollectSuggestions(const CString& strPrefix, const VXThesaurus::SElement& element,
                                     std::vector<CString>& suggestions) {
  CRKEngine5* engine = AnnoTagEngine();
  if (!engine) return;
  CollectSuggestions(strPrefix, element, suggestions, engine->Metabase().LangID(), engine->Metabase().PathSepChar());
}

void CDlgAnnoTag::CollectSuggestions(const CString& strPrefix, const VXThesaurus::SElement& element,
                                     std::vector<CString>& suggestions, const CString& strLangID,
                                     const CString& strSeparator) {
  for (const VXThesaurus::SElement& child : element.Elements) {
    size_t index = 0;
    if (!VXThesaurus::FindByLang(child.Names, strLangID, index)) continue;
    const CString& name = child.Names[index].Value();
    suggestions.push_back(strPrefix.IsEmpty() ? name : strPrefix + strSeparator + name);
    // The prefix handed down is the child's own name, not the path so far, so an entry has two
    // levels at most: Family with child Smith with child Anna gives "Family", "Family|Smith" and
    // "Smith|Anna".
    CollectSuggestions(name, child, suggestions, strLangID, strSeparator);
  }
}

std::vector<CString> CDlgAnnoTag::BuildSuggestions(CRKEngine5* engine) {
  std::vector<CString> suggestions;
  VXThesaurus* thesaurus = engine ? engine->Thesaurus() : nullptr;
  VXThesaurus::STEntry* entry = nullptr;
  if (!thesaurus || !thesaurus->GetEntry(CString(VXThesaurus::VIRTUAL_KEYWORDS), entry) || !entry) return suggestions;
  std::vector<CString> roots;
  VXStringHelper::Tokenize(engine->GetTextOption(CRKAnnoManager::eOptKeywordBasePaths), roots, u';', u'"', false,
                           false);
  const CString lang = engine->Metabase().LangID(), separator = engine->Metabase().PathSepChar();
  for (const CString& root : roots) {
    VXThesaurus::SElement* element = nullptr;
    // The root's own name is left out and its direct children stand without a prefix; only deeper
    // levels show their parent.
    if (thesaurus->GetElemFromPath(entry->ID, root, element, nullptr, true, true) && element)
      CollectSuggestions(u"", *element, suggestions, lang, separator);
  }
  return suggestions;
}

std::vector<CString> CDlgAnnoTag::FilterSuggestions(const std::vector<CString>& suggestions, const CString& strText) {
  // Both sides are compared in upper case: " an " becomes "AN", finds "Anna" at 0 and "Joanna" at
  // 2, and so lists "Anna" first whatever their order in the input. An empty text counts as found
  // at 0 and keeps the whole list in its order.
  CString text = strText;
  text.Trim();
  text.MakeUpper();
  std::vector<CString> shown, inner;
  for (const CString& suggestion : suggestions) {
    CString upper = suggestion;
    upper.MakeUpper();
    const int at = text.IsEmpty() ? 0 : upper.Find(text);
    if (at == 0)
      shown.push_back(suggestion);
    else if (at > 0)
      inner.push_back(suggestion);
  }
  shown.insert(shown.end(), inner.begin(), inner.end());
  return shown;
}

void CDlgAnnoTag::RunFilter() {
  // An empty list counts as not built. If the engine was closed or the thesaurus gave nothing, the
  // next run asks again.
  if (m_suggestions.empty()) {
    CWaitCursor wait;
    m_suggestions = BuildSuggestions(AnnoTagEngine());
  }
  if (!m_wndSuggestions.GetSafeHwnd()) return;
  CString text;
  GetDlgItemTextW(kIDTag, text);
  // Redrawing is off while the lines are replaced, so a long list is not painted line by line.
  // Turning it on again paints nothing by itself, hence the Invalidate.
  m_wndSuggestions.SendMessage(WM_SETREDRAW, FALSE, 0);
  m_wndSuggestions.ResetContent();
  for (const CString& suggestion : FilterSuggestions(m_suggestions, text)) m_wndSuggestions.AddString(suggestion);
  m_wndSuggestions.SendMessage(WM_SETREDRAW, TRUE, 0);
  m_wndSuggestions.Invalidate();
}

void CDlgAnnoTag::OnTagChanged() {
  // Setting a timer that is already running restarts it: with keys at 0 and 300 ms the filter runs
  // once, at 800 ms.
  if (!m_bUpdating) ::SetTimer(m_hWnd, kFilterTimer, kFilterDelay, nullptr);
}

void CDlgAnnoTag::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kFilterTimer) return;
  ::KillTimer(m_hWnd, kFilterTimer);
  RunFilter();
}

void CDlgAnnoTag::TakeLine(CListBox& list) {
  const int line = list.GetCurSel();
  if (line < 0) return;
  CString text;
  list.GetText(line, text);
  // As a typed change, the chosen text would start the filter, which would refill the suggestions
  // and drop the selection just made.
  m_bUpdating = true;
  SetDlgItemTextW(kIDTag, text);
  m_bUpdating = false;
  if (m_wndTag.GetSafeHwnd()) {
    const int end = text.GetLength();
    m_wndTag.SetSel(end, end);
    m_wndTag.SendMessage(EM_SCROLLCARET, 0, 0);
  }
}

void CDlgAnnoTag::OnRecentSelChange() { TakeLine(m_wndRecent); }
void CDlgAnnoTag::OnSuggestionSelChange() { TakeLine(m_wndSuggestions); }

// OnOK reads the edit and not the list, so the line has to be taken over first.
void CDlgAnnoTag::OnRecentDblClk() {
  TakeLine(m_wndRecent);
  OnOK();
}

void CDlgAnnoTag::OnSuggestionDblClk() {
  TakeLine(m_wndSuggestions);
  OnOK();
}

void CDlgAnnoTag::OnUpdateOK(CCmdUI* pCmdUI) {
  pCmdUI->Enable(GetDlgItem(kIDTag) && GetDlgItem(kIDTag)->GetWindowTextLength() > 0);
}

void CDlgAnnoTag::OnOK() {
  CString tag;
  GetDlgItemTextW(kIDTag, tag);
  // Enter reaches OK whatever the button's state.
  if (tag.IsEmpty()) return;
  m_strTag = tag;
  if (VXSettingsStore* store = VXSettingsStore::DBIDInstance())
    store->SetStringVectorU(kKeyRecent, AddRecent(LoadRecent(), m_strTag));
  // The position serves one accepted run; the next opening is placed by the caller's new values or
  // not at all.
  m_nPosX = m_nPosY = -1;
  CRKDialogBase::OnOK();
}

void CDlgAnnoTag::OnDestroy() {
  ::KillTimer(m_hWnd, kFilterTimer);
  CRKDialogBase::OnDestroy();
}
