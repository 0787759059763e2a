// The tree-state block as bytes: an empty map is 6 bytes; three records
// come back equal, in key order and without their first value; a record
// of version 1 has second value 0; of two records with one key the first
// stays; a stream cut after its count, one whose count no stream could
// hold, and one with a record of a newer version read as no states, with
// a log line and no exception. And a record applied to the toolkit's tree
// with multiple selection and to a plain tree control: flags 0 collapse
// the item and clear its selection and focus, all flags expand, select and
// focus it, several selected items stay selected together.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "src/app/panes/TreeItemState.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/XTPTreeCtrl.h"

namespace {

std::vector<BYTE> TreeStateBytes(const CTreeItemStateMap& states) {
  CRKMemFile file(false, 256, 256);
  RKStoreTreeState(file, states);
  const BYTE* bytes = file.GetBuffer();
  return std::vector<BYTE>(bytes, bytes + file.GetFileSize());
}

// A stream written by hand, field by field.
class TreeStateStream {
 public:
  TreeStateStream() : file_(false, 256, 256) {}
  TreeStateStream& Head(unsigned int count) {
    file_ << static_cast<unsigned short>(1) << count;
    return *this;
  }
  TreeStateStream& Record(const char16_t* key, unsigned short version, unsigned int flags, int value) {
    file_ << CString(key) << version << flags;
    if (version >= 2) file_ << value;
    return *this;
  }
  bool Load(CTreeItemStateMap& states) {
    file_.Rewind();
    return RKLoadTreeState(file_, states);
  }

 private:
  CRKMemFile file_;
};

STreeItemState TreeState(DWORD flags, int value) {
  STreeItemState state;
  state.m_dwFlags = flags;
  state.m_nValue2 = value;
  return state;
}

}  // namespace

TEST(TreeItemState, AnEmptyMapIsSixBytes) {
  EXPECT_EQ(TreeStateBytes({}), (std::vector<BYTE>{1, 0, 0, 0, 0, 0}));
}

TEST(TreeItemState, ThreeRecordsComeBackEqualInKeyOrder) {
  CTreeItemStateMap written{{u"fld42", TreeState(3, 1)}, {u"Cat7", TreeState(4, -2)}, {u"cat7", TreeState(0, 0)}};
  written[u"fld42"].m_dwValue1 = 99;  // not stored
  CRKMemFile file(false, 256, 256);
  RKStoreTreeState(file, written);
  file.Rewind();
  CTreeItemStateMap read{{u"left over", TreeState(1, 1)}};
  ASSERT_TRUE(RKLoadTreeState(file, read));
  written[u"fld42"].m_dwValue1 = 0;
  EXPECT_EQ(read, written);
  std::vector<std::u16string> keys;
  for (const auto& entry : read) keys.push_back(entry.first.str());
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"Cat7", u"cat7", u"fld42"})) << "plain code-unit order";
}

TEST(TreeItemState, OlderRecordsAndRepeatedKeysAreReadAsStored) {
  CTreeItemStateMap states;
  ASSERT_TRUE(TreeStateStream().Head(1).Record(u"med7", 1, 3, 0).Load(states));
  EXPECT_EQ(states, (CTreeItemStateMap{{u"med7", TreeState(3, 0)}})) << "version 1 has no second value";
  ASSERT_TRUE(TreeStateStream().Head(2).Record(u"k", 2, 1, 5).Record(u"k", 2, 6, 7).Load(states));
  EXPECT_EQ(states, (CTreeItemStateMap{{u"k", TreeState(1, 5)}})) << "the first of two records with one key stays";
}

TEST(TreeItemState, AStreamThatDoesNotHoldWhatItSaysGivesNoStatesAndALogLine) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  struct Case {
    const char* what;
    std::function<void(TreeStateStream&)> write;
  };
  const Case cases[] = {
      {"cut after its count", [](TreeStateStream& s) { s.Head(2); }},
      {"cut inside a record", [](TreeStateStream& s) { s.Head(2).Record(u"a", 2, 1, 1).Head(0); }},
      {"a count no stream could hold", [](TreeStateStream& s) { s.Head(0x40000000).Record(u"a", 2, 1, 1); }},
      {"a record of a newer version",
       [](TreeStateStream& s) { s.Head(2).Record(u"a", 2, 1, 1).Record(u"b", 3, 1, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TreeStateStream stream;
    c.write(stream);
    CTreeItemStateMap states{{u"left over", TreeState(1, 1)}};
    bool read = true;
    EXPECT_NO_THROW(read = stream.Load(states));
    EXPECT_FALSE(read);
    EXPECT_TRUE(states.empty());
  }
  const std::string log = program.Log();
  size_t lines = 0;
  for (size_t at = log.find("A stored tree state could not be read"); at != std::string::npos;
       at = log.find("A stored tree state could not be read", at + 1))
    ++lines;
  EXPECT_EQ(lines, std::size(cases)) << log;
}

namespace {

// Two roots with a child each, the first root expanded, selected and focused.
struct TreeStateTree {
  CXTPTreeCtrl tree;
  HTREEITEM first = nullptr, second = nullptr;

  bool Make(CWnd& parent, bool multi) {
    if (!tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_SHOWSELALWAYS, CRect(0, 0, 300, 300), &parent, 9))
      return false;
    tree.EnableMultiSelect(multi ? TRUE : FALSE);
    first = tree.InsertItem(u"first");
    tree.InsertItem(u"first's child", first);
    second = tree.InsertItem(u"second");
    tree.InsertItem(u"second's child", second);
    tree.Expand(first, TVE_EXPAND);
    tree.SelectItem(first);
    tree.SetItemState(first, TVIS_FOCUSED, TVIS_FOCUSED);
    return true;
  }
  UINT State(HTREEITEM item) const { return tree.GetItemState(item, TVIS_EXPANDED | TVIS_SELECTED | TVIS_FOCUSED); }
};

}  // namespace

TEST(TreeItemState, FlagsZeroCollapseAndClearAnItemAndAllFlagsExpandSelectAndFocusIt) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  for (const bool multi : {true, false}) {
    SCOPED_TRACE(multi ? "the toolkit's tree with multiple selection" : "a tree with one selection");
    TreeStateTree t;
    ASSERT_TRUE(t.Make(program.HostWindow(), multi));
    ASSERT_EQ(t.State(t.first), UINT(TVIS_EXPANDED | TVIS_SELECTED | TVIS_FOCUSED));
    TreeState(0, 0).Apply(t.tree, t.first);
    EXPECT_EQ(t.State(t.first), 0u);

    TreeState(STreeItemState::eExpanded | STreeItemState::eSelected | STreeItemState::eFocused, 0).Apply(t.tree, t.second);
    EXPECT_TRUE(t.State(t.second) & TVIS_EXPANDED);
    EXPECT_TRUE(t.State(t.second) & TVIS_SELECTED);
    EXPECT_EQ(t.tree.GetFocusedItem(), t.second);
    if (multi) {
      // A second selected item joins the first.
      TreeState(STreeItemState::eSelected, 0).Apply(t.tree, t.first);
      EXPECT_EQ(t.tree.GetSelectedCount(), 2u);
      EXPECT_EQ(t.tree.GetFocusedItem(), t.second);
    }
    t.tree.DestroyWindow();
  }
  // A plain tree control: selected and focused both make it the caret.
  TreeStateTree t;
  ASSERT_TRUE(t.Make(program.HostWindow(), false));
  CTreeCtrl& plain = t.tree;
  TreeState(0, 0).ApplyToTreeCtrl(plain, t.first);
  EXPECT_EQ(t.State(t.first), 0u);
  TreeState(STreeItemState::eExpanded | STreeItemState::eFocused, 0).ApplyToTreeCtrl(plain, t.second);
  EXPECT_TRUE(t.State(t.second) & TVIS_EXPANDED);
  EXPECT_EQ(plain.GetSelectedItem(), t.second);
  t.tree.DestroyWindow();
}
