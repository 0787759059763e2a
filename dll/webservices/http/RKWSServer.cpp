// The server, its service map and the dispatcher (see RKWSServer.h); the
// route tables are in RKWSServerRoutes.cpp.
#include "webservices/http/RKWSServer.h"

#include <atomic>
#include <set>
#include <string>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "webservices/http/RKWSRequestInfoCW.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

std::atomic<const std::vector<CRKWSServer::Table>*> g_serverTestTables{nullptr};

// The pieces of a version list between commas; a double quote quotes a comma.
std::vector<CString> ServerVersions(const char16_t* versions) {
  std::vector<CString> pieces;
  CString piece;
  bool quoted = false;
  for (const char16_t* ch = versions; *ch; ++ch) {
    if (*ch == u'"') {
      quoted = !quoted;
    } else if (*ch == u',' && !quoted) {
      if (!piece.IsEmpty()) pieces.push_back(piece);
      piece.Empty();
    } else {
      piece.AppendChar(*ch);
    }
  }
  if (!piece.IsEmpty()) pieces.push_back(piece);
  return pieces;
}

void ServerRefuseUnknown(CRKWSRequestInfoCW& request) {
  request.SendError(400, 1101, u"Unknown or unsupported method.", nullptr);
}

// A parameter that held U+0000 was not kept: the handler would read
// another request than the one sent. True when it answered so.
bool ServerRefuseParameter(CRKWSRequestInfoCW& request) {
  if (request.RefusedParameter().IsEmpty()) return false;
  auto details = std::make_shared<VXJSONNode>(u"details", VXJSONNode::TypeObject);
  details->AddElement(std::make_shared<VXJSONNode>(u"parameter", request.RefusedParameter()));
  details->AddElement(std::make_shared<VXJSONNode>(u"description", u"The parameter holds the character U+0000."));
  request.SendError(400, 1103, u"Parameter out of range.", details);
  return true;
}

}  // namespace

CRKWSServer::TablesForTesting::TablesForTesting(std::vector<Table> tables)
    : m_tables(std::move(tables)), m_previous(g_serverTestTables.exchange(&m_tables)) {}

CRKWSServer::TablesForTesting::~TablesForTesting() { g_serverTestTables.store(m_previous); }

CRKWSServer::CRKWSServer(COrvidaWebServices* service, const web::HttpServerSetup& setup, web::StartFailure& failure)
    : m_service(service), m_corsOrigin(service->Settings().CorsAllowOrigin) {
  // The origin is set before a path is registered: the workers read it without a lock.
  CTZLogfileMethodTracker tracker(service->LogFile(), 2, u"CRKWSServer::CRKWSServer", __LINE__, RK_SOURCE_FILE);
  web::HttpServerSetup withRefusals = setup;
  // A path or method nobody serves gets the API's error form wherever it
  // lies, not the server's bare 404: a client need tell only one form apart.
  withRefusals.refusedReply = [service](web::HttpConnection& connection) {
    CRKWSRequestInfoCW request(service, &connection);
    if (request.BodyTooLarge()) connection.CloseAfterReply();
    ServerRefuseUnknown(request);
    return true;
  };
  // A worker opens its handle on the engine's database as it begins and
  // keeps it, with the statements it keeps and the pages it read, from one
  // request to the next.
  withRefusals.workerBegins = [service] { service->PreparePerThreadResources(); };
  withRefusals.workerEnds = [service] { service->ReleasePerThreadResources(); };
  m_server = web::HttpServer::Start(withRefusals, failure);
  if (!m_server) return;
  m_dispatch = std::make_unique<CRKWSServerDispatch>(this);
  SetupServiceMap();
  RegisterPaths();
}

CRKWSServer::~CRKWSServer() {
  // The workers may be in the dispatcher until the server has stopped.
  m_server.reset();
  m_dispatch.reset();
}

std::vector<web::BoundPort> CRKWSServer::Ports() const {
  return m_server ? m_server->Ports() : std::vector<web::BoundPort>();
}

void CRKWSServer::SetupServiceMap() {
  const std::vector<Table>* testing = g_serverTestTables.load();
  for (const Table& table : testing ? *testing : ServiceTables()) ProcessServiceArray(table.data(), table.size());
}

void CRKWSServer::ProcessServiceArray(const SService* table, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const SService& service = table[i];
    const CString prefix = CString(service.method) + u":/";
    const std::vector<CString> versions = ServerVersions(service.versions);
    // An existing key keeps its first record.
    if (versions.empty()) m_services.emplace(prefix + service.path, &service);
    for (const CString& version : versions) m_services.emplace(prefix + version + u"/" + service.path, &service);
  }
}

void CRKWSServer::RegisterPaths() {
  // Every path below the version is the API's: one without a route is
  // answered as unknown (400, code 1101), not as a missing static file.
  std::set<CString> paths = {CString(u"/") + APIVersion()};
  for (const auto& entry : m_services) paths.insert(entry.first.Mid(entry.first.Find(u':') + 1));
  for (const CString& path : paths) m_server->AddHandler(plat::ToUtf8(path.view()), m_dispatch.get());
  m_server->AddHandler("/", m_dispatch.get());
}

CRKWSServerDispatch::~CRKWSServerDispatch() = default;

bool CRKWSServerDispatch::handleGet(web::HttpServer*, web::HttpConnection* connection) {
  return Dispatch(u"GET", connection);
}
bool CRKWSServerDispatch::handlePost(web::HttpServer*, web::HttpConnection* connection) {
  return Dispatch(u"POST", connection);
}
bool CRKWSServerDispatch::handlePut(web::HttpServer*, web::HttpConnection* connection) {
  return Dispatch(u"PUT", connection);
}
bool CRKWSServerDispatch::handleDelete(web::HttpServer*, web::HttpConnection* connection) {
  return Dispatch(u"DELETE", connection);
}

bool CRKWSServerDispatch::handlePatch(web::HttpServer*, web::HttpConnection* connection) {
  return Dispatch(u"PATCH", connection);
}
bool CRKWSServerDispatch::handleOther(web::HttpServer*, web::HttpConnection* connection) {
  return Dispatch(u"OTHER", connection);
}

bool CRKWSServerDispatch::LeftToFiles(const char16_t* method, const web::HttpConnection& connection) const {
  if (std::u16string_view(method) != u"GET") return false;
  const std::string& uri = connection.GetRequest().localUri;
  const std::string api = "/" + plat::ToUtf8(CRKWSServer::APIVersion());
  if (uri == api || uri.starts_with(api + "/")) return false;
  return m_server->Services().count(CString(u"GET:") + CString(plat::FromUtf8(uri).c_str())) == 0;
}

bool CRKWSServerDispatch::Dispatch(const char16_t* method, web::HttpConnection* connection) {
  if (!connection || LeftToFiles(method, *connection)) return false;
  try {
    return Route(method, connection);
  } catch (...) {
    // Only reading the request can end here (handlers are guarded): nothing
    // was written, so the server's own error reply follows.
    if (CTZLLogfile* log = m_server->WebServices()->LogFile()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKWSServerDispatch::Route(const char16_t* method, web::HttpConnection* connection) {
  CRKWSRequestInfoCW request(m_server->WebServices(), connection);
  if (request.BodyTooLarge()) {
    // The rest of the body is never read, so the connection cannot carry another request.
    connection->CloseAfterReply();
    auto details = std::make_shared<VXJSONNode>(u"details", VXJSONNode::TypeObject);
    details->AddElement(std::make_shared<VXJSONNode>(u"parameter", u"body"));
    details->AddElement(std::make_shared<VXJSONNode>(u"description", u"The request body is too large."));
    request.SendError(413, 1102, u"Invalid parameter.", details);
    return true;
  }
  const auto found = m_server->Services().find(CString(method) + u":" + request.URI());
  if (found == m_server->Services().end()) {
    ServerRefuseUnknown(request);
    return true;
  }
  if (m_server->WebServices()->MaintenanceMode() && (found->second->flags & SService::eMaintenance) == 0) {
    request.SendError(503, 1000,
                      u"Orvida WebServices are in maintenance mode. Only certain endpoints can be used in this mode.",
                      nullptr);
    return true;
  }
  if (ServerRefuseParameter(request)) return true;
  return CallHandler(*found->second, request);
}

bool CRKWSServerDispatch::CallHandler(const SService& service, CRKWSRequestInfoCW& request) {
  COrvidaWebServices* web = m_server->WebServices();
  const DWORD start = ::GetTickCount();
  bool handled = false;
  CRKWSRequestGate::Pass pass(m_server->Gate());
  request.HoldGatePass(&pass);
  try {
    handled = (web->*service.handler)(&request);
  } catch (...) {
    if (CTZLLogfile* log = web->LogFile()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    // The client still gets one reply, and only one.
    if (!request.Replied()) request.SendError(500, 1100, u"Internal error.", nullptr);
    handled = true;
  }
  pass.Leave();
  web->PostRequest(::GetTickCount() - start);
  // A handler that replied has answered, whatever it says of the write.
  return handled || request.Replied();
}

bool CRKWSServerDispatch::handleOptions(web::HttpServer*, web::HttpConnection* connection) {
  if (!connection) return false;
  const CString& origin = m_server->CORSOrigin();
  if (origin.IsEmpty())
    return connection->Write(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json;charset=UTF-8\r\nContent-Length: 0\r\n\r\n");
  std::string requested;
  for (const web::HttpConnection::Header& header : connection->GetRequest().headers)
    if (header.name == "Access-Control-Request-Headers") {
      requested = header.value;
      break;
    }
  const std::string head = "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: " + plat::ToUtf8(origin.view()) + "\r\n" +
                           (origin == u"*" ? "" : "Vary: Origin\r\n") +
                           "Access-Control-Allow-Method: GET, POST, OPTIONS, PUT, DELETE\r\n"
                           "Access-Control-Allow-Methods: GET, POST, OPTIONS, PUT, DELETE\r\n"
                           "Access-Control-Allow-Headers: " +
                           requested + "\r\nContent-Type: application/json;charset=UTF-8\r\nContent-Length: 0\r\n\r\n";
  return connection->Write(head);
}
