// Finding tag definitions by id, key and name, and reading the names of
// their values on first need.
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXRegExp.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/Crt.h"
#include "win32/Sync.h"

// ---- the tag tables' lock

void VXMetabase::CTagTablesLock::lock_shared() {
  std::unique_lock<std::mutex> hold(m_mutex);
  // Readers also stand back while a writer is only waiting, so a steady stream of lookups cannot
  // keep it out for good. For the same reason a thread holding the shared lock must not ask for it
  // again: with a writer queued in between, each would wait for the other.
  m_readersMayGo.wait(hold, [this] { return !m_writing && m_waitingWriters == 0; });
  ++m_readers;
}

void VXMetabase::CTagTablesLock::unlock_shared() {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Only the last reader to leave can make room for a writer, and with no writer waiting there is
  // nobody to wake.
  if (--m_readers == 0 && m_waitingWriters > 0) m_writerMayGo.notify_one();
}

void VXMetabase::CTagTablesLock::lock() {
  std::unique_lock<std::mutex> hold(m_mutex);
  // Counted before the wait, so readers arriving from here on queue behind this writer; after the
  // wait m_writing takes over holding them back.
  ++m_waitingWriters;
  m_writerMayGo.wait(hold, [this] { return !m_writing && m_readers == 0; });
  --m_waitingWriters;
  m_writing = true;
}

void VXMetabase::CTagTablesLock::unlock() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_writing = false;
  // Writers first; the readers held back meanwhile go when none waits.
  if (m_waitingWriters > 0)
    m_writerMayGo.notify_one();
  else
    m_readersMayGo.notify_all();
}

// Guards may nest on one thread: the inner one takes nothing and its Unlock does nothing, so the
// outer guard alone decides when the lock is let go.
VXMetabase::CTagTablesWriteLock::CTagTablesWriteLock(VXMetabase& store) : m_store(store) {
  const DWORD self = GetCurrentThreadId();
  // Only this thread writes its own id, so seeing it means this thread holds the lock.
  if (m_store.m_tagLockWriter.load() == self) return;
  m_store.m_tagLock.lock();
  m_store.m_tagLockWriter.store(self);
  m_owns = true;
}

void VXMetabase::CTagTablesWriteLock::Unlock() {
  if (!m_owns) return;
  // Cleared first, so an early Unlock followed by another one releases the lock just once.
  m_owns = false;
  // The id must go before the lock does. Cleared afterwards, it could wipe the id of the next
  // writer, whose nested guard would then wait for its own thread.
  m_store.m_tagLockWriter.store(0);
  m_store.m_tagLock.unlock();
}

// The pointer that find returns leads into the maps and holds only under the lock, so use must
// copy what it needs, and find runs again after the change of lock. Without load the lock is never
// taken alone.
template <typename Find, typename Use>
bool VXMetabase::LookUpTag(Find find, bool load, Use use) {
  {
    CTagTablesReadLock shared(m_tagLock);
    const std::shared_ptr<STag>* found = find();
    if (!found) return false;
    if (!load || (*found)->valuesLoaded) {
      use(*found);
      return true;
    }
  }
  // The value names are read once, under the lock alone; another thread may
  // have read them (or the tables changed) since the shared lock was let go.
  CTagTablesWriteLock alone(*this);
  const std::shared_ptr<STag>* found = find();
  if (!found) return false;
  // The result is ignored on purpose of the lookup: the definition counts as found even when its
  // value names could not be read.
  if (!(*found)->valuesLoaded) GetTagValues(**found);
  use(*found);
  return true;
}

// Hands out the shared definition itself rather than a copy; when the id is unknown, the caller's
// pointer stays as it was.
bool VXMetabase::GetTag(UINT tagOid, std::shared_ptr<STag>& tag, bool load) {
  return LookUpTag(
      [&]() -> const std::shared_ptr<STag>* {
        const auto entry = m_tags.find(tagOid);
        return entry == m_tags.end() ? nullptr : &entry->second;
      },
      load, [&](const std::shared_ptr<STag>& found) { tag = found; });
}

bool VXMetabase::GetTag(UINT tagOid, STag& tag, STagGroup* group, bool load) {
  tag.Clear();
  return LookUpTag(
      [&]() -> const std::shared_ptr<STag>* {
        const auto entry = m_tags.find(tagOid);
        return entry == m_tags.end() ? nullptr : &entry->second;
      },
      load, [&](const std::shared_ptr<STag>& found) {
        tag = *found;
        if (group) {
          // The group's id is case-sensitive, as the group map's key.
          const auto entry = m_groups.find(found->groupId);
          // Copied under the same lock as the tag, so both belong to one state of the tables;
          // without a matching group the caller's object is left alone.
          if (entry != m_groups.end()) *group = entry->second;
        }
      });
}

bool VXMetabase::GetTag(const CString& groupId, const CString& tagId, const CString& tagName, int index, STag& tag,
                        bool load) {
  tag.Clear();
  // The probe exists only to build the key in the same form the stored tags use, and does so
  // before any lock is taken.
  STag probe;
  probe.id = tagId;
  probe.tag = tagName;
  probe.idx = index;
  const CString key = probe.Key(groupId);
  return LookUpTag(
      [&]() -> const std::shared_ptr<STag>* {
        const auto group = m_groups.find(groupId);
        if (group == m_groups.end()) return nullptr;
        // Whoever changes a group's tags rebuilds its index under the lock
        // alone, so this finds it current and only reads it.
        const auto found = group->second.FindTag(key);
        return found == group->second.tagsUC.end() ? nullptr : &found->second;
      },
      load, [&](const std::shared_ptr<STag>& found) { tag = *found; });
}

bool VXMetabase::GetTag(const VXETWrapper::STagData& reported, STag& tag, bool load) {
  CString id(reported.id.c_str());
  if (!reported.language.empty()) {
    const int hyphen = id.Find(u'-');
    // With a language reported, "title-de" is looked up as "title"; an id that starts with a
    // hyphen stays whole.
    if (hyphen > 0) id = id.Left(hyphen);
  }
  return GetTag(CString(reported.group.c_str()), id, CString(reported.name.c_str()), reported.index, tag, load);
}

bool VXMetabase::GetTag(const CString& key, STag& tag, bool load) {
  std::vector<CString> parts;
  if (key.Find(u"\\\\") < 0) {
    VXStringHelper::Split(key, u"\\", parts, false);
  } else {
    // A doubled backslash ends a part and begins the next with a backslash.
    CString marked = key;
    // The carriage return marks the backslash that belongs to the next part: G\\x\N becomes the
    // parts G, \x and N.
    marked.Replace(u"\\\\", u"\\\r");
    VXStringHelper::Split(marked, u"\\", parts, false);
    for (CString& part : parts) part.Replace(u'\r', u'\\');
  }
  std::erase_if(parts, [](const CString& part) { return part.IsEmpty(); });
  switch (parts.size()) {
    case 4:
      return GetTag(parts[0], parts[1], parts[2], _wtol(parts[3].GetString()), tag, load);
    case 3:
      return GetTag(parts[0], parts[1], parts[2], 0, tag, load);
    case 1: {
      UINT target = 0;
      {
        // Let go before the GetTag call below, which takes the lock itself and may need it alone.
        CTagTablesReadLock shared(m_tagLock);
        const auto own = m_ownTagsByName.find(parts[0]);
        if (own != m_ownTagsByName.end())
          target = own->second->aliasOid != 0 ? own->second->aliasOid : own->second->oid;
      }
      if (target == 0) {
        tag.Clear();
        return false;
      }
      return GetTag(target, tag, nullptr, load);
    }
    default:
      tag.Clear();
      return false;
  }
}

CString VXMetabase::GetTagKey(UINT tagOid) const {
  CTagTablesReadLock shared(m_tagLock);
  const auto entry = m_tags.find(tagOid);
  if (entry == m_tags.end()) return CString();
  return entry->second->Key(entry->second->groupId);
}

// Returns 0 for an unknown tag. The lookup asks for the value names too, so the first call for a
// tag may read the database.
UINT VXMetabase::GetOid(const CString& groupId, const CString& tagId, const CString& tagName, int index) {
  STag tag;
  return GetTag(groupId, tagId, tagName, index, tag, true) ? tag.oid : 0;
}

UINT VXMetabase::GetOid(const CString& key) {
  STag tag;
  return GetTag(key, tag, true) ? tag.oid : 0;
}

// Ids are appended to what the list already holds, and the result tells whether it is non-empty at
// the end. Plain names are compared with case.
bool VXMetabase::GetOidByName(const CString& name, std::vector<UINT>& oids, bool pattern) const {
  VXRegExp expression;
  // A pattern that does not compile matches nothing.
  const bool compiled = pattern && expression.SetPattern(name.GetString(), false) == VXRegExp::RePatternSet;
  CTagTablesReadLock shared(m_tagLock);
  for (const auto& [groupId, group] : m_groups) {
    for (const auto& [key, tag] : group.tags.Entries()) {
      const bool match = pattern ? compiled && expression.Match(tag->tag.GetString()) == VXRegExp::ReMatch
                                 : tag->tag.Compare(name.GetString()) == 0;
      if (match) oids.push_back(tag->oid);
    }
  }
  return !oids.empty();
}

// Fills the shared definition in place, so the caller must hold the lock alone, as LookUpTag does.
bool VXMetabase::GetTagValues(STag& tag) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::GetTagValues", __LINE__, RK_SOURCE_FILE);
  // Marked loaded whatever happens below, so a failing read is not repeated.
  tag.valuesLoaded = true;
  if (!m_db) return false;
  CRKSQLite::SInstanceData* instance = m_db->GetInstance();
  if (!instance) return false;
  std::shared_ptr<CRKSQLite::CStatement> statement = instance->GetPreparedStatement(u"mb_gtv");
  if (!statement) {
    statement = std::make_shared<CRKSQLite::CStatement>(m_db);
    if (statement->Prepare(u"SELECT tkey,lang,value FROM md_tag_value WHERE tag_oid = ?1 ORDER BY tkey,lang,value") !=
        0)
      return false;
    instance->SetPreparedStatement(u"mb_gtv", statement);
  }
  CRKSQLite::CPreparedStatementHolder holder(statement);
  holder->BindInt(1, tag.oid);
  const int first = holder->Execute(true);
  CString currentKey;
  std::vector<VXLangString> current;
  // Tells the first row from a change of key; without it the empty start value would be stored as
  // a key with no names.
  bool open = false;
  for (int result = first; result == 100; result = holder->Step(true)) {
    const CString key = holder->GetString(0);
    // The rows come sorted by key, so a new key closes the previous one. For keys 1, 1, 2 the
    // third row stores two names under 1, and the line after the loop stores the last under 2.
    if (open && key.Compare(currentKey.GetString()) != 0) {
      tag.valueNames[currentKey] = std::move(current);
      current.clear();
    }
    currentKey = key;
    open = true;
    current.emplace_back(holder->GetString(1), holder->GetString(2).GetString());
  }
  if (open) tag.valueNames[currentKey] = std::move(current);
  return first == 100 || first == 0;
}

// ---- test hooks

void VXMetabase::AddGroupForTesting(const STagGroup& group) {
  CTagTablesWriteLock alone(*this);
  STagGroup& stored = m_groups[group.id] = group;
  // Needed before the lock is let go, since lookups by key only read this index.
  stored.MakeTagsUC();
  for (const auto& [key, tag] : stored.tags.Entries()) {
    tag->groupId = stored.id;
    // The id leads to the same object as the group does, so value names loaded by one route are
    // there for the other.
    m_tags[tag->oid] = tag;
  }
}

void VXMetabase::AddOwnTagForTesting(const std::shared_ptr<STag>& tag) {
  CTagTablesWriteLock alone(*this);
  m_ownTagList.push_back(tag);
  m_ownTagMap[tag->oid] = tag;
  // A one-part key takes only the id from here; the definition itself then comes from m_tags,
  // which this method does not fill.
  m_ownTagsByName[tag->tag] = tag;
}
