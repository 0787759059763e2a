// CRKIEManager's presets (RKIEManager.h): each module's list in the settings
// store, read, ordered, replaced and checked against the favourites. The
// modules and panel items are in RKIEManagerModules.cpp, the runs in
// RKIEManagerRun.cpp.
#include <algorithm>
#include <memory>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKIEManager.h"

namespace {

constexpr UINT kIEPresetsStreamSize = 4096;

// The list's size and bytes equal the other's.
bool IEPresetsSameBytes(const CRKMemFile& a, const CRKMemFile& b) {
  const LONGLONG size = a.GetFileSize();
  if (size != b.GetFileSize()) return false;
  return size == 0 || std::equal(a.GetBuffer(), a.GetBuffer() + size, b.GetBuffer());
}

}  // namespace

void CRKIEManager::LogCurrentException(int line, const char16_t* file) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, file);
}

CString CRKIEManager::PresetsKey(const CString& moduleId) {
  CString key;
  key.Format(u"iemanager.presets.%s", moduleId.GetString());
  return key;
}

bool CRKIEManager::ReadStoredValue(const CString& key, CRKMemFile& file) {
  if (!VXSettingsStore::Instance()->GetFileU(key, &file)) return false;
  file.Rewind();
  return true;
}

// A record whose Load refuses it is left out; the data ending inside the
// list (the stream's exception) ends the reading with what came before.
void CRKIEManager::ReadPresets(CRKImportExport& module, CRKFile& file, PresetList& presets, bool& complete) {
  complete = true;
  WORD version = 0;
  UINT count = 0;
  try {
    file >> version >> count;
  } catch (const CRKException&) {
    complete = false;
    return;
  }
  for (UINT i = 0; i < count; ++i) {
    std::unique_ptr<SPreset> preset(module.CreatePreset());
    if (!preset) return;
    try {
      if (!preset->Load(&file)) continue;
    } catch (const CRKException&) {
      complete = false;
      return;
    }
    presets.push_back(preset.release());
  }
}

// One entry per damaged value, until it reads whole again (or is replaced).
void CRKIEManager::NoteDamagedPresets(const CString& moduleId, bool damaged) {
  if (!damaged) {
    m_damagedLogged.erase(moduleId);
    return;
  }
  if (!m_damagedLogged.insert(moduleId).second) return;
  CString text;
  text.Format(
      u"The presets stored under \"%s\" end inside a record: the presets before it are used, and the value "
      u"is not replaced until a caller means to replace it.",
      PresetsKey(moduleId).GetString());
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
}

bool CRKIEManager::GetPresets(const CString& moduleId, PresetList& presets) {
  DeletePresets(presets);
  const bool read = Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    CRKImportExport* module = FindModule(moduleId);
    if (!module) return false;
    CRKMemFile stored(false, kIEPresetsStreamSize, kIEPresetsStreamSize);
    bool complete = true;
    if (ReadStoredValue(PresetsKey(moduleId), stored)) ReadPresets(*module, stored, presets, complete);
    NoteDamagedPresets(moduleId, !complete);
    const bool hasDefault = std::any_of(presets.begin(), presets.end(), [&](const SPreset* preset) {
      return preset->strModule == moduleId && preset->strName.IsEmpty();
    });
    if (!hasDefault)
      if (SPreset* fresh = module->CreatePreset()) presets.push_back(fresh);
    std::stable_sort(presets.begin(), presets.end(), [](const SPreset* a, const SPreset* b) { return a->Less(*b); });
    return true;
  });
  if (!read) DeletePresets(presets);
  return read;
}

CRKImportExport::SPreset* CRKIEManager::GetPreset(const CString& moduleId, const CString& name) {
  PresetList presets;
  SPreset* found = nullptr;
  Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    if (!GetPresets(moduleId, presets)) return false;
    const auto it =
        std::find_if(presets.begin(), presets.end(), [&](const SPreset* preset) { return preset->strName == name; });
    if (it != presets.end()) found = (*it)->Clone();
    return found != nullptr;
  });
  DeletePresets(presets);
  return found;
}

bool CRKIEManager::SetPresets(const CString& moduleId, const PresetList& presets, bool replaceDamaged) {
  return Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    const CString key = PresetsKey(moduleId);
    CRKMemFile stored(false, kIEPresetsStreamSize, kIEPresetsStreamSize);
    const bool hasStored = ReadStoredValue(key, stored);
    // A list built from a damaged value lacks what could not be read.
    CRKImportExport* module = FindModule(moduleId);
    if (hasStored && module && !replaceDamaged) {
      PresetList check;
      bool complete = true;
      ReadPresets(*module, stored, check, complete);
      DeletePresets(check);
      if (!complete) {
        CString text;
        text.Format(
            u"The presets under \"%s\" are not stored: the stored value cannot be read in full, and "
            u"storing over it would lose the presets that could not be read.",
            key.GetString());
        if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
        return false;
      }
    }
    CRKMemFile fresh(false, kIEPresetsStreamSize, kIEPresetsStreamSize);
    fresh << kVersion << static_cast<UINT>(presets.size());
    for (const SPreset* preset : presets)
      if (!preset->Store(&fresh)) return false;
    if (hasStored && IEPresetsSameBytes(stored, fresh)) return true;
    if (!VXSettingsStore::Instance()->SetFileU(key, &fresh)) return false;
    NoteDamagedPresets(moduleId, false);
    ValidateFavorites(moduleId, presets);
    if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp()))
      app->DispatchAppEvent(SAppEvent(eAppEventImpExpPresetsStored, 0, 0), false);
    return true;
  });
}

bool CRKIEManager::StorePreset(const SPreset& preset) {
  PresetList presets;
  const bool stored = Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    if (!GetPresets(preset.strModule, presets)) return false;
    const auto it = std::find_if(presets.begin(), presets.end(),
                                 [&](const SPreset* kept) { return kept->strName == preset.strName; });
    std::unique_ptr<SPreset> copy(preset.Clone());
    if (it != presets.end()) {
      delete *it;
      *it = copy.release();
    } else {
      presets.push_back(copy.release());
    }
    return SetPresets(preset.strModule, presets);
  });
  DeletePresets(presets);
  return stored;
}

void CRKIEManager::DeletePresets(PresetList& presets) {
  try {
    for (SPreset*& preset : presets) {
      delete preset;
      preset = nullptr;
    }
  } catch (...) {
    LogCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  presets.clear();
}

void CRKIEManager::ValidateFavorites(const CString& moduleId, const PresetList& presets) {
  CRKEngine5* engine = m_pEngine;
  if (!engine || !engine->IsOpen()) return;
  const SPresetFavoriteCheck check{&moduleId, &presets};
  engine->ValidateFavoriteSets(&CRKIEManager::ValidatePresetFavorite, reinterpret_cast<DWORD_PTR>(&check));
}

// A preset favourite holds the module id and the preset name.
bool CRKIEManager::ValidatePresetFavorite(const CRKFavoriteSet* /*set*/, const CRKFavorite* favorite, DWORD_PTR value) {
  if (!favorite || favorite->Data().Type != CRKFavorite::eTypeImportExport) return true;
  const std::vector<CString>& texts = favorite->Data().Names;
  if (texts.size() != 2) return false;
  const auto* check = reinterpret_cast<const SPresetFavoriteCheck*>(value);
  if (!check || texts[0] != *check->moduleId) return true;
  return std::any_of(check->presets->begin(), check->presets->end(), [&](const SPreset* preset) {
    return preset->strModule == texts[0] && preset->strName == texts[1];
  });
}
