// The plug-in manager's lifecycle, its plug-in instances per thread and the
// check of which formats have an installed codec.
#include "plugincore/VXPlugInManager.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "imaging/VXPIP.h"
#include "win32/Module.h"
#include "win32/Shell.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

// Plug-in names come from the configuration and from every database's stored
// user formats: only a plain name may become part of a library path, so that
// no record can make the program load a library from elsewhere.
bool PlugInManagerIsPlainName(const CString& name) {
  if (name.IsEmpty()) return false;
  for (char16_t c : name.view()) {
    // Dots, colons and slashes are not plain, so a name such as "..\x" is refused and the built
    // path cannot leave the plug-in folder.
    const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

// The separator goes before every part but the first: "A" and "B" with "," give "A,B", and no
// parts give an empty text.
CString VXPlugInManager::JoinTexts(const std::vector<CString>& parts, const char16_t* separator) {
  CString out;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += separator;
    out += parts[k];
  }
  return out;
}

// "abc" and "ABC" on one thread share an instance, while one name on two threads gets two. Find,
// insert and erase in m_Instances all rest on this order.
bool VXPlugInManager::SPICacheKey::operator<(const SPICacheKey& other) const {
  const int byName = PlugInName.CompareNoCase(other.PlugInName);
  if (byName != 0) return byName < 0;
  return ThreadId < other.ThreadId;
}

VXPlugInManager::VXPlugInManager() = default;

VXPlugInManager::~VXPlugInManager() { Shutdown(); }

VXPlugInManager* VXPlugInManager::Instance() {
  static VXPlugInManager manager;
  return &manager;
}

void VXPlugInManager::LogWarningText(const CString& text, int level, int line) const {
  if (m_pLog) m_pLog->AddWarning(text.GetString(), level, line, RK_SOURCE_FILE);
}

// Call this only from inside a catch block, since it reports the exception being handled.
void VXPlugInManager::LogCurrentException(int line) const {
  if (m_pLog) m_pLog->AddCurrentException(line, RK_SOURCE_FILE);
}

// ---- lifecycle

bool VXPlugInManager::Startup(CTZLLogfile* log, const CString& folder, VXSettingsStore* settings) {
  // The log is replaced before the Shutdown below, so the release of a previous run is already
  // written to the new log.
  m_pLog = log;
  m_pSettings = settings;
  CTZLogfileMethodTracker tracker(m_pLog, 0, u"VXPlugInManager::Startup", __LINE__, RK_SOURCE_FILE);
  // These two flags tell the end of the function how far the work got when an exception cuts it
  // short.
  bool configurationRead = false;
  bool pastConfiguration = false;
  try {
    // On a restart this drops the old instances and maps before the folder changes; on the first
    // start it returns at once.
    Shutdown();
    m_MDOptions.clear();
    m_strFolder = folder;
    if (!m_strFolder.IsEmpty()) {
      const char16_t last = m_strFolder[m_strFolder.GetLength() - 1];
      // Later paths are made by plain joining, so the folder must end in a separator.
      if (last != u'\\' && last != u'/') m_strFolder += m_strFolder.Find(u'/') >= 0 ? u"/" : u"\\";
    }
    if (m_pLog) {
      m_pLog->AddFormat(u"  Loading plug-ins from folder '%s'", 2, __LINE__, RK_SOURCE_FILE, m_strFolder);
      // Only listed: no library is loaded before a thread needs one.
      VXFileSystem fileSystem(m_pLog);
      VXFSFolder found;
      CString pattern(u"*");
      pattern += kVXPIPlugInExtension;
      // The scan serves the log alone; if it fails, only the list of names is left out.
      if (fileSystem.ScanFolder(m_strFolder, 0, {pattern}, false, found)) {
        for (const auto& file : found.Files())
          m_pLog->AddFormat(u"        Plug-in: %s", 2, __LINE__, RK_SOURCE_FILE, file.FullName());
      }
    }
    CString path = m_strFolder + kVXPIConfigFileName;
    if (m_pLog) m_pLog->AddFormat(u"  Processing configuration file '%s'", 2, __LINE__, RK_SOURCE_FILE, path);
    VXPIConfig config;
    CString errorText;
    configurationRead = config.Load(path, m_Formats, m_Classes, m_MDOptions, errorText, true);
    pastConfiguration = true;
    if (configurationRead) {
      BuildExtensionMap();
      CheckWICStatus();
    } else if (m_pLog) {
      CString text;
      text.Format(u"Error while parsing the plug-in configuration file: '%s'", errorText.GetString());
      m_pLog->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
    }
    // Set even after an unreadable configuration, because Shutdown does nothing while this is
    // false and plug-in instances or icons may still be gathered.
    m_bStarted = true;
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  m_bStarted = true;
  // Reached only after an exception: true if the configuration had been read, as when
  // BuildExtensionMap throws, and false if Load itself threw.
  return pastConfiguration && configurationRead;
}

bool VXPlugInManager::Shutdown() {
  if (!m_bStarted) return true;
  CTZLogfileMethodTracker tracker(m_pLog, 0, u"VXPlugInManager::Shutdown", __LINE__, RK_SOURCE_FILE);
  if (m_pLog) {
    m_pLog->AddFormat(u"VXPlugInManager: plug-in instances for threads. %lu", 5, __LINE__, RK_SOURCE_FILE,
                      static_cast<ULONG>(m_Instances.size()));
  }
  m_JPEGs.clear();
  // With the map empty, GetPlugInForExtension finds nothing until the next Startup, so no new
  // instance is made by that way.
  m_ExtensionMap.clear();
  {
    CSingleLock lock(&m_Lock, TRUE);
    for (auto& entry : m_Instances) ReleaseInstance(entry.second);
    m_Instances.clear();
  }
  // Handles given out by GetIcon become invalid here, so no caller may keep one past Shutdown.
  for (auto& entry : m_Icons) DestroyIcon(entry.second);
  m_Icons.clear();
  m_bStarted = false;
  return true;
}

// The order matters: the instance's code lies in its library, so Terminate and delete must come
// before FreeLibrary. Exceptions end here, which lets the loops in Shutdown and SignOffThread go
// on to the next entry. Both pointers end as null, so a second call does nothing.
void VXPlugInManager::ReleaseInstance(SPIInstance& instance) {
  try {
    if (instance.Instance) {
      instance.Instance->Terminate();
      delete instance.Instance;
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  instance.Instance = nullptr;
  if (instance.Module) FreeLibrary(instance.Module);
  instance.Module = nullptr;
}

void VXPlugInManager::SignOffThread(DWORD threadId) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPlugInManager::SignOffThread", __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_Lock, TRUE);
  // Keys sort by name first, so one thread's entries are scattered and the whole map is walked.
  // Erase returns the following entry, which keeps the iterator valid.
  for (auto it = m_Instances.begin(); it != m_Instances.end();) {
    if (it->first.ThreadId != threadId) {
      ++it;
      continue;
    }
    ReleaseInstance(it->second);
    it = m_Instances.erase(it);
  }
}

// ---- plug-ins

VXPIFileFormat* VXPlugInManager::GetPlugInForFile(const CString& path) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPlugInManager::GetPlugInForFile", __LINE__, RK_SOURCE_FILE);
  return GetPlugInForExtension(VXFileSystem::GetExtFromFileName(path));
}

VXPIFileFormat* VXPlugInManager::GetPlugInForExtension(const CString& extension) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPlugInManager::GetPlugInForExtension", __LINE__, RK_SOURCE_FILE);
  const CString normalized = NormalizeExtension(extension);
  const auto found = m_ExtensionMap.find(normalized);
  if (found != m_ExtensionMap.end() && !found->second.empty()) {
    // Only the first plug-in name of the extension is tried; if it cannot be loaded, the code
    // falls through to the log line and null.
    if (VXPIFileFormat* plugIn = GetPlugIn({found->second.front(), GetCurrentThreadId()})) return plugIn;
  }
  if (m_pLog) {
    m_pLog->AddFormat(u"VXPIMgr: No plug-in for extension '%s'", 4, __LINE__, RK_SOURCE_FILE, normalized);
  }
  return nullptr;
}

// The lock is held through loading and Initialize, so two threads never load at the same time and
// a slow plug-in holds up the others. Callers put their own thread id in the key, as the instance
// is meant for that thread alone.
VXPIFileFormat* VXPlugInManager::GetPlugIn(const SPICacheKey& key) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPlugInManager::GetPlugIn", __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_Lock, TRUE);
  try {
    const auto cached = m_Instances.find(key);
    if (cached != m_Instances.end()) return cached->second.Instance;
    CString path;
    // Name "Abc" in folder "C:\P\" gives "C:\P\Abc5E" plus the extension. It is built before the
    // name check so that the warning can show it.
    path.Format(u"%s%s5E%s", m_strFolder.GetString(), key.PlugInName.GetString(), kVXPIPlugInExtension);
    // This has to precede LoadLibraryW, because loading already runs the library's own start code.
    // The refusal is logged with code 7b, the hexadecimal form of ERROR_INVALID_NAME.
    if (!PlugInManagerIsPlainName(key.PlugInName)) {
      CString text;
      text.Format(u"Load failed for plug-in %s (%x)", path.GetString(), static_cast<DWORD>(ERROR_INVALID_NAME));
      LogWarningText(text, 1, __LINE__);
      return nullptr;
    }
    if (m_pLog) m_pLog->AddFormat(u"Loading plug-in %s", 4, __LINE__, RK_SOURCE_FILE, path);
    HMODULE module = LoadLibraryW(path.GetString());
    if (!module) {
      CString text;
      text.Format(u"Load failed for plug-in %s (%x)", path.GetString(), GetLastError());
      LogWarningText(text, 1, __LINE__);
      return nullptr;
    }
    const auto create = reinterpret_cast<PVXPICreatePlugIn>(GetProcAddress(module, kVXPICreatePlugInExport));
    if (!create) {
      // No instance record owns the library yet, so it is freed by hand here.
      FreeLibrary(module);
      return nullptr;
    }
    // From here on the record owns both object and library, and ReleaseInstance cleans up either
    // failure, a null object included.
    SPIInstance instance{create(), path, module};
    if (!instance.Instance || !instance.Instance->Initialize(m_strFolder)) {
      LogWarningText(u"plug-in failed to create or initialize.", 1, __LINE__);
      // A plug-in whose Initialize returned false still gets its Terminate call, so Terminate must
      // cope with a half-prepared instance.
      ReleaseInstance(instance);
      return nullptr;
    }
    // Only a working instance is cached, so a failed load is tried again at the next request. The
    // map's copy is now the one that gets released; the local one just goes out of scope.
    m_Instances.emplace(key, instance);
    if (m_pLog) {
      m_pLog->AddFormat(u"VXPlugInManager: new instance for %s", 10, __LINE__, RK_SOURCE_FILE, key.PlugInName);
    }
    return instance.Instance;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return nullptr;
}

VXPIStageWindow* VXPlugInManager::GetStageWindow(UINT formatId, DWORD style, CWnd* parent, UINT controlId) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPlugInManager::GetStageWindow", __LINE__, RK_SOURCE_FILE);
  try {
    for (const auto& format : m_Formats) {
      // The first format with the id decides: if its plug-in is unavailable the answer is null,
      // and no later record is looked at.
      if (format.Id != formatId) continue;
      VXPIFileFormat* plugIn = GetPlugIn({format.PlugIn, GetCurrentThreadId()});
      return plugIn ? plugIn->GetStageWindow(format.Id, style, parent, controlId) : nullptr;
    }
  } catch (...) {
    // The plug-in's call is the last step: nothing was made that is ours to destroy.
    LogCurrentException(__LINE__);
  }
  return nullptr;
}

bool VXPlugInManager::ConvertCMPThumbnail(const BYTE* data, UINT length, VXPIP* image) {
  CTZLogfileMethodTracker tracker(m_pLog, 50, u"VXPlugInManager::ConvertCMPThumbnail", __LINE__, RK_SOURCE_FILE);
  try {
    VXPIFileFormat* plugIn = GetPlugInForExtension(u".CMP");
    if (!plugIn) return false;
    // Default load options; the plug-in fills the caller's image and its result is passed on
    // unchanged.
    VXPIFileFormat::SLoadInfo options;
    return plugIn->LoadData(data, length, image, &options);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

// ---- codecs

void VXPlugInManager::CheckWICStatus() {
  CTZLogfileMethodTracker tracker(m_pLog, 0, u"VXPlugInManager::CheckWICStatus", __LINE__, RK_SOURCE_FILE);
  try {
    // The installed codecs are the imaging SDK's: the extensions it reads.
    std::vector<CString> supported;
    VXPIP::GetSupportedFileExtensions(supported);
    std::set<CString> codecs;
    // The loop takes a copy because MakeUpper changes the text in place. The set compares exactly,
    // so the codecs' extensions must be in upper case before the lookup below.
    for (CString ext : supported) codecs.insert(ext.MakeUpper());
    if (m_pLog) {
      const std::vector<CString> joined(codecs.begin(), codecs.end());
      m_pLog->AddFormat(u"    WIC codecs installed for these formats: %s", 2, __LINE__, RK_SOURCE_FILE,
                        JoinTexts(joined, u";"));
    }
    std::vector<CString> missing, switchedOff;
    for (auto& format : m_Formats) {
      // A format switched off by configuration loses the flag even when a codec is installed, and
      // is logged apart from those that lack one.
      if (format.WIC == SVXPIConfigFormat::WICDisabled) {
        format.Flags &= ~static_cast<DWORD>(SVXPIConfigFormat::WICCodec);
        switchedOff.push_back(format.Tag);
        continue;
      }
      bool installed = false;
      // One matching extension is enough: a format with ".AAA" and ".BBB" counts as installed if
      // the codecs list only ".BBB".
      for (const auto& ext : format.Extensions) installed = installed || codecs.count(ext) > 0;
      if (installed) {
        format.Flags |= SVXPIConfigFormat::WICCodec;
      } else {
        // Clearing it explicitly keeps a flag set earlier from outliving its codec.
        format.Flags &= ~static_cast<DWORD>(SVXPIConfigFormat::WICCodec);
        missing.push_back(format.Tag);
      }
    }
    if (m_pLog) {
      m_pLog->AddFormat(u"    No codec for: %s", 2, __LINE__, RK_SOURCE_FILE, JoinTexts(missing, u","));
      m_pLog->AddFormat(u"    Not using codec for: %s", 2, __LINE__, RK_SOURCE_FILE,
                        JoinTexts(switchedOff, u","));
    }
  } catch (...) {
    // Swallowed so that Startup still succeeds; formats visited before the exception keep their
    // new flags, the rest their old ones.
    LogCurrentException(__LINE__);
  }
}
