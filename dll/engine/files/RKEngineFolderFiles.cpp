// The files of a folder through the engine: the catalogue's lists, guarded.
#include <vector>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"

// Passes a folder's file list on from the catalogue, as a vector of ids or as a bit vector, with
// rk::GuardedResult around the call supplying the result code. The recursive flag goes through
// unchanged.
DWORD CRKEngine5::GetFolderFiles(UINT folderId, std::vector<UINT>& files, bool recursive) {
  return rk::GuardedResult(&m_log, __LINE__,
                           [&]() -> DWORD { return m_catalog->GetFolderFiles(folderId, files, recursive); });
}

DWORD CRKEngine5::GetFolderFiles(UINT folderId, CBitVector& files, bool recursive) {
  return rk::GuardedResult(&m_log, __LINE__,
                           [&]() -> DWORD { return m_catalog->GetFolderFiles(folderId, files, recursive); });
}
