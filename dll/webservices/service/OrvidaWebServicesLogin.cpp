// The log-in and log-off endpoints with the session a log-in makes, its
// token and the pause of addresses whose log-in failed; the bad-parameter
// reply every endpoint shares. The session checks and the end of a session
// are in OrvidaWebServicesSessions.cpp.
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXLI.h"
#include "webservices/config/RKWSConfig.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/MessageDigest.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

using LoginNode = std::shared_ptr<VXJSONNode>;

// A log-in passes through a per-address gate, the password check, session creation and the reply,
// in that order. The gate lets one check per address run at a time and must be released after each
// admitted attempt, or later log-ins from that address would wait forever. Tokens are computed
// from the client's data rather than drawn at random, so a repeated log-in with the same data
// finds its open session instead of taking another slot. The session table and the log-in tables
// have separate locks, and neither is held while the password is checked or the access set is
// built.
constexpr const char16_t* kLoginTooManySessionsText =
    u"Too many sessions. Raise the maximum session count (max-sessions) in the configuration file.";

// A request without the header gives an empty string, which still goes into the token computation.
CString LoginUserAgent(const CRKWSRequestInfo& request) {
  const auto found = request.Headers().find(u"User-Agent");
  return found == request.Headers().end() ? CString() : found->second;
}

bool LoginSendJSON(CRKWSRequestInfo* request, const LoginNode& root) {
  return request->SendResponse(root->AsStringUTF8(), true, "application/json", "UTF-8", 200);
}

}  // namespace

// The code and the title are fixed here, so callers supply only the parameter's name and the
// reason. It sends the reply itself; a caller must return afterwards without sending another.
void COrvidaWebServices::InvalidJSONParameter(CRKWSRequestInfo* request, const CString& name,
                                              const CString& description) {
  SendParameterError(request, 1102, u"Invalid parameter.", name, description);
}

bool COrvidaWebServices::HandlerPOST_Authenticate(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerPOST_Authenticate", __LINE__, RK_SOURCE_FILE);
  // A JSON body has to be turned into parameters before the first GetParam, because all the reads
  // below go through the parameter list.
  if (request->IsJSON()) request->JSONToParams();
  CString id, password, appId;
  if (!request->GetParam(u"id", id)) {
    if (m_log) m_log->AddWarning(u"id parameter missing or invalid.", 1, __LINE__, RK_SOURCE_FILE);
    InvalidJSONParameter(request, u"id", u"No id or an invalid id specified.");
    return true;
  }
  // The password is read in either case, but its absence is an error only when the settings
  // require authentication. Otherwise the log-in goes on with an empty password.
  if (!request->GetParam(u"password", password) && m_settings.RequiresAuthentication()) {
    if (m_log) m_log->AddWarning(u"password parameter missing or invalid.", 1, __LINE__, RK_SOURCE_FILE);
    InvalidJSONParameter(request, u"password", u"No password or an invalid password specified.");
    return true;
  }
  request->GetParam(u"appid", appId);
  const CString address = request->RemoteIP();
  if (!BeginLoginAttempt(address)) {
    // Answered at once and without a password check: a guesser waits out
    // the pause, every other client is served meanwhile.
    request->SendError(429, 2010, kLoginRefusedText, nullptr);
    return true;
  }
  size_t position = kNoUser;
  bool valid = false;
  {
    // The failure is noted before its reply leaves: a client that answers
    // the reply at once already finds its address paused.
    auto end = plat::MakeScopeExit([&] { EndLoginAttempt(address, !valid && position == kNoUser); });
    valid = ValidateUser(request, id, password, appId, false, position);
  }
  if (!valid) {
    if (m_log)
      m_log->AddWarning(VXLI::Format(u"Invalid user id or password for: '%s'", id).GetString(), 1, __LINE__,
                        RK_SOURCE_FILE);
    SendLoginRefusal(request, position);
    return true;
  }
  // The index is usable only because valid is true here; after a failed check position may still
  // be kNoUser.
  const SSettings::SUser& user = m_settings.Users[position];
  CString token;
  // The token goes in empty with keepToken false, so CreateSession computes it and hands it back
  // through the reference.
  if (!CreateSession(request, id, user.PasswordHash, appId, address, token, false)) {
    if (m_log) m_log->AddWarning(u"Failed to create session.", 1, __LINE__, RK_SOURCE_FILE);
    request->SendError(403, 1200, kLoginTooManySessionsText, nullptr);
    return true;
  }
  if (LogAt(10))
    m_log->AddFormat(u"Authenticated session for user %s at IP %s", 10, __LINE__, RK_SOURCE_FILE, id, address);
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  root->AddElement(std::make_shared<VXJSONNode>(u"result", u"success"));
  root->AddElement(std::make_shared<VXJSONNode>(u"auth_token", token));
  AddLoginMembers(*root, token, user);
  return LoginSendJSON(request, root);
}

// The role and rights come from the stored session, the group names from the user's settings.
void COrvidaWebServices::AddLoginMembers(VXJSONNode& root, const CString& token, const SSettings::SUser& user) {
  CRKWSSession::SData session;
  {
    // The session is copied under the lock and read after its release, so the JSON work does not
    // hold up other requests. If the session has ended meanwhile, the default-constructed data is
    // used.
    VXCriticalSectionLock lock(&m_csSessions);
    const auto found = m_sessions.find(token);
    if (found != m_sessions.end()) session = found->second;
  }
  const CString role = CRKWSConfig::RoleName(session.Role);
  if (!role.IsEmpty()) root.AddElement(std::make_shared<VXJSONNode>(u"userRole", role));
  root.AddElement(std::make_shared<VXJSONNode>(u"userGroups", user.GroupNames));
  root.AddElement(std::make_shared<VXJSONNode>(u"accessOriginalFiles",
                                               (session.Rights & CRKWSSession::SData::eRightOriginalFiles) != 0));
  root.AddElement(std::make_shared<VXJSONNode>(u"accessProtectedFiles",
                                               (session.Rights & CRKWSSession::SData::eRightProtectedFiles) != 0));
}

// Returns true both for a new session and for one already open under the token. An open session
// keeps the role, rights and access set it was created with; only its last access time is renewed.
// With keepToken the caller's token is used as it stands.
bool COrvidaWebServices::CreateSession(CRKWSRequestInfo* request, const CString& userId, const CString& passwordHash,
                                       const CString& appId, const CString& remoteAddress, CString& token,
                                       bool keepToken) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::CreateSession", __LINE__, RK_SOURCE_FILE);
  if (!keepToken && token.IsEmpty())
    token = MakeAuthToken(userId, remoteAddress, LoginUserAgent(*request), passwordHash, appId);
  // The user is looked up again from id, hash and appId, and without a match no session is made.
  // The pointer must stay valid until the role, rights and access set have been taken from it.
  const SSettings::SUser* user = FindLoggedInUser(userId, passwordHash, appId);
  if (!user) return false;
  if (const ESessionSlot slot = FindSessionSlot(token); slot != eSessionFree) return slot == eSessionOpen;
  // The access set walks the whole catalogue: it is built outside the
  // session lock, and the table is asked again before the insertion, so two
  // log-ins of one client still make one session.
  CRKWSSession::SData data;
  data.UserId = userId;
  data.RemoteAddress = remoteAddress;
  data.AppId = appId;
  data.Role = user->Role;
  data.Rights = SessionRights(*user);
  ProcessUserACL(*user, data.Access);
  if (LogAt(10))
    m_log->AddFormat(
        u"Session %s ACL folders: %lu, categories: %lu, collections: %lu, timeline: %lu, files: %lu. Group flags: %lu",
        10, __LINE__, RK_SOURCE_FILE, userId, data.Access.Folders.Count(), data.Access.Categories.Count(),
        data.Access.Collections.Count(), data.Access.TimelineNodes.Count(), data.Access.Files.Count(), data.Rights);
  VXCriticalSectionLock lock(&m_csSessions);
  // FindSessionSlot takes m_csSessions again while this thread holds it, so the lock has to be
  // re-entrant. Keeping it held until the insertion stops another thread from using the same token
  // or the last free slot in between.
  if (const ESessionSlot slot = FindSessionSlot(token); slot != eSessionFree) return slot == eSessionOpen;
  data.LastAccess = COleDateTime::GetCurrentTime();
  m_sessions.emplace(token, data);
  // The statistics lock is taken inside the session lock; code that needs both must keep this
  // order to avoid a deadlock. The highest count only ever rises here.
  VXCriticalSectionLock stats(&m_csStats);
  m_stats.CurrentSessions = static_cast<DWORD>(m_sessions.size());
  m_stats.HighestSessions = std::max(m_stats.HighestSessions, m_stats.CurrentSessions);
  return true;
}

// The token is sought before the limit is tested, so a client with an open session gets in even
// when the table is full. With MaxSessions 2 and two sessions, a known token gives eSessionOpen
// and a new one eSessionsFull. A maximum of 0 or less means no limit.
COrvidaWebServices::ESessionSlot COrvidaWebServices::FindSessionSlot(const CString& token) {
  VXCriticalSectionLock lock(&m_csSessions);
  const auto found = m_sessions.find(token);
  if (found != m_sessions.end()) {
    found->second.LastAccess = COleDateTime::GetCurrentTime();
    return eSessionOpen;
  }
  if (m_settings.MaxSessions <= 0 || m_sessions.size() < static_cast<size_t>(m_settings.MaxSessions))
    return eSessionFree;
  if (m_log) m_log->AddWarning(u"Config option max-sessions exceeded.", 1, __LINE__, RK_SOURCE_FILE);
  return eSessionsFull;
}

// Without required authentication everyone gets both file rights. Otherwise the flags of all the
// user's groups are combined, so groups with 0x1 and 0x2 give 0x3, and no group can take a right
// away. Group names that match no configured group add nothing.
DWORD COrvidaWebServices::SessionRights(const SSettings::SUser& user) const {
  if (!m_settings.RequiresAuthentication())
    return CRKWSSession::SData::eRightOriginalFiles | CRKWSSession::SData::eRightProtectedFiles;
  DWORD rights = 0;
  for (const SSettings::SGroup& group : m_settings.Groups)
    for (const CString& name : user.GroupNames)
      if (group.Name == name) rights |= group.Flags;
  return rights;
}

CString COrvidaWebServices::MakeAuthToken(const CString& userId, const CString& remoteAddress, const CString& userAgent,
                                          const CString& passwordHash, const CString& appId) const {
  // The same inputs give the same token for as long as the instance id and the key stay the same.
  // A change of address, user agent or password hash leads to a different token and so to a
  // separate session.
  const CString joined = m_serverInstanceId + userId + remoteAddress + userAgent + passwordHash + appId;
  const std::string bytes = plat::ToUtf8(joined.GetString());
  BYTE mac[plat::kHmacSha256Size];
  plat::HmacSha256(m_tokenKey.data(), m_tokenKey.size(), bytes.data(), bytes.size(), mac);
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string token;
  for (BYTE b : mac) {
    // The high half of each byte comes first: 0xA7 becomes "a7". The 32 bytes of the digest make
    // 64 characters.
    token += kDigits[b >> 4];
    token += kDigits[b & 15];
  }
  return CString(token.c_str());
}

// True means the address is now marked as being checked, and the caller owes an EndLoginAttempt.
// False leaves no mark, so nothing has to be released.
bool COrvidaWebServices::BeginLoginAttempt(const CString& remoteAddress) {
  std::unique_lock lock(m_loginMutex);
  // Parallel attempts from one address queue here, and the failure table is read only after the
  // wait. An attempt that waited therefore sees the failure of the one before it and is refused,
  // instead of getting its own password check.
  m_loginChecked.wait(lock, [&] { return m_loginChecking.count(remoteAddress) == 0; });
  const auto found = m_loginFailures.find(remoteAddress);
  if (found != m_loginFailures.end() && TickCount() - found->second < kLoginRetryDelay) return false;
  m_loginChecking.insert(remoteAddress);
  return true;
}

void COrvidaWebServices::EndLoginAttempt(const CString& remoteAddress, bool failed) {
  {
    std::lock_guard lock(m_loginMutex);
    // The mark is removed after success and failure alike, since waiting attempts look only at
    // this set.
    m_loginChecking.erase(remoteAddress);
    if (failed) {
      const DWORD now = TickCount();
      // Only addresses still paused are kept, so the table holds no more
      // than the failures of the last few seconds.
      for (auto entry = m_loginFailures.begin(); entry != m_loginFailures.end();)
        entry = now - entry->second >= kLoginRetryDelay ? m_loginFailures.erase(entry) : std::next(entry);
      m_loginFailures[remoteAddress] = now;
    }
  }
  // Waiters for different addresses share one condition variable, so all are woken and each tests
  // its own address again. Waking just one could pick a thread whose address is still being
  // checked.
  m_loginChecked.notify_all();
}

bool COrvidaWebServices::HandlerPOST_TerminateSession(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerPOST_TerminateSession", __LINE__,
                                  RK_SOURCE_FILE);
  const unsigned __int64 start = TickCount();
  const CString token = request->AuthToken();
  if (token.IsEmpty()) {
    InvalidJSONParameter(request, u"auth_token", u"auth_token must be specified.");
    return true;
  }
  // The outcome is not consulted: the reply is the same "OK" whether or not the token belonged to
  // an open session.
  DestroySession(token);
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  root->AddElement(std::make_shared<VXJSONNode>(u"result", u"OK"));
  // This has to come before LoginSendJSON, which turns the tree into text.
  if (m_settings.DebugLevel > 0) JSONDebugInfo(request, root, start);
  return LoginSendJSON(request, root);
}
