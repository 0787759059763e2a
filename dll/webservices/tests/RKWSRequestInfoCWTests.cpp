// The request record on the real HTTP server, asked with curl and raw
// sockets on 127.0.0.1:
// - success replies always carry their length, and are gzip-compressed
//   only above 100 bytes and only when Accept-Encoding admits gzip (the
//   compressed body decodes with gzip -d to what was sent);
// - the status texts of success and error replies; a 204 has no body;
// - success and error replies wait the service's output delay first;
// - the cache lines with and without the no-cache flag and with "idlist";
// - the error body parses to exactly the message given, with its details;
// - query parameters win over a form's, the first "=" ends the name, "%2C"
//   stays a comma inside a value, a lower-case content-type header is not
//   the content type, a JSON content type with a charset is JSON;
// - a name or value that decodes to a text holding U+0000 is refused with
//   400/1103 before any handler, never cut;
// - a declared body above the limit is refused before the client sends it,
//   and a chunked body of 1 MiB arrives whole;
// - a download names its file in both Content-Disposition forms;
// - on a kept-alive connection, success, error and large replies come as
//   fast as on fresh connections: none waits for a delayed acknowledgement;
// - compressed replies of falling and rising sizes, plain ones between
//   them, on one connection (one worker thread) each decode to their own
//   body, none to what an earlier reply left.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/FreshProcess.h"
#include "web/JsonReader.h"
#include "webservices/http/RKWSRequestInfoCW.h"
#include "webservices/tests/WebServicesHttpSupport.h"

namespace {

// The member of an object, or null.
const web::JsonValue* RequestCWMember(const web::JsonValue& object, const std::string& name) {
  for (const auto& member : object.Members())
    if (member.first == name) return &member.second;
  return nullptr;
}

// The bytes gzip -d makes of a compressed body.
std::string RequestCWGunzip(const testsupport::TestFolder& dir, const std::string& packed) {
  dir.Write("packed.gz", packed);
  return testsupport::ToolOutput({"gzip", "-d", "-c"}, dir.Posix("packed.gz"));
}

std::string RequestCWBody(size_t size) {
  std::string body;
  for (size_t i = 0; i < size; ++i) body += static_cast<char>('a' + i % 26);
  return body;
}

time_t RequestCWHttpTime(const std::string& text) {
  struct tm parts {};
  if (!::strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts)) return -1;
  return ::timegm(&parts);
}

// The C library's form of an HTTP date (its "C" locale's day and month names).
std::string RequestCWHttpText(time_t when) {
  struct tm parts {};
  ::gmtime_r(&when, &parts);
  char text[40];
  ::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

TEST(RequestInfoCW, RepliesCarryTheirLengthAndAreCompressedOnlyWhenTheClientAdmitsGzip) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  ASSERT_TRUE(served.Start()) << served.Log().Text();
  struct Case {
    size_t size;
    const char* acceptEncoding;  // null: no such header
    bool gzip;
  } cases[] = {
      {0, nullptr, false},          {100, nullptr, false},      {100, "gzip", false},
      {101, nullptr, false},        {101, "gzip", true},        {101, "deflate, gzip;q=0.5", true},
      {101, "gzip;q=0", false},     {101, "identity", false},   {101, "br, *", true},
      {101, "*, gzip;q=0", false},  {5000, "GZIP", true},       {5000, "x-gzip", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, Accept-Encoding " + (c.acceptEncoding ? c.acceptEncoding : "none"));
    const wshttp::Reply reply =
        wshttp::Curl({"-H", std::string("Accept-Encoding:") + (c.acceptEncoding ? std::string(" ") + c.acceptEncoding : ""),
                      served.Url("/v1/reply?size=" + std::to_string(c.size))});
    ASSERT_EQ(reply.status, 200) << reply.statusLine;
    ASSERT_TRUE(reply.Header("Content-Length"));
    EXPECT_EQ(*reply.Header("Content-Length"), std::to_string(reply.body.size()));
    EXPECT_EQ(reply.Header("Content-Encoding").value_or(""), c.gzip ? "gzip" : "");
    EXPECT_EQ(c.gzip ? RequestCWGunzip(dir, reply.body) : reply.body, RequestCWBody(c.size));
    EXPECT_EQ(reply.Header("Content-Type").value_or(""), "application/json;charset=UTF-8");
  }
}

TEST(RequestInfoCW, StatusLinesCarryTheirTextsAndA204HasNoBody) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  ASSERT_TRUE(served.Start()) << served.Log().Text();
  struct Case {
    const char* route;
    int status;
    const char* line;
  } cases[] = {
      {"reply", 200, "HTTP/1.1 200 OK"},
      {"reply", 201, "HTTP/1.1 201 Created"},
      {"reply", 204, "HTTP/1.1 204 No Content"},
      {"reply", 302, "HTTP/1.1 200 OK"},
      {"error", 400, "HTTP/1.1 400 Bad Request"},
      {"error", 401, "HTTP/1.1 401 Unauthorized"},
      {"error", 403, "HTTP/1.1 403 Forbidden"},
      {"error", 404, "HTTP/1.1 404 Not Found"},
      {"error", 405, "HTTP/1.1 405 Method Not Allowed"},
      {"error", 413, "HTTP/1.1 413 Payload Too Large"},
      {"error", 418, "HTTP/1.1 418 Generic or unspecified error."},
      {"error", 422, "HTTP/1.1 422 Authentication Error"},
      {"error", 429, "HTTP/1.1 429 Too Many Requests"},
      {"error", 503, "HTTP/1.1 503 Service Unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.route) + " " + std::to_string(c.status));
    const wshttp::Reply reply =
        wshttp::Curl({served.Url("/v1/" + std::string(c.route) + "?size=30&status=" + std::to_string(c.status))});
    EXPECT_EQ(reply.statusLine, c.line);
    if (c.status == 204) {
      EXPECT_FALSE(reply.Header("Content-Length"));
      EXPECT_EQ(reply.body, "");
    } else {
      EXPECT_EQ(reply.Header("Content-Length").value_or("none"), std::to_string(reply.body.size()));
      EXPECT_FALSE(reply.body.empty());
    }
  }
}

TEST(RequestInfoCW, SuccessAndErrorRepliesWaitTheOutputDelayFirst) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  ASSERT_TRUE(served.Start()) << served.Log().Text();
  served.Service().SetOutputDelay(400);
  for (const char* path : {"/v1/reply?size=3", "/v1/error", "/v1/reply?size=0&status=204"}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(wshttp::Curl({served.Url(path)}).status, 0) << path;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400)) << path;
  }
}

TEST(RequestInfoCW, RepliesArePrivatelyCacheableForAnHourUnlessTheFlagOrAnIdListSaysNo) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  ASSERT_TRUE(served.Start()) << served.Log().Text();
  struct Case {
    const char* query;
    bool cacheable;
  } cases[] = {{"size=3", true}, {"size=3&nocache=1", false}, {"size=3&idlist=x", false},
               {"size=3&idlist=", false}, {"size=3&nocache=0&idlist=7", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const wshttp::Reply reply = wshttp::Curl({served.Url(std::string("/v1/reply?") + c.query)});
    const time_t date = RequestCWHttpTime(reply.Header("Date").value_or(""));
    EXPECT_GT(date, 0) << reply.Header("Date").value_or("no date");
    EXPECT_EQ(reply.Count("Date"), 1u);
    // The day of the week too, which the parse above passes over.
    EXPECT_EQ(reply.Header("Date").value_or(""), RequestCWHttpText(date));
    if (c.cacheable) {
      EXPECT_EQ(reply.Header("Cache-Control").value_or(""), "private, max-age=60, must-revalidate");
      EXPECT_EQ(RequestCWHttpTime(reply.Header("Expires").value_or("")) - date, 3600);
      EXPECT_EQ(reply.Header("Expires").value_or(""), RequestCWHttpText(date + 3600));
      EXPECT_FALSE(reply.Header("Pragma"));
    } else {
      EXPECT_EQ(reply.Header("Cache-Control").value_or(""), "max-age=0, no-cache, no-store, must-revalidate");
      EXPECT_EQ(reply.Header("Expires").value_or(""), "0");
      EXPECT_EQ(reply.Header("Pragma").value_or(""), "no-cache");
    }
  }
}

TEST(RequestInfoCW, TheErrorBodyNamesTheMessageOnceWithItsCodeAndDetails) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  ASSERT_TRUE(served.Start()) << served.Log().Text();
  const wshttp::Reply reply = wshttp::Curl({"-H", "Accept-Encoding: gzip", served.Url("/v1/error?status=404")});
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(reply.Header("Access-Control-Allow-Origin").value_or(""), "*");
  EXPECT_EQ(reply.Header("Content-Type").value_or(""), "application/json;charset=UTF-8");
  EXPECT_FALSE(reply.Header("Content-Encoding"));
  EXPECT_FALSE(reply.Header("Cache-Control"));
  web::JsonValue root;
  std::string why;
  ASSERT_TRUE(web::ParseJson(reply.body, root, why)) << why << "\n" << reply.body;
  ASSERT_EQ(root.Members().size(), 1u);
  const web::JsonValue* error = RequestCWMember(root, "error");
  ASSERT_TRUE(error && error->Members().size() == 3) << reply.body;
  EXPECT_EQ(wshttp::JsonNumber(*RequestCWMember(*error, "code")), 4711);
  EXPECT_EQ(RequestCWMember(*error, "message")->String(), plat::ToUtf8(wshttp::kErrorMessage));
  const web::JsonValue* details = RequestCWMember(*error, "details");
  ASSERT_TRUE(details && RequestCWMember(*details, "parameter"));
  EXPECT_EQ(RequestCWMember(*details, "parameter")->String(), "status");
}

TEST(RequestInfoCW, ParametersComeFromTheQueryFirstThenFromAFormOrTextBody) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  ASSERT_TRUE(served.Start()) << served.Log().Text();
  using Params = std::map<std::string, std::vector<std::string>>;
  struct Case {
    const char* what;
    std::vector<std::string> curl;  // before the URL
    const char* query;
    Params params;
    std::string contentType;
    bool isJSON;
  } cases[] = {
      {"the query value wins over the form's",
       {"--data", "both=form&onlyform=f"}, "both=query", {{"both", {"query"}}, {"onlyform", {"f"}}},
       "application/x-www-form-urlencoded", false},
      {"the first = ends the name", {}, "q=a=b&r==c", {{"q", {"a=b"}}, {"r", {"=c"}}}, "", false},
      {"a comma splits, %2C and a quoted comma stay inside",
       {}, "list=a,b&kept=x%252Cy&quoted='c,d'", {{"list", {"a", "b"}}, {"kept", {"x,y"}}, {"quoted", {"c,d"}}}, "",
       false},
      {"form mode: a plus is a blank, a broken escape drops its pair",
       {}, "text=one+two%21&bad=%zz&%qq=1&=3&empty=", {{"text", {"one two!"}}, {"empty", {}}}, "", false},
      {"the first of a repeated name wins", {}, "n=1&n=2", {{"n", {"1"}}}, "", false},
      {"a text body is parsed", {"-H", "Content-Type: text/plain", "--data", "t=1"}, "", {{"t", {"1"}}}, "text/plain",
       false},
      {"a lower-case content-type is no content type",
       {"-H", "content-type: application/x-www-form-urlencoded", "--data", "f=1"}, "", {}, "", false},
      {"JSON with a charset is JSON and names no parameters",
       {"-H", "Content-Type: application/json; charset=utf-8", "--data", "{\"a\": 1}"}, "", {}, "application/json",
       true},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = c.curl;
    arguments.push_back(served.Url(std::string("/v1/seen?") + c.query));
    EXPECT_EQ(wshttp::Curl(arguments).body, "ok");
    const std::vector<wshttp::Seen> all = served.Service().SeenRequests();
    ASSERT_EQ(all.size(), ++seen);
    const wshttp::Seen& request = all.back();
    EXPECT_EQ(request.params, c.params);
    EXPECT_EQ(request.contentType, c.contentType);
    EXPECT_EQ(request.isJSON, c.isJSON);
    EXPECT_EQ(request.uri, "/v1/seen");
    EXPECT_EQ(request.method, c.curl.empty() ? "GET" : "POST");
  }
  // The header map keeps each name as the client spelled it.
  EXPECT_EQ(served.Service().SeenRequests()[6].headers.count("content-type"), 1u);
}

TEST(RequestInfoCW, AParameterHoldingUPlus0000IsRefusedNeverCut) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  ASSERT_TRUE(served.Start()) << served.Log().Text();
  struct Case {
    const char* what;
    std::vector<std::string> curl;  // before the URL
    const char* query;
    const char* parameter;          // named by the refusal
  } cases[] = {
      {"in a value of the query", {}, "auth_token=abc%00def", "auth_token"},
      {"inside a path", {}, "path=C:%5Callowed%00%5C..%5Cother", "path"},
      {"in a name, named as it came", {}, "%00x=1", "%00x"},
      {"at the end of a value", {}, "id=1%00", "id"},
      {"in a form body", {"--data", "ok=1&text=a%00b"}, "", "text"},
      {"the first of two", {}, "a=%00&b=%00", "a"},
  };
  const size_t seen = served.Service().SeenRequests().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = c.curl;
    arguments.push_back(served.Url(std::string("/v1/seen?") + c.query));
    const wshttp::Reply reply = wshttp::Curl(arguments);
    EXPECT_EQ(reply.status, 400);
    web::JsonValue root;
    std::string why;
    ASSERT_TRUE(web::ParseJson(reply.body, root, why)) << why << "\n" << reply.body;
    const web::JsonValue* error = RequestCWMember(root, "error");
    ASSERT_TRUE(error && RequestCWMember(*error, "details")) << reply.body;
    EXPECT_EQ(wshttp::JsonNumber(*RequestCWMember(*error, "code")), 1103);
    EXPECT_EQ(RequestCWMember(*RequestCWMember(*error, "details"), "parameter")->String(), c.parameter);
  }
  // No handler saw any of them.
  EXPECT_EQ(served.Service().SeenRequests().size(), seen);
}

TEST(RequestInfoCW, ABodyAboveTheLimitIsRefusedUnsentAndAChunkedBodyArrivesWhole) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  ASSERT_TRUE(served.Start()) << served.Log().Text();

  wshttp::RawConnection connection(served.Port());
  ASSERT_TRUE(connection.Connected());
  ASSERT_TRUE(connection.Send("POST /v1/seen HTTP/1.1\r\nHost: test\r\nContent-Type: application/octet-stream\r\n"
                              "Content-Length: " +
                              std::to_string(CRKWSRequestInfoCW::kMaxBody + 1) + "\r\n\r\n"));
  // Not one byte of the body is sent: the reply comes all the same.
  const std::string bytes = connection.ReadUntil([](const std::string& b) { return !wshttp::SplitReplies(b).empty(); });
  const std::vector<wshttp::Reply> replies = wshttp::SplitReplies(bytes);
  ASSERT_EQ(replies.size(), 1u) << bytes;
  EXPECT_EQ(replies[0].statusLine, "HTTP/1.1 413 Payload Too Large");
  web::JsonValue root;
  std::string why;
  ASSERT_TRUE(web::ParseJson(replies[0].body, root, why)) << replies[0].body;
  const web::JsonValue* error = RequestCWMember(root, "error");
  ASSERT_TRUE(error);
  EXPECT_EQ(wshttp::JsonNumber(*RequestCWMember(*error, "code")), 1102);
  const web::JsonValue* details = RequestCWMember(*error, "details");
  ASSERT_TRUE(details);
  EXPECT_EQ(RequestCWMember(*details, "parameter")->String(), "body");
  EXPECT_EQ(RequestCWMember(*details, "description")->String(), "The request body is too large.");
  EXPECT_TRUE(served.Service().SeenRequests().empty());

  std::string json = "{\"fill\": \"";
  while (json.size() < 1024 * 1024 - 2) json += static_cast<char>('a' + json.size() % 26);
  json += "\"}";
  dir.Write("big.json", json);
  const wshttp::Reply reply =
      wshttp::Curl({"-H", "Transfer-Encoding: chunked", "-H", "Content-Type: application/json; charset=UTF-8",
                    "--data-binary", "@" + dir.Posix("big.json"), served.Url("/v1/seen")});
  EXPECT_EQ(reply.status, 200);
  const std::vector<wshttp::Seen> seen = served.Service().SeenRequests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].isJSON);
  EXPECT_EQ(seen[0].body.size(), json.size());
  EXPECT_TRUE(seen[0].body == json);
}

TEST(RequestInfoCW, ADownloadNameIsQuotedInAsciiAndPercentEncodedInUtf8) {
  struct Case {
    const char16_t* name;
    const char* header;
  } cases[] = {
      {u"plain.txt", "attachment; filename=\"plain.txt\"; filename*=UTF-8''plain.txt"},
      {u"a;b \"c\"\\d.txt", "attachment; filename=\"a;b \\\"c\\\"\\\\d.txt\"; filename*=UTF-8''a%3Bb%20%22c%22%5Cd.txt"},
      {u"Grüße.jpg", "attachment; filename=\"Gr__e.jpg\"; filename*=UTF-8''Gr%C3%BC%C3%9Fe.jpg"},
      {u"x\r\nSet-Cookie: y", "attachment; filename=\"x__Set-Cookie: y\"; filename*=UTF-8''x%0D%0ASet-Cookie%3A%20y"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CRKWSRequestInfoCW::ContentDisposition(c.name), std::string("Content-Disposition: ") + c.header + "\r\n")
        << plat::ToUtf8(c.name);
}

TEST(RequestInfoCW, AFileIsSentWithItsDownloadNameOrItsOwnName) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  ASSERT_TRUE(served.Start()) << served.Log().Text();
  dir.Write("report.txt", "the report");
  const std::string path = wstest::Utf8(wstest::Win(dir.Win(u"report.txt")));
  struct Case {
    std::vector<std::string> name;  // curl arguments naming it
    const char* disposition;
  } cases[] = {
      {{}, "attachment; filename=\"report.txt\"; filename*=UTF-8''report.txt"},
      {{"--data-urlencode", "name=Bericht über.txt"},
       "attachment; filename=\"Bericht _ber.txt\"; filename*=UTF-8''Bericht%20%C3%BCber.txt"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"-G", "--data-urlencode", "path=" + path};
    arguments.insert(arguments.end(), c.name.begin(), c.name.end());
    arguments.push_back(served.Url("/v1/file"));
    const wshttp::Reply reply = wshttp::Curl(arguments);
    EXPECT_EQ(reply.status, 200) << c.disposition;
    EXPECT_EQ(reply.body, "the report");
    EXPECT_EQ(reply.Header("Content-Disposition").value_or(""), c.disposition);
  }
  const wshttp::Reply missing =
      wshttp::Curl({"-G", "--data-urlencode", "path=" + path + ".gone", served.Url("/v1/file")});
  EXPECT_EQ(missing.status, 404);
}

// The one whole reply after the bytes already read on the connection (moved
// past it); status 0 when none or more than one came.
wshttp::Reply RequestCWNextReply(wshttp::RawConnection& connection, size_t& consumed) {
  // Only the bytes after the earlier replies are looked at.
  const std::string& bytes =
      connection.ReadUntil([&](const std::string& b) { return !wshttp::SplitReplies(b.substr(consumed)).empty(); });
  std::string rest;
  std::vector<wshttp::Reply> replies = wshttp::SplitReplies(bytes.substr(consumed), &rest);
  consumed = bytes.size() - rest.size();
  return replies.size() == 1 ? std::move(replies.front()) : wshttp::Reply{};
}

// The whole reply to each of count requests for the target, on fresh
// connections or all on one kept-alive connection; the seconds it took.
double RequestCWSequentialSeconds(int port, const std::string& target, int count, bool keptAlive, int status) {
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<wshttp::RawConnection> kept;
  size_t consumed = 0;  // the bytes of the replies before this one
  for (int i = 0; i < count; ++i) {
    if (!keptAlive || !kept) {
      kept = std::make_unique<wshttp::RawConnection>(port);
      consumed = 0;
    }
    EXPECT_TRUE(kept->Connected());
    kept->Send("GET " + target + " HTTP/1.1\r\nHost: test\r\n" + (keptAlive ? "" : "Connection: close\r\n") + "\r\n");
    if (RequestCWNextReply(*kept, consumed).status != status) {
      ADD_FAILURE() << target << " request " << i << ": not one reply of status " << status;
      break;
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(RequestInfoCW, RepliesOnAKeptAliveConnectionComeAsFastAsOnFreshOnes) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  ASSERT_TRUE(served.Start()) << served.Log().Text();
  // A small success, the 161-byte error of a refused session's size, and a
  // reply too large to be joined with its head.
  const struct Case {
    const char* target;
    int status;
  } cases[] = {{"/v1/reply?size=161", 200}, {"/v1/error?status=422", 422}, {"/v1/reply?size=300000", 200}};
  constexpr int kRequests = 100;
  for (const Case& c : cases) {
    const double fresh = RequestCWSequentialSeconds(served.Port(), c.target, kRequests, false, c.status);
    const double kept = RequestCWSequentialSeconds(served.Port(), c.target, kRequests, true, c.status);
    // Loose, for a busy machine: a delayed acknowledgement costs some 40 ms a request.
    EXPECT_LE(kept, 3 * fresh + 0.5) << c.target << ": " << kRequests << " requests on one connection took " << kept
                                     << " s, on fresh connections " << fresh << " s";
  }
}

TEST(RequestInfoCW, CompressedRepliesOfEverySizeOnOneConnectionDecodeToTheirOwnBodies) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  ASSERT_TRUE(served.Start()) << served.Log().Text();
  // A page's size, a small one after it, one above what a thread keeps
  // packed, and plain replies between.
  const struct Case {
    size_t size;
    bool gzip;
  } cases[] = {{300000, true}, {200, true}, {300000, false}, {2500000, true}, {5000, true}, {150, false}, {101, true}};
  wshttp::RawConnection connection(served.Port());
  ASSERT_TRUE(connection.Connected());
  size_t consumed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.gzip ? " bytes, gzip" : " bytes, plain"));
    ASSERT_TRUE(connection.Send("GET /v1/reply?size=" + std::to_string(c.size) + " HTTP/1.1\r\nHost: test\r\n" +
                                (c.gzip ? "Accept-Encoding: gzip\r\n" : "") + "\r\n"));
    const wshttp::Reply reply = RequestCWNextReply(connection, consumed);
    ASSERT_EQ(reply.status, 200) << reply.statusLine;
    EXPECT_EQ(reply.Header("Content-Encoding").value_or(""), c.gzip ? "gzip" : "");
    EXPECT_EQ(c.gzip ? RequestCWGunzip(dir, reply.body) : reply.body, RequestCWBody(c.size));
  }
}

}  // namespace
