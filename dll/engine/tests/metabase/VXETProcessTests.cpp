// The tool process's reply scan, fed by hand: output split anywhere, the two
// outputs in either order, markers that are not the request's own.
#include "engine/metabase/VXETProcess.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
