// The tag selector's search on Qt's offscreen platform: a store of 20,000
// tag definitions in 100 groups, a regular expression for the group
// ("^XMP", half the groups) and one for the tag ("^(Date|Time)", half the
// tags). The store's selection (SelectGroups, what the selector's worker
// runs) against a bare loop applying the same two compiled expressions
// (VXRegExp) to the same group and tag names held in plain vectors, in the
// same run (goal: at most twice the loop); and the dialog's whole search,
// from the find to the tree filled with the result through the worker's
// message (goal: within 200 ms). A whole-process program: it prints its
// measures and the ratio. Runs are repeated (ORVIDA_TAGSEL_BENCH_RUNS,
// default 5) and each figure is the best of them.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "FileWndBenchSettings.h"
#include "base/VXRegExp.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/mdpanel/DlgMetabaseTagSelector.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

constexpr UINT kTagSelBenchGroups = 100, kTagSelBenchPerGroup = 200;
constexpr const char16_t* kTagSelBenchGroupPattern = u"^XMP";
constexpr const char16_t* kTagSelBenchTagPattern = u"^(Date|Time)";
constexpr const char16_t* kTagSelBenchForms[4] = {u"Date Created", u"Caption", u"Time Zone", u"Lens Model"};

struct TagSelBenchNames {
  CString group;
  std::vector<CString> tags;
};

// Groups "XMP::gNNN" and "Exif::gNNN" by turns, each named for its kind,
// with 200 tags named by the four forms in turn and a number.
bool TagSelBenchStore(CRKEngine5& engine, const std::u16string& path, std::vector<TagSelBenchNames>& names) {
  if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0) return false;
  if (engine.AttachBlobStoresForTesting(true) != 0) return false;
  VXMetabase& store = engine.Metabase();
  store.SetCreateLoadsToolListForTesting(false);
  if (!store.Create(&engine.DB(), u"en", u"en")) return false;
  UINT oid = 0;
  for (UINT g = 1; g <= kTagSelBenchGroups; ++g) {
    VXMetabase::STagGroup group;
    group.oid = g;
    group.src = VXMetabase::STagGroup::eSourceET;
    group.id.Format(g % 2 ? u"XMP::g%03u" : u"Exif::g%03u", g);
    CString groupName;
    groupName.Format(g % 2 ? u"XMP group %u" : u"EXIF group %u", g);
    group.names = {VXLangString(u"en", groupName)};
    TagSelBenchNames plain{groupName, {}};
    for (UINT t = 0; t < kTagSelBenchPerGroup; ++t) {
      auto def = std::make_shared<VXMetabase::STag>();
      def->oid = ++oid;
      def->id.Format(u"T%u", oid);
      def->tag.Format(u"Tag%u", oid);
      CString name;
      name.Format(u"%s %u", kTagSelBenchForms[t % 4], oid);
      def->names = {VXLangString(u"en", name)};
      def->flags = 1;
      def->groupId = group.id;
      group.tags[def->Key(group.id)] = def;
      plain.tags.push_back(name);
    }
    store.AddGroupForTesting(group);
    names.push_back(std::move(plain));
  }
  return true;
}

double TagSelBenchStoreSearch(VXMetabase& store, size_t& found) {
  std::vector<VXMetabase::STagGroup> groups;
  const auto start = std::chrono::steady_clock::now();
  store.SelectGroups(kTagSelBenchGroupPattern, kTagSelBenchTagPattern, 0x12, groups, u"en", nullptr);
  const double millis = BenchGuiMillisSince(start);
  found = 0;
  for (const auto& group : groups) found += group.tags.size();
  return millis;
}

double TagSelBenchBareLoop(const std::vector<TagSelBenchNames>& names, size_t& found) {
  VXRegExp groupExpression, tagExpression;
  groupExpression.SetPattern(kTagSelBenchGroupPattern, false);
  tagExpression.SetPattern(kTagSelBenchTagPattern, false);
  const auto start = std::chrono::steady_clock::now();
  found = 0;
  for (const TagSelBenchNames& group : names) {
    if (groupExpression.Match(group.group) != VXRegExp::ReMatch) continue;
    for (const CString& tag : group.tags)
      if (tagExpression.Match(tag) == VXRegExp::ReMatch) ++found;
  }
  return BenchGuiMillisSince(start);
}

// Steps a script inside the dialog's loop on a timer of its own.
class TagSelBenchSteps : public CWnd {
 public:
  std::function<bool()> step;
  void Start() {
    if (!m_hWnd) CreateEx(0, nullptr, u"bench steps", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    ::SetTimer(m_hWnd, 1, 1, nullptr);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_TIMER || wParam != 1) return CWnd::WindowProc(message, wParam, lParam);
    ::KillTimer(m_hWnd, 1);
    if (!step()) ::SetTimer(m_hWnd, 1, 1, nullptr);
    return 0;
  }
};

// The find pressed with both expressions, until the tree shows the result;
// listed: the tag items the tree got.
double TagSelBenchDialogSearch(VXMetabase& store, size_t& listed) {
  CDlgMetabaseTagSelector selector(&store, true, false, nullptr);
  TagSelBenchSteps steps;
  int stage = 0;
  UINT before = 0;
  std::chrono::steady_clock::time_point start;
  double millis = 0;
  steps.step = [&] {
    if (CDlgMetabaseTagSelector::RunningForTesting() != &selector || !selector.IsStoreReady()) return false;
    if (stage == 0) {
      selector.SetDlgItemTextW(CDlgMetabaseTagSelector::kIDPattern, kTagSelBenchTagPattern);
      selector.SetDlgItemTextW(CDlgMetabaseTagSelector::kIDGroupPattern, kTagSelBenchGroupPattern);
      selector.CheckDlgButton(CDlgMetabaseTagSelector::kIDRegExp, BST_CHECKED);
      selector.CheckDlgButton(CDlgMetabaseTagSelector::kIDWithData, BST_UNCHECKED);
      selector.CheckDlgButton(CDlgMetabaseTagSelector::kIDExpandAll, BST_UNCHECKED);
      before = selector.GetResultsShown();
      start = std::chrono::steady_clock::now();
      selector.StartSearch();
      stage = 1;
      return false;
    }
    if (selector.GetResultsShown() == before) return false;
    millis = BenchGuiMillisSince(start);
    listed = 0;
    CMBTSTree& tree = selector.GetTree();
    for (HTREEITEM item = tree.GetNextItem(nullptr); item; item = tree.GetNextItem(item))
      if (const CMBTSTree::SItem* entry = tree.Find(item); entry && entry->type == CMBTSTree::eTypeTag) ++listed;
    selector.OnCancel();
    return true;
  };
  steps.Start();
  selector.DoModal();
  steps.DestroyWindow();
  return millis;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* runsText = ::getenv("ORVIDA_TAGSEL_BENCH_RUNS");
  const int runs = runsText ? std::max(std::atoi(runsText), 1) : 5;
  testsupport::TestFolder folder;
  if (!FileWndBenchOpenSettings(folder)) return 2;
  int result = 0;
  {
    COrvidaApp app;
    FileWndBenchPrepareApp(app);
    CRKEngine5 engine;
    std::vector<TagSelBenchNames> names;
    if (!TagSelBenchStore(engine, folder.Win(u"tags.rkd5"), names)) {
      fprintf(stderr, "tagsel_search_bench: the store cannot be made\n");
      result = 3;
    } else {
      VXMetabase& store = engine.Metabase();
      double ours = 1e9, bare = 1e9, dialog = 1e9;
      size_t oursFound = 0, bareFound = 0, listed = 0;
      for (int run = 0; run < runs; ++run) {
        ours = std::min(ours, TagSelBenchStoreSearch(store, oursFound));
        bare = std::min(bare, TagSelBenchBareLoop(names, bareFound));
        dialog = std::min(dialog, TagSelBenchDialogSearch(store, listed));
      }
      printf("search of %u tag definitions, group \"^XMP\" and tag \"^(Date|Time)\": %zu tags\n",
             kTagSelBenchGroups * kTagSelBenchPerGroup, oursFound);
      printf("the store's selection: %.2f ms\n", ours);
      printf("bare loop of the same compiled expressions over the same names: %.2f ms (%zu tags)\n", bare, bareFound);
      printf("ratio (goal at most 2.0): %.2f\n", bare > 0 ? ours / bare : 0.0);
      printf("the dialog's search, find to tree filled: %.2f ms, %zu tags (goal 200 ms)\n", dialog, listed);
      if (oursFound != bareFound || listed != bareFound) result = 4;
    }
  }
  FileWndBenchCloseSettings();
  plat::ui::StopGui();
  return result;
}
