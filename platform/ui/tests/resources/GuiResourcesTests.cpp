/*
 * Checks that GetGuiResources returns 0 both for a process with nothing to count and for bad
 * arguments, with the last error telling the two apart.
 */
#include "ui/GuiResources.h"

#include <gtest/gtest.h>

#include "win32/Memory.h"
#include "win32/WinError.h"

namespace {

TEST(GetGuiResources, TheCurrentProcessOwnsNoCountedObjects) {
  for (DWORD flag : {GR_GDIOBJECTS, GR_USEROBJECTS, GR_GDIOBJECTS_PEAK, GR_USEROBJECTS_PEAK}) {
    // Cleared on each pass, since a 0 result alone could also mean failure and an older error
    // would mislead the check.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), flag), 0u) << flag;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << flag;
  }
}

TEST(GetGuiResources, BadArgumentsFail) {
  // Each row has one bad argument beside a good one, so the expected error has a single cause.
  struct Case {
    HANDLE process;
    DWORD flag;
    DWORD error;
  } cases[] = {
      {nullptr, GR_GDIOBJECTS, ERROR_INVALID_HANDLE},
      {reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1234)), GR_USEROBJECTS, ERROR_INVALID_HANDLE},
      {GetCurrentProcess(), 3, ERROR_INVALID_PARAMETER},
      {GetCurrentProcess(), 8, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetGuiResources(c.process, c.flag), 0u);
    EXPECT_EQ(GetLastError(), c.error) << c.flag;
  }
}

}  // namespace
