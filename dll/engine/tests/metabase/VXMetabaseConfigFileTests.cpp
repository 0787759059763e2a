// The configuration file "rkmbcfg.xml" read from the configuration folder:
// change detection, languages, tag data rules, tag links, search scope;
// the file the build ships reads without a warning and declares English
// and German.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/DataGrouperTestSupport.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "base/VXProperty.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace {

// A small tag list with one Exif and two XMP tables. The tests address tags by a key made of table
// name, tag id, tag name and a number, for example Exif::Main\271\Make\0.
constexpr const char16_t* kConfigFileToolList =
    u"<?xml version='1.0' encoding='UTF-8'?><taginfo>"
    u"<table name='Exif::Main' g0='EXIF' g1='IFD0' g2='Image'><desc lang='en'>Exif</desc>"
    u" <tag id='271' name='Make' type='string' writable='true'><desc lang='en'>Make</desc></tag>"
    u" <tag id='36867' name='DateTimeOriginal' type='string' writable='true'><desc lang='en'>Date</desc></tag>"
    u"</table>"
    u"<table name='XMP::xmp' g0='XMP' g1='XMP-xmp' g2='Image'><desc lang='en'>XMP</desc>"
    u" <tag id='CreateDate' name='CreateDate' type='date' writable='true'><desc lang='en'>Created</desc></tag>"
    u" <tag id='Label' name='Label' type='string' writable='true'><desc lang='en'>Label</desc></tag>"
    u"</table>"
    u"<table name='XMP::dc' g0='XMP' g1='XMP-dc' g2='Other'><desc lang='en'>Dublin Core</desc>"
    u" <tag id='subject' name='Subject' type='string' writable='true'><desc lang='en'>Subject</desc></tag>"
    u"</table></taginfo>";

// Valid entries are mixed with ones that must be skipped or reported: an incomplete pattern, keys
// of unknown tags, a repeated link, a link without a destination, names without a language.
// Changing an entry usually means adapting the expected flags, links or warnings below. The raw
// string keeps the backslashes of the keys single, while the keys in the tests double them.
constexpr const char* kConfigFileFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<vx_mbconfig>
  <langdef>
    <lang code="fr"><name lang="en">French</name></lang>
    <lang code="de" neutral=" yes "><name lang="en">German</name><name>no language</name></lang>
    <lang code="xx"><name>only without language</name></lang>
    <lang code="en"><name lang="en">English</name></lang>
  </langdef>
  <tagdata>
    <tag group="^XMP" tag="Date"><multilang>true</multilang></tag>
    <tag tid="("><keyword_mapped>true</keyword_mapped></tag>
    <tag tagkey="Exif::Main\271\Make\0"><xml_data>true</xml_data></tag>
    <tag tagkey="Exif::Main\1\None\0"><xml_data>true</xml_data></tag>
  </tagdata>
  <taglinks>
    <taglink><source>XMP::dc\subject\Subject\0</source><dest>Exif::Main\271\Make\0</dest><mapping source=" thesaurus "/></taglink>
    <taglink><source>XMP::dc\subject\Subject\0</source><dest>Exif::Main\271\Make\0</dest><mapping source="THESAURUS"/></taglink>
    <taglink><source>XMP::dc\subject\Subject\0</source><dest>XMP::xmp\Label\Label\0</dest><mapping source="other"/></taglink>
    <taglink><source>XMP::dc\subject\Subject\0</source></taglink>
    <taglink><source>XMP::dc\none\None\0</source><dest>XMP::xmp\Label\Label\0</dest></taglink>
  </taglinks>
  <search_engine><default_scope>
    <group key="xmp::XMP" type="ignored"/><group key="Nowhere"/>
    <tag key="Exif::Main\271\Make\0"/><tag key="XMP::xmp\Label\Label\0"/><tag key="Exif::Main\1\None\0"/>
  </default_scope></search_engine>
  <propagation><rules><ruleset key="ALL"><name lang="en">All</name><rule><command>-all</command></rule></ruleset></rules></propagation>
</vx_mbconfig>
)";

// Fixture with a store that knows the tags above, a configuration folder that starts empty, and a
// log in a separate folder. Tests write the configuration file themselves, so leaving it out gives
// the case of a missing file.
class VXMetabaseConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = &db_.Create();
    ASSERT_TRUE(store_->ParseData(kConfigFileToolList, u"12.57", COleDateTime(2024, 1, 2, 3, 4, 5), COleDateTime()));
    store_->UpdateTagMap();
    // Property 10 is the folder the configuration file is read from. The value ends in a
    // backslash.
    db_.Engine().VXPGetProperty(10)->SetString(CString(config_.Win().c_str()) + u"\\");
    ASSERT_TRUE(db_.Engine().Log()->Open(logs_.Win(u"config.log"), 100));
  }
  // Closes the log before reading it, so later messages are not recorded until a test opens
  // another one. Call it after the last load whose messages matter.
  std::string Log() {
    db_.Engine().Log()->Close();
    return groupertest::GrouperLogText(logs_, "config.log");
  }
  // An unknown tag yields all bits set and not 0, so in the comparisons of the masked bits it
  // cannot pass for a tag without rule bits.
  UINT Flags(const char16_t* key) {
    VXMetabase::STag tag;
    return store_->GetTag(key, tag, false) ? tag.flags : 0xFFFFFFFFu;
  }
  UINT Oid(const char16_t* key) { return store_->GetOid(key); }

  metabasetest::StoreDatabase db_;
  VXMetabase* store_ = nullptr;
  testsupport::TestFolder config_;
  testsupport::TestFolder logs_;
};

TEST_F(VXMetabaseConfigFile, AMissingFileFailsAndCountsAsChanged) {
  // Cleared first, so that the true seen afterwards must come from the failed load.
  store_->SetConfigChangedForTesting(false);
  EXPECT_FALSE(store_->LoadMetaConfigFile(false));
  EXPECT_TRUE(store_->ConfigChanged());
  EXPECT_NE(Log().find("Error in configuration file"), std::string::npos);
}

TEST_F(VXMetabaseConfigFile, TheShippedFileReadsCleanlyWithEnglishAndGerman) {
  // The path starts at the folder of the running test program, so the test depends on the layout
  // of the build output and not on the current directory.
  const std::string folder = testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/config";
  db_.Engine().VXPGetProperty(10)->SetString(CString(plat::ToWindowsPath(folder).value().c_str()) + u"\\");
  // First the pass that reads only the languages, then the full one. Both have to succeed on the
  // same file.
  ASSERT_TRUE(store_->LoadMetaConfigFile(true));
  ASSERT_TRUE(store_->LoadMetaConfigFile(false));
  std::vector<std::u16string> codes;
  for (const auto& language : store_->InputLanguages()) codes.emplace_back(language.code.GetString());
  EXPECT_EQ(codes, (std::vector<std::u16string>{u"de", u"en"}));
  const std::string log = Log();
  // These marks are looked for as the signs of error and warning lines. The whole log is printed
  // on a mismatch, so the offending entry can be seen at once.
  EXPECT_EQ(log.find(" E>"), std::string::npos) << log;
  EXPECT_EQ(log.find(" W>"), std::string::npos) << log;
}

TEST_F(VXMetabaseConfigFile, AChangedFileAppliesEverySectionAndRecordsItsDate) {
  config_.Write("rkmbcfg.xml", kConfigFileFixture);
  // The oids are looked up before the file is read; the links and the search scope are later
  // compared by oid.
  const UINT make = Oid(u"Exif::Main\\271\\Make\\0");
  const UINT label = Oid(u"XMP::xmp\\Label\\Label\\0");
  const UINT subject = Oid(u"XMP::dc\\subject\\Subject\\0");

  // Languages only: nothing else is read.
  ASSERT_TRUE(store_->LoadMetaConfigFile(true));
  // The file does contain a rule set, so an empty result shows that the languages-only pass
  // stopped before that section.
  EXPECT_TRUE(store_->PropagationData().empty());
  ASSERT_TRUE(store_->LoadMetaConfigFile(false));

  std::vector<std::u16string> codes;
  for (const auto& language : store_->InputLanguages()) codes.emplace_back(language.code.GetString());
  // The languages come back sorted by code, not in file order (fr, de, xx, en). "xx" is left out
  // because its only name has no language.
  EXPECT_EQ(codes, (std::vector<std::u16string>{u"de", u"en", u"fr"}));
  // The neutral attribute is written as " yes " and still sets the flag, so blanks around it do
  // not matter. The German entry keeps one of its two names, the one with a language.
  EXPECT_EQ(store_->InputLanguages()[0].flags, 1u);
  EXPECT_EQ(store_->InputLanguages()[0].names.size(), 1u);
  EXPECT_EQ(store_->InputLanguages()[1].flags, 0u);

  // Group ^XMP and name Date: only CreateDate gets multilang; the invalid
  // only pattern applies to every tag; the key rule to Make, whose data
  // then replaces the earlier rule's bits.
  struct Case {
    const char16_t* key;
    UINT bits;
  };
  // DateTimeOriginal also contains "Date" but its group is not XMP, so it lacks 0x8000. CreateDate
  // collects bits from two rules, 0x8000 and 0x20000. Make first gets 0x20000 as well and then has
  // 0x1000000 alone, because the key rule replaces bits and does not add to them.
  for (const Case& c : {Case{u"XMP::xmp\\CreateDate\\CreateDate\\0", 0x8000 | 0x20000},
                        Case{u"XMP::xmp\\Label\\Label\\0", 0x20000}, Case{u"XMP::dc\\subject\\Subject\\0", 0x20000},
                        Case{u"Exif::Main\\36867\\DateTimeOriginal\\0", 0x20000},
                        Case{u"Exif::Main\\271\\Make\\0", 0x1000000}})
    EXPECT_EQ(Flags(c.key) & 0x03BF8000u, c.bits) << plat::ToUtf8(c.key);

  // One thesaurus link despite the duplicate, one plain link for an unknown mapping.
  VXMetabase::STag tag;
  ASSERT_TRUE(store_->GetTag(subject, tag, nullptr, false));
  // " thesaurus " and "THESAURUS" give the same link kind 1 after trimming and ignoring case, so
  // the second entry is a duplicate. The mapping "other" is reported, but its link is kept with
  // kind 0.
  EXPECT_EQ(tag.links, (std::vector<VXMetabase::STag::STagLink>{{make, 1}, {label, 0}}));

  // Group keys compare without case; unknown keys add nothing.
  std::vector<UINT> scope = {Oid(u"XMP::xmp\\CreateDate\\CreateDate\\0"), label, make};
  std::sort(scope.begin(), scope.end());
  EXPECT_EQ(store_->SearchScope(), scope);

  ASSERT_EQ(store_->PropagationData().size(), 1u);
  EXPECT_EQ(store_->PropagationData()[0].key, CString(u"ALL"));

  // The date is stored as a number of days and the text column stays empty. 45000 is a day in
  // March 2023, so a file written just now lies above it.
  EXPECT_EQ(metabasetest::Number(db_.Path(), u"SELECT count(*) FROM md_system WHERE sname='cfgfiledate' AND "
                                             u"tvalue IS NULL AND nvalue > 45000"),
            1);
  // The recorded date now matches the file, so the same file no longer counts as modified.
  EXPECT_FALSE(store_->ConfigFileModified());

  // Read at the very end, since fetching the log also closes it.
  const std::string log = Log();
  for (const char* warning :
       {"Invalid pattern in tagdata: (", "Tag 'Exif::Main\\1\\None\\0' not found in metabase.", "<taglink> syntax invalid",
        "Unknown source type for <mapping>", "source 'XMP::dc\\none\\None\\0' or dest 'XMP::xmp\\Label\\Label\\0' tag(s) not found in metabase."})
    EXPECT_NE(log.find(warning), std::string::npos) << warning;
}

TEST_F(VXMetabaseConfigFile, AnUnchangedFileKeepsTheRuleBitsAndSkipsTheRules) {
  config_.Write("rkmbcfg.xml", kConfigFileFixture);
  ASSERT_TRUE(store_->LoadMetaConfigFile(false));
  // Label has its bit only from the rule with the invalid pattern, which makes it a good witness:
  // the bit must survive a load that skips the rules.
  const UINT label = Flags(u"XMP::xmp\\Label\\Label\\0");
  ASSERT_EQ(label & 0x20000u, 0x20000u);

  // As after a reopen: the flag clear, the date recorded.
  store_->SetConfigChangedForTesting(false);
  ASSERT_FALSE(store_->ConfigFileModified());

  // Called only to close the first log. The warnings of the first load stay there, so a warning in
  // the second log could only come from the second load.
  Log();
  ASSERT_TRUE(db_.Engine().Log()->Open(logs_.Win(u"second.log"), 100));
  ASSERT_TRUE(store_->LoadMetaConfigFile(false));
  db_.Engine().Log()->Close();
  EXPECT_FALSE(store_->ConfigChanged());
  EXPECT_EQ(Flags(u"XMP::xmp\\Label\\Label\\0"), label);
  // Applying the rules always reports the incomplete pattern of the fixture, so its absence shows
  // that they were skipped.
  EXPECT_EQ(groupertest::GrouperLogText(logs_, "second.log").find("Invalid pattern"), std::string::npos);
}

// A database that can only be read: the rules of a changed file apply in
// memory on every load, and neither their results nor the file's date are
// stored.
TEST_F(VXMetabaseConfigFile, OnAReadOnlyDatabaseTheRulesApplyInMemoryOnly) {
  config_.Write("rkmbcfg.xml", kConfigFileFixture);
  const UINT make = Oid(u"Exif::Main\\271\\Make\\0");
  // The fixture needs a writable database to set up its tags, so the same file is opened again for
  // reading only at this point.
  ASSERT_EQ(db_.Engine().DB().Open(db_.Path().c_str(), 1, true, true, true, 10), 0);
  ASSERT_TRUE(db_.Engine().IsReadOnly());
  store_->SetConfigChangedForTesting(false);
  // Loads twice, because the date cannot be recorded: the second load must find the file modified
  // again and end with the same flags, not with bits that piled up.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    ASSERT_TRUE(store_->LoadMetaConfigFile(false));
    EXPECT_TRUE(store_->ConfigChanged());
    EXPECT_TRUE(store_->ConfigFileModified());
    EXPECT_EQ(Flags(u"Exif::Main\\271\\Make\\0") & 0x03BF8000u, 0x1000000u);
    EXPECT_EQ(Flags(u"XMP::xmp\\Label\\Label\\0") & 0x03BF8000u, 0x20000u);
  }
  EXPECT_EQ(metabasetest::Number(db_.Path(), u"SELECT count(*) FROM md_system WHERE sname='cfgfiledate'"), 0);
  CString sql;
  sql.Format(u"SELECT flags FROM md_tag WHERE oid=%u", make);
  // Make has 0x1000000 in memory after the loads, while its row still has none of the rule bits.
  EXPECT_EQ(metabasetest::Number(db_.Path(), sql.GetString()) & 0x03BF8000, 0);
  EXPECT_EQ(metabasetest::Number(db_.Path(), u"SELECT count(*) FROM md_tag WHERE flags & 0x20000"), 0);
}

}  // namespace
