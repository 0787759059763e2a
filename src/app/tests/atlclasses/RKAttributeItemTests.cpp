// The attribute data objects on a real database: a file's new item filled
// value by value and written in the stored forms, values that do not
// convert, reals that read back as written, shared records, references
// that carry their equals along, and writes on a read-only database.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "src/app/atlclasses/RKAttributeItem.h"
#include "src/app/tests/atlclasses/AttributeCatalogue.h"
#include "win32/OleDateTime.h"

namespace {

using attributetest::LastCode;
using attributetest::Utf8;

// Takes attribute items through their whole life: a test makes an item, sets its values through
// ValueOf, stores them with WriteBack and compares what the COM objects say with the raw rows of
// vxsdb_data. A new file item has instance number 0 until its first successful WriteBack; after
// that the number is the inst_oid of its rows. Refusals are checked twice, by the returned HRESULT
// and by the code LastCode reads straight after it. The last test leaves the data aside and checks
// the out pointers of the attribute classes.
class AttributeItems : public attributetest::Catalogue {
 protected:
  // Expects the call itself to succeed and returns only its answer. A write that is meant to fail
  // has to call the interface directly, as the read-only test does.
  static bool WriteBack(IRKAttributeItem* item) {
    VARIANT_BOOL written = VARIANT_FALSE;
    EXPECT_EQ(item->WriteBack(&written), S_OK);
    return written == VARIANT_TRUE;
  }
  // The file's stored items, as a new collection reads them.
  static _com_ptr_t<IRKAttributeItems> ItemsOf(UINT file) {
    _com_ptr_t<IRKAttributeItems> items;
    EXPECT_EQ(File(file)->AttributeData(apptest::Bstr(u"Archive"), &items), S_OK);
    return items;
  }
  // Positions start at 1. The collection answers with a VARIANT, from which the item interface is
  // taken.
  static _com_ptr_t<IRKAttributeItem> ItemAt(IRKAttributeItems* items, LONG position) {
    VARIANT found;
    EXPECT_EQ(items->Item(VARIANT(position), &found), S_OK);
    return attributetest::As<IRKAttributeItem>(found);
  }
  // An automation date counts days from 30 December 1899, with the time as the fraction.
  // Date(1899, 12, 30, 12, 30, 0) is therefore day 0 plus 12.5 / 24, about 0.5208, which is a time
  // without a day.
  static VARIANT Date(int year, int month, int day, int hour, int minute, int second) {
    return VARIANT::Of(VT_DATE, DATE(COleDateTime(year, month, day, hour, minute, second)));
  }
};

TEST_F(AttributeItems, ANewItemTakesAValueOfEveryTypeAndWritesItsStoredForm) {
  const UINT file = 3;
  _com_ptr_t<IRKAttributeItem> item = NewFileItem(file);
  ASSERT_TRUE(item);
  EXPECT_EQ(InstanceOf(item), 0u);
  _com_ptr_t<IRKAttributeValues> values;
  ASSERT_EQ(item->get_Values(&values), S_OK);
  LONG count = -1;
  ASSERT_EQ(values->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);

  // The given type need not be the attribute's own: Count takes the text "42" and reads as a
  // 64-bit integer, and Checked takes -1 and is stored as "1". Shot keeps only the day and At only
  // the time. The order of the rows matters, because the expected text is joined in this order and
  // compared with the stored rows as a whole.
  const struct {
    const char16_t* attribute;
    VARIANT given;
    const char* stored;
    VARTYPE read;
  } cases[] = {
      {u"Title", VARIANT(u"Harbour at dawn"), "Harbour at dawn", VT_BSTR},
      {u"Link", VARIANT(u"https://example.org/a?b=1"), "https://example.org/a?b=1", VT_BSTR},
      {u"Checked", VARIANT(LONG(-1)), "1", VT_BOOL},
      {u"Shot", Date(2024, 3, 1, 0, 0, 0), "2024-03-01", VT_DATE},
      {u"At", Date(1899, 12, 30, 12, 30, 0), "12:30:00.0Z", VT_DATE},
      {u"Stamp", Date(2024, 3, 1, 18, 5, 9), "2024-03-01T18:05:09.0Z", VT_DATE},
      {u"Count", VARIANT(u"42"), "42", VT_I8},
      {u"Ratio", VARIANT(2.5), "2.500000", VT_R8},
      {u"Price", VARIANT(u"19.99"), "19.990000", VT_R8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.attribute));
    // Asking for a value creates it: the collection counted 0 above and counts 9 after this loop,
    // one for each row of the table.
    _com_ptr_t<IRKAttributeValue> value = ValueOf(item, c.attribute);
    ASSERT_TRUE(value);
    EXPECT_EQ(Read(value).vt, VT_EMPTY) << "a value without default starts null";
    EXPECT_EQ(value->put_Value(c.given), S_OK);
    // Checked before anything is written, so the conversion happens in put_Value and not only on
    // the way through the database.
    EXPECT_EQ(Read(value).vt, c.read);
  }
  ASSERT_EQ(values->get_Count(&count), S_OK);
  EXPECT_EQ(count, 9);
  ASSERT_TRUE(WriteBack(item));
  const ULONGLONG instance = InstanceOf(item);
  EXPECT_NE(instance, 0u);
  std::string expected;
  for (const auto& c : cases) expected += plat::ToUtf8(c.attribute) + "|" + c.stored + "\n";
  EXPECT_EQ(Stored(file, instance), expected);

  // A second write goes over the same instance.
  ASSERT_EQ(ValueOf(item, u"Checked")->put_Value(VARIANT(LONG(0))), S_OK);
  ASSERT_TRUE(WriteBack(item));
  EXPECT_EQ(InstanceOf(item), instance);
  // One row holding "0" shows two things: the old "1" was replaced and not joined by a second row,
  // and false is stored as a value, not as a missing row.
  EXPECT_EQ(Rows("SELECT d.val FROM vxsdb_data d JOIN vxsdb_attribute a ON a.oid = d.attribute_oid WHERE a.name = "
                 "'Checked'"),
            "0\n");
  // Both writes together leave a single instance for this file.
  EXPECT_EQ(Rows("SELECT count(DISTINCT inst_oid) FROM vxsdb_data WHERE obj_oid = " + std::to_string(file)), "1\n");

  // Read back through the file, the values are those written.
  _com_ptr_t<IRKAttributeItem> again = ItemAt(ItemsOf(file), 1);
  ASSERT_TRUE(again);
  EXPECT_EQ(InstanceOf(again), instance);
  EXPECT_EQ(Read(ValueOf(again, u"Count")).llVal, 42);
  EXPECT_EQ(Read(ValueOf(again, u"Checked")).boolVal, VARIANT_FALSE);
  // The doubles are compared exactly, so the stored text must lead back to the very same date
  // number.
  EXPECT_EQ(Read(ValueOf(again, u"At")).date, DATE(COleDateTime(1899, 12, 30, 12, 30, 0)));
  EXPECT_EQ(Read(ValueOf(again, u"Stamp")).date, DATE(COleDateTime(2024, 3, 1, 18, 5, 9)));
}

// Each row first sets a good value, then tries a bad one, and compares the formatted text before
// and after. A refused value must neither clear nor half change the old one.
TEST_F(AttributeItems, AValueThatDoesNotConvertIsRefusedAndStaysAsItWas) {
  _com_ptr_t<IRKAttributeItem> item = NewFileItem(1);
  const double inf = std::numeric_limits<double>::infinity();
  // Null does not clear a number; it is refused like any other value that does not convert. NaN
  // and the infinities are refused as numbers, and NaN also when it arrives as the text "nan".
  const struct {
    const char16_t* attribute;
    VARIANT first;
    VARIANT refused;
    DWORD code;
  } cases[] = {
      {u"Count", VARIANT(LONG(12)), VARIANT(u"twelve"), 45602},
      {u"Count", VARIANT(LONG(12)), VARIANT::Null(), 45602},
      {u"Ratio", VARIANT(0.25), VARIANT(std::numeric_limits<double>::quiet_NaN()), 45602},
      {u"Ratio", VARIANT(0.25), VARIANT(inf), 45602},
      {u"Price", VARIANT(3.5), VARIANT(-inf), 45602},
      {u"Price", VARIANT(3.5), VARIANT(u"nan"), 45602},
      {u"Shot", Date(2020, 1, 2, 0, 0, 0), VARIANT(u"not a day"), 45602},
      {u"Checked", VARIANT(true), VARIANT(u"perhaps"), 45602},
  };
  for (const auto& c : cases) {
    // The pointer difference gives the row's index. The name alone would not do, since Count,
    // Ratio and Price each stand in two rows.
    SCOPED_TRACE(plat::ToUtf8(c.attribute) + " case " + std::to_string(&c - cases));
    _com_ptr_t<IRKAttributeValue> value = ValueOf(item, c.attribute);
    ASSERT_EQ(value->put_Value(c.first), S_OK);
    BSTR before = nullptr, after = nullptr;
    ASSERT_EQ(value->get_FormattedValue(&before), S_OK);
    EXPECT_EQ(value->put_Value(c.refused), E_FAIL);
    // The code is read before the next call on the value, while it still belongs to the refused
    // put_Value.
    EXPECT_EQ(LastCode(), c.code);
    ASSERT_EQ(value->get_FormattedValue(&after), S_OK);
    EXPECT_EQ(Utf8(after), Utf8(before));
  }
  // A reference is set through Reference only.
  EXPECT_EQ(ValueOf(item, u"Person")->put_Value(VARIANT(LONG(1))), E_FAIL);
  EXPECT_EQ(LastCode(), 45603u);
  // The refused number left no trace: the reference is still empty.
  EXPECT_EQ(Read(ValueOf(item, u"Person")).vt, VT_EMPTY);
}

// Six decimals would store 1e-07 as "0.000000" and cut the last digits of
// large numbers: every real reads back as the double written.
TEST_F(AttributeItems, RealsReadBackAsTheDoublesWritten) {
  const UINT file = 4;
  // Six decimals are used where they give back the same double, as "2.500000" does for 2.5.
  // Otherwise the text carries as many digits as needed: 123456789.123456789 takes 17 significant
  // digits. A null text means the stored form is not compared; for 1e300 it would have 301 digits
  // before the point.
  const struct {
    double number;
    const char* stored;
  } cases[] = {
      {0.0000001, "1e-07"},
      {123456789.123456789, "123456789.12345679"},
      {2.5, "2.500000"},
      {-0.125, "-0.125000"},
      {1e300, nullptr},  // six decimals carry it: the long fixed form
  };
  // Kept in the order of writing. The loop below expects the file's collection to list the items
  // in that same order.
  std::vector<ULONGLONG> instances;
  // Each number gets an item of its own, so the file ends up with five instances and no value
  // replaces another.
  for (const auto& c : cases) {
    _com_ptr_t<IRKAttributeItem> item = NewFileItem(file);
    ASSERT_EQ(ValueOf(item, u"Ratio")->put_Value(VARIANT(c.number)), S_OK);
    ASSERT_TRUE(WriteBack(item));
    instances.push_back(InstanceOf(item));
  }
  _com_ptr_t<IRKAttributeItems> items = ItemsOf(file);
  LONG count = 0;
  ASSERT_EQ(items->get_Count(&count), S_OK);
  ASSERT_EQ(count, LONG(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].number);
    // The table counts from 0, the collection from 1.
    _com_ptr_t<IRKAttributeItem> item = ItemAt(items, LONG(i + 1));
    EXPECT_EQ(InstanceOf(item), instances[i]);
    const VARIANT read = Read(ValueOf(item, u"Ratio"));
    ASSERT_EQ(read.vt, VT_R8);
    // An exact comparison on purpose: EXPECT_DOUBLE_EQ would accept neighbouring doubles and hide
    // a lost last digit.
    EXPECT_EQ(read.dblVal, cases[i].number);
    const std::string stored = Stored(file, instances[i]);
    if (cases[i].stored) EXPECT_EQ(stored, std::string("Ratio|") + cases[i].stored + "\n");
    // The store's queries compare the text as a real.
    EXPECT_EQ(Rows("SELECT count(*) FROM vxsdb_data WHERE obj_oid = " + std::to_string(file) +
                   " AND inst_oid = " + std::to_string(instances[i]) + " AND CAST(val AS REAL) = " +
                   (cases[i].stored ? std::string(cases[i].stored) : std::string("1e300"))),
              "1\n");
  }
}

TEST_F(AttributeItems, ValuesOfOneItemShareItsRecordAndItemsOfOneInstanceDoNot) {
  _com_ptr_t<IRKAttributeItem> item = NewFileItem(2);
  // Taken before the item gets its other values. If adding the four below moved or copied the
  // record, this object would be left with an old one.
  _com_ptr_t<IRKAttributeValue> early = ValueOf(item, u"Title");
  for (const char16_t* name : {u"Count", u"Ratio", u"Link", u"Shot"}) ValueOf(item, name);
  _com_ptr_t<IRKAttributeValues> values;
  ASSERT_EQ(item->get_Values(&values), S_OK);
  VARIANT found;
  // A second way to the same value, by name through the collection. The writes below go in both
  // directions, so neither object may keep a copy of its own.
  ASSERT_EQ(values->Item(VARIANT(u"Title"), &found), S_OK);
  _com_ptr_t<IRKAttributeValue> late = attributetest::As<IRKAttributeValue>(found);
  ASSERT_TRUE(late);
  ASSERT_EQ(late->put_Value(VARIANT(u"From the late one")), S_OK);
  EXPECT_EQ(apptest::TextOf(Read(early)), "From the late one");
  ASSERT_EQ(early->put_Value(VARIANT(u"From the early one")), S_OK);
  EXPECT_EQ(apptest::TextOf(Read(late)), "From the early one");

  // A name of the set without a value: empty and no error; a name of no attribute: 45601.
  ASSERT_EQ(values->Item(VARIANT(u"Price"), &found), S_OK);
  EXPECT_EQ(found.vt, VT_EMPTY);
  // Name does exist, but in the set that Ann below belongs to. The lookup stays within the set of
  // the item.
  EXPECT_EQ(values->Item(VARIANT(u"Name"), &found), E_FAIL);
  EXPECT_EQ(LastCode(), 45601u);
  _com_ptr_t<IRKAttributeValue> missing;
  EXPECT_EQ(item->GetValue(apptest::Bstr(u"Nowhere"), &missing), E_FAIL);
  EXPECT_EQ(LastCode(), 45601u);

  // A default is a new value's start; SetValue copies a value in from another item.
  _com_ptr_t<IRKAttributeItem> ann = Person(u"Ann");
  EXPECT_EQ(apptest::TextOf(Read(ValueOf(ann, u"Note"))), "n/a");
  _com_ptr_t<IRKAttributeItem> other = NewFileItem(5);
  // Only the value is passed: the target attribute, Title, follows from the value itself.
  EXPECT_EQ(other->SetValue(early), S_OK);
  EXPECT_EQ(apptest::TextOf(Read(ValueOf(other, u"Title"))), "From the early one");
  EXPECT_EQ(other->SetValue(ValueOf(ann, u"Name")), E_FAIL) << "a value of another set";
  EXPECT_EQ(LastCode(), 45601u);

  // Items of the collection: positions from 1, each call a new item of its own.
  ASSERT_TRUE(WriteBack(item));
  _com_ptr_t<IRKAttributeItems> items = ItemsOf(2);
  // The file has one item, so 0 and 2 are the positions just outside on either side.
  for (LONG outside : {LONG(0), LONG(2)}) {
    // The error information is emptied first, so that what is found after the call can only come
    // from it. A position out of range returns a plain E_INVALIDARG and leaves no error
    // information, unlike an unknown name above.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(items->Item(VARIANT(outside), &found), E_INVALIDARG);
    EXPECT_FALSE(filescripttest::TakeThreadError().present);
  }
  _com_ptr_t<IRKAttributeItem> first = ItemAt(items, 1), second = ItemAt(items, 1);
  ASSERT_EQ(ValueOf(first, u"Title")->put_Value(VARIANT(u"Only the first")), S_OK);
  // The change to the first item was not written back, so the second still shows the stored text
  // although both stand for the same instance.
  EXPECT_EQ(apptest::TextOf(Read(ValueOf(second, u"Title"))), "From the early one");
  ASSERT_EQ(items->Item(VARIANT(u"1"), &found), S_OK) << "a text is a position";
  EXPECT_EQ(InstanceOf(attributetest::As<IRKAttributeItem>(found)), InstanceOf(item));
}

// The order of the three settings matters. Person is set while Witness is empty, then both name
// Ann, and only the third call changes a target that another reference of the item shares.
TEST_F(AttributeItems, AReferenceFollowsItsItemAndCarriesItsEqualsAlong) {
  _com_ptr_t<IRKAttributeItem> ann = Person(u"Ann"), bea = Person(u"Bea");
  // A stored reference is the instance number of its target as text, so this is what the rows must
  // hold.
  const std::string beaId = std::to_string(InstanceOf(bea));
  _com_ptr_t<IRKAttributeItem> item = NewFileItem(1);
  _com_ptr_t<IRKAttributeValue> person = ValueOf(item, u"Person"), witness = ValueOf(item, u"Witness");
  // Both references in one string, Person before the comma and Witness after it; an empty half
  // means no target, as in "Ann,".
  auto texts = [&] {
    BSTR p = nullptr, w = nullptr;
    EXPECT_EQ(person->get_FormattedValue(&p), S_OK);
    EXPECT_EQ(witness->get_FormattedValue(&w), S_OK);
    return Utf8(p) + "," + Utf8(w);
  };

  // From nowhere: nothing follows.
  ASSERT_EQ(person->put_Reference(ann), S_OK);
  EXPECT_EQ(texts(), "Ann,");
  ASSERT_EQ(witness->put_Reference(ann), S_OK);
  EXPECT_EQ(texts(), "Ann,Ann");
  // From Ann to Bea: the witness that named Ann too follows.
  ASSERT_EQ(person->put_Reference(bea), S_OK);
  EXPECT_EQ(texts(), "Bea,Bea");
  ASSERT_TRUE(WriteBack(item));
  EXPECT_EQ(Stored(1, InstanceOf(item)), "Person|" + beaId + "\nWitness|" + beaId + "\n");

  // The reference also hands out its target as an item, whose own values, such as Name, can then
  // be read.
  _com_ptr_t<IRKAttributeItem> referenced;
  ASSERT_EQ(witness->get_Reference(&referenced), S_OK);
  ASSERT_TRUE(referenced);
  EXPECT_EQ(std::to_string(InstanceOf(referenced)), beaId);
  EXPECT_EQ(apptest::TextOf(Read(ValueOf(referenced, u"Name"))), "Bea");
  EXPECT_EQ(apptest::TextOf(Read(person)), "Bea") << "a reference reads as the value it points at";

  // Three refusals that differ: no item at all is E_INVALIDARG without a code being checked, an
  // item made for a file is no target for Person (45604), and Title is not a reference attribute
  // (45601).
  EXPECT_EQ(person->put_Reference(nullptr), E_INVALIDARG);
  EXPECT_EQ(person->put_Reference(NewFileItem(2)), E_FAIL);
  EXPECT_EQ(LastCode(), 45604u);
  EXPECT_EQ(ValueOf(item, u"Title")->put_Reference(ann), E_FAIL);
  EXPECT_EQ(LastCode(), 45601u);
  // There was no WriteBack since the last look at the rows, so this shows that the refused calls
  // did not write on their own.
  EXPECT_EQ(Stored(1, InstanceOf(item)), "Person|" + beaId + "\nWitness|" + beaId + "\n");
}

// Two items are tried, one stored before and one never stored, because replacing rows and adding
// the first ones must both be refused.
TEST_F(AttributeItems, WriteBackOnAReadOnlyDatabaseIsRefusedAndChangesNothing) {
  _com_ptr_t<IRKAttributeItem> item = NewFileItem(5);
  _com_ptr_t<IRKAttributeValue> title = ValueOf(item, u"Title");
  ASSERT_EQ(title->put_Value(VARIANT(u"Stored")), S_OK);
  ASSERT_TRUE(WriteBack(item));
  _com_ptr_t<IRKAttributeItem> fresh = NewFileItem(5);
  ASSERT_EQ(ValueOf(fresh, u"Title")->put_Value(VARIANT(u"Never stored")), S_OK);
  // The whole table is taken, ordered by oid so that the two texts can be compared row by row.
  const std::string before = Rows("SELECT * FROM vxsdb_data ORDER BY oid");

  // The items and the value were made before the database is opened again as read-only. The
  // refusals below show that they go by its present state, not by the one they were made in.
  ASSERT_EQ(Reopen(true), 10001u);
  for (IRKAttributeItem* writing : {item.GetInterfacePtr(), fresh.GetInterfacePtr()}) {
    // Starts from true, so the method has to write false even though it fails.
    VARIANT_BOOL written = VARIANT_TRUE;
    EXPECT_EQ(writing->WriteBack(&written), E_FAIL);
    EXPECT_EQ(LastCode(), 45010u);
    EXPECT_EQ(written, VARIANT_FALSE);
  }
  // A refused first write gives out no instance number.
  EXPECT_EQ(InstanceOf(fresh), 0u);
  // On a read-only database the setter already refuses, before any WriteBack, and the value keeps
  // its text.
  EXPECT_EQ(title->put_Value(VARIANT(u"Changed")), E_FAIL);
  EXPECT_EQ(LastCode(), 45010u);
  EXPECT_EQ(apptest::TextOf(Read(title)), "Stored");
  EXPECT_EQ(Rows("SELECT * FROM vxsdb_data ORDER BY oid"), before);
}

}  // namespace

namespace {

// Every out pointer of the attribute classes, null and read-only, with each class's error information.
TEST_F(AttributeItems, EveryOutPointerIsCheckedWithItsClasssErrorInformation) {
  // One live object of each of the eight classes is gathered first, from the sets down to a single
  // value. The lambdas in the table capture these by reference, so they must last until the loop
  // at the end.
  _com_ptr_t<IRKAttributeSets> sets = Sets();
  VARIANT found;
  ASSERT_EQ(sets->Item(VARIANT(u"Archive"), &found), S_OK);
  _com_ptr_t<IRKAttributeSet> set = attributetest::As<IRKAttributeSet>(found);
  _com_ptr_t<IRKAttributes> attributes;
  ASSERT_EQ(set->get_Attributes(&attributes), S_OK);
  ASSERT_EQ(attributes->Item(VARIANT(u"Title"), &found), S_OK);
  _com_ptr_t<IRKAttribute> attribute = attributetest::As<IRKAttribute>(found);
  _com_ptr_t<IRKAttributeItem> item = NewFileItem(1);
  _com_ptr_t<IRKAttributeValue> value = ValueOf(item, u"Title");
  _com_ptr_t<IRKAttributeValues> values;
  ASSERT_EQ(item->get_Values(&values), S_OK);
  _com_ptr_t<IRKAttributeItems> items;
  ASSERT_EQ(File(1)->AttributeData(apptest::Bstr(u"Archive"), &items), S_OK);
  const VARIANT one(LONG(1));
  // VT_ERROR with DISP_E_PARAMNOTFOUND is how automation passes an optional argument that was left
  // out.
  const VARIANT omitted = VARIANT::Error(DISP_E_PARAMNOTFOUND);
  // The cases share one signature that takes a void pointer. These short casts give each method
  // its own pointer type back without changing the address, so a bad pointer reaches the method as
  // it is.
  auto b = [](void* p) { return static_cast<BSTR*>(p); };
  auto vb = [](void* p) { return static_cast<VARIANT_BOOL*>(p); };
  auto l = [](void* p) { return static_cast<LONG*>(p); };
  auto v = [](void* p) { return static_cast<VARIANT*>(p); };
  auto u = [](void* p) { return static_cast<IUnknown**>(p); };
  auto t = [](void* p) { return static_cast<ULONGLONG*>(p); };
  const struct {
    // A reference, not a copy. It may be kept here because the interface ids it is bound to are
    // globals.
    REFIID iid;
    // The cases marked false ignore the pointer they are given: what they test is a null input,
    // such as SetValue of nothing.
    std::vector<filescripttest::PointerCase> cases;
  } classes[] = {
      {IID_IRKAttributeSets,
       {{"Count", [&](void* p) { return sets->get_Count(l(p)); }},
        {"__NewEnum", [&](void* p) { return sets->get___NewEnum(u(p)); }},
        {"Item", [&](void* p) { return sets->Item(one, v(p)); }}}},
      {IID_IRKAttributeSet,
       {{"Name", [&](void* p) { return set->get_Name(b(p)); }},
        {"Description", [&](void* p) { return set->get_Description(b(p)); }},
        {"IsGlobal", [&](void* p) { return set->get_IsGlobal(vb(p)); }},
        {"Attributes", [&](void* p) { return set->get_Attributes(static_cast<IRKAttributes**>(p)); }},
        {"CreateAttribute", [&](void* p) { return set->CreateAttribute(apptest::Bstr(u"X"), atString, omitted, vb(p)); }},
        {"RemoveAttribute", [&](void* p) { return set->RemoveAttribute(attribute, vb(p)); }},
        {"RemoveAttribute of nothing", [&](void*) { VARIANT_BOOL r; return set->RemoveAttribute(nullptr, &r); }, false}}},
      {IID_IRKAttributes,
       {{"Count", [&](void* p) { return attributes->get_Count(l(p)); }},
        {"__NewEnum", [&](void* p) { return attributes->get___NewEnum(u(p)); }},
        {"Item", [&](void* p) { return attributes->Item(one, v(p)); }}}},
      {IID_IRKAttribute,
       {{"Name", [&](void* p) { return attribute->get_Name(b(p)); }},
        {"Description", [&](void* p) { return attribute->get_Description(b(p)); }},
        {"CurrencySymbol", [&](void* p) { return attribute->get_CurrencySymbol(b(p)); }},
        {"MustBeUnique", [&](void* p) { return attribute->get_MustBeUnique(vb(p)); }},
        {"Default", [&](void* p) { return attribute->get_Default(b(p)); }},
        {"DefaultReference", [&](void* p) { return attribute->get_DefaultReference(static_cast<IRKAttributeItem**>(p)); }},
        {"Type", [&](void* p) { return attribute->get_Type(static_cast<RKAttributeType*>(p)); }},
        {"TypeAsString", [&](void* p) { return attribute->get_TypeAsString(b(p)); }}}},
      {IID_IRKAttributeItems,
       {{"Count", [&](void* p) { return items->get_Count(l(p)); }},
        {"__NewEnum", [&](void* p) { return items->get___NewEnum(u(p)); }},
        {"Item", [&](void* p) { return items->Item(one, v(p)); }}}},
      {IID_IRKAttributeItem,
       {{"Instance", [&](void* p) { return item->get_Instance(t(p)); }},
        {"Values", [&](void* p) { return item->get_Values(static_cast<IRKAttributeValues**>(p)); }},
        {"GetValue", [&](void* p) { return item->GetValue(apptest::Bstr(u"Title"), static_cast<IRKAttributeValue**>(p)); }},
        {"WriteBack", [&](void* p) { return item->WriteBack(vb(p)); }},
        {"SetValue of nothing", [&](void*) { return item->SetValue(nullptr); }, false}}},
      {IID_IRKAttributeValues,
       {{"Count", [&](void* p) { return values->get_Count(l(p)); }},
        {"__NewEnum", [&](void* p) { return values->get___NewEnum(u(p)); }},
        {"Item", [&](void* p) { return values->Item(one, v(p)); }}}},
      {IID_IRKAttributeValue,
       {{"Attribute", [&](void* p) { return value->get_Attribute(static_cast<IRKAttribute**>(p)); }},
        {"Value", [&](void* p) { return value->get_Value(v(p)); }},
        {"FormattedValue", [&](void* p) { return value->get_FormattedValue(b(p)); }},
        {"Reference", [&](void* p) { return value->get_Reference(static_cast<IRKAttributeItem**>(p)); }},
        {"Reference of nothing", [&](void*) { return value->put_Reference(nullptr); }, false}}},
  };
  // The interface id goes along so that the error information of a refusal can be matched to the
  // class that was called.
  for (const auto& c : classes) filescripttest::ExpectPointersRefused(c.cases, c.iid);
}

}  // namespace
