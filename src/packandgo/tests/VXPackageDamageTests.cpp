// Damaged and cut packages are recognised before anything is written from
// them: a package cut at any byte opens only at a packet boundary (with the
// packets before the cut), a flipped byte in a packet's stored data fails its
// extraction, its verification and its restore, bad magics and lengths that
// reach past the file fail Open, and a packet that inflates far beyond its
// original size stops within one output piece, and a packet whose sizes,
// data and digest disagree (an empty one above all) fails every check and
// leaves an existing target as it was. All of it in a process whose
// address space is bounded: a reader that allocated what a damaged length
// claims would fail there at once.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/RKCompressor.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "src/packandgo/VXPackage.h"
#include "src/packandgo/tests/PackageTestSupport.h"
#include "testsupport/AddressSpaceLimit.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/TestFolder.h"

namespace {

// A package of three packets: a stored file, a compressed file and a
// compressed data record; the boundaries are the offsets where each packet begins.
struct DamageTestsPackage {
  // The whole file as written, from which the tests make their cut and altered copies.
  packagetest::Bytes bytes;
  // Taken from a reopened package, because appending leaves ullDataOffset at 0 and the tests need
  // the real offsets.
  std::vector<SPacketHeader> packets;
  // Holds one entry more than there are packets: entry 0 is where the first packet begins, and
  // entry i is both the end of packet i - 1 and the start of packet i.
  std::vector<size_t> boundaries;  // after the package header, after each packet
};

// Builds the sample through the real writer. Its checks are EXPECT rather than ASSERT because a
// fatal assertion needs a function returning void; callers therefore assert the packet count
// themselves before they index.
DamageTestsPackage DamageTestsBuild(const testsupport::TestFolder& dir) {
  // Short enough to stay below the writer's limit for compression, while the 3000 and 600 bytes
  // that follow are above it. That gives the sample both storage forms.
  dir.Write("stored.txt", "forty bytes of a file kept as it is....");
  dir.Write("deflated.txt", packagetest::Compressible(3000));
  CRKMemFile record(true, 4096, 4096);
  const packagetest::Bytes recordBytes = packagetest::Compressible(600, 9);
  record.Write(recordBytes.data(), static_cast<UINT>(recordBytes.size()));
  DamageTestsPackage built;
  VXPackage package(nullptr);
  EXPECT_TRUE(package.Create(dir.Win(u"three.rkpag"), u"creator", nullptr));
  EXPECT_TRUE(package.AppendFile(dir.Win(u"stored.txt").c_str(), nullptr, 1, nullptr));
  EXPECT_TRUE(package.AppendFile(dir.Win(u"deflated.txt").c_str(), nullptr, 2, nullptr));
  EXPECT_TRUE(package.AppendData(record, u"record", nullptr, 0, false, nullptr));
  package.Close();
  // Opening again reads the headers back from the file, which is what fills in the data offsets
  // used for the boundaries.
  EXPECT_TRUE(package.Open(dir.Win(u"three.rkpag"), true));
  built.packets = package.GetPackets();
  built.bytes = dir.Read("three.rkpag");
  built.boundaries.push_back(SPackageHeader::kSize);
  // A packet's data follows its header directly and the next packet follows the data, so offset
  // plus stored size is the next boundary.
  for (const SPacketHeader& p : built.packets) built.boundaries.push_back(p.ullDataOffset + p.ullStoredSize);
  return built;
}

TEST(VXPackageDamage, APackageCutAtAnyByteOpensOnlyAtAPacketBoundary) {
  // The address-space limit holds for a whole process, so the body runs only where InFreshProcess
  // returns true and the other tests keep their memory.
  if (!testsupport::InFreshProcess()) return;
  testsupport::LimitAddressSpace();
  testsupport::TestFolder dir;
  const DamageTestsPackage built = DamageTestsBuild(dir);
  ASSERT_EQ(built.packets.size(), 3u);
  // Nothing follows the last packet. The last boundary is thus the full file, a length the loop
  // below does not reach.
  ASSERT_EQ(built.boundaries.back(), built.bytes.size());
  // Which of the three codes comes back depends on what the cut hits: the package header, a packet
  // header or the stored data.
  const std::set<DWORD> damaged = {VXPackage::eNotAPackage, VXPackage::eBadPacketHeader, VXPackage::eReadError};
  // One reader serves all the cuts, so an Open must also clear the packets and the error code left
  // by the one before.
  VXPackage package(nullptr);
  for (size_t cut = 0; cut < built.bytes.size(); ++cut) {
    dir.Write("cut.rkpag", built.bytes.substr(0, cut));
    const bool opened = package.Open(dir.Win(u"cut.rkpag"), true);
    // Finds the boundary that equals the cut; its index is also the number of whole packets in
    // front of it. A cut at boundaries[0] gives 0 packets, one at boundaries[2] gives 2, and a cut
    // elsewhere leaves 3, meaning that Open must fail.
    size_t before = 0;
    while (before < 3 && built.boundaries[before] != cut) ++before;
    if (before < 3) {
      ASSERT_TRUE(opened) << "cut at " << cut << ": " << package.GetErrorCode();
      ASSERT_EQ(package.GetPackets().size(), before) << "cut at " << cut;
      // A package cut down to its header has no packets and still verifies.
      EXPECT_TRUE(package.Verify()) << "cut at " << cut;
    } else {
      ASSERT_FALSE(opened) << "cut at " << cut;
      ASSERT_TRUE(damaged.count(package.GetErrorCode())) << "cut at " << cut << ": " << package.GetErrorCode();
      // Packets read before the damage was met must not stay in the list after a failed Open.
      ASSERT_TRUE(package.GetPackets().empty()) << "cut at " << cut;
      // The stream is closed: nothing can be extracted from it.
      EXPECT_FALSE(package.Verify());
    }
    package.Close();
  }
}

TEST(VXPackageDamage, AFlippedStoredByteFailsExtractionVerificationAndRestore) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::LimitAddressSpace();
  testsupport::TestFolder dir;
  const DamageTestsPackage built = DamageTestsBuild(dir);
  ASSERT_EQ(built.packets.size(), 3u);
  for (size_t index = 0; index < built.packets.size(); ++index) {
    const SPacketHeader& original = built.packets[index];
    // A changed byte in a zlib stream can break the decoding, give a wrong length or decode to
    // other bytes, so three codes are possible. In a stored packet the length stays right and the
    // digest alone shows the change.
    const std::set<DWORD> expected =
        original.IsCompressed()
            ? std::set<DWORD>{VXPackage::eCompressionError, VXPackage::eReadError, VXPackage::eChecksumMismatch}
            : std::set<DWORD>{VXPackage::eChecksumMismatch};
    for (ULONGLONG at = 0; at < original.ullStoredSize; ++at) {
      const std::string where = "packet " + std::to_string(index) + ", stored byte " + std::to_string(at);
      packagetest::Bytes flipped = built.bytes;
      // XOR with a nonzero value changes the byte whatever it was, and the file keeps its length.
      flipped[original.ullDataOffset + at] = static_cast<char>(flipped[original.ullDataOffset + at] ^ 0x5A);
      dir.Write("flipped.rkpag", flipped);
      VXPackage package(nullptr);
      // Open reads headers and checks that the data fits, but not the digests, so this damage
      // shows up only when the packet is read.
      ASSERT_TRUE(package.Open(dir.Win(u"flipped.rkpag"), true)) << where;
      const SPacketHeader& packet = package.GetPackets()[index];
      // With no target the packet is read and checked without being written anywhere.
      EXPECT_FALSE(package.GetPacket(packet, nullptr)) << where;
      EXPECT_TRUE(expected.count(package.GetErrorCode())) << where << ": " << package.GetErrorCode();
      EXPECT_FALSE(package.Verify()) << where;
      EXPECT_TRUE(expected.count(package.GetErrorCode())) << where << ": " << package.GetErrorCode();
      // The error text names the failing packet by its stored path; for the data record that is
      // "record".
      EXPECT_EQ(package.GetErrorText(), original.strPath) << where;
      // The restore goes to a name that does not exist yet, so a file left by a failed attempt
      // would show at once.
      EXPECT_FALSE(package.CopyPacket(packet, dir.Win(u"restored.bin"))) << where;
      EXPECT_TRUE(expected.count(package.GetErrorCode())) << where << ": " << package.GetErrorCode();
      EXPECT_FALSE(dir.Exists("restored.bin")) << where;
      // The other packets still check out.
      for (size_t other = 0; other < built.packets.size(); ++other) {
        // Reading these after the failures also shows that an error does not stick to the reader:
        // a later GetPacket on a sound packet succeeds.
        if (other != index) {
          EXPECT_TRUE(package.GetPacket(package.GetPackets()[other], nullptr)) << where;
        }
      }
    }
  }
  // Nothing was left beside the targets.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"deflated.txt", "flipped.rkpag", "stored.txt", "three.rkpag"}));
}

// The bytes of a package with one packet whose header the case builds.
packagetest::Bytes DamageTestsOnePacket(const packagetest::Bytes& packetHeaderAndData) {
  // A folder of its own keeps this helper's file out of the caller's folder. The package header
  // comes from the real writer, so whatever Open rejects lies in the packet appended to it.
  testsupport::TestFolder dir;
  VXPackage package(nullptr);
  EXPECT_TRUE(package.Create(dir.Win(u"h.rkpag"), nullptr, nullptr));
  package.Close();
  return dir.Read("h.rkpag") + packetHeaderAndData;
}

// A packet header of the format, with texts given in their stored form.
packagetest::Bytes DamageTestsPacketHeader(uint32_t magic, const packagetest::Bytes& name,
                                           const packagetest::Bytes& path, uint64_t stored) {
  // The fields in order are magic, version, type, flags, original size, stored size, attributes
  // and digest, 50 bytes together, then name, kind, path and date. One value fills both sizes.
  // Name and path go in raw with their length prefix, which lets a case state a length that its
  // bytes do not match.
  return packagetest::U32(magic) + packagetest::U16(1) + packagetest::U32(0) + packagetest::U32(0) +
         packagetest::U64(stored) + packagetest::U64(stored) + packagetest::U32(0x80) + packagetest::Bytes(16, '\0') +
         name + packagetest::U64(0) + path + packagetest::F64(0);
}

TEST(VXPackageDamage, BadMagicsAndLengthsFailOpen) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::LimitAddressSpace();
  testsupport::TestFolder dir;
  const DamageTestsPackage built = DamageTestsBuild(dir);
  const packagetest::Bytes empty = packagetest::Text(u"");
  const packagetest::Bytes path = packagetest::Text(u"C:\\a.txt");
  packagetest::Bytes badPackageMagic = built.bytes;
  badPackageMagic[0] = '\xF2';
  packagetest::Bytes badSecondMagic = built.bytes;
  // boundaries[1] is where the second packet starts, so this changes the second byte of its magic.
  // The first packet is intact, yet Open must fail and report no packets at all.
  badSecondMagic[built.boundaries[1] + 1] = '\0';
  // A text is 0xFFFFFFFF, a count of UTF-16 code units and the units; without that mark the first
  // number counts 8-bit characters. The path of 32,768 units comes with its full 65,536 bytes, so
  // the length itself is refused there and not a missing end. The last case claims the largest
  // signed 64-bit size, to which a signed sum with the data offset would overflow.
  const struct Case {
    const char* what;
    packagetest::Bytes bytes;
    DWORD code;
  } cases[] = {
      {"a package whose first bytes are not F1 F1 00 00", badPackageMagic, VXPackage::eNotAPackage},
      {"a second packet with another magic", badSecondMagic, VXPackage::eBadPacketHeader},
      {"a path of 0x7FFFFFFF code units",
       DamageTestsOnePacket(DamageTestsPacketHeader(kPackageMagic, empty,
                                                    packagetest::U32(0xFFFFFFFF) + packagetest::U32(0x7FFFFFFF), 0)),
       VXPackage::eBadPacketHeader},
      {"a name of 0x7FFFFFFF code units",
       DamageTestsOnePacket(DamageTestsPacketHeader(
           kPackageMagic, packagetest::U32(0xFFFFFFFF) + packagetest::U32(0x7FFFFFFF), path, 0)),
       VXPackage::eBadPacketHeader},
      {"a path of 32,768 code units",
       DamageTestsOnePacket(DamageTestsPacketHeader(
           kPackageMagic, empty,
           packagetest::U32(0xFFFFFFFF) + packagetest::U32(32768) + packagetest::Bytes(65536, 'a'), 0)),
       VXPackage::eBadPacketHeader},
      {"an 8-bit path of 0x7FFFFFF0 bytes",
       DamageTestsOnePacket(DamageTestsPacketHeader(kPackageMagic, empty, packagetest::U32(0x7FFFFFF0), 0)),
       VXPackage::eBadPacketHeader},
      {"a path that reaches past the end",
       DamageTestsOnePacket(
           DamageTestsPacketHeader(kPackageMagic, empty, packagetest::U32(0xFFFFFFFF) + packagetest::U32(100), 0)),
       VXPackage::eBadPacketHeader},
      {"stored data that ends behind the end of the file",
       DamageTestsOnePacket(DamageTestsPacketHeader(kPackageMagic, empty, path, 0x7FFFFFFFFFFFFFFFull) + "abc"),
       VXPackage::eReadError},
  };
  for (const Case& c : cases) {
    dir.Write("bad.rkpag", c.bytes);
    VXPackage package(nullptr);
    EXPECT_FALSE(package.Open(dir.Win(u"bad.rkpag"), true)) << c.what;
    EXPECT_EQ(package.GetErrorCode(), c.code) << c.what;
    EXPECT_TRUE(package.GetPackets().empty()) << c.what;
  }

  // The older 8-bit form of a text is read.
  dir.Write("old.rkpag", DamageTestsOnePacket(DamageTestsPacketHeader(kPackageMagic, packagetest::U32(0),
                                                                      packagetest::U32(8) + "C:\\a.txt", 0)));
  // Here the path is the plain count 8 followed by eight 8-bit characters, and the name is a count
  // of 0. Both must arrive as ordinary wide texts.
  VXPackage package(nullptr);
  ASSERT_TRUE(package.Open(dir.Win(u"old.rkpag"), true)) << package.GetErrorCode();
  ASSERT_EQ(package.GetPackets().size(), 1u);
  EXPECT_EQ(package.GetPackets()[0].strPath, CString(u"C:\\a.txt"));
}

// The first stored bytes of a zlib stream of far more zeros than the packet claims.
packagetest::Bytes DamageTestsBombStart(size_t storedBytes) {
  // Compresses a megabyte of zeros per round until enough output exists, without finishing the
  // stream. A round may yield nothing while zlib still holds data back, hence the loop on the
  // output's size rather than a fixed number of rounds.
  CRKCompressor compressor;
  EXPECT_EQ(compressor.CompressBegin(false), CRKCompressor::eSuccess);
  std::vector<BYTE> zeros(1 << 20, 0), out(1 << 16);
  packagetest::Bytes stream;
  while (stream.size() < storedBytes) {
    // Goes in as the room in the buffer and comes back as the bytes written, so it must be set
    // again before each call.
    UINT produced = static_cast<UINT>(out.size());
    const BYTE* next = nullptr;
    UINT remaining = 0;
    compressor.CompressNext(zeros.data(), static_cast<UINT>(zeros.size()), out.data(), produced, next, remaining,
                            false);
    stream.append(reinterpret_cast<const char*>(out.data()), produced);
  }
  // Cuts the stream to the exact length asked for, which leaves it without an end.
  return stream.substr(0, storedBytes);
}

TEST(VXPackageDamage, APacketThatInflatesFarBeyondItsSizeStopsWithinOnePiece) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::LimitAddressSpace();
  testsupport::TestFolder dir;
  const packagetest::Bytes stored = DamageTestsBombStart(1024);
  // The helper writes 1024 as both sizes and leaves the flags at 0; the two replacements that
  // follow turn this into a compressed packet with a false original size.
  packagetest::Bytes header =
      DamageTestsPacketHeader(kPackageMagic, packagetest::Text(u""), packagetest::Text(u"C:\\bomb.bin"), stored.size());
  // The flags begin at byte 10, after 4 bytes of magic, 2 of version and 4 of type; the original
  // size follows them at 14.
  header.replace(10, 4, packagetest::U32(SPacketHeader::kCompressed));
  header.replace(14, 8, packagetest::U64(1000));  // the original size it claims
  dir.Write("bomb.rkpag", DamageTestsOnePacket(header + stored));
  VXPackage package(nullptr);
  // Open succeeds, since the false size can be found out only by inflating the data.
  ASSERT_TRUE(package.Open(dir.Win(u"bomb.rkpag"), true));
  ASSERT_EQ(package.GetPackets().size(), 1u);
  const SPacketHeader& packet = package.GetPackets()[0];
  CRKFile target;
  target.Create(dir.Win(u"bomb.out"), false, 0, 0);
  EXPECT_FALSE(package.GetPacket(packet, &target));
  EXPECT_EQ(package.GetErrorCode(), VXPackage::eReadError);
  target.Close();
  // Some output may have been written before the excess was noticed, but no more than the claimed
  // 1000 bytes, although the stored kilobyte stands for far more.
  EXPECT_LE(dir.Read("bomb.out").size(), 1000u);
  EXPECT_FALSE(package.Verify());
  EXPECT_EQ(package.GetErrorCode(), VXPackage::eReadError);
  EXPECT_FALSE(package.CopyPacket(packet, dir.Win(u"bomb.bin")));
  EXPECT_EQ(package.GetErrorCode(), VXPackage::eReadError);
  EXPECT_FALSE(dir.Exists("bomb.bin"));
}

// The writer's package of one stored file "hello", and where its packet's
// fields lie in the file.
struct DamageTestsHello {
  packagetest::Bytes bytes;
  // The sole packet starts right behind the package header; the offsets below are counted from
  // here.
  size_t packet = SPackageHeader::kSize;
  size_t flags() const { return packet + 10; }
  size_t original() const { return packet + 14; }
  size_t stored() const { return packet + 22; }
  // The stored size at 22 takes 8 bytes and the attributes 4, which puts the 16-byte digest at 34.
  size_t digest() const { return packet + 34; }
};

// Five bytes are too few to be compressed, so the file ends with the literal text "hello", which
// the cases rely on.
DamageTestsHello DamageTestsBuildHello(const testsupport::TestFolder& dir) {
  dir.Write("hello.txt", "hello");
  VXPackage package(nullptr);
  EXPECT_TRUE(package.Create(dir.Win(u"hello.rkpag"), nullptr, nullptr));
  EXPECT_TRUE(package.AppendFile(dir.Win(u"hello.txt").c_str(), nullptr, 1, nullptr));
  package.Close();
  DamageTestsHello hello;
  hello.bytes = dir.Read("hello.rkpag");
  return hello;
}

TEST(VXPackageDamage, APacketWhoseSizesDataAndDigestDisagreeFailsAndLeavesTheTarget) {
  testsupport::TestFolder dir;
  const DamageTestsHello hello = DamageTestsBuildHello(dir);
  // The same packet with nothing stored: its stored size 0 and the data gone.
  auto emptied = [&](const packagetest::Bytes& digest) {
    // Drops the five data bytes and sets both sizes to 0, so the file's length still agrees with
    // its header and Open accepts it. Just the digest is left to disagree.
    packagetest::Bytes bytes = hello.bytes.substr(0, hello.bytes.size() - 5);
    bytes.replace(hello.original(), 8, packagetest::U64(0));
    bytes.replace(hello.stored(), 8, packagetest::U64(0));
    bytes.replace(hello.digest(), 16, digest);
    return bytes;
  };
  // Overwrites a field with one of the same width, so the fields behind it keep their offsets.
  auto with = [&](size_t at, const packagetest::Bytes& field) {
    packagetest::Bytes bytes = hello.bytes;
    bytes.replace(at, field.size(), field);
    return bytes;
  };
  // A stored packet needs equal sizes, so 0, 4 and 6 over five bytes are all read errors. Marked
  // as compressed, "hello" is no zlib stream and fails in decoding. An empty packet must carry the
  // MD5 of no bytes, which neither the digest of "hello" nor sixteen zeros is.
  const struct Case {
    const char* what;
    packagetest::Bytes bytes;
    DWORD code;
  } cases[] = {
      {"original size 0 over the stored bytes and digest of \"hello\"", with(hello.original(), packagetest::U64(0)),
       VXPackage::eReadError},
      {"original size 4 of 5 stored bytes", with(hello.original(), packagetest::U64(4)), VXPackage::eReadError},
      {"original size 6 of 5 stored bytes", with(hello.original(), packagetest::U64(6)), VXPackage::eReadError},
      {"original size 0 of a compressed packet", with(hello.original(), packagetest::U64(0)).replace(
           hello.flags(), 4, packagetest::U32(SPacketHeader::kCompressed)),
       VXPackage::eCompressionError},
      {"nothing stored under the digest of \"hello\"", emptied(hello.bytes.substr(hello.digest(), 16)),
       VXPackage::eChecksumMismatch},
      {"nothing stored under a digest of zeros", emptied(packagetest::Bytes(16, '\0')), VXPackage::eChecksumMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("bad.rkpag", c.bytes);
    // Written anew for each case, so a restore that replaced it in one case could not hide behind
    // another.
    dir.Write("target.txt", "OLD CONTENT");
    VXPackage package(nullptr);
    ASSERT_TRUE(package.Open(dir.Win(u"bad.rkpag"), true)) << package.GetErrorCode();
    ASSERT_EQ(package.GetPackets().size(), 1u);
    const SPacketHeader& packet = package.GetPackets()[0];
    EXPECT_FALSE(package.GetPacket(packet, nullptr));
    EXPECT_EQ(package.GetErrorCode(), c.code);
    EXPECT_FALSE(package.Verify());
    EXPECT_EQ(package.GetErrorCode(), c.code);
    // The text names the packet's own path, the file it was made from, and not the restore target.
    EXPECT_EQ(package.GetErrorText(), CString(dir.Win(u"hello.txt").c_str()));
    EXPECT_FALSE(package.CopyPacket(packet, dir.Win(u"target.txt")));
    EXPECT_EQ(package.GetErrorCode(), c.code);
    // A restore that wrote straight into the target would have lost the old content before the
    // check failed.
    EXPECT_EQ(dir.Read("target.txt"), "OLD CONTENT");
    // The exact list also shows that the failed restore left no extra file in the folder.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"bad.rkpag", "hello.rkpag", "hello.txt", "target.txt"}));
  }
}

}  // namespace
