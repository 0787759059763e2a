#pragma once
// CRKAttributes: the attributes of one attribute set (coclass RKAttributes,
// interface IRKAttributes), in the set's order (sort order, then name). It
// holds the set's id and looks the set up at every call; each attribute it
// hands out is a new RKAttribute with a copy of the definition.
//
// Used on the thread of the script engine that made it; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). [45600] when the set
// is gone; Item by a name no attribute of the set has exactly [45601]; a
// position outside 1 to Count E_INVALIDARG without error information.
#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/WinTypes.h"

class CRKAttributes : public CRKComClass<CRKAttributes, IRKAttributes, CLSID_RKAttributes> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/RKAttributes";

  // A new object for the set id with no reference yet; null when it cannot be made.
  static CRKAttributes* Create(UINT setId);
  // The class object's: set 0, which no set has.
  CRKAttributes() = default;
  explicit CRKAttributes(UINT setId) : m_setId(setId) {}

  // IRKAttributes
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get___NewEnum(IUnknown** ppEnum) override;
  HRESULT Item(VARIANT Index, VARIANT* Values) override;

 private:
  const UINT m_setId = 0;
};
