// CRKQueryResult, CRKQueryResultGroup and CRKQueryResultItem
// (RKQueryResult.h): the copied result set, its groups by position and
// their entries, the files they name.
#include "src/app/atlclasses/RKQueryResult.h"

#include <iterator>
#include <new>

#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"

namespace {

// A new object made by the maker, as a dispatch value; E_OUTOFMEMORY when
// it cannot be made.
template <class T>
HRESULT QueryResultHandOut(T* object, VARIANT* pItem) {
  if (object == nullptr) return E_OUTOFMEMORY;
  return RKHandOutDispatch(object, pItem);
}

// A File object of the id into the out pointer; Nothing for id 0. False
// only when the object could not be made.
bool QueryResultFile(UINT fileId, IFile** ppFile) {
  if (fileId == 0) return true;
  CFileScript* file = CFileScript::Create(fileId);
  if (file == nullptr) return false;
  return SUCCEEDED(RKHandOut(file, IID_IFile, ppFile));
}

// The enumerator over one new object per position, as the makers give
// them: an object that cannot be made ends the filling, the rest stay
// empty; one that does not answer as a dispatch object fails the call.
template <typename Make>
HRESULT QueryResultEnumerator(size_t count, Make make, IUnknown** pVal) {
  std::vector<VARIANT> items(count);
  for (size_t i = 0; i < count; ++i) {
    const HRESULT hr = QueryResultHandOut(make(i), &items[i]);
    if (hr == E_OUTOFMEMORY) break;
    if (FAILED(hr)) return E_FAIL;
  }
  return RKMakeEnumerator(std::move(items), pVal);
}

}  // namespace

HRESULT RKQueryResultPosition(VARIANT* index, size_t count, size_t& position) {
  if (index == nullptr || FAILED(VariantChangeType(index, index, 0, VT_I4))) return E_INVALIDARG;
  if (index->lVal < 1 || static_cast<size_t>(index->lVal) > count) return E_INVALIDARG;
  position = static_cast<size_t>(index->lVal) - 1;
  return S_OK;
}

// ---- the item

CRKQueryResultItem* CRKQueryResultItem::Create(const SEntry& entry) {
  try {
    return new CRKQueryResultItem(entry);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT CRKQueryResultItem::get_File(IFile** File) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(File)) return ReportInvalidArgument();
  *File = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // A File object that cannot be made is Nothing, not a failure.
    QueryResultFile(m_entry.FileId, File);
    return S_OK;
  });
}

HRESULT CRKQueryResultItem::get_Similarity(double* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = m_entry.Score;
  return S_OK;
}

// ---- the group

CRKQueryResultGroup* CRKQueryResultGroup::Create(UINT original, const EntryList& entries) {
  try {
    return new CRKQueryResultGroup(original, entries);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT CRKQueryResultGroup::get_Original(IFile** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] { return QueryResultFile(m_original, pVal) ? S_OK : E_FAIL; });
}

HRESULT CRKQueryResultGroup::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<LONG>(m_entries.size());
  return S_OK;
}

HRESULT CRKQueryResultGroup::get_Files(IFiles** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<UINT> ids;
    ids.reserve(m_entries.size());
    for (const CRKQueryBase::SResultEntry& entry : m_entries) ids.push_back(entry.FileId);
    CFilesScript* files = CFilesScript::Create(ids);
    if (files == nullptr) return E_FAIL;
    return RKHandOut(files, IID_IFiles, pVal);
  });
}

HRESULT CRKQueryResultGroup::Item(VARIANT* Index, VARIANT* Item) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Item)) return ReportInvalidArgument();
  Item->AttachDispatch(nullptr);
  return RKGuarded(kSource, __LINE__, [&] {
    size_t position = 0;
    if (FAILED(RKQueryResultPosition(Index, m_entries.size(), position))) return E_INVALIDARG;
    const HRESULT hr = QueryResultHandOut(CRKQueryResultItem::Create(m_entries[position]), Item);
    return hr == E_OUTOFMEMORY ? S_OK : hr;
  });
}

HRESULT CRKQueryResultGroup::__NewEnum(IUnknown** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    return QueryResultEnumerator(
        m_entries.size(), [&](size_t i) { return CRKQueryResultItem::Create(m_entries[i]); }, pVal);
  });
}

// ---- the result

CRKQueryResult* CRKQueryResult::Create(const CResultSet& result, DWORD kind) {
  try {
    return new CRKQueryResult(result, kind);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT CRKQueryResult::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<LONG>(m_result.Entries().size());
  return S_OK;
}

HRESULT CRKQueryResult::Item(VARIANT* Index, VARIANT* Item) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Item)) return ReportInvalidArgument();
  Item->AttachDispatch(nullptr);
  return RKGuarded(kSource, __LINE__, [&] {
    const CResultSet::EntryMap& groups = m_result.Entries();
    size_t position = 0;
    if (FAILED(RKQueryResultPosition(Index, groups.size(), position))) return E_INVALIDARG;
    // The map keeps the groups in ascending order of their originals.
    const auto group = std::next(groups.begin(), static_cast<std::ptrdiff_t>(position));
    const HRESULT hr = QueryResultHandOut(CRKQueryResultGroup::Create(group->first, group->second), Item);
    return hr == E_OUTOFMEMORY ? S_OK : hr;
  });
}

HRESULT CRKQueryResult::__NewEnum(IUnknown** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    const CResultSet::EntryMap& groups = m_result.Entries();
    auto group = groups.begin();
    return QueryResultEnumerator(
        groups.size(),
        [&](size_t) {
          CRKQueryResultGroup* made = CRKQueryResultGroup::Create(group->first, group->second);
          ++group;
          return made;
        },
        pVal);
  });
}
