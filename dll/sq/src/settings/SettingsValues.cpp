// The settings store's values: each kind as it is stored and read back.
#include <exception>
#include <limits>
#include <type_traits>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "base/VXPropertyContainer.h"
#include "settings/SettingsStatement.h"
#include "sq/VXSettingsStore.h"

using plat::sq::SettingsScopeText;
namespace kinds = plat::sq;

namespace {

// Bytes a value may have: SQLite's own limit on a blob.
constexpr LONGLONG kSettingsMaxValueBytes = 1000000000;

// A memory file that reads the stored bytes.
void SettingsBytesToStream(const VXBlob& bytes, CRKMemFile& stream) {
  // The third argument is the byte count but never below 4096: 100 stored bytes give 4096, 10000
  // give 10000.
  stream.Create(std::u16string(), false, bytes.Size() > 4096 ? bytes.Size() : 4096, 4096);
  if (bytes.Size()) stream.Write(bytes.Buffer(), bytes.Size());
  // The write leaves the position behind the last byte; without going back, the decoding that
  // follows would start at the end.
  stream.Rewind();
}

}  // namespace

// Tries the statement registered under the name first and falls back to a private one, so a caller
// need not know which it got. The connection must not be null. A false result means that the
// connection has no instance for this thread or that the SQL did not compile.
bool VXSettingsStore::SStatement::Prepare(CRKSQLite* connection, const CString& name, const CString& sql) {
  CRKSQLite::SInstanceData* instance = connection->GetInstance();
  if (instance == nullptr) return false;
  // Success is judged by the pointer, not by the registration: a statement that is registered but
  // in use comes back empty and leads to the fallback below.
  if (instance->CreatePreparedStatement(connection, name, sql)) statement = instance->GetPreparedStatement(name, true);
  if (statement) {
    // The holder is declared after the statement in the struct, so it is destroyed first and still
    // finds the statement alive.
    holder = std::make_unique<CRKSQLite::CPreparedStatementHolder>(statement);
    return true;
  }
  // Registered one busy (or none could be registered): a statement of our own.
  statement = std::make_shared<CRKSQLite::CStatement>(connection);
  // 0 is SQLITE_OK. After a failure the pointer is set but the statement is not usable, so callers
  // must go by the result.
  return statement->Prepare(sql) == 0;
}

// Parameter 1 is not touched here; BindDatabase has its turn before this. A null machine or user
// has to become '' because in SQL a comparison with NULL is never true, and the row would not be
// found again. The key gets no such treatment: Read and Write turn a null key away beforehand.
void VXSettingsStore::SStatement::BindKeyAndScope(LPCWSTR key, LPCWSTR machine, LPCWSTR user) {
  statement->BindString(2, key);
  statement->BindString(3, SettingsScopeText(machine));
  statement->BindString(4, SettingsScopeText(user));
}

// Finds the one row for key and scope and leaves the statement standing on it: column 0 is the
// kind, 1 the value, 2 the value's storage type. The caller owns row and must fetch its columns
// before row goes out of scope. A null key, a missing row, another kind and a failed statement all
// give the same false, which the getters answer with their default or with false.
bool VXSettingsStore::Read(LPCWSTR key, LPCWSTR machine, LPCWSTR user, int kind, SStatement& row) {
  if (key == nullptr ||
      !Prepare(row, u"get",
               u"SELECT kind, value, typeof(value) FROM {T} WHERE dbid = ?1 AND \"key\" = ?2 AND machine = ?3 AND \"user\" = ?4") ||
      !BindDatabase(row, false))
    return false;
  row.BindKeyAndScope(key, machine, user);
  // 100 is SQLITE_ROW. The kind must match exactly: a value stored as an integer (1) and asked for
  // as a double (3) counts as missing and is not converted.
  return row->Execute(true) == 100 && row->GetInt(0) == kind;
}

// Common path of the setters. The binder is called once, before the statement runs, and has to
// bind parameter 6, the value; all other parameters are bound here. REPLACE removes an older row
// only where the new one collides with a uniqueness constraint of the table, so overwriting rests
// on the table's key.
template <typename Binder>
bool VXSettingsStore::Write(LPCWSTR key, LPCWSTR machine, LPCWSTR user, int kind, const Binder& bind) {
  SStatement row;
  if (key == nullptr) {
    Log(u"no key to store under");
    return false;
  }
  if (!Prepare(row, u"set",
               u"INSERT OR REPLACE INTO {T} (dbid, \"key\", machine, \"user\", kind, value, stamp) "
               u"VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)") ||
      !BindDatabase(row, true))
    return false;
  row.BindKeyAndScope(key, machine, user);
  row->BindInt(5, kind);
  bind(*row.statement);
  // The time of writing goes in as a DATE, a real number of days whose fraction is the time of
  // day.
  row->BindDouble(7, COleDateTime::GetCurrentTime());
  if (row->Execute() != 0) {
    Log(u"the value could not be stored", key);
    return false;
  }
  return true;
}

// Exactly 1000000000 bytes still pass, one more is refused and logged. The limit lies below the
// largest int (2147483647), which the narrowing cast in the binder depends on.
bool VXSettingsStore::WriteBytes(LPCWSTR key, LPCWSTR machine, LPCWSTR user, int kind, const void* data,
                                 size_t bytes) {
  if (static_cast<LONGLONG>(bytes) > kSettingsMaxValueBytes) {
    Log(u"the value is too large to store", key);
    return false;
  }
  static const BYTE none = 0;  // a zero-length blob, not NULL
  // Capturing by reference works because Write calls the binder before it returns.
  return Write(key, machine, user, kind, [&](CRKSQLite::CStatement& row) {
    row.BindData(6, bytes ? data : &none, static_cast<int>(bytes));
  });
}

bool VXSettingsStore::ReadBytes(LPCWSTR key, LPCWSTR machine, LPCWSTR user, int kind, VXBlob& bytes) {
  SStatement row;
  return Read(key, machine, user, kind, row) && row->GetBlob(1, bytes);
}

namespace {

// The stored integer in the range of T, else missing.
template <typename T>
bool SettingsIntegerFits(__int64 stored, T& value) {
  // For int, 2147483647 fits and 2147483648 does not. On a refusal value stays untouched, and the
  // caller puts the default there.
  if constexpr (std::is_signed_v<T>) {
    if (stored < std::numeric_limits<T>::min() || stored > std::numeric_limits<T>::max()) return false;
  } else {
    // The sign is tested before the cast: -1 would turn into 18446744073709551615, which a 64-bit
    // unsigned T would accept.
    if (stored < 0 || static_cast<unsigned __int64>(stored) > std::numeric_limits<T>::max()) return false;
  }
  value = static_cast<T>(stored);
  return true;
}

}  // namespace

// Simple kinds.

bool VXSettingsStore::Get(LPCWSTR key, bool& value, bool defaultValue, LPCWSTR machine, LPCWSTR user) {
  SStatement row;
  if (Read(key, machine, user, kinds::eSettingsBool, row)) {
    value = row->GetInt(1) != 0;
    return true;
  }
  value = defaultValue;
  return false;
}

// The integer overloads share one stored kind, so a number may be written through one and read
// through another. If it does not fit, the default is returned with false: 3000000000 stored as
// unsigned int is missing here but readable as unsigned int or __int64.
bool VXSettingsStore::Get(LPCWSTR key, int& value, int defaultValue, LPCWSTR machine, LPCWSTR user) {
  SStatement row;
  if (Read(key, machine, user, kinds::eSettingsInteger, row) && SettingsIntegerFits(row->GetInt(1), value))
    return true;
  value = defaultValue;
  return false;
}

// A negative number stored through the int or __int64 overload counts as missing here; it does not
// wrap round to a large one.
bool VXSettingsStore::Get(LPCWSTR key, unsigned int& value, unsigned int defaultValue, LPCWSTR machine,
                          LPCWSTR user) {
  SStatement row;
  if (Read(key, machine, user, kinds::eSettingsInteger, row) && SettingsIntegerFits(row->GetInt(1), value))
    return true;
  value = defaultValue;
  return false;
}

// Needs no range check, since SQLite's integers are 64 bits wide at most.
bool VXSettingsStore::Get(LPCWSTR key, __int64& value, __int64 defaultValue, LPCWSTR machine, LPCWSTR user) {
  SStatement row;
  if (Read(key, machine, user, kinds::eSettingsInteger, row)) {
    value = row->GetInt(1);
    return true;
  }
  value = defaultValue;
  return false;
}

bool VXSettingsStore::Get(LPCWSTR key, double& value, double defaultValue, LPCWSTR machine, LPCWSTR user) {
  SStatement row;
  if (Read(key, machine, user, kinds::eSettingsDouble, row)) {
    // SQLite keeps a NaN as NULL.
    value = row->IsNull(1) ? std::numeric_limits<double>::quiet_NaN() : row->GetDouble(1);
    return true;
  }
  value = defaultValue;
  return false;
}

bool VXSettingsStore::Get(LPCWSTR key, COLORREF& value, COLORREF defaultValue, LPCWSTR machine, LPCWSTR user) {
  SStatement row;
  if (Read(key, machine, user, kinds::eSettingsColor, row)) {
    // Only the low 32 bits are taken; unlike the integer overloads, a wider number is cut and not
    // treated as missing.
    value = static_cast<COLORREF>(static_cast<uint32_t>(row->GetInt(1)));
    return true;
  }
  value = defaultValue;
  return false;
}

bool VXSettingsStore::Get(LPCWSTR key, COleDateTime& value, const COleDateTime& defaultValue, LPCWSTR machine,
                          LPCWSTR user) {
  SStatement row;
  if (Read(key, machine, user, kinds::eSettingsDateTime, row)) {
    // A valid date is kept as its DATE (a real number), any other as its status.
    if (row->GetString(2) == u"real") {
      value = COleDateTime(row->GetDouble(1));
    } else {
      value = COleDateTime();
      value.SetStatus(static_cast<COleDateTime::DateTimeStatus>(row->GetInt(1)));
    }
    return true;
  }
  value = defaultValue;
  return false;
}

bool VXSettingsStore::Get(LPCWSTR key, CString& value, LPCWSTR defaultValue, LPCWSTR machine, LPCWSTR user) {
  SStatement row;
  if (Read(key, machine, user, kinds::eSettingsString, row)) {
    value = row->GetString(1);
    return true;
  }
  // A null default becomes an empty text.
  value = SettingsScopeText(defaultValue);
  return false;
}

bool VXSettingsStore::Set(LPCWSTR key, bool value, LPCWSTR machine, LPCWSTR user) {
  return Write(key, machine, user, kinds::eSettingsBool,
               [&](CRKSQLite::CStatement& row) { row.BindInt(6, value ? 1 : 0); });
}

// Widened and passed on, so that int, unsigned int and __int64 end up under the same kind.
bool VXSettingsStore::Set(LPCWSTR key, int value, LPCWSTR machine, LPCWSTR user) {
  return Set(key, static_cast<__int64>(value), machine, user);
}

// The widening keeps the value positive: 4294967295 is stored as that number, not as -1.
bool VXSettingsStore::Set(LPCWSTR key, unsigned int value, LPCWSTR machine, LPCWSTR user) {
  return Set(key, static_cast<__int64>(value), machine, user);
}

bool VXSettingsStore::Set(LPCWSTR key, __int64 value, LPCWSTR machine, LPCWSTR user) {
  return Write(key, machine, user, kinds::eSettingsInteger, [&](CRKSQLite::CStatement& row) { row.BindInt(6, value); });
}

bool VXSettingsStore::Set(LPCWSTR key, double value, LPCWSTR machine, LPCWSTR user) {
  return Write(key, machine, user, kinds::eSettingsDouble,
               [&](CRKSQLite::CStatement& row) { row.BindDouble(6, value); });
}

bool VXSettingsStore::Set(LPCWSTR key, COLORREF value, LPCWSTR machine, LPCWSTR user) {
  // Going through uint32_t keeps the stored number from 0 to 4294967295; 0x00FF8040 is stored as
  // 16744512.
  return Write(key, machine, user, kinds::eSettingsColor,
               [&](CRKSQLite::CStatement& row) { row.BindInt(6, static_cast<uint32_t>(value)); });
}

bool VXSettingsStore::Set(LPCWSTR key, const COleDateTime& value, LPCWSTR machine, LPCWSTR user) {
  return Write(key, machine, user, kinds::eSettingsDateTime, [&](CRKSQLite::CStatement& row) {
    // The bound type is the only mark that tells the two forms apart on reading. The value column
    // must therefore keep a real as a real: with INTEGER or NUMERIC affinity, a date at midnight
    // such as 45000.0 would become the integer 45000 and be read back as a status.
    if (value.GetStatus() == COleDateTime::valid)
      row.BindDouble(6, value);
    else
      row.BindInt(6, value.GetStatus());
  });
}

// A null text is stored as an empty one, so the two cannot be told apart afterwards; both read
// back as found.
bool VXSettingsStore::Set(LPCWSTR key, LPCWSTR value, LPCWSTR machine, LPCWSTR user) {
  return Write(key, machine, user, kinds::eSettingsString,
               [&](CRKSQLite::CStatement& row) { row.BindString(6, SettingsScopeText(value)); });
}

// Bytes: blobs and files.

bool VXSettingsStore::Get(LPCWSTR key, VXBlob& blob, LPCWSTR machine, LPCWSTR user) {
  // Read into a local blob first, so a missing value leaves the caller's blob as it was.
  VXBlob bytes;
  if (!ReadBytes(key, machine, user, kinds::eSettingsBytes, bytes)) return false;
  blob = bytes;
  return true;
}

bool VXSettingsStore::Get(LPCWSTR key, VXBlob* blob, LPCWSTR machine, LPCWSTR user) {
  return blob != nullptr && Get(key, *blob, machine, user);
}

bool VXSettingsStore::Set(LPCWSTR key, const VXBlob& blob, LPCWSTR machine, LPCWSTR user) {
  return WriteBytes(key, machine, user, kinds::eSettingsBytes, blob.Buffer(), blob.Size());
}

bool VXSettingsStore::Set(LPCWSTR key, const VXBlob* blob, LPCWSTR machine, LPCWSTR user) {
  return blob != nullptr && Set(key, *blob, machine, user);
}

// Writes the value at the file's current position and then returns there, so the caller can read
// it straight away: from position 10, five bytes fill 10 to 14 and the position is 10 again. The
// file is not cut off behind the value. An empty value writes nothing and still succeeds.
bool VXSettingsStore::Get(LPCWSTR key, CRKFile* file, LPCWSTR machine, LPCWSTR user) {
  VXBlob bytes;
  if (file == nullptr || !ReadBytes(key, machine, user, kinds::eSettingsBytes, bytes)) return false;
  try {
    LONGLONG start = 0;
    file->GetFilePosition(start);
    if (bytes.Size() && file->Write(bytes.Buffer(), bytes.Size()) != bytes.Size()) {
      Log(u"the stream took fewer bytes than the value has", key);
      return false;
    }
    file->Seek(start, CRKFile::eSeekBegin);
    return true;
  } catch (const CRKException&) {
    Log(u"the value could not be written into the stream", key);
  } catch (const std::exception&) {
    Log(u"the value could not be written into the stream", key);
  }
  return false;
}

// Stores the whole file from its first byte, wherever its position stands, and puts the position
// back after reading.
bool VXSettingsStore::Set(LPCWSTR key, CRKFile* file, LPCWSTR machine, LPCWSTR user) {
  if (file == nullptr) return false;
  VXBlob bytes;
  try {
    LONGLONG position = 0;
    file->GetFilePosition(position);
    const LONGLONG size = file->GetFileSize();
    // Checked before the blob is allocated, and it also ensures that the casts to UINT below lose
    // nothing.
    if (size < 0 || size > kSettingsMaxValueBytes) {
      Log(u"the stream is too large to store", key);
      return false;
    }
    bytes.Create(static_cast<UINT>(size));
    file->Seek(0, CRKFile::eSeekBegin);
    if (size) file->ReadExact(bytes.Buffer(), static_cast<UINT>(size));
    file->Seek(position, CRKFile::eSeekBegin);
  } catch (const CRKException&) {
    Log(u"the stream could not be read", key);
    return false;
  } catch (const std::exception&) {
    Log(u"the stream could not be read", key);
    return false;
  }
  return Set(key, bytes, machine, user);
}

// Lists and containers, in the stream encoding of the base library.

bool VXSettingsStore::Get(LPCWSTR key, std::vector<CString>& texts, LPCWSTR machine, LPCWSTR user) {
  VXBlob bytes;
  if (!ReadBytes(key, machine, user, kinds::eSettingsStringList, bytes)) return false;
  try {
    CRKMemFile stream;
    SettingsBytesToStream(bytes, stream);
    // Decoded into a local list and swapped in only after the whole stream was read, so damaged
    // bytes leave the caller's list unchanged.
    std::vector<CString> read;
    stream >> read;
    texts.swap(read);
    return true;
  } catch (const CRKException&) {
    Log(u"the stored list of texts is damaged", key);
  } catch (const std::exception&) {
    Log(u"the stored list of texts is damaged", key);
  }
  return false;
}

bool VXSettingsStore::Set(LPCWSTR key, const std::vector<CString>& texts, LPCWSTR machine, LPCWSTR user) {
  CRKMemFile stream(false, 4096, 4096);
  stream << texts;
  // The buffer belongs to the stream, which has to live until the statement has run; that happens
  // within this call.
  return WriteBytes(key, machine, user, kinds::eSettingsStringList, stream.GetBuffer(),
                    static_cast<size_t>(stream.GetFileSize()));
}

// Works like the list of texts, but under a kind of its own, so neither list can be decoded as the
// other.
bool VXSettingsStore::Get(LPCWSTR key, std::vector<unsigned int>& ids, LPCWSTR machine, LPCWSTR user) {
  VXBlob bytes;
  if (!ReadBytes(key, machine, user, kinds::eSettingsIdList, bytes)) return false;
  try {
    CRKMemFile stream;
    SettingsBytesToStream(bytes, stream);
    std::vector<unsigned int> read;
    stream >> read;
    ids.swap(read);
    return true;
  } catch (const CRKException&) {
    Log(u"the stored list of ids is damaged", key);
  } catch (const std::exception&) {
    Log(u"the stored list of ids is damaged", key);
  }
  return false;
}

bool VXSettingsStore::Set(LPCWSTR key, const std::vector<unsigned int>& ids, LPCWSTR machine, LPCWSTR user) {
  CRKMemFile stream(false, 4096, 4096);
  stream << ids;
  return WriteBytes(key, machine, user, kinds::eSettingsIdList, stream.GetBuffer(),
                    static_cast<size_t>(stream.GetFileSize()));
}

bool VXSettingsStore::Get(LPCWSTR key, VXPropertyContainer& container, const VXPropertySchemaContainer* schema,
                          LPCWSTR machine, LPCWSTR user) {
  VXBlob bytes;
  if (!ReadBytes(key, machine, user, kinds::eSettingsContainer, bytes)) return false;
  try {
    CRKMemFile stream;
    SettingsBytesToStream(bytes, stream);
    // Loaded into a copy, so that a damaged record leaves the container as it was.
    VXPropertyContainer read(container);
    read.Load(&stream, schema);
    // Reached only when Load did not throw.
    container = read;
    return true;
  } catch (const CRKException&) {
    Log(u"the stored properties are damaged", key);
  } catch (const std::exception&) {
    Log(u"the stored properties are damaged", key);
  }
  return false;
}

bool VXSettingsStore::Set(LPCWSTR key, const VXPropertyContainer& container, LPCWSTR machine, LPCWSTR user) {
  try {
    CRKMemFile stream(false, 4096, 4096);
    container.Store(&stream);
    // Stands inside the try block because the stream that owns the buffer is local to it.
    return WriteBytes(key, machine, user, kinds::eSettingsContainer, stream.GetBuffer(),
                      static_cast<size_t>(stream.GetFileSize()));
  } catch (const CRKException&) {
    Log(u"the properties could not be written", key);
  }
  return false;
}
