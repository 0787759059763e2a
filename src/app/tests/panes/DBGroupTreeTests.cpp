// The category model over real engine catalogues: the load below the
// all-files root, the lookups of 0 and 1, panel colours and a background of
// a category's own; counts own and calculated (a
// formula category, a parent that includes its child, file sets kept only
// when asked), a category removed before counting gives 0 and 0 known, a
// counting transaction that cannot begin leaves the counts unknown; the
// engine's category events as a table of the events raised; a data-driven
// update raises one event 27 at its end; a category-changing import is
// followed by a reload at its end, and a load that throws leaves the model
// empty with event 27.
#include "src/app/panes/DBGroupTree.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TreeModelsTestSupport.h"
#include "base/BitVector.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "testsupport/LogFile.h"

namespace {

using GroupNode = CDBGroupTree::SNode;
using GroupNodePtr = CDBGroupTree::NodePtr;

// Twelve files; C4 {4, 8, 12} with its child C5 {5, 10}, C6 {6, 12}, and F
// whose formula is "C6" (id 7).
struct GroupTreeDatabase {
  GroupTreeDatabase() {
    log.Open(folder.Win(u"engine.log"), 10);
    engine = treemodelstest::OpenWrittenCatalogue(&log, &files, folder, u"groups", [](CRKSQLite& db) {
      return testsupport::WriteCatalogFixture(db, 12, 1, 3);
    });
    if (!engine || engine->MoveGroup(5, 4, nullptr) != 10001u) {
      engine.reset();
      return;
    }
    CRKGroup5 formula(0);
    formula.Name() = u"F";
    if (formula.SetExpression(engine->Catalog(), u"\"C6\"").Code != 10001 || engine->AddGroup(&formula, false) != 10001u)
      engine.reset();
  }
  ~GroupTreeDatabase() {
    if (engine) engine->Close(nullptr, 0);
    engine.reset();
    log.Close();
  }
  std::string LogText() {
    log.Flush();
    return testsupport::LogFileAsUtf8(folder.Posix("engine.log"));
  }

  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
};

std::string GroupTreeKeys(const std::vector<GroupNodePtr>& nodes) {
  std::string keys;
  for (const GroupNodePtr& node : nodes) keys += treemodelstest::Utf8(node->GetKey()) + " ";
  return keys;
}

}  // namespace

TEST(DBGroupTree, ALoadPutsTheCategoriesBelowTheAllFilesRoot) {
  GroupTreeDatabase db;
  ASSERT_TRUE(db.engine);
  // C6 gets a background colour of its own (mode 1 and the record's background switch).
  CRKGroup5 colored;
  ASSERT_EQ(db.engine->GetGroup(6, &colored), 10001u);
  colored.ColorCodeSettings() = 1;
  colored.Flags() |= 0x2000;
  colored.BackColor() = COLORREF(0x203040);
  ASSERT_EQ(db.engine->SetGroup(&colored, 0x80, 0), 10001u);
  CDBGroupTree tree(db.engine.get(), [](const SAppEvent&) {});
  tree.LoadFromDB();
  const GroupNodePtr root = tree.GetRoot();
  EXPECT_EQ(root->CategoryId, 1u);
  EXPECT_EQ(root->Type, GroupNode::eAllFiles);
  GroupNodePtr byId;
  ASSERT_TRUE(tree.FindNode(0, byId));
  EXPECT_EQ(byId, root);
  EXPECT_EQ(tree.FindCategory(0), root);
  EXPECT_EQ(tree.FindCategory(1), root);
  EXPECT_EQ(GroupTreeKeys(root->Children), "cat2 cat3 cat4 cat6 cat7 ");
  EXPECT_EQ(tree.FindCategory(2)->Type, GroupNode::eBuilder);
  EXPECT_EQ(tree.FindCategory(3)->Type, GroupNode::eKeywords);
  const GroupNodePtr c4 = tree.FindCategory(4), c5 = tree.FindCategory(5);
  ASSERT_TRUE(c4 && c5);
  EXPECT_EQ(c4->Type, GroupNode::eOther);
  EXPECT_EQ(GroupTreeKeys(c4->Children), "cat5 ");
  EXPECT_EQ(c5->Parent.lock(), c4);
  EXPECT_EQ(treemodelstest::Utf8(c5->Name), "C5");
  EXPECT_TRUE(tree.FindCategory(7)->Flags & GroupNode::eFlagFormula);
  EXPECT_FALSE(c4->Flags & GroupNode::eFlagFormula);
  EXPECT_FALSE(tree.FindCategory(99));
  ASSERT_TRUE(tree.FindNode(c5->Id, byId));
  EXPECT_EQ(byId, c5);
  EXPECT_FALSE(tree.FindNode(1000, byId));
  // Without colours of its own a category shows the panel's; a background
  // alone comes with its inverse as text.
  const DWORD colorFlags = GroupNode::eFlagTextColor | GroupNode::eFlagBackColor;
  EXPECT_EQ(c4->Flags & colorFlags, 0u);
  EXPECT_EQ(c4->BackColor, CDBGroupTree::SPanelColors().back);
  const GroupNodePtr c6 = tree.FindCategory(6);
  EXPECT_EQ(c6->Flags & colorFlags, DWORD(GroupNode::eFlagBackColor));
  EXPECT_EQ(c6->BackColor, COLORREF(0x203040));
  EXPECT_EQ(c6->TextColor, COLORREF(0xDFCFBF));
  // Nothing is counted until asked.
  EXPECT_FALSE(c4->Flags & GroupNode::eFlagCountsKnown);
  // The database closed: the model is empty.
  tree.OnAppEvent(SAppEvent(eAppEventDatabaseClosed, 0, 0));
  EXPECT_TRUE(root->Children.empty());
  EXPECT_FALSE(tree.FindNode(c5->Id, byId));
}

TEST(DBGroupTree, CountsAreOwnAndCalculatedAndKnownOnlyWhenCounted) {
  GroupTreeDatabase db;
  ASSERT_TRUE(db.engine);
  CDBGroupTree tree(db.engine.get(), [](const SAppEvent&) {});
  tree.LoadFromDB();
  struct Case {
    UINT category;
    bool keep;
    __int64 own, all;
  } cases[] = {
      {4, false, 3, 5},  // with its child's files
      {5, true, 2, 2},
      {7, true, 0, 2},   // the formula's files, none of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    const GroupNodePtr node = tree.FindCategory(c.category);
    ASSERT_TRUE(node);
    node->CalcCounts(c.keep);
    EXPECT_TRUE(node->Flags & GroupNode::eFlagCountsKnown);
    EXPECT_EQ(node->OwnFileCount, c.own);
    EXPECT_EQ(node->FileCount, c.all);
    EXPECT_EQ((node->Flags & GroupNode::eFlagFileSetsKept) != 0, c.keep);
    EXPECT_EQ(static_cast<bool>(node->Files), c.keep);
    if (c.keep) {
      EXPECT_EQ(static_cast<__int64>(node->Files->Count()), c.all);
    }
  }
  // Counted again without keeping: the sets go.
  const GroupNodePtr c5 = tree.FindCategory(5);
  c5->CalcCounts(false);
  EXPECT_FALSE(c5->Files);
  EXPECT_FALSE(c5->Flags & GroupNode::eFlagFileSetsKept);
  tree.InvalidateCounts(tree.GetRoot(), true);
  EXPECT_FALSE(tree.FindCategory(4)->Flags & GroupNode::eFlagCountsKnown);
  EXPECT_FALSE(c5->Flags & GroupNode::eFlagCountsKnown);

  // A category gone before it is counted: 0 and 0, known.
  const GroupNodePtr c6 = tree.FindCategory(6);
  ASSERT_EQ(db.engine->RemoveGroup(6), 10001u);
  c6->CalcCounts(false);
  EXPECT_TRUE(c6->Flags & GroupNode::eFlagCountsKnown);
  EXPECT_EQ(c6->OwnFileCount, 0);
  EXPECT_EQ(c6->FileCount, 0);

  // A counting transaction that cannot begin (the database busy), and none
  // at all once the database is closed under a node a tree still holds: the
  // counts stay as they were, and unknown.
  const GroupNodePtr c4 = tree.FindCategory(4);
  c4->CalcCounts(false);
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "busy");
    tree.InvalidateCounts(c4, false);
    if (closed)
      db.engine->Close(nullptr, 0);
    else
      db.engine->DB().FailBeginForTesting();
    c4->CalcCounts(false);
    EXPECT_FALSE(c4->Flags & GroupNode::eFlagCountsKnown);
    EXPECT_EQ(c4->OwnFileCount, 3);
    EXPECT_EQ(c4->FileCount, 5);
  }
}

TEST(DBGroupTree, EngineEventsChangeTheModelAndRaiseTheirEvents) {
  struct Case {
    const char* what;
    std::function<void(CRKEngine5&)> change;
    const char* raised;
    std::function<void(CDBGroupTree&)> check;
  } cases[] = {
      {"a category added below another",
       [](CRKEngine5& e) {
         CRKGroup5 added(0);
         added.Name() = u"New";
         added.Parent() = 4;
         ASSERT_EQ(e.AddGroup(&added, false), 10001u);
       },
       "30 cat8; ",
       [](CDBGroupTree& t) {
         ASSERT_TRUE(t.FindCategory(8));
         EXPECT_EQ(t.FindCategory(8)->Parent.lock(), t.FindCategory(4));
       }},
      {"a category removed with its child", [](CRKEngine5& e) { ASSERT_EQ(e.RemoveGroup(4), 10001u); }, "31 p4; ",
       [](CDBGroupTree& t) {
         EXPECT_FALSE(t.FindCategory(4));
         // The child's id went with it.
         GroupNodePtr found;
         for (UINT id = 0; id < 100; ++id) EXPECT_FALSE(t.FindNode(id, found) && found->CategoryId == 5u) << id;
       }},
      {"a category moved to the top level", [](CRKEngine5& e) { ASSERT_EQ(e.MoveGroup(5, 0, nullptr), 10001u); },
       "32 cat5; ",
       [](CDBGroupTree& t) {
         EXPECT_EQ(t.FindCategory(5)->Parent.lock(), t.GetRoot());
         EXPECT_EQ(GroupTreeKeys(t.FindCategory(4)->Children), "");
       }},
      {"a category renamed", [](CRKEngine5& e) { ASSERT_EQ(e.RenameGroup(4, u"Renamed"), 10001u); },
       "28 cat4 (10000/501); ", [](CDBGroupTree& t) { EXPECT_EQ(treemodelstest::Utf8(t.FindCategory(4)->Name), "Renamed"); }},
      {"a data-driven refresh: one event 27 at its end",
       [](CRKEngine5& e) { e.DataGrouperManager()->RefreshGroup(4, nullptr, 0, nullptr); }, "27; ",
       [](CDBGroupTree& t) { EXPECT_FALSE(t.Suspended()); }},
      {"categories added during a data-driven update are told by its one event 27",
       [](CRKEngine5& e) {
         ASSERT_TRUE(e.EQAdd(VXDataGrouperManager::kEventGroup, VXDataGrouperManager::eEventBegin, 4, 0, nullptr, nullptr, 0));
         CRKGroup5 added(0);
         added.Name() = u"Generated";
         added.Parent() = 4;
         ASSERT_EQ(e.AddGroup(&added, false), 10001u);
         ASSERT_TRUE(e.EQAdd(VXDataGrouperManager::kEventGroup, VXDataGrouperManager::eEventEnd, 4, 0, nullptr, nullptr, 0));
       },
       "27; ",
       [](CDBGroupTree& t) {
         ASSERT_TRUE(t.FindCategory(8));
         EXPECT_EQ(t.FindCategory(8)->Parent.lock(), t.FindCategory(4));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GroupTreeDatabase db;
    ASSERT_TRUE(db.engine);
    std::vector<treemodelstest::Raised> raised;
    CDBGroupTree tree(db.engine.get(), treemodelstest::Recorder<GroupNodePtr>(raised));
    // The fixture's own changes come before the load.
    treemodelstest::EngineEvents events(*db.engine);
    events.Take();
    tree.LoadFromDB();
    tree.FindCategory(4)->CalcCounts(false);
    c.change(*db.engine);
    events.HandTo(tree);
    EXPECT_EQ(treemodelstest::Text(raised), c.raised);
    // Whatever changed, counts are no longer known.
    if (const GroupNodePtr c4 = tree.FindCategory(4)) {
      EXPECT_FALSE(c4->Flags & GroupNode::eFlagCountsKnown);
    }
    c.check(tree);
  }
}

TEST(DBGroupTree, ACategoryChangingImportIsReloadedAtItsEnd) {
  GroupTreeDatabase db;
  ASSERT_TRUE(db.engine);
  std::vector<treemodelstest::Raised> raised;
  CDBGroupTree tree(db.engine.get(), treemodelstest::Recorder<GroupNodePtr>(raised));
  treemodelstest::EngineEvents events(*db.engine);
  events.Take();
  tree.LoadFromDB();
  // A module that does not change categories leaves the model following the engine.
  tree.OnAppEvent(SAppEvent(eAppEventImpExpStarts, 0x4, 0));
  EXPECT_FALSE(tree.OutOfDate());
  tree.OnAppEvent(SAppEvent(eAppEventImpExpStarts, 0x4, 0x1));
  EXPECT_TRUE(tree.OutOfDate());
  CRKGroup5 added(0);
  added.Name() = u"Imported";
  ASSERT_EQ(db.engine->AddGroup(&added, false), 10001u);
  ASSERT_EQ(db.engine->RemoveGroup(6), 10001u);
  events.HandTo(tree);
  EXPECT_FALSE(tree.FindCategory(added.Oid()));
  EXPECT_TRUE(tree.FindCategory(6));
  EXPECT_TRUE(raised.empty()) << treemodelstest::Text(raised);
  tree.OnAppEvent(SAppEvent(eAppEventImpExpEnded, 0, 0));
  EXPECT_TRUE(tree.FindCategory(added.Oid()));
  EXPECT_FALSE(tree.FindCategory(6));
  EXPECT_EQ(treemodelstest::Text(raised), "27; ");
  EXPECT_FALSE(tree.OutOfDate());
}

TEST(DBGroupTree, ACategoryThatCannotBeReadIsLeftOutAndALoadThatFailsLeavesNothing) {
  GroupTreeDatabase db;
  ASSERT_TRUE(db.engine);
  std::vector<treemodelstest::Raised> raised;
  CDBGroupTree tree(db.engine.get(), treemodelstest::Recorder<GroupNodePtr>(raised));
  tree.SetReadFaultForTesting([](UINT id) {
    if (id == 5) throw std::runtime_error("category 5 could not be read");
  });
  tree.LoadFromDB();
  EXPECT_FALSE(tree.FindCategory(5));
  EXPECT_TRUE(tree.FindCategory(4));
  EXPECT_TRUE(tree.FindCategory(7));
  EXPECT_TRUE(raised.empty()) << treemodelstest::Text(raised);
  EXPECT_NE(db.LogText().find("category 5 could not be read"), std::string::npos);
  tree.SetReadFaultForTesting([](UINT id) {
    if (id == 0) throw std::runtime_error("no top-level categories");
  });
  tree.LoadFromDB();
  EXPECT_TRUE(tree.GetRoot()->Children.empty());
  EXPECT_EQ(tree.NodeCount(), 0u);
  EXPECT_EQ(treemodelstest::Text(raised), "27; ");
}
