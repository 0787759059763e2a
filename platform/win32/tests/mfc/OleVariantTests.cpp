/*
 * Checks that COleVariant tags a value with its kind, converts it on construction and compares by
 * kind as well as by value. Its string member can be read whatever the kind is, so assigning a new
 * kind has to reset it too.
 */
#include <gtest/gtest.h>

#include "win32/OleVariant.h"

namespace {

TEST(OleVariant, EachKindHoldsItsValueAndClearEmpties) {
  COleVariant empty;
  EXPECT_EQ(empty.vt, VT_EMPTY);

  const COleVariant yes(1L, VT_BOOL), no(0L, VT_BOOL), two(2L, VT_BOOL);
  EXPECT_EQ(yes.vt, VT_BOOL);
  EXPECT_EQ(yes.boolVal, VARIANT_TRUE);
  EXPECT_EQ(no.boolVal, VARIANT_FALSE);
  // The number 2 is stored as VARIANT_TRUE and not as 2, so a direct comparison with VARIANT_TRUE
  // holds.
  EXPECT_EQ(two.boolVal, VARIANT_TRUE);
  EXPECT_EQ(COleVariant(7L, VT_I4).vt, VT_I4);
  EXPECT_EQ(COleVariant(7L, VT_I4).lVal, 7);

  // Negative and wider than 32 bits, so a cut to 32 bits would show.
  const COleVariant big(LONGLONG(-0x123456789AB));
  EXPECT_EQ(big.vt, VT_I8);
  EXPECT_EQ(big.llVal, -0x123456789ABLL);

  const COleVariant real(0.57);
  EXPECT_EQ(real.vt, VT_R8);
  EXPECT_DOUBLE_EQ(real.dblVal, 0.57);

  const COleDateTime moment(2024, 2, 29, 13, 5, 0);
  const COleVariant date(moment);
  EXPECT_EQ(date.vt, VT_DATE);
  EXPECT_EQ(COleDateTime(date.date), moment);

  const COleVariant text(u"Größe");
  EXPECT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(text.bstrVal, CString(u"Größe"));
  EXPECT_EQ(COleVariant(static_cast<LPCTSTR>(nullptr)).bstrVal, CString());

  COleVariant v(u"x");
  v = LONGLONG(5);
  EXPECT_EQ(v.vt, VT_I8);
  EXPECT_EQ(v.bstrVal, CString()) << "a new kind leaves nothing of the old one";
  v.Clear();
  EXPECT_EQ(v, COleVariant());
}

TEST(OleVariant, EqualByKindAndValue) {
  EXPECT_EQ(COleVariant(u"1"), COleVariant(CString(u"1")));
  EXPECT_NE(COleVariant(u"1"), COleVariant(LONGLONG(1)));
  EXPECT_NE(COleVariant(LONGLONG(1)), COleVariant(1.0));
  EXPECT_NE(COleVariant(1L, VT_BOOL), COleVariant(0L, VT_BOOL));
  EXPECT_EQ(COleVariant(2.5), COleVariant(2.5));
  // VT_EMPTY and VT_BSTR differ as kinds, whatever the string holds.
  EXPECT_NE(COleVariant(), COleVariant(u""));
}

}  // namespace
