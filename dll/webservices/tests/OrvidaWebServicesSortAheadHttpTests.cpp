// The orders a read-only service sorts ahead at its start: once they are in
// its sort cache, GET /v1/files answers every sort term of the API, either
// direction, with the same order as a writable service that sorts each
// request itself; served over HTTP on the shared fixture's server to curl.
// The first pages of those orders have their page values read at the
// start too: a first listing reads no statement of them, and answers byte
// for byte what a writable service, which reads them for the request, does.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/tests/WebServicesHttpSupport.h"

namespace {

// The ids of the reply's "files" array in their order; "!" without one.
std::string SortAheadIds(const testsupport::WebServiceReply& reply) {
  const web::JsonValue* files = reply.Member("files");
  if (!files || files->GetKind() != web::JsonValue::Kind::Array) return "!";
  std::string text;
  for (const web::JsonValue& id : files->Elements()) text += std::to_string(wshttp::JsonNumber(id)) + " ";
  return text;
}

TEST(SortOrdersAhead, AReadOnlyServiceAnswersEachSortTermAsOneThatSortsEveryRequest) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  const std::vector<std::string> terms = {"filename", "smartfilename", "extension", "formatid",     "folder",
                                          "size",     "datetime",      "size-desc", "filename-desc"};
  std::map<std::string, std::string> sortedEachTime;
  for (const bool readOnly : {false, true}) {
    COrvidaWebServices::SSettings settings = server.Settings();
    settings.DBReadOnly = readOnly;
    ASSERT_TRUE(server.Start(settings)) << server.LogText();
    if (readOnly)
      ASSERT_TRUE(testsupport::Eventually([&] { return server.Service().SortOrdersReady(); }))
          << "the orders sorted ahead are not ready";
    testsupport::WebServiceClient client(server);
    ASSERT_EQ(
        client.LogIn(testsupport::WebServiceUsers::kUnrestricted, testsupport::WebServiceUsers::kUnrestrictedPassword)
            .status,
        200);
    for (const std::string& term : terms) {
      SCOPED_TRACE(term + (readOnly ? ", read-only" : ""));
      // Twice: the first answer of a read-only service comes from what it sorted ahead, the second from its cache.
      for (int round = 0; round < 2; ++round) {
        const testsupport::WebServiceReply reply = client.Get("/v1/files", {{"fields", "id"}, {"sortby", term}});
        ASSERT_EQ(reply.status, 200) << reply.body;
        const std::string ids = SortAheadIds(reply);
        if (!readOnly && round == 0) sortedEachTime[term] = ids;
        EXPECT_EQ(ids, sortedEachTime[term]);
      }
    }
  }
  // The fixture's files differ in name, size and date: the terms give different orders.
  EXPECT_NE(sortedEachTime["filename"], sortedEachTime["filename-desc"]);
  EXPECT_NE(sortedEachTime["filename"], sortedEachTime["datetime"]);
}

TEST(SortOrdersAhead, TheFirstPagesValuesAreReadAtTheStart) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  VXMetabase& metabase = catalogue.Engine().Metabase();
  std::map<bool, std::string> firstBody;
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    COrvidaWebServices::SSettings settings = server.Settings();
    settings.DBReadOnly = readOnly;
    ASSERT_TRUE(server.Start(settings)) << server.LogText();
    ASSERT_TRUE(testsupport::Eventually([&] { return server.Service().SortOrdersReady(); }));
    if (readOnly) EXPECT_EQ(metabase.PageValuesKeptForTesting(), 5u) << "the fixture's five files";
    testsupport::WebServiceClient client(server);
    ASSERT_EQ(
        client.LogIn(testsupport::WebServiceUsers::kUnrestricted, testsupport::WebServiceUsers::kUnrestrictedPassword)
            .status,
        200);
    const ULONG statements = metabase.PageValuesStatementsForTesting();
    const testsupport::WebServiceReply first =
        client.Get("/v1/files", {{"sortby", "filename"}, {"page", "0"}, {"pagesize", "3"}});
    ASSERT_EQ(first.status, 200) << first.body;
    if (readOnly) EXPECT_EQ(metabase.PageValuesStatementsForTesting(), statements) << "the first page read its values";
    firstBody[readOnly] = first.body;
    const testsupport::WebServiceReply again =
        client.Get("/v1/files", {{"sortby", "filename"}, {"page", "0"}, {"pagesize", "3"}});
    EXPECT_EQ(again.body, first.body);
    server.Service().Stop();
    // The writable run's values go: the read-only start reads them itself.
    metabase.ValueCacheRemove(0u);
  }
  EXPECT_EQ(firstBody[true], firstBody[false]);
}

}  // namespace
