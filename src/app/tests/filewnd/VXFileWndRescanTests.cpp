// The file window's rescan, in a process of its own over a catalogue of
// real JPEG files, its questions answered by a script inside their modal
// runs (which may tick the verification box or let the keys go first):
// one table of the modifiers held, the answers given and the metadata
// protections, against the questions shown, the scans the engine reports
// and the update queue's table read back.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/TaskDialogTestSupport.h"
#include "src/app/tests/filewnd/FileWndCommandsTestSupport.h"
#include "src/app/tests/tasks/MetabaseEditTestSupport.h"
#include "sq/RKSQLite.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/Watchdog.h"
#include "ui/Keyboard.h"
#include "ui/XTPTaskDialog.h"

namespace {

using namespace fwcmd;

constexpr UINT kRescanScriptStep = WM_APP + 61;

// One answer of the script: the button pressed, whether the verification
// box is ticked first, and whether the keys are let go before the press.
struct RescanStep {
  int press;
  bool tick = false;
  bool release = false;
};

void RescanHoldKeys(bool ctrl, bool shift) {
  BYTE keys[256] = {};
  if (ctrl) keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
  if (shift) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
  ::SetKeyboardState(keys);
}

// The task dialog shown among the top-level windows, else null.
HWND RescanOpenTaskDialog(HWND any) {
  for (HWND top = ::GetWindow(any, GW_HWNDFIRST); top; top = ::GetWindow(top, GW_HWNDNEXT))
    if (::IsWindowVisible(top) && ::GetDlgItem(top, kTaskDialogMainInstructionId)) return top;
  return nullptr;
}

// Answers each task dialog that comes up in turn and notes its main instruction.
class RescanScript : public CWnd {
 public:
  std::deque<RescanStep> steps;
  std::vector<std::string> asked;

  void Start() {
    if (!m_hWnd) CreateEx(0, nullptr, u"rescan script", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    if (!steps.empty()) PostMessage(kRescanScriptStep);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kRescanScriptStep) return CWnd::WindowProc(message, wParam, lParam);
    if (steps.empty()) return 0;
    HWND dialog = RescanOpenTaskDialog(m_hWnd);
    if (!dialog) {
      PostMessage(kRescanScriptStep);
      return 0;
    }
    const RescanStep step = steps.front();
    steps.pop_front();
    asked.push_back(taskdialogtest::ItemText(dialog, kTaskDialogMainInstructionId));
    if (step.tick) {
      ::SendDlgItemMessageW(dialog, kTaskDialogVerificationId, BM_SETCHECK, BST_CHECKED, 0);
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kTaskDialogVerificationId, BN_CLICKED), 0);
    }
    if (step.release) RescanHoldKeys(false, false);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(step.press, BN_CLICKED), 0);
    if (!steps.empty()) PostMessage(kRescanScriptStep);
    return 0;
  }
};

std::string RescanMessages() {
  return "<msg resid=\"VXR_MSG_RESCAN_OPTIONS\"><m xml:lang=\"x-default\"><cap>options</cap>"
         "<button btnid=\"1\">rescan</button><button btnid=\"1001\">forced</button>"
         "<button btnid=\"1002\">metadata</button><button btnid=\"1003\">queue</button></m></msg>"
         "<msg resid=\"VXR_MSG_FILEWND_MDIMPORT\"><m xml:lang=\"x-default\"><cap>import prompt</cap>"
         "<ver checked=\"false\">never again</ver></m></msg>";
}

// The update queue's rows as "oid:type:flags", by file.
std::string RescanQueueRows(CRKEngine5& engine) {
  CRKSQLite::CStatement statement(&engine.DB());
  std::string rows;
  if (statement.Prepare(u"SELECT oid, type, flags FROM updqueue ORDER BY oid, type") != 0) return "(unreadable)";
  while (statement.Step() == 100)
    rows += std::to_string(statement.GetInt(0)) + ":" + std::to_string(statement.GetInt(1)) + ":" +
            std::to_string(statement.GetInt(2)) + " ";
  statement.Finalize();
  return rows;
}

// What the engine's events since the last call tell: the files' metadata
// read again (its import events), else a scan of files (its scan event), else nothing.
enum class ERescanDone { eNothing, eScanned, eImported };

ERescanDone RescanDone(catalogtest::RecordingQueue& queue) {
  bool scanned = false, imported = false;
  for (const catalogtest::SeenEvent& seen : queue.Seen()) {
    scanned = scanned || seen.group == 110;
    imported = imported || (seen.group == 10000 && seen.code == 201);
  }
  queue.Forget();
  return imported ? ERescanDone::eImported : scanned ? ERescanDone::eScanned : ERescanDone::eNothing;
}

}  // namespace

TEST(FileWndRescan, ModifiersAnswersAndProtectionsAgainstWhatIsAskedAndDone) {
  if (!testsupport::InFreshProcess()) return;
  mbedittest::Program program(3, RescanMessages());
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  COrvidaApp& app = program.framed.program.App();
  ASSERT_TRUE(app.StartTaskManagerForTesting());
  CMainFrame& frame = program.framed.frame;
  filewndtest::CommandsWindow w(engine, 3);
  ASSERT_TRUE(w.ready);
  // The queue keeps its rows for the test to read: its workers wait.
  engine.UpdateQueue().Pause(3600 * 1000);
  struct Case {
    const char* name;
    bool ctrl, shift;
    std::vector<RescanStep> steps;
    bool protectUnwritten, protectRatings;
    std::vector<std::string> asked;
    ERescanDone done;
    std::string rows;    // the update queue afterwards
    bool promptOn;       // the import prompt's key afterwards
  };
  constexpr ERescanDone kNone = ERescanDone::eNothing, kScan = ERescanDone::eScanned,
                       kImport = ERescanDone::eImported;
  // A scan queues the files' core and metadata work of its own.
  const std::string kScanRows = "1:3:15 1:4:64 2:3:15 2:4:64 ";
  const Case cases[] = {
      {"no Ctrl: a rescan, no question", false, false, {}, true, true, {}, kScan, kScanRows, true},
      {"Ctrl, rescan", true, false, {{1}}, true, true, {"options"}, kScan, kScanRows, true},
      {"Ctrl, forced rescan", true, false, {{1001}}, true, true, {"options"}, kScan, kScanRows, true},
      {"Ctrl, cancel", true, false, {{IDCANCEL}}, true, true, {"options"}, kNone, "", true},
      {"Ctrl, queued", true, false, {{1003}}, true, true, {"options"}, kNone, "1:3:24 2:3:24 ", true},
      {"Ctrl and Shift, queued", true, true, {{1003}}, true, true, {"options"}, kNone, "1:3:56 2:3:56 ", true},
      {"Ctrl let go before the answer, queued", true, false, {{1003, false, true}}, true, true, {"options"}, kNone,
       "1:3:8 2:3:8 ", true},
      {"metadata, both protections off: no prompt", true, false, {{1002}}, false, false, {"options"}, kImport, "", true},
      {"metadata, unwritten data protected: the prompt", true, false, {{1002}, {IDOK}}, true, false,
       {"options", "import prompt"}, kImport, "", true},
      {"metadata, ratings protected, the box ticked", true, false, {{1002}, {IDOK, true}}, false, true,
       {"options", "import prompt"}, kImport, "", false},
      {"metadata after the tick: no prompt", true, false, {{1002}}, true, true, {"options"}, kImport, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.VXPGetProperty(180)->SetBool(c.protectUnwritten);
    engine.VXPGetProperty(181)->SetBool(c.protectRatings);
    ASSERT_EQ(engine.UpdateQueue().RemoveEntry(0, CRKEngineUpdateQueue::eAll), 10001u);
    RescanDone(program.db.Queue());
    w.Select({1, 2});
    RescanScript script;
    script.steps.assign(c.steps.begin(), c.steps.end());
    script.Start();
    RescanHoldKeys(c.ctrl, c.shift);
    {
      testsupport::Watchdog watchdog("the rescan", 120);
      w.window->SendMessage(WM_COMMAND, ID_CMD_FILE_RESCAN, 0);
    }
    RescanHoldKeys(false, false);
    EXPECT_TRUE(script.steps.empty()) << "a question did not come";
    EXPECT_EQ(script.asked, c.asked);
    EXPECT_EQ(RescanDone(program.db.Queue()), c.done);
    EXPECT_EQ(RescanQueueRows(engine), c.rows);
    EXPECT_EQ(frame.IsInfoPopupEnabled(u"filewnd.mdimportprompt"), c.promptOn);
    script.DestroyWindow();
  }
}
