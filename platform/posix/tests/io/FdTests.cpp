/*
 * Checks descriptor ownership, the retry of interrupted calls, whole reads and writes, and the
 * capture of standard error against real pipes and files. In the pipe reading tests a thread takes
 * over the write end and closes it when done, which is what gives the reader its end of file.
 * Failures are provoked with descriptor -1 and must leave EBADF in errno.
 */
#include "posix/Fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <thread>

namespace {

// If pipe2 fails, both ends stay invalid, so each test asserts them before use.
struct PipePair {
  posix::UniqueFd read, write;
  PipePair() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      read.Reset(fds[0]);
      write.Reset(fds[1]);
    }
  }
};

TEST(UniqueFdTest, ClosesWhatItOwnsAndNothingItGaveUp) {
  PipePair p;
  ASSERT_TRUE(p.read && p.write);
  const int raw = p.read.Get();
  {
    posix::UniqueFd moved(std::move(p.read));
    EXPECT_FALSE(p.read.Valid());
    EXPECT_EQ(moved.Get(), raw);
  }
  // The check relies on nothing opening a descriptor since the close, because the kernel hands out
  // the lowest free number again.
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1);  // closed with its owner
  EXPECT_EQ(errno, EBADF);

  const int kept = p.write.Release();
  EXPECT_FALSE(p.write.Valid());
  EXPECT_NE(::fcntl(kept, F_GETFD), -1);
  ::close(kept);
}

TEST(RetryAfterSignalTest, RepeatsOnlyInterruptedCalls) {
  int calls = 0;
  const int result = posix::RetryAfterSignal([&] {
    ++calls;
    // The first two calls fail with EINTR and the third returns 7, so the count must be 3.
    if (calls < 3) {
      errno = EINTR;
      return -1;
    }
    return 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(calls, 3);

  calls = 0;
  EXPECT_EQ(posix::RetryAfterSignal([&] {
              ++calls;
              errno = EIO;
              return -1;
            }),
            -1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(errno, EIO);
}

TEST(WholeReadsTest, ReadFullGathersPiecesUntilTheEnd) {
  PipePair p;
  ASSERT_TRUE(p.read && p.write);
  // Release leaves p without the write end. Were it still open there, the second ReadFull would
  // wait forever for more than the two bytes left.
  std::thread writer([fd = p.write.Release()] {
    posix::UniqueFd w(fd);
    for (const char* piece : {"ab", "cde", "f"}) {
      EXPECT_TRUE(posix::WriteAll(w.Get(), piece, std::char_traits<char>::length(piece)));
      std::this_thread::yield();
    }
  });
  char buffer[16] = {};
  // Four bytes span the pieces "ab" and "cde", so a single read may return fewer and has to be
  // continued.
  EXPECT_EQ(posix::ReadFull(p.read.Get(), buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  writer.join();
  EXPECT_EQ(posix::ReadFull(p.read.Get(), buffer, sizeof buffer), 2);  // short only at the end
  EXPECT_EQ(std::string(buffer, 2), "ef");
}

TEST(WholeReadsTest, PreadFullLeavesThePositionAndFailuresSetErrno) {
  char path[] = "/tmp/orvida-fd-test-XXXXXX";
  posix::UniqueFd fd(::mkstemp(path));
  ASSERT_TRUE(fd);
  ::unlink(path);
  ASSERT_TRUE(posix::WriteAll(fd.Get(), "0123456789", 10));
  char buffer[8] = {};
  // Four bytes from offset 3 are "3456". The write left the position at 10, and it must still be
  // there afterwards.
  EXPECT_EQ(posix::PreadFull(fd.Get(), buffer, 4, 3), 4);
  EXPECT_EQ(std::string(buffer, 4), "3456");
  EXPECT_EQ(::lseek(fd.Get(), 0, SEEK_CUR), 10);

  EXPECT_EQ(posix::ReadFull(-1, buffer, 1), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_FALSE(posix::WriteAll(-1, "x", 1));
  EXPECT_EQ(errno, EBADF);
}

TEST(WholeReadsTest, ReadToEndAppendsEverythingUpToTheEnd) {
  // Sizes around the reader's own chunk, so that every way a read can end is met.
  for (const size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{300000}}) {
    SCOPED_TRACE(size);
    PipePair p;
    ASSERT_TRUE(p.read && p.write);
    std::string data(size, '\0');
    // i * 7 alone repeats every 256 bytes once cut to a char; adding i / 251 shifts the pattern
    // along, so that lost or swapped blocks are likely to show.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + i / 251);
    // The writer needs its own thread: 300000 bytes exceed a pipe's usual capacity, so WriteAll
    // would block with nobody reading.
    std::thread writer([fd = p.write.Release(), &data] {
      posix::UniqueFd w(fd);
      EXPECT_TRUE(posix::WriteAll(w.Get(), data.data(), data.size()));
    });
    std::string out = "kept:";
    EXPECT_TRUE(posix::ReadToEnd(p.read.Get(), out));
    writer.join();
    EXPECT_EQ(out.size(), 5 + size);
    EXPECT_TRUE(out == "kept:" + data);
  }
  std::string out = "kept";
  errno = 0;
  EXPECT_FALSE(posix::ReadToEnd(-1, out));
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(out, "kept");
}

// What is written to descriptor 2 inside is given back, in order and in
// full, and descriptor 2 then goes where it went before.
TEST(CapturedStandardErrorTest, WritesInsideAreGivenBackAndTheDescriptorRestored) {
  // Device and inode together identify what descriptor 2 refers to, before and after.
  struct stat before {}, after {};
  ASSERT_EQ(::fstat(STDERR_FILENO, &before), 0);
  const std::string text = posix::CaptureStandardError(
      [](void*) {
        ASSERT_TRUE(posix::WriteAll(STDERR_FILENO, "reason one\n", 11));
        std::fprintf(stderr, "and two");
      },
      nullptr);
  EXPECT_EQ(text, "reason one\nand two");
  ASSERT_EQ(::fstat(STDERR_FILENO, &after), 0);
  EXPECT_EQ(std::pair(after.st_dev, after.st_ino), std::pair(before.st_dev, before.st_ino));
  // A second capture starts empty, with nothing left from the first.
  EXPECT_EQ(posix::CaptureStandardError([](void*) {}, nullptr), "");
}

}  // namespace
