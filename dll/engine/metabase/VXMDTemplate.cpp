#include "engine/metabase/VXMDTemplate.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMetabase.h"
#include "win32/WinError.h"

namespace {

constexpr WORD kMDTemplateItemVersion = 1;
constexpr DWORD kMDTemplateEngineSuccess = 10001;
// The separator of category paths in the stream, whatever the catalogue uses.
constexpr const char16_t* kMDTemplatePathSeparator = u"|";

bool MDTemplateItemMatches(const VXMDTemplate::SDataItem& item, VXMDTemplate::SDataItem::EType type, UINT tagOid) {
  if (item.Type != type) return false;
  return type != VXMDTemplate::SDataItem::eTypeTagValue || item.TagOid == tagOid;
}

}  // namespace

VXMDTemplate::SDataItem::SDataItem() { Reset(); }

void VXMDTemplate::SDataItem::Reset() {
  Type = eTypeNone;
  Mode = 0;
  TagOid = 0;
  Number = 0;
  Text.Empty();
  Number2 = 0;
  Separator = u";";
  Values.clear();
  GroupOids.clear();
}

VXMDTemplate::VXMDTemplate(LPCWSTR id) : m_id(id ? id : u"") {}

VXMDTemplate::VXMDTemplate(const VXMDTemplate& other) = default;

VXMDTemplate& VXMDTemplate::operator=(const VXMDTemplate& other) = default;

VXMDTemplate::~VXMDTemplate() = default;

bool VXMDTemplate::operator<(const VXMDTemplate& other) const { return m_name.Collate(other.m_name.GetString()) < 0; }

void VXMDTemplate::SetItem(const SDataItem& item) {
  if (item.Type != SDataItem::eTypeTagValue) {
    const auto held = std::find_if(m_data.begin(), m_data.end(),
                                   [&](const SDataItem& existing) { return existing.Type == item.Type; });
    if (held != m_data.end()) m_data.erase(held);
  }
  m_data.push_back(item);
}

bool VXMDTemplate::GetItem(CData::iterator& position, SDataItem::EType type, UINT tagOid) {
  position = std::find_if(m_data.begin(), m_data.end(),
                          [&](const SDataItem& item) { return MDTemplateItemMatches(item, type, tagOid); });
  return position != m_data.end();
}

bool VXMDTemplate::GetItem(CData::const_iterator& position, SDataItem::EType type, UINT tagOid) const {
  position = std::find_if(m_data.begin(), m_data.end(),
                          [&](const SDataItem& item) { return MDTemplateItemMatches(item, type, tagOid); });
  return position != m_data.end();
}

bool VXMDTemplate::DeleteItem(SDataItem::EType type, UINT tagOid) {
  CData::iterator position;
  if (!GetItem(position, type, tagOid)) return false;
  m_data.erase(position);
  return true;
}

bool VXMDTemplate::GetTagOids(std::vector<UINT>& tagOids) const {
  tagOids.clear();
  for (const SDataItem& item : m_data)
    if (item.Type == SDataItem::eTypeTagValue) tagOids.push_back(item.TagOid);
  return !tagOids.empty();
}

bool VXMDTemplate::Store(CRKEngine5* engine, CRKFile& file) const {
  file << kStreamVersion << m_id << m_name << m_desc << static_cast<UINT>(m_data.size());
  for (const SDataItem& item : m_data) {
    file << kMDTemplateItemVersion << static_cast<int>(item.Type) << item.Mode << item.TagOid << item.Number
         << item.Text << item.Number2;
    file << item.Values << item.GroupOids << item.Separator;
    if (item.Type == SDataItem::eTypeTagValue) {
      file << (engine ? engine->Metabase().GetTagKey(item.TagOid) : CString());
    } else if (item.Type == SDataItem::eTypeCategories) {
      std::vector<CString> paths;
      for (UINT oid : item.GroupOids) {
        CString path;
        if (engine && engine->GetFullGroupName(oid, path, kMDTemplatePathSeparator, false) == kMDTemplateEngineSuccess)
          paths.push_back(path);
      }
      file << static_cast<UINT>(paths.size());
      for (const CString& path : paths) file << path;
    }
  }
  return true;
}

bool VXMDTemplate::Load(CRKEngine5* engine, CRKFile& file) {
  SDataItem item;
  WORD version = 0;
  file >> version;
  // A later layout cannot be read field by field without knowing it.
  if (version == 0 || version > kStreamVersion) RKTHROW(RKERR_FILE_READ, ERROR_INVALID_DATA);
  file >> m_id >> m_name >> m_desc;
  m_data.clear();
  UINT count = 0;
  file >> count;
  for (UINT n = 0; n < count; ++n) {
    WORD itemVersion = 0;
    int type = 0;
    file >> itemVersion >> type >> item.Mode >> item.TagOid >> item.Number >> item.Text >> item.Number2;
    item.Type = static_cast<SDataItem::EType>(type);
    file >> item.Values >> item.GroupOids;
    if (version >= 2) file >> item.Separator;
    bool keep = true;
    if (item.Type == SDataItem::eTypeTagValue) {
      CString key;
      file >> key;
      VXMetabase::STag tag;
      if (engine && engine->Metabase().GetTag(key, tag, false))
        item.TagOid = tag.oid;
      else
        keep = false;
    } else if (item.Type == SDataItem::eTypeCategories) {
      item.GroupOids.clear();
      const UINT pathCount = file.ReadCount(4);
      for (UINT p = 0; p < pathCount; ++p) {
        CString path;
        file >> path;
        if (!engine) continue;
        path.Replace(kMDTemplatePathSeparator, engine->Catalog().GroupSep().GetString());
        if (const UINT oid = engine->GetGroup(path)) item.GroupOids.push_back(oid);
      }
    }
    if (version <= 2) {
      // Templates before version 3 carry no usable rating or label items,
      // and their values no languages.
      if (item.Type == SDataItem::eTypeRating || item.Type == SDataItem::eTypeLabel) keep = false;
      for (VXLangString& value : item.Values) value.LangID().Empty();
    }
    if (keep) m_data.push_back(item);
  }
  return true;
}
