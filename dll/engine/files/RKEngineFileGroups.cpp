// The categories of files and the category lists, asked of the catalogue
// in the engine's guard.
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"

namespace {

// GetGroupChildrenRecursive compares the catalogue's answer with this value before it fills the
// bit vector.
constexpr DWORD kFileGroupsSuccess = 10001;
constexpr UINT kFileGroupsBitGrowth = 1024;

}  // namespace

// CopyFileGroups calls this after its commit to learn which categories to announce, with its
// withKeywords passed as dataDriven.
DWORD CRKEngine5::GetFileGroups(UINT fileId, std::vector<UINT>& groups, bool evaluate, bool dataDriven) {
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    return m_catalog->GetFileGroups(fileId, groups, evaluate, dataDriven);
  });
}

// Hands the whole list to the catalogue in one call, so the answer covers the files together and
// doesn't tell which file a category came from.
DWORD CRKEngine5::GetFileGroups(const std::vector<UINT>& fileIds, std::vector<UINT>& groups, bool evaluate,
                                bool dataDriven) {
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    return m_catalog->GetFileGroups(fileIds, groups, evaluate, dataDriven);
  });
}

DWORD CRKEngine5::GetGroups(CBitVector& groups) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::GetGroups", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD { return m_catalog->GetGroups(groups); });
}

DWORD CRKEngine5::GetGroups(std::vector<UINT>& groups) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::GetGroups", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD { return m_catalog->GetGroups(groups); });
}

// Answers with one bit per category id. The vector is reset before the guard, so a failed lookup
// doesn't leave the bits of an earlier call standing.
DWORD CRKEngine5::GetGroupChildrenRecursive(UINT oid, CBitVector& children) {
  children.Reset();
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    std::vector<UINT> below;
    const DWORD result = m_catalog->GetGroupChildrenRecursive(oid, below);
    if (result != kFileGroupsSuccess) return result;
    // If the catalogue lists 9 and 12 below category 4, bits 9 and 12 are set. Bit 4 would be set
    // only if the catalogue listed it too.
    for (UINT id : below) children.Set(id, kFileGroupsBitGrowth);
    return result;
  });
}
