#pragma once
// CAppVariables: the installation's global variables, named texts and
// numbers that templates and scripts use everywhere; a number variable can
// count up by itself each time it is read, a running number for file names,
// exports and prints. The list is kept in the settings store as one file
// value, "app.variables", read once at start-up and written whole after
// every change.
//
// One object, made and loaded by the application object's start-up, owned
// by it. Any thread may call the get and set operations: each holds the
// object's lock for its whole run, the store that follows an increment
// included, so that concurrent readers of a counter get consecutive values.
// The application's variable context and the preference page take the same
// lock (Lock) while they copy or replace the list (Variables); a page that
// replaced it calls Store.
//
// Error rule: the operations answer true on success and false for a
// variable that does not exist or an error, which is logged; no call
// throws. A counter that was read is advanced in memory even when its store
// fails (the value stays unique in this run; the failed store is logged as
// an error, for the next start would hand the same number out again).
// A stored list that cannot be read is kept under "app.variables.damaged"
// before the empty list replaces it.
#include <vector>

#include "win32/AfxMt.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKMemFile;

// One variable.
struct SAppVariable {
  enum EType : LONG { eTypeText = 0, eTypeNumber = 1 };
  static constexpr DWORD kFlagAutoIncrement = 1;

  LONG nType = eTypeText;
  DWORD dwFlags = 0;
  // Unique in the list; compared case-sensitively.
  CString strName;
  CString strText;
  __int64 nNumber = 0;
  // Added by an auto-increment.
  __int64 nIncrement = 1;
  // The user the variable was made for; empty for all users.
  CString strUser;

  bool IsAutoIncrement() const { return (dwFlags & kFlagAutoIncrement) != 0; }
};

class CAppVariables {
 public:
  static constexpr const char16_t* kStoreKey = u"app.variables";
  static constexpr const char16_t* kDamagedKey = u"app.variables.damaged";

  // Reads the stored list and sorts it by name in the locale's collation
  // (stable); a missing value leaves the list empty.
  void Load();
  // Writes the whole list in list order.
  void Store();

  // The text of a text variable, or the number in the user's locale; an
  // auto-increment number then moves on (the text is the value before).
  bool GetStringValue(const CString& name, CString& value);
  // A text variable takes the text, a number variable the number it starts with (0 if none).
  bool SetStringValue(const CString& name, const CString& text);
  // The number field; an auto-increment one then moves on unless
  // ignoreAutoIncrement (the answer is the value before).
  bool GetNumValue(const CString& name, __int64& value, bool ignoreAutoIncrement);
  // The number of the element as it is, without any increment.
  bool GetNumValue(const SAppVariable& variable, __int64& value) const;
  // Only a number variable changes; a text variable answers false.
  bool SetNumValue(const CString& name, __int64 value);
  // The first element with exactly this name; the pointer stays valid until
  // the list changes.
  bool Find(const CString& name, SAppVariable*& variable);

  std::vector<SAppVariable>& Variables() { return m_variables; }
  CCriticalSection& Lock() { return m_lock; }

 private:
  bool StoreList();
  // An auto-increment: the increment added, the list stored.
  void CountOn(SAppVariable& variable);
  // The bytes that could not be read, under kDamagedKey; false when they
  // could not be kept.
  bool KeepDamagedValue(CRKMemFile& stream);

  std::vector<SAppVariable> m_variables;
  CCriticalSection m_lock;
};
