/*
 * Checks COleCurrency, a fixed-point amount kept as a 64-bit count of ten-thousandths together
 * with a status. The tests compare the raw count, so scaling and rounding show exactly. Overflow
 * and division by zero are reported through the status instead of by wrapping or throwing, and a
 * null or invalid operand passes its status on to the result.
 */
#include "win32/OleCurrency.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

LONGLONG CurrencyValue(const COleCurrency& c) { return c.m_cur.int64; }

TEST(OleCurrency, ValueAndLayout) {
  static_assert(sizeof(CY) == 8 && sizeof(CURRENCY) == 8);
  CY cy;
  cy.int64 = 0x1122334455667788LL;
  // Lo and Hi overlay int64, with the low half first in memory.
  EXPECT_EQ(cy.Lo, 0x55667788u);
  EXPECT_EQ(cy.Hi, 0x11223344);

  EXPECT_EQ(CurrencyValue(COleCurrency()), 0);
  EXPECT_EQ(COleCurrency().GetStatus(), COleCurrency::valid);
  EXPECT_EQ(CurrencyValue(COleCurrency(4, 500)), 40500);  // 4.0500
  // Both parts carry the sign: -4 * 10000 - 500 = -40500.
  EXPECT_EQ(CurrencyValue(COleCurrency(-4, -500)), -40500);
  EXPECT_EQ(CurrencyValue(COleCurrency(0, 9999)), 9999);
  EXPECT_EQ(CurrencyValue(COleCurrency(cy)), 0x1122334455667788LL);
  EXPECT_EQ(COleCurrency(cy).GetStatus(), COleCurrency::valid);
  COleCurrency c;
  // Made null first, to show that SetCurrency turns the status back to valid.
  c.SetStatus(COleCurrency::null);
  c.SetCurrency(1, 0);
  EXPECT_EQ(c.GetStatus(), COleCurrency::valid);
  EXPECT_EQ(static_cast<CURRENCY>(c).int64, 10000);
}

TEST(OleCurrency, Arithmetic) {
  COleCurrency a(10, 2500), b(3, 7500);
  EXPECT_EQ(CurrencyValue(a + b), 140000);
  EXPECT_EQ(CurrencyValue(a - b), 65000);
  EXPECT_EQ(CurrencyValue(b - a), -65000);
  EXPECT_EQ(CurrencyValue(-a), -102500);
  EXPECT_EQ(CurrencyValue(a * 3), 307500);
  EXPECT_EQ(CurrencyValue(a * -2), -205000);
  EXPECT_EQ(CurrencyValue(a / 4), 25625);
  EXPECT_EQ(CurrencyValue(COleCurrency(0, 7) / 2), 3);  // towards zero
  EXPECT_EQ(CurrencyValue(COleCurrency(0, -7) / 2), -3);
  // Traced in units: 10.25 + 3.75 = 14, less 1 is 13, times 2 is 26, divided by 5 is 5.2, held as
  // 52000.
  COleCurrency c = a;
  c += b;
  c -= COleCurrency(1, 0);
  c *= 2;
  c /= 5;
  EXPECT_EQ(CurrencyValue(c), 52000);
  EXPECT_EQ(c.GetStatus(), COleCurrency::valid);
}

TEST(OleCurrency, OverflowAndStatusPassOn) {
  CY big;
  big.int64 = LLONG_MAX;
  CY small;
  small.int64 = LLONG_MIN;
  const COleCurrency max(big), min(small), one(0, 1);
  EXPECT_EQ((max + one).GetStatus(), COleCurrency::invalid);
  EXPECT_EQ((min - one).GetStatus(), COleCurrency::invalid);
  // LLONG_MIN has no positive counterpart in 64 bits, so negating it overflows, and so does
  // dividing it by -1 below.
  EXPECT_EQ((-min).GetStatus(), COleCurrency::invalid);
  EXPECT_EQ((max * 2).GetStatus(), COleCurrency::invalid);
  EXPECT_EQ((min / -1).GetStatus(), COleCurrency::invalid);
  EXPECT_EQ((one / 0).GetStatus(), COleCurrency::invalid);
  EXPECT_EQ((max - one).GetStatus(), COleCurrency::valid);

  COleCurrency nul, bad;
  nul.SetStatus(COleCurrency::null);
  bad.SetStatus(COleCurrency::invalid);
  EXPECT_EQ((one + nul).GetStatus(), COleCurrency::null);
  EXPECT_EQ((bad + nul).GetStatus(), COleCurrency::null);  // null wins
  EXPECT_EQ((bad - one).GetStatus(), COleCurrency::invalid);
  EXPECT_EQ((nul * 3).GetStatus(), COleCurrency::null);
  EXPECT_EQ((bad / 3).GetStatus(), COleCurrency::invalid);
}

TEST(OleCurrency, Comparisons) {
  COleCurrency a(1, 0), b(2, 0);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > a);
  EXPECT_TRUE(a <= a);
  EXPECT_TRUE(b >= a);
  // A fraction of 10000 carries into one whole unit.
  EXPECT_TRUE(a == COleCurrency(0, 10000));
  EXPECT_TRUE(a != b);
  // Equality takes the status into account.
  COleCurrency c = a;
  c.SetStatus(COleCurrency::invalid);
  EXPECT_FALSE(a == c);
}

}  // namespace
