/*
 * Exercises the GlobalAlloc family over its two kinds of block. A fixed block's handle is its
 * address and carries no lock count; a moveable block's handle is a separate value that GlobalLock
 * turns into an address and that counts its locks. The tests follow blocks from allocation through
 * lock, unlock and free, then try empty, freed and foreign handles, and several threads at once.
 * Many checks preset the last error so that the value read afterwards must come from the call
 * under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "win32/GlobalMemory.h"
#include "win32/WinError.h"

namespace {

TEST(GlobalMemory, AllocLockSizeFreeForEachKind) {
  struct Case {
    UINT flags;
    bool moveable;
  };
  const Case cases[] = {
      {GMEM_FIXED, false}, {GPTR, false}, {GMEM_MOVEABLE, true}, {GHND, true}, {GHND | GMEM_DDESHARE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    HGLOBAL h = GlobalAlloc(c.flags, 37);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 37u);
    auto* bytes = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_NE(bytes, nullptr);
    // A fixed block's handle is its address; a moveable one's is not an address at all.
    EXPECT_EQ(bytes == h, !c.moveable);
    // The largest value is 36 * 7 = 252, which still fits a byte, so the pattern is stored without
    // wrapping.
    for (int i = 0; i < 37; ++i) bytes[i] = static_cast<BYTE>(i * 7);
    // The lock count sits in the low bits of the flags: 1 after one lock of a moveable block, 0
    // for a fixed one.
    EXPECT_EQ(GlobalFlags(h), c.moveable ? 1u : 0u);
    SetLastError(ERROR_GEN_FAILURE);
    // FALSE is not a failure for the moveable block: it means that the count reached zero, and
    // NO_ERROR tells it from a real error. A fixed block has no count and gives TRUE.
    EXPECT_EQ(GlobalUnlock(h), c.moveable ? FALSE : TRUE);
    if (c.moveable) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    }

    // The bytes outlive the lock.
    auto* again = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_EQ(again, bytes);
    EXPECT_EQ(again[36], 36 * 7);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
}

TEST(GlobalMemory, ZeroInitClearsReusedMemory) {
  // Dirty blocks of the same size go first, so the zeroed ones likely reuse them.
  for (UINT flags : {static_cast<UINT>(GHND), static_cast<UINT>(GPTR)}) {
    SCOPED_TRACE(flags);
    std::vector<HGLOBAL> dirty;
    for (int i = 0; i < 8; ++i) {
      // The zeroing flag is taken off so that the kind stays the same, moveable or fixed, while
      // the block can be filled with 0xAB. All eight are held together before being freed, so they
      // are eight different blocks.
      dirty.push_back(GlobalAlloc(flags & ~static_cast<UINT>(GMEM_ZEROINIT), 4096));
      std::memset(GlobalLock(dirty.back()), 0xAB, 4096);
      GlobalUnlock(dirty.back());
    }
    for (HGLOBAL h : dirty) EXPECT_EQ(GlobalFree(h), nullptr);
    for (int i = 0; i < 8; ++i) {
      HGLOBAL h = GlobalAlloc(flags, 4096);
      const auto* bytes = static_cast<const BYTE*>(GlobalLock(h));
      ASSERT_NE(bytes, nullptr);
      EXPECT_TRUE(std::all_of(bytes, bytes + 4096, [](BYTE b) { return b == 0; }));
      GlobalUnlock(h);
      GlobalFree(h);
    }
  }
}

// Two locks bring the count to 2. The first unlock leaves 1 and returns TRUE, the second leaves 0
// and returns FALSE with NO_ERROR, and a third returns FALSE with ERROR_NOT_LOCKED without taking
// the count below zero.
TEST(GlobalMemory, LockCountOfAMoveableBlock) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  void* first = GlobalLock(h);
  void* second = GlobalLock(h);
  EXPECT_EQ(first, second);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_TRUE(GlobalUnlock(h));
  SetLastError(ERROR_GEN_FAILURE);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFlags(h), 0u);

  // A locked block is freed all the same (the sanitizer sees no leak).
  GlobalLock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, EmptyBlocks) {
  // A moveable block of 0 bytes is discarded: a handle without memory.
  HGLOBAL discarded = GlobalAlloc(GHND, 0);
  ASSERT_NE(discarded, nullptr);
  EXPECT_EQ(GlobalSize(discarded), 0u);
  EXPECT_EQ(GlobalLock(discarded), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISCARDED));
  EXPECT_EQ(GlobalFlags(discarded), static_cast<UINT>(GMEM_DISCARDED));
  EXPECT_EQ(GlobalFree(discarded), nullptr);

  // A fixed one still has an address of its own.
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalSize(fixed), 0u);
  // The handle of a fixed block is its address even at size 0, so the lock returns the handle
  // itself.
  EXPECT_EQ(GlobalLock(fixed), fixed);
  EXPECT_EQ(GlobalFree(fixed), nullptr);
}

TEST(GlobalMemory, UnknownFlagsAreRefused) {
  for (UINT flags : {0x0001u, 0x0100u, 0x8000u, static_cast<UINT>(GHND) | 0x0004u}) {
    SCOPED_TRACE(flags);
    SetLastError(0);
    EXPECT_EQ(GlobalAlloc(flags, 8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST(GlobalMemory, StaleAndForeignHandlesFail) {
  HGLOBAL moveable = GlobalAlloc(GHND, 64);
  HGLOBAL fixed = GlobalAlloc(GPTR, 64);
  ASSERT_EQ(GlobalFree(moveable), nullptr);
  ASSERT_EQ(GlobalFree(fixed), nullptr);
  // Memory that is not a block of ours: freeing it here would free it twice.
  void* foreign = std::malloc(64);
  int onStack = 0;
  // Two handles already freed, a malloc block, a stack address and a made-up value: each must be
  // recognised as no live block without being freed or written to.
  const HGLOBAL bad[] = {moveable, fixed, foreign, &onStack, reinterpret_cast<HGLOBAL>(uintptr_t{0x7FFF0004})};
  for (HGLOBAL h : bad) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(h));
    SetLastError(0);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_INVALID_HANDLE));
    SetLastError(0);
    // GlobalFree signals failure by returning the handle it was given, and success by returning
    // null.
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // The foreign block was left alone.
  std::memset(foreign, 1, 64);
  std::free(foreign);
  // Freeing null also returns null, so it does not look like a failure.
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, MoveableHandlesAreNeverReused) {
  std::set<HGLOBAL> seen;
  for (int i = 0; i < 64; ++i) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    // The block is freed before the next one is made, so a handle value that was recycled would
    // turn up as a duplicate here.
    EXPECT_TRUE(seen.insert(h).second);
    GlobalFree(h);
  }
}

TEST(GlobalMemoryThreads, BlocksOfManyThreadsStayApart) {
  constexpr int kThreads = 4;
  constexpr int kBlocks = 500;
  // Sized before the threads start, and thread t appends to kept[t] alone, so the lists need no
  // lock.
  std::vector<std::vector<HGLOBAL>> kept(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &kept] {
      for (int i = 0; i < kBlocks; ++i) {
        HGLOBAL h = GlobalAlloc(i % 2 ? GHND : GPTR, 16);
        // Thread t writes t + 1, giving 1 to 4. That never equals the zeros of a fresh block, so a
        // missing write shows as well as one from another thread.
        std::memset(GlobalLock(h), t + 1, 16);
        GlobalUnlock(h);
        // Blocks 0, 3, 6 and so on are freed at once, 167 of the 500, and 333 are kept. Both kinds
        // are among the freed, as even numbers are fixed and odd ones moveable.
        if (i % 3 == 0) GlobalFree(h);
        else kept[t].push_back(h);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  std::set<HGLOBAL> all;
  for (int t = 0; t < kThreads; ++t) {
    for (HGLOBAL h : kept[t]) {
      EXPECT_TRUE(all.insert(h).second);
      const auto* bytes = static_cast<const BYTE*>(GlobalLock(h));
      ASSERT_NE(bytes, nullptr);
      EXPECT_TRUE(std::all_of(bytes, bytes + 16, [t](BYTE b) { return b == t + 1; }));
      GlobalUnlock(h);
      // The main thread frees what other threads allocated, so a block must not be tied to the
      // thread that made it.
      EXPECT_EQ(GlobalFree(h), nullptr);
    }
  }
}

}  // namespace

namespace {

// A callee handed a locked block's address finds the block (and so its
// size) again; an address that starts no live block finds nothing.
TEST(GlobalMemory, HandleOfALockedAddress) {
  for (UINT flags : {static_cast<UINT>(GHND), static_cast<UINT>(GPTR)}) {
    SCOPED_TRACE(flags);
    HGLOBAL h = GlobalAlloc(flags, 24);
    ASSERT_NE(h, nullptr);
    auto* bytes = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_NE(bytes, nullptr);
    // For the fixed block the address and the handle are the same value; for the moveable one the
    // layer has to find the handle from the address.
    EXPECT_EQ(GlobalHandle(bytes), h);
    EXPECT_EQ(GlobalSize(GlobalHandle(bytes)), 24u);
    GlobalUnlock(h);
    int onStack = 0;
    // The first address lies inside the live block but not at its start, which is not enough to
    // find it.
    for (const void* stranger : {static_cast<const void*>(bytes + 1), static_cast<const void*>(&onStack),
                                 static_cast<const void*>(nullptr)}) {
      SetLastError(NO_ERROR);
      EXPECT_EQ(GlobalHandle(stranger), nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalHandle(bytes), nullptr);
  }
}

}  // namespace
