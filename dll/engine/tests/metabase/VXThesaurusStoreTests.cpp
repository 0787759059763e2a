// The thesaurus stream byte for byte, damaged and cut-short streams, the
// sort type names, copying, and the thesaurus's life with a database:
// Open's md keys, a damaged stored value left alone, read-only openings and
// Close writing only changed histories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "dll/engine/tests/metabase/ThesaurusTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXThesaurus.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"

namespace {

using namespace thesaurustest;

// Entry "E1" (md key 5, sort 20, flags 3) with element "X1" (key "k",
// sort 40, flags 0x403, a name with description, a synonym) holding child
// "C1"; the names as the caller wants them.
Bytes StreamEntry(Bytes b, bool withNames) {
  // The caller passes a stream that already holds the header, and the entry is appended to this
  // by-value copy, so the caller's header stays as it was. Lists are written as a count followed
  // by their items: here one md key, 5.
  b.U32(1).U32(5);  // MDKeys
  b.Str(u"E1");
  b.U32(20).U32(3);
  // Without names a zero count is still written, so the fields after it keep their order.
  if (withNames)
    b.U32(1).Lang(u"en", u"Entry");
  else
    b.U32(0);
  b.U32(1);
  // element X1
  b.W16(1).Str(u"E1").Str(u"").Str(u"X1").Str(u"k").U32(40).U32(0x403);
  // A name carries a description after its language string. The synonym below is a language string
  // alone, so the two lists are not read alike.
  b.W16(1).U32(1).Lang(u"en", u"Dog").Str(u"An animal");
  b.U32(1).Lang(u"en", u"Hound");
  // The child count comes last, and the child follows in the same layout as its parent, with the
  // parent's id in its second string. Its two closing zeros are its empty synonym and child lists.
  b.U32(1);
  // child C1
  b.W16(1).Str(u"E1").Str(u"X1").Str(u"C1").Str(u"").U32(10).U32(0);
  b.W16(1).U32(1).Lang(u"en", u"Puppy").Str(u"");
  b.U32(0);
  b.U32(0);
  return b;
}

TEST(VXThesaurusStream, AVersionOneStreamLoadsWithoutItsLegacyListAndStoresAsVersionTwo) {
  Bytes v1;
  // Version 1 has a counted list of strings, here two, between the version and the entry count.
  v1.W16(1).U32(2).Str(u"old").Str(u"list").U32(1);
  CRKMemFile file = MemFile(StreamEntry(v1, true).data);
  Thesaurus thesaurus;
  ASSERT_TRUE(thesaurus.Load(file));
  ASSERT_EQ(thesaurus.Entries().size(), 1u);
  const STEntry& entry = thesaurus.Entries()[0];
  EXPECT_EQ(entry.MDKeys, std::vector<UINT>({5}));
  EXPECT_EQ(U8(entry.ID), "E1");
  EXPECT_EQ(int(entry.SortType), 20);
  EXPECT_EQ(entry.Flags, 3u);
  ASSERT_EQ(entry.Elements.size(), 1u);
  const SElement& dog = entry.Elements[0];
  EXPECT_EQ(U8(dog.Key), "k");
  EXPECT_EQ(dog.Flags, 0x403u);
  EXPECT_EQ(int(dog.SortType), 40);
  ASSERT_EQ(dog.Names.size(), 1u);
  EXPECT_EQ(U8(dog.Names[0].Desc), "An animal");
  ASSERT_EQ(dog.Synonyms.size(), 1u);
  EXPECT_EQ(U8(dog.Synonyms[0].Value()), "Hound");
  ASSERT_EQ(dog.Elements.size(), 1u);
  EXPECT_EQ(U8(dog.Elements[0].ParentID), "X1");

  Bytes v2;
  // Version 2 goes straight from the version to the entry count. The entry bytes are the same in
  // both versions, so one StreamEntry serves the input and the expected output.
  v2.W16(2).U32(1);
  EXPECT_EQ(Stored(thesaurus), StreamEntry(v2, true).data);
}

TEST(VXThesaurusStream, AnEntryStoredWithoutNamesIsNamedByItsId) {
  Bytes v2;
  v2.W16(2).U32(1);
  CRKMemFile file = MemFile(StreamEntry(v2, false).data);
  Thesaurus thesaurus;
  ASSERT_TRUE(thesaurus.Load(file));
  // The name made from the id has an empty language, so it is tied to no particular one.
  ASSERT_EQ(thesaurus.Entries()[0].Names.size(), 1u);
  EXPECT_TRUE(thesaurus.Entries()[0].Names[0].LangID().IsEmpty());
  EXPECT_EQ(U8(thesaurus.Entries()[0].Names[0].Value()), "E1");
}

TEST(VXThesaurusStream, ARoundTripKeepsEveryFieldAndSortsByNameInTheLanguage) {
  Thesaurus source;
  source.SetLangID(u"en");
  // The children are given as Gamma, then Alpha, so a sort by name would swap them. The flags have
  // all 32 bits set, which shows that unknown bits survive as well.
  SElement full = Elem(u"F", u"Full", {Elem(u"G", u"Gamma"), Elem(u"A", u"Alpha")}, 0xFFFFFFFFu,
                       {VXLangString(u"de", u"Voll"), VXLangString(u"en", u"Whole")}, u"KEY");
  full.Names.push_back(Name(u"de", u"Ganz", u"Beschreibung"));
  full.Names[0].Desc = u"Description";
  full.SortType = Thesaurus::eSortCustom;
  STEntry zeta = Entry(u"Z", u"Zeta", {full}, {1, 2, 0xFFFFFFFFu});
  zeta.Flags = 0xFFFFFFFFu;
  zeta.SortType = Thesaurus::eSortNumericalDesc;
  // By this German name the entry would come before Beta. It ends up second only if the sort uses
  // the English names.
  zeta.Names.push_back(VXLangString(u"de", u"Aaa"));
  source.Entries() = {zeta, Entry(u"B", u"Beta", {})};

  CRKMemFile file(false, 4096, 4096);
  ASSERT_TRUE(source.Store(file));
  // Store leaves the position behind the last byte written, so the file has to be rewound before
  // Load.
  file.Seek(0, CRKFile::eSeekBegin);
  Thesaurus read;
  read.SetLangID(u"en");
  ASSERT_TRUE(read.Load(file));
  ASSERT_EQ(read.Entries().size(), 2u);
  EXPECT_EQ(U8(read.Entries()[0].ID), "B");  // Beta before Zeta in English
  const STEntry& z = read.Entries()[1];
  EXPECT_EQ(z.MDKeys, zeta.MDKeys);
  EXPECT_EQ(z.Flags, 0xFFFFFFFFu);
  EXPECT_EQ(z.SortType, Thesaurus::eSortNumericalDesc);
  EXPECT_EQ(z.Names.size(), 2u);
  const SElement& f = z.Elements[0];
  EXPECT_EQ(f.Flags, 0xFFFFFFFFu);
  EXPECT_EQ(f.SortType, Thesaurus::eSortCustom);
  EXPECT_EQ(U8(f.Key), "KEY");
  ASSERT_EQ(f.Names.size(), 2u);
  EXPECT_EQ(U8(f.Names[0].Desc), "Description");
  EXPECT_EQ(U8(f.Names[1].Desc), "Beschreibung");
  ASSERT_EQ(f.Synonyms.size(), 2u);
  EXPECT_EQ(U8(f.Synonyms[1].Value()), "Whole");
  // Custom order keeps two children named at the same position as they were.
  ASSERT_EQ(f.Elements.size(), 2u);
  EXPECT_EQ(U8(f.Elements[0].ID), "G");
  EXPECT_EQ(Stored(read), Stored(read));
}

TEST(VXThesaurusStream, AStreamCutShortAnywhereIsRefusedAndKeepsTheEntriesReadWhole) {
  Thesaurus source;
  source.Entries() = {Entry(u"A", u"Alpha", {Elem(u"A1", u"One", {Elem(u"A2", u"Two")})}),
                      Entry(u"B", u"Beta", {Elem(u"B1", u"Three")})};
  const std::string whole = Stored(source);
  Thesaurus first;
  first.Entries() = {source.Entries()[0]};
  // The count in the header has a fixed width, so a thesaurus holding only the first entry is
  // exactly as long as the part of the whole stream that ends with that entry.
  const size_t firstEnd = Stored(first).size();
  // Every length from zero to one byte short is tried. A cut at firstEnd itself leaves the first
  // entry whole and is still refused, because the header promises two entries. Below firstEnd no
  // entry is kept, not even a partly read one.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    CRKMemFile file = MemFile(whole.substr(0, cut));
    Thesaurus read;
    EXPECT_FALSE(read.Load(file)) << cut;
    EXPECT_EQ(read.Entries().size(), cut < firstEnd ? 0u : 1u) << cut;
  }
  CRKMemFile file = MemFile(whole);
  Thesaurus read;
  EXPECT_TRUE(read.Load(file));
  EXPECT_EQ(read.Entries().size(), 2u);
}

TEST(VXThesaurusStream, DamagedCountsAndNestingBeyondTheLimitAreRefused) {
  // A count far beyond the bytes that follow fails at once.
  Bytes huge;
  huge.W16(2).U32(0x7FFFFFFF);
  CRKMemFile hugeFile = MemFile(huge.data);
  Thesaurus read;
  EXPECT_FALSE(read.Load(hugeFile));

  auto chain = [](int depth) {
    SElement e = Elem(u"L", u"Level");
    // Builds from the innermost level outwards, each pass wrapping what is there so far. The loop
    // starts at 1 because the first element is already one level: depth 3 makes two passes.
    for (int i = 1; i < depth; ++i) e = Elem(u"L", u"Level", {e});
    Thesaurus t;
    t.Entries() = {Entry(u"E", u"Deep", {e})};
    return Stored(t);
  };
  // The limit is inclusive: kMaxElemDepth nested levels load, and one more is refused.
  CRKMemFile deepest = MemFile(chain(Thesaurus::kMaxElemDepth));
  EXPECT_TRUE(read.Load(deepest));
  CRKMemFile tooDeep = MemFile(chain(Thesaurus::kMaxElemDepth + 1));
  EXPECT_FALSE(read.Load(tooDeep));
  // The same object held one entry from the load before, so a refused load also drops what was
  // there earlier.
  EXPECT_TRUE(read.Entries().empty());
}

TEST(VXThesaurusStream, SortTypeNamesParseIgnoringCaseAndWriteTheFirstRowInLowerCase) {
  // Several names share a value: the default, the plain name and the one ending in ".asc" all give
  // 10. Blanks around a name are ignored, as " smart " shows.
  const struct {
    const char16_t* name;
    int type;
  } parsed[] = {{u"DEFAULT", 10},
                {u" smart ", 40},
                {u"Custom", 1},
                {u"alphabetical", 10},
                {u"ALPHABETICAL.ASC", 10},
                {u"alphabetical.desc", 11},
                {u"AlphabeticalNoCase", 20},
                {u"ALPHABETICALNOCASE.ASC", 20},
                {u"alphabeticalnocase.desc", 21},
                {u"NUMERICAL", 30},
                {u"numerical.asc", 30},
                {u"NUMERICAL.DESC", 31}};
  for (const auto& row : parsed) {
    // Starts from a value that only the Custom row expects, so in the other rows a parse that
    // returned true without setting the type would be noticed.
    Thesaurus::ESortType type = Thesaurus::eSortCustom;
    EXPECT_TRUE(Thesaurus::ParseSortType(row.name, type)) << U8(row.name);
    EXPECT_EQ(int(type), row.type) << U8(row.name);
  }
  // An unknown name returns false and leaves the caller's value untouched, so a caller can put its
  // default there first.
  Thesaurus::ESortType type = Thesaurus::eSortNumerical;
  EXPECT_FALSE(Thesaurus::ParseSortType(u"random", type));
  EXPECT_EQ(type, Thesaurus::eSortNumerical);
  // Writing is not the exact reverse of parsing: 10 is written as "default" although
  // "alphabetical" gives it too, and a number without a name, such as 77, is written as "smart".
  const struct {
    int type;
    const char* name;
  } written[] = {{10, "default"},
                 {40, "smart"},
                 {1, "custom"},
                 {11, "alphabetical.desc"},
                 {20, "alphabeticalnocase"},
                 {21, "alphabeticalnocase.desc"},
                 {30, "numerical"},
                 {31, "numerical.desc"},
                 {77, "smart"}};
  for (const auto& row : written)
    EXPECT_EQ(U8(Thesaurus::SortTypeName(static_cast<Thesaurus::ESortType>(row.type))), row.name) << row.type;
}

TEST(VXThesaurusStream, ACopyTakesTheModelAndHistoriesButNoPathMaps) {
  Thesaurus source;
  source.SetLangID(u"en");
  source.Entries() = {Entry(Thesaurus::VIRTUAL_KEYWORDS, u"Keywords", {Elem(u"A", u"Animals")})};
  SElement* found = nullptr;
  bool synonym = false;
  // This look-up comes before the copying so that the source has already been searched. Maps
  // copied along with the model would lead to the source's elements.
  ASSERT_TRUE(source.LookupKeyword(u"Animals", found, synonym, false, false, nullptr, u"|", true, true, false));
  Thesaurus::SHistory history(u"VKW");
  history.AddRecent(Thesaurus::SHistoryItem(VXLangString(u"en", u"Dog"), 1, 0));
  source.SetHistory(history);

  Thesaurus copy(source);
  Thesaurus assigned;
  assigned = source;
  for (Thesaurus* t : {&copy, &assigned}) {
    EXPECT_EQ(U8(t->LangID()), "en");
    ASSERT_EQ(t->Entries().size(), 1u);
    // The copy's look-up finds its own element, not the source's.
    ASSERT_TRUE(t->LookupKeyword(u"Animals", found, synonym, false, false, nullptr, u"|", true, true, false));
    // The address is compared, not the id, because both models hold an element with the same id
    // and only the address tells them apart.
    EXPECT_EQ(found, &t->Entries()[0].Elements[0]);
    Thesaurus::SHistory got;
    ASSERT_TRUE(t->GetHistory(CString(u"VKW"), got, CString(), false));
    EXPECT_EQ(got.Items[Thesaurus::SHistory::eItemRecent].size(), 1u);
  }
}

// ---- with a database

constexpr const char16_t* kStreamKey = u"thesaurus";
constexpr const char16_t* kHistoryKey = u"thesaurus.history";

// Gives each test its own database with the settings store attached to the table dbset. The
// attaching has to come first, since both the thesaurus and the helpers below go through that
// store. gtest builds a new fixture for each test, so stored values do not carry over.
class ThesaurusDatabase : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Engine().Settings()->Attach(&Engine().DB(), u"dbset")); }
  CRKEngine5& Engine() { return db_.Engine(); }
  // Every settings row as another connection reads it.
  std::vector<std::string> SettingsRows() {
    // The stamp is part of the row, so writing the same bytes again in a later second also counts
    // as a change. The ORDER BY makes two lists comparable row by row.
    std::vector<std::string> rows;
    for (const std::u16string& row : metabasetest::Column(
             std::u16string(db_.Folder().Win(u"catalog.db")),
             u"SELECT \"key\" || '|' || machine || '|' || \"user\" || '|' || kind || '|' || hex(value) || '|' || "
             u"stamp FROM dbset ORDER BY \"key\", machine, \"user\""))
      rows.push_back(plat::ToUtf8(row));
    return rows;
  }
  std::string StoredValue(const char16_t* key, bool perUser) {
    CRKMemFile file(false, 4096, 4096);
    VXSettingsStore* settings = Engine().Settings();
    const bool got = perUser ? settings->GetFileU(key, &file) : settings->GetFile(key, &file);
    // The marker keeps a missing value apart from one stored with no bytes.
    return got ? ReadAll(file) : std::string("<none>");
  }
  // Writes the bytes past the thesaurus, so that a test can store a stream that Store would not
  // produce.
  void PutValue(const char16_t* key, const std::string& bytes) {
    CRKMemFile file = MemFile(bytes);
    ASSERT_TRUE(Engine().Settings()->SetFile(key, &file));
  }

  sfvtest::SFVDatabase db_;
};

TEST_F(ThesaurusDatabase, OpenGivesTheVirtualKeywordsTheStandardTagsInOrderAndStoresThem) {
  Thesaurus writer(&Engine(), false);
  // The keys 99 and 1 are not the standard ones, so their replacement by Open is visible. The
  // second entry, with key 7, shows that other entries keep theirs.
  writer.Entries() = {Entry(Thesaurus::VIRTUAL_KEYWORDS, u"Keywords", {Elem(u"A", u"Animals")}, {99, 1}),
                      Entry(u"OTHER", u"Other", {}, {7})};
  ASSERT_TRUE(writer.StoreToDB());

  Thesaurus& thesaurus = Engine().CreateThesaurusForTesting();
  EXPECT_EQ(thesaurus.Open(), 10001u);
  STEntry* keywords = nullptr;
  ASSERT_TRUE(thesaurus.GetEntry(CString(Thesaurus::VIRTUAL_KEYWORDS), keywords));
  // The vectors are compared element by element, so the order of the three tags is checked as well
  // as their presence.
  const std::vector<UINT> standard = {sfvtest::kIPTCKeywords, sfvtest::kSubject, sfvtest::kKeywords};
  EXPECT_EQ(keywords->MDKeys, standard);
  STEntry* other = nullptr;
  ASSERT_TRUE(thesaurus.GetEntry(7u, other));
  EXPECT_EQ(U8(other->ID), "OTHER");

  // Reads the stored bytes into a separate thesaurus, since the check above covers only the one in
  // memory.
  CRKMemFile stored = MemFile(StoredValue(kStreamKey, false));
  Thesaurus reread;
  ASSERT_TRUE(reread.Load(stored));
  ASSERT_TRUE(reread.GetEntry(CString(Thesaurus::VIRTUAL_KEYWORDS), keywords));
  EXPECT_EQ(keywords->MDKeys, standard);
}

TEST_F(ThesaurusDatabase, ADamagedStoredThesaurusIsReadAsFarAsItGoesAndLeftAsStored) {
  Thesaurus writer(&Engine(), false);
  // The keyword entry is last, so cutting three bytes damages it and leaves Alpha whole. Storing
  // after such a load would replace the stored stream with one that has lost the keyword entry.
  writer.Entries() = {Entry(u"A", u"Alpha", {}), Entry(Thesaurus::VIRTUAL_KEYWORDS, u"Keywords", {}, {99})};
  const std::string whole = Stored(writer);
  const std::string damaged = whole.substr(0, whole.size() - 3);
  PutValue(kStreamKey, damaged);
  const std::vector<std::string> before = SettingsRows();

  Thesaurus& thesaurus = Engine().CreateThesaurusForTesting();
  EXPECT_NE(thesaurus.Open(), 10001u);
  ASSERT_EQ(thesaurus.Entries().size(), 1u);
  EXPECT_EQ(U8(thesaurus.Entries()[0].ID), "A");
  // Close still succeeds after the incomplete load, and the rows are compared only after it, so
  // neither Open nor Close may have written.
  EXPECT_EQ(thesaurus.Close(), 10001u);
  EXPECT_EQ(SettingsRows(), before);
  EXPECT_EQ(StoredValue(kStreamKey, false), damaged);
}

TEST_F(ThesaurusDatabase, CloseWritesTheHistoriesOnlyWhenTheyChanged) {
  Thesaurus& thesaurus = Engine().CreateThesaurusForTesting();
  ASSERT_EQ(thesaurus.Create(), 10001u);
  ASSERT_EQ(thesaurus.Open(), 10001u);
  // Taken after Open and not before, because Open itself writes; the comparison then covers Close
  // alone.
  std::vector<std::string> before = SettingsRows();
  EXPECT_EQ(thesaurus.Close(), 10001u);
  EXPECT_EQ(SettingsRows(), before);

  // Opening stores the keyword entry again, stamped with the current second.
  ASSERT_EQ(thesaurus.Open(), 10001u);
  before = SettingsRows();
  Thesaurus::SHistory history(u"VKW");
  history.AddFavorite(Thesaurus::SHistoryItem(VXLangString(u"en", u"Dog"), 1, 0, u"ID1"));
  thesaurus.SetHistory(history);
  EXPECT_EQ(SettingsRows(), before);  // kept in memory until closing
  EXPECT_EQ(thesaurus.Close(), 10001u);
  EXPECT_NE(SettingsRows(), before);

  ASSERT_EQ(thesaurus.Open(), 10001u);
  Thesaurus::SHistory read;
  ASSERT_TRUE(thesaurus.GetHistory(CString(u"VKW"), read, CString(), false));
  // Looks at the favourites after another Close and Open, with the given id ID1 showing that no
  // new id was made on the way.
  ASSERT_EQ(read.Items[Thesaurus::SHistory::eItemFavorite].size(), 1u);
  EXPECT_EQ(U8(read.Items[Thesaurus::SHistory::eItemFavorite][0].ID), "ID1");
}

TEST_F(ThesaurusDatabase, AReadOnlyOpeningWritesNothing) {
  {
    Thesaurus writer(&Engine(), false);
    writer.Entries() = {Entry(Thesaurus::VIRTUAL_KEYWORDS, u"Keywords", {Elem(u"A", u"Animals")}, {99})};
    ASSERT_TRUE(writer.StoreToDB());
  }
  const std::vector<std::string> before = SettingsRows();
  // A second engine on the same database file. The writer above is gone by now, as its block has
  // ended.
  CRKEngine5 reader;
  ASSERT_EQ(reader.DB().Open(db_.Folder().Win(u"catalog.db").c_str(), 1, true, true, true, 10), 0);
  ASSERT_TRUE(reader.Settings()->Attach(&reader.DB(), u"dbset"));
  // Without this check the test could pass on a writable opening that merely had nothing to write.
  ASSERT_TRUE(reader.IsReadOnly());
  Thesaurus& thesaurus = reader.CreateThesaurusForTesting();
  EXPECT_EQ(thesaurus.Open(), 10001u);
  STEntry* keywords = nullptr;
  ASSERT_TRUE(thesaurus.GetEntry(CString(Thesaurus::VIRTUAL_KEYWORDS), keywords));
  EXPECT_EQ(keywords->MDKeys, std::vector<UINT>({99}));  // not refreshed
  // Histories changed on a read-only database stay unwritten.
  EXPECT_TRUE(thesaurus.CreateHistory(CString(u"VKW")));
  EXPECT_EQ(thesaurus.Close(), 10001u);
  // The settings store is attached to this database, so it is closed first.
  reader.Settings()->Close();
  reader.DB().Close();
  EXPECT_EQ(SettingsRows(), before);
}

TEST_F(ThesaurusDatabase, ChangedOptionsGiveTheThesaurusTheStoresLanguageAndSortItAgain) {
  Thesaurus& thesaurus = Engine().CreateThesaurusForTesting();
  thesaurus.SetLangID(u"de");
  // Apple comes before Melon, but the German name Zitrone would put this entry last. The new order
  // therefore depends on the language changing from "de" to "en". The children start out of order
  // too, which shows that the sort goes below the entries.
  STEntry second = Entry(u"2", u"Apple", {Elem(u"b", u"Banana"), Elem(u"a", u"Apricot")});
  second.Names.push_back(VXLangString(u"de", u"Zitrone"));
  thesaurus.Entries() = {Entry(u"1", u"Melon", {}), second};
  Engine().OnPropertiesChanged();
  EXPECT_EQ(U8(thesaurus.LangID()), U8(Engine().Metabase().LangID()));
  // Pins the language, since the order expected below holds for English.
  ASSERT_EQ(U8(thesaurus.LangID()), "en");
  EXPECT_EQ(U8(thesaurus.Entries()[0].ID), "2");
  EXPECT_EQ(U8(thesaurus.Entries()[0].Elements[0].ID), "a");
}

}  // namespace
