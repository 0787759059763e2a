// The edit control's editing without a screen: each case sends a sequence of
// messages to a new edit (each with the answer Windows gives) and compares
// the text, the selection, the modify and undo state and the notifications
// its parent heard with what Windows gives for that sequence: typing, the
// limit, replacing the selection, undo, the clipboard, lines, caret keys.
// Then the positions of characters and the CEdit members.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "controls/ControlProbe.h"
#include "ui/AfxCtrls.h"
#include "ui/Clipboard.h"
#include "ui/Keyboard.h"
#include "win32/TextConv.h"

using controltest::Notifications;

namespace {

using EditStep = controltest::Step;

// One case: the style of a new edit, the steps sent to it, and the state expected after the last
// step. The notified codes cover the whole sequence, in order.
struct EditCase {
  const char* name;
  DWORD style;
  std::vector<EditStep> steps;
  std::u16string text;
  DWORD selStart, selEnd;
  bool modified;
  bool canUndo;
  std::vector<UINT> notified;
};

// The lParam of 1 is the repeat count of a single key press. No answer is given, so SendSteps does
// not compare one.
EditStep EditType(char16_t c) { return {WM_CHAR, c, 1}; }
EditStep EditKey(WPARAM vk) { return {WM_KEYDOWN, vk, 1}; }
EditStep EditSetText(std::u16string text) { return {WM_SETTEXT, 0, 0, std::move(text), TRUE}; }
// A negative end is sign-extended into the LPARAM, so -1 keeps its meaning of "to the end of the
// text".
EditStep EditSel(int start, int end) { return {EM_SETSEL, static_cast<WPARAM>(start), end}; }
EditStep EditReplaceSel(std::u16string text, BOOL undoable) { return {EM_REPLACESEL, static_cast<WPARAM>(undoable), 0, std::move(text)}; }

// Each change of the text is told as this pair, EN_UPDATE first.
const std::vector<UINT> kEditOneChange = {EN_UPDATE, EN_CHANGE};

// Repeats the pair for each change: EditChanges(2) gives EN_UPDATE, EN_CHANGE, EN_UPDATE,
// EN_CHANGE.
std::vector<UINT> EditChanges(size_t count, std::vector<UINT> tail = {}) {
  std::vector<UINT> codes;
  for (size_t i = 0; i < count; ++i) codes.insert(codes.end(), kEditOneChange.begin(), kEditOneChange.end());
  codes.insert(codes.end(), tail.begin(), tail.end());
  return codes;
}

void EditPutOnClipboard(const std::u16string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // SetClipboardData needs a movable block. The extra character holds the terminating null that
  // CF_UNICODETEXT requires.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  auto* out = static_cast<char16_t*>(GlobalLock(block));
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  GlobalUnlock(block);
  // The clipboard owns the block once this succeeds, so it is not freed here.
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

TEST(EditControl, MessageSequencesEditAsWindowsDoes) {
  const EditCase cases[] = {
      {"typing is one change for undo, and a second undo redoes",
       0,
       {EditType(u'a'), EditType(u'b'), EditType(u'c'), {EM_CANUNDO, 0, 0, {}, TRUE}, {EM_UNDO, 0, 0, {}, TRUE},
        {WM_GETTEXTLENGTH, 0, 0, {}, 0}, {EM_UNDO, 0, 0, {}, TRUE}},
       u"abc", 3, 3, true, true, EditChanges(5)},
      {"the limit refuses what the user types past it; WM_SETTEXT is not held to it, and a replacement in a text "
       "over the limit only deletes",
       0,
       {{EM_LIMITTEXT, 3, 0}, {EM_GETLIMITTEXT, 0, 0, {}, 3}, EditType(u'a'), EditType(u'b'), EditType(u'c'),
        EditType(u'd'), EditReplaceSel(u"xyz", TRUE), EditSetText(u"longer text"), EditSel(0, 6),
        EditReplaceSel(u"12345", TRUE)},
       u" text", 0, 0, true, true,
       {EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT, EN_MAXTEXT, EN_UPDATE, EN_CHANGE,
        EN_MAXTEXT, EN_UPDATE, EN_CHANGE}},
      {"replacing the selection is undone back to the old text and selection",
       0,
       {EditSetText(u"hello world"), {EM_GETMODIFY, 0, 0, {}, FALSE}, EditSel(0, 5),
        EditReplaceSel(u"goodbye", TRUE), {EM_GETMODIFY, 0, 0, {}, TRUE}, {EM_UNDO, 0, 0, {}, TRUE}},
       u"hello world", 0, 5, true, true, EditChanges(3)},
      {"a replacement that cannot be undone empties the undo buffer",
       0,
       {EditType(u'x'), EditReplaceSel(u"y", FALSE), {EM_UNDO, 0, 0, {}, FALSE}, {EM_SETMODIFY, FALSE, 0}},
       u"xy", 2, 2, false, false, EditChanges(2)},
      {"ES_NUMBER refuses what is no digit",
       ES_NUMBER,
       {EditType(u'1'), EditType(u'x'), EditType(u'2')},
       u"12", 2, 2, true, true, EditChanges(2)},
      {"a read-only edit takes no typing, cutting or pasting, but the program's replacement",
       ES_READONLY,
       {EditType(u'a'), {WM_PASTE, 0, 0}, {WM_CUT, 0, 0}, EditReplaceSel(u"shown", FALSE), {EM_CANUNDO, 0, 0, {}, FALSE}},
       u"shown", 5, 5, true, false, EditChanges(1)},
      {"backspace and Delete take a line break whole; lines end at CR LF",
       ES_MULTILINE,
       {EditType(u'a'), EditType(u'\r'), EditType(u'b'), {EM_GETLINECOUNT, 0, 0, {}, 2},
        {EM_LINEFROMCHAR, 3, 0, {}, 1}, {EM_LINEINDEX, 1, 0, {}, 3}, {EM_LINELENGTH, 0, 0, {}, 1},
        EditType(0x08), EditType(0x08), EditSel(0, 0), EditKey(VK_DELETE)},
       u"", 0, 0, true, true, EditChanges(6)},
      {"a single line takes no line break",
       0,
       {EditType(u'a'), EditType(u'\r'), EditType(u'\t'), {EM_GETLINECOUNT, 0, 0, {}, 1}},
       u"a", 1, 1, true, true, EditChanges(1)},
      {"the caret keys move within the text and its lines",
       ES_MULTILINE,
       {EditSetText(u"abcd\r\nef"), EditSel(3, 3), EditKey(VK_LEFT), EditKey(VK_DOWN), EditKey(VK_END),
        EditKey(VK_UP), EditKey(VK_HOME), EditKey(VK_RIGHT), {EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0, {}, 0}},
       u"abcd\r\nef", 1, 1, false, false, EditChanges(1)},
      {"copying and pasting go through the clipboard; a single line pastes the first line",
       0,
       {EditSetText(u"copy me"), EditSel(0, 4), {WM_COPY, 0, 0}, EditSel(7, 7), {WM_PASTE, 0, 0}},
       u"copy mecopy", 11, 11, true, true, EditChanges(2)},
  };
  // Each case gets a parent and an edit of its own, so no text, undo state or limit carries over.
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND parent = controltest::MakeProbeParent();
    HWND edit = controltest::MakeControl(parent, u"EDIT", c.style, 300);
    ASSERT_NE(edit, nullptr);
    // Drops whatever creating the edit caused, leaving the notifications of the steps alone.
    Notifications().clear();
    controltest::SendSteps(edit, c.steps);
    CString text;
    CWnd wrapper;
    ASSERT_TRUE(wrapper.Attach(edit));
    wrapper.GetWindowText(text);
    // Gives the handle back, so the edit stays with its parent for the checks below.
    wrapper.Detach();
    EXPECT_EQ(std::u16string(text.GetString()), c.text) << plat::ToUtf8(text.GetString());
    // The positions are read through the pointers because the message's own result packs them into
    // 16 bits each.
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, c.selStart);
    EXPECT_EQ(end, c.selEnd);
    EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0) != 0, c.modified);
    EXPECT_EQ(SendMessageW(edit, EM_CANUNDO, 0, 0) != 0, c.canUndo);
    std::vector<UINT> codes;
    for (const auto& n : Notifications()) {
      EXPECT_EQ(n.id, 300u);
      EXPECT_EQ(n.control, edit);
      codes.push_back(n.code);
    }
    EXPECT_EQ(codes, c.notified);
    // Destroys the edit too, as a child of this window.
    DestroyWindow(parent);
  }
}

TEST(EditControl, PastingASingleLineTakesTheFirstLineAndPasswordsAreNeverCopied) {
  HWND parent = controltest::MakeProbeParent();
  HWND single = controltest::MakeControl(parent, u"EDIT", 0, 1);
  HWND multi = controltest::MakeControl(parent, u"EDIT", ES_MULTILINE, 2);
  HWND password = controltest::MakeControl(parent, u"EDIT", ES_PASSWORD, 3, u"secret");
  // The text has 8 characters: the multiline edit takes them all, while the single line stops
  // before the CR LF with 3.
  EditPutOnClipboard(u"one\r\ntwo");
  SendMessageW(single, WM_PASTE, 0, 0);
  SendMessageW(multi, WM_PASTE, 0, 0);
  EXPECT_EQ(SendMessageW(single, WM_GETTEXTLENGTH, 0, 0), 3);
  EXPECT_EQ(SendMessageW(multi, WM_GETTEXTLENGTH, 0, 0), 8);
  // Selects all of the password, so that copying and cutting have something they could take.
  SendMessageW(password, EM_SETSEL, 0, -1);
  SendMessageW(password, WM_COPY, 0, 0);
  SendMessageW(password, WM_CUT, 0, 0);
  // All 6 characters are still there: the cut removed nothing.
  EXPECT_EQ(SendMessageW(password, WM_GETTEXTLENGTH, 0, 0), 6);
  // WM_CLEAR deletes without touching the clipboard. The paste that follows shows what the
  // clipboard still holds: "one" proves that neither the copy nor the cut above put the password
  // there.
  SendMessageW(single, EM_SETSEL, 0, -1);
  SendMessageW(single, WM_CLEAR, 0, 0);
  SendMessageW(single, WM_PASTE, 0, 0);
  char16_t text[16] = {};
  SendMessageW(single, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), u"one");
  DestroyWindow(parent);
}

TEST(EditControl, PositionsOfCharactersAndTheCueBanner) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", 0, CRect(0, 0, 300, 200), nullptr, 0));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 200, 100), &parent, 5));
  edit.SetWindowText(u"abc\r\ndef");
  // CR and LF count as characters 3 and 4, so "d" is character 5, the start of the second line; it
  // shares its x with "a" and lies lower.
  const CPoint a = edit.PosFromChar(0), c = edit.PosFromChar(2), d = edit.PosFromChar(5);
  EXPECT_LT(a.x, c.x);
  EXPECT_EQ(a.y, c.y);
  EXPECT_EQ(d.x, a.x);
  EXPECT_GT(d.y, a.y);
  // The text has 8 characters, 0 to 7, so 8 is just past the end and has no position.
  EXPECT_EQ(edit.PosFromChar(8), CPoint(-1, -1));
  EXPECT_EQ(edit.CharFromPos(c), 2);
  EXPECT_EQ(edit.CharFromPos(d), 5 | (1 << 16));
  EXPECT_EQ(edit.GetLineCount(), 2);
  EXPECT_EQ(edit.LineFromChar(6), 1);
  EXPECT_EQ(edit.LineIndex(1), 5);
  // Comes after the position checks, since scrolling moves the characters within the window.
  EXPECT_TRUE(edit.LineScroll(1));
  EXPECT_EQ(edit.GetFirstVisibleLine(), 1);

  EXPECT_TRUE(edit.SetCueBanner(u"Search"));
  EXPECT_EQ(edit.GetCueBanner(), u"Search");
  // "Search" needs 7 places with its null, so a buffer of 4 makes the message answer FALSE.
  char16_t small[4] = {};
  EXPECT_FALSE(edit.SendMessage(EM_GETCUEBANNER, reinterpret_cast<WPARAM>(small), 4));

  // Selects everything, so one replacement changes the whole text and one undo must bring back
  // both lines.
  edit.SetSel(0, -1);
  edit.ReplaceSel(u"new", TRUE);
  EXPECT_TRUE(edit.GetModify());
  EXPECT_TRUE(edit.CanUndo());
  EXPECT_TRUE(edit.Undo());
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, u"abc\r\ndef");
  edit.EmptyUndoBuffer();
  EXPECT_FALSE(edit.CanUndo());
  // Zero asks for the largest limit, not for an empty text; for this multiline edit it reads back
  // as 0xFFFFFFFF.
  edit.LimitText(0);
  EXPECT_EQ(edit.GetLimitText(), 0xFFFFFFFFu);
  edit.SetLimitText(10);
  EXPECT_EQ(edit.GetLimitText(), 10u);
  edit.SetModify(FALSE);
  EXPECT_FALSE(edit.GetModify());
}

}  // namespace
