// The file window scrolling 100,000 files a page at a time through 1,000
// pages of 100 thumbnail cells (10 across, 10 down, 1200 x 1200 pixels),
// each page laid out, drawn off-screen and copied to the window, and laying
// its rows out again after its width changed to 1000 pixels; beside two
// anchors of the same run: a bare Cairo loop drawing the same cell
// rectangles, thumbnail places and labels page by page onto a surface and
// copying it onto a second one, and a bare QListView in icon mode over the
// same names with the same grid, a page a step. The window draws without an
// engine, so its cells show the place of a thumbnail not yet in the cache.
// Goal: each page within 1.5 times the Cairo loop's and within a 16 ms frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "bench/BenchGui.h"
#include "bench/FileWndBenchSettings.h"
#include "bench/FileWndBenchPage.h"
#include "bench/BenchRounds.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFileGroup.h"
#include "gdi/PangoTextAnchor.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/QtGuiAnchor.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kScrollBenchFiles = 100000;
constexpr int kScrollBenchPages = 1000, kScrollBenchSide = 1200, kScrollBenchNarrow = 1000;
constexpr int kScrollBenchAcross = 10;
constexpr double kScrollBenchFrameMs = 16.0, kScrollBenchGoal = 1.5;


}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  if (!FileWndBenchOpenSettings(folder)) return 2;
  COrvidaApp app;
  FileWndBenchPrepareApp(app);
  FileWndBenchHost host;
  if (!host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_VISIBLE,
                     CRect(0, 0, kScrollBenchSide + 40, kScrollBenchSide + 40), nullptr, 0))
    return 3;
  // A thumbnail layout of ten across, stored as the list the window reads.
  std::vector<VXFileWndLayout> list;
  VXFileWnd::LoadLayouts(list);
  const auto thumbs = std::find_if(list.begin(), list.end(), [](const VXFileWndLayout& l) { return !l.IsGrid(); });
  if (thumbs == list.end()) return 4;
  thumbs->nSize = kScrollBenchAcross;
  if (!VXFileWnd::StoreLayouts(list)) return 5;

  std::vector<CRKCatFile5> files;
  std::vector<UINT> ids;
  std::vector<std::u16string> names;
  files.reserve(kScrollBenchFiles);
  for (UINT id = 1; id <= kScrollBenchFiles; ++id) {
    names.push_back(FileWndBenchName(id));
    files.emplace_back(id, names.back(), 7);
    ids.push_back(id);
  }
  std::vector<double> pages, anchorPages;
  double relayout = 0;
  int cellWidth = 0, cellHeight = 0;
  size_t cellsPerPage = 0;
  {
    VXFileWnd window(3, &host);
    if (!window.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kScrollBenchSide, kScrollBenchSide), &host,
                       100))
      return 6;
    BenchGuiLetTheWindowShow();
    window.SelectLayout(static_cast<int>(thumbs - list.begin()));
    auto* group = new CRKFileGroup();
    group->SetFiles(ids, 100.0);
    window.LoadForTesting(group, files, VXFileWnd::eKindFolder, 7, CBitVector());
    window.UpdateWindow();
    const VXFileWndItem* first = window.GetItems().front();
    cellWidth = first->m_rcCell.Width() + 8;
    cellHeight = window.GetRows()[1].nHeight;
    const uint32_t back =
        FileWndBenchArgb(window.GetSettings().GetColor(VXFileWnd::CProperties::ePropBackColor, RGB(0, 0, 0)));
    std::vector<std::vector<plat::gdi::AnchorCell>> anchorCells;
    for (int page = 0; page < kScrollBenchPages; ++page) {
      const int before = window.GetTopRow();
      pages.push_back(bench_tools::TimeMs([&] {
        window.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
        window.UpdateWindow();
      }));
      if (window.GetTopRow() == before) pages.pop_back();
      anchorCells.push_back(FileWndBenchPage(window, back));
    }
    cellsPerPage = anchorCells.empty() ? 0 : anchorCells.front().size();
    anchorPages =
        plat::gdi::AnchorPaintCellPages(kScrollBenchSide, kScrollBenchSide, back, anchorCells, "DejaVu Sans", 11);
    relayout = bench_tools::TimeMs([&] {
      window.MoveWindow(0, 0, kScrollBenchNarrow, kScrollBenchSide, FALSE);
      window.ReapplyLayout();
      window.UpdateWindow();
    });
  }
  const plat::ui::AnchorIconListTimes list_ = plat::ui::AnchorIconListScroll(
      names, kScrollBenchSide, kScrollBenchSide, cellWidth, cellHeight, kScrollBenchPages, kScrollBenchNarrow);

  const double p = bench_tools::MedianOf(pages), a = bench_tools::MedianOf(anchorPages),
               q = bench_tools::MedianOf(list_.pageMillis);
  std::printf("filewnd scroll of %u files, %zu pages of %zu cells (%d x %d pixels), median page\n", kScrollBenchFiles,
              pages.size(), cellsPerPage, kScrollBenchSide, kScrollBenchSide);
  std::printf("  anchor: bare Cairo loop, same rectangles and labels:    %7.2f ms (worst %.2f)\n", a,
              FileWndBenchWorst(anchorPages));
  std::printf("  anchor: bare QListView in icon mode, same names, grid:  %7.2f ms (worst %.2f, %zu pages)\n", q,
              FileWndBenchWorst(list_.pageMillis), list_.pageMillis.size());
  std::printf(
      "  VXFileWnd page down and repaint:                        %7.2f ms (worst %.2f)  ratio to Cairo %.2f, "
      "to QListView %.2f\n",
      p, FileWndBenchWorst(pages), a > 0 ? p / a : 0, q > 0 ? p / q : 0);
  std::printf("  relayout after the width went %d -> %d: VXFileWnd %.1f ms, QListView %.1f ms, ratio %.2f\n",
              kScrollBenchSide, kScrollBenchNarrow, relayout, list_.relayoutMillis,
              list_.relayoutMillis > 0 ? relayout / list_.relayoutMillis : 0);
  std::printf("  goal: each page within %.1f times the Cairo loop and within a %.0f ms frame\n", kScrollBenchGoal,
              kScrollBenchFrameMs);
  host.DestroyWindow();
  FileWndBenchCloseSettings();
  return 0;
}
