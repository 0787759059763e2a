#include <gtest/gtest.h>

#include "ui/WinUser.h"

TEST(SystemMetrics, IconSizesAndUnknownIndices) {
  const struct {
    int index;
    int expected;
  } cases[] = {{SM_CXICON, 32}, {SM_CYICON, 32}, {SM_CXSMICON, 16}, {SM_CYSMICON, 16}, {0, 0}, {-1, 0}, {9999, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.expected) << c.index;
}
