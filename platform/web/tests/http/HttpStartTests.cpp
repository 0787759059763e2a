// Starting the HTTP server: the failures told apart (a port another socket
// holds, a bad certificate, a refused or unknown option), the bound ports of
// loopback and of every address, and a plain and a TLS port side by side
// answering over HTTPS with a certificate the test makes.
#include <gtest/gtest.h>

#include <filesystem>

#include "http/HttpTestServer.h"
#include "testsupport/TestFolder.h"

namespace {

// A listening socket on 127.0.0.1 that holds its port for the test.
class HttpStartHeldPort {
 public:
  HttpStartHeldPort() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_fd.Get(), 1) == 0 &&
        ::getsockname(m_fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) == 0)
      m_port = ntohs(address.sin_port);
  }
  int Port() const { return m_port; }

 private:
  posix::UniqueFd m_fd;
  int m_port = 0;
};

// A self-signed certificate for 127.0.0.1 made by the openssl program: the
// server's file (key and certificate) and the authority a client trusts.
struct HttpStartCertificate {
  std::string serverPem, authorityPem;
};

HttpStartCertificate HttpStartMakeCertificate(const testsupport::TestFolder& folder) {
  const std::string key = folder.Posix("key.pem"), cert = folder.Posix("cert.pem");
  testsupport::ToolOutput({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                           "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
  folder.Write("server.pem", folder.Read("key.pem") + folder.Read("cert.pem"));
  return {folder.Posix("server.pem"), cert};
}

TEST(HttpStart, FailuresAreToldApartAndLeaveNoServer) {
  testsupport::TestFolder folder;
  folder.Write("bad.pem", "not a certificate\n");
  HttpStartHeldPort held;
  ASSERT_GT(held.Port(), 0);
  const std::string heldEntry = "127.0.0.1:" + std::to_string(held.Port());
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> options;
    bool portInUse;
    std::string textHas;
  } cases[] = {
      {"a port another socket holds", {{"listening_ports", heldEntry}}, true, std::to_string(held.Port())},
      {"a held port after a free one", {{"listening_ports", "127.0.0.1:0," + heldEntry}}, true, "Address already in use"},
      {"a bad certificate", {{"listening_ports", "127.0.0.1:0s"}, {"ssl_certificate", folder.Posix("bad.pem")}}, false,
       "SSL"},
      {"a bad certificate for a held port", {{"listening_ports", heldEntry + "s"}, {"ssl_certificate", folder.Posix("bad.pem")}},
       false, "SSL"},
      {"civetweb's own access log", {{"access_log_file", folder.Posix("access.log")}}, false, "access_log_file"},
      {"an unknown option", {{"no_such_option", "1"}}, false, "no_such_option"},
      {"a listening entry that is no port", {{"listening_ports", "127.0.0.1:x"}}, false, "port"},
  };
  for (const auto& c : cases) {
    web::HttpServerSetup setup;
    setup.options = c.options;
    web::StartFailure failure;
    failure.portInUse = !c.portInUse;
    EXPECT_EQ(web::HttpServer::Start(setup, failure), nullptr) << c.name;
    EXPECT_EQ(failure.portInUse, c.portInUse) << c.name;
    EXPECT_NE(failure.text.find(c.textHas), std::string::npos) << c.name << ": " << failure.text;
  }
  EXPECT_FALSE(folder.Exists("access.log")) << "the refused option opened nothing";
}

TEST(HttpStart, AServerOnEveryAddressReportsItsBoundPortAndAnswersOnLoopback) {
  httptest::ScriptHandler echo;
  web::HttpServerSetup setup;
  setup.options = {{"listening_ports", "0"}, {"num_threads", "2"}};
  web::StartFailure failure;
  auto server = web::HttpServer::Start(setup, failure);
  ASSERT_TRUE(server) << failure.text;
  server->AddHandler("/v1", &echo);
  const auto ports = server->Ports();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].address, "0.0.0.0");
  EXPECT_GT(ports[0].port, 0);
  EXPECT_EQ(httptest::Curl({httptest::Url(*server, "/v1/x")}), "GET /v1/x");
}

TEST(HttpStart, APlainAndATlsPortAnswerSideBySideAfterAFailedStart) {
  testsupport::TestFolder folder;
  const HttpStartCertificate certificate = HttpStartMakeCertificate(folder);
  ASSERT_TRUE(folder.Exists("cert.pem"));
  if (!web::HttpServer::HasTls()) {
    // The OpenSSL names library is built beside the test: with it there,
    // TLS must not be off.
    const auto here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    EXPECT_FALSE(std::filesystem::exists(here / "liborvwebtls.so")) << "TLS is off although its library is there";
    web::StartFailure failure;
    EXPECT_EQ(httptest::StartLoopback({{"listening_ports", "0s"}, {"ssl_certificate", certificate.serverPem}}, &failure),
              nullptr);
    EXPECT_FALSE(failure.text.empty());
    return;
  }
  // A start that fails first: TLS must still load for the next one.
  web::StartFailure failure;
  web::HttpServerSetup broken;
  broken.options = {{"listening_ports", "127.0.0.1:x"}};
  ASSERT_EQ(web::HttpServer::Start(broken, failure), nullptr);

  httptest::ScriptHandler echo;
  auto server = httptest::StartLoopback({{"listening_ports", "0,0s"},
                                         {"ssl_certificate", certificate.serverPem}},
                                        &failure);
  ASSERT_TRUE(server) << failure.text;
  server->AddHandler("/v1", &echo);
  const auto ports = server->Ports();
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_FALSE(ports[0].isTls);
  EXPECT_TRUE(ports[1].isTls);
  for (const auto& p : ports) EXPECT_EQ(p.address, "0.0.0.0");
  const std::string https = "https://127.0.0.1:" + std::to_string(ports[1].port) + "/v1/secure";
  EXPECT_EQ(httptest::Curl({"--cacert", certificate.authorityPem, https}), "GET /v1/secure");
  EXPECT_EQ(httptest::Curl({httptest::Url(*server, "/v1/plain")}), "GET /v1/plain");
  const auto seen = echo.SeenRequests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].request.isTls);
  EXPECT_FALSE(seen[1].request.isTls);
  EXPECT_EQ(httptest::Curl({https}), "") << "an authority the client does not trust is refused";
}

}  // namespace
