#pragma once
// CFileScript: the automation object of one catalogued file (coclass File,
// interface IFile), handed out by every part of the object model that hands
// out files. It holds the file id and nothing else: every member asks the
// application's engine again, so an object stays usable while the database
// changes, and one whose file left the catalogue keeps its OID while the
// members that read the file's record or location fail.
//
// Used on the thread of the script engine that made it; the engine's calls
// lock as they do; this class holds no lock.
//
// Error rule: the method pattern (RKScriptHelper.h). A member that needs the
// record or the location answers E_FAIL without error information when the
// engine has neither for the id (CRC, Size, LastModified, LTID and the
// name members leave the caller's variable as it was; Width, Height and BPP
// have set it to 0, Folder to Nothing). The rating, label and propagation
// tasks' failures are E_FAIL with error information ([45010] on a read-only
// database, else the engine's [10000]). Members whose objects come with
// later classes of the model (Categories) answer E_NOTIMPL with error
// information and hand out Nothing. The attribute members answer
// [45600] for a set that is no file set (AttributeData: no set of the name)
// and [45010] for a change on a read-only database.
#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/WinTypes.h"

class CRKCatFile5;
class CRKURI;

class CFileScript : public CRKComClass<CFileScript, IFile, CLSID_File> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/FileScript";

  // A new object for the id with no reference yet, or null when it cannot
  // be made; the id is not checked against the catalogue.
  static CFileScript* Create(UINT fileId);
  // The class object's (the coclass is not creatable by scripts): id 0.
  CFileScript() = default;
  explicit CFileScript(UINT fileId) : m_fileId(fileId) {}

  UINT FileId() const { return m_fileId; }

  // IFile
  HRESULT get_OID(ULONGLONG* pVal) override;
  HRESULT get_FileName(BSTR* pVal) override;
  HRESULT get_NameExt(BSTR* pVal) override;
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT get_Ext(BSTR* pVal) override;
  HRESULT get_CRC(ULONG* pVal) override;
  HRESULT put_CRC(ULONG newVal) override;
  HRESULT get_Size(ULONGLONG* pVal) override;
  HRESULT get_LastModified(DATE* pVal) override;
  HRESULT get_Online(VARIANT_BOOL* pVal) override;
  HRESULT get_ReadOnly(VARIANT_BOOL* pVal) override;
  HRESULT get_LTID(BSTR* pVal) override;
  HRESULT get_FileClass(BSTR* pVal) override;
  HRESULT get_FileFormat(BSTR* pVal) override;
  HRESULT get_Width(ULONG* pVal) override;
  HRESULT get_Height(ULONG* pVal) override;
  HRESULT get_BPP(USHORT* pVal) override;
  HRESULT Folder(IRKFolder** pVal) override;
  HRESULT History(IFileHistory** pVal) override;
  HRESULT Categories(VARIANT_BOOL IncludeReferences, VARIANT_BOOL IncludeDataDriven, ICategories** pVal) override;
  HRESULT Collections(ICollections** pVal) override;
  HRESULT get_IsMaster(VARIANT_BOOL* pVal) override;
  HRESULT get_IsVersion(VARIANT_BOOL* pVal) override;
  HRESULT get_IsManualMaster(VARIANT_BOOL* pVal) override;
  HRESULT get_IsManualVersion(VARIANT_BOOL* pVal) override;
  HRESULT get_GetVersionColor(ULONG* Color, VARIANT_BOOL* pVal) override;
  HRESULT BuddyFiles(IBuddyFiles** pVal) override;
  HRESULT Versions(IRelationLinks** pVal) override;
  HRESULT Masters(IRelationLinks** pVal) override;
  HRESULT Stack(IRKStack** pVal) override;
  HRESULT TagData(ITagData** pVal) override;
  HRESULT get_Rating(DOUBLE* pVal) override;
  HRESULT put_Rating(DOUBLE newVal) override;
  HRESULT get_Label(BSTR* pVal) override;
  HRESULT put_Label(BSTR newVal) override;
  HRESULT get_LabelColor(BSTR* pVal) override;
  HRESULT AttributeData(BSTR SetName, IRKAttributeItems** pVal) override;
  HRESULT AttributeCreateItem(BSTR SetName, IRKAttributeItem** pVal) override;
  HRESULT AttributeDeleteItem(IRKAttributeItem* Item, VARIANT_BOOL* pVal) override;
  HRESULT AttributeDeleteItems(BSTR SetName, VARIANT_BOOL* pVal) override;
  HRESULT Propagate(VARIANT Versions) override;

 private:
  // The record or the location of the file; false when the engine has none.
  bool ReadRecord(CRKCatFile5& record) const;
  bool ReadLocation(CRKURI& location) const;
  // One part of the location into the out text, or E_FAIL (text untouched).
  template <typename Part>
  HRESULT LocationText(BSTR* pVal, int line, Part part) const;
  // One value of the record into the out value (with zeroFirst set to 0
  // before the record is read), or E_FAIL.
  template <typename T, typename Field>
  HRESULT RecordField(T* pVal, int line, bool zeroFirst, Field field) const;
  // Whether the relation manager answers the status with the bit set.
  HRESULT StatusBit(VARIANT_BOOL* pVal, UINT bit, int line) const;
  // An object member of a later class: Nothing and E_NOTIMPL.
  template <typename I>
  HRESULT NotYet(I** pVal, const char16_t* member) const;
  // Versions and Masters: the file's version links as master or as version.
  HRESULT VersionLinks(IRelationLinks** pVal, bool versions) const;
  // A task that answered false: [45010] on a read-only database, else [10000].
  static HRESULT ReportTaskFailure();

  const UINT m_fileId = 0;
};
