// Metadata carried between files on disk through the real tool: a master's
// into its versions by rule sets (through the relation manager, an import
// of a version and directly), copies between files in their passes, and a
// template written at once; each result read back with a separate tool call.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dll/engine/tests/support/MDTemplateTestSupport.h"
#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/ToolOutput.h"

namespace {

using MetabasePropagateDatabase = wbtest::WriteBackDatabase;

constexpr const char16_t* kPropagateRules =
    uR"(<propagation><rules>
  <ruleset key="XMP"><name lang="en">XMP</name><rule><command>-xmp:all</command></rule></ruleset>
  <ruleset key="NONE"><name lang="en">Nothing</name></ruleset>
</rules></propagation>)";

// Tags put into a file by a tool call of the test.
void PropagateTag(const std::string& posix, std::initializer_list<std::string> assignments) {
  std::vector<std::string> args{"exiftool", "-q", "-overwrite_original"};
  for (const std::string& a : assignments) args.push_back("-" + a);
  args.push_back(posix);
  testsupport::ToolOutput(args);
}

void PropagateLoad(MetabasePropagateDatabase& db) {
  db.Load({u"master.jpg", u"version.jpg", u"other.jpg"});
  ASSERT_TRUE(db.Store().LoadPropagation(metabasetest::XmlRoot(kPropagateRules)));
  PropagateTag(db.Posix(1), {"XMP-xmp:Rating=4", "XMP-xmp:Label=Blue", "XMP-dc:Subject=Harbour"});
  PropagateTag(db.Posix(2), {"XMP-xmp:Rating=1", "XMP-xmp:Label=Green"});
}

TEST(MetabasePropagate, AMasterWithoutChangesGivesItsVersionsItsMetadataThroughTheRelationManager) {
  struct Case {
    const char* what;
    UINT attributes;
    const char* rating;
    const char* label;
  };
  const Case cases[] = {
      {"the version keeps its rating and label", 0, "1", "Green"},
      {"the rating propagates", CRKRelationManager::ePropagateRating, "4", "Green"},
      {"rating and label propagate", CRKRelationManager::ePropagateRating | CRKRelationManager::ePropagateLabel, "4",
       "Blue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MetabasePropagateDatabase db;
    PropagateLoad(db);
    db.Versions(c.attributes, {u"XMP"}, 1, {2});
    // The master has nothing of its own to write.
    ASSERT_FALSE(db.Store().NeedsWriteBackFile(1, nullptr));
    const auto before = std::filesystem::last_write_time(db.Posix(1));
    ASSERT_TRUE(db.Engine().RelationManager().Propagate(std::vector<UINT>{1}, true, nullptr, nullptr, true));
    EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(2), "XMP-dc:Subject"), "Harbour");
    EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(2), "XMP-xmp:Rating"), c.rating);
    EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(2), "XMP-xmp:Label"), c.label);
    EXPECT_EQ(std::filesystem::last_write_time(db.Posix(1)), before);
    EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(3), "XMP-dc:Subject"), "");
    EXPECT_EQ(db.EventCount(651, 0), 1u);
    // The version is read anew.
    EXPECT_EQ(db.QueueEntries(2), std::vector<std::string>{"4 143"});
  }
}

// A rule set that carries EXIF as well: the version's native groups then
// follow the XMP it received.
constexpr const char16_t* kPropagateExifRules =
    uR"(<propagation><rules>
  <ruleset key="ALL"><name lang="en">All</name><rule><command>-XMP:all</command><command>-EXIF:all</command></rule></ruleset>
</rules></propagation>)";

TEST(MetabasePropagate, AVersionWhoseExifFollowsItsXmpValidatesAsBefore) {
  MetabasePropagateDatabase db;
  db.Load({u"master.jpg", u"version.jpg"});
  ASSERT_TRUE(db.Store().LoadPropagation(metabasetest::XmlRoot(kPropagateExifRules)));
  PropagateTag(db.Posix(1), {"XMP-photoshop:DateCreated=2020:01:02 03:04:05+02:00",
                             "XMP-xmp:ModifyDate=2021:03:04 05:06:07+01:00", "XMP-dc:Subject=Harbour"});
  const std::vector<int> before = MetabasePropagateDatabase::Validation(db.Posix(2));
  ASSERT_EQ(before.size(), 3u);
  db.Versions(0, {u"ALL"}, 1, {2});
  ASSERT_TRUE(db.Engine().RelationManager().Propagate(std::vector<UINT>{1}, true, nullptr, nullptr, true));
  const std::string version = db.Posix(2);
  EXPECT_EQ(MetabasePropagateDatabase::Read(version, "XMP-dc:Subject"), "Harbour");
  // The EXIF date came from the XMP: the native groups were synchronised.
  EXPECT_EQ(MetabasePropagateDatabase::Read(version, "ExifIFD:DateTimeOriginal"), "2020:01:02 03:04:05");
  EXPECT_EQ(MetabasePropagateDatabase::WorseValidation(before, version), "");
}

TEST(MetabasePropagate, AReadOnlyMasterStillGivesItsVersionsItsMetadata) {
  MetabasePropagateDatabase db;
  PropagateLoad(db);
  db.Versions(0, {u"XMP"}, 1, {2});
  db.Edit(1, 3, u"", {});
  std::filesystem::permissions(
      db.Posix(1),
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write,
      std::filesystem::perm_options::remove);
  std::vector<VXMetabase::SFileDef> files(1);
  files[0].fileId = 1;
  ASSERT_TRUE(db.Store().WriteBack(files, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(files[0].status, VXMetabase::eWBOffline);
  // The master keeps its pending change; the version gets what the master's file holds.
  EXPECT_GT(db.PendingRows(1), 0);
  EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(2), "XMP-dc:Subject"), "Harbour");
  EXPECT_EQ(db.QueueEntries(2), (std::vector<std::string>{"3 15", "4 15"}));
  EXPECT_TRUE(db.Record(2).GetPending());
}

TEST(MetabasePropagate, NoMasterAndADefinitionWithoutRuleSetsGiveNothing) {
  MetabasePropagateDatabase db;
  PropagateLoad(db);
  db.Versions(0, {u"NONE", u"UNKNOWN"}, 1, {2});
  CBitVector propagated;
  propagated.Set(9);
  CString output, errors;
  EXPECT_TRUE(db.Store().Propagate(3, propagated, &output, &errors, nullptr));
  EXPECT_TRUE(propagated.IsEmpty());
  // A master whose rule sets hold no command runs no request.
  EXPECT_FALSE(db.Store().Propagate(1, propagated, &output, &errors, nullptr));
  EXPECT_TRUE(propagated.IsEmpty());
  EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(2), "XMP-dc:Subject"), "");
  EXPECT_EQ(db.EventCount(651, 0), 0u);
}

TEST(MetabasePropagate, TheFilterLimitsTheVersionsAndAnImportedVersionReceivesItsMastersMetadata) {
  MetabasePropagateDatabase db;
  PropagateLoad(db);
  db.Versions(0, {u"XMP"}, 1, {2, 3});
  CBitVector only;
  only.Set(3);
  CBitVector propagated;
  ASSERT_TRUE(db.Store().Propagate(1, propagated, nullptr, nullptr, &only));
  EXPECT_EQ(propagated, only);
  EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(3), "XMP-dc:Subject"), "Harbour");
  EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(2), "XMP-dc:Subject"), "");

  // Options 71 and 72 are 1 by default: importing the version propagates to it alone.
  std::vector<VXMetabase::SFileDef> files(1);
  files[0].fileId = 2;
  ASSERT_TRUE(db.Store().ImportFiles(files, 0, nullptr, nullptr));
  EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(2), "XMP-dc:Subject"), "Harbour");
  EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(2), "XMP-xmp:Rating"), "1");
}

TEST(MetabaseCopyFileData, AllMetadataXmpOnlyIntoASidecarAndAMissingSource) {
  MetabasePropagateDatabase db;
  // Targets: a format without IPTC, and one whose XMP goes to its sidecar.
  SVXPIMetadataInfo::SOptions noIPTC = wbtest::JpegOptions();
  noIPTC.IPTC = SVXPIMetadataInfo::MDRead;
  db.Engine().SetMDOptionsForTesting({{u".JPG", wbtest::JpegOptions()},
                                      {u".JPEG", noIPTC},
                                      {u".JPE", wbtest::JpegOptions(SVXPIMetadataInfo::UFForceXMPSidecar)}});
  db.Load({u"source.jpg", u"plain.jpeg", u"side.jpe"});
  PropagateTag(db.Posix(1), {"XMP-xmp:Rating=5", "XMP-dc:Subject=Harbour", "IPTC:Keywords=Harbour"});
  PropagateTag(db.Posix(2), {"XMP-xmp:Label=Old"});

  ASSERT_TRUE(db.Store().CopyFileData(1, {2}, 0, nullptr, nullptr));
  EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(2), "XMP-xmp:Rating"), "5");
  EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(2), "XMP-dc:Subject"), "Harbour");
  // Everything of the target went first; IPTC is not written into a format that takes none.
  EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(2), "XMP-xmp:Label"), "");
  EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(2), "IPTC:Keywords"), "");
  EXPECT_EQ(db.EventCount(650, 2), 1u);
  // Imported again.
  double rating = 0;
  EXPECT_TRUE(db.Store().GetRating(2, rating));
  EXPECT_EQ(rating, 5);

  const std::vector<CString> xmpOnly{u"-XMP-xmp:Rating", u"-XMP-dc:Subject\nPDF:all"};
  ASSERT_TRUE(db.Store().CopyFileData(1, {3}, 0, &xmpOnly, nullptr));
  const std::string sidecar = db.PosixOf("side.xmp");
  ASSERT_TRUE(std::filesystem::exists(sidecar));
  EXPECT_EQ(MetabasePropagateDatabase::Read(sidecar, "XMP-xmp:Rating"), "5");
  // The argument with a line break is left out.
  EXPECT_EQ(MetabasePropagateDatabase::Read(sidecar, "XMP-dc:Subject"), "");
  EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(3), "XMP-xmp:Rating"), "");

  std::filesystem::remove(db.Posix(1));
  db.Queue().Forget();
  // A source no longer on disk is not on-line: nothing is run.
  EXPECT_FALSE(db.Store().CopyFileData(1, {2}, 0, nullptr, nullptr));
  EXPECT_EQ(db.EventCount(650, 2), 0u);
}

TEST(MetabasePropagate, ATemplateIsWrittenAtOnceUnderOption60) {
  MetabasePropagateDatabase db;
  db.Load({u"a.jpg"});
  ASSERT_TRUE(db.Engine().Settings()->Attach(&db.Engine().DB(), u"dbset"));
  ASSERT_EQ(db.Engine().CollectionManager().Create(), 10001u);
  ASSERT_TRUE(db.Engine().MDTemplateManager().Open());
  db.Engine().VXPGetProperty(60)->SetInt(1);
  db.Engine().VXPGetProperty(71)->SetInt(0);
  VXMDTemplate tmpl = mdtemplatetest::Named(u"T");
  tmpl.SetItem(mdtemplatetest::TagItem(wbtest::kSubject, 0, {mdtemplatetest::Lang(u"", u"Harbour")}));
  ASSERT_TRUE(db.Engine().MDTemplateManager().ApplyTemplate(&tmpl, {1}));
  EXPECT_EQ(MetabasePropagateDatabase::Read(db.Posix(1), "XMP-dc:Subject"), "Harbour");
  EXPECT_EQ(db.PendingRows(1), 0);
}

}  // namespace
