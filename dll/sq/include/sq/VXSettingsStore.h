#pragma once
// Named values in one table of an SQLite database.
//
// A value lives under a key (a dotted text) in a scope of two qualifiers:
// the machine (the web services put their application id there) and the
// user. A null or empty qualifier means none. Forms without suffix take the
// qualifiers as given (none by default); U forms use the store's user name
// and no machine; UM forms the store's user name and this machine's name
// (GetMachineName). The store's user part is every value of its user, on any
// machine: DeleteU, GetKeysU, Copy and DeleteUser (null, null) work on it.
//
// One table per store: database id, key, machine, user, kind, value and
// time stamp, keyed by the first four. A per-database store (DBIDInstance,
// or one made with perDatabase true) keeps its values under the id SetDBID
// gave; without an id it reads nothing and refuses every write, so that no
// per-database value lands among the program-wide ones.
//
// Key patterns: "%" matches any text (the empty one included); every other
// character matches itself, case-sensitively. A null pattern matches every
// key. The pattern calls also take an escape character (0: none): the escape
// followed by any character matches that character itself, so a "%" of a
// name becomes literal ("\%"). EscapePattern makes such a literal part.
//
// A value reads back only as the kind it was written as, else it counts as
// missing; the integer kinds (signed and unsigned 32-bit, 64-bit) read one
// another when the value fits, and a blob and a file value are both bytes.
// Writes are plain statements on the calling thread's handle of the
// connection, so they join a transaction that thread has open there
// (CSQLiteTransaction) and stand alone otherwise. Failures are logged and
// answered with false (or the default); no call throws.
#include <memory>
#include <mutex>
#include <vector>

#include "sq/RKSQExport.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;
class CRKSQLite;
class CTZLLogfile;
class VXBlob;
class VXPropertyContainer;
class VXPropertySchemaContainer;

class RKSQ_API VXSettingsStore {
 public:
  explicit VXSettingsStore(bool perDatabase = false);
  virtual ~VXSettingsStore();  // closes the store
  VXSettingsStore(const VXSettingsStore&) = delete;
  VXSettingsStore& operator=(const VXSettingsStore&) = delete;

  // The program's store, and the per-database store that shares its
  // connection (table "settings"); made on first use, never freed.
  static VXSettingsStore* Instance();
  static VXSettingsStore* DBIDInstance();

  // The log for failures; not owned, may be null.
  void SetLogFile(CTZLLogfile* log);
  CTZLLogfile* GetLogFile() const { return m_log; }
  // The user of the U and UM forms.
  void SetUserName(LPCWSTR user);
  CString GetUserName() const;
  // The database whose values a per-database store reads and writes; null
  // or empty: none.
  void SetDBID(LPCWSTR id);
  CString GetDBID() const;
  bool IsPerDatabase() const { return m_perDatabase; }
  // Removes every value kept under the database id (not an empty one).
  bool DeleteDB(LPCWSTR id);

  // Opens the database file with a connection of the store's own (made when
  // missing and createWhenMissing is true; opened for reading only when the
  // file can only be read) and the table, made when missing and createTable
  // is true.
  bool Open(LPCWSTR path, bool createWhenMissing, LPCWSTR table, bool createTable);
  // Uses someone else's open connection; the table is made when missing.
  bool Attach(CRKSQLite* connection, LPCWSTR table);
  // A connection the store opened is closed as CRKSQLite::Close closes it
  // (the file alone then holds the data); an attached one is only let go.
  void Close();
  bool IsOpen() const;
  CRKSQLite* GetConnection() const { return m_connection; }
  CString GetTableName() const { return m_table; }

  // Readers of simple kinds: true when the value is there, else the value
  // becomes the default and the answer is false.
  bool Get(LPCWSTR key, bool& value, bool defaultValue, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Get(LPCWSTR key, int& value, int defaultValue, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Get(LPCWSTR key, unsigned int& value, unsigned int defaultValue, LPCWSTR machine = nullptr,
           LPCWSTR user = nullptr);
  bool Get(LPCWSTR key, __int64& value, __int64 defaultValue, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Get(LPCWSTR key, double& value, double defaultValue, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Get(LPCWSTR key, COLORREF& value, COLORREF defaultValue, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Get(LPCWSTR key, COleDateTime& value, const COleDateTime& defaultValue, LPCWSTR machine = nullptr,
           LPCWSTR user = nullptr);
  bool Get(LPCWSTR key, CString& value, LPCWSTR defaultValue, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  // Readers into an object: true and the object filled when the value is
  // there; false and the object as it was otherwise. A file value is written
  // at the stream's position, which is then set back to where it began.
  bool Get(LPCWSTR key, VXBlob& blob, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Get(LPCWSTR key, VXBlob* blob, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Get(LPCWSTR key, CRKFile* file, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Get(LPCWSTR key, CRKFile& file, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Get(key, &file, machine, user);
  }
  bool Get(LPCWSTR key, std::vector<CString>& texts, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Get(LPCWSTR key, std::vector<unsigned int>& ids, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  // The stored properties override the container's; schema: the templates
  // to read them with (null: the container's own).
  bool Get(LPCWSTR key, VXPropertyContainer& container, const VXPropertySchemaContainer* schema,
           LPCWSTR machine = nullptr, LPCWSTR user = nullptr);

  // Writers: true when stored (replacing any value of the key and scope).
  bool Set(LPCWSTR key, bool value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Set(LPCWSTR key, int value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Set(LPCWSTR key, unsigned int value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Set(LPCWSTR key, __int64 value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Set(LPCWSTR key, double value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Set(LPCWSTR key, COLORREF value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  // A date that is not valid reads back with its status.
  bool Set(LPCWSTR key, const COleDateTime& value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Set(LPCWSTR key, LPCWSTR value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Set(LPCWSTR key, const CString& value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Set(key, value.GetString(), machine, user);
  }
  bool Set(LPCWSTR key, const VXBlob& blob, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Set(LPCWSTR key, const VXBlob* blob, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  // The stream's whole content, from its start; its position is kept.
  bool Set(LPCWSTR key, CRKFile* file, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Set(LPCWSTR key, CRKFile& file, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Set(key, &file, machine, user);
  }
  bool Set(LPCWSTR key, const std::vector<CString>& texts, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Set(LPCWSTR key, const std::vector<unsigned int>& ids, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  bool Set(LPCWSTR key, const VXPropertyContainer& container, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  // Any other pointer would silently store a bool.
  template <typename T>
  bool Set(LPCWSTR key, const T* value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) = delete;

  // A value of any kind is there.
  bool Has(LPCWSTR key, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  // The one value of the key and scope.
  bool Delete(LPCWSTR key, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  // Every value of a scope; (null, null): every value of the store's user.
  bool DeleteUser(LPCWSTR machine, LPCWSTR user);
  // The keys of one scope that match the pattern, in code-point order; true unless the
  // query failed.
  bool GetKeys(std::vector<CString>& keys, LPCWSTR pattern = nullptr, LPCWSTR machine = nullptr,
               LPCWSTR user = nullptr, WCHAR escape = 0);
  // The escape character EscapePattern uses unless told otherwise.
  static constexpr WCHAR kPatternEscape = u'\\';
  // The text as a part of a pattern that matches only the text itself: every
  // "%" and escape character gets the escape before it.
  static CString EscapePattern(LPCWSTR text, WCHAR escape = kPatternEscape);
  // The store user's values of one key, on every machine, copied under
  // another key; false when there was none.
  bool Copy(LPCWSTR from, LPCWSTR to);
  // When the value was last written (local time).
  bool GetTimestamp(LPCWSTR key, COleDateTime& when, LPCWSTR machine = nullptr, LPCWSTR user = nullptr);
  // The bytes of the keys and values a user holds, over all machines.
  bool GetTotalUserStorage(LPCWSTR user, __int64& bytes);
  // SQLite's integrity check (full) or its quicker check; false and one
  // message a problem when the file is damaged or cannot be checked.
  bool TestIntegrity(bool full, std::vector<CString>& messages);

  static CString GetMachineName();
  static CString GetWindowsUserName();

  // Named forms of each kind. U: the store's user; UM: that user on this
  // machine.
  int GetInt32(LPCWSTR key, int defaultValue, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    Get(key, defaultValue, defaultValue, machine, user);
    return defaultValue;
  }
  bool SetInt32(LPCWSTR key, int value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Set(key, value, machine, user);
  }
  int GetInt32U(LPCWSTR key, int defaultValue) { return GetInt32(key, defaultValue, nullptr, GetUserName()); }
  bool SetInt32U(LPCWSTR key, int value) { return SetInt32(key, value, nullptr, GetUserName()); }
  int GetInt32UM(LPCWSTR key, int defaultValue) { return GetInt32(key, defaultValue, GetMachineName(), GetUserName()); }
  bool SetInt32UM(LPCWSTR key, int value) { return SetInt32(key, value, GetMachineName(), GetUserName()); }
  // Under "key.index".
  int GetInt32UM(LPCWSTR key, int index, int defaultValue) { return GetInt32UM(IndexedKey(key, index), defaultValue); }
  bool SetInt32UM(LPCWSTR key, int index, int value) { return SetInt32UM(IndexedKey(key, index), value); }

  __int64 GetInt64(LPCWSTR key, __int64 defaultValue, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    Get(key, defaultValue, defaultValue, machine, user);
    return defaultValue;
  }
  bool SetInt64(LPCWSTR key, __int64 value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Set(key, value, machine, user);
  }
  __int64 GetInt64U(LPCWSTR key, __int64 defaultValue) { return GetInt64(key, defaultValue, nullptr, GetUserName()); }
  bool SetInt64U(LPCWSTR key, __int64 value) { return SetInt64(key, value, nullptr, GetUserName()); }
  __int64 GetInt64UM(LPCWSTR key, __int64 defaultValue) { return GetInt64(key, defaultValue, GetMachineName(), GetUserName()); }
  bool SetInt64UM(LPCWSTR key, __int64 value) { return SetInt64(key, value, GetMachineName(), GetUserName()); }

  bool GetBool(LPCWSTR key, bool defaultValue, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    Get(key, defaultValue, defaultValue, machine, user);
    return defaultValue;
  }
  bool SetBool(LPCWSTR key, bool value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Set(key, value, machine, user);
  }
  bool GetBoolU(LPCWSTR key, bool defaultValue) { return GetBool(key, defaultValue, nullptr, GetUserName()); }
  bool SetBoolU(LPCWSTR key, bool value) { return SetBool(key, value, nullptr, GetUserName()); }
  bool GetBoolUM(LPCWSTR key, bool defaultValue) { return GetBool(key, defaultValue, GetMachineName(), GetUserName()); }
  bool SetBoolUM(LPCWSTR key, bool value) { return SetBool(key, value, GetMachineName(), GetUserName()); }

  double GetDouble(LPCWSTR key, double defaultValue, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    Get(key, defaultValue, defaultValue, machine, user);
    return defaultValue;
  }
  bool SetDouble(LPCWSTR key, double value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Set(key, value, machine, user);
  }
  double GetDoubleU(LPCWSTR key, double defaultValue) { return GetDouble(key, defaultValue, nullptr, GetUserName()); }
  bool SetDoubleU(LPCWSTR key, double value) { return SetDouble(key, value, nullptr, GetUserName()); }
  double GetDoubleUM(LPCWSTR key, double defaultValue) { return GetDouble(key, defaultValue, GetMachineName(), GetUserName()); }
  bool SetDoubleUM(LPCWSTR key, double value) { return SetDouble(key, value, GetMachineName(), GetUserName()); }

  CString GetString(LPCWSTR key, LPCWSTR defaultValue, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    CString value;
    Get(key, value, defaultValue, machine, user);
    return value;
  }
  bool SetString(LPCWSTR key, LPCWSTR value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Set(key, value, machine, user);
  }
  CString GetStringU(LPCWSTR key, LPCWSTR defaultValue) { return GetString(key, defaultValue, nullptr, GetUserName()); }
  bool SetStringU(LPCWSTR key, LPCWSTR value) { return SetString(key, value, nullptr, GetUserName()); }
  CString GetStringUM(LPCWSTR key, LPCWSTR defaultValue) { return GetString(key, defaultValue, GetMachineName(), GetUserName()); }
  bool SetStringUM(LPCWSTR key, LPCWSTR value) { return SetString(key, value, GetMachineName(), GetUserName()); }
  // Under "key.index".
  CString GetStringUM(LPCWSTR key, int index, LPCWSTR defaultValue) {
    return GetStringUM(IndexedKey(key, index), defaultValue);
  }
  bool SetStringUM(LPCWSTR key, int index, LPCWSTR value) { return SetStringUM(IndexedKey(key, index), value); }

  COLORREF GetColor(LPCWSTR key, COLORREF defaultValue, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    Get(key, defaultValue, defaultValue, machine, user);
    return defaultValue;
  }
  bool SetColor(LPCWSTR key, COLORREF value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Set(key, value, machine, user);
  }
  COLORREF GetColorU(LPCWSTR key, COLORREF defaultValue) { return GetColor(key, defaultValue, nullptr, GetUserName()); }
  bool SetColorU(LPCWSTR key, COLORREF value) { return SetColor(key, value, nullptr, GetUserName()); }
  COLORREF GetColorUM(LPCWSTR key, COLORREF defaultValue) { return GetColor(key, defaultValue, GetMachineName(), GetUserName()); }
  bool SetColorUM(LPCWSTR key, COLORREF value) { return SetColor(key, value, GetMachineName(), GetUserName()); }

  // Without a default: a date that is not valid when the value is missing.
  COleDateTime GetDateTime(LPCWSTR key, const COleDateTime& defaultValue, LPCWSTR machine = nullptr,
                           LPCWSTR user = nullptr) {
    COleDateTime value;
    Get(key, value, defaultValue, machine, user);
    return value;
  }
  COleDateTime GetDateTime(LPCWSTR key) { return GetDateTime(key, MissingDate()); }
  bool SetDateTime(LPCWSTR key, const COleDateTime& value, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Set(key, value, machine, user);
  }
  COleDateTime GetDateTimeU(LPCWSTR key, const COleDateTime& defaultValue) {
    return GetDateTime(key, defaultValue, nullptr, GetUserName());
  }
  COleDateTime GetDateTimeU(LPCWSTR key) { return GetDateTimeU(key, MissingDate()); }
  bool SetDateTimeU(LPCWSTR key, const COleDateTime& value) { return SetDateTime(key, value, nullptr, GetUserName()); }
  COleDateTime GetDateTimeUM(LPCWSTR key, const COleDateTime& defaultValue) {
    return GetDateTime(key, defaultValue, GetMachineName(), GetUserName());
  }
  COleDateTime GetDateTimeUM(LPCWSTR key) { return GetDateTimeUM(key, MissingDate()); }
  bool SetDateTimeUM(LPCWSTR key, const COleDateTime& value) { return SetDateTime(key, value, GetMachineName(), GetUserName()); }

  bool GetBlob(LPCWSTR key, VXBlob& blob, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Get(key, blob, machine, user);
  }
  bool GetBlob(LPCWSTR key, VXBlob* blob, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Get(key, blob, machine, user);
  }
  bool SetBlob(LPCWSTR key, const VXBlob& blob, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Set(key, blob, machine, user);
  }
  bool SetBlob(LPCWSTR key, const VXBlob* blob, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Set(key, blob, machine, user);
  }
  bool GetBlobU(LPCWSTR key, VXBlob& blob) { return Get(key, blob, nullptr, GetUserName()); }
  bool GetBlobU(LPCWSTR key, VXBlob* blob) { return Get(key, blob, nullptr, GetUserName()); }
  bool SetBlobU(LPCWSTR key, const VXBlob& blob) { return Set(key, blob, nullptr, GetUserName()); }
  bool SetBlobU(LPCWSTR key, const VXBlob* blob) { return Set(key, blob, nullptr, GetUserName()); }
  bool GetBlobUM(LPCWSTR key, VXBlob& blob) { return Get(key, blob, GetMachineName(), GetUserName()); }
  bool GetBlobUM(LPCWSTR key, VXBlob* blob) { return Get(key, blob, GetMachineName(), GetUserName()); }
  bool SetBlobUM(LPCWSTR key, const VXBlob& blob) { return Set(key, blob, GetMachineName(), GetUserName()); }
  bool SetBlobUM(LPCWSTR key, const VXBlob* blob) { return Set(key, blob, GetMachineName(), GetUserName()); }

  bool GetFile(LPCWSTR key, CRKFile* file, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Get(key, file, machine, user);
  }
  bool SetFile(LPCWSTR key, CRKFile* file, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Set(key, file, machine, user);
  }
  bool GetFileU(LPCWSTR key, CRKFile* file) { return Get(key, file, nullptr, GetUserName()); }
  bool SetFileU(LPCWSTR key, CRKFile* file) { return Set(key, file, nullptr, GetUserName()); }
  bool GetFileUM(LPCWSTR key, CRKFile* file) { return Get(key, file, GetMachineName(), GetUserName()); }
  bool SetFileUM(LPCWSTR key, CRKFile* file) { return Set(key, file, GetMachineName(), GetUserName()); }

  bool GetStringVector(LPCWSTR key, std::vector<CString>& texts, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Get(key, texts, machine, user);
  }
  bool SetStringVector(LPCWSTR key, const std::vector<CString>& texts, LPCWSTR machine = nullptr,
                       LPCWSTR user = nullptr) {
    return Set(key, texts, machine, user);
  }
  bool GetStringVectorU(LPCWSTR key, std::vector<CString>& texts) { return Get(key, texts, nullptr, GetUserName()); }
  bool SetStringVectorU(LPCWSTR key, const std::vector<CString>& texts) { return Set(key, texts, nullptr, GetUserName()); }
  bool GetStringVectorUM(LPCWSTR key, std::vector<CString>& texts) { return Get(key, texts, GetMachineName(), GetUserName()); }
  bool SetStringVectorUM(LPCWSTR key, const std::vector<CString>& texts) {
    return Set(key, texts, GetMachineName(), GetUserName());
  }

  bool GetOidVector(LPCWSTR key, std::vector<unsigned int>& ids, LPCWSTR machine = nullptr, LPCWSTR user = nullptr) {
    return Get(key, ids, machine, user);
  }
  bool SetOidVector(LPCWSTR key, const std::vector<unsigned int>& ids, LPCWSTR machine = nullptr,
                    LPCWSTR user = nullptr) {
    return Set(key, ids, machine, user);
  }
  bool GetOidVectorU(LPCWSTR key, std::vector<unsigned int>& ids) { return Get(key, ids, nullptr, GetUserName()); }
  bool SetOidVectorU(LPCWSTR key, const std::vector<unsigned int>& ids) { return Set(key, ids, nullptr, GetUserName()); }
  bool GetOidVectorUM(LPCWSTR key, std::vector<unsigned int>& ids) { return Get(key, ids, GetMachineName(), GetUserName()); }
  bool SetOidVectorUM(LPCWSTR key, const std::vector<unsigned int>& ids) { return Set(key, ids, GetMachineName(), GetUserName()); }

  bool GetU(LPCWSTR key, VXPropertyContainer& container, const VXPropertySchemaContainer* schema) {
    return Get(key, container, schema, nullptr, GetUserName());
  }
  bool SetU(LPCWSTR key, const VXPropertyContainer& container) { return Set(key, container, nullptr, GetUserName()); }
  bool GetUM(LPCWSTR key, VXPropertyContainer& container, const VXPropertySchemaContainer* schema) {
    return Get(key, container, schema, GetMachineName(), GetUserName());
  }
  bool SetUM(LPCWSTR key, const VXPropertyContainer& container) { return Set(key, container, GetMachineName(), GetUserName()); }

  // machine: none unless given.
  bool HasU(LPCWSTR key, LPCWSTR machine = nullptr) { return Has(key, machine, GetUserName()); }
  bool HasUM(LPCWSTR key) { return Has(key, GetMachineName(), GetUserName()); }
  // Every value of the store's user whose key matches the pattern, on every machine.
  bool DeleteU(LPCWSTR pattern, WCHAR escape = 0);
  bool DeleteUM(LPCWSTR key) { return Delete(key, GetMachineName(), GetUserName()); }
  // The keys of the store's user, on any machine, that match; each once, in code-point order.
  bool GetKeysU(std::vector<CString>& keys, LPCWSTR pattern = nullptr, WCHAR escape = 0);

 private:
  struct SStatement;

  static CString IndexedKey(LPCWSTR key, int index);
  static COleDateTime MissingDate();

  // The one row of the key and scope: its kind, and the statement on it.
  bool Read(LPCWSTR key, LPCWSTR machine, LPCWSTR user, int kind, SStatement& row);
  // Stores the value the binder binds to parameter 6.
  template <typename Binder>
  bool Write(LPCWSTR key, LPCWSTR machine, LPCWSTR user, int kind, const Binder& bind);
  bool WriteBytes(LPCWSTR key, LPCWSTR machine, LPCWSTR user, int kind, const void* data, size_t bytes);
  bool ReadBytes(LPCWSTR key, LPCWSTR machine, LPCWSTR user, int kind, VXBlob& bytes);
  // The statement of the operation on the calling thread's handle; false
  // (logged) when the store is closed or it cannot be prepared.
  bool Prepare(SStatement& statement, LPCWSTR operation, LPCWSTR sql);
  // Parameter 1 is the database id; false when a per-database store has none.
  bool BindDatabase(SStatement& statement, bool writing);
  bool MakeTable(CRKSQLite* connection, LPCWSTR table);
  void Log(LPCWSTR text, LPCWSTR key = nullptr) const;

  const bool m_perDatabase;
  CTZLLogfile* m_log = nullptr;
  CRKSQLite* m_connection = nullptr;
  std::unique_ptr<CRKSQLite> m_owned;  // the connection Open made
  CString m_table;
  CString m_quotedTable;
  mutable std::mutex m_lock;  // the user name and the database id, set while other threads read
  CString m_user;
  CString m_dbid;
};
