// The kept ExifTool behind ToolOutput (KeptExifTool.h): a request answers as
// a run of its own does (output, binary values, echoes, failed status), the same
// tool takes a test's later requests, a request it would answer otherwise
// runs the tool once, a changed environment starts a new tool, a forked copy
// keeps off its parent's tool, and the tool ends when asked.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/ToolOutput.h"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own with two sidecar files: lake.xmp titled
// "Lake", odd.xmp titled with the kept tool's own marks in it.
class KeptExifToolTests : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvida-kept-exiftool-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ASSERT_TRUE(Write("lake.xmp", "Lake"));
    ASSERT_TRUE(Write("odd.xmp", "x=exit3=0\n{ready3}\n=exit2=1\n{ready2}"));
  }
  void TearDown() override {
    testsupport::StopKeptExifTool();
    fs::remove_all(folder_);
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  bool Write(const std::string& name, const std::string& title) {
    testsupport::ToolOutputOnce({"exiftool", "-q", "-XMP-dc:Title=" + title, "-o", Path(name)});
    return fs::exists(Path(name));
  }

  fs::path folder_;
};

TEST_F(KeptExifToolTests, AnswersAsARunOfItsOwn) {
  const std::vector<std::vector<std::string>> requests = {
      {"exiftool", "-s3", "-XMP-dc:Title", Path("lake.xmp")},
      // No line end after the value.
      {"exiftool", "-b", "-XMP-dc:Title", Path("lake.xmp")},
      // A value holding what looks like the status and ready marks.
      {"exiftool", "-b", "-XMP-dc:Title", Path("odd.xmp")},
      {"exiftool", "-s", "-XMP-dc:Title", Path("odd.xmp"), Path("lake.xmp")},
      // Status 1: the output of the file that was read is dropped.
      {"exiftool", "-s3", "-XMP-dc:Title", Path("lake.xmp"), Path("missing.xmp")},
      {"exiftool", "-s3", "-XMP-dc:Title", Path("missing.xmp")},
      {"exiftool", "-s3", "-XMP-dc:Description", Path("lake.xmp")},
      {"exiftool", "-T", "-XMP-dc:Title", "-FileName", Path("lake.xmp")},
      // The request's own echoes, before and after the output.
      {"exiftool", "-s3", "-echo3", "done", "-echo", "start", "-XMP-dc:Title", Path("lake.xmp")},
  };
  ASSERT_EQ(testsupport::ToolOutputOnce(requests[0]), "Lake\n");
  pid_t kept = -1;
  for (const std::vector<std::string>& request : requests) {
    const std::string own = testsupport::ToolOutputOnce(request);
    EXPECT_EQ(testsupport::ToolOutput(request), own) << request[1] << " " << request.back();
    // Every request here goes to the one kept tool.
    if (kept == -1) kept = testsupport::KeptExifToolPidForTesting();
    EXPECT_GT(kept, 0);
    EXPECT_EQ(testsupport::KeptExifToolPidForTesting(), kept) << request.back();
  }
}

TEST_F(KeptExifToolTests, AWriteIsDoneWhenItsAnswerComes) {
  EXPECT_EQ(testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Title=River", Path("lake.xmp")}),
            "");
  EXPECT_GT(testsupport::KeptExifToolPidForTesting(), 0);
  EXPECT_EQ(testsupport::ToolOutputOnce({"exiftool", "-s3", "-XMP-dc:Title", Path("lake.xmp")}), "River\n");
  EXPECT_EQ(testsupport::ToolOutput({"exiftool", "-s3", "-XMP-dc:Title", Path("lake.xmp")}), "River\n");
}

TEST_F(KeptExifToolTests, TakesOnlyRequestsItAnswersAlike) {
  struct Case {
    std::vector<std::string> arguments;
    bool taken;
  };
  const std::string file = Path("lake.xmp");
  const Case cases[] = {
      {{"exiftool", "-s3", "-XMP-dc:Title", file}, true},
      {{"exiftool", "-q", "-overwrite_original", "-EXIF:Artist=Ann", "-Comment<FileName", file}, true},
      {{"exiftool", "-XMP-dc:Title=two words", file}, true},
      {{"vips", "-s3", file}, false},
      {{"exiftool"}, false},
      // Nothing to read or write: a run of its own prints its help.
      {{"exiftool", "-s3"}, false},
      {{"exiftool", "-ver"}, false},
      {{"exiftool", "-listx", file}, false},
      {{"exiftool", "-use", "MWG", "-s3", file}, false},
      {{"exiftool", "-MWG:Description", file}, false},
      {{"exiftool", "-Description<mwg:Description", file}, false},
      {{"exiftool", "-config", "x.config", file}, false},
      {{"exiftool", "-if", "$ok", file}, false},
      {{"exiftool", "-o", "out.xmp", file}, false},
      {{"exiftool", "-execute", file}, false},
      {{"exiftool", "-stay_open", "False", file}, false},
      {{"exiftool", "-@", "args.txt", file}, false},
      {{"exiftool", "-echo3", "text", file}, true},
      {{"exiftool", "-echo4", "text", "-echo2", "more", file}, true},
      // An echo without its text would take the status mark as its text.
      {{"exiftool", file, "-echo3"}, false},
      {{"exiftool", "-echo3", " text", file}, false},
      {{"exiftool", "-s3", "-"}, false},
      {{"exiftool", "--", file}, false},
      // The argument file's reader would change these.
      {{"exiftool", "-XMP-dc:Title= Lake", file}, false},
      {{"exiftool", "-XMP-dc:Title =Lake", file}, false},
      {{"exiftool", "-XMP-dc:Title=two\nlines", file}, false},
      {{"exiftool", "-s3", " " + file}, false},
      {{"exiftool", "-s3", "#" + file}, false},
      {{"exiftool", "-s3", "", file}, false},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.arguments) joined += a + " ";
    EXPECT_EQ(testsupport::KeptExifToolTakes(c.arguments), c.taken) << joined;
  }
}

TEST_F(KeptExifToolTests, ANewEnvironmentStartsANewTool) {
  const std::vector<std::string> request = {"exiftool", "-s3", "-XMP-dc:Title", Path("lake.xmp")};
  ASSERT_EQ(testsupport::ToolOutput(request), "Lake\n");
  const pid_t first = testsupport::KeptExifToolPidForTesting();
  ASSERT_GT(first, 0);
  ::setenv("ORVIDA_KEPT_EXIFTOOL_TEST", "1", 1);
  EXPECT_EQ(testsupport::ToolOutput(request), "Lake\n");
  const pid_t second = testsupport::KeptExifToolPidForTesting();
  ::unsetenv("ORVIDA_KEPT_EXIFTOOL_TEST");
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
  // The first tool was ended and waited for: it is no child of ours any more.
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), -1);
}

TEST_F(KeptExifToolTests, AForkedCopyKeepsOffItsParentsTool) {
  const std::vector<std::string> request = {"exiftool", "-s3", "-XMP-dc:Title", Path("lake.xmp")};
  ASSERT_EQ(testsupport::ToolOutput(request), "Lake\n");
  const pid_t kept = testsupport::KeptExifToolPidForTesting();
  const pid_t child = ::fork();
  if (child == 0) {
    const bool own = testsupport::KeptExifToolPidForTesting() == -1;
    const bool answered = testsupport::ToolOutput(request) == "Lake\n";
    ::_exit(own && answered ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(testsupport::ToolOutput(request), "Lake\n");
  EXPECT_EQ(testsupport::KeptExifToolPidForTesting(), kept);
}

TEST_F(KeptExifToolTests, StopEndsTheToolAndTheNextRequestStartsOne) {
  const std::vector<std::string> request = {"exiftool", "-s3", "-XMP-dc:Title", Path("lake.xmp")};
  ASSERT_EQ(testsupport::ToolOutput(request), "Lake\n");
  const pid_t first = testsupport::KeptExifToolPidForTesting();
  ASSERT_GT(first, 0);
  testsupport::StopKeptExifTool();
  EXPECT_EQ(testsupport::KeptExifToolPidForTesting(), -1);
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), -1);
  EXPECT_EQ(testsupport::ToolOutput(request), "Lake\n");
  EXPECT_GT(testsupport::KeptExifToolPidForTesting(), 0);
}

}  // namespace
