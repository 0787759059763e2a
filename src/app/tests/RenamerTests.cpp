// The renamer's preset records against byte vectors written by the test in
// the stored layout:
// - operation records of version 1, 2 and 3 (the relation definition only
//   from 2 on, the next record right after), an unknown type kept;
// - presets without operations, a load replacing the operations held;
// - the list: a store written byte for byte, a load sorted by name in the
//   user's collation, a list cut at several places keeping the presets read
//   whole in stored order, counts and lengths larger than the stream refused
//   without allocating for them (in a process with little address space);
// - the round trip through a real settings database, and a missing value
//   keeping the list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/Renamer.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "testsupport/AddressSpaceLimit.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

using Operation = CRenamer::SOperation;
using Preset = CRenamer::SPreset;

// Little-endian bytes in the stream's encoding.
struct RenamerTestsBytes {
  std::vector<BYTE> bytes;
  RenamerTestsBytes& Put(uint64_t v, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
    return *this;
  }
  RenamerTestsBytes& U16(uint16_t v) { return Put(v, 2); }
  RenamerTestsBytes& U32(uint32_t v) { return Put(v, 4); }
  RenamerTestsBytes& Str(const std::u16string& text) {
    U32(0xFFFFFFFFu).U32(static_cast<uint32_t>(text.size()));
    for (char16_t c : text) Put(c, 2);
    return *this;
  }
  // An operation record of the given version, the relation definition
  // written only from version 2 on.
  RenamerTestsBytes& Op(uint16_t version, const Operation& op) {
    U16(version).Str(op.strID.GetString()).U32(static_cast<uint32_t>(op.nType)).U32(op.dwFlags);
    Str(op.strText.GetString()).Str(op.strText2.GetString());
    U32(static_cast<uint32_t>(op.nNumber1)).U32(static_cast<uint32_t>(op.nNumber2));
    if (version >= 2) U32(op.dwRelationDef);
    return *this;
  }
  RenamerTestsBytes& PresetHead(const Preset& p, uint32_t count) {
    return U16(1).Str(p.strID.GetString()).Str(p.strName.GetString()).Str(p.strSortDef.GetString()).U32(count);
  }
  RenamerTestsBytes& WholePreset(const Preset& p) {
    PresetHead(p, static_cast<uint32_t>(p.operations.size()));
    for (const Operation& op : p.operations) Op(2, op);
    return *this;
  }
};

std::vector<BYTE> RenamerTestsContent(const CRKMemFile& stream) {
  const BYTE* data = stream.GetBuffer();
  return std::vector<BYTE>(data, data + stream.GetFileSize());
}

void RenamerTestsFill(CRKMemFile& stream, const std::vector<BYTE>& bytes) {
  stream.Create(u"", false, 4096, 4096);
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  stream.Rewind();
}

LONGLONG RenamerTestsPosition(CRKMemFile& stream) {
  LONGLONG position = 0;
  stream.GetFilePosition(position);
  return position;
}

Operation RenamerTestsOp(int type, const char16_t* text, DWORD relation = 0) {
  Operation op(type);
  op.strID = u"0F8FAD5B-D9CB-469F-A165-70867728950E";
  op.dwFlags = 0x80000403;
  op.strText = text;
  op.strText2 = u"Ünïcødé 写真";
  op.nNumber1 = -3;
  op.nNumber2 = 7;
  op.dwRelationDef = relation;
  return op;
}

Preset RenamerTestsPreset(const char16_t* name, std::vector<Operation> ops) {
  Preset p;
  p.strID = CString(u"ID-") + name;
  p.strName = name;
  p.strSortDef = u"By date";
  p.operations = std::move(ops);
  return p;
}

std::vector<std::u16string> RenamerTestsNames(const CRenamer& renamer) {
  std::vector<std::u16string> names;
  for (const Preset& p : renamer.Presets()) names.push_back(p.strName.GetString());
  return names;
}

void RenamerTestsExpectSame(const Operation& a, const Operation& b) {
  EXPECT_EQ(a.strID, b.strID);
  EXPECT_EQ(a.nType, b.nType);
  EXPECT_EQ(a.dwFlags, b.dwFlags);
  EXPECT_EQ(a.strText, b.strText);
  EXPECT_EQ(a.strText2, b.strText2);
  EXPECT_EQ(a.nNumber1, b.nNumber1);
  EXPECT_EQ(a.nNumber2, b.nNumber2);
  EXPECT_EQ(a.dwRelationDef, b.dwRelationDef);
}

}  // namespace

TEST(RenamerOperation, VersionDecidesWhetherTheRelationDefinitionIsRead) {
  struct Case {
    uint16_t version;
    DWORD expectedRelation;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 42}, {3, 42}, {0xFFFF, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    const Operation written = RenamerTestsOp(Operation::eTypeCopy, u"C:\\copies\\", 42);
    RenamerTestsBytes bytes;
    bytes.Op(c.version, written);
    const size_t recordEnd = bytes.bytes.size();
    bytes.U32(0xA1B2C3D4);  // what follows the record
    CRKMemFile stream;
    RenamerTestsFill(stream, bytes.bytes);
    Operation read(0);
    read.dwRelationDef = 99;  // a work operation reused from an earlier record
    ASSERT_TRUE(read.Load(&stream));
    Operation expected = written;
    expected.dwRelationDef = c.expectedRelation;
    RenamerTestsExpectSame(read, expected);
    EXPECT_EQ(RenamerTestsPosition(stream), static_cast<LONGLONG>(recordEnd));
    unsigned int next = 0;
    stream >> next;
    EXPECT_EQ(next, 0xA1B2C3D4u);
  }
}

TEST(RenamerOperation, StoreWritesVersionTwoAndUnknownTypesSurvive) {
  const Operation unknown = RenamerTestsOp(777777, u"kept as it is", 5);
  CRKMemFile stream(false, 4096, 4096);
  ASSERT_TRUE(unknown.Store(&stream));
  RenamerTestsBytes expected;
  expected.Op(2, unknown);
  EXPECT_EQ(RenamerTestsContent(stream), expected.bytes);
  stream.Rewind();
  Operation read;
  ASSERT_TRUE(read.Load(&stream));
  RenamerTestsExpectSame(read, unknown);
}

TEST(RenamerPreset, PresetWithoutOperationsRoundTripsAndALoadReplacesTheOperations) {
  const Preset empty = RenamerTestsPreset(u"Empty", {});
  CRKMemFile stream(false, 4096, 4096);
  ASSERT_TRUE(empty.Store(&stream));
  RenamerTestsBytes expected;
  expected.PresetHead(empty, 0);
  EXPECT_EQ(RenamerTestsContent(stream), expected.bytes);

  struct Case {
    const char* name;
    Preset stored;
  };
  const Case cases[] = {
      {"no operations", empty},
      {"two operations",
       RenamerTestsPreset(u"Two", {RenamerTestsOp(Operation::eTypeText, u"a"), RenamerTestsOp(5000, u"")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKMemFile bytes;
    RenamerTestsFill(bytes, RenamerTestsBytes().WholePreset(c.stored).bytes);
    Preset target = RenamerTestsPreset(u"Old", {RenamerTestsOp(10, u"x"), RenamerTestsOp(20, u"y"),
                                                 RenamerTestsOp(30, u"z")});
    ASSERT_TRUE(target.Load(&bytes));
    EXPECT_EQ(target.strID, c.stored.strID);
    EXPECT_EQ(target.strName, c.stored.strName);
    EXPECT_EQ(target.strSortDef, c.stored.strSortDef);
    ASSERT_EQ(target.operations.size(), c.stored.operations.size());
    for (size_t i = 0; i < target.operations.size(); ++i)
      RenamerTestsExpectSame(target.operations[i], c.stored.operations[i]);
  }
}

TEST(RenamerPresets, StoreWritesTheListInOrderAndLoadSortsByName) {
  CRenamer renamer;
  renamer.Presets() = {RenamerTestsPreset(u"zebra", {RenamerTestsOp(10, u"z")}), RenamerTestsPreset(u"Äpfel", {}),
                       RenamerTestsPreset(u"beach", {RenamerTestsOp(10010, u"D:\\", 3), RenamerTestsOp(20, u"p")})};
  CRKMemFile stream(false, 4096, 4096);
  ASSERT_TRUE(renamer.StorePresets(&stream));
  RenamerTestsBytes expected;
  expected.U16(1).U32(3);
  for (const Preset& p : renamer.Presets()) expected.WholePreset(p);
  EXPECT_EQ(RenamerTestsContent(stream), expected.bytes);

  stream.Rewind();
  // The program runs in the user's locale; in the C locale "Ä" would sort last.
  testsupport::CrtLocaleGuard english(u"en-US");
  ASSERT_TRUE(english.ok());
  CRenamer loaded;
  loaded.Presets() = {RenamerTestsPreset(u"held before", {})};
  ASSERT_TRUE(loaded.LoadPresets(&stream));
  EXPECT_EQ(RenamerTestsNames(loaded), (std::vector<std::u16string>{u"Äpfel", u"beach", u"zebra"}));
  ASSERT_EQ(loaded.Presets()[1].operations.size(), 2u);
  EXPECT_EQ(loaded.Presets()[1].operations[0].dwRelationDef, 3u);

  // A list without presets still replaces what was held.
  CRKMemFile none;
  RenamerTestsFill(none, RenamerTestsBytes().U16(1).U32(0).bytes);
  EXPECT_TRUE(loaded.LoadPresets(&none));
  EXPECT_TRUE(loaded.Presets().empty());
}

// Three presets stored out of name order; the list is cut or damaged at
// several places, and only what was read whole before stays, unsorted.
TEST(RenamerPresets, DamagedListKeepsThePresetsReadWholeInStoredOrder) {
  const Preset first = RenamerTestsPreset(u"the first", {RenamerTestsOp(10, u"a")});
  const Preset second = RenamerTestsPreset(u"Second", {});
  const Preset third = RenamerTestsPreset(u"a third", {RenamerTestsOp(10, u"b"), RenamerTestsOp(110, u"c")});
  RenamerTestsBytes head;
  head.U16(1).U32(3).WholePreset(first).WholePreset(second);
  const size_t twoRead = head.bytes.size();
  RenamerTestsBytes whole = head;
  whole.WholePreset(third);
  RenamerTestsBytes thirdHead = head;
  thirdHead.PresetHead(third, 2);
  const size_t inThirdOperations = thirdHead.bytes.size() + 10;

  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    std::vector<std::u16string> kept;
  };
  const auto cut = [&](size_t size) { return std::vector<BYTE>(whole.bytes.begin(), whole.bytes.begin() + size); };
  const std::vector<std::u16string> firstTwo = {u"the first", u"Second"};
  const Case cases[] = {
      {"cut inside the list count", cut(4), {}},
      {"cut inside the first preset's id", cut(2 + 4 + 2 + 8 + 12 + 10), {}},
      {"cut right after the second preset", cut(twoRead), firstTwo},
      {"cut inside the third preset's header", cut(twoRead + 5), firstTwo},
      {"cut inside the third preset's operations", cut(inThirdOperations), firstTwo},
      {"cut before the last byte", cut(whole.bytes.size() - 1), firstTwo},
      {"a list count of four billion", RenamerTestsBytes().U16(1).U32(0xFFFFFFFFu).WholePreset(first).bytes, {}},
      {"an operation count of four billion",
       RenamerTestsBytes(head).PresetHead(third, 0xFFFFFFF0u).Op(2, third.operations[0]).bytes, firstTwo},
      {"a text length of four billion",
       RenamerTestsBytes(head).U16(1).U32(0xFFFFFFFFu).U32(0xFFFFFFF0u).Str(u"rest of the record").bytes, firstTwo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKMemFile stream;
    RenamerTestsFill(stream, c.bytes);
    CRenamer renamer;
    renamer.Presets() = {RenamerTestsPreset(u"held before", {})};
    EXPECT_FALSE(renamer.LoadPresets(&stream));
    EXPECT_EQ(RenamerTestsNames(renamer), c.kept);
  }
}

// The same counts in a process that can map little more than it has: a
// reader that reserved for them would fail here instead of answering false.
TEST(RenamerPresets, HugeCountsAreRefusedWithoutAllocatingForThem) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::LimitAddressSpace();
  const Preset one = RenamerTestsPreset(u"one", {RenamerTestsOp(10, u"a")});
  const std::vector<BYTE> cases[] = {
      RenamerTestsBytes().U16(1).U32(0xFFFFFFFFu).WholePreset(one).bytes,
      RenamerTestsBytes().U16(1).U32(1).PresetHead(one, 0xFFFFFFFFu).Op(2, one.operations[0]).bytes,
      RenamerTestsBytes().U16(1).U32(1).U16(1).U32(0xFFFFFFFFu).U32(0x7FFFFFFFu).bytes,
  };
  for (const std::vector<BYTE>& bytes : cases) {
    CRKMemFile stream;
    RenamerTestsFill(stream, bytes);
    CRenamer renamer;
    EXPECT_FALSE(renamer.LoadPresets(&stream));
    EXPECT_TRUE(renamer.Presets().empty());
  }
}

using RenamerSettingsTest = apptest::SettingsStoreTest;

TEST_F(RenamerSettingsTest, PresetsRoundTripForTheUserAndAMissingValueKeepsTheList) {
  CRenamer renamer;
  renamer.Presets() = {RenamerTestsPreset(u"held", {RenamerTestsOp(10, u"kept")})};
  EXPECT_FALSE(renamer.LoadPresets());
  ASSERT_EQ(RenamerTestsNames(renamer), std::vector<std::u16string>{u"held"});

  renamer.Presets() = {RenamerTestsPreset(u"Night", {RenamerTestsOp(2011, u"")}),
                       RenamerTestsPreset(u"day", {RenamerTestsOp(10000, u"C:\\sorted\\")})};
  ASSERT_TRUE(renamer.StorePresets());
  // The value is the user's: the stream as StorePresets writes it.
  CRKMemFile stored(false, 4096, 4096);
  ASSERT_TRUE(Store().GetFileU(CRenamer::kPresetsKey, &stored));
  CRKMemFile expected(false, 4096, 4096);
  ASSERT_TRUE(renamer.StorePresets(&expected));
  EXPECT_EQ(RenamerTestsContent(stored), RenamerTestsContent(expected));
  EXPECT_FALSE(Store().GetFile(CRenamer::kPresetsKey, &stored));

  testsupport::CrtLocaleGuard english(u"en-US");
  CRenamer loaded;
  ASSERT_TRUE(loaded.LoadPresets());
  EXPECT_EQ(RenamerTestsNames(loaded), (std::vector<std::u16string>{u"day", u"Night"}));
  RenamerTestsExpectSame(loaded.Presets()[1].operations[0], renamer.Presets()[0].operations[0]);
}
