// The category panel's configuration on a real per-database store and the
// panel's tabs built from it, on the offscreen platform: stored forms the
// test writes with counts 0, 1, 7 and 9, and nothing stored, as one table
// of entries read and tabs shown; a stream cut short (the defaults, a log
// line, nothing thrown); a root path that names no category (the page at
// the root, the row unchecked in the dialog); a stored tab index past the
// last tab; the main entry's caption; the dialog's rows, the choice of a
// root category and OK (stored, event 42, the panel rebuilt with its tab).
#include "src/app/grouppanel/GroupWndConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/grouppanel/DlgGroupPanelConfigure.h"
#include "src/app/tests/grouppanel/GroupPanelTestSupport.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "ui/CommonCtrls.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {


struct StoredEntry {
  int enabled;
  std::u16string path, caption;
};

// The stored form as the configuration writes it, disabled entries added up
// to the count; cutAfter ends the stream after that many entries whatever
// the count says.
void ConfigTestsStore(int count, std::vector<StoredEntry> entries, int cutAfter = -1) {
  while (static_cast<int>(entries.size()) < count) entries.push_back({0, u"", u""});
  CRKMemFile stream(false, 4096, 4096);
  stream << static_cast<unsigned short>(1) << count;
  int written = 0;
  for (const StoredEntry& entry : entries) {
    if (written++ == cutAfter) break;
    stream << entry.enabled << CString(entry.path.c_str()) << CString(entry.caption.c_str());
  }
  stream.Rewind();
  ASSERT_TRUE(VXSettingsStore::DBIDInstance()->SetFileUM(CGroupWndConfig::StoreKey(), &stream));
}

// "+caption@path" per entry, "-" for a disabled one.
std::string ConfigTestsEntries(const CGroupWndConfig& config) {
  std::string text;
  for (int i = 0; i < CGroupWndConfig::kEntries; ++i) {
    const CGroupWndConfig::SEntry& entry = config.Entry(i);
    text += (i ? " " : "") + std::string(entry.bEnabled ? "+" : "-") + plat::ToUtf8(entry.strCaption.GetString());
    if (!entry.strPath.IsEmpty()) text += "@" + plat::ToUtf8(entry.strPath.GetString());
  }
  return text;
}

std::string ConfigTestsTabs(grouppaneltest::ProbePanel& panel) {
  std::string text;
  for (int i = 0; i < panel.GetTab().GetItemCount(); ++i)
    text += (i ? "|" : "") + plat::ToUtf8(panel.GetTab().GetItem(i)->GetCaption().GetString());
  return text;
}

CString ConfigTestsPath(CRKEngine5& engine, UINT id) {
  CString path;
  EXPECT_EQ(engine.GetFullGroupName(id, path), 10001u);
  return path;
}

TEST(GroupWndConfig, StoredFormsGiveTheirEntriesAndTheTabs) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  const std::u16string c2 = ConfigTestsPath(engine, program.categories[1]).GetString();
  const std::u16string c4 = ConfigTestsPath(engine, program.categories[3]).GetString();
  const CString recent = CString(u"Recent ") + CRKPaintManager::HTMLColor(CGroupWnd::ReadColor(CGroupWnd::kColorHighlight));
  const std::string tail = "Scope|" + plat::ToUtf8(recent.GetString());
  std::vector<StoredEntry> nine;
  for (int i = 0; i < 9; ++i) nine.push_back({1, i == 2 ? c2 : u"", u"T" + std::u16string(1, char16_t(u'0' + i))});
  struct Case {
    const char* what;
    bool stored;
    int count;
    std::vector<StoredEntry> entries;
    std::string expected, tabs;
    std::vector<UINT> roots;
  };
  const UINT c2Id = program.categories[1], c4Id = program.categories[3];
  const Case cases[] = {
      {"nothing stored: the defaults", false, 0, {}, "+Categories - - - - - -", "Categories|" + tail, {0}},
      {"count 0: no category page", true, 0, {{1, u"", u"X"}}, "- - - - - - -", tail, {}},
      {"count 1: the main entry, whatever its caption", true, 1, {{1, c4, u"Mine"}},
       "+Mine@" + plat::ToUtf8(c4) + " - - - - - -", "Categories|" + tail, {c4Id}},
      {"count 7: every entry; an empty caption is the main one",
       true,
       7,
       {{1, u"", u""}, {0, c2, u"Off"}, {1, c2, u"People"}, {1, u"", u""}, {0, u"", u""}, {0, u"", u""}, {1, c4, u"Last"}},
       "+ -Off@" + plat::ToUtf8(c2) + " +People@" + plat::ToUtf8(c2) + " + - - +Last@" + plat::ToUtf8(c4),
       "Categories|People|Categories|Last|" + tail,
       {0, c2Id, 0, c4Id}},
      {"count 9: the first seven only", true, 9, nine, "+T0 +T1 +T2@" + plat::ToUtf8(c2) + " +T3 +T4 +T5 +T6",
       "Categories|T1|T2|T3|T4|T5|T6|" + tail, {0, 0, c2Id, 0, 0, 0, 0}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    VXSettingsStore::DBIDInstance()->DeleteUM(CGroupWndConfig::StoreKey());
    if (row.stored) ConfigTestsStore(row.count, row.entries);
    CGroupWndConfig config;
    config.Load();
    EXPECT_EQ(ConfigTestsEntries(config), row.expected);
    grouppaneltest::ProbePanel panel(CGroupWnd::kPanelSidePane, 0);
    ASSERT_TRUE(program.Create(panel));
    EXPECT_EQ(ConfigTestsTabs(panel), row.tabs);
    EXPECT_EQ(panel.roots, row.roots);
    panel.DestroyWindow();
  }
}

TEST(GroupWndConfig, AStreamCutShortGivesTheDefaultsAndALogLine) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  ConfigTestsStore(3, {{1, u"", u"A"}, {1, u"", u"B"}, {1, u"", u"C"}}, 1);
  CGroupWndConfig config;
  EXPECT_NO_THROW(config.Load());
  EXPECT_EQ(ConfigTestsEntries(config), "+Categories - - - - - -");
  EXPECT_NE(program.Log().find("GroupWndConfig"), std::string::npos) << program.Log();
  // What Save writes reads back as it was.
  config.Entry(3) = {u"Mine", u"C3", true};
  ASSERT_TRUE(config.Save());
  CGroupWndConfig again;
  again.Load();
  EXPECT_EQ(ConfigTestsEntries(again), "+Categories - - +Mine@C3 - - -");
}

TEST(GroupWndConfig, AStoredTabPastTheLastSelectsTheLastAndARebuildKeepsTheTab) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  ConfigTestsStore(7, {{1, u"", u""}, {1, u"", u"B"}, {1, u"", u"C"}});
  const CString key = CRKWorkspaceManager::MakeSettingsKey(0, CGroupWnd::kKeyTabSuffix);
  ASSERT_TRUE(VXSettingsStore::Instance()->SetInt32UM(key, 9));
  grouppaneltest::ProbePanel panel(CGroupWnd::kPanelSidePane, 0);
  ASSERT_TRUE(program.Create(panel));
  ASSERT_EQ(panel.GetTab().GetItemCount(), 5);
  EXPECT_EQ(panel.GetTab().GetCurSel(), 4);
  EXPECT_TRUE(panel.Recent()->IsActive());
  EXPECT_FALSE(panel.Scope()->IsActive());
  // The user's choice of a tab, as the tab control tells its parent: the
  // page left and the page taken hear it.
  const auto tell = [&](UINT code) {
    NMHDR header{panel.GetTab().m_hWnd, CGroupWnd::kTabId, code};
    ::SendMessageW(panel.m_hWnd, WM_NOTIFY, CGroupWnd::kTabId, reinterpret_cast<LPARAM>(&header));
  };
  tell(TCN_SELCHANGING);
  EXPECT_FALSE(panel.Recent()->IsActive());
  panel.GetTab().SetCurSel(3);
  tell(TCN_SELCHANGE);
  EXPECT_TRUE(panel.Scope()->IsActive());
  panel.GetTab().SetCurSel(1);
  // A changed configuration (event 42) rebuilds the pages on the same tab.
  ConfigTestsStore(7, {{1, u"", u""}, {1, u"", u"B"}, {0, u"", u"C"}});
  panel.OnAppEvent(SAppEvent(CGroupWnd::kApplicationEventConfig, 0, 0));
  EXPECT_EQ(panel.GetTab().GetItemCount(), 4);
  EXPECT_EQ(panel.GetTab().GetCurSel(), 1);
  EXPECT_EQ(VXSettingsStore::Instance()->GetInt32UM(key, -1), 1);
  // A page asked to show a category switches to the first tab.
  panel.SelectCategory(program.categories[0]);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel.GetTab().GetCurSel() == 0; }));
  panel.StoreLayout();
  EXPECT_EQ(VXSettingsStore::Instance()->GetInt32UM(key, -1), 0);
  EXPECT_EQ(panel.Scope()->layoutsStored, 1);
  panel.DestroyWindow();
}

TEST(GroupWndConfig, TheDialogShowsKnownRootsChoosesOneAndStoresOnOK) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  const UINT child = grouptaskstest::Add(engine, u"Kids", program.categories[0]);
  const CString childPath = ConfigTestsPath(engine, child);
  ConfigTestsStore(7, {{1, u"", u"Main"}, {1, u"Gone|Away", u"Lost"}, {1, childPath.GetString(), u"Kids tab"},
                       {0, u"", u""}, {0, u"", u""}});
  // The panel shows a page for the lost root, at the root of the tree.
  grouppaneltest::ProbePanel panel(CGroupWnd::kPanelSidePane, 0);
  ASSERT_TRUE(program.Create(panel));
  EXPECT_EQ(panel.roots, (std::vector<UINT>{0, 0, child}));
  std::vector<appevents::Heard> heard;
  appevents::ListenEverywhere(program.Frame(), heard);

  CDlgGroupPanelConfigure dialog(&program.Frame());
  struct Row {
    UINT checked;
    std::string caption, path;
  };
  std::vector<Row> shown, taken;
  const auto rows = [&] {
    std::vector<Row> all;
    for (int i = 0; i < 3; ++i) {
      CString caption, path;
      dialog.GetDlgItemTextW(CDlgGroupPanelConfigure::kIDFirstCaption + i, caption);
      dialog.GetDlgItemTextW(CDlgGroupPanelConfigure::kIDFirstPath + i, path);
      all.push_back({dialog.IsDlgButtonChecked(CDlgGroupPanelConfigure::kIDFirstCheck + i),
                     plat::ToUtf8(caption.GetString()), plat::ToUtf8(path.GetString())});
    }
    return all;
  };
  testsupport::ModalScript script;
  script.step = [&] {
    if (!dialog.GetSafeHwnd()) return false;
    shown = rows();
    // Row 2 (entry 3) gets C2 with its name as caption; row 1 keeps its own.
    dialog.TakeCategory(2, program.categories[1]);
    dialog.TakeCategory(1, program.categories[2]);
    dialog.CheckDlgButton(CDlgGroupPanelConfigure::kIDFirstCheck + 2, BST_CHECKED);
    taken = rows();
    dialog.OnOK();
    return true;
  };
  script.Start();
  EXPECT_EQ(dialog.DoModal(), IDOK);
  script.DestroyWindow();
  const std::string kids = plat::ToUtf8(childPath.GetString());
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].checked, static_cast<UINT>(BST_UNCHECKED)) << "a root that is gone";
  EXPECT_EQ(shown[0].path, "");
  EXPECT_EQ(shown[0].caption, "Lost");
  EXPECT_EQ(shown[1].checked, static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(shown[1].path, kids);
  EXPECT_EQ(shown[2].checked, static_cast<UINT>(BST_UNCHECKED));
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[1].caption, "Kids tab") << "a caption given stays";
  EXPECT_EQ(taken[1].path, "C3");
  EXPECT_EQ(taken[2].caption, "C2") << "an empty caption takes the category's name";
  EXPECT_EQ(taken[2].path, "C2");
  CGroupWndConfig stored;
  stored.Load();
  EXPECT_EQ(ConfigTestsEntries(stored), "+Main -Lost@Gone|Away +Kids tab@C3 +C2@C2 - - -");
  bool told = false;
  for (const appevents::Heard& h : heard) told = told || h.type == CGroupWnd::kApplicationEventConfig;
  EXPECT_TRUE(told) << "event 42 after OK";
  panel.DestroyWindow();
}

}  // namespace
