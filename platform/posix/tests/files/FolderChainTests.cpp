// Opening a folder chain without following links: what each kind of
// component gives, which folders a creating walk made, that nothing is
// made through a link, and that the descriptor keeps naming its folder once
// a link has taken the place of a component.
#include "posix/FolderChain.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "posix/Fd.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(FolderChain, EachKindOfComponentGivesItsAnswer) {
  posixtest::TempDir dir;
  fs::create_directories(dir.Path("root/a/b"));
  fs::create_directories(dir.Path("outside"));
  // One link leads out of the root and one stays inside it; both must be refused, so the target
  // makes no difference.
  fs::create_symlink(dir.Path("outside"), dir.Path("root/a/link"));
  fs::create_symlink(dir.Path("root/a/b"), dir.Path("root/a/b-link"));
  { posix::UniqueFd file(::open(dir.Path("root/a/file").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644)); }
  posix::UniqueFd root(::open(dir.Path("root").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(root);
  struct Case {
    const char* what;
    std::vector<std::string> components;
    bool create;
    int err;  // 0: opens
    std::vector<size_t> created;
  };
  // created holds indexes into components, not names: with "a" already there, {"a", "n1", "n2"}
  // makes the second and third, giving {1, 2}. A refused walk here must report none, even with
  // create set.
  const Case cases[] = {
      {"existing folders open", {"a", "b"}, false, 0, {}},
      {"no components open the folder itself", {}, false, 0, {}},
      {"a missing one without create", {"a", "new"}, false, ENOENT, {}},
      {"missing ones are made in order", {"a", "n1", "n2"}, true, 0, {1, 2}},
      {"a link to a folder outside", {"a", "link", "x"}, true, ELOOP, {}},
      {"a link to a folder inside", {"a", "b-link"}, false, ELOOP, {}},
      {"a file in the way", {"a", "file", "x"}, true, ENOTDIR, {}},
      {"a parent step", {"a", "..", "a"}, false, EINVAL, {}},
      {"a current-folder step", {"a", ".", "b"}, false, EINVAL, {}},
      {"an empty component", {"a", "", "b"}, false, EINVAL, {}},
      {"a slash inside a component", {"a/b"}, false, EINVAL, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so that indexes from an earlier walk cannot pass for this one's.
    std::vector<size_t> created;
    errno = 0;
    posix::UniqueFd fd = posix::OpenFolderChain(root.Get(), c.components, c.create, 0755, &created);
    EXPECT_EQ(fd.Valid(), c.err == 0);
    // errno means something only after a failure; a successful walk may leave any value in it.
    if (c.err != 0) {
      EXPECT_EQ(errno, c.err);
    }
    EXPECT_EQ(created, c.created);
  }
  // Nothing was made through the link.
  EXPECT_TRUE(fs::is_empty(dir.Path("outside")));
  EXPECT_TRUE(fs::is_directory(dir.Path("root/a/n1/n2")));
}

TEST(FolderChain, TheDescriptorKeepsItsFolderWhenALinkTakesAComponentsPlace) {
  posixtest::TempDir dir;
  fs::create_directories(dir.Path("root"));
  fs::create_directories(dir.Path("outside"));
  posix::UniqueFd root(::open(dir.Path("root").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The root starts empty, so this walk makes both folders. The list of created indexes is
  // optional, and null leaves it out.
  posix::UniqueFd held = posix::OpenFolderChain(root.Get(), {"a", "b"}, true, 0755, nullptr);
  ASSERT_TRUE(held);
  // A rename changes the name and not the folder itself, so held still refers to b, now found
  // under moved. It must come before the link is made, which needs the name "a" to be free.
  fs::rename(dir.Path("root/a"), dir.Path("root/moved"));
  fs::create_symlink(dir.Path("outside"), dir.Path("root/a"));
  { posix::UniqueFd file(::openat(held.Get(), "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644)); }
  // The file was created relative to held, so it lands in the moved folder. Resolving root/a/b
  // again by path would have gone through the link to outside.
  EXPECT_TRUE(fs::exists(dir.Path("root/moved/b/f")));
  EXPECT_TRUE(fs::is_empty(dir.Path("outside")));
  // A second walk now refuses the link.
  errno = 0;
  EXPECT_FALSE(posix::OpenFolderChain(root.Get(), {"a", "b"}, true, 0755, nullptr));
  EXPECT_EQ(errno, ELOOP);
}

}  // namespace
