#pragma once
// A view that records its events in order, in a visible top-level window of
// its own, for the web view's tests; and the pictures their pages show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/TestWindow.h"
#include "ui/AfxHtml.h"
#include "win32/TextConv.h"
#include "xvfb/GuiLoopUntil.h"

namespace uiwebtest {

class ProbeHtmlView : public CHtmlView {
 public:
  // "before <url>", "navigated <url>", "complete <url>", "title <text>".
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
    m_frame = testsupport::MakeTestWindow(20, 20, 640, 480, nullptr, DefWindowProcW, WS_CAPTION | WS_THICKFRAME | WS_VISIBLE);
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

  ProbeHtmlView view;

 private:
  HWND m_frame = nullptr;
};

// A file: address as the view reports it for a POSIX path.
inline std::string FileAddress(const std::string& posix) { return "file://" + posix; }

}  // namespace uiwebtest
