// The web-service object on the HTTP server: its options, Start and Stop
// (see OrvidaWebServicesCW.h; the server and the dispatcher are in
// RKWSServer.cpp).
#include "webservices/service/OrvidaWebServicesCW.h"

#include <atomic>
#include <map>
#include <string>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "webservices/http/RKWSServer.h"
#include "win32/Paths.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

// Counts the live AnyPlainPortForTesting objects of the whole process; MakeListeningPorts reads
// it. A count lets holders overlap: with two alive, the end of one leaves 1, and port 0 is still
// listened on.
std::atomic<int> g_serviceAnyPlainPortHolders{0};

std::string ServiceCWUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

// A Windows path as the server opens it; a path with no POSIX form stays as
// it is and fails there.
std::string ServiceCWPosix(const CString& path) {
  // An empty path stays empty, so an unset document root reaches the server as an empty option and
  // not as a converted path.
  if (path.IsEmpty()) return std::string();
  return plat::ToPosixPath(path.view()).value_or(ServiceCWUtf8(path));
}

// A host name or address: nothing that could add a port or an option to the list.
bool ServiceCWIsHostAddress(const CString& address) {
  // The comma is refused because it separates the entries of the port list. Brackets are refused
  // too, since MakeListeningPorts adds them itself around an address with a colon. An empty
  // address passes and means a port without a host prefix.
  for (const char16_t ch : address.view())
    if (!((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || ch == u'.' ||
          ch == u':' || ch == u'-' || ch == u'%'))
      return false;
  return true;
}

}  // namespace

COrvidaWebServicesCW::AnyPlainPortForTesting::AnyPlainPortForTesting() { ++g_serviceAnyPlainPortHolders; }
COrvidaWebServicesCW::AnyPlainPortForTesting::~AnyPlainPortForTesting() { --g_serviceAnyPlainPortHolders; }

COrvidaWebServicesCW::COrvidaWebServicesCW(CTZLLogfile* log, CRKEngine5* engine, EEnvironment environment)
    : COrvidaWebServices(log, engine, environment) {}

// The server was given a pointer to this object, so it goes first, while the members are still
// whole. Left to the implicit order, m_listeningPorts would be destroyed before m_server.
COrvidaWebServicesCW::~COrvidaWebServicesCW() { m_server.reset(); }

// Builds at most one plain and one TLS entry, both on the same address. With "::1", port 8081, TLS
// port 8443 and a certificate the result is "[::1]:8081,[::1]:8443s". A refused address leaves the
// argument untouched; with no usable port the answer is true and the text empty.
bool COrvidaWebServicesCW::MakeListeningPorts(CString& ports) const {
  const CString& address = m_settings.ListenAddress;
  if (!ServiceCWIsHostAddress(address)) return false;
  // An IPv6 address is written in brackets before its port.
  const CString prefix =
      address.IsEmpty() ? CString() : (address.Find(u':') >= 0 ? u"[" + address + u"]:" : address + u":");
  ports.Empty();
  if (m_settings.Port != 0 || g_serviceAnyPlainPortHolders.load() > 0)
    ports.Format(u"%s%d", prefix.GetString(), static_cast<int>(m_settings.Port));
  // A TLS port without a certificate file is left out silently, so the plain entry can still be
  // served alone.
  if (m_settings.SSLPort != 0 && !m_settings.SSLCertFileName.IsEmpty()) {
    if (!ports.IsEmpty()) ports += u",";
    ports.AppendFormat(u"%s%ds", prefix.GetString(), static_cast<int>(m_settings.SSLPort));
  }
  return true;
}

CString COrvidaWebServicesCW::AccessLogFileName(const CString& configured, DWORD processId) {
  const int dot = configured.ReverseFind(u'.');
  // A dot counts as an extension only after the last backslash. For process 1234, "access.log"
  // becomes "access.001234.log", while in "logs.d\access" the dot belongs to the folder and the
  // result is "logs.d\access.001234". With neither character both searches give -1 and the number
  // goes at the end.
  const bool hasExtension = dot > configured.ReverseFind(u'\\');
  CString name;
  name.Format(u"%s.%06lu%s", (hasExtension ? configured.Left(dot) : configured).GetString(), processId,
              (hasExtension ? configured.Mid(dot) : CString()).GetString());
  return name;
}

bool COrvidaWebServicesCW::Start(const SSettings& settings) {
  CTZLogfileMethodTracker tracker(m_log, 2, u"COrvidaWebServicesCW::Start", __LINE__, RK_SOURCE_FILE);
  // The results of an earlier attempt are cleared before anything can fail, so
  // StartFailedOnAddressInUse and ListeningPorts describe this attempt even when the base refuses
  // to start.
  m_running.store(false, std::memory_order_release);
  m_addressInUse = false;
  m_listeningPorts.Empty();
  if (!COrvidaWebServices::Start(settings)) return false;
  if (m_log) m_log->AddInformal(u"Orvida Web Services starting...", 2, __LINE__, RK_SOURCE_FILE);
  bool started = false;
  // An exception from StartServer is logged and leaves started false, which keeps the promise that
  // Start does not throw out of the server setup.
  try {
    started = StartServer();
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  // Stored after m_server is set, with release order: a thread that reads true with acquire order
  // also sees the writes made before it.
  m_running.store(started, std::memory_order_release);
  if (started && m_log) m_log->AddInformal(u"Orvida Web Services running.", 2, __LINE__, RK_SOURCE_FILE);
  return started;
}

bool COrvidaWebServicesCW::StartServer() {
  if (!MakeListeningPorts(m_listeningPorts)) {
    if (m_log) m_log->AddError(u"The listen address is not a host address: " + m_settings.ListenAddress, __LINE__,
                               RK_SOURCE_FILE);
    return false;
  }
  // In the order of the option names.
  std::map<std::string, std::string> options = {
      {"document_root", ServiceCWPosix(m_settings.DocumentRoot)},
      {"listening_ports", ServiceCWUtf8(m_listeningPorts)},
      {"enable_directory_listing", (m_settings.Flags & SSettings::eFlagDirectoryListing) ? "yes" : "no"},
      // Every reply carries its length, so a client may send its next request on the same connection.
      {"enable_keep_alive", "yes"},
      {"num_threads", std::to_string(m_settings.MaxConnections)},
      {"request_timeout_ms", std::to_string(static_cast<DWORD>(m_settings.RequestTimeout) * 1000ul)},
      {"ssl_protocol_version", "3"}};
  // These options are passed only when their setting has text. The certificate is a file path and
  // is converted like the document root; the others are patterns or lists and go over as plain
  // UTF-8. The name is compared as a std::string because two char pointers would compare by
  // address.
  const std::pair<const char*, const CString*> optional[] = {{"ssl_certificate", &m_settings.SSLCertFileName},
                                                             {"url_rewrite_patterns", &m_settings.UrlRewritePatterns},
                                                             {"hide_files_patterns", &m_settings.HideFilesPatterns},
                                                             {"access_control_list", &m_settings.IpAcl}};
  for (const auto& [name, value] : optional)
    if (!value->IsEmpty())
      options[name] = name == std::string("ssl_certificate") ? ServiceCWPosix(*value) : ServiceCWUtf8(*value);
  web::HttpServerSetup setup;
  setup.options.assign(options.begin(), options.end());
  if (!m_settings.AccessLogFileName.IsEmpty())
    setup.accessLogFile = ServiceCWPosix(AccessLogFileName(m_settings.AccessLogFileName, ::GetCurrentProcessId()));
  // The token is a session's secret: it never reaches the file.
  setup.maskedQueryParams = {"auth_token"};
  // Passed by reference to the server's constructor and read only when Serving answers false.
  web::StartFailure failure;
  auto server = std::make_unique<CRKWSServer>(this, setup, failure);
  if (!server->Serving()) {
    m_addressInUse = failure.portInUse;
    if (m_log)
      m_log->AddError(CString(plat::FromUtf8("The HTTP server cannot start on " + ServiceCWUtf8(m_listeningPorts) +
                                             ": " + failure.text)
                                  .c_str()),
                      __LINE__, RK_SOURCE_FILE);
    return false;
  }
  // The member takes the server only once it serves. On the failure path above, the local pointer
  // destroys it and m_server is not touched.
  m_server = std::move(server);
  return true;
}

// The server goes down before the base, because it holds a pointer to this object and must not
// outlive the state that the base stops. Resetting an empty pointer does nothing, so this part
// also works after a failed Start. The base's own result is not passed on.
bool COrvidaWebServicesCW::Stop() {
  if (m_log) m_log->AddInformal(u"Orvida Web Services stopping...", 2, __LINE__, RK_SOURCE_FILE);
  m_server.reset();
  m_running.store(false, std::memory_order_release);
  COrvidaWebServices::Stop();
  if (m_log) m_log->AddInformal(u"Orvida Web Services stopped.", 2, __LINE__, RK_SOURCE_FILE);
  return true;
}

// The ports are read from the server and not from the settings, so a plain port of 0 shows up here
// as the number the system chose.
std::vector<COrvidaWebServicesCW::SListener> COrvidaWebServicesCW::Listeners() const {
  std::vector<SListener> listeners;
  if (!m_server) return listeners;
  for (const web::BoundPort& port : m_server->Ports())
    listeners.push_back({CString(plat::FromUtf8(port.address).c_str()), port.port, port.isTls});
  return listeners;
}
