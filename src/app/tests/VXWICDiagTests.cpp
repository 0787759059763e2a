// The codec report over files the test writes through the imaging layer:
// - without a file: the heading and one line per loader of the layer;
// - a JPEG with an EXIF thumbnail, a PNG without previews (its decoder
//   named beside the missing thumbnail and preview) and a file no loader
//   takes, each as its three blocks and its verdict;
// - the report file: UTF-8 with its byte-order mark, the text as built.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "imgsdk/ImagingCodec.h"
#include "src/app/application/VXWICDiag.h"
#include "testsupport/ImagingPictures.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// Checks the codec report of VXWICDiag against text rebuilt here from the imaging layer's own
// loader list, so the expected heading follows the loaders that are present. The helper gives that
// heading; a report without a file must equal it, and a report on a file must begin with it. What
// follows is matched by pattern, because decode times vary from run to run. The last test goes
// through WriteReport and reads the result back as raw bytes, mark first and then text.
std::string WICDiagTestsHeading() {
  std::string text = "WIC Codec Report - for diagnostic purposes.\r\n\r\nList of installed codecs:\r\n";
  for (const plat::img::LoaderInfo& loader : plat::img::GetLoaders())
    text += "\tCodec '" + plat::ToUtf8(loader.name.GetString()) + "' for extensions " +
            plat::ToUtf8(loader.extensions.IsEmpty() ? u"none" : loader.extensions.GetString()) + "\r\n";
  return text;
}

}  // namespace

// The same object builds two reports, and the second must again equal the heading alone, so
// BuildReport may not append to the text of an earlier call. Null and an empty path both mean no
// file.
TEST(VXWICDiag, WithoutAFileTheReportIsTheHeadingAndTheDecoders) {
  VXWICDiag diag;
  EXPECT_EQ(plat::ToUtf8(diag.BuildReport(nullptr).GetString()), WICDiagTestsHeading());
  EXPECT_EQ(plat::ToUtf8(diag.BuildReport(u"").GetString()), WICDiagTestsHeading());
  VXWICDiag::CDecoderList decoders;
  ASSERT_TRUE(VXWICDiag::ListDecoders(decoders));
  ASSERT_FALSE(decoders.empty());
  // Depends on order: the loader whose extensions begin with .JPG must come first in the list.
  EXPECT_EQ(plat::ToUtf8(decoders.front().second.GetString()), ".JPG,.JPEG,.JPE");
}

TEST(VXWICDiag, EachFileGivesItsThreeBlocksAndItsVerdict) {
  testsupport::TestFolder dir;
  ASSERT_TRUE(testsupport::SavePicture(CString(dir.Win(u"camera.jpg").c_str()), plat::img::kFormatJPEG, 320, 240,
                                       160, 120));
  ASSERT_TRUE(testsupport::SavePicture(CString(dir.Win(u"drawing.png").c_str()), plat::img::kFormatPNG, 40, 30));
  // The name claims a JPEG but the content is 300 times the letter n, so a decoder picked by
  // extension alone would fail this case.
  ASSERT_TRUE(testsupport::WriteBytes(dir.Posix("notes.jpg"), std::vector<uint8_t>(300, 'n')));
  // Used where a picture was decoded. A block that failed must say exactly 0x0 and 0 ms, so it
  // needs no number pattern.
  const std::string ms = " pixel in [0-9]+ ms\\.\r\n";
  struct Case {
    const char16_t* file;
    std::vector<bool> read;  // thumbnail, preview, full image
    std::string blocks;      // a pattern of the three blocks and what follows
  };
  // The wording after the error code is left open, but it may hold no closing parenthesis, since
  // the pattern stops at the first one.
  const std::string none = "CreateDecoderFromStream failed \\(88982F50 [^)]+\\)\\.";
  const Case cases[] = {
      {u"camera.jpg", {true, true, true},
       "\tThumbnail: Codec 'JPEG \\(jpegload\\)'\r\n\t\t\\(\\) 160x120" + ms +
           "\tPreview: Codec 'JPEG \\(jpegload\\)'\r\n\t\t\\(\\) 160x120" + ms +
           "\tFull resolution: Codec 'JPEG \\(jpegload\\)'\r\n\t\t\\(\\) 320x240" + ms +
           "\r\nRESULT: A codec for this file format is installed and it looks like it fully supports the format\\."},
      {u"drawing.png", {false, false, true},
       "\tThumbnail: Codec 'PNG \\(pngload\\)'\r\n\t\t\\(GetThumbnail failed \\(88982F44 [^)]+\\)\\.\\) 0x0 pixel in 0 ms\\.\r\n"
       "\tPreview: Codec 'PNG \\(pngload\\)'\r\n\t\t\\(GetPreview failed \\(88982F81 [^)]+\\)\\.\\) 0x0 pixel in 0 ms\\.\r\n"
       "\tFull resolution: Codec 'PNG \\(pngload\\)'\r\n\t\t\\(\\) 40x30" + ms},
      {u"notes.jpg", {false, false, false},
       "\tThumbnail: Codec ''\r\n\t\t\\(" + none + "\\) 0x0 pixel in 0 ms\\.\r\n"
       "\tPreview: Codec ''\r\n\t\t\\(" + none + "\\) 0x0 pixel in 0 ms\\.\r\n"
       "\tFull resolution: Codec ''\r\n\t\t\\(" + none + "\\) 0x0 pixel in 0 ms\\.\r\n"
       "\r\nRESULT: It looks like no WIC codec is installed which can handle this file\\."},
  };
  for (const Case& c : cases) {
    const std::u16string path = dir.Win(c.file);
    SCOPED_TRACE(plat::ToUtf8(path));
    // A new object for each file, so the three flags compared below cannot be left over from the
    // file before.
    VXWICDiag diag;
    const std::string report = plat::ToUtf8(diag.BuildReport(path.c_str()).GetString());
    const std::string head = WICDiagTestsHeading() + "\r\n\r\nTesting file '" + plat::ToUtf8(path) + "'\r\n";
    // Fatal on purpose: the next line cuts the report at the heading's length, and substr throws
    // when the report is shorter than that.
    ASSERT_EQ(report.substr(0, head.size()), head);
    const std::string blocks = report.substr(head.size());
    // The whole rest must match, so drawing.png also proves that no RESULT line follows when just
    // the full image could be read.
    EXPECT_TRUE(std::regex_match(blocks, std::regex(c.blocks))) << blocks;
    EXPECT_EQ((std::vector<bool>{diag.m_bThumbnail, diag.m_bPreview, diag.m_bFull}), c.read);
  }
}

TEST(VXWICDiag, TheReportFileIsUtf8WithItsMark) {
  testsupport::TestFolder dir;
  ASSERT_TRUE(testsupport::SavePicture(CString(dir.Win(u"drawing.png").c_str()), plat::img::kFormatPNG, 40, 30));
  VXWICDiag diag;
  const CString report(dir.Win(VXWICDiag::kReportName).c_str());
  diag.WriteReport(report, dir.Win(u"drawing.png").c_str());
  // The name is spelled out here instead of taken from kReportName, so changing the constant fails
  // the test. Binary mode keeps the bytes as written.
  std::ifstream in(dir.Posix("Orvida_WICDiag.txt"), std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The iterators below step three bytes in, which needs at least that many.
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3)), (std::vector<uint8_t>{0xEF, 0xBB, 0xBF}));
  const std::string text(bytes.begin() + 3, bytes.end());
  EXPECT_NE(text.find("Testing file '" + plat::ToUtf8(dir.Win(u"drawing.png")) + "'\r\n"), std::string::npos);
  EXPECT_NE(text.find("\tFull resolution: Codec 'PNG (pngload)'\r\n\t\t() 40x30 pixel in "), std::string::npos);
}
