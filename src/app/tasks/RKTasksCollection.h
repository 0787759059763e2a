#pragma once
// CRKTaskCollection: files put into and taken out of the engine's built-in
// collections (bookmarks 2, protection 4, flags 11 to 13, colour dots 31 to
// 34, pins 51 to 53) and of the rating (10000 to 10007) and label (11002 to
// 19998) collections, with undo. With the engine's option 71 (propagate to
// versions) on, most operations reach the files' versions as well. The file
// window's and the viewer's commands make one, call one operation and hand
// it to the task manager when it succeeded:
//
//   auto* task = new CRKTaskCollection(true);
//   if (task->SetFlag(ids, 11)) manager->Add(task); else delete task;
//
// Before it changes anything, an operation records for each affected file
// whether it was a member of each collection the operation can touch (up to
// three, positions 0 to 2); Undo writes those memberships back.
//
// Everything runs on the user-interface thread.
//
// Error rule: every operation answers the collection manager's result, and
// false for an empty list, a collection id outside the families above, a
// transaction that cannot begin or an exception (logged, source
// RKTasksCollection); CanUndo follows the answer, so a change that did not
// happen never reaches the undo stack. An Undo that cannot begin or whose
// write fails changes nothing and answers false.
#include <array>
#include <vector>

#include "src/app/tasks/RKTaskBase.h"

class CBitVector;

class CRKTaskCollection : public CRKTaskBase {
 public:
  struct SRecord {
    UINT fileId = 0;
    // Whether the file was in the collection of the same position before.
    std::array<bool, 3> member{};
  };

  explicit CRKTaskCollection(bool bInteractive = true);
  ~CRKTaskCollection() override;

  bool SetBookmark(const std::vector<UINT>& fileIds, bool bSet);
  bool SetProtection(const std::vector<UINT>& fileIds, bool bSet);
  // flag: 11 on, 12 off, 13 neither.
  bool SetFlag(const std::vector<UINT>& fileIds, int nFlag);
  // The flag after the reference file's: 11, 12, 13, then 11 again.
  bool NextFlag(const std::vector<UINT>& fileIds, UINT nReferenceFile);
  // dot: 31, 32, 33, or 34 none.
  bool SetDot(const std::vector<UINT>& fileIds, int nDot);
  // The dot after the reference file's: 31, 32, 33, 34, then 31 again.
  bool NextDot(const std::vector<UINT>& fileIds, UINT nReferenceFile);
  // mask: 1 takes every pin off; 2, 4 and 8 are pins 51, 52 and 53.
  // exclusive: the pins outside the mask come off.
  bool SetPin(const std::vector<UINT>& fileIds, UINT nMask, bool bExclusive);
  // One pin (2, 4 or 8) on or off for each file, its other pins kept; in
  // one transaction.
  bool ChangePin(const std::vector<UINT>& fileIds, UINT nPin, bool bOn);
  // Adds the files when not every one is a member, else takes them out.
  bool ToggleCollection(const std::vector<UINT>& fileIds, int nCollection);
  // The files and the versions of their family, whatever option 71 says.
  bool AddFiles(int nCollection, const std::vector<UINT>& fileIds);
  bool RemoveFiles(int nCollection, const std::vector<UINT>& fileIds);
  bool Undo() override;
  DWORD GetMemorySize() const override;

  // Replaces the records by one per file and snapshots the collections the
  // id stands for (see the .cpp); false when the id has none or one could
  // not be read, whose position then stays unused.
  bool RecordState(const std::vector<UINT>& fileIds, int nCollection);
  const std::vector<SRecord>& Records() const { return m_records; }
  // The collection recorded in each position; 0 when the position is unused.
  const std::array<int, 3>& RecordedIds() const { return m_ids; }

 private:
  bool Snapshot(int nCollection, int nPosition);
  // The frame of the set operations: the given files and, with option 71,
  // their versions along the family's mask are recorded, then change runs
  // with whether the manager is to reach the versions.
  template <typename Change>
  bool RunSet(const char16_t* method, int line, const std::vector<UINT>& fileIds, int nFamily, Change&& change);
  // AddFiles and RemoveFiles.
  bool ChangeMembers(const char16_t* method, int line, int nCollection, const std::vector<UINT>& fileIds, bool bAdd);

  std::vector<SRecord> m_records;
  std::array<int, 3> m_ids{};
};
