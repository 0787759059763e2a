#pragma once
// CCategory: one category of the open database for scripts (coclass
// Category, interface ICategory). A handle of the category's id alone: every
// member loads a fresh copy of the record from the engine, so the object
// shows the category as it is now (renamed, moved or changed elsewhere) and
// fails once the category is deleted. Puts change a working copy and store
// it whole as their last step; renaming and everything that touches files
// or deletes categories runs the category task made non-interactive and
// deleted after its one operation (on the GUI thread, as every task runs),
// so no script change lands on the undo list.
//
// The properties, the tree and the alias are in Category.cpp; the files,
// the assignments, the formula, the deletion of children and the refresh of
// data-driven categories in CategoryFiles.cpp.
//
// Used on the thread of the calling script; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). A member that needs the
// record answers E_FAIL with "[code] 'text'" of the engine's look-up when
// the category is gone; a changing member refuses a closed or read-only
// database either with [45010] or with the engine's [10501], as each says;
// the engine's and the task's failures are "[code] 'text'" and E_FAIL.
// Empty names and descriptions are E_INVALIDARG without error information.
#include <functional>
#include <vector>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/WinString.h"

class CBitVector;
class CFilesScript;
class CRKEngine5;
class CRKGroup5;
class CRKTaskGroup;

class CCategory : public CRKComClass<CCategory, ICategory, CLSID_Category> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/Category";

  // Bits of the record's flag word that neither the record nor the
  // catalogue names (the builder root is the catalogue's eFlagBuilder).
  enum : DWORD {
    eFlagTextColorValid = 0x01000,
    eFlagBackColorValid = 0x02000,
  };

  // A new object of the category with no reference yet; null when it cannot be made.
  static CCategory* Create(UINT id);
  // The category's new object into the out pointer with one reference;
  // Nothing (and S_OK) when it cannot be made.
  static HRESULT HandOut(UINT id, ICategory** ppCategory);
  CCategory() = default;
  explicit CCategory(UINT id) : m_id(id) {}

  UINT CategoryId() const { return m_id; }
  // Only its maker sets the id, before the object is handed out.
  void SetCategoryId(UINT id) { m_id = id; }

  // ICategory: the category's own properties (Category.cpp)
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT put_Name(BSTR newVal) override;
  HRESULT get_Description(BSTR* pVal) override;
  HRESULT put_Description(BSTR newVal) override;
  HRESULT Parent(ICategory** pParent) override;
  HRESULT Children(ICategories** pChildren) override;
  HRESULT get_QualifiedName(BSTR* pVal) override;
  HRESULT get_ColorCodeSettings(CategoryColorCodeSettings* pVal) override;
  HRESULT put_ColorCodeSettings(CategoryColorCodeSettings newVal) override;
  HRESULT get_TextColor(ULONG* pVal) override;
  HRESULT put_TextColor(ULONG newVal) override;
  HRESULT get_BackgroundColor(ULONG* pVal) override;
  HRESULT put_BackgroundColor(ULONG newVal) override;
  HRESULT get_AssignAction(CategoryAssignActions* pVal) override;
  HRESULT put_AssignAction(CategoryAssignActions newVal) override;
  HRESULT get_DirectAssignmentsOnly(VARIANT_BOOL* pVal) override;
  HRESULT put_DirectAssignmentsOnly(VARIANT_BOOL newVal) override;
  HRESULT get_SortSequence(INT* pVal) override;
  HRESULT put_SortSequence(INT newVal) override;
  HRESULT get_IsSystem(VARIANT_BOOL* pVal) override;
  HRESULT get_IsSealed(VARIANT_BOOL* pVal) override;
  HRESULT put_IsSealed(VARIANT_BOOL newVal) override;
  HRESULT get_IsDataDriven(VARIANT_BOOL* pVal) override;
  HRESULT get_IsDataDrivenRoot(VARIANT_BOOL* pVal) override;
  HRESULT get_IsDataDrivenChild(VARIANT_BOOL* pVal) override;
  HRESULT get_IsDataDrivenAuto(VARIANT_BOOL* pVal) override;
  HRESULT get_IsKeywordRoot(VARIANT_BOOL* pVal) override;
  HRESULT get_IsKeywordChild(VARIANT_BOOL* pVal) override;
  HRESULT get_IsBuilderRoot(VARIANT_BOOL* pVal) override;
  HRESULT get_IsAlias(VARIANT_BOOL* pVal) override;
  HRESULT get_Alias(ICategory** Alias) override;
  HRESULT get_TextColorValid(VARIANT_BOOL* pVal) override;
  HRESULT put_TextColorValid(VARIANT_BOOL newVal) override;
  HRESULT get_BackgroundColorValid(VARIANT_BOOL* pVal) override;
  HRESULT put_BackgroundColorValid(VARIANT_BOOL newVal) override;

  // ICategory: files, formula, children and refresh (CategoryFiles.cpp)
  HRESULT Files(IFiles** pFiles) override;
  HRESULT AssignFile(IFile* pFile) override;
  HRESULT UnassignFile(IFile* pFile, VARIANT_BOOL* pFound) override;
  HRESULT HasFile(IFile* pFile, VARIANT_BOOL* pFound) override;
  HRESULT HasFileReference(IFile* pFile, VARIANT_BOOL* pResult) override;
  HRESULT get_Formula(BSTR* pVal) override;
  HRESULT SetFormula(BSTR Expression, BSTR* ErrorMessage, VARIANT_BOOL* Success) override;
  HRESULT DirectFiles(IFiles** pFiles) override;
  HRESULT UnassignAll() override;
  HRESULT DeleteChildren() override;
  HRESULT AssignFiles(IFiles* Files) override;
  HRESULT UnassignFiles(IFiles* Files) override;
  HRESULT Refresh() override;
  HRESULT RefreshAll() override;
  // The data-driven categories pending recalculation, recalculated by a
  // category task; nothing pending asks no task. Throws what the task throws.
  static void RefreshPendingDataDriven();

 private:
  // The two ways a changing member refuses a closed or read-only database.
  enum class EReadOnly { eRefusal45010, eEngine10501 };

  // The category look-up: a fresh copy of the record, or the look-up's
  // error information and E_FAIL.
  HRESULT LoadGroup(CRKGroup5& record) const;
  // "[code] 'text'" of an engine or task code; E_FAIL.
  static HRESULT EngineError(DWORD code);
  // The refusal in its form while the database is closed or read-only; S_OK otherwise.
  static HRESULT RefuseReadOnly(EReadOnly form);
  // The look-up for a reading member: the engine's record seen in place
  // under the catalogue's lock (as fresh as a copy, without making one);
  // see must not call the catalogue. The look-up's error information and
  // E_FAIL when the category is gone.
  template <typename See>
  HRESULT SeeGroup(See see) const;
  // A get: the out pointer checked, the look-up, then the value read from
  // the record into the out pointer.
  template <typename T, typename Read>
  HRESULT GetField(T* pVal, int line, Read read) const;
  HRESULT GetFlag(VARIANT_BOOL* pVal, DWORD mask, int line) const;
  // A put: the method tracker when named, the refusal, the look-up into a
  // working copy, the change (which may refuse), the store with the flag.
  template <typename Change>
  HRESULT PutField(const char16_t* tracked, EReadOnly form, DWORD changeFlag, int line, Change change);
  // The engine's store of the whole record with the change flag.
  static HRESULT Store(CRKEngine5& engine, const CRKGroup5& record, DWORD changeFlag);
  // Parent and Alias: Nothing for 0, else the category of the id.
  HRESULT RelatedCategory(ICategory** ppCategory, int line, UINT (*related)(const CRKGroup5&)) const;

  // The file id behind a File argument, or the failure to return.
  static HRESULT FileIdOf(IFile* file, UINT& fileId);
  static HRESULT FilesOf(IFiles* files, CFilesScript*& collection);
  // The two file sets: the category's own (an alias's target's) and the
  // whole set it stands for, through the category cache; the engine's code.
  DWORD DirectSet(CRKEngine5& engine, const CRKGroup5& record, CBitVector& files) const;
  DWORD ReferencedSet(CRKEngine5& engine, CRKGroup5& record, CBitVector& files) const;
  // A new Files object of the set's ids in ascending order into the out pointer.
  static HRESULT HandOutFiles(const CBitVector& files, IFiles** pFiles);
  // Files and DirectFiles: the look-up, the set, the collection.
  HRESULT FileSetMember(IFiles** pFiles, int line, bool referenced) const;
  // HasFile and HasFileReference: the file resolved, the look-up, one bit.
  HRESULT FileTestMember(IFile* pFile, VARIANT_BOOL* pFound, int line, bool referenced) const;
  // The category task for one operation: made non-interactive, deleted
  // after it whatever it answers, never given to the task manager; run on
  // the GUI thread, where every task runs (a script of a worker thread waits).
  static void WithTask(const std::function<void(CRKTaskGroup&)>& operation);
  // A changing member's frame: the method tracker, the refusal, the guard.
  template <typename Work>
  HRESULT Changing(const char16_t* tracked, EReadOnly form, int line, Work work);

  UINT m_id = 0;
};
