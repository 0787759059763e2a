// The tool process's reply scan, fed by hand: output split anywhere, the two
// outputs in either order, markers that are not the request's own.
#include "engine/metabase/VXETProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/metabase/VXETWrapper.h"
#include "win32/TextConv.h"

namespace {

class EtScanDriver : public VXETWrapper {
 public:
  EtScanDriver() : VXETWrapper(nullptr, nullptr) {}
  bool Complete() const { return m_bReplyComplete; }
  void OnWriteProcessReady() override { ++ready; }
  void OnWriteProcessStdOut(const char* chunk) override { forwarded += chunk; }
  void OnWriteProcessStdErr(const char* chunk) override { errors += chunk; }
  int ready = 0;
  std::string forwarded, errors;
};

void EtScanFeed(VXETProcess& process, const std::string& text, bool error, size_t from, size_t to) {
  for (size_t k = from; k < to; ++k) {
    const char chunk[2] = {text[k], 0};
    if (error)
      process.NotifyError(chunk);
    else
      process.NotifyOutput(chunk);
  }
}

TEST(VXETProcessTest, AReplyCompletesOnlyWhenItsLastMarkerEndsBothOutputs) {
  const std::string out = "one\n{ready41}\n{ready}\n{ready9999}\n{ready42 }\nx{ready7}\ntwo{ready42}\n";
  const std::string err = "{ready41}\nError: File not found - /a\n{ready42}\n";
  for (bool errorFirst : {true, false}) {
    for (size_t cut = 0; cut <= out.size(); ++cut) {
      SCOPED_TRACE(std::to_string(cut) + (errorFirst ? " error first" : " output first"));
      EtScanDriver driver;
      VXETProcess process(&driver);
      process.ExpectReply({41, 42}, {});
      // All of one output byte by byte, the other split around it.
      const std::string& first = errorFirst ? err : out;
      const std::string& second = errorFirst ? out : err;
      EtScanFeed(process, second, !errorFirst, 0, std::min(cut, second.size()));
      EtScanFeed(process, first, errorFirst, 0, first.size());
      ASSERT_EQ(driver.Complete(), cut >= second.size());
      EtScanFeed(process, second, !errorFirst, std::min(cut, second.size()), second.size());
      ASSERT_TRUE(driver.Complete());
      EXPECT_EQ(driver.ready, 1);
      // Only the request's own markers go; everything else stays as the tool wrote it.
      EXPECT_EQ(plat::ToUtf8(process.Reply()), "one\n{ready}\n{ready9999}\n{ready42 }\nx{ready7}\ntwo");
      EXPECT_EQ(plat::ToUtf8(process.ErrorText()), "Error: File not found - /a\n");
      EXPECT_EQ(driver.forwarded, out);
      EXPECT_EQ(driver.errors, err);
    }
  }
}

TEST(VXETProcessTest, AMarkerInsideTheOutputOrOfAnotherNumberDoesNotEndTheReply) {
  EtScanDriver driver;
  VXETProcess process(&driver);
  process.ExpectReply({42}, {});
  process.NotifyError("{ready42}\n");
  process.NotifyOutput("{ready42}\nmore");
  EXPECT_FALSE(driver.Complete());
  process.NotifyOutput("\n{ready43}\n{ready42} \n");
  EXPECT_FALSE(driver.Complete());
  process.NotifyOutput("{ready42}\n");
  EXPECT_TRUE(driver.Complete());
  EXPECT_EQ(plat::ToUtf8(process.Reply()), "more\n{ready43}\n{ready42} \n");
}

TEST(VXETProcessTest, ThePathsOfTheRequestAreMappedBackInTheReply) {
  EtScanDriver driver;
  VXETProcess process(&driver);
  process.ExpectReply({5}, {{"/t/a&b.jpg", u"C:\\t\\a&b.jpg"}, {"/t/a", u"C:\\t\\a"}});
  process.NotifyOutput("<rdf:Description rdf:about='/t/a&amp;b.jpg'>\n\"SourceFile\": \"/t/a\",\n/t/ab\n{ready5}\n");
  process.NotifyError("{ready5}\n");
  ASSERT_TRUE(driver.Complete());
  EXPECT_EQ(plat::ToUtf8(process.Reply()),
            "<rdf:Description rdf:about='C:\\t\\a&amp;b.jpg'>\n\"SourceFile\": \"C:\\t\\a\",\n/t/ab\n");
}

// Each case: the output and the error text before their marker lines, and
// both as the reply gives them, for the paths of one request.
TEST(VXETProcessTest, EveryWholeOccurrenceOfARequestPathIsMappedBackWhereverItStands) {
  const std::vector<std::pair<std::string, std::u16string>> paths = {
      {"/t/ab", u"C:\\t\\ab"}, {"/t/a", u"C:\\t\\a"}, {"/t/a&b", u"C:\\t\\a&b"},
      // U+012F shares its low byte with "/".
      {"/t/\xC4\xAF", u"C:\\t\\\u012F"}, {"/t", u"C:\\t"}};
  const struct {
    const char* output;
    const char* errors;
    const char* reply;
    const char* errorText;
  } kCases[] = {
      // At the very end of the output, with no character after it.
      {"x /t/a", "", "x C:\\t\\a", ""},
      // A path running into another is no whole path; the second one is.
      {"'/t/a/t/a'", "", "'/t/aC:\\t\\a'", ""},
      {"/t/ab,/t/a,/t/abc\t/t/a\"", "", "C:\\t\\ab,C:\\t\\a,/t/abc\tC:\\t\\a\"", ""},
      // A folder path where it ends, not inside the paths of its files.
      {"<d>/t</d> /t/ab<", "", "<d>C:\\t</d> C:\\t\\ab<", ""},
      // Escaped in XML in the output, as written in the error text.
      {"about='/t/a&amp;b'", "Warning: x - /t/a&b\n", "about='C:\\t\\a&amp;b'", "Warning: x - C:\\t\\a&b\n"},
      {"'/t/\xC4\xAF' /t/\xC4\xAFx '/t//'", "", "'C:\\t\\\xC4\xAF' /t/\xC4\xAFx '/t//'", ""},
      {"nothing here", "/t/a", "nothing here", "C:\\t\\a"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    EtScanDriver driver;
    VXETProcess process(&driver);
    process.ExpectReply({5}, paths);
    process.NotifyOutput((std::string(c.output) + "{ready5}\n").c_str());
    process.NotifyError((std::string(c.errors) + "{ready5}\n").c_str());
    ASSERT_TRUE(driver.Complete());
    EXPECT_EQ(plat::ToUtf8(process.Reply()), c.reply);
    EXPECT_EQ(plat::ToUtf8(process.ErrorText()), c.errorText);
  }
}

// A long reply naming many paths of one folder, each several times.
TEST(VXETProcessTest, ALongReplyOfManyFilesHasEachOfTheirPathsMappedBack) {
  std::vector<std::pair<std::string, std::u16string>> paths = {{"/tmp/o/tree", u"Z:\\tree"}};
  std::string output, reply;
  for (int i = 0; i < 60; ++i) {
    const std::string n = std::to_string(i);
    paths.push_back({"/tmp/o/tree/file" + n + ".jpg", u"Z:\\tree\\file" + plat::FromUtf8(n) + u".jpg"});
    paths.push_back({"/tmp/rkt" + n + ".xmp", u"Z:\\temp\\rkt" + plat::FromUtf8(n) + u".xmp"});
  }
  for (int round = 0; round < 3; ++round)
    for (int i = 59; i >= 0; --i) {
      const std::string n = std::to_string(i);
      output += "<rdf:Description rdf:about='/tmp/o/tree/file" + n + ".jpg'>\n <File:Directory>/tmp/o/tree"
                "</File:Directory>\n <et:val>/tmp/o/tree/file" + n + ".jpgx</et:val>\n</rdf:Description>\n"
                "<rdf:Description rdf:about='/tmp/rkt" + n + ".xmp'/>\n";
      reply += "<rdf:Description rdf:about='Z:\\tree\\file" + n + ".jpg'>\n <File:Directory>Z:\\tree"
               "</File:Directory>\n <et:val>/tmp/o/tree/file" + n + ".jpgx</et:val>\n</rdf:Description>\n"
               "<rdf:Description rdf:about='Z:\\temp\\rkt" + n + ".xmp'/>\n";
    }
  EtScanDriver driver;
  VXETProcess process(&driver);
  process.ExpectReply({5}, paths);
  process.NotifyOutput((output + "{ready5}\n").c_str());
  process.NotifyError("{ready5}\n");
  ASSERT_TRUE(driver.Complete());
  EXPECT_EQ(plat::ToUtf8(process.Reply()), reply);
}

}  // namespace
