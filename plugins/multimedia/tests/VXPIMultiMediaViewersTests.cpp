/*
 * Checks the plug-in's viewer windows with real windows and files: which viewer class a format id
 * gets, how it is set up, and what it shows after a file is loaded, unloaded or cannot be read.
 * Some tests ask the plug-in for a viewer by id and own it; the others let a stage window
 * container choose one for a file they have just written. Text, colours and address are read from
 * the control inside the viewer. The host window must exist before either path, since it is the
 * parent in both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MultiMediaTestFiles.h"
#include "gdi/WinGdi.h"
#include "plugincore/StageWindowContainer.h"
#include "ui/AfxCtrls.h"

namespace {

class Viewers : public vxpimmtest::MultiMediaTest {
 protected:
  void SetUp() override {
    MultiMediaTest::SetUp();
    ASSERT_TRUE(host.Create(nullptr, u"host", 0, CRect(0, 0, 400, 300), nullptr, 0));
  }
  // A viewer of the plug-in, owned by the test.
  std::unique_ptr<VXPIStageWindow> Viewer(UINT formatId) {
    return std::unique_ptr<VXPIStageWindow>(plugIn->GetStageWindow(formatId, WS_CHILD | WS_VISIBLE, &host, 1002));
  }
  // Null when the viewer has no child with id 501.
  static HWND ControlOf(VXPIStageWindow* viewer) { return GetDlgItem(viewer->GetSafeHwnd(), 501); }
  static CString TextOf(HWND control) {
    CString text;
    // A handle without a permanent CWnd gives an empty string, just as an empty control does.
    // Tests that expect no text therefore see text in the same control first.
    if (CWnd* wnd = CWnd::FromHandlePermanent(control)) wnd->GetWindowText(text);
    return text;
  }
  static std::string ClassOf(VXPIStageWindow* viewer) { return viewer->GetRuntimeClass()->m_lpszClassName; }
  void WriteFile(const std::string& name, const std::string& bytes) { folder.root.Write(name, bytes); }
  // The container's current viewer after it loaded the file.
  VXPIStageWindow* Show(CStageWindowContainer& container, const std::string& name) {
    container.LoadFile(Win(name), 0, 0);
    return container.CurrentStageWindowForTesting();
  }

  // A test's local viewers and containers end before the fixture's members, so the parent outlives
  // its children.
  CWnd host;
};

TEST_F(Viewers, EachFormatIdGetsItsViewer) {
  struct Case {
    UINT id;
    const char* viewer;  // null: none
    int font;            // the code viewer's stock font
  };
  const Case cases[] = {
      {7000, "VXPIStageWindowCode", ANSI_FIXED_FONT}, {6800, "VXPIStageWindowCode", DEFAULT_GUI_FONT},
      {6900, "VXPIStageWindowRTF", 0},                {6000, "VXPIStageWindowIE", 0},
      {6200, "VXPIStageWindowIE", 0},                 {6400, "VXPIStageWindowIE", 0},
      {6500, "VXPIStageWindowIE", 0},                 {6600, "VXPIStageWindowIE", 0},
      {6700, "VXPIStageWindowIE", 0},                 {6100, nullptr, 0},
      {7001, nullptr, 0},                             {0, nullptr, 0},
  };
  // The low word is the horizontal base unit, and a horizontal dialog unit is a quarter of it.
  // With a base unit of 8 the tab stop may be off by 8 / 4 + 1 = 3 pixels.
  const int baseUnit = GetDialogBaseUnits() & 0xFFFF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto viewer = Viewer(c.id);
    if (!c.viewer) {
      EXPECT_EQ(viewer, nullptr);
      // Also shows that the viewer of an earlier row, made under the same id, took its window with
      // it when its pointer ended.
      EXPECT_EQ(GetDlgItem(host, 1002), nullptr);
      continue;
    }
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(ClassOf(viewer.get()), c.viewer);
    EXPECT_EQ(GetParent(viewer->GetSafeHwnd()), host.GetSafeHwnd());
    EXPECT_EQ(GetWindowLongPtrW(viewer->GetSafeHwnd(), GWLP_ID), 1002);
    EXPECT_NE(GetWindowLongPtrW(viewer->GetSafeHwnd(), GWL_STYLE) & WS_CLIPCHILDREN, 0);
    HWND control = ControlOf(viewer.get());
    ASSERT_NE(control, nullptr);
    // Only the code viewer's rows name a font, so the edit control's checks and the cast to CEdit
    // are kept to them.
    if (c.font) {
      HGDIOBJ font = GetStockObject(c.font);
      EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)), font);
      EXPECT_NE(GetWindowLongPtrW(control, GWL_STYLE) & ES_READONLY, 0);
      HDC dc = CreateCompatibleDC(nullptr);
      // Without this the metrics would be those of the font a new device context starts with.
      SelectObject(dc, font);
      TEXTMETRICW tm{};
      ASSERT_TRUE(GetTextMetricsW(dc, &tm));
      DeleteDC(dc);
      const auto stops = static_cast<CEdit*>(CWnd::FromHandlePermanent(control))->GetTabStopPixelsForTesting();
      ASSERT_EQ(stops.size(), 1u);
      // Four average characters, within the rounding through dialog units.
      EXPECT_NEAR(double(stops[0]), 4.0 * tm.tmAveCharWidth, baseUnit / 4.0 + 1.0);
    }
    // The control fills the viewer.
    viewer->MoveWindow(0, 0, 120, 80);
    // A client rectangle starts at 0, 0, so right and bottom are the control's inner width and
    // height.
    RECT r{};
    GetClientRect(control, &r);
    EXPECT_EQ(r.right, 120);
    EXPECT_EQ(r.bottom, 80);
  }
}

TEST_F(Viewers, TheCodeViewerShowsTextInEitherEncodingAndIsEmptyOtherwise) {
  WriteFile("utf8.cpp", "\xEF\xBB\xBFint caf\xC3\xA9 = 1;\r\n\treturn;");
  // The length is given because the text holds zero bytes: without it the string would end after
  // "A". 2 bytes of byte order mark and 5 characters of 2 bytes make 12. The literal is split
  // after \xFE because the A would otherwise be read as another hex digit.
  WriteFile("utf16.txt", std::string("\xFF\xFE" "A\0\xE9\0\r\0\n\0B\0", 12));
  CStageWindowContainer container;
  ASSERT_TRUE(container.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 7));
  VXPIStageWindow* code = Show(container, "utf8.cpp");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(ClassOf(code), "VXPIStageWindowCode");
  EXPECT_EQ(TextOf(ControlOf(code)), CString(u"int caf\u00e9 = 1;\r\n\treturn;"));
  VXPIStageWindow* text = Show(container, "utf16.txt");
  ASSERT_NE(text, nullptr);
  EXPECT_NE(text, code);  // 6800 has a viewer of its own
  EXPECT_EQ(TextOf(ControlOf(text)), CString(u"A\u00e9\r\nB"));
  // A file that cannot be read leaves the viewer empty.
  EXPECT_FALSE(text->LoadFile(Win("missing.txt"), 0));
  EXPECT_EQ(TextOf(ControlOf(text)), CString());
  // Loaded again so that the empty text below comes from UnloadFile and not from the failed load
  // above.
  EXPECT_TRUE(text->LoadFile(Win("utf16.txt"), 0));
  text->UnloadFile();
  EXPECT_EQ(TextOf(ControlOf(text)), CString());
}

TEST_F(Viewers, TheCodeViewersColoursFollowItsSettings) {
  auto viewer = Viewer(7000);
  ASSERT_NE(viewer, nullptr);
  HWND control = ControlOf(viewer.get());
  auto* edit = static_cast<CEdit*>(CWnd::FromHandlePermanent(control));
  viewer->SetForegroundColor(RGB(250, 240, 0));
  viewer->SetBackgroundColor(RGB(0, 0, 128));
  viewer->MoveWindow(0, 0, 50, 40);
  edit->UpdateWindow();
  CEdit::PaintColors colours = edit->LastPaintForTesting();
  EXPECT_EQ(colours.text, RGB(250, 240, 0));
  EXPECT_EQ(colours.background, RGB(0, 0, 128));
  EXPECT_EQ(colours.brush, RGB(0, 0, 128));
  // UpdateWindow paints only what is invalid, so the setter itself has to invalidate the control;
  // otherwise the last paint would still report the old blue.
  viewer->SetBackgroundColor(RGB(20, 200, 20));
  edit->UpdateWindow();
  colours = edit->LastPaintForTesting();
  EXPECT_EQ(colours.background, RGB(20, 200, 20));
  EXPECT_EQ(colours.brush, RGB(20, 200, 20));
}

TEST_F(Viewers, TheWebViewerGoesToTheFileAndToABlankPageOnUnload) {
  WriteFile("page.html", "<html><body>hello</body></html>");
  CStageWindowContainer container;
  ASSERT_TRUE(container.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 7));
  VXPIStageWindow* web = Show(container, "page.html");
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(ClassOf(web), "VXPIStageWindowIE");
  auto* browser = static_cast<CWebBrowser2*>(CWnd::FromHandlePermanent(ControlOf(web)));
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->GetLocationURL(), Win("page.html"));
  // The web viewer answers false even for a file that exists, so its result does not tell whether
  // the page was shown.
  EXPECT_FALSE(web->LoadFile(Win("page.html"), 0));
  // The browser pointer is used again afterwards: unloading must keep the control and only change
  // its page.
  container.Unload();
  EXPECT_EQ(browser->GetLocationURL(), CString(u"about:blank"));
}

TEST_F(Viewers, TheRtfViewerStreamsTheFileIn) {
  WriteFile("letter.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Dear Ann,\\par caf\\'e9 {\\b soon}.}");
  const size_t depth = 1000;
  // The z stands after all 1000 closing braces, so a reader that gives up at some depth or
  // miscounts the groups would lose "deep" or "z".
  WriteFile("deep.rtf", "{\\rtf1 a" + std::string(depth, '{') + "deep" + std::string(depth, '}') + "z}");
  CStageWindowContainer container;
  ASSERT_TRUE(container.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 7));
  VXPIStageWindow* rtf = Show(container, "letter.rtf");
  ASSERT_NE(rtf, nullptr);
  EXPECT_EQ(ClassOf(rtf), "VXPIStageWindowRTF");
  EXPECT_EQ(TextOf(ControlOf(rtf)), CString(u"Dear Ann,\r\ncaf\u00e9 soon."));
  // The same viewer serves both files, so the second text must replace the first and not follow
  // it.
  EXPECT_EQ(Show(container, "deep.rtf"), rtf);
  EXPECT_EQ(TextOf(ControlOf(rtf)), CString(u"adeepz"));
  // A file that cannot be opened leaves no earlier text behind.
  rtf->LoadFile(Win("missing.rtf"), 0);
  EXPECT_EQ(TextOf(ControlOf(rtf)), CString());
  rtf->LoadFile(Win("letter.rtf"), 0);
  rtf->UnloadFile();
  EXPECT_EQ(TextOf(ControlOf(rtf)), CString());
}

}  // namespace
