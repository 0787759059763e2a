// The batch renamer dialog from its template with the program's own
// resource file in English on the offscreen platform, over a real
// catalogue of 20 files the test writes into its folder, driven inside its
// modal loop (and the prompts and messages it opens inside theirs):
// - one table of what the user meets: the three default presets with the
//   first selected; a stored last preset that is gone; Delete off with one
//   preset; a kind allowed once missing from Add while present; a step
//   added while the move step is selected goes before it; the last normal
//   step moved down past the move step keeps the order, the selection
//   moving on; a name in other case makes a new preset; the sample comes
//   500 ms after typing in its edit, and typing in the step edit starts no
//   sample; the counter after a preview and after a run; the second of two
//   project-code prompts cancelled keeps the first code; Delete and Insert
//   in the step list; a step's text escaped on its card, in its colour;
// - a run renames on disk and in the catalogue, leaving the undo queue
//   empty; a preview changes neither;
// - a run that fails among its file operations still shows its results
//   and ends the dialog, what was done kept on disk and in the catalogue;
// - presets, the counter and a sort definition chosen alone come back in
//   the next dialog;
// - no files: IDCANCEL without a window, nothing stored;
// - the renamer task opens the dialog for its files, and Close renames nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/query/RKSortDefinition.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/dialogs/DlgRenamer.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksRenamer.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/dialogs/ScriptsDialogTestSupport.h"
#include "src/app/tests/dialogs/TextInputTestSupport.h"
#include "testsupport/FileBytes.h"
#include "testsupport/LogFile.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPTaskDialog.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using RenOp = CRenamer::SOperation;
using RenDlg = CDlgRenamer;
// Expectations below spell this number out: "20 files renamed", the counter going from 7 to 27,
// the last name ending in 026. Changing it means changing those as well.
constexpr int kRenamerTestFiles = 20;

std::string RenamerTestUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

// The static counter gives each step made in the process its own id (OP1, OP2, ...), so two steps
// of one kind in a preset still differ by id.
RenOp RenamerTestOp(int kind, const char16_t* text = u"", int number1 = 0) {
  RenOp op(kind);
  static int next = 0;
  op.strID.Format(u"OP%d", ++next);
  op.strText = text;
  op.nNumber1 = number1;
  return op;
}

CRenamer::SPreset RenamerTestPreset(const char16_t* id, const char16_t* name, std::vector<RenOp> steps) {
  CRenamer::SPreset preset;
  preset.strID = id;
  preset.strName = name;
  preset.operations = std::move(steps);
  return preset;
}

// Gives the kinds in step order, so one comparison covers which steps a preset has and how they
// are ordered. It says nothing of their texts or numbers.
std::vector<int> RenamerTestKinds(const CRenamer::SPreset& preset) {
  std::vector<int> kinds;
  for (const RenOp& op : preset.operations) kinds.push_back(op.nType);
  return kinds;
}

std::vector<std::string> RenamerTestComboTexts(HWND combo) {
  std::vector<std::string> texts;
  const auto count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // CB_GETLBTEXTLEN counts without the terminator, but CB_GETLBTEXT writes one too. It lands on
    // the string's own closing null, so the text needs no trimming afterwards.
    std::u16string text(static_cast<size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)), u'\0');
    ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    texts.push_back(plat::ToUtf8(text));
  }
  return texts;
}

// The modal window up now, when it is of that class and past its start.
template <typename Window>
Window* RenamerTestActive() {
  // With no active window, one without a permanent CWnd, or one of another class, the cast gives
  // null. A null means "not yet" to the steps, which then look again at their next turn.
  auto* window = dynamic_cast<Window*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
  return window && scriptsdlgtest::IsUp(window) ? window : nullptr;
}

// The task dialog up now (a window with a main instruction); its caption.
bool RenamerTestMessage(std::string* caption) {
  // What goes to caption is the text of the main instruction, not the window's title. When there
  // is no such control the function answers false and leaves caption untouched; a null caption
  // just asks whether a message is up.
  const HWND active = ::GetActiveWindow();
  const HWND text = active ? ::GetDlgItem(active, kTaskDialogMainInstructionId) : nullptr;
  if (!text) return false;
  // The count passed with WM_GETTEXT includes the terminator, so up to 1023 characters arrive and
  // a longer text would be cut.
  char16_t buffer[1024] = {};
  ::SendMessageW(text, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer));
  if (caption) *caption = plat::ToUtf8(std::u16string(buffer));
  return true;
}

// Only the answer whether the timer exists is used; the state filled in is dropped. A window
// without a handle has no timer, and that test comes first so that the handle is not used without
// need.
bool RenamerTestTimerArmed(CWnd& window, UINT_PTR id) {
  plat::ui::WindowTimerStateForTesting state;
  return window.GetSafeHwnd() && plat::ui::WindowTimerForTesting(window.m_hWnd, id, &state);
}

// Gives a test its own folder, log, settings store and catalogue. The settings store and the
// resource manager are single instances reached through Instance(), so what SetUp opens or changes
// there has to be closed or put back in TearDown, or it would reach the next test.
class RenamerDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static is initialised once a process, so later tests take the first answer. If another
    // fixture already made this the GUI thread, the short circuit keeps the start from happening a
    // second time.
    static const bool gui = plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_dialogs_tests");
    ASSERT_TRUE(gui);
    app_.GetLog()->Open(folder_.Win(u"log.txt"), 10);
    ASSERT_TRUE(Store().Open(folder_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    Store().SetUserName(u"ann");
    const std::string resources =
        testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
    // Kept because the manager outlives this fixture: TearDown puts the language back for
    // whichever tests follow.
    language_ = CRKResManager::Instance()->GetLanguage();
    // The tests compare whole English texts, such as "Preview of 20 files" and "Project code (2)",
    // and find presets and step kinds by their English names.
    CRKResManager::Instance()->SetLanguage(u"en");
    CString error;
    ASSERT_TRUE(
        CRKResManager::Instance()->Load(CString(plat::ToWindowsPath(resources).value_or(u"").c_str()), error, false))
        << RenamerTestUtf8(error);
    app_.SetFirstRunForTesting(false);
    engine_ = apptest::OpenTestCatalogue(&log_, &files_, folder_, u"renamer", false);
    ASSERT_TRUE(engine_);
    // An ASSERT inside WriteShoot returns from WriteShoot alone. Without this wrapper SetUp would
    // carry on and the test would run over a half-filled catalogue.
    ASSERT_NO_FATAL_FAILURE(WriteShoot());
    // Lent as a plain pointer once the files are in it; the fixture's unique_ptr stays the owner.
    app_.LendEngineForTesting(engine_.get());
  }
  // The engine is taken back from the app before it is closed and destroyed, so the app never
  // holds a pointer to an engine that is gone.
  void TearDown() override {
    app_.LendEngineForTesting(nullptr);
    // GoogleTest calls TearDown even after a fatal failure in SetUp, and then there may be no
    // engine yet.
    if (engine_) engine_->Close(nullptr, 0);
    engine_.reset();
    CRKResManager::Instance()->SetLanguage(language_);
    Store().Close();
    app_.GetLog()->Close();
  }

  // shoot/IMG_0001.jpg .. IMG_0020.jpg on disk and in the catalogue.
  void WriteShoot() {
    std::filesystem::create_directories(folder_.Posix("shoot"));
    CString location(folder_.Win(u"shoot\\").c_str());
    // The folder record and the twenty file records go in under one transaction. A failed
    // assertion on the way returns before the Commit at the end.
    CSQLiteTransaction transaction(&engine_->DB(), false, u"RenamerDialog", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    const UINT folder = engine_->Catalog().GenerateFolderOID();
    CRKFolder5 record(CRKURI(location, true), folder, 0);
    VXFileSystem::SVolumeInfo info;
    ASSERT_TRUE(VXFileSystem::GetVolumeInfoStatic(location, info));
    // The record carries the serial number of the volume the folder really lies on, as decimal
    // text, so the catalogue's folder and the one on disk agree.
    record.MediaSerial().Format(u"%lu", info.m_dwSerialNumber);
    ASSERT_EQ(engine_->Catalog().AddFolder(record), 10001u);
    for (int k = 1; k <= kRenamerTestFiles; ++k) {
      const std::string name = Name(k);
      // The content names the file's number, so a test can tell after a run that the bytes went
      // along with the name: IMG_0007_new.jpg must still hold "file 7".
      folder_.Write("shoot/" + name, "file " + std::to_string(k));
      const UINT id = engine_->Catalog().GenerateFileOID();
      ASSERT_EQ(engine_->Catalog().AddFile(folder, CRKCatFile5(CString(plat::FromUtf8(name).c_str()), id, folder)),
                10001u);
      // Ids are kept in the order of the file numbers: ids_[0] belongs to IMG_0001.jpg and
      // ids_[19] to IMG_0020.jpg. Records() and Catalogue() count on this.
      ids_.push_back(id);
    }
    transaction.Commit();
  }
  // The four padded digits make text order and number order the same, so sorted lists can be
  // compared with lists made by counting. The part before the extension is 8 characters long,
  // which the tests rely on when they build new names with substr(0, 8).
  static std::string Name(int k) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.jpg", k);
    return name;
  }
  // Pairs the id at index k with the path of file k + 1, for the first count files; count must not
  // exceed the number of ids. The paths are those from before any renaming, whatever has happened
  // on disk since.
  std::vector<CRenamer::SFileRec> Records(size_t count = kRenamerTestFiles) const {
    std::vector<CRenamer::SFileRec> files(count);
    for (size_t k = 0; k < count; ++k) {
      files[k].Reset(ids_[k]);
      files[k].strPath = CString(folder_.Win(u"shoot\\" + plat::FromUtf8(Name(static_cast<int>(k) + 1))).c_str());
    }
    return files;
  }
  // Goes through a renamer of its own and the settings store, so a dialog made afterwards loads
  // the presets the way it loads a user's. It returns void because ASSERT_TRUE needs that, and
  // callers wrap it to stop when it fails.
  static void StorePresets(std::vector<CRenamer::SPreset> presets) {
    CRenamer renamer;
    renamer.Presets() = std::move(presets);
    ASSERT_TRUE(renamer.StorePresets());
  }
  // The catalogue's names of the shoot, by id order.
  std::vector<std::string> Catalogue() const {
    // A renamed file keeps its id and so its place in this list, while Disk() is ordered by name.
    // The check inside is an EXPECT because an ASSERT cannot be used in a function that returns a
    // value.
    std::vector<std::string> names;
    for (UINT id : ids_) {
      CRKURI location;
      EXPECT_EQ(engine_->GetFileURI(id, location), 10001u);
      names.push_back(RenamerTestUtf8(VXFileSystem::GetNameExtFromFileName(CString(location.WindowsPath().c_str()))));
    }
    return names;
  }
  std::vector<std::string> Disk() const {
    std::vector<std::string> names;
    // A directory iterator gives no promised order, hence the sort before anything is compared.
    for (const auto& e : std::filesystem::directory_iterator(folder_.Posix("shoot")))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Already in name order, so the same list serves for Catalogue() and for Disk().
  std::vector<std::string> Originals() const {
    std::vector<std::string> names;
    for (int k = 1; k <= kRenamerTestFiles; ++k) names.push_back(Name(k));
    return names;
  }
  std::string Log() {
    // Flushed first, so that lines the log still holds in memory are in the file when it is read.
    app_.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(folder_.Posix("log.txt"));
  }

  // The dialog run with the steps, each inside whatever modal loop is up.
  static INT_PTR Run(CDlgRenamer& dialog, std::vector<std::function<bool()>> steps, bool* allDone = nullptr) {
    // DoModal blocks until the dialog ends, so the script has to be started before it and does its
    // work from inside the modal loops. A step that answers false is run again; one that answers
    // true gives way to the next.
    scriptsdlgtest::Steps script;
    script.steps = std::move(steps);
    // Put in front of the caller's steps, so that their first one already finds the window and its
    // controls.
    script.steps.insert(script.steps.begin(), [&dialog] { return scriptsdlgtest::IsUp(&dialog); });
    script.Start();
    testsupport::Watchdog watchdog("the renamer dialog", 120);
    const INT_PTR result = dialog.DoModal();
    // Asked before the script's window is destroyed. False means the dialog ended while steps were
    // left, in which case values those steps should have filled in still have their starting
    // values.
    if (allDone) *allDone = script.Done();
    script.DestroyWindow();
    return result;
  }

  static VXSettingsStore& Store() { return *VXSettingsStore::Instance(); }

  // Members are destroyed in reverse order. Declared first, the folder outlives the app, the file
  // system object and the engine, whose log, settings and catalogue lie in it.
  testsupport::TestFolder folder_;
  COrvidaApp app_;
  // This log is handed to the engine. Log() reads another one, the app's, which SetUp opens on
  // log.txt.
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  std::vector<UINT> ids_;
  CString language_;
};

// ---- what a step of the script does

// A control's command, posted: what it opens runs its own loop after the step.
std::function<bool()> RenPress(CDlgRenamer& dialog, int id) {
  // True says only that the command is queued, not that it was handled. A following step that
  // needs its effect has to wait for it, as the steps that answer prompts and messages do.
  return [&dialog, id] {
    dialog.PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id)));
    return true;
  };
}

// For actions that are complete when they return; as the step answers true, it runs once. An
// action that opens a modal window does not belong here, because the step would not return until
// that window closed.
std::function<bool()> RenDo(std::function<void()> act) {
  return [act = std::move(act)] {
    act();
    return true;
  };
}

// Waits for a text prompt; types the text and presses OK, or Cancel
// without text; then waits for that prompt to go, so that the next step
// meets what comes after it. choices: the items of a drop-down prompt.
std::function<bool()> RenAnswerPrompt(std::optional<std::u16string> text, std::string* caption = nullptr,
                                      std::vector<std::string>* choices = nullptr) {
  // The step is called many times, and copies of a std::function have to share what they remember.
  // The lambda is const, so the handle sits behind a shared pointer: null while the prompt is
  // awaited, then the window that was answered.
  auto answered = std::make_shared<HWND>(nullptr);
  return [=] {
    if (*answered) return !::IsWindow(*answered);
    CDlgRKTextinput* prompt = RenamerTestActive<CDlgRKTextinput>();
    // The right class being active is not enough: the prompt's input has to be ready too, or the
    // typed text could come too early.
    if (!prompt || !textinputtest::IsUp(*prompt)) return false;
    if (caption) {
      CString got;
      prompt->GetWindowText(got);
      *caption = RenamerTestUtf8(got);
    }
    // Read before the answer, since the list goes with the prompt.
    if (choices) *choices = RenamerTestComboTexts(::GetDlgItem(prompt->m_hWnd, CDlgRKTextinput::kIDDropDown));
    *answered = prompt->m_hWnd;
    if (text)
      textinputtest::Answer(*prompt, *text);
    else
      textinputtest::Press(*prompt, IDCANCEL);
    // Answering does not finish the step; the next turn finds the handle set and waits for the
    // window to go. With two prompts in a row, as for two project codes, the step for the second
    // would otherwise meet the first one again.
    return false;
  };
}

// Waits for a task dialog, answers it with the button (before that, the
// look runs while it is up) and waits for it to go, unless the dialog ends
// with it.
std::function<bool()> RenAnswerMessage(int button, std::string* caption = nullptr, std::function<void()> look = {},
                                       bool waitGone = true) {
  // Works in two phases like RenAnswerPrompt: wait and answer, then wait until the window is gone.
  auto answered = std::make_shared<HWND>(nullptr);
  return [=] {
    if (*answered) return !::IsWindow(*answered);
    if (!RenamerTestMessage(caption)) return false;
    // Runs before the button is posted, so the message is certain to be up. Tests use this to read
    // the state between a preview and the run after it, or controls that vanish with the dialog.
    if (look) look();
    *answered = ::GetActiveWindow();
    ::PostMessageW(*answered, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    // With waitGone false the step is done once the button is posted. The message after a run
    // needs this: the dialog ends with it, no further turn may come, and the script would be left
    // unfinished.
    return !waitGone;
  };
}

// The index of the selected step, or -1 when none is selected.
int RenSelectedStep(CDlgRenamer& dialog) {
  return static_cast<int>(::SendMessageW(::GetDlgItem(dialog.m_hWnd, RenDlg::kIDSteps), LB_GETCURSEL, 0, 0));
}

void RenSelectStep(CDlgRenamer& dialog, int index) {
  ::SendMessageW(::GetDlgItem(dialog.m_hWnd, RenDlg::kIDSteps), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool RenEnabled(CDlgRenamer& dialog, int id) {
  // Runs the update handlers now instead of at the next idle time, so the state read fits the
  // selection and steps of this moment. FALSE leaves controls without a handler as they are.
  dialog.UpdateDialogControls(&dialog, FALSE);
  return scriptsdlgtest::IsEnabled(dialog, id);
}

int RenSpinPos(CDlgRenamer& dialog, int id) {
  return static_cast<int>(::SendMessageW(::GetDlgItem(dialog.m_hWnd, id), UDM_GETPOS32, 0, 0));
}

std::string RenItemText(CDlgRenamer& dialog, int id) {
  CString text;
  dialog.GetDlgItemTextW(id, text);
  return RenamerTestUtf8(text);
}

// Each case runs its own dialog. Its steps copy what the controls show into Seen while the window
// exists, and its check reads Seen and the dialog object after the window is gone. The files are
// shared by all cases and are not put back, so the case that really renames stands last: earlier
// checks expect the original names, and Records() gives the original paths.
TEST_F(RenamerDialog, WhatTheUserMeetsAsTheDialogIsUsed) {
  const auto shoot = [](std::vector<RenOp> steps) { return RenamerTestPreset(u"SHOOT", u"Shoot", std::move(steps)); };
  // A plain bag of values whose fields serve different cases. The counter case keeps a file's
  // status in selected, the move case keeps the state of the Down button in armed, and the
  // project-code case keeps the second prompt's caption in message.
  struct Seen {
    std::vector<std::string> presets, choices;
    std::string caption, message, sample, sampleBefore;
    // Starts as true so that a check for "off" fails if the step that reads the button never ran.
    bool enabled = true, armed = false;
    int selected = -1, spin = 0, spinAfterRun = 0;
    std::chrono::steady_clock::duration waited{};
  };
  using Steps = std::vector<std::function<bool()>>;
  const struct Case {
    const char* what;
    std::vector<CRenamer::SPreset> stored;  // none: nothing stored
    const char16_t* lastPreset;
    // A function that builds the steps, because they have to refer to the dialog and the Seen of
    // one pass of the loop, and these do not exist yet when the table is set up.
    std::function<Steps(CDlgRenamer&, Seen&)> steps;
    std::function<void(CDlgRenamer&, const Seen&)> check;
  } cases[] = {
      {"no stored presets: the three defaults, the first selected", {}, u"",
       [](CDlgRenamer& d, Seen& seen) {
         return Steps{RenDo([&] { seen.presets = RenamerTestComboTexts(::GetDlgItem(d.m_hWnd, RenDlg::kIDPresets)); }),
                      RenPress(d, IDCANCEL)};
       },
       [](CDlgRenamer& d, const Seen& seen) {
         // Not in alphabetical order: defaults just made show in the order they were made, while
         // stored presets come sorted by name, as the next case shows.
         EXPECT_EQ(seen.presets, (std::vector<std::string>{"Old name, unique", "Digits of the old name, unique",
                                                          "Date and time"}));
         EXPECT_EQ(RenamerTestUtf8(d.GetCurrentPreset().strName), "Old name, unique");
         EXPECT_EQ(RenamerTestKinds(d.GetCurrentPreset()), (std::vector<int>{1000, 5020}));
         EXPECT_EQ(RenamerTestKinds(d.GetRenamer().Presets()[2]), (std::vector<int>{2011, 10, 2200, 5020}));
       }},
      {"a stored last preset that is gone selects the first",
       {RenamerTestPreset(u"B", u"Beta", {RenamerTestOp(1000)}), RenamerTestPreset(u"A", u"Alpha", {RenamerTestOp(1010)})},
       u"GONE",
       [](CDlgRenamer& d, Seen&) { return Steps{RenPress(d, IDCANCEL)}; },
       [](CDlgRenamer& d, const Seen&) {
         // Beta is stored before Alpha and neither has the id GONE, so the dialog falls back to
         // the first of the sorted list. Falling back must not count as a change.
         EXPECT_EQ(RenamerTestUtf8(d.GetCurrentPreset().strName), "Alpha") << "the list is sorted by name";
         EXPECT_FALSE(d.IsModified());
       }},
      {"Delete is off while one preset is left", {shoot({RenamerTestOp(1000)})}, u"SHOOT",
       [](CDlgRenamer& d, Seen& seen) {
         return Steps{RenDo([&] { seen.enabled = RenEnabled(d, RenDlg::kIDPresetDelete); }), RenPress(d, IDCANCEL)};
       },
       [](CDlgRenamer&, const Seen& seen) { EXPECT_FALSE(seen.enabled); }},
      {"a kind allowed once is not offered while present",
       {shoot({RenamerTestOp(1000), RenamerTestOp(10000, u"C:\\tmp\\")})}, u"SHOOT",
       [](CDlgRenamer& d, Seen& seen) {
         return Steps{RenPress(d, RenDlg::kIDStepAdd), RenAnswerPrompt(std::nullopt, nullptr, &seen.choices),
                      RenPress(d, IDCANCEL)};
       },
       [](CDlgRenamer& d, const Seen& seen) {
         // The preset holds two kinds that are allowed once, so the list is two shorter than all
         // kinds. The copy kind is not in the preset and is still offered.
         EXPECT_EQ(seen.choices.size(), CDlgRenamer::StepKinds().size() - 2);
         EXPECT_EQ(std::count(seen.choices.begin(), seen.choices.end(), "Old file name"), 0);
         EXPECT_EQ(std::count(seen.choices.begin(), seen.choices.end(), "Move to a folder"), 0);
         EXPECT_EQ(std::count(seen.choices.begin(), seen.choices.end(), "Copy to a folder"), 1);
         EXPECT_EQ(RenamerTestKinds(d.GetCurrentPreset()), (std::vector<int>{1000, 10000}));
         EXPECT_FALSE(d.IsModified()) << "a cancelled choice changes nothing";
       }},
      {"a step added while the move step is selected goes before it",
       {shoot({RenamerTestOp(1000), RenamerTestOp(10000, u"C:\\tmp\\"), RenamerTestOp(10010, u"C:\\tmp\\c\\")})},
       u"SHOOT",
       [](CDlgRenamer& d, Seen& seen) {
         return Steps{RenDo([&] { RenSelectStep(d, 1); }), RenPress(d, RenDlg::kIDStepAdd), RenAnswerPrompt(u"Text"),
                      [&] {
                        // The step before this one ends when the prompt's window is gone, which
                        // may be before the dialog has put the new step in. So this waits for the
                        // count to go from three to four before it reads the selection.
                        if (d.GetCurrentPreset().operations.size() < 4) return false;
                        seen.selected = RenSelectedStep(d);
                        return true;
                      },
                      RenPress(d, IDCANCEL)};
       },
       [](CDlgRenamer& d, const Seen& seen) {
         // A new step normally goes after the selected one, as the Insert case further down shows.
         // Here index 1 is the move step, so kind 10 takes index 1 and the move step shifts to 2.
         EXPECT_EQ(RenamerTestKinds(d.GetCurrentPreset()), (std::vector<int>{1000, 10, 10000, 10010}));
         EXPECT_EQ(seen.selected, 1) << "the new step";
         EXPECT_TRUE(d.IsModified());
       }},
      {"the last normal step moved down past the move step keeps the order",
       {shoot({RenamerTestOp(1000), RenamerTestOp(10, u"x"), RenamerTestOp(10000, u"C:\\tmp\\")})}, u"SHOOT",
       [](CDlgRenamer& d, Seen& seen) {
         return Steps{RenDo([&] {
                        RenSelectStep(d, 1);
                        seen.enabled = RenEnabled(d, RenDlg::kIDStepDown);
                        // Sent and not posted: this command opens no window, so its result can be
                        // read in the same step.
                        d.SendMessage(WM_COMMAND, MAKEWPARAM(RenDlg::kIDStepDown, BN_CLICKED), 0);
                        seen.selected = RenSelectedStep(d);
                        seen.armed = RenEnabled(d, RenDlg::kIDStepDown);
                      }),
                      RenPress(d, IDCANCEL)};
       },
       [](CDlgRenamer& d, const Seen& seen) {
         EXPECT_TRUE(seen.enabled);
         // Kind 10 at index 1 has only the move step below it. The order stays 1000, 10, 10000
         // while the selection goes from 1 to 2, onto the move step.
         EXPECT_EQ(RenamerTestKinds(d.GetCurrentPreset()), (std::vector<int>{1000, 10, 10000}));
         EXPECT_EQ(seen.selected, 2) << "the selection moved down by one";
         EXPECT_FALSE(seen.armed) << "the move step moves no further";
       }},
      {"a name in other case makes a new preset", {shoot({RenamerTestOp(1000), RenamerTestOp(10, u"x")})}, u"SHOOT",
       [](CDlgRenamer& d, Seen& seen) {
         return Steps{RenPress(d, RenDlg::kIDPresetAdd), RenAnswerPrompt(u"shoot"), RenAnswerMessage(IDNO, &seen.message),
                      RenDo([&] { seen.presets = RenamerTestComboTexts(::GetDlgItem(d.m_hWnd, RenDlg::kIDPresets)); }),
                      RenPress(d, IDCANCEL)};
       },
       [](CDlgRenamer& d, const Seen& seen) {
         EXPECT_EQ(seen.message, "Take the steps of the preset shown now?");
         // Had the names been compared without regard to case, "shoot" would have met the stored
         // "Shoot" and there would be one entry and not two.
         EXPECT_EQ(seen.presets, (std::vector<std::string>{"shoot", "Shoot"}));
         EXPECT_EQ(RenamerTestUtf8(d.GetCurrentPreset().strName), "shoot") << "the new preset is selected";
         EXPECT_EQ(RenamerTestKinds(d.GetCurrentPreset()), (std::vector<int>{1000, 5020})) << "No: the defaults";
         EXPECT_TRUE(d.IsModified());
       }},
      {"the sample comes 500 ms after typing in its edit, typing in the step edit starts none",
       {shoot({RenamerTestOp(1000), RenamerTestOp(10, u"_x")})}, u"SHOOT",
       [this](CDlgRenamer& d, Seen& seen) {
         // Shared by two steps that run after this function has returned, so they are captured by
         // value as shared pointers. d and seen can be captured by reference because they refer to
         // objects in the test's loop, which outlive the steps.
         auto typed = std::make_shared<std::chrono::steady_clock::time_point>();
         auto runs = std::make_shared<int>(0);
         return Steps{[&] {
                        // Waits for the sample the dialog makes as it opens. Otherwise its timer
                        // could still be armed in the next step and be taken for one that the step
                        // edit started.
                        if (d.SampleRunsForTesting() < 1) return false;
                        seen.sampleBefore = RenItemText(d, RenDlg::kIDSampleResult);
                        return true;
                      },
                      RenDo([&] {
                        d.SetDlgItemTextW(RenDlg::kIDStep, u"5");
                        seen.armed = RenamerTestTimerArmed(d, RenDlg::kSampleTimer);
                      }),
                      RenDo([this, &d, typed, runs] {
                        *runs = d.SampleRunsForTesting();
                        *typed = std::chrono::steady_clock::now();
                        // Count and time are both taken before the text is set, so the measured
                        // wait cannot come out shorter than the real delay.
                        d.SetDlgItemTextW(RenDlg::kIDSampleSource,
                                          CString(folder_.Posix("shoot/Holiday.jpg").c_str()));
                      }),
                      [&d, &seen, typed, runs] {
                        if (d.SampleRunsForTesting() == *runs) return false;
                        seen.waited = std::chrono::steady_clock::now() - *typed;
                        seen.sample = RenItemText(d, RenDlg::kIDSampleResult);
                        return true;
                      },
                      RenPress(d, IDCANCEL)};
       },
       [this](CDlgRenamer&, const Seen& seen) {
         EXPECT_EQ(seen.sampleBefore, folder_.Posix("shoot/IMG_0001_x.jpg"));
         EXPECT_FALSE(seen.armed) << "the step edit starts no sample";
         // The fixture never writes Holiday.jpg: the sample is worked out from the typed path
         // without such a file.
         EXPECT_EQ(seen.sample, folder_.Posix("shoot/Holiday_x.jpg"));
         // Only a lower bound is checked, as a busy machine may well take longer.
         EXPECT_GE(seen.waited, std::chrono::milliseconds(500));
       }},
      {"Delete in the step list deletes the selected step, Insert adds one",
       {shoot({RenamerTestOp(1000), RenamerTestOp(10, u"x"), RenamerTestOp(5030)})}, u"SHOOT",
       [](CDlgRenamer& d, Seen& seen) {
         // Captured by copy in the step that uses it, since this local is gone by the time the
         // steps run.
         const auto key = [&d](UINT vk) {
           ::SendMessageW(::GetDlgItem(d.m_hWnd, RenDlg::kIDSteps), WM_KEYDOWN, vk, 0);
         };
         return Steps{RenDo([&d, key] {
                        RenSelectStep(d, 1);
                        key(VK_DELETE);
                      }),
                      RenDo([&d, &seen] {
                        seen.selected = RenSelectedStep(d);
                        // Posted: the kind's list it opens runs its own loop.
                        ::PostMessageW(::GetDlgItem(d.m_hWnd, RenDlg::kIDSteps), WM_KEYDOWN, VK_INSERT, 0);
                      }),
                      RenAnswerPrompt(u"Quarter"), RenPress(d, IDCANCEL)};
       },
       [](CDlgRenamer& d, const Seen& seen) {
         EXPECT_EQ(seen.selected, 1) << "the selection stays at its index";
         // Deleting index 1 leaves 1000, 5030 with 5030 selected; Insert then puts the chosen kind
         // 3050 after it.
         EXPECT_EQ(RenamerTestKinds(d.GetCurrentPreset()), (std::vector<int>{1000, 5030, 3050}));
       }},
      {"a step's text shows as it is on its card",
       {shoot({RenamerTestOp(10, u"a<b>&c'"), RenamerTestOp(110, u"x", 0)})}, u"SHOOT",
       [](CDlgRenamer& d, Seen& seen) {
         return Steps{RenDo([&] {
                        const HWND list = ::GetDlgItem(d.m_hWnd, RenDlg::kIDSteps);
                        for (int i = 0; i < 2; ++i) {
                          // The item data is a pointer into the list's own items, so the markup is
                          // copied into a string while the list still exists. A missing item gives
                          // an empty string, which the searches in the check then report.
                          const auto* item = reinterpret_cast<const SMarkupItem*>(
                              ::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
                          seen.choices.push_back(item && item->pElement ? RenamerTestUtf8(item->strMarkup) : "");
                        }
                      }),
                      RenPress(d, IDCANCEL)};
       },
       [](CDlgRenamer&, const Seen& seen) {
         ASSERT_EQ(seen.choices.size(), 2u);
         EXPECT_NE(seen.choices[0].find(">Text</TextBlock>"), std::string::npos) << seen.choices[0];
         // The stored text is a<b>&c'. The expected part stops before the apostrophe, so the test
         // does not fix how that one is written.
         EXPECT_NE(seen.choices[0].find("a&lt;b&gt;&amp;c"), std::string::npos) << seen.choices[0];
         EXPECT_NE(seen.choices[1].find("'x' by ''"), std::string::npos) << seen.choices[1];
         EXPECT_NE(seen.choices[1].find("Background='#c6eada'"), std::string::npos) << "its category's colour";
       }},
      {"the second of two project-code prompts cancelled keeps the first code",
       {shoot({RenamerTestOp(20, u"old1"), RenamerTestOp(10, u"-"), RenamerTestOp(20, u"old2")})}, u"SHOOT",
       [](CDlgRenamer& d, Seen& seen) {
         return Steps{RenPress(d, RenDlg::kIDPreview), RenAnswerPrompt(u"P1", &seen.caption),
                      RenAnswerPrompt(std::nullopt, &seen.message), RenPress(d, IDCANCEL)};
       },
       [this](CDlgRenamer& d, const Seen& seen) {
         EXPECT_EQ(seen.caption, "Project code");
         EXPECT_EQ(seen.message, "Project code (2)");
         // The first answer is written into the preset before the second prompt is asked, and the
         // cancel does not take it back: P1 stays, old2 is unchanged, and the preset counts as
         // modified.
         EXPECT_EQ(RenamerTestUtf8(d.GetCurrentPreset().operations[0].strText), "P1");
         EXPECT_EQ(RenamerTestUtf8(d.GetCurrentPreset().operations[2].strText), "old2");
         EXPECT_TRUE(d.IsModified());
         EXPECT_EQ(Disk(), Originals());
       }},
      {"the counter stays after a preview and moves on after a run",
       {shoot({RenamerTestOp(1000), RenamerTestOp(5000, u"", 3)})}, u"SHOOT",
       [](CDlgRenamer& d, Seen& seen) {
         return Steps{RenDo([&] {
                        ::SendMessageW(::GetDlgItem(d.m_hWnd, RenDlg::kIDSequenceSpin), UDM_SETPOS32, 0, 7);
                        ::SendMessageW(::GetDlgItem(d.m_hWnd, RenDlg::kIDStepSpin), UDM_SETPOS32, 0, 1);
                      }),
                      RenPress(d, RenDlg::kIDPreview), RenAnswerMessage(IDOK, &seen.message),
                      RenDo([&] {
                        // The preview leaves its results in the dialog's file records, so the last
                        // file's status and new name can be read here before the real run.
                        seen.spin = RenSpinPos(d, RenDlg::kIDSequenceSpin);
                        seen.selected = d.GetFiles().back().nStatus;
                        seen.sample = RenamerTestUtf8(
                            VXFileSystem::GetNameExtFromFileName(d.GetFiles().back().strNewName));
                      }),
                      RenPress(d, IDOK), RenAnswerMessage(IDOK, &seen.caption, [&] {
                        seen.spinAfterRun = RenSpinPos(d, RenDlg::kIDSequenceSpin);
                      }, false)};
       },
       [this](CDlgRenamer& d, const Seen& seen) {
         EXPECT_EQ(seen.message, "Preview of 20 files");
         EXPECT_EQ(seen.spin, 7) << "after the preview";
         EXPECT_EQ(seen.selected, 10);
         // The counter starts at 7 and moves by 1, so the twentieth file gets 7 + 19 = 26, written
         // with the step's three digits as 026 after the old name IMG_0020.
         EXPECT_EQ(seen.sample, "IMG_0020026.jpg");
         EXPECT_EQ(seen.caption, "20 files renamed");
         // Twenty files from 7 used the numbers 7 to 26, so the next run has to start at 27.
         EXPECT_EQ(seen.spinAfterRun, 27) << "after the run";
         EXPECT_EQ(d.GetRenamer().SequenceStart(), 27);
         EXPECT_EQ(Catalogue().back(), "IMG_0020026.jpg");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the key the dialog makes its defaults, which the case with nothing stored depends
    // on. Presets left by the case before would hide that.
    Store().DeleteU(CRenamer::kPresetsKey);
    if (!c.stored.empty()) ASSERT_NO_FATAL_FAILURE(StorePresets(c.stored));
    // Set for each case, even to an empty text, because a dialog that ends keeps its own last
    // preset in the store.
    Store().SetStringU(RenDlg::kKeyLastPreset, c.lastPreset);
    Seen seen;
    CDlgRenamer dialog(Records(), nullptr);
    bool allDone = false;
    Run(dialog, c.steps(dialog, seen), &allDone);
    // Checked before the case's own expectations, as a script that stopped early explains odd
    // values in Seen.
    EXPECT_TRUE(allDone);
    c.check(dialog, seen);
  }
}

// The item of the combo box with that text chosen, as a click chooses it.
void RenChoose(CDlgRenamer& dialog, int id, const char16_t* text) {
  const HWND combo = ::GetDlgItem(dialog.m_hWnd, id);
  // The search starts from -1 so that it covers the whole list. CB_ERR is negative, so a text that
  // is not in the list fails the assertion below and nothing is chosen.
  const LRESULT item = ::SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  ASSERT_GE(item, 0) << plat::ToUtf8(text);
  ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  // CB_SETCURSEL sends no notification of its own. The command a click would cause is sent by
  // hand, or the dialog would not learn of the choice.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

TEST_F(RenamerDialog, ARunRenamesOnDiskAndInTheCatalogueAndAPreviewChangesNeither) {
  ASSERT_NO_FATAL_FAILURE(StorePresets({RenamerTestPreset(u"NEW", u"New", {RenamerTestOp(1000), RenamerTestOp(10, u"_new")})}));
  Store().SetStringU(RenDlg::kKeyLastPreset, u"NEW");
  // Started here so that the length of the undo queue can be asked at the end.
  ASSERT_TRUE(app_.StartTaskManagerForTesting());
  std::vector<std::string> diskAfterPreview, catalogueAfterPreview;
  std::string preview, result;
  CDlgRenamer dialog(Records(), nullptr);
  bool allDone = false;
  const INT_PTR answer =
      Run(dialog,
          {RenPress(dialog, RenDlg::kIDPreview), RenAnswerMessage(IDOK, &preview, [&] {
             // Taken while the preview's message is still up, before the next step starts the real
             // run; afterwards the two could not be told apart.
             diskAfterPreview = Disk();
             catalogueAfterPreview = Catalogue();
           }),
           RenPress(dialog, IDOK), RenAnswerMessage(IDOK, &result, {}, false)},
          &allDone);
  EXPECT_TRUE(allDone);
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(preview, "Preview of 20 files");
  EXPECT_EQ(diskAfterPreview, Originals()) << "a preview renames nothing";
  EXPECT_EQ(catalogueAfterPreview, Originals());
  EXPECT_EQ(result, "20 files renamed");
  std::vector<std::string> renamed;
  // The first 8 characters are the old name without its extension: IMG_0007.jpg becomes
  // IMG_0007_new.jpg. The order stays the same, so one list fits both the sorted disk names and
  // the catalogue's names by id.
  for (int k = 1; k <= kRenamerTestFiles; ++k) renamed.push_back(Name(k).substr(0, 8) + "_new.jpg");
  EXPECT_EQ(Disk(), renamed);
  EXPECT_EQ(Catalogue(), renamed);
  EXPECT_EQ(testsupport::FileBytes(folder_.Posix("shoot/IMG_0007_new.jpg")), "file 7");
  EXPECT_EQ(app_.GetTaskManager()->UndoQueueLength(), 0u) << "the renamer records nothing to undo";
}

// The renamer keeps what its file operations did when one of them fails;
// the dialog shows that and ends, so that no second run starts from the
// old paths its records still hold.
TEST_F(RenamerDialog, ARunThatFailsAmongItsFileOperationsShowsWhatWasDoneAndEnds) {
  ASSERT_NO_FATAL_FAILURE(StorePresets({RenamerTestPreset(u"NEW", u"New", {RenamerTestOp(1000), RenamerTestOp(10, u"_new")})}));
  Store().SetStringU(RenDlg::kKeyLastPreset, u"NEW");
  std::string result;
  CDlgRenamer dialog(Records(), nullptr);
  dialog.ThrowAtFileForTesting(10);
  const INT_PTR answer = Run(dialog, {RenPress(dialog, IDOK), RenAnswerMessage(IDOK, &result, {}, false)});
  EXPECT_EQ(answer, IDOK) << "the dialog ends";
  EXPECT_EQ(result, "20 files renamed");
  std::vector<std::string> expected;
  // The index given above counts from 0, so 10 is the eleventh file. It is renamed before the
  // failure: files 1 to 11 have the new names, and 12 to 20 keep the old ones.
  for (int k = 1; k <= kRenamerTestFiles; ++k) expected.push_back(k <= 11 ? Name(k).substr(0, 8) + "_new.jpg" : Name(k));
  EXPECT_EQ(Catalogue(), expected) << "the catalogue keeps up with the disk";
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Disk(), expected) << "the first eleven renamed before the failure";
  EXPECT_NE(Log().find("DlgRenamer"), std::string::npos) << Log();
}

// Each block opens a new dialog that knows the earlier ones only through the settings store. The
// order of the blocks matters, as each one starts from what the one before it left there.
TEST_F(RenamerDialog, PresetsTheCounterAndASortChosenAloneComeBackInTheNextDialog) {
  // Given to the engine before a dialog opens, so that RenChoose can find "By score" in the sort
  // box.
  CRKSortDefinition byName;
  CRKSortDefinition::CreateDefault(byName, u"By score", u"", false);
  engine_->SetSortDefinitions({&byName}, 0);
  {
    CDlgRenamer dialog(Records(), nullptr);
    Run(dialog, {RenDo([&] {
                   RenChoose(dialog, RenDlg::kIDPresets, u"Date and time");
                   ::SendMessageW(::GetDlgItem(dialog.m_hWnd, RenDlg::kIDSequenceSpin), UDM_SETPOS32, 0, 40);
                   ::SendMessageW(::GetDlgItem(dialog.m_hWnd, RenDlg::kIDStepSpin), UDM_SETPOS32, 0, 3);
                 }),
                 RenPress(dialog, IDCANCEL)});
    // Cancel closes the dialog but does not throw anything away: the next block expects the
    // presets, the counter 40 and the step 3 to be there.
    EXPECT_TRUE(dialog.IsModified()) << "the defaults made are kept";
  }
  std::string preset;
  int start = 0, step = 0;
  {
    CDlgRenamer dialog(Records(), nullptr);
    Run(dialog, {RenDo([&] {
                   preset = RenamerTestUtf8(dialog.GetCurrentPreset().strName);
                   start = RenSpinPos(dialog, RenDlg::kIDSequenceSpin);
                   step = RenSpinPos(dialog, RenDlg::kIDStepSpin);
                   // Chosen after the three values are read, and it goes to the preset selected at
                   // that moment, "Date and time".
                   RenChoose(dialog, RenDlg::kIDSort, u"By score");
                 }),
                 RenPress(dialog, IDCANCEL)});
    EXPECT_TRUE(dialog.IsModified()) << "a sort chosen alone is a change";
  }
  {
    CDlgRenamer dialog(Records(), nullptr);
    Run(dialog, {RenDo([&] { RenChoose(dialog, RenDlg::kIDPresets, u"Old name, unique"); }), RenPress(dialog, IDCANCEL)});
    EXPECT_FALSE(dialog.IsModified()) << "choosing another preset changes none";
    // This dialog ended with another preset selected. The last preset is set back to index 0,
    // which is "Date and time" in the sorted list, so that the last dialog opens on the preset
    // that has the sort.
    Store().SetStringU(RenDlg::kKeyLastPreset, dialog.GetRenamer().Presets()[0].strID);
  }
  EXPECT_EQ(preset, "Date and time") << "the defaults were stored and the last preset kept";
  EXPECT_EQ(start, 40);
  EXPECT_EQ(step, 3);
  // A new renamer reads the store itself, so this checks what was written and not what a dialog
  // still holds in memory.
  CRenamer stored;
  ASSERT_TRUE(stored.LoadPresets());
  ASSERT_EQ(stored.Presets().size(), 3u);
  std::string sorts;
  for (const CRenamer::SPreset& p : stored.Presets()) sorts += RenamerTestUtf8(p.strName) + "=" + RenamerTestUtf8(p.strSortDef) + ";";
  // Only the preset that was selected when the sort was chosen has it; the other two come back
  // with none.
  EXPECT_EQ(sorts, "Date and time=By score;Digits of the old name, unique=;Old name, unique=;");
  std::string sortShown;
  {
    CDlgRenamer dialog(Records(), nullptr);
    Run(dialog, {RenDo([&] {
                   CString text;
                   dialog.GetDlgItemTextW(RenDlg::kIDSort, text);
                   sortShown = RenamerTestUtf8(text);
                 }),
                 RenPress(dialog, IDCANCEL)});
  }
  EXPECT_EQ(sortShown, "By score");
}

TEST_F(RenamerDialog, NoFilesEndsAtOnceWithoutAWindowAndStoresNothing) {
  CRenamer renamer;
  // Values to recognise later: had the dialog stored a counter it never loaded, 40 and 3 would be
  // overwritten.
  renamer.SetSequence(40, 3);
  ASSERT_TRUE(renamer.StoreGlobals());
  bool shown = false;
  scriptsdlgtest::Steps watch;
  watch.steps = {[&] {
    shown = shown || CDlgRenamer::OpenForTesting() != nullptr;
    // Never done, so the look is repeated for as long as any message loop runs, and shown stays
    // true once a dialog was seen.
    return false;
  }};
  watch.Start();
  CDlgRenamer dialog({}, nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  watch.DestroyWindow();
  EXPECT_FALSE(shown);
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  CRenamer after;
  ASSERT_TRUE(after.LoadGlobals());
  EXPECT_EQ(after.SequenceStart(), 40) << "a counter never loaded is not stored";
  EXPECT_EQ(after.SequenceStep(), 3);
  EXPECT_FALSE(Store().HasU(RenDlg::kKeyLastPreset));
}

TEST_F(RenamerDialog, TheRenamerTaskOpensTheDialogForItsFilesAndCloseRenamesNothing) {
  std::string caption;
  size_t files = 0;
  // The task makes the dialog itself, so there is no object to hand to Run. The script is built by
  // hand and finds the window through OpenForTesting.
  scriptsdlgtest::Steps script;
  script.steps = {[&] {
                    CDlgRenamer* dialog = CDlgRenamer::OpenForTesting();
                    // Null until the task has opened its dialog, and the window may exist before
                    // it is ready; in both cases the step waits for its next turn.
                    if (!dialog || !scriptsdlgtest::IsUp(dialog)) return false;
                    CString text;
                    dialog->GetWindowText(text);
                    caption = RenamerTestUtf8(text);
                    files = dialog->GetFiles().size();
                    // Posted last, after the caption and the count are copied, because the dialog
                    // belongs to the task and must not be used once it has ended.
                    dialog->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                    return true;
                  }};
  script.Start();
  testsupport::Watchdog watchdog("the renamer task's dialog", 120);
  CRKTaskRenamer task(true);
  // Three of the twenty ids are passed, and the caption and the file count have to show that
  // number. The false answer is the one for a dialog that was closed without a run.
  EXPECT_FALSE(task.RunRenamer({ids_[0], ids_[1], ids_[2]}, nullptr));
  EXPECT_TRUE(script.Done());
  script.DestroyWindow();
  EXPECT_EQ(caption, "Batch Rename (3 files)");
  EXPECT_EQ(files, 3u);
  EXPECT_EQ(Disk(), Originals());
  EXPECT_EQ(Catalogue(), Originals());
  EXPECT_FALSE(task.CanUndo()) << "the renamer records nothing to undo";
}

}  // namespace
