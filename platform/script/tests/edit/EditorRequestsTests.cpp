// The editor window's requests (EditorRequestTable.h) on the child of a
// headless test window, and the two-step text query.
#include <gtest/gtest.h>

#include "edit/EditorRequestTable.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"

namespace {

using namespace plat::script;

// The same shared table is also run on a visible parent by the view tests, so an entry in it must
// hold for a hidden and a shown window alike.
TEST(EditorRequests, AChildEditorWindowAnswersEachRequestAsItsTable) {
  testsupport::TestFolder folder;
  const HWND parent = testsupport::MakeTestWindow(0, 0, 400, 300);
  ASSERT_NE(parent, nullptr);
  edittest::RunRequestTable(parent, folder);
}

TEST(EditorRequests, ATextQueryGivesItsLengthFirstAndCutsToTheBufferAfter) {
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(0, RECT{0, 0, 0, 0}, nullptr, 0));
  const std::u16string folder = u"C:\\data\\scripts";
  editor.Send(req::kSetFolder, 0, edittest::Text(folder));
  // With no buffer the answer is the length without the terminator: "C:" 2, "\data" 5, "\scripts"
  // 8, together 15.
  EXPECT_EQ(editor.Send(req::kGetFolder, 0, 0), 15);
  char16_t small[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
  // Of 6 units one goes to the terminator, so 5 characters are copied and counted.
  EXPECT_EQ(editor.Send(req::kGetFolder, 6, reinterpret_cast<LPARAM>(small)), 5);
  EXPECT_EQ(std::u16string(small), u"C:\\da");
  // 16 units are the 15 characters and the terminator, the smallest buffer that cuts nothing.
  std::u16string whole(16, u'?');
  EXPECT_EQ(editor.Send(req::kGetFolder, whole.size(), reinterpret_cast<LPARAM>(whole.data())), 15);
  EXPECT_EQ(whole.c_str(), folder);
}

}  // namespace
