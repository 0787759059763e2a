// CRKAttributeSet (RKAttributeSet.h): the set's fields, its description,
// and the attributes created in it and removed.
#include "src/app/atlclasses/RKAttributeSet.h"

#include <new>
#include <vector>

#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/RKAttribute.h"
#include "src/app/atlclasses/RKAttributeCommon.h"
#include "src/app/atlclasses/RKAttributes.h"

namespace {

// These numbers reach scripts through ReportRefusal, so they have to stay as documented in the
// header.
constexpr DWORD kAttributeSetNoSuchSet = 45600;
constexpr DWORD kAttributeSetNotAnAttribute = 45620;
constexpr DWORD kAttributeSetReferenced = 45621;

// The set of the id as loaded now; false when it is gone (or no database is open).
bool AttributeSetFind(UINT setId, VXSimpleDB::DomainIterator& set) {
  VXSimpleDB* store = RKAttributeStore();
  return store && store->GetDomain(setId, set);
}

}  // namespace

CRKAttributeSet* CRKAttributeSet::Create(UINT setId) { return new (std::nothrow) CRKAttributeSet(setId); }

// Frame of the four getters: it clears the out value, finds the set by id and passes its
// definition to read, whose result becomes the getter's. With the value cleared first, a refused
// call leaves zero or null, not what the caller had there. The line comes in as a parameter so
// that the guard is given the getter's own line instead of the one in this template.
template <typename T, typename Read>
HRESULT CRKAttributeSet::Get(T* out, int line, Read read) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(out)) return ReportInvalidArgument();
  *out = T();
  return RKGuarded(kSource, line, [&] {
    VXSimpleDB::DomainIterator set;
    if (!AttributeSetFind(m_setId, set)) return ReportRefusal(kAttributeSetNoSuchSet);
    // The definition is passed by reference out of the iterator, so read must use it during the
    // call and keep none of it.
    return read(set->second);
  });
}

HRESULT CRKAttributeSet::get_Name(BSTR* Name) {
  return Get(Name, __LINE__, [&](const VXSimpleDB::SDomain& set) {
    *Name = RKAttributeBstr(set.name);
    return S_OK;
  });
}

HRESULT CRKAttributeSet::get_Description(BSTR* Desc) {
  return Get(Desc, __LINE__, [&](const VXSimpleDB::SDomain& set) {
    *Desc = RKAttributeBstr(set.desc);
    return S_OK;
  });
}

HRESULT CRKAttributeSet::get_IsGlobal(VARIANT_BOOL* Result) {
  return Get(Result, __LINE__, [&](const VXSimpleDB::SDomain& set) {
    *Result = set.Class == asclassGlobal ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CRKAttributeSet::get_Attributes(IRKAttributes** Attributes) {
  return Get(Attributes, __LINE__, [&](const VXSimpleDB::SDomain& set) {
    // The collection is given only the set's id, not the definition found here.
    CRKAttributes* attributes = CRKAttributes::Create(set.oid);
    return attributes ? RKHandOut(attributes, IID_IRKAttributes, Attributes) : E_OUTOFMEMORY;
  });
}

// Written whatever the store answers: the set shows what it holds.
HRESULT CRKAttributeSet::put_Description(BSTR Desc) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKAttributeSet::put_Description", __LINE__,
                                  kSource);
  // A null text is refused, not read as empty; to clear the description a caller has to pass a
  // BSTR that is not null but has no characters.
  if (Desc == nullptr) return ReportInvalidArgument();
  // Tested before the set is looked up: on a read-only database a removed set therefore answers
  // 45010, not 45600.
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB::DomainIterator set;
    if (!AttributeSetFind(m_setId, set)) return ReportRefusal(kAttributeSetNoSuchSet);
    // The store takes the set by its name, while this object knows only the id, so the lookup
    // above must come first to supply the current name. The store pointer needs no second test, as
    // AttributeSetFind succeeds only with a store.
    RKAttributeStore()->DomainUpdateDesc(set->second.name, RKAttributeText(Desc).GetString());
    return S_OK;
  });
}

HRESULT CRKAttributeSet::CreateAttribute(BSTR Name, RKAttributeType Type, VARIANT Reference, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKAttributeSet::CreateAttribute", __LINE__,
                                  kSource);
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB* store = RKAttributeStore();
    if (store == nullptr) return ReportReadOnly();
    VXSimpleDB::SAttribute definition;
    definition.domain_oid = m_setId;
    definition.name = RKAttributeText(Name);
    // The cast carries the number over unchanged, so RKAttributeType and EDataType have to number
    // their types alike. A type added to one needs the same value in the other.
    definition.dtype = static_cast<VXSimpleDB::EDataType>(Type);
    // Reference is looked at for this type only; for the others it is ignored and the two ref ids
    // keep the defaults of SAttribute.
    if (Type == atReference) {
      VARIANT target;
      // A script may pass a variable by reference; VariantCopyInd follows it, so the type test
      // sees the object itself and not a VT_BYREF variant.
      if (FAILED(VariantCopyInd(&target, &Reference)) || target.vt != VT_DISPATCH || target.pdispVal == nullptr)
        return ReportInvalidArgument();
      CRKAttribute* referenced = nullptr;
      if (FAILED(RKGetScriptObject(target.pdispVal, IID_IRKAttribute, &referenced)))
        return ReportRefusal(kAttributeSetNotAnAttribute);
      // A reference names both a set and an attribute in it. Given attribute 12 of set 3, the
      // definition stores 3 and 12. CRKAttributeValue later reads the target item from the set and
      // uses the attribute to test whether an item offered as target fits.
      definition.ref_domain_oid = referenced->Definition().domain_oid;
      definition.ref_attribute_oid = referenced->Definition().oid;
    }
    *Result = store->AttributeCreate(definition) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

// Any attribute given goes, whichever set it belongs to.
HRESULT CRKAttributeSet::RemoveAttribute(IRKAttribute* Attribute, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKAttributeSet::RemoveAttribute", __LINE__,
                                  kSource);
  if (Attribute == nullptr || !RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB* store = RKAttributeStore();
    if (store == nullptr) return ReportReadOnly();
    CRKAttribute* attribute = nullptr;
    // An object that is no attribute of this library gives Result False without error, unlike
    // CreateAttribute, which reports 45620 for one.
    if (FAILED(RKGetScriptObject(Attribute, IID_IRKAttribute, &attribute))) return S_OK;
    std::vector<UINT> referencing;
    // Asked before the delete, so that no attribute is left pointing at one that is gone. The list
    // of referencing ids is filled by the call but not used further; its content does not reach
    // the script.
    if (store->AttributeHasReference(attribute->Definition().oid, referencing))
      return ReportRefusal(kAttributeSetReferenced);
    // An attribute the store no longer has leaves nothing to remove.
    const VXSimpleDB::AttributePtr stored = store->GetAttribute(attribute->Definition().oid);
    // The delete works on the definition just fetched from the store, not on the one the script's
    // object carries, which may be older.
    if (stored && store->AttributeDelete(*stored)) *Result = VARIANT_TRUE;
    return S_OK;
  });
}
