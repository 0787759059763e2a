// Source files as the engine reads them: UTF-8 with or without its
// byte-order mark, UTF-16 of either byte order with its mark, CR LF or LF;
// a file that is not there is error 53 and runs nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "support/ScriptRun.h"
#include "testsupport/TestFolder.h"

namespace {

// Writes one script to disk in four encodings and two line ends and expects the same result from
// each, then tries a file that doesn't exist. SourceFileBytes makes the raw bytes, the test saves
// them in a temporary folder, and a new engine with a recording host runs the file by its Windows
// path.
std::string SourceFileBytes(const std::u16string& text, const std::string& encoding) {
  std::string out;
  if (encoding == "utf-8" || encoding == "utf-8-bom") {
    if (encoding == "utf-8-bom") out = "\xEF\xBB\xBF";
    return out + scripttest::Utf8(text);
  }
  const bool little = encoding == "utf-16le";
  out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t c : text) {
    // Whole 16-bit units are split, so a surrogate pair would keep its order in either form.
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += little ? lo : hi;
    out += little ? hi : lo;
  }
  return out;
}

TEST(SourceFiles, EveryEncodingAndLineEndReadsTheSame) {
  struct Case {
    const char* encoding;
    const char16_t* lineEnd;
  };
  const Case cases[] = {{"utf-8", u"\n"}, {"utf-8-bom", u"\r\n"}, {"utf-16le", u"\r\n"}, {"utf-16be", u"\n"}};
  testsupport::TestFolder folder;
  for (const Case& c : cases) {
    const std::u16string end = c.lineEnd;
    // Len must give 2 for these two characters, though they take five bytes in UTF-8.
    const std::u16string text =
        u"Sub Main" + end + u"  Debug.Print \"Gr\u00FC\u00DFe \" & Len(\"\u00FC\u20AC\")" + end + u"End Sub" + end;
    const std::string name = std::string(c.encoding) + ".bas";
    // Binary mode keeps the line ends as given, and the temporary stream closes at the end of this
    // statement, before RunFile opens the file.
    std::ofstream(folder.Posix(name), std::ios::binary) << SourceFileBytes(text, c.encoding);
    scripttest::RecordingHost host;
    plat::script::Engine engine(&host);
    EXPECT_EQ(engine.RunFile(CString(folder.Win(std::u16string(name.begin(), name.end())))), S_OK) << c.encoding;
    EXPECT_EQ(scripttest::Utf8(host.output), "Gr\u00FC\u00DFe 2\r\n") << c.encoding;
    EXPECT_TRUE(host.errors.empty()) << c.encoding;
  }
}

TEST(SourceFiles, AMissingFileIsErrorFiftyThreeAndRunsNothing) {
  testsupport::TestFolder folder;
  scripttest::RecordingHost host;
  plat::script::Engine engine(&host);
  EXPECT_EQ(engine.RunFile(CString(folder.Win(u"none.bas"))), E_FAIL);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, 53);
  // The message names the Posix path, although RunFile was given the Windows one.
  EXPECT_EQ(scripttest::Utf8(host.errors[0].text.str()), "File not found: '" + folder.Posix("none.bas") + "'");
  EXPECT_TRUE(host.events.empty());
}

}  // namespace
