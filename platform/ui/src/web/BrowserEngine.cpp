// The view's half of the browser (BrowserEngine.h): the browser's window
// class (registered as the library loads, so that the wrapper CWebBrowser2
// finds it), the pages of its windows, the opening of the engine's module on
// the first window, and the test hooks that reach a page.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <memory>
#include <string>
#include <unordered_map>

#include "controls/WebBrowserWindow.h"
#include "ui/Gui.h"
#include "ui/HtmlViewTesting.h"
#include "web/BrowserEngine.h"
#include "web/WebViewTesting.h"
#include "win32/Module.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

// The toolkit's setter of its shared OpenGL context (exported by QtGui for
// its own modules, declared in no public header).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace plat::ui::web {
namespace {

// The engine draws through the toolkit's shared OpenGL context, which the
// application makes as it starts only when its flag is set before it exists:
// every start would then make one (on X, with the driver's libraries), though
// few sessions show pages. So it is made here, as the first browser window
// of the GUI thread is made, before the engine makes its page. A context that cannot be made (no OpenGL on the
// platform) is still the shared one, as the engine expects one to be there.
void BrowserEngineShareOpenGLContext() {
  if (!QCoreApplication::instance() || QOpenGLContext::globalShareContext()) return;
  // Kept for the process, as the toolkit keeps the one it makes itself.
  auto* context = new QOpenGLContext;
  context->setFormat(QSurfaceFormat::defaultFormat());
  context->create();
  qt_gl_set_global_share_context(context);
}

// The module beside this library, as the program's build and installation
// lay them out; a Windows path, since that is what LoadLibraryW takes.
std::u16string BrowserEngineModulePath() {
  Dl_info self{};
  if (::dladdr(reinterpret_cast<void*>(&BrowserEngineModulePath), &self) == 0 || !self.dli_fname) return {};
  std::string folder = self.dli_fname;
  folder.erase(folder.rfind('/') + 1);
  const auto windows = plat::ToWindowsPath(folder);
  return windows ? *windows + kBrowserEngineModuleName : std::u16string();
}

BrowserEngine* BrowserEngineOpen() {
  const std::u16string path = BrowserEngineModulePath();
  // Never freed: the engine's threads and its clean-up outlive any page.
  HMODULE module = path.empty() ? nullptr : LoadLibraryW(path.c_str());
  auto entry = module ? reinterpret_cast<BrowserEngineEntry>(GetProcAddress(module, kBrowserEngineEntryName)) : nullptr;
  BrowserEngine* engine = entry ? entry(kBrowserEngineVersion) : nullptr;
  if (!engine)
    std::fprintf(stderr, "The web engine's module %s could not be used (error %u): pages show nothing\n",
                 plat::ToUtf8(path.c_str()).c_str(), static_cast<unsigned>(GetLastError()));
  return engine;
}

BrowserEngine* BrowserEngineOnce() {
  static BrowserEngine* const engine = BrowserEngineOpen();
  return engine;
}

std::unordered_map<HWND, std::unique_ptr<BrowserPage>>& BrowserPages() {
  static std::unordered_map<HWND, std::unique_ptr<BrowserPage>> pages;
  return pages;
}

LRESULT CALLBACK BrowserWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    // Only a window of the GUI thread shows a page; the first may come
    // after windows made elsewhere have opened the engine.
    if (IsGuiThread()) BrowserEngineShareOpenGLContext();
    if (BrowserEngine* engine = BrowserEngineOnce())
      if (BrowserPage* page = engine->MakePage(hwnd)) BrowserPages()[hwnd].reset(page);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    // Out of the table first: the page's end may run the loop, and a call
    // meanwhile finds no page.
    auto it = BrowserPages().find(hwnd);
    if (it != BrowserPages().end()) {
      std::unique_ptr<BrowserPage> page = std::move(it->second);
      BrowserPages().erase(it);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  BrowserPage* page = BrowserPageOf(hwnd);
  if (page && message == controls::WebBrowserNavigateMessage() && lParam) {
    page->Navigate(*reinterpret_cast<const CString*>(lParam));
    return TRUE;
  }
  // Off the screen the wrapper keeps its address itself.
  if (page && page->OnScreen() && message == controls::WebBrowserLocationMessage() && lParam) {
    *reinterpret_cast<CString*>(lParam) = page->Location();
    return TRUE;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool BrowserWindowRegisterClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = BrowserWindowProc;
  wc.lpszClassName = controls::kWebBrowserWindowClass;
  RegisterClassW(&wc);
  return true;
}

const bool kBrowserWindowClassReady = BrowserWindowRegisterClass();

// The engine's variables, set as this library loads, before main and any
// thread: the engine starts long after the program's other threads run, and
// a setenv of a new name then grows the array of variables, moving and
// freeing it under their getenv. Chromium's sandbox does not start for root,
// and the engine takes that switch only from the environment; the engine
// itself sets Mesa's force_s3tc_enable as it starts, which, the name being
// there already, replaces an entry in place.
bool BrowserEngineVariables() {
  if (::geteuid() == 0 && !::getenv("QTWEBENGINE_DISABLE_SANDBOX")) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  if (!::getenv("force_s3tc_enable")) ::setenv("force_s3tc_enable", "true", 1);
  return true;
}

const bool kBrowserEngineVariablesReady = BrowserEngineVariables();

}  // namespace

BrowserPage* BrowserPageOf(HWND hwnd) {
  auto it = BrowserPages().find(hwnd);
  return it == BrowserPages().end() ? nullptr : it->second.get();
}

// ---- test hooks

bool SendKeyToPageForTesting(HWND hwnd, int key, const std::u16string& text) {
  BrowserPage* page = BrowserPageOf(hwnd);
  return page && page->SendKeyForTesting(key, text);
}

bool SendRightClickToPageForTesting(HWND hwnd, POINT at) {
  BrowserPage* page = BrowserPageOf(hwnd);
  return page && page->SendRightClickForTesting(at);
}

int ContextMenuRequestsForTesting(HWND hwnd) {
  BrowserPage* page = BrowserPageOf(hwnd);
  return page ? page->ContextMenuRequestsForTesting() : 0;
}

std::vector<std::u16string> CloseContextMenuForTesting() {
  // Without a page made the engine was never opened, and no menu is open.
  return BrowserPages().empty() ? std::vector<std::u16string>() : BrowserEngineOnce()->CloseContextMenuForTesting();
}

}  // namespace plat::ui::web
