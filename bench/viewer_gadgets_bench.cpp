// The viewer's gadgets while stepping: an image window of 1600 x 1000
// steps through 200 catalogued 1200 x 800 JPEGs, each step showing the next
// file, waiting for its decode and drawing the frame; once with every
// gadget shown (histogram computed by the loader, info text, file name,
// camera dashboard, collections bar), and against it in the same run the
// same steps with the gadgets off (the anchor). The two passes alternate
// over three rounds, each round with new windows and so cold caches; the
// figure is the median round's mean time a step. Target: at most 1.3 times
// the anchor per step.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "BenchRounds.h"
#include "BenchTools.h"
#include "FileWndBenchSettings.h"
#include "ViewerBenchCatalogue.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"

namespace {

constexpr int kGadgetBenchWidth = 1600, kGadgetBenchHeight = 1000;
constexpr int kGadgetBenchFiles = 200, kGadgetBenchRounds = 3;
using GadgetBenchProps = CRKViewerWnd::CProperties;

// Every gadget shown at a place of its own, or each at its hidden default.
void GadgetBenchOptions(CRKViewerWnd& options, bool shown) {
  CRKViewerWnd::CProperties& p = options.GetProperties();
  p.SetInt(GadgetBenchProps::eHistogramGadget, shown ? 2 : 3);
  p.SetInt(GadgetBenchProps::eCollectionsGadget, shown ? 16 : 17);
  p.SetInt(GadgetBenchProps::eTextGadget, shown ? 4 : 5);
  p.SetInt(GadgetBenchProps::eDashboardGadget, shown ? 32 : 33);
  p.SetInt(GadgetBenchProps::eFileNameGadget, shown ? 0x10080 : 0x10081);
}

// The mean time of a step over the files, in milliseconds; a negative
// figure when a file did not show.
double GadgetBenchPass(bench_tools::ViewerBenchCatalogue& catalogue, const std::vector<UINT>& ids, bool shown,
                       size_t& gadgets) {
  CRKViewerWnd options;
  GadgetBenchOptions(options, shown);
  const HWND host = testsupport::MakeTestWindow(0, 0, kGadgetBenchWidth, kGadgetBenchHeight, nullptr, DefWindowProcW,
                                                WS_POPUP | WS_VISIBLE);
  auto wnd = std::make_unique<CRKViewerImageWnd>(&options, nullptr);
  if (!wnd->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kGadgetBenchWidth, kGadgetBenchHeight),
                     CWnd::FromHandle(host), 1))
    return -1;
  wnd->GetCache()->SetEngine(&catalogue.Engine());
  bool ok = true;
  const double total = bench_tools::TimeMs([&] {
    for (UINT id : ids) {
      wnd->ShowFile(id, false);
      while (wnd->GetState() == CRKDXWnd::eStateLoading || wnd->GetState() == CRKDXWnd::eStateNone) {
        WaitMessage();
        bench_tools::ViewerBenchPump();
      }
      ok = ok && wnd->GetState() == CRKDXWnd::eStateReady;
      wnd->Invalidate(FALSE);
      wnd->UpdateWindow();
      bench_tools::ViewerBenchPump();
    }
  });
  gadgets = wnd->Gadgets().size();
  wnd->DestroyWindow();
  wnd.reset();
  DestroyWindow(host);
  return ok ? total / double(ids.size()) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  plat::ui::SetMonitorsForTesting("1920x1080+0+0");
  testsupport::TestFolder folder;
  std::filesystem::create_directories(folder.Posix("tree"));
  if (!bench_tools::RunQuietly({"vips", "gaussnoise", folder.Posix("tree/sample.jpg") + "[Q=85]", "1200", "800",
                                "--sigma", "40"})) {
    std::fprintf(stderr, "vips could not make the sample\n");
    return 1;
  }
  if (!FileWndBenchOpenSettings(folder)) return 2;
  bench_tools::ViewerBenchCatalogue catalogue;
  if (!catalogue.Open(folder, u"gadgets.rkd5")) return 1;
  std::vector<UINT> ids;
  for (int i = 0; i < kGadgetBenchFiles; ++i) {
    const std::string name = "step" + std::to_string(1000 + i) + ".jpg";
    std::filesystem::copy_file(folder.Posix("tree/sample.jpg"), folder.Posix("tree/" + name));
    const UINT id = catalogue.AddFile(name);
    if (!id) return 1;
    ids.push_back(id);
  }
  catalogue.PrepareCache();
  COrvidaApp app;
  FileWndBenchPrepareApp(app);
  app.LendEngineForTesting(&catalogue.Engine());

  std::vector<double> shownSteps, anchorSteps;
  size_t shownGadgets = 0, anchorGadgets = 0;
  for (int round = 0; round < kGadgetBenchRounds; ++round) {
    // Alternating which pass comes first, so that neither always finds the file system warm.
    const bool shownFirst = round % 2 == 1;
    for (int pass = 0; pass < 2; ++pass) {
      const bool shown = (pass == 0) == shownFirst;
      const double step = GadgetBenchPass(catalogue, ids, shown, shown ? shownGadgets : anchorGadgets);
      if (step < 0) {
        std::fprintf(stderr, "a file did not show\n");
        return 1;
      }
      (shown ? shownSteps : anchorSteps).push_back(step);
    }
  }
  app.LendEngineForTesting(nullptr);
  const double shown = bench_tools::MedianOf(shownSteps), anchor = bench_tools::MedianOf(anchorSteps);
  std::printf("viewer image window %d x %d stepping through %d JPEGs of 1200 x 800, median of %d rounds\n",
              kGadgetBenchWidth, kGadgetBenchHeight, kGadgetBenchFiles, kGadgetBenchRounds);
  std::printf("every gadget shown (%zu): %.2f ms a step; gadgets off (%zu, anchor): %.2f ms a step: ratio %.2f "
              "(target 1.30)\n",
              shownGadgets, shown, anchorGadgets, anchor, shown / anchor);
  FileWndBenchCloseSettings();
  return shownGadgets == 5 && anchorGadgets == 0 ? 0 : 1;
}
