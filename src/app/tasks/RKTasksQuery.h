#pragma once
// CRKTaskQuery: runs a catalogue query over a set of files and offers its
// three prepared forms (the duplicate search by checksum, the visual
// similarity search, a query whose result is a given list of files). The
// results stay in the query object; an operation answers only whether the
// run succeeded. The database view, the stack operations and the automation
// objects make one, use it and delete it: it never reaches the task
// manager, so CanUndo stays false.
//
// A non-interactive run works on the calling thread, and Cancel on the
// query from another thread ends it with false. An interactive run works on
// the calling thread too, under the busy state, until the query progress
// dialog lands.
//
// Error rule: every operation answers false on failure, logged (source
// RKTasksQuery); an exception never leaves it. A cancelled run is false,
// and callers do not read its partial results.
#include <vector>

#include "engine/query/RKQueryVisual.h"
#include "src/app/tasks/RKTaskBase.h"

class CBitVector;
class CRKQuery;

class CRKTaskQuery : public CRKTaskBase {
 public:
  explicit CRKTaskQuery(bool bInteractive = true);
  ~CRKTaskQuery() override;

  // The query's own run over the originals and the scope (null: the whole
  // catalogue).
  bool RunQuery(CRKQuery* pQuery, const CBitVector* pOriginals, const CBitVector* pScope, CWnd* pParent);
  // The files of equal checksum to the given ones; false without a match
  // filter.
  bool RunQueryCRC(CRKQuery* pQuery, const CBitVector* pFiles, CWnd* pParent);
  // The match filter with the given parameters over the files; false without
  // a match filter.
  bool RunVisualQuery(CRKQuery* pQuery, const CRKQueryMatch::SParams& params, const CBitVector* pFiles,
                      CWnd* pParent);
  // The query cleared, named and holding the files (score 100 each, in their
  // order) as its result under key 0, without running.
  bool QueryFromFiles(const std::vector<UINT>& fileIds, const CString& strName, CRKQuery* pQuery);
  // Nothing to take back; true.
  bool Undo() override;

 private:
  // Option word 5 and the match filter on; null when the query has none.
  CRKQueryMatch* PrepareMatch(CRKQuery& query);
};
