// The timeline window's state stream and its engine events: a stream
// written and read back gives the same stream; streams of another version,
// cut short, with a count beyond their bytes or with a foreign record
// restore nothing and are logged; ids that no longer exist restore nothing
// but still announce focus and selection. Nodes added while the window is
// shown reload it once after the events stop; while it is hidden they only
// mark it, and showing it reloads with the state it had. Rebuilds and
// changed settings as a table; an empty catalogue shows only the background.
#include <gtest/gtest.h>

#include "base/RKMemFile.h"
#include "gui/RKPaintManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/dbview/TimelineWndTestSupport.h"
#include "src/app/tests/panes/SmallControlsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"

namespace {

// The window's state as bytes, which the tests compare as a whole. After writing, the file stands
// at its end, so it has to be rewound before it is read.
std::vector<BYTE> StateTestsBytes(const CTimelineWnd& w) {
  CRKMemFile file(false, 4096, 4096);
  w.StoreState(file);
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetFileSize()));
  file.Rewind();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// Hands the bytes to the window from the start of a fresh file and returns its verdict. An empty
// vector is not written at all, which gives LoadState a file of length 0.
bool StateTestsLoad(CTimelineWnd& w, const std::vector<BYTE>& bytes) {
  CRKMemFile file(false, 4096, 4096);
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.Rewind();
  return w.LoadState(file);
}

// A state with something of each kind in it: two expanded years, a selected month in one and the
// focus on a month in the other. Both years have a June; the one with the focus belongs to 2011.
void StateTestsShape(timelinetest::Rig& rig) {
  rig.Node({"2005"})->SetExpanded(true, false);
  rig.Node({"2011"})->SetExpanded(true, true);
  rig.Node({"2005", "May"})->SetSelected(true);
  rig.window.FocusNode(rig.Node({"2011", "June"})->ID());
  rig.window.Relayout();
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t StateTestsCount(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(TimelineWndState, AStreamReadBackRestoresTheSameStateAndDamagedOnesRestoreNothing) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  CTimelineWnd& w = rig.window;
  w.SetActive(true);
  StateTestsShape(rig);
  const std::vector<BYTE> stored = StateTestsBytes(w);
  // The stream starts with two bytes of version and four of count, so the first record begins at
  // byte 6. The damaged copies below write up to that byte, which must therefore exist.
  ASSERT_GT(stored.size(), 6u);
  // The low byte comes first: 1 and 0 give 1.
  EXPECT_EQ(stored[0] | stored[1] << 8, 1) << "version 1 first";
  w.Load(false);
  // Proves that the load dropped the state; otherwise the equality after reading the stream back
  // would show nothing.
  ASSERT_NE(StateTestsBytes(w), stored);
  rig.owner.heard.clear();
  ASSERT_TRUE(StateTestsLoad(w, stored));
  EXPECT_EQ(StateTestsBytes(w), stored);
  EXPECT_EQ(rig.Focused(), "June");
  // Exactly two notices, both naming the root, however many nodes the stream restores.
  EXPECT_EQ(timelinetest::Text(rig.owner.heard), "1:root 0:root ");

  std::vector<BYTE> otherVersion = stored;
  otherVersion[0] = 2;
  std::vector<BYTE> hugeCount = stored;
  // Bytes 2 to 5 hold the count, lowest byte first, so 0, 0, 0, 0x40 read as 0x40000000, over a
  // thousand million records in a stream that holds a few.
  hugeCount[2] = 0, hugeCount[3] = 0, hugeCount[4] = 0, hugeCount[5] = 0x40;
  std::vector<BYTE> foreignRecord = stored;
  // The low byte of the first record's own version, which is 1 in a good stream.
  foreignRecord[6] = 7;
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } const cases[] = {
      {"another version", otherVersion},
      {"cut short", std::vector<BYTE>(stored.begin(), stored.begin() + static_cast<long>(stored.size() / 2))},
      {"only the version", std::vector<BYTE>(stored.begin(), stored.begin() + 2)},
      {"empty", {}},
      {"a count of 0x40000000", hugeCount},
      {"a record of another version", foreignRecord},
  };
  // Starts from a state that differs from the stored one, so records taken over before the damage
  // is noticed would show in the comparison.
  w.Load(false);
  const std::vector<BYTE> before = StateTestsBytes(w);
  for (const Case& c : cases) {
    // The log keeps growing over the cases, so each one is measured against the count just before
    // it: one line more, neither none nor two.
    const size_t logged = StateTestsCount(rig.Program().Log(), "restores nothing");
    rig.owner.heard.clear();
    EXPECT_FALSE(StateTestsLoad(w, c.bytes)) << c.what;
    EXPECT_EQ(StateTestsBytes(w), before) << c.what << ": the window keeps its state";
    EXPECT_EQ(StateTestsCount(rig.Program().Log(), "restores nothing"), logged + 1) << c.what;
    EXPECT_TRUE(rig.owner.heard.empty()) << c.what;
  }
}

TEST(TimelineWndState, RecordsOfNodesThatAreGoneRestoreNothingButAnnounceFocusAndSelection) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  CTimelineWnd& w = rig.window;
  w.SetActive(true);
  const std::vector<BYTE> before = StateTestsBytes(w);
  CRKMemFile file(false, 256, 256);
  // The header by hand: version 1 as two bytes, then the count 2 as a four-byte int. The types of
  // the literals matter here, since they decide how many bytes are written.
  file << WORD(1) << 2;
  // Each record has its own version, the node's id, a further int and the flags, in this order.
  for (int id : {900001, 900002}) file << WORD(1) << id << 1 << UINT(CTimelineWndNode::eFlagSelected | CTimelineWndNode::eFlagFocused);
  file.Rewind();
  rig.owner.heard.clear();
  // Unlike a damaged stream this one succeeds: an id without a node is skipped and is no error,
  // and the two notices still go out.
  EXPECT_TRUE(w.LoadState(file));
  EXPECT_EQ(StateTestsBytes(w), before);
  EXPECT_EQ(timelinetest::Text(rig.owner.heard), "1:root 0:root ");
}

TEST(TimelineWndState, AddedNodesReloadAShownWindowOnceAndOnlyMarkAHiddenOne) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  CTimelineWnd& w = rig.window;
  w.SetActive(true);
  StateTestsShape(rig);
  // Changes the catalogue only; the window learns of it through the events that follow.
  ASSERT_TRUE(rig.Redate(11, {2030, 3, 3}));
  const int loads = w.LoadsForTesting();
  for (int i = 0; i < 3; ++i) rig.Event(420);
  EXPECT_EQ(w.LoadsForTesting(), loads) << "the reload waits for the events to stop";
  // The reload comes later through the message loop, so it is pumped until the counter moves. The
  // next check then rules out one reload for each event.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return w.LoadsForTesting() > loads; }));
  EXPECT_EQ(w.LoadsForTesting(), loads + 1) << "three events, one reload";
  EXPECT_NE(rig.Node({"2030"}), nullptr);
  EXPECT_EQ(rig.Node({"2009"})->GetCount(), 0) << "its only file moved to 2030";
  EXPECT_TRUE(rig.Node({"2005"})->IsExpanded()) << "the reload keeps the state";
  EXPECT_EQ(rig.Focused(), "June");

  w.SetActive(false);
  ASSERT_TRUE(rig.Redate(12, {2031, 1, 1}));
  const struct {
    UINT code;
  } hidden[] = {{420}, {421}, {422}};
  // None of the three codes may load anything now; each leaves the window marked at most.
  for (const auto& e : hidden) rig.Event(e.code, static_cast<UINT>(rig.Node({"2010"})->ID()));
  EXPECT_TRUE(w.IsDirty());
  EXPECT_EQ(w.LoadsForTesting(), loads + 1) << "a hidden window does not load";
  EXPECT_EQ(rig.Node({"2031"}), nullptr);
  w.SetActive(true);
  // Read straight after SetActive, without pumping: showing a marked window loads it at once, and
  // the three events together cost one load.
  EXPECT_EQ(w.LoadsForTesting(), loads + 2);
  EXPECT_FALSE(w.IsDirty());
  EXPECT_NE(rig.Node({"2031"}), nullptr);
  EXPECT_TRUE(rig.Node({"2005"})->IsExpanded());
  // The selection and the focus set at the start have now come through two reloads.
  EXPECT_TRUE(rig.Node({"2005", "May"})->Has(CTimelineWndNode::eFlagSelected));
  EXPECT_EQ(rig.Focused(), "June");
}

TEST(TimelineWndState, AChangedNodeOfAShownWindowIsCopiedAgainWithoutAReload) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  CTimelineWnd& w = rig.window;
  w.SetActive(true);
  // The engine's node and the window's node are separate objects: a comment written here is not in
  // the window until an event makes it copy the node again.
  CRKTimelineNode* engineNode = rig.EngineNode(CRKTimelineNode::eMonth, 2008, 9);
  ASSERT_NE(engineNode, nullptr);
  {
    // Held only for the write; the braces release it before the event makes the window read the
    // node.
    VXCriticalSectionLock lock(&rig.Timeline().Data().lock);
    engineNode->Data().comment = u"Harvest";
  }
  const int loads = w.LoadsForTesting();
  rig.Event(421, static_cast<UINT>(engineNode->ID()));
  EXPECT_EQ(timelinetest::Utf8(rig.Node({"2008", "September"})->m_strComment), "Harvest");
  EXPECT_EQ(w.LoadsForTesting(), loads);
  rig.Event(421, 987654);
  EXPECT_EQ(w.LoadsForTesting(), loads) << "an unknown node changes nothing";
}

TEST(TimelineWndState, RebuildsAndSettingsEventsMarkReloadOrReadAgainAsTheTableSays) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  CTimelineWnd& w = rig.window;
  w.SetActive(true);
  struct Row {
    const char* what;
    bool active;
    UINT code;
    bool dirty;
    int loads;  // reloads the event runs at once
  } const rows[] = {
      {"a rebuild starts", true, 423, true, 0},
      {"it ends on the shown window", true, 424, false, 1},
      {"a rebuild ends on the hidden window", false, 424, true, 0},
      {"a code of another kind", true, 430, false, 0},
  };
  // The rows share one window and depend on their order: the first leaves it marked, which the
  // second clears by loading, and the third marks it again for the fourth.
  for (const Row& row : rows) {
    w.SetActive(row.active);
    // Counted after SetActive, because showing a marked window loads it. In the last row that load
    // would otherwise be charged to the event.
    const int loads = w.LoadsForTesting();
    rig.Event(row.code);
    EXPECT_EQ(w.IsDirty(), row.dirty) << row.what;
    EXPECT_EQ(w.LoadsForTesting(), loads + row.loads) << row.what;
  }
  w.VXPGetProperty(CTimelineWnd::ePropBkColor)->SetColor(static_cast<DWORD>(RGB(10, 20, 30)));
  // Setting the property alone must not change the fill yet; otherwise the check after the event
  // would prove nothing.
  ASSERT_NE(w.ExpanderFill(), CRKPaintManager::LightenColor(RGB(10, 20, 30), 50));
  w.OnAppEvent(SAppEvent(eAppEventSettingsChanged, 0, 0));
  EXPECT_EQ(w.ExpanderFill(), CRKPaintManager::LightenColor(RGB(10, 20, 30), 50)) << "settings changed: metrics again";
}

TEST(TimelineWndState, AnEmptyCatalogueGivesARootWithoutChildrenAndOnlyTheBackground) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig(CSize(300, 200), true);
  ASSERT_TRUE(rig.ready);
  const COLORREF panel = RGB(70, 70, 70);
  rig.Program().Setting(CAppSettings::ePrefPanelBackgroundDark)->SetColor(static_cast<DWORD>(panel));
  rig.window.SetActive(true);
  EXPECT_EQ(rig.window.Root()->ChildCount(), 0u);
  // Asking for a file that is not in the tree gives null, also when there are no nodes but the
  // root.
  EXPECT_EQ(rig.window.FindFileNode(1), nullptr);
  const smallcontrolstest::Picture picture = smallcontrolstest::Grab(rig.window, rig.Folder(), "timeline-empty.png");
  // A picture of 300 by 200 leaves 296 by 196 pixels inside, and all 58016 must be the panel's
  // colour. The window is loaded here, so the root itself must not paint anything either.
  const CRect inside(2, 2, picture.width - 2, picture.height - 2);
  EXPECT_EQ(picture.Count(inside, panel), inside.Width() * inside.Height());
}
