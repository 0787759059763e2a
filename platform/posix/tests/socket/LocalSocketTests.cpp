/*
 * Runs both ends of a local socket in one thread, from listening to a peer that has gone, and
 * checks the folder helper that keeps others out. Connecting comes before accepting, which works
 * because the listener queues the connection. All paths lie in a temporary folder made for each
 * test.
 */
#include "posix/LocalSocket.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/TempDir.h"

namespace {

TEST(LocalSocketTest, ConnectionCarriesBytesAndThePeersUser) {
  posixtest::TempDir dir;
  const std::string path = dir.Path("s");
  posix::UniqueFd listener = posix::ListenLocal(path);
  ASSERT_TRUE(listener) << errno;
  // A socket file left by a listener that went is replaced, not refused.
  listener.Reset();
  listener = posix::ListenLocal(path);
  ASSERT_TRUE(listener) << errno;

  posix::UniqueFd client = posix::ConnectLocal(path);
  ASSERT_TRUE(client) << errno;
  posix::UniqueFd server = posix::AcceptLocal(listener.Get());
  ASSERT_TRUE(server) << errno;
  // A start value that PeerUserId has to overwrite with the real user.
  uid_t uid = 12345;
  ASSERT_TRUE(posix::PeerUserId(server.Get(), &uid));
  EXPECT_EQ(uid, ::geteuid());

  ASSERT_TRUE(posix::SendAll(client.Get(), "hello", 5));
  char got[5];
  ASSERT_EQ(posix::ReadFull(server.Get(), got, 5), 5);
  EXPECT_EQ(std::string(got, 5), "hello");

  // A peer that has gone: a failure the caller sees, and no SIGPIPE ends the test.
  server.Reset();
  bool sent = true;
  // Stops at the first failed send, so errno below is the one that send left.
  for (int i = 0; i < 4 && sent; ++i) sent = posix::SendAll(client.Get(), "x", 1);
  EXPECT_FALSE(sent);
  EXPECT_EQ(errno, EPIPE);

  EXPECT_FALSE(posix::ConnectLocal(dir.Path("missing")));
  // A 200-character name does not fit the fixed path field of a local socket address, which holds
  // 108 bytes on Linux.
  EXPECT_FALSE(posix::ListenLocal(dir.Path(std::string(200, 'n'))));
  EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(LocalSocketTest, PrivateFolderIsClosedToOthers) {
  posixtest::TempDir dir;
  struct Case {
    const char* name;
    mode_t before;  // 0: missing
  } cases[] = {{"made", 0}, {"open", 0755}, {"private", 0700}};
  for (const Case& c : cases) {
    const std::string path = dir.Path(c.name);
    if (c.before) {
      // The umask can take bits from mkdir's mode, for example 0755 down to 0700 under 077, so
      // chmod sets it exactly.
      ASSERT_EQ(::mkdir(path.c_str(), c.before), 0);
      ::chmod(path.c_str(), c.before);
    }
    ASSERT_TRUE(posix::MakePrivateFolder(path)) << c.name;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
  }
  // Not a folder, and another user's folder: refused.
  const std::string file = dir.Path("file");
  ASSERT_TRUE(posix::UniqueFd(::creat(file.c_str(), 0600)));
  EXPECT_FALSE(posix::MakePrivateFolder(file));
  EXPECT_EQ(errno, EACCES);
  // Giving a folder to another user takes root, so other users skip this part. The mode is already
  // 0700, which leaves the owner as the reason for refusal.
  if (::geteuid() == 0) {
    const std::string theirs = dir.Path("theirs");
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(posix::MakePrivateFolder(theirs));
    EXPECT_EQ(errno, EACCES);
  }
}

}  // namespace
