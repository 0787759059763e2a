// The image export's result list from its template on the offscreen
// platform with the program's own texts and a real settings store,
// answered inside its modal loop:
// - the status texts by code (an unknown code gives the text of "0", a
//   record's error follows its status) and the summary of written files
//   and the others, as one table of runs;
// - Go to enabled only while the focused record has a copy in the
//   database, ending the dialog with that copy; Open enabled with a focus;
// - Copy puts the header and the selected rows on the desktop's clipboard,
//   read back through it, whichever rows they are;
// - the column layout kept under the key of its column count, so a layout
//   of another column count is not applied;
// - Open asks the desktop's file manager to show the output file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/importexport/DlgImpExpImageExportResult.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "src/app/tests/importexport/ImageExportTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileManagerBus.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/WinUser.h"
#include "ui/XTPReportControl.h"
#include "win32/TextConv.h"

namespace {

using ResultTestsRec = CRKBatchProcessor::SFileRec;
using imageexporttest::Row;

// An output path is filled in for status 10 alone, so a record made with any other status has none
// unless the test sets it. A copy of 0 means that the record has no copy in the database.
ResultTestsRec ResultTestsRecord(const std::u16string& source, int status, UINT copy = 0,
                                 const std::u16string& error = u"") {
  ResultTestsRec r;
  r.FileId = 1;
  r.SourcePath = (u"C:\\photos\\" + source).c_str();
  r.Status = status;
  r.NewFileId = copy;
  if (status == 10) r.OutputPath = (u"C:\\out\\" + source).c_str();
  r.Error = error.c_str();
  return r;
}

// Run, Press, Enabled and RowAt are static and use no fixture state, so the last test, which sets
// up its own process without this fixture, can call them too.
class ResultDialogTest : public apptest::SettingsStoreTest {
 public:
  void SetUp() override {
    SettingsStoreTest::SetUp();
    ASSERT_TRUE(imageexporttest::StartGuiWithProgramTexts());
  }
  // Runs the dialog over the records; the step runs once its list is up
  // and again until it answers true (it ends the dialog).
  static INT_PTR Run(CDlgImpExpImageExportResult& dialog, const std::function<bool()>& step) {
    testsupport::ModalScript script;
    // GetReport is tested for null before its window is, since the step may be asked for before
    // the dialog has made its list.
    script.step = [&] { return dialog.GetReport() && dialog.GetReport()->GetSafeHwnd() && step(); };
    script.Start();
    testsupport::Watchdog watchdog("the result dialog", 120);
    const INT_PTR result = dialog.DoModal();
    script.DestroyWindow();
    return result;
  }
  // SendMessage returns only after the dialog has handled the command, so a step can check the
  // effect, or press the next button, directly afterwards.
  static void Press(CWnd& dialog, int id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  static bool Enabled(CWnd& dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, id)) != FALSE; }
  static CXTPReportRow* RowAt(CDlgImpExpImageExportResult& dialog, int index) {
    return dialog.GetReport()->GetRows()->GetAt(index);
  }
};

}  // namespace

TEST_F(ResultDialogTest, StatusTextsByCodeAndTheSummaryCountWrittenFilesApart) {
  // Only status 10 counts as written in the summary. In the second case 10, 11 and 20 give "1
  // files written, 2 not written", although the text for 11 also begins with "Written". In the
  // third, 999 takes the text of code 0, and the error of the 200 record is put after its status
  // text with a colon.
  const struct Case {
    const char* what;
    std::vector<ResultTestsRec> records;
    std::vector<std::string> statuses;
    std::string summary;
  } cases[] = {
      {"every file written: none of the others",
       {ResultTestsRecord(u"a.jpg", 10), ResultTestsRecord(u"b.jpg", 10), ResultTestsRecord(u"c.jpg", 10)},
       {"Written", "Written", "Written"},
       "3 files written, 0 not written"},
      {"the written kinds apart from plain writing count as others",
       {ResultTestsRecord(u"a.jpg", 10), ResultTestsRecord(u"b.jpg", 11), ResultTestsRecord(u"c.jpg", 20)},
       {"Written", "Written (converted from CMYK)", "Skipped: the file exists"},
       "1 files written, 2 not written"},
      {"an unknown code reads as code 0; an error follows its status",
       {ResultTestsRecord(u"a.jpg", 999), ResultTestsRecord(u"b.jpg", 200, 0, u"The file is off-line.")},
       {"Not processed", "The file could not be loaded: The file is off-line."},
       "0 files written, 2 not written"},
      {"no files", {}, {}, "0 files written, 0 not written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDlgImpExpImageExportResult dialog(c.records, nullptr);
    std::vector<std::string> statuses;
    std::string summary;
    EXPECT_EQ(Run(dialog,
                  [&] {
                    // The rows and the summary are read while the dialog is up; the Cancel that
                    // follows ends it.
                    for (const Row& row : imageexporttest::Rows(dialog)) statuses.push_back(row.status);
                    summary = imageexporttest::ItemText(dialog.m_hWnd, CDlgImpExpImageExportResult::kIDSummary);
                    Press(dialog, IDCANCEL);
                    return true;
                  }),
              IDCANCEL);
    EXPECT_EQ(statuses, c.statuses);
    EXPECT_EQ(summary, c.summary);
    // Cancel must not leave a file to go to.
    EXPECT_FALSE(dialog.GoToFile());
  }
}

TEST_F(ResultDialogTest, GoToFollowsTheFocusedRecordsCopyAndEndsTheDialogWithIt) {
  // The first record was written without a copy and the second has copy 42. They differ in nothing
  // else that Go to could depend on, apart from the file name.
  const std::vector<ResultTestsRec> records = {ResultTestsRecord(u"a.jpg", 10, 0), ResultTestsRecord(u"b.jpg", 10, 42),
                                               ResultTestsRecord(u"c.jpg", 20)};
  CDlgImpExpImageExportResult dialog(records, nullptr);
  struct Seen {
    bool goTo, open;
  };
  std::vector<Seen> seen;
  const INT_PTR result = Run(dialog, [&] {
    // This first reading is taken before any row has the focus. The loop then adds one for row 0
    // and one for row 1, which gives the three entries checked below.
    seen.push_back({Enabled(dialog, dialog.kIDGoTo), Enabled(dialog, dialog.kIDOpen)});
    for (const int index : {0, 1}) {
      dialog.GetReport()->SetFocusedRow(RowAt(dialog, index));
      seen.push_back({Enabled(dialog, dialog.kIDGoTo), Enabled(dialog, dialog.kIDOpen)});
    }
    // Row 1 still has the focus from the loop, so its copy, 42, is the id the dialog must end
    // with.
    Press(dialog, dialog.kIDGoTo);
    return true;
  });
  // Guards the indexing below. It also shows that the step ran once, as a second run would have
  // added three more entries.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FALSE(seen[0].goTo) << "no focus";
  EXPECT_FALSE(seen[0].open) << "no focus";
  EXPECT_FALSE(seen[1].goTo) << "a record without a copy";
  EXPECT_TRUE(seen[1].open);
  EXPECT_TRUE(seen[2].goTo) << "a record with a copy";
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(dialog.GoToFile());
  EXPECT_EQ(dialog.GoToFileId(), 42u);
}

TEST_F(ResultDialogTest, CopyPutsTheHeaderAndTheSelectedRowsOnTheClipboard) {
  std::vector<ResultTestsRec> records;
  for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg", u"d.jpg", u"e.jpg"})
    records.push_back(ResultTestsRecord(name, 10));
  // Changed after the record was made as written, so it keeps its output path. The copied line can
  // then show "/out/d.jpg" next to a skipped status.
  records[3].Status = 20;
  // The expected text has tabs between the columns and a CR LF after every row, the last one
  // included.
  const std::string header = "Source file\tWritten file\tResult\r\n";
  const struct Case {
    const char* what;
    std::vector<int> selected;
    std::string copied;
  } cases[] = {
      {"three rows apart",
       {0, 3, 4},
       header + "/photos/a.jpg\t/out/a.jpg\tWritten\r\n/photos/d.jpg\t/out/d.jpg\tSkipped: the file exists\r\n"
                "/photos/e.jpg\t/out/e.jpg\tWritten\r\n"},
      {"no row: the header alone", {}, header},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDlgImpExpImageExportResult dialog(records, nullptr);
    Run(dialog, [&] {
      // The last argument stands for the Ctrl key: each row is added to the selection instead of
      // replacing it. Without it only the last row, e.jpg, would stay selected. Rows 0, 3 and 4
      // leave a gap, so copying a range from first to last would fail.
      for (const int index : c.selected) dialog.GetReport()->SetFocusedRow(RowAt(dialog, index), FALSE, TRUE);
      Press(dialog, dialog.kIDCopy);
      Press(dialog, IDCANCEL);
      return true;
    });
    CString text;
    // Read through a separate clipboard object once the dialog has closed. In the second case the
    // clipboard still holds the first case's rows beforehand, so finding the header alone shows
    // that Copy replaced them.
    ASSERT_TRUE(VXClipboardManager().PasteText(text));
    EXPECT_EQ(plat::ToUtf8(text.view()), c.copied);
  }
}

TEST_F(ResultDialogTest, TheColumnLayoutIsKeptUnderTheKeyOfItsColumnCount) {
  const std::vector<ResultTestsRec> records = {ResultTestsRecord(u"a.jpg", 10)};
  std::vector<BYTE> narrowSource;
  {
    CDlgImpExpImageExportResult dialog(records, nullptr);
    Run(dialog, [&] {
      CXTPReportColumns* columns = dialog.GetReport()->GetColumns();
      // With automatic sizing on, the control would fit the columns to its own width and the
      // widths set below would not hold.
      dialog.GetReport()->SetAutoColumnSizing(FALSE);
      columns->GetAt(2)->SetWidth(333);
      // The state is taken while column 2 is 333 wide, and the width is then set to 150 before
      // closing. That gives two layouts that can be told apart: 333 in these bytes and 150 in what
      // the dialog saves.
      narrowSource = dialog.GetReport()->SaveStateBlob();
      columns->GetAt(2)->SetWidth(150);
      Press(dialog, IDCANCEL);
      return true;
    });
  }
  CRKMemFile stored(false, 4096, 4096);
  // The list has four columns, so closing it must have stored a layout under the key for 4 and
  // none under the key for 3.
  EXPECT_TRUE(Store().GetFileUM(CDlgImpExpImageExportResult::LayoutKey(4), &stored));
  EXPECT_FALSE(Store().GetFileUM(CDlgImpExpImageExportResult::LayoutKey(3), &stored));
  // A layout of three columns with its own width: not this list's.
  CRKMemFile other(false, 4096, 4096);
  // These bytes hold the width 333. If the next dialog read the layout under the key for 3, that
  // width would give it away.
  other.Write(narrowSource.data(), static_cast<UINT>(narrowSource.size()));
  // Writing leaves the position at the end, so the file goes back to its start before it is handed
  // to the store.
  other.Rewind();
  ASSERT_TRUE(Store().SetFileUM(CDlgImpExpImageExportResult::LayoutKey(3), &other));

  CDlgImpExpImageExportResult again(records, nullptr);
  // Starts at 0, which is neither of the two stored widths, so a step that did not run cannot look
  // like a restored layout.
  int width = 0;
  Run(again, [&] {
    width = again.GetReport()->GetColumns()->GetAt(2)->GetWidth();
    Press(again, IDCANCEL);
    return true;
  });
  EXPECT_EQ(width, 150) << "the layout stored for four columns";
}

TEST(ResultDialog, OpenAsksTheDesktopsFileManagerToShowTheOutputFile) {
  // The rest runs only in a process of its own, since it sets up a file manager on the bus, an
  // application object and a settings store for itself. In the other process the test ends here.
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  testsupport::FileManagerBus desktop(dir);
  ASSERT_TRUE(desktop.Start()) << desktop.Errors();
  COrvidaApp app;
  // Without the fixture the test opens the settings store itself, in its own folder, and has to
  // close it at the end.
  ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir.Win(u"settings.vxs").c_str(), true, u"settings", true));
  ASSERT_TRUE(imageexporttest::StartGuiWithProgramTexts());
  testsupport::WriteBytes(dir.Posix("a.jpg"), {1, 2, 3});
  ResultTestsRec record = ResultTestsRecord(u"a.jpg", 10);
  // Replaces the path under C:\out that the helper filled in with that of the file just written,
  // so the record points at a file that exists.
  record.OutputPath = dir.Win(u"a.jpg").c_str();
  const std::vector<ResultTestsRec> records = {record};
  CDlgImpExpImageExportResult dialog(records, nullptr);
  ResultDialogTest::Run(dialog, [&] {
    // Open is enabled only while a row has the focus, so the focus has to be set before the button
    // is pressed.
    dialog.GetReport()->SetFocusedRow(dialog.GetReport()->GetRows()->GetAt(0));
    ResultDialogTest::Press(dialog, dialog.kIDOpen);
    ResultDialogTest::Press(dialog, IDCANCEL);
    return true;
  });
  // The request reaches the file manager through the bus and may arrive after the dialog has
  // closed, so the test waits for it instead of looking once.
  EXPECT_TRUE(testsupport::Eventually([&] { return !desktop.ShownItems().empty(); }));
  // The whole list is compared, so a second request or another path would fail too. The item is
  // expected as a POSIX path, though the record holds the Windows one.
  EXPECT_EQ(desktop.ShownItems(), std::vector<std::string>{dir.Posix("a.jpg")});
  VXSettingsStore::Instance()->Close();
}
