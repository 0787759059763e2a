#pragma once
// CViewWndBase: the base of every view-like window of the browsing surface
// (the database view, the welcome view, the tabbed clients, the file
// window's container). Each gets its own command bars (made as the window
// is created), its own hot keys (empty and enabled until a subclass fills
// them; switched off as the window goes), a background in the dark panel
// colour, and one entry for application events: settings changed (3)
// reaches OnSettingsChanged, store workspace data (9) OnStoreWorkspaceData,
// every other type nothing here.
//
// GUI thread only. Error rule: an exception thrown by either hook is logged
// as an error under the source name "ViewWndBase" and goes no further; the
// event counts as handled. Nothing else here fails.
#include <memory>

#include "src/app/mainframe/RKCommandBarsSiteBase.h"

class VXRMHotKeyManager;
struct SAppEvent;

class CViewWndBase : public CRKCommandBarsSiteBase {
 public:
  CViewWndBase();
  ~CViewWndBase() override;
  CViewWndBase(const CViewWndBase&) = delete;
  CViewWndBase& operator=(const CViewWndBase&) = delete;

  // ---- the virtual operations, in their slot order
  // Subclasses call the base first, then do their own handling.
  virtual void OnAppEvent(SAppEvent& event);
  // Stores the window's layout into the live workspace.
  virtual void OnStoreWorkspaceData() {}
  // Applies changed colours, sizes and icon sets.
  virtual void OnSettingsChanged() {}
  // ----

  VXRMHotKeyManager& GetHotKeyManager() const { return *m_pHotKeys; }
  // The hot keys see every message first: a key translated while the focus
  // lies anywhere in the main window goes to it as a command.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
};
