// The properties of a conversion run, read back from the target's
// attribute database:
// - a lookup table becomes a record set (class 0) made before the per-file
//   set (class 10), each of its rows one instance of object 0; the per-file
//   references point at the new instances once the run is done, a
//   reference to a record that was never converted is gone, and a
//   reference column's default names the new instance too;
// - rows of files that were not converted give one warning per table;
// - an unlinked reference column gives one warning and one error text and
//   the run completes; columns of a type the target lacks become strings
//   with their warning; tables without rows still get every set and
//   attribute;
// - every old value type becomes its value text, real and currency values
//   exactly as they were stored;
// - a source without the row table fails the run with its texts.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "engine/attributes/VXSimpleDB.h"
#include "src/dbconverter/tests/ConverterRunFixture.h"
#include "testsupport/Orvida4DatabaseWriter.h"

using namespace convertertest;
using testsupport::Orvida4ColumnRecord;
using testsupport::Orvida4ValueRecord;

namespace {

// Writes source databases holding property tables, columns and rows, converts them, and checks
// what arrives in the target. The helpers here build source columns and values, and the fixture
// derived from ConverterRun adds three files to a source and reads sets and values back. The
// successful runs share one order: write the source, convert, check reports and texts on the run
// object, then open the target and look up its sets. Old ids go through the run's maps on the way,
// since the target gives its records new ones. The last test has no target data to read and
// expects the run to fail instead.
Orvida4ColumnRecord PropertiesColumn(int id, int table, int type, const char16_t* name) {
  Orvida4ColumnRecord c;
  c.id = id, c.table = table, c.type = type, c.name = name;
  return c;
}
// Type 1 is text, so the string goes into the text field.
Orvida4ValueRecord PropertiesText(const char16_t* text) {
  Orvida4ValueRecord v;
  v.type = 1, v.text = text;
  return v;
}
// A type 12 value carries the old record id in the integer field. The run has to translate it,
// because the record gets a new instance id in the target.
Orvida4ValueRecord PropertiesReference(UINT record) {
  Orvida4ValueRecord v;
  v.type = 12, v.integer = record;
  return v;
}

// The local date of seconds since 1970 through strftime, as the previous
// version's streams before version 4 are read.
std::string PropertiesLocal(std::time_t seconds, const char* picture) {
  // Converted in the machine's own time zone, so an expected text built here matches the run's
  // local date in whatever zone the test runs.
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::strftime(text, sizeof text, picture, &local);
  return text;
}

class ConverterProperties : public ConverterRun {
 protected:
  // One folder on disk with files 1 to 3.
  void WriteFiles(Orvida4DatabaseWriter& w) {
    // The folder exists but no picture is written into it, so a run that gets through its files
    // counts these three as off-line and warns about them.
    fs::create_directories(m_dir.Posix("pics"));
    w.AddFolder(OldFolder(1, u"pics", 0, {}));
    // Adding the id to the character '0' gives one digit, so id 2 becomes p2.png. This works for
    // ids 1 to 9 only.
    for (UINT id = 1; id <= 3; ++id) w.AddFile(OldFile(id, 1, u"p" + std::u16string(1, u'0' + id) + u".png"));
    // Empty settings still have to be written: a source without the settings object fails the run
    // before it reaches the properties.
    w.AddSettings({});
  }
  // Looks a set up by name in the open target, so OpenTarget must come first. The result is a
  // reference into a snapshot of the domains, which is why the snapshot goes into m_held before
  // the reference is returned.
  const VXSimpleDB::SDomain& Set(const char16_t* name) {
    VXSimpleDB::DomainIterator it;
    EXPECT_TRUE(m_engine->SimpleDB().GetDomain(CString(name), it)) << RunUtf8(name);
    m_held.push_back(it.Snapshot());
    return it->second;
  }
  // The values of one instance by old column id.
  std::map<int, std::string> ValuesByColumn(const std::vector<VXSimpleDB::SValue>& values) {
    // Turns new attribute ids back into old column ids by walking the run's attribute map. A
    // column without a value gets no key, so a comparison with an expected map also shows values
    // that are absent. Values whose attribute is not in the map are left out.
    std::map<int, std::string> byColumn;
    for (const auto& [column, attribute] : m_run->AttributeMap())
      for (const VXSimpleDB::SValue& value : values)
        if (value.attribute_oid == attribute) byColumn[static_cast<int>(column)] = RunUtf8(value.val);
    return byColumn;
  }
  // Keeps the snapshots behind the references from Set for the whole test. One test holds three
  // sets at once, so a single slot would not do.
  std::vector<VXSimpleDB::DomainSnapshot> m_held;
};

}  // namespace

// Follows two lookup records, a default and five file references through the run, then compares
// the target with the ids found in the run's maps.
TEST_F(ConverterProperties, LookupRecordsBecomeInstancesAndReferencesPointAtThem) {
  WriteSource([&](Orvida4DatabaseWriter& w) {
    WriteFiles(w);
    // The per-file table comes first by id: its set is still made last.
    w.AddPropertyTable(1, u"Image", u"per file");
    w.AddPropertyTable(2, u"Persons", u"who");
    w.AddPropertyTable(3, u"Places", u"never filled");
    // Column 11 belongs to the per-file table 1 and points at column 21 of table 2. Its default is
    // old record 1234, which has to be translated just like a row's value.
    Orvida4ColumnRecord person = PropertiesColumn(11, 1, 12, u"Person");
    person.refTable = 2, person.refColumn = 21;
    person.defaultValue = PropertiesReference(1234);
    w.AddColumn(person);
    w.AddColumn(PropertiesColumn(21, 2, 1, u"Name"));
    w.AddColumn(PropertiesColumn(22, 2, 1, u"Role"));
    w.AddColumn(PropertiesColumn(31, 3, 1, u"Town"));
    int row = 0;
    // The arguments are row id, table, record, column and value. Rows 1 and 2 share record 1234
    // and must end up as two values of one instance; record 7 fills only its name column. For the
    // per-file table the record is the file id.
    w.AddRow(++row, 2, 1234, 21, PropertiesText(u"Ann"));
    w.AddRow(++row, 2, 1234, 22, PropertiesText(u"author"));
    w.AddRow(++row, 2, 7, 21, PropertiesText(u"Bob"));
    w.AddRow(++row, 1, 1, 11, PropertiesReference(1234));
    w.AddRow(++row, 1, 2, 11, PropertiesReference(7));
    w.AddRow(++row, 1, 3, 11, PropertiesReference(999));  // no such record
    w.AddRow(++row, 1, 50, 11, PropertiesReference(7));   // no such file
    w.AddRow(++row, 1, 51, 11, PropertiesReference(7));
  });
  Convert();
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  EXPECT_TRUE(HasLine("--- Conversion completed.")) << Protocol();
  // Rows are counted as read: the total of 8 includes the reference to record 999 and the two rows
  // for files 50 and 51, which leave nothing in the target.
  EXPECT_EQ(m_run->Counts().propertyRows, 8u);
  // Two rows name files that do not exist, yet the text must appear once, as the warning is per
  // table. Only this text is counted, because the files off disk bring a warning of their own.
  const std::vector<std::string> warnings = Texts(m_run->Warnings());
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Failed to find at least one file for Attribute data import."),
            1);
  EXPECT_TRUE(m_run->Errors().empty()) << Protocol();
  EXPECT_TRUE(Reported({CDBConverter::eReportStep, CDBConverter::eStepProperties}));

  // The record maps are keyed first by the new set id and then by the old record id, so the set id
  // must be looked up before the records.
  const UINT personsId = m_run->AttributeSetMap().at(2);
  const UINT ann = m_run->RecordMaps().at(personsId).at(1234);
  const UINT bob = m_run->RecordMaps().at(personsId).at(7);
  EXPECT_NE(ann, bob);
  EXPECT_TRUE(HasLine("\tAdded Attribute Set 'Persons' [2," + std::to_string(personsId) + "]")) << Protocol();
  EXPECT_TRUE(HasLine("\tAdded Attribute 'Person' [11," + std::to_string(m_run->AttributeMap().at(11)) + "]"));

  OpenTarget();
  const VXSimpleDB::SDomain& persons = Set(u"Persons");
  const VXSimpleDB::SDomain& image = Set(u"Image");
  const VXSimpleDB::SDomain& places = Set(u"Places");
  EXPECT_EQ(persons.Class, 0);
  EXPECT_EQ(places.Class, 0);
  EXPECT_EQ(image.Class, 10);
  // New ids grow in the order of creation, so a smaller id means the set was made earlier. The
  // record sets must exist before a column can refer to them.
  EXPECT_LT(persons.oid, image.oid) << "the record set is made first";
  EXPECT_LT(places.oid, image.oid);
  // An ASSERT rather than an EXPECT, because the next check indexes the first attribute.
  ASSERT_EQ(places.attributes.size(), 1u) << "a table without rows keeps its columns";
  EXPECT_EQ(RunUtf8(places.attributes[0]->name), "Town");
  ASSERT_EQ(persons.attributes.size(), 2u);
  EXPECT_EQ(RunUtf8(persons.attributes[0]->name), "Name");
  EXPECT_EQ(RunUtf8(persons.attributes[1]->name), "Role");

  // Lookup rows belong to no file, so they are read under object 0. The result is keyed by
  // instance id, which lets the ids from the record map pick out Ann and Bob.
  VXSimpleDB::InstanceMap records;
  ASSERT_TRUE(m_engine->SimpleDB().DataGet(0, records, persons.oid, 0));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(ValuesByColumn(records.at(ann)), (std::map<int, std::string>{{21, "Ann"}, {22, "author"}}));
  EXPECT_EQ(ValuesByColumn(records.at(bob)), (std::map<int, std::string>{{21, "Bob"}}));

  ASSERT_EQ(image.attributes.size(), 1u);
  const VXSimpleDB::AttributePtr reference = image.attributes[0];
  EXPECT_EQ(reference->dtype, VXSimpleDB::DataTypeReference);
  EXPECT_EQ(reference->ref_domain_oid, persons.oid);
  // Both ends of the link are translated: table 2 to the new set and column 21 to its new
  // attribute.
  EXPECT_EQ(reference->ref_attribute_oid, m_run->AttributeMap().at(21));
  EXPECT_EQ(reference->flags, DWORD{VXSimpleDB::AttributeHasDefault});
  EXPECT_EQ(RunUtf8(reference->default_val), std::to_string(ann)) << "the default names the new instance";

  // The expected text of a reference is the new instance id in decimal, not the old 1234 or 7.
  const struct {
    UINT oldFile;
    std::map<int, std::string> values;
  } files[] = {
      {1, {{11, std::to_string(ann)}}},
      {2, {{11, std::to_string(bob)}}},
      {3, {}},  // the reference to a record that was never there is gone
  };
  for (const auto& f : files) {
    VXSimpleDB::InstanceMap instances;
    ASSERT_TRUE(m_engine->SimpleDB().DataGet(m_run->FileMap().at(f.oldFile), instances, image.oid, 0));
    // Values are merged over the instances of a file, so the check does not depend on how many
    // there are. File 3 passes with no instance as well as with an empty one.
    std::map<int, std::string> values;
    for (const auto& [instance, list] : instances)
      for (const auto& [column, text] : ValuesByColumn(list)) values[column] = text;
    EXPECT_EQ(values, f.values) << "old file " << f.oldFile;
  }
}

// Five columns and no rows: what is tested is how the columns themselves are created.
TEST_F(ConverterProperties, ColumnsTheTargetCannotTakeAsTheyAreAreReportedAndTheRunCompletes) {
  WriteSource([&](Orvida4DatabaseWriter& w) {
    WriteFiles(w);
    w.AddPropertyTable(4, u"Parts", u"");
    w.AddColumn(PropertiesColumn(41, 4, 12, u"Spare"));  // a reference that names no table
    w.AddColumn(PropertiesColumn(42, 4, 13, u"Drawing"));
    w.AddColumn(PropertiesColumn(43, 4, 0, u"Unknown"));
    w.AddColumn(PropertiesColumn(44, 4, 77, u"Future"));
    // A plain real column placed after the odd ones shows that they do not stop the columns behind
    // them.
    w.AddColumn(PropertiesColumn(45, 4, 6, u"Weight"));
  });
  Convert();
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  EXPECT_TRUE(HasLine("--- Conversion completed.")) << Protocol();
  const std::string unlinked = "Empty reference (not linked) for property Spare.";
  const std::string notSet = "Failed to lookup or set reference for property Spare in target database.";
  // The run has an error text here although IsFailed is false, so a filled error list does not by
  // itself mean a failed run.
  EXPECT_EQ(Texts(m_run->Errors()), std::vector<std::string>{notSet});
  // The files are not on disk.
  std::vector<std::string> expected = {
      unlinked,
      "3 off-line files not processed. YOU NEED to import metadata for these files when they are on-line the next "
      "time."};
  for (const char* column : {"Drawing", "Unknown", "Future"})
    expected.push_back(std::string("Unknown or unsupported data type for property: 'Parts.") + column + "'");
  std::vector<std::string> warnings = Texts(m_run->Warnings());
  // Both lists are sorted, so the test fixes which warnings appear and how often, but not their
  // order.
  std::sort(warnings.begin(), warnings.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(warnings, expected);
  // The lists hold the bare text, while the protocol line puts "Warning: " or "Error: " in front
  // of it.
  EXPECT_TRUE(HasLine("Warning: " + unlinked)) << Protocol();
  EXPECT_TRUE(HasLine("Error: " + notSet)) << Protocol();
  EXPECT_TRUE(HasLine("Warning: Unknown or unsupported data type for property: 'Parts.Drawing'")) << Protocol();

  OpenTarget();
  const VXSimpleDB::SDomain& parts = Set(u"Parts");
  // Listed in the order of the column ids. The unlinked reference keeps its reference type with
  // target set 0; the three unsupported types turn into strings.
  const VXSimpleDB::EDataType types[] = {VXSimpleDB::DataTypeReference, VXSimpleDB::DataTypeString,
                                         VXSimpleDB::DataTypeString, VXSimpleDB::DataTypeString,
                                         VXSimpleDB::DataTypeReal};
  ASSERT_EQ(parts.attributes.size(), std::size(types));
  for (size_t i = 0; i < std::size(types); ++i) {
    EXPECT_EQ(parts.attributes[i]->dtype, types[i]) << RunUtf8(parts.attributes[i]->name);
    EXPECT_EQ(parts.attributes[i]->ref_domain_oid, 0u);
  }
}

// Puts one value through two paths, as a column's default and as a row of file 1, and expects the
// same text from both.
TEST_F(ConverterProperties, EveryValueTypeBecomesItsTextAndNumbersReadBackExactly) {
  // The label serves as the column's name as well as the failure message.
  struct Case {
    const char* what;
    int ctype;
    Orvida4ValueRecord value;
    std::string text;
    VXSimpleDB::EDataType dtype;
  };
  auto value = [](LONG type) {
    Orvida4ValueRecord v;
    v.type = type;
    return v;
  };
  auto real = [&](double x) {
    Orvida4ValueRecord v = value(6);
    v.real = x;
    return v;
  };
  // The field is signed, so an unsigned 64-bit value is stored as its bit pattern:
  // 18000000000000000000 goes in as -446744073709551616 and must come out as the large number.
  auto integer = [&](LONG type, LONGLONG x) {
    Orvida4ValueRecord v = value(type);
    v.integer = x;
    return v;
  };
  // Streams of version 4 carry an OLE date. In version 3, date and time values use seconds since
  // 1970 instead, but the combined date and time still uses the OLE date, as its case shows with
  // 43831.5.
  auto date = [&](LONG type, double oleDate, WORD version = 4, LONGLONG seconds = 0) {
    Orvida4ValueRecord v = value(type);
    v.oleDate = oleDate, v.streamVersion = version, v.seconds = seconds;
    return v;
  };
  Orvida4ValueRecord yes = value(9), no = value(9), blob = value(13), link = value(11);
  yes.boolean = true;
  link.text = u"https://example.org/a b";
  blob.binary = {1, 2, 3};
  const std::time_t seconds = 1500000000;
  // Reals get six decimals unless that would lose digits: 1.5 gives 1.500000, while 0.0000001
  // keeps seven. Currency counts ten-thousandths, so 123456 is 12.345600. OLE dates count days
  // from 30 December 1899, so 43831.75 is 1 January 2020 at 18:00. The record case has no linked
  // table, so 1234 stays as it is.
  const std::vector<Case> cases = {
      {"real", 6, real(1.5), "1.500000", VXSimpleDB::DataTypeReal},
      {"tiny real", 6, real(0.0000001), "0.0000001", VXSimpleDB::DataTypeReal},
      {"pi", 6, real(3.14159265358979), "3.14159265358979", VXSimpleDB::DataTypeReal},
      {"large real", 6, real(-2.5e10), "-25000000000.000000", VXSimpleDB::DataTypeReal},
      {"exact tenths", 6, real(0.1), "0.100000", VXSimpleDB::DataTypeReal},
      {"seventeen digits", 6, real(0.30000000000000004), "0.30000000000000004", VXSimpleDB::DataTypeReal},
      {"currency", 10, integer(10, 123456), "12.345600", VXSimpleDB::DataTypeCurrency},
      {"currency cents", 10, integer(10, 1), "0.000100", VXSimpleDB::DataTypeCurrency},
      {"signed", 2, integer(2, -5), "-5", VXSimpleDB::DataTypeInt},
      {"unsigned", 3, integer(3, 4000000000LL), "4000000000", VXSimpleDB::DataTypeInt},
      {"signed 64", 4, integer(4, -9000000000LL), "-9000000000", VXSimpleDB::DataTypeInt},
      {"unsigned 64", 5, integer(5, static_cast<LONGLONG>(18000000000000000000ULL)), "18000000000000000000",
       VXSimpleDB::DataTypeInt},
      {"date", 7, date(7, 43831.75), "2020:01:01", VXSimpleDB::DataTypeDate},
      {"time", 8, date(8, 43831.75), "18:00:00", VXSimpleDB::DataTypeTime},
      {"date and time", 14, date(14, 43831.5), "2020:01:01 12:00:00", VXSimpleDB::DataTypeDateTime},
      {"date of version 3", 7, date(7, 0, 3, seconds), PropertiesLocal(seconds, "%Y:%m:%d"), VXSimpleDB::DataTypeDate},
      {"time of version 3", 8, date(8, 0, 3, seconds), PropertiesLocal(seconds, "%H:%M:%S"), VXSimpleDB::DataTypeTime},
      {"date and time of version 3", 14, date(14, 43831.5, 3), "2020:01:01 12:00:00", VXSimpleDB::DataTypeDateTime},
      {"invalid date", 7, date(7, 1e10), "Invalid DateTime", VXSimpleDB::DataTypeDate},
      {"true", 9, yes, "1", VXSimpleDB::DataTypeBool},
      {"false", 9, no, "0", VXSimpleDB::DataTypeBool},
      {"text", 1, PropertiesText(u"Gr\u00fc\u00dfe"), "Gr\xC3\xBC\xC3\x9F" "e", VXSimpleDB::DataTypeString},
      {"hyperlink", 11, link, "https://example.org/a b", VXSimpleDB::DataTypeHyperlink},
      {"record", 12, PropertiesReference(1234), "1234", VXSimpleDB::DataTypeReference},
      {"binary", 13, blob, "BLOB", VXSimpleDB::DataTypeString},
      {"none", 1, value(0), "", VXSimpleDB::DataTypeString},
  };
  WriteSource([&](Orvida4DatabaseWriter& w) {
    WriteFiles(w);
    w.AddPropertyTable(1, u"IMAGE", u"");
    int id = 100;
    for (const Case& c : cases) {
      Orvida4ColumnRecord column = PropertiesColumn(++id, 1, c.ctype, CString(c.what));
      column.defaultValue = c.value;
      w.AddColumn(column);
      // The column id doubles as the row id, and both 1s stand for the per-file table and for file
      // 1.
      w.AddRow(id, 1, 1, id, c.value);
    }
  });
  Convert();
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  OpenTarget();
  const VXSimpleDB::SDomain& image = Set(u"IMAGE");
  EXPECT_EQ(image.Class, 10);
  VXSimpleDB::InstanceMap instances;
  ASSERT_TRUE(m_engine->SimpleDB().DataGet(m_run->FileMap().at(1), instances, image.oid, 0));
  // The values of one file must share a single instance, however many columns there are.
  ASSERT_EQ(instances.size(), 1u);
  const std::map<int, std::string> values = ValuesByColumn(instances.begin()->second);
  // Counts from 100 exactly as the writing loop did, so the first case is column 101 in both. A
  // change to one loop must be made in the other.
  int id = 100;
  for (const Case& c : cases) {
    ++id;
    const auto attribute = image.GetAttribute(m_run->AttributeMap().at(static_cast<UINT>(id)));
    ASSERT_TRUE(attribute) << c.what;
    // The "(none)" text tells a value that was not stored from one stored as empty text, which is
    // what the type 0 case expects.
    EXPECT_EQ(values.count(id) ? values.at(id) : "(none)", c.text) << c.what;
    EXPECT_EQ(RunUtf8(attribute->default_val), c.text) << c.what << ": the default";
    // A default of type 0 counts as no default, so the flag stays clear even though the default's
    // text is empty either way.
    EXPECT_EQ(attribute->flags, c.value.type == 0 ? 0u : DWORD{VXSimpleDB::AttributeHasDefault}) << c.what;
    EXPECT_EQ(attribute->dtype, c.dtype) << c.what;
  }
}

TEST_F(ConverterProperties, ASourceWithoutTheRowTableFailsTheRun) {
  WriteSource([&](Orvida4DatabaseWriter& w) {
    WriteFiles(w);
    // Dropped after the other tables are filled, so the run gets through the earlier steps and
    // fails at the properties.
    w.Sql(u"DROP TABLE rktpd");
  });
  Convert();
  EXPECT_TRUE(m_run->IsFailed());
  // Two texts in this order: the cause from the loading, then the step that gave up.
  EXPECT_EQ(Texts(m_run->Errors()),
            (std::vector<std::string>{"Failed to load property data.", "Error while converting properties."}));
  EXPECT_TRUE(HasLine("--- Conversion failed.")) << Protocol();
  ExpectEnd(0);
  ExpectTargetEmpty();
}
