// The Categories list over the category tree of categorytest::Catalogue:
// Item as one table of positions, numbers, the root's name, full and plain
// names; the enumerator's copies outliving a deleted category and the
// list; the list of every category but the root; late-bound calls as a
// script makes them; the pointer checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/app/atlclasses/Database.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/atlclasses/CategoryCatalogue.h"

namespace {

// Checks the Categories object by Item and its index, by the enumerator, and by the dispatch calls
// a script engine makes. Lists are built straight from ids with List or taken from the Database
// object, and answers are turned back into ids with IdOf and IdsOf, where 0 stands for Nothing. A
// list keeps the ids it was made with, so a later change to the tree shows in the answers of a
// category object but not in the list.
class CategoriesList : public categorytest::Catalogue {};

TEST_F(CategoriesList, ItemFindsByPositionAndByNameWithinTheList) {
  // child and otherChild have names that differ in case alone, and child comes first, which
  // decides the look-up by plain name. sibling and other are left out so that names the engine
  // knows can still be missing from the list.
  const std::vector<UINT> listed = {top, child, leaf, otherChild, number, places};
  _com_ptr_t<ICategories> list = List(listed);
  LONG count = 0;
  ASSERT_EQ(list->get_Count(&count), S_OK);
  ASSERT_EQ(count, 6);
  // Text that names nothing in the list is an answer, S_OK with Nothing, while a position out of
  // range, blank text or an unusable kind is an error. Numbers are positions and text is a name:
  // 2024 is found as text, and "1" does not mean the first entry.
  const struct {
    const char* what;
    _variant_t index;
    HRESULT hr;
    UINT expected;  // 0: Nothing
  } cases[] = {
      {"position 1", _variant_t(LONG(1)), S_OK, top},
      {"position Count", _variant_t(LONG(6)), S_OK, places},
      {"position 0", _variant_t(LONG(0)), E_INVALIDARG, 0},
      {"position Count + 1", _variant_t(LONG(7)), E_INVALIDARG, 0},
      {"1 as a floating-point number", _variant_t(2.0), S_OK, child},
      {"true as an index is -1", _variant_t(true), E_INVALIDARG, 0},
      {"\"1\" as text is a name", _variant_t(u"1"), S_OK, 0},
      {"a number's name as text", _variant_t(u"2024"), S_OK, number},
      {"@all", _variant_t(u"@all"), S_OK, CRKGroup5::kRootId},
      {"@ALL with blanks", _variant_t(u"  @ALL "), S_OK, CRKGroup5::kRootId},
      {"a full path", _variant_t(u"Top|Child|Leaf"), S_OK, leaf},
      {"a full path below @ALL|", _variant_t(u"@All|top|child"), S_OK, child},
      {"a full path of a category not listed", _variant_t(u"Top|Sibling"), S_OK, 0},
      {"a plain name in another case, trimmed: the first listed", _variant_t(u" child "), S_OK, child},
      {"the name of a category not listed", _variant_t(u"other"), S_OK, 0},
      {"the plain name of a category below another", _variant_t(u"LEAF"), S_OK, leaf},
      {"an unknown name", _variant_t(u"Nowhere"), S_OK, 0},
      {"an empty name", _variant_t(u"   "), E_INVALIDARG, 0},
      {"an index of no usable kind", _variant_t(static_cast<IDispatch*>(nullptr)), E_INVALIDARG, 0},
  };
  // The variant points at this variable instead of holding a value, so Item has to follow the
  // pointer: 3 leads to leaf, the third id.
  LONG byReference = 3;
  VARIANT referenced = _variant_t::ByRef(VT_I4, &byReference);
  {
    VARIANT item;
    EXPECT_EQ(list->Item(referenced, &item), S_OK) << "a position by reference";
    EXPECT_EQ(IdOf(item), leaf);
  }
  for (const auto& c : cases) {
    VARIANT item;
    EXPECT_EQ(list->Item(c.index, &item), c.hr) << c.what;
    // IdOf gives 0 for a variant of another type too, so the type is checked on its own, for the
    // refused calls as well.
    EXPECT_EQ(item.vt, VT_DISPATCH) << c.what;
    EXPECT_EQ(IdOf(item), c.expected) << c.what;
    item.Clear();
  }
}

TEST_F(CategoriesList, TheEnumeratorVisitsItsCopiesWhateverHappensMeanwhile) {
  _com_ptr_t<ICategories> list = List({top, sibling, other});
  _com_ptr_t<IUnknown> unknown;
  ASSERT_EQ(list->__NewEnum(&unknown), S_OK);
  // The cast takes no reference, so unknown must stay alive for as long as enumerator is used.
  auto* enumerator = dynamic_cast<IEnumVARIANT*>(unknown.GetInterfacePtr());
  ASSERT_NE(enumerator, nullptr);
  list = nullptr;
  // The category goes after the enumerator is made but before the first Next, and its id must
  // still come up in its place.
  ASSERT_EQ(Engine().RemoveGroup(sibling), 10001u);
  std::vector<UINT> visited;
  VARIANT item;
  ULONG fetched = 0;
  while (enumerator->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    visited.push_back(IdOf(item));
    item.Clear();
  }
  EXPECT_EQ(visited, (std::vector<UINT>{top, sibling, other}));
  // The deleted one is still an object; asking it shows it is gone.
  CCategory deleted(sibling);
  BSTR name = nullptr;
  EXPECT_EQ(deleted.get_Name(&name), E_FAIL);
}

// The Database object's list of every category.
TEST_F(CategoriesList, TheDatabaseListsEveryCategoryButTheRootInTheEnginesOrder) {
  _com_ptr_t<IDatabase> database;
  database.Attach(RKNewScriptObject<CDatabase>());
  _com_ptr_t<ICategories> all;
  ASSERT_EQ(database->Categories(&all), S_OK) << ErrorText();
  const std::vector<UINT> listed = IdsOf(all);
  std::vector<UINT> engineOrder;
  ASSERT_EQ(Engine().GetGroups(engineOrder), 10001u);
  // The root is taken out and the rest compared as it stands, order included.
  engineOrder.erase(std::find(engineOrder.begin(), engineOrder.end(), CRKGroup5::kRootId));
  EXPECT_EQ(listed, engineOrder);
  for (UINT id : {top, child, leaf, sibling, alias, paris, sunset, keywords, builder})
    EXPECT_NE(std::find(listed.begin(), listed.end(), id), listed.end()) << id;
  // Each top-level category comes before its descendants.
  const auto at = [&](UINT id) { return std::find(listed.begin(), listed.end(), id); };
  EXPECT_LT(at(top), at(child));
  EXPECT_LT(at(child), at(leaf));
  // A list made before a change keeps what it held.
  const UINT added = Add(0, u"Later");
  EXPECT_EQ(IdsOf(all), listed);
  // Taking the address of the smart pointer releases the older list, so that one had to be checked
  // first.
  ASSERT_EQ(database->Categories(&all), S_OK);
  const std::vector<UINT> now = IdsOf(all);
  EXPECT_NE(std::find(now.begin(), now.end(), added), now.end());
}

// As a script calls them: by name through the dispatch interface, the
// default member with an index, and a for-each loop's __NewEnum.
TEST_F(CategoriesList, LateBoundCallsReachTheMembers) {
  _com_ptr_t<ICategories> list = List({top, other});
  _variant_t value;
  ASSERT_EQ(apptest::Call(list, u"Count", {}, &value), S_OK);
  EXPECT_EQ(value.lVal, 2);
  ASSERT_EQ(apptest::Call(list, u"Item", {_variant_t(u"OTHER")}, &value), S_OK);
  ASSERT_EQ(value.vt, VT_DISPATCH);
  _variant_t name;
  ASSERT_EQ(apptest::Call(value.pdispVal, u"Name", {}, &name), S_OK);
  EXPECT_EQ(apptest::TextOf(name), "Other");
  ASSERT_EQ(apptest::Call(value.pdispVal, u"QualifiedName", {}, &name), S_OK);
  EXPECT_EQ(apptest::TextOf(name), "Other");
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  _variant_t enumerator;
  // A for-each loop asks by the reserved DISPID_NEWENUM and not by name, and the flags allow for a
  // method or a property.
  ASSERT_EQ(list->Invoke(DISPID_NEWENUM, IID_NULL, 1033, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &enumerator,
                         nullptr, nullptr),
            S_OK);
  EXPECT_TRUE(enumerator.vt == VT_UNKNOWN || enumerator.vt == VT_DISPATCH);
  _variant_t put(u"Renamed by a script");
  ASSERT_EQ(apptest::Call(value.pdispVal, u"Description", {put}, nullptr, DISPATCH_PROPERTYPUT), S_OK);
  // Group reads the record from the engine, which shows that the put went past the script object.
  EXPECT_EQ(plat::ToUtf8(Group(other).Description().GetString()), "Renamed by a script");
}

TEST_F(CategoriesList, NullAndUnwritableOutPointersAreRefused) {
  // One entry makes position 1 valid, leaving the out pointer as the sole reason to refuse Item.
  _com_ptr_t<ICategories> list = List({top});
  filescripttest::ExpectPointersRefused(
      {
          {"Count", [&](void* p) { return list->get_Count(static_cast<LONG*>(p)); }},
          {"Item", [&](void* p) { return list->Item(_variant_t(LONG(1)), static_cast<VARIANT*>(p)); }},
          {"__NewEnum", [&](void* p) { return list->__NewEnum(static_cast<IUnknown**>(p)); }},
      },
      IID_ICategories);
}

}  // namespace
