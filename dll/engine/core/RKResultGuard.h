#pragma once
// The engine's rule for a step that may throw: a CRKException gives its own
// code, any other MFC exception 10003, anything else 10002; each is logged
// with the operation's line, and so is every result other than 10001.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "win32/Afx.h"
#include "win32/WinTypes.h"

namespace rk {

// The same rule where a failed result passes through without a log entry:
// only the exceptions are logged.
template <typename Body>
DWORD GuardedCode(CTZLLogfile* log, int line, Body body) {
  try {
    return body();
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, line, RK_SOURCE_FILE);
    return e.GetCode();
  } catch (const CException& e) {
    if (log) log->AddError(&e, line, RK_SOURCE_FILE);
    return 10003;
  } catch (...) {
    return 10002;
  }
}

template <typename Body>
DWORD GuardedResult(CTZLLogfile* log, int line, Body body) {
  const DWORD result = GuardedCode(log, line, body);
  if (result != 10001 && log) log->AddError(result, line, RK_SOURCE_FILE);
  return result;
}

// ---- a step whose failure is only logged
// Runs the body; an exception of any kind is logged with the line and gives
// false, as a body that answers false does.
template <typename Body>
bool GuardedStep(CTZLLogfile* log, int line, Body body) {
  try {
    return body();
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, line, RK_SOURCE_FILE);
  } catch (const CException& e) {
    if (log) log->AddError(&e, line, RK_SOURCE_FILE);
  } catch (...) {
    if (log) log->AddError(u"...", line, RK_SOURCE_FILE);
  }
  return false;
}

}  // namespace rk
