// The folder name index of a FolderNameScope: per watched folder, the folded
// form of each name (FoldForCompare, which _wcsicmp compares) with the names
// of that form, listed once and then kept by the folder's inotify events.
//
// Why notifications rather than the layer noting its own creates and
// removes: the kernel queues a folder's event before the call that changed
// the folder returns, whoever made it. Reading the queue before every
// look-up therefore gives what a listing at that moment would, also for a
// file another process or thread made or removed during the scope, and for
// the layer's own calls that bypass any one code path. The watch is added
// before the folder is listed, so no change falls between the two: an event
// that the listing already saw applies again without effect.
//
// What is left: a network file system reports only this machine's changes.
// A name another machine creates during the scope, differing from the one
// looked up only in case, is not found (the name is then used as given, as
// it would be had it been created just after the look-up); a found name that
// another machine removed is caught by checking it exists, and the folder is
// listed again. The exact name is always tried first, so an existing name
// with the exact case is always found.
//
// On a local file system, where every change to a folder goes through this
// machine's kernel and queues its event, the index is also the answer for a
// name it lacks in every case: such a name is missing from the disk as of
// the reading of the events, without a look of its own (Complete below). A
// folder whose file system could be changed from elsewhere (network, FUSE,
// overlay, anything not known to be local) never answers that way.
#include "files/FolderNameIndex.h"

#include <dirent.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "posix/Fd.h"
#include "posix/Inotify.h"
#include "win32/Crt.h"
#include "win32/FolderNameScope.h"
#include "win32/TextConv.h"

namespace plat::detail {
namespace {

constexpr uint32_t kFolderNameIndexMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                          IN_ONLYDIR;
constexpr size_t kFolderNameIndexReadBytes = 64 * 1024;
// At most this many folders are remembered as found missing.
constexpr size_t kFolderNameIndexMissingFolders = 1024;
// A read that leaves this much of the buffer unused took every queued event:
// the kernel fills a read with whole events while any is queued and fits.
constexpr size_t kFolderNameIndexLargestEvent = sizeof(struct inotify_event) + NAME_MAX + 1;

// File systems whose folders change only through this machine's kernel.
bool ChangesOnlyHere(int folderFd) {
  struct statfs fs;
  if (::fstatfs(folderFd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case TMPFS_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case RAMFS_MAGIC: return true;
    default: return false;
  }
}

}  // namespace

class FolderNameIndex {
 public:

  std::optional<std::optional<std::string>> Find(const std::string& folder, const std::u16string& name,
                                                 bool* complete, FolderEvents events);
  bool FoundMissing(const std::string& folder) const {
    return !m_missingFolders.empty() && m_missingFolders.count(folder) != 0;
  }

 private:
  // Folded form -> the names of that form, in byte order.
  using Names = std::unordered_map<std::u16string, std::set<std::string>>;
  struct Folder {
    Names names;
    // On a file system that changes only through this machine (see above),
    // and searchable: a look at a name in it would have found it missing.
    bool complete = false;
  };

  // The instance is made at the first look-up: an operation that looks up none pays nothing.
  bool Open();
  void ReadEvents();
  void Apply(const posix::InotifyEvent& event);
  Folder* Watched(const std::string& folder);
  static bool List(const std::string& folder, Folder& listed);
  static void Add(Names& names, const std::string& entry);
  static void Remove(Names& names, const std::string& entry);

  bool m_opened = false;
  posix::UniqueFd m_inotify;
  std::unordered_map<int, Folder> m_folders;
  // Folders whose watch last failed since they were missing (FolderFoundMissingInIndex).
  std::unordered_set<std::string> m_missingFolders;  // by watch descriptor: one per folder, whatever path named it
  std::vector<char> m_buffer;
};

namespace {

thread_local FolderNameIndex* t_folderNameIndex = nullptr;

// The form FindInFolderNameIndex matches by; empty for a name that is not UTF-8.
std::optional<std::u16string> FolderNameIndexKey(std::string_view entry) {
  if (!IsValidUtf8(entry)) return std::nullopt;
  return FoldForCompare(FromUtf8(entry));
}

}  // namespace

std::optional<std::optional<std::string>> FolderNameIndex::Find(const std::string& folder, const std::u16string& name,
                                                                bool* complete, FolderEvents events) {
  if (complete) *complete = false;
  if (!Open()) return std::nullopt;
  if (events == kReadEvents) ReadEvents();
  Folder* watched = Watched(folder);
  if (!watched) return std::nullopt;
  Names* names = &watched->names;
  const auto it = names->find(FoldForCompare(name));
  if (it == names->end()) {
    if (complete) *complete = watched->complete;
    return std::optional<std::string>();
  }
  struct stat st;
  if (::lstat((folder + '/' + *it->second.begin()).c_str(), &st) == 0) return *it->second.begin();
  // Gone without an event (another machine's change): the folder is listed again.
  const std::u16string key = it->first;
  names->clear();
  if (!List(folder, *watched)) return std::nullopt;
  const auto again = names->find(key);
  if (again == names->end()) return std::optional<std::string>();
  return *again->second.begin();
}

bool FolderNameIndex::Open() {
  if (!m_opened) {
    m_opened = true;
    m_inotify = posix::UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (m_inotify) m_buffer.resize(kFolderNameIndexReadBytes);
  }
  return m_inotify.Valid();
}

void FolderNameIndex::ReadEvents() {
  for (;;) {
    const ssize_t n = posix::RetryAfterSignal([&] { return ::read(m_inotify.Get(), m_buffer.data(), m_buffer.size()); });
    if (n <= 0) {
      // Anything but an empty queue leaves the events unknown: every folder is listed again.
      if (n < 0 && errno != EAGAIN) m_folders.clear();
      return;
    }
    for (const posix::InotifyEvent& event : posix::ParseInotifyEvents(m_buffer.data(), static_cast<size_t>(n)))
      Apply(event);
    // The queue was empty when the read ended: a read more would only say so.
    if (static_cast<size_t>(n) + kFolderNameIndexLargestEvent <= m_buffer.size()) return;
  }
}

void FolderNameIndex::Apply(const posix::InotifyEvent& event) {
  if (event.mask & IN_Q_OVERFLOW) {
    m_folders.clear();
    return;
  }
  const auto it = m_folders.find(event.wd);
  if (it == m_folders.end()) return;
  if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
    m_folders.erase(it);
    return;
  }
  if (event.name.empty()) return;
  if (event.mask & (IN_CREATE | IN_MOVED_TO)) Add(it->second.names, event.name);
  if (event.mask & (IN_DELETE | IN_MOVED_FROM)) Remove(it->second.names, event.name);
}

FolderNameIndex::Folder* FolderNameIndex::Watched(const std::string& folder) {
  // The watch names the folder the path leads to now: a path whose folder
  // was replaced or renamed away gets another descriptor, and a new listing.
  // IN_MASK_ADD, since adding again without it replaces the watch's mask by
  // first clearing it, and an event another thread causes in that moment is
  // lost (seen with three threads creating in one folder).
  const int wd = ::inotify_add_watch(m_inotify.Get(), folder.c_str(), kFolderNameIndexMask | IN_MASK_ADD);
  if (wd < 0) {
    if (errno == ENOENT && m_missingFolders.size() < kFolderNameIndexMissingFolders) m_missingFolders.insert(folder);
    return nullptr;
  }
  if (!m_missingFolders.empty()) m_missingFolders.erase(folder);
  const auto [it, added] = m_folders.try_emplace(wd);
  if (added && !List(folder, it->second)) {
    m_folders.erase(it);
    ::inotify_rm_watch(m_inotify.Get(), wd);
    return nullptr;
  }
  return &it->second;
}

bool FolderNameIndex::List(const std::string& folder, Folder& listed) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return false;
  listed.complete = ChangesOnlyHere(::dirfd(d)) && ::faccessat(::dirfd(d), ".", X_OK, 0) == 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") Add(listed.names, std::string(n));
  }
  ::closedir(d);
  return true;
}

void FolderNameIndex::Add(Names& names, const std::string& entry) {
  if (std::optional<std::u16string> key = FolderNameIndexKey(entry)) names[std::move(*key)].insert(entry);
}

void FolderNameIndex::Remove(Names& names, const std::string& entry) {
  const std::optional<std::u16string> key = FolderNameIndexKey(entry);
  if (!key) return;
  const auto it = names.find(*key);
  if (it == names.end()) return;
  it->second.erase(entry);
  if (it->second.empty()) names.erase(it);
}

FolderNameIndex* CurrentFolderNameIndex() { return t_folderNameIndex; }

bool FolderFoundMissingInIndex(const FolderNameIndex& index, const std::string& folder) {
  return index.FoundMissing(folder);
}

std::optional<std::optional<std::string>> FindInFolderNameIndex(FolderNameIndex& index, const std::string& folder,
                                                                const std::u16string& name, bool* complete,
                                                                FolderEvents events) {
  return index.Find(folder, name, complete, events);
}

}  // namespace plat::detail

plat::FolderNameScope::FolderNameScope() {
  if (detail::t_folderNameIndex) return;
  m_index = std::make_unique<detail::FolderNameIndex>();
  detail::t_folderNameIndex = m_index.get();
}

plat::FolderNameScope::~FolderNameScope() {
  if (m_index) detail::t_folderNameIndex = nullptr;
}
