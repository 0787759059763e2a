// VXFileSystem: modules, special folders, the search path, type names, the
// folder dialog, version resources and the icon cache.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "base/VXFileSystem.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "testsupport/VersionBlock.h"
#include "win32/Paths.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

// The library's own load address serves as the module handle: dladdr looks up the shared object
// that holds FileExistsStatic, and its base is cast to HMODULE. A null handle gives an empty text
// for both the name and the folder.
TEST(FileSystemShell, ModuleNamesAndFolders) {
  EXPECT_EQ(VXFileSystem::GetModuleFileNameW(nullptr), u"");
  EXPECT_EQ(VXFileSystem::GetModuleFileFolder(nullptr), u"");
  Dl_info info;
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&VXFileSystem::FileExistsStatic), &info), 0);
  HMODULE module = static_cast<HMODULE>(info.dli_fbase);
  CString name = VXFileSystem::GetModuleFileNameW(module);
  EXPECT_NE(plat::ToUtf8(name.view()).find("rklib5E"), std::string::npos) << plat::ToUtf8(name.view());
  CString folder = VXFileSystem::GetModuleFileFolder(module);
  // The folder keeps its closing backslash, so folder and file name join to the full name without
  // a separator between them.
  EXPECT_EQ(folder + VXFileSystem::GetNameExtFromFileName(name), name);
  EXPECT_EQ(folder[folder.GetLength() - 1], u'\\');
}

TEST(FileSystemShell, SpecialFoldersAndTheSearchPath) {
  testsupport::TestFolder t;
  fs::create_directories(t.Posix("home/Pictures"));
  fs::create_directories(t.Posix("tools"));
  t.Write("tools/convert.bin", "");
  // Both variables point into the test folder, so the lookup depends on what the test made there:
  // Pictures exists and is found, while Documents was never made and the call for it fails.
  testsupport::ScopedEnv home("HOME", t.Posix("home").c_str());
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", t.Posix("config").c_str());
  // The old text shows that out is written in both cases: a hit replaces it and a miss empties it.
  CString out = u"stale";
  ASSERT_TRUE(VXFileSystem::GetSpecialFolder(nullptr, CSIDL_MYPICTURES, out));
  EXPECT_EQ(out, CString(t.Win(u"home\\Pictures")));
  EXPECT_FALSE(VXFileSystem::GetSpecialFolder(nullptr, CSIDL_PERSONAL, out));  // no Documents folder
  EXPECT_EQ(out, u"");

  std::u16string search = t.Win(u"tools");
  // The name is asked for as CONVERT.bin while the disk holds convert.bin, so the search ignores
  // case.
  ASSERT_TRUE(VXFileSystem::SearchPathW(u"CONVERT.bin", out, search.c_str()));
  EXPECT_EQ(out, CString(t.Win(u"tools\\")));  // the folder of the file found
  EXPECT_FALSE(VXFileSystem::SearchPathW(u"missing.bin", out, search.c_str()));
}

TEST(FileSystemShell, TypeNamesFromTheDesktopsContentTypes) {
  testsupport::TestFolder t;
  t.Write("a.png", "");
  CString out;
  // a.png is empty, so its type can only come from the name. b.png was never written, and the call
  // then fails although the extension is known.
  ASSERT_TRUE(VXFileSystem::GetShellFileTypeName(t.Win(u"a.png").c_str(), out));
  EXPECT_EQ(out, u"PNG image");
  EXPECT_FALSE(VXFileSystem::GetShellFileTypeName(t.Win(u"b.png").c_str(), out));
}

// State shared by the callbacks below and the test that installs them. Nothing sets it back to
// zero, so the exact counts checked later rely on that test being its only user.
struct Calls {
  int icons = 0, destroyed = 0;
  std::u16string startSeen;
} g_calls;

// The handle tells which call made it and with which flags: the first call gives 0x100 + flags,
// the second 0x200 + flags. The counter rises before the null return, so a lookup without an icon
// counts too.
HICON CountingIcon(std::u16string_view path, UINT flags) {
  ++g_calls.icons;
  if (path.ends_with(u".none")) return nullptr;
  return reinterpret_cast<HICON>(static_cast<uintptr_t>(0x100 * g_calls.icons + flags));
}
BOOL CountingDestroy(HICON) {
  ++g_calls.destroyed;
  return TRUE;
}
// Plays the dialog: it reads the start folder from lParam, sends the BFFM_INITIALIZED message a
// real dialog would send, and then answers as the user. C:\cancel as the start folder means
// cancel, and every other start ends in C:\Chosen.
PIDLIST_ABSOLUTE Browse(LPBROWSEINFOW info) {
  EXPECT_EQ(info->ulFlags, 0x59u);
  EXPECT_EQ(std::u16string(info->lpszTitle), u"Pick a folder");
  g_calls.startSeen = reinterpret_cast<LPCWSTR>(info->lParam);
  EXPECT_EQ(info->lpfn(nullptr, BFFM_INITIALIZED, 0, info->lParam), 0);
  if (g_calls.startSeen == u"C:\\cancel") return nullptr;
  return plat::ItemIdListFromPath(u"C:\\Chosen");
}

TEST(FileSystemShell, TheFolderDialogAndIconsGoThroughTheUserInterface) {
  CString out = u"unchanged";
  EXPECT_FALSE(VXFileSystem::ShowFolderBrowser(nullptr, u"C:\\start", u"Pick a folder", out));
  EXPECT_EQ(out, u"unchanged");
  {
    VXFileSystem system;
    EXPECT_EQ(system.GetAssociatedIcon(u"a.jpg", true), nullptr);  // no shell icons without the interface
  }

  plat::ShellUiProviders providers;
  providers.fileIcon = CountingIcon;
  providers.destroyIcon = CountingDestroy;
  providers.browseForFolder = Browse;
  plat::SetShellUiProviders(providers);
  EXPECT_TRUE(VXFileSystem::ShowFolderBrowser(nullptr, u"C:\\start", u"Pick a folder", out));
  EXPECT_EQ(out, u"C:\\Chosen");
  EXPECT_EQ(g_calls.startSeen, u"C:\\start");
  // A cancelled dialog leaves out alone, so the earlier choice is still there.
  EXPECT_FALSE(VXFileSystem::ShowFolderBrowser(nullptr, u"C:\\cancel", u"Pick a folder", out));
  EXPECT_EQ(out, u"C:\\Chosen");

  testsupport::TestFolder t;
  t.Write("x.jpg", "");
  t.Write("x.none", "");
  const CString x = t.Win(u"x.jpg").c_str(), upper = t.Win(u"X.JPG").c_str(), none = t.Win(u"x.none").c_str();
  {
    VXFileSystem system;
    HICON small = system.GetAssociatedIcon(x, false);
    EXPECT_EQ(small, reinterpret_cast<HICON>(0x100 + (SHGFI_SMALLICON | SHGFI_ADDOVERLAYS)));
    // The name alone is the key: the size asked first is what later calls get.
    EXPECT_EQ(system.GetAssociatedIcon(x, true), small);
    EXPECT_NE(system.GetAssociatedIcon(upper, true), small);  // names compare exactly
    EXPECT_EQ(system.GetAssociatedIcon(none, true), nullptr);
    EXPECT_EQ(system.GetAssociatedIcon(none, true), nullptr);
    // Five requests reach the callback three times: once each for x, upper and none. The second
    // request for none is answered without a call, so a missing icon is remembered as well.
    EXPECT_EQ(g_calls.icons, 3);
  }
  // The icons go when system leaves its scope, which is why the count is read after the block. The
  // null result for none is not passed to destroyIcon.
  EXPECT_EQ(g_calls.destroyed, 2);  // the cache owned the two icons
  plat::SetShellUiProviders({});
}

TEST(FileSystemShell, VersionInfoOfTheProgram) {
  CString exe = VXFileSystem::GetModuleFileNameW(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x00400000)));
  ASSERT_FALSE(exe.IsEmpty());
  VXFSFileVersionInfo info;
  info.m_strOther = u"kept";
  // Has to run before the resource is registered below, since the same call succeeds afterwards.
  EXPECT_FALSE(VXFileSystem::GetVersionInfo(exe, info));
  plat::RegisterResource(nullptr, VS_VERSION_INFO, RT_VERSION,
                         testsupport::VersionBlock(0x00050001, 0x00020003, 0x0407, 0x04E4,
                                                   {{u"CompanyName", u"Quelltar"},
                                                    {u"FileDescription", u"Orvida 5"},
                                                    {u"ProductName", u"Orvida"},
                                                    {u"SpecialBuild", u""}}));
  // The version block has no InternalName, so a successful read must empty this field. m_strOther
  // keeps its text through both calls.
  info.m_strInternalName = u"stale";
  ASSERT_TRUE(VXFileSystem::GetVersionInfo(exe, info));
  // Each half packs two numbers: 0x00050001 is 5 and 1, 0x00020003 is 2 and 3, together version
  // 5.1.2.3.
  EXPECT_EQ(info.m_FixedInfo.dwFileVersionMS, 0x00050001u);
  EXPECT_EQ(info.m_FixedInfo.dwFileVersionLS, 0x00020003u);
  EXPECT_EQ(info.m_strCompanyName, u"Quelltar");
  EXPECT_EQ(info.m_strFileDescription, u"Orvida 5");
  EXPECT_EQ(info.m_strProductName, u"Orvida");
  EXPECT_EQ(info.m_strInternalName, u"");
  EXPECT_EQ(info.m_strSpecialBuild, u"");
  EXPECT_EQ(info.m_strOther, u"kept");
}

}  // namespace
