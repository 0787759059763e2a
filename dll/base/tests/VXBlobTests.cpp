#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/VXBlob.h"
#include "testsupport/TestFolder.h"
#include "win32/Resource.h"
#include "win32/WinError.h"

namespace {

VXBlob BlobOf(const std::string& bytes) {
  VXBlob b;
  b.Create(static_cast<UINT>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
  return b;
}

std::string BytesOf(const VXBlob& b) {
  return b.Size() ? std::string(reinterpret_cast<const char*>(b.Buffer()), b.Size()) : std::string();
}

std::string Encode(const std::string& bytes) {
  CStringA text("stale");
  EXPECT_TRUE(BlobOf(bytes).Base64Encode(text));
  return text.GetString();
}

std::string Decode(const std::string& text) {
  VXBlob b = BlobOf("stale");
  EXPECT_TRUE(b.Base64Decode(CStringA(text.c_str())));
  return BytesOf(b);
}

TEST(Blob, Base64Encoding) {
  // RFC 4648's examples.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xEF\xFF", "++//"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(Encode(bytes), text);
    EXPECT_EQ(Decode(text), bytes);
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  const std::string long64 = Encode(all);
  EXPECT_EQ(long64.size(), 344u);
  EXPECT_EQ(long64.find('\n'), std::string::npos);
  EXPECT_EQ(Decode(long64), all);
}

TEST(Blob, Base64DecodingStopsAtTheFirstForeignCharacter) {
  EXPECT_EQ(Decode("Zm8="), "fo");
  EXPECT_EQ(Decode("Zg Zm"), "f");  // white space ends the data
  EXPECT_EQ(Decode("Zm9v\r\nYmFy"), "foo");
  EXPECT_EQ(Decode("Zm9v\xE9Zm9v"), "foo");  // a letter only in some code page
  EXPECT_EQ(Decode("Zm9vYg"), "foob");         // padding may be missing
  EXPECT_EQ(Decode("Zm9vY"), "foo");           // a single leftover character gives nothing
  EXPECT_EQ(Decode("Zm=9v"), "f");
  VXBlob b = BlobOf("x");
  EXPECT_TRUE(b.Base64Decode(CStringA("")));
  EXPECT_EQ(b.Buffer(), nullptr);
  EXPECT_TRUE(b.Base64Decode(CStringA("====")));
  EXPECT_EQ(b.Buffer(), nullptr);
  EXPECT_EQ(b.Size(), 0u);
}

TEST(Blob, CreateReusesOnlyTheSameSize) {
  VXBlob b = BlobOf("abcd");
  const BYTE* storage = b.Buffer();
  b.Create(4);
  EXPECT_EQ(b.Buffer(), storage);
  EXPECT_EQ(BytesOf(b), "abcd");
  b.Create(4, reinterpret_cast<const BYTE*>("wxyz"));
  EXPECT_EQ(BytesOf(b), "wxyz");
  b.Create(6);
  EXPECT_EQ(b.Size(), 6u);
  b.Fill('q');
  EXPECT_EQ(BytesOf(b), "qqqqqq");
  // Data from inside the blob itself, of another size.
  b.Create(3, b.Buffer() + 1);
  EXPECT_EQ(BytesOf(b), "qqq");

  VXBlob zero;
  zero.Create(0);
  EXPECT_NE(zero.Buffer(), nullptr);  // an allocation of size 0
  EXPECT_EQ(zero.Size(), 0u);
  zero.Fill(1);
  zero.Clear();
  EXPECT_EQ(zero.Buffer(), nullptr);
  VXBlob none;
  none.Fill(1);
  EXPECT_EQ(none.Detach(), nullptr);

  VXBlob d = BlobOf("mine");
  BYTE* bytes = d.Detach();
  EXPECT_EQ(d.Size(), 0u);
  EXPECT_EQ(d.Buffer(), nullptr);
  EXPECT_EQ(std::memcmp(bytes, "mine", 4), 0);
  delete[] bytes;
}

TEST(Blob, CopiesAndEquality) {
  const VXBlob a = BlobOf("abc");
  VXBlob copy(a);
  EXPECT_TRUE(copy == a);
  EXPECT_NE(copy.Buffer(), a.Buffer());
  VXBlob b = BlobOf("abd");
  EXPECT_TRUE(a != b);
  EXPECT_FALSE(a == BlobOf("ab"));
  EXPECT_TRUE(VXBlob() == VXBlob());
  b = a;
  EXPECT_TRUE(b == a);
  b = b;
  EXPECT_EQ(BytesOf(b), "abc");
  b = VXBlob();
  EXPECT_EQ(b.Size(), 0u);
}

// A move hands over the very bytes and leaves the source empty; a copy of a
// blob without bytes has no buffer either, whatever it held before.
TEST(Blob, MovesAndCopiesOfEmptyBlobs) {
  VXBlob source = BlobOf("moved");
  const BYTE* bytes = source.Buffer();
  VXBlob moved(std::move(source));
  EXPECT_EQ(moved.Buffer(), bytes);
  EXPECT_EQ(BytesOf(moved), "moved");
  EXPECT_EQ(source.Size(), 0u);
  EXPECT_EQ(source.Buffer(), nullptr);

  VXBlob target = BlobOf("old");
  target = std::move(moved);
  EXPECT_EQ(target.Buffer(), bytes);
  EXPECT_EQ(BytesOf(target), "moved");
  EXPECT_EQ(moved.Buffer(), nullptr);

  VXBlob sized;
  sized.Create(0);
  struct {
    const char* name;
    const VXBlob* empty;
  } const kEmpties[] = {{"never filled", &source}, {"created with no bytes", &sized}};
  for (const auto& empty : kEmpties) {
    SCOPED_TRACE(empty.name);
    const VXBlob copy(*empty.empty);
    EXPECT_EQ(copy.Size(), 0u);
    EXPECT_EQ(copy.Buffer(), nullptr);
    VXBlob assigned = BlobOf("held");
    assigned = *empty.empty;
    EXPECT_EQ(assigned.Size(), 0u);
    EXPECT_EQ(assigned.Buffer(), nullptr);
    EXPECT_TRUE(assigned == *empty.empty);
  }
}

TEST(Blob, LoadFromResource) {
  const HINSTANCE module = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x6600000));
  plat::RegisterResource(module, 300, u"TEMPLATE", {'<', 'a', '/', '>'});
  VXBlob b = BlobOf("old");
  EXPECT_TRUE(b.LoadFromResource(module, 300, u"TEMPLATE"));
  EXPECT_EQ(BytesOf(b), "<a/>");
  // A missing resource leaves the blob empty, and still answers true.
  EXPECT_TRUE(b.LoadFromResource(module, 301, u"TEMPLATE"));
  EXPECT_EQ(b.Size(), 0u);
  EXPECT_EQ(b.Buffer(), nullptr);
}

TEST(Blob, WholeFiles) {
  testsupport::TestFolder folder;
  const std::string bytes("binary\0data\xFF", 12);
  const std::u16string path = folder.Win(u"blob.bin");
  EXPECT_TRUE(BlobOf(bytes).Store(path.c_str()));
  EXPECT_EQ(folder.Read("blob.bin"), bytes);
  VXBlob b;
  EXPECT_TRUE(b.Load(path.c_str()));
  EXPECT_EQ(BytesOf(b), bytes);

  // An empty blob makes an empty file.
  EXPECT_TRUE(VXBlob().Store(folder.Win(u"empty.bin").c_str()));
  ASSERT_TRUE(folder.Exists("empty.bin"));
  EXPECT_EQ(folder.Read("empty.bin"), "");
  EXPECT_TRUE(b.Load(folder.Win(u"empty.bin").c_str()));
  EXPECT_EQ(b.Size(), 0u);

  EXPECT_FALSE(b.Load(folder.Win(u"missing.bin").c_str()));
  EXPECT_FALSE(BlobOf("x").Store(folder.Win(u"no folder\\x.bin").c_str()));
}

TEST(Blob, FilesBeyondFourGigabytesAreRefused) {
  testsupport::TestFolder folder;
  folder.Write("huge.bin", "");
  // A sparse file: no disk space is used.
  ASSERT_EQ(::truncate(folder.Posix("huge.bin").c_str(), 0x100000010ll), 0);
  VXBlob b = BlobOf("old");
  EXPECT_FALSE(b.Load(folder.Win(u"huge.bin").c_str()));
  EXPECT_LE(b.Size(), 3u);  // never the size cut to its low 32 bits
}

TEST(Blob, RawBytesOfAStream) {
  testsupport::TestFolder folder;
  const std::u16string path = folder.Win(u"raw.bin");
  {
    CRKFile file;
    file.Create(path, false, 0, 0);
    EXPECT_TRUE(BlobOf("head").Store(&file));
    EXPECT_TRUE(BlobOf("tail").Store(&file));
    file.Close();
  }
  EXPECT_EQ(folder.Read("raw.bin"), "headtail");  // no sizes, no separators
  CRKFile file;
  file.Open(path, true, false, 0);
  VXBlob b(&file);
  EXPECT_EQ(BytesOf(b), "headtail");
  // From a later position fewer bytes than the file's size remain.
  file.Seek(4, CRKFile::eSeekBegin);
  EXPECT_FALSE(b.Load(&file));
  file.Close();
}

TEST(Blob, StreamEncoding) {
  testsupport::TestFolder folder;
  const std::u16string path = folder.Win(u"values.bin");
  {
    CRKFile file;
    file.Create(path, false, 0, 0);
    file << VXBlob() << BlobOf("AB");
    file.Close();
  }
  EXPECT_EQ(folder.Read("values.bin"), std::string("\0\0\0\0\x02\0\0\0AB", 10));
  CRKFile file;
  file.Open(path, true, false, 0);
  VXBlob empty = BlobOf("stale"), ab;
  file >> empty >> ab;
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_EQ(empty.Buffer(), nullptr);
  EXPECT_EQ(BytesOf(ab), "AB");
  file.Close();
}

// A damaged size must not be believed: the bytes it announces are not there.
TEST(Blob, TruncatedRecordsThrowEndOfFile) {
  testsupport::TestFolder folder;
  const std::pair<std::string, std::string> records[] = {
      {"short", std::string("\x10\0\0\0abc", 7)},
      {"huge", std::string("\xF0\xFF\xFF\xFF", 4) + std::string(64, 'x')},
  };
  for (const auto& [name, bytes] : records) {
    folder.Write(name, bytes);
    CRKFile file;
    file.Open(folder.Win(std::u16string(name.begin(), name.end())), true, false, 0);
    VXBlob b = BlobOf("kept");
    try {
      file >> b;
      ADD_FAILURE() << name << ": no exception";
    } catch (const CRKException& e) {
      EXPECT_EQ(e.GetCode(), static_cast<DWORD>(RKERR_FILE_READ)) << name;
      EXPECT_EQ(e.GetSystemCode(), static_cast<DWORD>(ERROR_HANDLE_EOF)) << name;
    }
    EXPECT_EQ(BytesOf(b), "kept") << name;
    file.Close();
  }
}

}  // namespace
