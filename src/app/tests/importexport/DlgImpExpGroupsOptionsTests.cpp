// The option dialogs of the category export and import on the offscreen
// platform, driven as a user drives them:
// - the export's file name: "defext" appended only to a name without any
//   dot in its path, as a table; the check boxes into the preset, its other
//   bits kept; Reset;
// - an existing file: No keeps the dialog open; a read-only one asks first
//   and then says it cannot be replaced, the dialog staying open and the
//   preset unchanged;
// - the import: the two ways of finding files disabled while the
//   assignments box is cleared, the checked one stored all the same.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "src/app/importexport/DlgImpExpGroupsExport.h"
#include "src/app/importexport/DlgImpExpGroupsImport.h"
#include "src/app/importexport/RKIEGroupsExport.h"
#include "src/app/tests/importexport/DialogScript.h"
#include "src/app/tests/importexport/JpegCatalogueTest.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

using dialogscript::Check;
using dialogscript::Click;
using GE = CDlgImpExpGroupsExport;
using GI = CDlgImpExpGroupsImport;
using OptionsPreset = CRKIEGroupsExport::SMyPreset;

// Each test builds a preset, opens the option dialog on it and passes dialogscript::Run a list of
// actions, which play inside the modal loop in list order. Results are checked after Run returns,
// through the preset or through locals the actions filled by reference. The scratch folder dir_
// comes from the base class and gives the same path in two spellings, Posix for typing and Win for
// what a preset stores.
class GroupsOptionsTest : public imageexporttest::ModuleManagerTest {
 public:
  // The module is a local and is gone when this returns, so the preset has to live on without it.
  // The base pointer is released into the cast because the tests need the derived type's Options
  // and File, and the caller then owns the object.
  std::unique_ptr<OptionsPreset> NewPreset() {
    CRKIEGroupsExport module;
    std::unique_ptr<CRKImportExport::SPreset> made(module.CreatePreset());
    return std::unique_ptr<OptionsPreset>(dynamic_cast<OptionsPreset*>(made.release()));
  }
  // The action runs later, inside Run, so id and text are captured by value. The dialog is
  // captured by reference and must outlive the run.
  static dialogscript::Action Type(CWnd& dialog, int id, std::u16string text) {
    return Check([&dialog, id, text] { dialog.SetDlgItemTextW(id, text.c_str()); });
  }
  // CheckDlgButton changes the box but sends no notification, so the BN_CLICKED a real click would
  // cause is sent by hand. Without it the dialog's handlers would not hear of the change, and
  // controls that depend on the box would keep their old state.
  static dialogscript::Action Tick(CWnd& dialog, int id, bool on) {
    return Check([&dialog, id, on] {
      dialog.CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id)));
    });
  }
  static bool Enabled(CWnd& dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, id)); }
  // IsWindow comes first because the dialog may already have been ended when this is asked.
  static bool Up(CWnd& dialog) { return ::IsWindow(dialog.m_hWnd) && ::IsWindowVisible(dialog.m_hWnd); }

  SExecutionContext scope_;
};

TEST_F(GroupsOptionsTest, TheExportAppendsDefextOnlyToANameWithoutAnyDot) {
  // The dot is put in a folder name here, so that one case has a dot in its path but none in the
  // file name itself.
  std::filesystem::create_directories(dir_.Posix("set.d"));
  struct Case {
    std::string typed;
    std::u16string stored;
  };
  // What is typed is a POSIX path and what is stored is the Windows form. "cats" becomes
  // "cats.rkcsx", "cats.xml" keeps its own extension, and "set.d/cats" stays bare because the dot
  // in "set.d" already counts.
  const std::vector<Case> cases = {
      {dir_.Posix("cats"), dir_.Win(u"cats.rkcsx")},
      {dir_.Posix("cats.xml"), dir_.Win(u"cats.xml")},
      {dir_.Posix("set.d/cats"), dir_.Win(u"set.d\\cats")},
  };
  for (const Case& c : cases) {
    std::unique_ptr<OptionsPreset> preset = NewPreset();
    // Both check boxes start opposite to what the script sets: files on and subcategories off.
    // 0x80 belongs to neither box. The result must therefore lose ExportFiles, gain
    // ExportSubCategories and still hold 0x80, which catches a dialog that only adds bits as well
    // as one that overwrites the whole value.
    preset->Options = 0x80 | OptionsPreset::ExportFiles;
    GE dialog(*preset, scope_, nullptr);
    // Starts true, the failing value, so a check that never ran cannot pass for a disabled OK
    // button.
    bool okBeforeName = true;
    // The OK button is looked at before Type, since the name typed next is what enables it. The
    // click on OK comes last and ends the loop.
    const INT_PTR result = dialogscript::Run(
        dialog, GE::kIDFile,
        {Check([&] { okBeforeName = Enabled(dialog, IDOK); }), Type(dialog, GE::kIDFile, plat::FromUtf8(c.typed)),
         Tick(dialog, GE::kIDFileLinks, false), Tick(dialog, GE::kIDRecurse, true), Click(dialog, IDOK)});
    EXPECT_FALSE(okBeforeName) << "OK waits for a file name";
    EXPECT_EQ(result, IDOK) << c.typed;
    EXPECT_EQ(plat::ToUtf8(preset->File.view()), plat::ToUtf8(c.stored)) << c.typed;
    EXPECT_EQ(preset->Options, 0x80u | OptionsPreset::ExportSubCategories) << "the check boxes' bits, the others kept";
  }
}

TEST_F(GroupsOptionsTest, TheExportShowsThePresetAndResetsIt) {
  std::unique_ptr<OptionsPreset> preset = NewPreset();
  // Stored in the Windows form, while the edit box is expected to show the POSIX one.
  preset->File = CString(dir_.Win(u"old.rkcsx").c_str());
  preset->Options = OptionsPreset::ExportFiles;
  GE dialog(*preset, scope_, nullptr);
  std::string shown, afterReset;
  // Each flag starts at the opposite of its expected value, so an action that did not run shows up
  // as a failure.
  bool files = false, recurse = true, filesAfter = false, recurseAfter = false;
  // Reset is pressed between two readings of the same controls. The preset has files on and
  // subcategories off, so the second reading, an empty name and both boxes ticked, differs from
  // the first in the name and in the subcategories box. Cancel then closes the dialog.
  dialogscript::Run(dialog, GE::kIDFile,
                    {Check([&] {
                       shown = dialogscript::Text(dialog, GE::kIDFile);
                       files = dialog.IsDlgButtonChecked(GE::kIDFileLinks) == BST_CHECKED;
                       recurse = dialog.IsDlgButtonChecked(GE::kIDRecurse) == BST_CHECKED;
                     }),
                     Click(dialog, GE::kIDReset), Check([&] {
                       afterReset = dialogscript::Text(dialog, GE::kIDFile);
                       filesAfter = dialog.IsDlgButtonChecked(GE::kIDFileLinks) == BST_CHECKED;
                       recurseAfter = dialog.IsDlgButtonChecked(GE::kIDRecurse) == BST_CHECKED;
                     }),
                     Click(dialog, IDCANCEL)});
  EXPECT_EQ(shown, dir_.Posix("old.rkcsx")) << "shown as a POSIX path";
  EXPECT_TRUE(files);
  EXPECT_FALSE(recurse);
  EXPECT_EQ(afterReset, "");
  EXPECT_TRUE(filesAfter);
  EXPECT_TRUE(recurseAfter);
}

TEST_F(GroupsOptionsTest, AnExistingFileIsReplacedOnlyAfterYesAndAReadOnlyOneNever) {
  dir_.Write("mine.rkcsx", "older");
  dir_.Write("locked.rkcsx", "older");
  // Mode 0444 takes the write permission from everyone, the owner included, which is what makes
  // this file the read-only one.
  ASSERT_EQ(::chmod(dir_.Posix("locked.rkcsx").c_str(), 0444), 0);
  struct Case {
    const char* name;
    int answer;
    bool closes;
    bool readOnlyMessage;
  };
  // The No run must leave mine.rkcsx in place, because the Yes run after it expects the same
  // question about the same file. The locked file is answered with Yes, so that it is the
  // read-only state and not the answer that keeps the dialog open.
  for (const Case& c : {Case{"mine.rkcsx", IDNO, false, false}, Case{"mine.rkcsx", IDYES, true, false},
                        Case{"locked.rkcsx", IDYES, false, true}}) {
    std::unique_ptr<OptionsPreset> preset = NewPreset();
    GE dialog(*preset, scope_, nullptr);
    std::string question, readOnly;
    bool stillUp = false;
    // The answers have to stand in the order the messages appear: first the question about
    // replacing, raised by the click on OK, then the read-only message for the locked file.
    std::vector<dialogscript::Action> actions = {Type(dialog, GE::kIDFile, plat::FromUtf8(dir_.Posix(c.name))),
                                                 Click(dialog, IDOK),
                                                 dialogscript::AnswerMessage(&question, nullptr, c.answer)};
    if (c.readOnlyMessage) actions.push_back(dialogscript::AnswerMessage(&readOnly, nullptr));
    // When OK does not close the dialog, the script has to end it with Cancel. Before that it
    // checks that the dialog is still visible and that no message is left in front of it.
    if (!c.closes) {
      actions.push_back(Check([&] { stillUp = Up(dialog) && !dialogscript::MessageUp(); }));
      actions.push_back(Click(dialog, IDCANCEL));
    }
    const INT_PTR result = dialogscript::Run(dialog, GE::kIDFile, std::move(actions));
    EXPECT_NE(question.find(c.name), std::string::npos) << question;
    EXPECT_EQ(result, c.closes ? IDOK : IDCANCEL) << c.name << " " << c.answer;
    if (!c.closes) {
      EXPECT_TRUE(stillUp) << c.name;
      EXPECT_TRUE(preset->File.IsEmpty()) << "the preset stays as it was";
    }
    if (c.readOnlyMessage) EXPECT_NE(readOnly.find("read-only"), std::string::npos) << readOnly;
  }
  // Yes was answered for this file, yet its content must be what the test wrote at the start.
  EXPECT_EQ(dir_.Read("locked.rkcsx"), "older");
}

TEST_F(GroupsOptionsTest, TheImportsWaysToFindFilesWaitForTheAssignmentsButTheCheckedOneIsStored) {
  struct Case {
    const char* what;
    DWORD options;
    bool assignments;
    int way;
    DWORD stored;
  };
  // In these sums 0x1 follows the assignments box and 0x2 the checksum button, while 0x4 is
  // touched by neither and stays. The second case starts at 0x5 and ends at 0x6: clearing the box
  // drops 0x1, but the disabled checksum button still gives 0x2. The third starts at 0x2 and ends
  // at 0x1, as choosing by name removes the checksum bit.
  const std::vector<Case> cases = {
      {"assignments by checksum", 0x4, true, GI::kIDByChecksum, 0x4 | 0x1 | 0x2},
      {"no assignments, checksum still checked", 0x4 | 0x1, false, GI::kIDByChecksum, 0x4 | 0x2},
      {"assignments by name", 0x2, true, GI::kIDByName, 0x1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CRKImportExport::SPreset> made(CRKIEGroupsImport().CreatePreset());
    // The cast is to a reference, so a preset of another type throws here and fails the test. The
    // object still belongs to made.
    auto& preset = dynamic_cast<CRKIEGroupsImport::SMyPreset&>(*made);
    preset.Options = c.options;
    preset.Target = 77;
    CString& file = preset.File;
    DWORD& options = preset.Options;
    GI dialog(preset, scope_, nullptr);
    bool enabledWith = false, enabledWithout = true;
    // The box is ticked first, so both ways are enabled whatever the preset held, and the way is
    // chosen in that state. Only then is the box set as the case wants it, so in the second case a
    // button already checked becomes disabled before OK.
    const INT_PTR result = dialogscript::Run(
        dialog, GI::kIDFile,
        {Type(dialog, GI::kIDFile, plat::FromUtf8(dir_.Posix("in"))), Tick(dialog, GI::kIDFileLinks, true),
         Check([&] { enabledWith = Enabled(dialog, GI::kIDByName) && Enabled(dialog, GI::kIDByChecksum); }),
         Check([&] { dialog.CheckRadioButton(GI::kIDByChecksum, GI::kIDByName, c.way); }),
         Tick(dialog, GI::kIDFileLinks, c.assignments), Check([&] {
           // Read only when the box was cleared. The two are joined with "or", so a single button
           // left enabled is enough to fail.
           if (!c.assignments) enabledWithout = Enabled(dialog, GI::kIDByName) || Enabled(dialog, GI::kIDByChecksum);
         }),
         Click(dialog, IDOK)});
    EXPECT_EQ(result, IDOK) << c.what;
    EXPECT_TRUE(enabledWith) << c.what;
    if (!c.assignments) EXPECT_FALSE(enabledWithout) << c.what;
    EXPECT_EQ(options, c.stored) << c.what;
    EXPECT_EQ(preset.Target, 77u) << c.what << ": the target is the preset's";
    EXPECT_EQ(plat::ToUtf8(file.view()), plat::ToUtf8(dir_.Win(u"in.rkcsx"))) << "no dot: defext appended";
  }
}

}  // namespace
