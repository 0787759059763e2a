#include "src/app/application/RKCommandLineInfo.h"

void CRKCommandLineInfo::ParseParam(LPCWSTR pszParam, BOOL bFlag, BOOL bLast) {
  CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
  CString upper(pszParam);
  upper.MakeUpper();
  if (upper.Find(u"RESETWP") >= 0) m_bResetWindowPlacements = true;
  if (upper.Find(u"DBG") >= 0) m_bDebugPause = true;
  if (upper.Find(u"CRASH") >= 0) m_bTestCrash = true;
}
