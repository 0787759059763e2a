// CDatabase (Database.h): the folder members: a file's record or a folder
// relocated, folders deleted from disk and database or removed from the
// database only, new folders made below a parent, and a disk folder scanned
// into the database. The file operations are in DatabaseFileOps.cpp.
//
// Each change but AddFolder runs a fresh folder (or file) task through
// RKRunScriptTask; AddFolder calls the engine's scan.
//
// Error rule: the method pattern; a null argument is the argument error and
// a closed or read-only database the [45010] refusal (RelocateFile is not
// refused: it answers false when the task fails, still S_OK). A failing
// task gives "[code] 'text'", E_FAIL: RelocateFolder with the text of the
// code itself, the others with the text of the code minus 10000.
//
// CreateFolders makes nothing outside what its names say: every name must
// be a plain folder name below the parent or a full path (a drive or a
// share, or a POSIX path as its Windows form) of plain names; ".", "..", a relative path and a name the
// disk cannot hold as typed (a trailing dot or blank) refuse the whole call
// as an argument error before any folder is made. AddFolder takes a full path
// only, for the same reason.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/atlclasses/RKScriptHelper.h"
#include "src/app/atlclasses/RKScriptTask.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/tasks/RKTasksFolder.h"

namespace {

CString FoldersString(BSTR text) { return text ? CString(std::u16string_view(text, SysStringLen(text))) : CString(); }

// The frame of the folder members: the tracker where the member logs one,
// the module state, the argument test, the read-only refusal, then the work
// guarded.
template <typename Work>
HRESULT FoldersChanging(const char16_t* tracked, int line, bool argumentsValid, Work&& work) {
  const CRKModuleState moduleState;
  std::optional<CTZLogfileMethodTracker> tracker;
  if (tracked) tracker.emplace(COrvidaApp::CurrentLog(), 10, tracked, line, CDatabase::kSource);
  if (!argumentsValid) return RKReportInvalidArgument(CLSID_Database, IID_IDatabase);
  if (RKIsDatabaseReadOnly()) return RKReportReadOnly(CLSID_Database, IID_IDatabase);
  return RKGuarded(CDatabase::kSource, line, std::forward<Work>(work));
}

HRESULT FoldersIdOf(IRKFolder* folder, UINT& folderId) {
  CFolder* object = nullptr;
  const HRESULT hr = RKGetScriptObject(folder, IID_IRKFolder, &object);
  if (SUCCEEDED(hr)) folderId = object->FolderId();
  return hr;
}

// The text of the code itself (own), or of the code minus 10000.
HRESULT FoldersResult(DWORD code, bool ownText) {
  if (code == rk::kEngineSuccess) return S_OK;
  if (ownText) return RKReportRefusal(CLSID_Database, IID_IDatabase, code);
  return RKReportEngineError(CLSID_Database, IID_IDatabase, RKEngineErrorText(code));
}

// One operation of a fresh folder task on the folder behind the argument.
template <typename Operation>
HRESULT FoldersOnFolder(IRKFolder* folder, bool ownText, Operation&& operation) {
  UINT folderId = 0;
  const HRESULT hr = FoldersIdOf(folder, folderId);
  if (FAILED(hr)) return hr;
  return FoldersResult(
      RKRunScriptTask<CRKTaskFolder>([&](CRKTaskFolder& task) -> DWORD { return operation(task, folderId); }),
      ownText);
}

// Each ";"-part as the task takes it: a name below the parent, or a full path.
bool FoldersNamesAreSound(const std::vector<CString>& names) {
  for (const CString& name : names) {
    const bool path = name.Find(u':') >= 0 || name.Find(u'\\') >= 0;
    if (path ? !CRKTaskFolder::IsFullFolderPath(name) : !CRKTaskFolder::IsPlainFolderName(name)) return false;
  }
  return true;
}

}  // namespace

// Not refused on a read-only database: the task's own refusal is the answer.
HRESULT CDatabase::RelocateFile(IFile* File, IRKFolder* Folder, VARIANT NewName, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDatabase::RelocateFile", __LINE__, kSource);
  if (File == nullptr || Folder == nullptr || !RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    CFileScript* file = nullptr;
    UINT folderId = 0;
    HRESULT hr = RKGetScriptObject(File, IID_IFile, &file);
    if (SUCCEEDED(hr)) hr = FoldersIdOf(Folder, folderId);
    if (FAILED(hr)) return hr;
    // A name that cannot be read as text keeps the file's name.
    CString name;
    RKOptionalString(NewName, CString(), name);
    const UINT fileId = file->FileId();
    const DWORD code = RKRunScriptTask<CRKTaskFile>([&](CRKTaskFile& task) {
      return task.Relocate(fileId, folderId, name.IsEmpty() ? nullptr : name.GetString());
    });
    if (code == rk::kEngineSuccess) *Result = VARIANT_TRUE;
    return S_OK;
  });
}

// A target that is no full path is refused as the task refuses an empty
// one: the engine would point the folder at a place below the current folder.
HRESULT CDatabase::RelocateFolder(IRKFolder* Folder, BSTR TargetFolder) {
  return FoldersChanging(u"CDatabase::RelocateFolder", __LINE__, Folder && TargetFolder, [&] {
    CString target = RKScriptFullPath(FoldersString(TargetFolder));
    if (!target.IsEmpty() && !CRKTaskFolder::IsFullFolderPath(target)) target.Empty();
    return FoldersOnFolder(Folder, true, [&](CRKTaskFolder& task, UINT folderId) {
      return task.RelocateFolder(folderId, target, nullptr);
    });
  });
}

HRESULT CDatabase::DeleteFolder(IRKFolder* Folder) {
  return FoldersChanging(u"CDatabase::DeleteFolder", __LINE__, Folder != nullptr, [&] {
    return FoldersOnFolder(Folder, false,
                           [](CRKTaskFolder& task, UINT folderId) { return task.DeleteFolder(folderId, nullptr, false); });
  });
}

HRESULT CDatabase::RemoveFolder(IRKFolder* Folder, VARIANT_BOOL KeepSubFolders) {
  return FoldersChanging(u"CDatabase::RemoveFolder", __LINE__, Folder != nullptr, [&] {
    const bool keep = KeepSubFolders == VARIANT_TRUE;
    return FoldersOnFolder(Folder, false, [&](CRKTaskFolder& task, UINT folderId) {
      return task.RemoveFolder(folderId, keep, nullptr);
    });
  });
}

HRESULT CDatabase::CreateFolders(IRKFolder* ParentFolder, BSTR NewFolderName, IRKFolders** NewFolders) {
  const bool valid = ParentFolder && NewFolderName && RKIsWritableOut(NewFolders);
  if (valid) *NewFolders = nullptr;
  return FoldersChanging(nullptr, __LINE__, valid, [&] {
    UINT parentId = 0;
    const HRESULT hr = FoldersIdOf(ParentFolder, parentId);
    if (FAILED(hr)) return hr;
    std::vector<CString> names;
    VXStringHelper::Split(FoldersString(NewFolderName), u";", names, false);
    std::erase_if(names, [](const CString& name) { return name.IsEmpty(); });
    for (CString& name : names) name = RKScriptFullPath(name);
    if (names.empty()) return E_INVALIDARG;
    if (!FoldersNamesAreSound(names)) return ReportInvalidArgument();
    std::vector<UINT> made;
    const DWORD code = RKRunScriptTask<CRKTaskFolder>(
        [&](CRKTaskFolder& task) { return task.CreateFolders(parentId, names, &made); });
    if (code != rk::kEngineSuccess) return FoldersResult(code, false);
    // The folders exist whether or not their collection can be made.
    CFolders* folders = CFolders::Create(made);
    if (folders == nullptr) return E_OUTOFMEMORY;
    return RKHandOut(folders, IID_IRKFolders, NewFolders);
  });
}

// A name that is no full path is refused as an argument: the engine would
// scan the drive's root for an empty one, the current folder for a relative one.
HRESULT CDatabase::AddFolder(BSTR FolderName, VARIANT_BOOL IncludeSubFolders) {
  const CString folder = RKScriptFullPath(FoldersString(FolderName));
  const bool valid = FolderName != nullptr && CRKTaskFolder::IsFullFolderPath(folder);
  return FoldersChanging(nullptr, __LINE__, valid, [&] {
    CRKEngine5* engine = RKGetEngine();
    if (engine == nullptr) return ReportReadOnly();
    CRKEngine5::SScanFolderOptions options = engine->GetScanFolderOptions();
    if (IncludeSubFolders == VARIANT_TRUE)
      options.flags |= CRKEngine5::SScanFolderOptions::eSubFolders;
    else
      options.flags &= ~DWORD(CRKEngine5::SScanFolderOptions::eSubFolders);
    const std::vector<CString> paths = {folder};
    return FoldersResult(engine->ScanFolders(paths, false, nullptr, &options, nullptr, 0), false);
  });
}
