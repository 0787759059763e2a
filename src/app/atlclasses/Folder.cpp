// CFolder (Folder.h): the folder record's members, read and stored through
// the engine on every call, and the rename through the folder task. The
// collection lives in Folders.cpp.
#include "src/app/atlclasses/Folder.h"

#include <new>

#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/RKScriptTask.h"
#include "src/app/tasks/RKTasksFolder.h"

namespace {

// Passes the length instead of relying on a terminator, so a null character inside the text does
// not cut it short. The BSTR goes to the caller, who frees it by the COM rule.
BSTR FolderBstr(const CString& text) {
  return SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
}

BSTR FolderBstr(const std::u16string& text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// SysStringLen reads the length stored with the BSTR, so the whole text is copied, inner null
// characters included. The copy belongs to the member and does not depend on the script's string.
CString FolderText(BSTR text) { return CString(text, static_cast<int>(SysStringLen(text))); }

}  // namespace

// Does not ask whether the folder exists. An unknown id shows up later, when a member tries to
// load the record.
CFolder* CFolder::Create(UINT folderId) { return new (std::nothrow) CFolder(folderId); }

CString CFolder::PathOf(const CRKFolder5& record) {
  const CRKURI& location = record.URI();
  // Only file locations have a Windows path; every other type is given as the text of its URI.
  return CString(location.Type() == CRKURI::eTypeFile ? location.WindowsPath() : location.AsString());
}

// A missing engine and an id the engine cannot load give the same E_INVALIDARG. Members load anew
// at each call, so they see changes made elsewhere since the last one.
HRESULT CFolder::LoadFolder(CRKFolder5& record) const {
  CRKEngine5* engine = RKGetEngine();
  return engine && engine->GetFolder(m_folderId, &record) == rk::kEngineSuccess ? S_OK : E_INVALIDARG;
}

HRESULT CFolder::ReportEngineCode(DWORD code) { return ReportEngineError(RKEngineErrorText(code)); }

// The shared course of the simple getters: check the out pointer, load the record, let field pick
// the value. When the load fails, field does not run and *pVal keeps what it held.
template <typename T, typename Field>
HRESULT CFolder::RecordValue(T* pVal, int line, Field field) const {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  return RKGuarded(kSource, line, [&] {
    CRKFolder5 record;
    const HRESULT loaded = LoadFolder(record);
    if (FAILED(loaded)) return loaded;
    *pVal = field(record);
    return S_OK;
  });
}

// The shared course of the setters that edit the record: load, edit, store. The edit works on a
// record loaded in the same call, so the fields it leaves alone go back with their current values.
// The hint tells the engine which part changed and has to match what the edit touches.
template <typename Edit>
HRESULT CFolder::StoreChange(int line, UINT hint, bool reportStore, Edit edit) {
  // Tested before anything is loaded, so a read-only database is reported as such even if the
  // folder is gone.
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, line, [&] {
    CRKFolder5 record;
    const HRESULT loaded = LoadFolder(record);
    if (FAILED(loaded)) return loaded;
    edit(record);
    // LoadFolder succeeds only when there is an engine, so the pointer is used here without a
    // second null test.
    const DWORD stored = RKGetEngine()->SetFolder(&record, hint);
    if (stored == rk::kEngineSuccess) return S_OK;
    // The colour setters ask for the engine's error text; the comment and the friendly name pass
    // false and fail with a bare E_FAIL.
    return reportStore ? ReportEngineCode(stored) : E_FAIL;
  });
}

HRESULT CFolder::get_MediaID(BSTR* pVal) {
  return RecordValue(pVal, __LINE__, [](const CRKFolder5& record) { return FolderBstr(record.MediaID()); });
}

HRESULT CFolder::get_MediaSerial(BSTR* pVal) {
  return RecordValue(pVal, __LINE__, [](const CRKFolder5& record) { return FolderBstr(record.MediaSerial()); });
}

HRESULT CFolder::get_Comment(BSTR* pVal) {
  return RecordValue(pVal, __LINE__, [](const CRKFolder5& record) { return FolderBstr(record.Comment()); });
}

HRESULT CFolder::put_Comment(BSTR newVal) {
  const CRKModuleState moduleState;
  // Null is refused, but a non-null BSTR of length 0 is accepted and empties the comment.
  if (newVal == nullptr) return ReportInvalidArgument();
  const CString comment = FolderText(newVal);
  return StoreChange(__LINE__, CRKEngine5::eFolderUpdateComment, false,
                     [&](CRKFolder5& record) { record.Comment() = comment; });
}

HRESULT CFolder::get_Name(BSTR* pVal) {
  // The name is the last part of the folder's location, not the friendly name, which is a separate
  // field of the record.
  return RecordValue(pVal, __LINE__, [](const CRKFolder5& record) { return FolderBstr(record.URI().LastName()); });
}

HRESULT CFolder::put_Name(BSTR newVal) {
  const CRKModuleState moduleState;
  if (newVal == nullptr) return ReportInvalidArgument();
  // The rename goes through a task and not through StoreChange, so the read-only test has to be
  // made here as well.
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    // A script's rename stays off the undo stack: the task goes with the call.
    // The engine refuses a name that is not a plain name in the parent.
    const CString name = FolderText(newVal);
    const DWORD renamed =
        RKRunScriptTask<CRKTaskFolder>([&](CRKTaskFolder& task) { return task.RenameFolder(m_folderId, name); });
    // A refused rename carries the engine's error text to the script.
    return renamed == rk::kEngineSuccess ? S_OK : ReportEngineCode(renamed);
  });
}

HRESULT CFolder::get_Path(BSTR* pVal) {
  return RecordValue(pVal, __LINE__, [](const CRKFolder5& record) { return FolderBstr(PathOf(record)); });
}

HRESULT CFolder::get_LastUpdate(DATE* pVal) {
  // As the catalogue keeps it: UTC, as the File object's times.
  return RecordValue(pVal, __LINE__, [](const CRKFolder5& record) { return record.LastUpdate(); });
}

HRESULT CFolder::Children(IRKFolders** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    CRKFolder5 record;
    // A folder that cannot be loaded is E_FAIL here and in Files, not the E_INVALIDARG that the
    // value getters pass on from LoadFolder.
    if (!engine || engine->GetFolder(m_folderId, &record) != rk::kEngineSuccess) return E_FAIL;
    // Built from the ids in the record just loaded, so the collection is a snapshot: folders added
    // later do not appear until Children is called again.
    CFolders* children = CFolders::Create(record.Children());
    if (children == nullptr) return E_FAIL;
    return RKHandOut(children, IID_IRKFolders, pVal);
  });
}

HRESULT CFolder::Files(IFiles** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKFolder5 record;
    // Replaces LoadFolder's E_INVALIDARG, so that a vanished folder and a collection that cannot
    // be made look the same to the script.
    if (FAILED(LoadFolder(record))) return E_FAIL;
    CFilesScript* files = CFilesScript::Create(record.Files());
    if (files == nullptr) return E_FAIL;
    return RKHandOut(files, IID_IFiles, pVal);
  });
}

HRESULT CFolder::Parent(IRKFolder** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    CRKFolder5 record;
    const HRESULT loaded = LoadFolder(record);
    if (FAILED(loaded)) return loaded;
    *pVal = nullptr;
    // A parent id of 0 means there is none: a folder at the top gives Nothing with S_OK. A parent
    // object that cannot be made ends the same way, so Nothing alone does not prove that the
    // folder is at the top.
    CFolder* parent = record.ParentFolder() != 0 ? Create(record.ParentFolder()) : nullptr;
    return parent ? RKHandOut(parent, IID_IRKFolder, pVal) : S_OK;
  });
}

HRESULT CFolder::get_IsOnline(VARIANT_BOOL* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    // Asks the engine by id without loading the record. With no engine the answer is False with
    // S_OK, not a failure.
    CRKEngine5* engine = RKGetEngine();
    *pVal = engine && engine->IsFolderOnline(m_folderId) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CFolder::get_TotalFileSize(ULONGLONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = 0;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    // The engine counts bytes and files together; the file count is needed for the call but is not
    // handed on. If the calculation fails, the script's value stays at the 0 set above.
    __int64 bytes = 0, files = 0;
    if (!engine || engine->CalculateFolderFileSize(m_folderId, false, bytes, files, nullptr, nullptr) !=
                       rk::kEngineSuccess)
      return E_FAIL;
    *pVal = static_cast<ULONGLONG>(bytes);
    return S_OK;
  });
}

HRESULT CFolder::get_FolderThumbnail(IFile** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    CRKFolder5 record;
    const HRESULT loaded = LoadFolder(record);
    if (FAILED(loaded)) return loaded;
    *pVal = nullptr;
    // A thumbnail id of 0 means that no file is assigned and gives Nothing with S_OK. The file is
    // not looked up here, so the id may belong to one the catalogue has dropped.
    CFileScript* file = record.Thumbnail() != 0 ? CFileScript::Create(record.Thumbnail()) : nullptr;
    return file ? RKHandOut(file, IID_IFile, pVal) : S_OK;
  });
}

HRESULT CFolder::get_FriendlyName(BSTR* pVal) {
  return RecordValue(pVal, __LINE__, [](const CRKFolder5& record) { return FolderBstr(record.FriendlyName()); });
}

HRESULT CFolder::put_FriendlyName(BSTR newVal) {
  const CRKModuleState moduleState;
  if (newVal == nullptr) return ReportInvalidArgument();
  const CString name = FolderText(newVal);
  // Edits the friendly name in the record only. Renaming the folder itself is the work of
  // put_Name, which runs the folder task.
  return StoreChange(__LINE__, CRKEngine5::eFolderUpdateName, false,
                     [&](CRKFolder5& record) { record.SetFriendlyName(name); });
}

HRESULT CFolder::get_ColorCodeSettings(FolderColorCodeSettings* pVal) {
  return RecordValue(pVal, __LINE__, [](const CRKFolder5& record) {
    return static_cast<FolderColorCodeSettings>(record.ColorCodeSettings());
  });
}

// Stored as given: the engine treats values it does not know as its own.
HRESULT CFolder::put_ColorCodeSettings(FolderColorCodeSettings newVal) {
  const CRKModuleState moduleState;
  return StoreChange(__LINE__, CRKEngine5::eFolderUpdateColor, true,
                     [&](CRKFolder5& record) { record.ColorCodeSettings() = static_cast<DWORD>(newVal); });
}

HRESULT CFolder::get_TextColor(ULONG* pVal) {
  // Returns the stored colour whether or not eFlagTextColor is set, so the value alone does not
  // tell that a script or user chose it.
  return RecordValue(pVal, __LINE__, [](const CRKFolder5& record) { return static_cast<ULONG>(record.TextColor()); });
}

HRESULT CFolder::put_TextColor(ULONG newVal) {
  const CRKModuleState moduleState;
  // Colour and flag are written in one store, so the catalogue does not hold one without the
  // other. The value is a COLORREF with red in the low byte: 255 is pure red and 0xFF0000 is blue.
  return StoreChange(__LINE__, CRKEngine5::eFolderUpdateColor, true, [&](CRKFolder5& record) {
    record.TextColor() = static_cast<COLORREF>(newVal);
    // Adds its bit and leaves the others, so setting the text colour keeps an earlier background
    // flag. Nothing in this setter takes the flag away again.
    record.Flags() |= CRKFolder5::eFlagTextColor;
  });
}

HRESULT CFolder::get_BackgroundColor(ULONG* pVal) {
  return RecordValue(pVal, __LINE__, [](const CRKFolder5& record) { return static_cast<ULONG>(record.BackColor()); });
}

HRESULT CFolder::put_BackgroundColor(ULONG newVal) {
  const CRKModuleState moduleState;
  // Mirrors put_TextColor with its own field and flag, so the two colours can be set in either
  // order. Both use the same update hint, and a failed store is reported with the engine's text.
  return StoreChange(__LINE__, CRKEngine5::eFolderUpdateColor, true, [&](CRKFolder5& record) {
    record.BackColor() = static_cast<COLORREF>(newVal);
    record.Flags() |= CRKFolder5::eFlagBackColor;
  });
}
