// Keyword merge on import and promotion after edits, as tables of value sets
// before and after, and the keyword categories kept in step with inserted
// and deleted keywords (directly and through a store).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/catalog/RKGroup5.h"
#include "plugincore/VXPIMetadataInfo.h"

namespace {

using namespace sfvtest;

// "text/flags in hex" of each value of the tag, sorted.
std::vector<std::string> KeywordsOf(const CTagValues& values, UINT tag) {
  // Each value becomes one string of text, slash and flags, so "Dog" with flags 0x8800 reads
  // "Dog/8800"; a tag without values gives an empty list. The result is in byte order whatever
  // order the set holds, and the expected lists have to be written in that order.
  std::vector<STagValue> held;
  values.GetValue(tag, held);
  std::vector<std::string> out;
  for (const STagValue& v : held) {
    // A slash, at most eight hex digits of a 32-bit value and the terminator need ten characters,
    // so sixteen hold them.
    char flags[16];
    std::snprintf(flags, sizeof flags, "/%x", v.flags);
    out.push_back(Utf8(v.value.Value()) + flags);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// a.jpg may get IPTC, b.tif may not, d.pdf is a PDF.
class Keywords : public ::testing::Test {
 protected:
  // The ids 1, 2 and 3 used by the tests follow the order of these names. The two option sets
  // differ only in User: .JPG carries the flag that allows creating IPTC, while .TIF and .PDF do
  // not. The format of record 3 is changed in a local object and takes effect through PutRecord,
  // before a test body runs.
  Keywords() : db_({u"a.jpg", u"b.tif", u"d.pdf"}) {
    SVXPIMetadataInfo::SOptions allowed, plain;
    allowed.IPTC = plain.IPTC = 0xB;
    allowed.User = SVXPIMetadataInfo::UFAllowCreateIPTCEXIF;
    plain.User = 0;
    db_.Engine().SetMDOptionsForTesting({{u".JPG", allowed}, {u".TIF", plain}, {u".PDF", plain}});
    CRKCatFile5 pdf = db_.Record(3);
    pdf.Properties().Format = 6600;
    db_.PutRecord(pdf);
  }
  SFVDatabase db_;
};

// Each row is merged in a fresh set and checked on four results: the hierarchy, the two flat lists
// and the list of changed tags. In the flat lists 0x8000 goes with words the tag did not hold
// before: "Dog" already in IPTC ends as /800, "Dog" added to dc:subject as /8800. A value at /1000
// is one the merge takes out.
TEST_F(Keywords, MergeBuildsTheHierarchyAndDerivesTheFlatLists) {
  using L = std::vector<std::string>;
  struct Case {
    const char* what;
    UINT file;
    std::vector<STagValue> values;
    // Rows with 0x41 leave a hierarchical value that was already there at /0, rows with 0x01 mark
    // it /800.
    UINT flags;
    // The mode settles what a path gives the flat lists: "Animals|Dog" gives Animals and Dog with
    // all levels, Dog with the last level, and "Animals|Dog" itself with the whole keyword. With
    // eKWHNone it gives nothing.
    VXMetabase::EKWHierarchyMode mode;
    L hierarchy, iptc, subject;
    // Compared as a vector, so the order counts too: kSubject comes before kIPTCKeywords.
    std::vector<UINT> changed;
  };
  // Sorting is by byte, so "Dog Show/8800" stands before "Dog/800" (a space is below the slash)
  // and "Leaf" before "leaf". In the row with A|B|Leaf and all levels, IPTC held "leaf": the
  // hierarchy gives "Leaf", so that is added at 8800 and "leaf" goes at 1000, while dc:subject
  // already had "Leaf" and keeps it at 800.
  const Case cases[] = {
      {"the hierarchy is the master", 1, {V(kKeywords, u"Animals|Dog"), V(kIPTCKeywords, u"Dog")}, 0x41,
       VXMetabase::eKWHAllLevels, L{"Animals|Dog/0"}, L{"Animals/8800", "Dog/800"}, L{"Animals/8800", "Dog/8800"},
       {kSubject, kIPTCKeywords}},
      {"a flat keyword normalised into the hierarchy", 1, {V(kIPTCKeywords, u"Animals.Dog")}, 0x01,
       VXMetabase::eKWHAllLevels, L{"Animals|Dog/8800"}, L{"Animals.Dog/1000", "Animals/8800", "Dog/8800"},
       L{"Animals/8800", "Dog/8800"}, {kSubject, kIPTCKeywords}},
      {"Dog stays flat beside Hotdog", 1, {V(kKeywords, u"Hotdog"), V(kIPTCKeywords, u"Dog")}, 0x01,
       VXMetabase::eKWHAllLevels, L{"Hotdog/800"}, L{"Dog/800", "Hotdog/8800"}, L{"Hotdog/8800"},
       {kSubject, kIPTCKeywords}},
      {"Dog stays flat beside Dog Show|Dog", 1, {V(kKeywords, u"Dog Show|Dog"), V(kIPTCKeywords, u"Dog")}, 0x01,
       VXMetabase::eKWHAllLevels, L{"Dog Show|Dog/800"}, L{"Dog Show/8800", "Dog/800"}, L{"Dog Show/8800", "Dog/8800"},
       {kSubject, kIPTCKeywords}},
      {"mode 1 derives the last level", 1, {V(kKeywords, u"Animals|Dog")}, 0x41, VXMetabase::eKWHLastLevel,
       L{"Animals|Dog/0"}, L{"Dog/8800"}, L{"Dog/8800"}, {kSubject, kIPTCKeywords}},
      {"mode 3 derives the keyword whole", 1, {V(kKeywords, u"Animals|Dog")}, 0x41, VXMetabase::eKWHWhole,
       L{"Animals|Dog/0"}, L{"Animals|Dog/8800"}, L{"Animals|Dog/8800"}, {kSubject, kIPTCKeywords}},
      {"a file that may not get IPTC keeps its IPTC keywords", 2,
       {V(kKeywords, u"Animals|Dog"), V(kIPTCKeywords, u"Dog")}, 0x41, VXMetabase::eKWHAllLevels, L{"Animals|Dog/0"},
       L{"Dog/0"}, L{"Animals/8800", "Dog/8800"}, {kSubject}},
      {"flat keywords no master hierarchy holds stay, one equal to its leaf takes the leaf's form", 1,
       {V(kKeywords, u"A|B|Leaf"), V(kSubject, u"plain"), V(kSubject, u"two words"), V(kSubject, u"Leaf"),
        V(kIPTCKeywords, u"leaf")},
       0x41, VXMetabase::eKWHAllLevels, L{"A|B|Leaf/0"}, L{"A/8800", "B/8800", "Leaf/8800", "leaf/1000"},
       L{"A/8800", "B/8800", "Leaf/800", "plain/800", "two words/800"}, {kSubject, kIPTCKeywords}},
      {"a flat upper level stays when only last levels are derived", 1,
       {V(kKeywords, u"A|B|Leaf"), V(kSubject, u"B")}, 0x41, VXMetabase::eKWHLastLevel, L{"A|B|Leaf/0"},
       L{"Leaf/8800"}, L{"B/800", "Leaf/8800"}, {kSubject, kIPTCKeywords}},
      {"without derived keywords the flat tags stay as they are", 1,
       {V(kKeywords, u"A|B|Leaf"), V(kSubject, u"plain"), V(kSubject, u"Leaf")}, 0x41, VXMetabase::eKWHNone,
       L{"A|B|Leaf/0"}, L{}, L{"Leaf/0", "plain/0"}, {kSubject}},
      {"flat keywords alone give a hierarchy of the file's own words, nothing new to write", 1,
       {V(kIPTCKeywords, u"Dog"), V(kSubject, u"Dog"), V(kSubject, u"Harbour")}, 0x41, VXMetabase::eKWHAllLevels,
       L{"Dog/800", "Harbour/800"}, L{"Dog/800", "Harbour/8800"}, L{"Dog/800", "Harbour/800"}, {kIPTCKeywords}},
      {"a flat keyword the thesaurus or the separators turn into a path is new", 1,
       {V(kIPTCKeywords, u"Animals.Dog"), V(kSubject, u"Animals.Dog")}, 0x01, VXMetabase::eKWHAllLevels,
       L{"Animals|Dog/8800"}, L{"Animals.Dog/1000", "Animals/8800", "Dog/8800"},
       L{"Animals.Dog/1000", "Animals/8800", "Dog/8800"}, {kSubject, kIPTCKeywords}},
      {"supplemental categories feed the hierarchy only when asked", 1, {V(kSupplemental, u"Travel")}, 0x80,
       VXMetabase::eKWHAllLevels, L{"Travel/8800"}, L{"Travel/8800"}, L{"Travel/8800"}, {kSubject, kIPTCKeywords}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTagValues values = db_.Set();
    for (const STagValue& v : c.values) values.AddValue(v, false, false);
    // No row expects 999, so the merge has to empty the caller's list before it fills it; one that
    // only appended would fail here.
    std::vector<UINT> changed{999};
    db_.Store().MergeKeywords(c.file, values, c.flags, c.mode, changed);
    EXPECT_EQ(KeywordsOf(values, kKeywords), c.hierarchy);
    EXPECT_EQ(KeywordsOf(values, kIPTCKeywords), c.iptc);
    EXPECT_EQ(KeywordsOf(values, kSubject), c.subject);
    EXPECT_EQ(changed, c.changed);
  }
  // A file the catalogue does not know is left alone.
  CTagValues unknown = db_.Set({V(kIPTCKeywords, u"Dog")});
  std::vector<UINT> changed{999};
  // The fixture has three files, so 77 has no record. The list of changed tags is still emptied,
  // and the value keeps its flags of zero.
  db_.Store().MergeKeywords(77, unknown, 0x01, VXMetabase::eKWHAllLevels, changed);
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(KeywordsOf(unknown, kIPTCKeywords), std::vector<std::string>{"Dog/0"});
}

// The last argument of PromoteKeywords is the forced one. Added words come out at /800 here,
// without the 0x8000 the merge gives to new ones.
TEST_F(Keywords, PromotionRewritesTheFlatTagsFromTheHierarchy) {
  using L = std::vector<std::string>;
  // Forced: a flat keyword the hierarchy does not give is deleted; PDF
  // keywords only follow on a PDF.
  for (UINT file : {1u, 3u}) {
    SCOPED_TRACE(file);
    CTagValues values = db_.Set({V(kKeywords, u"Animals|Dog"), V(kIPTCKeywords, u"Animals"), V(kIPTCKeywords, u"Cat"),
                                 V(kIPTCKeywords, u"Dog"), V(kPDFKeywords, u"Old")});
    db_.Store().PromoteKeywords(file, values, 0, VXMetabase::eKWHAllLevels, true);
    // "Animals|Dog" gives both levels, which file 1 already holds, so they stay at /0 and only Cat
    // goes. File 3 has the options without the IPTC flag, and its IPTC list is left whole, Cat
    // included.
    EXPECT_EQ(KeywordsOf(values, kIPTCKeywords), file == 1 ? (L{"Animals/0", "Cat/1000", "Dog/0"})
                                                           : (L{"Animals/0", "Cat/0", "Dog/0"}));
    EXPECT_EQ(KeywordsOf(values, kSubject), (L{"Animals/800", "Dog/800"}));
    // On file 3 the two levels are added and Old is taken out; on file 1 the same PDF keyword is
    // not touched.
    EXPECT_EQ(KeywordsOf(values, kPDFKeywords), file == 1 ? (L{"Old/0"}) : (L{"Animals/800", "Dog/800", "Old/1000"}));
  }

  // Not forced: only the edited hierarchical values count; a deleted one deletes.
  CTagValues edited = db_.Set({V(kKeywords, u"Animals|Cat", VXMetabase::eValueUpdate),
                               V(kKeywords, u"Plants|Tree", VXMetabase::eValueDelete), V(kKeywords, u"Old|Kept"),
                               V(kSubject, u"Tree"), V(kSubject, u"Kept")});
  db_.Store().PromoteKeywords(1, edited, 0, VXMetabase::eKWHLastLevel, false);
  // The last levels are Cat from the update and Tree from the delete. "Old|Kept" carries no edit
  // flag, so it neither marks Kept nor takes it out.
  EXPECT_EQ(KeywordsOf(edited, kSubject), (L{"Cat/800", "Kept/0", "Tree/1000"}));

  // Without hierarchical values the flat rows follow the set as they are.
  CTagValues flat = db_.Set({V(kIPTCKeywords, u"Dog")});
  db_.Store().PromoteKeywords(1, flat, 0, VXMetabase::eKWHAllLevels, false);
  CTagValues::STagData data;
  // The write flag belongs to the tag's data and not to one value, so it is read with GetData.
  // With no hierarchy to derive from, no dc:subject is made either.
  ASSERT_TRUE(flat.GetData(kIPTCKeywords, data));
  EXPECT_EQ(data.writeFlag, 8u);
  EXPECT_FALSE(flat.HasTag(kSubject));
}

TEST_F(Keywords, KeywordCategoriesFollowInsertedAndDeletedKeywords) {
  CRKEngine5& engine = db_.Engine();
  constexpr DWORD kKeywordCategory = 0x20000 | 0x8000 | 0x20;
  // The new id is read from the local group after AddGroup has run. The check is an EXPECT because
  // the fatal assertions of the test library cannot stand in a function that returns a value.
  auto add = [&](const char16_t* name, UINT parent) {
    CRKGroup5 group;
    group.Name() = name;
    group.Parent() = parent;
    group.Flags() = kKeywordCategory;
    EXPECT_EQ(engine.AddGroup(&group, false), 10001u);
    return group.Oid();
  };
  // Parents come first, as a child needs their id. Below group 3 the names spell the path
  // Animals|Dog, which the keywords further down use.
  const UINT animals = add(u"Animals", 3);
  const UINT dog = add(u"Dog", animals);
  const UINT cat = add(u"Cat", 3);
  // File 1 starts in Cat, so that its leaving can be seen.
  ASSERT_EQ(engine.AddGroupFiles(cat, 1u, false, 0), 10001u);
  // Reads the group from the engine anew at each call, so it shows what the last update did.
  auto filesOf = [&](UINT id) {
    CRKGroup5 group;
    EXPECT_EQ(engine.GetGroup(id, &group), 10001u);
    std::vector<unsigned> files;
    group.Files().Convert(files);
    return files;
  };
  auto pending = [&] {
    std::vector<unsigned> files;
    db_.Store().KeywordGroupPendingFilesForTesting().Convert(files);
    return files;
  };

  // Moved from Cat to Animals|Dog; a deleted keyword leaves the file for the refresher.
  EXPECT_TRUE(db_.Store().UpdateKeywords(1, {u"Animals|Dog"}, {u"Cat"}));
  EXPECT_EQ(filesOf(dog), std::vector<unsigned>{1});
  EXPECT_TRUE(filesOf(cat).empty());
  EXPECT_EQ(pending(), std::vector<unsigned>{1});
  // A keyword without category waits for the refresher; one with a category does not.
  db_.Store().KeywordGroupPendingFilesReset();
  EXPECT_TRUE(db_.Store().UpdateKeywords(2, {u"Animals|Dog"}, {}));
  // The pending list was reset before this update, or file 1 would still be in it. "Animals|Dog"
  // has its category, so nothing is added; "Birds" has none and brings in file 2.
  EXPECT_TRUE(pending().empty());
  EXPECT_TRUE(db_.Store().UpdateKeywords(2, {u"Birds"}, {}));
  EXPECT_EQ(pending(), std::vector<unsigned>{2});

  // A store that inserts a hierarchical keyword value by value puts the file in its category.
  CTagValues values = db_.Set({V(kKeywords, u"Animals", VXMetabase::eValueUpdate)});
  ASSERT_TRUE(db_.Store().SetFileValues(3, values, 8, 0));
  // Files 1 and 2 were given "Animals|Dog" above and are not in here: a path puts a file in the
  // category of its last level, not in those over it.
  EXPECT_EQ(filesOf(animals), std::vector<unsigned>{3});
}

}  // namespace
