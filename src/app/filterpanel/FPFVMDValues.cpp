// CFPFVMDValues and CFCPMDValues: the metadata value filter form and its
// panel (see FPFVMDValues.h; the worker is in FPFVMDValuesDelegate.cpp).
#include "src/app/filterpanel/FPFVMDValues.h"

#include <algorithm>
#include <map>

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXNLSLocale.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQuery.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filterpanel/FPFVMDValuesDelegate.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/mdpanel/DlgMetabaseTagSelector.h"
#include "src/app/panes/RKBusyOverlayWnd.h"
#include "src/app/panes/RKFCButton.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

constexpr const char16_t* kMDValuesDialogId = u"VXRMDLG_FILTERPANEL_MDVALUES";
constexpr const char16_t* kMDValuesTooMany = u"VXR_INFOPOPUP_FILTERPANEL_TOOMANYELEMENTS";
// The text goes in through %s and must already be escaped; AddTagItem replaces {fs} with the font
// size afterwards.
constexpr const char16_t* kMDValuesItemPlain =
    u"<StackPanel HorizontalAlignment='Left' VerticalAlignment='Center' Orientation='Horizontal'><TextBlock "
    u"VerticalAlignment='Center' HorizontalAlignment='Left' FontSize='{fs}'>%s</TextBlock></StackPanel>";
constexpr const char16_t* kMDValuesItemImage =
    u"<StackPanel HorizontalAlignment='Left' VerticalAlignment='Center' Orientation='Horizontal'><Border "
    u"Margin='2,2,8,2'><Image Source='%ld'></Image></Border><TextBlock VerticalAlignment='Center' "
    u"HorizontalAlignment='Left' FontSize='{fs}'>%s</TextBlock></StackPanel>";
// The metadata events that change values: set, deleted, written back.
constexpr UINT kMDValuesEventsFirst = 600, kMDValuesEventsLast = 603, kMDValuesEventWrittenBack = 650;

// Accepts 600 to 603 and 650: 603 passes, 604 does not.
bool MDValuesIsValueEvent(UINT code) {
  return (code >= kMDValuesEventsFirst && code <= kMDValuesEventsLast) || code == kMDValuesEventWrittenBack;
}

// The check a parameter value's flags give (its flag 4 hides it).
int MDValuesCheckOfFlags(DWORD flags, bool lookAtSkipped) {
  // The skipped flag can stand beside another one. Wanted plus skipped gives an unchecked row when
  // lookAtSkipped is true and a checked row when it is false.
  if (lookAtSkipped && (flags & SMDQueryValue::eSkipped)) return BST_UNCHECKED;
  if (flags & SMDQueryValue::eWanted) return BST_CHECKED;
  if (flags & SMDQueryValue::eExcluded) return BST_INDETERMINATE;
  return BST_UNCHECKED;
}

// The way back from a row's check to flags. An unchecked row gives exactly eSkipped, which
// MergeCheckStates takes as the sign to drop the value.
DWORD MDValuesFlagsOfCheck(int check) {
  if (check == BST_CHECKED) return SMDQueryValue::eWanted;
  if (check == BST_INDETERMINATE) return SMDQueryValue::eExcluded;
  return SMDQueryValue::eSkipped;
}

}  // namespace

// Only the timer and the destruction come through the map; control notifications are taken in
// OnCommand and the worker's message in WindowProc.
BEGIN_MESSAGE_MAP(CFPFVMDValues, CFilterContainerFormView)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFPFVMDValues::CFPFVMDValues(CFilterContainerPanel* panel, int valueIndex)
    : CFilterContainerFormView(kTemplateId, kMDValuesDialogId, panel), m_valueIndex(valueIndex) {}

CFPFVMDValues::~CFPFVMDValues() = default;

CRKEngine5* CFPFVMDValues::Engine() const {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// Looks the filter up afresh on each call, as the container's active query may have changed. The
// filter id is the first id plus the value index, so each panel of this kind has a filter of its
// own. Null when a link in the chain is missing; callers must check.
CRKQueryMDValues* CFPFVMDValues::Filter() const {
  CFilterContainerPanel* panel = GetHostingPanel();
  CFilterContainerBase* container = panel ? panel->GetContainer() : nullptr;
  CRKQuery* query = container ? container->GetActiveQuery() : nullptr;
  if (!query) return nullptr;
  const auto id = static_cast<CRKQueryBase::EQueryID>(CFCPMDValues::kFirstFilterId + m_valueIndex);
  return dynamic_cast<CRKQueryMDValues*>(query->GetQuery(id));
}

void CFPFVMDValues::SetModified() {
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetModified(true);
}

// ---- set-up and end

BOOL CFPFVMDValues::OnInitDialog() {
  const BOOL done = VXRMFormView::OnInitDialog();
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetCaption(GetResData().Caption());
  // The list is attached first because the overlay below is created as its child.
  m_values.SubclassDlgItem(eValues, this);
  // Three states per row: checked for wanted, indeterminate for excluded, unchecked for neither.
  m_values.SetCheckStyle(BS_AUTO3STATE);
  m_tagCombo.SubclassDlgItem(eTagCombo, this);
  m_resetButton = std::make_unique<CRKFCButton>();
  m_filterResetButton = std::make_unique<CRKFCButton>();
  if (GetDlgItem(eReset) && m_resetButton->SubclassDlgItem(eReset, this)) SetupResetButton(*m_resetButton);
  if (GetDlgItem(eFilterReset) && m_filterResetButton->SubclassDlgItem(eFilterReset, this))
    SetupFilterResetButton(*m_filterResetButton);
  AddControlHelp(eFilterText, u"#l_edit_filter");
  for (int id : {eReset, eFilterReset, eCounts}) SetResize(id, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  for (int id : {eInvert, eTagCombo}) SetResize(id, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPRIGHT);
  SetResize(eBrowse, XTP_ANCHOR_TOPRIGHT, XTP_ANCHOR_TOPRIGHT);
  SetResize(eValues, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(eFilterText, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  CString updating;
  GetResData().GetTextData(u"updating", updating);
  m_overlay = std::make_unique<CRKBusyOverlayWnd>(&m_values, updating);
  m_overlay->Create(nullptr, u"", WS_CHILD, CRect(0, 0, 0, 0), &m_values, eOverlay);
  // Without an engine there is no worker, which is why the other methods test m_worker. It gets
  // the window handle because its results come back as a message to this window.
  if (CRKEngine5* engine = Engine()) m_worker = std::make_unique<CFPFVMDValuesDelegate>(engine, m_hWnd);
  FillTagCombo();
  CheckRadioButton(eModeAny, eModeNonEmpty, eModeAny);
  CFilterContainerPanel* panel = GetHostingPanel();
  // A panel that is off does not count values yet; SetEnabled or OnPanelExpanded makes up for it
  // later.
  if (panel && !panel->IsEnabled()) m_pendingRefresh = true;
  UpdateCountsText();
  return done;
}

CString CFPFVMDValues::RecentTagsKey() const {
  CFilterContainerPanel* panel = GetHostingPanel();
  CFilterContainerBase* container = panel ? panel->GetContainer() : nullptr;
  CString key;
  // Container index 2 and value index 1 give "dlg.filter.values.taglru.2.1", so each panel keeps
  // its own list. Without a container, index 0 is used.
  key.Format(u"dlg.filter.values.taglru.%d.%d", container ? container->GetSettingsIndex() : 0, m_valueIndex);
  return key;
}

void CFPFVMDValues::FillTagCombo() {
  // The empty entry with tag 0 goes in first; SelectTag relies on it when it inserts at position
  // 1.
  AddTagItem(CString(), 0, -1, -1);
  CRKEngine5* engine = Engine();
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  std::vector<unsigned int> recent;
  if (engine && store && store->GetOidVectorU(RecentTagsKey(), recent))
    for (UINT tag : recent) {
      CString name;
      // Skips 0, a tag already listed and a tag the metabase has no name for, such as one stored
      // earlier that is no longer known.
      if (tag != 0 && FindTagItem(tag) < 0 && engine->Metabase().GetFormattedTagName(tag, VXMetabase::eFormatGroup, name))
        AddTagItem(name, tag, -1, -1);
    }
  // Selecting by code sends no CBN_SELCHANGE, so no count starts here.
  m_tagCombo.SetCurSel(0);
  m_tagCombo.SetDroppedWidth(kDroppedWidth);
}

// The combo's order is the order of use, since SelectTag moves a tag to the top. The combo may
// grow beyond kRecentTags while the form is open; the limit applies to what is returned. The empty
// entry is skipped and does not count towards it.
std::vector<UINT> CFPFVMDValues::RecentTags() const {
  std::vector<UINT> tags;
  if (!m_tagCombo.GetSafeHwnd()) return tags;
  const int count = m_tagCombo.GetCount();
  for (int i = 0; i < count && tags.size() < kRecentTags; ++i)
    if (const UINT tag = TagOfItem(i)) tags.push_back(tag);
  return tags;
}

void CFPFVMDValues::OnDestroy() {
  // Stopped first, so that no count goes on for a window that is being destroyed.
  StopWorker();
  ::KillTimer(m_hWnd, kRefreshTimer);
  ::KillTimer(m_hWnd, kCountsTimer);
  // Read before the base class runs, while the combo still exists: a parent gets WM_DESTROY ahead
  // of its children.
  const std::vector<UINT> recent = RecentTags();
  if (VXSettingsStore* store = VXSettingsStore::DBIDInstance())
    store->SetOidVectorU(RecentTagsKey(), std::vector<unsigned int>(recent.begin(), recent.end()));
  CFilterContainerFormView::OnDestroy();
}

// ---- the tag combo

int CFPFVMDValues::AddTagItem(const CString& text, UINT tag, int imageId, int position) {
  CString fontSize =
      CMarkupHelper::FormatFontSize(CRKPaintManager::Instance().GetFontPointSize(CRKPaintManager::FontNormal), this);
  CString markup;
  // Tag names may hold characters that mean something in markup: "A<B" has to become "A&lt;B" to
  // be shown as text. The plain text is still given to MarkupItemCreate.
  const CString escaped = VXXML::EscapeString(text);
  if (imageId >= 0)
    markup.Format(kMDValuesItemImage, static_cast<LONG>(imageId), escaped.GetString());
  else
    markup.Format(kMDValuesItemPlain, escaped.GetString());
  markup.Replace(u"{fs}", fontSize);
  SMarkupItem* item = MarkupItemCreate(&m_tagCombo, markup, text);
  // The tag travels inside the item, where TagOfItem finds it again through the row's item data.
  item->nValue1 = static_cast<LONG>(tag);
  // A negative position appends, any other inserts at that row. The result can be a negative combo
  // error instead of an index.
  const LRESULT index = position < 0
                            ? m_tagCombo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item))
                            : m_tagCombo.SendMessage(CB_INSERTSTRING, position, reinterpret_cast<LPARAM>(item));
  return static_cast<int>(index);
}

UINT CFPFVMDValues::TagOfItem(int index) const {
  // Takes -1 from GetCurSel, so a combo without a selection gives tag 0, just like the empty
  // entry.
  if (index < 0 || index >= m_tagCombo.GetCount()) return 0;
  const auto* item = reinterpret_cast<const SMarkupItem*>(m_tagCombo.GetItemData(index));
  // GetItemData reports failure as CB_ERR, which must not be followed as a pointer.
  return item && item != reinterpret_cast<const SMarkupItem*>(CB_ERR) ? static_cast<UINT>(item->nValue1) : 0;
}

// Returns the first row with the tag, or -1. Tag 0 finds the empty entry.
int CFPFVMDValues::FindTagItem(UINT tag) const {
  const int count = m_tagCombo.GetSafeHwnd() ? m_tagCombo.GetCount() : 0;
  for (int i = 0; i < count; ++i)
    if (TagOfItem(i) == tag) return i;
  return -1;
}

UINT CFPFVMDValues::GetSelectedTag() const {
  return m_tagCombo.GetSafeHwnd() ? TagOfItem(m_tagCombo.GetCurSel()) : 0;
}

// The last chosen tag stands directly under the empty entry.
void CFPFVMDValues::SelectTag(UINT tag) {
  CRKEngine5* engine = Engine();
  if (!engine || !m_tagCombo.GetSafeHwnd()) return;
  // Removing the old row before inserting keeps each tag in the list once: from empty, A, B, C,
  // choosing B gives empty, B, A, C. Both callers pass a tag other than 0; with 0 the empty entry
  // itself would be moved from the top.
  const int present = FindTagItem(tag);
  if (present >= 0) m_tagCombo.DeleteString(static_cast<UINT>(present));
  CString name;
  engine->Metabase().GetFormattedTagName(tag, VXMetabase::eFormatGroup, name);
  const int index = AddTagItem(name, tag, -1, 1);
  m_tagCombo.SetDroppedWidth(kDroppedWidth);
  m_tagCombo.SetCurSel(index);
}

// ---- the worker

void CFPFVMDValues::StartWorker(UINT tag) {
  // A worker that is missing or does not start leaves m_running false.
  m_running = m_worker && m_worker->Start(tag) != 0;
}

void CFPFVMDValues::StopWorker() {
  if (m_worker) m_worker->Stop();
  m_running = false;
}

void CFPFVMDValues::SetTagCaption(UINT tag) {
  CFilterContainerPanel* panel = GetHostingPanel();
  CRKEngine5* engine = Engine();
  if (!panel) return;
  CString name;
  // Tag 0, a missing engine and a tag without a name all lead to the plain caption.
  if (tag == 0 || !engine || !engine->Metabase().GetFormattedTagName(tag, VXMetabase::eFormatLocalized, name)) {
    panel->SetCaption(GetResData().Caption());
    return;
  }
  // Keeps what follows the last backslash: "Group\Name" becomes "Name", and a name without one
  // stays whole.
  const int slash = name.ReverseFind(u'\\');
  if (slash >= 0) name = name.Mid(slash + 1);
  CString caption;
  caption.Format(u"%s: '%s'", GetResData().Caption().GetString(), name.GetString());
  panel->SetCaption(caption);
}

// Brings the list in line with the selected tag and the container's scope. It empties the list and
// starts a count; the rows arrive later, when the worker's message leads through OnValuesReady to
// RebuildList. Without force it does nothing to the list if tag and scope are the same as last
// time.
void CFPFVMDValues::RefreshValues(bool force) {
  const UINT tag = GetSelectedTag();
  CRKQueryMDValues* filter = Filter();
  // Remembered checks and the filter's values belong to the old tag and would be wrong for the new
  // one. m_currentTag is updated further down, so this test must come first.
  if (tag != m_currentTag) {
    if (m_worker) {
      m_worker->Remembered().clear();
      m_worker->Restore() = false;
    }
    if (filter) {
      CRKQueryMDValues::SParams params = filter->Params();
      params.Values.clear();
      filter->SetParams(params);
    }
  }
  CFilterContainerPanel* panel = GetHostingPanel();
  CFilterContainerBase* container = panel ? panel->GetContainer() : nullptr;
  const CBitVector scope = container ? container->GetScope() : CBitVector();
  if (force || tag != m_currentTag || scope != m_scope) {
    m_values.ResetContent();
    m_currentTag = tag;
    // RebuildList counts against this stored scope when the worker is done, so it must be set
    // before the worker starts.
    m_scope = scope;
    SetTagCaption(tag);
    if (tag != 0) {
      CString updating;
      GetResData().GetTextData(u"updating", updating);
      // The overlay covers the emptied list until OnValuesReady hides it.
      if (m_overlay && m_overlay->GetSafeHwnd()) {
        m_overlay->SetMessage(updating);
        m_overlay->Show(true, false);
      }
      StartWorker(tag);
    } else {
      // A count for the tag left behind would fill the list of none.
      StopWorker();
      if (m_overlay && m_overlay->GetSafeHwnd()) m_overlay->Show(false, false);
      UpdateCountsText();
    }
    SetModified();
  }
  // Cleared even when nothing had to be done, since the list is then up to date.
  m_pendingRefresh = false;
}

LRESULT CFPFVMDValues::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The message number comes from a function call, so it is compared here before the base class
  // gets the message.
  if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCFPFVMDValuesDelegateMsg)) {
    OnValuesReady(wParam, lParam);
    return 0;
  }
  return CFilterContainerFormView::WindowProc(message, wParam, lParam);
}

void CFPFVMDValues::OnValuesReady(WPARAM wParam, LPARAM lParam) {
  if (wParam != 0 || !m_worker) return;
  // The end of a run replaced since: the list waits for the last one.
  if (CFPFVMDValuesDelegate::RunOfEndLParam(lParam) != m_worker->LastRun()) return;
  m_running = false;
  if (m_overlay && m_overlay->GetSafeHwnd()) m_overlay->Show(false, false);
  if (CFPFVMDValuesDelegate::TooManyOfEndLParam(lParam)) {
    // The list stays empty, and MergeCheckStates leaves the filter's values alone for an empty
    // list, so a stored choice outlives a tag with too many values.
    m_values.ResetContent();
    ShowTooMany();
    ::MessageBeep(MB_OK);
    UpdateCountsText();
    return;
  }
  RebuildList();
}

void CFPFVMDValues::ShowTooMany() {
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
    frame->ShowInfoPopupAtCentre(*this, kMDValuesTooMany, false, true);
}

// Fills the list from two sources: first the counted values that occur in the scope, then the
// filter's values that were not among them. With Blue 3, Green 0 and Red 5 counted and Green
// wanted, it shows Blue 3, Red 5 and then Green 0, checked. It uses m_worker without a test;
// OnValuesReady, its caller, has made one.
void CFPFVMDValues::RebuildList() {
  m_values.SendMessage(WM_SETREDRAW, FALSE);
  m_values.ResetContent();
  CString filterText = FilterText();
  // Both sides are put in upper case, so the search ignores case: "re" finds "Green" and "Red".
  filterText.MakeUpper();
  const bool onlyChosen = IsDlgButtonChecked(eCounts) == BST_CHECKED;
  struct SChosen {
    DWORD flags;
    bool listed;
  };
  std::map<CString, SChosen> chosen;
  // Keyed by value, so a value stored twice keeps the flags of its last entry.
  if (CRKQueryMDValues* filter = Filter())
    for (const SMDQueryValue& value : filter->Params().Values) chosen[value.Value] = {value.Flags, false};
  const auto passes = [&](const CString& value) {
    if (filterText.IsEmpty()) return true;
    CString upper = value;
    upper.MakeUpper();
    return upper.Find(filterText) >= 0;
  };
  std::map<CString, int>& remembered = m_worker->Remembered();
  const bool restore = m_worker->Restore();
  // The shared pointer keeps this result alive during the loop even if the worker lets go of it.
  const std::shared_ptr<const CFPFVMDValuesDelegate::SGroupFiles> values = m_worker->Values();
  const size_t listed = values ? values->Size() : 0;
  for (size_t i = 0; i < listed; ++i) {
    const CString& value = values->Values[i];
    const ULONG count = values->CountInScope(i, m_scope);
    // Leaves before "listed" is set, so a chosen value with no file in the scope is still added by
    // the loop below.
    if (count == 0 || !passes(value)) continue;
    auto found = chosen.find(value);
    if (onlyChosen && found == chosen.end()) continue;
    int check = BST_UNCHECKED;
    if (found != chosen.end()) {
      found->second.listed = true;
      check = MDValuesCheckOfFlags(found->second.flags, true);
    }
    // While a text filter is in use, a remembered check beats the filter's flags, because it holds
    // the latest state of a row that was out of view.
    if (restore) {
      auto kept = remembered.find(value);
      if (kept != remembered.end()) check = kept->second;
    }
    m_values.AddValue(value, count, check);
  }
  // Here the skipped flag is ignored: it may only say that the value was not listed at the last
  // merge, and the user's choice is still to be shown.
  for (const auto& [value, state] : chosen)
    if (!state.listed && passes(value)) m_values.AddValue(value, 0, MDValuesCheckOfFlags(state.flags, false));
  // With no text filter the full list carries the checks again, so the memory has done its work.
  // With one, rows are still hidden and their checks must be kept.
  if (filterText.IsEmpty()) {
    m_worker->Restore() = false;
    remembered.clear();
  }
  m_values.SendMessage(WM_SETREDRAW, TRUE);
  // Drawing was off while the rows changed, and turning it on again does not repaint by itself.
  m_values.Invalidate();
  UpdateCountsText();
  Invalidate();
}

// ---- the check states

void CFPFVMDValues::MergeCheckStates(CRKQueryMDValues::SParams& params) {
  // An empty list says nothing about the user's choice: it may be waiting for a count. The stored
  // values are then left untouched.
  const int count = m_values.GetSafeHwnd() ? m_values.GetCount() : 0;
  if (count <= 0) return;
  // Marks every value first; the loop then gives the listed ones fresh flags. With Red wanted and
  // Green excluded in store, and only Red and Blue listed and checked, Red is wanted, Green keeps
  // excluded plus skipped, and Blue is added as wanted.
  for (SMDQueryValue& value : params.Values) value.Flags |= SMDQueryValue::eSkipped;
  if (params.Tag == 0) return;
  for (int i = 0; i < count; ++i) {
    CString text;
    m_values.GetText(i, text);
    const DWORD flags = MDValuesFlagsOfCheck(m_values.GetCheck(i));
    auto present = std::find_if(params.Values.begin(), params.Values.end(),
                                [&](const SMDQueryValue& value) { return value.Value == text; });
    if (present != params.Values.end()) {
      // A listed value that is unchecked is removed, not stored as skipped.
      if (flags == SMDQueryValue::eSkipped)
        params.Values.erase(present);
      else
        present->Flags = flags;
    } else if (flags != SMDQueryValue::eSkipped) {
      params.Values.emplace_back(text, flags);
    }
  }
}

void CFPFVMDValues::OnValueCheckChange() {
  CRKQueryMDValues* filter = Filter();
  if (!filter) return;
  CRKQueryMDValues::SParams params = filter->Params();
  // With a text filter the list shows only part of the values, and a full merge would mark the
  // hidden ones as skipped. So only the current row is carried over.
  if (!FilterText().IsEmpty()) {
    const int index = m_values.GetCurSel();
    if (index >= 0) {
      CString text;
      m_values.GetText(index, text);
      const int check = m_values.GetCheck(index);
      // Removes the old entry first, so the value is stored once with its new flags, or not at all
      // when unchecked.
      params.Values.erase(std::remove_if(params.Values.begin(), params.Values.end(),
                                         [&](const SMDQueryValue& value) { return value.Value == text; }),
                          params.Values.end());
      if (check != BST_UNCHECKED) {
        params.Values.emplace_back(text, MDValuesFlagsOfCheck(check));
        // Kept in step with the row, as RebuildList would otherwise bring back the older check.
        if (m_worker && m_worker->Restore()) m_worker->Remembered()[text] = check;
      } else if (m_worker && m_worker->Restore()) {
        m_worker->Remembered().erase(text);
      }
    }
  } else if (params.Tag != 0) {
    MergeCheckStates(params);
    // The filter now holds these checks, so remembered copies are dropped.
    if (m_worker)
      for (int i = 0; i < m_values.GetCount(); ++i) {
        CString text;
        m_values.GetText(i, text);
        m_worker->Remembered().erase(text);
      }
  }
  // The values are stored at once, but the panel is marked only when the timer fires. Each further
  // click restarts that timer, so a quick series of clicks leads to one update.
  filter->SetParams(params);
  ::SetTimer(m_hWnd, kCountsTimer, kTypingDelayMs, nullptr);
}

// Saves the checks before a text filter hides their rows. Check Red and type "bl": only Blue is
// listed, but Red comes back checked when the text is cleared.
void CFPFVMDValues::RememberChecks() {
  if (!m_worker) return;
  for (int i = 0; i < m_values.GetCount(); ++i) {
    const int check = m_values.GetCheck(i);
    if (check == BST_UNCHECKED) continue;
    CString text;
    m_values.GetText(i, text);
    // emplace keeps an entry that is already there; later changes to such a row are written by
    // OnValueCheckChange.
    m_worker->Remembered().emplace(text, check);
  }
  m_worker->Restore() = true;
}

void CFPFVMDValues::UpdateCountsText() {
  if (!m_values.GetSafeHwnd()) return;
  int chosen = 0;
  // Excluded rows count too: two wanted and one excluded give 3. Rows hidden by the text filter
  // are not counted.
  for (int i = 0; i < m_values.GetCount(); ++i)
    if (m_values.GetCheck(i) != BST_UNCHECKED) ++chosen;
  VXRMDialogData::SControlItem item;
  // Starts from the dialog's own text each time, since the {0} is gone from the control once a
  // number has been put in.
  if (!GetResData().GetControlData(u"#l_counts", item)) return;
  static const VXNLSLocale locale;
  CString text = item.strText;
  text.Replace(u"{0}", locale.Number(chosen));
  SetDlgItemTextW(eCounts, text);
}

CString CFPFVMDValues::FilterText() const {
  CString text;
  if (m_hWnd) GetDlgItemTextW(eFilterText, text);
  return text;
}

void CFPFVMDValues::OnReset() {
  // Ends a running count first, as its result would rebuild the list.
  StopWorker();
  if (m_overlay && m_overlay->GetSafeHwnd()) m_overlay->Show(false, false);
  for (int i = 0; i < m_values.GetCount(); ++i) m_values.SetCheck(i, BST_UNCHECKED);
  if (m_worker) {
    // Otherwise the next rebuild would bring the cleared checks back.
    m_worker->Remembered().clear();
    m_worker->Restore() = false;
  }
  SetModified();
  UpdateCountsText();
}

void CFPFVMDValues::OnBrowseTag() {
  CRKEngine5* engine = Engine();
  if (!engine) return;
  CDlgMetabaseTagSelector selector(&engine->Metabase(), false, false, this);
  if (selector.DoModal() != IDOK || selector.m_selection.empty()) return;
  // Only the first tag of the selection is used.
  const UINT tag = selector.m_selection.front();
  m_values.ResetContent();
  if (tag != 0) {
    SetTagCaption(tag);
    SelectTag(tag);
    if (m_worker) {
      // Needed here because RefreshValues forgets the checks only for a different tag, and the
      // user may have picked the same one again.
      m_worker->Remembered().clear();
      m_worker->Restore() = false;
    }
    // SelectTag changes the combo by code, which sends no CBN_SELCHANGE, so the refresh must be
    // asked for.
    RefreshValues(true);
  } else {
    SetTagCaption(0);
  }
  SetModified();
}

// ---- messages

BOOL CFPFVMDValues::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // The controls listed here are finished with in this method: it returns TRUE for their other
  // notifications too, and the base class does not see them.
  switch (id) {
    case eTagCombo:
      if (code == CBN_SELCHANGE) RefreshValues(true);
      return TRUE;
    case eBrowse:
      if (code == BN_CLICKED) OnBrowseTag();
      return TRUE;
    case eValues:
      if (code == CLBN_CHKCHANGE) OnValueCheckChange();
      return TRUE;
    case eFilterText:
      if (code == EN_CHANGE) {
        // The checks must be saved on the keystroke itself, since the delayed refresh empties the
        // list.
        RememberChecks();
        ::SetTimer(m_hWnd, kRefreshTimer, kTypingDelayMs, nullptr);
      }
      return TRUE;
    case eFilterReset:
      if (code == BN_CLICKED) {
        // Clearing the text raises EN_CHANGE inside this call, which saves the checks and starts
        // the typing delay. The next line sets the same timer again with no delay, so the list
        // refreshes almost at once.
        SetDlgItemTextW(eFilterText, u"");
        ::SetTimer(m_hWnd, kRefreshTimer, 0, nullptr);
      }
      return TRUE;
    case eReset:
      if (code == BN_CLICKED) OnReset();
      return TRUE;
    case eInvert:
    case eModeAny:
    case eModeAll:
    case eModeNonEmpty:
      if (code == BN_CLICKED) SetModified();
      return TRUE;
    case eCounts:
      // This box limits the list to chosen values, so a click has to rebuild it.
      if (code == BN_CLICKED) ::SetTimer(m_hWnd, kRefreshTimer, kTypingDelayMs, nullptr);
      return TRUE;
    default: return CFilterContainerFormView::OnCommand(wParam, lParam);
  }
}

void CFPFVMDValues::OnTimer(UINT_PTR nIDEvent) {
  // Windows timers repeat until killed; killing them first makes each of them fire once per
  // request.
  if (nIDEvent == kRefreshTimer) {
    ::KillTimer(m_hWnd, kRefreshTimer);
    RefreshValues(true);
  } else if (nIDEvent == kCountsTimer) {
    ::KillTimer(m_hWnd, kCountsTimer);
    UpdateCountsText();
    SetModified();
  }
}

// ---- the filter

void CFPFVMDValues::LoadFromQuery() {
  CRKQueryMDValues* filter = Filter();
  if (!filter || !GetSafeHwnd()) return;
  StopWorker();
  if (m_overlay && m_overlay->GetSafeHwnd()) m_overlay->Show(false, false);
  // A copy, because RefreshValues can write the filter's parameters while they are still in use
  // here.
  const CRKQueryMDValues::SParams params = filter->Params();
  CheckDlgButton(eInvert, params.Negate ? BST_CHECKED : BST_UNCHECKED);
  // A mode other than any or non-empty shows as all.
  const int mode = params.Mode == CRKQueryMDValues::eModeAny       ? eModeAny
                   : params.Mode == CRKQueryMDValues::eModeNonEmpty ? eModeNonEmpty
                                                                    : eModeAll;
  CheckRadioButton(eModeAny, eModeNonEmpty, mode);
  if (params.Tag != 0) {
    SelectTag(params.Tag);
    if (m_worker)
      for (const SMDQueryValue& value : params.Values)
        m_worker->Remembered().emplace(value.Value, MDValuesCheckOfFlags(value.Flags, false));
    // Set before RefreshValues, which would otherwise see a changed tag and clear the values just
    // loaded from the filter.
    m_currentTag = params.Tag;
  } else {
    // Without a tag in the filter the combo keeps its selection; if it has none, -1 becomes 0, the
    // empty entry.
    m_tagCombo.SetCurSel(std::max(0, m_tagCombo.GetCurSel()));
  }
  CFilterContainerPanel* panel = GetHostingPanel();
  // A collapsed panel puts the count off until OnPanelExpanded.
  if (panel && panel->IsCollapsed())
    m_pendingRefresh = true;
  else
    RefreshValues(params.Tag != 0);
}

void CFPFVMDValues::ApplyToQuery() {
  CRKQueryMDValues* filter = Filter();
  if (!filter || !GetSafeHwnd()) return;
  // Starts from the stored parameters, as the values that are not listed exist only there.
  CRKQueryMDValues::SParams params = filter->Params();
  params.Negate = IsDlgButtonChecked(eInvert) == BST_CHECKED;
  params.Mode = IsDlgButtonChecked(eModeAny) == BST_CHECKED   ? CRKQueryMDValues::eModeAny
                : IsDlgButtonChecked(eModeAll) == BST_CHECKED ? CRKQueryMDValues::eModeAll
                                                              : CRKQueryMDValues::eModeNonEmpty;
  // Comes before the merge, which stops early for tag 0.
  params.Tag = GetSelectedTag();
  // With a text filter some rows are hidden, so nothing is merged; OnValueCheckChange has already
  // stored the single changes.
  if (FilterText().IsEmpty()) MergeCheckStates(params);
  filter->SetParams(params);
}

// No tag, no filter: switched on alone it would pass no file at all.
bool CFPFVMDValues::IsFilterUsable() { return GetSelectedTag() != 0; }

void CFPFVMDValues::OnPanelExpanded(bool expanded) {
  // Expanding costs a new count only if one was put off; RefreshValues clears the mark.
  if (expanded && m_pendingRefresh) RefreshValues(true);
}

void CFPFVMDValues::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType != eAppEventEngine || !event.m_pEvent) return;
  if (event.m_pEvent->Major() != kMetadataEventGroup || !MDValuesIsValueEvent(event.m_pEvent->ID().Minor)) return;
  CFilterContainerPanel* panel = GetHostingPanel();
  if (!panel) return;
  // Each event restarts the timer, so a burst of changes ends in one count after the last of them.
  if (panel->IsCollapsed())
    m_pendingRefresh = true;
  else
    ::SetTimer(m_hWnd, kRefreshTimer, kMetadataDelayMs, nullptr);
  // A panel that is off still refreshes its list but leaves the query alone, as its filter takes
  // no part.
  if (!panel->IsEnabled()) return;
  panel->SetModified(true);
  CFilterContainerBase* container = panel->GetContainer();
  if (CRKQuery* query = container ? container->GetActiveQuery() : nullptr) query->ResetResults();
}

// ---- CFCPMDValues

CFCPMDValues::CFCPMDValues(CFilterContainerBase* container, int valueIndex)
    : CFilterContainerFormPanel(kFirstPanelId + valueIndex, kFirstFilterId + valueIndex, container, u"MDVAL"),
      m_valueIndex(valueIndex) {}

CFPFVMDValues* CFCPMDValues::GetValuesForm() const { return dynamic_cast<CFPFVMDValues*>(GetForm()); }

// The form gets the panel's index and so finds the same filter id as the panel.
CFilterContainerFormView* CFCPMDValues::NewForm() { return new CFPFVMDValues(this, m_valueIndex); }

void CFCPMDValues::SetExpanded(bool expand) {
  // The base class goes first, so the panel is already in its new state when the form reacts.
  CFilterContainerFormPanel::SetExpanded(expand);
  if (CFPFVMDValues* form = GetValuesForm(); form && form->GetSafeHwnd()) form->OnPanelExpanded(expand);
}

// A refresh wanted while the panel was off comes first.
void CFCPMDValues::SetEnabled(bool enabled) {
  CFPFVMDValues* form = GetValuesForm();
  if (enabled && form && form->GetSafeHwnd() && form->IsRefreshPending()) form->RefreshValues(true);
  CFilterContainerFormPanel::SetEnabled(enabled);
}

void CFCPMDValues::OnAppEvent(const SAppEvent& event) {
  // Without a form window the event is dropped.
  if (CFPFVMDValues* form = GetValuesForm(); form && form->GetSafeHwnd()) form->OnAppEvent(event);
}
