// VXZip: writing archives that other readers read, reading them back, the
// result codes, sizes past 2 GiB and names that would leave their folder.
#include <gtest/gtest.h>
#include <stdio.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "base/VXZip.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

// The output of a command line run through the shell, with its exit status.
std::string RunShell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = ::fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
  const int rc = ::pclose(p);
  if (status) *status = rc;
  return out;
}

uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A stored (uncompressed) archive built byte by byte, for names and sizes
// that no honest writer produces.
struct RawEntry {
  std::string name;
  std::string data;
  uint64_t claimedSize = 0;  // what the directory says, when not the data's size
  bool utf8Flag = true;
};

void ZipPut16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void ZipPut32(std::string& s, uint32_t v) {
  ZipPut16(s, v & 0xFFFF);
  ZipPut16(s, v >> 16);
}
void Put64(std::string& s, uint64_t v) {
  ZipPut32(s, static_cast<uint32_t>(v));
  ZipPut32(s, static_cast<uint32_t>(v >> 32));
}

std::string RawArchive(const std::vector<RawEntry>& entries) {
  std::string out, central;
  for (const RawEntry& e : entries) {
    const uint64_t size = e.claimedSize ? e.claimedSize : e.data.size();
    const bool zip64 = size >= 0xFFFFFFFFull;
    std::string extra;
    if (zip64) {
      ZipPut16(extra, 0x0001);
      ZipPut16(extra, 16);
      Put64(extra, size);
      Put64(extra, size);
    }
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t size32 = zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    ZipPut32(out, 0x04034b50);
    ZipPut16(out, zip64 ? 45 : 20);
    ZipPut16(out, e.utf8Flag ? 0x0800 : 0);
    ZipPut16(out, 0);  // stored
    ZipPut16(out, 0);
    ZipPut16(out, 0x5821);  // 2024-01-01
    ZipPut32(out, Crc32(e.data));
    ZipPut32(out, size32);
    ZipPut32(out, size32);
    ZipPut16(out, static_cast<uint32_t>(e.name.size()));
    ZipPut16(out, static_cast<uint32_t>(extra.size()));
    out += e.name + extra + e.data;

    ZipPut32(central, 0x02014b50);
    ZipPut16(central, 20);
    ZipPut16(central, zip64 ? 45 : 20);
    ZipPut16(central, e.utf8Flag ? 0x0800 : 0);
    ZipPut16(central, 0);
    ZipPut16(central, 0);
    ZipPut16(central, 0x5821);
    ZipPut32(central, Crc32(e.data));
    ZipPut32(central, size32);
    ZipPut32(central, size32);
    ZipPut16(central, static_cast<uint32_t>(e.name.size()));
    ZipPut16(central, static_cast<uint32_t>(extra.size()));
    ZipPut16(central, 0);
    ZipPut16(central, 0);
    ZipPut16(central, 0);
    ZipPut32(central, 0x20);
    ZipPut32(central, offset);
    central += e.name + extra;
  }
  const uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  ZipPut32(out, 0x06054b50);
  ZipPut16(out, 0);
  ZipPut16(out, 0);
  ZipPut16(out, static_cast<uint32_t>(entries.size()));
  ZipPut16(out, static_cast<uint32_t>(entries.size()));
  ZipPut32(out, static_cast<uint32_t>(central.size()));
  ZipPut32(out, centralOffset);
  ZipPut16(out, 0);
  return out;
}

CString WinPathIn(const testsupport::TestFolder& t, const char* relative) {
  return CString(t.Win(plat::FromUtf8(relative)).c_str());
}

// Debian's zip program run in the folder; its output when it fails.
std::string RunZip(const testsupport::TestFolder& t, const std::string& arguments) {
  int status = -1;
  const std::string out = RunShell("cd '" + t.Posix().string() + "' && zip -q -X " + arguments, &status);
  return status == 0 ? std::string() : "zip failed: " + out;
}

std::string BlobText(const VXBlob& blob) {
  return std::string(reinterpret_cast<const char*>(blob.Buffer()), blob.Size());
}

TEST(Zip, NonAsciiNamesAreFlaggedAndReadByOtherReaders) {
  testsupport::TestFolder t;
  t.Write("a.txt", "Grüße aus Köln\n");
  t.Write("b.txt", std::string(5000, 'x'));
  t.Write("empty.txt", "");
  {
    VXZip zip;
    ASSERT_TRUE(zip.CreateZIP(WinPathIn(t, "out.zip")));
    EXPECT_TRUE(zip.AddFile(WinPathIn(t, "a.txt"), CString(u"Bilder\\Größe\\Grüße.txt")));
    EXPECT_TRUE(zip.AddFile(WinPathIn(t, "b.txt"), CString(u"日本語.txt")));
    EXPECT_TRUE(zip.AddFile(WinPathIn(t, "empty.txt"), CString(u"empty.txt")));
    EXPECT_TRUE(zip.CloseZIP());
    EXPECT_EQ(zip.GetLastError(), 0u);
    EXPECT_EQ(zip.GetLastErrorMessage(), u"Success");
  }
  const std::string zipPath = t.Posix("out.zip");
  int status = -1;
  const std::string listing = RunShell(
      "python3 -c \"import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist(): print(hex(i.flag_bits & 0x800), i.filename, i.file_size)\n"
      "print(z.read('Bilder/Größe/Grüße.txt').decode())\" '" + zipPath + "'",
      &status);
  EXPECT_EQ(status, 0) << listing;
  EXPECT_EQ(listing,
            "0x800 Bilder/Größe/Grüße.txt 18\n0x800 日本語.txt 5000\n0x800 empty.txt 0\nGrüße aus Köln\n\n");
  const std::string unzip = RunShell("LC_ALL=C.UTF-8 unzip -l '" + zipPath + "'", &status);
  EXPECT_EQ(status, 0) << unzip;
  EXPECT_NE(unzip.find("Bilder/Größe/Grüße.txt"), std::string::npos) << unzip;
  EXPECT_NE(unzip.find("3 files"), std::string::npos) << unzip;
  EXPECT_EQ(RunShell("unzip -tq '" + zipPath + "'", &status).find("No errors"), 0u);

  VXZip zip;
  ASSERT_TRUE(zip.OpenZIP(WinPathIn(t, "out.zip"), nullptr));
  VXZip::ZIPENTRY entry;
  ASSERT_TRUE(zip.GetZIPEntry(-1, entry));
  EXPECT_EQ(entry.index, 3);
  EXPECT_EQ(entry.name[0], 0);
  EXPECT_EQ(entry.unc_size, 0u);
  ASSERT_TRUE(zip.GetZIPEntry(1, entry));
  EXPECT_EQ(std::u16string(entry.name), u"日本語.txt");
  EXPECT_EQ(entry.unc_size, 5000u);
  EXPECT_LT(entry.comp_size, 5000u);
  EXPECT_FALSE(entry.attr & 0x10);
  EXPECT_FALSE(zip.GetZIPEntry(3, entry));
  EXPECT_FALSE(zip.GetZIPEntry(-2, entry));

  VXBlob blob;
  ASSERT_TRUE(zip.UnZIPEntry(0, &blob));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.Buffer()), blob.Size()), "Grüße aus Köln\n");
  ASSERT_TRUE(zip.UnZIPEntry(1, WinPathIn(t, "back.txt").GetString()));
  EXPECT_EQ(t.Read("back.txt"), std::string(5000, 'x'));
  // An empty entry leaves the blob as it was.
  ASSERT_TRUE(zip.UnZIPEntry(2, &blob));
  EXPECT_EQ(blob.Size(), 18u);
  EXPECT_TRUE(zip.CloseZIP());
  EXPECT_FALSE(zip.UnZIPEntry(0, &blob));
}

TEST(Zip, FindsEntriesWithOrWithoutCase) {
  testsupport::TestFolder t;
  t.Write("thumb.png", "PNG!");
  VXZip zip;
  ASSERT_TRUE(zip.CreateZIP(WinPathIn(t, "doc.odt")));
  ASSERT_TRUE(zip.AddFile(WinPathIn(t, "thumb.png"), CString(u"mimetype")));
  ASSERT_TRUE(zip.AddFile(WinPathIn(t, "thumb.png"), CString(u"Thumbnails/thumbnail.png")));
  ASSERT_TRUE(zip.AddFile(WinPathIn(t, "thumb.png"), CString(u"Straße/ÄRGER.txt")));
  ASSERT_TRUE(zip.CloseZIP());
  ASSERT_TRUE(zip.OpenZIP(WinPathIn(t, "doc.odt"), nullptr));

  int index = 7;
  VXZip::ZIPENTRY entry;
  ASSERT_TRUE(zip.FindZIPEntry(u"THUMBNAILS/Thumbnail.PNG", true, index, entry));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(entry.index, 1);
  EXPECT_EQ(std::u16string(entry.name), u"Thumbnails/thumbnail.png");
  EXPECT_TRUE(zip.FindZIPEntry(u"straße/ärger.TXT", true, index, entry));
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(zip.FindZIPEntry(u"Thumbnails/thumbnail.png", false, index, entry));

  EXPECT_FALSE(zip.FindZIPEntry(u"THUMBNAILS/Thumbnail.PNG", false, index, entry));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(entry.index, -1);
  EXPECT_EQ(entry.name[0], 0);
  EXPECT_FALSE(zip.FindZIPEntry(u"missing", true, index, entry));
}

TEST(Zip, ResultCodesOfWritingAndMisuse) {
  testsupport::TestFolder t;
  t.Write("a.txt", "a");
  VXZip zip;
  EXPECT_FALSE(zip.AddFile(WinPathIn(t, "a.txt"), CString(u"a.txt")));  // nothing open
  EXPECT_TRUE(zip.CloseZIP());
  int index;
  VXZip::ZIPENTRY entry;
  EXPECT_FALSE(zip.FindZIPEntry(u"a.txt", true, index, entry));
  EXPECT_FALSE(zip.GetZIPEntry(-1, entry));

  ASSERT_TRUE(zip.CreateZIP(WinPathIn(t, "first.zip")));
  EXPECT_FALSE(zip.AddFile(WinPathIn(t, "missing.txt"), CString(u"m.txt")));
  EXPECT_EQ(zip.GetLastError(), 0x200u);
  EXPECT_EQ(zip.GetLastErrorMessage(), u"Couldn't create/open file");
  EXPECT_FALSE(zip.AddFile(WinPathIn(t, "a.txt"), CString(std::u16string(519, u'n').c_str())));
  EXPECT_EQ(zip.GetLastError(), 0x10000u);
  EXPECT_EQ(zip.GetLastErrorMessage(), u"Caller: faulty arguments");
  EXPECT_FALSE(zip.AddFile(WinPathIn(t, "a.txt"), CString(u"")));
  EXPECT_EQ(zip.GetLastError(), 0x10000u);
  // 259 two-byte characters: 518 bytes, the longest name.
  EXPECT_TRUE(zip.AddFile(WinPathIn(t, "a.txt"), CString(std::u16string(259, u'é').c_str())));
  EXPECT_TRUE(zip.AddFile(WinPathIn(t, "a.txt"), CString(u"a.txt")));
  // A second archive finishes the first.
  ASSERT_TRUE(zip.CreateZIP(WinPathIn(t, "second.zip")));
  EXPECT_TRUE(zip.AddFile(WinPathIn(t, "a.txt"), CString(u"b.txt")));
  EXPECT_TRUE(zip.CloseZIP());
  int status = -1;
  RunShell("unzip -tq '" + t.Posix("first.zip") + "'", &status);
  EXPECT_EQ(status, 0);

  // A failing open leaves the code of the last writing call.
  EXPECT_FALSE(zip.CreateZIP(WinPathIn(t, "no such folder\\third.zip")));
  EXPECT_FALSE(zip.OpenZIP(WinPathIn(t, "nothing.zip"), nullptr));
  EXPECT_EQ(zip.GetLastError(), 0x200u);
  t.Write("junk.zip", "this is no archive at all");
  EXPECT_FALSE(zip.OpenZIP(WinPathIn(t, "junk.zip"), nullptr));
  EXPECT_EQ(zip.GetLastError(), 0x200u);
  VXZip other;
  EXPECT_EQ(zip.GetLastError(), 0u);  // every constructor clears the shared code

  ASSERT_TRUE(zip.OpenZIP(WinPathIn(t, "first.zip"), nullptr));
  EXPECT_TRUE(zip.GetZIPEntry(-1, entry));
  EXPECT_EQ(entry.index, 2);
  EXPECT_FALSE(zip.AddFile(WinPathIn(t, "a.txt"), CString(u"x.txt")));  // being read
  EXPECT_EQ(zip.GetLastError(), 0x80000u);
  EXPECT_EQ(zip.GetLastErrorMessage(), u"Caller: mixing creation and opening of zip");
}

TEST(Zip, SizesPastTwoAndFourGiBAreUnsigned) {
  testsupport::TestFolder t;
  const uint64_t twoGiBPlus = 0x80000001ull;
  const uint64_t fiveGiB = 5ull << 30;
  t.Write("big.zip", RawArchive({{"small.txt", "hello"},
                                  {"two.bin", "", twoGiBPlus},
                                  {"five.bin", "", fiveGiB}}));
  VXZip zip;
  ASSERT_TRUE(zip.OpenZIP(WinPathIn(t, "big.zip"), nullptr));
  VXZip::ZIPENTRY entry;
  ASSERT_TRUE(zip.GetZIPEntry(1, entry));
  EXPECT_EQ(entry.unc_size, twoGiBPlus);
  EXPECT_EQ(entry.comp_size, twoGiBPlus);
  ASSERT_TRUE(zip.GetZIPEntry(2, entry));
  EXPECT_EQ(entry.unc_size, fiveGiB);
  // Too large for a blob: left alone, as an entry of 256 MiB or more is.
  VXBlob blob;
  blob.Create(3, reinterpret_cast<const BYTE*>("abc"));
  EXPECT_TRUE(zip.UnZIPEntry(1, &blob));
  EXPECT_TRUE(zip.UnZIPEntry(2, &blob));
  EXPECT_EQ(blob.Size(), 3u);
  ASSERT_TRUE(zip.UnZIPEntry(0, &blob));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.Buffer()), blob.Size()), "hello");
  // Its data is not there: unpacking to a file fails and leaves no file.
  EXPECT_FALSE(zip.UnZIPEntry(2, WinPathIn(t, "five.bin").GetString()));
  EXPECT_FALSE(t.Exists("five.bin"));
}

TEST(Zip, NamesThatWouldLeaveTheFolderAreRefused) {
  testsupport::TestFolder t;
  const std::vector<std::string> hostile = {
      "../evil.txt",  "/etc/evil.txt",  "\\evil.txt",  "C:/evil.txt", "C:evil.txt",   "a/../../evil.txt",
      "a\\..\\..\\evil.txt", "a/..", "..\\evil.txt", "a/.../evil.txt", "a/.. /evil.txt", "a/ok.txt:stream",
  };
  std::vector<RawEntry> entries = {{"sub/ok.txt", "fine"}};
  for (const std::string& name : hostile) entries.push_back({name, "bad"});
  fs::create_directories(t.Posix("out"));
  t.Write("hostile.zip", RawArchive(entries));

  VXZip zip;
  ASSERT_TRUE(zip.OpenZIP(WinPathIn(t, "hostile.zip"), nullptr));
  VXZip::ZIPENTRY entry;
  ASSERT_TRUE(zip.GetZIPEntry(-1, entry));
  EXPECT_EQ(entry.index, static_cast<int>(entries.size()));
  ASSERT_TRUE(zip.GetZIPEntry(0, entry));
  EXPECT_EQ(std::u16string(entry.name), u"sub/ok.txt");
  VXBlob blob;
  EXPECT_TRUE(zip.UnZIPEntry(0, &blob));
  for (size_t i = 1; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    const int index = static_cast<int>(i);
    EXPECT_FALSE(zip.GetZIPEntry(index, entry));
    EXPECT_FALSE(zip.UnZIPEntry(index, &blob));
    int found = 0;
    EXPECT_FALSE(zip.FindZIPEntry(plat::FromUtf8(entries[i].name).c_str(), false, found, entry));
    EXPECT_EQ(found, -1);
  }
  EXPECT_EQ(blob.Size(), 4u);
  EXPECT_FALSE(fs::exists(t.Posix("evil.txt")));
}

TEST(Zip, CorruptDataFailsCleanly) {
  testsupport::TestFolder t;
  std::string archive = RawArchive({{"a.txt", "some text in the archive"}});
  archive[30 + 5 + 3] ^= 0x55;  // a byte of the data: the CRC no longer matches
  t.Write("bad.zip", archive);
  VXZip zip;
  ASSERT_TRUE(zip.OpenZIP(WinPathIn(t, "bad.zip"), nullptr));
  VXBlob blob;
  EXPECT_FALSE(zip.UnZIPEntry(0, &blob));
  EXPECT_FALSE(zip.UnZIPEntry(0, WinPathIn(t, "a.txt").GetString()));
  EXPECT_FALSE(t.Exists("a.txt"));
  // A directory cut short does not open.
  t.Write("cut.zip", archive.substr(0, archive.size() - 30));
  EXPECT_FALSE(zip.OpenZIP(WinPathIn(t, "cut.zip"), nullptr));
}

TEST(Zip, NamesWithoutTheUtf8FlagAreReadAsUtf8WhenTheyAreUtf8) {
  testsupport::TestFolder t;
  // As older Unix writers store them: UTF-8 bytes without the flag. (Info-ZIP's
  // zip flags them whenever a UTF-8 locale is installed, so it cannot write this.)
  RawEntry umlauts{"Grüße.txt", "Grüße\n"};
  umlauts.utf8Flag = false;
  RawEntry plain{"plain.txt", "plain\n"};
  plain.utf8Flag = false;
  t.Write("unix.zip", RawArchive({umlauts, plain}));
  // Bytes that are no UTF-8 are the DOS code page: 0x81 is "ü" there.
  RawEntry dos{"\x81" "ber.txt", "dos"};
  dos.utf8Flag = false;
  t.Write("dos.zip", RawArchive({dos}));

  const struct {
    const char* archive;
    const char16_t* name;
    const char* data;
  } cases[] = {
      {"unix.zip", u"Grüße.txt", "Grüße\n"},
      {"unix.zip", u"plain.txt", "plain\n"},
      {"dos.zip", u"über.txt", "dos"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    VXZip zip;
    ASSERT_TRUE(zip.OpenZIP(WinPathIn(t, c.archive), nullptr));
    int index = -1;
    VXZip::ZIPENTRY entry;
    ASSERT_TRUE(zip.FindZIPEntry(c.name, false, index, entry));
    EXPECT_EQ(std::u16string(entry.name), c.name);
    VXBlob blob;
    ASSERT_TRUE(zip.UnZIPEntry(index, &blob));
    EXPECT_EQ(BlobText(blob), c.data);
  }
}

// The fields an entry states twice, in its local header and in the central
// directory, at these offsets from each header's start.
struct EntryField {
  size_t local, central;
};
constexpr EntryField kCrcField{14, 16}, kPackedSizeField{18, 20}, kSizeField{22, 24};

uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}
void Set32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The archive with a field of its first entry changed in both places.
std::string WithField(std::string archive, EntryField field, uint32_t (*change)(uint32_t)) {
  const size_t central = archive.find("PK\x01\x02");
  const uint32_t value = change(Get32(archive, field.local));
  Set32(archive, field.local, value);
  Set32(archive, central + field.central, value);
  return archive;
}

TEST(Zip, DataThatDoesNotMatchItsEntryFailsAndReplacesNothing) {
  testsupport::TestFolder t;
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + " of the text\n";
  t.Write("text.txt", text);
  ASSERT_EQ(RunZip(t, "packed.zip text.txt"), "");
  ASSERT_EQ(RunZip(t, "-0 stored.zip text.txt"), "");
  const std::string packed = t.Read("packed.zip"), stored = t.Read("stored.zip");
  ASSERT_EQ(packed[8], 8) << "not deflated";
  ASSERT_EQ(stored[8], 0) << "not stored";
  fs::remove(t.Posix("text.txt"));

  const struct {
    const char* what;
    std::string archive;
  } cases[] = {
      {"declares more than its data holds", WithField(packed, kSizeField, [](uint32_t v) { return v + 1000; })},
      {"declares 256 MiB less one byte", WithField(packed, kSizeField, [](uint32_t) { return 0x0FFFFFFFu; })},
      {"declares less than its data holds", WithField(packed, kSizeField, [](uint32_t v) { return v - 1; })},
      {"a flipped CRC", WithField(packed, kCrcField, [](uint32_t v) { return v ^ 1u; })},
      {"deflated data cut short", WithField(packed, kPackedSizeField, [](uint32_t v) { return v / 2; })},
      {"stored data cut short",
       WithField(WithField(stored, kSizeField, [](uint32_t v) { return v + 100; }), kPackedSizeField,
                 [](uint32_t v) { return v + 100; })},
      {"stored data with a flipped CRC", WithField(stored, kCrcField, [](uint32_t v) { return v ^ 0x80000000u; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t.Write("bad.zip", c.archive);
    t.Write("keep.txt", "the user's own file");
    VXZip zip;
    ASSERT_TRUE(zip.OpenZIP(WinPathIn(t, "bad.zip"), nullptr));
    VXBlob blob;
    blob.Create(3, reinterpret_cast<const BYTE*>("old"));
    EXPECT_FALSE(zip.UnZIPEntry(0, &blob));
    EXPECT_EQ(BlobText(blob), "old");
    EXPECT_FALSE(zip.UnZIPEntry(0, WinPathIn(t, "keep.txt").GetString()));
    EXPECT_EQ(t.Read("keep.txt"), "the user's own file");
    EXPECT_FALSE(zip.UnZIPEntry(0, WinPathIn(t, "new.txt").GetString()));
    EXPECT_EQ(t.Entries(), (std::vector<std::string>{"bad.zip", "keep.txt", "packed.zip", "stored.zip"}));
  }

  // Whole entries replace what is there.
  for (const char* archive : {"packed.zip", "stored.zip"}) {
    SCOPED_TRACE(archive);
    t.Write("keep.txt", "the user's own file");
    VXZip zip;
    ASSERT_TRUE(zip.OpenZIP(WinPathIn(t, archive), nullptr));
    VXBlob blob;
    ASSERT_TRUE(zip.UnZIPEntry(0, &blob));
    EXPECT_EQ(BlobText(blob), text);
    ASSERT_TRUE(zip.UnZIPEntry(0, WinPathIn(t, "keep.txt").GetString()));
    EXPECT_EQ(t.Read("keep.txt"), text);
  }
}

}  // namespace
