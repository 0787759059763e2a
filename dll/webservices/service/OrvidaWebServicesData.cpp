// The per-user data store: small named texts that a web application keeps
// on the server for its user, in the service's settings store under the
// session's application id and user id, so that they outlive sessions and
// restarts. The saved ID lists share the store and its names
// (OrvidaWebServicesIDListStore.cpp).
//
// Every call into the store is made under the store lock; replies are sent
// after it is released.
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXCriticalSection.h"
#include "base/VXRegExp.h"
#include "sq/VXSettingsStore.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/sessions/RKWSSession.h"
#include "win32/TextConv.h"

namespace {

constexpr const char16_t* kDataSessionText =
    u"Unauthorized access or session expired. This request needs to be authenticated with a valid auth_token.";
constexpr __int64 kDataMebibyte = 1048576;

// The bytes the store counts for a value: its name and its text, as UTF-8.
__int64 DataStoredBytes(const CString& name, const CString& value) {
  return static_cast<__int64>(plat::ToUtf8(name.view()).size() + plat::ToUtf8(value.view()).size());
}

}  // namespace

bool COrvidaWebServices::BeginDataRequest(CRKWSRequestInfo* request, CRKWSSession::SData& session) {
  // A JSON body's members are parameters here before the session check, so
  // that a client may put its token in the body with the value.
  if (request->RequestMethod() == u"POST" && request->IsJSON()) request->JSONToParams();
  if (!ValidateSession(request, true)) return false;
  if (!GetSessionData(request, session)) {
    request->SendError(400, 2000, kDataSessionText, nullptr);
    return false;
  }
  return true;
}

bool COrvidaWebServices::SendDataReply(CRKWSRequestInfo* request, const std::shared_ptr<VXJSONNode>& root,
                                       unsigned __int64 start, bool withDebug) {
  if (withDebug && m_settings.DebugLevel > 0) JSONDebugInfo(request, root, start);
  return request->SendResponse(root->AsStringUTF8(), true, "application/json", "UTF-8", 200);
}

bool COrvidaWebServices::DataName(CRKWSRequestInfo* request, CString& name, bool refuseEmpty) {
  const CRKWSRequestInfo::SValues* values = request->GetParam(u"name");
  if (values && !values->values.empty() && !(refuseEmpty && values->values.front().IsEmpty())) {
    name = values->values.front();
    return true;
  }
  InvalidJSONParameter(request, u"name", u"A name must be specified.");
  return false;
}

bool COrvidaWebServices::HandlerGET_Data(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_Data", __LINE__, RK_SOURCE_FILE);
  const unsigned __int64 start = TickCount();
  CRKWSSession::SData session;
  CString name;
  if (!BeginDataRequest(request, session) || !DataName(request, name, false)) return true;
  CString value;
  COleDateTime stamp;
  bool found = false, stamped = false;
  {
    VXCriticalSectionLock lock(&m_csSettingsStore);
    // A saved ID list is a byte value: the text reader does not read it, so
    // it is not found here.
    found = m_settingsStore->Get(name, value, u"", session.AppId, session.UserId);
    if (found) stamped = m_settingsStore->GetTimestamp(name, stamp, session.AppId, session.UserId);
  }
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  if (!found) {
    root->AddElement(std::make_shared<VXJSONNode>(u"value", true));
    auto error = std::make_shared<VXJSONNode>(u"error", VXJSONNode::TypeObject);
    error->AddElement(std::make_shared<VXJSONNode>(u"code", static_cast<LONG>(1180)));
    error->AddElement(std::make_shared<VXJSONNode>(u"message", u"Setting does not exist."));
    root->AddElement(error);
    return SendDataReply(request, root, start, false);
  }
  root->AddElement(std::make_shared<VXJSONNode>(u"value", value));
  if (stamped) root->AddElement(std::make_shared<VXJSONNode>(u"timestamp", stamp, VXJSONNode::DateTime));
  return SendDataReply(request, root, start, true);
}

bool COrvidaWebServices::HandlerGET_DataList(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_DataList", __LINE__, RK_SOURCE_FILE);
  const unsigned __int64 start = TickCount();
  CRKWSSession::SData session;
  CString pattern;
  if (!BeginDataRequest(request, session) || !DataName(request, pattern, false)) return true;
  VXRegExp expression;
  if (expression.SetPattern(pattern, false) != VXRegExp::RePatternSet || !expression.PatternValid()) {
    InvalidRegExpJSONParameter(request, u"regexp");
    return true;
  }
  std::vector<CString> keys;
  {
    VXCriticalSectionLock lock(&m_csSettingsStore);
    if (!m_settingsStore->GetKeys(keys, nullptr, session.AppId, session.UserId)) keys.clear();
  }
  std::vector<CString> names;
  for (const CString& key : keys)
    // A match that runs away is an error result and counts as none.
    if (expression.Match(key) == VXRegExp::ReMatch) names.push_back(key);
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  root->AddElement(std::make_shared<VXJSONNode>(u"names", names));
  return SendDataReply(request, root, start, true);
}

bool COrvidaWebServices::HandlerPOST_Data(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerPOST_Data", __LINE__, RK_SOURCE_FILE);
  const unsigned __int64 start = TickCount();
  CRKWSSession::SData session;
  CString name;
  if (!BeginDataRequest(request, session) || !DataName(request, name, true)) return true;
  if (name[0] == u'#' || name[0] == u'&' || name[0] == u'$') {
    InvalidJSONParameter(request, u"name", u"Names may not begin with #, & or $.");
    return true;
  }
  // The text as sent: a value with commas in it is one value here.
  const CRKWSRequestInfo::SValues* values = request->GetParam(u"value");
  if (!values) {
    InvalidJSONParameter(request, u"value", u"A value must be specified.");
    return true;
  }
  const CString& value = values->text;
  bool overLimit = false, written = false;
  {
    VXCriticalSectionLock lock(&m_csSettingsStore);
    if (m_settings.StorageUserLimit != 0) {
      // The limit counts whole mebibytes of what the user holds, and of the
      // new value too: otherwise one request could store a value as large as
      // a request body may be, whatever the limit.
      __int64 total = 0;
      m_settingsStore->GetTotalUserStorage(session.UserId, total);
      const __int64 mebibytes = total / kDataMebibyte + DataStoredBytes(name, value) / kDataMebibyte;
      overLimit = mebibytes > static_cast<__int64>(m_settings.StorageUserLimit);
    }
    if (!overLimit) written = m_settingsStore->Set(name, value, session.AppId, session.UserId);
  }
  if (overLimit) {
    request->SendError(400, 1103, u"Parameter out of range.",
                       std::make_shared<VXJSONNode>(u"details", VXJSONNode::TypeObject));
    return true;
  }
  if (!written) {
    request->SendError(400, 1181, u"Update setting failed.", nullptr);
    return true;
  }
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  root->AddElement(std::make_shared<VXJSONNode>(u"result", u"1"));
  return SendDataReply(request, root, start, true);
}

bool COrvidaWebServices::HandlerDELETE_Data(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerDELETE_Data", __LINE__, RK_SOURCE_FILE);
  const unsigned __int64 start = TickCount();
  CRKWSSession::SData session;
  CString name;
  if (!BeginDataRequest(request, session) || !DataName(request, name, false)) return true;
  bool deleted = false;
  {
    VXCriticalSectionLock lock(&m_csSettingsStore);
    deleted = m_settingsStore->Delete(name, session.AppId, session.UserId);
  }
  if (!deleted) {
    request->SendError(400, 1182, u"Delete setting failed.", nullptr);
    return true;
  }
  return SendDataReply(request, std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject), start, true);
}
