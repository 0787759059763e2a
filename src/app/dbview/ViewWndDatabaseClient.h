#pragma once
// CViewWndDatabaseClient: the tabbed area of the database view, one per view
// or one per cell of its splitter. Each tab shows one client window
// (CViewWndClientBase) in the tab control (id 100) that fills the area.
// Changing the selected tab deactivates the old client and activates the
// new one, telling the database view both (OnClientActivated); a mouse
// click anywhere inside tells the view that this area has the focus
// (OnClientMouseActivate).
//
// This is the area's frame: the fixed tabs (Media & Folders, Categories,
// Timeline, Collections), the Result tabs, the stored selected tab and the
// go-to operations come with the clients themselves; until then a caller
// adds its client windows with AddClientTab.
//
// GUI thread only. The area owns its client windows and deletes them after
// its window has gone. Error rule: a client that cannot be created is
// refused (false) and not kept; nothing here throws.
#include <memory>
#include <vector>

#include "ui/AfxWin.h"

class CViewWndClientBase;
class CViewWndDatabase;
class CXTPTabControl;
struct SAppEvent;

class CViewWndDatabaseClient : public CWnd {
  DECLARE_DYNCREATE(CViewWndDatabaseClient)

 public:
  static constexpr UINT kIDTabs = 100;

  // The view is null when the splitter makes the area; the view sets it
  // with the cell's index afterwards.
  explicit CViewWndDatabaseClient(CViewWndDatabase* pView = nullptr);
  ~CViewWndDatabaseClient() override;

  void SetView(CViewWndDatabase* pView, int nCellIndex);
  CViewWndDatabase* GetView() const { return m_pView; }
  int GetCellIndex() const { return m_nCellIndex; }

  // Creates the client as a visible child of the tab control with the
  // control id and appends its tab; the area owns it from now on. The
  // first tab becomes the selected one and its client is activated.
  bool AddClientTab(std::unique_ptr<CViewWndClientBase> pClient, UINT nID, LPCWSTR pszCaption);
  // The window of the selected tab, or null.
  CViewWndClientBase* GetActiveClient() const;
  // The window of the tab, or null.
  CViewWndClientBase* GetClient(int nIndex) const;
  int GetClientCount() const;
  // Selects the client's tab; bActivate also activates it at once and
  // reloads its file window without delay.
  void ActivateClientTab(CViewWndClientBase* pClient, bool bActivate);
  // Every client hears the event, in tab order.
  void OnAppEvent(SAppEvent& event);

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()

 private:
  // The old tab's client goes inactive, the new one's active; the view
  // hears both.
  void TellActivated(CViewWndClientBase* pClient, bool bActive);

  CViewWndDatabase* m_pView;  // not owned
  int m_nCellIndex = 0;
  std::unique_ptr<CXTPTabControl> m_pTabs;
  std::vector<std::unique_ptr<CViewWndClientBase>> m_clients;
};
