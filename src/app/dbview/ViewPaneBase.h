#pragma once
// CViewPaneBase: the base of the docking panes a tabbed client hosts (its
// trees and their favourites, filter and properties panes). It binds the
// pane to the client that made it and knows whether that client is the
// selected tab of its database client; subclasses start or stop their
// work there, calling the base.
//
// GUI thread only; the client outlives its panes. Nothing here fails.
#include "src/app/panes/RKPaneBase.h"

class CViewWndClientBase;

class CViewPaneBase : public CRKPaneBase {
 public:
  explicit CViewPaneBase(CViewWndClientBase* pClient) : m_pClient(pClient) {}

  // ---- the virtual operations, in their slot order
  virtual void SetClientActive(bool bActive) { m_bClientActive = bActive; }
  virtual bool IsClientActive() const { return m_bClientActive; }
  // ----

  CViewWndClientBase* GetClient() const { return m_pClient; }

 private:
  CViewWndClientBase* m_pClient;  // not owned
  bool m_bClientActive = false;
};
