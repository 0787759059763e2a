// The file size filter through the filter panel of a real file window
// container over a catalogue of files of known sizes
// (FilterFormsTestSupport.h):
// - bounds typed into the form, as the files the file window keeps: both 0
//   passes everything, either bound alone, both, a lower above the upper;
// - loading writes the edits without marking the panel modified, and
//   applying writes the range mode and keeps the other mode's tolerance.
#include <gtest/gtest.h>

#include <string>

#include "engine/query/RKQueryFile.h"
#include "src/app/filterpanel/FPFVFileSize.h"
#include "src/app/tests/filterpanel/FilterFormsTestSupport.h"

namespace {


class FPFVFileSizeTest : public filterformstest::FormTest {};

CRKQueryFileSize* FileSizeFilter(filtertest::Rig& rig) {
  return static_cast<CRKQueryFileSize*>(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryFileSize));
}

}  // namespace

TEST_F(FPFVFileSizeTest, TypedBoundsKeepTheFilesOfThatSize) {
  if (!testsupport::InFreshProcess()) return;
  const filtertest::ShortRests rests;
  const struct Case {
    const char16_t* from;
    const char16_t* to;
    filterformstest::Ids kept;
  } cases[] = {
      {u"0", u"0", filterformstest::All()},
      {u"0", u"1000000", {1, 5, 6, 9}},
      {u"20000000", u"0", {2, 4}},
      {u"1000000", u"20000000", {3, 7, 8}},
      {u"1000", u"1000", {1}},
      {u"5000000", u"1000", {}},
  };
  filtertest::Rig& rig = MakeRig();
  CFCPFileSize* panel = ShowAll<CFCPFileSize>(rig);
  ASSERT_NE(panel, nullptr);
  CFPFVFileSize* form = panel->GetFileSizeForm();
  ASSERT_NE(form, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(std::u16string(c.from) + u" to " + c.to));
    form->FromEdit().SetWindowText(u"");
    form->ToEdit().SetWindowText(u"");
    Type(*form, CFPFVFileSize::eFrom, c.from);
    Type(*form, CFPFVFileSize::eTo, c.to);
    // Typing marks the panel modified at once; the container then runs.
    EXPECT_TRUE(panel->IsModified());
    ASSERT_TRUE(RunAfterChange(rig, panel));
    EXPECT_EQ(rig.Shown(), c.kept);
  }
}

TEST_F(FPFVFileSizeTest, LoadingWritesTheEditsQuietlyAndApplyingKeepsTheTolerance) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPFileSize* panel = PanelOf<CFCPFileSize>(rig);
  ASSERT_NE(panel, nullptr);
  // Setting the form up, as building the panels does, is no change either.
  EXPECT_FALSE(panel->IsModified());
  CFPFVFileSize* form = panel->GetFileSizeForm();
  ASSERT_NE(form, nullptr);
  CRKQueryFileSize* filter = FileSizeFilter(rig);
  ASSERT_NE(filter, nullptr);
  CRKQueryFileSize::SParams stored;
  stored.Mode = 0;
  stored.Tolerance = 35;
  stored.MinSize = 18446744073709551615ull;
  stored.MaxSize = 4294967296ull;
  filter->SetParams(stored);
  panel->SetModified(false);
  rig.TakeCodes();
  rig.Panel()->LoadPanelsFromQuery();
  EXPECT_FALSE(panel->IsModified());
  CString from, to;
  form->FromEdit().GetWindowText(from);
  form->ToEdit().GetWindowText(to);
  EXPECT_EQ(from, CString(u"18446744073709551615"));
  EXPECT_EQ(to, CString(u"4294967296"));
  form->ApplyToQuery();
  CRKQueryFileSize::SParams expected = stored;
  expected.Mode = 1;
  EXPECT_TRUE(filter->Params() == expected);
  EXPECT_EQ(filter->Params().Tolerance, 35);
  EXPECT_EQ(panel->GetCaption(), CString(u"File Size"));
}
