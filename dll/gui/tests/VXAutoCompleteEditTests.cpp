// The auto-complete edit on windows of the window core: the word at the
// caret as one table (start, middle and end of a word, on a separator, at
// the end of the text, two separators in a row, a custom separator), the
// list's two passes as one table (primary hits from the first letter block,
// secondary hits, the exact match selected or not, entries that differ only
// in the case of their first letter), typing that searches after its quiet
// time and shows the list, an accepted item that replaces only the word at
// the caret and starts no search, Escape, Ctrl+Down, a list that would be
// pointless, and the list placed above the edit at the bottom of the work
// area. Timers run through the thread's own message loop.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dll/gui/tests/GuiTestPrinters.h"
#include "gui/VXAutoCompleteEdit.h"
#include "gdi/WinGdi.h"
#include "gui/VXAutoCompleteListBox.h"
#include "testsupport/Eventually.h"
#include "ui/AfxWin.h"
#include "ui/Keyboard.h"
#include "ui/Monitors.h"
#include "win32/TextConv.h"

namespace {

std::string AutoUtf8(const CString& text) { return plat::ToUtf8(text.str()); }

// Handles the thread's messages until the condition holds (the limit only
// bounds a hang).
bool AutoPumpUntil(const std::function<bool()>& done) {
  return testsupport::Eventually([&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return done();
  });
}

// An edit in a frame window at that place of the screen.
struct AutoEditFrame {
  explicit AutoEditFrame(int top = 100) {
    frame.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(100, top, 500, top + 60), nullptr, 0);
    edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 210, 30), &frame, 100);
  }
  // The text with the caret at that index, set without a search.
  void Place(const char16_t* text, int caret) {
    edit.SetText(CString(text), false);
    edit.SetSel(caret, caret);
  }
  // The list's items as "text:data" and its selection.
  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    VXAutoCompleteListBox* list = edit.List();
    for (int i = 0; list && i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      items.push_back(AutoUtf8(text) + ":" + std::to_string(list->GetItemData(i)));
    }
    return items;
  }
  CString Text() const {
    CString text;
    edit.GetWindowText(text);
    return text;
  }
  CWnd frame;
  VXAutoCompleteEdit edit;
};

std::vector<CString> AutoEntries(std::initializer_list<const char16_t*> texts) {
  std::vector<CString> entries;
  for (const char16_t* t : texts) entries.emplace_back(t);
  return entries;
}

TEST(GUIAutoCompleteEdit, TheWordAtTheCaretLiesBetweenSeparators) {
  struct Case {
    const char* what;
    const char16_t* text;
    int caret;
    char16_t separator;
    bool found;
    int start, end;
    const char* word;
  };
  const Case cases[] = {
      {"the start of a word", u"red green blue", 0, u' ', true, 0, 2, "red"},
      {"the middle of a word", u"red green blue", 6, u' ', true, 4, 8, "green"},
      {"on the separator after a word", u"red green blue", 9, u' ', true, 4, 8, "green"},
      {"the end of the text", u"red green blue", 14, u' ', true, 10, 13, "blue"},
      {"two separators in a row", u"a  b", 2, u' ', false, 2, 1, ""},
      {"a leading separator", u" x", 0, u' ', false, 0, -1, ""},
      {"a custom separator keeps the spaces inside", u"red;gre en", 10, u';', true, 4, 9, "gre en"},
      {"a custom separator trims the word", u"a; big ;c", 4, u';', true, 2, 6, "big"},
  };
  for (const Case& c : cases) {
    AutoEditFrame f;
    f.edit.SetSeparator(c.separator);
    f.Place(c.text, c.caret);
    int start = -9, end = -9;
    CString word;
    EXPECT_EQ(f.edit.ParseCurrentWord(start, end, word), c.found) << c.what;
    EXPECT_EQ(std::vector<int>({start, end}), std::vector<int>({c.start, c.end})) << c.what;
    EXPECT_EQ(AutoUtf8(word), c.word) << c.what;
  }
  // An empty text: true at 0, 0, the word left as given.
  AutoEditFrame f;
  int start = -9, end = -9;
  CString word(u"kept");
  EXPECT_TRUE(f.edit.ParseCurrentWord(start, end, word));
  EXPECT_EQ(std::vector<int>({start, end, word == CString(u"kept")}), std::vector<int>({0, 0, 1}));
}

TEST(GUIAutoCompleteEdit, TheListHoldsPrimaryHitsOfTheFirstBlockThenSecondaryHits) {
  struct Case {
    const char* what;
    std::vector<CString> entries;
    const char16_t* word;
    std::vector<std::string> items;
    int selected;
  };
  const Case cases[] = {
      {"starts and contains", AutoEntries({u"Oberhausen", u"Hamburg", u"Bern", u"Berlin"}), u"ber",
       {"Berlin:1", "Bern:1", "Oberhausen:0"}, 0},
      {"an exact primary hit leaves the selection at the top", AutoEntries({u"xbern", u"Bernau", u"Bern"}), u"bern",
       {"Bern:1", "Bernau:1", "xbern:0"}, 0},
      {"an exact secondary hit is selected", AutoEntries({u"Bxx", u"Hamburg", u"abarx", u"bar"}), u"bar",
       {"abarx:0", "bar:0"}, 1},
      {"a lower-case first letter lies in a later block", AutoEntries({u"Bern", u"Hamburg", u"bernstein"}), u"bern",
       {"Bern:1", "bernstein:0"}, 0},
      {"the upper-case block is later for a lower-case start", AutoEntries({u"apple", u"Apricot", u"Banana"}), u"ap",
       {"Apricot:1", "apple:0"}, 0},
      {"no word: every entry but the empty one", AutoEntries({u"b", u"", u"a"}), u"", {"a:1", "b:1"}, 0},
      {"no hit", AutoEntries({u"Berlin"}), u"zz", {}, -1},
  };
  for (const Case& c : cases) {
    AutoEditFrame f;
    f.edit.SetEntries(c.entries);
    f.edit.UpdateList(CString(c.word));
    ASSERT_NE(f.edit.List(), nullptr) << c.what;
    EXPECT_EQ(f.Items(), c.items) << c.what;
    EXPECT_EQ(f.edit.List()->GetCurSel(), c.selected) << c.what;
    EXPECT_FALSE(f.edit.ListVisible()) << c.what;
    for (int i = 0; i < f.edit.List()->GetCount(); ++i) EXPECT_GT(f.edit.List()->GetItemHeight(i), 0) << c.what;
  }
}

TEST(GUIAutoCompleteEdit, TypingSearchesAfterItsQuietTimeAndAnAcceptedItemReplacesTheWord) {
  AutoEditFrame f;
  f.edit.SetEntries(AutoEntries({u"green", u"grey", u"red"}));
  f.edit.SetWindowText(u"red gre");
  f.edit.SetSel(7, 7);
  ASSERT_TRUE(AutoPumpUntil([&] { return f.edit.ListVisible(); }));
  EXPECT_EQ(f.Items(), std::vector<std::string>({"green:1", "grey:1"}));
  EXPECT_TRUE(f.edit.List()->IsWindowVisible());
  EXPECT_EQ(GetFocus(), f.edit.m_hWnd);
  // Enter on the list accepts its selected item.
  f.edit.List()->SendMessage(WM_CHAR, VK_RETURN, 0);
  ASSERT_TRUE(AutoPumpUntil([&] { return !f.edit.ListVisible(); }));
  EXPECT_EQ(AutoUtf8(f.Text()), "red green");
  int start = 0, end = 0;
  f.edit.GetSel(start, end);
  EXPECT_EQ(std::vector<int>({start, end}), std::vector<int>({9, 9}));
  EXPECT_FALSE(f.edit.List()->IsWindowVisible());
  EXPECT_FALSE(KillTimer(f.edit.m_hWnd, VXAutoCompleteEdit::kTimerSearch)) << "the accepted text started a search";

  // Only the word at the caret is replaced.
  f.Place(u"gr red", 1);
  f.edit.UpdateList(CString(u"gr"));
  f.edit.PostMessage(VXAutoCompleteListBox::REGMSG, VXAutoCompleteListBox::kAccept, 1);
  ASSERT_TRUE(AutoPumpUntil([&] { return f.Text() == CString(u"grey red"); }));
  f.edit.GetSel(start, end);
  EXPECT_EQ(std::vector<int>({start, end}), std::vector<int>({4, 4}));
}

TEST(GUIAutoCompleteEdit, SetTextStartsNoSearchAndTypingDoes) {
  AutoEditFrame f;
  f.edit.SetText(CString(u"quiet"), true);
  EXPECT_FALSE(KillTimer(f.edit.m_hWnd, VXAutoCompleteEdit::kTimerSearch));
  int start = 0, end = 0;
  f.edit.GetSel(start, end);
  EXPECT_EQ(std::vector<int>({start, end}), std::vector<int>({0, 5}));
  f.edit.SetWindowText(u"typed");
  EXPECT_TRUE(KillTimer(f.edit.m_hWnd, VXAutoCompleteEdit::kTimerSearch));
}

TEST(GUIAutoCompleteEdit, PointlessListsAreNotShown) {
  struct Case {
    const char* what;
    const char16_t* text;
    int caret;
    bool shows;
  };
  const Case cases[] = {
      {"a lone exact match", u"Bern", 4, false},
      {"a lone match of another case", u"bern", 4, true},
      {"two hits", u"Ber", 3, true},
      {"two spaces with the caret between", u"Bern  x", 5, false},
      {"no hit", u"zz", 2, false},
  };
  for (const Case& c : cases) {
    AutoEditFrame f;
    f.edit.SetEntries(AutoEntries({u"Bern", u"Berlin"}));
    if (std::u16string(c.text) == u"bern") f.edit.SetEntries(AutoEntries({u"Bern"}));
    f.Place(c.text, c.caret);
    f.edit.UpdateControl();
    EXPECT_EQ(KillTimer(f.edit.m_hWnd, VXAutoCompleteEdit::kTimerShowList) != FALSE, c.shows) << c.what;
    EXPECT_FALSE(f.edit.ListVisible()) << c.what;
  }
}

TEST(GUIAutoCompleteEdit, EscapeAndCtrlDownAndClicks) {
  AutoEditFrame f;
  f.edit.SetEntries(AutoEntries({u"b", u"a", u"c"}));
  f.Place(u"x", 1);
  // Ctrl+Down: every entry, as primary hits, shown.
  BYTE keys[256] = {};
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  f.edit.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_TRUE(f.edit.ListVisible());
  EXPECT_EQ(f.Items(), std::vector<std::string>({"a:1", "b:1", "c:1"}));
  // Down without Ctrl moves the focus to the shown list.
  f.edit.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(GetFocus(), f.edit.List()->m_hWnd);
  // Escape on the list cancels.
  f.edit.List()->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(AutoPumpUntil([&] { return !f.edit.ListVisible(); }));
  EXPECT_EQ(GetFocus(), f.edit.m_hWnd);
  EXPECT_EQ(AutoUtf8(f.Text()), "x");
  // Escape through pre-translation hides a shown list and is eaten; with the
  // list hidden it goes on.
  f.edit.ShowControl(true);
  MSG escape{f.edit.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(f.edit.PreTranslateMessage(&escape));
  EXPECT_FALSE(f.edit.ListVisible());
  EXPECT_FALSE(f.edit.List()->IsWindowVisible());
  EXPECT_FALSE(f.edit.PreTranslateMessage(&escape));
  // A double click shows the whole list; a click hides it.
  f.edit.SendMessage(WM_LBUTTONDBLCLK, 0, 0);
  EXPECT_TRUE(f.edit.ListVisible());
  f.edit.SendMessage(WM_LBUTTONDOWN, 0, 0);
  EXPECT_FALSE(f.edit.ListVisible());
  // The edit asks for the arrow keys.
  EXPECT_NE(f.edit.SendMessage(WM_GETDLGCODE) & DLGC_WANTARROWS, 0);
  EXPECT_EQ(f.edit.List()->SendMessage(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS);
  EXPECT_NE(f.edit.List()->GetStyle() & LBS_OWNERDRAWVARIABLE, 0u);
}

TEST(GUIAutoCompleteEdit, LosingTheFocusOrTheActivationHidesTheListAndResizingMovesIt) {
  AutoEditFrame f;
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(300, 10, 350, 30), &f.frame, 101));
  f.edit.SetEntries(AutoEntries({u"a", u"b"}));
  struct Case {
    const char* what;
    std::function<void()> act;
    bool hidden;
  };
  const Case cases[] = {
      {"the focus to another window", [&] { other.SetFocus(); }, true},
      {"the focus to the list", [&] { f.edit.List()->SetFocus(); }, false},
      {"the window deactivated", [&] { f.edit.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0); }, true},
      {"the window activated", [&] { f.edit.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0); }, false},
  };
  for (const Case& c : cases) {
    f.edit.SetFocus();
    f.edit.ShowControl(true);
    ASSERT_TRUE(f.edit.ListVisible()) << c.what;
    c.act();
    EXPECT_EQ(!f.edit.ListVisible(), c.hidden) << c.what;
    EXPECT_EQ(!f.edit.List()->IsWindowVisible(), c.hidden) << c.what;
  }
  // A wider edit takes its shown list along.
  f.edit.SetFocus();
  f.edit.ShowControl(true);
  f.edit.MoveWindow(10, 10, 260, 20);
  CRect list;
  f.edit.List()->GetWindowRect(&list);
  EXPECT_EQ(list, CRect(110, 130, 370, 330));
  // The edit's destruction takes the list's window with it.
  const HWND listWindow = f.edit.List()->m_hWnd;
  f.edit.DestroyWindow();
  EXPECT_FALSE(IsWindow(listWindow));
}

TEST(GUIAutoCompleteEdit, TheListGoesAboveTheEditAtTheBottomOfTheWorkArea) {
  plat::ui::SetMonitorsForTesting("1920x1080+0+0");
  struct Case {
    const char* what;
    int frameTop;
    CRect list;
  };
  // The edit's client area lies at (110, top + 10) and is 200 x 20.
  const Case cases[] = {
      {"room below", 100, CRect(110, 130, 310, 330)},
      {"just enough room below", 850, CRect(110, 880, 310, 1080)},
      {"no room below", 900, CRect(110, 710, 310, 910)},
  };
  for (const Case& c : cases) {
    AutoEditFrame f(c.frameTop);
    f.edit.SetEntries(AutoEntries({u"a", u"b"}));
    f.edit.ShowControl(true);
    CRect rect;
    f.edit.List()->GetWindowRect(&rect);
    EXPECT_EQ(rect, c.list) << c.what;
  }
  plat::ui::SetMonitorsForTesting(nullptr);
}

// A 32-bit top-down DIB in a memory DC, white, for drawing items on.
class AutoItemCanvas {
 public:
  AutoItemCanvas() {
    m_dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    m_dib = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    m_old = SelectObject(m_dc, m_dib);
  }
  ~AutoItemCanvas() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_dib);
    DeleteDC(m_dc);
  }
  AutoItemCanvas(const AutoItemCanvas&) = delete;
  AutoItemCanvas& operator=(const AutoItemCanvas&) = delete;
  COLORREF At(int x, int y) const {
    GdiFlush();
    const BYTE* p = static_cast<const BYTE*>(m_bits) + (y * kWidth + x) * 4;
    return RGB(p[2], p[1], p[0]);
  }
  // The darkest pixel's colour (the text's).
  COLORREF Darkest() const {
    COLORREF darkest = At(0, 0);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const COLORREF c = At(x, y);
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) < GetRValue(darkest) + GetGValue(darkest) + GetBValue(darkest))
          darkest = c;
      }
    return darkest;
  }
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 20;
  HDC m_dc = nullptr;

 private:
  HBITMAP m_dib = nullptr;
  void* m_bits = nullptr;
  HGDIOBJ m_old = nullptr;
};

TEST(GUIAutoCompleteEdit, ItemsAreDrawnInTheEditsColoursByTheirKind) {
  AutoEditFrame f;
  f.edit.SetEntries(AutoEntries({u"Berlin", u"Oberhausen"}));
  f.edit.UpdateList(CString(u"ber"));
  VXAutoCompleteListBox* list = f.edit.List();
  ASSERT_EQ(f.Items(), std::vector<std::string>({"Berlin:1", "Oberhausen:0"}));
  VXAutoCompleteEdit::SColors& colors = f.edit.Colors();
  colors.crSecondaryText = RGB(0, 160, 0);
  struct Case {
    const char* what;
    UINT item;
    UINT state;
    COLORREF background;
    COLORREF text;
  };
  const Case cases[] = {
      {"a primary hit", 0, 0, colors.crBackground, colors.crText},
      {"a secondary hit", 1, 0, colors.crBackground, colors.crSecondaryText},
      {"a selected hit", 1, ODS_SELECTED, colors.crSelectedBackground, colors.crSelectedText},
  };
  for (const Case& c : cases) {
    AutoItemCanvas canvas;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.itemID = c.item;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = c.state;
    dis.hwndItem = list->m_hWnd;
    dis.hDC = canvas.m_dc;
    dis.rcItem = CRect(0, 0, AutoItemCanvas::kWidth, AutoItemCanvas::kHeight);
    dis.itemData = list->GetItemData(static_cast<int>(c.item));
    list->DrawItem(&dis);
    EXPECT_EQ(canvas.At(AutoItemCanvas::kWidth - 1, 0), c.background) << c.what;
    if (c.state & ODS_SELECTED) {
      // White text on the blue selection: some pixels are light in green too.
      bool light = false;
      for (int y = 0; y < AutoItemCanvas::kHeight; ++y)
        for (int x = 0; x < AutoItemCanvas::kWidth; ++x) light = light || GetGValue(canvas.At(x, y)) > 200;
      EXPECT_TRUE(light) << c.what;
    } else {
      const COLORREF darkest = canvas.Darkest();
      EXPECT_NEAR(GetRValue(darkest), GetRValue(c.text), 40) << c.what;
      EXPECT_NEAR(GetGValue(darkest), GetGValue(c.text), 40) << c.what;
      EXPECT_NEAR(GetBValue(darkest), GetBValue(c.text), 40) << c.what;
    }
  }
  // An item past the end draws nothing.
  AutoItemCanvas canvas;
  const COLORREF before = canvas.At(5, 5);
  DRAWITEMSTRUCT dis{};
  dis.itemID = 7;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.hDC = canvas.m_dc;
  dis.rcItem = CRect(0, 0, 10, 10);
  list->DrawItem(&dis);
  EXPECT_EQ(canvas.At(5, 5), before);
  // The reflected colour question answers the edit's brush and colours.
  AutoItemCanvas colourCanvas;
  CDC dc;
  dc.Attach(colourCanvas.m_dc);
  EXPECT_EQ(list->CtlColor(&dc, CTLCOLOR_LISTBOX), static_cast<HBRUSH>(colors.brBackground.m_hObject));
  EXPECT_EQ(dc.GetTextColor(), colors.crText);
  EXPECT_EQ(dc.GetBkColor(), colors.crBackground);
  dc.Detach();
}

}  // namespace
