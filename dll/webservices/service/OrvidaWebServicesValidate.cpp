// The checks of a settings record before Start; the rest of the object is in
// OrvidaWebServices.cpp.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "base/VXLI.h"
#include "web/HttpServer.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/RKWSClientPaths.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"

namespace {

constexpr const char16_t* kValidatePrefix = u"Validating configuration file:";

// Whether a new file can be made in the folder (the file goes again at once).
bool ValidateCanWriteIn(const CString& folder) {
  CString name;
  if (!VXGUID::GenerateGUID(name, true, false)) return false;
  CString path = folder;
  VXFileSystem::AppendBackslash(path);
  path += name + u".tmp";
  HANDLE file = ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  ::DeleteFileW(path);
  return true;
}

}  // namespace

bool COrvidaWebServices::ValidateSettings(const SSettings& settings) {
  CTZLogfileMethodTracker tracker(m_log, 2, u"COrvidaWebServices::ValidateSettings", __LINE__, RK_SOURCE_FILE);
  using Check = bool (COrvidaWebServices::*)(const SSettings&);
  static constexpr Check kChecks[] = {&COrvidaWebServices::ValidateDatabase, &COrvidaWebServices::ValidateDocumentRoot,
                                      &COrvidaWebServices::ValidateCacheFolder,
                                      &COrvidaWebServices::ValidateCertificate, &COrvidaWebServices::ValidateStorage};
  bool valid = true;
  // Every check runs, so that one pass reports every problem.
  for (Check check : kChecks) valid = (this->*check)(settings) && valid;
  return valid;
}

void COrvidaWebServices::AddValidationFinding(bool error, const CString& logFormat, const CString& value,
                                              const char16_t* id, const CString& messageFormat) {
  if (m_log) {
    CString entry;
    entry.Format(logFormat.GetString(), kValidatePrefix, value.GetString());
    if (error)
      m_log->AddError(entry, __LINE__, RK_SOURCE_FILE);
    else
      m_log->AddWarning(entry, 1, __LINE__, RK_SOURCE_FILE);
  }
  if (!id) return;
  CString text;
  // The message is read by a person: a path in it is written as they see
  // it (a number stands as it is).
  text.Format(messageFormat.GetString(), rkws::ClientPath(value.view()).GetString());
  AddSystemMessage(SSystemMessage(id, text, SSystemMessage::eAdminOnly | SSystemMessage::eCritical), false);
}

bool COrvidaWebServices::ValidateDatabase(const SSettings& settings) {
  bool valid = true;
  if (settings.DBFileName.IsEmpty()) {
    AddValidationFinding(true, u"%s No database file specified.", CString(), nullptr, CString());
    valid = false;
  } else if (!VXFileSystem::FileExistsStatic(settings.DBFileName)) {
    AddValidationFinding(true, u"%s Database file '%s' not found.", settings.DBFileName, u"db.filename",
                         u"The database file '%s' does not exist.");
    valid = false;
  }
  if (settings.DBUser.IsEmpty()) {
    AddValidationFinding(true, u"%s Database user name is empty.", CString(), u"db.user-name",
                         u"The database user name is empty.");
    valid = false;
  }
  return valid;
}

bool COrvidaWebServices::ValidateDocumentRoot(const SSettings& settings) {
  if (VXFileSystem::DirectoryExistsStatic(settings.DocumentRoot)) return true;
  AddValidationFinding(true, u"%s Document root '%s' empry or not found.", settings.DocumentRoot,
                       u"system.document-root", u"The document root folder '%s' does not exist.");
  return false;
}

bool COrvidaWebServices::ValidateCacheFolder(const SSettings& settings) {
  const CString& folder = settings.CacheFolder;
  // No name names no folder (the file layer would take it for the current one).
  if (folder.IsEmpty() || (!VXFileSystem::DirectoryExistsStatic(folder) && !VXFileSystem::CreateDirectoryW(folder))) {
    AddValidationFinding(true, u"%s Cache folder '%s' not found and cannot be created.", folder,
                         u"system.cache-folder",
                         u"The cache folder '%s' does not exist and cannot be created. Make sure the user under which "
                         u"Orvida WebService is running has write privileges for this folder.");
    return false;
  }
  // An unwritable cache is reported but does not stop the service: it can
  // still serve what the cache holds.
  if (!ValidateCanWriteIn(folder))
    AddValidationFinding(true, u"%s Cannot write to cache folder '%s'.", folder, u"system.cache-folder",
                         u"Unable to write to cache folder '%s'. Make sure that the user under which Orvida "
                         u"WebServices is running has write privileges for this folder.");
  return true;
}

bool COrvidaWebServices::ValidateCertificate(const SSettings& settings) {
  if (settings.SSLPort != 0 && !ServerHasTls()) {
    // Better refused than a start that quietly serves the plain port only.
    AddValidationFinding(true, u"%s TLS is not available in this build, so ssl-port %s cannot be served.",
                         VXLI::Format(u"%d", static_cast<int>(settings.SSLPort)), u"system.ssl-certificate",
                         u"TLS is not available: the ssl-port %s cannot be served.");
    return false;
  }
  if (settings.SSLCertFileName.IsEmpty() || VXFileSystem::FileExistsStatic(settings.SSLCertFileName)) return true;
  AddValidationFinding(true, u"%s SSL certificate '%s' not found.", settings.SSLCertFileName,
                       u"system.ssl-certificate", u"SSL certificate file '%s' not found.");
  return false;
}

bool COrvidaWebServices::ServerHasTls() const { return web::HttpServer::HasTls(); }

bool COrvidaWebServices::ValidateStorage(const SSettings& settings) {
  const CString& file = settings.StorageDBFileName;
  if (file.IsEmpty())
    AddValidationFinding(false, u"%s No storage database file name defined.", CString(), nullptr, CString());
  // The empty name is also "not found": the file test of no name fails.
  if (!VXFileSystem::FileExistsStatic(file))
    AddValidationFinding(false, u"%s Storage database '%s' not found. Will be created automatically.", file, nullptr,
                         CString());
  return true;
}
