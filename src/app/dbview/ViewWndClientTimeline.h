#pragma once
// CViewWndClientTimeline: the Timeline tab of a database client. The user
// picks dates in the timeline; the client turns the chosen nodes into one
// file group and hands it to its file window container (kind 7, timeline).
//
// Children: its own docking-pane manager with the timeline pane
// (CViewPaneTimelineCtrl, 0xF100400, docked left, neither closable nor
// floatable; its window made on the pane's first show), and the container
// (control id 1000, instance number owner's index + 7) in the rest of the
// client area. The client's layout (the shared layout stream,
// ViewLayoutStream.h) is kept per user in the live workspace under
// "views.database.clientlayout.timeline".
//
// The group handed over, named "VXR_PANEL_FILEWNDCONTAINER_MULTISEL_NAME"
// and described "..._DESC", origin id the first chosen node's id (0 for
// none). The chosen nodes are the selected ones and the focused one. With
// the file window's groups hidden it holds the union of the chosen nodes'
// files (100.0), named by the node's qualified name ("2005\May") and
// described by its description when one top node is chosen. With them
// shown each chosen top node becomes a group (one alone is the root group
// itself) named by its qualified name, holding the node's own files and one
// group per child down to the window's group depth (0: all), where a group
// takes every file under its node.
//
// Reloads: a selection or focus change arms timer 1 (250 ms, re-armed by
// each change), so a burst of clicks gives one reload 250 ms after the
// last; an expansion does so only while groups are shown. A change while
// another tab is selected only marks the client as needing a reload;
// activating the tab reloads. While a reload builds and loads the group
// the engine's update queue is held off.
//
// GUI thread only. Error rule: without a timeline pane or container a
// reload hands nothing over; a chosen node whose engine node is gone adds
// no files. Errors of a reload are logged (source "ViewWndClientTimeline")
// and swallowed. Nothing throws.
#include <memory>
#include <vector>

#include "src/app/dbview/ViewWndClientBase.h"

class CBitVector;
class CRKDPManager;
class CRKFileGroup;
class CTimelineWnd;
class CTimelineWndNode;
class CViewPaneTimelineCtrl;
class CXTPDockingPane;
class VXFileWndContainer;

class CViewWndClientTimeline : public CViewWndClientBase {
  DECLARE_DYNAMIC(CViewWndClientTimeline)

 public:
  static constexpr UINT kIDContainer = 1000;
  static constexpr int kInstanceOffset = 7;
  static constexpr int kContentKind = 7;
  static constexpr const char16_t* kLayoutKey = u"views.database.clientlayout.timeline";
  static constexpr double kFileValue = 100.0;
  static constexpr int kAppEventFileFilterChanged = 48;

  explicit CViewWndClientTimeline(CViewWndDatabaseClient* pOwner);
  ~CViewWndClientTimeline() override;

  // ---- CViewWndBase's and CViewWndClientBase's operations
  // The base's handling (a changed file filter marks a reload needed), then
  // the timeline pane and the container, each when it exists.
  void OnAppEvent(SAppEvent& event) override;
  void OnStoreWorkspaceData() override;
  void OnSettingsChanged() override;
  VXFileWnd* GetFileWnd() override;
  void ReloadFileWnd(bool bDeferred) override;
  // Active: loaded, the pane and the container told, then a deferred
  // reload; the needs-reload mark is cleared either way.
  void ActivateClient(bool bActive) override;
  UINT GetFocusedFileId() override;
  bool GetSelectedFileIds(std::vector<UINT>& fileIds) override;
  void SelectFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  // The file's day focused and the file window loaded with it, the file
  // selected; false (nothing selected) when no day holds the file.
  bool GotoFile(UINT nFileId) override;
  // ----

  // The group a reload hands over for the chosen top nodes, grouped down
  // to the group depth or flat (see above), the timeline's lock taken once;
  // its origin id the first node's, 0 for none.
  // pFiles, when given, receives the whole tree's set of files, gathered
  // as the groups are filled.
  std::unique_ptr<CRKFileGroup> BuildGroup(const std::vector<CTimelineWndNode*>& top, bool bGrouped,
                                           int nGroupDepth, CBitVector* pFiles = nullptr) const;

  bool NeedsReload() const { return m_bNeedsReload; }
  CViewPaneTimelineCtrl* GetTimelinePane() const { return m_pTimelinePane.get(); }
  CTimelineWnd* Timeline() const;
  VXFileWndContainer* GetContainer() const { return m_pContainer.get(); }
  CRKDPManager* GetPaneManager() const { return m_pPaneManager.get(); }

 protected:
  // The container the client makes in WM_CREATE; tests make one that records.
  virtual std::unique_ptr<VXFileWndContainer> MakeContainer(int nInstanceNumber);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The client's own commands, then those of its file window and its pane.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

 private:
  LRESULT OnPaneNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnTimelinePaneShow(CXTPDockingPane* pPane);
  LRESULT OnTimelineMsg(WPARAM wParam, LPARAM lParam);
  void UpdatePaneIcon();
  void LoadSelection();

  std::unique_ptr<CRKDPManager> m_pPaneManager;
  std::unique_ptr<CViewPaneTimelineCtrl> m_pTimelinePane;
  std::unique_ptr<VXFileWndContainer> m_pContainer;
  bool m_bNeedsReload = false;
};
