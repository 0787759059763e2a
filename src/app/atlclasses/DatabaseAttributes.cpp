// CDatabase (Database.h): the attribute members: the sets, the items of a
// set stored under no file, the global items made and deleted, searches.
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXRegExp.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/RKAttributeCommon.h"
#include "src/app/atlclasses/RKAttributeItem.h"
#include "src/app/atlclasses/RKAttributeItems.h"
#include "src/app/atlclasses/RKAttributeSets.h"

namespace {

// The refusal for a set name that is not found. AttributeCreateItem also gives it for a set that
// exists but is not of the global class.
constexpr DWORD kDatabaseAttributesNoSuchSet = 45600;
constexpr DWORD kDatabaseAttributesNoSuchAttribute = 45601;

// The set of the name as loaded now; false when there is none (or no database is open).
bool DatabaseAttributesSet(const CString& name, VXSimpleDB::DomainIterator& set) {
  // The iterator may be used only after true. True also tells that there was a store, which is why
  // AttributeFindItems and AttributeTruncateSet go on to call RKAttributeStore() without testing
  // it again.
  VXSimpleDB* store = RKAttributeStore();
  return store && store->GetDomain(name, set);
}

}  // namespace

HRESULT CDatabase::get_AttributeSets(IRKAttributeSets** Sets) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDatabase::get_AttributeSets", __LINE__, kSource);
  if (!RKIsWritableOut(Sets)) return ReportInvalidArgument();
  *Sets = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKAttributeSets* sets = nullptr;
    // The new object goes out just as RKCreateScriptObject returned it, with no AddRef here. The
    // database is not asked, so this member itself does not refuse when none is open.
    if (FAILED(RKCreateScriptObject(&sets))) return E_FAIL;
    *Sets = sets;
    return S_OK;
  });
}

// Owner 0 only: a file set's items of different files share instance ids,
// and read together they would merge into items no file has.
HRESULT CDatabase::AttributeData(BSTR SetName, IRKAttributeItems** Items) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDatabase::AttributeData", __LINE__, kSource);
  if (!RKIsWritableOut(Items)) return ReportInvalidArgument();
  *Items = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB* store = RKAttributeStore();
    // The id 0 covers two cases, no store and no set of that name. The refusal on the next line
    // therefore also protects the use of store further down.
    const UINT setId = store ? store->GetDomainOid(RKAttributeText(SetName)) : 0;
    if (setId == 0) return ReportRefusal(kDatabaseAttributesNoSuchSet);
    CRKAttributeItems* items = CRKAttributeItems::Create(setId, 0);
    if (items == nullptr) return E_FAIL;
    VXSimpleDB::ObjectMap stored;
    // The answer is keyed by owner, and owner 0 is the only one asked for, so stored[0] is the
    // whole result; it is moved, not copied. If DataGet returns false the script gets a collection
    // without items, not an error.
    if (store->DataGet(std::vector<UINT>{0}, stored, setId, 0)) items->Table() = std::move(stored[0]);
    return RKHandOut(items, IID_IRKAttributeItems, Items);
  });
}

HRESULT CDatabase::AttributeCreateSet(BSTR Name, AttributeSetClass Class, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDatabase::AttributeCreateSet", __LINE__, kSource);
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  // Result is already false at this point, so a script that ignores the error still reads "not
  // done". The other changing members that have a Result keep the same order.
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB* store = RKAttributeStore();
    // A set the store does not create is no error of the member: the call returns S_OK and only
    // Result tells the outcome. The same holds for AttributeRemoveSet, AttributeDeleteItem and
    // AttributeTruncateSet.
    if (store && store->DomainCreate(RKAttributeText(Name), static_cast<int>(Class), nullptr, 0)) *Result = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CDatabase::AttributeRemoveSet(BSTR Name, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDatabase::AttributeRemoveSet", __LINE__, kSource);
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB* store = RKAttributeStore();
    if (store && store->DomainDelete(RKAttributeText(Name))) *Result = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CDatabase::AttributeCreateItem(BSTR SetName, IRKAttributeItem** Item) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDatabase::AttributeCreateItem", __LINE__, kSource);
  if (!RKIsWritableOut(Item)) return ReportInvalidArgument();
  *Item = nullptr;
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB::DomainIterator set;
    // The order of the two tests matters, as the iterator is valid only once the set was found.
    // Sets of any other class are refused because the item is made for owner 0, under no file.
    if (!DatabaseAttributesSet(RKAttributeText(SetName), set) || set->second.Class != asclassGlobal)
      return ReportRefusal(kDatabaseAttributesNoSuchSet);
    CRKAttributeItem* item = CRKAttributeItem::Create(set->second.oid, 0, 0, nullptr);
    if (item == nullptr) return E_FAIL;
    return RKHandOut(item, IID_IRKAttributeItem, Item);
  });
}

HRESULT CDatabase::AttributeDeleteItem(IRKAttributeItem* Item, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDatabase::AttributeDeleteItem", __LINE__, kSource);
  if (Item == nullptr || !RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    CRKAttributeItem* item = nullptr;
    // The script passes an interface pointer, while the ids needed below sit in the object behind
    // it. An Item that does not lead to a CRKAttributeItem ends here with the error of that
    // look-up.
    const HRESULT found = RKGetScriptObject(Item, IID_IRKAttributeItem, &item);
    if (FAILED(found)) return found;
    VXSimpleDB* store = RKAttributeStore();
    // The instance is deleted under owner 0, whatever item was passed in; set and instance id
    // alone come from the item.
    if (store && store->DataDeleteInstance(0, item->Data().setId, item->Data().instanceId, 0)) *Result = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CDatabase::AttributeFindItems(BSTR Expression, BSTR SetName, VARIANT AttributeName, VARIANT_BOOL IsRegExp,
                                      IRKAttributeItems** Result) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDatabase::AttributeFindItems", __LINE__, kSource);
  if (SetName == nullptr || !RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CString attributeName;
    RKOptionalString(AttributeName, CString(), attributeName);
    VXSimpleDB::DomainIterator set;
    if (!DatabaseAttributesSet(RKAttributeText(SetName), set)) return ReportRefusal(kDatabaseAttributesNoSuchSet);
    // Stays 0 when the script names no attribute, and Find is then given 0 in place of an
    // attribute's id. A name that the set does not have is refused, so a misspelt one is not
    // mistaken for a search without hits.
    UINT attributeId = 0;
    if (!attributeName.IsEmpty()) {
      const VXSimpleDB::AttributePtr attribute = set->second.GetAttribute(attributeName);
      if (!attribute) return ReportRefusal(kDatabaseAttributesNoSuchAttribute);
      attributeId = attribute->oid;
    }
    // Any value but VARIANT_FALSE asks for an expression, so 1 counts as true here, while
    // CDatabase::GetFiles accepts only VARIANT_TRUE.
    const bool regExp = IsRegExp != VARIANT_FALSE;
    const CString expression = RKAttributeText(Expression);
    // A pattern that does not compile is refused before the store runs it.
    if (regExp && VXRegExp().SetPattern(expression, false) != VXRegExp::RePatternSet) return E_INVALIDARG;
    // The store's search stops at the expression library's error (a match
    // that runs away): that is the script's pattern, not an empty result.
    VXSimpleDB::InstanceMap found;
    // False from Find is an error for expressions only. A plain search goes on and hands out what
    // found holds, which may be nothing.
    if (!RKAttributeStore()->Find(expression, regExp, found, set->second.oid, attributeId) && regExp)
      return E_INVALIDARG;
    CRKAttributeItems* items = CRKAttributeItems::Create(set->second.oid, 0);
    if (items == nullptr) return E_FAIL;
    // The collection is made for the set first and then takes over the found instances; found must
    // not be read after the move.
    items->Table() = std::move(found);
    return RKHandOut(items, IID_IRKAttributeItems, Result);
  });
}

// Refused on a read-only database like the other changes: the store itself
// would empty the set of a catalogue the user opened read-only.
HRESULT CDatabase::AttributeTruncateSet(BSTR SetName, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDatabase::AttributeTruncateSet", __LINE__,
                                  kSource);
  if (SetName == nullptr || !RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    VXSimpleDB::DomainIterator set;
    if (!DatabaseAttributesSet(RKAttributeText(SetName), set)) return ReportRefusal(kDatabaseAttributesNoSuchSet);
    // The store is given the name from the set's own record, not the text the script passed.
    if (RKAttributeStore()->DomainTruncate(set->second.name)) *Result = VARIANT_TRUE;
    return S_OK;
  });
}
