// The engine's file-format settings that the metadata driver reads: the
// metadata options per extension and the extensions derived from them.
#include <set>
#include <string>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMetabase.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"

bool CRKEngine5::GetMDOptions(const CString& extension, SVXPIMetadataInfo::SOptions& options) const {
  CString key = extension;
  key.MakeUpper();
  const auto found = m_mdOptions.find(key);
  if (found != m_mdOptions.end()) {
    options = found->second;
    return true;
  }
  if (!m_plugInManager) {
    options = SVXPIMetadataInfo::SOptions();
    return false;
  }
  options = m_plugInManager->GetMDOptions(extension);
  // A user format takes XMP, embedded, when the tool can write its files.
  VXPIConfigFormatList::const_iterator format;
  if (m_plugInManager->GetFormatForExtension(extension, format) && (format->Flags & SVXPIConfigFormat::UserFormat) &&
      m_metabase && m_metabase->IsReady(true) && m_metabase->IsSupportedExtension(extension, true)) {
    options.XMP |= SVXPIMetadataInfo::MDWrite;
    options.User |= SVXPIMetadataInfo::UFEmbedXMP;
  }
  return false;
}

void CRKEngine5::UpdateMDTHMExtensions() {
  m_mdTHMExtensions.clear();
  m_mdExcludedExtensions.clear();
  std::set<CString> thumbnails;
  auto take = [&](const std::map<CString, SVXPIMetadataInfo::SOptions>& map) {
    for (const auto& [extension, options] : map) {
      if (options.User & SVXPIMetadataInfo::UFTHMIPTCEXIFMerge) thumbnails.insert(extension);
      // Kept without a dot, whichever form the source's key has: the list
      // elements are compared without theirs.
      if (options.User & SVXPIMetadataInfo::UFIsExcluded)
        m_mdExcludedExtensions.insert(extension.Left(1) == u"." ? extension.Mid(1) : extension);
    }
  };
  if (m_plugInManager) take(m_plugInManager->MDOptions());
  take(m_mdOptions);
  m_mdTHMExtensions.assign(thumbnails.begin(), thumbnails.end());
}

// ---- the four stored settings and the id counter

namespace {

constexpr const char16_t* kFormatsUserKey = u"userfileformats.formats";
constexpr const char16_t* kFormatsDisabledKey = u"userfileformats.disabled";
constexpr const char16_t* kFormatsDisabledAlphaKey = u"userfileformats.disabled.alpha";
constexpr const char16_t* kFormatsNextIDKey = u"userfileformats.nextid";
constexpr const char16_t* kFormatsMDOptionsKey = u"mdoptions.options";
constexpr WORD kFormatsStreamVersion = 1;
constexpr UINT kFormatsStreamSize = 4096;
constexpr __int64 kFormatsFirstUserID = 100000;
constexpr DWORD kFormatsResultSuccess = 10001;

// The settings of the open database; null while none is attached.
VXSettingsStore* FormatsSettings(VXSettingsStore* settings) {
  return settings && settings->IsOpen() ? settings : nullptr;
}

bool FormatsStoreIDs(VXSettingsStore* settings, LPCWSTR key, const std::vector<unsigned>& ids) {
  if (!settings) return false;
  CRKMemFile file(false, kFormatsStreamSize, kFormatsStreamSize);
  file << kFormatsStreamVersion << static_cast<UINT>(ids.size());
  for (unsigned id : ids) file << static_cast<UINT>(id);
  return settings->SetFile(key, &file);
}

bool FormatsLoadIDs(VXSettingsStore* settings, LPCWSTR key, std::vector<unsigned>& ids) {
  ids.clear();
  CRKMemFile file(false, kFormatsStreamSize, kFormatsStreamSize);
  if (!settings || !settings->GetFile(key, &file)) return false;
  file.Rewind();
  WORD version = 0;
  UINT count = 0;
  file >> version >> count;
  for (UINT i = 0; i < count; ++i) {
    UINT id = 0;
    file >> id;
    ids.push_back(id);
  }
  return true;
}

}  // namespace

bool CRKEngine5::GetUserFileFormats(std::vector<SVXPIConfigFormat>& formats) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::GetUserFileFormats", __LINE__, RK_SOURCE_FILE);
  formats.clear();
  return rk::GuardedStep(&m_log, __LINE__, [&] {
    VXSettingsStore* settings = FormatsSettings(m_settings.get());
    CRKMemFile file(false, kFormatsStreamSize, kFormatsStreamSize);
    if (!settings || !settings->GetFile(kFormatsUserKey, &file)) return true;
    file.Rewind();
    WORD version = 0;
    UINT count = 0;
    file >> version >> count;
    for (UINT i = 0; i < count; ++i) {
      SVXPIConfigFormat format;
      format.Load(&file);
      formats.push_back(std::move(format));
    }
    return true;
  });
}

bool CRKEngine5::SetUserFileFormats(const std::vector<SVXPIConfigFormat>& formats) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::SetUserFileFormats", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(&m_log, __LINE__, [&] {
    VXSettingsStore* settings = FormatsSettings(m_settings.get());
    if (!settings) return false;
    CRKMemFile file(false, kFormatsStreamSize, kFormatsStreamSize);
    file << kFormatsStreamVersion << static_cast<UINT>(formats.size());
    for (const SVXPIConfigFormat& format : formats) format.Store(&file);
    if (!settings->SetFile(kFormatsUserKey, &file)) return false;
    if (m_plugInManager) m_plugInManager->AddUserFormats(formats);
    return true;
  });
}

bool CRKEngine5::GetNextUserFileFormatID(unsigned& id) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::GetNextUserFileFormatID", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(&m_log, __LINE__, [&] {
    VXSettingsStore* settings = FormatsSettings(m_settings.get());
    if (!settings) return false;
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::GetNextUserFileFormatID", __LINE__);
    if (!transaction.BeginTrans(true, false)) return false;
    const __int64 next = settings->GetInt64(kFormatsNextIDKey, kFormatsFirstUserID);
    if (!settings->SetInt64(kFormatsNextIDKey, next + 1) || !transaction.Commit()) return false;
    id = static_cast<unsigned>(next);
    return true;
  });
}

bool CRKEngine5::LoadMDOptions() {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::LoadMDOptions", __LINE__, RK_SOURCE_FILE);
  m_mdOptions.clear();
  const bool loaded = rk::GuardedStep(&m_log, __LINE__, [&] {
    VXSettingsStore* settings = FormatsSettings(m_settings.get());
    CRKMemFile file(false, kFormatsStreamSize, kFormatsStreamSize);
    if (!settings || !settings->GetFile(kFormatsMDOptionsKey, &file)) return true;
    file.Rewind();
    WORD version = 0;
    UINT count = 0;
    file >> version >> count;
    for (UINT i = 0; i < count; ++i) {
      WORD entryVersion = 0;
      CString extension;
      SVXPIMetadataInfo::SOptions options;
      file >> entryVersion >> extension;
      options.Load(&file);
      m_mdOptions.insert({extension, options});
    }
    return true;
  });
  UpdateMDTHMExtensions();
  return loaded;
}

bool CRKEngine5::SetMDOptions(const std::map<CString, SVXPIMetadataInfo::SOptions>& options) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::SetMDOptions", __LINE__, RK_SOURCE_FILE);
  if (&options != &m_mdOptions) m_mdOptions = options;
  const bool stored = rk::GuardedStep(&m_log, __LINE__, [&] {
    VXSettingsStore* settings = FormatsSettings(m_settings.get());
    if (!settings) return false;
    CRKMemFile file(false, kFormatsStreamSize, kFormatsStreamSize);
    file << kFormatsStreamVersion << static_cast<UINT>(m_mdOptions.size());
    for (const auto& [extension, entry] : m_mdOptions) {
      file << kFormatsStreamVersion << extension;
      entry.Store(&file);
    }
    return settings->SetFile(kFormatsMDOptionsKey, &file);
  });
  UpdateMDTHMExtensions();
  return stored;
}

void CRKEngine5::GetMDOptions(const std::vector<unsigned>& files, SVXPIMetadataInfo::SOptions& options) const {
  options.Clear();
  options.User = 0;
  std::set<std::u16string> seen;
  for (unsigned fileId : files) {
    CRKURI uri;
    if (m_catalog->GetFileURI(fileId, uri) != kFormatsResultSuccess) continue;
    const std::u16string extension = uri.ExtPart();
    if (!seen.insert(extension).second) continue;
    SVXPIMetadataInfo::SOptions one;
    GetMDOptions(CString(extension.c_str()), one);
    options | one;
  }
}

void CRKEngine5::MDRemoveExcludedExtensions(std::vector<CString>& extensions, bool withDot) const {
  if (m_mdExcludedExtensions.empty()) return;
  std::vector<CString> kept;
  kept.reserve(extensions.size());
  for (const CString& extension : extensions) {
    CString key = withDot ? extension.Mid(1) : extension;
    key.MakeUpper();
    if (!m_mdExcludedExtensions.count(key)) kept.push_back(extension);
  }
  extensions = std::move(kept);
}

bool CRKEngine5::SetDisabledFormats(const std::vector<unsigned>& formats) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::SetDisabledFormats", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(&m_log, __LINE__, [&] {
    if (!FormatsStoreIDs(FormatsSettings(m_settings.get()), kFormatsDisabledKey, formats)) return false;
    if (m_plugInManager) {
      m_plugInManager->EnableFormats({}, true);
      if (!formats.empty()) m_plugInManager->EnableFormats(std::vector<UINT>(formats.begin(), formats.end()), false);
    }
    return true;
  });
}

bool CRKEngine5::GetDisabledFormats(std::vector<unsigned>& formats) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::GetDisabledFormats", __LINE__, RK_SOURCE_FILE);
  formats.clear();
  return rk::GuardedStep(&m_log, __LINE__,
                         [&] { return FormatsLoadIDs(FormatsSettings(m_settings.get()), kFormatsDisabledKey, formats); });
}

bool CRKEngine5::SetDisabledAlphaChannelFormats(const std::vector<unsigned>& formats) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::SetDisabledAlphaChannelFormats", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(&m_log, __LINE__, [&] {
    if (!FormatsStoreIDs(FormatsSettings(m_settings.get()), kFormatsDisabledAlphaKey, formats)) return false;
    if (m_plugInManager) {
      m_plugInManager->EnableAlpha({}, true);
      if (!formats.empty()) m_plugInManager->EnableAlpha(std::vector<UINT>(formats.begin(), formats.end()), false);
    }
    return true;
  });
}

bool CRKEngine5::GetDisabledAlphaChannelFormats(std::vector<unsigned>& formats) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::GetDisabledAlphaChannelFormats", __LINE__, RK_SOURCE_FILE);
  formats.clear();
  return rk::GuardedStep(&m_log, __LINE__, [&] {
    return FormatsLoadIDs(FormatsSettings(m_settings.get()), kFormatsDisabledAlphaKey, formats);
  });
}
