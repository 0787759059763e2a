/*
 * Decides which metadata tags and tag groups are left out, from two layers: the include, exclude
 * and protect entries of the XML configuration, and the maps saved earlier as one binary record in
 * the settings store. LoadConfig builds both maps, Update replaces them in memory and Store writes
 * them out; Store also drops the results that GetExcludedTags and GetARGExcludes keep, so it has
 * to follow Update for these to change. A new exclusion raises a trim request, which Store saves
 * as a setting and ResetTrim takes back. One recursive lock guards this state; the loading helpers
 * take no lock themselves and run under LoadConfig's.
 */
#include "engine/metabase/VXMetabaseTagManager.h"

#include <set>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXRegExp.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseConfigXml.h"
#include "sq/VXSettingsStore.h"
#include "xml/XmlDom.h"

namespace {

constexpr const char16_t* kTagManagerSource = u"VXMetabaseTagManager";
constexpr const char16_t* kTagManagerDataKey = u"mb.tagmanager.data";
constexpr const char16_t* kTagManagerTrimKey = u"db.compact.trim_tag_data";
// Written at the head of the record and again before each entry.
constexpr WORD kTagManagerVersion = 1;

using SData = VXMetabaseTagManager::SData;
using CDataMap = VXMetabaseTagManager::CDataMap;

// The settings store of the store's database; null while none is open.
VXSettingsStore* TagManagerSettings(VXMetabase* metabase) {
  CRKEngine5* engine = metabase ? metabase->Engine() : nullptr;
  VXSettingsStore* settings = engine ? engine->Settings() : nullptr;
  return settings && settings->IsOpen() ? settings : nullptr;
}

CTZLLogfile* TagManagerLog(VXMetabase* metabase) {
  return metabase && metabase->Engine() ? metabase->Engine()->Log() : nullptr;
}

bool TagManagerReadTrim(VXMetabase* metabase) {
  VXSettingsStore* settings = TagManagerSettings(metabase);
  return settings && settings->GetBool(kTagManagerTrimKey, false);
}

// A comma-separated list: commas inside double quotes do not split, the
// quotes go, a doubled quote stands for one; empty items are dropped and
// items keep their blanks.
std::vector<CString> TagManagerSplitList(const CString& text) {
  // For example, a,"b,c",,"d""e" gives three items: a, then b,c and then d"e.
  std::vector<CString> items;
  std::u16string item;
  bool quoted = false;
  const std::u16string s = text.GetString();
  for (size_t k = 0; k < s.size(); ++k) {
    const char16_t c = s[k];
    if (c == u'"') {
      // A doubled quote counts as a character only inside quotes; outside, the pair just opens and
      // closes an empty quoted stretch.
      if (quoted && k + 1 < s.size() && s[k + 1] == u'"') {
        item += u'"';
        ++k;
      } else {
        quoted = !quoted;
      }
    } else if (c == u',' && !quoted) {
      if (!item.empty()) items.emplace_back(item.c_str());
      item.clear();
    } else {
      item += c;
    }
  }
  // The last item has no comma after it; with an unclosed quote it holds the rest of the text,
  // commas included.
  if (!item.empty()) items.emplace_back(item.c_str());
  return items;
}

// The entry count comes first, then version, id, flags and exclusion texts for each entry.
// TagManagerRead takes the fields in this same order and with the same widths, so the two must
// change together.
void TagManagerWrite(CRKFile& file, const CDataMap& map) {
  file << static_cast<UINT>(map.size());
  for (const auto& [id, data] : map) file << kTagManagerVersion << id << data.flags << data.excludes;
}

// Collects into a list instead of a map in use, so that Load can sift the entries before they take
// effect.
void TagManagerRead(CRKFile& file, std::vector<std::pair<UINT, SData>>& entries) {
  UINT count = 0;
  file >> count;
  for (UINT k = 0; k < count; ++k) {
    WORD version = 0;
    UINT id = 0;
    SData data;
    file >> version >> id >> data.flags >> data.excludes;
    entries.emplace_back(id, std::move(data));
  }
}

// Compares only entries that next marks as excluded: id 7 counts when it was included or had no
// entry before, but not when it was excluded already. Entries that next no longer has are not
// looked at.
bool TagManagerNewlyExcludes(const CDataMap& next, const CDataMap& current) {
  for (const auto& [id, data] : next) {
    if ((data.flags & SData::eExclude) == 0) continue;
    const auto found = current.find(id);
    if (found == current.end() || (found->second.flags & SData::eExclude) == 0) return true;
  }
  return false;
}

// Ordinal order is case-sensitive, so two spellings of one text stay two entries in the sets of
// GetARGExcludes.
struct TagManagerOrdinalLess {
  bool operator()(const CString& a, const CString& b) const { return a.Compare(b) < 0; }
};

}  // namespace

VXMetabaseTagManager::VXMetabaseTagManager(VXMetabase* metabase) : m_metabase(metabase) {
  m_trimRequested = TagManagerReadTrim(metabase);
}

VXMetabaseTagManager::VXMetabaseTagManager(const VXMetabaseTagManager& other) : m_metabase(other.m_metabase) {
  std::lock_guard<std::recursive_mutex> lock(other.m_lock);
  CopyFrom(other);
}

VXMetabaseTagManager& VXMetabaseTagManager::operator=(const VXMetabaseTagManager& other) {
  if (this == &other) return *this;
  // Both locks are taken together without deadlock, even when two threads assign the same pair in
  // opposite directions.
  std::scoped_lock lock(m_lock, other.m_lock);
  m_metabase = other.m_metabase;
  CopyFrom(other);
  return *this;
}

VXMetabaseTagManager::~VXMetabaseTagManager() = default;

// Takes no lock: the callers hold the other object's, and the assignment its own as well.
// m_metabase is left to them, and a new field has to be added here or copies lose it.
void VXMetabaseTagManager::CopyFrom(const VXMetabaseTagManager& other) {
  m_groups = other.m_groups;
  m_tags = other.m_tags;
  m_configuredGroups = other.m_configuredGroups;
  m_immediate = other.m_immediate;
  m_trimRequested = other.m_trimRequested;
  m_argExcludes = other.m_argExcludes;
  m_excludedTags = other.m_excludedTags;
  m_tagGroups = other.m_tagGroups;
}

// Both results derive from the group and tag maps, so whatever changes those has to lead here
// before the results are asked for again.
void VXMetabaseTagManager::ClearCaches() {
  m_argExcludes.clear();
  m_excludedTags.Reset();
}

void VXMetabaseTagManager::LogException(int line) const {
  if (CTZLLogfile* log = TagManagerLog(m_metabase)) log->AddCurrentException(line, kTagManagerSource);
}

bool VXMetabaseTagManager::LoadConfig(IXMLDOMElement* element) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  try {
    m_groups.clear();
    m_tags.clear();
    m_tagGroups.clear();
    ClearCaches();
    // The flag belongs to the database now open: the manager is made with
    // the store, before any database is.
    m_trimRequested = TagManagerReadTrim(m_metabase);
    // Load needs this map of tag to group to recognise stored tags of protected groups, so it is
    // filled first.
    if (m_metabase)
      for (const auto& [groupId, group] : m_metabase->Groups())
        for (const auto& [key, tag] : group.tags)
          if (tag) m_tagGroups.emplace(tag->oid, group.oid);
    if (element) {
      LoadNodes(element, true, m_configuredGroups);
      LoadNodes(element, false, m_tags);
    }
    // The configured groups stay in a map of their own, because Load reads the protected ones from
    // it while it overlays m_groups with the stored entries.
    m_groups = m_configuredGroups;
    Load(m_groups, m_tags);
    m_immediate.clear();
    if (element)
      for (const IXMLDOMElementPtr& immediate : metabaseconfig::SelectElements(element, u"immediate"))
        m_immediate.emplace_back(immediate->Gettext());
    // A failure inside Load is logged there and does not change this result; the configured
    // entries then stand alone.
    return true;
  } catch (...) {
    LogException(__LINE__);
    return false;
  }
}

// Returns the ids of all groups that fit. Plain text has to equal the group's name, case aside,
// and is never compiled as a pattern; a pattern that does not compile yields no ids.
std::vector<UINT> VXMetabaseTagManager::MatchGroup(const CString& text, bool regexp) const {
  std::vector<UINT> ids;
  if (!m_metabase) return ids;
  VXRegExp pattern;
  if (regexp && (pattern.SetPattern(text, false) != VXRegExp::RePatternSet || !pattern.PatternValid())) return ids;
  for (const auto& [groupId, group] : m_metabase->Groups()) {
    const bool matches = regexp ? pattern.Match(group.id) == VXRegExp::ReMatch : group.id.CompareNoCase(text) == 0;
    if (matches) ids.push_back(group.oid);
  }
  return ids;
}

// Turns each group or tag node into one entry and merges it into the target under every id the
// node matches. Ids are resolved against the metabase's present groups, so a node that matches
// nothing leaves no trace.
void VXMetabaseTagManager::LoadNodes(IXMLDOMElement* element, bool groups, CDataMap& target) {
  for (const IXMLDOMElementPtr& node : metabaseconfig::SelectElements(element, groups ? u"group" : u"tag")) {
    SData entry;
    entry.flags = SData::eConfigured;
    CString match, excludes, type, groupAttribute;
    VXXML::HasAttribute(node, u"match", match);
    if (VXXML::HasAttribute(node, u"import_exclude", excludes)) entry.excludes = TagManagerSplitList(excludes);
    // A node without a type= attribute is skipped whole, its import_exclude list included.
    if (!VXXML::HasAttribute(node, u"type", type)) continue;
    bool unprotect = false;
    // Items apply from left to right, and include and exclude each clear the other, so
    // "include,exclude" ends as exclude.
    for (CString item : TagManagerSplitList(type)) {
      item.MakeUpper();
      if (item == u"PROTECT") {
        entry.flags |= SData::eProtect;
      } else if (item == u"UNPROTECT") {
        unprotect = true;
      } else if (item == u"INCLUDE") {
        entry.flags = (entry.flags & ~SData::eExclude) | SData::eInclude;
      } else if (item == u"EXCLUDE") {
        entry.flags = (entry.flags & ~SData::eInclude) | SData::eExclude;
      }
    }
    if (!groups && !VXXML::HasAttribute(node, u"group", groupAttribute)) continue;
    const bool regexp = VXMetabase::CleanString(match).CompareNoCase(u"REGEXP") == 0;
    const CString text(node->Gettext());

    std::vector<UINT> ids;
    if (groups) {
      ids = MatchGroup(text, regexp);
    } else if (!regexp) {
      // The plain form names a single tag by its full key, made of the group= text, the node's
      // text and a closing 0.
      VXMetabase::STag tag;
      if (m_metabase && m_metabase->GetTag(groupAttribute + u"\\" + text + u"\\0", tag, false) && tag.oid)
        ids.push_back(tag.oid);
    } else if (m_metabase) {
      VXRegExp pattern;
      if (pattern.SetPattern(text, false) == VXRegExp::RePatternSet && pattern.PatternValid())
        for (const auto& [groupId, group] : m_metabase->Groups()) {
          // The group= attribute is compared as plain text even here; only the node's text is a
          // pattern, and it is matched against the tag's id and name joined by a backslash.
          if (group.id.CompareNoCase(groupAttribute) != 0) continue;
          for (const auto& [key, tag] : group.tags)
            if (tag && pattern.Match(tag->id + u"\\" + tag->tag) == VXRegExp::ReMatch) ids.push_back(tag->oid);
        }
    }

    for (UINT id : ids) {
      auto found = target.find(id);
      if (found == target.end()) {
        target.emplace(id, entry);
        continue;
      }
      SData& existing = found->second;
      // The opposite flag goes before the new ones are joined in, so that a later node overrides
      // an earlier one and no entry ends up both included and excluded.
      if (entry.flags & SData::eInclude) existing.flags &= ~SData::eExclude;
      if (entry.flags & SData::eExclude) existing.flags &= ~SData::eInclude;
      existing.flags |= entry.flags;
      // Unprotect acts only on an entry that an earlier node made, and comes after the join so
      // that it wins over a protect in the same node.
      if (unprotect) existing.flags &= ~SData::eProtect;
    }
  }
}

// Overlays the stored entries on the configured ones: a stored entry replaces the configured one
// of the same id, unless its group is protected. No open settings store or no saved record is not
// a failure, and leaves the maps as they are.
bool VXMetabaseTagManager::Load(CDataMap& groups, CDataMap& tags) {
  try {
    VXSettingsStore* settings = TagManagerSettings(m_metabase);
    if (!settings) return true;
    CRKMemFile file(false, 4096, 4096);
    if (!settings->GetFile(kTagManagerDataKey, &file)) return true;
    file.Rewind();
    WORD version = 0;
    file >> version;
    // Both lists are read in full before either map is touched, so an exception during reading
    // leaves the maps unchanged.
    std::vector<std::pair<UINT, SData>> storedGroups, storedTags;
    TagManagerRead(file, storedGroups);
    TagManagerRead(file, storedTags);

    std::set<UINT> protectedGroups;
    for (const auto& [id, data] : m_configuredGroups)
      if (data.flags & SData::eProtect) protectedGroups.insert(id);
    auto inProtectedGroup = [&](UINT tagOid) {
      const auto found = m_tagGroups.find(tagOid);
      return found != m_tagGroups.end() && protectedGroups.count(found->second) != 0;
    };
    for (auto& [id, data] : storedGroups) {
      // Protection of a group comes from the configuration alone; a stored flag cannot bring it
      // in.
      data.flags &= ~SData::eProtect;
      if (protectedGroups.count(id)) continue;
      groups[id] = data;
    }
    for (auto& [id, data] : storedTags) {
      // Protection of a group reaches its tags: if group 3 is protected and tag 10 belongs to it,
      // a stored entry for tag 10 is dropped. A tag with no known group counts as unprotected.
      if (inProtectedGroup(id)) continue;
      tags[id] = data;
    }
    return true;
  } catch (...) {
    LogException(__LINE__);
    return false;
  }
}

void VXMetabaseTagManager::Store() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  try {
    ClearCaches();
    VXSettingsStore* settings = TagManagerSettings(m_metabase);
    if (!settings) return;
    CRKMemFile file(false, 4096, 4096);
    file << kTagManagerVersion;
    TagManagerWrite(file, m_groups);
    TagManagerWrite(file, m_tags);
    file.Rewind();
    // The trim setting is written only after the record itself was saved, and only when a trim is
    // wanted.
    if (!settings->SetFile(kTagManagerDataKey, &file) || !m_trimRequested) return;
    if (CTZLLogfile* log = TagManagerLog(m_metabase))
      log->AddInformal(u"TagManager: Compact & Optimize configured to run TRIM 'tag data' on next run.", 1, __LINE__,
                       kTagManagerSource);
    settings->SetBool(kTagManagerTrimKey, true);
  } catch (...) {
    LogException(__LINE__);
  }
}

void VXMetabaseTagManager::Update(const CDataMap& groups, const CDataMap& tags) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The request is sticky: once raised, a later Update without new exclusions does not lower it.
  // It has to be worked out before the maps are replaced, as it compares against the old ones.
  if (!m_trimRequested) m_trimRequested = TagManagerNewlyExcludes(groups, m_groups) || TagManagerNewlyExcludes(tags, m_tags);
  m_groups = groups;
  m_tags = tags;
}

// Sorts the differences between two maps into ids that become included, ids that become excluded
// and ids whose other flags changed. Only flags are compared, and protected entries are left out.
void VXMetabaseTagManager::Compare(const CDataMap& newMap, const CDataMap& current, std::vector<UINT>& includes,
                                   std::vector<UINT>& excludes, std::vector<UINT>& changed) {
  includes.clear();
  excludes.clear();
  changed.clear();
  for (const auto& [id, data] : newMap) {
    if (data.flags & SData::eProtect) continue;
    const auto found = current.find(id);
    // An id with no earlier entry is a change in itself, and counts as excluded unless it carries
    // the include flag.
    if (found == current.end()) {
      (data.flags & SData::eInclude ? includes : excludes).push_back(id);
    } else if (found->second.flags != data.flags) {
      if (data.flags & SData::eInclude)
        includes.push_back(id);
      else if (data.flags & SData::eExclude)
        excludes.push_back(id);
      else
        changed.push_back(id);
    }
  }
  // An entry that is gone undoes its effect: if id 5 was excluded in current and is missing from
  // newMap, it is reported as included, and the other way round.
  for (const auto& [id, data] : current) {
    if ((data.flags & SData::eProtect) || newMap.count(id)) continue;
    (data.flags & SData::eInclude ? excludes : includes).push_back(id);
  }
}

UINT VXMetabaseTagManager::GetTagGroup(UINT tagOid) const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  const auto found = m_tagGroups.find(tagOid);
  return found == m_tagGroups.end() ? 0 : found->second;
}

// One included tag is enough to make its group count as included, even when the group's own entry
// excludes it.
bool VXMetabaseTagManager::GroupIncluded(UINT groupOid) const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  const auto group = m_groups.find(groupOid);
  if (group != m_groups.end() && (group->second.flags & SData::eInclude)) return true;
  for (const auto& [tagOid, data] : m_tags) {
    if ((data.flags & SData::eInclude) == 0) continue;
    const auto found = m_tagGroups.find(tagOid);
    if (found != m_tagGroups.end() && found->second == groupOid) return true;
  }
  return false;
}

CBitVector VXMetabaseTagManager::GetExcludedTags() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // An empty set doubles as "not worked out yet", so a result without exclusions is built anew on
  // each call.
  if (!m_excludedTags.IsEmpty() || !m_metabase) return m_excludedTags;
  std::map<UINT, const VXMetabase::STagGroup*> byOid;
  for (const auto& [groupId, group] : m_metabase->Groups()) byOid.emplace(group.oid, &group);
  for (const auto& [groupOid, data] : m_groups) {
    // A group entry without the include flag excludes all its tags, also when it has no exclude
    // flag; a group with no entry adds nothing.
    if (data.flags & SData::eInclude) continue;
    const auto found = byOid.find(groupOid);
    if (found == byOid.end()) continue;
    for (const auto& [key, tag] : found->second->tags)
      if (tag) m_excludedTags.Set(tag->oid, 1024);
  }
  // Tags come after groups so that they can override them: with group 3 excluded and holding tags
  // 10, 11 and 12, an include entry for tag 11 leaves 10 and 12.
  for (const auto& [tagOid, data] : m_tags) {
    if (data.flags & SData::eExclude)
      m_excludedTags.Set(tagOid, 1024);
    else if (data.flags & SData::eInclude)
      m_excludedTags.Clear(tagOid);
  }
  return m_excludedTags;
}

// Gathers the exclusion arguments for the tool: the configuration's immediate texts first, then
// those of excluded groups that nothing included still needs. An empty result is not remembered,
// so the next call builds it again and repeats its warnings.
std::vector<CString> VXMetabaseTagManager::GetARGExcludes() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_argExcludes.empty()) return m_argExcludes;
  std::vector<CString> texts = m_immediate;
  std::set<CString, TagManagerOrdinalLess> keep, exclude;
  auto addTexts = [](std::set<CString, TagManagerOrdinalLess>& set, const SData& data) {
    for (const CString& text : data.excludes)
      if (!text.IsEmpty()) set.insert(text);
  };
  for (const auto& [groupOid, data] : m_groups) {
    if (data.flags & SData::eInclude) addTexts(keep, data);
    if (data.flags & SData::eExclude) addTexts(exclude, data);
  }
  for (const auto& [tagOid, data] : m_tags) {
    if ((data.flags & SData::eInclude) == 0) continue;
    const auto group = m_tagGroups.find(tagOid);
    if (group == m_tagGroups.end()) continue;
    const auto entry = m_groups.find(group->second);
    // An included tag holds back its group's texts even when the group is excluded, since an
    // argument for the whole group could take that tag along.
    if (entry != m_groups.end()) addTexts(keep, entry->second);
  }
  // The keep set wins over the exclude set, but the immediate texts are already in the list and
  // are not held back by it.
  for (const CString& text : exclude)
    if (!keep.count(text)) texts.push_back(text);
  // The texts come from the configuration and from a database that may have
  // been made elsewhere; each becomes a line of the tool's requests, where
  // any other option (-if with code, -o, -execute...) would do what the
  // user never chose.
  CTZLLogfile* log = TagManagerLog(m_metabase);
  for (const CString& text : texts) {
    if (VXETWrapper::IsExclusionArgument(text.GetString())) {
      m_argExcludes.push_back(text);
    } else if (log) {
      CString message;
      message.Format(u"TagManager: the import exclusion '%s' is no tag exclusion and is left out.",
                     text.GetString());
      log->AddWarning(message, 1, __LINE__, kTagManagerSource);
    }
  }
  return m_argExcludes;
}

void VXMetabaseTagManager::ResetTrim() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_trimRequested = false;
  // The stored setting is cleared along with the flag, or the next LoadConfig would read the
  // request back.
  if (VXSettingsStore* settings = TagManagerSettings(m_metabase)) settings->SetBool(kTagManagerTrimKey, false);
}

bool VXMetabaseTagManager::NeedsTrim() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_trimRequested;
}
