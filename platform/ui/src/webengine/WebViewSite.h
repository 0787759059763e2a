#pragma once
// The web engine's module (BrowserEngine.h): one browser page in a window of
// the browser's class, the toolkit's web view filling the window's widget,
// the documents the program gave it, and the calls between the program and
// the page. Everything here runs on the GUI thread.
//
// Documents of the program's own are served under the scheme "orvida-doc"
// with the site's random token as host, which is their origin:
//   orvida-doc://<token>/file/<POSIX path>         a file, or the text from
//                                                  memory whose base it is
//   orvida-doc://<token>/http/<host>/<path>        (https too) the text from
//                                                  memory with a web base;
//                                                  everything else there goes
//                                                  to the web address
//   orvida-doc://<token>/res/<name>                an RT_HTML resource
//   orvida-doc://<token>/blank/                    a text without a base
//   orvida-doc://<token>/.external?h=H&k=K&n=NAME&a=JSON
//                                                  a call of the page's
//                                                  window.external (H 0) or
//                                                  of an object it was
//                                                  handed (H its number): K
//                                                  c a call, g a look, v a
//                                                  read, p a write
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/ComPtr.h"
#include "web/BrowserEngine.h"

class QJsonValue;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineUrlRequestJob;
class QWebEngineView;
class QWidget;

namespace plat::ui::web {

inline constexpr char kWebDocumentScheme[] = "orvida-doc";

class WebViewPage;

class WebViewSite final : public BrowserPage {
 public:
  explicit WebViewSite(HWND hwnd);
  ~WebViewSite() override;
  WebViewSite(const WebViewSite&) = delete;
  WebViewSite& operator=(const WebViewSite&) = delete;

  // The site of a browser's window, or null.
  static WebViewSite* Of(HWND hwnd);
  // The site whose token a document address of ours names, or null.
  static WebViewSite* OfToken(const QString& token);

  HWND Window() const { return m_hwnd; }
  // Whether the page is on the screen (a GUI runs on this thread).
  bool OnScreen() const override { return !m_page.isNull(); }
  // The view that hears the events (null for the wrapper's window).
  CHtmlView* owner = nullptr;
  void SetOwner(CHtmlView* view) override { owner = view; }
  std::map<std::u16string, VARIANT>& Properties() override { return m_properties; }

  // ---- navigation
  bool Navigate(const CString& address) override;
  bool NavigateToResource(HMODULE module, const CString& name) override;
  // The text becomes the document, based on the location shown now.
  void LoadText(std::string utf8);
  void Stop() override;
  void Refresh() override;
  void GoBack() override;
  void GoForward() override;
  CString Location() const override;
  CString Title() const override;
  bool Busy() const override { return m_loading; }
  READYSTATE ReadyState() const override;
  void SetZoomPercent(int percent) override;
  int ZoomPercent() const override;
  IDispatch* Document() override;
  void SetLocalPreview() override;
  bool IsLocalPreview() const { return m_localPreview; }

  // ---- calls into the page
  // Runs the script and waits (the thread's queue moving) for its value,
  // at most limitMs.
  enum class ScriptWait { Answered, TimedOut, Quit, PageGone };
  ScriptWait RunScript(const QString& script, DWORD limitMs, QVariant* value);

  // ---- the program's documents (the scheme's handler)
  void Serve(QWebEngineUrlRequestJob* job);
  // The document address of ours for a location, and back.
  QUrl DocumentUrl(const QString& kindAndPath) const;
  QString Origin() const;

  // ---- the page's events (WebViewPage)
  bool BeforeNavigate(const QUrl& url, bool mainFrame);
  void NewWindowRequested(const QUrl& url);
  // Whether the browser shows its own context menu for what lies under the
  // mouse (CONTEXT_MENU_...) at the screen point.
  bool ShowsContextMenu(DWORD kind, POINT screen);

  // ---- the objects the page was handed, numbered from 1 for it and held
  // until the next document starts loading
  // The object's number, the same for the same object; 0 once the document
  // holds the owner's m_nPageObjectLimit of them.
  int PageObjectHandle(IDispatch* object);
  // The object of the number, or null.
  IDispatch* PageObject(int handle) const;

  bool SendKeyForTesting(int key, const std::u16string& text) override;
  bool SendRightClickForTesting(POINT at) override;
  int ContextMenuRequestsForTesting() const override { return m_contextMenuRequests; }

 private:
  void Load(const QUrl& url);
  void LoadStarted();
  void LoadFinished(const QUrl& url, bool ok, bool stopped);
  void SupersedeRefused(const QUrl& next);
  void ServeExternalCall(QWebEngineUrlRequestJob* job);
  void ServeDocument(QWebEngineUrlRequestJob* job, const QString& path);
  CString LocationOf(const QUrl& url) const;

  HWND m_hwnd;
  std::map<std::u16string, VARIANT> m_properties;
  // Each object with its identity (its IUnknown, stable while it is held).
  std::vector<std::pair<IUnknown*, _com_ptr_t<IDispatch>>> m_pageObjects;
  QString m_token;
  QPointer<QWebEngineView> m_view;
  QPointer<WebViewPage> m_page;
  bool m_loading = false;
  bool m_everLoaded = false;
  bool m_localPreview = false;
  int m_contextMenuRequests = 0;
  // The page's main-frame navigations the program refused whose end has
  // not been told, before and since the program's last load.
  QList<QUrl> m_refused;
  QList<QUrl> m_refusedBeforeLoad;
  // The text from memory and the path of ours it is served at.
  QString m_textPath;
  std::shared_ptr<const std::string> m_text;
  HMODULE m_resourceModule = nullptr;
  // Off the screen nothing loads: the location is the last one asked for.
  CString m_locationOffScreen = CString(u"about:blank");
};

// A call of the page's window.external (handle 0) or of an object the page
// was handed: the kind ('c' a call, 'v' a read, 'p' a write of its one
// argument, 'g' a look at a member: read when the object's type says it is
// a property), the name and its arguments as a JSON array, an object given
// back as {"\u0001o": handle}. The answer is the JSON object {"v": result},
// {"o": handle} for an object, {"f": 1} for a look at a method, {"m": 1} for
// a look at a member of an object that tells nothing of its members, or
// {"e": text}.
std::string CallExternal(WebViewSite& site, int handle, char kind, const QString& name,
                         const QByteArray& jsonArguments);

// The page's script object of a site's document (PageScript.cpp).
IDispatch* MakePageScript(HWND hwnd);
// The document object of a site (HtmlDocument.cpp).
IDispatch* MakeHtmlDocument(HWND hwnd);

// ---- values between the program and pages (ScriptValues.cpp)
// A VARIANT as a JSON value's text; objects' JSON text stays a string.
std::string ScriptJsonOf(const VARIANT& value);
// A JSON value (from the page) as a VARIANT: strings, numbers (32-bit
// integers as VT_I4, the rest VT_R8), booleans, null; arrays and objects as
// their JSON text.
VARIANT ScriptVariantOf(const QJsonValue& value);
QString ScriptString(const CString& text);
CString ScriptCString(const QString& text);

// The engine the module's entry answers (WebEngineProcess.cpp).
class WebBrowserEngine final : public BrowserEngine {
 public:
  BrowserPage* MakePage(HWND hwnd) override;
  std::vector<std::u16string> CloseContextMenuForTesting() override;
};

// The context menu open now closed, the texts of its items (CloseContextMenuForTesting).
std::vector<std::u16string> CloseWebViewContextMenu();

// The profile every page of the process shares (WebEngineProcess.cpp): off
// the record, the program's scheme, no plug-ins, downloads refused. Each
// site holds it from its page's making until its page is gone.
QWebEngineProfile* AcquireWebViewProfile();
void ReleaseWebViewProfile();

}  // namespace plat::ui::web
