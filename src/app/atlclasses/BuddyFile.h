#pragma once
// CBuddyFile and CBuddyFiles: the files that belong to a file by the
// relation definitions' buddy rules (a metadata sidecar beside an image,
// in the database or not), for scripts (coclasses BuddyFile and BuddyFiles,
// interfaces IBuddyFile and IBuddyFiles). Both are snapshots of the
// engine's buddy records taken when the list was made: renaming or deleting
// a buddy file afterwards changes neither. Items are new BuddyFile objects
// made at each access.
//
// Used on the thread of the calling script; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). Item with a position
// outside 1 to Count or an index that is no number is E_INVALIDARG without
// error information; File of a buddy outside the database is Nothing and S_OK.
#include <vector>

#include "Orvida.h"
#include "engine/catalog/RKRelationManager.h"
#include "src/app/atlclasses/RKComClass.h"

class CBuddyFile : public CRKComClass<CBuddyFile, IBuddyFile, CLSID_BuddyFile> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/BuddyFile";

  // A new object of a copy of the record with no reference yet; null when it cannot be made.
  static CBuddyFile* Create(const SBuddy& record);
  CBuddyFile() = default;
  explicit CBuddyFile(const SBuddy& record) : m_record(record) {}

  const SBuddy& Record() const { return m_record; }

  // IBuddyFile
  HRESULT get_FileName(BSTR* Name) override;
  HRESULT get_File(IFile** File) override;

 private:
  SBuddy m_record;
};

class CBuddyFiles : public CRKComClass<CBuddyFiles, IBuddyFiles, CLSID_BuddyFiles> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/BuddyFiles";

  // A new, empty list with no reference yet; null when it cannot be made.
  static CBuddyFiles* Create();
  CBuddyFiles() = default;

  // Only its maker fills the list, before the object is handed out.
  void SetRecords(std::vector<SBuddy> records) { m_records = std::move(records); }
  const std::vector<SBuddy>& Records() const { return m_records; }

  // IBuddyFiles
  HRESULT get_Count(LONG* pVal) override;
  HRESULT __NewEnum(IUnknown** pVal) override;
  HRESULT Item(VARIANT Index, VARIANT* Item) override;

 private:
  std::vector<SBuddy> m_records;
};
