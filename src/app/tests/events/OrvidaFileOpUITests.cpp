// The program's file-operation interface under the engine's real file
// operations on files the test writes, its questions answered through the
// program's answer list: a delete of three protected files asks once for
// all and once per file, each with its own message, and a "no" keeps only
// that file; a cancel stops the batch with the abort flag set and touches
// no further file; creation-flag bit 1 deletes without asking; a batch
// whose progress window cannot be made still runs and raises 18, 17 and
// 19; the object registers itself with the application while it lives and
// its end raises 17 and 19 also without a batch; a copy onto an existing
// name, whose replace dialog is not there, keeps the existing file byte for
// byte; a file error shows the system's text for the error, or nothing in
// its place when the system has none.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "AppEventsTestSupport.h"
#include "dll/engine/tests/support/FileOpTestSupport.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/fileops/OrvidaFileOpUI.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"

namespace {

std::string OrvidaFileOpUIMessages() {
  std::string messages;
  for (const char* id : {"VXR_MSG_FILEOP_DELETEFILE", "VXR_MSG_FILEOP_DELETEFILES", "VXR_MSG_FILEOP_DELETEFILE_RO",
                         "VXR_MSG_FILEOP_DELETEFILE_HS", "VXR_MSG_FILEOP_ERR_DELETEFILE"})
    messages += std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\"><cap>" + id + "</cap></m></msg>";
  messages += "<msg resid=\"VXR_MSG_FILEOPUI_DELETEFILE\"><m xml:lang=\"x-default\"><cap>Deleting</cap>"
              "<cont>{data1}: {string1}</cont><ftr>Please wait</ftr></m></msg>";
  messages += "<msg resid=\"VXR_MSG_FILEOP_ERR_MOVEFILE\"><m xml:lang=\"x-default\"><cap>Not moved: {0} [{err}]</cap>"
              "</m></msg>";
  return messages;
}

// The engine's database with its trash comes first: its environment is set
// before the program's toolkit starts its threads.
struct FileOps {
  FileOps() : framed({}, OrvidaFileOpUIMessages()) {
    framed.frame.SetAppEventListenerForTesting(appevents::Place::eFolderTree, [this](const SAppEvent& e) {
      if (e.m_nType >= eAppEventBatchEnding && e.m_nType <= eAppEventBatchEnd) batchEvents.push_back(e.m_nType);
    });
    folder = db.AddFolder("pics");
  }
  ~FileOps() { framed.frame.SetAppEventListenerForTesting(appevents::Place::eFolderTree, nullptr); }
  UINT Protected(const std::string& name) {
    const UINT id = db.AddFile(folder, "pics/" + name);
    ::chmod(db.Folder().Posix("pics/" + name).c_str(), 0444);
    return id;
  }
  bool Exists(const std::string& name) const { return db.Folder().Exists("pics/" + name); }
  std::string Said(std::function<void()> calls) { return appevents::Said(framed.folder, calls); }

  fileoptest::FileOpDatabase db;
  appevents::Framed framed;
  UINT folder = 0;
  std::vector<int> batchEvents;
};

const std::vector<int> kOrvidaFileOpUIBatchEvents{eAppEventBatchBegin, eAppEventBatchEnding, eAppEventBatchEnd};

// A window handle that was valid once: a progress window cannot be made under it.
struct OrvidaFileOpUIGoneWindow : CWnd {
  OrvidaFileOpUIGoneWindow() {
    CWnd made;
    made.CreateEx(0, nullptr, u"gone", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    m_hWnd = made.m_hWnd;
    made.DestroyWindow();
  }
  ~OrvidaFileOpUIGoneWindow() override { m_hWnd = nullptr; }
};

}  // namespace

TEST(OrvidaFileOpUI, ProtectedFilesAskTheirOwnQuestionAndNoOrCancelStopsWhereItShould) {
  // Per case: yes for all three, then the answers of the files asked.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "6,6,7,6,6,6,2");
  if (!testsupport::InFreshProcess()) return;
  FileOps ops;
  ASSERT_TRUE(ops.framed.ready);
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool aborted;
    std::vector<bool> kept;
    const char* said;
  } cases[] = {
      {"no to the second", {"a.jpg", ".b.jpg", "c.jpg"}, false, {false, true, false},
       ": VXR_MSG_FILEOP_DELETEFILES -> 6\n: VXR_MSG_FILEOP_DELETEFILE_RO -> 6\n"
       ": VXR_MSG_FILEOP_DELETEFILE_HS -> 7\n: VXR_MSG_FILEOP_DELETEFILE_RO -> 6\n"},
      {"cancel at the second", {"d.jpg", "e.jpg", "f.jpg"}, true, {false, true, true},
       ": VXR_MSG_FILEOP_DELETEFILES -> 6\n: VXR_MSG_FILEOP_DELETEFILE_RO -> 6\n"
       ": VXR_MSG_FILEOP_DELETEFILE_RO -> 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UINT> ids;
    for (const std::string& name : c.files) ids.push_back(ops.Protected(name));
    ops.batchEvents.clear();
    COrvidaFileOpUI ui(&ops.db.Engine(), 0, &ops.framed.frame, false);
    const std::string said = ops.Said([&] { ops.db.Engine().FileOpDeleteFile(ids, &ui, 0, 0, nullptr); });
    std::string lines;  // the said lines without their titles
    for (size_t at = said.find("]: "); at != std::string::npos; at = said.find("]: ", at + 1))
      lines += said.substr(at + 1, said.find('\n', at) - at);
    EXPECT_EQ(lines, c.said) << said;
    EXPECT_EQ(ui.Aborted(), c.aborted);
    for (size_t i = 0; i < c.files.size(); ++i) EXPECT_EQ(ops.Exists(c.files[i]), c.kept[i]) << c.files[i];
    EXPECT_EQ(ops.batchEvents, kOrvidaFileOpUIBatchEvents);
    EXPECT_EQ(ui.GetProgressDialog(), nullptr);
  }
}

TEST(OrvidaFileOpUI, AFileErrorShowsTheSystemsTextOrNothingInItsPlace) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1");
  if (!testsupport::InFreshProcess()) return;
  FileOps ops;
  ASSERT_TRUE(ops.framed.ready);
  const struct {
    const char* name;
    UINT systemError;
    bool systemText;
  } cases[] = {{"no system error", 0, false}, {"access denied", ERROR_ACCESS_DENIED, true}};
  COrvidaFileOpUI ui(&ops.db.Engine(), 0, &ops.framed.frame, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool answeredOK = false;
    const std::string said =
        ops.Said([&] { answeredOK = ui.ReportError(4, c.systemError, 0, u"C:\\pics\\gone.jpg", 0, nullptr); });
    EXPECT_TRUE(answeredOK);
    // The file is named by its POSIX path.
    EXPECT_NE(said.find(": Not moved: /pics/gone.jpg ["), std::string::npos) << said;
    EXPECT_EQ(said.find("{err}"), std::string::npos) << said;
    EXPECT_EQ(said.find("[] -> 1") == std::string::npos, c.systemText) << said;
  }
  EXPECT_FALSE(ui.Aborted());
}

TEST(OrvidaFileOpUI, CreationFlagBitOneDeletesWithoutAsking) {
  // Any question would be said and cancel the delete.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2,2,2,2");
  if (!testsupport::InFreshProcess()) return;
  FileOps ops;
  ASSERT_TRUE(ops.framed.ready);
  const std::vector<UINT> ids{ops.db.AddFile(ops.folder, "pics/a.jpg"), ops.db.AddFile(ops.folder, "pics/b.jpg")};
  const std::vector<UINT> one{ops.db.AddFile(ops.folder, "pics/c.jpg")};
  COrvidaFileOpUI ui(&ops.db.Engine(), COrvidaFileOpUI::kDeleteWithoutAsking, &ops.framed.frame, true);
  const std::string said = ops.Said([&] {
    ops.db.Engine().FileOpDeleteFile(ids, &ui, 0, 0, nullptr);
    ops.db.Engine().FileOpDeleteFile(one, &ui, 0, 0, nullptr);
  });
  EXPECT_EQ(said, "");
  EXPECT_FALSE(ops.Exists("a.jpg"));
  EXPECT_FALSE(ops.Exists("b.jpg"));
  EXPECT_FALSE(ops.Exists("c.jpg"));
  EXPECT_FALSE(ui.Aborted());
}

TEST(OrvidaFileOpUI, ABatchWithoutItsProgressWindowStillRunsAndRaisesItsEvents) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2");
  if (!testsupport::InFreshProcess()) return;
  FileOps ops;
  ASSERT_TRUE(ops.framed.ready);
  const std::vector<UINT> ids{ops.db.AddFile(ops.folder, "pics/a.jpg"), ops.db.AddFile(ops.folder, "pics/b.jpg")};
  OrvidaFileOpUIGoneWindow gone;
  ASSERT_FALSE(::IsWindow(gone.m_hWnd));
  {
    COrvidaFileOpUI ui(&ops.db.Engine(), COrvidaFileOpUI::kDeleteWithoutAsking | COrvidaFileOpUI::kCancellable,
                       &gone, false);
    bool dialogDuringBatch = true;
    ops.framed.frame.SetAppEventListenerForTesting(appevents::Place::eCategoryTree, [&](const SAppEvent& e) {
      if (e.m_nType == eAppEventBatchEnding) dialogDuringBatch = ui.GetProgressDialog() != nullptr;
    });
    ops.db.Engine().FileOpDeleteFile(ids, &ui, 0, 0, nullptr);
    ops.framed.frame.SetAppEventListenerForTesting(appevents::Place::eCategoryTree, nullptr);
    EXPECT_FALSE(dialogDuringBatch);
    EXPECT_EQ(ops.batchEvents, kOrvidaFileOpUIBatchEvents);
  }
  EXPECT_FALSE(ops.Exists("a.jpg"));
  EXPECT_FALSE(ops.Exists("b.jpg"));
  EXPECT_NE(ops.framed.program.LogText().find("could not be made"), std::string::npos);
}

TEST(OrvidaFileOpUI, TheObjectIsTheApplicationsWhileItLivesAndItsEndRaisesTheClosingEvents) {
  if (!testsupport::InFreshProcess()) return;
  FileOps ops;
  ASSERT_TRUE(ops.framed.ready);
  COrvidaApp& app = ops.framed.program.App();
  {
    COrvidaFileOpUI ui(&ops.db.Engine(), 0, nullptr, false);
    EXPECT_EQ(app.GetCurrentFileOpUI(), &ui);
    EXPECT_TRUE(ops.batchEvents.empty());
  }
  EXPECT_EQ(app.GetCurrentFileOpUI(), nullptr);
  EXPECT_EQ(ops.batchEvents, (std::vector<int>{eAppEventBatchEnding, eAppEventBatchEnd}));
  EXPECT_EQ(app.GetRunningBatchType(), 0);

  // A batch shows its message with the event's numbers and texts in its content.
  ops.batchEvents.clear();
  COrvidaFileOpUI ui(&ops.db.Engine(), COrvidaFileOpUI::kCancellable, &ops.framed.frame, true);
  ui.BatchBegin(CRKEngine5::eFileOpBatchDeleteFiles);
  EXPECT_EQ(app.GetRunningBatchType(), CRKEngine5::eFileOpBatchDeleteFiles);
  ASSERT_NE(ui.GetProgressDialog(), nullptr);
  ASSERT_TRUE(ui.GetProgressDialog()->GetSafeHwnd());
  EXPECT_EQ(ui.GetProgressDialog()->GetShownFooter(), u"Please wait");
  const VXEvent step(SEventID{103, 0}, 1234u, 0u, u"C:\\pics\\a.jpg", u"", nullptr, 0, 0);
  ui.BatchProgress(40, &step);
  EXPECT_EQ(ui.GetProgressDialog()->GetPos(), 40);
  EXPECT_NE(plat::ToUtf8(ui.GetProgressDialog()->GetShownContent().view()).find(": /pics/a.jpg"), std::string::npos);
  // Cancel in the dialog sets the abort flag at the next progress.
  ui.GetProgressDialog()->m_bCancelled = true;
  ui.BatchProgress(50, nullptr);
  EXPECT_TRUE(ui.Aborted());
  ui.BatchEnd();
  EXPECT_EQ(ui.GetProgressDialog(), nullptr);
  EXPECT_EQ(ops.batchEvents, kOrvidaFileOpUIBatchEvents);
}

TEST(OrvidaFileOpUI, ACopyOntoAnExistingNameKeepsTheExistingFileWhileTheReplaceDialogIsMissing) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2");
  if (!testsupport::InFreshProcess()) return;
  FileOps ops;
  ASSERT_TRUE(ops.framed.ready);
  const std::vector<UINT> ids{ops.db.AddFile(ops.folder, "pics/a.jpg", "the new picture"),
                              ops.db.AddFile(ops.folder, "pics/b.jpg", "another")};
  const UINT target = ops.db.AddFolder("kept");
  ops.db.AddFile(target, "kept/a.jpg", "the picture kept");
  COrvidaFileOpUI ui(&ops.db.Engine(), 0, &ops.framed.frame, false);
  const std::string said =
      ops.Said([&] { ops.db.Engine().FileOpCopyFiles(ids, ops.db.Win("kept"), &ui, 0, 0, nullptr, nullptr); });
  EXPECT_EQ(said, "");
  EXPECT_EQ(ops.db.Folder().Read("kept/a.jpg"), "the picture kept");
  EXPECT_EQ(ops.db.Folder().Read("kept/b.jpg"), "another");
  EXPECT_EQ(ops.db.Folder().Read("pics/a.jpg"), "the new picture");
  EXPECT_FALSE(ui.Aborted());
  EXPECT_NE(ops.framed.program.LogText().find("The replace question could not be asked"), std::string::npos);
}
