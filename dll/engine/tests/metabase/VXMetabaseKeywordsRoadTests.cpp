// The keyword merge the whole road with the real tool: a JPEG whose flat
// keywords are partly outside its hierarchical ones is imported with the
// engine's default merge (the hierarchy is the master), and the write-back
// that follows puts the flat keywords back into the file beside those the
// hierarchy gives, where a separate tool call reads them. Files whose
// keywords the import only copies between their own tags, or that carry
// no keywords, come in not pending write-back; a hierarchy without flat
// keywords does wait, as its flat keywords are new to the file. An edit of
// the composite Keywords, which is never written itself, goes to the
// hierarchy and the flat lists and so into the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace {

// The composite Keywords the tool reads with the metadata working group's
// conventions, in the group the store's standard tag takes it from.
constexpr const char16_t* kKeywordsRoadComposite =
    u"INSERT INTO md_tag_group (oid, src, id) VALUES (5, 1, 'Composite');"
    u"INSERT INTO md_tag_group_etg VALUES (5, 0, 'Composite'), (5, 1, 'Composite');"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(26, 0, 5, 'MWG-Keywords', 'Keywords', 0, 2, 'string', 0, 1, 16387);";
constexpr UINT kKeywordsRoadCompositeTag = 26;

// The lines of a text, sorted.
std::vector<std::string> KeywordsRoadLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The stored texts of the tag of file 1, sorted.
std::vector<std::string> KeywordsRoadStored(wbtest::WriteBackDatabase& db, UINT tag) {
  std::vector<std::string> texts;
  for (const std::u16string& text :
       db.Column(u"SELECT tdata FROM md_tag_data WHERE oid = 1 AND tag_oid = " + wbtest::WriteBackDatabase::Id(tag)))
    texts.push_back(plat::ToUtf8(text));
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST(KeywordsRoad, FlatKeywordsNoHierarchyHoldsStayInTheStoreAndInTheFile) {
  wbtest::WriteBackDatabase db;
  db.Load({u"k.jpg"});
  const std::string file = db.Posix(1);
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Subject=plain",
                           "-XMP-dc:Subject=two words", "-XMP-dc:Subject=Leaf", "-XMP-lr:HierarchicalSubject=A|B|Leaf",
                           file});
  ASSERT_EQ(KeywordsRoadLines(wbtest::WriteBackDatabase::Read(file, "XMP-dc:Subject")),
            (std::vector<std::string>{"Leaf", "plain", "two words"}));

  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  std::vector<VXMetabase::SFileDef> files{{1, VXMetabase::SFileDef::eImportNew, 0}};
  ASSERT_TRUE(db.Store().ImportFiles(files, 0, &driver, nullptr));
  const auto stored = [&db](UINT tag) { return KeywordsRoadStored(db, tag); };
  // The hierarchy as the file has it; the flat keywords it gives, and those it does not hold.
  EXPECT_EQ(stored(wbtest::kHierarchical), std::vector<std::string>{"A|B|Leaf"});
  EXPECT_EQ(stored(wbtest::kSubject), (std::vector<std::string>{"A", "B", "Leaf", "plain", "two words"}));

  // The write-back the import made pending.
  ASSERT_TRUE(db.Store().NeedsWriteBackFile(1, nullptr));
  std::vector<VXMetabase::SFileDef> pending{{1, 7, 9}};
  ASSERT_TRUE(db.Store().WriteBack(pending, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(pending[0].status, VXMetabase::eWBWritten);
  EXPECT_EQ(KeywordsRoadLines(wbtest::WriteBackDatabase::Read(file, "XMP-dc:Subject")),
            (std::vector<std::string>{"A", "B", "Leaf", "plain", "two words"}));
  EXPECT_EQ(wbtest::WriteBackDatabase::Read(file, "XMP-lr:HierarchicalSubject"), "A|B|Leaf");
}

TEST(KeywordsRoad, AnImportPendsOnlyKeywordsNewToTheFile) {
  struct Case {
    const char* what;
    std::vector<std::string> tags;  // the tool's assignments
    std::vector<std::string> hierarchy;
    bool pending;
  };
  const Case cases[] = {
      {"IPTC and XMP keywords alike",
       {"-IPTC:Keywords=harbour", "-IPTC:Keywords=boat", "-XMP-dc:Subject=harbour", "-XMP-dc:Subject=boat"},
       {"boat", "harbour"},
       false},
      {"IPTC keywords alone", {"-IPTC:Keywords=harbour", "-IPTC:Keywords=boat"}, {"boat", "harbour"}, false},
      {"a rating, a date and a position, no keywords",
       {"-XMP-xmp:Rating=3", "-EXIF:DateTimeOriginal=2024:05:01 10:00:00", "-GPSLatitude=48.1", "-GPSLatitudeRef=N",
        "-GPSLongitude=11.5", "-GPSLongitudeRef=E"},
       {},
       false},
      {"a hierarchy without flat keywords", {"-XMP-lr:HierarchicalSubject=Places|Harbour"}, {"Places|Harbour"}, true},
  };
  std::vector<std::u16string> names;
  for (size_t k = 0; k < std::size(cases); ++k) names.push_back(u"import" + wbtest::WriteBackDatabase::Id(k + 1) + u".jpg");
  wbtest::WriteBackDatabase db;
  db.Load(names);
  std::vector<VXMetabase::SFileDef> files;
  for (UINT id = 1; id <= std::size(cases); ++id) {
    std::vector<std::string> arguments{"exiftool", "-q", "-overwrite_original"};
    for (const std::string& tag : cases[id - 1].tags) arguments.push_back(tag);
    arguments.push_back(db.Posix(id));
    testsupport::ToolOutput(arguments);
    files.push_back({id, VXMetabase::SFileDef::eImportNew, 0});
  }
  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  ASSERT_TRUE(db.Store().ImportFiles(files, 0, &driver, nullptr));
  std::vector<UINT> waiting;
  ASSERT_TRUE(db.Store().GetWriteBackFiles(waiting, nullptr));
  for (UINT id = 1; id <= std::size(cases); ++id) {
    const Case& c = cases[id - 1];
    SCOPED_TRACE(c.what);
    std::vector<std::string> hierarchy;
    for (const std::u16string& text : db.Column(u"SELECT tdata FROM md_tag_data WHERE oid = " +
                                                wbtest::WriteBackDatabase::Id(id) + u" AND tag_oid = " +
                                                wbtest::WriteBackDatabase::Id(wbtest::kHierarchical)))
      hierarchy.push_back(plat::ToUtf8(text));
    std::sort(hierarchy.begin(), hierarchy.end());
    EXPECT_EQ(hierarchy, c.hierarchy);
    EXPECT_EQ(db.Store().NeedsWriteBackFile(id, nullptr), c.pending);
    EXPECT_EQ(db.PendingRows(id) > 0, c.pending);
    EXPECT_EQ(std::count(waiting.begin(), waiting.end(), id), c.pending ? 1 : 0);
    EXPECT_EQ(db.Record(id).GetPendingMetadata(), c.pending);
  }
}

// A file whose IPTC Keywords and dc:subject are "beach" and "sea", read
// in through the tool; the composite Keywords of the store read with them.
void KeywordsRoadBeachAndSea(wbtest::WriteBackDatabase& db, VXETWrapper& driver) {
  db.Load({u"c.jpg"}, kKeywordsRoadComposite);
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-IPTC:Keywords=beach", "-IPTC:Keywords=sea",
                           "-XMP-dc:Subject=beach", "-XMP-dc:Subject=sea", db.Posix(1)});
  std::vector<VXMetabase::SFileDef> files{{1, VXMetabase::SFileDef::eImportNew, 0}};
  ASSERT_TRUE(db.Store().ImportFiles(files, 0, &driver, nullptr));
}
// The metadata panel's edit of the composite Keywords: "beach" out, "sunset" in.
void KeywordsRoadCompositeEdit(VXMetabase::CTagValues& edit) {
  for (const auto& [text, flags] : {std::pair{u"beach", VXMetabase::eValueDelete}, {u"sunset", VXMetabase::eValueUpdate}}) {
    VXMetabase::STagValue value(kKeywordsRoadCompositeTag);
    value.value = VXLangString(CString(), text);
    value.flags = flags;
    edit.AddValue(value, false, false);
  }
}

// An edit of the composite Keywords (as the metadata panel's list of all
// tags makes it), which the store never writes to the file itself, is one
// of the hierarchy, which the flat lists follow: the write-back puts it
// into the file's IPTC Keywords, dc:subject and hierarchy, and reading the
// file again brings nothing back.
TEST(KeywordsRoad, AnEditOfTheCompositeKeywordsReachesTheHierarchyTheFlatListsAndTheFile) {
  wbtest::WriteBackDatabase db;
  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  ASSERT_NO_FATAL_FAILURE(KeywordsRoadBeachAndSea(db, driver));
  const auto stored = [&db](UINT tag) { return KeywordsRoadStored(db, tag); };
  const std::vector<std::string> before{"beach", "sea"}, after{"sea", "sunset"};
  ASSERT_EQ(stored(wbtest::kHierarchical), before);
  ASSERT_EQ(stored(kKeywordsRoadCompositeTag), before) << "the tool reads the composite";

  VXMetabase::CTagValues edit(&db.Store());
  KeywordsRoadCompositeEdit(edit);
  ASSERT_TRUE(db.Store().SetFileValues(1, edit, VXMetabase::eSFVPromoteKeywords | VXMetabase::eSFVPending, 0));
  for (const UINT tag : {UINT(kKeywordsRoadCompositeTag), UINT(wbtest::kHierarchical), UINT(wbtest::kIPTCKeywords),
                         UINT(wbtest::kSubject)})
    EXPECT_EQ(stored(tag), after) << "tag " << tag;

  ASSERT_TRUE(db.Store().NeedsWriteBackFile(1, nullptr));
  std::vector<VXMetabase::SFileDef> pending{{1, 7, 9}};
  ASSERT_TRUE(db.Store().WriteBack(pending, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(pending[0].status, VXMetabase::eWBWritten);
  for (const char* tag : {"IPTC:Keywords", "XMP-dc:Subject", "XMP-lr:HierarchicalSubject"})
    EXPECT_EQ(KeywordsRoadLines(wbtest::WriteBackDatabase::Read(db.Posix(1), tag)), after) << tag;

  std::vector<VXMetabase::SFileDef> again{{1, 0, 0}};
  ASSERT_TRUE(db.Store().ImportFiles(again, 0, &driver, nullptr));
  for (const UINT tag : {UINT(wbtest::kHierarchical), UINT(wbtest::kIPTCKeywords), UINT(wbtest::kSubject)})
    EXPECT_EQ(stored(tag), after) << "tag " << tag << " read again";
  EXPECT_FALSE(db.Store().NeedsWriteBackFile(1, nullptr));
}

// Where the composite's edit goes otherwise: without hierarchy (option
// 160 at 0) to the flat lists alone; a set that edits the hierarchy
// itself keeps that edit, which the flat lists follow.
TEST(KeywordsRoad, TheCompositeKeywordsEditGoesToTheFlatListsWithoutHierarchyAndYieldsToTheSetsOwn) {
  struct Case {
    const char* what;
    bool noHierarchy;
    const char16_t* hierarchyAdded;  // by the set itself, or none
    std::vector<std::string> hierarchy, flat;
  };
  const Case cases[] = {
      {"no hierarchy", true, nullptr, {"beach", "sea"}, {"sea", "sunset"}},
      {"the set's own hierarchy", false, u"harbour", {"beach", "harbour", "sea"}, {"beach", "harbour", "sea"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wbtest::WriteBackDatabase db;
    VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
    ASSERT_NO_FATAL_FAILURE(KeywordsRoadBeachAndSea(db, driver));
    if (c.noHierarchy) db.Engine().VXPGetProperty(160)->SetInt(0);
    VXMetabase::CTagValues edit(&db.Store());
    KeywordsRoadCompositeEdit(edit);
    if (c.hierarchyAdded) {
      VXMetabase::STagValue own(wbtest::kHierarchical);
      own.value = VXLangString(CString(), c.hierarchyAdded);
      own.flags = VXMetabase::eValueUpdate;
      edit.AddValue(own, false, false);
    }
    ASSERT_TRUE(db.Store().SetFileValues(1, edit, VXMetabase::eSFVPromoteKeywords | VXMetabase::eSFVPending, 0));
    EXPECT_EQ(KeywordsRoadStored(db, kKeywordsRoadCompositeTag), (std::vector<std::string>{"sea", "sunset"}));
    EXPECT_EQ(KeywordsRoadStored(db, wbtest::kHierarchical), c.hierarchy);
    EXPECT_EQ(KeywordsRoadStored(db, wbtest::kIPTCKeywords), c.flat);
    EXPECT_EQ(KeywordsRoadStored(db, wbtest::kSubject), c.flat);
  }
}

}  // namespace
