// The view history of tree windows: adding (a known key made current in
// place, the oldest dropped at the maximum), removing, stepping back, the
// history menu with a derived entry text, and the stored form read back
// from the database's part of a real settings database (a missing or
// damaged one giving an empty history).
#include "src/app/workspaces/RKViewHistory.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/RKMemFile.h"
#include "src/app/tests/events/WorkspacesTestSupport.h"
#include "ui/AfxWin.h"
#include "win32/TextConv.h"

namespace {

using Entry = CRKViewHistory::SEntry;

// Serves as both input and expected value, so n alone fixes all three fields: 3 gives key node/3,
// number 3 and caption Folder 3.
Entry ViewHistoryEntry(int n) {
  CString key, caption;
  key.Format(u"node/%d", n);
  caption.Format(u"Folder %d", n);
  return Entry(key, static_cast<DWORD>(n), caption);
}

// Keys in list order, index 0 first, so one comparison checks both which entries are present and
// where each stands.
std::vector<CString> ViewHistoryKeys(const CRKViewHistory& history) {
  std::vector<CString> keys;
  for (const Entry& e : history.GetEntries()) keys.push_back(e.m_strKey);
  return keys;
}

TEST(RKViewHistory, AnExistingKeyBecomesCurrentWhereItStandsAndBackStepsToTheEntryAfterIt) {
  CRKViewHistory history;
  history.SetMaximum(30);
  for (int n = 1; n <= 4; ++n) history.Add(ViewHistoryEntry(n));  // 4 3 2 1, current 0
  EXPECT_EQ(history.GetCurrentIndex(), 0);
  // Only the key matches a held entry; number and caption differ on purpose, to show that the
  // lookup goes by key and the held entry wins over the one passed in.
  history.Add(Entry(u"node/3", 99, u"renamed"));
  EXPECT_EQ(ViewHistoryKeys(history), (std::vector<CString>{u"node/4", u"node/3", u"node/2", u"node/1"}));
  EXPECT_EQ(history.GetCurrentIndex(), 1);
  EXPECT_EQ(history.GetEntries()[1], ViewHistoryEntry(3)) << "number and caption are kept";
  Entry back;
  // A step back raises the index: from 1 it goes to 2, which holds node/2, then to 3 with node/1.
  ASSERT_TRUE(history.Back(back));
  EXPECT_EQ(back, ViewHistoryEntry(2));
  ASSERT_TRUE(history.Back(back));
  EXPECT_EQ(back, ViewHistoryEntry(1));
  EXPECT_FALSE(history.Back(back)) << "the oldest has nothing behind it";
  // The refused step leaves the index on the last entry instead of running past the end.
  EXPECT_EQ(history.GetCurrentIndex(), 3);
}

TEST(RKViewHistory, AtTheMaximumANewKeyDropsTheOldest) {
  CRKViewHistory history;
  history.SetMaximum(30);
  // Fills the list exactly: node/30 stands at index 0 and node/1 at index 29. The next add pushes
  // node/1 out, which leaves node/2 last.
  for (int n = 1; n <= 30; ++n) history.Add(ViewHistoryEntry(n));
  ASSERT_EQ(history.GetEntries().size(), 30u);
  history.Add(ViewHistoryEntry(31));
  ASSERT_EQ(history.GetEntries().size(), 30u);
  EXPECT_EQ(history.GetEntries().front(), ViewHistoryEntry(31));
  EXPECT_EQ(history.GetEntries().back(), ViewHistoryEntry(2));
  EXPECT_EQ(history.GetCurrentIndex(), 0);
  // A maximum of 0 still keeps one.
  CRKViewHistory one;
  one.SetMaximum(0);
  one.Add(ViewHistoryEntry(1));
  // With room for one entry the new key still gets in, and node/1 is the one that goes.
  one.Add(ViewHistoryEntry(2));
  EXPECT_EQ(ViewHistoryKeys(one), std::vector<CString>{u"node/2"});
}

TEST(RKViewHistory, RemovingKeepsTheCurrentIndexInside) {
  struct Case {
    const char* what;
    int count, current, removed;  // entries node/count .. node/1; index of the removed one
    // -1 means that no entry is current.
    int expectedCurrent;
  };
  // With three entries the list is node/3, node/2, node/1. Removing index 0 while index 2 is
  // current shifts node/1 down to 1, so the index must follow it. Removing the current last entry
  // has no successor to take over, so the index falls back from 2 to 1.
  const std::vector<Case> cases{
      {"the current last entry", 3, 2, 2, 1},
      {"an entry before the current one", 3, 2, 0, 1},
      {"an entry after the current one", 3, 0, 2, 0},
      {"the only entry", 1, 0, 0, -1},
  };
  for (const Case& c : cases) {
    CRKViewHistory history;
    history.SetMaximum(30);
    for (int n = 1; n <= c.count; ++n) history.Add(ViewHistoryEntry(n));
    Entry back;
    // Adding leaves the current index at 0 and each step back raises it by one, so this loop ends
    // at exactly c.current.
    for (int i = 0; i < c.current; ++i) ASSERT_TRUE(history.Back(back)) << c.what;
    // Number 0 and an empty caption do not match the held entry, so the removal has to find it by
    // key alone.
    history.Remove(Entry(history.GetEntries()[static_cast<size_t>(c.removed)].m_strKey, 0, u""));
    EXPECT_EQ(history.GetEntries().size(), static_cast<size_t>(c.count - 1)) << c.what;
    EXPECT_EQ(history.GetCurrentIndex(), c.expectedCurrent) << c.what;
  }
  CRKViewHistory history;
  history.SetMaximum(30);
  history.Add(ViewHistoryEntry(1));
  history.Remove(ViewHistoryEntry(7));
  EXPECT_EQ(history.GetEntries().size(), 1u) << "an unknown key changes nothing";
}

TEST(RKViewHistory, BackWithoutACurrentEntryGivesTheNewest) {
  // The body runs only when InFreshProcess answers true; otherwise the test ends here without
  // checking anything.
  if (!testsupport::InFreshProcess()) return;
  CRKViewHistory history;
  Entry back;
  EXPECT_FALSE(history.Back(back)) << "empty";
  history.SetMaximum(30);
  history.Add(ViewHistoryEntry(1));
  history.Add(ViewHistoryEntry(2));
  history.Remove(ViewHistoryEntry(2));
  history.Remove(ViewHistoryEntry(1));
  EXPECT_EQ(history.GetCurrentIndex(), -1);
  // Stored with index -1 and read back, Back starts at entry 0.
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  CRKMemFile file(false, 256, 256);
  // The stored form is a WORD 1, a DWORD count, the entries, and the current index last. The casts
  // belong to the format, because the type of each operand decides what is written.
  file << static_cast<WORD>(1) << static_cast<DWORD>(2);
  for (int n : {4, 3}) file << static_cast<WORD>(1) << ViewHistoryEntry(n).m_strKey << static_cast<DWORD>(n) << ViewHistoryEntry(n).m_strCaption;
  file << -1;
  ASSERT_TRUE(VXSettingsStore::DBIDInstance()->SetFileUM(u"dbview.fm.history", &file));
  CRKViewHistory loaded;
  loaded.SetMaximum(30);
  // An index of -1 is a valid stored state, so the load succeeds here, unlike the damaged forms
  // tested further down.
  ASSERT_TRUE(loaded.Load(u"dbview.fm.history"));
  EXPECT_EQ(loaded.GetCurrentIndex(), -1);
  ASSERT_TRUE(loaded.Back(back));
  EXPECT_EQ(back, ViewHistoryEntry(4));
}

TEST(RKViewHistory, StoreThenLoadGivesTheSameEntriesOrderAndIndex) {
  if (!testsupport::InFreshProcess()) return;
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  CRKViewHistory history;
  history.SetMaximum(30);
  for (int n = 1; n <= 5; ++n) history.Add(ViewHistoryEntry(n));
  // Values at the edges of the format: a key outside ASCII, the largest 32-bit number and an empty
  // caption. The list now has six entries with this one at index 0, so two steps back reach index
  // 2, node/4.
  history.Add(Entry(u"cat/\x00e9t\x00e9", 0xFFFFFFFFu, u""));
  Entry back;
  ASSERT_TRUE(history.Back(back));
  ASSERT_TRUE(history.Back(back));
  ASSERT_TRUE(history.Store(u"dbview.fm.history"));

  CRKViewHistory loaded;
  loaded.SetMaximum(30);
  loaded.Add(ViewHistoryEntry(99));  // replaced by what was stored
  ASSERT_TRUE(loaded.Load(u"dbview.fm.history"));
  EXPECT_EQ(loaded.GetEntries(), history.GetEntries());
  EXPECT_EQ(loaded.GetCurrentIndex(), 2);
  // Another database sees no history of this one.
  VXSettingsStore::DBIDInstance()->SetDBID(u"db2");
  CRKViewHistory other;
  // Put in first so that the failed load can be seen to clear the list rather than leave it as it
  // was.
  other.Add(ViewHistoryEntry(1));
  EXPECT_FALSE(other.Load(u"dbview.fm.history"));
  EXPECT_TRUE(other.GetEntries().empty());
  EXPECT_EQ(other.GetCurrentIndex(), -1);
}

TEST(RKViewHistory, ADamagedStoredHistoryLoadsEmpty) {
  if (!testsupport::InFreshProcess()) return;
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  struct Case {
    const char* what;
    std::function<void(CRKMemFile&)> write;
  };
  // The first case announces two entries and ends after the first key. The second announces far
  // more entries than there are bytes. The third is a proper empty list whose closing index is
  // missing, which is enough to refuse it.
  const std::vector<Case> cases{
      {"cut inside an entry", [](CRKMemFile& f) { f << static_cast<WORD>(1) << static_cast<DWORD>(2) << static_cast<WORD>(1) << CString(u"a"); }},
      {"a count beyond the bytes", [](CRKMemFile& f) { f << static_cast<WORD>(1) << static_cast<DWORD>(100000000); }},
      {"no current index", [](CRKMemFile& f) { f << static_cast<WORD>(1) << static_cast<DWORD>(0); }},
  };
  for (const Case& c : cases) {
    CRKMemFile file(false, 256, 256);
    c.write(file);
    ASSERT_TRUE(VXSettingsStore::DBIDInstance()->SetFileUM(u"h", &file)) << c.what;
    CRKViewHistory history;
    history.SetMaximum(30);
    history.Add(ViewHistoryEntry(1));
    EXPECT_FALSE(history.Load(u"h")) << c.what;
    EXPECT_TRUE(history.GetEntries().empty()) << c.what;
    EXPECT_EQ(history.GetCurrentIndex(), -1) << c.what;
  }
  // An index outside the entries addresses none.
  CRKMemFile file(false, 256, 256);
  // The bytes are complete, so the load succeeds and keeps the entry; only index 5, with 0 the
  // sole valid one, is turned into -1.
  file << static_cast<WORD>(1) << static_cast<DWORD>(1) << static_cast<WORD>(1) << CString(u"a") << static_cast<DWORD>(1)
       << CString(u"A") << 5;
  ASSERT_TRUE(VXSettingsStore::DBIDInstance()->SetFileUM(u"h", &file));
  CRKViewHistory history;
  ASSERT_TRUE(history.Load(u"h"));
  EXPECT_EQ(history.GetEntries().size(), 1u);
  EXPECT_EQ(history.GetCurrentIndex(), -1);
}

// A history whose menu shows the caption.
class ViewHistoryCaptions : public CRKViewHistory {
 public:
  // The base class gives the key as the text, as the last check of the next test shows; this
  // override makes caption and key distinguishable in the menu.
  CString FormatEntry(const SEntry& entry) const override { return entry.m_strCaption; }
};

TEST(RKViewHistory, TheMenuListsEveryEntryNewestFirstWithItsText) {
  if (!testsupport::InFreshProcess()) return;
  workspacetest::Program program;  // menus need the user-interface thread
  ASSERT_TRUE(program.Started());
  ViewHistoryCaptions history;
  history.SetMaximum(30);
  for (int n = 1; n <= 3; ++n) history.Add(ViewHistoryEntry(n));
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  // 700 becomes the command id of the newest entry, and the following ones count up with the
  // position: 701 for node/2, 702 for node/1.
  ASSERT_TRUE(history.AppendToMenu(&menu, 700));
  ASSERT_EQ(menu.GetMenuItemCount(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(menu.GetMenuItemID(i), 700u + static_cast<UINT>(i));
    CString text;
    // Looks the text up by command id, which ties id and entry together: 700 must read Folder 3.
    menu.GetMenuString(700u + static_cast<UINT>(i), text, MF_BYCOMMAND);
    EXPECT_EQ(text, ViewHistoryEntry(3 - i).m_strCaption);
  }
  menu.DestroyMenu();
  CRKViewHistory plain;
  plain.Add(ViewHistoryEntry(1));
  EXPECT_EQ(plain.FormatEntry(plain.GetEntries()[0]), CString(u"node/1"));
}

}  // namespace
