// The desktop folder's drop targets: only a program has one; it takes a
// copy of a wide list of full, mapped paths that holds together, refuses
// every other list, and a drop starts the program with the POSIX paths as
// its arguments, one run per drop, in a process group of its own with no
// signal blocked and only the standard descriptors, whatever the dropping
// thread blocks. A data object of the test's own carries the list, as
// another process's would.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/ArgumentRecorder.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "win32/Shell.h"
#include "win32/ShellDrop.h"
#include "win32/ShellImage.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

namespace fs = std::filesystem;

// Holds one CF_HDROP block's bytes as they are.
class ShellDropTestData : public IDataObject {
 public:
  explicit ShellDropTestData(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (HRESULT hr = QueryGetData(format); hr != S_OK) return hr;
    medium->tymed = TYMED_HGLOBAL;
    medium->pUnkForRelease = nullptr;
    medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE, m_bytes.size());
    std::memcpy(GlobalLock(medium->hGlobal), m_bytes.data(), m_bytes.size());
    GlobalUnlock(medium->hGlobal);
    return S_OK;
  }
  HRESULT QueryGetData(FORMATETC* format) override {
    return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }

 private:
  std::vector<BYTE> m_bytes;
};

std::vector<BYTE> ShellDropBlock(const std::vector<std::u16string>& paths, BOOL wide = TRUE) {
  DROPFILES header{};
  header.pFiles = sizeof header;
  header.fWide = wide;
  std::vector<BYTE> block(sizeof header);
  std::memcpy(block.data(), &header, sizeof header);
  for (const std::u16string& path : paths) {
    const auto* units = reinterpret_cast<const BYTE*>(path.c_str());
    block.insert(block.end(), units, units + (path.size() + 1) * 2);
  }
  block.insert(block.end(), {0, 0});
  return block;
}

class ShellDrop : public ::testing::Test {
 protected:
  ShellDrop() {
    testsupport::WriteArgumentRecorder(dir_);
    dir_.Write("picture.jpg", "picture");
    fs::create_directory(dir_.Posix("folder"));
  }

  // The drop target the desktop folder gives for the Windows path.
  HRESULT DropTargetOf(const std::u16string& path, IDropTarget** target) const {
    IShellFolder* desktop = nullptr;
    if (HRESULT hr = SHGetDesktopFolder(&desktop); FAILED(hr)) return hr;
    LPITEMIDLIST item = plat::ItemIdListFromPath(path);
    PCUITEMID_CHILD child = item;
    const HRESULT hr = desktop->GetUIObjectOf(nullptr, 1, &child, nullptr, target);
    ILFree(item);
    desktop->Release();
    return hr;
  }

  testsupport::TestFolder dir_;
};

}  // namespace

TEST_F(ShellDrop, OnlyAProgramHasADropTarget) {
  struct Case {
    const char* what;
    std::u16string path;
    HRESULT expected;
  };
  const std::vector<Case> cases = {
      {"a program", dir_.Win(u"recorder"), S_OK},
      {"a file that is no program", dir_.Win(u"picture.jpg"), E_NOINTERFACE},
      {"a folder", dir_.Win(u"folder"), E_NOINTERFACE},
      {"a path that is gone", dir_.Win(u"gone"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IDropTarget* target = nullptr;
    EXPECT_EQ(DropTargetOf(c.path, &target), c.expected);
    EXPECT_EQ(target != nullptr, c.expected == S_OK);
    if (target) target->Release();
  }
}

TEST_F(ShellDrop, AProgramRefusesEveryListItCannotTakeWhole) {
  const std::u16string picture = dir_.Win(u"picture.jpg");
  std::vector<BYTE> cut = ShellDropBlock({picture});
  cut.resize(cut.size() - 4);
  struct Case {
    const char* what;
    std::vector<BYTE> block;
  };
  const std::vector<Case> cases = {
      {"an empty list", ShellDropBlock({})},
      {"an ANSI list", ShellDropBlock({picture}, FALSE)},
      {"a relative path", ShellDropBlock({picture, u"picture.jpg"})},
      {"a drive that is not mapped", ShellDropBlock({u"Q:\\x.jpg"})},
      {"a path without its end", cut},
      {"a header alone", std::vector<BYTE>(cut.begin(), cut.begin() + sizeof(DROPFILES))},
  };
  IDropTarget* target = nullptr;
  ASSERT_EQ(DropTargetOf(dir_.Win(u"recorder"), &target), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* data = new ShellDropTestData(c.block);
    data->AddRef();
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->Drop(data, MK_LBUTTON, POINTL{0, 0}, &effect), E_FAIL);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    data->Release();
  }
  // A sound list afterwards is the only one that starts the program: a
  // start of a refused one would have been recorded before it.
  auto* data = new ShellDropTestData(ShellDropBlock({picture}));
  data->AddRef();
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY)) << "a program takes a copy";
  EXPECT_EQ(target->Drop(data, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
  data->Release();
  target->Release();
  ASSERT_TRUE(testsupport::Eventually([&] { return dir_.Exists("args"); }));
  EXPECT_EQ(dir_.Read("args"), dir_.Posix("picture.jpg") + "\n");
  EXPECT_EQ(dir_.Read("runs"), "run\n");
}

TEST_F(ShellDrop, ADropStartsTheProgramWithThePosixPathsInOrder) {
  const std::vector<std::u16string> names = {u"z last.jpg", u"a first.jpg", u"Ærø — ß.png"};
  std::vector<std::u16string> paths;
  std::string expected;
  for (const std::u16string& name : names) {
    paths.push_back(dir_.Win(name));
    expected += dir_.Posix(plat::ToUtf8(name)) + "\n";
  }
  IDropTarget* target = nullptr;
  ASSERT_EQ(DropTargetOf(dir_.Win(u"recorder"), &target), S_OK);
  auto* data = new ShellDropTestData(ShellDropBlock(paths));
  data->AddRef();
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
  EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(target->Drop(data, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  data->Release();
  target->Release();
  ASSERT_TRUE(testsupport::Eventually([&] { return dir_.Exists("args"); }));
  EXPECT_EQ(dir_.Read("args"), expected);
  EXPECT_EQ(dir_.Read("runs"), "run\n");
}

// Names that read as options or hold line breaks, blanks or quotes reach the
// program as one argument each, absolute paths in the list's order.
TEST_F(ShellDrop, AwkwardNamesReachTheProgramAsOneArgumentEach) {
  std::vector<std::u16string> paths;
  std::vector<std::string> expected;
  for (const std::string& name : testsupport::AwkwardFileNames()) {
    dir_.Write(name, "x");
    paths.push_back(plat::ToWindowsPath(dir_.Posix(name)).value_or(u""));
    expected.push_back(dir_.Posix(name));
  }
  IDropTarget* target = nullptr;
  ASSERT_EQ(DropTargetOf(dir_.Win(u"recorder"), &target), S_OK);
  auto* data = new ShellDropTestData(ShellDropBlock(paths));
  data->AddRef();
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
  EXPECT_EQ(target->Drop(data, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
  data->Release();
  target->Release();
  ASSERT_TRUE(testsupport::Eventually([&] { return dir_.Exists("args"); }));
  EXPECT_EQ(testsupport::RecordedArgv(dir_), expected);
}

// The main program blocks its session's signals on every thread: a program
// started by a drop there still ends on SIGTERM (it blocks nothing), leads
// a group of its own and holds none of the program's other descriptors.
TEST_F(ShellDrop, TheProgramStartsWithNoSignalBlockedInAGroupOfItsOwnAndOnlyTheStandardDescriptors) {
  // The shell reads its own mask before it forks anything (it empties the
  // mask of the commands it forks); ls, forked, keeps the descriptors.
  dir_.Write("probe", "#!/bin/sh\nwhile IFS= read -r line; do case $line in SigBlk:*) echo \"$line\" > '" +
                          dir_.Posix("mask") + "';; esac; done < /proc/$$/status\ncut -d' ' -f5 /proc/$$/stat > '" +
                          dir_.Posix("group") + "'\necho $$ >> '" + dir_.Posix("group") + "'\nls /proc/self/fd > '" +
                          dir_.Posix("fds.tmp") + "' && mv '" + dir_.Posix("fds.tmp") + "' '" + dir_.Posix("fds") +
                          "'\n");
  fs::permissions(dir_.Posix("probe"), fs::perms::owner_all);
  IDropTarget* target = nullptr;
  ASSERT_EQ(DropTargetOf(dir_.Win(u"probe"), &target), S_OK);
  auto* data = new ShellDropTestData(ShellDropBlock({dir_.Win(u"picture.jpg")}));
  data->AddRef();
  // A descriptor of this program that is not close-on-exec, and the main program's blocked signals.
  const int stray = ::dup(STDERR_FILENO);
  ASSERT_GE(stray, 3);
  sigset_t blocked, before;
  sigemptyset(&blocked);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaddset(&blocked, signal);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
  EXPECT_EQ(target->Drop(data, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(stray);
  data->Release();
  target->Release();
  ASSERT_TRUE(testsupport::Eventually([&] { return dir_.Exists("fds"); }));
  EXPECT_EQ(dir_.Read("mask"), "SigBlk:\t0000000000000000\n");
  const std::string group = dir_.Read("group");
  const size_t cut = group.find('\n');
  EXPECT_EQ(group.substr(0, cut + 1), group.substr(cut + 1)) << "its group is its own id";
  // 3 is the folder ls itself lists.
  EXPECT_EQ(dir_.Read("fds"), "0\n1\n2\n3\n");
}
