#pragma once
// The frame the engine's catalogue members share: their result codes and the
// guard around their bodies. A CRKException is logged and gives its own code,
// any other MFC exception 10003, anything else 10002 (logged as "..."); a
// result the body returns is not logged here, since a folder or file that is
// not there is an answer, not an error.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "win32/Afx.h"
#include "win32/WinTypes.h"

namespace rk {

enum : DWORD {
  kEngineFailed = 10000,  // also: a change whose transaction could not begin
  kEngineSuccess = 10001,
  kEngineUnexpected = 10002,
  kEngineMFC = 10003,
  kEngineNotFound = 10020,
  kEngineReadOnly = 10501,
  kEngineFolderUnknown = 10510,
  kEngineFolderCatalogued = 10520,
  kEngineFolderUnreadable = 16000,
};

// The source the guard's entries name: the engine's own, whichever file the member lives in.
inline constexpr const char16_t* kEngineSourceFile = u"RKEngine5";

template <typename Body>
DWORD EngineGuard(CTZLLogfile* log, int line, Body body) {
  try {
    return body();
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, line, kEngineSourceFile);
    return e.GetCode();
  } catch (const CException& e) {
    if (log) log->AddError(&e, line, kEngineSourceFile);
    return kEngineMFC;
  } catch (...) {
    if (log) log->AddError(u"...", line, kEngineSourceFile);
    return kEngineUnexpected;
  }
}

}  // namespace rk
