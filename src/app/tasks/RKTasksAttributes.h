#pragma once
// CRKTaskAttributes: the task through which the program changes the user
// attribute database (VXSimpleDB) of the open database: the values the
// attribute grid stores, and the attribute exchange file that carries a
// schema with its values to another database (RKTasksAttributesExport.cpp).
// No operation can be undone: each clears the undo and redo flags, so the
// task manager destroys the task as soon as it is handed over.
//
// Everything runs on the user-interface thread.
//
// Error rule: every operation answers false when its work is not whole; an
// exception is logged (source RKTasksAttributes) and answers false, with
// the transaction rolled back and a half-written export file removed.
// SetObjectValues shows no message; its caller decides what to say.
#include <functional>
#include <map>
#include <vector>

#include "engine/attributes/VXSimpleDB.h"
#include "src/app/tasks/RKTaskBase.h"

class CRKProgressDialogHelper;
class VXXMLWriter;

class CRKTaskAttributes : public CRKTaskBase {
 public:
  // Options of the export, a bit mask.
  enum : DWORD {
    eExportData = 0x2,       // the data part and with it the files part
    eExportSelection = 0x4,  // file sets limited to the active file window's selection
  };

  // Always interactive: the export shows its progress window.
  CRKTaskAttributes();
  ~CRKTaskAttributes() override;

  // Writes the map's values flagged updated or deleted, all in one
  // transaction; with option 71 each object's versions (relation mask
  // 0x20000) then take the object's values of every set the map touches.
  // The user value travels with the change events. False for an empty map,
  // a transaction that does not begin, or any write that fails (nothing
  // stays written then).
  bool SetObjectValues(const VXSimpleDB::ObjectMap& values, DWORD dwUserValue);

  // With an empty path the export dialog chooses file, options and sets;
  // with a path, every set with its data for all files goes to that path
  // without a question. True when the file was written completely.
  bool ExportXML(const CString& strPath);
  // What the export dialog's answer leads to: an existing file is replaced
  // only when the user agrees and it is not read-only; with
  // eExportSelection the active file window's selected files, else (and
  // when none is selected) all files. An empty name list exports every set.
  bool ExportXML(const CString& strPath, DWORD dwOptions, const std::vector<CString>& setNames);

  // Options of the import, a bit mask.
  enum : DWORD {
    eImportMapByCRC = 0x100,    // files found by checksum on any volume, not by path and volume serial
    eImportGlobalData = 0x200,  // the data part (the values of global sets)
    eImportFileData = 0x400,    // the files part mapped and the values of file sets
  };

  // Whether the file is an attribute exchange file: true with its sets by
  // name (ids and references as the file holds them) when at least one
  // usable set is in it; has-data tells whether it holds a data part.
  bool TestXML(const CString& strPath, VXSimpleDB::DomainMap& sets, bool& bHasData);
  // With an empty path the import dialog chooses file, options and sets;
  // until the program has it the answer is false. With a path, every set
  // of the file with its data (eImportGlobalData | eImportFileData).
  // Sets of the same names are replaced; everything happens in one
  // transaction, so a false answer leaves the attribute database as it was.
  // A reference of another set into a replaced one follows it to the new
  // set's attribute of the same name; when the file's set has none, the
  // import is refused before anything changes. A file whose sets share a
  // set or attribute id, or whose reference names an attribute that is not
  // in the set it names, is refused with the line of the entry.
  bool ImportXML(const CString& strPath);
  // What the import dialog's answer leads to; an empty name list imports every set.
  bool ImportXML(const CString& strPath, DWORD dwOptions, const std::vector<CString>& setNames);

  // Modes of the older generation's import, a bit mask.
  enum : DWORD {
    eRK3ByCRC = 0x2,     // file rows found by checksum on any volume, not by path and volume serial
    eRK3ImageSet = 0x4,  // the set of file values is being imported
  };
  // The older generation's property database file (root OrvidaPropertyDB)
  // carried into new attribute sets ("Name_1" when the name is taken), each
  // row a new instance; all in one transaction. True when committed; a file
  // without a property set changes nothing and answers false. A reference
  // property whose set or property cannot be found is not kept (logged as
  // an error), as the exchange import does, so that no attribute points at
  // a set that does not exist.
  bool ImportRK3Schema(const CString& strPath, DWORD dwMode);

  bool Undo() override { return true; }

  // Called where the export polls its progress window, with the helper and
  // the objects (or files) written so far in the running part; null ends it.
  using ProgressHook = std::function<void(CRKProgressDialogHelper*, size_t)>;
  static void SetExportProgressHookForTesting(ProgressHook hook);
  // Called with the path of the file written aside just before the writer
  // writes it; null ends it.
  using WriteHook = std::function<void(const CString&)>;
  static void SetExportWriteHookForTesting(WriteHook hook);

 private:
  struct SExport;
  // The export proper, to the target through a file aside it.
  bool Export(const CString& strPath, DWORD dwOptions, const std::vector<CString>& setNames,
              const std::vector<UINT>& fileIds);
  void WriteSchema(SExport& run);
  void WriteDomainSchema(SExport& run, const VXSimpleDB::SDomain& domain);
  void WriteAttributeSchema(SExport& run, const VXSimpleDB::SAttribute& attribute);
  bool WriteDomainData(SExport& run, const VXSimpleDB::SDomain& domain);
  bool WriteFiles(SExport& run);
  bool ExportCancelled(size_t nDone) const;
  void CloseProgress();

  struct SImport;
  // The import's steps (RKTasksAttributesImport.cpp), in the order ImportXML takes them.
  bool OpenFile(const CString& strPath, SImport& run);
  bool LoadDomains(SImport& run, const std::vector<CString>& setNames);
  // Refuses a file whose sets share an id, whose attributes share one, or
  // whose reference names an attribute of another set than it names.
  bool CheckIds(SImport& run);
  // The references of the other sets into sets the import replaces; false
  // (logged) when the file's set lacks an attribute one of them needs.
  bool PlanFollowers(SImport& run);
  bool Follow(SImport& run);
  bool LoadFiles(SImport& run);
  bool ImportDomains(SImport& run);
  bool ImportData(SImport& run);
  bool Import(const CString& strPath, DWORD dwOptions, const std::vector<CString>& setNames);
  bool ImportCancelled() const;
  struct SRK3Set;
  // The older generation's import (RKTasksAttributesImportRK3.cpp).
  bool ImportRK3Sets(SImport& run, std::vector<SRK3Set>& sets);
  bool ImportRK3Set(SRK3Set& set);
  bool ImportRK3Data(SImport& run, std::vector<SRK3Set>& sets, DWORD dwMode);
  // The data set of run.dataSet.
  bool ImportRK3DataSet(SImport& run, std::vector<SRK3Set>& sets, DWORD dwMode);

  CRKProgressDialogHelper* m_pProgress = nullptr;
  // During an import: ids in the file to the ids created for them; emptied
  // when an import starts creating sets.
  std::map<UINT, UINT> m_attributeIds;
  std::map<UINT, UINT> m_domainIds;
};
