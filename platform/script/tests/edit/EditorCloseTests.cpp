// Closing the editor window (WM_CLOSE) asks about each unsaved sheet: kept,
// the close is refused (nonzero) and the window and its sheets stay; saved
// or let go, it closes its sheets and answers 0, and still answers its
// settings afterwards. Without a GUI the question takes its default: keep.
#include <gtest/gtest.h>

#include "edit/EditorProbe.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"

namespace {

using namespace plat::script;

TEST(EditorClose, AnUnsavedSheetKeptRefusesTheCloseAndSavedOrLetGoItCloses) {
  if (!testsupport::InFreshProcess()) return;
  // Cancel (keep), then Yes (save), then No (let go).
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2,6,7");
  testsupport::TestFolder folder;
  folder.Write("saved.bas", "' one\r\n");
  folder.Write("dropped.bas", "' two\r\n");
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  editor.Send(req::kSetFontHeight, 0, 170);
  ASSERT_EQ(editor.Send(req::kOpenFile, 1, edittest::Text(folder.Win(u"saved.bas"))), 0);
  editor.Send(req::kTypeText, 0, edittest::Text(u"' changed\r\n"));

  EXPECT_NE(editor.Send(WM_CLOSE), 0);
  EXPECT_TRUE(IsWindow(editor.GetSafeHwnd()));
  EXPECT_EQ(editor.Send(req::kSheetCount), 1);
  EXPECT_EQ(editor.Send(req::kSheetModified), 1);

  EXPECT_EQ(editor.Send(WM_CLOSE), 0);
  EXPECT_EQ(editor.Send(req::kSheetCount), 0);
  EXPECT_EQ(folder.Read("saved.bas"), "' changed\r\n' one\r\n");

  ASSERT_EQ(editor.Send(req::kOpenFile, 1, edittest::Text(folder.Win(u"dropped.bas"))), 0);
  editor.Send(req::kTypeText, 0, edittest::Text(u"' lost\r\n"));
  EXPECT_EQ(editor.Send(WM_CLOSE), 0);
  EXPECT_EQ(folder.Read("dropped.bas"), "' two\r\n");
  EXPECT_EQ(editor.Send(req::kGetFontHeight), 170) << "the settings are asked for after the close";
}

TEST(EditorClose, WithoutAGuiTheQuestionKeepsTheSheetAndASavedSheetClosesWithoutOne) {
  testsupport::TestFolder folder;
  folder.Write("a.bas", "' a\r\n");
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  ASSERT_EQ(editor.Send(req::kOpenFile, 1, edittest::Text(folder.Win(u"a.bas"))), 0);
  editor.Send(req::kTypeText, 0, edittest::Text(u"' b\r\n"));
  EXPECT_NE(editor.Send(WM_CLOSE), 0);
  EXPECT_EQ(editor.Send(req::kSheetCount), 1);
  editor.Command(cmd::kSave, true);
  EXPECT_EQ(editor.Send(WM_CLOSE), 0);
  EXPECT_EQ(editor.Send(req::kSheetCount), 0);
}

}  // namespace
