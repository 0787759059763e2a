// The thumbnail cache on a real engine database: stored JPEG and PNG
// records, file transforms, relation verbs, quick thumbnails of pending
// files, the budget over real entries, the settings and image strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/core/RKURI.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKRelationManager.h"
#include "imaging/VXPIP.h"
#include "ui/Monitors.h"
#include "win32/Paths.h"

namespace {

// A COLORREF keeps red in its lowest byte and blue in its third, so 0x0000C8 is red and 0xC80000
// blue.
constexpr COLORREF kThumbImagesRed = COLORREF(0x0000C8);    // RGB(200, 0, 0)
constexpr COLORREF kThumbImagesBlue = COLORREF(0xC80000);   // RGB(0, 0, 200)
constexpr COLORREF kThumbImagesGreen = COLORREF(0x00C800);  // RGB(0, 200, 0)
// Grey and white are the two colours of the squares drawn behind a transparent thumbnail.
constexpr COLORREF kThumbImagesGrey = COLORREF(0xCCCCCC);
constexpr COLORREF kThumbImagesWhite = COLORREF(0xFFFFFF);

// Builds a record of the kind the engine stores: the image is encoded into memory and wrapped with
// its own width and height, so the header and the encoded bytes agree. PNG is saved at 32 bits
// because the alpha mask has to survive the encoding.
CRKThumb ThumbImagesRecord(const VXPIP& image, int format) {
  VXBlob bytes;
  VXPIP copy(image);
  const bool png = format == CRKThumb::eFormatPNG;
  EXPECT_TRUE(copy.SaveToMemory(bytes, png ? VXPIP::eFormatPNG : VXPIP::eFormatJPG, png ? 32 : 0, 95, 0, false));
  CRKThumb thumb;
  thumb.Create(static_cast<UINT>(image.Width()), static_cast<UINT>(image.Height()), format, bytes.Size(),
               bytes.Buffer());
  return thumb;
}

CRKThumb ThumbImagesJpeg(int width, int height, COLORREF colour) {
  VXPIP image;
  EXPECT_TRUE(image.Create(width, height, 24, colour));
  return ThumbImagesRecord(image, CRKThumb::eFormatJPEG);
}

// Transparent but for the opaque rectangle.
CRKThumb ThumbImagesPng(int width, int height, const CRect& opaque, COLORREF colour) {
  VXPIP image;
  EXPECT_TRUE(image.Create(width, height, 32, colour));
  // The order matters: the whole mask is cleared first and the rectangle set afterwards, as the
  // other way round would wipe the rectangle. An empty rectangle leaves the image wholly
  // transparent.
  EXPECT_TRUE(image.FillAlphaMask(0));
  EXPECT_TRUE(image.FillAlphaMask(opaque, 255));
  return ThumbImagesRecord(image, CRKThumb::eFormatPNG);
}

// Within JPEG's error of the colour.
bool ThumbImagesNear(const VXPIP& image, int x, int y, COLORREF expected) {
  COLORREF got = COLORREF(0);
  // A pixel that cannot be read, such as one outside the image, counts as not near, so a thumbnail
  // of the wrong size fails the test too.
  if (!image.GetPixelColor(CPoint(x, y), got)) return false;
  // The channels are compared one by one, as a difference of the packed values would weigh blue
  // far above red. Against 200, a channel of 192 passes and 191 does not.
  for (int shift : {0, 8, 16}) {
    const int a = (static_cast<ULONG>(got) >> shift) & 0xFF;
    const int b = (static_cast<ULONG>(expected) >> shift) & 0xFF;
    if (std::abs(a - b) > 8) return false;
  }
  return true;
}

BYTE ThumbImagesAlpha(const VXPIP& image, int x, int y) {
  VXBlob mask;
  // An image without a mask has nothing transparent, so it reads as opaque.
  if (!image.GetAlphaMask(mask)) return 255;
  // The mask holds one byte a pixel, row after row without padding: in an image 100 wide, pixel
  // (5, 2) is byte 205.
  return mask.Buffer()[static_cast<size_t>(y) * image.Width() + x];
}

class ThumbCacheImages : public ::testing::Test {
 protected:
  CRKEngine5& engine() { return db_.Engine(); }
  // The cache the engine itself owns, so what the engine does on storing a thumbnail or a
  // transform acts on the entries the tests look at.
  CThumbCache& cache() { return *engine().ThumbCache(); }
  UINT file(const char16_t* name) { return db_.Id(name, db_.Files()); }
  void Store(UINT fileId, const CRKThumb& thumb) {
    CRKThumb copy(thumb);
    // A failing ASSERT leaves this helper and not the test that called it; a test that must stop
    // there has to ask HasFatalFailure.
    ASSERT_EQ(engine().AddThumb(fileId, copy), 10001u);
  }
  void Transforms(UINT fileId, const CRKFileTransform5& list) {
    ASSERT_EQ(engine().SetFileTransforms(fileId, &list, false), 10001u);
  }
  // The size of the image cached under the key (0 x 0 when none).
  CSize Cached(UINT fileId, const CSize& size, DWORD flags, VXPIP* image = nullptr) {
    VXPIP local;
    VXPIP& target = image ? *image : local;
    // A missing entry and a negative one, which exists without an image, both give 0 x 0; tests
    // that must tell them apart call EntryForTesting themselves.
    if (!cache().EntryForTesting(fileId, size, flags, nullptr, &target) || !target.HasImage()) return CSize(0, 0);
    return CSize(target.Width(), target.Height());
  }
  // The cache keeps a running total beside its entries. This compares it with a sum made afresh,
  // so an entry replaced or dropped without correcting the total shows up.
  void ExpectConsistent() { EXPECT_EQ(cache().GetCacheSize(), cache().SumOfEntriesForTesting()); }
  // Whether the cached entry (the file's size 0 key) is lent as opaque; none when nothing is lent.
  std::optional<bool> LentOpaque(UINT fileId) {
    std::optional<bool> opaque;
    // The callback runs during the call and only if an image is lent, so an empty optional means
    // that there was nothing to lend.
    cache().UseCached(fileId, CSize(0, 0), 0, [&](const VXPIP&, bool lent) { opaque = lent; });
    return opaque;
  }

  filestest::FilesDatabase db_;
};

TEST_F(ThumbCacheImages, KeysTakeSizeAndFlagBitZeroAndAMasterShowsItsVerbFile) {
  const UINT master = file(u"a.jpg");
  const UINT version = file(u"b.jpg");
  Store(master, ThumbImagesJpeg(160, 120, kThumbImagesRed));
  Store(version, ThumbImagesJpeg(160, 120, kThumbImagesBlue));
  CString sql;
  sql.Format(u"INSERT INTO rel_rel (moid,loid,def,rtype) VALUES (%u,%u,1,20)", master, version);
  ASSERT_EQ(engine().DB().Execute(u"DELETE FROM rel_def"), 0);
  ASSERT_EQ(engine().DB().Execute(u"INSERT INTO rel_def (oid,seq,verbs,flags,attributes) VALUES (1,0,1,1,0)"), 0);
  ASSERT_EQ(engine().DB().Execute(sql.GetString()), 0);
  // The rows above are written straight to the database, so the relation manager is opened after
  // them to take them up.
  engine().RelationManager().Open();

  // The cases run in order on one cache, so the entry counts add up: flag 0 makes the first, flag
  // 1 the second, 0x11 and 0x10 fall back on those two, and the new size makes the third. Red is
  // the master's own thumbnail, blue that of the file it shows under bit 0.
  const struct {
    CSize size;
    DWORD flags;
    COLORREF colour;
    UINT entries;  // after the call
  } cases[] = {
      {CSize(80, 60), 0, kThumbImagesRed, 1},   {CSize(80, 60), 1, kThumbImagesBlue, 2},
      {CSize(80, 60), 0x11, kThumbImagesBlue, 2},  // bits above 0: the same key
      {CSize(80, 60), 0x10, kThumbImagesRed, 2},   {CSize(40, 30), 0, kThumbImagesRed, 3},
  };
  for (const auto& c : cases) {
    VXPIP image;
    // Starts as true so that the check for false proves that Get wrote it.
    bool busy = true;
    ASSERT_TRUE(cache().Get(master, c.size, image, c.flags, &busy)) << c.flags;
    EXPECT_FALSE(busy);
    EXPECT_EQ(image.Width(), c.size.cx);
    EXPECT_TRUE(ThumbImagesNear(image, 5, 5, c.colour)) << c.flags;
    EXPECT_EQ(cache().GetCacheEntries(), c.entries) << c.flags;
  }
  // The verb file's entry is stamped with the requested file.
  cache().Remove(master, nullptr, 0);
  // Without a size, removal takes the file's entries of both sizes and both flags, including the
  // one whose pixels came from the version.
  EXPECT_EQ(cache().GetCacheEntries(), 0u);
  ExpectConsistent();
}

// The transforms are applied before the fit. The 200 x 100 record is turned to 100 x 200 and then
// halved to 50 x 100; fitted first, it would shrink to 50 x 25 and end as 25 x 50.
TEST_F(ThumbCacheImages, StoredThumbnailsTakeTheFilesTransformsAndAreFittedToTheRequest) {
  const UINT a = file(u"a.jpg");
  Store(a, ThumbImagesJpeg(200, 100, kThumbImagesRed));
  CRKFileTransform5 turn;
  turn.Rotate(90.0f, false);
  Transforms(a, turn);
  VXPIP image;
  ASSERT_TRUE(cache().Get(a, image, 0));
  EXPECT_EQ(CSize(image.Width(), image.Height()), CSize(100, 200));
  // Larger than asked: resized to the request; smaller in both: kept.
  ASSERT_TRUE(cache().Get(a, CSize(50, 100), image, 0, nullptr));
  EXPECT_EQ(CSize(image.Width(), image.Height()), CSize(50, 100));
  ASSERT_TRUE(cache().Get(a, CSize(400, 400), image, 0, nullptr));
  // A request larger than the thumbnail does not enlarge it, so callers must take the size from
  // the image and not from what they asked for.
  EXPECT_EQ(CSize(image.Width(), image.Height()), CSize(100, 200));
  ExpectConsistent();
}

// Both files are turned by 30 degrees, which leaves corners that no picture covers; they differ
// only in the crop. JPEG records carry no alpha, so what is transparent here comes from the
// transforms.
TEST_F(ThumbCacheImages, TransparencyIsFilledOpaqueExceptUnderAnAngledCrop) {
  const UINT a = file(u"a.jpg");
  const UINT b = file(u"b.jpg");
  Store(a, ThumbImagesJpeg(100, 100, kThumbImagesRed));
  Store(b, ThumbImagesJpeg(100, 100, kThumbImagesRed));
  CRKFileTransform5 turned;
  turned.Rotate(30.0f, false);
  Transforms(a, turned);
  CRKFileTransform5 cropped;
  CRKFileTransform5::STransform crop;
  crop.m_eType = CRKFileTransform5::STransform::eCrop;
  // It is the angle of the crop that makes the difference: the rotation that follows is the same
  // as the first file's.
  crop.m_fAngle = 30.0f;
  cropped.Crop(crop);
  cropped.Rotate(30.0f, false);
  Transforms(b, cropped);

  VXPIP image;
  ASSERT_TRUE(cache().Get(a, image, 0));
  EXPECT_EQ(ThumbImagesAlpha(image, 0, 0), 255);
  ASSERT_TRUE(cache().Get(b, image, 0));
  EXPECT_EQ(ThumbImagesAlpha(image, 0, 0), 0);
  // The centre is checked as well, since a mask of zeros throughout would also pass the corner
  // check.
  EXPECT_EQ(ThumbImagesAlpha(image, image.Width() / 2, image.Height() / 2), 255);
  // The entries say so to the paints that draw them where they are kept.
  EXPECT_EQ(LentOpaque(a), std::optional<bool>(true));
  EXPECT_EQ(LentOpaque(b), std::optional<bool>(false)) << "the corners are transparent";
}

TEST_F(ThumbCacheImages, APngIsDrawnOverTheSquaresWhichGrowForALargeThumbnail) {
  const UINT a = file(u"a.jpg");
  const UINT b = file(u"b.jpg");
  // Opaque only in the lower right, from (40, 20) on, so the pixels probed further up and to the
  // left show the squares.
  Store(a, ThumbImagesPng(60, 40, CRect(40, 20, 60, 40), kThumbImagesGreen));
  Store(b, ThumbImagesPng(1200, 30, CRect(0, 0, 0, 0), kThumbImagesGreen));
  VXPIP image;
  ASSERT_TRUE(cache().Get(a, image, 0));
  EXPECT_EQ(image.BPP(), 32);
  // The squares are 10 pixels wide and white where x / 10 + y / 10 is even: (15, 5) gives 1, grey,
  // and (15, 15) gives 2, white. (45, 25) would be white too, but the opaque green covers it.
  const struct {
    int x, y;
    COLORREF colour;
  } pixels[] = {
      {5, 5, kThumbImagesWhite},  {15, 5, kThumbImagesGrey}, {25, 5, kThumbImagesWhite},
      {5, 15, kThumbImagesGrey},  {15, 15, kThumbImagesWhite}, {45, 25, kThumbImagesGreen},
      {55, 35, kThumbImagesGreen},
  };
  for (const auto& p : pixels) EXPECT_TRUE(ThumbImagesNear(image, p.x, p.y, p.colour)) << p.x << "," << p.y;
  EXPECT_EQ(LentOpaque(a), std::optional<bool>(true)) << "over the squares nothing is transparent";

  // Wider than the first board of 1000 pixels: the board grows, no black strip.
  ASSERT_TRUE(cache().Get(b, image, 0));
  EXPECT_EQ(image.Width(), 1200);
  // The pattern runs on without a break past the old edge: 1105 falls in column 110, white, and
  // 1115 in column 111, grey. At (1185, 15) column 118 and row 1 add up to 119, grey again.
  EXPECT_TRUE(ThumbImagesNear(image, 1105, 5, kThumbImagesWhite));
  EXPECT_TRUE(ThumbImagesNear(image, 1115, 5, kThumbImagesGrey));
  EXPECT_TRUE(ThumbImagesNear(image, 1185, 15, kThumbImagesGrey));
}

// A record that fails to decode leaves an entry of 0 bytes without an image, which answers later
// requests with false. Handing a record to Add replaces the entry in either direction, and storing
// one through the engine reloads it. One key is used throughout, so the count stays at one.
TEST_F(ThumbCacheImages, ARecordThatDoesNotDecodeStaysNegativeUntilRemoved) {
  const UINT a = file(u"a.jpg");
  db_.GiveThumb(a, 0xA);  // a few bytes that are no JPEG
  VXPIP image;
  EXPECT_FALSE(cache().Get(a, CSize(80, 60), image, 0, nullptr));
  EXPECT_FALSE(image.HasImage());
  // A value the cache would not give, so the 0 below must have been written by the call.
  DWORD bytes = 99;
  ASSERT_TRUE(cache().EntryForTesting(a, CSize(80, 60), 0, &bytes, nullptr));
  EXPECT_EQ(bytes, 0u);
  // A good record in the store is not looked at while the negative entry stays.
  CRKThumb good = ThumbImagesJpeg(80, 60, kThumbImagesRed);
  good.Oid() = a;
  // Add works on the record it is given and does not need it to be in the store, where the bad one
  // still lies.
  ASSERT_TRUE(cache().Add(good, a, CSize(80, 60), true, 0));
  CRKThumb bad;
  ASSERT_EQ(engine().GetThumb(a, bad), 10001u);
  // False reports that no image came of the record, yet the call has an effect: the good entry is
  // replaced by a negative one.
  EXPECT_FALSE(cache().Add(bad, a, CSize(80, 60), true, 0));
  ASSERT_EQ(engine().SetThumb(good), 10001u);  // reloads the cached size from the store
  EXPECT_TRUE(cache().Get(a, CSize(80, 60), image, 0, nullptr));
  CRKThumb again(bad);
  EXPECT_FALSE(cache().Add(again, a, CSize(80, 60), true, 0));
  // The store holds the good record since SetThumb, but the negative entry just added answers
  // first.
  EXPECT_FALSE(cache().Get(a, CSize(80, 60), image, 0, nullptr));
  EXPECT_EQ(cache().GetCacheEntries(), 1u);
  cache().Remove(a, nullptr, 0);
  // With the entry gone the request goes to the store again and finds the good record.
  EXPECT_TRUE(cache().Get(a, CSize(80, 60), image, 0, nullptr));
  ExpectConsistent();
}

// A file without stored record is kept as absent: the next ask reads
// nothing, even a record written past the engine. Each way the engine gives
// the file a thumbnail later ends the absence, and the next ask shows it.
TEST_F(ThumbCacheImages, AnAbsentRecordIsKeptUntilTheEngineGivesTheFileAThumbnail) {
  const UINT master = file(u"a.jpg"), version = file(u"b.jpg");
  ASSERT_EQ(engine().DB().Execute(u"DELETE FROM rel_def"), 0);
  ASSERT_EQ(engine().DB().Execute(u"INSERT INTO rel_def (oid,seq,verbs,flags,attributes) VALUES (1,0,1,1,0)"), 0);
  // Inserts the relation and opens the manager again; the last case calls this in mid-test, when
  // the absence is already cached.
  const auto link = [&] {
    CString sql;
    sql.Format(u"INSERT INTO rel_rel (moid,loid,def,rtype) VALUES (%u,%u,1,20)", master, version);
    ASSERT_EQ(engine().DB().Execute(sql.GetString()), 0);
    engine().RelationManager().Open();
  };
  const CSize size(80, 60);
  const auto setBlue = [&](UINT id) {
    CRKThumb blue = ThumbImagesJpeg(160, 120, kThumbImagesBlue);
    // SetThumb takes no file argument, so the record itself has to name its file; AddThumb is
    // given the id.
    blue.Oid() = id;
    ASSERT_EQ(engine().SetThumb(blue), 10001u);
  };
  const struct {
    const char* what;
    bool linkedFirst;  // the master shows the version's thumbnail from the start
    std::function<void()> give;
  } cases[] = {
      {"added for the file", false, [&] { Store(master, ThumbImagesJpeg(160, 120, kThumbImagesBlue)); }},
      {"set for the file", false, [&] { setBlue(master); }},
      {"added for the version the master shows", true,
       [&] { Store(version, ThumbImagesJpeg(160, 120, kThumbImagesBlue)); }},
      {"set for the version the master shows", true, [&] { setBlue(version); }},
      {"a version with a thumbnail linked to the master", false,
       [&] {
         Store(version, ThumbImagesJpeg(160, 120, kThumbImagesBlue));
         link();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no relation, no record and no entry. Anything left from the case
    // before, such as its blue thumbnail, would answer the first Get, which has to fail.
    ASSERT_EQ(engine().DB().Execute(u"DELETE FROM rel_rel"), 0);
    engine().RelationManager().Open();
    for (UINT id : {master, version}) engine().RemoveThumb(id);
    cache().Clear();
    if (c.linkedFirst) link();
    VXPIP image;
    EXPECT_FALSE(cache().Get(master, size, image, 1, nullptr));
    DWORD bytes = 99;
    ASSERT_TRUE(cache().EntryForTesting(master, size, 1, &bytes, nullptr)) << "the absence is kept";
    EXPECT_EQ(bytes, 0u);
    // A kept absence counts as cached, so IsCached being true does not promise an image.
    EXPECT_TRUE(cache().IsCached(master, size, 1));
    // A record the engine did not write is not read while the absence stays.
    CRKMemFile past(false, 0, 4096);
    CRKThumb red = ThumbImagesJpeg(160, 120, kThumbImagesRed);
    // Red, while the engine's thumbnails are blue: had this record been read, the image would show
    // it. In the cases that go through the version it remains the master's own record, so blue
    // there also proves that the version's was taken.
    red.Oid() = master;
    past << red;
    ASSERT_EQ(engine().BlobStore(CRKEngine5::eBlobThumbs).Set(master, past, true), 0);
    EXPECT_FALSE(cache().Get(master, size, image, 1, nullptr));
    // The absence is kept under the master, so giving the version a thumbnail, or linking it, has
    // to end the master's entry as well.
    c.give();
    ASSERT_TRUE(cache().Get(master, size, image, 1, nullptr));
    EXPECT_TRUE(ThumbImagesNear(image, 5, 5, kThumbImagesBlue));
    ExpectConsistent();
  }
}

TEST_F(ThumbCacheImages, ReplacementsAndEvictionsKeepTheSizeTheSumOfTheEntries) {
  const UINT a = file(u"a.jpg");
  CRKThumb thumb = ThumbImagesJpeg(100, 50, kThumbImagesRed);
  thumb.Oid() = a;
  ASSERT_TRUE(cache().Add(thumb, a, CSize(0, 0), false, 0));
  DWORD bytes = 0;
  ASSERT_TRUE(cache().EntryForTesting(a, CSize(0, 0), 0, &bytes, nullptr));
  // An image of 100 x 50 is charged as 100 x 100 at three bytes a pixel plus 288, that is 30,288
  // bytes. A budget has to be reckoned with this charge and not with the 15,000 bytes of its
  // pixels.
  EXPECT_EQ(bytes, 100u * 100u * 24u / 8u + 288u);  // the width twice
  // The same key again: the old charge has to come off before the new one goes on, or the total
  // would be four times too high.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(cache().Add(thumb, a, CSize(0, 0), false, 0));
  EXPECT_EQ(cache().GetCacheEntries(), 1u);
  EXPECT_EQ(cache().GetCacheSize(), bytes);

  // Room for five entries while twenty are added, so most additions evict. Every third id is added
  // twice, which mixes replacements into a full cache.
  cache().SetMaxCacheSize(5 * bytes);
  for (UINT id = 100; id < 120; ++id) {
    thumb.Oid() = id;
    ASSERT_TRUE(cache().Add(thumb, id, CSize(0, 0), false, id % 2));
    if (id % 3 == 0) ASSERT_TRUE(cache().Add(thumb, id, CSize(0, 0), false, id % 2));
    // Checked after each addition and not at the end, so a total that goes wrong fails at the id
    // that caused it.
    ExpectConsistent();
    EXPECT_LE(cache().GetCacheSize(), 5 * bytes);
  }
}

TEST_F(ThumbCacheImages, SettingsSharpenSmallThumbnailsAtOneTenth) {
  const UINT a = file(u"a.jpg");
  CRKThumb thumb;
  {
    VXPIP pattern;
    // A pattern, because sharpening works on edges and would leave a plain fill as it was.
    ASSERT_TRUE(vxpiptest::MakePattern(pattern, 48, 32));
    thumb = ThumbImagesRecord(pattern, CRKThumb::eFormatJPEG);
  }
  thumb.Oid() = a;
  cache().SetSharpen(150);
  cache().SetVibrance(60);
  ASSERT_TRUE(cache().Add(thumb, a, CSize(200, 150), true, 0));
  VXPIP cached;
  // The image is smaller than the request and therefore not resized, so it can be compared pixel
  // for pixel.
  ASSERT_EQ(Cached(a, CSize(200, 150), 0, &cached), CSize(48, 32));

  // The expected image takes the same path by hand: decoded from the same record, so that JPEG's
  // losses are equal, then given the settings at a factor of 0.1.
  VXPIP expected;
  ASSERT_TRUE(thumb.GetPIP(&engine(), expected));
  VXPIP plain(expected);
  cache().ApplyThumbnailSettings(&expected, 0.1);
  expected.FillAlphaMask(255);
  EXPECT_EQ(vxpiptest::MaxDifference(cached, expected), 0);
  // Without this the test would also pass if the settings changed nothing on either side.
  EXPECT_GT(vxpiptest::MaxDifference(cached, plain), 0);

  // Without thumbnail settings (one clear), nothing is applied.
  cache().EnableThumbnailSettings(false);
  // Switching the settings empties the cache, as its images were made under the old ones; the
  // thumbnail is added again for that reason.
  EXPECT_EQ(cache().GetCacheEntries(), 0u);
  ASSERT_TRUE(cache().Add(thumb, a, CSize(200, 150), true, 0));
  ASSERT_EQ(Cached(a, CSize(200, 150), 0, &cached), CSize(48, 32));
  EXPECT_EQ(vxpiptest::MaxDifference(cached, plain), 0);
}

TEST_F(ThumbCacheImages, WithProfilesOnThumbnailsAreConvertedToTheMonitorsProfile) {
  testsupport::TestFolder profiles;
  const VXBlob& adobe = VXPIP::GetAdobeRGBProfile();
  std::ofstream(profiles.Posix("adobe.icc"), std::ios::binary)
      .write(reinterpret_cast<const char*>(adobe.Buffer()), adobe.Size());
  // The table describes one monitor and ties it to the profile file just written, so the file has
  // to exist before the profiles are reloaded.
  const std::string table = "1920x1080+0+0=" + profiles.Posix("adobe.icc");
  plat::ui::SetMonitorsForTesting(table.c_str());
  VXPIP::ReloadICCProfilesForTesting();
  const std::vector<plat::ui::MonitorEntry> monitors = plat::ui::Monitors();
  ASSERT_EQ(monitors.size(), 1u);

  const UINT a = file(u"a.jpg");
  CRKThumb thumb = ThumbImagesJpeg(40, 30, kThumbImagesRed);
  thumb.Oid() = a;
  cache().EnableThumbnailSettings(true);
  // With sharpening and vibrance at zero, the profile is the one thing left that can change the
  // pixels.
  cache().SetSharpen(0);
  cache().SetVibrance(0);
  ASSERT_TRUE(cache().Add(thumb, a, CSize(40, 30), true, 0));
  cache().SetMonitor(monitors[0].handle);
  // Choosing a monitor drops the entries, since the profile to convert to depends on it.
  EXPECT_EQ(cache().GetCacheEntries(), 0u);
  ASSERT_TRUE(cache().Add(thumb, a, CSize(40, 30), true, 0));
  VXPIP plain;
  ASSERT_EQ(Cached(a, CSize(40, 30), 0, &plain), CSize(40, 30));
  cache().EnableICCProfile(true);
  ASSERT_TRUE(cache().Add(thumb, a, CSize(40, 30), true, 0));
  VXPIP converted;
  ASSERT_EQ(Cached(a, CSize(40, 30), 0, &converted), CSize(40, 30));
  VXPIP expected;
  ASSERT_TRUE(thumb.GetPIP(&engine(), expected));
  ASSERT_TRUE(expected.ApplyICCProfile(adobe, VXPIP::eProfileIntentPerceptual, true, false));
  expected.FillAlphaMask(255);
  EXPECT_EQ(vxpiptest::MaxDifference(converted, expected), 0);
  // More than the 8 that the tests allow for JPEG's error, so the conversion cannot be taken for
  // noise.
  EXPECT_GT(vxpiptest::MaxDifference(converted, plain), 8);
  // The monitor table and the loaded profiles are not part of the fixture and would stay in force
  // for the tests that follow, so both are put back, the table first.
  plat::ui::SetMonitorsForTesting(nullptr);
  VXPIP::ReloadICCProfilesForTesting();
}

TEST_F(ThumbCacheImages, UpdateReloadsEveryCachedSizeAndIgnoresFilesWithoutEntries) {
  const UINT a = file(u"a.jpg");
  const UINT b = file(u"b.jpg");
  Store(a, ThumbImagesJpeg(160, 120, kThumbImagesRed));
  Store(b, ThumbImagesJpeg(160, 120, kThumbImagesRed));
  VXPIP image;
  ASSERT_TRUE(cache().Get(a, CSize(80, 60), image, 0, nullptr));
  ASSERT_TRUE(cache().Get(a, CSize(40, 30), image, 0, nullptr));
  // This file has a record but no entry; an update renews what is cached and does not load it, so
  // the count stays at two.
  cache().Update(b, 0);
  EXPECT_EQ(cache().GetCacheEntries(), 2u);

  CRKThumb blue = ThumbImagesJpeg(160, 120, kThumbImagesBlue);
  blue.Oid() = a;
  ASSERT_EQ(engine().SetThumb(blue), 10001u);
  EXPECT_EQ(cache().GetCacheEntries(), 2u);
  // No Get runs in between, so blue in both sizes shows that storing the record renewed the
  // entries themselves.
  for (const CSize& size : {CSize(80, 60), CSize(40, 30)}) {
    VXPIP cached;
    ASSERT_EQ(Cached(a, size, 0, &cached), size);
    EXPECT_TRUE(ThumbImagesNear(cached, 5, 5, kThumbImagesBlue));
  }
  ExpectConsistent();
}

// A prepared image is lent where it is kept, the same pixels Get copies out;
// a key not prepared yet and a negative entry lend nothing and load nothing.
TEST_F(ThumbCacheImages, UseCachedLendsOnlyAPreparedImage) {
  const UINT a = file(u"a.jpg"), b = file(u"b.jpg"), bad = file(u"c.jpg");
  Store(a, ThumbImagesJpeg(80, 60, kThumbImagesRed));
  Store(b, ThumbImagesJpeg(80, 60, kThumbImagesBlue));
  db_.GiveThumb(bad, 0xA);
  int calls = 0;
  // The callback for the calls that must lend nothing. It shares its counter with the one
  // successful call, so a total of 1 at the end proves that it did not run.
  const auto count = [&](const VXPIP&, bool) { ++calls; };
  EXPECT_FALSE(cache().UseCached(a, CSize(80, 60), 0, count));
  EXPECT_FALSE(cache().IsCached(a, CSize(80, 60), 0)) << "nothing is loaded";
  VXPIP copied;
  ASSERT_TRUE(cache().Get(a, CSize(80, 60), copied, 0, nullptr));
  VXPIP negative;
  // Leaves a negative entry behind, so that the later UseCached meets an entry without an image
  // and not a missing one.
  EXPECT_FALSE(cache().Get(bad, CSize(80, 60), negative, 0, nullptr));
  EXPECT_TRUE(cache().UseCached(a, CSize(80, 60), 0, [&](const VXPIP& lent, bool) {
    ++calls;
    EXPECT_EQ(lent.Width(), copied.Width());
    EXPECT_EQ(lent.Height(), copied.Height());
    EXPECT_TRUE(ThumbImagesNear(lent, 40, 30, kThumbImagesRed));
  }));
  EXPECT_FALSE(cache().UseCached(a, CSize(80, 60), 1, count)) << "the other flag is another key";
  // The file has a stored thumbnail but was not asked for before, and lending does not go to the
  // store.
  EXPECT_FALSE(cache().UseCached(b, CSize(80, 60), 0, count));
  EXPECT_FALSE(cache().UseCached(bad, CSize(80, 60), 0, count));
  EXPECT_EQ(calls, 1);
}

// The stamp lent with an image stays while the key holds the entry and is
// new, never one seen before, whenever the entry is prepared again: a
// thumbnail stored anew, another setting, a rotation, an eviction and a
// reload. What a caller made from the image is the entry's while the stamp holds.
TEST_F(ThumbCacheImages, AnEntrysStampStaysUntilItIsPreparedAgainAndIsNeverGivenTwice) {
  const UINT a = file(u"a.jpg");
  Store(a, ThumbImagesJpeg(80, 60, kThumbImagesRed));
  const CSize size(80, 60);
  // Loads the entry only when the key is not held, so a stamp that changed comes from the change
  // under test and not from this look. It gives 0 when nothing is lent.
  const auto stampOf = [&] {
    ULONGLONG stamp = 0;
    VXPIP copied;
    if (!cache().IsCached(a, size, 0)) cache().Get(a, size, copied, 0, nullptr);
    cache().UseCached(a, size, 0, [](const VXPIP&, bool) {}, &stamp);
    return stamp;
  };
  std::vector<ULONGLONG> seen{stampOf()};
  ASSERT_NE(seen.back(), 0u);
  EXPECT_EQ(stampOf(), seen.back()) << "a second look";
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {
      {"a new thumbnail stored", [&] { Store(a, ThumbImagesJpeg(80, 60, kThumbImagesBlue)); }},
      {"other sharpening", [&] { cache().SetSharpen(cache().GetSharpen() > 100 ? 0 : 200); }},
      {"a rotation",
       [&] {
         CRKFileTransform5 rotation;
         rotation.Rotate(90.0f, true);
         Transforms(a, rotation);
       }},
      {"the entry removed", [&] { cache().Remove(a, &size, 0); }},
      {"the cache emptied", [&] { cache().Clear(); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    c.change();
    // An ASSERT that fails inside Store or Transforms returns only from there, so the loop has to
    // ask before it goes on.
    ASSERT_FALSE(HasFatalFailure());
    const ULONGLONG stamp = stampOf();
    ASSERT_NE(stamp, 0u);
    // Compared with the whole list and not just the last stamp: a counter that began again after
    // the cache was emptied would hand out an old value, and a caller would take a stale drawing
    // for the entry's own.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), stamp), 0);
    seen.push_back(stamp);
  }
}

TEST_F(ThumbCacheImages, GetIsTrueOnlyWhenAnImageWasCopied) {
  const UINT a = file(u"a.jpg");
  Store(a, ThumbImagesJpeg(80, 60, kThumbImagesRed));
  VXPIP image;
  // Removed between the insertion and the copy.
  cache().SetAfterAddForTesting([&] { cache().Remove(a, nullptr, 0); });
  bool busy = true;
  // The entry is gone when Get comes to copy it. That is a plain false without busy, as busy means
  // that the lock could not be had.
  EXPECT_FALSE(cache().Get(a, CSize(80, 60), image, 0, &busy));
  EXPECT_FALSE(busy);
  EXPECT_FALSE(image.HasImage());

  // Locked by another thread past the 2 s try: busy.
  std::thread holder;
  // Two signals keep the threads in step: held tells the hook that the lock is taken, release
  // tells the holder to let it go.
  std::promise<void> held;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The hook waits until the other thread has the lock, so the cache must call it with the lock
  // free, or the wait would not end. It may run only once here: assigning to a thread that is
  // still joinable terminates the program.
  cache().SetAfterAddForTesting([&] {
    holder = std::thread([&] {
      VXCriticalSectionLock lock(&cache().LockForTesting());
      held.set_value();
      released.wait();
    });
    held.get_future().wait();
  });
  EXPECT_FALSE(cache().Get(a, CSize(80, 60), image, 0, &busy));
  EXPECT_TRUE(busy);
  EXPECT_FALSE(image.HasImage());
  // Busy at once on a hit too.
  EXPECT_FALSE(cache().Get(a, CSize(80, 60), image, 0, &busy));
  // The entry was added before the lock was taken, so this call finds it and does not reach the
  // hook.
  EXPECT_TRUE(busy);
  // Released before the join, which would otherwise wait for a thread that is waiting for this
  // signal.
  release.set_value();
  holder.join();
  cache().SetAfterAddForTesting(nullptr);
  EXPECT_TRUE(cache().Get(a, CSize(80, 60), image, 0, &busy));
  EXPECT_FALSE(busy);
  EXPECT_TRUE(image.HasImage());
}

TEST_F(ThumbCacheImages, AnImageListLeavesTheCellOfAFileWithoutThumbnailBlack) {
  std::vector<UINT> files;
  const COLORREF colours[] = {kThumbImagesRed, kThumbImagesBlue, COLORREF(0), kThumbImagesGreen, kThumbImagesRed};
  for (UINT i = 0; i < 5; ++i) {
    files.push_back(200 + i);
    // File 202 gets no record. The list must still succeed and keep the cell, so that the
    // positions of the later files do not shift.
    if (i == 2) continue;
    Store(200 + i, ThumbImagesJpeg(40, 30, colours[i]));
  }
  VXPIP strip;
  ASSERT_TRUE(cache().GetImageList(files, &strip, CSize(40, 30), 0));
  EXPECT_EQ(CSize(strip.Width(), strip.Height()), CSize(200, 30));
  EXPECT_EQ(strip.ItemWidth(), 40);
  // Probes the middle of each cell: cell 2 covers x from 80 to 119 and is read at 100.
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(ThumbImagesNear(strip, i * 40 + 20, 15, i == 2 ? COLORREF(0) : colours[i])) << i;
  // Without a cell size, the largest thumbnail's.
  VXPIP fitted;
  ASSERT_TRUE(cache().GetImageList(files, &fitted, CSize(0, 0), 0));
  // The thumbnails are 40 x 30, so the strip comes out as with the size given: five cells of 40.
  EXPECT_EQ(CSize(fitted.Width(), fitted.Height()), CSize(200, 30));
}

// ---- quick thumbnails of files waiting for their background update

class ThumbCacheQuick : public ThumbCacheImages {
 protected:
  void SetUp() override {
    std::string format = vxpimgrtest::Format("JPEG", 1, "", ".JPG");
    // Adds the ability to make quick thumbnails to the plug-in's description; 11 is the length of
    // the text replaced.
    format.replace(format.find("<c>read</c>"), 11, "<c>read</c><c>quickthumb</c>");
    folder_.Configure(format);
    ASSERT_TRUE(manager_.Startup(&folder_.log, folder_.Win(), nullptr));
    engine().SetPlugInManager(&manager_);
    pending_ = file(u"c.jpg");
    CRKURI location;
    ASSERT_EQ(engine().Catalog().GetFileURI(pending_, location), 10001u);
    VXPIP image;
    // A real JPEG is written where the catalogue places the file, because a quick thumbnail is
    // made from the file itself and not from a stored record.
    ASSERT_TRUE(image.Create(300, 150, 24, kThumbImagesGreen));
    ASSERT_TRUE(image.Save(CString(location.WindowsPath().c_str()), VXPIP::eFormatJPG, false, 90, 0, false));
    CRKCatFile5 record;
    ASSERT_EQ(engine().Catalog().LookupFile(pending_, record), 10001u);
    // Only now is the file marked as waiting for its update, the state in which the cache may turn
    // to the file.
    record.SetPending(true);
    ASSERT_EQ(engine().Catalog().UpdateFile(record), 10001u);
    const std::filesystem::path posix =
        plat::ToPosixPath(location.WindowsPath()).value();
    fileSize_ = std::filesystem::file_size(posix);
  }
  // The plug-in manager belongs to this class and is destroyed before the base's database, so the
  // engine must let go of it first.
  void TearDown() override { engine().SetPlugInManager(nullptr); }
  void Limit(ULONGLONG bytes) {
    // Reads the options, changes one and writes them back, so the others keep their values.
    CRKEngine5::SScanFolderOptions options = engine().GetScanFolderOptions();
    options.maxChecksumSize = bytes;
    engine().SetScanFolderOptions(options);
  }

  // Declared before the manager, so the folder is still there when the manager is destroyed.
  vxpimgrtest::PlugInFolder folder_;
  vxpimgrtest::TestManager manager_;
  UINT pending_ = 0;
  ULONGLONG fileSize_ = 0;
};

TEST_F(ThumbCacheQuick, APendingFileWithoutRecordGetsAQuickUntransformedThumbnailWithinTheLimit) {
  CRKFileTransform5 turn;
  turn.Rotate(90.0f, false);
  Transforms(pending_, turn);
  // The limit includes its own value: a file of exactly that size is still read, one byte less
  // refuses it, and 0 sets no limit.
  const struct {
    ULONGLONG limit;
    bool quick;
  } cases[] = {{0, true}, {fileSize_ - 1, false}, {fileSize_, true}, {fileSize_ + 100, true}};
  for (const auto& c : cases) {
    cache().Clear();
    Limit(c.limit);
    VXPIP image;
    EXPECT_EQ(cache().Get(pending_, CSize(120, 60), image, 0, nullptr), c.quick) << c.limit;
    if (!c.quick) {
      // A refusal leaves no entry, unlike an absent record, so the file can be tried again under
      // another limit.
      EXPECT_EQ(cache().GetCacheEntries(), 0u);
      continue;
    }
    // Not turned by the transforms.
    EXPECT_EQ(CSize(image.Width(), image.Height()), CSize(120, 60)) << c.limit;
    EXPECT_TRUE(ThumbImagesNear(image, 60, 30, kThumbImagesGreen));
  }
  // A stored record takes precedence, and its transforms apply.
  Limit(0);
  cache().Clear();
  Store(pending_, ThumbImagesJpeg(120, 60, kThumbImagesRed));
  VXPIP image;
  ASSERT_TRUE(cache().Get(pending_, CSize(0, 0), image, 0, nullptr));
  // The 120 x 60 record is turned to 60 x 120, whereas the quick thumbnail of the same file stayed
  // 120 x 60.
  EXPECT_EQ(CSize(image.Width(), image.Height()), CSize(60, 120));
  EXPECT_TRUE(ThumbImagesNear(image, 30, 60, kThumbImagesRed));
}

// ---- many threads on real images (no ThreadSanitizer: the image layer's
// thread pool synchronises where it cannot see)

TEST_F(ThumbCacheImages, ConcurrentReadersPreloadersAndWritersKeepEntriesRight) {
  std::vector<UINT> files;
  const COLORREF colours[] = {kThumbImagesRed, kThumbImagesBlue, kThumbImagesGreen};
  for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg"}) files.push_back(file(name));
  for (UINT i = 0; i < 3; ++i) Store(files[i], ThumbImagesJpeg(64, 48, colours[i]));
  for (UINT i = 0; i < 6; ++i) {
    files.push_back(300 + i);
    // Opaque in the left half, so the probe near the upper left corner meets the file's colour and
    // not a square.
    Store(300 + i, ThumbImagesPng(48, 32, CRect(0, 0, 24, 32), colours[i % 3]));
  }
  // The index in the list decides the colour for both groups: the PNG files start at index 3,
  // which gives colour 0 again, as they were stored.
  auto colourOf = [&](UINT fileId) {
    for (size_t i = 0; i < files.size(); ++i)
      if (files[i] == fileId) return colours[i % 3];
    return COLORREF(0);
  };
  const CSize size(32, 24);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    VXPIP image;
    for (int round = 0; !stop && round < 400; ++round) {
      const UINT fileId = files[round % files.size()];
      bool busy = false;
      // A false result is no error, since another thread may have removed the entry or hold the
      // lock; an image that does come back must show its own file.
      if (cache().Get(fileId, size, image, 0, &busy) && !ThumbImagesNear(image, 2, 2, colourOf(fileId))) ++wrong;
    }
  });
  for (int p = 0; p < 4; ++p)
    threads.emplace_back([&] {
      for (int round = 0; !stop && round < 30; ++round) cache().Prefetch(files, size, 0);
    });
  // Updates one file and removes the next in the same round, so entries are renewed and dropped
  // while the others read and load them.
  threads.emplace_back([&] {
    for (int round = 0; !stop && round < 40; ++round) {
      cache().Update(files[round % files.size()], 0);
      cache().Remove(files[(round + 1) % files.size()], nullptr, 0);
    }
  });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  ExpectConsistent();

  // Two first PNG thumbnails at once, one wider than the first board.
  CThumbCache fresh(&engine());
  // A new cache has drawn no squares yet, so both threads may come to make the board at once, and
  // this width needs more than its first 1000 pixels.
  Store(400, ThumbImagesPng(1100, 20, CRect(0, 0, 0, 0), kThumbImagesRed));
  std::thread one([&] {
    VXPIP image;
    EXPECT_TRUE(fresh.Get(400, image, 0));
    // Beyond the first board: 1095 falls in column 109, grey. A board still too short would leave
    // this pixel black.
    EXPECT_TRUE(ThumbImagesNear(image, 1095, 5, kThumbImagesGrey));
  });
  std::thread two([&] {
    VXPIP image;
    EXPECT_TRUE(fresh.Get(files[3], image, 0));
    // Right of the opaque half, in column 4 and so white; it must hold even if the other thread is
    // enlarging the board.
    EXPECT_TRUE(ThumbImagesNear(image, 45, 5, kThumbImagesWhite));
  });
  one.join();
  two.join();
  EXPECT_EQ(fresh.GetCacheSize(), fresh.SumOfEntriesForTesting());
}

}  // namespace
