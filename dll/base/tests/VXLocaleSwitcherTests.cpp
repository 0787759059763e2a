#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "base/VXLocaleSwitcher.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Crt.h"

namespace {

CString OneAndAHalf() {
  CString s;
  s.Format(u"%.1f", 1.5);
  return s;
}

CString CurrentName() { return CString(_wsetlocale(LC_ALL, nullptr)); }

TEST(VXLocaleSwitcher, SwitchesAndRestores) {
  testsupport::CrtLocaleGuard c;
  ASSERT_EQ(OneAndAHalf(), CString(u"1.5"));
  {
    VXLocaleSwitcher de(LC_NUMERIC, u"de-DE");
    EXPECT_EQ(OneAndAHalf(), CString(u"1,5"));
    {
      VXLocaleSwitcher en(LC_NUMERIC, u"en-US");  // nested: restores the German one
      EXPECT_EQ(OneAndAHalf(), CString(u"1.5"));
    }
    EXPECT_EQ(OneAndAHalf(), CString(u"1,5"));
  }
  EXPECT_EQ(OneAndAHalf(), CString(u"1.5"));
  EXPECT_EQ(CurrentName(), CString(u"C"));
}

TEST(VXLocaleSwitcher, DefaultIsEnglishForAllCategories) {
  testsupport::CrtLocaleGuard de(u"de-DE");
  ASSERT_TRUE(de.ok());
  ASSERT_EQ(OneAndAHalf(), CString(u"1,5"));
  {
    VXLocaleSwitcher english;
    EXPECT_EQ(OneAndAHalf(), CString(u"1.5"));
  }
  EXPECT_EQ(OneAndAHalf(), CString(u"1,5"));
}

TEST(VXLocaleSwitcher, UnknownNameChangesNothing) {
  testsupport::CrtLocaleGuard de(u"de-DE");
  ASSERT_TRUE(de.ok());
  const CString before = CurrentName();
  {
    VXLocaleSwitcher bad(LC_ALL, u"no-such-locale-xx");
    EXPECT_EQ(CurrentName(), before);
    EXPECT_EQ(OneAndAHalf(), CString(u"1,5"));
  }
  EXPECT_EQ(CurrentName(), before);
}

TEST(VXLocaleSwitcher, CopiesRestoreOnTheirOwn) {
  testsupport::CrtLocaleGuard c;
  {
    VXLocaleSwitcher de(LC_NUMERIC, u"de-DE");
    {
      VXLocaleSwitcher copy(de);
      EXPECT_EQ(OneAndAHalf(), CString(u"1,5"));
    }
    // The copy put back the locale it saved: the one before the switch.
    EXPECT_EQ(OneAndAHalf(), CString(u"1.5"));
  }
  EXPECT_EQ(OneAndAHalf(), CString(u"1.5"));
  EXPECT_EQ(CurrentName(), CString(u"C"));
}

// A restore never sets the process locale, even after a copy has already
// restored and put the thread back on the process locale.
TEST(VXLocaleSwitcher, RestoreAfterACopyLeavesTheProcessLocale) {
  testsupport::CrtLocaleGuard c;
  std::latch copied(1), processChanged(1), done(1);
  std::thread worker([&] {
    {
      VXLocaleSwitcher en(LC_ALL, u"en-US");
      { VXLocaleSwitcher copy(en); }
      copied.count_down();
      processChanged.wait();
    }
    done.count_down();
  });
  copied.wait();
  _wsetlocale(LC_ALL, u"de-DE");  // the process locale changes meanwhile
  processChanged.count_down();
  done.wait();
  worker.join();
  EXPECT_EQ(CurrentName(), CString(u"de-DE"));
  EXPECT_EQ(OneAndAHalf(), CString(u"1,5"));
}

// The switch is the calling thread's alone: while one thread formats with a
// decimal comma, another formats with a dot at the same time.
TEST(VXLocaleSwitcher, OtherThreadsKeepTheirLocale) {
  testsupport::CrtLocaleGuard c;
  std::latch switched(1), checked(1), restored(1);
  CString inSwitched, afterRestore;
  std::thread worker([&] {
    {
      VXLocaleSwitcher de(LC_ALL, u"de-DE");
      switched.count_down();
      checked.wait();  // the main thread formats while the switch is in force
      inSwitched = OneAndAHalf();
    }
    afterRestore = OneAndAHalf();
    restored.count_down();
  });
  switched.wait();
  const CString mainDuring = OneAndAHalf();
  const CString mainName = CurrentName();
  checked.count_down();
  restored.wait();
  worker.join();

  EXPECT_EQ(mainDuring, CString(u"1.5"));
  EXPECT_EQ(mainName, CString(u"C"));
  EXPECT_EQ(inSwitched, CString(u"1,5"));
  EXPECT_EQ(afterRestore, CString(u"1.5"));
  EXPECT_EQ(OneAndAHalf(), CString(u"1.5"));
}

// Many threads switching to different locales at once each see their own.
TEST(VXLocaleSwitcher, ConcurrentSwitchesStayApart) {
  testsupport::CrtLocaleGuard c;
  constexpr int kThreads = 8;
  std::latch ready(kThreads);
  bool ok[kThreads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const bool german = t % 2 == 0;
      VXLocaleSwitcher sw(LC_ALL, german ? u"de-DE" : u"en-US");
      ready.arrive_and_wait();
      bool good = true;
      for (int i = 0; i < 200; ++i) good = good && OneAndAHalf() == CString(german ? u"1,5" : u"1.5");
      ok[t] = good;
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(ok[t]) << "thread " << t;
  EXPECT_EQ(CurrentName(), CString(u"C"));
}

}  // namespace
