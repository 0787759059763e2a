// The file name filter through the filter panel of a real file window
// container over a catalogue of files with known names
// (FilterFormsTestSupport.h):
// - each match type, with and without invert, the extension and the whole
//   path, as the files the file window keeps; typing waits before the
//   panel hears of it;
// - the recent patterns: one entry per pattern whatever its case, a full
//   list loses its last entry, the list is kept per database;
// - loading shows the filter and marks nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/query/RKQueryFile.h"
#include "src/app/filterpanel/FPFVFileName.h"
#include "src/app/tests/filterpanel/FilterFormsTestSupport.h"

namespace {


class FPFVFileNameTest : public filterformstest::FormTest {
 protected:
  static std::vector<std::u16string> Listed(CFPFVFileName& form) {
    std::vector<std::u16string> texts;
    for (int i = 0; i < form.PatternCombo().GetCount(); ++i) {
      CString text;
      form.PatternCombo().GetLBText(i, text);
      texts.emplace_back(text.GetString());
    }
    return texts;
  }
  static void ApplyPattern(CFPFVFileName& form, const char16_t* pattern) {
    form.PatternCombo().SetWindowText(pattern);
    form.ApplyToQuery();
  }
};

}  // namespace

TEST_F(FPFVFileNameTest, MatchTypesWithInvertExtensionAndPath) {
  if (!testsupport::InFreshProcess()) return;
  std::optional<filtertest::ShortRests> rests(std::in_place);
  const struct Case {
    const char16_t* pattern;
    int type;
    bool invert, ignoreExt, wholePath;
    filterformstest::Ids kept;
  } cases[] = {
      {u"sunset", CRKQueryBase::eOpEquals, false, true, false, {5}},
      {u"SUNSET.PNG", CRKQueryBase::eOpEquals, false, false, false, {5}},
      {u"IMG_", CRKQueryBase::eOpContains, false, true, false, {1, 2, 7}},
      {u"IMG_", CRKQueryBase::eOpContains, true, true, false, {3, 4, 5, 6, 8, 9}},
      {u"sunset cat", CRKQueryBase::eOpContains, false, true, false, {5, 8}},
      {u"beach", CRKQueryBase::eOpBeginsWith, false, true, false, {3, 4}},
      {u"night", CRKQueryBase::eOpEndsWith, false, true, false, {4}},
      {u"jpg", CRKQueryBase::eOpEndsWith, false, true, false, {}},
      {u"jpg", CRKQueryBase::eOpEndsWith, false, false, false, {1, 2, 3, 4, 7, 8, 9}},
      {u"jpg", CRKQueryBase::eOpEndsWith, true, false, false, {5, 6}},
      {u"files\\IMG", CRKQueryBase::eOpContains, false, true, false, {}},
      {u"files\\IMG", CRKQueryBase::eOpContains, false, true, true, {1, 2}},
      {u"^IMG_[0-9]+$", CRKQueryBase::eOpRegExp, false, true, false, {1, 2}},
      {u"^[a-z]+_[a-z]+$", CRKQueryBase::eOpRegExp, false, true, false, {3, 4}},
  };
  filtertest::Rig& rig = MakeRig();
  CFCPFileName* panel = ShowAll<CFCPFileName>(rig);
  ASSERT_NE(panel, nullptr);
  CFPFVFileName* form = panel->GetFileNameForm();
  ASSERT_NE(form, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.pattern) + " type " + std::to_string(c.type) + (c.invert ? " inverted" : "") +
                 (c.ignoreExt ? " without extension" : "") + (c.wholePath ? " whole path" : ""));
    form->PatternCombo().SetWindowText(c.pattern);
    ASSERT_TRUE(Choose(*form, CFPFVFileName::eMatchType, static_cast<DWORD_PTR>(c.type)));
    Check(*form, CFPFVFileName::eInvert, c.invert);
    Check(*form, CFPFVFileName::eIgnoreExt, c.ignoreExt);
    Check(*form, CFPFVFileName::eWholePath, c.wholePath);
    ASSERT_TRUE(RunAfterChange(rig, panel));
    EXPECT_EQ(rig.Shown(), c.kept);
  }
  rests.reset();
  // Typed keys: the panel hears of them once the typing rests, and the
  // container then filters by the typed pattern.
  form->PatternCombo().SetWindowText(u"");
  ASSERT_TRUE(Choose(*form, CFPFVFileName::eMatchType, CRKQueryBase::eOpContains));
  Check(*form, CFPFVFileName::eInvert, false);
  Check(*form, CFPFVFileName::eWholePath, false);
  ASSERT_TRUE(RunSettles(rig));
  panel->SetModified(false);
  rig.TakeCodes();
  Type(*form, CFPFVFileName::ePattern, u"beach");
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return std::count(rig.container->codes.begin(), rig.container->codes.end(), CFilterContainerWnd::eCodeRunEnded) > 0;
  }));
  ASSERT_TRUE(RunSettles(rig));
  EXPECT_TRUE(panel->IsModified());
  EXPECT_EQ(rig.Shown(), (filterformstest::Ids{3, 4}));
}

TEST_F(FPFVFileNameTest, RecentPatternsAreListedOnceAtMostTwentyAndPerDatabase) {
  if (!testsupport::InFreshProcess()) return;
  std::vector<std::u16string> expected;
  {
    filtertest::Rig& rig = MakeRig();
    CFPFVFileName* form = PanelOf<CFCPFileName>(rig)->GetFileNameForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Listed(*form).empty());
    ApplyPattern(*form, u"IMG_");
    ApplyPattern(*form, u"IMG_");
    ApplyPattern(*form, u"img_");
    ApplyPattern(*form, u"");
    EXPECT_EQ(Listed(*form), (std::vector<std::u16string>{u"IMG_"}));
    expected = {u"IMG_"};
    for (int i = 1; i <= 19; ++i) {
      const std::u16string pattern = u"p" + plat::FromUtf8(std::to_string(i));
      ApplyPattern(*form, pattern.c_str());
      expected.push_back(pattern);
    }
    EXPECT_EQ(Listed(*form), expected);
    // The twenty-first takes the place of the last.
    ApplyPattern(*form, u"p20");
    expected.back() = u"p20";
    EXPECT_EQ(Listed(*form), expected);
    rigs_.clear();
  }
  // Another database has a list of its own.
  VXSettingsStore::DBIDInstance()->SetDBID(u"db2");
  {
    filtertest::Rig& rig = MakeRig();
    CFPFVFileName* form = PanelOf<CFCPFileName>(rig)->GetFileNameForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Listed(*form).empty());
    ApplyPattern(*form, u"other");
    rigs_.clear();
  }
  VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
  filtertest::Rig& rig = MakeRig();
  CFPFVFileName* form = PanelOf<CFCPFileName>(rig)->GetFileNameForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Listed(*form), expected);
  for (int i = 0; i < form->PatternCombo().GetCount(); ++i)
    EXPECT_EQ(form->PatternCombo().GetItemData(i), static_cast<DWORD_PTR>(i));
}

TEST_F(FPFVFileNameTest, LoadingShowsTheFilterAndMarksNothing) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPFileName* panel = PanelOf<CFCPFileName>(rig);
  ASSERT_NE(panel, nullptr);
  // Setting the form up, as building the panels does, is no change either.
  EXPECT_FALSE(panel->IsModified());
  CFPFVFileName* form = panel->GetFileNameForm();
  auto* filter = static_cast<CRKQueryFileName*>(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryFileName));
  ASSERT_NE(filter, nullptr);
  const struct Case {
    int type;
    int shownType;  // a type the list lacks shows the first entry
  } cases[] = {{CRKQueryBase::eOpEndsWith, CRKQueryBase::eOpEndsWith},
               {CRKQueryBase::eOpRegExp, CRKQueryBase::eOpRegExp},
               {77, CRKQueryBase::eOpEquals}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CRKQueryFileName::SParams stored;
    stored.Mode = c.type;
    stored.Negate = true;
    stored.Pattern = u"\"two words\" x";
    stored.IgnoreExtension = false;
    stored.FullPath = true;
    filter->SetParams(stored);
    panel->SetModified(false);
    rig.Panel()->LoadPanelsFromQuery();
    EXPECT_FALSE(panel->IsModified());
    CString pattern;
    form->PatternCombo().GetWindowText(pattern);
    EXPECT_EQ(pattern, stored.Pattern);
    const int selected = form->MatchTypeCombo().GetCurSel();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(static_cast<int>(form->MatchTypeCombo().GetItemData(selected)), c.shownType);
    EXPECT_EQ(form->IsDlgButtonChecked(CFPFVFileName::eInvert), BST_CHECKED);
    EXPECT_EQ(form->IsDlgButtonChecked(CFPFVFileName::eIgnoreExt), BST_UNCHECKED);
    EXPECT_EQ(form->IsDlgButtonChecked(CFPFVFileName::eWholePath), BST_CHECKED);
  }
  EXPECT_EQ(panel->GetCaption(), CString(u"File Name"));
}
