// What the metadata store and the annotation manager take from the engine's
// thesaurus: the partners of thesaurus-linked tags, keywords merged through
// the virtual keywords and flattened by them, and region keywords exploded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "dll/engine/tests/metabase/ThesaurusTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXThesaurus.h"
#include "plugincore/VXPIMetadataInfo.h"

namespace {

using namespace thesaurustest;
using sfvtest::CTagValues;
using sfvtest::STagValue;

// These numbers are used twice: as the oids of the two tags and as the md keys of the entries LA
// and LB. That is how a tag leads to its entry.
constexpr UINT kLinkedA = 90;
constexpr UINT kLinkedB = 91;

std::vector<std::string> TextsOf(const CTagValues& values, UINT tag) {
  // Deleted values are left out, and the rest is sorted so that the order in which they were added
  // does not matter. Duplicates stay, so a value added twice would show.
  std::vector<STagValue> held;
  values.GetValue(tag, held);
  std::vector<std::string> out;
  for (const STagValue& v : held)
    if (!(v.flags & VXMetabase::eValueDelete)) out.push_back(U8(v.value.Value()));
  std::sort(out.begin(), out.end());
  return out;
}

// Sets up a store with two linked tags and the engine's own thesaurus, which the store and the
// annotation manager then use. The tests add tag values or keywords and check what comes back.
class ThesaurusWiring : public ::testing::Test {
 protected:
  ThesaurusWiring() {
    SVXPIMetadataInfo::SOptions allowed;
    allowed.IPTC = 0xB;
    allowed.User = SVXPIMetadataInfo::UFAllowCreateIPTCEXIF;
    db_.Engine().SetMDOptionsForTesting({{u".JPG", allowed}});
    // Two tags mapped onto each other through the thesaurus.
    VXMetabase::STagGroup group;
    group.oid = 50;
    group.id = u"XMP::linked";
    for (UINT oid : {kLinkedA, kLinkedB}) {
      auto tag = metabasetest::MakeTag(oid, oid == kLinkedA ? u"a" : u"b", oid == kLinkedA ? u"A" : u"B", 0, 0x2);
      tag->groupId = group.id;
      // Each tag links to the other, so values can pass in both directions.
      tag->links.push_back({oid == kLinkedA ? kLinkedB : kLinkedA, 1});
      group.tags[tag->Key(group.id)] = tag;
    }
    db_.Store().AddGroupForTesting(group);

    Thesaurus& t = db_.Engine().CreateThesaurusForTesting();
    t.SetLangID(u"en");
    // The key "k1" differs from Dog's "K1" only in case, and the pair still matches. The German
    // name stands first, so getting "Canine" for an English value shows that the language chooses
    // the name and not its position.
    SElement hund = Elem(u"H", u"Canine", {}, 0, {}, u"k1");
    hund.Names.insert(hund.Names.begin(), Name(u"de", u"Hund"));
    // Robin occurs twice, once below the group Fauna and once under Names, so a bare "Robin" has
    // two paths. Secret is excluded but its child Code is not. Keyless and Other keyless both have
    // an empty key and must not be taken for partners.
    t.Entries() = {
        Entry(Thesaurus::VIRTUAL_KEYWORDS, u"Keywords",
              {Elem(u"A", u"Animals",
                    {Elem(u"G", u"Fauna", {Elem(u"B", u"Birds", {Elem(u"R1", u"Robin")})}, SElement::eFlagGroup)}),
               Elem(u"N", u"Names", {Elem(u"R2", u"Robin")}),
               Elem(u"X", u"Secret", {Elem(u"CO", u"Code")}, SElement::eFlagExcluded),
               Elem(u"P", u"People",
                    {Elem(u"ANN", u"Ann", {}, 0, {VXLangString(u"en", u"Annie"), VXLangString(u"de", u"Anna")})},
                    SElement::eFlagGroup)}),
        Entry(u"LA", u"Linked A", {Elem(u"D", u"Dog", {}, 0, {}, u"K1"), Elem(u"Z", u"Keyless")}, {kLinkedA}),
        Entry(u"LB", u"Linked B", {hund, Elem(u"Y", u"Other keyless")}, {kLinkedB})};
  }

  sfvtest::SFVDatabase db_;
};

TEST_F(ThesaurusWiring, AValueOfALinkedTagFillsItsPartnerOnce) {
  CTagValues values(&db_.Store());
  // "DOG" finds the element Dog regardless of case, but the tag keeps the text as it was given.
  // The first flag switches the filling of partners on; the second case below passes false and the
  // partner stays empty.
  values.AddValue(sfvtest::V(kLinkedA, u"DOG", 0, u"en"), true, false);
  EXPECT_EQ(TextsOf(values, kLinkedA), std::vector<std::string>({"DOG"}));
  EXPECT_EQ(TextsOf(values, kLinkedB), std::vector<std::string>({"Canine"}));
  // The mark for this tag is gone once the call returns, so a later value can be passed on again.
  EXPECT_FALSE(values.LinkGuard().Test(kLinkedA));

  CTagValues unlinked(&db_.Store());
  unlinked.AddValue(sfvtest::V(kLinkedA, u"Dog", 0, u"en"), false, false);
  EXPECT_TRUE(TextsOf(unlinked, kLinkedB).empty());
  // An element without a key has no partner.
  CTagValues keyless(&db_.Store());
  keyless.AddValue(sfvtest::V(kLinkedA, u"Keyless", 0, u"en"), true, false);
  EXPECT_TRUE(TextsOf(keyless, kLinkedB).empty());
}

TEST_F(ThesaurusWiring, MergingThroughTheThesaurusTakesItsPathsAndFlattensByIt) {
  CTagValues values(&db_.Store());
  values.AddValue(sfvtest::V(sfvtest::kIPTCKeywords, u"Robin"), false, false);
  values.AddValue(sfvtest::V(sfvtest::kIPTCKeywords, u"Secret|Code"), false, false);
  values.AddValue(sfvtest::V(sfvtest::kIPTCKeywords, u"Elsewhere"), false, false);
  std::vector<UINT> changed;
  // With 0x02 the bare Robin becomes both of its paths, without the group Fauna, while the unknown
  // Elsewhere stays as it is. The call with 0 further down leaves Robin unchanged.
  db_.Store().MergeKeywords(1, values, 0x02, VXMetabase::eKWHAllLevels, changed);
  // "Secret|Code" is known only as Code, since excluded levels stay out of the look-up.
  EXPECT_EQ(TextsOf(values, sfvtest::kKeywords),
            std::vector<std::string>({"Animals|Birds|Robin", "Code", "Elsewhere", "Names|Robin"}));
  // Each path is split into its levels, and a level that occurs in several paths is listed once:
  // Robin ends two paths but appears a single time.
  EXPECT_EQ(TextsOf(values, sfvtest::kSubject),
            std::vector<std::string>({"Animals", "Birds", "Code", "Elsewhere", "Names", "Robin"}));

  CTagValues plain(&db_.Store());
  plain.AddValue(sfvtest::V(sfvtest::kIPTCKeywords, u"Robin"), false, false);
  db_.Store().MergeKeywords(1, plain, 0, VXMetabase::eKWHAllLevels, changed);
  EXPECT_EQ(TextsOf(plain, sfvtest::kKeywords), std::vector<std::string>({"Robin"}));

  // Promotion flattens each hierarchical keyword first: an excluded level gives no flat keyword.
  CTagValues edited(&db_.Store());
  edited.AddValue(sfvtest::V(sfvtest::kKeywords, u"Secret|Code", VXMetabase::eValueUpdate, u"en"), false, false);
  db_.Store().PromoteKeywords(1, edited, 0, VXMetabase::eKWHAllLevels, true);
  EXPECT_EQ(TextsOf(edited, sfvtest::kSubject), std::vector<std::string>({"Code"}));
  EXPECT_EQ(TextsOf(edited, sfvtest::kIPTCKeywords), std::vector<std::string>({"Code"}));
}

TEST_F(ThesaurusWiring, APersonRegionKeywordExplodesToItsPathAndSynonyms) {
  // Bare names are looked up below this base path, so "Ann" is found as the child of People.
  db_.Engine().VXPGetProperty(CRKAnnoManager::eOptKeywordBasePaths)->SetString(u"People");
  std::vector<CString> keywords = {u"Ann", u"Bob"};
  db_.Engine().AnnoManager().ExplodeKeywords(keywords);
  // People is a group: the paths leave it out, and the unknown Bob loses it too.
  EXPECT_EQ(keywords, std::vector<CString>({u"Ann", u"Annie", u"Bob"}));

  // With no base path the keywords are taken as full paths. The first comes back in the spelling
  // of the thesaurus and without its group level.
  db_.Engine().VXPGetProperty(CRKAnnoManager::eOptKeywordBasePaths)->SetString(u"");
  keywords = {u"animals|fauna|birds", u"Names|Robin"};
  db_.Engine().AnnoManager().ExplodeKeywords(keywords);
  EXPECT_EQ(keywords, std::vector<CString>({u"Animals|Birds", u"Names|Robin"}));
}

}  // namespace
