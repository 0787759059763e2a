#pragma once
// CRKTreeBase: what every tree control of the program shares (the folder,
// category and collections trees of the database view, the object pickers,
// the script and thesaurus trees): the toolkit's multi-selection tree with
// command bars of its own and a property handler for the subclass's
// options, a depth-first walk that fills children on demand
// (LoadChildItems), a type-ahead text search with case, whole words,
// wrap-around, a check-back once a second and a cancel flag, a visitor
// walk over existing children, the selected items, and Ctrl with keypad *
// collapsing a whole branch.
//
// Search state: the last found item is forgotten only when the search text
// changes other than in case; a stale handle is harmless, it is only
// compared with the caret. Find cancelled is set when ContinueFind stops a
// search and cleared by the next FindNext; callers select what FindNext
// returns only while it is clear.
//
// GUI thread only. Error rule: the walks answer null for no item, the
// search answers null for no match or a cancelled search; nothing throws.
#include <vector>

#include "base/VXPropertyHandler.h"
#include "ui/XTPCommandBarsFrame.h"
#include "ui/XTPTreeCtrl.h"
#include "win32/WinString.h"

class CRKTreeBase : public CXTPCommandBarsSiteBase<CXTPTreeCtrl>, public VXPropertyHandler {
 public:
  static constexpr ULONGLONG kContinueFindPeriod = 1000;  // ms between two ContinueFind questions

  // The visitor of ForEachItem: false stops the walk.
  class CFECFunctor {
   public:
    virtual ~CFECFunctor() = default;
    virtual bool operator()(CRKTreeBase* pTree, HTREEITEM hItem) = 0;
  };
  // Collapses every item it visits.
  class CFCollapse : public CFECFunctor {
   public:
    bool operator()(CRKTreeBase* pTree, HTREEITEM hItem) override;
  };

  CRKTreeBase() = default;
  ~CRKTreeBase() override;
  CRKTreeBase(const CRKTreeBase&) = delete;
  CRKTreeBase& operator=(const CRKTreeBase&) = delete;

  // ---- the virtual operations, in their slot order
  // The program's command-bar look on the tree's bars; none without bars.
  virtual void UpdateCommandBars();
  // Called before a walk enters the item's children and on every item the
  // search moves to. A tree that fills children on demand loads them once
  // and marks the item TVIS_EXPANDEDONCE.
  virtual void LoadChildItems(HTREEITEM hItem, bool bFlag) { (void)hItem, (void)bFlag; }
  // The find-next step of a find box or of typing: from the item after
  // the last hit while the caret stays on it, else from the caret.
  virtual HTREEITEM FindNext(LPCWSTR lpszText, bool bDown, bool bCaseSensitive, bool bWholeWord);
  // Asked at most once a second while a search runs; false cancels it.
  virtual bool ContinueFind() { return true; }
  virtual HTREEITEM NextItem(HTREEITEM hItem);
  virtual HTREEITEM PrevItem(HTREEITEM hItem);
  // The deepest last descendant of the item (of the last root for none).
  virtual HTREEITEM LastDescendant(HTREEITEM hItem);
  // The first item from the start (null: the caret, else the first root)
  // whose text holds the text, down or up, wrapping once.
  HTREEITEM FindItem(LPCWSTR lpszSearch, BOOL bCaseSensitive = FALSE, BOOL bDownDir = TRUE, BOOL bWholeWord = FALSE,
                     HTREEITEM hItem = nullptr) override;
  // The text the search compares: the label here; trees whose labels
  // carry counts or decorations give the plain name.
  virtual CString GetItemText(HTREEITEM hItem) const { return CTreeCtrl::GetItemText(hItem); }
  // ----

  // Visits the existing children of the item in order (their own children
  // first when recursive); false as soon as the visitor says false.
  bool ForEachItem(HTREEITEM hItem, CFECFunctor& visitor, bool bRecursive);
  // The selected items in selection order; the focused item first when it
  // is not among them and bIncludeFocused.
  void GetSelectedItems(std::vector<HTREEITEM>& items, bool bIncludeFocused) const;
  // The uniform set-up of the program's command bars on the tree's bars.
  static void SetupCommandBars(CXTPCommandBars* pCommandBars);

  HTREEITEM GetLastFoundItem() const { return m_hLastFound; }
  const CString& GetLastSearchText() const { return m_strLastSearch; }
  bool IsFindCancelled() const { return m_bFindCancelled; }

 protected:
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // The walk of FindItem from its start.
  HTREEITEM FindFrom(HTREEITEM hStart, const CString& strSearch, bool bCaseSensitive, bool bDown, bool bWholeWord);
  // The text holds the search text (as a whole word when asked).
  static bool FindMatches(CString strText, const CString& strSearch, bool bWholeWord);
  // Step b of the walk, also inside a branch that loads its children:
  // false once ContinueFind said no (find cancelled set).
  bool FindMayGoOn();
  // The item's children loaded through the hook; false when the running
  // search was cancelled meanwhile.
  bool LoadChildrenOf(HTREEITEM hItem);

  HTREEITEM m_hLastFound = nullptr;
  CString m_strLastSearch;
  bool m_bFindCancelled = false;
  // While FindItem runs: whether this search was stopped (the flag above
  // may still be set from an earlier one), and the tick count last noted.
  bool m_bFinding = false;
  bool m_bRunCancelled = false;
  ULONGLONG m_tFindNoted = 0;
};
