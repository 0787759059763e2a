/*
 * Checks the memory figures for the machine and for the current process. Exact values cannot be
 * known in advance, so the tests compare fields with each other, before with after, or with
 * figures set through a testing scope. The failure tests cover wrong structure sizes and a null
 * process handle.
 */
#include "win32/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "win32/Handle.h"
#include "win32/WinError.h"

namespace {

TEST(MemoryStatusTest, FiguresArePlausible) {
  MEMORYSTATUSEX m{};
  // The caller states the structure's size first; the call is refused when it does not match, as
  // the next test shows.
  m.dwLength = sizeof m;
  ASSERT_TRUE(GlobalMemoryStatusEx(&m));
  EXPECT_GT(m.ullTotalPhys, 64ULL << 20);
  EXPECT_GT(m.ullAvailPhys, 0u);
  EXPECT_GE(m.ullTotalPhys, m.ullAvailPhys);
  EXPECT_LE(m.dwMemoryLoad, 100u);
  // The load is the used share in whole percent, rounded down: with 16 GiB in total and 4
  // available, 12 * 100 / 16 gives 75.
  EXPECT_EQ(m.dwMemoryLoad, static_cast<DWORD>((m.ullTotalPhys - m.ullAvailPhys) * 100 / m.ullTotalPhys));
  // The page file is memory plus swap.
  EXPECT_GE(m.ullTotalPageFile, m.ullTotalPhys);
  EXPECT_GE(m.ullAvailPageFile, m.ullAvailPhys);
  EXPECT_GE(m.ullTotalPageFile, m.ullAvailPageFile);
  // The address space is given as 47 bits, 128 TiB, whatever memory the machine has.
  EXPECT_EQ(m.ullTotalVirtual, 1ULL << 47);
  EXPECT_GT(m.ullAvailVirtual, 0u);
  EXPECT_LT(m.ullAvailVirtual, m.ullTotalVirtual) << "the process has something mapped";
  EXPECT_EQ(m.ullAvailExtendedVirtual, 0u);
}

TEST(MemoryStatusTest, WrongLengthFails) {
  MEMORYSTATUSEX m{};
  m.dwLength = sizeof m - 8;
  SetLastError(0);
  EXPECT_FALSE(GlobalMemoryStatusEx(&m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GlobalMemoryStatusEx(nullptr));
}

PROCESS_MEMORY_COUNTERS Counters() {
  PROCESS_MEMORY_COUNTERS c{};
  EXPECT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c));
  return c;
}

TEST(ProcessMemoryTest, CountersArePlausibleAndFollowUse) {
  PROCESS_MEMORY_COUNTERS before = Counters();
  // Counters() hands over a zeroed structure, so the call itself must have filled in cb.
  EXPECT_EQ(before.cb, sizeof before);
  EXPECT_GT(before.WorkingSetSize, 0u);
  EXPECT_GE(before.PeakWorkingSetSize, before.WorkingSetSize);
  EXPECT_GE(before.PagefileUsage, before.WorkingSetSize);
  EXPECT_GE(before.PeakPagefileUsage, before.PagefileUsage);
  EXPECT_GT(before.PageFaultCount, 0u);

  // Touching 64 MiB shows in the working set and in the fault count.
  constexpr size_t kSize = 64u << 20;
  std::unique_ptr<char[]> block(new char[kSize]);
  // Writing makes the pages resident; allocating alone need not, and the working set might then
  // hardly move.
  std::memset(block.get(), 1, kSize);
  PROCESS_MEMORY_COUNTERS after = Counters();
  // Half of the 64 MiB is enough, which leaves room for other pages to be dropped in the meantime.
  EXPECT_GE(after.WorkingSetSize, before.WorkingSetSize + (kSize / 2));
  EXPECT_GE(after.PeakWorkingSetSize, after.WorkingSetSize);
  EXPECT_GT(after.PageFaultCount, before.PageFaultCount);
  // Reading the block after the second measurement keeps its contents in use until then.
  EXPECT_EQ(block[kSize - 1], 1);
}

TEST(ProcessMemoryTest, OnlyTheCurrentProcessWithRoomForTheCounters) {
  PROCESS_MEMORY_COUNTERS c{};
  EXPECT_FALSE(GetProcessMemoryInfo(nullptr, &c, sizeof c));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // One byte too few is refused.
  EXPECT_FALSE(GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c - 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// The figures a test sets stand in for the machine's until its scope ends;
// the fields it does not set stay the machine's.
TEST(MemoryPressureHook, SetFiguresLastAsLongAsTheirScope) {
  MEMORYSTATUSEX machine{};
  machine.dwLength = sizeof machine;
  ASSERT_TRUE(GlobalMemoryStatusEx(&machine));
  {
    // A load of 92 percent and a working set of 2.5 GiB plus one byte, for this block alone.
    MemoryStatusScopeForTesting pressure(92, SIZE_T(0xA0000001));
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_EQ(status.dwMemoryLoad, 92u);
    EXPECT_EQ(status.ullTotalPhys, machine.ullTotalPhys);
    PROCESS_MEMORY_COUNTERS counters{};
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters));
    EXPECT_EQ(counters.WorkingSetSize, SIZE_T(0xA0000001));
    // The peak must not fall below the working set that was set, even though the process never
    // used that much.
    EXPECT_GE(counters.PeakWorkingSetSize, counters.WorkingSetSize);
  }
  PROCESS_MEMORY_COUNTERS counters{};
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters));
  // Relies on the test process really using less than the 2.5 GiB set above, so a figure left in
  // place would show.
  EXPECT_LT(counters.WorkingSetSize, SIZE_T(0xA0000001));
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  EXPECT_LE(status.dwMemoryLoad, 100u);
}

}  // namespace
