#pragma once
// CThesMgrWndTree: the tree of the thesaurus manager window. It shows one
// entry of the manager's working copy: the entry as the root, its elements
// below it (one item per name of an element: the display language's in
// bold first, the others as "name [code]" in the alternative colour), and
// below an element's first item a folder of its synonyms, then its child
// elements. Children are inserted when an element is first expanded (100 ms
// later; at once while a saved state is put back), so a large entry costs
// what is opened.
//
// The tree keeps one record (SNode) per item it inserted and never changes
// the thesaurus: selection, context menus and label edits are told to the
// manager through the registered message "CThesMgrWndTreeMsg" (wParam the
// code, lParam as listed at ENotify), and the manager decides.
//
// GUI thread only; a child of the manager (control id 100), which owns it.
// Error rule: a missing entry, element or record leaves the tree as it is
// (no entry: an empty tree); exceptions of a rebuild, a removal and the
// layout stream are logged (source "ThesMgrWndTree") and go no further.
#include <map>
#include <memory>

#include "base/VXLangString.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/dbview/RKTreeBase.h"
#include "win32/WinString.h"

class CImageList;

class CRKFile;
class CThesMgrWnd;

class CThesMgrWndTree : public CRKTreeBase {
 public:
  static constexpr UINT kControlID = 100;
  // The strip of the kinds' pictures: 0 the entry, 1 and 2 an element's name
  // in the display and another language, 3 the synonym folder, 4 and 5 a
  // synonym in the display and another language, 6 and 7 a group element's
  // names.
  static constexpr LONG kBitmapID = 96;
  static constexpr UINT_PTR kTimerExpand = 6;
  static constexpr UINT kExpandDelay = 100;
  static constexpr const char16_t* kNotifyMessage = u"CThesMgrWndTreeMsg";

  enum EKind : int { eKindEntry = 0, eKindElem = 1, eKindElemAlt = 2, eKindSynFolder = 3, eKindSyn = 4, eKindSynAlt = 5 };
  // wParam of the notification. 0 and 1: lParam the point in client
  // coordinates (x low, y high word); 2 and 3: the NMTREEVIEW; 4 and 5: the
  // NMTVDISPINFO. A non-zero answer to 2 or 4 refuses; 1 to 5 accepts.
  enum ENotify : int {
    eNotifyRButton = 0,
    eNotifyContextMenu = 1,
    eNotifySelChanging = 2,
    eNotifySelChanged = 3,
    eNotifyBeginEdit = 4,
    eNotifyEndEdit = 5,
  };

  struct SNode {
    int nKind = -1;
    CString strID;  // the entry's id for the root, else the element's
    VXLangString text;
    int nSortType = VXThesaurus::eSortAlphabetical;
    // Where the element stood among its siblings when the item was made: a
    // hint for finding it again, always checked against the id.
    size_t nPlace = static_cast<size_t>(-1);
    // The element's children are in the tree (its expanded-once mark).
    bool bLoaded = false;
    // "%02d%s%s%s" of kind, id, text and language code.
    CString GetKey() const;
  };
  // Flags: 1 expanded, 2 selected, 4 focused, 8 first shown.
  struct SState {
    UINT nFlags = 0;
    UINT nSpare = 0;
  };
  using CStateMap = std::map<CString, SState>;

  explicit CThesMgrWndTree(CThesMgrWnd* pManager);
  ~CThesMgrWndTree() override;
  BOOL Create(const RECT& rect, CWnd* pParent);

  void Reload(bool bKeepState);
  HTREEITEM InsertElement(const VXThesaurus::SElement& element, HTREEITEM hParent, bool bFully);
  void InsertChildren(const VXThesaurus::SElement& element, HTREEITEM hItem, bool bFully);
  void LoadChildren(HTREEITEM hItem, bool bFully);
  const SNode* GetFocusedNode() const;
  int GetFocusedKind() const;
  const SNode* NodeOf(HTREEITEM hItem) const;
  HTREEITEM FindElementItem(const CString& strElemID) const;
  void RemoveItem(HTREEITEM hItem, bool bItself);
  // The item's record takes the new text (its language kept) and the item
  // shows it as its kind does.
  void SetNodeText(HTREEITEM hItem, const CString& strText);
  void SwapWithSibling(HTREEITEM hItem, bool bUp);
  void SaveState(CStateMap& state) const;
  void RestoreState(const CStateMap& state);
  void StoreLayout(CRKFile& stream) const;
  void LoadLayout(CRKFile& stream);

  void SetFindText(const CString& strText);
  const CString& GetFindText() const { return m_strFind; }
  void FindNextMatch();
  // The backward search of the manager's Previous command.
  void FindPreviousMatch();
  void HighlightMatch(bool bOn);
  bool ContinueSearch();
  HTREEITEM GetFoundItem() const { return m_hFound; }

  LRESULT Notify(int nCode, LPARAM lParam);
  // The label as shown: "%s [%s]" for a name or synonym in another language.
  CString GetItemText(HTREEITEM hItem) const override;
  size_t NodeCount() const { return m_nodes.size(); }
  // The text colour an item is drawn in for its kind (CLR_DEFAULT: the tree's).
  COLORREF GetKindColor(HTREEITEM hItem) const;

 protected:
  void LoadChildItems(HTREEITEM hItem, bool bFlag) override { LoadChildren(hItem, bFlag); }
  bool ContinueFind() override { return ContinueSearch(); }

  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
  void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  void OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
  void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
  void OnSelChanging(NMHDR* pNMHDR, LRESULT* pResult);
  void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  HTREEITEM InsertElementAt(const VXThesaurus::SElement& element, HTREEITEM hParent, bool bFully, size_t nPlace);
  // The element of an element item: down from the entry along the places
  // of the items above it, else by a search of the whole copy.
  const VXThesaurus::SElement* ElementOf(HTREEITEM hItem);
  // One call for the item's look: every later change of an item shown
  // makes the view look for it again.
  HTREEITEM InsertNode(HTREEITEM hParent, SNode node, LPCWSTR pszText, int nImage, UINT nState = 0,
                       int nChildren = 0);
  void RestoreItem(HTREEITEM hItem, const CStateMap& state);
  void ShowFound(HTREEITEM hFound);

  CThesMgrWnd* m_pManager;
  // The eight pictures of the kinds (bitmap 96), by EImage.
  std::unique_ptr<CImageList> m_pImages;
  std::map<HTREEITEM, SNode> m_nodes;
  CString m_strFind;
  HTREEITEM m_hFound = nullptr;
  COLORREF m_clrFoundText = CLR_DEFAULT, m_clrFoundBack = CLR_DEFAULT;
  HTREEITEM m_hPendingExpand = nullptr;
  bool m_bRestoring = false;
  CString m_strSynFolder;
};
