// Process snapshots, handles of processes that are no children, their I/O
// counters and program paths.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testsupport/ChildScript.h"
#include "testsupport/Eventually.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WaitLimit.h"
#include "win32/Handle.h"
#include "win32/Memory.h"
#include "win32/Process.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/TimeZone.h"
#include "win32/WinError.h"

namespace {

// A child started from a script, its handle closed with the object (the
// group it leads killed first).
struct SnapshotTestChild {
  explicit SnapshotTestChild(std::u16string commandLine) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    EXPECT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    process = pi.hProcess;
    pid = pi.dwProcessId;
  }
  ~SnapshotTestChild() {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, testsupport::kHangMilliseconds);
    CloseHandle(process);
  }
  HANDLE process = nullptr;
  DWORD pid = 0;
};

struct SnapshotTestEntry {
  DWORD pid, parent;
  std::u16string exe;
};

std::vector<SnapshotTestEntry> SnapshotTestList() {
  std::vector<SnapshotTestEntry> all;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    all.push_back({entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile});
  EXPECT_EQ(DWORD(ERROR_NO_MORE_FILES), GetLastError());
  EXPECT_TRUE(CloseHandle(snapshot));
  return all;
}

// The id of the child's own child, waited for until it shows in a snapshot;
// 0 when it did not before the hang limit.
DWORD SnapshotTestChildOf(DWORD parent) {
  DWORD child = 0;
  testsupport::Eventually([&] {
    for (const SnapshotTestEntry& e : SnapshotTestList())
      if (e.parent == parent) child = e.pid;
    return child != 0;
  });
  return child;
}

TEST(ProcessSnapshot, ListsProcessesWithTheirParentsAndPrograms) {
  testsupport::TestFolder folder;
  SnapshotTestChild child(testsupport::Script(folder, "parent.sh", "sleep 30 &\nwait\n"));
  const DWORD grandchild = SnapshotTestChildOf(child.pid);
  ASSERT_NE(grandchild, 0u);
  bool self = false, sawChild = false, sawGrandchild = false;
  for (const SnapshotTestEntry& e : SnapshotTestList()) {
    self = self || e.pid == GetCurrentProcessId();
    if (e.pid == child.pid) {
      sawChild = true;
      EXPECT_EQ(e.parent, GetCurrentProcessId());
    }
    if (e.pid == grandchild) {
      sawGrandchild = true;
      EXPECT_EQ(e.exe, u"sleep");
    }
  }
  EXPECT_TRUE(self && sawChild && sawGrandchild);

  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry - 1;
  EXPECT_FALSE(Process32FirstW(snapshot, &entry));
  EXPECT_EQ(DWORD(ERROR_BAD_LENGTH), GetLastError());
  CloseHandle(snapshot);
  EXPECT_EQ(CreateToolhelp32Snapshot(0x8 /* modules */, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), GetLastError());
}

TEST(OpenProcess, GivesHandlesOfChildrenAndOfOtherProcesses) {
  testsupport::TestFolder folder;
  SnapshotTestChild child(testsupport::Script(folder, "parent.sh", "sleep 30 &\nwait\n"));
  const DWORD grandchild = SnapshotTestChildOf(child.pid);
  ASSERT_NE(grandchild, 0u);

  // A child of ours: a handle like the one its start gave.
  HANDLE own = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, child.pid);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(GetProcessId(own), child.pid);
  EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(own, 0));

  // Another process: its id, its program, its counters, and it can be ended.
  HANDLE other = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, grandchild);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(GetProcessId(other), grandchild);
  char16_t image[MAX_PATH];
  DWORD size = MAX_PATH;
  ASSERT_TRUE(QueryFullProcessImageNameW(other, 0, image, &size));
  EXPECT_EQ(std::u16string(image, size), u"C:\\usr\\bin\\sleep");
  size = 3;
  EXPECT_FALSE(QueryFullProcessImageNameW(other, 0, image, &size));
  EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  IO_COUNTERS counters{};
  EXPECT_TRUE(GetProcessIoCounters(other, &counters));
  EXPECT_TRUE(TerminateProcess(other, 9));
  EXPECT_TRUE(testsupport::ProcessGone(static_cast<int>(grandchild)));
  EXPECT_TRUE(CloseHandle(other));
  EXPECT_TRUE(CloseHandle(own));

  // A process that is not there.
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0x7FFFFFF0), nullptr);
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(GetProcessIoCounters, CountsTheReadsAndWritesOfAChild) {
  testsupport::TestFolder folder;
  SnapshotTestChild child(
      testsupport::Script(folder, "io.sh", "exec dd if=/dev/zero of=/dev/null bs=1 count=100000000 2>/dev/null\n"));
  IO_COUNTERS first{}, second{};
  ASSERT_TRUE(GetProcessIoCounters(child.process, &first));
  // The counters grow while dd copies, however slowly it gets going.
  bool counted = true;
  EXPECT_TRUE(testsupport::Eventually([&] {
    counted = GetProcessIoCounters(child.process, &second);
    return !counted || (second.ReadOperationCount > first.ReadOperationCount &&
                        second.WriteOperationCount > first.WriteOperationCount);
  })) << "reads " << first.ReadOperationCount << " to " << second.ReadOperationCount << ", writes "
      << first.WriteOperationCount << " to " << second.WriteOperationCount;
  ASSERT_TRUE(counted);
  EXPECT_EQ(second.OtherOperationCount, 0u);
  EXPECT_FALSE(GetProcessIoCounters(nullptr, &second));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

TEST(GetProcessIoCounters, CountsThisProcessThroughItsPseudoHandle) {
  IO_COUNTERS before{}, after{};
  ASSERT_TRUE(GetProcessIoCounters(GetCurrentProcess(), &before));
  testsupport::TestFolder folder;
  const int fd = ::open(folder.Posix("counted").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(::write(fd, "x", 1), 1);
  ::close(fd);
  ASSERT_TRUE(GetProcessIoCounters(GetCurrentProcess(), &after));
  EXPECT_GE(after.WriteOperationCount, before.WriteOperationCount + 10);
  EXPECT_GE(after.WriteTransferCount, before.WriteTransferCount + 10);
}

TEST(QueryOwnUserProcess, ShowsArgumentsAndWhetherTheProcessRunsThisPlatform) {
  plat::ProcessDetails self;
  ASSERT_TRUE(plat::QueryOwnUserProcess(GetCurrentProcessId(), &self));
  ASSERT_FALSE(self.arguments.empty());
  EXPECT_TRUE(self.loadsThisPlatform);
  testsupport::TestFolder folder;
  SnapshotTestChild child(testsupport::Script(folder, "args.sh", "exec sleep 30 1\n"));
  plat::ProcessDetails other;
  // The script's shell shows until it has become sleep.
  bool queried = true;
  testsupport::Eventually([&] {
    queried = plat::QueryOwnUserProcess(child.pid, &other);
    return !queried || (!other.arguments.empty() && other.arguments[0] == u"sleep");
  });
  ASSERT_TRUE(queried);
  EXPECT_EQ(other.arguments, (std::vector<std::u16string>{u"sleep", u"30", u"1"}));
  EXPECT_FALSE(other.loadsThisPlatform);
  EXPECT_FALSE(plat::QueryOwnUserProcess(0x7FFFFFF0, &other));
}

TEST(ProcessStartTime, TellsAProcessFromTheOnesThatHadItsIdBefore) {
  const ULONGLONG self = plat::ProcessStartTime(GetCurrentProcessId());
  ASSERT_NE(self, 0u);
  EXPECT_EQ(plat::ProcessStartTime(GetCurrentProcessId()), self);
  // After the boot and not in the future (hundredths of a second since 1970).
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG nowHundredths =
      ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32 | now.dwLowDateTime) / 100000) - 11644473600ull * 100;
  // The kernel's boot time, whole seconds worked out from the clock, can
  // stand up to a second apart from the clock read here.
  EXPECT_LE(self, nowHundredths + 100);
  testsupport::TestFolder folder;
  ULONGLONG child = 0;
  DWORD pid = 0;
  {
    // Not a wait: the child's sleep only keeps it alive while its start time
    // is read; the test ends it at the scope's end.
    SnapshotTestChild started(testsupport::Script(folder, "wait.sh", "exec sleep 30\n"));
    pid = started.pid;
    child = plat::ProcessStartTime(pid);
    EXPECT_GE(child, self);
    EXPECT_LE(child, nowHundredths + 6000);
  }
  // Gone: no process under that id has its start time any more.
  EXPECT_TRUE(testsupport::Eventually([pid, child] { return plat::ProcessStartTime(pid) != child; }));
  EXPECT_EQ(plat::ProcessStartTime(0x7FFFFFF0), 0u);
  EXPECT_EQ(plat::ProcessStartTime(0), 0u);
}

}  // namespace
