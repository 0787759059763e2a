// Libraries loaded by their Windows path.
#include "win32/Module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/PathTestSupport.h"
#include "win32/FileApi.h"
#include "win32/Resource.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

// zlib: a library with plain C exports that every Debian system has.
std::string ModuleTestZlibPath() {
  for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/aarch64-linux-gnu/libz.so.1",
                                "/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/libz.so.1"})
    if (std::filesystem::exists(candidate)) return std::filesystem::canonical(candidate).string();
  return {};
}

class ModuleTest : public pathtest::TempFolderTest {};

TEST_F(ModuleTest, LoadsByWindowsPathWithoutRegardToCaseAndCountsEachLoad) {
  const std::string zlib = ModuleTestZlibPath();
  ASSERT_FALSE(zlib.empty());
  std::u16string path = *plat::ToWindowsPath(zlib);
  const size_t name = path.rfind(u'\\') + 1;
  for (size_t i = name; i < path.size(); ++i)
    if (path[i] >= u'a' && path[i] <= u'z') path[i] = static_cast<char16_t>(path[i] - u'a' + u'A');

  HMODULE first = LoadLibraryW(path.c_str());
  ASSERT_NE(first, nullptr) << GetLastError();
  HMODULE second = LoadLibraryW(path.c_str());
  EXPECT_EQ(second, first);
  // The handle is the load address, which names the file (by the name the
  // process first loaded it under, when it had it already).
  char16_t file[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(first, file, MAX_PATH), 0u);
  EXPECT_EQ(std::filesystem::canonical(plat::ToPosixPath(file).value_or("")).string(), zlib);

  using Version = const char* (*)();
  auto version = reinterpret_cast<Version>(GetProcAddress(first, "zlibVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::string(version()).substr(0, 2), "1.");
  // Only the library's own exports: not those of the C library it links.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(first, "malloc"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(first, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

  const unsigned freed = plat::LibrariesFreed();
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_NE(GetProcAddress(first, "zlibVersion"), nullptr);  // loaded twice: still there
  EXPECT_EQ(plat::LibrariesFreed(), freed);
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(plat::LibrariesFreed(), freed + 1);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetProcAddress(first, "zlibVersion"), nullptr);
}

TEST_F(ModuleTest, FailuresGiveWindowsCodes) {
  pathtest::WriteText(P("text.dll"), "not a library at all, but long enough to hold an ELF header's worth of bytes");
  pathtest::WriteText(P("short.dll"), "\x7f" "ELF");
  std::filesystem::create_directory(P("folder.dll"));
  struct Case {
    std::u16string path;
    DWORD error;
  };
  const Case cases[] = {
      {W(u"missing.dll"), ERROR_MOD_NOT_FOUND},
      {u"Q:\\unmapped\\x.dll", ERROR_MOD_NOT_FOUND},
      {W(u"folder.dll"), ERROR_MOD_NOT_FOUND},
      {W(u"TEXT.DLL"), ERROR_BAD_EXE_FORMAT},
      {W(u"short.dll"), ERROR_BAD_EXE_FORMAT},
      {u"", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.path.c_str()), nullptr) << pathtest::U8(c.path);
    EXPECT_EQ(GetLastError(), c.error) << pathtest::U8(c.path);
  }
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ModuleTest, BareNameIsTakenInTheCurrentFolderNeverOnASearchPath) {
  const std::string zlib = ModuleTestZlibPath();
  ASSERT_FALSE(zlib.empty());
  const std::u16string name = plat::FromUtf8(std::filesystem::path(zlib).filename().string());
  ASSERT_TRUE(plat::SetCurrentFolder(W()));
  EXPECT_EQ(LoadLibraryW(name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // Found there once it lies there.
  std::filesystem::copy_file(zlib, P(std::filesystem::path(zlib).filename().string()));
  HMODULE copy = LoadLibraryW(name.c_str());
  ASSERT_NE(copy, nullptr);
  char16_t file[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(copy, file, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(file), W(name));
  EXPECT_TRUE(FreeLibrary(copy));
}

// Loads and frees from several threads keep one count: when all are done
// the library is no longer known.
TEST(ModuleThreads, LoadsAndFreesFromSeveralThreadsBalance) {
  const std::string zlib = ModuleTestZlibPath();
  ASSERT_FALSE(zlib.empty());
  const std::u16string path = *plat::ToWindowsPath(zlib);
  HMODULE handles[4] = {};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        HMODULE module = LoadLibraryW(path.c_str());
        if (!module || !GetProcAddress(module, "zlibVersion") || !FreeLibrary(module)) ++failures;
        handles[t] = module;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(handles[0], handles[3]);
  EXPECT_FALSE(FreeLibrary(handles[0]));
}

}  // namespace

namespace {
int ModuleTestStandIn() { return 42; }
}  // namespace

// A layer that stands in for a system library registers its functions under
// the library's name: callers find the module in any case, with or without
// ".dll", and its functions by name; a withheld one is missing for a scope.
TEST(SystemModule, RegisteredFunctionsAreFoundByModuleAndNameAndCanBeWithheld) {
  plat::RegisterSystemFunction(u"orvstandin.dll", "StandIn", reinterpret_cast<FARPROC>(&ModuleTestStandIn));
  for (const char16_t* name : {u"orvstandin.dll", u"ORVSTANDIN.DLL", u"OrvStandIn"}) {
    HMODULE module = GetModuleHandleW(name);
    ASSERT_NE(module, nullptr) << plat::ToUtf8(name);
    auto fn = reinterpret_cast<int (*)()>(GetProcAddress(module, "StandIn"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 42);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "Missing"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
  HMODULE module = GetModuleHandleW(u"orvstandin");
  {
    plat::WithholdSystemFunctionForTesting withheld("StandIn");
    EXPECT_EQ(GetProcAddress(module, "StandIn"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
  EXPECT_NE(GetProcAddress(module, "StandIn"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"orvmissing.dll"), nullptr);
  EXPECT_NE(GetModuleHandleW(u"kernel32.dll"), nullptr);
}

// The program's own handle is the one its resources are registered under
// (a null module), and names the program's file.
TEST(SystemModule, TheNullNameIsTheProgramsOwnModule) {
  constexpr UINT kModuleTestResource = 9401;
  plat::RegisterResource(nullptr, kModuleTestResource, RT_RCDATA, std::vector<BYTE>{1, 2, 3});
  HMODULE own = GetModuleHandleW(nullptr);
  ASSERT_NE(own, nullptr);
  HRSRC found = FindResourceW(own, MAKEINTRESOURCEW(kModuleTestResource), RT_RCDATA);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SizeofResource(own, found), 3u);
  char16_t ownPath[MAX_PATH] = {}, programPath[MAX_PATH] = {};
  EXPECT_GT(GetModuleFileNameW(own, ownPath, MAX_PATH), 0u);
  GetModuleFileNameW(nullptr, programPath, MAX_PATH);
  EXPECT_EQ(std::u16string(ownPath), std::u16string(programPath));
}
