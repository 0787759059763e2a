// The database diagnosis dialog from its template with the program's
// resource file on the offscreen platform, over real catalogues, driven
// inside its modal loop:
// - a run over a catalogue with a damaged file record turns each shown row
//   to running, then to done or findings, in the engine's order; it ends
//   with "result_ok" and the warnings' count, OK reads "#l_btn_runagain",
//   the log is written, and a second run works alike;
// - with a trim request the question's answers as one table (Cancel starts
//   nothing, 1001 trims, 1002 does not, 1003 withdraws the request); without
//   one the trim row never shows and nothing is asked;
// - an abort during the compaction (the worker held in it) shows
//   "result_aborting", then "result_userabort"; the close box while running
//   acts as Cancel; the dialog destroyed mid-run stops its worker first;
// - Ctrl held as OK is clicked skips the compaction;
// - a read-only catalogue shows "result_notrun" and no row done.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgDBDiag.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/EnglishResources.h"
#include "src/app/tests/dialogs/ScriptsDialogTestSupport.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"
#include "ui/XTPTaskDialog.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

std::string DBDiagU8(const CString& text) { return plat::ToUtf8(text.view()); }

// The dialog, noting each row's changes of picture in the order they came.
class DBDiagProbe : public CDlgDBDiag {
 public:
  using CDlgDBDiag::CDlgDBDiag;
  struct Change {
    int row;
    LONG icon;
  };
  std::vector<Change> changes;
  // The message as each Cancel (button or close box) left it.
  std::vector<std::string> afterCancel;
  // Called as the compaction's row begins, as a user acting at that moment.
  std::function<void()> onCompactionBegins;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    std::array<LONG, kRows> before{};
    for (int row = 0; row < kRows; ++row) before[static_cast<size_t>(row)] = GetRowIcon(row);
    const LRESULT result = CDlgDBDiag::WindowProc(message, wParam, lParam);
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) afterCancel.push_back(DBDiagU8(GetMessageText()));
    if (message == kMsgProgress && wParam == kProgressStep && (lParam & 0xFFFF) == 24 && onCompactionBegins)
      onCompactionBegins();
    if (message == kMsgProgress && wParam == kProgressStep)
      for (int row = 0; row < kRows; ++row)
        if (GetRowIcon(row) != before[static_cast<size_t>(row)]) changes.push_back({row, GetRowIcon(row)});
    return result;
  }
};

HWND DBDiagQuestion(HWND dialog) {
  for (HWND w = ::GetWindow(dialog, GW_HWNDFIRST); w; w = ::GetWindow(w, GW_HWNDNEXT))
    if (::GetWindow(w, GW_OWNER) == dialog && ::IsWindowVisible(w) && ::GetDlgItem(w, kTaskDialogMainInstructionId))
      return w;
  return nullptr;
}

class DBDiagDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool gui = plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_dialogs_tests");
    ASSERT_TRUE(gui);
    ASSERT_TRUE(resources_.Loaded()) << resources_.Error();
    ASSERT_TRUE(Store().Open(folder_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    Store().SetUserName(u"ann");
    ASSERT_TRUE(VXSettingsStore::DBIDInstance()->Attach(Store().GetConnection(), u"settings"));
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    app_.SetFirstRunForTesting(false);
    // Other test programs diagnose at the same time: the log is the test's own.
    CDlgDBDiagDelegate::SetLogFolderForTesting(CString((folder_.Win() + u"\\").c_str()));
    std::filesystem::remove(LogFile());
  }
  void TearDown() override {
    CDlgDBDiagDelegate::SetLogFolderForTesting(CString());
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    engine_.reset();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
    Store().Close();
  }
  static VXSettingsStore& Store() { return *VXSettingsStore::Instance(); }
  static std::string LogFile() {
    return plat::ToPosixPath(CDlgDBDiagDelegate::LogPath().GetString()).value_or("");
  }

  // A catalogue of the files, one of whose records is damaged so that the
  // diagnosis removes it; opened read-only when asked.
  void OpenCatalogue(UINT files, bool damaged, bool readOnly = false) {
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"diag", files);
    ASSERT_TRUE(engine_);
    if (damaged) {
      ASSERT_EQ(engine_->DB().Execute(u"UPDATE b4trkc3 SET bdata=x'0102' WHERE oid=3"), 0);
    }
    const CString path = engine_->DB().GetFileName();
    engine_->Close(nullptr, 0);
    ASSERT_EQ(engine_->Open(path, nullptr, 0, readOnly, true, false), 10001u);
    app_.LendEngineForTesting(engine_.get());
  }
  void AskForTrim() {
    VXMetabaseTagManager* tags = engine_->Metabase().TagManager();
    ASSERT_NE(tags, nullptr);
    VXMetabaseTagManager::CDataMap groups = tags->m_groups;
    groups[4711].flags = VXMetabaseTagManager::SData::eExclude;
    tags->Update(groups, tags->m_tags);
    ASSERT_TRUE(tags->NeedsTrim());
  }

  static INT_PTR Run(CDlgDBDiag& dialog, std::vector<std::function<bool()>> steps) {
    return scriptsdlgtest::RunWithSteps(dialog, std::move(steps), "the diagnosis dialog");
  }
  static std::function<bool()> Press(CDlgDBDiag& dialog, int id) {
    return [&dialog, id] {
      dialog.SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0);
      return true;
    };
  }
  static std::function<bool()> UntilIdle(CDlgDBDiag& dialog) {
    return [&dialog] { return !dialog.IsRunning(); };
  }
  static CString Text(CDlgDBDiag& dialog, const char16_t* key) {
    CString text;
    dialog.GetResData().GetTextData(key, text);
    return text;
  }

  testsupport::TestFolder folder_;
  apptest::EnglishResources resources_;
  COrvidaApp app_;
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
};

// Each shown row's changes: running, then done or findings, rows begun in order.
void DBDiagExpectRowsInOrder(const DBDiagProbe& dialog, const std::vector<int>& shownRows) {
  std::vector<int> begun;
  std::map<int, std::vector<LONG>> byRow;
  for (const auto& change : dialog.changes) {
    byRow[change.row].push_back(change.icon);
    if (change.icon == CDlgDBDiag::kIconRunning) begun.push_back(change.row);
  }
  EXPECT_EQ(begun, shownRows) << "the rows in the engine's order";
  for (const int row : shownRows) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    ASSERT_EQ(byRow[row].size(), 2u);
    EXPECT_EQ(byRow[row][0], CDlgDBDiag::kIconRunning);
    EXPECT_TRUE(byRow[row][1] == CDlgDBDiag::kIconDone || byRow[row][1] == CDlgDBDiag::kIconFindings);
  }
}

const std::vector<int> kDBDiagRowsWithoutTrim = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12};

TEST_F(DBDiagDialog, ARunTurnsTheRowsInOrderAndEndsWithTheWarningsCountTwice) {
  ASSERT_NO_FATAL_FAILURE(OpenCatalogue(20, true));
  DBDiagProbe dialog(nullptr);
  std::vector<std::string> messages, okTexts;
  std::vector<int> warnings;
  std::vector<bool> logWritten;
  std::vector<std::vector<DBDiagProbe::Change>> runs;
  int viewLogAtOpen = -1;
  // The log button hands the report to the desktop's program for it.
  COrvidaApp::OpenWithDesktopForTesting desktop;
  const auto afterRun = [&] {
    messages.push_back(DBDiagU8(dialog.GetMessageText()));
    okTexts.push_back(DBDiagU8(scriptsdlgtest::TextOf(dialog, IDOK)));
    warnings.push_back(dialog.GetWorker()->m_nWarnings);
    logWritten.push_back(std::filesystem::exists(LogFile()));
    runs.push_back(dialog.changes);
    dialog.changes.clear();
    return true;
  };
  const INT_PTR result = Run(dialog, {[&] {
                                        viewLogAtOpen = scriptsdlgtest::IsEnabled(dialog, CDlgDBDiag::kIDViewLog);
                                        return true;
                                      },
                                      Press(dialog, IDOK), UntilIdle(dialog), afterRun, Press(dialog, IDOK),
                                      UntilIdle(dialog), afterRun, Press(dialog, CDlgDBDiag::kIDViewLog),
                                      Press(dialog, IDCANCEL)});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(viewLogAtOpen, 0);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_GT(warnings[0], 0) << "the damaged record";
  CString expected = Text(dialog, u"result_warnings");
  expected.Replace(u"{0}", CString(plat::FromUtf8(std::to_string(warnings[0])).c_str()));
  EXPECT_EQ(messages[0], DBDiagU8(Text(dialog, u"result_ok") + expected));
  EXPECT_EQ(okTexts[0], "Run Again");
  EXPECT_TRUE(logWritten[0]);
  ASSERT_EQ(desktop.Opened().size(), 1u);
  EXPECT_EQ(DBDiagU8(desktop.Opened()[0]), DBDiagU8(CDlgDBDiagDelegate::LogPath()));
  EXPECT_EQ(messages[1].find(DBDiagU8(Text(dialog, u"result_ok"))), 0u) << "the second run: " << messages[1];
  for (const auto& changes : runs) {
    dialog.changes = changes;
    DBDiagExpectRowsInOrder(dialog, kDBDiagRowsWithoutTrim);
  }
  EXPECT_EQ(DBDiagU8(dialog.GetPageMarkup()).find(DBDiagU8(Text(dialog, u"11"))), std::string::npos)
      << "no trim row without a trim request";
}

TEST_F(DBDiagDialog, TheTrimQuestionsAnswersDecideTheRun) {
  enum Trim { kOff, kOn };
  const struct {
    int answer;
    bool runs;
    Trim trim;
    bool stillAsked;  // after the run
  } cases[] = {{IDCANCEL, false, kOff, true}, {CDlgDBDiag::kTrimYes, true, kOn, false},
               {CDlgDBDiag::kTrimNo, true, kOff, true}, {CDlgDBDiag::kTrimNever, true, kOff, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "answer " << c.answer);
    ASSERT_NO_FATAL_FAILURE(OpenCatalogue(5, false));
    ASSERT_NO_FATAL_FAILURE(AskForTrim());
    DBDiagProbe dialog(nullptr);
    bool asked = false, trimRowShown = false, ran = false, trimFlag = false;
    Run(dialog, {[&] {
                   trimRowShown = DBDiagU8(dialog.GetPageMarkup()).find(DBDiagU8(Text(dialog, u"11"))) !=
                                  std::string::npos;
                   scriptsdlgtest::PostClick(dialog, IDOK);
                   return true;
                 },
                 [&] {
                   const HWND question = DBDiagQuestion(dialog.m_hWnd);
                   if (!question) return false;
                   asked = true;
                   ::SendMessageW(question, WM_COMMAND, MAKEWPARAM(c.answer, BN_CLICKED), 0);
                   return true;
                 },
                 [&] { return !DBDiagQuestion(dialog.m_hWnd); },
                 [&] {
                   ran = dialog.IsRunning() || !dialog.changes.empty();
                   trimFlag = dialog.GetWorker()->m_bTrim;
                   return true;
                 },
                 UntilIdle(dialog), Press(dialog, IDCANCEL)});
    EXPECT_TRUE(trimRowShown);
    EXPECT_TRUE(asked);
    EXPECT_EQ(ran, c.runs);
    EXPECT_EQ(trimFlag, c.trim == kOn);
    // A run that trims answers the request; one that does not leaves it, unless withdrawn.
    EXPECT_EQ(engine_->Metabase().TagManager()->NeedsTrim(), c.stillAsked);
    engine_->Close(nullptr, 0);
    engine_.reset();
    app_.LendEngineForTesting(nullptr);
    std::filesystem::remove(folder_.Posix("diag.rkd5"));
  }
}

// Ctrl held as OK is clicked skips the compaction: its row goes straight to
// done, never running; without Ctrl it runs.
TEST_F(DBDiagDialog, CtrlHeldAtOkSkipsTheCompaction) {
  for (const bool ctrl : {false, true}) {
    SCOPED_TRACE(ctrl ? "Ctrl down" : "no key");
    ASSERT_NO_FATAL_FAILURE(OpenCatalogue(5, false));
    DBDiagProbe dialog(nullptr);
    bool compactionBegan = false;
    dialog.onCompactionBegins = [&] { compactionBegan = true; };
    const auto keysAtOk = [ctrl] {
      BYTE keys[256] = {};
      if (ctrl) keys[VK_CONTROL] = 0x80;
      ::SetKeyboardState(keys);
      return true;
    };
    const auto keysUp = [] {
      BYTE keys[256] = {};
      ::SetKeyboardState(keys);
      return true;
    };
    Run(dialog, {keysAtOk, Press(dialog, IDOK), keysUp, UntilIdle(dialog), Press(dialog, IDCANCEL)});
    EXPECT_EQ(compactionBegan, !ctrl);
    std::vector<LONG> compactionRow;
    for (const auto& change : dialog.changes)
      if (change.row == 12) compactionRow.push_back(change.icon);
    if (ctrl)
      EXPECT_EQ(compactionRow, std::vector<LONG>{CDlgDBDiag::kIconDone});
    else
      EXPECT_EQ(compactionRow, (std::vector<LONG>{CDlgDBDiag::kIconRunning, CDlgDBDiag::kIconDone}));
    engine_->Close(nullptr, 0);
    engine_.reset();
    app_.LendEngineForTesting(nullptr);
    std::filesystem::remove(folder_.Posix("diag.rkd5"));
  }
}

TEST_F(DBDiagDialog, AnAbortDuringTheCompactionShowsAbortingThenUserAbortAndTheCloseBoxActsAsCancel) {
  // The worker waits in the compaction's step for the abort: a small
  // catalogue's compaction would otherwise end before the click arrives.
  CDlgDBDiagDelegate::HoldAtAnalysisForTesting(true);
  struct Release {
    ~Release() { CDlgDBDiagDelegate::HoldAtAnalysisForTesting(false); }
  } release;
  ASSERT_NO_FATAL_FAILURE(OpenCatalogue(20, false));
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "the close box" : "Cancel");
    DBDiagProbe dialog(nullptr);
    std::string afterAbort, cancelText;
    bool stayed = false;
    // The close box asks the dialog as its Cancel button would; both posted,
    // as the user's click comes.
    dialog.onCompactionBegins = [&] {
      if (closeBox)
        dialog.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
      else
        dialog.PostMessage(WM_COMMAND, IDCANCEL, 0);
    };
    const INT_PTR result = Run(
        dialog, {Press(dialog, IDOK),
                 [&] { return !dialog.afterCancel.empty() && !dialog.IsRunning(); },
                 [&] { return dialog.GetMessageText() != Text(dialog, u"result_aborting"); },
                 [&] {
                   afterAbort = DBDiagU8(dialog.GetMessageText());
                   stayed = scriptsdlgtest::IsUp(&dialog);
                   cancelText = DBDiagU8(scriptsdlgtest::TextOf(dialog, IDCANCEL));
                   return true;
                 },
                 Press(dialog, IDCANCEL)});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(stayed) << "the run is aborted, the dialog stays";
    ASSERT_FALSE(dialog.afterCancel.empty());
    EXPECT_EQ(dialog.afterCancel.front(), DBDiagU8(Text(dialog, u"result_aborting")))
        << "shown until the worker has ended";
    EXPECT_EQ(afterAbort, DBDiagU8(Text(dialog, u"result_userabort")));
    EXPECT_EQ(cancelText, "Close");
  }
}

TEST_F(DBDiagDialog, DestroyedMidRunTheDialogStopsItsWorkerFirst) {
  ASSERT_NO_FATAL_FAILURE(OpenCatalogue(20000, false));
  auto dialog = std::make_unique<DBDiagProbe>(nullptr);
  DWORD worker = 0;
  Run(*dialog, {Press(*dialog, IDOK),
                [&] { return !dialog->changes.empty(); },
                [&] {
                  worker = dialog->GetWorker()->ThreadId();
                  dialog->DestroyWindow();
                  return true;
                }});
  EXPECT_NE(worker, 0u);
  EXPECT_TRUE(dialog->GetWorker()->AsynchResult().IsComplete()) << "the run ended before the window went";
  // Whatever the worker posted last was for a window that no longer is.
  testsupport::PumpUntil([] { return true; });
  dialog.reset();
}

TEST_F(DBDiagDialog, AReadOnlyCatalogueShowsThatTheDiagnosisDidNotRun) {
  ASSERT_NO_FATAL_FAILURE(OpenCatalogue(5, false, true));
  DBDiagProbe dialog(nullptr);
  std::string message;
  std::vector<LONG> icons;
  Run(dialog, {Press(dialog, IDOK), UntilIdle(dialog),
               [&] {
                 message = DBDiagU8(dialog.GetMessageText());
                 for (int row = 0; row < CDlgDBDiag::kRows; ++row) icons.push_back(dialog.GetRowIcon(row));
                 return true;
               },
               Press(dialog, IDCANCEL)});
  EXPECT_EQ(message, DBDiagU8(Text(dialog, u"result_notrun")));
  EXPECT_EQ(icons, std::vector<LONG>(CDlgDBDiag::kRows, CDlgDBDiag::kIconWaiting)) << "no row done";
}

}  // namespace
