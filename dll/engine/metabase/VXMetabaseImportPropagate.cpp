// After an import, a version receives what its masters give it: the
// propagation of their categories and marks and of their metadata on disk,
// restricted to the imported file, and a master still waiting for its
// metadata to be written makes the version wait too.
#include <vector>

#include "base/BitVector.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"

namespace {

constexpr int kImportPropagateOptChains = 71;
constexpr int kImportPropagateOptMasters = 72;
constexpr DWORD kImportPropagateSuccess = 10001;

bool ImportPropagateOptionIsOne(CRKEngine5& engine, int id) {
  const VXProperty* option = engine.VXPGetProperty(id);
  return option && option->GetInt() == 1;
}

}  // namespace

void VXMetabase::PropagateFromMasters(UINT fileId) {
  if (!ImportPropagateOptionIsOne(*m_engine, kImportPropagateOptChains) ||
      !ImportPropagateOptionIsOne(*m_engine, kImportPropagateOptMasters))
    return;
  CRKRelationManager& relations = m_engine->RelationManager();
  std::vector<SRelationLink> masters;
  if (!relations.GetLinkMasters(fileId, masters, 0, eRelationVersion)) return;
  CBitVector only;
  only.Set(fileId);
  for (const SRelationLink& link : masters) {
    CRKCatFile5 master;
    const bool marked =
        m_engine->Catalog().LookupFile(link.Oid, master) == kImportPropagateSuccess && master.GetPendingMetadata();
    relations.Propagate(std::vector<UINT>{link.Oid}, !marked, nullptr, &only, true);
    CBitVector changed;
    Propagate(link.Oid, changed, nullptr, nullptr, &only);
    if (marked) {
      m_engine->SetFilePending(fileId, true);
      UpdateWriteBackFile(fileId, true);
    }
  }
}
