/*
 * Drives CTZLLogfile and CTZLogfileMethodTracker against real files in a test folder and compares
 * the lines they leave with exact text. A test sets the hand-moved clock, opens the log through
 * the fixture, makes its calls and reads the file back after a flush, so what is judged is what
 * reached the disk. Most tests skip the date, tick and thread columns by cutting a line at a fixed
 * offset, which works while the tick difference has at most five digits. The log keeps some values
 * for the whole process, so the fixture resets them around each test. Entries pile up within a
 * test, so the expected indexes follow from the order of the calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "testsupport/DriveTable.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "win32/Memory.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

// A clock the test moves by hand.
class FakeClock : public TZLLogClock {
 public:
  // The log prints the difference between two ticks, not the tick itself. Starting at 1000 makes
  // the first header read "+ 1000", as it counts from 0.
  ULONGLONG tick = 1000;
  ULONGLONG TickCount64() override { return tick; }
  void LocalTime(SYSTEMTIME& t) override {
    // Clearing first leaves the fields not named below, such as the milliseconds, at zero. The
    // fixed date gives each header the same "03.04 05:06:07".
    t = SYSTEMTIME{};
    t.wYear = 2024, t.wMonth = 3, t.wDay = 4, t.wHour = 5, t.wMinute = 6, t.wSecond = 7;
  }
  // Printed as four hexadecimal digits, "[00AB]". Being constant, it also makes every thread look
  // the same, so the thread test takes the real clock instead.
  DWORD ThreadId() override { return 0xAB; }

  // Fixed memory figures once fakeMemory is set (sizes in MiB).
  bool fakeMemory = false;
  // Kept in MiB and shifted left by 20 when handed out, since the log expects bytes: 100 becomes
  // 104857600 and is printed as 100MB again.
  ULONGLONG workingSet = 100, peak = 100;
  DWORD load = 50;
  // Without fakeMemory the call goes to the base class, so one fake clock can serve tests with
  // fixed times and real memory figures.
  bool MachineMemory(MEMORYSTATUSEX& m) override {
    if (!fakeMemory) return TZLLogClock::MachineMemory(m);
    m.dwMemoryLoad = load;
    m.ullTotalPhys = 8192ull << 20, m.ullAvailPhys = 4096ull << 20;
    m.ullTotalPageFile = 10240ull << 20, m.ullAvailPageFile = 6144ull << 20;
    // The extra 12345 bytes are less than one MiB and must vanish when the log divides: 134217000
    // MiB plus 12345 bytes is still shown as 134217000.
    m.ullTotalVirtual = 134217728ull << 20, m.ullAvailVirtual = (134217000ull << 20) + 12345;
    return true;
  }
  bool ProcessMemory(PROCESS_MEMORY_COUNTERS& c) override {
    if (!fakeMemory) return TZLLogClock::ProcessMemory(c);
    c.WorkingSetSize = workingSet << 20;
    c.PeakWorkingSetSize = peak << 20;
    c.PageFaultCount = 42;
    return true;
  }
};

// Gives each test its own folder, clock and closed log. Members are destroyed in reverse order, so
// the log goes before the folder its file lies in; keep that order when adding members.
class LogTest : public ::testing::Test {
 protected:
  // The reset comes first because the tick of the last header outlives a log object; without it
  // the first "+nnnnn" would depend on the test that ran before. The clock must be in place before
  // Open, which already writes a line with a header.
  void SetUp() override {
    CTZLLogfile::ResetProcessValuesForTesting();
    clock = std::make_shared<FakeClock>();
    log.SetClock(clock);
  }
  void TearDown() override { CTZLLogfile::ResetProcessValuesForTesting(); }

  // Memory tracking is set before Open so that it is in force from the first line on. The level is
  // inclusive: an entry is written when its own level is not above it.
  bool OpenLog(int level, bool memoryTracking = false) {
    log.MemoryTracking() = memoryTracking;
    return log.Open(folder.Win(u"test.log"), level);
  }
  // The lines of the file (UTF-8, no byte-order mark, no CR anywhere)
  // without their LF; the last element is what follows the last LF (empty
  // for a whole file).
  std::vector<std::string> Lines() {
    // Entries may still be buffered, so the file is read only after a flush.
    log.Flush();
    const std::string text = folder.Read("test.log");
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::vector<std::string> lines;
    size_t start = 0;
    // Cuts at each LF and steps over it: "a\nb\n" gives "a", "b" and, from the push after the
    // loop, "". An unfinished last line would show up as a non-empty last element.
    for (size_t pos; (pos = text.find('\n', start)) != std::string::npos; start = pos + 1)
      lines.push_back(text.substr(start, pos - start));
    lines.push_back(text.substr(start));
    return lines;
  }
  // The entry lines after "# Logfile opened.".
  std::vector<std::string> Entries() {
    std::vector<std::string> lines = Lines();
    EXPECT_FALSE(lines.empty());
    // An empty last element proves that the last entry ended with its LF. It is dropped along with
    // the opening line, so an untouched log yields an empty list and index 0 is the first entry
    // after opening.
    EXPECT_EQ(lines.back(), "");
    lines.pop_back();
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
  // The header is 35 characters at call depth 1: "MM.DD hh:mm:ss+nnnnn [tttt] LL  T> "
  // (the tag carries its own leading space).
  static std::string Body(const std::string& line) { return line.size() >= 35 ? line.substr(35) : line; }

  testsupport::TestFolder folder;
  // Shared with the log, so moving the tick here changes what the log reads at its next call.
  std::shared_ptr<FakeClock> clock;
  CTZLLogfile log;
};

// Pins the whole line, header included. The tick column is the time since the previous header:
// 1000 from zero, then 1234 - 1000 = 234, then 123456, then 7.
TEST_F(LogTest, ExactLineForm) {
  ASSERT_TRUE(OpenLog(2));
  clock->tick = 1234;
  EXPECT_TRUE(log.AddInformal(u"hello", 0, 42, u"a.cpp"));
  clock->tick = 1234 + 123456;  // wider than the five columns: not cut
  // A source line of 0 suppresses the position even though a file name is given. Level 2 equals
  // the level of the log, so the entry is still written.
  EXPECT_TRUE(log.AddWarning(u"wide", 2, 0, u"ignored.cpp"));
  clock->tick += 7;
  EXPECT_TRUE(log.AddError(u"no file", 9, nullptr));
  const std::vector<std::string> lines = Lines();
  // Four entries, the opening line among them, and the empty element after the last LF.
  ASSERT_EQ(lines.size(), 5u);
  // The first header of the process counts from tick 0.
  EXPECT_EQ(lines[0], "03.04 05:06:07+ 1000 [00AB] 00  I> # Logfile opened.");
  EXPECT_EQ(lines[1], "03.04 05:06:07+  234 [00AB] 00  I> hello  'a.cpp(42)'");
  EXPECT_EQ(lines[2], "03.04 05:06:07+123456 [00AB] 02  W> wide");
  EXPECT_EQ(lines[3], "03.04 05:06:07+    7 [00AB] 00  E> no file");
  EXPECT_EQ(lines[4], "");
}

// The tick count has 64 bits but the difference is shown from its low 32: 0x100000005 prints as 5,
// not as 4294967301.
TEST_F(LogTest, FirstHeaderShowsLowBitsOfTickCount) {
  clock->tick = 0x100000005ull;
  ASSERT_TRUE(OpenLog(0));
  EXPECT_EQ(Lines()[0].substr(0, 21), "03.04 05:06:07+    5 ");
}

// Fixes the letter of each entry type and the level filter at its edge: with level 20, an entry of
// level 20 is written and one of 21 is not.
TEST_F(LogTest, TagsAndLevels) {
  ASSERT_TRUE(OpenLog(20));
  EXPECT_TRUE(log.Add(u"a", CTZLLogfile::Information, 1, 0, nullptr));
  EXPECT_TRUE(log.Add(u"b", CTZLLogfile::Warning, 5, 0, nullptr));
  EXPECT_TRUE(log.Add(u"c", CTZLLogfile::Error, 0, 0, nullptr));
  EXPECT_TRUE(log.Add(u"d", CTZLLogfile::Special, 20, 0, nullptr));
  EXPECT_TRUE(log.Add(u"e", CTZLLogfile::Method, 10, 0, nullptr));
  // A filtered entry still answers true. False is what a closed log answers, so callers can't use
  // the result to learn whether a line was written.
  EXPECT_TRUE(log.Add(u"above", CTZLLogfile::Information, 21, 0, nullptr));
  EXPECT_TRUE(log.AddFormat(u"%d", 21, 0, nullptr, 5));
  const std::vector<std::string> e = Entries();
  ASSERT_EQ(e.size(), 5u);
  const char* expected[] = {"01  I> a", "05  W> b", "00  E> c", "20  S> d", "10  M> e"};
  // The level starts at offset 28: 14 characters of date and time, 6 for the sign and ticks, a
  // space, 6 for the thread and a space.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(e[i].substr(28), expected[i]) << i;

  // Changing the level writes an entry of its own at level 0, hence two more lines here, not one.
  // Level 123 then shows that the two-digit level column widens and doesn't cut.
  log.SetLogLevel(123);
  EXPECT_TRUE(log.AddInformal(u"x", 123, 0, nullptr));
  const std::vector<std::string> after = Entries();
  ASSERT_EQ(after.size(), 7u);
  EXPECT_EQ(after[5].substr(28), "00  I> # Loglevel changed to 123.");
  EXPECT_EQ(after[6].substr(28), "123  I> x");
  EXPECT_EQ(log.GetLogLevel(), 123);
}

// Each way of writing answers false on a closed log, even at a level that an open log would have
// filtered, and a refused error doesn't set the error flag.
TEST_F(LogTest, ClosedLogWritesNothing) {
  EXPECT_FALSE(log.Enabled());
  EXPECT_FALSE(log.AddInformal(u"x", 0, 0, nullptr));
  EXPECT_FALSE(log.AddError(u"x", 0, nullptr));
  EXPECT_FALSE(log.AddError(DWORD{10204}, 0, nullptr));
  EXPECT_FALSE(log.AddFormat(u"%d", 0, 0, nullptr, 1));
  EXPECT_FALSE(log.AddFormat(u"%d", 99999999, 0, nullptr, 1));
  EXPECT_FALSE(log.HadErrors());
  EXPECT_FALSE(log.Copy(folder.Win(u"copy.log")));

  // A folder that does not exist: Open fails and the log stays closed.
  EXPECT_FALSE(log.Open(folder.Win(u"missing\\test.log"), 2));
  EXPECT_FALSE(log.Enabled());
  EXPECT_FALSE(log.AddWarning(u"x", 0, 0, nullptr));
  EXPECT_FALSE(folder.Exists("missing"));
}

// The wording, type and level depend on both the error code and the call. 10001 is silent except
// through AddError's counterpart AddWarning, and 10010 and 10020 become warnings in some calls,
// while the calls that take a level keep the level given.
TEST_F(LogTest, ErrorCodeWordings) {
  ASSERT_TRUE(OpenLog(5));
  struct Case {
    int op;  // 0 AddError(code), 1 AddError(code, text), 2 AddInformal(code, 3), 3 AddWarning(code, 3)
    DWORD code;
    const char* expected;  // null: nothing written
  } cases[] = {
      {0, 10001, nullptr},
      {0, 10010, "00  E> RKERR 10010"},
      {0, 10020, "01  W> 10020  'f.cpp(7)'"},
      {0, 10204, "00  E> RKERR 10204  'f.cpp(7)'"},
      {1, 10001, nullptr},
      {1, 10010, "01  W> User Abort  'f.cpp(7)'"},
      {1, 10020, "01  W> RKERR(10020) 'txt'  'f.cpp(7)'"},
      {1, 10204, "00  E> RKERR(10204) 'txt'  'f.cpp(7)'"},
      {2, 10001, nullptr},
      {2, 10010, "03  I> RKERR 10010  'f.cpp(7)'"},
      {2, 10020, "03  I> RKERR 10020  'f.cpp(7)'"},
      {2, 10204, "03  I> RKERR 10204  'f.cpp(7)'"},
      {3, 10001, "03  W> RKERR 10001  'f.cpp(7)'"},
      {3, 10010, "03  W> RKERR 10010  'f.cpp(7)'"},
      {3, 10020, "03  W> RKERR 10020  'f.cpp(7)'"},
      {3, 10204, "03  W> RKERR 10204  'f.cpp(7)'"},
  };
  // Counting the entries before and after each call separates "nothing written" from a wrong line.
  // The call must answer true in both cases.
  for (const Case& c : cases) {
    const size_t before = Entries().size();
    bool ok = false;
    switch (c.op) {
      case 0: ok = log.AddError(c.code, 7, u"f.cpp"); break;
      case 1: ok = log.AddError(c.code, u"txt", 7, u"f.cpp"); break;
      case 2: ok = log.AddInformal(c.code, 3, 7, u"f.cpp"); break;
      case 3: ok = log.AddWarning(c.code, 3, 7, u"f.cpp"); break;
    }
    EXPECT_TRUE(ok) << c.op << " " << c.code;
    const std::vector<std::string> e = Entries();
    if (!c.expected) {
      EXPECT_EQ(e.size(), before) << c.op << " " << c.code;
    } else {
      ASSERT_EQ(e.size(), before + 1) << c.op << " " << c.code;
      // 10010 through AddError(code) carries its source position too.
      std::string expected = c.expected;
      if (c.op == 0 && c.code == 10010) expected += "  'f.cpp(7)'";
      EXPECT_EQ(e.back().substr(28), expected) << c.op << " " << c.code;
    }
  }
  // A null text counts as empty; a long composed text is cut at 1023 characters.
  EXPECT_TRUE(log.AddError(DWORD{10204}, nullptr, 0, nullptr));
  EXPECT_EQ(Body(Entries().back()), "RKERR(10204) ''");
  const std::u16string longText(3000, u'x');
  EXPECT_TRUE(log.AddError(DWORD{10204}, longText.c_str(), 0, nullptr));
  // The limit covers the composed text, not just the part passed in: the 14 characters of
  // "RKERR(10204) '", 3000 of text and a closing quote make 3015, of which 1023 are left.
  EXPECT_EQ(Body(Entries().back()).size(), 1023u);
}

// One call must give one line, whatever the text holds. CR and LF are written as a backslash and a
// letter in messages, format arguments, source names and method names, so a reader can rely on a
// line start being a real header.
TEST_F(LogTest, LineBreaksInTextCannotForgeLines) {
  ASSERT_TRUE(OpenLog(2));
  EXPECT_TRUE(log.AddInformal(u"a\r\n03.04 05:06:07+    0 [0001] 00  E> forged\nb\rc", 0, 3, u"x\ny.cpp"));
  EXPECT_TRUE(log.AddFormat(u"%s|%s", 0, 0, nullptr, u"1\n2", u"3\r4"));
  EXPECT_TRUE(log.AddError(DWORD{10204}, u"m\r\nn", 0, nullptr));
  {
    CTZLogfileMethodTracker t(&log, 0, u"Evil\r\nMethod", 0, nullptr);
  }
  const std::vector<std::string> e = Entries();
  // Three entries plus the entering and the leaving line of the tracker; an unescaped break would
  // raise this count.
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(Body(e[0]), "a\\r\\n03.04 05:06:07+    0 [0001] 00  E> forged\\nb\\rc  'x\\ny.cpp(3)'");
  EXPECT_EQ(Body(e[1]), "1\\n2|3\\r4");
  EXPECT_EQ(Body(e[2]), "RKERR(10204) 'm\\r\\nn'");
  EXPECT_NE(e[3].find(">  1 Evil\\r\\nMethod"), std::string::npos);
  EXPECT_NE(e[4].find(" <  1 Evil\\r\\nMethod"), std::string::npos);
}

// Arguments are checked against the format before it is filled in. On a mismatch the raw format is
// written behind a marker and the call still answers true, so the message isn't lost.
TEST_F(LogTest, AddFormatChecksArguments) {
  ASSERT_TRUE(OpenLog(2));
  EXPECT_TRUE(log.AddFormat(u"n=%d s=%s u=%lu", 1, 5, u"f.cpp", -3, u"abc", DWORD{7}));
  // A number for %s must not be read as a pointer: the format is logged, marked.
  EXPECT_TRUE(log.AddFormat(u"bad %s here", 1, 0, nullptr, 42));
  EXPECT_TRUE(log.AddFormat(u"missing %d", 1, 0, nullptr));
  const std::u16string wide(3000, u'y');
  EXPECT_TRUE(log.AddFormat(u"%s", 1, 0, nullptr, wide));
  const std::vector<std::string> e = Entries();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].substr(28), "01  S> n=-3 s=abc u=7  'f.cpp(5)'");
  EXPECT_EQ(Body(e[1]), "#FORMAT ERROR# bad %s here");
  EXPECT_EQ(Body(e[2]), "#FORMAT ERROR# missing %d");
  // Formatted text has its own limit of 2047 characters, against 1023 for the error text above.
  EXPECT_EQ(Body(e[3]).size(), 2047u);
  // AddFormat sets no flags.
  EXPECT_FALSE(log.HadErrors());
  EXPECT_FALSE(log.HadWarnings());
}

// The duration is left out at 0 ms and shown from 1 ms on. The slow mark needs more than 5500 ms:
// 5500 gives "[5500ms]", 5501 gives "[5501ms #sl]".
TEST_F(LogTest, TrackerMarksSlowCallsAfter5500ms) {
  ASSERT_TRUE(OpenLog(10));
  struct Case {
    ULONGLONG ms;
    const char* leaving;
  } cases[] = {{0, " <  1 Run"}, {1, " <  1 [1ms] Run"}, {5500, " <  1 [5500ms] Run"},
               {5501, " <  1 [5501ms #sl] Run"}};
  for (const Case& c : cases) {
    {
      // The inner scope matters: the leaving line is written by the destructor, so the clock has
      // to move while the tracker lives and the entries can be read only after the brace.
      CTZLogfileMethodTracker t(&log, 10, u"Run", 12, u"r.cpp");
      clock->tick += c.ms;
    }
    const std::vector<std::string> e = Entries();
    ASSERT_GE(e.size(), 2u);
    // The entering line is indented one space more than the leaving line.
    EXPECT_EQ(e[e.size() - 2].substr(28), "10  M>  >  1 Run  'r.cpp(12)'") << c.ms;
    EXPECT_EQ(e.back().substr(28), std::string("10  M> ") + c.leaving) << c.ms;
  }
}

// The call depth starts at 1 and each active tracker adds one. Depth 1 adds no indent, so
// "inside", written at depth 3, has two extra spaces, and "after" has none once both trackers are
// gone.
TEST_F(LogTest, TrackerIndentsByDepth) {
  ASSERT_TRUE(OpenLog(10));
  {
    CTZLogfileMethodTracker outer(&log, 5, u"Outer", 0, nullptr);
    {
      CTZLogfileMethodTracker inner(&log, 10, u"Inner", 0, nullptr);
      log.AddInformal(u"inside", 0, 0, nullptr);
    }
  }
  log.AddInformal(u"after", 0, 0, nullptr);
  const std::vector<std::string> e = Entries();
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].substr(28), "05  M>  >  1 Outer");
  EXPECT_EQ(e[1].substr(28), "10  M>   >  2 Inner");
  EXPECT_EQ(e[2].substr(28), "00  I>   inside");
  EXPECT_EQ(e[3].substr(28), "10  M>   <  2 Inner");
  EXPECT_EQ(e[4].substr(28), "05  M>  <  1 Outer");
  EXPECT_EQ(e[5].substr(28), "00  I> after");
}

// A tracker whose level is above the log's, or one without a log, must neither write nor change
// the depth; otherwise the entries after it would be indented under a method that the file never
// names.
TEST_F(LogTest, InactiveTrackers) {
  ASSERT_TRUE(OpenLog(2));
  {
    CTZLogfileMethodTracker t(&log, 10, u"Deep", 0, nullptr);
    log.AddInformal(u"depth unchanged", 0, 0, nullptr);
    CTZLogfileMethodTracker none(nullptr, 0, u"NoLog", 0, nullptr);
  }
  std::vector<std::string> e = Entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].substr(28), "00  I> depth unchanged");

  // Twenty nested trackers on top of depth 1; the twenty-first is inactive.
  {
    // Trackers must end in the reverse order of their start, as nested calls do. A vector destroys
    // its elements in no promised order, so they are popped from the back one by one.
    std::vector<std::unique_ptr<CTZLogfileMethodTracker>> trackers;
    for (int i = 0; i < 21; ++i)
      trackers.push_back(std::make_unique<CTZLogfileMethodTracker>(&log, 0, u"M", 0, nullptr));
    while (!trackers.empty()) trackers.pop_back();
  }
  e = Entries();
  // The entry from above, 20 entering and 20 leaving lines. Index 20 is therefore the last
  // entering line and index 21 the first leaving one, both numbered 20: the extra tracker left no
  // line between them.
  ASSERT_EQ(e.size(), 1u + 40u);
  EXPECT_NE(e[20].find("> 20 M"), std::string::npos);
  EXPECT_NE(e[21].find("< 20 M"), std::string::npos);
  // The depth is back at 1.
  log.AddInformal(u"z", 0, 0, nullptr);
  EXPECT_EQ(Entries().back().substr(28), "00  I> z");
}

// The check runs inside the calls that add entries, not on a timer, and needs more than 30000 ms
// since the previous check. The entries here have level 99 and are filtered, so the lines found
// come from the check alone.
TEST_F(LogTest, PeriodicMemoryCheckAfterMoreThan30000ms) {
  clock->fakeMemory = true;
  clock->workingSet = 600, clock->peak = 700;  // above 500 MiB: the process line is written at level 3
  ASSERT_TRUE(OpenLog(3, true));
  clock->tick = 30000;  // exactly 30000 ms after the last check (0): none
  log.AddInformal(u"a", 99, 0, nullptr);
  EXPECT_TRUE(Entries().empty());
  clock->tick = 30001;  // also entries that are not written trigger it
  log.AddInformal(u"b", 99, 0, nullptr);
  std::vector<std::string> e = Entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].substr(28), "03  I> # Process Memory Info: WSC: 600MB, WSP: 700MB (NEW PEAK), PF: 42");
  clock->tick = 60001;  // 30000 after the last check: none
  log.AddInformal(u"c", 99, 0, nullptr);
  EXPECT_EQ(Entries().size(), 1u);
  // 60002 - 30001 = 30001, just past the limit. The peak is still 700, so this time the line lacks
  // the "NEW PEAK" mark.
  clock->tick = 60002;
  log.AddInformal(u"d", 99, 0, nullptr);
  e = Entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1].substr(28), "03  I> # Process Memory Info: WSC: 600MB, WSP: 700MB, PF: 42");

  // Switched off: no check however long the pause.
  log.MemoryTracking() = false;
  clock->tick = 1000000;
  log.AddInformal(u"e", 99, 0, nullptr);
  EXPECT_EQ(Entries().size(), 2u);
}

// Covers when the two memory lines appear and when they turn into warnings. Opening at this very
// high level writes the machine line by itself, though periodic tracking is off.
TEST_F(LogTest, MemoryFigures) {
  clock->fakeMemory = true;
  ASSERT_TRUE(OpenLog(9999999));
  std::vector<std::string> lines = Lines();
  // At this level the machine line is always written; the process line only
  // at level 0 or for a large working set.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].substr(28),
            "9999999  I> # Memory Info: 50% (TotalPhys:8192, AvailPhys: 4096)  (TotalPageFile: 10240, AvailPagefile: "
            "6144)  (TotalVirt: 134217728, AvailVirt: 134217000)");

  log.SetLogLevel(0);
  log.AddMemoryInfo();
  // Raising only the peak brings the mark back for one line; the next call finds 101 already known
  // and leaves it out.
  clock->peak = 101;
  log.AddMemoryInfo();
  log.AddMemoryInfo();
  clock->workingSet = 2049, clock->peak = 2049, clock->load = 81;  // both lines become warnings
  log.AddMemoryInfo();
  const std::vector<std::string> e = Entries();
  // The machine line from opening, the level change, three process lines, then a process and a
  // machine line. The first five memory calls' conditions differ only in the clock's figures, so a
  // changed order would shift every index below.
  ASSERT_EQ(e.size(), 7u);
  EXPECT_EQ(e[2].substr(28), "00  I> # Process Memory Info: WSC: 100MB, WSP: 100MB (NEW PEAK), PF: 42");
  EXPECT_EQ(e[3].substr(28), "00  I> # Process Memory Info: WSC: 100MB, WSP: 101MB (NEW PEAK), PF: 42");
  EXPECT_EQ(e[4].substr(28), "00  I> # Process Memory Info: WSC: 100MB, WSP: 101MB, PF: 42");
  EXPECT_EQ(e[5].substr(28), "00  W> # Process Memory Info: WSC: 2049MB, WSP: 2049MB (NEW PEAK), PF: 42");
  EXPECT_EQ(e[6].substr(28, 22), "00  W> # Memory Info: ");
  // Memory lines do not count as warnings of the program.
  EXPECT_FALSE(log.HadWarnings());
}

// Leaves fakeMemory off, so the figures come from the system and vary from run to run. Only the
// fixed wording around them is compared; the first figure seen counts as a new peak.
TEST_F(LogTest, MemoryFiguresOfThisProcess) {
  ASSERT_TRUE(OpenLog(0));
  log.AddMemoryInfo();
  const std::vector<std::string> e = Entries();
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e[0].substr(28, 35), "00  I> # Process Memory Info: WSC: ");
  EXPECT_NE(e[0].find("MB (NEW PEAK), PF: "), std::string::npos);
}

// The flags record what the program reported, not what the file shows: a warning of level 50 in a
// log of level 0 leaves no line but sets its flag.
TEST_F(LogTest, FlagsAndExceptions) {
  ASSERT_TRUE(OpenLog(0));
  log.AddInformal(u"i", 0, 0, nullptr);
  EXPECT_FALSE(log.HadWarnings());
  log.AddWarning(u"w", 50, 0, nullptr);  // filtered by its level, still counted
  EXPECT_TRUE(log.HadWarnings());
  EXPECT_FALSE(log.HadErrors());

  const CRKException rk(10204, 5, u"x.cpp", 1, true);
  EXPECT_TRUE(log.AddError(&rk, 0, nullptr));
  EXPECT_TRUE(log.HadErrors());
  // The cast picks the overload for this exception type, as a bare nullptr would fit several. A
  // null exception is refused with false and writes nothing, which the count of three below
  // confirms.
  EXPECT_FALSE(log.AddError(static_cast<const CRKException*>(nullptr), 0, nullptr));
  const CException plain;
  EXPECT_TRUE(log.AddError(&plain, 0, nullptr));
  const std::vector<std::string> e = Entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(Body(e[1]).substr(0, 22), "RKException: 10204 - '");
  EXPECT_EQ(e[1].back(), '\'');
  EXPECT_EQ(Body(e[2]).substr(0, 25), "CException(CException): '");

  // A second Open does not reset the flags.
  ASSERT_TRUE(OpenLog(0));
  EXPECT_TRUE(log.HadErrors());
  EXPECT_TRUE(log.HadWarnings());
}

// AddCurrentException gets no exception object, so it has to be called inside a handler. It words
// the known types as AddError does, takes what() of a standard exception and falls back on the
// given text for anything else.
TEST_F(LogTest, TheExceptionBeingHandled) {
  ASSERT_TRUE(OpenLog(0));
  // Taking the value by auto keeps its exact type in the throw; a common base parameter would
  // slice the object and the log would see the base.
  const auto logThrown = [&](auto thrown, const char16_t* unknown) {
    try {
      throw thrown;
    } catch (...) {
      EXPECT_TRUE(log.AddCurrentException(0, nullptr, unknown));
    }
  };
  logThrown(CRKException(10204, 5, u"x.cpp", 1, true), u"...");
  logThrown(CException(), u"...");
  logThrown(std::runtime_error("bad thing"), u"...");
  logThrown(42, u"...");
  logThrown(42, u"unknown exception");
  const std::vector<std::string> e = Entries();
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(Body(e[0]).substr(0, 22), "RKException: 10204 - '");
  EXPECT_EQ(Body(e[1]).substr(0, 25), "CException(CException): '");
  EXPECT_EQ(Body(e[2]), "bad thing");
  EXPECT_EQ(Body(e[3]), "...");
  EXPECT_EQ(Body(e[4]), "unknown exception");
  EXPECT_TRUE(log.HadErrors());
}

// Opening again without closing starts the file anew, so "first" is gone and only the opening line
// is left. Close adds a last line of its own, and entries after it are refused.
TEST_F(LogTest, ReopenCloseAndCopy) {
  ASSERT_TRUE(OpenLog(2));
  log.AddInformal(u"first", 0, 0, nullptr);
  EXPECT_EQ(log.GetFilename(), folder.Win(u"test.log"));
  // The copy is taken while the log is open and must already hold the entry just added, with no
  // flush by the test.
  ASSERT_TRUE(log.Copy(folder.Win(u"copy.log")));
  EXPECT_EQ(folder.Read("copy.log"), folder.Read("test.log"));

  ASSERT_TRUE(OpenLog(2));  // replaces the file
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Body(lines[0]), "# Logfile opened.");

  EXPECT_TRUE(log.Close());
  EXPECT_FALSE(log.Enabled());
  EXPECT_FALSE(log.AddInformal(u"late", 0, 0, nullptr));
  const std::string bytes = folder.Read("test.log");
  const std::string tail = "# Logfile closed.\n";
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

TEST_F(LogTest, TextIsWrittenInUtf8) {
  ASSERT_TRUE(OpenLog(2));
  EXPECT_TRUE(log.AddInformal(u"Gr\u00FC\u00DFe \u20AC \U0001F600", 0, 0, nullptr));
  const std::vector<std::string> e = Entries();
  ASSERT_EQ(e.size(), 1u);
  // The emoji is two UTF-16 units but must become one four-byte sequence. The literal is split
  // before the "e" because a hex escape would otherwise take that letter as another digit.
  EXPECT_EQ(Body(e[0]), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80");
}

// Absolute Windows paths in a text and in the source file are shown in
// their POSIX form; what starts no path, or a path of no mapped drive or
// share, stays as it is.
TEST_F(LogTest, AbsolutePathsAreShownAsAPersonReadsThem) {
  // The table has to be set before the entries are added. C: needs no row here: C:\tmp becomes
  // /tmp, while D:\b becomes /mnt/data/b and \\nas\photos becomes /mnt/nas.
  testsupport::ScopedDriveTable drives(u"D:=/mnt/data;\\\\nas\\photos=/mnt/nas");
  ASSERT_TRUE(drives.ok());
  ASSERT_TRUE(OpenLog(2));
  // A path may hold spaces but ends at a quote, a tab or a line break. In the last row the break
  // ends the first path, so the second C: starts a new one, and the break itself is then written
  // as \n: "/a\n/b".
  struct Case {
    const char* what;
    const char16_t* text;
    const char* shown;
  } cases[] = {
      {"a path with spaces", u"Opened C:\\tmp\\my pics\\a b.jpg", "Opened /tmp/my pics/a b.jpg"},
      {"two paths", u"Copied C:\\tmp\\a.jpg to D:\\b\\a.jpg", "Copied /tmp/a.jpg to /mnt/data/b/a.jpg"},
      {"a path in single quotes", u"Cannot open 'C:\\tmp\\a b.jpg': denied", "Cannot open '/tmp/a b.jpg': denied"},
      {"folders in double quotes", u"\"C:\\tmp\\x\\\" and \"D:\\y\"", "\"/tmp/x/\" and \"/mnt/data/y\""},
      {"an escaped unit", u"C:\\tmp\\a\uF03Ab.jpg", "/tmp/a:b.jpg"},
      {"a byte that is not UTF-8", u"C:\\tmp\\a\uF7FFb.jpg", "/tmp/a\xEF\xBF\xBD" "b.jpg"},
      {"registry-like text", u"HKEY_CURRENT_USER\\Software\\Quelltar", "HKEY_CURRENT_USER\\Software\\Quelltar"},
      {"a mapped share", u"Share \\\\nas\\photos\\2024\\a.jpg", "Share /mnt/nas/2024/a.jpg"},
      {"a share not mapped", u"Share \\\\other\\pics\\a.jpg", "Share \\\\other\\pics\\a.jpg"},
      {"a drive not mapped", u"Q:\\pics\\a.jpg", "Q:\\pics\\a.jpg"},
      {"inside a word", u"xC:\\a and 1D:\\b", "xC:\\a and 1D:\\b"},
      {"a relative path", u"pics\\a.jpg", "pics\\a.jpg"},
      {"a tab ends it", u"C:\\a b\tc\\d", "/a b\tc\\d"},
      {"a line break ends it", u"C:\\a\nC:\\b", "/a\\n/b"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(log.AddInformal(c.text, 0, 0, nullptr)) << c.what;
    EXPECT_EQ(Body(Entries().back()), c.shown) << c.what;
  }
  // The path arrives as an argument, which shows that the finished text is converted and not just
  // the format.
  EXPECT_TRUE(log.AddFormat(u"Saved '%s'", 0, 0, nullptr, u"C:\\tmp\\a\uF03Ab.jpg"));
  EXPECT_EQ(Body(Entries().back()), "Saved '/tmp/a:b.jpg'");
  EXPECT_TRUE(log.AddInformal(u"x", 0, 7, u"C:\\src\\a b.cpp"));
  EXPECT_EQ(Body(Entries().back()), "x  '/src/a b.cpp(7)'");
  EXPECT_TRUE(log.AddInformal(u"y", 0, 8, u"b.cpp"));
  EXPECT_EQ(Body(Entries().back()), "y  'b.cpp(8)'");
}

// Answers the permission bits of a regular file, and 0 for a missing path or anything else. lstat
// doesn't follow a link, so a link left in place gives 0 and not the mode of its target.
mode_t LogTestMode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : 0;
}

// Mode 0600 owes nothing to the umask or to a file that was there, and a
// link at the path is replaced, not written through; a file Windows would
// not let the log replace stays as it was.
TEST_F(LogTest, OnlyItsOwnerMayReadTheFileFromItsFirstMoment) {
  // With no umask a file made as others are would be readable and writable by all.
  const mode_t umask = ::umask(0);
  // The umask belongs to the whole process. Restoring it on scope exit also covers the early
  // return of a failed ASSERT, which would otherwise leave later tests with a umask of 0.
  const auto restore = plat::MakeScopeExit([umask] { ::umask(umask); });
  const std::string path = folder.Posix("test.log"), other = folder.Posix("other.txt");
  const auto earlier = [&](mode_t mode) {
    folder.Write("test.log", "an earlier log");
    // The mode is set with chmod after writing, so it is exact whatever mode the file was created
    // with.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  };
  struct Case {
    const char* what;
    std::function<void()> prepare;
  } cases[] = {
      {"a new file", [] {}},
      {"a log readable by all", [&] { earlier(0644); }},
      {"a log of its owner", [&] { earlier(0600); }},
      {"a link to another file", [&] { ASSERT_EQ(::symlink(other.c_str(), path.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left; on a link this removes the link and not its target, and
    // a missing file is no error. The other file is rewritten before the link is made, so a write
    // through the link would show in its text.
    std::filesystem::remove(path);
    folder.Write("other.txt", "another file");
    c.prepare();
    ASSERT_TRUE(OpenLog(2)) << c.what;
    EXPECT_TRUE(log.AddInformal(u"entry", 0, 0, nullptr));
    ASSERT_TRUE(log.Close());
    EXPECT_EQ(LogTestMode(path), 0600u) << c.what;
    const std::string text = folder.Read("test.log");
    EXPECT_EQ(text.find("an earlier log"), std::string::npos) << c.what;
    EXPECT_NE(text.find(" I> entry\n"), std::string::npos) << c.what;
    EXPECT_EQ(folder.Read("other.txt"), "another file") << c.what;
  }
  // Its copy is its owner's too.
  ASSERT_TRUE(OpenLog(2));
  ASSERT_TRUE(log.Copy(folder.Win(u"copy.log")));
  EXPECT_EQ(LogTestMode(folder.Posix("copy.log")), 0600u);
  ASSERT_TRUE(log.Close());

  std::filesystem::remove(path);
  earlier(0444);
  // Replacing by unlink or rename would need rights on the folder only, which are there, so the
  // refusal has to rest on the file's own read-only mode. Text and mode must both be untouched
  // afterwards.
  EXPECT_FALSE(OpenLog(2));
  EXPECT_EQ(folder.Read("test.log"), "an earlier log");
  EXPECT_EQ(LogTestMode(path), 0444u);
}

// The tests' reader of logs takes an earlier build's form (UTF-16LE behind
// a byte-order mark, CR LF) as the same text as this build's.
TEST_F(LogTest, AnEarlierBuildsLogReadsAsTheSameText) {
  ASSERT_TRUE(OpenLog(2));
  EXPECT_TRUE(log.AddInformal(u"Gr\u00FC\u00DFe \U0001F600", 0, 3, u"a.cpp"));
  ASSERT_TRUE(log.Close());
  const std::string now = folder.Read("test.log");
  std::u16string wide = u"\uFEFF";
  // Rebuilds the earlier form from the current text: each LF becomes CR LF behind the byte-order
  // mark, and the loop below puts the low byte first, so one line end turns into 0D 00 0A 00.
  for (char16_t unit : plat::FromUtf8(now)) wide += unit == u'\n' ? std::u16string(u"\r\n") : std::u16string(1, unit);
  std::string earlier;
  for (char16_t unit : wide) earlier += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  EXPECT_EQ(testsupport::LogTextOf(earlier), now);
  EXPECT_EQ(testsupport::LogTextOf(now), now);
}

// Four threads share one log, and each of the 200 rounds gives an entering line, an entry and a
// leaving line: 4 * 200 * 3 = 2400. The lines of different threads may mix in any order, but no
// line may be torn or lost.
TEST_F(LogTest, EntriesOfThreadsAreWrittenWhole) {
  log.SetClock(nullptr);  // the real clock: FakeClock is not meant for threads
  ASSERT_TRUE(OpenLog(10));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < 200; ++i) {
        // The depth is shared, so four threads reach at most four trackers at once, well below the
        // twenty that may be active. With more than twenty threads some trackers could be inactive
        // and the count would fall short.
        CTZLogfileMethodTracker tracker(&log, 10, u"Work", 1, u"w.cpp");
        log.AddFormat(u"thread %d entry %d", 0, 0, nullptr, t, i);
      }
    });
  // Joining before reading makes sure that no thread is still writing when the file is flushed and
  // counted.
  for (std::thread& t : threads) t.join();
  const std::vector<std::string> e = Entries();
  ASSERT_EQ(e.size(), 4u * 200u * 3u);
  // Thread ids may have more than four digits.
  for (const std::string& line : e) {
    const size_t id = line.find(" [");
    const size_t idEnd = line.find("] ");
    // Finds the thread column by its brackets, not by offset. With at least four digits after "
    // [", the closing bracket lies six or more places behind the blank.
    ASSERT_TRUE(id != std::string::npos && idEnd != std::string::npos && idEnd >= id + 6) << line;
    EXPECT_EQ(line[14], '+') << line;
    const std::string rest = line.substr(idEnd + 2);
    // Trackers of all threads share one depth: the indent and number vary.
    const bool entry = rest.rfind("00  S> ", 0) == 0 && rest.find("thread ") != std::string::npos &&
                       rest.find(" entry ") != std::string::npos;
    // An entering line ends with the source position, a leaving line with the bare name, possibly
    // behind a duration. Only the start and the end are compared, since depth and time in between
    // differ from run to run.
    const std::string enter = " Work  'w.cpp(1)'", leave = " Work";
    const bool method = rest.rfind("10  M> ", 0) == 0 &&
                        (rest.compare(rest.size() - enter.size(), enter.size(), enter) == 0 ||
                         rest.compare(rest.size() - leave.size(), leave.size(), leave) == 0);
    EXPECT_TRUE(entry || method) << line;
    EXPECT_EQ(rest.find('\r'), std::string::npos);
  }
  // Every tracker popped what it pushed: the depth is back at 1.
  log.AddInformal(u"done", 0, 0, nullptr);
  EXPECT_EQ(Entries().back().substr(28), "00  I> done");
}

}  // namespace
