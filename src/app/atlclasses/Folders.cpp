// CFolders (Folder.h): the fixed list of folder ids, its look-ups by
// position and by path, and its enumerator. The folder object lives in
// Folder.cpp.
#include <new>
#include <utility>

#include "base/VXFileSystem.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "src/app/atlclasses/Folder.h"

CFolders* CFolders::Create(const std::vector<UINT>& ids) {
  try {
    return new CFolders(ids);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT CFolders::FindByPath(const CString& key, UINT& folderId) const {
  folderId = 0;
  CRKEngine5* engine = RKGetEngine();
  if (engine == nullptr) return E_FAIL;
  for (const UINT id : m_folders) {
    CRKFolder5 record;
    // A folder that cannot be read could be the one asked for: no answer
    // is better than a later folder of the same path.
    if (engine->GetFolder(id, &record) != rk::kEngineSuccess) return E_FAIL;
    if (CFolder::PathOf(record).CompareNoCase(key.GetString()) == 0) {
      folderId = id;
      return S_OK;
    }
  }
  return S_OK;
}

HRESULT CFolders::HandOut(UINT folderId, VARIANT* pVal) {
  CFolder* folder = CFolder::Create(folderId);
  return folder ? RKHandOutDispatch(folder, pVal) : S_OK;
}

HRESULT CFolders::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<LONG>(m_folders.size());
  return S_OK;
}

HRESULT CFolders::Item(VARIANT Index, VARIANT* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = VARIANT(static_cast<IDispatch*>(nullptr));
  return RKGuarded(kSource, __LINE__, [&] {
    SRKItemIndex item;
    const HRESULT read = RKReadItemIndex(Index, m_folders.size(), true, item);
    if (FAILED(read)) return read;
    if (!item.byKey) return HandOut(m_folders[item.position], pVal);
    // Folder paths end in a backslash; a script may leave it off.
    VXFileSystem::AppendBackslash(item.key);
    UINT folderId = 0;
    const HRESULT found = FindByPath(item.key, folderId);
    if (FAILED(found)) return found;
    return folderId != 0 ? HandOut(folderId, pVal) : S_OK;
  });
}

HRESULT CFolders::get___NewEnum(IUnknown** ppEnum) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(ppEnum)) return ReportInvalidArgument();
  *ppEnum = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // The enumerator owns its copies: a snapshot of the list as it is now.
    std::vector<VARIANT> items(m_folders.size());
    for (size_t i = 0; i < m_folders.size(); ++i) {
      if (FAILED(HandOut(m_folders[i], &items[i]))) return E_FAIL;
      // An object that could not be made ends the filling; the rest stay empty.
      if (items[i].vt != VT_DISPATCH) {
        items[i].Clear();
        break;
      }
    }
    return RKMakeEnumerator(std::move(items), ppEnum);
  });
}
