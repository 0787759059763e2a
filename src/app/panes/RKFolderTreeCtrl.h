#pragma once
// CRKFolderTreeCtrl: the reusable tree of the database's folders that the
// folder selectors, the folder filter panel and the category formula
// window embed: one root for the database, below it the drives, media and
// folders exactly as the application's folder model (CDBFolderTree) holds
// them. It shows names, friendly names or full top-level paths with file
// counts or sizes (optionally counted within a file set), the folders'
// own colours, online and offline icons and, with the check-box style,
// include and exclude marks; it hides folders by a text filter and by
// storage kind, online state and emptiness. It only shows and marks
// folders: it adds, removes and renames nothing.
//
// The items keep node ids; texts and icons are callbacks, made when an
// item is shown. Online tests never run on the window's thread while it
// paints: the icons show what the probe knows and repaint when its worker
// answers (CRKFolderOnlineProbe); only a load with the offline filter
// waits for a test, each within the probe's time limit.
//
// Settings: CProperties, one container stored per user under
// "fldtree.settings.<name>.<index>"; StoreSettings raises application
// event 39 (posted), and every folder tree reloads its settings and, 500 ms
// later through timer 1, its items with their view state. The model's
// structure events 21, 24 and 25 are gathered by the same timer.
//
// GUI thread only. Error rule: Load and the reactions to application
// events catch every exception, log it with its source and line and leave
// the tree as far as it came; an item whose node left the model shows no
// text and no icon until the next load; a click that cannot mark beeps.
//
// The class is in two files: loading, texts, icons, settings and events
// here (RKFolderTreeCtrl.cpp), the check marks and the view state in
// RKFolderTreeCtrlChecks.cpp.
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "src/app/dbview/RKTreeDropTarget.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/FolderOnlineProbe.h"
#include "src/app/panes/RKObjectTreeBase.h"
#include "src/app/panes/TreeItemState.h"
#include "win32/WinString.h"

class CBitVector;
class CImageList;
class CRKEngine5;
class CRKFolderTreeCtrl;
class VXRMHotKeyManager;
struct SAppEvent;

// The folder tree accepts no drops; while something is dragged over it the
// base scrolls at the edges and opens a hovered item.
class CRKFolderTreeCtrlDropTarget : public CRKTreeDropTarget {
 public:
  explicit CRKFolderTreeCtrlDropTarget(CRKFolderTreeCtrl* pTree);
  ~CRKFolderTreeCtrlDropTarget() override;
};

class CRKFolderTreeCtrl : public CRKObjectTreeBase {
 public:
  enum EStyle : DWORD {
    eStyleCheckBoxes = 0x001,
    eStyleSingleCheck = 0x002,  // marking an item resets every other mark first
    eStyleWithSubFolders = 0x020,
    eStyleExclude = 0x040,
    eStyleCheckDrives = 0x080,
    eStyleCheckMedia = 0x100,
  };
  static constexpr DWORD kDefaultStyle = 0x1E1;
  enum EFilterMode : DWORD { eFilterStartsWith = 0, eFilterContains = 1, eFilterEndsWith = 2, eFilterRegExp = 3 };
  enum EFilterFlag : DWORD {
    eFilterOffline = 0x01,
    eFilterNetwork = 0x02,
    eFilterRemovable = 0x04,
    eFilterEmpty = 0x08,
    eFilterComment = 0x10,  // the text filter and the type-ahead search read the comment
    eFilterNotEmpty = 0x20,
  };
  // The check states are the state image indexes (CRKObjectTreeBase::EStateImage).
  // The icons of the strips 53 (tree icons above 16) and 54.
  enum EIcon : int {
    eIconDatabase = 0,
    eIconFolder = 2,
    eIconFolderOffline = 3,
    eIconFolderPending = 4,
    eIconFolderOpen = 5,
    eIconFolderOpenOffline = 6,
    eIconFolderOpenPending = 7,
    eIconDrive = 8,
    eIconDriveCD = 11,
    eIconDriveNetwork = 14,
    eIconDriveRemovable = 17,
    eIconMedium = 20,
    eIconMediumOffline = 21,
  };
  static constexpr UINT_PTR kReloadTimer = 1;
  static constexpr UINT kReloadDelay = 500;
  static constexpr int kSettingsChangedEvent = 39;

  // The tree's own settings (the database view's folder tree registers the
  // same templates on its own handler).
  class CProperties : public VXPropertyHandler {
   public:
    enum EProperty : int {
      ePropFriendlyNames = 1010,
      ePropFriendlyNamesColor = 1020,
      ePropShowSize = 1030,
      ePropShowCounts = 1040,
      ePropSortMode = 1050,
      ePropShowThumbnails = 1060,
      ePropThumbnailGrayscale = 1070,
      ePropThumbnailSize = 1080,
      ePropThumbnailFillColor = 1090,
      ePropThumbnailFrameColor = 1100,
      ePropTopLevelFullPath = 1110,
      ePropReverseSortOrder = 1120,
    };
    bool GetBool(int id) const;
    COLORREF GetColor(int id) const;
    void SetBool(int id, bool value);
    // The data of the selected choice; 0 when none is selected.
    DWORD GetChoiceData(int id) const;
  };

  // One record per item.
  struct SItemData {
    int CheckState = eStateUnchecked;
    UINT NodeId = 0;
    bool CountsKnown = false;
    __int64 OwnCount = 0, TotalCount = 0, OwnSize = 0, TotalSize = 0;
  };

  explicit CRKFolderTreeCtrl(const CString& strSettingsName);
  ~CRKFolderTreeCtrl() override;

  // Registers the settings' templates with their defaults on the handler.
  static void AddPropertyTemplates(VXPropertyHandler& handler);
  static void LoadSettings(VXPropertyHandler& handler, const CString& strName);
  // Writes every container, then posts application event 39 with the handler.
  static void StoreSettings(VXPropertyHandler& handler, const CString& strName);

  // ---- the virtual operations, after the base's in their slot order
  // The comment with filter flag 0x10, else the shown text.
  CString GetItemText(HTREEITEM hItem) const override;
  virtual void Load(bool bKeepViewState, CBitVector* pCountFilter);
  virtual void ApplyColorsAndImages();
  virtual void SetCountFilter(CBitVector* pCountFilter);
  virtual void SaveViewState(CTreeItemStateMap& states);
  virtual void RestoreViewState(const CTreeItemStateMap& states);
  virtual int OnAppEvent(const SAppEvent& event);
  virtual CRKFolderTreeCtrlDropTarget* CreateDropTarget();
  // ----

  // Never shows folder thumbnails: switches the setting off and the normal icons on.
  void SwitchFolderThumbs(bool bIgnored);
  // The click on a state icon or the space bar on the item.
  void CycleCheck(HTREEITEM hItem);
  // Every mark (4 to 7) back to 2.
  void ResetChecks();
  // The first item of the node type that matches (a drive by name, a medium
  // by its drive's name and serial, a folder by id) takes the state; false
  // when the tree shows no such item.
  bool SetCheckState(int nNodeType, int nState, UINT nFolderId, const CString& strDrive, DWORD dwSerial);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // A control's own window class makes its window before its messages come
  // here, so WM_CREATE's set-up runs once Create has made the window.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // A folder's label by the options: the friendly name (1010), else the
  // path of a folder whose parent is no folder (1110), else the name.
  static CString FolderBaseLabel(const CDBFolderTree::SNode& node, const CProperties& options);
  // "label (own)" for a folder without sub-folders, "label (own / total)"
  // with them: sizes as file sizes, counts as numbers of the user's locale.
  static CString CountedLabel(const CString& base, bool bSizes, bool bHasChildren, __int64 own, __int64 total);
  // What TVN_GETDISPINFO answers for the item.
  CString GetDisplayText(HTREEITEM hItem);
  int GetDisplayIcon(HTREEITEM hItem, bool bExpanded);
  // The item's record, null for none.
  const SItemData* GetItemRecord(HTREEITEM hItem) const;
  int GetCheckState(HTREEITEM hItem) const;
  // The item of the model node (null when the node has none).
  HTREEITEM ItemOfNode(UINT nodeId) const;
  CDBFolderTree::NodePtr NodeOf(HTREEITEM hItem) const;
  CProperties& Properties() { return m_properties; }
  const CString& GetSettingsName() const { return m_strSettingsName; }
  DWORD GetSortMode() const { return m_nSortMode; }
  CRKFolderOnlineProbe* GetOnlineProbe();
  int GetBeepCountForTesting() const { return m_nBeeps; }
  int GetLoadCountForTesting() const { return m_nLoads; }

  // Set by the caller before Load.
  CBitVector* CountFilter = nullptr;  // not owned
  CString FilterText;
  DWORD FilterMode = eFilterContains;
  DWORD FilterFlags = 0;
  DWORD Style = kDefaultStyle;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  // Command bars, hot keys, colours and images, the drop target's registration.
  void SetUpWindow();
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  LRESULT OnOnlineAnswer(WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  struct SItemEntry {
    SItemData Data;
    CDBFolderTree::NodePtr Node;
  };
  using NodePtr = CDBFolderTree::NodePtr;

  CDBFolderTree* Model() const;
  CRKEngine5* Engine() const;
  void Guarded(const std::function<void()>& step, int line);
  void Beep();
  // ---- loading (RKFolderTreeCtrl.cpp)
  void InsertRoot();
  HTREEITEM InsertNode(HTREEITEM hParent, const NodePtr& node, bool bExpand);
  bool HiddenByText(const CDBFolderTree::SNode& node) const;
  bool HiddenByFlags(const CDBFolderTree::SNode& node);
  void ApplyItemColors(HTREEITEM hItem, const CDBFolderTree::SNode& node);
  void RecolorBranch(const NodePtr& node);
  void SortChildrenOf(HTREEITEM hItem);
  // The node's children in the sibling order.
  std::vector<const NodePtr*> SortedChildren(const CDBFolderTree::SNode& node) const;
  SItemEntry& NewEntry(UINT nodeId, HTREEITEM hItem);
  // Every shown item's record, in node order.
  void ForEachEntry(const std::function<void(HTREEITEM, SItemEntry&)>& visit);
  // Friendly names compare only between nodes of one kind.
  static int CompareNodes(const CDBFolderTree::SNode& a, const CDBFolderTree::SNode& b, bool bFriendly, int nMode);
  static int CALLBACK CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
  void ForgetAllItems();
  void CacheSortMode();
  // ---- texts and icons
  CString CountText(HTREEITEM hItem, SItemEntry& entry);
  static CRKFolderOnlineProbe::SProbe VolumeProbe(const NodePtr& volume);
  bool VolumeOnline(const NodePtr& volume);
  bool FolderOnline(const CDBFolderTree::SNode& node);
  // ---- check marks (RKFolderTreeCtrlChecks.cpp)
  SItemEntry* EntryOf(HTREEITEM hItem);
  void SetItemCheck(HTREEITEM hItem, int nState);
  bool HasMarkedDescendant(HTREEITEM hItem) const;
  void UpdateAncestors(HTREEITEM hItem, int nNewState);
  int NextCheckState(HTREEITEM hItem, int nState);
  void NotifyItemChanged();
  // Visits every item, children before their parent.
  void VisitPostOrder(HTREEITEM hItem, const std::function<void(HTREEITEM)>& visit) const;

  CString m_strSettingsName;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  std::unique_ptr<CImageList> m_pNormalImages;
  std::unique_ptr<CImageList> m_pStateImages;
  std::map<HTREEITEM, SItemEntry> m_items;
  // The item and its record of each node, by node id (the model hands ids
  // out densely from 1 at each load): a load of a hundred thousand folders
  // makes no map nodes. A slot without item is a node the tree does not show.
  struct SItemSlot {
    HTREEITEM Item = nullptr;
    SItemEntry Entry;
  };
  std::vector<SItemSlot> m_slots;
  const SItemSlot* SlotOf(HTREEITEM hItem) const;
  std::unique_ptr<CRKFolderTreeCtrlDropTarget> m_pDropTarget;
  CProperties m_properties;
  DWORD m_nSortMode = 0;
  std::unique_ptr<CRKFolderOnlineProbe> m_pOnline;
  int m_nBeeps = 0;
  int m_nLoads = 0;
  bool m_bWindowSetUp = false;
};

// The folder picker of the category formula window: a folder tree of the
// settings name "shared" with a loaded flag for its window; a click on an
// item hands it to the formula window (grouppanel/GroupFormulaPickers.cpp).
class CGFWFolderTree : public CRKFolderTreeCtrl {
 public:
  CGFWFolderTree();
  bool m_bLoaded = false;

 protected:
  void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
