// The filter panel's stored settings, written into the settings store
// before the panel is made, as a program of another version or a damaged
// store leaves them:
// - panel lists with a forged count, cut short, or with unknown ids keep
//   the entries read, skip the unknown ones, and log a damaged stream;
// - an active query record cut short starts an empty active query (every
//   filter off) and is logged;
// - the switches load unchanged beside the damaged records, and what the
//   panel stores it reads again.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/query/QueryStatesTestSupport.h"
#include "engine/query/RKQueryRLI.h"
#include "sq/VXSettingsStore.h"
#include "src/app/tests/filterpanel/FilterContainerTestSupport.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/LogFile.h"

namespace {

class FilterSettingsTest : public filtertest::FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!testsupport::IsFreshProcess() || HasFatalFailure()) return;
    db_ = std::make_unique<querystatestest::StatesCatalogue>();
    UseEngine(&db_->Engine());
  }
  void TearDown() override {
    FilterTest::TearDown();
    db_.reset();
  }
  // The filter pane's panel has settings index 0.
  static CString Key(const char16_t* suffix) { return CRKWorkspaceManager::MakeSettingsKey(0, suffix); }
  static void StoreBytes(const char16_t* suffix, const std::function<void(CRKMemFile&)>& write, LONGLONG cutTo = -1) {
    CRKMemFile file(false, 4096, 4096);
    write(file);
    CRKMemFile cut(false, 4096, 4096);
    cut.Attach(file.GetBuffer(), static_cast<UINT>(cutTo >= 0 ? cutTo : file.GetFileSize()));
    ASSERT_TRUE(VXSettingsStore::Instance()->SetFileUM(Key(suffix), &cut));
  }
  static void PanelList(CRKMemFile& file, DWORD count, const std::vector<std::pair<int, int>>& entries) {
    file << static_cast<WORD>(1) << count;
    for (const auto& [id, shown] : entries) file << static_cast<WORD>(1) << id << shown;
  }
  std::string Log() {
    db_->Engine().LogFile()->Flush();
    return testsupport::LogFileAsUtf8(db_->Folder().Posix("states.log"));
  }
  // The entries the filter panel logged.
  size_t PanelLogEntries() {
    const std::string log = Log();
    size_t count = 0;
    for (size_t at = log.find("FilterContainerWnd"); at != std::string::npos; at = log.find("FilterContainerWnd", at + 1))
      ++count;
    return count;
  }
  std::unique_ptr<querystatestest::StatesCatalogue> db_;
};

}  // namespace

TEST_F(FilterSettingsTest, PanelListsKeepTheEntriesReadAndSkipUnknownIds) {
  if (!testsupport::InFreshProcess()) return;
  // 9 bytes per entry after the 6 of the head.
  struct Case {
    const char* name;
    DWORD count;
    std::vector<std::pair<int, int>> entries;
    LONGLONG cutTo;
    std::map<int, bool> changed;  // the entries that differ from the defaults
    bool logged;
  } cases[] = {
      {"a forged count: the entries there are", 0xFFFFFFFFu, {{300, 0}, {200, 1}}, -1, {{300, false}, {200, true}},
       true},
      {"cut inside the second entry", 2, {{300, 0}, {1100, 0}}, 6 + 9 + 4, {{300, false}}, true},
      {"unknown ids change nothing", 3, {{4242, 1}, {-1, 0}, {2000, 7}}, -1, {{2000, true}}, false},
  };
  // Nothing stored yet: the defaults.
  const std::map<int, bool> defaults = MakeRig(1).Panel()->GetPanelList();
  EXPECT_EQ(defaults.size(), 20u);
  int instance = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreBytes(CFilterContainerWnd::kKeyPanels, [&](CRKMemFile& file) { PanelList(file, c.count, c.entries); },
               c.cutTo);
    const size_t logBefore = PanelLogEntries();
    filtertest::Rig& rig = MakeRig(instance++);
    std::map<int, bool> expected = defaults;
    for (const auto& [id, shown] : c.changed) expected[id] = shown;
    EXPECT_EQ(rig.Panel()->GetPanelList(), expected);
    EXPECT_EQ(PanelLogEntries() > logBefore, c.logged) << Log();
  }
}

TEST_F(FilterSettingsTest, AnActiveQueryCutShortStartsEmptyAndTheSwitchesLoadUnchanged) {
  if (!testsupport::InFreshProcess()) return;
  // A whole record of an active query that hides the rejected files.
  CRKQuery stored(db_->Manager());
  CRKQueryAttr::SParams params;
  params.Rejected = true;
  static_cast<CRKQueryAttr*>(stored.GetQuery(CRKQueryBase::eQueryAttr))->SetParams(params);
  stored.EnableQuery(CRKQueryBase::eQueryAttr, true);
  CRKMemFile whole(false, 4096, 4096);
  ASSERT_TRUE(stored.Store(&whole, false));
  const LONGLONG length = whole.GetFileSize();
  VXSettingsStore* store = VXSettingsStore::Instance();
  ASSERT_TRUE(store->SetBoolUM(Key(CFilterContainerWnd::kKeyAutoApply), false));
  ASSERT_TRUE(store->SetBoolUM(Key(CFilterContainerWnd::kKeyPaused), true));
  ASSERT_TRUE(store->SetBoolUM(Key(CFilterContainerWnd::kKeyInverted), true));

  // Whole, the record loads as it was stored.
  StoreBytes(CFilterContainerWnd::kKeyActiveQuery, [&](CRKMemFile& file) { ASSERT_TRUE(stored.Store(&file, false)); });
  filtertest::Rig& first = MakeRig(1);
  const auto attrOf = [](filtertest::Rig& rig) {
    return static_cast<const CRKQueryAttr*>(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryAttr));
  };
  EXPECT_TRUE(attrOf(first)->Params().Rejected);
  EXPECT_TRUE(attrOf(first)->Enabled());

  // Cut short, anywhere past its head: nothing of it stays in force.
  for (LONGLONG cut : {length / 2, length - 1}) {
    SCOPED_TRACE(cut);
    StoreBytes(CFilterContainerWnd::kKeyActiveQuery, [&](CRKMemFile& file) { ASSERT_TRUE(stored.Store(&file, false)); },
               cut);
    filtertest::Rig& rig = MakeRig(static_cast<int>(cut % 1000) + 2);
    CRKQuery* active = rig.Panel()->GetActiveQuery();
    EXPECT_FALSE(active->HasEnabled());
    EXPECT_FALSE(attrOf(rig)->Params().Rejected);
    EXPECT_FALSE(active->ID().IsEmpty());
    EXPECT_NE(Log().find("could not be read"), std::string::npos);
    EXPECT_FALSE(rig.Panel()->IsAutoApply());
    EXPECT_TRUE(rig.Panel()->IsPaused());
    EXPECT_TRUE(rig.Panel()->IsFilterInverted());
  }
}

TEST_F(FilterSettingsTest, WhatThePanelStoresItReadsAgain) {
  if (!testsupport::InFreshProcess()) return;
  CString activeId;
  {
    filtertest::Rig& rig = MakeRig(1);
    CFilterContainerWnd& panel = *rig.Panel();
    CRKQueryAttr::SParams params;
    params.Offline = true;
    static_cast<CRKQueryAttr*>(panel.GetActiveQuery()->GetQuery(CRKQueryBase::eQueryAttr))->SetParams(params);
    panel.LoadPanelsFromQuery();
    panel.OnToggleInvert();
    panel.SendMessage(WM_COMMAND, 45937, 0);  // the file states hidden
    panel.StoreSettings();
    activeId = panel.GetActiveQuery()->ID();
  }
  filtertest::Rig& again = MakeRig(2);
  CFilterContainerWnd& panel = *again.Panel();
  EXPECT_FALSE(panel.GetPanelList().at(300));
  EXPECT_TRUE(panel.IsFilterInverted());
  EXPECT_EQ(panel.GetActiveQuery()->ID(), activeId);
  EXPECT_TRUE(static_cast<const CRKQueryAttr*>(panel.GetActiveQuery()->GetQuery(CRKQueryBase::eQueryAttr))
                  ->Params()
                  .Offline);
  // The active query's entry is checked again by its GUID.
  std::vector<CRKQuery*> checked;
  panel.GetFilterManager()->GetCheckedFilterSets(checked);
  EXPECT_EQ(checked, std::vector<CRKQuery*>{panel.GetActiveQuery()});
}
