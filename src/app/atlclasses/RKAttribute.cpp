// CRKAttribute (RKAttribute.h): a definition's fields, its setters written
// through the attribute store, and the item its default names.
#include "src/app/atlclasses/RKAttribute.h"

#include <new>
#include <vector>

#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/RKAttributeCommon.h"
#include "src/app/atlclasses/RKAttributeItem.h"
#include "win32/Crt.h"

namespace {

// Answers a script's reads from m_definition, the object's copy of an attribute, and carries its
// changes to the attribute store. A setter changes the copy inside the frame Set, or inside
// similar steps written out in put_DefaultReference, and then calls Update, which writes the copy
// and reads it back. A default that refers to an item is kept as the item's instance number in the
// default text, so the two reference members must agree on that form.
constexpr DWORD kAttributeHasDefault = 0x1;
constexpr DWORD kAttributeUnique = 0x2;
constexpr DWORD kAttributeNoSuchAttribute = 45601;
constexpr DWORD kAttributeWrongSet = 45604;
constexpr DWORD kAttributeNameUsed = 45605;

}  // namespace

CRKAttribute* CRKAttribute::Create(const VXSimpleDB::SAttribute& definition) {
  return new (std::nothrow) CRKAttribute(definition);
}

void CRKAttribute::Update(VXSimpleDB& store) {
  // A refused write leaves the stored definition, which the copy takes back.
  store.AttributeUpdate(m_definition);
  // When the store has no attribute of this id, nothing is taken back and the copy keeps the
  // change.
  if (const VXSimpleDB::AttributePtr stored = store.GetAttribute(m_definition.oid)) m_definition = *stored;
}

HRESULT CRKAttribute::TextOut(BSTR* pVal, const CString& field) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = RKAttributeBstr(field);
  return S_OK;
}

// A null text pointer means the setter has no text to check; a pointer to a null BSTR is a missing
// text. The read-only test comes first, so a null text on a read-only database gets the read-only
// answer. The caller passes its own name and line, so that the log shows the setter and not this
// frame.
template <typename Change>
HRESULT CRKAttribute::Set(const char16_t* member, int line, const BSTR* text, Change change) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, member, line, kSource);
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  if (text != nullptr && *text == nullptr) return ReportInvalidArgument();
  return RKGuarded(kSource, line, [&] {
    VXSimpleDB* store = RKAttributeStore();
    if (store == nullptr) return ReportReadOnly();
    return change(*store);
  });
}

HRESULT CRKAttribute::get_Name(BSTR* Name) { return TextOut(Name, m_definition.name); }

HRESULT CRKAttribute::put_Name(BSTR Name) {
  return Set(u"CRKAttribute::put_Name", __LINE__, &Name, [&](VXSimpleDB& store) {
    CString name = RKAttributeText(Name);
    // Before the lookup, so that " Size " is both compared and stored as "Size".
    name.Trim();
    VXSimpleDB::DomainIterator set;
    if (!store.GetDomain(m_definition.domain_oid, set)) return ReportRefusal(kAttributeNoSuchAttribute);
    // Asked of the set as the store has it now. Finding this attribute itself is no clash, so
    // writing the current name again passes.
    const VXSimpleDB::AttributePtr other = set->second.GetAttribute(name);
    if (other && other->oid != m_definition.oid) return ReportRefusal(kAttributeNameUsed);
    // Changed only after both refusals, so a refused name does not show in the copy.
    m_definition.name = name;
    Update(store);
    return S_OK;
  });
}

HRESULT CRKAttribute::get_Description(BSTR* Desc) { return TextOut(Desc, m_definition.desc); }

HRESULT CRKAttribute::put_Description(BSTR Desc) {
  return Set(u"CRKAttribute::put_Description", __LINE__, &Desc, [&](VXSimpleDB& store) {
    m_definition.desc = RKAttributeText(Desc);
    Update(store);
    return S_OK;
  });
}

HRESULT CRKAttribute::get_CurrencySymbol(BSTR* Currency) { return TextOut(Currency, m_definition.currency_unit); }

HRESULT CRKAttribute::put_CurrencySymbol(BSTR Currency) {
  return Set(u"CRKAttribute::put_CurrencySymbol", __LINE__, &Currency, [&](VXSimpleDB& store) {
    m_definition.currency_unit = RKAttributeText(Currency);
    Update(store);
    return S_OK;
  });
}

HRESULT CRKAttribute::get_MustBeUnique(VARIANT_BOOL* Unique) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Unique)) return ReportInvalidArgument();
  *Unique = (m_definition.flags & kAttributeUnique) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CRKAttribute::put_MustBeUnique(VARIANT_BOOL Unique) {
  return Set(u"CRKAttribute::put_MustBeUnique", __LINE__, nullptr, [&](VXSimpleDB& store) {
    // Any value but 0 counts as true. Only this bit moves: flags 0x1 become 0x3 when it is set and
    // 0x1 again when it is cleared.
    if (Unique != VARIANT_FALSE)
      m_definition.flags |= kAttributeUnique;
    else
      m_definition.flags &= ~kAttributeUnique;
    Update(store);
    return S_OK;
  });
}

HRESULT CRKAttribute::get_Default(BSTR* Value) { return TextOut(Value, m_definition.default_val); }

// The has-default flag follows the text; no other flag changes.
HRESULT CRKAttribute::put_Default(BSTR Value) {
  // No text is handed to the frame, so a null Value is accepted: it becomes an empty text and
  // removes the default, flags 0x3 becoming 0x2.
  return Set(u"CRKAttribute::put_Default", __LINE__, nullptr, [&](VXSimpleDB& store) {
    m_definition.default_val = RKAttributeText(Value);
    if (m_definition.default_val.IsEmpty())
      m_definition.flags &= ~kAttributeHasDefault;
    else
      m_definition.flags |= kAttributeHasDefault;
    Update(store);
    return S_OK;
  });
}

HRESULT CRKAttribute::get_DefaultReference(IRKAttributeItem** Item) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Item)) return ReportInvalidArgument();
  *Item = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    if (m_definition.dtype != VXSimpleDB::DataTypeReference) return ReportRefusal(kAttributeNoSuchAttribute);
    VXSimpleDB* store = RKAttributeStore();
    // A referred attribute that is gone, or a closed database, answers S_OK with a null Item, not
    // a refusal.
    if (store == nullptr || !store->GetAttribute(m_definition.ref_attribute_oid)) return S_OK;
    // The reverse of put_DefaultReference: "17" becomes instance 17, and a text that does not
    // start with a number becomes 0.
    const std::vector<UINT> instance = {static_cast<UINT>(_wtoi64(m_definition.default_val))};
    VXSimpleDB::InstanceMap table;
    if (!store->DataGet(0, table, m_definition.ref_domain_oid, 0, &instance) || table.empty())
      return ReportRefusal(kAttributeNoSuchAttribute);
    // Create copies the values, so the item does not depend on the local table.
    CRKAttributeItem* item =
        CRKAttributeItem::Create(m_definition.ref_domain_oid, 0, table.begin()->first, &table.begin()->second);
    if (item == nullptr) return E_FAIL;
    return RKHandOut(item, IID_IRKAttributeItem, Item);
  });
}

HRESULT CRKAttribute::put_DefaultReference(IRKAttributeItem* Item) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKAttribute::put_DefaultReference", __LINE__,
                                  kSource);
  if (Item == nullptr) return ReportInvalidArgument();
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB* store = RKAttributeStore();
    if (store == nullptr) return ReportReadOnly();
    if (!store->GetAttribute(m_definition.ref_attribute_oid)) return ReportRefusal(kAttributeNoSuchAttribute);
    CRKAttributeItem* item = nullptr;
    const HRESULT found = RKGetScriptObject(Item, IID_IRKAttributeItem, &item);
    if (FAILED(found)) return found;
    // The instance number alone is stored, and get_DefaultReference looks it up in ref_domain_oid;
    // taken from another set it would name a different item or none.
    if (item->Data().setId != m_definition.ref_domain_oid) return ReportRefusal(kAttributeWrongSet);
    // The default exists now: without its flag the store would drop the
    // text when it reloads, and new values would never take it.
    m_definition.default_val.Format(u"%u", item->Data().instanceId);
    m_definition.flags |= kAttributeHasDefault;
    Update(*store);
    return S_OK;
  });
}

// The engine's number goes out unchanged, so RKAttributeType must number the types as VXSimpleDB
// does.
HRESULT CRKAttribute::get_Type(RKAttributeType* Type) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Type)) return ReportInvalidArgument();
  *Type = static_cast<RKAttributeType>(m_definition.dtype);
  return S_OK;
}

HRESULT CRKAttribute::get_TypeAsString(BSTR* Type) {
  // When the engine has no word for the type, the script reads "unknown" and not an empty text.
  const CString word = VXSimpleDB::DataTypeToString(m_definition.dtype);
  return TextOut(Type, word.IsEmpty() ? CString(u"unknown") : word);
}
