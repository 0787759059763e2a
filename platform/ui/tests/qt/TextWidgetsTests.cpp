// Edits on the screen (offscreen platform): a single-line edit is Qt's line
// edit and a multi-line one Qt's plain-text edit, showing the control's text,
// selection, styles and cue banner. Keys and clicks on the widget are the
// control's own input: the widget types nothing itself, the control's
// editing does, and the parent hears EN_UPDATE and EN_CHANGE. Positions of
// characters come from the widget. A rich edit shows what it streamed in.
// An auto-completing edit shows its suggestions in a list under it. Its
// context menu offers the clipboard commands, enabled as they can act.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qt/ControlWidgetsTesting.h"
#include "qt/GuiProcess.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxCtrls.h"
#include "ui/Clipboard.h"
#include "ui/Keyboard.h"
#include "ui/PopupMenusTesting.h"
#include "ui/Shlwapi.h"
#include "user/GuiHost.h"
#include "win32/GlobalMemory.h"

using plat::ui::ControlWidgetOfWindowForTesting;
using plat::ui::KeyEventForTesting;
using uiqttest::GuiProcess;

namespace {
// Notification codes in the order the parent heard them. The list is global and outlasts a single
// test, so the fixture's Start empties it.
std::vector<UINT> g_textWidgetsCodes;
}  // namespace

class TextWidgetsParent : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // For a message from a control the high word of wParam is the notification code. Which control
    // sent it is not recorded, so a test that compares the list should have one edit talking at a
    // time.
    if (message == WM_COMMAND) g_textWidgetsCodes.push_back(HIWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

namespace {

// Repeats until a call handles nothing, so messages posted while others were being handled are
// dealt with as well.
void TextWidgetsPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

// One key as the widget would receive it: Qt's key, the X11 code and the text it produces, which
// is empty for keys like the arrows.
struct TextWidgetsKey {
  int qtKey;
  unsigned x11;
  std::u16string text;
};

// Sends the press and then the release. Neither changes the edit by itself; call TextWidgetsPump
// afterwards to have the control handle them.
void TextWidgetsType(HWND hwnd, const TextWidgetsKey& key) {
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(hwnd, KeyEventForTesting{true, key.qtKey, 0, key.x11, key.text, false}));
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(hwnd, KeyEventForTesting{false, key.qtKey, 0, key.x11, key.text, false}));
}

// Gives each test a visible parent window for its edits. A test calls Start first and ends at once
// when it returns false.
class TextWidgets : public GuiProcess {
 protected:
  bool Start() {
    if (!StartGuiProcess()) return false;
    g_textWidgetsCodes.clear();
    EXPECT_TRUE(parent.CreateEx(0, nullptr, u"edits", WS_OVERLAPPED | WS_VISIBLE, CRect(30, 30, 430, 330), nullptr, 0));
    return true;
  }
  TextWidgetsParent parent;
};

}  // namespace

TEST_F(TextWidgets, TypingIntoTheWidgetIsTheEditsOwnEditing) {
  if (!Start()) return;
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 300, 34), &parent, 70));
  edit.SetFocus();
  EXPECT_EQ(ControlWidgetOfWindowForTesting(edit.m_hWnd).className, "QLineEdit");
  // Creating and focusing the edit can notify the parent too. Emptying the list here leaves only
  // what the typing causes.
  g_textWidgetsCodes.clear();
  const TextWidgetsKey a{'A', 38, u"a"}, b{'B', 56, u"b"}, c{'C', 54, u"c"};
  const TextWidgetsKey left{0x01000012, 113, u""}, backspace{0x01000003, 22, u"\b"};
  TextWidgetsType(edit.m_hWnd, a);
  TextWidgetsType(edit.m_hWnd, b);
  // Nothing is typed until the control's messages are handled.
  EXPECT_EQ(ControlWidgetOfWindowForTesting(edit.m_hWnd).text, u"");
  TextWidgetsPump();
  // After "ab" the caret is at 2 and the left arrow moves it to 1. The c goes in there, giving
  // "acb" with the caret at 2, between c and b.
  TextWidgetsType(edit.m_hWnd, left);
  TextWidgetsType(edit.m_hWnd, c);
  TextWidgetsPump();
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, u"acb");
  plat::ui::ControlWidgetForTesting w = ControlWidgetOfWindowForTesting(edit.m_hWnd);
  EXPECT_EQ(w.text, u"acb");
  EXPECT_EQ(w.selected, (std::vector<int>{2, 2}));
  // Deletes the c in front of the caret at 2, so "ab" is left.
  TextWidgetsType(edit.m_hWnd, backspace);
  TextWidgetsPump();
  EXPECT_EQ(ControlWidgetOfWindowForTesting(edit.m_hWnd).text, u"ab");
  // Four changes, a, b, c and the backspace, bring EN_UPDATE and EN_CHANGE each. The left arrow
  // changes no text and adds nothing, which makes eight codes.
  const std::vector<UINT> expected = {EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE,
                                      EN_CHANGE, EN_UPDATE, EN_CHANGE};
  EXPECT_EQ(g_textWidgetsCodes, expected);
  // Undo goes back over the last change, and the widget follows.
  EXPECT_TRUE(edit.Undo());
  EXPECT_EQ(ControlWidgetOfWindowForTesting(edit.m_hWnd).text, u"acb");
}

TEST_F(TextWidgets, TheWidgetShowsTheEditsStylesSelectionAndCueBanner) {
  if (!Start()) return;
  struct Case {
    DWORD style;
    const char* widget;
    bool password;
    bool readOnly;
  };
  const Case cases[] = {
      {0, "QLineEdit", false, false},
      {ES_PASSWORD, "QLineEdit", true, false},
      {ES_READONLY, "QLineEdit", false, true},
      {ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL, "QPlainTextEdit", false, false},
  };
  // Each edit is 40 high and the next starts 45 lower, so the tops are 5, 50, 95 and 140.
  int y = 5;
  for (const Case& c : cases) {
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | c.style, CRect(5, y, 300, y + 40), &parent, 71));
    y += 45;
    EXPECT_TRUE(edit.SetCueBanner(u"Type here"));
    // This is a snapshot of the widget, so it is taken again after the text and the selection
    // change.
    plat::ui::ControlWidgetForTesting w = ControlWidgetOfWindowForTesting(edit.m_hWnd);
    EXPECT_EQ(w.className, c.widget);
    EXPECT_EQ(w.password, c.password) << c.widget;
    EXPECT_EQ(w.readOnly, c.readOnly) << c.widget;
    EXPECT_EQ(w.placeholder, u"Type here");
    edit.SetWindowText(u"one two");
    edit.SetSel(4, 7);
    w = ControlWidgetOfWindowForTesting(edit.m_hWnd);
    // The password edit also reports its real text here, not the masking characters.
    EXPECT_EQ(w.text, u"one two");
    EXPECT_EQ(w.selected, (std::vector<int>{4, 7}));
    // Characters 4 to 7 are "two", so "one three" results. The read-only case changes as well:
    // ES_READONLY keeps the user from typing, not the program from replacing text.
    edit.ReplaceSel(u"three", TRUE);
    EXPECT_EQ(ControlWidgetOfWindowForTesting(edit.m_hWnd).text, u"one three");
  }
}

// A multi-line edit's view takes each replacement as it is, or the whole
// text again where a replacement splits or joins a CR LF pair: either way
// it shows the control's text with each pair one line break, and the
// selection at the same characters.
TEST_F(TextWidgets, AMultiLineEditShowsEachReplacementWithItsLineBreaksWhole) {
  if (!Start()) return;
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, CRect(5, 5, 300, 120), &parent, 73));
  struct Case {
    const char* what;
    int selStart, selEnd;
    std::u16string text;
    std::u16string windows;  // the control's text after it
    bool shown;              // the view's text is compared (not with a lone CR)
    std::vector<int> selected;
  };
  // The cases form a chain on one edit, each starting from the text the one before left, so their
  // order matters. Control positions count a CR LF pair as two characters and the view as one:
  // after the second case the caret is at 15 in the control, behind two pairs, and so at 13 in the
  // view.
  const Case cases[] = {
      {"appended to the empty edit", 0, 0, u"one\r\n", u"one\r\n", true, {4, 4}},
      {"appended at the end", 5, 5, u"two\r\nthree", u"one\r\ntwo\r\nthree", true, {13, 13}},
      {"the oldest line cut off", 0, 5, u"", u"two\r\nthree", true, {0, 0}},
      {"a word replaced", 5, 10, u"3", u"two\r\n3", true, {5, 5}},
      {"a lone CR at the end", 6, 6, u"\r", u"two\r\n3\r", false, {}},
      {"a LF joining it", 7, 7, u"\n4", u"two\r\n3\r\n4", true, {7, 7}},
      {"a pair's CR removed", 3, 4, u"", u"two\n3\r\n4", true, {3, 3}},
      {"lines put inside a line", 1, 2, u"a\r\nb\r\n", u"ta\r\nb\r\no\n3\r\n4", true, {5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit.SetSel(c.selStart, c.selEnd);
    // Leaves the caret behind the inserted text, which is why the expected selections are empty
    // ones.
    edit.ReplaceSel(c.text.c_str());
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(std::u16string(text.GetString()), c.windows);
    // Skips only the comparison with the view. The replacement above has to be made in any case,
    // since the next one joins its LF to this lone CR.
    if (!c.shown) continue;
    // Builds the text the view should show by dropping the CR of each pair. After an erase the LF
    // stands at the same index, so searching on from there cannot find that pair again. A lone LF
    // stays as it is.
    std::u16string document = c.windows;
    for (size_t at = document.find(u"\r\n"); at != std::u16string::npos; at = document.find(u"\r\n", at))
      document.erase(at, 1);
    const plat::ui::ControlWidgetForTesting w = ControlWidgetOfWindowForTesting(edit.m_hWnd);
    EXPECT_EQ(w.text, document);
    EXPECT_EQ(w.selected, c.selected);
  }
  // A selection set afterwards maps over the pairs before it.
  edit.SetSel(7, 9);
  // In the final text the characters 7 to 9 lie behind two pairs, so the view has them at 5 to 7.
  // The lone LF between them counts as one on both sides.
  EXPECT_EQ(ControlWidgetOfWindowForTesting(edit.m_hWnd).selected, (std::vector<int>{5, 7}));
}

TEST_F(TextWidgets, PositionsComeFromTheWidgetAndAClickPlacesTheCaret) {
  if (!Start()) return;
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 10, 300, 200), &parent, 72));
  edit.SetWindowText(u"first line\r\nsecond");
  // The first line has 10 characters and the CR LF takes 10 and 11, so the second line starts at
  // 12.
  const CPoint f = edit.PosFromChar(0), l = edit.PosFromChar(3), s = edit.PosFromChar(12);
  EXPECT_LT(f.x, l.x);
  EXPECT_EQ(f.y, l.y);
  EXPECT_GT(s.y, f.y);
  // The low word of the answer is the character's index and the high word its line. The point is
  // moved a little into the character, away from the edge it shares with its neighbour.
  EXPECT_EQ(edit.CharFromPos(CPoint(l.x + 1, l.y + 2)) & 0xFFFF, 3);
  EXPECT_EQ(edit.CharFromPos(CPoint(s.x + 1, s.y + 2)), 12 | (1 << 16));
  // A click at the fourth character of the second line.
  const CPoint at = edit.PosFromChar(15);
  CRect onScreen;
  edit.GetWindowRect(&onScreen);
  // The edit has no border, so its window corner is also the origin of the positions PosFromChar
  // gives, and adding the two yields the screen point.
  const POINT screen{onScreen.left + at.x + 1, onScreen.top + at.y + 3};
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(edit.m_hWnd, {2, 1, 1, screen, 2000}));
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(edit.m_hWnd, {3, 1, 0, screen, 2050}));
  // As with keys, the click takes effect only when the control's messages are handled.
  TextWidgetsPump();
  // Starting at -1, a value no caret position has, keeps an unfilled result from passing.
  int start = -1, end = -1;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 15);
  EXPECT_EQ(end, 15);
  EXPECT_EQ(::GetFocus(), edit.m_hWnd);
  // The document counts the line break as one character.
  EXPECT_EQ(ControlWidgetOfWindowForTesting(edit.m_hWnd).selected, (std::vector<int>{14, 14}));
}

TEST_F(TextWidgets, ARichEditShowsWhatItStreamedIn) {
  if (!Start()) return;
  CRichEditCtrl rich;
  ASSERT_TRUE(rich.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 10, 300, 200), &parent, 73));
  EXPECT_EQ(ControlWidgetOfWindowForTesting(rich.m_hWnd).className, "QTextEdit");
  static const char kRtf[] = "{\\rtf1\\ansi{\\b Bold} and plain\\par next}";
  // The read position in the RTF text. The callback captures nothing, so that it can serve as a
  // plain function pointer, and gets this through the cookie.
  struct Source {
    const char* at;
  } source{kRtf};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0,
                    [](DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb) -> DWORD {
                      auto* s = reinterpret_cast<Source*>(cookie);
                      // Copies what fits in the buffer or what is left, whichever is less. At the
                      // end of the text that is 0 bytes, which tells the reader that the stream is
                      // finished.
                      const LONG n = std::min<LONG>(cb, static_cast<LONG>(std::strlen(s->at)));
                      std::memcpy(buffer, s->at, static_cast<size_t>(n));
                      // Moves on by what was copied, so the next call continues there instead of
                      // delivering the same bytes again.
                      s->at += n;
                      *pcb = n;
                      return 0;
                    }};
  EXPECT_GT(rich.StreamIn(SF_RTF, stream), 0);
  // The text is searched for its two parts and not compared whole, so the test does not depend on
  // how the paragraph break between them is shown.
  const std::u16string shown = ControlWidgetOfWindowForTesting(rich.m_hWnd).text;
  EXPECT_NE(shown.find(u"Bold and plain"), std::u16string::npos);
  EXPECT_NE(shown.find(u"next"), std::u16string::npos);
}

TEST_F(TextWidgets, AutoCompletionShowsItsSuggestionsUnderTheEdit) {
  if (!Start()) return;
  testsupport::TestFolder folder;
  // Both names begin with "ph", so the typed path matches the two of them.
  folder.Write("photo1.jpg", "a");
  folder.Write("photo2.jpg", "b");
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 380, 34), &parent, 74));
  ASSERT_EQ(SHAutoComplete(edit.m_hWnd, SHACF_DEFAULT), S_OK);
  edit.SetFocus();
  // SendMessage is handled before it returns, so no pumping is needed after these characters,
  // unlike after the widget's keys below.
  for (char16_t c : folder.Win() + u"\\ph") edit.SendMessage(WM_CHAR, c, 1);
  const std::vector<std::u16string> both = {folder.Win(u"photo1.jpg"), folder.Win(u"photo2.jpg")};
  plat::ui::ControlWidgetForTesting w = ControlWidgetOfWindowForTesting(edit.m_hWnd);
  EXPECT_EQ(w.suggestions, both);
  // The list is open but nothing in it is chosen yet; the first down arrow makes this 0.
  EXPECT_EQ(w.suggestion, -1);
  // The down arrow on the widget walks into the list.
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(edit.m_hWnd, KeyEventForTesting{true, 0x01000015, 0, 116, u"", false}));
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(edit.m_hWnd, KeyEventForTesting{false, 0x01000015, 0, 116, u"", false}));
  TextWidgetsPump();
  w = ControlWidgetOfWindowForTesting(edit.m_hWnd);
  EXPECT_EQ(w.suggestion, 0);
  // Walking onto an entry already puts its full path into the edit, before Return is pressed.
  EXPECT_EQ(w.text, folder.Win(u"photo1.jpg"));
  edit.SendMessage(WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_TRUE(ControlWidgetOfWindowForTesting(edit.m_hWnd).suggestions.empty());
}

namespace {

// The context menu's entries: text, or "-" for a separator, and "(off)"
// after a disabled item.
std::vector<std::string> TextWidgetsMenu(const std::vector<plat::ui::MenuEntryForTesting>& entries) {
  std::vector<std::string> shown;
  for (const auto& e : entries) {
    if (e.separator) {
      shown.push_back("-");
      continue;
    }
    std::string text;
    // Narrowing each character is enough because the expected labels are plain ASCII.
    for (char16_t c : e.text) text += static_cast<char>(c);
    shown.push_back(e.enabled ? text : text + " (off)");
  }
  return shown;
}

// Gives the clipboard a known state: the text alone, or nothing at all when the pointer is null.
void TextWidgetsClipboard(const char16_t* text) {
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  if (text) {
    // CF_UNICODETEXT ends with a null character, which has to be counted: "clip" takes (4 + 1) * 2
    // = 10 bytes.
    const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(block), text, bytes);
    // Unlocked before it is handed over. Once SetClipboardData has taken the block it belongs to
    // the system, so it is not freed here.
    GlobalUnlock(block);
    ::SetClipboardData(CF_UNICODETEXT, block);
  }
  ::CloseClipboard();
}

}  // namespace

TEST_F(TextWidgets, TheContextMenuOffersTheClipboardCommandsThatCanAct) {
  if (!Start()) return;
  struct Case {
    const char* what;
    DWORD style;
    const char16_t* text;
    int selStart, selEnd;
    bool typed;  // a change the user can undo
    const char16_t* clipboard;
    std::vector<std::string> menu;
  };
  // In the third case the c is typed at the start of "ab" and makes "cab". The selection from 0 to
  // 3 is then the whole text, so Select All has nothing left to do, while Undo now has something
  // to take back.
  const Case cases[] = {
      {"empty, nothing to paste", 0, u"", 0, 0, false, nullptr,
       {"&Undo (off)", "-", "Cu&t (off)", "&Copy (off)", "&Paste (off)", "&Delete (off)", "-", "Select &All (off)"}},
      {"a selection and text to paste", 0, u"one two", 0, 3, false, u"x",
       {"&Undo (off)", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-", "Select &All"}},
      {"all selected after typing", 0, u"ab", 0, 3, true, nullptr,
       {"&Undo", "-", "Cu&t", "&Copy", "&Paste (off)", "&Delete", "-", "Select &All (off)"}},
      {"read-only", ES_READONLY, u"one two", 0, 3, false, u"x",
       {"&Undo (off)", "-", "Cu&t (off)", "&Copy", "&Paste (off)", "&Delete (off)", "-", "Select &All"}},
      {"a password", ES_PASSWORD, u"secret", 0, 2, false, u"x",
       {"&Undo (off)", "-", "Cu&t (off)", "&Copy (off)", "&Paste", "&Delete", "-", "Select &All"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | c.style, CRect(10, 10, 300, 34), &parent, 71));
    edit.SetWindowText(c.text);
    // Typed after the text was set, so that the change to undo is the user's and not the
    // program's.
    if (c.typed) edit.SendMessage(WM_CHAR, u'c', 1);
    edit.SetSel(c.selStart, c.selEnd);
    TextWidgetsClipboard(c.clipboard);
    // Has to exist before the menu is asked for. It answers with 0, which stands for no command,
    // and keeps the entries it was shown.
    plat::ui::PopupMenuAnswerForTesting dismissed(0);
    CRect screen;
    edit.GetWindowRect(&screen);
    edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.m_hWnd), MAKELPARAM(screen.left + 5, screen.top + 5));
    // An ASSERT, because the next line reads the first menu shown.
    ASSERT_EQ(dismissed.Shown().size(), 1u);
    EXPECT_EQ(TextWidgetsMenu(dismissed.Shown()[0]), c.menu);
    EXPECT_EQ(::GetFocus(), edit.m_hWnd) << "the menu's edit has the focus";
    edit.DestroyWindow();
  }
}

TEST_F(TextWidgets, TheContextMenusCommandsActOnTheEdit) {
  if (!Start()) return;
  struct Case {
    const char* what;
    // The menu's command ids are the numbers of the edit messages they stand for; 0 means the menu
    // was dismissed.
    UINT command;
    const char16_t* text;
    int selStart, selEnd;
    std::u16string after;
    int afterStart, afterEnd;
    const char16_t* clipboardAfter;
  };
  // The paste case puts "clip" at 3 in "one two", which gives "oneclip two" with the caret at 3 +
  // 4 = 7. The cut case takes characters 4 to 7, leaving "one " and putting "two" on the
  // clipboard.
  const Case cases[] = {
      {"select all", EM_SETSEL, u"one two", 2, 2, u"one two", 0, 7, u"clip"},
      {"delete", WM_CLEAR, u"one two", 0, 4, u"two", 0, 0, u"clip"},
      {"cut", WM_CUT, u"one two", 4, 7, u"one ", 4, 4, u"two"},
      {"copy", WM_COPY, u"one two", 0, 3, u"one two", 0, 3, u"one"},
      {"paste", WM_PASTE, u"one two", 3, 3, u"oneclip two", 7, 7, u"clip"},
      {"dismissed", 0, u"one two", 1, 2, u"one two", 1, 2, u"clip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 300, 34), &parent, 72));
    edit.SetWindowText(c.text);
    edit.SetSel(c.selStart, c.selEnd);
    // Set anew for each case, so that commands which should leave the clipboard alone can be seen
    // to do so.
    TextWidgetsClipboard(u"clip");
    plat::ui::PopupMenuAnswerForTesting chosen(c.command);
    // From the keyboard: no point.
    edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.m_hWnd), MAKELPARAM(-1, -1));
    // The dismissed case has to show its menu as well; otherwise an edit that opened none would
    // pass it unnoticed.
    ASSERT_EQ(chosen.Shown().size(), 1u);
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text.str(), c.after);
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, c.afterStart);
    EXPECT_EQ(end, c.afterEnd);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    HANDLE block = ::GetClipboardData(CF_UNICODETEXT);
    // The characters are copied into a string of the test's own while the block is locked, so the
    // comparison can wait until the clipboard is closed. Without text on the clipboard the string
    // is empty.
    const std::u16string clipboard = block ? static_cast<const char16_t*>(GlobalLock(block)) : u"";
    if (block) GlobalUnlock(block);
    ::CloseClipboard();
    EXPECT_EQ(clipboard, c.clipboardAfter);
    edit.DestroyWindow();
  }
}
