// The favourites window's drop target over a real catalogue, the drags
// handed to it as the window layer hands them (the program's own payload
// of the open database, or a shell file drop): what a drag may bring in, as
// one table (a data-driven category, a system category, a keyword child
// that is also a system category, a dynamic and a mutable collection,
// documents with and without a shortcut, anything into a system set); the
// marker through an item (top quarter before, middle onto, bottom quarter
// after; files always onto, none over empty space, move with Shift); the
// favourites a drop makes (two categories cancelled, as one favourite, as
// two before or after the marked item in the dragged order; folders with
// their colours; three documents and a shortcut as one application
// favourite, an installer's shortcut reported and left out); the drag
// scrolling near the edges; and files dropped onto a category or
// collection favourite assigned or added, with Shift taken out again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/VXFileSystemLink.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/panes/RKFavDropTarget.h"
#include "sq/VXSettingsStore.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/tests/panes/FavWndTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/AfxOle.h"
#include "ui/DragDrop.h"
#include "ui/DropFiles.h"
#include "ui/Mouse.h"

namespace {

// What is dragged: formats and their bytes, as the window layer carries them.
struct FavDropDrag {
  // Object() builds the data object from the address of this list, so a drag must stay alive and
  // unchanged while an object made from it is in use.
  plat::ui::DragFormats formats;
  COleDataObject Object() const { return COleDataObject(&formats); }
};

// Fills a data source, has it produce the private format with the open database's id, and keeps
// the formats it cached, since the source itself ends with this function. The ids go in twice, as
// a plain list and as pairs with a first part of 0. The kind tells whether they are categories,
// collections, folders or files.
FavDropDrag FavDropPayload(CRKEngine5& engine, int kind, const std::vector<UINT>& ids) {
  VXDataSource source;
  source.m_data.m_nKind = kind;
  source.m_data.m_arrIds = ids;
  for (UINT id : ids) source.m_data.m_arrPairs.emplace_back(0, id);
  FavDropDrag drag;
  const GUID database = engine.GetUniqueID();
  EXPECT_TRUE(source.SetGlobalData(VXDataSource::eFormatPrivate, &database));
  drag.formats = source.CachedFormats();
  return drag;
}

// The paths go into the drop block as given, in order and with duplicates; nothing here looks at
// the disk, so the files are the caller's to write.
FavDropDrag FavDropShellFiles(const std::vector<CString>& paths) {
  std::vector<std::u16string> names;
  for (const CString& path : paths) names.emplace_back(path.GetString());
  FavDropDrag drag;
  HGLOBAL block = plat::ui::MakeDropFiles(names);
  // The bytes have to be taken out before the block is freed below; the drag keeps them and not
  // the handle.
  drag.formats.emplace_back(CF_HDROP, plat::ui::GlobalBlockBytes(block));
  ::GlobalFree(block);
  return drag;
}

// Adds to the base rig what the drags carry: a folder with two files and two categories. The tests
// call Show before they use Target, Enter, Over or Drop, which work on the window.
struct FavDropRig : favtest::Rig {
  FavDropRig() {
    source = db.AddFolder("src");
    // The order of these ids matters: the tests compare the members of a category or collection
    // with this vector element by element.
    for (const char* name : {"a.jpg", "b.jpg"}) files.push_back(db.AddFile(source, std::string("src/") + name));
    // Rock is given a description and Jazz none; a favourite made from Rock shows the description
    // before the name.
    rock = AddCategory(u"Rock", 0, u"Loud");
    jazz = AddCategory(u"Jazz");
  }
  CRKFavDropTarget& Target() { return *wnd->GetDropTarget(); }
  // Each step makes a data object of its own from the same formats, so a test can call enter, over
  // and drop separately with other points or keys.
  DROPEFFECT Enter(const FavDropDrag& drag, CPoint at, DWORD keys = 0) {
    COleDataObject object = drag.Object();
    return Target().OnDragEnter(wnd.get(), &object, keys, at);
  }
  DROPEFFECT Over(const FavDropDrag& drag, CPoint at, DWORD keys = 0) {
    COleDataObject object = drag.Object();
    return Target().OnDragOver(wnd.get(), &object, keys, at);
  }
  // The whole drag: in, over the point, dropped with the effect it shows.
  DROPEFFECT Drop(const FavDropDrag& drag, CPoint at, DWORD keys = 0) {
    Enter(drag, at, keys);
    // The effect handed to OnDrop is the one from the drag over, not the one from entering. OnDrop
    // gets no key state, so a held Shift shows in its arguments only as DROPEFFECT_MOVE.
    const DROPEFFECT effect = Over(drag, at, keys);
    COleDataObject object = drag.Object();
    EXPECT_FALSE(Target().OnDrop(wnd.get(), &object, effect, at)) << "the source keeps what it dragged";
    EXPECT_EQ(wnd->GetDropTargetItem(), nullptr) << "the markers are cleared";
    return effect;
  }
  // Reads the set back from the engine and not from the window, so the tests see what a drop has
  // stored.
  CRKFavoriteSet StoredSet() {
    CRKFavoriteSet set;
    EXPECT_EQ(Engine().GetFavoriteSet(setId, &set), 10001u);
    return set;
  }

  UINT source = 0, rock = 0, jazz = 0;
  std::vector<UINT> files;
};

}  // namespace

// Decides acceptance apart from any marked item: every case enters and moves over empty space. One
// unfit object refuses the whole drag, as the first case shows by putting the data-driven category
// next to Rock, which may be dropped by itself. The last case drags Rock too and is refused for
// the set's flag alone.
TEST(FavDropTarget, WhatADragMayBringIn) {
  if (!testsupport::InFreshProcess()) return;
  FavDropRig rig;
  ASSERT_TRUE(rig.ready);
  const UINT dataDriven = rig.AddCategory(u"Camera", CRKGroup5::eFlagDDRoot);
  const UINT system = rig.AddCategory(u"Places", CRKGroup5::eFlagSystem);
  // Carries the system flag that gets Places refused; the keyword child flag beside it makes the
  // difference, so a check of the system flag alone would fail this case.
  const UINT keywordChild = rig.AddCategory(u"Keyword", CRKGroup5::eFlagSystem | CRKGroup5::eFlagKeywordChild);
  rig.db.Folder().Write("doc1.txt", "1");
  rig.db.Folder().Write("doc2.txt", "2");
  rig.db.Folder().Write("doc3.txt", "3");
  // The upper-case extension checks that a shortcut is recognised whatever its case, and the text
  // that is no real link shows that accepting the drag does not depend on its content.
  rig.db.Folder().Write("Tool.LNK", "not read here");
  CRKEngine5& engine = rig.Engine();
  const CString doc1 = rig.db.Win("doc1.txt"), doc2 = rig.db.Win("doc2.txt"), doc3 = rig.db.Win("doc3.txt");
  const struct {
    const char* name;
    FavDropDrag drag;
    UINT setFlags;
    bool accepted;
  } cases[] = {
      {"a data-driven category", FavDropPayload(engine, VXDragDropData::eKindCategories, {rig.rock, dataDriven}), 0,
       false},
      {"a system category", FavDropPayload(engine, VXDragDropData::eKindCategories, {system}), 0, false},
      {"a keyword child that is also a system category",
       FavDropPayload(engine, VXDragDropData::eKindCategories, {keywordChild}), 0, true},
      {"a category that cannot be read", FavDropPayload(engine, VXDragDropData::eKindCategories, {987654}), 0, false},
      {"a dynamic collection", FavDropPayload(engine, VXDragDropData::eKindCollections, {11000}), 0, false},
      {"a collection that takes files", FavDropPayload(engine, VXDragDropData::eKindCollections, {11}), 0, true},
      {"folders", FavDropPayload(engine, VXDragDropData::eKindFolders, {rig.source}), 0, true},
      {"documents only", FavDropShellFiles({doc1, doc2}), 0, false},
      {"documents and a shortcut", FavDropShellFiles({doc1, doc2, doc3, rig.db.Win("Tool.LNK")}), 0, true},
      {"categories into a system set", FavDropPayload(engine, VXDragDropData::eKindCategories, {rig.rock}),
       CRKFavoriteSet::eFlagSystem, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.Show({favtest::Make(u"Music", CRKFavorite::eTypeGroup, {rig.rock})}, c.setFlags);
    // Lies away from the one item shown, so the result comes from the dragged objects and the set,
    // not from a mark.
    const CPoint empty(590, 390);
    EXPECT_EQ(rig.Enter(c.drag, empty), c.accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE);
    EXPECT_EQ(rig.Target().IsAccepted(), c.accepted);
    // Shift turns the copy of an accepted drag into a move, but a refused drag stays refused.
    EXPECT_EQ(rig.Over(c.drag, empty, MK_SHIFT), c.accepted ? DROPEFFECT_MOVE : DROPEFFECT_NONE);
    rig.Target().OnDragLeave(rig.wnd.get());
  }
}

// Runs in two parts: the marker over the second of two items, then scrolling in a window shown
// anew with six rows.
TEST(FavDropTarget, TheMarkerGoesBeforeOntoOrAfterAnItemAndFilesGoOnlyOntoOne) {
  if (!testsupport::InFreshProcess()) return;
  FavDropRig rig;
  ASSERT_TRUE(rig.ready);
  rig.Show({favtest::Make(u"Music", CRKFavorite::eTypeGroup, {rig.rock}),
            favtest::Make(u"Other", CRKFavorite::eTypeGroup, {rig.jazz})});
  CRKEngine5& engine = rig.Engine();
  const FavDropDrag folders = FavDropPayload(engine, VXDragDropData::eKindFolders, {rig.source});
  const FavDropDrag files = FavDropPayload(engine, VXDragDropData::eKindFileWindowFiles, rig.files);
  using I = CRKFavWnd::SItem;
  const struct {
    const char* name;
    const FavDropDrag* drag;
    int dy;  // -1 the top edge, 0 the middle, 1 the bottom edge; 2 empty space
    DWORD keys;
    DROPEFFECT effect;
    int position;  // -1: no item marked
  } cases[] = {
      {"folders at the top", &folders, -1, 0, DROPEFFECT_COPY, I::eDropBefore},
      {"folders in the middle", &folders, 0, 0, DROPEFFECT_COPY, I::eDropOnto},
      {"folders at the bottom", &folders, 1, 0, DROPEFFECT_COPY, I::eDropAfter},
      {"folders over empty space", &folders, 2, 0, DROPEFFECT_COPY, -1},
      {"files at the top go onto it", &files, -1, 0, DROPEFFECT_COPY, I::eDropOnto},
      {"files with Shift", &files, 1, MK_SHIFT, DROPEFFECT_MOVE, I::eDropOnto},
      {"files over empty space", &files, 2, 0, DROPEFFECT_NONE, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Quarters are measured on the second item, Other, so a mark on the wrong item would be
    // noticed by the pointer comparison below.
    const CPoint at = c.dy == 2 ? CPoint(590, 390) : rig.Point(u"Other", c.dy);
    rig.Enter(*c.drag, at, c.keys);
    EXPECT_EQ(rig.Over(*c.drag, at, c.keys), c.effect);
    // Has to be fetched before OnDragLeave, which clears the marker.
    const I* marked = rig.wnd->GetDropTargetItem();
    EXPECT_EQ(marked ? marked->m_nDropPos : -1, c.position);
    if (marked) EXPECT_EQ(marked, rig.Item(u"Other"));
    rig.Target().OnDragLeave(rig.wnd.get());
    EXPECT_EQ(rig.wnd->GetDropTargetItem(), nullptr) << "leaving clears the marker";
  }

  // Near the edges the drag scrolls a row at a time.
  std::vector<CRKFavorite> many;
  for (const char16_t* name : {u"R0", u"R1", u"R2", u"R3", u"R4", u"R5"})
    many.push_back(favtest::Make(name, CRKFavorite::eTypeGroup, {rig.rock}));
  // Six favourites in one column and a height of two cells leave rows above and below the view, so
  // the drag can scroll both ways.
  rig.Show(many, 0, {400, 100});
  const int cell = rig.wnd->GetCellHeight();
  rig.wnd->MoveWindow(0, 0, rig.wnd->GetCellWidth(), 2 * cell, FALSE);
  // The layout is worked out again for the new size before the columns and rows are read.
  rig.wnd->RecalcLayout();
  ASSERT_EQ(rig.wnd->GetColumns(), 1);
  rig.wnd->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2), 0);
  ASSERT_EQ(rig.wnd->GetFirstVisibleRow(), 2);
  // Enters in the middle, at half the window's height, so that entering does not scroll and the
  // first row is still 2 when the table starts.
  rig.Enter(folders, CPoint(5, cell));
  // The cases build on each other and must stay in this order: from row 2 the top zone goes to 1,
  // the middle leaves it at 1, and the bottom zone goes back to 2. Each call of Over moves at most
  // one row.
  const struct {
    const char* name;
    int y;
    int firstRow;
  } scrolls[] = {{"the top zone", 1, 1}, {"the middle", cell, 1}, {"the bottom zone", 2 * cell - 2, 2}};
  for (const auto& s : scrolls) {
    EXPECT_EQ(rig.Over(folders, CPoint(5, s.y)), DROPEFFECT_COPY) << s.name;
    EXPECT_EQ(rig.wnd->GetFirstVisibleRow(), s.firstRow) << s.name;
  }
  rig.Target().OnDragLeave(rig.wnd.get());
}

TEST(FavDropTarget, DroppedObjectsBecomeFavouritesInTheDraggedOrderAtTheMark) {
  if (!testsupport::InFreshProcess()) return;
  // The answers are used up in order: 2 cancels the first case, 1001 makes one favourite for both,
  // 1002 twice makes one each, and the final 1 closes the report on the installer's shortcut.
  // Adding, removing or moving a drop that asks something shifts all the later answers.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2,1001,1002,1002,1");
  FavDropRig rig;
  ASSERT_TRUE(rig.ready);
  CRKEngine5& engine = rig.Engine();
  // Rock has a background colour of its own for its files (bit 0x2000).
  CRKGroup5 rock;
  ASSERT_EQ(engine.GetGroup(rig.rock, &rock), 10001u);
  // The colour has to be stored in the engine before the drop, as the new favourite takes it from
  // the category. The flag is added with |= so that the category's other flags stay.
  rock.ColorCodeSettings() = 1;
  rock.BackColor() = COLORREF(0x3060C0);
  rock.Flags() |= 0x2000;
  ASSERT_EQ(engine.SetGroup(&rock, 0, 0), 10001u);
  const FavDropDrag two = FavDropPayload(engine, VXDragDropData::eKindCategories, {rig.rock, rig.jazz});
  // Writes the stored set as names with their number of ids, so one string checks order, count and
  // grouping: "Rock[2],A[1],B[1]" is a single favourite holding both categories, ahead of the two
  // old ones.
  const auto names = [&] {
    std::string text;
    // Kept in a local, because looping over rig.StoredSet().Favorites() directly could walk a list
    // whose set is already destroyed.
    const CRKFavoriteSet set = rig.StoredSet();
    for (const CRKFavorite& f : set.Favorites())
      text += (text.empty() ? "" : ",") + favtest::Utf8(f.Data().Name) + "[" +
              std::to_string(f.Data().IDs.size()) + "]";
    return text;
  };
  const struct {
    const char* name;
    int dy;
    std::string after;
  } cases[] = {
      {"cancelled: nothing", -1, "A[1],B[1]"},
      {"one favourite for both, before the mark", -1, "Rock[2],A[1],B[1]"},
      {"one each, before the mark", -1, "Rock[1],Jazz[1],A[1],B[1]"},
      {"one each, after the mark", 1, "A[1],Rock[1],Jazz[1],B[1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts again from A and B, so none sees the favourites an earlier one made.
    rig.Show({favtest::Make(u"A", CRKFavorite::eTypeFolder, {rig.source}),
              favtest::Make(u"B", CRKFavorite::eTypeFolder, {rig.source})});
    rig.Drop(two, rig.Point(u"A", c.dy));
    EXPECT_EQ(names(), c.after);
  }
  // Left by the last case, A, Rock, Jazz, B; hence Rock is at index 1 and Jazz at 2 below.
  const CRKFavoriteSet last = rig.StoredSet();
  EXPECT_EQ(favtest::Utf8(last.Favorites()[1].Data().Description), "Loud\r\nRock") << "its description, then its full name";
  EXPECT_EQ(last.Favorites()[1].Data().IDs, std::vector<UINT>{rig.rock});
  EXPECT_NE(last.Favorites()[1].Data().ID, last.Favorites()[2].Data().ID) << "each its own id";
  EXPECT_EQ(last.Favorites()[1].Data().Flags, CRKFavorite::eFlagBackColor) << "Rock's colour";
  EXPECT_EQ(last.Favorites()[1].Data().BackColor, 0x3060C0u);
  EXPECT_EQ(last.Favorites()[2].Data().Flags, 0u) << "Jazz has none";

  // A folder of its own colours into an empty set; a shortcut among documents.
  CRKFolder5 folder;
  ASSERT_EQ(engine.GetFolder(rig.source, &folder), 10001u);
  folder.ColorCodeSettings() = 1;
  folder.BackColor() = COLORREF(0x00FF00);
  folder.Flags() |= 0x8;
  // The folder's comment is what its favourite gets as description.
  folder.Comment() = u"Originals";
  ASSERT_EQ(engine.SetFolder(&folder, CRKEngine5::eFolderUpdateGeneral), 10001u);
  VXFileSystemLink link;
  VXFileSystemLink::SData data;
  data.m_strPath = rig.db.Win("tool.sh");
  data.m_strDescription = u"The tool";
  // The target is written before the link to it is created and saved.
  rig.db.Folder().Write("tool.sh", "#!/bin/sh\n");
  ASSERT_TRUE(link.Create(data) && link.Save(rig.db.Win("Tool.lnk")));
  rig.db.Folder().Write("doc1.txt", "1");
  // With an empty set there is no item to mark, and the two drops that follow are stored in the
  // order they are made: the folder first, then the shortcut.
  rig.Show({});
  rig.Drop(FavDropPayload(engine, VXDragDropData::eKindFolders, {rig.source}), CPoint(300, 200));
  // The same document three times next to one link: the documents make no favourite of their own,
  // which the count of two further down confirms.
  rig.Drop(FavDropShellFiles({rig.db.Win("doc1.txt"), rig.db.Win("doc1.txt"), rig.db.Win("doc1.txt"),
                              rig.db.Win("Tool.lnk")}),
           CPoint(300, 200));
  // An installer's shortcut names no program: it is reported and left out.
  rig.db.Folder().Write("{90120000-0011-0000}.sh", "#!/bin/sh\n");
  // Only the path is changed; the description is still the one set for the first link.
  data.m_strPath = rig.db.Win("{90120000-0011-0000}.sh");
  ASSERT_TRUE(link.Create(data) && link.Save(rig.db.Win("Office.lnk")));
  // Said runs the drop and returns the messages shown during it, each followed by its answer, so
  // "-> 1" is the last scripted one.
  const std::string said =
      appevents::Said(rig.folder, [&] { rig.Drop(FavDropShellFiles({rig.db.Win("Office.lnk")}), CPoint(300, 200)); });
  EXPECT_NE(said.find("This shortcut cannot be made a favorite. -> 1"), std::string::npos) << said;
  const CRKFavoriteSet made = rig.StoredSet();
  // The folder and the tool; the installer's shortcut has added nothing.
  ASSERT_EQ(made.Favorites().size(), 2u);
  const CRKFavorite::SData& f = made.Favorites()[0].Data();
  EXPECT_EQ(f.Type, CRKFavorite::eTypeFolder);
  EXPECT_EQ(favtest::Utf8(f.Name), "src");
  EXPECT_EQ(favtest::Utf8(f.Description), "Originals");
  EXPECT_EQ(f.Flags & CRKFavorite::eFlagBackColor, CRKFavorite::eFlagBackColor);
  EXPECT_EQ(f.BackColor, 0x00FF00u);
  const CRKFavorite::SData& app = made.Favorites()[1].Data();
  EXPECT_EQ(app.Type, CRKFavorite::eTypeApplication);
  EXPECT_EQ(favtest::Utf8(app.Name), "Tool");
  EXPECT_EQ(favtest::Utf8(app.Description), "The tool");
  // The favourite holds the path of the link itself, not of the tool.sh it points to.
  EXPECT_EQ(app.Names, std::vector<CString>{rig.db.Win("Tool.lnk")});
  // An application favourite also records the computer it was made on.
  EXPECT_EQ(favtest::Utf8(CRKFavWnd::MachineOf(made.Favorites()[1])), favtest::Utf8(VXSettingsStore::GetMachineName()));
}

// The set is shown once and the cases share their state: each drop with Shift takes out what the
// one before it put in, so the order must be kept.
TEST(FavDropTarget, FilesDroppedOntoAFavouriteAreAppliedByItAndWithShiftTakenOut) {
  if (!testsupport::InFreshProcess()) return;
  FavDropRig rig;
  ASSERT_TRUE(rig.ready);
  constexpr int kCollection = 11;
  rig.Show({favtest::Make(u"Music", CRKFavorite::eTypeGroup, {rig.rock, rig.jazz}),
            favtest::Make(u"Flag", CRKFavorite::eTypeCollection, {kCollection})});
  const FavDropDrag files = FavDropPayload(rig.Engine(), VXDragDropData::eKindFileWindowFiles, rig.files);
  // Asks the engine anew on each call, so it can be used after every drop and again after the
  // undo.
  const auto members = [&] {
    std::vector<UINT> oids;
    rig.Engine().CollectionManager().GetCollectionOids(kCollection, oids);
    return oids;
  };
  const std::vector<UINT> none;
  // The last three columns are the full expected members after the case, so each drop is also
  // checked for leaving the other targets alone.
  const struct {
    const char* name;
    const char16_t* onto;
    // The part of the item differs from case to case on purpose; files go onto it from the top and
    // bottom edges as well.
    int dy;
    DWORD keys;
    DROPEFFECT effect;
    std::vector<UINT> rock, jazz, collection;
  } cases[] = {
      {"copied onto categories: assigned", u"Music", 0, 0, DROPEFFECT_COPY, rig.files, rig.files, none},
      {"with Shift, from any part: taken out", u"Music", -1, MK_SHIFT, DROPEFFECT_MOVE, none, none, none},
      {"onto a collection: added", u"Flag", 1, 0, DROPEFFECT_COPY, none, none, rig.files},
      {"with Shift: removed", u"Flag", 0, MK_SHIFT, DROPEFFECT_MOVE, none, none, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rig.Drop(files, rig.Point(c.onto, c.dy), c.keys), c.effect);
    EXPECT_EQ(rig.GroupFiles(rig.rock), c.rock);
    EXPECT_EQ(rig.GroupFiles(rig.jazz), c.jazz);
    EXPECT_EQ(members(), c.collection);
  }
  // One undo step per drop, four in all, even though each drop onto Music changes two categories.
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), 4u);
  // Takes back the last case, the removal from the collection, so both files are members again.
  ASSERT_TRUE(rig.Tasks().Undo());
  EXPECT_EQ(members(), rig.files) << "the undo gives them back";
  EXPECT_EQ(rig.StoredSet().Favorites().size(), 2u) << "no favourite made";
}
