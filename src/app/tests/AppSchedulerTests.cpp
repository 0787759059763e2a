// The script scheduler against a clock of the test's own: a ticker of 0
// seconds is one of 1 second; a 5-second ticker polled every second fires
// at the first poll and then once 5000 ms have passed since it fired;
// replacing a schedule keeps its place and makes it fire as new; deleting
// an unknown name changes nothing; names differ by case; a date that has
// come fires once, also when it passed between two polls, while one already
// gone when it was set (by more than the half second) and an invalid date
// never fire. A ticker set just after the machine started fires at
// the first poll, and again once its interval has passed.
#include "src/app/application/AppScheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "win32/TextConv.h"

namespace {

constexpr ULONGLONG kSchedulerTestStart = 1000000;  // ms: a tick count after the machine started

// One step of a case: the clock moves to `at` ms after the start, the
// change (if any) is made, and the poll gives `due`.
struct SchedulerTestStep {
  ULONGLONG at;
  std::function<void(CAppScheduler&)> change;
  std::vector<std::string> due;
};

struct SchedulerTestCase {
  const char* what;
  std::vector<SchedulerTestStep> steps;
};

// The start is 2026-06-01 12:00:00 local time.
COleDateTime SchedulerTestMoment(ULONGLONG ms) {
  return COleDateTime(DATE(COleDateTime(2026, 6, 1, 12, 0, 0)) + static_cast<double>(ms) / 86400000.0);
}

std::function<void(CAppScheduler&)> SchedulerTestSet(SScheduleEntry entry) {
  return [entry](CAppScheduler& scheduler) { scheduler.SetSchedule(entry); };
}

}  // namespace

TEST(AppScheduler, SchedulesFireWhenDueOnTheTestsClock) {
  const auto ticker = [](const char16_t* name, LONG seconds) { return SchedulerTestSet(SScheduleEntry::Ticker(name, seconds)); };
  const auto at = [](const char16_t* name, ULONGLONG ms) {
    return SchedulerTestSet(SScheduleEntry::DateTime(name, SchedulerTestMoment(ms)));
  };
  COleDateTime invalid(2026, 2, 30, 0, 0, 0);
  const SchedulerTestCase cases[] = {
      {"a ticker of 0 seconds is one of 1 second",
       {{0, ticker(u"t", 0), {"t"}}, {999, nullptr, {}}, {1000, nullptr, {"t"}}, {1500, nullptr, {}},
        {2100, nullptr, {"t"}}}},
      {"a negative ticker too", {{0, ticker(u"t", -3), {"t"}}, {1000, nullptr, {"t"}}}},
      {"a 5-second ticker polled every second",
       {{0, ticker(u"five", 5), {"five"}}, {1000, nullptr, {}}, {2000, nullptr, {}}, {3000, nullptr, {}},
        {4000, nullptr, {}}, {4999, nullptr, {}}, {5000, nullptr, {"five"}}, {6000, nullptr, {}},
        {10000, nullptr, {"five"}}}},
      {"many intervals passed fire once", {{0, ticker(u"t", 1), {"t"}}, {60000, nullptr, {"t"}}, {60500, nullptr, {}}}},
      {"replacing keeps the order and fires as new",
       {{0,
         [&](CAppScheduler& s) {
           ticker(u"A", 5)(s);
           ticker(u"B", 5)(s);
           ticker(u"C", 5)(s);
         },
         {"A", "B", "C"}},
        {1000, ticker(u"A", 5), {"A"}},
        {2000,
         [&](CAppScheduler& s) {
           ticker(u"C", 5)(s);
           ticker(u"A", 5)(s);
         },
         {"A", "C"}},
        {5000, nullptr, {"B"}}}},
      {"deleting an unknown name changes nothing",
       {{0,
         [&](CAppScheduler& s) {
           ticker(u"a", 5)(s);
           EXPECT_FALSE(s.DeleteSchedule(u"A"));
           EXPECT_FALSE(s.DeleteSchedule(u"b"));
         },
         {"a"}},
        {5000, nullptr, {"a"}}}},
      {"deleting a known name keeps the others' order",
       {{0,
         [&](CAppScheduler& s) {
           ticker(u"x", 1)(s);
           ticker(u"y", 1)(s);
           ticker(u"z", 1)(s);
           EXPECT_TRUE(s.DeleteSchedule(u"y"));
         },
         {"x", "z"}}}},
      {"names that differ by case are two schedules",
       {{0,
         [&](CAppScheduler& s) {
           ticker(u"A", 5)(s);
           ticker(u"a", 1)(s);
         },
         {"A", "a"}},
        {1000, nullptr, {"a"}}}},
      {"a date fires once it has come, to the half second",
       {{0, at(u"d", 2000), {}}, {1000, nullptr, {}}, {1400, nullptr, {}}, {1600, nullptr, {"d"}},
        {2600, nullptr, {}}, {60000, nullptr, {}}}},
      {"a date that passed between two polls fires at the next",
       {{0, at(u"d", 1700), {}}, {1000, nullptr, {}}, {2000, nullptr, {"d"}}, {3000, nullptr, {}}}},
      {"a date already gone when set never fires",
       {{5000, at(u"d", 0), {}}, {6000, nullptr, {}}, {86400000, nullptr, {}}}},
      {"a date gone by less than the half second when set fires at once", {{5000, at(u"d", 4600), {"d"}}}},
      {"a fired date set again for the moment now fires again", {{0, at(u"d", 0), {"d"}}, {1000, at(u"d", 1000), {"d"}}}},
      {"a fired date set again for a moment gone stays spent", {{0, at(u"d", 0), {"d"}}, {1000, at(u"d", 0), {}}}},
      {"an invalid date never fires",
       {{0, SchedulerTestSet(SScheduleEntry::DateTime(u"bad", invalid)), {}}, {1000, nullptr, {}},
        {86400000, nullptr, {}}}},
  };
  for (const SchedulerTestCase& c : cases) {
    SCOPED_TRACE(c.what);
    CAppScheduler scheduler;
    EXPECT_TRUE(scheduler.IsEmpty());
    ULONGLONG now = kSchedulerTestStart;
    scheduler.SetClockForTesting({[&] { return now; }, [&] { return SchedulerTestMoment(now - kSchedulerTestStart); }});
    for (const SchedulerTestStep& step : c.steps) {
      SCOPED_TRACE(step.at);
      now = kSchedulerTestStart + step.at;
      if (step.change) step.change(scheduler);
      std::vector<SScheduleEntry> due{SScheduleEntry::Ticker(u"left over", 1)};
      scheduler.GetDue(due);
      std::vector<std::string> names;
      for (const SScheduleEntry& entry : due) {
        names.push_back(plat::ToUtf8(entry.m_strName.view()));
        EXPECT_EQ(entry.m_nLastFired, now);
      }
      EXPECT_EQ(names, step.due);
    }
  }
}

TEST(AppScheduler, ATickerSetJustAfterTheMachineStartedFiresAtTheFirstPoll) {
  CAppScheduler scheduler;
  ULONGLONG now = 2000;  // ms since the machine started, less than the interval
  scheduler.SetClockForTesting({[&] { return now; }, [&] { return SchedulerTestMoment(now); }});
  scheduler.SetSchedule(SScheduleEntry::Ticker(u"tick", 1000));
  const auto poll = [&](ULONGLONG at) {
    now = at;
    std::vector<SScheduleEntry> due;
    scheduler.GetDue(due);
    return due.size();
  };
  EXPECT_EQ(poll(2000), 1u);
  EXPECT_EQ(poll(3000), 0u);
  EXPECT_EQ(poll(1001999), 0u);
  EXPECT_EQ(poll(1002000), 1u);
}
