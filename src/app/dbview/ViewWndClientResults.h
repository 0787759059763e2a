#pragma once
// CViewWndClientResults: the client of one Result tab of the database
// client. It keeps its own copy of the query that found its files, the
// result kind (1000 duplicates, 1100 visual, 2000 GPS distance), its number
// (the "[n]" of its caption) and the control id of the tab it was opened
// from; the database client looks that id up again when the tab closes, so
// a source that closed first is never reached.
//
// Its whole area is the file window container (control id 1000, instance
// number owner's index + 8), which loads the query with the kind as its
// argument, under a docking-pane manager for the file window's side panes.
// The client's layout (the shared layout stream, ViewLayoutStream.h) is
// kept per user in the live workspace under
// "views.database.clientlayout.result".
//
// Leaving the tab stores the file window's layout and the client's at once;
// closing it (the window going) stores them once more. Entering it loads
// the query again 250 ms later; a changed file filter while the tab is
// hidden only marks it as needing a reload.
//
// GUI thread only. Nothing here fails; the file window reports a query that
// fails itself.
#include <memory>
#include <vector>

#include "src/app/dbview/ViewWndClientBase.h"

class CRKDPManager;
class CRKQuery;
class VXFileWndContainer;

class CViewWndClientResults : public CViewWndClientBase {
 public:
  static constexpr UINT kIDContainer = 1000;
  static constexpr int kInstanceOffset = 8;
  static constexpr const char16_t* kLayoutKey = u"views.database.clientlayout.result";
  static constexpr int kAppEventFileFilterChanged = 48;

  // The source is the client the search ran in (null: none); its control
  // id is what stays.
  CViewWndClientResults(CViewWndDatabaseClient* pOwner, const CWnd* pSource, const CRKQuery& query, int nKind,
                        int nNumber);
  ~CViewWndClientResults() override;

  // 0 without a source.
  int GetSourceId() const { return m_nSourceId; }
  const CRKQuery& GetQuery() const { return *m_pQuery; }
  int GetKind() const { return m_nKind; }
  int GetNumber() const { return m_nNumber; }

  // ---- CViewWndBase's and CViewWndClientBase's operations
  // The base's handling (a changed file filter marks a reload needed),
  // then the container.
  void OnAppEvent(SAppEvent& event) override;
  // The container stores its layout first, then the client its own.
  void OnStoreWorkspaceData() override;
  void OnSettingsChanged() override;
  VXFileWnd* GetFileWnd() override;
  void ReloadFileWnd(bool bDeferred) override;
  // Entered: loaded, the container told, a deferred reload; left: the
  // container told and both layouts stored. The mark is cleared either way.
  void ActivateClient(bool bActive) override;
  UINT GetFocusedFileId() override;
  // Whether the container gave any; false without a container.
  bool GetSelectedFileIds(std::vector<UINT>& fileIds) override;
  void SelectFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  // ----

  // The container first, then the window of the active side pane, then the
  // client's own map.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  bool NeedsReload() const { return m_bNeedsReload; }
  VXFileWndContainer* GetContainer() const { return m_pContainer.get(); }
  CRKDPManager* GetPaneManager() const { return m_pPaneManager.get(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

 private:
  LRESULT OnPaneNotify(WPARAM wParam, LPARAM lParam);

  int m_nSourceId;
  std::unique_ptr<CRKQuery> m_pQuery;
  int m_nKind;
  int m_nNumber;
  std::unique_ptr<CRKDPManager> m_pPaneManager;
  std::unique_ptr<VXFileWndContainer> m_pContainer;
  bool m_bNeedsReload = false;
};
