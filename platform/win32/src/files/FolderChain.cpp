// OpenFolderChainNoLinks and the folder it holds (win32/FileApi.h): the
// Windows form of posix/FolderChain.h. The held folder is named through the
// process's own descriptor entry (/proc/self/fd/N), which the kernel
// resolves to the open folder itself, never by looking its path up again.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "kernel/Fail.h"
#include "files/NameForms.h"
#include "files/FileObject.h"
#include "files/FileSharing.h"
#include "posix/Fd.h"
#include "posix/FolderChain.h"
#include "win32/HandleObject.h"
#include "win32/FolderChain.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace plat {

namespace {

constexpr mode_t kFolderChainMode = 0777;  // less the umask, as CreateDirectoryW makes folders

// Cuts only at backslashes and keeps empty pieces: "a\b" gives "a" and "b", while "a\" gives "a"
// and "", which FolderChainIsName then refuses. Empty text gives no components, so the chain ends
// at the base folder itself.
std::vector<std::u16string> FolderChainSplit(std::u16string_view below) {
  std::vector<std::u16string> parts;
  if (below.empty()) return parts;
  size_t start = 0;
  for (;;) {
    const size_t sep = below.find(u'\\', start);
    parts.emplace_back(below.substr(start, sep == std::u16string_view::npos ? below.npos : sep - start));
    if (sep == std::u16string_view::npos) return parts;
    start = sep + 1;
  }
}

// A name Windows allows (the folders made are those a person named).
bool FolderChainIsName(const std::u16string& part) {
  // Dot names would stay in place or climb instead of going down, and Windows drops a trailing dot
  // or space, so such a component would mean another name than the one given.
  if (part.empty() || part == u"." || part == u".." || part.back() == u'.' || part.back() == u' ') return false;
  // The split leaves slashes alone, so one inside a component would turn it into two on the POSIX
  // side.
  for (char16_t c : part)
    if (c == u'/' || detail::IsRefusedInName(c)) return false;
  return IsWindowsName(PosixNameOf(part));
}

// The POSIX names of the components: those an existing folder already has
// in another case where the mapping resolves them, else as given.
std::vector<std::string> FolderChainPosixNames(const std::u16string& folder, const std::string& posixFolder,
                                               const std::vector<std::u16string>& parts) {
  // The fallback, returned whenever the mapping's answer cannot be matched to the components one
  // for one.
  std::vector<std::string> names;
  for (const auto& part : parts) names.push_back(PosixNameOf(part));
  std::u16string whole = folder;
  for (const auto& part : parts) whole += (whole.empty() || whole.back() != u'\\' ? u"\\" : u"") + part;
  std::string resolved;
  if (MapWindowsPath(whole, nullptr, &resolved) != ERROR_SUCCESS) return names;
  // With posixFolder "/data" and resolved "/data/Sub/x", the prefix "/data/" leaves "Sub" and "x".
  // The root already ends in a slash; a second one would never match.
  const std::string prefix = posixFolder == "/" ? "/" : posixFolder + "/";
  if (resolved.compare(0, prefix.size(), prefix) != 0) return names;
  std::vector<std::string> found;
  size_t start = prefix.size();
  for (size_t sep; (sep = resolved.find('/', start)) != std::string::npos; start = sep + 1)
    found.push_back(resolved.substr(start, sep - start));
  found.push_back(resolved.substr(start));
  // The counts must agree, because the caller uses positions in this list as positions in its own
  // parts.
  return found.size() == names.size() ? found : names;
}

DWORD FolderChainError(int err) {
  switch (err) {
    case ELOOP: return ERROR_STOPPED_ON_SYMLINK;
    case ENOTDIR: return ERROR_DIRECTORY;
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case EINVAL: return ERROR_INVALID_NAME;
    default: return Win32ErrorFromErrno(err);
  }
}

// The stat follows the descriptor entry, so it succeeds only where /proc is available and the
// entry leads to a folder. The text contains the descriptor's number and is therefore good only
// while that descriptor stays open in this process.
std::u16string FolderChainHeldPath(int fd, const std::u16string& fallback) {
  const std::string entry = "/proc/self/fd/" + std::to_string(fd);
  struct stat st {};
  if (::stat(entry.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    if (auto windows = ToWindowsPath(entry)) return *windows + u"\\";
  // Without the descriptor table the folder can only be named by its path.
  return fallback;
}

HANDLE FolderChainFailHandle(DWORD error) {
  detail::FailWith(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

FolderChain::~FolderChain() {
  if (m_fd >= 0) ::close(m_fd);
}

// False also covers an absent name and a chain that holds no folder, so it does not mean that an
// ordinary file is there.
bool FolderChain::HoldsLink(std::u16string_view name) const {
  struct stat st {};
  return m_fd >= 0 && ::fstatat(m_fd, ToUtf8(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Any kind of entry counts, even a link whose target is gone. The name goes to the kernel without
// a case lookup.
bool FolderChain::HoldsExactName(std::u16string_view name) const {
  struct stat st {};
  return m_fd >= 0 && ::fstatat(m_fd, ToUtf8(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

DWORD FolderChain::CreateNewFile(std::u16string_view name) const {
  if (m_fd < 0) return ERROR_INVALID_HANDLE;
  posix::UniqueFd file(posix::RetryAfterSignal([&] {
    // O_EXCL makes the test for an existing name and the creation one step; a symbolic link under
    // that name also counts as existing.
    return ::openat(m_fd, ToUtf8(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }));
  if (file) return ERROR_SUCCESS;
  return errno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(errno);
}

HANDLE FolderChain::CreateNewFileOpen(std::u16string_view name) const {
  if (m_fd < 0) return FolderChainFailHandle(ERROR_INVALID_HANDLE);
  const std::string posixName = ToUtf8(name);
  posix::UniqueFd file(posix::RetryAfterSignal([&] {
    return ::openat(m_fd, posixName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }));
  if (!file) return FolderChainFailHandle(errno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(errno));
  // Another open by name may have come between the creation and the share
  // bytes; the file is then given up as a sharing violation.
  constexpr unsigned access = detail::kShareReadAccess | detail::kShareWriteAccess;
  // Carried out of the block so that the guard has ended before the file is removed, and set
  // before unlinkat can change errno.
  DWORD error = ERROR_SUCCESS;
  {
    detail::ShareGuard guard(file.Get());
    // Share mode 0 denies reading, writing and deleting to others, so any other open holding an
    // access byte conflicts.
    if (!detail::ShareCompatible(file.Get(), access, 0)) error = ERROR_SHARING_VIOLATION;
    else if (!detail::RegisterShare(file.Get(), access, 0)) error = Win32ErrorFromErrno(errno);
  }
  if (error != ERROR_SUCCESS) {
    ::unlinkat(m_fd, posixName.c_str(), 0);
    return FolderChainFailHandle(error);
  }
  auto object = std::make_shared<detail::FileObject>();
  object->fd = file.Release();
  // The descriptor was opened for reading and writing, so it can hold the share locks itself and
  // needs no read-only twin.
  object->lockFd = object->fd;
  object->canRead = true;
  object->canWrite = true;
  object->canWriteAttributes = true;
  return RegisterHandle(std::move(object));
}

DWORD FolderChain::RenameToFreeName(std::u16string_view from, std::u16string_view to) const {
  if (m_fd < 0) return ERROR_INVALID_HANDLE;
  // RENAME_NOREPLACE lets the kernel refuse a taken target within the rename itself; a separate
  // check beforehand would leave a gap.
  if (::renameat2(m_fd, ToUtf8(from).c_str(), m_fd, ToUtf8(to).c_str(), RENAME_NOREPLACE) == 0) return ERROR_SUCCESS;
  return errno == EEXIST ? ERROR_ALREADY_EXISTS : Win32ErrorFromErrno(errno);
}

// Checks every component before touching the disk. Links are followed in the base folder's own
// path, as its open has no O_NOFOLLOW. A null chain still opens, and with create makes, the
// folders but keeps nothing.
DWORD OpenFolderChainNoLinks(std::u16string_view folder, std::u16string_view below, bool create, FolderChain* chain) {
  const std::vector<std::u16string> parts = FolderChainSplit(below);
  for (const auto& part : parts)
    if (!FolderChainIsName(part)) return ERROR_INVALID_NAME;
  std::u16string normFolder;
  std::string posixFolder;
  if (DWORD e = MapWindowsPath(folder, &normFolder, &posixFolder)) return e;
  posix::UniqueFd base(
      posix::RetryAfterSignal([&] { return ::open(posixFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!base) return errno == ENOTDIR ? ERROR_DIRECTORY : FolderChainError(errno);
  std::vector<size_t> made;
  posix::UniqueFd held = posix::OpenFolderChain(base.Get(), FolderChainPosixNames(normFolder, posixFolder, parts),
                                                create, kFolderChainMode, &made);
  if (!held) return FolderChainError(errno);
  if (chain == nullptr) return ERROR_SUCCESS;
  std::u16string path = normFolder;
  if (path.empty() || path.back() != u'\\') path += u'\\';
  std::vector<std::u16string> created;
  size_t next = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    path += parts[i] + u"\\";
    if (next < made.size() && made[next] == i) {
      created.push_back(path);
      ++next;
    }
  }
  // Reached only after the new folder is open, so a failed call leaves the chain with the folder
  // it held before.
  if (chain->m_fd >= 0) ::close(chain->m_fd);
  chain->m_fd = held.Release();
  chain->m_held = FolderChainHeldPath(chain->m_fd, path);
  chain->m_created = std::move(created);
  return ERROR_SUCCESS;
}

}  // namespace plat
