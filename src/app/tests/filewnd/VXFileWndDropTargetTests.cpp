// The file window's drop target over a real catalogue, the drags handed to
// it as the window layer hands them: what it refuses, as one table (a
// category, collection, timeline or query view; a read-only database; a
// payload of another database; files of the window dragged between two
// groups, or within one without a custom order) and what it takes (files
// from the desktop anywhere in a folder view, copied with Ctrl and moved
// without; files of one custom-ordered group over one of its items, with
// the insertion marker before or after it); the scroll zones at the item
// area's edges; the target folder is the focused file's, else the first
// shown group's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/query/RKSortDefinition.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/filewnd/VXFileWndDropTarget.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "ui/AfxOle.h"
#include "ui/DragDrop.h"
#include "ui/DropFiles.h"
#include "ui/Mouse.h"

using filewndtest::FileWndTest;

namespace {

constexpr UINT kDropFiles = 40;

class DropTargetGroup : public CRKFileGroup {
 public:
  DropTargetGroup(const std::u16string& name, int id, UINT oid, std::vector<UINT> files = {}) {
    m_strName = CString(name.c_str());
    ID() = id;
    Oid() = oid;
    if (!files.empty()) SetFiles(files, 100.0);
  }
};

// Two folder groups (oids 2 and 3) of files 1-20 and 21-40 under the root folder.
std::unique_ptr<CRKFileGroup> DropTargetTree() {
  auto root = std::make_unique<DropTargetGroup>(u"Fixture", 1, 1);
  std::vector<UINT> first, second;
  for (UINT id = 1; id <= kDropFiles; ++id) (id <= kDropFiles / 2 ? first : second).push_back(id);
  root->AddChild(new DropTargetGroup(u"F001", 2, 2, first), true);
  root->AddChild(new DropTargetGroup(u"F002", 3, 3, second), true);
  return root;
}

// What is dragged: formats and their bytes, as the window layer carries them.
struct DropTargetDrag {
  plat::ui::DragFormats formats;
  COleDataObject Object() const { return COleDataObject(&formats); }
};

DropTargetDrag DropTargetDesktopFiles(const std::vector<std::u16string>& paths) {
  DropTargetDrag drag;
  HGLOBAL block = plat::ui::MakeDropFiles(paths);
  drag.formats.emplace_back(CF_HDROP, plat::ui::GlobalBlockBytes(block));
  ::GlobalFree(block);
  return drag;
}

// Files of the window with their groups' oids, of the database given.
DropTargetDrag DropTargetProgramFiles(const std::vector<std::pair<UINT, UINT>>& pairs, const GUID& database) {
  VXDataSource source;
  source.m_data.m_nKind = VXDragDropData::eKindFileWindowFiles;
  source.m_data.m_arrPairs = pairs;
  DropTargetDrag drag;
  if (!source.SetGlobalData(VXDataSource::eFormatPrivate, &database)) return drag;
  drag.formats = source.CachedFormats();
  return drag;
}

class FileWndDropTargetTest : public FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"drop", kDropFiles, 3);
    ASSERT_NE(engine_, nullptr);
    CRKSortDefinition byName, custom;
    byName.Data().name = u"By name";
    byName.Data().flags = CRKSortDefinition::eFlagDefault;
    byName.Data().keys.push_back({CRKSortDefinition::eKeyFileNameLogical, CRKSortDefinition::eAscending});
    custom.Data().name = u"My order";
    custom.Data().flags = CRKSortDefinition::eFlagCustomOrder;
    custom.Data().keys.push_back({CRKSortDefinition::eKeyFileNameLogical, CRKSortDefinition::eAscending});
    engine_->SetSortDefinitions({&byName, &custom}, 0);
    app_.LendEngineForTesting(engine_.get());
    window_ = MakeWindow();
    window_->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
  }
  void TearDown() override {
    window_.reset();
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    FileWndTest::TearDown();
  }
  void Load(int kind, bool customOrder) {
    window_->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropSortName)
        ->SetString(customOrder ? u"My order" : u"By name");
    tree_ = DropTargetTree();
    ASSERT_TRUE(window_->LoadGroup(tree_.get(), kind, false, 1, false, false));
    ASSERT_FALSE(window_->GetItems().empty());
  }
  // The file of the first item row's second cell: in the first folder
  // group (oid 2), shown whatever the sort.
  UINT SecondCellFile() const {
    for (const VXFileWnd::SRow& row : window_->GetRows())
      if (row.bItems && row.pGroup && row.pGroup->m_items.size() > 1) return row.pGroup->m_items[1]->m_nFileID;
    ADD_FAILURE() << "no item row";
    return 0;
  }
  // A point over the item of the file, its left or right (upper or lower) quarter.
  CPoint PointOver(UINT fileId, bool late) const {
    CRect client;
    window_->GetClientRect(&client);
    for (int y = client.top; y < client.bottom; y += 2)
      for (int x = client.left; x < client.right; x += 2) {
        CRect rect;
        const VXFileWndItem* item = window_->DropItemAt(CPoint(x, y), &rect);
        if (!item || item->m_nFileID != fileId) continue;
        if (window_->GetLayout().IsGrid())
          return CPoint(rect.CenterPoint().x, late ? rect.bottom - rect.Height() / 4 : rect.top + rect.Height() / 4);
        return CPoint(late ? rect.right - rect.Width() / 4 : rect.left + rect.Width() / 4, rect.CenterPoint().y);
      }
    ADD_FAILURE() << "file " << fileId << " is not shown";
    return CPoint(-1, -1);
  }
  VXFileWndDropTarget& Target() { return *window_->GetFileDropTarget(); }

 protected:
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  std::unique_ptr<CRKFileGroup> tree_;
  std::unique_ptr<VXFileWnd> window_;
};

TEST_F(FileWndDropTargetTest, RefusalsAndAcceptancesAsOneTable) {
  const GUID open = engine_->GetUniqueID();
  GUID other = open;
  other.Data1 ^= 0x5A5A5A5Au;
  const std::vector<std::u16string> desktop = {folder_.Win(u"desktop\\a.jpg")};
  struct Case {
    const char* what;
    int kind;
    bool customOrder;
    DropTargetDrag drag;
    DWORD keys;
    DROPEFFECT enter, over;
  } cases[] = {
      {"desktop files on a folder", VXFileWnd::eKindFolder, false, DropTargetDesktopFiles(desktop), 0,
       DROPEFFECT_MOVE, DROPEFFECT_MOVE},
      {"desktop files on a folder with Ctrl", VXFileWnd::eKindFolder, false, DropTargetDesktopFiles(desktop),
       MK_CONTROL, DROPEFFECT_COPY, DROPEFFECT_COPY},
      {"desktop files on a category", VXFileWnd::eKindCategory, false, DropTargetDesktopFiles(desktop), 0,
       DROPEFFECT_NONE, DROPEFFECT_NONE},
      {"desktop files on a collection", VXFileWnd::eKindCollection, false, DropTargetDesktopFiles(desktop), 0,
       DROPEFFECT_NONE, DROPEFFECT_NONE},
      {"desktop files on a timeline", VXFileWnd::eKindTimeline, false, DropTargetDesktopFiles(desktop), 0,
       DROPEFFECT_NONE, DROPEFFECT_NONE},
      {"desktop files on a query result", VXFileWnd::eKindQuery, false, DropTargetDesktopFiles(desktop), 0,
       DROPEFFECT_NONE, DROPEFFECT_NONE},
      {"files of another database", VXFileWnd::eKindFolder, true, DropTargetProgramFiles({{2, 1}, {2, 2}}, other), 0,
       DROPEFFECT_NONE, DROPEFFECT_NONE},
      {"files of two groups", VXFileWnd::eKindFolder, true, DropTargetProgramFiles({{2, 1}, {3, 21}}, open), 0,
       DROPEFFECT_MOVE, DROPEFFECT_NONE},
      {"files of one group without a custom order", VXFileWnd::eKindFolder, false,
       DropTargetProgramFiles({{2, 1}, {2, 2}}, open), 0, DROPEFFECT_MOVE, DROPEFFECT_NONE},
      {"files of another group than the target's", VXFileWnd::eKindFolder, true,
       DropTargetProgramFiles({{3, 21}, {3, 22}}, open), 0, DROPEFFECT_MOVE, DROPEFFECT_NONE},
      {"files of the target's custom-ordered group", VXFileWnd::eKindFolder, true,
       DropTargetProgramFiles({{2, 1}, {2, 2}}, open), 0, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.kind, c.customOrder);
    ASSERT_FALSE(c.drag.formats.empty()) << c.what;
    COleDataObject dragged = c.drag.Object();
    // A query result shows no folder groups: any point of it will do.
    const CPoint over = c.kind == VXFileWnd::eKindQuery ? window_->GetContentRect().CenterPoint()
                                                        : PointOver(SecondCellFile(), false);
    EXPECT_EQ(Target().OnDragEnter(window_.get(), &dragged, c.keys, over), c.enter) << c.what;
    EXPECT_EQ(Target().OnDragOver(window_.get(), &dragged, c.keys, over), c.over) << c.what;
    Target().OnDragLeave(window_.get());
  }
}

TEST_F(FileWndDropTargetTest, ADatabaseOpenReadOnlyTakesNoDrop) {
  const CString path(folder_.Win(u"drop.rkd5").c_str());
  engine_->Close(nullptr, 0);
  ASSERT_EQ(engine_->Open(path, nullptr, 0, true, true, false), 10001u);
  Load(VXFileWnd::eKindFolder, true);
  const GUID open = engine_->GetUniqueID();
  for (DropTargetDrag drag : {DropTargetDesktopFiles({folder_.Win(u"a.jpg")}),
                              DropTargetProgramFiles({{2, 1}, {2, 2}}, open)}) {
    COleDataObject dragged = drag.Object();
    const CPoint over = PointOver(SecondCellFile(), false);
    EXPECT_EQ(Target().OnDragEnter(window_.get(), &dragged, 0, over), DROPEFFECT_NONE);
    EXPECT_EQ(Target().OnDragOver(window_.get(), &dragged, 0, over), DROPEFFECT_NONE);
    EXPECT_FALSE(Target().OnDrop(window_.get(), &dragged, DROPEFFECT_MOVE, over));
  }
}

TEST_F(FileWndDropTargetTest, TheMarkerStandsBeforeOrAfterTheTargetCell) {
  Load(VXFileWnd::eKindFolder, true);
  ASSERT_FALSE(window_->GetLayout().IsGrid());
  DropTargetDrag drag = DropTargetProgramFiles({{2, 1}, {2, 2}}, engine_->GetUniqueID());
  COleDataObject dragged = drag.Object();
  Target().OnDragEnter(window_.get(), &dragged, 0, CPoint(0, 0));
  CRect cell;
  const CPoint early = PointOver(SecondCellFile(), false), late = PointOver(SecondCellFile(), true);
  window_->DropItemAt(early, &cell);
  const int spacing = window_->DropCellSpacing();
  ASSERT_EQ(Target().OnDragOver(window_.get(), &dragged, 0, early), DROPEFFECT_MOVE);
  EXPECT_FALSE(Target().m_bAfter);
  EXPECT_EQ(Target().m_rcMarker, CRect(cell.left - spacing + 1, cell.top, cell.left - 1, cell.bottom));
  ASSERT_EQ(Target().OnDragOver(window_.get(), &dragged, 0, late), DROPEFFECT_MOVE);
  EXPECT_TRUE(Target().m_bAfter);
  EXPECT_EQ(Target().m_rcMarker, CRect(cell.right + 1, cell.top, cell.right + spacing, cell.bottom));
  EXPECT_EQ(Target().m_pTarget->m_nFileID, SecondCellFile());
  Target().OnDragLeave(window_.get());
  EXPECT_TRUE(Target().m_rcMarker.IsRectEmpty());
  EXPECT_EQ(Target().m_pTarget, nullptr);
}

TEST_F(FileWndDropTargetTest, ClearingTheWindowDropsTheTargetItem) {
  Load(VXFileWnd::eKindFolder, true);
  DropTargetDrag drag = DropTargetProgramFiles({{2, 1}, {2, 2}}, engine_->GetUniqueID());
  COleDataObject dragged = drag.Object();
  const CPoint over = PointOver(SecondCellFile(), false);
  Target().OnDragEnter(window_.get(), &dragged, 0, over);
  ASSERT_EQ(Target().OnDragOver(window_.get(), &dragged, 0, over), DROPEFFECT_MOVE);
  ASSERT_NE(Target().m_pTarget, nullptr);
  window_->Clear(false);
  EXPECT_EQ(Target().m_pTarget, nullptr);
  EXPECT_FALSE(Target().OnDrop(window_.get(), &dragged, DROPEFFECT_MOVE, over));  // nothing under the point now
}

TEST_F(FileWndDropTargetTest, TheEdgesOfTheItemAreaScrollALine) {
  Load(VXFileWnd::eKindFolder, false);
  DropTargetDrag drag = DropTargetDesktopFiles({folder_.Win(u"a.jpg")});
  COleDataObject dragged = drag.Object();
  const CRect area = window_->GetContentRect();
  Target().OnDragEnter(window_.get(), &dragged, 0, area.CenterPoint());
  ASSERT_EQ(window_->GetTopRow(), 0);
  EXPECT_EQ(Target().OnDragScroll(window_.get(), 0, CPoint(area.left + 5, area.bottom - 3)), DROPEFFECT_MOVE);
  EXPECT_EQ(window_->GetTopRow(), 1);
  Target().OnDragScroll(window_.get(), 0, CPoint(area.left + 5, area.CenterPoint().y));
  EXPECT_EQ(window_->GetTopRow(), 1);
  Target().OnDragScroll(window_.get(), MK_CONTROL, CPoint(area.left + 5, area.top + 2));
  EXPECT_EQ(window_->GetTopRow(), 0);
}

TEST_F(FileWndDropTargetTest, TheTargetFolderIsTheFocusedFilesElseTheFirstShownGroups) {
  Load(VXFileWnd::eKindFolder, false);
  window_->ClearFocus(false);
  // No focus: the first group shown from the top row on.
  CRKFolder5 record;
  ASSERT_EQ(engine_->GetFolder(window_->DropFirstVisibleGroupOid(), &record), 10001u);
  EXPECT_EQ(Target().TargetFolder(), CString(record.URI().WindowsPath().c_str()));
  const int last = static_cast<int>(window_->GetItems().size()) - 1;
  window_->FocusItem(last);
  CRKURI location;
  ASSERT_EQ(engine_->GetFileURI(window_->GetItems()[last]->m_nFileID, location), 10001u);
  CString expected = VXFileSystem::GetPathFromFileName(CString(location.WindowsPath().c_str()));
  EXPECT_EQ(Target().TargetFolder(), expected);
}

// The files of the first item row of group 2, in the order shown.
std::vector<UINT> DropTargetGroupOrder(const VXFileWnd& window) {
  for (const VXFileWnd::SRow& row : window.GetRows())
    if (row.bItems && row.pGroup && row.pGroup->m_nKeyOid == 2) {
      std::vector<UINT> ids;
      for (const VXFileWndItem* item : row.pGroup->m_items) ids.push_back(item->m_nFileID);
      return ids;
    }
  return {};
}

std::vector<UINT> DropTargetMoved(std::vector<UINT> order, const std::vector<UINT>& dragged, UINT target, bool after) {
  for (UINT id : dragged) order.erase(std::find(order.begin(), order.end(), id));
  auto at = std::find(order.begin(), order.end(), target);
  if (after) ++at;
  order.insert(at, dragged.begin(), dragged.end());
  return order;
}

TEST_F(FileWndDropTargetTest, ADropInACustomOrderedGroupPutsTheFilesBeforeOrAfterTheTarget) {
  Load(VXFileWnd::eKindFolder, true);
  for (bool after : {false, true}) {
    SCOPED_TRACE(after ? "after" : "before");
    const std::vector<UINT> before = DropTargetGroupOrder(*window_);
    ASSERT_GE(before.size(), 6u);
    const std::vector<UINT> dragged = {before[0], before[1]};
    const UINT target = before[4];
    DropTargetDrag drag = DropTargetProgramFiles({{2, dragged[0]}, {2, dragged[1]}}, engine_->GetUniqueID());
    COleDataObject dragged0 = drag.Object();
    const CPoint at = PointOver(target, after);
    ASSERT_EQ(Target().OnDragEnter(window_.get(), &dragged0, 0, at), DROPEFFECT_MOVE);
    ASSERT_EQ(Target().OnDragOver(window_.get(), &dragged0, 0, at), DROPEFFECT_MOVE);
    EXPECT_TRUE(Target().OnDrop(window_.get(), &dragged0, DROPEFFECT_MOVE, at));
    EXPECT_EQ(DropTargetGroupOrder(*window_), DropTargetMoved(before, dragged, target, after));
    ASSERT_NE(window_->GetFocusedItem(), nullptr);
    EXPECT_EQ(window_->GetFocusedItem()->m_nFileID, target);
  }
}

// The drag's target goes with its file while the drag goes on; the drop
// takes the item that is under the point by then.
TEST_F(FileWndDropTargetTest, ATargetRemovedDuringTheDragIsNotUsedByTheDrop) {
  Load(VXFileWnd::eKindFolder, true);
  const std::vector<UINT> before = DropTargetGroupOrder(*window_);
  ASSERT_GE(before.size(), 6u);
  const std::vector<UINT> dragged = {before[0]};
  DropTargetDrag drag = DropTargetProgramFiles({{2, dragged[0]}}, engine_->GetUniqueID());
  COleDataObject object = drag.Object();
  const CPoint at = PointOver(before[4], false);
  ASSERT_EQ(Target().OnDragEnter(window_.get(), &object, 0, at), DROPEFFECT_MOVE);
  ASSERT_EQ(Target().OnDragOver(window_.get(), &object, 0, at), DROPEFFECT_MOVE);
  std::vector<VXFileWndItem*> gone;
  window_->FindItemsOfFile(before[4], gone);
  ASSERT_EQ(gone.size(), 1u);
  ASSERT_EQ(Target().m_pTarget, gone.front());
  window_->RemoveFileItems(gone);  // as the engine's file-removed event does
  const VXFileWndItem* now = window_->DropItemAt(at, nullptr);
  ASSERT_NE(now, nullptr);
  const UINT nowFile = now->m_nFileID;
  EXPECT_NE(nowFile, before[4]);
  EXPECT_TRUE(Target().OnDrop(window_.get(), &object, DROPEFFECT_MOVE, at));
  std::vector<UINT> left = before;
  left.erase(std::find(left.begin(), left.end(), before[4]));
  EXPECT_EQ(DropTargetGroupOrder(*window_), DropTargetMoved(left, dragged, nowFile, false));
}

}  // namespace
