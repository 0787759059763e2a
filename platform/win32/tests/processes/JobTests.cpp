/*
 * Exercises job objects on real child processes: terminating a job with a whole process tree in
 * it, refusing handles that cannot join, and checking the lengths and classes of limit queries.
 * Children run shell scripts from a test folder and tell the id of their own child through a file
 * there, which is polled until it is complete. Each test makes an unnamed job and closes it at its
 * end, so no state passes between the tests.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "testsupport/ChildScript.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WaitLimit.h"
#include "win32/Handle.h"
#include "win32/Memory.h"
#include "win32/Process.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

using testsupport::Script;
using testsupport::TestFolder;

namespace {

// Starts the command line in the folder, without redirection; the process
// handle, or null.
HANDLE StartJobChild(std::u16string commandLine, const std::u16string& folder) {
  // The command line is taken by value because CreateProcessW wants a buffer it may write to. The
  // caller owns the returned handle and has to close it.
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr,
                      folder.c_str(), &si, &pi))
    return nullptr;
  // Only the process handle goes back to the caller, so the thread handle would leak if it stayed
  // open here.
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// The number the child wrote into the file once it is whole (a line ending in
// a newline), waited for; 0 when none came before the hang limit.
int ReadPidFile(const TestFolder& folder, const std::string& name) {
  int pid = 0;
  // Text without its final newline counts as not yet written: "12" is read again on the next try,
  // "1234\n" gives 1234. An empty or missing file also just means another try, so stoi never sees
  // empty text.
  testsupport::Eventually([&] {
    std::ifstream in(folder.Posix(name));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty() || text.back() != '\n') return false;
    pid = std::stoi(text);
    return true;
  });
  return pid;
}

}  // namespace

TEST(Job, TerminateKillsTheAssignedChildrenAndWhatTheyStarted) {
  TestFolder folder;
  // The id goes into pid.tmp and is then renamed, so the name pid appears only with its full
  // contents. The final wait keeps the shell alive beside its sleep, which leaves two processes to
  // kill.
  const std::u16string script = Script(folder, "tree.sh", "sleep 30 &\necho $! > pid.tmp\nmv pid.tmp pid\nwait\n");
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  ASSERT_NE(nullptr, job);
  HANDLE child = StartJobChild(script, folder.Win());
  ASSERT_NE(nullptr, child);
  ASSERT_TRUE(AssignProcessToJobObject(job, child));
  // Waiting for the id makes sure the sleep is running before the job is terminated; otherwise the
  // check on the grandchild would prove nothing.
  const int grandchild = ReadPidFile(folder, "pid");
  ASSERT_GT(grandchild, 0);

  EXPECT_TRUE(TerminateJobObject(job, 23));
  EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(child, testsupport::kHangMilliseconds));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(child, &code));
  EXPECT_EQ(23u, code);
  EXPECT_TRUE(testsupport::ProcessGone(grandchild));
  EXPECT_TRUE(CloseHandle(child));
  EXPECT_TRUE(CloseHandle(job));
}

TEST(Job, AssignmentRefusesWhatCannotJoin) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  ASSERT_NE(nullptr, job);
  EXPECT_FALSE(AssignProcessToJobObject(job, GetCurrentProcess()));  // the calling program itself
  EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), GetLastError());
  EXPECT_FALSE(AssignProcessToJobObject(job, nullptr));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  // With both handles null the error is the same as for a null process alone.
  EXPECT_FALSE(AssignProcessToJobObject(nullptr, nullptr));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_TRUE(CloseHandle(job));
}

TEST(Job, LimitInformationLengthsAndClasses) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  ASSERT_NE(nullptr, job);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION extended = {};
  // Set once through the extended class; both valid queries below must then report this same flag.
  extended.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ASSERT_TRUE(SetInformationJobObject(job, JobObjectExtendedLimitInformation, &extended, sizeof extended));

  struct Case {
    JOBOBJECTINFOCLASS infoClass;
    DWORD length;
    bool ok;
    DWORD error;
  } cases[] = {
      {JobObjectBasicLimitInformation, DWORD(sizeof(JOBOBJECT_BASIC_LIMIT_INFORMATION)), true, ERROR_SUCCESS},
      {JobObjectBasicLimitInformation, DWORD(sizeof(JOBOBJECT_BASIC_LIMIT_INFORMATION)) - 1, false, ERROR_BAD_LENGTH},
      {JobObjectExtendedLimitInformation, DWORD(sizeof extended), true, ERROR_SUCCESS},
      {JobObjectExtendedLimitInformation, DWORD(sizeof extended) + 8, false, ERROR_BAD_LENGTH},
      {static_cast<JOBOBJECTINFOCLASS>(1), DWORD(sizeof extended), false, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.infoClass) << " / " << c.length);
    // Two elements leave room for the case that passes eight bytes more than one structure. The
    // basic structure is the first member of the extended one, so the answers of both classes can
    // be read through out[0].
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION out[2] = {};
    DWORD returned = 0;
    EXPECT_EQ(c.ok, QueryInformationJobObject(job, c.infoClass, out, c.length, &returned) != FALSE);
    if (c.ok) {
      EXPECT_EQ(c.length, returned);
      EXPECT_EQ(DWORD(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE), out[0].BasicLimitInformation.LimitFlags);
    } else {
      EXPECT_EQ(c.error, GetLastError());
    }
  }
  EXPECT_TRUE(CloseHandle(job));
}
