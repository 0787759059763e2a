/*
 * Stores the annotations of catalogue files in two tables: annoc holds one serialized container
 * per file, annoo one searchable row per object in it. A bit set of file ids, guarded by its own
 * mutex, mirrors which files have a container, so reads can say no without a query; it is empty
 * until Open fills it. Storing and deleting work on a file's whole version chain inside a
 * transaction, carry person-region tags over into the keywords when that option is on, and touch
 * the bit set after the commit.
 */
#include "engine/metabase/RKAnnoManager.h"

#include <algorithm>
#include <set>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoObject.h"
#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"
#include "engine/metabase/VXMetabaseAnno.h"
#include "sq/RKSQLite.h"
#include "win32/OleDateTime.h"

namespace {

// Running this destroys the stored annotations. annoo goes first because its coid refers to annoc.
// annoc.oid is the file id itself, which gives a file at most one container; annoo.oid is assigned
// by SQLite.
constexpr const char16_t* kAnnoCreateScript =
    u"DROP TABLE IF EXISTS annoo;DROP TABLE IF EXISTS annoc;"
    u"CREATE TABLE annoc (oid INTEGER PRIMARY KEY, ts REAL, bdata BLOB);"
    u"CREATE TABLE annoo (oid INTEGER PRIMARY KEY, coid INTEGER, class INTEGER, classdata TEXT, tag TEXT, "
    u"FOREIGN KEY(coid) REFERENCES annoc(oid) ON DELETE CASCADE);"
    u"CREATE INDEX idx_annoo_classdata ON annoo(classdata);CREATE INDEX idx_annoo_class ON annoo(class);";
// Not part of the table script: without it every container stored or deleted
// scans all object rows for its own (the delete by coid and the cascade).
constexpr const char16_t* kAnnoObjectIndex = u"CREATE INDEX IF NOT EXISTS idx_annoo_coid ON annoo(coid);";
constexpr UINT kAnnoEventGroup = 10000;
constexpr DWORD kAnnoResultSuccess = 10001;
constexpr DWORD kAnnoResultRemoveFailed = 17201;
// Standard tag slot of HierarchicalSubject.
constexpr int kAnnoHierarchicalSubjectSlot = 85;
// SetFileValues flags of a keyword change.
constexpr DWORD kAnnoKeywordStoreFlags = 12;

// The range is half open: kRegionClassFirst counts as a region, kRegionClassEnd no longer does.
bool AnnoIsRegion(const VXAnnoObject& object) {
  const int id = object.ClassID();
  return id >= CRKAnnoManager::kRegionClassFirst && id < CRKAnnoManager::kRegionClassEnd;
}

// Exact comparison, used where tags or keywords are compared with each other; matching against
// keywords stored on a file goes through the case-insensitive variant below.
bool AnnoContains(const std::vector<CString>& list, const CString& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

bool AnnoContainsNoCase(const std::vector<CString>& list, const CString& text) {
  return std::any_of(list.begin(), list.end(), [&](const CString& s) { return s.CompareNoCase(text) == 0; });
}

// Option 251: paths separated by semicolons outside double quotes; the quotes
// are dropped, a doubled quote stands for one, empty items are dropped.
std::vector<CString> AnnoSplitBasePaths(const CString& option) {
  // For example, a;"b;c";"d""e" gives three paths: a, then b;c, then d"e.
  std::vector<CString> paths;
  CString item;
  bool quoted = false;
  const int n = option.GetLength();
  for (int i = 0; i < n; ++i) {
    const char16_t c = option[i];
    if (c == u'"') {
      // A doubled quote counts as a literal one only inside quotes; the extra step of i skips its
      // second half, which would otherwise close the quoted part.
      if (quoted && i + 1 < n && option[i + 1] == u'"') {
        item += u'"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == u';' && !quoted) {
      if (!item.IsEmpty()) paths.push_back(item);
      item.Empty();
    } else {
      item += c;
    }
  }
  // The last path has no semicolon after it and is taken here. An unclosed quote also ends here,
  // with any later semicolons kept as part of the path.
  if (!item.IsEmpty()) paths.push_back(item);
  return paths;
}

// Every file whose annotations change gets an entry of the file history,
// stored later by the history's writer.
void AnnoManagerAppendHistory(CRKEngine5* engine, const std::vector<UINT>& files) {
  CRKFileHistory* history = engine ? engine->FileHistory() : nullptr;
  if (!history) return;
  for (UINT file : files) {
    const CRKFileHistoryEvent event(file, CRKFileHistoryEvent::eAnnotationsChanged);
    history->AppendHistory(&event, false);
  }
}

}  // namespace

CRKAnnoManager::CRKAnnoManager(CRKEngine5* engine) : m_engine(engine) {}

CRKAnnoManager::CRKAnnoManager(const CRKAnnoManager& other) : m_engine(other.m_engine), m_files(other.Files()) {}

// The other set is copied under its own lock before this one is taken, so the two locks are never
// held together and two managers assigned to each other on two threads cannot deadlock. The self
// check comes first because there is nothing to copy then.
CRKAnnoManager& CRKAnnoManager::operator=(const CRKAnnoManager& other) {
  if (this == &other) return *this;
  CBitVector files = other.Files();
  m_engine = other.m_engine;
  std::lock_guard<std::mutex> lock(m_filesLock);
  m_files = std::move(files);
  return *this;
}

CRKAnnoManager::~CRKAnnoManager() = default;

// Returns a copy, so the caller can walk it without the lock while other threads store or delete.
CBitVector CRKAnnoManager::Files() const {
  std::lock_guard<std::mutex> lock(m_filesLock);
  return m_files;
}

// A missing or null property reads as off.
bool CRKAnnoManager::OptionOn(int id) const {
  const VXProperty* property = m_engine->VXPGetProperty(id);
  return property && !property->IsNull() && property->GetBool();
}

// Falls back to the file itself when the relation manager returns 0, so the result can be used as
// a file id without a check.
UINT CRKAnnoManager::VerbFile(UINT fileId) {
  const UINT verbFile = m_engine->RelationManager().GetVerbFile(fileId, eVerbThumbnail);
  return verbFile != 0 ? verbFile : fileId;
}

// Collecting in a bit vector removes duplicates and gives ascending ids. The file itself is set
// explicitly, so the list is never empty and callers can build an IN list from it directly.
std::vector<UINT> CRKAnnoManager::VersionChain(UINT fileId) {
  CBitVector chain;
  m_engine->RelationManager().GetVersionsChain(fileId, chain, kAnnotationsAttribute, true);
  chain.Set(fileId);
  std::vector<UINT> ids;
  for (UINT i = chain.NextSet(0); i != CBitVector::npos; i = chain.NextSet(i + 1)) ids.push_back(i);
  return ids;
}

// Starts from nothing: existing annotations are dropped along with the tables, which is why Open
// calls it only when annoc is absent. The bit set is emptied first so that it names no file whose
// row is about to go.
bool CRKAnnoManager::Create() {
  try {
    {
      std::lock_guard<std::mutex> lock(m_filesLock);
      m_files.Clear();
    }
    CRKSQLite& db = m_engine->DB();
    return db.Execute(kAnnoCreateScript) == 0 && db.Execute(kAnnoObjectIndex) == 0;
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

void CRKAnnoManager::Open() {
  try {
    Close();
    CRKSQLite& db = m_engine->DB();
    if (!db.TableExists(u"annoc") && !Create()) return;
    // Tables made before the index: it is added where the file can be written.
    if (!db.IsReadOnly()) db.Execute(kAnnoObjectIndex, true);
    // The ids are read into a local set and moved in afterwards, so the lock is not held during
    // the query. If the statement can't be prepared, the set stays empty from Close and files read
    // as having no container.
    CBitVector files;
    CRKSQLite::CStatement statement(&db);
    if (statement.Prepare(u"SELECT DISTINCT oid FROM annoc") != 0) return;
    statement.ExecuteAndFetch(files);
    std::lock_guard<std::mutex> lock(m_filesLock);
    m_files = std::move(files);
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

void CRKAnnoManager::Close() {
  std::lock_guard<std::mutex> lock(m_filesLock);
  m_files.Clear();
}

// Answered from the bit set alone, without touching the tables. With eFollowVerb the question is
// put to the related thumbnail file, which is looked up before the lock is taken.
bool CRKAnnoManager::HasContainer(UINT fileId, DWORD flags) {
  try {
    if (flags & eFollowVerb) fileId = VerbFile(fileId);
    std::lock_guard<std::mutex> lock(m_filesLock);
    return m_files.Test(fileId);
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKAnnoManager::GetContainerTimestamp(UINT fileId, COleDateTime& timestamp, DWORD flags) {
  try {
    if (!HasContainer(fileId, 0)) return false;
    if (flags & eFollowVerb) fileId = VerbFile(fileId);
    CRKSQLite::CStatement statement(&m_engine->DB());
    if (statement.Prepare(u"SELECT ts FROM annoc WHERE oid = ?1") != 0) return false;
    statement.BindInt(1, fileId);
    // 100 is SQLite's SQLITE_ROW; anything else means there is no row to read the time from.
    if (statement.Execute() != 100) return false;
    timestamp = COleDateTime(statement.GetDouble(0));
    return true;
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// The container is emptied and given the resolved file id before anything can fail there, so on
// false for a file without annotations the caller holds an empty, unmodified container that
// already knows its file.
bool CRKAnnoManager::GetContainer(UINT fileId, VXAnnoContainer& container, DWORD flags) {
  try {
    if (flags & eFollowVerb) fileId = VerbFile(fileId);
    container.Clear();
    container.FileOid() = fileId;
    container.SetModified(false);
    if (!HasContainer(fileId, 0)) return false;
    CRKSQLite::CStatement statement(&m_engine->DB());
    if (statement.Prepare(u"SELECT bdata FROM annoc WHERE oid = ?1") != 0) return false;
    statement.BindInt(1, fileId);
    if (statement.Execute() != 100) return false;
    VXBlob blob;
    // An empty blob counts as no container, since there is nothing to parse.
    if (!statement.GetBlob(0, blob) || blob.Size() == 0) return false;
    statement.Finalize();
    CRKMemFile stream;
    stream.Attach(blob);
    stream.Rewind();
    const bool loaded = container.Load(&stream);
    // Cleared again after loading, so that filling the container from the database does not count
    // as an edit.
    container.SetModified(false);
    return loaded;
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// Collects the distinct, non-empty tags of region objects in the order they first appear. A null
// classData takes regions of every kind; otherwise the class data must match exactly. Tags that
// differ in case stay separate.
void CRKAnnoManager::GetRegionTags(const VXAnnoContainer& container, std::vector<CString>& tags, LPCWSTR classData) {
  tags.clear();
  for (const VXAnnoLayer* layer : container.Layers())
    for (const VXAnnoObject* object : layer->Objects()) {
      if (!AnnoIsRegion(*object)) continue;
      if (classData && object->ClassData().Compare(classData) != 0) continue;
      const CString tag = object->GetTag();
      if (!tag.IsEmpty() && !AnnoContains(tags, tag)) tags.push_back(tag);
    }
}

// False means no container could be read, true with an empty list means there is one without
// person regions. It reads the database, so callers must use it before they overwrite or delete
// the row.
bool CRKAnnoManager::StoredPersonTags(UINT fileId, std::vector<CString>& tags) {
  tags.clear();
  VXAnnoContainer old(nullptr);
  if (!GetContainer(fileId, old, 0)) return false;
  GetRegionTags(old, tags, kPersonRegionClassData);
  return true;
}

// Turns any exception into a logged false; the work is in SetContainerImpl.
bool CRKAnnoManager::SetContainer(UINT fileId, const VXAnnoContainer& container, EUpdateHint /*hint*/, DWORD sender,
                                  DWORD flags) {
  try {
    return SetContainerImpl(fileId, container, sender, flags);
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKAnnoManager::SetContainerImpl(UINT fileId, const VXAnnoContainer& container, DWORD sender, DWORD flags) {
  const bool syncKeywords = OptionOn(eOptSyncKeywords);
  std::vector<CString> oldTags;
  // Must be read before the new row replaces the old one, or the comparison further down would
  // find no tags to remove. It is skipped when keywords are not synchronized.
  const bool hadOld = syncKeywords && StoredPersonTags(fileId, oldTags);

  CRKSQLite& db = m_engine->DB();
  CSQLiteTransaction transaction(&db, false, u"CRKAnnoManager::SetContainer", __LINE__);
  if (!transaction.BeginTrans()) return false;

  // The container is serialized once and the same bytes are stored for each file of the chain.
  CRKMemFile stream;
  stream.Create(u"", false, 4096, 4096);
  if (!container.Store(&stream, nullptr)) return false;
  const BYTE* bytes = stream.GetBuffer();
  const int size = static_cast<int>(stream.GetFileSize());

  CRKSQLite::CStatement insertContainer(&db);
  CRKSQLite::CStatement deleteObjects(&db);
  CRKSQLite::CStatement insertObject(&db);
  if (insertContainer.Prepare(u"INSERT OR REPLACE INTO annoc (oid,ts,bdata) VALUES(?1,?2,?3)") != 0 ||
      deleteObjects.Prepare(u"DELETE FROM annoo WHERE coid = ?1") != 0 ||
      insertObject.Prepare(u"INSERT INTO annoo (coid,class,classdata,tag) VALUES(?1,?2,?3,?4)") != 0)
    return false;

  const std::vector<UINT> chain = VersionChain(fileId);
  // Order matters within a file: the container row must exist before object rows can refer to it
  // through coid, and the old object rows must be gone before the new ones are inserted, or both
  // sets would remain searchable.
  for (UINT file : chain) {
    insertContainer.BindInt(1, file);
    insertContainer.BindDouble(2, COleDateTime::GetCurrentTime());
    insertContainer.BindData(3, bytes, size);
    if (insertContainer.Execute() != 0) return false;
    deleteObjects.BindInt(1, file);
    if (deleteObjects.Execute() != 0) return false;
    for (const VXAnnoLayer* layer : container.Layers())
      for (const VXAnnoObject* object : layer->Objects()) {
        insertObject.BindInt(1, file);
        insertObject.BindInt(2, object->ClassID());
        insertObject.BindString(3, object->ClassData().GetString());
        insertObject.BindString(4, object->GetTag().GetString());
        if (insertObject.Execute() != 0) return false;
      }
  }

  // Both tag lists are expanded before they are compared, so a keyword that still follows from
  // some remaining tag is not removed. If the old list expands to A and B and the new one to B and
  // C, then add is B and C and remove is A; B is skipped later for files that already hold it.
  if (syncKeywords && !(flags & eNoKeywordUpdate)) {
    std::vector<CString> add;
    GetRegionTags(container, add, kPersonRegionClassData);
    ExplodeKeywords(add);
    std::vector<CString> remove;
    if (hadOld) {
      ExplodeKeywords(oldTags);
      for (const CString& keyword : oldTags)
        if (!AnnoContains(add, keyword)) remove.push_back(keyword);
    }
    // Base paths are off here because ExplodeKeywords has already put them in front; with true, a
    // path such as People would be prefixed twice.
    UpdateKeywords(chain, add, remove, false, true);
  }

  AnnoManagerAppendHistory(m_engine, chain);
  if (!transaction.Commit()) return false;
  // Bits are set only once the commit has succeeded, so a failed store leaves the set as it was.
  for (UINT file : chain) {
    m_engine->EQAdd(kAnnoEventGroup, eEventContainerSet, file, 0, u"", u"", sender);
    std::lock_guard<std::mutex> lock(m_filesLock);
    m_files.Set(file);
  }
  // The write-back is for the given file, not for the rest of its chain, and eNoRegionWriteBack
  // lets a caller suppress it.
  if (OptionOn(eOptWriteRegions) && !(flags & eNoRegionWriteBack)) WriteRegionsBack(fileId);
  return true;
}

// history decides whether the change is recorded. Regions are written back only if noRegions is
// false, skip is 0 and the option is on.
bool CRKAnnoManager::DeleteContainer(UINT fileId, DWORD sender, bool history, bool noRegions, UINT skip) {
  try {
    return DeleteContainerImpl(fileId, sender, history, noRegions, skip);
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKAnnoManager::DeleteContainerImpl(UINT fileId, DWORD sender, bool history, bool noRegions, UINT skip) {
  CRKSQLite& db = m_engine->DB();
  CSQLiteTransaction transaction(&db, false, u"CRKAnnoManager::DeleteContainer", __LINE__);
  if (!transaction.BeginTrans()) return false;

  const bool syncKeywords = OptionOn(eOptSyncKeywords);
  std::vector<CString> remove;
  // The tags live in the container, so they are read before the rows are deleted. The result is
  // ignored: without a container the list is empty and UpdateKeywords returns at once.
  if (syncKeywords) StoredPersonTags(fileId, remove);

  const std::vector<UINT> chain = VersionChain(fileId);
  CString sql;
  // Object rows are not named here: they go by the ON DELETE CASCADE of coid, which SQLite applies
  // only while foreign key enforcement is on for the connection. Ids without a row are no error,
  // so deleting a file that has no annotations succeeds.
  sql.Format(u"DELETE FROM annoc WHERE oid IN (%s)", CRKSQLite::OidListToCSVString(chain).GetString());
  if (db.Execute(sql.GetString()) != 0) return false;

  if (syncKeywords) UpdateKeywords(chain, {}, remove, true, false);

  if (history) AnnoManagerAppendHistory(m_engine, chain);
  if (!transaction.Commit()) return false;
  // The event carries the file that was asked for and then the chain member concerned, so one call
  // announces as many events as the chain has files.
  for (UINT file : chain) {
    m_engine->EQAdd(kAnnoEventGroup, eEventContainerDeleted, fileId, file, u"", u"", sender);
    std::lock_guard<std::mutex> lock(m_filesLock);
    m_files.Clear(file);
  }
  if (!noRegions && OptionOn(eOptWriteRegions) && skip == 0) WriteRegionsBack(fileId);
  return true;
}

bool CRKAnnoManager::CopyContainer(UINT source, UINT target, DWORD sender) {
  try {
    return CopyContainerImpl(source, target, sender);
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKAnnoManager::CopyContainerImpl(UINT source, UINT target, DWORD sender) {
  CRKSQLite& db = m_engine->DB();
  const bool targetHad = HasContainer(target, 0);
  const bool sourceHas = HasContainer(source, 0);
  // Neither has annotations (most copies): nothing to write, nothing to announce.
  if (!targetHad && !sourceHas) return true;
  CSQLiteTransaction transaction(&db, false, u"CRKAnnoManager::CopyContainer", __LINE__);
  if (!transaction.BeginTrans()) return false;

  // The target's old container has to go first: the copy below is a plain INSERT, which fails on
  // an oid that is already present.
  if (targetHad && !DeleteContainer(target, sender, true, false, 0)) return false;

  if (sourceHas) {
    CRKSQLite::CStatement copyContainer(&db);
    CRKSQLite::CStatement copyObjects(&db);
    // Parameter 1 is the source and 2 the target. The copy keeps the source's timestamp, where
    // SetContainer stamps the current time. annoo.oid is left out so that SQLite gives the copied
    // objects new ids.
    if (copyContainer.Prepare(u"INSERT INTO annoc (oid,ts,bdata) SELECT ?2,ts,bdata FROM annoc WHERE oid = ?1") != 0 ||
        copyObjects.Prepare(u"INSERT INTO annoo (coid,class,classdata,tag) "
                            u"SELECT ?2,class,classdata,tag FROM annoo WHERE coid = ?1") != 0)
      return false;
    copyContainer.BindInt(1, source);
    copyContainer.BindInt(2, target);
    copyObjects.BindInt(1, source);
    copyObjects.BindInt(2, target);
    if (copyContainer.Execute() != 0 || copyObjects.Execute() != 0) return false;
    if (OptionOn(eOptSyncKeywords)) {
      std::vector<CString> add;
      StoredPersonTags(source, add);
      // The tags are raw here, so base paths are added by UpdateKeywords, and nothing is added to
      // the thesaurus.
      UpdateKeywords({target}, add, {}, true, false);
    }
  }

  if (sourceHas || targetHad) AnnoManagerAppendHistory(m_engine, {target});
  if (!transaction.Commit()) return false;
  if (sourceHas) {
    std::lock_guard<std::mutex> lock(m_filesLock);
    m_files.Set(target);
  }
  if (sourceHas || targetHad) m_engine->EQAdd(kAnnoEventGroup, eEventContainerCopied, source, target, u"", u"", sender);
  return true;
}

// Runs without history and without writing regions back, and translates the outcome into the
// result codes above.
DWORD CRKAnnoManager::OnFileRemove(UINT fileId) {
  return DeleteContainer(fileId, 0, false, true, 0) ? kAnnoResultSuccess : kAnnoResultRemoveFailed;
}

// Replaces each keyword by one copy per base path; the bare keyword is not kept. With the paths
// People and Family and a separator of |, Anna becomes People|Anna and Family|Anna. Without
// configured paths the list is unchanged.
void CRKAnnoManager::AddBasePath(std::vector<CString>& keywords) {
  if (keywords.empty()) return;
  std::vector<CString> paths = AnnoSplitBasePaths(m_engine->GetTextOption(eOptKeywordBasePaths));
  if (paths.empty()) return;
  const CString separator = m_engine->Metabase().PathSepChar();
  for (CString& path : paths)
    if (path.Right(separator.GetLength()) != separator) path += separator;
  std::vector<CString> out;
  out.reserve(keywords.size() * paths.size());
  for (const CString& keyword : keywords)
    for (const CString& path : paths) out.push_back(path + keyword);
  keywords = std::move(out);
}

// Adds the base paths, then replaces keywords the thesaurus knows by their paths and synonyms. The
// result is sorted and free of exact duplicates, with or without a thesaurus.
void CRKAnnoManager::ExplodeKeywords(std::vector<CString>& keywords) {
  AddBasePath(keywords);
  VXThesaurus* thesaurus = m_engine->Thesaurus();
  if (!thesaurus) {
    std::set<CString> distinct(keywords.begin(), keywords.end());
    keywords.assign(distinct.begin(), distinct.end());
    return;
  }
  VXMetabase& metabase = m_engine->Metabase();
  const CString langID = metabase.LangID();
  const CString separator = metabase.PathSepChar();
  std::set<CString> distinct;
  // Held over the whole loop, because element points to an entry of the thesaurus and is still
  // used after the lookup.
  CSingleLock lock(&thesaurus->CSKeywords(), TRUE);
  for (const CString& keyword : keywords) {
    VXThesaurus::SElement* element = nullptr;
    bool isSynonym = false;
    if (thesaurus->LookupKeyword(keyword, element, isSynonym, false, false, langID.GetString(), separator.GetString(),
                                 true, true, true)) {
      std::vector<CString> paths, synonyms;
      thesaurus->ExplodeElem(*element, paths, synonyms, true, langID);
      distinct.insert(paths.begin(), paths.end());
      distinct.insert(synonyms.begin(), synonyms.end());
    } else {
      // An unknown keyword is kept, without its group levels, so a tag nobody has entered in the
      // thesaurus still yields a keyword.
      distinct.insert(thesaurus->KeywordStripGroupLevels(keyword));
    }
  }
  keywords.assign(distinct.begin(), distinct.end());
}

// Applies removals and additions to the hierarchical subject values of each file. withBasePaths is
// for callers that pass raw tags; toThesaurus also registers the added keywords.
void CRKAnnoManager::UpdateKeywords(const std::vector<UINT>& files, const std::vector<CString>& add,
                                    const std::vector<CString>& remove, bool withBasePaths, bool toThesaurus) {
  if (add.empty() && remove.empty()) return;
  std::vector<CString> toAdd = add;
  std::vector<CString> toRemove = remove;
  if (withBasePaths) {
    AddBasePath(toAdd);
    AddBasePath(toRemove);
  }
  VXMetabase& metabase = m_engine->Metabase();
  const UINT tagOid = metabase.GetTagOid(static_cast<VXMetabase::ETagCacheID>(kAnnoHierarchicalSubjectSlot));
  // Without an id for the tag there is nowhere to store keywords, and the thesaurus is left alone
  // too.
  if (tagOid == 0) return;
  for (UINT file : files) {
    VXMetabase::CTagValues values(&metabase);
    // A file whose values can't be read is skipped; the others are still updated.
    if (!metabase.GetFileValues(file, values, nullptr, nullptr, true)) continue;
    std::vector<VXMetabase::STagValue> keywords;
    values.GetValue(tagOid, keywords);
    // Removed keywords are flagged rather than erased from the list, so that the store is told to
    // delete them. Case is ignored: removing Anna also flags anna.
    for (VXMetabase::STagValue& value : keywords)
      if (AnnoContainsNoCase(toRemove, value.value.Value())) value.flags = VXMetabase::eValueDelete;
    for (const CString& keyword : toAdd) {
      // keywords grows inside this loop, so two additions that differ only in case are stored
      // once, in the spelling that came first.
      const bool held = std::any_of(keywords.begin(), keywords.end(), [&](const VXMetabase::STagValue& v) {
        return v.value.Value().CompareNoCase(keyword) == 0;
      });
      if (held) continue;
      VXMetabase::STagValue value(tagOid);
      value.value = VXLangString(metabase.LangID(), keyword.GetString());
      value.flags = VXMetabase::eValueUpdate;
      keywords.push_back(value);
    }
    values.SetValue(tagOid, keywords, VXMetabase::eValueDontChange, false, false);
    metabase.SetFileValues(file, values, kAnnoKeywordStoreFlags, 0);
  }
  // Every keyword made from a region becomes known to the virtual keywords.
  VXThesaurus* thesaurus = m_engine->Thesaurus();
  if (!toThesaurus || !thesaurus) return;
  const CString keywordsID(VXThesaurus::VIRTUAL_KEYWORDS);
  for (const CString& keyword : toAdd) {
    VXThesaurus::SElement* element = nullptr;
    // One lock spans lookup and insertion, so no other thread holding it can add the same path in
    // between. It is taken anew for each keyword, which lets others in between them.
    CSingleLock lock(&thesaurus->CSKeywords(), TRUE);
    if (!thesaurus->GetElemFromPath(keywordsID, keyword, element, nullptr, true, true))
      thesaurus->AddElemFromPath(keywordsID, keyword, nullptr, nullptr, 0, nullptr);
  }
}

void CRKAnnoManager::WriteRegionsBack(UINT fileId) {
  VXMetabaseAnno anno(m_engine);
  anno.AnnotationsToRegions(fileId, u"", 0, 0);
}
