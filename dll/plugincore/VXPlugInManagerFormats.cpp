// The plug-in manager's format queries, the extension map and JPEG set,
// switching formats and alpha, the user-defined formats and the metadata
// options per extension.
#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXLangString.h"
#include "plugincore/VXPlugInManager.h"

namespace {

// The name of a record in the language, for sorting.
template <typename Record>
CString PlugInFormatsNameIn(const Record& record, const CString& language) {
  return CString(VXLangString::FindByLang(record.Names, language, true, u""));
}

// Sorts in place, looking the names up anew at every comparison. The sort is stable, so records
// with equal names keep the order they came in.
template <typename Record>
void PlugInFormatsSortByName(std::vector<Record>& records, const CString& language) {
  std::stable_sort(records.begin(), records.end(), [&](const Record& a, const Record& b) {
    return PlugInFormatsNameIn(a, language).str() < PlugInFormatsNameIn(b, language).str();
  });
}

void PlugInFormatsAppend(std::vector<CString>& out, const std::vector<CString>& extensions, bool wildcard) {
  for (const auto& ext : extensions) out.push_back(wildcard ? CString(u"*") + ext : ext);
}

}  // namespace

// Trims, upper-cases and puts a dot in front when the text holds none: " jpg" becomes ".JPG". A
// dot anywhere counts, so "tar.gz" becomes "TAR.GZ" without a leading one, and empty text becomes
// ".".
CString VXPlugInManager::NormalizeExtension(const CString& extension) {
  CString out = extension;
  out.Trim();
  out.MakeUpper();
  if (out.Find(u'.') < 0) out = CString(u".") + out;
  return out;
}

// Rebuilds the extension map from the formats whose Enabled flag is set. The map is a derived
// copy, so it has to be rebuilt after a change to m_Formats or to an Enabled flag; until then
// IsSupportedExtension and the full extension list answer from the old state.
void VXPlugInManager::BuildExtensionMap() {
  m_ExtensionMap.clear();
  for (const auto& format : m_Formats) {
    if (!(format.Flags & SVXPIConfigFormat::Enabled)) continue;
    // The format's tag decides, not the spelling of its extensions: whatever a THM format lists is
    // taken for JPEG as well.
    const bool jpeg = format.Tag == CString(u"JPEG") || format.Tag == CString(u"THM");
    for (const auto& ext : format.Extensions) {
      auto& names = m_ExtensionMap[ext];
      // Two formats of one plug-in may share an extension; the plug-in is entered once. The names
      // stand in the order of m_Formats.
      if (std::find(names.begin(), names.end(), format.PlugIn) == names.end()) names.push_back(format.PlugIn);
      if (jpeg) m_JPEGs.insert(ext);
    }
  }
}

// The sort works on the caller's copy. m_Formats keeps its own order, on which the first match in
// GetFormatForExtension depends. Disabled formats are included.
void VXPlugInManager::GetFormats(VXPIConfigFormatList& formats, const CString& language) const {
  formats = m_Formats;
  PlugInFormatsSortByName(formats, language);
}

// Searches m_Formats itself rather than the map, so a disabled format is found too, while
// IsSupportedExtension can deny the same extension. When several formats list the extension, the
// first in m_Formats wins. The iterator points into m_Formats and must not be used after user
// formats are added or removed.
bool VXPlugInManager::GetFormatForExtension(const CString& extension,
                                            VXPIConfigFormatList::const_iterator& found) const {
  const CString normalized = NormalizeExtension(extension);
  found = std::find_if(m_Formats.begin(), m_Formats.end(), [&](const SVXPIConfigFormat& format) {
    return std::any_of(format.Extensions.begin(), format.Extensions.end(),
                       [&](const CString& ext) { return ext.CompareNoCase(normalized) == 0; });
  });
  return found != m_Formats.end();
}

// On false, id, tag and formatClass keep the values the caller gave them.
bool VXPlugInManager::GetFormatTagFromExtension(const CString& extension, UINT& id, CString& tag,
                                                CString& formatClass) const {
  VXPIConfigFormatList::const_iterator found;
  if (!GetFormatForExtension(extension, found)) return false;
  id = found->Id;
  tag = found->Tag;
  formatClass = found->Class;
  return true;
}

bool VXPlugInManager::SupportsQuickThumb(const CString& extension) const {
  VXPIConfigFormatList::const_iterator found;
  return GetFormatForExtension(extension, found) && (found->Flags & SVXPIConfigFormat::QuickThumb);
}

bool VXPlugInManager::IsSupportedExtension(const CString& extension) const {
  return m_ExtensionMap.count(NormalizeExtension(extension)) > 0;
}

bool VXPlugInManager::IsJPEG(const CString& extension) const {
  return m_JPEGs.count(NormalizeExtension(extension)) > 0;
}

// Taken from the map's keys: an extension shared by several formats appears once, and those of
// disabled formats are missing. With wildcard, ".PNG" is given as "*.PNG".
void VXPlugInManager::GetExtensionList(std::vector<CString>& extensions, bool wildcard) const {
  extensions.clear();
  for (const auto& entry : m_ExtensionMap) extensions.push_back(wildcard ? CString(u"*") + entry.first : entry.first);
}

// Unlike the list without ids, this one reads m_Formats: disabled formats count, and an extension
// listed by two chosen formats appears twice. The order follows m_Formats, not formatIds, and
// empty formatIds give an empty list.
void VXPlugInManager::GetExtensionList(const std::vector<UINT>& formatIds, std::vector<CString>& extensions,
                                       bool wildcard) const {
  extensions.clear();
  for (const auto& format : m_Formats) {
    if (std::find(formatIds.begin(), formatIds.end(), format.Id) != formatIds.end())
      PlugInFormatsAppend(extensions, format.Extensions, wildcard);
  }
}

void VXPlugInManager::GetExtensionListForClasses(const std::vector<CString>& classes,
                                                 std::vector<CString>& extensions, bool wildcard) const {
  extensions.clear();
  for (const auto& format : m_Formats) {
    // Class names are compared with case here, so "Image" does not select the class "image".
    if (std::find(classes.begin(), classes.end(), format.Class) != classes.end())
      PlugInFormatsAppend(extensions, format.Extensions, wildcard);
  }
}

// Collects the classes in the order of their first appearance among the formats, disabled ones
// included. GetClassInfoList reads m_Classes instead.
void VXPlugInManager::GetClassList(std::vector<CString>& classes) const {
  classes.clear();
  for (const auto& format : m_Formats) {
    if (std::find(classes.begin(), classes.end(), format.Class) == classes.end()) classes.push_back(format.Class);
  }
}

void VXPlugInManager::GetClassInfoList(VXPIClassInfoList& classes, bool sort, const CString& language) const {
  classes = m_Classes;
  if (sort) PlugInFormatsSortByName(classes, language);
}

// The key is matched against the record's Tag without regard to case. When nothing matches, info
// is left as it was.
bool VXPlugInManager::GetClassInfoW(const CString& key, SVXPIClassInfo& info) const {
  for (const auto& entry : m_Classes) {
    if (entry.Tag.CompareNoCase(key) == 0) {
      info = entry;
      return true;
    }
  }
  return false;
}

// An empty id list means every format, not none. Ids without a format are skipped.
void VXPlugInManager::EnableFormats(const std::vector<UINT>& formatIds, bool enable) {
  if (formatIds.empty()) {
    for (auto& format : m_Formats) {
      if (enable)
        format.Flags |= SVXPIConfigFormat::Enabled;
      else
        format.Flags &= ~static_cast<DWORD>(SVXPIConfigFormat::Enabled);
    }
  } else {
    // Gathered for the log line below, which is written when formats are disabled by id; switching
    // all of them off logs nothing.
    std::vector<CString> disabled;
    for (UINT id : formatIds) {
      auto found = std::find_if(m_Formats.begin(), m_Formats.end(),
                                [&](const SVXPIConfigFormat& format) { return format.Id == id; });
      if (found == m_Formats.end()) continue;
      if (enable) {
        found->Flags |= SVXPIConfigFormat::Enabled;
      } else {
        found->Flags &= ~static_cast<DWORD>(SVXPIConfigFormat::Enabled);
        disabled.insert(disabled.end(), found->Extensions.begin(), found->Extensions.end());
      }
    }
    if (!disabled.empty() && m_pLog) {
      const CString text = CString(u"VXPlugInManager: Disabled Formats: ") + JoinTexts(disabled, u";");
      m_pLog->AddInformal(text.GetString(), 2, __LINE__, RK_SOURCE_FILE);
    }
  }
  // Needed on both paths, since the map holds no flags and would go on listing what was just
  // disabled.
  BuildExtensionMap();
}

// The flag is stored inverted: enabling alpha clears AlphaOff. As in EnableFormats, empty ids mean
// all formats. The map does not depend on this flag, so it is not rebuilt.
void VXPlugInManager::EnableAlpha(const std::vector<UINT>& formatIds, bool enable) {
  auto apply = [&](SVXPIConfigFormat& format) {
    if (enable)
      format.Flags &= ~static_cast<DWORD>(SVXPIConfigFormat::AlphaOff);
    else
      format.Flags |= SVXPIConfigFormat::AlphaOff;
  };
  if (formatIds.empty()) {
    for (auto& format : m_Formats) apply(format);
    return;
  }
  for (UINT id : formatIds) {
    auto found = std::find_if(m_Formats.begin(), m_Formats.end(),
                              [&](const SVXPIConfigFormat& format) { return format.Id == id; });
    if (found != m_Formats.end()) apply(*found);
  }
}

// Replaces the whole set of user formats rather than adding to it. The records must arrive with
// the UserFormat flag set: by it they get their priority and plug-in here, and by it
// RemoveUserFormats finds them again.
bool VXPlugInManager::AddUserFormats(const VXPIConfigFormatList& formats) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPlugInManager::AddUserFormats", __LINE__, RK_SOURCE_FILE);
  RemoveUserFormats();
  m_Formats.insert(m_Formats.end(), formats.begin(), formats.end());
  for (auto& format : m_Formats) {
    if (!(format.Flags & SVXPIConfigFormat::UserFormat)) continue;
    format.Priority = 1000;
    // Overwrites any plug-in name the caller passed. A class of "image" or "Image" goes to
    // VXPIPIP, every other class to VXPIMM.
    format.PlugIn = format.Class.CompareNoCase(u"image") == 0 ? u"VXPIPIP" : u"VXPIMM";
  }
  BuildExtensionMap();
  return true;
}

bool VXPlugInManager::RemoveUserFormats() {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPlugInManager::RemoveUserFormats", __LINE__, RK_SOURCE_FILE);
  // The remaining formats keep their relative order, so first-match lookups among them do not
  // change.
  m_Formats.erase(std::remove_if(m_Formats.begin(), m_Formats.end(),
                                 [](const SVXPIConfigFormat& format) {
                                   return (format.Flags & SVXPIConfigFormat::UserFormat) != 0;
                                 }),
                  m_Formats.end());
  BuildExtensionMap();
  return true;
}

// Returns copies as they stand in m_Formats, with the priority and plug-in that AddUserFormats
// filled in.
bool VXPlugInManager::GetUserFormats(VXPIConfigFormatList& formats) const {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPlugInManager::GetUserFormats", __LINE__, RK_SOURCE_FILE);
  formats.clear();
  for (const auto& format : m_Formats) {
    if (format.Flags & SVXPIConfigFormat::UserFormat) formats.push_back(format);
  }
  return true;
}

// Only the case is adapted; no blanks are cut and no dot is added, so the text must otherwise
// equal the map's key. The reference points at the manager's own record or at the shared default,
// so copy it if it has to outlast a change there.
const SVXPIMetadataInfo::SOptions& VXPlugInManager::GetMDOptions(const CString& extension) const {
  CString key = extension;
  key.MakeUpper();
  const auto found = m_MDOptions.find(key);
  return found != m_MDOptions.end() ? found->second : m_DefaultMDOptions;
}
