// The table/tag grammar: its keyword tables, the program's own tags read
// from a hand-written tagdef, and the tool's real tag list imported into a
// new database.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "base/RKFile.h"
#include "base/VXFileSystem.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace {

// Case and surrounding blanks do not matter, and a word that is not in the table gives 0 and no
// error.
TEST(MetabaseTagTables, TypeKeywords) {
  struct Case {
    const char16_t* text;
    UINT type;
  };
  // The whole word has to match: int16uRev gives 0 although it starts with int16u, while
  // int64sData is a keyword of its own. Several words share a number, such as int32s and
  // int64sData with 100.
  for (const Case c :
       {Case{u" int16u ", 101}, Case{u"IN16U", 101}, Case{u"int32s", 100}, Case{u"int64sData", 100},
        Case{u"Boolean", 5}, Case{u"string", 2}, Case{u"binary", 1}, Case{u"digits", 102}, Case{u"doubleU", 200},
        Case{u"rational64s", 220}, Case{u"date", 500}, Case{u"time", 510}, Case{u"DateTime", 520},
        Case{u"lang-alt", 2000}, Case{u"?", 0}, Case{u"undef", 0}, Case{u"int16uRev", 0}, Case{u"", 0}})
    EXPECT_EQ(static_cast<UINT>(VXMetabase::ParseType(c.text)), c.type) << plat::ToUtf8(c.text);
}

TEST(MetabaseTagTables, FlagKeywords) {
  // ParseFlags changes flags that are already there, so each case gives the value before and after
  // the call.
  struct Case {
    const char16_t* text;
    UINT before;
    UINT after;
  };
  // Most words only add bits: "Bag,List" turns 0x1 into 0x1 + 0x2 + 0x800 = 0x803. The word unsafe
  // also takes 0x1 away, so "LIST, unsafe" ends at 0x2 + 0x200 = 0x202. Flattened and Unknown
  // change nothing, and an empty text leaves the flags as they were.
  for (const Case c :
       {Case{u"LIST, unsafe", 0x1, 0x202}, Case{u"Bag,List", 0x1, 0x803}, Case{u"seq", 0, 0x1002},
        Case{u"Alt", 0, 0x2002}, Case{u" 1 ", 0, 0x2}, Case{u"Flattened,Unknown", 0x1, 0x1},
        Case{u"Avoid,Binary,Drop,MakerNotes,Mandatory,Permanent,Protected", 0x1, 0x5F9}, Case{u"", 0x4000, 0x4000}})
    EXPECT_EQ(
        [&] {
          // The flags are passed by reference and the case is const, so the call needs a local
          // copy to write to.
          UINT flags = c.before;
          VXMetabase::ParseFlags(c.text, flags);
          return flags;
        }(),
        c.after)
        << plat::ToUtf8(c.text);
}

// A small tool list: two groups, one of them Composite.
constexpr const char16_t* kToolList =
    u"<?xml version='1.0' encoding='UTF-8'?><taginfo>"
    u"<table name='Exif::Main' g0='EXIF' g1='IFD0' g2='Image'><desc lang='en'>Exif</desc>"
    u" <tag id='271' name='Make' type='string' writable='true' g2='Camera'>"
    u"  <desc lang='en'>Make</desc><desc lang='de'>Hersteller</desc><desc>no language</desc></tag>"
    u" <tag id='274' name='Orientation' type='int16u' writable='true' count='1'>"
    u"  <values><key id='1'><val lang='en'>Horizontal</val><val lang='de'>Horizontal (normal)</val></key>"
    u"  <key id='1'><val lang='en'>Second</val></key><key><val lang='en'>No id</val></key></values></tag>"
    u"</table>"
    u"<table name='Composite' g0='Composite' g1='Composite' g2='Other'>"
    u" <tag id='Exif-Aperture' name='Aperture' type='?' writable='false' g1='MWG'/>"
    u"</table></taginfo>";

// Each test starts with the three tags of kToolList in a new database. The list goes in first
// because the own tags refer to its tags by keys of the form group\id\tag\index, such as
// Exif::Main\271\Make\0.
class MetabaseOwnTags : public ::testing::Test {
 protected:
  void SetUp() override {
    // A borrowed pointer into db_. A test that reconnects takes the store from the new engine
    // instead of using this one.
    store_ = &db_.Create();
    ASSERT_TRUE(store_->ParseData(kToolList, u"12.57", COleDateTime(2024, 1, 2, 3, 4, 5), COleDateTime()));
    // Keys are looked up in the tag map, so the fixture rebuilds it after a load and before a test
    // asks for an oid.
    store_->UpdateTagMap();
  }
  // Returns 0 for a key that names no tag, which the tests use to check that a tag is gone.
  UINT Oid(const char16_t* key) {
    const UINT oid = store_->GetOid(key);
    return oid;
  }
  // Loads a tagdef the way a configuration file would be. The flag says whether that file counts
  // as changed; own tags missing from it are deleted only if it does. The map is rebuilt whatever
  // the result, so that Oid sees the state after the load.
  bool LoadConfig(const char16_t* tagdef, bool changed = true) {
    store_->SetConfigChangedForTesting(changed);
    IXMLDOMElementPtr root = metabasetest::XmlRoot(tagdef);
    const bool loaded = store_->LoadTagDef(root);
    store_->UpdateTagMap();
    return loaded;
  }

  metabasetest::StoreDatabase db_;
  VXMetabase* store_ = nullptr;
};

constexpr const char16_t* kOwnTags =
    u"<tagdef><table name='Orvida::Own' g0='Orvida'><desc lang='en'>Own tags</desc>"
    u" <tag id='A1' name='Maker' class='alias' tag='image'><desc lang='en'>Camera maker</desc>"
    u"  <mapto>Exif::Main\\271\\Make\\0</mapto></tag>"
    u" <tag id='A2' name='Nowhere' class='Alias'><desc lang='en'>Lost</desc><mapto>Exif::Main\\1\\None\\0</mapto></tag>"
    u" <tag id='F1' name='Upper' class='function' type='string' tag='pdf'><desc lang='en'>Zeta</desc>"
    u"  <function> upper(Make) </function><unsafewb>yes</unsafewb><xml_data>no</xml_data></tag>"
    u" <tag id='C1' name='Both' class='composite' type='string' tag='video'><desc lang='en'>Alpha</desc>"
    u"  <source>Exif::Main\\271\\Make\\0</source><source>Exif::Main\\999\\Gone\\0</source>"
    u"  <source>Exif::Main\\274\\orientation\\0</source></tag>"
    u" <tag id='100' name='file.note' class='orvida' type='string' writable='true' tag=' Orvida '>"
    u"  <desc lang='en'>Note</desc><desc lang='de'>Notiz</desc><multilang>true</multilang><readonly>1</readonly>"
    u"  <keyword_mapped>true</keyword_mapped><xmp_mapped_gps>true</xmp_mapped_gps><datatype>int32u</datatype></tag>"
    u" <tag id='101' name='file.aaa' class='orvida' type='string' tag='orvida'><desc lang='en'>Zulu</desc></tag>"
    u"</table></tagdef>";

// One tag for each class and each way a reference can go wrong: an alias and a composite source
// without a target, and a source key written in another case.
TEST_F(MetabaseOwnTags, OwnTagsOfEveryClassAreReadSortedAndMapped) {
  ASSERT_TRUE(LoadConfig(kOwnTags));
  const UINT make = Oid(u"Exif::Main\\271\\Make\\0");
  const UINT orientation = Oid(u"Exif::Main\\274\\Orientation\\0");
  ASSERT_NE(make, 0u);
  const auto& own = store_->OrvidaTagDef();
  ASSERT_EQ(own.size(), 6u);
  // Category first (own 0, image 1, PDF 3, video 5), then the English name.
  std::vector<std::u16string> order;
  // The sort uses the English name and not the tag: "Note" comes before "Zulu", so file.note
  // stands before file.aaa. The indexes used below rely on this order.
  for (const auto& tag : own) order.emplace_back(tag->tag.GetString());
  EXPECT_EQ(order, (std::vector<std::u16string>{u"file.note", u"file.aaa", u"Maker", u"Nowhere", u"Upper", u"Both"}));

  const auto& note = *own[0];
  EXPECT_EQ(note.tclass, 4u);
  // The attribute is written ' Orvida ' in the tagdef, so blanks and case are ignored when the
  // category is chosen.
  EXPECT_EQ(note.category, 0u);
  // The three bits come from multilang, keyword_mapped and xmp_mapped_gps, all given as true. The
  // tag is declared writable, but readonly is given as 1, which counts as yes too and wins.
  EXPECT_EQ(note.flags, 0x8000u | 0x20000u | 0x200000u);  // read-only: the writable bit went
  // The datatype element overrides the type attribute for dtype only: int32u gives 101, while
  // ntype keeps the word from the attribute.
  EXPECT_EQ(note.dtype, 101u);
  EXPECT_EQ(note.ntype, CString(u"string"));
  EXPECT_NE(note.oid, 0u);

  // The alias declares no type of its own and takes "string" from the tag it maps to.
  const auto& maker = *own[2];
  EXPECT_EQ(maker.aliasOid, make);
  EXPECT_EQ(maker.ntype, CString(u"string"));
  EXPECT_EQ(maker.oid, 0u);  // an alias has no row of its own
  // The target key names no tag. The alias stays in the list with aliasOid 0, and without a tag
  // attribute it gets the same category as image.
  const auto& nowhere = *own[3];
  EXPECT_EQ(nowhere.aliasOid, 0u);
  EXPECT_EQ(nowhere.category, 1u);

  const auto& upper = *own[4];
  // The blanks around the text of the function element are cut off.
  EXPECT_EQ(upper.functionText, CString(u"upper(Make)"));
  // The mask picks the two bits for unsafewb and xml_data. One was given as yes and is set; the
  // other was given as no and stays clear.
  EXPECT_EQ(upper.flags & 0x1010000u, 0x10000u);
  EXPECT_EQ(upper.category, 3u);
  const auto& both = *own[5];
  // Of three sources two remain, in their order. The one with id 999 names no tag and is dropped
  // without failing the load, and "orientation" in lower case still finds Orientation.
  EXPECT_EQ(both.compositeSources, (std::vector<UINT>{make, orientation}));

  // An alias is found under the tag it stands for, one without target under 0.
  const auto& map = store_->OrvidaTagDefMap();
  ASSERT_EQ(map.count(make), 1u);
  EXPECT_EQ(map.at(make)->tag, CString(u"Maker"));
  ASSERT_EQ(map.count(0), 1u);
  EXPECT_EQ(map.at(0)->tag, CString(u"Nowhere"));
  ASSERT_NE(store_->GetTagDef(make), nullptr);
  // A composite has a row, so it is found under its own oid. Orientation is only one of its
  // sources and has no own tag.
  EXPECT_EQ(store_->GetTagDef(both.oid)->tag, CString(u"Both"));
  EXPECT_EQ(store_->GetTagDef(orientation), nullptr);

  // Stored: the own tags of classes 2 to 4 with their classes; the alias
  // lent its names to its target.
  const std::u16string path = db_.Path();
  EXPECT_EQ(metabasetest::Column(path,
                                 u"SELECT t.tag||':'||t.class FROM md_tag t JOIN md_tag_group g ON g.oid=t.group_oid "
                                 u"WHERE g.id='Orvida::Own' ORDER BY t.tag"),
            (std::vector<std::u16string>{u"Both:3", u"Upper:2", u"file.aaa:4", u"file.note:4"}));
  // Make had an English and a German name from the tool's list. The single name of the alias
  // replaces both, so the German one is gone.
  EXPECT_EQ(metabasetest::Column(
                path, u"SELECT n.value FROM md_tag_name n JOIN md_tag t ON t.oid=n.tag_oid WHERE t.tag='Make'"),
            (std::vector<std::u16string>{u"Camera maker"}));
}

TEST_F(MetabaseOwnTags, ToolListReadsFlagsNamesAndValueNames) {
  const std::u16string path = db_.Path();
  // The source 1 marks groups of the tool's list; those of the configuration get 2.
  EXPECT_EQ(metabasetest::Column(path, u"SELECT id||':'||src FROM md_tag_group ORDER BY oid"),
            (std::vector<std::u16string>{u"Exif::Main:1", u"Composite:1"}));
  // The attributes g0, g1 and g2 of the table become the ids 0, 1 and 2. The g2 that the tag Make
  // sets for itself does not change its group.
  EXPECT_EQ(metabasetest::Column(path, u"SELECT value FROM md_tag_group_etg WHERE group_oid=1 ORDER BY id"),
            (std::vector<std::u16string>{u"EXIF", u"IFD0", u"Image"}));
  // No desc: named by its id.
  EXPECT_EQ(metabasetest::Column(path, u"SELECT lang||'='||value FROM md_tag_group_name WHERE group_oid=2"),
            (std::vector<std::u16string>{u"en=Composite"}));
  // The type '?' gives dtype 0 but is kept as text in ntype. A count that is not given is stored
  // as 0. Make and Orientation are writable and have 0x1; Aperture is not and has 16384, which is
  // 0x4000.
  EXPECT_EQ(
      metabasetest::Column(path, u"SELECT tag||'|'||dtype||'|'||ntype||'|'||cnt||'|'||flags FROM md_tag ORDER BY oid"),
      (std::vector<std::u16string>{u"Make|2|string|0|1", u"Orientation|101|int16u|1|1", u"Aperture|0|?|0|16384"}));
  // Names with a language only; the first of two keys of one id wins.
  EXPECT_EQ(metabasetest::Column(path, u"SELECT lang||'='||value FROM md_tag_name WHERE tag_oid=1 ORDER BY rowid"),
            (std::vector<std::u16string>{u"en=Make", u"de=Hersteller"}));
  // The list has three key elements, and only the first leaves rows: the second repeats the id 1
  // and the third has no id.
  EXPECT_EQ(metabasetest::Column(path, u"SELECT tkey||':'||lang||'='||value FROM md_tag_value ORDER BY rowid"),
            (std::vector<std::u16string>{u"1:en=Horizontal", u"1:de=Horizontal (normal)"}));
  EXPECT_EQ(metabasetest::Column(path, u"SELECT tvalue FROM md_system WHERE sname='etversion'"),
            (std::vector<std::u16string>{u"12.57"}));
  // The version and the file date given to ParseData must be in memory right after the import, not
  // just in md_system.
  EXPECT_EQ(store_->SystemInfo().etVersion, CString(u"12.57"));
  EXPECT_EQ(store_->SystemInfo().etFileDate, COleDateTime(2024, 1, 2, 3, 4, 5));
}

TEST_F(MetabaseOwnTags, TagWithoutIdEndsItsTable) {
  // Reading stops at the tag without an id, so "third" is lost, but the next table is read as
  // usual. The load as a whole still succeeds.
  ASSERT_TRUE(
      LoadConfig(u"<tagdef><table name='Orvida::Own'>"
                 u"<tag id='1' name='first' class='orvida'/><tag name='noid' class='orvida'/>"
                 u"<tag id='3' name='third' class='orvida'/></table>"
                 u"<table name='Orvida::Other'><tag id='4' name='fourth' class='orvida'/></table></tagdef>"));
  std::vector<std::u16string> names;
  for (const auto& tag : store_->OrvidaTagDef()) names.emplace_back(tag->tag.GetString());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"first", u"fourth"}));
  // The tool list fails as a whole and changes nothing.
  const __int64 tags = metabasetest::Number(db_.Path(), u"SELECT count(*) FROM md_tag");
  // The tool's list is stricter than the tagdef: one tag without an id makes the import fail.
  EXPECT_FALSE(store_->ParseData(u"<taginfo><table name='New'><tag name='x'/></table></taginfo>", u"12.58",
                                 COleDateTime(), COleDateTime()));
  EXPECT_EQ(metabasetest::Number(db_.Path(), u"SELECT count(*) FROM md_tag"), tags);
  // The version is written in the same all-or-nothing step as the tags, so 12.58 must not appear.
  EXPECT_EQ(metabasetest::Column(db_.Path(), u"SELECT tvalue FROM md_system WHERE sname='etversion'"),
            (std::vector<std::u16string>{u"12.57"}));
  // The group must not linger in memory either, where it would have no row behind it.
  EXPECT_EQ(store_->Groups().count(u"New"), 0u);
}

// The own group cannot be stored here, so there is no group oid that its tags could belong to.
TEST_F(MetabaseOwnTags, NewGroupOnAReadOnlyDatabaseReadsNoTag) {
  db_.Disconnect();
  CRKEngine5& engine = db_.Reconnect(true);
  VXMetabase& store = engine.Metabase();
  // The script cannot run on a read-only connection; the store keeps it.
  EXPECT_FALSE(store.Create(&engine.DB(), u"en", u"en"));
  store.SetConfigChangedForTesting(true);
  IXMLDOMElementPtr root = metabasetest::XmlRoot(
      u"<tagdef><table name='Orvida::Own'><tag id='1' name='first' class='orvida'/></table></tagdef>");
  // The load reports success although nothing was stored. The group that could not be written is
  // left out along with its tags.
  EXPECT_TRUE(store.LoadTagDef(root));
  EXPECT_TRUE(store.OrvidaTagDef().empty());
  EXPECT_EQ(store.Groups().count(u"Orvida::Own"), 0u);
}

// A configuration table that names a group of the tool's list adds its own
// tags to it. Dropping one of them from the file deletes it at the next
// change, but never the tool's tags of that group nor their values.
TEST_F(MetabaseOwnTags, RemovedOwnTagIsDeletedAndTheToolsTagsStay) {
  const UINT aperture = Oid(u"Composite\\Exif-Aperture\\Aperture\\0");
  ASSERT_NE(aperture, 0u);
  CString sql;
  // A value of a file for a tag of the tool's list, in the very group that the configuration adds
  // to. It has to outlive the deletion below.
  sql.Format(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (7,%u,'2.8','2.8',NULL,0)",
             aperture);
  ASSERT_EQ(db_.Engine().DB().Execute(sql), 0);
  ASSERT_TRUE(
      LoadConfig(u"<tagdef><table name='Composite'>"
                 u"<tag id='Declared' name='Declared' type='string'/>"
                 u"<tag id='Mine' name='Mine' class='function'><function>x</function></tag>"
                 u"<tag id='Kept' name='Kept' class='orvida'/></table></tagdef>"));
  // Both oids must exist now, or the check after the next load would prove nothing about deletion.
  const UINT mine = Oid(u"Composite\\Mine\\Mine\\0");
  const UINT declared = Oid(u"Composite\\Declared\\Declared\\0");
  ASSERT_NE(mine, 0u);
  ASSERT_NE(declared, 0u);

  // Mine and Declared are both missing from this second file. Mine has the class function and is
  // deleted; Declared was given no class and stays, just as Aperture does.
  ASSERT_TRUE(
      LoadConfig(u"<tagdef><table name='Composite'><tag id='Kept' name='Kept' class='orvida'/>"
                 u"</table></tagdef>"));
  const std::u16string path = db_.Path();
  EXPECT_EQ(metabasetest::Column(path,
                                 u"SELECT t.tag FROM md_tag t JOIN md_tag_group g ON g.oid=t.group_oid "
                                 u"WHERE g.id='Composite' ORDER BY t.tag"),
            (std::vector<std::u16string>{u"Aperture", u"Declared", u"Kept"}));
  EXPECT_EQ(metabasetest::Column(path, u"SELECT tdata FROM md_tag_data"), (std::vector<std::u16string>{u"2.8"}));
  // The map was rebuilt by LoadConfig, so the key of the deleted tag must no longer lead to its
  // old oid.
  EXPECT_EQ(Oid(u"Composite\\Mine\\Mine\\0"), 0u);
  EXPECT_NE(Oid(u"Composite\\Exif-Aperture\\Aperture\\0"), 0u);

  // Without a change of the file nothing is deleted.
  ASSERT_TRUE(LoadConfig(u"<tagdef><table name='Composite'/></tagdef>", false));
  // The table in this file is empty, so Kept would have been deleted had the file counted as
  // changed.
  EXPECT_EQ(metabasetest::Number(path, u"SELECT count(*) FROM md_tag WHERE tag='Kept'"), 1);
}

// Filters and composite references name tags in the same key form. Entries that cannot be used are
// dropped one by one, and the rest are still read.
TEST_F(MetabaseOwnTags, FiltersAndCompositeReferencesNameTags) {
  const UINT make = Oid(u"Exif::Main\\271\\Make\\0");
  const UINT orientation = Oid(u"Exif::Main\\274\\Orientation\\0");
  const UINT aperture = Oid(u"Composite\\Exif-Aperture\\Aperture\\0");
  std::vector<VXMetabase::STagFilter> filters;
  store_->LoadTagFilters(
      metabasetest::XmlRoot(u"<filters><tag tagkey='Exif::Main\\271\\make\\0' exclude='yes'/>"
                            u"<tag group='^comp' tag='(unclosed'/><tag group='^COMP' exclude='maybe'/>"
                            u"<value type=' match '>Canon</value><value></value><value>Nik</value></filters>"),
      filters);
  // Six entries give four filters: the one with the unclosed pattern and the empty value are
  // dropped. The broken entry goes as a whole, even though its group pattern is valid.
  ASSERT_EQ(filters.size(), 4u);
  // The flag 2 stands for exclude='yes'. A word such as "maybe" sets nothing and is no error.
  EXPECT_EQ(filters[0].flags, 2u);
  EXPECT_EQ(filters[1].group, CString(u"^COMP"));
  EXPECT_EQ(filters[1].flags, 0u);
  EXPECT_TRUE(filters[2].isValue);
  // The type is trimmed before it is compared: ' match ' gives mode 1, no type gives 0.
  EXPECT_EQ(filters[2].valueMode, 1u);
  EXPECT_EQ(filters[3].valueMode, 0u);
  CBitVector tags;
  store_->MapFiltersToTagOids(filters, tags);
  std::vector<UINT> ids;
  tags.Convert(ids);
  // The key finds Make in spite of its lower case, and ^COMP matches the group Composite. The
  // exclude flag does not keep Make out of the set, and value filters add no oid to it.
  EXPECT_EQ(ids, (std::vector<UINT>{make, aperture}));

  VXMetabase::SCompositeTag composite;
  const auto refs = metabasetest::XmlRoot(
      u"<c><tag tagkey='Exif::Main\\274\\Orientation\\0' fileclass=' jpeg;tiff ' extension='jpg; tif'/>"
      u"<tag tagkey='Nowhere\\1\\x\\0'/><tag/></c>");
  store_->LoadCompositeTagRef(true, refs, composite);
  // Of three references one is left: the group Nowhere does not exist and the last entry has no
  // key.
  ASSERT_EQ(composite.refs[1].size(), 1u);
  EXPECT_TRUE(composite.refs[0].empty());
  EXPECT_EQ(composite.refs[1][0].oid, orientation);
  // Both lists are split at semicolons and trimmed, but only the file classes are put in upper
  // case.
  EXPECT_EQ(composite.refs[1][0].fileClasses, (std::vector<CString>{u"JPEG", u"TIFF"}));
  EXPECT_EQ(composite.refs[1][0].extensions, (std::vector<CString>{u"jpg", u"tif"}));
  // The first argument picks the list, here refs[1], and also the role bit that the store notes
  // for the tag: 2 for true, 1 for false. After both calls the tag has 2 + 1 = 3, and a tag that
  // is never referenced has 0.
  EXPECT_EQ(store_->CompositeTagRole(orientation), 2u);
  store_->LoadCompositeTagRef(false, refs, composite);
  EXPECT_EQ(store_->CompositeTagRole(orientation), 3u);
  EXPECT_EQ(store_->CompositeTagRole(make), 0u);
}

TEST_F(MetabaseOwnTags, ProgressEventsOfTheImport) {
  std::vector<std::pair<UINT, UINT>> seen;
  // The callback gets the address of seen as a plain number, so the vector has to live as long as
  // events can arrive.
  db_.Engine().SetOpenerForTesting(&metabasetest::RecordProgress, reinterpret_cast<DWORD_PTR>(&seen));
  ASSERT_TRUE(store_->ParseData(kToolList, u"12.57", COleDateTime(), COleDateTime()));
  // 101 comes at the start and 103 at the end, with percentages under 102 between them. Each of
  // the two tables reports how many came before it: 0 of 2 is 0, 1 of 2 is 50. The 100 follows
  // once at the end.
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, UINT>>{{101, 0}, {102, 0}, {102, 50}, {102, 100}, {103, 0}}));
}

// ---- the real list

class MetabaseRealTagList : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture does not run the import itself but points at the one that Get returns, so its
    // tests should only read from it.
    import_ = &metabasetest::RealListImport::Get();
    // A fatal failure in SetUp keeps the test body from running, so a failed import shows as this
    // message and not as a row of wrong counts.
    ASSERT_TRUE(import_->imported) << "the tool's list was not imported (exiftool -listx)";
  }
  metabasetest::RealListImport* import_ = nullptr;
};

TEST_F(MetabaseRealTagList, ImportsEveryGroupAndTag) {
  const std::u16string path = import_->db.Path();
  // The totals hold for this one tool list and have to be counted again when it is replaced.
  EXPECT_EQ(metabasetest::Number(path, u"SELECT count(*) FROM md_tag_group"), 1090);
  // 26,750 tags in the list; 8 of them differ from another tag of their
  // table only in case and take its row.
  EXPECT_EQ(metabasetest::Number(path, u"SELECT count(*) FROM md_tag"), 26742);
  EXPECT_EQ(
      metabasetest::Column(path,
                           u"SELECT t.dtype||'|'||t.ntype||'|'||t.flags FROM md_tag t JOIN md_tag_group g ON "
                           u"g.oid=t.group_oid WHERE g.id='Exif::Main' AND t.id='271' AND t.tag='Make' AND t.idx=0"),
      (std::vector<std::u16string>{u"2|string|1"}));
  // 2051 is 0x803, the same value that the flag words "Bag,List" give for a writable tag.
  EXPECT_EQ(metabasetest::Column(path,
                                 u"SELECT t.flags FROM md_tag t JOIN md_tag_group g ON g.oid=t.group_oid "
                                 u"WHERE g.id='XMP::dc' AND t.id='subject' AND t.tag='Subject' AND t.idx=0"),
            (std::vector<std::u16string>{u"2051"}));
  EXPECT_EQ(metabasetest::Column(path,
                                 u"SELECT n.lang||'='||n.value FROM md_tag_name n JOIN md_tag t ON t.oid=n.tag_oid "
                                 u"JOIN md_tag_group g ON g.oid=t.group_oid WHERE g.id='Exif::Main' AND t.id='271' "
                                 u"AND n.lang IN ('en','de','fr') ORDER BY n.lang"),
            (std::vector<std::u16string>{u"de=Gerätehersteller", u"en=Make", u"fr=Fabricant"}));
  EXPECT_EQ(metabasetest::Column(path,
                                 u"SELECT v.lang||'='||v.value FROM md_tag_value v JOIN md_tag t ON t.oid=v.tag_oid "
                                 u"JOIN md_tag_group g ON g.oid=t.group_oid WHERE g.id='Exif::Main' AND t.id='274' "
                                 u"AND v.tkey='1' AND v.lang IN ('en','fr') ORDER BY v.lang"),
            (std::vector<std::u16string>{u"en=Horizontal (normal)", u"fr=Horizontale (normale)"}));
  // The version is kept as text in tvalue and the three dates as numbers in nvalue. The last
  // column shows which of the two is used: 1 means that nvalue is NULL.
  EXPECT_EQ(
      metabasetest::Column(path,
                           u"SELECT sname||'='||coalesce(tvalue,'')||'|'||(nvalue IS NULL) FROM md_system "
                           u"ORDER BY sname"),
      (std::vector<std::u16string>{u"etconfigfiledate=|0", u"etfiledate=|0", u"etversion=12.57|1", u"lastimport=|0"}));
  const std::vector<std::u16string> fileDate =
      metabasetest::Column(path, u"SELECT nvalue FROM md_system WHERE sname='etfiledate'");
  ASSERT_EQ(fileDate.size(), 1u);
  // The date is a count of days that has passed through text, so it is compared with a tolerance;
  // 1e-9 days is less than a tenth of a millisecond.
  EXPECT_NEAR(std::stod(plat::ToUtf8(fileDate[0])), COleDateTime(2023, 2, 3, 4, 5, 6).m_dt, 1e-9);
  // The groups in memory must match the rows of md_tag_group counted above.
  EXPECT_EQ(import_->db.Store().Groups().size(), 1090u);
}

TEST_F(MetabaseRealTagList, ProgressRunsFromStartToEnd) {
  const auto& seen_ = import_->seen;
  // The loop below leaves out the first and the last event, so there must be at least one between
  // them.
  ASSERT_GE(seen_.size(), 3u);
  EXPECT_EQ(seen_.front(), std::make_pair(101u, 0u));
  EXPECT_EQ(seen_.back(), std::make_pair(103u, 0u));
  UINT last = 0;
  size_t progress = 0;
  for (size_t i = 1; i + 1 < seen_.size(); ++i) {
    EXPECT_EQ(seen_[i].first, 102u);
    // With 1090 tables and whole percentages many events repeat the number before them, so equal
    // is allowed and only a step back is an error.
    EXPECT_GE(seen_[i].second, last);
    EXPECT_LE(seen_[i].second, 100u);
    last = seen_[i].second;
    ++progress;
  }
  EXPECT_EQ(last, 100u);
  EXPECT_EQ(progress, 1091u);  // one after each table, one at the end
  // The end event is already known to be the last one; this rules out an earlier one as well.
  EXPECT_EQ(std::count(seen_.begin(), seen_.end(), std::make_pair(103u, 0u)), 1);
}

// A list cut short is not XML: nothing changes, and the input is kept as a
// UTF-16 copy in the temporary folder for a look.
TEST(MetabaseTagListErrors, TruncatedListRollsBackAndLeavesADebugCopy) {
  // An empty list would cut to an empty text and test something else.
  ASSERT_FALSE(metabasetest::RealTagList().empty());
  metabasetest::StoreDatabase fresh;
  VXMetabase& store = fresh.Create();
  const CString text = metabasetest::RealTagListText();
  const CString cut = text.Left(text.GetLength() / 2);
  // A temporary folder of its own: other test processes write the same copy.
  testsupport::TestFolder temp;
  // This has to be set before the temporary path is asked for, and it has to last until ParseData
  // has written its copy to the same folder.
  testsupport::ScopedEnv tmpdir("TMPDIR", temp.Posix().c_str());
  const CString debugPath = VXFileSystem::GetTempPathW() + u"ORVIDA_DEBUG_XML.XML";
  // The file starts out empty, so the bytes compared at the end can only come from the failed
  // import.
  CRKFile::WriteTextFile(debugPath, u"", CRKFile::eEncodingUTF16LE, false);
  EXPECT_FALSE(store.ParseData(cut, u"12.57", COleDateTime(), COleDateTime()));
  EXPECT_EQ(metabasetest::Number(fresh.Path(), u"SELECT count(*) FROM md_tag_group"), 0);
  // The version and the dates must be missing too, or the store would claim an import that never
  // took place.
  EXPECT_EQ(metabasetest::Number(fresh.Path(), u"SELECT count(*) FROM md_system"), 0);
  EXPECT_TRUE(store.Groups().empty());
  // UTF-16LE without a byte-order mark.
  const std::optional<std::string> posix = plat::ToPosixPath(debugPath.GetString());
  ASSERT_TRUE(posix);
  std::ifstream in(*posix, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Two bytes for each UTF-16 unit and none besides; a byte-order mark would make the file two
  // bytes longer.
  ASSERT_EQ(bytes.size(), static_cast<size_t>(cut.GetLength()) * 2);
  EXPECT_EQ(std::memcmp(bytes.data(), cut.GetString(), bytes.size()), 0);
}

}  // namespace
