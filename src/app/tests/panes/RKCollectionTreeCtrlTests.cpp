// The reusable collection tree over a real engine catalogue on the
// offscreen platform: nothing without an open database; the manager's
// hierarchy with the plain names of the first level and " (?)" below it
// (and on the bookmarks and protected files) until the loader has counted,
// then the counts, also within a count filter; the icons of the label
// collections, the no-label image for a name no definition has and the
// label images themselves; the protected files' look as they are hidden
// and shown; the check rules as one table over the options, Ctrl and the
// parent's state, with reset and stored marks, the space bar and a click
// on the state icon; the view state in the stored layout; the shipped
// strips at either icon size.
#include "src/app/panes/RKCollectionTreeCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CollectionTreeTestSupport.h"
#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "gdi/AfxImageList.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/application/AppEvent.h"
#include "src/app/panes/RKCollectionTreeCtrlDelegate.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"
#include "ui/Keyboard.h"

namespace {

namespace ctt = collectiontreetest;

// Replaces the calling thread's whole key table, so apart from Ctrl the keys read as up. The value
// 0x80 is the high bit, which Windows uses for "held down". A caller that passes true must pass
// false afterwards, or the next step still sees Ctrl held.
void CollectionTreeSetCtrl(bool down) {
  BYTE keys[256] = {};
  if (down) keys[VK_CONTROL] = 0x80;
  ::SetKeyboardState(keys);
}

// The setting holds the size in pixels as the choice's data, with a text to match: 16 gives
// "Small", 24 gives "Medium". The callers set it before they create and load a tree, so that the
// image list is built at that size.
void CollectionTreeSetIconSize(panetest::Program& program, int size) {
  VXPropertySchema::SStringChoiceItem choice;
  choice.Data = static_cast<DWORD>(size);
  choice.Text = size <= 16 ? u"Small" : u"Medium";
  program.Setting(CAppSettings::ePrefTreeIconSize)->SetStringChoice(choice);
}

}  // namespace

TEST(CollectionTreeCtrl, ShowsNothingWithoutAnOpenDatabase) {
  // The body runs only where InFreshProcess returns true; otherwise the test ends here. The same
  // guard opens the other tests of this suite, so application state built up in one does not reach
  // the next.
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  ctt::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  // Closed only after the database was seen to be ready, so the empty tree below comes from the
  // closing and not from a failed setup. Load must then add no item and create no image list.
  db.engine->Close(nullptr, 0);
  CRKCollectionTreeCtrl tree;
  ASSERT_TRUE(ctt::CreateTree(tree, program.HostWindow()));
  tree.Load(nullptr);
  EXPECT_EQ(tree.GetCount(), 0u);
  EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), nullptr);
  tree.DestroyWindow();
}

TEST(CollectionTreeCtrl, TextsShowUnknownCountsUntilTheLoaderHasCountedThenTheCountsAlsoWithinAFilter) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  ctt::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  CRKCollectionTreeCtrl tree;
  ASSERT_TRUE(ctt::CreateTree(tree, program.HostWindow()));
  tree.Load(nullptr);
  ASSERT_TRUE(tree.GetRootItem());
  // The item data holds the collection's id. The root has id 1, which the mark tests below use as
  // a plain number.
  EXPECT_EQ(tree.GetItemData(tree.GetRootItem()), 1u);
  EXPECT_TRUE(tree.GetItemState(tree.GetRootItem(), TVIS_EXPANDED) & TVIS_EXPANDED);
  // The manager's order below each collection.
  std::vector<int> dots;
  // Reads the ids in sibling order, so the comparison checks the sequence as well as the set of
  // children.
  for (HTREEITEM child = tree.GetChildItem(tree.ItemOfCollection(ctt::kDotRoot)); child; child = tree.GetNextSiblingItem(child))
    dots.push_back(static_cast<int>(tree.GetItemData(child)));
  EXPECT_EQ(dots, (std::vector<int>{31, 32, 33, 34}));

  // With false the manager gives the bare name. The expected texts below are this name plus a
  // suffix, for example the name followed by " (?)".
  const CString flags = db.Manager().GetCollectionName(ctt::kFlagRoot, false);
  const CString red = db.Manager().GetCollectionName(ctt::kDotRed, false);
  const CString bookmarks = db.Manager().GetCollectionName(ctt::kBookmarks, false);
  // An empty name would let the comparisons below pass on the suffix alone.
  ASSERT_FALSE(red.IsEmpty());
  const auto named = [](const CString& name, const char* rest) { return treemodelstest::Utf8(name) + rest; };
  // The first level shows plain names, but the bookmarks and the protected files.
  EXPECT_EQ(ctt::Text(tree, ctt::kFlagRoot), treemodelstest::Utf8(flags));
  EXPECT_EQ(ctt::Text(tree, ctt::kBookmarks), named(bookmarks, " (?)"));
  EXPECT_EQ(ctt::Text(tree, ctt::kDotRed), named(red, " (?)"));
  EXPECT_EQ(ctt::Text(tree, ctt::kRating3), named(db.Manager().GetCollectionName(ctt::kRating3, false), " (?)"));

  // Each row gives the count over the whole catalogue and the count within the filter. The
  // bookmarks hold three files, of which two are among 1, 2, 6 and 9, so " (3)" turns into " (2)".
  // A collection with no file in the filter shows " (0)", not the plain name.
  const struct Case {
    int id;
    const char* all;
    const char* filtered;  // within files 1, 2, 6 and 9
  } cases[] = {
      {ctt::kBookmarks, " (3)", " (2)"}, {ctt::kDotRed, " (2)", " (2)"}, {ctt::kDotGreen, " (1)", " (0)"}, {ctt::kFlagOn, " (2)", " (0)"},
      {ctt::kProtected, " (1)", " (0)"}, {ctt::kRating3, " (2)", " (1)"}, {ctt::kRating5, " (1)", " (0)"},
  };
  for (const Case& c : cases) {
    const std::string name = treemodelstest::Utf8(db.Manager().GetCollectionName(c.id, false));
    // This first text is dropped, since the count may still be unknown. Only the text read after
    // Counted has succeeded is compared.
    ctt::Text(tree, c.id);
    ASSERT_TRUE(ctt::Counted(tree, c.id)) << name;
    EXPECT_EQ(ctt::Text(tree, c.id), name + c.all) << c.id;
  }
  // The filter is a local whose address goes to the tree. It stays alive until after
  // DestroyWindow, so it must not be moved into a narrower scope.
  CBitVector filter;
  for (UINT file : {1u, 2u, 6u, 9u}) filter.Set(file);
  tree.SetCountFilter(&filter);
  // No wait for the loader here: the filtered counts must show as soon as the filter is set.
  for (const Case& c : cases)
    EXPECT_EQ(ctt::Text(tree, c.id), treemodelstest::Utf8(db.Manager().GetCollectionName(c.id, false)) + c.filtered) << c.id;
  // A reload forgets the counts until the loader reports them again.
  tree.Reload(false);
  EXPECT_EQ(ctt::Text(tree, ctt::kBookmarks), named(bookmarks, " (?)"));
  ASSERT_TRUE(ctt::Counted(tree, ctt::kBookmarks));
  // The filter outlives the reload: the new count is 2, not the 3 of the whole catalogue.
  EXPECT_EQ(ctt::Text(tree, ctt::kBookmarks), named(bookmarks, " (2)"));
  tree.DestroyWindow();
}

TEST(CollectionTreeCtrl, LabelCollectionsShowTheirDefinitionsImagesAndANameWithoutOneTheNoLabelImage) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  CollectionTreeSetIconSize(program, 24);
  ctt::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  // The order of this list is the order of the images: definition i gets image base + 1 + i,
  // because the no-label image takes base itself. With five definitions and a base of 42, the
  // first would be 43 and the last 47.
  const std::vector<CRKEngine5::SLabelDef> labels = db.engine->XMPGetLabelDefs();
  CRKCollectionTreeCtrl tree;
  ASSERT_TRUE(ctt::CreateTree(tree, program.HostWindow()));
  tree.Load(nullptr);
  const int base = tree.GetLabelImageBase();
  // Label gives the id of the collection for a label name, and 0 is treated as not found. "Custom"
  // stands for a name without a definition, so its icon must be the no-label image.
  const int custom = db.Label(u"Custom"), first = db.Label(labels.front().Name);
  ASSERT_NE(custom, 0);
  ASSERT_NE(first, 0);
  const auto icon = [&](int id) {
    // Both start at -1, so a call that fills nothing in cannot match an expected icon. The two
    // must be equal, or an item would change its icon when selected.
    int image = -1, selected = -1;
    tree.GetItemImage(tree.ItemOfCollection(id), image, selected);
    EXPECT_EQ(image, selected) << id;
    return image;
  };
  EXPECT_EQ(icon(custom), base);
  EXPECT_EQ(icon(first), base + 1);
  EXPECT_EQ(icon(db.Label(labels.back().Name)), base + static_cast<int>(labels.size()));
  EXPECT_EQ(icon(ctt::kLabelRoot), 31);
  EXPECT_EQ(icon(ctt::kDotRed), 10);
  // The images: 24 x 24 at icon size 24, after the strip's icons; the indent half of it.
  CImageList* list = tree.GetImageList(TVSIL_NORMAL);
  ASSERT_TRUE(list);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(*list, &cx, &cy));
  EXPECT_EQ(cx, 24);
  EXPECT_EQ(cy, 24);
  // The strip's icons, one no-label image and one image per definition, with nothing after them.
  EXPECT_EQ(list->GetImageCount(), base + 1 + static_cast<int>(labels.size()));
  EXPECT_EQ(tree.GetIndent(), 12u);

  const COLORREF back = RGB(250, 250, 240), text = RGB(20, 30, 40);
  // The colours must be set before DrawLabelImages, which uses them for the background, the frame
  // and the hatch.
  tree.SetTreeColor(CRKObjectTreeBase::eColorBack, back);
  tree.SetTreeColor(CRKObjectTreeBase::eColorText, text);
  VXPIP strip;
  ASSERT_TRUE(tree.DrawLabelImages(strip, 24));
  // One 24-pixel cell for the no-label image and one per definition, side by side: five
  // definitions would give 24 * 6 = 144.
  EXPECT_EQ(strip.Width(), 24 * (1 + static_cast<int>(labels.size())));
  EXPECT_EQ(strip.Height(), 24);
  const auto pixel = [&](int x, int y) {
    // The colour starts as black, and a point outside the strip is reported with its coordinates
    // rather than passing unnoticed.
    COLORREF color = COLORREF(0);
    EXPECT_TRUE(strip.GetPixelColor(CPoint(x, y), color)) << x << "," << y;
    return color;
  };
  // The no-label image: background round it, a 3-D frame, the hatch inside.
  EXPECT_EQ(pixel(0, 0), back);
  EXPECT_EQ(pixel(2, 2), CRKPaintManager::LightenColor(text, 32));
  // 21 is 23 - 2, so this point mirrors (2, 2): the frame is inset by two pixels on both sides,
  // light at the top left and dark at the bottom right.
  EXPECT_EQ(pixel(21, 21), CRKPaintManager::DarkenColor(text, 32));
  // Two neighbouring pixels tell a hatch from a filled area: one has the text colour, the next the
  // background.
  EXPECT_EQ(pixel(8, 8), text);
  EXPECT_EQ(pixel(9, 8), back);
  for (size_t i = 0; i < labels.size(); ++i) {
    // Cell 0 is the no-label image, so definition 0 starts at x = 24 and definition 1 at x = 48.
    const int x = 24 * static_cast<int>(i + 1);
    const COLORREF colour = labels[i].Color;
    // Flag 0x1 decides whether the definition's colour is used. Without it the inside keeps the
    // background, and the frame is derived from the background too.
    if (labels[i].Flags & 0x1) {
      EXPECT_EQ(pixel(x + 12, 12), colour) << treemodelstest::Utf8(labels[i].Name);
      EXPECT_EQ(pixel(x + 2, 2), CRKPaintManager::LightenColor(colour, 32)) << treemodelstest::Utf8(labels[i].Name);
    } else {
      EXPECT_EQ(pixel(x + 12, 12), back) << treemodelstest::Utf8(labels[i].Name);
      EXPECT_EQ(pixel(x + 2, 2), CRKPaintManager::LightenColor(back, 32)) << treemodelstest::Utf8(labels[i].Name);
    }
    EXPECT_EQ(pixel(x, 0), back);
  }
  tree.DestroyWindow();
}

TEST(CollectionTreeCtrl, HiddenProtectedFilesMakeTheirItemBoldWithIcon3) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  ctt::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  CRKCollectionTreeCtrl tree;
  ASSERT_TRUE(ctt::CreateTree(tree, program.HostWindow()));
  // Looks the item up on each call, because a Load in between builds the items anew and an old
  // handle would no longer be valid.
  const auto look = [&] {
    const HTREEITEM item = tree.ItemOfCollection(ctt::kProtected);
    int image = -1, selected = -1;
    tree.GetItemImage(item, image, selected);
    const bool bold = (tree.GetItemState(item, TVIS_BOLD) & TVIS_BOLD) != 0;
    return std::make_pair(image, bold);
  };
  // Set before Load, so the first look comes from loading alone, without an event.
  program.App().SetProtectedFilesShown(false);
  tree.Load(nullptr);
  EXPECT_EQ(look(), std::make_pair(3, true));
  program.App().SetProtectedFilesShown(true);
  // The test hands the event to the tree directly. The look must change in the existing items,
  // without a reload.
  tree.OnAppEvent(SAppEvent(eAppEventProtectedFiles, 0, 0));
  EXPECT_EQ(look(), std::make_pair(2, false));
  // Loading must lead to the same look as the event did, so the two paths cannot drift apart.
  tree.Load(nullptr);
  EXPECT_EQ(look(), std::make_pair(2, false));
  program.App().SetProtectedFilesShown(false);
  tree.OnAppEvent(SAppEvent(eAppEventProtectedFiles, 0, 0));
  EXPECT_EQ(look(), std::make_pair(3, true));
  tree.DestroyWindow();
}

TEST(CollectionTreeCtrl, MarksFollowTheOptionsCtrlAndTheParentsState) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  ctt::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  using States = std::vector<std::pair<int, int>>;
  // States 2 and 4 are unmarked and marked, and 3 is a parent with a marked item below it. The
  // pairs hold a collection id and a state, and beeps is the expected increase. In the 0x4 row the
  // click on green clears red and rating 5: the dot root stays at 3 because of green, while the
  // rating root falls back to 2.
  const struct Case {
    const char* name;
    DWORD options;
    States before;
    bool ctrl;
    int click;
    States after;
    int beeps;
  } cases[] = {
      {"a leaf marks, its parent shows it", 0x1, {}, false, ctt::kDotRed, {{ctt::kDotRed, 4}, {ctt::kDotRoot, 3}, {1, 3}}, 0},
      {"a second click unmarks", 0x1, {{ctt::kDotRed, 4}}, false, ctt::kDotRed, {{ctt::kDotRed, 2}, {ctt::kDotRoot, 2}, {1, 2}}, 0},
      {"ctrl unmarks", 0x1, {{ctt::kDotRed, 4}}, true, ctt::kDotRed, {{ctt::kDotRed, 2}, {ctt::kDotRoot, 2}}, 0},
      {"ctrl never marks", 0x1, {}, true, ctt::kDotRed, {{ctt::kDotRed, 2}, {ctt::kDotRoot, 2}}, 0},
      {"the parent keeps 3 while a leaf stays marked", 0x1, {{ctt::kDotRed, 4}, {ctt::kDotGreen, 4}}, false, ctt::kDotRed,
       {{ctt::kDotRed, 2}, {ctt::kDotGreen, 4}, {ctt::kDotRoot, 3}}, 0},
      {"computed collections mark without 0x2", 0x1, {}, false, ctt::kRating3, {{ctt::kRating3, 4}, {ctt::kRatingRoot, 3}}, 0},
      {"with 0x2 a computed collection does nothing", 0x3, {}, false, ctt::kRating3, {{ctt::kRating3, 2}, {ctt::kRatingRoot, 2}}, 0},
      {"with 0x2 a stored collection marks", 0x3, {}, false, ctt::kDotRed, {{ctt::kDotRed, 4}, {ctt::kDotRoot, 3}}, 0},
      {"with 0x4 one mark only", 0x5, {{ctt::kDotRed, 4}, {ctt::kRating5, 4}}, false, ctt::kDotGreen,
       {{ctt::kDotGreen, 4}, {ctt::kDotRed, 2}, {ctt::kRating5, 2}, {ctt::kDotRoot, 3}, {ctt::kRatingRoot, 2}}, 0},
      {"an item with children beeps", 0x1, {}, false, ctt::kDotRoot, {{ctt::kDotRoot, 2}}, 1},
      {"a state of its own stays", 0x1, {{ctt::kDotRed, 7}}, false, ctt::kDotRed, {{ctt::kDotRed, 7}}, 0},
      {"a state from 10 on unmarks", 0x1, {{ctt::kDotRed, 12}}, false, ctt::kDotRed, {{ctt::kDotRed, 2}}, 0},
  };
  CRKCollectionTreeCtrl tree;
  ASSERT_TRUE(ctt::CreateTree(tree, program.HostWindow()));
  for (const Case& c : cases) {
    tree.Options = c.options;
    // Loading clears the marks of the previous row, so each row starts from unmarked items plus
    // its own stored states.
    tree.Load(nullptr);
    for (const auto& [id, state] : c.before) tree.SetCheckState(id, state);
    // The counter runs on over the whole table, so the row is judged by the difference.
    const int beeps = tree.GetBeepCountForTesting();
    // Ctrl is held only around the cycle, since CycleCheck takes no key argument and has to find
    // the key state itself.
    CollectionTreeSetCtrl(c.ctrl);
    tree.CycleCheck(tree.ItemOfCollection(c.click));
    CollectionTreeSetCtrl(false);
    for (const auto& [id, state] : c.after) {
      const HTREEITEM item = tree.ItemOfCollection(id);
      EXPECT_EQ(tree.GetCheckState(item), state) << c.name << ": collection " << id;
      // The state image index sits in bits 12 to 15 of the item state, so the shift gives the
      // state number itself. Four bits hold at most 15, which leaves room for the 12 used above.
      EXPECT_EQ(tree.GetItemState(item, TVIS_STATEIMAGEMASK) >> 12, static_cast<UINT>(state)) << c.name << ": " << id;
    }
    EXPECT_EQ(tree.GetBeepCountForTesting() - beeps, c.beeps) << c.name;
  }
  // Reset unmarks 4 and 6 and brings the parents back.
  tree.Options = 0x1;
  tree.Load(nullptr);
  tree.SetCheckState(ctt::kDotRed, 4);
  tree.SetCheckState(ctt::kRating3, 6);
  // State 6 counts as marked for the parent, just as 4 does.
  EXPECT_EQ(tree.GetCheckState(tree.ItemOfCollection(ctt::kRatingRoot)), 3);
  tree.ResetChecks();
  for (int id : {ctt::kDotRed, ctt::kRating3, ctt::kDotRoot, ctt::kRatingRoot, 1})
    EXPECT_EQ(tree.GetCheckState(tree.ItemOfCollection(id)), 2) << id;
  // Without check boxes the items show none and stored marks change no image.
  CGFWCollectionTree picker;
  // The first tree still exists in the same host window, so this one gets a control id of its own.
  ASSERT_TRUE(ctt::CreateTree(picker, program.HostWindow(), 1001));
  picker.Load(nullptr);
  picker.SetCheckState(ctt::kDotRed, 4);
  EXPECT_EQ(picker.GetItemState(picker.ItemOfCollection(ctt::kDotRed), TVIS_STATEIMAGEMASK), 0u);
  picker.DestroyWindow();
  tree.DestroyWindow();
}

TEST(CollectionTreeCtrl, TheStoredLayoutKeepsExpansionSelectionAndMarks) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  ctt::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  CRKCollectionTreeCtrl tree;
  ASSERT_TRUE(ctt::CreateTree(tree, program.HostWindow()));
  tree.Load(nullptr);
  tree.Expand(tree.ItemOfCollection(ctt::kDotRoot), TVE_EXPAND);
  tree.SetCheckState(ctt::kDotGreen, 4);
  tree.SelectItem(tree.ItemOfCollection(ctt::kDotGreen));
  CRKMemFile file(false, 256, 256);
  tree.StoreLayout(file);
  // Loading again collapses the branch and drops the mark. The two checks that follow prove it, so
  // what comes back later can only come from the stored layout.
  tree.Load(nullptr);
  EXPECT_FALSE(tree.GetItemState(tree.ItemOfCollection(ctt::kDotRoot), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(tree.GetCheckState(tree.ItemOfCollection(ctt::kDotGreen)), 2);
  // Storing left the position behind the written data, so reading must begin at the start again.
  file.Rewind();
  tree.LoadLayout(file);
  EXPECT_TRUE(tree.GetItemState(tree.ItemOfCollection(ctt::kDotRoot), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(tree.GetCheckState(tree.ItemOfCollection(ctt::kDotGreen)), 4);
  // Only the green dot was marked by hand, yet the parent's 3 has to be there again after loading.
  EXPECT_EQ(tree.GetCheckState(tree.ItemOfCollection(ctt::kDotRoot)), 3);
  // The item is looked up again rather than kept from before, because Load replaced the items and
  // their handles.
  EXPECT_EQ(tree.GetSelectedItem(), tree.ItemOfCollection(ctt::kDotGreen));
  tree.DestroyWindow();
}

TEST(CollectionTreeCtrl, TheShippedStripsGiveEveryCollectionIconAtEitherSize) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  const auto shipped =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(shipped);
  CString error;
  // The resources must be loaded before a tree is created, since the icon strips come from them.
  ASSERT_TRUE(CRKResManager::Instance()->Load(CString(shipped->c_str()), error, false)) << treemodelstest::Utf8(error);
  ctt::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  const int labels = static_cast<int>(db.engine->XMPGetLabelDefs().size());
  for (int iconSize : {16, 24}) {
    // The size is changed before a new tree is made, so each round builds its image list from
    // scratch.
    CollectionTreeSetIconSize(program, iconSize);
    CRKCollectionTreeCtrl tree;
    ASSERT_TRUE(ctt::CreateTree(tree, program.HostWindow()));
    tree.Load(nullptr);
    CImageList* icons = tree.GetImageList(TVSIL_NORMAL);
    ASSERT_TRUE(icons) << iconSize;
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(*icons, &cx, &cy)) << iconSize;
    EXPECT_EQ(cx, iconSize);
    // The number of strip icons must not depend on the size. A strip of another length would shift
    // the label images, which start right behind it.
    EXPECT_EQ(tree.GetLabelImageBase(), 42) << iconSize;
    EXPECT_EQ(icons->GetImageCount(), 42 + 1 + labels) << iconSize;
    tree.DestroyWindow();
  }
}

TEST(CollectionTreeCtrl, TheSpaceBarAndAClickOnTheStateIconMark) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  ctt::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  CRKCollectionTreeCtrl tree;
  ASSERT_TRUE(ctt::CreateTree(tree, program.HostWindow()));
  tree.Load(nullptr);
  // The children must be visible, because GetItemRect fails for an item inside a collapsed branch.
  tree.Expand(tree.ItemOfCollection(ctt::kDotRoot), TVE_EXPAND);
  const auto state = [&](int id) { return tree.GetCheckState(tree.ItemOfCollection(id)); };
  tree.SelectItem(tree.ItemOfCollection(ctt::kDotGreen));
  tree.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(state(ctt::kDotGreen), 4);

  const HTREEITEM red = tree.ItemOfCollection(ctt::kDotRed);
  CRect label;
  // TRUE asks for the rectangle of the text only, so the icons lie to the left of it.
  ASSERT_TRUE(tree.GetItemRect(red, &label, TRUE));
  // An x of -1 means not found yet. The scan tries each x from 0 up to the label and stops at the
  // first one that hits the red dot's state icon, so no icon widths are assumed.
  CPoint on(-1, label.CenterPoint().y);
  for (int x = 0; x < label.left && on.x < 0; ++x) {
    UINT flags = 0;
    if (tree.HitTest(CPoint(x, on.y), &flags) == red && (flags & TVHT_ONITEMSTATEICON)) on.x = x;
  }
  ASSERT_GE(on.x, 0) << "no state icon left of the label";
  // The cursor goes to the same point that the messages carry, so a handler finds the state icon
  // whether it reads the message or the cursor.
  CPoint screen(on);
  tree.ClientToScreen(&screen);
  ::SetCursorPos(screen.x, screen.y);
  tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(on.x, on.y));
  tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(on.x, on.y));
  // Pumps messages until the mark appears, as it need not be set yet when SendMessage returns.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return state(ctt::kDotRed) == 4; }));
  EXPECT_EQ(state(ctt::kDotRoot), 3);
  tree.DestroyWindow();
}
