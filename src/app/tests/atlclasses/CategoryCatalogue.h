#pragma once
// A catalogue for the tests of the Category object and the Categories
// list: the written and scanned files of filescripttest::Catalogue, and a
// category tree made through the engine:
//
//   Top               Child (Leaf below it), Sibling
//   Other             child (the same name as Top|Child in another case)
//   2024              a name that is a number
//   Shortcut          an alias of Top|Child
//   Places            a data-driven root: Paris (a generated child), Auto (an automatic group child)
//   Locked            a system category
//   @Keywords, @Builder  the engine's own roots; sunset below @Keywords
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/catalog/RKGroup5.h"
#include "src/app/atlclasses/Categories.h"
#include "src/app/atlclasses/Category.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "win32/TextConv.h"

namespace categorytest {

class Catalogue : public filescripttest::Catalogue {
 protected:
  void SetUp() override {
    filescripttest::Catalogue::SetUp();
    if (HasFatalFailure()) return;
    Build(false);
    if (HasFatalFailure()) return;
    top = Add(0, u"Top");
    child = Add(top, u"Child");
    leaf = Add(child, u"Leaf");
    sibling = Add(top, u"Sibling");
    other = Add(0, u"Other");
    otherChild = Add(other, u"child");
    number = Add(0, u"2024");
    alias = Add(0, u"Shortcut", 0, child);
    places = Add(0, u"Places", CRKGroup5::eFlagDDRoot);
    paris = Add(places, u"Paris", CRKGroup5::eFlagDDChild);
    automatic = Add(places, u"Auto", CRKGroup5::eFlagDDChild | CRKGroup5::eFlagDDAuto);
    locked = Add(0, u"Locked", CRKGroup5::eFlagSystem);
    keywords = Engine().GetKeywordsGroupOid();
    builder = Engine().GetBuilderGroupOid();
    ASSERT_NE(keywords, 0u);
    sunset = Add(keywords, u"sunset");
  }

  UINT Add(UINT parent, const char16_t* name, DWORD flags = 0, UINT aliasOf = 0) {
    CRKGroup5 record;
    record.Name() = name;
    record.Parent() = parent;
    record.Flags() = flags;
    record.Alias() = aliasOf;
    EXPECT_EQ(Engine().AddGroup(&record, false), 10001u) << plat::ToUtf8(name);
    return record.Oid();
  }
  // The record as the engine holds it now.
  CRKGroup5 Group(UINT id) {
    CRKGroup5 record;
    EXPECT_EQ(Engine().GetGroup(id, &record), 10001u) << id;
    return record;
  }
  // The database closed and opened again: what the records read from the file.
  void Reopen(bool readOnly) {
    ASSERT_EQ(Engine().Close(nullptr, 0), 10001u);
    ASSERT_EQ(Open(readOnly), 10001u);
  }

  static _com_ptr_t<ICategory> Category(UINT id) {
    _com_ptr_t<ICategory> category;
    category.Attach(RKNewScriptObject<CCategory>(id));
    return category;
  }
  static _com_ptr_t<ICategories> List(const std::vector<UINT>& ids) {
    _com_ptr_t<ICategories> list;
    list.Attach(RKNewScriptObject<CCategories>(ids));
    return list;
  }
  // The id behind a Category object a member handed out; 0 for Nothing.
  static UINT IdOf(ICategory* category) {
    if (category == nullptr) return 0;
    CCategory* object = nullptr;
    EXPECT_EQ(RKGetScriptObject(category, IID_ICategory, &object), S_OK);
    return object ? object->CategoryId() : 0;
  }
  static UINT IdOf(const VARIANT& item) {
    if (item.vt != VT_DISPATCH || item.pdispVal == nullptr) return 0;
    CCategory* object = nullptr;
    EXPECT_EQ(RKGetScriptObject(item.pdispVal, IID_ICategory, &object), S_OK);
    return object ? object->CategoryId() : 0;
  }
  static std::vector<UINT> IdsOf(ICategories* list) {
    CCategories* object = nullptr;
    EXPECT_EQ(RKGetScriptObject(list, IID_ICategories, &object), S_OK);
    return object ? object->Ids() : std::vector<UINT>{};
  }
  static std::vector<UINT> IdsOf(IFiles* files) {
    CFilesScript* object = nullptr;
    EXPECT_EQ(RKGetScriptObject(files, IID_IFiles, &object), S_OK);
    return object ? object->List() : std::vector<UINT>{};
  }
  // The description of the error information the last member left; empty for none.
  static std::string ErrorText() { return plat::ToUtf8(filescripttest::TakeThreadError().description); }

  UINT top = 0, child = 0, leaf = 0, sibling = 0, other = 0, otherChild = 0, number = 0, alias = 0, places = 0,
       paris = 0, automatic = 0, locked = 0, keywords = 0, builder = 0, sunset = 0;
};

}  // namespace categorytest
