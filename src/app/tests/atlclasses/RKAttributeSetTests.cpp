// The attribute set objects on a real database: sets and attributes read
// as the store's rows, attributes created, renamed, flagged and removed,
// and the default reference of a reference attribute.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/app/atlclasses/RKAttribute.h"
#include "src/app/atlclasses/RKAttributeSet.h"
#include "src/app/tests/atlclasses/AttributeCatalogue.h"

namespace {

using attributetest::LastCode;
using attributetest::Utf8;

// Each test fetches its objects by name from the catalogue that the base class supplies, calls
// them through their COM interfaces and then reads the tables with SQL through Rows. A setter is
// thus checked in the store and not only by its own getter, and a refusal is checked by its
// result, often its error code, and in several tests by rows that stay as they were. Rows gives
// one line a row, with the columns joined by "|", and the expected texts are written in that form.
class AttributeSets : public attributetest::Catalogue {
 protected:
  // The name has to be one that exists, since callers use the returned pointer at once. EXPECT is
  // used because a fatal gtest assertion cannot stand in a function that returns a value; a miss
  // is reported together with the name that was asked for.
  _com_ptr_t<IRKAttributeSet> Set(const char16_t* name) {
    VARIANT found;
    EXPECT_EQ(Sets()->Item(VARIANT(name), &found), S_OK) << plat::ToUtf8(name);
    return attributetest::As<IRKAttributeSet>(found);
  }
  // Goes through the set first because an attribute name is looked up within one set only: People,
  // for example, does not find Archive's Title.
  _com_ptr_t<IRKAttribute> AttributeOf(const char16_t* set, const char16_t* name) {
    _com_ptr_t<IRKAttributes> attributes;
    EXPECT_EQ(Set(set)->get_Attributes(&attributes), S_OK);
    VARIANT found;
    EXPECT_EQ(attributes->Item(VARIANT(name), &found), S_OK) << plat::ToUtf8(name);
    return attributetest::As<IRKAttribute>(found);
  }
  static std::string NameOf(IRKAttribute* attribute) {
    BSTR name = nullptr;
    EXPECT_EQ(attribute->get_Name(&name), S_OK);
    return Utf8(name);
  }
  // The store's definition rows as the objects show them.
  std::string DefinitionRows() {
    // Must give the same eight columns in the same order as AttributeSetsRow, since the two texts
    // are compared whole. Flags of 3 would show as "1|1": bit 2 is the unique column and bit 1 the
    // default column. IFNULL turns a missing value into the empty text that the getters show.
    // Within a set the order is sort_order first and the name only between equals.
    return Rows(
        "SELECT d.name, a.name, a.dtype, IFNULL(a.desc,''), IFNULL(a.currency_unit,''), (a.flags & 2) != 0, "
        "(a.flags & 1) != 0, IFNULL(a.default_val,'') FROM vxsdb_attribute a JOIN vxsdb_domain d ON d.oid = "
        "a.domain_oid ORDER BY d.name, a.sort_order, a.name");
  }
};

// Builds from the getters the line that DefinitionRows builds from the table. A type of 450 with
// currency EUR, not unique and without a default, gives "Archive|Price|450||EUR|0|0|". The seventh
// column is derived from the default's text being non-empty, while the SQL takes it from the flag,
// so the two agree only where a flagged default has some text.
std::string AttributeSetsRow(IRKAttribute* attribute, const std::string& set) {
  BSTR desc = nullptr, currency = nullptr, fallback = nullptr;
  VARIANT_BOOL unique = VARIANT_FALSE;
  RKAttributeType type = atString;
  EXPECT_EQ(attribute->get_Description(&desc), S_OK);
  EXPECT_EQ(attribute->get_CurrencySymbol(&currency), S_OK);
  EXPECT_EQ(attribute->get_MustBeUnique(&unique), S_OK);
  EXPECT_EQ(attribute->get_Default(&fallback), S_OK);
  EXPECT_EQ(attribute->get_Type(&type), S_OK);
  BSTR name = nullptr;
  EXPECT_EQ(attribute->get_Name(&name), S_OK);
  const std::string defaultText = Utf8(fallback);
  return set + "|" + Utf8(name) + "|" + std::to_string(int(type)) + "|" + Utf8(desc) + "|" + Utf8(currency) + "|" +
         (unique ? "1" : "0") + "|" + (defaultText.empty() ? "0" : "1") + "|" + defaultText + "\n";
}

TEST_F(AttributeSets, SetsAndAttributesReadAsTheStoresRowsInNameOrder) {
  _com_ptr_t<IRKAttributeSets> sets;
  ASSERT_EQ(Database()->get_AttributeSets(&sets), S_OK);
  LONG count = 0;
  ASSERT_EQ(sets->get_Count(&count), S_OK);
  // Fatal, because the loop below and the position 3 tried as an outside one both depend on there
  // being exactly two sets.
  ASSERT_EQ(count, 2);

  std::string setRows, definitionRows;
  // Both loops walk by position and append as they go, so comparing the finished texts checks the
  // order of sets and attributes as well as their contents.
  for (LONG i = 1; i <= count; ++i) {
    VARIANT found;
    ASSERT_EQ(sets->Item(VARIANT(i), &found), S_OK);
    _com_ptr_t<IRKAttributeSet> set = attributetest::As<IRKAttributeSet>(found);
    ASSERT_TRUE(set);
    BSTR name = nullptr, desc = nullptr;
    VARIANT_BOOL global = VARIANT_FALSE;
    ASSERT_EQ(set->get_Name(&name), S_OK);
    ASSERT_EQ(set->get_Description(&desc), S_OK);
    ASSERT_EQ(set->get_IsGlobal(&global), S_OK);
    const std::string setName = Utf8(name);
    setRows += setName + "|" + Utf8(desc) + "|" + (global ? "1" : "0") + "\n";
    _com_ptr_t<IRKAttributes> attributes;
    ASSERT_EQ(set->get_Attributes(&attributes), S_OK);
    LONG attributeCount = 0;
    ASSERT_EQ(attributes->get_Count(&attributeCount), S_OK);
    for (LONG a = 1; a <= attributeCount; ++a) {
      VARIANT attribute;
      ASSERT_EQ(attributes->Item(VARIANT(a), &attribute), S_OK);
      definitionRows += AttributeSetsRow(attributetest::As<IRKAttribute>(attribute), setName);
    }
  }
  EXPECT_EQ(setRows, Rows("SELECT name, IFNULL(desc,''), class = 0 FROM vxsdb_domain ORDER BY name"));
  EXPECT_EQ(definitionRows, DefinitionRows());
  // A row written out by hand: comparing the two generated texts alone would also succeed if both
  // were empty.
  EXPECT_NE(definitionRows.find("Archive|Price|450||EUR|0|0|\n"), std::string::npos) << definitionRows;

  // By exact name only; positions from 1 to Count.
  VARIANT found;
  // The set is called "People"; the lower-case spelling must miss, which shows that case counts.
  EXPECT_EQ(sets->Item(VARIANT(u"people"), &found), E_FAIL);
  EXPECT_EQ(LastCode(), 45600u);
  EXPECT_EQ(found.vt, VT_EMPTY);
  for (LONG outside : {LONG(0), LONG(3)}) {
    // The lookup by name before this leaves error information on the thread. It is cleared so that
    // the check below sees only what the position lookup sets, which is nothing: a bad position is
    // told by E_INVALIDARG alone.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(sets->Item(VARIANT(outside), &found), E_INVALIDARG) << outside;
    EXPECT_FALSE(filescripttest::TakeThreadError().present);
  }
  _com_ptr_t<IRKAttributes> people;
  ASSERT_EQ(Set(u"People")->get_Attributes(&people), S_OK);
  // Title exists, but in Archive. An unknown attribute has its own code, 45601, apart from the
  // 45600 of an unknown set.
  EXPECT_EQ(people->Item(VARIANT(u"Title"), &found), E_FAIL);
  EXPECT_EQ(LastCode(), 45601u);

  // The enumerators give the same objects in the same order.
  _com_ptr_t<IUnknown> unknown;
  ASSERT_EQ(people->get___NewEnum(&unknown), S_OK);
  _com_ptr_t<IEnumVARIANT> each(unknown);
  ASSERT_TRUE(each);
  std::vector<std::string> names;
  // Next is asked for one element at a time, for which COM allows a null count pointer, and the
  // loop ends at the first result other than S_OK. The expected order Name, Born, Note is not
  // alphabetical, so it shows that the sort order is followed.
  for (VARIANT next; each->Next(1, &next, nullptr) == S_OK;) names.push_back(NameOf(attributetest::As<IRKAttribute>(next)));
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Born", "Note"}));

  // A removed set answers for itself at every call.
  _com_ptr_t<IRKAttributeSet> archive = Set(u"Archive");
  // The set is deleted in the database directly, behind the back of the object fetched just
  // before. The object must notice this at its next call, and the collection that counted 2
  // earlier must now count 1.
  ASSERT_TRUE(DB().DomainDelete(u"Archive"));
  BSTR name = nullptr;
  EXPECT_EQ(archive->get_Name(&name), E_FAIL);
  EXPECT_EQ(LastCode(), 45600u);
  LONG left = 0;
  ASSERT_EQ(sets->get_Count(&left), S_OK);
  EXPECT_EQ(left, 1);
}

TEST_F(AttributeSets, CreateAttributeTakesWhatTheStoreTakesAndAReferenceOnlyToAnAttribute) {
  _com_ptr_t<IRKAttributeSet> archive = Set(u"Archive");
  _com_ptr_t<IRKAttribute> name = AttributeOf(u"People", u"Name");
  // COM passes an optional argument that was left out as an error variant with this code, not as
  // an empty one.
  VARIANT omitted = VARIANT::Error(DISP_E_PARAMNOTFOUND);
  VARIANT attribute(static_cast<IDispatch*>(name.GetInterfacePtr()));
  VARIANT file(static_cast<IDispatch*>(File(1).GetInterfacePtr()));
  // The cases run in order on the same set, so what one creates is there for the next. A name the
  // store does not take is no error: the call returns S_OK with a false result. An error result is
  // kept for a reference attribute whose reference is missing or is no attribute. A code of 0
  // means that the code is not checked.
  const struct {
    const char16_t* name;
    int type;
    const VARIANT* reference;
    HRESULT hr;
    bool created;
    DWORD code;
  } cases[] = {
      {u"Title", atString, &omitted, S_OK, false, 0},         // used in the set
      {u"Bad.Name", atString, &omitted, S_OK, false, 0},      // a reserved character
      {u"Pages", atInt, &file, S_OK, true, 0},                // the reference is not looked at
      {u"Odd", 5, &omitted, S_OK, true, 0},                   // any number
      {u"Owner", atReference, &omitted, E_INVALIDARG, false, 0},
      {u"Owner", atReference, &file, E_FAIL, false, 45620},
      {u"Owner", atReference, &attribute, S_OK, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.name) + " " + std::to_string(c.type));
    // Starts as true so that a call that creates nothing has to write false itself.
    VARIANT_BOOL result = VARIANT_TRUE;
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(archive->CreateAttribute(apptest::Bstr(c.name), static_cast<RKAttributeType>(c.type), *c.reference,
                                       &result),
              c.hr);
    EXPECT_EQ(result, c.created ? VARIANT_TRUE : VARIANT_FALSE);
    if (c.code) EXPECT_EQ(LastCode(), c.code);
  }
  // The condition above 10 picks out the attributes created here. They are numbered 11, 12 and 13
  // without a gap, so the four refused calls used up no position. Pages shows no reference
  // although a file was passed with it, and Owner holds the ids of both the referenced set and the
  // referenced attribute.
  EXPECT_EQ(Rows("SELECT a.name, a.dtype, a.sort_order, IFNULL(a.ref_domain_oid,''), IFNULL(a.ref_attribute_oid,'') "
                 "FROM vxsdb_attribute a JOIN vxsdb_domain d ON d.oid = a.domain_oid WHERE d.name = 'Archive' AND "
                 "a.sort_order > 10 ORDER BY a.sort_order"),
            "Pages|300|11||\nOdd|5|12||\nOwner|1000|13|" + std::to_string(m_people) + "|" + std::to_string(m_name) +
                "\n");
  BSTR word = nullptr;
  // The type number 5 was stored as given; only its wording falls back to a general word.
  ASSERT_EQ(AttributeOf(u"Archive", u"Odd")->get_TypeAsString(&word), S_OK);
  EXPECT_EQ(Utf8(word), "unknown");
}

TEST_F(AttributeSets, ARemovedAttributeTakesItsValuesAndAReferencedOneStays) {
  const UINT file = 2;
  _com_ptr_t<IRKAttributeItem> item = NewFileItem(file);
  // Two attributes get a value so that removing Count can be seen to take its 7 and leave Title's
  // text. The values reach the store with WriteBack.
  ASSERT_EQ(ValueOf(item, u"Count")->put_Value(VARIANT(LONG(7))), S_OK);
  ASSERT_EQ(ValueOf(item, u"Title")->put_Value(VARIANT(u"Kept")), S_OK);
  VARIANT_BOOL written = VARIANT_FALSE;
  ASSERT_EQ(item->WriteBack(&written), S_OK);
  const std::string definitions = Rows("SELECT oid, name FROM vxsdb_attribute ORDER BY oid");

  _com_ptr_t<IRKAttributeSet> people = Set(u"People");
  VARIANT_BOOL removed = VARIANT_TRUE;
  // Name is the attribute that is referenced, so its removal is refused with an error and the
  // definitions must equal the copy taken above.
  EXPECT_EQ(people->RemoveAttribute(AttributeOf(u"People", u"Name"), &removed), E_FAIL);
  EXPECT_EQ(LastCode(), 45621u);
  EXPECT_EQ(removed, VARIANT_FALSE);
  EXPECT_EQ(Rows("SELECT oid, name FROM vxsdb_attribute ORDER BY oid"), definitions);

  // Through the other set's object: any attribute given goes.
  _com_ptr_t<IRKAttribute> count = AttributeOf(u"Archive", u"Count");
  EXPECT_EQ(people->RemoveAttribute(count, &removed), S_OK);
  EXPECT_EQ(removed, VARIANT_TRUE);
  EXPECT_EQ(Stored(file, InstanceOf(item)), "Title|Kept\n");
  EXPECT_EQ(Rows("SELECT count(*) FROM vxsdb_attribute WHERE name = 'Count'"), "0\n");
  // Gone already: nothing to remove; an object that is no attribute: nothing either.
  EXPECT_EQ(people->RemoveAttribute(count, &removed), S_OK);
  EXPECT_EQ(removed, VARIANT_FALSE);
  // Set back to true, since the call before left it false and this check could not otherwise tell
  // a written result from an old one.
  removed = VARIANT_TRUE;
  _com_ptr_t<IFile> file1 = File(1);
  // The cast passes a file under the attribute's type. Only the IUnknown methods are common to all
  // COM interfaces, so the object has to be asked for its interface before any attribute method is
  // called on it.
  EXPECT_EQ(people->RemoveAttribute(reinterpret_cast<IRKAttribute*>(file1.GetInterfacePtr()), &removed), S_OK);
  EXPECT_EQ(removed, VARIANT_FALSE);
}

TEST_F(AttributeSets, SettersWriteTheDefinitionAndShowWhatTheStoreKept) {
  _com_ptr_t<IRKAttribute> title = AttributeOf(u"Archive", u"Title");
  // The row is picked by its id because the test renames the attribute; a condition on the name
  // would lose it after the first change.
  const std::string where = " FROM vxsdb_attribute WHERE oid = " + std::to_string(AttributeId(m_archive, u"Title"));
  auto stored = [&](const std::string& columns) { return Rows("SELECT " + columns + where); };

  // Names: trimmed; one another attribute of the set has refused; one the store refuses kept as it was.
  EXPECT_EQ(title->put_Name(apptest::Bstr(u"  Caption \t")), S_OK);
  EXPECT_EQ(stored("name"), "Caption\n");
  EXPECT_EQ(NameOf(title), "Caption");
  EXPECT_EQ(title->put_Name(apptest::Bstr(u"Count")), E_FAIL);
  EXPECT_EQ(LastCode(), 45605u);
  EXPECT_EQ(title->put_Name(apptest::Bstr(u"Caption")), S_OK) << "its own name is no other's";
  EXPECT_EQ(title->put_Name(apptest::Bstr(u"Cap:tion")), S_OK);
  // The refused name was answered with S_OK, so only reading back shows the refusal. Object and
  // row are both read, as the object must not go on showing a text the store did not take.
  EXPECT_EQ(NameOf(title), "Caption");
  EXPECT_EQ(stored("name"), "Caption\n");
  EXPECT_EQ(title->put_Name(nullptr), E_INVALIDARG);

  // The flags: unique is 0x2, a default 0x1, nothing else moves.
  ASSERT_EQ(title->put_MustBeUnique(VARIANT_TRUE), S_OK);
  EXPECT_EQ(stored("flags"), "2\n");
  // The bits are set and cleared one by one: 2 with the default added is 3, taking unique away
  // leaves 1, and a null default clears that as well. For a default, null is therefore a valid
  // argument, unlike for a name or a set's description.
  ASSERT_EQ(title->put_Default(apptest::Bstr(u"untitled")), S_OK);
  EXPECT_EQ(stored("flags, default_val"), "3|untitled\n");
  ASSERT_EQ(title->put_MustBeUnique(VARIANT_FALSE), S_OK);
  EXPECT_EQ(stored("flags"), "1\n");
  ASSERT_EQ(title->put_Default(nullptr), S_OK);
  EXPECT_EQ(stored("flags"), "0\n");

  // A currency symbol stays only on a currency attribute.
  ASSERT_EQ(title->put_CurrencySymbol(apptest::Bstr(u"USD")), S_OK);
  BSTR symbol = nullptr;
  ASSERT_EQ(title->get_CurrencySymbol(&symbol), S_OK);
  EXPECT_EQ(Utf8(symbol), "");
  _com_ptr_t<IRKAttribute> price = AttributeOf(u"Archive", u"Price");
  ASSERT_EQ(price->put_CurrencySymbol(apptest::Bstr(u"USD")), S_OK);
  ASSERT_EQ(price->get_CurrencySymbol(&symbol), S_OK);
  EXPECT_EQ(Utf8(symbol), "USD");
  ASSERT_EQ(title->put_Description(apptest::Bstr(u"The caption")), S_OK);
  EXPECT_EQ(stored("desc"), "The caption\n");

  // A set's description.
  _com_ptr_t<IRKAttributeSet> archive = Set(u"Archive");
  ASSERT_EQ(archive->put_Description(apptest::Bstr(u"Shelf marks")), S_OK);
  EXPECT_EQ(Rows("SELECT desc FROM vxsdb_domain WHERE name = 'Archive'"), "Shelf marks\n");
  EXPECT_EQ(archive->put_Description(nullptr), E_INVALIDARG);
}

TEST_F(AttributeSets, ADefaultReferenceNamesAnItemOfTheReferencedSet) {
  _com_ptr_t<IRKAttribute> person = AttributeOf(u"Archive", u"Person");
  _com_ptr_t<IRKAttributeItem> item;
  EXPECT_EQ(person->get_DefaultReference(&item), E_FAIL) << "no default yet";
  EXPECT_EQ(LastCode(), 45601u);

  _com_ptr_t<IRKAttributeItem> ann = Person(u"Ann");
  ASSERT_EQ(person->put_DefaultReference(ann), S_OK);
  // The default is stored as the item's instance id in text form, with the default flag set: an id
  // of 12 would read "12|1". The condition names no set, so it relies on a single attribute being
  // called Person.
  EXPECT_EQ(Rows("SELECT default_val, flags FROM vxsdb_attribute WHERE name = 'Person'"),
            std::to_string(InstanceOf(ann)) + "|1\n");
  ASSERT_EQ(person->get_DefaultReference(&item), S_OK);
  ASSERT_TRUE(item);
  EXPECT_EQ(InstanceOf(item), InstanceOf(ann));
  EXPECT_EQ(apptest::TextOf(Read(ValueOf(item, u"Name"))), "Ann");
  // A new item's reference starts at the default.
  EXPECT_EQ(Read(ValueOf(NewFileItem(3), u"Person")).Text(), CString(u"Ann"));

  // A new file item belongs to Archive, while Person refers to People, so the item is refused by
  // its set although it is a valid item.
  EXPECT_EQ(person->put_DefaultReference(NewFileItem(1)), E_FAIL);
  EXPECT_EQ(LastCode(), 45604u);
  EXPECT_EQ(person->put_DefaultReference(nullptr), E_INVALIDARG);
  _com_ptr_t<IRKAttribute> title = AttributeOf(u"Archive", u"Title");
  // Title is no reference attribute. Reading and writing are both refused with 45601, the same
  // code that Person gave while it had no default.
  EXPECT_EQ(title->get_DefaultReference(&item), E_FAIL);
  EXPECT_EQ(LastCode(), 45601u);
  EXPECT_EQ(title->put_DefaultReference(ann), E_FAIL);
  EXPECT_EQ(LastCode(), 45601u);
}

TEST_F(AttributeSets, EveryChangeIsRefusedOnAReadOnlyDatabase) {
  // These objects are fetched before the database is reopened and used after it, so they must work
  // on the reopened database and meet its write protection there.
  _com_ptr_t<IRKAttributeSet> archive = Set(u"Archive");
  _com_ptr_t<IRKAttribute> title = AttributeOf(u"Archive", u"Title");
  _com_ptr_t<IRKAttributeItem> ann = Person(u"Ann");
  ASSERT_EQ(Reopen(true), 10001u);
  const std::string before = Rows("SELECT * FROM vxsdb_attribute ORDER BY oid") + Rows("SELECT * FROM vxsdb_domain");
  // Shared by the two calls that report a result. It starts as true, so the false expected after
  // the loop has to come from a refused call.
  VARIANT_BOOL result = VARIANT_TRUE;
  const struct {
    const char* member;
    std::function<HRESULT()> call;
  } cases[] = {
      {"Name", [&] { return title->put_Name(apptest::Bstr(u"Other")); }},
      {"Description", [&] { return title->put_Description(apptest::Bstr(u"x")); }},
      {"CurrencySymbol", [&] { return title->put_CurrencySymbol(apptest::Bstr(u"x")); }},
      {"MustBeUnique", [&] { return title->put_MustBeUnique(VARIANT_TRUE); }},
      {"Default", [&] { return title->put_Default(apptest::Bstr(u"x")); }},
      {"DefaultReference", [&] { return AttributeOf(u"Archive", u"Person")->put_DefaultReference(ann); }},
      {"set Description", [&] { return archive->put_Description(apptest::Bstr(u"x")); }},
      {"CreateAttribute",
       [&] {
         return archive->CreateAttribute(apptest::Bstr(u"New"), atString, VARIANT::Error(DISP_E_PARAMNOTFOUND), &result);
       }},
      {"RemoveAttribute", [&] { return archive->RemoveAttribute(title, &result); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    EXPECT_EQ(c.call(), E_FAIL);
    EXPECT_EQ(LastCode(), 45010u);
  }
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_EQ(Rows("SELECT * FROM vxsdb_attribute ORDER BY oid") + Rows("SELECT * FROM vxsdb_domain"), before);
}

}  // namespace
