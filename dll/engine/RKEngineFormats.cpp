// The engine's file-format settings that the metadata driver reads: the
// metadata options per extension and the extensions derived from them.
#include "engine/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "plugincore/VXPlugInManager.h"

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
      m_metabase && m_metabase->IsSupportedExtension(extension, true)) {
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
      if (options.User & SVXPIMetadataInfo::UFIsExcluded) m_mdExcludedExtensions.insert(extension);
    }
  };
  if (m_plugInManager) take(m_plugInManager->MDOptions());
  take(m_mdOptions);
  m_mdTHMExtensions.assign(thumbnails.begin(), thumbnails.end());
}
