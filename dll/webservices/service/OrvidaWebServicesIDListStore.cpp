// The sessions' saved ID lists: their stored form, and loading, saving and
// deleting them in the settings store under the session's user and
// application. Making a list is in OrvidaWebServicesIDLists.cpp, the rest of
// the object in OrvidaWebServices.cpp.
//
// The store lock is released before the ID-list lock is taken, so that a
// caller holding the ID-list lock keeps the one order of the two.
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXCriticalSection.h"
#include "sq/VXSettingsStore.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/sessions/RKWSSession.h"
#include "win32/WinString.h"

namespace {

constexpr WORD kIDListStoreVersion = 1;
// The memory stream's first size and growth step.
constexpr UINT kIDListStoreStreamStep = 4096;

}  // namespace

void COrvidaWebServices::WriteIDListValue(const SOIDList& list, CRKFile& stream) {
  stream << static_cast<unsigned short>(kIDListStoreVersion);
  stream << list.oids;
  stream << static_cast<unsigned int>(list.flags) << static_cast<unsigned int>(list.reserved);
}

bool COrvidaWebServices::ReadIDListValue(CRKFile& stream, SOIDList& list) {
  SOIDList read;
  try {
    unsigned short version = 0;  // any version reads the same
    unsigned int flags = 0, reserved = 0;
    // The count is checked against the bytes left before anything is sized by it.
    stream >> version >> read.oids >> flags >> reserved;
    read.flags = flags;
  } catch (const CRKException&) {
    return false;
  }
  list = std::move(read);
  return true;
}

bool COrvidaWebServices::LoadIDList(CRKWSRequestInfo* request, const CString& name) {
  CRKWSSession::SData session;
  if (!GetSessionData(request, session)) return false;
  CRKMemFile stream(false, kIDListStoreStreamStep, kIDListStoreStreamStep);
  {
    VXCriticalSectionLock lock(&m_csSettingsStore);
    if (!m_settingsStore->Get(name, stream, session.AppId, session.UserId)) return false;
  }
  stream.Rewind();
  SOIDList loaded;
  if (!ReadIDListValue(stream, loaded)) {
    if (m_log) m_log->AddError(u"The saved idlist '" + name + u"' is no valid list.", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  VXCriticalSectionLock lock(&m_csIDLists);
  SOIDList& entry = m_idLists[GetIDListKey(request, name)];
  entry.oids = std::move(loaded.oids);
  entry.reserved = 0;
  entry.flags = loaded.flags;
  entry.readPosition = 0;
  return true;
}

bool COrvidaWebServices::SaveIDList(CRKWSRequestInfo* request, const SOIDList& list, const CString& name) {
  CRKWSSession::SData session;
  if (!GetSessionData(request, session)) return false;
  CRKMemFile stream(false, kIDListStoreStreamStep, kIDListStoreStreamStep);
  try {
    WriteIDListValue(list, stream);
  } catch (const CRKException&) {
    return false;
  }
  stream.Rewind();
  VXCriticalSectionLock lock(&m_csSettingsStore);
  return m_settingsStore->Set(name, stream, session.AppId, session.UserId);
}

bool COrvidaWebServices::DeleteSavedIDList(CRKWSRequestInfo* request, const CString& name) {
  CRKWSSession::SData session;
  if (!GetSessionData(request, session)) return false;
  VXCriticalSectionLock lock(&m_csSettingsStore);
  return m_settingsStore->Delete(name, session.AppId, session.UserId);
}
