// The access log this layer writes in place of civetweb's: a private file
// (made 0600, an existing one narrowed to 0600 and appended to), one line
// per request with the masked query values replaced by "***" however the
// name is spelt and in the Referer too. (Whole lines from workers that
// write at once: HttpServerThreadsTests.cpp.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "http/HttpTestServer.h"
#include "testsupport/TestFolder.h"

namespace {

std::vector<std::string> HttpAccessLogLines(const testsupport::TestFolder& folder) {
  return httptest::Lines(folder.Read("access.log"));
}

unsigned HttpAccessLogMode(const testsupport::TestFolder& folder) {
  struct stat st {};
  ::stat(folder.Posix("access.log").c_str(), &st);
  // Drops the file type and keeps the permission and set-id bits, so comparing with 0600 catches
  // any extra one; a failed stat leaves 0 and fails the comparison too.
  return st.st_mode & 07777;
}

TEST(HttpAccessLog, APrivateFileWithOneLinePerRequestAndTheSecretsMasked) {
  struct Case {
    const char* query;
    const char* logged;
  } cases[] = {
      {"auth_token=s3cret&id=7", "?auth_token=***&id=7"},
      {"id=7&AUTH_TOKEN=s3cret", "?id=7&AUTH_TOKEN=***"},
      {"auth%5Ftoken=s3cret", "?auth%5Ftoken=***"},
      {"password=s3cret&auth_token=", "?password=***&auth_token=***"},
      {"q=auth_token%3Ds3cret", "?q=auth_token%3Ds3cret"},  // a value that only mentions the name
      {"id=1&id=2", "?id=1&id=2"},
  };
  testsupport::TestFolder folder;
  httptest::ScriptHandler echo;
  web::StartFailure failure;
  auto server = httptest::StartLoopback({}, &failure, folder.Posix("access.log"), {"auth_token", "password"});
  ASSERT_TRUE(server) << failure.text;
  server->AddHandler("/v1/log", &echo);
  // Before any request: the mode has to be right from the start of the server, not from the first
  // line.
  EXPECT_EQ(HttpAccessLogMode(folder), 0600u);
  for (const auto& c : cases) httptest::Curl({httptest::Url(*server, std::string("/v1/log?") + c.query)});
  const size_t count = std::size(cases);
  // The test does not rely on a line being in the file by the time curl returns, so it waits; the
  // exact count afterwards also catches a surplus line.
  ASSERT_TRUE(testsupport::Eventually([&] { return HttpAccessLogLines(folder).size() >= count; }));
  const auto lines = HttpAccessLogLines(folder);
  ASSERT_EQ(lines.size(), count);
  for (size_t i = 0; i < count; ++i) {
    // The match runs up to " HTTP/1.1", so a remnant of the value after "***" would break it.
    EXPECT_NE(lines[i].find(std::string("GET /v1/log") + cases[i].logged + " HTTP/1.1"), std::string::npos)
        << cases[i].query << " -> " << lines[i];
    // rfind with position 0 matches only at the start of the line.
    EXPECT_EQ(lines[i].rfind("127.0.0.1 ", 0), 0u) << lines[i];
  }
  // The "&" matters: the fifth case rightly logs "s3cret" unmasked, followed by a blank, while the
  // first and fourth send it followed by "&".
  EXPECT_EQ(folder.Read("access.log").find("s3cret&"), std::string::npos);
  EXPECT_EQ(HttpAccessLogMode(folder), 0600u);
}

TEST(HttpAccessLog, TheQueryOfTheRefererIsMaskedToo) {
  testsupport::TestFolder folder;
  httptest::ScriptHandler echo;
  web::StartFailure failure;
  auto server = httptest::StartLoopback({}, &failure, folder.Posix("access.log"), {"auth_token"});
  ASSERT_TRUE(server) << failure.text;
  server->AddHandler("/v1/log", &echo);
  // curl's -e sets the Referer; its query holds the secret, the request's own query does not, so
  // the two are told apart.
  httptest::Curl({"-e", "http://127.0.0.1/page.html?view=grid&auth_token=refsecret",
                  httptest::Url(*server, "/v1/log?id=3")});
  ASSERT_TRUE(testsupport::Eventually([&] { return HttpAccessLogLines(folder).size() >= 1; }));
  const std::string line = HttpAccessLogLines(folder).at(0);
  EXPECT_EQ(line.find("refsecret"), std::string::npos) << line;
  EXPECT_NE(line.find("/page.html?view=grid&auth_token=***"), std::string::npos) << line;
  EXPECT_NE(line.find("GET /v1/log?id=3 HTTP/1.1"), std::string::npos) << line;
}

TEST(HttpAccessLog, AnExistingFileIsNarrowedAndAppendedTo) {
  testsupport::TestFolder folder;
  folder.Write("access.log", "an earlier line\n");
  // Set by chmod because the mode of a newly created file depends on the umask.
  ASSERT_EQ(::chmod(folder.Posix("access.log").c_str(), 0644), 0);
  httptest::ScriptHandler echo;
  web::StartFailure failure;
  auto server = httptest::StartLoopback({}, &failure, folder.Posix("access.log"), {"auth_token"});
  ASSERT_TRUE(server) << failure.text;
  server->AddHandler("/v1/log", &echo);
  EXPECT_EQ(HttpAccessLogMode(folder), 0600u);
  httptest::Curl({httptest::Url(*server, "/v1/log?auth_token=x")});
  // The earlier line counts as one, so two means that the request has been logged.
  ASSERT_TRUE(testsupport::Eventually([&] { return HttpAccessLogLines(folder).size() >= 2; }));
  const auto lines = HttpAccessLogLines(folder);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "an earlier line");
  // The blank after "***" shows that the masked value ended there.
  EXPECT_NE(lines[1].find("/v1/log?auth_token=*** "), std::string::npos) << lines[1];
}

TEST(HttpAccessLog, AFolderInPlaceOfTheFileFailsTheStart) {
  testsupport::TestFolder folder;
  // A directory of that name cannot be opened for writing, whatever the user's rights.
  std::filesystem::create_directory(folder.Posix("access.log"));
  web::StartFailure failure;
  EXPECT_EQ(httptest::StartLoopback({}, &failure, folder.Posix("access.log")), nullptr);
  EXPECT_NE(failure.text.find("access log"), std::string::npos) << failure.text;
  // A caller must not take this failure for a busy port.
  EXPECT_FALSE(failure.portInUse);
}

}  // namespace
