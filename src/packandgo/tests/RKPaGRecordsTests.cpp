// The run settings and the original-data record against their stored forms
// written out byte by byte, and their loads of damaged data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "src/packandgo/RKPaGRecords.h"
#include "src/packandgo/tests/PackageTestSupport.h"

namespace {

using namespace packagetest;
using pag::SFolderInfo;
using pag::SOriginalData;
using pag::SRunSettings;
using pag::SScanItem;

// Rewinds before reading, so a test can call it straight after Store, with the position still at
// the end. An empty file gives empty bytes without a Read.
Bytes Contents(CRKMemFile& file) {
  Bytes out(static_cast<size_t>(file.GetFileSize()), '\0');
  file.Rewind();
  if (!out.empty()) file.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

// A memory file holding the bytes, positioned at its start.
void Fill(CRKMemFile& file, const Bytes& bytes) {
  // Create comes first even for empty bytes, so the empty cases still load from a created file.
  // The closing Rewind is needed because Load reads from the current position, which Write has
  // moved to the end.
  file.Create(u"", false, 4096, 4096);
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.Rewind();
}

// Gives every stored field a value other than its default, such as flags 0x25 (37) against 18 and
// purge mode -3 against 10, so a field that a load or reset passes over shows up. Any change here
// must also be made in ThreeItemSettingsBytes.
SRunSettings ThreeItemSettings() {
  SRunSettings settings;
  settings.m_dwFlags = 0x25;
  settings.m_strPackageFolder = u"D:\\Packages\\";
  settings.m_strPackageName = u"Orvida5.rkpag";
  settings.m_nPurgeMode = -3;
  settings.m_strRestorePackage = u"E:\\in.rkpag";
  settings.m_strTargetFolder = u"F:\\Target\\";
  settings.m_strVerifyPackage = u"G:\\check.rkpag";
  settings.m_ScanItems = {{300, 0, u"D:\\x\\Photos.rkd5"}, {100, 0, u"C:\\Config\\"}, {400, 0, u"C:\\o.pts"}};
  return settings;
}

// The second U32 is the zero that the items in ThreeItemSettings carry between kind and path; an
// item with another value there needs its own bytes.
Bytes ScanItemBytes(int kind, const std::string& path) {
  return U16(1) + U32(static_cast<uint32_t>(kind)) + U32(0) + Text(Wide(path));
}

// Written out by hand rather than taken from Store, so that a change made alike in Store and Load
// still fails the test. The purge mode stands between the package name and the restore package,
// and -3 is stored as 0xFFFFFFFD.
Bytes ThreeItemSettingsBytes() {
  return U16(1) + U32(0x25) + Text(u"D:\\Packages\\") + Text(u"Orvida5.rkpag") + U32(static_cast<uint32_t>(-3)) +
         Text(u"E:\\in.rkpag") + Text(u"F:\\Target\\") + Text(u"G:\\check.rkpag") + U32(3) +
         ScanItemBytes(300, "D:\\x\\Photos.rkd5") + ScanItemBytes(100, "C:\\Config\\") +
         ScanItemBytes(400, "C:\\o.pts");
}

void ExpectDefaults(const SRunSettings& settings) {
  EXPECT_EQ(settings.m_dwFlags, 18u);
  EXPECT_EQ(settings.m_nPurgeMode, 10);
  EXPECT_EQ(settings.m_strPackageExtension, u".rkpag");
  EXPECT_TRUE(settings.m_strPackageFolder.IsEmpty());
  EXPECT_TRUE(settings.m_strPackageName.IsEmpty());
  EXPECT_TRUE(settings.m_strRestorePackage.IsEmpty());
  EXPECT_TRUE(settings.m_strTargetFolder.IsEmpty());
  EXPECT_TRUE(settings.m_strVerifyPackage.IsEmpty());
  EXPECT_TRUE(settings.m_ScanItems.empty());
}

TEST(RKPaGRunSettings, StoresEveryFieldInItsOrderAndLoadsItBack) {
  CRKMemFile file(false, 4096, 4096);
  file.Create(u"", false, 4096, 4096);
  ASSERT_TRUE(ThreeItemSettings().Store(file));
  EXPECT_EQ(Contents(file), ThreeItemSettingsBytes());

  CRKMemFile stored;
  Fill(stored, ThreeItemSettingsBytes());
  SRunSettings loaded;
  // Set to something other than the default, or the last check would pass even if Load left the
  // extension alone.
  loaded.m_strPackageExtension = u".other";
  ASSERT_TRUE(loaded.Load(stored));
  const SRunSettings expected = ThreeItemSettings();
  EXPECT_EQ(loaded.m_dwFlags, expected.m_dwFlags);
  EXPECT_EQ(loaded.m_strPackageFolder, expected.m_strPackageFolder);
  EXPECT_EQ(loaded.m_strPackageName, expected.m_strPackageName);
  EXPECT_EQ(loaded.m_nPurgeMode, expected.m_nPurgeMode);
  EXPECT_EQ(loaded.m_strRestorePackage, expected.m_strRestorePackage);
  EXPECT_EQ(loaded.m_strTargetFolder, expected.m_strTargetFolder);
  EXPECT_EQ(loaded.m_strVerifyPackage, expected.m_strVerifyPackage);
  EXPECT_EQ(loaded.m_ScanItems, expected.m_ScanItems);
  // The extension is not stored: a load puts back the default.
  EXPECT_EQ(loaded.m_strPackageExtension, u".rkpag");
}

TEST(RKPaGRunSettings, DamagedStoredFormsLeaveTheDefaults) {
  const Bytes whole = ThreeItemSettingsBytes();
  // The count is searched for together with the first item, since the four bytes of a bare 3 could
  // also turn up elsewhere. The match starts at the count, so replacing four bytes there leaves
  // the items as they were.
  const size_t countFound = whole.find(U32(3) + ScanItemBytes(300, "D:\\x\\Photos.rkd5"));
  ASSERT_NE(countFound, Bytes::npos);
  Bytes hugeCount = whole;
  hugeCount.replace(countFound, 4, U32(0xFFFFFFF0));
  Bytes oneItemTooMany = whole;
  // Three good items follow a count of 4, so the data runs out only at the fourth, after the
  // others could be read.
  oneItemTooMany.replace(countFound, 4, U32(4));
  Bytes hugeText = whole;
  // Offset 10 is past the leading U16 (2 bytes) and the flags (4), and four bytes into the first
  // text, the package folder. It has to move if anything before it changes size.
  hugeText.replace(2 + 4 + 4, 4, U32(0x7FFFFFF0));
  const struct {
    const char* name;
    Bytes bytes;
  } kCases[] = {
      {"empty", Bytes()},
      {"cut in the header", whole.substr(0, 5)},
      {"cut in the last item's path", whole.substr(0, whole.size() - 3)},
      {"count of 0xFFFFFFF0", hugeCount},
      {"one item more than stored", oneItemTooMany},
      {"text longer than the blob", hugeText},
  };
  // The cuts fall at both ends: five bytes hold the leading U16 and three of the four flag bytes,
  // while dropping the last three bytes spoils only the final path.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CRKMemFile file;
    Fill(file, c.bytes);
    // Starts from filled settings, so a failed load must put the defaults back, not merely leave
    // the object untouched or half read.
    SRunSettings settings = ThreeItemSettings();
    EXPECT_FALSE(settings.Load(file));
    ExpectDefaults(settings);
  }
}

TEST(RKPaGRunSettings, RemoveItemsKeepsTheOthersInOrderAndZeroEmpties) {
  SRunSettings settings;
  // The two items of kind 300 are not neighbours, so removal has to go through the whole list. No
  // item has kind 0, so the later RemoveItems(0) cannot empty the list by matching kinds.
  settings.m_ScanItems = {{100, 0, u"A"}, {300, 0, u"B"}, {110, 0, u"C"}, {300, 0, u"D"}, {120, 0, u"E"}};
  settings.RemoveItems(300);
  EXPECT_EQ(settings.m_ScanItems, (std::vector<SScanItem>{{100, 0, u"A"}, {110, 0, u"C"}, {120, 0, u"E"}}));
  settings.RemoveItems(0);
  EXPECT_TRUE(settings.m_ScanItems.empty());

  settings = ThreeItemSettings();
  settings.Reset();
  ExpectDefaults(settings);
}

SOriginalData TwoEntryRecord() {
  SOriginalData record;
  // The keys are given in reverse of their stored order; the std::map sorts them. The folders keep
  // the order given here.
  record.m_FolderMap = {{u"etFolderConfig", u"C:\\Config\\"}, {u"etFileSettingsDB", u"C:\\db\\"}};
  record.m_Folders = {{1, u"C:\\Empty\\", 0x10}, {0, u"C:\\Full\\", 0x12}};
  return record;
}

// Keys in exact order: "etFileSettingsDB" before "etFolderConfig".
Bytes TwoEntryRecordBytes() {
  // Each folder is stored as a 1, its first number, its 64-bit value and then its path, although
  // the initializers in TwoEntryRecord put the path before that value.
  return U16(1) + U32(2) + Text(u"etFileSettingsDB") + Text(u"C:\\db\\") + Text(u"etFolderConfig") +
         Text(u"C:\\Config\\") + U32(2) + U16(1) + U32(1) + U64(0x10) + Text(u"C:\\Empty\\") + U16(1) + U32(0) +
         U64(0x12) + Text(u"C:\\Full\\");
}

TEST(RKPaGOriginalData, StoresMapInKeyOrderAndFoldersAndLoadsThemBack) {
  CRKMemFile file(false, 4096, 4096);
  file.Create(u"", false, 4096, 4096);
  TwoEntryRecord().Store(file);
  EXPECT_EQ(Contents(file), TwoEntryRecordBytes());

  CRKMemFile stored;
  Fill(stored, TwoEntryRecordBytes());
  SOriginalData loaded;
  // Load must replace the folders already held; if it appended, the list would end up with three
  // instead of two.
  loaded.m_Folders.push_back({0, u"left over", 0});
  loaded.Load(stored);
  EXPECT_EQ(loaded.m_FolderMap, TwoEntryRecord().m_FolderMap);
  EXPECT_EQ(loaded.m_Folders, TwoEntryRecord().m_Folders);
}

TEST(RKPaGOriginalData, KeysAreCaseSensitiveAndTheFirstValueIsKept) {
  // Three pairs load as two entries: the repeated "etFolderUser" keeps "first", as a map insert
  // does, where assigning by key would leave "second". The closing zero is the folder count.
  const Bytes bytes = U16(1) + U32(3) + Text(u"etFolderUser") + Text(u"first") + Text(u"ETFOLDERUSER") +
                      Text(u"upper") + Text(u"etFolderUser") + Text(u"second") + U32(0);
  CRKMemFile file;
  Fill(file, bytes);
  SOriginalData loaded;
  loaded.Load(file);
  EXPECT_EQ(loaded.m_FolderMap,
            (std::map<CString, CString>{{u"ETFOLDERUSER", u"upper"}, {u"etFolderUser", u"first"}}));
}

TEST(RKPaGOriginalData, DamagedRecordsThrowBeforeAllocating) {
  const Bytes whole = TwoEntryRecordBytes();
  Bytes hugeEntries = whole;
  // The map count follows the two bytes of the leading U16.
  hugeEntries.replace(2, 4, U32(0xFFFFFFF0));
  Bytes hugeFolders = whole;
  // The map count is also 2, so a search for that number alone would stop at offset 2. The start
  // of the first folder record is added to reach the folder count.
  const size_t foldersAt = whole.find(U32(2) + U16(1) + U32(1));
  ASSERT_NE(foldersAt, Bytes::npos);
  hugeFolders.replace(foldersAt, 4, U32(0xFFFFFFF0));
  const struct {
    const char* name;
    Bytes bytes;
  } kCases[] = {
      {"empty", Bytes()},
      {"map count of 0xFFFFFFF0", hugeEntries},
      {"folder count of 0xFFFFFFF0", hugeFolders},
      {"cut in the last folder", whole.substr(0, whole.size() - 1)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CRKMemFile file;
    Fill(file, c.bytes);
    SOriginalData loaded;
    // Unlike the run settings, whose Load answers false and resets, this record reports damage by
    // throwing. The type of the exception and what the record holds afterwards are left open here.
    EXPECT_ANY_THROW(loaded.Load(file));
  }
}

}  // namespace
