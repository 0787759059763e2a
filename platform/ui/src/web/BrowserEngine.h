#pragma once
// The browser view's two halves and the calls between them. The view's half
// (library orvuiweb: CHtmlView, the browser's window class, the wrapper's
// messages, the test hooks) loads nothing of the web engine, so every program
// that may show pages links it at no cost to its start. The engine's half
// (the module liborvuiwebengine.so beside orvuiweb, over Qt WebEngine) is
// opened on the first browser window the process makes and stays open: the
// engine cannot be unloaded. The module exports one entry, which answers the
// engine object for the interface version it was asked for; the view's half
// forwards every call of a window to the page the engine made for it.
//
// Threads: as the view's, the GUI thread (ui/AfxHtml.h). Error rule: a
// module that cannot be opened is logged once, and its windows are made but
// show nothing (their calls answer as a view without a page).
#include <map>
#include <string>
#include <vector>

#include "ui/AfxHtml.h"

namespace plat::ui::web {

// One browser window's page, made as the window is and deleted as it goes.
// Without a GUI on the thread nothing loads, and the location is the last
// one asked for.
class BrowserPage {
 public:
  virtual ~BrowserPage() = default;

  // The view that hears the page's events, or null (the wrapper's window).
  virtual void SetOwner(CHtmlView* owner) = 0;
  // The browser's named properties (CHtmlView::PutProperty).
  virtual std::map<std::u16string, VARIANT>& Properties() = 0;
  // Whether the page is on the screen.
  virtual bool OnScreen() const = 0;

  // An address as the program gives it (a Windows path, file:, http(s):,
  // about:blank); false for one that names nothing.
  virtual bool Navigate(const CString& address) = 0;
  virtual bool NavigateToResource(HMODULE module, const CString& name) = 0;
  virtual void Stop() = 0;
  virtual void Refresh() = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual CString Location() const = 0;
  virtual CString Title() const = 0;
  virtual bool Busy() const = 0;
  virtual READYSTATE ReadyState() const = 0;
  virtual void SetZoomPercent(int percent) = 0;
  virtual int ZoomPercent() const = 0;
  // The document (IHTMLDocument2 and IPersistStreamInit), with a reference
  // for the caller.
  virtual IDispatch* Document() = 0;
  // From now on the page runs no scripts, requests nothing but the
  // program's own documents, and neither navigates nor opens windows on
  // its own (CHtmlView::SetLocalPreview).
  virtual void SetLocalPreview() = 0;

  // ---- test hooks (HtmlViewTesting.h, WebViewTesting.h)
  virtual bool SendKeyForTesting(int key, const std::u16string& text) = 0;
  virtual bool SendRightClickForTesting(POINT at) = 0;
  virtual int ContextMenuRequestsForTesting() const = 0;
};

class BrowserEngine {
 public:
  // The page of a browser window being made (its WM_CREATE).
  virtual BrowserPage* MakePage(HWND hwnd) = 0;
  virtual std::vector<std::u16string> CloseContextMenuForTesting() = 0;

 protected:
  ~BrowserEngine() = default;
};

// The module's entry: the engine for this version of the classes above, or
// null for a version it does not know.
inline constexpr unsigned kBrowserEngineVersion = 2;
inline constexpr char kBrowserEngineEntryName[] = "OrvidaBrowserEngine";
using BrowserEngineEntry = BrowserEngine* (*)(unsigned version);
inline constexpr char16_t kBrowserEngineModuleName[] = u"liborvuiwebengine.so";

// The page of a browser window (the view's half keeps them), or null.
BrowserPage* BrowserPageOf(HWND hwnd);

}  // namespace plat::ui::web
