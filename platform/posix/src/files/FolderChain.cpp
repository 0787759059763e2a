// Opening a chain of folders without following links (posix/FolderChain.h).
#include "posix/FolderChain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace posix {

namespace {

constexpr int kFolderChainOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool FolderChainIsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// O_NOFOLLOW with O_DIRECTORY answers either ELOOP or ENOTDIR for a link,
// depending on the file system's path; lstat tells which the component is.
int FolderChainWhyNot(int dirfd, const std::string& name, int err) {
  if (err != ELOOP && err != ENOTDIR) return err;
  struct stat st {};
  if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return ELOOP;
  return err;
}

// The component below dirfd; made first when it is missing and create is set.
UniqueFd FolderChainStep(int dirfd, const std::string& name, bool create, mode_t mode, bool& made) {
  made = false;
  UniqueFd next(RetryAfterSignal([&] { return ::openat(dirfd, name.c_str(), kFolderChainOpenFlags); }));
  if (next || errno != ENOENT || !create) {
    if (!next) errno = FolderChainWhyNot(dirfd, name, errno);
    return next;
  }
  if (::mkdirat(dirfd, name.c_str(), mode) == 0) {
    made = true;
  } else if (errno != EEXIST) {
    return UniqueFd();
  }
  // Another process may have made it (or put a link there) meanwhile: the
  // open below refuses a link whoever made it.
  next.Reset(RetryAfterSignal([&] { return ::openat(dirfd, name.c_str(), kFolderChainOpenFlags); }));
  if (!next) errno = FolderChainWhyNot(dirfd, name, errno);
  return next;
}

}  // namespace

UniqueFd OpenFolderChain(int dirfd, const std::vector<std::string>& components, bool create, mode_t mode,
                         std::vector<size_t>* created) {
  for (const std::string& name : components) {
    if (!FolderChainIsPlainName(name)) {
      errno = EINVAL;
      return UniqueFd();
    }
  }
  UniqueFd current(::fcntl(dirfd, F_DUPFD_CLOEXEC, 0));
  for (size_t i = 0; current && i < components.size(); ++i) {
    bool made = false;
    UniqueFd next = FolderChainStep(current.Get(), components[i], create, mode, made);
    if (!next) return next;
    if (made && created != nullptr) created->push_back(i);
    current = std::move(next);
  }
  return current;
}

}  // namespace posix
