// The scan folder dialog from its template with the program's own resource
// file on the offscreen platform, opened by the main frame's scan command
// over an empty catalogue and driven inside its modal loop as a user drives
// it:
// - one table of what is typed and pressed, the list it leaves, whether OK
//   is on, and what reaches the frame's scan: a folder typed with and
//   without its trailing "/" is one entry, in the form without; names
//   that differ in letter case are two folders; a path that names no
//   folder beeps and changes nothing; an empty list leaves OK off; the
//   subfolder box starts as the engine's option and decides the flag word
//   (2, or 4; plus 1 with a forced update), the engine's option staying as
//   it was; folders added out of order reach the scan in the list's order,
//   which the scan looks through in turn; the root keeps its "/"; anything
//   but OK scans nothing;
// - the browse button's folder dialog starts in the last folder added (or
//   the pictures folder), lists and stores the one chosen once, and a
//   cancelled dialog leaves the stored folder as browsing left it;
// - the dialog's texts, and the folder dialog's title, in English and in
//   German, none a key of the resource file;
// - the frame offers the command only with a database open for writing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgScanFolder.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dialogs/DlgNewDBTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/MessageBox.h"
#include "ui/WidgetTesting.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using ScanFolderOptions = CRKEngine5::SScanFolderOptions;

std::string ScanFolderUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

// One thing the user does in the dialog: a path typed into the edit and
// Add pressed (below the test's folder, unless it begins with "/"), the
// chosen entry removed, a check box clicked.
struct ScanFolderStep {
  enum Kind { kAdd, kDelete, kClick } kind;
  std::string path;
  int box = 0;
};
ScanFolderStep ScanFolderAdd(std::string path) { return {ScanFolderStep::kAdd, std::move(path)}; }
ScanFolderStep ScanFolderDelete() { return {ScanFolderStep::kDelete, {}}; }
ScanFolderStep ScanFolderClick(int box) { return {ScanFolderStep::kClick, {}, box}; }

bool ScanFolderEnabled(CDlgScanFolder& dialog, int id) {
  CWnd* control = dialog.GetDlgItem(id);
  return control && control->IsWindowEnabled();
}

bool ScanFolderBrowsing() {
  plat::ui::FileDialogStateForTesting state;
  return plat::ui::FileDialogShownForTesting(&state);
}

// The dialog back from its folder dialog: that one gone and the dialog,
// its owner while it ran, taking input again.
bool ScanFolderBack(CDlgScanFolder* dialog) { return dialog && dialog->IsWindowEnabled() && !ScanFolderBrowsing(); }

bool ScanFolderChecked(CDlgScanFolder& dialog, int id) { return dialog.IsDlgButtonChecked(id) == BST_CHECKED; }

// The list's entries from the first to the last.
std::vector<std::string> ScanFolderListed(CDlgScanFolder& dialog) {
  HWND list = ::GetDlgItem(dialog.m_hWnd, CDlgScanFolder::kIDFolders);
  std::vector<std::string> entries;
  const auto count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char16_t text[1024] = {};
    ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    entries.push_back(plat::ToUtf8(text));
  }
  return entries;
}

// A button pressed as its click notifies the dialog.
void ScanFolderPress(CDlgScanFolder& dialog, int id) {
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id)));
}

// Posted, so that the run ends after the step that pressed it.
void ScanFolderEnd(CDlgScanFolder& dialog, int id) {
  dialog.PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id)));
}

// Whether the dialog's periodic update has given its buttons the states
// their rules ask for (OK with an entry listed, Remove with one chosen, Add
// with a typed path), or the hang limit has passed (true, the caller asks
// again for which). While not, a message goes to the dialog, as messages
// do while the pointer moves over it: the update runs as the dialog's
// messages pass.
struct ScanFolderSettled {
  std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + testsupport::kHangLimit;
  bool operator()(CDlgScanFolder& dialog) const {
    HWND list = ::GetDlgItem(dialog.m_hWnd, CDlgScanFolder::kIDFolders);
    CString typed;
    dialog.GetDlgItemTextW(CDlgScanFolder::kIDPath, typed);
    const bool settled =
        ScanFolderEnabled(dialog, IDOK) == (::SendMessageW(list, LB_GETCOUNT, 0, 0) > 0) &&
        ScanFolderEnabled(dialog, CDlgScanFolder::kIDDelete) == (::SendMessageW(list, LB_GETCURSEL, 0, 0) != LB_ERR) &&
        ScanFolderEnabled(dialog, CDlgScanFolder::kIDAdd) == !typed.IsEmpty();
    if (!settled) ::PostMessageW(dialog.m_hWnd, WM_NULL, 0, 0);
    return settled || std::chrono::steady_clock::now() >= until;
  }
};

class ScanFolderDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Once a process, which the binary's other dialogs' tests may have started.
    ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_dialogs_tests"));
    ASSERT_TRUE(Store().Open(folder_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    Store().SetUserName(u"ann");
    language_ = CRKResManager::Instance()->GetLanguage();
    LoadTexts(u"en");
    app_.SetFirstRunForTesting(false);
    ASSERT_TRUE(app_.CreateAppSettingsForTesting());
    engine_ = apptest::OpenTestCatalogue(&log_, &files_, folder_, u"scan", false);
    ASSERT_NE(engine_, nullptr);
    app_.LendEngineForTesting(engine_.get());
    ASSERT_TRUE(frame_.Create(nullptr, u"", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 700)));
    app_.m_pMainWnd = &frame_;
    // The scan's notes are the frame's to test: here they would only wait for an answer.
    for (const char16_t* note : {u"mainfrm.keepoffline", u"mainfrm.bgtaskinfo"}) frame_.DisableInfoPopup(note);
  }
  void TearDown() override {
    // No longer the main window first: the main window's end posts the
    // quit, which would end the next test's first modal loop at once.
    app_.m_pMainWnd = nullptr;
    if (frame_.m_hWnd) frame_.DestroyWindow();
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    CRKResManager::Instance()->SetLanguage(language_);
    Store().Close();
  }

  static VXSettingsStore& Store() { return *VXSettingsStore::Instance(); }
  // The program's own texts, pictures and messages in the language.
  void LoadTexts(const char16_t* language) {
    const std::string resources =
        testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
    CRKResManager::Instance()->SetLanguage(language);
    CString error;
    ASSERT_TRUE(
        CRKResManager::Instance()->Load(CString(plat::ToWindowsPath(resources).value_or(u"").c_str()), error, false))
        << ScanFolderUtf8(error);
  }
  // A path below the test's folder as the user types and reads it ("/" and
  // what begins with it stand as they are).
  std::string Shown(const std::string& below) const { return below.starts_with("/") ? below : folder_.Posix(below); }
  std::u16string Win(const std::string& below) const { return folder_.Win(plat::FromUtf8(below)); }
  std::string LastFolder() { return ScanFolderUtf8(Store().GetStringUM(CDlgScanFolder::kKeyLastFolder, u"(none)")); }

  void Do(CDlgScanFolder& dialog, const ScanFolderStep& step) const {
    switch (step.kind) {
      case ScanFolderStep::kAdd:
        dialog.SetDlgItemTextW(CDlgScanFolder::kIDPath, plat::FromUtf8(Shown(step.path)).c_str());
        ScanFolderPress(dialog, CDlgScanFolder::kIDAdd);
        break;
      case ScanFolderStep::kDelete:
        ScanFolderPress(dialog, CDlgScanFolder::kIDDelete);
        break;
      case ScanFolderStep::kClick:
        ::SendMessageW(::GetDlgItem(dialog.m_hWnd, step.box), BM_CLICK, 0, 0);
        break;
    }
  }

  // The frame's scan command with the steps run inside the modal loops it
  // opens; what reached the frame's scan, nothing when no scan came.
  std::optional<CMainFrame::SScanRequest> Run(newdbtest::ModalSteps& steps) {
    steps.Start();
    testsupport::Watchdog watchdog("the scan folder dialog", 300);
    frame_.SendMessage(WM_COMMAND, CMainFrame::kCmdFolderScanFolders);
    return frame_.TakeScanRequestForTesting();
  }
  // The names of the folders the last scan looked through for subfolders.
  std::vector<std::string> Looked() const {
    std::vector<std::string> out;
    for (const CString& path : frame_.ScanCheckedFoldersForTesting()) out.push_back(ScanFolderUtf8(path));
    return out;
  }
  void SetEngineRecursion(bool on) {
    ScanFolderOptions options = engine_->GetScanFolderOptions();
    options.flags =
        on ? options.flags | ScanFolderOptions::eSubFolders : options.flags & ~DWORD(ScanFolderOptions::eSubFolders);
    engine_->SetScanFolderOptions(options);
  }

  testsupport::TestFolder folder_;
  CTZLLogfile log_;
  VXFileSystem files_;
  COrvidaApp app_;
  std::unique_ptr<CRKEngine5> engine_;
  CMainFrame frame_;
  CString language_;
};

}  // namespace

TEST_F(ScanFolderDialog, WhatIsAddedDecidesTheListOKAndWhatTheFrameScansWithWhichFlags) {
  for (const char* name : {"Photos", "photos", "a", "B", "c"}) std::filesystem::create_directories(folder_.Posix(name));
  folder_.Write("notes.txt", "a file, no folder");
  constexpr int kCancelled = -1;
  constexpr int kForce = CDlgScanFolder::kIDForceUpdate, kRecurse = CDlgScanFolder::kIDRecurse;
  const struct Case {
    const char* what;
    bool engineRecurses;
    std::vector<ScanFolderStep> steps;
    std::vector<std::string> listed;  // below the test's folder, in the list's order
    unsigned beeps;
    bool okEnabled;
    // The flag word the frame scans with after OK; kCancelled: the dialog
    // ends with Cancel.
    int flags;
  } cases[] = {
      {"typed with a trailing slash and without: one entry, without",
       false,
       {ScanFolderAdd("Photos/"), ScanFolderAdd("Photos")},
       {"Photos"},
       0,
       true,
       4},
      // On Linux a name in another letter case is another folder.
      {"names in two letter cases are two folders",
       false,
       {ScanFolderAdd("Photos"), ScanFolderAdd("photos/")},
       {"Photos", "photos"},
       0,
       true,
       4},
      {"a path that names no folder beeps and changes nothing",
       false,
       {ScanFolderAdd("Photos"), ScanFolderAdd("missing"), ScanFolderAdd("notes.txt")},
       {"Photos"},
       2,
       true,
       4},
      {"an empty list leaves OK off", false, {ScanFolderAdd("missing")}, {}, 1, false, kCancelled},
      {"Remove takes the chosen entry, the last added",
       false,
       {ScanFolderAdd("Photos"), ScanFolderAdd("a"), ScanFolderDelete()},
       {"Photos"},
       0,
       true,
       4},
      {"the last entry removed leaves OK off",
       false,
       {ScanFolderAdd("Photos"), ScanFolderDelete()},
       {},
       0,
       false,
       kCancelled},
      {"the engine recurses: the box starts checked", true, {ScanFolderAdd("Photos")}, {"Photos"}, 0, true, 2},
      {"the engine recurses, the box cleared",
       true,
       {ScanFolderAdd("Photos"), ScanFolderClick(kRecurse)},
       {"Photos"},
       0,
       true,
       4},
      {"the engine recurses, the box cleared, a forced update",
       true,
       {ScanFolderAdd("Photos"), ScanFolderClick(kRecurse), ScanFolderClick(kForce)},
       {"Photos"},
       0,
       true,
       5},
      {"subfolders checked and a forced update",
       false,
       {ScanFolderAdd("Photos"), ScanFolderClick(kRecurse), ScanFolderClick(kForce)},
       {"Photos"},
       0,
       true,
       3},
      {"added out of order, scanned in the list's order",
       false,
       {ScanFolderAdd("c"), ScanFolderAdd("a"), ScanFolderAdd("B")},
       {"a", "B", "c"},
       0,
       true,
       4},
      {"the root keeps its slash; Cancel scans nothing", false, {ScanFolderAdd("/")}, {"/"}, 0, true, kCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetEngineRecursion(c.engineRecurses);
    const ScanFolderOptions before = engine_->GetScanFolderOptions();
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    bool recurseAtStart = !c.engineRecurses, forceAtStart = true, okEnabled = !c.okEnabled, settled = false;
    std::vector<std::string> listed;
    newdbtest::ModalSteps steps;
    steps.Add([&] {
      CDlgScanFolder* dialog = CDlgScanFolder::OpenForTesting();
      if (!dialog) return false;
      recurseAtStart = ScanFolderChecked(*dialog, kRecurse);
      forceAtStart = ScanFolderChecked(*dialog, kForce);
      for (const ScanFolderStep& step : c.steps) Do(*dialog, step);
      return true;
    });
    const ScanFolderSettled update;
    steps.Add([&] {
      CDlgScanFolder& dialog = *CDlgScanFolder::OpenForTesting();
      if (!update(dialog)) return false;
      settled = update(dialog);
      okEnabled = ScanFolderEnabled(dialog, IDOK);
      listed = ScanFolderListed(dialog);
      ScanFolderEnd(dialog, c.flags == kCancelled ? IDCANCEL : IDOK);
      return true;
    });
    const std::optional<CMainFrame::SScanRequest> scanned = Run(steps);
    ASSERT_TRUE(steps.Done()) << "the dialog never showed";
    EXPECT_TRUE(settled) << "the buttons never took the states of their rules";
    EXPECT_EQ(recurseAtStart, c.engineRecurses);
    EXPECT_FALSE(forceAtStart);
    std::vector<std::string> shown, scannedAs;
    for (const std::string& entry : c.listed) {
      shown.push_back(Shown(entry));
      scannedAs.push_back(plat::ToUtf8(Win(entry)));
    }
    EXPECT_EQ(listed, shown);
    EXPECT_EQ(plat::ui::MessageBeepsForTesting() - beeps, c.beeps);
    EXPECT_EQ(okEnabled, c.okEnabled);
    EXPECT_TRUE(engine_->GetScanFolderOptions() == before) << "the engine's own option stays";
    if (c.flags == kCancelled) {
      EXPECT_FALSE(scanned) << "anything but OK scans nothing";
      continue;
    }
    ASSERT_TRUE(scanned) << "OK scanned nothing";
    std::vector<std::string> folders;
    for (const CString& path : scanned->folders) folders.push_back(ScanFolderUtf8(path));
    EXPECT_EQ(folders, scannedAs);
    EXPECT_EQ(scanned->flags, c.flags);
    // A scan without subfolders looks through its folders in turn, for
    // subfolders it leaves out: none has any here.
    EXPECT_EQ(Looked(), (c.flags & CMainFrame::kScanRecurse) ? std::vector<std::string>{} : scannedAs);
  }
}

TEST_F(ScanFolderDialog, BrowseStartsInTheLastFolderListsTheChosenOnceAndCancelKeepsWhatBrowsingStored) {
  std::filesystem::create_directories(folder_.Posix("start/inner"));
  // The user's pictures folder as the desktop names it.
  for (const char* made : {"Bilder", "config"}) std::filesystem::create_directories(folder_.Posix(made));
  folder_.Write("config/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + folder_.Posix("Bilder") + "\"\n");
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", folder_.Posix("config").c_str());
  ASSERT_EQ(ScanFolderUtf8(ShownPath(app_.GetPicturesFolder())), folder_.Posix("Bilder") + "/");
  constexpr const char* kNone = "(none)";
  const struct Case {
    const char* what;
    const char* stored;  // the last folder before the dialog opens, below the test's folder
    const char* typed;   // added before Browse is pressed (null: nothing)
    // Typed into the folder dialog where it stands ("": that folder itself;
    // null: the folder dialog is cancelled).
    const char* chosen;
    std::vector<std::string> listed;
    const char* startsIn;  // null: the pictures folder
    const char* storedAfter;
  } cases[] = {
      {"the stored folder: the chosen one listed and stored",
       "start",
       nullptr,
       "inner",
       {"start/inner"},
       "start",
       "start\\inner"},
      {"the folder dialog cancelled", "start", nullptr, nullptr, {}, "start", "start"},
      // The typed folder is stored as typed, its slash with it; the chosen
      // one as the folder dialog names it.
      {"a folder typed before is listed once",
       "start",
       "start/inner/",
       "",
       {"start/inner"},
       "start/inner",
       "start\\inner"},
      {"nothing stored: the pictures folder", nullptr, nullptr, nullptr, {}, nullptr, kNone},
      {"nothing stored: the pictures folder chosen", nullptr, nullptr, "", {"Bilder"}, nullptr, "Bilder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store().DeleteUM(CDlgScanFolder::kKeyLastFolder);
    if (c.stored) Store().SetStringUM(CDlgScanFolder::kKeyLastFolder, Win(c.stored).c_str());
    std::optional<plat::ui::FileDialogStateForTesting> browser;
    std::vector<std::string> listed;
    std::string storedWhileOpen;
    newdbtest::ModalSteps steps;
    steps.Add([&] {
      CDlgScanFolder* dialog = CDlgScanFolder::OpenForTesting();
      if (!dialog) return false;
      if (c.typed) Do(*dialog, ScanFolderAdd(c.typed));
      // Posted: the folder dialog runs its own loop after this step.
      ScanFolderEnd(*dialog, CDlgScanFolder::kIDBrowse);
      return true;
    });
    steps.Add([&] {
      plat::ui::FileDialogStateForTesting state;
      if (!plat::ui::FileDialogShownForTesting(&state)) return false;
      browser = state;
      plat::ui::AnswerFileDialogForTesting(c.chosen ? plat::FromUtf8(c.chosen) : u"", c.chosen != nullptr);
      return true;
    });
    steps.Add([&] {
      CDlgScanFolder* dialog = CDlgScanFolder::OpenForTesting();
      if (!ScanFolderBack(dialog)) return false;
      listed = ScanFolderListed(*dialog);
      storedWhileOpen = LastFolder();
      ScanFolderEnd(*dialog, IDCANCEL);
      return true;
    });
    EXPECT_FALSE(Run(steps)) << "Cancel scans nothing";
    ASSERT_TRUE(steps.Done());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->folder, Shown(c.startsIn ? c.startsIn : "Bilder"));
    std::vector<std::string> shown;
    for (const std::string& entry : c.listed) shown.push_back(Shown(entry));
    EXPECT_EQ(listed, shown);
    const std::string storedAfter = c.storedAfter == kNone ? kNone : plat::ToUtf8(Win(c.storedAfter));
    EXPECT_EQ(storedWhileOpen, storedAfter);
    EXPECT_EQ(LastFolder(), storedAfter) << "the dialog's Cancel keeps what browsing stored";
  }
}

TEST_F(ScanFolderDialog, ItsTextsAndTheFolderDialogsTitleAreTheResourceFilesInEnglishAndGerman) {
  const int controls[] = {CDlgScanFolder::kIDBrowse,
                          CDlgScanFolder::kIDDelete,
                          CDlgScanFolder::kIDAddCaption,
                          CDlgScanFolder::kIDAdd,
                          CDlgScanFolder::kIDForceUpdate,
                          CDlgScanFolder::kIDRecurse,
                          CDlgScanFolder::kIDScanOptions,
                          IDOK,
                          IDCANCEL};
  struct Texts {
    std::string caption, header, browserTitle;
    std::vector<std::string> texts;
  };
  std::vector<Texts> languages;
  for (const char16_t* language : {u"en", u"de"}) {
    SCOPED_TRACE(plat::ToUtf8(language));
    LoadTexts(language);
    Texts shown;
    newdbtest::ModalSteps steps;
    steps.Add([&] {
      CDlgScanFolder* dialog = CDlgScanFolder::OpenForTesting();
      if (!dialog) return false;
      CString text;
      dialog->GetWindowText(text);
      shown.caption = ScanFolderUtf8(text);
      for (int id : controls) {
        dialog->GetDlgItemTextW(id, text);
        shown.texts.push_back(ScanFolderUtf8(text));
      }
      dialog->GetDlgItemTextW(CDlgScanFolder::kIDHeader, text);
      shown.header = ScanFolderUtf8(text);
      ScanFolderEnd(*dialog, CDlgScanFolder::kIDBrowse);
      return true;
    });
    steps.Add([&] {
      plat::ui::FileDialogStateForTesting state;
      if (!plat::ui::FileDialogShownForTesting(&state)) return false;
      shown.browserTitle = plat::ToUtf8(state.title);
      plat::ui::AnswerFileDialogForTesting(u"", false);
      return true;
    });
    steps.Add([&] {
      CDlgScanFolder* dialog = CDlgScanFolder::OpenForTesting();
      if (!ScanFolderBack(dialog)) return false;
      ScanFolderEnd(*dialog, IDCANCEL);
      return true;
    });
    Run(steps);
    ASSERT_TRUE(steps.Done());
    for (const std::string& text : shown.texts) {
      EXPECT_FALSE(text.empty());
      EXPECT_FALSE(text.starts_with("#")) << "a key shows: " << text;
    }
    EXPECT_FALSE(shown.caption.empty());
    EXPECT_EQ(shown.header.find("#l_"), std::string::npos) << shown.header;
    EXPECT_FALSE(shown.browserTitle.empty()) << "the folder dialog has no title";
    EXPECT_NE(shown.browserTitle, "dlgtitle");
    languages.push_back(shown);
  }
  ASSERT_EQ(languages.size(), 2u);
  const Texts &english = languages[0], &german = languages[1];
  // German has its own words, not English's behind them; OK is OK in both.
  EXPECT_NE(german.caption, english.caption);
  EXPECT_NE(german.browserTitle, english.browserTitle);
  for (size_t i = 0; i < std::size(controls); ++i) {
    SCOPED_TRACE(controls[i]);
    if (controls[i] == IDOK)
      EXPECT_EQ(german.texts[i], "OK");
    else
      EXPECT_NE(german.texts[i], english.texts[i]);
  }
  EXPECT_EQ(german.texts.back(), "Abbrechen") << "Cancel as the program's other dialogs say it";
}

TEST_F(ScanFolderDialog, TheFrameOffersTheScanOnlyWithADatabaseOpenForWriting) {
  const struct {
    const char* what;
    bool open, readOnly, offered;
  } cases[] = {
      {"open for writing", true, false, true},
      {"open read-only", true, true, false},
      {"none open", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app_.LendEngineForTesting(nullptr);
    engine_->Close(nullptr, 0);
    engine_.reset();
    if (c.open) {
      engine_ = apptest::OpenTestCatalogue(&log_, &files_, folder_, u"scan", c.readOnly);
      ASSERT_NE(engine_, nullptr);
      app_.LendEngineForTesting(engine_.get());
    }
    EXPECT_EQ(apptest::UpdateCommand(frame_, CMainFrame::kCmdFolderScanFolders).enabled, c.offered ? 1 : 0);
    if (!engine_) engine_ = apptest::OpenTestCatalogue(&log_, &files_, folder_, u"scan", false);
  }
}
