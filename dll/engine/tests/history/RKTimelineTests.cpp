// The timeline's nodes and its empty tree: the key order (week nodes by
// their own week number), splitting dates, display names, the stored form
// of versions 2 and 1, copies, a set's members as ids, and the timeline's
// life in the engine.
#include "engine/history/RKTimeline.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "dll/engine/tests/support/RecordStreamTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "win32/TextConv.h"

namespace {

using Key = CRKTimelineNode::SKey;

TEST(RKTimelineNode, KeyOrder) {
  struct Case {
    // A key is written as type, year, value, month, week. The types used below include 2 for a
    // year, 5 for a month, 6 for a week and 7 for a day.
    Key a, b;
    bool less;
  };
  // Keys that count as equal are shown by two rows, one each way round, both false. For weeks the
  // value is passed over: week 5 with value 9 comes before week 6 with value 1.
  const Case cases[] = {
      {{2, 2024, 0, 0, 0}, {3, 2000, 1, 0, 0}, true},   // type first
      {{5, 2023, 12, 0, 0}, {5, 2024, 1, 0, 0}, true},  // then year
      {{5, 2024, 3, 0, 0}, {5, 2024, 4, 0, 0}, true},   // then value
      {{5, 2024, 4, 0, 0}, {5, 2024, 3, 0, 0}, false},
      {{7, 2024, 60, 0, 0}, {7, 2024, 60, 0, 9}, false},  // week counts on week nodes only
      {{7, 2024, 60, 0, 9}, {7, 2024, 60, 0, 0}, false},
      // Weeks: their own week number, not the ISO week in value, then month.
      {{6, 2024, 9, 1, 5}, {6, 2024, 1, 1, 6}, true},
      {{6, 2024, 1, 1, 6}, {6, 2024, 9, 1, 5}, false},
      {{6, 2024, 5, 1, 5}, {6, 2024, 5, 2, 5}, true},   // a week in two months
      {{6, 2024, 5, 1, 5}, {6, 2024, 22, 1, 5}, false},  // same key whatever value
      {{6, 2024, 22, 1, 5}, {6, 2024, 5, 1, 5}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a < c.b, c.less) << c.a.type << " " << c.a.value << " " << c.a.week << " / " << c.b.value;
    // The nodes must sort just as their keys do. Comparing them needs no timeline, hence the null.
    CRKTimelineNode x(nullptr), y(nullptr);
    x.Set(c.a);
    y.Set(c.b);
    EXPECT_EQ(x < y, c.less);
  }
}

TEST(RKTimelineNode, PartDTSplitsDates) {
  struct Case {
    COleDateTime date;
    bool sundayFirst;
    CRKTimelineNode::SDTParts parts;
  };
  // The parts are zero, year, half-year, quarter, month, week, ISO week, day, day of year and day
  // of week. Week counts from the year's first Sunday or Monday, and days before it are in week 0:
  // Monday 1 January 2024 gives 0 with Sunday first and 1 with Monday first. The ISO week can
  // belong to the neighbouring year while the year stays the calendar's: 31 December 2024 gives
  // ISO week 1 with year 2024. Day of week is 1 for Sunday under either setting.
  const Case cases[] = {
      {COleDateTime(2024, 1, 1, 10, 0, 0), true, {0, 2024, 1, 1, 1, 0, 1, 1, 1, 2}},
      {COleDateTime(2024, 1, 1, 10, 0, 0), false, {0, 2024, 1, 1, 1, 1, 1, 1, 1, 2}},
      {COleDateTime(2023, 1, 1, 0, 0, 0), true, {0, 2023, 1, 1, 1, 1, 52, 1, 1, 1}},
      {COleDateTime(2023, 1, 1, 0, 0, 0), false, {0, 2023, 1, 1, 1, 0, 52, 1, 1, 1}},
      {COleDateTime(2021, 7, 4, 0, 0, 0), true, {0, 2021, 2, 3, 7, 27, 26, 4, 185, 1}},
      {COleDateTime(2024, 12, 31, 23, 59, 0), true, {0, 2024, 2, 4, 12, 52, 1, 31, 366, 3}},
      {COleDateTime(2024, 12, 31, 23, 59, 0), false, {0, 2024, 2, 4, 12, 53, 1, 31, 366, 3}},
  };
  for (const Case& c : cases) {
    CRKTimelineNode::SDTParts p;
    CRKTimelineNode::PartDT(c.date, c.sundayFirst, p);
    SCOPED_TRACE(testing::Message() << c.parts.year << "/" << c.parts.month << "/" << c.parts.day << " "
                                    << c.sundayFirst);
    EXPECT_EQ(p.zero, 0);
    EXPECT_EQ(p.year, c.parts.year);
    EXPECT_EQ(p.halfyear, c.parts.halfyear);
    EXPECT_EQ(p.quarter, c.parts.quarter);
    EXPECT_EQ(p.month, c.parts.month);
    EXPECT_EQ(p.week, c.parts.week);
    EXPECT_EQ(p.isoweek, c.parts.isoweek);
    EXPECT_EQ(p.day, c.parts.day);
    EXPECT_EQ(p.dayofyear, c.parts.dayofyear);
    EXPECT_EQ(p.dayofweek, c.parts.dayofweek);
  }
  // A date marked invalid is split without failing; -1 in the two day counts is what tells a
  // caller that there was no date.
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  CRKTimelineNode::SDTParts p;
  CRKTimelineNode::PartDT(invalid, true, p);
  EXPECT_EQ(p.dayofyear, -1);
  EXPECT_EQ(p.dayofweek, -1);
}

TEST(RKTimelineNode, DisplayNamesByType) {
  struct Case {
    Key key;
    const char16_t* name;
  };
  // A day's value is its day of the year, so the name has to be worked out with the key's year:
  // day 60 of 2024 is 31 + 29, hence 29 February, a Thursday. A week shows its value, here 9, and
  // not its own week number 8.
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, u""},          {{1, 2024, 3, 0, 0}, u""},
      {{2, 2024, 2024, 0, 0}, u"2024"}, {{3, 2024, 2, 0, 0}, u"2"},
      {{4, 2024, 3, 0, 0}, u"3"},       {{5, 2024, 3, 0, 0}, u"March"},
      {{6, 2024, 9, 2, 8}, u"9"},       {{7, 2024, 60, 0, 0}, u"29 Thursday"},
      {{7, 2023, 1, 0, 0}, u"01 Sunday"},
  };
  CRKTimeline timeline(nullptr);
  for (const Case& c : cases) {
    CRKTimelineNode node(&timeline);
    node.Set(c.key);
    EXPECT_EQ(node.GetName(), CString(c.name)) << c.key.type << " " << c.key.value;
  }
}

CRKTimelineNode TimelineSampleNode(CRKTimeline* timeline) {
  CRKTimelineNode node(timeline);
  node.ID() = 42;
  // Value 9, month 2 and week 8 all differ, so a stored form or a copy that mixes up two of them
  // shows in the tests below.
  node.Set({6, 2024, 9, 2, 8});
  node.Data().reserved = 0xA5;
  node.Data().icon = 3;
  node.Data().comment = u"ski";
  node.Data().files = CBitVector(std::vector<UINT>{5, 70});
  return node;
}

// The set is written by its own stream operator, so the expected bytes follow whatever layout
// CBitVector has; these tests fix only where the set stands in the record.
recordtest::Bytes TimelineBitVectorBytes(const CBitVector& files) {
  CRKMemFile mem;
  mem.Create(u"", false, 0, 0);
  mem << files;
  return streamtest::Contents(mem);
}

// The stored form without its week, led by the version.
recordtest::StoredBytes TimelineSampleBytes(WORD version, int type) {
  recordtest::StoredBytes b;
  // The order of the calls is the order in the record: W writes the version as a WORD, D a DWORD
  // and S a string. The four numbers from the type on are type, year, value and month.
  b.W(version).D(42).S(u"").S(u"").D(DWORD(type)).D(2024).D(9).D(2).D(0xA5).D(3).S(u"ski");
  b.Append(TimelineBitVectorBytes(CBitVector(std::vector<UINT>{5, 70})));
  return b;
}

TEST(RKTimelineNode, StoredFormAndBothVersionsBack) {
  const CRKTimelineNode node = TimelineSampleNode(nullptr);
  CRKMemFile mem;
  mem.Create(u"", false, 0, 0);
  ASSERT_TRUE(node.Store(&mem));
  recordtest::StoredBytes expected = TimelineSampleBytes(2, 6);
  // The week comes last, behind the files, so a version 1 record has the same layout up to that
  // point and simply ends there.
  expected.D(8);
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(mem)), streamtest::Hex(expected.b));

  // Store leaves the position behind the record, so Load would find nothing to read without this.
  mem.Rewind();
  CRKTimelineNode back(nullptr);
  ASSERT_TRUE(back.Load(&mem));
  EXPECT_EQ(back.ID(), 42);
  EXPECT_EQ(back.Data().key.type, 6);
  EXPECT_EQ(back.Data().key.year, 2024);
  EXPECT_EQ(back.Data().key.value, 9);
  EXPECT_EQ(back.Data().key.month, 2);
  EXPECT_EQ(back.Data().key.week, 8);
  EXPECT_EQ(back.Data().reserved, 0xA5u);
  EXPECT_EQ(back.Data().icon, 3);
  EXPECT_EQ(back.Data().comment, CString(u"ski"));
  EXPECT_FALSE(back.Data().files != node.Data().files);

  // Version 1 has no week: a week node takes its value, others keep 0.
  struct OldCase {
    int type;
    int week;
  };
  // The sample's value is 9, so a week node of version 1 gets week 9, while a day node with the
  // same value gets 0.
  for (const OldCase& c : {OldCase{6, 9}, OldCase{7, 0}}) {
    CRKMemFile old;
    streamtest::Fill(old, TimelineSampleBytes(1, c.type).b);
    CRKTimelineNode loaded(nullptr);
    // A week that no record holds: Load has to set the field even when the stored form lacks it,
    // or the 77 would still be there.
    loaded.Data().key.week = 77;
    ASSERT_TRUE(loaded.Load(&old));
    EXPECT_EQ(loaded.Data().key.type, c.type);
    EXPECT_EQ(loaded.Data().key.week, c.week);
    // Load must stop exactly at the end of the old record, neither leaving bytes over nor looking
    // for a week that is not stored.
    LONGLONG position = 0;
    old.GetFilePosition(position);
    EXPECT_EQ(position, old.GetFileSize());
  }
}

TEST(RKTimelineNode, CloneCopiesTheSubtreeAndAssignmentOnlyTheData) {
  CRKTimeline timeline(nullptr);
  CRKTimelineNode* month = new CRKTimelineNode(TimelineSampleNode(&timeline));
  month->Set({5, 2024, 2, 0, 0});
  // CreateInstance passes on the timeline but none of the data: the month has icon 3 and two
  // files, the new node icon -1 and no files.
  CRKTimelineNode* day = month->CreateInstance();
  EXPECT_EQ(day->Timeline(), &timeline);
  EXPECT_EQ(day->Data().icon, -1);
  EXPECT_TRUE(day->Data().files.IsEmpty());
  day->ID() = 43;
  day->Set({7, 2024, 60, 0, 0});
  month->AddChild(day, true);

  // Clone answers with the base class, and the caller owns the result. The copy keeps the id 42,
  // and its child is a new node with the same key, not the month's own day.
  std::unique_ptr<VXGroupBase> cloned(month->Clone());
  auto* copy = dynamic_cast<CRKTimelineNode*>(cloned.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ID(), 42);
  EXPECT_EQ(copy->Timeline(), &timeline);
  EXPECT_EQ(copy->Data().comment, CString(u"ski"));
  EXPECT_EQ(copy->Data().key.type, 5);
  ASSERT_EQ(copy->Children().size(), 1u);
  EXPECT_NE(copy->Children()[0], day);
  EXPECT_EQ(static_cast<CRKTimelineNode*>(copy->Children()[0])->Data().key.value, 60);

  CRKTimelineNode target(nullptr);
  target.ID() = 7;
  // Assignment takes over the timeline and the data but leaves the target's id at 7 and gives it
  // no children, so it cannot stand in for Clone where a sub-tree is needed.
  target = *month;
  EXPECT_EQ(target.ID(), 7);
  EXPECT_TRUE(target.Children().empty());
  EXPECT_EQ(target.Timeline(), &timeline);
  EXPECT_EQ(target.Data().key.value, 2);
  EXPECT_FALSE(target.Data().files != month->Data().files);
  delete month;
}

// A node's set is the union of its own and its sub-tree's, sized as the
// largest of them (or the output's, when that is larger); what the output
// held before stays in it. Sets of growing sizes, empty ones between.
TEST(RKTimelineNode, InnerCalculateUnitesTheSubtreeIntoTheOutput) {
  struct Case {
    const char* name;
    std::vector<std::vector<UINT>> days;  // under the one month
    std::vector<UINT> month;
    std::vector<UINT> before;
  } const cases[] = {
      {"nothing anywhere", {{}, {}}, {}, {}},
      {"growing days", {{1}, {40, 41}, {}, {300}, {5000}}, {}, {}},
      {"month and days", {{64}, {63}}, {2}, {}},
      {"output larger", {{3}}, {}, {9000, 4}},
      {"output only", {{}}, {}, {70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKTimelineNode month(nullptr);
    for (UINT id : c.month) month.Data().files.Set(id);
    CBitVector expected;
    for (UINT id : c.before) expected.Set(id);
    // The output starts with what it held before, and the expected set is built beside it by plain
    // unions, without InnerCalculate.
    CBitVector out = expected;
    expected |= month.Data().files;
    for (const std::vector<UINT>& ids : c.days) {
      CRKTimelineNode* day = month.CreateInstance();
      // AddChild comes after this line, so the days get the ids 1, 2, 3 and so on.
      day->ID() = static_cast<int>(month.Children().size()) + 1;
      for (UINT id : ids) day->Data().files.Set(id);
      if (!day->Data().files.IsEmpty()) expected |= day->Data().files;
      month.AddChild(day, true);
    }
    month.InnerCalculate(out);
    // The size is checked apart from the ids: with growing days the output starts empty and must
    // grow to hold 5000, while an output already holding 9000 must not shrink for a day with only
    // file 3.
    EXPECT_EQ(out.Size(), expected.Size());
    EXPECT_TRUE(out == expected) << plat::ToUtf8(out.AsString().GetString()) << " / "
                                 << plat::ToUtf8(expected.AsString().GetString());
    EXPECT_EQ(out.Count(), expected.Count());
  }
}

TEST(RKTimeline, ConstructedEmptyAndCloseEmptiesTheTree) {
  CRKEngine5 engine;
  // An engine that was only constructed has no timeline, so callers must allow for null here.
  EXPECT_EQ(engine.Timeline(), nullptr);
  engine.CreateTimelineForTesting();
  CRKTimeline* timeline = engine.Timeline();
  ASSERT_NE(timeline, nullptr);
  EXPECT_EQ(timeline->Engine(), &engine);
  CRKTimelineNode* root = timeline->Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->ID(), 0);
  EXPECT_EQ(root->Data().key.type, CRKTimelineNode::eRoot);
  EXPECT_EQ(root->Timeline(), timeline);
  EXPECT_TRUE(root->Children().empty());
  EXPECT_TRUE(timeline->Data().sundayFirst);
  EXPECT_EQ(timeline->Data().timelineId, 0);
  EXPECT_TRUE(timeline->Data().nodesByKey.empty());
  EXPECT_TRUE(timeline->Data().nodesById.empty());

  auto* year = new CRKTimelineNode(timeline);
  year->ID() = 1;
  year->Set({2, 2024, 2024, 0, 0});
  root->AddChild(year, true);
  // The node is entered in the tree and in both indexes, as Close has to empty all three; an entry
  // left in an index would lead to a node no longer in the tree.
  timeline->Data().nodesByKey[year->Data().key] = year;
  timeline->Data().nodesById[1] = year;
  timeline->Close();
  EXPECT_TRUE(root->Children().empty());
  EXPECT_TRUE(timeline->Data().nodesByKey.empty());
  EXPECT_TRUE(timeline->Data().nodesById.empty());
  // Close keeps the root object itself, so a pointer to it taken earlier still holds.
  EXPECT_EQ(timeline->Root(), root);

  // A tree left standing goes with the engine.
  root->AddChild(new CRKTimelineNode(timeline), true);
  // Asking a second time keeps the timeline already there instead of replacing it, so pointers to
  // it stay good.
  engine.CreateTimelineForTesting();
  EXPECT_EQ(engine.Timeline(), timeline);
}

}  // namespace
