#pragma once
// CRKAttributeSets: every attribute set of the open database (coclass
// RKAttributeSets, interface IRKAttributeSets), in the order of their names
// (ordinal, with regard to case). It holds nothing: every call reads the
// attribute store's current sets, so one that a client makes works as one
// the Database object hands out.
//
// Used on the thread of the script engine that made it; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). Item by a name no set
// has exactly answers [45600]; a position outside 1 to Count E_INVALIDARG
// without error information.
#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"

class CRKAttributeSets : public CRKComClass<CRKAttributeSets, IRKAttributeSets, CLSID_RKAttributeSets> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/RKAttributeSets";

  // IRKAttributeSets
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get___NewEnum(IUnknown** ppEnum) override;
  HRESULT Item(VARIANT Index, VARIANT* Values) override;
};
