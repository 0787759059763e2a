// Folder change reading over inotify (posix/Inotify.h: one instance and one
// reader thread for every watch of the process). The kernel gives one
// watch descriptor per folder and instance, so a folder seen by several
// watches (a parent's subtree and the folder's own) is added once and
// removed when its last watch lets it go.
#include "win32/DirectoryChanges.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/NameForms.h"
#include "posix/Fd.h"
#include "posix/Inotify.h"
#include "win32/Alertable.h"
#include "files/FolderHandle.h"
#include "win32/HandleObject.h"
#include "win32/Paths.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace plat {
namespace {

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
// How long a move's first half waits for its second when a read ended between them.
constexpr int kMovePairWaitMs = 10;
constexpr ULONG_PTR kStatusPending = 0x103;
// How much a watch collects while no read is pending. Windows collects only
// one buffer's worth; more keeps a burst (a copy of many files) whole while
// the reading thread comes back for the next part.
constexpr size_t kCollectedBytes = 1024 * 1024;

struct PendingRead {
  LPVOID buffer = nullptr;
  DWORD length = 0;
  LPOVERLAPPED overlapped = nullptr;
  LPOVERLAPPED_COMPLETION_ROUTINE routine = nullptr;
  DWORD thread = 0;
};

struct Record {
  DWORD action;
  std::u16string name;
  bool dir;
};

DWORD RecordBytes(size_t nameLength, bool extended) {
  if (extended)
    return DWORD((offsetof(FILE_NOTIFY_EXTENDED_INFORMATION, FileName) + 2 * nameLength + 7) & ~size_t(7));
  return DWORD((offsetof(FILE_NOTIFY_INFORMATION, FileName) + 2 * nameLength + 3) & ~size_t(3));
}

struct Watch {
  // The watched folder is reached through a descriptor of its own, so that
  // the watch follows it when it is renamed or moved, as a handle does.
  posix::UniqueFd rootFd;
  std::string root;  // DescriptorPath of that descriptor
  bool subtree = false;
  bool extended = false;  // FILE_NOTIFY_EXTENDED_INFORMATION records
  DWORD filter = 0;
  DWORD capacity = 0;  // the buffer size of the first read: no record may be larger
  std::vector<Record> records;
  size_t bytes = 0;
  bool overflow = false;
  std::optional<PendingRead> read;
  std::unordered_map<int, std::string> dirs;  // watch descriptor -> relative POSIX path ("" for the root)
  // Folders of a subtree watch that had moved or gone before they could be
  // watched (relative POSIX path -> whether what is found in them is to be
  // recorded as added). The change that moved or removed one comes later
  // and says where it is now.
  std::unordered_map<std::string, bool> missed;
};

struct PendingMove {
  int wd;
  uint32_t cookie;
  std::string name;
  bool dir;
};

using DirPtr = std::unique_ptr<DIR, int (*)(DIR*)>;

// The folder at path, opened for listing without following a link; null with errno set.
DirPtr OpenDir(const std::string& path) {
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  DIR* d = fd ? ::fdopendir(fd.Get()) : nullptr;
  if (d) fd.Release();  // the stream owns it now
  return DirPtr(d, &::closedir);
}

// A descriptor's file by name: the link that stays with it through renames.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// rel inside the folder; "/." keeps a descriptor's link resolved though watches do not follow links.
std::string PathIn(const std::string& folder, const std::string& rel) {
  return folder + "/" + (rel.empty() ? "." : rel);
}

bool IsDirEntry(int dirFd, const dirent* e) {
  if (e->d_type == DT_DIR) return true;
  if (e->d_type != DT_UNKNOWN) return false;
  struct stat st;
  return ::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& rel, std::string_view name) {
  if (rel.empty()) return std::string(name);
  std::string r = rel;
  r += '/';
  r += name;
  return r;
}

bool UnderOrAt(const std::string& rel, const std::string& prefix) {
  return rel == prefix || (rel.size() > prefix.size() && rel.compare(0, prefix.size(), prefix) == 0 &&
                           rel[prefix.size()] == '/');
}

// The Windows form of a relative POSIX path; nothing when a name's form is too long.
std::optional<std::u16string> WindowsName(const std::string& rel) {
  std::u16string w;
  w.reserve(rel.size());
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    const std::string_view name = std::string_view(rel).substr(start, end - start);
    if (!IsWindowsName(name)) return std::nullopt;
    if (start > 0) w += u'\\';
    detail::AppendWindowsName(name, w);
    start = end + 1;
  }
  return w;
}

class Notifier final : private posix::InotifyClient {
 public:
  static Notifier& Get() {
    // Never destroyed: the reader thread runs until the process ends.
    static Notifier* n = new Notifier;
    return *n;
  }

  DWORD Add(const std::shared_ptr<Watch>& w) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (DWORD e = StartLocked()) return e;
    if (DWORD e = AddDir(*w, "", PathOf(*w, ""))) return e;
    if (w->subtree) WatchSubfolders(*w);
    watches_.insert(w);
    return ERROR_SUCCESS;
  }

  void Remove(Watch* w) {
    std::lock_guard<std::mutex> lock(mutex_);
    Complete(*w, ERROR_OPERATION_ABORTED, 0);
    touched_.erase(w);
    std::vector<int> wds;
    for (auto& [wd, rel] : w->dirs) wds.push_back(wd);
    for (int wd : wds) Unsubscribe(*w, wd);
    for (auto it = watches_.begin(); it != watches_.end(); ++it)
      if (it->get() == w) {
        watches_.erase(it);
        break;
      }
  }

  DWORD Read(Watch& w, const PendingRead& read) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (w.read) return ERROR_INVALID_PARAMETER;
    if (w.capacity == 0) w.capacity = read.length;
    w.read = read;
    read.overlapped->Internal = kStatusPending;
    read.overlapped->InternalHigh = 0;
    Deliver(w);
    return ERROR_SUCCESS;
  }

  void Cancel(Watch& w) {
    std::lock_guard<std::mutex> lock(mutex_);
    Complete(w, ERROR_OPERATION_ABORTED, 0);
  }

  void Inject(const void* data, size_t size) {
    const std::vector<posix::InotifyEvent> events = posix::ParseInotifyEvents(data, size);
    std::lock_guard<std::mutex> lock(mutex_);
    Process(events);
  }

  size_t WatchCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return subscribers_.size();
  }

  void SetHook(std::function<void(const std::u16string&)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
  }

 private:
  DWORD StartLocked() {
    if (inotify_.Start() != 0)
      return errno == EMFILE || errno == ENFILE ? ERROR_NOT_ENOUGH_QUOTA : Win32ErrorFromErrno(errno);
    return ERROR_SUCCESS;
  }

  // The reader thread's calls.
  void ReaderStarted() override { SetThreadName(u"FolderChanges"); }

  int QuietAfterMs() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return pendingMove_ ? kMovePairWaitMs : -1;
  }

  void OnQuiet() override {
    std::lock_guard<std::mutex> lock(mutex_);
    FlushPendingMove();
    DeliverTouched();
  }

  void OnEvents(const std::vector<posix::InotifyEvent>& events) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Process(events);
  }

  std::string PathOf(const Watch& w, const std::string& rel) const { return PathIn(w.root, rel); }

  // Watches the folder at path as the watch's folder rel.
  DWORD AddDir(Watch& w, const std::string& rel, const std::string& path) {
    int wd = inotify_.AddWatch(path, kWatchMask);
    if (wd < 0) return errno == ENOSPC ? ERROR_NOT_ENOUGH_QUOTA : Win32ErrorFromErrno(errno);
    auto [it, added] = w.dirs.emplace(wd, rel);
    if (added) subscribers_[wd].push_back(&w);
    else it->second = rel;
    return ERROR_SUCCESS;
  }

  // The folders in the folder rel, listed through d; with report, everything
  // found is recorded as added.
  std::vector<std::string> List(Watch& w, DIR* d, const std::string& rel, bool report) {
    std::vector<std::string> subdirs;
    while (dirent* e = ::readdir(d)) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      const bool dir = IsDirEntry(::dirfd(d), e);
      std::string child = Join(rel, e->d_name);
      if (report) Push(w, FILE_ACTION_ADDED, child, dir);
      if (dir) subdirs.push_back(std::move(child));
    }
    return subdirs;
  }

  // Watches the folders below the watched folder, when the watch starts and
  // after lost events.
  void WatchSubfolders(Watch& w) {
    std::vector<std::string> subdirs;
    if (DirPtr d = OpenDir(PathOf(w, ""))) subdirs = List(w, d.get(), "", false);
    for (const std::string& sub : subdirs) WatchFolder(w, sub, false);
  }

  // Watches the folder rel of a subtree watch and every folder below it; with
  // report, everything found in them is recorded as added. The folder is
  // opened first and then watched and listed through that descriptor, so
  // that its watch and its listing are of one folder even when it is renamed
  // meanwhile.
  void WatchFolder(Watch& w, const std::string& rel, bool report) {
    if (hook_)
      if (std::optional<std::u16string> name = WindowsName(rel)) hook_(*name);
    std::vector<std::string> subdirs;
    {
      DirPtr d = OpenDir(PathOf(w, rel));
      if (!d) {
        // Moved or gone: the change that did it follows and says where it is now.
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) w.missed[rel] = report;
        // A folder that cannot be watched hides its changes: the caller must know.
        else LoseRecords(w);
        return;
      }
      if (AddDir(w, rel, PathIn(DescriptorPath(::dirfd(d.get())), "")) != ERROR_SUCCESS) {
        LoseRecords(w);
        return;
      }
      subdirs = List(w, d.get(), rel, report);
    }  // closed before going down: a deep tree holds no descriptor per level
    for (const std::string& sub : subdirs) WatchFolder(w, sub, report);
  }

  // Folders missed at or below a folder that has just moved from fromRel to
  // toRel are looked for where the move put them.
  void FindMissed(Watch& w, const std::string& fromRel, const std::string& toRel) {
    std::vector<std::pair<std::string, bool>> found;
    for (auto it = w.missed.begin(); it != w.missed.end();) {
      if (UnderOrAt(it->first, fromRel)) {
        found.emplace_back(toRel + it->first.substr(fromRel.size()), it->second);
        it = w.missed.erase(it);
      } else {
        ++it;
      }
    }
    for (const auto& [rel, report] : found) WatchFolder(w, rel, report);
  }

  void ForgetMissed(Watch& w, const std::string& rel) {
    std::erase_if(w.missed, [&](const auto& m) { return UnderOrAt(m.first, rel); });
  }

  void Unsubscribe(Watch& w, int wd) {
    w.dirs.erase(wd);
    auto it = subscribers_.find(wd);
    if (it == subscribers_.end()) return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), &w), list.end());
    if (list.empty()) {
      inotify_.RemoveWatch(wd);
      subscribers_.erase(it);
    }
  }

  void UnwatchBelow(Watch& w, const std::string& rel) {
    ForgetMissed(w, rel);
    std::vector<int> wds;
    for (auto& [wd, r] : w.dirs)
      if (!r.empty() && UnderOrAt(r, rel)) wds.push_back(wd);
    for (int wd : wds) Unsubscribe(w, wd);
  }

  void LoseRecords(Watch& w) {
    w.records.clear();
    w.bytes = 0;
    w.overflow = true;
    touched_.insert(&w);
  }

  void Push(Watch& w, DWORD action, const std::string& rel, bool dir) {
    if (action != FILE_ACTION_MODIFIED &&
        !(w.filter & (dir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)))
      return;
    touched_.insert(&w);
    if (w.overflow) return;
    std::optional<std::u16string> name = WindowsName(rel);
    if (!name) return;
    // A burst of writes to one file is one record, as Windows collects them.
    if (action == FILE_ACTION_MODIFIED && !w.records.empty() && w.records.back().action == action &&
        w.records.back().name == *name)
      return;
    const DWORD bytes = RecordBytes(name->size(), w.extended);
    // A record no read can take, or more than the collection holds, is a loss.
    if ((w.capacity && bytes > w.capacity) || w.bytes + bytes > kCollectedBytes) {
      LoseRecords(w);
      return;
    }
    w.bytes += bytes;
    w.records.push_back(Record{action, std::move(*name), dir});
  }

  void Complete(Watch& w, DWORD error, DWORD bytes) {
    if (!w.read) return;
    PendingRead r = *w.read;
    w.read.reset();
    r.overlapped->Internal = error;
    r.overlapped->InternalHigh = bytes;
    QueueApc(r.thread, [r, error, bytes] { r.routine(error, bytes, r.overlapped); });
  }

  void Deliver(Watch& w) {
    if (!w.read || (!w.overflow && w.records.empty())) return;
    if (w.overflow || RecordBytes(w.records.front().name.size(), w.extended) > w.read->length) {
      w.records.clear();
      w.bytes = 0;
      w.overflow = false;
      Complete(w, ERROR_NOTIFY_ENUM_DIR, 0);
      return;
    }
    // As many records as the buffer holds; the rest wait for the next read.
    size_t count = 0, fill = 0;
    while (count < w.records.size()) {
      const DWORD size = RecordBytes(w.records[count].name.size(), w.extended);
      if (fill + size > w.read->length) break;
      fill += size;
      ++count;
    }
    char* out = static_cast<char*>(w.read->buffer);
    size_t offset = 0;
    for (size_t i = 0; i < count; ++i) {
      const Record& rec = w.records[i];
      const DWORD size = RecordBytes(rec.name.size(), w.extended);
      const DWORD next = i + 1 < count ? size : 0;
      std::memset(out + offset, 0, size);
      if (w.extended) {
        auto* info = reinterpret_cast<FILE_NOTIFY_EXTENDED_INFORMATION*>(out + offset);
        info->NextEntryOffset = next;
        info->Action = rec.action;
        info->FileAttributes = rec.dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        info->FileNameLength = DWORD(rec.name.size() * 2);
        std::memcpy(info->FileName, rec.name.data(), rec.name.size() * 2);
      } else {
        auto* info = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(out + offset);
        info->NextEntryOffset = next;
        info->Action = rec.action;
        info->FileNameLength = DWORD(rec.name.size() * 2);
        std::memcpy(info->FileName, rec.name.data(), rec.name.size() * 2);
      }
      offset += size;
    }
    w.records.erase(w.records.begin(), w.records.begin() + std::ptrdiff_t(count));
    w.bytes -= offset;
    Complete(w, ERROR_SUCCESS, DWORD(offset));
  }

  void DeliverTouched() {
    for (Watch* w : touched_) Deliver(*w);
    touched_.clear();
  }

  bool Has(const Watch& w, int wd) const { return w.dirs.count(wd) != 0; }

  std::vector<Watch*> SubscribersOf(int wd) const {
    auto it = subscribers_.find(wd);
    return it == subscribers_.end() ? std::vector<Watch*>() : it->second;
  }

  // A move whose second half never came: it left every watch.
  void FlushPendingMove() {
    if (!pendingMove_) return;
    PendingMove m = std::move(*pendingMove_);
    pendingMove_.reset();
    for (Watch* w : SubscribersOf(m.wd)) {
      const std::string rel = Join(w->dirs[m.wd], m.name);
      Push(*w, FILE_ACTION_REMOVED, rel, m.dir);
      if (m.dir && w->subtree) UnwatchBelow(*w, rel);
    }
  }

  void HandleMove(const PendingMove& from, int toWd, const std::string& toName) {
    std::vector<Watch*> all = SubscribersOf(from.wd);
    for (Watch* w : SubscribersOf(toWd))
      if (std::find(all.begin(), all.end(), w) == all.end()) all.push_back(w);
    for (Watch* w : all) {
      const bool inFrom = Has(*w, from.wd), inTo = Has(*w, toWd);
      const std::string fromRel = inFrom ? Join(w->dirs[from.wd], from.name) : std::string();
      const std::string toRel = inTo ? Join(w->dirs[toWd], toName) : std::string();
      if (inFrom && inTo) {
        Push(*w, FILE_ACTION_RENAMED_OLD_NAME, fromRel, from.dir);
        Push(*w, FILE_ACTION_RENAMED_NEW_NAME, toRel, from.dir);
        if (from.dir && w->subtree) {
          for (auto& [wd, rel] : w->dirs)
            if (!rel.empty() && UnderOrAt(rel, fromRel)) rel = toRel + rel.substr(fromRel.size());
          FindMissed(*w, fromRel, toRel);
        }
      } else if (inFrom) {
        Push(*w, FILE_ACTION_REMOVED, fromRel, from.dir);
        if (from.dir && w->subtree) UnwatchBelow(*w, fromRel);
      } else {
        Push(*w, FILE_ACTION_ADDED, toRel, from.dir);
        if (from.dir && w->subtree) WatchFolder(*w, toRel, false);
      }
    }
  }

  void Process(const std::vector<posix::InotifyEvent>& events) {
    for (const posix::InotifyEvent& event : events) {
      const posix::InotifyEvent* ev = &event;
      const std::string& name = ev->name;
      const bool dir = (ev->mask & IN_ISDIR) != 0;

      if (ev->mask & IN_Q_OVERFLOW) {
        FlushPendingMove();
        for (const auto& w : watches_) {
          LoseRecords(*w);
          // Folders made while events were lost have no watch yet; the scan finds the missed ones too.
          w->missed.clear();
          if (w->subtree) WatchSubfolders(*w);
        }
        continue;
      }
      if (pendingMove_) {
        if ((ev->mask & IN_MOVED_TO) && ev->cookie == pendingMove_->cookie) {
          PendingMove from = std::move(*pendingMove_);
          pendingMove_.reset();
          HandleMove(from, ev->wd, name);
          continue;
        }
        FlushPendingMove();
      }
      if (ev->mask & IN_MOVED_FROM) {
        pendingMove_ = PendingMove{ev->wd, ev->cookie, name, dir};
        continue;
      }
      for (Watch* w : SubscribersOf(ev->wd)) {
        if (ev->mask & IN_IGNORED) {
          w->dirs.erase(ev->wd);
          continue;
        }
        if (name.empty()) continue;  // the watched folder itself
        const std::string rel = Join(w->dirs[ev->wd], name);
        if (ev->mask & IN_CREATE) {
          Push(*w, FILE_ACTION_ADDED, rel, dir);
          if (dir && w->subtree) WatchFolder(*w, rel, true);
        } else if (ev->mask & IN_DELETE) {
          Push(*w, FILE_ACTION_REMOVED, rel, dir);
          if (dir) ForgetMissed(*w, rel);
        } else if (ev->mask & IN_MOVED_TO) {
          Push(*w, FILE_ACTION_ADDED, rel, dir);
          if (dir && w->subtree) WatchFolder(*w, rel, false);
        } else if (ev->mask & IN_MODIFY) {
          if (w->filter & (FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE))
            Push(*w, FILE_ACTION_MODIFIED, rel, dir);
        } else if (ev->mask & IN_ATTRIB) {
          if (w->filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE |
                           FILE_NOTIFY_CHANGE_SECURITY | FILE_NOTIFY_CHANGE_CREATION))
            Push(*w, FILE_ACTION_MODIFIED, rel, dir);
        }
      }
      if (ev->mask & IN_IGNORED) subscribers_.erase(ev->wd);
    }
    if (!pendingMove_) DeliverTouched();
  }

  std::mutex mutex_;
  posix::Inotify inotify_{*this};
  std::unordered_map<int, std::vector<Watch*>> subscribers_;
  std::unordered_set<std::shared_ptr<Watch>> watches_;
  std::unordered_set<Watch*> touched_;
  std::optional<PendingMove> pendingMove_;
  std::function<void(const std::u16string&)> hook_;
};

// Kept with the folder handle; its end is the end of the watch.
struct WatchToken {
  std::shared_ptr<Watch> watch;
  ~WatchToken() {
    if (watch) Notifier::Get().Remove(watch.get());
  }
};

}  // namespace

void InjectDirectoryChangeRecordsForTesting(const void* data, size_t size) { Notifier::Get().Inject(data, size); }

size_t DirectoryWatchCountForTesting() { return Notifier::Get().WatchCount(); }

FolderWatchHookForTesting::FolderWatchHookForTesting(std::function<void(const std::u16string&)> hook) {
  Notifier::Get().SetHook(std::move(hook));
}

FolderWatchHookForTesting::~FolderWatchHookForTesting() { Notifier::Get().SetHook(nullptr); }

}  // namespace plat

BOOL ReadDirectoryChangesExW(HANDLE hDirectory, LPVOID lpBuffer, DWORD nBufferLength, BOOL bWatchSubtree,
                             DWORD dwNotifyFilter, LPDWORD, LPOVERLAPPED lpOverlapped,
                             LPOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine,
                             READ_DIRECTORY_NOTIFY_INFORMATION_CLASS infoClass) {
  using namespace plat;
  if (infoClass != ReadDirectoryNotifyInformation && infoClass != ReadDirectoryNotifyExtendedInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!lpOverlapped || !lpCompletionRoutine) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!lpBuffer || nBufferLength < sizeof(FILE_NOTIFY_INFORMATION) || dwNotifyFilter == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  std::shared_ptr<void> attachment = detail::FolderHandleAttachment(
      hDirectory,
      [&](int fd, bool overlapped, DWORD* err) -> std::shared_ptr<void> {
        if (!overlapped) {
          *err = ERROR_INVALID_PARAMETER;
          return nullptr;
        }
        auto watch = std::make_shared<Watch>();
        watch->rootFd.Reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!watch->rootFd) {
          *err = Win32ErrorFromErrno(errno);
          return nullptr;
        }
        watch->root = DescriptorPath(watch->rootFd.Get());
        watch->subtree = bWatchSubtree != FALSE;
        watch->extended = infoClass == ReadDirectoryNotifyExtendedInformation;
        watch->filter = dwNotifyFilter;
        if ((*err = Notifier::Get().Add(watch)) != ERROR_SUCCESS) return nullptr;
        auto token = std::make_shared<WatchToken>();
        token->watch = std::move(watch);
        return token;
      },
      &error);
  if (!attachment) {
    SetLastError(error);
    return FALSE;
  }
  auto* token = static_cast<WatchToken*>(attachment.get());
  EnsureApcQueue();
  PendingRead read;
  read.buffer = lpBuffer;
  read.length = nBufferLength;
  read.overlapped = lpOverlapped;
  read.routine = lpCompletionRoutine;
  read.thread = GetCurrentThreadId();
  if (DWORD e = Notifier::Get().Read(*token->watch, read)) {
    SetLastError(e);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL CancelIo(HANDLE hFile) {
  if (!plat::LookupHandle(hFile)) return FALSE;
  std::shared_ptr<void> attachment = plat::detail::ExistingFolderHandleAttachment(hFile);
  // Only folder handles carry a watch; anything else has no pending I/O here.
  // The only state kept with folder handles is a watch token.
  if (attachment) {
    auto* token = static_cast<plat::WatchToken*>(attachment.get());
    plat::Notifier::Get().Cancel(*token->watch);
  }
  return TRUE;
}
