// CCollectionsScript (CollectionsScript.h): the list, the look-up by
// position, the enumerator over copies of its items and the look-up by type.
#include "src/app/atlclasses/CollectionsScript.h"

#include <new>

#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/atlclasses/CollectionScript.h"

namespace {

constexpr int kCollectionsLabelRoot = 11000;

// A new Collection object of the id as a dispatch value; E_OUTOFMEMORY
// when it cannot be made.
HRESULT CollectionsHandOutItem(int id, VARIANT* pItem) {
  CCollectionScript* collection = CCollectionScript::Create(id);
  if (collection == nullptr) return E_OUTOFMEMORY;
  return RKHandOutDispatch(collection, pItem);
}

// The label's collection: the one of exactly that name, else one whose name
// differs in case only (scripts do not know how a label was typed; labels
// that differ in case alone are collections of their own).
int LabelCollection(CRKCollectionManager& manager, const CString& name) {
  const int exact = manager.CollectionForLabel(name);
  if (exact != 0 || name.IsEmpty()) return exact;
  return manager.GetCollection(kCollectionsLabelRoot, name, false);
}

}  // namespace

CCollectionsScript::CCollectionsScript() {
  CRKEngine5* engine = RKGetEngine();
  if (engine != nullptr) engine->CollectionManager().GetCollections(m_ids);
}

CCollectionsScript* CCollectionsScript::Create() {
  try {
    return new CCollectionsScript();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CCollectionsScript* CCollectionsScript::Create(const std::vector<int>& ids) {
  CCollectionsScript* list = Create();
  if (list != nullptr) list->SetIds(ids);
  return list;
}

HRESULT CCollectionsScript::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<LONG>(m_ids.size());
  return S_OK;
}

HRESULT CCollectionsScript::Item(VARIANT Index, VARIANT* pItem) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pItem)) return ReportInvalidArgument();
  pItem->AttachDispatch(nullptr);
  return RKGuarded(kSource, __LINE__, [&] {
    // Collections are found by position only: names repeat across the tree.
    SRKItemIndex item;
    if (FAILED(RKReadItemIndex(Index, m_ids.size(), false, item))) return E_INVALIDARG;
    const HRESULT hr = CollectionsHandOutItem(m_ids[item.position], pItem);
    return hr == E_OUTOFMEMORY ? S_OK : hr;
  });
}

HRESULT CCollectionsScript::__NewEnum(IUnknown** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // The enumerator owns a copy of the ids: the list may be gone before the
    // loop ends. An object that cannot be made stays an empty item.
    return RKMakeEnumerator(
        m_ids.size(), [ids = m_ids](size_t i, VARIANT* item) { CollectionsHandOutItem(ids[i], item); }, pVal);
  });
}

HRESULT CCollectionsScript::Get(CollectionType Type, BSTR Name, ICollection** Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    const CString name(Name ? Name : u"", static_cast<int>(SysStringLen(Name)));
    CRKEngine5* engine = RKGetEngine();
    int id = static_cast<int>(Type);
    switch (Type) {
      case ctypeLabel:
        id = engine ? LabelCollection(engine->CollectionManager(), name) : 0;
        break;
      // The children of these roots are found by name (the relation roots'
      // without regard to case, as the manager compares them).
      case ctypeRelationMaster:
      case ctypeRelationVersion:
      case ctypeAnnotation:
        id = engine ? engine->CollectionManager().GetCollection(static_cast<int>(Type), name, false) : 0;
        break;
      default:
        // Every other value stands for the collection of that id, unchecked.
        break;
    }
    if (id == 0) return S_OK;
    return CCollectionScript::HandOut(id, Result);
  });
}
