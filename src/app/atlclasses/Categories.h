#pragma once
// CCategories: a read-only list of categories for scripts (coclass
// Categories, interface ICategories): the ids its maker gave, in the maker's
// order, kept as they were when the object was made; later changes of the
// database do not reach it. Items are Category objects made at each access;
// a name is matched against the listed categories only (the root "@All"
// excepted, which every list answers).
//
// Used on the thread of the calling script; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). Item with a position
// outside 1 to Count, an index that is neither text nor a number, or an
// empty name is E_INVALIDARG without error information; a name no listed
// category has is Nothing and S_OK.
#include <vector>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/WinString.h"

class CRKEngine5;

class CCategories : public CRKComClass<CCategories, ICategories, CLSID_Categories> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/Categories";

  // A new list of a copy of the ids with no reference yet; null when it cannot be made.
  static CCategories* Create(const std::vector<UINT>& ids);
  // Every category of the open database but the root "@All", in the
  // engine's order (each top-level category followed by its descendants).
  // Null with the engine's code when the engine cannot list them, null
  // with 10001 when the object cannot be made.
  static CCategories* CreateAll(CRKEngine5& engine, DWORD& result);
  // A creator's empty list through the class object, filled by SetIds.
  CCategories() = default;
  explicit CCategories(const std::vector<UINT>& ids) : m_ids(ids) {}

  // Only its maker sets the list, before the object is handed out.
  void SetIds(const std::vector<UINT>& ids) { m_ids = ids; }
  const std::vector<UINT>& Ids() const { return m_ids; }

  // ICategories
  HRESULT get_Count(LONG* pVal) override;
  HRESULT Item(VARIANT Index, VARIANT* pItem) override;
  HRESULT __NewEnum(IUnknown** pVal) override;

 private:
  // The first listed category whose name (or full name, when the wanted
  // name holds the separator) equals the name ignoring case; false for
  // none, and when the engine fails for an entry on the way.
  bool FindByName(CRKEngine5& engine, const CString& name, bool fullName, UINT& id) const;
  // The Category object at the 1-based position; E_INVALIDARG outside 1 to Count.
  HRESULT ItemAt(LONG position, VARIANT* pItem) const;
  // A new Category object of the id as a dispatch value.
  static HRESULT HandOut(UINT id, VARIANT* pItem);

  std::vector<UINT> m_ids;
};
