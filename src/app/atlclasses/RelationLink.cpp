// CRelationLink and CRelationLinks (RelationLink.h): the copied records,
// their paths, files and definitions, the look-up by position and the enumerator.
#include "src/app/atlclasses/RelationLink.h"

#include <memory>
#include <new>

#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "src/app/atlclasses/FileScript.h"

namespace {

BSTR RelationLinkBstr(const CString& text) {
  return SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
}

// A new link object of the record as a dispatch value; E_OUTOFMEMORY when
// it cannot be made.
HRESULT RelationLinksHandOutItem(const SRelationLink& record, VARIANT* pItem) {
  CRelationLink* link = CRelationLink::Create(record);
  if (link == nullptr) return E_OUTOFMEMORY;
  return RKHandOutDispatch(link, pItem);
}

}  // namespace

CRelationLink* CRelationLink::Create(const SRelationLink& record) {
  try {
    return new CRelationLink(record);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT CRelationLink::get_FileName(BSTR* Name) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Name)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    *Name = RelationLinkBstr(m_record.Path);
    return S_OK;
  });
}

HRESULT CRelationLink::get_File(IFile** File) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(File)) return ReportInvalidArgument();
  *File = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    if (m_record.Oid == 0) return S_OK;
    CFileScript* file = CFileScript::Create(m_record.Oid);
    if (file != nullptr) RKHandOut(file, IID_IFile, File);
    return S_OK;
  });
}

HRESULT CRelationLink::get_RelationDefinitionName(BSTR* Name) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Name)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    CString name;
    std::shared_ptr<const SRelationDef> def;
    CRKEngine5* engine = RKGetEngine();
    if (engine != nullptr && engine->RelationManager().GetDef(m_record.Def, def) && def) name = def->Name;
    *Name = RelationLinkBstr(name);
    return S_OK;
  });
}

HRESULT CRelationLink::get_IsManual(VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = m_record.Manual ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

CRelationLinks* CRelationLinks::Create() {
  try {
    return new CRelationLinks();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool CRelationLinks::ReadVersionLinks(CRKEngine5& engine, UINT fileId, bool versions,
                                      std::vector<SRelationLink>& links) {
  CRKRelationManager& relations = engine.RelationManager();
  const bool read = versions ? relations.GetRelationInfo(fileId, links, false, eRelationVersion)
                             : relations.GetLinkMasters(fileId, links, 0, eRelationVersion);
  if (!read) return false;
  // The records name the file by id only: a script is given its path as it
  // is now, as a buddy file's.
  for (SRelationLink& link : links) {
    CRKURI location;
    if (link.Path.IsEmpty() && link.Oid != 0 && engine.GetFileURI(link.Oid, location) == rk::kEngineSuccess)
      link.Path = CString(location.WindowsPath().c_str());
  }
  return true;
}

HRESULT CRelationLinks::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<LONG>(m_records.size());
  return S_OK;
}

HRESULT CRelationLinks::Item(VARIANT Index, VARIANT* Item) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Item)) return ReportInvalidArgument();
  Item->AttachDispatch(nullptr);
  return RKGuarded(kSource, __LINE__, [&] {
    SRKItemIndex item;
    if (FAILED(RKReadItemIndex(Index, m_records.size(), false, item))) return E_INVALIDARG;
    const HRESULT hr = RelationLinksHandOutItem(m_records[item.position], Item);
    return hr == E_OUTOFMEMORY ? S_OK : hr;
  });
}

HRESULT CRelationLinks::__NewEnum(IUnknown** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // The enumerator owns its copies: the list may be gone before the loop ends.
    std::vector<VARIANT> items(m_records.size());
    for (size_t i = 0; i < m_records.size(); ++i) {
      const HRESULT hr = RelationLinksHandOutItem(m_records[i], &items[i]);
      // An object that could not be made ends the filling; the rest stay empty.
      if (hr == E_OUTOFMEMORY) break;
      if (FAILED(hr)) return E_FAIL;
    }
    return RKMakeEnumerator(std::move(items), pVal);
  });
}
