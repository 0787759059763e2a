// The data-driven categories preview over the real catalogue of
// GroupDataTestSupport.h on the offscreen platform: the tree of camera,
// then year, then city holds the categories and file counts the engine's
// grouper gives, coloured by depth, its worker's connection released and
// the button reading "Close" once done; levels without values show only
// the root (and Other with every file); depths from 10 on take the tree's
// own colour; Cancel during a run over a million files closes the dialog
// within 200 ms.
#include "src/app/dialogs/DlgGroupDataPreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/VXDataGrouper.h"
#include "sq/RKSQLite.h"
#include "src/app/tests/grouppanel/GroupDataTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"

namespace {

using PreviewRig = groupdatatest::Rig;
using PLevel = VXDataGrouper::SLevel;

std::string PreviewUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

// The items below the item as Render writes a grouper's tree.
std::string PreviewRenderTree(CXTPTreeCtrl& tree, HTREEITEM parent) {
  std::vector<std::string> parts;
  for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item)) {
    std::string part = PreviewUtf8(tree.GetItemText(item));
    const std::string below = PreviewRenderTree(tree, item);
    if (!below.empty()) part += "{" + below + "}";
    parts.push_back(part);
  }
  std::sort(parts.begin(), parts.end());
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

// Every item's colour against its depth's (the root is depth 0).
void PreviewCheckColours(CXTPTreeCtrl& tree, HTREEITEM parent, int depth) {
  for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item)) {
    EXPECT_EQ(tree.GetItemColor(item), CDlgGroupDataPreview::DepthColor(depth + 1)) << PreviewUtf8(tree.GetItemText(item));
    PreviewCheckColours(tree, item, depth + 1);
  }
}

// The engine's own grouping of the levels.
std::string PreviewEngineTree(CRKEngine5& engine, const std::vector<PLevel>& levels) {
  VXDataGrouper grouper(&engine);
  grouper.Data().levels = levels;
  if (!grouper.Execute(nullptr, 0, nullptr) || !grouper.Result()) return "(none)";
  return groupdatatest::Render(*grouper.Result());
}

struct PreviewSeen {
  std::string tree, text, button;
  int inserted = -1;
  bool rootOnly = false;
  bool connectionKept = true;
};

// Opens the preview on the levels, waits for its run and notes what it shows, then closes it.
PreviewSeen PreviewRun(PreviewRig& rig, const std::vector<PLevel>& levels) {
  PreviewSeen seen;
  CDlgGroupDataPreview preview(&levels, &rig.Host());
  testsupport::ModalScript script;
  script.step = [&] {
    if (!preview.GetSafeHwnd() || preview.IsRunning()) return false;
    CXTPTreeCtrl& tree = preview.GetTree();
    HTREEITEM root = tree.GetRootItem();
    seen.tree = root ? PreviewRenderTree(tree, root) : "(no root)";
    seen.rootOnly = root && !tree.GetChildItem(root) && !tree.GetNextSiblingItem(root);
    if (root) PreviewCheckColours(tree, root, 0);
    seen.inserted = preview.GetInsertedCount();
    CString text;
    preview.GetDlgItem(CDlgGroupDataPreview::kIDText)->GetWindowText(text);
    seen.text = PreviewUtf8(text);
    preview.GetDlgItem(IDCANCEL)->GetWindowText(text);
    seen.button = PreviewUtf8(text);
    CDlgGroupDataPreviewDelegate* worker = preview.GetWorker();
    seen.connectionKept = worker && rig.db.Engine().DB().HasInstanceForTesting(worker->ThreadId());
    // Closing after the run waits for nothing.
    EXPECT_TRUE(worker && worker->AsynchResult().IsComplete());
    preview.OnCancel();
    return true;
  };
  script.Start();
  EXPECT_EQ(preview.DoModal(), IDCANCEL);
  script.DestroyWindow();
  return seen;
}

TEST(DlgGroupDataPreview, CameraYearCityShowsTheEnginesCountsAndClosesWithoutWaiting) {
  ASSERT_FALSE(groupdatatest::SharedGroupDataFiles().empty()) << "the shared files were not made";
  if (!testsupport::InFreshProcess()) return;
  PreviewRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const std::vector<PLevel> levels = {groupdatatest::Catalogue::Level(rig.db.camera), rig.db.YearLevel(),
                                      groupdatatest::Catalogue::Level(rig.db.city)};
  const std::string expected = PreviewEngineTree(rig.db.Engine(), levels);
  // Three cameras with four files each, two years with two files, a city each.
  EXPECT_EQ(expected.substr(0, expected.find(" B200")),
            "A100 (4){2021 (2){Oslo (1) Paris (1)} 2022 (2){Berlin (1) Rome (1)}}");
  const PreviewSeen seen = PreviewRun(rig, levels);
  EXPECT_EQ(seen.tree, expected);
  EXPECT_EQ(seen.inserted, 3 + 6 + 12);
  EXPECT_EQ(seen.text, "21 categories");
  EXPECT_EQ(seen.button, "Close");
  EXPECT_FALSE(seen.connectionKept) << "the worker released its thread's connection";
}

TEST(DlgGroupDataPreview, LevelsWithoutValuesShowOnlyTheRootOrOtherWithEveryFile) {
  ASSERT_FALSE(groupdatatest::SharedGroupDataFiles().empty()) << "the shared files were not made";
  if (!testsupport::InFreshProcess()) return;
  PreviewRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  struct Case {
    const char* name;
    DWORD more;
    const char* tree;
  };
  const Case cases[] = {
      {"without Other", 0, ""},
      {"with Other", PLevel::eOther, "Nobody (13)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PLevel artist = groupdatatest::Catalogue::Level(rig.db.artist, c.more);
    artist.othername = u"Nobody";
    const PreviewSeen seen = PreviewRun(rig, {artist});
    EXPECT_EQ(seen.tree, c.tree);
    EXPECT_EQ(seen.rootOnly, std::string(c.tree).empty());
    EXPECT_EQ(seen.tree, PreviewEngineTree(rig.db.Engine(), {artist}));
    EXPECT_EQ(seen.button, "Close");
  }
}

TEST(DlgGroupDataPreview, DepthsFromTenOnTakeTheTreesDefaultColour) {
  ASSERT_FALSE(groupdatatest::SharedGroupDataFiles().empty()) << "the shared files were not made";
  if (!testsupport::InFreshProcess()) return;
  PreviewRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  // A chain twelve deep, filled by hand once the (empty) run is over.
  auto root = std::make_unique<VXDataGrouperGroup>(0, CString(), -1);
  VXDataGrouperGroup* at = root.get();
  for (int depth = 1; depth <= 12; ++depth) {
    auto* node = new VXDataGrouperGroup(depth, CString(plat::FromUtf8("d" + std::to_string(depth)).c_str()), depth - 1);
    node->Files().Set(static_cast<unsigned>(depth), 1);
    at->AddChild(node, true);
    at = node;
  }
  const std::vector<PLevel> none;
  CDlgGroupDataPreview preview(&none, &rig.Host());
  std::vector<COLORREF> colours;
  testsupport::ModalScript script;
  script.step = [&] {
    if (!preview.GetSafeHwnd() || preview.IsRunning()) return false;
    preview.FillTreeForTesting(std::move(root));
    CXTPTreeCtrl& tree = preview.GetTree();
    for (HTREEITEM item = tree.GetChildItem(tree.GetRootItem()); item; item = tree.GetChildItem(item))
      colours.push_back(tree.GetItemColor(item));
    preview.OnCancel();
    return true;
  };
  script.Start();
  preview.DoModal();
  script.DestroyWindow();
  ASSERT_EQ(colours.size(), 12u);
  const COLORREF expected[] = {RGB(0, 43, 106),   RGB(0, 98, 98),    RGB(255, 140, 0),  RGB(39, 74, 127),
                               RGB(179, 123, 53), RGB(39, 74, 127),  RGB(35, 118, 118), RGB(0, 0, 0),
                               RGB(136, 136, 136)};
  for (size_t i = 0; i < colours.size(); ++i)
    EXPECT_EQ(colours[i], i < 9 ? expected[i] : static_cast<COLORREF>(0xFFFFFFFFu)) << "depth " << i + 1;
}

// A million files with a camera value each, written straight into the
// values table (the catalogue itself need not know them: the grouper reads
// the values). Cancel once a level worker has its connection open.
TEST(DlgGroupDataPreview, CancelDuringARunOverAMillionFilesClosesWithin200ms) {
  ASSERT_FALSE(groupdatatest::SharedGroupDataFiles().empty()) << "the shared files were not made";
  if (!testsupport::InFreshProcess()) return;
  PreviewRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CRKSQLite& db = rig.db.Engine().DB();
  ASSERT_EQ(db.Execute(u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) "
                       u"SELECT 90001, class, group_oid, 'big', 'Big', 0, 2, 'string', 0, 1, 0 FROM md_tag "
                       u"LIMIT 1;"
                       u"WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 1000099) "
                       u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) "
                       u"SELECT i, 90001, 'Camera ' || (i % 997), NULL, NULL, 0 FROM n;"),
            0);
  const std::vector<PLevel> levels = {groupdatatest::Catalogue::Level(90001)};
  CDlgGroupDataPreview preview(&levels, &rig.Host());
  const size_t idle = db.InstanceCountForTesting();
  std::chrono::steady_clock::time_point pressed;
  bool wasRunning = false;
  testsupport::ModalScript script;
  script.step = [&] {
    // A level worker of the grouper opened its connection: its query runs.
    if (!preview.GetSafeHwnd() || !preview.IsRunning() || db.InstanceCountForTesting() <= idle) return false;
    wasRunning = preview.IsRunning();
    pressed = std::chrono::steady_clock::now();
    preview.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return true;
  };
  script.Start();
  EXPECT_EQ(preview.DoModal(), IDCANCEL);
  const auto took = std::chrono::steady_clock::now() - pressed;
  script.DestroyWindow();
  EXPECT_TRUE(wasRunning);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 200);
  EXPECT_EQ(preview.GetResult(), nullptr) << "a cancelled run shows nothing";
}

}  // namespace
