// The keyword lists of the keywords window (see RKControlKWList.h).
#include "src/app/mdpanel/RKControlKWList.h"

#include <algorithm>

#include "base/VXEvent.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlKWListDelegates.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "ui/MenuCmdUI.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

constexpr int kKWListEngineEvent = 15;
constexpr UINT kKWListCatalogueEvents = 10000;
constexpr UINT kKWListCategoryAdded = 500, kKWListCategoryChanged = 501, kKWListValuesSet = 600,
               kKWListValuesDeleted = 601;
constexpr const char16_t* kKWListProcessingText = u"VXR_MDCONTAINER_PANEL_PROCESSING";

}  // namespace

BEGIN_MESSAGE_MAP(CRKControlKWList, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONUP()
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopupMessage)
ON_COMMAND_RANGE(CRKControlKWList::kCmdFavAdd, CRKControlKWList::kCmdQuery, OnCommandRange)
ON_UPDATE_COMMAND_UI_RANGE(CRKControlKWList::kCmdFavAdd, CRKControlKWList::kCmdQuery, OnUpdateCommandRange)
END_MESSAGE_MAP()

CRKControlKWList::CRKControlKWList(CRKControlKeywordsWnd* pOwner, int nIndex) : m_pOwner(pOwner), m_nIndex(nIndex) {}

CRKControlKWList::~CRKControlKWList() {
  StopWorkers();
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CRKControlKWList::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, nullptr, u"", dwStyle, rect, pParentWnd, nID);
}

int CRKControlKWList::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  const CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  CRKEngine5* engine = container ? container->GetEngine() : nullptr;
  if (engine && m_nIndex == eTop)
    m_pTop = std::make_unique<CRKControlKWListTopNDelegate>(engine, m_hWnd, container->GetDisplayLanguage());
  if (engine && m_nIndex == eSuggestions)
    m_pSuggest = std::make_unique<CRKControlKWListSuggDelegate>(engine, m_hWnd, container->GetDisplayLanguage());
  return 0;
}

void CRKControlKWList::OnDestroy() {
  for (const UINT_PTR timer : {eTimerTop, eTimerSuggest, eTimerSuggestReset, eTimerRebuild, eTimerMenu})
    KillTimer(m_hWnd, timer);
  m_bRefreshArmed = false;
  StopWorkers();
  CWnd::OnDestroy();
}

void CRKControlKWList::StopWorkers() {
  if (m_pTop) m_pTop->Stop();
  if (m_pSuggest) m_pSuggest->Stop();
  m_bBusy = false;
}

void CRKControlKWList::SetItems(const std::vector<VXThesaurus::SHistoryItem>& items) {
  if (m_nIndex != eRecent) {
    m_items = items;
    Reload();
    return;
  }
  // The newest keywords in their given order, then the whole history by keyword.
  std::vector<VXThesaurus::SHistoryItem> sorted = items;
  for (VXThesaurus::SHistoryItem& item : sorted) item.Order = 0;
  std::stable_sort(sorted.begin(), sorted.end());
  m_items.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), kNewestFirst)));
  m_items.insert(m_items.end(), sorted.begin(), sorted.end());
  Reload();
}

void CRKControlKWList::Reload() {
  CString filter = m_strFilter;
  filter.Trim();
  filter.MakeUpper();
  std::vector<CString> carried;
  if (m_nIndex == eSuggestions && m_pOwner) m_pOwner->GetKeywords(carried);
  const CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  const CString language = container ? container->GetDisplayLanguage() : CString();
  m_shown.clear();
  for (const VXThesaurus::SHistoryItem& item : m_items) {
    const CString text = item.Keyword.Value();
    const CString itemLanguage = item.Keyword.LangID();
    if (!itemLanguage.IsEmpty() && !language.IsEmpty() && itemLanguage != language) continue;
    if (m_nIndex == eSuggestions && std::find(carried.begin(), carried.end(), text) != carried.end()) continue;
    CString upper = text;
    upper.MakeUpper();
    if (!filter.IsEmpty() && upper.Find(filter) < 0) continue;
    m_shown.push_back(text);
  }
  Refresh(false);
}

void CRKControlKWList::Refresh(bool /*bRecalc*/) {
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CRKControlKWList::SetFilter(const CString& strFilter) {
  if (m_strFilter == strFilter) return;
  m_strFilter = strFilter;
  Reload();
}

void CRKControlKWList::Activate(bool bActive) {
  StopWorkers();
  m_bActive = bActive;
  if (!bActive) return;
  if (m_nIndex == eTop)
    RefreshTop();
  else if (m_nIndex == eSuggestions)
    RefreshSuggestions();
  else
    Reload();
}

void CRKControlKWList::Reset() {
  if (m_nIndex != eSuggestions) return;
  StopWorkers();
  m_items.clear();
  Reload();
  if (m_bActive && GetSafeHwnd()) SetTimer(m_hWnd, eTimerSuggestReset, kRefreshDelay, nullptr);
}

void CRKControlKWList::RefreshTop() {
  if (!m_pTop) return;
  KillTimer(m_hWnd, eTimerTop);
  m_bBusy = m_pTop->Start() != 0;
  Refresh(false);
}

void CRKControlKWList::CollectNeighbours(UINT nFocused, CBitVector& neighbours) const {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  VXFileWnd* files = frame ? frame->GetActiveFileWnd() : nullptr;
  if (!files || !nFocused) return;
  const std::vector<VXFileWndItem*>& items = files->GetItems();
  const int count = static_cast<int>(items.size());
  const int before = (kNeighbours * 3 + 1) / 2;
  const auto take = [&](int from, int to) {
    for (int k = std::max(0, from); k < std::min(count, to); ++k)
      if (items[static_cast<size_t>(k)]) neighbours.Set(items[static_cast<size_t>(k)]->m_nFileID);
  };
  std::vector<VXFileWndItem*> selected;
  files->GetSelectedItems(selected, false);
  if (selected.size() <= 1) {
    const auto focus = std::find_if(items.begin(), items.end(),
                                    [&](const VXFileWndItem* item) { return item && item->m_nFileID == nFocused; });
    if (focus == items.end()) return;
    const int at = static_cast<int>(focus - items.begin());
    take(at - before, at + kNeighbours);
    return;
  }
  int last = -1;
  for (int k = 0; k < count; ++k) {
    if (std::find(selected.begin(), selected.end(), items[static_cast<size_t>(k)]) == selected.end()) continue;
    take(k - before, k);
    last = k;
  }
  if (last >= 0) take(last + 1, last + 1 + kNeighbours);
}

void CRKControlKWList::RefreshSuggestions() {
  if (!m_pSuggest) return;
  KillTimer(m_hWnd, eTimerSuggest);
  KillTimer(m_hWnd, eTimerSuggestReset);
  CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  CRKControlKWListSuggDelegate::SInput input;
  input.nFocusedFile = container ? container->GetFocusedFile() : 0;
  if (m_pOwner)
    for (const SKWEntry& entry : m_pOwner->GetCurrent()->Entries())
      if (!(entry.nDisplay & SKWEntry::eDisplaySynonym)) input.current.push_back(entry.strText);
  VXThesaurus* thesaurus = container ? container->GetThesaurus() : nullptr;
  VXThesaurus::SHistory history;
  if (thesaurus && thesaurus->GetHistory(VXThesaurus::VIRTUAL_KEYWORDS, history, CString(), false)) {
    // The newest first: a recent keyword's order is its place in the list.
    input.recent = history.Items[VXThesaurus::SHistory::eItemRecent];
    for (size_t k = 0; k < input.recent.size(); ++k) input.recent[k].Order = static_cast<int>(k);
  }
  CollectNeighbours(input.nFocusedFile, input.neighbours);
  m_bBusy = m_pSuggest->Start(std::move(input)) != 0;
  Refresh(false);
}

void CRKControlKWList::TakeResult(LPARAM nRun) {
  CRKControlKWListDelegate* worker = m_pTop ? static_cast<CRKControlKWListDelegate*>(m_pTop.get())
                                            : static_cast<CRKControlKWListDelegate*>(m_pSuggest.get());
  if (!worker || static_cast<ULONG>(nRun) != worker->LastRun()) return;
  m_bBusy = false;
  SetItems(worker->Result());
}

LRESULT CRKControlKWList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == CRKControlKWListTopNDelegate::kMessage && m_pTop) ||
      (message == CRKControlKWListSuggDelegate::kMessage && m_pSuggest)) {
    TakeResult(lParam);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CRKControlKWList::ArmRefresh(UINT_PTR nTimer, UINT nDelay) {
  KillTimer(m_hWnd, nTimer);
  SetTimer(m_hWnd, nTimer, nDelay, nullptr);
  m_bRefreshArmed = true;
}

void CRKControlKWList::OnTimer(UINT_PTR nIDEvent) {
  KillTimer(m_hWnd, nIDEvent);
  if (nIDEvent != eTimerMenu) m_bRefreshArmed = false;
  if (nIDEvent == eTimerMenu)
    ShowMenu();
  else if (nIDEvent == eTimerRebuild)
    Reload();
  else if (nIDEvent == eTimerTop)
    RefreshTop();
  else if (nIDEvent == eTimerSuggest || nIDEvent == eTimerSuggestReset)
    RefreshSuggestions();
}

void CRKControlKWList::OnAppEvent(const SAppEvent& event) {
  Refresh(false);
  if (!m_bActive || !GetSafeHwnd() || event.m_nType != kKWListEngineEvent || !event.m_pEvent ||
      event.m_pEvent->Major() != kKWListCatalogueEvents)
    return;
  const UINT code = event.m_pEvent->Minor();
  // Bursts of events start one computation.
  if (code == kKWListValuesSet || code == kKWListValuesDeleted) {
    if (m_nIndex == eTop) ArmRefresh(eTimerTop, kRefreshDelay);
    if (m_nIndex == eSuggestions) ArmRefresh(eTimerSuggest, kRefreshDelay);
    return;
  }
  if (code != kKWListCategoryAdded && code != kKWListCategoryChanged) return;
  // Only a category that stands for a keyword changes the lists.
  const CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  CRKEngine5* engine = container ? container->GetEngine() : nullptr;
  CRKGroup5 category;
  if (!engine || engine->GetGroup(event.m_pEvent->Data1(), &category) != CRKGroup5::eResultSuccess ||
      !(category.Flags() & (CRKGroup5::eFlagKeywordRoot | CRKGroup5::eFlagKeywordChild)))
    return;
  if (m_nIndex == eTop)
    ArmRefresh(eTimerTop, kRefreshDelay);
  else if (m_nIndex == eSuggestions)
    ArmRefresh(eTimerSuggest, kCategoryDelay);
  else
    ArmRefresh(eTimerRebuild, kRebuildDelay);
}

BOOL CRKControlKWList::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKControlKWList::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  dc.FillSolidRect(&client, container ? container->GetPalette().crControlBackground : RGB(255, 255, 255));
  const COLORREF colour = container ? container->GetPalette().crControlText : RGB(0, 0, 0);
  if (m_bBusy) {
    CRKResManager* resources = CRKResManager::Instance();
    CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontNormal, client,
                                          resources ? resources->GetString(kKWListProcessingText) : CString(), colour,
                                          DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    return;
  }
  int y = 1;
  for (const CString& text : m_shown) {
    CRect row(client.left + 4, y, client.right - 2, y + kRowHeight);
    CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontNormal, row, text, colour,
                                          DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    y += kRowHeight;
    if (y >= client.bottom) break;
  }
}

int CRKControlKWList::RowAt(CPoint point) const {
  const int row = point.y >= 1 ? (point.y - 1) / kRowHeight : -1;
  return m_bBusy || row < 0 || row >= static_cast<int>(m_shown.size()) ? -1 : row;
}

void CRKControlKWList::OnLButtonDblClk(UINT /*nFlags*/, CPoint point) {
  const int row = RowAt(point);
  if (row < 0 || !m_pOwner) return;
  m_pOwner->AddKeywords(m_shown[static_cast<size_t>(row)], true, nullptr);
  // The suggestions follow the new keyword.
  if (m_nIndex == eSuggestions && GetSafeHwnd()) SetTimer(m_hWnd, eTimerSuggest, kAssignDelay, nullptr);
}

void CRKControlKWList::OnRButtonUp(UINT /*nFlags*/, CPoint point) {
  SetFocus();
  const int row = RowAt(point);
  m_strClicked = row < 0 ? CString() : m_shown[static_cast<size_t>(row)];
  if (m_strClicked.IsEmpty()) return;
  m_menuPoint = point;
  ClientToScreen(&m_menuPoint);
  SetTimer(m_hWnd, eTimerMenu, kMenuDelay, nullptr);
}

void CRKControlKWList::ShowMenu() {
  CRKResManager* resources = CRKResManager::Instance();
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (!resources || !frame || m_strClicked.IsEmpty()) return;
  // A favourite is one already.
  const std::vector<LONG> remove{static_cast<LONG>(kCmdFavAdd)};
  resources->TrackPopupMenu(kMenu, frame->GetCommandBars(), m_nIndex == eFavorites ? &remove : nullptr, TPM_RIGHTBUTTON,
                            this, 0, m_menuPoint.x, m_menuPoint.y);
}

bool CRKControlKWList::RemoveFavorite(const CString& strKeyword) {
  const CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  VXThesaurus* thesaurus = container ? container->GetThesaurus() : nullptr;
  VXThesaurus::SHistory history;
  if (!thesaurus || !thesaurus->GetHistory(VXThesaurus::VIRTUAL_KEYWORDS, history, CString(), false)) return false;
  const std::vector<VXThesaurus::SHistoryItem>& favorites = history.Items[VXThesaurus::SHistory::eItemFavorite];
  const auto at = std::find_if(favorites.begin(), favorites.end(), [&](const VXThesaurus::SHistoryItem& item) {
    return item.Keyword.Value() == strKeyword;
  });
  if (at == favorites.end()) return false;
  history.RemoveFavorite(VXThesaurus::SHistoryItem(*at));
  thesaurus->SetHistory(history);
  return true;
}

LRESULT CRKControlKWList::OnInitMenuPopupMessage(WPARAM wParam, LPARAM /*lParam*/) {
  // The keyword's menu is this list's own: its items are enabled here.
  AfxUpdateMenuItems(reinterpret_cast<HMENU>(wParam), this, FALSE);
  return 0;
}

void CRKControlKWList::OnUpdateCommandRange(CCmdUI* pCmdUI) {
  const CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  if (pCmdUI->m_nID == kCmdFavAssign)
    pCmdUI->Enable(container && !container->IsReadOnly() && !m_strClicked.IsEmpty());
  else if (pCmdUI->m_nID == kCmdFavDel)
    pCmdUI->Enable(m_nIndex == eFavorites && !m_strClicked.IsEmpty());
  else
    pCmdUI->Enable(!m_strClicked.IsEmpty());
}

void CRKControlKWList::OnCommandRange(UINT nID) {
  const CString text = m_strClicked;
  const CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  if (text.IsEmpty() || !m_pOwner) return;
  bool done = true;
  switch (nID) {
    case kCmdFavAssign:
      // The menu's state may be older than the container's.
      if (!container || container->IsReadOnly()) {
        done = false;
        break;
      }
      m_pOwner->AddKeywords(text, true, nullptr);
      if (m_nIndex == eSuggestions && GetSafeHwnd()) SetTimer(m_hWnd, eTimerSuggest, kAssignDelay, nullptr);
      break;
    case kCmdFavDel:
      done = m_nIndex == eFavorites && RemoveFavorite(text);
      break;
    case kCmdShowInThesaurus:
      done = m_pOwner->ShowInThesaurus(text);
      break;
    case kCmdAddToThesaurus:
      done = m_pOwner->AddToThesaurus(text);
      break;
    case kCmdFavAdd:
      done = m_pOwner->AddToFavorites(text);
      break;
    case kCmdGotoGroup: {
      CRKTaskGroup task;
      task.GotoGroup(text);
      break;
    }
    case kCmdQuery: {
      CRKTaskMetabase task(true);
      task.RunKeywordQuery({text});
      break;
    }
    default:
      break;
  }
  if (!done) ::MessageBeep(MB_OK);
}
