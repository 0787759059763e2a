#pragma once
// CRKAttributeSet: one attribute set (coclass RKAttributeSet, interface
// IRKAttributeSet). It holds the set's id and looks the set up at every
// call, so it shows the store's current state and reports a removed set.
// Through it a script reads the set, changes its description and creates
// and removes attributes; sets themselves are made and removed by the
// Database object.
//
// Used on the thread of the script engine that made it; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). [45600] when the set
// is gone; [45010] for a change on a closed or read-only database; a null
// description E_INVALIDARG. CreateAttribute of a reference: no object as
// Reference E_INVALIDARG, an object that is no attribute [45620].
// RemoveAttribute of an attribute that references point to: [45621]. A
// change the store refuses (a name used twice or holding a reserved
// character) is Result False without error.
#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/WinTypes.h"

class CRKAttributeSet : public CRKComClass<CRKAttributeSet, IRKAttributeSet, CLSID_RKAttributeSet> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/RKAttributeSet";

  // A new object for the set id with no reference yet; null when it cannot be made.
  static CRKAttributeSet* Create(UINT setId);
  // The class object's: set 0, which no set has.
  CRKAttributeSet() = default;
  explicit CRKAttributeSet(UINT setId) : m_setId(setId) {}

  UINT SetId() const { return m_setId; }

  // IRKAttributeSet
  HRESULT get_Name(BSTR* Name) override;
  HRESULT get_Description(BSTR* Desc) override;
  HRESULT put_Description(BSTR Desc) override;
  HRESULT get_IsGlobal(VARIANT_BOOL* Result) override;
  HRESULT get_Attributes(IRKAttributes** Attributes) override;
  HRESULT CreateAttribute(BSTR Name, RKAttributeType Type, VARIANT Reference, VARIANT_BOOL* Result) override;
  HRESULT RemoveAttribute(IRKAttribute* Attribute, VARIANT_BOOL* Result) override;

 private:
  // A getter's frame: the out pointer checked, the set looked up (else [45600]).
  template <typename T, typename Read>
  HRESULT Get(T* out, int line, Read read);

  const UINT m_setId = 0;
};
