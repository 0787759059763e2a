// CRKTaskQuery (RKTasksQuery.h): query runs over file sets.
#include "src/app/tasks/RKTasksQuery.h"

#include "base/BitVector.h"
#include "engine/query/RKQuery.h"
#include "src/app/tasks/RKTaskIds.h"

// Sets up a caller's query and runs it over sets of files. The checksum search and the visual
// search both get their match filter from PrepareMatch, give it parameters and end in RunQuery,
// where the run itself starts. A given list of files skips the run and is written straight into
// the query's result. The query object carries the settings in and the results out, so each
// operation answers only with success or failure.
#define TASKQUERY_RUN(name, body) RKTaskRun(Log(), u"CRKTaskQuery::" name, RK_SOURCE_FILE, __LINE__, false, body)

namespace {

// Option word of the prepared searches: the query's default.
constexpr DWORD kTaskQueryPreparedOptions = CRKQuery::eDefaultFlags;
constexpr double kTaskQueryGivenScore = 100.0;

}  // namespace

CRKTaskQuery::CRKTaskQuery(bool bInteractive) : CRKTaskBase(rktask::kIdQuery, u"VXR_TASKMAN_RELATIONS", bInteractive) {
  m_bCanUndo = false;
  m_bCanRedo = false;
}

CRKTaskQuery::~CRKTaskQuery() = default;

bool CRKTaskQuery::RunQuery(CRKQuery* pQuery, const CBitVector* pOriginals, const CBitVector* pScope, CWnd*) {
  return TASKQUERY_RUN(u"RunQuery", [&] {
    if (!pQuery) return false;
    if (!m_bInteractive) return pQuery->Run(pOriginals, pScope);
    // The query progress dialog is not there yet: the run holds the user
    // interface under the busy state instead.
    if (CTZLLogfile* log = Log())
      log->AddInformal(u"The query runs on the user-interface thread: no progress dialog", 1, __LINE__, RK_SOURCE_FILE);
    // The busy state is held by this local until the lambda returns, so it has to be made before
    // Run is called.
    const CRKBusyScope busy = Busy();
    return pQuery->Run(pOriginals, pScope);
  });
}

// The option word is assigned, not merged, so options the caller set before are lost. They are
// lost even when the answer is null.
CRKQueryMatch* CRKTaskQuery::PrepareMatch(CRKQuery& query) {
  query.Flags() = kTaskQueryPreparedOptions;
  query.EnableQuery(CRKQueryBase::eQueryMatch, true);
  return dynamic_cast<CRKQueryMatch*>(query.GetQuery(CRKQueryBase::eQueryMatch));
}

bool CRKTaskQuery::RunQueryCRC(CRKQuery* pQuery, const CBitVector* pFiles, CWnd* pParent) {
  return TASKQUERY_RUN(u"RunQueryCRC", [&] {
    if (!pQuery) return false;
    CRKQueryMatch* match = PrepareMatch(*pQuery);
    if (!match) return false;
    // The parameters are read, changed in one field and set back, so the filter's other settings
    // stay as the query had them.
    CRKQueryMatch::SParams params = match->Params();
    params.Mode = CRKQueryMatch::eModeCheckSum;
    match->SetParams(params);
    return RunQuery(pQuery, pFiles, nullptr, pParent);
  });
}

bool CRKTaskQuery::RunVisualQuery(CRKQuery* pQuery, const CRKQueryMatch::SParams& params, const CBitVector* pFiles,
                                  CWnd* pParent) {
  return TASKQUERY_RUN(u"RunVisualQuery", [&] {
    if (!pQuery) return false;
    CRKQueryMatch* match = PrepareMatch(*pQuery);
    if (!match) return false;
    match->SetParams(params);
    return RunQuery(pQuery, pFiles, nullptr, pParent);
  });
}

bool CRKTaskQuery::QueryFromFiles(const std::vector<UINT>& fileIds, const CString& strName, CRKQuery* pQuery) {
  return TASKQUERY_RUN(u"QueryFromFiles", [&] {
    if (!pQuery) return false;
    // Clearing comes before the name and the result are set; done later it could wipe them.
    pQuery->Clear();
    pQuery->Name() = strName;
    std::vector<CRKQueryBase::SResultEntry> entries;
    CRKQueryBase::CResultSet::Fill(entries, fileIds, kTaskQueryGivenScore);
    CRKQueryBase::CResultSet result;
    result.Add(0, entries);
    pQuery->Result() = std::move(result);
    return true;
  });
}

bool CRKTaskQuery::Undo() {
  return TASKQUERY_RUN(u"Undo", [&] {
    const CRKBusyScope busy = Busy();
    return true;
  });
}
