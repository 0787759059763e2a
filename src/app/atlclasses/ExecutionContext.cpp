// CExecutionContext (ExecutionContext.h): the record's members and the
// dropped objects as collections of their kind.
#include "src/app/atlclasses/ExecutionContext.h"

#include <new>
#include <utility>

#include "src/app/atlclasses/Categories.h"
#include "src/app/atlclasses/CollectionsScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/importexport/RKIEManager.h"

CExecutionContext* CExecutionContext::Create() { return new (std::nothrow) CExecutionContext(); }

// The caller passes its own __LINE__, since one taken here would be the same for every Dropped
// member.
template <class I, typename Make>
HRESULT CExecutionContext::HandOutDropped(I** pVal, LONG type, REFIID iid, int line, Make make) const {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  // The result is already Nothing at this point, and make has not run: a folder record asked for
  // its files builds no collection.
  if (m_context.type != type) return E_INVALIDARG;
  return RKGuarded(kSource, line, [&]() -> HRESULT {
    auto* collection = make();
    if (collection == nullptr) return E_FAIL;
    return RKHandOut(collection, iid, pVal);
  });
}

HRESULT CExecutionContext::get_Type(ExecutionContextDropType* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<ExecutionContextDropType>(m_context.type);
  return S_OK;
}

HRESULT CExecutionContext::get_DroppedFiles(IFiles** pVal) {
  return HandOutDropped(pVal, exctFile, IID_IFiles, __LINE__, [&] { return CFilesScript::Create(m_context.ids); });
}

// Code 0 and code 1 both answer True, 2 answers False. This is wider than what Files follows: with
// code 0 a script reads True here, yet Files does not descend.
HRESULT CExecutionContext::get_Recursive(VARIANT_BOOL* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  // Only an explicit "none" says no: a record that never had a code says yes.
  *pVal = m_context.recursive != 2 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CExecutionContext::get_DroppedFolders(IRKFolders** pVal) {
  return HandOutDropped(pVal, exctFolder, IID_IRKFolders, __LINE__, [&] { return CFolders::Create(m_context.ids); });
}

HRESULT CExecutionContext::get_DroppedCategories(ICategories** pVal) {
  return HandOutDropped(pVal, exctCategory, IID_ICategories, __LINE__,
                        [&] { return CCategories::Create(m_context.ids); });
}

HRESULT CExecutionContext::get_DroppedCollections(ICollections** pVal) {
  return HandOutDropped(pVal, exctCollection, IID_ICollections, __LINE__, [&] {
    // The record keeps DWORD ids and the collection takes int, so the list is converted element by
    // element, in the same order.
    const std::vector<int> ids(m_context.ids.begin(), m_context.ids.end());
    return CCollectionsScript::Create(ids);
  });
}

HRESULT CExecutionContext::get_DroppedStrings(VARIANT* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  // Emptied before the type test, so a context of another type leaves an empty value and not the
  // caller's old one.
  pVal->Clear();
  if (m_context.type != exctHDROP) return E_INVALIDARG;
  return RKGuarded(kSource, __LINE__, [&]() -> HRESULT {
    if (m_context.strings.empty()) {
      // The kind of a string array, with no array behind it.
      pVal->vt = VT_ARRAY | VT_BSTR;
      pVal->parray = nullptr;
      return S_OK;
    }
    // The array has one dimension and starts at 0: three paths take the indexes 0 to 2, in the
    // record's order.
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(m_context.strings.size()));
    if (array == nullptr) return E_FAIL;
    VARIANT strings;
    // The array is filled in a local value and moved to the caller only when complete, so a
    // failure halfway leaves the result empty.
    strings.AttachArray(array);
    for (LONG i = 0; i < static_cast<LONG>(m_context.strings.size()); ++i) {
      const CString& path = m_context.strings[static_cast<size_t>(i)];
      BSTR text = SysAllocStringLen(path.GetString(), static_cast<UINT>(path.GetLength()));
      // SafeArrayPutElement stores its own copy of the string, so the text is freed after every
      // round, whether or not the put succeeded. SysFreeString accepts the null of a failed
      // allocation.
      const HRESULT put = text ? SafeArrayPutElement(array, &i, text) : E_OUTOFMEMORY;
      SysFreeString(text);
      // Running out of memory for a path is also reported as E_FAIL, like an array that cannot be
      // made.
      if (FAILED(put)) return E_FAIL;
    }
    *pVal = std::move(strings);
    return S_OK;
  });
}

// Unlike the Dropped members this has no type test: a folder record, which DroppedFiles refuses,
// is resolved to files here.
HRESULT CExecutionContext::Files(IFiles** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&]() -> HRESULT {
    // Flag 0: only the recursive code 1 follows sub-folders and sub-categories.
    std::vector<UINT> files;
    CRKIEManager::ResolveContextFiles(nullptr, m_context, files, 0);
    // The collection is built from the resolved list, not from the record's ids, which may be
    // those of folders or categories.
    CFilesScript* collection = CFilesScript::Create(files);
    if (collection == nullptr) return E_FAIL;
    return RKHandOut(collection, IID_IFiles, pVal);
  });
}
