// The file window's scroll tip: its page carries both texts escaped, the
// window's text colour and two thirds of the window's width; it sits at the
// window's right edge, centred, at least 48 pixels high; its width follows a
// longer text at once but keeps its width for a text shorter by less than
// a third, and shrinks for one shorter by more; it paints its background
// from the window's colour.
#include <gtest/gtest.h>

#include <string>

#include "src/app/filewnd/VXFileWndScrollTip.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "testsupport/SurfacePixels.h"
#include "ui/WinUser.h"

using filewndtest::FileWndTest;

namespace {

class FileWndScrollTipTest : public FileWndTest {};

TEST_F(FileWndScrollTipTest, ThePageHoldsTheEscapedTextsInTheWindowsColourAndWidth) {
  auto window = MakeWindow();
  VXFileWnd::SSTip* tip = window->GetSSTip();
  ASSERT_NE(tip, nullptr);
  tip->SetColors(RGB(0x12, 0x34, 0x56), RGB(0, 0, 0));
  tip->SetText(CString(u"Row <3> & {b}"), CString(u"2026-12-31"));
  const std::string page = plat::ToUtf8(tip->GetPageText().GetString());
  EXPECT_NE(page.find("MaxWidth='400'"), std::string::npos) << page;  // two thirds of 600
  EXPECT_NE(page.find("Row &lt;3&gt; &amp; {b}"), std::string::npos) << page;
  EXPECT_NE(page.find(">2026-12-31<"), std::string::npos) << page;
  EXPECT_NE(page.find("Foreground='#123456'"), std::string::npos) << page;
  EXPECT_NE(page.find("TextAlignment='Right'"), std::string::npos) << page;
  EXPECT_EQ(page.find("{maxwidth}"), std::string::npos) << page;
  // The window's one-text form: the first line, then the rest.
  tip->SetText(CString(u"Group\nIMG_1.jpg"), true);
  const std::string split = plat::ToUtf8(tip->GetPageText().GetString());
  EXPECT_NE(split.find(">Group</TextBlock>"), std::string::npos) << split;
  EXPECT_NE(split.find(">IMG_1.jpg</TextBlock>"), std::string::npos) << split;

  CRect client;
  window->GetClientRect(&client);
  const CRect at = tip->GetTipRect();
  EXPECT_EQ(at.right, client.right - VXFileWnd::SSTip::kEdgeGap);
  EXPECT_GE(at.Height(), VXFileWnd::SSTip::kMinHeight);
  EXPECT_LE(std::abs((at.top + at.bottom) / 2 - (client.top + client.bottom) / 2), 1);
}

TEST_F(FileWndScrollTipTest, TheWidthShrinksOnlyForATextShorterByAThirdOrMore) {
  auto window = MakeWindow();
  VXFileWnd::SSTip* tip = window->GetSSTip();
  ASSERT_NE(tip, nullptr);
  tip->SetText(CString(u"MMMMMMMMMMMMMMMMMMMM"), CString(u""));
  const int wide = tip->Size().cx;
  ASSERT_GT(wide, 40);
  tip->SetText(CString(u"MMMMMMMMMMMMMMMM"), CString(u""));  // a fifth shorter: the width stays
  EXPECT_EQ(tip->Size().cx, wide);
  tip->SetText(CString(u"MMMMMMMMMM"), CString(u""));  // half as long: it shrinks
  const int narrow = tip->Size().cx;
  EXPECT_LT(narrow, wide);
  tip->SetText(CString(u"MMMMMMMMMMMMMMMMMMMMMMMMM"), CString(u""));  // longer: it grows at once
  EXPECT_GT(tip->Size().cx, wide);
}

TEST_F(FileWndScrollTipTest, TheTipPaintsFromTheBackgroundColour) {
  auto window = MakeWindow();
  VXFileWnd::SSTip* tip = window->GetSSTip();
  ASSERT_NE(tip, nullptr);
  tip->SetColors(RGB(255, 255, 255), RGB(0, 0, 160));
  tip->SetText(CString(u"Row"), CString(u"Date"));
  // The thumb drag shows it.
  window->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0);
  ASSERT_TRUE(tip->IsVisible());
  CWnd* tipWnd = tip->GetWnd();
  ASSERT_TRUE(tipWnd && tipWnd->m_hWnd);
  tipWnd->UpdateWindow();
  CRect inside;
  tipWnd->GetClientRect(&inside);
  // The gradient ends in the background colour at the bottom.
  EXPECT_EQ(testsupport::SurfacePixel(tipWnd->m_hWnd, POINT{1, inside.bottom - 1}),
            testsupport::SurfaceRgb(RGB(0, 0, 160)));
  window->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  EXPECT_FALSE(tip->IsVisible());
}

}  // namespace
