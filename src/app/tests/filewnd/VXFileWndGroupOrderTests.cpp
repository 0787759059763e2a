// A grouped load puts every group in the order a sort of that group alone
// gives, over a real catalogue of 2,000 files whose names repeat (file n is
// IMG_<n % 50>), so that ties show: groups listing their files out of id
// order, nested groups, a file in two groups, a group of one file and an
// empty one, one group with scores of its own. A table of sorts: by name
// either way, turned round, with the score as a key, by date and a custom
// order (the last two sorted group by group); each loaded twice, the first
// time before the names have keys (group by group) and then at once.
// The order read from the sorter's ranks by file id agrees with it through a
// rename. The load tells the window once of the groups it expanded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndGroupOrder.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "ui/WinUser.h"

using filewndtest::FileWndTest;

namespace {

constexpr UINT kOrderFiles = 2000;
constexpr int kOrderScoreKey = 1;

// Its list written entry by entry, or set from the ids (then a list of
// ascending ids is known to ascend with one score, unread by the order).
class OrderGroup : public CRKFileGroup {
 public:
  OrderGroup(int id, const std::vector<UINT>& ids, double score = 100.0, bool set = false) {
    m_strName = CString((u"G" + plat::FromUtf8(std::to_string(id))).c_str());
    ID() = id;
    Oid() = static_cast<UINT>(id);
    if (set)
      SetFiles(ids, score);
    else
      for (UINT file : ids) Data().push_back({file, score});
  }
};

// A group's files that keep lets pass, with their scores, as a group of their own.
class NamedFiles : public CRKFileGroup {
 public:
  template <typename Keep>
  NamedFiles(const CRKFileGroup& from, const Keep& keep) {
    Oid() = from.Oid();
    for (const SData& data : from.Data())
      if (keep(data.m_nFileID)) Data().push_back(data);
  }
};

// Ids first to last, taken by a stride that mixes them (coprime with the count).
std::vector<UINT> OrderMixed(UINT first, UINT count) {
  std::vector<UINT> ids;
  for (UINT i = 0; i < count; ++i) ids.push_back(first + (i * 37) % count);
  return ids;
}

// Eight groups of 150 own files (mixed), each over two of 50; a group
// repeating 30 files of the first, two listing files by id, a group of one
// file, an empty one.
std::unique_ptr<CRKFileGroup> OrderTree(bool set = false) {
  auto root = std::make_unique<OrderGroup>(1, std::vector<UINT>{}, 100.0, set);
  UINT file = 1;
  for (int g = 0; g < 8; ++g) {
    auto* group = new OrderGroup(10 + g, OrderMixed(file, 150), g == 5 ? 0.0 : 100.0, set);
    file += 150;
    if (g == 5)  // scores of its own: the sorts with the score as a key order it by them
      for (size_t i = 0; i < group->Data().size(); ++i) group->Data()[i].m_dValue = static_cast<double>(i % 7) * 10;
    for (int c = 0; c < 2; ++c) {
      group->AddChild(new OrderGroup(100 + g * 2 + c, OrderMixed(file, 50), 100.0, set), true);
      file += 50;
    }
    root->AddChild(group, true);
  }
  root->AddChild(new OrderGroup(30, OrderMixed(1, 30), 100.0, set), true);
  // Ids in ascending order: names IMG_1 to IMG_40 (in order by the logical
  // name), and IMG_40 to IMG_49 then IMG_0 to IMG_10 (out of order).
  std::vector<UINT> inNameOrder, acrossTheTurn;
  for (UINT id = 1051; id <= 1090; ++id) inNameOrder.push_back(id);
  for (UINT id = 1040; id <= 1060; ++id) acrossTheTurn.push_back(id);
  root->AddChild(new OrderGroup(33, inNameOrder, 100.0, set), true);
  root->AddChild(new OrderGroup(34, acrossTheTurn, 100.0, set), true);
  root->AddChild(new OrderGroup(31, {kOrderFiles}, 100.0, set), true);
  root->AddChild(new OrderGroup(32, {}, 100.0, set), true);
  return root;
}

// The groups of a tree in pre-order.
template <typename Group>
void OrderWalk(const Group* group, std::vector<const Group*>& out) {
  out.push_back(group);
  for (const VXGroupBase* child : group->Children()) OrderWalk(static_cast<const Group*>(child), out);
}

class FileWndGroupOrderTest : public FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"order", kOrderFiles, 10, [](CRKCatFile5& file) {
      file.Properties().Name = CString((u"IMG_" + plat::FromUtf8(std::to_string(file.Oid() % 50)) + u".jpg").c_str());
    });
    ASSERT_NE(engine_, nullptr);
    app_.LendEngineForTesting(engine_.get());
  }
  void TearDown() override {
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    FileWndTest::TearDown();
  }
  // A window sorting by the definition, turned round or not.
  std::unique_ptr<VXFileWnd> SortingWindow(const CRKSortDefinition& definition, bool reverse) {
    CRKSortDefinition chosen = definition;
    chosen.Data().name = u"Chosen";
    chosen.Data().flags |= CRKSortDefinition::eFlagDefault;
    engine_->SetSortDefinitions({&chosen}, 0);
    auto settings = MakeWindow(3, false);
    settings->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropSortDescending)->SetBool(reverse);
    settings->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropSortName)->SetString(u"Chosen");
    EXPECT_TRUE(settings->GetSettings().StoreContainer(VXFileWnd::CProperties::eContainerView, settings->GetViewKeyId()));
    auto window = MakeWindow();
    window->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
    return window;
  }
  // What each group's own sort gives it.
  std::vector<UINT> SortedAlone(const CRKFileGroup& group, const CRKSortDefinition& definition, bool reverse) {
    std::vector<CRKSorter::SResultEntry> entries;
    for (const CRKFileGroup::SData& data : group.Data()) entries.emplace_back(data.m_dValue, data.m_nFileID);
    CRKSortDefinition chosen = definition;
    EXPECT_EQ(CRKSorter(engine_.get()).SortResultSet(entries, chosen, group.Oid(), 0, reverse), 10001u);
    std::vector<UINT> ids;
    for (const auto& entry : entries) ids.push_back(entry.FileId);
    return ids;
  }

 protected:
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
};

CRKSortDefinition OrderDefinition(std::vector<CRKSortDefinition::SSortKey> keys, DWORD flags = 0) {
  CRKSortDefinition definition;
  definition.Data().keys = std::move(keys);
  definition.Data().flags = flags;
  return definition;
}

TEST_F(FileWndGroupOrderTest, EveryGroupStandsInTheOrderOfItsOwnSortTiesIncludedFirstLoadAndLater) {
  using Def = CRKSortDefinition;
  struct Case {
    const char* name;
    CRKSortDefinition definition;
    bool reverse;
    bool atOnce;     // the loads order the groups at once
    bool coldFirst;  // its names have no keys before its first load
  };
  const Case cases[] = {
      {"logical name", OrderDefinition({{Def::eKeyFileNameLogical, Def::eAscending}}), false, true, true},
      {"logical name descending", OrderDefinition({{Def::eKeyFileNameLogical, Def::eDescending}}), false, true, false},
      {"logical name turned round", OrderDefinition({{Def::eKeyFileNameLogical, Def::eAscending}}), true, true, false},
      {"plain name", OrderDefinition({{20, Def::eAscending}}), false, true, true},
      {"score then name", OrderDefinition({{kOrderScoreKey, Def::eDescending}, {Def::eKeyFileNameLogical, Def::eAscending}}),
       false, true, false},
      {"capture date", OrderDefinition({{Def::eKeyCaptureTime, Def::eAscending}}), false, false, false},
      {"custom order", OrderDefinition({}, Def::eFlagCustomOrder), false, false, false},
  };
  for (const Case& c : cases) {
    for (const bool set : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (set ? ", lists set from ids" : ", lists written entry by entry"));
      auto window = SortingWindow(c.definition, c.reverse);
      auto tree = OrderTree(set);
      std::vector<const CRKFileGroup*> sources;
      OrderWalk<CRKFileGroup>(tree.get(), sources);
      for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        bool atOnce = false;
        window->SetLoadProbeForTesting([&](int where) { atOnce = atOnce || where == VXFileWnd::eProbeGroupsOrdered; });
        ASSERT_TRUE(window->LoadGroup(tree.get(), VXFileWnd::eKindCategory, false, 1, false, false));
        window->SetLoadProbeForTesting({});
        // A first load of names without keys keys them group by group (the
        // lists set from ids come second: their names have keys by then).
        EXPECT_EQ(atOnce, c.atOnce && (load > 0 || set || !c.coldFirst));
        ASSERT_EQ(window->GetGroups().size(), 1u);
        std::vector<const VXFileWndGroup*> groups;
        OrderWalk<VXFileWndGroup>(window->GetGroups().front(), groups);
        ASSERT_EQ(groups.size(), sources.size());
        for (size_t g = 0; g < groups.size(); ++g) {
          SCOPED_TRACE(plat::ToUtf8(sources[g]->Name().GetString()));
          std::vector<UINT> shown;
          for (size_t i = 0; i < groups[g]->m_items.size(); ++i) shown.push_back(groups[g]->m_items[i]->m_nFileID);
          EXPECT_EQ(shown, SortedAlone(*sources[g], c.definition, c.reverse));
        }
      }
    }
  }
}

// The order read from the sorter's ranks by file id agrees with a sort of
// each group alone, and with the ranking of the lists it stands in for
// where a file has no rank there: a table of sorts and filters, each
// ordered before the names are current (the lists ranked), once they are
// (by id), after a file was renamed to sort first (the lists ranked
// again, the new name in force) and then once more by id.
TEST_F(FileWndGroupOrderTest, TheRanksByIdOrderAsEachGroupsOwnSortAndFollowARename) {
  using Def = CRKSortDefinition;
  struct Case {
    const char* name;
    CRKSortDefinition definition;
    bool reverse;
    bool oddOnly;   // the load's filters keep the odd ids alone
    bool prepared;  // the ranks taken before the groups are added, as a load does
  };
  const Case cases[] = {
      {"logical name", OrderDefinition({{Def::eKeyFileNameLogical, Def::eAscending}}), false, false, true},
      {"descending, filtered", OrderDefinition({{Def::eKeyFileNameLogical, Def::eDescending}}), false, true, true},
      {"turned round", OrderDefinition({{Def::eKeyFileNameLogical, Def::eAscending}}), true, false, true},
      {"score then name", OrderDefinition({{kOrderScoreKey, Def::eDescending}, {Def::eKeyFileNameLogical, Def::eAscending}}),
       false, false, true},
      {"logical name, ranks taken by Order", OrderDefinition({{Def::eKeyFileNameLogical, Def::eAscending}}), false, false,
       false},
      {"turned round and filtered, ranks taken by Order",
       OrderDefinition({{Def::eKeyFileNameLogical, Def::eDescending}}), true, true, false},
  };
  UINT renamed = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tree = OrderTree();
    std::vector<const CRKFileGroup*> sources;
    OrderWalk<CRKFileGroup>(tree.get(), sources);
    const auto keep = [&c](UINT id) { return !c.oddOnly || id % 2 == 1; };
    const bool prepared = c.prepared;
    const auto orderOnce = [&](bool byIdExpected, const char* when) {
      SCOPED_TRACE(when);
      VXFileWndGroupOrder order;
      CRKSorter sorter(engine_.get());
      // As a load does, and without the ranks taken first.
      if (prepared) order.Prepare(sorter, c.definition, kOrderFiles, c.reverse);
      for (const CRKFileGroup* group : sources)
        if (c.oddOnly)
          order.AddGroup(group, keep);
        else
          order.AddGroup(group);
      ASSERT_TRUE(order.Order(sorter, c.definition, c.reverse));
      EXPECT_EQ(order.RankedByIdForTesting(), byIdExpected);
      for (const CRKFileGroup* group : sources) {
        SCOPED_TRACE(plat::ToUtf8(group->Name().GetString()));
        NamedFiles kept(*group, keep);
        std::vector<UINT> expected = SortedAlone(kept, c.definition, c.reverse), shown;
        VXFileWndGroupOrder::SRun run;
        std::vector<CRKSorter::SResultEntry> entries;
        const VXFileWndGroupOrder::ETaken taken = order.TakeRun(group, run, entries);
        ASSERT_NE(taken, VXFileWndGroupOrder::eUnknown);
        if (run.ids) {
          shown.assign(run.ids, run.ids + run.count);
        } else if (run.data) {
          for (size_t i = 0; i < run.count; ++i) shown.push_back(run.data[i].m_nFileID);
        } else {
          if (taken == VXFileWndGroupOrder::eUnsorted) sorter.SortResultSet(entries, c.definition, 0, 0, c.reverse);
          for (const auto& entry : entries) shown.push_back(entry.FileId);
        }
        EXPECT_EQ(shown, expected);
      }
    };
    // The names keyed and current in the catalogue's copy of them as it is.
    std::vector<UINT> all(kOrderFiles);
    for (UINT id = 1; id <= kOrderFiles; ++id) all[id - 1] = id;
    ASSERT_EQ(CRKSorter(engine_.get()).SortFiles(all, c.definition, 0, 0, false), 10001u);
    orderOnce(true, "names current");
    CRKCatFile5 file;
    ASSERT_EQ(engine_->GetFile(renamed, &file), 10001u);
    file.Properties().Name = u"AAA_first.jpg";
    ASSERT_EQ(engine_->SetFile(&file, false, 0), 10001u);
    orderOnce(false, "after a rename");
    orderOnce(true, "once more");
    renamed += 2;
  }
}

// Each expanded group used to post its own notice (a thousand after a large load).
TEST_F(FileWndGroupOrderTest, ALoadTellsTheWindowOnceOfTheGroupsItExpanded) {
  struct Case {
    const char* name;
    int kind;
    bool flat;
  };
  const Case cases[] = {{"grouped", VXFileWnd::eKindCategory, false},
                        {"flat", VXFileWnd::eKindCategory, true},
                        {"grouped with its root undrawn", VXFileWnd::eKindQuery, false}};
  auto window = SortingWindow(OrderDefinition({{CRKSortDefinition::eKeyFileNameLogical, CRKSortDefinition::eAscending}}),
                              false);
  const UINT notice = VXFileWndGroup::NotifyMessage();
  const auto takeNotices = [&] {
    size_t taken = 0;
    MSG msg;
    while (::PeekMessageW(&msg, window->m_hWnd, notice, notice, PM_REMOVE)) taken += msg.wParam == 0;
    return taken;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tree = OrderTree();
    takeNotices();
    ASSERT_TRUE(window->LoadGroup(tree.get(), c.kind, c.flat, 1, false, false));
    EXPECT_EQ(takeNotices(), 1u);
    std::vector<const VXFileWndGroup*> groups;
    OrderWalk<VXFileWndGroup>(window->GetGroups().front(), groups);
    for (size_t g = c.kind == VXFileWnd::eKindQuery ? 1 : 0; g < groups.size(); ++g)
      EXPECT_TRUE(groups[g]->IsExpanded()) << g;
  }
}

}  // namespace
