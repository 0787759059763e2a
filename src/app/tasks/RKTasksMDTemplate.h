#pragma once
// CRKTaskMDTemplate: a metadata template applied to files as one undoable
// step. The database view's template command, the favourites window and the
// other callers pass the id of the template the user chose:
//
//   auto* task = new CRKTaskMDTemplate;
//   if (task->ApplyTemplate(id, files)) manager->Add(task); else delete task;
//
// Before the template manager writes anything, the task records what the
// template can change on the files and on the files related to them under
// the template's propagation (their versions): all tag values when the
// template holds tag items, and the rating, label, flag, bookmark, colour
// dot and pins its items name, and whether each file was already waiting
// for write-back. Undo writes that record back and takes the pending
// write-back state off the files that did not have it before.
//
// Everything runs on the user-interface thread.
//
// Error rule: an operation answers false, logged (source RKTasksMDTemplate),
// when the template is unknown, the record cannot be read, the template
// manager fails or an exception ends it; the task is then not undoable. An
// Undo restores every part it can and answers false when any part, or its
// transaction, failed (the task manager then empties its stacks).
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "src/app/tasks/RKTaskBase.h"

class VXMDTemplate;

class CRKTaskMDTemplate : public CRKTaskBase {
 public:
  // The prior non-tag state of one file; captured says which parts hold.
  struct SPriorFileState {
    enum : UINT {
      eRating = 0x1,
      eLabel = 0x2,
      eFlag = 0x4,
      eBookmark = 0x8,
      eDot = 0x10,
      ePins = 0x20,
    };
    UINT captured = 0;
    double rating = 0;
    CString label;
    int flag = 13;  // 11 or 12 in a flag collection, 13 in none
    bool bookmark = false;
    int dot = 34;  // 31, 32 or 33 in a colour-dot collection, 34 in none
    bool pin1 = false;
    bool pin2 = false;
    bool pin3 = false;
    bool wasPending = false;  // already waiting for its metadata to be written back
  };

  CRKTaskMDTemplate();
  ~CRKTaskMDTemplate() override;

  // The template the engine's template manager knows by the id, applied to
  // the files (the manager reaches their related files itself).
  bool ApplyTemplate(const CString& strTemplateID, const std::vector<UINT>& fileIds);
  bool Undo() override;

  // 1 once ApplyTemplate began.
  int State() const { return m_nState; }
  const std::vector<UINT>& AffectedFiles() const { return m_affected; }
  const std::map<UINT, SPriorFileState>& PriorStates() const { return m_prior; }
  size_t PriorTagValueCount() const;
  // Runs in Undo after each file's tag values were written back.
  void SetTagValuesRestoredHookForTesting(std::function<void(UINT file)> hook) { m_restoredHook = std::move(hook); }

 private:
  struct SPriorTagValues;

  void FindAffected();
  bool RecordTagValues();
  void RecordStates();
  void RecordItem(int nType, UINT fileId, SPriorFileState& state);
  bool RestoreTagValues();
  bool RestoreStates();
  bool RestoreState(UINT fileId, const SPriorFileState& state);
  void ResetPending();

  int m_nState = 0;
  std::vector<UINT> m_files;
  std::vector<UINT> m_affected;
  std::unique_ptr<SPriorTagValues> m_tagValues;
  std::unique_ptr<VXMDTemplate> m_template;
  std::vector<UINT> m_tagIds;
  std::map<UINT, SPriorFileState> m_prior;
  std::function<void(UINT)> m_restoredHook;
};
