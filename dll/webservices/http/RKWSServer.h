#pragma once
// The HTTP front of the web services: the server with its service map (key
// METHOD ":/" version "/" path -> the record naming the handler), and the
// one dispatcher registered for every path of the map and for "/", so that
// every unknown path and method gets the one error form (400/1101) and only
// a GET outside the API reaches the files of the document root. For each request the
// dispatcher builds the request record on its own stack, finds the record,
// keeps routes closed in maintenance mode and calls the handler; it answers
// CORS pre-flight requests itself.
//
// Threads: the server is made and destroyed on the host's thread; the
// dispatcher runs on the HTTP worker threads, several at once. The map and
// the CORS origin are written before the first request can reach a path and
// read without a lock afterwards.
//
// Error rule: construction never throws; a server that could not listen
// answers false from Serving with the reason in the failure given.
// Dispatcher members answer true for every request they answered (an
// unknown route included), so the HTTP layer never writes a second reply;
// an exception of a handler is logged and, when the handler had not
// replied, answered 500 with code 1100.
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "web/HttpServer.h"
#include "webservices/RKWSExport.h"
#include "webservices/http/RKWSRequestGate.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class COrvidaWebServices;
class CRKWSRequestInfo;
class CRKWSRequestInfoCW;
class CRKWSServer;

// One route of the static tables.
struct SService {
  enum : DWORD { eMaintenance = 1 };  // the route stays open in maintenance mode
  using Handler = bool (COrvidaWebServices::*)(CRKWSRequestInfo*);

  Handler handler;
  const char16_t* method;    // "GET", "POST", "PUT" or "DELETE"
  const char16_t* path;      // below the version, without a leading "/"
  const char16_t* versions;  // comma-separated; empty for a path without version
  DWORD flags;
};

class RKWS_API CRKWSServerDispatch : public web::HttpHandler {
 public:
  explicit CRKWSServerDispatch(CRKWSServer* server) : m_server(server) {}
  ~CRKWSServerDispatch() override;

  bool handleGet(web::HttpServer* server, web::HttpConnection* connection) override;
  bool handlePost(web::HttpServer* server, web::HttpConnection* connection) override;
  bool handlePut(web::HttpServer* server, web::HttpConnection* connection) override;
  bool handleDelete(web::HttpServer* server, web::HttpConnection* connection) override;
  bool handleOptions(web::HttpServer* server, web::HttpConnection* connection) override;
  // No route has these methods: answered as unknown (400/1101).
  bool handlePatch(web::HttpServer* server, web::HttpConnection* connection) override;
  bool handleOther(web::HttpServer* server, web::HttpConnection* connection) override;

 private:
  bool Dispatch(const char16_t* method, web::HttpConnection* connection);
  // A GET of a path outside the API and its routes is the document root's:
  // the server sends the file, or its 404 in the API's error form.
  bool LeftToFiles(const char16_t* method, const web::HttpConnection& connection) const;
  bool Route(const char16_t* method, web::HttpConnection* connection);
  bool CallHandler(const SService& service, CRKWSRequestInfoCW& request);

  CRKWSServer* m_server;
};

class RKWS_API CRKWSServer : public CObject {
 public:
  using ServiceMap = std::map<CString, const SService*>;
  using Table = std::span<const SService>;

  // Starts the HTTP server with the setup, creates the dispatcher, fills
  // the service map and registers every path of it. The service is not
  // owned.
  CRKWSServer(COrvidaWebServices* service, const web::HttpServerSetup& setup, web::StartFailure& failure);
  // Stops the HTTP server (it waits for its workers), then the dispatcher goes.
  ~CRKWSServer() override;
  CRKWSServer(const CRKWSServer&) = delete;
  CRKWSServer& operator=(const CRKWSServer&) = delete;

  static const char16_t* APIVersion() { return u"v1"; }

  bool Serving() const { return m_server != nullptr; }
  std::vector<web::BoundPort> Ports() const;
  void SetCORSOriginOptions(const CString& origin) { m_corsOrigin = origin; }
  const CString& CORSOrigin() const { return m_corsOrigin; }
  const ServiceMap& Services() const { return m_services; }
  COrvidaWebServices* WebServices() const { return m_service; }
  // The handlers pass it before they build a reply (see RKWSRequestGate.h).
  CRKWSRequestGate& Gate() { return m_gate; }

  // While it lives, servers made fill their maps from the tables given
  // instead of the service's own; the tables before it come back after it.
  class RKWS_API TablesForTesting {
   public:
    explicit TablesForTesting(std::vector<Table> tables);
    ~TablesForTesting();
    TablesForTesting(const TablesForTesting&) = delete;
    TablesForTesting& operator=(const TablesForTesting&) = delete;

   private:
    std::vector<Table> m_tables;
    const std::vector<Table>* m_previous;
  };

 protected:
  // The 14 route tables, in the order the map is filled from them.
  static std::vector<Table> ServiceTables();
  // The tables in their order, each through ProcessServiceArray.
  void SetupServiceMap();
  void ProcessServiceArray(const SService* table, size_t count);
  void RegisterPaths();

 private:
  COrvidaWebServices* m_service;
  std::unique_ptr<web::HttpServer> m_server;
  std::unique_ptr<CRKWSServerDispatch> m_dispatch;
  ServiceMap m_services;
  CString m_corsOrigin;
  CRKWSRequestGate m_gate{CRKWSRequestGate::PlacesForProcessors()};
};
