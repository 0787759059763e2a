// The HTML view and the browser control's wrapper where no GUI runs (a
// program that links the web view but never starts the GUI): their windows
// are made, nothing loads, and each keeps the location it was sent to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/TestFolder.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxHtml.h"
#include "win32/Resource.h"
#include "win32/TextConv.h"

namespace {

TEST(HtmlViewOffScreen, KeepsTheLocationItWasSentTo) {
  testsupport::TestFolder folder;
  const std::string html = "<html></html>";
  plat::RegisterResource(nullptr, 91, RT_HTML, std::vector<BYTE>(html.begin(), html.end()));
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"", 0, CRect(0, 0, 100, 100), nullptr, 0));
  CHtmlView view;
  ASSERT_TRUE(view.Create(nullptr, u"", WS_CHILD, CRect(0, 0, 100, 100), &parent, 1));
  EXPECT_EQ(plat::ToUtf8(view.GetLocationURL().GetString()), "about:blank");
  view.Navigate(folder.Win(u"page.html").c_str());
  EXPECT_EQ(plat::ToUtf8(view.GetLocationURL().GetString()), "file://" + folder.Posix("page.html"));
  EXPECT_TRUE(view.LoadFromResource(91));
  EXPECT_EQ(plat::ToUtf8(view.GetLocationURL().GetString()), "res://#91");
  view.Navigate(u"https://example.org/map.html");
  EXPECT_EQ(plat::ToUtf8(view.GetLocationURL().GetString()), "https://example.org/map.html");
  EXPECT_FALSE(view.GetBusy());
  _com_ptr_t<IDispatch> document;
  document.Attach(view.GetHtmlDocument());
  EXPECT_TRUE(document);

  CWebBrowser2 browser;
  ASSERT_TRUE(browser.Create(u"", WS_CHILD, CRect(0, 0, 100, 100), &parent, 2));
  VARIANT address(CString(u"C:\\pages\\kept.html"));
  browser.Navigate2(&address, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(plat::ToUtf8(browser.GetLocationURL().GetString()), "C:\\pages\\kept.html");
}

}  // namespace
