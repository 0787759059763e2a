// Arrays carried by variants (their elements, bounds, copies and
// ownership) and the order VarCmp gives two values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "com/Dispatch.h"
#include "com/Variant.h"
#include "win32/Nls.h"

namespace {

// The elements of a VT_ARRAY | VT_VARIANT value as texts.
std::u16string VariantArrayTexts(const VARIANT& v) {
  std::u16string all;
  // These starting values make an empty range, so the loop does not run if the bounds cannot be
  // read.
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(v.parray, 1, &lo);
  SafeArrayGetUBound(v.parray, 1, &hi);
  for (LONG i = lo; i <= hi; ++i) {
    VARIANT item;
    EXPECT_EQ(SafeArrayGetElement(v.parray, &i, &item), S_OK);
    all += item.ToString().GetString();
    all += u";";
  }
  return all;
}

TEST(VariantArray, AVariantOwnsItsArrayAndACopyIsItsOwn) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 3);
  ASSERT_NE(array, nullptr);
  VARIANT items[] = {_variant_t(u"one"), _variant_t(LONG(2)), _variant_t(u"three")};
  for (LONG i = 0; i < 3; ++i) ASSERT_EQ(SafeArrayPutElement(array, &i, &items[i]), S_OK);
  VARIANT held;
  // Hands the array over without copying and sets the type from its element kind. From here the
  // variant frees it, which is why the test never destroys it itself.
  held.AttachArray(array);
  EXPECT_EQ(held.vt, VT_ARRAY | VT_VARIANT);
  VARIANT copy = held;
  ASSERT_NE(copy.parray, held.parray);
  LONG first = 0;
  VARIANT changed(u"changed");
  // Changing the original after the copy shows that the elements were copied too, not just the
  // array's descriptor.
  ASSERT_EQ(SafeArrayPutElement(held.parray, &first, &changed), S_OK);
  EXPECT_EQ(VariantArrayTexts(held), u"changed;2;three;");
  EXPECT_EQ(VariantArrayTexts(copy), u"one;2;three;");
  // A reference to the array resolves to a copy of it.
  VARIANT resolved;
  // The reference holds the address of held's array pointer, so held must outlive it, and the copy
  // below sees the changed first element.
  const VARIANT ref = _variant_t::ByRef(VT_ARRAY | VT_VARIANT, &held.parray);
  ASSERT_EQ(VariantCopyInd(&resolved, &ref), S_OK);
  EXPECT_NE(resolved.parray, held.parray);
  EXPECT_EQ(VariantArrayTexts(resolved), u"changed;2;three;");
  // An array is no text.
  VARIANT text;
  // This holds even though each element could be converted to text by itself.
  EXPECT_EQ(VariantChangeType(&text, &held, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
}

TEST(VariantArray, BoundsKindsAndElementsOfEachKind) {
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 4);
  ASSERT_NE(bytes, nullptr);
  VARTYPE kind = VT_EMPTY;
  EXPECT_EQ(SafeArrayGetVartype(bytes, &kind), S_OK);
  EXPECT_EQ(kind, VT_UI1);
  EXPECT_EQ(SafeArrayGetDim(bytes), 1u);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(bytes, &data), S_OK);
  // Exactly four bytes go in, without the literal's terminator. The character < is no hexadecimal
  // digit, so it ends the escape before it, and index 1 holds 0xFE.
  std::memcpy(data, "\xFF\xFE<?", 4);
  // Access to the data locks the array. The refused destroy leaves it whole, so the calls after it
  // are still valid; the same call succeeds once the lock is given back.
  EXPECT_EQ(SafeArrayDestroy(bytes), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(bytes), S_OK);
  LONG at = 1;
  BYTE b = 0;
  EXPECT_EQ(SafeArrayGetElement(bytes, &at, &b), S_OK);
  EXPECT_EQ(b, 0xFE);
  // Four elements from 0 have the indices 0 to 3, so these two lie just outside either end.
  LONG outside = 4, below = -1;
  EXPECT_EQ(SafeArrayGetElement(bytes, &outside, &b), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayPutElement(bytes, &below, &b), DISP_E_BADINDEX);
  LONG bound = 0;
  // Dimensions are numbered from 1, and a vector has only that one.
  EXPECT_EQ(SafeArrayGetLBound(bytes, 2, &bound), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(bytes), S_OK);

  // Strings: the array keeps copies, a read hands out a new one; bounds
  // from a lower bound other than 0.
  SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 5, 2);
  ASSERT_NE(texts, nullptr);
  LONG five = 5, six = 6;
  BSTR given = SysAllocString(u"given");
  // A string is put in by passing the BSTR itself, but read by passing the address of a BSTR.
  // Freeing the given string before the read shows that the array does not lean on it.
  ASSERT_EQ(SafeArrayPutElement(texts, &five, given), S_OK);
  SysFreeString(given);
  BSTR taken = nullptr;
  ASSERT_EQ(SafeArrayGetElement(texts, &five, &taken), S_OK);
  EXPECT_EQ(std::u16string(taken), u"given");
  SysFreeString(taken);
  ASSERT_EQ(SafeArrayGetElement(texts, &six, &taken), S_OK);
  // An element never written is a null BSTR, which counts as an empty string.
  EXPECT_EQ(taken, nullptr);
  EXPECT_EQ(SafeArrayGetUBound(texts, 1, &bound), S_OK);
  // The lower bound 5 and two elements give 5 + 2 - 1 = 6.
  EXPECT_EQ(bound, 6);
  EXPECT_EQ(SafeArrayDestroy(texts), S_OK);

  // An empty array has the upper bound below the lower; no kind of its own.
  SAFEARRAY* none = SafeArrayCreateVector(VT_VARIANT, 0, 0);
  // An array without elements is still an array; a null pointer means it could not be created.
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(SafeArrayGetUBound(none, 1, &bound), S_OK);
  EXPECT_EQ(bound, -1);
  EXPECT_EQ(SafeArrayDestroy(none), S_OK);
  EXPECT_EQ(SafeArrayCreateVector(VT_NULL, 0, 1), nullptr);
}

// An array of two and three dimensions: bounds of each, elements by their
// indices in one block with the first dimension fastest, a copy of its own;
// bounds that cannot be held give no array.
TEST(VariantArray, ArraysOfManyDimensions) {
  // Each bound is a count followed by a lower index: the first dimension runs from 1 to 2, the
  // second from -1 to 1, six elements in all.
  const SAFEARRAYBOUND bounds[] = {{2, 1}, {3, -1}};
  SAFEARRAY* grid = SafeArrayCreate(VT_VARIANT, 2, bounds);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(SafeArrayGetDim(grid), 2u);
  LONG bound = 0;
  const struct {
    UINT dim;
    LONG lower, upper;
  } dims[] = {{1, 1, 2}, {2, -1, 1}};
  for (const auto& d : dims) {
    EXPECT_EQ(SafeArrayGetLBound(grid, d.dim, &bound), S_OK);
    EXPECT_EQ(bound, d.lower) << d.dim;
    EXPECT_EQ(SafeArrayGetUBound(grid, d.dim, &bound), S_OK);
    EXPECT_EQ(bound, d.upper) << d.dim;
  }
  EXPECT_EQ(SafeArrayGetUBound(grid, 3, &bound), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(grid, 0, &bound), DISP_E_BADINDEX);
  for (LONG j = -1; j <= 1; ++j)
    for (LONG i = 1; i <= 2; ++i) {
      LONG at[] = {i, j};
      // The letter encodes the element's place in the block, (j + 1) * 2 + (i - 1): {1, -1} is
      // place 0 and gets a, {1, 0} is place 2 and gets c, {2, 1} is place 5 and gets f.
      VARIANT item(CString(std::u16string(1, char16_t(u'a' + (j + 1) * 2 + (i - 1)))));
      ASSERT_EQ(SafeArrayPutElement(grid, at, &item), S_OK);
    }
  // The second index is valid; one index out of range is enough to refuse the call.
  LONG outside[] = {3, 0};
  VARIANT item;
  EXPECT_EQ(SafeArrayGetElement(grid, outside, &item), DISP_E_BADINDEX);
  VARIANT held;
  held.AttachArray(grid);
  const VARIANT copy = held;
  ASSERT_NE(copy.parray, held.parray);
  // The highest index in both dimensions, so the last of the six places, where f becomes z.
  LONG corner[] = {2, 1};
  VARIANT changed(u"z");
  ASSERT_EQ(SafeArrayPutElement(held.parray, corner, &changed), S_OK);
  // Reads the block straight through instead of by indices, which is what shows the order of the
  // elements in memory. It must unlock the array again, because a locked one cannot be destroyed.
  const auto texts = [](SAFEARRAY* array) {
    std::u16string all;
    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(array, &data), S_OK);
    for (int k = 0; k < 6; ++k) all += static_cast<const VARIANT*>(data)[k].Text().GetString();
    SafeArrayUnaccessData(array);
    return all;
  };
  EXPECT_EQ(texts(held.parray), u"abcdez");
  EXPECT_EQ(texts(copy.parray), u"abcdef");
  ASSERT_EQ(SafeArrayGetElement(copy.parray, corner, &item), S_OK);
  EXPECT_EQ(item.Text(), CString(u"f"));

  // One dimension of count 0 makes 2 * 0 * 4 = 0 elements, yet the array exists and keeps all its
  // bounds. Its copy does too: the third dimension still ends at 0 + 4 - 1 = 3.
  const SAFEARRAYBOUND cube[] = {{2, 0}, {0, 0}, {4, 0}};
  SAFEARRAY* empty = SafeArrayCreate(VT_I4, 3, cube);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SafeArrayGetUBound(empty, 2, &bound), S_OK);
  EXPECT_EQ(bound, -1);
  SAFEARRAY* emptyCopy = nullptr;
  ASSERT_EQ(SafeArrayCopy(empty, &emptyCopy), S_OK);
  EXPECT_EQ(SafeArrayGetDim(emptyCopy), 3u);
  EXPECT_EQ(SafeArrayGetUBound(emptyCopy, 3, &bound), S_OK);
  EXPECT_EQ(bound, 3);
  SafeArrayDestroy(emptyCopy);
  SafeArrayDestroy(empty);

  // 0x10000 times 0x10000 is 2^32 elements, a product that becomes 0 in 32 bits. The result must
  // be no array, not a tiny block with huge bounds.
  const SAFEARRAYBOUND huge[] = {{0x10000, 0}, {0x10000, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, huge), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 0, bounds), nullptr);
}

// A dispatch object in a VT_DISPATCH array: the interface put in comes back
// as that interface (not another subobject of the object), each element
// holding one reference of its own.
class VariantArrayObject : public IDispatch {
 public:
  // The calls are stubs, as the test needs only the object's identity and its reference count.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

TEST(VariantArray, ADispatchElementComesBackAsTheInterfacePutIn) {
  auto* object = new VariantArrayObject;
  IDispatch* dispatch = object;
  dispatch->AddRef();
  SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, 1);
  ASSERT_NE(array, nullptr);
  LONG at = 0;
  // As with a string, the interface pointer itself is passed, not its address. The count goes from
  // 1 to 2 here, to 3 with the read, back to 2 and then 1 as back and the array let go, and to 0
  // with the last Release.
  ASSERT_EQ(SafeArrayPutElement(array, &at, dispatch), S_OK);
  IDispatch* back = nullptr;
  ASSERT_EQ(SafeArrayGetElement(array, &at, &back), S_OK);
  EXPECT_EQ(back, dispatch);
  back->Release();
  SafeArrayDestroy(array);
  EXPECT_EQ(dispatch->Release(), 0u) << "the array let go of its reference";
}

TEST(VarCmp, OrdersNumbersByValueTextsByCollationAndNullApart) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    VARIANT left, right;
    // The VARCMP answers are success codes, so a test for success alone says nothing about
    // equality; the exact value is compared.
    HRESULT expected;
  };
  // Taken as signed, the largest VT_UI8 would be -1 and sort below the largest VT_I8. Between a
  // text and a number the kind decides, so "1" comes after 5. An empty value adapts to its
  // partner: the empty text beside a text, 0 beside a number. NaN has a fixed place here, though
  // C++ comparisons with it are false, and null is not even equal to null.
  const Case cases[] = {
      {"integers", _variant_t(LONG(1)), _variant_t(LONG(2)), VARCMP_LT},
      {"an integer and a real", _variant_t(LONG(3)), _variant_t(2.5), VARCMP_GT},
      {"equal values of two kinds", _variant_t::Of(VT_UI8, 7), _variant_t(7.0), VARCMP_EQ},
      {"large unsigned beyond signed", _variant_t::Of(VT_UI8, std::numeric_limits<ULONGLONG>::max()),
       _variant_t::Of(VT_I8, std::numeric_limits<LONGLONG>::max()), VARCMP_GT},
      {"a boolean as -1", _variant_t(true), _variant_t(LONG(-1)), VARCMP_EQ},
      {"currency", _variant_t::Of(VT_CY, 1.5), _variant_t(1.25), VARCMP_GT},
      {"dates", _variant_t::Of(VT_DATE, 45000.5), _variant_t::Of(VT_DATE, 45000.25), VARCMP_GT},
      {"NaN after every number", _variant_t(nan), _variant_t(1e300), VARCMP_GT},
      {"NaN equals NaN", _variant_t(nan), _variant_t(nan), VARCMP_EQ},
      {"texts by case", _variant_t(u"a"), _variant_t(u"A"), VARCMP_LT},
      {"texts by letter before case", _variant_t(u"A"), _variant_t(u"b"), VARCMP_LT},
      {"equal texts", _variant_t(u"same"), _variant_t(u"same"), VARCMP_EQ},
      {"a text after a number", _variant_t(u"1"), _variant_t(LONG(5)), VARCMP_GT},
      {"a number before a text", _variant_t(LONG(5)), _variant_t(u"1"), VARCMP_LT},
      {"empty as the empty text", VARIANT(), _variant_t(u""), VARCMP_EQ},
      {"empty as zero", VARIANT(), _variant_t(LONG(-1)), VARCMP_GT},
      {"null", _variant_t::Null(), _variant_t(LONG(1)), VARCMP_NULL},
      {"two nulls", _variant_t::Null(), _variant_t::Null(), VARCMP_NULL},
      {"an error value", _variant_t::Error(5), _variant_t(LONG(1)), DISP_E_TYPEMISMATCH},
  };
  for (const Case& c : cases) EXPECT_EQ(VarCmp(&c.left, &c.right, 0x0409, 0), c.expected) << c.what;
  // Case ignored on request; a reference is read through.
  const VARIANT lower(u"a"), upper(u"A");
  // With flags 0 the table puts a before A; this flag removes that difference.
  EXPECT_EQ(VarCmp(&lower, &upper, 0x0409, NORM_IGNORECASE), VARCMP_EQ);
  LONG number = 4;
  // Holds the address of number, which therefore has to live as long as the reference is used.
  const VARIANT ref = _variant_t::ByRef(VT_I4, &number), four(LONG(4));
  EXPECT_EQ(VarCmp(&ref, &four, LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
}

}  // namespace
