#pragma once
// CViewWndClientResults: the client of one Result tab of the database
// client. It keeps its own copy of the query that found its files, the
// result kind (1000 duplicates, 1100 visual, 2000 GPS distance), its number
// (the "[n]" of its caption) and the control id of the tab it was opened
// from; the database client looks that id up again when the tab closes, so
// a source that closed first is never reached.
//
// This is the client's first slice: its file window container, which will
// load the query, comes with the container's own class.
//
// GUI thread only. Nothing here fails.
#include <memory>

#include "src/app/dbview/ViewWndClientBase.h"

class CRKQuery;

class CViewWndClientResults : public CViewWndClientBase {
 public:
  // The source is the client the search ran in (null: none); its control
  // id is what stays.
  CViewWndClientResults(CViewWndDatabaseClient* pOwner, const CWnd* pSource, const CRKQuery& query, int nKind,
                        int nNumber);
  ~CViewWndClientResults() override;

  // 0 without a source.
  int GetSourceId() const { return m_nSourceId; }
  const CRKQuery& GetQuery() const { return *m_pQuery; }
  int GetKind() const { return m_nKind; }
  int GetNumber() const { return m_nNumber; }

 private:
  int m_nSourceId;
  std::unique_ptr<CRKQuery> m_pQuery;
  int m_nKind;
  int m_nNumber;
};
