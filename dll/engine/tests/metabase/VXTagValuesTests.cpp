// The value set of a file: how values are added, replaced, removed and
// compared, and how they read as numbers, flags and keys.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/MetabaseTestSupport.h"
#include "win32/Crt.h"

namespace {

using namespace metabasetest;

// A value flattened to plain strings, so expected lists can be written as literals and compared
// field by field. The tag id is missing here because Seen checks it on its own.
struct SeenValue {
  std::string lang;
  std::string text;
  std::string raw;
  UINT flags;
  bool operator==(const SeenValue&) const = default;
};

// GoogleTest uses this operator to print values when a comparison fails. Flags appear in hex, as
// the tests write them, and the stream is set back to decimal afterwards.
std::ostream& operator<<(std::ostream& out, const SeenValue& v) {
  return out << "(" << v.lang << "," << v.text << "," << v.raw << "," << std::hex << v.flags << std::dec << ")";
}

// Reads a tag through GetValue and keeps the order of the set, so the comparisons also fix the
// position of each value.
std::vector<SeenValue> Seen(const CTagValues& values, UINT tag) {
  std::vector<STagValue> list;
  values.GetValue(tag, list);
  std::vector<SeenValue> seen;
  for (const STagValue& v : list) {
    EXPECT_EQ(v.oid, tag);
    seen.push_back({Utf8(v.value.LangID()), Utf8(v.value.Value()), Utf8(v.raw.Value()), v.flags});
  }
  return seen;
}

// A store that knows tag 1 as single-valued and tag 2 as a list.
class TagValuesTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so groups that one test adds to the store never
  // show up in another. The engine member exists before this body runs, which is why store() can
  // be called here.
  TagValuesTest() {
    store().AddGroupForTesting(MakeGroup(1, u"XMP::dc", {MakeTag(1, u"Title", u"Title"),
                                                         MakeTag(2, u"Subject", u"Subject", 0, 0x2 | 0x800)}));
  }
  VXMetabase& store() { return engine_.Metabase(); }
  CRKEngine5 engine_;
};

TEST_F(TagValuesTest, AddValueJoinsPiecesOfSingleValuedTagsAndMatchesValuesBeforeAppending) {
  struct Case {
    const char* name;
    UINT tag;
    std::vector<STagValue> held;
    STagValue added;
    bool join;
    std::vector<SeenValue> expected;
  };
  // Joining needs a tag the store knows as single-valued: abc and def become abcdef, the raw texts
  // become r1r2, and the flags become 0x800 although both pieces had 0. A first value has nothing
  // to join and keeps its own flags. Without joining, a match is overwritten in place, so Haus
  // stays ahead of Baum, and a neutral value takes over the language of the new one. That does not
  // work in reverse: a neutral new value is appended after x-default.
  const Case cases[] = {
      {"join, single-valued", 1, {Value(1, u"", u"abc", 0, u"r1")}, Value(1, u"", u"def", 0, u"r2"), true,
       {{"", "abcdef", "r1r2", 0x800}}},
      {"join, list", 2, {Value(2, u"", u"abc")}, Value(2, u"", u"def"), true, {{"", "abc", "", 0}, {"", "def", "", 0}}},
      {"join, tag unknown to the store", 99, {Value(99, u"", u"abc")}, Value(99, u"", u"def"), true,
       {{"", "abc", "", 0}, {"", "def", "", 0}}},
      {"join, first value", 1, {}, Value(1, u"", u"abc", 4), true, {{"", "abc", "", 4}}},
      {"same value overwritten whole", 2, {Value(2, u"de", u"Haus", 0, u"old"), Value(2, u"de", u"Baum")},
       Value(2, u"DE", u"Haus", 4, u"new"), false, {{"de", "Haus", "new", 4}, {"de", "Baum", "", 0}}},
      {"a neutral value matches by its text", 2, {Value(2, u"", u"Haus")}, Value(2, u"de", u"Haus", 1), false,
       {{"de", "Haus", "", 1}}},
      {"a neutral new value does not match x-default", 2, {Value(2, u"x-default", u"abc")}, Value(2, u"", u"abc"),
       false, {{"x-default", "abc", "", 0}, {"", "abc", "", 0}}},
      {"text compared with case", 2, {Value(2, u"", u"abc")}, Value(2, u"", u"ABC"), false,
       {{"", "abc", "", 0}, {"", "ABC", "", 0}}},
  };
  for (const Case& c : cases) {
    CTagValues values(&store());
    // The held values go in without joining, so that only the call under test can merge pieces.
    for (const STagValue& v : c.held) values.AddValue(v, false, false);
    values.AddValue(c.added, false, c.join);
    EXPECT_EQ(Seen(values, c.tag), c.expected) << c.name;
  }
}

TEST_F(TagValuesTest, SetValueWithoutMergeMarksTheOldValuesAndOverwritesTheOnesGivenAgain) {
  CTagValues values(&store());
  values.AddValue(Value(2, u"", u"A", 1), false, false);
  values.AddValue(Value(2, u"", u"B", 1), false, false);
  values.AddValue(Value(1, u"", u"kept", 0), false, false);
  // A is not given again, so it stays in the set with the mark 0x1000 in place of its flag 1. B is
  // given again and takes the new flags and raw text. Tag 1 does not occur in the list and is left
  // alone.
  values.SetValue({Value(2, u"", u"B", 4, u"b")}, false, false);
  EXPECT_EQ(Seen(values, 2), (std::vector<SeenValue>{{"", "A", "", 0x1000}, {"", "B", "b", 4}}));
  EXPECT_EQ(Seen(values, 1), (std::vector<SeenValue>{{"", "kept", "", 0}}));

  // With merge nothing held is marked, and values of a single-valued tag join.
  values.SetValue({Value(1, u"", u"+more")}, true, false);
  EXPECT_EQ(Seen(values, 1), (std::vector<SeenValue>{{"", "kept+more", "", 0x800}}));

  // The form with a tag id sets the id and the flags, unless the flags say
  // to keep each value's own.
  values.SetValue(2, {Value(77, u"", u"C", 1), Value(77, u"", u"D", 2)}, 8, false, false);
  EXPECT_EQ(Seen(values, 2), (std::vector<SeenValue>{{"", "A", "", 0x1000}, {"", "B", "b", 0x1000},
                                                     {"", "C", "", 8}, {"", "D", "", 8}}));
  // With 0x2000 the values keep their own flags, so F ends with 2, but the tag id is still
  // replaced, which is why tag 77 must not exist afterwards.
  values.SetValue(2, {Value(77, u"", u"E", 1), Value(77, u"", u"F", 2)}, 0x2000, true, false);
  EXPECT_EQ(Seen(values, 2).back(), (SeenValue{"", "F", "", 2}));
  EXPECT_FALSE(values.HasTag(77));

  // A single value replaces all of the tag's values.
  values.SetValue(Value(2, u"", u"only", 1), false);
  EXPECT_EQ(Seen(values, 2), (std::vector<SeenValue>{{"", "only", "", 1}}));
}

TEST_F(TagValuesTest, RemoveDeleteAndClearFollowTheWriteFlag) {
  struct Case {
    const char* name;
    UINT writeFlag;
    const char16_t* lang;
    std::vector<STagValue> held;
    bool tagStays;
    std::vector<SeenValue> left;
  };
  // A tag disappears with its last value only if its write flag is 0; any other flag in these
  // cases keeps the empty entry, so the request to write is not lost. A null language removes
  // values of every language. The language is compared by case, so DE leaves a value in de
  // untouched.
  const Case cases[] = {
      {"only German, write flag 0", 0, u"de", {Value(1, u"de", u"a"), Value(1, u"de", u"b")}, false, {}},
      {"only German, write flag 4", 4, u"de", {Value(1, u"de", u"a")}, true, {}},
      {"German and English", 0, u"de", {Value(1, u"de", u"a"), Value(1, u"en", u"b")}, true, {{"en", "b", "", 0}}},
      {"language compared with case", 0, u"DE", {Value(1, u"de", u"a")}, true, {{"de", "a", "", 0}}},
      {"all, write flag 0", 0, nullptr, {Value(1, u"de", u"a")}, false, {}},
      {"all, write flag 1", 1, nullptr, {Value(1, u"de", u"a")}, true, {}},
  };
  for (const Case& c : cases) {
    CTagValues values(&store());
    for (const STagValue& v : c.held) values.AddValue(v, false, false);
    // The write flag must be set before the removal, because RemoveValues looks at it to decide
    // whether the emptied tag stays.
    values.SetWriteFlag(1, c.writeFlag, nullptr);
    values.RemoveValues(1, true, c.lang);
    EXPECT_EQ(values.HasTag(1), c.tagStays) << c.name;
    EXPECT_EQ(Seen(values, 1), c.left) << c.name;
  }

  CTagValues values(&store());
  values.AddValue(Value(2, u"de", u"a", 1), false, false);
  values.AddValue(Value(2, u"en", u"b", 0x800), false, false);
  // Deleting, in contrast to removing, keeps the value and sets its flags to 0x1000: the 0x800 of
  // the English value is gone, while the German one keeps its 1 until the call without a language
  // marks both.
  values.DeleteValues(2, false, u"en");
  EXPECT_EQ(Seen(values, 2), (std::vector<SeenValue>{{"de", "a", "", 1}, {"en", "b", "", 0x1000}}));
  values.DeleteValues(2, false, nullptr);
  EXPECT_EQ(Seen(values, 2), (std::vector<SeenValue>{{"de", "a", "", 0x1000}, {"en", "b", "", 0x1000}}));
  values.SetWriteFlag(2, 4, u"de");
  // Clearing drops the values, marked ones too, but the entry survives with its write flag and
  // language. GetData therefore still succeeds, whereas it fails for tag 5, which was never set.
  values.ClearValues(2, false);
  VXMetabase::CTagValues::STagData data;
  ASSERT_TRUE(values.GetData(2, data));
  EXPECT_EQ(data.writeFlag, 4u);
  EXPECT_EQ(data.lang, CString(u"de"));
  EXPECT_TRUE(data.values.empty());
  EXPECT_FALSE(values.GetData(5, data));
}

TEST_F(TagValuesTest, UpdatesAreValueFlagsOtherThanPartialOrAWriteFlag) {
  struct Case {
    const char* name;
    UINT flags;
    UINT writeFlag;
    bool setHasUpdates;
    bool tagHasUpdates;
  };
  // The set and the tag answer differently for flags of exactly 0x400: the tag counts as updated,
  // the set does not. One more bit, as in 0x401, makes the set count too. A write flag is enough
  // for both, even when the value flags are 0.
  const Case cases[] = {
      {"nothing changed", 0, 0, false, false},
      {"exactly partial", 0x400, 0, false, true},
      {"partial and a write-back bit", 0x401, 0, true, true},
      {"changed", 0x800, 0, true, true},
      {"only a write flag", 0, 4, true, true},
  };
  for (const Case& c : cases) {
    CTagValues values(&store());
    values.AddValue(Value(1, u"", u"a", c.flags), false, false);
    // The second tag never changes, so it shows that an update of tag 1 is not reported for its
    // neighbour.
    values.AddValue(Value(2, u"", u"b", 0), false, false);
    if (c.writeFlag) values.SetWriteFlag(1, c.writeFlag, nullptr);
    EXPECT_EQ(values.HasUpdates(), c.setHasUpdates) << c.name;
    EXPECT_EQ(values.TagHasUpdates(1), c.tagHasUpdates) << c.name;
    EXPECT_FALSE(values.TagHasUpdates(2)) << c.name;
  }
  CTagValues values(&store());
  values.AddValue(Value(1, u"", u"a", 0x400), false, false);
  values.MarkAllAsUpdated();
  // Marking adds 0x800 to the flags already there: 0x400 becomes 0xC00, and a set that was merely
  // partial now has updates.
  EXPECT_EQ(Seen(values, 1).front().flags, 0xC00u);
  EXPECT_TRUE(values.HasUpdates());
}

TEST_F(TagValuesTest, EqualsIgnoresWriteFlagsAndLanguagesAndComparesRawTextsUnderUseRaw) {
  // Builds sets that differ in the first value alone; the second tag is the same in each, so a
  // result can be traced to the argument that was changed.
  auto make = [&](UINT flags, const CString& text, const CString& raw) {
    CTagValues values(&store());
    values.AddValue(Value(1, u"de", text, flags, raw), false, false);
    values.AddValue(Value(2, u"", u"x"), false, false);
    return values;
  };
  const CTagValues base = make(0, u"a", u"r");

  // The second argument of Equals brings in the flags of the values, not the write flag of the tag
  // or the language set with it, so these two sets are equal even in the strict form.
  CTagValues writeFlags = make(0, u"a", u"r");
  writeFlags.SetWriteFlag(1, 4, u"en");
  EXPECT_TRUE(base.Equals(writeFlags, true));
  EXPECT_TRUE(base == writeFlags);

  struct Case {
    const char* name;
    CTagValues other;
    bool equal;
    bool equalWithFlags;
  };
  // The bit 0x4000 on one side is enough to switch the comparison from printed to raw text. Then b
  // with raw text r equals a with raw text r, while a with another raw text does not. With flags
  // compared, both cases fail, since the base has flags 0.
  const Case cases[] = {
      {"the same", make(0, u"a", u"r"), true, true},
      {"other value flags", make(1, u"a", u"r"), true, false},
      {"other raw text", make(0, u"a", u"other"), true, true},
      {"other raw text under UseRaw", make(0x4000, u"a", u"other"), false, false},
      {"other printed text under UseRaw", make(0x4000, u"b", u"r"), true, false},
      {"other printed text", make(0, u"A", u"r"), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base.Equals(c.other, false), c.equal) << c.name;
    EXPECT_EQ(base.Equals(c.other, true), c.equalWithFlags) << c.name;
  }

  CTagValues moreValues = make(0, u"a", u"r");
  moreValues.AddValue(Value(2, u"", u"y"), false, false);
  EXPECT_FALSE(base.Equals(moreValues, false));
  CTagValues moreTags = make(0, u"a", u"r");
  // An entry that has a write flag and no value still counts as a tag, so the two sets differ.
  moreTags.SetWriteFlag(3, 1, nullptr);
  EXPECT_FALSE(base.Equals(moreTags, false));
  // Same number of tags and values as the base, but the second tag has the id 3 instead of 2, so
  // comparing counts alone would not be enough.
  CTagValues otherTag(&store());
  otherTag.AddValue(Value(1, u"de", u"a", 0, u"r"), false, false);
  otherTag.AddValue(Value(3, u"", u"x"), false, false);
  EXPECT_FALSE(base.Equals(otherTag, false));
}

// Sets a comma-decimal locale for the C library and for the run time.
class CommaLocale {
 public:
  // The name of the old locale is copied into a string because a later setlocale call may
  // overwrite the buffer it returns. The loop tries two spellings of the same locale, as systems
  // differ in which one they list.
  CommaLocale() : old_(setlocale(LC_ALL, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
      if ((set_ = setlocale(LC_ALL, name) != nullptr)) break;
    _wsetlocale(LC_ALL, u"de-DE");
  }
  // Runs on every way out of the test, including the skip, so the comma locale does not leak into
  // later tests. The C library gets its former locale back; the run time is set to C.
  ~CommaLocale() {
    _wsetlocale(LC_ALL, u"C");
    setlocale(LC_ALL, old_.c_str());
  }
  bool Set() const { return set_; }

 private:
  std::string old_;
  bool set_ = false;
};

TEST_F(TagValuesTest, NumbersAndFlagsReadInTheCLocale) {
  CommaLocale locale;
  if (!locale.Set()) GTEST_SKIP() << "de_DE.UTF-8 is not installed (locales-all)";
  struct Case {
    const char16_t* text;
    int integer;
    double real;
    bool flag;
  };
  // Comma and point both work as the decimal sign, so 1,5 and 1.5 each read as 1.5 and as the
  // integer 1, whatever the locale. Text that is no number reads as 0 and still counts as read. A
  // flag is true for 1 or for true in either case shown; 7 and yes are false.
  const Case cases[] = {
      {u"7", 7, 7.0, false},    {u"1,5", 1, 1.5, false}, {u"1.5", 1, 1.5, false}, {u"abc", 0, 0.0, false},
      {u"true", 0, 0.0, true}, {u"TRUE", 0, 0.0, true}, {u"1", 1, 1.0, true},      {u"yes", 0, 0.0, false},
      {u"-3", -3, -3.0, false},
  };
  for (const Case& c : cases) {
    CTagValues values(&store());
    // The printed text is the case; the raw text reads otherwise.
    values.AddValue(Value(1, u"", c.text, 0, u"42"), false, false);
    // Each variable starts with a value no case expects, so a getter that returned true without
    // writing its result would be caught.
    int integer = -1;
    double real = -1;
    bool flag = !c.flag;
    EXPECT_TRUE(values.GetInt(1, integer, false));
    EXPECT_TRUE(values.GetDouble(1, real, false));
    EXPECT_TRUE(values.GetBool(1, flag, false));
    EXPECT_EQ(integer, c.integer) << Utf8(c.text);
    EXPECT_DOUBLE_EQ(real, c.real) << Utf8(c.text);
    EXPECT_EQ(flag, c.flag) << Utf8(c.text);
    EXPECT_TRUE(values.GetDouble(1, real, true));
    EXPECT_DOUBLE_EQ(real, 42.0);
  }
  // Tag 1 has an entry but no value, and tag 2 has no entry at all; both count as nothing to read.
  // GetStr also empties the text it was given, so the x does not survive.
  CTagValues empty(&store());
  empty.SetWriteFlag(1, 1, nullptr);
  int integer = 5;
  double real = 5;
  bool flag = true;
  VXLangString text(u"en", u"x");
  EXPECT_FALSE(empty.GetInt(1, integer, false));
  EXPECT_FALSE(empty.GetDouble(2, real, false));
  EXPECT_FALSE(empty.GetBool(1, flag, false));
  EXPECT_FALSE(empty.GetStr(1, text, false));
  EXPECT_TRUE(text.Value().IsEmpty());
}

TEST_F(TagValuesTest, StrByNameTakesTheFirstTagOfThatNameInGroupOrderThatHasAValue) {
  // Both tags carry the name Make, but Exif::Main stands before XMP::tiff in the store. As long as
  // tag 10 has no value the search goes on to tag 11; once it has one, it wins although it was
  // added later. The name is compared with case, so make finds nothing.
  store().AddGroupForTesting(MakeGroup(2, u"Exif::Main", {MakeTag(10, u"271", u"Make")}));
  store().AddGroupForTesting(MakeGroup(3, u"XMP::tiff", {MakeTag(11, u"Make", u"Make")}));
  CTagValues values(&store());
  VXLangString text;
  EXPECT_FALSE(values.GetStr(u"Make", text, false));
  values.AddValue(Value(11, u"", u"from XMP", 0, u"raw XMP"), false, false);
  ASSERT_TRUE(values.GetStr(u"Make", text, false));
  EXPECT_EQ(text.Value(), CString(u"from XMP"));
  values.AddValue(Value(10, u"", u"from EXIF", 0, u"raw EXIF"), false, false);
  ASSERT_TRUE(values.GetStr(u"Make", text, true));
  EXPECT_EQ(text.Value(), CString(u"raw EXIF"));
  EXPECT_FALSE(values.GetStr(u"make", text, false));
}

TEST_F(TagValuesTest, KeysComeFromValueNamesOrFromTheRawText) {
  // The value names map a key, such as 3, to its printed names per language. Rating is marked as
  // loaded but has no names, which sends its key lookup to the text of the value itself.
  auto orientation = MakeTag(20, u"274", u"Orientation");
  orientation->valueNames[u"1"] = {VXLangString(u"de", u"Horizontal (normal)"), VXLangString(u"en", u"Horizontal")};
  orientation->valueNames[u"3"] = {VXLangString(u"en", u"Rotate 180")};
  orientation->valuesLoaded = true;
  auto rating = MakeTag(21, u"Rating", u"Rating");
  rating->valuesLoaded = true;
  store().AddGroupForTesting(MakeGroup(4, u"Exif::IFD0", {orientation, rating}));
  struct Case {
    const char* name;
    UINT tag;
    STagValue value;
    bool found;
    int key;
  };
  // The French value has no French name to match, so the English one, Rotate 180, gives the key 3.
  // A tag with names does not fall back to its text: Mirror fails. Without names the raw text goes
  // first, so 4 stars with raw text 4 gives 4, and the printed text serves when there is no raw
  // one.
  const Case cases[] = {
      {"named in the value's language", 20, Value(20, u"de", u"Horizontal (normal)"), true, 1},
      {"named in English", 20, Value(20, u"fr", u"Rotate 180"), true, 3},
      {"no name matches", 20, Value(20, u"en", u"Mirror"), false, 0},
      {"raw text without names", 21, Value(21, u"", u"4 stars", 0, u"4"), true, 4},
      {"printed text when there is no raw text", 21, Value(21, u"", u"5"), true, 5},
      {"a tag the store does not know", 99, Value(99, u"", u"5"), false, 0},
  };
  for (const Case& c : cases) {
    CTagValues values(&store());
    values.AddValue(c.value, false, false);
    // Starting at -1 makes it visible that a failed lookup sets the key to 0 rather than leaving
    // it alone.
    int key = -1;
    EXPECT_EQ(values.GetKey(c.tag, key), c.found) << c.name;
    EXPECT_EQ(key, c.key) << c.name;
  }
  CTagValues none(&store());
  int key = -1;
  EXPECT_FALSE(none.GetKey(21, key));
  EXPECT_EQ(key, 0);
}

TEST_F(TagValuesTest, TagsCategoriesAndSizeOfASet) {
  CTagValues values(&store());
  values.AddValue(Value(1, u"en", u"abc", 0, u"raw not counted"), false, false);
  values.AddValue(Value(2, u"", u"de"), false, false);
  values.SetWriteFlag(9, 1, nullptr);
  // Each of the two values adds 40 to the base of 36, plus two bytes per character of language and
  // text: en and abc make 10, de makes 4, in total 130. Neither the raw text nor tag 9, which has
  // only a write flag, adds anything.
  EXPECT_EQ(values.GetMemorySize(), 36u + 40u + 2u * 5u + 40u + 2u * 2u);
  // The vector starts with 5 to show that GetTags replaces its content; otherwise 5 would appear
  // among the ids.
  CBitVector tags(std::vector<UINT>{5});
  values.GetTags(tags);
  std::vector<UINT> ids;
  tags.Convert(ids);
  EXPECT_EQ(ids, (std::vector<UINT>{1, 2, 9}));
  EXPECT_TRUE(values.HasTag(9));

  struct Case {
    VXMetabase::ECategorySet set;
    bool (CTagValues::*test)() const;
  };
  const Case cases[] = {{VXMetabase::eCatXMP, &CTagValues::HasXMP},   {VXMetabase::eCatEXIF, &CTagValues::HasEXIF},
                        {VXMetabase::eCatGPS, &CTagValues::HasGPS},   {VXMetabase::eCatIPTC, &CTagValues::HasIPTC},
                        {VXMetabase::eCatPDF, &CTagValues::HasPDF}};
  // A category is present when its set shares a tag with the values. Tag 9 is the shared one in
  // the first set, so an entry with a write flag alone is enough; tag 3 is not held, so the second
  // set gives false.
  for (const Case& c : cases) {
    EXPECT_FALSE((values.*c.test)()) << c.set;
    store().SetCategorySetForTesting(c.set, CBitVector(std::vector<UINT>{3, 9}));
    EXPECT_TRUE((values.*c.test)()) << c.set;
    store().SetCategorySetForTesting(c.set, CBitVector(std::vector<UINT>{3}));
    EXPECT_FALSE((values.*c.test)()) << c.set;
  }

  // Copies are whole; a move takes the values along.
  CTagValues copy(values);
  EXPECT_TRUE(copy.Equals(values, true));
  // The moved-from copy is not read again. The new set must also carry the pointer to the store,
  // which the next lines check besides the values.
  CTagValues moved(std::move(copy));
  EXPECT_TRUE(moved.Equals(values, true));
  EXPECT_EQ(moved.Metabase(), &store());
  moved.Clear();
  EXPECT_FALSE(moved.HasTag(1));
}

}  // namespace
