// CRKIEManager's modules and the import/export panel's items (RKIEManager.h):
// making and deleting the modules, and the item list with its stored form.
// The presets are in RKIEManagerPresets.cpp, the runs in RKIEManagerRun.cpp.
#include <algorithm>
#include <utility>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKIEEMail.h"
#include "src/app/importexport/RKIEGroupsExport.h"
#include "src/app/importexport/RKIEGroupsImport.h"
#include "src/app/importexport/RKIEImageExport.h"
#include "src/app/importexport/RKIEPrinting.h"
#include "src/app/importexport/RKIEScripts.h"
#include "src/app/importexport/RKIETextExport.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/importexport/RKIEManagerWnd.h"
#include "ui/AfxWin.h"

namespace {

constexpr UINT kIEModulesStreamSize = 4096;

using IEModulesFactory = CRKIEManager::ModulesForTesting::Factory;

// A test's modules, made by Load in place of the built-in ones or after them.
IEModulesFactory& IEModulesTestFactory() {
  static IEModulesFactory factory;
  return factory;
}

bool& IEModulesTestWithBuiltIns() {
  static bool withBuiltIns = false;
  return withBuiltIns;
}

}  // namespace

CRKIEManager::ModulesForTesting::ModulesForTesting(Factory factory, bool withBuiltIns) {
  IEModulesTestFactory() = std::move(factory);
  IEModulesTestWithBuiltIns() = withBuiltIns;
}

CRKIEManager::ModulesForTesting::~ModulesForTesting() {
  IEModulesTestFactory() = nullptr;
  IEModulesTestWithBuiltIns() = false;
}

CRKIEManager::CRKIEManager() {
  if (const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) m_pEngine = app->GetEngine();
}

CRKIEManager::~CRKIEManager() {
  DestroyModules();
  Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    if (m_pWnd && m_pWnd->GetSafeHwnd()) m_pWnd->DestroyWindow();
    m_pWnd.reset();
    return true;
  });
}

void CRKIEManager::CreateWindowOnce() {
  if (m_pWnd) return;
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->GetSafeHwnd()) return;
  auto window = std::make_unique<CRKIEManagerWnd>(this);
  if (!window->Create(nullptr, u"", WS_CHILD | WS_DISABLED, CRect(0, 0, 0, 0), main, kWindowId, nullptr)) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog())
      log->AddError(u"The import/export manager's window could not be made; runs show no progress dialog.", __LINE__,
                    RK_SOURCE_FILE);
    return;
  }
  m_pWnd = std::move(window);
}

void CRKIEManager::AddModule(std::unique_ptr<CRKImportExport> module) {
  if (module && module->GetInfo()) m_modules.push_back(std::move(module));
}

void CRKIEManager::Load() {
  if (m_bExecuting) {
    m_bLoadPending = true;
    return;
  }
  m_bLoadPending = false;
  Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    DestroyModules();
    CreateWindowOnce();
    // The built-in modules (printing, e-mail, category import and export,
    // text and image export) and the script modules join here in that order
    // as they are written.
    const auto& factory = IEModulesTestFactory();
    if (!factory || IEModulesTestWithBuiltIns()) {
      AddModule(std::make_unique<CRKIEPrinting>());
      AddModule(std::make_unique<CRKIEEMail>());
      AddModule(std::make_unique<CRKIEGroupsImport>());
      AddModule(std::make_unique<CRKIEGroupsExport>());
      AddModule(std::make_unique<CRKIETextExport>());
      AddModule(std::make_unique<CRKIEImageExport>());
      if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp()))
        if (CRKScriptManager* scripts = app->GetScriptManager())
          for (const CRKScriptManager::PScriptInfo& script : scripts->Scripts())
            if (script && script->IsPlugIn()) AddModule(std::make_unique<CRKIEScripts>(script));
    }
    if (factory)
      for (auto& module : factory()) AddModule(std::move(module));
    return true;
  });
  LoadView();
}

void CRKIEManager::DestroyModules() {
  m_viewItems.clear();
  for (auto& module : m_modules)
    Guarded(__LINE__, RK_SOURCE_FILE, [&] {
      module.reset();
      return true;
    });
  m_modules.clear();
}

CRKImportExport* CRKIEManager::FindModule(const CString& moduleId) const {
  const auto it = std::find_if(m_modules.begin(), m_modules.end(),
                               [&](const auto& module) { return module->Info().id == moduleId; });
  return it != m_modules.end() ? it->get() : nullptr;
}

std::vector<CRKImportExport*> CRKIEManager::GetModules() const {
  std::vector<CRKImportExport*> modules;
  for (const auto& module : m_modules) modules.push_back(module.get());
  return modules;
}

// ---- the panel items

CRKIEManager::SViewItem CRKIEManager::NewViewItem(const CRKImportExport& module, const CString& preset) const {
  SViewItem item;
  VXGUID::GenerateGUID(item.id, false, false);
  item.module = module.Info().id;
  item.preset = preset;
  item.moduleName = module.Info().name;
  return item;
}

bool CRKIEManager::ViewItemLess(const SViewItem& a, const SViewItem& b) {
  if (a.module == b.module) return a.preset.Collate(b.preset) < 0;
  if (a.rank != b.rank) return a.rank < b.rank;
  return a.moduleName.Collate(b.moduleName) < 0;
}

// A stored item of a module's own or of a listed preset keeps its stored id
// (the panel's order map refers to it); one of a module that is gone (a
// deleted script) is dropped, so the next store forgets it.
void CRKIEManager::ReadView(CRKFile& file) {
  WORD version = 0;
  UINT count = 0;
  file >> version >> count;
  for (UINT i = 0; i < count; ++i) {
    SViewItem stored;
    file >> version >> stored.id >> stored.module >> stored.preset >> stored.reserved;
    const auto same = std::find_if(m_viewItems.begin(), m_viewItems.end(), [&](const SViewItem& item) {
      return item.module == stored.module && item.preset == stored.preset;
    });
    if (same != m_viewItems.end()) {
      same->id = stored.id;
      same->reserved = stored.reserved;
    } else if (const CRKImportExport* module = FindModule(stored.module)) {
      stored.moduleName = module->Info().name;
      m_viewItems.push_back(stored);
    }
  }
}

void CRKIEManager::LoadView() {
  m_viewItems.clear();
  Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    for (const auto& module : m_modules) m_viewItems.push_back(NewViewItem(*module, CString()));
    CRKMemFile stored(false, kIEModulesStreamSize, kIEModulesStreamSize);
    if (VXSettingsStore::Instance()->GetFileU(kViewKey, &stored)) {
      stored.Rewind();
      ReadView(stored);
    }
    return true;
  });
  std::stable_sort(m_viewItems.begin(), m_viewItems.end(), &CRKIEManager::ViewItemLess);
}

bool CRKIEManager::StoreView() {
  const bool stored = Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    CRKMemFile file(false, kIEModulesStreamSize, kIEModulesStreamSize);
    file << kVersion << static_cast<UINT>(m_viewItems.size());
    for (const SViewItem& item : m_viewItems)
      file << kVersion << item.id << item.module << item.preset << static_cast<UINT>(item.reserved);
    return VXSettingsStore::Instance()->SetFileU(kViewKey, &file);
  });
  // The panel reloads whatever the store answered.
  Guarded(__LINE__, RK_SOURCE_FILE, [] {
    if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp()))
      app->DispatchAppEvent(SAppEvent(eAppEventImpExpViewStored, 0, 0), false);
    return true;
  });
  return stored;
}

bool CRKIEManager::FindViewItem(const CString& itemId, SViewItem& item) const {
  const auto it =
      std::find_if(m_viewItems.begin(), m_viewItems.end(), [&](const SViewItem& kept) { return kept.id == itemId; });
  if (it == m_viewItems.end()) return false;
  item = *it;
  return true;
}

bool CRKIEManager::SetModulePresetItems(const CString& moduleId, const std::vector<CString>& presetNames) {
  const CRKImportExport* module = FindModule(moduleId);
  if (!module) return false;
  std::erase_if(m_viewItems, [&](const SViewItem& item) { return item.module == moduleId && !item.preset.IsEmpty(); });
  for (const CString& name : presetNames) m_viewItems.push_back(NewViewItem(*module, name));
  StoreView();
  return true;
}
