#pragma once
// A frame with a view and a docking-pane manager for the docking tests: it
// notes every XTPWM_DOCKINGPANE_NOTIFY it hears, makes a pane's window only
// when asked by code 1 (unless told to leave some empty), refuses the close
// requests it is told to, and, as the program does, destroys and detaches a
// pane's window when the pane has closed. A snapshot prints what is on the
// screen: each pane's window rectangle (the screen's), the client view's,
// and each shown container's tabs.
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ui/AfxView.h"
#include "ui/XTPDockingPane.h"

namespace dockingtest {

// One notification: its code, the action (code 4) and the pane's id.
struct PaneHeard {
  UINT code = 0;
  int action = 0;
  int pane = 0;
  bool operator==(const PaneHeard&) const = default;
};

inline std::string DescribeHeard(const std::vector<PaneHeard>& heard) {
  std::ostringstream out;
  for (const PaneHeard& h : heard) {
    out << h.code;
    if (h.code == XTP_DPN_ACTION) out << ":" << h.action;
    out << "@" << h.pane << " ";
  }
  return out.str();
}

inline std::string DescribeRect(const CRect& rc) {
  std::ostringstream out;
  out << "(" << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom << ")";
  return out.str();
}

class ClientView : public CView {
 protected:
  void OnDraw(CDC*) override {}
};

// The window a pane shows, made for it at code 1.
class PaneWindow : public CWnd {};

// The owner's part: notes, makes, refuses, destroys.
class PaneOwner {
 public:
  explicit PaneOwner(CWnd* site) : m_site(site) {}
  std::vector<PaneHeard> heard;
  std::set<int> refuseClose;
  std::set<int> leaveEmpty;
  std::vector<std::unique_ptr<PaneWindow>> windows;

  LRESULT OnNotify(WPARAM wParam, LPARAM lParam) {
    if (wParam == XTP_DPN_ACTION) {
      auto* record = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
      heard.push_back({XTP_DPN_ACTION, record->action, record->pPane->GetID()});
      if (record->action == xtpPaneActionClosed) Forget(record->pPane);
      return 0;
    }
    auto* pane = reinterpret_cast<CXTPDockingPane*>(lParam);
    heard.push_back({static_cast<UINT>(wParam), 0, pane->GetID()});
    if (wParam == XTP_DPN_CLOSEPANE) return refuseClose.count(pane->GetID()) ? XTP_ACTION_NOCLOSE : 0;
    if (wParam == XTP_DPN_SHOWWINDOW && !leaveEmpty.count(pane->GetID())) {
      auto window = std::make_unique<PaneWindow>();
      window->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), m_site,
                     static_cast<UINT>(pane->GetID()));
      pane->Attach(window.get());
      windows.push_back(std::move(window));
      return 1;
    }
    return 0;
  }
  std::vector<PaneHeard> Take() { return std::exchange(heard, {}); }

 private:
  void Forget(CXTPDockingPane* pane) {
    CWnd* window = pane->Detach();
    for (auto it = windows.begin(); it != windows.end(); ++it)
      if (it->get() == window) {
        (*it)->DestroyWindow();
        windows.erase(it);
        return;
      }
  }
  CWnd* m_site;
};

class DockingFrame : public CFrameWnd {
 public:
  PaneOwner owner{this};

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == XTPWM_DOCKINGPANE_NOTIFY) return owner.OnNotify(wParam, lParam);
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
};

// What shows: "id=rect" for each pane of the ids whose window shows (else
// "id=-"), the client view, and "[ids sel=id tabs=top..bottom]" per
// container with tabs.
inline std::string Snapshot(CXTPDockingPaneManager& manager, CWnd* view, const std::vector<int>& ids) {
  std::ostringstream out;
  for (int id : ids) {
    CXTPDockingPane* pane = manager.FindPane(id);
    CWnd* child = pane ? pane->GetChild() : nullptr;
    out << id << "=";
    if (child && child->m_hWnd && child->IsWindowVisible()) {
      CRect rc;
      child->GetWindowRect(&rc);
      out << DescribeRect(rc);
    } else {
      out << "-";
    }
    out << " ";
  }
  if (view) {
    CRect rc;
    view->GetWindowRect(&rc);
    out << "client=" << DescribeRect(rc);
  }
  std::set<CXTPDockingPaneTabbedContainer*> seen;
  for (CXTPDockingPane* pane : manager.GetPaneList()) {
    CXTPDockingPaneTabbedContainer* tabs = pane->GetParentContainer();
    if (!tabs || !seen.insert(tabs).second || tabs->GetTabRects().empty() || !tabs->IsWindowVisible()) continue;
    CRect strip = tabs->GetTabRects().front();
    tabs->ClientToScreen(&strip);
    out << " [";
    for (CXTPDockingPane* open : tabs->GetOpenPanes()) out << open->GetID() << " ";
    out << "sel=" << tabs->GetSelected()->GetID() << " tabs=" << strip.top << ".." << strip.bottom << "]";
  }
  return out.str();
}

// The frame at 800 x 600 on the screen's origin, its view and its manager.
struct DockingSetup {
  DockingFrame frame;
  ClientView* view = new ClientView;
  CXTPDockingPaneManager manager;

  DockingSetup() {
    EXPECT_TRUE(frame.Create(nullptr, u"Docking", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 800, 600}));
    EXPECT_TRUE(view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &frame, AFX_IDW_PANE_FIRST));
    EXPECT_TRUE(manager.InstallDockingPanes(&frame));
    frame.RecalcLayout();
  }
  ~DockingSetup() {
    for (CXTPDockingPane* pane : manager.GetPaneList()) pane->Detach();
    frame.owner.windows.clear();
    view->DestroyWindow();
    delete view;
  }
  CXTPDockingPane* Pane(int id) { return manager.FindPane(id); }
};

inline const std::vector<int> kFivePaneIds{1, 2, 3, 4, 5};

// The panes 1 to 5 docked left, right, top, bottom and below pane 2, with
// their titles.
inline void CreateFivePanes(DockingSetup& s) {
  s.manager.CreatePane(1, CRect(0, 0, 200, 150), xtpPaneDockLeft);
  s.manager.CreatePane(2, CRect(0, 0, 180, 150), xtpPaneDockRight);
  s.manager.CreatePane(3, CRect(0, 0, 300, 100), xtpPaneDockTop);
  s.manager.CreatePane(4, CRect(0, 0, 300, 120), xtpPaneDockBottom);
  s.manager.CreatePane(5, CRect(0, 0, 160, 140), xtpPaneDockBottom, s.Pane(2));
  for (int id : kFivePaneIds) s.Pane(id)->SetTitle(CString(u"Pane ") + CString(std::u16string(1, char16_t(u'0' + id)).c_str()));
}

}  // namespace dockingtest
