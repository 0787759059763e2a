// The preset manager from its template on the offscreen platform with the
// program's own texts, a real settings store and a module of the tests'
// own with three named presets, the name prompt, the file dialogs and the
// messages answered inside the modal loops as a user answers them:
// - the commands as one table (New, Update, Duplicate, Rename to its own
//   name, names differing in case, "#" and "!"), each stored by OK;
// - Cancel after changes leaves the stored presets byte for byte; deleting
//   every named preset and OK still stores the unnamed default;
// - without a current preset New, Update, Export and Import are off;
// - the suggested file names, as a table;
// - an exported file is the preset's stored form, and imported into a fresh
//   store gives an equal preset; a file of another module, one cut short and
//   one whose name breaks the rule are refused, the list unchanged; a failed
//   export over an existing file keeps that file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/VXFileSystem.h"
#include "sq/VXSettingsStore.h"
#include "src/app/importexport/DlgImpExpPresetManager.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "src/app/tests/dialogs/ScriptsDialogTestSupport.h"
#include "src/app/tests/importexport/DialogScript.h"
#include "src/app/tests/importexport/IETestModule.h"
#include "src/app/tests/importexport/JpegCatalogueTest.h"
#include "testsupport/FileBytes.h"
#include "testsupport/Watchdog.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

using dialogscript::Check;
using dialogscript::Click;
using M = CDlgImpExpPresetManager;

// Gives the raw bytes that Store writes for a preset. The export test compares a whole file with
// them, so a header, a missing field or leftover text would show as a difference.
ietest::Bytes PresetManagerStoreBytes(const CRKImportExport::SPreset& preset) {
  CRKMemFile file(false, 4096, 4096);
  preset.Store(&file);
  return ietest::StoredBytes(file);
}

// A preset whose writing fails half-way, as a full disk fails it.
struct PresetManagerFailingPreset : public ietest::Preset {
  // The base class writes first and the exception comes after, so bytes have already gone into the
  // file when the export fails. Throwing before SPreset::Store would test only an export that
  // never began.
  bool Store(CRKFile* file) const override {
    SPreset::Store(file);
    throw CRKException(10200, 0, u"PresetManagerTests", __LINE__, false);
  }
};

// Each test gets a store with the unnamed default and three named presets, plus a separate current
// preset. The static helpers build actions that run later, inside the dialog's modal loop, so
// whatever they capture by reference or pointer has to outlive the run.
class PresetManagerTest : public imageexporttest::ModuleManagerTest {
 public:
  void SetUp() override {
    // Has to come before PutThree, which stores through manager_.
    SetUpManager();
    PutThree();
    // Shares its name with the stored Club but has width 640 instead of 1000, and its own extra
    // text and word. A result therefore shows which of the two it came from.
    current_.reset(ietest::NewPreset(ietest::kModuleId, u"Club", 640));
    current_->folder = u"C:\\Current\\";
    current_->strAuxText = u"current";
    current_->dwAuxValue = 7;
  }
  void TearDown() override {
    // The timers' windows go before the base class takes down what their calls may still use.
    for (auto& script : later_) script->DestroyWindow();
    later_.clear();
    ModuleManagerTest::TearDown();
  }

  // The unnamed default and three named presets as the stored presets.
  void PutThree() {
    // The list holds raw pointers that still belong to this function after SetPresets, so
    // DeletePresets has to free them at the end.
    CRKIEManager::PresetList presets{ietest::NewPreset(ietest::kModuleId, u"")};
    // Deliberately not in alphabetical order, so that the sorted result of Stored() shows the
    // ordering is done on the way through the store. Only the first entry spells out the pair; the
    // others take its type.
    for (const auto& [name, width] : {std::pair{u"Web", 1200}, {u"Archive", 800}, {u"Club", 1000}}) {
      presets.push_back(ietest::NewPreset(ietest::kModuleId, name, width));
      // The extra text repeats the original name, so a renamed or duplicated preset can still be
      // traced: Club renamed to "club" keeps "aux Club".
      presets.back()->strAuxText = CString(u"aux ") + name;
      presets.back()->dwAuxValue = 3;
    }
    ASSERT_TRUE(manager_->SetPresets(ietest::kModuleId, presets));
    CRKIEManager::DeletePresets(presets);
  }
  // The folder's entries but the settings store's and the log's.
  std::vector<std::string> OwnEntries() const {
    // Used to notice files an export leaves behind. rfind(prefix, 0) tests only the start of the
    // name, so "readonly.preset" is kept, while a test file called "logo.preset" would be left out
    // with the log.
    std::vector<std::string> own;
    for (const std::string& entry : dir_.Entries())
      if (entry.rfind("settings", 0) != 0 && entry.rfind("log", 0) != 0) own.push_back(entry);
    return own;
  }

  static INT_PTR Run(M& dialog, std::vector<dialogscript::Action> actions) {
    return dialogscript::Run(dialog, M::kIDList, std::move(actions));
  }
  // The index counts the listed presets from zero. The unnamed default is not listed, so with the
  // three stored presets 0 is Archive, 1 is Club and 2 is Web.
  static dialogscript::Action Select(M& dialog, int index) {
    return Check([&dialog, index] { dialogscript::Select(dialog, M::kIDList, index); });
  }
  // The run with its actions on a timer of their own: a file dialog's loop
  // does not take the posted steps of Run.
  static INT_PTR RunTimed(M& dialog, std::vector<dialogscript::Action> actions) {
    // An action that cannot act yet returns false and is tried again, which is how the steps wait
    // for windows that open and close between them.
    scriptsdlgtest::Steps steps;
    // The dialog has no window until DoModal creates it, so the first step waits for the list
    // before the test's own actions touch any control.
    steps.steps.push_back([&dialog] { return ::GetDlgItem(dialog.GetSafeHwnd(), M::kIDList) != nullptr; });
    for (auto& action : actions) steps.steps.push_back(std::move(action));
    // Started before DoModal, because that call does not return until the dialog has closed.
    steps.Start();
    testsupport::Watchdog watchdog("the preset manager's file dialogs", 120);
    const INT_PTR result = dialog.DoModal();
    steps.DestroyWindow();
    // If the dialog closed early, the remaining steps would never run; this makes that a failure
    // instead of a silent pass.
    EXPECT_TRUE(steps.Done());
    return result;
  }
  // The file dialog, once it is up, answered with the name typed and its button.
  static dialogscript::Action AnswerFile(const std::u16string& name, plat::ui::FileDialogStateForTesting* shown) {
    // The name is captured by value because the action outlives the argument. The state goes
    // through a pointer, so the caller's variable has to live until the run is over.
    return [name, shown] {
      // The state is taken before the answer is typed, so its typedName is the name the dialog
      // suggested and not the one given here.
      if (!plat::ui::FileDialogShownForTesting(shown)) return false;
      return plat::ui::AnswerFileDialogForTesting(name, true);
    };
  }
  // The save dialog's question over an existing file answered Yes.
  static dialogscript::Action ReplaceYes(std::string* asked) {
    return [asked] {
      // The file dialog can still be the active window at this moment. Only a window with the
      // message text control is taken for the question; otherwise the step is tried again.
      const HWND box = ::GetActiveWindow();
      if (!box || !::GetDlgItem(box, IDC_MESSAGEBOX_TEXT)) return false;
      *asked = taskdialogtest::ItemText(box, IDC_MESSAGEBOX_TEXT);
      ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
      return true;
    };
  }
  // The dialog taking input again, its file dialog gone.
  static dialogscript::Action Back(M& dialog) {
    // The preset dialog is disabled while its file dialog is open. Without this wait the next
    // click could come before the export or import has returned.
    return [&dialog] {
      plat::ui::FileDialogStateForTesting state;
      return dialog.IsWindowEnabled() && !plat::ui::FileDialogShownForTesting(&state);
    };
  }
  // The call made as a message of its own, inside whatever loop is up when
  // it comes: a message it shows then has the steps that follow answer it.
  dialogscript::Action Later(std::function<void()> call) {
    // The action only starts the timer and returns at once, so the following actions go on while
    // the call may still be waiting in a message's own loop.
    return [this, call] {
      auto script = std::make_unique<testsupport::ModalScript>();
      script->step = [call] {
        call();
        return true;
      };
      script->Start();
      // Kept in the fixture because the script's step can still be on the stack when later actions
      // run. Moving the pointer does not move the script itself.
      later_.push_back(std::move(script));
      return true;
    };
  }
  // An empty result means that the store has no entry for the module. Callers have to check for
  // that, since two empty results compare equal.
  std::optional<ietest::Bytes> StoredBytes() {
    CRKMemFile file(false, 4096, 4096);
    if (!Store().GetFileU(CRKIEManager::PresetsKey(ietest::kModuleId), &file)) return std::nullopt;
    return ietest::StoredBytes(file);
  }
  // The stored presets as "name:width:aux text:word", in stored order.
  std::vector<std::string> Stored() {
    CRKIEManager::PresetList presets;
    std::vector<std::string> out;
    // A failed read gives one marker entry, which matches no expected list and is easy to
    // recognise in the failure text.
    if (!manager_->GetPresets(ietest::kModuleId, presets)) return {"(not read)"};
    for (const auto* preset : presets) {
      // A preset of any other type shows the width -1, so a wrong type appears as a readable
      // difference instead of a null access.
      const auto* own = dynamic_cast<const ietest::Preset*>(preset);
      out.push_back(plat::ToUtf8(preset->strName.view()) + ":" + std::to_string(own ? own->width : -1) + ":" +
                    plat::ToUtf8(preset->strAuxText.view()) + ":" + std::to_string(preset->dwAuxValue));
    }
    // GetPresets fills the list with presets that the caller has to free; the strings in out are
    // copies and stay valid.
    CRKIEManager::DeletePresets(presets);
    return out;
  }
  // The import and export titles differ so that the test can tell which dialog was opened. Each
  // filter is a description and a pattern separated by a bar, with a double bar at the end.
  M::SFileDialogTexts FileTexts() const {
    return {u"preset", u"Import a preset", u"Presets (*.preset)|*.preset||", u"Export a preset",
            u"Presets (*.preset)|*.preset||"};
  }

  // Built with the fixture, so both modules are in place before SetUp creates the manager. The
  // second one gives the import test a module id other than the dialog's own.
  CRKIEManager::ModulesForTesting modules_{[] {
    std::vector<std::unique_ptr<CRKImportExport>> made;
    made.push_back(std::make_unique<ietest::Module>(ietest::kModuleId, u"Web folder"));
    made.push_back(std::make_unique<ietest::Module>(ietest::kOtherModuleId, u"Contact sheet"));
    return made;
  }};
  // The dialogs get only the bare pointer, so this has to outlive every dialog of a test.
  std::unique_ptr<ietest::Preset> current_;
  std::vector<std::unique_ptr<testsupport::ModalScript>> later_;
};

}  // namespace

// Each case opens a new dialog, reads its list just before OK and then compares the store. A new
// entry goes to the end of the list but is sorted when stored: Fresh is listed after Web and
// stored between Club and Web.
TEST_F(PresetManagerTest, TheCommandsChangeTheWorkingListAndOKStoresIt) {
  // The stored order: the unnamed default, then by name.
  const std::vector<std::string> before{":1200::0", "Archive:800:aux Archive:3", "Club:1000:aux Club:3",
                                        "Web:1200:aux Web:3"};
  // Asserted and not merely expected, because the refused cases use the same list as their result.
  // ":1200::0" is the default: no name, width 1200, no extra text, word 0.
  ASSERT_EQ(Stored(), before);
  const struct Case {
    const char* what;
    // A function and not a finished list, because the actions refer to a dialog and a prompt
    // result that exist only once the loop has made them.
    std::function<std::vector<dialogscript::Action>(M&, dialogscript::Prompted&)> actions;
    std::vector<std::string> listed;
    bool refused;
    std::vector<std::string> stored;
  } cases[] = {
      {"New: a reset copy of the current preset under the name",
       [](M& d, dialogscript::Prompted& p) { return std::vector<dialogscript::Action>{Click(d, M::kIDNew), dialogscript::Name(u"Fresh", &p)}; },
       {"Archive", "Club", "Web", "Fresh"},
       false,
       {":1200::0", "Archive:800:aux Archive:3", "Club:1000:aux Club:3", "Fresh:1200:current:7", "Web:1200:aux Web:3"}},
      {"Update: the current settings under the selected name and extra text, with the current word",
       [](M& d, dialogscript::Prompted&) { return std::vector<dialogscript::Action>{Select(d, 0), Click(d, M::kIDUpdate)}; },
       {"Archive", "Club", "Web"},
       false,
       {":1200::0", "Archive:640:aux Archive:7", "Club:1000:aux Club:3", "Web:1200:aux Web:3"}},
      {"Duplicate: a copy of the selected preset",
       [](M& d, dialogscript::Prompted& p) {
         // Index 2 is Web. The copy keeps Web's width, extra text and word, where New takes its
         // text and word from the current preset.
         return std::vector<dialogscript::Action>{Select(d, 2), Click(d, M::kIDDuplicate), dialogscript::Name(u"Web 2", &p)};
       },
       {"Archive", "Club", "Web", "Web 2"},
       false,
       {":1200::0", "Archive:800:aux Archive:3", "Club:1000:aux Club:3", "Web:1200:aux Web:3", "Web 2:1200:aux Web:3"}},
      {"Rename to its own name: refused",
       [](M& d, dialogscript::Prompted& p) {
         // Web is selected and the same name is typed, with no change of case, so this has to be
         // refused although no other preset has the name.
         return std::vector<dialogscript::Action>{Select(d, 2), Click(d, M::kIDRename), dialogscript::Name(u"Web", &p)};
       },
       {"Archive", "Club", "Web"},
       true,
       before},
      {"Rename to a name differing in case: allowed",
       [](M& d, dialogscript::Prompted& p) {
         // Only the name changes; "aux Club" and the width stay. The stored order also ignores
         // case: by character codes "club" would come after "Web", yet it stays second.
         return std::vector<dialogscript::Action>{Select(d, 1), Click(d, M::kIDRename), dialogscript::Name(u"club", &p)};
       },
       {"Archive", "club", "Web"},
       false,
       {":1200::0", "Archive:800:aux Archive:3", "club:1000:aux Club:3", "Web:1200:aux Web:3"}},
      {"a number sign: refused",
       [](M& d, dialogscript::Prompted& p) { return std::vector<dialogscript::Action>{Click(d, M::kIDNew), dialogscript::Name(u"No#1", &p)}; },
       {"Archive", "Club", "Web"},
       true,
       before},
      {"an exclamation mark: refused",
       [](M& d, dialogscript::Prompted& p) {
         return std::vector<dialogscript::Action>{Select(d, 0), Click(d, M::kIDDuplicate), dialogscript::Name(u"Hey!", &p)};
       },
       {"Archive", "Club", "Web"},
       true,
       before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    M dialog(*manager_, ietest::kModuleId, current_.get(), nullptr);
    dialogscript::Prompted prompted;
    std::vector<std::string> listed;
    std::vector<dialogscript::Action> actions = c.actions(dialog, prompted);
    // Read before OK, because the list control is gone once the dialog has closed.
    actions.push_back(Check([&] { listed = dialogscript::Listed(dialog, M::kIDList); }));
    actions.push_back(Click(dialog, IDOK));
    EXPECT_EQ(Run(dialog, actions), IDOK);
    EXPECT_EQ(listed, c.listed);
    // Stays false for the Update case, which opens no name prompt.
    EXPECT_EQ(prompted.refused, c.refused);
    EXPECT_EQ(Stored(), c.stored);
    // The next case starts from the three presets again.
    PutThree();
  }
}

TEST_F(PresetManagerTest, CancelAfterChangesLeavesTheStoredPresetsByteForByte) {
  const std::optional<ietest::Bytes> before = StoredBytes();
  // Without stored bytes the comparison at the end would hold between two empty results and prove
  // nothing.
  ASSERT_TRUE(before);
  M dialog(*manager_, ietest::kModuleId, current_.get(), nullptr);
  // One change of each kind before Cancel: Fresh is added, Archive at index 0 is updated and Club
  // at index 1 is deleted.
  EXPECT_EQ(Run(dialog, {Click(dialog, M::kIDNew), dialogscript::Name(u"Fresh"), Select(dialog, 0),
                         Click(dialog, M::kIDUpdate), Select(dialog, 1), Click(dialog, M::kIDDelete),
                         Click(dialog, IDCANCEL)}),
            IDCANCEL);
  EXPECT_EQ(StoredBytes(), before);
}

TEST_F(PresetManagerTest, DeletingEveryNamedPresetAndOKStillStoresTheUnnamedDefault) {
  M dialog(*manager_, ietest::kModuleId, current_.get(), nullptr);
  // Starts with an entry, so the check for an empty list fails if the step that reads it never
  // ran.
  std::vector<std::string> listed{"(unread)"};
  // Nothing is selected between the clicks, so the dialog has to have a preset selected at the
  // start and again after each deletion for all three to go.
  EXPECT_EQ(Run(dialog, {Click(dialog, M::kIDDelete), Click(dialog, M::kIDDelete), Click(dialog, M::kIDDelete),
                         Check([&] { listed = dialogscript::Listed(dialog, M::kIDList); }), Click(dialog, IDOK)}),
            IDOK);
  EXPECT_TRUE(listed.empty());
  EXPECT_EQ(Stored(), std::vector<std::string>{":1200::0"});
}

TEST_F(PresetManagerTest, WithoutACurrentPresetOnlyTheCommandsOnStoredPresetsAreOffered) {
  // The order gives the positions in the strings compared below: New, Update, Duplicate, Rename,
  // Delete, Export, Import.
  const int ids[] = {M::kIDNew, M::kIDUpdate, M::kIDDuplicate, M::kIDRename, M::kIDDelete, M::kIDExport, M::kIDImport};
  const auto states = [&](M& dialog) {
    std::string seen;
    for (const int id : ids) {
      const HWND button = ::GetDlgItem(dialog.m_hWnd, id);
      seen += ::IsWindowEnabled(button) ? "on " : "off ";
    }
    return seen;
  };
  std::string without, with;
  // Starts as true, so the final check fails if the step that reads the style was never reached.
  bool exportShown = true;
  {
    M dialog(*manager_, ietest::kModuleId, nullptr, nullptr);
    // The texts are given here so that Export and Import can only be off for want of a current
    // preset.
    dialog.SetFileDialogTexts(FileTexts());
    Run(dialog, {Check([&] { without = states(dialog); }), Click(dialog, IDCANCEL)});
  }
  {
    M dialog(*manager_, ietest::kModuleId, current_.get(), nullptr);
    // This dialog gets no file dialog texts. Its Export button still counts as enabled, because
    // IsWindowEnabled says nothing about visibility.
    Run(dialog, {Check([&] {
                   with = states(dialog);
                   // The style bit belongs to the button itself, where IsWindowVisible would also
                   // depend on the windows above it.
                   exportShown = ::GetWindowLongPtrW(::GetDlgItem(dialog.m_hWnd, M::kIDExport), GWL_STYLE) & WS_VISIBLE;
                 }),
                 Click(dialog, IDCANCEL)});
  }
  EXPECT_EQ(without, "off off on on on off off ");
  EXPECT_EQ(with, "on on on on on on on ");
  EXPECT_FALSE(exportShown) << "without the file dialogs' texts";
}

// The separators, wildcards, quotes and control characters go, and so do dots at the end: "A/B:
// C." loses the slash, the colon and the last dot and becomes "AB C". Inner spaces and brackets
// stay, and a name of dots alone gives an empty suggestion.
TEST(PresetManagerNames, TheSuggestedFileNameDropsWhatAFileNameCannotHold) {
  const struct Case {
    const char16_t* name;
    const char16_t* suggested;
  } cases[] = {{u"A/B: C.", u"AB C"},
               {u"Web 1200 (sharp)", u"Web 1200 (sharp)"},
               {u"a\"*?<>|\\b", u"ab"},
               {u"tab\there\x1f", u"tabhere"},
               {u"...", u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.name));
    EXPECT_EQ(M::SuggestedFileName(c.name), CString(c.suggested));
  }
}

TEST_F(PresetManagerTest, AnExportedPresetIsItsStoredFormAndImportsIntoAFreshStoreAsItWas) {
  // Over an older file of the name, in the folder of the last preset file.
  dir_.Write("club.preset", "an older export");
  // The folder the export dialog should open in, set before the dialog is made.
  Store().SetStringUM(M::kFolderKey, dir_.Win(u"").c_str());
  plat::ui::FileDialogStateForTesting exportShown, importShown;
  std::string replaceAsked;
  {
    M dialog(*manager_, ietest::kModuleId, current_.get(), nullptr);
    dialog.SetFileDialogTexts(FileTexts());
    // Index 1 is the stored Club. The typed name is that of the older file, so the question about
    // replacing it has to be answered before the dialog takes input again.
    EXPECT_EQ(RunTimed(dialog, {Select(dialog, 1), Click(dialog, M::kIDExport), AnswerFile(u"club.preset", &exportShown),
                                ReplaceYes(&replaceAsked), Back(dialog), Click(dialog, IDCANCEL)}),
              IDCANCEL);
  }
  EXPECT_EQ(exportShown.folder, dir_.Posix("")) << "the folder of the last preset file";
  EXPECT_EQ(Store().GetStringUM(M::kFolderKey, u""),
            VXFileSystem::GetPathFromFileName(dir_.Win(u"club.preset").c_str()))
      << "the chosen file's folder is kept";
  EXPECT_TRUE(exportShown.save);
  EXPECT_NE(replaceAsked.find("club.preset"), std::string::npos) << replaceAsked;
  EXPECT_EQ(plat::ToUtf8(exportShown.typedName), "Club") << "the suggested name";
  EXPECT_EQ(plat::ToUtf8(exportShown.title), "Export a preset");
  ietest::Preset club;
  // Built from known values and not read back from the store, so a mistake shared by storing and
  // exporting cannot hide. Width 1000 also tells the stored Club from the current preset of the
  // same name, which has 640.
  club.CopyFrom(*std::unique_ptr<ietest::Preset>(ietest::NewPreset(ietest::kModuleId, u"Club", 1000)));
  club.strAuxText = u"aux Club";
  club.dwAuxValue = 3;
  const ietest::Bytes expected = PresetManagerStoreBytes(club);
  const std::string file = testsupport::FileBytes(dir_.Posix("club.preset"));
  // Compares the whole file, so nothing of the older, overwritten text may remain after the
  // preset.
  EXPECT_EQ(ietest::Bytes(file.begin(), file.end()), expected);

  // Elsewhere, the folder of the file exported last is the one offered.
  Store().Close();
  // A new store has no presets, so whatever the list shows after the import came from the file. It
  // has no last folder either, which is why that is set again.
  ASSERT_TRUE(Store().Open(dir_.Win(u"fresh.vxs").c_str(), true, u"settings", true));
  Store().SetStringUM(M::kFolderKey, dir_.Win(u"").c_str());
  M dialog(*manager_, ietest::kModuleId, current_.get(), nullptr);
  dialog.SetFileDialogTexts(FileTexts());
  std::vector<std::string> listed;
  EXPECT_EQ(RunTimed(dialog, {Click(dialog, M::kIDImport), AnswerFile(u"club.preset", &importShown), Back(dialog),
                              Check([&] { listed = dialogscript::Listed(dialog, M::kIDList); }), Click(dialog, IDOK)}),
            IDOK);
  EXPECT_FALSE(importShown.save);
  EXPECT_EQ(plat::ToUtf8(importShown.title), "Import a preset");
  EXPECT_EQ(listed, std::vector<std::string>{"Club"});
  // The import brings back Club with its own extra text and word, not the current preset's. OK has
  // added the unnamed default, which the file did not contain.
  EXPECT_EQ(Stored(), (std::vector<std::string>{":1200::0", "Club:1000:aux Club:3"}));
}

TEST_F(PresetManagerTest, AFileOfAnotherModuleOrCutShortOrWithABadNameIsRefusedAndTheListStays) {
  // A valid record whose last three bytes are cut off below, so reading begins normally and ends
  // inside the record.
  const ietest::Bytes whole = ietest::Writer().Record(ietest::kModuleId, u"Sea", 900).bytes;
  const struct Case {
    const char* what;
    ietest::Bytes bytes;
    // Whether the refusal is told in a message. The file cut short is refused without one, and a
    // step waiting for a message would then have nothing to answer.
    bool message;
  } cases[] = {
      {"another module's preset", ietest::Writer().Record(ietest::kOtherModuleId, u"Sea", 900).bytes, true},
      {"a name the rule refuses", ietest::Writer().Record(ietest::kModuleId, u"Sea#1", 900).bytes, true},
      {"cut short", ietest::Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() - 3)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("in.preset", std::string(c.bytes.begin(), c.bytes.end()));
    M dialog(*manager_, ietest::kModuleId, current_.get(), nullptr);
    dialog.SetFileDialogTexts(FileTexts());
    std::string caption = "(none)";
    std::vector<std::string> listed;
    // Starts as true, so only the call itself can make the final check pass.
    bool imported = true;
    // ImportPreset may show a message and not return until it is answered. Called directly from a
    // step, it would hold up the very action that gives the answer.
    std::vector<dialogscript::Action> actions{Later([&] { imported = dialog.ImportPreset(dir_.Win(u"in.preset").c_str()); })};
    if (c.message) actions.push_back(dialogscript::AnswerMessage(&caption, nullptr));
    actions.push_back(Check([&] { listed = dialogscript::Listed(dialog, M::kIDList); }));
    actions.push_back(Click(dialog, IDOK));
    EXPECT_EQ(Run(dialog, actions), IDOK);
    EXPECT_FALSE(imported);
    EXPECT_EQ(listed, (std::vector<std::string>{"Archive", "Club", "Web"}));
    if (c.message) {
      EXPECT_NE(caption.find("in.preset"), std::string::npos) << caption;
    }
    // The unnamed default and the three named presets, after an OK that wrote the list back.
    EXPECT_EQ(Stored().size(), 4u);
  }
}

TEST_F(PresetManagerTest, AFailedExportOverAnExistingFileKeepsIt) {
  const struct Case {
    const char* what;
    bool failingPreset;
    bool readOnlyTarget;
  } cases[] = {{"the preset's writing fails half-way", true, false},
               {"the older file is read-only (Linux would let it be deleted)", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string(c.failingPreset ? "failing" : "readonly") + ".preset";
    dir_.Write(name, "the preset exported last week");
    // Deleting or renaming over a file on Linux depends on the folder's permissions, so this mode
    // alone does not stop a replacement; the export has to respect it.
    if (c.readOnlyTarget) ASSERT_EQ(::chmod(dir_.Posix(name).c_str(), 0444), 0);
    // Taken after the older file is written, so any difference later is something the export added
    // or removed.
    const std::vector<std::string> entries = OwnEntries();
    M dialog(*manager_, ietest::kModuleId, current_.get(), nullptr);
    PresetManagerFailingPreset failing;
    failing.strModule = ietest::kModuleId;
    failing.strName = u"Club";
    const CString path = dir_.Win(plat::FromUtf8(name)).c_str();
    bool exported = true;
    Run(dialog, {Check([&] {
                   // Both branches are references to the base type, so the failing preset keeps
                   // its own Store and is not cut down to a copy.
                   exported = dialog.ExportPreset(c.failingPreset ? static_cast<const CRKImportExport::SPreset&>(failing)
                                                                  : *current_,
                                                  path);
                 }),
                 Click(dialog, IDCANCEL)});
    EXPECT_FALSE(exported);
    EXPECT_EQ(dir_.Read(name), "the preset exported last week");
    EXPECT_EQ(OwnEntries(), entries) << "nothing left beside it";
  }
}

