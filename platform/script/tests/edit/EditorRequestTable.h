#pragma once
// The editor window's requests as one table, run in order on a window that
// is the child of a given window (headless, or on the screen): design mode,
// extensions, settings and their read-back (the margin flag as the window's
// style bit), the sheets (opened, new, found, selected and activated, a
// sheet without a file named with "?"), the life requests that change
// nothing, and the callbacks the sheets cause.
#include <gtest/gtest.h>

#include "edit/EditorProbe.h"
#include "testsupport/TestFolder.h"

namespace edittest {

using namespace plat::script;

struct RequestStep {
  const char* what;
  UINT message;
  WPARAM wParam;
  std::u16string text;  // lParam when not empty; else lParam below
  LPARAM lParam;
  LRESULT result;
  const char* queried;  // not null: the message is a text query with this answer
};

// Runs the table on a new editor window, the child of the parent window;
// the sheets are files of the folder.
inline void RunRequestTable(HWND parent, const testsupport::TestFolder& folder) {
  folder.Write("first.bas", "Sub Main\r\nEnd Sub\r\n");
  const std::u16string first = folder.Win(u"first.bas");
  const std::string firstShown = plat::ToUtf8(first);
  edittest::EditorProbe editor;
  ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE | 0x4026, RECT{0, 0, 0, 0}, parent, 100));
  EXPECT_EQ(GetParent(editor.GetSafeHwnd()), parent);
  EXPECT_EQ(GetWindowLongPtrW(editor.GetSafeHwnd(), GWLP_ID), 100);

  const RequestStep steps[] = {
      {"design mode starts off", req::kDesignMode, 0, {}, 0, 0, nullptr},
      {"design mode on", req::kSetDesignMode, 0, {}, 1, 0, nullptr},
      {"design mode reads on", req::kDesignMode, 0, {}, 0, 1, nullptr},
      {"design mode off", req::kSetDesignMode, 0, {}, 0, 0, nullptr},
      {"life 1367", req::kHostKind, 0, {}, 0, 0, nullptr},
      {"life 1383", req::kLayout, 0, {}, 2, 0, nullptr},
      {"life 1267", req::kLoadState, 0, {}, 0, 0, nullptr},
      {"life 1360", req::kBeforeClose, 0, {}, 0, 0, nullptr},
      {"option 0x4000", req::kOptions, 0x4000, {}, 0x4000, 0x4000, nullptr},
      {"option 16 on", req::kOptions, 16, {}, 16, 0x4010, nullptr},
      {"the UTF-16 feature", req::kExtension, 0, u"$Feature StoreUTF-16 On", 0, 0, nullptr},
      {"the UTF-16 feature takes no object", req::kAddObject, 0, {}, 0, 0, nullptr},
      {"an application class without object", req::kExtension, 0, u"{}", 0, 0, nullptr},
      {"is accepted", req::kAddObject, 0, {}, 0, 0, nullptr},
      {"an event class without object", req::kExtension, 0, u"C:\\s\\user\\orvida5.bas|-Application", 0, 0, nullptr},
      {"fails", req::kAddObject, 1, {}, 0, 1, nullptr},
      {"an unknown extension", req::kExtension, 0, u"Nonsense", 0, 0, nullptr},
      {"fails too", req::kAddObject, 0, {}, 0, 1, nullptr},
      {"colour 8", req::kColour, 8, {}, 15790320, 0, nullptr},
      {"colour 16 is none", req::kColour, 16, {}, 0, 1, nullptr},
      {"font height default", req::kGetFontHeight, 0, {}, 0, 150, nullptr},
      {"font height set (16 bits)", req::kSetFontHeight, 0, {}, 0x10000 + 180, 0, nullptr},
      {"font height read", req::kGetFontHeight, 0, {}, 0, 180, nullptr},
      {"tab width default", req::kGetTabWidth, 0, {}, 0, 4, nullptr},
      {"tab width set", req::kSetTabWidth, 0, {}, 2, 0, nullptr},
      {"tab width read", req::kGetTabWidth, 0, {}, 0, 2, nullptr},
      {"folder set", req::kSetFolder, 0, u"C:\\home\\ann\\Scripts\\", 0, 0, nullptr},
      {"folder read", req::kGetFolder, 0, {}, 0, 0, "C:\\home\\ann\\Scripts\\"},
      {"title", req::kTitle, 0, u"Scripts", 0, 0, nullptr},
      {"dialog description", req::kDialogDescription, 0, u"Script files", 0, 0, nullptr},
      {"dialog extension", req::kDialogExtension, 0, u"bas", 0, 0, nullptr},
      {"big icon", req::kBigIcon, 0, {}, 0, 0, nullptr},
      {"small icon", req::kSmallIcon, 0, {}, 0, 0, nullptr},
      {"no sheets yet", req::kSheetCount, 0, {}, 0, 0, nullptr},
      {"no active sheet", req::kActiveSheet, 0, {}, 0, 0, nullptr},
      {"open a file", req::kOpenFile, 1, first, 0, 0, nullptr},
      {"open a missing file", req::kOpenFile, 1, folder.Win(u"missing.bas"), 0, 1, nullptr},
      {"one sheet", req::kSheetCount, 0, {}, 0, 1, nullptr},
      {"new sheet", req::kEditorCommand, cmd::kNew, {}, 1, 0, nullptr},
      {"two sheets", req::kSheetCount, 0, {}, 0, 2, nullptr},
      {"the new one is active", req::kActiveSheet, 0, {}, 0, 2, nullptr},
      {"the file's sheet, whatever the case", req::kFindSheet, 0, folder.Win(u"FIRST.bas"), 0, 1, nullptr},
      {"an unknown file's sheet", req::kFindSheet, 0, folder.Win(u"other.bas"), 0, 0, nullptr},
      {"select sheet 2", req::kSelectSheet, 2, {}, 0, 2, nullptr},
      {"has no file", req::kSheetFile, 0, {}, 0, 0, "Untitled1?"},
      {"select sheet 1", req::kSelectSheet, 1, {}, 0, 1, nullptr},
      {"has its file", req::kSheetFile, 0, {}, 0, 0, firstShown.c_str()},
      {"select sheet 3", req::kSelectSheet, 3, {}, 0, 0, nullptr},
      {"names nothing", req::kSheetFile, 0, {}, 0, 0, ""},
      {"activate sheet 1", req::kActivateSheet, 1, {}, 0, 0, nullptr},
      {"sheet 1 is active", req::kActiveSheet, 0, {}, 0, 1, nullptr},
      {"activate sheet 9", req::kActivateSheet, 9, {}, 0, 1, nullptr},
      {"opening an open file activates it", req::kOpenFile, 1, first, 0, 0, nullptr},
      {"the sheet's text", req::kSheetText, 0, {}, 0, 0, "Sub Main\r\nEnd Sub\r\n"},
      {"no error yet", req::kErrorNumber, 0, {}, 0, 0, nullptr},
      {"not running", req::kRunning, 0, {}, 0, 0, nullptr},
      {"not paused", req::kPaused, 0, {}, 0, 0, nullptr},
  };
  for (const RequestStep& s : steps) {
    const LPARAM l = s.text.empty() ? s.lParam : edittest::Text(s.text);
    if (s.queried)
      EXPECT_EQ(plat::ToUtf8(editor.QueryText(s.message).str()), s.queried) << s.what;
    else
      EXPECT_EQ(editor.Send(s.message, s.wParam, l), s.result) << s.what;
  }
  EXPECT_EQ(GetWindowLongPtrW(editor.GetSafeHwnd(), GWL_STYLE) & 0x10, 0x10);
  editor.Send(req::kOptions, 16, 0);
  EXPECT_EQ(GetWindowLongPtrW(editor.GetSafeHwnd(), GWL_STYLE) & 0x10, 0);
  EXPECT_EQ(editor.events, (std::vector<std::string>{"file 1", "active 1", "active 2", "active 1", "file 1"}));
  DestroyWindow(parent);
  EXPECT_EQ(editor.GetSafeHwnd(), nullptr) << "the window went with its parent";
}

}  // namespace edittest
