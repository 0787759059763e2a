#include "engine/catalog/RKRelationManager.h"

#include <utility>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "base/VXRegExp.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKRelationStatements.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/OleDateTime.h"

namespace {

// Its WORD type is part of the stored form, because Load reads the value back into a WORD. It
// precedes the record and also each category, folder and mask.
constexpr WORD kRelationRecordVersion = 1;
constexpr UINT kRelationBlobStep = 4096;
// The metadata store's standard slot of XMP::exif GPSDateTime.
constexpr int kRelationGPSDateTimeSlot = 67;

// Running this discards all stored definitions, links and stacks. The unique index on rel_rel
// includes man, so an automatic and a manual link between the same two files under one definition
// can exist side by side. SQLite carries out the ON DELETE CASCADE of rel_stack_elem only on a
// connection that has foreign keys switched on.
const char16_t kRelationTablesScript[] =
    u"DROP TABLE IF EXISTS rel_def;DROP TABLE IF EXISTS rel_rel;CREATE TABLE rel_def (oid INTEGER PRIMARY KEY, ts "
    u"REAL, seq INTEGER, verbs INTEGER, flags INTEGER, attributes INTEGER, data BLOB);CREATE TABLE rel_rel (moid "
    u"INTEGER NOT NULL, loid INTEGER NOT NULL, def INTEGER NOT NULL, rtype INTEGER NOT NULL, man INTEGER DEFAULT 0, "
    u"flags INTEGER DEFAULT 0);CREATE UNIQUE INDEX idx_rel_rel ON rel_rel(moid,loid,def,man);CREATE INDEX "
    u"idx_rel_rel_loid ON rel_rel(loid);CREATE INDEX idx_rel_rel_moid ON rel_rel(moid);DROP TABLE IF EXISTS "
    u"rel_stack;CREATE TABLE rel_stack (oid INTEGER PRIMARY KEY, rtype INTEGER, toid INTEGER, state INTEGER, color "
    u"INTEGER);CREATE INDEX idx_rel_stack_toid_rtype ON rel_stack(toid,rtype);DROP TABLE IF EXISTS "
    u"rel_stack_elem;CREATE TABLE rel_stack_elem (soid INTEGER, oid INTEGER, FOREIGN KEY(soid) REFERENCES "
    u"rel_stack(oid) ON DELETE CASCADE);CREATE UNIQUE INDEX idx_rel_stack_elem_soid_oid ON "
    u"rel_stack_elem(soid,oid);CREATE INDEX idx_rel_stack_elem_oid ON rel_stack_elem(oid);CREATE INDEX "
    u"idx_rel_stack_elem_soid ON rel_stack_elem(soid);";

struct SRelationDefaultEntry {
  int nameOption;
  ERelationType type;
  const char16_t* masterPattern;
  const char16_t* versionPattern;
  UINT scope;
  UINT attributes;
  UINT color;
};

// Table order matters: SetupDefaults numbers the entries from it, ids from 1 and positions from 0.
// Scope 4 is the master's own folder, 5 adds its subfolders (4 + 1). Attributes 0xFE00 are the
// seven bits from ePropagateCategories (0x200) to ePropagateLabel (0x8000), so annotations and the
// bits above stay off. Colours are blue, green, red from the high byte: 0x1EA0FF is red FF, green
// A0, blue 1E, an orange.
const SRelationDefaultEntry kRelationDefaults[] = {
    {CRKRelationManager::eOptNameNEFBuddy, eRelationBuddy, u"\\.(nef|nrw)$",
     u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(nks|jpg|jpeg|dng|nef\\.dxo|nef\\.bib|nef\\.dop)$", 4, 0, 0x1EA0FF},
    {CRKRelationManager::eOptNameCR2Buddy, eRelationBuddy, u"\\.(cr2)$",
     u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(jpg|jpeg|dng)$", 4, 0, 0x1EA0FF},
    {CRKRelationManager::eOptNameCRWBuddy, eRelationBuddy, u"\\.(crw)$",
     u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(thm|jpg|jpeg|dng)$", 4, 0, 0x1EA0FF},
    {CRKRelationManager::eOptNameORFBuddy, eRelationBuddy, u"\\.(orf)$",
     u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(jpg|jpeg|dng)$", 4, 0, 0x1EA0FF},
    {CRKRelationManager::eOptNameNEFVersions, eRelationVersion, u"\\.(nef|nrw)$",
     u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(jpg|jpeg|psd|tif|tiff|dng)$", 5, 0xFE00, 0xC88C3C},
};

}  // namespace

// ---- the record and its stored form

void SRelationDef::Store(CRKFile& file) const {
  // The order and the types here must match Load exactly, as the fields carry no tags. Seq is left
  // out because it lives in the row's own column. Flags are written as they are, so InnerAddDef
  // and UpdateDef clear the editing marks before the record gets here.
  file << kRelationRecordVersion << Oid << Name << Comment << static_cast<int>(Type) << MapType << Attributes << Verbs
       << Rules << Flags << TimeSpan << MasterPattern << VersionPattern << SearchScope << Depth << Color;
  file << static_cast<UINT>(Categories.size());
  for (const SRelationCategory& c : Categories) file << kRelationRecordVersion << c.GroupOid << c.Mode;
  file << static_cast<int>(Folders.size());
  for (const SRelationFolder& f : Folders) file << kRelationRecordVersion << f.FolderOid << f.Path;
  file << static_cast<int>(ReplaceMasks.size());
  for (const SReplaceMask& m : ReplaceMasks) file << kRelationRecordVersion << m.Search << m.Replace << m.Flags;
}

void SRelationDef::Load(CRKFile& file) {
  // Starting from a fresh record keeps the push_backs below from adding to lists left over from an
  // earlier load.
  Reset();
  WORD version = 0;
  int type = 0;
  file >> version >> Oid >> Name >> Comment >> type >> MapType >> Attributes >> Verbs >> Rules >> Flags >> TimeSpan >>
      MasterPattern >> VersionPattern >> SearchScope >> Depth >> Color;
  Type = static_cast<ERelationType>(type);
  // The counts are not trusted for an allocation: each element read stops at the stream's end.
  UINT categories = 0;
  file >> categories;
  for (UINT i = 0; i < categories; ++i) {
    SRelationCategory c;
    file >> version >> c.GroupOid >> c.Mode;
    Categories.push_back(c);
  }
  int folders = 0;
  file >> folders;
  // The count is signed, so a negative one reads no folders; the masks below behave the same way.
  for (int i = 0; i < folders; ++i) {
    SRelationFolder f;
    file >> version >> f.FolderOid >> f.Path;
    Folders.push_back(std::move(f));
  }
  int masks = 0;
  file >> masks;
  for (int i = 0; i < masks; ++i) {
    SReplaceMask m;
    file >> version >> m.Search >> m.Replace >> m.Flags;
    ReplaceMasks.push_back(std::move(m));
  }
}

// ---- the manager

CRKRelationManager::CRKRelationManager(CRKEngine5* engine)
    : m_engine(engine), m_defs(std::make_shared<const SRelationDefList>()) {}

CRKRelationManager::~CRKRelationManager() = default;

// Reads the parts two at a time as search and replacement. From "a/b/c" comes the single pair a
// and b, and c is dropped for want of a partner. Blank text returns false with the masks emptied.
bool CRKRelationManager::ConvertReplace(const CString& text, std::vector<SReplaceMask>& masks) {
  masks.clear();
  CString trimmed = text;
  trimmed.Trim();
  if (trimmed.IsEmpty()) return false;
  std::vector<CString> parts;
  VXStringHelper::Tokenize(trimmed, parts, u'/', u'"', true, false);
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    VXRegExp search, replace;
    if (search.SetPattern(parts[i], true) != VXRegExp::RePatternSet) continue;
    // The replacement has to compile as an expression too, so a pair whose replacement has an
    // unbalanced bracket is skipped while the other pairs are kept.
    if (replace.SetPattern(parts[i + 1], true) != VXRegExp::RePatternSet) continue;
    masks.push_back({parts[i], parts[i + 1], 0});
  }
  return !masks.empty();
}

bool CRKRelationManager::ConvertReplace(const std::vector<SReplaceMask>& masks, CString& text) {
  text.Empty();
  for (const SReplaceMask& m : masks) {
    if (!text.IsEmpty()) text += u"/";
    text += m.Search;
    text += u"/";
    text += m.Replace;
  }
  if (!text.IsEmpty()) text += u"/";
  return true;
}

bool CRKRelationManager::SetupDefaults(SRelationDefList& defs, bool store) {
  defs.clear();
  UINT oid = 1;
  int seq = 0;
  for (const SRelationDefaultEntry& entry : kRelationDefaults) {
    SRelationDef def;
    def.Oid = oid++;
    def.Seq = seq++;
    def.Name = m_engine->GetTextOption(entry.nameOption);
    def.Type = entry.type;
    // Clears eFlagEnabled, which a new record has set, so the built-in definitions start switched
    // off and add nothing to the verb cache until they are enabled.
    def.Flags = 0;
    def.MasterPattern = entry.masterPattern;
    def.VersionPattern = entry.versionPattern;
    def.SearchScope = entry.scope;
    def.Attributes = entry.attributes;
    def.Color = entry.color;
    // Strips leading underscores from the master's name before it fills {name}: "_dsc1" becomes
    // "dsc1". The version patterns begin with "_*", so files with and without the underscore still
    // match.
    def.ReplaceMasks.push_back({u"^_*", u"", 0});
    defs.push_back(std::move(def));
  }
  if (!store) return true;
  // The delete and the inserts share one transaction, so a failed insert brings the former
  // definitions back instead of leaving a partial set.
  const bool stored = rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKRelationManager::SetupDefaults", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    bool ok = m_engine->DB().Execute(u"DELETE FROM rel_def") == 0;
    // The caller's vector keeps the built-in ids; the rows get their own.
    for (const SRelationDef& def : defs) {
      if (!ok) break;
      SRelationDef copy = def;
      ok = InnerAddDef(copy);
    }
    if (!ok) {
      transaction.Rollback();
      return false;
    }
    return transaction.Commit();
  });
  // Runs after a failure too, so the list in memory shows what the table really holds.
  LoadDefs();
  return stored;
}

bool CRKRelationManager::Create() {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::Create", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    if (m_engine->DB().Execute(kRelationTablesScript) != 0) return false;
    SRelationDefList scratch;
    SetupDefaults(scratch, true);
    return true;
  });
}

void CRKRelationManager::Open() {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::Open", __LINE__, RK_SOURCE_FILE);
  Close();
  if (!rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
        // The file name keys double as the mark that the sort orders are set up. A later Open
        // finds them filled and does not queue the loader callback again.
        if (m_sortFileName.Data().keys.empty()) {
          CRKSortDefinition::SSortKey key;
          key.Key = CRKSortDefinition::eKeyFileNameLogical;
          m_sortFileName.Data().keys = {key};
          key.Key = CRKSortDefinition::eKeyCaptureTime;
          m_sortCaptureTime.Data().keys = {key};
          key.Key = CRKSortDefinition::eKeyTagValue;
          // The tag's id once the store has loaded, on its loader; the
          // opening does not wait for it.
          m_engine->LoadingMetabase().WhenLoaded([this, key]() mutable {
            // Runs when the store has loaded, possibly long after Open has returned, so the
            // manager must still exist then. The key is captured by value because the local one is
            // gone by that time.
            key.Id = m_engine->Metabase().GetTagOid(static_cast<VXMetabase::ETagCacheID>(kRelationGPSDateTimeSlot));
            m_sortTagValue.Data().keys = {key};
          });
        }
        LoadDefs();
        UpdateVerbCache();
        return true;
      }))
    Close();
}

// Asking for the metabase first waits for the load that fills in the tag id. Reading
// m_sortTagValue directly could find it still without keys.
const CRKSortDefinition& CRKRelationManager::TagValueSort() const {
  m_engine->Metabase();
  return m_sortTagValue;
}

void CRKRelationManager::Close() {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::Close", __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_cs, TRUE);
  // A new empty list replaces the old one instead of clearing it, so threads still walking a
  // snapshot are not disturbed. The sort orders are kept for the next Open.
  m_defs = std::make_shared<const SRelationDefList>();
  m_verbCache.clear();
  m_verbCacheValid = false;
}

// Collects the ids in display order first, then fetches each record by id with one reused
// statement. The list is built privately and published last, so an exception from a damaged blob
// leaves the previous list in place.
bool CRKRelationManager::LoadDefs() {
  auto defs = std::make_shared<SRelationDefList>();
  CRKSQLite& db = m_engine->DB();
  std::vector<unsigned int> ids;
  {
    CRKSQLite::CStatement statement(&db);
    if (statement.Prepare(u"SELECT oid FROM rel_def ORDER BY seq,oid") == 0) statement.ExecuteAndFetch(ids);
  }
  CRKSQLite::CStatement statement(&db);
  if (!ids.empty() && statement.Prepare(u"SELECT oid,ts,seq,data FROM rel_def WHERE oid = ?1") == 0) {
    for (unsigned int id : ids) {
      statement.Reset();
      statement.BindInt(1, id);
      // A row deleted since the ids were read gives no result and is passed over.
      if (statement.Step() != 100) continue;
      VXBlob blob;
      statement.GetBlob(3, blob);
      CRKMemFile file(false, kRelationBlobStep, kRelationBlobStep);
      file.Attach(blob);
      SRelationDef def;
      def.Load(file);
      // The row is the authority on id and position, whatever the blob says.
      def.Oid = static_cast<UINT>(statement.GetInt(0));
      def.Seq = static_cast<int>(statement.GetInt(2));
      defs->push_back(std::move(def));
    }
  }
  // The lock covers just the pointer swap; the database reads and the parsing above run without
  // it, so readers are not held up.
  CSingleLock lock(&m_cs, TRUE);
  m_defs = std::move(defs);
  return true;
}

std::shared_ptr<const SRelationDefList> CRKRelationManager::Defs() const {
  CSingleLock lock(&m_cs, TRUE);
  return m_defs;
}

void CRKRelationManager::InvalidateVerbCache() {
  CSingleLock lock(&m_cs, TRUE);
  m_verbCacheValid = false;
}

// Serves both the INSERT and the UPDATE, so both texts must use the same parameter numbers. The
// INSERT does not mention ?1, yet SQLite accepts a value for it because the numbers run up to 7.
// Verbs and flags are stored in columns besides the blob because the verb cache query reads them
// there.
bool CRKRelationManager::WriteDefRow(const char16_t* sql, const SRelationDef& def, UINT oid) {
  CRKMemFile file(false, kRelationBlobStep, kRelationBlobStep);
  def.Store(file);
  VXBlob blob;
  file.Detach(blob);
  CRKSQLite::CStatement statement(&m_engine->DB());
  if (statement.Prepare(sql) != 0) return false;
  statement.BindInt(1, oid);
  statement.BindDouble(2, static_cast<DATE>(COleDateTime::GetCurrentTime()));
  statement.BindInt(3, def.Seq);
  statement.BindInt(4, def.Verbs);
  statement.BindInt(5, def.Flags & ~SRelationDef::eFlagEditMarks);
  statement.BindInt(6, def.Attributes);
  statement.BindBlob(7, blob);
  return statement.Execute() == 0;
}

bool CRKRelationManager::InnerAddDef(SRelationDef& def) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::InnerAddDef", __LINE__, RK_SOURCE_FILE);
  InvalidateVerbCache();
  def.Flags &= ~SRelationDef::eFlagEditMarks;
  if (!WriteDefRow(u"INSERT INTO rel_def (ts,seq,verbs,flags,attributes,data) VALUES (?2,?3,?4,?5,?6,?7)", def, 0))
    return false;
  CRKSQLite::CStatement statement(&m_engine->DB());
  // Gives the id of the latest insert on this connection, so no other insert may come between. The
  // blob just written still holds the earlier Oid, which is why LoadDefs takes the id from the
  // row.
  if (statement.Prepare(u"SELECT last_insert_rowid()") != 0 || statement.Step() != 100) return false;
  def.Oid = static_cast<UINT>(statement.GetInt(0));
  m_engine->EQAdd(CRKEngine5::kEventGroup, eEventDefAdded, def.Oid, 0, nullptr, nullptr, 0);
  return true;
}

bool CRKRelationManager::AddDef(SRelationDef& def) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::AddDef", __LINE__, RK_SOURCE_FILE);
  const bool added = rk::GuardedStep(m_engine->Log(), __LINE__, [&] { return InnerAddDef(def); });
  LoadDefs();
  return added;
}

// The Oid must name a stored row, since SQLite also reports success for an UPDATE that matches
// none. The list is reloaded whether or not the write worked.
bool CRKRelationManager::UpdateDef(SRelationDef& def) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::UpdateDef", __LINE__, RK_SOURCE_FILE);
  const bool updated = rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    InvalidateVerbCache();
    def.Flags &= ~SRelationDef::eFlagEditMarks;
    if (!WriteDefRow(u"UPDATE rel_def SET ts=?2, seq=?3, verbs=?4, flags=?5, attributes=?6, data=?7 WHERE oid=?1", def,
                     def.Oid))
      return false;
    m_engine->EQAdd(CRKEngine5::kEventGroup, eEventDefUpdated, def.Oid, 0, nullptr, nullptr, 0);
    return true;
  });
  LoadDefs();
  return updated;
}

bool CRKRelationManager::DeleteDef(UINT id) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::DeleteDef", __LINE__, RK_SOURCE_FILE);
  const bool deleted = rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    InvalidateVerbCache();
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKRelationManager::DeleteDef", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    // Links go first and the definition second, inside one transaction, so no link is left
    // pointing at a definition that has gone.
    for (const char16_t* sql : {u"DELETE FROM rel_rel WHERE def = ?1", u"DELETE FROM rel_def WHERE oid = ?1"}) {
      CRKSQLite::CStatement statement(&m_engine->DB());
      if (statement.Prepare(sql) != 0) return false;
      statement.BindInt(1, id);
      if (statement.Execute() != 0) return false;
    }
    if (!transaction.Commit()) return false;
    m_engine->EQAdd(CRKEngine5::kEventGroup, eEventDefDeleted, id, 0, nullptr, nullptr, 0);
    return true;
  });
  LoadDefs();
  return deleted;
}

bool CRKRelationManager::GetDef(UINT id, std::shared_ptr<const SRelationDef>& def) const {
  std::shared_ptr<const SRelationDefList> defs = Defs();
  for (const SRelationDef& d : *defs) {
    if (d.Oid != id) continue;
    // The result shares ownership of the whole snapshot while pointing at one element. Holding it
    // keeps that list alive, and later edits do not show through it.
    def = std::shared_ptr<const SRelationDef>(defs, &d);
    return true;
  }
  def.reset();
  return false;
}

// Counts matches between the wanted names and each definition's rules, ignoring case. For
// "ALL;EXIF" a definition with the rule exif counts 1: enough when any will do, too few when all 2
// are wanted. Text without a name returns false. Disabled definitions are included, so a caller
// that minds must check the flag.
bool CRKRelationManager::GetDefsForRules(const CString& rules, std::vector<UINT>& ids, bool all) const {
  ids.clear();
  std::vector<CString> parts;
  VXStringHelper::Split(rules, u";", parts, true);
  std::erase_if(parts, [](const CString& part) { return part.IsEmpty(); });
  if (parts.empty()) return false;
  // Held for the whole walk: a range over *Defs() would drop the list at once.
  const std::shared_ptr<const SRelationDefList> defs = Defs();
  for (const SRelationDef& def : *defs) {
    size_t equal = 0;
    for (const CString& part : parts)
      for (const CString& rule : def.Rules)
        if (part.CompareNoCase(rule) == 0) ++equal;
    if (all ? equal == parts.size() : equal > 0) ids.push_back(def.Oid);
  }
  return !ids.empty();
}

bool CRKRelationManager::GetPropagateDefsEXIFGPS(std::vector<UINT>& ids) const {
  return GetDefsForRules(u"ALL;EXIF;EXIFNO;EXIFSAVETAGS", ids, false);
}

DWORD CRKRelationManager::OnFileAdd(UINT, UINT) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::OnFileAdd", __LINE__, RK_SOURCE_FILE);
  return 10001;
}

// ---- the verb cache

void CRKRelationManager::UpdateVerbCache() {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::UpdateVerbCache", __LINE__,
                                  RK_SOURCE_FILE);
  // The lookups call this while already holding m_cs, so the lock must allow the same thread to
  // enter again.
  CSingleLock lock(&m_cs, TRUE);
  m_verbCache.clear();
  CRKSQLite::CStatement statement(&m_engine->DB());
  // Sorting by seq descending puts the entry that should win first, and the lookups rely on that
  // by stopping at the first match. The inner join leaves out links whose definition no longer
  // exists.
  if (statement.Prepare(u"SELECT rr.moid,rr.loid,rd.verbs FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = rd.oid "
                        u"WHERE rd.Flags & 1 ORDER BY rr.moid,rd.seq DESC,rr.rowid") == 0) {
    for (int step = statement.Step(); step == 100; step = statement.Step()) {
      const UINT master = static_cast<UINT>(statement.GetInt(0));
      if (master == 0) continue;
      m_verbCache[master].emplace_back(static_cast<UINT>(statement.GetInt(1)), static_cast<UINT>(statement.GetInt(2)));
    }
  }
  m_verbCacheValid = true;
  if (CTZLLogfile* log = m_engine->Log())
    log->AddFormat(u"    %lu entries cached.", 50, __LINE__, RK_SOURCE_FILE, static_cast<DWORD>(m_verbCache.size()));
}

UINT CRKRelationManager::GetVerbFile(UINT fileId, EVerb verb) {
  CSingleLock lock(&m_cs, TRUE);
  if (!m_verbCacheValid) UpdateVerbCache();
  const auto found = m_verbCache.find(fileId);
  if (found == m_verbCache.end()) return 0;
  for (const auto& [linked, verbs] : found->second)
    if (verbs & verb) return linked;
  return 0;
}

void CRKRelationManager::GetVerbFiles(const std::vector<UINT>& files, std::vector<UINT>& out, EVerb verb) {
  out = files;
  CSingleLock lock(&m_cs, TRUE);
  if (!m_verbCacheValid) UpdateVerbCache();
  for (UINT& file : out) {
    const auto found = m_verbCache.find(file);
    if (found == m_verbCache.end()) continue;
    for (const auto& [linked, verbs] : found->second) {
      if (!(verbs & verb)) continue;
      file = linked;
      break;
    }
  }
}

// ---- stacks

bool CRKRelationManager::StackGetStack(UINT fileId, ERelationType type, UINT& stack) {
  stack = 0;
  CRKSQLite::CStatement statement(&m_engine->DB());
  // A version stack is found by the master at its top, the other kinds by membership. A version
  // that is not itself a master therefore finds no version stack. False covers both a failed
  // statement and no stack, with the id left at 0.
  const char16_t* sql = type == eRelationVersion
                            ? u"SELECT s.oid FROM rel_stack s WHERE s.toid = ?1 AND s.rtype = ?2"
                            : u"SELECT e.soid FROM rel_stack_elem e INNER JOIN rel_stack s ON e.soid = s.oid "
                              u"WHERE e.oid = ?1 AND s.rtype = ?2";
  if (statement.Prepare(sql) != 0) return false;
  statement.BindInt(1, fileId);
  statement.BindInt(2, type);
  if (statement.Step() != 100) return false;
  stack = static_cast<UINT>(statement.GetInt(0));
  return true;
}

bool CRKRelationManager::StackGetTop(UINT stack, UINT& top) {
  top = 0;
  CRKSQLite::CStatement statement(&m_engine->DB());
  if (statement.Prepare(u"SELECT toid from rel_stack WHERE oid = ?1 AND rtype = ?2") != 0) return false;
  statement.BindInt(1, stack);
  statement.BindInt(2, eRelationStack);
  if (statement.Step() != 100) return false;
  top = static_cast<UINT>(statement.GetInt(0));
  return true;
}

// The first statement yields a row only when the recorded top is missing from the stack's
// elements, and only then does the second choose another. For a stack with top 5 and elements 6
// and 7 left, the top becomes one of those two. With no elements left the subquery gives NULL,
// which still counts as replaced and which OnFileRemove looks for.
bool CRKRelationManager::StackFixTop(UINT stack) {
  CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKRelationManager::StackFixTop", __LINE__);
  if (!transaction.BeginTrans(false, false)) return false;
  // Asked for every stack whose files leave it: the thread's handle keeps both prepared.
  CRKSQLite& db = m_engine->DB();
  const bool replaced =
      rkrelation::RelationQueriesRunNamed(
          db, u"rm_sft",
          u"SELECT s.toid FROM rel_stack s LEFT JOIN rel_stack_elem e ON e.soid = s.oid AND e.oid = s.toid WHERE "
          u"s.oid = ?1 AND s.rtype = ?2 AND e.oid IS NULL ",
          {stack, eRelationStack}, false) == 100 &&
      rkrelation::RelationQueriesRunNamed(
          db, u"rm_sft2",
          u"UPDATE rel_stack SET toid = (SELECT oid from rel_stack_elem WHERE soid = ?1) WHERE oid = ?1 AND rtype = ?2",
          {stack, eRelationStack}, false) == 0;
  if (!transaction.Commit()) return false;
  if (replaced) {
    UINT top = 0;
    StackGetTop(stack, top);
    m_engine->EQAdd(CRKEngine5::kEventGroup, eEventStackTopChanged, stack, top, nullptr, nullptr, 0);
  }
  return replaced;
}

// ---- a file leaves the catalogue

DWORD CRKRelationManager::OnFileRemove(UINT fileId) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::OnFileRemove", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedResult(m_engine->Log(), __LINE__, [&]() -> DWORD {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::OnFileRemove(UINT)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return 10000;
    // Hands back the SQLite result, 0 for success, so each later step can be skipped once one has
    // failed and the first error is the one reported.
    auto runForFile = [&](const char16_t* sql, UINT id) {
      CRKSQLite::CStatement statement(&db);
      int result = statement.Prepare(sql);
      if (result != 0) return result;
      statement.BindInt(1, id);
      return statement.Execute();
    };
    int result = runForFile(u"DELETE FROM rel_rel WHERE moid = ?1 OR loid = ?1", fileId);
    UINT stack = 0;
    // The stack must be looked up before the element row is deleted, as that row is what ties the
    // file to it.
    const bool stacked = result == 0 && StackGetStack(fileId, eRelationStack, stack);
    if (result == 0) result = runForFile(u"DELETE FROM rel_stack_elem WHERE oid = ?1", fileId);
    // Has to sit between the two deletes. The element must be gone for the top to count as
    // missing, and the new top must be set before the next statement, which would otherwise delete
    // the whole regular stack the file headed. What that statement then removes are version
    // stacks. StackFixTop begins a transaction of its own inside this one.
    if (result == 0 && stacked) StackFixTop(stack);
    if (result == 0) result = runForFile(u"DELETE FROM rel_stack WHERE toid = ?1", fileId);
    if (result == 0 && stacked) {
      // A NULL top means the repair found no element to promote, so the empty stack goes.
      result = runForFile(u"DELETE FROM rel_stack WHERE oid = ?1 AND toid IS NULL", stack);
      if (result == 0) {
        m_engine->EQAdd(CRKEngine5::kEventGroup, eEventLinksChanged, fileId, 0, nullptr, nullptr, 0);
        m_engine->EQAdd(CRKEngine5::kEventGroup, eEventStackDeleted, fileId, 0, nullptr, nullptr, 0);
        m_engine->EQAdd(CRKEngine5::kEventGroup, eEventStackElementRemoved, 0, fileId, nullptr, nullptr, 0);
      }
    }
    const DWORD code = static_cast<DWORD>(CRKSQLite::MapRKERR(result));
    if (code != 10001) return code;
    {
      CSingleLock lock(&m_cs, TRUE);
      m_verbCache.erase(fileId);
      for (auto& [master, entries] : m_verbCache)
        std::erase_if(entries, [fileId](const std::pair<UINT, UINT>& e) { return e.first == fileId; });
    }
    if (!transaction.Commit()) return 10000;
    return code;
  });
}
