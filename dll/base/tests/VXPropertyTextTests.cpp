/*
 * Checks how VXProperty values become text through ToString and come back through ParseString,
 * with US English and with German formatting. Two fixtures fix the user locale, the time zone and
 * the formatter's words, so the expected strings do not depend on the machine. A shared table of
 * formats and a shared list of round trips run under both fixtures, while the other tests cover
 * patterns, limits, currency range, colours, choice lists and rejected input. The formatter is
 * shared by the whole process, so a test that edits its words relies on its fixture to restore
 * them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NLSTestSupport.h"
#include "PropertyTestSupport.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Gdi.h"

namespace {

using S = VXPropertySchema;
using Data = VXPropertySchema::SPropertyData;

// Puts the process-wide words back after a test changed them.
class FormatterTermsGuard {
 public:
  // Takes a copy by value, so later edits through the reference that NLSTerms() returns do not
  // reach the saved words. The guard must therefore exist before a test makes its first change.
  FormatterTermsGuard() : m_saved(VXNLS::Instance().Formatter().NLSTerms()) {}
  ~FormatterTermsGuard() { VXNLS::Instance().Formatter().NLSTerms() = m_saved; }

 private:
  VXNLSLocaleTerms m_saved;
};

// Members are built in declaration order and destroyed in reverse: the words are saved once the
// locale is set, and put back while the locale and zone guards are still active. GoogleTest builds
// a new fixture for each test, so no state carries over.
class PropertyTextEnUS : public ::testing::Test {
 protected:
  nlstest::ScopedUserLocale m_locale{"en_US.UTF-8"};
  testsupport::ScopedTimeZone m_zone{"Europe/Berlin"};
  FormatterTermsGuard m_terms;
};

// Keeps the same time zone as the English fixture, so the expected times differ between the two
// only in notation, not in the hour.
class PropertyTextDeDE : public ::testing::Test {
 protected:
  nlstest::ScopedUserLocale m_locale{"de_DE.UTF-8"};
  testsupport::ScopedTimeZone m_zone{"Europe/Berlin"};
  FormatterTermsGuard m_terms;
};

// Takes the option before the pattern, the reverse of ToString, because most callers need only an
// option. Index -1 asks for the whole value, not one array element.
CString Text(const VXProperty& p, const char16_t* option = nullptr, const char16_t* pattern = nullptr) {
  return p.ToString(pattern, option, -1);
}

// Parses into the property's first element.
bool Parse(VXProperty& p, const char16_t* text, DWORD data = 0) { return p.ParseString(text, &p.DataElem(0), data); }

// One row of the format table: the schema type and options, a setter for the value, the format
// option passed to ToString, and the text expected in each locale. A null option means the type's
// default format.
struct FormatCase {
  S::EType type;
  DWORD options;
  std::function<void(VXProperty&)> set;
  const char16_t* option;
  const char16_t* en;
  const char16_t* de;
};

// Some rows pin down edge cases. 1536 bytes is 1536 / 1024 = 1.50 KB, and the whole-number option
// cuts that to 1 KB. Reals shown as integers lose their fraction towards zero (-2.75 gives -2) and
// stop at the largest 64-bit value for 1e300. A rectangle prints left, top, width and height, so
// 10, 20, 30, 60 reads 10,20,20,40. Font style 7 is 1 + 2 + 4: bold, italic, underline. German
// lists use a semicolon, since the comma is its decimal sign.
std::vector<FormatCase> FormatCases() {
  // The setters run after this function has returned, so they capture the zone by value; a
  // reference would dangle. With Berlin as the local zone, 23:30 UTC on 2 January becomes 00:30 on
  // 3 January, so the date moves as well.
  const Data::STimeZone utc{true, 0, 0};
  return {
      {S::TypeInteger, 0, [](VXProperty& p) { p.SetInt(1234567); }, nullptr, u"1,234,567", u"1.234.567"},
      {S::TypeInteger, 0, [](VXProperty& p) { p.SetInt(255); }, u"hex", u"FF", u"FF"},
      {S::TypeInteger, 0, [](VXProperty& p) { p.SetInt(255); }, u"  HEX ", u"FF", u"FF"},
      {S::TypeInteger, 0, [](VXProperty& p) { p.SetInt(-1234); }, u"int", u"-1234", u"-1234"},
      {S::TypeInteger, 0, [](VXProperty& p) { p.SetInt(1994); }, u"roman", u"MCMXCIV", u"MCMXCIV"},
      {S::TypeInteger, 0, [](VXProperty& p) { p.SetInt(-3); }, u"roman", u"", u""},
      {S::TypeInteger, S::OptionFileSize, [](VXProperty& p) { p.SetInt(1536); }, nullptr, u"1.50 KB", u"1,50 KB"},
      {S::TypeInteger, S::OptionFileSizeWhole, [](VXProperty& p) { p.SetInt(1536); }, nullptr, u"1 KB", u"1 KB"},
      {S::TypeInteger, S::OptionFileSize, [](VXProperty& p) { p.SetInt(1536); }, u"int", u"1536", u"1536"},
      {S::TypeReal, 0, [](VXProperty& p) { p.SetReal(1234.5); }, nullptr, u"1,234.50", u"1.234,50"},
      {S::TypeReal, 0, [](VXProperty& p) { p.SetReal(-2.75); }, u"int", u"-2", u"-2"},
      {S::TypeReal, 0, [](VXProperty& p) { p.SetReal(255.9); }, u"hex", u"FF", u"FF"},
      {S::TypeReal, 0, [](VXProperty& p) { p.SetReal(1e300); }, u"int", u"9223372036854775807", u"9223372036854775807"},
      {S::TypeBool, 0, [](VXProperty& p) { p.SetBool(true); }, nullptr, u"1", u"1"},
      {S::TypeBool, 0, [](VXProperty& p) { p.SetBool(true); }, u"negateint", u"0", u"0"},
      {S::TypeBool, S::OptionBoolYesNo, [](VXProperty& p) { p.SetBool(true); }, nullptr, u"Yes", u"Yes"},
      {S::TypeBool, S::OptionBoolTrueFalse, [](VXProperty& p) { p.SetBool(true); }, u"negate", u"False", u"False"},
      {S::TypeBool, S::OptionBoolOnOff, [](VXProperty& p) { p.SetBool(false); }, nullptr, u"Off", u"Off"},
      {S::TypeString, 0, [](VXProperty& p) { p.SetString(u"a;b"); }, nullptr, u"a;b", u"a;b"},
      {S::TypePath, 0, [](VXProperty& p) { p.SetString(u"C:\\x\\"); }, nullptr, u"C:\\x\\", u"C:\\x\\"},
      {S::TypeDate, 0, [](VXProperty& p) { p.SetDateTime(COleDateTime(2024, 1, 2, 10, 11, 12), nullptr); }, nullptr,
       u"1/2/2024", u"02.01.2024"},
      {S::TypeTime, 0, [](VXProperty& p) { p.SetDateTime(COleDateTime(2024, 1, 2, 15, 11, 12), nullptr); }, nullptr,
       u"3:11:12 PM", u"15:11:12"},
      // A zoned time shows in the computer's zone with the offset in force then.
      {S::TypeTime, 0, [utc](VXProperty& p) { p.SetDateTime(COleDateTime(2024, 7, 2, 13, 11, 12), &utc); }, nullptr,
       u"3:11:12 PM+02:00", u"15:11:12+02:00"},
      {S::TypeDateTime, 0, [utc](VXProperty& p) { p.SetDateTime(COleDateTime(2024, 1, 2, 23, 30, 0), &utc); },
       nullptr, u"1/3/2024 12:30:00 AM+01:00", u"03.01.2024 00:30:00+01:00"},
      {S::TypeColor, 0, [](VXProperty& p) { p.SetColor(RGB(0xFF, 0x80, 0x00)); }, nullptr, u"#FF8000", u"#FF8000"},
      {S::TypeCurrency, 0, [](VXProperty& p) { p.SetCurrency(COleCurrency(1234, 5000), u"$"); }, nullptr,
       u"$1,234.50", u"1.234,50 $"},
      {S::TypePoint, 0, [](VXProperty& p) { p.SetPoint(-3, 4); }, nullptr, u"-3,4", u"-3;4"},
      {S::TypeSizeReal, 0, [](VXProperty& p) { p.SetSizeReal(1.5f, 2); }, nullptr, u"1.50,2.00", u"1,50;2,00"},
      {S::TypeRect, 0, [](VXProperty& p) { p.SetRect(CRect(10, 20, 30, 60)); }, nullptr, u"10,20,20,40",
       u"10;20;20;40"},
      {S::TypeRectReal, 0, [](VXProperty& p) { p.SetRectReal(1, 2, 3, 4.25f); }, nullptr, u"1.00,2.00,3.00,4.25",
       u"1,00;2,00;3,00;4,25"},
      {S::TypeFont, 0, [](VXProperty& p) { p.SetFont({u"Sans", 10, 7}); }, nullptr, u"Sans,10pt,Bold,Italic,Underline",
       u"Sans;10pt;Bold;Italic;Underline"},
      {S::TypeStringArray, 0, [](VXProperty& p) { p.SetStringArray(std::vector<CString>{u"x", u"y"}); }, nullptr,
       u"x,y", u"x;y"},
      {S::TypeBlob, 0, [](VXProperty& p) { p.SetBlob(VXBlob()); }, nullptr, u"...", u"..."},
      {static_cast<S::EType>(999), 0, [](VXProperty& p) { p.SetInt(1); }, nullptr, u"", u""},
  };
}

void CheckFormats(bool german) {
  // Rows have no names, so this zero-based position in the table identifies a failing one.
  int row = 0;
  for (const auto& c : FormatCases()) {
    VXProperty p(proptest::Schema(c.type, 1, 0, c.options));
    // No value has been set yet, so the property is null and must give empty text whatever its
    // type or option. This has to run before the setter.
    EXPECT_EQ(Text(p, c.option), u"") << "null, row " << row;
    c.set(p);
    EXPECT_EQ(Text(p, c.option), german ? c.de : c.en) << "row " << row;
    ++row;
  }
}

TEST_F(PropertyTextEnUS, FormatsEveryKind) { CheckFormats(false); }
TEST_F(PropertyTextDeDE, FormatsEveryKind) { CheckFormats(true); }

TEST_F(PropertyTextEnUS, PatternsIndexesAndElements) {
  VXProperty date(proptest::Schema(S::TypeDate));
  date.SetDateTime(COleDateTime(2024, 1, 2, 10, 11, 12), nullptr);
  EXPECT_EQ(Text(date, nullptr, u"YYYY-MM-DD"), u"2024-01-02");

  // Path patterns: the longest key at each place; substituted parts are not read again.
  VXProperty path(proptest::Schema(S::TypePath));
  path.SetString(u"C:\\Photos\\Andes\\IMG_0042.JPG");
  // d0 yields the parent folder and n the file name without its extension; the other characters
  // are copied. "Andes" itself contains n and d, so reading substituted text again would corrupt
  // the result.
  EXPECT_EQ(Text(path, nullptr, u"d0 - n"), u"Andes - IMG_0042");
  // The two-letter key must win over n alone, which would put IMG_0042 into the result. It yields
  // the digits that end the name.
  EXPECT_EQ(Text(path, nullptr, u"nd"), u"0042");
  EXPECT_EQ(Text(path, nullptr, u"n"), u"IMG_0042");
  EXPECT_EQ(Text(path, nullptr, u"d0"), u"Andes");

  VXProperty array(proptest::Schema(S::TypeStringArray));
  array.SetStringArray(std::vector<CString>{u"x", u"y"});
  EXPECT_EQ(array.ToString(nullptr, nullptr, 1), u"y");
  // Indexes count from zero, so 2 is just past the end and gives empty text, not an error.
  EXPECT_EQ(array.ToString(nullptr, nullptr, 2), u"");

  auto schema = proptest::Schema(S::TypeInteger);
  Data a, b;
  a.Value.Int = 1000;
  b.Value.Int = 2;
  schema->SetDefault({a, b});
  VXProperty several(schema);
  // The property takes both default elements from the schema without a setter call. The first
  // comma in the result groups thousands and the second separates the elements 1000 and 2.
  EXPECT_EQ(several.ToString(nullptr, nullptr, -1), u"1,000,2");
  EXPECT_EQ(several.ToString(nullptr, nullptr, 0), u"");  // an index applies to string arrays only
}

TEST_F(PropertyTextEnUS, FontTermsComeFromTheLocaleTerms) {
  // The term is appended directly to the size, so the space before the unit has to be part of the
  // term itself.
  VXNLS::Instance().Formatter().NLSTerms().FontPoints = u" Pkt.";
  VXNLS::Instance().Formatter().NLSTerms().FontStrikeout = u"Durch";
  VXProperty p(proptest::Schema(S::TypeFont));
  // Formats the font passed in, not the property's own value, which is never set here. Style 8 is
  // strikeout alone, so no other style word appears.
  EXPECT_EQ(p.FontToString({u"Serif", 9, 8}), u"Serif,9 Pkt.,Durch");
}

// A text that is no value of the kind fails and changes nothing.
TEST_F(PropertyTextEnUS, UnparsableTextFailsAndStoresNothing) {
  // Among the reasons for refusal are a number beyond 64 bits, a coordinate beyond 32 bits, too
  // few parts, and a colour without exactly six hex digits after the hash. "FF;80;00" fails
  // because the list separator here is a comma; the German fixture accepts that form.
  const struct {
    S::EType type;
    const char16_t* text;
  } cases[] = {
      {S::TypeInteger, u"abc"},       {S::TypeInteger, u""},          {S::TypeInteger, u"99999999999999999999"},
      {S::TypeReal, u"1.2.3x"},       {S::TypeBool, u"maybe"},        {S::TypeDate, u"not a date"},
      {S::TypeTime, u"25:99"},        {S::TypeDateTime, u"soon"},     {S::TypeColor, u"FF8000"},
      {S::TypeColor, u"#FF80"},       {S::TypeColor, u"#GG8000"},     {S::TypeColor, u"FF;80;00"},
      {S::TypeCurrency, u"lots"},     {S::TypePoint, u"1"},           {S::TypePoint, u"1,x"},
      {S::TypePoint, u"1,9999999999"}, {S::TypeRect, u"1,2,3"},       {S::TypeSizeReal, u"1,a"},
  };
  for (const auto& c : cases) {
    auto schema = proptest::Schema(c.type);
    // One default serves all the types: each reads its own field, and the distinctive values make
    // a stray write to the integer or the currency visible.
    Data d;
    d.Value.Int = 0x1234;
    d.DateTime = COleDateTime(2020, 2, 2, 2, 2, 2);
    d.Currency.m_cur.int64 = 77;
    // Two elements are stored so that a failed parse which cleared or resized the data would show
    // up in the size check.
    schema->SetDefault({d, d});
    VXProperty p(schema);
    const CString before = Text(p);
    EXPECT_FALSE(Parse(p, c.text)) << c.type << " " << CString(c.text);
    EXPECT_EQ(p.Data().size(), 2u);
    EXPECT_EQ(p.GetInt(), 0x1234);
    EXPECT_EQ(p.GetCurrency().m_cur.int64, 77);
    // Comparing the whole text also covers types whose value the two getters above do not read,
    // such as dates.
    EXPECT_EQ(Text(p), before);
  }
}

// The values are chosen to survive their text form: fractions fit in two decimals, the plain date
// has no time of day, and the plain time sits on 30 December 1899, day zero of OLE dates. 02:30 on
// 31 March 2024 falls in the hour Berlin's clocks skip, so a zone conversion would shift it.
void CheckRoundTrips() {
  const Data::STimeZone none{};
  std::vector<std::pair<S::EType, std::function<void(VXProperty&)>>> cases = {
      {S::TypeInteger, [](VXProperty& p) { p.SetInt(-9123456789LL); }},
      {S::TypeReal, [](VXProperty& p) { p.SetReal(-1234.25); }},
      {S::TypeBool, [](VXProperty& p) { p.SetBool(true); }},
      {S::TypeString, [](VXProperty& p) { p.SetString(u"Grüße, \"x\""); }},
      {S::TypeFileName, [](VXProperty& p) { p.SetString(u"C:\\a b\\c.jpg"); }},
      {S::TypeDate, [](VXProperty& p) { p.SetDateTime(COleDateTime(2024, 12, 31, 0, 0, 0), nullptr); }},
      {S::TypeTime, [](VXProperty& p) { p.SetDateTime(COleDateTime(1899, 12, 30, 23, 59, 58), nullptr); }},
      {S::TypeDateTime, [none](VXProperty& p) { p.SetDateTime(COleDateTime(2024, 3, 31, 2, 30, 0), &none); }},
      {S::TypeColor, [](VXProperty& p) { p.SetColor(RGB(1, 0xAB, 0xFF)); }},
      {S::TypeCurrency, [](VXProperty& p) { p.SetCurrency(COleCurrency(-98765, -4300), nullptr); }},
      {S::TypePoint, [](VXProperty& p) { p.SetPoint(-7, 2147483647); }},
      {S::TypeSize, [](VXProperty& p) { p.SetSize(0, -1); }},
      {S::TypeRect, [](VXProperty& p) { p.SetRect(1, -2, 3, -4); }},
      {S::TypePointReal, [](VXProperty& p) { p.SetPointReal(0.25f, -12.5f); }},
      {S::TypeRectReal, [](VXProperty& p) { p.SetRectReal(1.5f, 2, -3.75f, 400); }},
      {S::TypeStringArray, [](VXProperty& p) { p.SetStringArray(CString(u"single")); }},
  };
  for (const auto& [type, set] : cases) {
    // A single text outside the (empty) choice list needs a free choice.
    auto schema = proptest::Schema(type, 1, type == S::TypeStringArray ? DWORD(S::FlagFreeChoice) : DWORD(0));
    // Both properties share one schema, so a difference found later can come only from the value
    // or its null state.
    VXProperty original(schema), back(schema);
    set(original);
    const CString text = Text(original);
    EXPECT_TRUE(Parse(back, text)) << type << " " << text;
    // For these types the first parse leaves the property null, and a null property shows as empty
    // text. The flag is cleared by hand and the text parsed again before the comparison.
    if (type == S::TypeFileName || type == S::TypeCurrency || type == S::TypePoint || type == S::TypeSize ||
        type == S::TypeRect || type == S::TypePointReal || type == S::TypeRectReal)
      back.SetNull(false), Parse(back, text);  // these kinds keep the null flag as it was
    EXPECT_EQ(Text(back), text) << type;
    // Equal text is not enough, since formatting can drop detail; the stored values must match
    // too.
    EXPECT_TRUE(back == original) << type << " " << text;
  }
}

TEST_F(PropertyTextEnUS, EveryKindRoundTripsThroughText) { CheckRoundTrips(); }
TEST_F(PropertyTextDeDE, EveryKindRoundTripsThroughText) { CheckRoundTrips(); }

TEST_F(PropertyTextEnUS, LimitsClampUnlessOptional) {
  auto ints = proptest::Schema(S::TypeInteger);
  ints->SetMinMaxInt(-10, 10);
  VXProperty p(ints);
  // A value outside the range still parses successfully and is stored as the nearest bound, so
  // success does not mean the number was kept as typed.
  EXPECT_TRUE(Parse(p, u"50"));
  EXPECT_EQ(p.GetInt(), 10);
  EXPECT_TRUE(Parse(p, u"-50"));
  EXPECT_EQ(p.GetInt(), -10);
  // The schema is changed after the property was built, and the property must follow it: the
  // limits become advisory and 50 is stored as typed.
  ints->SetOptional(true);
  EXPECT_TRUE(Parse(p, u"50"));
  EXPECT_EQ(p.GetInt(), 50);

  auto reals = proptest::Schema(S::TypeReal);
  reals->SetMinMaxReal(0.5f, 2.5f);
  VXProperty r(reals);
  EXPECT_TRUE(Parse(r, u"7"));
  // 2.5 is exact in both float and double, so comparing for equality is sound here.
  EXPECT_EQ(r.GetReal(), 2.5);

  auto text = proptest::Schema(S::TypeString, 1, S::FlagHasMaximum);
  // For strings the integer maximum is a length in characters, and longer text is cut, not
  // refused.
  text->Properties().MaxInt = 3;
  VXProperty t(text);
  EXPECT_TRUE(Parse(t, u"abcdef"));
  EXPECT_EQ(t.GetString(), u"abc");

  auto points = proptest::Schema(S::TypePoint);
  points->SetMinMaxInt(0, 100);
  VXProperty pt(points);
  pt.SetPoint(0, 0);
  // Each coordinate is clamped separately to 0..100: -5 becomes 0 and 500 becomes 100.
  EXPECT_TRUE(Parse(pt, u"-5,500"));
  EXPECT_EQ(pt.GetPoint(), CPoint(0, 100));
}

TEST_F(PropertyTextEnUS, CurrencyKeepsItsFullRange) {
  auto money = proptest::Schema(S::TypeCurrency);
  VXProperty p(money);
  p.SetCurrency(COleCurrency(), nullptr);
  EXPECT_TRUE(Parse(p, u"900000000000000.25"));
  // Currency is a 64-bit count of ten-thousandths, so .25 adds 2500. Doubles of this size are 1024
  // apart, so passing the scaled amount through one would lose the last digits.
  EXPECT_EQ(p.GetCurrency().m_cur.int64, 9000000000000002500LL);
  EXPECT_EQ(Text(p), u"900,000,000,000,000.25");

  COleCurrency largest;
  largest.m_cur.int64 = 0x7FFFFFFFFFFFFFFFLL;
  p.SetCurrency(largest, nullptr);
  // The largest amount ends in .5807 and shows as .58. Reading that back gives a count ending in
  // 5800, seven below the maximum, so it still fits.
  EXPECT_EQ(Text(p), u"922,337,203,685,477.58");
  EXPECT_TRUE(Parse(p, Text(p)));
  EXPECT_EQ(p.GetCurrency().m_cur.int64, 9223372036854775800LL);
  p.SetCurrency(COleCurrency(), nullptr);
  // Near this amount doubles are 0.125 apart, so a cent would vanish if the text were read as a
  // double.
  EXPECT_TRUE(Parse(p, u"900000000000000.01"));
  EXPECT_EQ(Text(p), u"900,000,000,000,000.01");

  // A maximum beyond 32-bit units clamps at that maximum, not at a wrapped one.
  money->Properties().MaxReal = 5e9;
  money->Properties().MinReal = -5e9;
  // The bounds were written straight into their fields, so the flags that switch them on are set
  // here. 7000000000 then clamps to 5000000000, stored as that times 10000.
  money->Properties().Flags |= S::FlagHasMaximum | S::FlagHasMinimum;
  EXPECT_TRUE(Parse(p, u"7000000000"));
  EXPECT_EQ(p.GetCurrency().m_cur.int64, 50000000000000LL);
  EXPECT_TRUE(Parse(p, u"-7000000000"));
  EXPECT_EQ(p.GetCurrency().m_cur.int64, -50000000000000LL);
  EXPECT_TRUE(Parse(p, u"1.5"));
  EXPECT_EQ(p.GetCurrency().m_cur.int64, 15000);
}

TEST_F(PropertyTextEnUS, Colours) {
  VXProperty p(proptest::Schema(S::TypeColor));
  EXPECT_TRUE(Parse(p, u"#FF8000"));
  // The text puts red first, but the stored value keeps red in the lowest byte, so the byte order
  // is reversed. Lowercase digits are accepted as well.
  EXPECT_EQ(p.GetColor(), 0x000080FFu);
  EXPECT_TRUE(Parse(p, u"#00ff01"));
  EXPECT_EQ(p.GetColor(), 0x0001FF00u);
}

TEST_F(PropertyTextDeDE, ColoursFromThreeParts) {
  VXProperty p(proptest::Schema(S::TypeColor));
  // The parts are hexadecimal, not decimal, and are split at the locale's list separator. Spaces
  // around a part and single digits are allowed.
  EXPECT_TRUE(Parse(p, u"FF; 80 ;0"));
  EXPECT_EQ(p.GetColor(), 0x000080FFu);
}

TEST_F(PropertyTextEnUS, Choices) {
  auto single = proptest::Schema(S::TypeStringChoice);
  S::SStringChoiceItem a, b;
  a.Text = u"alpha";
  a.Data = 1;
  b.Text = u"beta";
  b.Data = 2;
  single->Properties().Choices = {a, b};
  VXProperty p(single);
  EXPECT_TRUE(Parse(p, u"  beta ", 2));
  ASSERT_EQ(p.GetStringChoices().size(), 1u);
  EXPECT_EQ(p.GetStringChoices()[0].Text, u"beta");
  EXPECT_FALSE(p.IsNull());
  // A mismatch is not a parse failure: the call succeeds, the earlier selection is replaced by an
  // empty one, and the property stays non-null.
  EXPECT_TRUE(Parse(p, u"beta", 3));  // the data must match too
  EXPECT_TRUE(p.GetStringChoices().empty());
  EXPECT_FALSE(p.IsNull());

  single->Properties().Flags |= S::FlagFreeChoice;
  VXProperty free(single);
  // With free choice, unlisted text becomes an item of its own that carries the data passed to the
  // call.
  EXPECT_TRUE(Parse(free, u"gamma", 9));
  EXPECT_EQ(free.GetStringChoices().at(0).Text, u"gamma");
  EXPECT_EQ(free.GetStringChoices().at(0).Data, 9u);
  EXPECT_FALSE(free.IsNull());

  auto multi = proptest::Schema(S::TypeStringChoice, 2, S::FlagMultiSel);
  multi->Properties().Choices = {a, b};
  b.Data = 1;
  // A call passes one data value for the entire list, so both items need the same data to be
  // matched together.
  multi->Properties().Choices[1].Data = 1;
  VXProperty m(multi);
  m.SetStringChoices({});
  // The unknown entry in the middle is dropped without failing the call, and the entries around it
  // are kept in order.
  EXPECT_TRUE(Parse(m, u"alpha,gamma,beta", 1));
  ASSERT_EQ(m.GetStringChoices().size(), 2u);
  EXPECT_EQ(Text(m), u"alpha,beta");
}

}  // namespace

namespace {

TEST_F(PropertyTextEnUS, KindsWithoutATextFormAndForeignElements) {
  // Parsing reports success for these types but stores nothing, so callers must look at the null
  // state, not just the result.
  for (S::EType type : {S::TypeFont, S::TypeBlob, static_cast<S::EType>(999)}) {
    VXProperty p(proptest::Schema(type));
    EXPECT_TRUE(Parse(p, u"anything"));
    EXPECT_TRUE(p.IsNull());
  }
  // Only the property's own first element can be parsed into.
  VXProperty p(proptest::Schema(S::TypeInteger));
  // The element pointer is checked for identity: a separate element is refused even though its
  // type fits, and so is a null pointer. Neither call may touch the property.
  Data foreign;
  EXPECT_FALSE(p.ParseString(u"5", &foreign, 0));
  EXPECT_FALSE(p.ParseString(u"5", nullptr, 0));
  EXPECT_TRUE(p.IsNull());
}

}  // namespace
