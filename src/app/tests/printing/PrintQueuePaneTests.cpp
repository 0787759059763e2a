// The status bar's print-queue pane over a queue of the test's own, with a
// resource file of the test in the modal loop of the offscreen platform:
// - its text for an idle queue, a job printing alone and one with jobs
//   waiting, the numbers put in their places;
// - a click on an idle queue with no jobs asks nothing; with jobs waiting
//   it asks whether to cancel them: No keeps them, Yes drops them and the
//   queue takes jobs again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/TZLLogfile.h"
#include "gdi/WinSpool.h"
#include "src/app/mainframe/StatusBarPanes.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/TaskDialogTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/XTPTaskDialog.h"
#include "win32/TextConv.h"

namespace {

std::string QueuePaneString(const char* id, const char* text) {
  return std::string("<str resid=\"") + id + "\"><s xml:lang=\"x-default\">" + text + "</s></str>";
}

bool QueuePaneResources(const testsupport::TestFolder& folder) {
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
  file.Set("string_table", "<string_group>" + QueuePaneString("VXR_PRINTUI_SB_QUEUE_IDLE", "Idle") +
                               QueuePaneString("VXR_PRINTUI_SB_QUEUE_PRINTING_PAGES", "Page {0} of {1}") +
                               QueuePaneString("VXR_PRINTUI_SB_QUEUE_PRINTING_PAGES_JOBS", "Page {0} of {1}, {2} waiting") +
                               "</string_group>");
  file.Set("message_table", "<message_group><msg resid=\"VXR_MSG_PRINTUI_QUEUE_CANCEL\"><m xml:lang=\"x-default\">"
                            "<cap>Cancel the jobs?</cap></m></msg></message_group>");
  const std::u16string path = file.WriteTo(folder, "orvida5res.xml");
  CString error;
  return CRKResManager::Instance()->Load(path.c_str(), error, false);
}

// Clicks the pane; the question it asks, if any, answered with `press`.
std::string QueuePaneClick(CStatusBarPrintQueuePane& pane, int press) {
  std::string caption = "(none)";
  testsupport::ModalScript script;
  script.step = [&] {
    HWND dialog = ::GetActiveWindow();
    if (!dialog || !::GetDlgItem(dialog, kTaskDialogMainInstructionId)) return false;
    caption = taskdialogtest::ItemText(dialog, kTaskDialogMainInstructionId);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
    return true;
  };
  script.Start();
  testsupport::Watchdog watchdog("the print queue's question", 120);
  pane.OnLButtonDown(CPoint(4, 4));
  return caption;
}

}  // namespace

TEST(StatusBarPrintQueuePane, ItsTextsAndItsClickThatCancelsTheWaitingJobs) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_printing_tests"));
  testsupport::TestFolder folder;
  ASSERT_TRUE(QueuePaneResources(folder));
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder.Win(u"log.txt"), 10));
  // Nothing answers on the test's print server: the queue lists no printers.
  plat::gdi::SetPrintServerForTesting("127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
  {
    const struct {
      bool printing;
      UINT page, pages;
      size_t waiting;
      const char* text;
    } texts[] = {
        {false, 0, 0, 0, "Idle"},
        {false, 3, 9, 2, "Idle"},
        {true, 2, 7, 0, "Page 2 of 7"},
        {true, 1, 3, 4, "Page 1 of 3, 4 waiting"},
    };
    for (const auto& t : texts)
      EXPECT_EQ(plat::ToUtf8(CStatusBarPrintQueuePane::TextFor(t.printing, t.page, t.pages, t.waiting).view()), t.text)
          << t.text;

    VXPrintQueue queue(&log);
    CStatusBarPrintQueuePane pane;
    pane.SetQueueForTesting(&queue);
    EXPECT_EQ(QueuePaneClick(pane, IDYES), "(none)") << "an idle queue without jobs asks nothing";

    const auto addJob = [&] {
      auto target = std::make_unique<VXPERenderContext>(&log);
      target->Target = VXPERenderContext::eTargetPrinter;
      target->PrinterName = u"Proofs";
      return queue.AddNewJob(std::move(target), u"C:\\templates\\Cards.rkptx", CString(folder.Win(u"copy.rkp").c_str()),
                             VXPrintEngine::SFileSource{});
    };
    ASSERT_TRUE(addJob());
    ASSERT_TRUE(addJob());
    ASSERT_EQ(queue.GetPendingJobCount(), 2u);
    EXPECT_EQ(QueuePaneClick(pane, IDNO), "Cancel the jobs?");
    EXPECT_EQ(queue.GetPendingJobCount(), 2u) << "No keeps the jobs";
    EXPECT_EQ(QueuePaneClick(pane, IDYES), "Cancel the jobs?");
    EXPECT_EQ(queue.GetPendingJobCount(), 0u) << "Yes drops them";
    EXPECT_TRUE(queue.IsRunning()) << "and the queue takes jobs again";
    queue.Stop();
  }
  plat::gdi::SetPrintServerForTesting("");
  log.Close();
}
