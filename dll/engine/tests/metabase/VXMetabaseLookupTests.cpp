// Tag definitions and groups as records, and finding them by id, key and
// name over groups the tests build.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "dll/engine/tests/support/MetabaseTestSupport.h"

namespace {

using namespace metabasetest;

TEST(MetabaseTag, DefaultsClearKeyAndKinds) {
  STag tag;
  EXPECT_EQ(tag.dtype, STag::eString);
  EXPECT_EQ(tag.repeat, 1u);
  EXPECT_EQ(tag.category, 1u);
  EXPECT_FALSE(tag.valuesLoaded);
  tag.oid = 5;
  tag.id = u"271";
  tag.tag = u"Make";
  tag.idx = 2;
  tag.ntype = u"string";
  tag.groupId = u"Exif::Main";
  tag.flags = 0x80000 | 0x2;
  tag.names.emplace_back(u"en", u"Camera make");
  tag.links.push_back({7, 1});
  // The key joins group, id, tag name and index with backslashes. The group part is the argument
  // and not the tag's own groupId, hence G and not Exif::Main. In the literals "\\0" is a
  // backslash and the digit 0, not a terminator.
  EXPECT_EQ(tag.Key(u"G"), CString(u"G\\271\\Make\\2"));
  EXPECT_TRUE(tag.IsRepeatable());
  EXPECT_TRUE(tag.IsXMPMapped());
  // Clear is not a full reset: the id, names, links and flags go, while ntype and groupId keep
  // their values. Code that reuses a tag has to set those two itself.
  tag.Clear();
  EXPECT_EQ(tag.oid, 0u);
  EXPECT_TRUE(tag.id.IsEmpty());
  EXPECT_TRUE(tag.names.empty());
  EXPECT_TRUE(tag.links.empty());
  EXPECT_EQ(tag.flags, 0u);
  EXPECT_EQ(tag.ntype, CString(u"string"));
  EXPECT_EQ(tag.groupId, CString(u"Exif::Main"));

  struct Kind {
    UINT dtype;
    UINT flags;
    bool numeric;
    bool xmpMapped;
  };
  // dtype alone decides whether a tag is numeric and flags alone whether it is mapped, so the
  // third row is numeric without being mapped. The same tag is reused and both fields are set each
  // time.
  for (const Kind k : {Kind{100, 0x100000, true, true}, Kind{201, 0x200000, true, true}, Kind{221, 0x400000, true, false},
                       Kind{2, 0, false, false}, Kind{500, 0x1, false, false}}) {
    tag.dtype = k.dtype;
    tag.flags = k.flags;
    EXPECT_EQ(tag.IsNumeric(), k.numeric) << k.dtype;
    EXPECT_EQ(tag.IsXMPMapped(), k.xmpMapped) << k.flags;
  }
  // Tags are ordered by id with case counting, so "Make" comes before "make" because upper-case
  // letters have the lower codes.
  STag a, b;
  a.id = u"Make";
  b.id = u"make";
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
}

TEST(MetabaseTag, NamesAndValueNamesByLanguage) {
  STag tag;
  EXPECT_TRUE(tag.GetDisplayName(u"de").IsEmpty());
  // No entry matches "fr", and the English one is then taken before the neutral one, although its
  // language is en-gb and the neutral entry stands first in the list.
  tag.names = {VXLangString(u"", u"neutral"), VXLangString(u"en-gb", u"English"), VXLangString(u"de", u"Deutsch")};
  EXPECT_EQ(tag.GetDisplayName(u"de"), CString(u"Deutsch"));
  EXPECT_EQ(tag.GetDisplayName(u"fr"), CString(u"English"));
  // Value 1 has a neutral name and value 2 only a German one. Asked for in French, the first falls
  // back to "one" and the second is not found: a name in some other language is no substitute.
  tag.valueNames[u"1"] = {VXLangString(u"de", u"eins"), VXLangString(u"", u"one")};
  tag.valueNames[u"2"] = {VXLangString(u"de", u"zwei")};
  // The stale text shows that a failed lookup empties the output and does not leave the previous
  // value in it.
  CString text = u"stale";
  EXPECT_TRUE(tag.GetValue(u"1", u"fr", text));
  EXPECT_EQ(text, CString(u"one"));
  EXPECT_FALSE(tag.GetValue(u"2", u"fr", text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_FALSE(tag.GetValue(u"3", u"de", text));
  CString key;
  // MapValue goes the other way, from a name to the key of the value. "one" is found for Italian
  // through the neutral entry, and "Zwei" fails because names are compared with case.
  EXPECT_TRUE(tag.MapValue(u"zwei", u"de", key));
  EXPECT_EQ(key, CString(u"2"));
  EXPECT_TRUE(tag.MapValue(VXLangString(u"it", u"one"), key));
  EXPECT_EQ(key, CString(u"1"));
  EXPECT_FALSE(tag.MapValue(u"Zwei", u"de", key));
}

TEST(MetabaseTagGroup, TheIndexFollowsEveryChangeOfTheTags) {
  auto upper = MakeTag(1, u"271", u"Make");
  auto lower = MakeTag(2, u"271", u"make");
  // The tags are handed over lower case first, so the result below comes from the order of the
  // keys in the map and not from the order of insertion. Both keys fold to one, so the index has a
  // single entry for two tags.
  STagGroup group = MakeGroup(1, u"Exif::Main", {lower, upper});
  // Keys equal but for case: the first in key order (upper case) wins.
  auto found = group.FindTag(u"EXIF::MAIN\\271\\MAKE\\0");
  ASSERT_NE(found, group.tagsUC.end());
  EXPECT_EQ(found->second->oid, 1u);
  EXPECT_EQ(group.tagsUC.size(), 1u);

  // A tag replaced at equal count is the one served from then on.
  group.tags[u"Exif::Main\\271\\Make\\0"] = MakeTag(3, u"271", u"Make");
  found = group.FindTag(u"exif::main\\271\\make\\0");
  ASSERT_NE(found, group.tagsUC.end());
  EXPECT_EQ(found->second->oid, 3u);

  // A key taken out and another put in, still two tags: the old key is gone.
  group.tags.erase(u"Exif::Main\\271\\make\\0");
  group.tags.emplace(u"Exif::Main\\272\\Model\\0", MakeTag(4, u"272", u"Model"));
  EXPECT_EQ(group.FindTag(u"Exif::Main\\272\\model\\0")->second->oid, 4u);
  EXPECT_EQ(group.FindTag(u"Exif::Main\\271\\make\\0")->second->oid, 3u);

  // Assignment, Clear and ClearTags leave nothing stale behind.
  STagGroup other = MakeGroup(2, u"Exif::Main", {MakeTag(5, u"271", u"Make"), MakeTag(6, u"272", u"Model")});
  group = other;
  EXPECT_EQ(group.FindTag(u"Exif::Main\\271\\Make\\0")->second->oid, 5u);
  EXPECT_EQ(group.oid, 2u);
  STagGroup copy(group);
  EXPECT_EQ(copy.FindTag(u"Exif::Main\\272\\Model\\0")->second->oid, 6u);
  // ClearTags drops the tags and keeps the group's identity, whereas Clear below resets the id and
  // oid as well. After either one a lookup must reach the end of the index.
  group.ClearTags();
  EXPECT_EQ(group.FindTag(u"Exif::Main\\271\\Make\\0"), group.tagsUC.end());
  EXPECT_EQ(group.id, CString(u"Exif::Main"));
  copy.Clear();
  EXPECT_EQ(copy.FindTag(u"Exif::Main\\272\\Model\\0"), copy.tagsUC.end());
  EXPECT_TRUE(copy.id.IsEmpty());
  EXPECT_EQ(copy.oid, 0u);

  STagGroup a, b;
  a.id = u"Exif::Main";
  b.id = u"XMP::dc";
  EXPECT_TRUE(a < b);
}

TEST(MetabaseTagGroup, AMoveTakesTheTagsAndLeavesNoStaleIndexBehind) {
  // The oid of the tag found under the key, 0 when none is.
  const auto found = [](STagGroup& group, const CString& key) -> UINT {
    const auto entry = group.FindTag(key);
    return entry == group.tagsUC.end() ? 0u : entry->second->oid;
  };
  STagGroup source = MakeGroup(1, u"Exif::Main", {MakeTag(1, u"271", u"Make"), MakeTag(2, u"272", u"Model")});
  // This lookup also brings the index up to date before the move, so that the next step moves a
  // group with a current one.
  ASSERT_NE(found(source, u"EXIF::MAIN\\271\\MAKE\\0"), 0u);

  // Moved with a current index: the new owner finds every tag in any case.
  STagGroup moved(std::move(source));
  EXPECT_EQ(moved.id, CString(u"Exif::Main"));
  EXPECT_EQ(found(moved, u"exif::main\\272\\model\\0"), 2u);
  // The group left behind finds nothing, and what it is given next is found.
  EXPECT_TRUE(source.tags.empty());
  // The source is used again after the move on purpose: it has to behave as an empty group that
  // can be filled anew, without an index entry pointing at a tag it no longer holds.
  EXPECT_EQ(found(source, u"Exif::Main\\271\\Make\\0"), 0u);
  source.tags.emplace(u"Exif::Main\\273\\Orientation\\0", MakeTag(3, u"273", u"Orientation"));
  EXPECT_EQ(found(source, u"EXIF::MAIN\\273\\ORIENTATION\\0"), 3u);

  // Assigned over an indexed group: the old tags are gone from the lookups;
  // a source whose tags changed since its index was built is looked up anew.
  source.tags.emplace(u"Exif::Main\\274\\Lens\\0", MakeTag(4, u"274", u"Lens"));
  moved = std::move(source);
  EXPECT_EQ(found(moved, u"Exif::Main\\271\\Make\\0"), 0u);
  EXPECT_EQ(found(moved, u"exif::main\\274\\lens\\0"), 4u);
  EXPECT_EQ(found(moved, u"exif::main\\273\\orientation\\0"), 3u);
  EXPECT_EQ(found(source, u"Exif::Main\\274\\Lens\\0"), 0u);

  // In a vector that grows and a sort, the groups stay whole.
  std::vector<STagGroup> groups;
  // The groups go in from 5 down to 1, so the sort has to move them, and each one is indexed
  // before that. Tag oids are ten times the group's, so group 3 must still answer 30 and a
  // mixed-up index would show.
  for (UINT g = 5; g > 0; --g) {
    CString id;
    id.Format(u"G%u", g);
    groups.push_back(MakeGroup(g, id, {MakeTag(10 * g, u"1", u"T")}));
    groups.back().MakeTagsUC();
  }
  std::sort(groups.begin(), groups.end());
  for (UINT g = 1; g <= 5; ++g) {
    STagGroup& group = groups[g - 1];
    CString key;
    key.Format(u"g%u\\1\\t\\0", g);
    ASSERT_EQ(group.oid, g);
    EXPECT_EQ(found(group, key), 10 * g);
  }
}

class MetabaseLookupTest : public ::testing::Test {
 protected:
  // Tags 10 and 11 differ only by case. Tag 20 has an id that differs from its name, and the id of
  // tag 21 begins with a backslash, the separator itself, so its key has two of them in a row.
  MetabaseLookupTest() {
    store().AddGroupForTesting(MakeGroup(1, u"Exif::Main", {MakeTag(10, u"271", u"Make"), MakeTag(11, u"271", u"make")}));
    store().AddGroupForTesting(
        MakeGroup(2, u"Composite", {MakeTag(20, u"DateTimeOriginal_2", u"DateTimeOriginal"), MakeTag(21, u"\\X", u"T")}));
    store().AddGroupForTesting(MakeGroup(3, u"XMP::tiff", {MakeTag(30, u"Make", u"Make"), MakeTag(31, u"Model", u"Model")}));
  }
  VXMetabase& store() { return engine_.Metabase(); }
  CRKEngine5 engine_;
};

TEST_F(MetabaseLookupTest, KeysAreReadInTheirFormsAndComparedWithoutCaseBelowTheGroup) {
  struct Case {
    const char16_t* key;
    UINT oid;  // 0: not found
  };
  // Below the group case is ignored, so even the exact spelling "make" gives tag 10 and not 11. An
  // index that is absent or empty counts as 0, while a wrong index, too few parts or one part too
  // many finds nothing.
  const Case cases[] = {
      {u"Exif::Main\\271\\Make\\0", 10},
      {u"Exif::Main\\271\\MAKE\\0", 10},  // of keys equal but for case, the first
      {u"Exif::Main\\271\\make\\0", 10},
      {u"exif::main\\271\\Make\\0", 0},  // the group's id keeps its case
      {u"Composite\\DateTimeOriginal_2\\DateTimeOriginal", 20},
      {u"Composite\\\\X\\T\\0", 21},
      {u"Exif::Main\\271\\Make\\", 10},
      {u"Exif::Main\\271\\Make\\1", 0},
      {u"Exif::Main\\271", 0},
      {u"Exif::Main\\271\\Make\\0\\x", 0},
      {u"Make", 0},  // one part names an own tag
      {u"", 0},
  };
  for (const Case& c : cases) {
    STag tag;
    // The start value shows that a failed lookup resets the tag, as oid 0 is expected in those
    // cases.
    tag.oid = 99;
    EXPECT_EQ(store().GetTag(c.key, tag, false), c.oid != 0) << Utf8(c.key);
    EXPECT_EQ(tag.oid, c.oid) << Utf8(c.key);
    EXPECT_EQ(store().GetOid(c.key), c.oid) << Utf8(c.key);
  }
  // The form with separate parts needs no splitting, ignores the case of the name in the same way
  // and likewise fails for an index that no tag has.
  EXPECT_EQ(store().GetOid(u"Composite", u"\\X", u"t", 0), 21u);
  EXPECT_EQ(store().GetOid(u"Composite", u"\\X", u"T", 1), 0u);
  EXPECT_EQ(store().GetTagKey(10), CString(u"Exif::Main\\271\\Make\\0"));
  EXPECT_EQ(store().GetTagKey(21), CString(u"Composite\\\\X\\T\\0"));
  EXPECT_TRUE(store().GetTagKey(12).IsEmpty());
}

TEST_F(MetabaseLookupTest, OneWordKeysNameOwnTagsAndAliasesStandForTheirTarget) {
  auto own = MakeTag(40, u"Label", u"Label");
  own->tclass = 4;
  auto alias = MakeTag(41, u"Maker", u"Maker");
  alias->tclass = 1;
  // Points to the Make tag of XMP::tiff. Looking up the alias must return that tag, 30, and not
  // the alias itself, 41.
  alias->aliasOid = 30;
  store().AddGroupForTesting(MakeGroup(4, u"Quelltar::Orvida", {own, alias}));
  // Both tags are registered as own tags in addition to joining the group, since a single word is
  // looked up among the own tags only.
  store().AddOwnTagForTesting(own);
  store().AddOwnTagForTesting(alias);
  STag tag;
  ASSERT_TRUE(store().GetTag(u"Label", tag, false));
  EXPECT_EQ(tag.oid, 40u);
  ASSERT_TRUE(store().GetTag(u"Maker", tag, false));
  EXPECT_EQ(tag.oid, 30u);
  // Unlike keys with several parts, a one-word key is compared with case.
  EXPECT_FALSE(store().GetTag(u"label", tag, false));
}

TEST_F(MetabaseLookupTest, ByIdCopiesTheDefinitionAndItsGroup) {
  STag tag;
  STagGroup group;
  ASSERT_TRUE(store().GetTag(31, tag, &group, false));
  EXPECT_EQ(tag.tag, CString(u"Model"));
  EXPECT_EQ(tag.groupId, CString(u"XMP::tiff"));
  EXPECT_EQ(group.oid, 3u);
  EXPECT_EQ(group.tags.size(), 2u);
  // A copy: changing it leaves the store's definition alone.
  tag.tag = u"changed";
  ASSERT_TRUE(store().GetTag(31, tag, nullptr, false));
  EXPECT_EQ(tag.tag, CString(u"Model"));

  // An unknown id clears the tag but leaves the group from the earlier call in place, so a caller
  // must check the result before using the group.
  EXPECT_FALSE(store().GetTag(77, tag, &group, false));
  EXPECT_EQ(tag.oid, 0u);
  EXPECT_TRUE(tag.tag.IsEmpty());
  EXPECT_EQ(group.oid, 3u);
}

TEST_F(MetabaseLookupTest, ByNameExactlyOrByPatternInGroupOrder) {
  std::vector<UINT> oids;
  EXPECT_TRUE(store().GetOidByName(u"Make", oids, false));
  // Tag 10 comes before 30 because Exif::Main sorts before XMP::tiff. An exact name is compared
  // with case, which is why tag 11 is missing here.
  EXPECT_EQ(oids, (std::vector<UINT>{10, 30}));
  oids.clear();
  EXPECT_TRUE(store().GetOidByName(u"make", oids, false));
  EXPECT_EQ(oids, (std::vector<UINT>{11}));
  // Matches are appended, so the 1 already in the list stays in front. That is also why the list
  // is cleared between the other lookups. A pattern ignores case and so finds all three tags.
  oids = {1};
  EXPECT_TRUE(store().GetOidByName(u"^make$", oids, true));
  EXPECT_EQ(oids, (std::vector<UINT>{1, 10, 11, 30}));
  oids.clear();
  EXPECT_TRUE(store().GetOidByName(u"^mo", oids, true));
  EXPECT_EQ(oids, (std::vector<UINT>{31}));
  oids.clear();
  // An unclosed bracket is no valid pattern; the call has to return false and add nothing.
  EXPECT_FALSE(store().GetOidByName(u"(", oids, true));
  EXPECT_FALSE(store().GetOidByName(u"Lens", oids, false));
  EXPECT_TRUE(oids.empty());
}

TEST_F(MetabaseLookupTest, GroupIdsListEveryGroupByKeyInKeyOrder) {
  // The stale pair must disappear: unlike GetOidByName, this call replaces what the list held. The
  // oids come out as 2, 1, 3 because the order is by key and not by insertion.
  std::vector<std::pair<CString, UINT>> groups = {{u"stale", 99}};
  store().GetGroupIds(groups);
  const std::vector<std::pair<CString, UINT>> expected = {{u"Composite", 2}, {u"Exif::Main", 1}, {u"XMP::tiff", 3}};
  EXPECT_EQ(groups, expected);
  CRKEngine5 empty;
  empty.Metabase().GetGroupIds(groups);
  EXPECT_TRUE(groups.empty());
}

TEST_F(MetabaseLookupTest, StoreAccessorsFollowTheOptions) {
  EXPECT_EQ(store().SepChar(), CString(u";"));
  EXPECT_EQ(store().ImportPathSepChars(), (std::vector<CString>{u"|", u"."}));
  EXPECT_EQ(store().UILangID(), CString(u"en"));
  EXPECT_EQ(store().PathSepChar(), CString(u"|"));
  engine_.VXPGetProperty(164)->SetString(u",");
  engine_.VXPGetProperty(165)->SetString(u"/");
  engine_.VXPGetProperty(151)->SetStringArray(std::vector<CString>{});
  // Switched off by hand just before the options are applied again, and expected to be on
  // afterwards, so OnPropertiesChanged overrides a value set this way.
  store().EnableGroupOperation(false);
  store().OnPropertiesChanged();
  EXPECT_EQ(store().SepChar(), CString(u","));
  EXPECT_EQ(store().PathSepChar(), CString(u"/"));
  // With the option's list empty the bar alone remains, so import paths have a separator even
  // then.
  EXPECT_EQ(store().ImportPathSepChars(), (std::vector<CString>{u"|"}));
  EXPECT_TRUE(store().GroupOperationEnabled());
  // An empty separator falls back to the bar. OnPropertiesChanged is not called in between, so the
  // accessor must follow the option at once.
  engine_.VXPGetProperty(165)->SetString(u"");
  EXPECT_EQ(store().PathSepChar(), CString(u"|"));

  // A cache id without a stored tag answers 0, and so does 237 below, which is never set.
  EXPECT_EQ(store().GetTagOid(static_cast<VXMetabase::ETagCacheID>(5)), 0u);
  store().SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(5), 10);
  EXPECT_EQ(store().GetTagOid(static_cast<VXMetabase::ETagCacheID>(5)), 10u);
  EXPECT_EQ(store().GetTagOid(static_cast<VXMetabase::ETagCacheID>(237)), 0u);
  const COleDateTime before = store().LastUpdate();
  EXPECT_EQ(before.GetStatus(), COleDateTime::valid);
  store().Touch();
  // Not a strict comparison, since both times can be equal when the clock has not moved on between
  // the two reads.
  EXPECT_GE(static_cast<DATE>(store().LastUpdate()), static_cast<DATE>(before));
}

}  // namespace
