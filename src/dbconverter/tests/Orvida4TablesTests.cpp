// The previous version's tables read from databases the test-support writer
// made, opened read-only as the converter opens its source (every test
// ends by checking that the file kept its bytes and that no write-ahead log
// or shared-memory file appeared):
// - folders of data versions 3 to 6, with and without the two blocks:
//   version 3 has no friendly name and flags 0, version 6 reads its two
//   trailing values; records come in ascending id order;
// - categories of versions 1 (item form A, flags 0), 2 without the marker
//   (form B of item version 2), 2 with the marker and item version 3, 5,
//   16 (ending after the value of version 7) and 17 (one more value), each
//   read to its last byte; formula items of every kind keep their values,
//   texts and flags;
// - files, thumbnails with PNG data, transforms, the three sort-order
//   tables and the bookmarks of settings object 105; thumbnails of JPEG
//   and PNG data decode through the ".CMP" format of the built plug-ins;
// - value streams of all 15 types from the rows of the property table, in
//   stream version 4 and, for dates, in version 3 under two time zones (in
//   a process of its own); a text ends at its first zero, or with its
//   bytes when it has no terminating zero;
// - damaged records of every table (cut short, a count or length of
//   0xFFFFFFF0, a text longer than the record) are each skipped with one
//   report naming the table and object while the process may map only a
//   little more memory, and the records beside them read;
// - a missing table gives its error with the table's name;
// - a generated database reads back as the generator made it, its folder
//   tree no deeper than asked (top-level folders only for one level), the same
//   seed makes the same records and another seed others, and one of
//   100,000 files is counted whole.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/VXBlob.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "src/dbconverter/Orvida4PropDB.h"
#include "src/dbconverter/Orvida4Records.h"
#include "src/dbconverter/Orvida4Tables.h"
#include "src/dbconverter/tests/Orvida4SourceFixture.h"
#include "testsupport/AddressSpaceLimit.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Paths.h"

using orvida4test::RecordingSink;
using orvida4test::SkippedRecord;
using orvida4test::Utf8;
using testsupport::Orvida4Damage;
using testsupport::Orvida4DatabaseWriter;

namespace {

class Orvida4Tables : public orvida4test::SourceFixture {
 protected:
  // Reads every record of the table with the reader, each to its last byte.
  template <typename Record>
  std::map<UINT, Record> ReadWhole(LPCWSTR table, void (*reader)(CRKFile&, Record&)) {
    std::map<UINT, Record> records;
    CString error;
    const int rc = WalkOrvida4Table(
        m_source, table,
        [&](UINT oid, CRKFile& in) {
          reader(in, records[oid]);
          LONGLONG position = 0;
          in.GetFilePosition(position);
          EXPECT_EQ(position, in.GetFileSize()) << "object " << oid << " was not read to its end";
        },
        m_sink, error);
    EXPECT_EQ(rc, 0) << Utf8(error);
    return records;
  }
};

std::vector<UINT> TablesTestsKeys(const auto& map) {
  std::vector<UINT> keys;
  for (const auto& entry : map) keys.push_back(entry.first);
  return keys;
}

}  // namespace

TEST_F(Orvida4Tables, FoldersOfEveryDataVersionReadTheFieldsOfTheirVersion) {
  struct Case {
    UINT id;
    WORD version;
    bool extraBlocks;
    const char* friendlyName;
    UINT flags;
  };
  const Case cases[] = {{40, 6, true, "Named", 9}, {10, 3, true, "", 0}, {20, 4, false, "Named", 0},
                        {30, 5, true, "Named", 9}, {50, 6, false, "Named", 9}};
  Write([&](Orvida4DatabaseWriter& w) {
    for (const Case& c : cases) {
      testsupport::Orvida4FolderRecord f;
      f.id = c.id, f.version = c.version, f.extraBlocks = c.extraBlocks;
      f.path = u"C:\\Pictures\\", f.parent = 1, f.children = {c.id + 1, c.id + 2}, f.files = {7};
      f.friendlyName = u"Named", f.flags = 9;
      w.AddFolder(f);
    }
  });
  Open();
  const auto folders = ReadWhole(orvida4::kFolderTable, &ReadOrvida4Folder);
  EXPECT_EQ(TablesTestsKeys(folders), (std::vector<UINT>{10, 20, 30, 40, 50}));
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    const SOrvida4Folder& f = folders.at(c.id);
    EXPECT_EQ(f.id, c.id);
    EXPECT_EQ(f.version, c.version);
    EXPECT_EQ(Utf8(f.path), "C:\\Pictures\\");
    EXPECT_EQ(f.childIds, (std::vector<UINT>{c.id + 1, c.id + 2}));
    EXPECT_EQ(Utf8(f.friendlyName), c.friendlyName);
    EXPECT_EQ(f.flags, c.flags);
  }
  EXPECT_TRUE(m_sink.lines.empty());
}

TEST_F(Orvida4Tables, CategoriesOfEveryVersionReadTheirItemFormAndTrailingValues) {
  using Item = testsupport::Orvida4FormulaItem;
  struct Case {
    UINT id;
    WORD version;
    bool marker;
    WORD itemVersion;  // as written with the marker
    WORD itemVersionRead;
    LONG flagsRead;         // of the item
    const char* t2Read;
    const char* t4Read;
    UINT categoryFlags;
    LONG sortSequence;
    const char* dataText;
  };
  const Case cases[] = {
      {1, 1, false, 0, 1, 0, "", "", 0, -1, ""},         // form A: one text, no flags
      {2, 2, false, 0, 2, 0, "t2", "", 0, -1, ""},       // form B without the marker
      {3, 2, true, 3, 3, 5, "t2", "", 0, -1, ""},        // the marker with item version 3
      {4, 5, true, 4, 4, 5, "t2", "t4", 0x41, 7, "dd"},  // the marker with item version 4
      {5, 16, true, 4, 4, 5, "t2", "t4", 0x41, 7, "dd"},
      {6, 17, true, 2, 2, 0, "t2", "", 0x41, 7, "dd"},
  };
  Write([&](Orvida4DatabaseWriter& w) {
    for (const Case& c : cases) {
      testsupport::Orvida4CategoryRecord r;
      r.id = c.id, r.version = c.version, r.marker = c.marker, r.itemVersion = c.itemVersion;
      r.firstItems = {Item{0x8000, 0, u"dropped", u"x", u"y", u"z", 1}};
      r.items = {Item{2, 9, u"t1", u"t2", u"t3", u"t4", 5}, Item{512, 0, u"", u"", u"", u"", 0},
                 Item{0x40000, 4, u"", u"", u"", u"", 0}};
      r.name = u"Name", r.files = {3, 64}, r.children = {c.id + 10}, r.shortcut = u"K";
      r.flags = 0x41, r.colour = 0x00FF00, r.sortSequence = 7, r.dataText1 = u"dd", r.dataText2 = u"ee";
      w.AddCategory(r);
    }
  });
  Open();
  const auto groups = ReadWhole(orvida4::kGroupTable, &ReadOrvida4Group);
  ASSERT_EQ(groups.size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE("category version " + std::to_string(c.version));
    const SOrvida4Group& g = groups.at(c.id);
    EXPECT_EQ(g.itemVersion, c.itemVersionRead);
    ASSERT_EQ(g.formula.size(), 3u);
    EXPECT_EQ(g.formula[0].kind, 2);
    EXPECT_EQ(g.formula[0].value, 9u);
    EXPECT_EQ(Utf8(g.formula[0].t1), "t1");
    EXPECT_EQ(Utf8(g.formula[0].t2), c.t2Read);
    EXPECT_EQ(g.formula[0].flags, c.flagsRead);
    EXPECT_EQ(Utf8(g.formula[0].t4), c.t4Read);
    EXPECT_EQ(g.formula[2].kind, 0x40000);
    EXPECT_EQ(g.formula[2].value, 4u);
    EXPECT_EQ(Utf8(g.name), "Name");
    EXPECT_TRUE(g.files.Test(3) && g.files.Test(64));
    EXPECT_EQ(g.files.Count(), 2u);
    EXPECT_EQ(g.childIds, (std::vector<UINT>{c.id + 10}));
    EXPECT_EQ(Utf8(g.shortcut), "K");
    EXPECT_EQ(g.flags, c.categoryFlags);
    EXPECT_EQ(g.colour, c.categoryFlags ? 0x00FF00u : 0u);
    EXPECT_EQ(g.sortSequence, c.sortSequence);
    EXPECT_EQ(Utf8(g.dataText1), c.dataText);
  }
}

TEST_F(Orvida4Tables, FormulaItemsOfEveryKindKeepTheirValuesTextsAndFlags) {
  using Item = testsupport::Orvida4FormulaItem;
  const std::vector<Item> items = {
      {2, 12, u"", u"", u"", u"", 3},           {4, 7, u"", u"IMG_*", u".jpg", u"", 0},
      {8, 7, u"", u"", u"", u"", 0},            {32, 99, u"selection", u"", u"", u"", 0},
      {256, 0, u"", u"", u"", u"", 0},          {512, 0, u"", u"", u"", u"", 0},
      {1024, 0, u"", u"", u"", u"", 0},         {4096, 0, u"", u"", u"", u"", 0},
      {8192, 0, u"", u"", u"", u"", 0},         {0x8000, 0, u"[Rating] > 2", u"", u"", u"", 0},
      {0x10000, 0, u"", u"", u"", u"", 0},      {0x40000, 5, u"", u"", u"", u"", 0},
      {0x80000, 0, u"", u"", u"", u"Blue", 0},  {0x123, 1, u"unknown kind", u"", u"", u"", 0}};
  Write([&](Orvida4DatabaseWriter& w) {
    testsupport::Orvida4CategoryRecord r;
    r.id = 8, r.version = 9, r.itemVersion = 4, r.items = items, r.name = u"Every kind";
    w.AddCategory(r);
  });
  Open();
  const auto groups = ReadWhole(orvida4::kGroupTable, &ReadOrvida4Group);
  const std::vector<SOrvida4FormulaItem>& read = groups.at(8).formula;
  ASSERT_EQ(read.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("kind " + std::to_string(items[i].kind));
    EXPECT_EQ(read[i].kind, items[i].kind);
    EXPECT_EQ(read[i].value, items[i].value);
    EXPECT_EQ(read[i].flags, items[i].flags);
    EXPECT_EQ(read[i].t1, items[i].t1);
    EXPECT_EQ(read[i].t2, items[i].t2);
    EXPECT_EQ(read[i].t3, items[i].t3);
    EXPECT_EQ(read[i].t4, items[i].t4);
  }
}

TEST_F(Orvida4Tables, FilesThumbnailsTransformsSortOrdersAndBookmarksReadFromTheirTables) {
  const std::vector<uint8_t> png = testsupport::PngBytes(testsupport::Picture::Filled(16, 12, 0xFF3366CC));
  Write([&](Orvida4DatabaseWriter& w) {
    for (UINT id = 1; id <= 3; ++id) {
      testsupport::Orvida4FileRecord f;
      f.id = id, f.name = u"IMG_" + std::u16string(1, char16_t(u'0' + id)) + u".png", f.folder = 2;
      f.width = 16 * id, f.height = 12, f.size = 1000 + id, f.checksum = 0xABC0 + id, f.modified = 1300000000 + id;
      f.state = 3, f.bitsPerPixel = 32;
      w.AddFile(f);
    }
    w.AddThumbnail({2, std::vector<BYTE>(png.begin(), png.end())});
    w.AddThumbnail({3, {}});
    w.AddTransform({1, {{1, 90}, {2, 0}, {3, 0}, {7, 5}}});
    w.AddTransform({2, {}});
    w.AddSortOrder(u"b4trklt1", 2, {3, 1, 2});
    w.AddSortOrder(u"b4trklt2", 5, {2});
    w.AddSortOrder(u"b4trklt3", 2, {2, 3});
    w.AddSettings({1, 3, 300}, {0xDE, 0xAD});
  });
  Open();
  const auto files = ReadWhole(orvida4::kFileTable, &ReadOrvida4File);
  ASSERT_EQ(TablesTestsKeys(files), (std::vector<UINT>{1, 2, 3}));
  EXPECT_EQ(Utf8(files.at(2).name), "IMG_2.png");
  EXPECT_EQ(files.at(2).folderId, 2u);
  EXPECT_EQ(files.at(3).width, 48u);
  EXPECT_EQ(files.at(3).fileSize, 1003u);
  EXPECT_EQ(files.at(3).checksum, 0xABC3u);
  EXPECT_EQ(files.at(1).modified, 1300000001u);

  const auto thumbs = ReadWhole(orvida4::kThumbTable, &ReadOrvida4Thumb);
  ASSERT_EQ(TablesTestsKeys(thumbs), (std::vector<UINT>{2, 3}));
  EXPECT_EQ(thumbs.at(2).fileId, 2u);
  EXPECT_TRUE(thumbs.at(2).data == std::vector<BYTE>(png.begin(), png.end()));
  EXPECT_TRUE(thumbs.at(3).data.empty());

  const auto transforms = ReadWhole(orvida4::kTransformTable, &ReadOrvida4Transform);
  ASSERT_EQ(transforms.at(1).items.size(), 4u);
  EXPECT_EQ(transforms.at(1).items[0].kind, SOrvida4Transform::eRotate);
  EXPECT_EQ(transforms.at(1).items[0].value, 90);
  EXPECT_EQ(transforms.at(1).items[3].kind, 7);
  EXPECT_TRUE(transforms.at(2).items.empty());

  CString error;
  std::map<UINT, std::vector<UINT>> orders;
  const std::pair<LPCWSTR, std::map<UINT, std::vector<UINT>>> expected[] = {
      {orvida4::kFolderOrderTable, {{2, {3, 1, 2}}}},
      {orvida4::kGroupOrderTable, {{5, {2}}}},
      {orvida4::kBookmarkOrderTable, {{2, {2, 3}}}}};
  for (const auto& [table, want] : expected) {
    EXPECT_EQ(ReadOrvida4SortOrders(m_source, table, orders, m_sink, error), 0) << Utf8(error);
    EXPECT_EQ(orders, want) << plat::ToUtf8(table);
  }

  SOrvida4Bookmarks bookmarks;
  ASSERT_TRUE(LoadOrvida4Bookmarks(m_source, bookmarks, m_sink));
  std::vector<unsigned int> marked;
  bookmarks.files.Convert(marked);
  EXPECT_EQ(marked, (std::vector<unsigned int>{1, 3, 300}));
  EXPECT_TRUE(m_sink.lines.empty());
}

namespace {

// The plug-in manager of the plug-ins built beside the test program.
class TablesTestsPlugIns : public VXPlugInManager {
 public:
  TablesTestsPlugIns() = default;
};

}  // namespace

TEST_F(Orvida4Tables, ThumbnailsOfJpegAndPngDataDecodeThroughTheCmpFormat) {
  VXPIP pattern;
  ASSERT_TRUE(vxpiptest::MakePattern(pattern, 96, 64));
  std::vector<BYTE> encoded[2];
  const VXPIP::EFormat formats[2] = {VXPIP::eFormatJPG, VXPIP::eFormatPNG};
  for (int i = 0; i < 2; ++i) {
    VXBlob blob;
    ASSERT_TRUE(pattern.SaveToMemory(blob, formats[i], 24, 90, 0.1, true));
    encoded[i].assign(blob.Buffer(), blob.Buffer() + blob.Size());
  }
  Write([&](Orvida4DatabaseWriter& w) {
    w.AddThumbnail({4, encoded[0]});
    w.AddThumbnail({9, encoded[1]});
  });
  Open();
  const auto thumbs = ReadWhole(orvida4::kThumbTable, &ReadOrvida4Thumb);
  ASSERT_EQ(TablesTestsKeys(thumbs), (std::vector<UINT>{4, 9}));
  const auto plugIns = plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/plugins");
  ASSERT_TRUE(plugIns);
  TablesTestsPlugIns manager;
  ASSERT_TRUE(manager.Startup(nullptr, CString(plugIns->c_str()), nullptr));
  for (const auto& [oid, thumb] : thumbs) {
    SCOPED_TRACE(oid);
    VXPIP image;
    ASSERT_TRUE(manager.ConvertCMPThumbnail(thumb.data.data(), static_cast<UINT>(thumb.data.size()), &image));
    EXPECT_EQ(image.Width(), 96);
    EXPECT_EQ(image.Height(), 64);
  }
  manager.Shutdown();
}

TEST_F(Orvida4Tables, WithoutSettingsObject105NothingIsBookmarked) {
  Write([](Orvida4DatabaseWriter& w) { w.Put(u"b4tset", 104, {1, 0, 4, 0, 0, 0, 2, 0, 0, 0}); });
  Open();
  SOrvida4Bookmarks bookmarks;
  EXPECT_FALSE(LoadOrvida4Bookmarks(m_source, bookmarks, m_sink));
  EXPECT_TRUE(bookmarks.files.IsEmpty());
  EXPECT_TRUE(m_sink.lines.empty());
}

namespace {

// The value streams of the rows of the property table, in row order.
std::vector<SOrvida4Value> TablesTestsValues(CRKSQLite& source, RecordingSink& sink) {
  std::vector<SOrvida4Value> values;
  CRKSQLite::CStatement rows(&source);
  EXPECT_EQ(rows.Prepare(u"SELECT oid,data FROM rktpd ORDER BY oid"), 0);
  for (int rc = rows.Execute(); rc == 100; rc = rows.Step()) {
    VXBlob data;
    EXPECT_TRUE(rows.GetBlob(1, data));
    CString cause;
    values.emplace_back();
    if (!ParseOrvida4Value(data.Buffer(), data.Size(), values.back(), cause))
      sink.RecordSkipped(u"rktpd", static_cast<UINT>(rows.GetInt(0)), cause);
  }
  return values;
}

}  // namespace

TEST_F(Orvida4Tables, ValueStreamsOfAllFifteenTypesReadTheirValues) {
  using V = testsupport::Orvida4ValueRecord;
  std::vector<V> written(15);
  for (LONG type = 0; type < 15; ++type) written[type].type = type;
  written[1].text = u"Ansel";
  written[0].text = u"not written";  // a value of no type has no text
  written[2].integer = -123456;
  written[3].integer = 0xFFFFFFF0;
  written[4].integer = -5000000000ll;
  written[5].integer = 0x7FFFFFFFFFFFFFF0ll;
  written[6].real = 2.5e-3;
  written[7].oleDate = 40000.0;   // 2009-07-06
  written[8].oleDate = 0.75;      // 18:00
  written[9].boolean = true;
  written[10].integer = 123456;   // 12.3456
  written[11].text = u"https://example.org/a";
  written[11].terminated = false;  // ends with its bytes
  written[12].integer = 77;
  written[13].binary = {0, 1, 2, 0xFF};
  written[14].oleDate = 40000.5;
  // A text ends at its first zero code unit within its bytes.
  V cut;
  cut.type = 1, cut.text = CString(std::u16string(u"ab\0cd", 5));
  Write([&](Orvida4DatabaseWriter& w) {
    w.AddPropertyTable(1, u"IMAGE", u"");
    for (size_t i = 0; i < written.size(); ++i) w.AddRow(static_cast<int>(i + 1), 1, 1, static_cast<int>(i + 1), written[i]);
    w.AddRow(16, 1, 1, 16, cut);
  });
  Open();
  const std::vector<SOrvida4Value> values = TablesTestsValues(m_source, m_sink);
  ASSERT_EQ(values.size(), 16u);
  EXPECT_TRUE(m_sink.lines.empty());
  EXPECT_TRUE(values[0].text.IsEmpty());
  EXPECT_EQ(values[15].text.str(), u"ab");
  for (LONG type = 0; type < 15; ++type) {
    EXPECT_EQ(values[type].type, type);
    EXPECT_EQ(values[type].streamVersion, 4);
  }
  EXPECT_EQ(Utf8(values[1].text), "Ansel");
  EXPECT_EQ(values[2].integer, -123456);
  EXPECT_EQ(values[3].unsignedInteger, 0xFFFFFFF0u);
  EXPECT_EQ(values[4].integer, -5000000000ll);
  EXPECT_EQ(values[5].unsignedInteger, 0x7FFFFFFFFFFFFFF0ull);
  EXPECT_DOUBLE_EQ(values[6].real, 2.5e-3);
  EXPECT_DOUBLE_EQ(values[7].date.m_dt, 40000.0);
  EXPECT_DOUBLE_EQ(values[8].date.m_dt, 0.75);
  EXPECT_TRUE(values[9].boolean);
  EXPECT_EQ(values[10].currency, 123456);
  EXPECT_EQ(Utf8(values[11].text), "https://example.org/a");
  EXPECT_EQ(values[12].unsignedInteger, 77u);
  EXPECT_EQ(values[13].binary, (std::vector<BYTE>{0, 1, 2, 0xFF}));
  EXPECT_DOUBLE_EQ(values[14].date.m_dt, 40000.5);
}

TEST_F(Orvida4Tables, DatesOfStreamVersionThreeAreLocalTimesAndDateTimesStayOleDates) {
  if (!testsupport::InFreshProcess()) return;
  Write([](Orvida4DatabaseWriter& w) {
    testsupport::Orvida4ValueRecord date, time, dateTime;
    date.streamVersion = time.streamVersion = dateTime.streamVersion = 3;
    date.type = 7, date.seconds = 1000000000;  // 2001-09-09 01:46:40 UTC
    time.type = 8, time.seconds = 1000000000 + 12 * 3600;
    dateTime.type = 14, dateTime.oleDate = 40000.25;  // 2009-07-06 06:00, read as it stands
    w.AddRow(1, 1, 1, 1, date);
    w.AddRow(2, 1, 1, 2, time);
    w.AddRow(3, 1, 1, 3, dateTime);
  });
  struct Zone {
    const char* tz;
    int dateDay, dateHour, timeDay, timeHour;
  };
  // POSIX zones need no zone files: three hours east of UTC, five hours west.
  for (const Zone& zone : {Zone{"XST-3", 9, 4, 9, 16}, Zone{"YST+5", 8, 20, 9, 8}}) {
    SCOPED_TRACE(zone.tz);
    testsupport::ScopedEnv tz("TZ", zone.tz);
    ::tzset();
    Open();
    const std::vector<SOrvida4Value> values = TablesTestsValues(m_source, m_sink);
    m_source.Close();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].date.GetDay(), zone.dateDay);
    EXPECT_EQ(values[0].date.GetHour(), zone.dateHour);
    EXPECT_EQ(values[0].date.GetMinute(), 46);
    EXPECT_EQ(values[1].date.GetDay(), zone.timeDay);
    EXPECT_EQ(values[1].date.GetHour(), zone.timeHour);
    EXPECT_DOUBLE_EQ(values[2].date.m_dt, 40000.25);
  }
}

namespace {

struct TablesTestsDamage {
  const char16_t* table;
  Orvida4Damage damage;
};

// Writes records 1 and 3 sound and record 2 with the damage.
void TablesTestsWriteDamaged(Orvida4DatabaseWriter& w, const TablesTestsDamage& d) {
  const std::u16string table = d.table;
  for (UINT id = 1; id <= 3; ++id) {
    const Orvida4Damage damage = id == 2 ? d.damage : Orvida4Damage::eNone;
    if (table == orvida4::kFolderTable) {
      testsupport::Orvida4FolderRecord f;
      f.id = id, f.path = u"C:\\Pictures\\", f.children = {4, 5}, f.friendlyName = u"Friendly";
      w.AddFolder(f, damage);
    } else if (table == orvida4::kFileTable) {
      testsupport::Orvida4FileRecord f;
      f.id = id, f.name = u"IMG_0001.JPG", f.width = 100;
      w.AddFile(f, damage);
    } else if (table == orvida4::kThumbTable) {
      w.AddThumbnail({id, std::vector<BYTE>(300, 0x5A)}, damage);
    } else if (table == orvida4::kTransformTable) {
      w.AddTransform({id, {{1, 90}, {2, 0}}}, damage);
    } else if (table == orvida4::kGroupTable) {
      testsupport::Orvida4CategoryRecord c;
      c.id = id, c.name = u"Category", c.items = {{2, 1, u"", u"", u"", u"", 0}, {0x8000, 0, u"x", u"", u"", u"", 0}};
      w.AddCategory(c, damage);
    } else {
      w.AddSortOrder(d.table, id, {3, 2, 1}, damage);
    }
  }
}

std::vector<UINT> TablesTestsReadKeys(CRKSQLite& source, const std::u16string& table, RecordingSink& sink) {
  CString error;
  int rc = 0;
  std::vector<UINT> keys;
  auto read = [&](auto reader, auto records) {
    rc = ReadOrvida4Table(source, table.c_str(), reader, records, sink, error);
    keys = TablesTestsKeys(records);
  };
  if (table == orvida4::kFolderTable) read(&ReadOrvida4Folder, std::map<UINT, SOrvida4Folder>{});
  else if (table == orvida4::kFileTable) read(&ReadOrvida4File, std::map<UINT, SOrvida4File>{});
  else if (table == orvida4::kThumbTable) read(&ReadOrvida4Thumb, std::map<UINT, SOrvida4Thumb>{});
  else if (table == orvida4::kTransformTable) read(&ReadOrvida4Transform, std::map<UINT, SOrvida4Transform>{});
  else if (table == orvida4::kGroupTable) read(&ReadOrvida4Group, std::map<UINT, SOrvida4Group>{});
  else read(&ReadOrvida4SortOrder, std::map<UINT, std::vector<UINT>>{});
  EXPECT_EQ(rc, 0) << Utf8(error);
  return keys;
}

}  // namespace

TEST_F(Orvida4Tables, EachDamagedRecordIsSkippedWithOneReportAndTheNextOneReads) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::LimitAddressSpace();
  using D = Orvida4Damage;
  const TablesTestsDamage cases[] = {
      {orvida4::kFolderTable, D::eCutShort},        {orvida4::kFolderTable, D::eHugeCount},
      {orvida4::kFolderTable, D::eTextBeyondRecord}, {orvida4::kFileTable, D::eCutShort},
      {orvida4::kFileTable, D::eHugeCount},          {orvida4::kFileTable, D::eTextBeyondRecord},
      {orvida4::kThumbTable, D::eCutShort},          {orvida4::kThumbTable, D::eHugeCount},
      {orvida4::kTransformTable, D::eCutShort},      {orvida4::kTransformTable, D::eHugeCount},
      {orvida4::kGroupTable, D::eCutShort},          {orvida4::kGroupTable, D::eHugeCount},
      {orvida4::kGroupTable, D::eTextBeyondRecord},  {orvida4::kFolderOrderTable, D::eCutShort},
      {orvida4::kGroupOrderTable, D::eHugeCount},    {orvida4::kBookmarkOrderTable, D::eHugeCount},
  };
  for (const TablesTestsDamage& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.table) + " damage " + std::to_string(static_cast<int>(c.damage)));
    Write([&](Orvida4DatabaseWriter& w) { TablesTestsWriteDamaged(w, c); });
    Open();
    m_sink.lines.clear();
    EXPECT_EQ(TablesTestsReadKeys(m_source, c.table, m_sink), (std::vector<UINT>{1, 3}));
    EXPECT_EQ(m_sink.lines, (std::vector<SkippedRecord>{{c.table, 2}}));
    m_source.Close();
    EXPECT_TRUE(m_dir.Read(kName) == m_written) << "the source file changed";
  }
}

TEST_F(Orvida4Tables, DamagedSettingsAndValueStreamsAreReportedAndReadNothing) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::LimitAddressSpace();
  using D = Orvida4Damage;
  testsupport::Orvida4ValueRecord text, binary;
  text.type = 1, text.text = u"a text";
  binary.type = 13, binary.binary = std::vector<BYTE>(64, 7);
  Write([&](Orvida4DatabaseWriter& w) {
    w.AddSettings({5, 6}, {}, D::eHugeCount);
    w.AddRow(1, 1, 1, 1, text, D::eHugeCount);
    w.AddRow(2, 1, 1, 1, text, D::eCutShort);
    w.AddRow(3, 1, 1, 1, text, D::eTextBeyondRecord);
    w.AddRow(4, 1, 1, 1, binary, D::eHugeCount);
    w.AddRow(5, 1, 1, 1, text);
  });
  Open();
  SOrvida4Bookmarks bookmarks;
  EXPECT_FALSE(LoadOrvida4Bookmarks(m_source, bookmarks, m_sink));
  EXPECT_TRUE(bookmarks.files.IsEmpty());
  const std::vector<SOrvida4Value> values = TablesTestsValues(m_source, m_sink);
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(Utf8(values[4].text), "a text");
  EXPECT_EQ(m_sink.lines, (std::vector<SkippedRecord>{
                              {u"b4tset", 105}, {u"rktpd", 1}, {u"rktpd", 2}, {u"rktpd", 3}, {u"rktpd", 4}}));
}

TEST_F(Orvida4Tables, AMissingTableGivesItsErrorNamingTheTable) {
  Write([](Orvida4DatabaseWriter& w) { w.Sql(u"DROP TABLE b4trkc11"); });
  Open();
  __int64 count = -1;
  CString error;
  EXPECT_NE(CountOrvida4Table(m_source, orvida4::kTransformTable, count, error), 0);
  EXPECT_EQ(count, 0);
  EXPECT_NE(Utf8(error).find("b4trkc11"), std::string::npos) << Utf8(error);
  std::map<UINT, SOrvida4Transform> transforms;
  error.Empty();
  EXPECT_NE(ReadOrvida4Table(m_source, orvida4::kTransformTable, &ReadOrvida4Transform, transforms, m_sink, error), 0);
  EXPECT_NE(Utf8(error).find("b4trkc11"), std::string::npos) << Utf8(error);
  EXPECT_EQ(CountOrvida4Table(m_source, orvida4::kFileTable, count, error), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(Orvida4Tables, AGeneratedDatabaseReadsBackAsTheGeneratorMadeIt) {
  testsupport::Orvida4Shape shape;
  shape.folders = 40, shape.depth = 4, shape.files = 600, shape.categories = 12, shape.propertyTables = 3;
  shape.rowsPerTable = 20, shape.seed = 7;
  testsupport::Orvida4Generated made;
  Write([&](Orvida4DatabaseWriter& w) { made = testsupport::Orvida4Generate(w, shape); });
  Open();
  const auto folders = ReadWhole(orvida4::kFolderTable, &ReadOrvida4Folder);
  ASSERT_EQ(folders.size(), 40u);
  for (const auto& m : made.folders) {
    const SOrvida4Folder& f = folders.at(m.id);
    EXPECT_EQ(f.parentId, m.parent);
    EXPECT_EQ(f.childIds, m.children);
    EXPECT_EQ(f.thumbFileId, m.thumbFile);
    EXPECT_EQ(f.path, m.path);
    EXPECT_EQ(f.friendlyName, m.version >= 4 ? m.friendlyName : CString());
    UINT depth = 1;
    for (UINT parent = f.parentId; parent != 0; parent = folders.at(parent).parentId) ++depth;
    EXPECT_LE(depth, shape.depth);
  }
  const auto files = ReadWhole(orvida4::kFileTable, &ReadOrvida4File);
  ASSERT_EQ(files.size(), 600u);
  for (const auto& m : made.files) {
    const SOrvida4File& f = files.at(m.id);
    EXPECT_EQ(f.name, m.name);
    EXPECT_EQ(f.folderId, m.folder);
    EXPECT_EQ(f.width, m.width);
    EXPECT_EQ(f.height, m.height);
    EXPECT_EQ(f.fileSize, m.size);
    EXPECT_EQ(f.checksum, m.checksum);
    EXPECT_EQ(f.modified, m.modified);
  }
  const auto groups = ReadWhole(orvida4::kGroupTable, &ReadOrvida4Group);
  ASSERT_EQ(groups.size(), 12u);
  for (const auto& m : made.categories) {
    const SOrvida4Group& g = groups.at(m.id);
    EXPECT_EQ(g.parentId, m.parent);
    EXPECT_EQ(g.formula.size(), m.items.size());
    EXPECT_EQ(g.files.Count(), m.files.size());
  }
  CRKSQLite::CStatement rows(&m_source);
  ASSERT_EQ(rows.Prepare(u"SELECT COUNT(*) FROM rktpd"), 0);
  ASSERT_EQ(rows.Execute(), 100);
  EXPECT_EQ(rows.GetInt(0), static_cast<__int64>(made.rows));
  EXPECT_TRUE(m_sink.lines.empty());
}

TEST_F(Orvida4Tables, GeneratedFolderTreesKeepTheirDepth) {
  for (const UINT depth : {1u, 2u, 5u}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    testsupport::Orvida4Shape shape;
    shape.folders = 60, shape.depth = depth, shape.files = 10, shape.categories = 0, shape.propertyTables = 0;
    Write([&](Orvida4DatabaseWriter& w) { testsupport::Orvida4Generate(w, shape); });
    Open();
    const auto folders = ReadWhole(orvida4::kFolderTable, &ReadOrvida4Folder);
    ASSERT_EQ(folders.size(), 60u);
    UINT deepest = 0;
    for (const auto& [id, f] : folders) {
      UINT level = 1;
      for (UINT parent = f.parentId; parent != 0; parent = folders.at(parent).parentId) ++level;
      deepest = std::max(deepest, level);
      for (const UINT child : f.childIds) EXPECT_EQ(folders.at(child).parentId, id);
    }
    EXPECT_LE(deepest, depth);
    if (depth == 1) EXPECT_EQ(deepest, 1u);
    m_source.Close();
  }
}

TEST_F(Orvida4Tables, TheSameSeedMakesTheSameRecordsAndAnotherSeedOthers) {
  testsupport::Orvida4Shape shape;
  shape.folders = 30, shape.depth = 3, shape.files = 300, shape.categories = 9;
  auto generate = [&shape](unsigned seed) {
    testsupport::TestFolder folder;
    Orvida4DatabaseWriter w(folder.Win(u"seeded.rkd4"));
    shape.seed = seed;
    return testsupport::Orvida4Generate(w, shape);
  };
  const testsupport::Orvida4Generated first = generate(3), again = generate(3), other = generate(4);
  auto bytes = [](const testsupport::Orvida4Generated& g) {
    std::vector<std::vector<BYTE>> records;
    for (const auto& f : g.folders) records.push_back(testsupport::Orvida4FolderBytes(f));
    for (const auto& f : g.files) records.push_back(testsupport::Orvida4FileBytes(f));
    for (const auto& c : g.categories) records.push_back(testsupport::Orvida4CategoryBytes(c));
    return records;
  };
  EXPECT_TRUE(bytes(first) == bytes(again));
  EXPECT_FALSE(bytes(first) == bytes(other));
}

TEST_F(Orvida4Tables, ADatabaseOfAHundredThousandFilesIsCountedWhole) {
  testsupport::Orvida4Shape shape;
  shape.folders = 500, shape.depth = 6, shape.files = 100000, shape.categories = 50, shape.rowsPerTable = 100;
  Write([&](Orvida4DatabaseWriter& w) { testsupport::Orvida4Generate(w, shape); });
  Open();
  __int64 count = 0;
  CString error;
  EXPECT_EQ(CountOrvida4Table(m_source, orvida4::kFileTable, count, error), 0) << Utf8(error);
  EXPECT_EQ(count, 100000);
  EXPECT_EQ(CountOrvida4Table(m_source, orvida4::kFolderTable, count, error), 0) << Utf8(error);
  EXPECT_EQ(count, 500);
  COrvida4PropDB props(&m_source, nullptr, m_sink);
  EXPECT_TRUE(props.Count(count));
  EXPECT_EQ(count, 2 * 3 * 100);
}
