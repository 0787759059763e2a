// CRKStack (RKStack.h): the stack's facts from the relation manager, the
// changes of its files through the relations task.
#include "src/app/atlclasses/RKStack.h"

#include <new>

#include "base/TZLLogfile.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/RKScriptTask.h"
#include "src/app/tasks/RKTasksRelations.h"

namespace {

// The task tells success or failure only.
constexpr DWORD kStackTaskFailed = 10002;
constexpr auto kRegularStack = eRelationStack;

// The relation manager of the application's engine; null without an engine.
CRKRelationManager* StackRelations() {
  // Fetched anew at each call and not kept in the stack object, so the members below must test the
  // result for null each time.
  CRKEngine5* engine = RKGetEngine();
  return engine ? &engine->RelationManager() : nullptr;
}

}  // namespace

// Makes the object without a stack: its id stays 0 until the maker calls SetStackId. A null
// ppStack is answered with E_POINTER before anything is allocated.
HRESULT CRKStack::Create(CRKStack** ppStack) {
  if (ppStack == nullptr) return E_POINTER;
  try {
    *ppStack = new CRKStack();
    return S_OK;
  } catch (const std::bad_alloc&) {
    *ppStack = nullptr;
    return E_OUTOFMEMORY;
  }
}

HRESULT CRKStack::get_Top(IFile** Top) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Top)) return ReportInvalidArgument();
  *Top = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKRelationManager* relations = StackRelations();
    UINT top = 0;
    // An id of 0 means no top file even when the manager reports success. All three cases return
    // S_OK with the null stored above.
    if (relations == nullptr || !relations->StackGetTop(m_stackId, top) || top == 0) return S_OK;
    CFileScript* file = CFileScript::Create(top);
    if (file != nullptr) RKHandOut(file, IID_IFile, Top);
    return S_OK;
  });
}

HRESULT CRKStack::Files(IFiles** File) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(File)) return ReportInvalidArgument();
  *File = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKRelationManager* relations = StackRelations();
    std::vector<UINT> ids;
    // Without an engine, or when the manager cannot list the elements, the script gets Nothing and
    // S_OK.
    if (relations == nullptr || !relations->StackGetElements(m_stackId, ids)) return S_OK;
    CFilesScript* files = CFilesScript::Create(ids);
    // Stricter than get_Top: once the ids are known, a list object that cannot be made or handed
    // out is an error, not Nothing.
    if (files == nullptr || FAILED(RKHandOut(files, IID_IFiles, File))) return E_FAIL;
    return S_OK;
  });
}

HRESULT CRKStack::get_Expanded(VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKRelationManager* relations = StackRelations();
    // The answer was preset to False, so a missing engine reads as a collapsed stack.
    if (relations != nullptr && relations->StackIsExpanded(m_stackId, kRegularStack)) *Result = VARIANT_TRUE;
    return S_OK;
  });
}

// A stack without a colour stores none, which the manager reads as 0.
HRESULT CRKStack::GetColor(ULONG* Color, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  // The colour is written as well as the answer: both are checked.
  if (!RKIsWritableOut(Result) || !RKIsWritableOut(Color)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  *Color = 0;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKRelationManager* relations = StackRelations();
    ULONG color = 0;
    bool found = false;
    if (relations == nullptr || !relations->StackGetColor(m_stackId, kRegularStack, color, found)) return S_OK;
    // Both tests count: a colour found with the value 0 still answers False and 0, while a found
    // 255 answers True and 255.
    if (found && color != 0) {
      *Result = VARIANT_TRUE;
      *Color = color;
    }
    return S_OK;
  });
}

// The tracker comes first, so a refused call is tracked too, and it lives until the work has
// returned. The read-only test precedes the work, so no argument is unpacked and no task started
// on a refused database. Callers pass their own name and line, which makes the log point at the
// member and not at this frame. Null arguments are rejected before this is reached, so they are
// reported as invalid even when the database is read-only.
template <typename Work>
HRESULT CRKStack::Changing(const char16_t* tracked, int line, Work work) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, tracked, line, kSource);
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, line, work);
}

// Unpacks one File or a whole Files object, as single tells, so that both kinds end in the same id
// list for WithTask. The previous content of ids is replaced on success and untouched on failure.
HRESULT CRKStack::IdsOf(IUnknown* argument, bool single, std::vector<UINT>& ids) {
  if (single) {
    CFileScript* file = nullptr;
    const HRESULT hr = RKGetScriptObject(argument, IID_IFile, &file);
    if (FAILED(hr)) return hr;
    ids.assign(1, file->FileId());
    return S_OK;
  }
  CFilesScript* files = nullptr;
  const HRESULT hr = RKGetScriptObject(argument, IID_IFiles, &files);
  if (FAILED(hr)) return hr;
  ids = files->List();
  return S_OK;
}

// The operation is a plain function pointer, so the lambdas given to it can capture nothing; the
// stack id and the file ids reach them as parameters. The task's bool is all that comes back,
// hence the one fixed error for every failed operation.
HRESULT CRKStack::WithTask(bool (*operation)(CRKTaskRelations&, UINT, const std::vector<UINT>&),
                           const std::vector<UINT>& ids) {
  const bool done = RKRunScriptTask<CRKTaskRelations>(
      [&](CRKTaskRelations& task) { return operation(task, m_stackId, ids); }, nullptr);
  return done ? S_OK : ReportEngineError(RKEngineErrorText(kStackTaskFailed));
}

// The file's own stack takes it as its top: the task finds the stack by the file.
HRESULT CRKStack::put_Top(IFile* newVal) {
  const CRKModuleState moduleState;
  if (newVal == nullptr) return ReportInvalidArgument();
  return Changing(u"CRKStack::put_Top", __LINE__, [&] {
    std::vector<UINT> ids;
    const HRESULT hr = IdsOf(newVal, true, ids);
    if (FAILED(hr)) return hr;
    return WithTask([](CRKTaskRelations& task, UINT, const std::vector<UINT>& files) {
      // IdsOf with single set to true yields exactly one id, so front() has an element to return.
      return task.StackSetTop(files.front());
    }, ids);
  });
}

HRESULT CRKStack::AddFile(IFile* File) {
  const CRKModuleState moduleState;
  if (File == nullptr) return ReportInvalidArgument();
  return Changing(u"CRKStack::AddFile", __LINE__, [&] {
    std::vector<UINT> ids;
    const HRESULT hr = IdsOf(File, true, ids);
    if (FAILED(hr)) return hr;
    return WithTask([](CRKTaskRelations& task, UINT stack, const std::vector<UINT>& files) {
      // The same task operation as in AddFiles, here with a list of one.
      return task.StackAddFiles(stack, files);
    }, ids);
  });
}

HRESULT CRKStack::AddFiles(IFiles* File) {
  const CRKModuleState moduleState;
  if (File == nullptr) return ReportInvalidArgument();
  return Changing(u"CRKStack::AddFiles", __LINE__, [&] {
    std::vector<UINT> ids;
    // An empty Files object is no error here: the empty id list still goes to the task.
    const HRESULT hr = IdsOf(File, false, ids);
    if (FAILED(hr)) return hr;
    return WithTask([](CRKTaskRelations& task, UINT stack, const std::vector<UINT>& files) {
      return task.StackAddFiles(stack, files);
    }, ids);
  });
}

// The files leave whatever stack holds them, this one or another.
HRESULT CRKStack::RemoveFile(IFile* File) {
  const CRKModuleState moduleState;
  if (File == nullptr) return ReportInvalidArgument();
  return Changing(u"CRKStack::RemoveFile", __LINE__, [&] {
    std::vector<UINT> ids;
    const HRESULT hr = IdsOf(File, true, ids);
    if (FAILED(hr)) return hr;
    // The stack parameter is unnamed because it is not used: m_stackId has no influence on which
    // files are unstacked. Calling this on one stack with a file of another takes that file out of
    // the other.
    return WithTask([](CRKTaskRelations& task, UINT, const std::vector<UINT>& files) {
      return task.UnstackFiles(files, nullptr);
    }, ids);
  });
}

HRESULT CRKStack::RemoveFiles(IFiles* File) {
  const CRKModuleState moduleState;
  if (File == nullptr) return ReportInvalidArgument();
  return Changing(u"CRKStack::RemoveFiles", __LINE__, [&] {
    std::vector<UINT> ids;
    const HRESULT hr = IdsOf(File, false, ids);
    if (FAILED(hr)) return hr;
    // As in RemoveFile, the handle's own stack id is ignored, so one call can take files out of
    // several stacks.
    return WithTask([](CRKTaskRelations& task, UINT, const std::vector<UINT>& files) {
      return task.UnstackFiles(files, nullptr);
    }, ids);
  });
}

// Goes straight to the relation manager without a task, but still through Changing, so a read-only
// database refuses even this change of state. Anything other than VARIANT_FALSE expands: 1 works
// as well as VARIANT_TRUE, which is -1.
HRESULT CRKStack::put_Expanded(VARIANT_BOOL newVal) {
  const CRKModuleState moduleState;
  return Changing(u"CRKStack::put_Expanded", __LINE__, [&] {
    if (CRKRelationManager* relations = StackRelations())
      relations->StackExpand(m_stackId, kRegularStack, newVal != VARIANT_FALSE);
    return S_OK;
  });
}

HRESULT CRKStack::SetColor(ULONG NewColor) {
  const CRKModuleState moduleState;
  return Changing(u"CRKStack::SetColor", __LINE__, [&] {
    // The value is passed on unchecked. After storing 0, GetColor answers False, the same as for a
    // stack without a colour.
    if (CRKRelationManager* relations = StackRelations()) relations->StackSetColor(m_stackId, kRegularStack, NewColor);
    return S_OK;
  });
}

HRESULT CRKStack::RemoveColor() {
  const CRKModuleState moduleState;
  return Changing(u"CRKStack::RemoveColor", __LINE__, [&] {
    // Without an engine nothing is removed and the script still gets S_OK, as in the other two
    // members that write through the manager.
    if (CRKRelationManager* relations = StackRelations()) relations->StackRemoveColor(m_stackId, kRegularStack);
    return S_OK;
  });
}
