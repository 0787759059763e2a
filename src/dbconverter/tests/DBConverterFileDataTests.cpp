// Thumbnails and file transforms of a conversion run: the old thumbnail
// blocks decoded and stored again as JPEG thumbnails of the new files, and
// the old rotations, mirrors and flips as the new files' transform lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/RKThumb.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "imgsdk/ImagingCodec.h"
#include "src/dbconverter/tests/ConverterRunFixture.h"
#include "testsupport/Orvida4DatabaseWriter.h"

using namespace convertertest;
using testsupport::Orvida4Damage;
using testsupport::Orvida4ThumbRecord;
using testsupport::Orvida4TransformRecord;

namespace {

// Encodes the picture in memory and copies the blob's bytes into a vector the test owns. A failed
// save is recorded as a test failure, but the helper still returns what the blob holds, since
// EXPECT does not stop it.
std::vector<BYTE> FileDataEncoded(VXPIP& picture, VXPIP::EFormat format, BYTE bpp) {
  VXBlob blob;
  EXPECT_TRUE(picture.SaveToMemory(blob, format, bpp, 90, 0.1, true));
  return std::vector<BYTE>(blob.Buffer(), blob.Buffer() + blob.Size());
}

// A 24-bit picture of noise, which PNG cannot make much smaller.
bool FileDataNoise(VXPIP& picture, int width, int height) {
  // The cast comes first so that the whole product is computed in size_t; 640 by 600 gives
  // 1,152,000 bytes.
  std::vector<BYTE> samples(size_t(width) * height * 3);
  UINT state = 12345;
  for (BYTE& sample : samples) {
    // Unsigned arithmetic wraps, so the sequence is well defined and, with the fixed seed, the
    // same on every run. The top byte is taken because the low bits of such a generator repeat
    // after very short periods, and a regular pattern would compress well.
    state = state * 1103515245u + 12345u;
    sample = BYTE(state >> 24);
  }
  VXBlob blob;
  blob.Create(UINT(samples.size()), samples.data());
  return picture.SetImage16(blob, width, height, 24);
}

}  // namespace

TEST_F(ConverterRun, ThumbnailBlocksBecomeJpegThumbnailsOfTheConvertedFiles) {
  VXPIP colour;
  ASSERT_TRUE(vxpiptest::MakePattern(colour, 96, 64));
  VXPIP grey;
  ASSERT_TRUE(grey.Create(40, 30, 8, COLORREF(0x808080)));
  VXPIP noise;
  ASSERT_TRUE(FileDataNoise(noise, 640, 600));
  const std::vector<BYTE> large = FileDataEncoded(noise, VXPIP::eFormatPNG, 24);
  // Guards the test's own input: the raw samples take 1,152,000 bytes, so the PNG stays above
  // 1,048,576 only while the noise hardly compresses. A smaller picture would no longer exercise a
  // block of more than 1 MiB.
  ASSERT_GT(large.size(), 1048576u);
  const std::vector<BYTE> junk = {1, 2, 3, 4, 5, 6, 7, 8};
  WriteSource([&](Orvida4DatabaseWriter& w) {
    w.AddFolder(OldFolder(1, u"pics", 0, {}));
    // Adding the id to the digit zero gives one character, so this naming works for ids up to 9
    // only.
    for (UINT id = 1; id <= 6; ++id) w.AddFile(OldFile(id, 1, u"f" + std::u16string(1, u'0' + id) + u".jpg"));
    w.AddSettings({});
    w.AddThumbnail({1, FileDataEncoded(colour, VXPIP::eFormatJPG, 24)});
    w.AddThumbnail({2, FileDataEncoded(grey, VXPIP::eFormatPNG8, 8)});
    w.AddThumbnail({3, large});
    // An empty block leaves file 4 without a thumbnail and, as the exact warning list below shows,
    // without a warning.
    w.AddThumbnail({4, {}});
    w.AddThumbnail({5, junk});
    // A damaged size that claims nearly 4 GiB.
    w.AddThumbnail({6, junk}, Orvida4Damage::eHugeCount);
    // Files 50 and 51 are not in the source, so these two records make up the "2 file(s) not
    // found" warning instead of a decoding failure each.
    w.AddThumbnail({50, junk});
    w.AddThumbnail({51, junk});
  });
  Convert();
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  // The count covers all eight records, including the empty one, the damaged one and the two
  // without a file.
  EXPECT_EQ(m_run->Counts().thumbnails, 8u);
  EXPECT_TRUE(HasLine("-- Converting thumbnails.")) << Protocol();
  EXPECT_TRUE(HasLine("\t8 thumbnails in database.")) << Protocol();
  // FileMap is keyed by the old file id and gives the id in the target, which the warning text
  // uses.
  const UINT junkFile = m_run->FileMap().at(5);
  OpenTarget();
  CRKURI location;
  ASSERT_EQ(m_engine->GetFileURI(junkFile, location), kOk);
  const std::vector<std::string> warnings = Texts(m_run->Warnings());
  // The whole list is compared, so order matters as well: the failures met record by record come
  // first, then the summary of unmapped files, then the offline warning for the six files.
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "Failed to convert thumbnail for file [" + std::to_string(junkFile) + "] '" +
                    plat::ToUtf8(location.WindowsPath()) + "'",
                "Record 6 of table 'b4trkt3' cannot be read and was skipped.",
                "2 file(s) not found in target database while mapping thumbnails.", OfflineWarning(6)}))
      << Protocol();

  struct Expected {
    UINT oldFile;
    int width, height, bpp;  // 0: no thumbnail
  };
  for (const Expected& e : std::vector<Expected>{
           {1, 96, 64, 24}, {2, 40, 30, 8}, {3, 640, 600, 24}, {4, 0, 0, 0}, {5, 0, 0, 0}, {6, 0, 0, 0}}) {
    SCOPED_TRACE(e.oldFile);
    CRKThumb thumb;
    const DWORD found = m_engine->GetThumb(m_run->FileMap().at(e.oldFile), thumb);
    if (e.width == 0) {
      // Either outcome counts as no thumbnail: the lookup fails, or it succeeds with no data.
      EXPECT_TRUE(found != kOk || thumb.DataSize() == 0);
      continue;
    }
    ASSERT_EQ(found, kOk);
    EXPECT_EQ(thumb.Format(), CRKThumb::eFormatJPEG);
    EXPECT_EQ(thumb.Width(), static_cast<UINT>(e.width));
    EXPECT_EQ(thumb.Height(), static_cast<UINT>(e.height));
    // Must stop the test on failure, because the next line reads three bytes from the data
    // pointer.
    ASSERT_GE(thumb.DataSize(), 3u);
    // A JPEG stream starts with the marker FF D8, followed by the FF of the next marker.
    EXPECT_EQ(std::vector<BYTE>(thumb.Data(), thumb.Data() + 3), (std::vector<BYTE>{0xFF, 0xD8, 0xFF}));
    VXPIP decoded;
    ASSERT_TRUE(decoded.LoadData(thumb.Data(), thumb.DataSize(), 0, 0, 0, VXPIP::eResampleSmooth, nullptr));
    EXPECT_EQ(decoded.Width(), e.width);
    // The grey source is expected to stay at 8 bits through the JPEG step and not be widened to
    // 24.
    EXPECT_EQ(decoded.BPP(), e.bpp);
  }
}

// Small thumbnails are decoded and encoded by the JPEG library directly; a
// conversion with that path turned off shows which bytes the codec engine
// would have stored, and both targets must hold the same ones.
TEST_F(ConverterRun, ThumbnailBytesAreTheSameWhicheverJpegPathMadeThem) {
  VXPIP colour, wide, grey;
  ASSERT_TRUE(vxpiptest::MakePattern(colour, 96, 64));
  ASSERT_TRUE(vxpiptest::MakePattern(wide, 200, 150));
  ASSERT_TRUE(vxpiptest::MakePattern(grey, 40, 30));
  ASSERT_TRUE(grey.GrayScale());
  // Four of the six sources are JPEG, one of them progressive and one grey; the decode count
  // checked below rests on that number.
  const std::vector<std::vector<BYTE>> sources = {
      FileDataEncoded(colour, VXPIP::eFormatJPG, 24), FileDataEncoded(colour, VXPIP::eFormatJPGProgressive, 24),
      FileDataEncoded(wide, VXPIP::eFormatJPG, 24),   FileDataEncoded(grey, VXPIP::eFormatJPG8, 8),
      FileDataEncoded(wide, VXPIP::eFormatPNG, 24),   FileDataEncoded(grey, VXPIP::eFormatPNG8, 8)};
  WriteSource([&](Orvida4DatabaseWriter& w) {
    w.AddFolder(OldFolder(1, u"pics", 0, {}));
    for (UINT id = 1; id <= sources.size(); ++id) {
      w.AddFile(OldFile(id, 1, plat::FromUtf8("f" + std::to_string(id) + ".jpg")));
      w.AddThumbnail({id, sources[id - 1]});
    }
    w.AddSettings({});
  });
  // Reads the thumbnails of the current run, in source order, through the file map of m_run. It
  // therefore has to be called before m_run is replaced. It closes the target at the end because
  // both runs share m_engine.
  const auto storedThumbnails = [&] {
    std::vector<std::vector<BYTE>> stored;
    OpenTarget();
    for (UINT id = 1; id <= sources.size(); ++id) {
      CRKThumb thumb;
      EXPECT_EQ(m_engine->GetThumb(m_run->FileMap().at(id), thumb), kOk) << id;
      stored.emplace_back(thumb.Data(), thumb.Data() + thumb.DataSize());
    }
    m_engine->Close(nullptr, 0);
    return stored;
  };
  {
    // The switch lasts only as long as this object, so the inner block ends right after the first
    // conversion and the second one runs with the direct path on again.
    plat::img::DirectJpegOffForTesting off;
    Convert();
  }
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  const std::vector<std::vector<BYTE>> engine = storedThumbnails();

  CreateTarget(u"direct.rkd5");
  // The second run needs its own converter, since the file map read afterwards has to belong to
  // the new target.
  m_run = std::make_unique<CDBConverter>(&m_window, &m_protocol, m_engine.get(), &m_log);
  // The counters are compared as differences around Convert, so uses before this point do not
  // count. The second reading is taken before the stored thumbnails are fetched.
  const plat::img::DirectJpegUses before = plat::img::DirectJpegUsesForTesting();
  Convert();
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  const plat::img::DirectJpegUses after = plat::img::DirectJpegUsesForTesting();
  // At least the JPEG sources decode directly and every thumbnail encodes
  // so (later steps read the stored thumbnails too).
  EXPECT_GE(after.decodes - before.decodes, 4u);
  EXPECT_GE(after.encodes - before.encodes, sources.size());
  const std::vector<std::vector<BYTE>> direct = storedThumbnails();
  for (size_t k = 0; k < sources.size(); ++k) {
    // Without this, two empty thumbnails would compare as equal and the test would prove nothing.
    ASSERT_FALSE(engine[k].empty()) << k;
    // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not every byte.
    EXPECT_TRUE(direct[k] == engine[k]) << "thumbnail " << k + 1 << ": " << direct[k].size() << " bytes against "
                                        << engine[k].size();
  }
}

TEST_F(ConverterRun, OldRotationsMirrorsAndFlipsBecomeTheFilesTransformLists) {
  WriteSource([&](Orvida4DatabaseWriter& w) {
    w.AddFolder(OldFolder(1, u"pics", 0, {}));
    for (UINT id = 1; id <= 120; ++id) w.AddFile(OldFile(id, 1, plat::FromUtf8("f" + std::to_string(id) + ".jpg")));
    w.AddSettings({});
    // Each step is a kind and an angle. The expected lists below show the mapping: 1 becomes a
    // rotation, 2 a mirror and 3 a flip, while 4 leaves no step.
    w.AddTransform({1, {{1, 90}, {2, 0}}});
    w.AddTransform({2, {{4, 0}}});  // a crop alone
    w.AddTransform({3, {{3, 0}, {1, 180}, {3, 0}}});
    for (UINT id = 4; id <= 119; ++id) w.AddTransform({id, {}});
    w.AddTransform({500, {{1, 90}}});  // a file that was not converted
  });
  Convert();
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  EXPECT_EQ(Texts(m_run->Warnings()), std::vector<std::string>{OfflineWarning(120)}) << Protocol();
  // Records are counted, not converted files: 119 for files 1 to 119 plus the one for file 500.
  // That last one adds no warning, unlike a thumbnail whose file is missing.
  EXPECT_EQ(m_run->Counts().transforms, 120u);
  EXPECT_EQ(ReportsOfStep(6), (std::vector<RunReport>{{5, 120}, {6, 0}, {6, 100}}));

  OpenTarget();
  using T = CRKFileTransform5::STransform;
  struct Expected {
    UINT oldFile;
    std::vector<std::pair<T::EType, float>> steps;
  };
  // File 3 shows that the order is kept and that its two flips are not cancelled against each
  // other.
  for (const Expected& e : std::vector<Expected>{{1, {{T::eRotate, 90.f}, {T::eMirror, 0.f}}},
                                                 {2, {}},
                                                 {3, {{T::eFlip, 0.f}, {T::eRotate, 180.f}, {T::eFlip, 0.f}}},
                                                 {4, {}}}) {
    SCOPED_TRACE(e.oldFile);
    CRKFileTransform5 transforms;
    m_engine->GetFileTransforms(m_run->FileMap().at(e.oldFile), &transforms);
    std::vector<std::pair<T::EType, float>> steps;
    // The angle is compared for rotations only; other steps get 0, so whatever their angle field
    // holds cannot fail the test. Exact float comparison works because 90 and 180 are represented
    // exactly.
    for (const T& t : transforms.Transforms()) steps.emplace_back(t.m_eType, t.m_eType == T::eRotate ? t.m_fAngle : 0.f);
    EXPECT_EQ(steps, e.steps);
  }
}

TEST_F(ConverterRun, ThumbnailsReportTheirProgressEveryFiftyTheyTried) {
  WriteSource([&](Orvida4DatabaseWriter& w) {
    w.AddFolder(OldFolder(1, u"pics", 0, {}));
    for (UINT id = 1; id <= 120; ++id) w.AddFile(OldFile(id, 1, plat::FromUtf8("f" + std::to_string(id) + ".jpg")));
    w.AddSettings({});
    // Blocks that do not decode: each is tried and warned about.
    for (UINT id = 1; id <= 120; ++id) w.AddThumbnail({id, {1, 2, 3}});
    // Thumbnails of files that were never converted are not tried.
    for (UINT id = 200; id < 260; ++id) w.AddThumbnail({id, {1, 2, 3}});
  });
  Convert();
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  const std::vector<std::string> warnings = Texts(m_run->Warnings());
  // 120 failed blocks, one summary and one offline warning make 122. The assertion also keeps the
  // index 120 below in range.
  ASSERT_EQ(warnings.size(), 122u) << Protocol();
  // Ids 200 to 259 are 60 files, reported once together after the 120 single warnings at indexes 0
  // to 119.
  EXPECT_EQ(warnings[120], "60 file(s) not found in target database while mapping thumbnails.");
  EXPECT_EQ(warnings.back(), OfflineWarning(120));
  // The first report carries all 180 records, but progress counts only the 120 that were tried: it
  // comes at 0, 50 and 100, with no closing report at 120.
  EXPECT_EQ(ReportsOfStep(5), (std::vector<RunReport>{{5, 180}, {6, 0}, {6, 50}, {6, 100}}));
}
