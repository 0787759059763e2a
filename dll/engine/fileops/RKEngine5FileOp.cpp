// The engine's file operations: files renamed, deleted, copied and moved on
// disk and in the catalogue in one call, their buddy files and XMP sidecars
// along; the disk step comes first and a failed catalogue step undoes it.
// The caller follows and steers them through its file-operation interface.
#include "engine/fileops/RKEngine5FileOp.h"
#include "engine/fileops/RKEngine5FileOpSteps.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/files/RKEngineVolumes.h"
#include "engine/history/RKFileHistory.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "sq/RKSQLite.h"
#include "win32/Afx.h"
#include "win32/FileApi.h"
#include "win32/FolderNameScope.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace {

constexpr const char16_t* kFileOpSource = u"RKEngine5FileOp";
constexpr DWORD kFileOpSuccess = rk::kEngineSuccess;
constexpr DWORD kFileOpFailed = rk::kEngineFailed;
constexpr DWORD kFileOpCancelled = 10010;
constexpr DWORD kFileOpReadOnly = rk::kEngineReadOnly;
constexpr int kFileOpOptFolderUpdate = 70;
constexpr int kFileOpOptBuddies = 220;
// Bits of a format's user word that send its XMP to a sidecar anyway.
constexpr DWORD kFileOpSidecarUser = 0x10 | 0x20;
// Flags of the operations.
constexpr UINT kFileOpFlagReplace = 0x8;
constexpr UINT kFileOpFlagSidecarOverwrite = 0x4000;
constexpr ULONG kFileOpCopyHistory = 0x200;
constexpr UINT kFileOpProgressGroup = 300;
constexpr ULONGLONG kFileOpProgressEveryMs = 1000;
// The delete commits after this many files and begins anew.
constexpr int kFileOpDeleteCommitAfter = 10;
constexpr UINT kFileOpEventGroup = 10000;
constexpr UINT kFileOpEventAdded = 200;
constexpr UINT kFileOpEventMoved = 203;
constexpr UINT kFileOpEventRemoved = 205;
// The turns of a move whose renames the worker makes in one run.
constexpr size_t kFileOpTurnsAhead = 8;

using Engine = CRKEngine5;
using UI = CRKEngine5::CRKEngine5FileOpUI;
using Entry = CRKEngine5::SFileOpProtocolEntry;

CString FileOpPath(const CRKURI& location) { return CString(location.WindowsPath().c_str()); }

bool FileOpSamePath(const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }

struct FileOpNoCaseLess {
  bool operator()(const CString& a, const CString& b) const { return a.CompareNoCase(b) < 0; }
};

bool FileOpBuddiesAlong(Engine& engine) {
  const VXProperty* option = engine.VXPGetProperty(kFileOpOptBuddies);
  return !option || option->GetBool();
}

// Buddies of buddies always; with option 220 the sidecar only where the format keeps its XMP there.
UINT FileOpBuddyMode(Engine& engine) {
  return FileOpBuddiesAlong(engine)
             ? CRKRelationManager::eBuddyRecursive | CRKRelationManager::eBuddySidecarIfSeparate
             : CRKRelationManager::eBuddyRecursive;
}

}  // namespace

// With option 70 at 1, the folder's relations are computed again in the background.
void rk::FileOpQueueFolder(CRKEngine5& engine, UINT folder) {
  if (folder == 0) return;
  const VXProperty* option = engine.VXPGetProperty(kFileOpOptFolderUpdate);
  if (option && option->GetInt() != 1) return;
  CRKEngineUpdateQueue::SEntry entry(folder, CRKEngineUpdateQueue::eRelMan);
  engine.UpdateQueue().AddEntry(entry);
}

void rk::FileOpRecord(CRKEngine5::CRKEngine5FileOpProtocol* protocol, CRKEngine5::EFileOpEntryType kind, UINT id,
                      const CRKURI& source, const CRKURI& target, std::vector<UINT> ids) {
  if (!protocol) return;
  Entry entry;
  entry.kind = kind;
  entry.id = id;
  entry.ids = std::move(ids);
  entry.source = source;
  entry.target = target;
  protocol->Add(std::move(entry));
}

// A new name names a file in the folder at hand, never one elsewhere.
bool rk::FileOpIsPlainName(const CString& name) {
  if (name.IsEmpty() || name == u"." || name == u"..") return false;
  return name.Find(u'\\') < 0 && name.Find(u'/') < 0 && name.Find(u':') < 0;
}

namespace {

using rk::FileOpQueueFolder;
using rk::FileOpRecord;
using rk::FileOpIsPlainName;

bool FileOpIsFileItself(const SBuddy& buddy, UINT file, const CString& path) {
  return (buddy.Oid != 0 && buddy.Oid == file) || FileOpSamePath(FileOpPath(buddy.Location), path);
}

// A path's folder (with its backslash), name and extension from one split,
// where a file's step needs more than one of them.
struct SFileOpPathParts {
  CString folder, name, ext;
  CString NameExt() const { return name + ext; }
};

SFileOpPathParts FileOpSplit(const CString& path) {
  SFileOpPathParts parts;
  CString drive, dir;
  VXFileSystem::FileSplit(path, &drive, &dir, &parts.name, &parts.ext);
  parts.folder = drive + dir;
  VXFileSystem::AppendBackslash(parts.folder);
  return parts;
}

// Where a buddy goes: beside the file's target, in the sub-folder it has
// beside the file's source, its name taking the file's new name.
CString FileOpBuddyTarget(const SBuddy& buddy, const CString& buddyPath, const SFileOpPathParts& sourceParts,
                          const SFileOpPathParts& targetParts, CString& buddySourceFolder) {
  CString folder = targetParts.folder, relative;
  buddySourceFolder = VXFileSystem::GetPathFromFileName(buddyPath);
  // A buddy beside the file has no relative path to add.
  if (buddySourceFolder != sourceParts.folder &&
      VXFileSystem::GetRelativePathName(sourceParts.folder, buddySourceFolder, relative) && !relative.IsEmpty()) {
    folder += relative;
    VXFileSystem::AppendBackslash(folder);
  }
  CString name(buddy.Location.FileName().c_str());
  if (sourceParts.name != targetParts.name) name.Replace(sourceParts.name.GetString(), targetParts.name.GetString());
  return folder + name;
}

// The frame every operation runs in: its method tracker, the refusal of a
// read-only database, the folder monitor and the update queue held off, and
// the guard that turns exceptions into result codes.
template <typename Body>
DWORD FileOpFrame(Engine& engine, const char16_t* method, int line, bool holdMonitor, Body body) {
  CTZLLogfile* log = engine.Log();
  CTZLogfileMethodTracker tracker(log, 10, method, line, kFileOpSource);
  if (engine.IsReadOnly()) return kFileOpReadOnly;
  // The store's load may still be writing the tool's tag list: waited for
  // inside the operation's transaction (the buddies and sidecars ask it which
  // formats take metadata), the load would wait for that lock in turn.
  engine.AwaitMetabase();
  std::optional<VXFileSystem::VXFSMonitorDisabler> monitor;
  if (holdMonitor) monitor.emplace(engine.FileSystem(), false);
  CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler queue(&engine.UpdateQueue(), true, false);
  const DWORD result = rk::EngineGuard(log, line, body);
  if (result != kFileOpSuccess) log->AddWarning(result, 5, line, kFileOpSource);
  return result;
}

// A step's progress, no more than once a second unless the percentage moves.
class FileOpProgress {
 public:
  FileOpProgress(UI* ui, SEventID id) : m_ui(ui) { m_event.ID() = id; }
  void Report(int percent, UINT file, const CString& source, const CString& target, bool always) {
    if (!m_ui) return;
    const ULONGLONG now = ::GetTickCount64();
    if (!always && percent == m_lastPercent && now - m_lastTick <= kFileOpProgressEveryMs) return;
    m_lastPercent = percent;
    m_lastTick = now;
    m_event.Data1() = file;
    m_event.String1() = source;
    m_event.String2() = target;
    m_ui->BatchProgress(percent, &m_event);
  }

 private:
  UI* m_ui;
  VXEvent m_event;
  int m_lastPercent = -1;
  ULONGLONG m_lastTick = 0;
};

}  // namespace

// ---- moves to another volume

namespace {
thread_local rk::FileOpVolumeMoves* t_fileOpVolumeMoves = nullptr;
std::atomic<void (*)(rk::EFileOpVolumeStep)> g_fileOpVolumeStepHook{nullptr};
}  // namespace

void rk::SetFileOpVolumeStepHookForTesting(void (*hook)(EFileOpVolumeStep)) { g_fileOpVolumeStepHook.store(hook); }

void rk::FileOpVolumeStepReached(EFileOpVolumeStep step) {
  if (auto* hook = g_fileOpVolumeStepHook.load(std::memory_order_relaxed)) hook(step);
}

rk::FileOpVolumeMoves::FileOpVolumeMoves() : m_outer(std::exchange(t_fileOpVolumeMoves, this)) {}

rk::FileOpVolumeMoves::~FileOpVolumeMoves() {
  t_fileOpVolumeMoves = m_outer;
  // Not settled (an exception passed): what the catalogue holds is unknown,
  // so both copies stay.
}

rk::FileOpVolumeMoves* rk::FileOpVolumeMoves::Current() { return t_fileOpVolumeMoves; }

bool rk::FileOpVolumeMoves::Move(const CString& source, const CString& target) {
  if (::MoveFileExW(source, target, 0)) {
    Renamed(source, target);
    return true;
  }
  if (::GetLastError() != ERROR_NOT_SAME_DEVICE) return false;
  // A link is made anew by the layer's own move; a file is copied.
  const DWORD attributes = ::GetFileAttributesW(source);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return ::MoveFileExW(source, target, MOVEFILE_COPY_ALLOWED) != FALSE;
  if (!::CopyFileUnflushed(source, target, TRUE)) return false;
  m_moves.push_back(SMove{source, target});
  FileOpVolumeStepReached(EFileOpVolumeStep::eCopied);
  return true;
}

void rk::FileOpVolumeMoves::Renamed(const CString& source, const CString& target) {
  m_renamed.push_back(SMove{source, target});
}

void rk::FileOpVolumeMoves::Undo(const CString& source, const CString& target) {
  const auto found = std::find_if(m_moves.begin(), m_moves.end(), [&](const SMove& move) {
    return FileOpSamePath(move.source, source) && FileOpSamePath(move.target, target);
  });
  if (found == m_moves.end()) {
    const auto renamed = std::find_if(m_renamed.rbegin(), m_renamed.rend(), [&](const SMove& move) {
      return FileOpSamePath(move.source, source) && FileOpSamePath(move.target, target);
    });
    if (renamed != m_renamed.rend()) m_renamed.erase(std::next(renamed).base());
    ::MoveFileExW(target, source, MOVEFILE_COPY_ALLOWED);
    return;
  }
  ::DeleteFileW(target);
  m_moves.erase(found);
}

bool rk::FileOpVolumeMoves::Leaving(const CString& source) const {
  return std::any_of(m_moves.begin(), m_moves.end(),
                     [&](const SMove& move) { return FileOpSamePath(move.source, source); });
}

bool rk::FileOpVolumeMoves::FlushCopies() {
  std::set<CString, FileOpNoCaseLess> folders;
  for (const SMove& move : m_moves) folders.insert(VXFileSystem::GetPathFromFileName(move.target));
  // One flush of a volume covers every folder on it; a folder on a volume
  // flushed already costs little more.
  bool flushed = true;
  for (const CString& folder : folders) flushed = ::FlushFileSystemOf(folder) && flushed;
  return flushed;
}

void rk::FileOpVolumeMoves::RemoveSources() {
  std::set<CString, FileOpNoCaseLess> folders;
  for (const SMove& move : m_moves) {
    // The copy is recorded: a read-only source goes as well.
    ::SetFileAttributesW(move.source, FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(move.source);
    FileOpVolumeStepReached(EFileOpVolumeStep::eSourceRemoved);
    folders.insert(VXFileSystem::GetPathFromFileName(move.source));
  }
  for (const CString& folder : folders) ::FlushFolder(folder);
  m_moves.clear();
}

void rk::FileOpVolumeMoves::RemoveCopies() {
  for (const SMove& move : m_moves) ::DeleteFileW(move.target);
  m_moves.clear();
}

void rk::FileOpVolumeMoves::UndoRenames() {
  for (auto move = m_renamed.rbegin(); move != m_renamed.rend(); ++move) ::MoveFileExW(move->target, move->source, 0);
  m_renamed.clear();
}

void rk::FileOpVolumeMoves::Copied(const CString& target) { m_copied.push_back(target); }

void rk::FileOpVolumeMoves::Committed() {
  m_renamed.clear();
  m_copied.clear();
}

void rk::FileOpVolumeMoves::RemoveFileCopies() {
  for (auto copy = m_copied.rbegin(); copy != m_copied.rend(); ++copy) VXFileSystem::DeleteFileW(*copy, false);
  m_copied.clear();
}

namespace {

// Moves a file for the operation: through its volume moves when the target
// is free, else (a target to replace) by the file-system layer's own move.
bool FileOpMoveOnDisk(const CString& source, const CString& target, bool free) {
  rk::FileOpVolumeMoves* moves = rk::FileOpVolumeMoves::Current();
  if (moves && free) return moves->Move(source, target);
  return VXFileSystem::MoveFileW(source, target, free);
}

// A copy the operation made on disk, to be taken back with its catalogue's part.
void FileOpNoteCopy(const CString& target) {
  if (rk::FileOpVolumeMoves* moves = rk::FileOpVolumeMoves::Current()) moves->Copied(target);
}

// Takes back a move FileOpMoveOnDisk made.
void FileOpUndoMove(const CString& source, const CString& target) {
  if (rk::FileOpVolumeMoves* moves = rk::FileOpVolumeMoves::Current())
    moves->Undo(source, target);
  else
    VXFileSystem::MoveFileW(target, source, false);
}

// The renames of one file's turn of a move (the file, then the buddies that
// go beside it), each as FileOpVolumeMoves::Move renames on one volume. A
// worker thread of the operation runs them while the calling thread records
// the file before in the catalogue; the catalogue's steps touch no disk, so
// the order of what reaches the disk stays that of one file after another.
struct SFileOpRename {
  enum EState { eNotTried, eRenamed, eFailed };
  CString source;
  CString target;
  EState state = eNotTried;
  DWORD error = 0;
  // A buddy's folder at its source and its target's parts, as its turn's step makes them.
  CString sourceFolder;
  SFileOpPathParts targetParts;
};

// The renames of one turn of a move and more, in their order. In a turn the
// file's own rename comes first: when it fails its buddies are not tried, as
// its turn ends there; a buddy that fails leaves the others to go. A rename
// that meets another volume stays not tried, and so does everything after it
// (as after an exception): the calling thread makes those in their turns.
using SFileOpTurnRenames = std::vector<SFileOpRename>;

void FileOpRunRenames(std::vector<SFileOpTurnRenames>& turns) {
  bool stopped = false;
  for (SFileOpTurnRenames& renames : turns) {
    for (size_t i = 0; i < renames.size() && !stopped; ++i) {
      SFileOpRename& rename = renames[i];
      try {
        if (::MoveFileExW(rename.source, rename.target, 0)) {
          rename.state = SFileOpRename::eRenamed;
          continue;
        }
      } catch (...) {
        stopped = true;
        break;
      }
      rename.error = ::GetLastError();
      if (rename.error == ERROR_NOT_SAME_DEVICE) {
        stopped = true;
        break;
      }
      rename.state = SFileOpRename::eFailed;
      if (i == 0) break;
    }
  }
}

// The operation's worker: the renames of a few turns at a time, started by
// Start and collected by Wait, on a thread with a folder-name scope of its own. The
// two threads hand the renames over through one state word, each waiting
// on it only while the other has its turn.
class FileOpRenamesAhead {
 public:
  FileOpRenamesAhead() = default;
  FileOpRenamesAhead(const FileOpRenamesAhead&) = delete;
  FileOpRenamesAhead& operator=(const FileOpRenamesAhead&) = delete;
  ~FileOpRenamesAhead() {
    if (!m_thread.joinable()) return;
    // A turn under way ends first: its end must not overwrite the quit.
    if (Outstanding()) Wait();
    m_state.store(eQuit, std::memory_order_release);
    m_state.notify_one();
    m_thread.join();
  }

  // None may be under way. Without a thread the renames run here.
  void Start(std::vector<SFileOpTurnRenames> turns) {
    m_turns = std::move(turns);
    m_state.store(eGiven, std::memory_order_release);
    if (m_thread.joinable()) {
      m_state.notify_one();
      return;
    }
    try {
      m_thread = std::thread([this] { Work(); });
    } catch (...) {
      FileOpRunRenames(m_turns);
      m_state.store(eDone, std::memory_order_release);
    }
  }

  // Whether renames were started and not yet collected.
  bool Outstanding() const { return m_state.load(std::memory_order_acquire) != eIdle; }

  std::vector<SFileOpTurnRenames> Wait() {
    for (int state; (state = m_state.load(std::memory_order_acquire)) == eGiven;) m_state.wait(state);
    m_state.store(eIdle, std::memory_order_relaxed);
    return std::move(m_turns);
  }

 private:
  enum : int { eIdle, eGiven, eDone, eQuit };

  void Work() {
    plat::FolderNameScope names;
    for (;;) {
      int state;
      while ((state = m_state.load(std::memory_order_acquire)) != eGiven && state != eQuit) m_state.wait(state);
      if (state == eQuit) return;
      FileOpRunRenames(m_turns);
      m_state.store(eDone, std::memory_order_release);
      m_state.notify_one();
    }
  }

  std::vector<SFileOpTurnRenames> m_turns;  // the worker's between Start and the end of its run
  std::atomic<int> m_state{eIdle};
  std::thread m_thread;
};

}  // namespace

bool rk::FileOpCommitWithMoves(CSQLiteTransaction& transaction, FileOpVolumeMoves& moves) {
  moves.FlushCopies();
  FileOpVolumeStepReached(EFileOpVolumeStep::eCommitting);
  // A transaction that never began left each step to commit on its own.
  const bool committed = !transaction.IsOpen() || transaction.Commit();
  if (committed) FileOpVolumeStepReached(EFileOpVolumeStep::eCommitted);
  if (committed)
    moves.RemoveSources();
  else
    moves.RemoveCopies();
  return committed;
}

bool rk::FileOpWriteAndCommit(FileOpJournal& journal) {
  bool committed = false;
  if (!journal.m_failed) {
    if (journal.Close() && journal.m_slice.Write() == kFileOpSuccess)
      committed = FileOpCommitWithMoves(journal.m_transaction, journal.m_moves);
    else
      journal.m_transaction.Rollback();
  }
  if (committed) {
    journal.m_moves.Committed();
    journal.Finish();
    return true;
  }
  journal.m_failed = true;
  // The catalogue holds none of it: the disk goes back to what it names.
  journal.m_moves.RemoveCopies();
  journal.m_moves.UndoRenames();
  journal.m_moves.RemoveFileCopies();
  journal.m_engine.Log()->AddError(kFileOpFailed,
                                   u"The file operation's catalogue part could not be stored: the files it moved "
                                   u"since its last commit went back, the copies it made were removed.",
                                   __LINE__, kFileOpSource);
  return false;
}

// ---- helpers

bool rk::IsSidecarStillUsed(CRKEngine5& engine, const CString& path) {
  CString pattern = path;
  VXFileSystem::RemoveExtension(pattern);
  pattern += u".*";
  const CString folder = VXFileSystem::GetPathFromFileName(path);
  const bool honourOptions = FileOpBuddiesAlong(engine);
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  struct Closer {
    HANDLE handle;
    ~Closer() { ::FindClose(handle); }
  } closer{find};
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const CString other = folder + data.cFileName;
    if (FileOpSamePath(other, path)) continue;
    // A file the operation has moved away, waiting only for its removal.
    if (const rk::FileOpVolumeMoves* moves = rk::FileOpVolumeMoves::Current(); moves && moves->Leaving(other))
      continue;
    if (!honourOptions) return true;
    SVXPIMetadataInfo::SOptions options;
    engine.GetMDOptions(VXFileSystem::GetExtFromFileName(other), options);
    // A format that writes its XMP into itself has no use for the sidecar.
    if (options.WriteXMP() && (options.User & kFileOpSidecarUser) == 0) continue;
    return true;
  } while (::FindNextFileW(find, &data));
  return false;
}

bool rk::ReplaceBaseNameInBuddyPath(const CString& path, const CString& oldBase, const CString& newBase,
                                    CString& out) {
  CString drive, dir, name, ext;
  VXFileSystem::FileSplit(path, &drive, &dir, &name, &ext);
  out = drive + dir;
  VXFileSystem::AppendBackslash(out);
  bool found = false;
  if (!oldBase.IsEmpty()) {
    CString upperName = name, upperBase = oldBase;
    upperName.MakeUpper();
    upperBase.MakeUpper();
    const int at = upperName.Find(upperBase.GetString());
    if (at >= 0) {
      name = name.Left(at) + newBase + name.Mid(at + oldBase.GetLength());
      found = true;
    }
  }
  out += name + ext;
  return found;
}

// ---- the protocol

CRKEngine5::CRKEngine5FileOpProtocol::CRKEngine5FileOpProtocol(CRKEngine5FileOpProtocol&& other) noexcept
    : m_entries(std::exchange(other.m_entries, {})) {}

CRKEngine5::CRKEngine5FileOpProtocol& CRKEngine5::CRKEngine5FileOpProtocol::operator=(
    CRKEngine5FileOpProtocol&& other) noexcept {
  if (this != &other) m_entries = std::exchange(other.m_entries, {});
  return *this;
}

CRKEngine5::CRKEngine5FileOpProtocol::~CRKEngine5FileOpProtocol() = default;

void CRKEngine5::CRKEngine5FileOpProtocol::GetOids(std::vector<UINT>& out, UINT what) const {
  out.clear();
  CBitVector ids;
  for (const SFileOpProtocolEntry& entry : m_entries) {
    if ((what & 0x1) && entry.id != 0) ids.Set(entry.id);
    if (what & 0x2)
      for (UINT id : entry.ids) ids.Set(id);
  }
  ids.Convert(out);
}

// ---- the interface and its batch scope

CRKEngine5::CRKEngine5FileOpUI::CRKEngine5FileOpUI(CRKEngine5* engine) : m_engine(engine) {}

CRKEngine5::CRKEngine5FileOpUI::~CRKEngine5FileOpUI() = default;

void CRKEngine5::CRKEngine5FileOpUI::BatchBegin(EFileOpBatchType type) {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->Log() : nullptr, 10,
                                  u"CRKEngine5::CRKEngine5FileOpUI::BatchBegin", __LINE__, kFileOpSource);
  m_type = type;
  m_aborted = false;
}

void CRKEngine5::CRKEngine5FileOpUI::BatchEnd() {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->Log() : nullptr, 10, u"CRKEngine5::CRKEngine5FileOpUI::BatchEnd",
                                  __LINE__, kFileOpSource);
  m_type = eFileOpBatchNone;
}

void CRKEngine5::CRKEngine5FileOpUI::BatchSetType(EFileOpBatchType type) { m_type = type; }

void CRKEngine5::CRKEngine5FileOpUI::BatchProgress(int /*percent*/, const VXEvent* /*event*/) {}

CRKEngine5::CRKEngine5FileOpUI::CRKEngine5FileOpUIBatch::CRKEngine5FileOpUIBatch(CRKEngine5* engine,
                                                                                 CRKEngine5FileOpUI* ui,
                                                                                 EFileOpBatchType type)
    : m_engine(engine), m_ui(ui), m_type(type) {}

CRKEngine5::CRKEngine5FileOpUI::CRKEngine5FileOpUIBatch::~CRKEngine5FileOpUIBatch() {
  CRKEngine5FileOpUIBatch::BatchEnd();
}

void CRKEngine5::CRKEngine5FileOpUI::CRKEngine5FileOpUIBatch::BatchBegin() {
  if (m_begun) return;
  m_begun = true;
  if (m_engine) {
    // A queue that someone else holds off stays off when the batch ends.
    m_queueWasEnabled = m_engine->UpdateQueue().IsEnableSet();
    m_engine->UpdateQueue().Enable(false);
  }
  if (m_ui) m_ui->BatchBegin(m_type);
}

void CRKEngine5::CRKEngine5FileOpUI::CRKEngine5FileOpUIBatch::BatchEnd() {
  if (!m_begun) return;
  m_begun = false;
  if (m_engine && m_queueWasEnabled) m_engine->UpdateQueue().Enable(true);
  if (m_ui) m_ui->BatchEnd();
  m_ui = nullptr;
}

// ---- rename

DWORD CRKEngine5::FileOpRenameFile(UINT file, const CString& newName, CRKEngine5FileOpUI* ui, __int64 /*callerValue*/,
                                   UINT flags, CRKEngine5FileOpProtocol* protocol) {
  return FileOpFrame(*this, u"CRKEngine5::FileOpRenameFile", __LINE__, true, [&]() -> DWORD {
    if (!ui) return kFileOpFailed;
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::FileOpRenameFile", __LINE__);
    // Nothing is touched on disk without the transaction that keeps the catalogue in step.
    if (!transaction.BeginTrans()) return kFileOpFailed;
    CRKURI oldLocation;
    DWORD result = m_catalog->GetFileURI(file, oldLocation);
    if (result != kFileOpSuccess) return result;
    if (!IsFileOnline(file)) return kFileOpSuccess;
    result = [&]() -> DWORD {
      std::vector<SBuddy> buddies;
      RelationManager().GetBuddyFiles(file, buddies, FileOpBuddyMode(*this));
      if (!FileOpIsPlainName(newName)) {
        ui->ReportError(UI::eErrorRenameFile, ERROR_INVALID_NAME, file, newName, 0, nullptr);
        return eFileOpRenameFailed;
      }
      const CString oldPath = FileOpPath(oldLocation);
      const CString newPath = VXFileSystem::GetPathFromFileName(oldPath) + newName;
      if (VXFileSystem::FileExistsStatic(newPath) && !FileOpSamePath(oldPath, newPath)) {
        ui->ReportError(UI::eErrorRenameConflict, ::GetLastError(), file, newName, 0, nullptr);
        return eFileOpNameTaken;
      }
      const CString oldBase = VXFileSystem::GetNameFromFileName(oldPath);
      CString newBase = newName;
      VXFileSystem::RemoveExtension(newBase);
      const bool baseChanges = oldBase.Compare(newBase) != 0;
      std::vector<const SBuddy*> along;
      if (!buddies.empty() && baseChanges) {
        std::vector<CString> newBuddyPaths;
        for (const SBuddy& buddy : buddies) {
          if (FileOpIsFileItself(buddy, file, oldPath)) continue;
          const CString buddyPath = FileOpPath(buddy.Location);
          CString buddyNew;
          if (!rk::ReplaceBaseNameInBuddyPath(buddyPath, oldBase, newBase, buddyNew)) {
            ui->ReportError(UI::eErrorRenameConflict, ::GetLastError(), file, newName, 0, nullptr);
            return eFileOpBuddyNotRenamed;
          }
          // A buddy's own name in another case is not taken by another file.
          const bool taken = VXFileSystem::FileExistsStatic(buddyNew) && !FileOpSamePath(buddyNew, buddyPath);
          if (taken && !(buddy.Sidecar && (flags & kFileOpFlagSidecarOverwrite))) {
            ui->ReportError(UI::eErrorRenameConflict, ::GetLastError(), 0, buddyPath, 0, buddyNew);
            return eFileOpBuddyNotRenamed;
          }
          newBuddyPaths.push_back(buddyNew);
          along.push_back(&buddy);
        }
        for (size_t i = 0; i < newBuddyPaths.size(); ++i)
          for (size_t j = i + 1; j < newBuddyPaths.size(); ++j)
            if (FileOpSamePath(newBuddyPaths[i], newBuddyPaths[j])) {
              ui->ReportError(UI::eErrorRenameConflict, ::GetLastError(), file, newName, 0, nullptr);
              return eFileOpBuddyNamesClash;
            }
      }

      if (!VXFileSystem::RenameFile(oldPath, newPath, false)) {
        ui->ReportError(UI::eErrorRenameFile, ::GetLastError(), file, newName, 0, nullptr);
        return eFileOpRenameFailed;
      }
      const DWORD renamed = RenameFile(file, newName.str(), true);
      if (renamed != kFileOpSuccess) {
        VXFileSystem::RenameFile(newPath, oldPath, false);
        return renamed;
      }

      for (const SBuddy* buddy : along) {
        const CString buddyPath = FileOpPath(buddy->Location);
        CString buddyNew;
        rk::ReplaceBaseNameInBuddyPath(buddyPath, oldBase, newBase, buddyNew);
        const CString buddyNewName = VXFileSystem::GetNameExtFromFileName(buddyNew);
        const CRKURI target(buddyNew, false);
        const bool shared =
            buddy->Sidecar && rk::IsSidecarStillUsed(*this, buddyPath) && !FileOpSamePath(oldPath, newPath);
        if (shared) {
          // Another file still needs the sidecar: the renamed file gets a copy of it.
          if (VXFileSystem::FileExistsStatic(buddyNew)) VXFileSystem::DeleteFileW(buddyNew, true);
          if (!VXFileSystem::CopyFileW(buddyPath, buddyNew, false, false)) continue;
          UINT copyId = 0;
          if (buddy->Oid != 0 &&
              CopyFileW(buddy->Oid, GetFileFolder(buddy->Oid), copyId, buddyNewName, kFileOpCopyHistory) !=
                  kFileOpSuccess) {
            VXFileSystem::DeleteFileW(buddyNew, false);
            continue;
          }
          FileOpRecord(protocol, eFileOpEntryBuddyCopied, buddy->Oid, buddy->Location, target,
                       copyId ? std::vector<UINT>{copyId} : std::vector<UINT>{});
          continue;
        }
        if (FileOpSamePath(buddyNew, buddyPath)) continue;
        if (VXFileSystem::FileExistsStatic(buddyNew) && !VXFileSystem::DeleteFileW(buddyNew, true)) continue;
        if (!VXFileSystem::RenameFile(buddyPath, buddyNew, false)) continue;
        if (buddy->Oid != 0 && RenameFile(buddy->Oid, buddyNewName.str(), false) != kFileOpSuccess) {
          VXFileSystem::RenameFile(buddyNew, buddyPath, false);
          continue;
        }
        // A buddy of another base name has a sidecar of its own, which goes along.
        if (!buddy->Sidecar && VXFileSystem::GetNameFromFileName(buddyPath).CompareNoCase(oldBase) != 0) {
          CString ownSidecar = buddyPath, ownSidecarNew = buddyNew;
          VXFileSystem::AppendExtension(ownSidecar, u".xmp");
          VXFileSystem::AppendExtension(ownSidecarNew, u".xmp");
          if (VXFileSystem::FileExistsStatic(ownSidecar) &&
              VXFileSystem::RenameFile(ownSidecar, ownSidecarNew, false))
            FileOpRecord(protocol, eFileOpEntryBuddyRenamed, 0, CRKURI(ownSidecar, false),
                         CRKURI(ownSidecarNew, false));
        }
        FileOpRecord(protocol, eFileOpEntryBuddyRenamed, buddy->Oid, buddy->Location, target);
      }
      FileOpRecord(protocol, eFileOpEntryFileRenamed, file, oldLocation, CRKURI(newPath, false));
      FileOpQueueFolder(*this, GetFileFolder(file));
      return kFileOpSuccess;
    }();
    transaction.Commit();
    return result;
  });
}

// ---- delete

DWORD CRKEngine5::FileOpDeleteFile(const std::vector<UINT>& files, CRKEngine5FileOpUI* ui, __int64 /*callerValue*/,
                                   UINT /*flags*/, CRKEngine5FileOpProtocol* protocol) {
  return FileOpFrame(*this, u"CRKEngine5::FileOpDeleteFile", __LINE__, true, [&]() -> DWORD {
    if (!ui) return kFileOpFailed;
    if (ui->IsFlagSet(UI::eAnswerForAll)) {
      if (ui->IsFlagSet(UI::eAnswerNo)) return kFileOpCancelled;
    } else {
      const bool yes = files.size() == 1 ? ui->ConfirmDeleteFile(files[0], nullptr, 0) : ui->ConfirmDeleteFiles(files, 0);
      if (!yes || ui->IsFlagSet(UI::eAnswerNo)) return kFileOpCancelled;
    }
    FileOpProgress progress(ui, SEventID{kFileOpProgressGroup, 0});
    CRKEngine5FileOpUI::CRKEngine5FileOpUIBatch batch(this, ui, eFileOpBatchDeleteFiles);
    if (files.size() > 1) batch.BatchBegin();
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::FileOpDeleteFile", __LINE__);
    if (!transaction.BeginTrans()) return kFileOpFailed;
    const CBitVector given(files);
    std::vector<UINT> removed;
    std::set<UINT> folders;
    std::vector<SBuddy> deferred;
    DWORD result = kFileOpSuccess;
    // Deletes a buddy to the recycle bin, and from the catalogue when it is there.
    auto deleteBuddy = [&](UINT id, const CRKURI& location) {
      const CString path = FileOpPath(location);
      if (!VXFileSystem::DeleteFileW(path, true)) {
        ui->ReportError(UI::eErrorDeleteFile, ::GetLastError(), id, path, 0, nullptr);
        return;
      }
      if (id != 0) {
        RemoveFile(id, true, false);
        removed.push_back(id);
      }
      FileOpRecord(protocol, eFileOpEntryBuddyDeleted, id, location, CRKURI());
    };
    int done = 0, sinceCommit = 0;
    const int count = static_cast<int>(files.size());
    for (UINT file : files) {
      if (ui->Aborted()) break;
      CString path;
      [&] {
        if (!IsFileOnline(file)) return;
        CRKURI location;
        result = m_catalog->GetFileURI(file, location);
        if (result != kFileOpSuccess) return;
        std::vector<SBuddy> buddies;
        RelationManager().GetBuddyFiles(file, buddies, FileOpBuddyMode(*this));
        path = FileOpPath(location);
        const DWORD attributes = ::GetFileAttributesW(path);
        if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) {
          if (!ui->IsFlagSet(UI::eAnswerForAll) &&
              !ui->ConfirmDeleteProtectedFile(file, attributes, nullptr, UI::eAnswerForAll)) {
            result = kFileOpCancelled;
            return;
          }
          if (ui->IsFlagSet(UI::eAnswerNo)) return;
        }
        if (!VXFileSystem::DeleteFileW(path, true)) {
          ui->ReportError(UI::eErrorDeleteFile, ::GetLastError(), file, nullptr, 0, nullptr);
          return;
        }
        folders.insert(GetFileFolder(file));
        RemoveFile(file, true, false);
        removed.push_back(file);
        for (const SBuddy& buddy : buddies) {
          if (FileOpIsFileItself(buddy, file, path)) continue;
          if (buddy.Oid != 0 && given.Test(buddy.Oid)) continue;  // deleted in its own turn
          if (buddy.Sidecar) {
            // Another of the files may still need it: decided after all of them.
            if (std::none_of(deferred.begin(), deferred.end(), [&](const SBuddy& held) {
                  return FileOpSamePath(FileOpPath(held.Location), FileOpPath(buddy.Location));
                }))
              deferred.push_back(buddy);
            continue;
          }
          deleteBuddy(buddy.Oid, buddy.Location);
        }
        FileOpRecord(protocol, eFileOpEntryFileDeleted, file, CRKURI(), CRKURI());
      }();
      if (result != kFileOpSuccess) break;
      ++done;
      progress.Report(done * 100 / std::max(count, 1), file, path, CString(), false);
      if (ui->Aborted()) {
        result = kFileOpCancelled;
        break;
      }
      // Work done so far becomes durable in steps.
      if (sinceCommit > kFileOpDeleteCommitAfter) {
        transaction.Commit();
        if (!transaction.BeginTrans()) return kFileOpFailed;
        sinceCommit = 0;
      }
      ++sinceCommit;
    }
    if (ui->Aborted()) result = kFileOpCancelled;
    for (const SBuddy& sidecar : deferred) {
      const CString path = FileOpPath(sidecar.Location);
      if (rk::IsSidecarStillUsed(*this, path)) continue;
      deleteBuddy(GetFile(path, 0), sidecar.Location);
    }
    CollectionManager().OnFileRemove(removed);
    transaction.Commit();
    for (UINT folder : folders) FileOpQueueFolder(*this, folder);
    ui->BatchProgress(100, nullptr);
    return result;
  });
}

// ---- copy and move

namespace {

// Copy and move: a batch when two or more files are given, one transaction
// around the files (10000 when it cannot begin), committed also after a failure.
template <typename Process>
DWORD FileOpCopyOrMove(Engine& engine, const char16_t* method, int line, bool copy, UI* ui, size_t count,
                       Process process) {
  return FileOpFrame(engine, method, line, true, [&]() -> DWORD {
    UI::CRKEngine5FileOpUIBatch batch(&engine, ui,
                                      copy ? CRKEngine5::eFileOpBatchCopyFiles : CRKEngine5::eFileOpBatchMoveFiles);
    if (count >= 2) batch.BatchBegin();
    // Every target name is looked up without regard to case: one listing of each folder for the whole operation.
    plat::FolderNameScope names;
    // Each drive's volume is asked once, not for every file looked up.
    CEngineVolumes volumes;
    // Whether a copied file has a cache image is asked of one listing of the cache folder.
    CRKCacheManager::CListingScope previews(copy && count >= 2 ? engine.CacheManager() : nullptr);
    rk::FileOpVolumeMoves moves;
    CSQLiteTransaction transaction(&engine.DB(), false, method, line);
    if (!transaction.BeginTrans()) return kFileOpFailed;
    // The rows of the folders the files arrive in and leave, and the ids'
    // counter, are stored once a commit, not for every file.
    CRKCatalogSlice folders(&engine.Catalog(), true);
    rk::FileOpJournal journal(engine, transaction, folders, moves);
    const DWORD result = process();
    // A step of the catalogue that failed fails the operation.
    if (!rk::FileOpWriteAndCommit(journal)) return kFileOpFailed;
    return result;
  });
}

}  // namespace

DWORD CRKEngine5::FileOpCopyFiles(const std::vector<UINT>& files, const CString& targetFolder, CRKEngine5FileOpUI* ui,
                                  __int64 callerValue, UINT flags, LPCWSTR newName,
                                  CRKEngine5FileOpProtocol* protocol) {
  return FileOpCopyOrMove(*this, u"CRKEngine5::FileOpCopyFiles", __LINE__, true, ui, files.size(), [&] {
    int done = 0;
    return FileOpProcessFiles(true, files, targetFolder, ui, callerValue, flags, done, static_cast<int>(files.size()),
                              newName, protocol);
  });
}

DWORD CRKEngine5::FileOpMoveFiles(const std::vector<UINT>& files, const CString& targetFolder, CRKEngine5FileOpUI* ui,
                                  __int64 callerValue, UINT flags, LPCWSTR newName,
                                  CRKEngine5FileOpProtocol* protocol) {
  return FileOpCopyOrMove(*this, u"CRKEngine5::FileOpMoveFiles", __LINE__, false, ui, files.size(), [&] {
    int done = 0;
    return FileOpProcessFiles(false, files, targetFolder, ui, callerValue, flags, done, static_cast<int>(files.size()),
                              newName, protocol);
  });
}

UINT CRKEngine5::FileOpAddMissingFolders(const CString& folder, CRKEngine5FileOpProtocol* protocol) {
  // From the deepest folder upwards to the nearest catalogued one; without
  // one nothing is added.
  std::vector<CString> missing;
  CString current = folder;
  VXFileSystem::AppendBackslash(current);
  for (;;) {
    if (GetFolderOid(current, nullptr, 0) != 0) break;
    missing.push_back(current);
    CString parent = current;
    VXFileSystem::RemoveBackslash(parent);
    parent = VXFileSystem::GetPathFromFileName(parent);
    if (parent.IsEmpty() || parent.GetLength() >= current.GetLength()) return 0;
    current = parent;
  }
  UINT id = 0;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    const DWORD added = AddFolder(*it, id);
    if (added != kFileOpSuccess && added != rk::kEngineFolderCatalogued) return 0;
    if (added == kFileOpSuccess) FileOpRecord(protocol, eFileOpEntryFolderAdded, id, CRKURI(*it, true), CRKURI());
  }
  return id;
}

namespace {

// A sidecar that travels once its files have: for a move it waits until all
// of them have arrived, since one of them may still need it at the source.
struct SFileOpSidecarMove {
  CString source;
  CString target;
};

}  // namespace

DWORD CRKEngine5::FileOpProcessFiles(bool copy, const std::vector<UINT>& files, const CString& targetFolder,
                                     CRKEngine5FileOpUI* ui, __int64 /*callerValue*/, UINT flags, int& done, int total,
                                     LPCWSTR newName, CRKEngine5FileOpProtocol* protocol) {
  // The history's writer hears of the files' events once, after the last file.
  CRKFileHistoryWakeHold historyWakes(FileHistory());
  CString target = targetFolder;
  VXFileSystem::AppendBackslash(target);
  const UINT targetId = GetFolderOid(target, nullptr, 0);
  if (targetId != 0) {
    FileOpQueueFolder(*this, targetId);
    // The sender names this engine, so that its own listeners know the change.
    UpdateFavoriteSetFolderLRU(targetId, static_cast<DWORD>(reinterpret_cast<uintptr_t>(this)));
  }
  const CBitVector given(files);
  FileOpProgress progress(ui, SEventID{});
  std::map<UINT, SFileOpSidecarMove> sidecars;
  auto scheduled = [&](const CString& path) {
    return std::any_of(sidecars.begin(), sidecars.end(),
                       [&](const auto& held) { return FileOpSamePath(held.second.source, path); });
  };
  const UINT failKind = copy ? UI::eErrorCopyFile : UI::eErrorMoveFile;
  DWORD result = kFileOpSuccess;
  // Each source folder is listed once for the buddies of all its files.
  CRKBuddyListings listings;
  // The folders whose entries a move changed, flushed once at the end.
  std::set<CString, FileOpNoCaseLess> renamedIn;
  // The files of an operation mostly leave one folder for another: a folder
  // noted by either of the last two notes is in the set already, and is
  // not compared without regard to case again.
  CString lastRenamed[2];
  auto noteRenamed = [&](const CString& folder) {
    if (folder == lastRenamed[0] || folder == lastRenamed[1]) return;
    renamedIn.insert(folder);
    lastRenamed[1] = std::move(lastRenamed[0]);
    lastRenamed[0] = folder;
  };
  // The copies' memberships are handed on once for all of them, and the
  // collections' rows written once, after the last file, within the
  // caller's transaction.
  std::optional<CRKCollectionManager::CRowBatch> collectionRows;
  collectionRows.emplace(CollectionManager());
  // The operation's journal commits what is done before the steps of the
  // next files; the held rows go into each of those commits.
  rk::FileOpJournal* const journal = rk::FileOpJournal::Current();
  const rk::FileOpJournal::EKind journalKind = copy ? rk::FileOpJournal::eCopy : rk::FileOpJournal::eMove;
  if (journal) {
    journal->beforeCommit = [&] { collectionRows.reset(); };
    journal->afterBegin = [&] { collectionRows.emplace(CollectionManager()); };
  }
  const auto journalHooksOff = plat::MakeScopeExit([&] {
    if (!journal) return;
    journal->beforeCommit = nullptr;
    journal->afterBegin = nullptr;
  });
  // The files whose steps the journal's last commit planned end here.
  size_t groupEnd = 0;
  // What the plan found of each file of the group (from groupStart on): a
  // turn begun ahead takes it as it would find it again. An earlier turn
  // cannot change it unnoticed: a buddy it took along is at its target then,
  // which stops the turn from going ahead.
  struct SPlannedFile {
    bool found = false;
    CRKURI location;
    std::vector<SBuddy> buddies;
  };
  size_t groupStart = 0;
  std::vector<SPlannedFile> plannedFiles;
  // A step of the journal that failed ends the operation: its transaction is gone.
  auto unrecorded = [&](const CString& source, const CString& to, bool free) {
    if (!journal || journal->Record(journalKind, source, to, free)) return false;
    result = kFileOpFailed;
    return true;
  };
  // The steps of the group's files as their turns will make them, when
  // nothing changes their targets meanwhile; a target two steps share is
  // not free for either.
  auto planGroup = [&](size_t from, size_t to) {
    std::set<CString, FileOpNoCaseLess> targets;
    auto plan = [&](const CString& source, const CString& destination) {
      const bool free = !listings.Exists(destination) && targets.insert(destination).second;
      journal->Plan(journalKind, source, destination, free);
    };
    groupStart = from;
    plannedFiles.clear();
    plannedFiles.resize(to - from);
    for (size_t at = from; at < to; ++at) {
      const UINT file = files[at];
      SPlannedFile& planned = plannedFiles[at - from];
      const CRKURI& location = planned.location;
      if (m_catalog->GetFileURI(file, planned.location) != kFileOpSuccess) continue;
      const CString sourcePath = FileOpPath(location);
      const SFileOpPathParts sourceParts = FileOpSplit(sourcePath);
      // A file that stays in its folder takes another name at its turn.
      if (FileOpSamePath(sourceParts.folder, target)) continue;
      const CString targetPath = target + (newName ? CString(newName) : CString(location.FileName().c_str()));
      plan(sourcePath, targetPath);
      std::vector<SBuddy>& buddies = planned.buddies;
      RelationManager().GetBuddyFiles(file, buddies, FileOpBuddyMode(*this), listings);
      planned.found = true;
      if (buddies.empty()) continue;
      const SFileOpPathParts targetParts = FileOpSplit(targetPath);
      for (const SBuddy& buddy : buddies) {
        if (buddy.Oid != 0 && (buddy.Oid == file || given.Test(buddy.Oid))) continue;
        const CString buddyPath = FileOpPath(buddy.Location);
        if (FileOpSamePath(buddyPath, sourcePath)) continue;
        if (buddy.Sidecar) {
          // A move's sidecars are recorded after its last file.
          if (!copy) continue;
          CString sidecarTarget = targetPath;
          VXFileSystem::AppendExtension(sidecarTarget, VXFileSystem::GetExtFromFileName(buddyPath));
          plan(buddyPath, sidecarTarget);
          continue;
        }
        CString buddySourceFolder;
        plan(buddyPath, FileOpBuddyTarget(buddy, buddyPath, sourceParts, targetParts, buddySourceFolder));
      }
    }
  };
  // The folders the moved files leave, in the order of their last file: each
  // is queued once after the files, leaving the entry a queueing per file
  // would leave last (the others only replaced it).
  std::vector<UINT> leftFolders;
  auto noteLeft = [&](UINT formerFolder) {
    if (!copy && formerFolder != 0 && formerFolder != targetId &&
        (leftFolders.empty() || leftFolders.back() != formerFolder)) {
      std::erase(leftFolders, formerFolder);
      leftFolders.push_back(formerFolder);
    }
  };

  // A move's next file has its renames run ahead on the operation's worker
  // while the catalogue records the file before (FileOpRenamesAhead), where
  // its turn asks nothing of the user and its disk steps are renames only,
  // which the turns before can no longer change: a free target in another
  // folder, its buddies catalogued beside it and bound for free names beside
  // the target, no file of the turn before among them. Its turn up to the
  // renames (the folder it leaves, its progress) is taken then, as it
  // would be taken in its place.
  struct STurnAhead {
    size_t index = 0;
    std::vector<SBuddy> buddies;
    CRKURI location;
    CString sourcePath;
    SFileOpPathParts sourceParts, targetParts;
    bool collected = false;
    SFileOpTurnRenames renames;  // as planned; once collected, as they went
  };
  rk::FileOpVolumeMoves* const volumeMoves = rk::FileOpVolumeMoves::Current();
  bool aheadOff = copy || targetId == 0 || newName != nullptr || files.size() < 2 || volumeMoves == nullptr;
  std::optional<FileOpRenamesAhead> ahead;
  // The turns begun ahead, in their order; those started together are
  // collected together, at the first of them.
  std::deque<STurnAhead> next;
  // Whether the worker holds renames not yet handed to their turns.
  auto uncollected = [&] { return ahead && ahead->Outstanding(); };
  // The renames of the turns started last, handed to them in their order.
  auto collect = [&](STurnAhead* first) {
    if (!uncollected()) return;
    std::vector<SFileOpTurnRenames> done = ahead->Wait();
    size_t at = 0;
    auto take = [&](STurnAhead& turn) {
      if (turn.collected || at >= done.size()) return;
      turn.renames = std::move(done[at++]);
      turn.collected = true;
    };
    if (first) take(*first);
    for (STurnAhead& turn : next) take(turn);
  };
  // The turn under way, whose catalogue steps are still to come.
  struct SPendingTurn {
    UINT file = 0;
    const std::vector<SBuddy>* buddies = nullptr;
    const SFileOpTurnRenames* renames = nullptr;
  };
  // A turn that can go ahead, planned: none that a turn whose catalogue
  // steps are still to come (the one under way, one begun ahead) touches.
  auto planAhead = [&](size_t index, const SPendingTurn& current) -> std::optional<STurnAhead> {
    const UINT file = files[index];
    auto pendingIn = [](const std::vector<SBuddy>* buddies, const SFileOpTurnRenames* renames, UINT oid,
                        const CString& path) {
      if (oid != 0 && buddies &&
          std::any_of(buddies->begin(), buddies->end(), [&](const SBuddy& b) { return b.Oid == oid; }))
        return true;
      return !path.IsEmpty() && renames && std::any_of(renames->begin(), renames->end(), [&](const SFileOpRename& r) {
        return FileOpSamePath(r.source, path) || FileOpSamePath(r.target, path);
      });
    };
    auto pending = [&](UINT oid, const CString& path) {
      if (oid != 0 && oid == current.file) return true;
      if (pendingIn(current.buddies, current.renames, oid, path)) return true;
      return std::any_of(next.begin(), next.end(), [&](const STurnAhead& planned) {
        return (oid != 0 && oid == files[planned.index]) || pendingIn(&planned.buddies, &planned.renames, oid, path);
      });
    };
    if (pending(file, CString())) return std::nullopt;
    // The worker makes only steps the journal has recorded.
    if (journal && index >= groupEnd) return std::nullopt;
    STurnAhead turn;
    turn.index = index;
    if (journal && index >= groupStart && index - groupStart < plannedFiles.size() &&
        plannedFiles[index - groupStart].found) {
      const SPlannedFile& planned = plannedFiles[index - groupStart];
      turn.buddies = planned.buddies;
      turn.location = planned.location;
    } else {
      RelationManager().GetBuddyFiles(file, turn.buddies, FileOpBuddyMode(*this), listings);
      if (m_catalog->GetFileURI(file, turn.location) != kFileOpSuccess) return std::nullopt;
    }
    turn.sourcePath = FileOpPath(turn.location);
    turn.sourceParts = FileOpSplit(turn.sourcePath);
    const CString& sourcePath = turn.sourcePath;
    const SFileOpPathParts& sourceParts = turn.sourceParts;
    if (FileOpSamePath(sourceParts.folder, target)) return std::nullopt;
    const CString targetPath = target + CString(turn.location.FileName().c_str());
    if (pending(0, sourcePath) || pending(0, targetPath) || listings.Exists(targetPath)) return std::nullopt;
    if (journal && !journal->Recorded(sourcePath, targetPath, true)) return std::nullopt;
    turn.targetParts = FileOpSplit(targetPath);
    // Buddies beside the file go into the target folder itself, whose id the step knows.
    const bool besideInTarget = turn.targetParts.folder == target;
    SFileOpTurnRenames& renames = turn.renames;
    renames.resize(1);
    renames[0].source = sourcePath;
    renames[0].target = targetPath;
    for (const SBuddy& buddy : turn.buddies) {
      if (buddy.Oid != 0 && (buddy.Oid == file || given.Test(buddy.Oid))) continue;
      const CString buddyPath = FileOpPath(buddy.Location);
      if (FileOpSamePath(buddyPath, sourcePath)) continue;
      if (pending(buddy.Oid, buddyPath)) return std::nullopt;
      if (buddy.Sidecar) continue;  // moved after the last file
      if (buddy.Oid == 0) return std::nullopt;
      CString buddySourceFolder;
      const CString buddyTarget =
          FileOpBuddyTarget(buddy, buddyPath, sourceParts, turn.targetParts, buddySourceFolder);
      if (!besideInTarget || buddySourceFolder != sourceParts.folder) return std::nullopt;
      if (pending(0, buddyTarget) || listings.Exists(buddyTarget)) return std::nullopt;
      if (journal && !journal->Recorded(buddyPath, buddyTarget, true)) return std::nullopt;
      for (const SFileOpRename& rename : renames)
        if (FileOpSamePath(rename.source, buddyTarget) || FileOpSamePath(rename.target, buddyTarget))
          return std::nullopt;
      SFileOpRename rename;
      rename.source = buddyPath;
      rename.target = buddyTarget;
      rename.sourceFolder = std::move(buddySourceFolder);
      rename.targetParts = FileOpSplit(buddyTarget);
      renames.push_back(std::move(rename));
    }
    return turn;
  };
  // Plans and starts the renames of a few turns after those begun already,
  // up to the first that cannot go ahead. Each turn's progress comes in its
  // place, after its renames: a user who stops the operation there has
  // them taken back, with those of the turns after it.
  auto tryAhead = [&](size_t index, const SPendingTurn& current) {
    if (aheadOff || uncollected()) return;
    const size_t from = next.empty() ? index : next.back().index + 1;
    std::vector<SFileOpTurnRenames> batch;
    for (size_t at = from; at < files.size() && batch.size() < kFileOpTurnsAhead; ++at) {
      if (ui && ui->Aborted()) break;
      std::optional<STurnAhead> turn = planAhead(at, current);
      if (!turn) break;
      batch.push_back(turn->renames);
      next.push_back(std::move(*turn));
    }
    if (batch.empty()) return;
    if (!ahead) ahead.emplace();
    ahead->Start(std::move(batch));
  };
  // Renames run ahead that no turn took go back on disk, the last first.
  auto dropAhead = [&] {
    collect(nullptr);
    for (auto turn = next.rbegin(); turn != next.rend(); ++turn) {
      if (!turn->collected) continue;
      for (auto it = turn->renames.rbegin(); it != turn->renames.rend(); ++it)
        if (it->state == SFileOpRename::eRenamed) ::MoveFileExW(it->target, it->source, 0);
    }
    next.clear();
  };
  const auto dropAheadAtEnd = plat::MakeScopeExit([&] { dropAhead(); });

  for (size_t index = 0; index < files.size(); ++index) {
    // A turn begun ahead has its renames made; an operation stopped before
    // it takes them back.
    std::optional<STurnAhead> turn;
    if (!next.empty() && next.front().index == index) {
      turn = std::move(next.front());
      next.pop_front();
      if (!turn->collected) collect(&*turn);
    }
    if (ui && ui->Aborted()) {
      if (turn) next.push_front(std::move(*turn));
      dropAhead();
      break;
    }
    // A group's first file: what the group before did commits with the
    // steps of the next files (nothing runs ahead across a group's end).
    if (journal && index >= groupEnd) {
      groupEnd = std::min(files.size(), index + rk::FileOpJournal::kGroupFiles);
      planGroup(index, groupEnd);
      if (!journal->Commit(true)) {
        result = kFileOpFailed;
        break;
      }
    }
    const UINT file = files[index];
    std::vector<SBuddy> buddies;
    CRKURI location;
    if (turn) {
      buddies = std::move(turn->buddies);
      location = turn->location;
      result = kFileOpSuccess;
    } else {
      RelationManager().GetBuddyFiles(file, buddies, FileOpBuddyMode(*this), listings);
      result = m_catalog->GetFileURI(file, location);
      if (result != kFileOpSuccess) break;
    }
    // The file's own outcome; every file counts as done, handled or passed over.
    const bool stop = [&]() -> bool {
      const CString sourcePath = turn ? std::move(turn->sourcePath) : FileOpPath(location);
      const SFileOpPathParts sourceParts = turn ? std::move(turn->sourceParts) : FileOpSplit(sourcePath);
      const CString& sourceFolder = sourceParts.folder;
      const UINT formerFolder = GetFileFolder(file);
      noteLeft(formerFolder);
      if (newName && !FileOpIsPlainName(newName)) {
        if (ui) ui->ReportError(failKind, ERROR_INVALID_NAME, file, nullptr, 0, newName);
        result = kFileOpFailed;
        return false;
      }
      CString targetPath = target + (newName ? CString(newName) : CString(location.FileName().c_str()));
      // The catalogue's file at the target, looked up only for a question or a failure.
      std::optional<UINT> targetFileFound;
      auto targetFile = [&] {
        if (!targetFileFound) targetFileFound = GetFile(targetPath, 0);
        return *targetFileFound;
      };
      const bool ontoItself = FileOpSamePath(sourcePath, targetPath);
      if (copy || !ontoItself) {
        if (FileOpSamePath(sourceFolder, target) && (copy || listings.Exists(targetPath))) {
          CString unique;
          if (!VXFileSystem::GetUniqueFileName(targetPath, unique)) return false;
          targetPath = unique;
          targetFileFound = 0u;
          // The buddies would not keep the copy's new name: the copy is refused.
          const CString buddyName = VXFileSystem::GetBuddyName(location.FileName().c_str());
          for (const SBuddy& buddy : buddies) {
            if (FileOpIsFileItself(buddy, file, sourcePath)) continue;
            if (VXFileSystem::GetBuddyName(buddy.Location.FileName().c_str()).CompareNoCase(buddyName) != 0) {
              if (ui) ui->ReportError(UI::eErrorCopyBuddyName, 0, file, sourcePath, 0, nullptr);
              return false;
            }
          }
        }
      } else {
        return false;  // a move onto itself
      }
      progress.Report(done * 100 / std::max(total, 1), file, sourcePath, targetPath, true);
      if (ui && ui->Aborted()) {
        if (turn) {
          next.push_front(std::move(*turn));
          dropAhead();
        }
        result = kFileOpCancelled;
        return true;
      }
      // Whether the target is taken, for the name it has (asked again for a
      // new one); free for a turn begun ahead.
      bool taken = !turn && listings.Exists(targetPath);
      if (taken && !(flags & kFileOpFlagReplace) && ui) {
        if (!ui->IsFlagSet(UI::eAnswerForAll)) {
          const bool last = index + 1 == files.size();
          const bool answered =
              ui->ConfirmReplaceFile(file, targetFile(), targetPath, last ? 0u : static_cast<UINT>(UI::eAnswerForAll));
          if (ui->Aborted()) {
            result = kFileOpCancelled;
            return true;
          }
          if (!answered) return false;
        }
        if (ui->IsFlagSet(UI::eAnswerUniqueName)) {
          CString unique;
          if (!VXFileSystem::GetUniqueFileName(targetPath, unique)) return false;
          targetPath = unique;
          targetFileFound = 0u;
          taken = listings.Exists(targetPath);
        } else if (ui->IsFlagSet(UI::eAnswerSkip)) {
          return false;
        } else if (ui->IsFlagSet(UI::eAnswerReplaceOlder) && !ui->IsFlagSet(UI::eAnswerReplace)) {
          if (VXFileSystem::CompareFileTime(sourcePath, targetPath) >= 0) return false;
        }
      }
      // The layer puts a replaced target into the recycle bin only once the
      // new file is complete beside it, so a failed step loses nothing.
      // A copy leaves its source, so nothing is lost before the copy reaches
      // the disk: it is not flushed file by file.
      // A target known to be free is not looked for again; one that appears
      // meanwhile fails the step rather than being replaced unasked.
      const bool free = !taken;
      if (!copy && targetId == 0) m_catalog->ReadDueFolderTimes();
      // The turn's renames run ahead: the file's own, then its buddies'.
      std::vector<SFileOpRename> renamed;
      bool onDisk = false;
      bool allRenamed = false;
      if (turn) {
        renamed = std::move(turn->renames);
        const SFileOpRename& own = renamed.front();
        if (own.state == SFileOpRename::eRenamed) {
          volumeMoves->Renamed(sourcePath, targetPath);
          onDisk = true;
        } else if (own.state == SFileOpRename::eFailed) {
          ::SetLastError(own.error);
        } else {
          if (unrecorded(sourcePath, targetPath, free)) return true;
          onDisk = FileOpMoveOnDisk(sourcePath, targetPath, free);
        }
        // Renames to another volume are copies: the turns go one after another again.
        if (std::any_of(renamed.begin(), renamed.end(),
                        [](const SFileOpRename& r) { return r.error == ERROR_NOT_SAME_DEVICE; }))
          aheadOff = true;
        allRenamed = std::none_of(renamed.begin(), renamed.end(),
                                  [](const SFileOpRename& r) { return r.state == SFileOpRename::eNotTried; });
      } else {
        if (unrecorded(sourcePath, targetPath, free)) return true;
        onDisk = copy ? VXFileSystem::CopyFileW(sourcePath, targetPath, free, true, false)
                      : FileOpMoveOnDisk(sourcePath, targetPath, free);
      }
      if (!onDisk) {
        if (ui) {
          const DWORD error = ::GetLastError();
          ui->ReportError(failKind, error, file, nullptr, targetFile(), targetPath);
        }
        result = kFileOpFailed;
        return false;
      }
      listings.Added(targetPath);
      const SFileOpPathParts targetParts = turn ? std::move(turn->targetParts) : FileOpSplit(targetPath);
      const CString& targetFileFolder = targetParts.folder;
      if (copy) FileOpNoteCopy(targetPath);
      if (!copy) {
        listings.Removed(sourcePath);
        noteRenamed(sourceFolder);
        noteRenamed(targetFileFolder);
      }
      // The buddies renamed ahead, noted as their own moves below note them.
      for (size_t i = 1; i < renamed.size(); ++i) {
        const SFileOpRename& rename = renamed[i];
        if (rename.state != SFileOpRename::eRenamed) continue;
        volumeMoves->Renamed(rename.source, rename.target);
        listings.Removed(rename.source);
        listings.Added(rename.target);
        noteRenamed(rename.sourceFolder);
        noteRenamed(rename.targetParts.folder);
      }
      // Every disk step of this turn is done: the next file's renames may run
      // while the catalogue records this one.
      if (turn && allRenamed && !aheadOff) tryAhead(index + 1, SPendingTurn{file, &buddies, &renamed});
      const CString targetName = targetParts.NameExt();
      UINT newFile = 0;
      if (!copy) {
        UINT moved = file;
        // Its folder and path are known here, as the catalogue gave them above.
        const SMoveSource from{formerFolder, &sourcePath};
        const DWORD step = targetId != 0 ? MoveFileFrom(file, &from, targetId, moved, targetName, false, true)
                                         : RemoveFile(file, true, true);
        if (step != kFileOpSuccess) {
          // The next files' renames go back, then the buddies', the last first.
          dropAhead();
          m_catalog->ReadDueFolderTimes();
          for (size_t i = renamed.size(); i-- > 1;) {
            const SFileOpRename& rename = renamed[i];
            if (rename.state != SFileOpRename::eRenamed) continue;
            FileOpUndoMove(rename.source, rename.target);
            listings.Removed(rename.target);
            listings.Added(rename.source);
          }
          FileOpUndoMove(sourcePath, targetPath);
          listings.Removed(targetPath);
          listings.Added(sourcePath);
          result = step;
          return false;
        }
        if (targetId != 0)
          EQAdd(kFileOpEventGroup, kFileOpEventMoved, file, targetId, nullptr, nullptr, 0);
        else
          EQAdd(kFileOpEventGroup, kFileOpEventRemoved, file, 0, nullptr, nullptr, 0);
      } else if (targetId != 0) {
        const DWORD step = CopyFileW(file, targetId, newFile, targetName, flags);
        if (step != kFileOpSuccess) {
          VXFileSystem::DeleteFileW(targetPath, false);
          result = step;
          return false;
        }
        EQAdd(kFileOpEventGroup, kFileOpEventAdded, newFile, targetId, nullptr, nullptr, 0);
      }
      result = kFileOpSuccess;

      for (const SBuddy& buddy : buddies) {
        // Neither the file itself (FileOpIsFileItself, its path made once) nor one moved in its own turn.
        if (buddy.Oid != 0 && (buddy.Oid == file || given.Test(buddy.Oid))) continue;
        const CString buddyPath = FileOpPath(buddy.Location);
        if (FileOpSamePath(buddyPath, sourcePath)) continue;
        CString buddyTarget, buddySourceFolder;
        // A rename run ahead for the buddy, made as below would make it.
        const auto planned = std::find_if(renamed.begin() + (renamed.empty() ? 0 : 1), renamed.end(),
                                          [&](const SFileOpRename& r) { return FileOpSamePath(r.source, buddyPath); });
        const SFileOpRename* ranAhead = planned != renamed.end() && !buddy.Sidecar ? &*planned : nullptr;
        if (buddy.Sidecar) {
          if (scheduled(buddyPath)) continue;
          CString sidecarTarget = targetPath;
          VXFileSystem::AppendExtension(sidecarTarget, VXFileSystem::GetExtFromFileName(buddyPath));
          sidecars[file] = SFileOpSidecarMove{buddyPath, sidecarTarget};
          if (!copy) continue;
          buddyTarget = sidecarTarget;
        } else if (ranAhead) {
          buddyTarget = ranAhead->target;
          buddySourceFolder = ranAhead->sourceFolder;
        } else {
          buddyTarget = FileOpBuddyTarget(buddy, buddyPath, sourceParts, targetParts, buddySourceFolder);
        }
        if (buddySourceFolder.IsEmpty()) buddySourceFolder = VXFileSystem::GetPathFromFileName(buddyPath);
        const SFileOpPathParts buddyParts = ranAhead ? ranAhead->targetParts : FileOpSplit(buddyTarget);
        const CString& buddyFolder = buddyParts.folder;
        // The file's own folder is there: the file has just arrived in it.
        // A folder made beside it changes its parent on disk.
        if (!FileOpSamePath(buddyFolder, targetFileFolder)) {
          if (!copy) m_catalog->ReadDueFolderTimes();
          VXFileSystem::CreateDirectoryW(buddyFolder);
        }
        // A buddy beside the file goes to the target folder, whose id is known.
        UINT buddyFolderId = targetId != 0 && buddyFolder == target ? targetId : GetFolderOid(buddyFolder, nullptr, 0);
        const UINT buddyOwnFolder =
            buddy.Oid != 0 ? GetFileFolder(buddy.Oid) : GetFolderOid(buddySourceFolder, nullptr, 0);
        if (buddyFolderId == 0 && buddyOwnFolder != 0) buddyFolderId = FileOpAddMissingFolders(buddyFolder, protocol);
        const CString buddyName = buddyParts.NameExt();
        if (copy) {
          const bool buddyFree = !listings.Exists(buddyTarget);
          if (unrecorded(buddyPath, buddyTarget, buddyFree)) return true;
          if (!VXFileSystem::CopyFileW(buddyPath, buddyTarget, buddyFree, false, false)) continue;
          listings.Added(buddyTarget);
          FileOpNoteCopy(buddyTarget);
          UINT buddyCopy = 0;
          if (buddy.Oid != 0 && buddyFolderId != 0 &&
              CopyFileW(buddy.Oid, buddyFolderId, buddyCopy, buddyName, flags) != kFileOpSuccess) {
            VXFileSystem::DeleteFileW(buddyTarget, false);
            continue;
          }
          if (protocol)
            FileOpRecord(protocol, eFileOpEntryBuddyCopied, buddy.Oid, buddy.Location, CRKURI(buddyTarget, false),
                         buddyCopy ? std::vector<UINT>{buddyCopy} : std::vector<UINT>{});
        } else {
          // Only a catalogued buddy's move into a catalogued folder reads the folders' times after it.
          if (buddy.Oid == 0 || buddyFolderId == 0) m_catalog->ReadDueFolderTimes();
          // A rename run ahead holds the buddy's outcome, and was noted.
          if (ranAhead && ranAhead->state != SFileOpRename::eNotTried) {
            if (ranAhead->state != SFileOpRename::eRenamed) continue;
          } else {
            const bool buddyFree = !listings.Exists(buddyTarget);
            if (unrecorded(buddyPath, buddyTarget, buddyFree)) return true;
            if (!FileOpMoveOnDisk(buddyPath, buddyTarget, buddyFree)) continue;
            listings.Removed(buddyPath);
            listings.Added(buddyTarget);
            noteRenamed(buddySourceFolder);
            noteRenamed(buddyFolder);
          }
          UINT moved = 0;
          if (buddy.Oid != 0) {
            // Its folder is known; its path is the catalogue's, not the listing's.
            const SMoveSource from{buddyOwnFolder, nullptr};
            const DWORD step = buddyFolderId != 0
                                   ? MoveFileFrom(buddy.Oid, &from, buddyFolderId, moved, buddyName, false, true)
                                   : RemoveFile(buddy.Oid, true, true);
            if (step != kFileOpSuccess) {
              // No renames run meanwhile: the folders' times are read, and the buddy goes back, alone.
              collect(nullptr);
              m_catalog->ReadDueFolderTimes();
              FileOpUndoMove(buddyPath, buddyTarget);
              listings.Removed(buddyTarget);
              listings.Added(buddyPath);
              continue;
            }
            if (buddyFolderId == 0) moved = 0;
          }
          if (protocol)
            FileOpRecord(protocol, eFileOpEntryBuddyMoved, moved, buddy.Location, CRKURI(buddyTarget, false),
                         buddyOwnFolder ? std::vector<UINT>{buddyOwnFolder} : std::vector<UINT>{});
        }
      }
      // The entries' locations are made only for a protocol that keeps them.
      if (protocol && copy)
        FileOpRecord(protocol, eFileOpEntryFileCopied, file, location, CRKURI(targetPath, false),
                     newFile ? std::vector<UINT>{newFile} : std::vector<UINT>{});
      else if (protocol)
        FileOpRecord(protocol, eFileOpEntryFileMoved, file, location, CRKURI(targetPath, false),
                     formerFolder ? std::vector<UINT>{formerFolder} : std::vector<UINT>{});
      return false;
    }();
    ++done;
    if (stop) break;
    // The next turn begins here, its renames on the worker, when the one
    // just ended could not begin it before its catalogue steps.
    if (!aheadOff && next.empty()) tryAhead(index + 1, SPendingTurn{});
  }
  dropAhead();
  for (UINT folder : leftFolders) FileOpQueueFolder(*this, folder);

  if (!copy && !(journal && journal->Failed())) {
    // The sidecars' moves and copies come after the catalogue's last step;
    // the journal records them in one commit, which the files' steps are in.
    if (!sidecars.empty()) m_catalog->ReadDueFolderTimes();
    if (journal) {
      for (const auto& [file, sidecar] : sidecars)
        if (!FileOpSamePath(sidecar.source, sidecar.target))
          journal->Plan(rk::FileOpJournal::eMove, sidecar.source, sidecar.target, !listings.Exists(sidecar.target));
      if (!journal->Commit(false)) sidecars.clear();
    }
    for (const auto& [file, sidecar] : sidecars) {
      if (FileOpSamePath(sidecar.source, sidecar.target)) continue;
      const bool stillUsed = rk::IsSidecarStillUsed(*this, sidecar.source);
      const bool sidecarFree = !listings.Exists(sidecar.target);
      if (journal && !journal->Record(rk::FileOpJournal::eMove, sidecar.source, sidecar.target, sidecarFree)) break;
      const bool ok = stillUsed ? VXFileSystem::CopyFileW(sidecar.source, sidecar.target, false, false, false)
                                : FileOpMoveOnDisk(sidecar.source, sidecar.target, sidecarFree);
      if (ok && !stillUsed) {
        renamedIn.insert(VXFileSystem::GetPathFromFileName(sidecar.source));
        renamedIn.insert(VXFileSystem::GetPathFromFileName(sidecar.target));
      }
      if (ok)
        FileOpRecord(protocol, stillUsed ? eFileOpEntryBuddyCopied : eFileOpEntryBuddyMoved, 0,
                     CRKURI(sidecar.source, false), CRKURI(sidecar.target, false));
    }
  }
  // The renames reach the disk once per folder and operation, not per file
  // (a move to another volume flushed each copy before its source went).
  for (const CString& folder : renamedIn) ::FlushFolder(folder);
  return result;
}
