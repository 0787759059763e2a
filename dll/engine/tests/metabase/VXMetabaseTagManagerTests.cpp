// The tag manager: the configuration's choices with the user's stored ones
// on top, what they exclude from import and from the tool's requests, the
// stored stream, the trim request, and the lists of differences.
#include "engine/metabase/VXMetabaseTagManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "dll/engine/tests/support/MetabaseTestSupport.h"
#include "engine/metabase/VXETWrapper.h"
#include "sq/VXSettingsStore.h"

namespace {

using metabasetest::MakeGroup;
using metabasetest::MakeTag;
using SData = VXMetabaseTagManager::SData;
using CDataMap = VXMetabaseTagManager::CDataMap;
using TagManagerIds = std::vector<UINT>;

// Groups 1 XMP-dc (tags 11, 12), 2 IFD0 (21, 22), 3 XMP-photoshop (31).
class TagManagerStore {
 public:
  // The ids are fixed numbers so that the tests can name them in their expected lists. The
  // settings are attached to the same database, since the manager keeps its choices and the trim
  // flag there.
  TagManagerStore() {
    EXPECT_TRUE(db_.Engine().Settings()->Attach(&db_.DB(), u"dbset"));
    Store().AddGroupForTesting(MakeGroup(1, u"XMP-dc", {MakeTag(11, u"title", u"Title"), MakeTag(12, u"subject", u"Subject")}));
    // The configuration names a tag by its id and name joined with a backslash, so tag 22 is
    // 272\Model within IFD0.
    Store().AddGroupForTesting(MakeGroup(2, u"IFD0", {MakeTag(21, u"271", u"Make"), MakeTag(22, u"272", u"Model")}));
    Store().AddGroupForTesting(MakeGroup(3, u"XMP-photoshop", {MakeTag(31, u"City", u"City")}));
  }
  VXMetabase& Store() { return db_.Store(); }
  VXMetabaseTagManager& Manager() { return *db_.Store().TagManager(); }
  VXSettingsStore& Settings() { return *db_.Engine().Settings(); }
  bool LoadConfig(const char16_t* xml) { return Manager().LoadConfig(metabasetest::XmlRoot(xml)); }

 private:
  // Each object has a database of its own, so choices stored by one case do not reach the next.
  metabasetest::MetabaseDatabase db_;
};

// Lists the set bits in ascending order, so expected lists must be ascending too; with no bit set
// the first search gives npos and the list is empty.
TagManagerIds TagManagerBits(const CBitVector& bits) {
  TagManagerIds ids;
  for (UINT i = bits.NextSet(0); i != CBitVector::npos; i = bits.NextSet(i + 1)) ids.push_back(i);
  return ids;
}

// Turned into UTF-8 so that a failed comparison prints readable text.
std::vector<std::string> TagManagerTexts(const std::vector<CString>& texts) {
  std::vector<std::string> out;
  for (const CString& t : texts) out.push_back(metabasetest::Utf8(t));
  return out;
}

TEST(VXMetabaseTagManager, TheConfigurationWithTheStoredChoicesDecidesWhatIsLeftOut) {
  struct Case {
    const char* what;
    const char16_t* config;
    // Stored in the settings before the configuration is read; empty maps in both fields mean that
    // nothing is stored at all.
    CDataMap storedGroups;
    CDataMap storedTags;
    TagManagerIds excluded;
    // Compared in order, not as a set.
    std::vector<std::string> arguments;
    // Groups that must answer true to GroupIncluded; the others of the three must answer false.
    TagManagerIds includedGroups;
  };
  // In the first case the stored inclusions of group 1 and tag 11 lose to the protected exclusion,
  // while the stored exclusion of group 2, which the configuration does not mention, holds: 11,
  // 12, 21 and 22 are out. In the pattern case ^xmp- takes groups 1 and 3 whatever the letter
  // case, giving 11, 12 and 31, and the tag pattern, a literal backslash followed by model at the
  // end, finds 272\Model, giving 22.
  const Case cases[] = {
      {"excluded and protected: the user's inclusion of the group and of its tag is ignored",
       u"<tag_manager><group type='EXCLUDE,PROTECT' import_exclude='--XMP-dc:all'>xmp-DC</group></tag_manager>",
       {{1, {SData::eInclude, {}}}, {2, {SData::eExclude, {u"--IFD0:all"}}}},
       {{11, {SData::eInclude, {}}}},
       {11, 12, 21, 22},
       {"--IFD0:all", "--XMP-dc:all"},
       {}},
      {"protected alone still excludes the group's tags",
       u"<tag_manager><group type='PROTECT'>IFD0</group></tag_manager>", {}, {}, {21, 22}, {}, {}},
      {"an included tag in an excluded group is imported and keeps the group's exclusions out",
       u"<tag_manager><group type='EXCLUDE' import_exclude='--XMP-dc:all'>XMP-dc</group>"
       u"<tag group='XMP-dc' type='INCLUDE'>title\\Title</tag></tag_manager>",
       {}, {}, {12}, {}, {1}},
      {"the user includes a group the configuration excluded without protecting it",
       u"<tag_manager><group type='EXCLUDE' import_exclude='--XMP-dc:all'>XMP-dc</group></tag_manager>",
       {{1, {SData::eInclude, {u"--XMP-dc:all"}}}}, {}, {}, {}, {1}},
      {"patterns select groups anywhere in their ids, and tags by id and name",
       u"<tag_manager><group match=' regexp ' type='EXCLUDE'>^xmp-</group>"
       u"<tag group='ifd0' match='REGEXP' type='EXCLUDE'>\\\\model$</tag></tag_manager>",
       {}, {}, {11, 12, 22, 31}, {}, {}},
      {"elements without type, tags without group and unknown names add nothing; a listed group counts as excluded",
       u"<tag_manager><group>XMP-dc</group><tag type='EXCLUDE'>title\\Title</tag>"
       u"<group type='EXCLUDE'>Nowhere</group><tag group='XMP-dc' type='EXCLUDE'>none\\None</tag>"
       u"<group type=' EXCLUDE'>IFD0</group></tag_manager>",
       {}, {}, {21, 22}, {}, {}},
      {"immediate exclusions come first, then the excluded groups' in order",
       u"<tag_manager><immediate>--File:all</immediate><group type='EXCLUDE' import_exclude='--b,--a'>IFD0</group>"
       u"<group type='exclude' import_exclude='--a,--Ca'>XMP-photoshop</group><immediate>--ExifTool:all</immediate></tag_manager>",
       {}, {}, {21, 22, 31}, {"--File:all", "--ExifTool:all", "--Ca", "--a", "--b"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TagManagerStore store;
    // The choices must be in the settings before LoadConfig, which reads them and lays them over
    // the configuration. Storing is skipped for empty maps, so those cases run without any stored
    // stream.
    if (!c.storedGroups.empty() || !c.storedTags.empty()) {
      store.Manager().Update(c.storedGroups, c.storedTags);
      store.Manager().Store();
    }
    ASSERT_TRUE(store.LoadConfig(c.config));
    // A tag's own inclusion beats its group's exclusion: with XMP-dc excluded and title\Title
    // included, only 12 of the tags 11 and 12 is left out.
    EXPECT_EQ(TagManagerBits(store.Manager().GetExcludedTags()), c.excluded);
    // Immediate arguments keep document order; those of the excluded groups are merged, sorted by
    // character code and freed of duplicates. In the last case --b,--a and --a,--Ca become --Ca,
    // --a, --b, as capitals sort before small letters.
    EXPECT_EQ(TagManagerTexts(store.Manager().GetARGExcludes()), c.arguments);
    for (UINT group : {1u, 2u, 3u}) {
      const bool included = std::find(c.includedGroups.begin(), c.includedGroups.end(), group) != c.includedGroups.end();
      // Not being excluded is not enough to be included: in the third case groups 2 and 3 are
      // mentioned nowhere and still answer false. Group 1 answers true there although its own
      // element excludes it, because one of its tags is included.
      EXPECT_EQ(store.Manager().GroupIncluded(group), included) << group;
    }
  }
}

// A later element changes the entry an earlier one made and does not add a second: INCLUDE takes
// the place of EXCLUDE, and UNPROTECT takes back PROTECT.
TEST(VXMetabaseTagManager, ConfigurationElementsForOneEntryMergeInDocumentOrder) {
  TagManagerStore store;
  ASSERT_TRUE(store.LoadConfig(
      u"<tag_manager>"
      u"<group type='EXCLUDE' import_exclude='\"--XMP-dc:A,\"\"x\",, --C,--D'>XMP-dc</group>"
      u"<group type='INCLUDE' import_exclude='--ignored'>XMP-dc</group>"
      u"<group type='PROTECT'>IFD0</group><group type='UNPROTECT,EXCLUDE'>IFD0</group>"
      u"</tag_manager>"));
  const CDataMap& groups = store.Manager().m_groups;
  ASSERT_EQ(groups.size(), 2u);
  // The flags are compared whole, so an eExclude left over from the first element would fail here.
  EXPECT_EQ(groups.at(1).flags, SData::eConfigured | SData::eInclude);
  // Commas inside quotes stay, a doubled quote is one, blanks stay, empty items go.
  EXPECT_EQ(TagManagerTexts(groups.at(1).excludes), (std::vector<std::string>{"--XMP-dc:A,\"x", " --C", "--D"}));
  // Only the second element's exclusion remains; the protection set by the first is gone.
  EXPECT_EQ(groups.at(2).flags, SData::eConfigured | SData::eExclude);
  EXPECT_EQ(store.Manager().GetTagGroup(22), 2u);
  // An unknown tag gives 0, which is therefore no usable group id.
  EXPECT_EQ(store.Manager().GetTagGroup(99), 0u);
}

TEST(VXMetabaseTagManager, WithoutStoredChoicesTheConfigurationAloneDecides) {
  TagManagerStore store;
  // Makes sure of the starting point: LoadConfig has to succeed when the setting does not exist.
  ASSERT_FALSE(store.Settings().Has(u"mb.tagmanager.data"));
  ASSERT_TRUE(store.LoadConfig(u"<tag_manager><group type='EXCLUDE'>IFD0</group></tag_manager>"));
  EXPECT_EQ(store.Manager().m_groups.size(), 1u);
  EXPECT_TRUE(store.Manager().m_tags.empty());
  EXPECT_EQ(TagManagerBits(store.Manager().GetExcludedTags()), (TagManagerIds{21, 22}));
}

TEST(VXMetabaseTagManager, StoresItsChoicesAsOneStream) {
  TagManagerStore store;
  // Group 2 is given before group 1 on purpose; the stream must hold them in ascending order.
  store.Manager().Update({{2, {SData::eExclude | SData::eConfigured, {u"--A"}}}, {1, {SData::eInclude, {}}}},
                         {{11, {SData::eExclude, {}}}});
  store.Manager().Store();
  CRKMemFile file(false, 4096, 4096);
  ASSERT_TRUE(store.Settings().GetFile(u"mb.tagmanager.data", &file));
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetFileSize()));
  // Reading must start at the first byte, wherever GetFile left the position.
  file.Seek(0, CRKFile::eSeekBegin);
  ASSERT_EQ(file.Read(bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
  // Numbers are little-endian and texts are UTF-16. After its leading word an entry holds id,
  // flags and the number of exclusion texts. Group 2 has the flags 02 02 00 00, that is 0x0202,
  // eExclude (2) with eConfigured (0x200), then one text of length 3, --A. Group 1 and tag 11 have
  // no texts and end with a zero count.
  const std::vector<BYTE> expected = {
      0x01, 0x00,                                            // version
      0x02, 0x00, 0x00, 0x00,                                // two groups, ascending
      0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
      0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, '-', 0x00, '-', 0x00, 'A', 0x00,
      0x01, 0x00, 0x00, 0x00,                                // one tag
      0x01, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  };
  // Compared byte by byte because databases keep this layout: a changed field order or width shows
  // here even when writer and reader still agree with each other.
  EXPECT_EQ(bytes, expected);
  // A new manager on the database reads it back.
  VXMetabaseTagManager other(&store.Store());
  // The empty section adds no entries, so the maps then hold just what came from the stream.
  ASSERT_TRUE(other.LoadConfig(metabasetest::XmlRoot(u"<tag_manager/>")));
  // The flags must come back whole, eConfigured of group 2 included, and so must the exclusion
  // texts.
  EXPECT_EQ(other.m_groups, store.Manager().m_groups);
  EXPECT_EQ(other.m_tags, store.Manager().m_tags);
}

// What counts is the step to excluded, for an existing entry or a new one. Including, removing or
// repeating an entry leaves no newly unwanted data behind and asks for nothing.
TEST(VXMetabaseTagManager, ATrimIsRequestedAndStoredOnlyWhenSomethingIsNewlyExcluded) {
  struct Case {
    const char* what;
    CDataMap groups;
    CDataMap tags;
    bool trim;
  };
  // Before: group 1 included, group 2 excluded, tag 31 included.
  const Case cases[] = {
      {"an included group becomes excluded", {{1, {SData::eExclude, {}}}, {2, {SData::eExclude, {}}}}, {{31, {SData::eInclude, {}}}}, true},
      {"an excluded group becomes included", {{1, {SData::eInclude, {}}}, {2, {SData::eInclude, {}}}}, {{31, {SData::eInclude, {}}}}, false},
      {"a new excluded tag", {{1, {SData::eInclude, {}}}, {2, {SData::eExclude, {}}}}, {{31, {SData::eInclude, {}}}, {12, {SData::eExclude, {}}}}, true},
      {"an entry removed", {{1, {SData::eInclude, {}}}}, {}, false},
      {"nothing changed", {{1, {SData::eInclude, {}}}, {2, {SData::eExclude, {}}}}, {{31, {SData::eInclude, {}}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TagManagerStore store;
    // Set directly and not through Update, which would already request a trim for the excluded
    // group 2.
    store.Manager().m_groups = {{1, {SData::eInclude, {}}}, {2, {SData::eExclude, {}}}};
    store.Manager().m_tags = {{31, {SData::eInclude, {}}}};
    store.Manager().Update(c.groups, c.tags);
    EXPECT_EQ(store.Manager().NeedsTrim(), c.trim);
    // Update raises the request in memory only; the setting is not written before Store.
    EXPECT_FALSE(store.Settings().Has(u"db.compact.trim_tag_data"));
    store.Manager().Store();
    EXPECT_EQ(store.Settings().GetBool(u"db.compact.trim_tag_data", false), c.trim);
    // Once requested it stays, whatever the next change, until reset.
    store.Manager().Update({{1, {SData::eInclude, {}}}}, {});
    // The update just made excludes nothing, so the answer can only be the one carried over from
    // the first update.
    EXPECT_EQ(store.Manager().NeedsTrim(), c.trim);
    store.Manager().ResetTrim();
    EXPECT_FALSE(store.Manager().NeedsTrim());
    // The default is true here, so a missing setting would fail: after the reset a stored false is
    // required.
    EXPECT_FALSE(store.Settings().GetBool(u"db.compact.trim_tag_data", true));
  }
}

// The request travels through the database file: one engine stores it and a second engine on the
// same file finds it.
TEST(VXMetabaseTagManager, ARequestedTrimOutlivesTheProgram) {
  testsupport::TestFolder folder;
  const std::u16string path = folder.Win(u"trim.db");
  {
    // The inner block ends this engine before the other one opens the file.
    CRKEngine5 engine;
    ASSERT_EQ(engine.DB().Create(path.c_str(), 1, true, true, true), 0);
    // Has to come before Create, which otherwise loads the tool's whole tag list.
    engine.Metabase().SetCreateLoadsToolListForTesting(false);
    ASSERT_TRUE(engine.Metabase().Create(&engine.DB(), u"en", u"en"));
    ASSERT_TRUE(engine.Settings()->Attach(&engine.DB(), u"dbset"));
    // No group 5 exists in this database; Update compares entries by id alone, so a new excluded
    // entry is enough to request the trim.
    engine.Metabase().TagManager()->Update({{5, {SData::eExclude, {}}}}, {});
    engine.Metabase().TagManager()->Store();
  }
  // The manager is made with the engine, before the database is open; the
  // flag is the open database's once the configuration is read.
  CRKEngine5 engine;
  EXPECT_FALSE(engine.Metabase().TagManager()->NeedsTrim());
  ASSERT_EQ(engine.DB().Open(path.c_str(), 1, false, true, true, 10), 0);
  // The settings must be attached before LoadConfig, as the flag is read from them.
  ASSERT_TRUE(engine.Settings()->Attach(&engine.DB(), u"dbset"));
  ASSERT_TRUE(engine.Metabase().TagManager()->LoadConfig(metabasetest::XmlRoot(u"<tag_manager/>")));
  EXPECT_TRUE(engine.Metabase().TagManager()->NeedsTrim());
}

TEST(VXMetabaseTagManager, TheConfigurationFileHandsItsSectionToTheManager) {
  metabasetest::StoreDatabase db;
  VXMetabase& store = db.Create();
  ASSERT_TRUE(store.ParseData(u"<?xml version='1.0' encoding='UTF-8'?><taginfo>"
                              u"<table name='Exif::Main' g0='EXIF' g1='IFD0' g2='Image'><desc lang='en'>Exif</desc>"
                              u"<tag id='271' name='Make' type='string' writable='true'><desc lang='en'>Make</desc></tag>"
                              u"</table></taginfo>",
                              u"12.57", COleDateTime(2024, 1, 2, 3, 4, 5), COleDateTime()));
  store.UpdateTagMap();
  testsupport::TestFolder config;
  // The tag is given by its group in the attribute and by id and name in the text, the same parts
  // that make up the key looked up below.
  config.Write("rkmbcfg.xml",
               "<?xml version='1.0' encoding='UTF-8'?><vx_mbconfig><tag_manager>"
               "<tag group='Exif::Main' type='EXCLUDE' import_exclude='--IFD0:Make'>271\\Make</tag>"
               "<immediate>--File:all</immediate></tag_manager></vx_mbconfig>");
  // Points the engine at the folder just written, so it must precede LoadMetaConfigFile; the path
  // ends with a backslash.
  db.Engine().VXPGetProperty(10)->SetString(CString(config.Win().c_str()) + u"\\");
  ASSERT_TRUE(store.LoadMetaConfigFile(false));
  // ParseData lets the database assign the ids, so the tag's id is looked up by its key.
  const UINT make = store.GetOid(u"Exif::Main\\271\\Make\\0");
  ASSERT_NE(make, 0u);
  EXPECT_EQ(TagManagerBits(store.TagManager()->GetExcludedTags()), TagManagerIds{make});
  // The tag's own import_exclude, --IFD0:Make, is not among the arguments; the tag is left out
  // through the excluded bits instead.
  EXPECT_EQ(TagManagerTexts(store.TagManager()->GetARGExcludes()), std::vector<std::string>{"--File:all"});
}

// The lists give the effect of going from the current map to the next one. An entry that
// disappears counts as the reverse of what it was: a removed inclusion is listed under excludes, a
// removed exclusion under includes.
TEST(VXMetabaseTagManager, CompareListsWhatTheDialogChanged) {
  struct Case {
    const char* what;
    CDataMap next;
    CDataMap current;
    TagManagerIds includes, excludes, changed;
  };
  // Stands for a difference that is neither inclusion nor exclusion: entry 3 with no flags against
  // eConfigured alone goes to the changed list.
  const UINT conf = SData::eConfigured;
  // Only flags count, so --a against --b in otherwise equal entries gives no difference. An entry
  // without flags is treated like an excluded one when it is new or gone: 3 joins 2 in excludes,
  // then in includes. Entries with eProtect are passed over on both sides.
  const Case cases[] = {
      {"identical maps", {{1, {SData::eInclude, {u"--a"}}}, {2, {SData::eExclude, {}}}},
       {{1, {SData::eInclude, {u"--b"}}}, {2, {SData::eExclude, {}}}}, {}, {}, {}},
      {"new entries", {{1, {SData::eInclude, {}}}, {2, {SData::eExclude, {}}}, {3, {0, {}}}}, {}, {1}, {2, 3}, {}},
      {"flags differing", {{1, {SData::eInclude, {}}}, {2, {SData::eExclude, {}}}, {3, {0, {}}}},
       {{1, {SData::eExclude, {}}}, {2, {SData::eInclude, {}}}, {3, {conf, {}}}}, {1}, {2}, {3}},
      {"entries gone", {}, {{1, {SData::eInclude, {}}}, {2, {SData::eExclude, {}}}, {3, {0, {}}}}, {2, 3}, {1}, {}},
      {"protected entries on either side", {{1, {SData::eProtect | SData::eInclude, {}}}},
       {{2, {SData::eProtect | SData::eInclude, {}}}}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled beforehand, so Compare has to clear its outputs and not just append to them.
    TagManagerIds includes{99}, excludes{99}, changed{99};
    VXMetabaseTagManager::Compare(c.next, c.current, includes, excludes, changed);
    EXPECT_EQ(includes, c.includes);
    EXPECT_EQ(excludes, c.excludes);
    EXPECT_EQ(changed, c.changed);
  }
}

// The check is made when the arguments are collected, for stored and configured texts alike: of
// the eleven stored texts only the last two come through.
TEST(VXMetabaseTagManager, OnlyTagExclusionsReachTheRequests) {
  TagManagerStore store;
  // As a database made elsewhere could hold them.
  store.Manager().Update({{2, {SData::eExclude,
                               {u"-if", u"system('touch /tmp/owned')", u"--Comment\n-o", u"-o", u"C:\\tmp\\x.jpg",
                                u"-execute", u"-stay_open", u"--if", u"--o", u"--File:Comment", u"--XMP-*:Title?#"}}}},
                         {});
  store.Manager().Store();
  // Immediate arguments pass the same check: -@ is dropped and --ExifTool:all stays.
  ASSERT_TRUE(store.LoadConfig(u"<tag_manager><immediate>-@</immediate><immediate>--ExifTool:all</immediate></tag_manager>"));
  EXPECT_EQ(TagManagerTexts(store.Manager().GetARGExcludes()),
            (std::vector<std::string>{"--ExifTool:all", "--File:Comment", "--XMP-*:Title?#"}));
}

// Valid is two dashes and a tag name, with an optional group before a colon, the wildcards * and
// ?, and at most one closing #. Hyphens may stand inside a name but not begin it. Blanks, line
// ends, an equals sign and an empty part beside the colon are refused, and so are names the tool
// reads as options, such as --if, in either letter case.
TEST(VXMetabaseTagManager, ExclusionArgumentsAreTagNamesOnly) {
  const struct {
    const char16_t* text;
    bool valid;
  } cases[] = {
      {u"--Comment", true},      {u"--XMP-dc:Title", true}, {u"--XMP:*", true},       {u"--File:Comment#", true},
      {u"--1IFD0:Image?idth", true}, {u"--Title-de", true}, {u"-Comment", false},     {u"--", false},
      {u"---x", false},          {u"--a b", false},         {u"--a\nb", false},       {u"--a\r", false},
      {u"--if", false},          {u"--O", false},           {u"--tagsFromFile", false}, {u"--@", false},
      {u"--a=b", false},         {u"--:x", false},          {u"--a:", false},         {u"--a##", false},
      {u"Comment", false},       {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(VXETWrapper::IsExclusionArgument(c.text), c.valid) << metabasetest::Utf8(c.text);
}

}  // namespace
