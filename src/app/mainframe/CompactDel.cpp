// CCompactDel: the compaction worker and its progress callback.
#include "src/app/mainframe/CompactDel.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "win32/Sync.h"

namespace {

// The last answer of the callback, shared by every call.
std::atomic<ULONGLONG> g_compactDelLastAnswer{0};

}  // namespace

CCompactDel::CCompactDel(const CString& strPath) : VXDelegate(u"CompactDel"), m_strPath(strPath) {}

DWORD CCompactDel::Invoke() {
  try {
    // The callback is static, so the object's address travels as its argument and is cast back
    // there; the object must outlive the Vacuum call.
    const CRKSQLite::SPHData progress{&CCompactDel::ProgressCallback, reinterpret_cast<DWORD_PTR>(this),
                                      kProgressSteps};
    m_bResult = CRKSQLite::Vacuum(m_strPath.GetString(), COrvidaApp::CurrentLog(), &progress, true, &m_strError);
  } catch (...) {
    m_bResult = false;
  }
  return 0;
}

int CCompactDel::ProgressCallback(DWORD_PTR delegate) {
  if (!delegate) return 0;
  const ULONGLONG now = ::GetTickCount64();
  // The wait must be longer than the limit: with the last answer at 10000, a call at 10500 gets 0
  // and one at 10501 gets the flag, so a cancel is not seen at once.
  if (now - g_compactDelLastAnswer.load() <= kAnswerEvery) return 0;
  g_compactDelLastAnswer.store(now);
  return reinterpret_cast<CCompactDel*>(delegate)->m_bCancel.load() ? 1 : 0;
}
