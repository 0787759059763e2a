// Page regions: what they hand out, the flags and arguments refused, and
// release only by a live region's base.
#include "win32/VirtualMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "win32/WinError.h"

namespace {

TEST(VirtualMemory, RegionsAreZeroedWritableAndReleasedWhole) {
  for (const SIZE_T size : {SIZE_T{1}, SIZE_T{4096}, SIZE_T{(3 << 20) + 5}}) {
    SCOPED_TRACE(size);
    auto* bytes = static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 4096, 0u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[size - 1], 0);
    std::memset(bytes, 0xA5, size);
    EXPECT_EQ(bytes[size - 1], 0xA5);
    EXPECT_TRUE(VirtualFree(bytes, 0, MEM_RELEASE));
    // Released, the base is no region's any more.
    SetLastError(0);
    EXPECT_FALSE(VirtualFree(bytes, 0, MEM_RELEASE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  }
}

TEST(VirtualMemory, CallsOutsideTheSubsetAreRefused) {
  int local = 0;
  struct Case {
    const char* what;
    LPVOID address;
    SIZE_T bytes;
    DWORD flags;
    DWORD protect;
  };
  const Case cases[] = {{"an address asked for", &local, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE},
                        {"no bytes", nullptr, 0, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE},
                        {"reserved only", nullptr, 4096, MEM_RESERVE, PAGE_READWRITE},
                        {"committed only", nullptr, 4096, MEM_COMMIT, PAGE_READWRITE},
                        {"large pages", nullptr, 4096, MEM_RESERVE | MEM_COMMIT | 0x20000000, PAGE_READWRITE},
                        {"another protection", nullptr, 4096, MEM_RESERVE | MEM_COMMIT, 0x02}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(VirtualAlloc(c.address, c.bytes, c.flags, c.protect), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(region, nullptr);
  // Only the base, with size 0 and MEM_RELEASE, releases the region.
  SetLastError(0);
  EXPECT_FALSE(VirtualFree(region + 4096, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  EXPECT_FALSE(VirtualFree(region, 8192, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(VirtualFree(nullptr, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  region[8191] = 1;
  EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
}

}  // namespace
