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

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "files/NameForms.h"
#include "posix/Fd.h"
#include "posix/Inotify.h"
#include "win32/Crt.h"
#include "win32/FolderNameScope.h"
#include "win32/Paths.h"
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

  std::optional<std::optional<std::string>> Find(std::string_view folder, std::u16string_view name,
                                                 bool* complete, FolderEvents events);
  bool FoundMissing(std::string_view folder) const {
    return !m_missingFolders.empty() && m_missingFolders.find(folder) != m_missingFolders.end();
  }

 private:
  // The names of one folded form. Nearly every form has one name: the
  // smallest by bytes is held in place, the others (in byte order) beside it.
  struct Spellings {
    std::string smallest;
    std::vector<std::string> others;
  };
  // The UTF-8 of the folded form (FolderNameIndexKey) -> its names. UTF-8
  // keeps most keys within a string's own storage, where UTF-16 would not.
  using Names = std::unordered_map<std::string, Spellings>;
  struct Folder {
    Names names;
    // On a file system that changes only through this machine (see above),
    // and searchable: a look at a name in it would have found it missing.
    bool complete = false;
  };

  // The instance is made at the first look-up: an operation that looks up none pays nothing.
  bool Open();
  void ReadEvents();
  void Apply(const posix::InotifyEventView& event);
  Folder* Watched(std::string_view folder);
  static bool List(const std::string& folder, Folder& listed);
  static void Add(Names& names, std::string_view entry);
  static void Remove(Names& names, std::string_view entry);

  bool m_opened = false;
  posix::UniqueFd m_inotify;
  // Paths looked up by a view of them (the folder of a name the mapping holds).
  struct PathHash {
    using is_transparent = void;
    size_t operator()(std::string_view path) const { return std::hash<std::string_view>()(path); }
  };
  std::unordered_map<int, Folder> m_folders;  // by watch descriptor: one per folder, whatever path named it
  // Folders whose watch last failed since they were missing (FolderFoundMissingInIndex).
  std::unordered_set<std::string, PathHash, std::equal_to<>> m_missingFolders;
  std::vector<char> m_buffer;
};

namespace {

thread_local FolderNameIndex* t_folderNameIndex = nullptr;

// An ASCII name's folded form (FoldForCompare lowers A-Z alone) in UTF-8,
// which is the name itself lowered: most names, and every event of theirs,
// take no conversion.
// (A name whose Windows form escapes a character is not taken here.)
bool AsciiFoldedKey(std::string_view entry, std::string& key) {
  key.resize(entry.size());
  if (!entry.empty() && (entry.back() == '.' || entry.back() == ' ')) return false;
  for (size_t i = 0; i < entry.size(); ++i) {
    const char c = entry[i];
    if (static_cast<unsigned char>(c) >= 0x80 || IsRefusedInName(static_cast<unsigned char>(c))) return false;
    key[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  return true;
}

// The same key for a name looked up; nothing when its folded form has a
// lone surrogate, which no entry's has (an entry is UTF-8).
std::optional<std::string> FolderNameIndexKey(std::u16string_view name) {
  std::string key(name.size(), '\0');
  size_t i = 0;
  for (; i < name.size() && name[i] < 0x80; ++i)
    key[i] = static_cast<char>(name[i] >= u'A' && name[i] <= u'Z' ? name[i] + (u'a' - u'A') : name[i]);
  if (i == name.size()) return key;
  const std::u16string folded = FoldForCompare(name);
  for (size_t u = 0; u < folded.size(); ++u) {
    const char16_t c = folded[u];
    if (c >= 0xD800 && c <= 0xDBFF && u + 1 < folded.size() && folded[u + 1] >= 0xDC00 && folded[u + 1] <= 0xDFFF)
      ++u;
    else if (c >= 0xD800 && c <= 0xDFFF)
      return std::nullopt;
  }
  return ToUtf8(folded);
}

// The key FindInFolderNameIndex matches by: the folded form of the entry's
// Windows form in UTF-8 (as a name looked up gives it).
std::optional<std::string> FolderNameIndexKey(std::string_view entry) {
  std::string key;
  if (AsciiFoldedKey(entry, key)) return key;
  return FolderNameIndexKey(std::u16string_view(WindowsNameOf(entry)));
}

}  // namespace

std::optional<std::optional<std::string>> FolderNameIndex::Find(std::string_view folder, std::u16string_view name,
                                                                bool* complete, FolderEvents events) {
  if (complete) *complete = false;
  if (!Open()) return std::nullopt;
  if (events == kReadEvents) ReadEvents();
  Folder* watched = Watched(folder);
  if (!watched) return std::nullopt;
  Names* names = &watched->names;
  const std::optional<std::string> key = FolderNameIndexKey(name);
  const auto it = key ? names->find(*key) : names->end();
  if (it == names->end()) {
    if (complete) *complete = watched->complete;
    return std::optional<std::string>();
  }
  struct stat st;
  if (::lstat((std::string(folder) + '/' + it->second.smallest).c_str(), &st) == 0) return it->second.smallest;
  // Gone without an event (another machine's change): the folder is listed again.
  names->clear();
  if (!List(std::string(folder), *watched)) return std::nullopt;
  const auto again = names->find(*key);
  if (again == names->end()) return std::optional<std::string>();
  return again->second.smallest;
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
    size_t offset = 0;
    for (posix::InotifyEventView event; posix::NextInotifyEvent(m_buffer.data(), static_cast<size_t>(n), offset, event);)
      Apply(event);
    // The queue was empty when the read ended: a read more would only say so.
    if (static_cast<size_t>(n) + kFolderNameIndexLargestEvent <= m_buffer.size()) return;
  }
}

void FolderNameIndex::Apply(const posix::InotifyEventView& event) {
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

FolderNameIndex::Folder* FolderNameIndex::Watched(std::string_view path) {
  const std::string folder(path);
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
    if (n != "." && n != "..") Add(listed.names, n);
  }
  ::closedir(d);
  return true;
}

void FolderNameIndex::Add(Names& names, std::string_view entry) {
  std::optional<std::string> key = FolderNameIndexKey(entry);
  if (!key) return;
  const auto [it, added] = names.try_emplace(std::move(*key));
  Spellings& spellings = it->second;
  if (added) {
    spellings.smallest = entry;
    return;
  }
  if (entry == spellings.smallest) return;
  std::vector<std::string>& others = spellings.others;
  if (entry < spellings.smallest) {
    others.insert(others.begin(), std::exchange(spellings.smallest, entry));
    return;
  }
  const auto at = std::lower_bound(others.begin(), others.end(), entry);
  if (at == others.end() || *at != entry) others.insert(at, std::string(entry));
}

void FolderNameIndex::Remove(Names& names, std::string_view entry) {
  const std::optional<std::string> key = FolderNameIndexKey(entry);
  if (!key) return;
  const auto it = names.find(*key);
  if (it == names.end()) return;
  Spellings& spellings = it->second;
  std::vector<std::string>& others = spellings.others;
  if (entry == spellings.smallest) {
    if (others.empty()) {
      names.erase(it);
      return;
    }
    spellings.smallest = std::move(others.front());
    others.erase(others.begin());
    return;
  }
  const auto at = std::lower_bound(others.begin(), others.end(), entry);
  if (at != others.end() && *at == entry) others.erase(at);
}

FolderNameIndex* CurrentFolderNameIndex() { return t_folderNameIndex; }

bool FolderFoundMissingInIndex(const FolderNameIndex& index, std::string_view folder) {
  return index.FoundMissing(folder);
}

std::optional<std::optional<std::string>> FindInFolderNameIndex(FolderNameIndex& index, std::string_view folder,
                                                                std::u16string_view name, bool* complete,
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
