#pragma once
// CViewPaneFoldersTreeProps: the properties sub-pane (0xF100101) of the
// Media & Folders tree pane: the folder tree's focused node in a property
// grid (control id 1000). The database root shows the database file, its
// size and the catalogue's counts; a drive or medium its volume data and
// disk space; a folder its path, names, comment, counts, sizes, state,
// thumbnail and colour coding. A folder's name, friendly name, comment,
// thumbnail and colours are edited in place, each write after an undo
// record (a folder task put on the application's undo stack); the colours
// go to every selected folder and the focused one.
//
// Properties (three sets of CProps, object-property templates of the
// resource file): folder rows in container 0 ("objectproperties.folder.*"),
// drive and medium rows in container 1 ("objectproperties.drive.*"),
// database rows in container 2 ("objectproperties.db.*").
//
// Refreshes: engine events of group 10000 re-show the node 1000 ms after
// the last (timer 1), during a batch of file operations once the batch has
// ended; never while an in-place button's handling runs. While the root is
// shown, the statistics worker (VXVPFTPStatsDelegate, "StatsDelegate")
// reads the statistics every 30 s and posts WM_USER + 100, on which the
// pane re-shows the root. The shown node is found again by its node number
// in the application's folder model (and its key, since numbers restart
// when the model is rebuilt); once it is gone the grid is hidden.
//
// Layout record (CViewPaneGridBase; per user, the live workspace's key
// "views.database.panes.layout.folders.props").
//
// GUI thread only, except the worker, which reads the shown kind (an
// atomic) and posts to the pane's window. Error rule: a refused write shows
// the engine's message (none for the colours), its undo record is taken
// off again and the grid shows the stored values at once (timer 1, 0 ms);
// a folder the engine cannot read leaves the grid as it was; nothing throws.
#include <atomic>
#include <memory>
#include <vector>

#include "base/VXDelegate.h"
#include "base/VXPropertyHandler.h"
#include "engine/core/RKEngine5.h"
#include "src/app/dbview/ViewPaneFoldersTree.h"
#include "src/app/dbview/ViewPaneGridBase.h"

class CDBTreeWnd;
class CRKFolder5;
class CViewPaneFoldersTreeProps;

// The statistics worker: every period while the pane shows the database
// root, the engine's statistics on this thread's own connection, then
// WM_USER + 100 to the pane's window. The connection is released when the
// worker ends. The owner stops it (KillAndWait) before the pane goes.
class VXVPFTPStatsDelegate : public VXDelegate {
 public:
  static constexpr DWORD kPeriod = 30000;

  VXVPFTPStatsDelegate(CViewPaneFoldersTreeProps* pPane, CRKEngine5* pEngine);
  ~VXVPFTPStatsDelegate() override;
  DWORD Invoke() override;

  // Tests: another period for the workers started while it lives.
  class PeriodForTesting {
   public:
    explicit PeriodForTesting(DWORD dwPeriod);
    ~PeriodForTesting();
  };
  // Tests: the rounds that read the statistics, and whether the last
  // worker to end released its connection.
  unsigned RoundsForTesting() const { return m_nRounds.load(); }
  static bool LastReleasedForTesting();

 private:
  CViewPaneFoldersTreeProps* m_pPane;  // not owned
  CRKEngine5* m_pEngine;               // not owned
  HWND m_hWnd;
  DWORD m_dwPeriod;
  std::atomic<unsigned> m_nRounds{0};
};

class CViewPaneFoldersTreeProps : public CViewPaneGridBase, public CViewPaneFoldersTreeNodeView {
 public:
  static constexpr int kPaneId = CViewPaneFoldersTree::kPropsPaneId;
  enum EKind : int { eKindNone = 0, eKindDatabase = 1, eKindDrive = 2, eKindMedium = 3, eKindFolder = 4 };
  enum EProperty : int {
    ePropPath = 10,
    ePropName = 20,
    ePropFriendlyName = 30,
    ePropComment = 40,
    ePropThumbnail = 60,
    ePropColorCoded = 65,
    ePropTextColor = 66,
    ePropBackColor = 67,
    ePropFiles = 70,
    ePropSize = 80,
    ePropSubFolders = 90,
    ePropModified = 100,
    ePropOffline = 110,
    ePropNeedsRescan = 120,
    ePropDriveName = 1000,
    ePropDriveFileSystem = 1010,
    ePropDriveTotal = 1020,
    ePropDriveUsed = 1030,
    ePropDriveFree = 1040,
    ePropDriveAvailable = 1050,
    ePropDriveLabel = 1060,
    ePropDriveSerial = 1070,
    ePropDbName = 2000,
    ePropDbSize = 2010,
    ePropDbFolders = 2020,
    ePropDbFiles = 2030,
    ePropDbCategories = 2040,
    ePropDbManagedSize = 2050,
  };
  enum : int { eContainerFolder = 0, eContainerDrive = 1, eContainerDatabase = 2 };
  enum : UINT_PTR { eTimerRefresh = 1 };
  static constexpr UINT kRefreshDelay = 1000;
  static constexpr UINT kStatsMessage = WM_USER + 100;
  static constexpr DWORD kStopWait = 10000;
  // Own colour bits of a folder's flag word.
  enum : DWORD { eFolderFlagTextColor = 0x4, eFolderFlagBackColor = 0x8 };
  static constexpr const char16_t* kLayoutKey = u"views.database.panes.layout.folders.props";

  // The three property sets; each holds all templates, the pane shows one
  // container of each.
  class CProps : public VXPropertyHandler {
   public:
    explicit CProps(bool bReadOnlyDb);
  };

  CViewPaneFoldersTreeProps(CDBTreeWnd* pTreeWnd, CViewWndClientBase* pClient);
  ~CViewPaneFoldersTreeProps() override;

  // ---- the virtual operations overridden
  int OnAppEvent(const SAppEvent& event) override;
  void StoreWorkspaceData() override { OnStoreWorkspaceData(); }
  // The node (or none) filled into the grid, or the grid hidden.
  void ShowNode(const CDBFolderTree::NodePtr& node) override;
  // ----

  void Reshow();
  // Applies an edited folder value, by its template id.
  void ApplyFolderEdit(VXPropertyXTPGridItem* pItem);
  // The in-place button of 120 cannot be edited while a folder is shown.
  bool CanEditRow(VXPropertyXTPGridItem* pItem);

  int GetShownKind() const { return m_nShownKind.load(); }
  UINT GetShownFolderId() const { return m_nShownFolderId; }
  const CRKEngine5::SStats& GetStats() const { return m_stats; }
  CProps& FolderProps() { return m_folderProps; }
  CProps& DriveProps() { return m_driveProps; }
  CProps& DatabaseProps() { return m_databaseProps; }
  VXVPFTPStatsDelegate* GetStatsWorker() const { return m_pStatsWorker.get(); }
  unsigned GetReshowsForTesting() const { return m_nReshows; }
  // The used and free shares of a disk in percent; a size of 0 divides by 1.
  static void DrivePercents(ULONGLONG nTotal, ULONGLONG nFree, double& dUsed, double& dFree);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  // ---- the display (ViewPaneFoldersTreeProps.cpp)
  void FillDatabase();
  void FillDrive(const CDBFolderTree::NodePtr& node);
  // False when the folder cannot be read: the grid keeps its rows.
  bool FillFolder(const CDBFolderTree::NodePtr& node);
  void FillFolderCounts(const CRKFolder5& folder, CRKEngine5& engine);
  void FillFolderState(const CRKFolder5& folder, bool bReadOnlyDb);
  void FillFolderThumbnail(const CRKFolder5& folder);
  void FillFolderColors(const CRKFolder5& folder, bool bReadOnlyDb);
  void RefreshLater(UINT nDelay);

  // ---- the edits (ViewPaneFoldersTreePropsEdit.cpp)
  bool RecordUndo(UINT nFolderId);
  void Refused(bool bRemoveUndo);
  void EditName(VXProperty& property);
  void EditFolderText(int nId, VXProperty& property);
  void EditColorMode(VXProperty& property);
  void EditColor(int nId, VXProperty& property);
  // The folder's colour mode set and stored; false when the store failed.
  bool StoreColorMode(UINT nFolderId, DWORD dwMode, bool& bStopped);

  CDBTreeWnd* m_pTreeWnd;  // not owned
  std::atomic<int> m_nShownKind{eKindNone};
  UINT m_nShownFolderId = 0;
  UINT m_nShownNodeId = 0;
  CString m_strShownKey;
  CProps m_folderProps;
  CProps m_driveProps;
  CProps m_databaseProps;
  CRKEngine5::SStats m_stats;
  std::unique_ptr<VXVPFTPStatsDelegate> m_pStatsWorker;
  bool m_bPendingRefresh = false;
  // The folder's own files, in order: the values of the thumbnail row.
  std::vector<UINT> m_thumbFiles;
  // Set for the whole press of an in-place button: no refresh meanwhile.
  bool m_bInPlaceButton = false;
  unsigned m_nReshows = 0;
};

// The rule of the pane's grid: the needs-rescan row is never edited while
// a folder is shown; otherwise a row is editable unless read-only.
class PGTPGridValidatorFTP : public VXPropertyXTPGridValidator {
 public:
  PGTPGridValidatorFTP(VXPropertyXTPGrid* pGrid, VXPropertyContainer* pContainer, CViewPaneFoldersTreeProps* pPane)
      : VXPropertyXTPGridValidator(pGrid, pContainer), m_pPane(pPane) {}
  bool CanEdit(VXPropertyXTPGridItem* pItem) override { return m_pPane->CanEditRow(pItem); }
  // A colour row without a value has no colour of its own.
  bool TakesEmptyAsNoValue(VXPropertyXTPGridItem* pItem) override {
    return pItem->GetID() == CViewPaneFoldersTreeProps::ePropTextColor ||
           pItem->GetID() == CViewPaneFoldersTreeProps::ePropBackColor;
  }

 private:
  CViewPaneFoldersTreeProps* m_pPane;
};
