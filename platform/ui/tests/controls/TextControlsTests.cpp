/*
 * Creates edit, rich edit and browser controls under one parent window and checks what they report
 * after direct calls, with no message loop. The parent's colour handler notes who asked and with
 * what code, so a paint can be compared with the answer it was given. The rich edit tests feed
 * bytes through a callback that takes small pieces from a StreamSource, then read the text back;
 * the source must outlive StreamIn, because the callback reaches it through the cookie.
 */
#include <gtest/gtest.h>

#include <string>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "ui/AfxCtrls.h"
#include "win32/MulDiv.h"

// A parent that answers its children's colour questions and notes them.
class TextControlsColourParent : public CWnd {
 public:
  // This start value is no CTLCOLOR_ code, so a comparison cannot pass before a child has asked.
  UINT asked = 0xFFFF;
  CWnd* asker = nullptr;
  // A member, because the handle given to the child must stay valid after the handler returns.
  CBrush brush{RGB(10, 20, 30)};

 protected:
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    asked = nCtlColor;
    asker = pWnd;
    pDC->SetTextColor(RGB(200, 100, 50));
    pDC->SetBkColor(RGB(10, 20, 30));
    return brush;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TextControlsColourParent, CWnd)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

class TextControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(parent.Create(nullptr, u"parent", 0, CRect(0, 0, 300, 200), nullptr, 0)); }
  TextControlsColourParent parent;
};

TEST_F(TextControlsTest, AReadOnlyEditAsksForStaticColoursAndPaintsInThem) {
  struct Case {
    DWORD style;
    UINT expected;
  };
  const Case cases[] = {{ES_READONLY | ES_MULTILINE, CTLCOLOR_STATIC}, {ES_MULTILINE, CTLCOLOR_EDIT}};
  for (const Case& c : cases) {
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | c.style, CRect(0, 0, 40, 30), &parent, 501));
    EXPECT_FALSE(edit.LastPaintForTesting().painted);
    edit.UpdateWindow();
    EXPECT_EQ(parent.asked, c.expected);
    EXPECT_EQ(parent.asker, &edit);
    const CEdit::PaintColors colours = edit.LastPaintForTesting();
    EXPECT_TRUE(colours.painted);
    EXPECT_EQ(colours.text, RGB(200, 100, 50));
    EXPECT_EQ(colours.background, RGB(10, 20, 30));
    EXPECT_EQ(colours.brush, RGB(10, 20, 30));
  }
  // A disabled edit asks as a read-only one does; EM_SETREADONLY switches the style.
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 40, 30), &parent, 502));
  edit.SetReadOnly(TRUE);
  EXPECT_NE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY, 0);
  edit.UpdateWindow();
  EXPECT_EQ(parent.asked, UINT(CTLCOLOR_STATIC));
  // Read-only goes off first, so the static colours can come from the disabled state alone.
  edit.SetReadOnly(FALSE);
  edit.EnableWindow(FALSE);
  edit.UpdateWindow();
  EXPECT_EQ(parent.asked, UINT(CTLCOLOR_STATIC));
}

TEST_F(TextControlsTest, AnEditKeepsItsTextSelectionFontAndTabStops) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 40, 30), &parent, 501));
  edit.SetWindowText(u"int main()\r\n\treturn 0;");
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"int main()\r\n\treturn 0;"));
  // The end is exclusive: 4 to 8 covers "main", and clearing it leaves an empty selection at 4.
  edit.SetSel(4, 8);
  edit.Clear();
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"int ()\r\n\treturn 0;"));
  int start = 0, end = 0;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 4);
  edit.SetSel(0, -1);
  edit.Clear();
  EXPECT_EQ(edit.GetWindowTextLength(), 0);

  HGDIOBJ fixed = GetStockObject(ANSI_FIXED_FONT);
  edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(fixed), TRUE);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(edit.SendMessage(WM_GETFONT)), fixed);

  // The low word is the average character width, and a horizontal dialog unit is a quarter of it.
  // With a width of 8, the default stop of 32 units lies at 64 pixels and one of 27 units at 54.
  const int base = GetDialogBaseUnits() & 0xFFFF;
  EXPECT_EQ(edit.GetTabStopPixelsForTesting(), std::vector<int>{MulDiv(32, base, 4)});
  ASSERT_TRUE(edit.SetTabStops(27));
  EXPECT_EQ(edit.GetTabStopPixelsForTesting(), std::vector<int>{MulDiv(27, base, 4)});
  // Only a multi-line edit has tab stops.
  CEdit single;
  ASSERT_TRUE(single.Create(WS_CHILD, CRect(0, 0, 40, 30), &parent, 503));
  EXPECT_FALSE(single.SetTabStops(27));
  // Controls are found by their ids.
  EXPECT_EQ(GetDlgItem(parent, 501), edit.GetSafeHwnd());
  EXPECT_EQ(GetDlgItem(parent, 503), single.GetSafeHwnd());
  EXPECT_EQ(GetDlgItem(parent, 504), nullptr);
}

TEST(DialogBaseUnitsTest, AreTheSystemFontsWidthAndHeight) {
  // A new memory DC has the system font selected, so these are that font's metrics.
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  DeleteDC(dc);
  const LONG units = GetDialogBaseUnits();
  EXPECT_EQ(units & 0xFFFF, tm.tmAveCharWidth);
  EXPECT_EQ((units >> 16) & 0xFFFF, tm.tmHeight);
}

// The stream the tests read RTF from: a few bytes at a time.
struct StreamSource {
  std::string bytes;
  size_t pos = 0;
  // Seven bytes cut control words in two: the first piece of "{\rtf1\ansi" is "{\rtf1\", so the
  // reader has to carry its state from call to call.
  size_t chunk = 7;
  DWORD failAt = 0;  // the call that fails (0: none)
  DWORD calls = 0;
};

// Once pos has reached the size, the callback returns 0 with *pcb at 0, which ends the stream.
DWORD CALLBACK ReadStreamSource(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb) {
  auto* source = reinterpret_cast<StreamSource*>(cookie);
  // The count goes up before the comparison, so the first call is 1 and a failAt of 0 matches
  // none.
  if (++source->calls == source->failAt) return 99;
  const size_t n = std::min({source->chunk, size_t(cb), source->bytes.size() - source->pos});
  std::copy_n(source->bytes.data() + source->pos, n, buffer);
  source->pos += n;
  *pcb = static_cast<LONG>(n);
  return 0;
}

// Without SFF_SELECTION the stream replaces the whole content, so one control can serve several
// calls. The returned count is in UTF-16 units, where a paragraph break counts as two.
std::u16string StreamedText(CRichEditCtrl& rich, const std::string& rtf, int format = SF_RTF) {
  StreamSource source{rtf};
  EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&source), 0, ReadStreamSource};
  const long count = rich.StreamIn(format, es);
  CString text;
  rich.GetWindowText(text);
  EXPECT_EQ(size_t(count), std::u16string(text.GetString()).size());
  return text.GetString();
}

TEST_F(TextControlsTest, RichEditStreamsInTheTextOfRtf) {
  CRichEditCtrl rich;
  ASSERT_TRUE(rich.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, CRect(0, 0, 40, 30), &parent, 501));
  struct Case {
    std::string rtf;
    std::u16string text;
  };
  const Case cases[] = {
      {R"({\rtf1\ansi Hello {\b bold} world.\par Next})", u"Hello bold world.\r\nNext"},
      {R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}\f0 Text})", u"Text"},
      {R"({\rtf1{\*\generator Writer 1.0;}a\tab b})", u"a\tb"},
      {R"({\rtf1\ansi\ansicpg1252 caf\'e9 \{x\} \\})", u"caf\u00e9 {x} \\"},
      {R"({\rtf1\uc1 \u8364?\u-3937?x})", u"\u20ac\uf09fx"},
      {R"({\rtf1\ansicpg1251 \'c0})", u"\u0410"},
      {"plain text, not RTF", u"plain text, not RTF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    EXPECT_EQ(StreamedText(rich, c.rtf), c.text);
  }
}

TEST_F(TextControlsTest, DeeplyNestedRtfStillGivesItsText) {
  CRichEditCtrl rich;
  ASSERT_TRUE(rich.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 40, 30), &parent, 501));
  // A reader that called itself for each group would need 20000 nested calls at the second depth.
  for (size_t depth : {size_t(1000), size_t(20000)}) {
    SCOPED_TRACE(depth);
    const std::string rtf = "{\\rtf1 before" + std::string(depth, '{') + "deep" + std::string(depth, '}') + " after}";
    EXPECT_EQ(StreamedText(rich, rtf), u"beforedeep after");
  }
  // Unbalanced input ends where it ends.
  EXPECT_EQ(StreamedText(rich, "{\\rtf1 a}}}}b{{{"), u"ab");
}

TEST_F(TextControlsTest, RichEditSelectionClearAndStreamErrors) {
  CRichEditCtrl rich;
  ASSERT_TRUE(rich.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 40, 30), &parent, 501));
  EXPECT_EQ(StreamedText(rich, "{\\rtf1 one two three}"), u"one two three");
  // 4 to 8 covers "two " with its blank. The two characters "2 " take its place, and StreamIn
  // counts just those two.
  rich.SetSel(4, 8);
  StreamSource source{"{\\rtf1 2 }"};
  EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&source), 0, ReadStreamSource};
  EXPECT_EQ(rich.StreamIn(SF_RTF | SFF_SELECTION, es), 2);
  CString text;
  rich.GetWindowText(text);
  EXPECT_EQ(text, CString(u"one 2 three"));
  rich.SetSel(0, 4);
  rich.Clear();
  rich.GetWindowText(text);
  EXPECT_EQ(text, CString(u"2 three"));
  // A failing callback stops the stream and says why; what came before it counts.
  StreamSource failing{"{\\rtf1 abcdefghijklmnopqrstuvwxyz}"};
  // Two calls of seven bytes get through, "{\rtf1 " and "abcdefg"; the third returns 99, so the
  // text ends at g.
  failing.failAt = 3;
  EDITSTREAM bad{reinterpret_cast<DWORD_PTR>(&failing), 0, ReadStreamSource};
  rich.StreamIn(SF_RTF, bad);
  EXPECT_EQ(bad.dwError, 99u);
  rich.GetWindowText(text);
  EXPECT_EQ(text, CString(u"abcdefg"));
  EXPECT_EQ(StreamedText(rich, "caf\xe9", SF_TEXT), u"caf\u00e9");
}

TEST_F(TextControlsTest, TheBrowserKeepsTheAddressItWasSentTo) {
  CWebBrowser2 browser;
  VARIANT address(u"C:\\pages\\index.html"), empty;
  // Without a window the address is not kept; the same call after Create is.
  browser.Navigate2(&address, &empty, &empty, &empty, &empty);
  EXPECT_TRUE(browser.GetLocationURL().IsEmpty());
  ASSERT_TRUE(browser.Create(u"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 10, 10), &parent, 501));
  browser.Navigate2(&address, &empty, &empty, &empty, &empty);
  EXPECT_EQ(browser.GetLocationURL(), CString(u"C:\\pages\\index.html"));
  VARIANT blank(u"about:blank");
  browser.Navigate2(&blank, &empty, &empty, &empty, &empty);
  EXPECT_EQ(browser.GetLocationURL(), CString(u"about:blank"));
  EXPECT_EQ(CWebBrowser2::GetClsid(), CString(u"{8856F961-340A-11D0-A96B-00C04FD705A2}"));
}

}  // namespace
