// The docking panes on Qt's offscreen platform against bare Qt in the same
// run (ui/QtGuiAnchor.h): a frame with 12 docked and tabbed panes (two
// across the top, three tabbed and one below them at the left, two and two
// tabbed at the right, two tabbed across the bottom) and a client view,
// resized through 200 sizes, each laid out and painted whole, against a
// bare Qt window with 12 child widgets and a client in nested QSplitters
// resized the same way (goal: at most twice the bare time). A whole-process
// program: it prints its measures and the ratio, the best of seven rounds
// each (the rounds alternate, so a busy moment weighs on both).
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "BenchGui.h"
#include "ui/AfxView.h"
#include "ui/Gui.h"
#include "ui/QtGuiAnchor.h"
#include "ui/XTPDockingPane.h"

namespace {

using DockingBenchClock = std::chrono::steady_clock;
constexpr int kDockingBenchSizes = 200;
constexpr int kDockingBenchRounds = 7;

// How many times the panes' windows painted, to show that each size was.
int g_dockingBenchPanePaints = 0;

// A pane's window: it fills its area, as the bare widgets do.
class DockingBenchPaneWindow : public CWnd {
 protected:
  void OnPaint() {
    ++g_dockingBenchPanePaints;
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(250, 250, 250));
  }
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()
};

class DockingBenchView : public CView {
 protected:
  void OnDraw(CDC* pDC) override {
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, RGB(255, 255, 255));
  }
  // OnDraw fills it all, as the program's views do.
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()
};

// The frame makes each pane's window when the manager asks for it.
class DockingBenchFrame : public CFrameWnd {
 public:
  std::vector<std::unique_ptr<DockingBenchPaneWindow>> windows;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == XTPWM_DOCKINGPANE_NOTIFY && wParam == XTP_DPN_SHOWWINDOW) {
      auto* pane = reinterpret_cast<CXTPDockingPane*>(lParam);
      windows.push_back(std::make_unique<DockingBenchPaneWindow>());
      windows.back()->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this,
                             static_cast<UINT>(pane->GetID()));
      pane->Attach(windows.back().get());
      return 1;
    }
    // Its children cover it, as the program's frame's do: it draws nothing.
    if (message == WM_ERASEBKGND) return TRUE;
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
};

BEGIN_MESSAGE_MAP(DockingBenchView, CView)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(DockingBenchPaneWindow, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

std::vector<std::pair<int, int>> DockingBenchSizeList() {
  std::vector<std::pair<int, int>> sizes;
  for (int i = 0; i < kDockingBenchSizes; ++i) sizes.emplace_back(900 + (i * 37) % 500, 600 + (i * 23) % 300);
  return sizes;
}

// Paints every window below the frame that waits for paint, the deepest
// first; the frame itself draws nothing (its children cover it).
void DockingBenchPaintBelow(HWND hwnd) {
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    DockingBenchPaintBelow(child);
    ::UpdateWindow(child);
  }
}

void DockingBenchCreatePanes(CXTPDockingPaneManager& m) {
  m.CreatePane(11, CRect(0, 0, 300, 100), xtpPaneDockTop);
  m.CreatePane(12, CRect(0, 0, 300, 100), xtpPaneDockRight, m.FindPane(11));
  m.CreatePane(1, CRect(0, 0, 220, 200), xtpPaneDockLeft);
  m.CreatePane(2, CRect(0, 0, 220, 200), xtpPaneDockLeft);
  m.CreatePane(3, CRect(0, 0, 220, 200), xtpPaneDockLeft);
  m.AttachPane(m.FindPane(2), m.FindPane(1));
  m.AttachPane(m.FindPane(3), m.FindPane(1));
  m.CreatePane(4, CRect(0, 0, 220, 150), xtpPaneDockBottom, m.FindPane(1));
  m.CreatePane(5, CRect(0, 0, 240, 200), xtpPaneDockRight);
  m.CreatePane(6, CRect(0, 0, 240, 200), xtpPaneDockRight);
  m.AttachPane(m.FindPane(6), m.FindPane(5));
  m.CreatePane(7, CRect(0, 0, 240, 150), xtpPaneDockBottom, m.FindPane(5));
  m.CreatePane(8, CRect(0, 0, 240, 150), xtpPaneDockBottom);
  m.AttachPane(m.FindPane(8), m.FindPane(7));
  m.CreatePane(9, CRect(0, 0, 300, 150), xtpPaneDockBottom);
  m.CreatePane(10, CRect(0, 0, 300, 150), xtpPaneDockBottom);
  m.AttachPane(m.FindPane(10), m.FindPane(9));
  for (CXTPDockingPane* pane : m.GetPaneList()) pane->SetTitle(u"Pane");
}

double DockingBenchOursMillis(const std::vector<std::pair<int, int>>& sizes) {
  DockingBenchFrame frame;
  frame.Create(nullptr, u"docking", WS_POPUP | WS_VISIBLE, RECT{0, 0, sizes.front().first, sizes.front().second});
  auto* view = new DockingBenchView;
  view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &frame, AFX_IDW_PANE_FIRST);
  double millis = 0;
  {
    CXTPDockingPaneManager manager;
    manager.InstallDockingPanes(&frame);
    DockingBenchCreatePanes(manager);
    frame.RecalcLayout();
    DockingBenchPaintBelow(frame.m_hWnd);
    const auto start = DockingBenchClock::now();
    for (const auto& [width, height] : sizes) {
      frame.MoveWindow(0, 0, width, height, TRUE);
      DockingBenchPaintBelow(frame.m_hWnd);
    }
    millis = std::chrono::duration<double, std::milli>(DockingBenchClock::now() - start).count();
    for (CXTPDockingPane* pane : manager.GetPaneList()) pane->Detach();
  }
  frame.windows.clear();
  view->DestroyWindow();
  delete view;
  frame.DestroyWindow();
  return millis;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const std::vector<std::pair<int, int>> sizes = DockingBenchSizeList();
  double ours = 0, bare = 0;
  for (int round = 0; round < kDockingBenchRounds; ++round) {
    const double o = DockingBenchOursMillis(sizes);
    const double b = plat::ui::AnchorSplittersResizeMillis(sizes);
    ours = round == 0 ? o : std::min(ours, o);
    bare = round == 0 ? b : std::min(bare, b);
  }
  printf("docking panes, 12 docked and tabbed panes, %d sizes laid out and painted: %.1f ms\n", kDockingBenchSizes, ours);
  printf("bare Qt, 12 widgets in nested QSplitters, the same sizes: %.1f ms\n", bare);
  printf("ratio (goal at most 2.0): %.2f\n", ours / bare);
  printf("pane windows painted %.1f times a size\n",
         g_dockingBenchPanePaints / static_cast<double>(kDockingBenchRounds * (kDockingBenchSizes + 1)));
  plat::ui::StopGui();
  return 0;
}
