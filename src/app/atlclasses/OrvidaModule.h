#pragma once
// COrvidaModule: the program's automation module. It registers and
// unregisters the program's classes (each class's registration script, a
// "REGISTRY" resource of the program), its AppID and its type library (the
// program's "TYPELIB" 1), and keeps the class objects other programs create
// objects through while the program runs.
//
// The object map lists the classes whose class objects are registered at
// start-up; the classes enter it as they are built. Registration covers
// every class of the library from the start, since its scripts are the
// program's resources.
//
// The main thread registers and revokes; the lock count is the
// application's, so any thread may take and drop it.
#include <atomic>
#include <vector>

#include "com/ClassRegistry.h"
#include "com/Dispatch.h"
#include "win32/WinString.h"

class COrvidaModule {
 public:
  // The AppID, one fixed id of the program.
  static constexpr const char16_t* kAppID = u"{75E2CBB3-EE7D-4900-9FD7-5FA9D29EAF22}";
  static constexpr UINT kAppIDScript = 312;

  struct ClassScript {
    const char16_t* name;  // the coclass
    UINT id;               // its registration script
  };
  static const std::vector<ClassScript>& ClassScripts();

  struct ClassEntry {
    CLSID clsid;
    IClassFactory* factory;  // the map's reference
    DWORD cookie = 0;
  };

  static COrvidaModule& Instance();

  HRESULT UpdateRegistryAppId(bool bRegister);
  // Every class's script, then the type library (unregistering: the other way round).
  HRESULT RegisterServer();
  HRESULT UnregisterServer();

  // The class's object enters the map (one reference taken).
  void AddClassObject(REFCLSID clsid, IClassFactory* factory);
  // Each map entry for local callers, many uses each; the first failure ends it.
  HRESULT RegisterClassObjects();
  HRESULT RevokeClassObjects();
  size_t ClassObjectCount() const { return m_map.size(); }

  // The lock a live object holds: the application's.
  LONG Lock() { return ++m_lock; }
  LONG Unlock() { return --m_lock; }
  LONG GetLockCount() const { return m_lock.load(); }

  // "%x '%s'" of a failed result and its system message, for the log.
  static CString FailureText(HRESULT hr);

 private:
  COrvidaModule() = default;
  std::vector<std::pair<std::u16string, std::u16string>> Replacements() const;

  std::vector<ClassEntry> m_map;
  std::atomic<LONG> m_lock{0};
};

