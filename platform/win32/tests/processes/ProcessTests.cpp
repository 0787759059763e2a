/*
 * Runs real children and pipes through the Win32 calls and checks results, exit codes and last
 * errors against Windows behaviour. Most process tests use one fixture, which puts the child's
 * standard streams on pipes, so a test can feed it, wait for a sign that it is ready and read its
 * output to the end. The order matters: a child's input has to be closed before waiting for one
 * that reads it, and large output has to be drained before waiting for the exit. The pipe tests at
 * the end work on bare handles and threads.
 */
#include "win32/Process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/ChildScript.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WaitLimit.h"
#include "win32/Handle.h"
#include "win32/HandleObject.h"
#include "win32/Memory.h"
#include "win32/Paths.h"
#include "win32/Pipe.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

using testsupport::Script;
using testsupport::TestFolder;

namespace {

// A child with its three standard handles on pipes; the calling side's ends
// are kept, the child's are closed once it has started.
class Child {
 public:
  // Closes what is still held but does not end the child; a test whose child would run on has to
  // stop it itself. Null members are skipped, so a test that closes a handle early has to set its
  // member to null.
  ~Child() {
    for (HANDLE h : {process, inWrite, outRead, errRead})
      if (h) CloseHandle(h);
  }
  // Returns ERROR_SUCCESS or the error of the failed start, in which case process stays null. Call
  // it once per object: a second call would overwrite the pipe handles and leak the first ones.
  DWORD Start(std::u16string commandLine, LPCWSTR folder = nullptr) {
    HANDLE inRead = nullptr, outWrite = nullptr, errWrite = nullptr;
    EXPECT_TRUE(CreatePipe(&inRead, &inWrite, nullptr, 0));
    EXPECT_TRUE(CreatePipe(&outRead, &outWrite, nullptr, 0));
    EXPECT_TRUE(CreatePipe(&errRead, &errWrite, nullptr, 0));
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inRead;
    si.hStdOutput = outWrite;
    si.hStdError = errWrite;
    PROCESS_INFORMATION pi = {};
    // The child leads a process group of its own, so ending it or sending it Ctrl+C can reach what
    // it started without touching the test program.
    const BOOL ok = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                                   nullptr, folder, &si, &pi);
    // Saved before the CloseHandle calls below, which may change the last error.
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    // The child's ends must not stay open here: while this program held a write end, ReadAll would
    // never come to the end of the pipe.
    CloseHandle(inRead);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (ok) {
      EXPECT_TRUE(CloseHandle(pi.hThread));
      process = pi.hProcess;
      pid = pi.dwProcessId;
    }
    return error;
  }
  // The child sees the end of its input. Setting the member to null keeps the destructor from
  // closing the handle a second time.
  void CloseInput() {
    CloseHandle(inWrite);
    inWrite = nullptr;
  }
  // Everything up to the end of the pipe.
  static std::string ReadAll(HANDLE pipe) {
    std::string all;
    char buffer[70000];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr)) all.append(buffer, got);
    // Any failed read leaves the loop, so this tells the regular end of the pipe from a real
    // error.
    EXPECT_EQ(DWORD(ERROR_BROKEN_PIPE), GetLastError());
    return all;
  }
  // Reads until the text has arrived (the child's sign that it is ready).
  std::string ReadUntil(const std::string& text) {
    std::string seen;
    char buffer[256];
    DWORD got = 0;
    // The search runs over everything read so far because the text may arrive split over two
    // reads. The result can hold more than the text, or lack it when the pipe ended first.
    while (seen.find(text) == std::string::npos && ReadFile(outRead, buffer, sizeof buffer, &got, nullptr))
      seen.append(buffer, got);
    return seen;
  }
  // The wait has a limit, so a child that hangs gives a failed check and not a test run that never
  // ends. The handle stays open, and the code can be asked for again.
  DWORD WaitExit(DWORD ms = testsupport::kHangMilliseconds) {
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(process, ms));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    return code;
  }

  HANDLE process = nullptr, inWrite = nullptr, outRead = nullptr, errRead = nullptr;
  DWORD pid = 0;
};

// Read the lines with the C++ escapes taken off: \\\\\" in the source is two backslashes and a
// quote in the line, which the split turns into one backslash and the start of a quoted part. The
// first word follows simpler rules than the ones after it.
TEST(SplitCommandLine, FollowsTheRunTimeRules) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> args;
  } cases[] = {
      {u"", {}},
      {u"   ", {}},
      {u"prog", {u"prog"}},
      {u"  prog  a\tb  ", {u"prog", u"a", u"b"}},
      {u"\"C:\\Program Files\\x.exe\" a", {u"C:\\Program Files\\x.exe", u"a"}},
      // The program name knows no escapes: its backslashes stay, its quotes only group.
      {u"C:\\dir\\\"x y\"z q", {u"C:\\dir\\x yz", u"q"}},
      {u"p \"a b\" c", {u"p", u"a b", u"c"}},
      {u"p a\"b c\"d", {u"p", u"ab cd"}},
      {u"p \"\"", {u"p", u""}},
      {u"p \\\"a", {u"p", u"\"a"}},                  // \" is a literal quote
      {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},        // 2 backslashes: 1, the quote groups
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},          // 3 backslashes: 1 and a quote
      {u"p a\\\\b c\\", {u"p", u"a\\\\b", u"c\\"}},  // no quote after them: all literal
      {u"p \"a\"\"b\"", {u"p", u"a\"b"}},            // "" inside quotes is a quote
      {u"p \"a b", {u"p", u"a b"}},                  // an open quote runs to the end
  };
  for (const Case& c : cases) EXPECT_EQ(c.args, plat::SplitCommandLine(c.line)) << plat::ToUtf8(c.line);
}

TEST(CreateProcess, PassesArgumentsAndPipesBothWays) {
  TestFolder folder;
  // The script prints each argument in brackets and then copies its input, so one read of the
  // output checks both the arguments and the input pipe.
  const std::u16string script = Script(folder, "args.sh",
                                       "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n"
                                       "cat\n"
                                       "echo err >&2\n"
                                       "exit 7\n");
  Child child;
  ASSERT_EQ(DWORD(ERROR_SUCCESS), child.Start(script + u" one \"two three\" \"\" \\\"q\\\" $HOME `x` 'y'"));
  const std::string input = "input line\n";
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(child.inWrite, input.data(), DWORD(input.size()), &written, nullptr));
  EXPECT_EQ(DWORD(input.size()), written);
  // cat runs until its input ends; without this close the child would not exit and ReadAll below
  // would block.
  child.CloseInput();
  // Nothing was interpreted by a shell on the way.
  EXPECT_EQ("[one][two three][][\"q\"][$HOME][`x`]['y']" + input, Child::ReadAll(child.outRead));
  EXPECT_EQ("err\n", Child::ReadAll(child.errRead));
  EXPECT_EQ(7u, child.WaitExit());
}

TEST(CreateProcess, BareNamesComeFromPathAndTheFolderIsTheGivenOne) {
  TestFolder folder;
  Child child;
  std::u16string line = u"pwd";
  // pwd prints the folder it runs in, so its output shows both that the bare name was found and
  // that the folder was applied.
  ASSERT_EQ(DWORD(ERROR_SUCCESS), child.Start(line, folder.Win().c_str()));
  EXPECT_EQ(folder.Posix().string() + "\n", Child::ReadAll(child.outRead));
  EXPECT_EQ(0u, child.WaitExit());
}

TEST(CreateProcess, MissingOrUnfitProgramsFailWithTheWindowsErrors) {
  TestFolder folder;
  // Made executable next, but it has no #! line and is no ELF file, so the mode passes and the
  // format is what fails. noexec.sh is the reverse: a good first line and no right to run.
  folder.Write("plain.txt", "no program");
  ::chmod(folder.Posix("plain.txt").c_str(), 0755);
  folder.Write("noexec.sh", "#!/bin/sh\n");
  struct Case {
    std::u16string line;
    DWORD error;
  } cases[] = {
      {u"\"" + folder.Win(u"missing") + u"\" a", ERROR_FILE_NOT_FOUND},
      {u"orvida-no-such-program-here", ERROR_FILE_NOT_FOUND},
      {u"\"" + folder.Win(u"nofolder\\x") + u"\"", ERROR_PATH_NOT_FOUND},
      {u"\"" + folder.Win(u"noexec.sh") + u"\"", ERROR_ACCESS_DENIED},
      {u"\"" + folder.Win(u"plain.txt") + u"\"", ERROR_BAD_EXE_FORMAT},
      {u"\"" + folder.Win() + u"\"", ERROR_ACCESS_DENIED},
      {u"", ERROR_FILE_NOT_FOUND},
  };
  // Each Child in the loop closes its pipe ends when its round ends, so a higher count afterwards
  // means that a failed start left a handle open.
  const size_t handles = plat::OpenHandleCountForTesting();
  for (const Case& c : cases) {
    Child child;
    EXPECT_EQ(c.error, child.Start(c.line)) << plat::ToUtf8(c.line);
    EXPECT_EQ(nullptr, child.process);
  }
  EXPECT_EQ(handles, plat::OpenHandleCountForTesting());
  // The program itself can be started here, so the error can only come from the missing folder.
  Child child;
  EXPECT_EQ(DWORD(ERROR_DIRECTORY), child.Start(u"pwd", folder.Win(u"nofolder").c_str()));
}

TEST(CreateProcess, TheChildInheritsOnlyItsStandardDescriptors) {
  // A descriptor of this program that is not close-on-exec.
  const int stray = ::dup(STDERR_FILENO);
  // At 3 or above it is none of the three standard descriptors, so if the child inherited it, ls
  // would list a further number.
  ASSERT_GE(stray, 3);
  Child child;
  std::u16string line = u"ls /proc/self/fd";
  ASSERT_EQ(DWORD(ERROR_SUCCESS), child.Start(line));
  // 3 is the folder ls itself lists.
  EXPECT_EQ("0\n1\n2\n3\n", Child::ReadAll(child.outRead));
  EXPECT_EQ(0u, child.WaitExit());
  ::close(stray);
}

TEST(CreateProcess, TheChildIsNotGivenTheTextCoderKey) {
  testsupport::ScopedEnv key("ORVIDA_TEXTCODER_KEY", "0a1b2c3d4e5f");
  // This name begins with the whole name of the withheld variable, so it shows that names are
  // compared in full and not by their beginning.
  testsupport::ScopedEnv alike("ORVIDA_TEXTCODER_KEYRING", "kept");
  testsupport::ScopedEnv other("ORVIDA_TEST_PASSED_ON", "kept");
  Child child;
  std::u16string line = u"env";
  ASSERT_EQ(DWORD(ERROR_SUCCESS), child.Start(line));
  // With a newline put in front, the first variable also follows one, and each search below can
  // match only at the start of a line. The = in the first search keeps the longer KEYRING name
  // from matching.
  const std::string out = "\n" + Child::ReadAll(child.outRead);
  EXPECT_EQ(std::string::npos, out.find("\nORVIDA_TEXTCODER_KEY=")) << out;
  EXPECT_NE(std::string::npos, out.find("\nORVIDA_TEXTCODER_KEYRING=kept\n")) << out;
  EXPECT_NE(std::string::npos, out.find("\nORVIDA_TEST_PASSED_ON=kept\n")) << out;
  EXPECT_EQ(0u, child.WaitExit());
}

TEST(CreateProcess, LargeOutputWithZeroBytesArrivesWhole) {
  TestFolder folder;
  // 4 MiB of zero bytes and a tail written just before the end.
  const std::u16string script = Script(folder, "big.sh", "head -c 4194304 /dev/zero\nprintf 'end'\n");
  Child child;
  ASSERT_EQ(DWORD(ERROR_SUCCESS), child.Start(script));
  // 4 MiB is far more than a pipe holds, so the child blocks in its writes until this read drains
  // them. Waiting for the exit first would hang.
  const std::string out = Child::ReadAll(child.outRead);
  // printf adds no newline, so the tail is exactly 3 bytes. The test stops here on a wrong size,
  // as the substr calls below rely on it.
  ASSERT_EQ(4194304u + 3u, out.size());
  EXPECT_EQ(std::string(4194304, '\0'), out.substr(0, 4194304));
  EXPECT_EQ("end", out.substr(4194304));
  EXPECT_EQ(0u, child.WaitExit());
}

TEST(ProcessHandle, IsWaitableAndReportsStillActiveUntilTheEnd) {
  TestFolder folder;
  // read blocks until its input gets a line or ends, so the script runs for as long as the test
  // keeps the input open.
  const std::u16string script = Script(folder, "wait.sh", "read x\nexit 3\n");
  Child child;
  ASSERT_EQ(DWORD(ERROR_SUCCESS), child.Start(script));
  EXPECT_EQ(child.pid, GetProcessId(child.process));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(child.process, &code));
  EXPECT_EQ(DWORD(STILL_ACTIVE), code);
  EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(child.process, 20));
  // Never signalled, so the wait below can only end through the process, which is index 1 of the
  // array and gives WAIT_OBJECT_0 + 1.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE both[2] = {event, child.process};
  child.CloseInput();  // read sees the end and the script exits
  EXPECT_EQ(DWORD(WAIT_OBJECT_0 + 1), WaitForMultipleObjects(2, both, FALSE, testsupport::kHangMilliseconds));
  EXPECT_EQ(3u, child.WaitExit());
  CloseHandle(event);
}

TEST(ProcessHandle, TheChildIsReapedWhenItsLastHandleCloses) {
  TestFolder folder;
  const std::u16string script = Script(folder, "quick.sh", "exit 0\n");
  Child child;
  ASSERT_EQ(DWORD(ERROR_SUCCESS), child.Start(script));
  EXPECT_EQ(0u, child.WaitExit());
  // Ended but held: the id stays the child's.
  EXPECT_EQ(0, ::kill(static_cast<pid_t>(child.pid), 0));
  // Closed by hand to drop the last handle while the Child still lives; the null after it keeps
  // the destructor away from the closed handle.
  CloseHandle(child.process);
  child.process = nullptr;
  EXPECT_TRUE(testsupport::ProcEntryGone(static_cast<int>(child.pid)));
}

TEST(TerminateProcess, KillsTheChildsGroupWithTheGivenCode) {
  TestFolder folder;
  const std::u16string script = Script(folder, "group.sh", "sleep 30 &\necho $!\nwait\n");
  Child child;
  ASSERT_EQ(DWORD(ERROR_SUCCESS), child.Start(script));
  // The script prints the id of its sleep and a newline; stoi stops at that newline, so "1234\n"
  // gives 1234. Reading it also proves that the sleep has started.
  const int grandchild = std::stoi(child.ReadUntil("\n"));
  ASSERT_TRUE(TerminateProcess(child.process, 42));
  EXPECT_EQ(42u, child.WaitExit());
  EXPECT_TRUE(testsupport::ProcessGone(grandchild));
  // Cleared so that the error checked below must come from the second call, which finds the
  // process already ended.
  SetLastError(0);
  EXPECT_FALSE(TerminateProcess(child.process, 1));
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
}

TEST(ConsoleCtrl, CtrlCReachesTheAttachedChildsGroup) {
  TestFolder folder;
  // Three ways to meet Ctrl+C: a trap that exits with 9, the default action that ends the shell
  // and is reported as STATUS_CONTROL_C_EXIT, and a shell that ignores the signal and runs on.
  const std::u16string trapping =
      Script(folder, "trap.sh", "trap 'exit 9' INT\necho ready\nwhile :; do sleep 0.05; done\n");
  const std::u16string plain = Script(folder, "plain.sh", "echo ready\nwhile :; do sleep 0.05; done\n");
  const std::u16string deaf = Script(folder, "deaf.sh", "trap '' INT\necho ready\nwhile :; do sleep 0.05; done\n");
  EXPECT_FALSE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));  // no console
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  // Makes this program itself ignore Ctrl+C while the events are sent; the matching call with
  // FALSE after the loop undoes it.
  EXPECT_TRUE(SetConsoleCtrlHandler(nullptr, TRUE));
  struct Case {
    std::u16string script;
    bool ends;
    DWORD code;
  } cases[] = {{trapping, true, 9}, {plain, true, DWORD(STATUS_CONTROL_C_EXIT)}, {deaf, false, 0}};
  for (const Case& c : cases) {
    Child child;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), child.Start(c.script));
    // The scripts print this after setting their trap. An event sent earlier could end the shell
    // by the default action and give the wrong code.
    child.ReadUntil("ready");
    ASSERT_TRUE(AttachConsole(child.pid));
    EXPECT_FALSE(AttachConsole(child.pid));  // one console at a time
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    // Only the attached child's group can be addressed: a neighbouring id is refused, while 0 in
    // the next call stands for everyone on the attached console.
    EXPECT_FALSE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, child.pid + 1));
    EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    // Has to come before the next round, whose AttachConsole would otherwise be refused.
    EXPECT_TRUE(FreeConsole());
    if (c.ends) {
      EXPECT_EQ(c.code, child.WaitExit());
    } else {
      // Still running 300 ms after the event means that it was ignored. The script loops without
      // end, so the test has to terminate it.
      EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(child.process, 300));
      EXPECT_TRUE(TerminateProcess(child.process, 1));
      EXPECT_EQ(1u, child.WaitExit());
    }
  }
  EXPECT_TRUE(SetConsoleCtrlHandler(nullptr, FALSE));
  EXPECT_FALSE(AttachConsole(12345678));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(JobObject, ClosingTheLastHandleKillsItsProcessesWithTheLimitSet) {
  TestFolder folder;
  const std::u16string script = Script(folder, "job.sh", "sleep 30 &\necho $!\nwait\n");
  // The second round runs the same steps without the limit, which shows that the limit, and not
  // the closing alone, ends the processes.
  for (bool kill : {true, false}) {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    ASSERT_NE(nullptr, job);
    if (kill) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION info = {};
      info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      ASSERT_TRUE(SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info));
    }
    Child child;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), child.Start(script));
    // The sleep is already running when the shell joins the job, so the kill has to reach a
    // process started before the assignment.
    const int grandchild = std::stoi(child.ReadUntil("\n"));
    ASSERT_TRUE(AssignProcessToJobObject(job, child.process));
    HANDLE second = nullptr;
    ASSERT_TRUE(
        DuplicateHandle(GetCurrentProcess(), job, GetCurrentProcess(), &second, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(CloseHandle(job));
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(child.process, 50));  // a handle is left
    EXPECT_TRUE(CloseHandle(second));
    if (kill) {
      // Processes ended by the closing of their job report exit code 0, unlike those ended by a
      // terminate call with its own code.
      EXPECT_EQ(0u, child.WaitExit());
      EXPECT_TRUE(testsupport::ProcessGone(grandchild));
    } else {
      EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(child.process, 50));
      ::kill(grandchild, SIGKILL);
      EXPECT_EQ(0u, child.WaitExit());  // wait returns once sleep is gone
    }
  }
}

TEST(JobObject, TerminateNamesAndLimits) {
  TestFolder folder;
  const std::u16string script = Script(folder, "sleep.sh", "exec sleep 30\n");
  HANDLE job = CreateJobObjectW(nullptr, u"orvida-test-job");
  ASSERT_NE(nullptr, job);
  EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
  // A name in use still gives a handle to the existing job; only the last error tells it from a
  // new one.
  HANDLE again = CreateJobObjectW(nullptr, u"orvida-test-job");
  EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
  HANDLE opened = OpenJobObjectW(JOB_OBJECT_ALL_ACCESS, FALSE, u"orvida-test-job");
  ASSERT_NE(nullptr, opened);

  Child a, b;
  ASSERT_EQ(DWORD(ERROR_SUCCESS), a.Start(script));
  ASSERT_EQ(DWORD(ERROR_SUCCESS), b.Start(script));
  EXPECT_TRUE(AssignProcessToJobObject(job, a.process));
  EXPECT_TRUE(AssignProcessToJobObject(opened, b.process));  // the same job
  // Each of the three handles is used for a different step, and both children end with 17, which
  // shows that they all stand for one job.
  EXPECT_TRUE(TerminateJobObject(again, 17));
  EXPECT_EQ(17u, a.WaitExit());
  EXPECT_EQ(17u, b.WaitExit());
  // An ended child still joins: the processes it started are in its group.
  EXPECT_TRUE(AssignProcessToJobObject(job, a.process));

  JOBOBJECT_BASIC_LIMIT_INFORMATION basic = {};
  basic.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | 0x0008;  // plus a limit that cannot be kept
  EXPECT_FALSE(SetInformationJobObject(job, JobObjectBasicLimitInformation, &basic, sizeof basic));
  EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), GetLastError());
  // The flags still hold the unsupported limit, yet the error is the one for the length, so the
  // length is checked first.
  EXPECT_FALSE(SetInformationJobObject(job, JobObjectBasicLimitInformation, &basic, sizeof basic - 1));
  EXPECT_EQ(DWORD(ERROR_BAD_LENGTH), GetLastError());
  basic.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  // Set through the basic class on one handle and read back below through the extended class on
  // another, so both reach the same stored limits.
  EXPECT_TRUE(SetInformationJobObject(job, JobObjectBasicLimitInformation, &basic, sizeof basic));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION extended;
  DWORD length = 0;
  EXPECT_TRUE(
      QueryInformationJobObject(opened, JobObjectExtendedLimitInformation, &extended, sizeof extended, &length));
  EXPECT_EQ(DWORD(sizeof extended), length);
  EXPECT_EQ(DWORD(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE), extended.BasicLimitInformation.LimitFlags);

  // The name lives only as long as a handle to the job is open, so all three have to go before the
  // open below can fail.
  for (HANDLE h : {job, again, opened}) EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(nullptr, OpenJobObjectW(JOB_OBJECT_ALL_ACCESS, FALSE, u"orvida-test-job"));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_FALSE(AssignProcessToJobObject(a.process, a.process));  // not a job
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

TEST(Pipe, ReadsWritesAndEndsAsOnWindows) {
  HANDLE r = nullptr, w = nullptr;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(w, "abc", 3, &n, nullptr));
  DWORD avail = 0;
  // Without a buffer the call only reports how many bytes are waiting and takes none of them;
  // peeking at the bytes themselves is refused below.
  EXPECT_TRUE(PeekNamedPipe(r, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_EQ(3u, avail);
  char buffer[16];
  char peek[4];
  EXPECT_FALSE(PeekNamedPipe(r, peek, sizeof peek, nullptr, &avail, nullptr));
  EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), GetLastError());
  // What is there, not what was asked for.
  ASSERT_TRUE(ReadFile(r, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(3u, n);
  EXPECT_FALSE(ReadFile(w, buffer, 1, &n, nullptr));  // the write end cannot read
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  ASSERT_TRUE(WriteFile(w, "z", 1, &n, nullptr));
  // The byte written just before outlives its write end: the next read still gets it, and only the
  // one after that reports the broken pipe with a count of 0.
  EXPECT_TRUE(CloseHandle(w));
  ASSERT_TRUE(ReadFile(r, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(1u, n);
  EXPECT_FALSE(ReadFile(r, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(DWORD(ERROR_BROKEN_PIPE), GetLastError());
  EXPECT_EQ(0u, n);
  EXPECT_FALSE(PeekNamedPipe(r, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_EQ(DWORD(ERROR_BROKEN_PIPE), GetLastError());
  EXPECT_TRUE(CloseHandle(r));

  // A write with no reader left fails; no SIGPIPE ends the program.
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  EXPECT_TRUE(CloseHandle(r));
  EXPECT_FALSE(WriteFile(w, "x", 1, &n, nullptr));
  EXPECT_EQ(DWORD(ERROR_NO_DATA), GetLastError());
  EXPECT_TRUE(CloseHandle(w));
}

TEST(Pipe, DuplicatesShareTheEnd) {
  HANDLE r = nullptr, w = nullptr, w2 = nullptr;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  // Duplicating adds one handle and closing the source takes one away, so the count has to be the
  // same afterwards.
  const size_t handles = plat::OpenHandleCountForTesting();
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), w, GetCurrentProcess(), &w2, 0, FALSE,
                              DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
  EXPECT_EQ(handles, plat::OpenHandleCountForTesting());
  DWORD n = 0;
  EXPECT_FALSE(WriteFile(w, "x", 1, &n, nullptr));  // closed as asked
  ASSERT_TRUE(WriteFile(w2, "y", 1, &n, nullptr));
  // w was closed by the duplication, so this closes the write end itself. The byte already sent
  // can still be read once.
  EXPECT_TRUE(CloseHandle(w2));
  char c = 0;
  ASSERT_TRUE(ReadFile(r, &c, 1, &n, nullptr));
  EXPECT_EQ('y', c);
  EXPECT_FALSE(ReadFile(r, &c, 1, &n, nullptr));  // the last handle of the end is gone
  EXPECT_EQ(DWORD(ERROR_BROKEN_PIPE), GetLastError());
  EXPECT_TRUE(CloseHandle(r));
  HANDLE out = nullptr;
  EXPECT_FALSE(DuplicateHandle(GetCurrentProcess(), r, GetCurrentProcess(), &out, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

// Reads one byte and returns 0 or the error. As a thread function it has to hand the error over as
// the exit code, because the last error belongs to each thread and the test could not see it.
DWORD WINAPI ReadOne(LPVOID param) {
  char c;
  DWORD n = 0;
  const BOOL ok = ReadFile(static_cast<HANDLE>(param), &c, 1, &n, nullptr);
  return ok ? 0 : GetLastError();
}

TEST(Pipe, CancelSynchronousIoEndsABlockedRead) {
  HANDLE r = nullptr, w = nullptr;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  EXPECT_FALSE(CancelSynchronousIo(GetCurrentThread()));  // nothing to cancel
  EXPECT_EQ(DWORD(ERROR_NOT_FOUND), GetLastError());
  HANDLE thread = CreateThread(nullptr, 0, &ReadOne, r, 0, nullptr);
  ASSERT_NE(nullptr, thread);
  // The read is cancelled once it blocks; until then there is nothing to cancel.
  while (!CancelSynchronousIo(thread)) {
    // Not yet blocked is the one reason to try again; any other error stops the test, so the loop
    // cannot spin on a real failure.
    ASSERT_EQ(DWORD(ERROR_NOT_FOUND), GetLastError());
    Sleep(1);
  }
  ASSERT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(thread, testsupport::kHangMilliseconds));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(DWORD(ERROR_OPERATION_ABORTED), code);
  CloseHandle(thread);
  // A later read is not disturbed by the cancel.
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(w, "k", 1, &n, nullptr));
  // Called directly on the test's own thread; the byte is already in the pipe, so the read does
  // not block.
  EXPECT_EQ(0u, ReadOne(r));
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // An open handle, but not one of a thread, is refused like an invalid one.
  EXPECT_FALSE(CancelSynchronousIo(event));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  for (HANDLE h : {r, w, event}) CloseHandle(h);
}

TEST(Pipe, FlushWaitsUntilTheReaderHasTakenEverything) {
  HANDLE r = nullptr, w = nullptr;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(w, "abcd", 4, &n, nullptr));
  std::atomic<bool> readAll{false};
  // The delay makes it likely that the flush begins with all four bytes still in the pipe, and
  // reading them one at a time keeps it waiting through several reads.
  std::thread reader([&] {
    char buffer[4];
    DWORD got = 0, total = 0;
    Sleep(50);
    while (total < 4 && ReadFile(r, buffer, 1, &got, nullptr)) total += got;
    readAll = true;
  });
  EXPECT_TRUE(FlushFileBuffers(w));
  // Starts at 1 so that the 0 expected below has to be written by the call.
  DWORD avail = 1;
  EXPECT_TRUE(PeekNamedPipe(w, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_EQ(0u, avail);
  // The flush may return after the last byte is taken but before the flag is set, so the flag can
  // be checked only after the join. The reader also uses r, which is closed after this.
  reader.join();
  EXPECT_TRUE(readAll);
  EXPECT_TRUE(CloseHandle(r));
  EXPECT_TRUE(CloseHandle(w));
}

}  // namespace
