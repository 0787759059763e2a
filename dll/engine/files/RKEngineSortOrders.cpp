// Custom sort orders and sort definitions. A custom order is the list of
// file ids a user arranged by hand for one folder, category, collection or
// timeline node, kept in that owner kind's blob store. The sort definitions
// are the database's named sorts, kept in its settings under "sort.defs".
#include <memory>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/history/RKTimeline.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/query/RKSortDefinition.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "win32/Afx.h"

namespace {

constexpr const char16_t* kSortOrdersDefsKey = u"sort.defs";
constexpr WORD kSortOrdersDefsVersion = 1;
constexpr UINT kSortOrdersDefsFileSize = 4096;
constexpr UINT kSortOrdersWriteSize = 131072;
constexpr UINT kSortOrdersReadSize = 8192;
constexpr UINT kSortOrdersGrowth = 4096;
constexpr UINT kSortOrdersEventGroup = 5200;
constexpr UINT kSortOrdersEventDefs = 1;
constexpr UINT kSortOrdersEventUpdated = 700;
constexpr UINT kSortOrdersEventRemoved = 701;

struct SSortOrdersDefault {
  int option;
  UINT flags;
  std::vector<std::pair<int, CRKSortDefinition::EOrder>> keys;
};

constexpr CRKSortDefinition::EOrder kSortOrdersUp = CRKSortDefinition::eAscending;
constexpr CRKSortDefinition::EOrder kSortOrdersDown = CRKSortDefinition::eDescending;

// Row 1, the default, is made by CreateDefault; the rest in creation order.
const std::vector<SSortOrdersDefault>& SortOrdersDefaults() {
  static const std::vector<SSortOrdersDefault> defaults = {
      {5110, CRKSortDefinition::eFlagCustomOrder, {}},
      {5140, 0, {{200, kSortOrdersUp}, {20, kSortOrdersUp}}},
      {5150, 0, {{200, kSortOrdersDown}, {20, kSortOrdersUp}}},
      {5160, 0, {{202, kSortOrdersUp}, {20, kSortOrdersUp}}},
      {5170, 0, {{600, kSortOrdersUp}, {20, kSortOrdersUp}}},
      {5180, 0, {{601, kSortOrdersUp}, {20, kSortOrdersUp}}},
      {5190, 0, {{301, kSortOrdersUp}, {20, kSortOrdersUp}}},
      {5200, 0, {{30, kSortOrdersUp}, {20, kSortOrdersUp}}},
      {5210, 0, {{103, kSortOrdersUp}, {20, kSortOrdersUp}}},
      {5220, 0, {{750, kSortOrdersUp}, {20, kSortOrdersUp}}},
      {5230, 0, {{750, kSortOrdersUp}, {20, kSortOrdersUp}}},
      {5120, 0, {{1, kSortOrdersDown}, {20, kSortOrdersUp}}},
      {5135, 0, {{1, kSortOrdersDown}, {3, kSortOrdersUp}, {60, kSortOrdersUp}, {22, kSortOrdersUp}}},
  };
  return defaults;
}

constexpr int kSortOrdersDefaultOption = 5100;

// The ids of the list that are still files of the catalogue, in order.
std::vector<UINT> SortOrdersKept(const std::vector<UINT>& ids, const CBitVector& files) {
  std::vector<UINT> kept;
  kept.reserve(ids.size());
  for (const UINT id : ids)
    if (files.Test(id)) kept.push_back(id);
  return kept;
}

// An owned list of definitions, freed on every way out.
struct SSortOrdersList {
  std::vector<CRKSortDefinition*> items;
  SSortOrdersList() = default;
  SSortOrdersList(const SSortOrdersList&) = delete;
  SSortOrdersList& operator=(const SSortOrdersList&) = delete;
  ~SSortOrdersList() { CRKSortDefinition::FreeTVRKPSortDefinition(items); }
};

}  // namespace

// ---- custom sort orders

DWORD CRKEngine5::GetSortArray(EBlobStoreID store, UINT owner, std::vector<UINT>& out) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::GetSortArray", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    out.clear();
    CRKBlobStore& blobs = m_blobStores[store];
    if (!blobs.HasOid(owner)) return rk::kEngineNotFound;
    CRKMemFile file(false, kSortOrdersReadSize, kSortOrdersGrowth);
    const DWORD result = static_cast<DWORD>(CRKSQLite::MapRKERR(blobs.Get(owner, file)));
    if (result != rk::kEngineSuccess) return result;
    file.Rewind();
    std::vector<UINT> stored;
    file >> stored;
    CBitVector files;
    GetFiles(files);
    out = SortOrdersKept(stored, files);
    return result;
  });
}

DWORD CRKEngine5::UpdateSortArray(EBlobStoreID store, UINT owner, const std::vector<UINT>& order, DWORD sender) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::UpdateSortArray", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CRKMemFile file(false, kSortOrdersWriteSize, kSortOrdersGrowth);
    file << order;
    file.Rewind();
    const DWORD result = static_cast<DWORD>(CRKSQLite::MapRKERR(m_blobStores[store].Set(owner, file, true)));
    if (result == rk::kEngineSuccess)
      EQAdd(kEventGroup, kSortOrdersEventUpdated, owner, static_cast<UINT>(store), nullptr, nullptr, sender);
    return result;
  });
}

DWORD CRKEngine5::RemoveSortArray(EBlobStoreID store, UINT owner) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::RemoveSortArray", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    const DWORD result = static_cast<DWORD>(CRKSQLite::MapRKERR(m_blobStores[store].Delete(owner)));
    if (result == rk::kEngineSuccess)
      EQAdd(kEventGroup, kSortOrdersEventRemoved, owner, static_cast<UINT>(store), nullptr, nullptr, 0);
    return result;
  });
}

DWORD CRKEngine5::RemoveSortArray(EBlobStoreID store) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::RemoveSortArray", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    const DWORD result = static_cast<DWORD>(CRKSQLite::MapRKERR(m_blobStores[store].DeleteAll()));
    if (result == rk::kEngineSuccess)
      EQAdd(kEventGroup, kSortOrdersEventRemoved, 0, static_cast<UINT>(store), nullptr, nullptr, 0);
    return result;
  });
}

DWORD CRKEngine5::PurgeSortArrays() {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::PurgeSortArrays", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CBitVector files;
    GetFiles(files);
    // Store 13's owners are timeline nodes; without a timeline none is taken for gone.
    const auto ownerGone = [&](EBlobStoreID store, UINT owner) {
      switch (store) {
        case eBlobSortArray1: {
          CRKFolder5 folder;
          return GetFolder(owner, &folder) != rk::kEngineSuccess;
        }
        case eBlobSortArray2: {
          CRKGroup5 group;
          return GetGroup(owner, &group) != rk::kEngineSuccess;
        }
        case eBlobSortArray4:
          return m_collectionManager->GetCollection(static_cast<int>(owner), true) == nullptr;
        case eBlobSortArray5: {
          CRKTimeline* timeline = Timeline();
          return timeline && timeline->GetNode(static_cast<int>(owner)) == nullptr;
        }
        default:
          return false;
      }
    };
    for (const EBlobStoreID store :
         {eBlobSortArray1, eBlobSortArray2, eBlobSortArray3, eBlobSortArray4, eBlobSortArray5}) {
      CRKBlobStore& blobs = m_blobStores[store];
      std::vector<UINT> owners;
      if (CRKSQLite::MapRKERR(blobs.GetOids(owners)) != static_cast<int>(rk::kEngineSuccess)) continue;
      for (const UINT owner : owners) {
        if (ownerGone(store, owner)) {
          blobs.Delete(owner);
          continue;
        }
        CRKMemFile file(false, kSortOrdersReadSize, kSortOrdersGrowth);
        if (CRKSQLite::MapRKERR(blobs.Get(owner, file)) != static_cast<int>(rk::kEngineSuccess)) continue;
        std::vector<UINT> stored;
        try {
          file.Rewind();
          file >> stored;
        } catch (const CRKException& e) {
          m_log.AddError(&e, __LINE__, RK_SOURCE_FILE);
          continue;
        }
        const std::vector<UINT> kept = SortOrdersKept(stored, files);
        if (kept.size() == stored.size()) continue;
        CRKMemFile shortened(false, kSortOrdersWriteSize, kSortOrdersGrowth);
        shortened << kept;
        shortened.Rewind();
        blobs.Set(owner, shortened, true);
      }
    }
    return rk::kEngineSuccess;
  });
}

// ---- sort definitions

void CRKEngine5::LoadSortDefs() {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::LoadSortDefs", __LINE__, RK_SOURCE_FILE);
  CRKSortDefinition::FreeTVRKPSortDefinition(m_sortDefinitions);
  // A stored value that cannot be read to its end gives the defaults, never
  // the part before the damage, and stays stored as it is for repair.
  bool damaged = false;
  try {
    VXSettingsStore* settings = m_settings && m_settings->IsOpen() ? m_settings.get() : nullptr;
    CRKMemFile file(false, kSortOrdersDefsFileSize, kSortOrdersGrowth);
    if (settings && settings->GetFile(kSortOrdersDefsKey, &file)) {
      file.Rewind();
      WORD version = 0;
      unsigned int count = 0;
      file >> version >> count;
      for (unsigned int i = 0; i < count; ++i) {
        auto definition = std::make_unique<CRKSortDefinition>();
        file >> *definition;
        m_sortDefinitions.push_back(definition.release());
      }
    }
  } catch (const CRKException& e) {
    m_log.AddError(&e, __LINE__, RK_SOURCE_FILE);
    damaged = true;
  } catch (const CException& e) {
    m_log.AddError(&e, __LINE__, RK_SOURCE_FILE);
    damaged = true;
  } catch (...) {
    m_log.AddError(u"...", __LINE__, RK_SOURCE_FILE);
    damaged = true;
  }
  if (damaged) CRKSortDefinition::FreeTVRKPSortDefinition(m_sortDefinitions);
  if (m_sortDefinitions.empty()) {
    auto first = std::make_unique<CRKSortDefinition>();
    CRKSortDefinition::CreateDefault(*first, GetTextOption(kSortOrdersDefaultOption), CString(), true);
    m_sortDefinitions.push_back(first.release());
    for (const SSortOrdersDefault& row : SortOrdersDefaults()) {
      auto definition = std::make_unique<CRKSortDefinition>();
      CRKSortDefinition::SData& data = definition->Data();
      data.name = GetTextOption(row.option);
      data.flags = row.flags;
      for (const auto& [id, order] : row.keys) {
        CRKSortDefinition::SSortKey key;
        key.Key = id;
        key.Order = order;
        data.keys.push_back(key);
      }
      m_sortDefinitions.push_back(definition.release());
    }
    CRKSortDefinition::SortTVRKPSortDefinition(m_sortDefinitions, true);
    if (!damaged) SetSortDefinitions(m_sortDefinitions, 0);
  }
  CRKSortDefinition::SortTVRKPSortDefinition(m_sortDefinitions, true);
}

void CRKEngine5::GetSortDefinitions(std::vector<CRKSortDefinition*>& out) const {
  CRKSortDefinition::CopyTVRKPSortDefinition(m_sortDefinitions, out);
}

bool CRKEngine5::GetSortDefinition(const CString& name, CRKSortDefinition& out) const {
  out.Data() = CRKSortDefinition::SData();
  for (const CRKSortDefinition* definition : m_sortDefinitions) {
    if (definition->Data().name != name) continue;
    out.Data() = definition->Data();
    return true;
  }
  return false;
}

bool CRKEngine5::GetDefaultSortDefinition(CRKSortDefinition& out) const {
  out.Data() = CRKSortDefinition::SData();
  for (const CRKSortDefinition* definition : m_sortDefinitions) {
    if (!(definition->Data().flags & CRKSortDefinition::eFlagDefault)) continue;
    out.Data() = definition->Data();
    return true;
  }
  return false;
}

void CRKEngine5::SetSortDefinitions(const std::vector<CRKSortDefinition*>& list, DWORD sender) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::SetSortDefinitions", __LINE__, RK_SOURCE_FILE);
  if (m_db.IsReadOnly()) return;
  rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CRKSortDefinition::CopyTVRKPSortDefinition(list, m_sortDefinitions);
    CRKMemFile file(false, kSortOrdersDefsFileSize, kSortOrdersGrowth);
    file << kSortOrdersDefsVersion << static_cast<unsigned int>(m_sortDefinitions.size());
    for (const CRKSortDefinition* definition : m_sortDefinitions) file << *definition;
    file.Rewind();
    if (m_settings) m_settings->SetFile(kSortOrdersDefsKey, &file);
    EQAdd(kSortOrdersEventGroup, kSortOrdersEventDefs, 0, 0, nullptr, nullptr, sender);
    return rk::kEngineSuccess;
  });
}
