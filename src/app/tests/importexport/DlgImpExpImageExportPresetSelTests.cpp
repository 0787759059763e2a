// The preset chooser of the favourites from its template on the offscreen
// platform, over the import/export manager with the test's modules (two
// that keep presets, one that does not) and their presets in a real
// settings store, answered inside its modal loop: the modules offered, the
// named presets listed per module, the ticks of two modules in the result,
// and a module left again replacing its ticks by those shown then.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/app/importexport/DlgImpExpImageExportPresetSel.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "src/app/tests/importexport/IETestModule.h"
#include "src/app/tests/importexport/ImageExportTestSupport.h"
#include "testsupport/Watchdog.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

// The id of the module that keeps no presets. SetUp stores nothing under it, and its name must not
// turn up in the dialog's combo.
constexpr const char16_t* kPresetSelPlainModule = u"5B0E7C21-3D4F-4A68-9E17-C2F0A83B6D45";

// The tests drive the dialog through static helpers that read or change its controls from inside
// the modal loop. The real manager stands between the dialog and the settings store, so the
// presets listed are ones that went through SetPresets.
class PresetSelTest : public apptest::SettingsStoreTest {
 public:
  void SetUp() override {
    // The store has to be there first, because the manager's presets are kept in it. The test
    // modules are in place even earlier, since modules_ is initialised when the fixture is
    // constructed.
    SettingsStoreTest::SetUp();
    ASSERT_TRUE(imageexporttest::StartGuiWithProgramTexts());
    manager_ = std::make_unique<CRKIEManager>();
    manager_->Load();
    // The names are stored out of alphabetical order, "Club" before "Archive", so the tests can
    // tell the order of the dialog's list from the order of storing.
    for (const auto& [module, names] :
         {std::pair<const char16_t*, std::vector<const char16_t*>>{ietest::kModuleId, {u"Club", u"Archive"}},
          {ietest::kOtherModuleId, {u"Sheet A4", u"Sheet A3"}}}) {
      // Each module's list begins with a preset without a name. Three presets are stored per
      // module, but only the two named ones may be listed.
      CRKIEManager::PresetList presets{ietest::NewPreset(module, u"")};
      for (const char16_t* name : names) presets.push_back(ietest::NewPreset(module, name));
      ASSERT_TRUE(manager_->SetPresets(module, presets));
      // The presets made for this call are deleted by the test itself, once SetPresets has
      // returned.
      CRKIEManager::DeletePresets(presets);
    }
  }
  void TearDown() override {
    // The manager goes before the base class tears down the settings store beneath it.
    manager_.reset();
    SettingsStoreTest::TearDown();
  }

  // Runs the dialog; the step runs once its lists are filled, and again
  // until it answers true (it ends the dialog).
  INT_PTR Run(CDlgImpExpImageExportPresetSel& dialog, const std::function<bool()>& step) {
    testsupport::ModalScript script;
    // The list has no window until the dialog has been created. Until then this answers false and
    // the step is not called.
    script.step = [&] { return dialog.GetPresetList().GetSafeHwnd() && step(); };
    // Started before DoModal, which does not return until the script has ended the dialog.
    script.Start();
    testsupport::Watchdog watchdog("the preset chooser", 120);
    const INT_PTR result = dialog.DoModal();
    script.DestroyWindow();
    return result;
  }
  static std::vector<std::string> Modules(CDlgImpExpImageExportPresetSel& dialog) {
    std::vector<std::string> names;
    auto* combo = static_cast<CComboBox*>(dialog.GetDlgItem(CDlgImpExpImageExportPresetSel::kIDModule));
    for (int i = 0; i < combo->GetCount(); ++i) {
      CString text;
      combo->GetLBText(i, text);
      names.push_back(plat::ToUtf8(text.view()));
    }
    return names;
  }
  // A ticked preset gets " [x]" after its name, so one comparison of strings covers names, order
  // and ticks together.
  static std::vector<std::string> Presets(CDlgImpExpImageExportPresetSel& dialog) {
    std::vector<std::string> names;
    CCheckListBox& list = dialog.GetPresetList();
    for (int i = 0; i < list.GetCount(); ++i) {
      CString text;
      list.GetText(i, text);
      names.push_back(plat::ToUtf8(text.view()) + (list.GetCheck(i) == BST_CHECKED ? " [x]" : ""));
    }
    return names;
  }
  // The module chosen in the combo as a user chooses it.
  static void Choose(CDlgImpExpImageExportPresetSel& dialog, int index) {
    CWnd* combo = dialog.GetDlgItem(CDlgImpExpImageExportPresetSel::kIDModule);
    static_cast<CComboBox*>(combo)->SetCurSel(index);
    // SetCurSel sends no notification to the parent, so the CBN_SELENDOK of a user's choice is
    // sent by hand. SendMessage returns after the dialog has handled it, so the preset list can be
    // read straight away.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgImpExpImageExportPresetSel::kIDModule, CBN_SELENDOK),
                       reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
  }
  // Only adds a tick; other ticks stay, and a name that is not listed changes nothing. The box is
  // set on the list directly, with no message to the dialog.
  static void Tick(CDlgImpExpImageExportPresetSel& dialog, const CString& name) {
    CCheckListBox& list = dialog.GetPresetList();
    for (int i = 0; i < list.GetCount(); ++i) {
      CString text;
      list.GetText(i, text);
      if (text == name) list.SetCheck(i, BST_CHECKED);
    }
  }
  static std::vector<std::string> Names(const std::vector<CString>& names) {
    std::vector<std::string> out;
    for (const CString& name : names) out.push_back(plat::ToUtf8(name.view()));
    return out;
  }

  // The module without presets stands between the two others. "Contact sheet" is therefore third
  // here but index 1 in the dialog's combo, which is the index the tests pass to Choose. Declared
  // before manager_, this member is also destroyed after it.
  CRKIEManager::ModulesForTesting modules_{[] {
    std::vector<std::unique_ptr<CRKImportExport>> made;
    made.push_back(std::make_unique<ietest::Module>(ietest::kModuleId, u"Web folder"));
    made.push_back(std::make_unique<ietest::Module>(kPresetSelPlainModule, u"Slide show", 0x1E002));
    made.push_back(std::make_unique<ietest::Module>(ietest::kOtherModuleId, u"Contact sheet"));
    return made;
  }};
  std::unique_ptr<CRKIEManager> manager_;
};

}  // namespace

TEST_F(PresetSelTest, TicksOfTwoModulesGiveAResultOfBoth) {
  CDlgImpExpImageExportPresetSel dialog(nullptr, manager_.get());
  std::vector<std::string> modules, first, second;
  EXPECT_EQ(Run(dialog,
                [&] {
                  modules = Modules(dialog);
                  first = Presets(dialog);
                  Tick(dialog, u"Club");
                  // Leaving "Web folder" here is what has to save the tick on "Club", as the test
                  // does not go back to that module before OK.
                  Choose(dialog, 1);
                  second = Presets(dialog);
                  Tick(dialog, u"Sheet A4");
                  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                  return true;
                }),
            IDOK);
  EXPECT_EQ(modules, (std::vector<std::string>{"Web folder", "Contact sheet"})) << "modules that keep presets";
  EXPECT_EQ(first, (std::vector<std::string>{"Archive", "Club"})) << "the named presets alone";
  EXPECT_EQ(second, (std::vector<std::string>{"Sheet A3", "Sheet A4"}));
  const CDlgImpExpImageExportPresetSel::Result& result = dialog.GetResult();
  // Asserted before the lookups below, because at() throws for a module that has no entry.
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(Names(result.at(ietest::kModuleId)), std::vector<std::string>{"Club"});
  EXPECT_EQ(Names(result.at(ietest::kOtherModuleId)), std::vector<std::string>{"Sheet A4"});
}

TEST_F(PresetSelTest, AModuleLeftAgainKeepsWhatIsTickedThen) {
  CDlgImpExpImageExportPresetSel dialog(nullptr, manager_.get());
  std::vector<std::string> back;
  // The first module is left with both presets ticked and shows none on return. "Archive" alone is
  // then ticked, so OK must replace the earlier pair with that one name. A result that merged the
  // two visits would hold both.
  Run(dialog, [&] {
    Tick(dialog, u"Club");
    Tick(dialog, u"Archive");
    Choose(dialog, 1);
    Choose(dialog, 0);
    back = Presets(dialog);
    Tick(dialog, u"Archive");
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  });
  EXPECT_EQ(back, (std::vector<std::string>{"Archive", "Club"})) << "earlier ticks are not shown again";
  EXPECT_EQ(Names(dialog.GetResult().at(ietest::kModuleId)), std::vector<std::string>{"Archive"});
  // The second module was only passed through, with nothing ticked. It still has an entry, an
  // empty one; without an entry at() would throw.
  EXPECT_TRUE(dialog.GetResult().at(ietest::kOtherModuleId).empty());
}
