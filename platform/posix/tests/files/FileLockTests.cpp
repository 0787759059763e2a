/*
 * Takes byte-range read locks and scoped whole-file locks through several descriptors of one
 * temporary file and checks who sees them. Each open() makes its own open file description, and
 * the locks belong to that, so a single process can play both holder and onlooker. The range tests
 * set up a few locks, then ask about them from another description. Closing descriptors in a
 * chosen order shows when a lock ends.
 */
#include "posix/FileLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "posix/Fd.h"

namespace {

// Locks may lie past the end of a file, so the empty file needs no data here. About 4 GiB of
// offsets remain above this value, so the small additions below cannot overflow a 64-bit off_t.
constexpr off_t kFar = 0x7FFFFFFF00000000LL;

// A temporary file, removed at the end of the test.
struct TempFile {
  std::string path = "/tmp/filelock-test-XXXXXX";
  // mkstemp writes the real name over the X's in path, and the temporary closes its descriptor at
  // once, so that each test holds only the descriptions it opens itself.
  TempFile() { posix::UniqueFd(::mkstemp(path.data())); }
  ~TempFile() { ::unlink(path.c_str()); }
  posix::UniqueFd Open(int flags = O_RDONLY) const { return posix::UniqueFd(::open(path.c_str(), flags | O_CLOEXEC)); }
};

TEST(FileLock, ByteLocksBelongToTheOpenFileDescription) {
  TempFile file;
  posix::UniqueFd a = file.Open(), b = file.Open();
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(posix::ByteLockedElsewhere(b.Get(), kFar));
  ASSERT_TRUE(posix::LockByteShared(a.Get(), kFar));
  ASSERT_TRUE(posix::LockByteShared(a.Get(), kFar + 3));
  struct Case {
    const char* what;
    int fd;
    off_t offset;
    bool locked;
  };
  posix::UniqueFd twinOfA(::dup(a.Get()));  // the same description as a
  const Case cases[] = {
      {"another open of the file sees the byte", b.Get(), kFar, true},
      {"and the other byte", b.Get(), kFar + 3, true},
      {"but not the byte between", b.Get(), kFar + 1, false},
      {"its own description sees no other holder", a.Get(), kFar, false},
      {"nor does a duplicate of it", twinOfA.Get(), kFar, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(posix::ByteLockedElsewhere(c.fd, c.offset), c.locked);
  }
  // Shared locks do not conflict with each other.
  EXPECT_TRUE(posix::LockByteShared(b.Get(), kFar));
  // b took a shared lock on kFar too, so it has to go first; otherwise the last check would still
  // find that lock after a and its duplicate are closed.
  b.Reset();
  posix::UniqueFd c = file.Open();
  EXPECT_TRUE(posix::ByteLockedElsewhere(c.Get(), kFar));
  a.Reset();
  EXPECT_TRUE(posix::ByteLockedElsewhere(c.Get(), kFar));  // the duplicate keeps the description open
  twinOfA.Reset();
  EXPECT_FALSE(posix::ByteLockedElsewhere(c.Get(), kFar));  // gone with its last descriptor
}

TEST(FileLock, ARangeIsLockedWhereAnyOfItsBytesIs) {
  TempFile file;
  posix::UniqueFd a = file.Open(), b = file.Open();
  ASSERT_TRUE(a && b);
  // Bytes 2 to 4 in one call, byte 8 alone.
  ASSERT_TRUE(posix::LockByteShared(a.Get(), kFar + 2, 3));
  ASSERT_TRUE(posix::LockByteShared(a.Get(), kFar + 8));
  struct Case {
    const char* what;
    off_t offset, length;
    bool locked;
  };
  // Offsets count from kFar: length 4 from 5 covers 5 to 8 and meets the lone byte 8, while length
  // 3 covers 5 to 7 and meets nothing.
  const Case cases[] = {
      {"each byte of a range locked in one call", kFar + 2, 1, true},
      {"its middle byte", kFar + 3, 1, true},
      {"its last byte", kFar + 4, 1, true},
      {"a range ending at its first byte", kFar, 3, true},
      {"a range starting at its last byte", kFar + 4, 3, true},
      {"a range reaching a lone byte", kFar + 5, 4, true},
      {"the range just before it", kFar, 2, false},
      {"the range between the locks", kFar + 5, 3, false},
      {"the range just after the lone byte", kFar + 9, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(posix::ByteLockedElsewhere(b.Get(), c.offset, c.length), c.locked);
  }
}

TEST(FileLock, ASharedLockNeedsADescriptorOpenForReading) {
  TempFile file;
  posix::UniqueFd w = file.Open(O_WRONLY);
  ASSERT_TRUE(w);
  errno = 0;
  EXPECT_FALSE(posix::LockByteShared(w.Get(), kFar));
  EXPECT_EQ(errno, EBADF);
}

TEST(ScopedFlock, ExcludesOtherDescriptionsForItsScope) {
  TempFile file;
  posix::UniqueFd a = file.Open(), b = file.Open();
  ASSERT_TRUE(a && b);
  {
    posix::ScopedFlock first(a.Get(), std::chrono::seconds(0));
    ASSERT_TRUE(first.Held());
    posix::ScopedFlock second(b.Get(), std::chrono::seconds(0));
    EXPECT_FALSE(second.Held());  // gave up at once and goes on without it
  }
  // a is still open here, so it is the end of first's scope, not a closed descriptor, that freed
  // the lock.
  posix::ScopedFlock again(b.Get(), std::chrono::seconds(0));
  EXPECT_TRUE(again.Held());
  posix::ScopedFlock none(-1, std::chrono::seconds(0));
  EXPECT_FALSE(none.Held());
}

}  // namespace
