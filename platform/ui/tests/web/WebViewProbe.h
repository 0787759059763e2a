#pragma once
// A view that records its events in order, in a visible top-level window of
// its own, for the web view's tests, and their calls into its page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testsupport/HtmlPageCalls.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxHtml.h"
#include "win32/GlobalMemory.h"
#include "win32/Nls.h"
#include "win32/TextConv.h"
#include "xvfb/GuiLoopUntil.h"

namespace uiwebtest {

class ProbeHtmlView : public CHtmlView {
 public:
  // "before <url>", "navigated <url>", "complete <url>", "title <text>",
  // "new window".
  std::vector<std::string> events;
  // Addresses containing this text are cancelled in OnBeforeNavigate2.
  std::string cancelContaining;
  IDispatch* external = nullptr;

  void OnBeforeNavigate2(LPCWSTR url, DWORD, LPCWSTR, std::vector<BYTE>&, LPCWSTR, BOOL* cancel) override {
    const std::string address = plat::ToUtf8(url);
    events.push_back("before " + address);
    if (!cancelContaining.empty() && address.find(cancelContaining) != std::string::npos) *cancel = TRUE;
  }
  void OnNavigateComplete2(LPCWSTR url) override { events.push_back("navigated " + plat::ToUtf8(url)); }
  void OnDocumentComplete(LPCWSTR url) override { events.push_back("complete " + plat::ToUtf8(url)); }
  void OnTitleChange(LPCWSTR text) override { events.push_back("title " + plat::ToUtf8(text)); }
  // "new window"; every one is cancelled, so that no test hands an address
  // to the desktop's browser.
  void OnNewWindow2(LPDISPATCH*, BOOL* cancel) override {
    events.push_back("new window");
    *cancel = TRUE;
  }
  HRESULT OnGetExternal(LPDISPATCH* out) override {
    *out = external;
    if (!external) return S_FALSE;
    external->AddRef();
    return S_OK;
  }

  bool Has(const std::string& event) const {
    for (const std::string& e : events)
      if (e == event) return true;
    return false;
  }
  // Waits for the event.
  bool WaitFor(const std::string& event) {
    return uiqttest::GuiLoopUntil([&] { return Has(event); });
  }
};

// A visible top-level window with the view filling it.
class ProbeFrame {
 public:
  ProbeFrame() {
    m_frame =
        testsupport::MakeTestWindow(20, 20, 640, 480, nullptr, DefWindowProcW, WS_CAPTION | WS_THICKFRAME | WS_VISIBLE);
    EXPECT_TRUE(m_frame);
    CWnd* parent = CWnd::FromHandle(m_frame);
    EXPECT_TRUE(view.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), parent, 1000));
  }
  ~ProbeFrame() {
    view.DestroyWindow();
    DestroyWindow(m_frame);
  }
  ProbeFrame(const ProbeFrame&) = delete;
  ProbeFrame& operator=(const ProbeFrame&) = delete;

  // Writes the page into the folder, sends the view there and waits until
  // it is complete.
  bool Show(const testsupport::TestFolder& folder, const std::string& name, const std::string& html) {
    folder.Write(name, html);
    view.Navigate(plat::FromUtf8(folder.Posix(name)).c_str());
    return view.WaitFor("complete file://" + folder.Posix(name));
  }

  ProbeHtmlView view;

 private:
  HWND m_frame = nullptr;
};

// Loads the text into the view's document through its stream, as the
// program's HTML panels do.
inline void LoadTextThroughStream(CHtmlView& view, const std::string& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  ASSERT_TRUE(block);
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
  _com_ptr_t<IStream> held;
  held.Attach(stream);
  _com_ptr_t<IDispatch> document;
  document.Attach(view.GetHtmlDocument());
  ASSERT_TRUE(document);
  _com_ptr_t<IPersistStreamInit> persist = document;
  ASSERT_TRUE(persist);
  _com_ptr_t<IHTMLDocument2> html = document;
  ASSERT_TRUE(html);
  EXPECT_EQ(html->put_charset(CString(u"utf-8")), S_OK);
  EXPECT_EQ(persist->InitNew(), S_OK);
  EXPECT_EQ(persist->Load(stream), S_OK);
}

// The page's functions called as the program calls them, and their values
// as text (testsupport/HtmlPageCalls.h).
using testsupport::ScriptCall;
using testsupport::ScriptValueText;

// A file: address as the view reports it for a POSIX path.
inline std::string FileAddress(const std::string& posix) { return "file://" + posix; }

}  // namespace uiwebtest
