// The category tree on real catalogue files: adding, moving, ordering,
// detaching and removing, checked in memory and after a fresh start; the
// error states and their events; names, dependencies and referrers; and
// damaged trees with cycles, which every walk must refuse instead of
// looping.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "testsupport/Watchdog.h"

namespace {

using catalogtest::SeenEvent;
using catalogtest::Utf8;

// A hang on a damaged tree must fail, not stall the run.
using GroupsWatchdog = testsupport::Watchdog;

// Reads the ids straight from the table through its own store, so the answer doesn't depend on
// what the catalogue holds in memory. They are sorted because callers compare them with ids
// converted from a bit vector, which come out ascending.
std::vector<UINT> GroupsStoredKeys(CRKSQLite& db) {
  CRKBlobStore store;
  EXPECT_EQ(store.Attach(u"b4trkc4", false, &db), 0);
  std::vector<UINT> keys;
  store.GetOids(keys);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// name:sequence, children in stored order in braces; a child whose parent
// field does not name the category that lists it is marked with '!'.
void GroupsRenderNode(CRKCatalog& catalog, UINT id, UINT parent, int depth, std::string& out) {
  CRKGroup5 group;
  // The depth limit ends the recursion should child lists form a loop. Depth starts at 0, so 21
  // levels are written and anything deeper, like an id that can't be looked up, becomes "?", which
  // then fails the string comparison.
  if (depth > 20 || catalog.LookupGroup(id, group) != 10001u) {
    out += "?";
    return;
  }
  out += Utf8(group.Name().GetString()) + ":" + std::to_string(group.SortSequence());
  // Top-level categories are rendered with parent 0. Events is added under 1 in one test and still
  // comes out without the mark, so its stored parent must read back as 0.
  if (group.Parent() != parent) out += "!";
  if (group.Children().empty()) return;
  out += "{";
  for (size_t i = 0; i < group.Children().size(); ++i) {
    if (i) out += ",";
    GroupsRenderNode(catalog, group.Children()[i], id, depth + 1, out);
  }
  out += "}";
}

std::string GroupsTree(CRKCatalog& catalog) {
  std::vector<UINT> top;
  EXPECT_EQ(catalog.GetTopLevelGroups(top), 10001u);
  std::string out;
  for (size_t i = 0; i < top.size(); ++i) {
    if (i) out += " ";
    GroupsRenderNode(catalog, top[i], 0, 0, out);
  }
  return out;
}

// A created catalogue (the three special categories) and categories added by name.
class CatalogGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.CreateFile().Catalog().Create();
    // Drops the events raised while the catalogue was created, so a test that reads the queue
    // starts from its own changes.
    db_.Queue().Forget();
  }
  CRKCatalog& Catalog() { return db_.Engine().Catalog(); }
  // Adds a category; its id, or 0 when refused.
  UINT Add(const char16_t* name, UINT parent, DWORD expected = 10001u, int sortSequence = 0) {
    // An id is used up even when the category is then refused, so later ids move on by one. A test
    // below relies on this with party + 2.
    const UINT oid = Catalog().GenerateGroupOID();
    CRKGroup5 group = testsupport::CatalogFixtureGroup(oid, name, 0, sortSequence, parent);
    EXPECT_EQ(Catalog().AddGroup(group), expected) << Utf8(name);
    // Depends on the expected code, not the actual one: if an add fails unexpectedly, the test is
    // marked as failed but still gets the unused id.
    return expected == 10001u ? oid : 0;
  }
  void Reopen() { db_.Reconnect().Catalog().Open(); }
  CRKGroup5 Group(UINT oid) {
    CRKGroup5 group;
    // A failed lookup doesn't stop the test; the caller goes on with whatever the lookup left in
    // the record. Tests that change the returned record hand it back through UpdateGroup.
    EXPECT_EQ(Catalog().LookupGroup(oid, group), 10001u) << oid;
    return group;
  }
  // The tree in memory, then after a fresh start, and the table holding
  // exactly the categories in memory.
  void ExpectTree(const std::string& expected, const std::string& step) {
    // The order matters: memory and table are compared before reopening, since afterwards memory
    // would merely reflect the table. The key check also catches a removed category whose row
    // stayed behind, which no rendered tree would show if nothing lists it any more.
    EXPECT_EQ(GroupsTree(Catalog()), expected) << step;
    CBitVector ids;
    Catalog().GetGroups(ids);
    std::vector<UINT> inMemory;
    ids.Convert(inMemory);
    EXPECT_EQ(GroupsStoredKeys(db_.Engine().DB()), inMemory) << step;
    Reopen();
    EXPECT_EQ(GroupsTree(Catalog()), expected) << step << " after reopening";
  }

  catalogtest::CatalogDatabase db_;
};

// Every step works on the tree the previous one left, so steps can't be reordered or dropped
// without rewriting the expected strings after them. The changes take the catalogue as a parameter
// because ExpectTree reopens it between steps.
TEST_F(CatalogGroups, ChangeStepsKeepParentsAndChildrenInStepAcrossReopening) {
  const std::string specials = "@Builder:-2 @Keywords:-3";
  const UINT events = Add(u"Events", 1);
  const UINT y2019 = Add(u"2019", events);
  const UINT y2020 = Add(u"2020", events);
  const UINT y2021 = Add(u"2021", events);
  const UINT summer = Add(u"Summer", y2019);
  const UINT people = Add(u"People", 0);
  const UINT anna = Add(u"Anna", people);
  struct Step {
    const char* what;
    std::function<DWORD(CRKCatalog&)> change;
    std::string tree;
  };
  // Reordering sorts the siblings, places the moved one, then numbers them from 1. For "reorder
  // after", Anna:0 and Y2020:0 sort as Anna, Y2020; putting Anna after Y2020 gives Y2020:1,
  // Anna:2. Children are also stored in the new order, while at the top level the sequences change
  // and the listing still shows Events before People. A sibling of 0 resets the sequences of the
  // children to 0 and keeps their stored order. A detached child goes to the top level with its
  // sequence, hence Anna:2.
  const Step steps[] = {
      {"added", nullptr, " Events:0{2019:0{Summer:0},2020:0,2021:0} People:0{Anna:0}"},
      {"move with a new name", [&](CRKCatalog& c) { return c.MoveGroup(y2020, people, u"Y2020"); },
       " Events:0{2019:0{Summer:0},2021:0} People:0{Anna:0,Y2020:0}"},
      {"move to the top level", [&](CRKCatalog& c) { return c.MoveGroup(anna, 1, nullptr); },
       " Events:0{2019:0{Summer:0},2021:0} People:0{Y2020:0} Anna:0"},
      {"move back under a parent", [&](CRKCatalog& c) { return c.MoveGroup(anna, people, nullptr); },
       " Events:0{2019:0{Summer:0},2021:0} People:0{Y2020:0,Anna:0}"},
      // Siblings sort by sequence, then name: Anna, Y2020.
      {"reorder after", [&](CRKCatalog& c) { return c.ReorderGroup(anna, y2020, false); },
       " Events:0{2019:0{Summer:0},2021:0} People:0{Y2020:1,Anna:2}"},
      {"reorder before", [&](CRKCatalog& c) { return c.ReorderGroup(y2021, y2019, true); },
       " Events:0{2021:1,2019:2{Summer:0}} People:0{Y2020:1,Anna:2}"},
      // Top level: the special categories keep their negative sequences.
      {"reorder the top level", [&](CRKCatalog& c) { return c.ReorderGroup(people, events, true); },
       " Events:2{2021:1,2019:2{Summer:0}} People:1{Y2020:1,Anna:2}"},
      {"reset the order", [&](CRKCatalog& c) { return c.ReorderGroup(events, 0, false); },
       " Events:2{2021:0,2019:0{Summer:0}} People:1{Y2020:1,Anna:2}"},
      {"reset the top level", [&](CRKCatalog& c) { return c.ReorderGroup(1, 0, false); },
       " Events:0{2021:0,2019:0{Summer:0}} People:0{Y2020:1,Anna:2}"},
      {"remove a subtree", [&](CRKCatalog& c) { return c.RemoveGroup(events); }, " People:0{Y2020:1,Anna:2}"},
      {"detach a child", [&](CRKCatalog& c) { return c.RemoveGroupChild(people, anna); },
       " People:0{Y2020:1} Anna:2"},
  };
  for (const Step& step : steps) {
    // The first step has no change; it checks the tree as the adds above built it.
    if (step.change) {
      EXPECT_EQ(step.change(Catalog()), 10001u) << step.what;
    }
    ExpectTree(specials + step.tree, step.what);
  }
  // The root is never renumbered either.
  EXPECT_EQ(Group(1).SortSequence(), -1);
  // Removing Events must take its descendants along, Summer two levels down included. 2020 isn't
  // in this list because it had been moved under People before the removal and so survived.
  for (const UINT gone : {events, y2019, y2021, summer}) {
    CRKGroup5 group;
    EXPECT_EQ(Catalog().LookupGroup(gone, group), 10020u) << gone;
  }
}

TEST_F(CatalogGroups, ListingsWalkTheTreeDepthFirstInStoredOrder) {
  const UINT events = Add(u"Events", 0);
  const UINT b = Add(u"B", events);
  // A is added after B on purpose: a listing sorted by name would put it first, while the stored
  // order keeps B and its child BB ahead of it.
  const UINT a = Add(u"A", events);
  const UINT bb = Add(u"BB", b);
  const UINT people = Add(u"People", 0);
  CRKCatalog& catalog = Catalog();
  std::vector<UINT> list;
  EXPECT_EQ(catalog.GetGroups(list), 10001u);
  EXPECT_EQ(list, (std::vector<UINT>{1, 2, 3, events, b, bb, a, people}));
  // Appended to what the list holds; a category already there is a cycle.
  list = {people};
  EXPECT_EQ(catalog.GetGroupChildrenRecursive(events, list), 10001u);
  EXPECT_EQ(list, (std::vector<UINT>{people, b, bb, a}));
  // The walk from Events reaches B and then BB, which the list already holds, so it is reported as
  // a cycle. A list must therefore not contain descendants of the category when it is passed in.
  list = {bb};
  EXPECT_EQ(catalog.GetGroupChildrenRecursive(events, list), 15014u);
  EXPECT_EQ(catalog.GetGroupChildrenRecursive(999, list), 10020u);
  CBitVector parents;
  // Unlike the list above, the bit vector is replaced, not added to: the People bit set here is
  // gone from the result. The result holds the ancestors Events and B, but not BB itself.
  parents.Set(people, 32);
  EXPECT_EQ(catalog.GetGroupParentsRecursive(bb, parents), 10001u);
  std::vector<UINT> ids;
  parents.Convert(ids);
  EXPECT_EQ(ids, (std::vector<UINT>{events, b}));
  EXPECT_EQ(catalog.GetGroupParentsRecursive(999, parents), 10020u);
}

// A negative sequence among positive ones: the siblings come out in one
// order whatever order they were stored in.
TEST_F(CatalogGroups, ReorderingSortsSiblingsTheSameWayInAnyStoredOrder) {
  struct Sibling {
    const char16_t* name;
    int sequence;
  };
  // Three rotations of the same siblings. With D added at 0, the sorted order is B:-1, D:0, C:3,
  // A:5, and D already stands before C. Numbering then skips the negative B and gives D:1, C:2,
  // A:3, whichever rotation was stored.
  const std::vector<std::vector<Sibling>> storedOrders{
      {{u"A", 5}, {u"B", -1}, {u"C", 3}}, {{u"B", -1}, {u"C", 3}, {u"A", 5}}, {{u"C", 3}, {u"A", 5}, {u"B", -1}}};
  for (size_t i = 0; i < storedOrders.size(); ++i) {
    const UINT parent = Add((u"P" + std::u16string(1, char16_t(u'0' + i))).c_str(), 0);
    UINT c = 0;
    for (const Sibling& s : storedOrders[i]) {
      const UINT oid = Add(s.name, parent, 10001u, s.sequence);
      // C stands at a different position in each rotation, so its id is picked up by name for the
      // reorder call.
      if (s.name[0] == u'C') c = oid;
    }
    const UINT d = Add(u"D", parent);
    ASSERT_EQ(Catalog().ReorderGroup(d, c, true), 10001u) << i;
    std::string order;
    GroupsRenderNode(Catalog(), parent, 0, 0, order);
    // Cuts off the parent's own name and sequence, since the name differs in each round.
    EXPECT_EQ(order.substr(order.find('{')), "{B:-1,D:1,C:2,A:3}") << i;
  }
}

TEST_F(CatalogGroups, AddingChecksNamesUnderTheParentAndMarksKeywords) {
  const UINT events = Add(u"Events", 0);
  Add(u"Events", 1);  // top-level names are not checked against one another
  const UINT party = Add(u"Party", events);
  // The same name under the same parent is refused with 10124. The lower-case "party" that follows
  // is accepted, so the comparison is case-sensitive.
  Add(u"Party", events, 10124u);
  Add(u"party", events);
  EXPECT_EQ(Group(events).Parent(), 0u);
  std::vector<UINT> top;
  Catalog().GetTopLevelGroups(top);
  // Both categories named Events are listed, one added with parent 0 and the other with parent 1:
  // either value puts a category at the top level.
  EXPECT_EQ(top, (std::vector<UINT>{2, 3, events, events + 1}));

  const UINT tag = Add(u"Animals", Catalog().GetTagGroup());
  const UINT subTag = Add(u"Cats", tag);
  // Cats hangs below Animals, not directly below the keyword category, so the flags must reach
  // deeper levels too. Together they are 0x28020, the value checked again after reopening.
  for (const UINT oid : {tag, subTag}) EXPECT_EQ(Group(oid).Flags(), 0x20000u | 0x8000u | 0x20u) << oid;
  EXPECT_EQ(Group(party).Flags(), 0u);
  // Kept across a fresh start.
  Reopen();
  EXPECT_EQ(Group(subTag).Flags(), 0x28020u);
  // The refused Party used up party + 1, which leaves party + 2 for the lower-case one.
  EXPECT_EQ(Group(events).Children(), (std::vector<UINT>{party, party + 2}));
}

TEST_F(CatalogGroups, RefusedChangesLeaveTheTreeAsItWas) {
  const UINT events = Add(u"Events", 0);
  const UINT y2019 = Add(u"2019", events);
  const UINT summer = Add(u"Summer", y2019);
  const UINT people = Add(u"People", 0);
  const UINT anna = Add(u"Anna", people);
  // Taken once, before any refused change. Each case is compared with it in memory and after
  // reopening, so a partial change that reached only the table would show as well.
  const std::string tree = GroupsTree(Catalog());
  struct Case {
    const char* what;
    std::function<DWORD(CRKCatalog&)> change;
    DWORD expected;
  };
  // Two kinds of refusal: 10020 when an id is absent, protected or not related to the other one as
  // the call needs, and 15014 when a move would close a loop. Summer lies below 2019, which lies
  // below Events, so moving Events under Summer would make Events its own ancestor.
  const Case cases[] = {
      {"remove @All", [](CRKCatalog& c) { return c.RemoveGroup(1); }, 10020u},
      {"remove the builder", [](CRKCatalog& c) { return c.RemoveGroup(c.GetInteractiveGroup()); }, 10020u},
      {"remove an absent one", [](CRKCatalog& c) { return c.RemoveGroup(999); }, 10020u},
      {"reorder with a foreign sibling", [&](CRKCatalog& c) { return c.ReorderGroup(y2019, anna, true); }, 10020u},
      {"reorder top level with a child", [&](CRKCatalog& c) { return c.ReorderGroup(people, anna, false); }, 10020u},
      {"move to an absent parent", [&](CRKCatalog& c) { return c.MoveGroup(y2019, 999, u"X"); }, 10020u},
      {"move onto itself", [&](CRKCatalog& c) { return c.MoveGroup(y2019, y2019, nullptr); }, 15014u},
      {"move under its grandchild", [&](CRKCatalog& c) { return c.MoveGroup(events, summer, nullptr); }, 15014u},
      {"detach a child of another", [&](CRKCatalog& c) { return c.RemoveGroupChild(events, anna); }, 10020u},
      {"detach from an absent parent", [&](CRKCatalog& c) { return c.RemoveGroupChild(999, anna); }, 10020u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.change(Catalog()), c.expected) << c.what;
    ExpectTree(tree, c.what);
  }
  // The move to the absent parent also carried the new name "X"; a refused move must not leave the
  // rename behind.
  EXPECT_EQ(Group(y2019).Name(), CString(u"2019"));
}

TEST_F(CatalogGroups, ErrorStatesRaiseOneEventPerChangeAndClearTogether) {
  const UINT a = Add(u"A", 0);
  const UINT b = Add(u"B", 0);
  const UINT c = Add(u"C", a);
  // Adding the three categories may have queued events, so the queue is emptied before the first
  // error state is set.
  db_.Queue().Forget();
  CRKCatalog& catalog = Catalog();
  EXPECT_EQ(catalog.SetGroupError(a, true), 10001u);
  EXPECT_EQ(catalog.SetGroupError(a, true), 10001u);  // no change, no event
  EXPECT_EQ(catalog.SetGroupError(b, true), 10001u);
  EXPECT_TRUE(Group(a).InError());
  // While suppressed nothing changes and nothing is raised; the count
  // cannot go below 0.
  catalog.SetIgnoreGroupError(true);
  // A suppressed call still returns 10001, so a caller can't tell from the code that nothing was
  // changed.
  EXPECT_EQ(catalog.SetGroupError(c, true), 10001u);
  EXPECT_EQ(catalog.SetGroupError(a, false), 10001u);
  catalog.SetIgnoreGroupError(false);
  // The suppression count goes 1, 0, 0, 1 through the calls up to the next SetGroupError. If this
  // second release took it to -1, the following call would only bring it back to 0, and C would
  // then be set and raise an event.
  catalog.SetIgnoreGroupError(false);
  catalog.SetIgnoreGroupError(true);  // back to 1, not to 0
  EXPECT_EQ(catalog.SetGroupError(c, true), 10001u);
  catalog.SetIgnoreGroupError(false);
  EXPECT_FALSE(Group(c).InError());
  EXPECT_TRUE(Group(a).InError());
  EXPECT_EQ(catalog.SetGroupError(c, true), 10001u);
  // Clearing one clears all, each with its own event.
  EXPECT_EQ(catalog.SetGroupError(b, false), 10001u);
  EXPECT_EQ(catalog.SetGroupError(999, true), 10020u);
  // The last field is 1 for a state set and 0 for one cleared. Clearing B raises B's event first,
  // then those of A and C. Neither the repeated set of A, nor the suppressed calls, nor the absent
  // id 999 adds an entry.
  const std::vector<SeenEvent> expected{{10000, 502, a, 1},  {10000, 502, b, 1}, {10000, 502, c, 1},
                                        {10000, 502, b, 0},  {10000, 502, a, 0}, {10000, 502, c, 0}};
  std::vector<SeenEvent> errors;
  for (const SeenEvent& e : db_.Queue().Seen())
    if (e.code == 502) errors.push_back(e);
  EXPECT_EQ(errors, expected);
  for (const UINT oid : {a, b, c}) EXPECT_FALSE(Group(oid).InError()) << oid;
}

CRKGroup5::SExpr GroupsElement(int type, UINT id) {
  CRKGroup5::SExpr e;
  e.Type = type;
  e.Id = id;
  return e;
}

TEST_F(CatalogGroups, NamesAliasesReferrersAndDependencies) {
  const UINT events = Add(u"Events", 0);
  const UINT byYear = Add(u"By year", events);
  const UINT y2019 = Add(u"2019", byYear);
  const UINT other = Add(u"Other", 0);
  const UINT chain = Add(u"Chain", 0);
  CRKCatalog& catalog = Catalog();
  {
    CRKGroup5 automatic = Group(byYear);
    automatic.Flags() |= CRKGroup5::eFlagDDAuto;
    ASSERT_EQ(catalog.UpdateGroup(automatic), 10001u);
  }
  struct NameCase {
    LPCWSTR separator;
    bool skipAutomatic;
    const char* expected;
  };
  // Without a separator the names are joined by '|'. "By year" was given the automatic flag above,
  // so the third case leaves it out of the path.
  for (const NameCase& n : {NameCase{nullptr, false, "Events|By year|2019"}, NameCase{u" / ", false, "Events / By year / 2019"},
                            NameCase{nullptr, true, "Events|2019"}}) {
    CString name;
    EXPECT_EQ(catalog.GetFullGroupName(y2019, name, n.separator, n.skipAutomatic), 10001u);
    EXPECT_EQ(Utf8(name.GetString()), n.expected);
  }
  CString name;
  EXPECT_EQ(catalog.GetFullGroupName(999, name), 10020u);
  // Lookup by name needs the full path with the same '|', automatic levels included. It is
  // case-sensitive, and a last name alone finds nothing; 0 stands for not found.
  EXPECT_EQ(catalog.LookupGroup(CString(u"Events|By year|2019")), y2019);
  EXPECT_EQ(catalog.LookupGroup(CString(u"events|By year|2019")), 0u);
  EXPECT_EQ(catalog.LookupGroup(CString(u"2019")), 0u);
  // Starts at a value the category doesn't have, so a call that left it untouched would fail the
  // check for -3.
  int sequence = 7;
  EXPECT_EQ(catalog.GetGroupSortInfo(catalog.GetTagGroup(), sequence, name), 10001u);
  EXPECT_EQ(sequence, -3);
  EXPECT_EQ(name, CString(u"@Keywords"));

  // Other refers to 2019 and to folder 5; Chain to Other; an alias shows Events.
  CRKGroup5 record = Group(other);
  record.StackExpr() = {GroupsElement(CRKGroup5::eExprGroup, y2019), GroupsElement(CRKGroup5::eExprFolder, 5),
                        GroupsElement(1024, 0)};
  ASSERT_EQ(catalog.UpdateGroup(record), 10001u);
  record = Group(chain);
  record.StackExpr() = {GroupsElement(CRKGroup5::eExprGroup, other), GroupsElement(CRKGroup5::eExprCollection, 9)};
  record.Alias() = events;
  ASSERT_EQ(catalog.UpdateGroup(record), 10001u);
  std::vector<UINT> list;
  // Only direct references count: Chain names Other, which names 2019, yet Chain isn't in the
  // result.
  EXPECT_EQ(catalog.GetGroupReferrers(y2019, CRKGroup5::eRefGroup, list), 10001u);
  EXPECT_EQ(list, std::vector<UINT>{other});
  // Asks for the same id as a folder. The formulas name 2019 as a category, so nothing matches,
  // and the entry left in the list by the previous call must be cleared.
  EXPECT_EQ(catalog.GetGroupReferrers(y2019, CRKGroup5::eRefFolder, list), 10001u);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(Group(other).HasReference(5, CRKGroup5::eRefFolder));
  EXPECT_FALSE(Group(other).HasReference(5, CRKGroup5::eRefGroup));
  EXPECT_TRUE(Group(chain).HasReference(1, CRKGroup5::eRefCollection));  // 1: any collection
  EXPECT_FALSE(Group(chain).HasReference(8, CRKGroup5::eRefCollection));
  EXPECT_EQ(catalog.GetGroupAliases(events, list), 10001u);
  EXPECT_EQ(list, std::vector<UINT>{chain});
  EXPECT_EQ(catalog.GetGroupAliases(999, list), 10020u);

  struct DependsCase {
    UINT a, b;
    bool expected;
  };
  // Through descendants, through a formula, through a formula naming a
  // category whose own formula names the target, and not backwards.
  for (const DependsCase& d : {DependsCase{events, y2019, true}, DependsCase{other, y2019, true},
                               DependsCase{chain, y2019, true}, DependsCase{y2019, events, false},
                               DependsCase{y2019, other, false}, DependsCase{events, other, false}}) {
    // Starts as the opposite of the expected answer, so a call that returns 10001 without writing
    // the result fails.
    bool depends = !d.expected;
    EXPECT_EQ(catalog.GroupDependsOn(d.a, d.b, depends), 10001u) << d.a << " " << d.b;
    EXPECT_EQ(depends, d.expected) << d.a << " " << d.b;
  }
  // A formula under Events naming Other makes Events depend on 2019's referrer.
  record = Group(y2019);
  record.StackExpr() = {GroupsElement(CRKGroup5::eExprGroup, other)};
  ASSERT_EQ(catalog.UpdateGroup(record), 10001u);
  bool depends = false;
  // The path is Events, By year, 2019, then Other through the new formula, so the answer is now
  // true where the last case above had false. Other's formula names 2019 as well, which closes a
  // loop, but the target is reached before the walk has to go round it, hence 10001 and not 15014.
  EXPECT_EQ(catalog.GroupDependsOn(events, other, depends), 10001u);
  EXPECT_TRUE(depends);
  EXPECT_FALSE(Group(1).HasGroupReference(catalog, y2019));
}

// Trees written straight into the table: 4 -> 5 -> 6 -> 5 through the child
// lists, and 7 and 8 each the other's parent (and child).
enum class GroupsDamage { kChildCycle, kParentCycle };

// Writes the records directly because the catalogue's own calls refuse to build such trees. It
// must run before the catalogue is opened on the file. A failed ASSERT here ends just this helper,
// and the calling test carries on.
void GroupsWriteDamaged(CRKSQLite& db, GroupsDamage damage) {
  testsupport::CatalogTables tables(db);
  ASSERT_EQ(tables.PutHeader(0, 0, 8), 0);
  testsupport::PutSpecialGroups(tables);
  if (damage == GroupsDamage::kChildCycle) {
    CRKGroup5 top = testsupport::CatalogFixtureGroup(4, u"Top", 0, 0);
    top.Children() = {5};
    CRKGroup5 five = testsupport::CatalogFixtureGroup(5, u"Five", 0, 0, 4);
    five.Children() = {6};
    CRKGroup5 six = testsupport::CatalogFixtureGroup(6, u"Six", 0, 0, 5);
    six.Children() = {5};
    // Adds a second loop, through a formula: walking down from 4 reaches 6, whose formula leads
    // back to 4.
    six.StackExpr() = {GroupsElement(CRKGroup5::eExprGroup, 4)};
    for (const CRKGroup5* g : {&top, &five, &six}) ASSERT_EQ(tables.Put(*g), 0);
  } else {
    // Neither 7 nor 8 has a top-level parent, so no walk down from the top level leads to them;
    // they have to be addressed by id.
    CRKGroup5 seven = testsupport::CatalogFixtureGroup(7, u"Seven", 0, 0, 8);
    seven.Children() = {8};
    CRKGroup5 eight = testsupport::CatalogFixtureGroup(8, u"Eight", 0, 0, 7);
    eight.Children() = {7};
    for (const CRKGroup5* g : {&seven, &eight}) ASSERT_EQ(tables.Put(*g), 0);
  }
  // A sound top-level category beside the damage.
  ASSERT_EQ(tables.Put(testsupport::CatalogFixtureGroup(9, u"Sound", 0, 0)), 0);
}

TEST(CatalogGroupsDamaged, EveryWalkStopsAtACycleWith15014) {
  for (const GroupsDamage damage : {GroupsDamage::kChildCycle, GroupsDamage::kParentCycle}) {
    catalogtest::CatalogDatabase db;
    GroupsWriteDamaged(db.CreateFile().DB(), damage);
    // Reconnecting after the rows are written makes the catalogue load the damaged tree from the
    // table.
    CRKCatalog& catalog = db.Reconnect().Catalog();
    catalog.Open();
    // The walks start at 4 or 7, and the second move below uses 6 or 8, a category further along
    // the same loop.
    const UINT at = damage == GroupsDamage::kChildCycle ? 4 : 7;
    const UINT inside = damage == GroupsDamage::kChildCycle ? 6 : 8;
    struct Walk {
      const char* what;
      std::function<DWORD()> walk;
    };
    std::vector<Walk> walks{
        {"children", [&] { std::vector<UINT> l; return catalog.GetGroupChildrenRecursive(at, l); }},
        {"depends", [&] { bool d = false; return catalog.GroupDependsOn(at, 9, d); }},
        {"formula", [&] { bool r = false; CRKGroup5 g; catalog.LookupGroup(at, g); return g.HasGroupReference(catalog, 9, r); }},
        {"remove", [&] { return catalog.RemoveGroup(at); }},
    };
    // The extra walks depend on the damage. With the child loop the parent links 6, 5, 4 still end
    // at the top level, so walks upwards would finish, while the full listing runs into the loop.
    // With the parent loop it is the walks upwards that go round.
    if (damage == GroupsDamage::kChildCycle) {
      walks.push_back({"all in tree order", [&] { std::vector<UINT> l; return catalog.GetGroups(l); }});
    } else {
      walks.push_back({"parents", [&] { CBitVector b; return catalog.GetGroupParentsRecursive(at, b); }});
      walks.push_back({"full name", [&] { CString n; return catalog.GetFullGroupName(at, n); }});
    }
    for (const Walk& w : walks) {
      // Each walk gets a watchdog of its own, which ends with the iteration, so a hang is tied to
      // the walk that caused it.
      GroupsWatchdog watchdog(w.what);
      EXPECT_EQ(w.walk(), 15014u) << w.what << " " << static_cast<int>(damage);
    }
    {
      GroupsWatchdog watchdog("lookup by name");
      // Lookup by name has no error code to return: a path inside the parent loop gives 0, the
      // same as a name that doesn't exist, which is the case with the child loop. The sound
      // category must still be found beside the damage.
      EXPECT_EQ(catalog.LookupGroup(CString(u"Seven|Eight")), 0u);
      EXPECT_EQ(catalog.LookupGroup(CString(u"Sound")), 9u);
      // Moving the damaged category anywhere is refused, and so is a move
      // under a category inside the damage.
      EXPECT_EQ(catalog.MoveGroup(at, 9, nullptr), 15014u);
      EXPECT_EQ(catalog.MoveGroup(inside, at, nullptr), 15014u);
    }
    // Nothing was removed.
    EXPECT_EQ(catalog.NumberOfGroups(), damage == GroupsDamage::kChildCycle ? 7u : 6u);
    EXPECT_EQ(GroupsStoredKeys(db.Engine().DB()).size(), catalog.NumberOfGroups());
  }
}

// A formula naming a category whose descendant names the first one back.
TEST_F(CatalogGroups, FormulaCyclesAreFoundWithoutLooping) {
  // The loop runs from A's formula to B, down to B child, and from its formula back to A. The
  // child lists themselves are sound. Target is tied to none of them, so a search for it has to go
  // all the way round.
  const UINT a = Add(u"A", 0);
  const UINT b = Add(u"B", 0);
  const UINT bChild = Add(u"B child", b);
  const UINT target = Add(u"Target", 0);
  CRKCatalog& catalog = Catalog();
  CRKGroup5 record = Group(a);
  record.StackExpr() = {GroupsElement(CRKGroup5::eExprGroup, b)};
  ASSERT_EQ(catalog.UpdateGroup(record), 10001u);
  record = Group(bChild);
  record.StackExpr() = {GroupsElement(CRKGroup5::eExprGroup, a)};
  ASSERT_EQ(catalog.UpdateGroup(record), 10001u);
  GroupsWatchdog watchdog("formula cycle");
  bool refers = false;
  EXPECT_EQ(Group(a).HasGroupReference(catalog, target, refers), 15014u);
  // This form returns just a bool and can't report the cycle, so it answers true although A never
  // reaches Target. A caller that must tell a real reference from a damaged one needs the form
  // above with the result code.
  EXPECT_TRUE(Group(a).HasGroupReference(catalog, target));
  bool depends = false;
  EXPECT_EQ(catalog.GroupDependsOn(a, target, depends), 15014u);
  // A plain reference is still answered.
  EXPECT_EQ(Group(a).HasGroupReference(catalog, bChild, refers), 10001u);
  EXPECT_TRUE(refers);
}

}  // namespace
