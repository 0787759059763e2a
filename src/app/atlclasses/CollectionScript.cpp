// CCollectionScript (CollectionScript.h): the collection's facts from the
// collection manager and the changes of its files through the collection task.
#include "src/app/atlclasses/CollectionScript.h"

#include <new>

#include "base/TZLLogfile.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/RKScriptTask.h"
#include "src/app/tasks/RKTasksCollection.h"

namespace {

// Codes 45012 and 45013 are raised with ReportRefusal by the members themselves, after asking the
// manager. 10503 below is turned into text by RKEngineErrorText, because the task gives no code of
// its own.
constexpr DWORD kCollectionUnknown = 45012;
constexpr DWORD kCollectionNotMutable = 45013;
// The task tells success or failure only.
constexpr DWORD kCollectionTaskFailed = 10503;

// The length is passed explicitly, so a null character inside the text does not cut it short, and
// an empty text becomes a zero-length string rather than a null one. The caller owns the result.
BSTR CollectionScriptBstr(const CString& text) {
  return SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
}

// The manager of the application's engine; null without an engine.
CRKCollectionManager* CollectionScriptManager() {
  // Fetched anew by the members on each call and not kept in the object, which holds nothing but
  // the id.
  CRKEngine5* engine = RKGetEngine();
  return engine ? &engine->CollectionManager() : nullptr;
}

}  // namespace

CCollectionScript* CCollectionScript::Create(int id) {
  try {
    // The id is not checked here: an object for an unknown id is made all the same, and its
    // members report the unknown collection when they are called.
    return new CCollectionScript(id);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT CCollectionScript::HandOut(int id, ICollection** ppCollection) {
  CCollectionScript* collection = Create(id);
  if (collection == nullptr || FAILED(RKHandOut(collection, IID_ICollection, ppCollection))) return E_FAIL;
  return S_OK;
}

// Manager is filled in even when the check fails, so callers use it only after S_OK. A missing
// engine counts as an unknown collection. The order of the two refusals matters: an unknown id
// answers 45012 even with needMutable, and 45013 means that the collection exists.
HRESULT CCollectionScript::CheckCollection(CRKCollectionManager*& manager, bool needMutable, bool& isMutable) const {
  isMutable = false;
  manager = CollectionScriptManager();
  // The look-up recalculates a stale collection; the flag is read after it.
  if (manager == nullptr || manager->GetCollection(m_id, false) == nullptr) return ReportRefusal(kCollectionUnknown);
  isMutable = manager->CollectionMutable(m_id);
  if (needMutable && !isMutable) return ReportRefusal(kCollectionNotMutable);
  return S_OK;
}

HRESULT CCollectionScript::get_ID(INT* ID) {
  const CRKModuleState moduleState;
  // Answered from the object alone, so it succeeds even when the collection is gone or no engine
  // exists.
  if (!RKIsWritableOut(ID)) return ReportInvalidArgument();
  *ID = m_id;
  return S_OK;
}

HRESULT CCollectionScript::get_Name(BSTR* Name) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Name)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    CRKCollectionManager* manager = CollectionScriptManager();
    // A missing manager is folded into the empty name, so both cases end in the same E_FAIL below.
    const CString name = manager ? manager->GetCollectionName(m_id, false) : CString();
    // The manager answers an unknown id with the empty name.
    if (name.IsEmpty()) return E_FAIL;
    *Name = CollectionScriptBstr(name);
    return S_OK;
  });
}

HRESULT CCollectionScript::get_QualifiedName(BSTR* Name) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Name)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    CRKCollectionManager* manager = CollectionScriptManager();
    // The names along the path are joined with a single backslash; the second one in the literal
    // is the escape.
    const CString name = manager ? manager->GetCollectionQualifiedName(m_id, CString(u"\\")) : CString();
    if (name.IsEmpty()) return E_FAIL;
    *Name = CollectionScriptBstr(name);
    return S_OK;
  });
}

HRESULT CCollectionScript::Files(IFiles** pFiles) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pFiles)) return ReportInvalidArgument();
  *pFiles = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKCollectionManager* manager = CollectionScriptManager();
    std::vector<UINT> ids;
    // One call both recognises the collection and lists its files, so CheckCollection is not
    // needed. Whether the files can be changed is not asked: a fixed collection can be listed,
    // although Contains refuses it.
    if (manager == nullptr || !manager->GetCollectionOids(m_id, ids, false)) return ReportRefusal(kCollectionUnknown);
    CFilesScript* files = CFilesScript::Create(ids);
    if (files == nullptr || FAILED(RKHandOut(files, IID_IFiles, pFiles))) return E_FAIL;
    return S_OK;
  });
}

HRESULT CCollectionScript::Contains(IFile* File, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (File == nullptr || !RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKCollectionManager* manager = CollectionScriptManager();
    if (manager == nullptr) return ReportRefusal(kCollectionUnknown);
    // The file is looked for first, so that the collection is looked up
    // once; its refusals still come before a File that is not ours.
    CFileScript* file = nullptr;
    // A failure is kept in found and not returned yet. With a foreign File, id 0 is passed on, and
    // the answer serves only for the two refusals: an unknown collection gives 45012, a changeable
    // one gives the failure in found, and Result stays false.
    const HRESULT found = RKGetScriptObject(File, IID_IFile, &file);
    using EMembership = CRKCollectionManager::EFileMembership;
    const EMembership membership = manager->FileMembership(m_id, file != nullptr ? file->FileId() : 0);
    if (membership == EMembership::eUnknown) return ReportRefusal(kCollectionUnknown);
    if (membership == EMembership::eNotMutable) return ReportRefusal(kCollectionNotMutable);
    if (FAILED(found)) return found;
    *Result = membership == EMembership::eIn ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CCollectionScript::get_Mutable(VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKCollectionManager* manager = nullptr;
    bool isMutable = false;
    // Called without needMutable, since a collection that cannot be changed is an answer here,
    // VARIANT_FALSE with S_OK, and not the error 45013.
    const HRESULT checked = CheckCollection(manager, false, isMutable);
    if (FAILED(checked)) return checked;
    *Result = isMutable ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

// The flag single must agree with the interface the caller passes as argument, because it decides
// whether IFile or IFiles is asked for. Refusals come in a fixed order: the database, the
// collection, then the argument. A foreign File for an unchangeable collection therefore answers
// 45013.
HRESULT CCollectionScript::ChangeFiles(const char16_t* tracked, int line, bool add, IUnknown* argument, bool single) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, tracked, line, kSource);
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, line, [&] {
    CRKCollectionManager* manager = nullptr;
    bool isMutable = false;
    const HRESULT checked = CheckCollection(manager, true, isMutable);
    if (FAILED(checked)) return checked;
    // The ids are gathered into this call's own vector before the task starts, so a later change
    // to the Files object does not reach the operation. An empty list is not short-cut; the task
    // decides what it answers.
    std::vector<UINT> ids;
    if (single) {
      CFileScript* file = nullptr;
      const HRESULT hr = RKGetScriptObject(argument, IID_IFile, &file);
      if (FAILED(hr)) return hr;
      ids.push_back(file->FileId());
    } else {
      CFilesScript* files = nullptr;
      const HRESULT hr = RKGetScriptObject(argument, IID_IFiles, &files);
      if (FAILED(hr)) return hr;
      ids = files->List();
    }
    // The lambda holds ids and add by reference, which works because the call returns the
    // operation's answer and so has finished with them by then.
    const bool done = RKRunScriptTask<CRKTaskCollection>(
        [&](CRKTaskCollection& task) { return add ? task.AddFiles(m_id, ids) : task.RemoveFiles(m_id, ids); });
    return done ? S_OK : ReportEngineError(RKEngineErrorText(kCollectionTaskFailed));
  });
}

HRESULT CCollectionScript::AddFile(IFile* File) {
  const CRKModuleState moduleState;
  if (File == nullptr) return ReportInvalidArgument();
  // The line number is taken here so that the log and the guard name this member and not the
  // shared frame. Null was refused above, before the database is looked at, so it is an invalid
  // argument even when the database is read-only.
  return ChangeFiles(u"CCollectionScript::AddFile", __LINE__, true, File, true);
}

HRESULT CCollectionScript::AddFiles(IFiles* Files) {
  const CRKModuleState moduleState;
  if (Files == nullptr) return ReportInvalidArgument();
  return ChangeFiles(u"CCollectionScript::AddFiles", __LINE__, true, Files, false);
}

HRESULT CCollectionScript::RemoveFile(IFile* File) {
  const CRKModuleState moduleState;
  if (File == nullptr) return ReportInvalidArgument();
  return ChangeFiles(u"CCollectionScript::RemoveFile", __LINE__, false, File, true);
}

HRESULT CCollectionScript::RemoveFiles(IFiles* Files) {
  const CRKModuleState moduleState;
  if (Files == nullptr) return ReportInvalidArgument();
  // The two flags select the case: add false leads to the task's RemoveFiles, and single false
  // reads the argument as a Files collection.
  return ChangeFiles(u"CCollectionScript::RemoveFiles", __LINE__, false, Files, false);
}
