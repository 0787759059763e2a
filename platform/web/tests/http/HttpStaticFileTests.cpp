// What the server sends of files: static requests no handler takes stay
// inside the document root (dot segments plain and escaped, hidden files),
// files there are never run as programs, directory listing as the option
// says, and a handler's file reply with its content type, length and extra
// headers, or 404 for a missing file.
#include <gtest/gtest.h>

#include <filesystem>

#include "http/HttpTestServer.h"
#include "testsupport/TestFolder.h"

namespace {

// A document root www/ with a public file and a resources/ folder, and a
// secret beside the root that no request may reach.
void HttpStaticFileLayout(const testsupport::TestFolder& folder) {
  // Makes www and www/resources in one call, so both folders exist before the files below are
  // written into them.
  std::filesystem::create_directories(folder.Posix("www/resources"));
  // The tests look for this text and for HIDDEN-KEY in replies to tell a leaked file from a
  // refusal, so these strings and the searches have to change together.
  folder.Write("secret.txt", "SECRET-OUTSIDE-THE-ROOT");
  folder.Write("www/public.txt", "public text");
  folder.Write("www/resources/inner.txt", "inner text");
  folder.Write("www/resources/hidden.key", "HIDDEN-KEY");
}

TEST(HttpStaticFile, RequestsStayInsideTheDocumentRootAndHiddenFilesAreNotServed) {
  testsupport::TestFolder folder;
  HttpStaticFileLayout(folder);
  // In the pattern ** also matches across slashes and $ ties it to the end, so a name ending in
  // .key is hidden in subfolders too.
  auto server = httptest::StartLoopback({{"document_root", folder.Posix("www")}, {"hide_files_patterns", "**.key$"}});
  ASSERT_TRUE(server);
  const int port = httptest::FirstPort(*server);
  // Without this 200, a server that serves nothing at all would pass every refusal below.
  const std::string served = httptest::RawGet(port, "/public.txt");
  EXPECT_EQ(httptest::StatusOf(served), 200) << served;
  EXPECT_NE(served.find("public text"), std::string::npos);
  const char* refused[] = {
      "/../secret.txt",
      "/../etc/passwd",
      "/../../../../../../etc/passwd",
      "/%2e%2e/secret.txt",
      "/%2e%2e/%2e%2e/etc/passwd",
      "/%2E%2E/%2E%2E/%2E%2E/%2E%2E/etc/passwd",
      "/resources/..%2f..%2fsecret.txt",
      "/resources/..%2f..%2f..%2f..%2f..%2f..%2fetc/passwd",
      "/resources/%2e%2e/%2e%2e/secret.txt",
      "/resources/..%5c..%5csecret.txt",
      "/resources/hidden.key",
      "/resources/hidden%2ekey",
  };
  for (const char* target : refused) {
    const std::string reply = httptest::RawGet(port, target);
    EXPECT_NE(httptest::StatusOf(reply), 200) << target << ":\n" << reply;
    // StatusOf gives 0 for an empty reply, which would pass the check for "not 200"; asking for at
    // least 400 makes a dropped connection or a redirect fail as well.
    EXPECT_GE(httptest::StatusOf(reply), 400) << target << ":\n" << reply;
    EXPECT_EQ(reply.find("SECRET-OUTSIDE"), std::string::npos) << target;
    EXPECT_EQ(reply.find("root:"), std::string::npos) << target;
    EXPECT_EQ(reply.find("HIDDEN-KEY"), std::string::npos) << target;
  }
}

TEST(HttpStaticFile, ScriptsInTheDocumentRootAreNeverRun) {
  testsupport::TestFolder folder;
  HttpStaticFileLayout(folder);
  // The marker is an absolute path outside www, so a script leaves its trace there from any
  // working directory, even if its output never reaches the client.
  const std::string marker = folder.Posix("ran");
  const std::string script = "#!/bin/sh\ntouch '" + marker + "'\necho Content-Type: text/plain\necho\necho RAN\n";
  for (const char* name : {"www/x.cgi", "www/x.pl", "www/x.php"}) {
    folder.Write(name, script);
    // The files need the execute bit: without it they could not be started directly, and the test
    // would prove nothing.
    std::filesystem::permissions(folder.Posix(name), std::filesystem::perms::owner_all);
  }
  folder.Write("www/x.shtml", "<!--#exec \"touch '" + marker + "'; echo RAN\" -->\n");
  auto server = httptest::StartLoopback({{"document_root", folder.Posix("www")}});
  ASSERT_TRUE(server);
  for (const char* target : {"/x.cgi", "/x.pl", "/x.php", "/x.shtml"}) {
    const std::string reply = httptest::RawGet(httptest::FirstPort(*server), target);
    // The source itself contains "echo RAN", so a server that sends the file as text must still
    // pass. Only RAN at the start of a line, as running it would print, counts as a failure.
    EXPECT_EQ(reply.find("\r\nRAN"), std::string::npos) << target << ":\n" << reply;
  }
  EXPECT_FALSE(folder.Exists("ran"));
}

TEST(HttpStaticFile, DirectoriesAreListedOnlyWhenTheOptionSaysSo) {
  testsupport::TestFolder folder;
  HttpStaticFileLayout(folder);
  for (const char* listing : {"no", "yes"}) {
    // The server lives for one round of the loop, so each option value gets a fresh server on its
    // own port.
    auto server = httptest::StartLoopback({{"document_root", folder.Posix("www")},
                                           {"enable_directory_listing", listing},
                                           {"hide_files_patterns", "**.key$"}});
    ASSERT_TRUE(server) << listing;
    const std::string reply = httptest::RawGet(httptest::FirstPort(*server), "/resources/");
    const bool listed = std::string(listing) == "yes";
    // Comparing with listed checks both directions: "yes" needs a 200 that names inner.txt, "no"
    // needs another status and no such name.
    EXPECT_EQ(httptest::StatusOf(reply) == 200, listed) << listing << ":\n" << reply;
    EXPECT_EQ(reply.find("inner.txt") != std::string::npos, listed) << listing << ":\n" << reply;
    EXPECT_EQ(reply.find("hidden.key"), std::string::npos) << "a hidden file is not listed either";
  }
}

TEST(HttpStaticFile, AHandlersFileReplyCarriesItsTypeLengthAndExtraHeaders) {
  testsupport::TestFolder folder;
  folder.Write("a.json", "{\"a\": 1}");
  // The count of 26 takes in 4 escaped bytes, 21 of text and the literal's closing zero, so the
  // file ends in a NUL that the reply must carry too. A larger count would read past the literal.
  folder.Write("b.jpg", std::string("\xff\xd8\xff\xe0 not really a picture", 26));
  httptest::ScriptHandler files([&](web::HttpConnection& c, httptest::Seen&) {
    // The query string is the file name: /v1/file?a.json sends a.json from the folder. The script
    // returns true even for missing.txt, so the 404 has to come from SendFile.
    c.SendFile(folder.Posix(c.GetRequest().queryString), "X-Extra: one\r\nX-Other: two\r\n");
    return true;
  });
  auto server = httptest::StartLoopback();
  ASSERT_TRUE(server);
  server->AddHandler("/v1/file", &files);
  struct Case {
    const char* name;
    int status;
    const char* type;
  } cases[] = {{"a.json", 200, "application/json"}, {"b.jpg", 200, "image/jpeg"}, {"missing.txt", 404, nullptr}};
  for (const auto& c : cases) {
    const std::string reply = httptest::RawGet(httptest::FirstPort(*server), std::string("/v1/file?") + c.name);
    EXPECT_EQ(httptest::StatusOf(reply), c.status) << c.name << ":\n" << reply;
    // This must stay ahead of the checks below: the 404 case has a null type, which must not be
    // appended to a string, and no file to compare with.
    if (c.status != 200) continue;
    const std::string content = folder.Read(c.name);
    EXPECT_NE(reply.find(std::string("\r\nContent-Type: ") + c.type), std::string::npos) << c.name << ":\n" << reply;
    // For a.json this looks for a length of 8; the closing line break keeps 8 from matching 80.
    EXPECT_NE(reply.find("\r\nContent-Length: " + std::to_string(content.size()) + "\r\n"), std::string::npos)
        << c.name << ":\n" << reply;
    EXPECT_NE(reply.find("\r\nX-Extra: one\r\nX-Other: two\r\n"), std::string::npos) << c.name << ":\n" << reply;
    const size_t body = reply.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(reply.substr(body + 4), content) << c.name;
  }
}

}  // namespace
