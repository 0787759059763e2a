// The programs' variable contexts: registering and revoking prototypes, and
// the scope that gives a parser clones of them, on one thread and on two.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "base/VXPropertySchema.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKVarParser.h"

namespace {

// A program's context that counts its clones, its live instances and the
// calls of Create.
class AppVarCountingContext : public CRKVarParserContext {
 public:
  // The counters are static because the scope makes and deletes the clones itself, out of the
  // test's hands, and atomic because the last test clones on two threads at once.
  static inline std::atomic<int> clones{0};
  static inline std::atomic<int> alive{0};
  static inline std::atomic<int> created{0};

  // A prototype is built with a null parser, so a clone's parser can only have been set later, by
  // the scope.
  explicit AppVarCountingContext(const char16_t* name) : CRKVarParserContext(nullptr, 10000), name_(name) { ++alive; }
  // The copy constructor has to count as well: each clone runs the destructor, and without this
  // step alive would sink by one for every clone deleted. The name is copied as a pointer.
  AppVarCountingContext(const AppVarCountingContext& other) : CRKVarParserContext(other), name_(other.name_) {
    ++alive;
  }
  ~AppVarCountingContext() override { --alive; }

  CRKVarParserContext* Clone() const override {
    ++clones;
    return new AppVarCountingContext(*this);
  }
  void Create() override {
    // Every call adds one property named name_, so Properties() tells how often Create ran on this
    // instance or on the one it was copied from.
    ++created;
    AddTemplate(VXPropertySchema::TypeString, 1, 0, name_, 0, 0, u"", u"");
  }
  // Looks for the property itself instead of keeping a flag, so the answer comes from this
  // instance's own containers.
  bool Created() const { return VXPGetProperty(CString(name_)) != nullptr; }
  // Properties in all containers: a clone's Create must not add to its prototype.
  size_t Properties() const {
    size_t n = 0;
    for (const VXPropertyContainer* container : VXPGetPropertyContainers()) n += container->Properties().size();
    return n;
  }

  // alive is left out on purpose: instances may exist at this moment, and setting it to 0 would
  // make their destructors drive it below zero. Tests compare it with a value they took earlier.
  static void Reset() {
    clones = 0;
    created = 0;
  }

 private:
  // Not owned: it points to the string literal given by the test, and the clones share it.
  const char16_t* name_;
};

// The engine's own context as a parse job makes it first.
class AppVarEngineContext : public CRKVarParserContext {
 public:
  // Passing the parser to the base constructor is enough to enter the context in the parser's
  // list; the tests find it there without another call.
  explicit AppVarEngineContext(CRKVarParser* parser) : CRKVarParserContext(parser, 0) {}
  CRKVarParserContext* Clone() const override { return new AppVarEngineContext(*this); }
  void Create() override {}
};

TEST(RKEngineAppVarContexts, RegisteringTwiceAndRevokingOneNeverRegistered) {
  CRKEngine5 engine(nullptr, nullptr, nullptr);
  AppVarCountingContext first(u"App.First"), second(u"App.Second"), stranger(u"App.Stranger");
  EXPECT_TRUE(engine.AddAppVarContext(&first));
  // Registration goes by the pointer: a second attempt is refused and the list keeps a single
  // entry, as the comparison with both shows.
  EXPECT_FALSE(engine.AddAppVarContext(&first));
  EXPECT_TRUE(engine.AddAppVarContext(&second));
  const std::vector<CRKVarParserContext*> both{&first, &second};
  EXPECT_EQ(engine.AppVarContexts(), both);

  // Revoking a context that was never registered is no error and leaves the list as it is.
  engine.RevokeAppVarContext(&stranger);
  EXPECT_EQ(engine.AppVarContexts(), both);
  engine.RevokeAppVarContext(&first);
  EXPECT_EQ(engine.AppVarContexts(), std::vector<CRKVarParserContext*>{&second});
  // Revoking does not delete: the context can come back, at the end.
  EXPECT_TRUE(engine.AddAppVarContext(&first));
  EXPECT_EQ(engine.AppVarContexts(), (std::vector<CRKVarParserContext*>{&second, &first}));
}

TEST(RKEngineAppVarContexts, AScopeGivesTheParserCreatedClonesAndTakesThemBack) {
  CRKEngine5 engine(nullptr, nullptr, nullptr);
  AppVarCountingContext::Reset();
  // Taken before the two prototypes exist, which is why the count after the scope is expected to
  // be this value plus 2.
  const int alive = AppVarCountingContext::alive;
  CRKVarParser parser(&engine);
  AppVarEngineContext own(&parser);
  {
    // No application contexts: the scope adds nothing.
    CRKAppVarContextList scope(&parser);
    EXPECT_TRUE(scope.Clones().empty());
    EXPECT_EQ(parser.Contexts(), std::vector<CRKVarParserContext*>{&own});
  }

  AppVarCountingContext first(u"App.First"), second(u"App.Second");
  // The prototypes get their property first. If a clone's Create reached into its prototype, the
  // prototype's count would go from 1 to 2.
  first.Create();
  second.Create();
  // Drops the two Create calls made by hand above, so the 2 expected inside the scope counts the
  // clones' calls alone.
  AppVarCountingContext::Reset();
  ASSERT_TRUE(engine.AddAppVarContext(&first));
  ASSERT_TRUE(engine.AddAppVarContext(&second));
  {
    CRKAppVarContextList scope(&parser);
    ASSERT_EQ(scope.Clones().size(), 2u);
    EXPECT_EQ(AppVarCountingContext::clones, 2);
    EXPECT_EQ(AppVarCountingContext::created, 2);
    EXPECT_EQ(parser.Contexts(),
              (std::vector<CRKVarParserContext*>{&own, scope.Clones()[0], scope.Clones()[1]}));
    for (CRKVarParserContext* clone : scope.Clones()) {
      // The prototypes carry a null parser, so this shows that the scope ties each clone to the
      // parser it was built for.
      EXPECT_EQ(clone->Parser(), &parser);
      EXPECT_EQ(clone->ID(), 10000);
    }
    EXPECT_TRUE(static_cast<AppVarCountingContext*>(scope.Clones()[0])->Created());
    // Both clones have the id 10000; the lookup returns the one whose prototype was registered
    // first.
    EXPECT_EQ(parser.GetContext(10000), scope.Clones()[0]);
    EXPECT_EQ(parser.GetContext(0), &own);
  }
  // The clones are gone from the parser and deleted; the prototypes are untouched and registered.
  EXPECT_EQ(parser.Contexts(), std::vector<CRKVarParserContext*>{&own});
  EXPECT_EQ(AppVarCountingContext::alive, alive + 2);
  EXPECT_EQ(first.Parser(), nullptr);
  EXPECT_TRUE(first.Created() && second.Created());
  EXPECT_EQ(first.Properties(), 1u);
  EXPECT_EQ(second.Properties(), 1u);
  EXPECT_EQ(engine.AppVarContexts(), (std::vector<CRKVarParserContext*>{&first, &second}));
}

// A context whose variables cannot be registered.
class AppVarFailingContext : public AppVarCountingContext {
 public:
  AppVarFailingContext() : AppVarCountingContext(u"App.Failing") {}
  AppVarFailingContext(const AppVarFailingContext&) = default;
  // Clone has to be overridden here too. The inherited one would make a plain
  // AppVarCountingContext, whose Create does not throw, and the failure would never happen.
  CRKVarParserContext* Clone() const override { return new AppVarFailingContext(*this); }
  void Create() override { throw std::runtime_error("no variables"); }
};

TEST(RKEngineAppVarContexts, AScopeThatCannotBeMadeTakesBackTheClonesItMade) {
  CRKEngine5 engine(nullptr, nullptr, nullptr);
  AppVarCountingContext first(u"App.First");
  AppVarFailingContext failing;
  // The order matters: the good context comes first, so the scope already holds a finished clone
  // when the second one throws.
  ASSERT_TRUE(engine.AddAppVarContext(&first));
  ASSERT_TRUE(engine.AddAppVarContext(&failing));
  const int alive = AppVarCountingContext::alive;
  CRKVarParser parser(&engine);
  AppVarEngineContext own(&parser);
  // C++ runs no destructor for an object whose constructor threw, so the clean-up cannot be left
  // to the scope's destructor.
  EXPECT_THROW(CRKAppVarContextList scope(&parser), std::runtime_error);
  EXPECT_EQ(parser.Contexts(), std::vector<CRKVarParserContext*>{&own});
  // The failing context derives from the counting one, so this covers the clone that threw as well
  // as the finished one.
  EXPECT_EQ(AppVarCountingContext::alive, alive);
}

TEST(RKEngineAppVarContextsThreads, TwoThreadsBuildScopesAtOnceOnClonesOfTheirOwn) {
  CRKEngine5 engine(nullptr, nullptr, nullptr);
  AppVarCountingContext first(u"App.First"), second(u"App.Second");
  // Create is not called on these prototypes, so their property count has to be still 0 at the
  // end.
  ASSERT_TRUE(engine.AddAppVarContext(&first));
  ASSERT_TRUE(engine.AddAppVarContext(&second));
  AppVarCountingContext::Reset();
  const int alive = AppVarCountingContext::alive;
  constexpr int kRounds = 200;
  // The threads only count what is wrong; the checks run on the main thread after both have ended.
  std::atomic<int> wrong{0};
  auto job = [&] {
    for (int i = 0; i < kRounds; ++i) {
      // The engine and its prototypes are shared by the threads, the parser is not. At the end of
      // a round the scope goes first, then the engine's context, then the parser, so nothing
      // outlives the parser it refers to.
      CRKVarParser parser(&engine);
      AppVarEngineContext own(&parser);
      CRKAppVarContextList scope(&parser);
      // Three contexts are the engine's own and one clone for each of the two prototypes.
      if (parser.Contexts().size() != 3) ++wrong;
      for (CRKVarParserContext* clone : scope.Clones())
        if (clone == &first || clone == &second || clone->Parser() != &parser) ++wrong;
    }
  };
  std::thread a(job), b(job);
  a.join();
  b.join();
  EXPECT_EQ(wrong, 0);
  // Two threads with two contexts each over 200 rounds make 2 * 2 * 200 = 800 clones.
  EXPECT_EQ(AppVarCountingContext::clones, 2 * 2 * kRounds);
  EXPECT_EQ(AppVarCountingContext::alive, alive);
  EXPECT_EQ(first.Parser(), nullptr);
  EXPECT_EQ(first.Properties(), 0u);
}

}  // namespace
