#pragma once
// CRKFavContainerWnd: the favourite sets of the current workspace as tabs,
// one favourites window (CRKFavWnd) per tab, with a tool bar above them.
// The favourites pane holds one with workspace index 0; the viewer's
// container derives from it with index 1000.
//
// Per database and per workspace (the per-database settings store, under
// CRKWorkspaceManager::MakeSettingsKey with the workspace index) it keeps
// "favs.set" (a stream: version word 1, then the set ids as the stream's
// vector of 32-bit ids, in tab order), "favs.sel" (the selected set's id,
// 64-bit) and "favs.selpos" (that window's first visible row).
//
// Without a stored list every set shows in the engine's order and that list
// is stored. A stored list that cannot be read also shows every set, but is
// logged and left in the store as it is: one failed read must not replace
// the user's choice of sets and their order. It is written again only when
// the user changes the tabs.
//
// The container is the host of its favourites windows: it gives them the
// files selected in the active file window, and while one of them copies or
// moves files (busy) the engine's change events only mark a reload as
// pending, which runs at timer 1, 500 ms after the transfer ended. Its own
// change events (the sender is the container's window) are not reloaded a
// second time.
//
// A command is offered first to the selected tab's window, then to the
// container's own set commands (new, empty, delete, rename, choose).
//
// GUI thread only. Error rule: sets that cannot be loaded are left out of
// the tabs; exceptions while destroying tabs, reading the list or reloading
// a set are logged (source RKFavContainerWnd) and swallowed; a set command
// whose task fails changes nothing and keeps no task.
#include <functional>
#include <memory>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "src/app/panes/RKFavWnd.h"
#include "ui/XTPTabControl.h"

class CDlgFavsChooser;
class CDlgRKTextinput;
struct SAppEvent;

class CRKFavContainerWnd : public CRKCommandBarsSiteBase, public VXPropertyHandler, public CRKFavWndHost {
 public:
  static constexpr int kAppContext = 0xF100005;
  static constexpr UINT kTabID = 100;
  static constexpr DWORD kTabStyle = 0x56000000;
  // The favourites windows' control ids start here, by list position.
  static constexpr UINT kFirstWndID = 2000;
  static constexpr UINT kToolBarID = 0xE800;
  static constexpr LONG kToolBarMenu = 40030;  // VXR_MENU_FAVORITES
  static constexpr UINT_PTR kTimerReload = 1;
  static constexpr UINT kReloadDelay = 500;
  static constexpr int kPropMaxTextWidth = 0;
  static constexpr int kDefaultMaxTextWidth = 200;
  static constexpr int kMaxNameLength = 255;
  static constexpr unsigned short kListVersion = 1;

  static constexpr const char16_t* kKeySets = u"favs.set";
  static constexpr const char16_t* kKeySelection = u"favs.sel";
  static constexpr const char16_t* kKeyScrollPos = u"favs.selpos";

  // The container's commands (the resource file's ID_CMD_FAVORITE_SET_...).
  enum ECommand : UINT {
    eCmdSetAdd = 45145,
    eCmdSetEmpty = 45146,
    eCmdSetDelete = 45147,
    eCmdSetRename = 45148,
    eCmdSetChoose = 45149,
  };

  // What reading a workspace's stored list found.
  enum EListRead { eListMissing, eListRead, eListUnreadable };

  class CFavTab : public CXTPTabControl {
   public:
    explicit CFavTab(CRKFavContainerWnd& owner) : m_owner(owner) {}
    // The favourites window of the tab, or null.
    CRKFavWnd* WndAt(int nIndex) const;
    // The tabs' order changed: the workspace's list becomes the tabs'
    // sets, left to right, and is stored.
    void OnSwitchItem();

   private:
    CRKFavContainerWnd& m_owner;
  };

  explicit CRKFavContainerWnd(int nWorkspaceIndex = 0);
  ~CRKFavContainerWnd() override;
  CRKFavContainerWnd(const CRKFavContainerWnd&) = delete;
  CRKFavContainerWnd& operator=(const CRKFavContainerWnd&) = delete;

  // The workspace's stored sets that still exist, in the stored order;
  // whether any is left. False and an empty list when reading fails.
  static bool GetWorkspaceFavSets(std::vector<UINT>& sets, int nWorkspaceIndex);
  // The stored list as it is, with what the read found.
  static EListRead ReadWorkspaceFavSets(std::vector<UINT>& sets, int nWorkspaceIndex);
  bool StoreWorkspaceFavSets();
  // "favs.sel" and "favs.selpos" of the selected tab (0 and 0 without one).
  void StoreSelection();

  // The tabs made again from the workspace's list, selecting the set (the
  // first tab when it is not shown) at the scroll position.
  void LoadFavs(UINT nSelectSetID, int nScrollPos);
  // The first tab of the set reloads it from the engine (not while a
  // reload is pending).
  void LoadFavSet(UINT nSetID);
  void SetViewerMode();
  bool IsViewerMode() const { return m_bViewerMode; }
  void OnAppEvent(const SAppEvent& event);
  void RecalcLayout();

  // ---- the host of the favourites windows
  int GetMaxTextWidth() const override;
  CXTPCommandBars* GetHostCommandBars() override { return GetCommandBars(); }
  DWORD GetSenderId() const override;
  // The active file window's selection; false without one.
  bool GetSelectedFileIds(std::vector<UINT>& fileIds) override;
  void SetBusy(bool bBusy) override { m_bBusy = bBusy; }
  bool IsReloadPending() const override { return m_bReloadPending; }
  void StartReloadTimer() override;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  CFavTab& GetTab() { return m_tab; }
  const std::vector<UINT>& GetWorkspaceSets() const { return m_sets; }
  int GetWorkspaceIndex() const { return m_nWorkspaceIndex; }
  CRKFavWnd* GetSelectedWnd() const;
  // The selected tab's set id, 0 without one.
  UINT GetSelectedSetID() const;
  bool IsBusy() const { return m_bBusy; }
  int GetLoadCountForTesting() const { return m_nLoads; }
  int GetSetLoadCountForTesting() const { return m_nSetLoads; }
  // Runs the modal dialogs in place of DoModal (the answer as DoModal's).
  void SetRenameRunnerForTesting(std::function<INT_PTR(CDlgRKTextinput&)> runner) {
    m_renameRunner = std::move(runner);
  }
  void SetChooserRunnerForTesting(std::function<INT_PTR(CDlgFavsChooser&)> runner) {
    m_chooserRunner = std::move(runner);
  }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSetFocus(CWnd* pOldWnd);
  void OnTimer(UINT_PTR nIDEvent);
  LRESULT OnContainerMessage(WPARAM wParam, LPARAM lParam);

  // ---- the set commands (RKFavContainerWndCommands.cpp)
  void OnFavSetAdd();
  void OnFavSetEmpty();
  void OnFavSetDelete();
  void OnFavSetRename();
  void OnFavSetChoose();
  void OnUpdateDatabase(CCmdUI* pCmdUI);
  void OnUpdateSet(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  friend class CFavTab;
  static const UINT s_nContainerMessage;

  void CreateToolBar();
  bool CreateTab();
  void DestroyTabs();
  // Step 4 of LoadFavs: the list to show, stored where it changed.
  void ReadListToShow();
  bool AddTab(UINT nSetID, int nPosition, UINT nSelectSetID, int nScrollPos, int& nSelectTab);
  void SaveViewStates(std::vector<CRKFavWnd::SViewState>& states) const;
  void RestoreViewStates(const std::vector<CRKFavWnd::SViewState>& states);
  // An engine change: now, or pending while busy.
  void ReloadOrMarkPending();
  void OnEngineEvent(const SAppEvent& event);
  bool IsDatabaseWritable() const;
  void LogCurrentException(int nLine) const;

  const int m_nWorkspaceIndex;
  CFavTab m_tab{*this};
  // The tabs' windows; each tab's item data points at its own.
  std::vector<std::unique_ptr<CRKFavWnd>> m_wnds;
  std::vector<UINT> m_sets;
  bool m_bBusy = false;
  bool m_bReloadPending = false;
  UINT m_nPendingSetID = 0;
  bool m_bViewerMode = false;
  int m_nLoads = 0;
  int m_nSetLoads = 0;
  std::function<INT_PTR(CDlgRKTextinput&)> m_renameRunner;
  std::function<INT_PTR(CDlgFavsChooser&)> m_chooserRunner;
};
