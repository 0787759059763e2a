// A script that prints a line per file of a 100,000-file catalogue: 100,000
// lines of 80 characters (78 and CR LF) written through
// CViewWndDatabase::WriteOutput to channel 1 of the output pane, shown in
// the database view of the main frame on the offscreen platform, its
// channel's edit trimming itself past 65536 characters; against, in the same
// run, the same lines appended to a bare visible QPlainTextEdit of the same
// size with the same bound (ui/QtGuiAnchor.h). Both show the last line at
// the end. Goal: at most 1.5 times the anchor. Best of three rounds each,
// the two alternating.
#include <stdio.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGui.h"
#include "bench/BenchRounds.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "gdi/WinGdi.h"
#include "sq/RKSQLite.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/panes/RKPaneOutput.h"
#include "src/app/panes/RKPaneOutputWnd.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/CatalogFixture.h"
#include "ui/QtGuiAnchor.h"
#include "win32/TextConv.h"

namespace {

constexpr int kOutputBenchRounds = 3;
constexpr size_t kOutputBenchLines = 100000;

std::vector<std::u16string> OutputBenchLines() {
  std::vector<std::u16string> lines;
  lines.reserve(kOutputBenchLines);
  for (size_t i = 0; i < kOutputBenchLines; ++i) {
    std::u16string line = u"File " + std::u16string(plat::FromUtf8(std::to_string(i + 1))) + u": ";
    while (line.size() < 78) line += static_cast<char16_t>(u'a' + line.size() % 26);
    lines.push_back(line + u"\r\n");
  }
  return lines;
}

struct OutputBench {
  OutputBench() {
    COrvidaApp& app = framed.program.App();
    engine = appevents::ProgramEngine(&log, &fs, framed.folder);
    app.LendEngineForTesting(engine.get());
    const CString database(framed.folder.Win(u"db.rkd5").c_str());
    ready = framed.ready && engine->Create(database, nullptr, 0, CRKEngine5::SCreateInfo()) == 10001u;
    CRKSQLite db;
    ready = ready && db.Open(database.GetString(), 1, false, true, true, 10) == 0 &&
            testsupport::WriteCatalogFixture(db, 10, 1, 0);
    ready = ready && framed.frame.LoadDatabase(database, false, false, false) && framed.frame.GetDatabaseView();
    if (!ready) return;
    framed.frame.ShowWindow(SW_SHOW);
    View().ShowPanel(CViewWndDatabase::ePaneOutput);
    View().WriteOutput(1, CString(u""), false);
    ready = View().GetOutputPane() && View().GetOutputPane()->GetChannelWnd(1);
    if (ready) View().GetOutputPane()->SelectTab(1);
    BenchGuiLetTheWindowShow();
  }
  ~OutputBench() {
    framed.frame.CloseDatabase(false);
    framed.frame.DestroyWindow();
    framed.program.App().LendEngineForTesting(nullptr);
  }
  CViewWndDatabase& View() { return *framed.frame.GetDatabaseView(); }
  CRKPaneOutputWnd& Channel() { return *View().GetOutputPane()->GetChannelWnd(1); }

  // The lines as the script host writes them, one call each, then what
  // the toolkit has to do for them (the paint) until nothing waits.
  double Round(const std::vector<CString>& lines) {
    View().WriteOutput(1, CString(u""), false);
    return bench_tools::TimeMs([&] {
      for (const CString& line : lines) View().WriteOutput(1, line, true);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    });
  }

  CTZLLogfile log;
  VXFileSystem fs;
  appevents::Framed framed;
  std::unique_ptr<CRKEngine5> engine;
  bool ready = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  OutputBench bench;
  if (!bench.ready) {
    std::fprintf(stderr, "output_pane_bench: the frame, the database or the output pane did not come up\n");
    return 1;
  }
  const std::vector<std::u16string> lines = OutputBenchLines();
  std::vector<CString> texts;
  texts.reserve(lines.size());
  for (const std::u16string& line : lines) texts.emplace_back(line.c_str());
  CRect client;
  bench.Channel().GetEdit().GetClientRect(&client);
  if (!bench.Channel().GetEdit().IsWindowVisible()) {
    std::fprintf(stderr, "output_pane_bench: the script channel is not shown\n");
    return 1;
  }
  const int width = std::max(client.Width(), 200), height = std::max(client.Height(), 100);
  // The anchor shows the channel's font: a negative height is the em in
  // pixels, a positive one the cell's (as the edit's view takes it).
  LOGFONTW font{};
  const auto handle = reinterpret_cast<HFONT>(bench.Channel().GetEdit().SendMessage(WM_GETFONT));
  const bool hasFont = handle && GetObjectW(handle, sizeof font, &font) == sizeof font;
  const std::u16string family = hasFont ? std::u16string(font.lfFaceName) : std::u16string();
  const int pixels = !hasFont ? 0 : font.lfHeight < 0 ? -font.lfHeight : font.lfHeight * 4 / 5;

  double ours = std::numeric_limits<double>::max(), anchor = std::numeric_limits<double>::max();
  for (int round = 0; round < kOutputBenchRounds; ++round)
    for (int turn = 0; turn < 2; ++turn) {
      if ((round + turn) % 2 == 0) {
        ours = std::min(ours, bench.Round(texts));
      } else {
        anchor = std::min(anchor, plat::ui::AnchorPlainTextAppendMillis(lines, CRKPaneOutputWnd::kTrimAbove,
                                                                        CRKPaneOutputWnd::kKeep, width, height,
                                                                        family, pixels));
      }
    }
  CString kept;
  bench.Channel().GetEdit().GetWindowText(kept);
  const bool ended = kept.GetLength() <= CRKPaneOutputWnd::kTrimAbove + 80 &&
                     CString(lines.back().c_str()) == kept.Right(static_cast<int>(lines.back().size()));
  std::printf("%zu lines of 80 characters into the output pane's script channel (%dx%d, %s %d px)\n", lines.size(),
              width, height, plat::ToUtf8(family).c_str(), pixels);
  std::printf("  CViewWndDatabase::WriteOutput: %.1f ms\n", ours);
  std::printf("  anchor, a bare QPlainTextEdit with the same bound: %.1f ms\n", anchor);
  std::printf("  ratio ours / anchor: %.2f (goal at most 1.5)\n", ours / anchor);
  if (!ended) std::fprintf(stderr, "output_pane_bench: the channel does not end with the last line\n");
  return ended ? 0 : 1;
}
