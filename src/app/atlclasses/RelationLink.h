#pragma once
// CRelationLink and CRelationLinks: the version links of a file for
// scripts (coclasses RelationLink and RelationLinks, interfaces
// IRelationLink and IRelationLinks), as the File object's Versions and
// Masters give them: one entry per link of an enabled definition, in the
// definitions' sequence. Snapshots of the engine's records taken when the
// list was made, each with the linked file's path read from the catalogue
// then (empty only when the file was gone). Items are new link objects made
// at each access. Only the definition's name is read at the call.
//
// Used on the thread of the calling script; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). Item with a position
// outside 1 to Count or an index that is no number is E_INVALIDARG without
// error information; a definition that is gone has the empty name.
#include <vector>

#include "Orvida.h"
#include "engine/catalog/RKRelationManager.h"
#include "src/app/atlclasses/RKComClass.h"

class CRKEngine5;

class CRelationLink : public CRKComClass<CRelationLink, IRelationLink, CLSID_RelationLink> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/RelationLink";

  // A new object of a copy of the record with no reference yet; null when it cannot be made.
  static CRelationLink* Create(const SRelationLink& record);
  CRelationLink() = default;
  explicit CRelationLink(const SRelationLink& record) : m_record(record) {}

  const SRelationLink& Record() const { return m_record; }

  // IRelationLink
  HRESULT get_FileName(BSTR* Name) override;
  HRESULT get_File(IFile** File) override;
  HRESULT get_RelationDefinitionName(BSTR* Name) override;
  HRESULT get_IsManual(VARIANT_BOOL* Result) override;

 private:
  SRelationLink m_record;
};

class CRelationLinks : public CRKComClass<CRelationLinks, IRelationLinks, CLSID_RelationLinks> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/RelationLinks";

  // A new, empty list with no reference yet; null when it cannot be made.
  static CRelationLinks* Create();
  // The version links of the file as master (versions) or as the linked
  // file (masters), each record's path filled from the catalogue; false
  // when the engine cannot list them.
  static bool ReadVersionLinks(CRKEngine5& engine, UINT fileId, bool versions, std::vector<SRelationLink>& links);
  CRelationLinks() = default;

  // Only its maker fills the list, before the object is handed out.
  void SetRecords(std::vector<SRelationLink> records) { m_records = std::move(records); }
  const std::vector<SRelationLink>& Records() const { return m_records; }

  // IRelationLinks
  HRESULT get_Count(LONG* pVal) override;
  HRESULT __NewEnum(IUnknown** pVal) override;
  HRESULT Item(VARIANT Index, VARIANT* Item) override;

 private:
  std::vector<SRelationLink> m_records;
};
