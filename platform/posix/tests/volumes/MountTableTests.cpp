/*
 * Checks how mount tables are read, first from files with known rows and then from the running
 * kernel. The fixture's tests write a table with Write and read it back with ReadMountTable. The
 * kernel tests go through MountOfPath and KernelMountTable, and two of them mount a tmpfs on a
 * temporary folder to see that a kept reading is replaced. Those two go on only when
 * InFreshProcess and OwnMountNamespace both answer true, and they must ask about the target before
 * mounting, so that there is an older reading to replace. The last two tests cover the network
 * file system names and the facts of a device number.
 */
#include "posix/MountTable.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ReadOnlyMount.h"

namespace {

// A table file in mountinfo form, in a folder of its own.
class MountTableFile : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // test reads it.
  void Write(const std::string& text) { std::ofstream(file_, std::ios::trunc) << text; }
  posixtest::TempDir folder_;
  const std::string file_ = folder_.Path("mountinfo");
};

TEST_F(MountTableFile, EntriesKeepTheTablesOrderAndFields) {
  // The mountinfo form writes a space in a name as a backslash and octal 040, which is 32. The
  // options before the dash belong to the mount, those at the end of the row to the file system.
  Write("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
        "40 22 8:17 / /media/my\\040stick ro,nosuid shared:9 - vfat /dev/sdb1 rw,fmask=0022\n"
        "41 22 0:52 / /mnt/nas rw,relatime shared:10 - nfs4 server:/export rw,vers=4.2\n"
        "42 22 0:53 / /mnt/nas rw shared:11 - tmpfs tmpfs rw\n");
  const std::vector<posix::MountEntry> table = posix::ReadMountTable(file_);
  ASSERT_EQ(table.size(), 4u);
  // `options` holds the mount's own options: the first row expects "rw,relatime", not
  // "rw,errors=remount-ro", and the second is read-only although its file system options begin
  // with rw.
  struct Expected {
    const char* target;
    const char* source;
    const char* fsType;
    const char* options;
    unsigned major, minor;
    bool readOnly;
  } expected[] = {
      {"/", "/dev/sda1", "ext4", "rw,relatime", 8, 1, false},
      // Escaped names come back as they are; read-only is the mount's own option.
      {"/media/my stick", "/dev/sdb1", "vfat", "ro,nosuid", 8, 17, true},
      {"/mnt/nas", "server:/export", "nfs4", "rw,relatime", 0, 52, false},
      // A later mount on the same target stays a row of its own.
      {"/mnt/nas", "tmpfs", "tmpfs", "rw", 0, 53, false},
  };
  // The size was asserted to be 4, so `i` stays inside `expected`.
  for (size_t i = 0; i < table.size(); ++i) {
    const Expected& e = expected[i];
    EXPECT_EQ(table[i].target, e.target) << i;
    EXPECT_EQ(table[i].source, e.source) << i;
    EXPECT_EQ(table[i].fsType, e.fsType) << i;
    EXPECT_EQ(table[i].options, e.options) << i;
    EXPECT_EQ(table[i].major, e.major) << i;
    EXPECT_EQ(table[i].minor, e.minor) << i;
    EXPECT_EQ(table[i].readOnly, e.readOnly) << i;
  }
}

TEST_F(MountTableFile, ATableThatCannotBeReadIsEmpty) {
  EXPECT_TRUE(posix::ReadMountTable(folder_.Path("missing")).empty());
  Write("");
  EXPECT_TRUE(posix::ReadMountTable(file_).empty());
}

TEST(MountTable, TheKernelsTableHoldsTheRoot) {
  const std::vector<posix::MountEntry> table = posix::ReadMountTable({});
  ASSERT_FALSE(table.empty());
  bool root = false;
  for (const posix::MountEntry& e : table) {
    EXPECT_FALSE(e.target.empty());
    // The root is the one target that may end in a slash.
    EXPECT_TRUE(e.target == "/" || e.target.back() != '/') << e.target;
    root = root || e.target == "/";
  }
  EXPECT_TRUE(root);
  // Every path has a mount, and the one of the root folder is mounted on "/".
  const std::optional<posix::MountEntry> mount = posix::MountOfPath("/");
  ASSERT_TRUE(mount.has_value());
  EXPECT_EQ(mount->target, "/");
  EXPECT_TRUE(posix::MountOfPath(std::filesystem::temp_directory_path().string()).has_value());
}

// The kept reading of the kernel's table gives way at the next asking after
// a mount or an unmount, in a mount namespace of the test's own.
TEST(MountTable, TheKernelsTableIsReadAgainAfterEveryMountAndUnmount) {
  if (!testsupport::InFreshProcess()) return;
  if (!testsupport::OwnMountNamespace()) GTEST_SKIP() << "mounts cannot be made here";
  posixtest::TempDir folder;
  const std::string target = folder.Path("media");
  std::filesystem::create_directory(target);
  // Holding this pointer keeps the first reading alive, so it can be compared after newer ones
  // have been made.
  const std::shared_ptr<const posix::MountTableReading> before = posix::KernelMountTable();
  ASSERT_TRUE(posix::MountOfPath(target).has_value());
  // The mount that holds the temporary folder; the target must fall back to it once the tmpfs is
  // gone.
  const std::string below = posix::MountOfPath(target)->target;
  EXPECT_NE(below, target);

  // A tmpfs has no device behind it, so its source can be any word; this one is looked for again
  // below.
  ASSERT_EQ(::mount("orvida-media", target.c_str(), "tmpfs", 0, "size=1m"), 0);
  const std::shared_ptr<const posix::MountTableReading> mounted = posix::KernelMountTable();
  EXPECT_GT(mounted->generation, before->generation);
  std::optional<posix::MountEntry> mount = posix::MountOfPath(target);
  ASSERT_TRUE(mount.has_value());
  EXPECT_EQ(mount->target, target);
  EXPECT_EQ(mount->fsType, "tmpfs");
  EXPECT_EQ(mount->source, "orvida-media");
  // What was given out before stays as it was read.
  for (const posix::MountEntry& e : before->entries) EXPECT_NE(e.target, target);

  // A remount adds no row and removes none, only the options change, so this catches a reading
  // renewed only when mounts come or go. The source and type are ignored for a remount and can be
  // null.
  ASSERT_EQ(::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
  mount = posix::MountOfPath(target);
  ASSERT_TRUE(mount.has_value());
  EXPECT_TRUE(mount->readOnly);

  // Besides being tested, the unmount lets `folder` remove the directory at the end, which a live
  // mount would keep busy.
  ASSERT_EQ(::umount(target.c_str()), 0);
  mount = posix::MountOfPath(target);
  ASSERT_TRUE(mount.has_value());
  EXPECT_EQ(mount->target, below);
}

// A child forked from the process shares its descriptors: what it asks of
// the table must not take the marks the parent's readings depend on.
TEST(MountTable, AMountMadeAndHeardByAForkedChildIsHeardByTheParentToo) {
  if (!testsupport::InFreshProcess()) return;
  if (!testsupport::OwnMountNamespace()) GTEST_SKIP() << "mounts cannot be made here";
  posixtest::TempDir folder;
  const std::string target = folder.Path("media");
  std::filesystem::create_directory(target);
  ASSERT_TRUE(posix::MountOfPath(target).has_value());
  ASSERT_NE(posix::MountOfPath(target)->target, target);
  // Empties the stdio buffers so the child does not get a copy of pending output.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // The child asks for the table itself after mounting, so it has taken in the change before the
    // parent asks. It leaves through _exit, which runs no destructors; otherwise its copy of
    // `folder` would delete the directory the parent still uses.
    const bool seen = ::mount("orvida-child", target.c_str(), "tmpfs", 0, "size=1m") == 0 &&
                      posix::MountOfPath(target).value_or(posix::MountEntry{}).target == target;
    ::_exit(seen ? 0 : 1);
  }
  int status = 0;
  // Waiting first makes sure that the mount exists when the parent asks. The child shares the
  // parent's mount namespace, so the mount outlasts the child.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not mount and see its mount";
  const std::optional<posix::MountEntry> mount = posix::MountOfPath(target);
  ASSERT_TRUE(mount.has_value());
  EXPECT_EQ(mount->target, target);
  EXPECT_EQ(mount->source, "orvida-child");
  ::umount(target.c_str());
}

// Names must match exactly and in lower case: "NFS" and "nfs4x" are refused. A plain "fuse" says
// nothing about a network, while "fuse.sshfs" does.
TEST(MountTable, NetworkFileSystemsByType) {
  struct Case {
    const char* fsType;
    bool network;
  } cases[] = {
      {"nfs", true},   {"nfs4", true},       {"cifs", true},        {"smb3", true},   {"9p", true},
      {"ceph", true},  {"fuse.sshfs", true}, {"fuse.rclone", true}, {"ext4", false},  {"vfat", false},
      {"tmpfs", false}, {"fuse", false},     {"NFS", false},        {"nfs4x", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(posix::IsNetworkFileSystem(c.fsType), c.network) << c.fsType;
}

TEST(MountTable, AMountWithoutABlockDeviceHasNoFacts) {
  // Linux gives major number 0 to file systems without a block device, like the nfs4 row 0:52
  // above, so there is no device to describe.
  const posix::DeviceFacts facts = posix::FactsOfDevice(0, 52);
  EXPECT_TRUE(facts.uuid.empty());
  EXPECT_TRUE(facts.label.empty());
  EXPECT_TRUE(facts.fsType.empty());
  EXPECT_FALSE(facts.removable);
  EXPECT_FALSE(facts.cdrom);
}

}  // namespace
