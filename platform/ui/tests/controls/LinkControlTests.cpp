// The link control ("SysLink") without a screen: it shows its text without
// the link markup and keeps the markup as its window text, also after
// WM_SETTEXT; a click tells the parent NM_CLICK with the link's index, id
// and href, and a text without a link tells nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ControlViews.h"
#include "testsupport/TestWindow.h"
#include "ui/CommonCtrls.h"
#include "ui/Mouse.h"

namespace {

struct LinkClick {
  UINT_PTR idFrom;
  UINT code;
  int link;
  std::u16string id, url;
};

std::vector<LinkClick>& LinkClicks() {
  static std::vector<LinkClick> clicks;
  return clicks;
}

LRESULT CALLBACK LinkParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY) {
    const auto* link = reinterpret_cast<const NMLINK*>(lParam);
    LinkClicks().push_back({link->hdr.idFrom, link->hdr.code, link->item.iLink, link->item.szID, link->item.szUrl});
    EXPECT_EQ(static_cast<UINT_PTR>(wParam), link->hdr.idFrom);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::u16string LinkWindowText(HWND hwnd) { return plat::ui::controls::ControlText(hwnd); }

std::u16string LinkShownText(HWND hwnd) {
  plat::ui::controls::StaticView view;
  EXPECT_TRUE(plat::ui::controls::GetStaticView(hwnd, &view));
  return view.text;
}

TEST(LinkControl, ShowsTheTextWithoutMarkupAndTellsTheClickedLink) {
  LinkClicks().clear();
  HWND parent = testsupport::MakeTestWindow(0, 0, 300, 200, nullptr, LinkParentProc);
  ASSERT_NE(parent, nullptr);
  const std::u16string markup = u"Private data.\r\nPlease follow <a href=\"https://example.org/p\" id=\"privacy\">this "
                                u"link</a> for our policy.";
  HWND link = CreateWindowExW(0, WC_LINK, markup.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 200, 40, parent,
                              reinterpret_cast<HMENU>(1005), nullptr, nullptr);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(LinkShownText(link), u"Private data.\r\nPlease follow this link for our policy.");
  EXPECT_EQ(LinkWindowText(link), markup);

  SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_EQ(LinkClicks().size(), 1u);
  EXPECT_EQ(LinkClicks()[0].idFrom, 1005u);
  EXPECT_EQ(LinkClicks()[0].code, static_cast<UINT>(NM_CLICK));
  EXPECT_EQ(LinkClicks()[0].link, 0);
  EXPECT_EQ(LinkClicks()[0].id, u"privacy");
  EXPECT_EQ(LinkClicks()[0].url, u"https://example.org/p");

  // A new text: a bare link, then none at all.
  SetWindowTextW(link, u"<a>here</a> or not");
  EXPECT_EQ(LinkShownText(link), u"here or not");
  EXPECT_EQ(LinkWindowText(link), u"<a>here</a> or not");
  SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_EQ(LinkClicks().size(), 2u);
  EXPECT_EQ(LinkClicks()[1].id, u"");
  EXPECT_EQ(LinkClicks()[1].url, u"");
  SetWindowTextW(link, u"a < b and <b>bold</b>");
  EXPECT_EQ(LinkShownText(link), u"a < b and <b>bold</b>");
  SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(LinkClicks().size(), 2u);
  DestroyWindow(parent);
}

}  // namespace
