// The frame of the data endpoints, driven by a handler of the test: a
// request without a session is refused before the handler's part runs, a
// handler that answered itself gets no second reply, and the JSON reply
// carries the debug block at a raised level and may be cached only while the
// service is read-only.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testsupport/TestFolder.h"
#include "web/JsonReader.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace {

class DataEndpointFrame : public ::testing::Test {
 protected:
  void SetUp() override { service_.AddSession(u"user-token", rkws::RoleUser); }

  // The test's handler: adds "answer", or answers a bad parameter itself.
  bool Handle(wstest::ReplyProbe& request, bool badParameter) {
    return service_.AnswerDataRequest(&request, u"COrvidaWebServices::HandlerGET_Probe",
                                      [&](const std::shared_ptr<VXJSONNode>& root) {
                                        if (badParameter) {
                                          service_.InvalidJSONParameter(&request, u"probe", u"Bad probe.");
                                          return false;
                                        }
                                        root->AddElement(std::make_shared<VXJSONNode>(u"answer", 42));
                                        return true;
                                      });
  }
  void Configure(bool readOnly, LONG debugLevel) {
    wstest::Settings settings;
    settings.DBReadOnly = readOnly;
    settings.DebugLevel = debugLevel;
    service_.Configure(settings);
  }

  testsupport::TestFolder dir_;
  wstest::ServiceLog log_{dir_};
  wstest::ProbeService service_{log_.Log(), nullptr, COrvidaWebServices::EEnvironment{}};
};

TEST_F(DataEndpointFrame, ARequestWithoutASessionIsRefusedBeforeTheHandlersPart) {
  Configure(false, 2);
  for (const char16_t* token : {static_cast<const char16_t*>(nullptr), u"other-token"}) {
    wstest::ReplyProbe request(&service_);
    if (token) request.SetParam(u"auth_token", token, false);
    bool filled = false;
    EXPECT_TRUE(service_.AnswerDataRequest(&request, u"COrvidaWebServices::HandlerGET_Probe",
                                           [&](const std::shared_ptr<VXJSONNode>&) { return filled = true; }));
    EXPECT_FALSE(filled);
    EXPECT_EQ(request.replies, 1);
    EXPECT_EQ(request.status, 422);
    EXPECT_EQ(request.code, 2000u);
  }
}

TEST_F(DataEndpointFrame, AHandlerThatAnsweredItselfGetsNoSecondReply) {
  Configure(false, 2);
  wstest::ReplyProbe request(&service_);
  request.SetParam(u"auth_token", u"user-token", false);
  EXPECT_TRUE(Handle(request, true));
  EXPECT_EQ(request.replies, 1);
  EXPECT_EQ(request.status, 400);
  EXPECT_EQ(request.code, 1102u);
}

TEST_F(DataEndpointFrame, TheReplyIsCacheableOnlyWhileReadOnlyAndCarriesTheDebugBlockWhenRaised) {
  struct Case {
    bool readOnly;
    LONG debugLevel;
    bool noCache;
    bool debug;
  };
  const Case cases[] = {
      {false, 0, true, false},
      {true, 0, false, false},
      {true, 1, false, true},
      {false, -1, true, false},  // only a level above 0 adds the block
  };
  service_.SetTickCountForTesting(5000);
  for (const Case& c : cases) {
    const std::string what = "read-only " + std::to_string(c.readOnly) + ", level " + std::to_string(c.debugLevel);
    Configure(c.readOnly, c.debugLevel);
    wstest::ReplyProbe request(&service_);
    request.SetParam(u"auth_token", u"user-token", false);
    request.SetParam(u"Bad", u"1", false);
    EXPECT_TRUE(Handle(request, false)) << what;
    EXPECT_EQ(request.replies, 1) << what;
    EXPECT_EQ(request.status, 200) << what;
    EXPECT_EQ(request.contentType, "application/json") << what;
    EXPECT_EQ(request.noCache, c.noCache) << what;
    const web::JsonValue body = request.Json();
    ASSERT_FALSE(body.Members().empty()) << what;
    EXPECT_EQ(body.Members().front().first, "answer") << what;
    const web::JsonValue* debug = wstest::Member(body, "debug");
    ASSERT_EQ(debug != nullptr, c.debug) << what << "\n" << request.body;
    if (!debug) continue;
    EXPECT_EQ(body.Members().back().first, "debug") << what;
    const web::JsonValue* runtime = wstest::Member(*debug, "runtime");
    ASSERT_NE(runtime, nullptr) << request.body;
    EXPECT_EQ(runtime->String(), "0ms");  // the start tick noted when the handler began
    EXPECT_NE(wstest::Member(*debug, "invalidParameterNames"), nullptr) << request.body;
  }
}

}  // namespace
