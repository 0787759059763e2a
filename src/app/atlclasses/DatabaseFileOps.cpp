// CDatabase (Database.h): the members that change files: delete, remove
// from the database, copy, move and rename through the file task, stacks
// made and dissolved through the relations task, and the rescans. The
// database itself and its look-ups are in Database.cpp, the folder members
// in DatabaseFolders.cpp.
//
// Every task runs through RKRunScriptTask: non-interactive, no question
// asked (deletions are not confirmed), off the undo list.
//
// Error rule: a tested argument that is null is the argument error; a
// closed or read-only database is refused with [45010] before anything is
// looked at; an argument that is not one of our objects is E_POINTER without
// error information. A failing task gives "[code] 'text'" and E_FAIL: the
// text of the code itself for most members ("own"), the text of the code
// minus 10000 for CopyFilesToNamedFolder and the rescans ("shifted"). A
// rescan that fails is reported: a rescan never queued must not read as done.
// A named target that is not a full path (a null one is empty) is refused
// as the task's failure, 10002, before anything moves.
#include <string_view>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/atlclasses/RKScriptHelper.h"
#include "src/app/atlclasses/RKScriptTask.h"
#include "src/app/atlclasses/RKStack.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/tasks/RKTasksFolder.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "src/app/tasks/RKTasksRelations.h"

namespace {

// What a task that answers only true or false failed with.
constexpr DWORD kFileOpsTaskFailed = rk::kEngineUnexpected;
// The stack a member looked for is not there.
constexpr DWORD kFileOpsNoStack = 45012;
// The update queue's work of re-creating cache images, and its data words.
constexpr DWORD kFileOpsCacheImages = 24, kFileOpsCacheImagesJpeg = 56;
// Reread the metadata, replacing what is stored; checksums with the attributes.
constexpr DWORD kFileOpsImportReplace = 1;
constexpr DWORD kFileOpsAttributesChecksum = 1;

// Which resource text names a task's code (Error rule).
enum class FileOpsText { kOwn, kShifted };

HRESULT FileOpsReportCode(DWORD code, FileOpsText text, REFIID iid = IID_IDatabase) {
  if (text == FileOpsText::kOwn) return RKReportRefusal(CLSID_Database, iid, code);
  return RKReportEngineError(CLSID_Database, iid, RKEngineErrorText(code));
}

HRESULT FileOpsResult(DWORD code, FileOpsText text) {
  return code == rk::kEngineSuccess ? S_OK : FileOpsReportCode(code, text);
}

// The frame of a changing member: the method tracker, the module state,
// the argument test, the read-only refusal, then the work guarded.
template <typename Work>
HRESULT FileOpsChanging(const char16_t* tracked, int line, bool argumentsValid, Work&& work) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, tracked, line, CDatabase::kSource);
  const CRKModuleState moduleState;
  if (!argumentsValid) return RKReportInvalidArgument(CLSID_Database, IID_IDatabase);
  if (RKIsDatabaseReadOnly()) return RKReportReadOnly(CLSID_Database, IID_IDatabase);
  return RKGuarded(CDatabase::kSource, line, std::forward<Work>(work));
}

HRESULT FileOpsIdsOf(IFile* file, std::vector<UINT>& ids) {
  CFileScript* object = nullptr;
  const HRESULT hr = RKGetScriptObject(file, IID_IFile, &object);
  if (SUCCEEDED(hr)) ids = {object->FileId()};
  return hr;
}

HRESULT FileOpsIdsOf(IFiles* files, std::vector<UINT>& ids) {
  CFilesScript* object = nullptr;
  const HRESULT hr = RKGetScriptObject(files, IID_IFiles, &object);
  if (SUCCEEDED(hr)) ids = object->List();
  return hr;
}

HRESULT FileOpsFolderOf(IRKFolder* folder, UINT& folderId) {
  CFolder* object = nullptr;
  const HRESULT hr = RKGetScriptObject(folder, IID_IRKFolder, &object);
  if (SUCCEEDED(hr)) folderId = object->FolderId();
  return hr;
}

CString FileOpsString(BSTR text) { return text ? CString(std::u16string_view(text, SysStringLen(text))) : CString(); }

// One operation of the file task on the ids behind a File or Files
// argument; its code reported with the text the member names.
template <class Selection, typename Operation>
HRESULT FileOpsOnFiles(Selection* selection, FileOpsText text, Operation&& operation) {
  std::vector<UINT> ids;
  const HRESULT hr = FileOpsIdsOf(selection, ids);
  if (FAILED(hr)) return hr;
  const DWORD code = RKRunScriptTask<CRKTaskFile>([&](CRKTaskFile& task) -> DWORD { return operation(task, ids); });
  return FileOpsResult(code, text);
}

// The same with a Folder argument as the target.
template <class Selection>
HRESULT FileOpsToFolder(Selection* selection, IRKFolder* target, bool copy) {
  UINT folderId = 0;
  const HRESULT hr = FileOpsFolderOf(target, folderId);
  if (FAILED(hr)) return hr;
  return FileOpsOnFiles(selection, FileOpsText::kOwn, [&](CRKTaskFile& task, const std::vector<UINT>& ids) {
    return copy ? task.CopyFilesToFolder(ids, folderId, nullptr, false)
                : task.MoveFilesToFolder(ids, folderId, nullptr, false);
  });
}

// Only a full path (a POSIX one as its Windows form): the engine would take
// an empty target as the drive's root and a relative one against the
// current folder, and put the files there.
template <class Selection>
HRESULT FileOpsToPath(Selection* selection, const CString& target, bool copy, FileOpsText text) {
  if (!CRKTaskFolder::IsFullFolderPath(target)) {
    std::vector<UINT> ids;
    const HRESULT hr = FileOpsIdsOf(selection, ids);
    return FAILED(hr) ? hr : FileOpsReportCode(kFileOpsTaskFailed, text);
  }
  return FileOpsOnFiles(selection, text, [&](CRKTaskFile& task, const std::vector<UINT>& ids) {
    return copy ? task.CopyFiles(ids, target, nullptr, false) : task.MoveFiles(ids, target, nullptr, false);
  });
}

// Deleted without a confirmation: the option that answers it.
template <class Selection>
HRESULT FileOpsDelete(Selection* selection) {
  return FileOpsOnFiles(selection, FileOpsText::kOwn, [](CRKTaskFile& task, const std::vector<UINT>& ids) {
    return task.DeleteFiles(ids, nullptr, false, true);
  });
}

template <class Selection>
HRESULT FileOpsRemove(Selection* selection) {
  return FileOpsOnFiles(selection, FileOpsText::kOwn, [](CRKTaskFile& task, const std::vector<UINT>& ids) {
    return task.RemoveFromDB(ids, nullptr) ? rk::kEngineSuccess : kFileOpsTaskFailed;
  });
}

// Top as a script gives it: a File object names the top, anything else
// (missing, a number, a text) none.
HRESULT FileOpsTopOf(const VARIANT& top, UINT& topId) {
  topId = 0;
  if (top.vt != VT_DISPATCH) return S_OK;
  CFileScript* file = nullptr;
  const HRESULT hr = RKGetScriptObject(top.pdispVal, IID_IFile, &file);
  if (SUCCEEDED(hr)) topId = file->FileId();
  return hr;
}

// The rescan's work by mode: the engine's code, or success for a mode that
// does nothing.
DWORD FileOpsRescan(CRKEngine5& engine, const std::vector<UINT>& ids, FileRescanMode mode) {
  switch (mode) {
    case frmNormal: return engine.ScanFiles(ids, false);
    case frmForce: return engine.ScanFiles(ids, true);
    case frmCache:
      return engine.UpdateQueue().AddEntries(ids, CRKEngineUpdateQueue::eCore, kFileOpsCacheImages, 0);
    case frmCacheJPEG:
      return engine.UpdateQueue().AddEntries(ids, CRKEngineUpdateQueue::eCore, kFileOpsCacheImagesJpeg, 0);
    case frmMetadata:
      return RKRunScriptTask<CRKTaskMetabase>(
                 [&](CRKTaskMetabase& task) { return task.ImportFiles(ids, kFileOpsImportReplace); })
                 ? rk::kEngineSuccess
                 : kFileOpsTaskFailed;
    case frmAttributes: return engine.UpdateFileAttributes(ids, kFileOpsAttributesChecksum);
  }
  return rk::kEngineSuccess;
}

}  // namespace

HRESULT CDatabase::DeleteFile(IFile* File) {
  return FileOpsChanging(u"CDatabase::DeleteFileW", __LINE__, File != nullptr, [&] { return FileOpsDelete(File); });
}

HRESULT CDatabase::DeleteFiles(IFiles* Files) {
  return FileOpsChanging(u"CDatabase::DeleteFiles", __LINE__, Files != nullptr, [&] { return FileOpsDelete(Files); });
}

HRESULT CDatabase::RemoveFile(IFile* File) {
  return FileOpsChanging(u"CDatabase::RemoveFile", __LINE__, File != nullptr, [&] { return FileOpsRemove(File); });
}

HRESULT CDatabase::RemoveFiles(IFiles* Files) {
  return FileOpsChanging(u"CDatabase::RemoveFiles", __LINE__, Files != nullptr, [&] { return FileOpsRemove(Files); });
}

HRESULT CDatabase::CopyFile(IFile* File, IRKFolder* TargetFolder) {
  return FileOpsChanging(u"CDatabase::CopyFileW", __LINE__, File && TargetFolder,
                         [&] { return FileOpsToFolder(File, TargetFolder, true); });
}

HRESULT CDatabase::CopyFiles(IFiles* Files, IRKFolder* TargetFolder) {
  return FileOpsChanging(u"CDatabase::CopyFiles", __LINE__, Files && TargetFolder,
                         [&] { return FileOpsToFolder(Files, TargetFolder, true); });
}

HRESULT CDatabase::CopyFileToNamedFolder(IFile* File, BSTR TargetFolder) {
  return FileOpsChanging(u"CDatabase::CopyFileToNamedFolder", __LINE__, File && TargetFolder, [&] {
    return FileOpsToPath(File, RKScriptFullPath(FileOpsString(TargetFolder)), true, FileOpsText::kOwn);
  });
}

HRESULT CDatabase::CopyFilesToNamedFolder(IFiles* Files, BSTR TargetFolder) {
  return FileOpsChanging(u"CDatabase::CopyFilesToNamedFolder", __LINE__, Files && TargetFolder, [&] {
    return FileOpsToPath(Files, RKScriptFullPath(FileOpsString(TargetFolder)), true, FileOpsText::kShifted);
  });
}

// The target is not tested: a null folder is E_POINTER, as for any
// argument that is not one of ours.
HRESULT CDatabase::MoveFile(IFile* File, IRKFolder* TargetFolder) {
  return FileOpsChanging(u"CDatabase::MoveFileW", __LINE__, File != nullptr,
                         [&] { return FileOpsToFolder(File, TargetFolder, false); });
}

HRESULT CDatabase::MoveFiles(IFiles* Files, IRKFolder* TargetFolder) {
  return FileOpsChanging(u"CDatabase::MoveFiles", __LINE__, Files && TargetFolder,
                         [&] { return FileOpsToFolder(Files, TargetFolder, false); });
}

// A null target is an empty path, which the task refuses with its code.
HRESULT CDatabase::MoveFileToNamedFolder(IFile* File, BSTR TargetFolder) {
  return FileOpsChanging(u"CDatabase::MoveFileToNamedFolder", __LINE__, File != nullptr, [&] {
    return FileOpsToPath(File, RKScriptFullPath(FileOpsString(TargetFolder)), false, FileOpsText::kOwn);
  });
}

HRESULT CDatabase::MoveFilesToNamedFolder(IFiles* Files, BSTR TargetFolder) {
  return FileOpsChanging(u"CDatabase::MoveFilesToNamedFolder", __LINE__, Files && TargetFolder, [&] {
    return FileOpsToPath(Files, RKScriptFullPath(FileOpsString(TargetFolder)), false, FileOpsText::kOwn);
  });
}

HRESULT CDatabase::RenameFile(IFile* File, BSTR NewName) {
  return FileOpsChanging(u"CDatabase::RenameFile", __LINE__, File && NewName, [&] {
    const CString name = FileOpsString(NewName);
    return FileOpsOnFiles(File, FileOpsText::kOwn, [&](CRKTaskFile& task, const std::vector<UINT>& ids) {
      return task.RenameFile(ids.front(), name, nullptr);
    });
  });
}

HRESULT CDatabase::CreateStack(IFiles* Files, VARIANT Top, IRKStack** Stack) {
  const bool valid = Files != nullptr && RKIsWritableOut(Stack);
  if (valid) *Stack = nullptr;
  return FileOpsChanging(u"CDatabase::CreateStack", __LINE__, valid, [&] {
    UINT top = 0;
    std::vector<UINT> ids;
    HRESULT hr = FileOpsTopOf(Top, top);
    if (SUCCEEDED(hr)) hr = FileOpsIdsOf(Files, ids);
    if (FAILED(hr)) return hr;
    if (ids.empty()) return E_INVALIDARG;
    const bool stacked = RKRunScriptTask<CRKTaskRelations>(
        [&](CRKTaskRelations& task) { return task.StackFiles(ids, top); }, nullptr);
    if (!stacked) return FileOpsReportCode(kFileOpsTaskFailed, FileOpsText::kShifted, IID_IRKStack);
    UINT stackId = 0;
    CRKEngine5* engine = RKGetEngine();
    if (engine == nullptr || !engine->RelationManager().StackGetStack(ids.front(), eRelationStack, stackId))
      return FileOpsReportCode(kFileOpsNoStack, FileOpsText::kOwn);
    CRKStack* made = nullptr;
    if (FAILED(CRKStack::Create(&made))) return E_FAIL;
    made->SetStackId(stackId);
    return SUCCEEDED(RKHandOut(made, IID_IRKStack, Stack)) ? S_OK : E_FAIL;
  });
}

// A stack that is gone (dissolved before, or never made) is refused as one
// the task could not dissolve: the relation manager's delete of no rows
// would otherwise read as done.
HRESULT CDatabase::DeleteStack(IRKStack* Stack) {
  return FileOpsChanging(u"CDatabase::DeleteStack", __LINE__, Stack != nullptr, [&] {
    CRKStack* object = nullptr;
    const HRESULT hr = RKGetScriptObject(Stack, IID_IRKStack, &object);
    if (FAILED(hr)) return hr;
    const UINT stackId = object->StackId();
    CRKEngine5* engine = RKGetEngine();
    std::vector<UINT> members;
    const bool exists = engine && engine->RelationManager().StackGetElements(stackId, members) && !members.empty();
    const bool deleted = exists && RKRunScriptTask<CRKTaskRelations>(
                                       [&](CRKTaskRelations& task) { return task.StackDelete(stackId, false); }, nullptr);
    return deleted ? S_OK : FileOpsReportCode(kFileOpsNoStack, FileOpsText::kOwn, IID_IRKStack);
  });
}

// The engine's own read-only state decides, and a closed database is
// refused as well: a rescan has nothing to work on then.
HRESULT CDatabase::Rescan(IFiles* Files, FileRescanMode Mode) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDatabase::Rescan", __LINE__, kSource);
  const CRKModuleState moduleState;
  CRKEngine5* engine = RKGetEngine();
  if (engine == nullptr || !engine->IsOpen() || engine->IsReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<UINT> ids;
    const HRESULT hr = FileOpsIdsOf(Files, ids);
    if (FAILED(hr) || ids.empty()) return hr;
    return FileOpsResult(FileOpsRescan(*engine, ids, Mode), FileOpsText::kShifted);
  });
}
