// Pasting one file's data onto others: the record's stream in every version,
// each kind of data on a real database, the refusals, and a metadata copy
// by tag list with propagation through the real tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "dll/engine/tests/support/CatalogMirrorSupport.h"
#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"

namespace {

using CopyRecord = CRKEngine5::SCopyAttributes;
using CopySeen = std::vector<catalogtest::SeenEvent>;

// Little-endian stream bytes, built by hand.
struct CopyBytes {
  std::vector<BYTE> bytes;
  // These methods return the object itself, so that a stream can be written as one chain in the
  // order of its bytes.
  CopyBytes& Word(WORD v) { return Raw(&v, 2); }
  CopyBytes& Dword(DWORD v) { return Raw(&v, 4); }
  CopyBytes& Qword(unsigned long long v) { return Raw(&v, 8); }
  // The stream's text form: a marker, the length in code units, UTF-16.
  CopyBytes& Text(const std::u16string& s) {
    // The text "5" becomes FF FF FF FF, 01 00 00 00, 35 00. There is no terminating zero, as the
    // length says where the text ends.
    Dword(0xFFFFFFFF).Dword(static_cast<DWORD>(s.size()));
    for (char16_t c : s) Word(static_cast<WORD>(c));
    return *this;
  }
  CopyBytes& List(std::initializer_list<std::u16string> texts) {
    // The count comes first, then each text with its own marker and length. A list holding just
    // "-m" takes 4 + 4 + 4 + 4 = 16 bytes.
    Dword(static_cast<DWORD>(texts.size()));
    for (const std::u16string& s : texts) Text(s);
    return *this;
  }
  CopyBytes& Raw(const void* p, size_t n) {
    // Copies the value as it lies in memory, so the bytes are little-endian on a little-endian
    // machine.
    const BYTE* b = static_cast<const BYTE*>(p);
    bytes.insert(bytes.end(), b, b + n);
    return *this;
  }
};

CopyRecord CopyFilled() {
  CopyRecord r;
  // Bits 0 and 48 go in beside the rating bit. Bit 48 would be lost if the options were stored or
  // read as 32 bits.
  r.Options = 0x1'0000'0000'0001ull | CopyRecord::eRating;
  r.Tags = {u"-XMP-xmp:Rating", u"-IPTC:Keywords"};
  r.TargetArguments = {u"-m"};
  r.Selection = u"3|17";
  return r;
}

TEST(RKEngineCopyAttributes, ClearKeepsCategoriesOnlyAndTheStreamReadsEveryVersion) {
  CopyRecord cleared = CopyFilled();
  cleared.Clear();
  // A cleared record equals a newly made one, so both start with the same options.
  EXPECT_EQ(cleared, CopyRecord());
  EXPECT_EQ(cleared.Options, 0x100u);
  EXPECT_TRUE(cleared.Selection.IsEmpty() && cleared.Tags.empty() && cleared.TargetArguments.empty());

  // The layout of version 3: a 16-bit version, 64-bit options, the tags, the target arguments and
  // the selection. The options are those of CopyFilled(), with the rating bit being 0x10000.
  const std::vector<BYTE> stored = CopyBytes()
                                       .Word(3)
                                       .Qword(0x1'0000'0001'0001ull)
                                       .List({u"-XMP-xmp:Rating", u"-IPTC:Keywords"})
                                       .List({u"-m"})
                                       .Text(u"3|17")
                                       .bytes;
  CRKMemFile out(false, 4096, 4096);
  ASSERT_TRUE(CopyFilled().Store(&out));
  // The sizes must agree before memcmp runs, or it could read past the end of the shorter buffer.
  ASSERT_EQ(out.GetFileSize(), static_cast<LONGLONG>(stored.size()));
  EXPECT_EQ(std::memcmp(out.GetBuffer(), stored.data(), stored.size()), 0);

  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    std::vector<CString> targetArguments;
    CString selection;
  };
  // The part common to the versions: the version number, the options and one tag.
  auto head = [](WORD version) {
    return CopyBytes().Word(version).Qword(0x10400).List({u"-XMP:all"});
  };
  // Versions 1, 2 and 4 are followed by data that must be ignored. If version 1 read on, for
  // instance, "not read" would turn up among the target arguments.
  const Case cases[] = {
      {"version 1: options and tags only", head(1).List({u"not read"}).bytes, {}, u""},
      {"version 2 adds the target arguments", head(2).List({u"-m"}).Text(u"not read").bytes, {u"-m"}, u""},
      {"version 3 adds the selection", head(3).List({u"-m"}).Text(u"5").bytes, {u"-m"}, u"5"},
      {"version 4 reads as 3", head(4).List({u"-m"}).Text(u"5").Dword(77).bytes, {u"-m"}, u"5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRKMemFile in(false, 4096, 4096);
    in.Write(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
    // Writing leaves the position at the end, so without the rewind Load would find nothing to
    // read.
    in.Rewind();
    // The record is loaded over filled fields. With version 1 the old "-m" and "3|17" must
    // disappear, which shows that Load empties what a version does not carry.
    CopyRecord read = CopyFilled();
    ASSERT_TRUE(read.Load(&in));
    EXPECT_EQ(read.Options, 0x10400u);
    EXPECT_EQ(read.Tags, std::vector<CString>{u"-XMP:all"});
    EXPECT_EQ(read.TargetArguments, c.targetArguments);
    EXPECT_EQ(read.Selection, c.selection);
  }

  // Round trip, and a stream cut short throws.
  out.Rewind();
  CopyRecord read;
  ASSERT_TRUE(read.Load(&out));
  EXPECT_EQ(read, CopyFilled());
  CRKMemFile cut(false, 4096, 4096);
  // The version is complete, but only four of the eight option bytes follow, so the stream ends in
  // the middle of a value.
  cut << WORD(3) << UINT(1);
  cut.Rewind();
  // A short stream shows as an exception, not as a false result, so a caller that only tests the
  // return value would miss it.
  EXPECT_THROW(read.Load(&cut), CRKException);
}

// The source "a" with one of each kind of data; targets "b" and "c" start with none.
class CopyAttributesDatabase : public filestest::FilesDatabase {
 public:
  CopyAttributesDatabase() {
    a_ = Id(u"a.jpg", Files());
    // b and c sit in the same folder as the source. d is in another one, gets no data and serves
    // both as an untouched file and as an empty source.
    b_ = Id(u"b.jpg", Files());
    c_ = Id(u"c.jpg", Files());
    d_ = Id(u"d.jpg", Other());
    // No tool: the tags the rating, label and GPS coordinates live in are put in by hand.
    sfvtest::PutTags(Engine(), sfvtest::Tags());
    CRKGroup5 group;
    group.Name() = u"Src";
    EXPECT_EQ(Engine().AddGroup(&group, false), 10001u);
    // The id is read after AddGroup, and the file is then put into the group under that id.
    group_ = group.Oid();
    EXPECT_EQ(Engine().AddGroupFiles(group_, a_, false, 0), 10001u);
    GiveTransforms(a_);
    GiveAttribute(a_, u"note");
    GiveAnnotation(a_);
    GiveBookmark(a_);
    CRKCollectionManager& collections = Engine().CollectionManager();
    EXPECT_TRUE(collections.SetFlag({a_}, CRKCollectionManager::eTypeFlagOn, false));
    EXPECT_TRUE(collections.SetDot({a_}, CRKCollectionManager::eTypeDotRed, false));
    // Red and blue are set and green is not, so a paste that set all the pins would be noticed.
    EXPECT_TRUE(collections.SetPin({a_}, CRKCollectionManager::ePinsRed | CRKCollectionManager::ePinsBlue, true, false));
    EXPECT_TRUE(Engine().Metabase().SetRating(a_, 4));
    EXPECT_TRUE(Engine().Metabase().SetLabel(a_, u"Red"));
    VXMetabase::CTagValues::SGPSCoords coords;
    // Both values can be held exactly in binary, so Holds() can compare them with ==.
    coords.latitude = 48.5;
    coords.longitude = 9.25;
    EXPECT_TRUE(Engine().Metabase().SetGPSCoordinates(a_, coords));
    // Drops the events raised by the set-up, so that Changed() reports only what a test does
    // afterwards.
    Queue().Forget();
  }

  // What the file holds of each kind the paste can copy.
  std::vector<std::string> Holds(UINT file) {
    // The kinds are added in a fixed order, from categories to GPS, and the expected lists must
    // name them in that order. Most are compared with the source's own value, so a dot of another
    // colour or a different rating does not count as copied.
    std::vector<std::string> out;
    CRKEngine5& engine = Engine();
    std::vector<UINT> groups;
    engine.GetFileGroups(file, groups, false, false);
    if (std::find(groups.begin(), groups.end(), group_) != groups.end()) out.push_back("categories");
    // With a null list only the result matters: 10001 when the file has transforms, 10020 when it
    // has none.
    if (engine.GetFileTransforms(file, nullptr) == 10001u) out.push_back("transforms");
    const std::vector<std::string> stored = Stored(file);
    for (const char* kind : {"attribute", "annotation"})
      if (std::find(stored.begin(), stored.end(), kind) != stored.end()) out.push_back(kind);
    CRKCollectionManager::SFileData marks;
    engine.CollectionManager().GetFileData(file, marks, false);
    if (marks.Bookmark) out.push_back("bookmark");
    if (marks.Flag == CRKCollectionManager::eTypeFlagOn) out.push_back("flag");
    if (marks.Dot == CRKCollectionManager::eTypeDotRed) out.push_back("dot");
    // The exact set of pins is required, including the absence of green.
    if (marks.RedPin && marks.BluePin && !marks.GreenPin) out.push_back("pins");
    double rating = 0;
    if (engine.Metabase().GetRating(file, rating) && rating == 4) out.push_back("rating");
    CString label;
    if (engine.Metabase().GetLabel(file, label) && label == u"Red") out.push_back("label");
    VXMetabase::CTagValues::SGPSCoords coords;
    if (engine.Metabase().GetGPSCoordinates(file, coords) && coords.latitude == 48.5 && coords.longitude == 9.25)
      out.push_back("gps");
    return out;
  }
  // The paste's own events (the collections raise 201 with a second number).
  CopySeen Changed() {
    CopySeen out;
    // Keeps the events whose second number is 0 and leaves out those the collections raise.
    for (const catalogtest::SeenEvent& e : Events({201}))
      if (e.data2 == 0) out.push_back(e);
    return out;
  }
  DWORD Paste(UINT source, const std::vector<UINT>& targets, unsigned long long options) {
    CopyRecord record;
    // Replaces the options of a new record, which has categories switched on, so the value 0
    // really asks for nothing.
    record.Options = options;
    return Engine().CopyAttributes(source, targets, record);
  }

  UINT a_ = 0, b_ = 0, c_ = 0, d_ = 0, group_ = 0;
};

TEST(RKEngineCopyAttributes, EachOptionBitCopiesItsKindOfDataOntoEveryTarget) {
  using S = std::vector<std::string>;
  struct Case {
    const char* what;
    unsigned long long options;
    S holds;
  };
  // 0xFF00 in the last row covers bits 8 to 15, the eight kinds it lists. The rating bit, 0x10000,
  // is the next one up and stays out.
  const Case cases[] = {
      {"nothing", 0, {}},
      {"categories", CopyRecord::eCategories, {"categories"}},
      {"transforms", CopyRecord::eTransforms, {"transforms"}},
      {"attributes", CopyRecord::eAttributes, {"attribute"}},
      {"annotations", CopyRecord::eAnnotations, {"annotation"}},
      {"bookmark", CopyRecord::eBookmark, {"bookmark"}},
      {"flag", CopyRecord::eFlag, {"flag"}},
      {"colour dot", CopyRecord::eDot, {"dot"}},
      {"pins", CopyRecord::ePins, {"pins"}},
      {"rating", CopyRecord::eRating, {"rating"}},
      {"colour label", CopyRecord::eLabel, {"label"}},
      {"GPS", CopyRecord::eGPS, {"gps"}},
      // No tool here: the metadata copy does nothing, and rating, label and
      // GPS are not copied one by one beside it.
      {"all metadata", CopyRecord::eAllMetadata | CopyRecord::eRating | CopyRecord::eLabel | CopyRecord::eGPS, {}},
      {"everything but metadata", 0xFF00, {"categories", "transforms", "attribute", "annotation", "bookmark", "flag",
                                           "dot", "pins"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets a new database, so data pasted by an earlier row cannot make a later one pass.
    CopyAttributesDatabase db;
    ASSERT_EQ(db.Paste(db.a_, {db.b_, db.c_}, c.options), 10001u);
    EXPECT_EQ(db.Holds(db.b_), c.holds);
    EXPECT_EQ(db.Holds(db.c_), c.holds);
    EXPECT_EQ(db.Holds(db.d_), S{});
    // There is one event for each target, in the order given, even in the rows where nothing is
    // copied.
    EXPECT_EQ(db.Changed(), (CopySeen{{10000, 201, db.b_, 0}, {10000, 201, db.c_, 0}}));
  }
}

TEST(RKEngineCopyAttributes, AClearedRecordTheSourceAmongTheTargetsAndASourceWithoutRatingOrLabel) {
  CopyAttributesDatabase db;
  CRKEngine5& engine = db.Engine();
  // Taken before the paste, so that the source can be compared with itself afterwards.
  const std::vector<std::string> source = db.Holds(db.a_);

  // Categories only; the source among the targets keeps what it has and hears its event too.
  ASSERT_EQ(engine.CopyAttributes(db.a_, {db.a_, db.b_}, CopyRecord()), 10001u);
  EXPECT_EQ(db.Holds(db.a_), source);
  EXPECT_EQ(db.Holds(db.b_), std::vector<std::string>{"categories"});
  EXPECT_EQ(db.Changed(), (CopySeen{{10000, 201, db.a_, 0}, {10000, 201, db.b_, 0}}));

  // A source without rating and label gives its targets rating 0 and no label.
  double rating = -1;
  CString label;
  // a had rating 4 and the label "Red" from the set-up. The paste from d must therefore overwrite
  // them, not skip the kinds its source lacks.
  ASSERT_EQ(db.Paste(db.d_, {db.a_}, CopyRecord::eRating | CopyRecord::eLabel), 10001u);
  EXPECT_TRUE(engine.Metabase().GetRating(db.a_, rating));
  EXPECT_EQ(rating, 0);
  // The result is left unchecked: a label that is missing and one that is empty are equally good
  // here.
  engine.Metabase().GetLabel(db.a_, label);
  EXPECT_TRUE(label.IsEmpty());
}

TEST(RKEngineCopyAttributes, AReadOnlyDatabaseAndATransactionThatCannotBeginChangeNothing) {
  CopyAttributesDatabase db;
  CRKEngine5& engine = db.Engine();
  ASSERT_EQ(engine.Close(nullptr, 0), 10001u);
  ASSERT_EQ(engine.Open(db.Path(), nullptr, 0, true, true, false), 10001u);
  // The queue is attached again after reopening, so that an event raised by the refused paste
  // would be seen.
  engine.SetEventQueue(&db.Queue());
  db.Queue().Forget();
  // Several kinds are asked for at once, and the paste is refused as a whole with 10501.
  EXPECT_EQ(db.Paste(db.a_, {db.b_}, 0xFF00 | CopyRecord::eRating), 10501u);
  EXPECT_TRUE(db.Changed().empty());
  EXPECT_EQ(db.Holds(db.b_), std::vector<std::string>{});

  db.ReconnectWaiting(100);
  CRKSQLite other;
  ASSERT_EQ(other.Open(db.Path().GetString(), 1, false, true, true, 0), 0);
  CSQLiteTransaction held(&other, false, u"held", __LINE__);
  // The second connection keeps its transaction open during the paste, so the engine's own cannot
  // begin and the paste reports 10000.
  ASSERT_TRUE(held.BeginTrans(false, false));
  db.Queue().Forget();
  EXPECT_EQ(db.Paste(db.a_, {db.b_}, CopyRecord::eTransforms), 10000u);
  EXPECT_TRUE(db.Changed().empty());
  // The other transaction ends before the result is read, so the check that b has no transforms
  // runs without a competing connection.
  held.Rollback();
  other.Close();
  EXPECT_EQ(db.Engine().GetFileTransforms(db.b_, nullptr), 10020u);
}

// Every write into the table breaks a deferred reference (paste_child to
// paste_parent, until the parent row 1 is put in): only the commit fails.
void CopyAttributesBreakCommitOn(CRKSQLite& sql, const char16_t* table) {
  // SQLite keeps this setting per connection, so it has to be made on the connection the engine
  // itself writes with. Inside an open transaction it would have no effect.
  ASSERT_EQ(sql.Execute(u"PRAGMA foreign_keys=ON"), 0);
  // INITIALLY DEFERRED moves the check from the single statement to the COMMIT, so the statements
  // of the paste still succeed.
  ASSERT_EQ(sql.Execute(u"CREATE TABLE paste_parent (id INTEGER PRIMARY KEY);"
                        u"CREATE TABLE paste_child (parent INTEGER REFERENCES paste_parent(id) DEFERRABLE "
                        u"INITIALLY DEFERRED)"),
            0);
  // Both kinds of write are covered, so the commit fails whether the paste adds a row or changes
  // an existing one.
  for (const char16_t* kind : {u"INSERT", u"UPDATE"}) {
    CString trigger;
    // The kind is part of the name because two triggers cannot share one. For INSERT this gives
    // paste_guard_INSERT, which runs after each insert into the table.
    trigger.Format(u"CREATE TRIGGER paste_guard_%s AFTER %s ON %s BEGIN INSERT INTO paste_child VALUES (1); END",
                   kind, kind, table);
    ASSERT_EQ(sql.Execute(trigger.GetString()), 0);
  }
}

TEST(RKEngineCopyAttributes, ACommitThatFailsReportsTheFailureAndAnnouncesNothing) {
  CopyAttributesDatabase db;
  CRKSQLite& sql = db.Engine().DB();
  // A stored transform list breaks a deferred reference, which only the
  // commit checks: every step succeeds and the commit fails.
  CopyAttributesBreakCommitOn(sql, u"b4trkc11");
  db.Queue().Forget();
  EXPECT_EQ(db.Paste(db.a_, {db.b_}, CopyRecord::eTransforms), 10000u);
  // No event may go out for data that was rolled back, so the events have to wait for a successful
  // commit.
  EXPECT_TRUE(db.Changed().empty());
  EXPECT_EQ(db.Engine().GetFileTransforms(db.b_, nullptr), 10020u);

  // The same paste once the reference can be kept.
  ASSERT_EQ(sql.Execute(u"INSERT INTO paste_parent (id) VALUES (1)"), 0);
  db.Queue().Forget();
  // Now the same call succeeds, which shows that the broken reference alone made the first one
  // fail.
  EXPECT_EQ(db.Paste(db.a_, {db.b_}, CopyRecord::eTransforms), 10001u);
  EXPECT_EQ(db.Changed(), (CopySeen{{10000, 201, db.b_, 0}}));
  EXPECT_EQ(db.Engine().GetFileTransforms(db.b_, nullptr), 10001u);
}

TEST(RKEngineCopyAttributes, ACommitThatFailsLeavesTheCategoriesInMemoryAsTheFileHoldsThem) {
  CopyAttributesDatabase db;
  CRKSQLite& sql = db.Engine().DB();
  // The category the paste stores breaks a deferred reference: the commit fails.
  CopyAttributesBreakCommitOn(sql, u"b4trkc4");
  EXPECT_EQ(db.Paste(db.a_, {db.b_}, CopyRecord::eCategories), 10000u);
  // Asks the running engine, without reopening: the category must not stay with the file in memory
  // after the rollback.
  EXPECT_TRUE(db.Holds(db.b_).empty());
  // Compares the catalogue in memory with one opened from the file, which would also show a
  // leftover that Holds() does not look at.
  EXPECT_TRUE(catalogtest::CatalogMatchesReopened(db.Catalog(), std::u16string(db.Path().GetString())));
}

}  // namespace
