#pragma once
// Steps the file and the folder operations share (inside the engine only).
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

// Commits the operation's transaction between the flush of its copies to
// another volume and the removal of their sources (the copies go instead
// when the commit fails); whether it committed.
bool FileOpCommitWithMoves(CSQLiteTransaction& transaction, FileOpVolumeMoves& moves);
// The catalogue's rows the slice kept for the operation are stored, then the
// transaction commits as above. When they cannot be stored the folders' rows
// would not name their files: nothing of the catalogue's part is kept, nor a
// copy to another volume, the files renamed go back, and it is false.
// The files copied go too.
bool FileOpWriteAndCommit(CSQLiteTransaction& transaction, FileOpVolumeMoves& moves, CRKCatalogSlice& slice);

}  // namespace rk
