// The import's mapping of a tool report onto definitions, the error text kept
// per file, and the dump of a value set.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dll/engine/tests/metabase/MetabaseImportTestSupport.h"
#include "base/VXGUID.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMetabaseTagManager.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {


// Column takes the path of the database, not the store, so the checks on rows do not depend on the
// store's own answers.
class ImportValues : public ::testing::Test {
 protected:
  void SetUp() override { store_ = &db_.Make(); }
  std::vector<std::u16string> Column(const char16_t* sql) { return metabasetest::Column(db_.Path(), sql); }

  importtest::ImportStore db_;
  VXMetabase* store_ = nullptr;
};

TEST_F(ImportValues, AReportBecomesValuesOfTheDefinitions) {
  VXMetabaseTagManager::CDataMap excludedTags;
  excludedTags[importtest::kCreatorTool].flags = VXMetabaseTagManager::SData::eExclude;
  // The exclusion has to be in the tag manager before the report is mapped; the creator tool is
  // then absent from the expected values although the report carries it.
  store_->TagManager()->Update({}, excludedTags);
  store_->TagManager()->Store();

  // The order of the entries matters: the IFD1 values stand before the IFD0 ones, so a mapping
  // that just kept the first report would give orientation 1 and resolution 72 instead of 6 and
  // 300.
  const std::vector<VXETWrapper::STagData> report = {
      // The thumbnail's directory first: the main image's values still win.
      importtest::Reported(u"Exif::Main", u"274", u"Orientation", u"IFD1:Orientation", {{u"Horizontal (normal)", u"1"}}),
      importtest::Reported(u"Exif::Main", u"282", u"XResolution", u"IFD1:XResolution", {{u"72", u""}}),
      // Only in the thumbnail's directory: kept.
      importtest::Reported(u"Exif::Main", u"271", u"Make", u"IFD1:Make", {{u"Thumb maker", u""}}),
      importtest::Reported(u"Exif::Main", u"254", u"SubfileType", u"IFD0:SubfileType", {{u"Full-resolution image", u"0"}}),
      importtest::Reported(u"Exif::Main", u"274", u"Orientation", u"IFD0:Orientation", {{u"Rotate 90 CW", u"6"}}),
      importtest::Reported(u"Exif::Main", u"282", u"XResolution", u"IFD0:XResolution", {{u"300", u""}}),
      // A list from two reports keeps both; a single value keeps the first report.
      importtest::Reported(u"XMP::dc", u"subject", u"Subject", u"XMP-dc:Subject", {{u"a", u""}, {u"b", u""}}),
      importtest::Reported(u"XMP::dc", u"subject", u"Subject", u"XMP-dc:Subject", {{u"c", u""}}),
      importtest::Reported(u"XMP::xmpMM", u"DocumentID", u"DocumentID", u"XMP-xmpMM:DocumentID", {{u"first", u""}}),
      importtest::Reported(u"XMP::xmpMM", u"DocumentID", u"DocumentID", u"XMP-xmpMM:DocumentID", {{u"second", u""}}),
      // A multilang tag in two languages; a third entry marked to be ignored.
      importtest::Reported(u"XMP::dc", u"title", u"Title", u"XMP-dc:Title", {{u"Hello", u""}}, u"en"),
      importtest::Reported(u"XMP::dc", u"title", u"Title", u"XMP-dc:Title", {{u"Hallo", u""}}, u"de"),
      importtest::Reported(u"XMP::dc", u"title", u"Title", u"XMP-dc:Title", {{u"Salut", u""}}, u"fr", 0x04),
      // Excluded by the tag manager, whatever the tool reports.
      importtest::Reported(u"XMP::xmp", u"CreatorTool", u"CreatorTool", u"XMP-xmp:CreatorTool", {{u"Tool", u""}}),
      // Not defined yet: added.
      importtest::Reported(u"XMP::pdf", u"Producer", u"Producer", u"XMP-pdf:Producer", {{u"Maker of PDFs", u""}}),
  };
  VXMetabase::CTagValues values(store_);
  // Mapping also defines the unknown producer tag, which is why its id can be looked up only
  // afterwards.
  store_->MapReportedTags(report, values);

  const UINT producer = store_->GetOid(u"XMP::pdf\\Producer\\Producer\\0");
  ASSERT_NE(producer, 0u);
  EXPECT_EQ(Column((u"SELECT flags FROM md_tag WHERE oid = " + plat::FromUtf8(std::to_string(producer))).c_str()),
            std::vector<std::u16string>{u"4"});
  // A line is tag, language, text, raw value and flags with one space between them, so an empty
  // part shows as two spaces: "12  300  2048" has neither language nor raw value. The lines are in
  // the order of the tag ids, not of the report, while the values of one tag keep the report's
  // order, as a, b, c under 21 show.
  EXPECT_EQ(importtest::Values(values), (std::vector<std::string>{
                                            "10  Full-resolution image 0 2048",
                                            "11  Rotate 90 CW 6 2048",
                                            "12  300  2048",
                                            "13  Thumb maker  2048",
                                            "21  a  2048",
                                            "21  b  2048",
                                            "21  c  2048",
                                            "22 en Hello  2048",
                                            "22 de Hallo  2048",
                                            "30  first  2048",
                                            std::to_string(producer) + "  Maker of PDFs  2048",
                                        }));

  // Without a full-resolution directory there is no main image: the first report stands.
  VXMetabase::CTagValues plain(store_);
  // Entries 0 and 4 are the orientations of IFD1 and IFD0. Entry 3, the SubfileType that marks
  // IFD0 as the main image, is left out, so raw value 1 stays and 6 is dropped.
  store_->MapReportedTags({report[0], report[4]}, plain);
  EXPECT_EQ(importtest::Values(plain), std::vector<std::string>{"11  Horizontal (normal) 1 2048"});
}

TEST_F(ImportValues, TheErrorTextIsKeptUntilAnEmptyTextRemovesIt) {
  // A failed read must leave the caller's text as it was, which the preset word makes visible.
  CString text = u"untouched";
  EXPECT_FALSE(store_->GetExtraError(5, text));
  EXPECT_EQ(text, u"untouched");
  ASSERT_TRUE(store_->SetExtraError(5, u"File format error"));
  ASSERT_TRUE(store_->SetExtraError(6, u"Other"));
  ASSERT_TRUE(store_->GetExtraError(5, text));
  EXPECT_EQ(text, u"File format error");

  // The value cache does not hand out the old set.
  VXMetabase::CTagValues values(store_);
  // This read comes before the replacement so that the cache has had a chance to keep the old set;
  // without it the next read would prove nothing about the cache.
  ASSERT_TRUE(store_->GetFileValues(5, values, nullptr, nullptr, false));
  ASSERT_TRUE(store_->SetExtraError(5, u"Replaced"));
  ASSERT_TRUE(store_->GetFileValues(5, values, nullptr, nullptr, false));
  // The error text is an ordinary value under tag 1 with no flags. The same set was filled twice
  // and still has one line, so a read replaces the contents instead of adding to them.
  EXPECT_EQ(importtest::Values(values), std::vector<std::string>{"1  Replaced  0"});

  // The cast gives both entries the same type; a bare nullptr would keep the list's type from
  // being deduced.
  for (LPCWSTR empty : {u"", static_cast<LPCWSTR>(nullptr)}) {
    // Stored anew in each round, so that the null pointer too has a text to remove.
    ASSERT_TRUE(store_->SetExtraError(5, u"again"));
    ASSERT_TRUE(store_->SetExtraError(5, empty));
    EXPECT_FALSE(store_->GetExtraError(5, text));
  }
  // Removing the text of file 5 leaves that of file 6 in place.
  EXPECT_EQ(Column(u"SELECT oid || ':' || tdata FROM md_tag_data ORDER BY oid"), std::vector<std::u16string>{u"6:Other"});
}

TEST_F(ImportValues, TheDumpListsTheChangedValuesLineByLine) {
  VXMetabase::CTagValues values(store_);
  auto value = [&](UINT tag, const char16_t* lang, const char16_t* text, UINT flags) {
    return metabasetest::Value(tag, lang, text, flags);
  };
  // Two values have no flags, the German title and the maker, and neither gets a line of its own.
  // The German one still counts in its tag's num_values of 2. The four bits of the keyword print
  // as three names.
  for (const VXMetabase::STagValue& v :
       {value(importtest::kTitle, u"en", u"Hello", 0x800 | 0x4000), value(importtest::kTitle, u"de", u"Hallo", 0),
        value(importtest::kMake, u"", u"Unchanged", 0), value(importtest::kKeywords, u"", u"gone", 0x1000 | 0x400 | 0x2000 | 0x1),
        value(importtest::kSubject, u"", u"odd", 0x800)})
    values.AddValue(v, false, false);
  // Write flag 4 prints as Replace and 1 as Delete. The 3 given to the subject prints nothing,
  // which leaves two spaces before its name.
  values.SetWriteFlag(importtest::kTitle, 4, u"en");
  values.SetWriteFlag(importtest::kKeywords, 1, nullptr);
  // A write flag without a name.
  values.SetWriteFlag(importtest::kSubject, 3, nullptr);

  testsupport::TestFolder folder;
  store_->DumpFileValues(values, folder.Win(u"dump.txt").c_str(), false);
  std::ifstream in(folder.Posix("dump.txt"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The tags are dumped in the order of their ids, 20, 21, 22, although the title was added first.
  const std::u16string expected =
      u"Tag:    20 (lang: ), num_values: 1 (writeflag: Delete) Keywords\r\n"
      u"       20 (Partial,Delete,DontChange) (lang: ) 'gone'\r\n"
      u"Tag:    21 (lang: ), num_values: 1  Subject\r\n"
      u"       21 (Update) (lang: ) 'odd'\r\n"
      u"Tag:    22 (lang: en), num_values: 2 (writeflag: Replace) Title\r\n"
      u"       22 (Update,UseRaw) (lang: en) 'Hello'\r\n";
  // The file is compared as raw bytes, two for each UTF-16 unit, so a byte order mark or a changed
  // line end would fail the test. For the same reason it is read in binary mode.
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2));

  // Without a path nothing is written.
  store_->DumpFileValues(values, nullptr, false);
  store_->DumpFileValues(values, u"", false);
}

// Each id is settled by itself: one in the set stays, else the previous set's is taken unless it
// is to be ignored, else one is formed from the file's GUID.
TEST_F(ImportValues, TheXMPIdsComeFromTheSetThePreviousSetOrTheFile) {
  // The expected text is this GUID in lower case after "xmp.did:". The first two of the eight last
  // bytes form the fourth group, abcd, and the other six the fifth, ef0123456789.
  const GUID guid = {0xABCDEF01, 0x2345, 0x6789, {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89}};
  {
    testsupport::CatalogTables tables(db_.Engine().DB());
    ASSERT_EQ(tables.PutHeader(1, 1, 3), 0);
    testsupport::PutSpecialGroups(tables);
    tables.Put(testsupport::CatalogFixtureFolder(1, CRKURI(u"C:\\Pictures\\", true).AsString().c_str(), u"M", u"1", {1}));
    CRKCatFile5 file(u"a.jpg", 1, 1);
    // File 1 carries the GUID, so the ids made for it can be predicted.
    file.Properties().Ltid = guid;
    tables.Put(file);
  }
  db_.Engine().Catalog().Open();
  const std::string own = "xmp.did:abcdef01-2345-6789-abcd-ef0123456789";
  auto set = [&](std::initializer_list<std::pair<UINT, const char16_t*>> ids) {
    VXMetabase::CTagValues values(store_);
    for (const auto& [tag, text] : ids) values.AddValue(metabasetest::Value(tag, u"", text), false, false);
    return values;
  };
  // The three texts all differ, so a result shows which of the previous ids it was taken from.
  const VXMetabase::CTagValues previous = set({{importtest::kDocumentID, u"xmp.did:prev"},
                                               {importtest::kOriginalDocumentID, u"xmp.did:origin"},
                                               {importtest::kInstanceID, u"xmp.iid:prev"}});
  // A new instance takes over the document id, here "xmp.did:prev", in place of the previous
  // instance id. That holds only where the set has no instance id: in the last case "xmp.iid:mine"
  // stays although a new instance is asked for. There the original id still comes from the
  // previous set, since the set lacks just that one.
  const struct {
    const char* what;
    std::initializer_list<std::pair<UINT, const char16_t*>> given;
    bool newInstance;
    const VXMetabase::CTagValues* previous;
    bool ignorePrevious;
    std::string document, original, instance;
  } cases[] = {
      {"nothing given", {}, false, nullptr, false, own, own, own},
      {"an empty id counts as none", {{importtest::kDocumentID, u""}}, false, nullptr, false, own, own, own},
      {"from the previous set", {}, false, &previous, false, "xmp.did:prev", "xmp.did:origin", "xmp.iid:prev"},
      {"a new instance", {}, true, &previous, false, "xmp.did:prev", "xmp.did:origin", "xmp.did:prev"},
      {"the previous set ignored", {}, false, &previous, true, own, own, own},
      {"the set's own ids stay",
       {{importtest::kDocumentID, u"xmp.did:mine"}, {importtest::kInstanceID, u"xmp.iid:mine"}},
       true,
       &previous,
       false,
       "xmp.did:mine",
       "xmp.did:origin",
       "xmp.iid:mine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // InjectStandardValues writes into the set it is given, so each case builds its own.
    VXMetabase::CTagValues values = set(c.given);
    store_->InjectStandardValues(1, values, c.newInstance, c.previous, c.ignorePrevious);
    VXLangString text;
    ASSERT_TRUE(values.GetStr(importtest::kDocumentID, text, false));
    EXPECT_EQ(metabasetest::Utf8(text.Value()), c.document);
    ASSERT_TRUE(values.GetStr(importtest::kOriginalDocumentID, text, false));
    EXPECT_EQ(metabasetest::Utf8(text.Value()), c.original);
    ASSERT_TRUE(values.GetStr(importtest::kInstanceID, text, false));
    EXPECT_EQ(metabasetest::Utf8(text.Value()), c.instance);
    ASSERT_TRUE(values.GetStr(importtest::kCreatorTool, text, false));
    EXPECT_EQ(metabasetest::Utf8(text.Value()), "Quelltar Orvida 5.8.0.3 (Windows)");
  }
  // What was filled in is one value, to be written back.
  VXMetabase::CTagValues values = set({});
  store_->InjectStandardValues(1, values, false, nullptr, false);
  // The flags 2050 are 0x800 and 0x2, so a filled-in value has one bit more than the 2048 of a
  // value mapped from a report.
  EXPECT_EQ(importtest::Values(values), (std::vector<std::string>{"30  " + own + "  2050", "31  " + own + "  2050",
                                                                  "32  " + own + "  2050",
                                                                  "33  Quelltar Orvida 5.8.0.3 (Windows)  2050"}));

  // A file the catalogue lacks gets a new id of the same form.
  VXMetabase::CTagValues other = set({});
  // Only file 1 was put into the catalogue, so there is no GUID to start from for 42 and the test
  // can check no more than the form of the id.
  store_->InjectStandardValues(42, other, false, nullptr, false);
  VXLangString document;
  ASSERT_TRUE(other.GetStr(importtest::kDocumentID, document, false));
  const std::string text = metabasetest::Utf8(document.Value());
  ASSERT_EQ(text.size(), own.size()) << text;
  EXPECT_EQ(text.substr(0, 8), "xmp.did:");
  EXPECT_NE(text, own);
  // The search starts at 8, behind the prefix, whose letters x, m and p are not hexadecimal
  // digits. Upper case digits would fail here too.
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef-", 8), std::string::npos) << text;
}

}  // namespace
