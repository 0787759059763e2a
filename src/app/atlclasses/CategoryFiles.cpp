// CCategory (Category.h): the files of the category, the assignments
// through the category task, the formula, the deletion of the children and
// the refresh of data-driven categories. The properties are in Category.cpp.
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Category.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/RKScriptTask.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksGroup.h"

namespace {

// What an assignment through the task answers when the task fails: the
// task tells success or failure only.
constexpr DWORD kCategoryFilesTaskFailed = 10503;

BSTR CategoryFilesBstr(const CString& text) {
  return SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
}

}  // namespace

HRESULT CCategory::FileIdOf(IFile* file, UINT& fileId) {
  CFileScript* object = nullptr;
  const HRESULT hr = RKGetScriptObject(file, IID_IFile, &object);
  if (FAILED(hr)) return hr;
  fileId = object->FileId();
  return S_OK;
}

HRESULT CCategory::FilesOf(IFiles* files, CFilesScript*& collection) {
  return RKGetScriptObject(files, IID_IFiles, &collection);
}

// ---- the two file sets

DWORD CCategory::DirectSet(CRKEngine5& engine, const CRKGroup5& record, CBitVector& files) const {
  return record.GetFiles(engine.Catalog(), files);
}

DWORD CCategory::ReferencedSet(CRKEngine5& engine, CRKGroup5& record, CBitVector& files) const {
  return record.Calculate(engine.Catalog(), files);
}

HRESULT CCategory::HandOutFiles(const CBitVector& files, IFiles** pFiles) {
  std::vector<UINT> ids;
  files.Convert(ids);
  CFilesScript* collection = CFilesScript::Create(ids);
  if (collection == nullptr || FAILED(RKHandOut(collection, IID_IFiles, pFiles))) return E_FAIL;
  return S_OK;
}

// The own files of an alias are its target's, and the engine answers for a
// missing target with the set empty: that answer is not looked at.
HRESULT CCategory::FileSetMember(IFiles** pFiles, int line, bool referenced) const {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pFiles)) return ReportInvalidArgument();
  return RKGuarded(kSource, line, [&] {
    CRKGroup5 record;
    const HRESULT hr = LoadGroup(record);
    if (FAILED(hr)) return hr;
    CRKEngine5& engine = *RKGetEngine();
    CBitVector files;
    if (referenced) {
      const DWORD result = ReferencedSet(engine, record, files);
      if (result != rk::kEngineSuccess) return EngineError(result);
    } else {
      DirectSet(engine, record, files);
    }
    return HandOutFiles(files, pFiles);
  });
}

HRESULT CCategory::FileTestMember(IFile* pFile, VARIANT_BOOL* pFound, int line, bool referenced) const {
  const CRKModuleState moduleState;
  if (pFile == nullptr || !RKIsWritableOut(pFound)) return ReportInvalidArgument();
  return RKGuarded(kSource, line, [&] {
    UINT fileId = 0;
    HRESULT hr = FileIdOf(pFile, fileId);
    if (FAILED(hr)) return hr;
    CRKGroup5 record;
    hr = LoadGroup(record);
    if (FAILED(hr)) return hr;
    CRKEngine5& engine = *RKGetEngine();
    CBitVector files;
    const DWORD result = referenced ? ReferencedSet(engine, record, files) : DirectSet(engine, record, files);
    if (result != rk::kEngineSuccess) return EngineError(result);
    *pFound = files.Test(fileId) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CCategory::Files(IFiles** pFiles) { return FileSetMember(pFiles, __LINE__, true); }

HRESULT CCategory::DirectFiles(IFiles** pFiles) { return FileSetMember(pFiles, __LINE__, false); }

HRESULT CCategory::HasFile(IFile* pFile, VARIANT_BOOL* pFound) { return FileTestMember(pFile, pFound, __LINE__, false); }

HRESULT CCategory::HasFileReference(IFile* pFile, VARIANT_BOOL* pResult) {
  return FileTestMember(pFile, pResult, __LINE__, true);
}

// ---- changes through the category task

void CCategory::WithTask(const std::function<void(CRKTaskGroup&)>& operation) {
  RKRunScriptTask<CRKTaskGroup>(operation);
}

template <typename Work>
HRESULT CCategory::Changing(const char16_t* tracked, EReadOnly form, int line, Work work) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, tracked, line, kSource);
  const HRESULT refused = RefuseReadOnly(form);
  if (FAILED(refused)) return refused;
  return RKGuarded(kSource, line, work);
}

// The task looks the category up itself: one that is gone fails there.
HRESULT CCategory::AssignFile(IFile* pFile) {
  const CRKModuleState moduleState;
  if (pFile == nullptr) return ReportInvalidArgument();
  return Changing(u"CCategory::AssignFile", EReadOnly::eRefusal45010, __LINE__, [&] {
    UINT fileId = 0;
    const HRESULT hr = FileIdOf(pFile, fileId);
    if (FAILED(hr)) return hr;
    bool done = false;
    WithTask([&](CRKTaskGroup& task) { done = task.Assign(m_id, std::vector<UINT>{fileId}); });
    return done ? S_OK : EngineError(kCategoryFilesTaskFailed);
  });
}

HRESULT CCategory::AssignFiles(IFiles* Files) {
  const CRKModuleState moduleState;
  if (Files == nullptr) return ReportInvalidArgument();
  return Changing(u"CCategory::AssignFiles", EReadOnly::eEngine10501, __LINE__, [&] {
    CFilesScript* collection = nullptr;
    const HRESULT hr = FilesOf(Files, collection);
    if (FAILED(hr)) return hr;
    bool done = false;
    WithTask([&](CRKTaskGroup& task) { done = task.Assign(m_id, collection->List()); });
    return done ? S_OK : EngineError(kCategoryFilesTaskFailed);
  });
}

// Whether the file was assigned is read before the task takes it out: the
// task's answer does not tell, and the caller is promised false only for a
// file that was not assigned.
HRESULT CCategory::UnassignFile(IFile* pFile, VARIANT_BOOL* pFound) {
  const CRKModuleState moduleState;
  if (pFile == nullptr || !RKIsWritableOut(pFound)) return ReportInvalidArgument();
  *pFound = VARIANT_FALSE;
  return Changing(u"CCategory::UnassignFile", EReadOnly::eRefusal45010, __LINE__, [&] {
    UINT fileId = 0;
    const HRESULT hr = FileIdOf(pFile, fileId);
    if (FAILED(hr)) return hr;
    CRKEngine5& engine = *RKGetEngine();
    CRKGroup5 record;
    CBitVector own;
    const bool assigned = engine.GetGroup(m_id, &record) == rk::kEngineSuccess &&
                          DirectSet(engine, record, own) == rk::kEngineSuccess && own.Test(fileId);
    bool done = false;
    WithTask([&](CRKTaskGroup& task) { done = task.UnAssign(m_id, std::vector<UINT>{fileId}); });
    if (!done) return EngineError(kCategoryFilesTaskFailed);
    *pFound = assigned ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CCategory::UnassignFiles(IFiles* Files) {
  const CRKModuleState moduleState;
  if (Files == nullptr) return ReportInvalidArgument();
  return Changing(u"CCategory::UnassignFiles", EReadOnly::eEngine10501, __LINE__, [&] {
    CFilesScript* collection = nullptr;
    const HRESULT hr = FilesOf(Files, collection);
    if (FAILED(hr)) return hr;
    bool done = false;
    WithTask([&](CRKTaskGroup& task) { done = task.UnAssign(m_id, collection->List()); });
    return done ? S_OK : EngineError(kCategoryFilesTaskFailed);
  });
}

HRESULT CCategory::UnassignAll() {
  const CRKModuleState moduleState;
  return Changing(u"CCategory::UnassignAll", EReadOnly::eEngine10501, __LINE__, [&] {
    CRKGroup5 record;
    const HRESULT hr = LoadGroup(record);
    if (FAILED(hr)) return hr;
    bool done = false;
    WithTask([&](CRKTaskGroup& task) { done = task.Empty(m_id); });
    return done ? S_OK : EngineError(kCategoryFilesTaskFailed);
  });
}

// A category without children has nothing to delete: the task, which
// calls an empty list a failure, is not asked.
HRESULT CCategory::DeleteChildren() {
  const CRKModuleState moduleState;
  return Changing(u"CCategory::DeleteChildren", EReadOnly::eEngine10501, __LINE__, [&] {
    CRKGroup5 record;
    const HRESULT hr = LoadGroup(record);
    if (FAILED(hr)) return hr;
    if (record.Children().empty()) return S_OK;
    DWORD result = rk::kEngineFailed;
    WithTask([&](CRKTaskGroup& task) { result = task.RemoveGroups(record.Children()); });
    return result == rk::kEngineSuccess ? S_OK : EngineError(result);
  });
}

// ---- the formula

HRESULT CCategory::get_Formula(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    CRKGroup5 record;
    const HRESULT hr = LoadGroup(record);
    if (FAILED(hr)) return hr;
    *pVal = CategoryFilesBstr(record.Expression(RKGetEngine()->Catalog()));
    return S_OK;
  });
}

// The message is written on both outcomes, so a call without a place for
// it is refused before anything changes. A formula that does not parse is
// not stored: the one stored before stays.
HRESULT CCategory::SetFormula(BSTR Expression, BSTR* ErrorMessage, VARIANT_BOOL* Success) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CCategory::SetFormula", __LINE__, kSource);
  if (Expression == nullptr || !RKIsWritableOut(ErrorMessage) || !RKIsWritableOut(Success))
    return ReportInvalidArgument();
  *ErrorMessage = nullptr;
  *Success = VARIANT_FALSE;
  const HRESULT refused = RefuseReadOnly(EReadOnly::eRefusal45010);
  if (FAILED(refused)) return refused;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKGroup5 record;
    const HRESULT hr = LoadGroup(record);
    if (FAILED(hr)) return hr;
    CRKEngine5& engine = *RKGetEngine();
    const CString text(Expression, static_cast<int>(SysStringLen(Expression)));
    const CRKGroupParser::SError parsed = record.SetExpression(engine.Catalog(), text);
    if (parsed.Code != static_cast<int>(rk::kEngineSuccess)) {
      CString message;
      message.Format(u"'%s' at position %lu",
                     CRKResManager::Instance()->GetErrorMessage(static_cast<DWORD>(parsed.Code)).GetString(),
                     static_cast<ULONG>(parsed.Position < 0 ? 0 : parsed.Position));
      *ErrorMessage = CategoryFilesBstr(message);
      return S_OK;
    }
    *Success = VARIANT_TRUE;
    *ErrorMessage = CategoryFilesBstr(CString());
    // The category-changed event the store raises reaches scripts once the
    // database events are bridged.
    return Store(engine, record, rkcufExpression);
  });
}

// ---- data-driven categories

// Only a data-driven root and the keywords root are recalculated; the
// task's answer is not looked at.
HRESULT CCategory::Refresh() {
  const CRKModuleState moduleState;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKGroup5 record;
    const HRESULT hr = LoadGroup(record);
    if (FAILED(hr)) return hr;
    if (!record.IsDDRoot() && !record.IsKeywordRoot()) return S_OK;
    WithTask([&](CRKTaskGroup& task) { task.RefreshDD(m_id, nullptr); });
    return S_OK;
  });
}

HRESULT CCategory::RefreshAll() {
  const CRKModuleState moduleState;
  return RKGuarded(kSource, __LINE__, [] {
    RefreshPendingDataDriven();
    return S_OK;
  });
}

void CCategory::RefreshPendingDataDriven() {
  CRKEngine5* engine = RKGetEngine();
  VXDataGrouperManager* grouper = engine ? engine->DataGrouperManager() : nullptr;
  std::vector<UINT> pending;
  if (grouper == nullptr || !grouper->GetGroups(pending, true, false) || pending.empty()) return;
  WithTask([&](CRKTaskGroup& task) { task.RefreshDD(pending, nullptr); });
}
