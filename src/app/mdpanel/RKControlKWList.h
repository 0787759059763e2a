#pragma once
// CRKControlKWList: one of the four keyword lists on the tabs of the
// keywords window (index 0 Recent, 1 Top, 2 Favourites, 3 Suggestions). It
// shows its items filtered by the editor's text; a double click adds the
// item's keyword to the chosen files through the keywords window, a right
// click opens the keyword's menu (assign, show in or add to the thesaurus,
// favourites, its category, a query).
// Recent and Favourites show the keyword history's items; Recent shows the
// ten newest first and then the whole history alphabetically. Top and
// Suggestions compute theirs on a worker of their own
// (RKControlKWListDelegates.h) whenever they are shown, the catalogue's
// keywords change or, for suggestions, the chosen files' keywords do; while
// a run is under way the list shows the processing text, and it takes the
// result of the run it started last only. A hidden list's worker is
// stopped, and so is every worker when the window goes.
//
// User-interface thread only; a child of the keywords window's tab area,
// its notices going to the keywords window. Nothing here throws.
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "engine/metabase/VXThesaurus.h"
#include "ui/AfxWin.h"

class CRKControlKeywordsWnd;
class CRKControlKWListTopNDelegate;
class CRKControlKWListSuggDelegate;
struct SAppEvent;

class CRKControlKWList : public CWnd {
 public:
  enum : int { eRecent = 0, eTop = 1, eFavorites = 2, eSuggestions = 3 };
  static constexpr int kRowHeight = 18;

  // Timers: 1 the top list's refresh, 2 and 6 the suggestions', 4 a
  // rebuild of the other lists, 5 the keyword's menu.
  enum : UINT_PTR { eTimerTop = 1, eTimerSuggest = 2, eTimerRebuild = 4, eTimerMenu = 5, eTimerSuggestReset = 6 };
  static constexpr UINT kRefreshDelay = 250, kAssignDelay = 500, kCategoryDelay = 1000, kRebuildDelay = 500,
                        kMenuDelay = 100;
  // The keyword's menu and its commands.
  static constexpr LONG kMenu = 40127;
  static constexpr UINT kCmdFavAdd = 45903, kCmdFavDel = 45904, kCmdFavAssign = 45905, kCmdShowInThesaurus = 45906,
                        kCmdAddToThesaurus = 45907, kCmdGotoGroup = 45908, kCmdQuery = 45909;
  // The recent list shows this many of the newest keywords first.
  static constexpr size_t kNewestFirst = 10;
  // Files around the focused one in the file window that count as its
  // neighbours: this many from it onwards, half as many again before it.
  static constexpr int kNeighbours = 10;

  CRKControlKWList(CRKControlKeywordsWnd* pOwner, int nIndex);
  ~CRKControlKWList() override;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetIndex() const { return m_nIndex; }

  void SetItems(const std::vector<VXThesaurus::SHistoryItem>& items);
  const std::vector<VXThesaurus::SHistoryItem>& GetItems() const { return m_items; }
  // The shown texts made again from the items (and, for suggestions, the
  // owner's keywords).
  void Reload();
  void Refresh(bool bRecalc);
  void SetFilter(const CString& strFilter);
  void Activate(bool bActive);
  bool IsActive() const { return m_bActive; }
  // The owner reloaded the chosen files' keywords: suggestions are made
  // again (250 ms later while shown).
  void Reset();
  // A worker's run is under way; the processing text is shown.
  bool IsBusy() const { return m_bBusy; }
  // Stops the worker and starts it again, showing the processing text.
  void RefreshTop();
  void RefreshSuggestions();
  CRKControlKWListTopNDelegate* GetTopWorker() const { return m_pTop.get(); }
  CRKControlKWListSuggDelegate* GetSuggestionWorker() const { return m_pSuggest.get(); }
  void OnAppEvent(const SAppEvent& event);
  // The texts shown now, in order.
  const std::vector<CString>& Shown() const { return m_shown; }
  // The keyword the menu acts on (the row last clicked with the right button).
  const CString& GetClickedKeyword() const { return m_strClicked; }
  // A refresh is waiting on its timer (a change of the catalogue's keywords).
  bool IsRefreshArmedForTesting() const { return m_bRefreshArmed; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnTimer(UINT_PTR nIDEvent);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnRButtonUp(UINT nFlags, CPoint point);
  void OnCommandRange(UINT nID);
  void OnUpdateCommandRange(CCmdUI* pCmdUI);
  LRESULT OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  void StopWorkers();
  // The worker's result of the run numbered, when it is the last started.
  void TakeResult(LPARAM nRun);
  // The file ids around the focus in the active file window.
  void CollectNeighbours(UINT nFocused, CBitVector& neighbours) const;
  // The shown row under the point, -1 when none.
  int RowAt(CPoint point) const;
  void ArmRefresh(UINT_PTR nTimer, UINT nDelay);
  void ShowMenu();
  // The favourite with the keyword's text leaves the keyword history.
  bool RemoveFavorite(const CString& strKeyword);

  CRKControlKeywordsWnd* m_pOwner;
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
};
