#pragma once
// CRKPaneBase: the window every docked panel of the program derives from,
// the child a toolkit docking pane shows. It gives each panel its own
// command bars (a command-bar site), its own hot keys, a link to its
// docking pane with the visibility test that background work asks before
// it does anything for a panel, and one reaction to application events:
// settings changed (3) reach OnSettingsChanged, store workspace data (9)
// StoreWorkspaceData. When the window goes, its hot keys are switched off
// first, then it stores its data once.
//
// The owner of the docking panes (a view, a client, a container) creates
// a pane window on demand and hands every docking notification on
// (OnDockingPaneNotify does it the same way for all owners). A pane that
// takes the keyboard focus makes its docking pane's id the application's
// context.
//
// GUI thread only: everything here reads or changes windows and docking
// objects. The docking pane is borrowed (the manager owns it); the caller
// of SetText keeps its text alive.
//
// Error rule: an exception thrown by a reaction to an application event or
// by StoreWorkspaceData is logged with its source and line and swallowed;
// the pane stays usable. Nothing else here fails.
#include <functional>
#include <memory>

#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "win32/WinString.h"

class CXTPDockingPane;
class VXRMHotKeyManager;
struct SAppEvent;
struct XTP_DOCKINGPANE_ACTION;

class CRKPaneBase : public CRKCommandBarsSiteBase, public CRKPanelCaptionButtons {
 public:
  // What an owner makes for a docking pane that is shown without a window:
  // a pane window the owner keeps (not yet created) and the string id of
  // its title; null when the docking pane is not one of this owner's.
  typedef std::function<CRKPaneBase*(CXTPDockingPane* pPane, CString& strTitleID)> PaneMaker;

  CRKPaneBase();
  ~CRKPaneBase() override;
  CRKPaneBase(const CRKPaneBase&) = delete;
  CRKPaneBase& operator=(const CRKPaneBase&) = delete;

  // ---- the virtual operations, in their slot order
  virtual void SetPane(CXTPDockingPane* pPane) { m_pPane = pPane; }
  virtual CXTPDockingPane* GetPane() const { return m_pPane; }
  virtual CXTPDockingPane* GetPane() { return m_pPane; }
  // Every docking action of this pane, before the owner's own handling.
  virtual void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) { (void)pAction; }
  // After the window was created and attached, and at every later showing.
  virtual void OnPaneShow() {}
  // An auto-hidden pane starts to slide out (true) or in (false).
  virtual void OnPaneExpanding(bool bExpanding) { (void)bExpanding; }
  // Non-zero while the pane is slid out of its auto-hide strip; overrides
  // also start a refresh.
  virtual void SetState(int nState) { m_nState = nState; }
  virtual void OnPaneClose() {}
  // The panel caption buttons: the context-menu button shows when the pane
  // has a menu and its click shows it; the others show for no pane here.
  BOOL IsPanelCaptionButtonVisible(UINT nButton) override;
  void OnPanelCaptionButtonClick(UINT nButton) override;
  // An extension point of the pane classes; yes in the base.
  virtual bool IsPaneQueryYes() { return true; }
  // Keeps the pointer (the caller's text) and repaints the whole pane.
  virtual void SetText(LPCWSTR pszText);
  // Type 3 calls OnSettingsChanged, type 9 StoreWorkspaceData, any other
  // type nothing here; subclasses call the base first. Always 0.
  virtual int OnAppEvent(const SAppEvent& event);
  // Every pane says how it stores its layout.
  virtual void StoreWorkspaceData() = 0;
  virtual void OnSettingsChanged() {}
  // ----

  // The context-menu caption button (ID_PANEL_CONTEXTMENU): whether it
  // shows (no in the base), and its click.
  virtual bool HasContextMenu(UINT nButton) {
    (void)nButton;
    return false;
  }
  virtual void ShowContextMenu(UINT nButton) { (void)nButton; }

  // No docking pane, or a closed one.
  bool IsClosed() const;
  // No docking pane, or the selected one of its container.
  bool IsSelected() const;
  // The docking pane belongs to a manager, is open and the selected tab of
  // its container, and is docked, slid out of its auto-hide strip (the
  // state word) or floating. It reads docking objects: GUI thread only; a
  // worker that needs the answer reads a flag its pane keeps.
  bool IsPaneVisible() const;
  int GetState() const { return m_nState; }
  LPCWSTR GetText() const { return m_pszText; }
  VXRMHotKeyManager& GetHotKeyManager() const { return *m_pHotKeys; }

  // Creates the window as the owner's visible child with the docking
  // pane's id as control id, links it to the docking pane, titles the
  // docking pane from the resource string and attaches the window. False
  // when the window could not be created.
  bool CreateInPane(CWnd* pOwner, CXTPDockingPane* pPane, LPCWSTR pszTitleID);
  // An owner's answer to XTPWM_DOCKINGPANE_NOTIFY: code 1 gives a shown
  // docking pane without a window the pane the maker answers, created in
  // it (CreateInPane, then OnPaneShow), and answers 1 whatever was made;
  // code 3 answers -1, the
  // pane stays; code 4 hands the action record to the attached pane's
  // OnPaneAction, then tells it a slide out (12) or in (10) and keeps its
  // state (13 slid out, 11 slid in), and answers 0. Other codes answer 0.
  static LRESULT OnDockingPaneNotify(CWnd* pOwner, WPARAM wParam, LPARAM lParam, const PaneMaker& maker);
  // The pane window attached to the docking pane, or null.
  static CRKPaneBase* PaneOf(const CXTPDockingPane* pPane);

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  // The docking pane's id, or the control id before there is one.
  int GetContextID() const;
  void OnSetFocus(CWnd* pOldWnd);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // Runs the reaction; an exception from it is logged with the line given.
  void Guarded(const std::function<void()>& reaction, int line);

  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  CXTPDockingPane* m_pPane = nullptr;
  LPCWSTR m_pszText = nullptr;
  int m_nState = 0;
};
