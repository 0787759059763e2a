// The server over civetweb's C interface: start from the option list with
// the start error told apart, handlers by path dispatched by method, the
// bound ports, and the access log written through civetweb's callback.
#include "web/HttpServer.h"

#include <civetweb.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "http/AccessLog.h"
#include "http/CivetConnection.h"
#include "http/ListeningPorts.h"

namespace web {

bool HttpHandler::handleGet(HttpServer*, HttpConnection*) { return false; }
bool HttpHandler::handlePost(HttpServer*, HttpConnection*) { return false; }
bool HttpHandler::handleHead(HttpServer*, HttpConnection*) { return false; }
bool HttpHandler::handlePut(HttpServer*, HttpConnection*) { return false; }
bool HttpHandler::handleDelete(HttpServer*, HttpConnection*) { return false; }
bool HttpHandler::handleOptions(HttpServer*, HttpConnection*) { return false; }
bool HttpHandler::handlePatch(HttpServer*, HttpConnection*) { return false; }
bool HttpHandler::handleOther(HttpServer*, HttpConnection*) { return false; }

class HttpServer::Impl {
 public:
  struct Route {
    HttpServer* server;
    HttpHandler* handler;
  };

  mg_context* context = nullptr;
  std::vector<ListeningEntry> listening;
  std::unique_ptr<AccessLog> accessLog;
  std::deque<Route> routes;  // stable addresses: civetweb holds them
  std::function<bool(HttpConnection&)> refusedReply;
  std::function<void()> workerBegins;
  std::function<void()> workerEnds;

  // What civetweb logs while it starts: the reason behind its short text.
  std::atomic<bool> starting{false};
  std::mutex startLogLock;
  std::vector<std::string> startLog;

  ~Impl() {
    if (!context) return;
    // The listener is knocked on until the stop is through: a knock before
    // it has seen the stop only hands a worker a closed connection.
    std::vector<ListeningEntry> bound = listening;
    mg_server_port ports[64];
    const int count = mg_get_server_ports(context, 64, ports);
    bound.resize(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) bound[static_cast<size_t>(i)].port = ports[i].port;
    std::mutex knockLock;
    std::condition_variable knockWake;
    bool stopped = false;
    std::thread knocker([&] {
      std::unique_lock<std::mutex> lock(knockLock);
      while (!stopped) {
        KnockOnListeningPorts(bound);
        knockWake.wait_for(lock, std::chrono::milliseconds(20), [&] { return stopped; });
      }
    });
    mg_stop(context);
    {
      std::lock_guard<std::mutex> lock(knockLock);
      stopped = true;
    }
    knockWake.notify_all();
    knocker.join();
  }
};

namespace {

using HttpServerMember = bool (HttpHandler::*)(HttpServer*, HttpConnection*);

struct HttpServerMethod {
  const char* name;
  HttpServerMember member;
};

constexpr HttpServerMethod kHttpServerMethods[] = {
    {"GET", &HttpHandler::handleGet},         {"POST", &HttpHandler::handlePost},
    {"HEAD", &HttpHandler::handleHead},       {"PUT", &HttpHandler::handlePut},
    {"DELETE", &HttpHandler::handleDelete},   {"OPTIONS", &HttpHandler::handleOptions},
    {"PATCH", &HttpHandler::handlePatch},
};

HttpServer::Impl* HttpServerImplOf(const mg_connection* conn) {
  const mg_context* context = conn ? mg_get_context(conn) : nullptr;
  return context ? static_cast<HttpServer::Impl*>(mg_get_user_data(context)) : nullptr;
}

// A handler that throws has broken its reply: the client learns it and the
// connection ends, and nothing reaches civetweb's C code.
int HttpServerFailedHandler(CivetConnection& connection) {
  if (connection.ReplyStatus() == 0)
    connection.Write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  connection.CloseAfterReply();
  return 500;
}

// Set while a handler runs on this worker: an error civetweb sends then is
// the handler's own (a SendFile of a missing file), not a refused request.
thread_local bool t_httpServerInHandler = false;

HttpServerMember HttpServerMemberOf(const std::string& method) {
  for (const HttpServerMethod& m : kHttpServerMethods)
    if (method == m.name) return m.member;
  return &HttpHandler::handleOther;
}

int HttpServerDispatch(mg_connection* conn, void* data) {
  const auto* route = static_cast<const HttpServer::Impl::Route*>(data);
  CivetConnection connection(conn);
  const HttpServerMember member = HttpServerMemberOf(connection.GetRequest().method);
  try {
    t_httpServerInHandler = true;
    const bool handled = (route->handler->*member)(route->server, &connection);
    t_httpServerInHandler = false;
    if (!handled) return 0;  // civetweb answers it
  } catch (...) {
    t_httpServerInHandler = false;
    return HttpServerFailedHandler(connection);
  }
  return connection.ReplyStatus() > 0 ? connection.ReplyStatus() : 200;
}

int HttpServerError(mg_connection* conn, int status, const char*) {
  HttpServer::Impl* impl = HttpServerImplOf(conn);
  if (!impl || !impl->refusedReply || t_httpServerInHandler) return 1;
  if (status != 404 && status != 405 && status != 501) return 1;
  CivetConnection connection(conn);
  if (connection.GetRequest().method == "HEAD") return 1;
  try {
    return impl->refusedReply(connection) ? 0 : 1;
  } catch (...) {
    HttpServerFailedHandler(connection);
    return 0;
  }
}

int HttpServerLogMessage(const mg_connection* conn, const char* message) {
  HttpServer::Impl* impl = HttpServerImplOf(conn);
  if (!impl || !impl->starting.load()) return 0;
  std::lock_guard<std::mutex> lock(impl->startLogLock);
  impl->startLog.emplace_back(message);
  return 0;
}

// civetweb's thread types: 0 the master, 1 a worker, 2 a timer.
constexpr int kHttpServerWorkerThread = 1;

void* HttpServerThreadBegins(const mg_context* context, int type) {
  auto* impl = context ? static_cast<HttpServer::Impl*>(mg_get_user_data(context)) : nullptr;
  if (type == kHttpServerWorkerThread && impl && impl->workerBegins) impl->workerBegins();
  return nullptr;
}

void HttpServerThreadEnds(const mg_context* context, int type, void*) {
  auto* impl = context ? static_cast<HttpServer::Impl*>(mg_get_user_data(context)) : nullptr;
  if (type == kHttpServerWorkerThread && impl && impl->workerEnds) impl->workerEnds();
}

int HttpServerLogAccess(const mg_connection* conn, const char* message) {
  HttpServer::Impl* impl = HttpServerImplOf(conn);
  if (impl && impl->accessLog) impl->accessLog->WriteLine(message);
  return 1;  // written here, nowhere else
}

// civetweb takes an option's last value.
std::string HttpServerOption(const HttpServerSetup& setup, const std::string& name) {
  std::string last;
  for (const auto& [option, value] : setup.options)
    if (option == name) last = value;
  return last;
}

bool HttpServerRefuseOptions(const HttpServerSetup& setup, StartFailure& failure) {
  for (const auto& option : setup.options) {
    if (option.first == "access_log_file") {
      failure.text = "the option \"access_log_file\" is not taken: the access log is named apart, so that its "
                     "file is private and its secrets masked";
      return false;
    }
  }
  return true;
}

bool HttpServerOpenAccessLog(const HttpServerSetup& setup, HttpServer::Impl& impl, StartFailure& failure) {
  if (setup.accessLogFile.empty()) return true;
  impl.accessLog = AccessLog::Open(setup.accessLogFile, setup.maskedQueryParams, failure.text);
  return impl.accessLog != nullptr;
}

// civetweb 1.15 loads OpenSSL by name ("libssl.so") and looks up a call
// OpenSSL 3 no longer exports; liborvwebtls, beside this library, carries
// that name and that call, and once loaded it is what civetweb's load finds.
bool HttpServerLoadTlsNames() {
  Dl_info self{};
  if (::dladdr(reinterpret_cast<void*>(&HttpServerLoadTlsNames), &self) == 0 || !self.dli_fname) return false;
  std::string path = self.dli_fname;
  path.erase(path.rfind('/') + 1);
  return ::dlopen((path + "liborvwebtls.so").c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr;
}

// Whether TLS can be used; the library is set up once for the process. Its
// first load of OpenSSL passes over a missing call (a null pointer later),
// and after a failed start civetweb loads again strictly: so the library is
// set up with TLS only when the call is there, and keeps that first load.
bool HttpServerInitLibrary() {
  static const bool tls = [] {
    const bool usable = mg_check_feature(MG_FEATURES_TLS) == MG_FEATURES_TLS && HttpServerLoadTlsNames();
    mg_init_library(usable ? MG_FEATURES_TLS : 0);
    return usable;
  }();
  return tls;
}

// civetweb runs .cgi, .pl and .php files and the #exec lines of .shtml
// files it finds under the document root unless told otherwise: a file in
// the web folder must never become a program. An option the caller names
// comes later and wins.
//
// A reply written in two parts (civetweb's own header and file, a handler's
// head and body) would otherwise keep its second part back until the client
// acknowledges the first, which a kept-alive client delays by some 40 ms.
constexpr const char* kHttpServerDefaults[] = {"cgi_pattern", "", "ssi_pattern", "", "tcp_nodelay", "1"};

bool HttpServerStartCivet(const HttpServerSetup& setup, HttpServer::Impl& impl, StartFailure& failure) {
  HttpServerInitLibrary();
  std::vector<const char*> options(std::begin(kHttpServerDefaults), std::end(kHttpServerDefaults));
  for (const auto& [name, value] : setup.options) {
    options.push_back(name.c_str());
    options.push_back(value.c_str());
  }
  options.push_back(nullptr);
  mg_callbacks callbacks{};
  callbacks.log_message = HttpServerLogMessage;
  callbacks.http_error = HttpServerError;
  if (impl.accessLog) callbacks.log_access = HttpServerLogAccess;
  callbacks.init_thread = HttpServerThreadBegins;
  callbacks.exit_thread = HttpServerThreadEnds;
  mg_init_data init{};
  init.callbacks = &callbacks;
  init.user_data = &impl;
  init.configuration_options = options.data();
  unsigned code = 0;
  char text[512] = "";
  mg_error_data error{&code, text, sizeof text};
  impl.starting = true;
  impl.context = mg_start2(&init, &error);
  impl.starting = false;
  if (impl.context) return true;
  // civetweb 1.15 leaves the code unset and gives one short text for every
  // failure to listen, so whether a port was taken is asked of the ports,
  // once the text says listening failed (a bad certificate fails earlier,
  // whatever the ports).
  failure.text = text[0] ? text : "the server did not start";
  failure.portInUse = failure.text.find("server ports") != std::string::npos && AnyListeningPortInUse(impl.listening);
  std::string reasons;
  std::lock_guard<std::mutex> lock(impl.startLogLock);
  for (const std::string& line : impl.startLog)
    if (line != failure.text) reasons += (reasons.empty() ? "" : "; ") + line;
  if (!reasons.empty()) failure.text += ": " + reasons;
  return false;
}

}  // namespace

std::unique_ptr<HttpServer> HttpServer::Start(const HttpServerSetup& setup, StartFailure& failure) {
  failure = StartFailure{};
  auto impl = std::make_unique<Impl>();
  impl->listening = ParseListeningPorts(HttpServerOption(setup, "listening_ports"));
  impl->refusedReply = setup.refusedReply;
  impl->workerBegins = setup.workerBegins;
  impl->workerEnds = setup.workerEnds;
  if (!HttpServerRefuseOptions(setup, failure) || !HttpServerOpenAccessLog(setup, *impl, failure) ||
      !HttpServerStartCivet(setup, *impl, failure))
    return nullptr;
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

HttpServer::~HttpServer() = default;

void HttpServer::AddHandler(const std::string& path, HttpHandler* handler) {
  m_impl->routes.push_back({this, handler});
  mg_set_request_handler(m_impl->context, path.c_str(), HttpServerDispatch, &m_impl->routes.back());
}

std::vector<BoundPort> HttpServer::Ports() const {
  mg_server_port ports[64];
  const int count = mg_get_server_ports(m_impl->context, 64, ports);
  std::vector<BoundPort> bound;
  for (int i = 0; i < count; ++i) {
    const bool known = static_cast<size_t>(i) < m_impl->listening.size();
    bound.push_back({known ? m_impl->listening[i].address : "0.0.0.0", ports[i].port, ports[i].is_ssl != 0});
  }
  return bound;
}

bool HttpServer::HasTls() { return HttpServerInitLibrary(); }

}  // namespace web
