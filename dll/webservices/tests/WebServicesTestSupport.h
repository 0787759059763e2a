#pragma once
// What the web-services tests share: the service with its tables within
// reach, the application-data folder of a test (through XDG_DATA_DIRS, set in
// a fresh process, since the shell layer reads it once), and a service log
// whose text the tests read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "engine/tests/support/EngineObjectTestSupport.h"
#include "testsupport/TestFolder.h"
#include "web/JsonReader.h"
#include "webservices/config/RKWSConfig.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/sessions/RKWSSessionDelegate.h"
#include "win32/TextConv.h"

namespace wstest {

using Settings = COrvidaWebServices::SSettings;

inline std::string Utf8(const CString& text) { return plat::ToUtf8(text.GetString()); }
inline CString Win(const std::u16string& text) { return CString(text.c_str()); }

// The service with its protected tables and steps opened to the tests.
class ProbeService : public COrvidaWebServices {
 public:
  using COrvidaWebServices::COrvidaWebServices;
  using COrvidaWebServices::AllFileList;
  using COrvidaWebServices::CreateSession;
  using COrvidaWebServices::DestroySession;
  using COrvidaWebServices::EndIdleSessions;
  using COrvidaWebServices::GetSessionData;
  using COrvidaWebServices::GetUser;
  using COrvidaWebServices::JSONCategory;
  using COrvidaWebServices::JSONFileHistory;
  using COrvidaWebServices::JSONFiles;
  using COrvidaWebServices::JSONFolder;
  using COrvidaWebServices::kNoUser;
  using COrvidaWebServices::MakeRootFolder;
  using COrvidaWebServices::ValidateRole;
  using COrvidaWebServices::ValidateSession;
  using COrvidaWebServices::ValidateUser;

  // The settings of a Start without its stores and folders: the users, the
  // token key and the unknown ids' password text, as Start leaves them.
  void Configure(const SSettings& settings) {
    m_settings = settings;
    AddDefaultUser();
    ASSERT_TRUE(MakeTokenKey());
    MakeDummyPasswordHash();
  }
  const CString& DummyPasswordHash() const { return m_dummyPasswordHash; }
  CRKWSSessionDelegate& SessionMonitor() { return *m_sessionMonitor; }
  // A copy of the token's session; a cleared record when there is none.
  CRKWSSession::SData Session(const CString& token) {
    VXCriticalSectionLock lock(&m_csSessions);
    const auto found = m_sessions.find(token);
    return found == m_sessions.end() ? CRKWSSession::SData() : found->second;
  }
  void SetLastAccess(const CString& token, const COleDateTime& when) {
    VXCriticalSectionLock lock(&m_csSessions);
    m_sessions.at(token).LastAccess = when;
  }

  void SetDebugLevel(LONG level) { m_settings.DebugLevel = level; }
  // A server built without TLS, whatever this build's server can do.
  void SetServerWithoutTls(bool without) { m_withoutTls = without; }
  bool ServerHasTls() const override { return !m_withoutTls && COrvidaWebServices::ServerHasTls(); }
  void SetLogLevel(LONG level) { m_settings.LogLevel = level; }
  void SetGroups(std::vector<Settings::SGroup> groups) { m_settings.Groups = std::move(groups); }

  void AddSession(const CString& token, rkws::ERole role, const CString& address = u"127.0.0.1") {
    VXCriticalSectionLock lock(&m_csSessions);
    CRKWSSession::SData data;
    data.UserId = token + u"-user";
    data.RemoteAddress = address;
    data.Role = role;
    m_sessions[token] = data;
    VXCriticalSectionLock stats(&m_csStats);
    m_stats.CurrentSessions = static_cast<DWORD>(m_sessions.size());
  }
  void SetSessionAccess(const CString& token, const CRKWSACL::SACLSet& access) {
    VXCriticalSectionLock lock(&m_csSessions);
    m_sessions.at(token).Access = access;
  }
  void AddIDList(const CString& key, std::vector<UINT> ids) {
    VXCriticalSectionLock lock(&m_csIDLists);
    m_idLists[key].oids = std::move(ids);
  }
  std::vector<std::string> SessionTokens() {
    VXCriticalSectionLock lock(&m_csSessions);
    std::vector<std::string> tokens;
    for (const auto& entry : m_sessions) tokens.push_back(Utf8(entry.first));
    return tokens;
  }
  // The ids of the saved list of the key; empty when there is none.
  std::vector<UINT> IDList(const CString& key) {
    VXCriticalSectionLock lock(&m_csIDLists);
    const auto found = m_idLists.find(key);
    return found == m_idLists.end() ? std::vector<UINT>() : found->second.oids;
  }
  std::vector<std::string> IDListKeys() {
    VXCriticalSectionLock lock(&m_csIDLists);
    std::vector<std::string> keys;
    for (const auto& entry : m_idLists) keys.push_back(Utf8(entry.first));
    return keys;
  }
  void FillSchemaCache(const std::string& text) {
    VXCriticalSectionLock lock(&m_csSchema);
    m_schema = text;
    m_schemaTime = 1;
  }
  bool SchemaCacheEmpty() {
    VXCriticalSectionLock lock(&m_csSchema);
    return m_schema.empty() && m_schemaTime == 0;
  }
  UINT AllFilesCount() const { return m_allFiles.Count(); }
  // The sorted orders the service keeps while read-only.
  size_t SortCacheEntries() const { return m_sortCache.Count(); }
  void SetDBReadOnly(bool readOnly) { m_settings.DBReadOnly = readOnly; }
  bool AllFilesHas(UINT id) const { return m_allFiles.Size() > id && m_allFiles.Test(id); }
  bool DiagnosisCanceled() {
    VXCriticalSectionLock lock(&m_csDiagnosis);
    return m_diagnosis.Canceled;
  }
  void ClearDiagnosisCancel() {
    VXCriticalSectionLock lock(&m_csDiagnosis);
    m_diagnosis.Canceled = false;
  }
  void PutCache(int slot, std::unique_ptr<CRKWSCacheBase> cache) { m_caches[slot] = std::move(cache); }
  CRKWSCacheBase* Cache(int slot) const { return m_caches[slot].get(); }
  std::vector<std::string> MessageIds() {
    std::vector<SSystemMessage> messages;
    GetSystemMessages(messages);
    std::vector<std::string> ids;
    for (const SSystemMessage& m : messages) ids.push_back(Utf8(m.Id));
    return ids;
  }

 private:
  bool m_withoutTls = false;
};

// A log in the test's folder and the part of it written since the last look.
class ServiceLog {
 public:
  explicit ServiceLog(const testsupport::TestFolder& dir, const char16_t* name = u"service.log")
      : posix_(dir.Posix(plat::ToUtf8(name))) {
    log_.Open(dir.Win(name), 50);
  }
  CTZLLogfile* Log() { return &log_; }
  std::string Text() { return engineobjecttest::ReadLog(log_, posix_); }
  // What came since the previous call.
  std::string New() {
    const std::string all = Text();
    const std::string fresh = all.substr(std::min(seen_, all.size()));
    seen_ = all.size();
    return fresh;
  }

 private:
  std::string posix_;
  CTZLLogfile log_;
  size_t seen_ = 0;
};

// The application-data folder below the test's folder, with its schema file
// unless asked otherwise. Call in a fresh process only.
inline std::string UseAppDataBelow(const testsupport::TestFolder& dir, bool withSchema = true) {
  const std::string share = dir.Posix("share");
  ::setenv("XDG_DATA_DIRS", share.c_str(), 1);
  const std::string rkws = share + "/Quelltar/Velmora/RKWS";
  if (withSchema) {
    std::filesystem::create_directories(rkws + "/resources/json");
    dir.Write("share/Quelltar/Velmora/RKWS/resources/json/schema.json", "{}");
  }
  return rkws;
}

// A service over an engine database of its own, with the application-data
// folder below the test's folder, for the tests that Start it. Construct in
// a fresh process only.
struct StartableService {
  // Start's settings: the storage database in the test's folder, the log at the level.
  Settings StartSettings(LONG logLevel = 5) const {
    Settings settings;
    settings.LogLevel = logLevel;
    settings.StorageDBFileName = Win(dir.Win(u"storage.rkws"));
    return settings;
  }

  testsupport::TestFolder dir;
  std::string appData = UseAppDataBelow(dir);
  engineobjecttest::EngineDatabase db;
  ServiceLog log{dir};
  ProbeService service{log.Log(), &db.Engine(), COrvidaWebServices::EEnvironment{}};
};

// A request record the test fills by hand, with Tokenize opened; the reply
// operations are not used by the record's own operations and refuse.
class ProbeRequest : public CRKWSRequestInfo {
 public:
  using CRKWSRequestInfo::CRKWSRequestInfo;
  using CRKWSRequestInfo::Tokenize;
  using CRKWSRequestInfo::m_body;
  using CRKWSRequestInfo::m_contentType;
  using CRKWSRequestInfo::m_headers;
  using CRKWSRequestInfo::m_isJSON;
  using CRKWSRequestInfo::m_isSSL;
  using CRKWSRequestInfo::m_queryString;
  using CRKWSRequestInfo::m_remoteIP;
  using CRKWSRequestInfo::m_remotePort;
  using CRKWSRequestInfo::m_requestMethod;
  using CRKWSRequestInfo::m_uri;

  bool SendResponse(const std::string&, bool, const char*, const char*, int) override { return false; }
  bool SendEmpty(int) override { return false; }
  bool SendError(int, DWORD, const CString&, const std::shared_ptr<VXJSONNode>&) override { return false; }
  bool SendFile(const CString&, LPCTSTR) override { return false; }
  bool SendFileInline(const CString&) override { return false; }

  // A JSON body as a civetweb request would leave it.
  void SetJSONBody(const std::string& body) {
    m_isJSON = true;
    m_contentType = u"application/json";
    m_body = body;
  }
};

// A request record that keeps the one reply a handler sends, for the test to
// read: the status, and for an error its code, message and details.
class ReplyProbe : public ProbeRequest {
 public:
  using ProbeRequest::ProbeRequest;

  bool SendResponse(const std::string& body, bool noCache, const char* contentType, const char*,
                    int status) override {
    ++replies;
    this->status = status;
    this->body = body;
    this->noCache = noCache;
    this->contentType = contentType ? contentType : "";
    return true;
  }
  bool SendError(int status, DWORD code, const CString& message,
                 const std::shared_ptr<VXJSONNode>& details) override {
    ++replies;
    this->status = status;
    this->code = code;
    this->message = plat::ToUtf8(message.GetString());
    this->details = details ? details->AsStringUTF8() : std::string();
    return true;
  }
  // The success reply's body read as JSON.
  web::JsonValue Json() const {
    web::JsonValue value;
    std::string error;
    EXPECT_TRUE(web::ParseJson(body, value, error)) << error << "\n" << body;
    return value;
  }

  int replies = 0;
  int status = 0;
  DWORD code = 0;
  std::string message, details, body, contentType;
  bool noCache = false;
};

// The member of a JSON object; null when it has none.
inline const web::JsonValue* Member(const web::JsonValue& object, const std::string& name) {
  for (const auto& [key, value] : object.Members())
    if (key == name) return &value;
  return nullptr;
}

inline std::vector<std::string> Utf8List(const std::vector<CString>& texts) {
  std::vector<std::string> out;
  for (const CString& text : texts) out.push_back(Utf8(text));
  return out;
}

}  // namespace wstest
