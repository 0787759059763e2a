#pragma once
// CCollectionScript: one collection of the open database for scripts
// (coclass Collection, interface ICollection). A handle of the collection's
// id alone, unchecked when made: every member but ID asks the engine's
// collection manager, so the object shows the collection as it is now and
// fails once it is gone. Changes of its files run the collection task made
// non-interactive and deleted after its one operation (on the GUI thread,
// as every task runs), so no script change lands on the undo list.
//
// Used on the thread of the calling script; no locks (the manager guards
// its tree itself).
//
// Error rule: the method pattern (RKScriptHelper.h). A collection the
// manager does not know is [45012], one whose files cannot be changed
// [45013] (also for Contains: only changeable collections answer a
// membership), a closed or read-only database [45010] for the changing
// members, the task's failure [10503]; all with E_FAIL. Name and
// QualifiedName of an unknown collection are E_FAIL without error
// information; a File (Files) argument that is not ours is E_POINTER.
#include <vector>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/WinString.h"

class CFilesScript;
class CRKCollectionManager;

class CCollectionScript : public CRKComClass<CCollectionScript, ICollection, CLSID_Collection> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/CollectionScript";

  // A new object of the id with no reference yet; null when it cannot be made.
  static CCollectionScript* Create(int id);
  // The id's new object into the out pointer with one reference; E_FAIL
  // when it cannot be made.
  static HRESULT HandOut(int id, ICollection** ppCollection);
  CCollectionScript() = default;
  explicit CCollectionScript(int id) : m_id(id) {}

  int CollectionId() const { return m_id; }
  // Only its maker sets the id, before the object is handed out.
  void SetCollectionId(int id) { m_id = id; }

  // ICollection
  HRESULT get_ID(INT* ID) override;
  HRESULT get_Name(BSTR* Name) override;
  HRESULT get_QualifiedName(BSTR* Name) override;
  HRESULT Files(IFiles** pFiles) override;
  HRESULT Contains(IFile* File, VARIANT_BOOL* Result) override;
  HRESULT get_Mutable(VARIANT_BOOL* Result) override;
  HRESULT AddFile(IFile* File) override;
  HRESULT AddFiles(IFiles* Files) override;
  HRESULT RemoveFile(IFile* File) override;
  HRESULT RemoveFiles(IFiles* Files) override;

 private:
  // Whether the manager knows the collection (recalculated first when
  // stale) and whether its files can be changed; [45012] when it does not
  // know it, and with needMutable [45013] when they cannot.
  HRESULT CheckCollection(CRKCollectionManager*& manager, bool needMutable, bool& isMutable) const;
  // The frame of the four changing members: the refusals, the ids of the
  // argument, the task's one operation.
  HRESULT ChangeFiles(const char16_t* tracked, int line, bool add, IUnknown* argument, bool single);

  int m_id = 0;
};
