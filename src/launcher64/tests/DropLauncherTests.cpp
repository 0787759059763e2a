// RKPL5 started as a child process, against the named mapping and event
// that the test makes as the main program would:
// - every way out before the drop, one table: the usage text, no mapping,
//   sizes out of range or that are no number, the largest size, and a
//   mapping smaller than the size announced, each with its exit code, its
//   line on standard output, its warning box and whether the event was
//   signalled;
// - a list dropped on a shortcut starts the shortcut's program once with
//   exactly those paths as its arguments (blanks and letters beyond ASCII
//   kept), and the test's block stays as the test wrote it;
// - blocks that do not hold together start nothing, one table;
// - a mapping of that name made by another user is not opened.
// Each test keeps its named objects in a session of its own (its own
// runtime folder), shared with the program it starts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "src/launcher64/VXProcessLauncher.h"
#include "src/launcher64/tests/ShortcutFiles.h"
#include "testsupport/ArgumentRecorder.h"
#include "testsupport/Eventually.h"
#include "testsupport/ForkedChild.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/FileMapping.h"
#include "win32/Handle.h"
#include "win32/Paths.h"
#include "win32/Process.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

namespace fs = std::filesystem;

constexpr char kDropLauncherBoxTitle[] = "Orvida Process Launcher";

struct LauncherRun {
  int code = -1;
  std::string out;
  std::string err;
};

// The block the main program writes: the DROPFILES header (list at 20,
// point 0,0, non-client 0, wide 1), each path with its NUL, one more NUL.
std::vector<BYTE> DropLauncherBlock(const std::vector<std::u16string>& paths) {
  std::vector<BYTE> block(20, 0);
  block[0] = 20;
  block[16] = 1;
  auto put = [&](char16_t unit) {
    block.push_back(static_cast<BYTE>(unit & 0xFF));
    block.push_back(static_cast<BYTE>(unit >> 8));
  };
  for (const std::u16string& path : paths) {
    for (char16_t unit : path) put(unit);
    put(0);
  }
  put(0);
  return block;
}

class DropLauncher : public ::testing::Test {
 protected:
  DropLauncher() {
    fs::create_directory(dir_.Posix("run"));
    fs::permissions(dir_.Posix("run"), fs::perms::owner_all);
  }
  ~DropLauncher() override {
    if (mapping_) CloseHandle(mapping_);
    if (event_) CloseHandle(event_);
  }

  // The hand-over event, made before the program runs so that its state
  // outlives the program's handle.
  void MakeEvent() {
    event_ = CreateEventW(nullptr, TRUE, FALSE, VXProcessLauncher::kHandOverEventName);
    ASSERT_NE(event_, nullptr);
  }
  bool EventSignalled() const { return event_ && WaitForSingleObject(event_, 0) == WAIT_OBJECT_0; }

  // The named mapping of exactly size bytes, holding the bytes given at its start.
  void MakeMapping(DWORD size, const std::vector<BYTE>& bytes = {}) {
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                  VXProcessLauncher::kFileListMappingName);
    ASSERT_NE(mapping_, nullptr) << GetLastError();
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "a mapping of that name was left";
    if (bytes.empty()) return;
    void* view = MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, bytes.size());
    ASSERT_NE(view, nullptr);
    std::memcpy(view, bytes.data(), bytes.size());
    UnmapViewOfFile(view);
  }
  std::vector<BYTE> MappingBytes(size_t size) const {
    std::vector<BYTE> bytes(size);
    const void* view = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, size);
    if (!view) return {};
    std::memcpy(bytes.data(), view, size);
    UnmapViewOfFile(view);
    return bytes;
  }

  // Runs the program with the arguments to its end, without scripted
  // answers: a console program says its boxes on standard error.
  LauncherRun Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{testsupport::OwnProgramFolder() + "/RKPL5"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env =
        testsupport::ProgramChild::EnvironmentWithout({"XDG_RUNTIME_DIR=", "ORVIDA_MESSAGEBOX_ANSWERS="});
    env.push_back("XDG_RUNTIME_DIR=" + dir_.Posix("run"));
    const std::string errPath = dir_.Posix("err-" + std::to_string(++runs_) + ".txt");
    testsupport::ProgramChild child(argv, env, errPath);
    LauncherRun run;
    run.code = child.Wait();
    run.err = child.Err();
    run.out = dir_.Read(fs::path(errPath).filename().string() + ".out");
    return run;
  }

  // The recorder program and a shortcut to it.
  std::u16string MakeRecorderShortcut() {
    testsupport::WriteArgumentRecorder(dir_);
    const std::u16string shortcut = dir_.Win(u"Recorder.lnk");
    launchertest::WriteShortcut(shortcut, dir_.Win(u"recorder"));
    return shortcut;
  }

  testsupport::TestFolder dir_;
  // The names of this test's objects are those of its own session.
  testsupport::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.Posix("run").c_str()};
  HANDLE event_ = nullptr;
  HANDLE mapping_ = nullptr;
  int runs_ = 0;
};

std::string DropLauncherBox(const std::string& text) {
  return std::string("MessageBox [") + kDropLauncherBoxTitle + "]: " + text + "\n";
}

// The lines of standard error that say a box, whatever else the run wrote there.
std::string DropLauncherBoxesSaid(const std::string& err) {
  std::string boxes;
  for (size_t start = 0; start < err.size();) {
    const size_t end = std::min(err.find('\n', start), err.size());
    if (err.compare(start, 11, "MessageBox ") == 0) boxes += err.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return boxes;
}

}  // namespace

TEST_F(DropLauncher, EachWayOutBeforeTheDropHasItsCodeItsMessageAndItsSignal) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    DWORD mappingSize;  // 0: no mapping
    int code;
    std::string out;
    std::string box;  // empty: none
    bool signalled;
  };
  const std::vector<Case> cases = {
      {"one argument", {"C:\\a.lnk"}, 4096, 1, "Usage: rkpl.exe ShortCutFile MapSize\n", "", false},
      {"no mapping", {"C:\\a.lnk", "40"}, 0, 1, "Could not open file mapping object (2).\n",
       "Cannot open file mapping object to communicate with Orvida.", false},
      {"size 0", {"C:\\a.lnk", "0"}, 4096, 2, "Invalid size (0).\n", "Invalid file mapping object.", true},
      {"size past the limit", {"C:\\a.lnk", "67108865"}, 4096, 2, "Invalid size (67108865).\n",
       "Invalid file mapping object.", true},
      {"size that is no number", {"C:\\a.lnk", "abc"}, 4096, 2, "Invalid size (0).\n",
       "Invalid file mapping object.", true},
      {"the largest size", {"C:\\a.lnk", "67108864"}, 67108864, 0, "", "", true},
      {"a mapping smaller than announced", {"C:\\a.lnk", "4096"}, 100, 3, "Could not map view of file (5).\n",
       "Cannot map mapping object.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeEvent();
    if (c.mappingSize) MakeMapping(c.mappingSize);
    const LauncherRun run = Run(c.arguments);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(DropLauncherBoxesSaid(run.err), c.box.empty() ? std::string() : DropLauncherBox(c.box)) << run.err;
    EXPECT_EQ(EventSignalled(), c.signalled);
    // The next case makes both names afresh.
    CloseHandle(event_);
    event_ = nullptr;
    if (mapping_) CloseHandle(mapping_);
    mapping_ = nullptr;
  }
}

// As the main program hands a list over: the mapping it made, the program
// started by its command line ("\"%s\" %lu"), the wait on the event.
TEST_F(DropLauncher, ADroppedListStartsTheShortcutsProgramOnceWithExactlyThosePaths) {
  const std::u16string shortcut = MakeRecorderShortcut();
  const std::vector<std::u16string> names = {u"first.jpg", u"with blanks in it.jpg", u"Grüße aus Köln ÆØÅ.tif"};
  std::vector<std::u16string> paths;
  std::vector<std::string> expected;
  for (const std::u16string& name : names) {
    dir_.Write(plat::ToUtf8(name), "picture");
    paths.push_back(dir_.Win(name));
    expected.push_back(dir_.Posix(plat::ToUtf8(name)));
  }
  const std::vector<BYTE> block = DropLauncherBlock(paths);
  MakeEvent();
  MakeMapping(static_cast<DWORD>(block.size()), block);

  const std::u16string program = *plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/RKPL5");
  // The program's name, then the parameters the main program gives it.
  std::u16string commandLine =
      u"\"" + program + u"\" \"" + shortcut + u"\" " + plat::FromUtf8(std::to_string(block.size()));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process))
      << GetLastError();
  EXPECT_EQ(WaitForSingleObject(event_, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  ASSERT_TRUE(testsupport::Eventually([&] { return dir_.Exists("args"); })) << "the program did not start";
  EXPECT_EQ(testsupport::RecordedArguments(dir_), expected);
  EXPECT_EQ(dir_.Read("runs"), "run\n");
  EXPECT_EQ(MappingBytes(block.size()), block) << "the test's block changed";
}

TEST_F(DropLauncher, BlocksThatDoNotHoldTogetherStartNothing) {
  const std::u16string shortcut = MakeRecorderShortcut();
  dir_.Write("a.jpg", "picture");
  const std::u16string path = dir_.Win(u"a.jpg");
  const std::vector<BYTE> good = DropLauncherBlock({path});
  struct Case {
    const char* what;
    std::function<void(std::vector<BYTE>&)> damage;
  };
  const std::vector<Case> cases = {
      {"the list at offset 0", [](std::vector<BYTE>& b) { b[0] = 0; }},
      {"the wide flag 0", [](std::vector<BYTE>& b) { b[16] = 0; }},
      {"a path without its NUL at the block's end", [](std::vector<BYTE>& b) { b.resize(b.size() - 4); }},
      {"the list without its final NUL", [](std::vector<BYTE>& b) { b.resize(b.size() - 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> block = good;
    c.damage(block);
    MakeEvent();
    MakeMapping(static_cast<DWORD>(block.size()), block);
    const LauncherRun run = Run({plat::ToUtf8(shortcut), std::to_string(block.size())});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(DropLauncherBoxesSaid(run.err), "") << "a failed drop is no message";
    EXPECT_TRUE(EventSignalled());
    CloseHandle(event_);
    event_ = nullptr;
    CloseHandle(mapping_);
    mapping_ = nullptr;
  }
  // A sound block afterwards is the only one that starts the program: a
  // start of a damaged one would have been recorded before it. (The
  // shortcut comes as a person would type it, a POSIX path.)
  MakeEvent();
  MakeMapping(static_cast<DWORD>(good.size()), good);
  const LauncherRun run = Run({dir_.Posix("Recorder.lnk"), std::to_string(good.size())});
  EXPECT_EQ(run.code, 0) << run.err;
  ASSERT_TRUE(testsupport::Eventually([&] { return dir_.Exists("args"); })) << "the sound block started nothing";
  EXPECT_EQ(testsupport::RecordedArguments(dir_), std::vector<std::string>{dir_.Posix("a.jpg")});
  EXPECT_EQ(dir_.Read("runs"), "run\n");
}

// The shared-memory object of the mapping's name, made by another user
// before the program looks, is refused: it is not the user's.
TEST_F(DropLauncher, AMappingOfThatNameMadeByAnotherUserIsNotOpened) {
  if (!testsupport::CanBecomeNobody()) GTEST_SKIP() << "not run as root: no child can become another user";
  // The object's name in this session, as the layer gives it to a mapping:
  // read from the mapping's own open file, since tests running beside this
  // one make objects of the same name in their own sessions.
  MakeMapping(4096);
  std::vector<std::string> made;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = fs::read_symlink(e.path(), ec).string();
    if (!ec && target.rfind("/dev/shm/", 0) == 0 &&
        target.find("map-C4C3571C-56E6-6D91-5715-D89A4B181B1E") != std::string::npos)
      made.push_back(target.substr(std::string("/dev/shm").size()));
  }
  CloseHandle(mapping_);
  mapping_ = nullptr;
  ASSERT_EQ(made.size(), 1u);
  const std::string posixName = made[0];
  ASSERT_FALSE(fs::exists("/dev/shm" + posixName)) << "the name outlived its last handle";

  const testsupport::ChildResult other = testsupport::RunInChild([&](std::string& out) {
    if (!testsupport::BecomeNobody()) return 1;
    const int fd = ::shm_open(posixName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
      out = std::strerror(errno);
      return 2;
    }
    // Open to everyone, so that only its owner tells it apart.
    const bool made = ::fchmod(fd, 0666) == 0 && ::ftruncate(fd, 4096) == 0;
    ::close(fd);
    return made ? 0 : 3;
  });
  ASSERT_EQ(other.exitCode, 0) << other.out;
  MakeEvent();
  const LauncherRun run = Run({"C:\\a.lnk", "4096"});
  ::shm_unlink(posixName.c_str());
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_EQ(run.out, "Could not open file mapping object (5).\n");
  EXPECT_EQ(DropLauncherBoxesSaid(run.err), DropLauncherBox("Cannot open file mapping object to communicate with Orvida."))
      << run.err;
  EXPECT_FALSE(EventSignalled());
}
