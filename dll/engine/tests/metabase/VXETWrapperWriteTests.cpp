// Writing with the real tool into JPEGs the tests make, read back by the
// tool itself as an independent witness: where the XMP goes (sidecar or
// file), the copy of XMP into EXIF, IPTC and GPS, formats that cannot take
// IPTC, read-only files, refused names, and the tool's per-file messages.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/tests/support/ETToolFixture.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "engine/metabase/VXETWrapper.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using WriteTestWriter = VXETWrapper::Writer;
using WriteTestSOptions = SVXPIMetadataInfo::SOptions;

constexpr ULONG kWriteTestSync = VXETWrapper::eWriteInPlace | VXETWrapper::eWriteIgnoreMinor |
                                 VXETWrapper::eWriteSyncIPTC | VXETWrapper::eWriteSyncEXIF | VXETWrapper::eWriteSyncGPS;

WriteTestSOptions WriteTestOptions(DWORD xmp, DWORD iptc) {
  WriteTestSOptions options;
  options.XMP = xmp;
  options.IPTC = iptc;
  options.EXIF = 0xB;
  options.User = SVXPIMetadataInfo::UFAllowCreateIPTCEXIF;
  return options;
}

// One tag's value as the tool gives it, list items one a line.
std::string WriteTestRead(const std::u16string& file, const std::string& tag) {
  return testsupport::ToolOutput({"exiftool", "-b", "-" + tag, plat::ToPosixPath(file).value_or("")});
}

size_t WriteTestCount(const std::u16string& text, const std::u16string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A JPEG's coded image: from its start-of-scan marker to the end, which
// every metadata segment comes before.
std::string WriteTestScanData(const std::string& posix) {
  std::ifstream in(posix, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = 2;
  while (at + 4 <= bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
    if (static_cast<unsigned char>(bytes[at + 1]) == 0xDA) return bytes.substr(at);
    at += 2 + ((static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]));
  }
  return {};
}

class ETWrite : public ::testing::Test {
 protected:
  void SetUp() override { store_ = &db_.Create(); }
  CRKEngine5& Engine() { return db_.Engine(); }
  void Options(DWORD xmp, DWORD iptc) { Engine().SetMDOptionsForTesting({{u".JPG", WriteTestOptions(xmp, iptc)}}); }
  bool Write(const std::u16string& file, WriteTestWriter& writer, ULONG flags = kWriteTestSync) {
    VXETWrapper::SFileNamePair pair;
    pair.strFileName = file;
    pair.strWBFileName = file.substr(0, file.size() - 4) + u".xmp";
    return driver_.Write(store_, pair, writer, results_, flags, &request_);
  }

  metabasetest::StoreDatabase db_;
  VXMetabase* store_ = nullptr;
  testsupport::TestFolder folder_;
  VXETWrapper driver_{nullptr, ettest::ToolPath().c_str()};
  VXETWrapper::CResultMap results_;
  std::u16string request_;
};

// Values that a careless writer changes on the way.
const char16_t kWriteTestCaption[] = u"Line one\r\nLine \"two\"\nA&amp;B &#xA;x \u00dcml\u00e4ut \u2600 $HOME @x";
const char kWriteTestCaptionUtf8[] = "Line one\r\nLine \"two\"\nA&amp;B &#xA;x \xc3\x9cml\xc3\xa4ut \xe2\x98\x80 $HOME @x";

TEST_F(ETWrite, XmpAndExifIntoAJpegThatTakesXmpEveryValueExact) {
  Options(0xB, 0xB);
  const std::u16string file = ettest::MakeJpeg(folder_, "a.jpg");
  WriteTestWriter writer(&driver_, 0);
  writer.SetSep(u"");
  writer.Set(u"XMP-dc:Description", kWriteTestCaption, u"x-default");
  writer.Set(u"XMP-dc:Title", u" leading blank", u"x-default");
  writer.Set(u"XMP-dc:Title", u"Titel", u"de");
  writer.AddListItem(u"XMP-dc:Subject", u"sea, sand", nullptr, true);
  writer.AddListItem(u"XMP-dc:Subject", u"R&D", nullptr, true);
  writer.Set(u"XMP-xmp:Rating", u"3", nullptr);
  const WriteTestWriter::STimeZone zone(1, 0, true, false);
  writer.SetDateTime(u"XMP-exif:DateTimeOriginal", COleDateTime(2024, 3, 9, 14, 5, 7), 25, &zone);
  writer.SetGPSCoordinates({48.5, u"N", 11.25, u"E", -5.0});
  writer.Set(u"EXIF:Make", u"Maker", nullptr);
  // The copy clears the native GPS tags first: GPS stays out of it here.
  ASSERT_TRUE(Write(file, writer, kWriteTestSync & ~VXETWrapper::eWriteSyncGPS)) << plat::ToUtf8(driver_.ErrorOutput());
  // One command for the file, one copying its XMP into EXIF and IPTC.
  EXPECT_EQ(WriteTestCount(request_, u"-execute\r\n"), 2u) << plat::ToUtf8(request_);
  EXPECT_NE(request_.find(u"xmp2iptc.args"), std::u16string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder_.Posix("a.xmp")));
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_NE(results_.begin()->second.nKind, VXETWrapper::SResult::eError);

  EXPECT_EQ(WriteTestRead(file, "XMP-dc:Description"), kWriteTestCaptionUtf8);
  EXPECT_EQ(WriteTestRead(file, "XMP-dc:Title"), " leading blank");
  EXPECT_EQ(WriteTestRead(file, "XMP-dc:Title-de"), "Titel");
  EXPECT_EQ(WriteTestRead(file, "XMP-dc:Subject"), "sea, sand\nR&D");
  EXPECT_EQ(WriteTestRead(file, "XMP-xmp:Rating"), "3");
  EXPECT_EQ(WriteTestRead(file, "XMP-exif:DateTimeOriginal"), "2024:03:09 14:05:07.25+01:00");
  EXPECT_EQ(WriteTestRead(file, "EXIF:Make"), "Maker");
  // Raw values: 1 is below sea level.
  EXPECT_EQ(WriteTestRead(file, "GPS:GPSAltitudeRef"), "1");
  EXPECT_EQ(WriteTestRead(file, "GPS:GPSAltitude"), "5");
  EXPECT_EQ(WriteTestRead(file, "GPS:GPSLatitude"), "48.5");
  // The copies of the XMP values.
  EXPECT_EQ(WriteTestRead(file, "IPTC:Caption-Abstract"), kWriteTestCaptionUtf8);
  EXPECT_EQ(WriteTestRead(file, "IPTC:Keywords"), "sea, sand\nR&D");
  EXPECT_EQ(WriteTestRead(file, "EXIF:ImageDescription"), kWriteTestCaptionUtf8);
}

TEST_F(ETWrite, XmpOnlyGoesIntoASidecarMadeFirstThenIntoTheFile) {
  // The format cannot take XMP itself.
  Options(0x1, 0xB);
  const std::u16string file = ettest::MakeJpeg(folder_, "b.jpg");
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-EXIF:Make=Maker", folder_.Posix("b.jpg")});
  WriteTestWriter writer(&driver_, 0);
  writer.Set(u"XMP-dc:Description", u"From the sidecar", u"x-default");
  writer.AddListItem(u"XMP-dc:Subject", u"k1", nullptr, true);
  ASSERT_TRUE(Write(file, writer, kWriteTestSync | VXETWrapper::eWriteEXIFToXMP)) << plat::ToUtf8(driver_.ErrorOutput());
  const std::u16string sidecar = folder_.Win(u"b.xmp");
  ASSERT_TRUE(std::filesystem::exists(folder_.Posix("b.xmp")));
  // The sidecar was made from the file first: it carries the file's EXIF as XMP.
  EXPECT_EQ(WriteTestRead(sidecar, "XMP-tiff:Make"), "Maker");
  EXPECT_EQ(WriteTestRead(sidecar, "XMP-dc:Description"), "From the sidecar");
  EXPECT_EQ(WriteTestRead(sidecar, "XMP-dc:Subject"), "k1");
  // The file got no XMP, but the copies from the sidecar.
  EXPECT_EQ(WriteTestRead(file, "XMP-dc:Description"), "");
  EXPECT_EQ(WriteTestRead(file, "IPTC:Caption-Abstract"), "From the sidecar");
  EXPECT_EQ(WriteTestRead(file, "EXIF:ImageDescription"), "From the sidecar");
  EXPECT_EQ(WriteTestRead(file, "IPTC:Keywords"), "k1");
  EXPECT_EQ(WriteTestRead(file, "EXIF:Make"), "Maker");
  // Sidecar command, then the copy from the sidecar into the file.
  EXPECT_EQ(WriteTestCount(request_, u"-execute\r\n"), 2u) << plat::ToUtf8(request_);
  const size_t copy = request_.find(u"-tagsfromfile\r\n" + sidecar);
  EXPECT_NE(copy, std::u16string::npos);
  EXPECT_LT(request_.find(sidecar + u"\r\n-execute"), copy);

  // A read-only file gets no copy; its sidecar is still written.
  ASSERT_EQ(::chmod(folder_.Posix("b.jpg").c_str(), 0444), 0);
  writer.Reset();
  writer.Set(u"XMP-dc:Description", u"Second", u"x-default");
  EXPECT_TRUE(Write(file, writer)) << plat::ToUtf8(driver_.ErrorOutput());
  EXPECT_EQ(WriteTestCount(request_, u"-execute\r\n"), 1u) << plat::ToUtf8(request_);
  EXPECT_EQ(request_.find(u"xmp2"), std::u16string::npos);
  EXPECT_EQ(WriteTestRead(sidecar, "XMP-dc:Description"), "Second");
  EXPECT_EQ(WriteTestRead(file, "IPTC:Caption-Abstract"), "From the sidecar");
}

TEST_F(ETWrite, IptcCommandsLeaveForAFormatWithoutIptcTheXmpCoreStays) {
  Options(0xB, 0x1);
  const std::u16string file = ettest::MakeJpeg(folder_, "c.jpg");
  WriteTestWriter writer(&driver_, 0);
  writer.Set(u"IPTC:ObjectName", u"native", nullptr);
  writer.AddListItem(u"IPTC:Keywords", u"native", nullptr, true);
  writer.Set(u"XMP-dc:Title", u"core", u"x-default");
  writer.Set(u"XMP-iptcCore:Location", u"Harbour", nullptr);
  ASSERT_TRUE(Write(file, writer)) << plat::ToUtf8(driver_.ErrorOutput());
  EXPECT_EQ(request_.find(u"-IPTC:"), std::u16string::npos) << plat::ToUtf8(request_);
  EXPECT_EQ(request_.find(u"xmp2iptc"), std::u16string::npos);
  EXPECT_EQ(WriteTestRead(file, "XMP-dc:Title"), "core");
  EXPECT_EQ(WriteTestRead(file, "XMP-iptcCore:Location"), "Harbour");
  EXPECT_EQ(WriteTestRead(file, "IPTC:ObjectName"), "");
  EXPECT_EQ(WriteTestRead(file, "IPTC:Keywords"), "");
}

TEST_F(ETWrite, RefusedNamesFailTheFileButTheOtherCommandsAreWritten) {
  Options(0xB, 0xB);
  const std::u16string file = ettest::MakeJpeg(folder_, "d.jpg");
  folder_.Write("secret.txt", "secret");
  WriteTestWriter writer(&driver_, 0);
  writer.Set(u"XMP-dc:Title", u"kept", u"x-default");
  writer.Set((u"XMP-dc:Rights<=" + folder_.Win(u"secret.txt")).c_str(), u"x", nullptr);
  writer.Set(u"XMP-dc:Description", u"x", u"en<=/etc/hostname");
  EXPECT_FALSE(Write(file, writer, VXETWrapper::eWriteInPlace));
  EXPECT_EQ(request_.find(u"<"), std::u16string::npos);
  ASSERT_EQ(results_.count(file), 1u);
  EXPECT_EQ(results_.at(file).nKind, VXETWrapper::SResult::eError);
  EXPECT_NE(results_.at(file).strMessage.find(u"refused"), std::u16string::npos);
  EXPECT_EQ(WriteTestRead(file, "XMP-dc:Title"), "kept");
  EXPECT_EQ(WriteTestRead(file, "XMP-dc:Rights"), "");
  EXPECT_EQ(WriteTestRead(file, "XMP-dc:Description"), "");

  // An empty writer: nothing sent, the file reported clean.
  writer.Reset();
  results_.clear();
  EXPECT_TRUE(Write(file, writer));
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_.at(file).nKind, VXETWrapper::SResult::eNone);
}

TEST_F(ETWrite, TheToolsMessagesBecomeTheFilesResults) {
  Engine().SetMDOptionsForTesting({{u".JPG", WriteTestOptions(0xB, 0xB)}, {u".TXT", WriteTestOptions(0xB, 0xB)}});
  const std::u16string missing = folder_.Win(u"missing.jpg");
  WriteTestWriter writer(&driver_, 0);
  writer.Set(u"EXIF:Artist", u"Ann", nullptr);
  EXPECT_FALSE(Write(missing, writer, VXETWrapper::eWriteInPlace));
  ASSERT_EQ(results_.count(missing), 1u) << plat::ToUtf8(driver_.ErrorOutput());
  EXPECT_EQ(results_.at(missing).strMessage, u"Error: File not found");
  EXPECT_EQ(results_.at(missing).nKind, VXETWrapper::SResult::eError);

  folder_.Write("notes.txt", "plain text\n");
  const std::u16string text = folder_.Win(u"notes.txt");
  writer.Reset();
  writer.Set(u"EXIF:Artist", u"Ann", nullptr);
  EXPECT_FALSE(Write(text, writer, VXETWrapper::eWriteInPlace));
  ASSERT_EQ(results_.count(text), 1u) << plat::ToUtf8(driver_.ErrorOutput());
  EXPECT_EQ(results_.at(text).strMessage, u"Error: Writing of TXT files is not yet supported");
  EXPECT_EQ(results_.size(), 1u);
}

// A tool that died while writing leaves its temporary copy beside the file,
// and the tool refuses to write that file while the copy is there.
TEST_F(ETWrite, ATemporaryOlderThanTheToolGivesWayOneNewerStays) {
  Options(0xB, 0xB);
  struct Case {
    const char* what;
    std::chrono::hours age;
    bool written;
  };
  const Case cases[] = {
      {"left before the tool started", std::chrono::hours(1), true},
      {"newer than the running tool", std::chrono::hours(-1), false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "t" + std::to_string(++n) + ".jpg";
    const std::u16string file = ettest::MakeJpeg(folder_, name);
    const std::string posix = folder_.Posix(name);
    const std::string scan = WriteTestScanData(posix);
    ASSERT_FALSE(scan.empty());
    const std::string temporary = posix + "_exiftool_tmp";
    folder_.Write(name + "_exiftool_tmp", "half a picture");
    std::filesystem::last_write_time(temporary, std::filesystem::file_time_type::clock::now() - c.age);
    if (!c.written) {
      std::u16string reply, errors;
      ASSERT_TRUE(driver_.ProcessRun(u"-ver\r\n-execute9999\r\n", reply, errors, false));
    }
    WriteTestWriter writer(&driver_, 0);
    writer.Set(u"XMP-dc:Title", u"Harbour", u"x-default");
    EXPECT_EQ(Write(file, writer), c.written) << plat::ToUtf8(driver_.ErrorOutput());
    EXPECT_EQ(WriteTestRead(file, "XMP-dc:Title"), c.written ? "Harbour" : "");
    EXPECT_EQ(std::filesystem::exists(temporary), !c.written);
    EXPECT_EQ(WriteTestScanData(posix), scan);
  }
}

TEST_F(ETWrite, CopyRunAndRemove) {
  const std::u16string source = ettest::MakeJpeg(folder_, "src.jpg", "from the source");
  const std::u16string target = ettest::MakeJpeg(folder_, "dst.jpg", "target's own");
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Title=Source", "-EXIF:Artist=Ann",
                           folder_.Posix("src.jpg")});
  EXPECT_TRUE(driver_.Copy(source, target, u"XMP:all", true, false)) << plat::ToUtf8(driver_.ErrorOutput());
  EXPECT_EQ(WriteTestRead(target, "XMP-dc:Title"), "Source");
  EXPECT_EQ(WriteTestRead(target, "Comment"), "target's own");
  EXPECT_EQ(WriteTestRead(target, "EXIF:Artist"), "");

  const std::u16string run = u"-overwrite_original_in_place\r\n-EXIF:Artist=Bob\r\n" + target + u"\r\n-execute9999\r\n";
  EXPECT_TRUE(driver_.Run(run));
  EXPECT_EQ(WriteTestRead(target, "EXIF:Artist"), "Bob");
  EXPECT_EQ(driver_.Args(), run);

  const std::u16string keep = u"-EXIF:Artist";
  EXPECT_TRUE(driver_.Remove(target, &keep)) << plat::ToUtf8(driver_.ErrorOutput());
  EXPECT_EQ(WriteTestRead(target, "XMP-dc:Title"), "");
  EXPECT_EQ(WriteTestRead(target, "EXIF:Artist"), "Bob");
  EXPECT_TRUE(driver_.Remove(target, nullptr));
  EXPECT_EQ(WriteTestRead(target, "EXIF:Artist"), "");
}

}  // namespace
