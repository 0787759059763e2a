// The web engine's set-up for the process and the module's entry
// (BrowserEngine.h): the program's scheme is made known to the engine as the
// module loads, which is before the engine starts (the engine reads its
// schemes once, as its first profile is made); Chromium's sandbox is switched
// off only for root (it does not start for root), as orvuiweb loads;
// every page shares one profile off the record where pages read no local
// files as data.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "webengine/WebViewSite.h"

namespace plat::ui::web {
namespace {

void WebEngineRegisterScheme() {
  QWebEngineUrlScheme scheme(kWebDocumentScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // The program's documents may show local pictures and pages (file:), and
  // their calls to the program are same-origin requests.
  scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void WebEngineSandboxForRoot() {
  // The switch was set as the program loaded orvuiweb (BrowserEngine.cpp):
  // a setenv here would move the environment under the other threads' getenv.
  if (::geteuid() != 0) return;
  std::fprintf(stderr, "The web engine runs without Chromium's sandbox: the process runs as root\n");
}

class WebDocumentSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    WebViewSite* site = WebViewSite::OfToken(job->requestUrl().host());
    if (!site) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    site->Serve(job);
  }
};

// A page may show the files beside it (pictures, styles, scripts, frames)
// but not read files as data: a document shown from the user's folders
// would otherwise read every file of the user's under the program's origin.
class WebDocumentReadGuard final : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl& url = info.requestUrl();
    if (url.scheme() == QLatin1String(kWebDocumentScheme) &&
        info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeXhr && url.path().startsWith(u"/file/"))
      info.block(true);
  }
};

// Before the first page, which starts the engine: the module loads on the
// first browser window, and the toolkit's application may exist by then.
const bool kWebEngineSchemeReady = (WebEngineRegisterScheme(), true);

QWebEngineProfile* g_webViewProfile = nullptr;
int g_webViewProfileUsers = 0;

}  // namespace

BrowserPage* WebBrowserEngine::MakePage(HWND hwnd) { return new WebViewSite(hwnd); }

std::vector<std::u16string> WebBrowserEngine::CloseContextMenuForTesting() { return CloseWebViewContextMenu(); }

QWebEngineProfile* AcquireWebViewProfile() {
  ++g_webViewProfileUsers;
  if (g_webViewProfile) return g_webViewProfile;
  // Before the engine's first profile, which starts the engine.
  WebEngineSandboxForRoot();
  // No storage name: off the record, nothing of the pages stays on disk.
  g_webViewProfile = new QWebEngineProfile();
  g_webViewProfile->installUrlSchemeHandler(kWebDocumentScheme, new WebDocumentSchemeHandler(g_webViewProfile));
  g_webViewProfile->setUrlRequestInterceptor(new WebDocumentReadGuard(g_webViewProfile));
  QWebEngineSettings* settings = g_webViewProfile->settings();
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  QObject::connect(g_webViewProfile, &QWebEngineProfile::downloadRequested,
                   [](QWebEngineDownloadRequest* download) { download->cancel(); });
  return g_webViewProfile;
}

void ReleaseWebViewProfile() {
  // The profile goes with the last page, before the toolkit's application
  // and the engine's own clean-up can.
  if (--g_webViewProfileUsers > 0) return;
  delete g_webViewProfile;
  g_webViewProfile = nullptr;
}

}  // namespace plat::ui::web

extern "C" __attribute__((visibility("default"))) plat::ui::web::BrowserEngine* OrvidaBrowserEngine(unsigned version) {
  static plat::ui::web::WebBrowserEngine engine;
  return version == plat::ui::web::kBrowserEngineVersion ? &engine : nullptr;
}
