#pragma once
// The frame every automation class shares: the common base CRKScriptHelper,
// the accessors for the application's engine, the reading of optional
// arguments, the error information members set, the exception guard, and
// the way back from an interface a script hands in to our own object.
//
// A member runs the pattern: the module-state scope, its out pointers
// checked (RKReportInvalidArgument, E_INVALIDARG), the read-only refusal
// where it changes the database (RKReportReadOnly, E_FAIL), its out values
// set, then its work inside RKGuarded (every exception logged under the
// class's source path and turned into E_FAIL).
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "com/Dispatch.h"
#include "com/EnumOnDemand.h"
#include "com/ErrorInfo.h"
#include "com/ObjectCast.h"
#include "com/Variant.h"
#include "win32/Afx.h"
#include "win32/VirtualMemory.h"
#include "win32/WinString.h"

class CRKEngine5;
class CTZLLogfile;

// The base of the automation classes. Each live object is entered in a
// table of the process, so that an interface handed in by a script is known
// as ours (or not) without trusting a number it gives. A class no member
// ever takes back from a script says so with
//   static constexpr bool kNeverTakenBack = true;
// its objects stay out of the table (a script reading values makes one per
// value), IsLive is false for them and RKGetScriptObject refuses the class
// when it is compiled.
class CRKScriptHelper {
 public:
  CRKScriptHelper() : CRKScriptHelper(true) {}
  explicit CRKScriptHelper(bool entered);
  CRKScriptHelper(const CRKScriptHelper&) = delete;
  CRKScriptHelper& operator=(const CRKScriptHelper&) = delete;
  virtual ~CRKScriptHelper();

  static bool IsLive(const CRKScriptHelper* object);

 private:
  class CLiveTable;
  // The next live object of the table's chain this one is entered in.
  CRKScriptHelper* m_nextLive = nullptr;
  const bool m_entered;
};

// Whether the class's objects are entered in the live table (see above).
template <class T>
constexpr bool RKEnteredAsLive() {
  if constexpr (requires { T::kNeverTakenBack; })
    return !T::kNeverTakenBack;
  else
    return true;
}

// The application module's state for the length of a member. There is one
// module in the program, so nothing is switched; the scope keeps the
// pattern's first step where a member shows it.
class CRKModuleState {
 public:
  CRKModuleState() {}  // NOLINT: a scope, not a value
  CRKModuleState(const CRKModuleState&) = delete;
  CRKModuleState& operator=(const CRKModuleState&) = delete;
};

// The application's engine (exists while the program runs, also with no
// database open); null when no application runs.
CRKEngine5* RKGetEngine();
// False only when a database is open and not read-only.
bool RKIsDatabaseReadOnly();

// An omitted argument (VT_ERROR) gives false or the default; otherwise a
// copy with references resolved is converted, and the conversion's result
// is returned (the value stays false or the default when it fails).
HRESULT RKOptionalBool(const VARIANT& argument, bool& value);
HRESULT RKOptionalString(const VARIANT& argument, const CString& defaultText, CString& text);
HRESULT RKOptionalLong(const VARIANT& argument, LONG defaultValue, LONG& value);
// The elements of an array argument in order, each as a VARIANT (texts,
// numbers, booleans, or the values of a VARIANT array); an array held by a
// variant reference is read the same. False, and no elements, for a value
// that is no array. An element of another kind stays empty.
bool RKArrayElements(const VARIANT& argument, std::vector<VARIANT>& elements);

// The thread's error information for a refused argument ("Unknown Error");
// returns E_INVALIDARG for the member to return.
HRESULT RKReportInvalidArgument(REFCLSID clsid, REFIID iid);
// The error information with the member's text, help context 46000 and the
// help file; returns E_FAIL.
HRESULT RKReportEngineError(REFCLSID clsid, REFIID iid, const CString& text);
// The error information with a lower layer's own text alone (no help
// file, no number): what the image layer says of a failed operation; E_FAIL.
HRESULT RKReportLayerError(REFCLSID clsid, REFIID iid, const CString& text);
// "[%lu] '%s'": the code and the resource manager's message for it.
CString RKEngineErrorText(DWORD code);
// The refusal of a changing member while the database is closed or read-only ([45010]); E_FAIL.
HRESULT RKReportReadOnly(REFCLSID clsid, REFIID iid);
// A refusal numbered N (45012 not a master, 45101 a position out of range
// ...): "[N] '<message of N + 10000>'" with the help context; E_FAIL.
HRESULT RKReportRefusal(REFCLSID clsid, REFIID iid, DWORD code);
// A member whose object comes with a later class of the model: the error
// information names the member; E_NOTIMPL.
HRESULT RKReportNotImplemented(REFCLSID clsid, REFIID iid, const char16_t* member);

// A collection's Item index as a script gives it (references resolved):
// with keys, a text, trimmed and not empty; else a position from 1 to the
// count, converted to a number. E_INVALIDARG for an empty text, a position
// outside and an index that is no number.
struct SRKItemIndex {
  bool byKey = false;
  CString key;
  size_t position = 0;  // from 0
};
HRESULT RKReadItemIndex(const VARIANT& index, size_t count, bool keys, SRKItemIndex& item);

// A collection's enumerator over its items (it owns them: a snapshot), its
// IUnknown into the out pointer; the enumerator's own failure otherwise.
HRESULT RKMakeEnumerator(std::vector<VARIANT> items, IUnknown** ppEnum);
// The same over count items made as the script comes to them (make(i, item)
// hands the i-th out into the empty item, from a snapshot it holds): a
// collection of objects makes none that the script does not reach, and the
// objects go when the script drops them.
template <class Make>
HRESULT RKMakeEnumerator(size_t count, Make make, IUnknown** ppEnum) {
  IEnumVARIANT* enumerator = nullptr;
  const HRESULT made = plat::com::CreateEnumVARIANT(count, std::move(make), &enumerator);
  if (FAILED(made)) return made;
  *ppEnum = enumerator;
  return S_OK;
}

// The texts as a string array (VT_ARRAY | VT_BSTR, lower bound 0) into the
// out value; no texts give the array type with a null array, as scripts
// test for it. E_OUTOFMEMORY, the out value empty, when it cannot be made.
HRESULT RKTextArray(const std::vector<CString>& texts, VARIANT* out);

// A full path a script gave in its POSIX form ("/home/ann/x", "~/x") as the
// Windows path the tasks take; any other text as it is, for the member's own
// checks to judge (a relative path is never resolved here: the tasks would
// place files below whatever the current folder is).
CString RKScriptFullPath(const CString& text);

// The pointer check of the pattern: an out value the member may write
// (false for null and for memory the process may not write).
template <class T>
bool RKIsWritableOut(T* pointer) {
  return pointer != nullptr && !IsBadWritePtr(pointer, sizeof(T));
}

// The log entry of an exception caught by a member (nothing without a log).
void RKLogMemberException(const CRKException& e, int line, const char16_t* source);
void RKLogMemberException(const CException& e, int line, const char16_t* source);
void RKLogMemberException(int line, const char16_t* source);

// Runs a member's work: its result, or E_FAIL after any exception, which is
// logged with the class's source path ("atlclasses/<Class>") and the line.
template <typename Work>
HRESULT RKGuarded(const char16_t* source, int line, Work&& work) {
  try {
    return std::forward<Work>(work)();
  } catch (const CRKException& e) {
    RKLogMemberException(e, line, source);
  } catch (const CException& e) {
    RKLogMemberException(e, line, source);
  } catch (...) {
    RKLogMemberException(line, source);
  }
  return E_FAIL;
}

// The value lists of scripts (the dictionary, the collection) keep their
// plain members outside the pattern: any exception is E_FAIL, nothing is
// logged (their JSON members run the pattern).
template <typename Work>
HRESULT RKQuietly(Work&& work) {
  try {
    return std::forward<Work>(work)();
  } catch (...) {
    return E_FAIL;
  }
}
// A value as those lists keep it: a copy with one level of reference
// resolved, so a by-reference argument is kept as the value it points to;
// throws the copy's failure (_com_error).
VARIANT RKStoredValue(const VARIANT& given);
// A kept value's text for their JSON (the platform's conversion to text, no
// explicit locale); false for a value that has none (an object without a
// usable default value, null, an array).
bool RKValueText(const VARIANT& value, CString& text);

// Our own live object behind an interface a script handed in, when it
// answers riid; E_POINTER for a null pointer, an object that does not
// answer riid, one that is not ours (whatever its __GetThis gives), or one of
// ours of another class. No error information is set; nothing the object
// tells about itself is dereferenced.
HRESULT RKFindScriptObject(IUnknown* pScriptObject, REFIID riid, CRKScriptHelper** ppObject);

template <class T>
HRESULT RKGetScriptObject(IUnknown* pScriptObject, REFIID riid, T** ppObject) {
  static_assert(RKEnteredAsLive<T>(), "the class's objects are not entered in the live table");
  if (ppObject == nullptr) return E_POINTER;
  *ppObject = nullptr;
  CRKScriptHelper* found = nullptr;
  const HRESULT hr = RKFindScriptObject(pScriptObject, riid, &found);
  if (FAILED(hr)) return hr;
  T* object = plat::com::ObjectCast<T>(found);
  if (object == nullptr) return E_POINTER;
  *ppObject = object;
  return S_OK;
}
