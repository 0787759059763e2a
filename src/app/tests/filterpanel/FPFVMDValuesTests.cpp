// The metadata value filter through the filter panel of a real file window
// container, over a real catalogue of 10,000 generated files with metadata
// rows (FPFVMDValuesTestSupport.h), the group loaded being files 1 to 8000:
// - a tag's values listed with their counts as the engine's grouping gives
//   them; a chosen value no shown file carries listed last with count 0,
//   its count drawn faded;
// - a filter text lists the matching values and keeps the checks it hides;
//   "chosen only" lists the filter's values and counts them in its caption;
//   a new tag clears the old tag's values; tag 0 turns the filter off;
// - 25 recent tags store 20, and a new form offers them;
// - 10,000 values are listed, 10,001 beep, log and leave the filter alone;
// - included and excluded values, the modes and invert as one table of the
//   files the file window keeps;
// - a second tag picked while the first one's statement runs stops it and
//   lists only the second tag's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryMetadata.h"
#include "src/app/filterpanel/FPFVMDValues.h"
#include "src/app/filterpanel/FPFVMDValuesDelegate.h"
#include "src/app/tests/filterpanel/FPFVMDValuesTestSupport.h"
#include "ui/MessageBox.h"
#include "ui/WidgetTesting.h"

namespace {

constexpr UINT kValuesGroupFiles = 8000;

class FPFVMDValuesTest : public valuestest::ValuesTest {
 protected:
  static CFCPMDValues* Panel(filtertest::Rig& rig, int index = 0) {
    for (CFilterContainerPanel* panel : rig.Panel()->GetPanels())
      if (auto* values = dynamic_cast<CFCPMDValues*>(panel); values && values->GetValueIndex() == index) return values;
    return nullptr;
  }
  // A rig with the group loaded and the first value panel expanded.
  CFPFVMDValues* Form(filtertest::Rig& rig, UINT groupFiles = kValuesGroupFiles) {
    LoadShown(rig, groupFiles);
    CFCPMDValues* panel = Panel(rig);
    EXPECT_NE(panel, nullptr);
    if (!panel) return nullptr;
    panel->SetExpanded(true);
    return panel->GetValuesForm();
  }
  CRKQueryMDValues* Filter(filtertest::Rig& rig) {
    return static_cast<CRKQueryMDValues*>(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryMDValues0));
  }
  // As the user picks the tag in the combo.
  static bool Pick(CFPFVMDValues& form, UINT tag) {
    form.SelectTag(tag);
    form.RefreshValues(true);
    return testsupport::PumpUntil([&] { return !form.IsRunning(); });
  }
  struct SShown {
    std::u16string value;
    ULONG count;
    int check;
    bool operator==(const SShown&) const = default;
  };
  static std::vector<SShown> Shown(CFPFVMDValues& form) {
    std::vector<SShown> shown;
    CFPFVMDValues::CCLB& list = form.GetValueList();
    for (int i = 0; i < list.GetCount(); ++i) {
      CString text;
      list.GetText(i, text);
      shown.push_back({text.GetString(), list.GetValueCount(i), list.GetCheck(i)});
    }
    return shown;
  }
  static void SetCheck(CFPFVMDValues& form, const char16_t* value, int check) {
    CFPFVMDValues::CCLB& list = form.GetValueList();
    const int index = list.FindStringExact(-1, value);
    ASSERT_GE(index, 0) << plat::ToUtf8(value);
    list.SetCurSel(index);
    list.SetCheck(index, check);
    // As the list tells its form of a click on the box.
    form.SendMessage(WM_COMMAND, MAKEWPARAM(CFPFVMDValues::eValues, CLBN_CHKCHANGE),
                     reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
  }
  // As typed: the refresh follows the typing pause; wait for the run it starts.
  static void TypeFilter(CFPFVMDValues& form, const char16_t* text) {
    const ULONG before = form.GetWorker()->LastRun();
    form.SetDlgItemTextW(CFPFVMDValues::eFilterText, text);
    form.SendMessage(WM_COMMAND, MAKEWPARAM(CFPFVMDValues::eFilterText, EN_CHANGE), 0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return form.GetWorker()->LastRun() > before && !form.IsRunning(); }));
  }
  static std::string Log(const testsupport::TestFolder& folder) { return folder.Read("log.txt"); }
};

}  // namespace

TEST_F(FPFVMDValuesTest, ValuesAreListedWithTheirCountsAndAbsentChoicesLastFaded) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFPFVMDValues* form = Form(rig);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(Pick(*form, valuestest::kCity));
  // The engine's own grouping, counted within the group, is the list.
  CRKQueryManager::SGrouping grouping;
  ASSERT_TRUE(engine_->QueryManager()->GetGrouping(valuestest::kCity, grouping, 197, nullptr, nullptr, 0));
  std::vector<SShown> expected;
  for (const auto& entry : grouping.Groups) {
    ULONG count = 0;
    for (UINT id = 1; id <= kValuesGroupFiles; ++id) count += entry.Files.Test(id);
    if (count > 0) expected.push_back({entry.Value.GetString(), count, BST_UNCHECKED});
  }
  const std::vector<SShown> cities = {
      {u"Berlin", 2000, 0}, {u"Oslo", 2000, 0}, {u"Paris", 2000, 0}, {u"Rome", 2000, 0}};
  EXPECT_EQ(expected, cities);
  EXPECT_EQ(Shown(*form), cities);
  EXPECT_EQ(Panel(rig)->GetCaption(), CString(u"Metadata Values: 'City'"));

  // Lima is carried only by files outside the group: chosen, it comes last with 0.
  CRKQueryMDValues::SParams params = Filter(rig)->Params();
  params.Tag = valuestest::kCity;
  params.Values = {SMDQueryValue(u"Lima", SMDQueryValue::eWanted), SMDQueryValue(u"Rome", SMDQueryValue::eExcluded)};
  Filter(rig)->SetParams(params);
  form->LoadFromQuery();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !form->IsRunning() && form->GetValueList().GetCount() == 5; }));
  const std::vector<SShown> withLima = {{u"Berlin", 2000, 0}, {u"Oslo", 2000, 0}, {u"Paris", 2000, 0},
                                        {u"Rome", 2000, BST_INDETERMINATE}, {u"Lima", 0, BST_CHECKED}};
  EXPECT_EQ(Shown(*form), withLima);

  // The count 0 in half the text's colour: its brightest pixel is dimmer
  // than that of a count of files.
  CFPFVMDValues::CCLB& list = form->GetValueList();
  list.SetCurSel(-1);
  list.Invalidate();
  list.UpdateWindow();
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels =
      plat::ui::GrabWidgetForTesting(list.GetSafeHwnd(), folder_.Posix("values.png"), &width, &height);
  ASSERT_FALSE(pixels.empty());
  const auto brightestCountPixel = [&](int index) {
    CRect item;
    list.GetItemRect(index, &item);
    int brightest = 0;
    for (int y = std::max(0, int(item.top)); y < std::min(height, int(item.bottom)); ++y)
      for (int x = std::max(0, int(item.right) - 40); x < std::min(width, int(item.right) - 2); ++x)
        brightest = std::max(brightest, int((pixels[size_t(y) * width + x] >> 16) & 0xFF));
    return brightest;
  };
  const int counted = brightestCountPixel(0), faded = brightestCountPixel(4);
  EXPECT_GT(counted, 180);
  EXPECT_LT(faded, counted - 40);
  EXPECT_GT(faded, 100);
}

TEST_F(FPFVMDValuesTest, FilterTextChosenOnlyNewTagAndTagZero) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFPFVMDValues* form = Form(rig);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(Pick(*form, valuestest::kCity));
  SetCheck(*form, u"Oslo", BST_CHECKED);
  SetCheck(*form, u"Rome", BST_INDETERMINATE);

  // "r" in any case: Berlin, Paris and Rome; Oslo's check is kept hidden.
  TypeFilter(*form, u"r");
  EXPECT_EQ(Shown(*form), (std::vector<SShown>{{u"Berlin", 2000, 0}, {u"Paris", 2000, 0},
                                              {u"Rome", 2000, BST_INDETERMINATE}}));
  SetCheck(*form, u"Paris", BST_CHECKED);
  TypeFilter(*form, u"");
  EXPECT_EQ(Shown(*form), (std::vector<SShown>{{u"Berlin", 2000, 0}, {u"Oslo", 2000, BST_CHECKED},
                                              {u"Paris", 2000, BST_CHECKED}, {u"Rome", 2000, BST_INDETERMINATE}}));

  // Chosen only: the three values of the filter, counted in the caption.
  form->CheckDlgButton(CFPFVMDValues::eCounts, BST_CHECKED);
  form->ApplyToQuery();
  form->RefreshValues(true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !form->IsRunning(); }));
  EXPECT_EQ(Shown(*form), (std::vector<SShown>{{u"Oslo", 2000, BST_CHECKED}, {u"Paris", 2000, BST_CHECKED},
                                              {u"Rome", 2000, BST_INDETERMINATE}}));
  CString caption;
  form->GetDlgItemTextW(CFPFVMDValues::eCounts, caption);
  EXPECT_EQ(caption, CString(u"Chosen only (3)"));
  form->CheckDlgButton(CFPFVMDValues::eCounts, BST_UNCHECKED);

  // A new tag: the city values leave the filter.
  ASSERT_TRUE(Pick(*form, valuestest::kModel));
  form->ApplyToQuery();
  EXPECT_EQ(Filter(rig)->Params().Tag, valuestest::kModel);
  EXPECT_TRUE(Filter(rig)->Params().Values.empty());
  EXPECT_EQ(Shown(*form), (std::vector<SShown>{{u"A100", 4000, 0}, {u"B200", 4000, 0}}));
  EXPECT_EQ(form->GetTagCombo().GetCurSel(), 1);

  // Tag 0: an empty list, the form's title, and the filter off.
  Panel(rig)->SetEnabled(true);
  ASSERT_TRUE(RunSettles(rig));
  rig.TakeCodes();
  form->GetTagCombo().SetCurSel(0);
  form->SendMessage(WM_COMMAND, MAKEWPARAM(CFPFVMDValues::eTagCombo, CBN_SELCHANGE), 0);
  // The change reaches the query; applied then, the group shows unfiltered.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return Filter(rig)->Params().Tag == 0; }));
  rig.TakeCodes();
  rig.Panel()->RunFilter();
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return std::count(rig.container->codes.begin(), rig.container->codes.end(), CFilterContainerWnd::eCodeRunEnded) > 0;
  }));
  ASSERT_TRUE(RunSettles(rig));
  EXPECT_EQ(form->GetValueList().GetCount(), 0);
  EXPECT_EQ(Panel(rig)->GetCaption(), CString(u"Metadata Values"));
  EXPECT_FALSE(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryMDValues0)->Enabled());
  EXPECT_EQ(rig.Shown(), filtertest::Range(1, kValuesGroupFiles));
}

TEST_F(FPFVMDValuesTest, TwentyFiveRecentTagsStoreTwenty) {
  if (!testsupport::InFreshProcess()) return;
  CString key;
  {
    filtertest::Rig& rig = MakeRig();
    CFPFVMDValues* form = Form(rig);
    ASSERT_NE(form, nullptr);
    key = form->RecentTagsKey();
    for (UINT i = 0; i < valuestest::kSpares; ++i) form->SelectTag(valuestest::kFirstSpare + i);
    rigs_.clear();
  }
  // The last picked first.
  std::vector<unsigned int> stored;
  ASSERT_TRUE(VXSettingsStore::DBIDInstance()->GetOidVectorU(key, stored));
  std::vector<unsigned int> expected;
  for (UINT i = 0; i < CFPFVMDValues::kRecentTags; ++i) expected.push_back(valuestest::kFirstSpare + 24 - i);
  EXPECT_EQ(stored, expected);
  // A new form offers them under the empty entry.
  filtertest::Rig& rig = MakeRig();
  CFPFVMDValues* form = Form(rig);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetTagCombo().GetCount(), 21);
  const std::vector<UINT> offered = form->RecentTags();
  EXPECT_EQ(std::vector<unsigned int>(offered.begin(), offered.end()), expected);
}

TEST_F(FPFVMDValuesTest, TenThousandValuesAreListedAndOneMoreLeavesTheFilterAlone) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFPFVMDValues* form = Form(rig, valuestest::kFiles);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(Pick(*form, valuestest::kSerial));
  ASSERT_EQ(form->GetValueList().GetCount(), 10000);
  CString first, last;
  form->GetValueList().GetText(0, first);
  form->GetValueList().GetText(9999, last);
  EXPECT_EQ(first, CString(u"S00001"));
  EXPECT_EQ(last, CString(u"S10000"));

  form->ApplyToQuery();
  const CRKQueryMDValues::SParams before = Filter(rig)->Params();
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  ASSERT_TRUE(Pick(*form, valuestest::kFrame));
  EXPECT_EQ(form->GetValueList().GetCount(), 0);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_TRUE(Filter(rig)->Params() == before);
  app_.GetLog()->Flush();
  EXPECT_NE(Log(folder_).find("Value filter limit exceeded for tag Camera\\Frame [9004]: 10001 values returned."),
            std::string::npos);
}

TEST_F(FPFVMDValuesTest, IncludedAndExcludedValuesKeepTheirFiles) {
  if (!testsupport::InFreshProcess()) return;
  const filtertest::ShortRests rests;
  using Checks = std::vector<std::pair<const char16_t*, int>>;
  const auto city = [](UINT id) { return std::u16string(valuestest::CityOf(id)); };
  struct Case {
    const char* name;
    int mode;  // the radio button
    bool invert;
    Checks checks;
    std::vector<UINT> kept;
  } cases[] = {
      {"Berlin", CFPFVMDValues::eModeAny, false, {{u"Berlin", BST_CHECKED}},
       valuestest::Where(kValuesGroupFiles, [&](UINT id) { return city(id) == u"Berlin"; })},
      {"Berlin or Paris", CFPFVMDValues::eModeAny, false, {{u"Berlin", BST_CHECKED}, {u"Paris", BST_CHECKED}},
       valuestest::Where(kValuesGroupFiles, [&](UINT id) { return city(id) == u"Berlin" || city(id) == u"Paris"; })},
      {"all but Berlin", CFPFVMDValues::eModeAny, false, {{u"Berlin", BST_INDETERMINATE}},
       valuestest::Where(kValuesGroupFiles, [&](UINT id) { return city(id) != u"Berlin"; })},
      {"Berlin and Paris: no file has both", CFPFVMDValues::eModeAll, false,
       {{u"Berlin", BST_CHECKED}, {u"Paris", BST_CHECKED}}, {}},
      {"any city at all", CFPFVMDValues::eModeNonEmpty, false, {}, filtertest::Range(1, kValuesGroupFiles)},
      {"Berlin inverted", CFPFVMDValues::eModeAny, true, {{u"Berlin", BST_CHECKED}},
       valuestest::Where(kValuesGroupFiles, [&](UINT id) { return city(id) != u"Berlin"; })},
      {"nothing chosen", CFPFVMDValues::eModeAny, false, {}, {}},
  };
  filtertest::Rig& rig = MakeRig();
  CFPFVMDValues* form = Form(rig);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(Pick(*form, valuestest::kCity));
  Panel(rig)->SetEnabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(RunSettles(rig));
    form->OnReset();
    for (const auto& [value, check] : c.checks) SetCheck(*form, value, check);
    form->CheckRadioButton(CFPFVMDValues::eModeAny, CFPFVMDValues::eModeNonEmpty, c.mode);
    form->CheckDlgButton(CFPFVMDValues::eInvert, c.invert ? BST_CHECKED : BST_UNCHECKED);
    rig.TakeCodes();
    Panel(rig)->SetModified(true);
    ASSERT_TRUE(testsupport::PumpUntil([&] {
      return std::count(rig.container->codes.begin(), rig.container->codes.end(), CFilterContainerWnd::eCodeRunEnded) > 0;
    }));
    ASSERT_TRUE(RunSettles(rig));
    EXPECT_EQ(rig.Shown(), c.kept);
  }
}

TEST_F(FPFVMDValuesTest, ASecondTagStopsTheFirstOnesCountAndListsOnlyItsOwnValues) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFPFVMDValues* form = Form(rig);
  ASSERT_NE(form, nullptr);
  CFPFVMDValuesDelegate* worker = form->GetWorker();
  ASSERT_NE(worker, nullptr);
  // The first tag's statement stays running until it is stopped.
  worker->HoldInStatementForTesting();
  form->SelectTag(valuestest::kSerial);
  form->RefreshValues(true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return worker->IsHeldForTesting(); }));
  const ULONG first = worker->LastRun();
  ASSERT_TRUE(Pick(*form, valuestest::kModel));
  EXPECT_EQ(worker->LastRun(), first + 1);
  EXPECT_FALSE(worker->IsHeldForTesting());
  EXPECT_EQ(Shown(*form), (std::vector<SShown>{{u"A100", 4000, 0}, {u"B200", 4000, 0}}));
  // Nothing of the stopped count arrives later.
  const ULONG settled = worker->LastRun();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return worker->WaitForThreadEnd(0); }));
  EXPECT_EQ(worker->LastRun(), settled);
  EXPECT_EQ(form->GetValueList().GetCount(), 2);
}
