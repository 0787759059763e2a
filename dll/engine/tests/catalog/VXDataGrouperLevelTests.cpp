/*
 * Pins down the stored byte layout of levels and definitions, the text forms of flags and data
 * types, letter-case normalising and the behaviour of group nodes. Expected records are built by
 * hand with StoredBytes and compared with what Store writes, or fed to Load through a memory file.
 * Default and fully filled levels serve as opposites, so a field that is skipped or not reset
 * shows up. The version word at the head of each record decides which trailing fields Load
 * expects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/base/tests/StreamTestSupport.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/tests/support/RecordStreamTestSupport.h"
#include "win32/TextConv.h"

namespace {

using Level = VXDataGrouper::SLevel;
using recordtest::StoredBytes;

// A text list is stored as a DWORD count followed by its strings, so an empty list is a single
// zero count.
StoredBytes& LevelTexts(StoredBytes& s, const std::vector<std::u16string>& texts) {
  s.D(static_cast<DWORD>(texts.size()));
  for (const std::u16string& t : texts) s.S(t);
  return s;
}

// A default level's fields up to autogrouplen, under the given version word.
StoredBytes DefaultLevelHead(WORD version) {
  // The order of these calls is the file format: moving one changes the expected bytes of each
  // test that uses a default level. Flags 1028 are 1024 + 4, the bits named Other and TrimBlanks.
  StoredBytes s;
  s.W(version).D(0).S(u"").D(1028).D(0).D(0).S(u"");
  LevelTexts(s, {u".", u"\\", u"|"});
  LevelTexts(s, {u" ", u"\t", u"\r", u"\n", u"\\", u"/"});
  s.D(1).D(10);
  LevelTexts(s, {u",", u";"});
  s.D(0);  // replace
  s.D(0);  // filter
  s.D(0);  // range
  s.D(1).D(1);
  return s;
}

StoredBytes DefaultLevelBytes() {
  // Version 3 adds three fields behind the common head. For a default level they are an empty
  // list, an empty string and another empty list.
  StoredBytes s = DefaultLevelHead(3);
  s.D(0).S(u"").D(0);  // fileext, variable, catpattern
  return s;
}

std::vector<CString> DataGrouperTexts(std::initializer_list<const char16_t*> texts) {
  std::vector<CString> out;
  for (const char16_t* t : texts) out.emplace_back(t);
  return out;
}

// Gives each field that ExpectSameLevel compares a value unlike the default, so a field lost in
// Store, Load, a copy or Clear makes a comparison fail.
Level FilledLevel() {
  Level level;
  level.tag = 4711;
  level.variable = u"{file.name}";
  level.langid = u"de-de";
  level.flags = Level::eEnabled | Level::eTokenize | Level::eInvertRangeFilter | Level::eUseRaw;
  level.datatype = Level::eReal;
  level.othername = u"Ohne";
  level.normalize = 3;
  level.hiersep = DataGrouperTexts({u"/"});
  level.normsep = DataGrouperTexts({u"-"});
  level.substrstart = 2;
  level.substrlen = 0;
  level.tokensep = DataGrouperTexts({u" and "});
  level.replace = {{CString(u"^a(.*)"), CString(u"A$1")}, {CString(u"x"), CString(u"")}};
  level.filter = DataGrouperTexts({u"^[0-9]", u"z$"});
  level.range = {{1.5, 2.5}, {-10.0, 1e9}};
  level.autogroupstart = 3;
  level.autogrouplen = 2;
  level.fileext = DataGrouperTexts({u".jpg", u".NEF"});
  level.catpattern = DataGrouperTexts({u"^Trips\\|"});
  return level;
}

// Compares field by field, so a failure names the field that differs. A field added to the level
// needs a line here and a value in FilledLevel, or the tests would not notice its loss.
void ExpectSameLevel(const Level& a, const Level& b) {
  EXPECT_EQ(a.tag, b.tag);
  EXPECT_EQ(a.variable, b.variable);
  EXPECT_EQ(a.langid, b.langid);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.datatype, b.datatype);
  EXPECT_EQ(a.othername, b.othername);
  EXPECT_EQ(a.normalize, b.normalize);
  EXPECT_EQ(a.hiersep, b.hiersep);
  EXPECT_EQ(a.normsep, b.normsep);
  EXPECT_EQ(a.substrstart, b.substrstart);
  EXPECT_EQ(a.substrlen, b.substrlen);
  EXPECT_EQ(a.tokensep, b.tokensep);
  EXPECT_EQ(a.replace, b.replace);
  EXPECT_EQ(a.filter, b.filter);
  EXPECT_EQ(a.range, b.range);
  EXPECT_EQ(a.autogroupstart, b.autogroupstart);
  EXPECT_EQ(a.autogrouplen, b.autogrouplen);
  EXPECT_EQ(a.fileext, b.fileext);
  EXPECT_EQ(a.catpattern, b.catpattern);
}

CRKMemFile DataGrouperMemFile(const recordtest::Bytes& bytes) {
  CRKMemFile file;
  file.Create(u"", false, 0, 0);
  streamtest::Fill(file, bytes);
  // Filling leaves the position behind the written bytes. Without the rewind, Load would start at
  // the end and find nothing.
  file.Rewind();
  return file;
}

TEST(VXDataGrouperLevel, DefaultLevelStoresAsItsBytesAndLoadsBack) {
  const Level level;
  EXPECT_EQ(level.flags, 1028u);
  // A default level is off: bit 1 is not part of 1028, so a level has to be enabled explicitly.
  EXPECT_FALSE(level.IsEnabled());
  CRKMemFile file;
  file.Create(u"", false, 0, 0);
  ASSERT_TRUE(level.Store(file));
  // Comparing hex text instead of raw bytes makes a mismatch readable in the test output.
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(file)), streamtest::Hex(DefaultLevelBytes().b));

  // Loading resets first: a filled level takes the default's fields back.
  file.Rewind();
  Level loaded = FilledLevel();
  ASSERT_TRUE(loaded.Load(file));
  ExpectSameLevel(loaded, level);
}

TEST(VXDataGrouperLevel, EveryFieldRoundTripsAndCopiesAreWhole) {
  const Level level = FilledLevel();
  CRKMemFile file;
  file.Create(u"", false, 0, 0);
  ASSERT_TRUE(level.Store(file));
  // Store and Load share one file position, so the record must be rewound before it can be read
  // back.
  file.Rewind();
  Level loaded;
  ASSERT_TRUE(loaded.Load(file));
  ExpectSameLevel(loaded, level);

  Level copy(level), assigned;
  assigned = copy;
  ExpectSameLevel(copy, level);
  ExpectSameLevel(assigned, level);
  // Only the target of the move is checked. The moved-from copy is in an unspecified state and is
  // not used again.
  Level moved(std::move(copy));
  ExpectSameLevel(moved, level);

  // Clear has to restore the defaults, such as flags 1028 and the separator lists, and not just
  // zero or empty the fields.
  assigned.Clear();
  ExpectSameLevel(assigned, Level());
}

TEST(VXDataGrouperLevel, OlderVersionsLoadWithTheMissingFieldsEmpty) {
  // Version 1 ends after autogrouplen; version 2 adds fileext only.
  struct Case {
    WORD version;
    bool withExt;
  };
  for (const Case c : {Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(c.version);
    // The version word alone tells Load where the record ends. It cannot go by the end of the
    // file, because another record may follow.
    StoredBytes s = DefaultLevelHead(c.version);
    if (c.withExt) LevelTexts(s, {u".tif"});
    // Bytes of the next record follow; they must stay unread.
    s.W(0xBEEF);
    CRKMemFile file = DataGrouperMemFile(s.b);
    // Starting from a filled level shows that fields absent from an old record are emptied and do
    // not keep earlier values.
    Level level = FilledLevel();
    ASSERT_TRUE(level.Load(file));
    EXPECT_EQ(level.fileext, c.withExt ? DataGrouperTexts({u".tif"}) : std::vector<CString>());
    EXPECT_TRUE(level.variable.IsEmpty());
    EXPECT_TRUE(level.catpattern.empty());
    EXPECT_EQ(level.flags, 1028u);
    // Reading the marker right after Load shows that exactly the old record was consumed. One
    // field too many or too few would give another value.
    WORD next = 0;
    file >> next;
    EXPECT_EQ(next, 0xBEEF);
  }
}

TEST(VXDataGrouperLevel, ATruncatedRecordFailsWithoutThrowing) {
  const recordtest::Bytes whole = DefaultLevelBytes().b;
  // The cuts hit an empty file, the middle of the version word, one byte past version and tag (2 +
  // 4 + 1), the middle of the record, and the last count with one byte missing. Load must report
  // each with false, since an escaping exception would fail the test too.
  for (size_t cut : {size_t(0), size_t(1), size_t(7), whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    CRKMemFile file = DataGrouperMemFile(recordtest::Bytes(whole.begin(), whole.begin() + cut));
    Level level;
    EXPECT_FALSE(level.Load(file));
  }
}

// A definition: version, count, the levels, the flags word.
StoredBytes DefinitionBytes(WORD version, DWORD count, int levels, bool withFlags, DWORD flags) {
  // Count and the number of levels written are separate arguments, so a header can promise more
  // levels than follow.
  StoredBytes s;
  s.W(version).D(count);
  for (int i = 0; i < levels; ++i) s.Append(DefaultLevelBytes().b);
  if (withFlags) s.D(flags);
  return s;
}

TEST(VXDataGrouperDefinition, StoresVersionCountLevelsAndFlags) {
  VXDataGrouper::SData data;
  EXPECT_EQ(data.flags, 0u);
  EXPECT_TRUE(data.levels.empty());
  data.flags = VXDataGrouper::SData::eEmptyObsolete | VXDataGrouper::SData::eNoAutoRecalc;
  data.levels.resize(2);
  CRKMemFile file;
  file.Create(u"", false, 0, 0);
  ASSERT_TRUE(data.Store(file));
  // The two flags together make 6, which is the last DWORD of the expected bytes, after two
  // complete default levels.
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(file)), streamtest::Hex(DefinitionBytes(2, 2, 2, true, 6).b));

  file.Rewind();
  VXDataGrouper::SData loaded;
  // A value other than the stored one, so the check for 6 proves that Load wrote the flags.
  loaded.flags = 1;
  ASSERT_TRUE(loaded.Load(file));
  EXPECT_EQ(loaded.flags, 6u);
  ASSERT_EQ(loaded.levels.size(), 2u);
  ExpectSameLevel(loaded.levels[1], Level());
}

TEST(VXDataGrouperDefinition, LoadCases) {
  struct Case {
    const char* name;
    StoredBytes bytes;
    bool loads;
    size_t levels;
    DWORD flags;
  };
  // The header promises two levels, but only one is whole. The second breaks off after its version
  // word and tag, so Load returns false and keeps the first level alone.
  StoredBytes truncatedSecond = DefinitionBytes(2, 2, 1, false, 0);
  truncatedSecond.W(3).D(9);
  // Even a failed load leaves a defined result: the levels read so far, and flags 0 unless the
  // flags word was reached. A count of 0 is refused although its flags word, 5, is still taken
  // over.
  const Case cases[] = {
      {"count 0 fails, flags still read", DefinitionBytes(2, 0, 0, true, 5), false, 0, 5},
      {"version 1 has no flags word", DefinitionBytes(1, 1, 1, false, 0), true, 1, 0},
      {"version 1 leaves what follows unread", DefinitionBytes(1, 1, 1, true, 7), true, 1, 0},
      {"version 2 without its flags word fails", DefinitionBytes(2, 1, 1, false, 0), false, 1, 0},
      {"a level that fails stops the load", truncatedSecond, false, 1, 0},
      {"no bytes at all", StoredBytes{}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKMemFile file = DataGrouperMemFile(c.bytes.b);
    VXDataGrouper::SData data;
    // Old contents that must not survive. The row without bytes expects no levels and flags 0, so
    // Load resets before it reads.
    data.flags = 99;
    data.levels.resize(3);
    EXPECT_EQ(data.Load(file), c.loads);
    EXPECT_EQ(data.levels.size(), c.levels);
    EXPECT_EQ(data.flags, c.flags);
  }
}

TEST(VXDataGrouperLevel, FlagsToText) {
  struct Case {
    DWORD flags;
    std::vector<CString> names;
  };
  // The word "none" stands for a flags word of 0 only. 4096 is not 0 but has no name, so its list
  // is empty, and 2048 | 4096 | 1 yields just Enabled. 2047 sets the low eleven bits and gives all
  // eleven names.
  const Case cases[] = {
      {1028, DataGrouperTexts({u"TrimBlanks", u"Other"})},
      {0, DataGrouperTexts({u"none"})},
      {4096, {}},
      {2048 | 4096 | 1, DataGrouperTexts({u"Enabled"})},
      {2047, DataGrouperTexts({u"Enabled", u"ProcessHierarchies", u"TrimBlanks", u"AutoGroup", u"Tokenize",
                               u"ReplaceCaseSensitive", u"FilterCaseSensitive", u"InvertFilter",
                               u"InvertRangeFilter", u"SubString", u"Other"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Level level;
    level.flags = c.flags;
    // Flags2String must replace this entry, as the rows compare the whole list.
    std::vector<CString> names = DataGrouperTexts({u"stale"});
    level.Flags2String(names);
    EXPECT_EQ(names, c.names);
  }
}

TEST(VXDataGrouperLevel, TextToFlags) {
  struct Case {
    std::vector<CString> names;
    DWORD flags;
    bool known;
  };
  // Names are trimmed and matched without regard to case. An unknown name makes the result false
  // but does not discard the others: enabled and Tokenize still give 1 + 16 = 17. "none" counts as
  // unknown here, while an empty list is valid and gives 0.
  const Case cases[] = {
      {DataGrouperTexts({u"  enabled\t", u"Tokenize", u"Sideways"}), 17, false},
      {DataGrouperTexts({u"TRIMBLANKS", u"other"}), 1028, true},
      {DataGrouperTexts({u"none"}), 0, false},
      {{}, 0, true},
  };
  for (const Case& c : cases) {
    // Must be overwritten even when the list is empty or holds no known name.
    DWORD flags = 12345;
    EXPECT_EQ(Level().ParseFlags(c.names, flags), c.known);
    EXPECT_EQ(flags, c.flags);
  }
}

TEST(VXDataGrouperLevel, DataTypeText) {
  struct Case {
    int type;
    const char16_t* name;
  };
  // Numbers outside the four data types, such as 4 and -1, are shown as auto.
  for (const Case c : {Case{0, u"auto"}, Case{1, u"text"}, Case{2, u"int"}, Case{3, u"real"}, Case{4, u"auto"},
                       Case{-1, u"auto"}}) {
    Level level;
    level.datatype = static_cast<Level::EDataType>(c.type);
    EXPECT_EQ(level.DataType2String(), CString(c.name)) << c.type;
  }
  struct Parse {
    const char16_t* text;
    Level::EDataType type;
  };
  // Parsing trims and ignores case. Unknown or empty text falls back to eAuto, with no error
  // reported.
  for (const Parse p : {Parse{u"  REAL ", Level::eReal}, Parse{u"Int", Level::eInt}, Parse{u"text", Level::eText},
                        Parse{u"number", Level::eAuto}, Parse{u"", Level::eAuto}}) {
    EXPECT_EQ(Level().ParseDataType(p.text), p.type) << plat::ToUtf8(p.text);
  }
}

TEST(VXDataGrouper, NormalizeCases) {
  struct Case {
    int normalize;
    std::vector<CString> separators;
    const char16_t* in;
    const char16_t* out;
  };
  const std::vector<CString> defaults = Level().normsep;
  // Mode 3 lowers the text and raises the first letter of each word, leaving the separators
  // themselves untouched, so the double blank stays. The separator "-x" already takes effect at a
  // lone hyphen, and the empty one does nothing. Mode 4 capitalises like 3, and letters such as ä
  // and ü change case as well.
  const Case cases[] = {
      {3, defaults, u"new york/big apple", u"New York/Big Apple"},
      {3, defaults, u"mIXED  caSE\tWORDS", u"Mixed  Case\tWords"},
      {3, DataGrouperTexts({u"-x", u""}), u"jean-luc picard", u"Jean-Luc picard"},
      {4, defaults, u"über straße", u"Über Straße"},
      {1, defaults, u"ÄrGER Mit", u"ärger mit"},
      {2, defaults, u"ärger mit", u"ÄRGER MIT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.in));
    Level level;
    level.normalize = c.normalize;
    level.normsep = c.separators;
    // The second, empty text checks that Normalize handles the whole list and copes with a text
    // that has no first letter.
    std::vector<CString> texts = {CString(c.in), CString(u"")};
    VXDataGrouper::Normalize(texts, level);
    EXPECT_EQ(plat::ToUtf8(texts[0].GetString()), plat::ToUtf8(c.out));
    EXPECT_TRUE(texts[1].IsEmpty());
  }
}

TEST(VXDataGrouperGroup, NewNodeCopiesAndCollectsItsSubTree) {
  VXDataGrouperGroup root;
  EXPECT_EQ(root.Level(), -1);
  EXPECT_EQ(root.Flags(), 0u);
  EXPECT_EQ(root.ID(), 0);
  EXPECT_TRUE(root.Files().IsEmpty());

  root.Files().Set(1);
  auto* a = static_cast<VXDataGrouperGroup*>(root.AddChild(new VXDataGrouperGroup(1, u"a", 0), true));
  a->Files().Set(2);
  auto* b = static_cast<VXDataGrouperGroup*>(a->AddChild(new VXDataGrouperGroup(2, u"b", 1, 2), true));
  b->Files().Set(70);

  CBitVector files;
  // A leftover bit that the first Calculate must clear, since its result holds just 1, 2 and 70.
  files.Set(500);
  root.Calculate(files, false);
  EXPECT_EQ(files, CBitVector(std::vector<unsigned int>{1, 2, 70}));
  // With true the node's own files are left out: 1 belongs to the root itself and disappears,
  // while the files of a and b stay.
  root.Calculate(files, true);
  EXPECT_EQ(files, CBitVector(std::vector<unsigned int>{2, 70}));
  // Here files still holds 2 and 70 on entry, and with false the root's own file 1 is there again
  // afterwards.
  root.InnerCalculate(files, false);
  EXPECT_EQ(files, CBitVector(std::vector<unsigned int>{1, 2, 70}));

  // The clone is deep: the grandchild b is a different object with the same name, flags, level and
  // files. The unique_ptr frees the copy when the test ends.
  std::unique_ptr<VXGroupBase> clone(root.Clone());
  auto* copy = static_cast<VXDataGrouperGroup*>(clone.get());
  ASSERT_EQ(copy->Children().size(), 1u);
  const auto* copyB = static_cast<const VXDataGrouperGroup*>(copy->Children()[0]->Children()[0]);
  EXPECT_EQ(copyB->Name(), CString(u"b"));
  EXPECT_EQ(copyB->Flags(), 2u);
  EXPECT_EQ(copyB->Level(), 1);
  EXPECT_EQ(copyB->Files(), b->Files());
  EXPECT_NE(copyB, b);
  EXPECT_EQ(copy->FindChildByName(u"a"), copy->Children()[0]);
  // Names are matched by case, so "A" does not find a.
  EXPECT_EQ(copy->FindChildByName(u"A"), nullptr);

  VXDataGrouperGroup assigned;
  assigned = *b;
  EXPECT_EQ(assigned.Files(), b->Files());
  EXPECT_EQ(assigned.Level(), 1);
}

}  // namespace
