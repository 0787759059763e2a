/*
 * Table-driven tests of the variant conversion calls, of BSTR allocation and of DispGetParam.
 * Conversion cases run one after another into a destination filled beforehand, so a failure shows
 * by what is left in it and a success by its new kind and its text. The in-place and by-reference
 * cases, the string length cases and the argument lookup have tests of their own. No state is
 * shared between tests, and raw BSTRs are freed by the test that allocates them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "com/Dispatch.h"
#include "win32/Nls.h"

namespace {

constexpr LCID kEnglishUs = 1033;
constexpr LCID kGerman = 1031;

// One row of the conversion table. The text field is compared only after a conversion that
// returned S_OK, so failing rows leave it empty.
struct ChangeTypeCase {
  const char* what;
  _variant_t from;
  VARTYPE to;
  LCID lcid;
  HRESULT hr;
  CString text;  // the result as text (through VT_BSTR), when hr is S_OK
};

TEST(VariantChangeType, ConvertsAmongTheAutomationKinds) {
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and currency -3.5 gives -4.
  // VARIANT_BOOL true is -1, which is why the number 1 turned into a BOOL reads back as "-1".
  // VT_EMPTY converts to 0 or to empty text, while VT_NULL is refused with a type mismatch.
  const std::vector<ChangeTypeCase> cases = {
      {"text to I4", _variant_t(u" 42 "), VT_I4, kEnglishUs, S_OK, u"42"},
      {"text rounds half to even", _variant_t(u"2.5"), VT_I4, kEnglishUs, S_OK, u"2"},
      {"real rounds half to even", _variant_t(3.5), VT_I2, kEnglishUs, S_OK, u"4"},
      {"I4 too big for I2", _variant_t(LONG(40000)), VT_I2, kEnglishUs, DISP_E_OVERFLOW, u""},
      {"negative to UI1", _variant_t(LONG(-1)), VT_UI1, kEnglishUs, DISP_E_OVERFLOW, u""},
      {"text that is no number", _variant_t(u"abc"), VT_I4, kEnglishUs, DISP_E_TYPEMISMATCH, u""},
      {"text too big for I4", _variant_t(u"3000000000"), VT_I4, kEnglishUs, DISP_E_OVERFLOW, u""},
      {"text in the locale's form", _variant_t(u"1,5"), VT_R8, kGerman, S_OK, u"1.5"},
      {"real to text in the locale's form", _variant_t(1.25), VT_BSTR, kGerman, S_OK, u"1,25"},
      {"number 1 to BOOL is true", _variant_t(LONG(1)), VT_BOOL, kEnglishUs, S_OK, u"-1"},
      {"text True to BOOL", _variant_t(u"true"), VT_BOOL, kEnglishUs, S_OK, u"-1"},
      {"text 0 to BOOL", _variant_t(u"0"), VT_BOOL, kEnglishUs, S_OK, u"0"},
      {"BOOL to I4", _variant_t(true), VT_I4, kEnglishUs, S_OK, u"-1"},
      {"empty to I4", _variant_t(), VT_I4, kEnglishUs, S_OK, u"0"},
      {"empty to text", _variant_t(), VT_BSTR, kEnglishUs, S_OK, u""},
      {"null to I4", _variant_t::Null(), VT_I4, kEnglishUs, DISP_E_TYPEMISMATCH, u""},
      {"null to text", _variant_t::Null(), VT_BSTR, kEnglishUs, DISP_E_TYPEMISMATCH, u""},
      {"missing argument to I4", _variant_t::Error(DISP_E_PARAMNOTFOUND), VT_BSTR, kEnglishUs, DISP_E_TYPEMISMATCH,
       u""},
      {"currency to I4 rounds half to even", _variant_t::Of(VT_CY, 2.5), VT_I4, kEnglishUs, S_OK, u"2"},
      {"negative currency rounds half to even", _variant_t::Of(VT_CY, -3.5), VT_I4, kEnglishUs, S_OK, u"-4"},
      {"text to currency", _variant_t(u"12.34567"), VT_CY, kEnglishUs, S_OK, u"12.3457"},
      {"I8 beyond I4", _variant_t::Of(VT_I8, 1LL << 40), VT_I4, kEnglishUs, DISP_E_OVERFLOW, u""},
      {"UI8 beyond I8", _variant_t::Of(VT_UI8, ~0ULL), VT_I8, kEnglishUs, DISP_E_OVERFLOW, u""},
      {"UI8 to text", _variant_t::Of(VT_UI8, ~0ULL), VT_BSTR, kEnglishUs, S_OK, u"18446744073709551615"},
      {"a kind that is none", _variant_t(LONG(1)), VARTYPE(99), kEnglishUs, DISP_E_BADVARTYPE, u""},
      {"number to an object", _variant_t(LONG(1)), VT_DISPATCH, kEnglishUs, DISP_E_TYPEMISMATCH, u""},
      {"R8 too big for R4", _variant_t(1e300), VT_R4, kEnglishUs, DISP_E_OVERFLOW, u""},
  };
  for (const auto& c : cases) {
    // The destination starts out holding text, so the loop also checks that a success replaces an
    // earlier value and its kind.
    _variant_t out(u"untouched");
    const HRESULT hr = VariantChangeTypeEx(&out, &c.from, c.lcid, 0, c.to);
    EXPECT_EQ(hr, c.hr) << c.what;
    // The branch follows the actual result, not the expected one, so a row that succeeds
    // unexpectedly still has its value compared.
    if (hr != S_OK) {
      EXPECT_EQ(out.Text(), u"untouched") << c.what << ": a failed conversion leaves the destination";
      continue;
    }
    EXPECT_EQ(out.vt, c.to) << c.what;
    _variant_t text;
    // This second conversion uses English whatever the row's locale. German "1,5" read as VT_R8
    // therefore shows as "1.5", while 1.25 already turned into German text stays "1,25".
    ASSERT_EQ(VariantChangeTypeEx(&text, &out, kEnglishUs, 0, VT_BSTR), S_OK) << c.what;
    EXPECT_EQ(text.Text(), c.text) << c.what;
  }
}

TEST(VariantChangeType, ReadsThroughAReferenceAndMayConvertInPlace) {
  LONG number = 7;
  // The variant holds only the address of the local, which must outlive it.
  const _variant_t ref = _variant_t::ByRef(VT_I4, &number);
  _variant_t out;
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(out.Text(), u"7");
  BSTR text = SysAllocString(u"12");
  const _variant_t textRef = _variant_t::ByRef(VT_BSTR, &text);
  ASSERT_EQ(VariantChangeType(&out, &textRef, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 12);
  // The by-reference variant does not own this string, so the test frees it. The variant itself is
  // destroyed later, at the end of the scope, and must not free it again.
  SysFreeString(text);
  _variant_t same(u"-5");
  // Source and destination are the same variant, so the text has to be read before it is released.
  ASSERT_EQ(VariantChangeType(&same, &same, 0, VT_I2), S_OK);
  EXPECT_EQ(same.vt, VT_I2);
  EXPECT_EQ(same.iVal, -5);
  // The alphabetic form of a boolean is asked for by a flag.
  _variant_t word;
  const _variant_t yes(true);
  ASSERT_EQ(VariantChangeType(&word, &yes, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(word.Text(), u"True");
}

TEST(Bstr, KeepsItsLengthAndATerminator) {
  const char16_t inner[] = {u'a', 0, u'b'};
  // The length is passed explicitly because SysAllocString would stop at the zero in the middle
  // and keep only "a".
  BSTR b = SysAllocStringLen(inner, 3);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(b[1], 0);
  // Index 3 is one past the counted characters, where the terminator stands.
  EXPECT_EQ(b[3], 0);
  SysFreeString(b);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  BSTR empty = SysAllocString(u"");
  // An empty string is a real allocation of length 0, unlike the null that a null source gives.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

struct DispGetParamCase {
  const char* what;
  UINT position;
  VARTYPE to;
  HRESULT hr;
  LONG value;
  UINT argErr;
};

TEST(DispGetParam, FindsTheArgumentByNameOrPlaceAndConvertsIt) {
  // A call f(10, "x", third := "30"): the named one first, the positional ones in reverse.
  _variant_t args[3] = {_variant_t(u"30"), _variant_t(u"x"), _variant_t(LONG(10))};
  // The named argument's DISPID is the parameter's position, so 2 means the third parameter.
  DISPID named[1] = {2};
  DISPPARAMS params{args, named, 3, 1};
  // Position 0 is args[3 - 1 - 0], the number 10. Position 2 matches named[0] and takes args[0],
  // "30". Position 1 is args[1], "x", and its failed conversion reports array index 1. Position 3
  // finds nothing and leaves the error index alone.
  const std::vector<DispGetParamCase> cases = {
      {"first by place", 0, VT_I4, S_OK, 10, 99},
      {"third by name", 2, VT_I4, S_OK, 30, 99},
      {"second cannot be a number", 1, VT_I4, DISP_E_TYPEMISMATCH, 0, 1},
      {"fourth is not there", 3, VT_I4, DISP_E_PARAMNOTFOUND, 0, 99},
  };
  for (const auto& c : cases) {
    _variant_t out;
    // 99 is no index of the three arguments, so finding it afterwards proves that the call did not
    // write here.
    UINT argErr = 99;
    EXPECT_EQ(DispGetParam(&params, c.position, c.to, &out, &argErr), c.hr) << c.what;
    EXPECT_EQ(argErr, c.argErr) << c.what;
    if (c.hr == S_OK) {
      EXPECT_EQ(out.lVal, c.value) << c.what;
    }
  }
  DISPPARAMS forged{args, named, 1, 2};  // more names than arguments
  _variant_t out;
  EXPECT_EQ(DispGetParam(&forged, 0, VT_I4, &out, nullptr), E_INVALIDARG);
}

}  // namespace
