/*
 * Keeps a tree of file sets, each a bit vector of file ids under a numeric collection id, and
 * stores some of them as rows of the table col. Open builds the fixed part of the tree from those
 * rows and from constants, then marks the sets stale, and a lookup that wants a fresh set
 * calculates it on demand. While a CRowBatch is active on a thread, that thread's rows and
 * membership copies stay in memory, follow the database's nested scopes as these end, and are
 * written as one row per collection when the batch closes. The tree is guarded by m_cs, which a
 * thread may enter again, and the held rows and copies by m_heldLock. Storing, removing and
 * recalculating lookups begin their transaction before they wait for m_cs.
 */
#include "engine/catalog/RKCollectionManager.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCollection.h"
#include "sq/RKSQLite.h"
#include "win32/Sync.h"

namespace {

// Result codes of Create, Open and the removal hooks. The same two numbers also occur below as
// collection ids, so a result must not be mixed up with an id.
constexpr DWORD kCollectionManagerSuccess = 10001;
constexpr DWORD kCollectionManagerFailure = 10000;
// A WORD, so it fills two of the six header bytes that CollectionDecode subtracts from the blob
// size. Changing its type changes the stored layout.
constexpr WORD kCollectionRowVersion = 1;
// One budget shared by the wait for the transaction and the wait for the lock. It is tested only
// after a failed attempt, so a lookup makes at least one attempt and can overrun the limit by one.
constexpr DWORD kCollectionLookupGiveUpMs = 2000;
constexpr DWORD kCollectionLookupSleepMs = 100;
constexpr DWORD kCollectionLookupLockMs = 100;

// The primary key on id is what lets INSERT OR REPLACE in WriteRow keep a single row per
// collection. IF NOT EXISTS lets Create run on a database that already has the table.
const char16_t kCollectionTableSql[] =
    u"CREATE TABLE IF NOT EXISTS col (id INTEGER PRIMARY KEY, pid INTEGER, ooid INTEGER, flags INTEGER, ts REAL, "
    u"bdata BLOB)";

// The built-in collections: id, parent, name property, type name, invariant
// name, and whether the invariant name's key is the id itself (containers
// and annotation classes) rather than the parent.
struct SCollectionBuiltIn {
  int id;
  int parent;
  // Number of the text option that holds the display name. 0 means there is none, and
  // CollectionBuiltIn then treats the entry as absent.
  int nameOption;
  const char16_t* typeName;
  // Fixed name used for lookups that must not depend on the display text. Entries with null here
  // are passed over by the search by name.
  const char16_t* invariantName;
  // Decides which parent id finds the entry by name: id 11 is found as (10, "On") through its
  // parent, while id 10 is found as (10, "Flags") through its own id.
  bool keyIsId;
};
// The order matters to the search by name, which takes the first match. A container stands before
// its children, so a null name with key 30 gives the container 30 and not one of its colours.
const SCollectionBuiltIn kCollectionBuiltIns[] = {
    {0, 0, 0, u"none", nullptr, false},
    {1, 0, 6000, u"root", nullptr, false},
    {2, 1, 6010, u"bookmarks", u"Bookmarks", true},
    {4, 1, 6012, u"protected-files", u"ProtectedFiles", true},
    {5, 1, 6015, u"pending-wb", u"PendingWriteBack", true},
    {10, 1, 6020, u"flag-root", u"Flags", true},
    {11, 10, 6030, u"flag-on", u"On", false},
    {12, 10, 6040, u"flag-off", u"Off", false},
    {13, 10, 6050, u"flag-none", u"None", false},
    {30, 1, 6060, u"dot-root", u"Dots", true},
    {31, 30, 6070, u"dot-red", u"Red", false},
    {32, 30, 6080, u"dot-green", u"Green", false},
    {33, 30, 6090, u"dot-blue", u"Blue", false},
    {34, 30, 6100, u"dot-none", u"None", false},
    {50, 1, 6110, u"pin-root", u"Pins", true},
    {51, 50, 6120, u"pin-red", u"Red", false},
    {52, 50, 6130, u"pin-green", u"Green", false},
    {53, 50, 6140, u"pin-blue", u"Blue", false},
    {54, 50, 6150, u"pin-none", u"None", false},
    {70, 1, 6160, u"added-root", u"Added", true},
    {71, 70, 6170, u"added-today", u"Today", false},
    {72, 70, 6180, u"added-yesterday", u"Yesterday", false},
    {73, 70, 6190, u"added-thisweek", u"ThisWeek", false},
    {74, 70, 6200, u"added-lastweek", u"LastWeek", false},
    {75, 70, 6210, u"added-thismonth", u"ThisMonth", false},
    {76, 70, 6220, u"added-lastmonth", u"LastMonth", false},
    {77, 70, 6230, u"added-lastthreemonths", u"LastThreeMonth", false},
    {90, 1, 6240, u"updated-root", u"Updated", true},
    {91, 90, 6250, u"updated-today", u"Today", false},
    {92, 90, 6260, u"updated-yesterday", u"Yesterday", false},
    {93, 90, 6270, u"updated-thisweek", u"ThisWeek", false},
    {94, 90, 6280, u"updated-lastweek", u"LastWeek", false},
    {95, 90, 6290, u"updated-thismonth", u"ThisMonth", false},
    {96, 90, 6300, u"updated-lastmonth", u"LastMonth", false},
    {97, 90, 6310, u"updated-lastthreemonths", u"LastThreeMonth", false},
    {110, 1, 6320, u"viewed-root", u"Viewed", true},
    {111, 110, 6330, u"viewed-today", u"Today", false},
    {112, 110, 6340, u"viewed-yesterday", u"Yesterday", false},
    {113, 110, 6350, u"viewed-thisweek", u"ThisWeek", false},
    {114, 110, 6360, u"viewed-lastweek", u"LastWeek", false},
    {115, 110, 6370, u"viewed-thismonth", u"ThisMonth", false},
    {116, 110, 6380, u"viewed-lastmonth", u"LastMonth", false},
    {117, 110, 6390, u"viewed-lastthreemonths", u"LastThreeMonth", false},
    {10000, 1, 6400, u"rating-root", u"Rating", true},
    {10001, 10000, 6410, u"rating-1", u"1", false},
    {10002, 10000, 6420, u"rating-2", u"2", false},
    {10003, 10000, 6430, u"rating-3", u"3", false},
    {10004, 10000, 6440, u"rating-4", u"4", false},
    {10005, 10000, 6450, u"rating-5", u"5", false},
    {10007, 10000, 6470, u"rating-reject", u"Reject", false},
    {10006, 10000, 6460, u"rating-none", u"None", false},
    {11000, 1, 6600, u"label-root", u"Label", true},
    {11001, 11000, 6610, u"label-none", u"None", false},
    {11002, 11000, 0, u"label-item", nullptr, false},
    {100000, 1, 6660, u"relation-root", u"Relations", true},
    {100001, 100000, 6670, u"relation-master", u"Master", false},
    {100002, 100000, 6680, u"relation-version", u"Version", false},
    {100010, 100001, 0, u"relation-item", nullptr, false},
    {200000, 1, 6750, u"anno-root", u"Annotations", true},
    {1200000, 200000, 6780, u"anno-region", u"Region", true},
    {220000, 200000, 6760, u"anno-sticker", u"Sticker", true},
    {230000, 200000, 6765, u"anno-shape", u"Shape", true},
    {240000, 200000, 6770, u"anno-callout", u"Callout", true},
    {260000, 200000, 6775, u"anno-polygon", u"Polygon", true},
};

// Finds only entries that have a display text, so 0, 11002 and 100010 give null although they are
// in the table. The search by name and the type names read the table directly for that reason.
const SCollectionBuiltIn* CollectionBuiltIn(int id) {
  for (const SCollectionBuiltIn& entry : kCollectionBuiltIns)
    if (entry.id == id && entry.nameOption != 0) return &entry;
  return nullptr;
}

// The rows stored by Create: id and parent.
const int kCollectionDefaultRows[][2] = {{2, 1},   {4, 1},   {11, 10}, {12, 10}, {31, 30},
                                         {32, 30}, {33, 30}, {51, 50}, {52, 50}, {53, 50}};

}  // namespace

// A walk over the tree, the node first: the body answers true to go on.
template <typename Body>
bool CollectionWalk(VXGroupBase* root, Body body) {
  // Adapts a lambda to the functor interface of the group class. It holds the body by reference,
  // so whatever the lambda captured stays in force for the whole walk and the functor must not
  // outlive this call.
  struct SWalk : public VXGroupBase::CFEGFunctor {
    Body& body;
    explicit SWalk(Body& b) : body(b) {}
    // The unchecked cast requires that every node of the walked tree, the root included, is a
    // CRKCollection.
    bool operator()(VXGroupBase* group) override { return body(static_cast<CRKCollection*>(group)); }
  } walk(body);
  return root->ForEachGroup(&walk);
}

namespace {

// Layout of bdata: a two-byte version, a four-byte count, then the ids as raw four-byte values.
// Three ids take 2 + 4 + 12 = 18 bytes, and an empty set is the six-byte header alone.
void CollectionEncode(const std::vector<UINT>& oids, CRKMemFile& file) {
  file << kCollectionRowVersion << static_cast<UINT>(oids.size());
  if (!oids.empty()) file.Write(oids.data(), static_cast<UINT>(oids.size() * sizeof(UINT)));
}

// The inverse of CollectionEncode, replacing whatever the vector held. The count is cut to what
// the blob has room for: 18 bytes that claim 1000 ids have room for (18 - 6) / 4 = 3, so three are
// read.
void CollectionDecode(CRKMemFile& file, std::vector<UINT>& oids) {
  oids.clear();
  WORD version = 0;
  UINT count = 0;
  file >> version >> count;
  // The count is not trusted for an allocation beyond what the blob holds.
  const ULONGLONG size = static_cast<ULONGLONG>(file.GetFileSize());
  // The test against 6 comes first because the subtraction is unsigned and would wrap to a huge
  // number for a shorter blob. Such a blob, or one with only the header, gives an empty set.
  const ULONGLONG room = size > 6 ? (size - 6) / sizeof(UINT) : 0;
  if (count > room) count = static_cast<UINT>(room);
  oids.resize(count);
  if (count) file.Read(oids.data(), static_cast<UINT>(count * sizeof(UINT)));
}

}  // namespace

// The root lives as long as the manager, and Close empties it without deleting it, so the methods
// use m_root without a null test. The engine is not owned and must outlive the manager, since even
// the destructor writes to its log.
CRKCollectionManager::CRKCollectionManager(CRKEngine5* engine) : m_engine(engine), m_root(nullptr) {
  m_root = new CRKCollection(this, 1, 0);
  m_root->SetName(m_engine->GetTextOption(6000));
}

CRKCollectionManager::~CRKCollectionManager() {
  // Must come before the delete, because Close works on m_root.
  Close();
  delete m_root;
}

// ---- lifecycle

DWORD CRKCollectionManager::Create() {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 0, u"CRKCollectionManager::Create", __LINE__, RK_SOURCE_FILE);
  // Empties the tree first. The stores below therefore find no nodes when StoreRecord invalidates
  // the none sets, and that step has no effect here.
  Close();
  const DWORD result = rk::GuardedResult(m_engine->Log(), __LINE__, [&]() -> DWORD {
    const int sq = m_engine->DB().Execute(kCollectionTableSql);
    if (sq != 0) {
      m_engine->Log()->AddError(static_cast<DWORD>(sq), u"Creating collection table", __LINE__, RK_SOURCE_FILE);
      return kCollectionManagerFailure;
    }
    m_engine->Log()->AddInformal(u"Creating default collections", 2, __LINE__, RK_SOURCE_FILE);
    // One transaction around all default rows, so that they are committed together. Each failure
    // below returns before the Commit.
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKCollectionManager::Create", __LINE__);
    if (!transaction.BeginTrans(false, false)) return kCollectionManagerFailure;
    // These are exactly the ids that Open loads from the table. Containers such as 10 and none
    // sets such as 13 get no row, because Open makes them from constants.
    for (const auto& row : kCollectionDefaultRows) {
      SCollection record;
      record.Id = row[0];
      record.ParentId = row[1];
      record.TimeStamp = COleDateTime::GetCurrentTime();
      if (!Store(record)) return kCollectionManagerFailure;
    }
    if (!transaction.Commit()) return kCollectionManagerFailure;
    return kCollectionManagerSuccess;
  });
  if (result != kCollectionManagerSuccess) return result;
  // Runs after the guarded step has returned, so the rows it loads are already committed.
  return Open();
}

// Makes a node and hangs it under the parent. The returned pointer lets the caller adjust flags
// afterwards. An id without a display text keeps the name its constructor gave it.
CRKCollection* CRKCollectionManager::AddBuiltIn(CRKCollection* parent, int id, DWORD flags,
                                                const std::vector<UINT>* oids) {
  auto* collection = new CRKCollection(this, id, flags, oids);
  if (const SCollectionBuiltIn* entry = CollectionBuiltIn(id)) collection->SetName(m_engine->GetTextOption(entry->nameOption));
  parent->AddChild(collection, true);
  return collection;
}

// Adds a set whose members come from the table. When Load finds no row it leaves an empty record,
// so the node exists in either case and lookups for the id do not fail.
CRKCollection* CRKCollectionManager::AddStored(CRKCollection* parent, int id) {
  SCollection record;
  Load(id, record);
  CRKCollection* collection = AddBuiltIn(parent, id, record.Flags, &record.Oids);
  // Assigned, not combined: flags saved in the row, for instance a stale or modified mark, do not
  // carry over into the new session.
  collection->Data().Flags = CRKCollection::eFlagMutable | CRKCollection::eFlagStatic;
  return collection;
}

// Builds the fixed tree: stored sets with their members, all others empty and to be calculated
// later. Label and relation items are not made here.
DWORD CRKCollectionManager::Open() {
  const ULONGLONG start = GetTickCount64();
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKCollectionManager::Open", __LINE__, RK_SOURCE_FILE);
  // Without this a second Open would add every built-in set again beside the old one.
  Close();
  const DWORD result = rk::GuardedResult(m_engine->Log(), __LINE__, [&]() -> DWORD {
    // Held for the whole build, so that no lookup on another thread meets a half-filled tree.
    VXCriticalSectionLock lock(&m_cs);
    AddStored(m_root, 2);
    SCollection row4;
    // Set 4 does not go through AddStored because its row may have to be made here. On a read-only
    // database without that row it simply starts empty.
    if (!Load(4, row4) && !m_engine->IsReadOnly()) {
      // Databases made before protection existed.
      CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKCollectionManager::Open", __LINE__);
      if (transaction.BeginTrans(false, false)) {
        row4 = SCollection();
        row4.Id = 4;
        row4.ParentId = 1;
        row4.TimeStamp = COleDateTime::GetCurrentTime();
        Store(row4);
        // Read back so that the node is built from what the table now holds.
        Load(4, row4);
        transaction.Commit();
      }
    }
    CRKCollection* protectedFiles = AddBuiltIn(m_root, 4, row4.Flags, &row4.Oids);
    protectedFiles->Data().Flags = CRKCollection::eFlagMutable | CRKCollection::eFlagStatic;
    AddBuiltIn(m_root, 5, 0)->Data().Flags |= CRKCollection::eFlagNeedsRecalc;
    // Bases 10, 30 and 50 have a fixed pattern: the stored sets follow the base and the none set
    // comes last. Base 10 loads 11 and 12 and adds 13 as none, while base 30 loads 31 to 33 and
    // adds 34.
    for (int base : {10, 30, 50}) {
      CRKCollection* container = AddBuiltIn(m_root, base, 0);
      const int stored = base == 10 ? 2 : 3;
      for (int i = 1; i <= stored; ++i) AddStored(container, base + i);
      AddBuiltIn(container, base + stored + 1, CRKCollection::eFlagMutable);
    }
    // The three date containers each have seven sets numbered from the base, for example 71 to 77
    // under 70. None of them is stored.
    for (int base : {70, 90, 110}) {
      CRKCollection* container = AddBuiltIn(m_root, base, 0);
      for (int i = 1; i <= 7; ++i) AddBuiltIn(container, base + i, 0);
    }
    CRKCollection* rating = AddBuiltIn(m_root, eTypeRatingRoot, 0);
    // 10007 is placed before 10006, the same order as in the table of built-in collections. The
    // flags are assigned, so each rating set starts out stale and nothing else.
    for (int id : {10001, 10002, 10003, 10004, 10005, 10007, 10006})
      AddBuiltIn(rating, id, 0)->Data().Flags = CRKCollection::eFlagNeedsRecalc;
    // For containers whose state has to be worked out again from the data. OnFileAdd relies on
    // dynamic sets still being raised after the others have been passed over.
    const DWORD dynamic = CRKCollection::eFlagNeedsRecalc | CRKCollection::eFlagDynamic;
    AddBuiltIn(m_root, eTypeLabelRoot, 0)->Data().Flags |= dynamic;
    CRKCollection* relations = AddBuiltIn(m_root, eTypeRelationRoot, 0);
    relations->Data().Flags |= dynamic;
    AddBuiltIn(relations, eTypeRelationMaster, 0);
    AddBuiltIn(relations, eTypeRelationVersion, 0);
    CRKCollection* annotations = AddBuiltIn(m_root, eTypeAnnoRoot, 0);
    annotations->Data().Flags |= dynamic;
    annotations->Data().AnnoLevel = 1;
    // Released first because InvalidateCollections clears the group cache before it takes m_cs
    // itself. The false means that sets are only marked, so Open does not wait for calculations.
    lock.Leave();
    InvalidateCollections(false);
    return kCollectionManagerSuccess;
  });
  // Measured for failed opens too, since both statistics are updated whatever the result is.
  const DWORD elapsed = static_cast<DWORD>(GetTickCount64() - start);
  m_engine->Stats().UpdateAvg(u"collections.load.avg", elapsed);
  m_engine->Stats().UpdateMax(u"collections.load.max", elapsed);
  return result;
}

// Drops all sets but keeps the root. Until the next Open, lookups find only collection 1. It can
// be called on an empty tree, as the first Create or Open does.
void CRKCollectionManager::Close() {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKCollectionManager::Close", __LINE__, RK_SOURCE_FILE);
  VXCriticalSectionLock lock(&m_cs);
  rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    m_root->ClearChildren();
    return true;
  });
}

// ---- storage

bool CRKCollectionManager::WriteRow(const SCollection& record, const CBitVector* members) {
  // Writes to the table at once, whether or not a batch is active. StoreRecord comes here when
  // HoldRow declines the row, and WriteHeldRows when the batch ends.
  CRKSQLite::CStatement statement(&m_engine->DB());
  const int prepared =
      statement.Prepare(u"INSERT OR REPLACE INTO col (id,pid,ooid,flags,ts,bdata) VALUES (?1,?2,?3,?4,?5,?6)");
  if (prepared != 0) {
    m_engine->Log()->AddFormat(u"CRKCollectionManager::Store failed. SQRes: %ld, %s", 0, __LINE__, RK_SOURCE_FILE,
                               static_cast<LONG>(prepared), m_engine->DB().GetLastErrorMsg());
    return false;
  }
  CRKMemFile file(false, 65536, 4096);
  // A given bit vector takes the place of record.Oids, which is then ignored. Callers that hold
  // the set as bits need not fill the record's list.
  if (members) {
    std::vector<UINT> oids;
    members->Convert(oids);
    CollectionEncode(oids, file);
  } else {
    CollectionEncode(record.Oids, file);
  }
  VXBlob blob;
  file.Detach(blob);
  statement.BindInt(1, record.Id);
  statement.BindInt(2, record.ParentId);
  statement.BindInt(3, record.OwnerOid);
  statement.BindInt(4, record.Flags);
  statement.BindDouble(5, static_cast<DATE>(record.TimeStamp));
  statement.BindBlob(6, blob);
  if (statement.Execute() != 0) {
    m_engine->Log()->AddError(u"CRKCollectionManager::Store", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  return true;
}

// Stores the ids listed in the record itself. StoreRow is the way to store what a node of the tree
// currently contains.
bool CRKCollectionManager::Store(const SCollection& record) { return StoreRecord(record, nullptr); }

// The common path of all stores. Besides the row it marks the sibling none set stale: storing 11
// under parent 10 marks 10 + 3 = 13, and storing 32 under parent 30 marks 30 + 4 = 34.
bool CRKCollectionManager::StoreRecord(const SCollection& record, const CBitVector* members) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKCollectionManager::Store", __LINE__, RK_SOURCE_FILE);
  const ULONGLONG start = GetTickCount64();
  SCollection stamped = record;
  // Any time the caller put into the record is replaced, in a copy, so the caller's record stays
  // as it was.
  stamped.TimeStamp = COleDateTime::GetCurrentTime();
  // A held row counts as stored and skips the write. An error in its later write therefore cannot
  // be reported from here and is dealt with in WriteHeldRows.
  if (!HoldRow(stamped, members) && !WriteRow(stamped, members)) return false;
  // The none sets follow their members.
  if (record.ParentId == 10 || record.ParentId == 30 || record.ParentId == 50)
    InvalidateCollection(record.ParentId + (record.ParentId == 10 ? 3 : 4), false, false);
  // Queued for held rows as well, so the event can come before the row is in the table.
  m_engine->EQAdd(CRKCollection::eEventGroupEngine, CRKCollection::eEventChanged, static_cast<UINT>(record.Id), 0,
                  nullptr, nullptr, 0);
  const DWORD elapsed = static_cast<DWORD>(GetTickCount64() - start);
  m_engine->Stats().UpdateAvg(u"collections.store.avg", elapsed);
  m_engine->Stats().UpdateMax(u"collections.store.max", elapsed);
  return true;
}

// ---- rows held by a file operation

namespace {

// The manager whose rows the calling thread's outermost batch holds.
thread_local CRKCollectionManager* t_collectionRowBatch = nullptr;

}  // namespace

CRKCollectionManager::CRowBatch::CRowBatch(CRKCollectionManager& manager)
    : m_manager(manager), m_outer(t_collectionRowBatch) {
  // A batch inside another one of the same manager holds nothing itself: stores keep going to the
  // outer batch, and this destructor returns at once.
  if (m_outer == &manager) return;
  CRKSQLite& db = manager.m_engine->DB();
  CRKSQLite::SInstanceData* instance = db.GetInstance();
  // An id of 0 stands for no open transaction, here and in m_heldTransaction, where it also means
  // that no batch has claimed the manager.
  const ULONGLONG transaction = instance ? instance->TransactionId() : 0;
  // Outside a transaction, or while another thread's batch holds rows,
  // every store writes at once, as it always did.
  if (transaction == 0) return;
  {
    // The test and the claim happen under one lock, so two threads cannot both become the holder.
    // Leftovers of an earlier batch are cleared in the same step.
    std::lock_guard<std::mutex> lock(manager.m_heldLock);
    if (manager.m_heldTransaction != 0) return;
    manager.m_heldRows.clear();
    manager.m_heldCopies.clear();
    manager.m_heldCopiesSettled = false;
    manager.m_heldThread = instance->ThreadId();
    manager.m_heldTransaction = transaction;
  }
  // Registered with m_heldLock released, because the listener takes that lock itself. It captures
  // the manager by reference, so it has to be removed before the manager goes, which the batch's
  // destructor does.
  const ULONGLONG token = db.AddScopeListener([&manager](DWORD thread, ULONGLONG id, int level, bool undone) {
    manager.OnHeldScopeEnd(thread, id, level, undone);
  });
  {
    std::lock_guard<std::mutex> lock(manager.m_heldLock);
    manager.m_heldScopeToken = token;
  }
  // Set last: HoldRow and HoldCopy test this pointer first, and by then the token and the
  // transaction they need are in place.
  t_collectionRowBatch = &manager;
  m_holding = true;
}

CRKCollectionManager::CRowBatch::~CRowBatch() {
  // Only the batch that made the claim may release it. One that held nothing must not touch the
  // state of the batch that does.
  if (!m_holding) return;
  // When the batch is left by an exception, its rows and copies are discarded without a write.
  if (std::uncaught_exceptions() > 0) {
    t_collectionRowBatch = m_outer;
    std::lock_guard<std::mutex> lock(m_manager.m_heldLock);
    m_manager.m_heldRows.clear();
    m_manager.m_heldCopies.clear();
  } else {
    // The copies' stores are held rows too: handed on while the batch holds.
    m_manager.ApplyHeldCopies(true);
    // From here on this thread's stores are no longer held. The claim itself stays until after
    // WriteHeldRows, which compares m_heldTransaction with the open transaction.
    t_collectionRowBatch = m_outer;
    m_manager.WriteHeldRows();
  }
  ULONGLONG token = 0;
  {
    std::lock_guard<std::mutex> lock(m_manager.m_heldLock);
    // The token is taken out under the lock and used after it. Setting the transaction to 0 frees
    // the manager for another batch and makes a late listener call return at once.
    token = std::exchange(m_manager.m_heldScopeToken, 0);
    m_manager.m_heldTransaction = 0;
    m_manager.m_heldThread = 0;
  }
  if (token != 0) m_manager.m_engine->DB().RemoveScopeListener(token);
}

// Gives the depth of the current scope if this thread's stores are to be held, or 0 if they are to
// be written at once. The caller must hold m_heldLock, as the held transaction and thread are read
// here.
int CRKCollectionManager::HoldingLevel() {
  if (t_collectionRowBatch != this) return 0;
  CRKSQLite::SInstanceData* instance = m_engine->DB().GetInstance();
  if (!instance) return 0;
  // A batch whose transaction ended early (rolled back by the database)
  // holds nothing more: what is stored from then on is written at once.
  if (m_heldTransaction == 0 || instance->TransactionId() != m_heldTransaction ||
      instance->ThreadId() != m_heldThread)
    return 0;
  instance->NoteScopeChange(m_heldScopeToken);
  return instance->ScopeLevel();
}

// True means that the row is kept and the caller must not write it. False means that no batch of
// this thread applies, which is the normal case outside file operations.
bool CRKCollectionManager::HoldRow(const SCollection& record, const CBitVector* members) {
  if (t_collectionRowBatch != this) return false;
  std::lock_guard<std::mutex> lock(m_heldLock);
  const int level = HoldingLevel();
  if (level == 0) return false;
  // An older row of this collection built in the same open scope goes
  // whichever way the scope ends, with this one: only the newest is kept,
  // so that a long operation holds a row per collection and scope, not
  // one per store.
  DropHeldRowsOf({record.Id}, level);
  // Appended at the deepest open level, which keeps the list ordered by level. The backward
  // searches in DropHeldRowsOf and OnHeldScopeEnd depend on that order.
  SHeldRow& held = m_heldRows.emplace_back();
  held.Record = record;
  held.Level = level;
  // Copied, because the pointer refers to a vector of the caller that is gone by the time the
  // batch ends. Without it the row is later written from Record.Oids.
  if (members) held.Members = *members;
  return true;
}

// Removes the rows of the given collections that lie before end and at the given level or deeper.
// With levels 1, 1, 2, 2 and level 2, only the last two rows are looked at. The caller must hold
// m_heldLock.
void CRKCollectionManager::DropHeldRowsOf(const std::set<int>& ids, int level, size_t end) {
  // The rows are ordered by level: those at the level and deeper are the newest.
  end = std::min(end, m_heldRows.size());
  size_t first = end;
  while (first > 0 && m_heldRows[first - 1].Level >= level) --first;
  const auto from = m_heldRows.begin() + static_cast<std::ptrdiff_t>(first);
  const auto to = m_heldRows.begin() + static_cast<std::ptrdiff_t>(end);
  // Keeps the order of the remaining rows. Rows from end onwards stay untouched, which
  // OnHeldScopeEnd uses to spare the rows it has just moved outward.
  m_heldRows.erase(std::remove_if(from, to, [&](const SHeldRow& row) { return ids.count(row.Record.Id) != 0; }), to);
}

// Brings the held data in line with a scope that has ended: what was held inside it is dropped if
// the scope was undone, or passed to the surrounding scope if it was released.
void CRKCollectionManager::OnHeldScopeEnd(DWORD thread, ULONGLONG transaction, int level, bool undone) {
  std::lock_guard<std::mutex> lock(m_heldLock);
  // The test for 0 is needed because m_heldTransaction is also 0 when no batch is active, and the
  // two would then match.
  if (transaction == 0 || transaction != m_heldTransaction || thread != m_heldThread) return;
  // The copies of the scope that ended are the newest, as its rows are.
  size_t firstCopy = m_heldCopies.size();
  while (firstCopy > 0 && m_heldCopies[firstCopy - 1].Level >= level) --firstCopy;
  // Released copies all stay, in their order. Unlike rows, a later copy does not replace an
  // earlier one.
  if (undone)
    m_heldCopies.erase(m_heldCopies.begin() + static_cast<std::ptrdiff_t>(firstCopy), m_heldCopies.end());
  else
    for (size_t i = firstCopy; i < m_heldCopies.size(); ++i) m_heldCopies[i].Level = level - 1;
  // The rows of the scope that ended are the newest: every row of a scope
  // that ended before went to the one around it.
  size_t first = m_heldRows.size();
  while (first > 0 && m_heldRows[first - 1].Level >= level) --first;
  if (undone) {
    m_heldRows.erase(m_heldRows.begin() + static_cast<std::ptrdiff_t>(first), m_heldRows.end());
    return;
  }
  // Released into the scope around it, the scope's rows supersede that
  // scope's older rows of the same collections.
  std::set<int> ids;
  for (size_t i = first; i < m_heldRows.size(); ++i) {
    m_heldRows[i].Level = level - 1;
    ids.insert(m_heldRows[i].Record.Id);
  }
  // Take rows 11 at level 1, 11 at level 2, 12 at level 2 and 11 at level 3. When scope 3 is
  // released, its row moves to level 2 and the older level 2 row of 11 goes. The level 1 row
  // stays, since scope 2 may still be undone.
  DropHeldRowsOf(ids, level - 1, first);
}

// Notes that the target is to get the source's memberships later. True means that the pair is held
// and the caller has nothing more to do for it. False means that it has to be copied right away.
bool CRKCollectionManager::HoldCopy(UINT source, UINT target) {
  if (t_collectionRowBatch != this) return false;
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(m_heldLock);
    const int level = HoldingLevel();
    if (level == 0) return false;
    // Also true when earlier pairs were already handed on or undone. The flag is acted on only
    // after the lock is released, so CopyMembers does not run with m_heldLock held.
    first = m_heldCopies.empty();
    m_heldCopies.push_back(SHeldCopy{SCopyPair{source, target}, level});
  }
  // The sets are made fresh at the first copy, as its own lookups would
  // have: the later copies' files then leave them stale as they did, with
  // what that announces, and a calculation the background work defers at
  // the end finds the sets of the first copy's moment.
  if (first) CopyMembers({}, false, false);
  return true;
}

// Carries out the held copies together, either at the end of the batch or earlier, when something
// on this thread needs current memberships. Rows are left to WriteHeldRows.
void CRKCollectionManager::ApplyHeldCopies(bool atEnd) {
  std::vector<SCopyPair> pairs;
  bool settled = false;
  {
    std::lock_guard<std::mutex> lock(m_heldLock);
    CRKSQLite::SInstanceData* instance = m_engine->DB().GetInstance();
    // Copies of a transaction that has ended went with their targets.
    const bool open = instance && instance->TransactionId() == m_heldTransaction;
    if (open) {
      pairs.reserve(m_heldCopies.size());
      for (const SHeldCopy& held : m_heldCopies) pairs.push_back(held.Pair);
    }
    // Emptied before CopyMembers runs. If a lookup in there settles again, it finds no pairs and
    // does not repeat the work.
    m_heldCopies.clear();
    settled = open && m_heldCopiesSettled;
    // Remembers that sets were changed in memory without being stored. Once set by a settling with
    // pairs, it survives later settlings without any, so an end with no pairs left still calls
    // StoreAll.
    m_heldCopiesSettled = open && !atEnd && (settled || !pairs.empty());
  }
  // Handed on before the end, the sets change in memory, marked modified,
  // and are stored at the end: a store inside the scope of the step that
  // asked would go with that scope if it failed, with the marks cleared.
  if (!pairs.empty())
    CopyMembers(pairs, true, atEnd);
  else if (atEnd && settled)
    StoreAll();
}

// Called first by the methods that read or change memberships, so that they see this thread's held
// copies. A batch on another thread is left alone.
void CRKCollectionManager::SettleHeldCopies() {
  if (t_collectionRowBatch == this) ApplyHeldCopies(false);
}

void CRKCollectionManager::WriteHeldRows() {
  std::vector<SHeldRow> rows;
  ULONGLONG transaction = 0;
  {
    std::lock_guard<std::mutex> lock(m_heldLock);
    // Taken out under the lock so that the database writes run without it.
    rows.swap(m_heldRows);
    transaction = m_heldTransaction;
  }
  CRKSQLite::SInstanceData* instance = m_engine->DB().GetInstance();
  // Rows of a transaction that has ended were rolled back with it.
  if (rows.empty() || !instance || instance->TransactionId() != transaction) return;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKCollectionManager::WriteHeldRows", __LINE__,
                                  RK_SOURCE_FILE);
  // Each collection's last row is the one its stores left.
  std::map<int, const SHeldRow*> last;
  // The rows are in the order they were stored, so a later one overwrites an earlier one here:
  // rows for 11, 12 and 11 again lead to two writes, with the second version of 11. The pointers
  // need the vector to stay unchanged.
  for (const SHeldRow& row : rows) last[row.Record.Id] = &row;
  for (const auto& [id, row] : last) {
    if (WriteRow(row->Record, row->Members ? &*row->Members : nullptr)) continue;
    VXCriticalSectionLock lock(&m_cs);
    // The store was already reported as done when the row was held. The modified mark makes the
    // next StoreAll try this collection again.
    if (CRKCollection* collection = GetCollection(id, true)) collection->Data().Flags |= CRKCollection::eFlagModified;
  }
}

// Reads the table only, so a row still held by a batch is not seen here. On failure the record
// keeps just its id, with no members.
bool CRKCollectionManager::Load(int id, SCollection& record) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKCollectionManager::Load", __LINE__, RK_SOURCE_FILE);
  record = SCollection();
  record.Id = id;
  CRKSQLite::CStatement statement(&m_engine->DB());
  // 100 is SQLite's result for a row that is ready. An id without a row therefore fails and is
  // logged in the same way as a database error.
  if (statement.Prepare(u"SELECT pid,ooid,flags,ts,bdata FROM col WHERE id = ?1") != 0 ||
      statement.BindInt(1, id) != 0 || statement.Step() != 100) {
    m_engine->Log()->AddError(u"CRKCollectionManager::Load", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  record.ParentId = static_cast<int>(statement.GetInt(0));
  record.OwnerOid = static_cast<int>(statement.GetInt(1));
  record.Flags = static_cast<DWORD>(statement.GetInt(2));
  record.TimeStamp = COleDateTime(statement.GetDouble(3));
  VXBlob blob;
  statement.GetBlob(4, blob);
  CRKMemFile file(false, 131072, 4096);
  file.Attach(blob);
  CollectionDecode(file, record.Oids);
  if (m_engine->Log()->GetLogLevel() >= 50)
    m_engine->Log()->AddFormat(u"    Loaded collection '%ld' with %lu", 2, __LINE__, RK_SOURCE_FILE,
                               static_cast<LONG>(id), static_cast<ULONG>(record.Oids.size()));
  return true;
}

// Stores a node's current set under the given parent id. A stale set is calculated first, so the
// row does not get outdated members as long as the calculation could be done.
bool CRKCollectionManager::StoreRow(int id, int parentId) {
  CRKCollection* collection = GetCollection(id, true);
  if (!collection) return false;
  SCollection record;
  record.Id = id;
  record.ParentId = parentId;
  // The time is the store's own (StoreRecord stamps it).
  CBitVector members;
  // Not settling held copies: a store comes from within their handing on too.
  if (!FreshOids(id, members)) return false;
  record.Flags = collection->Data().Flags;
  return StoreRecord(record, &members);
}

bool CRKCollectionManager::StoreCollection(int id) {
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    // The transaction comes before m_cs, as in the recalculating GetCollection. With the opposite
    // order in one of them, two threads could wait for each other.
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKCollectionManager::StoreCollection", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    VXCriticalSectionLock lock(&m_cs);
    CRKCollection* collection = GetCollection(id, true);
    if (!collection) return false;
    const auto* parent = static_cast<const CRKCollection*>(collection->Parent());
    // The root has no parent and would be stored with 0.
    if (!StoreRow(id, parent ? parent->ID() : 0)) return false;
    return transaction.Commit();
  });
}

// Writes only the sets marked as modified, all in one transaction. The walk goes on whatever a
// single store answers.
bool CRKCollectionManager::StoreAll() {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKCollectionManager::StoreAll", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKCollectionManager::StoreAll", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    VXCriticalSectionLock lock(&m_cs);
    CollectionWalk(m_root, [](CRKCollection* collection) {
      if (collection->Data().Flags & CRKCollection::eFlagModified) collection->Store();
      return true;
    });
    return transaction.Commit();
  });
}

// ---- lookups

namespace {

// The container of a built-in set that Open puts right below one of the
// root's fixed containers (flags, dots, pins, the date kinds, ratings); 0 for
// any other id.
int CollectionFixedContainer(int id) {
  // The ranges mirror what Open builds, for example 13 gives 10 and 34 gives 30. An id outside
  // them is still found, only by the slower search of the whole tree.
  if (id >= 11 && id <= 13) return 10;
  if (id >= 31 && id <= 34) return 30;
  if (id >= 51 && id <= 54) return 50;
  if (id >= 71 && id <= 77) return 70;
  if (id >= 91 && id <= 97) return 90;
  if (id >= 111 && id <= 117) return 110;
  if (id >= 10001 && id <= 10007) return 10000;
  return 0;
}

}  // namespace

// A bare search that neither locks nor calculates. Callers must hold m_cs. If the container or the
// child is not in its expected place, the full search still gets its turn.
CRKCollection* CRKCollectionManager::FindCollection(int id) const {
  // Every lookup of a copy's memberships asks for these: two direct-child
  // indexes find them, where the walk would visit every node before them.
  if (const int container = CollectionFixedContainer(id)) {
    if (VXGroupBase* parent = m_root->GetChild(container))
      if (VXGroupBase* found = parent->GetChild(id)) return static_cast<CRKCollection*>(found);
  }
  return static_cast<CRKCollection*>(m_root->FindGroup(id));
}

// The cast is needed because even a reading lookup may calculate the set and so change the node.
const CRKCollection* CRKCollectionManager::GetCollection(int id, bool noRecalc) const {
  return const_cast<CRKCollectionManager*>(this)->GetCollection(id, noRecalc);
}

// The lookup most other methods build on. It returns at once if the set is fresh, if noRecalc is
// given, or if the queue is busy and an old state exists. Otherwise it calculates first. Null
// means that the id is unknown.
CRKCollection* CRKCollectionManager::GetCollection(int id, bool noRecalc) {
  VXCriticalSectionLock lock(&m_cs);
  auto* collection = FindCollection(id);
  // Background work defers the calculation, but not the first one: a set
  // never calculated has no old state to stand in for it.
  if (!collection || noRecalc || !(collection->Data().Flags & CRKCollection::eFlagNeedsRecalc) ||
      (m_engine->UpdateQueueBusy() && !collection->Data().NeverCalculated))
    return collection;
  // Released before waiting for a transaction: a thread that has the transaction and waits for
  // m_cs, as StoreAll may, would otherwise block against this one.
  lock.Leave();
  // The transaction first, the lock second, each within the time limit;
  // past it the caller gets the stale collection.
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    CSQLiteTransaction transaction(&m_engine->DB(), true, u"CRKCollectionManager::GetCollection", __LINE__);
    while (!transaction.TryBeginTrans(kCollectionLookupSleepMs)) {
      if (GetTickCount64() - start >= kCollectionLookupGiveUpMs) {
        // The node is searched again under the lock, because the earlier pointer may be outdated
        // after the time without it.
        lock.Enter();
        return FindCollection(id);
      }
      Sleep(kCollectionLookupSleepMs);
    }
    if (lock.TryEnter(kCollectionLookupLockMs)) {
      // Looked up anew for the same reason. The collection may have gone in the meantime, in which
      // case null is returned.
      collection = FindCollection(id);
      if (collection) collection->Calculate(true);
      transaction.Commit();
      return collection;
    }
    // Ends the transaction before the next round, so that a thread that holds m_cs and needs the
    // database can get on and free the lock.
    transaction.Commit();
    if (GetTickCount64() - start >= kCollectionLookupGiveUpMs) {
      lock.Enter();
      return FindCollection(id);
    }
  }
}

bool CRKCollectionManager::GetCollection(int id, CRKCollection& copy, bool noRecalc) {
  VXCriticalSectionLock lock(&m_cs);
  CRKCollection* collection = GetCollection(id, noRecalc);
  if (!collection) return false;
  // Copied under the lock, so the caller gets a consistent state it can use without locking.
  copy = *collection;
  return true;
}

int CRKCollectionManager::GetCollection(int parentId, const CString& name, bool noRecalc) {
  return GetCollection(parentId, static_cast<LPCWSTR>(name), noRecalc);
}

// Finds a child by name, ignoring case, and answers 0 if there is none. Below the label, master
// and version nodes the names in the tree count, elsewhere the invariant names of the table. So
// (10, "on") gives 11 and (30, "none") gives 34.
int CRKCollectionManager::GetCollection(int parentId, LPCWSTR name, bool noRecalc) {
  VXCriticalSectionLock lock(&m_cs);
  CRKCollection* parent = GetCollection(parentId, true);
  if (!parent) return 0;
  if (parentId == eTypeLabelRoot || parentId == eTypeRelationMaster || parentId == eTypeRelationVersion) {
    for (VXGroupBase* child : parent->Children()) {
      if (!name || child->Name().CompareNoCase(name) != 0) continue;
      auto* found = static_cast<CRKCollection*>(child);
      // Read before the lock is released, since the node may be rebuilt while it is calculated.
      const int id = found->ID();
      if (!noRecalc && found->NeedsRecalc()) {
        lock.Leave();
        found->Calculate(true);
      }
      return id;
    }
    return 0;
  }
  // Answered from the table alone, so an id returned here does not prove that the tree has such a
  // node.
  int id = 0;
  for (const SCollectionBuiltIn& entry : kCollectionBuiltIns) {
    if (!entry.invariantName) continue;
    const int key = entry.keyIsId ? entry.id : entry.parent;
    if (key != parentId) continue;
    if (!name || CString(entry.invariantName).CompareNoCase(name) == 0) {
      id = entry.id;
      break;
    }
  }
  if (id != 0 && !noRecalc) {
    // Released so that the lookup below does not wait for a transaction while this call keeps
    // m_cs. Its result is not needed, only the calculation.
    lock.Leave();
    GetCollection(id, false);
  }
  return id;
}

// Walks down from the root, one part of the path per level. With invariant names "Flags|On" goes
// from 1 to 10 to 11. An empty or null path gives the root, and an unknown part gives 0.
int CRKCollectionManager::GetCollection(LPCWSTR path, bool noRecalc, bool invariantNames) {
  std::vector<CString> parts;
  VXStringHelper::Tokenize(CString(path ? path : u""), parts, u'|', u'"', false, false);
  CRKCollection* current = GetCollection(eTypeRoot, false);
  if (!current) return 0;
  int id = eTypeRoot;
  for (const CString& part : parts) {
    int next = 0;
    {
      // Locked only while the children are compared, because the lookup after it may calculate.
      VXCriticalSectionLock lock(&m_cs);
      for (VXGroupBase* child : current->Children()) {
        CString name = invariantNames ? GetCollectionName(child->ID(), true) : CString();
        // Nodes without an invariant name, such as single labels, are compared by their own name.
        // Unlike the search by parent and name, this comparison respects case.
        if (name.IsEmpty()) name = child->Name();
        if (name.Compare(part) == 0) {
          next = child->ID();
          break;
        }
      }
    }
    if (next == 0) return 0;
    current = GetCollection(next, noRecalc);
    if (!current) return 0;
    id = next;
  }
  return id;
}

// Replaces the contents of ids, with the root first because the walk visits a node before its
// children.
void CRKCollectionManager::GetCollections(std::vector<int>& ids) {
  VXCriticalSectionLock lock(&m_cs);
  ids.clear();
  CollectionWalk(m_root, [&](CRKCollection* collection) {
    ids.push_back(collection->ID());
    return true;
  });
}

// Appends to ids without clearing it, since the recursion fills the same vector. The collection
// itself is not included, so 10 adds only 11, 12 and 13.
bool CRKCollectionManager::GetCollectionChildren(int id, std::vector<int>& ids, bool recursive) {
  VXCriticalSectionLock lock(&m_cs);
  CRKCollection* collection = GetCollection(id, true);
  if (!collection) return false;
  for (VXGroupBase* child : collection->Children()) {
    ids.push_back(child->ID());
    if (recursive) GetCollectionChildren(child->ID(), ids, true);
  }
  return true;
}

// The invariant name comes from the constant table and needs neither lock nor tree. Callers take
// an empty result as a sign to fall back to the display name.
CString CRKCollectionManager::GetCollectionName(int id, bool invariant) {
  if (invariant) {
    for (const SCollectionBuiltIn& entry : kCollectionBuiltIns)
      if (entry.id == id && entry.invariantName) return CString(entry.invariantName);
    return CString();
  }
  VXCriticalSectionLock lock(&m_cs);
  const CRKCollection* collection = GetCollection(id, true);
  return collection ? collection->Name() : CString();
}

CString CRKCollectionManager::GetCollectionDesc(int id) {
  VXCriticalSectionLock lock(&m_cs);
  const CRKCollection* collection = GetCollection(id, true);
  return collection ? collection->Desc() : CString();
}

CString CRKCollectionManager::GetCollectionQualifiedName(int id, const CString& separator) {
  VXCriticalSectionLock lock(&m_cs);
  const CRKCollection* collection = GetCollection(id, true);
  return collection ? collection->GetQualifiedName(separator) : CString();
}

// Builds the name from the node upwards. For 11 with invariant names and '/' it gives "Flags/On".
// An unknown id leaves name unchanged.
bool CRKCollectionManager::GetQualifiedCollectionName(int id, CString& name, TCHAR separator, bool invariant,
                                                      bool withRoot) {
  VXCriticalSectionLock lock(&m_cs);
  const CRKCollection* collection = GetCollection(id, true);
  if (!collection) return false;
  auto nameOf = [&](const VXGroupBase* node) {
    CString text = invariant ? GetCollectionName(node->ID(), true) : CString();
    return text.IsEmpty() ? node->Name() : text;
  };
  name = nameOf(collection);
  const CString sep(CString(u"") + separator);
  // The root is recognised by having no parent, and it is left out unless withRoot is set. For the
  // root itself the name is its own in either case.
  for (const VXGroupBase* up = collection->Parent(); up && (withRoot || up->Parent()); up = up->Parent())
    name = nameOf(up) + sep + name;
  return true;
}

// The id serves as the type, but only if the collection exists in the tree.
CRKCollectionManager::EType CRKCollectionManager::GetCollectionType(int id) {
  VXCriticalSectionLock lock(&m_cs);
  return GetCollection(id, true) ? static_cast<EType>(id) : eTypeNone;
}

CString CRKCollectionManager::GetCollectionTypeName(EType type) {
  static std::once_flag once;
  static std::map<int, CString>* names = nullptr;
  std::call_once(once, [] {
    // Allocated once and never deleted, so the map stays usable while static objects are being
    // destroyed.
    names = new std::map<int, CString>();
    for (const SCollectionBuiltIn& entry : kCollectionBuiltIns) names->emplace(entry.id, CString(entry.typeName));
  });
  const auto found = names->find(type);
  if (found != names->end()) return found->second;
  // Ids beyond the table are typed by their range, for example 11005 as label-item and 250000 as
  // anno-callout. The exact match goes first because some table entries lie inside these ranges.
  // An id in no range gives an empty name.
  const int t = type;
  if (t >= 11002 && t <= 19999) return CString(u"label-item");
  if (t >= 100011 && t <= 105000) return CString(u"relation-item");
  if (t >= 220000 && t < 230000) return CString(u"anno-sticker");
  if (t >= 230000 && t < 240000) return CString(u"anno-shape");
  if (t >= 240000 && t < 260000) return CString(u"anno-callout");
  if (t >= 260000 && t < 270000) return CString(u"anno-polygon");
  if (t >= 270000 && t < 1200000) return CString(u"anno-ink");
  if (t >= 1200000 && t < 5200000) return CString(u"anno-region");
  return CString();
}

bool CRKCollectionManager::CollectionMutable(int id) {
  VXCriticalSectionLock lock(&m_cs);
  const CRKCollection* collection = GetCollection(id, true);
  return collection && collection->IsMutable();
}

int CRKCollectionManager::CollectionForRating(double rating) {
  // The cast drops the fraction: 3.9 becomes 3 and gives rating-3, -0.5 becomes 0 and gives
  // rating-none, -1 gives rating-reject. 6 and above belong to no set and give 0.
  const int n = static_cast<int>(rating);
  if (n < 0) return eTypeRatingReject;
  if (n == 0) return eTypeRatingNone;
  if (n <= 5) return eTypeRatingRoot + n;
  return 0;
}

// Returns 0 if no set exists for the label, compared with case. The empty label has its own set
// and needs no search.
int CRKCollectionManager::CollectionForLabel(const CString& label) {
  if (label.IsEmpty()) return eTypeLabelNone;
  auto search = [&]() {
    VXCriticalSectionLock lock(&m_cs);
    CRKCollection* root = GetCollection(eTypeLabelRoot, true);
    if (!root) return 0;
    for (VXGroupBase* child : root->Children())
      if (child->Name().Compare(label) == 0) return child->ID();
    return 0;
  };
  if (!GetCollection(eTypeLabelRoot, false)) return 0;
  if (const int id = search()) return id;
  // The lookup above may have returned a stale container, because of a busy queue or the time
  // limit. So a miss is checked once more after a calculation that is asked for directly.
  if (CRKCollection* root = GetCollection(eTypeLabelRoot, true)) root->Calculate(true);
  return search();
}

// ---- file sets

bool CRKCollectionManager::GetCollectionOids(int id, CBitVector& oids, bool /*flag*/) {
  SettleHeldCopies();
  return FreshOids(id, oids);
}

// Copies the members out under the lock, after calculating them if they are stale. If the
// calculation was deferred or ran out of time, the copy is the old state.
bool CRKCollectionManager::FreshOids(int id, CBitVector& oids) {
  VXCriticalSectionLock lock(&m_cs);
  CRKCollection* collection = GetCollection(id, true);
  if (!collection) return false;
  if (collection->Data().Flags & CRKCollection::eFlagNeedsRecalc) {
    // Released because the lookup may have to wait for a transaction. The pointer is then taken
    // from that lookup and not used on from before.
    lock.Leave();
    collection = GetCollection(id, false);
    if (!collection) return false;
    lock.Enter();
  }
  oids = collection->Data().Oids;
  return true;
}

bool CRKCollectionManager::GetCollectionOids(int id, std::vector<UINT>& oids, bool flag) {
  CBitVector set;
  // Cleared before the lookup, so the list is empty when the call fails.
  oids.clear();
  if (!GetCollectionOids(id, set, flag)) return false;
  set.Convert(oids);
  return true;
}

bool CRKCollectionManager::SetCollectionOids(int id, const CBitVector& oids, bool store) {
  SettleHeldCopies();
  VXCriticalSectionLock lock(&m_cs);
  CRKCollection* collection = GetCollection(id, true);
  if (!collection) return false;
  collection->Data().Oids = oids;
  // The given set counts as the current one. If the stale mark stayed, the next lookup would
  // calculate over it.
  collection->Data().Flags &= ~CRKCollection::eFlagNeedsRecalc;
  // On a read-only database the change stays in memory and the call still succeeds.
  if (store && !m_engine->IsReadOnly()) {
    lock.Leave();
    collection->Store();
  }
  return true;
}

bool CRKCollectionManager::SetCollectionOids(int id, const std::vector<UINT>& oids, bool store) {
  return SetCollectionOids(id, CBitVector(oids), store);
}

// Asks for a fresh set before adding, so that the file joins current members. Adding and removing
// several files works the same way. With store false the change is not asked to be saved.
bool CRKCollectionManager::CollectionAddFile(int id, UINT oid, bool store) {
  SettleHeldCopies();
  CRKCollection* collection = GetCollection(id, false);
  if (!collection) return false;
  collection->AddFile(oid, store);
  return true;
}

bool CRKCollectionManager::CollectionAddFiles(int id, const std::vector<UINT>& oids, bool store) {
  SettleHeldCopies();
  CRKCollection* collection = GetCollection(id, false);
  if (!collection) return false;
  collection->AddFiles(oids, store);
  return true;
}

bool CRKCollectionManager::CollectionRemoveFiles(int id, const std::vector<UINT>& oids, bool store) {
  SettleHeldCopies();
  CRKCollection* collection = GetCollection(id, false);
  if (!collection) return false;
  collection->RemoveFiles(oids, store);
  return true;
}

bool CRKCollectionManager::CollectionContainsFile(int id, UINT oid) {
  SettleHeldCopies();
  CRKCollection* collection = GetCollection(id, false);
  if (!collection) return false;
  // The lookup may hand back a stale set while the queue is busy. Here the calculation is asked
  // for regardless, so that the answer does not rest on old members.
  if (collection->NeedsRecalc()) collection->Calculate(true);
  VXCriticalSectionLock lock(&m_cs);
  return collection->Data().Oids.Test(oid);
}

// Answers existence, mutability and membership in one call. For a fresh set it takes a single
// search under one lock.
CRKCollectionManager::EFileMembership CRKCollectionManager::FileMembership(int id, UINT oid) {
  SettleHeldCopies();
  VXCriticalSectionLock lock(&m_cs);
  CRKCollection* collection = FindCollection(id);
  if (collection != nullptr && (collection->Data().Flags & CRKCollection::eFlagNeedsRecalc)) {
    // Calculated without the lock, as CollectionContainsFile does, then
    // found again: the calculation may have rebuilt it.
    lock.Leave();
    collection = GetCollection(id, false);
    if (collection != nullptr && collection->NeedsRecalc()) collection->Calculate(true);
    lock.Enter();
    collection = FindCollection(id);
  }
  if (collection == nullptr) return EFileMembership::eUnknown;
  // Tested before membership, so a set that cannot be changed gives this answer whether or not the
  // file is in it.
  if (!(collection->Data().Flags & CRKCollection::eFlagMutable)) return EFileMembership::eNotMutable;
  return collection->Data().Oids.Test(oid) ? EFileMembership::eIn : EFileMembership::eOut;
}

// Tells whether the set was stale when asked, so the answer is true even if it has just been
// recalculated. An unknown id gives false.
bool CRKCollectionManager::CollectionNeedsRecalc(int id, bool recalculateNow) {
  CRKCollection* collection = GetCollection(id, true);
  if (!collection || !collection->NeedsRecalc()) return false;
  if (recalculateNow) GetCollection(id, false);
  return true;
}

bool CRKCollectionManager::CollectionRecalc(int id) {
  // Lets a test make one collection refuse. The test for 0 keeps the unset value from matching a
  // call with id 0.
  if (id != 0 && id == m_failRecalcForTesting) {
    ++m_recalcRefusalsForTesting;
    return false;
  }
  // Under the lock: another thread's recalculation of a parent may rebuild
  // the children, this one among them.
  VXCriticalSectionLock lock(&m_cs);
  CRKCollection* collection = GetCollection(id, false);
  // Checked after the lookup, which also returns stale sets when it defers or gives up. True
  // therefore means that the set is up to date.
  return collection && !collection->NeedsRecalc();
}

// Changes only the mark on this one node. Nothing is calculated, and its children and siblings are
// left as they are.
bool CRKCollectionManager::CollectionSetNeedsRecalc(int id, bool needsRecalc) {
  VXCriticalSectionLock lock(&m_cs);
  CRKCollection* collection = GetCollection(id, true);
  if (!collection) return false;
  if (needsRecalc)
    collection->Data().Flags |= CRKCollection::eFlagNeedsRecalc;
  else
    collection->Data().Flags &= ~CRKCollection::eFlagNeedsRecalc;
  return true;
}

// ---- invalidation and the file hooks

bool CRKCollectionManager::QueueIdle() {
  // A wish to recalculate at once is passed on only if this holds, so a paused queue holds it back
  // just as a busy one does.
  CRKEngineUpdateQueue& queue = m_engine->UpdateQueue();
  return !queue.Busy() && !queue.Paused();
}

void CRKCollectionManager::InvalidateCollection(int id, bool recalculateNow, bool recurse) {
  CRKCollection* collection = GetCollection(id, true);
  // An unknown id is ignored, which StoreRecord relies on while the tree is still empty.
  if (collection) collection->Invalidate(recalculateNow && QueueIdle(), recurse);
}

void CRKCollectionManager::InvalidateCollections(bool recalculateNow) {
  // Decided once before the walk, so that all nodes are treated alike even if the queue starts
  // working meanwhile.
  recalculateNow = recalculateNow && QueueIdle();
  m_engine->InvalidateGroupCache(0, false);
  VXCriticalSectionLock lock(&m_cs);
  CollectionWalk(m_root, [&](CRKCollection* collection) {
    // No recursion here, because the walk itself already reaches each node.
    collection->Invalidate(recalculateNow, false);
    return true;
  });
}

void CRKCollectionManager::OnFileAdd(UINT /*oid*/) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKCollectionManager::OnFileAdd", __LINE__, RK_SOURCE_FILE);
  VXCriticalSectionLock lock(&m_cs);
  // A scan adds many files in a row: after the first only the dynamic sets
  // have anything to raise, so the others are passed over without the call.
  CollectionWalk(m_root, [](CRKCollection* collection) {
    if (!collection->InvalidatedAlready()) collection->Invalidate(false, false);
    return true;
  });
}

// Limits the invalidation to the sets an update can affect. The kinds 1, 2 and 4 touch pending
// write-back, added and updated, 16 touches only updated, and any other value marks everything
// from the root down. Recursion is needed because the date sets are children.
void CRKCollectionManager::OnFileUpdate(UINT /*oid*/, UINT kind) {
  if (kind == 1 || kind == 2 || kind == 4) {
    for (int id : {eTypePendingWB, eTypeAddedRoot, eTypeUpdatedRoot}) InvalidateCollection(id, false, true);
  } else if (kind == 16) {
    InvalidateCollection(eTypeUpdatedRoot, false, true);
  } else {
    InvalidateCollection(eTypeRoot, false, true);
  }
}

// Takes the files out of every set that has them and stores just those sets, in one transaction.
// If one store fails, the transaction is rolled back and failure is returned.
DWORD CRKCollectionManager::RemoveFromAll(const CBitVector& oids) {
  SettleHeldCopies();
  CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKCollectionManager::OnFileRemove", __LINE__);
  if (!transaction.BeginTrans(false, false)) return kCollectionManagerFailure;
  VXCriticalSectionLock lock(&m_cs);
  // The walk ignores a node's own answer, so the first failed store is
  // noted and every later node passed over.
  bool failed = false;
  CollectionWalk(m_root, [&](CRKCollection* collection) {
    if (failed) return false;
    // Worked out on a copy, since the intersection overwrites its left side. A set {3, 7, 9} with
    // {7, 20} removed has {7} in common, so only 7 is taken out. Sets with nothing in common are
    // neither changed nor stored.
    CBitVector common = collection->Data().Oids;
    common &= oids;
    if (common.IsEmpty()) return true;
    std::vector<UINT> ids;
    common.Convert(ids);
    // Removed without storing, so that the store can be made separately and its result checked.
    collection->RemoveFiles(ids, false);
    failed = !collection->Store();
    return !failed;
  });
  if (failed) {
    transaction.Rollback();
    return kCollectionManagerFailure;
  }
  return transaction.Commit() ? kCollectionManagerSuccess : kCollectionManagerFailure;
}

DWORD CRKCollectionManager::OnFileRemove(UINT oid) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKCollectionManager::OnFileRemove", __LINE__,
                                  RK_SOURCE_FILE);
  CBitVector oids;
  oids.Set(oid);
  return RemoveFromAll(oids);
}

DWORD CRKCollectionManager::OnFileRemove(const std::vector<UINT>& oids) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKCollectionManager::OnFileRemove", __LINE__,
                                  RK_SOURCE_FILE);
  // Nothing to remove counts as success and saves opening a transaction and walking the tree.
  if (oids.empty()) return kCollectionManagerSuccess;
  return RemoveFromAll(CBitVector(oids));
}
