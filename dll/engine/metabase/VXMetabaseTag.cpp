// Tag definitions, tag groups and single values.
#include <utility>

#include "engine/metabase/VXMetabase.h"

// ---- STag

VXMetabase::STag::STag() = default;
VXMetabase::STag::STag(const STag&) = default;
VXMetabase::STag& VXMetabase::STag::operator=(const STag&) = default;
VXMetabase::STag::~STag() = default;

void VXMetabase::STag::Clear() {
  STag fresh;
  fresh.ntype = std::move(ntype);
  fresh.groupId = std::move(groupId);
  *this = std::move(fresh);
}

bool VXMetabase::STag::operator<(const STag& other) const { return id.Compare(other.id) < 0; }

bool VXMetabase::STag::IsNumeric() const {
  switch (dtype) {
    case 100:
    case 101:
    case 102:
    case 200:
    case 201:
    case 220:
    case 221:
      return true;
    default:
      return false;
  }
}

CString VXMetabase::STag::Key(const CString& group) const {
  CString key;
  key.Format(u"%s\\%s\\%s\\%d", group.GetString(), id.GetString(), tag.GetString(), idx);
  return key;
}

CString VXMetabase::STag::GetDisplayName(const CString& langID) const {
  LPCTSTR name = VXLangString::FindByLang(names, langID, true, nullptr);
  return name ? CString(name) : CString();
}

bool VXMetabase::STag::GetValue(const CString& key, const CString& langID, CString& name) const {
  name.Empty();
  const auto entry = valueNames.find(key);
  if (entry == valueNames.end()) return false;
  LPCTSTR found = VXLangString::FindByLang(entry->second, langID, true, nullptr);
  if (!found) return false;
  name = found;
  return true;
}

bool VXMetabase::STag::MapValue(const CString& value, const CString& langID, CString& key) const {
  for (const auto& [valueKey, list] : valueNames) {
    LPCTSTR name = VXLangString::FindByLang(list, langID, true, nullptr);
    if (name && value.Compare(name) == 0) {
      key = valueKey;
      return true;
    }
  }
  return false;
}

bool VXMetabase::STag::MapValue(const VXLangString& value, CString& key) const {
  return MapValue(value.Value(), value.LangID(), key);
}

// ---- STagGroup

VXMetabase::STagGroup::STagGroup() = default;

VXMetabase::STagGroup::STagGroup(const STagGroup& other)
    : oid(other.oid), src(other.src), id(other.id), names(other.names), etgNames(other.etgNames), tags(other.tags) {}

VXMetabase::STagGroup& VXMetabase::STagGroup::operator=(const STagGroup& other) {
  if (this == &other) return *this;
  oid = other.oid;
  src = other.src;
  id = other.id;
  names = other.names;
  etgNames = other.etgNames;
  tags = other.tags;  // counts as a change: the index is rebuilt on the next lookup
  return *this;
}

VXMetabase::STagGroup::STagGroup(STagGroup&& other) noexcept
    : oid(other.oid),
      src(other.src),
      id(std::move(other.id)),
      names(std::move(other.names)),
      etgNames(std::move(other.etgNames)),
      tags(std::move(other.tags)),
      tagsUC(std::move(other.tagsUC)),
      m_indexedAt(other.m_indexedAt) {
  // The tags' count of changes came along, so the index stays current exactly when it was.
  other.tagsUC.clear();
  other.m_indexedAt = kNeverIndexed;
}

VXMetabase::STagGroup& VXMetabase::STagGroup::operator=(STagGroup&& other) noexcept {
  if (this == &other) return *this;
  const bool current = other.m_indexedAt == other.tags.Changes();
  oid = other.oid;
  src = other.src;
  id = std::move(other.id);
  names = std::move(other.names);
  etgNames = std::move(other.etgNames);
  tags = std::move(other.tags);  // counts as a change of both maps
  tagsUC = std::move(other.tagsUC);
  m_indexedAt = current ? tags.Changes() : kNeverIndexed;
  other.tagsUC.clear();
  other.m_indexedAt = kNeverIndexed;
  return *this;
}

VXMetabase::STagGroup::~STagGroup() = default;

VXMetabase::STagGroup VXMetabase::STagGroup::WithoutTags() const {
  STagGroup copy;
  copy.oid = oid;
  copy.src = src;
  copy.id = id;
  copy.names = names;
  copy.etgNames = etgNames;
  return copy;
}

void VXMetabase::STagGroup::Clear() {
  oid = 0;
  src = eSourceNone;
  id.Empty();
  names.clear();
  etgNames.clear();
  tags.clear();
}

void VXMetabase::STagGroup::ClearTags() { tags.clear(); }

void VXMetabase::STagGroup::MakeTagsUC() {
  tagsUC.clear();
  // Through the read-only view, so that building the index is no change.
  for (const auto& [key, tag] : tags.Entries()) {
    CString upper = key;
    upper.MakeUpper();
    tagsUC.emplace(std::move(upper), tag);
  }
  m_indexedAt = tags.Changes();
}

VXMetabase::STagGroup::CIndex::iterator VXMetabase::STagGroup::FindTag(const CString& key) {
  if (m_indexedAt != tags.Changes()) MakeTagsUC();
  CString upper = key;
  upper.MakeUpper();
  return tagsUC.find(upper);
}

bool VXMetabase::STagGroup::operator<(const STagGroup& other) const { return id.Compare(other.id) < 0; }

// ---- STagValue and STagData

VXMetabase::STagValue::STagValue(UINT tagOid) : oid(tagOid) {}
VXMetabase::STagValue::STagValue(const STagValue&) = default;
VXMetabase::STagValue::STagValue(STagValue&&) noexcept = default;
VXMetabase::STagValue& VXMetabase::STagValue::operator=(const STagValue&) = default;
VXMetabase::STagValue& VXMetabase::STagValue::operator=(STagValue&&) noexcept = default;
VXMetabase::STagValue::~STagValue() = default;

VXMetabase::CTagValues::STagData::STagData() = default;
VXMetabase::CTagValues::STagData::STagData(const STagData&) = default;
VXMetabase::CTagValues::STagData& VXMetabase::CTagValues::STagData::operator=(const STagData&) = default;
VXMetabase::CTagValues::STagData::~STagData() = default;
