// The main frame's timers on the offscreen platform, each test in a process
// of its own: a deferred prompt keeps firing while the modal flag is set and
// comes only after it clears; two database alarms within the interval give
// one message; the idle report grows, is 0 under a modal dialog and starts
// again with the next input; the codec notice obeys its switch and its box
// turns it off for good; the portability message joins the engine's texts;
// the start-up notes open the help topic only after an update; the engine's
// panic codes arm their timers with their intervals.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "AppEventsTestSupport.h"
#include "base/VXEvent.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ScopedEnv.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

constexpr const char* kTimersTestsAnswers = "1,1,1,1,1,1,1,1,1,1,1,1";

// Each message's main instruction is its id; the portability message shows
// its list, the codec notice its box, ticked unless the user unticks it.
std::string MainFrameTimersMessages() {
  std::string messages;
  for (const char* id : {"VXR_MSG_DB_PANIC", "VXR_MSG_DB_PANIC_DISKFULL", "VXR_MSG_DB_HOTJOURNALS"})
    messages += std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\"><cap>" + id + "</cap></m></msg>";
  messages += "<msg resid=\"VXR_MSG_DB_PANIC_PORTABILITY\"><m xml:lang=\"x-default\"><cap>moved: [{errors}]</cap>"
              "</m></msg>";
  messages += "<msg resid=\"VXR_MSG_WIC_CODEC_MISSING\"><m xml:lang=\"x-default\"><cap>codec {0}</cap>"
              "<ver checked=\"1\">Do not show again</ver></m></msg>";
  return messages;
}

// The frame with a note of every timer that fired and every diagnosis
// prompt posted to it.
class TimersFrame : public CMainFrame {
 public:
  std::vector<UINT_PTR> fired;
  std::vector<WPARAM> prompts;
  size_t Fired(UINT_PTR id) const { return static_cast<size_t>(std::count(fired.begin(), fired.end(), id)); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER) fired.push_back(wParam);
    if (message == kMsgDiagnosisPrompt) prompts.push_back(wParam);
    return CMainFrame::WindowProc(message, wParam, lParam);
  }
};

// The program, its frame and, when asked, an engine holding a new database.
struct Timed {
  explicit Timed(bool withDatabase) : program(folder, {}, MainFrameTimersMessages()) {
    ready = program.Started() && program.CreateFrame(frame);
    if (!withDatabase) return;
    engine = appevents::ProgramEngine(&log, &fs, folder);
    program.App().LendEngineForTesting(engine.get());
    // As start-up does: the per-database values share the program's store.
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    const CString path(folder.Win(u"db.rkd5").c_str());
    ready = ready && engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()) == 10001u &&
            (engine->IsOpen() || engine->Open(path, nullptr, 0, false, true, false) == 10001u);
  }
  ~Timed() {
    frame.DestroyWindow();
    if (engine) engine->Close(nullptr, 0);
    program.App().LendEngineForTesting(nullptr);
  }
  void Fire(UINT_PTR id) { frame.SendMessage(WM_TIMER, id); }
  bool Armed(UINT_PTR id) {
    plat::ui::WindowTimerStateForTesting state;
    return plat::ui::WindowTimerForTesting(frame.m_hWnd, id, &state);
  }

  testsupport::TestFolder folder;
  appevents::Program program;
  TimersFrame frame;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
  bool ready = false;
};

// How many of the said lines end in the text.
size_t MainFrameTimersSaid(const std::string& said, const std::string& text) {
  size_t n = 0;
  for (size_t at = said.find(text + "\n"); at != std::string::npos; at = said.find(text + "\n", at + 1)) ++n;
  return n;
}

VXEvent MainFrameTimersPanic(UINT code) { return VXEvent(SEventID{80, code}, 0u, 0u, nullptr, nullptr, nullptr, 100, 0); }

}  // namespace

TEST(MainFrameTimers, TheHotJournalPromptWaitsForTheModalFlagAndComesAtTheNextTickAfterIt) {
  if (!testsupport::InFreshProcess()) return;
  Timed timed(false);
  ASSERT_TRUE(timed.ready);
  CRKResManager::Instance()->SetModal(true);
  timed.frame.OnEnginePanic(MainFrameTimersPanic(2));
  // Two ticks under the flag: the timer keeps firing and posts nothing.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return timed.frame.Fired(CMainFrame::kTimerHotJournal) >= 2; }));
  EXPECT_TRUE(timed.frame.prompts.empty());
  EXPECT_TRUE(timed.Armed(CMainFrame::kTimerHotJournal));
  CRKResManager::Instance()->SetModal(false);
  const auto cleared = std::chrono::steady_clock::now();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !timed.frame.prompts.empty(); }));
  const auto after = std::chrono::steady_clock::now() - cleared;
  EXPECT_LE(after, std::chrono::milliseconds(2000 + 1500)) << "the next tick of its own 2 s interval";
  EXPECT_EQ(timed.frame.prompts, std::vector<WPARAM>{1});
  EXPECT_FALSE(timed.Armed(CMainFrame::kTimerHotJournal));
}

TEST(MainFrameTimers, TwoDatabaseAlarmsWithinTheIntervalGiveOneMessage) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", kTimersTestsAnswers);
  if (!testsupport::InFreshProcess()) return;
  Timed timed(true);
  ASSERT_TRUE(timed.ready);
  const std::string said = appevents::Said(timed.folder, [&] {
    timed.frame.OnEnginePanic(MainFrameTimersPanic(1));
    timed.frame.OnEnginePanic(MainFrameTimersPanic(1));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return timed.frame.Fired(CMainFrame::kTimerDatabasePanic) >= 1; }));
  });
  EXPECT_EQ(MainFrameTimersSaid(said, ": VXR_MSG_DB_PANIC -> 1"), 1u) << said;
  EXPECT_EQ(timed.frame.Fired(CMainFrame::kTimerDatabasePanic), 1u);
  EXPECT_FALSE(timed.Armed(CMainFrame::kTimerDatabasePanic));
}

TEST(MainFrameTimers, EachPanicCodeArmsItsTimerWithItsInterval) {
  if (!testsupport::InFreshProcess()) return;
  Timed timed(false);
  ASSERT_TRUE(timed.ready);
  struct Case {
    UINT code;
    UINT_PTR timer;
    UINT elapse;
  };
  for (const Case& c : {Case{1, 12, 2000}, Case{2, 13, 2000}, Case{3, 21, 2000}, Case{100, 24, 5000},
                        Case{200, 31, 2000}}) {
    timed.frame.OnEnginePanic(MainFrameTimersPanic(c.code));
    plat::ui::WindowTimerStateForTesting state;
    ASSERT_TRUE(plat::ui::WindowTimerForTesting(timed.frame.m_hWnd, c.timer, &state)) << "code " << c.code;
    EXPECT_EQ(state.elapse, c.elapse) << "code " << c.code;
    ::KillTimer(timed.frame.m_hWnd, c.timer);
  }
  timed.frame.OnEnginePanic(MainFrameTimersPanic(4));
  for (UINT_PTR timer : {12u, 13u, 21u, 24u, 31u}) EXPECT_FALSE(timed.Armed(timer)) << "timer " << timer;
}

TEST(MainFrameTimers, TheIdleReportGrowsIsZeroUnderAModalDialogAndRestartsWithInput) {
  if (!testsupport::InFreshProcess()) return;
  Timed timed(true);
  ASSERT_TRUE(timed.ready);
  CRKEngine5& engine = *timed.engine;
  timed.frame.NoteUserInput();
  const ULONGLONG since = timed.frame.GetIdleSince();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return ::GetTickCount64() > since + 5; }));
  timed.Fire(CMainFrame::kTimerIdleReport);
  const DWORD first = engine.GetApplicationUIIdleTime();
  EXPECT_GT(first, 0u);
  const ULONGLONG firstTick = ::GetTickCount64();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return ::GetTickCount64() > firstTick + 5; }));
  timed.Fire(CMainFrame::kTimerIdleReport);
  EXPECT_GT(engine.GetApplicationUIIdleTime(), first);

  // A message box disables the frame for as long as it is up.
  DWORD underModal = 12345;
  testsupport::ModalScript script;
  script.step = [&] {
    if (::IsWindowEnabled(timed.frame.m_hWnd)) return false;
    timed.Fire(CMainFrame::kTimerIdleReport);
    underModal = engine.GetApplicationUIIdleTime();
    ::PostMessageW(::GetActiveWindow(), WM_COMMAND, IDOK, 0);
    return true;
  };
  script.Start();
  ::MessageBoxW(timed.frame.m_hWnd, u"busy", u"box", MB_OK);
  EXPECT_EQ(underModal, 0u);
  EXPECT_EQ(timed.frame.GetIdleSince(), 0u);
  // Without input since the dialog nothing is reported.
  engine.SetApplicationUIIdleTime(777);
  timed.Fire(CMainFrame::kTimerIdleReport);
  EXPECT_EQ(engine.GetApplicationUIIdleTime(), 777u);

  // What the application's filter does with every key and mouse message.
  timed.frame.NoteUserInput();
  const ULONGLONG input = timed.frame.GetIdleSince();
  EXPECT_NE(input, 0u);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return ::GetTickCount64() > input + 5; }));
  timed.Fire(CMainFrame::kTimerIdleReport);
  EXPECT_GT(engine.GetApplicationUIIdleTime(), 0u);
  EXPECT_LT(engine.GetApplicationUIIdleTime(), 777u + static_cast<DWORD>(::GetTickCount64() - input));
}

TEST(MainFrameTimers, TheCodecNoticeObeysItsSwitchAndItsBoxTurnsItOffForGood) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", kTimersTestsAnswers);
  if (!testsupport::InFreshProcess()) return;
  Timed timed(false);
  ASSERT_TRUE(timed.ready);
  const CString key(u"mainfrm.wicwarning");
  timed.frame.DisableInfoPopup(key);
  std::string said = appevents::Said(timed.folder, [&] { timed.Fire(CMainFrame::kTimerRepairNotice); });
  EXPECT_EQ(said, "");

  VXSettingsStore::Instance()->SetBoolU(RKInfoPopupSettingKey(key), true);
  ASSERT_TRUE(timed.frame.IsInfoPopupEnabled(key));
  said = appevents::Said(timed.folder, [&] {
    timed.Fire(CMainFrame::kTimerRepairNotice);
    timed.Fire(CMainFrame::kTimerRepairNotice);
  });
  EXPECT_EQ(MainFrameTimersSaid(said, ": codec  -> 1"), 1u) << said << "once: the ticked box turned it off";
  EXPECT_FALSE(timed.frame.IsInfoPopupEnabled(key));
}

TEST(MainFrameTimers, ThePortabilityMessageListsTheEngineTextsInOrder) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", kTimersTestsAnswers);
  if (!testsupport::InFreshProcess()) return;
  Timed timed(true);
  ASSERT_TRUE(timed.ready);
  struct Case {
    std::vector<CString> errors;
    const char* said;
  };
  const Case cases[] = {
      {{u"D:\\photos", u"\\\\nas\\share", u"E:\\"}, ": moved: [D:\\photos, \\\\nas\\share, E:\\] -> 1"},
      {{u"only"}, ": moved: [only] -> 1"},
      {{}, ": moved: [] -> 1"},
  };
  for (const Case& c : cases) {
    timed.engine->SetPortabilityErrorsForTesting(c.errors);
    const std::string said = appevents::Said(timed.folder, [&] { timed.Fire(CMainFrame::kTimerPortability); });
    EXPECT_EQ(MainFrameTimersSaid(said, c.said), 1u) << said;
  }
}

TEST(MainFrameTimers, TheStartupNotesOpenTheHelpTopicOnlyAfterAnUpdate) {
  if (!testsupport::InFreshProcess()) return;
  Timed timed(false);
  ASSERT_TRUE(timed.ready);
  struct Case {
    bool firstRun;
    const char16_t* current;
    const char16_t* last;
    bool help;
  };
  const Case cases[] = {
      {true, u"5.8.0.3", u"", false},          // first run: neither the coach nor the help
      {false, u"5.8.0.3", u"5.8.0.2", true},   // a later version
      {false, u"5.8.0.3", u"5.8.0.3", false},  // the same version
      {false, u"5.8.0.2", u"5.8.0.3", false},  // an older one
  };
  const std::string helpLine = "Help request: topic " + std::to_string(CMainFrame::kHelpWhatsNew);
  for (const Case& c : cases) {
    timed.program.App().SetFirstRunForTesting(c.firstRun);
    timed.program.App().SetVersionsForTesting(c.current, c.last);
    const size_t before = timed.program.LogText().size();
    ::SetTimer(timed.frame.m_hWnd, CMainFrame::kTimerStartupNotes, 1000, nullptr);
    timed.Fire(CMainFrame::kTimerStartupNotes);
    timed.program.App().GetLog()->Flush();
    const std::string added = timed.program.LogText().substr(before);
    EXPECT_EQ(added.find(helpLine) != std::string::npos, c.help) << plat::ToUtf8(std::u16string_view(c.last)) << added;
    EXPECT_FALSE(timed.Armed(CMainFrame::kTimerStartupNotes));
  }
  // Under the modal flag the notes wait, the timer armed.
  CRKResManager::Instance()->SetModal(true);
  ::SetTimer(timed.frame.m_hWnd, CMainFrame::kTimerStartupNotes, 1000, nullptr);
  timed.Fire(CMainFrame::kTimerStartupNotes);
  EXPECT_TRUE(timed.Armed(CMainFrame::kTimerStartupNotes));
  CRKResManager::Instance()->SetModal(false);
}
