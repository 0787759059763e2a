#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/VXGroupBase.h"

namespace {

// A plain group that counts the live instances, so that ownership shows.
class TestGroup : public VXGroupBase {
 public:
  static int s_live;

  explicit TestGroup(int nID = 0, const char16_t* name = u"", const char16_t* desc = u"") {
    m_nID = nID;
    m_strName = name;
    m_strDesc = desc;
    ++s_live;
  }
  TestGroup(const TestGroup& other) : VXGroupBase(other) { ++s_live; }
  ~TestGroup() override { --s_live; }
  VXGroupBase* Clone() const override { return new TestGroup(*this); }
};
int TestGroup::s_live = 0;

// A group whose walk stops at itself: the way subclasses end ForEachGroup.
class StopGroup : public TestGroup {
 public:
  using TestGroup::TestGroup;
  VXGroupBase* Clone() const override { return new StopGroup(*this); }
  bool ForEachGroup(CFEGFunctor* pFunctor) override {
    (*pFunctor)(this);
    return false;
  }
};

// Records the ids it is called with.
class Recorder : public VXGroupBase::CFEGFunctor {
 public:
  explicit Recorder(bool answer = true) : m_answer(answer) {}
  bool operator()(VXGroupBase* pGroup) override {
    ids.push_back(pGroup->ID());
    return m_answer;
  }
  std::vector<int> ids;

 private:
  bool m_answer;
};

VXGroupBase* Add(VXGroupBase* parent, int id, const char16_t* name = u"") {
  return parent->AddChild(new TestGroup(id, name), true);
}

class GroupTree : public ::testing::Test {
 protected:
  // R(1: A(11: A1, 12: A2), 2: B)
  void SetUp() override {
    root = std::make_unique<TestGroup>(0, u"R");
    a = Add(root.get(), 1, u"A");
    a1 = Add(a, 11, u"A1");
    a2 = Add(a, 12, u"A2");
    b = Add(root.get(), 2, u"B");
  }
  void TearDown() override {
    root.reset();
    EXPECT_EQ(TestGroup::s_live, 0);
  }
  std::unique_ptr<TestGroup> root;
  VXGroupBase* a = nullptr;
  VXGroupBase* a1 = nullptr;
  VXGroupBase* a2 = nullptr;
  VXGroupBase* b = nullptr;
};

std::vector<int> Ids(const VXGroupBase::ChildArray& children) {
  std::vector<int> ids;
  for (const VXGroupBase* p : children) ids.push_back(p->ID());
  return ids;
}

TEST(GroupBase, DefaultNode) {
  TestGroup g;
  EXPECT_EQ(g.ID(), 0);
  EXPECT_EQ(g.Parent(), nullptr);
  EXPECT_TRUE(g.Name().IsEmpty());
  EXPECT_TRUE(g.Desc().IsEmpty());
  EXPECT_TRUE(g.Children().empty());
  g.ID() = 42;  // the id is the creator's to set
  EXPECT_EQ(g.ID(), 42);
}

TEST_F(GroupTree, AddChildTakesOverOrClones) {
  auto* owned = new TestGroup(5, u"owned");
  EXPECT_EQ(b->AddChild(owned, true), owned);
  EXPECT_EQ(owned->Parent(), b);

  TestGroup kept(6, u"kept");
  Add(&kept, 61, u"inner");
  const int live = TestGroup::s_live;
  VXGroupBase* added = b->AddChild(&kept, false);
  ASSERT_NE(added, nullptr);
  EXPECT_NE(added, &kept);
  EXPECT_EQ(TestGroup::s_live, live + 2);  // the clone brings its own children
  EXPECT_EQ(added->Parent(), b);
  EXPECT_EQ(kept.Parent(), nullptr);       // the caller's object is untouched
  EXPECT_EQ(added->Name(), CString(u"kept"));
  ASSERT_EQ(added->Children().size(), 1u);
  EXPECT_NE(added->Children()[0], kept.Children()[0]);
  EXPECT_EQ(added->Children()[0]->Parent(), added);
  EXPECT_EQ(Ids(b->Children()), (std::vector<int>{5, 6}));
  EXPECT_EQ(b->GetChild(6), added);
}

TEST_F(GroupTree, AddingNullChangesNothing) {
  EXPECT_EQ(a->AddChild(nullptr, true), nullptr);
  EXPECT_EQ(a->AddChild(nullptr, false), nullptr);
  EXPECT_EQ(Ids(a->Children()), (std::vector<int>{11, 12}));
}

TEST_F(GroupTree, RemovingAndClearingDeleteWholeSubtrees) {
  const int live = TestGroup::s_live;
  root->RemoveChild(1);  // A with A1 and A2
  EXPECT_EQ(TestGroup::s_live, live - 3);
  EXPECT_EQ(Ids(root->Children()), (std::vector<int>{2}));
  EXPECT_EQ(root->FindGroup(11), nullptr);
  root->RemoveChild(99);  // no such child
  EXPECT_EQ(Ids(root->Children()), (std::vector<int>{2}));
  root->ClearChildren();
  EXPECT_TRUE(root->Children().empty());
  EXPECT_EQ(root->GetChild(2), nullptr);
  EXPECT_EQ(root->FindGroup(2), nullptr);
  EXPECT_EQ(TestGroup::s_live, 1);
}

TEST_F(GroupTree, RemovingKeepsTheOrderOfTheOthers) {
  Add(root.get(), 3);
  Add(root.get(), 4);
  root->RemoveChild(2);
  EXPECT_EQ(Ids(root->Children()), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(root->GetChild(3)->ID(), 3);
}

TEST(GroupBase, DuplicateIdsKeepTheFirstInTheIndex) {
  TestGroup root(0);
  VXGroupBase* first = Add(&root, 7, u"first");
  VXGroupBase* second = Add(&root, 7, u"second");
  EXPECT_EQ(root.Children().size(), 2u);
  EXPECT_EQ(root.GetChild(7), first);
  EXPECT_EQ(root.FindGroup(7), first);

  root.RemoveChild(7);
  ASSERT_EQ(root.Children().size(), 1u);
  EXPECT_EQ(root.Children()[0], second);
  // The index lost the id; the search reaches the second through its own subtree.
  EXPECT_EQ(root.GetChild(7), second);
  EXPECT_EQ(root.FindGroup(7), second);
  root.RemoveChild(7);
  EXPECT_TRUE(root.Children().empty());
  EXPECT_EQ(TestGroup::s_live, 1);
}

TEST_F(GroupTree, FindGroupSearchesDepthFirstWithDirectChildrenFirst) {
  EXPECT_EQ(root->FindGroup(0), root.get());  // a node matches itself
  EXPECT_EQ(root->FindGroup(2), b);
  EXPECT_EQ(root->FindGroup(12), a2);
  EXPECT_EQ(a->FindGroup(2), nullptr);  // only the subtree
  EXPECT_EQ(root->FindGroup(99), nullptr);

  // Id 12 also directly below B: the deeper A2 comes first, being in the
  // first child's subtree; id 2 below A loses to the direct child B.
  VXGroupBase* b12 = Add(b, 12);
  VXGroupBase* a2_2 = Add(a2, 2);
  EXPECT_EQ(root->FindGroup(12), a2);
  EXPECT_EQ(b->FindGroup(12), b12);
  EXPECT_EQ(root->FindGroup(2), b);
  EXPECT_EQ(a->FindGroup(2), a2_2);

  const VXGroupBase& croot = *root;
  EXPECT_EQ(croot.FindGroup(11), a1);
  EXPECT_EQ(croot.GetChild(1), a);
}

// An id changed after the node was added must not leave lookups on a
// stale index entry.
TEST_F(GroupTree, IndexFollowsIdsChangedAfterAdding) {
  a->ID() = 5;
  EXPECT_EQ(root->FindGroup(5), a);
  EXPECT_EQ(root->FindGroup(1), nullptr);
  EXPECT_EQ(root->GetChild(1), nullptr);
  VXGroupBase* newOne = Add(root.get(), 1);
  EXPECT_EQ(root->FindGroup(1), newOne);
  EXPECT_EQ(root->GetChild(1), newOne);
  root->RemoveChild(5);  // A, still indexed under 1 as well
  EXPECT_EQ(root->FindGroup(1), newOne);
  EXPECT_EQ(root->FindGroup(11), nullptr);
  root->RemoveChild(1);
  EXPECT_EQ(root->FindGroup(1), nullptr);
  EXPECT_EQ(Ids(root->Children()), (std::vector<int>{2}));
}

// Many children added in mixed order with repeated ids, some removed, some
// renumbered: every look-up answers as the index kept as a map of first
// children by id answered (the map kept beside as the oracle).
TEST(GroupBase, AnIndexOfChildrenInAnyOrderAnswersAsTheMapOfFirstChildrenDid) {
  TestGroup root(0);
  std::map<int, VXGroupBase*> oracle;
  const auto oracleFind = [&](int id) -> VXGroupBase* {
    if (const auto entry = oracle.find(id); entry != oracle.end() && entry->second->ID() == id) return entry->second;
    for (VXGroupBase* child : root.Children())
      if (child->ID() == id) return child;
    return nullptr;
  };
  const auto check = [&](const char* step) {
    for (int id = -1; id <= 60; ++id) ASSERT_EQ(root.FindGroup(id), id == 0 ? &root : oracleFind(id)) << step << " id " << id;
  };
  for (int i = 0; i < 150; ++i) {
    const int id = 1 + (i * 23) % 50;  // falling as often as rising, each id three times
    oracle.emplace(id, Add(&root, id));
  }
  check("added");
  for (int id : {7, 7, 31, 50, 1}) {
    VXGroupBase* removed = root.GetChild(id);
    root.RemoveChild(id);
    for (auto entry = oracle.begin(); entry != oracle.end();)
      entry = entry->first == id || entry->second == removed ? oracle.erase(entry) : std::next(entry);
  }
  check("removed");
  root.Children()[3]->ID() = 55;
  root.Children()[10]->ID() = 2;
  check("renumbered");
  TestGroup copy(root);
  oracle.clear();
  for (VXGroupBase* child : copy.Children()) oracle.emplace(child->ID(), child);
  for (int id = 1; id <= 60; ++id) EXPECT_EQ(copy.FindGroup(id), oracle.count(id) ? oracle[id] : nullptr) << id;
}

TEST(GroupBase, QualifiedNameSkipsNamelessAncestors) {
  TestGroup root(0, u"");
  VXGroupBase* a = Add(&root, 1, u"A");
  VXGroupBase* b = Add(a, 2, u"B");
  VXGroupBase* c = Add(b, 3, u"C");
  EXPECT_EQ(c->GetQualifiedName(u"|"), CString(u"A|B|C"));
  EXPECT_EQ(c->GetQualifiedName(u" / "), CString(u"A / B / C"));
  EXPECT_EQ(a->GetQualifiedName(u"|"), CString(u"A"));
  EXPECT_EQ(root.GetQualifiedName(u"|"), CString(u""));

  VXGroupBase* nameless = Add(c, 4, u"");
  EXPECT_EQ(nameless->GetQualifiedName(u"|"), CString(u"A|B|C"));  // no trailing separator
  VXGroupBase* d = Add(nameless, 5, u"D");
  EXPECT_EQ(d->GetQualifiedName(u"|"), CString(u"A|B|C|D"));
}

TEST_F(GroupTree, TopMostParentAndLevels) {
  EXPECT_EQ(root->GetTopMostParent(), nullptr);
  EXPECT_EQ(a1->GetTopMostParent(), root.get());
  EXPECT_EQ(b->GetTopMostParent(), root.get());
  const VXGroupBase* ca1 = a1;
  EXPECT_EQ(ca1->GetTopMostParent(), root.get());

  EXPECT_EQ(a1->Levels(), 0);
  EXPECT_EQ(a->Levels(), 1);
  EXPECT_EQ(root->Levels(), 2);
  Add(Add(b, 21), 211);
  EXPECT_EQ(root->Levels(), 3);

  TestGroup chainRoot;
  Add(Add(&chainRoot, 1), 2);
  EXPECT_EQ(chainRoot.Levels(), 2);
}

TEST_F(GroupTree, GetMaxChildId) {
  EXPECT_EQ(root->GetMaxChildID(), 2);
  EXPECT_EQ(a->GetMaxChildID(), 12);
  EXPECT_EQ(a1->GetMaxChildID(), 0);
  TestGroup negative;
  Add(&negative, -5);
  Add(&negative, -2);
  EXPECT_EQ(negative.GetMaxChildID(), 0);
  Add(&negative, 3);
  EXPECT_EQ(negative.GetMaxChildID(), 3);
}

TEST_F(GroupTree, SiblingsAndChildren) {
  EXPECT_EQ(VXGroupBase::FirstChild(root.get()), a);
  EXPECT_EQ(VXGroupBase::LastChild(root.get()), b);
  EXPECT_EQ(VXGroupBase::FirstChild(a1), nullptr);
  EXPECT_EQ(VXGroupBase::LastChild(nullptr), nullptr);
  EXPECT_EQ(VXGroupBase::NextSibling(a), b);
  EXPECT_EQ(VXGroupBase::NextSibling(b), nullptr);
  EXPECT_EQ(VXGroupBase::PrevSibling(b), a);
  EXPECT_EQ(VXGroupBase::PrevSibling(a), nullptr);
  EXPECT_EQ(VXGroupBase::NextSibling(root.get()), nullptr);
  EXPECT_EQ(VXGroupBase::PrevSibling(root.get()), nullptr);
  EXPECT_EQ(VXGroupBase::NextSibling(nullptr), nullptr);
  // Siblings are found by identity, not by id.
  VXGroupBase* twin = Add(a, 11);
  EXPECT_EQ(VXGroupBase::NextSibling(a2), twin);
  EXPECT_EQ(VXGroupBase::PrevSibling(twin), a2);
  EXPECT_EQ(VXGroupBase::NextSibling(twin), nullptr);
}

TEST_F(GroupTree, NextGroupWalksInPreOrder) {
  std::vector<VXGroupBase*> seen;
  for (VXGroupBase* p = VXGroupBase::NextGroup(root.get()); p; p = VXGroupBase::NextGroup(p)) seen.push_back(p);
  EXPECT_EQ(seen, (std::vector<VXGroupBase*>{a, a1, a2, b}));
  EXPECT_EQ(VXGroupBase::NextGroup(a2, true), b);  // the flag changes nothing
  EXPECT_EQ(VXGroupBase::NextGroup(b), nullptr);
  EXPECT_EQ(VXGroupBase::NextGroup(nullptr), nullptr);

  // From a deep last child the walk climbs to the nearest ancestor with a next sibling.
  VXGroupBase* deep = Add(Add(a2, 121), 1211);
  Add(root.get(), 3);
  EXPECT_EQ(VXGroupBase::NextGroup(deep), b);
}

TEST_F(GroupTree, ForEachGroupVisitsEveryNodeInPreOrder) {
  Recorder all;
  EXPECT_TRUE(root->ForEachGroup(&all));
  EXPECT_EQ(all.ids, (std::vector<int>{0, 1, 11, 12, 2}));
  // The functor's answer does not end the base walk.
  Recorder refusing(false);
  EXPECT_TRUE(root->ForEachGroup(&refusing));
  EXPECT_EQ(refusing.ids, all.ids);
  Recorder sub;
  EXPECT_TRUE(a->ForEachGroup(&sub));
  EXPECT_EQ(sub.ids, (std::vector<int>{1, 11, 12}));
}

TEST_F(GroupTree, ForEachGroupStopsWhenASubtreeSaysSo) {
  // R(A(A1, S(S1), A2'), B): S stops the walk; nothing after it is visited.
  VXGroupBase* s = a->AddChild(new StopGroup(50), true);
  Add(s, 51);
  Add(a, 13);
  Recorder rec;
  EXPECT_FALSE(root->ForEachGroup(&rec));
  EXPECT_EQ(rec.ids, (std::vector<int>{0, 1, 11, 12, 50}));
}

TEST_F(GroupTree, CopyClonesTheSubtree) {
  root->AddChild(new TestGroup(3, u"C", u"desc"), true);
  const int live = TestGroup::s_live;
  {
    TestGroup copy(*static_cast<TestGroup*>(root.get()));
    EXPECT_EQ(TestGroup::s_live, live * 2);
    EXPECT_EQ(copy.Name(), CString(u"R"));
    EXPECT_EQ(Ids(copy.Children()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(copy.GetChild(3)->Desc(), CString(u"desc"));
    VXGroupBase* ca2 = copy.FindGroup(12);
    ASSERT_NE(ca2, nullptr);
    EXPECT_NE(ca2, a2);
    EXPECT_EQ(ca2->GetTopMostParent(), &copy);
    EXPECT_EQ(copy.GetChild(1)->Parent(), &copy);
    EXPECT_EQ(ca2->GetQualifiedName(u"|"), CString(u"R|A|A2"));
    // The copy is independent.
    copy.RemoveChild(1);
    EXPECT_EQ(root->FindGroup(12), a2);
  }
  EXPECT_EQ(TestGroup::s_live, live);

  // A copy of an inner node keeps the source's parent pointer.
  TestGroup innerCopy(*static_cast<TestGroup*>(a));
  EXPECT_EQ(innerCopy.Parent(), root.get());
  EXPECT_EQ(Ids(root->Children()), (std::vector<int>{1, 2, 3}));  // not a child of it
  EXPECT_EQ(VXGroupBase::NextSibling(&innerCopy), nullptr);
}

TEST_F(GroupTree, AssignmentReplacesChildren) {
  TestGroup other(9, u"O", u"od");
  Add(&other, 91);
  const int live = TestGroup::s_live;
  *a = other;  // A1 and A2 go, a clone of 91 comes
  EXPECT_EQ(TestGroup::s_live, live - 2 + 1);
  EXPECT_EQ(a->ID(), 9);
  EXPECT_EQ(a->Name(), CString(u"O"));
  EXPECT_EQ(a->Desc(), CString(u"od"));
  EXPECT_EQ(Ids(a->Children()), (std::vector<int>{91}));
  EXPECT_EQ(a->GetChild(91)->Parent(), a);
  EXPECT_EQ(a->Parent(), nullptr);  // the source's parent pointer

  VXGroupBase& self = *b;
  Add(b, 21);
  *b = self;
  EXPECT_EQ(Ids(b->Children()), (std::vector<int>{21}));
}

// The source may be a node of the target's own subtree: its clone is taken
// before the subtree goes.
TEST_F(GroupTree, AssignmentFromOwnDescendant) {
  Add(a1, 111, u"A11");
  *a = *a1;
  EXPECT_EQ(a->ID(), 11);
  EXPECT_EQ(a->Name(), CString(u"A1"));
  EXPECT_EQ(a->Parent(), root.get());  // still where it was
  ASSERT_EQ(Ids(a->Children()), (std::vector<int>{111}));
  EXPECT_EQ(a->Children()[0]->Parent(), a);
  EXPECT_EQ(root->FindGroup(111), a->Children()[0]);
  EXPECT_EQ(root->Levels(), 2);
}

}  // namespace
