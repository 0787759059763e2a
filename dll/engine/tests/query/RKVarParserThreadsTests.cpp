// Parsers on several threads: each parser on its own thread, and one
// parser shared by two threads, whose expansions take turns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/VarParserTestSupport.h"
#include "engine/query/RKVarParser.h"
#include "testsupport/Eventually.h"
#include "win32/TextConv.h"

namespace {

// Counts the expansions in progress at once while each one reads a value.
class VarThreadsContext : public varparsertest::TextContext {
 public:
  using TextContext::TextContext;
  // Runs while the parser expands a variable. inside goes up after the base has done its part, and
  // most keeps the highest count seen: 2 would mean that two expansions overlapped.
  void PrepareProperty(VXProperty* property) override {
    TextContext::PrepareProperty(property);
    const int now = ++inside;
    int seen = most.load();
    // A failed exchange reloads seen, so the loop ends once this count is stored or another thread
    // has stored one at least as high.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    // Keeps the count raised for a while, so that overlapping expansions would meet here.
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    if (gate) gate->wait();
    --inside;
  }
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::shared_future<void>* gate = nullptr;
};

TEST(RKVarParserThreads, ParsersOnTwoThreadsAreIndependent) {
  auto run = [](const char16_t* value, std::string& failure) {
    CRKVarParser parser(nullptr);
    varparsertest::TextContext context(&parser);
    context.Set(u"File.Name", value);
    for (int i = 0; i < 500; ++i) {
      CString out;
      // For alpha the result is [ALPHA-alpha]: to_upper runs before the postfix is added, so the
      // nested value keeps its case.
      if (!parser.Parse(u"[{File.Name|to_upper;postfix:-{File.Name}}]", out, true, false, false)) failure = "failed";
      CString upper = value;
      upper.MakeUpper();
      if (out.str() != u"[" + upper.str() + u"-" + std::u16string(value) + u"]") failure = plat::ToUtf8(out.str());
    }
  };
  std::string first, second;
  std::thread a([&] { run(u"alpha", first); });
  std::thread b([&] { run(u"beta", second); });
  a.join();
  b.join();
  EXPECT_EQ(first, "");
  EXPECT_EQ(second, "");
}

TEST(RKVarParserThreads, OneParserSharedByTwoThreadsExpandsOneTemplateAtATime) {
  CRKVarParser parser(nullptr);
  VarThreadsContext context(&parser);
  // {A} needs a further expansion for the B in its value, so {A}{B} gives ab and then b.
  context.Set(u"A", u"a{B}");
  context.Set(u"B", u"b");
  std::atomic<int> wrong{0};
  auto run = [&] {
    for (int i = 0; i < 200; ++i) {
      CString out;
      parser.Parse(u"{A}{B}", out, true, false, false);
      if (out != u"abb") ++wrong;
    }
  };
  std::thread a(run), b(run);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(context.most.load(), 1);
}

TEST(RKVarParserThreads, TextWithoutVariablesIsReturnedWhileAnExpansionRuns) {
  CRKVarParser parser(nullptr);
  VarThreadsContext context(&parser);
  context.Set(u"A", u"a");
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  context.gate = &gate;
  std::thread busy([&] {
    CString out;
    parser.Parse(u"{A}", out, true, false, false);
  });
  while (context.inside.load() == 0) std::this_thread::yield();
  // The expansion holds the parser's lock; plain text does not wait for it.
  auto plain = std::async(std::launch::async, [&] {
    CString out;
    parser.Parse(u"plain text", out, true, false, false);
    return out;
  });
  const bool done = plain.wait_for(testsupport::kHangLimit) == std::future_status::ready;
  // Has to come before the ASSERT: returning with the gate shut would destroy busy while it is
  // still joinable, which ends the program. If the plain text did wait for the lock, this also
  // lets it finish.
  release.set_value();
  busy.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(plat::ToUtf8(plain.get().str()), "plain text");
}

}  // namespace
