// The attribute database's object and records: its state when the engine
// makes it, the data type names, the name rule, the set's attribute
// look-ups, attribute equality without ids, a value's stored form, its text
// input per type and locale, and its order.
#include "engine/attributes/VXSimpleDB.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/support/RecordDebugSort.h"
#include "dll/engine/tests/support/RecordStreamTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TextConv.h"

namespace {

// The reference check at the end compares addresses: SimpleDB() must hand out the engine's one
// object each time, because callers keep references such as `db` here. No database is opened
// before these checks, so they describe the bare object, whose pointer back to its engine is
// already set.
TEST(VXSimpleDB, TheEngineMakesOneEmptyWithoutError) {
  CRKEngine5 engine;
  VXSimpleDB& db = engine.SimpleDB();
  EXPECT_EQ(db.Engine(), &engine);
  EXPECT_EQ(db.Error(), VXSimpleDB::ErrorNone);
  EXPECT_TRUE(db.Domains().empty());
  EXPECT_EQ(db.LastUpdate(), 0u);
  EXPECT_EQ(&engine.SimpleDB(), &db);
}

// Each pair goes from type to name and back again, so a name changed on one side only fails here.
// The refused names afterwards cover wrong case, an empty text, trailing characters and a longer
// word that begins with a valid name.
TEST(VXSimpleDB, DataTypeNamesBothWays) {
  struct Case {
    VXSimpleDB::EDataType type;
    const char16_t* name;
  };
  const Case cases[] = {
      {VXSimpleDB::DataTypeString, u"string"},     {VXSimpleDB::DataTypeHyperlink, u"hyperlink"},
      {VXSimpleDB::DataTypeBool, u"bool"},         {VXSimpleDB::DataTypeDate, u"date"},
      {VXSimpleDB::DataTypeTime, u"time"},         {VXSimpleDB::DataTypeDateTime, u"datetime"},
      {VXSimpleDB::DataTypeInt, u"int"},           {VXSimpleDB::DataTypeReal, u"real"},
      {VXSimpleDB::DataTypeCurrency, u"currency"}, {VXSimpleDB::DataTypeReference, u"reference"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VXSimpleDB::DataTypeToString(c.type), CString(c.name));
    // Starting from 0, which stands for none of the types listed, shows that a successful look-up
    // really writes its result.
    VXSimpleDB::EDataType back = VXSimpleDB::EDataType(0);
    EXPECT_TRUE(VXSimpleDB::StringToDataType(c.name, back));
    EXPECT_EQ(back, c.type);
  }
  // A number that is no type gives an empty name, so callers have to treat an empty text as
  // "unknown".
  EXPECT_EQ(VXSimpleDB::DataTypeToString(VXSimpleDB::EDataType(11)), CString());
  // A failed look-up must leave the caller's variable alone. It holds real before the loop and is
  // checked after every refused name, so a caller may preset a default and ignore the failure.
  VXSimpleDB::EDataType kept = VXSimpleDB::DataTypeReal;
  // Case-sensitive, whole names only.
  for (const char16_t* name : {u"String", u"INT", u"", u"date ", u"datetime2", u"Reference", u"bool1"}) {
    EXPECT_FALSE(VXSimpleDB::StringToDataType(name, kept)) << plat::ToUtf8(name);
    EXPECT_EQ(kept, VXSimpleDB::DataTypeReal);
  }
}

// The dot has to be refused because GetAttribute also takes a set and an attribute joined as
// "set.attribute"; a dot inside either name would make that ambiguous. Spaces, letters beyond
// ASCII and signs such as - _ ( ) / pass, while quotes, comma, colon, semicolon, angle and curly
// brackets and the euro sign do not.
TEST(VXSimpleDB, NamesWithoutSeparators) {
  CRKEngine5 engine;
  const VXSimpleDB& db = engine.SimpleDB();
  // A null pointer counts as an invalid name and is not read.
  EXPECT_FALSE(db.IsValidName(nullptr));
  const struct {
    const char16_t* name;
    bool valid;
  } cases[] = {
      {u"", false},           {u"Clients", true},    {u"my clients 2", true}, {u"Größe", true},
      {u"\u65E5\u672C", true}, {u"-_()[]!?%*+=/^", true}, {u"a.b", false},      {u"\u20AC", false},
      {u"mail@home", false},  {u"a\\b", false},      {u"a\"b", false},         {u"#1", false},
      {u"$x", false},         {u"a&b", false},       {u"it's", false},        {u"a,b", false},
      {u"a:b", false},        {u"a;b", false},       {u"<a", false},          {u"a>", false},
      {u"{a", false},         {u"a|b", false},       {u"a}", false},          {u"~a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(db.IsValidName(c.name), c.valid) << plat::ToUtf8(c.name);
}

TEST(VXSimpleDB, RecordsClearAndLookUp) {
  VXSimpleDB::SDomain domain;
  EXPECT_EQ(domain.Class, 10);
  auto title = std::make_shared<VXSimpleDB::SAttribute>();
  title->oid = 4;
  title->name = u"Title";
  auto price = std::make_shared<VXSimpleDB::SAttribute>();
  price->oid = 9;
  price->name = u"Price";
  price->dtype = VXSimpleDB::DataTypeCurrency;
  // The set shares ownership of its attributes. The look-ups below compare pointers, so they must
  // return these same objects and not equal copies.
  domain.attributes = {title, price};
  EXPECT_EQ(domain.GetAttribute(9), price);
  EXPECT_EQ(domain.GetAttribute(CString(u"Title")), title);
  // Look-up by name is case-sensitive, and a miss gives a null pointer.
  EXPECT_EQ(domain.GetAttribute(CString(u"title")), nullptr);
  EXPECT_EQ(domain.GetAttributeOid(u"Price"), 9u);
  // 0 is the answer for "no such attribute", so no stored attribute may have the id 0.
  EXPECT_EQ(domain.GetAttributeOid(u"None"), 0u);
  domain.oid = 3;
  // The class is moved off its default first; otherwise Clear could leave it untouched and still
  // pass. Clear has to bring back 10, not 0.
  domain.Class = 0;
  domain.Clear();
  EXPECT_EQ(domain.oid, 0u);
  EXPECT_EQ(domain.Class, 10);
  EXPECT_TRUE(domain.attributes.empty());

  // Equality compares the definition, not where it is stored.
  VXSimpleDB::SAttribute copy = *price;
  // Ids differ between the two from here on, yet they stay equal until the currency unit changes.
  copy.oid = 77;
  copy.domain_oid = 5;
  EXPECT_TRUE(copy == *price);
  copy.currency_unit = u"EUR";
  EXPECT_FALSE(copy == *price);
  // The copy is a currency attribute at this point, so finding string afterwards proves that Clear
  // resets the type as well as the id.
  copy.Clear();
  EXPECT_EQ(copy.dtype, VXSimpleDB::DataTypeString);
  EXPECT_EQ(copy.oid, 0u);

  // A value made without arguments is null and has type 0, which is no data type. The ordering
  // test below uses such a value as its null operand.
  const VXSimpleDB::SValue empty;
  EXPECT_TRUE(empty.IsNull());
  EXPECT_EQ(empty.dtype, VXSimpleDB::EDataType(0));
}

// Pins the stored layout byte by byte: version word 1, type 400 for real, attribute id 12, flags
// 0x400 for updated, then the text. Records already on disk depend on this order and on these
// numbers, so a change to Store or to the enum values shows up here.
TEST(VXSimpleDB, ValueStoredFormAndBack) {
  VXSimpleDB::SValue value(12, u"3.500000", VXSimpleDB::SValue::FlagUpdated, VXSimpleDB::DataTypeReal);
  EXPECT_FALSE(value.IsNull());
  EXPECT_TRUE(value.IsUpdated());
  CRKMemFile mem;
  mem.Create(u"", false, 0, 0);
  ASSERT_TRUE(value.Store(&mem));
  recordtest::StoredBytes expected;
  expected.W(1).D(400).D(12).D(0x400).S(u"3.500000");
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(mem)), streamtest::Hex(expected.b));

  // Store leaves the position behind what it wrote, so Load would find nothing without going back
  // to the start.
  mem.Rewind();
  VXSimpleDB::SValue back;
  ASSERT_TRUE(back.Load(&mem));
  EXPECT_EQ(back.dtype, VXSimpleDB::DataTypeReal);
  EXPECT_EQ(back.attribute_oid, 12u);
  EXPECT_EQ(back.flags, DWORD(VXSimpleDB::SValue::FlagUpdated));
  EXPECT_EQ(back.val, CString(u"3.500000"));

  // A cut record reports failure instead of throwing.
  CRKMemFile cut;
  // Nine bytes are the 2-byte version, the 4-byte type and three of the four bytes of the
  // attribute id, so the record ends in the middle of a field.
  streamtest::Fill(cut, recordtest::Bytes(expected.b.begin(), expected.b.begin() + 9));
  EXPECT_FALSE(back.Load(&cut));

  // Any version word reads the same fields; a null value keeps its empty text.
  for (WORD version : {WORD(0), WORD(2), WORD(0xFFFF)}) {
    recordtest::StoredBytes other;
    other.W(version).D(300).D(0xFFFFFFFF).D(VXSimpleDB::SValue::FlagNull).S(u"");
    CRKMemFile in;
    streamtest::Fill(in, other.b);
    // The target begins with another id, text, flags and type, so a field that Load skipped would
    // keep its old content and fail a check below. The id 0xFFFFFFFF also shows that the full
    // unsigned range survives.
    VXSimpleDB::SValue read(5, u"old", 0, VXSimpleDB::DataTypeString);
    ASSERT_TRUE(read.Load(&in)) << version;
    EXPECT_EQ(read.dtype, VXSimpleDB::DataTypeInt);
    EXPECT_EQ(read.attribute_oid, 0xFFFFFFFFu);
    EXPECT_TRUE(read.IsNull());
    EXPECT_EQ(read.val, CString());
  }
}

struct SimpleDBTextCase {
  VXSimpleDB::EDataType type;
  const char16_t* text;
  // What SetFromString returns. It does not tell whether the text changed: an unrecognised bool
  // returns false and still stores "0", while the other types keep "old" on failure.
  bool ok;
  const char16_t* stored;  // the value's text afterwards (it starts as "old")
};

// Runs each case twice, once on a null value and once on an updated one, because SetFromString may
// change the text but never the flags. The value starts as "old", which makes an untouched text
// visible.
void SimpleDBCheckTextInput(const std::vector<SimpleDBTextCase>& cases) {
  for (const SimpleDBTextCase& c : cases) {
    for (DWORD flags : {DWORD(VXSimpleDB::SValue::FlagNull), DWORD(VXSimpleDB::SValue::FlagUpdated)}) {
      VXSimpleDB::SValue value(3, u"old", flags, c.type);
      EXPECT_EQ(value.SetFromString(c.text), c.ok) << c.type << " " << plat::ToUtf8(c.text);
      EXPECT_EQ(value.val, CString(c.stored)) << c.type << " " << plat::ToUtf8(c.text);
      EXPECT_EQ(value.flags, flags);  // a filled null value stays null until its caller says otherwise
    }
  }
}

TEST(VXSimpleDB, TextInputPerTypeInEnglish) {
  // The locale has to be in place before the first conversion, since it decides how dates, times
  // and numbers are read. It lasts until the test ends.
  testsupport::ScopedUserLocale locale("en_US.UTF-8");
  using V = VXSimpleDB;
  // English reads the month first, so "3/4/2021" is 4 March and is stored as 2021-03-04. The
  // integer rows mark the 64-bit limits: -9223372036854775808 still fits, 9223372036854775808 is
  // one too many, and 4294967296 must not be cut to 32 bits. Reals and currencies are stored with
  // six decimals.
  SimpleDBCheckTextInput({
      {V::DataTypeString, u"a.b, c", true, u"a.b, c"},
      {V::DataTypeHyperlink, u"https://x.test/?a=1", true, u"https://x.test/?a=1"},
      {V::DataTypeReference, u"17", true, u"17"},
      {V::DataTypeString, u"", true, u""},
      {V::DataTypeBool, u"1", true, u"1"},
      {V::DataTypeBool, u"0", true, u"0"},
      {V::DataTypeBool, u"Yes", true, u"1"},
      {V::DataTypeBool, u"maybe", false, u"0"},  // unrecognised: "0" all the same
      {V::DataTypeDate, u"3/4/2021", true, u"2021-03-04"},
      {V::DataTypeDate, u"2021-03-04", true, u"2021-03-04"},
      {V::DataTypeDate, u"someday", false, u"old"},
      {V::DataTypeTime, u"10:30 PM", true, u"22:30:00"},
      {V::DataTypeTime, u"7:05:09", true, u"07:05:09"},
      {V::DataTypeTime, u"25:00", false, u"old"},
      {V::DataTypeDateTime, u"3/4/2021 10:30 PM", true, u"2021-03-04T22:30:00"},
      {V::DataTypeDateTime, u"2021-02-30 10:00:00", false, u"old"},
      {V::DataTypeInt, u"42", true, u"42"},
      {V::DataTypeInt, u"-9223372036854775808", true, u"-9223372036854775808"},
      {V::DataTypeInt, u"4294967296", true, u"4294967296"},
      {V::DataTypeInt, u"abc", false, u"old"},
      {V::DataTypeInt, u"9223372036854775808", false, u"old"},
      {V::DataTypeReal, u"1.5", true, u"1.500000"},
      {V::DataTypeReal, u"-0.25", true, u"-0.250000"},
      {V::DataTypeReal, u"x", false, u"old"},
      {V::DataTypeCurrency, u"12.3", true, u"12.300000"},
      {V::EDataType(0), u"1", false, u"old"},
      {V::EDataType(500), u"1", false, u"old"},
  });
}

// The day comes first and the decimal sign is a comma, yet "04.03.2021" and "1,5" are stored as
// 2021-03-04 and 1.500000, just as the English forms are. A database therefore reads the same
// under either locale. A string value is not converted: its "1,5" stays.
TEST(VXSimpleDB, TextInputPerTypeInGerman) {
  testsupport::ScopedUserLocale locale("de_DE.UTF-8");
  using V = VXSimpleDB;
  // The stored forms stay those of the invariant locale.
  SimpleDBCheckTextInput({
      {V::DataTypeString, u"1,5", true, u"1,5"},
      {V::DataTypeBool, u"1", true, u"1"},
      {V::DataTypeBool, u"vielleicht", false, u"0"},
      {V::DataTypeDate, u"04.03.2021", true, u"2021-03-04"},
      {V::DataTypeDate, u"31.02.2021", false, u"old"},
      {V::DataTypeTime, u"17:05", true, u"17:05:00"},
      {V::DataTypeDateTime, u"04.03.2021 17:05:09", true, u"2021-03-04T17:05:09"},
      {V::DataTypeInt, u"-42", true, u"-42"},
      {V::DataTypeInt, u"zwölf", false, u"old"},
      {V::DataTypeReal, u"1,5", true, u"1.500000"},
      {V::DataTypeCurrency, u"-3,25", true, u"-3.250000"},
      {V::DataTypeReal, u"eins", false, u"old"},
  });
}

// Each value is null or of the given type.
std::vector<VXSimpleDB::SValue> SimpleDBValues(VXSimpleDB::EDataType type, std::vector<const char16_t*> texts) {
  std::vector<VXSimpleDB::SValue> values;
  // A null pointer in the list becomes a value with the null flag and an empty text, which keeps
  // it apart from an empty text that is not null.
  for (const char16_t* text : texts)
    values.emplace_back(1, text ? text : u"", text ? 0 : DWORD(VXSimpleDB::SValue::FlagNull), type);
  return values;
}

// Irreflexive, asymmetric, transitive, and incomparability transitive: a
// strict weak order, which sorting needs.
void SimpleDBCheckStrictWeakOrder(const std::vector<VXSimpleDB::SValue>& values) {
  // Tries all pairs and triples, so the cost grows with the cube of the list: the 11 integers
  // below make 1331 triples. Keep the lists short.
  const size_t n = values.size();
  auto less = [&](size_t a, size_t b) { return values[a] < values[b]; };
  auto same = [&](size_t a, size_t b) { return !less(a, b) && !less(b, a); };
  for (size_t a = 0; a < n; ++a) {
    EXPECT_FALSE(less(a, a)) << a;
    for (size_t b = 0; b < n; ++b) {
      EXPECT_FALSE(less(a, b) && less(b, a)) << a << " " << b;
      for (size_t c = 0; c < n; ++c) {
        if (less(a, b) && less(b, c)) EXPECT_TRUE(less(a, c)) << a << " " << b << " " << c;
        // This is the check a plain floating-point comparison fails: with "nan" in the list, -2
        // and nan would be incomparable, nan and 1.5 too, yet -2 is less than 1.5.
        if (same(a, b) && same(b, c)) EXPECT_TRUE(same(a, c)) << a << " " << b << " " << c;
      }
    }
  }
  EXPECT_TRUE(recordtest::SortsUnderDebugChecks(values));
}

TEST(VXSimpleDB, ValuesOrderStrictlyAndWeaklyForEveryType) {
  using V = VXSimpleDB;
  // Each list mixes ordinary values with nulls, and most add texts that the type cannot read,
  // since those must find a fixed place as well. The integers lie around the 32-bit limit, where
  // narrowing would turn 2147483648 into a negative number.
  const std::vector<std::pair<V::EDataType, std::vector<const char16_t*>>> sets = {
      {V::DataTypeInt,
       {u"3000000000", nullptr, u"2147483648", u"-5000000000", u"abc", u"2147483647", nullptr, u"0", u"-3000000000",
        u"9223372036854775807", u"99999999999999999999"}},
      {V::DataTypeDate, {u"2021-03-04", u"someday", nullptr, u"1999-12-31", u"2021-02-30", u"", u"2021-03-04", nullptr}},
      {V::DataTypeDateTime,
       {u"2021-03-04T10:00:00", u"never", nullptr, u"2021-03-04T09:59:59", u"1850-01-01T12:00:00", u"x"}},
      {V::DataTypeTime, {u"23:59:59", u"00:00:00", u"later", nullptr, u"12:00:00", u"24:61:00"}},
      {V::DataTypeReal, {u"1.5", u"nan", u"-2", nullptr, u"x", u"1e300", u"-inf", u"0"}},
      {V::DataTypeString, {u"b", u"A", nullptr, u"", u"a", u"B", nullptr}},
      {V::DataTypeBool, {u"1", u"0", nullptr, u"yes"}},
      {V::DataTypeReference, {u"12", u"3", nullptr, u"99999999999"}},
      {V::EDataType(0), {u"1", nullptr, u"2"}},
  };
  for (const auto& [type, texts] : sets) {
    SCOPED_TRACE(type);
    SimpleDBCheckStrictWeakOrder(SimpleDBValues(type, texts));
  }
}

TEST(VXSimpleDB, ValuesOrderByTheirTypesMeaning) {
  using V = VXSimpleDB;
  // Every value made here is non-null; nulls come from the default-made value below.
  auto value = [](V::EDataType type, const char16_t* text) { return V::SValue(1, text, 0, type); };
  const V::SValue null;
  EXPECT_FALSE(null < null);  // two nulls are equal
  // Null sorts before any value it is compared with here, even a negative number.
  EXPECT_TRUE(null < value(V::DataTypeInt, u"-1"));
  EXPECT_FALSE(value(V::DataTypeInt, u"-1") < null);
  // Numbers beyond 32 bits keep their order.
  const std::vector<const char16_t*> ints = {u"-5000000000", u"-3000000000", u"-1", u"2147483647", u"2147483648",
                                             u"3000000000", u"9223372036854775807"};
  // Neighbours are compared both ways. The step from 2147483647 to 2147483648 would turn round if
  // the numbers were cut to 32 bits.
  for (size_t i = 0; i + 1 < ints.size(); ++i) {
    EXPECT_TRUE(value(V::DataTypeInt, ints[i]) < value(V::DataTypeInt, ints[i + 1])) << plat::ToUtf8(ints[i]);
    EXPECT_FALSE(value(V::DataTypeInt, ints[i + 1]) < value(V::DataTypeInt, ints[i]));
  }
  EXPECT_TRUE(value(V::DataTypeDate, u"1999-12-31") < value(V::DataTypeDate, u"2021-03-04"));
  // A text that is no date sorts before a real one.
  EXPECT_TRUE(value(V::DataTypeDate, u"someday") < value(V::DataTypeDate, u"1999-12-31"));
  EXPECT_TRUE(value(V::DataTypeTime, u"09:00:00") < value(V::DataTypeTime, u"10:00:00"));
  // Dates before 1970 must keep their order too, so the comparison may not rest on a time count
  // that starts there.
  EXPECT_TRUE(value(V::DataTypeDateTime, u"1850-01-01T12:00:00") < value(V::DataTypeDateTime, u"1850-01-02T00:00:00"));
  EXPECT_TRUE(value(V::DataTypeReal, u"-2") < value(V::DataTypeReal, u"1.5"));
  // The comma must not be skipped as a thousands separator, which would make this 15 and put it
  // after 2.
  EXPECT_TRUE(value(V::DataTypeCurrency, u"1,5") < value(V::DataTypeCurrency, u"2"));
  EXPECT_TRUE(value(V::DataTypeString, u"a") < value(V::DataTypeString, u"b"));
  {
    // Texts follow the locale's collation, not their code units.
    testsupport::CrtLocaleGuard german(u"de-DE");
    ASSERT_TRUE(german.ok());
    // By code unit "B" (0x42) would come before "a" (0x61), and "b" (0x62) before the umlaut
    // (0xE4); German collation reverses both. The guard limits the locale to this block, so the
    // checks after it run without it.
    EXPECT_TRUE(value(V::DataTypeHyperlink, u"a") < value(V::DataTypeHyperlink, u"B"));
    EXPECT_TRUE(value(V::DataTypeString, u"\u00E4") < value(V::DataTypeString, u"b"));
    EXPECT_FALSE(value(V::DataTypeString, u"b") < value(V::DataTypeString, u"\u00E4"));
  }
  // References compare as numbers: as text, "12" would come before "3".
  EXPECT_TRUE(value(V::DataTypeReference, u"3") < value(V::DataTypeReference, u"12"));
  // This value's type decides; an unknown type orders nothing.
  EXPECT_TRUE(value(V::DataTypeInt, u"3") < value(V::DataTypeString, u"12"));
  EXPECT_FALSE(value(V::EDataType(0), u"1") < value(V::EDataType(0), u"2"));
}

}  // namespace
