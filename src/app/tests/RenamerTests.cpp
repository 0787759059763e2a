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
//   keeping the list;
// - the counter and its step as stored bytes: values beyond 32 bits, a value
//   cut short or missing keeping what the renamer held;
// - a preset found by its exact id only, never by its name or another case;
// - new presets with and without the default operations, their ids;
// - storing the presets against a real catalogue: the favourites of a
//   deleted preset and an empty preset favourite removed, the others kept,
//   the announcement once per store, also when the store refused the list;
// - a presets value that could not be read kept aside byte for byte before
//   the partial list replaces it, and an earlier copy never overwritten.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/Renamer.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "testsupport/LogFile.h"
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
  RenamerTestsBytes& I64(int64_t v) { return Put(static_cast<uint64_t>(v), 8); }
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

namespace {

// The stored value of the key; none when the store has no value there.
std::optional<std::vector<BYTE>> RenamerTestsStored(const char16_t* key) {
  CRKMemFile stream(false, 4096, 4096);
  if (!VXSettingsStore::Instance()->GetFileU(key, &stream)) return std::nullopt;
  return RenamerTestsContent(stream);
}

bool RenamerTestsPutStored(const char16_t* key, const std::vector<BYTE>& bytes) {
  CRKMemFile stream;
  RenamerTestsFill(stream, bytes);
  return VXSettingsStore::Instance()->SetFileU(key, &stream);
}

using RenamerGlobals = std::pair<__int64, __int64>;

RenamerGlobals RenamerTestsGlobals(const CRenamer& renamer) { return {renamer.SequenceStart(), renamer.SequenceStep()}; }

// 36 characters: upper-case hexadecimal digits in groups of 8-4-4-4-12, no braces.
bool RenamerTestsIsBareGuid(const CString& id) {
  const std::u16string text = id.GetString();
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? c != u'-' : !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
  }
  return true;
}

}  // namespace

TEST(RenamerObject, ANewRenamerCountsFromOneAndOwnsAVariableContextWithTheRenamersContexts) {
  CRenamer renamer;
  EXPECT_EQ(RenamerTestsGlobals(renamer), (RenamerGlobals{1, 1}));
  EXPECT_TRUE(renamer.Presets().empty());
  ASSERT_NE(renamer.GetVarContext(), nullptr);
  EXPECT_EQ(renamer.GetVarContext()->GetMask(), 7u);
  // The variables of a run's templates come from these three.
  for (DWORD flag : {CRKVarContext::eContextEngine, CRKVarContext::eContextApp, CRKVarContext::eContextRenamer})
    EXPECT_NE(renamer.GetVarContext()->GetContext(flag), nullptr) << "context " << flag;
  EXPECT_EQ(renamer.GetVarContext()->GetContext(CRKVarContext::eContextSlideShow), nullptr);
}

// The counter is 64 bits in storage, although the dialog edits it through a
// 32-bit spin position; a value that cannot be read whole changes nothing.
TEST_F(RenamerSettingsTest, CounterAndStepAsStoredBytes) {
  constexpr __int64 kBeyond32Bits = 1LL << 40;
  const std::vector<BYTE> sevenAndFive = RenamerTestsBytes().U16(1).I64(7).I64(5).bytes;
  struct Case {
    const char* name;
    std::optional<RenamerGlobals> written;       // stored by a renamer, else the bytes are put
    std::optional<std::vector<BYTE>> value;      // the stored value; none: no value
    RenamerGlobals held;                         // what the loading renamer holds before
    bool loads;
    RenamerGlobals loaded;
  };
  const Case cases[] = {
      {"counter 7 and step 5", RenamerGlobals{7, 5}, sevenAndFive, {1, 1}, true, {7, 5}},
      {"a counter beyond 32 bits", RenamerGlobals{kBeyond32Bits, 3},
       RenamerTestsBytes().U16(1).I64(kBeyond32Bits).I64(3).bytes, {1, 1}, true, {kBeyond32Bits, 3}},
      {"another version word, read alike", std::nullopt, RenamerTestsBytes().U16(0xFFFF).I64(7).I64(5).bytes,
       {1, 1}, true, {7, 5}},
      {"a value of 9 bytes", std::nullopt, std::vector<BYTE>(sevenAndFive.begin(), sevenAndFive.begin() + 9), {1, 1},
       false, {1, 1}},
      {"a value cut inside the step", std::nullopt,
       std::vector<BYTE>(sevenAndFive.begin(), sevenAndFive.end() - 1), {1, 1}, false, {1, 1}},
      {"no value", std::nullopt, std::nullopt, {40, 6}, false, {40, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Store().DeleteU(CRenamer::kGlobalsKey));
    if (c.written) {
      CRenamer writer;
      writer.SetSequence(c.written->first, c.written->second);
      ASSERT_TRUE(writer.StoreGlobals());
    } else if (c.value) {
      ASSERT_TRUE(RenamerTestsPutStored(CRenamer::kGlobalsKey, *c.value));
    }
    EXPECT_EQ(RenamerTestsStored(CRenamer::kGlobalsKey), c.value);
    CRenamer reader;
    reader.SetSequence(c.held.first, c.held.second);
    EXPECT_EQ(reader.LoadGlobals(), c.loads);
    EXPECT_EQ(RenamerTestsGlobals(reader), c.loaded);
  }
  // The two values cut short are errors with their source; no value is none.
  const std::string log = testsupport::LogFileAsUtf8(dir_.Posix("log.txt"));
  EXPECT_EQ(testsupport::LogLinesWith(log, "RenamerFiles.cpp(", true), 2u) << log;
}

TEST(RenamerPresets, APresetIsFoundByItsExactIdOnly) {
  Preset beach = RenamerTestsPreset(u"Beach", {RenamerTestsOp(10, u"a"), RenamerTestsOp(10010, u"D:\\", 3)});
  beach.strID = u"0F8FAD5B-D9CB-469F-A165-70867728950E";
  Preset lower = RenamerTestsPreset(u"beach", {RenamerTestsOp(20, u"code")});
  lower.strID = u"7C9E6679-7425-40DE-944B-E07FC1F90AE7";
  Preset twin = RenamerTestsPreset(u"twin", {});
  twin.strID = lower.strID;
  Preset unnamed = RenamerTestsPreset(u"without an id", {});
  unnamed.strID.Empty();
  CRenamer renamer;
  renamer.Presets() = {unnamed, lower, beach, twin};

  struct Case {
    const char* name;
    CString id;
    const Preset* found;
  };
  const Case cases[] = {
      {"the id", beach.strID, &beach},
      {"an id two presets share: the first of them", lower.strID, &lower},
      {"the id in lower case", u"0f8fad5b-d9cb-469f-a165-70867728950e", nullptr},
      {"the preset's name", u"Beach", nullptr},
      {"the other preset's name, differing only in case", u"beach", nullptr},
      {"an empty id, though one preset has none", u"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Preset target = RenamerTestsPreset(u"left over", {RenamerTestsOp(1000, u""), RenamerTestsOp(5020, u"-")});
    const Preset before = target;
    ASSERT_EQ(renamer.GetPreset(c.id, target), c.found != nullptr);
    const Preset& expected = c.found ? *c.found : before;
    EXPECT_EQ(target.strID, expected.strID);
    EXPECT_EQ(target.strName, expected.strName);
    EXPECT_EQ(target.strSortDef, expected.strSortDef);
    ASSERT_EQ(target.operations.size(), expected.operations.size());
    for (size_t i = 0; i < target.operations.size(); ++i)
      RenamerTestsExpectSame(target.operations[i], expected.operations[i]);
  }
}

TEST(RenamerPreset, ResetGivesEveryPresetAndOperationANewIdAndTheDefaultsNameAndNumber) {
  Preset preset = RenamerTestsPreset(u"old", {RenamerTestsOp(20, u"code")});
  std::set<std::u16string> ids;
  size_t made = 0;
  for (int i = 0; i < 1000; ++i) {
    const bool defaults = i % 2 == 1;
    preset.strName = u"named before";
    preset.strSortDef = u"By date";
    preset.Reset(defaults);
    ASSERT_TRUE(RenamerTestsIsBareGuid(preset.strID)) << plat::ToUtf8(preset.strID.GetString());
    ids.insert(preset.strID.GetString());
    ++made;
    EXPECT_TRUE(preset.strName.IsEmpty());
    EXPECT_TRUE(preset.strSortDef.IsEmpty());
    if (!defaults) {
      ASSERT_TRUE(preset.operations.empty());
      continue;
    }
    ASSERT_EQ(preset.operations.size(), 2u);
    Operation name(Operation::eTypeOriginalName);
    Operation unique(Operation::eTypeUniqueNumber);
    unique.nNumber1 = 1;
    unique.strText = u"-";
    const Operation* expected[] = {&name, &unique};
    for (size_t k = 0; k < 2; ++k) {
      const Operation& madeOp = preset.operations[k];
      ASSERT_TRUE(RenamerTestsIsBareGuid(madeOp.strID)) << plat::ToUtf8(madeOp.strID.GetString());
      ids.insert(madeOp.strID.GetString());
      ++made;
      Operation same = *expected[k];
      same.strID = madeOp.strID;
      RenamerTestsExpectSame(madeOp, same);
    }
    EXPECT_FALSE(preset.HasProjectCode());
    if (HasFailure()) break;  // one round tells it
  }
  EXPECT_EQ(ids.size(), made);
  EXPECT_EQ(made, 2000u);
}

TEST(RenamerPreset, APresetHasAProjectCodeWhenAnyOperationAsksForOne) {
  struct Case {
    const char* name;
    std::vector<int> types;
    bool has;
  };
  const Case cases[] = {
      {"no operations", {}, false},
      {"text, old name and unique number", {10, 1000, 5020}, false},
      {"a project code last", {10, 1000, 20}, true},
      {"a project code first", {20, 5020}, true},
  };
  for (const Case& c : cases) {
    Preset preset;
    for (int type : c.types) preset.operations.emplace_back(type);
    EXPECT_EQ(preset.HasProjectCode(), c.has) << c.name;
  }
}

namespace {

// The settings store, a catalogue with one file and a main frame, not shown,
// as the application's main window, whose listener notes the application
// events that reach it.
class RenamerStoreTest : public apptest::SettingsStoreTest {
 public:
  void SetUp() override {
    SettingsStoreTest::SetUp();
    app_.m_pMainWnd = &frame_;
    COrvidaApp::s_bMainFrameCreated = true;
    frame_.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eIDPlate,
                                         [this](const SAppEvent& e) { heard_.push_back(e.m_nType); });
    engine_ = apptest::OpenFixtureCatalogue(&log_, &fs_, dir_, u"Renamer favourites", 1);
    ASSERT_NE(engine_, nullptr);
  }
  void TearDown() override {
    frame_.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eIDPlate, nullptr);
    app_.m_pMainWnd = nullptr;
    COrvidaApp::s_bMainFrameCreated = false;
    if (engine_) engine_->Close(nullptr, 0);
    SettingsStoreTest::TearDown();
  }

  // A set of the favourites, stored in the catalogue; its id, 0 on failure.
  UINT AddSet(const char16_t* name, std::vector<CRKFavorite> favourites) {
    CRKFavoriteSet set;
    set.Name() = name;
    set.Favorites() = std::move(favourites);
    return engine_->AddFavoriteSet(&set, 0) == 10001u ? set.Oid() : 0;
  }
  // The captions of the set's favourites as the catalogue has them.
  std::vector<std::u16string> Captions(UINT setId) {
    CRKFavoriteSet set;
    std::vector<std::u16string> captions;
    if (engine_->GetFavoriteSet(setId, &set) != 10001u) return {u"(no set)"};
    for (const CRKFavorite& favourite : set.Favorites()) captions.push_back(favourite.Data().Name.GetString());
    return captions;
  }
  std::string Log() const { return testsupport::LogFileAsUtf8(dir_.Posix("log.txt")); }

  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
  CMainFrame frame_;
  std::vector<int> heard_;
};

CRKFavorite RenamerTestsFavorite(CRKFavorite::EType type, const char16_t* caption, std::vector<CString> texts,
                                 std::vector<UINT> ids = {}) {
  CRKFavorite favourite;
  favourite.Data().Type = type;
  favourite.Data().Name = caption;
  favourite.Data().Names = std::move(texts);
  favourite.Data().IDs = std::move(ids);
  return favourite;
}

Preset RenamerTestsNewPreset(const char16_t* name) {
  Preset preset;
  preset.Reset(true);
  preset.strName = name;
  return preset;
}

}  // namespace

TEST_F(RenamerStoreTest, StoringDropsTheFavouritesOfPresetsThatAreGoneAndAnnouncesEveryStore) {
  const Preset alpha = RenamerTestsNewPreset(u"Alpha");
  const Preset beta = RenamerTestsNewPreset(u"Beta");
  const Preset gamma = RenamerTestsNewPreset(u"Gamma");
  const UINT folder = engine_->GetFileFolder(1);
  ASSERT_NE(folder, 0u);
  const auto preset = [](const char16_t* caption, const CString& id) {
    return RenamerTestsFavorite(CRKFavorite::eTypeRenamerPreset, caption, {id, u"a second text"});
  };
  CString gammaLower = gamma.strID;
  gammaLower.MakeLower();
  const UINT first = AddSet(u"First", {preset(u"to Alpha", alpha.strID), preset(u"to Beta", beta.strID),
                                        RenamerTestsFavorite(CRKFavorite::eTypeRenamerPreset, u"to nothing", {}),
                                        RenamerTestsFavorite(CRKFavorite::eTypeFolder, u"a folder", {}, {folder})});
  const UINT second = AddSet(u"Second", {preset(u"to Gamma", gamma.strID), preset(u"to Beta", beta.strID),
                                          preset(u"to gamma in lower case", gammaLower)});
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);

  CRenamer renamer(engine_.get(), nullptr);
  renamer.Presets() = {alpha, beta, gamma};
  ASSERT_TRUE(renamer.StorePresets());
  EXPECT_EQ(heard_, std::vector<int>{eAppEventRenamePresetsStored});
  EXPECT_EQ(Captions(first), (std::vector<std::u16string>{u"to Alpha", u"to Beta", u"a folder"}));
  EXPECT_EQ(Captions(second), (std::vector<std::u16string>{u"to Gamma", u"to Beta"}));

  heard_.clear();
  renamer.Presets() = {alpha, gamma};
  ASSERT_TRUE(renamer.StorePresets());
  EXPECT_EQ(heard_, std::vector<int>{eAppEventRenamePresetsStored});
  EXPECT_EQ(Captions(first), (std::vector<std::u16string>{u"to Alpha", u"a folder"}));
  EXPECT_EQ(Captions(second), std::vector<std::u16string>{u"to Gamma"});

  // A store the settings refuse leaves the favourites, and is announced too.
  heard_.clear();
  Store().Close();
  renamer.Presets() = {alpha};
  EXPECT_FALSE(renamer.StorePresets());
  EXPECT_EQ(heard_, std::vector<int>{eAppEventRenamePresetsStored});
  EXPECT_EQ(Captions(second), std::vector<std::u16string>{u"to Gamma"});
}

// The renamer dialog shows what was read of a damaged list and stores it on
// closing: the value it came from is kept aside first, once.
TEST_F(RenamerStoreTest, AnUnreadablePresetsValueIsKeptAsideBeforeItIsReplacedAndAnEarlierCopyStays) {
  const Preset first = RenamerTestsPreset(u"the first", {RenamerTestsOp(10, u"a")});
  const Preset second = RenamerTestsPreset(u"a second", {RenamerTestsOp(110, u"b"), RenamerTestsOp(10, u"c")});
  RenamerTestsBytes whole;
  whole.U16(1).U32(2).WholePreset(first).WholePreset(second);
  RenamerTestsBytes inSecond;
  inSecond.U16(1).U32(2).WholePreset(first).PresetHead(second, 2);
  // Cut inside the second preset's first operation.
  const std::vector<BYTE> damaged(whole.bytes.begin(), whole.bytes.begin() + inSecond.bytes.size() + 12);
  ASSERT_TRUE(RenamerTestsPutStored(CRenamer::kPresetsKey, damaged));

  CRenamer renamer(engine_.get(), nullptr);
  EXPECT_FALSE(renamer.LoadPresets());
  EXPECT_EQ(RenamerTestsNames(renamer), std::vector<std::u16string>{u"the first"});
  EXPECT_EQ(testsupport::LogLinesWith(Log(), "Renamer.cpp(", true), 1u) << Log();
  EXPECT_EQ(RenamerTestsStored(CRenamer::kUnreadablePresetsKey), std::nullopt);
  ASSERT_TRUE(renamer.StorePresets());
  EXPECT_EQ(RenamerTestsStored(CRenamer::kUnreadablePresetsKey), damaged);
  EXPECT_EQ(RenamerTestsStored(CRenamer::kPresetsKey), RenamerTestsBytes().U16(1).U32(1).WholePreset(first).bytes);
  EXPECT_EQ(testsupport::LogLinesWith(Log(), "their bytes are kept under \"renamer.presets.unreadable\""), 1u) << Log();
  // Later stores of the same renamer store its own list only.
  ASSERT_TRUE(renamer.StorePresets());
  EXPECT_EQ(testsupport::LogLinesWith(Log(), "could not be read"), 1u) << Log();

  const std::vector<BYTE> newer(whole.bytes.begin(), whole.bytes.end() - 1);
  ASSERT_TRUE(RenamerTestsPutStored(CRenamer::kPresetsKey, newer));
  CRenamer later(engine_.get(), nullptr);
  EXPECT_FALSE(later.LoadPresets());
  ASSERT_TRUE(later.StorePresets());
  EXPECT_EQ(RenamerTestsStored(CRenamer::kUnreadablePresetsKey), damaged);
  EXPECT_EQ(testsupport::LogLinesWith(Log(), "the newer damaged value was not kept"), 1u) << Log();
}
