/*
 * Runs a table of operands through MulDiv and compares each result, printing the operands of a
 * failing row.
 */
#include <gtest/gtest.h>

#include <climits>

#include "win32/MulDiv.h"

namespace muldiv_tests {

TEST(MulDiv, RoundsHalfAwayFromZeroInSixtyFourBits) {
  // 3 x 1 / 2 is 1.5 and gives 2, its negative gives -2. INT_MIN x -1 is one past INT_MAX, so the
  // row expects -1, as for a zero denominator.
  struct {
    int number, numerator, denominator, result;
  } cases[] = {
      {12, 96, 72, 16},   {16, 72, 96, 12},        {16, 72, 300, 4},      {-16, 72, 96, -12},
      {3, 1, 2, 2},       {-3, 1, 2, -2},          {3, -1, 2, -2},        {3, 1, -2, -2},
      {-3, -1, -2, -2},   {5, 1, 4, 1},            {300, 120, 720, 50},   {96, 120, 720, 16},
      {INT_MAX, 2, 2, INT_MAX},                    {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MAX, 2, 1, -1},                         {INT_MIN, 1, 1, INT_MIN},
      {INT_MIN, -1, 1, -1},                        {7, 3, 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
        << c.number << " x " << c.numerator << " / " << c.denominator;
  }
}

}  // namespace muldiv_tests
