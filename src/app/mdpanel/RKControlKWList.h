#pragma once
// CRKControlKWList: one of the four keyword lists on the tabs of the
// keywords window (kind 0 Recent, 1 Top, 2 Favourites, 3 Suggestions), a
// markup page of hyperlinks (CRKControlKWListBase). It shows its items
// filtered by the input line's text and without keywords of another
// language; a click on a keyword assigns it to the chosen files through the
// keywords window, a right click opens the keyword's menu (assign, show in
// or add to the thesaurus, favourites, its category, a query).
// Recent and Favourites show the keyword history's items; Recent shows the
// ten newest first and then the whole history alphabetically. Top and
// Suggestions compute theirs on a worker of their own
// (RKControlKWListDelegates.h) when they are shown and the metadata store
// changed since their last result, when the catalogue's keywords change
// or, for suggestions, when the chosen files change; while a run is under
// way the list shows the processing text.
//
// What always holds:
// - A list takes a worker's result only for the run it started last and
//   still waits for: SetActive, Reset and a newer run drop the run under
//   way (its message, should it come all the same, is ignored), so a list
//   never shows what was computed for other files.
// - The change stamp is the store's modification time and change count
//   taken when a run starts; the list takes it over once that run's result
//   arrives, so a list shown again recomputes only when the store changed
//   (or its last run never ended).
// - A hidden list's worker is stopped, and so is every worker when the
//   window goes; stopping interrupts a query under way.
//
// User-interface thread only; a child of the keywords window's tab area,
// its notices going to the keywords window. Error rule: owner actions that
// fail beep (MB_OK); nothing here throws.
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/mdpanel/RKControlKWListBase.h"
#include "win32/OleDateTime.h"

class CRKControlKeywordsWnd;
class CRKControlKWListTopNDelegate;
class CRKControlKWListSuggDelegate;
struct SAppEvent;

class CRKControlKWList : public CRKControlKWListBase {
 public:
  enum : int { eRecent = 0, eTop = 1, eFavorites = 2, eSuggestions = 3 };

  // Timers: 1 the top list's refresh, 2 and 6 the suggestions', 3 a filter
  // change, 4 a rebuild of the other lists, 5 the keyword's menu.
  enum : UINT_PTR {
    eTimerTop = 1,
    eTimerSuggest = 2,
    eTimerFilter = 3,
    eTimerRebuild = 4,
    eTimerMenu = 5,
    eTimerSuggestReset = 6
  };
  static constexpr UINT kRefreshDelay = 250, kAssignDelay = 500, kCategoryDelay = 1000, kRebuildDelay = 500,
                        kMenuDelay = 100, kFilterDelay = 250;
  // Panel flags of the keywords panel read here: the history shows paths,
  // the history in a single column, keywords in their categories' colours.
  static constexpr DWORD kPanelHistoryPaths = 0x100, kPanelHistorySingleColumn = 0x200, kPanelGroupColors = 0x1000;
  // The keyword's menu and its commands.
  static constexpr LONG kMenu = 40127;
  static constexpr UINT kCmdFavAdd = 45903, kCmdFavDel = 45904, kCmdFavAssign = 45905, kCmdShowInThesaurus = 45906,
                        kCmdAddToThesaurus = 45907, kCmdGotoGroup = 45908, kCmdQuery = 45909;
  // The recent list shows this many of the newest keywords first.
  static constexpr size_t kNewestFirst = 10;
  // Files around the focused one in the file window that count as its
  // neighbours: this many from it onwards, half as many again before it.
  static constexpr int kNeighbours = 10;
  // Two stamps less than half a second apart are the same.
  static constexpr double kStampTolerance = 5.787037037037037e-6;
  static constexpr const char16_t* kProcessingText = u"VXR_MDCONTAINER_PANEL_PROCESSING";

  CRKControlKWList(CRKControlKeywordsWnd* pOwner, int nIndex);
  ~CRKControlKWList() override;
  int GetIndex() const { return m_nIndex; }

  // Replaces the items and rebuilds keeping the scroll position.
  void SetItems(const std::vector<VXThesaurus::SHistoryItem>& items);
  const std::vector<VXThesaurus::SHistoryItem>& GetItems() const { return m_items; }
  // The list's tab page is shown or hidden; both stop the workers.
  void SetActive(bool bActive);
  bool IsActive() const { return m_bActive; }
  // The input line's text; a shown list follows it 250 ms later.
  void SetFilterText(const CString& strText);
  const CString& GetFilterText() const { return m_strFilter; }
  // The owner reloaded the chosen files' keywords: suggestions are made
  // again (250 ms later while shown).
  void Reset() override;
  // A worker's run is under way; the processing text is shown.
  bool IsBusy() const { return m_bBusy; }
  // Changed: a new run (stopping one under way); else the last result.
  void RefreshTop(bool bChanged = true);
  void RefreshSuggestions(bool bChanged = true);
  // Whether the store changed since the last result was taken.
  bool IsStampChanged() const;
  CRKControlKWListTopNDelegate* GetTopWorker() const { return m_pTop.get(); }
  CRKControlKWListSuggDelegate* GetSuggestionWorker() const { return m_pSuggest.get(); }
  void OnAppEvent(const SAppEvent& event) override;

  // ---- the page
  void BuildMarkup() override;
  void OnHyperlinkClick(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) override;
  void OnHyperlinkRightButtonUp(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) override;
  // The keywords of the page's hyperlinks, in order.
  const std::vector<CString>& Shown() const { return m_shown; }
  // The keyword the menu acts on (the hyperlink last clicked).
  const CString& GetClickedKeyword() const { return m_strClicked; }
  // A refresh is waiting on its timer (a change of the catalogue's keywords).
  bool IsRefreshArmedForTesting() const { return m_bRefreshArmed; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnCommandRange(UINT nID);
  void OnUpdateCommandRange(CCmdUI* pCmdUI);
  LRESULT OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  struct SStamp {
    COleDateTime time;
    ULONGLONG changes = 0;
    bool known = false;
  };
  // Stops both workers; the run waited for is dropped.
  void StopWorkers();
  SStamp StoreStamp() const;
  void ResetStamp();
  // The worker's result of the run numbered, when it is the one waited for.
  void TakeResult(LPARAM nRun);
  // The file ids around the focus in the active file window.
  void CollectNeighbours(UINT nFocused, CBitVector& neighbours) const;
  void ArmRefresh(UINT_PTR nTimer, UINT nDelay);
  void OnFilterTimer();
  void ShowMenu();
  // The favourite with the keyword's text leaves the keyword history.
  bool RemoveFavorite(const CString& strKeyword);
  // The item whose id the hyperlink carries; null for none.
  const VXThesaurus::SHistoryItem* ItemOfLink(CXTPMarkupObject* pSender) const;
  CString ItemMarkup(const VXThesaurus::SHistoryItem& item, double dBaseSize, bool bSingle, bool bPaths,
                     bool bGroups) const;

  int m_nIndex;
  bool m_bActive = false;
  bool m_bBusy = false;
  std::unique_ptr<CRKControlKWListTopNDelegate> m_pTop;
  std::unique_ptr<CRKControlKWListSuggDelegate> m_pSuggest;
  std::vector<VXThesaurus::SHistoryItem> m_items;
  CString m_strFilter;
  std::vector<CString> m_shown;
  CString m_strClicked;
  CPoint m_menuPoint;
  bool m_bRefreshArmed = false;
  // The run whose result the list waits for (0: none), and the stamp it
  // started with.
  ULONG m_nAwaitedRun = 0;
  SStamp m_runStamp;
  SStamp m_stamp;
};
