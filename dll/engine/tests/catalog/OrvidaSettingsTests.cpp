/*
 * Checks the defaults, the equality and the copying of COrvidaSettings through the record that
 * Properties() exposes. Each test starts from a default-constructed object, so the values fixed by
 * the first test are the baseline the others change. The equality table alters one member at a
 * time and compares both ways round. The copy test builds on that equality and looks at the
 * intensity weight separately, because equality passes over it.
 */
#include "engine/catalog/OrvidaSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

TEST(COrvidaSettings, DefaultsAreThoseTheComparisonStartsFrom) {
  const COrvidaSettings s;
  const COrvidaSettings::SData& d = s.Properties();
  EXPECT_EQ(d.MatchMode, 2);
  EXPECT_EQ(d.Option2, 0);
  EXPECT_EQ(d.MatchThreshold, 3.0);
  EXPECT_EQ(d.Flag4, 0);
  EXPECT_EQ(d.Value5, 1000.0);
  EXPECT_EQ(d.Flag6, 1);
  EXPECT_EQ(d.Option7, 100);
  EXPECT_EQ(d.Name, CString(u"Default"));
  EXPECT_EQ(d.Flag9, 1);
  EXPECT_EQ(d.ColorTolerance, 50);
  EXPECT_EQ(d.IntensityWeight, 35);
  EXPECT_EQ(d.ColorWeight, 45);
  EXPECT_EQ(d.UseCellWeights, 0);
  EXPECT_EQ(d.Flag16, 0);
  for (int i = 0; i < COrvidaSettings::kCells; ++i) {
    EXPECT_EQ(int{d.Cells[i].Value}, 0);  // copied out: the cell is packed
    EXPECT_EQ(short{d.Cells[i].Value2}, 0);
    EXPECT_EQ(d.Cells[i].Flag, 1);
    EXPECT_EQ(d.CellWeights[i], 100);
  }
}

TEST(COrvidaSettings, EqualityLeavesOutTheTwoWeights) {
  struct Case {
    const char* what;
    std::function<void(COrvidaSettings::SData&)> change;
    bool equal;
  };
  // A row expecting false works only if its value differs from the default: Option7 goes from 100
  // to 7, ColorTolerance from 50 to 51. The name row changes nothing but the case of Default, so
  // names compare case-sensitively here. Cells 0, 200 and 399 are changed in separate rows, which
  // catches a comparison that stops after the first cells.
  const Case cases[] = {
      {"nothing", [](COrvidaSettings::SData&) {}, true},
      {"weight 1", [](COrvidaSettings::SData& d) { d.IntensityWeight = 1; }, true},
      {"weight 2", [](COrvidaSettings::SData& d) { d.ColorWeight = 99; }, true},
      {"mode", [](COrvidaSettings::SData& d) { d.MatchMode = 3; }, false},
      {"integer 2", [](COrvidaSettings::SData& d) { d.Option2 = 1; }, false},
      {"tolerance", [](COrvidaSettings::SData& d) { d.MatchThreshold = 3.5; }, false},
      {"tolerance NaN", [](COrvidaSettings::SData& d) { d.MatchThreshold = std::nan(""); }, false},
      {"flag 4", [](COrvidaSettings::SData& d) { d.Flag4 = 1; }, false},
      {"value 5", [](COrvidaSettings::SData& d) { d.Value5 = 1.0; }, false},
      {"flag 6", [](COrvidaSettings::SData& d) { d.Flag6 = 0; }, false},
      {"integer 7", [](COrvidaSettings::SData& d) { d.Option7 = 7; }, false},
      {"name", [](COrvidaSettings::SData& d) { d.Name = u"default"; }, false},
      {"flag 9", [](COrvidaSettings::SData& d) { d.Flag9 = 0; }, false},
      {"cell value", [](COrvidaSettings::SData& d) { d.Cells[399].Value = 1; }, false},
      {"cell value 2", [](COrvidaSettings::SData& d) { d.Cells[0].Value2 = -1; }, false},
      {"cell flag", [](COrvidaSettings::SData& d) { d.Cells[200].Flag = 0; }, false},
      {"colour tolerance", [](COrvidaSettings::SData& d) { d.ColorTolerance = 51; }, false},
      {"use cell weights", [](COrvidaSettings::SData& d) { d.UseCellWeights = 1; }, false},
      {"cell weight", [](COrvidaSettings::SData& d) { d.CellWeights[17] = 99; }, false},
      {"flag 16", [](COrvidaSettings::SData& d) { d.Flag16 = 1; }, false},
  };
  const COrvidaSettings base;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each row keeps one row's change out of the next.
    COrvidaSettings changed;
    c.change(changed.Properties());
    EXPECT_EQ(changed == base, c.equal);
    EXPECT_EQ(base == changed, c.equal);
  }
  // NaN is unequal to itself, so an object holding it must differ even from itself; comparing raw
  // bytes or addresses would answer true.
  COrvidaSettings nan;
  nan.Properties().Value5 = std::nan("");
  EXPECT_FALSE(nan == nan);
}

TEST(COrvidaSettings, CopiesEqualTheirSource) {
  COrvidaSettings s;
  s.Properties().MatchMode = 7;
  s.Properties().Name = u"Faces";
  s.Properties().Cells[5].Value2 = 9;
  s.Properties().CellWeights[399] = 3;
  s.Properties().IntensityWeight = 12;
  const COrvidaSettings copy(s);
  const COrvidaSettings fromRecord(s.Properties());
  COrvidaSettings assigned;
  assigned = s;
  for (const COrvidaSettings* c : std::initializer_list<const COrvidaSettings*>{&copy, &fromRecord, &assigned}) {
    EXPECT_TRUE(*c == s);
    EXPECT_EQ(c->Properties().Name, CString(u"Faces"));
    // Needs its own check: the equality above would hold even if the copy had kept the default of
    // 35.
    EXPECT_EQ(c->Properties().IntensityWeight, 12);
  }
  // Assigning an object to itself must not lose its name or its cells.
  assigned = assigned;
  EXPECT_TRUE(assigned == s);
}

}  // namespace
