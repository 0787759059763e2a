#pragma once
// CViewPaneFileWndContainerBase: the base of the side panes that follow the
// active file window (preview, attributes, chart, map, categories, HTML,
// stacks and the others). The database view owns them and binds each to
// the container of the file window of its focused client's selected tab,
// or to none. Each pane hosts one window (CViewPaneFileWndHosted, made by
// pane id; an empty slot while that window does not exist) that fills the
// client area, takes the focus and is offered commands first while it has
// the focus.
//
// Work waits for visibility: the file window's notices (VXFileWndPane)
// reach a pane that is not visible only as the pending flag; showing,
// activating (docking action 14) or focusing the pane then reads the
// container's selected and focused file ids once and passes them on
// (PassFiles). Panes override the three reactions where their window asks
// for more; the base's versions are the common rule.
//
// Application events: type 3 reaches Reload, type 9 StoreLayout (both
// through CRKPaneBase, which logs and swallows what they throw).
//
// GUI thread only; the container is borrowed and outlives the binding
// (the view rebinds before a container goes); the hosted window is owned.
// Error rule: without a container the reading paths do nothing and a
// pending update stays owed to the next container; without a hosted
// window the pane shows its empty client area. Nothing here fails.
#include <memory>
#include <vector>

#include "src/app/filewnd/VXFileWndPane.h"
#include "src/app/panes/RKPaneBase.h"

class CViewPaneFileWndHosted;
class VXFileWndContainerBase;

class CViewPaneFileWndContainerBase : public CRKPaneBase, public VXFileWndPane {
 public:
  // The hosted window's control id (the stack strip's is its own).
  static constexpr UINT kIDHosted = 100;
  // The pane's timers (its window's ids); all go with the window.
  static constexpr UINT_PTR kTimer1 = 1, kTimer2 = 2;

  // nFocusContext: the application context the pane sets when it gets the
  // focus (0: its own control id); nInstance: 1 to 4 for the HTML panes.
  explicit CViewPaneFileWndContainerBase(int nFocusContext = 0, int nInstance = 0);
  ~CViewPaneFileWndContainerBase() override;

  // ---- the virtual operations, in their slot order after CRKPaneBase's
  // Action 14 (activated): the pane's own control id becomes the
  // application's context, the pane repaints, and a pending update is
  // fetched. Panes call the base for action 14.
  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  // The docking pane manager shows the pane: a pending update is fetched.
  virtual void OnPaneShown();
  // Stores the state word (non-zero: slid out of the auto-hide strip).
  void SetState(int nState) override;
  // Every pane says how its window stores its layout.
  virtual void StoreLayout() = 0;
  virtual void Reload() {}
  // Moves the keyboard into the pane's first editable control; the panes
  // that edit answer true, the others false.
  virtual bool StartEditing() { return false; }
  // Null binds the pane to no container.
  virtual void SetFileWndContainer(VXFileWndContainerBase* pContainer) { m_pContainer = pContainer; }
  virtual VXFileWndContainerBase* GetFileWndContainer() const { return m_pContainer; }
  // ----

  // ---- the file window's notice (NotifyPanes)
  // A visible pane clears the pending flag and passes the files on; a
  // hidden one only sets the flag.
  void SetFiles(const std::vector<UINT>& selected, const CRKCatFile5* file, int extra) override;
  // What a pane does with the files it is given (the base: nothing).
  virtual void PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) { (void)fileIds, (void)nFocusFileId; }

  bool IsPending() const { return m_bPending; }
  void SetPending(bool bPending) { m_bPending = bPending; }
  int GetInstance() const { return m_nInstance; }
  CViewPaneFileWndHosted* GetHosted() const { return m_pHosted.get(); }
  // The hosted window exists as a window.
  bool HasHosted() const;
  // The context set on focus.
  int GetFocusContext() const;
  // The container's selected ids (display order, the focused file not
  // added) and its focused id; false without a container.
  bool FetchFiles(std::vector<UINT>& fileIds, UINT& nFocusFileId) const;
  // FetchFiles, then PassFiles; nothing without a container.
  void PassCurrentFiles();
  // The focus of the files or the list differs from the hosted window's
  // (order counts); yes without a hosted window.
  bool DiffersFromHosted(const std::vector<UINT>& fileIds, UINT nFocusFileId) const;

  void StoreWorkspaceData() final { StoreLayout(); }
  void OnSettingsChanged() final { Reload(); }
  void OnPaneShow() final { OnPaneShown(); }
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  // The pane's id for its window maker and its log lines.
  UINT PaneID() const;
  // The hosted window's control id; 0 for a pane that makes its own child
  // window and has no hosted slot.
  virtual UINT HostedControlID() const { return kIDHosted; }
  // WM_CREATE's step after the command bars: makes the hosted window (Make
  // by pane id and instance) as a visible child filling the client area;
  // the slot stays empty, with one log line, when there is no such window
  // or it cannot be created.
  virtual void CreateHosted();
  // Action 14's common part: the pane's control id becomes the
  // application's context and the pane repaints.
  void OnActivated();
  // A pane that is not visible sets the pending flag and answers true.
  bool HoldIfHidden();
  // The hosted window shows files and a focused file.
  bool HostedHasFiles() const;
  // The pane and its children repainted at once.
  void RedrawNow();
  // The command bars placed, the rest of the client area given to the
  // child (when it has a window); nothing while the pane is minimised or
  // has no area.
  void LayOutBarsAndChild(CWnd* pChild);
  // WM_SETFOCUS with the pending flag set: clears it and fetches (nothing
  // without a container: the update stays owed).
  virtual void OnFocusPending();
  // (Re)starts the pane's timer.
  void StartTimer(UINT_PTR nID, UINT nElapse);
  void StopTimer(UINT_PTR nID);

  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnSetFocus(CWnd* pOldWnd);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // Fetches once when pending and bound to a container; the pending flag
  // goes first.
  void FetchIfPending();

  const int m_nFocusContext;
  const int m_nInstance;
  VXFileWndContainerBase* m_pContainer = nullptr;  // not owned
  std::unique_ptr<CViewPaneFileWndHosted> m_pHosted;
  bool m_bPending = false;
};
