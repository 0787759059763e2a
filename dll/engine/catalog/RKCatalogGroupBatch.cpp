// Many new categories in one go: one transaction scope, the names of a
// parent's children read once, each new record stored once, each parent it
// grew stored once at the end with the id counter, the category cache made
// stale once. Adding them one by one writes every parent again per child
// and the counter per id, each in a scope of its own.
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroupCache.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "sq/RKSQLite.h"
#include "win32/Sync.h"

struct CRKCatalog::SGroupBatch {
  std::unique_ptr<CSQLiteTransaction> transaction;
  std::thread::id thread;
  // The names below each parent read so far, and the row count they were read at.
  std::map<UINT, std::set<CString>> names;
  ULONGLONG namesAt = 0;
  // Each grown parent as it was before the batch.
  std::map<UINT, CRKGroup5> parents;
  std::vector<UINT> added;
  bool counterAhead = false;
  bool keywords = false;
  bool failed = false;
};

DWORD CRKCatalog::BeginGroupBatch() {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::BeginGroupBatch", __LINE__, RK_SOURCE_FILE);
  CRKSQLite* db = Connection();
  if (!db) return eResultUnexpected;
  {
    CSingleLock lock(&m_cs, TRUE);
    if (m_groupBatch) return eResultUnexpected;
  }
  auto batch = std::make_shared<SGroupBatch>();
  batch->transaction = std::make_unique<CSQLiteTransaction>(db, false, u"CRKCatalog::GroupBatch", __LINE__);
  // A batch that cannot begin its scope has changed nothing and says so.
  if (!batch->transaction->BeginTrans(false, false)) return eResultUnexpected;
  batch->thread = std::this_thread::get_id();
  CSingleLock lock(&m_cs, TRUE);
  batch->namesAt = m_groupWrites;
  m_groupBatch = std::move(batch);
  return eResultSuccess;
}

bool CRKCatalog::InGroupBatch() {
  CSingleLock lock(&m_cs, TRUE);
  return m_groupBatch && m_groupBatch->thread == std::this_thread::get_id();
}

DWORD CRKCatalog::AddGroupToBatch(CRKGroup5& group) {
  CSingleLock lock(&m_cs, TRUE);
  SGroupBatch* batch = m_groupBatch.get();
  if (!batch || batch->thread != std::this_thread::get_id() || batch->failed) return eResultUnexpected;
  return rk::GuardedResult(Log(), __LINE__, [&]() -> DWORD {
    // The id is taken first, as a single add takes it before its checks.
    const UINT oid = ++m_header.LastGroup;
    batch->counterAhead = true;
    group.Oid() = oid;
    if (batch->added.empty() && m_groupCache) m_groupCache->Invalidate(0, false);
    CRKGroup5 copy(group);
    if (copy.Parent() == CRKGroup5::kRootId) copy.Parent() = 0;
    CRKGroup5* parent = GetGroup(copy.Parent() == 0 ? CRKGroup5::kRootId : copy.Parent());
    if (!parent) return eResultNotFound;
    // Rows written by others since (a rename, a removal) make the names read stale.
    if (batch->namesAt != m_groupWrites) {
      batch->names.clear();
      batch->namesAt = m_groupWrites;
    }
    auto [known, fresh] = batch->names.try_emplace(copy.Parent());
    if (fresh)
      for (UINT child : parent->Children())
        if (const CRKGroup5* sibling = GetGroup(child)) known->second.insert(sibling->Name());
    if (known->second.count(copy.Name())) return eResultNameTaken;
    if (GroupExists(oid)) return eResultAlreadyPresent;
    const bool belowKeywords = copy.Parent() != 0 && (parent->IsKeywordRoot() || parent->IsKeywordChild());
    if (belowKeywords) copy.Flags() |= CRKGroup5::eFlagKeywordChild | CRKGroup5::eFlagDDChild | CRKGroup5::eFlagSystem;
    CRKGroup5 before;
    const bool firstGrowth = copy.Parent() != 0 && !batch->parents.count(copy.Parent());
    if (firstGrowth) before = *parent;
    if (copy.Parent() != 0) {
      const DWORD grown = parent->AddChild(oid);
      if (grown != eResultSuccess) return grown;
    }
    if (firstGrowth) batch->parents.emplace(copy.Parent(), std::move(before));
    const CString name = copy.Name();
    const UINT parentId = copy.Parent();
    m_groups.insert_or_assign(oid, std::move(copy));
    const DWORD stored = StoreGroup(oid);
    if (stored != eResultSuccess) {
      // What the batch did so far goes with it at its end.
      m_groups.erase(oid);
      if (parentId != 0) {
        std::vector<UINT>& children = GetGroup(parentId)->Children();
        std::erase(children, oid);
      }
      batch->failed = true;
      return stored;
    }
    known->second.insert(name);
    batch->keywords |= belowKeywords;
    batch->added.push_back(oid);
    batch->namesAt = m_groupWrites;
    return eResultSuccess;
  });
}

DWORD CRKCatalog::EndGroupBatch(bool keep, std::vector<UINT>* added) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::EndGroupBatch", __LINE__, RK_SOURCE_FILE);
  std::shared_ptr<SGroupBatch> batch;
  {
    CSingleLock lock(&m_cs, TRUE);
    if (!m_groupBatch || m_groupBatch->thread != std::this_thread::get_id()) return eResultUnexpected;
    batch = std::move(m_groupBatch);
  }
  if (added) added->clear();
  DWORD result = batch->failed ? eResultUnexpected : eResultSuccess;
  if (keep && result == eResultSuccess) {
    result = rk::GuardedResult(Log(), __LINE__, [&]() -> DWORD {
      for (const auto& entry : batch->parents) {
        const DWORD stored = StoreGroup(entry.first);
        if (stored != eResultSuccess) return stored;
      }
      if (batch->counterAhead) {
        CSingleLock lock(&m_cs, TRUE);
        if (SliceKeeps()) {
          m_sliceWrites.header = true;
        } else {
          const DWORD stored = StoreHeader();
          if (stored != eResultSuccess) return stored;
        }
      }
      return batch->transaction->Commit() ? eResultSuccess : eResultUnexpected;
    });
  }
  if (!keep || result != eResultSuccess) {
    if (batch->transaction->IsOpen()) batch->transaction->Rollback();
    // The scope's notes took back the rows stored; the parents grown in
    // memory only, and any record the notes missed, come back here. A
    // parent added by the batch itself goes with the rest of it.
    CSingleLock lock(&m_cs, TRUE);
    for (auto& [oid, record] : batch->parents) m_groups.insert_or_assign(oid, std::move(record));
    for (UINT oid : batch->added) m_groups.erase(oid);
    ++m_groupWrites;
  } else if (added) {
    *added = std::move(batch->added);
  }
  CSingleLock lock(&m_cs, TRUE);
  if (m_groupCache) {
    if (batch->keywords) m_groupCache->InvalidateKWCache(false);
    m_groupCache->Invalidate(0, false);
  }
  return keep ? result : eResultSuccess;
}
