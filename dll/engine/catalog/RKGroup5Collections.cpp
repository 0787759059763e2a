// The collection operands of category formulas: a rating, a colour label or
// a collection by its path, resolved to collection ids and computed through
// the engine's collection manager.
//
// A formula is computed under the catalogue's lock, while the collections
// read the catalogue under their own: the collection lock is only tried
// here, for a while, so that the two lock orders cannot hold each other up
// for good. An operand whose collection lock does not come fails.
#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXCharConvert.h"
#include "base/VXCriticalSection.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKGroupParser.h"

namespace {

constexpr DWORD kGroupCollectionsLockMs = 2000;
constexpr int kGroupCollectionsSuccess = CRKGroup5::eResultSuccess;
constexpr int kGroupCollectionsNone = CRKGroupParser::eErrorNoCollection;

CRKCollectionManager* GroupCollectionsManager(CRKCatalog& catalog) {
  CRKEngine5* engine = catalog.GetEngine();
  return engine ? &engine->CollectionManager() : nullptr;
}

// A collection path as the formula writes it: invariant names where the
// collection has one, display names below the label and relation roots.
int GroupCollectionsByPath(CRKCollectionManager& manager, const CString& path) {
  return manager.GetCollection(path.GetString(), false, true);
}

}  // namespace

int CRKGroup5::ResolveCollectionOperand(CRKCatalog& catalog, SExpr& e) const {
  e.Id = 0;
  switch (e.Type) {
    case CRKGroupParser::eTokenRating:
      e.Id = CRKCollectionManager::CollectionForRating(
          static_cast<double>(VXCharConvert::StringToLong(e.Arg.GetString())));
      return eResultSuccess;
    case CRKGroupParser::eTokenLabel:
    case CRKGroupParser::eTokenCollection:
      break;
    default:
      return eResultSuccess;
  }
  CRKCollectionManager* manager = GroupCollectionsManager(catalog);
  const bool collection = e.Type == CRKGroupParser::eTokenCollection;
  if (!manager) return collection ? kGroupCollectionsNone : kGroupCollectionsSuccess;
  VXCriticalSectionLock lock(&manager->CriticalSection(), 0);
  if (!lock.TryEnter(kGroupCollectionsLockMs))
    return collection ? kGroupCollectionsNone : kGroupCollectionsSuccess;
  if (collection) {
    e.Id = GroupCollectionsByPath(*manager, e.Arg);
    return e.Id == 0 ? kGroupCollectionsNone : kGroupCollectionsSuccess;
  }
  // The label root lists its labels once it is calculated.
  if (manager->GetCollection(CRKCollectionManager::eTypeLabelRoot, false))
    e.Id = manager->GetCollection(CRKCollectionManager::eTypeLabelRoot, e.Arg, true);
  return eResultSuccess;
}

DWORD CRKGroup5::FillCollectionOperand(CRKCatalog& catalog, const SStackEntry& entry, CBitVector& files) const {
  files.Reset();
  CRKCollectionManager* manager = GroupCollectionsManager(catalog);
  if (!manager)
    return entry.Type == CRKGroupParser::eTokenCollection ? kGroupCollectionsNone : kGroupCollectionsSuccess;
  VXCriticalSectionLock lock(&manager->CriticalSection(), 0);
  if (!lock.TryEnter(kGroupCollectionsLockMs)) {
    if (CTZLLogfile* log = catalog.GetEngine()->Log())
      log->AddFormat(u"The collection operand '%s' of category '%s' waited too long for the collections", 1,
                     __LINE__, RK_SOURCE_FILE, entry.Arg, m_data.Name);
    return eResultUnexpected;
  }
  int id = 0;
  switch (entry.Type) {
    case CRKGroupParser::eTokenRating:
      id = entry.Id;
      break;
    case CRKGroupParser::eTokenLabel:
      id = manager->CollectionForLabel(entry.Arg);
      break;
    case CRKGroupParser::eTokenCollection:
      id = GroupCollectionsByPath(*manager, entry.Arg);
      if (id == 0) return CRKGroupParser::eErrorNoCollection;
      break;
    default:
      return eResultSuccess;
  }
  if (id != 0) manager->GetCollectionOids(id, files);
  return eResultSuccess;
}
