// The chart layouts over the program's own resource file: a new layout's
// values and defaults, the legend columns' range, a layout stored and
// loaded back equal, and the built-in layouts, the same 14 in the same
// order each time they are built.
#include "src/app/panes/RKChartLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// Checks what a chart layout holds when new, after parsing, after a save and load, and when built
// in. Each test starts the program in a process of its own, loads the resource file and only then
// makes its layouts, so the order in the test bodies matters: the expected names and defaults are
// those of a layout made after the load. Properties are read by id, as numbers, texts, fonts or
// the data value of the selected choice. Whole layouts are compared through the bytes they save to
// a memory file, which covers what Save writes and nothing else.
typedef CRKChartWnd::CChartLayout ChartLayoutTestLayout;

std::string ChartLayoutTestText(const CString& text) { return plat::ToUtf8(text.GetString()); }

// The program with the shipped resource file loaded.
bool ChartLayoutTestLoadShipped() {
  // The path is relative to the program's own folder, so the result does not depend on the working
  // directory.
  const auto shipped =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  // The reason for a failed load stays in this local; callers get only the bool. A path that could
  // not be converted ends the expression before it is dereferenced.
  CString error;
  return shipped && CRKResManager::Instance()->Load(CString(shipped->c_str()), error, false);
}

// A font as "face size style", so one string comparison covers all three parts: a bold DejaVu Sans
// of size 11 gives "DejaVu Sans 11 2". A missing or null property gives "(null)", which a failed
// expectation can print instead of crashing on the missing font.
std::string ChartLayoutTestFont(const ChartLayoutTestLayout& layout, int id) {
  const VXProperty* font = layout.VXPGetProperty(id);
  if (!font || font->IsNull()) return "(null)";
  return ChartLayoutTestText(font->GetFont().FaceName) + " " + std::to_string(font->GetFont().Size) + " " +
         std::to_string(font->GetFont().Style);
}

// The layout's stored record: equal records, equal layouts.
std::vector<BYTE> ChartLayoutTestRecord(ChartLayoutTestLayout& layout) {
  // Save writes at the file's position and Read goes on from there, hence the seek back to the
  // start before reading. The size is taken after the save, when the file is complete. The checks
  // are EXPECT because gtest's ASSERT macros return without a value and cannot stand in a function
  // that returns a vector. An empty record skips the read and comes back empty, which the
  // comparison below treats as a failure.
  CRKMemFile file;
  file.Create(u"", false, 0, 0);
  EXPECT_TRUE(layout.Save(&file));
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetFileSize()));
  file.Seek(0, CRKFile::eSeekBegin);
  if (!bytes.empty()) EXPECT_EQ(file.Read(bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
  return bytes;
}

// An empty left record is never equal, so two saves that both wrote nothing do not pass as equal
// layouts.
bool ChartLayoutTestEqual(ChartLayoutTestLayout& a, ChartLayoutTestLayout& b) {
  const std::vector<BYTE> left = ChartLayoutTestRecord(a);
  return !left.empty() && left == ChartLayoutTestRecord(b);
}

TEST(ChartLayout, ANewLayoutHoldsTheDefaultsOfEveryProperty) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(ChartLayoutTestLoadShipped());
  ChartLayoutTestLayout layout;
  EXPECT_EQ(layout.GetInt(ChartLayoutTestLayout::ePropCutOff), 20);
  EXPECT_FALSE(layout.GetBool(ChartLayoutTestLayout::ePropShowOther));
  EXPECT_EQ(layout.GetInt(ChartLayoutTestLayout::ePropLegendColumns), 0);
  // The substring starts as null, which is a different state from the empty strings of title and
  // tag.
  EXPECT_TRUE(layout.VXPGetProperty(ChartLayoutTestLayout::ePropSubstring)->IsNull());
  EXPECT_EQ(layout.GetString(ChartLayoutTestLayout::ePropTitle), CString());
  EXPECT_EQ(layout.GetString(ChartLayoutTestLayout::ePropTag), CString());
  EXPECT_EQ(ChartLayoutTestText(layout.OtherName()), "Other");
  EXPECT_EQ(ChartLayoutTestFont(layout, ChartLayoutTestLayout::ePropLegendFont), "Tahoma 8 0");
  EXPECT_EQ(ChartLayoutTestFont(layout, ChartLayoutTestLayout::ePropLabelFont), "Tahoma 8 0");
  EXPECT_EQ(ChartLayoutTestFont(layout, ChartLayoutTestLayout::ePropHeadlineFont), "Tahoma 18 0");
  // The choice the resource file marks, which the property grid offers as default too.
  const struct {
    // Pairs of a property id and the data value of the choice a new layout must have selected. The
    // ids are written as plain numbers, so renumbering the properties would break this table.
    int id;
    DWORD data;
  } choices[] = {{200, 0}, {700, 50}, {820, 0}, {1000, 10}, {5000, 110}, {5100, 100}, {5200, 10}, {5300, 10}, {6000, 20}};
  for (const auto& c : choices) {
    SCOPED_TRACE("property " + std::to_string(c.id));
    // No row expects 9999, so a lookup that falls back to it cannot pass for the 0 expected of
    // properties 200 and 820.
    EXPECT_EQ(layout.GetSelectedStringChoice(c.id, 9999), c.data);
    const VXProperty* property = layout.VXPGetProperty(c.id);
    // Both asserts guard what follows: the default is read only if there is one, and its first
    // entry only if the list has exactly one.
    ASSERT_TRUE(property->Template()->HasDefault());
    const auto& defaults = property->Template()->Default();
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_TRUE(defaults[0].Choices == property->Data()[0].Choices);
  }
  const VXProperty* tag = layout.VXPGetProperty(ChartLayoutTestLayout::ePropTag);
  // The options are compared as a whole value, so one more option set on the tag fails here as
  // well.
  EXPECT_EQ(tag->Template()->Properties().Options, 0x8000u);
  EXPECT_TRUE(layout.VXPGetProperty(ChartLayoutTestLayout::ePropDefaultCharts)->Template()->IsInternal());
  EXPECT_EQ(ChartLayoutTestText(layout.VXPGetProperty(ChartLayoutTestLayout::ePropSortMode)->Template()->Properties().Name),
            "Sort order");
}

TEST(ChartLayout, LegendColumnsStayWithinTheTemplatesRange) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(ChartLayoutTestLoadShipped());
  ChartLayoutTestLayout layout;
  // A pointer into the layout, so what is parsed below changes the layout's own property and the
  // layout has to outlive it.
  VXProperty* columns = layout.VXPGetProperty(ChartLayoutTestLayout::ePropLegendColumns);
  const struct {
    const char16_t* text;
    __int64 value;
  } cases[] = {{u"0", 0}, {u"7", 7}, {u"99", 99}, {u"100", 99}, {u"-1", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.text));
    // The text is parsed straight into the property's first value. Text out of range still parses
    // successfully and is moved to the nearest limit: "100" gives 99 and "-1" gives 0. The cases
    // share one property, so the final 0 must really have been written over the 99 left by the
    // case before it.
    EXPECT_TRUE(columns->ParseString(c.text, &columns->Data().front(), 0));
    EXPECT_EQ(columns->GetInt(), c.value);
  }
}

TEST(ChartLayout, AStoredLayoutLoadsBackEqual) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(ChartLayoutTestLoadShipped());
  ChartLayoutTestLayout layout;
  // Title, tag, substring, rest flag, cut-off and headline font all get values other than those of
  // a new layout, so a property that the load skipped would show as a difference.
  layout.VXPGetProperty(ChartLayoutTestLayout::ePropTitle)->SetString(u"Lenses of 2021");
  layout.VXPGetProperty(ChartLayoutTestLayout::ePropTag)->SetString(u"Composite\\LensID\\LensID\\0");
  layout.VXPGetProperty(ChartLayoutTestLayout::ePropSubstring)->SetString(u"1,4");
  layout.VXPGetProperty(ChartLayoutTestLayout::ePropShowOther)->SetBool(true);
  layout.VXPGetProperty(ChartLayoutTestLayout::ePropCutOff)->SetInt(7);
  // The choice is picked by its data value, not by its position. The assert stops the test if 430
  // could not be selected, as the check after the load would then mean nothing.
  ASSERT_TRUE(layout.VXPGetProperty(ChartLayoutTestLayout::ePropStyle)->SetStringChoiceFromData(430));
  VXPropertySchema::SFontDef bold;
  bold.FaceName = u"DejaVu Sans";
  bold.Size = 11;
  bold.Style = VXPropertySchema::SFontDef::StyleBold;
  layout.VXPGetProperty(ChartLayoutTestLayout::ePropHeadlineFont)->SetFont(bold);
  CRKMemFile file;
  file.Create(u"", false, 0, 0);
  ASSERT_TRUE(layout.Save(&file));
  // The save leaves the position behind the record; the load has to start at its beginning.
  file.Seek(0, CRKFile::eSeekBegin);
  ChartLayoutTestLayout back;
  ASSERT_TRUE(back.Load(&file));
  EXPECT_TRUE(ChartLayoutTestEqual(layout, back));
  // Equal records alone would also result if Save left a property out of both, so the style and
  // the font are read directly from the loaded layout too.
  EXPECT_EQ(back.GetSelectedStringChoice(ChartLayoutTestLayout::ePropStyle), 430u);
  EXPECT_EQ(ChartLayoutTestFont(back, ChartLayoutTestLayout::ePropHeadlineFont), "DejaVu Sans 11 2");
  // A copy is the worker's: changing it leaves the layout as it was.
  ChartLayoutTestLayout copy(layout);
  copy.VXPGetProperty(ChartLayoutTestLayout::ePropCutOff)->SetInt(3);
  EXPECT_EQ(layout.GetInt(ChartLayoutTestLayout::ePropCutOff), 7);
}

TEST(ChartLayout, TheBuiltInLayoutsAreTheSameFourteenEachTime) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(ChartLayoutTestLoadShipped());
  std::vector<ChartLayoutTestLayout> first, second;
  second.emplace_back();  // whatever was there goes
  CRKChartWnd::CreateDefaultLayouts(first);
  CRKChartWnd::CreateDefaultLayouts(second);
  // The sizes are asserted because the loops below index both lists, and the fourteen expected
  // rows, by the same counter.
  ASSERT_EQ(first.size(), 14u);
  ASSERT_EQ(second.size(), 14u);
  for (size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(ChartLayoutTestText(first[i].GetString(ChartLayoutTestLayout::ePropTitle)));
    EXPECT_TRUE(ChartLayoutTestEqual(first[i], second[i]));
  }
  // Sorted by title; the date and folder charts count no tag.
  const struct {
    // One row for each layout in list order. Source, style and sort are data values of choices, as
    // in the choice table above. The rows with a tag have source 0, while those with source 120,
    // 130 or 300 have an empty one.
    const char* title;
    DWORD source, style, sort;
    __int64 cutOff;
    bool other;
    const char* tag;
  } expected[] = {
      {"Aperture", 0, 210, 50, 20, false, "Composite\\Aperture\\Aperture\\0"},
      {"Camera model", 0, 210, 50, 20, false, "Exif::Main\\272\\Model\\0"},
      {"City", 0, 310, 50, 10, true, "XMP::photoshop\\City\\City\\0"},
      {"Country", 0, 310, 50, 10, true, "XMP::photoshop\\Country\\Country\\0"},
      {"Exposure time", 0, 210, 50, 20, false, "Composite\\ShutterSpeed\\ShutterSpeed\\0"},
      {"Files per month", 120, 210, 50, 20, true, ""},
      {"Files per year", 130, 210, 50, 20, true, ""},
      {"Focal length", 0, 110, 30, 20, false, "Exif::Main\\37386\\FocalLength\\0"},
      {"Folder sizes", 300, 210, 50, 20, false, ""},
      {"ISO", 0, 110, 30, 20, false, "Exif::Main\\34855\\ISO\\0"},
      {"Keywords", 0, 210, 60, 20, false, "IPTC::ApplicationRecord\\25\\Keywords\\0"},
      {"Label", 0, 210, 60, 20, false, "XMP::xmp\\Label\\Label\\0"},
      {"Lens", 0, 310, 50, 20, false, "Composite\\LensID\\LensID\\0"},
      {"Rating", 0, 210, 60, 20, false, "XMP::xmp\\Rating\\Rating\\0"},
  };
  for (size_t i = 0; i < first.size(); ++i) {
    const ChartLayoutTestLayout& l = first[i];
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(ChartLayoutTestText(l.GetString(ChartLayoutTestLayout::ePropTitle)), expected[i].title);
    EXPECT_EQ(ChartLayoutTestText(l.GetString(ChartLayoutTestLayout::ePropTag)), expected[i].tag);
    // With 9999 as the second argument, a missing selection that falls back to it cannot be
    // mistaken for source 0, which most rows expect.
    EXPECT_EQ(l.GetSelectedStringChoice(ChartLayoutTestLayout::ePropDataSource, 9999), expected[i].source);
    EXPECT_EQ(l.GetSelectedStringChoice(ChartLayoutTestLayout::ePropStyle), expected[i].style);
    EXPECT_EQ(l.GetSelectedStringChoice(ChartLayoutTestLayout::ePropSortMode), expected[i].sort);
    EXPECT_EQ(l.GetInt(ChartLayoutTestLayout::ePropCutOff), expected[i].cutOff);
    EXPECT_EQ(l.GetBool(ChartLayoutTestLayout::ePropShowOther), expected[i].other);
  }
  // The country chart's own look; the one after it is back at the defaults.
  const ChartLayoutTestLayout& country = first[3];
  EXPECT_EQ(country.GetSelectedStringChoice(ChartLayoutTestLayout::ePropLegendPos), 20u);
  EXPECT_EQ(country.GetSelectedStringChoice(ChartLayoutTestLayout::ePropLegendStyle), 20u);
  EXPECT_EQ(country.GetSelectedStringChoice(ChartLayoutTestLayout::ePropLabelStyle), 10u);
  EXPECT_EQ(country.GetSelectedStringChoice(ChartLayoutTestLayout::ePropColors), 210u);
  EXPECT_EQ(country.GetSelectedStringChoice(ChartLayoutTestLayout::ePropNormalize), 3u);
  EXPECT_EQ(country.GetSelectedStringChoice(ChartLayoutTestLayout::ePropNumberFormat), 30u);
  // Index 5 is "Files per month" in the sorted list. Its 10, 100 and 0 against the country chart's
  // 20, 210 and 3 show that those settings do not carry over from one built-in layout to another.
  const ChartLayoutTestLayout& month = first[5];
  EXPECT_EQ(month.GetSelectedStringChoice(ChartLayoutTestLayout::ePropLegendPos), 10u);
  EXPECT_EQ(month.GetSelectedStringChoice(ChartLayoutTestLayout::ePropColors), 100u);
  EXPECT_EQ(month.GetSelectedStringChoice(ChartLayoutTestLayout::ePropNormalize), 0u);
}

}  // namespace
