#include <gtest/gtest.h>

#include <clocale>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <locale.h>
#include <mutex>
#include <string>
#include <thread>

#include "win32/Crt.h"
#include "win32/CrtThreadLocale.h"
#include "win32/TextConv.h"
#include "testsupport/ScopedEnv.h"
#include "support/TextTestSupport.h"

using testsupport::ScopedEnv;
using texttest::TextOrNull;
using texttest::U8;

namespace {

// Every test leaves the process in the "C" locale and this thread in process mode.
class CrtThreadLocaleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    _configthreadlocale(_DISABLE_PER_THREAD_LOCALE);
    ASSERT_NE(_wsetlocale(LC_ALL, u"C"), nullptr);
  }
};

TEST_F(CrtThreadLocaleTest, WindowsStyleNamesAreTakenAndReportedInThatStyle) {
  struct Case {
    const char16_t* name;
    const char16_t* result;  // null: refused
    char16_t decimal;
  } cases[] = {
      {u"German_Germany.1252", u"German_Germany.1252", u','},
      {u"german_germany", u"German_Germany.1252", u','},
      {u"German", u"German_Germany.1252", u','},
      {u"deu", u"German_Germany.1252", u','},
      {u"DES", u"German_Switzerland.1252", u'.'},
      {u"enu", u"English_United States.1252", u'.'},
      {u"eng", u"English_United Kingdom.1252", u'.'},
      {u"English_United States.1252", u"English_United States.1252", u'.'},
      {u"French_France", u"French_France.1252", u','},
      {u"Polish_Poland", u"Polish_Poland.1250", u','},
      {u"German_Germany.utf8", u"German_Germany.utf8", u','},
      {u"de-DE", u"de-DE", u','},  // a locale name stays a locale name
      {u"Klingon_Germany", nullptr, 0},
      {u"German_Germany.abc", nullptr, 0},
      {u"German_Atlantis.1252", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.name));
    ASSERT_NE(_wsetlocale(LC_ALL, u"C"), nullptr);
    EXPECT_EQ(TextOrNull(_wsetlocale(LC_ALL, c.name)), TextOrNull(c.result));
    if (!c.result) continue;
    EXPECT_EQ(plat::CrtDecimalPoint(), c.decimal);
    // What the run time reports can be set again: a saved name restores.
    std::u16string saved = _wsetlocale(LC_ALL, nullptr);
    ASSERT_NE(_wsetlocale(LC_ALL, u"C"), nullptr);
    EXPECT_EQ(TextOrNull(_wsetlocale(LC_ALL, saved.c_str())), saved);
  }
  // ".cp" alone: the user's locale with that code page.
  ScopedEnv all("LC_ALL", nullptr), lang("LANG", "de_AT.UTF-8");
  EXPECT_EQ(TextOrNull(_wsetlocale(LC_ALL, u".utf8")), u"German_Austria.utf8");
}

// The small programs' start-up: every category from the user's locale (named
// as the environment names it), then collate, money, numbers and times to
// ".OCP" (named in Windows style, as asked); the user's locale holds
// throughout, and categories the run time has no state for still fail.
TEST_F(CrtThreadLocaleTest, TheUsersLocaleThenOcpForEachCategory) {
  ScopedEnv all("LC_ALL", nullptr), lang("LANG", "de_DE.UTF-8");
  ASSERT_NE(_wsetlocale(LC_ALL, u"C"), nullptr);
  EXPECT_EQ(TextOrNull(_wsetlocale(LC_ALL, u"")), u"de_DE.UTF-8");
  EXPECT_EQ(plat::CrtDecimalPoint(), u',');
  for (int category : {LC_COLLATE, LC_MONETARY, LC_NUMERIC, LC_TIME}) {
    SCOPED_TRACE(category);
    const std::u16string set = TextOrNull(_wsetlocale(category, u".OCP"));
    EXPECT_EQ(set.rfind(u"German_Germany.", 0), 0u) << U8(set.c_str());
    EXPECT_EQ(plat::CrtDecimalPoint(), u',');
  }
  EXPECT_EQ(_wsetlocale(LC_MESSAGES, u".OCP"), nullptr);
}

// Runs f on a new thread and waits for it.
void OnThread(const std::function<void()>& f) { std::thread(f).join(); }

TEST_F(CrtThreadLocaleTest, ModeValuesAndQuery) {
  EXPECT_EQ(_configthreadlocale(0), _DISABLE_PER_THREAD_LOCALE);
  EXPECT_EQ(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE), _DISABLE_PER_THREAD_LOCALE);
  EXPECT_EQ(_configthreadlocale(0), _ENABLE_PER_THREAD_LOCALE);
  EXPECT_EQ(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE), _ENABLE_PER_THREAD_LOCALE);
  EXPECT_EQ(_configthreadlocale(3), -1);
  EXPECT_EQ(_configthreadlocale(0), _ENABLE_PER_THREAD_LOCALE);  // a bad call changes nothing
  EXPECT_EQ(_configthreadlocale(_DISABLE_PER_THREAD_LOCALE), _ENABLE_PER_THREAD_LOCALE);
  // Each thread starts in process mode.
  ASSERT_EQ(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE), _DISABLE_PER_THREAD_LOCALE);
  int other = 0;
  OnThread([&] { other = _configthreadlocale(0); });
  EXPECT_EQ(other, _DISABLE_PER_THREAD_LOCALE);
}

TEST_F(CrtThreadLocaleTest, ASwitchedThreadLeavesTheOthersAlone) {
  // Two threads run side by side: A switches its own locale while B checks
  // that it still sees the process locale, and the other way round.
  std::mutex m;
  std::condition_variable cv;
  int step = 0;
  auto waitFor = [&](int s) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return step >= s; });
  };
  auto advance = [&](int s) {
    std::lock_guard<std::mutex> lock(m);
    step = s;
    cv.notify_all();
  };
  std::u16string aName, aAfterProcessChange, aAfterDisable, bDuring, bAfterProcessChange;
  char16_t aPoint = 0, bPoint = 0;
  int aCollate = 0, bCollate = 0;

  std::thread a([&] {
    _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    aName = TextOrNull(_wsetlocale(LC_ALL, u"de-DE"));
    aPoint = plat::CrtDecimalPoint();
    aCollate = wcscoll(u"\u00E4", u"b");  // German order: ä before b
    advance(1);
    waitFor(2);
    aAfterProcessChange = TextOrNull(_wsetlocale(LC_ALL, nullptr));
    _configthreadlocale(_DISABLE_PER_THREAD_LOCALE);
    aAfterDisable = TextOrNull(_wsetlocale(LC_ALL, nullptr));
    advance(3);
  });
  std::thread b([&] {
    waitFor(1);
    bDuring = TextOrNull(_wsetlocale(LC_ALL, nullptr));
    bPoint = plat::CrtDecimalPoint();
    bCollate = wcscoll(u"\u00E4", u"b");  // "C": ordinal, ä after b
    // A process-wide change from a thread in process mode.
    _wsetlocale(LC_ALL, u"fr-FR");
    bAfterProcessChange = TextOrNull(_wsetlocale(LC_ALL, nullptr));
    advance(2);
    waitFor(3);
  });
  a.join();
  b.join();

  EXPECT_EQ(U8(aName.c_str()), "de-DE");
  EXPECT_EQ(aPoint, u',');
  EXPECT_EQ(aCollate, -1);
  EXPECT_EQ(U8(bDuring.c_str()), "C");
  EXPECT_EQ(bPoint, u'.');
  EXPECT_EQ(bCollate, 1);
  EXPECT_EQ(U8(bAfterProcessChange.c_str()), "fr-FR");
  EXPECT_EQ(U8(aAfterProcessChange.c_str()), "de-DE");  // A kept its own
  EXPECT_EQ(U8(aAfterDisable.c_str()), "fr-FR");        // and follows the process again
  EXPECT_EQ(U8(_wsetlocale(LC_ALL, nullptr)), "fr-FR");
}

TEST_F(CrtThreadLocaleTest, PerThreadModeStartsFromTheProcessLocale) {
  ASSERT_NE(_wsetlocale(LC_ALL, u"de-DE"), nullptr);
  std::u16string seen, afterProcessChange;
  std::mutex m;
  std::condition_variable cv;
  bool changed = false, enabled = false;
  std::thread t([&] {
    _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    seen = TextOrNull(_wsetlocale(LC_ALL, nullptr));
    {
      std::lock_guard<std::mutex> lock(m);
      enabled = true;
    }
    cv.notify_all();
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return changed; });
    afterProcessChange = TextOrNull(_wsetlocale(LC_ALL, nullptr));
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return enabled; });
  }
  ASSERT_NE(_wsetlocale(LC_ALL, u"C"), nullptr);
  {
    std::lock_guard<std::mutex> lock(m);
    changed = true;
  }
  cv.notify_all();
  t.join();
  EXPECT_EQ(U8(seen.c_str()), "de-DE");
  EXPECT_EQ(U8(afterProcessChange.c_str()), "de-DE");
}

TEST_F(CrtThreadLocaleTest, TheCLibraryLocaleOfTheThreadFollows) {
  locale_t probe = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  if (!probe) GTEST_SKIP() << "the system has no de_DE.UTF-8 locale";
  freelocale(probe);
  std::string inThread, afterReset, other;
  OnThread([&] {
    _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    _wsetlocale(LC_ALL, u"de-DE");
    inThread = localeconv()->decimal_point;
    _wsetlocale(LC_ALL, u"C");
    afterReset = localeconv()->decimal_point;
  });
  OnThread([&] { other = localeconv()->decimal_point; });
  EXPECT_EQ(inThread, ",");
  EXPECT_EQ(afterReset, ".");
  EXPECT_EQ(other, ".");
}

}  // namespace
