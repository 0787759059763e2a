// The tree view on Qt's offscreen platform against bare Qt in the same run
// (ui/QtGuiAnchor.h): 1,000 folders given with I_CHILDRENCALLBACK, each
// opened in turn with its 100 children added by the parent as the tree asks
// (TVN_ITEMEXPANDING), 101,000 items in all, then scrolled from the first
// row to the last a page at a time, each page painted; against a bare
// QTreeView over a QStandardItemModel that appends the same rows under each
// folder and expands it (goal: at most 1.5 times the bare time). A
// whole-process program: it prints its measures and ratios.
// ORVIDA_TREE_BENCH_FOLDERS sets how many folders.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "ui/Gui.h"
#include "ui/QtGuiAnchor.h"
#include "ui/TreeCtrl.h"

namespace {

using TreeBenchClock = std::chrono::steady_clock;
constexpr int kTreeBenchWidth = 400;
constexpr int kTreeBenchHeight = 600;
constexpr int kTreeBenchChildren = 100;

// The parent: every folder has children, added when it first opens.
class TreeBenchFrame : public CWnd {
 public:
  CTreeCtrl tree;
  const std::vector<std::u16string>* children = nullptr;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == TVN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
      if (di->item.mask & TVIF_CHILDREN) di->item.cChildren = 1;
      return TRUE;
    }
    if (hdr->code == TVN_ITEMEXPANDINGW) {
      auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
      if (!(nm->itemNew.state & TVIS_EXPANDEDONCE))
        for (size_t i = 0; i < children->size(); ++i)
          tree.InsertItem(TVIF_TEXT | TVIF_PARAM, (*children)[i].c_str(), 0, 0, 0, 0, static_cast<LPARAM>(i),
                          nm->itemNew.hItem, TVI_LAST);
      *pResult = 0;
      return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
  }
};

plat::ui::AnchorTreeTimes TreeBenchOurs(const std::vector<std::u16string>& folders,
                                        const std::vector<std::u16string>& children) {
  plat::ui::AnchorTreeTimes times;
  TreeBenchFrame frame;
  frame.children = &children;
  frame.CreateEx(0, nullptr, u"tree", WS_POPUP | WS_VISIBLE, CRect(0, 0, kTreeBenchWidth, kTreeBenchHeight), nullptr, 0);
  frame.tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                    CRect(0, 0, kTreeBenchWidth, kTreeBenchHeight), &frame, 1);
  BenchGuiLetTheWindowShow();
  auto start = TreeBenchClock::now();
  std::vector<HTREEITEM> made;
  made.reserve(folders.size());
  for (size_t i = 0; i < folders.size(); ++i) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    ins.item.pszText = const_cast<LPWSTR>(folders[i].c_str());
    ins.item.cChildren = I_CHILDRENCALLBACK;
    ins.item.lParam = static_cast<LPARAM>(i);
    made.push_back(frame.tree.InsertItem(&ins));
  }
  for (HTREEITEM folder : made) frame.tree.Expand(folder, TVE_EXPAND);
  frame.tree.Invalidate(FALSE);
  frame.tree.UpdateWindow();
  times.expandMillis = BenchGuiMillisSince(start);
  start = TreeBenchClock::now();
  const int page = std::max(static_cast<int>(frame.tree.GetVisibleCount()), 1);
  for (HTREEITEM top = frame.tree.GetRootItem(); top;) {
    frame.tree.SelectSetFirstVisible(top);
    frame.tree.Invalidate(FALSE);
    frame.tree.UpdateWindow();
    for (int i = 0; top && i < page; ++i) top = frame.tree.GetNextVisibleItem(top);
  }
  times.scrollMillis = BenchGuiMillisSince(start);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* given = ::getenv("ORVIDA_TREE_BENCH_FOLDERS");
  const size_t count = given ? std::max<size_t>(std::strtoul(given, nullptr, 10), 1) : 1000;
  const std::vector<std::u16string> folders = BenchGuiNames("Folder ", count);
  const std::vector<std::u16string> children = BenchGuiNames("IMG_", kTreeBenchChildren);
  const plat::ui::AnchorTreeTimes ours = TreeBenchOurs(folders, children);
  const plat::ui::AnchorTreeTimes bare =
      plat::ui::AnchorTreeViewExpandAndScroll(folders, children, kTreeBenchWidth, kTreeBenchHeight);
  const size_t items = count * (kTreeBenchChildren + 1);
  printf("tree view, %zu items in %zu folders opened on demand: fill and open %.1f ms, scroll end to end %.1f ms\n",
         items, count, ours.expandMillis, ours.scrollMillis);
  printf("bare QTreeView over QStandardItemModel: fill and open %.1f ms, scroll end to end %.1f ms\n",
         bare.expandMillis, bare.scrollMillis);
  const double total = ours.expandMillis + ours.scrollMillis, bareTotal = bare.expandMillis + bare.scrollMillis;
  printf("ratio (goal at most 1.5): fill and open %.2f, scroll %.2f, both %.2f\n", ours.expandMillis / bare.expandMillis,
         ours.scrollMillis / bare.scrollMillis, total / bareTotal);
  plat::ui::StopGui();
  return 0;
}
