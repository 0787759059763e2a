// Reading stored values: one file and many, by language and tag, through
// the cache, with a temporary table for long lists; and one value as a
// typed property.
#include <gtest/gtest.h>

#include <map>

#include "base/VXPropertySchema.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "dll/engine/tests/metabase/MetabaseValuesTestSupport.h"

namespace {

using namespace metabasetest;

// Seeds md_tag_data, reads it back with GetFileValues and compares the rows, printed as strings,
// with expected lists. The single-file form fills one CTagValues, the many-file form a map keyed
// by file id, and both share the store's value cache. Tests therefore empty or query that cache
// between reads, and delete the rows behind the store to show that an answer came from memory. For
// long lists, a probe hooked into the cache fill looks at the connection's temporary tables during
// the read. The last test needs no rows: it converts single values to a VXProperty and checks type
// and content.
TEST(VXMetabaseFileValues, OneFileByLanguageAndTagWithTheChangeBitsCleared) {
  MetabaseDatabase db;
  VXMetabase& store = db.Store();
  ASSERT_EQ(db.DB().Execute(kValuesRows), 0);
  struct Case {
    const char16_t* lang;
    std::vector<UINT> tags;
    std::vector<std::string> expected;
    bool cached;
  };
  // Each string is tag id, language, text, raw value and flags. A value without a language leaves
  // two blanks, as in "11  Canon Canon 16384".
  const std::vector<std::string> all{"10 en Hello Hello 0", "10 de Hallo Hallo 1", "10  Plain Plain 0",
                                     "11  Canon Canon 16384", "12  1/200 0.005 2"};
  for (const Case& c : {
           // The multilang tag in de only; plain tags without language in every language.
           Case{u"de", {}, {"10 de Hallo Hallo 1", "11  Canon Canon 16384", "12  1/200 0.005 2"}, false},
           Case{u"fr", {}, {"11  Canon Canon 16384", "12  1/200 0.005 2"}, false},
           Case{u"de", {kValuesTitle}, {"10 de Hallo Hallo 1"}, false},
           Case{nullptr, {kValuesMake}, {"11  Canon Canon 16384"}, false},
           // The store's own language is a complete read.
           Case{u"en", {}, {"10 en Hello Hello 0", "11  Canon Canon 16384", "12  1/200 0.005 2"}, true},
           Case{nullptr, {}, all, true},
       }) {
    // Drops what the case before may have cached: the "en" case leaves file 1 in the cache, and
    // the null case after it is meant to read the tables again.
    store.ValueCacheRemove(0u);
    CTagValues values(&store);
    // Tag 77 is in none of the expected lists, so a read that appended to the container instead of
    // replacing its content would fail here.
    values.AddValue(Value(77, u"", u"stale"), false, false);
    ASSERT_TRUE(store.GetFileValues(1, values, c.lang, c.tags.empty() ? nullptr : &c.tags, false));
    EXPECT_EQ(ValuesOf(values), c.expected) << (c.lang ? Utf8(c.lang) : "null");
    // With "en" the caller gets three of the five rows and the file still counts as cached. The
    // de, fr and tag reads must not mark it so, or a later full read would get a partial set.
    EXPECT_EQ(store.ValueCacheTest(1), c.cached) << (c.lang ? Utf8(c.lang) : "null");
  }
  // The complete read is served from the cache from now on.
  ASSERT_EQ(db.DB().Execute(u"DELETE FROM md_tag_data WHERE oid = 1"), 0);
  CTagValues again(&store);
  ASSERT_TRUE(store.GetFileValues(1, again, nullptr, nullptr, false));
  EXPECT_EQ(ValuesOf(again), all);
  // One hit is this last read alone; the null case in the loop started from an emptied cache and
  // does not count.
  EXPECT_EQ(store.ValueCacheHitsForTesting(1), 1u);
}

// Having no rows is an answer, not an error: the read returns true, and the empty set is cached
// like any other.
TEST(VXMetabaseFileValues, AFileWithoutRowsGivesAnEmptySetAndIsCached) {
  MetabaseDatabase db;
  VXMetabase& store = db.Store();
  ASSERT_EQ(db.DB().Execute(kValuesRows), 0);
  CTagValues values(&store);
  ASSERT_TRUE(store.GetFileValues(5, values, nullptr, nullptr, false));
  EXPECT_TRUE(values.Data().empty());
  EXPECT_TRUE(store.ValueCacheTest(5));

  std::map<UINT, CTagValues> many;
  ASSERT_TRUE(store.GetFileValues(std::vector<UINT>{2, 6}, many, nullptr, nullptr));
  // Both requested ids get an entry, even file 6 without rows, so a caller can use at() for each
  // id it asked for.
  ASSERT_EQ(many.size(), 2u);
  EXPECT_EQ(ValuesOf(many.at(2)), (std::vector<std::string>{"11  Nikon Nikon 0"}));
  EXPECT_TRUE(many.at(6).Data().empty());
  EXPECT_TRUE(store.ValueCacheTest(6));
  // An empty id list returns false, yet the map is cleared: the entries for 2 and 6 from the call
  // before are gone.
  EXPECT_FALSE(store.GetFileValues(std::vector<UINT>{}, many, nullptr, nullptr));
  EXPECT_TRUE(many.empty());
}

TEST(VXMetabaseFileValues, ManyFilesByLanguageAndFromTheCache) {
  MetabaseDatabase db;
  VXMetabase& store = db.Store();
  ASSERT_EQ(db.DB().Execute(kValuesRows), 0);
  std::map<UINT, CTagValues> many;
  ASSERT_TRUE(store.GetFileValues(std::vector<UINT>{1, 2}, many, u"de", nullptr));
  EXPECT_EQ(ValuesOf(many.at(1)),
            (std::vector<std::string>{"10 de Hallo Hallo 1", "11  Canon Canon 16384", "12  1/200 0.005 2"}));
  // The language read left file 1 uncached, so the unfiltered read that follows has to go to the
  // tables and is the one that fills the cache.
  EXPECT_FALSE(store.ValueCacheTest(1));
  ASSERT_TRUE(store.GetFileValues(std::vector<UINT>{1, 2}, many, nullptr, nullptr));
  EXPECT_TRUE(store.ValueCacheTest(1));
  EXPECT_TRUE(store.ValueCacheTest(2));
  // A request the cache answers whole never reads the tables.
  ASSERT_EQ(db.DB().Execute(u"DELETE FROM md_tag_data"), 0);
  // The ids come in the opposite order this time; the result is keyed by id, so the lookup below
  // does not depend on it.
  ASSERT_TRUE(store.GetFileValues(std::vector<UINT>{2, 1}, many, nullptr, nullptr));
  EXPECT_EQ(ValuesOf(many.at(2)), (std::vector<std::string>{"11  Nikon Nikon 0"}));
  EXPECT_EQ(store.ValueCacheHitsForTesting(2), 1u);
}

TEST(VXMetabaseFileValues, ManyFilesByTagListKeepOnlyThoseTags) {
  MetabaseDatabase db;
  VXMetabase& store = db.Store();
  ASSERT_EQ(db.DB().Execute(kValuesRows), 0);
  struct Case {
    const char16_t* lang;
    std::vector<UINT> tags;
    std::vector<std::string> first, second;
  };
  for (const Case& c : {
           Case{u"de",
                {kValuesTitle, kValuesMake},
                {"10 de Hallo Hallo 1", "11  Canon Canon 16384"},
                {"11  Nikon Nikon 0"}},
           Case{nullptr, {kValuesMake}, {"11  Canon Canon 16384"}, {"11  Nikon Nikon 0"}},
           // A tag no file has, and an id beyond any tag's, pick nothing more.
           Case{nullptr,
                {kValuesTitle, 4000000000u},
                {"10 en Hello Hello 0", "10 de Hallo Hallo 1", "10  Plain Plain 0"},
                {}},
           Case{u"de", {999}, {}, {}},
       }) {
    std::map<UINT, CTagValues> many;
    ASSERT_TRUE(store.GetFileValues(std::vector<UINT>{1, 2}, many, c.lang, &c.tags));
    // A file keeps its entry when no tag matches: tag 999 gives two empty sets, not an empty map.
    ASSERT_EQ(many.size(), 2u);
    EXPECT_EQ(ValuesOf(many.at(1)), c.first) << c.tags.front();
    EXPECT_EQ(ValuesOf(many.at(2)), c.second) << c.tags.front();
    EXPECT_FALSE(store.ValueCacheTest(1)) << "a read of some tags is not the file's whole set";
  }
}

// Whether a temporary table of the reading thread's handle holds the ids.
class TempTableProbe {
 public:
  // The hook runs while the store fills its cache, when a temporary table of the read still
  // exists. It has to query the same connection, because SQLite shows temporary tables only to the
  // connection that made them. The lambda keeps this and db, so both must live as long as the hook
  // is set.
  explicit TempTableProbe(VXMetabase& store, CRKSQLite& db) : store_(store) {
    store.SetValueCacheFillHookForTesting([this, &db](UINT) {
      // The first successful count stays. A failed query stores -2, which is still negative, so
      // the next call tries again.
      if (seen_ >= 0) return;
      CRKSQLite::CStatement statement(&db);
      seen_ = statement.Prepare(u"SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table'") == 0 &&
                      statement.Execute() == 100
                  ? static_cast<int>(statement.GetInt(0))
                  : -2;
    });
  }
  // Without this the store would keep a lambda that points to a destroyed probe.
  ~TempTableProbe() { store_.SetValueCacheFillHookForTesting(nullptr); }
  int Seen() const { return seen_; }

 private:
  VXMetabase& store_;
  // -1 means the hook never ran, -2 that the query failed. Neither equals an expected count, so a
  // hook that did not run cannot pass for "no table".
  int seen_ = -1;
};

std::vector<UINT> ValuesFileIds(UINT count) {
  std::vector<UINT> ids;
  for (UINT id = 1; id <= count; ++id) ids.push_back(id);
  return ids;
}

TEST(VXMetabaseFileValues, MoreThanAThousandFilesGoThroughATemporaryTableWhereItCanBeMade) {
  StoreDatabase db;
  VXMetabase& store = db.Create();
  ASSERT_EQ(db.Engine().DB().Execute(kValuesRows), 0);
  // Gives the last id of the longer list a row of its own, so losing the id past the thousandth
  // would show.
  ASSERT_EQ(db.Engine().DB().Execute(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) "
                                     u"VALUES (1001, 11, 'Last', 'Last', NULL, 0)"),
            0);
  struct Case {
    UINT files;
    int tables;
  };
  // The two sides of the limit: 1000 ids need no table, 1001 make one.
  for (const Case c : {Case{1000, 0}, Case{1001, 1}}) {
    // Needed before the second case: files 1 to 1000 would otherwise still be cached from the
    // first, and the read might have too few ids left to need a table.
    store.ValueCacheRemove(0u);
    TempTableProbe probe(store, db.Engine().DB());
    std::map<UINT, CTagValues> many;
    ASSERT_TRUE(store.GetFileValues(ValuesFileIds(c.files), many, nullptr, nullptr));
    EXPECT_EQ(many.size(), c.files);
    EXPECT_EQ(probe.Seen(), c.tables) << c.files;
    EXPECT_EQ(ValuesOf(many.at(2)), (std::vector<std::string>{"11  Nikon Nikon 0"}));
    if (c.files == 1001) {
      EXPECT_EQ(ValuesOf(many.at(1001)), (std::vector<std::string>{"11  Last Last 0"}));
    }
  }
  // The table goes with the read.
  {
    // The block ends this statement before the connection is replaced below.
    CRKSQLite::CStatement left(&db.Engine().DB());
    ASSERT_EQ(left.Prepare(u"SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table'"), 0);
    ASSERT_EQ(left.Execute(), 100);
    EXPECT_EQ(left.GetInt(0), 0);
  }

  // A read-only database takes the id list.
  store.Close();
  CRKEngine5& readOnly = db.Reconnect(true);
  VXMetabase& reader = readOnly.Metabase();
  ASSERT_TRUE(reader.Open(&readOnly.DB(), u"en", u"en", false));
  TempTableProbe probe(reader, readOnly.DB());
  std::map<UINT, CTagValues> many;
  ASSERT_TRUE(reader.GetFileValues(ValuesFileIds(1001), many, nullptr, nullptr));
  // The same 1001 ids that made a table above make none here, and file 1001 must still be found.
  EXPECT_EQ(probe.Seen(), 0);
  EXPECT_EQ(ValuesOf(many.at(1001)), (std::vector<std::string>{"11  Last Last 0"}));
}

// The tag's dtype picks the property type, unless an option asks for a string. Text that does not
// parse as its type, such as "not a date", comes back as a string, and the call still returns
// true.
TEST(VXMetabaseFileValues, ConvertTagValueToPropertyByTypeAndOptions) {
  MetabaseDatabase db;
  using S = VXPropertySchema;
  struct Case {
    UINT dtype;
    const char16_t* text;
    const char16_t* raw;
    const char16_t* options;
    S::EType type;
    std::string value;
  };
  // Options are matched without regard to case or blanks, and in " formatted ; raw" the raw value
  // wins. RAW gives the raw value even when it is empty; RAWFRM then falls back to the text.
  // Without options, 201 takes 2.25 from the raw value, not "1,5" from the text, and 102 stays a
  // string to keep the zeros of "0042".
  const Case cases[] = {
      {220, u"1/200", u"0.005", nullptr, S::TypeReal, "0.005"},
      {220, u"1/200", u"0.005", u"FORMATTED", S::TypeString, "1/200"},
      {220, u"1/200", u"0.005", u" formatted ; raw", S::TypeString, "0.005"},
      {2, u"printed", u"raw", u"RAW", S::TypeString, "raw"},
      {2, u"printed", u"", u"RAWFRM", S::TypeString, "printed"},
      {2, u"printed", u"raw", u"RAWFRM", S::TypeString, "raw"},
      {5, u"False", u"0", nullptr, S::TypeBool, "0"},
      {5, u"True", u"1", nullptr, S::TypeBool, "1"},
      {5, u"2", u"", nullptr, S::TypeBool, "1"},
      {100, u"-5 things", u"-5", nullptr, S::TypeInteger, "-5"},
      {101, u"4000000000", u"", nullptr, S::TypeInteger, "4000000000"},
      {102, u"0042", u"42", nullptr, S::TypeString, "0042"},
      {201, u"1,5", u"2.25", nullptr, S::TypeReal, "2.25"},
      {520, u"2024:05:06 07:08:09+02:00", u"", nullptr, S::TypeDateTime, "2024-05-06 07:08:09 +2:0"},
      {500, u"2024:05:06 07:08:09", u"", nullptr, S::TypeDateTime, "2024-05-06 07:08:09 none"},
      {520, u"2024:05:06 07:08:09+02:00", u"", u"RAWFRM", S::TypeString, "2024:05:06 07:08:09+02:00"},
      {520, u"not a date", u"", nullptr, S::TypeString, "not a date"},
      {510, u"10:11:12", u"", nullptr, S::TypeTime, "10:11:12"},
      {510, u"10:11:12", u"", u"RAW", S::TypeString, ""},
      {2, u"text", u"", nullptr, S::TypeString, "text"},
  };
  for (const Case& c : cases) {
    STag tag;
    tag.dtype = c.dtype;
    STagValue value = Value(1, u"", c.text, 0, c.raw);
    // A new schema for each case, since the conversion sets the type there and one left by an
    // earlier case could hide a missing change.
    VXProperty property(std::make_shared<VXPropertySchema>());
    EXPECT_TRUE(db.Store().ConvertTagValueToProperty(value, tag, &property, c.options));
    const std::string label = std::to_string(c.dtype) + " " + Utf8(c.text) + " " + (c.options ? Utf8(c.options) : "");
    EXPECT_EQ(property.Template()->Properties().Type, c.type) << label;
    std::string got;
    switch (c.type) {
      case S::TypeReal: {
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%g", property.GetReal());
        got = buffer;
        break;
      }
      case S::TypeBool:
        got = property.GetBool() ? "1" : "0";
        break;
      case S::TypeInteger:
        got = std::to_string(property.GetInt());
        break;
      case S::TypeDateTime: {
        const COleDateTime date = property.GetDateTime(false);
        // The zone is kept beside the date, not in COleDateTime. The numbers are printed without
        // padding, so +02:00 reads "+2:0", and a text without a zone gives "none".
        const auto& zone = property.DataElem(0).TimeZone;
        char buffer[64];
        snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d ", date.GetYear(), date.GetMonth(),
                 date.GetDay(), date.GetHour(), date.GetMinute(), date.GetSecond());
        got = buffer + (zone.IsSet ? "+" + std::to_string(zone.Hours) + ":" + std::to_string(zone.Minutes) : "none");
        break;
      }
      case S::TypeTime: {
        const COleDateTime time = property.GetDateTime(false);
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", time.GetHour(), time.GetMinute(), time.GetSecond());
        got = buffer;
        break;
      }
      default:
        got = Utf8(property.GetString());
        break;
    }
    EXPECT_EQ(got, c.value) << label;
  }
}

}  // namespace
