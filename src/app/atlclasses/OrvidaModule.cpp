/*
 * Writes and removes the registry entries of the program's COM classes and type library, and
 * announces its class factories to COM at run time. One table of class names and resource ids
 * drives both registry directions, with the same replacements filled into each script. The
 * factories take a separate path: AddClassObject lists them, RegisterClassObjects announces the
 * list and RevokeClassObjects withdraws it, the cookie of an entry telling which state it is in.
 * Each of these loops stops at its first failure and keeps what was done before it.
 */
#include "src/app/atlclasses/OrvidaModule.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "com/ComError.h"
#include "com/TypeInfo.h"

namespace {

// The program's own path, as the class keys name it.
std::u16string OrvidaModuleProgramPath() {
  // With the error code passed in, an unreadable link gives an empty path instead of an exception.
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string text = ec ? std::string() : self.string();
  return std::u16string(text.begin(), text.end());
}

HRESULT OrvidaModuleLibraryId(GUID* libid) {
  _com_ptr_t<ITypeLib> lib;
  HRESULT hr = plat::com::LoadTypeLibFromModule(nullptr, &lib);
  if (FAILED(hr)) return hr;
  TLIBATTR* attr = nullptr;
  hr = lib->GetLibAttr(&attr);
  if (FAILED(hr)) return hr;
  *libid = attr->guid;
  // The attribute block belongs to the library and must go back to it, so the GUID is copied out
  // before this call.
  lib->ReleaseTLibAttr(attr);
  return S_OK;
}

}  // namespace

const std::vector<COrvidaModule::ClassScript>& COrvidaModule::ClassScripts() {
  static const std::vector<ClassScript> scripts = {
    {u"RKCollection", 311},
    {u"RKDictionary", 313},
    {u"Database", 316},
    {u"File", 317},
    {u"Files", 318},
    {u"RKImage", 319},
    {u"RKFolder", 321},
    {u"RKFolders", 322},
    {u"Category", 323},
    {u"Categories", 324},
    {u"Collection", 325},
    {u"Collections", 326},
    {u"FileHistory", 327},
    {u"FileHistoryEvent", 328},
    {u"DatabaseTransaction", 329},
    {u"Sorter", 330},
    {u"FileWindow", 331},
    {u"RKQueryResultItem", 332},
    {u"RKQueryResult", 333},
    {u"RKQuery", 334},
    {u"RKQueryResultGroup", 335},
    {u"RelationLink", 336},
    {u"RelationLinks", 337},
    {u"BuddyFile", 338},
    {u"BuddyFiles", 339},
    {u"RKStack", 340},
    {u"TagValues", 341},
    {u"TagValue", 342},
    {u"TagData", 343},
    {u"TagInfo", 344},
    {u"RKAttribute", 345},
    {u"RKAttributes", 346},
    {u"RKAttributeValue", 347},
    {u"RKAttributeSet", 348},
    {u"RKAttributeValues", 349},
    {u"RKAttributeItem", 350},
    {u"RKAttributeItems", 351},
    {u"RKAttributeSets", 352},
    {u"RKRegExp", 353},
    {u"ScriptSettings", 354},
    {u"ExecutionContext", 355},
    {u"ResourceFile", 356},
    {u"XMLWriter", 357},
    {u"RKProgressDialog", 358},
    {u"RKHTMLDialog", 359},
    {u"VarContext", 788},
    {u"RKSearchEngine", 789},
    {u"RKSearchEngineResultItem", 790},
    {u"RKSearchEngineResult", 791},
    {u"Application", 32512},
  };
  return scripts;
}

COrvidaModule& COrvidaModule::Instance() {
  // Created on the first call and never deleted, so no destructor runs at exit while COM may still
  // hold factories.
  static COrvidaModule* module = new COrvidaModule;  // lives as long as the program
  return *module;
}

std::vector<std::pair<std::u16string, std::u16string>> COrvidaModule::Replacements() const {
  const std::u16string path = OrvidaModuleProgramPath();
  // The registrar's quoting of the program's path, and the path itself.
  return {{u"MODULE", u"\"" + path + u"\""}, {u"MODULE_RAW", path}, {u"APPID", kAppID}};
}

// Neither RegisterServer nor UnregisterServer calls this; a caller runs it separately for the
// application id.
HRESULT COrvidaModule::UpdateRegistryAppId(bool bRegister) {
  return plat::com::UpdateRegistryFromResource(nullptr, kAppIDScript, bRegister, Replacements());
}

HRESULT COrvidaModule::RegisterServer() {
  const auto replacements = Replacements();
  for (const ClassScript& script : ClassScripts()) {
    const HRESULT hr = plat::com::UpdateRegistryFromResource(nullptr, script.id, true, replacements);
    if (FAILED(hr)) return hr;
  }
  _com_ptr_t<ITypeLib> lib;
  HRESULT hr = plat::com::LoadTypeLibFromModule(nullptr, &lib);
  if (FAILED(hr)) return hr;
  return RegisterTypeLib(lib, OrvidaModuleProgramPath().c_str(), nullptr);
}

HRESULT COrvidaModule::UnregisterServer() {
  const auto replacements = Replacements();
  for (const ClassScript& script : ClassScripts()) {
    const HRESULT hr = plat::com::UpdateRegistryFromResource(nullptr, script.id, false, replacements);
    if (FAILED(hr)) return hr;
  }
  GUID libid = GUID_NULL;
  HRESULT hr = OrvidaModuleLibraryId(&libid);
  if (FAILED(hr)) return hr;
  // The id alone does not name a registration: version 1.0, language 1033 and the 64-bit kind must
  // match too.
  hr = UnRegisterTypeLib(libid, 1, 0, 1033, SYS_WIN64);
  // A library already gone is what unregistering wants.
  return hr == TYPE_E_REGISTRYACCESS ? S_OK : hr;
}

void COrvidaModule::AddClassObject(REFCLSID clsid, IClassFactory* factory) {
  // The list keeps its own reference, so the factory outlives the caller's; cookie 0 marks it as
  // not yet announced.
  factory->AddRef();
  m_map.push_back({clsid, factory, 0});
}

HRESULT COrvidaModule::RegisterClassObjects() {
  for (ClassEntry& entry : m_map) {
    // Makes a repeated call harmless: if the second of three entries failed, the next call skips
    // the first and resumes at the second.
    if (entry.cookie != 0) continue;
    const HRESULT hr =
        CoRegisterClassObject(entry.clsid, entry.factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &entry.cookie);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT COrvidaModule::RevokeClassObjects() {
  for (ClassEntry& entry : m_map) {
    if (entry.cookie == 0) continue;
    const HRESULT hr = CoRevokeClassObject(entry.cookie);
    if (FAILED(hr)) return hr;
    // Cleared only after COM let go, so an entry that failed keeps its cookie and can be revoked
    // again.
    entry.cookie = 0;
  }
  return S_OK;
}

// The code comes first as bare hex digits, then the system's message in quotes: E_FAIL starts with
// 80004005.
CString COrvidaModule::FailureText(HRESULT hr) {
  CString text;
  text.Format(u"%x '%s'", static_cast<unsigned>(hr), _com_error(hr).ErrorMessage().GetString());
  return text;
}
