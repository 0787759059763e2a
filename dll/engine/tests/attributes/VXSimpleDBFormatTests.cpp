// Attribute values as text, as properties and as variants, per type and
// option under two locales; references that resolve, do not, or lead back
// to themselves; and the comparison of value lists.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/tests/support/SimpleDBDataTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "win32/OleCurrency.h"
#include "win32/OleDateTime.h"
#include "win32/OleVariant.h"
#include "win32/TextConv.h"

namespace {

using namespace simpledbdatatest;

struct SimpleDBFormatCase {
  V::EDataType type;
  const char16_t* text;  // null: a null value
  const char16_t* option;
  const char* english;
  const char* german;
};

// The attribute of the fixture with the type (currency: the one with "EUR").
UINT SimpleDBFormatAttribute(const SimpleDBFixture& f, V::EDataType type) {
  // The listed types return from the switch, and 0 is left for a value outside them. The id
  // matters for a currency, whose unit is read from the attribute and not from the value.
  switch (type) {
    case V::DataTypeString:
      return f.title;
    case V::DataTypeHyperlink:
      return f.link;
    case V::DataTypeBool:
      return f.done;
    case V::DataTypeDate:
      return f.day;
    case V::DataTypeTime:
      return f.clock;
    case V::DataTypeDateTime:
      return f.stamp;
    case V::DataTypeInt:
      return f.count;
    case V::DataTypeReal:
      return f.weight;
    case V::DataTypeCurrency:
      return f.price;
    case V::DataTypeReference:
      return f.client;
  }
  return 0;
}

// The user's locale as the program starts in it: the formatter's default
// formats read from it, and the program's words for yes and no.
class SimpleDBFormatLocale {
 public:
  // Members are set up in the order of their declaration: the locale first, then a copy of the
  // words as they were, before the body replaces them. The formatter is reached through a shared
  // instance, so what is changed here has to be put back.
  SimpleDBFormatLocale(const char* locale, const char16_t* yes, const char16_t* no)
      : m_locale(locale), m_terms(VXNLS::Instance().Formatter().NLSTerms()) {
    VXNLSLocale& nls = VXNLS::Instance().Formatter();
    // The default formats are read from the user's locale, so this has to follow the change of
    // locale.
    nls.InitDefaultNumberFormats();
    nls.NLSTerms().BoolYes = yes;
    nls.NLSTerms().BoolNo = no;
  }
  ~SimpleDBFormatLocale() {
    VXNLSLocale& nls = VXNLS::Instance().Formatter();
    nls.NLSTerms() = m_terms;
    // The locale must end before the formats are read again, or they would still come from the
    // test's locale. A plain member would end after this body, which is why m_locale is an
    // optional that can be reset here.
    m_locale.reset();
    nls.InitDefaultNumberFormats();
  }

 private:
  std::optional<testsupport::ScopedUserLocale> m_locale;
  VXNLSLocaleTerms m_terms;
};

TEST(VXSimpleDBFormat, TextPerTypeAndOptionInTwoLocales) {
  SimpleDBFixture f;
  V& db = f.DB();
  f.Put(0, 1, f.name, u"Ann");
  // The option is matched without regard to case and outer spaces: " HEX " turns 255 into FF. Hex
  // writes a negative number with its full 64 bits, so -1 gives sixteen F. Reals lose their
  // fraction toward zero before int or hex: -2.9 gives -2, and 255.9 gives FF. Of the bool texts
  // shown, 1 is yes, while 0 and true are no. A string ignores the option, and a null integer or
  // bool gives an empty text.
  const SimpleDBFormatCase cases[] = {
      {V::DataTypeInt, u"255", u" HEX ", "FF", "FF"},
      {V::DataTypeInt, u"-1", u"hex", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF"},
      {V::DataTypeInt, u"1234567", u"int", "1234567", "1234567"},
      {V::DataTypeInt, u"1234567", u"Integer", "1234567", "1234567"},
      {V::DataTypeInt, u"1234567", nullptr, "1,234,567", "1.234.567"},
      {V::DataTypeInt, u"255", u"other", "255", "255"},
      {V::DataTypeReal, u"-2.9", u"int", "-2", "-2"},
      {V::DataTypeReal, u"255.9", u"hex", "FF", "FF"},
      {V::DataTypeReal, u"1234.5", nullptr, "1,234.50", "1.234,50"},
      {V::DataTypeCurrency, u"0.57", nullptr, "EUR0.57", "0,57 EUR"},
      {V::DataTypeCurrency, u"12.34", nullptr, "EUR12.34", "12,34 EUR"},
      {V::DataTypeCurrency, u"12.99", u"int", "12", "12"},
      {V::DataTypeBool, u"1", nullptr, "Yes", "Ja"},
      {V::DataTypeBool, u"0", nullptr, "No", "Nein"},
      {V::DataTypeBool, u"true", nullptr, "No", "Nein"},
      {V::DataTypeDate, u"2024-02-29", nullptr, "2/29/2024", "29.02.2024"},
      {V::DataTypeDate, u"", nullptr, "", ""},
      {V::DataTypeTime, u"13:05:09", nullptr, "1:05:09 PM", "13:05:09"},
      {V::DataTypeTime, u"", nullptr, "", ""},
      {V::DataTypeDateTime, u"2024-02-29T13:05:09", nullptr, "2/29/2024 1:05:09 PM", "29.02.2024 13:05:09"},
      {V::DataTypeDateTime, u"", nullptr, "", ""},
      {V::DataTypeString, u"1,5 ", u"hex", "1,5 ", "1,5 "},
      {V::DataTypeHyperlink, u"https://x.example/", nullptr, "https://x.example/", "https://x.example/"},
      {V::DataTypeInt, nullptr, u"hex", "", ""},
      {V::DataTypeBool, nullptr, nullptr, "", ""},
  };
  for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8"}) {
    const bool english = locale[0] == 'e';
    SimpleDBFormatLocale scoped(locale, english ? u"Yes" : u"Ja", english ? u"No" : u"Nein");
    for (const SimpleDBFormatCase& c : cases) {
      const V::SValue value(SimpleDBFormatAttribute(f, c.type), c.text ? c.text : u"",
                            c.text ? 0 : DWORD(V::SValue::FlagNull), c.type);
      EXPECT_EQ(plat::ToUtf8(db.DataFormat(value, c.option, true).GetString()), english ? c.english : c.german)
          << locale << " " << static_cast<int>(c.type) << " '" << plat::ToUtf8(c.text ? c.text : u"(null)") << "'";
    }
    // A currency of an unknown attribute is its stored text.
    EXPECT_EQ(db.DataFormat(V::SValue(999, u"0.57", 0, V::DataTypeCurrency), nullptr, true), CString(u"0.57"));
  }
  // References: resolved, as stored with resolving off, empty when they do not resolve.
  const V::SValue ref(f.client, u"1", 0, V::DataTypeReference);
  // Record 1 has the name Ann, so the reference 1 shows Ann. With resolving off the stored number
  // is shown as it is, and 7, which does not resolve, shows nothing.
  EXPECT_EQ(db.DataFormat(ref, nullptr, true), CString(u"Ann"));
  EXPECT_EQ(db.DataFormat(ref, nullptr, false), CString(u"1"));
  EXPECT_EQ(db.DataFormat(V::SValue(f.client, u"7", 0, V::DataTypeReference), nullptr, true), CString());
}

TEST(VXSimpleDBFormat, ReferencesLeadingBackShowNothing) {
  SimpleDBFixture f;
  V& db = f.DB();
  // Record 5's partner is 3, whose partner is 5; 4 is its own partner.
  f.Put(0, 5, f.partner, u"3");
  f.Put(0, 3, f.partner, u"5");
  f.Put(0, 4, f.partner, u"4");
  // From 5 the chain runs 5, 3, 5; from 3 it runs 3, 5, 3; from 4 it comes back at once.
  // DataFormat follows references onward and has to notice the return, or it would never end; the
  // expected answer is an empty text.
  for (const char16_t* start : {u"5", u"3", u"4"}) {
    const V::SValue ref(f.partner, start, 0, V::DataTypeReference);
    EXPECT_EQ(db.DataFormat(ref, nullptr, true), CString());
    EXPECT_EQ(db.DataFormat(ref, nullptr, false), CString(start));
    // Conversion resolves once, so it cannot loop.
    COleVariant variant;
    EXPECT_TRUE(db.DataConvert(ref, variant, true));
    // The value found after one step is itself a reference. It is converted unresolved, which
    // gives its record number as a 64-bit integer.
    EXPECT_EQ(variant.vt, VT_I8);
  }
}

// Blob is none of the types that the conversions below are expected to give, so a type that
// DataConvert did not set would show.
std::shared_ptr<VXPropertySchema> SimpleDBFormatSchema() {
  return std::make_shared<VXPropertySchema>(1, u"value", VXPropertySchema::TypeBlob, 0, 0, u"", u"");
}

TEST(VXSimpleDBFormat, PropertiesPerType) {
  SimpleDBFixture f;
  V& db = f.DB();
  f.Put(0, 1, f.name, u"Ann");
  VXProperty property(SimpleDBFormatSchema());
  auto convert = [&](V::EDataType type, const char16_t* text, bool resolve = true) {
    const V::SValue value(SimpleDBFormatAttribute(f, type), text ? text : u"", text ? 0 : DWORD(V::SValue::FlagNull),
                          type);
    // One property serves all the conversions of this test. Giving it a text first makes sure that
    // a value which is not replaced, or not cleared for a null, is noticed.
    property.SetString(u"left over");
    EXPECT_TRUE(db.DataConvert(value, &property, resolve));
    return property.Template()->Properties().Type;
  };
  using S = VXPropertySchema;
  EXPECT_EQ(convert(V::DataTypeString, u"abc"), S::TypeString);
  EXPECT_EQ(property.GetString(), CString(u"abc"));
  EXPECT_EQ(convert(V::DataTypeHyperlink, u"https://x/"), S::TypeStringB);
  EXPECT_EQ(convert(V::DataTypeBool, u"1"), S::TypeBool);
  EXPECT_TRUE(property.GetBool());
  EXPECT_EQ(convert(V::DataTypeInt, u"-42"), S::TypeInteger);
  EXPECT_EQ(property.GetInt(), -42);
  EXPECT_EQ(convert(V::DataTypeReal, u"2.5"), S::TypeReal);
  EXPECT_DOUBLE_EQ(property.GetReal(), 2.5);
  // The fixed-point amount is rounded, not cut: 0.57 stays 0.5700.
  EXPECT_EQ(convert(V::DataTypeCurrency, u"0.57"), S::TypeCurrency);
  // The amount counts ten-thousandths: 0.57 is 5700, 12.34 is 123400 and -0.29 is -2900. The unit
  // is not part of the value's text; it comes from the attribute.
  EXPECT_EQ(property.GetCurrency().m_cur.int64, 5700);
  EXPECT_EQ(property.GetCurrencyID(), CString(u"EUR"));
  convert(V::DataTypeCurrency, u"12.34");
  EXPECT_EQ(property.GetCurrency().m_cur.int64, 123400);
  convert(V::DataTypeCurrency, u"-0.29");
  EXPECT_EQ(property.GetCurrency().m_cur.int64, -2900);
  EXPECT_EQ(convert(V::DataTypeDate, u"2024-02-29"), S::TypeDate);
  EXPECT_EQ(property.GetDateTime(true), COleDateTime(2024, 2, 29, 0, 0, 0));
  EXPECT_EQ(convert(V::DataTypeDate, u""), S::TypeDate);
  EXPECT_TRUE(property.IsNull());
  EXPECT_EQ(convert(V::DataTypeTime, u"13:05:09"), S::TypeTime);
  EXPECT_EQ(convert(V::DataTypeDateTime, u"2024-02-29T13:05:09"), S::TypeDateTime);
  EXPECT_EQ(property.GetDateTime(true), COleDateTime(2024, 2, 29, 13, 5, 9));
  // A resolved reference takes the shape of the value it finds, the string Ann; unresolved it is
  // the integer 1. The reference 8 does not resolve, which gives a null property while DataConvert
  // still returns true.
  EXPECT_EQ(convert(V::DataTypeReference, u"1"), S::TypeString);
  EXPECT_EQ(property.GetString(), CString(u"Ann"));
  EXPECT_EQ(convert(V::DataTypeReference, u"1", false), S::TypeInteger);
  EXPECT_EQ(property.GetInt(), 1);
  convert(V::DataTypeReference, u"8");
  EXPECT_TRUE(property.IsNull());
  convert(V::DataTypeInt, nullptr);
  EXPECT_TRUE(property.IsNull());
}

TEST(VXSimpleDBFormat, VariantsPerType) {
  SimpleDBFixture f;
  V& db = f.DB();
  f.Put(0, 1, f.name, u"Ann");
  auto convert = [&](V::EDataType type, const char16_t* text, bool resolve = true) {
    const V::SValue value(SimpleDBFormatAttribute(f, type), text ? text : u"", text ? 0 : DWORD(V::SValue::FlagNull),
                          type);
    COleVariant variant(u"left over");
    EXPECT_TRUE(db.DataConvert(value, variant, resolve));
    return variant;
  };
  EXPECT_EQ(convert(V::DataTypeBool, u"1"), COleVariant(1L, VT_BOOL));
  EXPECT_EQ(convert(V::DataTypeBool, u"yes"), COleVariant(0L, VT_BOOL));
  EXPECT_EQ(convert(V::DataTypeDate, u"2024-02-29"), COleVariant(COleDateTime(2024, 2, 29, 0, 0, 0)));
  EXPECT_EQ(convert(V::DataTypeDate, u""), COleVariant());
  EXPECT_EQ(convert(V::DataTypeDateTime, u"2024-02-29T13:05:09"), COleVariant(COleDateTime(2024, 2, 29, 13, 5, 9)));
  EXPECT_EQ(convert(V::DataTypeTime, u""), COleVariant());
  EXPECT_EQ(convert(V::DataTypeReal, u"0.57"), COleVariant(0.57));
  // A variant gets a currency as a double without its unit, whereas a property gets a fixed-point
  // amount and the unit.
  EXPECT_EQ(convert(V::DataTypeCurrency, u"12.34"), COleVariant(12.34));
  // 9000000000 does not fit in 32 bits, so the integer has to arrive as a 64-bit one.
  EXPECT_EQ(convert(V::DataTypeInt, u"9000000000"), COleVariant(LONGLONG(9000000000LL)));
  EXPECT_EQ(convert(V::DataTypeReference, u"1"), COleVariant(u"Ann"));
  EXPECT_EQ(convert(V::DataTypeReference, u"1", false), COleVariant(LONGLONG(1)));
  EXPECT_EQ(convert(V::DataTypeReference, u"8"), COleVariant());
  EXPECT_EQ(convert(V::DataTypeString, u"x"), COleVariant(u"x"));
  EXPECT_EQ(convert(V::DataTypeHyperlink, u"h"), COleVariant(u"h"));
  EXPECT_EQ(convert(V::DataTypeString, nullptr), COleVariant());
}

TEST(VXSimpleDBFormat, ListsCompareByNullTypeAndText) {
  // null and empty have the same text and type and differ in the flag alone; a2 differs from a in
  // the attribute id alone.
  const V::SValue a(1, u"x", 0, V::DataTypeString), a2(9, u"x", 0, V::DataTypeString),
      upper(1, u"X", 0, V::DataTypeString), hyper(1, u"x", 0, V::DataTypeHyperlink),
      null(1, u"", V::SValue::FlagNull, V::DataTypeString), empty(1, u"", 0, V::DataTypeString);
  // plain is the result with the last argument false, skipping the result with it true, when a
  // pair whose first value is null is passed over. So {null, a} against {a, a} matches when
  // skipping, since the second pair is equal, but against {a, upper} it does not, x and X being
  // different. Two nulls match in both modes, and a list of one does not match an empty list in
  // either.
  const struct {
    std::vector<V::SValue> first, second;
    bool plain, skipping;
  } cases[] = {
      {{}, {}, true, true},
      {{a}, {}, false, false},
      {{a}, {a2}, true, true},  // attribute ids are not compared
      {{a}, {upper}, false, false},
      {{a}, {hyper}, false, false},
      {{null}, {empty}, false, true},
      {{null, a}, {a, a}, false, true},
      {{null, a}, {a, upper}, false, false},
      {{a, null}, {a, null}, true, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(V::DataCompare(cases[i].first, cases[i].second, false), cases[i].plain) << i;
    EXPECT_EQ(V::DataCompare(cases[i].first, cases[i].second, true), cases[i].skipping) << i;
  }
}

}  // namespace
