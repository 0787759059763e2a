// CBuddyFile and CBuddyFiles (BuddyFile.h): the copied records, their
// paths and files, the look-up by position and the enumerator.
#include "src/app/atlclasses/BuddyFile.h"

#include <new>

#include "engine/core/RKURI.h"
#include "src/app/atlclasses/FileScript.h"

namespace {

// A new BuddyFile object of the record as a dispatch value; E_OUTOFMEMORY
// when it cannot be made.
HRESULT BuddyFilesHandOutItem(const SBuddy& record, VARIANT* pItem) {
  CBuddyFile* buddy = CBuddyFile::Create(record);
  if (buddy == nullptr) return E_OUTOFMEMORY;
  return RKHandOutDispatch(buddy, pItem);
}

}  // namespace

CBuddyFile* CBuddyFile::Create(const SBuddy& record) {
  try {
    return new CBuddyFile(record);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT CBuddyFile::get_FileName(BSTR* Name) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Name)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    const std::u16string path = m_record.Location.WindowsPath();
    *Name = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
    return S_OK;
  });
}

HRESULT CBuddyFile::get_File(IFile** File) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(File)) return ReportInvalidArgument();
  *File = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // A sidecar outside the database has no File object.
    if (m_record.Oid == 0) return S_OK;
    CFileScript* file = CFileScript::Create(m_record.Oid);
    if (file != nullptr) RKHandOut(file, IID_IFile, File);
    return S_OK;
  });
}

CBuddyFiles* CBuddyFiles::Create() {
  try {
    return new CBuddyFiles();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT CBuddyFiles::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<LONG>(m_records.size());
  return S_OK;
}

HRESULT CBuddyFiles::Item(VARIANT Index, VARIANT* Item) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Item)) return ReportInvalidArgument();
  Item->AttachDispatch(nullptr);
  return RKGuarded(kSource, __LINE__, [&] {
    SRKItemIndex item;
    if (FAILED(RKReadItemIndex(Index, m_records.size(), false, item))) return E_INVALIDARG;
    const HRESULT hr = BuddyFilesHandOutItem(m_records[item.position], Item);
    return hr == E_OUTOFMEMORY ? S_OK : hr;
  });
}

HRESULT CBuddyFiles::__NewEnum(IUnknown** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // The enumerator owns its copies: the list may be gone before the loop ends.
    std::vector<VARIANT> items(m_records.size());
    for (size_t i = 0; i < m_records.size(); ++i) {
      const HRESULT hr = BuddyFilesHandOutItem(m_records[i], &items[i]);
      // An object that could not be made ends the filling; the rest stay empty.
      if (hr == E_OUTOFMEMORY) break;
      if (FAILED(hr)) return E_FAIL;
    }
    return RKMakeEnumerator(std::move(items), pVal);
  });
}
