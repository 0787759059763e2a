#pragma once
// Class objects and the per-user class registry.
//
// The registry stands for HKEY_CLASSES_ROOT: one file of the user's,
// $XDG_DATA_HOME/orvida/classes.reg (~/.local/share when the variable is
// unset), read anew by every call that needs it and written aside and
// renamed, so that no reader sees it half written. A damaged file is
// reported (on standard error) and read as empty, never half read. Keys
// are paths of names separated by backslashes and compare without regard
// to case; a key holds named values and its default value (name "").
//
// The class table of the process: CoRegisterClassObject enters a class
// object under its class id until CoRevokeClassObject; CoCreateInstance
// (win32/ShellLink.h) asks it first, then the registry (a class the
// registry does not name is REGDB_E_CLASSNOTREG; one whose server does not
// run in this process cannot be made here, CO_E_SERVER_EXEC_FAILURE).
#include <string>
#include <utility>
#include <vector>

#include "com/Dispatch.h"
#include "com/Export.h"
#include "com/TypeInfo.h"
#include "win32/Guid.h"
#include "win32/ShellLink.h"

typedef CLSID* LPCLSID;

inline constexpr IID IID_IClassFactory = {0x8F526E41, 0xB079, 0x4E96, {0xD2, 0x4C, 0x57, 0xA3, 0x61, 0xD4, 0xF8, 0xA5}};

#ifndef CLSCTX_LOCAL_SERVER
#define CLSCTX_LOCAL_SERVER 0x4
#endif
#ifndef CLSCTX_INPROC_HANDLER
#define CLSCTX_INPROC_HANDLER 0x2
#endif
#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1

class COMP_API IClassFactory : public virtual IUnknown {
 public:
  // A new object (pUnkOuter must be null: CLASS_E_NOAGGREGATION), its
  // interface riid with a reference for the caller.
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT LockServer(BOOL fLock) = 0;

 protected:
  ~IClassFactory() override = default;
};

// Enters the class object (a reference is kept) for the class id; the cookie
// revokes it. A REGCLS_SINGLEUSE object serves one CoCreateInstance.
COMP_API HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                                       LPDWORD lpdwRegister);
// CO_E_OBJNOTREG for a cookie that names no entry.
COMP_API HRESULT CoRevokeClassObject(DWORD dwRegister);
// The class object of the class table (REGDB_E_CLASSNOTREG when the table
// has none and the registry does not name the class, CO_E_SERVER_EXEC_FAILURE
// when the registry names it but its server does not run here).
COMP_API HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces, either case); CO_E_CLASSSTRING otherwise.
COMP_API HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
// The class of a ProgID (the key CLSID under the ProgID's key, or a class
// whose ProgID or VersionIndependentProgID names it); CO_E_CLASSSTRING
// when the registry names no such ProgID.
COMP_API HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);

// Registers the library: TypeLib\{libid}\<major>.<minor> with its help
// string, its path under 0\linux64, FLAGS and HELPDIR, and each of its
// interfaces under Interface\{iid}.
COMP_API HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
COMP_API HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);
// The library the registry names, read from the module of this process that
// holds it: TYPE_E_LIBNOTREGISTERED when the registry does not name it,
// TYPE_E_CANTLOADLIBRARY when no module here holds it.
COMP_API HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib);

namespace plat::com {

// The registry as a whole, for reading and changing it in one go.
class COMP_API ClassRegistry {
 public:
  enum class State { kMissing, kRead, kDamaged };

  // The file of the user's registry (the test hook's, while one is set).
  static std::string Path();
  // Reads the file; a damaged one reads as empty (and says so on standard error).
  State Load();
  // Writes the whole registry aside and renames it into place.
  HRESULT Save() const;

  bool KeyExists(const std::u16string& key) const;
  // False when the key or the value is not there.
  bool GetValue(const std::u16string& key, const std::u16string& name, std::u16string* value) const;
  // Makes the key (and those above it) as needed.
  void CreateKey(const std::u16string& key);
  void SetValue(const std::u16string& key, const std::u16string& name, const std::u16string& value);
  // The key with all below it.
  void DeleteKey(const std::u16string& key);
  // The names of the keys right below the key.
  std::vector<std::u16string> SubKeys(const std::u16string& key) const;
  bool HasSubKeys(const std::u16string& key) const;

 private:
  struct Key {
    std::u16string path;  // as written
    std::vector<std::pair<std::u16string, std::u16string>> values;
  };
  static std::u16string Folded(const std::u16string& key);
  std::vector<Key> m_keys;  // sorted by folded path
  Key* Find(const std::u16string& key);
  const Key* Find(const std::u16string& key) const;
};

// Runs a registration script in the registrar's form (the "REGISTRY"
// resources) on the user's registry: HKCR { [NoRemove|ForceRemove|Delete]
// key [= s 'text'] [{ ... }] val name = s 'text' | d 'number' }, with
// %NAME% replaced from the list (%% is a percent sign). Registering writes
// the keys (a ForceRemove key is deleted and written anew); unregistering
// removes them, except NoRemove keys, whose children are still processed.
// E_INVALIDARG for a script that is not of that form (nothing is written),
// REGDB_E_WRITEREGDB when the file cannot be written.
COMP_API HRESULT RunRegistryScript(const std::u16string& script,
                                   const std::vector<std::pair<std::u16string, std::u16string>>& replacements,
                                   bool registering);
// The same for the module's resource "REGISTRY" id.
COMP_API HRESULT UpdateRegistryFromResource(HMODULE module, UINT id, bool registering,
                                            const std::vector<std::pair<std::u16string, std::u16string>>& replacements);

// ---- test hook: the registry file in place of the user's (empty: the user's again).
COMP_API void SetClassRegistryPathForTesting(const std::string& path);
// ----

}  // namespace plat::com
