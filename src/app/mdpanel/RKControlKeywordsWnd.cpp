// CRKControlKeywordsWnd and its tab area CKWTab (see RKControlKeywordsWnd.h).
#include "src/app/mdpanel/RKControlKeywordsWnd.h"

#include <algorithm>
#include <map>

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIWndHelper.h"
#include "imaging/VXPIP.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mdpanel/DlgMetapanelThes.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlKWList.h"
#include "src/app/mdpanel/RKControlKeywords.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/mdpanel/RKThesHierWnd.h"
#include "src/app/panes/SplitterTrackerWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksThesaurus.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

constexpr int kKeywordsHierarchyOption = 165;
constexpr const char16_t* kKeywordsHistoryName = VXThesaurus::VIRTUAL_KEYWORDS;
constexpr const char16_t* kKeywordsTabTexts[] = {u"VXR_MDCONTAINER_PANEL_KW_RECENT", u"VXR_MDCONTAINER_PANEL_KW_TOP",
                                                  u"VXR_MDCONTAINER_PANEL_KW_FAV", u"VXR_MDCONTAINER_PANEL_KW_SUGG"};
constexpr const char16_t* kKeywordsElemGoneMessage = u"VXR_MSG_MDCONTAINER_THES_ELEM_GONE";

void KeywordsLog(const CString& text, int line) {
  // Without a current log the message is dropped, so callers need not test for one.
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), line, u"RKControlKeywordsWnd");
}

CString KeywordsText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// The text split at the separator characters, trimmed, empty parts dropped.
std::vector<CString> KeywordsSplit(const CString& text, const CString& separator) {
  std::vector<CString> parts, out;
  VXStringHelper::Split(text, separator, parts, true);
  for (const CString& part : parts)
    if (!part.IsEmpty()) out.push_back(part);
  // With ";" as separator, "sea;;sky" gives "sea" and "sky"; a text of separators alone gives an
  // empty list, over which the callers' loops do nothing.
  return out;
}

// The element the thesaurus has under the id now, or null.
VXThesaurus::SElement* KeywordsElemNow(VXThesaurus* thesaurus, const CString& id) {
  // The pointer belongs to the thesaurus and holds only as long as the element does. Methods that
  // open a dialog therefore keep the id, not the pointer, and look the element up again
  // afterwards.
  VXThesaurus::SElement* element = nullptr;
  return thesaurus && !id.IsEmpty() && thesaurus->GetElem(id, element) ? element : nullptr;
}

// Disables the window for the time of a dialog, enabled again on every exit.
struct KeywordsDisabledScope {
  explicit KeywordsDisabledScope(CWnd* wnd) : wnd(wnd) {
    // The handle is tested here and again in the destructor, because the window may be destroyed
    // while the dialog runs its own message loop.
    if (wnd->GetSafeHwnd()) wnd->EnableWindow(FALSE);
  }
  ~KeywordsDisabledScope() {
    if (wnd->GetSafeHwnd()) wnd->EnableWindow(TRUE);
  }
  CWnd* wnd;
};

}  // namespace

// ---- the tab area

BEGIN_MESSAGE_MAP(CKWTab, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CKWTab::CKWTab() = default;
CKWTab::~CKWTab() = default;

BOOL CKWTab::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, nullptr, u"", dwStyle | WS_CLIPCHILDREN, rect, pParentWnd, nID);
}

// The tab keeps a plain pointer; the list itself is owned by the keywords window. The first tab
// added becomes the selected one, which shows and activates its list, so the list's window should
// exist before it is added.
void CKWTab::AddTab(const CString& strText, CRKControlKWList* pList) {
  m_tabs.push_back({strText, pList});
  if (m_nSelected < 0) SetCurSel(0);
  RecalcLayout();
}

CRKControlKWList* CKWTab::GetList(int nTab) const {
  // An index out of range gives null. SetCurSel relies on this for the very first selection, when
  // m_nSelected is still negative and there is no list to leave.
  return nTab >= 0 && nTab < GetTabCount() ? m_tabs[static_cast<size_t>(nTab)].pList : nullptr;
}

void CKWTab::SetCurSel(int nTab) {
  if (nTab < 0 || nTab >= GetTabCount() || nTab == m_nSelected) return;
  if (CRKControlKWList* leaving = GetList(m_nSelected)) {
    // The list being left is made inactive before the new one becomes active, so two lists are not
    // active at once. Choosing the tab that is already selected returned above and does not
    // activate its list a second time.
    leaving->SetActive(false);
    if (leaving->GetSafeHwnd()) leaving->ShowWindow(SW_HIDE);
  }
  m_nSelected = nTab;
  if (CRKControlKWList* coming = GetList(nTab)) {
    if (coming->GetSafeHwnd()) coming->ShowWindow(SW_SHOW);
    coming->SetActive(true);
  }
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CKWTab::SetFilterMarks(bool bOn) {
  if (m_bFilterMarks == bOn) return;
  m_bFilterMarks = bOn;
  // The image is loaded the first time marks are wanted and then kept. If loading fails the
  // pointer stays null, OnPaint draws the tabs without a mark, and the next switch from off to on
  // tries again.
  if (bOn && !m_pFilterImage) {
    auto image = std::make_unique<VXPIP>();
    CRKResManager* resources = CRKResManager::Instance();
    if (resources && resources->GetStripImage(kFilterImageID, *image) && image->HasImage())
      m_pFilterImage = std::move(image);
  }
  if (GetSafeHwnd()) Invalidate(FALSE);
}

CRect CKWTab::TabRect(int nTab) const {
  CRect client;
  GetClientRect(&client);
  // The division rounds down: four tabs in 403 pixels are 100 wide each, and the 3 pixels at the
  // right belong to no tab. Painting and hit testing both use this rectangle, so they agree. The
  // test for a count of zero prevents a division by zero.
  const int width = GetTabCount() ? client.Width() / GetTabCount() : client.Width();
  return CRect(nTab * width, 0, (nTab + 1) * width, kHeaderHeight);
}

void CKWTab::RecalcLayout() {
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  for (int k = 0; k < GetTabCount(); ++k) {
    CRKControlKWList* list = GetList(k);
    if (!list || !list->GetSafeHwnd()) continue;
    // A tab area lower than its header would give a negative height; the list then gets height 0.
    list->MoveWindow(0, kHeaderHeight, client.Width(), std::max(0, client.Height() - kHeaderHeight), TRUE);
    list->ShowWindow(k == m_nSelected ? SW_SHOW : SW_HIDE);
  }
  Invalidate(FALSE);
}

// Erasing is suppressed to avoid flicker. OnPaint fills the header itself, and the selected list's
// window covers the area below it.
BOOL CKWTab::OnEraseBkgnd(CDC*) { return TRUE; }

void CKWTab::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(CRect(0, 0, client.Width(), kHeaderHeight), m_crBack);
  for (int k = 0; k < GetTabCount(); ++k) {
    CRect tab = TabRect(k);
    if (k == m_nSelected) dc.FillSolidRect(&tab, CRKPaintManager::LightenColor(m_crBack, 64));
    const COLORREF colour = k == m_nSelected ? m_crText : CRKPaintManager::LightenColor(m_crText, 64);
    CRect textRect = tab;
    if (m_bFilterMarks && m_pFilterImage) {
      // The image is centred in the tab's height: 16 pixels in a tab of 22 start 3 pixels down. An
      // image higher than the tab starts at its top.
      const int y = tab.top + std::max(0, (tab.Height() - m_pFilterImage->Height()) / 2);
      m_pFilterImage->AlphaBlend(&dc, tab.left + 3, y, 255, true);
      // The image is drawn 3 pixels in and the text area starts 5 pixels plus its width in, which
      // leaves a gap of 2. An image 12 wide ends at 15 and the text begins at 17.
      textRect.left += m_pFilterImage->Width() + 5;
    }
    CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontNormal, textRect,
                                          m_tabs[static_cast<size_t>(k)].strText, colour,
                                          DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

void CKWTab::OnSize(UINT, int, int) { RecalcLayout(); }

void CKWTab::OnLButtonDown(UINT, CPoint point) {
  // PtInRect leaves out the right and bottom edges, so a click on the border between two tabs
  // selects just the right-hand one, and a click below the header selects none.
  for (int k = 0; k < GetTabCount(); ++k)
    if (TabRect(k).PtInRect(point)) SetCurSel(k);
}

// ---- the window

BEGIN_MESSAGE_MAP(CRKControlKeywordsWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_TIMER()
ON_WM_GETDLGCODE()
ON_COMMAND(CRKControlKeywordsWnd::kCmdHistoryReset, OnHistoryReset)
ON_COMMAND(CRKControlKeywordsWnd::kCmdSort, OnSort)
ON_UPDATE_COMMAND_UI(CRKControlKeywordsWnd::kCmdSort, OnUpdateSort)
ON_EN_CHANGE(CRKControlKeywordsWnd::kIDEditor, OnEditorChange)
END_MESSAGE_MAP()

CRKControlKeywordsWnd::CRKControlKeywordsWnd(CRKControlKeywords* pControl)
    : m_pControl(pControl),
      m_pCurrent(std::make_unique<CRKControlKWCurrent>(this)),
      m_pEditor(std::make_unique<CRKControlKWCurrentEditor>(this)),
      m_pPicker(std::make_unique<CRKThesHierWnd>(this)) {
  // Only the objects are made here; their windows follow in OnCreate. The index k is also the
  // list's kind and its place in kKeywordsTabTexts, and m_lists is read elsewhere with the kinds
  // of CRKControlKWList, so the three orders must stay in step.
  for (int k = 0; k < 4; ++k) m_lists.push_back(std::make_unique<CRKControlKWList>(this, k));
  for (int k = 0; k < 3; ++k) m_splitters.push_back(std::make_unique<CSplitterTrackerWnd>());
  if (VXSettingsStore* settings = VXSettingsStore::Instance()) m_bSort = settings->GetBoolU(kSortSetting, false);
}

CRKControlKeywordsWnd::~CRKControlKeywordsWnd() {
  // The window has to go here and not in the base destructor: while this body runs the parts still
  // exist and messages such as WM_DESTROY still reach this class's handlers.
  if (GetSafeHwnd()) DestroyWindow();
}

CRKControlContainerWnd* CRKControlKeywordsWnd::GetContainer() const {
  return m_pControl ? m_pControl->GetContainer() : nullptr;
}

VXThesaurus* CRKControlKeywordsWnd::Thesaurus() const {
  const CRKControlContainerWnd* container = GetContainer();
  return container ? container->GetThesaurus() : nullptr;
}

CString CRKControlKeywordsWnd::Language() const {
  // Without a container the language is empty; callers pass it on as it is.
  const CRKControlContainerWnd* container = GetContainer();
  return container ? container->GetDisplayLanguage() : CString();
}

CString CRKControlKeywordsWnd::KeywordSeparator() const {
  const CRKControlContainerWnd* container = GetContainer();
  return container ? container->GetValueSeparator() : CString(u";");
}

CString CRKControlKeywordsWnd::HierarchySeparator() const {
  const CRKControlContainerWnd* container = GetContainer();
  CRKEngine5* engine = container ? container->GetEngine() : nullptr;
  // An absent engine, a null property and an empty text all lead to "|", so callers can rely on a
  // separator that is never empty.
  const VXProperty* property = engine ? engine->VXPGetProperty(kKeywordsHierarchyOption) : nullptr;
  const CString separator = property && !property->IsNull() ? property->GetString() : CString();
  return separator.IsEmpty() ? CString(u"|") : separator;
}

SPanelRecord* CRKControlKeywordsWnd::FindRecord() const {
  // The record lies in the container's working layout, so heights written through the pointer
  // change that layout directly. It is looked up for each use and not kept in a member. Null means
  // that there is no container, layout or panel, or that the layout does not know the panel's
  // name.
  const CRKControlContainerWnd* container = GetContainer();
  CRKPanelLayout* layout = container ? container->GetWorkingLayout() : nullptr;
  SPanelRecord* record = nullptr;
  if (!layout || !m_pControl || !m_pControl->GetPanel()) return nullptr;
  return layout->FindPanel(m_pControl->GetPanel()->GetName(), record) ? record : nullptr;
}

DWORD CRKControlKeywordsWnd::GetPanelFlags() const {
  const SPanelRecord* record = FindRecord();
  return record ? record->nFlags : 0;
}

BOOL CRKControlKeywordsWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  // WS_CLIPCHILDREN keeps the background fill in OnPaint off the parts, and WS_EX_CONTROLPARENT
  // lets keyboard navigation go into them.
  cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
  cs.dwExStyle |= WS_EX_CONTROLPARENT;
  return CWnd::PreCreateWindow(cs);
}

int CRKControlKeywordsWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The history is created on first use, so that the later reads of it find one to work with.
  if (VXThesaurus* thesaurus = Thesaurus()) {
    VXThesaurus::SHistory history;
    if (!thesaurus->GetHistory(kKeywordsHistoryName, history, CString(), false))
      thesaurus->CreateHistory(kKeywordsHistoryName);
  }
  SPanelRecord* record = FindRecord();
  const CRKControlContainerWnd* container = GetContainer();
  const COLORREF back = container ? container->GetPalette().crBackground : RGB(255, 255, 255);
  const COLORREF text = container ? container->GetPalette().crText : RGB(0, 0, 0);
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  for (int k = 0; k < 3; ++k)
    m_splitters[static_cast<size_t>(k)]->CreateEx(0, nullptr, u"", style, CRect(), this,
                                                  static_cast<UINT>(kIDSplitterCurrent + k));
  // A height of 0 in the record means not set yet and is replaced by its default. The flag
  // remembers this, so that the layout is stored at the end only when something was filled in.
  bool defaulted = false;
  if (record) {
    for (int k = 0; k < 4; ++k) {
      if (record->nKeywordHeights[k] != 0) continue;
      record->nKeywordHeights[k] = kDefaultHeights[k];
      defaulted = true;
    }
    // The parts do not use the slots in sequence: the list of current keywords has slot 0, the tab
    // area slot 1 and the picker slot 3. OnSplitterMoved writes back to the same slots. Without a
    // record the members keep the values they had.
    m_nCurrentHeight = record->nKeywordHeights[0];
    m_nTabHeight = record->nKeywordHeights[1];
    m_nPickerHeight = record->nKeywordHeights[3];
  }
  VXGUIWndHelper::SDialogMetrics metrics;
  // The editor is 4 pixels higher than the system's edit height; with no metrics to be had it is
  // 20 + 4 = 24.
  m_nEditorHeight = (VXGUIWndHelper::GetDialogMetrics(metrics) ? metrics.nEditHeight : 20) + 4;
  m_tab.Create(style, CRect(), this, kIDTab);
  m_tab.SetColors(back, text);
  for (int k = 0; k < 4; ++k) {
    // The lists are children of the tab area, so their positions are relative to it. Each is
    // created before it is added, because AddTab shows, hides and moves the list's window and
    // skips a list that has none.
    m_lists[static_cast<size_t>(k)]->Create(style, CRect(), &m_tab, static_cast<UINT>(kIDListFirst + k));
    m_tab.AddTab(KeywordsText(kKeywordsTabTexts[k]), m_lists[static_cast<size_t>(k)].get());
  }
  m_pCurrent->Create(style, CRect(), this, kIDCurrent);
  m_pEditor->Create(style | ES_AUTOHSCROLL, CRect(), this, kIDEditor);
  m_pPicker->Create(style, CRect(), this, kIDPicker);
  m_pPicker->BuildPanels();
  // Each grip resizes the part above it and is told so only now, when the windows of all three
  // parts have been created. OnSplitterMoved tells the parts apart by the same order.
  m_splitters[0]->SetTrackedWnd(m_pCurrent.get());
  m_splitters[1]->SetTrackedWnd(&m_tab);
  m_splitters[2]->SetTrackedWnd(m_pPicker.get());
  LoadHistoryLists();
  RecalcLayout();
  // Storing comes last, when the record holds the full set of heights.
  if (defaulted)
    if (CRKControlContainerWnd* owner = GetContainer()) owner->StoreCurrentLayout(CString());
  return 0;
}

void CRKControlKeywordsWnd::OnDestroy() {
  KillTimer(m_hWnd, kTimerLoad);
  CWnd::OnDestroy();
}

BOOL CRKControlKeywordsWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKControlKeywordsWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const CRKControlContainerWnd* container = GetContainer();
  dc.FillSolidRect(&client, container ? container->GetPalette().crBackground : RGB(255, 255, 255));
}

void CRKControlKeywordsWnd::OnSize(UINT, int, int) { RecalcLayout(); }

void CRKControlKeywordsWnd::OnSetFocus(CWnd*) {
  // The window has nothing to type into, so focus given to it is passed on to the tab area.
  if (m_tab.GetSafeHwnd()) m_tab.SetFocus();
}

void CRKControlKeywordsWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerLoad) return;
  // The timer is stopped before the loading starts, which makes it fire once for each time it is
  // set.
  KillTimer(m_hWnd, kTimerLoad);
  LoadKeywords();
}

UINT CRKControlKeywordsWnd::OnGetDlgCode() { return 135; }

void CRKControlKeywordsWnd::OnEditorChange() { UpdateFilter(); }

LRESULT CRKControlKeywordsWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The message number is registered at run time, so it is compared here instead of standing in
  // the message map as a constant. The notice behind lParam belongs to the sender and is used only
  // during this call. A nonzero wParam goes to the base class.
  if (message == CSplitterTrackerWnd::GetRegisteredMessage() && wParam == 0) {
    const auto* notice = reinterpret_cast<const CSplitterTrackerWnd::SSplitterMsg*>(lParam);
    if (notice) OnSplitterMoved(notice->pGrip, notice->rcClient);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CRKControlKeywordsWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // A command goes first to the part that holds the focus, directly or in one of its children, so
  // the same command can act on the editor, a list or the picker. Parts without focus are not
  // asked; what the focused part leaves unhandled goes to this window's own message map.
  std::vector<CWnd*> parts = {m_pEditor.get(), m_pCurrent.get(), m_pPicker.get()};
  for (const auto& list : m_lists) parts.push_back(list.get());
  for (CWnd* part : parts)
    if (part->GetSafeHwnd() && VXGUIWndHelper::HasFocusRecurse(part) &&
        part->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
      return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- layout

void CRKControlKeywordsWnd::RecalcLayout() {
  // This also runs from OnSize, so each part is tested for a window before it is moved.
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  const int width = client.Width();
  int y = 0;
  // The parts are stacked from the top with y as the running position. With a current height of
  // 100 and an editor height of 24, the tab area starts at 148 in text mode; otherwise it starts
  // at 142 plus the height of the splitter.
  if (!m_bTextMode) {
    if (m_pCurrent->GetSafeHwnd()) m_pCurrent->MoveWindow(0, 0, width, m_nCurrentHeight, TRUE);
    m_pCurrent->Refresh(true);
    y = m_nCurrentHeight + 2;
    if (m_splitters[0]->GetSafeHwnd()) m_splitters[0]->MoveWindow(0, y, width, kSplitterHeight, TRUE);
    y += kSplitterHeight;
  }
  if (m_bTextMode) {
    // In text mode the editor takes over the room of the hidden list in addition to its own, so
    // that a long line of keywords can be edited.
    if (m_pEditor->GetSafeHwnd()) m_pEditor->MoveWindow(0, 0, width, m_nCurrentHeight + m_nEditorHeight, TRUE);
    y = m_nCurrentHeight + m_nEditorHeight + 24;
  } else {
    if (m_pEditor->GetSafeHwnd()) m_pEditor->MoveWindow(0, y, width, m_nEditorHeight, TRUE);
    y += m_nEditorHeight + 16;
  }
  if (m_tab.GetSafeHwnd()) {
    m_tab.MoveWindow(0, y, width, m_nTabHeight, TRUE);
    // The lists arrange their items by the width they have, so each is asked to rebuild after the
    // tab area was moved.
    for (const auto& list : m_lists) list->RebuildLater();
    y += m_nTabHeight + 2;
  }
  if (m_splitters[1]->GetSafeHwnd()) m_splitters[1]->MoveWindow(0, y, width, kSplitterHeight, TRUE);
  if (m_pPicker->GetSafeHwnd()) m_pPicker->MoveWindow(0, y + kSplitterHeight, width, m_nPickerHeight, TRUE);
  if (m_splitters[2]->GetSafeHwnd())
    m_splitters[2]->MoveWindow(0, y + m_nPickerHeight + 10, width, kSplitterHeight, TRUE);
  Invalidate(FALSE);
}

void CRKControlKeywordsWnd::OnSplitterMoved(CSplitterTrackerWnd* pGrip, const CRect& rcClient) {
  // The grip keeps its part at least this high; a notice from elsewhere is held to it too.
  const int height = std::max(CSplitterTrackerWnd::kMinTrackedHeight, rcClient.Height());
  SPanelRecord* record = FindRecord();
  // The grip tells which part was dragged. Its new height goes into the member that RecalcLayout
  // reads and, if there is one, into the layout record that is stored below. A notice from an
  // unknown grip changes nothing.
  if (pGrip == m_splitters[0].get()) {
    m_nCurrentHeight = height;
    if (record) record->nKeywordHeights[0] = height;
  } else if (pGrip == m_splitters[1].get()) {
    m_nTabHeight = height;
    if (record) record->nKeywordHeights[1] = height;
  } else if (pGrip == m_splitters[2].get()) {
    m_nPickerHeight = height;
    if (record) record->nKeywordHeights[3] = height;
  } else {
    return;
  }
  RecalcLayout();
  CRKControlContainerWnd* container = GetContainer();
  if (m_pControl && container && container->GetSafeHwnd()) {
    CRect client;
    container->GetClientRect(&client);
    // The row's size is taken after the new height is in place, because GetContentHeight depends
    // on it. The order then runs outwards: this window, the row, the container, and last the
    // stored layout.
    m_pControl->SetSize(CSize(client.Width(), std::max(kMinControlHeight, GetContentHeight())));
    m_pControl->Layout();
    container->RecalcLayout(false);
    container->StoreCurrentLayout(CString());
  }
  Invalidate(FALSE);
}

// ---- loading

void CRKControlKeywordsWnd::SortEntries(std::vector<SKWEntry>& entries) {
  // The order is that of the user's locale, while MergeAdded compares exactly. Keywords that
  // collate as equal keep their relative order, because the sort is stable.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const SKWEntry& a, const SKWEntry& b) { return a.strText.Collate(b.strText) < 0; });
}

void CRKControlKeywordsWnd::LoadKeywords() {
  CRKControlContainerWnd* container = GetContainer();
  // The editor is emptied before anything is loaded, so that old typing does not filter the new
  // list. Text mode is left as well, since its text was made from the list that is being replaced.
  m_pEditor->SetText(CString());
  m_pEditor->SetEditorReadOnly(container && container->IsReadOnly());
  UpdateFilter();
  if (m_bTextMode) ToggleTextMode();
  VXMetabase::CTagValues* values = container ? container->GetDisplayValues() : nullptr;
  std::vector<SKWEntry> entries;
  std::vector<CRKThesHierWnd::SKeyword> picked;
  if (values && m_pControl) {
    const UINT tag = m_pControl->GetTagID();
    VXThesaurus* thesaurus = Thesaurus();
    // The lookup reports in its fourth-last step of the condition whether the keyword was found as
    // a synonym; a keyword unknown to the thesaurus, or a missing thesaurus, counts as no synonym.
    const auto isSynonym = [&](const CString& keyword) {
      VXThesaurus::SElement* element = nullptr;
      bool synonym = false;
      return thesaurus && thesaurus->LookupKeyword(keyword, element, synonym, true, true, nullptr, nullptr, true, true,
                                                   true) &&
             synonym;
    };
    const std::map<UINT, VXMetabase::CTagValues>& perFile = container->GetFileValues();
    // With several files chosen the keywords are counted over the values of each file. In the
    // other case the container's combined values are taken, and their own flag says whether a
    // keyword is partial.
    if (container->GetFileIds().size() > 1 && !perFile.empty()) {
      // Ordinal comparison: keywords that differ in case stay apart.
      std::map<CString, size_t> counts;
      std::vector<VXMetabase::STagValue> list;
      for (const auto& [file, fileValues] : perFile) {
        list.clear();
        fileValues.GetValue(tag, list);
        for (const VXMetabase::STagValue& value : list)
          if (!value.value.Value().IsEmpty()) ++counts[value.value.Value()];
      }
      // The count is compared with the number of chosen files, not with the number that have
      // values. With three files, "sea" on all three is marked as on all, while "sky" on one of
      // them is partial and marked as on some.
      const size_t files = container->GetFileIds().size();
      for (const auto& [text, count] : counts) {
        SKWEntry entry;
        entry.strText = text;
        if (count != files) entry.nDisplay |= SKWEntry::eDisplayPartial;
        if (isSynonym(text)) entry.nDisplay |= SKWEntry::eDisplaySynonym;
        const bool partial = (entry.nDisplay & SKWEntry::eDisplayPartial) != 0;
        picked.push_back({text, partial, 0, partial ? CRKThesHierWnd::SKeyword::eMarkSome
                                                   : CRKThesHierWnd::SKeyword::eMarkAll, {}});
        entries.push_back(std::move(entry));
      }
    } else {
      std::vector<VXMetabase::STagValue> list;
      values->GetValue(tag, list);
      for (const VXMetabase::STagValue& value : list) {
        if (value.value.Value().IsEmpty()) continue;
        SKWEntry entry;
        entry.strText = value.value.Value();
        if (isSynonym(entry.strText)) entry.nDisplay |= SKWEntry::eDisplaySynonym;
        if (value.flags & VXMetabase::eValuePartial) entry.nDisplay |= SKWEntry::eDisplayPartial;
        const bool partial = (entry.nDisplay & SKWEntry::eDisplayPartial) != 0;
        if (!(entry.nDisplay & SKWEntry::eDisplaySynonym))
          picked.push_back({entry.strText, partial, 0,
                            partial ? CRKThesHierWnd::SKeyword::eMarkSome : CRKThesHierWnd::SKeyword::eMarkAll, {}});
        // The entry is moved only now, because the picker's copy above still reads its text.
        entries.push_back(std::move(entry));
      }
    }
  }
  for (const auto& list : m_lists) {
    list->RebuildLater();
    list->Reset();
  }
  if (m_bSort) SortEntries(entries);
  // The new entries replace the old ones completely, together with any states set or removed since
  // the last load. Without a container both the list and the picker are left empty.
  m_pCurrent->Clear();
  m_pCurrent->SetEntries(std::move(entries));
  m_pCurrent->Refresh(true);
  m_pPicker->SetKeywords(picked);
}

void CRKControlKeywordsWnd::LoadHistoryLists() {
  VXThesaurus* thesaurus = Thesaurus();
  VXThesaurus::SHistory history;
  // If there is no history the lists keep what they show. The history feeds only the recent and
  // the favourite tab.
  if (!thesaurus || !thesaurus->GetHistory(kKeywordsHistoryName, history, CString(), false)) return;
  m_lists[CRKControlKWList::eRecent]->SetItems(history.Items[VXThesaurus::SHistory::eItemRecent]);
  m_lists[CRKControlKWList::eFavorites]->SetItems(history.Items[VXThesaurus::SHistory::eItemFavorite]);
}

// ---- text mode and filter

void CRKControlKeywordsWnd::ToggleTextMode() {
  // The mode is switched before the editor's text is set, because UpdateFilter and RecalcLayout
  // read the flag: the full text must not be taken for a filter.
  m_bTextMode = !m_bTextMode;
  const int show = m_bTextMode ? SW_HIDE : SW_SHOW;
  for (CWnd* part : {static_cast<CWnd*>(m_pCurrent.get()), static_cast<CWnd*>(m_splitters[0].get())}) {
    if (!part->GetSafeHwnd()) continue;
    part->ShowWindow(show);
    // The hidden parts are disabled too, so that they cannot take focus or input while the editor
    // stands in their place.
    part->EnableWindow(m_bTextMode ? FALSE : TRUE);
  }
  m_pEditor->SetTextMode(m_bTextMode);
  if (m_bTextMode) {
    std::vector<CString> keywords;
    // Keywords marked for removal are left out. "sea" and "sky" become "sea; sky" when the
    // separator is ";", with nothing before the first one.
    GetKeywords(keywords);
    CString text;
    for (const CString& keyword : keywords) text += (text.IsEmpty() ? CString() : KeywordSeparator() + u" ") + keyword;
    m_pEditor->SetText(text);
  } else {
    // Emptying the editor matters when leaving the mode: from here on its text is a filter again,
    // and the keywords still standing in it would hide the lists' items.
    m_pEditor->SetText(CString());
  }
  if (m_pEditor->GetSafeHwnd()) m_pEditor->SetFocus();
  RecalcLayout();
}

void CRKControlKeywordsWnd::UpdateFilter() {
  const CRKControlContainerWnd* container = GetContainer();
  if (container && container->IsReadOnly()) return;
  // In text mode the editor holds every keyword, which filters nothing.
  const CString filter = m_bTextMode ? CString() : m_pEditor->GetText();
  SetTabFilterMarks(!filter.IsEmpty());
  // One text drives all four lists and the list of current keywords, so they show the same
  // selection. An empty filter also takes the marks off the tabs.
  for (const auto& list : m_lists) list->SetFilterText(filter);
  m_pCurrent->SetFilter(filter);
  m_pCurrent->Refresh(true);
}

void CRKControlKeywordsWnd::SetTabFilterMarks(bool bOn) { m_tab.SetFilterMarks(bOn); }

void CRKControlKeywordsWnd::GetKeywords(std::vector<CString>& keywords) const {
  keywords.clear();
  // Entries marked for removal stay in the list until it is loaded again, so they must be skipped
  // here; partial keywords and synonyms are included.
  for (const SKWEntry& entry : m_pCurrent->Entries())
    if (!(entry.nState & SKWEntry::eStateRemove)) keywords.push_back(entry.strText);
}

// ---- adding and removing

void CRKControlKeywordsWnd::MarkChanged() {
  // Only an unchanged row is moved to changed, so any other edit state is left as it is.
  // StoreValue writes nothing unless the row is marked as changed.
  if (m_pControl && m_pControl->GetEditState() == CRKControlBase::eEditUnchanged)
    m_pControl->SetEditState(CRKControlBase::eEditChanged);
}

bool CRKControlKeywordsWnd::MergeAdded(std::vector<SKWEntry>& entries, const CString& strKeyword, DWORD nNewDisplay,
                                       VXThesaurus::SHistory* pHistory) {
  // The comparison is exact, so "Sea" is added beside "sea". The result says whether the list
  // changed, which lets the caller skip the refresh and the storing of the history.
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const SKWEntry& e) { return e.strText.Compare(strKeyword) == 0; });
  if (found != entries.end()) {
    // A keyword on only some files becomes one for all files. Assigning the state, instead of
    // adding to it, also cancels a removal marked earlier, which is why this case is tested first.
    if (found->nDisplay & SKWEntry::eDisplayPartial) {
      found->nState = SKWEntry::eStateSet;
      found->nDisplay &= ~SKWEntry::eDisplayPartial;
      return true;
    }
    if (found->nState & SKWEntry::eStateRemove) {
      // Only the removal is taken back. A keyword that came from the files returns to its
      // untouched state, and one added since the load keeps its eStateSet and is still written.
      found->nState &= ~SKWEntry::eStateRemove;
      return true;
    }
    return false;
  }
  entries.push_back({nNewDisplay, SKWEntry::eStateSet, strKeyword});
  // Only keywords new to the list enter the recent ones; a revived one does not. The change is
  // made in the caller's copy of the history, which the caller must store.
  if (pHistory) pHistory->AddRecent(VXThesaurus::SHistoryItem(VXLangString(Language(), strKeyword), 0, 0));
  return true;
}

void CRKControlKeywordsWnd::GivePickerEntries(const std::vector<SKWEntry>& entries) {
  std::vector<CRKThesHierWnd::SKeyword> picked;
  for (const SKWEntry& entry : entries) {
    // Synonyms are left out, so that the picker receives just the keywords themselves.
    if (entry.nDisplay & SKWEntry::eDisplaySynonym) continue;
    const bool removed = (entry.nState & SKWEntry::eStateRemove) != 0;
    const bool partial = (entry.nDisplay & SKWEntry::eDisplayPartial) != 0;
    // A keyword still on only some files keeps its mark of some.
    picked.push_back({entry.strText, partial, 0,
                      removed   ? CRKThesHierWnd::SKeyword::eMarkRemoved
                      : partial ? CRKThesHierWnd::SKeyword::eMarkSome
                                : CRKThesHierWnd::SKeyword::eMarkAll, {}});
  }
  m_pPicker->SetKeywords(picked);
}

void CRKControlKeywordsWnd::AddKeywords(const CString& strText, bool bWithSynonyms,
                                        const VXThesaurus::SElement* pElement) {
  CString text = strText;
  text.Trim();
  if (text.IsEmpty()) return;
  const CRKControlContainerWnd* container = GetContainer();
  if (container && container->IsReadOnly()) {
    ::MessageBeep(MB_OK);
    return;
  }
  MarkChanged();
  VXThesaurus* thesaurus = Thesaurus();
  const CString language = Language();
  const CString hierarchy = HierarchySeparator();
  // With an element given the text stands for that one element and is not split, even if it
  // contains the separator. Typed text may hold several keywords.
  std::vector<CString> keywords = pElement ? std::vector<CString>{text} : KeywordsSplit(text, KeywordSeparator());
  std::vector<CString> result, synonyms;
  for (const CString& keyword : keywords) {
    const VXThesaurus::SElement* element = pElement;
    VXThesaurus::SElement* looked = nullptr;
    bool synonym = false;
    if (!element && thesaurus &&
        thesaurus->LookupKeyword(keyword, looked, synonym, false, false, language, hierarchy, true, true, true))
      element = looked;
    // A keyword the thesaurus does not know is still added, with its group levels stripped if
    // there is a thesaurus. A known one is replaced by the paths its element expands to, so one
    // typed word can add several entries.
    if (!element) {
      result.push_back(thesaurus ? thesaurus->KeywordStripGroupLevels(keyword) : keyword);
      continue;
    }
    std::vector<CString> paths, found;
    thesaurus->ExplodeElem(*element, paths, found, bWithSynonyms, language);
    result.insert(result.end(), paths.begin(), paths.end());
    synonyms.insert(synonyms.end(), found.begin(), found.end());
  }
  // The work is done on a copy, which goes back into the list only if something changed.
  std::vector<SKWEntry> entries = m_pCurrent->Entries();
  VXThesaurus::SHistory history;
  const bool haveHistory = thesaurus && thesaurus->GetHistory(kKeywordsHistoryName, history, CString(), true);
  bool changed = false;
  for (const CString& keyword : result)
    changed = MergeAdded(entries, keyword, 0, haveHistory ? &history : nullptr) || changed;
  for (const CString& keyword : synonyms)
    changed = MergeAdded(entries, keyword, SKWEntry::eDisplaySynonym, haveHistory ? &history : nullptr) || changed;
  if (changed) {
    if (m_bSort) SortEntries(entries);
    // The picker is served first, because the next line moves the entries away.
    GivePickerEntries(entries);
    m_pCurrent->SetEntries(std::move(entries));
    m_pCurrent->Refresh(true);
    if (haveHistory) {
      // The history is stored and the recent list renewed only after a change. Adding keywords
      // that are all present already touches neither.
      thesaurus->SetHistory(history);
      m_lists[CRKControlKWList::eRecent]->SetItems(history.Items[VXThesaurus::SHistory::eItemRecent]);
    }
  }
  if (m_pEditor->GetSafeHwnd()) m_pEditor->Invalidate(FALSE);
}

void CRKControlKeywordsWnd::RemoveKeyword(const CString& strText) {
  CString text = strText;
  text.Trim();
  if (text.IsEmpty()) return;
  // The text itself is on the list from the start, so removal also works for a keyword unknown to
  // the thesaurus. If it is known, the paths and synonyms of its element go with it, matching what
  // AddKeywords may have added; duplicates are skipped.
  std::vector<CString> gone = {text};
  VXThesaurus* thesaurus = Thesaurus();
  VXThesaurus::SElement* element = nullptr;
  bool synonym = false;
  if (thesaurus && thesaurus->LookupKeyword(text, element, synonym, false, false, Language(), HierarchySeparator(),
                                            true, true, true)) {
    std::vector<CString> paths, synonyms;
    thesaurus->ExplodeElem(*element, paths, synonyms, true, Language());
    for (const auto* more : {&paths, &synonyms})
      for (const CString& path : *more)
        if (std::find(gone.begin(), gone.end(), path) == gone.end()) gone.push_back(path);
  }
  std::vector<SKWEntry>& entries = m_pCurrent->Entries();
  // Entries are marked, not erased: StoreValue needs them to write the deletion into the files,
  // and MergeAdded can bring them back. They are trimmed in place because the text they are
  // compared with was trimmed.
  for (SKWEntry& entry : entries) {
    entry.strText.Trim();
    if (std::find(gone.begin(), gone.end(), entry.strText) != gone.end()) entry.nState |= SKWEntry::eStateRemove;
  }
  GivePickerEntries(entries);
  m_pCurrent->Refresh(true);
  MarkChanged();
  if (m_pEditor->GetSafeHwnd()) m_pEditor->Invalidate(FALSE);
}

void CRKControlKeywordsWnd::RemoveAllKeywords() {
  // Synonyms and partial keywords are marked too, so that a later store writes a deletion for each
  // entry.
  for (SKWEntry& entry : m_pCurrent->Entries()) entry.nState |= SKWEntry::eStateRemove;
  GivePickerEntries(m_pCurrent->Entries());
  m_pCurrent->Refresh(true);
  if (GetSafeHwnd()) Invalidate(FALSE);
  MarkChanged();
  if (m_pEditor->GetSafeHwnd()) m_pEditor->Invalidate(FALSE);
}

// ---- the thesaurus

bool CRKControlKeywordsWnd::ShowInThesaurus(const CString& strKeyword) {
  CWaitCursor wait;
  VXThesaurus* thesaurus = Thesaurus();
  VXThesaurus::SElement* element = nullptr;
  bool synonym = false;
  // An unknown keyword leaves the picker's selection as it was.
  if (!thesaurus ||
      !thesaurus->LookupKeyword(strKeyword, element, synonym, true, true, nullptr, nullptr, true, true, true))
    return false;
  return m_pPicker->SelectElem(element->ID, 0);
}

bool CRKControlKeywordsWnd::AddToThesaurus(const CString& strKeyword) {
  CWaitCursor wait;
  VXThesaurus* thesaurus = Thesaurus();
  if (!thesaurus) return false;
  const CString hierarchy = HierarchySeparator();
  CString path = strKeyword;
  CString selected, selectedPath;
  // The question is put only for a keyword without a hierarchy of its own, and only if an element
  // with a path is selected under which it could go.
  if (strKeyword.Find(hierarchy) < 0 && m_pPicker->GetSelectedElem(selected) &&
      thesaurus->GetElemPath(selected, selectedPath, Language(), hierarchy, true, true) && !selectedPath.IsEmpty()) {
    CRKTaskDialogParams params;
    params.SetParam(u"{0}", selectedPath, true);
    CRKResManager* resources = CRKResManager::Instance();
    const INT_PTR answer = resources ? resources->ShowTaskDialog(u"VXR_MSG_MDCONTAINER_THES_ADD_ELEM_NOPATH", this, CRKResManager::kButtonCancel,
                                                                 &params)
                                     : 0;
    if (answer == IDCANCEL) return false;
    // This answer puts the keyword below the selected element; any other answer than cancel keeps
    // it as typed. "Places" and "Rome" become "Places|Rome" with the separator "|". If the
    // selected path already ends in a separator of one character, no second one is added.
    if (answer == 1002) {
      const bool ends = hierarchy.GetLength() == 1 && selectedPath.Right(1) == hierarchy;
      path = selectedPath + (ends ? CString() : hierarchy) + strKeyword;
    }
  }
  auto task = std::make_unique<CRKTaskThesaurus>();
  if (!task->AddElemFromPath(kKeywordsHistoryName, path, hierarchy, Language())) return false;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  // The manager takes over the task, hence the release, which happens only if there is a manager.
  if (CRKTaskManager* tasks = app ? app->GetTaskManager() : nullptr) tasks->Add(task.release());
  ShowInThesaurus(path);
  return true;
}

bool CRKControlKeywordsWnd::ElemGone(VXThesaurus* pThesaurus, const CString& strElemID, const char16_t* pszLog) {
  if (KeywordsElemNow(pThesaurus, strElemID)) return false;
  // The line number in the log is the one here for each caller, so the text passed in is what
  // tells the callers apart. This is meant for use after a dialog: the user has already confirmed
  // and is told why nothing happens.
  KeywordsLog(pszLog, __LINE__);
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->ShowTaskDialog(kKeywordsElemGoneMessage, this, CRKResManager::kButtonOK, nullptr);
  return true;
}

bool CRKControlKeywordsWnd::AddElemDialog(const CString& strElemID, bool bAsChild, CString& strNewID) {
  KeywordsDisabledScope disabled(this);
  strNewID.Empty();
  VXThesaurus* thesaurus = Thesaurus();
  if (!thesaurus) return false;
  CString parent;
  if (!strElemID.IsEmpty()) {
    VXThesaurus::SElement* element = KeywordsElemNow(thesaurus, strElemID);
    if (!element) return false;
    // The new element goes below the given one or beside it. Beside it means under the same
    // parent, and an empty parent id stands for the top level, as does an empty strElemID.
    parent = bAsChild ? element->ID : element->ParentID;
    if (!parent.IsEmpty() && !KeywordsElemNow(thesaurus, parent)) return false;
  }
  CDlgMetapanelThesAdd dialog(GetContainer() ? GetContainer()->GetEngine() : nullptr, Language(), this);
  if (dialog.DoModal() != IDOK) return false;
  // The thesaurus may have changed while the dialog was open.
  if (!parent.IsEmpty() && ElemGone(thesaurus, parent, u"The thesaurus element to add under is gone.")) return false;
  bool result = false;
  try {
    // Several names may be entered at once and become siblings. The loop ends at the first
    // failure, and the elements added before it stay. strNewID receives the id of the first one;
    // if no name was entered the result is false.
    for (const CString& name : KeywordsSplit(dialog.GetText(), KeywordSeparator())) {
      VXThesaurus::SElement element;
      element.ParentID = parent;
      element.Names.emplace_back(dialog.GetLanguage(), name, CString());
      result = thesaurus->AddElem(kKeywordsHistoryName, parent.IsEmpty() ? nullptr : parent.GetString(),
                                  !parent.IsEmpty(), element, 0) == VXThesaurus::Ok;
      if (!result) break;
      if (strNewID.IsEmpty()) strNewID = element.ID;
    }
  } catch (...) {
    KeywordsLog(u"Adding thesaurus elements failed.", __LINE__);
  }
  return result;
}

bool CRKControlKeywordsWnd::DeleteElem(const CString& strElemID) {
  VXThesaurus* thesaurus = Thesaurus();
  // The element is looked up first, so an empty or outdated id gives false without a deletion
  // being tried.
  return KeywordsElemNow(thesaurus, strElemID) && thesaurus->DeleteElem(strElemID, 0);
}

bool CRKControlKeywordsWnd::RenameElemDialog(const CString& strElemID) {
  VXThesaurus* thesaurus = Thesaurus();
  VXThesaurus::SElement* element = KeywordsElemNow(thesaurus, strElemID);
  if (!element) return false;
  size_t index = 0;
  VXLangString name(Language(), CString());
  // The dialog starts with the name in the display language, or with an empty one if the element
  // has none. The name is copied, so the element pointer is not needed after the dialog, when it
  // may no longer hold.
  if (VXThesaurus::FindByLang(element->Names, Language(), index)) name = element->Names[index];
  CDlgMetapanelThesRename dialog(GetContainer() ? GetContainer()->GetEngine() : nullptr, name, this);
  if (dialog.DoModal() != IDOK) return false;
  if (ElemGone(thesaurus, strElemID, u"The thesaurus element to rename is gone.")) return false;
  return thesaurus->RenameElem(strElemID, VXLangString(Language(), dialog.GetText()), 0) == VXThesaurus::Ok;
}

bool CRKControlKeywordsWnd::AddSynonymsDialog(const CString& strElemID) {
  VXThesaurus* thesaurus = Thesaurus();
  if (!KeywordsElemNow(thesaurus, strElemID)) return false;
  CDlgMetapanelThesSynAdd dialog(GetContainer() ? GetContainer()->GetEngine() : nullptr, Language(), this);
  if (dialog.DoModal() != IDOK) return false;
  if (ElemGone(thesaurus, strElemID, u"The thesaurus element to add synonyms to is gone.")) return false;
  // Each part of the entered text becomes one synonym in the language chosen in the dialog. The
  // first failure ends the loop, and the synonyms added before it stay.
  for (const CString& synonym : KeywordsSplit(dialog.GetText(), KeywordSeparator()))
    if (thesaurus->AddSynonym(strElemID, VXLangString(dialog.GetLanguage(), synonym), 0) != VXThesaurus::Ok) break;
  return false;
}

bool CRKControlKeywordsWnd::DeleteSynonym(const CString& strElemID, const VXLangString& synonym) {
  VXThesaurus* thesaurus = Thesaurus();
  // The language goes along with the text, since the same word may be a synonym in more than one
  // language.
  return KeywordsElemNow(thesaurus, strElemID) &&
         thesaurus->DeleteSynonym(strElemID, synonym.LangID(), synonym.Value(), 0);
}

// ---- the history

bool CRKControlKeywordsWnd::AddToFavorites(const CString& strKeyword) {
  VXThesaurus* thesaurus = Thesaurus();
  VXThesaurus::SHistory history;
  if (!thesaurus || !thesaurus->GetHistory(kKeywordsHistoryName, history, CString(), true)) return true;
  // The new favourite goes into a local copy of the history, which must be stored before the list
  // shows it; otherwise the next LoadHistoryLists would drop it.
  history.AddFavorite(VXThesaurus::SHistoryItem(VXLangString(Language(), strKeyword), 1, 0));
  thesaurus->SetHistory(history);
  m_lists[CRKControlKWList::eFavorites]->SetItems(history.Items[VXThesaurus::SHistory::eItemFavorite]);
  return true;
}

bool CRKControlKeywordsWnd::AddElemToFavorites(const CString& strElemID) {
  VXThesaurus* thesaurus = Thesaurus();
  CString path;
  if (!KeywordsElemNow(thesaurus, strElemID) ||
      !thesaurus->GetElemPath(strElemID, path, nullptr, nullptr, true, true) || path.IsEmpty())
    return false;
  return AddToFavorites(path);
}

void CRKControlKeywordsWnd::ResetHistory() {
  VXThesaurus* thesaurus = Thesaurus();
  VXThesaurus::SHistory history;
  if (!thesaurus || !thesaurus->GetHistory(kKeywordsHistoryName, history, CString(), true)) return;
  // Only the recent keywords are cleared; the favourites in the same history are written back
  // unchanged.
  history.Clear(VXThesaurus::SHistory::eItemRecent);
  thesaurus->SetHistory(history);
  m_lists[CRKControlKWList::eRecent]->SetItems(history.Items[VXThesaurus::SHistory::eItemRecent]);
}

void CRKControlKeywordsWnd::ToggleSort() {
  m_bSort = !m_bSort;
  if (VXSettingsStore* settings = VXSettingsStore::Instance()) settings->SetBoolU(kSortSetting, m_bSort);
  // A reload is needed and not just a sort: SortEntries does not keep the earlier order, so
  // switching the sorting off can get it back only from the loaded values.
  LoadKeywords();
}

void CRKControlKeywordsWnd::OnHistoryReset() { ResetHistory(); }
void CRKControlKeywordsWnd::OnSort() { ToggleSort(); }
void CRKControlKeywordsWnd::OnUpdateSort(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_bSort ? 1 : 0);
}

void CRKControlKeywordsWnd::OnAppEvent(const SAppEvent& event) {
  // The parts are told first. The history lists are then read again for the one event tested
  // below, and the tests run in an order that checks m_pEvent for null before using it.
  m_pCurrent->OnAppEvent(event);
  m_pEditor->OnAppEvent(event);
  for (const auto& list : m_lists) list->OnAppEvent(event);
  m_pPicker->OnAppEvent(event);
  if (event.m_nType == 15 && event.m_pEvent && event.m_pEvent->Major() == 5000 && event.m_pEvent->Minor() == 4)
    LoadHistoryLists();
}
