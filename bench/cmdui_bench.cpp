// The idle update of a frame's bars, headless: one idle pass
// (CWinThread::OnIdle(0)) over two tool bars of 40 buttons and a status
// bar of 8 panes whose 88 update handlers are entries of the frame's
// message map, against calling the same 88 handlers directly in a loop with
// CCmdUI objects that set the same buttons and panes, in the same run. The
// difference is the routing's own cost (goal: the idle pass at most 3x the
// direct calls).
#include <benchmark/benchmark.h>

#include "ui/AfxExt.h"
#include "ui/AfxWin.h"
#include "win32/WinApp.h"

namespace {

constexpr UINT kCmdUIBenchButtons = 40;
constexpr UINT kCmdUIBenchFirstBar = 1000;
constexpr UINT kCmdUIBenchSecondBar = 1100;
constexpr UINT kCmdUIBenchFirstPane = 2000;
constexpr UINT kCmdUIBenchPanes = 8;

}  // namespace

class CmdUIBenchFrame : public CFrameWnd {
 public:
  CToolBar bars[2];
  CStatusBar status;
  int tick = 0;
  void OnUpdateButton(CCmdUI* pCmdUI) {
    pCmdUI->Enable(((pCmdUI->m_nID + tick) & 3) != 0);
    pCmdUI->SetCheck(((pCmdUI->m_nID + tick) & 7) == 0);
  }
  void OnUpdatePane(CCmdUI* pCmdUI) { pCmdUI->SetText((tick & 1) ? u"On" : u"Off"); }

 protected:
  DECLARE_MESSAGE_MAP()
};

#define CMDUI_BENCH_BUTTONS_5(id)                                                               \
  ON_UPDATE_COMMAND_UI((id) + 0, OnUpdateButton)                                                \
  ON_UPDATE_COMMAND_UI((id) + 1, OnUpdateButton) ON_UPDATE_COMMAND_UI((id) + 2, OnUpdateButton) \
      ON_UPDATE_COMMAND_UI((id) + 3, OnUpdateButton) ON_UPDATE_COMMAND_UI((id) + 4, OnUpdateButton)
#define CMDUI_BENCH_BUTTONS_40(id)                                                                       \
  CMDUI_BENCH_BUTTONS_5(id)                                                                              \
  CMDUI_BENCH_BUTTONS_5((id) + 5) CMDUI_BENCH_BUTTONS_5((id) + 10) CMDUI_BENCH_BUTTONS_5((id) + 15)      \
      CMDUI_BENCH_BUTTONS_5((id) + 20) CMDUI_BENCH_BUTTONS_5((id) + 25) CMDUI_BENCH_BUTTONS_5((id) + 30) \
          CMDUI_BENCH_BUTTONS_5((id) + 35)

BEGIN_MESSAGE_MAP(CmdUIBenchFrame, CFrameWnd)
CMDUI_BENCH_BUTTONS_40(kCmdUIBenchFirstBar)
CMDUI_BENCH_BUTTONS_40(kCmdUIBenchSecondBar)
ON_UPDATE_COMMAND_UI(kCmdUIBenchFirstPane + 0, OnUpdatePane)
ON_UPDATE_COMMAND_UI(kCmdUIBenchFirstPane + 1, OnUpdatePane)
ON_UPDATE_COMMAND_UI(kCmdUIBenchFirstPane + 2, OnUpdatePane)
ON_UPDATE_COMMAND_UI(kCmdUIBenchFirstPane + 3, OnUpdatePane)
ON_UPDATE_COMMAND_UI(kCmdUIBenchFirstPane + 4, OnUpdatePane)
ON_UPDATE_COMMAND_UI(kCmdUIBenchFirstPane + 5, OnUpdatePane)
ON_UPDATE_COMMAND_UI(kCmdUIBenchFirstPane + 6, OnUpdatePane)
ON_UPDATE_COMMAND_UI(kCmdUIBenchFirstPane + 7, OnUpdatePane)
END_MESSAGE_MAP()

namespace {

// What the bars' own CCmdUI objects do, for the direct calls.
class CmdUIBenchButton : public CCmdUI {
 public:
  CToolBar* bar = nullptr;
  void Enable(BOOL bOn) override {
    const UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~TBBS_DISABLED;
    bar->SetButtonStyle(static_cast<int>(m_nIndex), bOn ? style : style | TBBS_DISABLED);
  }
  void SetCheck(int nCheck) override {
    const UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~TBBS_CHECKED;
    bar->SetButtonStyle(static_cast<int>(m_nIndex), (nCheck ? style | TBBS_CHECKED : style) | TBBS_CHECKBOX);
  }
};

class CmdUIBenchPane : public CCmdUI {
 public:
  CStatusBar* bar = nullptr;
  void SetText(LPCWSTR lpszText) override { bar->SetPaneText(static_cast<int>(m_nIndex), lpszText); }
};

struct CmdUIBenchSetup {
  CWinApp app;
  CmdUIBenchFrame frame;
  CWnd* mainBefore = AfxGetMainWnd();

  CmdUIBenchSetup() {
    frame.Create(nullptr, u"Bench", WS_OVERLAPPED, RECT{0, 0, 1200, 800});
    const UINT firsts[2] = {kCmdUIBenchFirstBar, kCmdUIBenchSecondBar};
    for (int b = 0; b < 2; ++b) {
      UINT ids[kCmdUIBenchButtons];
      for (UINT i = 0; i < kCmdUIBenchButtons; ++i) ids[i] = firsts[b] + i;
      frame.bars[b].CreateEx(&frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0),
                             AFX_IDW_TOOLBAR + static_cast<UINT>(b) * 0x10);
      frame.bars[b].SetButtons(ids, static_cast<int>(kCmdUIBenchButtons));
    }
    UINT panes[kCmdUIBenchPanes];
    for (UINT i = 0; i < kCmdUIBenchPanes; ++i) panes[i] = kCmdUIBenchFirstPane + i;
    frame.status.Create(&frame);
    frame.status.SetIndicators(panes, static_cast<int>(kCmdUIBenchPanes));
    frame.RecalcLayout();
    AfxSetMainWnd(&frame);
  }
  ~CmdUIBenchSetup() {
    AfxSetMainWnd(mainBefore);
    frame.DestroyWindow();
  }
};

void BM_IdleUpdateOfTwoToolBarsAndAStatusBar(benchmark::State& state) {
  CmdUIBenchSetup s;
  for (auto _ : state) {
    ++s.frame.tick;
    s.app.OnIdle(0);
  }
  state.SetItemsProcessed(state.iterations() * (2 * kCmdUIBenchButtons + kCmdUIBenchPanes));
}
BENCHMARK(BM_IdleUpdateOfTwoToolBarsAndAStatusBar);

void BM_TheSameHandlersCalledDirectly(benchmark::State& state) {
  CmdUIBenchSetup s;
  CmdUIBenchButton button;
  CmdUIBenchPane pane;
  pane.bar = &s.frame.status;
  for (auto _ : state) {
    ++s.frame.tick;
    for (int b = 0; b < 2; ++b) {
      button.bar = &s.frame.bars[b];
      for (UINT i = 0; i < kCmdUIBenchButtons; ++i) {
        button.m_nIndex = i;
        button.m_nID = s.frame.bars[b].GetItemID(static_cast<int>(i));
        s.frame.OnUpdateButton(&button);
      }
    }
    for (UINT i = 0; i < kCmdUIBenchPanes; ++i) {
      pane.m_nIndex = i;
      pane.m_nID = kCmdUIBenchFirstPane + i;
      s.frame.OnUpdatePane(&pane);
    }
  }
  state.SetItemsProcessed(state.iterations() * (2 * kCmdUIBenchButtons + kCmdUIBenchPanes));
}
BENCHMARK(BM_TheSameHandlersCalledDirectly);

}  // namespace
