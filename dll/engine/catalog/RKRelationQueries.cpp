// What the rest of the system asks the relation manager: a file's relation
// state and colour, a master's links, versions and version chains, the
// stand-ins of masters; and the writing and deleting of links, manual ones
// included, with the version stacks of masters.
#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <utility>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKRelationStatements.h"
#include "sq/RKSQLite.h"

namespace {

using rkrelation::RelationQueriesFetch;
using rkrelation::RelationQueriesFetchNamed;
using rkrelation::RelationQueriesIdSet;
using rkrelation::RelationQueriesJsonIds;
using rkrelation::RelationQueriesNamed;
using rkrelation::RelationQueriesRun;
using rkrelation::RelationQueriesStatementPtr;

constexpr const char16_t* kRelationQueriesSource = u"RKRelationManager";
// The mask of the version queries that asks for the definitions with propagation rules.
constexpr UINT kRelationQueriesRuleMask = 0x40001;

// The given files that the query names; true when the fetch ran to its end.
bool RelationQueriesIntersect(CRKSQLite& db, LPCWSTR sql, ERelationType type, const CBitVector& files,
                              CBitVector& out) {
  // The query runs without regard to the given files and its whole answer is cut down afterwards,
  // so the statement needs no id list. With files 3, 5 and 9 and an answer of 5, 7 and 9, out
  // becomes 5 and 9. On a failed fetch out is still written, from the rows that came, so callers
  // have to go by the return value.
  CBitVector found;
  const bool ran = RelationQueriesFetch(db, sql, {type}, found);
  out = files;
  out &= found;
  return ran;
}

// Reads columns by position, so a query handed to RelationQueriesLinks has to select file, def,
// rtype, man and flags in this order. The first column may be the linked file or the master:
// GetRelationInfo puts loid there and GetLinkMasters puts moid, and Oid means the other end of the
// link in both cases.
SRelationLink RelationQueriesLinkFromRow(CRKSQLite::CStatement& statement) {
  SRelationLink link;
  link.Oid = static_cast<UINT>(statement.GetInt(0));
  link.Def = static_cast<UINT>(statement.GetInt(1));
  link.Type = static_cast<ERelationType>(statement.GetInt(2));
  link.Manual = statement.GetInt(3) != 0;
  link.Flags = static_cast<UINT>(statement.GetInt(4));
  return link;
}

// The links the query gives for the file bound to ?1; true when it ran to its end.
bool RelationQueriesLinks(CRKSQLite& db, const CString& sql, UINT fileId, std::vector<SRelationLink>& links) {
  // Only ?1 is bound here; further conditions have to stand in the text already, which is why the
  // callers format type and def into it as numbers. Links are appended, so the caller clears the
  // list first, and a read that breaks off leaves the links read so far behind a false result.
  CRKSQLite::CStatement statement(&db);
  if (statement.Prepare(sql) != 0) return false;
  statement.BindInt(1, fileId);
  int step = statement.Execute(true);
  for (; step == 100; step = statement.Step(true)) links.push_back(RelationQueriesLinkFromRow(statement));
  // 100 is SQLite's code for a row and 101 its code for the end of the rows; another value that
  // ends the loop is an error, apart from 0, which is plain success.
  return step == 0 || step == 101;
}

// The type is taken from the definition, so a manual link cannot disagree with the definition it
// names. Flags keeps whatever SRelationLink starts with.
SRelationLink RelationQueriesManualLink(UINT fileId, const SRelationDef& def) {
  SRelationLink link;
  link.Oid = fileId;
  link.Def = def.Oid;
  link.Type = def.Type;
  link.Manual = true;
  return link;
}

// The frame of an operation: entry and exit traced, an exception logged and false.
template <typename Body>
bool RelationQueriesTraced(CTZLLogfile* log, int level, LPCWSTR name, int line, Body body) {
  // The tracker is built before the guarded step and destroyed after it, so the exit is traced
  // also when the body threw and the result became false.
  CTZLogfileMethodTracker tracker(log, level, name, line, kRelationQueriesSource);
  return rk::GuardedStep(log, line, body);
}

// The first column of every row, as ids; true when the fetch ran to its end.
bool RelationQueriesFetchIds(CRKSQLite::CPreparedStatementHolder& holder, CBitVector& ids) {
  // Adds to the set without clearing it; a caller that wants only this answer resets the set
  // beforehand. Ids read before an error stay in it.
  int row = holder->Execute(true);
  for (; row == 100; row = holder->Step(true)) ids.Set(static_cast<UINT>(holder->GetInt(0)));
  return row == 0 || row == 101;
}

// A bit-set answer as an ascending list; empty on failure.
template <typename Query>
bool RelationQueriesAsList(std::vector<UINT>& list, Query query) {
  // The list is emptied before the query runs, so a failure cannot leave an earlier answer in it.
  // Going through a bit set drops duplicates and sorts by id: an answer of 9, 4, 9 becomes 4, 9,
  // and an ORDER BY in the query has no effect on the list.
  list.clear();
  CBitVector set;
  if (!query(set)) return false;
  set.Convert(list);
  return true;
}

}  // namespace

// ---- the relation state of one file

bool CRKRelationManager::GetFileStatus(UINT fileId, UINT& status) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKRelationManager::GetFileStatus", __LINE__,
                                  kRelationQueriesSource);
  // Zeroed before the guarded step, so the caller finds no old state when the statement cannot be
  // prepared or the file has no version links.
  status = 0;
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    // The two halves return a constant, ?1 or ?2, as their first column to tell on which side of a
    // link the file stands. DISTINCT and UNION fold equal rows, so the answer stays a handful of
    // rows however many links there are. A master with automatic and manual versions gives
    // (eStatusMaster, 0) and (eStatusMaster, 1), which add up to eStatusMaster and
    // eStatusManualMaster.
    RelationQueriesStatementPtr statement =
        RelationQueriesNamed(m_engine->DB(), u"rm_gfst",
                             u"SELECT DISTINCT ?1, man FROM rel_rel WHERE moid = ?3 and rtype = ?4UNION SELECT "
                             u"DISTINCT ?2, man FROM rel_rel WHERE loid = ?3 and rtype = ?4");
    if (!statement) return false;
    CRKSQLite::CPreparedStatementHolder holder(statement);
    holder->BindInt(1, eStatusMaster);
    holder->BindInt(2, eStatusVersion);
    holder->BindInt(3, fileId);
    holder->BindInt(4, eRelationVersion);
    bool rows = false;
    for (int step = holder->Execute(true); step == 100; step = holder->Step(true)) {
      rows = true;
      const UINT side = static_cast<UINT>(holder->GetInt(0));
      status |= side;
      if (holder->GetInt(1) == 1) status |= side == eStatusMaster ? eStatusManualMaster : eStatusManualVersion;
    }
    // A file without version links gives false as well, with status 0, so false does not tell "no
    // relation" from a failed read.
    return rows;
  });
}

// A page's files mostly lie close together by id: their span is then read
// as four index ranges, which in a catalogue with few relations return
// next to nothing, instead of four lookups for every file. Widely spread
// files (a span this many times their count) keep the lookups per file, so
// that a catalogue with many relations never scans far past the page.
bool CRKRelationManager::GetRelatedFiles(const std::vector<UINT>& files, CBitVector& related) {
  constexpr size_t kRelatedDenseSpan = 8;
  related.Reset();
  if (files.empty()) return true;
  // The empty list has returned by now; minmax_element would otherwise give end iterators, and
  // reading them is undefined.
  const auto [low, high] = std::minmax_element(files.begin(), files.end());
  // The files 100, 103 and 110 span 10, which is below 8 * 3 = 24, so the ranges are read. The
  // files 10 and 1000 span 990 against 16 and are looked up one by one. A single file spans 0 and
  // counts as dense. The difference cannot wrap, since high is never below low.
  const bool dense = static_cast<size_t>(*high - *low) < kRelatedDenseSpan * files.size();
  return RelationQueriesTraced(m_engine->Log(), 50, u"CRKRelationManager::GetRelatedFiles", __LINE__, [&] {
    if (dense) {
      RelationQueriesStatementPtr statement = RelationQueriesNamed(
          m_engine->DB(), u"rm_grfr",
          u"SELECT moid FROM rel_rel WHERE moid BETWEEN ?1 AND ?2 UNION SELECT loid FROM rel_rel WHERE loid BETWEEN "
          u"?1 AND ?2 UNION SELECT toid FROM rel_stack WHERE toid BETWEEN ?1 AND ?2 UNION SELECT oid FROM "
          u"rel_stack_elem WHERE oid BETWEEN ?1 AND ?2");
      if (!statement) return false;
      CRKSQLite::CPreparedStatementHolder holder(statement);
      // The bounds are the lowest and highest listed id, and BETWEEN includes both ends, so the
      // outermost files are covered too. The four parts of the UNION cover masters, linked files,
      // stack tops and stack elements.
      holder->BindInt(1, *low);
      holder->BindInt(2, *high);
      if (!RelationQueriesFetchIds(holder, related)) return false;
      related &= CBitVector(files);  // the span's other files were not asked
      return true;
    }
    RelationQueriesStatementPtr statement = RelationQueriesNamed(
        m_engine->DB(), u"rm_grf",
        u"SELECT j.value FROM json_each(?1) j WHERE EXISTS (SELECT 1 FROM rel_rel WHERE moid = j.value) OR EXISTS "
        u"(SELECT 1 FROM rel_rel WHERE loid = j.value) OR EXISTS (SELECT 1 FROM rel_stack WHERE toid = j.value) OR "
        u"EXISTS (SELECT 1 FROM rel_stack_elem WHERE oid = j.value)");
    if (!statement) return false;
    CRKSQLite::CPreparedStatementHolder holder(statement);
    // The ids travel as one bound JSON array, so the text stays the same for lists of whatever
    // length and the named statement can be used again. EXISTS stops at the first match for a
    // file, and the later look-ups are skipped once one has matched.
    holder->BindString(1, RelationQueriesJsonIds(files).GetString());
    return RelationQueriesFetchIds(holder, related);
  });
}

// Each listed file's first regular stack it heads (the lowest stack id, as
// the index gives the per-file look-up its rows), else the first stack that
// lists it (the lowest element row), each with its state and colour; its
// version links as master and as version, each with whether one was made
// by hand; and its first version stack with its state. The ids come as one
// JSON array, and each row names its file by its place in it.
constexpr const char16_t* kRelationQueriesPageStatesSql =
    u"SELECT j.key, t.oid, t.state, t.color, e.oid, e.state, e.color, "
    u"(SELECT 1 + max(ifnull(man, 0) = 1) FROM rel_rel WHERE moid = j.value AND rtype = ?1), "
    u"(SELECT 1 + max(ifnull(man, 0) = 1) FROM rel_rel WHERE loid = j.value AND rtype = ?1), v.oid, v.state "
    u"FROM json_each(?3) j "
    u"LEFT JOIN rel_stack t ON t.oid = (SELECT oid FROM rel_stack WHERE toid = j.value AND rtype = ?2 ORDER BY oid "
    u"LIMIT 1) "
    u"LEFT JOIN rel_stack e ON e.oid = (SELECT m.soid FROM rel_stack_elem m INNER JOIN rel_stack s ON s.oid = m.soid "
    u"WHERE m.oid = j.value ORDER BY m.rowid LIMIT 1) "
    u"LEFT JOIN rel_stack v ON v.oid = (SELECT oid FROM rel_stack WHERE toid = j.value AND rtype = ?1 ORDER BY oid "
    u"LIMIT 1)";

// The answer has one entry for each given file, in the given order, so callers match by position.
// An id listed twice gets two entries, because the rows are keyed by place in the JSON array and
// not by id. Files without stacks or links keep the defaults of SFileStates.
bool CRKRelationManager::GetPageStates(const std::vector<UINT>& files, std::vector<SFileStates>& states) {
  states.clear();
  if (files.empty()) return true;
  // Rows go into a separate vector that is moved to states only after a full read. On failure
  // states therefore stays empty rather than half filled.
  std::vector<SFileStates> read(files.size());
  const bool ran = RelationQueriesTraced(m_engine->Log(), 50, u"CRKRelationManager::GetPageStates", __LINE__, [&] {
    RelationQueriesStatementPtr statement =
        RelationQueriesNamed(m_engine->DB(), u"rm_gps", kRelationQueriesPageStatesSql);
    if (!statement) return false;
    CRKSQLite::CPreparedStatementHolder holder(statement);
    // The numbers have to match the constant text: ?1 is the version type, used by both link
    // counts and the version stack, ?2 is the regular stack type and ?3 the array of ids.
    holder->BindInt(1, eRelationVersion);
    holder->BindInt(2, eRelationStack);
    holder->BindString(3, RelationQueriesJsonIds(files).GetString());
    int step = holder->Execute(true);
    for (; step == 100; step = holder->Step(true)) {
      // json_each gives the index within the array as its key, starting at 0, which is the index
      // into read. The range check keeps an unexpected key from writing outside the vector.
      const __int64 at = holder->GetInt(0);
      if (at < 0 || static_cast<size_t>(at) >= read.size()) continue;
      SFileStates& file = read[static_cast<size_t>(at)];
      // The stack it heads, else the one it is an element of.
      for (const auto& [column, kind] : {std::pair{1, eStackStatusTop}, std::pair{4, eStackStatusElement}}) {
        // A stack covers three columns in a row: id, state and colour, at 1 to 3 for the stack the
        // file heads and at 4 to 6 for the one that lists it. The left join leaves the id null
        // where there is no such stack. The break after the first hit makes heading a stack win
        // over being an element of one.
        if (holder->IsNull(column)) continue;
        file.Stack = static_cast<UINT>(holder->GetInt(column));
        file.StackFlags = kind;
        if (holder->GetInt(column + 1) & 1) file.StackFlags |= eStackStatusCollapsed;
        // A null colour means the stack has none. The separate flag is needed because a StackColor
        // of 0 could not be told from a stack without a colour.
        if (!holder->IsNull(column + 2)) {
          file.StackFlags |= eStackStatusColored;
          file.StackColor = static_cast<ULONG>(holder->GetInt(column + 2));
        }
        break;
      }
      // 1: links, none by hand; 2: one by hand too.
      const __int64 master = holder->IsNull(7) ? 0 : holder->GetInt(7);
      const __int64 version = holder->IsNull(8) ? 0 : holder->GetInt(8);
      if (master > 0) file.VersionStatus |= eStatusMaster;
      if (master > 1) file.VersionStatus |= eStatusManualMaster;
      if (version > 0) file.VersionStatus |= eStatusVersion;
      if (version > 1) file.VersionStatus |= eStatusManualVersion;
      // The version stack is reported only for a file that really has versions; a stack row
      // without links is passed over. Bit 1 of the state marks a collapsed stack, so the stack is
      // expanded when that bit is clear.
      if (master > 0 && !holder->IsNull(9)) {
        file.VersionStack = static_cast<UINT>(holder->GetInt(9));
        file.VersionStackExpanded = (holder->GetInt(10) & 1) == 0;
      }
    }
    return step == 0 || step == 101;
  });
  if (ran) states = std::move(read);
  return ran;
}

// Among the definitions that show a colour and link this file, as master or as linked file, the
// one with the highest seq wins. With definitions of seq 2 and 5 on the file, the colour of the
// one with seq 5 is given. Without such a definition the result is false and color is left as the
// caller passed it.
bool CRKRelationManager::GetDominantColor(UINT fileId, UINT& color) {
  return RelationQueriesTraced(m_engine->Log(), 50, u"CRKRelationManager::GetDominantColor", __LINE__, [&] {
    RelationQueriesStatementPtr statement = RelationQueriesNamed(
        m_engine->DB(), u"rm_gdc",
        u"SELECT DISTINCT rd.oid,rd.seq FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = rd.oid WHERE rd.Flags & "
        u"?1 AND moid = ?3 UNION SELECT DISTINCT rd.oid,rd.seq FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = "
        u"rd.oid  WHERE rd.Flags & ?1 AND loid = ?3 ORDER BY rd.seq DESC LIMIT 1 ");
    if (!statement) return false;
    UINT def = 0;
    {
      // The holder lives only in this inner block, so it has let go of the statement before GetDef
      // is called.
      CRKSQLite::CPreparedStatementHolder holder(statement);
      holder->BindInt(1, SRelationDef::eFlagShowColor);
      holder->BindInt(3, fileId);
      if (holder->Execute(true) != 100) return false;
      def = static_cast<UINT>(holder->GetInt(0));
    }
    std::shared_ptr<const SRelationDef> found;
    if (!GetDef(def, found)) return false;
    color = found->Color;
    return true;
  });
}

bool CRKRelationManager::GetRelationInfo(UINT master, std::vector<SRelationLink>& links, bool firstOnly,
                                         ERelationType type) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKRelationManager::GetRelationInfo", __LINE__,
                                  kRelationQueriesSource);
  links.clear();
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    CString sql(
        u"SELECT rr.loid,rr.def,rr.rtype,rr.man,rr.flags FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = "
        u"rd.oid WHERE rd.flags & 1 AND moid = ?1 ");
    // The type is written into the text because RelationQueriesLinks binds nothing but ?1. It
    // comes from an enum and is formatted as a number, so no quoting is needed. eRelationAll adds
    // no condition.
    if (type != eRelationAll) sql.AppendFormat(u" AND rtype = %d ", static_cast<int>(type));
    sql += u" ORDER BY rd.seq,rr.loid ";
    // The limit applies after the ordering, so firstOnly gives the link whose definition has the
    // lowest seq, and among equals the one with the lowest file id.
    if (firstOnly) sql += u" LIMIT 1 ";
    // A read that stops half way is a failure too, not only one that cannot be prepared.
    return RelationQueriesLinks(m_engine->DB(), sql, master, links);
  });
}

// The reverse of GetRelationInfo: the file is bound as loid, and Oid of each returned link is a
// master of it. A def of 0 stands for links of whichever definition. As there, definitions without
// flag bit 1 are left out by the join.
bool CRKRelationManager::GetLinkMasters(UINT linked, std::vector<SRelationLink>& links, UINT def, ERelationType type) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKRelationManager::GetLinkMasters", __LINE__,
                                  kRelationQueriesSource);
  links.clear();
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    CString sql(
        u"SELECT rr.moid,rr.def,rr.rtype,rr.man,rr.flags FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = "
        u"rd.oid WHERE rd.Flags & 1 AND loid = ?1");
    if (def != 0) sql.AppendFormat(u" AND def = %lu ", static_cast<DWORD>(def));
    if (type != eRelationAll) sql.AppendFormat(u" AND rtype = %lu ", static_cast<DWORD>(type));
    sql += u" ORDER BY rd.seq,rr.loid ";
    return RelationQueriesLinks(m_engine->DB(), sql, linked, links);
  });
}

bool CRKRelationManager::GetManualLinks(UINT master, std::vector<SRelationLink>& links) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKRelationManager::GetManualLinks", __LINE__,
                                  kRelationQueriesSource);
  links.clear();
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    // There is no join with rel_def here, unlike in GetRelationInfo, so manual links show up even
    // if their definition is switched off. Grouping by def and then by file gives a stable order.
    const CString sql(u"SELECT loid,def,rtype,man,flags FROM rel_rel WHERE moid = ?1 AND man <> 0 ORDER BY def,loid");
    return RelationQueriesLinks(m_engine->DB(), sql, master, links);
  });
}

bool CRKRelationManager::GetMasterDefs(UINT master, std::vector<UINT>& defs, ERelationType type,
                                       const std::vector<UINT>* files) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKRelationManager::GetMasterDefs", __LINE__,
                                  kRelationQueriesSource);
  defs.clear();
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    CString filter;
    // A null list and an empty one both mean no restriction on the linked files; an empty list
    // does not mean an empty answer.
    if (files && !files->empty())
      filter.Format(u" AND rr.loid IN (%s) ", CRKSQLite::OidListToCSVString(*files).GetString());
    CString sql;
    sql.Format(
        u"SELECT DISTINCT rr.def FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = rd.oid WHERE rr.moid = ?1 "
        u"%s AND rr.rtype = ?2 AND rd.Flags & 1 ORDER BY rr.def",
        filter.GetString());
    CRKSQLite::CStatement statement(&m_engine->DB());
    // A query that fails leaves the list empty; only an exception is a failure.
    if (statement.Prepare(sql) != 0) return true;
    statement.BindInt(1, master);
    statement.BindInt(2, type);
    statement.ExecuteAndFetch(defs, 0, true);
    return true;
  });
}

// ---- versions

CString CRKRelationManager::VersionsFilter(UINT attributes, bool anyMask, const std::vector<UINT>* defs) const {
  // An explicit list of definitions takes precedence over the choice by rules. That choice applies
  // only with anyMask false, which is how the query for several masters calls this; the
  // single-master and chain queries pass true, and there the same value is an ordinary bit mask.
  std::vector<UINT> ids;
  if (defs && !defs->empty()) {
    ids = *defs;
  } else if (!anyMask && attributes == kRelationQueriesRuleMask) {
    // The shared pointer keeps this list of definitions alive while it is walked. Only definitions
    // that are enabled and have at least one rule count.
    const std::shared_ptr<const SRelationDefList> loaded = Defs();
    for (const SRelationDef& def : *loaded)
      if ((def.Flags & SRelationDef::eFlagEnabled) && !def.Rules.empty()) ids.push_back(def.Oid);
  }
  CString filter;
  if (!ids.empty()) filter.Format(u"AND def IN (%s) ", CRKSQLite::OidListToCSVString(ids).GetString());
  // One common bit is enough: a mask of 6 accepts a definition whose attributes are 2, as 2 & 6 is
  // 2. With anyMask false the rule mask is not tested as bits, since the ids above already express
  // it; with anyMask true 0x40001 is written out as 262145. The condition is joined to the def
  // list by AND, so both have to hold. The text uses the alias rd, which the surrounding query
  // must define.
  if (attributes != 0 && (anyMask || attributes != kRelationQueriesRuleMask))
    filter.AppendFormat(u"AND rd.attributes & %d", static_cast<int>(attributes));
  return filter;
}

bool CRKRelationManager::GetVersions(const std::vector<UINT>& masters, CBitVector& versions, UINT attributes,
                                     const std::vector<UINT>* defs) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKRelationManager::GetVersions", __LINE__,
                                  kRelationQueriesSource);
  versions.Reset();
  // Without masters there can be no versions, so this counts as a success with an empty set.
  if (masters.empty()) return true;
  CString sql;
  // The filter goes in before the ids, in the order of the two %s. The ids are part of the text,
  // so the text differs from list to list; that is why it is run without a name, unlike the query
  // for one master.
  sql.Format(
      u"SELECT DISTINCT loid FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = rd.oid WHERE rd.flags & 1 %s "
      u"AND rr.rtype = ?1 AND rr.moid IN (%s) ORDER by rd.seq",
      VersionsFilter(attributes, false, defs).GetString(), CRKSQLite::OidListToCSVString(masters).GetString());
  return RelationQueriesFetch(m_engine->DB(), sql, {eRelationVersion}, versions);
}

bool CRKRelationManager::GetVersions(UINT master, CBitVector& versions, UINT attributes,
                                     const std::vector<UINT>* defs) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKRelationManager::GetVersions", __LINE__,
                                  kRelationQueriesSource);
  versions.Reset();
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    CString sql;
    sql.Format(
        u"SELECT DISTINCT loid FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = rd.oid WHERE rd.flags & 1 "
        u"%s AND rr.rtype = ?1 AND rr.moid = ?2 ORDER by rd.seq",
        VersionsFilter(attributes, true, defs).GetString());
    // Kept per text: a version chain asks this for every file it reaches.
    return RelationQueriesFetchNamed(m_engine->DB(), (u"rm_gv " + sql).GetString(), sql, versions,
                                     {eRelationVersion, master});
  });
}

bool CRKRelationManager::GetVersions(const std::vector<UINT>& masters, std::vector<UINT>& versions, UINT attributes,
                                     const std::vector<UINT>* defs) {
  // The list comes back ascending by file id and not in the order of the definitions, since it
  // passes through a bit set.
  return RelationQueriesAsList(versions, [&](CBitVector& set) { return GetVersions(masters, set, attributes, defs); });
}

bool CRKRelationManager::GetVersions(UINT master, std::vector<UINT>& versions, UINT attributes,
                                     const std::vector<UINT>* defs) {
  return RelationQueriesAsList(versions, [&](CBitVector& set) { return GetVersions(master, set, attributes, defs); });
}

namespace {

// Each master's versions, ascending and each once, as GetVersions gives
// them for one master.
using RelationQueriesVersionLinks = std::unordered_map<UINT, std::vector<UINT>>;
// Bits a set of files grows by at once: the walks set the ids of long lists.
constexpr UINT kRelationQueriesSetGrowth = 1024;

// The versions of the files and of every file reached from them, one read
// for each step away from the files rather than one for each file: a
// chain of many files asked a statement for every one of them.
bool RelationQueriesReadVersionLinks(CRKSQLite& db, const CString& filter, const std::vector<UINT>& files,
                                     RelationQueriesVersionLinks& links) {
  CString sql;
  // The filter changes the text but the ids do not, so one statement serves all steps of the walk.
  // The text is also part of the name below, which keeps statements for different filters apart.
  sql.Format(
      u"SELECT DISTINCT rr.moid, rr.loid FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = rd.oid WHERE rd.flags & 1 "
      u"%s AND rr.rtype = ?1 AND rr.moid IN (SELECT value FROM json_each(?2))",
      filter.GetString());
  const CString name = u"rm_gvl " + sql;
  // Holds the files already queued for a read. It drops duplicates from the given list and makes
  // the loop end when links form a circle: with 1 to 2 and 2 to 1, file 1 is not asked a second
  // time.
  CBitVector asked;
  std::vector<UINT> step;
  for (UINT file : files) {
    if (asked.Test(file)) continue;
    asked.Set(file, kRelationQueriesSetGrowth);
    step.push_back(file);
  }
  // With the links 1 to 2, 1 to 3 and 2 to 4, starting from 1, the steps ask for {1}, then {2, 3},
  // then {4}, and the loop ends because 4 leads nowhere. That makes three reads for four files.
  while (!step.empty()) {
    RelationQueriesStatementPtr statement = RelationQueriesNamed(db, name.GetString(), sql.GetString());
    if (!statement) return false;
    CRKSQLite::CPreparedStatementHolder holder(statement);
    holder->BindInt(1, eRelationVersion);
    holder->BindString(2, RelationQueriesJsonIds(step).GetString());
    std::vector<UINT> next;
    int row = holder->Execute(true);
    for (; row == 100; row = holder->Step(true)) {
      const UINT version = static_cast<UINT>(holder->GetInt(1));
      // The link is recorded before the test for files already asked. A version reached from two
      // masters must stand in the lists of both, though its own versions are read only once.
      links[static_cast<UINT>(holder->GetInt(0))].push_back(version);
      if (asked.Test(version)) continue;
      asked.Set(version, kRelationQueriesSetGrowth);
      next.push_back(version);
    }
    // Links gathered from a broken read would give a chain with gaps, so the whole read fails
    // instead.
    if (row != 0 && row != 101) return false;
    step.swap(next);
  }
  for (auto& [master, versions] : links) {
    // The query has no ORDER BY, so the rows may come in varying order. Sorting makes the order of
    // the later walk repeatable, and std::unique removes only neighbouring duplicates, so it has
    // to come after the sort.
    std::sort(versions.begin(), versions.end());
    versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
  }
  return true;
}

// Depth first from each file in turn, each file once; the files themselves
// only when included or reached from another.
void RelationQueriesWalkChain(const std::vector<UINT>& files, const RelationQueriesVersionLinks& links,
                              std::vector<UINT>& chain, CBitVector& visited, bool include, int depth) {
  for (UINT file : files) {
    // Marking a file before going deeper ends the recursion on circular links and keeps a file
    // with several masters from appearing twice. The recursion goes as deep as the longest path
    // through the links.
    if (visited.Test(file)) continue;
    visited.Set(file, kRelationQueriesSetGrowth);
    // Depth 0 is the caller's own list. With the links 1 to 2, 1 to 3 and 2 to 4, file 1 and
    // include set, the chain is 1, 2, 4, 3: the branch under 2 is finished before 3 follows.
    // Without include it is 2, 4, 3.
    if (depth > 0 || include) chain.push_back(file);
    const auto found = links.find(file);
    if (found != links.end()) RelationQueriesWalkChain(found->second, links, chain, visited, include, depth + 1);
  }
}

}  // namespace

// Works in two phases: the links are read from the database first, then the chain is built in
// memory without further queries. A failed read gives false and an empty chain, never a partial
// one. The other overloads end up here.
bool CRKRelationManager::GetVersionsChain(const std::vector<UINT>& files, std::vector<UINT>& chain, UINT attributes,
                                          bool include, const std::vector<UINT>* defs) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKRelationManager::GetVersionsChain", __LINE__,
                                  kRelationQueriesSource);
  chain.clear();
  RelationQueriesVersionLinks links;
  const bool read = rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    return RelationQueriesReadVersionLinks(m_engine->DB(), VersionsFilter(attributes, true, defs), files, links);
  });
  if (!read) return false;
  CBitVector visited;
  RelationQueriesWalkChain(files, links, chain, visited, include, 0);
  return true;
}

bool CRKRelationManager::GetVersionsChain(const std::vector<UINT>& files, CBitVector& chain, UINT attributes,
                                          bool include, const std::vector<UINT>* defs) {
  std::vector<UINT> list;
  chain.Reset();
  if (!GetVersionsChain(files, list, attributes, include, defs)) return false;
  // The bit set keeps only which files belong to the chain; callers that need the depth-first
  // order have to use the list form.
  chain = list;
  return true;
}

bool CRKRelationManager::GetVersionsChain(UINT file, std::vector<UINT>& chain, UINT attributes, bool include,
                                          const std::vector<UINT>* defs) {
  return GetVersionsChain(std::vector<UINT>{file}, chain, attributes, include, defs);
}

bool CRKRelationManager::GetVersionsChain(UINT file, CBitVector& chain, UINT attributes, bool include,
                                          const std::vector<UINT>* defs) {
  return GetVersionsChain(std::vector<UINT>{file}, chain, attributes, include, defs);
}

// Gives the files at the end of a chain: versions that are not themselves a master in a relation
// of whatever type. With 1 to 2 and 2 to 3, only 3 qualifies. The subselect leaves out null
// masters because NOT IN against a list containing null is never true in SQL, and one such row
// would empty the answer.
bool CRKRelationManager::GetVersionFiles(const CBitVector& files, CBitVector& out) {
  return RelationQueriesTraced(m_engine->Log(), 50, u"CRKRelationManager::GetVersionFiles", __LINE__, [&] {
    return RelationQueriesIntersect(m_engine->DB(),
                                    u"SELECT DISTINCT loid FROM rel_rel WHERE rtype = ?1 AND loid NOT IN (SELECT "
                                    u"distinct moid FROM rel_rel WHERE moid IS NOT NULL)",
                                    eRelationVersion, files, out);
  });
}

bool CRKRelationManager::GetMasterFiles(const CBitVector& files, CBitVector& out) {
  return RelationQueriesTraced(m_engine->Log(), 50, u"CRKRelationManager::GetMasterFiles", __LINE__, [&] {
    return RelationQueriesIntersect(m_engine->DB(), u"SELECT DISTINCT moid FROM rel_rel WHERE rtype = ?1",
                                    eRelationVersion, files, out);
  });
}

// Looks only at the linked side, so the master of a buddy relation is not in the answer unless it
// is also a buddy of another file.
bool CRKRelationManager::GetBuddyFiles(const CBitVector& files, CBitVector& out) {
  return RelationQueriesTraced(m_engine->Log(), 50, u"CRKRelationManager::GetBuddyFiles", __LINE__, [&] {
    return RelationQueriesIntersect(m_engine->DB(), u"SELECT DISTINCT loid FROM rel_rel WHERE rtype = ?1",
                                    eRelationBuddy, files, out);
  });
}

// ---- all masters and links

bool CRKRelationManager::GetMasters(CBitVector& out) {
  return RelationQueriesTraced(m_engine->Log(), 50, u"CRKRelationManager::GetMasters", __LINE__, [&] {
    return RelationQueriesFetchNamed(m_engine->DB(), u"rm_gvm2", u"SELECT DISTINCT r.moid FROM rel_rel r", out);
  });
}

// Files that are linked and also a master are left out, so with 1 to 2 and 2 to 3 this gives 3,
// while GetMasters gives 1 and 2. Neither looks at definitions, so links of disabled ones count as
// well.
bool CRKRelationManager::GetLinks(CBitVector& out) {
  return RelationQueriesTraced(m_engine->Log(), 50, u"CRKRelationManager::GetLinks", __LINE__, [&] {
    return RelationQueriesFetchNamed(m_engine->DB(), u"rm_glinks",
                                     u"SELECT DISTINCT r.loid FROM rel_rel r WHERE r.loid NOT IN (SELECT distinct "
                                     u"moid FROM rel_rel WHERE moid IS NOT NULL) ",
                                     out);
  });
}

bool CRKRelationManager::Get(bool masters, UINT def, CBitVector& out) {
  out.Reset();
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    // Both texts share the bound def and differ in the column read. The join drops the answer for
    // a definition whose flag bit 1 is not set, so the result is then empty but still a success.
    return RelationQueriesFetch(m_engine->DB(),
                                masters ? u"SELECT DISTINCT moid FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = "
                                          u"rd.oid WHERE rd.Flags & 1 AND def = ?1 "
                                        : u"SELECT DISTINCT loid FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = "
                                          u"rd.oid WHERE rd.Flags & 1 AND def = ?1 ",
                                {def}, out);
  });
}

bool CRKRelationManager::GetMastersForDef(UINT def, CBitVector& out) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKRelationManager::GetMastersForDef", __LINE__,
                                  kRelationQueriesSource);
  return Get(true, def, out);
}

bool CRKRelationManager::GetLinksForDef(UINT def, CBitVector& out) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKRelationManager::GetLinksForDef", __LINE__,
                                  kRelationQueriesSource);
  return Get(false, def, out);
}

bool CRKRelationManager::GetVerbMasters(UINT fileId, std::vector<UINT>& masters, EVerb verb) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKRelationManager::GetVerbMasters", __LINE__,
                                  kRelationQueriesSource);
  masters.clear();
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    RelationQueriesStatementPtr statement = RelationQueriesNamed(
        m_engine->DB(), u"rm_gvm",
        u"SELECT DISTINCT rr.moid FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = rd.oid WHERE loid = ?1 AND "
        u"rd.Flags & 1 AND (rd.verbs & ?2) ORDER BY rd.seq,rr.loid ");
    if (!statement) return false;
    CRKSQLite::CPreparedStatementHolder holder(statement);
    holder->BindInt(1, fileId);
    holder->BindInt(2, verb);
    // Anything but 101, the end of the rows, is a failure, and masters may then hold the part
    // already fetched. The order is that of the definitions' seq, which survives here because the
    // ids go straight into a list.
    return holder->ExecuteAndFetch(masters, 0, true) == 101;
  });
}

// ---- writing links

bool CRKRelationManager::WriteVersionStack(UINT master, UINT state) {
  // Updates first and inserts only if no row was there. SQLite counts a matched row as modified
  // even when the state stays the same, so a count of 0 means the master has no version stack yet.
  // The two steps belong together, so the callers run this inside a transaction.
  CRKSQLite& db = m_engine->DB();
  if (RelationQueriesRun(db, u"UPDATE rel_stack SET state = ?3 WHERE toid = ?1 AND rtype = ?2",
                         {master, eRelationVersion, state}) != 0)
    return false;
  if (db.GetNumberOfRowsModified() > 0) return true;
  return RelationQueriesRun(db, u"INSERT INTO rel_stack (toid,rtype,state) VALUES(?1,?2,?3)",
                            {master, eRelationVersion, state}) == 0;
}

// OR REPLACE makes a row that collides on a unique key give way to the new one instead of failing.
// man is written as exactly 1 or 0, and GetFileStatus and DeleteManualRelation rely on that when
// they compare it with 1. The caller supplies the transaction and the events.
bool CRKRelationManager::InsertLink(UINT master, const SRelationLink& link) {
  return RelationQueriesRun(m_engine->DB(),
                            u"INSERT OR REPLACE INTO rel_rel (moid,loid,def,rtype,man,flags) VALUES "
                            u"(?1,?2,?3,?4,?5,?6)",
                            {master, link.Oid, link.Def, link.Type, link.Manual ? 1 : 0, link.Flags}) == 0;
}

bool CRKRelationManager::SetRelationInfo(UINT master, const SRelationLink& link) {
  return RelationQueriesTraced(m_engine->Log(), 10, u"CRKRelationManager::SetRelationInfo", __LINE__, [&] {
    CSQLiteTransaction transaction(&m_engine->DB(), false,
                                   u"CRKRelationManager::SetRelationInfo(UINT,const SRelationLink&)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    if (!InsertLink(master, link)) return false;
    if (link.Type == eRelationVersion && !WriteVersionStack(master, eStackExpanded)) return false;
    // The cache is cleared and the events are queued only after the commit, so a write that fails
    // announces nothing.
    if (!transaction.Commit()) return false;
    InvalidateVerbCache();
    m_engine->EQAdd(CRKEngine5::kEventGroup, eEventLinksChanged, master, 0, nullptr, nullptr, 0);
    m_engine->EQAdd(CRKEngine5::kEventGroup, eEventStackCreated, master, eRelationVersion, nullptr, nullptr, 0);
    return true;
  });
}

bool CRKRelationManager::SetRelationInfo(UINT master, const std::vector<SRelationLink>& links, bool replace,
                                         bool keepManual, EStackFlags state) {
  return RelationQueriesTraced(m_engine->Log(), 10, u"CRKRelationManager::SetRelationInfo", __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(
        &db, false,
        u"CRKRelationManager::SetRelationInfo(UINT,const std::vector<SRelationLink>&,bool,bool,EStackFlags)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    // This condition goes into both deletes below, so with keepManual set, manual links outlive
    // the replacement whether they belong to this master or hang the listed files on another one.
    const CString manualOnly = keepManual ? u" AND man = 0 " : u"";
    if (replace) {
      if (RelationQueriesRun(db, CString(u"DELETE FROM rel_rel WHERE moid = ?1 ") + manualOnly, {master}) != 0)
        return false;
      std::vector<UINT> linked;
      for (const SRelationLink& link : links) linked.push_back(link.Oid);
      CString sql;
      // The delete is by linked file, with no condition on the master: a file that becomes a
      // version here stops being a version of other masters. If 7 was a version of 3 and is now
      // set for 5, the link from 3 to 7 goes. The type stands at ?2, so the master is passed along
      // in first place although the text does not use it.
      sql.Format(u"DELETE FROM rel_rel WHERE loid IN (%s) AND rtype = ?2%s",
                 CRKSQLite::OidListToCSVString(linked).GetString(), manualOnly.GetString());
      if (RelationQueriesRun(db, sql, {master, eRelationVersion}) != 0) return false;
    }
    if (RelationQueriesRun(db,
                           u"DELETE FROM rel_stack WHERE toid IN (SELECT moid FROM rel_rel r WHERE r.moid = ?1) AND "
                           u"rtype = ?2",
                           {master, eRelationVersion}) != 0)
      return false;
    // Whether a version stack is needed is decided by the definitions and not by the type stored
    // in the links: one link whose definition is loaded, enabled and of the version type is
    // enough. A link to an unknown definition is still inserted below but creates no stack.
    const std::shared_ptr<const SRelationDefList> defs = Defs();
    bool versions = false;
    for (const SRelationLink& link : links)
      for (const SRelationDef& def : *defs)
        if (def.Oid == link.Def && (def.Flags & SRelationDef::eFlagEnabled) && def.Type == eRelationVersion)
          versions = true;
    if (versions && !WriteVersionStack(master, state)) return false;
    for (const SRelationLink& link : links)
      if (!InsertLink(master, link)) return false;
    if (!transaction.Commit()) return false;
    InvalidateVerbCache();
    m_engine->EQAdd(CRKEngine5::kEventGroup, eEventLinksChanged, master, 0, nullptr, nullptr, 0);
    return true;
  });
}

// The common part of both DeleteRelations forms. The condition in masters completes "moid" and has
// to use ?1, which is bound to the JSON list if one is given and to the single master otherwise.
// With a list the callers pass 0 as master, so the event then names no particular master.
bool CRKRelationManager::DeleteLinks(LPCWSTR masters, UINT master, const CString* list, UINT def, bool keepManual,
                                     LPCWSTR label) {
  CRKSQLite& db = m_engine->DB();
  CSQLiteTransaction transaction(&db, false, label, __LINE__);
  if (!transaction.BeginTrans(false, false)) return false;
  CString sql;
  sql.Format(u"DELETE FROM rel_rel WHERE moid %s", masters);
  // A def of 0 drops the condition and deletes links of whichever definition. The number becomes
  // part of the text and so of the statement's name, which keeps one prepared statement per
  // definition.
  if (def != 0) sql.AppendFormat(u" AND def = %lu ", static_cast<DWORD>(def));
  if (keepManual) sql += u" AND man = 0 ";
  // Few texts come of it (the ids are bound): the thread's handle keeps each prepared.
  RelationQueriesStatementPtr links = RelationQueriesNamed(db, (u"rm_dl " + sql).GetString(), sql.GetString());
  if (!links) return false;
  {
    // The block ends the use of this statement before the stacks are cleaned up and the
    // transaction is committed.
    CRKSQLite::CPreparedStatementHolder holder(links);
    if (list)
      holder->BindString(1, list->GetString());
    else
      holder->BindInt(1, master);
    const int deleted = holder->Execute(true);
    if (deleted != 0 && deleted != 100) return false;
  }
  // Version stacks left without links go; this step's result does not count. Its text
  // never changes: the thread's handle keeps it prepared (a scan deletes for every folder).
  if (RelationQueriesStatementPtr stacks = RelationQueriesNamed(
          db, u"rm_dls",
          u"DELETE FROM rel_stack WHERE oid IN (SELECT s.oid FROM rel_stack s LEFT JOIN rel_rel r ON "
          u"r.moid = s.toid AND r.rtype = ?1 WHERE s.rtype = ?1 AND r.moid IS NULL)")) {
    // The type condition sits in the ON part of the join, so a master that has only links of
    // another type joins no row and counts as having no versions. The clean-up covers the whole
    // table, not only the masters just deleted.
    CRKSQLite::CPreparedStatementHolder holder(stacks);
    holder->BindInt(1, eRelationVersion);
    holder->Execute(true);
  }
  if (!transaction.Commit()) return false;
  InvalidateVerbCache();
  m_engine->EQAdd(CRKEngine5::kEventGroup, eEventLinksChanged, master, 0, nullptr, nullptr, 0);
  return true;
}

bool CRKRelationManager::DeleteRelations(UINT master, UINT def, bool keepManual) {
  return RelationQueriesTraced(m_engine->Log(), 10, u"CRKRelationManager::DeleteRelations", __LINE__, [&] {
    return DeleteLinks(u"= ?1", master, nullptr, def, keepManual, u"CRKRelationManager::DeleteRelations(UINT,UINT,bool)");
  });
}

bool CRKRelationManager::DeleteRelations(const std::vector<UINT>& masters, UINT def, bool keepManual) {
  // An empty list is a success that touches neither the database nor the event queue.
  if (masters.empty()) return true;
  return RelationQueriesTraced(m_engine->Log(), 10, u"CRKRelationManager::DeleteRelations", __LINE__, [&] {
    // DeleteLinks takes the list by pointer, so the string is kept in a local that lives until the
    // call returns.
    const CString list = RelationQueriesJsonIds(masters);
    return DeleteLinks(u"IN (SELECT value FROM json_each(?1)) ", 0, &list, def, keepManual,
                       u"CRKRelationManager::DeleteRelations(const std::vector<UINT>&,UINT,bool)");
  });
}

// ---- manual relations

bool CRKRelationManager::CreateManualRelation(UINT master, UINT fileId, UINT def) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::CreateManualRelation", __LINE__,
                                  kRelationQueriesSource);
  std::shared_ptr<const SRelationDef> found;
  // A file cannot be related to itself, and the definition has to exist because it supplies the
  // type of the link. Both cases return before anything is written.
  if (master == fileId || !GetDef(def, found)) return false;
  const bool written = SetRelationInfo(master, RelationQueriesManualLink(fileId, *found));
  InvalidateVerbCache();
  return written;
}

bool CRKRelationManager::CreateManualRelation(UINT master, const std::vector<UINT>& files, UINT def) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::CreateManualRelation", __LINE__,
                                  kRelationQueriesSource);
  std::shared_ptr<const SRelationDef> found;
  if (!GetDef(def, found)) return false;
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    CSQLiteTransaction transaction(&m_engine->DB(), false,
                                   u"CRKRelationManager::CreateManualRelation(UINT,const std::vector<UINT>&,UINT)",
                                   __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    size_t written = 0;
    for (UINT file : files) {
      // The master is skipped here, whereas the single form refuses it, so a selection that
      // includes the master still works for its other files. If nothing else is left, written
      // stays 0 and the result is false.
      if (file == master) continue;
      // SetRelationInfo opens its own transaction within the outer one and queues its events for
      // each file. The first link that fails leaves the method before the outer commit.
      if (!SetRelationInfo(master, RelationQueriesManualLink(file, *found))) return false;
      ++written;
    }
    if (written == 0 || !transaction.Commit()) return false;
    // SetRelationInfo has already cleared the cache for each link, but before the outer commit.
    // Clearing it again here drops whatever was cached in between.
    InvalidateVerbCache();
    return true;
  });
}

bool CRKRelationManager::DeleteManualRelation(UINT master, UINT fileId, UINT def) {
  return RelationQueriesTraced(m_engine->Log(), 10, u"CRKRelationManager::DeleteManualRelation", __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::DeleteManualRelation(UINT,UINT,UINT)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    // Only links marked as made by hand are deleted; an automatic link between the same two files
    // stays. If there is no matching link, the delete still succeeds, so true does not prove that
    // something was removed.
    CString sql(u"DELETE FROM rel_rel WHERE moid = ?1 AND loid = ?2 AND man = 1 ");
    if (def != 0) sql += u"AND def = ?3";
    // A link that could not be deleted is a failure, not a success.
    if (RelationQueriesRun(db, sql, {master, fileId, def}) != 0) return false;
    // The stack goes only when the master has no link left of any type, so removing one of several
    // keeps it. The result is not tested: a failure here does not undo the deletion of the link.
    RelationQueriesRun(db,
                       u"DELETE FROM rel_stack WHERE rtype = ?2 AND toid = ?1 AND NOT EXISTS (SELECT * FROM rel_rel "
                       u"WHERE moid = ?1)",
                       {master, eRelationVersion});
    m_engine->EQAdd(CRKEngine5::kEventGroup, eEventLinksChanged, master, 0, nullptr, nullptr, 0);
    InvalidateVerbCache();
    return transaction.Commit();
  });
}

bool CRKRelationManager::DeleteManualRelation(UINT master, const std::vector<UINT>& files, UINT def) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::DeleteManualRelation", __LINE__,
                                  kRelationQueriesSource);
  // An empty list is refused here, unlike in DeleteRelations, where it counts as done.
  if (files.empty()) return false;
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    CSQLiteTransaction transaction(&m_engine->DB(), false,
                                   u"CRKRelationManager::DeleteManualRelation(UINT,const std::vector<UINT>&,UINT)",
                                   __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    // The single form runs its own transaction for each file inside this one. The first failure
    // returns without the outer commit.
    for (UINT file : files)
      if (!DeleteManualRelation(master, file, def)) return false;
    return transaction.Commit();
  });
}

// ---- version stacks of masters

bool CRKRelationManager::GetStackedMasters(const std::vector<UINT>& files, CBitVector& out) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::GetStackedMasters", __LINE__,
                                  kRelationQueriesSource);
  out.Reset();
  if (files.empty()) return true;
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    // The ids are bound, so one kept statement serves every list (a scan asks for each folder's files).
    RelationQueriesStatementPtr statement = RelationQueriesNamed(
        m_engine->DB(), u"rm_gsm",
        u"SELECT toid FROM rel_stack WHERE rtype = ?1 AND state = ?2 AND toid IN (SELECT value FROM json_each(?3))");
    if (!statement) return false;
    CRKSQLite::CPreparedStatementHolder holder(statement);
    holder->BindInt(1, eRelationVersion);
    // The state is compared as a whole value, so only masters whose stored state equals
    // eStackCollapsed are given. Masters with an expanded stack and files without a version stack
    // are both missing from the answer.
    holder->BindInt(2, eStackCollapsed);
    holder->BindString(3, RelationQueriesJsonIds(files).GetString());
    return holder->ExecuteAndFetch(out, 0, true) == 101;
  });
}

bool CRKRelationManager::StackMasters(const CBitVector& masters) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::StackMasters", __LINE__,
                                  kRelationQueriesSource);
  // Nothing to collapse counts as done, and no statement with an empty id list is built.
  if (masters.IsEmpty()) return true;
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::StackMasters(const CBitVector&)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    std::vector<UINT> list;
    masters.Convert(list);
    const RelationQueriesIdSet ids(db, list);
    CString sql;
    // Only existing version stacks are changed: a master without a row in rel_stack gets none, and
    // the call still succeeds. Regular stacks headed by the same file keep their state because of
    // the type condition. GetStackedMasters finds the masters by the value written here.
    sql.Format(u"UPDATE rel_stack set state = ?2 WHERE rtype = ?1 AND toid IN (%s)", ids.In());
    if (RelationQueriesRun(db, sql, {eRelationVersion, eStackCollapsed}) != 0) return false;
    return transaction.Commit();
  });
}
