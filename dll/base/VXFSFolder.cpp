#include "base/VXFSFolder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "base/VXFileSystem.h"
#include "base/VXRegExp.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/SystemInfo.h"
#include "win32/Volume.h"

// The folders from the top of the walk down to the parent of the one
// loading, each by volume and file index, so that a link back up is seen.
struct VXFSFolder::FolderChain {
  const FolderChain* parent = nullptr;
  DWORD volume = 0;
  ULONGLONG index = 0;

  bool Contains(DWORD v, ULONGLONG i) const {
    for (const FolderChain* at = this; at; at = at->parent)
      if (at->volume == v && at->index == i) return true;
    return false;
  }
};

namespace {

bool FolderIdentity(const CString& uri, DWORD& volume, ULONGLONG& index) {
  HANDLE folder = ::CreateFileW(uri.GetString(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = ::GetFileInformationByHandle(folder, &info) != FALSE;
  ::CloseHandle(folder);
  if (!ok) return false;
  volume = info.dwVolumeSerialNumber;
  index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// Readers beside the walk: a tree's folders are mostly waits on the disk
// and the kernel's directory calls, which overlap well on a few threads;
// more than four in all gain little on one disk and crowd the scan's own
// work. The walk itself mostly waits for their listings, so two processors
// take two readers (measured on a tree of 100,000 files: the read in two
// thirds of the time one reader takes); one processor reads alone. -1
// until set.
std::atomic<int> g_readAheadThreads{-1};

int DefaultReadAheadThreads() {
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  const int processors = static_cast<int>(info.dwNumberOfProcessors);
  return processors < 2 ? 0 : std::min(3, processors);
}

// The name the patterns see: without the dots and spaces at its end that
// stand written for a POSIX name, which Windows would drop ("a.jpg." is
// taken as "a.jpg"), as the extension of the name is read.
CString VXFSFolderRuleName(const CString& name) {
  std::u16string_view v = name.view();
  while (!v.empty() && (v.back() == u'\uF02E' || v.back() == u'\uF020')) v.remove_suffix(1);
  return CString(v);
}

}  // namespace

// One folder as the disk gave it: its identity (for the link check), its
// own values and its entries, the files already as snapshots and, for
// wildcard patterns, whether each is kept. Folders and files keep the order
// of the listing among themselves.
struct VXFSFolder::Listing {
  bool known = false;
  DWORD volume = 0;
  ULONGLONG index = 0;
  bool loop = false;    // a folder already above it: not read
  bool listed = false;  // the listing could be opened
  DWORD error = 0;      // why it could not, when the folder is there with entries unknown
  VXFSFolder values;    // the folder's own values only
  std::vector<WIN32_FIND_DATAW> folders;
  std::vector<VXFSFile> files;
  std::vector<char> kept;  // empty when the walk decides (regular expressions)
};

// Listings read ahead of the walk. Each folder read, by a reader or by the
// walk, puts its subfolders that the walk will enter on a stack, first
// child on top, so the readers keep to the walk's own order just ahead of
// it; the walk takes a folder's listing when it gets there, waits for one a
// reader is reading and reads one no reader has begun itself. Readers
// carry the chain of identities above each folder, as the walk does, and
// never enter a link back up. The destructor stops and joins the readers.
class VXFSFolder::ReadAhead {
 public:
  ReadAhead(VXFileSystem* fileSystem, DWORD flags, const std::vector<CString>& patterns, bool regExp, int maxDepth,
            int threads)
      : m_fileSystem(fileSystem),
        m_flags(flags),
        m_patterns(patterns),
        m_regExp(regExp),
        m_maxDepth(maxDepth),
        m_threads(threads) {
    if (!m_regExp)
      for (CString& p : m_patterns) p.MakeUpper();
  }
  ~ReadAhead() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& reader : m_readers) reader.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The listing of the folder the walk enters at that depth; the top
  // folder's, read here, starts the readers on its subfolders.
  std::unique_ptr<Listing> Take(const CString& uri, int depth) {
    std::unique_lock<std::mutex> lock(m_lock);
    auto at = m_slots.find(uri.str());
    if (at == m_slots.end()) {
      lock.unlock();
      // Only the top folder is not queued (or one whose reader failed:
      // its subfolders are then left to the walk).
      return Read(Task{uri, depth, nullptr}, depth == 0);
    }
    if (at->second.state == Slot::eQueued) {
      Task task = std::move(at->second.task);
      m_slots.erase(at);
      lock.unlock();
      return Read(task, true);
    }
    // Readers add slots meanwhile: the place is looked up again each time.
    m_wake.wait(lock, [&] {
      at = m_slots.find(uri.str());
      return at->second.state == Slot::eDone;
    });
    std::unique_ptr<Listing> listing = std::move(at->second.listing);
    m_slots.erase(at);
    if (listing) return listing;
    lock.unlock();
    return Read(Task{uri, depth, nullptr}, false);
  }

  // A folder's identity, then (when it is not a link back up) its own
  // values; the entries come apart, so that a walk reading alone lists a
  // folder only once the callback has taken it.
  template <typename Above>
  static void ReadHead(VXFileSystem* fileSystem, const CString& uri, Above&& onChain, Listing& listing) {
    listing.known = FolderIdentity(uri, listing.volume, listing.index);
    if (listing.known && onChain(listing.volume, listing.index)) {
      listing.loop = true;
      return;
    }
    listing.values.m_pFileSystem = fileSystem;
    listing.values.m_strURI = uri;
    listing.values.ReadOwnValues();
  }

  // The folder's entries; the patterns upper-cased unless they are
  // regular expressions.
  static void ReadEntries(const CString& uri, const std::vector<CString>& patterns, bool regExp, Listing& listing) {
    WIN32_FIND_DATAW data;
    HANDLE find =
        ::FindFirstFileExW((uri + u"*.*").GetString(), FindExInfoStandard, &data,
                           patterns.empty() ? FindExSearchLimitToDirectories : FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {  // missing or unreadable: a folder without entries
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_NO_MORE_FILES)
        listing.error = error;
      return;
    }
    listing.listed = true;
    try {
      do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          const std::u16string_view name(data.cFileName);
          if (name != u"." && name != u"..") listing.folders.push_back(data);
        } else if (!patterns.empty() && !(data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)) {
          // (A pipe or a device file is no document, and reading one may wait for ever.)
          listing.files.emplace_back(uri, data);
        }
      } while (::FindNextFileW(find, &data));
    } catch (...) {
      ::FindClose(find);
      throw;
    }
    ::FindClose(find);
    if (regExp || patterns.empty()) return;
    listing.kept.reserve(listing.files.size());
    for (const VXFSFile& file : listing.files) {
      CString name = VXFSFolderRuleName(file.Name());
      name.MakeUpper();
      bool match = false;
      for (const CString& p : patterns)
        if (MatchPattern(name.GetString(), p.GetString())) {
          match = true;
          break;
        }
      listing.kept.push_back(match ? 1 : 0);
    }
  }

 private:
  // The identities above a folder, shared by the folders below it.
  struct Chain {
    std::shared_ptr<const Chain> parent;
    DWORD volume = 0;
    ULONGLONG index = 0;
  };
  struct Task {
    CString uri;
    int depth = 0;
    std::shared_ptr<const Chain> chain;
  };
  struct Slot {
    enum EState { eQueued, eReading, eDone } state = eQueued;
    Task task;
    std::unique_ptr<Listing> listing;  // null after a failed read
  };

  static bool OnChain(const Chain* chain, DWORD volume, ULONGLONG index) {
    for (; chain; chain = chain->parent.get())
      if (chain->volume == volume && chain->index == index) return true;
    return false;
  }

  // Whether the walk enters this subfolder entry (the tests LoadFiles makes).
  bool Enters(const WIN32_FIND_DATAW& data, int depth) const {
    const DWORD a = data.dwFileAttributes;
    if ((a & FILE_ATTRIBUTE_HIDDEN) && (m_flags & SkipHidden)) return false;
    if ((a & FILE_ATTRIBUTE_READONLY) && (m_flags & SkipReadOnly)) return false;
    if ((a & FILE_ATTRIBUTE_SYSTEM) && (m_flags & SkipSystem)) return false;
    if ((a & FILE_ATTRIBUTE_REPARSE_POINT) && (m_flags & SkipFolderLinks)) return false;
    if (!(m_flags & LoadRecursive)) return false;
    return !(m_maxDepth > 0 && depth + 1 > m_maxDepth);
  }

  std::unique_ptr<Listing> Read(const Task& task, bool queueSubfolders) {
    auto listing = std::make_unique<Listing>();
    ReadHead(
        m_fileSystem, task.uri,
        [&](DWORD volume, ULONGLONG index) { return OnChain(task.chain.get(), volume, index); }, *listing);
    if (listing->loop) return listing;
    ReadEntries(task.uri, m_patterns, m_regExp, *listing);
    if (queueSubfolders && m_threads > 0) Queue(task, *listing);
    return listing;
  }

  void Queue(const Task& parent, const Listing& listing) {
    std::shared_ptr<const Chain> chain = parent.chain;
    if (listing.known) chain = std::make_shared<const Chain>(Chain{parent.chain, listing.volume, listing.index});
    bool queued = false;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_stop) return;
      for (auto entry = listing.folders.rbegin(); entry != listing.folders.rend(); ++entry) {
        if (!Enters(*entry, parent.depth)) continue;
        CString uri = parent.uri + CString(entry->cFileName);
        VXFileSystem::AppendBackslash(uri);
        Slot slot;
        slot.task = Task{uri, parent.depth + 1, chain};
        if (!m_slots.emplace(uri.str(), std::move(slot)).second) continue;
        m_stack.push_back(uri.str());
        queued = true;
      }
      if (queued && m_readers.empty())
        for (int i = 0; i < m_threads; ++i) m_readers.emplace_back([this] { Run(); });
    }
    if (queued) m_wake.notify_all();
  }

  void Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      m_wake.wait(lock, [&] { return m_stop || !m_stack.empty(); });
      if (m_stop) return;
      const std::u16string key = std::move(m_stack.back());
      m_stack.pop_back();
      auto at = m_slots.find(key);
      if (at == m_slots.end() || at->second.state != Slot::eQueued) continue;
      at->second.state = Slot::eReading;
      const Task task = std::move(at->second.task);
      lock.unlock();
      std::unique_ptr<Listing> listing;
      try {
        listing = Read(task, true);
      } catch (...) {
        listing.reset();  // the walk reads it itself
      }
      lock.lock();
      // The slot stays where it is while its state is eReading: only the
      // walk erases, and only a slot that is done or that it took.
      at = m_slots.find(key);
      at->second.listing = std::move(listing);
      at->second.state = Slot::eDone;
      m_wake.notify_all();
    }
  }

  VXFileSystem* const m_fileSystem;
  const DWORD m_flags;
  std::vector<CString> m_patterns;
  const bool m_regExp;
  const int m_maxDepth;
  const int m_threads;
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::unordered_map<std::u16string, Slot> m_slots;
  std::vector<std::u16string> m_stack;
  std::vector<std::thread> m_readers;
  bool m_stop = false;
};

void VXFSFolder::SetReadAheadThreads(int nThreads) { g_readAheadThreads = std::max(0, nThreads); }

int VXFSFolder::ReadAheadThreads() {
  const int set = g_readAheadThreads.load();
  return set >= 0 ? set : DefaultReadAheadThreads();
}

VXFSFolder::VXFSFolder() = default;

VXFSFolder::VXFSFolder(const VXFSFolder& other)
    : CObject(),
      m_pFileSystem(other.m_pFileSystem),
      m_dtLastUpdate(other.m_dtLastUpdate),
      m_strURI(other.m_strURI),
      m_strMediaID(other.m_strMediaID),
      m_strMediaSerial(other.m_strMediaSerial),
      m_dwMediaSerial(other.m_dwMediaSerial),
      m_nDriveType(other.m_nDriveType),
      m_dwAttributes(other.m_dwAttributes),
      m_Files(other.m_Files),
      m_Subfolders(other.m_Subfolders),
      m_OtherEntries(other.m_OtherEntries),
      m_bEntriesRead(other.m_bEntriesRead),
      m_dwListError(other.m_dwListError),
      m_pfnCallback(other.m_pfnCallback),
      m_pUserData(other.m_pUserData),
      m_bAborted(other.m_bAborted) {}

VXFSFolder& VXFSFolder::operator=(const VXFSFolder& other) {
  if (this == &other) return *this;
  VXFSFolder copy(other);
  std::swap(m_pFileSystem, copy.m_pFileSystem);
  std::swap(m_dtLastUpdate, copy.m_dtLastUpdate);
  std::swap(m_strURI, copy.m_strURI);
  std::swap(m_strMediaID, copy.m_strMediaID);
  std::swap(m_strMediaSerial, copy.m_strMediaSerial);
  std::swap(m_dwMediaSerial, copy.m_dwMediaSerial);
  std::swap(m_nDriveType, copy.m_nDriveType);
  std::swap(m_dwAttributes, copy.m_dwAttributes);
  std::swap(m_Files, copy.m_Files);
  std::swap(m_Subfolders, copy.m_Subfolders);
  std::swap(m_OtherEntries, copy.m_OtherEntries);
  std::swap(m_bEntriesRead, copy.m_bEntriesRead);
  std::swap(m_dwListError, copy.m_dwListError);
  std::swap(m_pfnCallback, copy.m_pfnCallback);
  std::swap(m_pUserData, copy.m_pUserData);
  std::swap(m_bAborted, copy.m_bAborted);
  return *this;
}

VXFSFolder::VXFSFolder(VXFSFolder&& other) noexcept
    : CObject(),
      m_pFileSystem(other.m_pFileSystem),
      m_dtLastUpdate(other.m_dtLastUpdate),
      m_strURI(std::move(other.m_strURI)),
      m_strMediaID(std::move(other.m_strMediaID)),
      m_strMediaSerial(std::move(other.m_strMediaSerial)),
      m_dwMediaSerial(other.m_dwMediaSerial),
      m_nDriveType(other.m_nDriveType),
      m_dwAttributes(other.m_dwAttributes),
      m_Files(std::move(other.m_Files)),
      m_Subfolders(std::move(other.m_Subfolders)),
      m_OtherEntries(std::move(other.m_OtherEntries)),
      m_bEntriesRead(other.m_bEntriesRead),
      m_dwListError(other.m_dwListError),
      m_pfnCallback(other.m_pfnCallback),
      m_pUserData(other.m_pUserData),
      m_bAborted(other.m_bAborted) {}

VXFSFolder& VXFSFolder::operator=(VXFSFolder&& other) noexcept {
  if (this == &other) return *this;
  m_pFileSystem = other.m_pFileSystem;
  m_dtLastUpdate = other.m_dtLastUpdate;
  m_strURI = std::move(other.m_strURI);
  m_strMediaID = std::move(other.m_strMediaID);
  m_strMediaSerial = std::move(other.m_strMediaSerial);
  m_dwMediaSerial = other.m_dwMediaSerial;
  m_nDriveType = other.m_nDriveType;
  m_dwAttributes = other.m_dwAttributes;
  m_Files = std::move(other.m_Files);
  m_Subfolders = std::move(other.m_Subfolders);
  m_OtherEntries = std::move(other.m_OtherEntries);
  m_bEntriesRead = other.m_bEntriesRead;
  m_dwListError = other.m_dwListError;
  m_pfnCallback = other.m_pfnCallback;
  m_pUserData = other.m_pUserData;
  m_bAborted = other.m_bAborted;
  return *this;
}

VXFSFolder::~VXFSFolder() {
  m_pfnCallback = nullptr;
  m_pUserData = nullptr;
}

void VXFSFolder::ReadOwnValues() {
  m_nDriveType = 0;
  m_strMediaID.Empty();
  m_strMediaSerial.Empty();
  m_dwMediaSerial = 0;
  if (m_pFileSystem) {
    m_nDriveType = m_pFileSystem->GetDriveTypeW(m_strURI);
    VXFileSystem::SVolumeInfo volume;
    if (m_pFileSystem->GetVolumeInfo(m_strURI, volume)) {
      m_strMediaID = volume.m_strVolumeName;
      m_dwMediaSerial = volume.m_dwSerialNumber;
      m_strMediaSerial = VXFileSystem::FormatVolumeSerialNumber(volume.m_dwSerialNumber);
    }
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (::GetFileAttributesExW(m_strURI.GetString(), GetFileExInfoStandard, &data)) {
    m_dtLastUpdate = COleDateTime(data.ftLastWriteTime);
    m_dwAttributes = data.dwFileAttributes;
  } else {
    m_dtLastUpdate = COleDateTime::GetCurrentTime();
    m_dwAttributes = 0;
  }
}

bool VXFSFolder::Send(ECallbackMsg nMsg, const CObject* pObject, LPCWSTR pszText) {
  return !m_pfnCallback || m_pfnCallback(nMsg, pObject, pszText, m_pUserData);
}

bool VXFSFolder::Load(VXFileSystem* pFileSystem, const CString& strPath) {
  m_pFileSystem = pFileSystem;
  m_pfnCallback = nullptr;
  m_pUserData = nullptr;
  m_bAborted = false;
  m_Files.clear();
  m_Subfolders.clear();
  m_OtherEntries.clear();
  m_bEntriesRead = false;
  m_dwListError = 0;
  m_strURI = strPath;
  VXFileSystem::AppendBackslash(m_strURI);
  ReadOwnValues();
  return true;
}

bool VXFSFolder::Load(VXFileSystem* pFileSystem, const CString& strPath, DWORD dwFlags,
                      const std::vector<CString>& patterns, bool bRegExp, int nMaxDepth, Callback pfnCallback,
                      void* pUserData) {
  m_pfnCallback = pfnCallback;
  m_pUserData = pUserData;
  m_bAborted = false;
  m_Files.clear();
  m_Subfolders.clear();
  m_OtherEntries.clear();
  m_bEntriesRead = false;
  m_dwListError = 0;
  m_pFileSystem = pFileSystem;
  if (m_pfnCallback) m_pfnCallback(LoadStart, nullptr, nullptr, m_pUserData);
  bool result = false;
  {
    const int threads = (dwFlags & LoadRecursive) ? ReadAheadThreads() : 0;
    std::unique_ptr<ReadAhead> readAhead;
    if (threads > 0)
      readAhead = std::make_unique<ReadAhead>(pFileSystem, dwFlags, patterns, bRegExp, nMaxDepth, threads);
    result = LoadInternal(pFileSystem, strPath, dwFlags, patterns, bRegExp, nMaxDepth, 0, pfnCallback, pUserData,
                          nullptr, readAhead.get());
  }  // the readers are stopped before the load ends
  if (m_pfnCallback && m_pfnCallback(LoadEnd, nullptr, nullptr, m_pUserData)) m_bAborted = false;
  return result;
}

bool VXFSFolder::LoadInternal(VXFileSystem* pFileSystem, const CString& strPath, DWORD dwFlags,
                              const std::vector<CString>& patterns, bool bRegExp, int nMaxDepth, int nDepth,
                              Callback pfnCallback, void* pUserData, const FolderChain* pChain,
                              ReadAhead* pReadAhead) {
  try {
    m_pFileSystem = pFileSystem;
    m_pfnCallback = pfnCallback;
    m_pUserData = pUserData;
    m_strURI = strPath;
    VXFileSystem::AppendBackslash(m_strURI);
    if (m_bAborted || (nMaxDepth > 0 && nDepth > nMaxDepth)) return false;
    // A folder already on the path (reached again through a link) is not
    // walked a second time.
    auto onChain = [&](DWORD volume, ULONGLONG index) { return pChain && pChain->Contains(volume, index); };
    std::unique_ptr<Listing> listing;
    if (pReadAhead) {
      listing = pReadAhead->Take(m_strURI, nDepth);
    } else {
      listing = std::make_unique<Listing>();
      ReadAhead::ReadHead(pFileSystem, m_strURI, onChain, *listing);
    }
    if (listing->loop || (listing->known && onChain(listing->volume, listing->index))) return false;
    FolderChain self;
    self.parent = pChain;
    self.volume = listing->volume;
    self.index = listing->index;
    const bool known = listing->known;
    m_nDriveType = listing->values.m_nDriveType;
    m_strMediaID = std::move(listing->values.m_strMediaID);
    m_strMediaSerial = std::move(listing->values.m_strMediaSerial);
    m_dwMediaSerial = listing->values.m_dwMediaSerial;
    m_dtLastUpdate = listing->values.m_dtLastUpdate;
    m_dwAttributes = listing->values.m_dwAttributes;
    if (!Send(FolderLoaded, this, m_strURI.GetString())) {
      m_bAborted = true;
      return false;
    }
    if (!pReadAhead) {
      std::vector<CString> upper = patterns;
      if (!bRegExp)
        for (CString& p : upper) p.MakeUpper();
      ReadAhead::ReadEntries(m_strURI, upper, bRegExp, *listing);
    }
    if (!LoadFiles(dwFlags, patterns, bRegExp, nMaxDepth, nDepth, known ? &self : pChain, *listing, pReadAhead)) {
      m_bAborted = true;
      return false;
    }
    return !m_bAborted;
  } catch (...) {
    return false;
  }
}

bool VXFSFolder::LoadFiles(DWORD dwFlags, const std::vector<CString>& patterns, bool bRegExp, int nMaxDepth,
                           int nDepth, const FolderChain* pChain, Listing& listing, ReadAhead* pReadAhead) {
  if (m_bAborted) return false;
  m_dwListError = listing.error;
  if (!listing.listed) return true;  // missing or unreadable: a folder without entries
  for (const WIN32_FIND_DATAW& data : listing.folders) {
    if (!patterns.empty()) m_OtherEntries.emplace_back(data.cFileName);
    const DWORD a = data.dwFileAttributes;
    if ((a & FILE_ATTRIBUTE_HIDDEN) && (dwFlags & SkipHidden)) continue;
    if ((a & FILE_ATTRIBUTE_READONLY) && (dwFlags & SkipReadOnly)) continue;
    if ((a & FILE_ATTRIBUTE_SYSTEM) && (dwFlags & SkipSystem)) continue;
    if ((a & FILE_ATTRIBUTE_REPARSE_POINT) && (dwFlags & SkipFolderLinks)) continue;
    if (!(dwFlags & LoadRecursive)) continue;
    VXFSFolder sub;
    if (sub.LoadInternal(m_pFileSystem, m_strURI + CString(data.cFileName), dwFlags, patterns, bRegExp, nMaxDepth,
                         nDepth + 1, m_pfnCallback, m_pUserData, pChain, pReadAhead) &&
        !sub.m_bAborted)
      m_Subfolders.push_back(std::move(sub));
    if (m_bAborted) return false;
  }
  if (patterns.empty()) return true;
  m_Files = std::move(listing.files);

  m_bEntriesRead = true;
  if (!bRegExp && patterns.size() == 1 && patterns[0] == u"*.*") {
    for (const VXFSFile& file : m_Files) {
      if (!Send(FileIncluded, &file, file.FullName().GetString())) {
        m_bAborted = true;
        break;
      }
    }
    return !m_bAborted;
  }
  std::vector<VXRegExp> expressions;
  if (bRegExp) {
    for (const CString& p : patterns) {
      VXRegExp re;
      if (re.SetPattern(p.GetString(), false) == VXRegExp::RePatternSet) expressions.push_back(std::move(re));
    }
  }
  std::vector<VXFSFile> kept;
  for (size_t i = 0; i < m_Files.size(); ++i) {
    VXFSFile& file = m_Files[i];
    bool match = false;
    if (bRegExp) {
      const CString name = VXFSFolderRuleName(file.Name());
      for (const VXRegExp& re : expressions)
        if (re.Match(name.GetString()) == VXRegExp::ReMatch) {
          match = true;
          break;
        }
    } else {
      match = listing.kept[i] != 0;
    }
    // Told before it moves: the callback sees the entry as read.
    const bool goOn = Send(match ? FileIncluded : FileExcluded, &file, file.FullName().GetString());
    if (match)
      kept.push_back(std::move(file));
    else
      m_OtherEntries.push_back(file.Name());
    if (!goOn) {
      m_bAborted = true;
      break;
    }
  }
  m_Files = std::move(kept);
  if (m_bAborted) m_bEntriesRead = false;  // the names after the stop were not taken
  return !m_bAborted;
}

bool VXFSFolder::MatchPattern(const char16_t* t, const char16_t* p) {
  while (*t) {
    if (*p == u'*') {
      if (MatchPattern(t, p + 1)) return true;
      ++t;  // the star takes this character
      continue;
    }
    if (*p == 0 || (*p != u'?' && *p != *t)) return false;
    ++t;
    ++p;
  }
  return *p == 0 || (p[0] == u'*' && p[1] == 0);
}

void VXFSFolder::RecurseAddFiles(std::vector<VXFSFile>& files) const {
  files.insert(files.end(), m_Files.begin(), m_Files.end());
  for (const VXFSFolder& sub : m_Subfolders) sub.RecurseAddFiles(files);
}

bool VXFSFolder::Files(std::vector<VXFSFile>& files, bool bRecursive, bool bSorted) const {
  if (bRecursive) {
    files.clear();
    RecurseAddFiles(files);
  } else {
    files = m_Files;
  }
  if (bSorted) std::sort(files.begin(), files.end());
  return true;
}

bool VXFSFolder::Subfolders(std::vector<VXFSFolder>& folders) const {
  for (const VXFSFolder& sub : m_Subfolders) {
    folders.push_back(sub);
    sub.Subfolders(folders);
  }
  return true;
}

void VXFSFolder::GetFileCount(UINT& nCount, bool bRecursive) const {
  nCount = static_cast<UINT>(m_Files.size());
  if (bRecursive)
    for (const VXFSFolder& sub : m_Subfolders) {
      UINT n = 0;
      sub.GetFileCount(n, true);
      nCount += n;
    }
}

void VXFSFolder::GetTotalSize(ULONGLONG& nSize, bool bRecursive) const {
  nSize = 0;
  for (const VXFSFile& f : m_Files) nSize += f.Size();
  if (bRecursive)
    for (const VXFSFolder& sub : m_Subfolders) {
      ULONGLONG n = 0;
      sub.GetTotalSize(n, true);
      nSize += n;
    }
}

CString VXFSFolder::Name() const {
  CString uri = m_strURI;
  VXFileSystem::RemoveBackslash(uri);
  const int last = uri.ReverseFind(u'\\');
  if (last < 2) return CString();
  return uri.Mid(last + 1);
}

CString VXFSFolder::ParentURI() const {
  CString uri = m_strURI;
  VXFileSystem::RemoveBackslash(uri);
  const int last = uri.ReverseFind(u'\\');
  if (last < 2) return CString();
  return uri.Left(last) + u"\\";
}
