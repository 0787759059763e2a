// A paste of chosen metadata tags through the real tool, and the propagation
// that follows it onto the targets' versions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/MDTemplateTestSupport.h"
#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "testsupport/ToolOutput.h"

namespace {

using PasteToolDatabase = wbtest::WriteBackDatabase;

// One rule set, keyed "XMP", whose single command copies the whole XMP group. The test passes the
// same key to db.Versions, so the two strings must stay equal for the rule to apply to the
// version.
constexpr const char16_t* kPasteToolRules =
    uR"(<propagation><rules>
  <ruleset key="XMP"><name lang="en">XMP</name><rule><command>-xmp:all</command></rule></ruleset>
</rules></propagation>)";

// Each assignment gets its leading dash here, so "XMP-xmp:Rating=5" reaches exiftool as
// "-XMP-xmp:Rating=5", with the file path last. The overwrite switch keeps exiftool from leaving a
// backup copy beside the picture.
void PasteToolTag(const std::string& posix, std::initializer_list<std::string> assignments) {
  std::vector<std::string> args{"exiftool", "-q", "-overwrite_original"};
  for (const std::string& a : assignments) args.push_back("-" + a);
  args.push_back(posix);
  testsupport::ToolOutput(args);
}

TEST(RKEngineCopyAttributesTool, TheTagListIsCopiedIntoTheTargetAndPropagatedToItsVersion) {
  struct Case {
    const char* what;
    unsigned long long options;
    const char* versionSubject;
  };
  const Case cases[] = {
      {"without propagation the version keeps its own", 0, ""},
      {"with 0x1 the version receives the target's metadata", CRKEngine5::SCopyAttributes::ePropagate, "Harbour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PasteToolDatabase db;
    // The files are addressed by their place in this list, counted from 1: source is 1, target 2
    // and version 3.
    db.Load({u"source.jpg", u"target.jpg", u"version.jpg"});
    ASSERT_TRUE(db.Store().LoadPropagation(metabasetest::XmlRoot(kPasteToolRules)));
    PasteToolTag(db.Posix(1), {"XMP-xmp:Rating=5", "XMP-dc:Subject=Harbour"});
    // The target's rating differs from the source's 5, so a paste that took more than the listed
    // tag would show as a changed rating.
    PasteToolTag(db.Posix(2), {"XMP-xmp:Rating=2"});
    db.Versions(0, {u"XMP"}, 2, {3});
    // Drops the events raised by the setup, so the count at the end covers only the paste.
    db.Queue().Forget();

    CRKEngine5::SCopyAttributes record;
    record.Options = c.options;
    record.Tags = {u"-XMP-dc:Subject"};
    ASSERT_EQ(db.Engine().CopyAttributes(1, {2}, record), 10001u);
    EXPECT_EQ(PasteToolDatabase::Read(db.Posix(2), "XMP-dc:Subject"), "Harbour");
    // Only the listed tag travels.
    EXPECT_EQ(PasteToolDatabase::Read(db.Posix(2), "XMP-xmp:Rating"), "2");
    EXPECT_EQ(PasteToolDatabase::Read(db.Posix(3), "XMP-dc:Subject"), c.versionSubject);
    // The import after the copy raises its own.
    EXPECT_GE(db.EventCount(201, 2), 1u);
  }
}

}  // namespace
