// Restoring file packets: the bytes and the read-only attribute come back; a
// damaged packet leaves an existing file, and the file a link at the target
// names, exactly as they were; a read-only file becomes read-only only after
// its digest checked; a target that cannot be replaced keeps its bytes; the
// file system's compression is switched on where it has one and only warned
// about where it has none. And a progress hook that answers false stops
// appending, extracting, restoring and verifying with 5.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "src/packandgo/VXPackage.h"
#include "src/packandgo/tests/PackageTestSupport.h"
#include "testsupport/CompressionFlag.h"
#include "testsupport/FileFaults.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"

namespace {

namespace fs = std::filesystem;

// Looks at the entry itself through lstat, so a link is judged by its own mode and not by that of
// the file it names. A missing file answers false as well, so a false result alone does not prove
// that the file is read-only.
bool RestoreTestsWritable(const std::string& posix) {
  struct stat st {};
  return ::lstat(posix.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

// A package in the folder with one packet of the file, and the package's bytes.
packagetest::Bytes RestoreTestsPack(const testsupport::TestFolder& dir, const std::string& name,
                                    const packagetest::Bytes& content, bool readOnly = false) {
  dir.Write(name, content);
  // The write bit goes before the append, because the attributes come from the file as it is when
  // packed.
  if (readOnly) fs::permissions(dir.Posix(name), fs::perms::owner_write, fs::perm_options::remove);
  VXPackage package(nullptr);
  // This helper returns a value, so it cannot use the ASSERT macros, which need a void function. A
  // failed Create is recorded and the code runs on.
  EXPECT_TRUE(package.Create(dir.Win(u"p.rkpag"), nullptr, nullptr));
  EXPECT_TRUE(package.AppendFile(dir.Win(packagetest::Wide(name)).c_str(), nullptr, 0, nullptr));
  package.Close();
  fs::permissions(dir.Posix(name), fs::perms::owner_write, fs::perm_options::add);
  // With the source gone the folder holds only the package, and the callers' exact checks of the
  // folder's entries count on that.
  fs::remove(dir.Posix(name));
  return dir.Read("p.rkpag");
}

// The package with one byte of the first packet's stored data changed.
void RestoreTestsDamage(const testsupport::TestFolder& dir) {
  VXPackage package(nullptr);
  ASSERT_TRUE(package.Open(dir.Win(u"p.rkpag"), true));
  // The fourth stored byte, so the packet must hold at least four. The offset is taken while the
  // package is open; the file is read and rewritten only after it is closed.
  const ULONGLONG at = package.GetPackets()[0].ullDataOffset + 3;
  package.Close();
  packagetest::Bytes bytes = dir.Read("p.rkpag");
  // Flipping one bit always changes the byte and keeps the length, so the layout stays valid and
  // only the content is wrong. A second call on the same package would flip the bit back and undo
  // the damage.
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
  dir.Write("p.rkpag", bytes);
}

// Restores the first packet of the folder's package at target.
bool RestoreTestsCopy(VXPackage& package, const testsupport::TestFolder& dir, const std::u16string& target) {
  // The package stays open on return, so callers can ask it for the error code or copy the packet
  // again. The at(0) below throws when no packet was read, where an index would be undefined.
  EXPECT_TRUE(package.Open(dir.Win(u"p.rkpag"), true));
  const bool restored = package.CopyPacket(package.GetPackets().at(0), target);
  return restored;
}

TEST(VXPackageRestore, RestoresTheBytesAndReplacesAnExistingFile) {
  testsupport::TestFolder dir;
  // One content far smaller than an input buffer, and one of three full buffers and seven bytes
  // more, so that the source does not end on a buffer's edge.
  for (const packagetest::Bytes& content :
       {packagetest::Bytes("short"), packagetest::Compressible(3 * VXPackage::kInputBufferSize + 7)}) {
    RestoreTestsPack(dir, "source.txt", content);
    dir.Write("existing.txt", "the old content");
    VXPackage package(nullptr);
    EXPECT_TRUE(RestoreTestsCopy(package, dir, dir.Win(u"fresh.txt"))) << package.GetErrorCode();
    EXPECT_TRUE(package.CopyPacket(package.GetPackets()[0], dir.Win(u"existing.txt"))) << package.GetErrorCode();
    // Compared inside EXPECT_TRUE, so a mismatch does not print several buffers of content.
    EXPECT_TRUE(dir.Read("fresh.txt") == content);
    EXPECT_TRUE(dir.Read("existing.txt") == content);
    EXPECT_TRUE(RestoreTestsWritable(dir.Posix("fresh.txt")));
    package.Close();
    // The exact list also shows that neither restore left a working file behind.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"existing.txt", "fresh.txt", "p.rkpag"}));
    // The second round has to find this name free again, or it would test a replacement instead of
    // a new file.
    fs::remove(dir.Posix("fresh.txt"));
  }
}

TEST(VXPackageRestore, ADamagedPacketLeavesTheExistingFileAndALinksTargetAlone) {
  testsupport::TestFolder dir;
  RestoreTestsPack(dir, "source.txt", packagetest::Compressible(5000));
  RestoreTestsDamage(dir);
  dir.Write("existing.txt", "precious");
  dir.Write("elsewhere.txt", "the link's target");
  fs::create_symlink(dir.Posix("elsewhere.txt"), dir.Posix("link.txt"));
  VXPackage package(nullptr);
  EXPECT_FALSE(RestoreTestsCopy(package, dir, dir.Win(u"existing.txt")));
  // Which code comes back depends on where the changed bit is noticed: while reading, while
  // unpacking or only when the digest is compared. Each of them counts as a refusal.
  EXPECT_TRUE(package.GetErrorCode() == VXPackage::eChecksumMismatch ||
              package.GetErrorCode() == VXPackage::eCompressionError || package.GetErrorCode() == VXPackage::eReadError)
      << package.GetErrorCode();
  // Uses the package that the failed copy above left open, so this also shows that a further copy
  // can be tried after a failure.
  EXPECT_FALSE(package.CopyPacket(package.GetPackets()[0], dir.Win(u"link.txt")));
  EXPECT_EQ(dir.Read("existing.txt"), "precious");
  EXPECT_TRUE(fs::is_symlink(dir.Posix("link.txt")));
  EXPECT_EQ(dir.Read("elsewhere.txt"), "the link's target");
  package.Close();
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"elsewhere.txt", "existing.txt", "link.txt", "p.rkpag"}));
}

TEST(VXPackageRestore, ALinkAtTheTargetIsReplacedNotTheFileItNames) {
  testsupport::TestFolder dir;
  RestoreTestsPack(dir, "source.txt", "restored bytes");
  dir.Write("elsewhere.txt", "the link's target");
  fs::create_symlink(dir.Posix("elsewhere.txt"), dir.Posix("link.txt"));
  VXPackage package(nullptr);
  EXPECT_TRUE(RestoreTestsCopy(package, dir, dir.Win(u"link.txt"))) << package.GetErrorCode();
  // Reading link.txt would follow a link and show the restored bytes even if they had gone into
  // elsewhere.txt. This check and the one on elsewhere.txt tell the two outcomes apart.
  EXPECT_FALSE(fs::is_symlink(dir.Posix("link.txt")));
  EXPECT_EQ(dir.Read("link.txt"), "restored bytes");
  EXPECT_EQ(dir.Read("elsewhere.txt"), "the link's target");
}

// Looks into the folder while the packet's bytes are written: every file
// there but the package is still writable then.
class RestoreTestsWatchingPackage : public VXPackage {
 public:
  // Only a reference to the folder is kept, so the folder must outlive the package.
  explicit RestoreTestsWatchingPackage(const testsupport::TestFolder& dir) : VXPackage(nullptr), m_dir(dir) {}
  bool OnProgress(int) override {
    for (const std::string& name : m_dir.Entries()) {
      // The package lies in the same folder and is no restored file, so it must not count as one.
      if (name == "p.rkpag") continue;
      ++m_filesSeen;
      if (!RestoreTestsWritable(m_dir.Posix(name))) m_readOnlySeen = true;
    }
    return true;
  }
  // Counts sightings, not distinct files: one file present during two progress calls adds two.
  int m_filesSeen = 0;
  bool m_readOnlySeen = false;

 private:
  const testsupport::TestFolder& m_dir;
};

TEST(VXPackageRestore, AReadOnlyFileBecomesReadOnlyOnlyOnceItsDigestChecked) {
  testsupport::TestFolder dir;
  const packagetest::Bytes content = packagetest::Compressible(2 * VXPackage::kInputBufferSize);
  RestoreTestsPack(dir, "source.txt", content, true);
  {
    // The inner block ends this package before the file is damaged and opened again further down.
    RestoreTestsWatchingPackage package(dir);
    ASSERT_TRUE(package.Open(dir.Win(u"p.rkpag"), true));
    EXPECT_TRUE(package.GetPackets()[0].dwAttributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(package.CopyPacket(package.GetPackets()[0], dir.Win(u"restored.txt"))) << package.GetErrorCode();
    // Without at least one sighting the next check would pass without having looked at anything.
    EXPECT_GT(package.m_filesSeen, 0);
    EXPECT_FALSE(package.m_readOnlySeen);
  }
  EXPECT_TRUE(dir.Read("restored.txt") == content);
  EXPECT_FALSE(RestoreTestsWritable(dir.Posix("restored.txt")));
  // The same fact asked through the Win32 layer, which has to report the missing write bit as the
  // read-only attribute.
  EXPECT_EQ(::GetFileAttributesW(dir.Win(u"restored.txt").c_str()) & FILE_ATTRIBUTE_READONLY,
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));

  // A damaged read-only packet leaves no file behind, read-only or not.
  RestoreTestsDamage(dir);
  VXPackage package(nullptr);
  EXPECT_FALSE(RestoreTestsCopy(package, dir, dir.Win(u"again.txt")));
  package.Close();
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"p.rkpag", "restored.txt"}));
}

TEST(VXPackageRestore, ATargetThatCannotBeReplacedKeepsItsBytes) {
  testsupport::TestFolder dir;
  RestoreTestsPack(dir, "source.txt", "new bytes");
  dir.Write("readonly.txt", "kept");
  fs::permissions(dir.Posix("readonly.txt"), fs::perms::owner_write, fs::perm_options::remove);
  fs::create_directory(dir.Posix("closed"));
  dir.Write("closed/inside.txt", "kept too");
  // Comes after inside.txt is written, since a folder without write permission takes no new
  // entries.
  fs::permissions(dir.Posix("closed"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  dir.Write("held.txt", "held");
  // Each case names a target, the error code expected for it and the bytes that must survive. An
  // empty relative path marks the case that has no file to compare.
  const struct Case {
    const char* what;
    std::u16string target;
    std::string relative;
    packagetest::Bytes kept;
    DWORD code;
  } cases[] = {
      {"a read-only file", dir.Win(u"readonly.txt"), "readonly.txt", "kept", VXPackage::eAccessDenied},
      {"a file in a folder that may not be written", dir.Win(u"closed\\inside.txt"), "closed/inside.txt", "kept too",
       VXPackage::eAccessDenied},
      {"a file another open holds without sharing", dir.Win(u"held.txt"), "held.txt", "held",
       VXPackage::eSharingViolation},
      {"a file in a missing folder", dir.Win(u"missing\\x.txt"), "", "", VXPackage::eCreateError},
  };
  // The first two cases rest on permission bits, which Linux does not enforce against a privileged
  // process. The object has to live until the loop is done.
  testsupport::ScopedPermissionChecks asAnyUser;
  // A share mode of 0 refuses any other open while this handle lives, so it must stay open until
  // the loop has run.
  const HANDLE holder = ::CreateFileW(dir.Win(u"held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  VXPackage package(nullptr);
  ASSERT_TRUE(package.Open(dir.Win(u"p.rkpag"), true));
  for (const Case& c : cases) {
    EXPECT_FALSE(package.CopyPacket(package.GetPackets()[0], c.target)) << c.what;
    EXPECT_EQ(package.GetErrorCode(), c.code) << c.what;
    if (!c.relative.empty()) {
      EXPECT_EQ(dir.Read(c.relative), c.kept) << c.what;
    }
  }
  ::CloseHandle(holder);
  package.Close();
  // No folder named missing appears, so a restore does not create the target's parent, and no
  // failed case leaves a working file.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"closed", "held.txt", "p.rkpag", "readonly.txt"}));
}

// The package's first packet given the attributes (the layer reports no compression of its own).
void RestoreTestsSetAttributes(const testsupport::TestFolder& dir, DWORD attributes) {
  packagetest::Bytes bytes = dir.Read("p.rkpag");
  // The first packet's header follows the package header directly, and its attributes are the four
  // bytes at offset 30. The new value must be four bytes too, or everything behind it would shift.
  bytes.replace(SPackageHeader::kSize + 30, 4, packagetest::U32(attributes));
  dir.Write("p.rkpag", bytes);
}

packagetest::Bytes RestoreTestsLog(const testsupport::TestFolder& dir) {
  return testsupport::LogTextOf(dir.Read("restore.log"));
}

// Searching on from one past the last hit keeps the loop moving. The log is read afresh at each
// call and the count covers all of it, so callers compare totals.
size_t RestoreTestsWarnings(const testsupport::TestFolder& dir) {
  const packagetest::Bytes log = RestoreTestsLog(dir);
  size_t count = 0;
  for (size_t at = log.find("Failed to enable file system compression for file "); at != packagetest::Bytes::npos;
       at = log.find("Failed to enable file system compression for file ", at + 1))
    ++count;
  return count;
}

TEST(VXPackageRestore, CompressionIsSwitchedOnWhereTheFileSystemHasItAndOnlyWarnedAboutElsewhere) {
  testsupport::TestFolder dir;
  RestoreTestsPack(dir, "source.txt", "compress me");
  RestoreTestsSetAttributes(dir, FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ARCHIVE);
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(dir.Win(u"restore.log"), 999999));
  VXPackage package(&log);
  ASSERT_TRUE(package.Open(dir.Win(u"p.rkpag"), true));
  EXPECT_TRUE(package.CopyPacket(package.GetPackets()[0], dir.Win(u"here.txt"))) << package.GetErrorCode();
  EXPECT_EQ(dir.Read("here.txt"), "compress me");
  // The log is still open here, so it is flushed before its file is read.
  log.Flush();
  const size_t warnings = RestoreTestsWarnings(dir);
  // Where the file system keeps the flag the restored file carries it; else the restore said it could not.
  if (testsupport::KeepsCompressionFlag(dir.Posix().string())) {
    EXPECT_EQ(testsupport::CompressionFlag(dir.Posix("here.txt")), true);
    EXPECT_EQ(warnings, 0u);
  } else {
    EXPECT_EQ(warnings, 1u);
  }

  struct statfs shmStatus {};
  // This part runs only where the mount exists, has the expected type and can be written to;
  // elsewhere it is skipped without a failure.
  if (::statfs("/dev/shm", &shmStatus) == 0 && shmStatus.f_type == 0x01021994 && ::access("/dev/shm", W_OK) == 0) {
    // tmpfs keeps no compression flag: the file is restored all the same, with a warning.
    testsupport::TestFolder shm("/dev/shm");
    EXPECT_TRUE(package.CopyPacket(package.GetPackets()[0], shm.Win(u"there.txt"))) << package.GetErrorCode();
    EXPECT_EQ(shm.Read("there.txt"), "compress me");
    log.Flush();
    // The log goes on from the first restore, so the total grows by one: from 0 to 1 where the
    // folder keeps the flag, from 1 to 2 where it does not.
    EXPECT_EQ(RestoreTestsWarnings(dir), warnings + 1);
    EXPECT_EQ(shm.Entries(), std::vector<std::string>{"there.txt"});
  }
  package.Close();
  log.Close();
}

TEST(VXPackageRestore, AProgressHookAnsweringFalseStopsWith5) {
  testsupport::TestFolder dir;
  // Stored data of several chunks: progress comes after each.
  const packagetest::Bytes content = packagetest::Incompressible(3 * VXPackage::kInputBufferSize);
  RestoreTestsPack(dir, "source.txt", content);
  const packagetest::Bytes before = dir.Read("p.rkpag");

  // Appending data reports every chunk; the package is cut back.
  {
    // The hook refuses at its second call. A call count of exactly 2 below shows that the work
    // stopped there and did not ask again.
    packagetest::StoppingPackage package(2);
    ASSERT_TRUE(package.Open(dir.Win(u"p.rkpag"), false));
    CRKMemFile data(true, 4096, 4096);
    data.Write(content.data(), static_cast<UINT>(content.size()));
    EXPECT_FALSE(package.AppendData(data, u"record", nullptr, 0, false, nullptr));
    EXPECT_EQ(package.GetErrorCode(), VXPackage::eStopped);
    EXPECT_EQ(package.Calls(), 2);
    EXPECT_EQ(package.GetPackets().size(), 1u);
  }
  // Compared after the block has destroyed the package, so whatever closing it does to the file is
  // covered too.
  EXPECT_TRUE(dir.Read("p.rkpag") == before);

  // The lambdas capture nothing, which lets them convert to the plain function pointer in run. For
  // verifying, the packet's own report is call 1, so a stop at 3 falls among the chunk reports.
  const struct Case {
    const char* what;
    int stopAt;
    bool (*run)(VXPackage&, const testsupport::TestFolder&);
  } cases[] = {
      {"extracting", 2,
       [](VXPackage& p, const testsupport::TestFolder&) { return p.GetPacket(p.GetPackets()[0], nullptr); }},
      {"restoring", 2,
       [](VXPackage& p, const testsupport::TestFolder& d) { return p.CopyPacket(p.GetPackets()[0], d.Win(u"r.txt")); }},
      {"verifying, at the packet", 1, [](VXPackage& p, const testsupport::TestFolder&) { return p.Verify(); }},
      {"verifying, inside the packet", 3, [](VXPackage& p, const testsupport::TestFolder&) { return p.Verify(); }},
  };
  for (const Case& c : cases) {
    packagetest::StoppingPackage package(c.stopAt);
    ASSERT_TRUE(package.Open(dir.Win(u"p.rkpag"), true)) << c.what;
    EXPECT_FALSE(c.run(package, dir)) << c.what;
    EXPECT_EQ(package.GetErrorCode(), VXPackage::eStopped) << c.what;
    EXPECT_EQ(package.Calls(), c.stopAt) << c.what;
  }
  // The stopped restore must leave neither r.txt nor a partial file under another name.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"p.rkpag"});
}

// Records what the hooks are told.
class RestoreTestsRecordingPackage : public VXPackage {
 public:
  RestoreTestsRecordingPackage() : VXPackage(nullptr) {}
  bool OnProgress(int percent) override {
    m_progress.push_back(percent);
    return true;
  }
  bool OnPacket(int percent, const SPacketHeader& packet) override {
    m_packets.push_back(percent);
    m_paths.push_back(packet.strPath);
    return true;
  }
  // Packet and chunk reports go into separate lists, so their order relative to each other is not
  // recorded.
  std::vector<int> m_progress, m_packets;
  std::vector<CString> m_paths;
};

TEST(VXPackageRestore, VerifyingReportsEachPacketsShareAndEachChunk) {
  testsupport::TestFolder dir;
  dir.Write("one.txt", "1");
  dir.Write("two.bin", packagetest::Incompressible(2 * VXPackage::kInputBufferSize + 10));
  dir.Write("three.txt", packagetest::Compressible(1000));
  {
    VXPackage package(nullptr);
    ASSERT_TRUE(package.Create(dir.Win(u"p.rkpag"), nullptr, nullptr));
    for (const char16_t* name : {u"one.txt", u"two.bin", u"three.txt"})
      ASSERT_TRUE(package.AppendFile(dir.Win(name).c_str(), nullptr, 0, nullptr));
  }
  RestoreTestsRecordingPackage package;
  ASSERT_TRUE(package.Open(dir.Win(u"p.rkpag"), true));
  ASSERT_TRUE(package.Verify());
  // The share is reported before each packet as index * 100 / 3 in whole numbers: 0, 100 / 3 = 33
  // and 200 / 3 = 66. A value of 100 does not occur here.
  EXPECT_EQ(package.m_packets, (std::vector<int>{0, 33, 66}));
  EXPECT_EQ(package.m_paths, (std::vector<CString>{dir.Win(u"one.txt").c_str(), dir.Win(u"two.bin").c_str(),
                                                   dir.Win(u"three.txt").c_str()}));
  // The share of each packet's stored bytes consumed after each of its chunks.
  std::vector<int> expected = {100};
  // The stored size is read from the package, because it need not equal the size of the source
  // file.
  const ULONGLONG stored = package.GetPackets()[1].ullStoredSize;
  for (ULONGLONG consumed = 0; consumed < stored;) {
    consumed = std::min<ULONGLONG>(consumed + VXPackage::kInputBufferSize, stored);
    // Multiplying before dividing matters in integer arithmetic, as consumed / stored would be 0
    // until the end. With a buffer of 1000 and 2010 stored bytes the steps would be 49, 99 and
    // 100.
    expected.push_back(static_cast<int>(consumed * 100 / stored));
  }
  expected.push_back(100);
  // The two small packets give one entry each, so more than four entries means that the middle
  // packet took at least three chunks.
  EXPECT_GT(expected.size(), 4u);
  EXPECT_EQ(package.m_progress, expected);
}

}  // namespace
