// CAppVariables: the stored list of global variables, its reading, writing
// and the get and set operations under the object's lock (see AppVariables.h).
#include "src/app/settings/AppVariables.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXNLS.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "win32/Crt.h"
#include "win32/WinError.h"

namespace {

// One number serves as the version word of the list and of each record. Reading accepts any value,
// so a changed record layout is noticed by a failing read or by the length check in Load, not by
// this number.
constexpr WORD kAppVariablesVersion = 1;
constexpr UINT kAppVariablesStreamSize = 4096;
// A stored variable at its smallest: version, type, flags, three empty
// strings (marker and length), number and increment.
constexpr UINT kAppVariablesMinRecord = 2 + 4 + 4 + 3 * 8 + 8 + 8;

// The line comes from the caller, so the log entry points at the failing operation rather than at
// this helper. Without a log the text is dropped.
void AppVariablesError(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), line, RK_SOURCE_FILE);
}

// Runs the operation; any exception is logged with the operation's line
// and answered with false.
template <typename Operation>
bool AppVariablesGuarded(int line, Operation&& operation) {
  // The operation's lock is a local inside it, so an exception releases that lock while unwinding,
  // before the entry is logged.
  try {
    return operation();
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, RK_SOURCE_FILE);
    return false;
  }
}

// The field order is the stored format, and AppVariablesRead must mirror it. With three empty
// strings a record takes 2 + 4 + 4 + 24 + 8 + 8 = 50 bytes, which is kAppVariablesMinRecord; a
// field added here changes that sum too.
void AppVariablesWrite(CRKFile& stream, const SAppVariable& variable) {
  stream << static_cast<unsigned short>(kAppVariablesVersion) << static_cast<int>(variable.nType)
         << static_cast<unsigned int>(variable.dwFlags) << variable.strName << variable.strText << variable.nNumber
         << variable.nIncrement << variable.strUser;
}

// The version words are not checked.
SAppVariable AppVariablesRead(CRKFile& stream) {
  SAppVariable variable;
  unsigned short version = 0;
  int type = 0;
  unsigned int flags = 0;
  stream >> version >> type >> flags >> variable.strName >> variable.strText >> variable.nNumber >>
      variable.nIncrement >> variable.strUser;
  // The type is taken unchecked; GetStringValue and SetStringValue treat any value other than
  // eTypeNumber as text.
  variable.nType = type;
  variable.dwFlags = flags;
  return variable;
}

}  // namespace

void CAppVariables::Load() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CAppVariables::Load", __LINE__, RK_SOURCE_FILE);
  // Held to the end of the catch block. StoreList takes the same lock again from there, which
  // works because a critical section may be re-entered by the thread that owns it.
  CSingleLock guard(&m_lock, TRUE);
  m_variables.clear();
  CRKMemFile stream(false, kAppVariablesStreamSize, kAppVariablesStreamSize);
  try {
    // A missing value is no error: the list stays empty and nothing is written.
    if (!VXSettingsStore::Instance()->GetFile(kStoreKey, &stream)) return;
    stream.Rewind();
    unsigned short version = 0;
    stream >> version;
    const DWORD count = stream.ReadCount(kAppVariablesMinRecord);
    // Records gather in a local list, so a read that fails halfway leaves m_variables empty
    // instead of partly filled.
    std::vector<SAppVariable> read;
    read.reserve(count);
    for (DWORD i = 0; i < count; ++i) read.push_back(AppVariablesRead(stream));
    // Bytes after the last record are a newer program's longer records:
    // this program would drop what they add at its next store.
    LONGLONG position = 0;
    stream.GetFilePosition(position);
    // Example: the header takes 2 + 4 bytes, so one record with empty strings ends at 56. A value
    // of 60 bytes leaves 4 unread and goes to the catch block.
    if (position != stream.GetFileSize())
      throw CRKException(RKERR_FILE_READ, ERROR_INVALID_DATA, RK_SOURCE_FILE, __LINE__, false);
    std::stable_sort(read.begin(), read.end(), [](const SAppVariable& a, const SAppVariable& b) {
      return a.strName.Collate(b.strName) < 0;
    });
    m_variables.swap(read);
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    // The user's variables and their counters must survive a value this
    // program cannot read (damaged, or written by a newer one): they are
    // kept aside before the empty list takes their place.
    if (KeepDamagedValue(stream)) StoreList();
  }
}

// The answer decides whether Load may overwrite the unreadable value: only after its bytes were
// kept does the empty list go under kStoreKey.
bool CAppVariables::KeepDamagedValue(CRKMemFile& stream) {
  const bool kept = VXSettingsStore::Instance()->SetFile(kDamagedKey, &stream);
  CString text;
  if (kept)
    text.Format(u"CAppVariables::Load: the stored value %s cannot be read; its bytes are kept under %s and the list "
                u"starts empty.",
                kStoreKey, kDamagedKey);
  else
    text.Format(u"CAppVariables::Load: the stored value %s cannot be read, and its bytes could not be kept under %s: "
                u"it is left as it is and the list starts empty.",
                kStoreKey, kDamagedKey);
  AppVariablesError(text, __LINE__);
  return kept;
}

void CAppVariables::Store() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CAppVariables::Store", __LINE__, RK_SOURCE_FILE);
  StoreList();
}

// The operations call this with the lock already held, Store without it. Its own guard turns an
// exception into false, so CountOn can still report a failed store and its caller still hands out
// the value.
bool CAppVariables::StoreList() {
  return AppVariablesGuarded(__LINE__, [&] {
    CSingleLock guard(&m_lock, TRUE);
    CRKMemFile stream(false, kAppVariablesStreamSize, kAppVariablesStreamSize);
    stream << static_cast<unsigned short>(kAppVariablesVersion) << static_cast<unsigned int>(m_variables.size());
    for (const SAppVariable& variable : m_variables) AppVariablesWrite(stream, variable);
    stream.Rewind();
    if (VXSettingsStore::Instance()->SetFile(kStoreKey, &stream)) return true;
    AppVariablesError(u"CAppVariables::Store: the variables could not be stored.", __LINE__);
    return false;
  });
}

// The value read stays unique in this run whatever the store answers.
void CAppVariables::CountOn(SAppVariable& variable) {
  // The caller holds the lock and has already taken the old value. With number 7 and increment 5
  // it answers 7, while memory and the store move on to 12.
  variable.nNumber += variable.nIncrement;
  if (!StoreList())
    AppVariablesError(u"CAppVariables: the counter of " + variable.strName +
                          u" moved on in this run only; the next start would hand out its value again.",
                      __LINE__);
}

bool CAppVariables::Find(const CString& name, SAppVariable*& variable) {
  variable = nullptr;
  // A linear search, because the list is sorted by collation while names are matched exactly. The
  // caller must hold the lock for as long as it uses the pointer, which points into the vector.
  for (SAppVariable& candidate : m_variables)
    if (candidate.strName == name) {
      variable = &candidate;
      return true;
    }
  return false;
}

bool CAppVariables::GetStringValue(const CString& name, CString& value) {
  // Emptied first, so an unknown name leaves an empty text, not the caller's old one.
  value.Empty();
  return AppVariablesGuarded(__LINE__, [&] {
    CSingleLock guard(&m_lock, TRUE);
    SAppVariable* variable = nullptr;
    if (!Find(name, variable)) return false;
    if (variable->nType != SAppVariable::eTypeNumber) {
      value = variable->strText;
      return true;
    }
    value = VXNLS::Instance().Formatter().Number(variable->nNumber, LOCALE_USER_DEFAULT);
    if (variable->IsAutoIncrement()) CountOn(*variable);
    return true;
  });
}

bool CAppVariables::SetStringValue(const CString& name, const CString& text) {
  return AppVariablesGuarded(__LINE__, [&] {
    CSingleLock guard(&m_lock, TRUE);
    SAppVariable* variable = nullptr;
    if (!Find(name, variable)) return false;
    // _wtoi64 stops at the first character that is no digit: "12 files" gives 12, "abc" gives 0.
    if (variable->nType == SAppVariable::eTypeNumber)
      variable->nNumber = _wtoi64(text.GetString());
    else
      variable->strText = text;
    // False can also mean that the store failed; the new value is then already in memory.
    return StoreList();
  });
}

bool CAppVariables::GetNumValue(const CString& name, __int64& value, bool ignoreAutoIncrement) {
  value = 0;
  return AppVariablesGuarded(__LINE__, [&] {
    CSingleLock guard(&m_lock, TRUE);
    SAppVariable* variable = nullptr;
    if (!Find(name, variable)) return false;
    // The type is not checked, so a text variable answers with its number field, 0 unless
    // something set it.
    value = variable->nNumber;
    if (variable->IsAutoIncrement() && !ignoreAutoIncrement) CountOn(*variable);
    return true;
  });
}

bool CAppVariables::GetNumValue(const SAppVariable& variable, __int64& value) const {
  value = variable.nNumber;
  return true;
}

bool CAppVariables::SetNumValue(const CString& name, __int64 value) {
  return AppVariablesGuarded(__LINE__, [&] {
    CSingleLock guard(&m_lock, TRUE);
    SAppVariable* variable = nullptr;
    // Unlike SetStringValue, a text variable is refused before anything changes. A counter set to
    // 100 answers 100 at its next read and then moves on.
    if (!Find(name, variable) || variable->nType != SAppVariable::eTypeNumber) return false;
    variable->nNumber = value;
    return StoreList();
  });
}
