#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/VXFSFile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "dll/base/tests/ReadAheadTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/TextConv.h"
#include "win32/Volume.h"

namespace {

namespace fs = std::filesystem;

// root: PHOTO.JPG a.jpg README archive.tar.gz .hidden.jpg
//       sub/b.JPG  sub/deep/c.jpg  .hid/d.jpg
class Snapshots : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"PHOTO.JPG", "a.jpg", "README", "archive.tar.gz", ".hidden.jpg", "sub/b.JPG",
                          "sub/deep/c.jpg", ".hid/d.jpg"}) {
      fs::create_directories(fs::path(folder_.Posix(f)).parent_path());
      folder_.Write(f, "data");
    }
  }
  CString W(std::u16string_view rel = {}) const { return CString(folder_.Win(rel)); }
  bool Scan(VXFSFolder& out, DWORD flags, std::vector<CString> patterns, bool regexp = false, int depth = 0,
            VXFSFolder::Callback cb = nullptr, void* user = nullptr) {
    return fsys_.ScanFolder(W(), flags, patterns, regexp, out, depth, cb, user);
  }
  static std::vector<std::string> Names(const VXFSFolder& f, bool recursive) {
    std::vector<VXFSFile> files;
    f.Files(files, recursive, true);
    std::vector<std::string> out;
    for (const VXFSFile& file : files) out.push_back(plat::ToUtf8(file.Name().view()));
    return out;
  }
  static std::vector<std::string> FolderNames(const VXFSFolder& f) {
    std::vector<VXFSFolder> all;
    f.Subfolders(all);
    std::vector<std::string> out;
    for (const VXFSFolder& s : all) out.push_back(plat::ToUtf8(s.Name().view()));
    return out;
  }
  testsupport::TestFolder folder_;
  VXFileSystem fsys_;
};

using Strings = std::vector<std::string>;

TEST_F(Snapshots, PatternsDecideWhichFilesAreKept) {
  struct Case {
    std::vector<CString> patterns;
    bool regexp;
    Strings kept;
  } cases[] = {
      {{}, false, {}},  // no patterns: no files at all
      {{u"*.*"}, false, {".hidden.jpg", "PHOTO.JPG", "README", "a.jpg", "archive.tar.gz"}},
      {{u"*.JPG", u"*.*"}, false, {".hidden.jpg", "PHOTO.JPG", "a.jpg", "archive.tar.gz"}},
      {{u"*.jpg"}, false, {".hidden.jpg", "PHOTO.JPG", "a.jpg"}},
      {{u"?.JPG"}, false, {"a.jpg"}},
      {{u"*.JPG"}, false, {".hidden.jpg", "PHOTO.JPG", "a.jpg"}},
      {{u"*.TAR"}, false, {}},  // the whole name must match
      {{u"^a\\.JPG$"}, true, {"a.jpg"}},
      {{u"^photo", u"gz$"}, true, {"PHOTO.JPG", "archive.tar.gz"}},
  };
  for (const Case& c : cases) {
    VXFSFolder f;
    EXPECT_TRUE(Scan(f, 0, c.patterns, c.regexp));
    EXPECT_EQ(Names(f, false), c.kept) << (c.patterns.empty() ? "" : plat::ToUtf8(c.patterns[0].view()));
    EXPECT_TRUE(f.Subfolders().empty());  // no recursion asked
  }
}

struct Seen {
  std::vector<std::pair<int, std::string>> messages;
  int stopAt = -1;  // the message count at which to answer false
  int stopMsg = -1;
};

bool Record(VXFSFolder::ECallbackMsg msg, const CObject*, LPCWSTR text, void* user) {
  auto* seen = static_cast<Seen*>(user);
  seen->messages.emplace_back(msg, text ? plat::ToUtf8(std::u16string_view(text)) : std::string());
  if (seen->stopMsg == static_cast<int>(msg) && --seen->stopAt == 0) return false;
  return true;
}

TEST_F(Snapshots, CallbackSeesEveryFolderAndFile) {
  Seen seen;
  VXFSFolder f;
  ASSERT_TRUE(Scan(f, 0, {u"*.JPG", u"*.*"}, false, 0, Record, &seen));
  ASSERT_GE(seen.messages.size(), 3u);
  EXPECT_EQ(seen.messages.front().first, VXFSFolder::LoadStart);
  EXPECT_EQ(seen.messages[1].first, VXFSFolder::FolderLoaded);
  EXPECT_EQ(seen.messages.back().first, VXFSFolder::LoadEnd);
  int included = 0;
  for (const auto& [msg, text] : seen.messages) {
    if (text.ends_with("README")) {
      EXPECT_EQ(msg, VXFSFolder::FileExcluded);
    }
    if (text.ends_with("PHOTO.JPG")) {
      EXPECT_EQ(msg, VXFSFolder::FileIncluded);
    }
    if (msg == VXFSFolder::FileIncluded) ++included;
  }
  EXPECT_EQ(included, 4);
}

TEST_F(Snapshots, CallbackStopsTheLoad) {
  {  // false to the top folder's message: nothing loaded
    Seen seen{{}, 1, VXFSFolder::FolderLoaded};
    VXFSFolder f;
    EXPECT_FALSE(Scan(f, VXFSFolder::LoadRecursive, {u"*.*"}, false, 0, Record, &seen));
    EXPECT_TRUE(f.Files().empty());
    EXPECT_TRUE(f.Subfolders().empty());
  }
  {  // false at the second file: the files after it are dropped
    Seen seen{{}, 2, VXFSFolder::FileIncluded};
    VXFSFolder f;
    EXPECT_FALSE(Scan(f, 0, {u"*.JPG"}, false, 0, Record, &seen));
    EXPECT_EQ(Names(f, false).size(), 2u);
    EXPECT_FALSE(f.Aborted());  // the true answer to LoadEnd cleared it
  }
  {  // false inside a subfolder: it is left out, the top level goes on
    Seen seen{{}, 2, VXFSFolder::FolderLoaded};
    VXFSFolder f;
    EXPECT_TRUE(Scan(f, VXFSFolder::LoadRecursive, {u"*.*"}, false, 0, Record, &seen));
    EXPECT_EQ(f.Subfolders().size(), 1u);
  }
}

// Each file the callback is told of, as its own entry reads then: full
// name and size, beside the text it came with.
struct SeenEntries {
  std::vector<std::string> texts, names;
  std::vector<ULONGLONG> sizes;
};

bool RecordEntry(VXFSFolder::ECallbackMsg msg, const CObject* object, LPCWSTR text, void* user) {
  if (msg != VXFSFolder::FileIncluded) return true;
  auto* seen = static_cast<SeenEntries*>(user);
  const auto* file = dynamic_cast<const VXFSFile*>(object);
  seen->texts.push_back(plat::ToUtf8(std::u16string_view(text)));
  seen->names.push_back(file ? plat::ToUtf8(file->FullName().view()) : std::string());
  seen->sizes.push_back(file ? file->Size() : 0);
  return true;
}

TEST_F(Snapshots, AWideTreeKeepsEverySubfolderWholeAndTellsEachEntryAsRead) {
  // More subfolders and kept files than the vectors hold at first, each
  // file's size telling its folder: those read early stay whole while the
  // vectors grow, and the callback sees every entry before it is kept.
  constexpr int kWide = 40;
  for (int i = 0; i < kWide; ++i)
    for (const char* name : {"x.jpg", "y.JPG", "z.txt"}) {
      const std::string relative = "wide/w" + std::to_string(i) + "/" + name;
      fs::create_directories(fs::path(folder_.Posix(relative)).parent_path());
      folder_.Write(relative, std::string(static_cast<size_t>(i + 1), 'd'));
    }
  SeenEntries seen;
  VXFSFolder f;
  ASSERT_TRUE(fsys_.ScanFolder(W(u"wide"), VXFSFolder::LoadRecursive, {u"*.JPG"}, false, f, 0, RecordEntry, &seen));
  ASSERT_EQ(f.Subfolders().size(), static_cast<size_t>(kWide));
  std::vector<std::string> kept;
  for (const VXFSFolder& sub : f.Subfolders()) {
    const std::string name = plat::ToUtf8(sub.Name().view());
    const ULONGLONG size = std::stoull(name.substr(1)) + 1;
    ASSERT_EQ(sub.Files().size(), 2u) << name;
    for (const VXFSFile& file : sub.Files()) {
      EXPECT_EQ(file.Folder(), sub.URI()) << name;
      EXPECT_EQ(file.Size(), size) << name;
      kept.push_back(plat::ToUtf8(file.FullName().view()));
    }
  }
  EXPECT_EQ(seen.names, seen.texts);
  for (size_t i = 0; i < seen.names.size(); ++i) {
    const size_t slash = seen.names[i].rfind('\\');
    const size_t folderAt = seen.names[i].rfind("\\w", slash - 1);
    ASSERT_NE(folderAt, std::string::npos) << seen.names[i];
    EXPECT_EQ(seen.sizes[i], std::stoull(seen.names[i].substr(folderAt + 2, slash - folderAt - 2)) + 1) << seen.names[i];
  }
  std::sort(kept.begin(), kept.end());
  std::sort(seen.texts.begin(), seen.texts.end());
  EXPECT_EQ(seen.texts, kept);
}

TEST_F(Snapshots, TheEntriesNotKeptAreNamedBesideTheFilesKept) {
  // Every entry of the top folder: the files kept and, by name, the others
  // (files of other patterns, folders hidden or not).
  auto entries = [](const VXFSFolder& f) {
    Strings all;
    for (const VXFSFile& file : f.Files()) all.push_back(plat::ToUtf8(file.Name().view()));
    for (const CString& other : f.OtherEntries()) all.push_back(plat::ToUtf8(other.view()));
    std::sort(all.begin(), all.end());
    return all;
  };
  const Strings every{".hid", ".hidden.jpg", "PHOTO.JPG", "README", "a.jpg", "archive.tar.gz", "sub"};
  for (const DWORD flags : {DWORD(0), DWORD(VXFSFolder::LoadRecursive | VXFSFolder::SkipHidden)}) {
    VXFSFolder f;
    ASSERT_TRUE(Scan(f, flags, {u"*.JPG"}));
    EXPECT_TRUE(f.EntriesRead()) << flags;
    EXPECT_EQ(entries(f), every) << flags;
    EXPECT_EQ(f.Files().size(), 3u) << flags;
  }
  {  // all files kept: the others are the folders
    VXFSFolder f;
    ASSERT_TRUE(Scan(f, 0, {u"*.*"}));
    EXPECT_TRUE(f.EntriesRead());
    EXPECT_EQ(entries(f), every);
    EXPECT_EQ(f.OtherEntries(), (std::vector<CString>{u".hid", u"sub"}));
  }
  {  // without patterns no file is listed: the entries are not known
    VXFSFolder f;
    ASSERT_TRUE(Scan(f, VXFSFolder::LoadRecursive, {}));
    EXPECT_FALSE(f.EntriesRead());
  }
  {  // a read stopped among the files does not know them all
    Seen seen{{}, 2, VXFSFolder::FileIncluded};
    VXFSFolder f;
    EXPECT_FALSE(Scan(f, 0, {u"*.JPG"}, false, 0, Record, &seen));
    EXPECT_FALSE(f.EntriesRead());
  }
  {  // a copy and a move keep them
    VXFSFolder f;
    ASSERT_TRUE(Scan(f, 0, {u"*.JPG"}));
    const VXFSFolder copy = f;
    EXPECT_TRUE(copy.EntriesRead());
    EXPECT_EQ(entries(copy), every);
    const VXFSFolder moved = std::move(f);
    EXPECT_TRUE(moved.EntriesRead());
    EXPECT_EQ(entries(moved), every);
  }
}

TEST_F(Snapshots, DepthAndSubfolderFlags) {
  VXFSFolder all;
  ASSERT_TRUE(Scan(all, VXFSFolder::LoadRecursive, {}));
  EXPECT_EQ(FolderNames(all), (Strings{".hid", "sub", "deep"}));
  EXPECT_TRUE(Names(all, true).empty());

  VXFSFolder shallow;
  ASSERT_TRUE(Scan(shallow, VXFSFolder::LoadRecursive, {u"*.*"}, false, 1));
  EXPECT_EQ(FolderNames(shallow), (Strings{".hid", "sub"}));
  // Sorted by full name: ".hid\\d.jpg" comes before ".hidden.jpg".
  EXPECT_EQ(Names(shallow, true),
            (Strings{"d.jpg", ".hidden.jpg", "PHOTO.JPG", "README", "a.jpg", "archive.tar.gz", "b.JPG"}));

  // Flags 7: hidden and system subfolders are skipped, hidden files stay.
  VXFSFolder visible;
  ASSERT_TRUE(Scan(visible, 7, {u"*.JPG"}));
  EXPECT_EQ(FolderNames(visible), (Strings{"sub", "deep"}));
  EXPECT_EQ(Names(visible, false), (Strings{".hidden.jpg", "PHOTO.JPG", "a.jpg"}));
  UINT count = 0;
  visible.GetFileCount(count, true);
  EXPECT_EQ(count, 5u);
  ULONGLONG size = 0;
  visible.GetTotalSize(size, true);
  EXPECT_EQ(size, 5u * 4u);
  visible.GetTotalSize(size, false);
  EXPECT_EQ(size, 3u * 4u);

  // Subfolders appends without emptying first.
  std::vector<VXFSFolder> twice;
  visible.Subfolders(twice);
  visible.Subfolders(twice);
  EXPECT_EQ(twice.size(), 4u);
}

TEST_F(Snapshots, FolderLinksAreFollowedButNotIntoALoop) {
  fs::create_directory_symlink(folder_.Posix(), folder_.Posix("sub/deep/up"));  // back to the top
  fs::create_directory_symlink(folder_.Posix("sub/deep"), folder_.Posix("across"));
  VXFSFolder f;
  ASSERT_TRUE(Scan(f, VXFSFolder::LoadRecursive, {u"*.jpg"}));
  // "across" is walked (its target is not above it), "up" is not.
  std::vector<VXFSFolder> all;
  f.Subfolders(all);
  std::vector<std::string> uris;
  for (const VXFSFolder& s : all) uris.push_back(plat::ToUtf8(s.URI().view()));
  EXPECT_EQ(FolderNames(f), (Strings{".hid", "across", "sub", "deep"}));
  EXPECT_EQ(Names(f, true), (Strings{"d.jpg", ".hidden.jpg", "PHOTO.JPG", "a.jpg", "c.jpg", "b.JPG", "c.jpg"}));
}

TEST_F(Snapshots, SkippingFolderLinksKeepsTheWalkInsideItsTree) {
  fs::create_directory_symlink(folder_.Posix(), folder_.Posix("sub/deep/up"));
  fs::create_directory_symlink(folder_.Posix("sub/deep"), folder_.Posix("across"));
  fs::create_symlink(folder_.Posix("sub/a.jpg"), folder_.Posix("linked.jpg"));
  for (const int threads : {0, 3}) {
    SCOPED_TRACE(threads);
    readaheadtest::Threads setting(threads);
    VXFSFolder f;
    ASSERT_TRUE(Scan(f, VXFSFolder::LoadRecursive | VXFSFolder::SkipFolderLinks, {u"*.jpg"}));
    // Neither link to a folder is a subfolder; the link to a file stays a file.
    EXPECT_EQ(FolderNames(f), (Strings{".hid", "sub", "deep"}));
    const Strings names = Names(f, true);
    EXPECT_NE(std::find(names.begin(), names.end(), "linked.jpg"), names.end());
    EXPECT_EQ(std::count(names.begin(), names.end(), "c.jpg"), 1);
  }
}

TEST_F(Snapshots, FolderValuesAndNames) {
  VXFSFolder f;
  ASSERT_TRUE(f.Load(&fsys_, W(u"sub")));
  EXPECT_EQ(f.URI(), W(u"sub\\"));
  EXPECT_EQ(f.Name(), CString(u"sub"));
  EXPECT_EQ(f.ParentURI(), W() + u"\\");
  EXPECT_TRUE(f.Attributes() & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(f.MediaSerial(), VXFileSystem::FormatVolumeSerialNumber(f.MediaSerialDW()));
  EXPECT_NE(f.DriveType(), 0u);
  EXPECT_TRUE(f.Files().empty());  // own values only

  VXFSFolder missing;
  ASSERT_TRUE(missing.Load(&fsys_, W(u"missing")));
  EXPECT_EQ(missing.Attributes(), 0u);
  EXPECT_EQ(missing.LastUpdate().GetStatus(), COleDateTime::valid);

  struct Case {
    const char16_t* uri;
    const char16_t* name;
    const char16_t* parent;
  } cases[] = {
      {u"C:\\Photos\\2020\\", u"2020", u"C:\\Photos\\"}, {u"C:\\Photos\\", u"Photos", u"C:\\"}, {u"C:\\", u"", u""}};
  for (const Case& c : cases) {
    VXFSFolder n;
    n.Load(nullptr, c.uri);
    EXPECT_EQ(n.Name(), CString(c.name));
    EXPECT_EQ(n.ParentURI(), CString(c.parent));
  }
}

TEST_F(Snapshots, FilesSortedByFullNameOrdinally) {
  VXFSFolder f;
  ASSERT_TRUE(Scan(f, VXFSFolder::LoadRecursive, {u"*.*"}));
  std::vector<VXFSFile> files;
  f.Files(files, true, true);
  ASSERT_FALSE(files.empty());
  for (size_t i = 1; i < files.size(); ++i) EXPECT_TRUE(files[i - 1] < files[i]);
  // Upper-case letters sort before lower-case ones.
  EXPECT_EQ(Names(f, false), (Strings{".hidden.jpg", "PHOTO.JPG", "README", "a.jpg", "archive.tar.gz"}));
}

TEST_F(Snapshots, FileRecords) {
  VXFSFile file;
  ASSERT_TRUE(file.Load(W(u"archive.tar.gz")));
  EXPECT_EQ(file.Folder(), W() + u"\\");
  EXPECT_EQ(file.FullName(), W(u"archive.tar.gz"));
  EXPECT_EQ(file.Extension(), CString(u".gz"));
  EXPECT_EQ(file.NameNoExt(), CString(u"archive.tar"));
  EXPECT_EQ(file.Size(), 4u);
  EXPECT_EQ(file.LastModified().GetStatus(), COleDateTime::valid);
  EXPECT_EQ(file.UTCLastModified().GetStatus(), COleDateTime::valid);
  EXPECT_EQ(file.STLastModified().wYear, file.UTCLastModified().GetYear());

  VXFSFile readme;
  ASSERT_TRUE(readme.Load(W(u"README")));
  EXPECT_TRUE(readme.Extension().IsEmpty());
  EXPECT_EQ(readme.NameNoExt(), CString(u"README"));
  EXPECT_FALSE(readme == file);
  VXFSFile copy(readme);
  EXPECT_TRUE(copy == readme);

  VXFSFile folder;
  EXPECT_TRUE(folder.Load(W(u"sub")));  // the folder's own entry
  EXPECT_TRUE(folder.Attributes() & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(VXFSFile().Load(W(u"sub\\")));
  EXPECT_FALSE(VXFSFile().Load(W(u"missing.jpg")));

  VXFSFile empty(CString(), WIN32_FIND_DATAW{});
  EXPECT_EQ(empty.Folder(), CString(u"\\"));

  CString serial;
  VXFSFile info;
  ASSERT_TRUE(fsys_.GetFileInformation(W(u"README"), info, &serial));
  DWORD number = 0;
  ASSERT_TRUE(fsys_.GetVolumeSerialNumber(W(u"README"), number));
  EXPECT_EQ(serial, VXFileSystem::FormatVolumeSerialNumber(number));
  serial = u"stale";
  EXPECT_FALSE(fsys_.GetFileInformation(W(u"missing"), info, &serial));
  EXPECT_TRUE(serial.IsEmpty());
  EXPECT_EQ(VXFileSystem::CompareFileTime(W(u"README"), W(u"missing")), 0);
}

TEST_F(Snapshots, CompareFileTimeByLastWrite) {
  const FILETIME older{0x10000000u, 0x01D00000u}, newer{0x10000000u, 0x01E00000u};
  const FILETIME none{};
  ASSERT_TRUE(VXFileSystem::SetFileTime(W(u"README"), none, none, older, false));
  ASSERT_TRUE(VXFileSystem::SetFileTime(W(u"a.jpg"), none, none, newer, false));
  EXPECT_EQ(VXFileSystem::CompareFileTime(W(u"README"), W(u"a.jpg")), -1);
  EXPECT_EQ(VXFileSystem::CompareFileTime(W(u"a.jpg"), W(u"README")), 1);
  EXPECT_EQ(VXFileSystem::CompareFileTime(W(u"a.jpg"), W(u"a.jpg")), 0);
}

}  // namespace

// Everything a load gives, folder by folder in pre-order: own values,
// files, the other entries, and whether the entries were read.
std::vector<std::string> Described(const VXFSFolder& top) {
  std::vector<std::string> lines;
  std::function<void(const VXFSFolder&)> add = [&](const VXFSFolder& f) {
    std::string line = plat::ToUtf8(f.URI().view()) + " drive " + std::to_string(f.DriveType()) + " medium " +
                       plat::ToUtf8(f.MediaID().view()) + "/" + plat::ToUtf8(f.MediaSerial().view()) + " attr " +
                       std::to_string(f.Attributes()) + (f.EntriesRead() ? " read" : " unread") +
                       (f.Aborted() ? " aborted" : "");
    // A folder that is gone has the time of its read, not one of its own.
    if (f.Attributes() != 0) line += " at " + std::to_string(static_cast<double>(f.LastUpdate()));
    for (const VXFSFile& file : f.Files())
      line += " file " + plat::ToUtf8(file.FullName().view()) + ":" + std::to_string(file.Size());
    for (const CString& other : f.OtherEntries()) line += " other " + plat::ToUtf8(other.view());
    lines.push_back(line);
    for (const VXFSFolder& sub : f.Subfolders()) add(sub);
  };
  add(top);
  return lines;
}

TEST_F(Snapshots, ReadingAheadGivesTheTreeAndTheMessagesOfAReadAlone) {
  // Wider and deeper than the readers: four folders of three, each with a
  // kept file, an excluded one and a hidden folder; a link back up and one
  // across.
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 3; ++b) {
      const std::string dir = "w/a" + std::to_string(a) + "/b" + std::to_string(b);
      fs::create_directories(folder_.Posix(dir + "/.h"));
      folder_.Write(dir + "/x.jpg", std::string(static_cast<size_t>(a * 3 + b + 1), 'x'));
      folder_.Write(dir + "/y.txt", "y");
      folder_.Write(dir + "/.h/z.jpg", "z");
    }
  fs::create_directory_symlink(folder_.Posix(), folder_.Posix("w/a2/b1/up"));
  fs::create_directory_symlink(folder_.Posix("w/a1"), folder_.Posix("w/a3/across"));
  struct Case {
    const char* name;
    DWORD flags;
    std::vector<CString> patterns;
    bool regexp;
    int depth;
    int stopMsg;  // the message answered false, its count below
    int stopAt;
  } cases[] = {
      {"all", VXFSFolder::LoadRecursive, {u"*.JPG"}, false, 0, -1, -1},
      {"every file", VXFSFolder::LoadRecursive, {u"*.*"}, false, 0, -1, -1},
      {"no files", VXFSFolder::LoadRecursive, {}, false, 0, -1, -1},
      {"regexp", VXFSFolder::LoadRecursive | VXFSFolder::SkipHidden, {u"^x\\."}, true, 0, -1, -1},
      {"skip hidden", 7, {u"*.JPG"}, false, 0, -1, -1},
      {"two levels", VXFSFolder::LoadRecursive, {u"*.JPG"}, false, 2, -1, -1},
      {"no folder links", VXFSFolder::LoadRecursive | VXFSFolder::SkipFolderLinks, {u"*.JPG"}, false, 0, -1, -1},
      {"stop at a folder", VXFSFolder::LoadRecursive, {u"*.JPG"}, false, 0, VXFSFolder::FolderLoaded, 5},
      {"stop at a file", VXFSFolder::LoadRecursive, {u"*.JPG"}, false, 0, VXFSFolder::FileIncluded, 4},
      {"stop at the top", VXFSFolder::LoadRecursive, {u"*.JPG"}, false, 0, VXFSFolder::FolderLoaded, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> described[2];
    std::vector<std::pair<int, std::string>> messages[2];
    bool results[2] = {};
    for (const int threads : {0, 3}) {
      readaheadtest::Threads setting(threads);
      Seen seen{{}, c.stopAt, c.stopMsg};
      VXFSFolder f;
      const int i = threads == 0 ? 0 : 1;
      results[i] = fsys_.ScanFolder(W(u"w"), c.flags, c.patterns, c.regexp, f, c.depth, Record, &seen);
      described[i] = Described(f);
      messages[i] = seen.messages;
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(described[1], described[0]);
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_GT(described[0].size(), c.stopAt == 1 ? 0u : 4u);
  }
}

TEST_F(Snapshots, AFolderGoneBeforeTheWalkReachesItIsAFolderWithoutEntriesAndTheLoadGoesOn) {
  // Removed while the walk is in the first of its siblings: read alone it
  // is found gone; read ahead it may have been read before or while it
  // went, and then holds some of what it held. Either way the others are
  // whole and the load ends.
  for (const char* f : {"g/a/1.jpg", "g/b/2.jpg", "g/b/deeper/3.jpg", "g/c/4.jpg"}) {
    fs::create_directories(fs::path(folder_.Posix(f)).parent_path());
    folder_.Write(f, "data");
  }
  struct Remover {
    std::string gone;
    bool removed = false;
  };
  const VXFSFolder::Callback removeAtFirstSub = [](VXFSFolder::ECallbackMsg msg, const CObject*, LPCWSTR text,
                                                   void* user) {
    auto* remover = static_cast<Remover*>(user);
    if (msg == VXFSFolder::FolderLoaded && !remover->removed && std::u16string_view(text).ends_with(u"\\a\\")) {
      fs::remove_all(remover->gone);
      remover->removed = true;
    }
    return true;
  };
  for (const int threads : {0, 3}) {
    SCOPED_TRACE(threads);
    readaheadtest::Threads setting(threads);
    fs::create_directories(folder_.Posix("g/b/deeper"));
    folder_.Write("g/b/2.jpg", "data");
    folder_.Write("g/b/deeper/3.jpg", "data");
    Remover remover{folder_.Posix("g/b")};
    VXFSFolder f;
    ASSERT_TRUE(fsys_.ScanFolder(W(u"g"), VXFSFolder::LoadRecursive, {u"*.JPG"}, false, f, 0, removeAtFirstSub,
                                 &remover));
    ASSERT_TRUE(remover.removed);
    ASSERT_EQ(f.Subfolders().size(), 3u);
    EXPECT_EQ(Names(f.Subfolders()[0], true), Strings{"1.jpg"});
    EXPECT_EQ(Names(f.Subfolders()[2], true), Strings{"4.jpg"});
    const VXFSFolder& gone = f.Subfolders()[1];
    EXPECT_EQ(gone.URI(), W(u"g\\b\\"));
    if (gone.Attributes() == 0) {  // found gone: nothing listed
      EXPECT_FALSE(gone.EntriesRead());
      EXPECT_TRUE(gone.Files().empty());
      EXPECT_TRUE(gone.Subfolders().empty());
    } else {  // read before or while it went: only what it held
      for (const std::string& name : Names(gone, true)) EXPECT_TRUE(name == "2.jpg" || name == "3.jpg") << name;
    }
  }
}
