// Stacks: the status lookups the file window asks for every file it draws,
// creating, filling, dissolving, expanding and colouring stacks, their tops,
// and automatic stacking by capture time, GPS time, position or document id.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXStringHelper.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKRelationStatements.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "engine/query/RKVarParser.h"
#include "engine/query/RKVarParserContextEngine.h"
#include "geo/VXGeoUtil.h"
#include "sq/RKSQLite.h"

namespace {

// Keeps stacks in two tables: rel_stack has a row for each stack with its type, top file, state
// and colour, and rel_stack_elem ties files to stacks. Work runs inside a guard that turns an
// exception into false, and a change opens a transaction that is given up unless Commit is
// reached, so nested calls stand or fall together. StackFiles takes files out of old stacks, keeps
// or creates one, adds the elements and then sets the top. Automatic stacking splits files into
// groups and sends them through AutoStackGroup, sharing an SStackSweep that remembers which stacks
// may have become empty.
constexpr const char16_t* kRelationStacksSource = u"RKRelationManager";
constexpr int kRelationStacksEventPriority = 100;
// Above this many ids the hidden-file lookup joins a temporary table.
constexpr size_t kRelationStacksInlineIds = 500;
// Standard tag slots read by automatic stacking and the rating top.
constexpr int kRelationStacksSlotCaptureTime = 39;
constexpr int kRelationStacksSlotRating = 44;
constexpr int kRelationStacksSlotGPSTime = 67;
constexpr int kRelationStacksSlotLatitude = 68;
constexpr int kRelationStacksSlotLongitude = 69;
// Altitude takes part in position stacking by its presence alone: a file without this tag is left
// out of the grouping, but the value itself is never read.
constexpr int kRelationStacksSlotAltitude = 71;
constexpr int kRelationStacksSlotDocumentID = 78;

// A stack event of group 10000; 833 carries the type in DataI64, 835 the
// caller's source.
void RelationStacksEvent(CRKEngine5* engine, UINT code, UINT data1, UINT data2, __int64 data64 = 0, UINT source = 0) {
  // Without a queue the event is dropped and the database change stands, so callers get no sign of
  // it.
  VXEventQueue* queue = engine->EventQueue();
  if (!queue) return;
  VXEvent event(SEventID{CRKEngine5::kEventGroup, code}, data1, data2, nullptr, nullptr, nullptr,
                kRelationStacksEventPriority, source);
  event.DataI64() = data64;
  queue->RaiseEvent(&event);
}

// The frame of an operation: traced at the level (0: not traced), an
// exception logged and false.
template <typename Body>
bool RelationStacksGuarded(CTZLLogfile* log, int level, LPCWSTR name, int line, Body body) {
  if (level == 0) return rk::GuardedStep(log, line, body);
  CTZLogfileMethodTracker tracker(log, level, name, line, kRelationStacksSource);
  return rk::GuardedStep(log, line, body);
}

// True when the statement gives a row; its first column into value.
bool RelationStacksFirst(CRKSQLite& db, const CString& sql, std::initializer_list<__int64> binds,
                         __int64* value = nullptr) {
  CRKSQLite::CStatement statement(&db);
  if (statement.Prepare(sql) != 0) return false;
  int index = 1;
  for (__int64 bind : binds) statement.BindInt(index++, bind);
  // 100 is SQLite's code for a row. False therefore means either no row or a statement that failed
  // to prepare or run, and callers cannot tell the two apart. A plain COUNT query gives a row even
  // for zero, so there false can come only from a failure.
  if (statement.Execute(true) != 100) return false;
  if (value) *value = statement.GetInt(0);
  return true;
}

// A temporary table of the ids on the calling thread's handle, dropped with
// the object; empty name when none could be made (read-only connection).
class RelationStacksTempTable {
 public:
  template <typename Ids>
  RelationStacksTempTable(CRKSQLite& db, const Ids& ids) : m_db(db) {
    const CString table = CRKSQLite::CreateTemporaryTableName();
    if (!db.IsReadOnly() && db.CreateTemporaryTableOid(table, ids)) m_name = table;
  }
  ~RelationStacksTempTable() {
    if (!m_name.IsEmpty()) m_db.DropTable(m_name);
  }
  // Copying is ruled out because the destructor drops the table by name: a second object with the
  // same name would drop it while the first still joins against it.
  RelationStacksTempTable(const RelationStacksTempTable&) = delete;
  RelationStacksTempTable& operator=(const RelationStacksTempTable&) = delete;
  // Ask this before using Name(). When the table could not be made the name is empty, and an SQL
  // text built with it would not parse.
  bool Made() const { return !m_name.IsEmpty(); }
  LPCWSTR Name() const { return m_name.GetString(); }

 private:
  CRKSQLite& m_db;
  CString m_name;
};

// Deletes the regular stacks left without an element other than their top
// (one without a top counts among them), never the spared one (0: none):
// every such stack of the catalogue, or only the one given (its id may be
// 0). 0 when it ran.
int RelationStacksSweep(CRKSQLite& db, UINT spare, const UINT* only = nullptr) {
  // The join looks for an element that is not the top. Stack 7 with top 3 and element rows 3 and 4
  // finds a partner in row 4 and stays. With row 3 alone the join finds no partner,
  // rel_stack_elem.soid is NULL and the stack goes.
  if (!only)
    return rkrelation::RelationQueriesRun(
        db,
        u"DELETE FROM rel_stack WHERE oid IN (SELECT rel_stack.oid FROM rel_stack LEFT JOIN rel_stack_elem ON "
        u"rel_stack_elem.soid = rel_stack.oid AND rel_stack_elem.oid <> rel_stack.toid WHERE rel_stack_elem.soid IS "
        u"NULL) AND rel_stack.rtype =?1 AND rel_stack.oid <> ?2",
        {eRelationStack, spare});
  // Asked once for each stack a run changes, so first a question, which
  // costs less than a delete that finds nothing; the thread's handle keeps
  // both prepared. The same stacks as above: no element row whose file is
  // not the top (none at all when the top is NULL).
  const int left = rkrelation::RelationQueriesRunNamed(
      db, u"rm_sweep",
      u"SELECT 1 FROM rel_stack s WHERE s.oid = ?3 AND s.rtype = ?1 AND s.oid <> ?2 AND NOT EXISTS (SELECT 1 FROM "
      u"rel_stack_elem e WHERE e.soid = s.oid AND e.oid <> s.toid)",
      {eRelationStack, spare, *only});
  // 100 means the question found the stack to be empty. 0 means it gave no row, so the stack is
  // still in use, is the spared one or has another type, and that counts as success. Other codes
  // are failures passed to the caller.
  if (left != 100) return left;
  return rkrelation::RelationQueriesRunNamed(db, u"rm_sweep2", u"DELETE FROM rel_stack WHERE oid = ?1", {*only});
}

}  // namespace

// ---- status and lookups

bool CRKRelationManager::StackGetFileStatus(UINT fileId, ULONG& flags, UINT& stack, ULONG& color) {
  // The results are cleared before the guard starts, so a caller sees zeros when the body throws
  // or finds nothing, not values left from the file asked before.
  flags = 0;
  stack = 0;
  color = 0;
  return RelationStacksGuarded(m_engine->Log(), 0, nullptr, __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    // Both queries must give the same three columns in this order, stack id, state and colour,
    // because this one reader serves them both. It leaves the outputs untouched until a row is
    // there, so a miss on the first query does not disturb the second.
    auto read = [&](LPCWSTR name, LPCWSTR sql, ULONG kind) {
      rkrelation::RelationQueriesStatementPtr statement = rkrelation::RelationQueriesNamed(db, name, sql);
      if (!statement) return false;
      CRKSQLite::CPreparedStatementHolder holder(statement);
      holder->BindInt(1, fileId);
      holder->BindInt(2, eRelationStack);
      if (holder->Execute(true) != 100) return false;
      stack = static_cast<UINT>(holder->GetInt(0));
      flags = kind;
      if (holder->GetInt(1) & 1) flags |= eStackStatusCollapsed;
      // NULL is what marks a stack without a colour. A stored 0 is a colour of its own and sets
      // the flag, so the flag has to be tested and not the colour value.
      if (!holder->IsNull(2)) {
        flags |= eStackStatusColored;
        color = static_cast<ULONG>(holder->GetInt(2));
      }
      return true;
    };
    // The top is asked for first, because the head of a stack normally has an element row too. In
    // the other order a top would be reported as an ordinary element.
    if (!read(u"rm_sgfs", u"SELECT oid,state,color FROM rel_stack WHERE toid = ?1 and rtype = ?2", eStackStatusTop))
      read(u"rm_sgfs2",
           u"SELECT e.soid,s.state,s.color FROM rel_stack_elem e INNER JOIN rel_stack s ON e.soid = s.oid "
           u"WHERE e.oid = ?1 LIMIT 1 ",
           eStackStatusElement);
    return flags != 0;
  });
}

// The lowest bit of state marks a collapsed stack, and the query gives a row when that bit is
// clear. False thus means collapsed, but also that there is no stack with this id and type, or
// that the query failed.
bool CRKRelationManager::StackIsExpanded(UINT stack, ERelationType type) {
  return RelationStacksGuarded(m_engine->Log(), 0, nullptr, __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    rkrelation::RelationQueriesStatementPtr statement = rkrelation::RelationQueriesNamed(
        db, u"rm_sie", u"SELECT state FROM rel_stack WHERE oid = ?1 AND rtype = ?2 AND ((state & ?3) = 0)");
    if (!statement) return false;
    CRKSQLite::CPreparedStatementHolder holder(statement);
    holder->BindInt(1, stack);
    holder->BindInt(2, type);
    holder->BindInt(3, 1);
    return holder->Execute(true) == 100;
  });
}

bool CRKRelationManager::StackIsTop(UINT fileId, ERelationType type) {
  return RelationStacksGuarded(m_engine->Log(), 50, u"CRKRelationManager::StackIsTop", __LINE__, [&] {
    return RelationStacksFirst(m_engine->DB(), u"SELECT toid FROM rel_stack WHERE toid = ?1 AND rtype = ?2",
                               {fileId, type});
  });
}

// The head of a stack counts as well when it has an element row. Use StackIsTop to tell it from
// the others.
bool CRKRelationManager::StackIsElement(UINT fileId) {
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackIsElement", __LINE__, [&] {
    return RelationStacksFirst(m_engine->DB(), u"SELECT oid FROM rel_stack_elem WHERE oid = ?1 LIMIT 1", {fileId});
  });
}

// The answer depends on the type. For regular stacks it counts element rows of the listed files,
// for version stacks the stacks that have one of them as top. An empty list or another type gives
// false with a count of 0. The count is a number of rows and not of stacks: three files of one
// regular stack count as 3.
bool CRKRelationManager::StackIsStacked(const std::vector<UINT>& files, ERelationType type, UINT* count) {
  if (count) *count = 0;
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackIsStacked", __LINE__, [&] {
    if (files.empty() || (type != eRelationStack && type != eRelationVersion)) return false;
    const CString ids = CRKSQLite::OidListToCSVString(files);
    CString sql;
    // Only version stacks count for type 20: a file that heads a regular
    // stack is no master with versions.
    if (type == eRelationStack)
      sql.Format(u"SELECT COUNT(oid) FROM rel_stack_elem e WHERE oid IN (%s) ", ids.GetString());
    else
      sql.Format(u"SELECT COUNT(oid) FROM rel_stack s WHERE toid IN (%s) AND rtype = ?1 ", ids.GetString());
    __int64 found = 0;
    if (!RelationStacksFirst(m_engine->DB(), sql, {type}, &found)) return false;
    if (count) *count = static_cast<UINT>(found);
    return found != 0;
  });
}

bool CRKRelationManager::StackIsStacked(const CBitVector& files, ERelationType type, UINT* count) {
  std::vector<UINT> list;
  files.Convert(list);
  return StackIsStacked(list, type, count);
}

// An unknown stack and an empty one look the same here, an empty list from a query that ran. The
// order of the files is not fixed, as the query has no ORDER BY.
bool CRKRelationManager::StackGetElements(UINT stack, std::vector<UINT>& files) {
  files.clear();
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackGetElements", __LINE__, [&] {
    return rkrelation::RelationQueriesFetch(m_engine->DB(), u"SELECT oid FROM rel_stack_elem e WHERE soid = ?1 ",
                                            {stack}, files);
  });
}

bool CRKRelationManager::StackGetElements(UINT stack, CBitVector& files) {
  files.Reset();
  std::vector<UINT> list;
  if (!StackGetElements(stack, list)) return false;
  files = list;
  return true;
}

// The id is a stack, or with byFile any file in one. In that form the inner query first finds the
// file's stack and the outer one counts all its elements, the file itself included. A file in no
// stack gives a count of 0 and still true.
bool CRKRelationManager::StackGetElementCount(UINT id, UINT& count, bool byFile) {
  count = 0;
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackGetElementCount", __LINE__, [&] {
    const LPCWSTR sql =
        byFile ? u"SELECT COUNT(e.oid) FROM rel_stack_elem e WHERE e.soid = (SELECT s.oid FROM rel_stack s "
                 u"INNER JOIN rel_stack_elem e ON e.soid = s.oid AND e.oid = ?1) "
               : u"SELECT COUNT(oid) FROM rel_stack_elem WHERE soid = ?1 ";
    __int64 found = 0;
    if (!RelationStacksFirst(m_engine->DB(), sql, {id}, &found)) return false;
    count = static_cast<UINT>(found);
    return true;
  });
}

bool CRKRelationManager::StackGetStacksFromFiles(const std::vector<UINT>& files, std::vector<UINT>& stacks) {
  stacks.clear();
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackGetStacksFromFiles", __LINE__, [&] {
    // No files means no stacks, which is a success. StackFiles and UnstackFiles read false from
    // here as a failure and give up their transaction.
    if (files.empty()) return true;
    CString sql;
    sql.Format(u"SELECT DISTINCT soid FROM rel_stack_elem WHERE oid IN (%s)",
               CRKSQLite::OidListToCSVString(files).GetString());
    return rkrelation::RelationQueriesFetch(m_engine->DB(), sql, {}, stacks);
  });
}

// Despite the name the result holds file ids, not stack ids: the files that have an element row,
// tops with such a row included. With a list the answer is limited to the files in it; a null
// pointer asks for the whole catalogue.
bool CRKRelationManager::StackGetStacks(CBitVector& out, const std::vector<UINT>* files) {
  out.Reset();
  return RelationStacksGuarded(m_engine->Log(), 0, nullptr, __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::StackGetStacks", __LINE__);
    // The temporary table is written: a read transaction would refuse it.
    const bool read = !files || db.IsReadOnly();
    if (!transaction.BeginTrans(read, read)) return false;
    bool ran = false;
    {
      // The inner block ends before Commit on purpose: its end destroys the object and drops the
      // temporary table while the transaction that made it is still open. The pointer stays null
      // when there is no list, as then no join is needed.
      std::unique_ptr<RelationStacksTempTable> table;
      if (files) table = std::make_unique<RelationStacksTempTable>(db, *files);
      CString sql = u"SELECT DISTINCT e.oid FROM rel_stack_elem e ";
      // Without a table the ids go into the text: the answer is never more
      // than the listed files.
      if (table && table->Made())
        sql.AppendFormat(u"INNER JOIN %s _t ON e.oid = _t.oid ", table->Name());
      else if (files)
        sql.AppendFormat(u"WHERE e.oid IN (%s) ", CRKSQLite::OidListToCSVString(*files).GetString());
      ran = rkrelation::RelationQueriesFetch(db, sql, {}, out);
    }
    return transaction.Commit() && ran;
  });
}

// Collects the files hidden by collapsed stacks: the elements other than the top, and the versions
// of a master whose version stack is collapsed. Take a collapsed stack with top 1 and elements 1,
// 2 and 3. Asking for file 2 reports it hidden, but with topsInList set it is hidden only if file
// 1 is in the list too. For versions the list is matched against the master, so the result can
// hold files that are not listed. A stack without a top hides nothing, since comparing with NULL
// is never true.
bool CRKRelationManager::StackGetStackedAndCollapsed(CBitVector& out, const std::vector<UINT>* files, bool topsInList) {
  out.Reset();
  return RelationStacksGuarded(m_engine->Log(), 0, nullptr, __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    // The position in this list is the parameter number. The SQL texts use ?1 and ?3, and the
    // middle entry keeps the version type at ?3; removing it would shift that type to ?2.
    const std::initializer_list<__int64> binds = {1, eRelationStack, eRelationVersion};
    if (!files)
      return rkrelation::RelationQueriesFetch(
          db,
          u"SELECT DISTINCT e.oid FROM rel_stack_elem e INNER JOIN rel_stack s ON e.soid = s.oid WHERE s.state = "
          u"?1 AND s.toid <> e.oid UNION SELECT DISTINCT loid FROM rel_rel r INNER JOIN rel_stack s ON r.moid = "
          u"s.toid WHERE s.rtype = ?3 AND s.state = ?1 ORDER BY 1 ",
          binds, out);
    auto inlineForm = [&] {
      const CString ids = CRKSQLite::OidListToCSVString(*files);
      CString tops;
      if (topsInList) tops.Format(u" AND s.toid IN (%s) ", ids.GetString());
      CString sql;
      sql.Format(
          u"SELECT DISTINCT e.oid FROM rel_stack_elem e INNER JOIN rel_stack s ON e.soid = s.oid WHERE "
          u"s.state = ?1 AND s.toid <> e.oid AND e.oid IN (%s) %s UNION SELECT DISTINCT loid FROM rel_rel r "
          u"INNER JOIN rel_stack s ON r.moid = s.toid WHERE s.rtype = ?3 AND s.state = ?1 AND s.toid IN "
          u"(%s) ORDER BY 1 ",
          ids.GetString(), tops.GetString(), ids.GetString());
      return rkrelation::RelationQueriesFetch(db, sql, binds, out);
    };
    // Exactly 500 ids still go into the text and 501 take the temporary table. The text can repeat
    // the list three times, so its length grows quickly with the number of files.
    if (files->size() <= kRelationStacksInlineIds) return inlineForm();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::StackGetStackedAndCollapsed", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    bool ran = false;
    {
      RelationStacksTempTable table(db, *files);
      if (table.Made()) {
        CString tops;
        if (topsInList) tops.Format(u" INNER JOIN %s _t2 ON s.toid = _t2.oid ", table.Name());
        CString sql;
        sql.Format(
            u"SELECT DISTINCT e.oid FROM rel_stack_elem e INNER JOIN rel_stack s ON e.soid = s.oid INNER "
            u"JOIN %s _t ON e.oid = _t.oid %sWHERE s.state = ?1 AND s.toid <> e.oid UNION SELECT DISTINCT "
            u"loid FROM rel_rel r INNER JOIN rel_stack s ON r.moid = s.toid INNER JOIN %s _t ON s.toid = "
            u"_t.oid WHERE s.rtype = ?3 AND s.state = ?1 ORDER BY 1 ",
            table.Name(), tops.GetString(), table.Name());
        ran = rkrelation::RelationQueriesFetch(db, sql, binds, out);
      } else {
        // Without a temporary table, as on a read-only connection, a long list is still answered,
        // by the slower text form.
        ran = inlineForm();
      }
    }
    return transaction.Commit() && ran;
  });
}

// Both regular and version stacks are covered, as the query does not look at the type.
bool CRKRelationManager::StackGetTops(CBitVector& out) {
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackGetTops", __LINE__, [&] {
    return rkrelation::RelationQueriesFetchNamed(m_engine->DB(), u"rm_stack_tops", u"SELECT DISTINCT toid FROM rel_stack",
                                                 out);
  });
}

bool CRKRelationManager::StackGetElems(CBitVector& out) {
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackGetElems", __LINE__, [&] {
    return rkrelation::RelationQueriesFetchNamed(
        m_engine->DB(), u"rm_stack_elems",
        u"SELECT DISTINCT e.oid FROM rel_stack_elem e WHERE e.oid NOT IN (SELECT DISTINCT toid FROM rel_stack) ", out);
  });
}

bool CRKRelationManager::StackGetColor(UINT stack, ERelationType type, ULONG& color, bool& found) {
  color = 0;
  found = false;
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackGetColor", __LINE__, [&] {
    __int64 value = 0;
    if (!RelationStacksFirst(m_engine->DB(), u"SELECT color FROM rel_stack WHERE oid = ?1 AND rtype = ?2",
                             {stack, type}, &value))
      return false;
    found = true;
    color = static_cast<ULONG>(value);
    return true;
  });
}

// ---- changes

bool CRKRelationManager::StackCreate(UINT& stack, ERelationType type, ULONG state) {
  // The first argument works both ways. For a version stack it brings in the master file, which
  // becomes the top, and for a regular stack what comes in is ignored. On success it holds the id
  // of the new stack, so a caller that still needs the file id must pass a copy.
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackCreate", __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::StackCreate(UINT&,ERelationType,ULONG)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    if (type != eRelationVersion) stack = 0;
    // The second form names no ?1, so the 0 at the front of its list is there to hold the place
    // and let the type and state land on ?2 and ?3. A regular stack starts with a NULL top and
    // counts as empty for the sweep until it has elements and a top.
    const int result = type == eRelationVersion
                           ? rkrelation::RelationQueriesRun(
                                 db, u"INSERT INTO rel_stack (toid,rtype,state) VALUES(?1,?2,?3)", {stack, type, state})
                           : rkrelation::RelationQueriesRun(db, u"INSERT INTO rel_stack (rtype,state) VALUES(?2,?3)",
                                                            {0, type, state});
    if (result == 0) {
      stack = static_cast<UINT>(db.GetLastInsertedRowID());
      RelationStacksEvent(m_engine, eEventStackCreated, stack, type);
    }
    return transaction.Commit() && result == 0;
  });
}

// The type has to match as well as the id, so a version stack is not removed by a call meant for
// regular ones.
bool CRKRelationManager::StackDelete(UINT stack, ERelationType type) {
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackDelete", __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::StackDelete(UINT,ERelationType)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    if (rkrelation::RelationQueriesRun(db, u"DELETE FROM rel_stack WHERE oid = ?1 AND rtype = ?2", {stack, type}) != 0)
      return false;
    RelationStacksEvent(m_engine, eEventStackDeleted, stack, type);
    return transaction.Commit();
  });
}

bool CRKRelationManager::StackCreateElement(UINT stack, UINT fileId) {
  return StackCreateElement(stack, std::vector<UINT>{fileId});
}

bool CRKRelationManager::StackCreateElement(UINT stack, const std::vector<UINT>& files) {
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackCreateElement", __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::StackCreateElement(UINT,const std::vector<UINT>&)",
                                   __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    bool prepared = false;
    {
      CRKSQLite::CStatement insert(&db);
      prepared = insert.Prepare(u"INSERT INTO rel_stack_elem (soid,oid) VALUES(?1,?2)") == 0;
      if (prepared) {
        for (UINT file : files) {
          insert.BindInt(1, stack);
          insert.BindInt(2, file);
          insert.Execute(true);  // a file already in the stack is passed over
        }
      }
    }
    // The events go out after the insert statement is finished and cover the whole list, also a
    // file whose row was there before.
    if (prepared)
      for (UINT file : files) RelationStacksEvent(m_engine, eEventStackElementAdded, stack, file);
    return transaction.Commit() && prepared;
  });
}

bool CRKRelationManager::StackStackFiles(const std::vector<UINT>& files, UINT top, UINT* stackOut) {
  return StackFiles(files, top, stackOut, nullptr);
}

// Puts the files into a single stack and returns its id. If they touch exactly one stack they join
// it, and its other files stay. Otherwise at most one of the stacks found is kept, the one already
// headed by the wanted top, and the rest are deleted. Example: files 1, 2 and 3 with top 1, where
// 1 heads stack 10 and 3 is in stack 11. Stack 11 is deleted, the files leave stack 10 and come
// back to it, and its top is set to 1. A null sweep means a single call outside automatic
// stacking.
bool CRKRelationManager::StackFiles(const std::vector<UINT>& files, UINT top, UINT* stackOut, SStackSweep* sweep) {
  if (stackOut) *stackOut = 0;
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackStackFiles", __LINE__, [&] {
    if (files.empty()) return false;
    // Zero stands for no choice, and the first file then heads the stack. The order of the list
    // matters in that case.
    if (top == 0) top = files.front();
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(
        &db, false, u"CRKRelationManager::StackStackFiles(const std::vector<UINT>&,UINT,UINT*)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    std::vector<UINT> stacks;
    if (!StackGetStacksFromFiles(files, stacks)) return false;
    UINT stack = 0;
    if (stacks.size() == 1) {
      stack = stacks.front();
    } else {
      // Once a stack is kept, the first condition fails for those after it, so they are deleted
      // without a look at their tops. Any early return from here on leaves the transaction without
      // a Commit, which also undoes the deletions.
      for (UINT found : stacks) {
        UINT foundTop = 0;
        if (stack == 0 && StackGetTop(found, foundTop) && foundTop == top)
          stack = found;
        else if (!StackDelete(found, eRelationStack))
          return false;
      }
      // The kept stack is spared while its listed files leave it, so that
      // they can come back to it below.
      if (!UnstackFiles(files, stack, sweep)) return false;
      if (stack == 0 && !StackCreate(stack, eRelationStack, 0)) return false;
    }
    // Elements go in before the top is set, so by the time listeners hear of the new top the files
    // are already in the stack.
    if (!StackCreateElement(stack, files)) return false;
    if (!StackSetTop(stack, eRelationStack, top, 0)) return false;
    if (!transaction.Commit()) return false;
    // Its elements and top have changed since the sweep looked.
    if (sweep) sweep->touched.push_back(stack);
    if (stackOut) *stackOut = stack;
    return true;
  });
}

bool CRKRelationManager::StackFreeFiles(const std::vector<UINT>& files, UINT& stackOut, SStackSweep& sweep,
                                        bool& free) {
  // A shorter way for automatic stacking when none of the files is in a stack. The two results are
  // read together: true means the stack was made. False with free unset means nothing was tried
  // and StackFiles should take the group. False with free set means the attempt itself failed, and
  // trying again by the other way is not wanted.
  stackOut = 0;
  free = false;
  // The short way relies on the catalogue having been swept once in this run. Before that, empty
  // stacks could lie anywhere, and the list of touched stacks would not name them.
  if (!sweep.swept || files.empty()) return false;
  CRKSQLite& db = m_engine->DB();
  // A file in a stack, or a question that fails, leaves the group to the whole way.
  free = RelationStacksGuarded(m_engine->Log(), 0, nullptr, __LINE__, [&] {
    for (UINT file : files)
      if (rkrelation::RelationQueriesRunNamed(db, u"rm_sffs", u"SELECT 1 FROM rel_stack_elem WHERE oid = ?1 LIMIT 1",
                                              {file}) != 0)
        return false;
    return true;
  });
  if (!free) return false;
  // Each step as StackFiles takes it for such files: no stack found, no
  // element to delete, the sweep's look at the stacks changed since, the
  // files' removal events, a new stack, its elements, its top.
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackStackFiles", __LINE__, [&] {
    CSQLiteTransaction transaction(
        &db, false, u"CRKRelationManager::StackStackFiles(const std::vector<UINT>&,UINT,UINT*)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    // A named statement can end with a row or without one, and both count as done here. Folding
    // 100 into 0 lets the callers below test for a single value.
    auto run = [&](LPCWSTR name, LPCWSTR sql, std::initializer_list<__int64> binds) {
      const int result = rkrelation::RelationQueriesRunNamed(db, name, sql, binds);
      return result == 100 ? 0 : result;
    };
    if (!SweepStacks(sweep.touched, 0)) return false;
    // The stacks named here have just been looked at. If a later step fails, this list no longer
    // fits the rolled back database, which is why AutoStackGroup keeps a copy of the sweep and
    // puts it back.
    sweep.touched.clear();
    for (UINT file : files) RelationStacksEvent(m_engine, eEventStackElementRemoved, 0, file, eRelationStack);
    if (run(u"rm_sffc", u"INSERT INTO rel_stack (rtype,state) VALUES(?1,?2)", {eRelationStack, 0}) != 0)
      return false;
    const UINT stack = static_cast<UINT>(db.GetLastInsertedRowID());
    RelationStacksEvent(m_engine, eEventStackCreated, stack, eRelationStack);
    {
      rkrelation::RelationQueriesStatementPtr insert =
          rkrelation::RelationQueriesNamed(db, u"rm_sffe", u"INSERT INTO rel_stack_elem (soid,oid) VALUES(?1,?2)");
      if (!insert) return false;
      CRKSQLite::CPreparedStatementHolder holder(insert);
      for (UINT file : files) {
        holder->BindInt(1, stack);
        holder->BindInt(2, file);
        holder->Execute(true);  // a file listed twice is passed over the second time
      }
    }
    for (UINT file : files) RelationStacksEvent(m_engine, eEventStackElementAdded, stack, file);
    // There is no top argument: the first file of the group becomes the top, the same one
    // AutoStackGroup hands to StackFiles.
    const UINT top = files.front();
    if (run(u"rm_sfft", u"UPDATE rel_stack SET toid=?1 WHERE oid=?2 AND rtype=?3", {top, stack, eRelationStack}) !=
        0)
      return false;
    RelationStacksEvent(m_engine, eEventStackTopChanged, stack, top, 0, 0);
    if (!transaction.Commit()) return false;
    // The new stack is entered only after Commit, so the next look will not ask for a stack that
    // was never kept.
    sweep.touched.push_back(stack);
    stackOut = stack;
    return true;
  });
}

// The list is taken by value, so sorting and thinning it leaves the caller's list alone.
// Duplicates are common, as a stack can be both touched earlier and found for the present files.
// 9, 4, 9 becomes 4, 9 and two questions. The first failure ends the loop.
bool CRKRelationManager::SweepStacks(std::vector<UINT> candidates, UINT spare) {
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  CRKSQLite& db = m_engine->DB();
  for (UINT candidate : candidates)
    if (RelationStacksSweep(db, spare, &candidate) != 0) return false;
  return true;
}

bool CRKRelationManager::StackUnstackFiles(const std::vector<UINT>& files) {
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackUnstackFiles", __LINE__,
                               [&] { return UnstackFiles(files, 0); });
}

// Takes the files out of whatever stacks they are in, removes stacks that this leaves empty, and
// repairs the tops of the rest. The spare stack survives even if empty, for a caller about to
// refill it. The stacks have to be collected before the element rows are deleted, since afterwards
// nothing ties the files to them.
bool CRKRelationManager::UnstackFiles(const std::vector<UINT>& files, UINT spare, SStackSweep* sweep) {
  CRKSQLite& db = m_engine->DB();
  CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::StackUnstackFiles(const std::vector<UINT>&)",
                                 __LINE__);
  // Within a run a failure here fails the scope around, which undoes it: a
  // savepoint of its own would only copy every page it changes aside (the
  // first taking-out changes many, and the copies then go to a file for the
  // rest of the run).
  if (!(sweep ? transaction.BeginOrJoin() : transaction.BeginTrans(false, false))) return false;
  std::vector<UINT> stacks;
  if (!StackGetStacksFromFiles(files, stacks)) return false;
  CString sql;
  sql.Format(u"DELETE FROM rel_stack_elem WHERE oid IN (%s)", CRKSQLite::OidListToCSVString(files).GetString());
  if (rkrelation::RelationQueriesRun(db, sql, {}) != 0) return false;
  // Every regular stack of the catalogue left without an element other
  // than its top goes, not only those of the files. After the sweep's first
  // look only the stacks changed since can be one.
  if (sweep && sweep->swept) {
    // A copy, so that the sweep's own list stays as it was if the deletion fails. The stacks the
    // files just left are added because they may have lost their last element a moment ago.
    std::vector<UINT> candidates = sweep->touched;
    candidates.insert(candidates.end(), stacks.begin(), stacks.end());
    if (!SweepStacks(candidates, spare)) return false;
  } else if (RelationStacksSweep(db, spare) != 0) {
    return false;
  }
  for (UINT stack : stacks) StackFixTop(stack);
  // A stack whose top left it took one of its remaining files as the top
  // only now: with that file alone it holds nothing besides its top.
  if (!sweep) {
    // Stack 10 with top 1 and elements 1, 2 and 3 shows why a second look is needed. Taking out 1
    // and 2 leaves 3, which is not the top yet, so the first look keeps the stack. StackFixTop
    // then makes 3 the top, and now the stack has nothing else and is deleted. Within a run this
    // look is put off to the next call by way of the touched list.
    for (UINT stack : stacks)
      if (RelationStacksSweep(db, spare, &stack) != 0) return false;
  }
  if (!transaction.Commit()) return false;
  if (sweep) {
    // The spared stack was not looked at, and a new top can leave a stack
    // with no other element: both are looked at again next time.
    sweep->swept = true;
    // The old entries are replaced, not added to, because they were all looked at above, apart
    // from the spare one, which is entered again below. This happens after Commit, so a failure
    // leaves the sweep as it was.
    sweep->touched = std::move(stacks);
    if (spare != 0) sweep->touched.push_back(spare);
  }
  for (UINT file : files) RelationStacksEvent(m_engine, eEventStackElementRemoved, 0, file, eRelationStack);
  return true;
}

// Writes the top without checking that the file is an element of the stack; that is up to the
// caller. The source is not stored, it just travels with the event so that a listener can tell who
// made the change.
bool CRKRelationManager::StackSetTop(UINT stack, ERelationType type, UINT top, ULONG source) {
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackSetTop", __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::StackSetTop(UINT,ERelationType,UINT,ULONG)",
                                   __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    if (rkrelation::RelationQueriesRun(db, u"UPDATE rel_stack SET toid=?1 WHERE oid=?2 AND rtype=?3",
                                       {top, stack, type}) != 0)
      return false;
    if (!transaction.Commit()) return false;
    RelationStacksEvent(m_engine, eEventStackTopChanged, stack, top, 0, source);
    return true;
  });
}

// Makes the file with the highest rounded rating the top. With ratings of 2, 5 and 4 the file with
// 5 wins; between equal ones the query sets no order. Files without a rating row take no part, and
// if none has one the top stays as it is, the output stays 0 and the call still succeeds.
bool CRKRelationManager::StackSetTopFromRating(UINT stack, UINT* top) {
  if (top) *top = 0;
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackSetTopFromRating", __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::StackSetTopFromRating(UINT,UINT*)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    std::vector<UINT> elements;
    if (!StackGetElements(stack, elements)) return false;
    if (!elements.empty()) {
      CString sql;
      sql.Format(
          u"SELECT oid FROM md_tag_data WHERE oid IN (%s) AND tag_oid = ?1 ORDER BY ROUND(tdata) DESC "
          u"LIMIT 1",
          CRKSQLite::OidListToCSVString(elements).GetString());
      // The slot is a position in the metabase's table of cached tags and not a tag id. It has to
      // be translated before it can be compared with tag_oid.
      const UINT ratingTag =
          m_engine->Metabase().GetTagOid(static_cast<VXMetabase::ETagCacheID>(kRelationStacksSlotRating));
      __int64 best = 0;
      if (RelationStacksFirst(db, sql, {ratingTag}, &best)) {
        if (top) *top = static_cast<UINT>(best);
        if (!StackSetTop(stack, eRelationStack, static_cast<UINT>(best), 0)) return false;
      }
    }
    return transaction.Commit();
  });
}

// Here the id names a stack, while the overload below takes files. The whole state value is
// replaced, 0 for expanded and 1 for collapsed.
bool CRKRelationManager::StackExpand(UINT stack, ERelationType type, bool expand) {
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackExpand", __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::StackExpand(UINT,ERelationType,bool)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    const int result = rkrelation::RelationQueriesRun(
        db, u"UPDATE rel_stack SET state = ?3 WHERE oid = ?1 AND rtype = ?2", {stack, type, expand ? 0 : 1});
    if (result == 0) RelationStacksEvent(m_engine, eEventStackStateChanged, stack, type);
    return transaction.Commit() && result == 0;
  });
}

bool CRKRelationManager::StackExpand(const std::vector<UINT>& files, ERelationType type, bool expand) {
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackExpand", __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(
        &db, false, u"CRKRelationManager::StackExpand(const std::vector<UINT>&,ERelationType,bool)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    const int state = expand ? 0 : 1;
    if (type == eRelationVersion) {
      // A master file may have no version stack row yet, and the UPDATE below would pass over it
      // without an error. The missing row is therefore created first, already in the wanted state.
      for (UINT file : files) {
        if (RelationStacksFirst(db, u"SELECT oid from rel_stack WHERE rtype = ?2 AND toid = ?1", {file, type}))
          continue;
        // A copy is passed because StackCreate takes the master file in and writes the new stack's
        // id over it.
        UINT stack = file;
        if (!StackCreate(stack, eRelationVersion, state)) return false;
      }
      if (!files.empty()) {
        CString sql;
        sql.Format(u"UPDATE rel_stack SET state = ?1 WHERE rtype = ?2 AND toid IN (%s)",
                   CRKSQLite::OidListToCSVString(files).GetString());
        if (rkrelation::RelationQueriesRun(db, sql, {state, type}) != 0) return false;
      }
    } else {
      // Regular stacks are reached through their files, so naming any one element expands or
      // collapses its whole stack. Files in no stack change nothing.
      std::vector<UINT> stacks;
      if (!StackGetStacksFromFiles(files, stacks)) return false;
      if (!stacks.empty()) {
        CString sql;
        sql.Format(u"UPDATE rel_stack SET state = ?1 WHERE rtype = ?2 AND oid IN (%s)",
                   CRKSQLite::OidListToCSVString(stacks).GetString());
        if (rkrelation::RelationQueriesRun(db, sql, {state, type}) != 0) return false;
      }
    }
    if (!transaction.Commit()) return false;
    // These events carry file ids, where the overload for a single stack sends the stack id. They
    // go out for each file given, even one that is in no stack.
    for (UINT file : files) RelationStacksEvent(m_engine, eEventStackStateChanged, file, type);
    return true;
  });
}

// Turns state 1 into 0 and any other state into 1. When no stack has this id and type, a new one
// is created collapsed, and the argument then returns its id. For the version type the value
// passed in is used as the master file of that new stack.
bool CRKRelationManager::StackToggleState(UINT& stack, ERelationType type) {
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackToggleState", __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::StackToggleState(UINT&,ERelationType)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    bool done = false;
    if (RelationStacksFirst(db, u"SELECT 1 FROM rel_stack WHERE oid = ?1 AND rtype = ?2", {stack, type})) {
      done = rkrelation::RelationQueriesRun(
                 db,
                 u"UPDATE rel_stack SET state = (SELECT CASE WHEN state = ?3 THEN ?4 ELSE ?3 END "
                 u"FROM rel_stack WHERE oid = ?1 AND rtype = ?2) WHERE oid = ?1 AND rtype = ?2",
                 {stack, type, 1, 0}) == 0;
    } else {
      done = StackCreate(stack, type, 1);
    }
    if (done) RelationStacksEvent(m_engine, eEventStackStateChanged, stack, type);
    return transaction.Commit() && done;
  });
}

// Any value, 0 included, counts as a colour from here on. Only StackRemoveColor brings a stack
// back to having none.
bool CRKRelationManager::StackSetColor(UINT stack, ERelationType type, ULONG color) {
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackSetColor", __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::StackSetColor(UINT,ERelationType,ULONG)",
                                   __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    if (rkrelation::RelationQueriesRun(db, u"UPDATE rel_stack SET color = ?3 WHERE oid = ?1 AND rtype = ?2",
                                       {stack, type, color}) != 0)
      return false;
    if (!transaction.Commit()) return false;
    RelationStacksEvent(m_engine, eEventStackStateChanged, stack, type);
    return true;
  });
}

// Writes NULL and not 0, since StackGetFileStatus tells an uncoloured stack by the NULL. Listeners
// hear of it through the same event as a change of state.
bool CRKRelationManager::StackRemoveColor(UINT stack, ERelationType type) {
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackRemoveColor", __LINE__, [&] {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::StackRemoveColor(UINT,ERelationType)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    if (rkrelation::RelationQueriesRun(db, u"UPDATE rel_stack SET color = NULL WHERE oid = ?1 AND rtype = ?2",
                                       {stack, type}) != 0)
      return false;
    if (!transaction.Commit()) return false;
    RelationStacksEvent(m_engine, eEventStackStateChanged, stack, type);
    return true;
  });
}

// ---- automatic stacking

void CRKRelationManager::AutoStackGroup(std::vector<UINT> group, ULONG flags, ULONG color,
                                        const CRKSortDefinition* sort, SStackSweep& sweep) {
  // A group of one makes no stack. The grouping loops rely on this and close whatever they have
  // collected without counting it.
  if (group.size() < 2) return;
  // The group came by value, so sorting does not touch the caller's list. It has to happen before
  // stacking, as the first file after the sort becomes the top.
  if (sort) CRKSorter(m_engine).SortFiles(group, *sort, 0, 0, false);
  UINT stack = 0;
  // A group that fails is rolled back, and with it what the sweep saw of it.
  const SStackSweep before = sweep;
  bool free = false;
  // The short way is tried first. StackFiles runs only when the files turned out not to be free,
  // never after a short way that started and failed. If neither made the stack, this group is
  // skipped and the run goes on with the next.
  if (!StackFreeFiles(group, stack, sweep, free) && (free || !StackFiles(group, group.front(), &stack, &sweep))) {
    sweep = before;
    return;
  }
  // These steps need the finished stack: the rating can replace the top chosen by the sort, and
  // collapsing comes last. Their results are not checked, so a failure here does not undo the
  // stack.
  if (flags & eAutoStackTopFromRating) StackSetTopFromRating(stack, nullptr);
  if (flags & eAutoStackColor) StackSetColor(stack, eRelationStack, color);
  if (flags & eAutoStackCollapse) StackExpand(stack, eRelationStack, false);
}

// Splits the files into groups by the chosen mode and makes a stack from each group of two or
// more. The number is a limit in seconds for the two time modes and in metres for position; the
// other modes do not use it. Everything runs in one transaction, so a run that ends with false
// also gives back the stacks the files were taken out of at the start.
bool CRKRelationManager::StackAutoStack(const std::vector<UINT>& files, EAutoStackType mode, double number,
                                        LPCWSTR expression, ULONG flags, LPCWSTR sortDefinition, ULONG color) {
  return RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackAutoStack", __LINE__, [&] {
    CBitVector work(files);
    if (flags & eAutoStackKeepStacked) {
      CBitVector stacked;
      StackGetStacks(stacked, &files);
      for (UINT file : files)
        if (stacked.Test(file)) work.Clear(file);
    }
    // Nothing is left to group when all files were already stacked and are to stay so. That is a
    // success, and no transaction is opened.
    if (work.IsEmpty()) return true;
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKRelationManager::StackAutoStack", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    // The first look for stacks left without elements covers the catalogue,
    // the later ones only the stacks this run has changed since.
    SStackSweep sweep;
    // Old stacks are cleared away up front unless they are to be kept. This call also makes the
    // sweep's look at the catalogue, so the groups can take the short way at once. When stacked
    // files are kept the call is skipped, and the first group goes through StackFiles, which makes
    // that look then.
    if (!(flags & eAutoStackKeepStacked) &&
        !RelationStacksGuarded(m_engine->Log(), 10, u"CRKRelationManager::StackUnstackFiles", __LINE__,
                               [&] { return UnstackFiles(files, 0, &sweep); }))
      return false;
    auto tagOid = [&](int slot) { return m_engine->Metabase().GetTagOid(static_cast<VXMetabase::ETagCacheID>(slot)); };
    bool result = false;
    // The named sort definition, else the default one; without either the
    // files of a stack keep the order they were grouped in.
    CRKSortDefinition sort;
    const bool sorted = sortDefinition ? m_engine->GetSortDefinition(CString(sortDefinition), sort)
                                       : m_engine->GetDefaultSortDefinition(sort);
    std::vector<UINT> group;
    // Clearing the group here, whether or not a stack came of it, is what lets the loops below
    // start the next one by simply adding to it.
    auto close = [&] {
      AutoStackGroup(group, flags, color, sorted ? &sort : nullptr, sweep);
      group.clear();
    };
    // The range test depends on the order of the enum: capture time, GPS time, position and
    // document id have to lie between these two ends, and the expression mode outside them.
    if (mode >= eAutoStackCaptureTime && mode <= eAutoStackDocumentID) {
      // The table must be declared before the statement that reads it. Destruction runs in
      // reverse, so the statement is closed first; SQLite refuses to drop a table that a running
      // query still uses.
      RelationStacksTempTable table(db, work);
      if (!table.Made()) return false;
      CRKSQLite::CStatement statement(&db);
      CString sql;
      // Each file gives up to three rows, numbered 0 for latitude, 1 for longitude and 2 for
      // altitude. Sorting by file and then by that number brings them together in the order the
      // loop below expects.
      if (mode == eAutoStackGPSPosition)
        sql.Format(
            u"SELECT d.oid,0,d.rdata FROM md_tag_data d INNER JOIN %s _t ON d.oid = _t.oid WHERE d.tag_oid = "
            u"?1 UNION SELECT d.oid,1,d.rdata FROM md_tag_data d INNER JOIN %s _t ON d.oid = _t.oid WHERE "
            u"d.tag_oid = ?2 UNION SELECT d.oid,2,d.rdata FROM md_tag_data d INNER JOIN %s _t ON d.oid = "
            u"_t.oid WHERE d.tag_oid = ?3 ORDER BY d.oid,2 ",
            table.Name(), table.Name(), table.Name());
      else
        sql.Format(
            u"SELECT d.oid,d.tdata FROM md_tag_data d INNER JOIN %s _t ON d.oid = _t.oid WHERE d.tag_oid = "
            u"?1 ORDER BY d.tdata,d.oid ",
            table.Name());
      if (statement.Prepare(sql) != 0) return false;
      if (mode == eAutoStackGPSPosition) {
        statement.BindInt(1, tagOid(kRelationStacksSlotLatitude));
        statement.BindInt(2, tagOid(kRelationStacksSlotLongitude));
        statement.BindInt(3, tagOid(kRelationStacksSlotAltitude));
      } else {
        const int slot = mode == eAutoStackCaptureTime ? kRelationStacksSlotCaptureTime
                         : mode == eAutoStackGPSTime   ? kRelationStacksSlotGPSTime
                                                       : kRelationStacksSlotDocumentID;
        statement.BindInt(1, tagOid(slot));
      }
      int step = statement.Execute(true);
      if (mode == eAutoStackGPSPosition) {
        struct SLocation {
          UINT file;
          double latitude;
          double longitude;
        };
        std::vector<SLocation> locations;
        // A file counts when its rows give latitude, longitude and altitude in turn.
        UINT current = 0;
        // Holds the component expected next. A complete file runs through 0, 1 and 2. A file with
        // latitude and altitude but no longitude gives 0 and then 2 where 1 was expected, so next
        // becomes -1, which no row can match, until another file begins.
        int next = 0;
        SLocation location{};
        for (; step == 100; step = statement.Step(true)) {
          const UINT file = static_cast<UINT>(statement.GetInt(0));
          const int component = static_cast<int>(statement.GetInt(1));
          if (file != current) {
            current = file;
            next = 0;
          }
          if (component != next) {
            next = -1;  // incomplete: the rest of this file is passed over
            continue;
          }
          if (component == 0) location = {file, statement.GetDouble(2), 0};
          if (component == 1) location.longitude = statement.GetDouble(2);
          // A file is entered at its last component, when latitude and longitude are both known to
          // be there.
          if (component == 2) locations.push_back(location);
          ++next;
        }
        // Fewer than two complete positions cannot form a group. The call then ends with false and
        // the earlier unstacking is rolled back.
        result = locations.size() >= 2;
        if (result) {
          std::sort(locations.begin(), locations.end(),
                    [](const SLocation& a, const SLocation& b) { return a.latitude < b.latitude; });
          // Distance is measured from the first file of the group, not from the one before, so a
          // row of close steps cannot stretch a group without end. With a limit of 100 and files
          // at 0, 60 and 120 metres to the north, the second joins at 60, while the third closes
          // the group and becomes the next anchor. A distance equal to the limit already closes.
          const SLocation* anchor = &locations.front();
          for (const SLocation& record : locations) {
            if (&record != anchor && VXGeoUtil::GetDistance(anchor->latitude, anchor->longitude, record.latitude,
                                                            record.longitude, VXGeoUtil::Kilometers) *
                                             1000 >=
                                         number) {
              close();
              anchor = &record;
            }
            group.push_back(record.file);
          }
          close();
        }
      } else if (mode == eAutoStackDocumentID) {
        CString value;
        for (; step == 100; step = statement.Step(true)) {
          result = true;
          const CString rowValue = statement.GetString(1);
          if (value.IsEmpty()) value = rowValue;
          // The rows come sorted by value, so files with the same one follow each other and a
          // change of value is enough to end a group. A, A, B gives one stack of two files, and
          // the single B is passed over.
          if (rowValue != value) {
            close();
            value = rowValue;
          }
          group.push_back(static_cast<UINT>(statement.GetInt(0)));
        }
        close();
      } else {
        COleDateTime start;
        for (; step == 100; step = statement.Step(true)) {
          // One row is enough for success, even if its time cannot be read or no stack comes of
          // it. Only a query without any rows makes the run fail.
          result = true;
          COleDateTime time;
          int fraction = 0;
          const CString text = statement.GetString(1);
          // A file whose time cannot be read is left out and does not break the group around it.
          if (!VXETWrapper::ParseDateTime(text, time, fraction, false)) continue;
          if (!group.empty()) {
            // COleDateTime counts in days as a floating point number, so a difference in seconds
            // comes out slightly off; rounding restores whole seconds before the thousandths are
            // added. The span runs from the group's first file. With a limit of 10 and
            // whole-second times at 0, 8 and 15 seconds, 8 joins and 15 closes the group. A span
            // equal to the limit still joins.
            const double span = std::round((time - start).GetTotalSeconds()) + fraction / 1000.0;
            if (span > number) close();
          }
          // This has to follow the test above: closing empties the group, and the file that did
          // not fit then sets the start of the next one.
          if (group.empty()) start = time;
          group.push_back(static_cast<UINT>(statement.GetInt(0)));
        }
        close();
      }
    }
    if (mode == eAutoStackExpression) {
      // Every given file, also one kept out of the work set above.
      CRKVarParser parser(m_engine);
      CRKVarParserContextEngine context(&parser);
      context.Create();
      CRKAppVarContextList appContexts(&parser);
      const CString text(expression);
      std::vector<std::pair<CString, UINT>> values;
      values.reserve(files.size());
      for (UINT file : files) {
        context.SetFile(file, false);
        CString value;
        // A failed parse counts as an empty value. Without the skip flag such files are not
        // dropped but form a group of their own, together with those whose expression really gives
        // nothing.
        if (!parser.Parse(text, value, true, false, false)) value.Empty();
        if ((flags & eAutoStackSkipEmpty) && value.IsEmpty()) continue;
        values.emplace_back(value, file);
      }
      std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
        return VXStringHelper::Compare(a.first, b.first, VXStringHelper::eCompareCollate, false) < 0;
      });
      // Groups end where a value differs from the one before, so the last has no successor to
      // close it and needs the call after the loop.
      for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0 && values[i].first != values[i - 1].first) close();
        group.push_back(values[i].second);
      }
      close();
      result = true;
    }
    // Returning without Commit gives up the whole run, the unstacking at the start included. A
    // single group that failed does not lead here; it was undone on its own and the others are
    // kept.
    if (!result) return false;
    return transaction.Commit();
  });
}
