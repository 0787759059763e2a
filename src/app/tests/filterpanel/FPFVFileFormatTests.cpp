// The file format filter through the filter panel of a real file window
// container over the forms' catalogue (FilterFormsTestSupport.h) with a
// plug-in manager that knows four formats, one of which no file has:
// - the list shows the formats the files have, counted by extension on the
//   worker, while the filter keeps files by their stored format;
// - a reset runs the filter at once, invert with nothing checked keeps
//   every file, and a stored format no file has is kept until the first
//   change;
// - nothing checked and not inverted counts as no filter: with another
//   filter on, that one alone decides; with none, and once the last filter
//   is switched off, the file window shows every file of its group.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/query/RKQueryFile.h"
#include "src/app/filterpanel/FPFVFileFormat.h"
#include "src/app/filterpanel/FPFVFileName.h"
#include "src/app/tests/filterpanel/FilterFormsTestSupport.h"

namespace {

constexpr UINT kFormatJpeg = 10, kFormatPng = 11, kFormatTiff = 12, kFormatPsd = 13;

class FPFVFileFormatTest : public filterformstest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    if (!db_) return;
    folder_.Configure(vxpimgrtest::Format("JPEG", kFormatJpeg, "", ".JPG") + vxpimgrtest::Format("PNG", kFormatPng, "", ".PNG") +
                      vxpimgrtest::Format("TIFF", kFormatTiff, "", ".TIF") + vxpimgrtest::Format("PSD", kFormatPsd, "", ".PSD"));
    ASSERT_TRUE(plugIns_.Startup(&folder_.log, folder_.Win(), nullptr));
    db_->Engine().SetPlugInManager(&plugIns_);
    // Stored formats; cat.jpg (8) is stored as a TIFF.
    for (UINT id = 1; id <= filterformstest::kFiles; ++id) {
      const UINT format = id == 5 ? kFormatPng : id == 6 || id == 8 ? kFormatTiff : kFormatJpeg;
      db_->Change(id, [&](CRKCatFile5::SData& p) { p.Format = format; });
    }
  }
  void TearDown() override {
    if (db_) db_->Engine().SetPlugInManager(nullptr);
    FormTest::TearDown();
  }
  // The entries as format id to count, once the last started count has been shown.
  static std::map<UINT, ULONG> Entries(CFPFVFileFormat& form) {
    std::map<UINT, ULONG> entries;
    for (int i = 0; i < form.List().GetCount(); ++i) entries[form.FormatOf(i)] = form.List().GetValueCount(i);
    return entries;
  }
  static bool Shown(CFPFVFileFormat& form) {
    return testsupport::PumpUntil([&] { return form.List().GetCount() > 0; });
  }
  static void CheckFormat(CFPFVFileFormat& form, UINT format, bool on) {
    for (int i = 0; i < form.List().GetCount(); ++i)
      if (form.FormatOf(i) == format) form.List().SetCheck(i, on ? BST_CHECKED : BST_UNCHECKED);
    form.SendMessage(WM_COMMAND, MAKEWPARAM(CFPFVFileFormat::eList, CLBN_CHKCHANGE),
                     reinterpret_cast<LPARAM>(form.List().GetSafeHwnd()));
  }

  // As after a user's click on the panel's check box: true once the file
  // window shows what the container made of it.
  static bool SwitchedOff(filtertest::Rig& rig, CFilterContainerPanel& panel) {
    if (!RunSettles(rig)) return false;
    rig.TakeCodes();
    panel.SetEnabled(false);
    if (!testsupport::PumpUntil([&] {
          return std::count(rig.container->codes.begin(), rig.container->codes.end(),
                            CFilterContainerWnd::eCodeRunEnded) > 0;
        }))
      return false;
    return RunSettles(rig);
  }

  vxpimgrtest::PlugInFolder folder_;
  vxpimgrtest::TestManager plugIns_;
};

}  // namespace

TEST_F(FPFVFileFormatTest, CountedByExtensionFilteredByStoredFormatAndAResetRuns) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPFileFormat* panel = ShowAll<CFCPFileFormat>(rig);
  ASSERT_NE(panel, nullptr);
  CFPFVFileFormat* form = panel->GetFileFormatForm();
  ASSERT_NE(form, nullptr);
  form->OnPanelExpanded(true);
  ASSERT_TRUE(Shown(*form));
  EXPECT_EQ(Entries(*form), (std::map<UINT, ULONG>{{kFormatJpeg, 7}, {kFormatPng, 1}, {kFormatTiff, 1}}))
      << "cat.jpg counts as a JPEG; no file is a PSD";
  CheckFormat(*form, kFormatTiff, true);
  EXPECT_TRUE(panel->IsModified());
  ASSERT_TRUE(RunAfterChange(rig, panel));
  EXPECT_EQ(rig.Shown(), (filterformstest::Ids{6, 8}));
  rig.TakeCodes();
  form->SendMessage(WM_COMMAND, MAKEWPARAM(CFPFVFileFormat::eReset, BN_CLICKED), 0);
  EXPECT_TRUE(panel->IsModified()) << "a reset is a change";
  EXPECT_TRUE(form->CheckedFormats().empty());
  ASSERT_TRUE(RunAfterChange(rig, panel));
  // The run follows the reset: nothing checked and not inverted is no
  // filter, and without one the file window shows every file.
  EXPECT_EQ(rig.Shown(), filterformstest::All()) << "the filter shown and the one in force agree";
  EXPECT_FALSE(rig.Panel()->IsFilterActive());
  // Inverted with nothing checked it keeps every file the catalogue knows.
  form->CheckDlgButton(CFPFVFileFormat::eInvert, BST_CHECKED);
  ASSERT_TRUE(RunAfterChange(rig, panel));
  EXPECT_EQ(rig.Shown(), filterformstest::All());
}

TEST_F(FPFVFileFormatTest, AStoredFormatNoFileHasStaysUntilTheFirstChange) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPFileFormat* panel = PanelOf<CFCPFileFormat>(rig);
  ASSERT_NE(panel, nullptr);
  CFPFVFileFormat* form = panel->GetFileFormatForm();
  ASSERT_NE(form, nullptr);
  auto* filter = static_cast<CRKQueryFileFormat*>(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryFileFormat));
  ASSERT_NE(filter, nullptr);
  CRKQueryFileFormat::SParams stored;
  stored.Formats = {kFormatPsd, kFormatPng};
  filter->SetParams(stored);
  rig.Panel()->LoadPanelsFromQuery();
  form->OnPanelExpanded(true);
  ASSERT_TRUE(Shown(*form));
  form->ApplyToQuery();
  EXPECT_EQ(filter->Params().Formats, (std::vector<UINT>{kFormatPsd, kFormatPng}));
  CheckFormat(*form, kFormatJpeg, true);
  EXPECT_EQ(form->CheckedFormats(), (std::vector<UINT>{kFormatJpeg, kFormatPng}));
  form->ApplyToQuery();
  EXPECT_EQ(filter->Params().Formats, (std::vector<UINT>{kFormatJpeg, kFormatPng}));
}

TEST_F(FPFVFileFormatTest, NothingCheckedCountsAsNoFilterAndTheLastFilterOffShowsEveryFile) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  // Both kinds shown first: showing a kind builds the panels again.
  ASSERT_NE(PanelOf<CFCPFileName>(rig), nullptr);
  ASSERT_NE(PanelOf<CFCPFileFormat>(rig), nullptr);
  CFCPFileName* names = FindPanel<CFCPFileName>(rig);
  CFCPFileFormat* formats = FindPanel<CFCPFileFormat>(rig);
  ASSERT_TRUE(names && formats && names->GetFileNameForm() && formats->GetFileFormatForm());
  CFPFVFileFormat& form = *formats->GetFileFormatForm();
  Load(rig, filterformstest::All());
  ASSERT_EQ(rig.Shown(), filterformstest::All());
  formats->SetEnabled(true);
  form.OnPanelExpanded(true);
  ASSERT_TRUE(Shown(form));
  CheckFormat(form, kFormatTiff, true);
  ASSERT_TRUE(RunAfterChange(rig, formats));
  ASSERT_EQ(rig.Shown(), (filterformstest::Ids{6, 8}));
  // Names containing "IMG_": none of them is a TIFF.
  CFPFVFileName& name = *names->GetFileNameForm();
  names->SetEnabled(true);
  name.PatternCombo().SetWindowText(u"IMG_");
  ASSERT_TRUE(Choose(name, CFPFVFileName::eMatchType, static_cast<DWORD_PTR>(CRKQueryBase::eOpContains)));
  ASSERT_TRUE(RunAfterChange(rig, names));
  EXPECT_TRUE(rig.Shown().empty());
  // The reset format filter keeps nothing away: the name filter alone decides.
  form.SendMessage(WM_COMMAND, MAKEWPARAM(CFPFVFileFormat::eReset, BN_CLICKED), 0);
  ASSERT_TRUE(RunAfterChange(rig, formats));
  EXPECT_EQ(rig.Shown(), (filterformstest::Ids{1, 2, 7}));
  EXPECT_TRUE(rig.Panel()->IsFilterActive());
  // The last filter switched off: every file again, though no filter runs.
  ASSERT_TRUE(SwitchedOff(rig, *names));
  EXPECT_EQ(rig.Shown(), filterformstest::All());
  EXPECT_FALSE(rig.Panel()->IsFilterActive());
  EXPECT_FALSE(rig.Panel()->IsFilterRunning());
}
