#pragma once
// Steps the file and the folder operations share (inside the engine only).
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/fileops/RKEngine5FileOp.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKCatalogSlice;
class CRKURI;
class CSQLiteTransaction;

namespace rk {

// With option 70 at 1, the folder's relations are computed again in the background.
void FileOpQueueFolder(CRKEngine5& engine, UINT folder);
// A new name names a file or folder in the folder at hand, never one elsewhere.
bool FileOpIsPlainName(const CString& name);
// An entry of the protocol, when there is one.
void FileOpRecord(CRKEngine5::CRKEngine5FileOpProtocol* protocol, CRKEngine5::EFileOpEntryType kind, UINT id,
                  const CRKURI& source, const CRKURI& target, std::vector<UINT> ids = {});

// Tells the test's hook, when one is set, of a step of a move to another volume.
void FileOpVolumeStepReached(EFileOpVolumeStep step);

// The files an operation moved to another volume: each is copied and its
// source stays until the catalogue's transaction that records the move has
// committed, so a crash at any moment leaves every file whole at the place
// the catalogue names. While a scope lives, the moves of its thread's
// operation go through it.
class FileOpVolumeMoves {
 public:
  FileOpVolumeMoves();
  ~FileOpVolumeMoves();
  FileOpVolumeMoves(const FileOpVolumeMoves&) = delete;
  FileOpVolumeMoves& operator=(const FileOpVolumeMoves&) = delete;
  // The scope of the calling thread's operation; null outside one.
  static FileOpVolumeMoves* Current();

  // Moves a file to a free target: renamed on its volume, else copied (not
  // flushed yet) with its source kept for later. False when neither worked.
  bool Move(const CString& source, const CString& target);
  // A rename on its volume made for the operation elsewhere (on its worker),
  // kept as Move keeps its own.
  void Renamed(const CString& source, const CString& target);
  // Takes back a move made through Move: the copy is removed, or the file renamed back.
  void Undo(const CString& source, const CString& target);
  // Whether the source is moved and waits only for its removal.
  bool Leaving(const CString& source) const;
  // Whether any source waits for its removal after the next commit.
  bool AnyLeaving() const { return !m_moves.empty(); }
  // Before the commit: every copy reaches the disk (one flush per volume).
  bool FlushCopies();
  // After the commit: the sources go and their folders are flushed.
  void RemoveSources();
  // After a failed commit: the copies go, the sources stay.
  void RemoveCopies();
  // When the operation keeps nothing of its catalogue's part: the files it
  // renamed on their volume go back, the last first.
  void UndoRenames();
  // A file a copy made, which goes with the catalogue's part as one
  // operation per file would have taken it away at its failed step.
  void Copied(const CString& target);
  // When the operation keeps nothing of its catalogue's part: those files go.
  void RemoveFileCopies();
  // After a commit within the operation: its renames and copies so far are
  // the catalogue's, and stay whatever happens later.
  void Committed();

 private:
  struct SMove {
    CString source;
    CString target;
  };
  std::vector<SMove> m_moves;
  // The renames on one volume, in their order.
  std::vector<SMove> m_renamed;
  std::vector<CString> m_copied;
  FileOpVolumeMoves* m_outer;
};

// The journal of a copy's or a move's disk steps, in the catalogue's own
// database: the steps of the next files (each source, target and whether
// the target was free) are committed before any of them is made, together
// with the catalogue's part of the files before; the operation's last commit
// closes them. A crash thus leaves open only steps whose catalogue part may
// be missing, and an opening (FileOpRecoverJournal) settles each by what the
// catalogue holds: a step the catalogue has recorded is completed, any other
// taken back, so every file has one record at the path where it is. A step
// nothing planned is recorded by a commit of its own before it is made.
// Steps that closed with sources to another volume still to remove keep
// their rows until the commit after that removal (the operation's own last
// one, when nothing follows): a crash while the sources go leaves the rows
// that name them.
// While a journal lives, the copies and moves of its thread's operation go
// through it.
class FileOpJournal {
 public:
  enum EKind : int { eMove = 1, eCopy = 2 };
  // The files a commit's steps cover: the group planned together.
  static constexpr size_t kGroupFiles = 256;

  FileOpJournal(CRKEngine5& engine, CSQLiteTransaction& transaction, CRKCatalogSlice& slice,
                FileOpVolumeMoves& moves);
  ~FileOpJournal();
  FileOpJournal(const FileOpJournal&) = delete;
  FileOpJournal& operator=(const FileOpJournal&) = delete;
  // The journal of the calling thread's operation; null outside one.
  static FileOpJournal* Current();
  // Whether an operation of this process keeps a journal now.
  static bool AnyOpen();

  // A step for the next commit; free: nothing is at the target.
  void Plan(EKind kind, const CString& source, const CString& target, bool free);
  // Whether the step is recorded by a commit.
  bool Recorded(const CString& source, const CString& target, bool free) const;
  // Commits what the operation did with the steps planned, and begins anew;
  // closing: the steps recorded before are all made or given up, so they
  // close. beforeCommit and afterBegin frame it for the caller's batches.
  // False when it failed: the transaction is gone and nothing may follow.
  bool Commit(bool closing);
  // The step is recorded, by a commit of its own when no commit recorded it.
  bool Record(EKind kind, const CString& source, const CString& target, bool free);
  // A commit failed: the operation stops and takes its disk steps back.
  bool Failed() const { return m_failed; }
  // Inside the last transaction, before it commits: the steps close.
  bool Close();
  // After the last commit, once the sources are gone: the rows kept for
  // them go in a commit of their own.
  void Finish();

  std::function<void()> beforeCommit;
  std::function<void()> afterBegin;

 private:
  friend bool FileOpWriteAndCommit(FileOpJournal& journal);
  bool DeleteRows(std::vector<__int64>& rows);
  static std::u16string Key(const CString& source, const CString& target, bool free);

  CRKEngine5& m_engine;
  CSQLiteTransaction& m_transaction;
  CRKCatalogSlice& m_slice;
  FileOpVolumeMoves& m_moves;
  FileOpJournal* m_outer;
  CString m_planned;  // the steps' text for the next commit
  CString m_lastSource, m_lastTarget;  // the paths of its last step
  std::vector<std::u16string> m_plannedKeys;
  std::unordered_set<std::u16string> m_recorded;
  std::vector<__int64> m_rows;  // this operation's rows
  // Rows whose steps closed at a commit that left sources to remove after it.
  std::vector<__int64> m_closedRows;
  bool m_tableReady = false;
  bool m_failed = false;
};

// At an opening, and before a scan while no operation runs: the steps a
// crash left open are completed or taken back, and the journal is emptied.
// Their count.
int FileOpRecoverJournal(CRKEngine5& engine);

// Commits the operation's transaction between the flush of its copies to
// another volume and the removal of their sources (the copies go instead
// when the commit fails); whether it committed.
bool FileOpCommitWithMoves(CSQLiteTransaction& transaction, FileOpVolumeMoves& moves);
// The journal closes and the catalogue's rows the slice kept for the
// operation are stored, then the transaction commits as above. When any of
// it fails (a commit of the journal before, the store, the commit) nothing of
// the catalogue's part since the last commit is kept: the copies to another
// volume and the files copied go, the files renamed go back, a line of the
// log says so, and it is false.
bool FileOpWriteAndCommit(FileOpJournal& journal);

}  // namespace rk
