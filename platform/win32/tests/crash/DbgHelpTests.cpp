/*
 * Exercises crash handling in its two stages: paths and programs are prepared ahead of time, then
 * used to create a file, write a dump or start a helper. The tests run in an ordinary process and
 * inspect the results through the file system, resource limits, a shell script's output and file
 * locks. Process-wide state such as the umask and the core limit is saved first and put back,
 * since later tests share the process.
 */
#include "win32/DbgHelp.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace {

TEST(CrashFile, PathsAreMappedBeforehand) {
  testsupport::TestFolder folder;
  plat::CrashFilePath path;
  ASSERT_TRUE(plat::PrepareCrashFilePath(folder.Win(u"a.dmp"), path));
  EXPECT_TRUE(path.valid);
  EXPECT_EQ(std::string(path.posix), folder.Posix("a.dmp"));

  plat::CrashFilePath unmapped;
  SetLastError(ERROR_SUCCESS);
  // No mapping exists for drive Q:, so preparation fails, and the path it leaves behind makes
  // CreateCrashFile return -1.
  EXPECT_FALSE(plat::PrepareCrashFilePath(u"Q:\\a.dmp", unmapped));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(unmapped.valid);
  EXPECT_EQ(plat::CreateCrashFile(unmapped), -1);

  // Longer than the room kept for it.
  std::u16string deep = folder.Win();
  while (deep.size() < plat::kCrashPathMax) deep += u"\\" + std::u16string(200, u'a');
  // Each pass of the loop added 201 characters, a separator and 200 letters, until the Windows
  // path reached kCrashPathMax.
  plat::CrashFilePath tooLong;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(plat::PrepareCrashFilePath(deep, tooLong));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_FALSE(tooLong.valid);
}

// The file is made afresh, private, and never through a link.
TEST(CrashFile, CreatesAFreshPrivateFile) {
  testsupport::TestFolder folder;
  folder.Write("victim", "keep me");
  folder.Write("old.dmp", "old contents");
  ASSERT_EQ(::symlink(folder.Posix("victim").c_str(), folder.Posix("link.dmp").c_str()), 0);
  // With an empty umask nothing is masked off, so the 0600 seen below has to come from the
  // creation itself.
  const mode_t oldMask = ::umask(0);
  for (const char* name : {"new.dmp", "old.dmp", "link.dmp"}) {
    SCOPED_TRACE(name);
    plat::CrashFilePath path;
    ASSERT_TRUE(plat::PrepareCrashFilePath(folder.Win(std::u16string(name, name + std::strlen(name))), path));
    const int fd = plat::CreateCrashFile(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "new", 3), 3);
    plat::CloseCrashFile(fd);
    struct stat st;
    // lstat does not follow links: had link.dmp stayed a symlink, S_ISREG would fail here instead
    // of describing the victim.
    ASSERT_EQ(::lstat(folder.Posix(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The 3 bytes must be the whole content; a tail of the longer "old contents" would show that
    // the old file was reused without being emptied.
    EXPECT_EQ(folder.Read(name), "new");
  }
  ::umask(oldMask);
  EXPECT_EQ(folder.Read("victim"), "keep me");

  // A folder in the way is not removed.
  std::filesystem::create_directory(folder.Posix("dir.dmp"));
  plat::CrashFilePath dir;
  ASSERT_TRUE(plat::PrepareCrashFilePath(folder.Win(u"dir.dmp"), dir));
  EXPECT_EQ(plat::CreateCrashFile(dir), -1);
  EXPECT_TRUE(std::filesystem::is_directory(folder.Posix("dir.dmp")));
}

// Outside a signal the writer still works: no machine state, the trace of the caller.
TEST(CrashDump, WritesWhatItKnowsAndSetsTheCoreLimit) {
  testsupport::TestFolder folder;
  // WriteCrashDump changes the core limit of the whole process, so the saved value is put back in
  // each round, right after the new one has been read.
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &saved), 0);
  for (MINIDUMP_TYPE type : {MiniDumpWithFullMemory, MiniDumpNormal}) {
    SCOPED_TRACE(type);
    plat::CrashFilePath path;
    ASSERT_TRUE(plat::PrepareCrashFilePath(folder.Win(u"d.dmp"), path));
    const int fd = plat::CreateCrashFile(path);
    ASSERT_GE(fd, 0);
    // The null exception pointers are why the dump lists no registers below.
    MINIDUMP_EXCEPTION_INFORMATION info{GetCurrentThreadId(), nullptr, FALSE};
    EXPECT_TRUE(plat::WriteCrashDump(fd, type, info));
    plat::CloseCrashFile(fd);
    struct rlimit now;
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &now), 0);
    ::setrlimit(RLIMIT_CORE, &saved);
    // A normal dump sets the soft limit to 0, turning core files off; a full-memory dump raises it
    // to the hard limit.
    EXPECT_EQ(now.rlim_cur, type == MiniDumpNormal ? 0 : now.rlim_max);
    const std::string dump = folder.Read("d.dmp");
    EXPECT_EQ(dump.rfind("Orvida crash dump\n", 0), 0u);
    EXPECT_NE(dump.find("thread: " + std::to_string(GetCurrentThreadId()) + "\n"), std::string::npos);
    EXPECT_NE(dump.find(type == MiniDumpNormal ? "core file: off\n" : "core file: on"), std::string::npos);
    EXPECT_NE(dump.find("registers:\n  (none)\n"), std::string::npos);
    // The trace is cut out up to the mappings heading, because the test binary's name could also
    // appear among the mappings and would then prove nothing about the trace.
    const size_t trace = dump.find("back trace:\n"), maps = dump.find("executable mappings:\n");
    ASSERT_NE(trace, std::string::npos);
    ASSERT_NE(maps, std::string::npos);
    EXPECT_NE(dump.substr(trace, maps - trace).find("win32_tests"), std::string::npos) << dump;
    EXPECT_NE(dump.find("liborvwin32.so", maps), std::string::npos);
    // The closing line shows that the writer got through every section.
    EXPECT_TRUE(dump.ends_with("end of dump\n"));
  }
}

TEST(CrashDump, AFileThatCannotBeWrittenFails) {
  MINIDUMP_EXCEPTION_INFORMATION info{GetCurrentThreadId(), nullptr, FALSE};
  EXPECT_FALSE(plat::WriteCrashDump(-1, MiniDumpNormal, info));
  // A valid descriptor that refuses writes, as opposed to the -1 above, which is no descriptor at
  // all.
  const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  EXPECT_FALSE(plat::WriteCrashDump(readOnly, MiniDumpNormal, info));
  ::close(readOnly);
}

// The program runs with the environment of the moment it was prepared (but
// for the text coder's key), without the caller's other descriptors.
TEST(CrashProgram, StartsWithThePreparedEnvironmentAndNoExtraDescriptors) {
  testsupport::TestFolder folder;
  const std::string out = folder.Posix("out");
  // The script reports the variable, the key or "unset", its argument count, and whether
  // descriptor 100 exists in its own process. The form ${NAME-unset} falls back only if the
  // variable is absent, so an empty key would print as [].
  folder.Write("p.sh", "#!/bin/sh\n{ echo \"[$CRASH_TEST_VALUE] [${ORVIDA_TEXTCODER_KEY-unset}] $#\"; "
                       "[ -e /proc/$$/fd/100 ] && echo open || echo closed; } > '" +
                           out + "'\n");
  ::chmod(folder.Posix("p.sh").c_str(), 0700);
  plat::CrashProgram program;
  {
    // Both variables are scoped to this block, which ends before the program starts; "prepared"
    // can reach the script only through the environment captured by PrepareCrashProgram.
    testsupport::ScopedEnv env("CRASH_TEST_VALUE", "prepared");
    testsupport::ScopedEnv key("ORVIDA_TEXTCODER_KEY", "0a1b2c3d4e5f");
    ASSERT_TRUE(plat::PrepareCrashProgram(folder.Win(u"p.sh"), program));
  }
  EXPECT_EQ(std::string(program.argv[0]), folder.Posix("p.sh"));
  EXPECT_EQ(program.argv[1], nullptr);
  // Neither descriptor is close-on-exec, and dup2 never sets that flag on its copy. An exec alone
  // would therefore hand 100 to the script; the start has to close it.
  const int extra = ::open("/dev/null", O_RDONLY);
  ASSERT_EQ(::dup2(extra, 100), 100);
  ASSERT_TRUE(plat::StartCrashProgram(program));
  ::close(100);
  ::close(extra);
  // The start returns no process id, so the test waits for any child. This also guarantees that
  // the output is complete before it is read.
  int status = 0;
  ASSERT_GT(::waitpid(-1, &status, 0), 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(folder.Read("out"), "[prepared] [unset] 0\nclosed\n");

  // A program that was never prepared is refused.
  plat::CrashProgram none;
  EXPECT_FALSE(plat::StartCrashProgram(none));
  EXPECT_FALSE(plat::PrepareCrashProgram(u"Q:\\helper", none));
}

// A lock the crashing process holds is free once the start returns: the
// forked child shares every descriptor until it closes them, and a program
// started right after the crash must not find the lock still taken.
TEST(CrashProgram, NoLockOfTheCallerIsHeldOnceTheStartReturns) {
  testsupport::TestFolder folder;
  folder.Write("p.sh", "#!/bin/sh\nexit 0\n");
  ::chmod(folder.Posix("p.sh").c_str(), 0700);
  folder.Write("lock", "x");
  plat::CrashProgram program;
  ASSERT_TRUE(plat::PrepareCrashProgram(folder.Win(u"p.sh"), program));
  // Describes a lock on the first byte. Zeroing the struct matters: open file description locks
  // require l_pid to be 0.
  const auto oneByte = [](short type) {
    struct flock l = {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_len = 1;
    return l;
  };
  // A fresh child is rarely let run before its parent goes on: a few starts show it.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // O_CLOEXEC acts at exec, not at fork, so a forked child holds a copy of this descriptor until
    // it closes it or execs.
    const int held = ::open(folder.Posix("lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock shared = oneByte(F_RDLCK);
    // This kind of lock belongs to the open file description, which fork shares. Closing the
    // parent's descriptor releases it only if no copy is left in the child.
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &shared), 0);
    ASSERT_TRUE(plat::StartCrashProgram(program));
    ::close(held);
    // A second open makes a separate description, so its write lock conflicts with a leftover read
    // lock. F_OFD_SETLK does not wait, so a conflict fails at once.
    const int other = ::open(folder.Posix("lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    struct flock exclusive = oneByte(F_WRLCK);
    EXPECT_EQ(::fcntl(other, F_OFD_SETLK, &exclusive), 0) << "the child still held the caller's lock";
    ::close(other);
    // Reaps this round's child so that none is left over for the next round or a later test.
    int status = 0;
    ASSERT_GT(::waitpid(-1, &status, 0), 0);
  }
}

}  // namespace
