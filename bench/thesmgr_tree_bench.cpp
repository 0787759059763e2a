// The thesaurus manager's tree on Qt's offscreen platform: Reload of an
// entry of 2,000 elements named in three languages (6,001 items), and
// opening every level of an entry of 50,000 elements (50 top elements of
// 999 children; each opened element inserts its synonym folder and its
// children), each against a bare insertion of the same labels, under the
// same parents, opened and selected the same way, into a plain tree control
// of the platform, in the same run; each measure ends once the view has
// laid its rows out. Each Reload replaces the tree of the same entry, ours
// and the plain one alike. Goal: at most 2 times the anchor. A
// whole-process program: it prints its measures and the ratios. Runs are
// repeated (ORVIDA_THESMGR_BENCH_RUNS, default 3) and each figure is the
// best of them.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/mdpanel/ThesMgrWnd.h"
#include "src/app/mdpanel/ThesMgrWndTree.h"
#include "ui/Gui.h"
#include "ui/TreeCtrl.h"

namespace {

constexpr int kThesBenchReloadElems = 2000;
constexpr int kThesBenchTop = 50, kThesBenchChildren = 999;

CString ThesBenchName(const char16_t* stem, int n) {
  CString name;
  name.Format(u"%s%05d", stem, n);
  return name;
}

VXThesaurus::STEntry ThesBenchReloadEntry() {
  VXThesaurus::STEntry entry;
  entry.ID = VXThesaurus::VIRTUAL_KEYWORDS;
  entry.Names.emplace_back(u"en", u"Keywords");
  for (int i = 0; i < kThesBenchReloadElems; ++i) {
    VXThesaurus::SElement element;
    element.ID = element.Key = ThesBenchName(u"E", i);
    element.Names.emplace_back(u"en", ThesBenchName(u"Keyword", i), u"");
    element.Names.emplace_back(u"de", ThesBenchName(u"Stichwort", i), u"");
    element.Names.emplace_back(u"fr", ThesBenchName(u"Mot", i), u"");
    element.Synonyms.emplace_back(u"en", ThesBenchName(u"Synonym", i));
    entry.Elements.push_back(element);
  }
  return entry;
}

VXThesaurus::STEntry ThesBenchDeepEntry() {
  VXThesaurus::STEntry entry;
  entry.ID = u"DEEP";
  entry.Names.emplace_back(u"en", u"Deep");
  for (int t = 0; t < kThesBenchTop; ++t) {
    VXThesaurus::SElement top;
    top.ID = top.Key = ThesBenchName(u"T", t);
    top.Names.emplace_back(u"en", ThesBenchName(u"Top", t), u"");
    for (int c = 0; c < kThesBenchChildren; ++c) {
      VXThesaurus::SElement child;
      child.ID = child.Key = ThesBenchName(u"C", t * kThesBenchChildren + c);
      child.ParentID = top.ID;
      child.Names.emplace_back(u"en", ThesBenchName(u"Child", t * kThesBenchChildren + c), u"");
      top.Elements.push_back(child);
    }
    entry.Elements.push_back(top);
  }
  return entry;
}

// The anchor of Reload: the root and the three labels of every element.
void ThesBenchBareReload(CTreeCtrl& tree, const VXThesaurus::STEntry& entry) {
  tree.DeleteAllItems();
  const HTREEITEM root = tree.InsertItem(u"Keywords");
  for (const VXThesaurus::SElement& element : entry.Elements)
    for (const VXThesaurus::SValue& name : element.Names) tree.InsertItem(name.Value(), root);
  tree.Expand(root, TVE_EXPAND);
  tree.SelectItem(root);
}

// The anchor of the opening: each element's folder and children inserted
// under it, and it opened, level by level.
void ThesBenchBareOpen(CTreeCtrl& tree, const VXThesaurus::STEntry& entry) {
  tree.DeleteAllItems();
  const HTREEITEM root = tree.InsertItem(u"Deep");
  std::vector<std::pair<HTREEITEM, const VXThesaurus::SElement*>> level;
  for (const VXThesaurus::SElement& top : entry.Elements) level.emplace_back(tree.InsertItem(top.Names[0].Value(), root), &top);
  tree.Expand(root, TVE_EXPAND);
  tree.SelectItem(root);
  while (!level.empty()) {
    std::vector<std::pair<HTREEITEM, const VXThesaurus::SElement*>> next;
    for (const auto& [item, element] : level) {
      tree.InsertItem(u"Synonyms", item);
      for (const VXThesaurus::SElement& child : element->Elements)
        next.emplace_back(tree.InsertItem(child.Names[0].Value(), item), &child);
      tree.Expand(item, TVE_EXPAND);
    }
    level.swap(next);
  }
}

// The view lays its rows out when it is next asked about one: asking for
// the last row's place makes each measure pay for its own layout.
void ThesBenchLayOut(CTreeCtrl& tree) {
  HTREEITEM last = tree.GetRootItem();
  for (HTREEITEM next = last; next; next = tree.GetNextVisibleItem(next)) last = next;
  CRect rect;
  if (last) tree.GetItemRect(last, &rect, FALSE);
}

// Ours: every element item opened as the user opens it, level by level.
void ThesBenchOpen(CThesMgrWndTree& tree) {
  std::vector<HTREEITEM> level;
  const HTREEITEM root = tree.GetRootItem();
  for (HTREEITEM item = tree.GetChildItem(root); item; item = tree.GetNextSiblingItem(item)) level.push_back(item);
  while (!level.empty()) {
    std::vector<HTREEITEM> next;
    for (const HTREEITEM item : level) {
      tree.LoadChildren(item, false);
      tree.Expand(item, TVE_EXPAND);
      for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child)) {
        const CThesMgrWndTree::SNode* node = tree.NodeOf(child);
        if (node && node->nKind == CThesMgrWndTree::eKindElem) next.push_back(child);
      }
    }
    level.swap(next);
  }
}

// The entry list's line of the entry.
int ThesBenchLine(CThesMgrWnd& wnd, const CString& entryID) {
  const std::vector<VXThesaurus::STEntry>& entries = wnd.Working().Entries();
  for (size_t k = 0; k < entries.size(); ++k)
    if (entries[k].ID == entryID) return static_cast<int>(k);
  return -1;
}

int ThesBenchRun(int runs) {
  CWnd host;
  if (!host.CreateEx(0, nullptr, u"thesaurus manager", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 700), nullptr, 0)) {
    fprintf(stderr, "thesmgr_tree_bench: no window\n");
    return 1;
  }
  CThesMgrWnd wnd(nullptr, VXThesaurus::VIRTUAL_KEYWORDS, u"en");
  const VXThesaurus::STEntry reloadEntry = ThesBenchReloadEntry(), deepEntry = ThesBenchDeepEntry();
  if (wnd.Working().AddEntry(reloadEntry) != VXThesaurus::Ok || wnd.Working().AddEntry(deepEntry) != VXThesaurus::Ok ||
      !wnd.Create(CRect(0, 0, 480, 680), &host)) {
    fprintf(stderr, "thesmgr_tree_bench: the manager does not start\n");
    return 1;
  }
  CTreeCtrl bare;
  bare.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, CRect(0, 0, 480, 680), &host, 7);
  BenchGuiLetTheWindowShow();
  CThesMgrWndTree& tree = *wnd.GetTree();
  double reload = 1e9, bareReload = 1e9, open = 1e9, bareOpen = 1e9;
  size_t reloadItems = 0, openItems = 0;
  for (int run = 0; run < runs; ++run) {
    wnd.OnEntryChosen(ThesBenchLine(wnd, VXThesaurus::VIRTUAL_KEYWORDS));
    auto start = std::chrono::steady_clock::now();
    tree.Reload(false);
    ThesBenchLayOut(tree);
    reload = std::min(reload, BenchGuiMillisSince(start));
    reloadItems = tree.GetCount();
    // Like ours, the plain tree replaces the labels of the same entry: the
    // deep entry's items it still holds from the run before go first.
    ThesBenchBareReload(bare, reloadEntry);
    ThesBenchLayOut(bare);
    start = std::chrono::steady_clock::now();
    ThesBenchBareReload(bare, reloadEntry);
    ThesBenchLayOut(bare);
    bareReload = std::min(bareReload, BenchGuiMillisSince(start));

    wnd.OnEntryChosen(ThesBenchLine(wnd, u"DEEP"));
    tree.Reload(false);
    start = std::chrono::steady_clock::now();
    ThesBenchOpen(tree);
    ThesBenchLayOut(tree);
    open = std::min(open, BenchGuiMillisSince(start));
    openItems = tree.GetCount();
    start = std::chrono::steady_clock::now();
    ThesBenchBareOpen(bare, deepEntry);
    ThesBenchLayOut(bare);
    bareOpen = std::min(bareOpen, BenchGuiMillisSince(start));
  }
  printf("| measure | ours (ms) | bare tree (ms) | ratio (goal at most 2.0) |\n|---|---|---|---|\n");
  printf("| Reload of %d elements in three languages (%zu items) | %.2f | %.2f | %.2f |\n", kThesBenchReloadElems,
         reloadItems, reload, bareReload, reload / bareReload);
  printf("| every level of %d elements opened (%zu items) | %.2f | %.2f | %.2f |\n",
         kThesBenchTop * (kThesBenchChildren + 1), openItems, open, bareOpen, open / bareOpen);
  wnd.DestroyWindow();
  bare.DestroyWindow();
  host.DestroyWindow();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* runsText = ::getenv("ORVIDA_THESMGR_BENCH_RUNS");
  const int runs = runsText ? std::max(std::atoi(runsText), 1) : 3;
  const int result = ThesBenchRun(runs);
  plat::ui::StopGui();
  return result;
}
