// The Database object's attribute members on a real database: the sets,
// the global items read, made, deleted and searched, and sets made,
// removed and emptied.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/app/tests/atlclasses/AttributeCatalogue.h"

namespace {

using attributetest::LastCode;

// The tests drive the Database object and check it from two sides: through the item and set
// objects it hands out, and with SQL on the stored rows through Rows. The latter shows what a call
// left behind, whatever the objects answer.
class DatabaseAttributes : public attributetest::Catalogue {
 protected:
  // The Name of every item of the collection, in its order.
  static std::vector<std::string> Names(IRKAttributeItems* items) {
    std::vector<std::string> names;
    LONG count = 0;
    EXPECT_EQ(items->get_Count(&count), S_OK);
    // Positions count from 1 up to and including count.
    for (LONG i = 1; i <= count; ++i) {
      VARIANT found;
      EXPECT_EQ(items->Item(VARIANT(i), &found), S_OK);
      names.push_back(apptest::TextOf(Read(ValueOf(attributetest::As<IRKAttributeItem>(found), u"Name"))));
    }
    return names;
  }
};

TEST_F(DatabaseAttributes, GlobalItemsAreReadMadeDeletedAndFound) {
  _com_ptr_t<IDatabase> database = Database();
  // Made out of alphabetical order on purpose of the later checks: the expected lists Ann, Bea,
  // Abe follow the order of making, and a sorted answer would fail.
  _com_ptr_t<IRKAttributeItem> ann = Person(u"Ann"), bea = Person(u"Bea"), abe = Person(u"Abe");
  // Items of files in the file set share instance ids with each other; they
  // are no global items.
  for (UINT file : {1u, 2u}) {
    _com_ptr_t<IRKAttributeItem> item = NewFileItem(file);
    // The same text as the global item's name, so a search for "Bea" that reached into the files'
    // items would find too many.
    ASSERT_EQ(ValueOf(item, u"Title")->put_Value(VARIANT(u"Bea")), S_OK);
    VARIANT_BOOL written = VARIANT_FALSE;
    ASSERT_EQ(item->WriteBack(&written), S_OK);
  }

  _com_ptr_t<IRKAttributeItems> items;
  ASSERT_EQ(database->AttributeData(apptest::Bstr(u"People"), &items), S_OK);
  EXPECT_EQ(Names(items), (std::vector<std::string>{"Ann", "Bea", "Abe"}));
  // Archive is a file set. It answers S_OK with an empty collection although two files have items,
  // whereas an unknown set is an error.
  ASSERT_EQ(database->AttributeData(apptest::Bstr(u"Archive"), &items), S_OK);
  LONG count = -1;
  ASSERT_EQ(items->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(database->AttributeData(apptest::Bstr(u"Nowhere"), &items), E_FAIL);
  EXPECT_EQ(LastCode(), 45600u);
  // Taking the address of a _com_ptr_t releases what it held, so null means that the failing call
  // handed nothing out.
  EXPECT_EQ(items.GetInterfacePtr(), nullptr);

  // A note no pattern of nested repeats can get through: the match runs away.
  ASSERT_EQ(ValueOf(abe, u"Note")->put_Value(VARIANT(u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx")), S_OK);
  VARIANT_BOOL noted = VARIANT_FALSE;
  ASSERT_EQ(abe->WriteBack(&noted), S_OK);
  ASSERT_EQ(noted, VARIANT_TRUE);

  // Searches: one attribute or all, exact or by pattern; a pattern that
  // does not compile or runs away is the script's argument.
  const struct {
    const char16_t* expression;
    const char16_t* set;
    VARIANT attribute;
    bool pattern;
    HRESULT hr;
    std::vector<std::string> names;
    DWORD code;
  } searches[] = {
      {u"Bea", u"People", VARIANT(u"Name"), false, S_OK, {"Bea"}, 0},
      {u"Bea", u"People", VARIANT::Error(DISP_E_PARAMNOTFOUND), false, S_OK, {"Bea"}, 0},
      {u"^A", u"People", VARIANT(u"Name"), true, S_OK, {"Ann", "Abe"}, 0},
      {u"n/a", u"People", VARIANT(u"Name"), false, S_OK, {}, 0},
      {u"Bea", u"People", VARIANT(u"Title"), false, E_FAIL, {}, 45601},
      {u"Bea", u"Nowhere", VARIANT(u"Name"), false, E_FAIL, {}, 45600},
      {u"^x+$", u"People", VARIANT::Error(DISP_E_PARAMNOTFOUND), true, S_OK, {"Abe"}, 0},
      {u"(x*)*y", u"People", VARIANT(u"Note"), true, E_INVALIDARG, {}, 0},
      {u"(x*)*y", u"People", VARIANT::Error(DISP_E_PARAMNOTFOUND), true, E_INVALIDARG, {}, 0},
      {u"(Bea", u"People", VARIANT(u"Name"), true, E_INVALIDARG, {}, 0},
      {u"(x*)*y", u"People", VARIANT(u"Note"), false, S_OK, {}, 0},
  };
  for (const auto& s : searches) {
    SCOPED_TRACE(plat::ToUtf8(s.expression) + " in " + plat::ToUtf8(s.set));
    _com_ptr_t<IRKAttributeItems> found;
    EXPECT_EQ(database->AttributeFindItems(apptest::Bstr(s.expression), apptest::Bstr(s.set), s.attribute,
                                           s.pattern ? VARIANT_TRUE : VARIANT_FALSE, &found),
              s.hr);
    // A code of 0 means that none is checked; the rows with E_INVALIDARG rest on the HRESULT
    // alone.
    if (s.code) EXPECT_EQ(LastCode(), s.code);
    if (s.hr == S_OK) EXPECT_EQ(Names(found), s.names);
    if (s.hr != S_OK) EXPECT_EQ(found.GetInterfacePtr(), nullptr);
  }

  // A new global item; none of a file set.
  _com_ptr_t<IRKAttributeItem> made;
  ASSERT_EQ(database->AttributeCreateItem(apptest::Bstr(u"People"), &made), S_OK);
  // The new item has no instance id yet. It is not written back here, and the names read at the
  // end do not include it.
  EXPECT_EQ(InstanceOf(made), 0u);
  // An existing set of the file class is refused with the same code as a set that does not exist.
  EXPECT_EQ(database->AttributeCreateItem(apptest::Bstr(u"Archive"), &made), E_FAIL);
  EXPECT_EQ(LastCode(), 45600u);

  VARIANT_BOOL deleted = VARIANT_FALSE;
  ASSERT_EQ(database->AttributeDeleteItem(bea, &deleted), S_OK);
  EXPECT_EQ(deleted, VARIANT_TRUE);
  // Global items are stored with obj_oid 0. The condition is needed because files' items can have
  // the same instance id as Bea.
  EXPECT_EQ(Rows("SELECT count(*) FROM vxsdb_data WHERE obj_oid = 0 AND inst_oid = " +
                 std::to_string(InstanceOf(bea))),
            "0\n");
  EXPECT_EQ(Rows("SELECT count(*) FROM vxsdb_data WHERE obj_oid <> 0"), "2\n") << "the files' items stay";
  ASSERT_EQ(database->AttributeData(apptest::Bstr(u"People"), &items), S_OK);
  EXPECT_EQ(Names(items), (std::vector<std::string>{"Ann", "Abe"}));
  _com_ptr_t<IFile> file = File(1);
  // Two kinds of wrong argument, two answers: an object of another type gives E_POINTER, a null
  // pointer E_INVALIDARG.
  EXPECT_EQ(database->AttributeDeleteItem(reinterpret_cast<IRKAttributeItem*>(file.GetInterfacePtr()), &deleted),
            E_POINTER);
  EXPECT_EQ(database->AttributeDeleteItem(nullptr, &deleted), E_INVALIDARG);
}

TEST_F(DatabaseAttributes, SetsAreMadeRemovedAndEmptiedAndReadOnlyRefusesTheirChanges) {
  _com_ptr_t<IDatabase> database = Database();
  // Gives the People set a stored value, so that emptying it later has something to remove.
  Person(u"Ann");
  VARIANT_BOOL result = VARIANT_FALSE;
  ASSERT_EQ(database->AttributeCreateSet(apptest::Bstr(u"Places"), asclassGlobal, &result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  // A name that is not accepted is no failure of the call: it answers S_OK with false, and the
  // rows below show that no set was made.
  ASSERT_EQ(database->AttributeCreateSet(apptest::Bstr(u"Bad.Name"), asclassFile, &result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  // The class column holds 0 for a global set and 10 for a file set.
  EXPECT_EQ(Rows("SELECT name, class FROM vxsdb_domain ORDER BY name"), "Archive|10\nPeople|0\nPlaces|0\n");
  _com_ptr_t<IRKAttributeSets> sets;
  ASSERT_EQ(database->get_AttributeSets(&sets), S_OK);
  LONG count = 0;
  ASSERT_EQ(sets->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
  // Each set with its class, as the collection hands them out.
  std::vector<std::string> listed;
  for (LONG i = 1; i <= count; ++i) {
    VARIANT found;
    ASSERT_EQ(sets->Item(VARIANT(i), &found), S_OK);
    _com_ptr_t<IRKAttributeSet> set = attributetest::As<IRKAttributeSet>(found);
    ASSERT_TRUE(set);
    // Releases the reference held by the variant; set keeps its own and is used further on.
    VariantClear(&found);
    BSTR name = nullptr;
    // 5 is no valid boolean, so a value left unwritten is listed as " ?" and fails the comparison.
    VARIANT_BOOL global = 5;
    ASSERT_EQ(set->get_Name(&name), S_OK);
    ASSERT_EQ(set->get_IsGlobal(&global), S_OK);
    listed.push_back(attributetest::Utf8(name) + (global == VARIANT_TRUE ? " global" : global == 0 ? " file" : " ?"));
  }
  // Sorted so that the test does not depend on the order in which the sets are handed out.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"Archive file", "People global", "Places global"}));

  ASSERT_EQ(database->AttributeRemoveSet(apptest::Bstr(u"Places"), &result), S_OK);
  // -1 is the value of VARIANT_TRUE.
  EXPECT_EQ(result, -1);
  ASSERT_EQ(database->AttributeTruncateSet(apptest::Bstr(u"People"), &result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  // Emptying removes the values but keeps the definition: no data rows are left, while the three
  // attributes of People remain.
  EXPECT_EQ(Rows("SELECT count(*) FROM vxsdb_data") + Rows("SELECT count(*) FROM vxsdb_attribute WHERE domain_oid = " +
                                                            std::to_string(m_people)),
            "0\n3\n");
  EXPECT_EQ(database->AttributeTruncateSet(apptest::Bstr(u"Nowhere"), &result), E_FAIL);
  EXPECT_EQ(LastCode(), 45600u);

  // Rows that a read-only database keeps through every refused change.
  _com_ptr_t<IRKAttributeItem> kept = Person(u"Cy");
  // Taken while the database can still be written and compared again at the end. Places is gone by
  // now, and the single data row is Cy's.
  const std::string rows = Rows("SELECT count(*) FROM vxsdb_data") + Rows("SELECT name FROM vxsdb_domain ORDER BY name");
  ASSERT_EQ(rows, "1\nArchive\nPeople\n");
  ASSERT_EQ(Reopen(true), 10001u);
  _com_ptr_t<IRKAttributeItem> item;
  // Every call aims at something that exists or could be made, so that read-only access is the
  // reason for the refusal. AttributeCreateItem has no boolean result and therefore sets the last
  // field to false.
  const struct {
    const char* member;
    std::function<HRESULT()> call;
    bool answersFalse = true;  // the boolean result written false before the refusal
  } refused[] = {
      {"AttributeCreateSet", [&] { return database->AttributeCreateSet(apptest::Bstr(u"More"), asclassFile, &result); }},
      {"AttributeRemoveSet", [&] { return database->AttributeRemoveSet(apptest::Bstr(u"People"), &result); }},
      {"AttributeCreateItem", [&] { return database->AttributeCreateItem(apptest::Bstr(u"People"), &item); },
       false},
      {"AttributeDeleteItem", [&] { return database->AttributeDeleteItem(kept, &result); }},
      {"AttributeTruncateSet", [&] { return database->AttributeTruncateSet(apptest::Bstr(u"People"), &result); }},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.member);
    // Set to true before each call, so the false found afterwards must have been written by the
    // refused member.
    result = VARIANT_TRUE;
    EXPECT_EQ(r.call(), E_FAIL);
    EXPECT_EQ(LastCode(), 45010u);
    if (r.answersFalse) EXPECT_EQ(result, VARIANT_FALSE);
  }
  EXPECT_EQ(item.GetInterfacePtr(), nullptr);
  EXPECT_EQ(Rows("SELECT count(*) FROM vxsdb_data") + Rows("SELECT name FROM vxsdb_domain ORDER BY name"), rows);
}

}  // namespace
