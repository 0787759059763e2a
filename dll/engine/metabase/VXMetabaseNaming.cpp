// Names of tags for the tool's command line and for the user, the tag
// selector's choice of groups and tags, and the extensions the tool handles.
#include <algorithm>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "base/VXRegExp.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/AfxMt.h"
#include "win32/Sync.h"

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
  CTagTablesReadLock shared(m_tagLock);
  const auto tag = m_tags.find(tagOid);
  if (tag == m_tags.end()) return false;
  const auto entry = m_groups.find(tag->second->groupId);
  if (entry == m_groups.end()) return false;
  group = entry->second;
  return true;
}

bool VXMetabase::GetFormattedTagName(UINT tagOid, UINT flags, CString& name) const {
  CTagTablesReadLock shared(m_tagLock);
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

void VXMetabase::GetGroupIds(std::vector<std::pair<CString, UINT>>& groups) const {
  groups.clear();
  CTagTablesReadLock shared(m_tagLock);
  groups.reserve(m_groups.size());
  for (const auto& [groupId, group] : m_groups) groups.emplace_back(groupId, group.oid);
}

void VXMetabase::SelectTagKeys(const std::function<bool(const STagGroup&)>& acceptGroup,
                               const std::function<bool(const STag&)>& acceptTag, std::vector<CString>& keys) const {
  keys.clear();
  CTagTablesReadLock shared(m_tagLock);
  for (const auto& [groupId, group] : m_groups) {
    if (!acceptGroup(group)) continue;
    for (const auto& [key, tag] : group.tags) {
      if (!acceptTag(*tag)) continue;
      CString tagKey = tag->Key(groupId);
      if (!tagKey.IsEmpty()) keys.push_back(std::move(tagKey));
    }
  }
}

std::vector<VXMetabase::STag> VXMetabase::OwnTagDefsOfClass(UINT tclass) const {
  std::vector<STag> tags;
  CTagTablesReadLock shared(m_tagLock);
  for (const std::shared_ptr<STag>& own : m_ownTagList)
    if (own->tclass == tclass) tags.push_back(*own);
  return tags;
}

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

  CTagTablesReadLock shared(m_tagLock);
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
    // Only the tags taken are copied, each at the end of the map (the
    // source's key order); the case-insensitive index is left to the first
    // lookup of whoever needs one.
    CTagMap taken;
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
      taken.emplace_hint(taken.cend(), key, tag);
    }
    if (!groupMatched && taken.empty()) continue;
    groups.push_back(group.WithoutTags());
    groups.back().tags = std::move(taken);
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
  CRKSQLite::SInstanceData* instance = m_db->GetInstance();
  const bool nested = instance && instance->IsInTransaction();
  CSQLiteTransaction transaction(m_db, false, u"VXMetabase::AddTag", __LINE__);
  if (!transaction.BeginTrans()) return true;

  SPendingTag added;
  added.thread = GetCurrentThreadId();
  added.transaction = instance->TransactionId();
  added.groupId = groupId;
  // Taken after the transaction began, let go before it ends: its end may
  // bring a rollback notice, which takes the lock itself.
  CTagTablesWriteLock alone(*this);
  // What earlier transactions of this thread added and kept is settled.
  std::erase_if(m_pendingTags, [&](const SPendingTag& pending) {
    return pending.thread == added.thread && pending.transaction != added.transaction;
  });
  m_pendingTagCount.store(m_pendingTags.size());

  auto entry = m_groups.find(groupId);
  STagGroup created;
  added.groupAdded = entry == m_groups.end();
  auto tag = std::make_shared<STag>();
  tag->tclass = eClassTool;
  tag->id = tagId;
  tag->idx = index;
  tag->tag = tagName;
  tag->groupId = groupId;
  tag->dtype = STag::eString;
  tag->ntype = u"string";
  tag->flags = 0x4;
  tag->cnt = 0;
  tag->repeat = 1;
  added.key = tag->Key(groupId);
  if (!added.groupAdded && entry->second.FindTag(added.key) != entry->second.tagsUC.end()) return true;

  // Stored first, into the maps only once every row is there.
  bool stored = true;
  if (added.groupAdded) {
    created.src = STagGroup::eSourceET;
    created.id = groupId;
    stored = StoreGroup(created);
  }
  const UINT groupOid = added.groupAdded ? created.oid : entry->second.oid;
  if (stored) stored = StoreTag(groupOid, *tag) && tag->oid != 0;
  if (!stored) {
    alone.Unlock();
    transaction.Rollback();
    return false;
  }
  if (added.groupAdded) entry = m_groups.emplace(groupId, std::move(created)).first;
  STagGroup& group = entry->second;
  group.tags.emplace(added.key, tag);
  group.MakeTagsUC();
  m_tags[tag->oid] = tag;
  added.oid = tag->oid;
  alone.Unlock();

  // Rows that are rolled back must not stay in the maps: SQLite would hand
  // their ids to the next inserts and two definitions would share one id.
  if (!transaction.Commit()) {
    CTagTablesWriteLock again(*this);
    TakeOutAddedTag(added);
    return false;
  }
  if (nested) {
    // Kept only as long as the transaction around this one: its rollback
    // notice takes the tag out again.
    CTagTablesWriteLock again(*this);
    added.level = instance->ScopeLevel();
    instance->NoteScopeChange(m_scopeToken);
    m_pendingTags.push_back(added);
    m_pendingTagCount.store(m_pendingTags.size());
  }
  Touch();
  return true;
}

bool VXMetabase::AddTag(const VXETWrapper::STagData& reported) {
  return AddTag(CString(reported.group.c_str()), CString(reported.id.c_str()), CString(reported.name.c_str()),
                reported.index);
}

// ---- rollbacks of transactions around AddTag

void VXMetabase::WatchRollbacks(CRKSQLite* db) {
  // The lock order at these notices is written where the catalogue listens
  // (CRKCatalog::WatchRollbacks); the scope listener hears only scopes a
  // pending tag was noted in.
  if (db == m_rollbackDb) return;
  if (m_rollbackDb && m_rollbackToken) m_rollbackDb->RemoveRollbackListener(m_rollbackToken);
  if (m_rollbackDb && m_scopeToken) m_rollbackDb->RemoveScopeListener(m_scopeToken);
  m_rollbackDb = db;
  m_rollbackToken = 0;
  m_scopeToken = 0;
  if (!db) return;
  m_rollbackToken = db->AddRollbackListener([this](DWORD thread, ULONGLONG transaction) {
    OnTagTablesRollback(thread, transaction);
    OnWriteBackRollback(thread, transaction);
  });
  m_scopeToken = db->AddScopeListener([this](DWORD thread, ULONGLONG transaction, int level, bool undone) {
    OnTagTablesScopeEnd(thread, transaction, level, undone);
  });
}

void VXMetabase::OnTagTablesScopeEnd(DWORD thread, ULONGLONG transaction, int level, bool undone) {
  if (transaction == 0 || m_pendingTagCount.load() == 0) return;
  CTagTablesWriteLock alone(*this);
  auto ofScope = [&](const SPendingTag& pending) {
    return pending.thread == thread && pending.transaction == transaction && pending.level >= level;
  };
  if (!undone) {
    for (SPendingTag& pending : m_pendingTags)
      if (ofScope(pending)) pending.level = level - 1;
    return;
  }
  for (auto it = m_pendingTags.rbegin(); it != m_pendingTags.rend(); ++it)
    if (ofScope(*it)) TakeOutAddedTag(*it);
  std::erase_if(m_pendingTags, ofScope);
  m_pendingTagCount.store(m_pendingTags.size());
}

void VXMetabase::OnTagTablesRollback(DWORD thread, ULONGLONG transaction) {
  // Most rollbacks concern no tag: they pass without the lock.
  if (transaction == 0 || m_pendingTagCount.load() == 0) return;
  CTagTablesWriteLock alone(*this);
  // Newest first, so that a group goes after the tags added to it.
  for (auto it = m_pendingTags.rbegin(); it != m_pendingTags.rend(); ++it)
    if (it->thread == thread && it->transaction == transaction) TakeOutAddedTag(*it);
  std::erase_if(m_pendingTags, [&](const SPendingTag& pending) {
    return pending.thread == thread && pending.transaction == transaction;
  });
  m_pendingTagCount.store(m_pendingTags.size());
}

void VXMetabase::TakeOutAddedTag(const SPendingTag& added) {
  const auto tag = m_tags.find(added.oid);
  if (tag != m_tags.end() && tag->second->Key(tag->second->groupId).CompareNoCase(added.key) == 0) m_tags.erase(tag);
  const auto group = m_groups.find(added.groupId);
  if (group == m_groups.end()) return;
  group->second.tags.erase(added.key);
  group->second.MakeTagsUC();
  if (!added.groupAdded) return;
  // The group's row is gone with the transaction, and so is every tag in it.
  for (const auto& [key, inGroup] : group->second.tags.Entries()) m_tags.erase(inGroup->oid);
  m_groups.erase(group);
}
