// The template list: its settings value, template files, and the changes
// to it. Application is in VXMDTemplateApply.cpp.
#include "engine/metabase/VXMDTemplateManager.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "sq/VXSettingsStore.h"
#include "win32/ScopeExit.h"
#include "win32/WinError.h"

namespace {

constexpr const char16_t* kMDTemplateSettingsKey = u"mdtemplates";
constexpr const char16_t* kMDTemplateFileMagic = u"MDTMPL";
constexpr WORD kMDTemplateListVersion = 1;
constexpr WORD kMDTemplateFileVersion = 1;

CString MDTemplateNewID() {
  CString id;
  VXGUID::GenerateGUID(id, false, false);
  return id;
}

// Reads the count and that many templates; the version word is read before.
void MDTemplateReadList(CRKEngine5* engine, CRKFile& file, VXMDTemplateManager::CTemplates& templates, bool freshIds) {
  UINT count = 0;
  file >> count;
  VXMDTemplate working;
  for (UINT n = 0; n < count; ++n) {
    working.Load(engine, file);
    if (freshIds) working.ID() = MDTemplateNewID();
    templates.push_back(working);
  }
}

void MDTemplateWriteList(CRKEngine5* engine, CRKFile& file, const VXMDTemplateManager::CTemplates& templates) {
  file << static_cast<UINT>(templates.size());
  for (const VXMDTemplate& tmpl : templates) tmpl.Store(engine, file);
}

// Ids compare exactly.
template <typename List>
auto MDTemplateFindByID(List& templates, const CString& id) {
  return std::find_if(templates.begin(), templates.end(), [&](const VXMDTemplate& held) { return held.ID() == id; });
}

}  // namespace

VXMDTemplateManager::VXMDTemplateManager(CRKEngine5* engine) : m_engine(engine) {}

VXMDTemplateManager::VXMDTemplateManager(const VXMDTemplateManager& other) : m_engine(other.m_engine) {
  VXCriticalSectionLock lock(&other.m_cs);
  m_templates = other.m_templates;
}

VXMDTemplateManager& VXMDTemplateManager::operator=(const VXMDTemplateManager& other) {
  if (this == &other) return *this;
  CTemplates copy;
  {
    VXCriticalSectionLock lock(&other.m_cs);
    copy = other.m_templates;
  }
  VXCriticalSectionLock lock(&m_cs);
  m_engine = other.m_engine;
  m_templates.swap(copy);
  return *this;
}

VXMDTemplateManager::~VXMDTemplateManager() { Close(); }

bool VXMDTemplateManager::Open() {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->Log() : nullptr, 0, u"VXMDTemplateManager::Open", __LINE__,
                                  RK_SOURCE_FILE);
  return rk::GuardedStep(m_engine ? m_engine->Log() : nullptr, __LINE__, [&] {
    Close();
    Load();
    return true;
  });
}

bool VXMDTemplateManager::Close() {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->Log() : nullptr, 0, u"VXMDTemplateManager::Close", __LINE__,
                                  RK_SOURCE_FILE);
  return rk::GuardedStep(m_engine ? m_engine->Log() : nullptr, __LINE__, [&] {
    CTemplates gone;
    {
      VXCriticalSectionLock lock(&m_cs);
      gone.swap(m_templates);
    }
    return true;
  });
}

bool VXMDTemplateManager::Load() {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMDTemplateManager::Load", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    // Read and parsed before the lock: the settings read is a database read.
    CTemplates loaded;
    VXSettingsStore* settings = m_engine ? m_engine->Settings() : nullptr;
    CRKMemFile file(false, 8192, 4096);
    if (settings && settings->GetFileU(kMDTemplateSettingsKey, &file)) {
      file.Rewind();
      WORD version = 0;
      file >> version;
      MDTemplateReadList(m_engine, file, loaded, false);
    }
    VXCriticalSectionLock lock(&m_cs);
    m_templates.swap(loaded);
    SortTemplates();
    return true;
  });
}

bool VXMDTemplateManager::Store(bool notify) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMDTemplateManager::Store", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    VXSettingsStore* settings = m_engine ? m_engine->Settings() : nullptr;
    if (!settings) return false;
    VXCriticalSectionLock storing(&m_storeCS);
    CRKMemFile file(false, 8192, 4096);
    {
      VXCriticalSectionLock lock(&m_cs);
      file << kMDTemplateListVersion;
      MDTemplateWriteList(m_engine, file, m_templates);
    }
    file.Rewind();
    const bool stored = settings->SetFileU(kMDTemplateSettingsKey, &file);
    if (notify) RaiseChanged();
    return stored;
  });
}

bool VXMDTemplateManager::Store(const CString& path, const CTemplates& templates) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMDTemplateManager::Store", __LINE__, RK_SOURCE_FILE);
  CString aside;
  // The file beside the target goes on every way out but the one that renamed it.
  auto dropAside = plat::MakeScopeExit([&] {
    if (!aside.IsEmpty()) CRKFile::DeleteFileW(aside.GetString(), false);
  });
  return rk::GuardedStep(log, __LINE__, [&] {
    if (!VXFileSystem::GetTempFileNameW(VXFileSystem::GetPathFromFileName(path), u"MDT", aside)) {
      aside.Empty();
      RKTHROW(RKERR_FILE_CREATE, ::GetLastError());
    }
    {
      CRKFile file;
      file.Create(aside.GetString(), false, 0, 0);
      file << CString(kMDTemplateFileMagic) << kMDTemplateFileVersion;
      file << static_cast<UINT>(templates.size());
      UINT written = 0;
      for (const VXMDTemplate& tmpl : templates) {
        tmpl.Store(m_engine, file);
        if (m_exportHook) m_exportHook(++written);
      }
      file.Close();
    }
    if (!CRKFile::RenameFile(aside.GetString(), path.GetString(), false)) RKTHROW(RKERR_FILE_WRITE, ::GetLastError());
    aside.Empty();
    return true;
  });
}

bool VXMDTemplateManager::Load(const CString& path, CTemplates& templates) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMDTemplateManager::Load", __LINE__, RK_SOURCE_FILE);
  templates.clear();
  return rk::GuardedStep(log, __LINE__, [&] {
    CRKFile file;
    if (!file.Open(path.GetString(), true, 0)) return false;
    CString magic;
    file >> magic;
    if (magic != kMDTemplateFileMagic) {
      file.Close();
      return false;
    }
    WORD version = 0;
    file >> version;
    CTemplates loaded;
    MDTemplateReadList(m_engine, file, loaded, true);
    file.Close();
    templates.swap(loaded);
    return true;
  });
}

bool VXMDTemplateManager::SetTemplate(VXMDTemplate& tmpl, bool store) {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->Log() : nullptr, 10, u"VXMDTemplateManager::SetTemplate",
                                  __LINE__, RK_SOURCE_FILE);
  {
    VXCriticalSectionLock lock(&m_cs);
    const auto named = std::find_if(m_templates.begin(), m_templates.end(),
                                    [&](const VXMDTemplate& held) { return held.Name() == tmpl.Name(); });
    if (named != m_templates.end()) {
      *named = tmpl;
    } else {
      if (tmpl.ID().IsEmpty()) tmpl.ID() = MDTemplateNewID();
      m_templates.push_back(tmpl);
    }
    SortTemplates();
  }
  const bool result = store ? Store(false) : true;
  RaiseChanged();
  return result;
}

bool VXMDTemplateManager::HasTemplate(const CString& id) const {
  VXCriticalSectionLock lock(&m_cs);
  return MDTemplateFindByID(m_templates, id) != m_templates.end();
}

bool VXMDTemplateManager::GetTemplate(const CString& id, CTemplates::iterator& position) {
  VXCriticalSectionLock lock(&m_cs);
  position = MDTemplateFindByID(m_templates, id);
  return position != m_templates.end();
}

bool VXMDTemplateManager::GetTemplate(const CString& id, VXMDTemplate& copy) const {
  VXCriticalSectionLock lock(&m_cs);
  const auto found = MDTemplateFindByID(m_templates, id);
  if (found == m_templates.end()) return false;
  copy = *found;
  return true;
}

bool VXMDTemplateManager::RemoveTemplateByName(const CString& name, bool store) {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->Log() : nullptr, 10,
                                  u"VXMDTemplateManager::RemoveTemplateByName", __LINE__, RK_SOURCE_FILE);
  return RemoveFirst([&](const VXMDTemplate& held) { return held.Name() == name; }, store);
}

bool VXMDTemplateManager::RemoveTemplateByID(const CString& id, bool store) {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->Log() : nullptr, 10, u"VXMDTemplateManager::RemoveTemplateByID",
                                  __LINE__, RK_SOURCE_FILE);
  return RemoveFirst([&](const VXMDTemplate& held) { return held.ID() == id; }, store);
}

bool VXMDTemplateManager::RemoveFirst(const std::function<bool(const VXMDTemplate&)>& match, bool store) {
  bool found = false;
  {
    VXCriticalSectionLock lock(&m_cs);
    const auto held = std::find_if(m_templates.begin(), m_templates.end(), match);
    found = held != m_templates.end();
    if (found) m_templates.erase(held);
  }
  const bool result = found && (store ? Store(false) : true);
  RaiseChanged();
  return result;
}

void VXMDTemplateManager::SortTemplates() {
  // std::list::sort is stable and keeps every position valid.
  m_templates.sort([](const VXMDTemplate& a, const VXMDTemplate& b) { return a < b; });
}

void VXMDTemplateManager::RaiseChanged() {
  if (m_engine) m_engine->EQAdd(kEventGroup, kEventChanged, 0, 0, nullptr, nullptr, 0);
}
