// The image cache's diagnosis: why a drive or a source picture cannot be
// read, told to the administrator through the service's system messages and
// through the log. It runs at Start (loader list, off-line drives) and after
// both loads of a source failed; it never changes what the cache makes.
#include <set>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXCriticalSection.h"
#include "base/VXFileSystem.h"
#include "base/VXStringHelper.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPIFileFormat.h"
#include "plugincore/VXPlugInManager.h"
#include "webservices/imagecache/RKWSImageCache.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/RKWSClientPaths.h"
#include "win32/FileApi.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace {

constexpr DWORD kDiagnosisEngineOk = 10001;
// For administrators only, a warning.
constexpr DWORD kDiagnosisMessageFlags =
    COrvidaWebServices::SSystemMessage::eAdminOnly | COrvidaWebServices::SSystemMessage::eWarning;
constexpr UINT kMaxDiagnosisMessages = 10;

bool ReportsOfflineResources(const COrvidaWebServices::SSettings& settings) {
  return (settings.Flags & COrvidaWebServices::SSettings::eFlagReportOfflineResources) != 0;
}

// "<step> (<code> <text>)." from the loader's last error.
CString LoaderFailure(const char16_t* step, VXPIFileFormat* loader) {
  LONG code = 0;
  const CString text = loader->LastErrorText(code);
  CString line;
  line.Format(u"WIC-DIAG: %s (%X %s).", step, static_cast<unsigned>(code), text.GetString());
  return line;
}

}  // namespace

void CRKWSImageCache::CheckOfflineDrives() {
  CTZLLogfile* log = Owner->LogFile();
  CTZLogfileMethodTracker tracker(log, 50, u"CRKWSImageCache::CheckOfflineDrives", __LINE__, RK_SOURCE_FILE);
  try {
    CRKEngine5* engine = Owner->Engine();
    std::vector<UINT> folders;
    engine->GetTopFolders(folders, static_cast<LPCWSTR>(nullptr), static_cast<ULONG>(0));
    std::set<CString> offline;  // each drive and medium once, sorted
    for (UINT id : folders) {
      CRKFolder5 folder;
      if (engine->GetFolder(id, &folder) != kDiagnosisEngineOk) continue;
      const CString path(folder.URI().WindowsPath().c_str());
      const CString serial = VXFileSystem::FormatVolumeSerialNumber(folder.MediaSerialDW());
      if (engine->FileSystem() && engine->FileSystem()->DirectoryOnline(path, serial)) continue;
      CString medium;
      medium.Format(u"%s (%s)", CString(folder.URI().Server().c_str()).GetString(), serial.GetString());
      offline.insert(medium);
    }
    if (!ReportsOfflineResources(Owner->Settings())) return;
    for (const CString& medium : offline) {
      CString text;
      // A drive letter: a service does not see the mappings of a logged-on user.
      if (medium.Find(u':') >= 0)
        text.Format(u"Drive/Media off-line: '%s'. Note: drive mappings cannot be used in Windows services.",
                    medium.GetString());
      else
        text.Format(u"Drive/Media off-line: '%s'", medium.GetString());
      Owner->AddSystemMessage(COrvidaWebServices::SSystemMessage(u"drive.unavailable", text, kDiagnosisMessageFlags),
                              false);
    }
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

bool CRKWSImageCache::EnumerateLoaders() {
  CTZLLogfile* log = Owner->LogFile();
  CTZLogfileMethodTracker tracker(log, 50, u"CRKWSImageCache::EnumerateLoaders", __LINE__, RK_SOURCE_FILE);
  m_loaderExtensions.clear();
  try {
    VXPlugInManager* plugIns = Owner->Engine()->PlugInManager();
    if (!plugIns) {
      if (log) log->AddWarning(u"RKWS Cache image loaders: no plug-in manager", 0, __LINE__, RK_SOURCE_FILE);
      return false;
    }
    std::vector<CString> extensions;
    plugIns->GetExtensionList(extensions, false);
    CString list;
    for (CString extension : extensions) {
      extension.MakeUpper();
      if (extension.IsEmpty()) continue;
      if (extension[0] != u'.') extension.Insert(0, u'.');
      if (!m_loaderExtensions.insert(extension).second) continue;
      if (!list.IsEmpty()) list += u",";
      list += extension;
    }
    if (log) {
      log->AddFormat(u"RKWS Cache image loaders: %lu extensions", 2, __LINE__, RK_SOURCE_FILE,
                     static_cast<ULONG>(m_loaderExtensions.size()));
      log->AddFormat(u"RKWS Cache image loaders for extensions '%s'", 10, __LINE__, RK_SOURCE_FILE,
                     list.IsEmpty() ? CString(u"none") : list);
    }
    return true;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

bool CRKWSImageCache::DiagnoseFile(const CString& path) {
  CTZLLogfile* log = Owner->LogFile();
  CTZLogfileMethodTracker tracker(log, 50, u"CRKWSImageCache::DiagnoseFile", __LINE__, RK_SOURCE_FILE);
  try {
    HANDLE file = ::CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (log) {
        CString text;
        text.Format(u"DIAG: Cannot access file %s: %lu", path.GetString(), static_cast<ULONG>(error));
        log->AddWarning(text, 0, __LINE__, RK_SOURCE_FILE);
      }
      CString folder = VXFileSystem::GetPathFromFileName(path);
      CString key = folder;
      key.MakeLower();
      bool raise = false;
      {
        VXCriticalSectionLock lock(&m_diagnosisLock);
        if (!m_reportedFolders.insert(key).second) return true;
        if (m_diagnosisMessages >= kMaxDiagnosisMessages) return true;
        ++m_diagnosisMessages;
        raise = ReportsOfflineResources(Owner->Settings());
      }
      if (raise) {
        CString text;
        text.Format(
            u"Cannot access one or more files in the folder '%s' ('%s') [Error %lu] while creating a cache image. "
            u"Tip: If this is a drive mapping to a remote server or a NAS, use an UNC path "
            u"(\\\\server\\share\\folder...) instead.",
            rkws::ClientPath(folder.view()).GetString(),
            rkws::ClientPath(VXFileSystem::GetNameExtFromFileName(path).view()).GetString(), static_cast<ULONG>(error));
        Owner->AddSystemMessage(COrvidaWebServices::SSystemMessage(u"file.permissions", text, kDiagnosisMessageFlags),
                                false);
      }
      return true;
    }
    ::CloseHandle(file);

    CString extension = VXFileSystem::GetExtFromFileName(path);
    extension.MakeUpper();
    if (m_loaderExtensions.count(extension) == 0) return true;  // no loader claims it
    CString error;
    if (DecodeDiagnosis(path, error)) return true;
    {
      VXCriticalSectionLock lock(&m_diagnosisLock);
      if (m_diagnosisMessages >= kMaxDiagnosisMessages) return true;
      ++m_diagnosisMessages;
    }
    CString text;
    text.Format(u"'%s' while processing '%s'.", error.GetString(), rkws::ClientPath(path.view()).GetString());
    Owner->AddSystemMessage(COrvidaWebServices::SSystemMessage(u"file.wic-codec-error", text, kDiagnosisMessageFlags),
                            false);
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return true;
}

bool CRKWSImageCache::DecodeDiagnosis(const CString& path, CString& error) {
  CTZLLogfile* log = Owner->LogFile();
  CTZLogfileMethodTracker tracker(log, 50, u"CRKWSImageCache::DecodeDiagnosis", __LINE__, RK_SOURCE_FILE);
  try {
    const ULONGLONG start = ::GetTickCount64();
    if (log) log->AddFormat(u"WIC-DIAG: Running a diagnosis for file %s", 10, __LINE__, RK_SOURCE_FILE, path);
    auto fail = [&](const CString& line) {
      if (log) log->AddWarning(line, 0, __LINE__, RK_SOURCE_FILE);
      error = line;
      return false;
    };
    VXPlugInManager* plugIns = Owner->Engine()->PlugInManager();
    VXPIFileFormat* loader = plugIns ? plugIns->GetPlugInForFile(path) : nullptr;
    if (!loader) return fail(u"WIC-DIAG: No loader found for the file.");
    if (!loader->OpenFile(path)) return fail(LoaderFailure(u"OpenFile failed", loader));
    loader->CloseFile();

    // One load per kind of picture the cache may take: the full one, a
    // reduced one (the embedded preview where the format has one) and a
    // thumbnail-sized one, which does not count.
    struct SStep {
      bool quick;
      LONG box;
      const char16_t* failed;
      const char16_t* extracted;
      bool counts;
    } const steps[] = {
        {false, 0, u"GetSize failed for full-res image", u"WIC-DIAG: Full-size extracted with (%lu %lu).", true},
        {true, 0, u"GetPreview failed", u"WIC-DIAG: Preview extracted with (%lu %lu).", true},
        {true, 256, u"GetThumbnail failed", u"WIC-DIAG: Thumbnail extracted with (%lu %lu).", false},
    };
    bool extracted = false;
    CString firstFailure;
    for (const SStep& step : steps) {
      VXPIP image(log);
      VXPIFileFormat::SLoadInfo info;
      info.BoxWidth = info.BoxHeight = step.box;
      info.LowRes = step.quick;
      if (loader->LoadFile(path, &image, &info, step.quick) && image.HasImage()) {
        if (log)
          log->AddFormat(step.extracted, 10, __LINE__, RK_SOURCE_FILE, static_cast<ULONG>(image.Width()),
                         static_cast<ULONG>(image.Height()));
        extracted = extracted || step.counts;
      } else {
        const CString line = LoaderFailure(step.failed, loader);
        if (log) log->AddWarning(line, 0, __LINE__, RK_SOURCE_FILE);
        if (firstFailure.IsEmpty()) firstFailure = line;
      }
    }
    if (!extracted) {
      // The failing step's line first: it says where decoding broke.
      error =
          firstFailure.IsEmpty() ? CString(u"WIC-DIAG: Unable to extract a preview or full-size image.") : firstFailure;
      if (log)
        log->AddWarning(u"WIC-DIAG: Unable to extract a preview or full-size image.", 0, __LINE__, RK_SOURCE_FILE);
    }
    if (log)
      log->AddFormat(u"WIC-DIAG: Duration: %lums", 10, __LINE__, RK_SOURCE_FILE,
                     static_cast<ULONG>(::GetTickCount64() - start));
    return extracted;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return true;
}
