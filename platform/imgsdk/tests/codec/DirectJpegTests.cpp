// The direct JPEG paths against the codec engine's: every memory load and
// save of a table of pictures runs twice, with the direct paths on and off,
// and must give the same picture (pixels, depth, format, size, resolution,
// metadata) or the same bytes; each case also says whether the direct path
// took it, so a path that silently declines everything fails here too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ImagingTestSession.h"
#include "codec/CodecTestFiles.h"
#include "imgsdk/ImagingCodec.h"
#include "win32/TextConv.h"

using imaging_test::CodecFolder;
using imaging_test::OwnedSession;
using namespace plat::img;

namespace {

// Builds small synthetic pictures in sessions, turns them into JPEG bytes and compares what the
// two code paths make of them. Load cases write a JPEG first, optionally patch its bytes, then
// load it into fresh sessions and compare snapshots; save cases keep one session and compare the
// bytes written. Which path ran is read from counters, as a difference around the calls under
// test, so earlier work does not matter. DirectJpegOffForTesting switches the direct paths off for
// one block only, so the direct run comes first and the block must close before the next case.
std::string DirectJpegTestError(Session session) { return plat::ToUtf8(GetLastErrorText(session).GetString()); }

// A picture with detail in every channel, so that chroma subsampling and
// quantisation show in the bytes: 24 bits, or 8-bit grey.
bool DirectJpegTestPicture(Session session, int width, int height, bool grey) {
  // Rows are packed without padding, one byte per pixel for grey and three for colour, so 97 x 71
  // in colour makes 20661 bytes.
  std::vector<BYTE> samples(size_t(width) * size_t(height) * (grey ? 1 : 3));
  // i * 37 alone would repeat every 256 samples; the XOR with i / 7 shifts the pattern along.
  // Sample 1 is 37, and sample 7 is 259 ^ 1 = 258, which the cast cuts to 2.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = BYTE((i * 37) ^ (i / 7));
  return LoadSamples(session, samples.data(), samples.size(), width, height, grey ? 8 : 24) == 1;
}

// Reads the settings, changes them and writes them back, so the fields not touched here keep the
// session's values. It returns void because ASSERT_EQ leaves with a plain return; a failure ends
// this helper, not the test that called it.
void DirectJpegTestSettings(Session session, int quality, bool fullChroma) {
  SessionSettings settings;
  ASSERT_EQ(GetSettings(session, settings), 1);
  settings.jpegQuality = short(quality);
  // Without fullChroma the two entries stay as the session had them, which the 4:2:0 cases rely
  // on.
  if (fullChroma) settings.chroma[0] = settings.chroma[1] = 1;
  ASSERT_EQ(SetSettings(session, settings), 1);
}

// The load test expects the direct path to decline a file carrying either of these blocks, while
// the save test expects it to take a picture that has both.
const std::vector<BYTE> kDirectJpegTestExif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::string kDirectJpegTestXmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";

// A JFIF segment after SOI: version 1.01, the unit and densities, no thumbnail.
std::vector<BYTE> DirectJpegTestWithJfif(const std::vector<BYTE>& jpeg, int unit, int x, int y) {
  // The length of 16 counts its own two bytes but not the marker, so 18 bytes go in. Densities are
  // stored high byte first: 300 becomes 1, 44.
  const BYTE segment[] = {0xFF, 0xE0, 0, 16,       'J',       'F', 'I',      'F',      0, 1, 1, BYTE(unit),
                          BYTE(x >> 8), BYTE(x), BYTE(y >> 8), BYTE(y), 0, 0};
  // The first two bytes are SOI, and JFIF wants its segment directly behind it. The input must
  // hold at least those two bytes.
  std::vector<BYTE> out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), std::begin(segment), std::end(segment));
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// Everything a load leaves in the session, for comparing two loads.
struct DirectJpegTestLoad {
  // The defaults matter: a failed load leaves the fields after the error untouched, so two
  // failures compare equal when result and text agree.
  int result = 0;
  std::string error;
  PictureInfo info;
  WORD resolutionX = 0, resolutionY = 0;
  std::vector<BYTE> dib;
  std::vector<BYTE> metadata[4];
  int optionalColorSpace = 0;
};

DirectJpegTestLoad DirectJpegTestLoadMemory(const std::vector<BYTE>& bytes) {
  // A new session for each load keeps anything from the direct run out of the engine's run.
  OwnedSession session;
  DirectJpegTestLoad load;
  load.result = LoadMemory(session, bytes.data(), bytes.size(), 0, "JPG", 0, 0, kResampleSmooth);
  load.error = DirectJpegTestError(session);
  if (load.result != 1) return load;
  GetPictureInfo(session, load.info);
  GetResolution(session, load.resolutionX, load.resolutionY);
  GetDIB(session, 0, load.dib);
  // The order here gives the number in a "metadata kind" failure: 0 ICC, 1 EXIF, 2 IPTC, 3 XMP.
  const Metadata kinds[] = {Metadata::ICC, Metadata::EXIF, Metadata::IPTC, Metadata::XMP};
  for (int k = 0; k < 4; ++k) GetMetadata(session, kinds[k], load.metadata[k]);
  load.optionalColorSpace = HasOptionalColorSpace(session);
  return load;
}

void DirectJpegTestExpectSameLoad(const DirectJpegTestLoad& direct, const DirectJpegTestLoad& engine) {
  // When only one load succeeded the remaining fields cannot match, so the comparison stops here
  // with both error texts.
  ASSERT_EQ(direct.result, engine.result) << direct.error << " / " << engine.error;
  EXPECT_EQ(direct.error, engine.error);
  EXPECT_EQ(direct.info.width, engine.info.width);
  EXPECT_EQ(direct.info.height, engine.info.height);
  EXPECT_EQ(direct.info.bitsPerPixel, engine.info.bitsPerPixel);
  EXPECT_EQ(direct.info.originalWidth, engine.info.originalWidth);
  EXPECT_EQ(direct.info.originalHeight, engine.info.originalHeight);
  EXPECT_EQ(direct.info.format, engine.info.format);
  EXPECT_EQ(direct.info.grey, engine.info.grey);
  EXPECT_EQ(direct.resolutionX, engine.resolutionX);
  EXPECT_EQ(direct.resolutionY, engine.resolutionY);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole pixel buffers into the log.
  EXPECT_TRUE(direct.dib == engine.dib) << "the pixels differ";
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(direct.metadata[k] == engine.metadata[k]) << "metadata kind " << k;
  EXPECT_EQ(direct.optionalColorSpace, engine.optionalColorSpace);
}

}  // namespace

TEST(DirectJpeg, MemoryLoadsGiveTheCodecEnginesPictureForEveryFileTheyTake) {
  struct Case {
    const char* name;
    int width, height;
    bool grey, fullChroma, progressive;
    int jfifUnit, jfifX, jfifY;  // unit -1: no JFIF segment
    const char* metadata;        // "", "exif" or "xmp"
    bool damaged;                // half the scan cut away
    bool direct;
  };
  // Rows with direct set to false are as important as the others: they pin what the direct path
  // must hand over to the engine, and the results still have to agree.
  const Case cases[] = {
      {"baseline 4:2:0 without JFIF", 97, 71, false, false, false, -1, 0, 0, "", false, true},
      {"full chroma", 96, 72, false, true, false, -1, 0, 0, "", false, true},
      {"progressive", 97, 71, false, false, true, -1, 0, 0, "", false, true},
      {"grey", 255, 3, true, false, false, -1, 0, 0, "", false, true},
      {"one pixel", 1, 1, false, false, false, -1, 0, 0, "", false, true},
      {"256 x 256, the largest taken", 256, 256, false, false, false, -1, 0, 0, "", false, true},
      {"JFIF in inches", 97, 71, false, false, false, 1, 300, 200, "", false, true},
      {"JFIF in centimetres", 97, 71, false, false, false, 2, 118, 118, "", false, true},
      {"JFIF density of 1 across", 97, 71, false, false, false, 1, 1, 300, "", false, true},
      {"JFIF density of 1 down", 97, 71, false, false, false, 1, 300, 1, "", false, true},
      {"JFIF density of 0", 97, 71, false, false, false, 1, 0, 0, "", false, true},
      {"JFIF aspect ratio 1:1", 97, 71, false, false, false, 0, 1, 1, "", false, true},
      {"JFIF aspect ratio 2:3", 97, 71, false, false, false, 0, 2, 3, "", false, false},
      {"JFIF of an unknown unit", 97, 71, false, false, false, 3, 72, 72, "", false, false},
      {"EXIF", 97, 71, false, false, false, -1, 0, 0, "exif", false, false},
      {"XMP", 97, 71, false, false, false, -1, 0, 0, "xmp", false, false},
      {"damaged scan", 97, 71, false, false, false, -1, 0, 0, "", true, false},
      {"beyond 256 x 256", 300, 300, false, false, false, -1, 0, 0, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedSession source;
    ASSERT_TRUE(DirectJpegTestPicture(source, c.width, c.height, c.grey));
    DirectJpegTestSettings(source, 85, c.fullChroma);
    const std::string metadata = c.metadata;
    if (metadata == "exif") {
      ASSERT_EQ(SetMetadata(source, Metadata::EXIF, kDirectJpegTestExif.data(), kDirectJpegTestExif.size()), 1);
    }
    if (metadata == "xmp") {
      ASSERT_EQ(SetMetadata(source, Metadata::XMP, reinterpret_cast<const BYTE*>(kDirectJpegTestXmp.data()),
                            kDirectJpegTestXmp.size()),
                1);
    }
    std::vector<BYTE> jpeg;
    ASSERT_EQ(SaveMemory(source, c.progressive ? kFormatJPEGProgressive : kFormatJPEG, jpeg), 1)
        << DirectJpegTestError(source);
    if (c.jfifUnit >= 0) jpeg = DirectJpegTestWithJfif(jpeg, c.jfifUnit, c.jfifX, c.jfifY);
    if (c.damaged) {
      // Keeps half the file plus 300 bytes, then closes it with an EOI marker, so the file ends
      // properly but its scan is short. A file of 8000 bytes would become 4302. The saved file
      // must be longer than 600 bytes, or resize would lengthen it instead.
      jpeg.resize(jpeg.size() / 2 + 300);
      jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    }
    const ULONG before = DirectJpegUsesForTesting().decodes;
    const DirectJpegTestLoad direct = DirectJpegTestLoadMemory(jpeg);
    // Exactly one decode is counted when the direct path took the file and none when it declined,
    // so no other load may run between the two readings.
    EXPECT_EQ(DirectJpegUsesForTesting().decodes - before, c.direct ? 1u : 0u);
    DirectJpegTestLoad engine;
    {
      DirectJpegOffForTesting off;
      engine = DirectJpegTestLoadMemory(jpeg);
    }
    // Two loads failing alike would pass the comparison, so an intact file must really load. A
    // damaged one may load or fail, as long as both paths do the same.
    if (!c.damaged) {
      ASSERT_EQ(engine.result, 1) << engine.error;
    }
    DirectJpegTestExpectSameLoad(direct, engine);
  }
}

TEST(DirectJpeg, SavesWriteTheCodecEnginesBytesForEveryPictureTheyTake) {
  struct Case {
    const char* name;
    int width, height;
    bool grey;
    int bits;  // the depth the picture is brought to before the save
    int quality;
    bool fullChroma, progressive;
    WORD resolution;
    bool metadata;  // EXIF and XMP spliced in after SOI
    bool direct;
  };
  // The order of the rows counts. A thread keeps its encoders between saves, so the grey row right
  // after the progressive one, and the later progressive row after baseline ones, check that no
  // settings linger from the save before.
  const Case cases[] = {
      {"4:2:0 at 85", 97, 71, false, 24, 85, false, false, 0, false, true},
      {"full chroma", 96, 72, false, 24, 85, true, false, 0, false, true},
      {"progressive", 33, 17, false, 24, 85, false, true, 0, false, true},
      {"grey after a progressive save", 64, 64, true, 8, 50, true, false, 0, false, true},
      {"grey progressive", 64, 64, true, 8, 50, true, true, 0, false, true},
      {"32 bits with a mask", 40, 30, false, 32, 85, false, false, 0, false, true},
      {"quality 1", 97, 71, false, 24, 1, false, false, 0, false, true},
      {"quality 100", 97, 71, false, 24, 100, false, false, 0, false, true},
      {"300 dpi", 97, 71, false, 24, 85, false, false, 300, false, true},
      {"EXIF and XMP", 97, 71, false, 24, 85, false, false, 0, true, true},
      {"one pixel", 1, 1, false, 24, 85, false, false, 0, false, true},
      {"progressive after baseline saves", 97, 71, false, 24, 90, true, true, 0, false, true},
      {"48 bits", 40, 30, false, 48, 85, false, false, 0, false, false},
      {"beyond 256 x 256", 257, 256, false, 24, 85, false, false, 0, false, false},
  };
  CodecFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedSession session;
    ASSERT_TRUE(DirectJpegTestPicture(session, c.width, c.height, c.grey));
    // Loaded samples already have 8 or 24 bits, so only the 32 and 48 bit rows need raising.
    if (c.bits > 24) {
      ASSERT_EQ(IncreaseDepth(session, c.bits), 1) << DirectJpegTestError(session);
    }
    if (c.bits == 32) {
      // One mask byte per pixel, 1200 for 40 x 30. It is set after the depth is raised, as the
      // picture has no alpha channel before that.
      const std::vector<BYTE> mask(size_t(c.width) * size_t(c.height), 128);
      ASSERT_EQ(SetAlphaMask(session, mask.data(), mask.size()), 1);
    }
    if (c.resolution) {
      ASSERT_EQ(SetResolution(session, c.resolution, c.resolution), 1);
    }
    if (c.metadata) {
      ASSERT_EQ(SetMetadata(session, Metadata::EXIF, kDirectJpegTestExif.data(), kDirectJpegTestExif.size()), 1);
      ASSERT_EQ(SetMetadata(session, Metadata::XMP, reinterpret_cast<const BYTE*>(kDirectJpegTestXmp.data()),
                            kDirectJpegTestXmp.size()),
                1);
    }
    DirectJpegTestSettings(session, c.quality, c.fullChroma);
    const int code = c.progressive ? kFormatJPEGProgressive : kFormatJPEG;
    // Read after the setup, so the difference covers just the memory save and the file save below:
    // 2 when the direct path takes the picture, 0 when it declines.
    const ULONG before = DirectJpegUsesForTesting().encodes;
    std::vector<BYTE> direct, engine;
    ASSERT_EQ(SaveMemory(session, code, direct), 1) << DirectJpegTestError(session);
    ASSERT_EQ(SaveFile(session, folder.Windows("direct.jpg"), code, false), 1) << DirectJpegTestError(session);
    EXPECT_EQ(DirectJpegUsesForTesting().encodes - before, c.direct ? 2u : 0u);
    {
      DirectJpegOffForTesting off;
      // One engine save serves as the reference for both direct results, so the file must hold the
      // same bytes as a memory save.
      ASSERT_EQ(SaveMemory(session, code, engine), 1) << DirectJpegTestError(session);
    }
    EXPECT_TRUE(direct == engine) << direct.size() << " bytes against " << engine.size();
    EXPECT_TRUE(folder.Read("direct.jpg") == engine) << "the file's bytes differ";
  }
}

TEST(DirectJpeg, DirectSavesReportProgressEndingAt100AndHonourAnAbort) {
  struct Record {
    Session session = 0;
    std::vector<short> percents;
    bool abort = false;
  };
  // The lambda captures nothing, so it can be passed as a plain callback function; the record
  // travels through the integer user value and must outlive the save.
  const auto call = [](ULONG_PTR user, short percent) {
    auto* record = reinterpret_cast<Record*>(user);
    record->percents.push_back(percent);
    // AbortLoad stops a save as well when called from its progress callback, as the error text
    // checked below shows.
    if (record->abort) AbortLoad(record->session);
  };
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "aborted" : "whole");
    OwnedSession session;
    ASSERT_TRUE(DirectJpegTestPicture(session, 97, 71, false));
    Record record;
    record.session = session;
    record.abort = abort;
    ASSERT_EQ(SetProgressCallback(session, Phase::Save, call, reinterpret_cast<ULONG_PTR>(&record)), 1);
    const ULONG before = DirectJpegUsesForTesting().encodes;
    std::vector<BYTE> bytes;
    EXPECT_EQ(SaveMemory(session, kFormatJPEG, bytes), abort ? 0 : 1);
    // An aborted save still counts as one direct encode, which shows that the direct path itself
    // honoured the abort.
    EXPECT_EQ(DirectJpegUsesForTesting().encodes - before, 1u);
    // back() on an empty vector is undefined, so the test stops here if no progress was reported.
    ASSERT_FALSE(record.percents.empty());
    if (abort) {
      EXPECT_EQ(DirectJpegTestError(session), "the save was aborted");
      EXPECT_TRUE(bytes.empty());
    } else {
      EXPECT_EQ(record.percents.back(), 100);
      // Equal neighbours are allowed: 0, 50, 50, 100 passes, while a step back fails.
      EXPECT_TRUE(std::is_sorted(record.percents.begin(), record.percents.end()));
    }
  }
}
