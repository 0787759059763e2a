#pragma once
// The thesaurus tasks. CRKTaskThesaurus adds to the engine's thesaurus what
// the keyword controls and the thesaurus picker hand it (the values of a
// tag as elements of that tag's entry, or hierarchical paths) and its Undo
// deletes what it added. CRKTaskThesaurusThesMgrWnd records one edit of the
// thesaurus manager window: it keeps a snapshot of the window's working
// copy before the window changes it, and Undo puts the snapshot back.
//
//   auto* task = new CRKTaskThesaurus;
//   if (task->AddElemFromPath(entry, path, nullptr, lang)) manager->Add(task); else delete task;
//
// Both are interactive whatever the caller wants: a refused name is always
// told. Everything runs on the user-interface thread.
//
// Error rule: an operation answers false, logged (source RKTasksThesaurus),
// when the thesaurus refuses the change or an exception ends it; a task
// that added nothing stays not undoable, so the manager drops it.
#include <memory>
#include <vector>

#include "src/app/tasks/RKTaskBase.h"

class CRKMemFile;
class VXThesaurus;

class CRKTaskThesaurus : public CRKTaskBase {
 public:
  enum EKind : int { eKindNothing = 0, eKindEntry = 1, eKindElements = 2 };

  CRKTaskThesaurus();
  ~CRKTaskThesaurus() override;

  // The values text, cut at the metadata store's value separator, as
  // elements of the tag's entry in the language; the entry is made first
  // when the tag has none. False only when the thesaurus refuses that
  // entry. The user value travels with the thesaurus's change events.
  bool AddElement(UINT nTagOid, const CString& strValues, const CString& strLangID, int nUserValue);
  // The path's missing levels below the entry (a null separator is the
  // store's, a null language the thesaurus's). True without such an entry;
  // false, told, for an invalid or a duplicate name.
  bool AddElemFromPath(const CString& strEntryID, const CString& strPath, LPCTSTR lpszSeparator, LPCTSTR lpszLangID);
  // Each non-empty path as above with the mode as user value; a duplicate
  // name is told and counts as done. The result is the last path's.
  bool AddElemFromPath(const CString& strEntryID, const std::vector<CString>& paths, LPCTSTR lpszSeparator,
                       LPCTSTR lpszLangID, int nMode);
  // Deletes the entry it made, else each element it added that is still
  // there, stopping at the first deletion that fails; what was deleted
  // stays deleted. True when nothing failed.
  bool Undo() override;

  EKind Kind() const { return m_eKind; }
  const CString& EntryID() const { return m_strEntryID; }
  const std::vector<CString>& AddedElements() const { return m_added; }

 private:
  void Begin();
  // The message for a refused name: 4 invalid, 5 duplicate; others none.
  void TellRefused(int nResult) const;

  EKind m_eKind = eKindNothing;
  CString m_strEntryID;
  std::vector<CString> m_added;
};

// The window's working copy and its modified flag belong to the window and
// outlive the task: the window takes its tasks off the undo stack when it
// closes.
class CRKTaskThesaurusThesMgrWnd : public CRKTaskBase {
 public:
  CRKTaskThesaurusThesMgrWnd(VXThesaurus& working, bool& bModified);
  ~CRKTaskThesaurusThesMgrWnd() override;

  DWORD GetMemorySize() const override;
  // The snapshot, once: the modified flag, then the working copy as
  // VXThesaurus::Store writes it. False when the copy could not be written.
  bool Run() override;
  // The working copy and the modified flag as they were at the snapshot;
  // false when the snapshot could not be read back.
  bool Undo() override;
  bool Finalize() override;

  bool HasSnapshot() const { return m_snapshot != nullptr; }
  // Whether the task keeps the snapshot of that working copy.
  bool RefersTo(const VXThesaurus& working) const { return &m_working == &working; }

 private:
  VXThesaurus& m_working;
  bool& m_bModified;
  bool m_bSavedModified = false;
  std::unique_ptr<CRKMemFile> m_snapshot;
};
