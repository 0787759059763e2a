// CViewWndClientResults: the Result tab's client and what it keeps.
#include "src/app/dbview/ViewWndClientResults.h"

#include "engine/query/RKQuery.h"

// The control id is read now: a source window may go before this client.
CViewWndClientResults::CViewWndClientResults(CViewWndDatabaseClient* pOwner, const CWnd* pSource,
                                             const CRKQuery& query, int nKind, int nNumber)
    : CViewWndClientBase(pOwner),
      m_nSourceId(pSource && pSource->m_hWnd ? pSource->GetDlgCtrlID() : 0),
      m_pQuery(std::make_unique<CRKQuery>(query)),
      m_nKind(nKind),
      m_nNumber(nNumber) {}

CViewWndClientResults::~CViewWndClientResults() = default;
