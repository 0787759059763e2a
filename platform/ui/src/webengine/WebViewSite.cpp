// The site of one browser page (WebViewSite.h): the view in the window's
// widget, navigation and its events, the program's documents under its own
// scheme, and the wait for the page's answers.
#include "webengine/WebViewSite.h"

#include <stdio.h>

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QMenu>
#include <QMouseEvent>
#include <QUrlQuery>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>
#include <chrono>
#include <random>
#include <unordered_map>

#include "qt/GuiQt.h"
#include "ui/Gui.h"
#include "user/PreTranslate.h"
#include "win32/Paths.h"
#include "win32/Resource.h"
#include "win32/WinThread.h"

namespace plat::ui::web {

// The page: its navigations and new windows are the site's to decide.
class WebViewPage final : public QWebEnginePage {
 public:
  WebViewPage(QWebEngineProfile* profile, WebViewSite* site) : QWebEnginePage(profile), m_site(site) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    // A preview goes only where the program sends it: a link, a form or a
    // refresh of the page's own is refused.
    if (m_site->IsLocalPreview() && isMainFrame && type != NavigationTypeTyped && type != NavigationTypeReload)
      return false;
    qt::GuiHandlerScope scope;
    return m_site->BeforeNavigate(url, isMainFrame);
  }
  QWebEnginePage* createWindow(WebWindowType) override;

 private:
  WebViewSite* m_site;
};

namespace {

// What the request's point lies over, as the browser's kinds name it; an
// editable place first, since selected text in an edit is still the edit's.
DWORD WebViewContextMenuKind(const QWebEngineContextMenuRequest& request) {
  if (request.isContentEditable()) return CONTEXT_MENU_CONTROL;
  if (!request.selectedText().isEmpty()) return CONTEXT_MENU_TEXTSELECT;
  if (request.mediaType() == QWebEngineContextMenuRequest::MediaTypeImage) return CONTEXT_MENU_IMAGE;
  if (!request.linkUrl().isEmpty()) return CONTEXT_MENU_ANCHOR;
  return CONTEXT_MENU_DEFAULT;
}

// The web view whose context menus the site's view decides on.
class WebViewWidget final : public QWebEngineView {
 public:
  explicit WebViewWidget(HWND site) : m_site(site) {}

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    WebViewSite* site = WebViewSite::Of(m_site);
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    const QPoint global = event->globalPos();
    if (site && request && !site->ShowsContextMenu(WebViewContextMenuKind(*request), POINT{global.x(), global.y()})) {
      event->accept();
      return;
    }
    QWebEngineView::contextMenuEvent(event);
  }

 private:
  HWND m_site;
};

std::unordered_map<HWND, WebViewSite*>& WebViewSites() {
  static std::unordered_map<HWND, WebViewSite*> sites;
  return sites;
}

QString WebViewToken() {
  std::random_device random;
  QString token;
  for (int i = 0; i < 4; ++i) token += QString::number(random(), 16).rightJustified(8, u'0');
  return token;
}

// A page the engine asks for when the page opens a window: it lives until
// it learns the first address, which goes to the site, and then goes.
class WebViewNewWindowPage final : public QWebEnginePage {
 public:
  WebViewNewWindowPage(QWebEngineProfile* profile, HWND site) : QWebEnginePage(profile), m_site(site) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (!m_told) {
      m_told = true;
      qt::GuiHandlerScope scope;
      if (WebViewSite* site = WebViewSite::Of(m_site)) site->NewWindowRequested(url);
      deleteLater();
    }
    return false;
  }

 private:
  HWND m_site;
  bool m_told = false;
};

// A preview's requests: the program's own documents (the file and what
// lies beside it) and what the engine makes itself (data and blob
// addresses, its PDF viewer's pages); anything else, every web address
// included, is blocked before it is sent.
class WebViewPreviewGuard final : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QString scheme = info.requestUrl().scheme();
    static const QStringList allowed = {QString::fromLatin1(kWebDocumentScheme), QStringLiteral("data"),
                                        QStringLiteral("blob"), QStringLiteral("about"),
                                        QStringLiteral("chrome-extension"), QStringLiteral("chrome")};
    if (!allowed.contains(scheme, Qt::CaseInsensitive)) info.block(true);
  }
};

// window.external in the documents of the site's own origin; every access
// is a synchronous request to the program. A member of an object whose type
// the program knows is read at once when it is a property and gives a
// function when it is a method. A member of window.external, or of an
// object that tells nothing of its members, is called when the page calls
// it and read when the page uses it as a value or reaches through it
// (external.Application.Version): until then it is not known which it is.
// An object the program hands out goes back to the program as its number.
QString WebViewExternalScript(const QString& origin) {
  return QStringLiteral(
             "(function(){var origin='%1';if(location.origin!==origin)return;"
             "function req(h,k,name,args){var x=new XMLHttpRequest();"
             "x.open('GET',origin+'/.external?h='+h+'&k='+k+'&n='+encodeURIComponent(name)+'&a='+"
             "encodeURIComponent(JSON.stringify(args)),false);x.send();"
             "var r=JSON.parse(x.responseText);if('e' in r)throw new Error(r.e);"
             "if('o' in r)return obj(r.o);"
             "if('f' in r)return function(){return req(h,'c',name,Array.prototype.slice.call(arguments));};"
             "if('m' in r)return member(h,name);"
             "return r.v;}"
             "function skip(name){return typeof name!=='string'||name==='then';}"
             "function obj(h){return new Proxy({},{get:function(t,name){"
             "if(name==='toJSON')return function(){return {'\u0001o':h};};"
             "if(skip(name))return undefined;return req(h,'g',name,[]);},"
             "set:function(t,name,v){if(skip(name))return false;req(h,'p',name,[v]);return true;}});}"
             "function member(h,name){var got=false,v;"
             "function value(){if(!got){v=req(h,'v',name,[]);got=true;}return v;}"
             "return new Proxy(function(){},{"
             "apply:function(t,self,args){return req(h,'c',name,Array.prototype.slice.call(args));},"
             "get:function(t,key){if(key==='apply'||key==='call'||key==='bind')return Function.prototype[key];"
             "if(key===Symbol.toPrimitive)return function(){var x=value();"
             "return x!==null&&typeof x==='object'?String(x):x;};"
             "if(skip(key))return undefined;var x=value();return x==null?undefined:x[key];},"
             "set:function(t,key,val){var x=value();if(x==null)return false;x[key]=val;return true;}});}"
             "var ext=new Proxy({},{get:function(t,name){if(skip(name))return undefined;return member(0,name);},"
             "set:function(t,name,v){if(skip(name))return false;req(0,'p',name,[v]);return true;}});"
             "Object.defineProperty(window,'external',{value:ext,configurable:false,writable:false});})();")
      .arg(origin);
}

bool WebViewIsWeb(const QString& address) {
  return address.startsWith(u"http://", Qt::CaseInsensitive) || address.startsWith(u"https://", Qt::CaseInsensitive);
}

void WebViewReplyBytes(QWebEngineUrlRequestJob* job, const QByteArray& type, QByteArray bytes) {
  auto* buffer = new QBuffer(job);
  buffer->setData(std::move(bytes));
  buffer->open(QIODevice::ReadOnly);
  job->reply(type, buffer);
}

QByteArray WebViewMimeOf(const QString& name) {
  const QString mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
  return mime == u"text/html" ? QByteArrayLiteral("text/html;charset=utf-8") : mime.toUtf8();
}

}  // namespace

QWebEnginePage* WebViewPage::createWindow(WebWindowType) {
  if (m_site->IsLocalPreview()) return nullptr;
  return new WebViewNewWindowPage(profile(), m_site->Window());
}

WebViewSite::WebViewSite(HWND hwnd) : m_hwnd(hwnd), m_token(WebViewToken()) {
  WebViewSites()[hwnd] = this;
  if (!IsGuiThread()) return;
  auto* view = new WebViewWidget(hwnd);
  if (!qt::HostWidgetInWindow(hwnd, view)) {
    delete view;
    return;
  }
  m_view = view;
  m_page = new WebViewPage(AcquireWebViewProfile(), this);
  QWebEngineScript external;
  external.setName(QStringLiteral("orvida-external"));
  external.setInjectionPoint(QWebEngineScript::DocumentCreation);
  external.setWorldId(QWebEngineScript::MainWorld);
  external.setRunsOnSubFrames(true);
  external.setSourceCode(WebViewExternalScript(Origin()));
  m_page->scripts().insert(external);
  // Each load's events name its address: the end of a link the view
  // refused is told apart from the end of what loads after it.
  QObject::connect(m_page, &QWebEnginePage::loadingChanged, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
      LoadStarted();
    else
      LoadFinished(info.url(), info.status() == QWebEngineLoadingInfo::LoadSucceededStatus,
                   info.status() == QWebEngineLoadingInfo::LoadStoppedStatus);
  });
  QObject::connect(m_page, &QWebEnginePage::titleChanged, [this](const QString& title) {
    qt::GuiHandlerScope scope;
    // Until the document names itself its title is its address, which the
    // program knows by its location only.
    const bool address = title == m_page->url().toString() || title == m_page->url().toString(QUrl::RemoveScheme);
    if (owner) owner->OnTitleChange(address ? Location() : ScriptCString(title));
  });
  view->setPage(m_page);
}

WebViewSite::~WebViewSite() {
  WebViewSites().erase(m_hwnd);
  if (!m_page) return;
  QObject::disconnect(m_page, nullptr, nullptr, nullptr);
  qt::HostWidgetInWindow(m_hwnd, nullptr);
  // The view first: it still shows the page while it goes.
  delete m_view.data();
  delete m_page.data();
  ReleaseWebViewProfile();
}

void WebViewSite::SetLocalPreview() {
  m_localPreview = true;
  if (!m_page) return;
  QWebEngineSettings* settings = m_page->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  // The engine's PDF viewer is one of its plug-ins (no others are installed).
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
  m_page->setUrlRequestInterceptor(new WebViewPreviewGuard(m_page));
}

WebViewSite* WebViewSite::Of(HWND hwnd) {
  auto it = WebViewSites().find(hwnd);
  return it == WebViewSites().end() ? nullptr : it->second;
}

WebViewSite* WebViewSite::OfToken(const QString& token) {
  for (const auto& [hwnd, site] : WebViewSites())
    if (site->m_token == token) return site;
  return nullptr;
}

QString WebViewSite::Origin() const {
  return QString::fromLatin1(kWebDocumentScheme) + QStringLiteral("://") + m_token;
}

QUrl WebViewSite::DocumentUrl(const QString& kindAndPath) const {
  QUrl url;
  url.setScheme(QString::fromLatin1(kWebDocumentScheme));
  url.setHost(m_token);
  url.setPath(kindAndPath);
  return url;
}

// ---- navigation

bool WebViewSite::Navigate(const CString& address) {
  const QString text = ScriptString(address);
  QUrl target;
  if (text.compare(u"about:blank", Qt::CaseInsensitive) == 0) {
    target = QUrl(QStringLiteral("about:blank"));
  } else if (WebViewIsWeb(text)) {
    target = QUrl(text);
  } else if (text.startsWith(u"file:", Qt::CaseInsensitive)) {
    const QUrl file(text);
    if (!file.isLocalFile()) return false;
    target = DocumentUrl(QStringLiteral("/file") + file.toLocalFile());
  } else {
    const auto posix = plat::ToPosixPath(std::u16string_view(address.GetString(), address.GetLength()));
    if (!posix) return false;
    target = DocumentUrl(QStringLiteral("/file") + QString::fromStdString(*posix));
  }
  if (!target.isValid()) return false;
  m_text.reset();
  m_textPath.clear();
  Load(target);
  return true;
}

bool WebViewSite::NavigateToResource(HMODULE module, const CString& name) {
  if (!FindResourceW(module, name.GetString(), RT_HTML)) return false;
  m_resourceModule = module;
  m_text.reset();
  m_textPath.clear();
  Load(DocumentUrl(QStringLiteral("/res/") + ScriptString(name)));
  return true;
}

void WebViewSite::LoadText(std::string utf8) {
  const QUrl now = m_page ? m_page->url() : QUrl();
  QString path = QStringLiteral("/blank/");
  if (now.scheme() == QLatin1String(kWebDocumentScheme) && now.host() == m_token && !now.path().startsWith(u"/res/"))
    path = now.path();
  else if (now.isLocalFile())
    path = QStringLiteral("/file") + now.toLocalFile();
  else if (now.scheme() == u"http" || now.scheme() == u"https")
    path = u'/' + now.scheme() + u'/' + now.host() + (now.port() > 0 ? u':' + QString::number(now.port()) : QString()) +
           now.path();
  m_textPath = path;
  m_text = std::make_shared<const std::string>(std::move(utf8));
  Load(DocumentUrl(path));
}

void WebViewSite::Load(const QUrl& url) {
  if (!m_page) {
    m_locationOffScreen = LocationOf(url);
    return;
  }
  // Loading from now on: the engine tells only later, and a call into the
  // page meanwhile would reach the document that is going.
  m_loading = true;
  SupersedeRefused(url);
  m_page->load(url);
}

void WebViewSite::SupersedeRefused(const QUrl& next) {
  // The links refused until now end, if the engine tells it at all, while
  // the program's next load goes on.
  for (const QUrl& refused : m_refused)
    if (refused != next) m_refusedBeforeLoad.append(refused);
  m_refused.clear();
}

void WebViewSite::Stop() {
  if (m_page) m_page->triggerAction(QWebEnginePage::Stop);
}
void WebViewSite::Refresh() {
  if (!m_page) return;
  SupersedeRefused(QUrl());
  m_page->triggerAction(QWebEnginePage::Reload);
}
void WebViewSite::GoBack() {
  if (!m_page) return;
  SupersedeRefused(QUrl());
  m_page->triggerAction(QWebEnginePage::Back);
}
void WebViewSite::GoForward() {
  if (!m_page) return;
  SupersedeRefused(QUrl());
  m_page->triggerAction(QWebEnginePage::Forward);
}

CString WebViewSite::Location() const { return m_page ? LocationOf(m_page->url()) : m_locationOffScreen; }

CString WebViewSite::Title() const { return m_page ? ScriptCString(m_page->title()) : CString(); }

READYSTATE WebViewSite::ReadyState() const {
  if (m_loading) return READYSTATE_LOADING;
  return m_everLoaded ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
}

void WebViewSite::SetZoomPercent(int percent) {
  if (m_page) m_page->setZoomFactor(percent / 100.0);
}

int WebViewSite::ZoomPercent() const { return m_page ? static_cast<int>(m_page->zoomFactor() * 100.0 + 0.5) : 100; }

CString WebViewSite::LocationOf(const QUrl& url) const {
  if (url.isEmpty()) return CString(u"about:blank");
  if (url.scheme() != QLatin1String(kWebDocumentScheme) || url.host() != m_token)
    return ScriptCString(url.toString(QUrl::FullyEncoded));
  const QString path = url.path();
  if (path.startsWith(u"/file/")) return ScriptCString(QUrl::fromLocalFile(path.mid(5)).toString(QUrl::FullyEncoded));
  if (path.startsWith(u"/res/")) return ScriptCString(QStringLiteral("res://") + path.mid(5));
  for (const char* web : {"http", "https"}) {
    const QString prefix = u'/' + QString::fromLatin1(web) + u'/';
    if (path.startsWith(prefix)) {
      const QUrl address(QString::fromLatin1(web) + QStringLiteral("://") + path.mid(prefix.size()));
      return ScriptCString(address.toString(QUrl::FullyEncoded));
    }
  }
  return CString(u"about:blank");
}

// ---- events

void WebViewSite::LoadStarted() {
  m_loading = true;
  // The document that was handed them goes.
  m_pageObjects.clear();
}

int WebViewSite::PageObjectHandle(IDispatch* object) {
  IUnknown* identity = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity)
    return 0;
  identity->Release();  // the object is held below or already
  for (size_t i = 0; i < m_pageObjects.size(); ++i)
    if (m_pageObjects[i].first == identity) return static_cast<int>(i) + 1;
  // A page that asks for objects in a loop would hold them without end.
  if (m_pageObjects.size() >= (owner ? owner->m_nPageObjectLimit : 0)) return 0;
  m_pageObjects.emplace_back(identity, _com_ptr_t<IDispatch>(object));
  return static_cast<int>(m_pageObjects.size());
}

IDispatch* WebViewSite::PageObject(int handle) const {
  if (handle < 1 || static_cast<size_t>(handle) > m_pageObjects.size()) return nullptr;
  return m_pageObjects[static_cast<size_t>(handle) - 1].second;
}

void WebViewSite::LoadFinished(const QUrl& url, bool ok, bool stopped) {
  // A refused link may end after the program has sent the view elsewhere:
  // the engine tells its stop late, and the load the program began goes on.
  if (stopped && m_refusedBeforeLoad.contains(url)) {
    m_refusedBeforeLoad.removeAll(url);
    return;
  }
  // Whatever loaded has ended, and the refused links with it.
  m_refused.clear();
  m_refusedBeforeLoad.clear();
  m_loading = false;
  m_everLoaded = true;
  if (!owner) return;
  qt::GuiHandlerScope scope;
  const CString location = Location();
  // The handlers may destroy the view's window, and this site with it.
  const HWND hwnd = m_hwnd;
  CHtmlView* view = owner;
  view->OnNavigateComplete2(location);
  if (ok && Of(hwnd) == this) view->OnDocumentComplete(location);
}

bool WebViewSite::BeforeNavigate(const QUrl& url, bool mainFrame) {
  if (!owner) return true;
  BOOL cancel = FALSE;
  std::vector<BYTE> posted;
  owner->OnBeforeNavigate2(LocationOf(url), 0, u"", posted, u"", &cancel);
  // The document shown stays, and it is not loading any more.
  if (cancel && mainFrame) {
    m_loading = false;
    m_refused.append(url);
  }
  return !cancel;
}

void WebViewSite::NewWindowRequested(const QUrl& url) {
  BOOL cancel = FALSE;
  LPDISPATCH window = nullptr;
  if (owner) owner->OnNewWindow2(&window, &cancel);
  if (window) window->Release();
  // Only web addresses leave the program: a page may not make the desktop
  // open local files or the program's own documents.
  if (!cancel && (url.scheme() == u"http" || url.scheme() == u"https")) QDesktopServices::openUrl(url);
}

bool WebViewSite::ShowsContextMenu(DWORD kind, POINT screen) {
  ++m_contextMenuRequests;
  if (!owner) return true;
  qt::GuiHandlerScope scope;
  return owner->OnShowContextMenu(kind, &screen, nullptr, nullptr) != S_OK;
}

// ---- waiting for the page

namespace {
struct WebViewScriptAnswer {
  bool done = false;
  QVariant value;
};
}  // namespace

WebViewSite::ScriptWait WebViewSite::RunScript(const QString& script, DWORD limitMs, QVariant* value) {
  if (!m_page) return ScriptWait::PageGone;
  auto answer = std::make_shared<WebViewScriptAnswer>();
  const HWND hwnd = m_hwnd;
  m_page->runJavaScript(script, QWebEngineScript::MainWorld, [answer, hwnd](const QVariant& result) {
    answer->value = result;
    answer->done = true;
    // Wakes the loop below, which waits for messages.
    PostMessageW(hwnd, WM_NULL, 0, 0);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!answer->done) {
    if (!IsWindow(hwnd)) return ScriptWait::PageGone;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ScriptWait::TimedOut;
    const UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(left.count()), nullptr);
    MSG msg{};
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    KillTimer(nullptr, timer);
    if (got == 0) {
      // The quit belongs to the loop outside this one.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return ScriptWait::Quit;
    }
    if (got < 0) return ScriptWait::PageGone;
    if (msg.message == WM_TIMER && !msg.hwnd && msg.wParam == timer) continue;
    // As the thread's own pump: the windows' and the thread's hot keys first.
    if (detail::PreTranslateThroughWindows(&msg)) continue;
    if (CWinThread* thread = AfxGetThread(); thread && thread->PreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  *value = answer->value;
  return ScriptWait::Answered;
}

// ---- the program's documents

void WebViewSite::Serve(QWebEngineUrlRequestJob* job) {
  const QString initiator = job->initiator().toString(QUrl::FullyEncoded);
  const QString path = job->requestUrl().path();
  if (path == u"/.external") {
    // Only the site's own documents reach the program.
    if (initiator != Origin()) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    ServeExternalCall(job);
    return;
  }
  // The program's navigations have no initiator; a page of another origin
  // may not read or open the site's documents.
  if (!initiator.isEmpty() && initiator != Origin()) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  ServeDocument(job, path);
}

void WebViewSite::ServeDocument(QWebEngineUrlRequestJob* job, const QString& path) {
  if (m_text && path == m_textPath) {
    WebViewReplyBytes(job, QByteArrayLiteral("text/html;charset=utf-8"), QByteArray::fromStdString(*m_text));
    return;
  }
  if (path.startsWith(u"/file/")) {
    const QString file = path.mid(5);
    if (!QFileInfo(file).isFile()) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* device = new QFile(file, job);
    if (!device->open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    job->reply(WebViewMimeOf(file), device);
    return;
  }
  if (path.startsWith(u"/res/")) {
    const CString name = ScriptCString(path.mid(5));
    HRSRC found = FindResourceW(m_resourceModule, name.GetString(), RT_HTML);
    const void* bytes = found ? LockResource(LoadResource(m_resourceModule, found)) : nullptr;
    if (!bytes) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    const auto size = static_cast<qsizetype>(SizeofResource(m_resourceModule, found));
    WebViewReplyBytes(job, name.Find(u'.') >= 0 ? WebViewMimeOf(path.mid(5)) : "text/html;charset=utf-8",
                      QByteArray(static_cast<const char*>(bytes), size));
    return;
  }
  for (const char* web : {"http", "https"}) {
    const QString prefix = u'/' + QString::fromLatin1(web) + u'/';
    if (path.startsWith(prefix)) {
      // What a text with a web base links to lies on the web.
      QUrl address(QString::fromLatin1(web) + QStringLiteral("://") + path.mid(prefix.size()));
      address.setQuery(job->requestUrl().query());
      job->redirect(address);
      return;
    }
  }
  job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

void WebViewSite::ServeExternalCall(QWebEngineUrlRequestJob* job) {
  const QUrlQuery query(job->requestUrl());
  const QString name = query.queryItemValue(QStringLiteral("n"), QUrl::FullyDecoded);
  const QByteArray arguments = query.queryItemValue(QStringLiteral("a"), QUrl::FullyDecoded).toUtf8();
  bool number = false;
  const int handle = query.queryItemValue(QStringLiteral("h")).toInt(&number);
  const QString kind = query.queryItemValue(QStringLiteral("k"));
  qt::GuiHandlerScope scope;
  const std::string answer =
      CallExternal(*this, number ? handle : -1, kind.size() == 1 ? static_cast<char>(kind[0].toLatin1()) : 0, name,
                   arguments);
  WebViewReplyBytes(job, QByteArrayLiteral("application/json"), QByteArray::fromStdString(answer));
}

IDispatch* WebViewSite::Document() { return MakeHtmlDocument(m_hwnd); }

// ---- test hooks

bool WebViewSite::SendKeyForTesting(int key, const std::u16string& text) {
  QWidget* page = m_view ? m_view->focusProxy() : nullptr;
  if (!page) return false;
  const QString typed = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, key, Qt::NoModifier, typed);
    QApplication::sendEvent(page, &event);
  }
  return true;
}

bool WebViewSite::SendRightClickForTesting(POINT at) {
  QWidget* page = m_view ? m_view->focusProxy() : nullptr;
  if (!page) return false;
  const QPointF local(at.x, at.y);
  const QPointF global = page->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(page, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(page, &release);
  return true;
}

std::vector<std::u16string> CloseWebViewContextMenu() {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return {};
  std::vector<std::u16string> items;
  for (const QAction* action : menu->actions())
    if (!action->isSeparator()) items.push_back(action->text().toStdU16String());
  menu->close();
  return items;
}

}  // namespace plat::ui::web
