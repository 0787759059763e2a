#pragma once
// CRKGroupTreeCtrl: the reusable tree of the database's categories that the
// filter panels, the category selector, the category formula window and
// the category panel embed: the "@All" root, the builder group, the
// keywords and every other category as the application's category model
// (CDBGroupTree) holds them, with icons by kind, file counts (own and
// calculated, optionally within a file set), the categories' own colours
// and, with a check-box style, include, exclude and second-mode marks.
//
// With thousands of keywords the tree must open at once: a branch is
// loaded when it is first opened (100 ms after the request, a whole branch
// at once); only a text filter, the emptiness filter or style 0x40 load
// everything. Marks of categories in branches not yet loaded are kept by
// category id, so a filter built from them sees every mark.
//
// The items keep node ids as their data; texts and icons are callbacks.
// The parent hears of selection and content changes through a 500 ms timer
// ("CRKGroupTreeCtrlMsg", wParam 0) and of every changed mark at once
// (TVN_ITEMCHANGEDW, then the same message with wParam 2).
//
// Settings: CProperties, one container stored per user under
// "cattree.settings.<name>.<index>"; StoreSettings posts application
// event 38 and every category tree reloads its settings and its items.
//
// GUI thread only. Error rule: Load, the layouts and the reactions to
// application events catch every exception, log it with its source and
// line and leave the tree as far as it came.
//
// The class is in two files: loading, texts, icons, selection, layouts,
// settings and events here (RKGroupTreeCtrl.cpp), the marks in
// RKGroupTreeCtrlChecks.cpp.
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "src/app/dbview/RKTreeDropTarget.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/panes/RKObjectTreeBase.h"
#include "src/app/panes/TreeItemState.h"
#include "win32/WinString.h"

class CBitVector;
class CImageList;
class CRKEngine5;
class CRKFile;
class CRKGroupTreeCtrl;
class VXRMHotKeyManager;
struct SAppEvent;

// The category tree accepts no drops; while something is dragged over it
// the base scrolls at the edges and opens a hovered item.
class CRKGroupTreeCtrlDropTarget : public CRKTreeDropTarget {
 public:
  explicit CRKGroupTreeCtrlDropTarget(CRKGroupTreeCtrl* pTree);
  ~CRKGroupTreeCtrlDropTarget() override;
};

class CRKGroupTreeCtrl : public CRKObjectTreeBase {
 public:
  using NodePtr = CDBGroupTree::NodePtr;
  enum EStyle : DWORD {
    eStyleChecks = 0x1,
    eStyleSecondMode = 0x2,
    eStyleSecondModeOther = 0x4,  // second mode with state 9
    eStyleWithSubCategories = 0x8,
    eStyleExclude = 0x10,
    eStyleSecondModeShort = 0x20,  // 2 -> 8 -> 2
    eStyleLoadAll = 0x40,
    eStyleEditLabels = 0x100,
    eStyleHideSystem = 0x200,
    eStyleHideDataDriven = 0x400,
    eStyleHideKeywordRoots = 0x800,
    eStyleCheckAll = 0x2000,
    eStyleCheckSystem = 0x4000,
    eStyleCheckDataDriven = 0x8000,
    eStyleCheckSealed = 0x10000,
    eStyleSingleCheck = 0x20000,
    eStyleCheckKeywordRoots = 0x40000,
    eStyleCheckKeywords = 0x80000,
    eStyleCheckAliases = 0x100000,
  };
  static constexpr DWORD kDefaultStyle = 0x19;
  enum EFilterMode : DWORD { eFilterStartsWith = 0, eFilterContains = 1, eFilterEndsWith = 2, eFilterRegExp = 3 };
  enum EFilterFlag : DWORD { eFilterEmpty = 0x01, eFilterDescription = 0x02 };
  // The icons of the strips 57 (tree icons above 16) and 58.
  enum EIcon : int {
    eIconAll = 0,
    eIconCategory = 1,
    eIconFormula = 2,
    eIconBuilder = 3,
    eIconDataDriven = 4,
    eIconDataDrivenPending = 5,
    eIconSealed = 6,
    eIconSealedFormula = 7,
    eIconFormulaError = 8,
    eIconKeywords = 13,
    eIconKeywordsPending = 14,
    eIconKeyword = 15,
    eIconKeywordPending = 16,
    eIconAlias = 17,
    eIconAliasSealed = 18,
  };
  static constexpr UINT_PTR kNotifyTimer = 5, kExpandTimer = 6, kReloadTimer = 7;
  static constexpr UINT kNotifyDelay = 500, kExpandDelay = 100, kReloadDelay = 1000;
  static constexpr int kSettingsChangedEvent = 38;
  // wParam of "CRKGroupTreeCtrlMsg".
  enum ENotify : WPARAM { eNotifyChanged = 0, eNotifyCheck = 2 };
  // lParam of the message with wParam 2.
  struct SCheckChange {
    HTREEITEM Item = nullptr;
    int OldState = 0;
    int NewState = 0;
  };

  class CProperties : public VXPropertyHandler {
   public:
    enum EProperty : int { ePropSortMode = 2020, ePropShowCounts = 2030 };
    bool GetBool(int id) const;
    void SetBool(int id, bool value);
    // The data of the selected choice; 0 when none is selected.
    DWORD GetChoiceData(int id) const;
  };

  struct SItemRecord {
    int CheckState = eStateUnchecked;
    NodePtr Node;
  };

  explicit CRKGroupTreeCtrl(const CString& strSettingsName);
  ~CRKGroupTreeCtrl() override;

  // The message registered for the parent's notifications.
  static UINT NotifyMessage();
  static void AddPropertyTemplates(VXPropertyHandler& handler);
  static void LoadSettings(VXPropertyHandler& handler, const CString& strName);
  // Writes every container, then posts application event 38 with the handler.
  static void StoreSettings(VXPropertyHandler& handler, const CString& strName);

  // What every category tree shows and orders by, for one node: the icon of
  // its kind and flags; the label with its counts (known counts only: the
  // caller computes them first); the sibling order of the sort mode (names
  // by the comparison mode, negative sequences first, with bit 0x8000 the
  // sequences first, ties by name).
  static int NodeIcon(const CDBGroupTree::SNode& node);
  static CString CountsLabel(const CDBGroupTree::SNode& node);
  static int CompareNodes(const CDBGroupTree::SNode& a, const CDBGroupTree::SNode& b, DWORD sortMode);

  // Stores the style; with a window the colours and images anew (no reload).
  void SetStyle(DWORD dwStyle);
  const SItemRecord* FindItemRecord(HTREEITEM hItem) const;
  // The item of the category; null when its branch is not loaded.
  HTREEITEM FindItemById(UINT categoryId) const;

  // ---- the virtual operations, after the base's in their slot order
  void LoadChildItems(HTREEITEM hItem, bool bFlag) override { LoadChildren(hItem, bFlag); }
  virtual void LoadChildren(HTREEITEM hItem, bool bWholeSubTree);
  // The name with filter flag 0x02, else the shown text.
  CString GetItemText(HTREEITEM hItem) const override;
  virtual void StoreLayout(CRKFile* pFile);
  virtual void LoadLayout(CRKFile* pFile);
  virtual void Load(bool bKeepViewState, CBitVector* pCountFilter, UINT nRootId);
  virtual void ApplyColors();
  virtual void LoadAccelerators();
  virtual void SetCountFilter(CBitVector* pCountFilter);
  virtual void ShowCounts(bool bShow);
  virtual void SaveViewState(CTreeItemStateMap& states);
  virtual void RestoreViewState(const CTreeItemStateMap& states);
  virtual void SelectGroups(const std::vector<UINT>& categoryIds, bool bMakeVisible);
  virtual void GetSelectedGroups(std::vector<NodePtr>& nodes, bool bTopmostOnly, bool bWithoutSpecial);
  virtual void GetSelectedIds(std::vector<UINT>& ids, bool bTopmostOnly, bool bWithoutSpecial);
  virtual void GetGroupsInState(std::vector<NodePtr>& nodes, int nState, bool bWithoutSpecial);
  virtual bool IsSortBySequence() const;
  virtual HTREEITEM FindFirstItemOf(const std::vector<UINT>& categoryIds);
  virtual int OnAppEvent(const SAppEvent& event);
  // 1 refuses editing, 0 allows it.
  virtual void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  virtual void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  virtual CRKGroupTreeCtrlDropTarget* CreateDropTarget();
  virtual void ToggleCheck(HTREEITEM hItem);
  // ----

  // Stores the mark by id; shows it on the item, or "marked below" on the
  // nearest loaded ancestor of a category whose branch is not loaded.
  void SetCheckState(UINT categoryId, int nState);
  // SetCheckState for many categories at once: the ancestors' "marked
  // below" states are worked out once at the end, not per category.
  void SetCheckStates(const std::vector<std::pair<UINT, int>>& states);
  // Every shown mark (4 to 9) back to 2; stored marks of unloaded branches stay.
  void ResetCheckStates();
  int GetCheckState(HTREEITEM hItem) const;
  // The stored mark of the category, 0 when none.
  int GetStoredCheckState(UINT categoryId) const;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // What TVN_GETDISPINFO answers for the item.
  CString GetDisplayText(HTREEITEM hItem);
  int GetDisplayIcon(HTREEITEM hItem);
  NodePtr NodeOf(HTREEITEM hItem) const;
  // The node of the caret item (the focused one in multi-selection); null without.
  NodePtr GetSelectedNode() const;
  CProperties& Properties() { return m_properties; }
  DWORD GetSortMode() const { return m_nSortMode; }
  UINT GetRootId() const { return RootId; }
  HTREEITEM GetPendingExpandForTesting() const { return m_hPendingExpand; }
  int GetBeepCountForTesting() const { return m_nBeeps; }
  int GetLoadCountForTesting() const { return m_nLoads; }

  // Set by the owner before Load.
  CBitVector* CountFilter = nullptr;  // not owned
  CString FilterText;
  DWORD FilterMode = eFilterContains;
  DWORD FilterFlags = 0;
  DWORD Style = kDefaultStyle;
  UINT RootId = 0;

 protected:
  // The tree's own hot keys, for subclasses that load other ones.
  VXRMHotKeyManager* HotKeys() const { return m_pHotKeys.get(); }
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void SetUpWindow();
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  void OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
  void OnBeginLabelEditMsg(NMHDR* pNMHDR, LRESULT* pResult) { OnBeginLabelEdit(pNMHDR, pResult); }
  void OnEndLabelEditMsg(NMHDR* pNMHDR, LRESULT* pResult) { OnEndLabelEdit(pNMHDR, pResult); }
  DECLARE_MESSAGE_MAP()

 private:
  CDBGroupTree* Model() const;
  CRKEngine5* Engine() const;
  void Guarded(const std::function<void()>& step, int line);
  void Beep();
  bool ChecksShown() const { return (Style & (eStyleChecks | eStyleSecondMode | eStyleSecondModeOther)) != 0; }
  void StartTimer(UINT_PTR id, UINT delay);
  // ---- loading (RKGroupTreeCtrl.cpp)
  HTREEITEM InsertNode(HTREEITEM hParent, const NodePtr& node, bool bExpand, bool bWholeSubTree);
  bool Skipped(const CDBGroupTree::SNode& node) const;
  bool HiddenByText(const CDBGroupTree::SNode& node) const;
  void ApplyItemColors(HTREEITEM hItem, const CDBGroupTree::SNode& node);
  void RecolorBranch(HTREEITEM hItem);
  void SortChildrenOf(HTREEITEM hItem);
  void MarkHasChildren(HTREEITEM hItem, bool bHas);
  static int CALLBACK CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
  void ForgetAllItems();
  // The records of the item and its descendants leave the lists.
  void ForgetRecords(HTREEITEM hItem);
  void RemoveItem(HTREEITEM hItem, bool bKeepTreeItem);
  void CacheSortMode();
  void RestoreWalk(HTREEITEM hItem, const CTreeItemStateMap& states);
  bool IsSpecial(const CDBGroupTree::SNode& node) const;
  // ---- marks (RKGroupTreeCtrlChecks.cpp)
  SItemRecord* RecordOf(HTREEITEM hItem);
  void ShowCheck(HTREEITEM hItem, int nState);
  bool Permitted(const CDBGroupTree::SNode& node) const;
  bool HasMarkedDescendantItem(HTREEITEM hItem) const;
  static bool HasStoredMarkBelow(const CDBGroupTree::SNode& node, const std::unordered_map<UINT, int>& states);
  void UpdatePartialStates(HTREEITEM hItem);
  void RefreshPartialStates();
  bool RefreshWalk(HTREEITEM hItem, bool bUnloaded);
  bool HasUnloadedMarks() const;
  bool HasMarkedItemBelow(HTREEITEM hItem) const;
  void NotifyCheck(HTREEITEM hItem, int nOld, int nNew, UINT oldBits);

  CString m_strSettingsName;
  CProperties m_properties;
  DWORD m_nSortMode = 0;
  std::unique_ptr<CImageList> m_pNormalImages;
  std::unique_ptr<CImageList> m_pStateImages;
  std::map<HTREEITEM, SItemRecord> m_items;
  std::unordered_map<UINT, HTREEITEM> m_idToItem;
  std::unordered_map<UINT, int> m_idToState;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  std::unique_ptr<CRKGroupTreeCtrlDropTarget> m_pDropTarget;
  HTREEITEM m_hPendingExpand = nullptr;
  HTREEITEM m_hEdited = nullptr;
  bool m_bLayout = false;
  bool m_bBulk = false;
  bool m_bWindowSetUp = false;
  int m_nBeeps = 0;
  int m_nLoads = 0;
};

// The category picker of the category formula window: a category tree of
// the settings name "shared" with the four option bits 0x1E000 and no
// check boxes, and a loaded flag for its window; a click on an item hands
// it to the formula window (grouppanel/GroupFormulaPickers.cpp).
class CGFWGroupTree : public CRKGroupTreeCtrl {
 public:
  static constexpr DWORD kPickerStyle = 0x1E000;
  CGFWGroupTree() : CRKGroupTreeCtrl(u"shared") {}
  bool m_bLoaded = false;

 protected:
  void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
