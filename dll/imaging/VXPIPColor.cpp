// Colour management of pictures: the embedded profile, conversions, soft
// proofing, the built-in profiles, the display profiles of the monitors, the
// CMYK profile, profile files, and copying a profile between image files.
//
// The process-wide profile cache has one lock. It is tested and filled
// under that lock, and the monitor map and the default display profile are
// read under it too (callers get copies), since a monitor the cache does not
// know makes it fill again on any thread. The three built-in profiles are
// read once and never replaced, so the references the getters hand out stay
// valid while the cache fills again.
#include <atomic>
#include <cstddef>
#include <map>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXCriticalSection.h"
#include "base/VXFileSystem.h"
#include "gdi/Icm.h"
#include "gdi/WinGdi.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingColor.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIFModule.h"
#include "imaging/VXPIP.h"
#include "ui/Monitors.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/Resource.h"
#include "win32/ScopeExit.h"
#include "win32/WinApp.h"

namespace img = plat::img;

// The profiles the build made (VXPIFBuiltinProfiles.cpp in the build tree).
extern const unsigned char VXPIFBuiltinProfileSRGB[];
extern const std::size_t VXPIFBuiltinProfileSRGBSize;
extern const unsigned char VXPIFBuiltinProfileAdobeRGB[];
extern const std::size_t VXPIFBuiltinProfileAdobeRGBSize;
extern const unsigned char VXPIFBuiltinProfileProPhotoRGB[];
extern const std::size_t VXPIFBuiltinProfileProPhotoRGBSize;

namespace {

constexpr UINT kVXPIPColorAdobeRGB = 3002;
constexpr UINT kVXPIPColorSRGB = 3003;
constexpr UINT kVXPIPColorProPhoto = 3016;
constexpr const char16_t* kVXPIPColorResourceType = u"ICCPROFILE";

// The built-in profiles become this library's resources when it loads.
struct VXPIPColorResources {
  VXPIPColorResources() {
    const auto add = [](UINT id, const unsigned char* bytes, std::size_t size) {
      plat::RegisterResource(VXPIFModuleHandle(), id, kVXPIPColorResourceType, std::vector<BYTE>(bytes, bytes + size));
    };
    add(kVXPIPColorAdobeRGB, VXPIFBuiltinProfileAdobeRGB, VXPIFBuiltinProfileAdobeRGBSize);
    add(kVXPIPColorSRGB, VXPIFBuiltinProfileSRGB, VXPIFBuiltinProfileSRGBSize);
    add(kVXPIPColorProPhoto, VXPIFBuiltinProfileProPhotoRGB, VXPIFBuiltinProfileProPhotoRGBSize);
  }
};
const VXPIPColorResources kVXPIPColorResourcesAtLoad;

struct VXPIPColorCache {
  VXCriticalSection lock;
  bool loaded = false;                     // under the lock
  std::atomic<bool> builtinsLoaded{false};  // set once, after the three blobs
  VXBlob adobeRGB, sRGB, proPhoto;         // written once, before builtinsLoaded
  VXBlob defaultDisplay;                   // under the lock
  std::map<HMONITOR, VXBlob> monitors;     // under the lock
  CString cmykPath;                        // under the lock
};

// Never destroyed: threads may still ask for profiles while the process ends.
VXPIPColorCache& TheVXPIPColorCache() {
  static VXPIPColorCache* cache = new VXPIPColorCache;
  return *cache;
}

BOOL CALLBACK VXPIPColorCollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
  return TRUE;
}

bool VXPIPColorFileExists(const CString& path) {
  return !path.IsEmpty() && VXFileSystem::FileExistsStatic(path) && !VXFileSystem::DirectoryExistsStatic(path);
}

// The CMYK profile: "RSWOP.ICM" of the system colour folder, else of the
// folder "color\" beside this library, else none.
CString VXPIPColorFindCMYKProfile() {
  char16_t folder[260] = {};
  DWORD size = sizeof folder;  // 520 bytes
  if (GetColorDirectoryW(nullptr, folder, &size)) {
    const CString inSystem = CString(folder) + u"\\RSWOP.ICM";
    if (VXPIPColorFileExists(inSystem)) return inSystem;
  }
  const CString module = VXFileSystem::GetModuleFileFolder(VXPIFModuleHandle());
  if (!module.IsEmpty()) {
    const CString beside = module + u"color\\RSWOP.ICM";
    if (VXPIPColorFileExists(beside)) return beside;
  }
  return CString();
}

}  // namespace

// ---- the profile cache

void VXPIP::LoadICCProfiles() {
  VXPIPColorCache& cache = TheVXPIPColorCache();
  VXCriticalSectionLock guard(&cache.lock);
  if (cache.loaded) return;
  if (!cache.builtinsLoaded.load(std::memory_order_acquire)) {
    // A missing resource leaves its blob empty.
    cache.adobeRGB.LoadFromResource(VXPIFModuleHandle(), kVXPIPColorAdobeRGB, kVXPIPColorResourceType);
    cache.sRGB.LoadFromResource(VXPIFModuleHandle(), kVXPIPColorSRGB, kVXPIPColorResourceType);
    cache.proPhoto.LoadFromResource(VXPIFModuleHandle(), kVXPIPColorProPhoto, kVXPIPColorResourceType);
    cache.builtinsLoaded.store(true, std::memory_order_release);
  }
  VXBlob defaultDisplay;
  const CString defaultFile = GetDefaultDisplayProfileFileName();
  if (!defaultFile.IsEmpty()) LoadICCProfile(defaultFile.GetString(), defaultDisplay);
  std::map<HMONITOR, VXBlob> monitors;
  std::vector<HMONITOR> handles;
  EnumDisplayMonitors(nullptr, nullptr, &VXPIPColorCollectMonitor, reinterpret_cast<LPARAM>(&handles));
  for (HMONITOR monitor : handles) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, reinterpret_cast<LPMONITORINFO>(&info))) continue;
    HDC dc = CreateDCW(u"DISPLAY", info.szDevice, nullptr, nullptr);
    if (!dc) continue;
    const CString name = GetDisplayProfileNameForDevice(dc);
    DeleteDC(dc);
    VXBlob bytes;
    if (!name.IsEmpty() && LoadICCProfile(name.GetString(), bytes)) monitors.emplace(monitor, bytes);
  }
  cache.defaultDisplay = defaultDisplay;
  cache.monitors.swap(monitors);
  cache.cmykPath = VXPIPColorFindCMYKProfile();
  cache.loaded = true;
}

const VXBlob& VXPIP::GetsRGBProfile() {
  VXPIPColorCache& cache = TheVXPIPColorCache();
  if (!cache.builtinsLoaded.load(std::memory_order_acquire)) LoadICCProfiles();
  return cache.sRGB;
}

const VXBlob& VXPIP::GetAdobeRGBProfile() {
  VXPIPColorCache& cache = TheVXPIPColorCache();
  if (!cache.builtinsLoaded.load(std::memory_order_acquire)) LoadICCProfiles();
  return cache.adobeRGB;
}

const VXBlob& VXPIP::GetProPhotoProfile() {
  VXPIPColorCache& cache = TheVXPIPColorCache();
  if (!cache.builtinsLoaded.load(std::memory_order_acquire)) LoadICCProfiles();
  return cache.proPhoto;
}

CString VXPIP::CachedCMYKProfilePath() {
  VXPIPColorCache& cache = TheVXPIPColorCache();
  VXCriticalSectionLock guard(&cache.lock);
  LoadICCProfiles();
  return cache.cmykPath;
}

CString VXPIP::GetCachedCMYKProfilePathForTesting() { return CachedCMYKProfilePath(); }

void VXPIP::ReloadICCProfilesForTesting() {
  VXPIPColorCache& cache = TheVXPIPColorCache();
  VXCriticalSectionLock guard(&cache.lock);
  cache.loaded = false;
}

// ---- display profiles

CString VXPIP::GetDefaultDisplayProfileFileName() {
  try {
    // The user's choice in the application profile comes first.
    if (CWinApp* app = AfxGetApp()) {
      const CString chosen = app->GetProfileString(u"ColorManagement", u"Display", u"");
      if (VXPIPColorFileExists(chosen)) return chosen;
    }
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (!dc) return CString();
    const CString name = GetDisplayProfileNameForDevice(dc);
    DeleteDC(dc);
    return name;
  } catch (...) {
  }
  return CString();
}

CString VXPIP::GetDisplayProfileNameForDevice(HDC dc) {
  try {
    char16_t name[1024] = {};
    DWORD size = 1024;
    if (!GetICMProfileW(dc, &size, name)) return CString();
    return CString(name);
  } catch (...) {
  }
  return CString();
}

bool VXPIP::GetDisplayProfile(HMONITOR monitor, VXBlob& profile) {
  VXPIPColorCache& cache = TheVXPIPColorCache();
  VXCriticalSectionLock guard(&cache.lock);
  LoadICCProfiles();
  auto found = cache.monitors.find(monitor);
  if (found == cache.monitors.end()) {
    // Monitors may have changed since the cache was filled.
    cache.loaded = false;
    LoadICCProfiles();
    found = cache.monitors.find(monitor);
  }
  if (found != cache.monitors.end()) {
    profile = found->second;
    return true;
  }
  profile = cache.defaultDisplay;
  return false;
}

bool VXPIP::GetDisplayProfile(HWND window, VXBlob& profile) {
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  // An invalid window: the primary monitor.
  if (!monitor)
    for (const plat::ui::MonitorEntry& m : plat::ui::Monitors())
      if (m.primary) monitor = m.handle;
  return GetDisplayProfile(monitor, profile);
}

ULONG VXPIP::GetDisplayCount() {
  VXPIPColorCache& cache = TheVXPIPColorCache();
  VXCriticalSectionLock guard(&cache.lock);
  LoadICCProfiles();
  return ULONG(cache.monitors.size());
}

// ---- profile files

bool VXPIP::LoadICCProfile(const char16_t* file, VXBlob& profile) {
  profile.Clear();
  try {
    if (!file || !*file) return false;
    HANDLE handle = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    auto close = plat::MakeScopeExit([&] { CloseHandle(handle); });
    LARGE_INTEGER size{};
    // A profile's size is a 32-bit field of its header.
    if (!GetFileSizeEx(handle, &size) || size.QuadPart <= 0 || size.QuadPart > 0x7FFFFFFF) return false;
    std::vector<BYTE> bytes(size_t(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(handle, bytes.data(), DWORD(bytes.size()), &read, nullptr) || read != bytes.size()) return false;
    profile.Create(UINT(bytes.size()), bytes.data());
    return true;
  } catch (...) {
  }
  profile.Clear();
  return false;
}

bool VXPIP::GetImageICCProfileInfo(const char16_t* file, CString& name, VXBlob& profile) {
  name.Empty();
  profile.Clear();
  try {
    std::vector<BYTE> bytes;
    if (!file || img::GetFileICCProfile(CString(file), bytes, name) != 1) {
      LogWarning(u"VXPIP::GetImageICCProfileInfo failed with %s",
                 CString(u"no readable picture or profile: ") + (file ? file : u""), __LINE__);
      return false;
    }
    if (!bytes.empty() && !ToBlob(bytes, profile)) return false;
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  name.Empty();
  profile.Clear();
  return false;
}

bool VXPIP::CopyICCProfile(const char16_t* sourceFile, const char16_t* targetFile, int quality, double value,
                           bool flag) {
  try {
    CString name;
    VXBlob profile;
    if (!GetImageICCProfileInfo(sourceFile, name, profile)) return false;
    if (profile.Size() == 0) return true;
    if (!targetFile) return false;
    VXPIP target(m_pLog);
    // The target's pixels are written back as they lie in the file.
    target.EnableAutoRotate(false);
    if (!target.Load(CString(targetFile))) return false;
    target.EnableICCProfileSave(true);
    if (!target.SetICCProfile(profile)) return false;
    return target.Save(CString(targetFile), target.ImageInfo().m_nFormat, BYTE(target.BPP()), false, quality, value,
                       flag);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

void VXPIP::SetCMYKProfilePath(const char16_t* path) {
  if (m_nSession) img::SetCMYKProfilePath(CString(path ? path : u""));
}

// ---- the picture's profile and conversions

bool VXPIP::SetICCProfile(const VXBlob& profile) {
  if (!m_nSession || profile.Size() == 0) return false;
  try {
    if (img::SetICCProfile(m_nSession, profile.Buffer(), profile.Size()) != 1) {
      LogWarning(u"VXPIP::SetICCProfile failed with %s", __LINE__);
      return false;
    }
    m_ImageInfo.m_bHasICCProfile = img::HasICCProfile(m_nSession) == 1;
    CString description;
    if (m_ImageInfo.m_bHasICCProfile && img::GetICCProfileDescription(m_nSession, description) == 1)
      m_ImageInfo.m_strICCProfileName = description;
    else
      m_ImageInfo.m_strICCProfileName.Empty();
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::ApplyICCProfile(const VXBlob& profile, EProfileIntentType intent, bool assumeSRGB, bool flag) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPIP::ApplyICCProfile", __LINE__, RK_SOURCE_FILE);
  if (profile.Size() == 0) {
    SetLastError(eErrorArgument, u"the profile is empty");
    return false;
  }
  if (!NeedImage()) return false;
  try {
    ULONG flags = std::max(Width(), Height()) <= 200 ? img::kColorFlagsExact : img::kColorFlagsBest;
    // A default profile embedded here goes again when the conversion fails.
    bool assumed = false;
    if (img::HasICCProfile(m_nSession) != 1) {
      if (assumeSRGB && BPP() > 8 && SetICCProfile(GetsRGBProfile())) assumed = true;
      if (!assumed && m_ImageInfo.m_bOptionalColorSpace && BPP() > 8 && SetICCProfile(GetAdobeRGBProfile()))
        assumed = true;
      if (!assumed) {
        SetLastError(eErrorArgument, u"the picture has no ICC profile");
        return false;
      }
      if (flag) flags |= img::kColorFlagAssumedSource;
    }
    auto dropAssumed = plat::MakeScopeExit([&] {
      img::RemoveICCProfile(m_nSession);
      FillImageInfo(false, nullptr, 0, true);
    });
    if (!assumed) dropAssumed.Release();
    bool done = BPP() > 0 && img::ConvertWithFlags(m_nSession, profile.Buffer(), profile.Size(), intent, flags) == 1;
    if (!done) done = img::ConvertToProfile(m_nSession, profile.Buffer(), profile.Size(), intent) == 1;
    if (!done) {
      LogWarning(u"VXPIP::ApplyICCProfile failed with %s", __LINE__);
      SetLastError(eErrorArgument, nullptr);
      return false;
    }
    dropAssumed.Release();
    // The record names the profile now embedded (and a 16-bit grey picture
    // converted into an RGB profile has 48 bits).
    FillImageInfo(false, nullptr, 0, true);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::ApplyProofingProfile(const VXBlob& output, EProfileIntentType intent, const VXBlob& proofing,
                                 EProfileIntentType proofingIntent) {
  if (output.Size() == 0) {
    SetLastError(eErrorArgument, u"the output profile is empty");
    return false;
  }
  if (!NeedImage()) return false;
  try {
    if (img::ConvertProofing(m_nSession, output.Buffer(), output.Size(), intent, proofing.Buffer(), proofing.Size(),
                             proofingIntent) != 1) {
      LogWarning(u"VXPIP::ApplyProofingProfile failed with %s", __LINE__);
      SetLastError(eErrorArgument, nullptr);
      return false;
    }
    FillImageInfo(false, nullptr, 0, true);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::Convert2sRGB() {
  if (img::HasICCProfile(m_nSession) != 1) return true;
  const VXBlob& sRGB = GetsRGBProfile();
  if (sRGB.Size() == 0) return false;
  return ApplyICCProfile(sRGB, eProfileIntentPerceptual, true, false);
}
