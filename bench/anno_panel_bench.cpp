// The viewer's annotation panel paging through pictures: 1,000 SetContainer
// calls alternating between two pictures' containers of 20 layers each, as
// stepping through the viewer does, each relayed to the panel's three
// windows and the panel repainted; against a bare visible QListWidget in
// the same run emptied and filled with the same 21 rows (the container's
// row and its layers) as checked items and repainted, the same number of
// times. Five rounds each, medians. Target: at most 3 times the anchor.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "BenchRounds.h"
#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/settings/RKAnnoContainer.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"
#include "ui/QtGuiAnchor.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

constexpr int kAnnoPanelBenchCalls = 1000, kAnnoPanelBenchLayers = 20, kAnnoPanelBenchRounds = 5;
constexpr int kAnnoPanelBenchWidth = 240, kAnnoPanelBenchHeight = 700;

// A container of exactly that many layers (it always holds one).
void AnnoPanelBenchFill(VXAnnoContainer& container, const char* stem) {
  container.Clear();
  container.Layers().front()->Name() = CString(plat::FromUtf8(std::string(stem) + " 0").c_str());
  for (int i = 1; i < kAnnoPanelBenchLayers; ++i)
    container.AddLayer(CString(plat::FromUtf8(std::string(stem) + " " + std::to_string(i)).c_str()), nullptr, false);
}

void AnnoPanelBenchPump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  COrvidaApp app;
  app.CreateAppSettingsForTesting();
  CWnd host;
  if (!host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, kAnnoPanelBenchWidth, kAnnoPanelBenchHeight),
                     nullptr, 0))
    return 1;
  VXAnnoContainerWnd panel;
  if (!panel.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE,
                      CRect(0, 0, kAnnoPanelBenchWidth, kAnnoPanelBenchHeight), &host, 101))
    return 1;
  CRKAnnoContainer first(nullptr), second(nullptr);
  AnnoPanelBenchFill(first, "First");
  AnnoPanelBenchFill(second, "Second");
  BenchGuiLetTheWindowShow();

  std::vector<double> panelRounds, anchorRounds;
  for (int round = 0; round < kAnnoPanelBenchRounds; ++round) {
    panelRounds.push_back(bench_tools::TimeMs([&] {
      for (int i = 0; i < kAnnoPanelBenchCalls; ++i) {
        panel.SetContainer(i % 2 ? &second : &first, first.Layers()[size_t(i % kAnnoPanelBenchLayers)]->ID());
        ::UpdateWindow(panel.m_hWnd);
        AnnoPanelBenchPump();
      }
    }));
  }
  std::vector<std::u16string> rows{u"Annotations"};
  for (const VXAnnoLayer* layer : first.Layers()) rows.emplace_back(layer->Name().GetString());
  for (int round = 0; round < kAnnoPanelBenchRounds; ++round)
    anchorRounds.push_back(plat::ui::AnchorCheckListFillMillis(rows, kAnnoPanelBenchCalls, kAnnoPanelBenchWidth,
                                                               kAnnoPanelBenchHeight));
  const double ours = bench_tools::MedianOf(panelRounds), anchor = bench_tools::MedianOf(anchorRounds);
  std::printf("annotation panel: %d SetContainer calls over two containers of %d layers\n", kAnnoPanelBenchCalls,
              kAnnoPanelBenchLayers);
  std::printf("  Orvida: %8.2f ms (%.2f us a call)\n", ours, ours * 1000.0 / kAnnoPanelBenchCalls);
  std::printf("  anchor: bare QListWidget emptied and filled with %zu checked rows, repainted: %8.2f ms (%.2f us a fill)\n",
              rows.size(), anchor, anchor * 1000.0 / kAnnoPanelBenchCalls);
  std::printf("  ratio %.2f (target 3.00 at most)\n", anchor > 0 ? ours / anchor : 0.0);
  panel.DestroyWindow();
  host.DestroyWindow();
  return 0;
}
