// The propagation section read into rule sets, and the lookup by key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/DataGrouperTestSupport.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "testsupport/TestFolder.h"

namespace {

using RuleSet = VXMetabase::SPropagationRuleSet;

// Turns the CString lists into standard strings, so a whole list can be compared with a literal
// one, order and length included.
std::vector<std::u16string> PropagationRulesList(const std::vector<CString>& list) {
  std::vector<std::u16string> out;
  for (const CString& text : list) out.emplace_back(text.GetString());
  return out;
}

// Five sets, each with its own defect or feature: a full one, one without a key, one whose name
// has no language, one without rules, and a second set under the key ALL. Both tests load this
// text, so a change here shifts the counts and indexes they expect.
constexpr const char16_t* kPropagationRulesSection = uR"(<propagation><rules>
  <ruleset key="ALL" warning="yes">
    <name lang="en">All</name><name>no language</name><name lang="de">Alle</name>
    <desc lang="en">Everything</desc><desc>skipped</desc>
    <rule>
      <precommand>  -tagsFromFile @  </precommand><precommand>   </precommand>
      <command> -all:all </command><command>-xmp:all</command>
      <source><e> tif </e><e>.NEF</e><e>  </e><e>nef.dxo</e></source>
      <dest><e>jpg</e></dest>
    </rule>
    <rule><precommand>-P</precommand></rule>
    <rule><source><e>jpg</e></source></rule>
    <reset>XMP:Subject,"IPTC:Keywords,Extra",,EXIF:Make</reset>
    <reset>XMP:Title</reset>
  </ruleset>
  <ruleset warning="1"><name lang="en">No key</name></ruleset>
  <ruleset key="NONAME"><name>only a name without language</name></ruleset>
  <ruleset key="EMPTY" warning="maybe"><name lang="en">Empty</name></ruleset>
  <ruleset key="ALL"><name lang="en">Second of the key</name></ruleset>
</rules></propagation>)";

TEST(VXPropagationRules, ASectionGivesItsRuleSetsWithTheirRules) {
  metabasetest::StoreDatabase db;
  VXMetabase& store = db.Create();
  testsupport::TestFolder logs;
  // The log has to be open before the load, since the warnings checked at the end are written
  // while the section is read.
  ASSERT_TRUE(db.Engine().Log()->Open(logs.Win(u"propagation.log"), 100));
  ASSERT_TRUE(store.LoadPropagation(metabasetest::XmlRoot(kPropagationRulesSection)));
  db.Engine().Log()->Close();

  // Without key and without a named name the sets are not listed; a second
  // set of a key stays listed.
  const VXMetabase::CPropagationData& data = store.PropagationData();
  // Of the five sets in the text, the one without a key and NONAME fall out, which leaves ALL,
  // EMPTY, ALL in document order. The check is fatal because the lines below index into the list.
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data[0].key, CString(u"ALL"));
  EXPECT_EQ(data[1].key, CString(u"EMPTY"));
  EXPECT_EQ(data[2].key, CString(u"ALL"));

  const RuleSet& all = data[0];
  EXPECT_EQ(all.flags, UINT(RuleSet::eWarning));
  // The name without a language is dropped, not stored as a neutral one, so index 1 is the German
  // name although it stands third in the text.
  ASSERT_EQ(all.names.size(), 2u);
  EXPECT_EQ(all.names[0].LangID(), CString(u"en"));
  EXPECT_EQ(all.names[1].Value(), CString(u"Alle"));
  ASSERT_EQ(all.descriptions.size(), 1u);
  EXPECT_EQ(all.descriptions[0].Value(), CString(u"Everything"));

  // The rule without commands is dropped; precommands alone make a rule.
  ASSERT_EQ(all.rules.size(), 2u);
  // Blanks around a command are trimmed, and one that is blank altogether gives no entry, so two
  // precommand nodes leave one string.
  EXPECT_EQ(PropagationRulesList(all.rules[0].precommands), std::vector<std::u16string>({u"-tagsFromFile @"}));
  EXPECT_EQ(PropagationRulesList(all.rules[0].commands), std::vector<std::u16string>({u"-all:all", u"-xmp:all"}));
  // An extension without any dot gets one in front: tif becomes .tif. One that has a dot anywhere
  // stays as written, so .NEF keeps its case and nef.dxo gains no leading dot. The blank entry is
  // dropped.
  EXPECT_EQ(PropagationRulesList(all.rules[0].sourceExtensions),
            std::vector<std::u16string>({u".tif", u".NEF", u"nef.dxo"}));
  EXPECT_EQ(PropagationRulesList(all.rules[0].destExtensions), std::vector<std::u16string>({u".jpg"}));
  EXPECT_EQ(PropagationRulesList(all.rules[1].precommands), std::vector<std::u16string>({u"-P"}));
  EXPECT_TRUE(all.rules[1].commands.empty());

  // A quoted part keeps its comma; empty parts are dropped; resets add up.
  EXPECT_EQ(PropagationRulesList(all.reset),
            std::vector<std::u16string>({u"XMP:Subject", u"IPTC:Keywords,Extra", u"EXIF:Make", u"XMP:Title"}));

  // An unparsable warning flag leaves it clear; a set without rules is listed.
  EXPECT_EQ(data[1].flags, 0u);
  EXPECT_TRUE(data[1].rules.empty());

  // Each text belongs to something left out above: the set without a key, the set NONAME, and the
  // rule that has a source but no command.
  const std::string log = groupertest::GrouperLogText(logs, "propagation.log");
  for (const char* warning : {"Missing key attribute in rule", "Missing name node in rule", "Missing command node in rule"})
    EXPECT_NE(log.find(warning), std::string::npos) << warning;
}

TEST(VXPropagationRules, ALoadReplacesTheRuleSetsAndTheLookupTakesTheFirstOfAKey) {
  metabasetest::StoreDatabase db;
  VXMetabase& store = db.Create();
  ASSERT_TRUE(store.LoadPropagation(metabasetest::XmlRoot(kPropagationRulesSection)));

  struct Case {
    const char16_t* key;
    bool found;
    const char16_t* firstName;
  };
  // ALL occurs twice and must give the set named All, not the later one. The lookup is
  // case-sensitive, so all finds nothing. An empty key does not reach the set without a key, and
  // NONAME was never listed.
  const Case cases[] = {{u"ALL", true, u"All"}, {u"EMPTY", true, u"Empty"}, {u"all", false, u""}, {u"", false, u""},
                        {u"NONAME", false, u""}};
  for (const Case& c : cases) {
    RuleSet found;
    // The marker shows that a failed lookup leaves the caller's rule set as it was instead of
    // clearing it.
    found.key = u"untouched";
    EXPECT_EQ(store.PropagationData().GetRuleSet(c.key, found), c.found) << plat::ToUtf8(c.key);
    if (c.found) {
      EXPECT_EQ(found.key, CString(c.key));
      ASSERT_FALSE(found.names.empty());
      EXPECT_EQ(found.names[0].Value(), CString(c.firstName));
    } else {
      EXPECT_EQ(found.key, CString(u"untouched"));
      EXPECT_TRUE(found.rules.empty());
    }
  }

  // Were the second load to add to the first, the size would be 4 and ALL would still be found.
  ASSERT_TRUE(store.LoadPropagation(metabasetest::XmlRoot(
      u"<propagation><rules><ruleset key=\"EXIF\"><name lang=\"en\">EXIF</name></ruleset></rules></propagation>")));
  ASSERT_EQ(store.PropagationData().size(), 1u);
  RuleSet found;
  EXPECT_FALSE(store.PropagationData().GetRuleSet(u"ALL", found));
  EXPECT_TRUE(store.PropagationData().GetRuleSet(u"EXIF", found));
}

}  // namespace
