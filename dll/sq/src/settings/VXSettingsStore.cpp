// The settings store: its table, connection, scopes, keys and checks.
#include "sq/VXSettingsStore.h"

#include <optional>
#include <string>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "connection/Instance.h"
#include "settings/SettingsStatement.h"
#include "sq/RKSQLite.h"
#include "win32/Paths.h"
#include "win32/SystemInfo.h"

namespace {

// The settings file is written seldom and read often: NORMAL keeps the
// log's commits safe from a crash of the program at little cost.
constexpr int kSettingsSyncMode = 1;
// Handed to each Open call below as its last argument; the Create call takes no such value.
constexpr int kSettingsBusySeconds = 15;

// One character that matches itself in a GLOB pattern.
void SettingsAppendGlobLiteral(CString& glob, char16_t c) {
  // GLOB has no escape character, so a special character is put in a class of one: "*" becomes
  // "[*]". A lone "]" outside a class already matches itself and needs no case here.
  switch (c) {
    case u'*': glob += u"[*]"; break;
    case u'?': glob += u"[?]"; break;
    case u'[': glob += u"[[]"; break;
    default: glob += c; break;
  }
}

// A key pattern as a GLOB pattern: "%" is the wildcard, GLOB's own special
// characters are bracketed so they match themselves; the escape (when not 0)
// makes the next character literal, and a trailing one matches itself.
CString SettingsPatternToGlob(LPCWSTR pattern, WCHAR escape) {
  // No pattern at all selects every key. An empty pattern is different: it yields an empty glob,
  // which matches only an empty key.
  if (pattern == nullptr) return u"*";
  CString glob;
  for (const char16_t* p = pattern; *p; ++p) {
    // The escape is tested before "%", or an escaped "%" would turn into a wildcard. With "\" as
    // the escape, "a\%b%" becomes "a%b*", and "x*%" becomes "x[*]*". The test of p[1] keeps the
    // pre-increment from stepping past the terminator.
    if (escape != 0 && *p == escape && p[1] != 0)
      SettingsAppendGlobLiteral(glob, *++p);
    else if (*p == u'%')
      glob += u'*';
    else
      SettingsAppendGlobLiteral(glob, *p);
  }
  return glob;
}

}  // namespace

namespace plat::sq {

// Maps a null qualifier to the empty text that the NOT NULL key columns hold for "none", so null
// and "" name the same scope.
LPCWSTR SettingsScopeText(LPCWSTR qualifier) { return qualifier ? qualifier : u""; }

}  // namespace plat::sq

using plat::sq::SettingsScopeText;

// The flag is fixed for the object's life; BindDatabase reads it to decide whether an empty
// database id is acceptable.
VXSettingsStore::VXSettingsStore(bool perDatabase) : m_perDatabase(perDatabase) {}

VXSettingsStore::~VXSettingsStore() { Close(); }

// The static is initialised once, even when several threads make the first call together.
VXSettingsStore* VXSettingsStore::Instance() {
  // Never freed: callers may still reach it while the program's statics end.
  static VXSettingsStore* const store = new VXSettingsStore(false);
  return store;
}

// A separate object from the one Instance() returns, with its own connection, user name and
// database id. Until SetDBID gives it an id, its reads find nothing and its writes are refused.
VXSettingsStore* VXSettingsStore::DBIDInstance() {
  static VXSettingsStore* const store = new VXSettingsStore(true);
  return store;
}

// The pointer is kept, so the log must live as long as the store uses it; null turns the store's
// own messages off. A connection taken over by Attach keeps the log its owner gave it.
void VXSettingsStore::SetLogFile(CTZLLogfile* log) {
  m_log = log;
  if (m_owned) m_owned->SetLogFile(log);
}

// m_lock guards the user name and the database id, which may be set while another thread reads
// them. Null clears the name.
void VXSettingsStore::SetUserName(LPCWSTR user) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_user = SettingsScopeText(user);
}

CString VXSettingsStore::GetUserName() const {
  // The returned copy is made before the guard is released, so the caller never holds a
  // half-changed string.
  std::lock_guard<std::mutex> guard(m_lock);
  return m_user;
}

void VXSettingsStore::SetDBID(LPCWSTR id) {
  // Null or empty clears the id. In a per-database store this makes BindDatabase refuse until
  // another id is set.
  std::lock_guard<std::mutex> guard(m_lock);
  m_dbid = SettingsScopeText(id);
}

CString VXSettingsStore::GetDBID() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_dbid;
}

// Builds the key of a numbered value: "Font" and 3 give "Font.3". This is an ordinary key, so it
// shares the key space with one spelled that way by hand.
CString VXSettingsStore::IndexedKey(LPCWSTR key, int index) {
  CString indexed;
  indexed.Format(u"%s.%d", SettingsScopeText(key), index);
  return indexed;
}

// Gives a date whose status says "invalid", which a caller can tell from each real date by its
// status.
COleDateTime VXSettingsStore::MissingDate() {
  COleDateTime date;
  date.SetStatus(COleDateTime::invalid);
  return date;
}

CString VXSettingsStore::GetMachineName() {
  char16_t name[256];
  // The size goes in as a count of characters, not bytes. On failure the result is empty.
  DWORD size = sizeof name / sizeof name[0];
  return GetComputerNameW(name, &size) ? CString(name) : CString();
}

CString VXSettingsStore::GetWindowsUserName() {
  // UNLEN excludes the terminator, hence the extra character.
  char16_t name[UNLEN + 1];
  DWORD size = sizeof name / sizeof name[0];
  return GetUserNameW(name, &size) ? CString(name) : CString();
}

void VXSettingsStore::Log(LPCWSTR text, LPCWSTR key) const {
  // The text and key are passed as arguments and not as the format, so percent signs in them print
  // as they are. Open and Attach set m_table before their checks so that their failures name the
  // table asked for.
  if (m_log == nullptr) return;
  CString line;
  if (key)
    line.Format(u"Settings store \"%s\": %s (key \"%s\")", m_table.GetString(), text, key);
  else
    line.Format(u"Settings store \"%s\": %s", m_table.GetString(), text);
  m_log->AddError(line, __LINE__, RK_SOURCE_FILE);
}

// Ensures that the table exists. An existing one is accepted by its name alone; its columns are
// not compared with those below.
bool VXSettingsStore::MakeTable(CRKSQLite* connection, LPCWSTR table) {
  if (connection->TableExists(table)) return true;
  if (connection->IsReadOnly()) {
    Log(u"the table is missing and the database cannot be written");
    return false;
  }
  // A table name cannot be a bound parameter, so it is quoted before it goes into the SQL text.
  const CString quoted = plat::sq::QuotedName(table);
  // The primary key allows one row per database, key, machine and user; the same key on two
  // machines makes two rows. "value" has no declared type, so SQLite stores what is bound without
  // converting it. The index helps statements that select by database and user without naming a
  // key.
  CString sql;
  // '' stands for "none" in the key columns: NULLs would not be equal there.
  sql.Format(
      u"CREATE TABLE IF NOT EXISTS %s (dbid TEXT NOT NULL, \"key\" TEXT NOT NULL, machine TEXT NOT NULL, "
      u"\"user\" TEXT NOT NULL, kind INTEGER NOT NULL, value, stamp REAL NOT NULL, "
      u"PRIMARY KEY (dbid, \"key\", machine, \"user\")) WITHOUT ROWID;"
      u"CREATE INDEX IF NOT EXISTS %s ON %s (dbid, \"user\");",
      quoted.GetString(), plat::sq::QuotedName(CString(table) + u"_user").GetString(), quoted.GetString());
  // Both statements say IF NOT EXISTS, so a table made by another connection since the check above
  // is no error.
  if (connection->Execute(sql) != 0) {
    Log(u"cannot make the table");
    return false;
  }
  return true;
}

// Opens a connection that the store owns. The previous one is closed first, and m_connection is
// set only at the end, so any failure leaves the store closed and the local pointer frees the new
// connection.
bool VXSettingsStore::Open(LPCWSTR path, bool createWhenMissing, LPCWSTR table, bool createTable) {
  Close();
  m_table = SettingsScopeText(table);
  if (path == nullptr || m_table.IsEmpty()) {
    Log(u"no file or no table to open");
    return false;
  }
  auto connection = std::make_unique<CRKSQLite>();
  connection->SetLogFile(m_log);
  // A missing file that is to be made is no failed open: trying it first
  // would log SQLite's error on every first start.
  const std::optional<std::string> posix = plat::ToPosixPath(path);
  // If the path has no POSIX form, this is false and the ordinary open is tried first.
  const bool missing = createWhenMissing && posix && !plat::sq::FileExists(*posix);
  // 14 is SQLite's SQLITE_CANTOPEN. Using it for a missing file skips the open and leads straight
  // into the Create branch, the same one a real failure with 14 takes.
  int result = missing ? 14 : connection->Open(path, kSettingsSyncMode, false, true, false, kSettingsBusySeconds);
  if (result == 14 && createWhenMissing) {
    result = connection->Create(path, kSettingsSyncMode, true, false, false);
    // The store holds the user's enciphered secrets: a new file is the
    // user's alone (SQLite's journals take the file's mode).
    if (result == 0 && posix && !plat::sq::RestrictToOwner(*posix)) Log(u"the new file could not be made private");
    // Someone else made it in the meantime.
    if (result == 14) result = connection->Open(path, kSettingsSyncMode, false, true, false, kSettingsBusySeconds);
  }
  // 8 is SQLITE_READONLY: the file is there but not writable, so it is opened again with only the
  // third argument changed.
  if (result == 8) result = connection->Open(path, kSettingsSyncMode, true, true, false, kSettingsBusySeconds);
  if (result != 0) {
    CString text;
    text.Format(u"cannot open \"%s\" (%d)", path, result);
    Log(text);
    return false;
  }
  // This must come before MakeTable, which would otherwise create the table against the caller's
  // wish.
  if (!connection->TableExists(m_table) && !createTable) {
    Log(u"the table is missing");
    return false;
  }
  if (!MakeTable(connection.get(), m_table)) return false;
  m_quotedTable = plat::sq::QuotedName(m_table);
  m_owned = std::move(connection);
  m_connection = m_owned.get();
  return true;
}

// Uses a connection that stays the caller's: it must remain valid until Close or the next Open or
// Attach. Unlike Open, this makes a missing table without being asked.
bool VXSettingsStore::Attach(CRKSQLite* connection, LPCWSTR table) {
  Close();
  m_table = SettingsScopeText(table);
  if (connection == nullptr || !connection->IsOpen() || m_table.IsEmpty()) {
    Log(u"no open connection or no table to attach to");
    return false;
  }
  if (!MakeTable(connection, m_table)) return false;
  m_quotedTable = plat::sq::QuotedName(m_table);
  m_connection = connection;
  return true;
}

// Closes only an owned connection; an attached one is merely forgotten. Calling it again does
// nothing.
void VXSettingsStore::Close() {
  m_connection = nullptr;
  if (m_owned) {
    m_owned->Close();
    m_owned.reset();
  }
}

// The connection is asked too, because the owner of an attached one can close it behind the
// store's back.
bool VXSettingsStore::IsOpen() const { return m_connection != nullptr && m_connection->IsOpen(); }

bool VXSettingsStore::Prepare(SStatement& statement, LPCWSTR operation, LPCWSTR sql) {
  if (!IsOpen()) {
    Log(u"the store is not open");
    return false;
  }
  // Each "{T}" in the SQL stands for the quoted table name; Copy uses it twice. The label passed
  // along joins the table and the operation, as in "VXSettingsStore:T1:has".
  CString text(sql);
  text.Replace(u"{T}", m_quotedTable);
  return statement.Prepare(m_connection, CString(u"VXSettingsStore:") + m_table + u":" + operation, text);
}

bool VXSettingsStore::BindDatabase(SStatement& statement, bool writing) {
  // Fills ?1, which every statement using this helper reserves for the database id, so it runs
  // after Prepare. A store that is not per database also binds an empty id; that is where
  // program-wide values live.
  const CString dbid = GetDBID();
  if (m_perDatabase && dbid.IsEmpty()) {
    // Without its database the store has nothing to show and must not
    // write among the program-wide values.
    if (writing) Log(u"no database selected, the value is not stored");
    return false;
  }
  statement->BindString(1, dbid);
  return true;
}

// Takes the id from the caller instead of the selected one, so it works without SetDBID. An empty
// id is refused because it would delete the program-wide values.
bool VXSettingsStore::DeleteDB(LPCWSTR id) {
  SStatement statement;
  if (id == nullptr || *id == 0) {
    Log(u"no database id to delete");
    return false;
  }
  if (!Prepare(statement, u"deletedb", u"DELETE FROM {T} WHERE dbid = ?1")) return false;
  statement->BindString(1, id);
  return statement->Execute() == 0;
}

// The scope is matched exactly: a null machine or user finds only a value stored without one, not
// a value of any machine or user.
bool VXSettingsStore::Has(LPCWSTR key, LPCWSTR machine, LPCWSTR user) {
  SStatement statement;
  if (key == nullptr ||
      !Prepare(statement, u"has", u"SELECT 1 FROM {T} WHERE dbid = ?1 AND \"key\" = ?2 AND machine = ?3 AND \"user\" = ?4") ||
      !BindDatabase(statement, false))
    return false;
  statement.BindKeyAndScope(key, machine, user);
  return statement->Execute(true) == 100;
}

// Success means that the statement ran; the number of rows it removed is not looked at.
bool VXSettingsStore::Delete(LPCWSTR key, LPCWSTR machine, LPCWSTR user) {
  SStatement statement;
  if (key == nullptr ||
      !Prepare(statement, u"delete",
               u"DELETE FROM {T} WHERE dbid = ?1 AND \"key\" = ?2 AND machine = ?3 AND \"user\" = ?4") ||
      !BindDatabase(statement, true))
    return false;
  statement.BindKeyAndScope(key, machine, user);
  return statement->Execute() == 0;
}

// Prepares literal text for a key pattern: "50%" with "\" becomes "50\%". The escape must not be
// 0, and the same one must go to the call that takes the pattern. GLOB's own characters are left
// alone, since SettingsPatternToGlob brackets them.
CString VXSettingsStore::EscapePattern(LPCWSTR text, WCHAR escape) {
  CString escaped;
  for (const char16_t* p = text ? text : u""; *p; ++p) {
    if (*p == u'%' || *p == escape) escaped += escape;
    escaped += *p;
  }
  return escaped;
}

// Deletes the current user's matching keys on all machines. A null pattern is refused because the
// conversion would read it as "*" and delete every key.
bool VXSettingsStore::DeleteU(LPCWSTR pattern, WCHAR escape) {
  SStatement statement;
  if (pattern == nullptr ||
      !Prepare(statement, u"deleteu", u"DELETE FROM {T} WHERE dbid = ?1 AND \"user\" = ?2 AND \"key\" GLOB ?3") ||
      !BindDatabase(statement, true))
    return false;
  statement->BindString(2, GetUserName());
  statement->BindString(3, SettingsPatternToGlob(pattern, escape));
  return statement->Execute() == 0;
}

// With both arguments null, deletes the current user's values on every machine. Otherwise it
// deletes one exact scope, so a machine "PC1" with a null user removes only the values of PC1 that
// have no user.
bool VXSettingsStore::DeleteUser(LPCWSTR machine, LPCWSTR user) {
  SStatement statement;
  if (machine == nullptr && user == nullptr) {
    const CString self = GetUserName();
    // Without a user name "the current user" would be every value that has none.
    if (self.IsEmpty()) {
      Log(u"no user name, no user's values to delete");
      return false;
    }
    if (!Prepare(statement, u"deleteuser", u"DELETE FROM {T} WHERE dbid = ?1 AND \"user\" = ?2") ||
        !BindDatabase(statement, true))
      return false;
    statement->BindString(2, self);
    return statement->Execute() == 0;
  }
  if (!Prepare(statement, u"deletescope", u"DELETE FROM {T} WHERE dbid = ?1 AND machine = ?2 AND \"user\" = ?3") ||
      !BindDatabase(statement, true))
    return false;
  statement->BindString(2, SettingsScopeText(machine));
  statement->BindString(3, SettingsScopeText(user));
  return statement->Execute() == 0;
}

bool VXSettingsStore::GetKeys(std::vector<CString>& keys, LPCWSTR pattern, LPCWSTR machine, LPCWSTR user,
                              WCHAR escape) {
  // Cleared before anything can fail, so the caller never sees keys from an earlier call.
  keys.clear();
  SStatement statement;
  if (!Prepare(statement, u"keys",
               u"SELECT \"key\" FROM {T} WHERE dbid = ?1 AND machine = ?2 AND \"user\" = ?3 AND \"key\" GLOB ?4 "
               u"ORDER BY \"key\""))
    return false;
  // No selected database means an empty list, not a failure.
  if (!BindDatabase(statement, false)) return true;
  statement->BindString(2, SettingsScopeText(machine));
  statement->BindString(3, SettingsScopeText(user));
  statement->BindString(4, SettingsPatternToGlob(pattern, escape));
  int result = statement->Execute();
  // 100 is SQLITE_ROW. Any ending other than 0 or 101 (SQLITE_DONE) returns false, with the keys
  // read so far left in the list.
  for (; result == 100; result = statement->Step()) keys.push_back(statement->GetString(0));
  return result == 0 || result == 101;
}

// Lists the current user's keys over all machines. DISTINCT is needed because a key set on two
// machines has two rows.
bool VXSettingsStore::GetKeysU(std::vector<CString>& keys, LPCWSTR pattern, WCHAR escape) {
  keys.clear();
  SStatement statement;
  if (!Prepare(statement, u"keysu",
               u"SELECT DISTINCT \"key\" FROM {T} WHERE dbid = ?1 AND \"user\" = ?2 AND \"key\" GLOB ?3 "
               u"ORDER BY \"key\""))
    return false;
  if (!BindDatabase(statement, false)) return true;
  statement->BindString(2, GetUserName());
  statement->BindString(3, SettingsPatternToGlob(pattern, escape));
  int result = statement->Execute();
  for (; result == 100; result = statement->Step()) keys.push_back(statement->GetString(0));
  return result == 0 || result == 101;
}

// Copies the current user's value on each machine that has one, with a fresh stamp. Existing
// targets are replaced; a target on a machine without the source stays as it is.
bool VXSettingsStore::Copy(LPCWSTR from, LPCWSTR to) {
  SStatement statement;
  if (from == nullptr || to == nullptr ||
      !Prepare(statement, u"copy",
               u"INSERT OR REPLACE INTO {T} (dbid, \"key\", machine, \"user\", kind, value, stamp) "
               u"SELECT dbid, ?3, machine, \"user\", kind, value, ?4 FROM {T} "
               u"WHERE dbid = ?1 AND \"key\" = ?2 AND \"user\" = ?5") ||
      !BindDatabase(statement, true))
    return false;
  statement->BindString(2, from);
  statement->BindString(3, to);
  statement->BindDouble(4, COleDateTime::GetCurrentTime());
  statement->BindString(5, GetUserName());
  // An insert that selects nothing still succeeds, so the row count is what reveals a missing
  // source.
  return statement->Execute() == 0 && m_connection->GetNumberOfRowsModified() > 0;
}

// "when" is written only on success; the stamp is the date's number of days, as Copy binds it.
bool VXSettingsStore::GetTimestamp(LPCWSTR key, COleDateTime& when, LPCWSTR machine, LPCWSTR user) {
  SStatement statement;
  if (key == nullptr ||
      !Prepare(statement, u"stamp",
               u"SELECT stamp FROM {T} WHERE dbid = ?1 AND \"key\" = ?2 AND machine = ?3 AND \"user\" = ?4") ||
      !BindDatabase(statement, false))
    return false;
  statement.BindKeyAndScope(key, machine, user);
  if (statement->Execute(true) != 100) return false;
  when = COleDateTime(statement->GetDouble(0));
  return true;
}

// The casts to BLOB make length() count bytes instead of characters; an integer 1234 counts as its
// four digits. ifnull keeps a NULL value from dropping its key's length, and total() gives 0 when
// there are no rows. A null user means the values without a user, not the current user's.
bool VXSettingsStore::GetTotalUserStorage(LPCWSTR user, __int64& bytes) {
  SStatement statement;
  if (!Prepare(statement, u"storage",
               u"SELECT total(length(CAST(\"key\" AS BLOB)) + ifnull(length(CAST(value AS BLOB)), 0)) FROM {T} "
               u"WHERE dbid = ?1 AND \"user\" = ?2"))
    return false;
  bytes = 0;
  if (!BindDatabase(statement, false)) return true;
  statement->BindString(2, SettingsScopeText(user));
  if (statement->Execute() != 100) return false;
  bytes = statement->GetInt(0);
  return true;
}

// Returns true only when no message was gathered. The quick check skips comparing the indexes with
// their tables.
bool VXSettingsStore::TestIntegrity(bool full, std::vector<CString>& messages) {
  messages.clear();
  if (!IsOpen()) {
    messages.push_back(u"The settings database is not open.");
    return false;
  }
  CRKSQLite::CStatement check(m_connection);
  int result = check.Prepare(full ? u"PRAGMA integrity_check" : u"PRAGMA quick_check");
  // A failed Prepare skips the loop and is reported below, in the same way as an error in the
  // middle of the check.
  if (result == 0) result = check.Execute(true);
  for (; result == 100; result = check.Step(true)) {
    const CString line = check.GetString(0);
    if (line != u"ok") messages.push_back(line);
  }
  if (result != 0 && result != 101) {
    CString line;
    line.Format(u"The check could not run (%d): %s", result, m_connection->GetLastErrorMsg().GetString());
    messages.push_back(line);
  }
  return messages.empty();
}
