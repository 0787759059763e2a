// The keyword lists of the keywords window: their page, refreshes, clicks
// and menu (see RKControlKWList.h; the workers are in
// RKControlKWListDelegates.cpp).
#include "src/app/mdpanel/RKControlKWList.h"

#include <algorithm>
#include <cmath>

#include "base/VXEvent.h"
#include "base/VXXML.h"
#include "engine/catalog/RKEngineColors.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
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
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

// OnAppEvent reacts to events of this type and major group. Two pairs of minor codes matter to it:
// the values pair refreshes the computed lists, and the category pair counts when the category
// stands for a keyword.
constexpr int kKWListEngineEvent = 15;
constexpr UINT kKWListCatalogueEvents = 10000;
constexpr UINT kKWListCategoryAdded = 500, kKWListCategoryChanged = 501, kKWListValuesSet = 600,
               kKWListValuesDeleted = 601;
// A suggestion list follows a filter change this much later.
constexpr UINT kKWListSuggestFilterDelay = 1000;

// Leaves the ScrollViewer and the Page open. BuildMarkup puts the content after this head and
// closes both with kKWListPageTail, also when there is no item to show, so the markup stays
// well-formed.
constexpr const char16_t* kKWListPageHead =
    u"<Page xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\" "
    u"xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\">"
    u"<Page.Resources>"
    u"<Style x:Key=\"{x:Type Hyperlink}\" TargetType=\"Hyperlink\">"
    u"<Setter Property=\"TextDecorations\" Value=\"\"/>"
    u"<Style.Triggers><Trigger Property=\"IsMouseOver\" Value=\"True\">"
    u"<Setter Property=\"Foreground\" Value=\"#ffaa20\"/>"
    u"<Setter Property=\"TextDecorations\" Value=\"Underline\"/>"
    u"</Trigger></Style.Triggers></Style>"
    u"</Page.Resources>"
    u"<ScrollViewer Name=\"scrollv1\" Margin=\"0\" VerticalScrollBarVisibility=\"Auto\">";
constexpr const char16_t* kKWListPageTail = u"</ScrollViewer></Page>";
// Ends inside the Tag attribute. The caller appends the escaped item ID and the closing quote;
// ItemOfLink later reads that tag to find the keyword again.
constexpr const char16_t* kKWListLinkHead = u"<Hyperlink MouseRightButtonUp=\"OnHyperLinkMouseRightButtonUp\" Tag=\"";
// Two non-breaking spaces and a plain one: the gap keeps its width, and a wrapped line can break
// at the plain space.
constexpr const char16_t* kKWListGap = u"&#160;&#160; ";

// Keywords, IDs and separators are free text. Each goes through here before it enters the markup,
// as a raw & or < in a keyword would make the whole page unreadable to the parser.
CString KWListEscape(const CString& text) { return VXXML::EscapeString(text); }

CString KWListColor(COLORREF color) { return CRKPaintManager::HTMLColor(color); }

CString KWListSize(double points) {
  CString text;
  text.Format(u"%0.2f", points);
  return text;
}

// The stamps the store's changes leave.
bool KWListSameTime(const COleDateTime& a, const COleDateTime& b) {
  // A valid time and an invalid or null one are different, whatever their numbers say.
  if (a.GetStatus() != b.GetStatus()) return false;
  // Two times that share a status other than valid count as equal, as their values mean nothing.
  // Valid times are compared with a tolerance, as they are floating-point days.
  return a.GetStatus() != COleDateTime::valid ||
         std::fabs(a.m_dt - b.m_dt) < CRKControlKWList::kStampTolerance;
}

}  // namespace

// Both range entries run from kCmdFavAdd to kCmdQuery. A new menu command needs an ID between
// these two, or neither OnCommandRange nor OnUpdateCommandRange sees it. The workers' messages are
// not here but in WindowProc.
BEGIN_MESSAGE_MAP(CRKControlKWList, CRKControlKWListBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_RBUTTONDOWN()
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopupMessage)
ON_COMMAND_RANGE(CRKControlKWList::kCmdFavAdd, CRKControlKWList::kCmdQuery, OnCommandRange)
ON_UPDATE_COMMAND_UI_RANGE(CRKControlKWList::kCmdFavAdd, CRKControlKWList::kCmdQuery, OnUpdateCommandRange)
END_MESSAGE_MAP()

CRKControlKWList::CRKControlKWList(CRKControlKeywordsWnd* pOwner, int nIndex)
    : CRKControlKWListBase(pOwner), m_nIndex(nIndex) {
  m_stamp.time = COleDateTime(200, 1, 1, 0, 0, 0);
}

// The window is destroyed here, while the object is still a CRKControlKWList. Left to a base
// class's destructor, WM_DESTROY would no longer reach this class's OnDestroy.
CRKControlKWList::~CRKControlKWList() {
  StopWorkers();
  if (GetSafeHwnd()) DestroyWindow();
}

int CRKControlKWList::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  const CRKControlContainerWnd* container = Host();
  CRKEngine5* engine = container ? container->GetEngine() : nullptr;
  if (CRKControlKWListBase::OnCreate(lpCreateStruct) == -1) return -1;
  // The workers are made after the base has created the window, as they take its handle. The top
  // and suggestion lists have one each, the other lists none. Without an engine both pointers stay
  // null, and RefreshTop and RefreshSuggestions then return at once.
  if (engine && m_nIndex == eTop)
    m_pTop = std::make_unique<CRKControlKWListTopNDelegate>(engine, m_hWnd, container->GetDisplayLanguage());
  if (engine && m_nIndex == eSuggestions)
    m_pSuggest = std::make_unique<CRKControlKWListSuggDelegate>(engine, m_hWnd, container->GetDisplayLanguage());
  return 0;
}

// The timers go first, so that none starts a new run after the workers are stopped; the base then
// finishes the window.
void CRKControlKWList::OnDestroy() {
  for (const UINT_PTR timer : {eTimerTop, eTimerSuggest, eTimerSuggestReset, eTimerFilter, eTimerRebuild, eTimerMenu})
    ::KillTimer(m_hWnd, timer);
  m_bRefreshArmed = false;
  StopWorkers();
  CRKControlKWListBase::OnDestroy();
}

// Zeroing the awaited run matters as much as stopping: a finished run's message may already be
// queued, and TakeResult drops it because no run is awaited. The page isn't rebuilt here, so a
// caller that wants the processing text gone must do that.
void CRKControlKWList::StopWorkers() {
  if (m_pTop) m_pTop->Stop();
  if (m_pSuggest) m_pSuggest->Stop();
  m_nAwaitedRun = 0;
  m_bBusy = false;
}

// ---- the change stamp

CRKControlKWList::SStamp CRKControlKWList::StoreStamp() const {
  SStamp stamp;
  const CRKControlContainerWnd* container = Host();
  CRKEngine5* engine = container ? container->GetEngine() : nullptr;
  // Without an engine the stamp goes back before it is marked known, and IsStampChanged treats an
  // unknown stamp as a change.
  if (!engine) return stamp;
  stamp.time = engine->Metabase().LastUpdate();
  stamp.changes = engine->Metabase().ChangeCount();
  stamp.known = true;
  return stamp;
}

// Forgets the store state that the last result was computed for, so that the next IsStampChanged
// reports a change and the result is computed again.
void CRKControlKWList::ResetStamp() {
  m_stamp = SStamp();
  m_stamp.time = COleDateTime(2000, 1, 1, 0, 0, 0);
}

bool CRKControlKWList::IsStampChanged() const {
  const SStamp now = StoreStamp();
  // Two changes within half a second share a time but not a count.
  return !now.known || !m_stamp.known || now.changes != m_stamp.changes || !KWListSameTime(now.time, m_stamp.time);
}

// ---- items and refreshes

void CRKControlKWList::SetItems(const std::vector<VXThesaurus::SHistoryItem>& items) {
  // The other lists show their items in the order given.
  if (m_nIndex != eRecent) {
    m_items = items;
    Rebuild(true);
    return;
  }
  // The newest keywords in their given order, then the whole history by keyword.
  std::vector<VXThesaurus::SHistoryItem> sorted = items;
  // Order is cleared in the sorted copy alone, so a keyword's place in the history has no part in
  // the sort. The leading items below are taken from the untouched input and keep theirs.
  for (VXThesaurus::SHistoryItem& item : sorted) item.Order = 0;
  std::stable_sort(sorted.begin(), sorted.end());
  // The newest items appear twice in the result, once here and once in the sorted part. With fewer
  // than kNewestFirst items the whole input is repeated.
  m_items.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), kNewestFirst)));
  m_items.insert(m_items.end(), sorted.begin(), sorted.end());
  Rebuild(true);
}

// Setting a running timer again restarts it, so quick typing leads to one update after the last
// change. An inactive list just keeps the text, which BuildMarkup reads when the page is next
// made.
void CRKControlKWList::SetFilterText(const CString& strText) {
  if (m_strFilter == strText) return;
  m_strFilter = strText;
  if (m_bActive && GetSafeHwnd()) ::SetTimer(m_hWnd, eTimerFilter, kFilterDelay, nullptr);
}

// The awaited run has to be tested before StopWorkers, which zeroes it. A forced run can start
// while the stamps are equal, as after a category change; if it were stopped without the reset,
// the next activation would find no change and show the old result.
void CRKControlKWList::SetActive(bool bActive) {
  // A run stopped before its end left the store's state untaken.
  if (m_nAwaitedRun) ResetStamp();
  StopWorkers();
  m_bActive = bActive;
  if (!bActive) return;
  if (m_nIndex == eTop)
    RefreshTop(IsStampChanged());
  else if (m_nIndex == eSuggestions)
    RefreshSuggestions(IsStampChanged());
  else
    Rebuild(true);
}

// For lists other than the suggestions this just clears the busy state. The suggestions are
// emptied at once and computed anew after a delay when active; an inactive list computes them on
// its next SetActive, because the stamp was reset.
void CRKControlKWList::Reset() {
  m_bBusy = false;
  if (m_nIndex != eSuggestions) return;
  StopWorkers();
  ResetStamp();
  m_items.clear();
  Rebuild(true);
  if (m_bActive && GetSafeHwnd()) ::SetTimer(m_hWnd, eTimerSuggestReset, kRefreshDelay, nullptr);
}

void CRKControlKWList::RefreshTop(bool bChanged) {
  if (!m_pTop) return;
  // With an unchanged store the worker's last result is shown again, which also applies a new
  // filter text to it.
  if (!bChanged) {
    SetItems(m_pTop->Result());
    return;
  }
  // The stamp is taken before the run starts. If the store changes during the run, the stamp kept
  // with the result is the older one, and the next check asks for another run.
  m_runStamp = StoreStamp();
  m_nAwaitedRun = m_pTop->Start();
  // Start returns 0 when there is no run to await. The page then shows the present items, and
  // m_stamp stays as it was, so a later refresh tries again.
  m_bBusy = m_nAwaitedRun != 0;
  Rebuild(true);
}

// Gathers the IDs of the files around the focused file or the selection in the active file window.
// Overlapping ranges do no harm, as setting a bit twice changes nothing. Without a file window or
// a focused file the vector stays as it came.
void CRKControlKWList::CollectNeighbours(UINT nFocused, CBitVector& neighbours) const {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  VXFileWnd* files = frame ? frame->GetActiveFileWnd() : nullptr;
  if (!files || !nFocused) return;
  const std::vector<VXFileWndItem*>& items = files->GetItems();
  const int count = static_cast<int>(items.size());
  // One and a half times kNeighbours, rounded up: more files are taken before a file than after
  // it. If kNeighbours were 4, this would be (12 + 1) / 2 = 6.
  const int before = (kNeighbours * 3 + 1) / 2;
  // Takes the half-open range from..to, cut to the ends of the list; empty places in the list are
  // skipped but still count as positions.
  const auto take = [&](int from, int to) {
    for (int k = std::max(0, from); k < std::min(count, to); ++k)
      if (items[static_cast<size_t>(k)]) neighbours.Set(items[static_cast<size_t>(k)]->m_nFileID);
  };
  std::vector<VXFileWndItem*> selected;
  files->GetSelectedItems(selected, false);
  // With one file selected or none, the focused file is the centre and is itself in the range.
  // With 4 neighbours and the file at position 20, positions 14 to 23 are taken. A focused file
  // that isn't in the window gives no neighbours.
  if (selected.size() <= 1) {
    const auto focus = std::find_if(items.begin(), items.end(),
                                    [&](const VXFileWndItem* item) { return item && item->m_nFileID == nFocused; });
    if (focus == items.end()) return;
    const int at = static_cast<int>(focus - items.begin());
    take(at - before, at + kNeighbours);
    return;
  }
  int last = -1;
  // With several selected files, the files before each selected one are taken, and those after
  // just the last. With 4 neighbours and positions 10 and 12 selected, that gives 4 to 9, 6 to 11
  // and 13 to 16: position 10 comes in as a neighbour of 12, while 12 itself stays out.
  for (int k = 0; k < count; ++k) {
    if (std::find(selected.begin(), selected.end(), items[static_cast<size_t>(k)]) == selected.end()) continue;
    take(k - before, k);
    last = k;
  }
  if (last >= 0) take(last + 1, last + 1 + kNeighbours);
}

void CRKControlKWList::RefreshSuggestions(bool bChanged) {
  if (!m_pSuggest) return;
  ::KillTimer(m_hWnd, eTimerSuggest);
  ::KillTimer(m_hWnd, eTimerSuggestReset);
  // Both timers are stopped by now, as this one call answers either of them.
  if (!bChanged || kNeighbours <= 0) {
    SetItems(m_pSuggest->Result());
    return;
  }
  CRKControlContainerWnd* container = Host();
  CRKControlKWListSuggDelegate::SInput input;
  // The run's input is collected here, before the start, so that the worker gets its own snapshot
  // of the focused file, keywords, history and neighbours. Synonyms among the current keywords are
  // left out. If the history can't be read, the recent list is empty and the run is still made.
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
  m_runStamp = StoreStamp();
  m_nAwaitedRun = m_pSuggest->Start(std::move(input));
  m_bBusy = m_nAwaitedRun != 0;
  Rebuild(true);
}

// Takes over a finished run. A list has at most one of the two workers, so whichever exists is the
// sender. If run 3 is awaited and the message of run 2 arrives late, it is dropped, and the page
// stays busy until run 3 reports.
void CRKControlKWList::TakeResult(LPARAM nRun) {
  CRKControlKWListDelegate* worker = m_pTop ? static_cast<CRKControlKWListDelegate*>(m_pTop.get())
                                            : static_cast<CRKControlKWListDelegate*>(m_pSuggest.get());
  // A run stopped or overtaken was computed for another state.
  if (!worker || !m_nAwaitedRun || static_cast<ULONG>(nRun) != m_nAwaitedRun) return;
  m_nAwaitedRun = 0;
  m_bBusy = false;
  // The stamp is accepted here and not at the start: a run that never reports must not make the
  // store look unchanged.
  m_stamp = m_runStamp;
  SetItems(worker->Result());
}

// The run number travels in lParam. A worker message that arrives without its worker goes on to
// the base.
LRESULT CRKControlKWList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == CRKControlKWListTopNDelegate::kMessage && m_pTop) ||
      (message == CRKControlKWListSuggDelegate::kMessage && m_pSuggest)) {
    TakeResult(lParam);
    return 0;
  }
  return CRKControlKWListBase::WindowProc(message, wParam, lParam);
}

// Each call starts the delay afresh, so events that follow each other faster than the delay keep
// putting the refresh off until they pause.
void CRKControlKWList::ArmRefresh(UINT_PTR nTimer, UINT nDelay) {
  ::KillTimer(m_hWnd, nTimer);
  ::SetTimer(m_hWnd, nTimer, nDelay, nullptr);
  m_bRefreshArmed = true;
}

void CRKControlKWList::OnFilterTimer() {
  if (m_nIndex == eTop) {
    // With an unchanged store this puts the worker's last result through the new filter; otherwise
    // it starts a run.
    RefreshTop(IsStampChanged());
  } else if (m_nIndex == eSuggestions) {
    ::SetTimer(m_hWnd, IsStampChanged() ? eTimerSuggestReset : eTimerSuggest, kKWListSuggestFilterDelay, nullptr);
    // The shown result follows the text at once; a new one comes later.
    Rebuild(true);
  } else {
    Rebuild(true);
  }
}

// The timers are used as one-shots. The timer is killed before its work, since a popup menu runs
// its own message loop, in which a timer still set would fire again.
void CRKControlKWList::OnTimer(UINT_PTR nIDEvent) {
  ::KillTimer(m_hWnd, nIDEvent);
  // m_bRefreshArmed concerns the refresh timers; the menu's and the filter's leave it as it is.
  if (nIDEvent != eTimerMenu && nIDEvent != eTimerFilter) m_bRefreshArmed = false;
  switch (nIDEvent) {
    case eTimerTop: RefreshTop(IsStampChanged()); break;
    case eTimerSuggest: RefreshSuggestions(IsStampChanged()); break;
    case eTimerFilter: OnFilterTimer(); break;
    case eTimerRebuild: Rebuild(true); break;
    case eTimerMenu: ShowMenu(); break;
    case eTimerSuggestReset: RefreshSuggestions(true); break;
    default: break;
  }
}

// An inactive list ignores the events. SetActive compares the stamps later and so notices what
// changed in the store meanwhile.
void CRKControlKWList::OnAppEvent(const SAppEvent& event) {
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
  const CRKControlContainerWnd* container = Host();
  // The event names the category by its ID in Data1. If it can't be read any more, or has neither
  // keyword flag, the event is dropped.
  CRKEngine5* engine = container ? container->GetEngine() : nullptr;
  CRKGroup5 category;
  if (!engine || engine->GetGroup(event.m_pEvent->Data1(), &category) != CRKGroup5::eResultSuccess ||
      !(category.Flags() & (CRKGroup5::eFlagKeywordRoot | CRKGroup5::eFlagKeywordChild)))
    return;
  // The two lists with a worker need a new computation. For the others a new page is enough, as
  // ItemMarkup asks the engine for the keyword colours each time the page is built.
  if (m_nIndex == eTop)
    ArmRefresh(eTimerTop, kRefreshDelay);
  else if (m_nIndex == eSuggestions) {
    // Which files the current keywords' categories hold changed, not the
    // store, whose unchanged stamp would keep the old suggestions: the run
    // is made whatever the stamp says.
    ::KillTimer(m_hWnd, eTimerSuggest);
    ArmRefresh(eTimerSuggestReset, kCategoryDelay);
  } else
    ArmRefresh(eTimerRebuild, kRebuildDelay);
}

// ---- the page

CString CRKControlKWList::ItemMarkup(const VXThesaurus::SHistoryItem& item, double dBaseSize, bool bSingle,
                                     bool bPaths, bool bGroups) const {
  const CRKControlContainerWnd* host = Host();
  const CRKControlContainerWnd::SPalette palette = host ? host->GetPalette() : CRKControlContainerWnd::SPalette{};
  const CString text = item.Keyword.Value();
  // The plain colour is dimmed while a filter is set. Colours from the engine replace it below,
  // and text and background are replaced independently, each by its own valid flag.
  COLORREF fore = m_strFilter.IsEmpty() ? palette.crControlText : palette.crTextDimmed;
  COLORREF back = palette.crControlBackground;
  if (CRKEngine5* engine = host ? host->GetEngine() : nullptr; bGroups && engine) {
    CRKEngineColors::SColorData colors;
    if (engine->GetKeywordColor(text, colors) == CRKResManager::kErrorSuccess) {
      if (colors.textcolorvalid) fore = colors.textcolor;
      if (colors.backcolorvalid) back = colors.backcolor;
    }
  }
  // The size runs from 0.9 to 1.65 times the base, and numbers above 100 count as 100. With a base
  // of 10 points, 40 gives 9 + 0.4 * 7.5 = 12 points, and 250 gives 16.5.
  const double scaled = dBaseSize * 0.9 + std::min(item.Number, 100) / 100.0 * dBaseSize * 0.75;
  // In a single column all sizes follow the number unless group colours are on. In running text an
  // item with number 0 keeps the plain base size.
  const bool grows = bSingle ? !bGroups : item.Number != 0;
  const CString size = KWListSize(grows ? scaled : dBaseSize);
  const CString hierarchy = m_pOwner ? m_pOwner->HierarchySeparator().Left(1) : CString(u"|");
  // Splits after the last hierarchy separator: with "|", "Places|Norway|Oslo" gives the prefix
  // "Places|Norway|" and the leaf "Oslo". Without a separator in the text, the prefix is empty and
  // the leaf is the whole keyword.
  const int cut = hierarchy.IsEmpty() ? -1 : text.ReverseFind(hierarchy[0]);
  const CString prefix = KWListEscape(cut < 0 ? CString() : text.Left(cut + 1));
  const CString leaf = KWListEscape(cut < 0 ? text : text.Mid(cut + 1));
  const CString separator = KWListEscape(m_pOwner ? m_pOwner->KeywordSeparator() : CString(u";"));
  const CString link = kKWListLinkHead + KWListEscape(item.ID) + u"\"";
  const CString tip = u" ToolTip=\"" + KWListEscape(text) + u"\"";
  const auto run = [&](COLORREF colour, const char16_t* weight) {
    return u"<Run FontSize=\"" + size + u"pt\"" + CString(weight) + u" Foreground=\"" + KWListColor(colour) +
           u"\" Background=\"" + KWListColor(back) + u"\">";
  };
  const COLORREF light = CRKPaintManager::LightenColor(fore, 32);
  // One block per keyword, without a keyword separator, as each stands on its own line. The
  // tooltip with the whole keyword is added when the path is hidden, since "Oslo" alone doesn't
  // tell where it belongs.
  if (bSingle)
    return u"<TextBlock>" + link + (bPaths ? CString() : tip) + u">" + run(light, u"") + (bPaths ? prefix : CString()) +
           leaf + u"</Run></Hyperlink>" + kKWListGap + u"</TextBlock>";
  // In running text the keyword separator follows each leaf. With paths on, the prefix is a darker
  // run and the leaf a bold, lighter one.
  if (!bPaths) return link + tip + u">" + run(light, u"") + leaf + separator + u"</Run></Hyperlink>" + kKWListGap;
  return link + u">" + run(CRKPaintManager::DarkenColor(fore, 32), u"") + prefix + u"</Run> " +
         run(light, u" FontWeight=\"Bold\"") + leaf + separator + u"</Run></Hyperlink>" + kKWListGap;
}

void CRKControlKWList::BuildMarkup() {
  m_strMarkup = kKWListPageHead;
  // m_shown holds the texts that pass the filters below, in page order; while busy it stays empty.
  m_shown.clear();
  const CRKControlContainerWnd* host = Host();
  if (m_bBusy) {
    CRKResManager* resources = CRKResManager::Instance();
    m_strMarkup += u"<TextBlock Cursor=\"Hand\" TextWrapping=\"Wrap\" Foreground=\"" +
                   KWListColor(host ? host->GetPalette().crControlText : RGB(0, 0, 0)) +
                   u"\" VerticalAlignment=\"Center\" HorizontalAlignment=\"Center\">" +
                   KWListEscape(resources ? resources->GetString(kProcessingText) : CString()) + u"</TextBlock>";
  } else if (!m_items.empty()) {
    const DWORD flags = m_pOwner ? m_pOwner->GetPanelFlags() : 0;
    const bool single = (flags & kPanelHistorySingleColumn) != 0;
    const bool paths = (flags & kPanelHistoryPaths) != 0;
    const bool groups = (flags & kPanelGroupColors) != 0;
    const double base = FontPointSize();
    // The filter is trimmed and put in capitals on a copy, so m_strFilter keeps the text as typed.
    CString filter = m_strFilter;
    filter.Trim();
    filter.MakeUpper();
    const CString language = host ? host->GetDisplayLanguage() : CString();
    std::vector<CString> carried;
    // A keyword assigned since the suggestions were made is no suggestion.
    if (m_nIndex == eSuggestions && m_pOwner) m_pOwner->GetKeywords(carried);
    m_strMarkup += single ? CString(u"<StackPanel>")
                          : CString(u"<TextBlock Cursor=\"Hand\" TextWrapping=\"Wrap\" Padding=\"4,2,4,2\">");
    for (const VXThesaurus::SHistoryItem& item : m_items) {
      const CString text = item.Keyword.Value();
      const CString itemLanguage = item.Keyword.LangID();
      // A keyword without a language is shown in every display language.
      if (!itemLanguage.IsEmpty() && itemLanguage != language) continue;
      CString upper = text;
      upper.MakeUpper();
      // The search covers the whole keyword, not just the part on display: "pla" finds
      // "Places|Oslo" even when the page shows "Oslo" alone.
      if (!filter.IsEmpty() && upper.Find(filter) < 0) continue;
      // The carried list is filled for the suggestions alone, so for the other lists this test
      // skips nothing. The comparison is exact, case included.
      if (std::find(carried.begin(), carried.end(), text) != carried.end()) continue;
      m_strMarkup += ItemMarkup(item, base, single, paths, groups);
      m_shown.push_back(text);
    }
    m_strMarkup += single ? u"</StackPanel>" : u"</TextBlock>";
  }
  m_strMarkup += kKWListPageTail;
}

// The pointer leads into m_items and is good only until the items are next replaced; callers copy
// what they need. Where an ID occurs twice, as in the recent list, the first item is taken, which
// has the same keyword.
const VXThesaurus::SHistoryItem* CRKControlKWList::ItemOfLink(CXTPMarkupObject* pSender) const {
  const auto* link = dynamic_cast<CXTPMarkupHyperlink*>(pSender);
  if (!link) return nullptr;
  const CString tag = link->GetTag();
  if (tag.IsEmpty()) return nullptr;
  const auto at = std::find_if(m_items.begin(), m_items.end(),
                               [&](const VXThesaurus::SHistoryItem& item) { return item.ID == tag; });
  return at == m_items.end() ? nullptr : &*at;
}

// The event is marked handled for any hyperlink, also when its item is gone from the list. The
// keyword is copied before it is assigned, as the item pointer doesn't survive a refill of
// m_items.
void CRKControlKWList::OnHyperlinkClick(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) {
  SetFocus();
  if (!dynamic_cast<CXTPMarkupHyperlink*>(pSender)) return;
  if (pArgs) pArgs->SetHandled();
  const VXThesaurus::SHistoryItem* item = ItemOfLink(pSender);
  if (!item || !m_pOwner) return;
  m_strClicked = item->Keyword.Value();
  m_pOwner->AddKeywords(m_strClicked, true, nullptr);
  // The suggestions follow the new keyword.
  if (m_nIndex == eSuggestions && GetSafeHwnd()) ::SetTimer(m_hWnd, eTimerSuggest, kAssignDelay, nullptr);
}

void CRKControlKWList::OnHyperlinkRightButtonUp(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) {
  SetFocus();
  if (!dynamic_cast<CXTPMarkupHyperlink*>(pSender)) return;
  if (pArgs) pArgs->SetHandled();
  m_strClicked.Empty();
  if (const VXThesaurus::SHistoryItem* item = ItemOfLink(pSender)) m_strClicked = item->Keyword.Value();
  if (m_strClicked.IsEmpty()) return;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  // The menu opens from a timer, after this handler has returned, so the cursor's place is kept
  // now; the mouse may have moved by then.
  m_menuPoint = CPoint(cursor.x, cursor.y);
  ::SetTimer(m_hWnd, eTimerMenu, kMenuDelay, nullptr);
}

void CRKControlKWList::OnRButtonDown(UINT nFlags, CPoint point) {
  // A press beside every keyword leaves no keyword for a menu.
  m_strClicked.Empty();
  CRKControlKWListBase::OnRButtonDown(nFlags, point);
}

// ---- the keyword's menu

void CRKControlKWList::ShowMenu() {
  CRKResManager* resources = CRKResManager::Instance();
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  // The clicked keyword is tested again because a press beside the keywords may have emptied it
  // between the click and the timer.
  if (!resources || !frame || m_strClicked.IsEmpty()) return;
  // A favourite is one already.
  const std::vector<LONG> remove{static_cast<LONG>(kCmdFavAdd)};
  resources->TrackPopupMenu(kMenu, frame->GetCommandBars(), m_nIndex == eFavorites ? &remove : nullptr, TPM_RIGHTBUTTON,
                            this, 0, m_menuPoint.x, m_menuPoint.y);
}

// Works on its own copy of the history and returns false when there is no thesaurus, no history or
// no favourite with exactly this text. The list on display isn't refreshed here.
bool CRKControlKWList::RemoveFavorite(const CString& strKeyword) {
  const CRKControlContainerWnd* container = Host();
  VXThesaurus* thesaurus = container ? container->GetThesaurus() : nullptr;
  VXThesaurus::SHistory history;
  if (!thesaurus || !thesaurus->GetHistory(VXThesaurus::VIRTUAL_KEYWORDS, history, CString(), false)) return false;
  const std::vector<VXThesaurus::SHistoryItem>& favorites = history.Items[VXThesaurus::SHistory::eItemFavorite];
  const auto at = std::find_if(favorites.begin(), favorites.end(), [&](const VXThesaurus::SHistoryItem& item) {
    return item.Keyword.Value() == strKeyword;
  });
  if (at == favorites.end()) return false;
  // The item is copied first: a reference into the favourites would be left hanging once the call
  // takes that element out of the same vector.
  history.RemoveFavorite(VXThesaurus::SHistoryItem(*at));
  // Without this the removal would stay in the local copy.
  thesaurus->SetHistory(history);
  return true;
}

LRESULT CRKControlKWList::OnInitMenuPopupMessage(WPARAM wParam, LPARAM /*lParam*/) {
  // The keyword's menu is this list's own: its items are enabled here.
  AfxUpdateMenuItems(reinterpret_cast<HMENU>(wParam), this, FALSE);
  return 0;
}

// Assigning needs a container that can be written to, and removing a favourite needs the
// favourites list. The remaining commands need just a clicked keyword.
void CRKControlKWList::OnUpdateCommandRange(CCmdUI* pCmdUI) {
  const CRKControlContainerWnd* container = Host();
  if (pCmdUI->m_nID == kCmdFavAssign)
    pCmdUI->Enable(container && !container->IsReadOnly() && !m_strClicked.IsEmpty());
  else if (pCmdUI->m_nID == kCmdFavDel)
    pCmdUI->Enable(m_nIndex == eFavorites && !m_strClicked.IsEmpty());
  else
    pCmdUI->Enable(!m_strClicked.IsEmpty());
}

void CRKControlKWList::OnCommandRange(UINT nID) {
  // A copy, because m_strClicked can change while a command runs, for instance through another
  // click.
  const CString text = m_strClicked;
  const CRKControlContainerWnd* container = Host();
  if (text.IsEmpty() || !m_pOwner) return;
  // Set to false by a command that was refused or failed, which the beep at the end reports. The
  // group and query tasks give no result here, so they leave it true.
  bool done = true;
  switch (nID) {
    case kCmdFavAssign:
      // The menu's state may be older than the container's.
      if (!container || container->IsReadOnly()) {
        done = false;
        break;
      }
      m_pOwner->AddKeywords(text, true, nullptr);
      if (m_nIndex == eSuggestions && GetSafeHwnd()) ::SetTimer(m_hWnd, eTimerSuggest, kAssignDelay, nullptr);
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
