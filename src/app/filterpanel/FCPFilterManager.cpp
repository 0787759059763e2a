// CFCPFilterManager, CFVFCFilterManager and its check list: the filter
// manager panel (see FCPFilterManager.h).
#include "src/app/filterpanel/FCPFilterManager.h"

#include <algorithm>

#include "base/VXEvent.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/panes/SplitterTrackerWnd.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kFilterManagerDialogId = u"VXRMDLG_FILTERPANEL_FILTERMANAGER";
constexpr const char16_t* kFilterManagerDisabledText = u"caption_disabled";

}  // namespace

// Item 0 is the active query's row, since FillList adds that entry first, and only that row gets
// the accent. IsItemBold relies on the same position, so a changed fill order would mark the wrong
// entry in both.
COLORREF CFVFCFilterManager::CCLB::GetItemTextColor(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (lpDrawItemStruct->itemID == 0) return m_accent;
  return CFCFVCheckListBox::GetItemTextColor(lpDrawItemStruct);
}

bool CFVFCFilterManager::CCLB::IsItemBold(LPDRAWITEMSTRUCT lpDrawItemStruct) { return lpDrawItemStruct->itemID == 0; }

CFVFCFilterManager::CFVFCFilterManager(CFCPFilterManager* panel)
    : CFilterContainerFormView(kTemplateId, kFilterManagerDialogId, panel), m_manager(panel) {}

CFVFCFilterManager::~CFVFCFilterManager() = default;

BOOL CFVFCFilterManager::OnInitDialog() {
  const BOOL done = VXRMFormView::OnInitDialog();
  m_manager->SetCaption(GetResData().Caption());
  // If the dialog has no such control, the list stays without a window. FillList then returns at
  // once and the panel's HasList answers false, so the form still opens.
  if (m_list.SubclassDlgItem(kListId, this)) {
    m_list.Init();
    m_list.SetCheckStyle(BS_AUTOCHECKBOX);
    // The palette's accent replaces the member's default before the first fill, so the active
    // query's row is drawn in the current colour from the start.
    m_list.m_accent = Palette().Accent;
    SetResize(kListId, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
    FillList(nullptr);
  }
  return done;
}

// A check box of an entry clicked: the container reacts after the panel's wait.
BOOL CFVFCFilterManager::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word is the control's ID and the high word the notification code. Other commands go to
  // the base form.
  if (LOWORD(wParam) == kListId && HIWORD(wParam) == CLBN_CHKCHANGE) {
    m_manager->SetModified(true);
    return TRUE;
  }
  return CFilterContainerFormView::OnCommand(wParam, lParam);
}

void CFVFCFilterManager::FillList(const CString* guidToSelect) {
  if (!m_list.GetSafeHwnd()) return;
  CFilterContainerBase* container = m_manager->GetContainer();
  // Read before ResetContent, which clears the selection. On the first fill nothing is selected,
  // so this is -1 and the clamp below turns it into 0.
  int select = m_list.GetCurSel();
  m_list.ResetContent();
  m_ids.clear();
  CRKQuery* active = container->GetActiveQuery();
  // m_ids runs parallel to the list entries: index 0 for the active query, then one ID for each
  // saved set in the order added. SelectedID depends on this match.
  m_ids.push_back(active->ID());
  m_list.AddString(active->Name());
  m_list.SetItemDataPtr(0, active);
  m_list.SetCheck(0, BST_CHECKED);
  // Only saved sets are compared with the wanted GUID. If it names the active query or a set that
  // is gone, the earlier index stays in force.
  for (CRKQuery* set : container->GetSavedFilterSets()) {
    const int index = m_list.AddString(set->Name());
    m_ids.push_back(set->ID());
    m_list.SetItemDataPtr(index, set);
    if (guidToSelect && set->ID() == *guidToSelect) select = index;
  }
  // The list holds at least the active query, so the upper bound is never below 0. With four
  // entries and the last one (3) selected, a refill to three entries selects 2.
  select = std::clamp(select, 0, m_list.GetCount() - 1);
  m_list.SetCurSel(select);
  Invalidate();
}

CString CFVFCFilterManager::SelectedID() const {
  // Without a list window or a selection the index is -1 and the result is an empty string, which
  // OnAppEvent turns into a null GUID for Refill.
  const int index = m_list.GetSafeHwnd() ? m_list.GetCurSel() : -1;
  return index >= 0 && static_cast<size_t>(index) < m_ids.size() ? m_ids[static_cast<size_t>(index)] : CString();
}

CString CFVFCFilterManager::GetCaption(bool enabled) const {
  if (enabled) return GetResData().Caption();
  CString text;
  GetResData().GetTextData(kFilterManagerDisabledText, text);
  return text;
}

BEGIN_MESSAGE_MAP(CFCPFilterManager, CFilterContainerPanel)
ON_WM_CREATE()
END_MESSAGE_MAP()

CFCPFilterManager::CFCPFilterManager(CFilterContainerBase* container)
    : CFilterContainerPanel(kPanelId, 0, container, u"MGR"), m_splitter(std::make_unique<CSplitterTrackerWnd>()) {}

// The window is destroyed here, while the object is still a complete CFCPFilterManager, so
// messages sent during destruction still reach its own WindowProc.
CFCPFilterManager::~CFCPFilterManager() {
  if (GetSafeHwnd()) DestroyWindow();
}

// Only a failure of the base class makes the creation fail. A form or splitter that can't be
// created is left out, which is why the other methods test for their windows before using them.
int CFCPFilterManager::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CFilterContainerPanel::OnCreate(lpCreateStruct) == -1) return -1;
  m_enabled = true;
  m_form = new CFVFCFilterManager(this);
  if (!m_form->CreateForm(this)) {
    // A view that never had a window does not delete itself.
    delete m_form;
    m_form = nullptr;
  } else {
    m_form->SetOwner(this);
  }
  if (m_splitter->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(), this, kSplitterId))
    m_splitter->SetTrackedWnd(this);
  ShowCheck(false);
  SetEnabled(true);
  // The caption starts with the text that fits the container's state: the form's own caption while
  // it runs, the disabled text while it is paused.
  UpdateCaption(!m_container->IsPaused());
  return 0;
}

bool CFCPFilterManager::HasList() const {
  return m_form && m_form->GetSafeHwnd() && m_form->List().GetSafeHwnd();
}

// Stacks caption, form and splitter from top to bottom. With a caption of 20 and a client height
// of 200, the splitter starts at 192 and the form gets 172. With a client height of 24, the
// splitter stays at 20, just under the caption, and the form's height becomes 0 instead of
// negative.
void CFCPFilterManager::RecalcLayout() {
  CFilterContainerPanel::RecalcLayout();
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  const int splitterTop = std::max<int>(m_captionHeight, client.bottom - kSplitterHeight);
  if (m_form && m_form->GetSafeHwnd())
    m_form->MoveWindow(0, m_captionHeight, client.Width(), std::max(0, splitterTop - m_captionHeight));
  if (m_splitter->GetSafeHwnd()) m_splitter->MoveWindow(0, splitterTop, client.Width(), kSplitterHeight);
}

// The stored height can enlarge the panel but not push it below what its template needs. With a
// caption of 20 and a form of 100, a stored height of 50 still gives 128 (20 + 100 + 8), while 300
// gives 300. Collapsed, only the caption's height counts.
CSize CFCPFilterManager::GetSize() {
  if (m_collapsed) return CSize(0, m_captionHeight);
  const CSize form = m_form ? m_form->GetTemplateSize() : CSize(0, 0);
  return CSize(std::max<int>(kMinExpandedWidth, form.cx),
               std::max<int>(m_storedHeight, m_captionHeight + form.cy + kSplitterHeight));
}

void CFCPFilterManager::SaveSettings() {
  VXSettingsStore::Instance()->SetInt32UM(m_container->GetSettingsKey(kHeightKey), m_storedHeight);
}

void CFCPFilterManager::LoadSettings() {
  // The default of 0 means no height was chosen yet, so GetSize falls back to the template's
  // needs.
  m_storedHeight = VXSettingsStore::Instance()->GetInt32UM(m_container->GetSettingsKey(kHeightKey), 0);
}

// Only another container's changes of saved sets count; the container has
// reloaded its sets already.
void CFCPFilterManager::OnAppEvent(const SAppEvent& event) {
  const VXEvent* engineEvent = event.m_pEvent;
  if (event.m_nType != eAppEventEngine || !engineEvent) return;
  if (engineEvent->Major() != CRKQueryManager::kEventGroup) return;
  // An event sent by this panel's own container stops here, so it neither refills the list nor
  // clears the checks the user has set.
  if (engineEvent->SourceID() == m_container->GetEventSender()) return;
  const UINT code = engineEvent->Minor();
  // An added or deleted query counts in any case, an updated one only when its Data1 is 1. Other
  // updates leave the list and its checks alone.
  const bool counts = code == CRKQueryManager::eEventQueryAdded || code == CRKQueryManager::eEventQueryDeleted ||
                      (code == CRKQueryManager::eEventQueryUpdated && engineEvent->Data1() == 1);
  if (!counts) return;
  const CString guid = m_form ? m_form->SelectedID() : CString();
  Refill(guid.IsEmpty() ? nullptr : &guid);
}

void CFCPFilterManager::SetEnabled(bool enabled) {
  CFilterContainerPanel::SetEnabled(enabled);
  if (m_form && m_form->GetSafeHwnd()) m_form->EnableWindow(enabled);
}

void CFCPFilterManager::GetCheckedFilterSets(std::vector<CRKQuery*>& sets) {
  sets.clear();
  if (!HasList()) return;
  CFVFCFilterManager::CCLB& list = m_form->List();
  const int count = list.GetCount();
  if (count <= 0) return;
  // Starts at 1 and takes entry 0 last, so the active query ends the chain. With entries 0, 2 and
  // 3 checked the result is 2, 3, 0. The pointers are borrowed from the container and must not be
  // kept across a reload of its sets.
  for (int index = 1; index < count; ++index)
    if (list.GetCheck(index) == BST_CHECKED) sets.push_back(static_cast<CRKQuery*>(list.GetItemDataPtr(index)));
  if (list.GetCheck(0) == BST_CHECKED) sets.push_back(static_cast<CRKQuery*>(list.GetItemDataPtr(0)));
}

bool CFCPFilterManager::HasActiveFilters() {
  std::vector<CRKQuery*> sets;
  GetCheckedFilterSets(sets);
  // False when nothing is checked or no list exists, and also when the checked sets have no
  // enabled filter.
  return std::any_of(sets.begin(), sets.end(), [](const CRKQuery* set) { return set && set->HasEnabled(); });
}

// Sets every entry's check, including the active query's: it loses its check unless its ID is
// among the GUIDs, and an empty vector unchecks all. GUIDs without an entry are ignored.
// SetModified is not called here, unlike in Refill.
void CFCPFilterManager::CheckFilterSets(const std::vector<CString>& guids) {
  if (!HasList()) return;
  CFVFCFilterManager::CCLB& list = m_form->List();
  for (int index = 0; index < list.GetCount(); ++index) {
    // Reads the ID through the stored pointer, so the list must have been refilled since the
    // container last reloaded its sets.
    const auto* set = static_cast<const CRKQuery*>(list.GetItemDataPtr(index));
    const bool listed = set && std::find(guids.begin(), guids.end(), set->ID()) != guids.end();
    list.SetCheck(index, listed ? BST_CHECKED : BST_UNCHECKED);
  }
}

CRKQuery* CFCPFilterManager::GetSelectedFilterSet() {
  if (!HasList()) return nullptr;
  const int index = m_form->List().GetCurSel();
  return index < 0 ? nullptr : static_cast<CRKQuery*>(m_form->List().GetItemDataPtr(index));
}

// A refill leaves only the active query checked, so the chain of checked sets may have changed.
// That is why the panel is marked as modified even when the same entry stays selected.
void CFCPFilterManager::Refill(const CString* guidToSelect) {
  if (m_form) m_form->FillList(guidToSelect);
  SetModified(true);
}

void CFCPFilterManager::UpdateCaption(bool enabled) {
  if (!m_form || !m_captionWnd->GetSafeHwnd()) return;
  m_captionWnd->SetWindowText(m_form->GetCaption(enabled));
  m_captionWnd->Invalidate();
}

// The splitter's new rectangle: the height the user gave the panel.
LRESULT CFCPFilterManager::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CSplitterTrackerWnd::GetRegisteredMessage() && wParam == 0) {
    const auto* notice = reinterpret_cast<const CSplitterTrackerWnd::SSplitterMsg*>(lParam);
    // Dragging to 30 pixels stores 50. The value is set before the relayout, so a GetSize call
    // during it already sees the new height.
    m_storedHeight = std::max<int>(kMinStoredHeight, notice->rcClient.Height());
    m_container->RecalcLayout(true);
    return 0;
  }
  return CFilterContainerPanel::WindowProc(message, wParam, lParam);
}
