#pragma once
// CRKCollectionTreeCtrl: the reusable tree of the engine's collections
// (bookmarks, flags, colour dots, pins, date collections, ratings, colour
// labels, relations, annotations ...) that the collection selector, the
// collections filter panel and the category formula window embed. It
// walks the collection manager's hierarchy, shows the icons of the
// application's table (CDBCollectionTree) and of the engine's colour-label
// definitions, marks collections with optional check boxes and shows file
// counts that its loader (CRKCollectionTreeCtrlDelegate) brings up to date
// in the background. It only shows and marks collections; it changes none.
//
// Texts: items of the first level (but the bookmarks and protected files)
// show the plain name; the others show "name (?)" until the loader has
// reported their collection, then "name (count)": the files of the
// collection, or those of them in the count filter, intersected when the
// item is drawn. A collection that became stale again shows " (?)" and is
// asked for anew rather than counted on the window's thread.
//
// Options: 0x1 check boxes; 0x2 only mutable collections can be marked;
// 0x4 one mark at a time. Check states are the state images of
// CRKObjectTreeBase: 2 unchecked, 3 something below is marked, 4 marked.
// Structure events of the engine are gathered by timer 1 (500 ms) into one
// reload that keeps expansion, selection, focus and marks.
//
// GUI thread only. Error rule: Load and the reactions to application
// events catch every exception, log it with its source and line and leave
// the tree as far as it came; a click that cannot mark beeps.
//
// The class is in two files: loading, texts, images, the loader's reports
// and the events here (RKCollectionTreeCtrl.cpp), the marks and the view
// state in RKCollectionTreeCtrlChecks.cpp.
#include <functional>
#include <map>
#include <memory>

#include "src/app/panes/RKObjectTreeBase.h"
#include "src/app/panes/TreeItemState.h"
#include "win32/WinString.h"

class CBitVector;
class CImageList;
class CRKCollection;
class CRKCollectionTreeCtrlDelegate;
class CRKEngine5;
class CRKFile;
class VXPIP;
struct SAppEvent;

class CRKCollectionTreeCtrl : public CRKObjectTreeBase {
 public:
  enum EOption : DWORD { eOptionCheckBoxes = 0x1, eOptionMutableOnly = 0x2, eOptionSingleCheck = 0x4 };
  enum EItemFlag : DWORD { eItemMutable = 0x1, eItemHasChildren = 0x2 };
  // The icons of the protected files while they are shown and hidden.
  enum EIcon : int { eIconProtectedShown = 2, eIconProtectedHidden = 3 };
  static constexpr UINT_PTR kReloadTimer = 1;
  static constexpr UINT kReloadDelay = 500;
  static constexpr LONG kIconsSmall = 55, kIconsLarge = 56;
  static constexpr DWORD kWindowStyles = 0x06008027;

  struct SItemData {
    int CollectionId = 0;
    bool CountKnown = false;
    int CheckState = eStateUnchecked;
    DWORD Flags = 0;
  };

  CRKCollectionTreeCtrl();
  ~CRKCollectionTreeCtrl() override;

  // ---- the virtual operations, after the base's in their slot order
  virtual void ApplyColorsAndImages();
  virtual void Load(CBitVector* pCountFilter);
  virtual void SetCountFilter(CBitVector* pCountFilter);
  virtual void StoreLayout(CRKFile& file);
  virtual void LoadLayout(CRKFile& file);
  virtual void Reload(bool bKeepState);
  virtual int OnAppEvent(const SAppEvent& event);
  // ----

  // The first item of the collection takes the state; its ancestors follow.
  void SetCheckState(int nCollectionId, int nState);
  // Every mark (4 and 6) back to 2.
  void ResetChecks();
  // The click on a state icon or the space bar on the item.
  void CycleCheck(HTREEITEM hItem);
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // What TVN_GETDISPINFO answers for the item (asking the loader for a count it lacks).
  CString GetDisplayText(HTREEITEM hItem);
  // The plain name, for the type-ahead search.
  CString GetItemText(HTREEITEM hItem) const override;
  const SItemData* GetItemRecord(HTREEITEM hItem) const;
  int GetCheckState(HTREEITEM hItem) const;
  // The first item of the collection (null for none).
  HTREEITEM ItemOfCollection(int nCollectionId) const;
  // The label images: the no-label image, then one per definition, c x c pixels.
  bool DrawLabelImages(VXPIP& strip, int c) const;
  // The same strip of the engine's definitions in the given colours.
  static bool DrawLabelImages(VXPIP& strip, int c, COLORREF back, COLORREF text, const CRKEngine5& engine);
  int GetLabelImageBase() const { return m_nLabelImageBase; }
  CBitVector* GetCountFilter() const { return m_pCountFilter; }
  CRKCollectionTreeCtrlDelegate* GetLoader() const { return m_pLoader.get(); }
  int GetBeepCountForTesting() const { return m_nBeeps; }
  int GetLoadCountForTesting() const { return m_nLoads; }

  DWORD Options = eOptionCheckBoxes;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void SetUpWindow();
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  LRESULT OnLoaderMsg(WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  CRKEngine5* Engine() const;
  bool DatabaseOpen() const;
  void Guarded(const std::function<void()>& step, int line);
  void Beep();
  // ---- loading (RKCollectionTreeCtrl.cpp)
  void RebuildImageLists();
  void InsertCollection(const CRKCollection& collection, HTREEITEM hParent);
  int IconOf(const CRKCollection& collection) const;
  int LabelIcon(const CString& name) const;
  void ShowProtectedLook(HTREEITEM hItem);
  SItemData* RecordOf(HTREEITEM hItem);
  bool ShowsPlainName(HTREEITEM hItem, int nCollectionId) const;
  CString CountText(const CString& name, SItemData& record);
  // ---- marks (RKCollectionTreeCtrlChecks.cpp)
  void SetItemCheck(HTREEITEM hItem, int nState);
  // A leaf below the item is marked (the walk of CFCC).
  bool HasMarkedLeaf(HTREEITEM hItem);
  void UpdateAncestorChecks(HTREEITEM hItem);
  void NotifyItemChanged();
  void SaveViewState(CTreeItemStateMap& states);
  void RestoreViewState(const CTreeItemStateMap& states);
  // Visits the items below the item (the whole tree for null), children before their parent.
  void VisitPostOrder(HTREEITEM hItem, const std::function<void(HTREEITEM)>& visit) const;

  std::unique_ptr<CImageList> m_pIcons;
  std::unique_ptr<CImageList> m_pStateImages;
  std::map<HTREEITEM, SItemData> m_items;
  // The first item of each collection: the loader's reports find it without a walk.
  std::map<int, HTREEITEM> m_firstItems;
  std::unique_ptr<CRKCollectionTreeCtrlDelegate> m_pLoader;
  CBitVector* m_pCountFilter = nullptr;  // not owned
  int m_nLabelImageBase = 0;
  int m_nBeeps = 0;
  int m_nLoads = 0;
  bool m_bWindowSetUp = false;
};

// The collection picker of the category formula window: no check boxes;
// a click on an item hands it to the formula window (its click and the
// other pickers' are in grouppanel/GroupFormulaPickers.cpp).
class CGFWCollectionTree : public CRKCollectionTreeCtrl {
 public:
  CGFWCollectionTree();
  bool m_bLoaded = false;

 protected:
  void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
