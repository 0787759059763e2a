// The core worker's loads: a file of which it keeps no cache image is
// decoded into the thumbnail's box, and its thumbnail matches the one made
// from the full-size decode within resampling noise; a file it cannot read
// is marked, said once, and read again only once it changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dll/engine/tests/support/ETToolFixture.h"
#include "dll/engine/tests/support/ScanTestSupport.h"
#include "base/VXBlob.h"
#include "engine/catalog/RKThumb.h"
#include "imaging/VXPIP.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogFile.h"
#include "testsupport/RawPictures.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace {

using UQCTQueue = CRKEngineUpdateQueue;

constexpr int kUQCTWidth = 1600, kUQCTHeight = 1200;

class RKEngineUpdateQueueCoreLoads : public scantest::ScanFixture {
 protected:
  RKEngineUpdateQueueCoreLoads() {
    moreFormats_ = vxpimgrtest::Format("TIFF", 4, "", ".TIF") + vxpimgrtest::Format("DNG", 5, "", ".DNG");
  }
  void SetUp() override {
    ScanFixture::SetUp();
    if (HasFatalFailure()) return;
    RestartQueueWithTheRealTool();
  }

  // What vips made of the arguments; false (with its output) when it failed.
  static ::testing::AssertionResult Vips(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "vips");
    const std::string out = testsupport::ToolOutput(arguments);
    if (out.find("error") != std::string::npos || out.find("vips:") != std::string::npos)
      return ::testing::AssertionFailure() << out;
    return ::testing::AssertionSuccess();
  }

  bool QueueIdle() { return QueueRows().empty(); }
};

struct UQCTPicture {
  const char* name;
  bool boxed;  // decoded into the thumbnail's box: no cache image is kept of it
  int width, height;  // decoded whole, upright
};

// The channels' mean absolute difference and the PSNR of two pictures of one size.
struct UQCTDifference {
  double mean[3] = {0, 0, 0};
  double psnr = 0;
};

UQCTDifference UQCTCompare(const VXPIP& a, const VXPIP& b) {
  UQCTDifference d;
  double squares = 0;
  const double pixels = double(a.Width()) * a.Height();
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      COLORREF p = COLORREF(0), q = COLORREF(0);
      EXPECT_TRUE(a.GetPixelColor(CPoint(x, y), p) && b.GetPixelColor(CPoint(x, y), q));
      for (int c = 0; c < 3; ++c) {
        const int u = (ULONG(p) >> (8 * c)) & 0xFF, v = (ULONG(q) >> (8 * c)) & 0xFF;
        d.mean[c] += std::abs(u - v) / pixels;
        squares += double(u - v) * (u - v);
      }
    }
  const double mse = squares / (3 * pixels);
  d.psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
  return d;
}

TEST_F(RKEngineUpdateQueueCoreLoads, AJpegWithoutCacheImageIsDecodedIntoTheBoxAndItsThumbnailMatchesTheFullDecode) {
  // A photograph's mix of smooth areas, edges and fine detail.
  const std::string w = std::to_string(kUQCTWidth), h = std::to_string(kUQCTHeight);
  const std::string xy = dir_.Posix("xy.v"), ramp = dir_.Posix("ramp.v"), noise = dir_.Posix("noise.v"),
                    base = dir_.Posix("base.v"), rgb = dir_.Posix("rgb.v"), sines = dir_.Posix("sines.v");
  ASSERT_TRUE(Vips({"xyz", xy, w, h}));
  ASSERT_TRUE(Vips({"linear", xy, ramp, "0.1 0.15", "20 10"}));
  ASSERT_TRUE(Vips({"gaussnoise", noise, w, h, "--sigma", "10", "--mean", "110"}));
  ASSERT_TRUE(Vips({"bandjoin", ramp + " " + noise, base + "[]"}));
  ASSERT_TRUE(Vips({"cast", base, rgb, "uchar"}));
  std::filesystem::create_directories(Posix(""));
  ASSERT_TRUE(Vips({"copy", rgb, Posix("plain.jpg") + "[Q=90]"}));
  ASSERT_TRUE(Vips({"copy", rgb, Posix("turned.jpg") + "[Q=90]"}));
  testsupport::ToolOutput({ettest::ToolPosix(), "-q", "-n", "-overwrite_original", "-Orientation=6",
                           Posix("turned.jpg")});
  ASSERT_TRUE(Vips({"copy", rgb, Posix("progressive.jpg") + "[Q=90,interlace]"}));
  ASSERT_TRUE(Vips({"icc_export", rgb, Posix("cmyk.jpg") + "[Q=90]", "--output-profile", "cmyk"}));
  ASSERT_TRUE(Vips({"copy", rgb, Posix("plain.png")}));
  ASSERT_TRUE(Vips({"copy", rgb, Posix("plain.tif")}));
  // A camera's RAW file with its preview: its own rendering, at full size.
  const std::vector<unsigned char> sensor = testsupport::RawTestDng(640, 480);
  std::ofstream(dir_.Posix("sensor.dng"), std::ios::binary)
      .write(reinterpret_cast<const char*>(sensor.data()), std::streamsize(sensor.size()));
  VXPIP rendering;
  ASSERT_TRUE(rendering.Load(CString(dir_.Win(u"sensor.dng").c_str())));
  VXBlob preview;
  ASSERT_TRUE(rendering.SaveToMemory(preview, VXPIP::eFormatJPG, 24, 90, 0.1, true));
  const std::vector<unsigned char> dng =
      testsupport::RawTestDng(640, 480, 0, 0, std::vector<unsigned char>(preview.Buffer(), preview.Buffer() + preview.Size()),
                              640, 480);
  std::ofstream(Posix("camera.dng"), std::ios::binary)
      .write(reinterpret_cast<const char*>(dng.data()), std::streamsize(dng.size()));
  const UQCTPicture pictures[] = {
      {"plain.jpg", true, kUQCTWidth, kUQCTHeight},  {"turned.jpg", true, kUQCTHeight, kUQCTWidth},
      {"progressive.jpg", true, kUQCTWidth, kUQCTHeight}, {"cmyk.jpg", true, kUQCTWidth, kUQCTHeight},
      {"plain.png", false, kUQCTWidth, kUQCTHeight}, {"plain.tif", false, kUQCTWidth, kUQCTHeight},
      {"camera.dng", false, 640, 480}};

  // As a scan queues them, with cache images on request, and JPEG files
  // shown from their own data (option 690): none is kept of a JPEG.
  ASSERT_EQ(Engine().VXPGetProperty(690)->GetInt(), 1);
  ASSERT_EQ(Scan({u""}), 10001u);
  Engine().StartBackgroundQueues();
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();
  std::vector<UINT> ids;
  std::vector<CRKThumb> boxed;
  std::vector<CRKCatFile5> boxedRecords;
  for (const UQCTPicture& picture : pictures) {
    const UINT id = FileId(plat::FromUtf8(picture.name));
    ASSERT_NE(id, 0u) << picture.name;
    ids.push_back(id);
    boxed.emplace_back(id);
    ASSERT_EQ(Engine().GetThumb(id, boxed.back()), 10001u) << picture.name << LogText();
    boxedRecords.push_back(Record(id));
  }
  const std::string boxedLog = LogText();

  // Every file again, with cache images of JPEG files too: each decoded whole.
  Engine().VXPGetProperty(690)->SetInt(0);
  ASSERT_EQ(Engine().UpdateQueue().AddEntries(ids, UQCTQueue::eCore, 0x0F, 0), 10001u);
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();
  const std::string fullLog = LogText().substr(boxedLog.size());

  for (size_t i = 0; i < std::size(pictures); ++i) {
    const UQCTPicture& picture = pictures[i];
    SCOPED_TRACE(picture.name);
    CRKThumb full(ids[i]);
    ASSERT_EQ(Engine().GetThumb(ids[i], full), 10001u);
    // The decode the worker asked for, in its log: the box's, or the file's own size.
    const std::string wholeLoad = std::string(picture.name) + " with " + std::to_string(picture.width) + " x " +
                                  std::to_string(picture.height) + " ";
    EXPECT_EQ(boxedLog.find(wholeLoad) == std::string::npos, picture.boxed) << boxedLog;
    EXPECT_NE(fullLog.find(wholeLoad), std::string::npos) << fullLog;

    // The record takes the file's own size and depth either way.
    const CRKCatFile5 record = Record(ids[i]);
    EXPECT_EQ(boxedRecords[i].Properties().Width, record.Properties().Width);
    EXPECT_EQ(boxedRecords[i].Properties().Height, record.Properties().Height);
    EXPECT_EQ(boxedRecords[i].Properties().Bpp, record.Properties().Bpp);
    EXPECT_EQ(std::max(record.Properties().Width, record.Properties().Height), UINT(std::max(picture.width, picture.height)));

    // The same thumbnail: its size, orientation and stored form; its pixels
    // within resampling noise.
    EXPECT_EQ(boxed[i].Width(), full.Width());
    EXPECT_EQ(boxed[i].Height(), full.Height());
    EXPECT_EQ(boxed[i].Format(), full.Format());
    EXPECT_EQ(boxed[i].Format(), CRKThumb::eFormatJPEG);
    const bool turned = picture.name == std::string("turned.jpg");
    EXPECT_EQ(full.Width() < full.Height(), turned) << "upright as the orientation says";
    VXPIP a, b;
    ASSERT_TRUE(a.LoadData(boxed[i].Data(), boxed[i].DataSize(), 0, 0, 0, VXPIP::eResampleBilinear, "JPG"));
    ASSERT_TRUE(b.LoadData(full.Data(), full.DataSize(), 0, 0, 0, VXPIP::eResampleBilinear, "JPG"));
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    const UQCTDifference d = UQCTCompare(a, b);
    for (double mean : d.mean) EXPECT_LE(mean, 2.0);
    EXPECT_GE(d.psnr, 38.0);
    if (!picture.boxed)
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(boxed[i].Data()), boxed[i].DataSize()),
                std::string(reinterpret_cast<const char*>(full.Data()), full.DataSize()))
          << "decoded whole both times";
    std::printf("%-16s %3d x %3d  mean difference %.3f %.3f %.3f  PSNR %.1f dB\n", picture.name, a.Width(),
                a.Height(), d.mean[0], d.mean[1], d.mean[2], d.psnr);
  }
}

// A truncated and an empty JPEG beside a good one: the update marks both as
// unreadable and says each once, by its POSIX path; an open, a scan or a
// forced update of the unchanged files says nothing more; a file that
// changed is read again.
TEST_F(RKEngineUpdateQueueCoreLoads, UnreadableFilesAreMarkedSaidOnceAndReadAgainOnlyOnceChanged) {
  const std::string& jpeg = scantest::JpegBytes();
  WriteJpeg("good.jpg");
  Write("truncated.jpg", jpeg.substr(0, jpeg.size() / 2));
  Write("empty.jpg", "");
  ASSERT_EQ(Scan({u""}), 10001u);
  Engine().StartBackgroundQueues();
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();
  const UINT good = FileId(u"good.jpg"), truncated = FileId(u"truncated.jpg"), empty = FileId(u"empty.jpg");
  ASSERT_TRUE(good && truncated && empty);
  const auto said = [](const std::string& name) { return "Cannot read '" + name + "': the file has no thumbnail"; };
  const std::string truncatedSaid = said(Posix("truncated.jpg")), emptySaid = said(Posix("empty.jpg"));
  std::string log = LogText();
  EXPECT_EQ(testsupport::LogLinesWith(log, truncatedSaid, true), 1u) << log;
  EXPECT_EQ(testsupport::LogLinesWith(log, emptySaid, true), 1u) << log;
  EXPECT_EQ(testsupport::LogLinesWith(log, "Cannot read '", true), 2u) << log;
  for (const UINT id : {truncated, empty}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Record(id).GetFailed());
    EXPECT_FALSE(Record(id).GetPending());
    EXPECT_TRUE(Engine().IsFileKnownUnreadable(id));
    CRKThumb thumb(id);
    EXPECT_NE(Engine().GetThumb(id, thumb), 10001u);
  }
  EXPECT_FALSE(Record(good).GetFailed());
  EXPECT_FALSE(Engine().IsFileKnownUnreadable(good));

  // Opened again and the folder scanned again: nothing is queued or said.
  Engine().Close(nullptr, 0);
  ASSERT_EQ(Open(false), 10001u);
  RestartQueueWithTheRealTool();
  Engine().StartBackgroundQueues();
  ASSERT_EQ(Scan({u""}), 10001u);
  EXPECT_TRUE(QueueIdle());
  // Updated on request, unchanged: noted, not said.
  ASSERT_EQ(Engine().UpdateQueue().AddEntries({truncated, empty}, UQCTQueue::eCore, 0x0F, 0), 10001u);
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();
  log = LogText();
  EXPECT_EQ(testsupport::LogLinesWith(log, "Cannot read '", true), 2u) << log;
  EXPECT_EQ(testsupport::LogLinesWith(log, "' still cannot be read"), 2u) << log;
  EXPECT_TRUE(Record(truncated).GetFailed() && Record(empty).GetFailed());

  // Changed on disk: the truncated file whole again, the empty one still
  // no picture. Each is read again: one gets its thumbnail, the other is said anew.
  WriteJpeg("truncated.jpg");
  Write("empty.jpg", "no picture");
  SetTime("truncated.jpg", std::chrono::seconds(10));
  SetTime("empty.jpg", std::chrono::seconds(10));
  EXPECT_FALSE(Engine().IsFileKnownUnreadable(truncated));
  EXPECT_FALSE(Engine().IsFileKnownUnreadable(empty));
  ASSERT_EQ(Scan({u""}), 10001u);
  ASSERT_TRUE(testsupport::Eventually([&] { return QueueIdle(); })) << LogText();
  log = LogText();
  EXPECT_EQ(testsupport::LogLinesWith(log, truncatedSaid, true), 1u) << log;
  EXPECT_EQ(testsupport::LogLinesWith(log, emptySaid, true), 2u) << log;
  EXPECT_FALSE(Record(truncated).GetFailed());
  CRKThumb thumb(truncated);
  EXPECT_EQ(Engine().GetThumb(truncated, thumb), 10001u);
  EXPECT_TRUE(Record(empty).GetFailed());
  EXPECT_TRUE(Engine().IsFileKnownUnreadable(empty));
}

}  // namespace
