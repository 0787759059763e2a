#pragma once
// CRKTaskMetabaseRating and CRKTaskMetabaseLabel: the rating and the colour
// label of files set, toggled and stepped through the metadata store, with
// the versions of the files when the engine's option 71 (propagate to
// versions) is on, and undone. The file window, the viewer, the panes and
// the automation objects make one, call one operation and hand it to the
// task manager when it succeeded:
//
//   auto* task = new CRKTaskMetabaseRating(true);
//   if (task->SetRating(ids, 3)) manager->Add(task); else delete task;
//
// Every operation runs in one transaction on the engine's database and
// records, before it changes anything, each affected file's previous value
// and whether the file was pending write-back. Undo writes the previous
// values back and takes the pending write-back state off the files that did
// not have it before, so one Undo gives every file its own earlier value.
//
// Everything runs on the user-interface thread.
//
// Error rule: an operation answers false, logged (source RKTasksMetabase),
// when its transaction cannot begin, a store call fails or an exception
// ends it; nothing is committed then, and CanUndo stays false, so the task
// never reaches the undo stack. An Undo that cannot begin or fails answers
// false and changes nothing; the manager then empties its stacks.
#include <map>
#include <vector>

#include "src/app/tasks/RKTaskBase.h"

class CBitVector;

// The rating and label operations record every file's value for their undo
// before they write; when that recording fails they write nothing and
// answer false. For tests: the recording of the next rating or label
// operation fails after that many records.
void RKTaskMetabaseFailUndoRecordForTesting(int nRecordsFirst);

class CRKTaskMetabaseRating : public CRKTaskBase {
 public:
  struct SRatingUndoRec {
    UINT fileId = 0;
    double rating = 0;     // 0 when the file had no rating
    bool pending = false;  // the file was pending write-back
  };

  explicit CRKTaskMetabaseRating(bool bInteractive = true);
  ~CRKTaskMetabaseRating() override;

  // The files and, with option 71, their versions get the rating. An empty
  // list is false.
  bool SetRating(const std::vector<UINT>& fileIds, double rating);
  // Each given file's rating one up or down within 0 to 5, and its versions
  // the same value; a file without rating goes to 1 up and stays unrated
  // down.
  bool AdjustRating(const std::vector<UINT>& fileIds, bool bUp);
  // The rating, or 0 when every given file has it already; -1 (rejected)
  // also reaches the buddy files.
  bool ToggleRating(const std::vector<UINT>& fileIds, double rating);
  bool Undo() override;
  DWORD GetMemorySize() const override;

  // One record per file, appended; false after an exception (logged).
  bool SaveUndoInfo(const CBitVector& files);
  bool SaveUndoInfo(const std::vector<UINT>& fileIds);
  const std::vector<SRatingUndoRec>& UndoRecords() const { return m_undo; }

 private:
  // As SaveUndoInfo; read tells whether current holds the files' ratings
  // from the store's one read, for the write that follows to use.
  bool SaveUndoInfo(const std::vector<UINT>& fileIds, std::map<UINT, double>& current, bool& read);

  std::vector<SRatingUndoRec> m_undo;
};

class CRKTaskMetabaseLabel : public CRKTaskBase {
 public:
  struct SLabelUndoRec {
    UINT fileId = 0;
    CString label;         // empty when the file had no label
    bool pending = false;  // the file was pending write-back
  };

  explicit CRKTaskMetabaseLabel(bool bInteractive = true);
  ~CRKTaskMetabaseLabel() override;

  // The files and, with option 71, their versions get the label (empty:
  // none). An empty list runs and changes nothing.
  bool SetLabel(const std::vector<UINT>& fileIds, const CString& label);
  // The label definition at the index, or no label when every given file
  // has it already; an index beyond the engine's list is false.
  bool ToggleLabel(const std::vector<UINT>& fileIds, UINT nIndex);
  // Each given file's label to the next or previous definition, wrapping;
  // a file without label gets the first, one whose label is no definition
  // keeps it.
  bool AdjustLabel(const std::vector<UINT>& fileIds, bool bForward);
  bool Undo() override;
  DWORD GetMemorySize() const override;

  bool SaveUndoInfo(const CBitVector& files);
  bool SaveUndoInfo(const std::vector<UINT>& fileIds);
  const std::vector<SLabelUndoRec>& UndoRecords() const { return m_undo; }

 private:
  bool SaveUndoInfo(const std::vector<UINT>& fileIds, std::map<UINT, CString>& current, bool& read);

  std::vector<SLabelUndoRec> m_undo;
};
