// The tag selector on the offscreen platform, run modally with its steps
// played inside its loop, over a real metadata store: a test database with
// three standard tags of the store's own and 5,000 tags of the real tool's
// list. The table of edge cases: three adds without multiple selection keep
// the last, a tag added twice stays once, Delete in the selection list
// removes its chosen entries, empty patterns with and without
// regular expressions, pattern histories capped at 20 without repeats,
// Cancel records the recent tags and stores the settings, the results tab
// searches by itself while nothing is chosen, typing on after the search a
// pause in the typing ran keeps the text and the caret, a letter that
// begins no item is left to the list box. Then: a search for group "EXIF" and tag "Date"
// lists exactly what the store's own selection gives, its result arriving
// through the worker's message, which gives its database connection up; a
// tag item's tip is its key, a group's none; copy puts "{File.MD.key}"
// lines on the clipboard; and over a second
// database whose store is still loading the dialog stays responsive, waits
// with its animation, searches once the store is ready, and Cancel ends it
// at once while the load still hangs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include "dll/engine/tests/metabase/MetabaseLoadTestSupport.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/mdpanel/DlgMetabaseTagSelector.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "src/app/tests/mdpanel/TagSelectorTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/TreeCtrl.h"
#include "ui/WinCtrls.h"
#include "win32/TextConv.h"

namespace {

using Selector = CDlgMetabaseTagSelector;
using SelectorIds = std::vector<UINT>;

constexpr const char16_t* kSelectorOwnTags =
    u"<tagdef><table name='Orvida::Own' g0='Orvida'><desc lang='en'>Own tags</desc>"
    u" <tag id='A1' name='Maker' class='alias' tag='image'><desc lang='en'>Camera maker</desc>"
    u"  <mapto>Exif::Main\\271\\Make\\0</mapto></tag>"
    u" <tag id='100' name='file.note' class='orvida' type='string' writable='true' tag='orvida'>"
    u"  <desc lang='en'>Note</desc></tag>"
    u" <tag id='101' name='file.rank' class='orvida' type='string' writable='true' tag='orvida'>"
    u"  <desc lang='en'>Rank</desc></tag>"
    u"</table></tagdef>";

constexpr size_t kSelectorToolTags = 5000;

std::string SelectorUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// The tool's list cut to whole tables of about 5,000 tags: the EXIF, IPTC,
// XMP and composite tables the searches look into, then others in order.
std::string SelectorTagList() {
  const std::string& all = metabasetest::RealTagList();
  const size_t first = all.find("<table ");
  if (first == std::string::npos) return {};
  struct Table {
    size_t begin, end, tags;
    bool wanted;
  };
  std::vector<Table> tables;
  for (size_t at = first; at != std::string::npos;) {
    const size_t close = all.find("</table>", at);
    if (close == std::string::npos) break;
    const size_t end = close + 8;
    const std::string head = all.substr(at, 64);
    size_t tags = 0;
    for (size_t t = all.find("<tag ", at); t != std::string::npos && t < end; t = all.find("<tag ", t + 5)) ++tags;
    const bool wanted = head.find("'Exif::Main'") != std::string::npos || head.find("'IPTC::") != std::string::npos ||
                        head.find("'XMP::") != std::string::npos || head.find("'Composite'") != std::string::npos;
    tables.push_back({at, end, tags, wanted});
    at = all.find("<table ", end);
  }
  size_t count = 0;
  for (Table& table : tables)
    if (table.wanted) count += table.tags;
  for (Table& table : tables) {
    if (count >= kSelectorToolTags) break;
    if (table.wanted) continue;
    table.wanted = true;
    count += table.tags;
  }
  std::string text = all.substr(0, first);
  for (const Table& table : tables)
    if (table.wanted) text += all.substr(table.begin, table.end - table.begin) + "\n";
  return text + "</taginfo>\n";
}

// The store of the first database: its own tags and the cut tool list.
struct SelectorStore {
  metabasetest::StoreDatabase db;
  VXMetabase* store = nullptr;
  bool ok = false;
  SelectorStore() {
    const std::string list = SelectorTagList();
    if (list.empty()) return;
    store = &db.Create();
    ok = store->ParseData(CString(plat::FromUtf8(list).c_str()), u"12.57", COleDateTime(2024, 1, 2, 3, 4, 5),
                          COleDateTime());
    store->UpdateTagMap();
    store->SetConfigChangedForTesting(true);
    ok = ok && store->LoadTagDef(metabasetest::XmlRoot(kSelectorOwnTags));
    store->UpdateTagMap();
  }
};

// Plays stages inside the selector's modal loop; a stage answers false while
// what it waits for is not there yet. A run that waits past the limit is
// ended as cancelled and fails.
struct SelectorRun {
  using Stage = std::function<bool(Selector&)>;
  std::vector<Stage> stages;
  INT_PTR Run(Selector& selector) {
    tagseltest::TimerSteps script;
    size_t at = 0;
    const auto start = std::chrono::steady_clock::now();
    script.step = [&] {
      if (Selector::RunningForTesting() != &selector) return false;
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(90)) {
        ADD_FAILURE() << "stage " << at << " waited too long";
        selector.EndDialog(IDCANCEL);
        return true;
      }
      while (at < stages.size()) {
        if (!stages[at](selector)) return false;
        ++at;
      }
      return true;
    };
    script.Start();
    const INT_PTR answer = selector.DoModal();
    script.DestroyWindow();
    return answer;
  }
};

UINT SelectorListTag(CListBox& list, int index) {
  const auto* item = reinterpret_cast<const SMarkupItem*>(list.GetItemData(index));
  return item ? static_cast<UINT>(item->nValue2) : 0;
}

void SelectorSelectOnly(CListBox& list, int index) {
  list.SetSel(-1, FALSE);
  list.SetSel(index, TRUE);
  list.SetCaretIndex(index);
}

// The stages of one search and of the wait for its tree.
std::vector<SelectorRun::Stage> SelectorSearch(const CString& tagPattern, const CString& groupPattern, bool regExp,
                                               bool withData) {
  auto before = std::make_shared<UINT>(0);
  return {[=](Selector& s) {
            *before = s.GetResultsShown();
            tagseltest::Search(s, tagPattern, groupPattern, regExp, withData);
            return true;
          },
          [=](Selector& s) { return s.GetResultsShown() > *before; }};
}

std::vector<CString> SelectorHistory(Selector& s, int id) {
  std::vector<CString> texts;
  CComboBox box;
  box.Attach(::GetDlgItem(s.m_hWnd, id));
  for (int i = 0; i < box.GetCount(); ++i) {
    CString text;
    box.GetLBText(i, text);
    texts.push_back(text);
  }
  box.Detach();
  return texts;
}

SelectorIds SelectorStoredIds(const char16_t* key) {
  std::vector<unsigned int> ids;
  VXSettingsStore* settings = VXSettingsStore::Instance();
  settings->Get(key, ids, nullptr, settings->GetUserName());
  return SelectorIds(ids.begin(), ids.end());
}

void SelectorStoreIds(const char16_t* key, const SelectorIds& ids) {
  VXSettingsStore* settings = VXSettingsStore::Instance();
  settings->Set(key, std::vector<unsigned int>(ids.begin(), ids.end()), nullptr, settings->GetUserName());
}

}  // namespace

TEST(TagSelector, TheEdgeCasesOfChoosingSearchingAndClosing) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  mdpaneltest::Program program(folder);
  ASSERT_TRUE(program.Started());
  SelectorStore data;
  if (!data.store) GTEST_SKIP() << "the tool's tag list is not available";
  ASSERT_TRUE(data.ok);
  VXMetabase& store = *data.store;
  const auto& own = store.OrvidaTagDef();
  ASSERT_EQ(own.size(), 3u);
  // The standard list in the store's order: Note, Rank, and the alias as the tag it stands for.
  const SelectorIds standard = {own[0]->oid, own[1]->oid, store.GetOid(u"Exif::Main\\271\\Make\\0")};

  struct Case {
    const char* name;
    bool multiple;
    std::vector<SelectorRun::Stage> stages;
    INT_PTR answer;
    SelectorIds selection;
  };
  const auto assign = [](int index) {
    return [index](Selector& s) {
      if (s.GetCurrentTab() != Selector::eTabStandard) s.SelectTab(Selector::eTabStandard);
      SelectorSelectOnly(s.GetTagList(), index);
      s.OnAssign();
      return true;
    };
  };
  const auto ok = [](Selector& s) {
    s.OnOK();
    return true;
  };
  const auto cancel = [](Selector& s) {
    s.OnCancel();
    return true;
  };
  // The dialog opens on the tab it was closed on.
  const auto listUp = [](Selector& s) {
    if (s.GetCurrentTab() != Selector::eTabStandard) s.SelectTab(Selector::eTabStandard);
    return s.GetTagList().GetCount() == 3;
  };
  const auto loaderSaw = [](const char16_t* tag, const char16_t* group, UINT options) {
    return [=](Selector& s) {
      CDlgMetabaseTagSelectorLoaderDelegate* loader = s.GetLoader();
      EXPECT_EQ(SelectorUtf8(loader->TagPattern()), SelectorUtf8(tag));
      EXPECT_EQ(SelectorUtf8(loader->GroupPattern()), SelectorUtf8(group));
      EXPECT_EQ(loader->Options(), options);
      EXPECT_GT(s.GetTree().GetCount(), 0u);
      return true;
    };
  };
  const auto concat = [](std::vector<std::vector<SelectorRun::Stage>> parts) {
    std::vector<SelectorRun::Stage> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };

  SelectorStoreIds(Selector::kKeyRecent, {standard[2]});
  std::vector<Case> cases;
  cases.push_back({"three adds without multiple selection keep the last", false,
                   {listUp, assign(0), assign(1), assign(2),
                    [](Selector& s) {
                      EXPECT_EQ(s.GetSelectionList().GetCount(), 1);
                      return true;
                    },
                    ok},
                   IDOK, {standard[2]}});
  cases.push_back({"a tag added twice is kept once", true, {listUp, assign(0), assign(0), assign(1), ok}, IDOK,
                   {standard[0], standard[1]}});
  cases.push_back({"Delete in the selection list removes its chosen entries and selects the next", true,
                   {listUp, assign(0), assign(1), assign(2),
                    [](Selector& s) {
                      CListBox& chosen = s.GetSelectionList();
                      chosen.SetSel(-1, FALSE);
                      chosen.SetSel(0, TRUE);
                      chosen.SetSel(1, TRUE);
                      chosen.SetCaretIndex(0);
                      chosen.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
                      return true;
                    },
                    // The key posts the command; it comes round in the loop.
                    [](Selector& s) { return s.m_selection.size() == 1; },
                    [](Selector& s) {
                      EXPECT_EQ(s.GetSelectionList().GetCount(), 1);
                      EXPECT_EQ(s.GetSelectionList().GetSel(0), 1);
                      return true;
                    },
                    ok},
                   IDOK, {standard[2]}});
  cases.push_back({"empty patterns with regular expressions search for any text", true,
                   concat({SelectorSearch(u"", u"", true, false), {loaderSaw(u".", u".", 0x10), cancel}}), IDCANCEL,
                   {}});
  cases.push_back({"an empty tag pattern without them is passed as it is", true,
                   concat({SelectorSearch(u"", u"", false, false), {loaderSaw(u"", u"", 0x30), cancel}}), IDCANCEL,
                   {}});
  {
    std::vector<SelectorRun::Stage> stages;
    for (int k = 0; k < 25; ++k) {
      CString pattern;
      pattern.Format(u"pattern %d", k);
      stages.push_back([pattern](Selector& s) {
        tagseltest::Search(s, pattern);
        return true;
      });
    }
    stages.push_back([](Selector& s) {
      tagseltest::Search(s, u"pattern 24");
      tagseltest::Search(s, u"pattern 10");
      const std::vector<CString> history = SelectorHistory(s, Selector::kIDPattern);
      EXPECT_EQ(history.size(), Selector::kMaxHistory);
      std::vector<std::string> sorted;
      for (const CString& text : history) sorted.push_back(SelectorUtf8(text));
      EXPECT_EQ(sorted.front(), "pattern 24");
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a pattern listed twice";
      return true;
    });
    stages.push_back(cancel);
    cases.push_back({"the pattern histories hold at most 20 and no pattern twice", true, stages, IDCANCEL, {}});
  }
  cases.push_back({"Cancel still records the chosen tags as recent and stores the settings", true,
                   {listUp, assign(0), assign(1),
                    [](Selector& s) {
                      s.SetDlgItemTextW(Selector::kIDGroupPattern, u"exif");
                      s.CheckDlgButton(Selector::kIDWithData, BST_UNCHECKED);
                      s.CheckDlgButton(Selector::kIDExpandAll, BST_UNCHECKED);
                      return true;
                    },
                    cancel},
                   IDCANCEL, {standard[0], standard[1]}});
  {
    auto before = std::make_shared<UINT>(0);
    cases.push_back({"the results tab searches by itself while nothing is chosen", true,
                     {[before](Selector& s) {
                        *before = s.GetResultsShown();
                        s.SelectTab(Selector::eTabResults);
                        return true;
                      },
                      [before](Selector& s) { return s.GetResultsShown() > *before; }, cancel},
                     IDCANCEL, {}});
  }
  {
    // The box opens with its history's entry chosen: the first letter
    // replaces it. A pause in the typing searches with the text so far.
    auto before = std::make_shared<UINT>(0);
    const auto type = [](const char16_t* text) {
      return [text](Selector& s) {
        const HWND box = ::GetDlgItem(s.m_hWnd, Selector::kIDGroupPattern);
        ::SetFocus(box);
        for (const char16_t* c = text; *c; ++c) ::SendMessageW(box, WM_CHAR, *c, 0);
        return true;
      };
    };
    cases.push_back({"typing on after the pause's search keeps the text and the caret", true,
                     {[before](Selector& s) {
                        *before = s.GetResultsShown();
                        s.SelectTab(Selector::eTabResults);
                        return true;
                      },
                      [before](Selector& s) { return s.GetResultsShown() > *before; },
                      [before](Selector& s) {
                        *before = s.GetResultsShown();
                        return true;
                      },
                      type(u"Comp"), [before](Selector& s) { return s.GetResultsShown() > *before; },
                      type(u"osite"),
                      [](Selector& s) {
                        CString text;
                        s.GetDlgItemTextW(Selector::kIDGroupPattern, text);
                        EXPECT_EQ(SelectorUtf8(text), "Composite");
                        const std::vector<CString> history = SelectorHistory(s, Selector::kIDGroupPattern);
                        EXPECT_EQ(history.empty() ? std::string() : SelectorUtf8(history.front()), "Comp");
                        const LRESULT caret = ::SendDlgItemMessageW(s.m_hWnd, Selector::kIDGroupPattern, CB_GETEDITSEL, 0, 0);
                        EXPECT_EQ(LOWORD(caret), 9);
                        EXPECT_EQ(HIWORD(caret), 9);
                        return true;
                      },
                      cancel},
                     IDCANCEL, {}});
  }
  cases.push_back({"a letter that begins no item is left to the list box", true,
                   {listUp,
                    [](Selector& s) {
                      auto& list = static_cast<CDlgMBTagSelListWnd::CLB&>(s.GetTagList());
                      SelectorSelectOnly(list, 0);
                      // After the caret and round: "Rank", then "Note" again from "Rank".
                      EXPECT_EQ(list.CharToItem(u'r', 0), -2);
                      EXPECT_EQ(list.GetCaretIndex(), 1);
                      EXPECT_EQ(list.GetSelCount(), 1);
                      EXPECT_EQ(list.CharToItem(u'N', 1), -2);
                      EXPECT_EQ(list.GetCaretIndex(), 0);
                      // Typed into the list, the letter goes through the same search.
                      list.SendMessage(WM_CHAR, u'r', 0);
                      EXPECT_EQ(list.GetCaretIndex(), 1);
                      SelectorSelectOnly(list, 0);
                      EXPECT_EQ(list.CharToItem(u'q', 0), -1);
                      list.SendMessage(WM_CHAR, u'q', 0);
                      EXPECT_EQ(list.GetCaretIndex(), 0);
                      EXPECT_EQ(list.GetSel(0), 1);
                      return true;
                    },
                    cancel},
                   IDCANCEL, {}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Selector selector(&store, c.multiple, false, &program.Host());
    SelectorRun run;
    run.stages = c.stages;
    EXPECT_EQ(run.Run(selector), c.answer);
    EXPECT_EQ(selector.m_selection, c.selection);
    if (std::string(c.name).rfind("Cancel still", 0) == 0) {
      VXSettingsStore* settings = VXSettingsStore::Instance();
      EXPECT_EQ(SelectorStoredIds(Selector::kKeyRecent), (SelectorIds{standard[1], standard[0], standard[2]}));
      EXPECT_EQ(settings->GetInt32UM(Selector::kKeyWithData, 1), 0);
      EXPECT_EQ(settings->GetInt32UM(Selector::kKeyExpandAll, 1), 0);
      EXPECT_EQ(SelectorUtf8(settings->GetStringUM(Selector::kKeyLastGroup, u"")), "exif");
      EXPECT_TRUE(settings->Has(Selector::kKeyPatterns, nullptr, settings->GetUserName()));
      EXPECT_EQ(settings->GetInt32U(Selector::kKeyLastTab, -1), int(Selector::eTabStandard));
    }
  }
}

TEST(TagSelector, ASearchListsWhatTheStoreSelectsAndCopiesTheTagsAsVariables) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  mdpaneltest::Program program(folder);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(program.App().CreateClipboardManagerForTesting());
  SelectorStore data;
  if (!data.store) GTEST_SKIP() << "the tool's tag list is not available";
  ASSERT_TRUE(data.ok);
  VXMetabase& store = *data.store;

  // The store's own answer to the same question.
  std::vector<VXMetabase::STagGroup> groups;
  ASSERT_TRUE(store.SelectGroups(u"EXIF", u"Date", 0x32, groups, store.LangID(), nullptr));
  SelectorIds expected;
  for (const auto& group : groups)
    for (const auto& [key, tag] : group.tags) expected.push_back(tag->oid);
  std::sort(expected.begin(), expected.end());
  ASSERT_FALSE(expected.empty());

  Selector selector(&store, true, false, &program.Host());
  SelectorRun run;
  UINT before = 0;
  CString pasted, copied;
  run.stages = {
      [&](Selector& s) {
        before = s.GetResultsShown();
        tagseltest::Search(s, u"Date", u"EXIF");
        // The tree fills on the worker's message, not within the call.
        EXPECT_EQ(s.GetResultsShown(), before);
        return true;
      },
      [&](Selector& s) { return s.GetResultsShown() > before; },
      [&](Selector& s) {
        SelectorIds listed = tagseltest::ListedTags(s);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, expected);
        size_t roots = 0;
        for (HTREEITEM item = s.GetTree().GetRootItem(); item; item = s.GetTree().GetNextSiblingItem(item)) ++roots;
        EXPECT_EQ(roots, groups.size());
        EXPECT_EQ(s.GetCurrentTab(), int(Selector::eTabResults));
        // The tips: a tag item's key, nothing for a group.
        // (A group whose name matched is listed even when none of its tags did.)
        HTREEITEM group = s.GetTree().GetRootItem();
        while (group && !s.GetTree().GetChildItem(group)) group = s.GetTree().GetNextSiblingItem(group);
        const HTREEITEM tag = group ? s.GetTree().GetChildItem(group) : nullptr;
        EXPECT_NE(tag, nullptr);
        for (const HTREEITEM item : {tag, group}) {
          char16_t buffer[512] = u"untouched";
          NMTVGETINFOTIPW tip{};
          tip.hdr.hwndFrom = s.GetTree().m_hWnd;
          tip.hdr.idFrom = Selector::kIDTree;
          tip.hdr.code = TVN_GETINFOTIP;
          tip.pszText = buffer;
          tip.cchTextMax = 512;
          tip.hItem = item;
          s.SendMessage(WM_NOTIFY, Selector::kIDTree, reinterpret_cast<LPARAM>(&tip));
          const CMBTSTree::SItem* entry = s.GetTree().Find(item);
          EXPECT_NE(entry, nullptr);
          if (!entry) continue;
          EXPECT_EQ(SelectorUtf8(CString(buffer)),
                    item == tag ? SelectorUtf8(store.GetTagKey(entry->id)) : std::string());
        }
        // Copy: every tag item of the tree, in tree order; group items give nothing.
        s.GetTree().SelectAll(TRUE);
        for (UINT tag : tagseltest::ListedTags(s)) {
          if (!copied.IsEmpty()) copied += u"\r\n";
          copied += u"{File.MD." + store.GetTagKey(tag) + u"}";
        }
        EXPECT_TRUE(s.CopySelected());
        program.App().GetClipboardManager()->PasteText(pasted);
        return true;
      },
      [&](Selector& s) {
        // With values only: the worker reads the database on its own connection.
        before = s.GetResultsShown();
        tagseltest::Search(s, u"Date", u"EXIF", false, true);
        return true;
      },
      [&](Selector& s) { return s.GetResultsShown() > before; },
      [&](Selector& s) {
        CDlgMetabaseTagSelectorLoaderDelegate* loader = s.GetLoader();
        EXPECT_TRUE(loader->WaitForThreadEnd(30000));
        EXPECT_FALSE(store.Database()->HasInstanceForTesting(loader->ThreadId()));
        EXPECT_TRUE(tagseltest::ListedTags(s).empty()) << "no file has values";
        s.OnCancel();
        return true;
      }};
  EXPECT_EQ(run.Run(selector), IDCANCEL);
  EXPECT_EQ(SelectorUtf8(pasted), SelectorUtf8(copied));
  EXPECT_TRUE(std::regex_match(SelectorUtf8(pasted), std::regex(R"((\{File\.MD\.[^\r\n{}]+\}(\r\n)?)+)")))
      << SelectorUtf8(pasted);
}

TEST(TagSelector, WhileTheStoreStillLoadsTheDialogAnswersAndSearchesOnceItIsReady) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  mdpaneltest::Program program(folder);
  ASSERT_TRUE(program.Started());
  metabasetest::LoadDatabase db;
  db.WriteConfig(metabasetest::kLoadConfigDeEn);
  ASSERT_EQ(db.DB().Execute(metabasetest::kLoadRows), 0);
  VXMetabase& store = db.Store();
  // A dialog that waited for the store on its own thread would never let the stages release it.
  testsupport::Watchdog watchdog("the tag selector over a loading store", 120);

  // Each load waits until the test lets it go.
  struct Gate {
    std::promise<void> release;
    std::shared_future<void> released{release.get_future().share()};
  };
  auto gate = std::make_shared<Gate>();
  store.SetLoadHookForTesting([&gate] {
    const std::shared_future<void> released = gate->released;
    released.wait();
  });

  // Cancel while the load hangs: the dialog ends at once.
  ASSERT_TRUE(store.Open(&db.DB(), u"en", u"en", true));
  {
    Selector selector(&store, true, false, &program.Host());
    SelectorRun run;
    run.stages = {[](Selector& s) {
                    EXPECT_FALSE(s.IsStoreReady());
                    s.StartSearch();
                    EXPECT_TRUE(s.IsBusyAnimating());
                    s.OnCancel();
                    return true;
                  }};
    EXPECT_EQ(run.Run(selector), IDCANCEL);
  }
  gate->release.set_value();
  ASSERT_TRUE(store.IsReady(true));

  // Reopened and hanging again: the dialog serves its controls, then searches when the store is ready.
  gate = std::make_shared<Gate>();
  ASSERT_TRUE(store.Open(&db.DB(), u"en", u"en", true));
  Selector selector(&store, true, false, &program.Host());
  SelectorRun run;
  int rounds = 0;
  run.stages = {[](Selector& s) {
                  EXPECT_FALSE(s.IsStoreReady());
                  tagseltest::Search(s, u"Make", u"EXIF");
                  EXPECT_TRUE(s.IsBusyAnimating());
                  return true;
                },
                // The loop goes on: tabs switch and the step comes round again and again.
                [&](Selector& s) {
                  s.SelectTab(++rounds % 3);
                  EXPECT_EQ(s.GetCurrentTab(), rounds % 3);
                  EXPECT_EQ(s.GetResultsShown(), 0u);
                  return rounds >= 20;
                },
                [&](Selector& s) {
                  EXPECT_FALSE(s.IsStoreReady());
                  gate->release.set_value();
                  return true;
                },
                [](Selector& s) { return s.GetResultsShown() > 0; },
                [&](Selector& s) {
                  EXPECT_TRUE(s.IsStoreReady());
                  EXPECT_FALSE(s.IsBusyAnimating());
                  SelectorIds listed = tagseltest::ListedTags(s);
                  std::vector<VXMetabase::STagGroup> groups;
                  store.SelectGroups(u"EXIF", u"Make", 0x32, groups, store.LangID(), nullptr);
                  SelectorIds expected;
                  for (const auto& group : groups)
                    for (const auto& [key, tag] : group.tags) expected.push_back(tag->oid);
                  std::sort(listed.begin(), listed.end());
                  std::sort(expected.begin(), expected.end());
                  EXPECT_EQ(listed, expected);
                  EXPECT_FALSE(listed.empty());
                  s.OnCancel();
                  return true;
                }};
  EXPECT_EQ(run.Run(selector), IDCANCEL);
  store.SetLoadHookForTesting(nullptr);
}
