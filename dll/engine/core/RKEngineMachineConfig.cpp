// The portable configuration and its use: a database carried to another
// computer, or whose files now sit on another drive or under another folder,
// finds its folders again when it is opened there. Opening moves the folder
// records this computer's entries name before any background work starts;
// the entries stay, so they apply at every opening on that computer.
#include "engine/core/RKEngineMachineConfig.h"

#include <vector>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "sq/VXSettingsStore.h"
#include "win32/Afx.h"

namespace {

constexpr const char16_t* kMachineConfigSource = u"RKEngineMachineConfig";
constexpr const char16_t* kMachineConfigKey = u"config.portable";
constexpr WORD kMachineConfigVersion = 1;
constexpr UINT kMachineConfigFileSize = 4096;
constexpr UINT kMachineConfigPanicFailed = 200;
constexpr UINT kMachineConfigPanicReadOnly = 201;
constexpr int kMachineConfigInfo = 2;
constexpr int kMachineConfigWarning = 1;
// Every line the relocation logs begins so; its error list holds the texts without it.
constexpr const char16_t* kMachineConfigPrefix = u"    DB-PORTA: ";

// The exception of a guarded step, logged as the engine logs them.
void MachineConfigLogCurrent(CTZLLogfile* log, int line, const char16_t* source) {
  if (!log) return;
  try {
    throw;
  } catch (const CRKException& e) {
    log->AddError(&e, line, source);
  } catch (const CException& e) {
    log->AddError(&e, line, source);
  } catch (...) {
    log->AddError(u"...", line, source);
  }
}

// This computer's name as the configuration keys it.
CString MachineConfigComputer() {
  CString name = VXSettingsStore::GetMachineName();
  name.MakeUpper();
  return name;
}

}  // namespace

// ---- the configuration

CRKEngineMachineConfig::CRKEngineMachineConfig(CRKEngine5* engine) : m_engine(engine) {}

CRKEngineMachineConfig::CRKEngineMachineConfig(const CRKEngineMachineConfig& other) = default;

CRKEngineMachineConfig& CRKEngineMachineConfig::operator=(const CRKEngineMachineConfig& other) {
  if (this != &other) {
    m_engine = other.m_engine;
    m_machines = other.m_machines;
  }
  return *this;
}

CRKEngineMachineConfig::~CRKEngineMachineConfig() = default;

bool CRKEngineMachineConfig::Store(CRKFile* file) const {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 5, u"CRKEngineMachineConfig::Store", __LINE__, kMachineConfigSource);
  try {
    if (!file) return false;
    *file << kMachineConfigVersion << static_cast<DWORD>(m_machines.size());
    for (const auto& [name, entries] : m_machines) {
      *file << name << kMachineConfigVersion << static_cast<DWORD>(entries.size());
      for (const SEntry& entry : entries)
        *file << kMachineConfigVersion << static_cast<int>(entry.Kind) << entry.Source << entry.Target;
    }
    return true;
  } catch (...) {
    MachineConfigLogCurrent(log, __LINE__, kMachineConfigSource);
    return false;
  }
}

bool CRKEngineMachineConfig::Load(CRKFile* file) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 5, u"CRKEngineMachineConfig::Load", __LINE__, kMachineConfigSource);
  m_machines.clear();
  try {
    if (!file) return false;
    WORD version = 0;
    DWORD machines = 0;
    *file >> version >> machines;
    for (DWORD m = 0; m < machines; ++m) {
      CString name;
      DWORD count = 0;
      *file >> name >> version >> count;
      name.MakeUpper();
      // A list broken off by the stream's end is not taken in.
      EntryList entries;
      for (DWORD e = 0; e < count; ++e) {
        SEntry entry;
        int kind = 0;
        *file >> version >> kind >> entry.Source >> entry.Target;
        entry.Kind = kind;
        entries.push_back(std::move(entry));
      }
      m_machines.try_emplace(name, std::move(entries));
    }
    return true;
  } catch (...) {
    MachineConfigLogCurrent(log, __LINE__, kMachineConfigSource);
    return false;
  }
}

// ---- the engine's side

bool CRKEngine5::GetPortableConfig(CRKEngineMachineConfig* config) {
  try {
    if (!config || !m_settings || !m_settings->IsOpen()) return false;
    CRKMemFile file(false, kMachineConfigFileSize, kMachineConfigFileSize);
    if (!m_settings->GetFile(kMachineConfigKey, &file)) {
      // The older place, qualified with the computer's name, moves to the database's own.
      const CString machine = VXSettingsStore::GetMachineName();
      if (!m_settings->GetFile(kMachineConfigKey, &file, machine)) return false;
      if (!IsReadOnly()) {
        file.Rewind();
        if (m_settings->SetFile(kMachineConfigKey, &file)) m_settings->Delete(kMachineConfigKey, machine);
      }
    }
    file.Rewind();
    return config->Load(&file);
  } catch (...) {
    MachineConfigLogCurrent(&m_log, __LINE__, rk::kEngineSourceFile);
    return false;
  }
}

void CRKEngine5::SetPortableConfig(const CRKEngineMachineConfig* config) {
  try {
    if (!config || !m_settings || !m_settings->IsOpen()) return;
    CRKMemFile file(false, kMachineConfigFileSize, kMachineConfigFileSize);
    if (!config->Store(&file)) return;
    file.Rewind();
    m_settings->SetFile(kMachineConfigKey, &file);
  } catch (...) {
    MachineConfigLogCurrent(&m_log, __LINE__, rk::kEngineSourceFile);
  }
}

bool CRKEngine5::ProcessMachineConfig() {
  CTZLogfileMethodTracker tracker(&m_log, 0, u"CRKEngine5::ProcessMachineConfig", __LINE__, rk::kEngineSourceFile);
  const CString prefix(kMachineConfigPrefix);
  auto info = [&](const CString& text, int line) {
    m_log.AddInformal((prefix + text).GetString(), kMachineConfigInfo, line, rk::kEngineSourceFile);
  };
  auto warning = [&](const CString& text, int line) {
    m_log.AddWarning((prefix + text).GetString(), kMachineConfigWarning, line, rk::kEngineSourceFile);
  };
  auto error = [&](const CString& text, int line) {
    m_log.AddError((prefix + text).GetString(), line, rk::kEngineSourceFile);
  };
  try {
    m_portabilityErrors.clear();
    int errors = 0;
    CRKEngineMachineConfig config(this);
    if (!GetPortableConfig(&config)) return true;
    const auto machine = config.Machines().find(MachineConfigComputer());
    if (machine == config.Machines().end()) {
      info(u"Nothing to do.", __LINE__);
      return true;
    }
    if (IsReadOnly()) {
      info(u"Cannot process portability options. Database is read-only.", __LINE__);
      EnginePanic(VXEvent(SEventID{kEventPanic, kMachineConfigPanicReadOnly}, 0, 0, nullptr, nullptr, nullptr, 100, 0));
      return true;
    }
    const CRKEngineMachineConfig::EntryList& entries = machine->second;
    CString text;
    text.Format(u"Processing %lu auto-relocation entries.", static_cast<ULONG>(entries.size()));
    info(text, __LINE__);
    auto fail = [&](const CString& message) {
      m_portabilityErrors.push_back(message);
      ++errors;
    };

    for (const CRKEngineMachineConfig::SEntry& entry : entries) {
      text.Format(u"'%s' => '%s'", entry.Source.GetString(), entry.Target.GetString());
      info(text, __LINE__);
      VXFileSystem::SVolumeInfo volume;
      const bool volumeRead = m_fileSystem ? m_fileSystem->GetVolumeInfo(entry.Target, volume)
                                           : VXFileSystem::GetVolumeInfoStatic(entry.Target, volume);
      if (!volumeRead) {
        text.Format(u"Not relocating to %s. Could not read volume info. Disk/Folder does not exist or is inaccessible.",
                    entry.Target.GetString());
        warning(text, __LINE__);
        fail(text);
        continue;
      }
      const std::u16string volumeName = volume.m_strVolumeName.str();
      const ULONG serial = volume.m_dwSerialNumber;

      if (entry.Kind == CRKEngineMachineConfig::eEntryFolder) {
        const UINT folder = m_catalog->LookupFolder(CRKURI(entry.Source, true), CString(), CString());
        if (folder == 0) {
          text.Format(u"Relocation source %s not found in database.", entry.Source.GetString());
          warning(text, __LINE__);
          continue;
        }
        CRKFolder5 record;
        GetFolder(folder, &record);
        const CString former(record.URI().WindowsPath().c_str());
        const DWORD moved = MoveFolder(folder, CRKURI(entry.Target, true), volumeName, serial);
        if (moved != rk::kEngineSuccess) {
          text.Format(u"Relocation failed for %s with %lu", former.GetString(), static_cast<ULONG>(moved));
          error(text, __LINE__);
          fail(text);
        }
        continue;
      }

      std::vector<UINT> tops;
      GetTopFolders(tops, entry.Source.GetString(), static_cast<ULONG>(0));
      text.Format(u"%lu top-level folders found for drive %s", static_cast<ULONG>(tops.size()),
                  entry.Source.GetString());
      info(text, __LINE__);
      CString target = entry.Target;
      VXFileSystem::RemoveBackslash(target);
      for (UINT top : tops) {
        CRKFolder5 record;
        if (GetFolder(top, &record) != rk::kEngineSuccess) continue;
        const CString former(record.URI().WindowsPath().c_str());
        CString dir;
        VXFileSystem::FileSplit(former, nullptr, &dir, nullptr, nullptr);
        if (dir.IsEmpty() || dir[0] != u'\\') dir = u"\\" + dir;
        const CString place = target + dir;
        if (!VXFileSystem::DirectoryExistsStatic(place)) {
          text.Format(u"%s target folder not found or accessible. Relocation aborted.", place.GetString());
          error(text, __LINE__);
          fail(text);
          break;
        }
        const DWORD moved = MoveFolder(top, CRKURI(place, true), volumeName, serial);
        if (moved != rk::kEngineSuccess) {
          text.Format(u"Relocation failed for %s with %lu. Relocation aborted.", former.GetString(),
                      static_cast<ULONG>(moved));
          error(text, __LINE__);
          fail(text);
          break;
        }
      }
    }
    return errors == 0;
  } catch (...) {
    MachineConfigLogCurrent(&m_log, __LINE__, rk::kEngineSourceFile);
    return false;
  }
}
