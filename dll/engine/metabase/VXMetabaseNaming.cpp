// Names of tags for the tool's command line and for the user, the tag
// selector's choice of groups and tags, and the extensions the tool handles.
#include <algorithm>
#include <set>
#include <vector>

#include "base/VXRegExp.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/AfxMt.h"

namespace {

// A pattern of the selector: a regular expression, or with plain matching
// a text that the upper-cased text must contain (empty: every text).
class NamingPattern {
 public:
  NamingPattern(const CString& pattern, bool plain) : m_plain(plain), m_upper(pattern) {
    m_upper.MakeUpper();
    // A pattern that does not compile leaves the expression without one: it matches nothing.
    if (!plain) m_expression.SetPattern(pattern, false);
  }
  bool Matches(const CString& text) const {
    if (!m_plain) return m_expression.Match(text) == VXRegExp::ReMatch;
    if (m_upper.IsEmpty()) return true;
    CString upper = text;
    upper.MakeUpper();
    return upper.Find(m_upper) >= 0;
  }

 private:
  bool m_plain;
  CString m_upper;
  VXRegExp m_expression;
};

}  // namespace

CString VXMetabase::GetTagWriterID(UINT tagOid) {
  STag tag;
  STagGroup group;
  if (!GetTag(tagOid, tag, &group, true)) return CString();
  // Names the table left empty count as absent: ":Subject" addresses nothing.
  std::vector<CString> names;
  for (const CString& name : group.etgNames)
    if (!name.IsEmpty()) names.push_back(name);
  CString groupName = group.id;
  if (!names.empty()) {
    // Of several tool group names the first specific one (XMP-dc rather than XMP).
    const auto specific =
        std::find_if(names.begin(), names.end(), [](const CString& name) { return name.Find(u'-') >= 0; });
    groupName = specific != names.end() ? *specific : names.front();
  }
  CString writerId;
  writerId.Format(u"%s:%s", groupName.GetString(), tag.tag.GetString());
  return writerId;
}

bool VXMetabase::CanWriteTag(UINT tagOid) {
  STag tag;
  if (!GetTag(tagOid, tag, nullptr, true)) return false;
  if ((tag.flags & 0x1) == 0 || (tag.flags & (0x10 | 0x200 | 0x400)) != 0) return false;
  return tag.groupId.CompareNoCase(u"EXTRA") != 0;
}

bool VXMetabase::GetTagGroup(UINT tagOid, STagGroup& group) const {
  const auto tag = m_tags.find(tagOid);
  if (tag == m_tags.end()) return false;
  const auto entry = m_groups.find(tag->second->groupId);
  if (entry == m_groups.end()) return false;
  group = entry->second;
  return true;
}

bool VXMetabase::GetFormattedTagName(UINT tagOid, UINT flags, CString& name) const {
  const auto tag = m_tags.find(tagOid);
  if (tag == m_tags.end()) return false;
  const auto group = m_groups.find(tag->second->groupId);
  if (group == m_groups.end()) return false;
  CString groupPart;
  CString namePart;
  if (flags & eFormatLocalized) {
    CString lang = m_uiLangID;
    lang.MakeLower();
    groupPart = VXLangString::FindByLang(group->second.names, lang, true, group->second.id);
    namePart = tag->second->GetDisplayName(m_uiLangID);
  } else {
    groupPart = group->second.id;
    namePart = (flags & eFormatTagId) ? tag->second->id : tag->second->tag;
  }
  const LONG index = tag->second->idx;
  if ((flags & eFormatIndex) || index != 0) {
    if (flags & eFormatGroup)
      name.Format(u"%s\\%s\\%ld", groupPart.GetString(), namePart.GetString(), index);
    else
      name.Format(u"%s\\%ld", namePart.GetString(), index);
  } else if (flags & eFormatGroup) {
    name.Format(u"%s\\%s", groupPart.GetString(), namePart.GetString());
  } else {
    name = namePart;
  }
  return true;
}

bool VXMetabase::IsCompositeTag(UINT tagOid) const { return m_categorySets[eCatComposite].Test(tagOid); }

bool VXMetabase::SelectGroups(const CString& groupPattern, const CString& tagPattern, UINT flags,
                              std::vector<STagGroup>& groups, LPCWSTR langID, CEvent* cancel) {
  groups.clear();
  const bool plain = (flags & eSelectPlainText) != 0;
  const NamingPattern groupMatch(groupPattern, plain);
  const NamingPattern tagMatch(tagPattern, plain);
  std::set<UINT> withData;
  if (flags & eSelectWithData) {
    std::vector<UINT> tags;
    GetTagsWithData(tags);
    withData.insert(tags.begin(), tags.end());
  }
  const bool groupFilter = !groupPattern.IsEmpty() && (flags & (eSelectGroupId | eSelectGroupName)) != 0;
  const bool tagTests = (flags & (eSelectTagId | eSelectTagName | eSelectDisplayName)) != 0;
  const CString lang = langID ? CString(langID) : CString();

  for (const auto& [groupId, group] : m_groups) {
    if (cancel && cancel->Lock(0)) {
      groups.clear();
      return false;
    }
    bool groupMatched = false;
    if (groupFilter) {
      groupMatched = ((flags & eSelectGroupId) && groupMatch.Matches(group.id)) ||
                     ((flags & eSelectGroupName) &&
                      std::any_of(group.names.begin(), group.names.end(),
                                  [&](const VXLangString& name) { return groupMatch.Matches(name.Value()); }));
      if (!groupMatched) continue;
    }
    if (!tagTests) {
      if (!groupMatched) continue;
      if (!(flags & eSelectWritable)) {
        groups.push_back(group);
        continue;
      }
    }
    STagGroup copy = group;
    copy.ClearTags();
    bool taken = false;
    for (const auto& [key, tag] : group.tags) {
      if ((flags & eSelectWithData) && tagTests && !withData.count(tag->oid)) continue;
      if ((flags & eSelectWritable) && (tag->flags & 0x1) == 0) continue;
      const bool matched = !tagTests || ((flags & eSelectTagId) && tagMatch.Matches(tag->id)) ||
                           ((flags & eSelectTagName) && tagMatch.Matches(tag->tag)) ||
                           ((flags & eSelectDisplayName) &&
                            std::any_of(tag->names.begin(), tag->names.end(), [&](const VXLangString& name) {
                              return (lang.IsEmpty() || name.LangID() == lang) && tagMatch.Matches(name.Value());
                            }));
      if (!matched) continue;
      copy.tags.emplace(key, tag);
      taken = true;
    }
    copy.MakeTagsUC();
    if (groupMatched || taken) groups.push_back(std::move(copy));
  }
  std::sort(groups.begin(), groups.end());
  return !groups.empty();
}

bool VXMetabase::IsSupportedExtension(const CString& extension, bool writable) const {
  if (extension.IsEmpty()) return false;
  CString clean = CleanString(extension);
  clean.Remove(u'.');
  clean.MakeUpper();
  const std::vector<CString>& list = writable ? m_writableExtensions : m_readableExtensions;
  return std::find(list.begin(), list.end(), clean) != list.end();
}

bool VXMetabase::AddTag(const CString& groupId, const CString& tagId, const CString& tagName, int index) {
  if (!m_db) return true;
  CSQLiteTransaction transaction(m_db, false, u"VXMetabase::AddTag", __LINE__);
  if (!transaction.BeginTrans()) return true;

  bool groupAdded = false;
  auto entry = m_groups.find(groupId);
  if (entry == m_groups.end()) {
    STagGroup created;
    created.src = STagGroup::eSourceET;
    created.id = groupId;
    if (!StoreGroup(created)) {
      transaction.Rollback();
      return false;
    }
    entry = m_groups.emplace(groupId, std::move(created)).first;
    entry->second.MakeTagsUC();
    groupAdded = true;
  }
  STagGroup& group = entry->second;
  auto tag = std::make_shared<STag>();
  tag->tclass = eClassTool;
  tag->id = tagId;
  tag->idx = index;
  tag->tag = tagName;
  tag->groupId = group.id;
  tag->dtype = STag::eString;
  tag->ntype = u"string";
  tag->flags = 0x4;
  tag->cnt = 0;
  tag->repeat = 1;
  const CString key = tag->Key(group.id);
  if (group.FindTag(key) != group.tagsUC.end()) return true;

  // Rows that are rolled back must not stay in the maps: SQLite would hand
  // their ids to the next inserts and two definitions would share one id.
  const auto forget = [&] {
    if (groupAdded) m_groups.erase(entry);
  };
  if (!StoreTag(group.oid, *tag) || tag->oid == 0) {
    transaction.Rollback();
    forget();
    return false;
  }
  group.tags.emplace(key, tag);
  group.MakeTagsUC();
  m_tags[tag->oid] = tag;
  if (!transaction.Commit()) {
    m_tags.erase(tag->oid);
    group.tags.erase(key);
    group.MakeTagsUC();
    forget();
    return false;
  }
  Touch();
  return true;
}
