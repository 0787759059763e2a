// The dimension filter over files of chosen sizes: the aspect-ratio table,
// every mode with orientation (rotations in the transforms) and mask, the
// scores of similar dimensions, and the stored record in all its versions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/query/QueryCacheTestSupport.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/query/RKQueryDimensions.h"

namespace {

using DimensionIds = std::vector<UINT>;

// Files 1..9; file 1 carries a quarter turn in its transforms.
const UINT kDimensionSizes[][2] = {{3000, 2000}, {1920, 1080}, {1000, 1000}, {1000, 1105}, {0, 100},
                                   {480, 640},   {639, 480},   {1050, 800},  {1000, 800}};

// Builds a catalogue of nine files whose stored dimensions are the rows of kDimensionSizes, so
// file n has row n - 1. The filters made by Filter() are handed the address of query_, so a test
// keeps the database alive for as long as it runs them.
class DimensionDatabase : public querycachetest::CacheDatabase {
 public:
  DimensionDatabase() : CacheDatabase(9), query_(&Manager()) {
    for (UINT id = 1; id <= 9; ++id) Dimensions(id, kDimensionSizes[id - 1][0], kDimensionSizes[id - 1][1]);
    // Only the transforms of file 1 change, its stored size stays 3000 x 2000. The orientation
    // tests therefore expect it among the upright files, while width and side bounds still see the
    // stored numbers.
    CRKFileTransform5 turn;
    CRKFileTransform5::STransform step;
    step.m_eType = CRKFileTransform5::STransform::eRotate;
    step.m_fAngle = 90;
    turn.Transforms().push_back(step);
    EXPECT_EQ(Engine().SetFileTransforms(1, &turn, false), 10001u);
  }
  CRKQueryDimensions Filter(const CRKQueryDimensions::SParams& params) { return CRKQueryDimensions(&query_, params); }
  CRKQuery& Query() { return query_; }

 private:
  CRKQuery query_;
};

// The codes are single bits, which lets the mask in the next test combine several ratios with a
// bitwise or. 2000 x 3000 gives the same code as 3000 x 2000, so the table ignores which side is
// longer.
TEST(RKQueryDimensions, AspectRatioTable) {
  struct Case {
    int width, height;
    UINT code;
    const char16_t* name;
  };
  // The rows probe the edges of the bands: 1.9 still counts as 16:9 and 1.91 is in no row; 1.1
  // still counts as 1:1, 1.105 and 1.108 fall in a gap, and 1.15 is 6:7. A width of 0 yields the
  // unknown code as well.
  const Case cases[] = {
      {3000, 2000, 1, u"3:2"}, {1920, 1080, 4, u"16:9"}, {1000, 1000, 32, u"1:1"}, {2000, 3000, 1, u"3:2"},
      {1000, 1105, 1024, nullptr},  // between the first two rows
      {0, 100, 1024, nullptr},      {1150, 1000, 16, u"6:7"}, {1250, 1000, 8, u"5:4"}, {1333, 1000, 2, u"4:3"},
      {1900, 1000, 4, u"16:9"},     {1910, 1000, 1024, nullptr}, {1000, 1108, 1024, nullptr}, {1100, 1000, 32, u"1:1"},
  };
  for (const Case& c : cases) {
    // The marker text shows whether the function wrote the pointer: for a ratio in no row it has
    // to stay as the caller set it.
    const char16_t* name = u"untouched";
    EXPECT_EQ(CRKQueryDimensions::CalculateAspectRatio(c.width, c.height, &name), c.code) << c.width << "x" << c.height;
    EXPECT_EQ(std::u16string(name), std::u16string(c.name ? c.name : u"untouched")) << c.width << "x" << c.height;
  }
  // The name is optional, so a null pointer is passed here and only the code, 1.5 giving 3:2, is
  // checked.
  EXPECT_EQ(CRKQueryDimensions::CalculateAspectRatio(1500, 1000, nullptr), CRKQueryDimensions::eAR3x2);
  // Looking up the name of the unknown code gives an empty text, whereas the calculation above
  // leaves the caller's pointer alone.
  EXPECT_EQ(std::u16string(CRKQueryDimensions::GetAspectRatioName(CRKQueryDimensions::eARUnknown)), u"");
  EXPECT_EQ(std::u16string(CRKQueryDimensions::GetAspectRatioName(CRKQueryDimensions::eAR6x7)), u"6:7");
}

TEST(RKQueryDimensions, ModesWithOrientationAndMask) {
  DimensionDatabase db;
  const CBitVector all = db.All();
  using P = CRKQueryDimensions::SParams;
  auto with = [](int mode, UINT orientation, UINT mask) {
    P p;
    p.Mode = mode;
    p.Orientation = orientation;
    p.AspectMask = mask;
    return p;
  };
  struct Case {
    const char* what;
    P params;
    DimensionIds expected;
  };
  // File 4 misses these bounds by its height alone, 1105 against 1100, and file 1 by its width of
  // 3000.
  P ranges = with(1, 0, 0);
  ranges.MinWidth = 900;
  ranges.MaxWidth = 2000;
  ranges.MaxHeight = 1100;
  P rangesLandscape = ranges;
  // Asking for landscape removes the square file 3 from the previous result and leaves 2, 8 and 9.
  rangesLandscape.Orientation = CRKCatalog::eOrientLandscape;
  P sizeClass = with(3, 0, 0);
  // File 6 passes although it is upright at 480 x 640, while file 7 with 639 x 480 is one pixel
  // short on its longer side and drops out.
  sizeClass.SizeClass = 120;
  P unknownClass = with(3, 0, 0);
  unknownClass.SizeClass = 125;  // means 400 x 400
  P longSide = with(4, 0, 0);
  // Only the lower bound is set. File 1 with a longer side of 3000 is still not expected and file
  // 2 with 1920 is, so the default upper bound takes part in the result.
  longSide.MinLongSide = 1000;
  P shortSide = with(5, 0, 0);
  // Both bounds are inclusive: files 6 and 7 have a shorter side of exactly 480, files 8 and 9 one
  // of exactly 800.
  shortSide.MinShortSide = 480;
  shortSide.MaxShortSide = 800;
  P longAndMask = longSide;
  // A file passes when its own code is one of the mask's bits, and the mask narrows the mode's
  // result. From the long side matches 2, 3, 4, 8 and 9 it removes 16:9, 1:1 and the file in no
  // row.
  longAndMask.AspectMask = CRKQueryDimensions::eAR4x3 | CRKQueryDimensions::eAR5x4;
  const Case cases[] = {
      {"nothing set", with(0, 0, 0), {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"ranges", ranges, {2, 3, 8, 9}},
      {"ranges, wider than tall", rangesLandscape, {2, 8, 9}},
      {"size class 120 both ways", sizeClass, {1, 2, 3, 4, 6, 8, 9}},
      {"unknown size class", unknownClass, {1, 2, 3, 4, 6, 7, 8, 9}},
      {"long side", longSide, {2, 3, 4, 8, 9}},
      {"short side", shortSide, {6, 7, 8, 9}},
      {"long side and 4:3 or 5:4", longAndMask, {8, 9}},
      {"ratio in no row", with(0, 0, CRKQueryDimensions::eARUnknown), {4, 5}},
      // File 1 is turned a quarter: taller than wide.
      {"taller than wide", with(0, CRKCatalog::eOrientPortrait, 0), {1, 4, 5, 6}},
      {"square", with(0, CRKCatalog::eOrientSquare, 0), {3}},
      {"taller and 3:2", with(0, CRKCatalog::eOrientPortrait, CRKQueryDimensions::eAR3x2), {1}},
      {"unknown mode", with(7, 0, 0), {}},
  };
  for (const Case& c : cases) {
    CRKQueryDimensions filter = db.Filter(c.params);
    CRKQueryBase::CResultSet out;
    // Run reports success even for the unknown mode, which shows only in its empty result.
    EXPECT_TRUE(filter.Run(out, nullptr, &all)) << c.what;
    EXPECT_EQ(querycachetest::Matches(out), c.expected) << c.what;
    // Without originals the matches are filed under key 0, and a filter that merely accepts gives
    // the full score.
    for (const auto& [key, entries] : out.Entries()) {
      EXPECT_EQ(key, 0u) << c.what;
      for (const auto& e : entries) EXPECT_EQ(e.Score, 100.0) << c.what;
    }
  }
  // Size classes leave the originals out.
  P classOf = with(3, 0, 0);
  classOf.SizeClass = 120;
  CRKQueryDimensions filter = db.Filter(classOf);
  CRKQueryBase::CResultSet out;
  // Files 1 and 2 both pass class 120 in the table above, so it is their being originals that
  // removes them here.
  const CBitVector originals = querycachetest::Set({1, 2});
  filter.Run(out, &originals, &all);
  EXPECT_EQ(querycachetest::Matches(out), (DimensionIds{3, 4, 6, 8, 9}));
}

TEST(RKQueryDimensions, SimilarDimensionsScores) {
  DimensionDatabase db;
  const CBitVector all = db.All();
  CRKQueryDimensions::SParams p;
  p.Mode = CRKQueryDimensions::eModeSimilar;
  struct Case {
    int tolerance;
    std::vector<CRKQueryBase::SResultEntry> expected;  // under the key of original 9 (1000 x 800)
  };
  // 1050 x 800 deviates 4.76 % in width: score 100. 3000 x 2000 deviates
  // 66.67 % and 60 %: |200 - 126.67| = 73.33. The deviations are added.
  const Case cases[] = {
      {10, {{100, 8}}},
      {5, {{100, 8}}},
      {4, {}},
  };
  // Each side has to stay within the tolerance by itself. File 3 has the same width as the
  // original but deviates 20 % in height, so even 10 does not admit it. File 8 deviates 50 / 1050
  // = 4.76 %, inside 5 and outside 4. The original is not listed under its own key.
  for (const Case& c : cases) {
    p.Tolerance = c.tolerance;
    CRKQueryDimensions filter = db.Filter(p);
    EXPECT_TRUE(filter.RequiresOriginals());
    CRKQueryBase::CResultSet out;
    const CBitVector originals = querycachetest::Set({9});
    EXPECT_TRUE(filter.Run(out, &originals, &all));
    ASSERT_EQ(out.Entries().count(9), 1u) << c.tolerance;  // the key even without a candidate
    EXPECT_EQ(out.Entries().at(9), c.expected) << c.tolerance;
  }
  // 70 is just wide enough for the 66.67 % by which the width of file 1 deviates, which makes a
  // score below 100 visible.
  p.Tolerance = 70;
  CRKQueryDimensions wide = db.Filter(p);
  CRKQueryBase::CResultSet out;
  const CBitVector originals = querycachetest::Set({9});
  wide.Run(out, &originals, &all);
  CRKQueryBase::SResultEntry entry;
  ASSERT_TRUE(out.GetEntry(9, 1, entry));
  // Two thirds of 100 has no exact binary form, so this score is compared with a small margin and
  // the capped one below exactly.
  EXPECT_NEAR(entry.Score, 200 - (200.0 / 3 + 60), 1e-9);
  ASSERT_TRUE(out.GetEntry(9, 2, entry));  // 1920 x 1080: 47.9 % and 25.9 %, sum under 100
  EXPECT_EQ(entry.Score, 100.0);
  EXPECT_FALSE(out.GetEntry(9, 5, entry));  // no width: no quotient
  // Without originals the mode gives nothing.
  CRKQueryBase::CResultSet none;
  wide.Run(none, nullptr, &all);
  EXPECT_TRUE(querycachetest::Matches(none).empty());
}

TEST(RKQueryDimensions, RecordBytesAndOlderVersions) {
  DimensionDatabase db;
  CRKQueryDimensions::SParams p;
  p.Mode = 4;
  p.Orientation = 2;
  p.AspectMask = 1024;
  p.SizeClass = 230;
  p.Tolerance = 15;
  p.MinWidth = 1;
  p.MaxWidth = 2;
  p.MinHeight = 3;
  p.MaxHeight = 4;
  p.MinLongSide = 5;
  p.MaxLongSide = 6;
  p.MinShortSide = 7;
  p.MaxShortSide = 8;
  CRKQueryDimensions filter = db.Filter(p);
  CRKMemFile head(false, 256, 256);
  // The qualified call runs the base class's Store instead of the override. That yields the common
  // head of the record alone, and its length tells where the version word begins.
  static_cast<CRKQueryBase&>(filter).CRKQueryBase::Store(&head);
  CRKMemFile file(false, 256, 256);
  filter.Store(&file);
  // The fields in the order of the record, not of the assignments above: the mask follows the
  // height bounds and the side bounds come last, because later versions append and leave the
  // earlier positions alone.
  const int fields[] = {4, 2, 230, 15, 1, 2, 3, 4, 1024, 5, 6, 7, 8};
  std::vector<BYTE> expected(head.GetBuffer(), head.GetBuffer() + static_cast<size_t>(head.GetFileSize()));
  // The version word, 3, with its low byte first.
  expected.push_back(3);
  expected.push_back(0);
  // Every field takes four bytes, lowest first: the mask 1024 becomes 0, 4, 0, 0.
  for (int v : fields)
    for (int b = 0; b < 4; ++b) expected.push_back(static_cast<BYTE>(static_cast<unsigned>(v) >> (8 * b)));
  EXPECT_EQ(std::vector<BYTE>(file.GetBuffer(), file.GetBuffer() + static_cast<size_t>(file.GetFileSize())), expected);

  // Version 1 stops before the mask, version 2 before the side bounds.
  for (WORD version : {WORD(1), WORD(2), WORD(3)}) {
    std::vector<BYTE> bytes = expected;
    const size_t at = static_cast<size_t>(head.GetFileSize());
    // Changing the low byte is enough, as the high byte of the version is already 0.
    bytes[at] = static_cast<BYTE>(version);
    // Version 1 keeps eight fields, 2 + 32 = 34 bytes after the head; version 2 keeps nine, 38
    // bytes; version 3 all thirteen, 54 bytes.
    const size_t keep = at + 2 + 4 * (version == 1 ? 8 : version == 2 ? 9 : 13);
    bytes.resize(keep);
    CRKMemFile in(false, 256, 256);
    in.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end, so the file is rewound before the filter reads from
    // it.
    in.Rewind();
    CRKQueryDimensions loaded(&db.Query());
    // The filter starts with the stored values already set. Fields an older record lacks must then
    // be reset by Load; if it merely skipped them, the old mask and side bounds would remain and
    // the comparison would fail.
    loaded.SetParams(p);
    loaded.Load(&in);
    CRKQueryDimensions::SParams want = p;
    if (version < 2) want.AspectMask = 0;
    if (version < 3) want.MinLongSide = 0, want.MaxLongSide = 1920, want.MinShortSide = 0, want.MaxShortSide = 1280;
    EXPECT_EQ(loaded.Params(), want) << version;
  }
}

}  // namespace
