#pragma once
// CFolder: the automation object of one catalogued folder (coclass RKFolder,
// interface IRKFolder), and CFolders: an ordered, fixed collection of them
// (coclass RKFolders, interface IRKFolders). The program makes both (the
// coclasses are not creatable): the File object's Folder member, the drop
// context, the application's and database's folder members, and the members
// here.
//
// A folder object holds its id and nothing else: every member reads the
// folder's record from the engine again, so two objects of one folder always
// agree and none goes stale while the folder exists. Changes go back through
// CRKEngine5::SetFolder (which raises the folder event); a rename goes
// through the folder task and stays off the task manager's undo stack. A
// collection keeps the list of ids it was made with, in that order.
//
// Used on the thread of the script engine that made it; the engine's calls
// lock as they do; these classes hold no lock.
//
// Error rule: the method pattern (RKScriptHelper.h), without method
// tracking. Members that read the record answer E_INVALIDARG without error
// information when the engine does not know the folder (the out value stays
// as it was); Children, Files and TotalFileSize answer E_FAIL. Setters refuse
// a null text and, before anything else changes, a closed or read-only
// database ([45010]). A failed store of the comment or friendly name is
// E_FAIL without error information; a failed rename or colour store gives
// the engine's code with its own message ("[N] '<message of N>'"), E_FAIL.
// Folder paths are Windows paths, as the File object's paths are.
#include <vector>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFolder5;

class CFolder : public CRKComClass<CFolder, IRKFolder, CLSID_RKFolder> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/Folder";

  // A new object for the id with no reference yet, or null when it cannot
  // be made; the id is not checked against the catalogue.
  static CFolder* Create(UINT folderId);
  // The class object's: id 0.
  CFolder() = default;
  explicit CFolder(UINT folderId) : m_folderId(folderId) {}

  UINT FolderId() const { return m_folderId; }

  // The path scripts see for a record: the Windows path of a file-system
  // location, else the whole location with its protocol.
  static CString PathOf(const CRKFolder5& record);

  // IRKFolder
  HRESULT get_MediaID(BSTR* pVal) override;
  HRESULT get_MediaSerial(BSTR* pVal) override;
  HRESULT get_Comment(BSTR* pVal) override;
  HRESULT put_Comment(BSTR newVal) override;
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT put_Name(BSTR newVal) override;
  HRESULT get_Path(BSTR* pVal) override;
  HRESULT get_LastUpdate(DATE* pVal) override;
  HRESULT Children(IRKFolders** pVal) override;
  HRESULT Files(IFiles** pVal) override;
  HRESULT Parent(IRKFolder** pVal) override;
  HRESULT get_IsOnline(VARIANT_BOOL* pVal) override;
  HRESULT get_TotalFileSize(ULONGLONG* pVal) override;
  HRESULT get_FolderThumbnail(IFile** pVal) override;
  HRESULT get_FriendlyName(BSTR* pVal) override;
  HRESULT put_FriendlyName(BSTR newVal) override;
  HRESULT get_ColorCodeSettings(FolderColorCodeSettings* pVal) override;
  HRESULT put_ColorCodeSettings(FolderColorCodeSettings newVal) override;
  HRESULT get_TextColor(ULONG* pVal) override;
  HRESULT put_TextColor(ULONG newVal) override;
  HRESULT get_BackgroundColor(ULONG* pVal) override;
  HRESULT put_BackgroundColor(ULONG newVal) override;

 private:
  // The folder's current record: S_OK, or E_INVALIDARG when the engine
  // has none (no error information).
  HRESULT LoadFolder(CRKFolder5& record) const;
  // One value of the record into the out value, or the load's failure
  // (the out value untouched).
  template <typename T, typename Field>
  HRESULT RecordValue(T* pVal, int line, Field field) const;
  // A setter's frame: the read-only refusal, the record loaded, changed by
  // the edit and stored with the hint; a failed store is E_FAIL, with the
  // engine's code reported when reportStore is set.
  template <typename Edit>
  HRESULT StoreChange(int line, UINT hint, bool reportStore, Edit edit);
  // The engine's code with its own message; E_FAIL.
  static HRESULT ReportEngineCode(DWORD code);

  const UINT m_folderId = 0;
};

class CFolders : public CRKComClass<CFolders, IRKFolders, CLSID_RKFolders> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/Folders";

  // A new collection of a copy of the ids (their order is the collection's)
  // with no reference yet, or null when it cannot be made.
  static CFolders* Create(const std::vector<UINT>& ids);
  // The class object's: empty.
  CFolders() = default;
  explicit CFolders(const std::vector<UINT>& ids) : m_folders(ids) {}

  const std::vector<UINT>& List() const { return m_folders; }

  // IRKFolders
  HRESULT get_Count(LONG* pVal) override;
  HRESULT Item(VARIANT Index, VARIANT* pVal) override;
  HRESULT get___NewEnum(IUnknown** ppEnum) override;

 private:
  // The first folder of the list whose path is the key (ignoring case):
  // S_OK with its id, or with 0 when none is; E_FAIL when a folder of the
  // list cannot be read.
  HRESULT FindByPath(const CString& key, UINT& folderId) const;
  // A new folder object of the id into the result (Nothing when it cannot
  // be made); the result of handing out its IDispatch.
  static HRESULT HandOut(UINT folderId, VARIANT* pVal);

  const std::vector<UINT> m_folders;
};
