#pragma once
// CFilesScript: the automation collection of files (coclass Files, interface
// IFiles), the form in which the object model passes any set of files and
// scripts collect their own. An ordered list of file ids (positions from 1;
// an id may stand twice when the list it was made from held it twice) with a
// membership bit vector beside it; items are File objects made on demand.
//
// Always: the bit of an id is set exactly while the list holds the id at
// least once, so Contains agrees with what Item hands out. Membership tests
// take constant time; erasing from the list is linear. The collection never
// checks that its ids are still catalogued.
//
// Used on the thread of the script engine that made it; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). Item with an unusable
// index or an empty key and the combinations with an unknown operation
// answer E_INVALIDARG without error information and change nothing; an
// argument that is no File (or Files) object of ours is E_POINTER without
// error information.
#include <vector>

#include "Orvida.h"
#include "base/BitVector.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/WinString.h"

// A new vector of the bits set in both: the first copied, then combined.
CBitVector operator&(const CBitVector& left, const CBitVector& right);

class CFilesScript : public CRKComClass<CFilesScript, IFiles, CLSID_Files> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/FilesScript";

  // A new collection of a copy of the list (order and repetitions kept)
  // with no reference yet, or null when it cannot be made.
  static CFilesScript* Create(const std::vector<UINT>& files);
  // A script's new, empty collection through the class object.
  CFilesScript() = default;
  explicit CFilesScript(const std::vector<UINT>& files);

  // The list becomes a copy of the given one; the bits follow.
  void SetFiles(const std::vector<UINT>& files);
  const std::vector<UINT>& List() const { return m_files; }
  const CBitVector& Members() const { return m_members; }

  // IFiles
  HRESULT get_Count(LONG* pVal) override;
  HRESULT Item(VARIANT Index, VARIANT* pVal) override;
  HRESULT get___NewEnum(IUnknown** ppEnum) override;
  HRESULT Get(ULONGLONG OID, IFile** pVal) override;
  HRESULT Contains(IFile* File, VARIANT_BOOL* pVal) override;
  HRESULT Clear() override;
  HRESULT AddFile(IFile* File) override;
  HRESULT RemoveFile(IFile* File) override;
  HRESULT AddFiles(IFiles* Files) override;
  HRESULT RemoveFiles(IFiles* Files) override;
  HRESULT Copy(IFiles* Files) override;
  HRESULT CombineFile(IFile* File, RKBoolOp BoolOp) override;
  HRESULT CombineFiles(IFiles* Files, RKBoolOp BoolOp) override;

 private:
  // The file id behind a File argument, or the failure to return.
  static HRESULT FileIdOf(IFile* file, UINT& fileId);
  // The collection behind a Files argument, or the failure to return.
  static HRESULT FilesOf(IFiles* files, CFilesScript*& collection);
  // A changing member's frame around its work on the argument's file id
  // or collection: the method tracker and the guard.
  template <typename Work>
  HRESULT WithFile(IFile* File, const char16_t* method, int line, Work work);
  template <typename Work>
  HRESULT WithFiles(IFiles* Files, const char16_t* method, int line, Work work);
  // The first occurrence of the id moves to the end (or the id is appended).
  void Append(UINT fileId);
  // The first occurrence goes; the bit only with the last one.
  void Remove(UINT fileId);
  // The set combined with the operand, then listed in ascending order.
  HRESULT Combine(const CBitVector& operand, RKBoolOp op);
  // The first entry whose name or path matches the key (entries the
  // catalogue no longer knows are passed over); false for none.
  bool FindByKey(const CString& key, UINT& fileId) const;
  // A new File object of the id into the result (Nothing when it cannot be made).
  static HRESULT HandOut(UINT fileId, VARIANT* pVal);

  std::vector<UINT> m_files;
  CBitVector m_members;
};
