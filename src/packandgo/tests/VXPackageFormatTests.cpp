// The package's bytes as the format gives them: the empty package, a stored
// packet with every field at its offset, compressed packets that are zlib's
// own default-level stream and inflate back across chunks and output pieces,
// the texts cut at 255 characters; which packets are stored and which
// compressed; FindPacket's exact comparison; and failed appends that leave
// the package as long as before.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/RKCompressor.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/VXMD5.h"
#include "src/packandgo/VXPackage.h"
#include "src/packandgo/tests/PackageTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/OleDateTime.h"

namespace {

// The 512-byte field of a text: its code units, then zeros.
packagetest::Bytes FormatTestsField(const std::u16string& text) {
  // Copies the UTF-16 units in memory order and pads with zeros. The text must fit 256 units,
  // since resize would cut a longer one without notice.
  packagetest::Bytes field(reinterpret_cast<const char*>(text.data()), 2 * text.size());
  field.resize(512, '\0');
  return field;
}

// Copied with memcpy because the field need not be aligned: the creation date lies at 1030, which
// is not a multiple of 8.
double FormatTestsDate(const packagetest::Bytes& bytes, size_t offset) {
  double value = 0;
  std::memcpy(&value, bytes.data() + offset, 8);
  return value;
}

// zlib's own stream of the bytes at its default level, in one call.
packagetest::Bytes FormatTestsZlib(const packagetest::Bytes& input) {
  CRKCompressor compressor;
  // Leaves room for output larger than the input, as incompressible data gives; the length goes in
  // as this capacity and comes back as the stream's size.
  std::vector<BYTE> out(input.size() + input.size() / 100 + 1024);
  UINT length = static_cast<UINT>(out.size());
  EXPECT_EQ(compressor.CompressBuffer(reinterpret_cast<const BYTE*>(input.data()), static_cast<UINT>(input.size()),
                                      out.data(), length),
            CRKCompressor::eSuccess);
  return packagetest::Bytes(reinterpret_cast<const char*>(out.data()), length);
}

std::string FormatTestsDigest(const packagetest::Bytes& input) {
  // The digest text holds hex digits alone, so narrowing its UTF-16 units to char loses nothing.
  CString text = VXMD5::GetMD5(reinterpret_cast<const BYTE*>(input.data()), static_cast<UINT>(input.size()));
  return std::string(text.GetString(), text.GetString() + text.GetLength());
}

std::string FormatTestsHex(const CString& text) {
  return std::string(text.GetString(), text.GetString() + text.GetLength());
}

// The packet's original bytes, extracted into a file of the folder.
packagetest::Bytes FormatTestsExtract(VXPackage& package, const SPacketHeader& packet,
                                      const testsupport::TestFolder& dir) {
  // The target is created again on each use and closed before it is read back, so the result holds
  // this packet's bytes.
  CRKFile target;
  target.Create(dir.Win(u"extracted.bin"), false, 0, 0);
  EXPECT_TRUE(package.GetPacket(packet, &target)) << package.GetErrorCode();
  target.Close();
  return dir.Read("extracted.bin");
}

TEST(VXPackageFormat, TheEmptyPackageIsItsHeaderAlone) {
  testsupport::TestFolder dir;
  // Taken just before and after the package is made, to bracket a creation time that can't be
  // known exactly.
  const double before = COleDateTime::GetCurrentTime();
  {
    VXPackage package(nullptr);
    ASSERT_TRUE(package.Create(dir.Win(u"empty.rkpag"), u"Quelltar Pack & Go 5.0.1", nullptr));
    EXPECT_EQ(package.GetErrorCode(), 0u);
    ASSERT_TRUE(package.Close());
  }
  const double after = COleDateTime::GetCurrentTime();
  const packagetest::Bytes bytes = dir.Read("empty.rkpag");
  // 4 bytes of magic, 2 of version, two text fields of 512 and a date of 8 make 1038.
  ASSERT_EQ(bytes.size(), 1038u);
  // The explicit length 4 is needed, as the literal would otherwise end at its first zero byte.
  EXPECT_EQ(bytes.substr(0, 4), packagetest::Bytes("\xF1\xF1\0\0", 4));
  EXPECT_EQ(bytes.substr(4, 2), packagetest::U16(2));
  EXPECT_EQ(bytes.substr(6, 512), packagetest::Bytes(512, '\0'));  // no comment
  // The creator's field follows the comment's: 6 + 512 = 518, and the date comes after it at 518 +
  // 512 = 1030.
  EXPECT_EQ(bytes.substr(518, 512), FormatTestsField(u"Quelltar Pack & Go 5.0.1"));
  const double created = FormatTestsDate(bytes, 1030);
  // Local time as an OLE date: within the seconds the creation took.
  EXPECT_GE(created, before - 1.0 / 86400);
  // An OLE date counts days, so 1.0 / 86400 is one second of slack at either end.
  EXPECT_LE(created, after + 1.0 / 86400);

  VXPackage package(nullptr);
  ASSERT_TRUE(package.Open(dir.Win(u"empty.rkpag"), true));
  EXPECT_TRUE(package.GetPackets().empty());
  EXPECT_EQ(package.GetPackageHeader().wVersion, 2);
  EXPECT_EQ(package.GetPackageHeader().strCreator, CString(u"Quelltar Pack & Go 5.0.1"));
  EXPECT_TRUE(package.GetPackageHeader().strComment.IsEmpty());
  // Exact equality is right here, since the same eight bytes are read back with no conversion.
  EXPECT_EQ(package.GetPackageHeader().dtCreated, created);
  EXPECT_TRUE(package.Verify());
}

TEST(VXPackageFormat, TextsAreCutAt255Characters) {
  testsupport::TestFolder dir;
  // 256 is the first length over the limit and would fill the 512-byte field with no zero behind
  // it; 255 units take 510 bytes and leave one zero unit.
  const std::u16string creator(300, u'c'), comment(256, u'k');
  VXPackage package(nullptr);
  ASSERT_TRUE(package.Create(dir.Win(u"texts.rkpag"), creator.c_str(), comment.c_str()));
  package.Close();
  const packagetest::Bytes bytes = dir.Read("texts.rkpag");
  // Overlong texts must not move the fields behind them, so the header keeps its fixed size.
  ASSERT_EQ(bytes.size(), 1038u);
  EXPECT_EQ(bytes.substr(6, 512), FormatTestsField(comment.substr(0, 255)));
  EXPECT_EQ(bytes.substr(518, 512), FormatTestsField(creator.substr(0, 255)));
  // Reading back must give the shortened texts too, with nothing taken from the neighbouring
  // field.
  ASSERT_TRUE(package.Open(dir.Win(u"texts.rkpag"), true));
  EXPECT_EQ(package.GetPackageHeader().strCreator, CString(creator.substr(0, 255).c_str()));
  EXPECT_EQ(package.GetPackageHeader().strComment, CString(comment.substr(0, 255).c_str()));
}

TEST(VXPackageFormat, AStoredPacketHasEveryFieldAtItsOffset) {
  testsupport::TestFolder dir;
  dir.Write("abc.txt", "abc");
  packagetest::SetModified(dir.Posix("abc.txt"), 1614834367);  // 2021-03-04 05:06:07 UTC
  const std::u16string path = dir.Win(u"abc.txt");
  // Its eight bytes all differ, so a swapped byte order or a lost upper half would show in the
  // comparison.
  const ULONGLONG kind = 0x1122334455667788ull;
  SPacketHeader written;
  {
    VXPackage package(nullptr);
    ASSERT_TRUE(package.Create(dir.Win(u"one.rkpag"), nullptr, nullptr));
    ASSERT_TRUE(package.AppendFile(path.c_str(), nullptr, kind, &written));
    EXPECT_EQ(package.GetPackets().size(), 1u);
    EXPECT_EQ(package.GetPackets()[0].ullDataOffset, 0u);  // set only by Open
  }
  const packagetest::Bytes bytes = dir.Read("one.rkpag");
  const packagetest::Bytes md5abc("\x90\x01\x50\x98\x3c\xd2\x4f\xb0\xd6\x96\x3f\x7d\x28\xe1\x7f\x72", 16);
  // Asked from the system, because the attributes of a new file depend on where the test runs.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // The expected date carries the UTC clock fields of the moment set above, unlike the package's
  // creation date, which is local time.
  const double modified = COleDateTime(2021, 3, 4, 5, 6, 7);
  // Built field by field from the format, independently of the writer, so a field that moved or
  // changed its width makes the comparison fail.
  const packagetest::Bytes header = packagetest::Bytes("\xF1\xF1\0\0", 4) + packagetest::U16(1) + packagetest::U32(0) +
                                    packagetest::U32(0) + packagetest::U64(3) + packagetest::U64(3) +
                                    packagetest::U32(attributes) + md5abc + packagetest::Text(u"") +
                                    packagetest::U64(kind) + packagetest::Text(path) + packagetest::F64(modified);
  // The fixed fields up to the digest take 50 bytes, the empty name 8, the kind 8, the path's
  // prefix 8 and the date 8, which is 82; the path adds two bytes per code unit.
  ASSERT_EQ(header.size(), 82 + 2 * path.size());
  // Package header, packet header and three data bytes, with nothing between or behind them.
  ASSERT_EQ(bytes.size(), 1038 + header.size() + 3);
  EXPECT_EQ(bytes.substr(1038, header.size()), header);
  EXPECT_EQ(bytes.substr(1038 + header.size()), "abc");

  EXPECT_EQ(written.nType, SPacketHeader::eFile);
  EXPECT_EQ(written.ullOriginalSize, 3u);
  EXPECT_EQ(written.ullStoredSize, 3u);
  EXPECT_EQ(written.ullKind, kind);
  EXPECT_EQ(written.dtModified, modified);
  EXPECT_EQ(FormatTestsHex(written.GetDigestText()), "900150983cd24fb0d6963f7d28e17f72");
  // The size the header reports for itself must match the bytes really written, because other
  // tests use it to find the data.
  EXPECT_EQ(written.StoredHeaderSize(), header.size());

  VXPackage package(nullptr);
  ASSERT_TRUE(package.Open(dir.Win(u"one.rkpag"), true));
  ASSERT_EQ(package.GetPackets().size(), 1u);
  const SPacketHeader& read = package.GetPackets()[0];
  // The offset points at the data and not at the packet's header.
  EXPECT_EQ(read.ullDataOffset, 1038 + header.size());
  EXPECT_EQ(read.strPath, CString(path.c_str()));
  EXPECT_TRUE(read.strName.IsEmpty());
  EXPECT_EQ(read.dwReserved[0] | read.dwReserved[1], 0u);
  EXPECT_EQ(FormatTestsExtract(package, read, dir), "abc");
}

TEST(VXPackageFormat, ACompressedPacketIsZlibsOwnDefaultStream) {
  testsupport::TestFolder dir;
  const packagetest::Bytes small = packagetest::Compressible(20000);
  dir.Write("small.txt", small);
  CRKMemFile data(true, 4096, 4096);
  const packagetest::Bytes record = packagetest::Compressible(5000, 7);
  data.Write(record.data(), static_cast<UINT>(record.size()));
  VXPackage package(nullptr);
  ASSERT_TRUE(package.Create(dir.Win(u"z.rkpag"), nullptr, nullptr));
  SPacketHeader file, packet;
  ASSERT_TRUE(package.AppendFile(dir.Win(u"small.txt").c_str(), nullptr, 3, &file));
  ASSERT_TRUE(package.AppendData(data, u"9AC5C98A-C1B2-4512-9A4D-A775F99BE4E2", nullptr, 0, false, &packet));
  package.Close();

  const packagetest::Bytes bytes = dir.Read("z.rkpag");
  // Expected streams made in a single call. The package may work in pieces, but its bytes must
  // come out the same.
  const packagetest::Bytes zSmall = FormatTestsZlib(small), zRecord = FormatTestsZlib(record);
  EXPECT_EQ(file.dwFlags, SPacketHeader::kCompressed);
  EXPECT_EQ(file.ullStoredSize, zSmall.size());
  // The first packet starts at 1038 and its data comes right after its header.
  const size_t fileData = 1038 + file.StoredHeaderSize();
  EXPECT_EQ(bytes.substr(fileData, zSmall.size()), zSmall);
  EXPECT_EQ(bytes.substr(1038 + 10, 4), packagetest::U32(1));  // flags
  EXPECT_EQ(packet.nType, SPacketHeader::eData);
  EXPECT_EQ(packet.dwFlags, SPacketHeader::kCompressed);
  // A data packet has no file behind it, so its attributes and its date stay zero.
  EXPECT_EQ(packet.dwAttributes, 0u);
  EXPECT_EQ(packet.dtModified, 0.0);
  // The second packet follows the first one's stored bytes without a gap, so its start depends on
  // the compressed size and not on the original one.
  const size_t packetStart = fileData + zSmall.size();
  EXPECT_EQ(bytes.substr(packetStart + 6, 4), packagetest::U32(1));  // type: data
  // Compares up to the end of the file, which also proves that nothing follows the last packet.
  EXPECT_EQ(bytes.substr(packetStart + packet.StoredHeaderSize()), zRecord);
  // The digest covers the original bytes, not the compressed ones.
  EXPECT_EQ(FormatTestsHex(packet.GetDigestText()), FormatTestsDigest(record));

  ASSERT_TRUE(package.Open(dir.Win(u"z.rkpag"), true));
  ASSERT_EQ(package.GetPackets().size(), 2u);
  EXPECT_EQ(FormatTestsExtract(package, package.GetPackets()[0], dir), small);
  CRKMemFile back(true, 4096, 4096);
  ASSERT_TRUE(package.GetPacket(package.GetPackets()[1], &back));
  EXPECT_EQ(back.GetFileSize(), static_cast<LONGLONG>(record.size()));
}

TEST(VXPackageFormat, PacketsOfSeveralChunksAndOutputPiecesInflateBack) {
  testsupport::TestFolder dir;
  // Sizes are relative to the input buffer, so they cross its limit whatever its value: two
  // buffers plus 99 bytes need a third, nearly empty read. Output buffers of 4096 and 100 bytes
  // make one input chunk produce many pieces, and the code must drain them before it takes more
  // input.
  const struct Case {
    const char* what;
    packagetest::Bytes content;
    UINT outputBytes;  // 0: the package's own buffer
  } cases[] = {
      {"compressible, three chunks", packagetest::Compressible(3 * VXPackage::kInputBufferSize + 12345), 0},
      {"incompressible, three chunks", packagetest::Incompressible(2 * VXPackage::kInputBufferSize + 99), 0},
      {"incompressible, output in pieces", packagetest::Incompressible(VXPackage::kInputBufferSize + 5000), 4096},
      {"compressible, output in pieces", packagetest::Compressible(VXPackage::kInputBufferSize + 5000), 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("big.bin", c.content);
    // Stands in for the plain package with an output buffer of the given size; 0 in the table
    // selects the normal size.
    packagetest::SmallOutputPackage package(c.outputBytes ? c.outputBytes : VXPackage::kOutputBufferSize);
    ASSERT_TRUE(package.Create(dir.Win(u"big.rkpag"), nullptr, nullptr));
    SPacketHeader header;
    ASSERT_TRUE(package.AppendFile(dir.Win(u"big.bin").c_str(), nullptr, 0, &header));
    package.Close();
    const packagetest::Bytes bytes = dir.Read("big.rkpag");
    // The stored size is the sum of every piece written, and the pieces are one zlib stream.
    EXPECT_EQ(bytes.size(), 1038 + header.StoredHeaderSize() + header.ullStoredSize);
    // The stream must not depend on the buffer sizes, so the same expected bytes hold for the
    // 100-byte buffer as well.
    EXPECT_EQ(bytes.substr(1038 + header.StoredHeaderSize()), FormatTestsZlib(c.content));
    ASSERT_TRUE(package.Open(dir.Win(u"big.rkpag"), true));
    ASSERT_EQ(package.GetPackets().size(), 1u);
    // Compared inside EXPECT_TRUE, which keeps a failure from printing the whole content.
    EXPECT_TRUE(FormatTestsExtract(package, package.GetPackets()[0], dir) == c.content);
  }
}

TEST(VXPackageFormat, SmallAndCompressedKindsAreStoredAndTheRestCompressed) {
  testsupport::TestFolder dir;
  // The limit lies between 256 and 257 bytes, for files and data alike. Above it the last
  // extension decides, in any letter case and as a whole: x.tar.GZ is stored, x.jpgx is
  // compressed. Data has no such rule, but its caller can turn compression off.
  const struct Case {
    const char* what;
    std::u16string name;  // empty: a data packet
    size_t size;
    bool noCompression;
    bool compressed;
  } cases[] = {
      {"an empty file", u"empty.txt", 0, false, false}, {"256 bytes", u"a256.txt", 256, false, false},
      {"257 bytes", u"a257.txt", 257, false, true},     {".jpg", u"photo.jpg", 4000, false, false},
      {".JPG", u"PHOTO.JPG", 4000, false, false},       {".Jpeg", u"photo.Jpeg", 4000, false, false},
      {".png", u"x.png", 4000, false, false},           {".jp2", u"x.jp2", 4000, false, false},
      {".zip", u"x.Zip", 4000, false, false},           {".rar", u"x.rar", 4000, false, false},
      {".gz", u"x.tar.GZ", 4000, false, false},         {".jpgx is not .jpg", u"x.jpgx", 4000, false, true},
      {"no extension", u"README", 4000, false, true},   {"data of 256 bytes", u"", 256, false, false},
      {"data of 257 bytes", u"", 257, false, true},     {"data not to be compressed", u"", 4000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const packagetest::Bytes content = packagetest::Compressible(c.size, 3);
    VXPackage package(nullptr);
    // Replaces the package of the case before; a leftover packet would break the count of one
    // checked below.
    ASSERT_TRUE(package.Create(dir.Win(u"kinds.rkpag"), nullptr, nullptr));
    SPacketHeader header;
    if (c.name.empty()) {
      CRKMemFile data(true, 4096, 4096);
      if (!content.empty()) data.Write(content.data(), static_cast<UINT>(content.size()));
      ASSERT_TRUE(package.AppendData(data, u"record", nullptr, 0, c.noCompression, &header));
    } else {
      // The names are plain ASCII, so they can be narrowed unit by unit.
      dir.Write(std::string(c.name.begin(), c.name.end()), content);
      ASSERT_TRUE(package.AppendFile(dir.Win(c.name).c_str(), nullptr, 0, &header));
    }
    package.Close();
    EXPECT_EQ(header.IsCompressed(), c.compressed);
    EXPECT_EQ(header.ullOriginalSize, c.size);
    // Without compression both sizes must be equal; a compressed size depends on the content and
    // is left to the tests that compare whole streams.
    if (!c.compressed) {
      EXPECT_EQ(header.ullStoredSize, c.size);
    }
    // Holds for both storage forms, as the digest is taken from the original content.
    EXPECT_EQ(FormatTestsHex(header.GetDigestText()), FormatTestsDigest(content));
    ASSERT_TRUE(package.Open(dir.Win(u"kinds.rkpag"), true));
    ASSERT_EQ(package.GetPackets().size(), 1u);
    EXPECT_TRUE(FormatTestsExtract(package, package.GetPackets()[0], dir) == content);
    EXPECT_TRUE(package.Verify());
  }
}

TEST(VXPackageFormat, AnEmptyPacketIsExtractedWithoutWriting) {
  testsupport::TestFolder dir;
  dir.Write("empty.txt", "");
  VXPackage package(nullptr);
  ASSERT_TRUE(package.Create(dir.Win(u"e.rkpag"), nullptr, nullptr));
  ASSERT_TRUE(package.AppendFile(dir.Win(u"empty.txt").c_str(), nullptr, 0, nullptr));
  package.Close();
  ASSERT_TRUE(package.Open(dir.Win(u"e.rkpag"), true));
  ASSERT_EQ(package.GetPackets().size(), 1u);
  const SPacketHeader& packet = package.GetPackets()[0];
  EXPECT_EQ(packet.ullStoredSize, 0u);
  // The well-known MD5 of no bytes: an empty packet carries a real digest and not zeros.
  EXPECT_EQ(FormatTestsHex(packet.GetDigestText()), "d41d8cd98f00b204e9800998ecf8427e");
  // A target open read-only would refuse any write.
  dir.Write("readonly-target.bin", "kept");
  CRKFile target;
  // Opened on existing content, so the test sees both a refused write and a target emptied by
  // mistake.
  target.Open(dir.Win(u"readonly-target.bin"), true, false, 0);
  EXPECT_TRUE(package.GetPacket(packet, &target));
  target.Close();
  EXPECT_EQ(dir.Read("readonly-target.bin"), "kept");
  // Its digest is that of no bytes, so it verifies and restores as an empty file.
  EXPECT_TRUE(package.Verify()) << package.GetErrorCode();
  // A restore has to create the file even though there is nothing to write into it.
  EXPECT_TRUE(package.CopyPacket(packet, dir.Win(u"restored.txt"))) << package.GetErrorCode();
  EXPECT_TRUE(dir.Exists("restored.txt"));
  EXPECT_EQ(dir.Read("restored.txt"), "");
}

TEST(VXPackageFormat, FindPacketComparesTypeAndPathExactly) {
  testsupport::TestFolder dir;
  dir.Write("Photo.txt", "file");
  VXPackage package(nullptr);
  ASSERT_TRUE(package.Create(dir.Win(u"find.rkpag"), nullptr, nullptr));
  const std::u16string path = dir.Win(u"Photo.txt");
  ASSERT_TRUE(package.AppendFile(path.c_str(), nullptr, 0, nullptr));
  CRKMemFile data(true, 4096, 4096);
  data.Write("rec", 3);
  // The record gets the same path as the file, so the type alone tells the two packets apart.
  ASSERT_TRUE(package.AppendData(data, path.c_str(), nullptr, 0, false, nullptr));
  package.Close();
  ASSERT_TRUE(package.Open(dir.Win(u"find.rkpag"), true));
  // A value that is no index here, so the 0 and 1 below must come from the search; they are
  // positions in the order of appending.
  size_t position = 99;
  EXPECT_TRUE(package.FindPacket(path.c_str(), SPacketHeader::eFile, position));
  EXPECT_EQ(position, 0u);
  EXPECT_TRUE(package.FindPacket(path.c_str(), SPacketHeader::eData, position));
  EXPECT_EQ(position, 1u);
  // Set again to show that a failed search leaves the caller's variable alone.
  position = 99;
  // Letter case counts, even though Windows treats both spellings as the same file.
  EXPECT_FALSE(package.FindPacket(dir.Win(u"photo.txt").c_str(), SPacketHeader::eFile, position));
  EXPECT_FALSE(package.FindPacket(dir.Win(u"PHOTO.TXT").c_str(), SPacketHeader::eData, position));
  // The path exists under both types, but 2 is neither eFile nor eData, so nothing matches.
  EXPECT_FALSE(package.FindPacket(path.c_str(), 2, position));
  EXPECT_EQ(position, 99u);
}

TEST(VXPackageFormat, AFailedAppendLeavesThePackageAsLongAsBefore) {
  testsupport::TestFolder dir;
  dir.Write("first.txt", packagetest::Compressible(5000));
  // Longer than one input buffer, so copying it takes several reads.
  dir.Write("source.txt", packagetest::Compressible(3 * VXPackage::kInputBufferSize));
  // The code tells the causes apart: a missing file fails when its details are asked for, a held
  // one when it is opened. A failing read of the source is reported as eWriteError, not as
  // eReadError.
  const struct Case {
    const char* what;
    const char16_t* source;
    DWORD code;
    int fault;  // 0 none, 1 another open holds the source, 2 reads fail
  } cases[] = {
      {"a missing source", u"missing.txt", VXPackage::eFileInfoError, 0},
      {"a source another open holds without sharing", u"source.txt", VXPackage::eSharingViolation, 1},
      {"a source whose reads fail", u"source.txt", VXPackage::eWriteError, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VXPackage package(nullptr);
    ASSERT_TRUE(package.Create(dir.Win(u"fail.rkpag"), nullptr, nullptr));
    ASSERT_TRUE(package.AppendFile(dir.Win(u"first.txt").c_str(), nullptr, 0, nullptr));
    package.Close();
    // The package with one good packet is the state that the failed append must bring back.
    const packagetest::Bytes before = dir.Read("fail.rkpag");
    // Opened for writing, so the append goes behind the existing packet and a failure could harm
    // real content.
    ASSERT_TRUE(package.Open(dir.Win(u"fail.rkpag"), false));
    {
      HANDLE holder = INVALID_HANDLE_VALUE;
      // Share mode 0 makes other opens of the source fail with a sharing violation for as long as
      // this handle lives.
      if (c.fault == 1)
        holder = ::CreateFileW(dir.Win(c.source).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
      // The fault lasts as long as this object. The block ends it before the package is read back,
      // so those reads work again; the optional stays empty in the other cases.
      std::optional<plat::FileReadFaultForTesting> readFault;
      if (c.fault == 2) readFault.emplace();
      EXPECT_FALSE(package.AppendFile(dir.Win(c.source).c_str(), nullptr, 0, nullptr));
      EXPECT_EQ(package.GetErrorCode(), c.code);
      if (holder != INVALID_HANDLE_VALUE) ::CloseHandle(holder);
    }
    // The list in memory must not keep an entry for the failed packet, or it would no longer match
    // the file.
    EXPECT_EQ(package.GetPackets().size(), 1u);
    package.Close();
    // Stronger than comparing lengths: the earlier packet's bytes must be untouched as well.
    EXPECT_TRUE(dir.Read("fail.rkpag") == before);
    ASSERT_TRUE(package.Open(dir.Win(u"fail.rkpag"), true));
    EXPECT_EQ(package.GetPackets().size(), 1u);
    EXPECT_TRUE(package.Verify());
  }
}

}  // namespace
