// GET /discover and the cached API description it sends: the schema file
// of the application-data folder with its placeholders filled, read again
// only when the file is newer than the copy. The cache and its file time
// are guarded by the schema lock; Start and Stop empty them.
#include <string>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/TextConv.h"

namespace {

// A schema is a few hundred kilobytes at most; a larger file is no schema.
constexpr ULONG kDiscoverSchemaMaxBytes = 16u << 20;

__int64 DiscoverFileTimeValue(const FILETIME& time) {
  return static_cast<__int64>((static_cast<unsigned __int64>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// "20" major "." minor "." build, the build left out when it is 2 or less;
// empty when the version cannot be read.
CString DiscoverVersionText() {
  ULONG major = 0, minor = 0, build = 0;
  CString text;
  if (!COrvidaWebServices::LibraryVersion(major, minor, build)) return text;
  if (build > 2)
    text.Format(u"20%lu.%lu.%lu", major, minor, build);
  else
    text.Format(u"20%lu.%lu", major, minor);
  return text;
}

}  // namespace

bool COrvidaWebServices::LoadDiscoverSchemaCache() {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::LoadDiscoverSchemaCache", __LINE__,
                                  RK_SOURCE_FILE);
  VXCriticalSectionLock lock(&m_csSchema);
  const CString path = m_appDataFolder + kSchemaFile;
  if (!m_schema.empty()) {
    FILETIME creation{}, access{}, write{};
    if (!VXFileSystem::GetFileTime(path, creation, access, write)) return true;
    const __int64 time = DiscoverFileTimeValue(write);
    if (time <= m_schemaTime) return true;
    m_schemaTime = time;
  }
  CString text;
  if (!CRKFile::ReadTextFile(path, text, kDiscoverSchemaMaxBytes, true)) {
    if (m_log) m_log->AddError(CString(u"Cannot find or load schema file:") + path, __LINE__, RK_SOURCE_FILE);
    return true;
  }
  text.Replace(u"{{app-name}}", u"Orvida Webservices");
  text.Replace(u"{{api_version}}", u"v1");
  const CString version = DiscoverVersionText();
  if (!version.IsEmpty()) text.Replace(u"{{app-version}}", version);
  m_schema = plat::ToUtf8(std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
  return true;
}

std::string COrvidaWebServices::DiscoverSchemaText() {
  VXCriticalSectionLock lock(&m_csSchema);
  return m_schema;
}

bool COrvidaWebServices::HandlerGET_Discover(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_Discover", __LINE__, RK_SOURCE_FILE);
  LoadDiscoverSchemaCache();
  // The description changes only with the file: clients may keep it.
  return request->SendResponse(DiscoverSchemaText(), false, "application/json", "UTF-8", 200);
}
