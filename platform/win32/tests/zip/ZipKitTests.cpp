/*
 * Packs a fixed set of entries into an archive, then reads it back whole, cut short or with
 * damaged bytes. Most tests begin with WriteArchive, which creates, fills and closes archive.zip
 * in the test's own folder; the test then opens it through a second handle for reading. Entries
 * holds both the input and the expected result, and its order is the order of the archive's
 * indexes. Writing and reading handles are closed by different functions, CloseWritten and
 * CloseRead.
 */
#include "win32/ZipKit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/TestFolder.h"
#include "ZipTestNoise.h"

namespace {

using namespace plat::zip;

using ziptest::Noise;

struct Stored {
  std::u16string added;   // the name given to AddFile
  std::u16string stored;  // the name read back
  std::string content;
};

// Built once and shared by the tests. Tests use positions directly: 0 is the small text and 1 the
// large noise entry, so a new entry belongs at the end.
const std::vector<Stored>& Entries() {
  static const std::vector<Stored> entries = {
      {u"plain.txt", u"plain.txt", "text\r\n"},
      {u"folder\\sub\\deep.bin", u"folder/sub/deep.bin", Noise(300000, 7)},
      {u"Größe €.dat", u"Größe €.dat", "non-ASCII name"},
      {u"empty", u"empty", ""},
  };
  return entries;
}

// Writes the entries' files and packs them into archive.zip.
void WriteArchive(const testsupport::TestFolder& dir) {
  Archive* w = nullptr;
  // A failed ASSERT leaves this helper but not the test that called it, which then goes on to its
  // own checks.
  ASSERT_EQ(CreateArchive(dir.Win(u"archive.zip"), &w), kOk);
  ASSERT_TRUE(IsWriting(w));
  for (size_t i = 0; i < Entries().size(); ++i) {
    const std::string source = "source" + std::to_string(i);
    dir.Write(source, Entries()[i].content);
    // The source files are called source0, source1 and so on, so the stored names can come only
    // from the name argument. Copying char by char into UTF-16 works because these names are
    // ASCII.
    EXPECT_EQ(AddFile(w, Entries()[i].added, dir.Win(std::u16string(source.begin(), source.end()))), kOk);
  }
  // A zip's directory stands at its end, so the archive can be read only after this close has
  // succeeded.
  ASSERT_EQ(CloseWritten(w), kOk);
}

TEST(ZipKitTest, EntriesComeBackWithTheirNamesSizesAndBytes) {
  testsupport::TestFolder dir;
  WriteArchive(dir);
  Archive* r = nullptr;
  ASSERT_EQ(OpenArchive(dir.Win(u"archive.zip"), nullptr, &r), kOk);
  EXPECT_FALSE(IsWriting(r));
  ASSERT_EQ(EntryCount(r), static_cast<int>(Entries().size()));
  for (int i = 0; i < EntryCount(r); ++i) {
    const Stored& expected = Entries()[i];
    SCOPED_TRACE(i);
    Entry e;
    ASSERT_EQ(GetEntry(r, i, e), kOk);
    EXPECT_EQ(e.index, i);
    EXPECT_TRUE(e.name == expected.stored);
    EXPECT_EQ(e.uncompressedSize, expected.content.size());
    // Gives out0 to out3. The single digit is enough for up to ten entries.
    const std::u16string out = u"out" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    ASSERT_EQ(UnpackToFile(r, i, dir.Win(out)), kOk);
    // Compared inside EXPECT_TRUE, so a failure does not print 300000 bytes.
    EXPECT_TRUE(dir.Read(std::string(out.begin(), out.end())) == expected.content);
  }
  // Found by the UTF-8 of the stored name, with or without regard to case.
  int index = -1;
  EXPECT_EQ(FindEntry(r, "folder/sub/deep.bin", false, index), kOk);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(FindEntry(r, "PLAIN.TXT", true, index), kOk);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(FindEntry(r, "PLAIN.TXT", false, index), kNotFound);
  EXPECT_EQ(CloseRead(r), kOk);
}

TEST(ZipKitTest, EntriesUnpackIntoFoldersDeeperThanTheOldPathLimit) {
  testsupport::TestFolder dir;
  WriteArchive(dir);
  const testsupport::TestFolder::DeepFolder deep = dir.MakeDeepFolder(1000);
  Archive* r = nullptr;
  ASSERT_EQ(OpenArchive(dir.Win(u"archive.zip"), nullptr, &r), kOk);
  EXPECT_EQ(UnpackToFile(r, 1, dir.Win(deep.win + u"\\deep.bin")), kOk);
  EXPECT_TRUE(dir.Read(deep.posix + "/deep.bin") == Entries()[1].content);
  // Counts what lies in the deep folder: exactly one item, the unpacked file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Posix(deep.posix)), {}), 1);  // no temporary file
  EXPECT_EQ(CloseRead(r), kOk);
}

TEST(ZipKitTest, ADamagedArchiveIsRefused) {
  testsupport::TestFolder dir;
  WriteArchive(dir);
  const std::string whole = dir.Read("archive.zip");
  // The noise hardly shrinks, so the archive stays above 300000 bytes and a cut at half its size
  // falls inside the large entry's data. The 10-byte cut goes through the end record, which takes
  // at least 22 bytes.
  ASSERT_GT(whole.size(), 300000u);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not an archive", Noise(4096, 3)},
      {"cut before its directory", whole.substr(0, whole.size() / 2)},
      {"its directory's last bytes cut", whole.substr(0, whole.size() - 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("damaged.zip", c.bytes);
    // Starts as a non-null value that is never dereferenced, so the null check below proves that a
    // failed open sets the pointer itself.
    Archive* r = reinterpret_cast<Archive*>(1);
    EXPECT_NE(OpenArchive(dir.Win(u"damaged.zip"), nullptr, &r), kOk);
    EXPECT_EQ(r, nullptr);
  }
}

TEST(ZipKitTest, DamagedEntryDataFailsItsUnpackingAndLeavesNoFile) {
  testsupport::TestFolder dir;
  WriteArchive(dir);
  std::string bytes = dir.Read("archive.zip");
  // The large entry's data lies in the middle of the archive.
  for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i) bytes[i] = static_cast<char>(~bytes[i]);
  dir.Write("archive.zip", bytes);
  Archive* r = nullptr;
  // Only 64 bytes about a third of the way in were inverted, and the directory at the end is
  // intact. Opening therefore succeeds, and the damage shows when entry 1 is unpacked.
  ASSERT_EQ(OpenArchive(dir.Win(u"archive.zip"), nullptr, &r), kOk);
  EXPECT_EQ(UnpackToFile(r, 1, dir.Win(u"deep.bin")), kCorrupt);
  EXPECT_FALSE(dir.Exists("deep.bin"));
  // The other entries are whole.
  ASSERT_EQ(UnpackToFile(r, 0, dir.Win(u"plain.txt")), kOk);
  EXPECT_EQ(dir.Read("plain.txt"), "text\r\n");
  EXPECT_EQ(CloseRead(r), kOk);
}

TEST(ZipKitTest, WhatIsNotAFileIsNoArchive) {
  testsupport::TestFolder dir;
  // A missing file, a folder in place of a file, and a drive letter that is not mapped all have to
  // give the same code.
  const std::u16string paths[] = {dir.Win(u"missing.zip"), dir.Win(), u"Q:\\unmapped\\a.zip"};
  for (const std::u16string& path : paths) {
    Archive* r = nullptr;
    EXPECT_EQ(OpenArchive(path, nullptr, &r), kNoFile);
    EXPECT_EQ(r, nullptr);
  }
  Archive* w = nullptr;
  // The archive's parent folder does not exist, so creating fails with the same code as opening
  // and hands back no handle to close.
  EXPECT_EQ(CreateArchive(dir.Win(u"no folder\\a.zip"), &w), kNoFile);
  EXPECT_EQ(w, nullptr);
}

}  // namespace
