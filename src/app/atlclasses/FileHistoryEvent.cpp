// CFileHistoryEvent (FileHistoryEvent.h): the members over the object's copy.
#include "src/app/atlclasses/FileHistoryEvent.h"

#include <new>

#include "engine/core/RKEngine5.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/dialogs/DlgHistoryEdit.h"

CFileHistoryEvent* CFileHistoryEvent::Create(const CRKFileHistoryEvent& event) {
  try {
    return new CFileHistoryEvent(event);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CString CFileHistoryEvent::TypeNameOf(const CRKFileHistoryEvent::SData& data) {
  if (data.type == CRKFileHistoryEvent::eUserDefined) return data.title;
  CString name;
  int image = 0;
  if (!CDlgHistoryEdit::GetEventName(data.type, name, image))
    CDlgHistoryEdit::GetEventName(CRKFileHistoryEvent::eUnknown, name, image);
  return name;
}

HRESULT CFileHistoryEvent::Text(TextOf text, BSTR* pVal) const {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    const CString shown = text(m_event.Data());
    *pVal = SysAllocStringLen(shown.GetString(), static_cast<UINT>(shown.GetLength()));
    return *pVal != nullptr ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT CFileHistoryEvent::FileOf(UINT fileId, IFile** pVal) const {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    if (fileId == 0) return S_OK;
    // An object that cannot be made is Nothing too.
    CFileScript* file = CFileScript::Create(fileId);
    if (file != nullptr) RKHandOut(file, IID_IFile, pVal);
    return S_OK;
  });
}

HRESULT CFileHistoryEvent::get_ID(LONGLONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = m_event.Data().rowid;
  return S_OK;
}

HRESULT CFileHistoryEvent::get_Type(FileHistoryEventType* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<FileHistoryEventType>(m_event.Data().type);
  return S_OK;
}

HRESULT CFileHistoryEvent::get_TypeName(BSTR* pVal) { return Text(&TypeNameOf, pVal); }

HRESULT CFileHistoryEvent::get_File(IFile** pVal) { return FileOf(m_event.Data().oid, pVal); }

HRESULT CFileHistoryEvent::get_Timestamp(DATE* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = m_event.Data().ts;
  return S_OK;
}

HRESULT CFileHistoryEvent::get_UserName(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    CRKEngine5::SUserInfo user;
    const CString name = engine != nullptr && engine->GetUser(m_event.Data().userid, user) ? user.name : CString();
    *pVal = SysAllocStringLen(name.GetString(), static_cast<UINT>(name.GetLength()));
    return *pVal != nullptr ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT CFileHistoryEvent::get_SecondaryFile(IFile** pVal) { return FileOf(m_event.Data().oid2, pVal); }

HRESULT CFileHistoryEvent::get_Title(BSTR* pVal) {
  return Text([](const CRKFileHistoryEvent::SData& data) { return data.title; }, pVal);
}

HRESULT CFileHistoryEvent::get_Text(BSTR* pVal) {
  return Text([](const CRKFileHistoryEvent::SData& data) { return data.tdata; }, pVal);
}
