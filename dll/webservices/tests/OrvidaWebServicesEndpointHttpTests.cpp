// The frame of the data endpoints served on 127.0.0.1 with a route of the
// test's own: a request without a session is answered 422/2000, and a reply
// reaches the client with the no-cache headers unless the service is
// read-only, then with the cacheable ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testsupport/FreshProcess.h"
#include "testsupport/TestFolder.h"
#include "web/JsonReader.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/tests/WebServicesHttpSupport.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace {

// A service subclass supplies a GET handler and a way to plant a session, and a one-row route
// table leads requests to that handler. The test starts the same service object twice, writable
// first and read-only second, and looks up the port each time. Each pass sends one request with an
// unknown token and one with the planted token, then compares status, body and cache headers.
class FrameService : public COrvidaWebServicesCW {
 public:
  using COrvidaWebServicesCW::COrvidaWebServicesCW;

  bool HandlerGET_Probe(CRKWSRequestInfo* request) {
    return AnswerDataRequest(request, u"COrvidaWebServices::HandlerGET_Probe",
                             [](const std::shared_ptr<VXJSONNode>& root) {
                               root->AddElement(std::make_shared<VXJSONNode>(u"answer", 42));
                               // True leaves the reply to the frame, which sends the filled root;
                               // false is for a handler that has already answered.
                               return true;
                             });
  }
  void AddSession(const CString& token) {
    // The service is already running when the test calls this, so the shared session map is
    // changed only under its lock.
    VXCriticalSectionLock lock(&m_csSessions);
    m_sessions[token].UserId = u"probe-user";
  }
};

const SService kFrameRoutes[] = {
    {static_cast<SService::Handler>(&FrameService::HandlerGET_Probe), u"GET", u"probe", u"v1", 0},
};

TEST(DataEndpointFrameOverHttp, RepliesAreCacheableOnlyWhileTheServiceIsReadOnly) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wstest::UseAppDataBelow(dir);
  wstest::ServiceLog log(dir);
  // Declared before the service, so the route override outlives it: locals are destroyed in
  // reverse order.
  CRKWSServer::TablesForTesting tables({CRKWSServer::Table(kFrameRoutes)});
  COrvidaWebServicesCW::AnyPlainPortForTesting anyPort;
  engineobjecttest::EngineDatabase db;
  FrameService service(log.Log(), &db.Engine(), COrvidaWebServices::EEnvironment{});

  for (bool readOnly : {false, true}) {
    const std::string what = readOnly ? "read-only" : "writable";
    wstest::Settings settings;
    settings.ListenAddress = u"127.0.0.1";
    settings.Port = 0;
    settings.MaxConnections = 4;
    settings.DBReadOnly = readOnly;
    settings.StorageDBFileName = wstest::Win(dir.Win(u"storage.rkws"));
    settings.DocumentRoot = wstest::Win(dir.Win(u"root"));
    ASSERT_TRUE(service.Start(settings)) << log.Text();
    // Port 0 was requested, so the real port is read back from the plain listener.
    int port = 0;
    for (const auto& listener : service.Listeners())
      if (!listener.TLS) port = listener.Port;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/v1/probe";
    service.AddSession(u"probe-token");

    const wshttp::Reply refused = wshttp::Curl({url + "?auth_token=other"});
    EXPECT_EQ(refused.status, 422) << what;
    EXPECT_NE(refused.body.find("2000"), std::string::npos) << what << ": " << refused.body;

    const wshttp::Reply reply = wshttp::Curl({url + "?auth_token=probe-token"});
    EXPECT_EQ(reply.status, 200) << what;
    EXPECT_NE(reply.body.find("\"answer\" : 42"), std::string::npos) << what << ": " << reply.body;
    // A missing header becomes an empty string, so the searches below fail as ordinary
    // expectations.
    const std::string cacheControl = reply.Header("Cache-Control").value_or("");
    if (readOnly) {
      EXPECT_NE(cacheControl.find("max-age=60"), std::string::npos) << cacheControl;
      EXPECT_FALSE(reply.Header("Pragma").has_value());
    } else {
      EXPECT_NE(cacheControl.find("no-store"), std::string::npos) << cacheControl;
      EXPECT_EQ(reply.Header("Pragma").value_or(""), "no-cache");
    }
  }
  service.Stop();
}

}  // namespace
