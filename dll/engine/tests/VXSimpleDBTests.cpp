// The attribute database's object and records: its state when the engine
// makes it, the data type names, the set's attribute look-ups, attribute
// equality without ids, and a value's stored form.
#include "engine/VXSimpleDB.h"

#include <gtest/gtest.h>

#include "base/RKMemFile.h"
#include "dll/engine/tests/catalog/RecordStreamTestSupport.h"
#include "engine/RKEngine5.h"

namespace {

// Checks the attribute database's plain objects without opening a database: the instance an engine
// owns, the type names, the in-memory records and the byte form of a value. The later tests build
// their records by hand or send them through a memory file, so they need no engine.
TEST(VXSimpleDB, TheEngineMakesOneEmptyWithoutError) {
  CRKEngine5 engine;
  VXSimpleDB& db = engine.SimpleDB();
  EXPECT_EQ(db.Engine(), &engine);
  EXPECT_EQ(db.Error(), VXSimpleDB::ErrorNone);
  EXPECT_TRUE(db.Domains().empty());
  EXPECT_EQ(db.LastUpdate(), 0u);
  EXPECT_EQ(&engine.SimpleDB(), &db);
}

TEST(VXSimpleDB, DataTypeNamesBothWays) {
  struct Case {
    VXSimpleDB::EDataType type;
    const char16_t* name;
  };
  const Case cases[] = {
      {VXSimpleDB::DataTypeString, u"string"},     {VXSimpleDB::DataTypeHyperlink, u"hyperlink"},
      {VXSimpleDB::DataTypeBool, u"bool"},         {VXSimpleDB::DataTypeDate, u"date"},
      {VXSimpleDB::DataTypeTime, u"time"},         {VXSimpleDB::DataTypeDateTime, u"datetime"},
      {VXSimpleDB::DataTypeInt, u"int"},           {VXSimpleDB::DataTypeReal, u"real"},
      {VXSimpleDB::DataTypeCurrency, u"currency"}, {VXSimpleDB::DataTypeReference, u"reference"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VXSimpleDB::DataTypeToString(c.type), CString(c.name));
    VXSimpleDB::EDataType back = VXSimpleDB::EDataType(0);
    EXPECT_TRUE(VXSimpleDB::StringToDataType(c.name, back));
    EXPECT_EQ(back, c.type);
  }
  // A number that names no type gives an empty string rather than an error.
  EXPECT_EQ(VXSimpleDB::DataTypeToString(VXSimpleDB::EDataType(11)), CString());
  // Starts from a real type so that a failed look-up that wrote to its output would show.
  VXSimpleDB::EDataType kept = VXSimpleDB::DataTypeReal;
  EXPECT_FALSE(VXSimpleDB::StringToDataType(u"String", kept));  // case-sensitive
  EXPECT_FALSE(VXSimpleDB::StringToDataType(u"", kept));
  EXPECT_EQ(kept, VXSimpleDB::DataTypeReal);
}

TEST(VXSimpleDB, RecordsClearAndLookUp) {
  VXSimpleDB::SDomain domain;
  EXPECT_EQ(domain.Class, 10);
  auto title = std::make_shared<VXSimpleDB::SAttribute>();
  title->oid = 4;
  title->name = u"Title";
  auto price = std::make_shared<VXSimpleDB::SAttribute>();
  price->oid = 9;
  price->name = u"Price";
  price->dtype = VXSimpleDB::DataTypeCurrency;
  domain.attributes = {title, price};
  EXPECT_EQ(domain.GetAttribute(9), price);
  EXPECT_EQ(domain.GetAttribute(CString(u"Title")), title);
  EXPECT_EQ(domain.GetAttribute(CString(u"title")), nullptr);
  EXPECT_EQ(domain.GetAttributeOid(u"Price"), 9u);
  // 0 is the answer for an unknown name, so a caller has to test for it before using the result as
  // an id.
  EXPECT_EQ(domain.GetAttributeOid(u"None"), 0u);
  domain.oid = 3;
  // Moves Class off its default, because Clear has to bring back 10 and not merely zero the field.
  domain.Class = 0;
  domain.Clear();
  EXPECT_EQ(domain.oid, 0u);
  EXPECT_EQ(domain.Class, 10);
  EXPECT_TRUE(domain.attributes.empty());

  // Equality compares the definition, not where it is stored.
  VXSimpleDB::SAttribute copy = *price;
  // Both ids now differ from price's, and the two still compare equal; the currency unit below is
  // part of the definition and breaks the equality.
  copy.oid = 77;
  copy.domain_oid = 5;
  EXPECT_TRUE(copy == *price);
  copy.currency_unit = u"EUR";
  EXPECT_FALSE(copy == *price);
  copy.Clear();
  // The copy was a currency attribute, so this shows that Clear resets the type as well as the
  // ids.
  EXPECT_EQ(copy.dtype, VXSimpleDB::DataTypeString);
  EXPECT_EQ(copy.oid, 0u);

  const VXSimpleDB::SValue empty;
  EXPECT_TRUE(empty.IsNull());
  EXPECT_EQ(empty.dtype, VXSimpleDB::EDataType(0));
}

TEST(VXSimpleDB, ValueStoredFormAndBack) {
  VXSimpleDB::SValue value(12, u"3.500000", VXSimpleDB::SValue::FlagUpdated, VXSimpleDB::DataTypeReal);
  EXPECT_FALSE(value.IsNull());
  EXPECT_TRUE(value.IsUpdated());
  CRKMemFile mem;
  mem.Create(u"", false, 0, 0);
  ASSERT_TRUE(value.Store(&mem));
  recordtest::StoredBytes expected;
  expected.W(1).D(400).D(12).D(0x400).S(u"3.500000");
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(mem)), streamtest::Hex(expected.b));

  // Store left the position behind the record; Load has to start at its first byte.
  mem.Rewind();
  VXSimpleDB::SValue back;
  ASSERT_TRUE(back.Load(&mem));
  EXPECT_EQ(back.dtype, VXSimpleDB::DataTypeReal);
  EXPECT_EQ(back.attribute_oid, 12u);
  EXPECT_EQ(back.flags, DWORD(VXSimpleDB::SValue::FlagUpdated));
  EXPECT_EQ(back.val, CString(u"3.500000"));

  // A cut record reports failure instead of throwing.
  CRKMemFile cut;
  // Nine bytes are less than the full record, whose text alone has eight characters after the
  // numbers, so Load runs out of data partway.
  streamtest::Fill(cut, recordtest::Bytes(expected.b.begin(), expected.b.begin() + 9));
  EXPECT_FALSE(back.Load(&cut));
}

}  // namespace
