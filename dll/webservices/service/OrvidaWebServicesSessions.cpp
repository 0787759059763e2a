// Sessions of the service object: the session checks of the handlers, the
// end of a session, the users of a log-in and the sweep of idle sessions.
// The log-in endpoint with the sessions it makes is in
// OrvidaWebServicesLogin.cpp.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "webservices/config/RKWSConfig.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/Memory.h"

namespace {

constexpr const char16_t* kSessionsErrorText =
    u"Unauthorized access or session expired. This request needs to be authenticated with a valid auth_token.";
constexpr const char16_t* kSessionsMaintenanceText =
    u"Orvida WebServices are currently in maintenance mode. Please try again later.";
// How much of a token a log line shows: enough to tell sessions apart,
// far too little to use one.
constexpr int kSessionsLoggedTokenChars = 8;

CString SessionsLoggedToken(const CString& token) { return token.Left(kSessionsLoggedTokenChars) + u"..."; }

}  // namespace

bool COrvidaWebServices::ValidateSession(CRKWSRequestInfo* request, bool sendError) {
  {
    VXCriticalSectionLock lock(&m_csSessions);
    const auto found = m_sessions.find(request->AuthToken());
    if (found != m_sessions.end()) {
      found->second.LastAccess = COleDateTime::GetCurrentTime();
      return true;
    }
  }
  if (sendError) request->SendError(422, 2000, kSessionsErrorText, nullptr);
  return false;
}

bool COrvidaWebServices::ValidateRole(CRKWSRequestInfo* request, SSettings::SUser::ERole role, bool sendError) {
  CRKWSSession::SData data;
  if (GetSessionData(request, data) && data.Role == role) return true;
  if (sendError) request->SendError(422, 2000, kSessionsErrorText, nullptr);
  return false;
}

bool COrvidaWebServices::GetSessionData(CRKWSRequestInfo* request, CRKWSSession::SData& data) {
  data.Clear();
  VXCriticalSectionLock lock(&m_csSessions);
  const auto found = m_sessions.find(request->AuthToken());
  if (found == m_sessions.end()) return false;
  data = found->second;
  found->second.LastAccess = COleDateTime::GetCurrentTime();
  return true;
}

bool COrvidaWebServices::DestroySession(const CString& token) {
  if (EndSession(token)) ReturnEndedSessionsMemory();
  return true;
}

bool COrvidaWebServices::EndSession(const CString& token) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"COrvidaWebServices::DestroySession", __LINE__, RK_SOURCE_FILE);
  bool ended = false;
  {
    VXCriticalSectionLock lock(&m_csSessions);
    try {
      const auto found = m_sessions.find(token);
      if (found != m_sessions.end()) {
        if (LogAt(50))
          m_log->AddFormat(u"Destroying session '%s' for IP %s", 50, __LINE__, RK_SOURCE_FILE,
                           SessionsLoggedToken(token), found->second.RemoteAddress);
        m_sessions.erase(found);
        ended = true;
        VXCriticalSectionLock stats(&m_csStats);
        ++m_stats.EndedSessions;
        m_stats.CurrentSessions = static_cast<DWORD>(m_sessions.size());
      }
    } catch (...) {
      if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
  }
  // Keys are the token, "|" and the list name, so the session's lists sit
  // together from the token on in the table's order.
  VXCriticalSectionLock lock(&m_csIDLists);
  auto list = m_idLists.lower_bound(token);
  while (list != m_idLists.end() && list->first.Find(token) == 0) list = m_idLists.erase(list);
  return ended;
}

void COrvidaWebServices::ReturnEndedSessionsMemory() {
  // What the session's requests allocated is freed by now, but the
  // allocator keeps it in the arenas of the worker threads that served them.
  _heapmin();
}

bool COrvidaWebServices::CheckLoginPassword(const CString& password, const CString& stored) {
  ++m_passwordChecks;
  return CRKWSConfig::CheckPassword(password, stored);
}

bool COrvidaWebServices::GetUser(const CString& userId, const CString& password, const CString& appId,
                                 size_t& position) {
  bool fitting = false;
  for (size_t i = 0; i < m_settings.Users.size(); ++i) {
    const SSettings::SUser& user = m_settings.Users[i];
    if (user.UserId != userId || !(user.AppId.IsEmpty() || user.AppId == appId)) continue;
    fitting = true;
    if (CheckLoginPassword(password, user.PasswordHash)) {
      position = i;
      return true;
    }
  }
  if (!fitting) CheckLoginPassword(password, m_dummyPasswordHash);
  if (m_log) m_log->AddWarning(CString(u"Users not found:") + userId, 1, __LINE__, RK_SOURCE_FILE);
  return false;
}

bool COrvidaWebServices::ValidateUser(CRKWSRequestInfo* request, const CString& userId, const CString& password,
                                      const CString& appId, bool sendError, size_t& position) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::ValidateUser", __LINE__, RK_SOURCE_FILE);
  position = kNoUser;
  size_t found = kNoUser;
  if (!GetUser(userId, password, appId, found)) {
    if (sendError) SendLoginRefusal(request, kNoUser);
    return false;
  }
  position = found;
  if (MaintenanceMode() && m_settings.Users[found].Role != SSettings::SUser::RoleAdmin) {
    if (LogAt(10))
      m_log->AddFormat(u"Log-in for user %s rejected during maintenance mode.", 10, __LINE__, RK_SOURCE_FILE, userId);
    if (sendError) SendLoginRefusal(request, found);
    return false;
  }
  return true;
}

void COrvidaWebServices::SendLoginRefusal(CRKWSRequestInfo* request, size_t position) {
  if (position == kNoUser)
    request->SendError(401, 2010, kLoginRefusedText, nullptr);
  else
    request->SendError(401, 1002, kSessionsMaintenanceText, nullptr);
}

const COrvidaWebServices::SSettings::SUser* COrvidaWebServices::FindLoggedInUser(const CString& userId,
                                                                                 const CString& passwordHash,
                                                                                 const CString& appId) const {
  for (const SSettings::SUser& user : m_settings.Users)
    if (user.UserId == userId && user.PasswordHash == passwordHash && (user.AppId.IsEmpty() || user.AppId == appId))
      return &user;
  return nullptr;
}

void COrvidaWebServices::EndIdleSessions(const COleDateTime& now) {
  const LONG timeout = m_settings.SessionTimeout;
  if (timeout == 0) return;
  std::vector<CString> idle;
  {
    VXCriticalSectionLock lock(&m_csSessions);
    for (const auto& [token, session] : m_sessions) {
      const double seconds = std::round((now - session.LastAccess).GetTotalSeconds());
      if (std::fabs(seconds) > timeout) idle.push_back(token);
    }
  }
  // Ended outside the session lock: a request that holds the ID-list lock
  // may be waiting for the session lock, and DestroySession takes the
  // ID-list lock.
  bool ended = false;
  for (const CString& token : idle) ended = EndSession(token) || ended;
  if (ended) ReturnEndedSessionsMemory();
}
