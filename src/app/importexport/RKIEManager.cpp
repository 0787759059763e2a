// CRKIEManager (RKIEManager.h): the resolution of an execution context into
// file ids.
#include "src/app/importexport/RKIEManager.h"

#include <algorithm>

#include "base/BitVector.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "src/app/application/OrvidaApp.h"

namespace {

CRKEngine5* IEManagerEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

// The union of the categories' sets; every file once the all-files
// category is among them.
void IEManagerCategoryFiles(CRKEngine5& engine, std::vector<DWORD> ids, bool recursive, CBitVector& files) {
  std::sort(ids.begin(), ids.end());
  for (const DWORD id : ids) {
    // 0 names no category (the engine would read its root through it).
    if (id == 0) continue;
    if (id == engine.GetAllGroupOid()) {
      engine.GetFiles(files);
      return;
    }
    CBitVector set;
    if (recursive) {
      if (engine.GetGroupFiles(id, set) != rk::kEngineSuccess) continue;
    } else {
      CRKGroup5 record;
      if (engine.GetGroup(id, &record) != rk::kEngineSuccess) continue;
      if (record.GetFiles(engine.Catalog(), set) != rk::kEngineSuccess) continue;
    }
    files |= set;
  }
}

void IEManagerCollectionFiles(CRKEngine5& engine, std::vector<DWORD> ids, CBitVector& files) {
  std::sort(ids.begin(), ids.end());
  for (const DWORD id : ids) {
    CBitVector set;
    if (engine.CollectionManager().GetCollectionOids(static_cast<int>(id), set)) files |= set;
  }
}

}  // namespace

void CRKIEManager::ResolveContextFiles(CRKIEManager* /*manager*/, const SExecutionContext& context,
                                       std::vector<UINT>& files, int flag) {
  files.clear();
  const bool recursive = flag == eResolveRecursive || context.recursive == 1;
  switch (context.type) {
    case exctFile:
      // What the user picked, as picked: no catalogue look-up.
      files.assign(context.ids.begin(), context.ids.end());
      return;
    case exctDB:
    case exctFolder:
    case exctCategory:
    case exctCollection: break;
    default: return;
  }
  CRKEngine5* engine = IEManagerEngine();
  if (engine == nullptr) return;
  CBitVector set;
  switch (context.type) {
    case exctDB: engine->GetFiles(set); break;
    case exctFolder: {
      // Each folder's files after the last's, each file once where first
      // seen: a folder named twice, or beside its parent with sub-folders,
      // would otherwise export, print or run a script on its files twice.
      CBitVector seen;
      for (const DWORD id : context.ids) {
        std::vector<UINT> own;
        if (engine->GetFolderFiles(id, own, recursive) != rk::kEngineSuccess) continue;
        for (const UINT file : own)
          if (!seen.Test(file)) {
            seen.Set(file);
            files.push_back(file);
          }
      }
      return;
    }
    case exctCategory: IEManagerCategoryFiles(*engine, context.ids, recursive, set); break;
    case exctCollection: IEManagerCollectionFiles(*engine, context.ids, set); break;
    default: return;
  }
  set.Convert(files);
}
