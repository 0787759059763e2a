// The folders of the catalogue through the engine: lists and lookups, each
// wrapped so that an exception becomes a result code and a log entry.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "win32/Afx.h"

namespace {

constexpr const char16_t* kEngineFoldersSource = u"RKEngine5";

// Exceptions only are logged: a folder that is not there is an answer, not an error.
template <typename Body>
DWORD EngineFoldersGuard(CTZLLogfile* log, int line, Body body) {
  try {
    return body();
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, line, kEngineFoldersSource);
    return e.GetCode();
  } catch (const CException& e) {
    if (log) log->AddError(&e, line, kEngineFoldersSource);
    return 10003;
  } catch (...) {
    if (log) log->AddError(u"...", line, kEngineFoldersSource);
    return 10002;
  }
}

}  // namespace

DWORD CRKEngine5::GetFolders(std::vector<UINT>& folders) const {
  CTZLLogfile* log = const_cast<CTZLLogfile*>(&m_log);
  return EngineFoldersGuard(log, __LINE__, [&] { return m_catalog->GetFolders(folders); });
}

DWORD CRKEngine5::GetFolder(UINT folder, CRKFolder5* out) const {
  CTZLLogfile* log = const_cast<CTZLLogfile*>(&m_log);
  return EngineFoldersGuard(log, __LINE__, [&]() -> DWORD {
    CRKFolder5 scratch;
    return m_catalog->LookupFolder(folder, out ? *out : scratch);
  });
}

bool CRKEngine5::HasFolderFile(UINT folder, const CString& name) const {
  return m_catalog->HasFolderFile(folder, name);
}
