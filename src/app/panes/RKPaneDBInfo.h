#pragma once
// CRKPaneDBInfo: the docking pane 0xF100004 of the database view that shows
// what the engine does in the background (the activity list at its top,
// CRKActivityWnd) and facts about the open database in a read-only property
// grid below it: file name and size, object counts, cache sizes, idle
// times, the length of the update queue.
//
// Refreshing: a worker (CRKPaneDBInfoDelegate) posts kMsgRefresh every 5 s
// while the update queue holds entries and every 10 s otherwise, only
// while the pane is visible; events of the update queue refresh the
// activity list at once. The cache statistics, which count files on disk,
// are read at most every 10 s for all panes of this class together.
//
// Visibility for the worker: the docking objects belong to the GUI thread,
// so the pane keeps an atomic copy of IsPaneVisible, set on the GUI thread
// whenever a docking notification, an action or a showing of the window may
// have changed it, and once a second by a timer for the changes that tell
// the pane nothing (its container put into its auto-hide strip); the worker
// reads that copy only.
//
// Progress: an activity whose total is not known (0) runs without a
// percent (the bar in its indeterminate form) and without an estimate; a
// known total never gives more than 100 percent.
//
// GUI thread only, but for IsVisibleForWorker. Error rule: an exception of
// a refresh is logged with its source and line and swallowed; the pane
// shows what it showed before.
#include <atomic>
#include <functional>
#include <memory>

#include "base/VXPropertyHandler.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/panes/RKPaneBase.h"

class CRKActivityWnd;
class CRKPaneDBInfoDelegate;
class CXTPPropertyGrid;
class CXTPToolTipContext;

class CRKPaneDBInfo : public CRKPaneBase {
 public:
  static constexpr int kPaneID = 0xF100004;
  static constexpr UINT kGridID = 1000;
  static constexpr UINT kActivityID = 1001;
  // WPARAM 0: refresh the grid and the activities; 1: repaint.
  static constexpr UINT kMsgRefresh = 0x464;
  static constexpr int kMinHelpHeight = 20;
  static constexpr ULONGLONG kCacheReadInterval = 10000;
  // How long a finished kind stays, blank with a full bar.
  static constexpr ULONGLONG kFinishedLinger = 5000;
  static constexpr UINT_PTR kVisibilityTimer = 1;
  static constexpr UINT kVisibilityInterval = 1000;

  // The pane's own settings.
  enum ESetting { eSetDivider = 0, eSetHelpHeight = 1 };
  // The facts of the grid, by property id.
  enum EInfo {
    eInfoContext = 4521,
    eInfoDBIdle = 2501,
    eInfoAppIdle = 2510,
    eInfoQueueEntries = 3000,
    eInfoName = 2000,
    eInfoSize = 2010,
    eInfoFolders = 2020,
    eInfoFiles = 2030,
    eInfoCategories = 2040,
    eInfoManagedSize = 2050,
    eInfoThumbCache = 2060,
    eInfoBlockCounter = 2500,
    eInfoCacheRoot = 4000,
    eInfoCacheFilesPerm = 4010,
    eInfoCacheSizePerm = 4020,
    eInfoCacheFilesTemp = 4030,
    eInfoCacheSizeTemp = 4040,
  };
  // The activity kinds and the update-queue work type each follows.
  enum EKind { eKindAddUpdate = 0, eKindMetaRead = 1, eKindMetaWrite = 3 };

  // The information set: one property per fact, in container 0.
  class CProps : public VXPropertyHandler {
   public:
    CProps();
  };

  CRKPaneDBInfo();
  ~CRKPaneDBInfo() override;

  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  void OnPaneShow() override;
  void SetState(int nState) override;
  int OnAppEvent(const SAppEvent& event) override;
  void StoreWorkspaceData() override;
  void OnSettingsChanged() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

  // Builds the grid (bBuild, or while it is empty) or updates its values.
  void RefreshInfo(bool bBuild);
  void RefreshActivity();
  // +1 an entry or its bar appeared, -1 one went away, 0 nothing of that.
  int UpdateActivity(int nKind);
  void AddActivity(int nKind);
  void LayoutChildren(DWORD dwAnimation);
  void UpdateColors();

  // What the worker reads instead of the docking objects.
  bool IsVisibleForWorker() const { return m_bVisible.load(std::memory_order_acquire); }

  // The percent an activity shows: below 0 when the total is not known.
  static double ActivityPercent(DWORD dwProcessed, DWORD dwTotal);
  // The update-queue work type an activity kind follows.
  static CRKEngineUpdateQueue::EType WorkTypeOf(int nKind);

  CProps& Props() { return m_props; }
  CXTPPropertyGrid& Grid() const { return *m_pGrid; }
  CRKActivityWnd& Activities() const { return *m_pActivities; }
  CRKPaneDBInfoDelegate* Worker() const { return m_pWorker.get(); }
  // Tests: the clock of the activities (0 returns to the tick count), the
  // statistics reads done, and the shared time of the last cache read.
  void SetNowForTesting(ULONGLONG nNow) { m_nNowForTesting = nNow; }
  int InfoReadsForTesting() const { return m_nInfoReads; }
  int ActivityReadsForTesting() const { return m_nActivityReads; }
  static void ForgetCacheReadForTesting();

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  void OnSetFocus(CWnd* pOldWnd);
  void OnShowWindow(BOOL bShow, UINT nStatus);
  void OnTimer(UINT_PTR nIDEvent);
  LRESULT OnRefreshMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  ULONGLONG Now() const;
  CRKEngine5* Engine() const;
  void UpdateVisibleFlag();
  void Guarded(const std::function<void()>& step, int line);
  void ReadStatistics();
  void SetInfoValues();
  void ShowInfoValues(bool bBuild);
  CString InfoText(int nID) const;
  // Step 2 of UpdateActivity: the kind's work stopped.
  int FadeActivity(int nKind);
  // Step 3: the kind's work runs.
  int ShowActivity(int nKind, const CRKEngineUpdateQueue::STypeStats& record);
  void LoadSettings();

  VXPropertyHandler m_settings;
  std::unique_ptr<CXTPPropertyGrid> m_pGrid;
  CProps m_props;
  CRKEngine5::SStats m_stats;
  CRKEngineUpdateQueue::SStats m_queueStats;
  CRKCacheManager::SStats m_cacheStats;
  std::unique_ptr<CXTPToolTipContext> m_pToolTips;
  std::unique_ptr<CRKActivityWnd> m_pActivities;
  bool m_bRecountCache = false;
  std::unique_ptr<CRKPaneDBInfoDelegate> m_pWorker;
  std::atomic<bool> m_bVisible{false};
  ULONGLONG m_nNowForTesting = 0;
  int m_nInfoReads = 0;
  int m_nActivityReads = 0;
};
