// The HTML view's calls into its page against bare Qt WebEngine in the same
// run (ui/WebEngineAnchor.h): 1,000 calls, one after another, of a page
// function given a JSON text of 1 KB that answers the text changed, made as
// the program's HTML panels make them (the document's script object, the
// function's id by name, Invoke with DISPATCH_METHOD, the result as a
// VARIANT) against the same 1,000 calls made directly with
// QWebEnginePage::runJavaScript and a callback (goal: at most 1.5x). Three
// rounds of each, alternating; the medians are compared. On Qt's offscreen
// platform unless QT_QPA_PLATFORM names another. A whole-process program:
// it prints its measures and the ratio.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "bench/BenchRounds.h"
#include "ui/AfxHtml.h"
#include "ui/Gui.h"
#include "ui/WebEngineAnchor.h"
#include "ui/WinUser.h"
#include "win32/GlobalMemory.h"
#include "win32/Nls.h"

namespace {

constexpr int kWebBenchCalls = 1000;
constexpr int kWebBenchRounds = 3;
const char kWebBenchPage[] =
    "<html><body><script>function work(text) { var o = JSON.parse(text); o.seen = true; "
    "return JSON.stringify(o); }</script></body></html>";

class WebBenchView final : public CHtmlView {
 public:
  bool complete = false;
  void OnDocumentComplete(LPCWSTR) override { complete = true; }
};

// A JSON text of about 1 KB.
std::string WebBenchJson() {
  std::string json = "{\"id\":1,\"items\":[";
  for (int i = 0; json.size() < 1000; ++i)
    json += (i ? ",\"" : "\"") + std::string("item number ") + std::to_string(i) + "\"";
  return json + "]}";
}

bool WebBenchLoop(bool& until) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);  // wakes the loop to look again
  MSG msg{};
  while (!until && std::chrono::steady_clock::now() < end && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(nullptr, timer);
  return until;
}

bool WebBenchLoad(WebBenchView& view) {
  const std::string text = kWebBenchPage;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size());
  std::copy(text.begin(), text.end(), static_cast<char*>(GlobalLock(block)));
  GlobalUnlock(block);
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK) return false;
  _com_ptr_t<IStream> held;
  held.Attach(stream);
  _com_ptr_t<IDispatch> document;
  document.Attach(view.GetHtmlDocument());
  _com_ptr_t<IPersistStreamInit> persist = document;
  if (!persist || persist->Load(stream) != S_OK) return false;
  return WebBenchLoop(view.complete);
}

// One call as the program makes it; false when it fails or answers no text.
bool WebBenchCall(CHtmlView& view, const CString& json) {
  _com_ptr_t<IDispatch> document;
  document.Attach(view.GetHtmlDocument());
  _com_ptr_t<IHTMLDocument2> html = document;
  _com_ptr_t<IDispatch> script;
  if (!html || html->get_Script(&script) != S_OK) return false;
  std::u16string name = u"work";
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  if (script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id) != S_OK) return false;
  VARIANT argument(json), result;
  DISPPARAMS params{&argument, nullptr, 1, 0};
  if (script->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr) != S_OK)
    return false;
  return result.vt == VT_BSTR && result.ToString().GetLength() > json.GetLength();
}

double WebBenchOursMillis(CHtmlView& view, const CString& json) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kWebBenchCalls; ++i)
    if (!WebBenchCall(view, json)) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const std::string json = WebBenchJson();
  const CString wide(std::u16string(json.begin(), json.end()));
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"OrvWebBenchFrame";
  RegisterClassW(&wc);
  HWND top = CreateWindowExW(0, u"OrvWebBenchFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                             nullptr, nullptr);
  int status = 0;
  {
    WebBenchView view;
    if (!top || !view.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), CWnd::FromHandle(top), 1) ||
        !WebBenchLoad(view)) {
      std::fprintf(stderr, "web_bench: the view's page did not load\n");
      status = 1;
    } else {
      std::vector<double> ours, bare;
      for (int round = 0; round < kWebBenchRounds && status == 0; ++round) {
        ours.push_back(WebBenchOursMillis(view, wide));
        bare.push_back(plat::ui::AnchorPageCallsMillis(kWebBenchPage, "work", json, kWebBenchCalls));
        if (ours.back() < 0 || bare.back() < 0) status = 1;
      }
      if (status == 0) {
        const double o = bench_tools::MedianOf(ours), b = bench_tools::MedianOf(bare);
        std::printf(
            "%d calls of a page function with a JSON text of %zu bytes, median of %d rounds: "
            "%.1f ms through the document's script object, %.1f ms with runJavaScript and a callback: "
            "%.2fx (goal: at most 1.5)\n",
            kWebBenchCalls, json.size(), kWebBenchRounds, o, b, o / b);
      } else {
        std::fprintf(stderr, "web_bench: a call failed\n");
      }
    }
    view.DestroyWindow();
  }
  if (top) DestroyWindow(top);
  plat::ui::StopGui();
  return status;
}
