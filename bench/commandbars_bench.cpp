// The idle update of the toolkit's command bars, headless: one idle pass
// (CWinThread::OnIdle(0)) over a toolkit frame with four tool bars of 40
// buttons and the toolkit's status bar of the main frame's 11 panes,
// against the same pass over a framework frame with four of the
// framework's tool bars of 40 buttons and its status bar of 11 panes, in
// the same run; both frames route the same 160 button and 11 pane update
// handlers through their message maps (goal: the command bars' pass at
// most 1.5x the framework's).
#include <benchmark/benchmark.h>

#include "ui/AfxExt.h"
#include "ui/AfxWin.h"
#include "ui/XTPCommandBarsFrame.h"
#include "ui/XTPStatusBar.h"
#include "win32/WinApp.h"

namespace {

constexpr UINT kCommandBarsBenchBars = 4;
constexpr UINT kCommandBarsBenchButtons = 40;
constexpr UINT kCommandBarsBenchFirst = 1000;
constexpr UINT kCommandBarsBenchPanes = 11;
constexpr UINT kCommandBarsBenchFirstPane = 2000;

// The update handlers both frames route: every button enabled or not and
// checked or not by the pass's tick.
template <class Base>
class CommandBarsBenchHandlers : public Base {
 public:
  int tick = 0;
  void OnUpdateButton(CCmdUI* pCmdUI) {
    pCmdUI->Enable(((pCmdUI->m_nID + tick) & 3) != 0);
    pCmdUI->SetCheck(((pCmdUI->m_nID + tick) & 7) == 0);
  }
  void OnUpdatePane(CCmdUI* pCmdUI) { pCmdUI->SetText((tick & 1) ? u"On" : u"Off"); }
};

}  // namespace

class CommandBarsBenchToolkitFrame : public CommandBarsBenchHandlers<CXTPFrameWnd> {
 public:
  CXTPStatusBar status;

 protected:
  DECLARE_MESSAGE_MAP()
};

class CommandBarsBenchFrameworkFrame : public CommandBarsBenchHandlers<CFrameWnd> {
 public:
  CToolBar bars[kCommandBarsBenchBars];
  CStatusBar status;

 protected:
  DECLARE_MESSAGE_MAP()
};

// The 160 ids' entries, ten at a time.
#define COMMANDBARS_BENCH_10(id)                                                                                     \
  ON_UPDATE_COMMAND_UI((id) + 0, OnUpdateButton)                                                                     \
  ON_UPDATE_COMMAND_UI((id) + 1, OnUpdateButton) ON_UPDATE_COMMAND_UI((id) + 2, OnUpdateButton)                      \
      ON_UPDATE_COMMAND_UI((id) + 3, OnUpdateButton) ON_UPDATE_COMMAND_UI((id) + 4, OnUpdateButton)                  \
          ON_UPDATE_COMMAND_UI((id) + 5, OnUpdateButton) ON_UPDATE_COMMAND_UI((id) + 6, OnUpdateButton)              \
              ON_UPDATE_COMMAND_UI((id) + 7, OnUpdateButton) ON_UPDATE_COMMAND_UI((id) + 8, OnUpdateButton)          \
                  ON_UPDATE_COMMAND_UI((id) + 9, OnUpdateButton)
#define COMMANDBARS_BENCH_160(id)                                                                             \
  COMMANDBARS_BENCH_10(id)                                                                                    \
  COMMANDBARS_BENCH_10((id) + 10) COMMANDBARS_BENCH_10((id) + 20) COMMANDBARS_BENCH_10((id) + 30)             \
      COMMANDBARS_BENCH_10((id) + 40) COMMANDBARS_BENCH_10((id) + 50) COMMANDBARS_BENCH_10((id) + 60)         \
          COMMANDBARS_BENCH_10((id) + 70) COMMANDBARS_BENCH_10((id) + 80) COMMANDBARS_BENCH_10((id) + 90)     \
              COMMANDBARS_BENCH_10((id) + 100) COMMANDBARS_BENCH_10((id) + 110)                               \
                  COMMANDBARS_BENCH_10((id) + 120) COMMANDBARS_BENCH_10((id) + 130)                           \
                      COMMANDBARS_BENCH_10((id) + 140) COMMANDBARS_BENCH_10((id) + 150)

// The 11 panes' entries.
#define COMMANDBARS_BENCH_PANES(id)                                                                            \
  ON_UPDATE_COMMAND_UI((id) + 0, OnUpdatePane)                                                                 \
  ON_UPDATE_COMMAND_UI((id) + 1, OnUpdatePane) ON_UPDATE_COMMAND_UI((id) + 2, OnUpdatePane)                    \
      ON_UPDATE_COMMAND_UI((id) + 3, OnUpdatePane) ON_UPDATE_COMMAND_UI((id) + 4, OnUpdatePane)                \
          ON_UPDATE_COMMAND_UI((id) + 5, OnUpdatePane) ON_UPDATE_COMMAND_UI((id) + 6, OnUpdatePane)            \
              ON_UPDATE_COMMAND_UI((id) + 7, OnUpdatePane) ON_UPDATE_COMMAND_UI((id) + 8, OnUpdatePane)        \
                  ON_UPDATE_COMMAND_UI((id) + 9, OnUpdatePane) ON_UPDATE_COMMAND_UI((id) + 10, OnUpdatePane)

BEGIN_MESSAGE_MAP(CommandBarsBenchToolkitFrame, CXTPFrameWnd)
COMMANDBARS_BENCH_160(kCommandBarsBenchFirst)
COMMANDBARS_BENCH_PANES(kCommandBarsBenchFirstPane)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CommandBarsBenchFrameworkFrame, CFrameWnd)
COMMANDBARS_BENCH_160(kCommandBarsBenchFirst)
COMMANDBARS_BENCH_PANES(kCommandBarsBenchFirstPane)
END_MESSAGE_MAP()

namespace {

// The ids of the bar's buttons.
void CommandBarsBenchIds(UINT bar, UINT* ids) {
  for (UINT i = 0; i < kCommandBarsBenchButtons; ++i) ids[i] = kCommandBarsBenchFirst + bar * kCommandBarsBenchButtons + i;
}

// The ids of the status bar's panes.
void CommandBarsBenchPaneIds(UINT* ids) {
  for (UINT i = 0; i < kCommandBarsBenchPanes; ++i) ids[i] = kCommandBarsBenchFirstPane + i;
}

// The frame made, laid out and the thread's main window while it lives.
template <class Frame>
struct CommandBarsBenchSetup {
  CWinApp app;
  Frame frame;
  CWnd* mainBefore = AfxGetMainWnd();
  CommandBarsBenchSetup() { frame.Create(nullptr, u"Bench", WS_OVERLAPPED, RECT{0, 0, 1600, 900}); }
  ~CommandBarsBenchSetup() {
    AfxSetMainWnd(mainBefore);
    frame.DestroyWindow();
  }
  // The frame's status bar of 11 panes joins its tool bars, then the idle passes run.
  void Run(benchmark::State& state) {
    UINT panes[kCommandBarsBenchPanes];
    CommandBarsBenchPaneIds(panes);
    frame.status.Create(&frame);
    frame.status.SetIndicators(panes, static_cast<int>(kCommandBarsBenchPanes));
    frame.RecalcLayout();
    AfxSetMainWnd(&frame);
    for (auto _ : state) {
      ++frame.tick;
      app.OnIdle(0);
    }
    state.SetItemsProcessed(state.iterations() * (kCommandBarsBenchBars * kCommandBarsBenchButtons + kCommandBarsBenchPanes));
  }
};

void BM_IdleUpdateOfFourCommandBarsToolBars(benchmark::State& state) {
  CommandBarsBenchSetup<CommandBarsBenchToolkitFrame> s;
  s.frame.InitCommandBars();
  for (UINT b = 0; b < kCommandBarsBenchBars; ++b) {
    UINT ids[kCommandBarsBenchButtons];
    CommandBarsBenchIds(b, ids);
    s.frame.GetCommandBars()->Add(u"Bar", xtpBarTop)->LoadToolBar(ids, static_cast<int>(kCommandBarsBenchButtons));
  }
  s.Run(state);
}
BENCHMARK(BM_IdleUpdateOfFourCommandBarsToolBars);

void BM_IdleUpdateOfFourFrameworkToolBars(benchmark::State& state) {
  CommandBarsBenchSetup<CommandBarsBenchFrameworkFrame> s;
  for (UINT b = 0; b < kCommandBarsBenchBars; ++b) {
    UINT ids[kCommandBarsBenchButtons];
    CommandBarsBenchIds(b, ids);
    s.frame.bars[b].CreateEx(&s.frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0),
                             AFX_IDW_TOOLBAR + b * 0x10);
    s.frame.bars[b].SetButtons(ids, static_cast<int>(kCommandBarsBenchButtons));
  }
  s.Run(state);
}
BENCHMARK(BM_IdleUpdateOfFourFrameworkToolBars);

}  // namespace
