// The sort definition's stored bytes, reading older key records, and the
// list helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "engine/query/RKSortDefinition.h"

namespace {

// The whole memory file is read back as a string, so a test can compare every stored byte. Writing
// leaves the position at the end, and without Rewind the Read would start there and miss the data.
std::string SortDefinitionBytes(const CRKSortDefinition& definition) {
  CRKMemFile file(false, 256, 256);
  file << definition;
  const UINT size = static_cast<UINT>(file.GetFileSize());
  std::string bytes(size, '\0');
  file.Rewind();
  file.Read(bytes.data(), size);
  return bytes;
}

// The reverse of SortDefinitionBytes. The three keys put in beforehand expose a reader that
// appends to the list, or that leaves it alone when the stored count is zero.
CRKSortDefinition SortDefinitionFrom(const std::string& bytes) {
  CRKMemFile file(false, 256, 256);
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.Rewind();
  CRKSortDefinition definition;
  definition.Data().keys.resize(3);  // replaced by what is read
  file >> definition;
  return definition;
}

// "Ab", no description, flags 0x80000003, one key 1000 descending, tag 7, kind 110.
const std::string kSortDefinitionOneKey(
    "\x01\x00"
    "\xFF\xFF\xFF\xFF\x02\x00\x00\x00" "A\x00" "b\x00"
    "\xFF\xFF\xFF\xFF\x00\x00\x00\x00"
    "\x03\x00\x00\x80" "\x01\x00\x00\x00"
    "\x02\x00" "\xE8\x03\x00\x00" "\x01\x00\x00\x00" "\x07\x00\x00\x00\x00\x00\x00\x00" "\x6E\x00\x00\x00",
    52);

// The 52 bytes are 30 before the keys (2, then 12 for the name, 8 for the empty description, 4 for
// the flags, 4 for the key count) and 22 for the key (2 + 4 + 4 + 8 + 4). The compare mode has no
// place among them.
TEST(RKSortDefinition, WritesItsStoredFormAndReadsItBackWithCompareModeZero) {
  CRKSortDefinition definition;
  definition.Data().name = u"Ab";
  definition.Data().flags = 0x80000003;
  CRKSortDefinition::SSortKey key;
  key.Key = 1000;
  key.Order = CRKSortDefinition::eDescending;
  key.CompareMode = static_cast<VXStringHelper::ECompareMode>(1);
  key.Id = 7;
  key.ValueKind = 110;
  definition.Data().keys.push_back(key);
  EXPECT_EQ(SortDefinitionBytes(definition), kSortDefinitionOneKey);

  // Reading the literal rather than the bytes just written keeps a mistake shared by writer and
  // reader from cancelling out.
  const CRKSortDefinition back = SortDefinitionFrom(kSortDefinitionOneKey);
  EXPECT_EQ(back.Data().name, CString(u"Ab"));
  EXPECT_EQ(back.Data().flags, 0x80000003u);
  ASSERT_EQ(back.Data().keys.size(), 1u);
  // The key was written with mode 1, but the mode is not stored and comes back as 0. The other
  // fields must match as they were.
  key.CompareMode = static_cast<VXStringHelper::ECompareMode>(0);
  EXPECT_EQ(back.Data().keys[0], key);
}

// A version 1 key takes 18 bytes, lacking the 4 of the value kind, which then reads as 0. Its id
// is stored as the words 5 and 1 and must come back as 5. The cut at 40 bytes leaves 10 of the
// key, so its 8-byte id is missing.
TEST(RKSortDefinition, ReadsKeysOfVersionOneAndDefinitionsWithoutKeys) {
  // Key version 1: no value kind; the id's high word is dropped.
  const std::string versionOne(
      "\x01\x00" "\xFF\xFF\xFF\xFF\x00\x00\x00\x00" "\xFF\xFF\xFF\xFF\x00\x00\x00\x00" "\x00\x00\x00\x00"
      "\x01\x00\x00\x00" "\x01\x00" "\xC8\x00\x00\x00" "\x00\x00\x00\x00" "\x05\x00\x00\x00\x01\x00\x00\x00",
      44);
  const CRKSortDefinition old = SortDefinitionFrom(versionOne);
  ASSERT_EQ(old.Data().keys.size(), 1u);
  EXPECT_EQ(old.Data().keys[0].Key, 200);
  EXPECT_EQ(old.Data().keys[0].Id, 5u);
  EXPECT_EQ(old.Data().keys[0].ValueKind, 0);

  CRKSortDefinition none;
  const CRKSortDefinition back = SortDefinitionFrom(SortDefinitionBytes(none));
  EXPECT_TRUE(back.Data().keys.empty());
  // With both texts empty the key count starts at 2 + 8 + 8 + 4 = 22.
  EXPECT_EQ(SortDefinitionBytes(none).substr(22, 4), std::string("\x00\x00\x00\x00", 4));

  // Cut inside a key: the stream's exception.
  EXPECT_THROW(SortDefinitionFrom(kSortDefinitionOneKey.substr(0, 40)), CRKException);
}

TEST(RKSortDefinition, CreateDefaultReplacesEverything) {
  for (const bool isDefault : {true, false}) {
    // Starting from a definition that already has a name, flags 0x80000003 and a key makes
    // anything left over visible.
    CRKSortDefinition definition = SortDefinitionFrom(kSortDefinitionOneKey);
    definition.Data().description = u"old";
    CRKSortDefinition::CreateDefault(definition, u"New", u"", isDefault);
    EXPECT_EQ(definition.Data().name, CString(u"New"));
    EXPECT_TRUE(definition.Data().description.IsEmpty());
    EXPECT_EQ(definition.Data().flags, isDefault ? 1u : 0u);
    ASSERT_EQ(definition.Data().keys.size(), 2u);
    EXPECT_EQ(definition.Data().keys[0].Key, 1);
    EXPECT_EQ(definition.Data().keys[0].Order, CRKSortDefinition::eDescending);
    EXPECT_EQ(definition.Data().keys[1].Key, 22);
    EXPECT_EQ(definition.Data().keys[1].Order, CRKSortDefinition::eAscending);
  }
}

TEST(RKSortDefinition, ListHelpersCopyFreeAndSort) {
  const auto make = [](const char16_t* name, std::vector<int> keys) {
    auto* definition = new CRKSortDefinition;
    definition->Data().name = name;
    for (const int id : keys) {
      CRKSortDefinition::SSortKey key;
      key.Key = id;
      definition->Data().keys.push_back(key);
    }
    return definition;
  };
  std::vector<CRKSortDefinition*> list{make(u"b", {20, 1}), make(u"c", {20}), make(u"a", {-5, 3})};
  std::vector<CRKSortDefinition*> copy{make(u"old", {})};
  // The target already holds "old", so a size of 3 rather than 4 shows that the copy replaces the
  // list. The entries are new objects, not shared pointers.
  CRKSortDefinition::CopyTVRKPSortDefinition(list, copy);
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_NE(copy[0], list[0]);

  // Key ids compare as signed numbers, one after the other, and a list comes before a longer one
  // that it begins.
  CRKSortDefinition::SortTVRKPSortDefinition(copy, false);  // by key ids: {-5,3}, {20}, {20,1}
  EXPECT_EQ(copy[0]->Data().name, CString(u"a"));
  EXPECT_EQ(copy[1]->Data().name, CString(u"c"));
  EXPECT_EQ(copy[2]->Data().name, CString(u"b"));
  CRKSortDefinition::SortTVRKPSortDefinition(copy, true);
  EXPECT_EQ(copy[0]->Data().name, CString(u"a"));
  EXPECT_EQ(copy[1]->Data().name, CString(u"b"));
  EXPECT_EQ(copy[2]->Data().name, CString(u"c"));

  std::vector<CRKSortDefinition*> empty;
  CRKSortDefinition::CopyTVRKPSortDefinition(empty, copy);
  EXPECT_TRUE(copy.empty());
  // Freeing has to cope with a null entry and leave the list empty.
  list.push_back(nullptr);
  CRKSortDefinition::FreeTVRKPSortDefinition(list);
  EXPECT_TRUE(list.empty());
}

}  // namespace
