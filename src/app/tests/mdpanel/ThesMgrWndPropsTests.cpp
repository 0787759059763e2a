// The thesaurus manager's property pane on the offscreen platform over a
// real catalogue: the rows each kind of node shows (exclude, group and
// assignment only in "VKW", the synonym folder empty); group Yes makes
// exclude read-only at once and No editable again; each edit typed into
// the grid as Enter commits it is one undo step (a sort order rebuilds the
// tree in the new order, a description does not), and an edit the copy
// cannot take (a name gone from the node's language, a name with the path
// separator) changes nothing and leaves no step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "src/app/tests/mdpanel/ThesMgrTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

using Props = CThesMgrWnd::CProps;
using thesmgrtest::Rig;
using thesmgrtest::Utf8;

// IDs come back in the order the grid's view lists them, so comparing them with a vector checks
// the order too. View items that are no property rows, or have no property behind them, are
// skipped: an empty result means no rows, not an empty view.
std::vector<int> ThesPropsRows(VXPropertyXTPGrid& grid) {
  std::vector<int> rows;
  for (int i = 0; i < grid.GetGridView().GetCount(); ++i)
    if (auto* row = dynamic_cast<VXPropertyXTPGridItem*>(grid.GetGridView().GetItem(i)); row && row->GetProperty())
      rows.push_back(row->GetID());
  return rows;
}

// The marker keeps a missing row apart from a row whose value is empty, and a failed comparison
// then names the reason.
std::string ThesPropsValue(VXPropertyXTPGrid& grid, int id) {
  VXPropertyXTPGridItem* row = grid.FindItemByID(id);
  return row ? Utf8(row->GetValue()) : "(no row)";
}

// The text of the row's choice that carries the value (a yes/no row's, a sort order's).
CString ThesPropsChoice(VXPropertyXTPGrid& grid, int id, DWORD_PTR data) {
  VXPropertyXTPGridItem* row = grid.FindItemByID(id);
  // The row is tested in the loop condition, so a missing row skips the loop and gives the empty
  // text.
  for (int i = 0; row && i < row->GetConstraints()->GetCount(); ++i)
    if (row->GetConstraints()->GetConstraintAt(i)->m_dwData == data) return row->GetConstraints()->GetAt(i);
  // A missing row and a value that no choice carries both end here; a caller cannot tell them
  // apart.
  return CString();
}

// The row's editor opened, the text typed and committed as Enter does;
// false when the row opens no editor.
bool ThesPropsEdit(VXPropertyXTPGrid& grid, int id, const CString& text) {
  VXPropertyXTPGridItem* row = grid.FindItemByID(id);
  if (!row) return false;
  // EditSelectedItem takes no row of its own, so the row must be selected first.
  row->Select();
  // A read-only row ends here: the group test counts on false for exclude while group is Yes.
  if (!grid.EditSelectedItem()) return false;
  grid.GetInplaceEdit()->SetWindowText(text);
  grid.EndEditItem(TRUE);
  // True says that the editor opened and was closed with a commit, not that the value was taken:
  // the name "Ba|re" also gets here and changes nothing.
  return true;
}

// Labels of the element's children in tree order, without loading them: the caller calls
// LoadChildren first, or the list may be empty. The kind filter leaves out the synonym folder and
// the names in other languages, so ANIMALS gives just "Bird", "Cat", "Dog". An unknown element
// gives an empty list.
std::vector<std::string> ThesPropsChildren(Rig& rig, const char16_t* elemID) {
  std::vector<std::string> labels;
  const HTREEITEM parent = rig.Tree().FindElementItem(elemID);
  for (HTREEITEM item = parent ? rig.Tree().GetChildItem(parent) : nullptr; item;
       item = rig.Tree().GetNextSiblingItem(item))
    if (const CThesMgrWndTree::SNode* node = rig.Tree().NodeOf(item); node && node->nKind == CThesMgrWndTree::eKindElem)
      labels.push_back(Utf8(rig.Tree().GetItemText(item)));
  return labels;
}

}  // namespace

TEST(ThesMgrWndProps, EachKindOfNodeShowsItsRowsAndOnlyTheKeywordsShowTheFlags) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  const std::vector<int> element = {Props::eElemID, Props::eElemValue, Props::eElemLang, Props::eElemDesc,
                                    Props::eElemSort};
  // The three flag rows follow the five common ones; the rows are compared as vectors, so this
  // order counts.
  std::vector<int> keywordElement = element;
  keywordElement.insert(keywordElement.end(), {Props::eElemExclude, Props::eElemGroup, Props::eElemAssignMode});
  const struct Case {
    const char* name;
    const char16_t* entry;
    // Focuses the node; false when it is not there.
    std::function<bool(Rig&)> focus;
    std::vector<int> rows;
    std::vector<std::pair<int, std::string>> values;
  } cases[] = {
      {"the entry", VXThesaurus::VIRTUAL_KEYWORDS,
       [](Rig& r) { return r.Tree().SelectItem(r.Tree().GetRootItem()) != FALSE; },
       {Props::eEntryID, Props::eEntryName, Props::eEntryLang, Props::eEntrySort},
       {{Props::eEntryID, "VKW"}, {Props::eEntryName, "Keywords"}, {Props::eEntryLang, "en"}, {Props::eEntrySort, "A-Z"}}},
      {"a keyword in the display language", VXThesaurus::VIRTUAL_KEYWORDS, [](Rig& r) { return r.Focus(u"ANIMALS"); },
       keywordElement,
       {{Props::eElemValue, "Animals"}, {Props::eElemLang, "en"}, {Props::eElemID, "ANIMALS"}}},
      {"the same keyword's German name", VXThesaurus::VIRTUAL_KEYWORDS,
       [](Rig& r) { return r.Focus(u"ANIMALS", u"de"); }, keywordElement,
       {{Props::eElemValue, "Tiere"}, {Props::eElemLang, "de"}}},
      {"an element of another entry", u"PLACES", [](Rig& r) { return r.Focus(u"ROME"); }, element,
       {{Props::eElemValue, "Rome"}}},
      {"a synonym", VXThesaurus::VIRTUAL_KEYWORDS,
       [](Rig& r) {
         if (!r.Focus(u"CAT")) return false;
         // Children are loaded lazily, so without this call GetChildItem could find no folder
         // under CAT.
         r.Tree().LoadChildren(r.Tree().GetFocusedItem(), false);
         const HTREEITEM folder = r.Tree().GetChildItem(r.Tree().GetFocusedItem());
         // The comma expression loads the folder's own children before its first one is taken.
         // Without a folder the result is null, the lambda returns false and the case stops at its
         // ASSERT.
         const HTREEITEM synonym = folder ? (r.Tree().LoadChildren(folder, false), r.Tree().GetChildItem(folder)) : nullptr;
         return synonym && r.Tree().SelectItem(synonym);
       },
       {Props::eSynValue, Props::eSynLang}, {{Props::eSynValue, "Kitty"}, {Props::eSynLang, "en"}}},
      {"the synonym folder", VXThesaurus::VIRTUAL_KEYWORDS,
       [](Rig& r) {
         if (!r.Focus(u"CAT")) return false;
         r.Tree().LoadChildren(r.Tree().GetFocusedItem(), false);
         // The synonym folder comes before the child elements, so the first child is the folder.
         const HTREEITEM folder = r.Tree().GetChildItem(r.Tree().GetFocusedItem());
         return folder && r.Tree().SelectItem(folder);
       },
       {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(rig.Open(c.entry));
    // Fetched again after each Open, so that the grid belongs to the window now shown.
    VXPropertyXTPGrid* grid = rig.wnd->GetPropertyGrid();
    ASSERT_NE(grid, nullptr) << "the pane made its grid when it showed";
    ASSERT_TRUE(c.focus(rig));
    EXPECT_EQ(ThesPropsRows(*grid), c.rows);
    // Just the listed values are compared; a row without one here, such as the description, is
    // checked for its presence alone.
    for (const auto& [id, value] : c.values) EXPECT_EQ(ThesPropsValue(*grid, id), value) << id;
  }
}

TEST(ThesMgrWndProps, GroupMakesExcludeReadOnlyAtOnceAndNoMakesItEditableAgain) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Open());
  VXPropertyXTPGrid& grid = *rig.wnd->GetPropertyGrid();
  ASSERT_TRUE(rig.Focus(u"BARE"));
  ASSERT_NE(grid.FindItemByID(Props::eElemExclude), nullptr);
  EXPECT_FALSE(grid.FindItemByID(Props::eElemExclude)->GetReadOnly());

  // The choices carry 1 for Yes and 0 for No. The text to type is looked up by that number, so the
  // test does not depend on the wording of the labels.
  ASSERT_TRUE(ThesPropsEdit(grid, Props::eElemGroup, ThesPropsChoice(grid, Props::eElemGroup, 1)));
  EXPECT_TRUE(grid.FindItemByID(Props::eElemExclude)->GetReadOnly()) << "at once, before anything else runs";
  // The text is a valid choice, so the false can come only from the row opening no editor.
  EXPECT_FALSE(ThesPropsEdit(grid, Props::eElemExclude, ThesPropsChoice(grid, Props::eElemExclude, 1)));
  VXThesaurus::SElement* bare = nullptr;
  ASSERT_TRUE(rig.wnd->Working().GetElem(u"BARE", bare));
  EXPECT_TRUE(bare->Group());

  // The group's change rebuilds the tree; the grid follows the node again.
  Rig::Drain();
  // Checked before the next edit, so that a grid that lost the node in the rebuild fails here and
  // not as an edit that opened no editor.
  ASSERT_NE(grid.FindItemByID(Props::eElemGroup), nullptr);
  ASSERT_TRUE(ThesPropsEdit(grid, Props::eElemGroup, ThesPropsChoice(grid, Props::eElemGroup, 0)));
  // No Drain between the edit and this check: the row must be editable again by the time the
  // commit returns.
  EXPECT_FALSE(grid.FindItemByID(Props::eElemExclude)->GetReadOnly());
  EXPECT_TRUE(ThesPropsEdit(grid, Props::eElemExclude, ThesPropsChoice(grid, Props::eElemExclude, 1)));
  // Looked up again, since the edits and the rebuild in between may have left the earlier pointer
  // behind.
  ASSERT_TRUE(rig.wnd->Working().GetElem(u"BARE", bare));
  EXPECT_FALSE(bare->Group());
  EXPECT_TRUE(bare->Excluded());
}

TEST(ThesMgrWndProps, EachEditIsOneUndoStepAndOneTheCopyCannotTakeLeavesNone) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Open());
  VXPropertyXTPGrid& grid = *rig.wnd->GetPropertyGrid();
  VXThesaurus& copy = rig.wnd->Working();
  // Finds the element anew on each call; a pointer kept over an edit or an undo could point at an
  // element that has been replaced.
  const auto element = [&](const char16_t* id) {
    VXThesaurus::SElement* found = nullptr;
    return copy.GetElem(id, found) ? found : nullptr;
  };
  // "(none)" stands for an unknown element as well as for a language without a name; the BIRD case
  // expects it for the latter.
  const auto name = [&](const char16_t* id, const char16_t* language) {
    size_t index = 0;
    VXThesaurus::SElement* found = element(id);
    return found && VXThesaurus::FindByLang(found->Names, language, index) ? Utf8(found->Names[index].Value())
                                                                           : std::string("(none)");
  };
  const struct Case {
    const char* name;
    std::function<bool()> focus;
    int property;
    // A function, because the sort order's text is read from a grid row that is there only once
    // the case has focused its node.
    std::function<CString()> typed;
    bool applied;
    bool rebuilds;
    // What the copy (and the tree) show once the edit went through.
    std::function<void()> check;
  } cases[] = {
      {"a description", [&] { return rig.Focus(u"ANIMALS"); }, Props::eElemDesc, [] { return CString(u"Furry"); }, true, false,
       [&] {
         size_t index = 0;
         ASSERT_TRUE(VXThesaurus::FindByLang(element(u"ANIMALS")->Names, u"en", index));
         EXPECT_EQ(Utf8(element(u"ANIMALS")->Names[index].Desc), "Furry");
         // This edit does not rebuild the tree, so the children may never have been loaded; they
         // are loaded here before their order is read.
         rig.Tree().LoadChildren(rig.Tree().FindElementItem(u"ANIMALS"), false);
         EXPECT_EQ(ThesPropsChildren(rig, u"ANIMALS"), (std::vector<std::string>{"Bird", "Cat", "Dog"}));
       }},
      {"a sort order", [&] { return rig.Focus(u"ANIMALS"); }, Props::eElemSort,
       [&] { return ThesPropsChoice(grid, Props::eElemSort, VXThesaurus::eSortAlphabeticalDesc); }, true, true,
       [&] {
         EXPECT_EQ(element(u"ANIMALS")->SortType, VXThesaurus::eSortAlphabeticalDesc);
         // The rebuild made new items, so the node is focused and its children loaded again before
         // the labels are read: Bird, Cat, Dog has become Dog, Cat, Bird.
         rig.Focus(u"ANIMALS");
         rig.Tree().LoadChildren(rig.Tree().GetFocusedItem(), false);
         EXPECT_EQ(ThesPropsChildren(rig, u"ANIMALS"), (std::vector<std::string>{"Dog", "Cat", "Bird"}));
       }},
      {"a German name", [&] { return rig.Focus(u"DOG", u"de"); }, Props::eElemValue, [] { return CString(u"Köter"); },
       true, false,
       [&] {
         EXPECT_EQ(name(u"DOG", u"de"), "Köter");
         EXPECT_EQ(name(u"DOG", u"en"), "Dog");
         // The label adds the language code, while the copy holds the plain "Köter".
         EXPECT_EQ(Utf8(rig.Tree().GetItemText(rig.Tree().GetFocusedItem())), "Köter [de]");
       }},
      {"a synonym",
       [&] {
         if (!rig.Focus(u"CAT")) return false;
         rig.Tree().LoadChildren(rig.Tree().GetFocusedItem(), false);
         const HTREEITEM folder = rig.Tree().GetChildItem(rig.Tree().GetFocusedItem());
         rig.Tree().LoadChildren(folder, false);
         return folder && rig.Tree().SelectItem(rig.Tree().GetChildItem(folder));
       },
       Props::eSynValue, [] { return CString(u"Puss"); }, true, false,
       [&] {
         // Still one synonym: the edit replaces "Kitty" and does not add a second one.
         ASSERT_EQ(element(u"CAT")->Synonyms.size(), 1u);
         EXPECT_EQ(Utf8(element(u"CAT")->Synonyms[0].Value()), "Puss");
         EXPECT_EQ(Utf8(rig.Tree().GetItemText(rig.Tree().GetFocusedItem())), "Puss");
       }},
      {"the entry's name", [&] { return rig.Tree().SelectItem(rig.Tree().GetRootItem()) != FALSE; },
       Props::eEntryName, [] { return CString(u"Words"); }, true, false,
       [&] {
         VXThesaurus::STEntry* entry = nullptr;
         ASSERT_TRUE(copy.GetEntry(VXThesaurus::VIRTUAL_KEYWORDS, entry));
         EXPECT_EQ(Utf8(VXLangString::FindByLang(entry->Names, u"en", false, u"")), "Words");
         // The window's entry list must show the new name too, not just the copy.
         EXPECT_EQ(rig.wnd->GetEntryList()[static_cast<size_t>(rig.wnd->GetEntrySelection())], u"Words");
       }},
      {"a name gone from the node's language",
       [&] { return rig.Focus(u"BIRD", u"de") && copy.DeleteElemValue(u"BIRD", u"de", 0); }, Props::eElemValue,
       [] { return CString(u"Spatz"); }, false, false, [&] { EXPECT_EQ(name(u"BIRD", u"de"), "(none)"); }},
      {"a name with the path separator", [&] { return rig.Focus(u"BARE"); }, Props::eElemValue,
       [] { return CString(u"Ba|re"); }, false, false, [&] { EXPECT_EQ(name(u"BARE", u"en"), "Bare"); }},
  };
  // The cases share one window and one copy. An applied edit is undone at the end of its round, so
  // the next case does not see it; the German name deleted for BIRD stays deleted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs before the state below is recorded, because the BIRD case also deletes a name straight
    // from the copy here. Recorded earlier, that deletion would look like a change made by the
    // edit.
    ASSERT_TRUE(c.focus());
    Rig::Drain();
    const std::vector<BYTE> before = thesmgrtest::Bytes(copy);
    const bool modified = rig.wnd->IsModified();
    const size_t steps = rig.wnd->SnapshotsOnStackForTesting();
    // Kept for comparison only; after a rebuild this handle no longer names an item and must not
    // be passed to the tree.
    const HTREEITEM focused = rig.Tree().GetFocusedItem();
    // True for the refused edits as well: the editor opens for them, and the refusal comes with
    // the commit.
    ASSERT_TRUE(ThesPropsEdit(grid, c.property, c.typed()));
    Rig::Drain();
    // A rebuild makes every item anew.
    EXPECT_EQ(rig.Tree().GetFocusedItem() != focused, c.rebuilds);
    // With no steps before, "Furry" gives 1 and "Ba|re" gives 0.
    EXPECT_EQ(rig.wnd->SnapshotsOnStackForTesting(), steps + (c.applied ? 1 : 0));
    EXPECT_EQ(thesmgrtest::Bytes(copy) != before, c.applied);
    c.check();
    // A refused edit left no step, so an undo here would have nothing of this case to take back.
    if (!c.applied) {
      // Compared with the flag from before the edit, not with false, so the check holds whatever
      // state the case started in.
      EXPECT_EQ(rig.wnd->IsModified(), modified);
      continue;
    }
    EXPECT_TRUE(rig.wnd->IsModified());
    // The one step takes the copy back whole.
    rig.wnd->SendMessage(WM_COMMAND, CThesMgrWnd::eCmdUndo, 0);
    // SendMessage returns after the command has been handled, so the copy can be compared without
    // a Drain.
    EXPECT_TRUE(thesmgrtest::Bytes(copy) == before);
    EXPECT_EQ(rig.wnd->IsModified(), modified);
    // The undo also takes its step off the stack, so the count is back where the case began.
    EXPECT_EQ(rig.wnd->SnapshotsOnStackForTesting(), steps);
  }
}
