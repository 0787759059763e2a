// The database's password, kept as a salted digest in its header, and the
// users that have worked with it, one row each in the user table.
#include <cstring>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXMD5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/metabase/MBNamedStatement.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"

namespace {

// The same for every database: a digest is only ever compared with one made
// by this engine.
constexpr const char16_t* kUsersPasswordSalt = u"Rk7#wQ=pLx2&Hn9?Tz4*Mv6#Bd8=Jc3?";
constexpr int kUsersMaxPassword = 255;
constexpr DWORD kUsersHeaderFlagPassword = 1;
constexpr DWORD kUsersResultSuccess = 10001;
constexpr UINT kUsersHeaderOid = 1;

constexpr const char16_t* kUsersByName = u"SELECT rowid,name,password FROM user where name = ?1";
constexpr const char16_t* kUsersById = u"SELECT rowid,name,password FROM user where rowid = ?1";

// The digest's 32 digits as the header holds them, one byte each (they are
// ASCII, whatever the code page).
bool UsersDigestMatches(const char (&stored)[32], const CString& digest) {
  if (digest.GetLength() != 32) return false;
  for (int i = 0; i < 32; ++i)
    if (stored[i] != static_cast<char>(digest[i])) return false;
  return true;
}

void UsersPutDigest(char (&stored)[32], const CString& digest) {
  for (int i = 0; i < 32; ++i) stored[i] = i < digest.GetLength() ? static_cast<char>(digest[i]) : 0;
}

// One row of a user look-up; false when there is none. The statement is
// kept on the thread's handle: a files reply asks the names of its events'
// users on each of its threads.
bool UsersLookUp(CRKSQLite& db, LPCWSTR sql, const CString* name, __int64 id, CRKEngine5::SUserInfo& user,
                 CString* password) {
  CRKSQLite::CPreparedStatementHolder statement(
      mbstatement::Named(&db, name ? u"eng_user_by_name" : u"eng_user_by_id", sql));
  if (!statement) return false;
  if (name)
    statement->BindString(1, name->GetString());
  else
    statement->BindInt(1, id);
  if (statement->Execute(true) != 100) return false;
  user.rowid = statement->GetInt(0);
  user.name = statement->GetString(1);
  if (password) *password = statement->GetString(2);
  return true;
}

}  // namespace

CString CRKEngine5::PasswordDigest(const CString& uniqueID, const CString& password) {
  CString text(kUsersPasswordSalt);
  text += uniqueID;
  text += password;
  return VXMD5::GetMD5(text);
}

DWORD CRKEngine5::WriteHeader() {
  return static_cast<DWORD>(CRKSQLite::MapRKERR(m_blobStores[eBlobHeader].Set(
      kUsersHeaderOid, reinterpret_cast<const BYTE*>(&m_header), static_cast<UINT>(sizeof(m_header)))));
}

bool CRKEngine5::CheckPassword(const CString& password) {
  if (password.GetLength() > kUsersMaxPassword) return false;
  return UsersDigestMatches(m_header.PasswordDigest, PasswordDigest(m_uniqueIDString, password));
}

bool CRKEngine5::SetPassword(const CString& password) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::SetPassword", __LINE__, RK_SOURCE_FILE);
  if (password.GetLength() > kUsersMaxPassword) return false;
  const SDBHeader previous = m_header;
  std::memset(m_header.PasswordDigest, 0, sizeof(m_header.PasswordDigest));
  m_header.Flags &= ~kUsersHeaderFlagPassword;
  if (!password.IsEmpty()) {
    UsersPutDigest(m_header.PasswordDigest, PasswordDigest(m_uniqueIDString, password));
    m_header.Flags |= kUsersHeaderFlagPassword;
  }
  const bool stored = rk::GuardedStep(&m_log, __LINE__, [&] { return WriteHeader() == kUsersResultSuccess; });
  // The header in memory must be the one the file holds: a later header
  // write would otherwise store a password nobody confirmed.
  if (!stored) m_header = previous;
  return stored;
}

CRKEngine5::ELoginUserResult CRKEngine5::LoginUser(const CString& name, const CString& password, bool /*unused*/) {
  m_userInfo.rowid = 0;
  m_userInfo.name = name.IsEmpty() ? VXSettingsStore::GetWindowsUserName() : name;
  if (m_settings) m_settings->SetUserName(m_userInfo.name);
  m_log.AddFormat(u"Logging in user %s on machine %s", 2, __LINE__, RK_SOURCE_FILE, m_userInfo.name,
                  VXSettingsStore::GetMachineName());
  const CString digest = password.IsEmpty() ? CString() : PasswordDigest(m_uniqueIDString, password);
  ELoginUserResult result = eLoginNoUser;
  rk::GuardedStep(&m_log, __LINE__, [&] {
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::LoginUser", __LINE__);
    if (!transaction.BeginTrans(false, false)) {
      result = eLoginNoTransaction;
      return false;
    }
    SUserInfo found;
    CString stored;
    const bool known = UsersLookUp(m_db, kUsersByName, &m_userInfo.name, 0, found, &stored);
    if (!known && m_db.IsReadOnly()) {
      // A read-only file cannot take the row of a user it has never seen:
      // the user looks at it without one (row id 0), as a new row would
      // have let them in.
      result = eLoginOK;
      return transaction.Commit();
    }
    if (!known) {
      CRKSQLite::CStatement insert(&m_db);
      if (insert.Prepare(u"INSERT INTO user (name,password) VALUES (?1,?2)") != 0) return false;
      insert.BindString(1, m_userInfo.name.GetString());
      if (digest.IsEmpty())
        insert.BindNull(2);
      else
        insert.BindString(2, digest.GetString());
      if (insert.Execute() != 0) return false;
      if (!UsersLookUp(m_db, kUsersByName, &m_userInfo.name, 0, found, &stored)) return false;
    }
    m_userInfo = found;
    if (!stored.IsEmpty())
      result = stored == digest ? eLoginOK : eLoginWrongPassword;
    else
      result = password.IsEmpty() ? eLoginOK : eLoginWrongPassword;
    return transaction.Commit();
  });
  return result;
}

bool CRKEngine5::GetUser(__int64 id, SUserInfo& user) {
  user = SUserInfo();
  if (id == m_userInfo.rowid) {
    user = m_userInfo;
    return true;
  }
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::GetUser", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(&m_log, __LINE__, [&] { return UsersLookUp(m_db, kUsersById, nullptr, id, user, nullptr); });
}

bool CRKEngine5::GetUser(const CString& name, SUserInfo& user) {
  user = SUserInfo();
  if (name == m_userInfo.name) {
    user = m_userInfo;
    return true;
  }
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::GetUser", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(&m_log, __LINE__, [&] { return UsersLookUp(m_db, kUsersByName, &name, 0, user, nullptr); });
}

bool CRKEngine5::GetChangeLogData(const CString& table, COleDateTime& time) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::GetChangeLogData", __LINE__, RK_SOURCE_FILE);
  time.SetStatus(COleDateTime::invalid);
  return rk::GuardedStep(&m_log, __LINE__, [&] {
    CRKSQLite::CStatement statement(&m_db);
    if (statement.Prepare(u"SELECT ts FROM changelog WHERE tname = ?1") != 0) return false;
    statement.BindString(1, table.GetString());
    if (statement.Execute(true) != 100) return false;
    time = statement.GetDateTime(0);
    return time.GetStatus() == COleDateTime::valid;
  });
}
