// The file window over 100,000 catalogued files in 100 groups with headers
// (a thumbnail layout of 6 across, 1200 x 1200 pixels) scrolled from top to
// bottom in 200 steps of the scroll thumb, each step laid out, drawn
// off-screen with every shown cell's thumbnail from the engine's thumbnail
// cache (filled for the step's files before it is timed) and copied to the
// window, then laid out again after its width changed to 1000 pixels;
// beside two anchors of the same run: a bare Cairo loop drawing the same
// cell rectangles, the same thumbnail picture (taken from the same cache)
// at each thumbnail's place and the labels step by step, and a bare
// QListView in icon mode over the same names with the same grid, a page a
// step.
// Goal: each step's median within a 16 ms frame and within 3 times the
// Cairo loop's; the relayout within 2 times QListView's own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKThumb.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "bench/BenchGui.h"
#include "bench/FileWndBenchSettings.h"
#include "bench/FileWndBenchCatalogue.h"
#include "bench/FileWndBenchPage.h"
#include "bench/BenchRounds.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFileGroup.h"
#include "gdi/PangoTextAnchor.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/QtGuiAnchor.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kGroupBenchFiles = 100000, kGroupBenchGroups = 100;
constexpr int kGroupBenchPages = 200, kGroupBenchSide = 1200, kGroupBenchNarrow = 1000;
constexpr int kGroupBenchAcross = 6;
constexpr double kGroupBenchFrameMs = 16.0, kGroupBenchGoal = 3.0, kGroupBenchRelayoutGoal = 2.0;

// The root's items dealt out to groups with headers, in display order.
void GroupBenchGroups(VXFileWnd& window) {
  VXFileWndGroup* root = window.GetGroups().front();
  const std::vector<VXFileWndItem*> items = root->m_items;
  root->m_items.clear();
  const size_t each = items.size() / kGroupBenchGroups;
  for (UINT g = 0; g < kGroupBenchGroups; ++g) {
    auto* child = new VXFileWndGroup(window.GetSafeHwnd());
    child->SetName(CString(u"Group ") + CString(plat::FromUtf8(std::to_string(g + 1)).c_str()));
    child->ID() = static_cast<int>(g + 1);
    child->m_items.assign(items.begin() + g * each, items.begin() + (g + 1) * each);
    child->SetExpanded(true, false, false);
    root->AddChild(child, true);
  }
  window.RecalcLayout(false);
}

// The cache holds the thumbnail of every file of the rows from row on, a
// page and more, at the size the window asks for.
void GroupBenchFillCache(CThumbCache& cache, const VXFileWnd& window, int row, const CRKThumb& thumb,
                         std::vector<bool>& filled) {
  const CSize size = window.ThumbnailSize();
  const auto& rows = window.GetRows();
  int height = 0;
  for (int r = std::max(0, row - 2); r < static_cast<int>(rows.size()) && height < 2 * kGroupBenchSide; ++r) {
    height += rows[r].nHeight;
    int first = 0, end = 0;
    if (!window.RowItemRange(r, first, end)) continue;
    for (int i = first; i < end; ++i) {
      const UINT id = rows[r].pGroup->m_items[i]->m_nFileID;
      // Filled by the bench, not asked of the cache: the window's first
      // paint already noted these files absent, which counts as cached.
      if (id < filled.size() && filled[id]) continue;
      if (id >= filled.size()) filled.resize(id + 1);
      filled[id] = true;
      CRKThumb copy = thumb;
      copy.Oid() = id;
      cache.Add(copy, id, size, false, 1);
    }
  }
}


}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  // A catalogue of the files, so that the cells read their files as the program's do.
  FileWndBenchCatalogue catalogue(folder, u"groups.rkd5", kGroupBenchFiles, kGroupBenchGroups, [](CRKCatFile5& file) {
    file.Properties().Name = FileWndBenchName(file.Oid()).c_str();
  });
  if (!catalogue.Opened()) return 20;
  CRKEngine5* engine = &catalogue.Engine();
  engine->CreateThumbCacheForTesting();
  CThumbCache& cache = *engine->ThumbCache();
  std::vector<bool> filled;  // the files whose thumbnails the bench has put in the cache
  if (!FileWndBenchOpenSettings(folder)) return 2;
  COrvidaApp app;
  FileWndBenchPrepareApp(app);
  app.LendEngineForTesting(engine);
  FileWndBenchHost host;
  if (!host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_VISIBLE,
                     CRect(0, 0, kGroupBenchSide + 40, kGroupBenchSide + 40), nullptr, 0))
    return 3;
  // A thumbnail layout of ten across, stored as the list the window reads.
  std::vector<VXFileWndLayout> list;
  VXFileWnd::LoadLayouts(list);
  const auto thumbs = std::find_if(list.begin(), list.end(), [](const VXFileWndLayout& l) { return !l.IsGrid(); });
  if (thumbs == list.end()) return 4;
  thumbs->nSize = kGroupBenchAcross;
  if (!VXFileWnd::StoreLayouts(list)) return 5;

  std::vector<CRKCatFile5> files;
  std::vector<UINT> ids;
  std::vector<std::u16string> names;
  files.reserve(kGroupBenchFiles);
  for (UINT id = 1; id <= kGroupBenchFiles; ++id) {
    names.push_back(FileWndBenchName(id));
    files.emplace_back(id, names.back(), 7);
    ids.push_back(id);
  }
  std::vector<double> pages, anchorPages;
  double relayout = 0;
  int cellWidth = 0, cellHeight = 0;
  size_t cellsPerPage = 0;
  plat::gdi::AnchorImage picture;
  {
    VXFileWnd window(3, &host);
    if (!window.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kGroupBenchSide, kGroupBenchSide), &host,
                       100))
      return 6;
    BenchGuiLetTheWindowShow();
    window.SelectLayout(static_cast<int>(thumbs - list.begin()));
    auto* group = new CRKFileGroup();
    group->SetFiles(ids, 100.0);
    window.LoadForTesting(group, files, VXFileWnd::eKindFolder, 7, CBitVector());
    GroupBenchGroups(window);
    window.UpdateWindow();
    const VXFileWndItem* first = window.GetItems().front();
    cellWidth = first->m_rcCell.Width() + 8;
    cellHeight = window.GetRows()[2].nHeight;
    const int lastRow = static_cast<int>(window.GetRows().size()) - 1;
    // One picture for every file, stored as the catalogue stores thumbnails.
    const CSize thumbSize = window.ThumbnailSize();
    VXPIP image(nullptr, false);
    if (!image.Create(thumbSize.cx, thumbSize.cy, 24, RGB(40, 120, 200))) return 24;
    VXBlob encoded;
    if (!image.SaveToMemory(encoded, VXPIP::eFormatJPG, 0, 90, 0.1, true)) return 25;
    CRKThumb thumb;
    thumb.Create(static_cast<UINT>(thumbSize.cx), static_cast<UINT>(thumbSize.cy), CRKThumb::eFormatJPEG, encoded.Size(),
                 encoded.Buffer());
    GroupBenchFillCache(cache, window, 0, thumb, filled);
    VXPIP cached(nullptr, false);
    // The first cell's file: the order by name need not begin with id 1.
    if (!cache.Get(first->m_nFileID, thumbSize, cached, 1, nullptr)) return 26;
    picture.width = cached.Width();
    picture.height = cached.Height();
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        COLORREF color{};
        cached.GetPixelColor(CPoint(x, y), color);
        picture.pixels.push_back(FileWndBenchArgb(color));
      }
    const uint32_t back =
        FileWndBenchArgb(window.GetSettings().GetColor(VXFileWnd::CProperties::ePropBackColor, RGB(0, 0, 0)));
    std::vector<std::vector<plat::gdi::AnchorCell>> anchorCells;
    for (int page = 0; page < kGroupBenchPages; ++page) {
      const int before = window.GetTopRow();
      const int to = (page + 1) * lastRow / kGroupBenchPages;
      GroupBenchFillCache(cache, window, to, thumb, filled);
      pages.push_back(bench_tools::TimeMs([&] {
        window.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, to), 0);
        window.UpdateWindow();
      }));
      if (window.GetTopRow() == before) pages.pop_back();
      anchorCells.push_back(FileWndBenchPage(window, back, 0));
    }
    cellsPerPage = anchorCells.empty() ? 0 : anchorCells.front().size();
    anchorPages =
        plat::gdi::AnchorPaintCellPages(kGroupBenchSide, kGroupBenchSide, back, anchorCells, "DejaVu Sans", 11, {picture});
    relayout = bench_tools::TimeMs([&] {
      window.MoveWindow(0, 0, kGroupBenchNarrow, kGroupBenchSide, FALSE);
      window.ReapplyLayout();
      window.UpdateWindow();
    });
  }
  const plat::ui::AnchorIconListTimes list_ = plat::ui::AnchorIconListScroll(
      names, kGroupBenchSide, kGroupBenchSide, cellWidth, cellHeight, kGroupBenchPages, kGroupBenchNarrow);

  const double p = bench_tools::MedianOf(pages), a = bench_tools::MedianOf(anchorPages),
               q = bench_tools::MedianOf(list_.pageMillis);
  std::printf("filewnd groups: %u files in %u groups scrolled top to bottom in %zu steps of %zu cells (%d x %d pixels), median step\n",
              kGroupBenchFiles, kGroupBenchGroups, pages.size(), cellsPerPage, kGroupBenchSide, kGroupBenchSide);
  std::printf("  anchor: bare Cairo loop, same rectangles, thumbnails, labels: %7.2f ms (worst %.2f)\n", a,
              FileWndBenchWorst(anchorPages));
  std::printf("  anchor: bare QListView in icon mode, same names, grid:  %7.2f ms (worst %.2f, %zu pages)\n", q,
              FileWndBenchWorst(list_.pageMillis), list_.pageMillis.size());
  std::printf(
      "  VXFileWnd thumb step and repaint:                       %7.2f ms (worst %.2f)  ratio to Cairo %.2f, "
      "to QListView %.2f\n",
      p, FileWndBenchWorst(pages), a > 0 ? p / a : 0, q > 0 ? p / q : 0);
  std::printf("  relayout after the width went %d -> %d: VXFileWnd %.1f ms, QListView %.1f ms, ratio %.2f\n",
              kGroupBenchSide, kGroupBenchNarrow, relayout, list_.relayoutMillis,
              list_.relayoutMillis > 0 ? relayout / list_.relayoutMillis : 0);
  std::printf("  goal: each step within %.1f times the Cairo loop and within a %.0f ms frame; the relayout within %.1f "
              "times QListView's\n",
              kGroupBenchGoal, kGroupBenchFrameMs, kGroupBenchRelayoutGoal);
  host.DestroyWindow();
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  FileWndBenchCloseSettings();
  return 0;
}
