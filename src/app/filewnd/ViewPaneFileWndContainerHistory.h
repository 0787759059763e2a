#pragma once
// CViewPaneFileWndContainerHistory: the history side pane (0xF200203). It
// lists the stored history events of the focused file of the file window
// it follows, one row per event (kind, time, name or title, user), within
// the time range the user chose and without the viewed events when asked,
// and lets the user add entries of their own (kind 1000, for one file or
// all selected ones), edit them, delete them and purge old events.
//
// Fills wait for visibility: a hidden pane only notes that it owes one;
// a burst of deferred fills ends in one fill 500 ms after the last (timer
// 1). Adding for several files and purging for several files are all or
// nothing (one transaction of the engine's database).
//
// The settings (format, time range, hide viewed, the report's column
// state) are the pane's properties 1 to 4, stored per database under
// "workspace.<workspace>.filewnd.panels.history.0".
//
// GUI thread only. Error rule: a history that cannot be read leaves the
// report empty; the add and purge members answer false (nothing stored or
// purged) and log; a stored column state that does not read whole is
// logged and the columns keep their widths. Nothing here throws.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "engine/history/RKFileHistory.h"
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"
#include "ui/XTPReportControl.h"

class VXRMHotKeyManager;

class CViewPaneFileWndContainerHistory : public CViewPaneFileWndContainerBase, public VXPropertyHandler {
 public:
  static constexpr UINT kPaneID = VXFileWndPane::ePaneHistory;
  static constexpr UINT kIDReport = 1000;
  static constexpr UINT kFillDelay = 500;
  static constexpr const char16_t* kTitleID = u"VXR_PANEL_FILEWNDCONTAINER_HISTORY";
  static constexpr const char16_t* kSettingsSuffix = u"filewnd.panels.history";
  enum EProperty : int { ePropFormat = 1, ePropTimeRange = 2, ePropHideViewed = 3, ePropReportState = 4 };
  enum ECommand : UINT {
    eCmdEdit = 45955,       // ID_HISTORY_EDIT
    eCmdAdd = 45956,        // ID_HISTORY_ADD
    eCmdDelete = 45957,     // ID_HISTORY_DELETE
    eCmdPurge = 45958,      // ID_HISTORY_PURGE
    eCmdConfigure = 45959,  // ID_HISTORY_CONFIGURE
  };
  static constexpr LONG kContextMenu = 40146;  // ID_MENU_HISTORY_PANEL_CONTEXT
  // The purge dialog's ranges: everything, older than a date, or older
  // than that many days.
  enum EPurgeRange : int { ePurgeEverything = 0, ePurgeBeforeDate = 1 };

  // The report: one record of four items per event; item 0 keeps the
  // event's index in the pane's list.
  class CHistoryReportCtrl : public CXTPReportControl {};

  CViewPaneFileWndContainerHistory();
  ~CViewPaneFileWndContainerHistory() override;

  // The pane's entry point (the file window's mask bit 2 and the pane's own
  // commands): deferred by kFillDelay unless immediate.
  void FillHistory(const std::vector<UINT>& fileIds, UINT nFocusFileId, bool bKeepFocus, bool bImmediate);
  // A user entry for the focused file, or with bAllFiles for every selected
  // file (one transaction: all or none). False when nothing was stored.
  bool AddEntry(const CRKFileHistoryEvent& event, bool bAllFiles);
  // Rewrites a stored event; false when it could not.
  bool EditEntry(const CRKFileHistoryEvent& event);
  // Deletes the focused row's event (kind 1000 only); the focus moves to
  // the row that took its place, or to the new last row.
  bool DeleteFocused();
  // Purges the focused file, or with bAllFiles every selected file (all or
  // nothing); keep-user-entries keeps kinds 1 and 1000, else only kind 1.
  bool Purge(bool bAllFiles, int nRange, const COleDateTime& date, bool bKeepUserEntries);
  bool PurgeFile(UINT nFileId, int nRange, const COleDateTime& date, bool bKeepUserEntries);
  // Whether a command applies now (the update handlers' answers).
  bool IsCommandEnabled(UINT nID);

  void SaveReportState();
  bool RestoreReportState();
  // The property container 0 to and from the per-database settings store.
  bool StoreSettings();
  bool LoadSettings();
  CString SettingsKey() const;

  CHistoryReportCtrl& Report() { return m_report; }
  const std::vector<CRKFileHistoryEvent>& Events() const { return m_events; }
  // The event of a row, or null.
  const CRKFileHistoryEvent* EventOf(CXTPReportRow* pRow) const;
  UINT GetFocusedFileId() const { return m_nFocusedFileId; }
  const std::vector<UINT>& GetSelectedFileIds() const { return m_selectedFileIds; }
  bool IsUpdatePending() const { return m_bPendingUpdate; }
  int FillsForTesting() const { return m_nFills; }
  // Called before each append of AddEntry with its index; false fails it.
  void SetAppendHookForTesting(std::function<bool(size_t)> hook) { m_appendHook = std::move(hook); }

  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  // The menu of its commands (ID_MENU_HISTORY_PANEL_CONTEXT), whose keys
  // it also takes while it has the focus.
  static constexpr LONG kContextMenuID = 40146;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  bool HasContextMenu(UINT nButton) override;
  void ShowContextMenu(UINT nButton) override;
  // How many times the context menu opened (tests).
  int ContextMenusForTesting() const { return m_nContextMenus; }
  void OnPaneShown() override;
  void SetState(int nState) override;
  int OnAppEvent(const SAppEvent& event) override;
  void StoreLayout() override;
  void Reload() override;
  void PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  void RecalcLayout();

 protected:
  UINT HostedControlID() const override { return 0; }
  void CreateHosted() override;
  void OnFocusPending() override;
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  void OnHistoryEdit();
  void OnHistoryAdd();
  void OnHistoryDelete();
  void OnHistoryPurge();
  void OnHistoryConfigure();
  void OnUpdateHistoryCommand(CCmdUI* pCmdUI);
  void OnEditCopy();
  void OnUpdateEditCopy(CCmdUI* pCmdUI);
  // A double click on a row opens it as ID_HISTORY_EDIT does.
  void OnReportDoubleClick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void AddTemplates();
  void AddColumns();
  // Steps of FillHistory.
  __int64 FocusedRowId();
  bool LowerLimit(COleDateTime& limit) const;
  void AddEventRecord(size_t nIndex, std::map<__int64, CString>& users);
  CString UserName(__int64 nUserId, std::map<__int64, CString>& users) const;
  void FocusRowOf(__int64 nRowId);
  void FocusRowAt(int nIndex);
  // Adopts the container's selection and focus and fills at once.
  void AdoptAndFill();
  DWORD ChoiceData(int nProperty) const;
  bool AppendAll(CRKFileHistoryEvent event, const std::vector<UINT>& fileIds);

  CHistoryReportCtrl m_report;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  int m_nContextMenus = 0;
  std::vector<CRKFileHistoryEvent> m_events;
  std::vector<UINT> m_selectedFileIds;
  UINT m_nFocusedFileId = 0;
  bool m_bKeepFocus = false;
  bool m_bPendingUpdate = false;
  int m_nFills = 0;
  std::function<bool(size_t)> m_appendHook;
};
