#pragma once
// CRKAttribute: one attribute definition of an attribute set (coclass
// RKAttribute, interface IRKAttribute), handed out by the attributes
// collection, by a value's Attribute and by the database's attribute events.
//
// The object holds a copy of the definition: a snapshot. Its own setters
// write the whole copy through the attribute store and take the store's
// definition back afterwards; changes made otherwise do not show in it.
//
// Used on the thread of the script engine that made it; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). Setters refuse a
// closed or read-only database ([45010]); the text setters refuse a null
// text (E_INVALIDARG); Name refuses a name another attribute of the set
// has ([45605]) and answers [45601] when the set is gone. A write the store
// refuses is no error: the object shows the stored definition again.
// DefaultReference answers [45601] for an attribute that is no reference or
// whose default names no stored item, [45604] for an item of another set;
// its put also sets the has-default flag, without which the store keeps no
// default text and new values never take it.
#include "Orvida.h"
#include "engine/attributes/VXSimpleDB.h"
#include "src/app/atlclasses/RKComClass.h"

class CRKAttribute : public CRKComClass<CRKAttribute, IRKAttribute, CLSID_RKAttribute> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/RKAttribute";

  // A new object with a copy of the definition and no reference yet; null
  // when it cannot be made.
  static CRKAttribute* Create(const VXSimpleDB::SAttribute& definition);
  // The class object's: an empty definition.
  CRKAttribute() = default;
  explicit CRKAttribute(const VXSimpleDB::SAttribute& definition) : m_definition(definition) {}

  const VXSimpleDB::SAttribute& Definition() const { return m_definition; }

  // IRKAttribute
  HRESULT get_Name(BSTR* Name) override;
  HRESULT put_Name(BSTR Name) override;
  HRESULT get_Description(BSTR* Desc) override;
  HRESULT put_Description(BSTR Desc) override;
  HRESULT get_CurrencySymbol(BSTR* Currency) override;
  HRESULT put_CurrencySymbol(BSTR Currency) override;
  HRESULT get_MustBeUnique(VARIANT_BOOL* Unique) override;
  HRESULT put_MustBeUnique(VARIANT_BOOL Unique) override;
  HRESULT get_Default(BSTR* Value) override;
  HRESULT put_Default(BSTR Value) override;
  HRESULT get_DefaultReference(IRKAttributeItem** Item) override;
  HRESULT put_DefaultReference(IRKAttributeItem* Item) override;
  HRESULT get_Type(RKAttributeType* Type) override;
  HRESULT get_TypeAsString(BSTR* Type) override;

 private:
  // Writes the whole copy, then takes the store's definition of the id.
  void Update(VXSimpleDB& store);
  // A text getter's frame over one field of the copy.
  HRESULT TextOut(BSTR* pVal, const CString& field);
  // The frame of a setter: the read-only refusal (and, with a text, the
  // null check) before the change runs against the open store.
  template <typename Change>
  HRESULT Set(const char16_t* member, int line, const BSTR* text, Change change);

  VXSimpleDB::SAttribute m_definition;
};
