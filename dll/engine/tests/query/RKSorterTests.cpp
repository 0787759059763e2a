// The sorter's orders of the relation manager: file names in logical order,
// capture times (the metadata date, else the modification time), a tag's
// stored values as texts or numbers; stable, reversible, and a list of one
// file left alone.
#include <gtest/gtest.h>

#include <vector>

#include "dll/engine/tests/support/RelationFindTestSupport.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"

namespace {

CRKSortDefinition SorterTestDefinition(int key, UINT id = 0, int valueKind = 0,
                                       CRKSortDefinition::EOrder order = CRKSortDefinition::eAscending) {
  CRKSortDefinition definition;
  CRKSortDefinition::SSortKey k;
  k.Key = key;
  k.Id = id;
  k.ValueKind = valueKind;
  k.Order = order;
  definition.Data().keys.push_back(k);
  return definition;
}

class RKSorterFiles : public ::testing::Test {
 protected:
  RKSorterFiles() : shoot({{12, 2, u"img10.jpg"}, {13, 2, u"IMG2.jpg"}, {14, 2, u"img1.jpg"}}) {
    const COleDateTime base = relationfindtest::Shoot::BaseTime();
    shoot.SetCaptureTime(1, COleDateTime(DATE(base) + 1));
    shoot.SetCaptureTime(3, COleDateTime(DATE(base) - 1));
    shoot.Exec(u"INSERT INTO md_tag (oid,id,tag) VALUES (950,'XMP-x','Value')");
    shoot.Exec(
        u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata) VALUES (1,950,'10','x'),(2,950,'9',''),(3,950,'100',''),"
        u"(5,950,'9','')");
  }
  std::vector<UINT> Sorted(std::vector<UINT> files, const CRKSortDefinition& definition, bool reverse = false,
                           DWORD expected = 10001) {
    CRKSorter sorter(&shoot.Engine());
    EXPECT_EQ(sorter.SortFiles(files, definition, 0, 0, reverse), expected);
    return files;
  }
  relationfindtest::Shoot shoot;
};

TEST_F(RKSorterFiles, ByEachKey) {
  struct Case {
    const char* label;
    CRKSortDefinition definition;
    std::vector<UINT> files;
    std::vector<UINT> expected;
  };
  const Case cases[] = {
      {"LogicalNames", SorterTestDefinition(22), {12, 13, 14}, {14, 13, 12}},
      // 3 a day early, 2 by its modification time, 1 a day late.
      {"CaptureTime", SorterTestDefinition(200), {1, 2, 3}, {3, 2, 1}},
      {"CaptureTimeDescending", SorterTestDefinition(200, 0, 0, CRKSortDefinition::eDescending), {3, 1, 2}, {1, 2, 3}},
      {"TagTexts", SorterTestDefinition(1000, 950, 0), {2, 1, 3}, {1, 3, 2}},
      // Raw texts where there are any: "x" for 1.
      {"TagRawTexts", SorterTestDefinition(1000, 950, 100), {1, 2, 3}, {3, 2, 1}},
      // Equal values keep their order (2 and 5); a file without a value comes first.
      {"TagNumbers", SorterTestDefinition(1000, 950, 10), {5, 3, 2, 1, 4}, {4, 5, 2, 1, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sorted(c.files, c.definition), c.expected) << c.label;
}

TEST_F(RKSorterFiles, ReverseTurnsTheResultRound) {
  EXPECT_EQ(Sorted({12, 13, 14}, SorterTestDefinition(22), true), (std::vector<UINT>{12, 13, 14}));
}

TEST_F(RKSorterFiles, AListOfOneStaysAndAnUnknownFileStopsTheSort) {
  EXPECT_EQ(Sorted({99}, SorterTestDefinition(22)), (std::vector<UINT>{99}));
  EXPECT_EQ(Sorted({}, SorterTestDefinition(22)), (std::vector<UINT>{}));
  EXPECT_EQ(Sorted({13, 99, 12}, SorterTestDefinition(22), false, 10020), (std::vector<UINT>{13, 99, 12}));
}

}  // namespace
