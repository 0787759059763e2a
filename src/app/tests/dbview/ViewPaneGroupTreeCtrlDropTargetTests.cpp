// The category tree's drop target over the real catalogue of
// ViewPaneGroupTreeCtrlTestSupport.h on the offscreen platform, with drag
// payloads made by the program's own data source and carried to the tree
// as the window layer carries a drag: the effects as one table (payload
// kind, source view, keys, the item under the pointer, sort order),
// covering the root of all files and the keywords root, files from a
// category view that move only when all lie in their source categories,
// Ctrl copying, Ctrl and Shift linking categories, Alt reordering only
// among siblings under a manual order; the move-or-copy answer of a large
// drag read once; leaving the tree takes the highlight and the insert mark
// away; dropped files and categories dragged from the tree itself end in
// the catalogue as the tree's drop handler makes them, and categories
// dragged while the tree has another selection move themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/VXProperty.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrlDropTarget.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/DragDrop.h"
#include "ui/WinUser.h"

namespace {

using namespace grouptreeviewtest;
using Pairs = std::vector<std::pair<UINT, UINT>>;

constexpr DWORD kAlt = CViewPaneGroupTreeCtrlDropTarget::kKeyAlt;
// The content kind of a file window that shows categories.
constexpr int kFromCategories = 5;

struct DropRig : Rig {
  DropRig() {
    ready = ready && program.App().StartTaskManagerForTesting() && program.App().CreateClipboardManagerForTesting();
  }
  // What the program's data source carries for the payload.
  plat::ui::DragFormats Payload(int kind, std::vector<UINT> ids, Pairs pairs = {}, int source = 0) {
    VXDataSource data;
    data.m_data.m_nKind = kind;
    data.m_data.m_nSource = source;
    data.m_data.m_arrIds = std::move(ids);
    data.m_data.m_arrPairs = std::move(pairs);
    const GUID database = db.Engine().GetUniqueID();
    EXPECT_TRUE(data.SetGlobalData(VXDataSource::eFormatPrivate, &database));
    return data.CachedFormats();
  }
  // The category's item, its branch loaded and shown.
  HTREEITEM Shown(UINT id) {
    tree.SelectGroups({id});
    const HTREEITEM item = Item(id);
    if (item) tree.EnsureVisible(item);
    return item;
  }
  POINT LabelCentre(UINT id) {
    const HTREEITEM item = Shown(id);
    CRect rect;
    EXPECT_TRUE(item && tree.GetItemRect(item, &rect, TRUE)) << id;
    return {rect.CenterPoint().x, rect.CenterPoint().y};
  }
  plat::ui::WindowDropTarget& Window() { return *plat::ui::WindowDropTargetOf(tree.m_hWnd); }
  CViewPaneGroupTreeCtrlDropTarget& Target() { return *tree.GetDropTarget(); }
  // The drag enters and moves over the category's label: the effect offered.
  DROPEFFECT Over(const plat::ui::DragFormats& payload, DWORD keys, UINT id) {
    const POINT at = LabelCentre(id);
    Window().DragEnter(tree.m_hWnd, payload, keys, at, kAllEffects);
    return Window().DragOver(tree.m_hWnd, payload, keys, at, kAllEffects);
  }
  DROPEFFECT Drop(const plat::ui::DragFormats& payload, DWORD keys, UINT id) {
    const POINT at = LabelCentre(id);
    Window().DragEnter(tree.m_hWnd, payload, keys, at, kAllEffects);
    return Window().Drop(tree.m_hWnd, payload, keys, at, kAllEffects);
  }
  void SetManualOrder(bool manual) {
    VXProperty* option = tree.Options().VXPGetProperty(CRKGroupTreeCtrl::CProperties::ePropSortMode);
    ASSERT_TRUE(option && option->SetStringChoiceFromData(manual ? CViewPaneGroupTreeCtrl::kManualSortBit : 0));
    tree.ReadSortMode();
  }
  std::vector<UINT> Files(UINT id) {
    std::vector<UINT> files;
    db.Engine().GetGroupFiles(id, files);
    std::sort(files.begin(), files.end());
    return files;
  }
  UINT ParentOf(UINT id) {
    CRKGroup5 record;
    return db.Engine().GetGroup(id, &record) == 10001u ? record.Parent() : 0xFFFFFFFFu;
  }

  static constexpr DROPEFFECT kAllEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
};

}  // namespace

TEST(ViewPaneGroupTreeCtrlDropTarget, TheEffectsFollowTheKindTheSourceTheKeysTheItemAndTheSortOrder) {
  if (!testsupport::InFreshProcess()) return;
  DropRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  const UINT b = ids.sortedChildren[0], a = ids.sortedChildren[1];
  using K = VXDragDropData::EKind;
  struct Case {
    const char* what;
    int kind;
    std::vector<UINT> ids;
    Pairs pairs;
    int source;
    DWORD keys;
    UINT over;
    bool manual;
    UINT focused;  // 0: the item dragged over keeps its own selection
    DROPEFFECT effect;
  };
  const Case cases[] = {
      {"the root of all files dragged", K::eKindCategories, {ids.all}, {}, 0, 0, ids.sorted, false, 0, DROPEFFECT_NONE},
      {"the keywords root dragged", K::eKindCategories, {ids.keywords}, {}, 0, 0, ids.sorted, false, 0,
       DROPEFFECT_NONE},
      {"an unknown category dragged", K::eKindCategories, {ids.cats, 999999}, {}, 0, 0, ids.sorted, false, 0,
       DROPEFFECT_NONE},
      {"a category moves", K::eKindCategories, {ids.cats}, {}, 0, 0, ids.sorted, false, 0, DROPEFFECT_MOVE},
      {"Ctrl copies a category", K::eKindCategories, {ids.cats}, {}, 0, MK_CONTROL, ids.sorted, false, 0,
       DROPEFFECT_COPY},
      {"Ctrl and Shift link a category", K::eKindCategories, {ids.cats}, {}, 0, MK_CONTROL | MK_SHIFT, ids.sorted,
       false, 0, DROPEFFECT_LINK},
      {"a category onto itself", K::eKindCategories, {ids.cats}, {}, 0, 0, ids.cats, false, 0, DROPEFFECT_NONE},
      {"a category onto the keywords root", K::eKindCategories, {ids.cats}, {}, 0, 0, ids.keywords, false, 0,
       DROPEFFECT_NONE},
      {"files of a category view, all in their sources, move", K::eKindFileWindowFiles, {1, 2, 6},
       {{ids.blackbird, 1}, {ids.blackbird, 2}, {ids.cats, 6}}, kFromCategories, 0, ids.robin, false, 0,
       DROPEFFECT_MOVE},
      {"files of a category view, one outside its source, copy", K::eKindFileWindowFiles, {1, 6},
       {{ids.blackbird, 1}, {ids.blackbird, 6}}, kFromCategories, 0, ids.robin, false, 0, DROPEFFECT_COPY},
      {"Ctrl copies files that would move", K::eKindFileWindowFiles, {1, 2}, {{ids.blackbird, 1}, {ids.blackbird, 2}},
       kFromCategories, MK_CONTROL, ids.robin, false, 0, DROPEFFECT_COPY},
      {"files of another view copy", K::eKindFileWindowFiles, {1, 2}, {{ids.blackbird, 1}, {ids.blackbird, 2}}, 1, 0,
       ids.robin, false, 0, DROPEFFECT_COPY},
      {"a file list copies", K::eKindFileList, {1, 2}, {{0, 1}, {0, 2}}, 0, 0, ids.robin, false, 0, DROPEFFECT_COPY},
      {"files onto the root of all files", K::eKindFileList, {1}, {{0, 1}}, 0, 0, ids.all, false, 0, DROPEFFECT_NONE},
      {"files onto the keywords root", K::eKindFileList, {1}, {{0, 1}}, 0, 0, ids.keywords, false, 0,
       DROPEFFECT_NONE},
      {"folders copy", K::eKindFolders, {1}, {}, 0, 0, ids.robin, false, 0, DROPEFFECT_COPY},
      {"collections copy", K::eKindCollections, {1}, {}, 0, 0, ids.robin, false, 0, DROPEFFECT_COPY},
      {"scripts", K::eKindScripts, {1}, {}, 0, 0, ids.robin, false, 0, DROPEFFECT_NONE},
      {"Alt onto a sibling under manual order", K::eKindCategories, {b}, {}, 0, kAlt, a, true, b, DROPEFFECT_MOVE},
      {"Alt onto the parent under manual order", K::eKindCategories, {b}, {}, 0, kAlt, ids.sorted, true, b,
       DROPEFFECT_MOVE},
      {"Alt onto a category elsewhere", K::eKindCategories, {b}, {}, 0, kAlt, ids.robin, true, b, DROPEFFECT_NONE},
      {"Alt onto a sibling without manual order", K::eKindCategories, {b}, {}, 0, kAlt, a, false, b,
       DROPEFFECT_NONE},
  };
  for (const Case& c : cases) {
    rig.SetManualOrder(c.manual);
    const POINT at = rig.LabelCentre(c.over);
    if (c.focused) rig.tree.SelectGroups({c.focused});
    const plat::ui::DragFormats payload = rig.Payload(c.kind, c.ids, c.pairs, c.source);
    rig.Window().DragEnter(rig.tree.m_hWnd, payload, c.keys, at, DropRig::kAllEffects);
    EXPECT_EQ(rig.Window().DragOver(rig.tree.m_hWnd, payload, c.keys, at, DropRig::kAllEffects), c.effect) << c.what;
    const bool reorder = c.effect != DROPEFFECT_NONE && (c.keys & kAlt);
    const bool highlighted = c.effect != DROPEFFECT_NONE && !reorder;
    EXPECT_EQ(rig.tree.GetDropHilightItem(), highlighted ? rig.Item(c.over) : nullptr) << c.what;
    EXPECT_EQ(rig.Target().GetInsertMarkItem(), reorder ? rig.Item(c.over) : nullptr) << c.what;
    rig.Window().DragLeave(rig.tree.m_hWnd);
    EXPECT_FALSE(rig.tree.GetDropHilightItem()) << c.what << ": left";
    EXPECT_FALSE(rig.Target().GetInsertMarkItem()) << c.what << ": left";
  }
}

TEST(ViewPaneGroupTreeCtrlDropTarget, WhetherALargeDragOfFilesMovesIsReadOnceAsItEnters) {
  if (!testsupport::InFreshProcess()) return;
  DropRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  std::vector<UINT> files;
  Pairs pairs;
  for (UINT file = 1; file <= kFiles; ++file) {
    files.push_back(file);
    pairs.emplace_back(ids.many, file);
  }
  const plat::ui::DragFormats payload =
      rig.Payload(VXDragDropData::eKindFileWindowFiles, files, pairs, kFromCategories);
  const std::vector<UINT> over = {ids.robin, ids.cats, ids.blackbird, ids.sorted, ids.robin};
  const POINT first = rig.LabelCentre(over.front());
  rig.Window().DragEnter(rig.tree.m_hWnd, payload, 0, first, DropRig::kAllEffects);
  for (UINT id : over) {
    const POINT at = rig.LabelCentre(id);
    EXPECT_EQ(rig.Window().DragOver(rig.tree.m_hWnd, payload, 0, at, DropRig::kAllEffects), DROPEFFECT_MOVE) << id;
    EXPECT_EQ(rig.Window().DragOver(rig.tree.m_hWnd, payload, MK_CONTROL, at, DropRig::kAllEffects),
              DROPEFFECT_COPY)
        << id;
  }
  EXPECT_EQ(rig.Target().GetFileChecksForTesting(), 1);
  rig.Window().DragLeave(rig.tree.m_hWnd);
}

TEST(ViewPaneGroupTreeCtrlDropTarget, DroppedFilesLandInTheCatalogueAsTheEffectSays) {
  if (!testsupport::InFreshProcess()) return;
  DropRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  const Pairs pairs = {{ids.blackbird, 1}, {ids.blackbird, 2}};
  const auto payload = rig.Payload(VXDragDropData::eKindFileWindowFiles, {1, 2}, pairs, kFromCategories);
  // The window layer reports no effect: the target answers false, so the
  // source never deletes what it dragged.
  EXPECT_EQ(rig.Drop(payload, MK_CONTROL, ids.robin), DROPEFFECT_NONE);
  EXPECT_EQ(rig.Files(ids.robin), (std::vector<UINT>{1, 2})) << "copied";
  EXPECT_EQ(rig.Files(ids.blackbird), (std::vector<UINT>{1, 2, 3, 4, 5}));
  EXPECT_EQ(rig.Drop(payload, 0, ids.cats), DROPEFFECT_NONE);
  EXPECT_EQ(rig.Files(ids.cats), (std::vector<UINT>{1, 2, 6, 7})) << "moved";
  EXPECT_EQ(rig.Files(ids.blackbird), (std::vector<UINT>{3, 4, 5}));
  EXPECT_FALSE(rig.tree.GetDropHilightItem());
}

TEST(ViewPaneGroupTreeCtrlDropTarget, CategoriesDraggedFromTheTreeMoveOrReorderThere) {
  if (!testsupport::InFreshProcess()) return;
  DropRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  // The tree's own drag of its selection.
  rig.Shown(ids.sorted);
  rig.tree.SelectGroups({ids.cats});
  plat::ui::DragFormats dragged;
  int kind = 0;
  std::vector<UINT> draggedIds;
  rig.tree.SetDragRunnerForTesting([&](VXDataSource& source) {
    dragged = source.CachedFormats();
    kind = source.m_data.m_nKind;
    draggedIds = source.m_data.m_arrIds;
  });
  NMTREEVIEWW begin{};
  begin.hdr.hwndFrom = rig.tree.m_hWnd;
  begin.hdr.code = TVN_BEGINDRAGW;
  begin.itemNew.hItem = rig.Item(ids.cats);
  rig.host.SendMessage(WM_NOTIFY, 1000, reinterpret_cast<LPARAM>(&begin));
  ASSERT_FALSE(dragged.empty());
  EXPECT_EQ(kind, VXDragDropData::eKindCategories);
  EXPECT_EQ(draggedIds, (std::vector<UINT>{ids.cats}));

  const POINT at = rig.LabelCentre(ids.sorted);
  rig.tree.SelectGroups({ids.cats});
  rig.Window().DragEnter(rig.tree.m_hWnd, dragged, 0, at, DropRig::kAllEffects);
  EXPECT_EQ(rig.Window().Drop(rig.tree.m_hWnd, dragged, 0, at, DropRig::kAllEffects), DROPEFFECT_NONE);
  EXPECT_EQ(rig.ParentOf(ids.cats), ids.sorted) << "moved below Sorted";
  EXPECT_EQ(rig.Files(ids.cats), (std::vector<UINT>{6, 7}));

  // A drag of Robin from another window while Blackbird is selected here.
  rig.tree.SelectGroups({ids.blackbird});
  const auto robin = rig.Payload(VXDragDropData::eKindCategories, {ids.robin});
  rig.Drop(robin, 0, ids.many);
  EXPECT_EQ(rig.ParentOf(ids.robin), ids.many) << "what was dragged moved";
  EXPECT_EQ(rig.ParentOf(ids.blackbird), ids.birds) << "the selection stayed";

  // n dropped with Alt onto its sibling b under manual order: right before b.
  rig.SetManualOrder(true);
  const UINT b = ids.sortedChildren[0], n = ids.sortedChildren[4];
  const POINT onB = rig.LabelCentre(b);
  rig.tree.SelectGroups({n});
  const auto reorder = rig.Payload(VXDragDropData::eKindCategories, {n});
  rig.Window().DragEnter(rig.tree.m_hWnd, reorder, kAlt, onB, DropRig::kAllEffects);
  ASSERT_EQ(rig.Window().DragOver(rig.tree.m_hWnd, reorder, kAlt, onB, DropRig::kAllEffects), DROPEFFECT_MOVE);
  EXPECT_TRUE(rig.Target().IsInsertBefore());
  rig.Window().Drop(rig.tree.m_hWnd, reorder, kAlt, onB, DropRig::kAllEffects);
  EXPECT_FALSE(rig.Target().GetInsertMarkItem());
  CRKGroup5 parent;
  ASSERT_EQ(rig.db.Engine().GetGroup(ids.sorted, &parent), 10001u);
  const std::vector<UINT> order = parent.Children();
  const auto atB = std::find(order.begin(), order.end(), b);
  ASSERT_NE(atB, order.end());
  ASSERT_NE(atB, order.begin());
  EXPECT_EQ(*(atB - 1), n) << "n right before b";
}
