// The dimension filter through the filter panel of a real file window
// container over a catalogue of files with known pixel sizes
// (FilterFormsTestSupport.h):
// - orientation, aspect ratio classes and each size mode set in the form,
//   alone and together, as the files the file window keeps; a typed width
//   of 70000 pixels;
// - loading: the values and boxes of the filter, a stored mode 2 shows the
//   ranges and is written back as 1, an unknown predefined size shows (and
//   writes) the first entry, nothing marks the panel modified.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/query/RKQueryDimensions.h"
#include "src/app/filterpanel/FPFVFileDims.h"
#include "src/app/tests/filterpanel/FilterFormsTestSupport.h"

namespace {


// Checks the dimension form in both directions. One test fills in boxes, radio buttons, edits and
// the predefined list, lets the filter run and compares the file ids left in the window. The other
// stores parameters in the filter, loads the panel from them, compares the controls and then
// applies the form to see what is written back. Both reach the filter through the panel's active
// query, so the form and the test work on the same object. The ids below have to match those in
// the form's own tables.
constexpr int kDimsPortrait = 1272, kDimsLandscape = 1273, kDimsSquare = 1274, kDimsAny = 1050, kDimsPredefined = 1053,
              kDimsRanges = 1051, kDimsLongEdge = 1052, kDimsShortEdge = 1065;

class FPFVFileDimsTest : public filterformstest::FormTest {
 protected:
  // The cast is unchecked: it relies on the entry for eQueryDimensions being a CRKQueryDimensions.
  static CRKQueryDimensions* Filter(filtertest::Rig& rig) {
    return static_cast<CRKQueryDimensions*>(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryDimensions));
  }
  // The size radio button alone checked.
  static void Mode(CFPFVFileDims& form, int button) {
    // Sets each button on or off explicitly, so the choice of the previous case cannot stay
    // checked beside the new one.
    for (int i = 0; i < CFPFVFileDims::kSizeModeCount; ++i)
      Check(form, CFPFVFileDims::SizeModes()[i].ControlId, CFPFVFileDims::SizeModes()[i].ControlId == button);
  }
  // Exactly these flag boxes checked.
  static void Boxes(CFPFVFileDims& form, const std::vector<int>& ids) {
    // Goes through all the form's boxes, not just the wanted ones, so an empty list clears
    // orientation and aspect ratio alike.
    for (int i = 0; i < CFPFVFileDims::kFlagBoxCount; ++i) {
      const int id = CFPFVFileDims::FlagBoxes()[i].ControlId;
      Check(form, id, std::find(ids.begin(), ids.end(), id) != ids.end());
    }
  }
  // The eight values as typed into their edits (width, height, long and short edge, from and to).
  static void Values(CFPFVFileDims& form, const std::vector<std::u16string>& texts) {
    // The texts are taken by index without a size check, so a list needs at least kValueCount
    // entries in the order of the Values() table.
    for (int i = 0; i < CFPFVFileDims::kValueCount; ++i) {
      // Emptied first, so that nothing of an earlier case's number is left in the edit.
      form.SetDlgItemTextW(CFPFVFileDims::Values()[i].EditId, u"");
      Type(form, CFPFVFileDims::Values()[i].EditId, texts[i]);
    }
  }
};

const std::vector<std::u16string> kDimsDefaults{u"0", u"999999", u"0", u"999999", u"0", u"999999", u"0", u"999999"};

}  // namespace

TEST_F(FPFVFileDimsTest, OrientationAspectAndSizeModesKeepTheirFiles) {
  if (!testsupport::InFreshProcess()) return;
  const filtertest::ShortRests rests;
  const struct Case {
    const char* name;
    std::vector<int> boxes;
    int mode;
    // Only the pairs of the chosen mode count. "Portrait up to 5000 high" leaves both edge ranges
    // at 0 to 0 and still keeps files 4 and 9.
    std::vector<std::u16string> values;
    // Item data of the entry to choose. It is set in every case, but matters only with
    // kDimsPredefined.
    int predefined;
    // Boxes of one group widen the result, while the groups and the size narrow each other. 4:3
    // and 1:1 keep 3, 4 and 6; landscape keeps 1, 3, 5, 7 and 8; so landscape with 4:3 leaves file
    // 3. Likewise, landscape and at least 2 MP share 1, 3 and 7.
    filterformstest::Ids kept;
  } cases[] = {
      {"nothing chosen", {}, kDimsAny, kDimsDefaults, 100, filterformstest::All()},
      {"landscape", {kDimsLandscape}, kDimsAny, kDimsDefaults, 100, {1, 3, 5, 7, 8}},
      {"portrait", {kDimsPortrait}, kDimsAny, kDimsDefaults, 100, {2, 4, 9}},
      {"square", {kDimsSquare}, kDimsAny, kDimsDefaults, 100, {6}},
      {"3:2", {1250}, kDimsAny, kDimsDefaults, 100, {1, 2}},
      {"4:3 and 1:1", {1251, 1249}, kDimsAny, kDimsDefaults, 100, {3, 4, 6}},
      {"16:9, 5:4, 6:7", {1252, 1253, 1254}, kDimsAny, kDimsDefaults, 100, {5, 7, 9}},
      {"other", {1255}, kDimsAny, kDimsDefaults, 100, {8}},
      {"landscape 4:3", {kDimsLandscape, 1251}, kDimsAny, kDimsDefaults, 100, {3}},
      {"portrait up to 5000 high",
       {kDimsPortrait},
       kDimsRanges,
       {u"0", u"999999", u"0", u"5000", u"0", u"0", u"0", u"0"},
       100,
       {4, 9}},
      {"70000 pixels wide", {}, kDimsRanges, {u"70000", u"999999", u"0", u"999999", u"0", u"0", u"0", u"0"}, 100, {8}},
      {"long edge 5000 to 6000", {}, kDimsLongEdge, {u"0", u"0", u"0", u"0", u"5000", u"6000", u"0", u"0"}, 100, {1, 2, 7}},
      {"short edge up to 1080", {}, kDimsShortEdge, {u"0", u"0", u"0", u"0", u"0", u"0", u"0", u"1080"}, 100, {5, 8}},
      {"at least 2 MP", {}, kDimsPredefined, kDimsDefaults, 200, {1, 2, 3, 4, 6, 7, 9}},
      {"landscape at least 2 MP", {kDimsLandscape}, kDimsPredefined, kDimsDefaults, 200, {1, 3, 7}},
  };
  filtertest::Rig& rig = MakeRig();
  CFCPFileDims* panel = ShowAll<CFCPFileDims>(rig);
  ASSERT_NE(panel, nullptr);
  CFPFVFileDims* form = panel->GetDimsForm();
  ASSERT_NE(form, nullptr);
  // All cases use the same form one after another, so each sets every input again; a setting left
  // out here would carry over into the next case's result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boxes(*form, c.boxes);
    Mode(*form, c.mode);
    Values(*form, c.values);
    ASSERT_TRUE(Choose(*form, CFPFVFileDims::ePredefined, static_cast<DWORD_PTR>(c.predefined)));
    ASSERT_TRUE(RunAfterChange(rig, panel));
    EXPECT_EQ(rig.Shown(), c.kept);
  }
  // The typed width went into the filter whole, and loads back whole.
  CRKQueryDimensions* filter = Filter(rig);
  ASSERT_TRUE(RunAfterChange(rig, panel));
  Mode(*form, kDimsRanges);
  // 70000 does not fit in 16 bits: cut to that width it would become 70000 - 65536 = 4464.
  Values(*form, {u"70000", u"999999", u"0", u"999999", u"0", u"0", u"0", u"0"});
  form->ApplyToQuery();
  EXPECT_EQ(filter->Params().MinWidth, 70000);
  // Puts a wrong number in the edit without applying it. The filter still holds 70000, so the
  // checks below pass only if loading really refreshes the control.
  form->SetDlgItemTextW(CFPFVFileDims::Values()[0].EditId, u"1");
  rig.Panel()->LoadPanelsFromQuery();
  // Reads the position in 32 bits, as the older 16-bit spin message could not return 70000.
  EXPECT_EQ(form->Spin(0).GetPos32(), 70000);
  EXPECT_EQ(form->GetDlgItemInt(CFPFVFileDims::Values()[0].EditId, nullptr, FALSE), 70000u);
}

// Each case makes a round trip: stored parameters are loaded into the form, the controls are
// compared, and applying the form must give the expected parameters.
TEST_F(FPFVFileDimsTest, LoadingShowsTheFilterAndWritesBackWhatItShows) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPFileDims* panel = PanelOf<CFCPFileDims>(rig);
  ASSERT_NE(panel, nullptr);
  // Setting the form up, as building the panels does, is no change either.
  EXPECT_FALSE(panel->IsModified());
  CFPFVFileDims* form = panel->GetDimsForm();
  ASSERT_NE(form, nullptr);
  CRKQueryDimensions* filter = Filter(rig);
  ASSERT_NE(filter, nullptr);
  const struct Case {
    const char* name;
    int mode;
    int sizeClass;
    int checkedButton;  // 0: none
    // What applying the form gives, which differs from the stored mode where no button stands for
    // it: 9 checks no button and comes back as eModeNone.
    int writtenMode;
    // The size class is written in every mode, not just the predefined one: 250 survives "any
    // size", while the unknown 12345 turns into 100.
    int writtenClass;
  } cases[] = {
      {"any size", CRKQueryDimensions::eModeNone, 250, kDimsAny, CRKQueryDimensions::eModeNone, 250},
      {"ranges", CRKQueryDimensions::eModeRanges, 250, kDimsRanges, CRKQueryDimensions::eModeRanges, 250},
      {"similar to the originals", CRKQueryDimensions::eModeSimilar, 250, kDimsRanges, CRKQueryDimensions::eModeRanges,
       250},
      {"predefined", CRKQueryDimensions::eModeSizeClass, 290, kDimsPredefined, CRKQueryDimensions::eModeSizeClass, 290},
      {"an unknown predefined size", CRKQueryDimensions::eModeSizeClass, 12345, kDimsPredefined,
       CRKQueryDimensions::eModeSizeClass, 100},
      {"long edge", CRKQueryDimensions::eModeLongSide, 110, kDimsLongEdge, CRKQueryDimensions::eModeLongSide, 110},
      {"short edge", CRKQueryDimensions::eModeShortSide, 110, kDimsShortEdge, CRKQueryDimensions::eModeShortSide, 110},
      {"a mode above 5", 9, 110, 0, CRKQueryDimensions::eModeNone, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKQueryDimensions::SParams stored;
    stored.Mode = c.mode;
    // The two bits together must check landscape and square and leave portrait unchecked.
    stored.Orientation = 2 | 4;
    // The first two classes belong to boxes 1252 and 1255. The bit 0x80 has no box, so it tests
    // what happens to a class the form cannot show.
    stored.AspectMask = CRKQueryDimensions::eAR16x9 | CRKQueryDimensions::eARUnknown | 0x80;
    stored.SizeClass = c.sizeClass;
    stored.Tolerance = 17;
    // The limits differ from one another, so two fields swapped while loading or applying would
    // show up in the comparison below.
    stored.MinWidth = 1, stored.MaxWidth = 70000, stored.MinHeight = 3, stored.MaxHeight = 4;
    stored.MinLongSide = 5, stored.MaxLongSide = 6, stored.MinShortSide = 7, stored.MaxShortSide = 999999;
    filter->SetParams(stored);
    // Cleared before loading, so that the check afterwards sees only changes the load itself
    // reports.
    panel->SetModified(false);
    rig.Panel()->LoadPanelsFromQuery();
    EXPECT_FALSE(panel->IsModified());
    // With checkedButton 0 no id matches, so every radio button has to be unchecked.
    for (int i = 0; i < CFPFVFileDims::kSizeModeCount; ++i) {
      const int id = CFPFVFileDims::SizeModes()[i].ControlId;
      EXPECT_EQ(form->IsDlgButtonChecked(id), id == c.checkedButton ? BST_CHECKED : BST_UNCHECKED) << id;
    }
    EXPECT_EQ(form->PredefinedCombo().IsWindowEnabled() != FALSE, c.checkedButton == kDimsPredefined);
    for (int id : {kDimsLandscape, kDimsSquare, 1252, 1255}) EXPECT_EQ(form->IsDlgButtonChecked(id), BST_CHECKED) << id;
    for (int id : {kDimsPortrait, 1249, 1250, 1251, 1253, 1254}) EXPECT_EQ(form->IsDlgButtonChecked(id), BST_UNCHECKED) << id;
    form->ApplyToQuery();
    // Starts from the stored parameters and changes only the expected differences. All other
    // fields, among them Tolerance with its 17, must therefore come through unchanged.
    CRKQueryDimensions::SParams written = stored;
    written.Mode = c.writtenMode;
    written.SizeClass = c.writtenClass;
    written.AspectMask &= ~0x80u;  // only the classes the form offers
    EXPECT_TRUE(filter->Params() == written) << filter->Params().Mode << " " << filter->Params().SizeClass;
  }
  EXPECT_EQ(panel->GetCaption(), CString(u"Dimensions"));
}
