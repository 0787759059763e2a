// Shell file operations with the trash, special folders, item lists, file
// information and the user-interface providers.
#include "win32/Shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/PathTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/WinError.h"

using pathtest::ReadText;
using pathtest::U8;
using pathtest::WriteText;

namespace {

namespace fs = std::filesystem;

// Each test works in its own temporary folder, acts on it through Windows paths from W() and
// checks the outcome through POSIX paths from P(), so the code under test never confirms its own
// result. The helpers return SHFileOperationW's code as it is: 0 for success, otherwise an error
// number.
class Shell : public pathtest::TempFolderTest {
 protected:
  // A list of one item: the path and two terminators.
  static std::u16string Item(const std::u16string& p) { return p + std::u16string(2, u'\0'); }

  int Delete(const std::u16string& p, bool toTrash) {
    // Kept in a local because op holds only a pointer into the text, which has to live until the
    // call returns.
    std::u16string from = Item(p);
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // FOF_ALLOWUNDO alone decides between the trash and removal for good; the other flags keep the
    // call from asking or showing anything.
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | (toTrash ? FOF_ALLOWUNDO : 0);
    return SHFileOperationW(&op);
  }
  int Move(UINT func, const std::u16string& a, const std::u16string& b) {
    std::u16string from = Item(a), to = Item(b);
    SHFILEOPSTRUCTW op{};
    op.wFunc = func;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    return SHFileOperationW(&op);
  }
};

TEST_F(Shell, DeletingForGoodRemovesTreesWithoutFollowingLinks) {
  fs::create_directories(P("outside"));
  WriteText(P("outside/keep.jpg"), "keep");
  fs::create_directories(P("tree/sub"));
  WriteText(P("tree/sub/a.jpg"), "a");
  WriteText(P("tree/ro.jpg"), "r");
  ::chmod(P("tree/ro.jpg").c_str(), 0444);
  ::symlink(P("outside").c_str(), P("tree/link").c_str());
  // The name differs in case from the folder on disk, so the path has to be matched without regard
  // to case. The tree holds a read-only file and a link, neither of which may stop the removal.
  EXPECT_EQ(Delete(W(u"TREE"), false), 0);
  EXPECT_FALSE(fs::exists(P("tree")));
  // The link itself goes with the tree, but the folder it leads to keeps its content.
  EXPECT_EQ(ReadText(P("outside/keep.jpg")), "keep");

  WriteText(P("f.jpg"), "f");
  EXPECT_EQ(Delete(W(u"f.jpg"), false), 0);
  EXPECT_FALSE(fs::exists(P("f.jpg")));
  EXPECT_EQ(Delete(W(u"f.jpg"), false), int(ERROR_FILE_NOT_FOUND));
  // A mask is refused as a name. No .jpg file is left here, so a mask that was expanded would show
  // up as a different result.
  EXPECT_EQ(Delete(W(u"*.jpg"), false), int(ERROR_INVALID_NAME));
}

TEST_F(Shell, FilesInUseAreNotDeletedNorAnythingAroundThem) {
  fs::create_directories(P("tree"));
  WriteText(P("tree/open.jpg"), "o");
  WriteText(P("tree/other.jpg"), "x");
  // The handle shares reading but not deletion, which is what makes the deletes below fail with a
  // sharing violation.
  HANDLE h =
      CreateFileW(W(u"tree\\open.jpg").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Delete(W(u"tree\\open.jpg"), false), int(ERROR_SHARING_VIOLATION));
  // The whole tree is refused, not just the open file: other.jpg must survive too, so the check
  // has to come before the first removal.
  EXPECT_EQ(Delete(W(u"tree"), false), int(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(fs::exists(P("tree/open.jpg")));
  EXPECT_TRUE(fs::exists(P("tree/other.jpg")));
  CloseHandle(h);
  // The same call succeeds once the handle is closed, so the handle was the only obstacle.
  EXPECT_EQ(Delete(W(u"tree"), false), 0);
}

TEST_F(Shell, TheRecycleBinIsTheDesktopTrash) {
  // GIO reads the trash's location once per process.
  if (!testsupport::InFreshProcess()) return;
  // The trash of files on the home's volume lies in $XDG_DATA_HOME.
  fs::create_directories(P("home/.local/share"));
  // Both variables must be set before the first delete to the trash, since a location read earlier
  // would stay in force for the whole process.
  testsupport::ScopedEnv home("HOME", P("home").c_str());
  testsupport::ScopedEnv data("XDG_DATA_HOME", P("home/.local/share").c_str());
  WriteText(P("photo.jpg"), "p");
  fs::create_directories(P("album/sub"));
  WriteText(P("album/sub/b.jpg"), "b");
  // The request is in capitals, yet the trash entry below carries the name found on disk,
  // photo.jpg.
  ASSERT_EQ(Delete(W(u"PHOTO.JPG"), true), 0);
  ASSERT_EQ(Delete(W(u"album"), true), 0);
  EXPECT_FALSE(fs::exists(P("photo.jpg")));
  EXPECT_FALSE(fs::exists(P("album")));
  const std::string trash = P("home/.local/share/Trash");
  EXPECT_EQ(ReadText(trash + "/files/photo.jpg"), "p");
  EXPECT_EQ(ReadText(trash + "/files/album/sub/b.jpg"), "b");
  // The info file records where the item came from, which is what a restore needs.
  std::string info = ReadText(trash + "/info/photo.jpg.trashinfo");
  EXPECT_NE(info.find("Path=" + P("photo.jpg")), std::string::npos) << info;
}

TEST_F(Shell, RenameAndMoveNeverReplace) {
  fs::create_directories(P("Album"));
  WriteText(P("Album/a.jpg"), "a");
  // A lookup that ignores case finds the target already there, but it is the source itself, so
  // this must not count as replacing something.
  EXPECT_EQ(Move(FO_RENAME, W(u"Album"), W(u"ALBUM")), 0);  // a change of case only
  EXPECT_EQ(List(), (std::vector<std::string>{"ALBUM"}));
  fs::create_directories(P("Target"));
  EXPECT_EQ(Move(FO_MOVE, W(u"ALBUM"), W(u"target")), 0);  // into an existing folder
  EXPECT_EQ(ReadText(P("Target/ALBUM/a.jpg")), "a");
  // Renamed does not exist yet, so the folder takes that name instead of landing inside it, as it
  // did with Target.
  EXPECT_EQ(Move(FO_MOVE, W(u"Target\\ALBUM"), W(u"Renamed")), 0);
  EXPECT_TRUE(fs::exists(P("Renamed/a.jpg")));
  fs::create_directories(P("Other"));
  WriteText(P("Other/x"), "x");
  // Unlike the move into Target, a rename onto an existing folder fails, and both folders keep
  // their content.
  EXPECT_NE(Move(FO_RENAME, W(u"Renamed"), W(u"Other")), 0);
  EXPECT_TRUE(fs::exists(P("Renamed/a.jpg")));
  EXPECT_EQ(ReadText(P("Other/x")), "x");
}

TEST_F(Shell, CopiesTakeTheMaskIntoTheTargetAndReplaceOnlyWithoutQuestions) {
  fs::create_directories(P("src/sub/deeper"));
  WriteText(P("src/a.jpg"), "a");
  WriteText(P("src/b.txt"), "b");
  WriteText(P("src/sub/c.jpg"), "c");
  WriteText(P("src/sub/deeper/d.jpg"), "d");
  ::symlink(P("src/a.jpg").c_str(), P("src/sub/link.jpg").c_str());
  // Takes the flags from the caller, because replacing a file or refusing to depends on them.
  const auto copy = [&](const std::u16string& from, const std::u16string& to, FILEOP_FLAGS flags) {
    std::u16string source = Item(from), target = Item(to);
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_COPY;
    op.pFrom = source.c_str();
    op.pTo = target.c_str();
    op.fFlags = flags;
    return SHFileOperationW(&op);
  };
  const FILEOP_FLAGS silent = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
  struct Case {
    const char* what;
    std::u16string from, to;
    FILEOP_FLAGS flags;
    int result;
    std::vector<std::string> listed;  // the target's entries afterwards
    const char* sub;                   // a folder below the target, and its entries
    std::vector<std::string> subListed;
  };
  // The rows run in order in one folder; those that succeed write to targets of their own, so no
  // copy meets the result of an earlier one.
  const Case cases[] = {
      {"everything, into a folder made for it", W(u"src\\*"), W(u"all\\new"), silent, 0, {"a.jpg", "b.txt", "sub"},
       "sub/deeper", {"d.jpg"}},
      {"a mask takes the matching files and folders of the top only", W(u"SRC\\*.JPG"), W(u"jpgs"), silent, 0,
       {"a.jpg"}, nullptr, {}},
      {"files only", W(u"src\\*"), W(u"files"), silent | FOF_FILESONLY, 0, {"a.jpg", "b.txt"}, nullptr, {}},
      {"a folder onto a new path", W(u"src\\sub"), W(u"renamed"), silent, 0, {"c.jpg", "deeper", "link.jpg"}, nullptr,
       {}},
      {"a mask matching nothing copies nothing", W(u"src\\*.png"), W(u"none"), silent, 0, {}, nullptr, {}},
      {"a missing folder", W(u"gone\\*"), W(u"x"), silent, int(ERROR_PATH_NOT_FOUND), {}, nullptr, {}},
      {"a folder into itself", W(u"src"), W(u"src\\sub"), silent, int(ERROR_INVALID_PARAMETER), {}, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(copy(c.from, c.to, c.flags), c.result);
    if (c.result != 0) continue;
    // Cuts off the temporary folder and the separator, then turns the slashes: the path ending in
    // all\new becomes all/new, as P() and List() expect.
    std::string to = U8(c.to.substr(W().size() + 1));
    for (char& ch : to)
      if (ch == '\\') ch = '/';
    // Listing a missing folder would throw, so a target that was never made counts as empty. The
    // mask without matches passes either way.
    EXPECT_EQ(fs::exists(P(to)) ? List(to) : std::vector<std::string>{}, c.listed);
    if (c.sub) EXPECT_EQ(List(to + "/" + c.sub), c.subListed);
  }
  EXPECT_TRUE(fs::is_symlink(P("renamed/link.jpg"))) << "links stay links";
  // The refused copy of src into its own subfolder must not have begun either.
  EXPECT_FALSE(fs::exists(P("src/sub/src")));

  // An existing file: replaced without questions, kept (and the copy
  // stopped) when a question would have to be asked.
  WriteText(P("jpgs/a.jpg"), "old");
  // With no flags set, replacing a.jpg would need a confirmation, so the copy stops and the old
  // text stays.
  EXPECT_EQ(copy(W(u"src\\*.jpg"), W(u"jpgs"), 0), int(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(ReadText(P("jpgs/a.jpg")), "old");
  EXPECT_EQ(copy(W(u"src\\*.jpg"), W(u"jpgs"), silent), 0);
  EXPECT_EQ(ReadText(P("jpgs/a.jpg")), "a");
  EXPECT_EQ(List("jpgs"), std::vector<std::string>{"a.jpg"}) << "nothing left beside it";
}

TEST_F(Shell, SpecialFoldersComeFromTheXdgFolders) {
  fs::create_directories(P("home/Bilder"));
  fs::create_directories(P("home/Documents"));
  fs::create_directories(P("config"));
  // Only the pictures folder is named here; Documents has no entry and must be found under its
  // default name in the home folder.
  WriteText(P("config/user-dirs.dirs"), "# user folders\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  testsupport::ScopedEnv home("HOME", P("home").c_str());
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", P("config").c_str());
  testsupport::ScopedEnv data("XDG_DATA_HOME", P("data").c_str());
  // Returns an empty text on failure, so the callers that expect one read the reason from hr. The
  // list pointer starts as null, which CoTaskMemFree accepts.
  auto folder = [](int csidl, HRESULT* hr = nullptr) {
    PIDLIST_ABSOLUTE pidl = nullptr;
    HRESULT r = SHGetSpecialFolderLocation(nullptr, csidl, &pidl);
    if (hr) *hr = r;
    char16_t path[MAX_PATH];
    std::u16string out;
    if (SUCCEEDED(r) && SHGetPathFromIDListW(pidl, path)) out = path;
    CoTaskMemFree(pidl);
    return out;
  };
  EXPECT_EQ(folder(CSIDL_MYPICTURES), W(u"home\\Bilder"));
  EXPECT_EQ(folder(CSIDL_PERSONAL), W(u"home\\Documents"));
  EXPECT_EQ(folder(CSIDL_APPDATA), W(u"config"));
  EXPECT_EQ(folder(CSIDL_PROFILE), W(u"home"));
  HRESULT hr = S_OK;
  // The data folder does not exist yet, so this must come before the call with CSIDL_FLAG_CREATE,
  // which makes it.
  EXPECT_EQ(folder(CSIDL_LOCAL_APPDATA, &hr), u"");
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(folder(CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE), W(u"data"));
  EXPECT_TRUE(fs::is_directory(P("data")));
  // An unknown id is a bad argument, unlike a known folder that is merely missing.
  EXPECT_EQ(folder(0x7F, &hr), u"");
  EXPECT_EQ(hr, E_INVALIDARG);
}

TEST_F(Shell, ItemListsCarryTheirPath) {
  LPITEMIDLIST pidl = plat::ItemIdListFromPath(u"C:\\Photos");
  char16_t path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(pidl, path));
  EXPECT_EQ(std::u16string(path), u"C:\\Photos");
  ILFree(pidl);
  // A list not made by ItemIdListFromPath has no path to give, so the conversion must fail instead
  // of taking its bytes for text.
  BYTE foreign[] = {6, 0, 'X', 'Y', 'Z', 'W', 0, 0};
  EXPECT_FALSE(SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(foreign), path));
  // MAX_PATH characters and the terminator need one unit more than the buffer holds, so the call
  // has to fail rather than cut the path or write past the end.
  std::u16string deep(MAX_PATH, u'a');
  pidl = plat::ItemIdListFromPath(deep);
  EXPECT_FALSE(SHGetPathFromIDListW(pidl, path));
  CoTaskMemFree(pidl);
}

TEST_F(Shell, TypeNamesAndDisplayNames) {
  WriteText(P("a.jpg"), "x");
  WriteText(P("b.qqzz"), "x");
  fs::create_directories(P("dir"));
  auto type = [&](const std::u16string& p, UINT flags = 0, DWORD attrs = 0) {
    SHFILEINFOW info;
    if (!SHGetFileInfoW(p.c_str(), attrs, &info, sizeof info, SHGFI_TYPENAME | SHGFI_DISPLAYNAME | flags))
      return std::string("(failed)");
    return U8(info.szTypeName) + "|" + U8(info.szDisplayName);
  };
  EXPECT_EQ(type(W(u"a.jpg")), "JPEG image|a.jpg");
  // An unknown extension is put in capitals to form the type name.
  EXPECT_EQ(type(W(u"b.qqzz")), "QQZZ File|b.qqzz");
  EXPECT_EQ(type(W(u"dir\\")), "File folder|dir");
  EXPECT_EQ(type(W(u"missing.jpg")), "(failed)");
  // No x.jpg exists; with SHGFI_USEFILEATTRIBUTES the answer comes from the name and the given
  // attributes, where missing.jpg failed without the flag.
  EXPECT_EQ(type(u"x.jpg", SHGFI_USEFILEATTRIBUTES, FILE_ATTRIBUTE_NORMAL), "JPEG image|x.jpg");
}

// Puts the flags it receives into the handle, so the test can see what reached the provider.
// SHGFI_SMALLICON is 1 and gives 0x1001; SHGFI_ICON, 0x100, would show as well if it were passed
// on. The handle is only a number and no icon stands behind it.
HICON FakeIcon(std::u16string_view path, UINT flags) {
  if (path.ends_with(u".none")) return nullptr;
  return reinterpret_cast<HICON>(static_cast<uintptr_t>(0x1000 + flags));
}
int g_destroyed = 0;
BOOL FakeDestroy(HICON) {
  ++g_destroyed;
  return TRUE;
}
// Expects lParam to point to a UTF-16 path; the caller frees the returned list.
PIDLIST_ABSOLUTE FakeBrowse(LPBROWSEINFOW info) {
  // The dialog tells the caller it is ready; the caller's answer is not
  // needed here, the chosen folder is the start folder it passed.
  if (info->lpfn) info->lpfn(nullptr, BFFM_INITIALIZED, 0, info->lParam);
  return plat::ItemIdListFromPath(reinterpret_cast<LPCWSTR>(info->lParam));
}

TEST_F(Shell, IconsAndTheFolderDialogNeedTheirProviders) {
  WriteText(P("a.jpg"), "x");
  WriteText(P("a.none"), "x");
  SHFILEINFOW info;
  // Without a provider the call fails and must still set hIcon to null, as info starts out
  // uninitialised.
  EXPECT_EQ(SHGetFileInfoW(W(u"a.jpg").c_str(), 0, &info, sizeof info, SHGFI_ICON), 0u);
  EXPECT_EQ(info.hIcon, nullptr);
  EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(1)));
  BROWSEINFOW bi{};
  EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);

  plat::ShellUiProviders providers;
  providers.fileIcon = FakeIcon;
  providers.destroyIcon = FakeDestroy;
  providers.browseForFolder = FakeBrowse;
  plat::SetShellUiProviders(providers);
  EXPECT_NE(SHGetFileInfoW(W(u"a.jpg").c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON), 0u);
  EXPECT_EQ(info.hIcon, reinterpret_cast<HICON>(0x1001));
  // A provider that returns no icon makes the whole call fail.
  EXPECT_EQ(SHGetFileInfoW(W(u"a.none").c_str(), 0, &info, sizeof info, SHGFI_ICON), 0u);
  EXPECT_TRUE(DestroyIcon(reinterpret_cast<HICON>(0x1001)));
  EXPECT_EQ(g_destroyed, 1);
  // A named local, because lParam carries only its address and the dialog is called twice with it.
  std::u16string start = u"C:\\Start";
  bi.lParam = reinterpret_cast<LPARAM>(start.c_str());
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
  char16_t path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(chosen, path));
  EXPECT_EQ(std::u16string(path), start);
  CoTaskMemFree(chosen);
  // An update changes only what it sets.
  plat::UpdateShellUiProviders([](plat::ShellUiProviders& p) { p.browseForFolder = nullptr; });
  // bi still holds a valid start folder, so the null result comes from the removed provider alone.
  EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
  // The count goes on to 2, which shows that the update left destroyIcon in place.
  EXPECT_TRUE(DestroyIcon(reinterpret_cast<HICON>(0x1001)));
  EXPECT_EQ(g_destroyed, 2);
  // The providers outlive the test, so the fakes are taken out again for whatever runs next.
  plat::SetShellUiProviders({});
}

}  // namespace
