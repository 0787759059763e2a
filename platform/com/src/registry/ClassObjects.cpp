// The class table of the process, CoCreateInstance's way to it, ProgIDs and
// the registration of type libraries.
#include <mutex>
#include <vector>

#include "com/ClassRegistry.h"
#include "remote/Remote.h"
#include "win32/Resource.h"

namespace plat::com {
namespace {

// Class lookups go first to a table of live objects that CoRegisterClassObject fills, then to the
// registry file, which can only tell whether a class is known. An unknown class gives
// REGDB_E_CLASSNOTREG; one known there but absent from the table gives CO_E_SERVER_EXEC_FAILURE,
// on which instance creation may turn to another process. A call that needs the registry file
// loads it afresh, and the calls that change it save it at the end. The class table and the list
// of loaded type libraries are shared by all threads, each under its own lock.
struct ClassTableEntry {
  CLSID clsid;
  // Holds one reference, dropped by CoRevokeClassObject or handed over with a SINGLEUSE entry.
  IUnknown* object;
  DWORD context;
  DWORD flags;
  DWORD cookie;
};

struct ClassTable {
  std::mutex lock;
  std::vector<ClassTableEntry> entries;
  DWORD nextCookie = 1;
};

ClassTable& TheClassTable() {
  // Allocated once and never deleted, so that calls made while static objects are destroyed still
  // find a live table and lock.
  static ClassTable* table = new ClassTable;
  return *table;
}

std::u16string ClassObjectsGuidText(REFGUID guid) {
  char16_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

// What CoCreateInstance asks of the COM layer for a class it does not know itself.
HRESULT ClassObjectsCreate(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  // Named by the registry and served by no class object here: another
  // process of the user's may serve it.
  if (hr == CO_E_SERVER_EXEC_FAILURE && (dwClsContext & CLSCTX_LOCAL_SERVER)) {
    // An aggregated object would need its outer object in the same process.
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    return remote::CreateRemoteInstance(rclsid, riid, ppv);
  }
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  factory->Release();
  return hr;
}

struct ClassObjectsResolverAtLoad {
  // Runs while statics are initialised, so CoCreateInstance can reach the table without a set-up
  // call.
  ClassObjectsResolverAtLoad() { plat::SetComClassResolver(&ClassObjectsCreate); }
};
const ClassObjectsResolverAtLoad kClassObjectsResolverAtLoad;

struct KeptTypeLibraries {
  std::mutex lock;
  std::vector<ITypeLib*> libraries;  // kept for the process
};

KeptTypeLibraries& TheKeptTypeLibraries() {
  static KeptTypeLibraries* kept = new KeptTypeLibraries;
  return *kept;
}

bool ClassObjectsSameLibrary(ITypeLib* lib, REFGUID libid, WORD major, WORD minor) {
  TLIBATTR* attr = nullptr;
  if (FAILED(lib->GetLibAttr(&attr))) return false;
  const bool same = attr->guid == libid && attr->wMajorVerNum == major && attr->wMinorVerNum == minor;
  lib->ReleaseTLibAttr(attr);
  return same;
}

// The class table's object for the class and context (SINGLEUSE: taken out of the table), with a reference.
IUnknown* ClassObjectsTableObject(REFCLSID rclsid, DWORD dwClsContext) {
  auto& table = TheClassTable();
  std::lock_guard<std::mutex> guard(table.lock);
  // The earliest matching registration wins, and one shared context bit is enough: an entry
  // registered with 5 (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER) matches a request for 4, as 5 &
  // 4 is 4.
  for (auto it = table.entries.begin(); it != table.entries.end(); ++it)
    if (it->clsid == rclsid && (it->context & dwClsContext)) {
      IUnknown* object = it->object;
      if (it->flags == REGCLS_SINGLEUSE) table.entries.erase(it);  // the table's reference goes to the caller
      else object->AddRef();
      return object;
    }
  return nullptr;
}

// Decimal, so 2 and 0 give "2.0"; registering, unregistering and loading build their key with it
// and must agree on the form.
std::u16string ClassObjectsVersion(WORD major, WORD minor) {
  const std::string text = std::to_string(major) + "." + std::to_string(minor);
  return std::u16string(text.begin(), text.end());
}

}  // namespace

HRESULT remote::LocalServerClassObject(REFCLSID clsid, IClassFactory** factory) {
  *factory = nullptr;
  IUnknown* object = ClassObjectsTableObject(clsid, CLSCTX_LOCAL_SERVER);
  if (!object) return REGDB_E_CLASSNOTREG;
  const HRESULT hr = object->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(factory));
  object->Release();
  return hr;
}

}  // namespace plat::com

using plat::com::ClassRegistry;

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags, LPDWORD lpdwRegister) {
  if (!lpdwRegister || !pUnk) return E_INVALIDARG;
  *lpdwRegister = 0;
  auto& table = plat::com::TheClassTable();
  {
    // The cookie is taken and the entry added under one lock, so that two threads cannot get the
    // same cookie.
    std::lock_guard<std::mutex> guard(table.lock);
    pUnk->AddRef();
    const DWORD cookie = table.nextCookie++;
    table.entries.push_back({rclsid, pUnk, dwClsContext, flags, cookie});
    *lpdwRegister = cookie;
  }
  // Other processes of the user's reach it through the process's socket.
  if (dwClsContext & CLSCTX_LOCAL_SERVER) plat::com::remote::PublishLocalServerClass(rclsid);
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
  IUnknown* object = nullptr;
  CLSID clsid = GUID_NULL;
  DWORD context = 0;
  {
    auto& table = plat::com::TheClassTable();
    std::lock_guard<std::mutex> guard(table.lock);
    for (auto it = table.entries.begin(); it != table.entries.end(); ++it)
      if (it->cookie == dwRegister) {
        object = it->object;
        clsid = it->clsid;
        context = it->context;
        table.entries.erase(it);
        break;
      }
  }
  if (!object) return CO_E_OBJNOTREG;
  if (context & CLSCTX_LOCAL_SERVER) plat::com::remote::WithdrawLocalServerClass(clsid);
  // Released only after the lock is gone: the object's destructor may call back into the class
  // table, and the mutex is not recursive.
  object->Release();
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  IUnknown* object = plat::com::ClassObjectsTableObject(rclsid, dwClsContext);
  if (object) {
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  ClassRegistry registry;
  registry.Load();
  if (!registry.KeyExists(u"CLSID\\" + plat::com::ClassObjectsGuidText(rclsid))) return REGDB_E_CLASSNOTREG;
  // Named, but its server does not run here (starting a server is not done from here).
  return CO_E_SERVER_EXEC_FAILURE;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (!pclsid) return E_INVALIDARG;
  *pclsid = GUID_NULL;
  if (!lpsz) return CO_E_CLASSSTRING;
  const std::u16string text(lpsz);
  // 38 is 32 hex digits, 4 hyphens and 2 braces; with the hyphens fixed at 9, 14, 19 and 24, the
  // loop fills digits exactly.
  if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return CO_E_CLASSSTRING;
  BYTE digits[32];
  size_t n = 0;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    const char16_t c = text[i];
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (c != u'-') return CO_E_CLASSSTRING;
      continue;
    }
    if (c >= u'0' && c <= u'9') digits[n++] = BYTE(c - u'0');
    else if (c >= u'a' && c <= u'f') digits[n++] = BYTE(c - u'a' + 10);
    else if (c >= u'A' && c <= u'F') digits[n++] = BYTE(c - u'A' + 10);
    else return CO_E_CLASSSTRING;
  }
  // Reads count hex digits from at, the first one highest: 0,0,0,2,0,4,0,0 at 0 gives 0x00020400
  // for Data1.
  auto field = [&](size_t at, size_t count) {
    unsigned long long v = 0;
    for (size_t i = 0; i < count; ++i) v = v * 16 + digits[at + i];
    return v;
  };
  GUID g;
  g.Data1 = DWORD(field(0, 8));
  g.Data2 = WORD(field(8, 4));
  g.Data3 = WORD(field(12, 4));
  // The last 16 digits are taken in pairs, in the order written: b = 1 reads digits 18 and 19.
  for (int b = 0; b < 8; ++b) g.Data4[b] = BYTE(field(16 + 2 * size_t(b), 2));
  *pclsid = g;
  return S_OK;
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
  if (!lpszProgID || !lpclsid) return E_INVALIDARG;
  *lpclsid = GUID_NULL;
  const std::u16string progId(lpszProgID);
  // A backslash would lead the lookup below into a deeper key than a ProgID names.
  if (progId.empty() || progId.find(u'\\') != std::u16string::npos) return CO_E_CLASSSTRING;
  ClassRegistry registry;
  registry.Load();
  std::u16string text;
  // A ProgID key with a CLSID value settles the result: if its text is not a class id, the scan
  // below is not tried.
  if (registry.GetValue(progId + u"\\CLSID", u"", &text)) return SUCCEEDED(CLSIDFromString(text.c_str(), lpclsid)) ? S_OK : CO_E_CLASSSTRING;
  // The classes that name the ProgID under their own key.
  for (const std::u16string& clsid : registry.SubKeys(u"CLSID")) {
    for (const char16_t* kind : {u"ProgID", u"VersionIndependentProgID"}) {
      std::u16string named;
      if (registry.GetValue(u"CLSID\\" + clsid + u"\\" + kind, u"", &named) &&
          CString(named.c_str()).CompareNoCase(progId.c_str()) == 0 && SUCCEEDED(CLSIDFromString(clsid.c_str(), lpclsid)))
        return S_OK;
    }
  }
  return CO_E_CLASSSTRING;
}

HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
  if (!ptlib || !szFullPath) return E_INVALIDARG;
  TLIBATTR* attr = nullptr;
  HRESULT hr = ptlib->GetLibAttr(&attr);
  if (FAILED(hr)) return hr;
  // Copied, because the attributes belong to the library and are given back at once, while the
  // GUID and version are needed to the end.
  const TLIBATTR a = *attr;
  ptlib->ReleaseTLibAttr(attr);
  BSTR help = nullptr;
  ptlib->GetDocumentation(-1, nullptr, &help, nullptr, nullptr);
  const std::u16string libid = plat::com::ClassObjectsGuidText(a.guid);
  const std::u16string key = u"TypeLib\\" + libid + u"\\" + plat::com::ClassObjectsVersion(a.wMajorVerNum, a.wMinorVerNum);
  ClassRegistry registry;
  registry.Load();
  // Clears what an earlier registration of the same version left, so that no stale value or subkey
  // stays.
  registry.DeleteKey(key);
  registry.SetValue(key, u"", std::u16string(help ? help : u"", SysStringLen(help)));
  SysFreeString(help);
  registry.SetValue(key + u"\\0\\linux64", u"", szFullPath);
  registry.SetValue(key + u"\\FLAGS", u"", u"0");
  registry.SetValue(key + u"\\HELPDIR", u"", szHelpDir ? szHelpDir : u"");
  for (UINT i = 0; i < ptlib->GetTypeInfoCount(); ++i) {
    TYPEKIND kind;
    // Only dispatch interfaces get an Interface key; an entry whose kind, info or attributes
    // cannot be read is passed over and the rest still registers.
    if (FAILED(ptlib->GetTypeInfoType(i, &kind)) || kind != TKIND_DISPATCH) continue;
    _com_ptr_t<ITypeInfo> info;
    if (FAILED(ptlib->GetTypeInfo(i, &info))) continue;
    TYPEATTR* t = nullptr;
    if (FAILED(info->GetTypeAttr(&t))) continue;
    const std::u16string iface = u"Interface\\" + plat::com::ClassObjectsGuidText(t->guid);
    info->ReleaseTypeAttr(t);
    BSTR name = nullptr;
    info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    registry.DeleteKey(iface);
    registry.SetValue(iface, u"", std::u16string(name ? name : u"", SysStringLen(name)));
    SysFreeString(name);
    registry.SetValue(iface + u"\\TypeLib", u"", libid);
    registry.SetValue(iface + u"\\TypeLib", u"Version", plat::com::ClassObjectsVersion(a.wMajorVerNum, a.wMinorVerNum));
  }
  return registry.Save();
}

HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID, SYSKIND) {
  const std::u16string libid = plat::com::ClassObjectsGuidText(libID);
  const std::u16string key = u"TypeLib\\" + libid + u"\\" + plat::com::ClassObjectsVersion(wVerMajor, wVerMinor);
  ClassRegistry registry;
  registry.Load();
  if (!registry.KeyExists(key)) return TYPE_E_REGISTRYACCESS;
  registry.DeleteKey(key);
  // The library's own key goes only with its last version: with 1.0 and 2.0 registered, removing
  // 1.0 leaves it in place.
  if (!registry.HasSubKeys(u"TypeLib\\" + libid)) registry.DeleteKey(u"TypeLib\\" + libid);
  // SubKeys returns a copy of the names, so deleting keys inside the loop does not disturb it.
  for (const std::u16string& iid : registry.SubKeys(u"Interface")) {
    std::u16string named;
    if (registry.GetValue(u"Interface\\" + iid + u"\\TypeLib", u"", &named) &&
        CString(named.c_str()).CompareNoCase(libid.c_str()) == 0)
      registry.DeleteKey(u"Interface\\" + iid);
  }
  return registry.Save();
}

HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID, ITypeLib** pptlib) {
  if (!pptlib) return E_INVALIDARG;
  *pptlib = nullptr;
  ClassRegistry registry;
  registry.Load();
  const std::u16string key =
      u"TypeLib\\" + plat::com::ClassObjectsGuidText(rguid) + u"\\" + plat::com::ClassObjectsVersion(wVerMajor, wVerMinor);
  // The registry only permits the load; the library itself comes from the kept list or from a
  // module's TYPELIB resource, not from the registered path.
  if (!registry.KeyExists(key)) return TYPE_E_LIBNOTREGISTERED;
  auto& kept = plat::com::TheKeptTypeLibraries();
  // Held across the load too, so that two threads asking for the same library do not both load and
  // keep it.
  std::lock_guard<std::mutex> guard(kept.lock);
  for (ITypeLib* lib : kept.libraries)
    if (plat::com::ClassObjectsSameLibrary(lib, rguid, wVerMajor, wVerMinor)) {
      lib->AddRef();
      *pptlib = lib;
      return S_OK;
    }
  for (HMODULE module : plat::ModulesWithResource(u"TYPELIB")) {
    ITypeLib* lib = nullptr;
    if (FAILED(plat::com::LoadTypeLibFromModule(module, &lib))) continue;
    if (!plat::com::ClassObjectsSameLibrary(lib, rguid, wVerMajor, wVerMinor)) {
      lib->Release();
      continue;
    }
    kept.libraries.push_back(lib);
    // The list keeps the reference from the load; this one is the caller's.
    lib->AddRef();
    *pptlib = lib;
    return S_OK;
  }
  return TYPE_E_CANTLOADLIBRARY;
}
