// Page regions: what they hand out, the flags and arguments refused, and
// release only by a live region's base; the pointer tests over pages of
// every protection, ranges across a page border and ones longer than a chunk.
#include "win32/VirtualMemory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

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

// Three pages: writable, read-only, then none; each row a range and what
// reading and writing it is allowed.
TEST(VirtualMemory, PointerTestsFollowEachPagesProtectionAndLeaveTheBytes) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  auto* pages = static_cast<unsigned char*>(
      ::mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  for (size_t i = 0; i < 2 * page; ++i) pages[i] = static_cast<unsigned char>(i * 7);
  ASSERT_EQ(::mprotect(pages + page, page, PROT_READ), 0);
  ASSERT_EQ(::mprotect(pages + 2 * page, page, PROT_NONE), 0);
  struct Case {
    const char* what;
    const void* at;
    size_t bytes;
    bool readable, writable;
  };
  int local = 5;
  const Case cases[] = {
      {"a local", &local, sizeof local, true, true},
      {"the writable page whole", pages, page, true, true},
      {"eight bytes of the read-only page", pages + page, 8, true, false},
      {"across writable into read-only", pages + page - 4, 8, true, false},
      {"across read-only into no access", pages + 2 * page - 4, 8, false, false},
      {"no access", pages + 2 * page, 1, false, false},
      {"null", nullptr, 4, false, false},
      {"no bytes at null", nullptr, 0, true, true},
      {"no bytes on a page without access", pages + 2 * page, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsBadReadPtr(c.at, c.bytes), c.readable ? FALSE : TRUE);
    EXPECT_EQ(IsBadWritePtr(const_cast<void*>(c.at), c.bytes), c.writable ? FALSE : TRUE);
  }
  // Tested ranges keep their bytes, also a failed write-back's.
  EXPECT_EQ(local, 5);
  for (size_t i = 0; i < 2 * page; ++i) ASSERT_EQ(pages[i], static_cast<unsigned char>(i * 7)) << i;
  // Longer than the pipe's chunk: both pages read, only the first written.
  EXPECT_EQ(IsBadReadPtr(pages, 2 * page), FALSE);
  EXPECT_EQ(IsBadWritePtr(pages, 2 * page), TRUE);
  EXPECT_EQ(IsBadWritePtr(pages, page), FALSE);
  ::munmap(pages, 3 * page);
}

}  // namespace
