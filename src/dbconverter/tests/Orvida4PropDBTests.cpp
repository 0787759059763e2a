// COrvida4PropDB on databases the test-support writer made:
// - Count gives the number of rows, and false with 0 when the database has
//   no "rktpd";
// - LoadTables reads every table with its columns in order, each column's
//   fields and its default value; a table without columns is kept empty, a
//   missing default leaves the default empty, and a table "image" in any
//   letter case is the per-file table;
// - a damaged default (cut short, a huge length, a text past its record),
//   read while the process may map only a little more memory, is reported once under "rktpc" and its column id and left empty, while
//   the columns after it read; a second load starts afresh;
// - both calls are tracked in the log under their names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "src/dbconverter/Orvida4PropDB.h"
#include "src/dbconverter/tests/Orvida4SourceFixture.h"
#include "testsupport/AddressSpaceLimit.h"
#include "testsupport/FreshProcess.h"

using orvida4test::SkippedRecord;
using orvida4test::Utf8;
using testsupport::Orvida4ColumnRecord;
using testsupport::Orvida4DatabaseWriter;
using testsupport::Orvida4ValueRecord;

namespace {

class Orvida4PropDBTest : public orvida4test::SourceFixture {};

Orvida4ColumnRecord PropDBTestsColumn(int id, int table, int type, const char16_t* name) {
  Orvida4ColumnRecord c;
  c.id = id, c.table = table, c.type = type, c.name = name;
  return c;
}

}  // namespace

TEST_F(Orvida4PropDBTest, CountGivesTheRowsAndFalseWithoutTheRowTable) {
  Orvida4ValueRecord v;
  v.type = 2;
  Write([&](Orvida4DatabaseWriter& w) {
    for (int row = 1; row <= 7; ++row) w.AddRow(row, 1, static_cast<UINT>(row), 1, v);
  });
  Open();
  COrvida4PropDB db(&m_source, nullptr, m_sink);
  __int64 count = -1;
  EXPECT_TRUE(db.Count(count));
  EXPECT_EQ(count, 7);
  m_source.Close();

  Write([](Orvida4DatabaseWriter& w) { w.Sql(u"DROP TABLE rktpd"); });
  Open();
  COrvida4PropDB without(&m_source, nullptr, m_sink);
  count = -1;
  EXPECT_FALSE(without.Count(count));
  EXPECT_EQ(count, 0);
}

TEST_F(Orvida4PropDBTest, LoadTablesReadsEveryTableWithItsColumnsAndDefaults) {
  Write([](Orvida4DatabaseWriter& w) {
    w.AddPropertyTable(3, u"image", u"per file");
    w.AddPropertyTable(5, u"Lenses", u"lookup");
    w.AddPropertyTable(9, u"Empty", u"");
    Orvida4ColumnRecord lens = PropDBTestsColumn(11, 3, 12, u"Lens");
    lens.description = u"the lens", lens.refTable = 5, lens.refColumn = 21, lens.cdisph = 0, lens.cdo = 2;
    w.AddColumn(lens);
    Orvida4ColumnRecord price = PropDBTestsColumn(12, 3, 10, u"Price");
    price.ccur = u"EUR", price.cformat = u"#.##", price.cdo = 1;
    Orvida4ValueRecord amount;
    amount.type = 10, amount.integer = 99990000;
    price.defaultValue = amount;
    w.AddColumn(price);
    Orvida4ColumnRecord name = PropDBTestsColumn(21, 5, 1, u"Name");
    Orvida4ValueRecord text;
    text.type = 1, text.text = u"unknown";
    name.defaultValue = text;
    w.AddColumn(name);
  });
  Open();
  COrvida4PropDB db(&m_source, nullptr, m_sink);
  ASSERT_TRUE(db.LoadTables());
  const auto& tables = db.Tables();
  ASSERT_EQ(tables.size(), 3u);
  const COrvida4PropDB::STable& image = tables.at(3);
  EXPECT_TRUE(image.IsImageTable());
  EXPECT_EQ(Utf8(image.description), "per file");
  ASSERT_EQ(image.columns.size(), 2u);
  const COrvida4PropDB::SColumn& lens = image.columns[0];
  EXPECT_EQ(lens.id, 11);
  EXPECT_EQ(lens.type, 12);
  EXPECT_EQ(Utf8(lens.name), "Lens");
  EXPECT_EQ(Utf8(lens.description), "the lens");
  EXPECT_EQ(lens.refTable, 5);
  EXPECT_EQ(lens.refColumn, 21);
  EXPECT_EQ(lens.cdisph, 0);
  EXPECT_EQ(lens.cdo, 2);
  EXPECT_EQ(lens.defaultValue.type, SOrvida4Value::eNone);  // no cdef blob
  const COrvida4PropDB::SColumn& price = image.columns[1];
  EXPECT_EQ(Utf8(price.ccur), "EUR");
  EXPECT_EQ(Utf8(price.cformat), "#.##");
  EXPECT_EQ(price.defaultValue.type, SOrvida4Value::eCurrency);
  EXPECT_EQ(price.defaultValue.currency, 99990000);

  const COrvida4PropDB::STable& lenses = tables.at(5);
  EXPECT_FALSE(lenses.IsImageTable());
  ASSERT_EQ(lenses.columns.size(), 1u);
  EXPECT_EQ(Utf8(lenses.columns[0].defaultValue.text), "unknown");
  EXPECT_TRUE(tables.at(9).columns.empty());
  EXPECT_TRUE(m_sink.lines.empty());
}

TEST_F(Orvida4PropDBTest, TheImageTableIsKnownInAnyLetterCase) {
  const char16_t* names[] = {u"IMAGE", u"image", u"Image", u"iMaGe"};
  Write([&](Orvida4DatabaseWriter& w) {
    for (int i = 0; i < 4; ++i) w.AddPropertyTable(i + 1, names[i], u"");
    w.AddPropertyTable(5, u"Images", u"");
  });
  Open();
  COrvida4PropDB db(&m_source, nullptr, m_sink);
  ASSERT_TRUE(db.LoadTables());
  for (int id = 1; id <= 4; ++id) EXPECT_TRUE(db.Tables().at(id).IsImageTable()) << Utf8(db.Tables().at(id).name);
  EXPECT_FALSE(db.Tables().at(5).IsImageTable());
}

TEST_F(Orvida4PropDBTest, ADamagedDefaultIsReportedAndLeftEmptyWhileTheNextColumnsRead) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::LimitAddressSpace();
  using D = testsupport::Orvida4Damage;
  Write([](Orvida4DatabaseWriter& w) {
    w.AddPropertyTable(1, u"IMAGE", u"");
    Orvida4ValueRecord text;
    text.type = 1, text.text = u"default";
    const D damages[] = {D::eCutShort, D::eHugeCount, D::eTextBeyondRecord, D::eNone};
    for (int i = 0; i < 4; ++i) {
      Orvida4ColumnRecord c = PropDBTestsColumn(100 + i, 1, 1, u"Column");
      c.defaultValue = text, c.defaultDamage = damages[i];
      w.AddColumn(c);
    }
  });
  Open();
  COrvida4PropDB db(&m_source, nullptr, m_sink);
  ASSERT_TRUE(db.LoadTables());
  const auto& columns = db.Tables().at(1).columns;
  ASSERT_EQ(columns.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(columns[i].defaultValue.type, SOrvida4Value::eNone) << i;
    EXPECT_TRUE(columns[i].defaultValue.text.IsEmpty()) << i;
  }
  EXPECT_EQ(Utf8(columns[3].defaultValue.text), "default");
  EXPECT_EQ(m_sink.lines, (std::vector<SkippedRecord>{{u"rktpc", 100}, {u"rktpc", 101}, {u"rktpc", 102}}));

  m_sink.lines.clear();
  ASSERT_TRUE(db.LoadTables());
  EXPECT_EQ(db.Tables().size(), 1u);
  EXPECT_EQ(db.Tables().at(1).columns.size(), 4u);
}

TEST_F(Orvida4PropDBTest, BothCallsAreTrackedInTheLogUnderTheirNames) {
  Write([](Orvida4DatabaseWriter& w) { w.AddPropertyTable(1, u"IMAGE", u""); });
  Open();
  const std::u16string logPath = m_dir.Win(u"converter.log");
  {
    CTZLLogfile log;
    ASSERT_TRUE(log.Open(logPath, 999999));
    COrvida4PropDB db(&m_source, &log, m_sink);
    __int64 count = 0;
    EXPECT_TRUE(db.Count(count));
    EXPECT_TRUE(db.LoadTables());
    log.Close();
  }
  CString text;
  ASSERT_TRUE(CRKFile::ReadTextFile(logPath.c_str(), text, 0, true));
  const std::string logged = Utf8(text);
  EXPECT_NE(logged.find("COrvida4PropDB::Count"), std::string::npos) << logged;
  EXPECT_NE(logged.find("COrvida4PropDB::LoadTables"), std::string::npos) << logged;
}
