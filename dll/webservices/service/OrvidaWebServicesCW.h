#pragma once
// The web-service object bound to the HTTP server: Start turns the settings
// into the server's options and starts it after the base has started, Stop
// stops it before the base stops. Called on the host's thread only, like
// the base (OrvidaWebServices.h).
//
// Error rule: Start answers false with the reason logged (and, for a
// listening address in use, StartFailedOnAddressInUse); nothing throws.
#include <memory>
#include <vector>

#include "webservices/service/OrvidaWebServices.h"

class CRKWSServer;

class RKWS_API COrvidaWebServicesCW : public COrvidaWebServices {
 public:
  // One address the server listens on.
  struct SListener {
    CString Address;  // "127.0.0.1", "0.0.0.0", "::"
    LONG Port = 0;
    bool TLS = false;
  };

  COrvidaWebServicesCW(CTZLLogfile* log, CRKEngine5* engine, EEnvironment environment);
  ~COrvidaWebServicesCW() override;

  bool Start(const SSettings& settings) override;
  bool Stop() override;

  // After a failed Start: whether a listening address was taken, and the
  // listening addresses asked for ("127.0.0.1:8081,127.0.0.1:8443s").
  bool StartFailedOnAddressInUse() const { return m_addressInUse; }
  const CString& ListeningPorts() const { return m_listeningPorts; }
  // The bound addresses while running; empty while stopped.
  std::vector<SListener> Listeners() const;
  CRKWSServer* Server() const { return m_server.get(); }

  // While it lives, a plain port of 0 is listened on as a port the system
  // chooses (Listeners names it) instead of not at all.
  class RKWS_API AnyPlainPortForTesting {
   public:
    AnyPlainPortForTesting();
    ~AnyPlainPortForTesting();
    AnyPlainPortForTesting(const AnyPlainPortForTesting&) = delete;
    AnyPlainPortForTesting& operator=(const AnyPlainPortForTesting&) = delete;
  };

 protected:
  // The listening_ports text of the settings; false for a listen address
  // that is not a host address.
  bool MakeListeningPorts(CString& ports) const;
  // The access-log file with the process id before its extension.
  static CString AccessLogFileName(const CString& configured, DWORD processId);

 private:
  bool StartServer();

  std::unique_ptr<CRKWSServer> m_server;
  bool m_addressInUse = false;
  CString m_listeningPorts;
};
