// The HTML view on an X server with pages the tests write: a file page and
// a 5 MB page from memory load with their events in order, the memory page
// resolving a relative picture against its base, a file's or a web
// address's (an HTTP server of the test's on 127.0.0.1); a page shows the
// files beside it but reads none as data; OnBeforeNavigate2 cancels
// a link or lets it go; GetLocationURL follows every kind of address and
// goes back, forward and again through the history; the
// optical zoom changes the page's zoom; a window the page opens is offered
// to OnNewWindow2; and the wrapper of the browser control shows its page in
// the same view.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/HttpPeer.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxCtrls.h"
#include "web/WebViewProbe.h"
#include "web/WebViewProcess.h"
#include "win32/Resource.h"

namespace uiwebtest {
namespace {

// A 1 x 1 PNG picture, red.
const unsigned char kNavigationPictureBytes[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
    0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9,
    0xfe, 0x92, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// The length is passed along because the bytes contain zeros: built from the pointer alone, the
// string would end at the first of them.
const std::string kNavigationPicture(reinterpret_cast<const char*>(kNavigationPictureBytes),
                                     sizeof kNavigationPictureBytes);

TEST_F(WebViewProcess, AFilePageAndAFiveMegabytePageFromMemoryLoadWithTheirEvents) {
  if (!StartWebViewProcess()) return;
  // Declared before the frame, so the view is destroyed first and never outlives the folder object
  // its page came from.
  testsupport::TestFolder folder;
  folder.Write("page.html", "<html><head><title>File page</title></head><body>file</body></html>");
  // The file page does not use the picture. It lies here for the text loaded from memory further
  // down, which names it by a relative address.
  folder.Write("pic.png", kNavigationPicture);
  const std::string page = FileAddress(folder.Posix("page.html"));
  ProbeFrame frame;
  frame.view.Navigate2(plat::FromUtf8(folder.Posix("page.html").insert(0, "file://")).c_str());
  // WaitFor compares whole event strings, so this also checks the exact spelling of the address in
  // the event.
  ASSERT_TRUE(frame.view.WaitFor("complete " + page));
  // The titles come as the engine learns them, between the others.
  const std::vector<std::string> fileEvents{"before " + page, "navigated " + page, "complete " + page};
  std::vector<std::string> seen;
  // A rfind from position 0 is a test for the prefix "title ". With those events and the ones for
  // about:blank left out, the comparison below is exact: a repeated, missing or reordered event
  // fails it.
  for (const std::string& e : frame.view.events)
    if (e.find("about:blank") == std::string::npos && e.rfind("title ", 0) != 0) seen.push_back(e);
  EXPECT_EQ(seen, fileEvents);
  EXPECT_TRUE(frame.view.Has("title File page"));
  EXPECT_EQ(plat::ToUtf8(frame.view.GetLocationURL().GetString()), page);
  EXPECT_EQ(plat::ToUtf8(frame.view.GetLocationName().GetString()), "File page");
  EXPECT_FALSE(frame.view.GetBusy());
  EXPECT_EQ(frame.view.GetReadyState(), READYSTATE_COMPLETE);

  // Far past what a data address holds; the picture is found beside the
  // page the text is based on, and its size is written into the title.
  std::string text = "<html><body><p>" + std::string(5 * 1024 * 1024, 'x') + "</p>";
  // The title is set only in the picture's onload, so one event proves both halves: naturalWidth
  // is 1 for the 1 x 1 picture, and the paragraph, the body's first child, holds 5 * 1024 * 1024 =
  // 5242880 characters. A text cut short would give a smaller number, and a picture that was not
  // found would give no title.
  text +=
      "<img src='pic.png' onload=\"document.title='picture '+this.naturalWidth+' text '+"
      "document.body.firstChild.textContent.length\"></body></html>";
  // The text from memory completes under the same address as the file page. Without the clearing,
  // the wait for "complete" below would be met by the event of the first load.
  frame.view.events.clear();
  LoadTextThroughStream(frame.view, text);
  ASSERT_TRUE(frame.view.WaitFor("title picture 1 text 5242880"));
  ASSERT_TRUE(frame.view.WaitFor("complete " + page));
  EXPECT_EQ(plat::ToUtf8(frame.view.GetLocationURL().GetString()), page);
}

TEST_F(WebViewProcess, ATextFromMemoryBasedOnAWebAddressFindsItsPicturesThere) {
  // The relative address tiles/pic.png, taken against /maps/page.html, gives /maps/tiles/pic.png.
  // Taken against the server's root it would be /tiles/pic.png, which gets the 404; onload would
  // then never run and the wait for the title would fail.
  nettest::HttpPeer server([](const nettest::Request& r) {
    if (r.path == "/maps/page.html") return nettest::Response("200 OK", "Content-Type: text/html\r\n", "<html></html>");
    if (r.path == "/maps/tiles/pic.png")
      return nettest::Response("200 OK", "Content-Type: image/png\r\n", kNavigationPicture);
    return nettest::Response("404 Not Found", "", "");
  });
  if (!StartWebViewProcess()) return;
  const std::string page = server.Url("/maps/page.html");
  ProbeFrame frame;
  frame.view.Navigate(plat::FromUtf8(page).c_str());
  ASSERT_TRUE(frame.view.WaitFor("complete " + page));
  // Drops the first load's events, so that what is waited for next can only come from the text.
  frame.view.events.clear();
  LoadTextThroughStream(frame.view,
                        "<html><body><img src='tiles/pic.png' onload=\"document.title='tile '+"
                        "this.naturalWidth\"></body></html>");
  ASSERT_TRUE(frame.view.WaitFor("title tile 1"));
  EXPECT_EQ(plat::ToUtf8(frame.view.GetLocationURL().GetString()), page);
}

TEST_F(WebViewProcess, APageShowsTheFilesBesideItButReadsNoFileAsData) {
  if (!StartWebViewProcess()) return;
  testsupport::TestFolder folder;
  folder.Write("pic.png", kNavigationPicture);
  folder.Write("secret.txt", "not for pages");
  ProbeFrame frame;
  ASSERT_TRUE(frame.Show(folder, "reader.html",
                         "<html><body><img src='pic.png' onload=\"document.title='shown '+this.naturalWidth\">"
                         "<script>function read(name) { try { var x = new XMLHttpRequest(); x.open('GET', name, false);"
                         "x.send(); return 'read ' + x.responseText; } catch (e) { return 'refused'; } }</script>"
                         "</body></html>"));
  // The picture comes first: once it has shown, the folder is known to be within the page's reach,
  // and the refusal below is not just a wrong base address.
  ASSERT_TRUE(frame.view.WaitFor("title shown 1"));
  VARIANT result;
  // The request is synchronous (the false given to open), so the script returns its outcome
  // directly. Any answer, even an empty one, would come back with "read " in front; only an
  // exception gives "refused".
  EXPECT_EQ(ScriptCall(frame.view, u"read", {VARIANT(u"secret.txt")}, &result), S_OK);
  EXPECT_EQ(ScriptValueText(result), "string refused");
}

TEST_F(WebViewProcess, BeforeNavigate2CancelsALinkOrLetsItGo) {
  if (!StartWebViewProcess()) return;
  testsupport::TestFolder folder;
  // The link is followed once the page has loaded, as a user's click is.
  folder.Write("first.html",
               "<html><body><a id='l' href='second.html'>next</a>"
               "<script>function follow() { document.getElementById('l').click(); return 1; }</script>"
               "</body></html>");
  folder.Write("second.html", "<html><body>second</body></html>");
  folder.Write("third.html", "<html><body>third</body></html>");
  const std::string first = FileAddress(folder.Posix("first.html"));
  const std::string second = FileAddress(folder.Posix("second.html"));
  const std::string third = FileAddress(folder.Posix("third.html"));
  struct Case {
    bool cancel;
    std::string shownAfterTheLink;
  };
  // Each case gets a frame of its own, so the events and the history of the cancelled case cannot
  // satisfy the waits of the other.
  for (const Case& c : {Case{true, first}, Case{false, second}}) {
    SCOPED_TRACE(c.cancel ? "cancelled" : "let go");
    ProbeFrame frame;
    // Lists the events so far for a failure message; the assertions call it only when they fail.
    auto seen = [&] {
      std::string all;
      for (const std::string& e : frame.view.events) all += "\n  " + e;
      return "events:" + all;
    };
    // The text is looked for anywhere in the address. An empty one turns cancelling off, which
    // OnBeforeNavigate2 checks first, since a search for an empty string would match every
    // address.
    frame.view.cancelContaining = c.cancel ? "second" : "";
    frame.view.Navigate(folder.Win(u"first.html").c_str());
    ASSERT_TRUE(frame.view.WaitFor("complete " + first)) << seen();
    VARIANT result;
    ASSERT_EQ(ScriptCall(frame.view, u"follow", {}, &result), S_OK) << seen();
    // The event is due in both cases, because the probe records the address before it decides
    // whether to cancel.
    ASSERT_TRUE(frame.view.WaitFor("before " + second)) << seen();
    // When the link is let go, the location is read only after the second page is complete, not
    // while it is still on its way.
    if (!c.cancel) {
      ASSERT_TRUE(frame.view.WaitFor("complete " + second)) << seen();
    }
    EXPECT_EQ(plat::ToUtf8(frame.view.GetLocationURL().GetString()), c.shownAfterTheLink);
    // A cancelled link leaves nothing behind: the next page is the next thing.
    frame.view.Navigate(folder.Win(u"third.html").c_str());
    ASSERT_TRUE(frame.view.WaitFor("complete " + third)) << seen();
    // That an event never came cannot be waited for. The third page's completion marks the point
    // by which the second's would have been recorded, had the link been followed.
    EXPECT_EQ(frame.view.Has("complete " + second), !c.cancel) << seen();
  }
}

TEST_F(WebViewProcess, GetLocationURLFollowsEveryKindOfAddress) {
  if (!StartWebViewProcess()) return;
  testsupport::TestFolder folder;
  folder.Write("a page.html", "<html><body>a</body></html>");
  const std::string html = "<html><body>resource</body></html>";
  plat::RegisterResource(nullptr, 77, RT_HTML, std::vector<BYTE>(html.begin(), html.end()));
  // The folder holds "a page.html" with a space. The Windows path is given with the space, and the
  // view is expected to report it as %20.
  const std::string spaced = "file://" + folder.Posix().string() + "/a%20page.html";
  ProbeFrame frame;
  struct Case {
    const char* what;
    std::function<void(CHtmlView&)> go;
    std::string location;
  };
  // The cases run in this order in one view. The first and third end at the same address, with
  // about:blank between them, so the third has to be a real change of page.
  const std::vector<Case> cases{
      {"a Windows path", [&](CHtmlView& v) { v.Navigate(folder.Win(u"a page.html").c_str()); }, spaced},
      {"about:blank", [](CHtmlView& v) { v.Navigate(u"about:blank"); }, "about:blank"},
      {"a file: address", [&](CHtmlView& v) { v.Navigate2(plat::FromUtf8(spaced).c_str()); }, spaced},
      {"a resource", [](CHtmlView& v) { EXPECT_TRUE(v.LoadFromResource(77)); }, "res://#77"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Needed for the third case, whose "complete" event reads exactly like that of the first.
    frame.view.events.clear();
    c.go(frame.view);
    ASSERT_TRUE(frame.view.WaitFor("complete " + c.location));
    EXPECT_EQ(plat::ToUtf8(frame.view.GetLocationURL().GetString()), c.location);
  }
  // Only number 77 was registered, so loading 78 has to report failure.
  EXPECT_FALSE(frame.view.LoadFromResource(78));
}

TEST_F(WebViewProcess, BackForwardAndRefreshGoThroughTheHistory) {
  if (!StartWebViewProcess()) return;
  testsupport::TestFolder folder;
  ProbeFrame frame;
  ASSERT_TRUE(frame.Show(folder, "one.html", "<html><head><title>one</title></head></html>"));
  // The second Show leaves the history at one, two with the view on two, which is where the steps
  // below start.
  ASSERT_TRUE(frame.Show(folder, "two.html", "<html><head><title>two</title></head></html>"));
  const std::string one = FileAddress(folder.Posix("one.html")), two = FileAddress(folder.Posix("two.html"));
  struct Case {
    const char* what;
    void (CHtmlView::*step)();
    std::string location;
  };
  // The steps build on each other: back goes from two to one, forward returns to two, and refresh
  // stays there. Reordering them changes the expected locations.
  for (const Case& c : {Case{"back", &CHtmlView::GoBack, one}, Case{"forward", &CHtmlView::GoForward, two},
                        Case{"refresh", &CHtmlView::Refresh, two}}) {
    SCOPED_TRACE(c.what);
    // Both pages have already completed once in Show, so without this each wait would end before
    // its step had done anything.
    frame.view.events.clear();
    (frame.view.*c.step)();
    ASSERT_TRUE(frame.view.WaitFor("complete " + c.location));
    EXPECT_EQ(plat::ToUtf8(frame.view.GetLocationURL().GetString()), c.location);
    EXPECT_EQ(frame.view.GetLocationName(), c.location == one ? u"one" : u"two");
  }
}

TEST_F(WebViewProcess, TheOpticalZoomChangesThePagesZoom) {
  if (!StartWebViewProcess()) return;
  testsupport::TestFolder folder;
  ProbeFrame frame;
  ASSERT_TRUE(frame.Show(folder, "zoom.html",
                         "<html><body><script>function ratio() { return Math.round(window.devicePixelRatio * 100); }"
                         "</script></body></html>"));
  // A failed call becomes the text "failed" instead of ending the test, so the loop below can keep
  // asking until the page answers.
  auto ratio = [&] {
    VARIANT result;
    return ScriptCall(frame.view, u"ratio", {}, &result) == S_OK ? ScriptValueText(result) : std::string("failed");
  };
  const std::string before = ratio();
  VARIANT zoom(static_cast<LONG>(150)), shown;
  // The zoom goes in as a LONG in percent. The page then sees a devicePixelRatio of 1.5, which
  // ratio() turns into 150, given a screen whose own scale is 1.
  EXPECT_EQ(frame.view.ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &zoom, &shown), S_OK);
  EXPECT_EQ(ScriptValueText(shown), "int 150");
  // The page learns its new zoom as the engine draws it again.
  EXPECT_TRUE(uiqttest::GuiLoopUntil([&] { return ratio() == "int 150"; })) << "before: " << before;
  VARIANT empty, asked;
  // An empty argument sets nothing and only asks for the current zoom.
  EXPECT_EQ(frame.view.ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &empty, &asked), S_OK);
  EXPECT_EQ(ScriptValueText(asked), "int 150");
  struct Case {
    OLECMDID command;
    VARIANT in;
    HRESULT hr;
  };
  for (const Case& c :
       {Case{OLECMDID_OPTICAL_ZOOM, VARIANT(static_cast<LONG>(5)), E_INVALIDARG},
        Case{OLECMDID_OPTICAL_ZOOM, VARIANT(u"150"), E_INVALIDARG}, Case{OLECMDID_PRINT, VARIANT(), E_NOTIMPL}}) {
    // The case is const, so its argument is copied into a variant whose address can be handed
    // over.
    VARIANT in = c.in;
    EXPECT_EQ(frame.view.ExecWB(c.command, OLECMDEXECOPT_DONTPROMPTUSER, &in, nullptr), c.hr);
  }
  // The refused commands have left the zoom as it was set.
  EXPECT_EQ(ratio(), "int 150");
}

TEST_F(WebViewProcess, AWindowThePageOpensIsOfferedToOnNewWindow2) {
  if (!StartWebViewProcess()) return;
  testsupport::TestFolder folder;
  ProbeFrame frame;
  ASSERT_TRUE(frame.Show(folder, "opener.html",
                         "<html><body><script>function openIt() { window.open('http://127.0.0.1:9/away.html'); "
                         "return true; }</script></body></html>"));
  VARIANT result;
  EXPECT_EQ(ScriptCall(frame.view, u"openIt", {}, &result), S_OK);
  // The probe cancels every new window, so the address given to window.open is never loaded; the
  // event alone shows the offer was made.
  EXPECT_TRUE(frame.view.WaitFor("new window"));
  // The page itself stays where it is.
  EXPECT_EQ(plat::ToUtf8(frame.view.GetLocationURL().GetString()), FileAddress(folder.Posix("opener.html")));
}

TEST_F(WebViewProcess, TheBrowserControlsWrapperShowsItsPageOnTheScreen) {
  if (!StartWebViewProcess()) return;
  testsupport::TestFolder folder;
  folder.Write("wrapped.html", "<html><body>wrapped</body></html>");
  HWND top =
      testsupport::MakeTestWindow(0, 0, 320, 240, nullptr, DefWindowProcW, WS_CAPTION | WS_THICKFRAME | WS_VISIBLE);
  CWebBrowser2 browser;
  ASSERT_TRUE(browser.Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 240), CWnd::FromHandle(top), 501));
  // Navigate2 of the wrapper takes its arguments as pointers to variants; the four that are not
  // used here are null.
  VARIANT address(CString(folder.Win(u"wrapped.html").c_str()));
  browser.Navigate2(&address, nullptr, nullptr, nullptr, nullptr);
  const std::string page = FileAddress(folder.Posix("wrapped.html"));
  // The wrapper records no events as the probe view does, so its location is polled. The path went
  // in as a Windows path, so the file: form expected here is not the argument handed straight
  // back. A failed wait is not fatal, and the windows below are still destroyed.
  EXPECT_TRUE(uiqttest::GuiLoopUntil([&] { return plat::ToUtf8(browser.GetLocationURL().GetString()) == page; }));
  // The child goes before its top-level window, the same order as in ProbeFrame's destructor.
  browser.DestroyWindow();
  DestroyWindow(top);
}

}  // namespace
}  // namespace uiwebtest
