// The preview cache: names, checks, creation through the default image
// plug-in from pictures the tests write, loads on the loader threads,
// statistics, purging and the temporary folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/ScanTestSupport.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationManager.h"
#include "imaging/VXPIP.h"
#include "sq/RKSQLite.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestWindow.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using CacheStats = CRKCacheManager::SStats;

// The engine of the scan tests (JPEG and PNG) with the default
// image plug-in, and an event queue that keeps what it is given.
class RKCacheManagerTest : public scantest::ScanFixture {
 protected:
  // A fatal failure in the base SetUp returns only from that function, so it is asked for here
  // before engine_ is used. The plug-in is copied in because the tests create previews through it.
  void SetUp() override {
    ScanFixture::SetUp();
    if (HasFatalFailure()) return;
    plugins_.Copy("vxpiimgdef5E.rkpi");
    engine_->SetEventQueue(&events_);
    // With property 690 on, a JPEG file counts as its own preview and needs none in the cache. The
    // check test turns it off and then gets eCacheImageMissing for the same file.
    engine_->VXPGetProperty(690)->SetBool(true);
  }

  CRKCacheManager& Cache() { return *engine_->CacheManager(); }
  // A path that cannot be converted becomes an empty text, which names no existing file.
  std::string PosixOf(const CString& path) { return plat::ToPosixPath(path.view()).value_or(""); }

  // A picture of the size saved in the tree; alpha: fully transparent.
  void WritePicture(const std::string& relative, int width, int height, VXPIP::EFormat format, bool alpha = false) {
    std::filesystem::create_directories(std::filesystem::path(Posix(relative)).parent_path());
    VXPIP picture;
    if (alpha) {
      // The picture is red (COLORREF keeps red in the low byte) under a mask of 0, so the red
      // shows up in a preview only when the mask is ignored. The transparency test relies on this.
      ASSERT_TRUE(picture.Create(width, height, 24, COLORREF(0x0000FF)));
      ASSERT_TRUE(picture.FillAlphaMask(0));
    } else {
      ASSERT_TRUE(vxpiptest::MakePattern(picture, width, height));
    }
    // The name is widened character by character, which is right only for ASCII names.
    ASSERT_TRUE(picture.Save(Win(std::u16string(relative.begin(), relative.end())), format, false, 90, 0.1, true));
  }
  // The files of the tree catalogued; the id of the one named (added by
  // hand when the scan's formats leave it out).
  UINT Catalogued(const std::u16string& relative) {
    // 10001 is the engine's success code throughout these tests. The scan covers the whole tree,
    // so one call also catalogues the other pictures written so far, and tests fetch their ids
    // with FileId afterwards.
    EXPECT_EQ(Scan({u""}), 10001u);
    // FileId gives 0 for a file the catalogue does not have; that case falls through to adding it
    // by hand to the root folder.
    if (const UINT id = FileId(relative)) return id;
    CRKCatFile5 file(CString(relative.c_str()), 0, FolderId(u""));
    EXPECT_EQ(engine_->AddFile(&file), 10001u);
    return FileId(relative);
  }
  // A preview's size, loaded from its file; 0 x 0 without one.
  CSize PreviewSize(UINT file, bool temporary = false) {
    VXPIP preview;
    if (!preview.Load(Cache().GetFileName(file, temporary))) return CSize(0, 0);
    return CSize(preview.Width(), preview.Height());
  }
  // Starts (0) and ends (1) of creations, in order.
  std::vector<UINT> CreationMarks() {
    std::vector<UINT> marks;
    // Only the cache manager's creation events count; others may arrive in the same queue. The
    // first data word tells start from end, so a creation that runs to its end adds 0, 1.
    for (const catalogtest::SeenEvent& e : events_.Seen())
      if (e.group == CRKCacheManager::kEventGroup && e.code == CRKCacheManager::eEventCreated) marks.push_back(e.data1);
    return marks;
  }
  void SetOption(int id, __int64 value) { engine_->VXPGetProperty(id)->SetInt(value); }

  catalogtest::RecordingQueue events_;
};

int CMTChannelGap(COLORREF a, COLORREF b) {
  // The largest difference in any of the three colour bytes. Previews are JPEG files, whose
  // colours are never quite exact, so tests compare with a tolerance. The bytes become int before
  // the subtraction because unsigned ones would wrap: 0xCC against 0xCE must give 2.
  int most = 0;
  for (int shift : {0, 8, 16})
    most = std::max(most, std::abs(int((DWORD(a) >> shift) & 0xFF) - int((DWORD(b) >> shift) & 0xFF)));
  return most;
}

// ---- names, checks and presets

TEST_F(RKCacheManagerTest, FileNamesTakeTheFirstTwoDigitsAsFolderAndTemporaryOnesNone) {
  const CString root = Cache().RootFolder();
  const CString temp = Cache().TempFolder();
  // The last part is the user's name in the form SafeFolderName gives it, so each user has a
  // temporary folder of their own.
  EXPECT_EQ(temp, root + u"temp\\creator\\");
  struct Case {
    UINT id;
    bool temporary;
    CString name;
    CString folder;
  } cases[] = {
      {7, false, root + u"7\\7.jpg", root + u"7\\"},
      {12345, false, root + u"12\\12345.jpg", root + u"12\\"},
      {12345, true, temp + u"12345.jpg", temp},
      {0, false, root + u"0\\0.jpg", root + u"0\\"},
      {99, false, root + u"99\\99.jpg", root + u"99\\"},
      {100, false, root + u"10\\100.jpg", root + u"10\\"},
      {4294967295u, false, root + u"42\\4294967295.jpg", root + u"42\\"},
  };
  // The sub-folder is the first two decimal digits of the id, or its single digit: 12345 goes to
  // 12, 100 to 10 and 7 to 7. The largest id must be written unsigned; as a signed number it would
  // be -1. Temporary names skip the sub-folder, as the third row shows.
  for (const Case& c : cases) {
    EXPECT_EQ(Cache().GetFileName(c.id, c.temporary), c.name) << c.id;
    EXPECT_EQ(Cache().GetFileFolder(c.id, c.temporary), c.folder) << c.id;
  }
}

// Within a listing scope whether a source has a preview comes from one
// listing of the cache folder; what the manager does meanwhile keeps it
// current, and once the scope ends the disk is asked again.
TEST_F(RKCacheManagerTest, AListingScopeAnswersAsTheDiskDoesWhileTheManagerChangesTheCache) {
  WritePicture("a.png", 64, 48, VXPIP::eFormatPNG);
  const CString picture = Win(u"a.png");
  const UINT target = 1008;  // in sub-folder 10, which is made
  std::filesystem::create_directories(PosixOf(Cache().GetFileFolder(target, false)));
  // Writes a preview without the manager knowing. Its content does not matter, because these cases
  // ask only whether the file exists and copy it.
  const auto give = [&](UINT id) {
    std::filesystem::create_directories(PosixOf(Cache().GetFileFolder(id, false)));
    std::ofstream(PosixOf(Cache().GetFileName(id, false))) << "preview";
  };
  // Asks the disk directly; this is the truth the manager's answers from its listing are measured
  // against.
  const auto there = [&](UINT id) { return std::filesystem::exists(PosixOf(Cache().GetFileName(id, false))); };
  // One row per way a listing could go stale: `given` is on disk before the scope opens,
  // `meanwhile` runs through the manager inside it, and `copied` says whether copying from
  // `source` to the target must succeed.
  struct SCase {
    const char* what;
    std::vector<UINT> given;
    std::function<void()> meanwhile;
    UINT source;
    bool copied;
  } const cases[] = {
      {"a preview there", {1001}, {}, 1001, true},
      {"none there", {1002}, {}, 1001, false},
      {"its sub-folder not there", {1001}, {}, 5501, false},
      {"imported after the listing", {}, [&] { ASSERT_TRUE(Cache().ImportCacheImage(picture, 1001, 0)); }, 1001, true},
      {"imported into a sub-folder made after the listing", {},
       [&] { ASSERT_TRUE(Cache().ImportCacheImage(picture, 5501, 0)); }, 5501, true},
      {"removed after the listing", {1001}, [&] { ASSERT_EQ(Cache().RemoveCacheImage(1001), 10001u); }, 1001, false},
      {"the target of a copy after the listing", {1001}, [&] { ASSERT_TRUE(Cache().CopyCacheImage(1001, 1002)); },
       1002, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row starts from the same state. Folder 55 is removed as a whole, not just its file,
    // because one row needs the sub-folder itself to be absent and another needs it to be made
    // after the listing.
    for (UINT id : {1001u, 1002u, target}) std::filesystem::remove(PosixOf(Cache().GetFileName(id, false)));
    std::filesystem::remove_all(PosixOf(Cache().GetFileFolder(5501, false)));
    for (UINT id : c.given) give(id);
    {
      // The scope opens after the given previews are written: a file put there later behind the
      // manager's back need not be in the listing.
      CRKCacheManager::CListingScope scope(&Cache());
      // The first question lists the root and the source's sub-folder.
      EXPECT_EQ(Cache().HasCacheImage(c.source), there(c.source));
      // Rows without a step hold an empty function, and calling one would throw.
      if (c.meanwhile) c.meanwhile();
      EXPECT_EQ(Cache().HasCacheImage(c.source), there(c.source));
      // The copy goes by the same listing, so a stale entry would show here as a refused copy or
      // as one that finds no source.
      EXPECT_EQ(Cache().CopyCacheImage(c.source, target), c.copied);
      EXPECT_EQ(there(target), c.copied);
    }
  }

  // A preview the manager makes for a catalogued file joins the listing too.
  const UINT file = Catalogued(u"a.png");
  // Removed before the scope opens, so that the listing starts without this preview and only
  // CreateCacheImage can add it.
  std::filesystem::remove(PosixOf(Cache().GetFileName(file, false)));
  CRKCacheManager::CListingScope scope(&Cache());
  EXPECT_FALSE(Cache().HasCacheImage(file));
  ASSERT_TRUE(Cache().CreateCacheImage(file, false, nullptr, false, 0));
  EXPECT_TRUE(Cache().HasCacheImage(file));
}

TEST_F(RKCacheManagerTest, OnceTheLastListingScopeEndsTheDiskAnswers) {
  const UINT id = 1001;
  {
    CRKCacheManager::CListingScope scope(&Cache());
    // This question makes the manager list the folder and remember that nothing is there. If that
    // memory outlived the scope, the check after the file is written would fail.
    EXPECT_FALSE(Cache().HasCacheImage(id));
  }
  std::filesystem::create_directories(PosixOf(Cache().GetFileFolder(id, false)));
  std::ofstream(PosixOf(Cache().GetFileName(id, false))) << "preview";
  EXPECT_TRUE(Cache().HasCacheImage(id));
  // A scope given no manager is allowed and changes nothing.
  CRKCacheManager::CListingScope none(nullptr);
  EXPECT_TRUE(Cache().HasCacheImage(id));
}

TEST_F(RKCacheManagerTest, AFileIsAJPEGByTheNameItsRecordHasNow) {
  WriteJpeg("b.jpg");
  const UINT jpeg = Catalogued(u"b.jpg");
  ASSERT_NE(jpeg, 0u);
  EXPECT_TRUE(Cache().IsJPEG(jpeg));
  // The record's name decides, whatever the file on disk holds.
  const struct {
    const char16_t* name;
    bool jpeg;
  } names[] = {{u"b.png", false}, {u"b", false}, {u"b.png.JPEG", true}, {u"b.jpg.png", false}, {u"B.JPG", true}};
  // Only the last extension counts, in upper or lower case: "b.png.JPEG" is a JPEG and "b.jpg.png"
  // is not. The rows rename the same record one after another, so an answer remembered from the
  // row before would be caught.
  for (const auto& n : names) {
    ASSERT_EQ(engine_->Catalog().RenameFile(jpeg, n.name), 10001u);
    EXPECT_EQ(Cache().IsJPEG(jpeg), n.jpeg) << plat::ToUtf8(n.name);
  }
  // An id without a record is answered with false, not with an error.
  EXPECT_FALSE(Cache().IsJPEG(jpeg + 1000));
}

TEST_F(RKCacheManagerTest, CheckAnswersByFileTimesAndJPEGFilesAreShownFromTheirOwnData) {
  WritePicture("a.png", 64, 48, VXPIP::eFormatPNG);
  WriteJpeg("b.jpg");
  const UINT png = Catalogued(u"a.png");
  const UINT jpeg = FileId(u"b.jpg");
  // A scan that holds the file's name asks with it and hears the same.
  auto check = [&](UINT file) {
    const auto answer = Cache().CheckCacheImage(file, 0, false);
    CString name;
    EXPECT_EQ(engine_->Catalog().GetFileName(file, name), 10001u);
    EXPECT_EQ(Cache().CheckCacheImage(file, name, 0, false), answer) << plat::ToUtf8(name.view());
    return answer;
  };
  EXPECT_EQ(check(png), CRKCacheManager::eCacheImageMissing);
  EXPECT_EQ(check(jpeg), CRKCacheManager::eCacheImageNotNeeded);
  EXPECT_TRUE(Cache().IsJPEG(jpeg));
  EXPECT_FALSE(Cache().IsJPEG(png));
  ASSERT_TRUE(Cache().CreateCacheImage(png, false, nullptr, false, 0));
  const std::string preview = PosixOf(Cache().GetFileName(png, false));
  // The times are set by hand because both files were written moments ago. With the preview at the
  // base time, a source 10 seconds older leaves it current, and one 10 seconds newer makes it out
  // of date.
  std::filesystem::last_write_time(preview, BaseTime());
  SetTime("a.png", std::chrono::seconds(-10));
  EXPECT_EQ(check(png), CRKCacheManager::eCacheImageCurrent);
  SetTime("a.png", std::chrono::seconds(10));
  EXPECT_EQ(check(png), CRKCacheManager::eCacheImageOlder);
  // Without the property the same JPEG needs a preview like any other picture, and none has been
  // made.
  engine_->VXPGetProperty(690)->SetBool(false);
  EXPECT_FALSE(Cache().IsJPEG(jpeg));
  EXPECT_EQ(check(jpeg), CRKCacheManager::eCacheImageMissing);
}

TEST(RKCacheManagerValues, PresetsScaledAmountsAndSafeUserNames) {
  CRKCacheManager::SSharpenParams params;
  CRKCacheManager::GetSharpenPreset(12, params);
  EXPECT_EQ(params.Flags, 1u);
  EXPECT_DOUBLE_EQ(params.Radius, 2.0);
  EXPECT_EQ(params.Amount, 150);
  EXPECT_EQ(params.Threshold, 3);
  // The sizes of both records are fixed at compile time, so an added or reordered field that
  // changes them stops the build.
  static_assert(sizeof(CRKCacheManager::SSharpenParams) == 24 && sizeof(CRKCacheManager::SStats) == 32);

  // The amount grows with the reduction from source to target: 3000 to 1500 is a factor of 2, so
  // 80 becomes 160, and a factor of 4 gives 320, held at 255. For 100 to 1500 the product would be
  // about 5, so the floor of a tenth, 8, applies. With the flag off the amount is returned
  // unscaled.
  CRKCacheManager::SSharpenParams scaled;
  scaled.Flags = 1;
  scaled.Amount = 80;
  EXPECT_EQ(CRKCacheManager::ScaledSharpenAmount(scaled, 6000, 4000, 1500, 1000), 255) << "80 x 4, limited";
  EXPECT_EQ(CRKCacheManager::ScaledSharpenAmount(scaled, 3000, 2000, 1500, 1000), 160);
  EXPECT_EQ(CRKCacheManager::ScaledSharpenAmount(scaled, 100, 100, 1500, 1000), 8) << "at least a tenth";
  scaled.Flags = 0;
  EXPECT_EQ(CRKCacheManager::ScaledSharpenAmount(scaled, 6000, 4000, 1500, 1000), 80);

  // Separators, wildcards and control characters each become one underscore, so the length stays
  // the same. Names that are empty or mean a folder themselves, "." and "..", become "user"; dots
  // inside a longer name are harmless once the separators are gone.
  const std::pair<const char16_t*, const char16_t*> names[] = {
      {u"ann", u"ann"}, {u"..", u"user"}, {u".", u"user"}, {u"", u"user"},
      {u"..\\..\\x", u".._.._x"}, {u"a/b:c*?\"<>|", u"a_b_c______"}, {u"t\tab", u"t_ab"},
  };
  for (size_t i = 0; i < std::size(names); ++i)
    EXPECT_EQ(CRKCacheManager::SafeFolderName(names[i].first), CString(names[i].second)) << i;

  CacheStats stats;
  stats.CacheFiles = 3;
  stats.TempBytes = 9;
  stats.Clear();
  EXPECT_EQ(stats.CacheFiles + stats.TempFiles, 0u);
  EXPECT_EQ(stats.CacheBytes + stats.TempBytes, 0u);
}

TEST_F(RKCacheManagerTest, AHostileUserNameKeepsTheTemporaryFolderInsideTheCache) {
  // "..\..\victim" below "<root>temp\" would be the folder beside the root.
  std::filesystem::create_directories(dir_.Posix("tree/cachebase/victim"));
  // The bait: Close empties the temporary folder, so this file would be lost if the name were used
  // as it stands.
  dir_.Write("tree/cachebase/victim/keep.jpg", "keep");
  // The user name is changed while the engine is closed and takes effect when it opens again.
  ASSERT_EQ(engine_->Close(nullptr, 0), 10001u);
  engine_->VXPGetProperty(35)->SetString(u"..\\..\\victim");
  ASSERT_EQ(Open(false), 10001u);
  EXPECT_EQ(Cache().TempFolder(), Cache().RootFolder() + u"temp\\.._.._victim\\");
  Cache().Close();
  EXPECT_TRUE(std::filesystem::exists(dir_.Posix("tree/cachebase/victim/keep.jpg")));
}

// ---- creation

TEST_F(RKCacheManagerTest, CreationSizesByPercentAndPixelsAndJudgesTheQuickLoad) {
  WritePicture("wide.png", 1200, 800, VXPIP::eFormatPNG);
  WritePicture("big.png", 2000, 1500, VXPIP::eFormatPNG);
  WritePicture("enough.png", 798, 600, VXPIP::eFormatPNG);
  const UINT wide = Catalogued(u"wide.png");
  const UINT big = FileId(u"big.png");
  const UINT enough = FileId(u"enough.png");

  // Percent mode at 100 x 100 keeps the loaded size; at 50 x 50 it halves.
  ASSERT_TRUE(Cache().CreateCacheImage(wide, false, nullptr, false, 0));
  EXPECT_EQ(PreviewSize(wide), CSize(1200, 800));
  // Properties 650 and 660 hold width and height. Their unit depends on property 630: percent
  // here, pixels once it is set to 2 below.
  SetOption(650, 50);
  SetOption(660, 50);
  ASSERT_TRUE(Cache().CreateCacheImage(wide, false, nullptr, false, 0));
  EXPECT_EQ(PreviewSize(wide), CSize(600, 400));

  // Pixel mode 1024 x 1024: a given 1200 x 800 image is not taller, so it stays.
  SetOption(630, 2);
  SetOption(650, 1024);
  SetOption(660, 1024);
  VXPIP given;
  ASSERT_TRUE(vxpiptest::MakePattern(given, 1200, 800));
  ASSERT_TRUE(Cache().CreateCacheImage(wide, false, &given, false, 0));
  EXPECT_EQ(PreviewSize(wide), CSize(1200, 800));

  // A quick image of 300 x 225 is below the minimums of 400 x 400: the full
  // picture is loaded and fitted into the box.
  SetOption(650, 300);
  SetOption(660, 300);
  ASSERT_TRUE(Cache().CreateCacheImage(big, false, nullptr, false, 0));
  EXPECT_EQ(PreviewSize(big), CSize(300, 225));
  EXPECT_NE(LogText().find("Too small (AS)"), std::string::npos);
  EXPECT_NE(LogText().find("Load(2) of"), std::string::npos);

  // 399 x 300 against minimums of 400 x 400 is enough (399 >= 400 - 1).
  const size_t fullLoads = [&] {
    // Counts the full loads logged so far. The search resumes one character after each hit, or it
    // would find the same one for ever.
    size_t n = 0;
    const std::string text = LogText();
    for (size_t at = text.find("Load(2) of"); at != std::string::npos; at = text.find("Load(2) of", at + 1)) ++n;
    return n;
  }();
  // Half of 798 x 600 is exactly 399 x 300, so the quick image has the wanted size.
  SetOption(650, 399);
  SetOption(660, 300);
  ASSERT_TRUE(Cache().CreateCacheImage(enough, false, nullptr, false, 0));
  EXPECT_EQ(PreviewSize(enough), CSize(399, 300));
  // The log only grows and already holds the full load of big.png, so the counts before and after
  // are compared instead of looking for the text.
  const std::string text = LogText();
  size_t after = 0;
  for (size_t at = text.find("Load(2) of"); at != std::string::npos; at = text.find("Load(2) of", at + 1)) ++after;
  EXPECT_EQ(after, fullLoads) << "no full load for a quick image that is enough";

  // The marks must alternate strictly, start then end, including creations that went through a
  // second load or were given an image.
  const std::vector<UINT> marks = CreationMarks();
  ASSERT_EQ(marks.size() % 2, 0u);
  for (size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(marks[i], i % 2) << i;
}

TEST_F(RKCacheManagerTest, TheSizeLimitSkipsOneByteOverAndEveryStartHasItsEnd) {
  WritePicture("a.png", 200, 100, VXPIP::eFormatPNG);
  const UINT file = Catalogued(u"a.png");
  const auto size = std::filesystem::file_size(Posix("a.png"));
  // The limit for previews is the scan's maxChecksumSize. The options are read, changed in one
  // field and set again as a whole, so the others keep their values.
  CRKEngine5::SScanFolderOptions options = engine_->GetScanFolderOptions();
  options.maxChecksumSize = size;
  engine_->SetScanFolderOptions(options);
  EXPECT_TRUE(Cache().CreateCacheImage(file, false, nullptr, false, 0)) << "at the limit";
  // The preview made at the limit has to go first, or its file would still be there when the
  // refused creation is checked.
  ASSERT_EQ(Cache().RemoveCacheImage(file), 10001u);
  options.maxChecksumSize = size - 1;
  engine_->SetScanFolderOptions(options);
  // Drops the marks of the successful creation, leaving the two refused ones to count.
  events_.Forget();
  EXPECT_FALSE(Cache().CreateCacheImage(file, false, nullptr, false, 0));
  EXPECT_FALSE(std::filesystem::exists(PosixOf(Cache().GetFileName(file, false))));
  EXPECT_NE(LogText().find("due to size restrictions."), std::string::npos);
  // Also a file that is not catalogued: its start is ended.
  EXPECT_FALSE(Cache().CreateCacheImage(987654, false, nullptr, false, 0));
  // A listener that shows progress between start and end would never stop if a refusal skipped its
  // end.
  EXPECT_EQ(CreationMarks(), (std::vector<UINT>{0, 1, 0, 1}));
}

TEST_F(RKCacheManagerTest, TransparencyLiesOnTheCheckerboardUnlessTheFormatsAlphaIsOff) {
  WritePicture("clear.png", 100, 60, VXPIP::eFormatPNG, true);
  const UINT file = Catalogued(u"clear.png");
  ASSERT_TRUE(Cache().CreateCacheImage(file, false, nullptr, false, 0));
  VXPIP preview;
  ASSERT_TRUE(preview.Load(Cache().GetFileName(file, false)));
  // Even rows: grey squares at x = 10, 30 ...; odd rows at x = 0, 20 ...
  const std::pair<CPoint, COLORREF> samples[] = {
      {CPoint(5, 5), COLORREF(0xFFFFFF)},   {CPoint(15, 5), COLORREF(0xCCCCCC)},
      {CPoint(5, 15), COLORREF(0xCCCCCC)},  {CPoint(15, 15), COLORREF(0xFFFFFF)},
      {CPoint(95, 55), COLORREF(0xFFFFFF)}, {CPoint(85, 55), COLORREF(0xCCCCCC)},
  };
  // The squares are 10 pixels wide. (15, 5) lies in column 1 of row 0 and is grey; (85, 55) lies
  // in column 8 of row 5, an odd row whose even columns are grey. The samples sit in the middle of
  // their squares, away from edges that JPEG blurs.
  for (const auto& [at, expected] : samples) {
    COLORREF colour{};
    ASSERT_TRUE(preview.GetPixelColor(at, colour));
    EXPECT_LE(CMTChannelGap(colour, expected), 12) << at.x << "," << at.y;
  }
  // With the format's alpha switched off, the same file is created again over its old preview and
  // must now show the red beneath the mask.
  manager_.EnableAlpha({2}, false);
  ASSERT_TRUE(Cache().CreateCacheImage(file, false, nullptr, false, 0));
  ASSERT_TRUE(preview.Load(Cache().GetFileName(file, false)));
  COLORREF colour{};
  ASSERT_TRUE(preview.GetPixelColor(CPoint(15, 5), colour));
  EXPECT_LE(CMTChannelGap(colour, COLORREF(0x0000FF)), 12) << "the colours without their mask";
}

TEST_F(RKCacheManagerTest, TwoCreationsOfLargeTransparentPreviewsAtOnceShareTheCheckerboard) {
  WritePicture("small.png", 300, 200, VXPIP::eFormatPNG, true);
  WritePicture("large.png", 2600, 2100, VXPIP::eFormatPNG, true);
  const UINT small = Catalogued(u"small.png");
  const UINT large = FileId(u"large.png");
  std::vector<std::thread> threads;
  // Each thread writes its own element, and both are read only after the joins, so no lock is
  // needed.
  bool results[2] = {};
  // The small preview is made three times to overlap the single large one. A checkerboard that
  // must grow for 2600 x 2100 while the other thread draws with it is the case under test; 3 + 1
  // creations give the count of 4 below.
  threads.emplace_back([&] {
    for (int i = 0; i < 3; ++i) results[0] = Cache().CreateCacheImage(small, false, nullptr, false, 0);
  });
  threads.emplace_back([&] { results[1] = Cache().CreateCacheImage(large, false, nullptr, false, 0); });
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(results[0]);
  EXPECT_TRUE(results[1]);
  EXPECT_EQ(PreviewSize(large), CSize(2600, 2100));
  EXPECT_EQ(Cache().CreationCount(), 4);
}

// ---- loading

TEST_F(RKCacheManagerTest, GetCacheImageFollowsItsFlags) {
  WriteJpeg("a.jpg");
  WritePicture("b.png", 640, 480, VXPIP::eFormatPNG);
  WritePicture("gone.png", 64, 48, VXPIP::eFormatPNG);
  const UINT jpeg = Catalogued(u"a.jpg");
  const UINT png = FileId(u"b.png");
  const UINT gone = FileId(u"gone.png");
  // The file stays in the catalogue but is gone from the disk, which makes it an off-line source.
  std::filesystem::remove(Posix("gone.png"));
  struct Case {
    const char* what;
    UINT file;
    DWORD flags;
    bool result;
    bool cached;
    bool temporary;
  } cases[] = {
      {"a JPEG file is loaded from itself", jpeg, 0, true, false, false},
      {"0x02 never creates in the cache folder", png, 0x02, false, false, false},
      {"0x01 creates a temporary preview", png, 0x01 | 0x02, true, false, true},
      {"the temporary preview is found", png, 0x02, true, false, true},
      {"0x80 uses the preview of a JPEG file", jpeg, 0x80, true, true, false},
      {"an off-line source gets none", gone, 0, false, false, false},
  };
  // The rows build on each other and must keep their order: the temporary preview created by the
  // third is what the fourth finds, although its flags allow no creation in the cache folder.
  for (const Case& c : cases) {
    VXPIP image;
    EXPECT_EQ(Cache().GetCacheImage(c.file, &image, c.flags, nullptr, CSize(320, 240), nullptr, 0, 0, nullptr),
              c.result)
        << c.what;
    EXPECT_EQ(image.HasImage(), c.result) << c.what;
    EXPECT_EQ(std::filesystem::exists(PosixOf(Cache().GetFileName(c.file, false))), c.cached) << c.what;
    EXPECT_EQ(std::filesystem::exists(PosixOf(Cache().GetFileName(c.file, true))), c.temporary) << c.what;
    if (c.result) {
      EXPECT_LE(image.Width(), 320) << c.what;
    }
  }
  // The verb maps a master to the file that stands in for it: its preview is made and loaded.
  WritePicture("master.png", 64, 48, VXPIP::eFormatPNG);
  WritePicture("standin.png", 80, 60, VXPIP::eFormatPNG);
  const UINT master = Catalogued(u"master.png");
  const UINT standIn = FileId(u"standin.png");
  CString sql;
  sql.Format(u"DELETE FROM rel_def; INSERT INTO rel_def (oid,seq,verbs,flags,attributes) VALUES (1,0,1,1,0); "
             u"INSERT INTO rel_rel (moid,loid,def,rtype) VALUES (%u,%u,1,10)",
             master, standIn);
  ASSERT_EQ(engine_->DB().Execute(sql.GetString()), 0);
  // Reopened so that the manager sees the rows just written to its tables.
  engine_->RelationManager().Open();
  VXPIP image;
  ASSERT_TRUE(Cache().GetCacheImage(master, &image, 0, nullptr, CSize(320, 240), nullptr, 0, 1, nullptr));
  EXPECT_EQ(image.Width(), 80);
  EXPECT_TRUE(std::filesystem::exists(PosixOf(Cache().GetFileName(standIn, false))));
  EXPECT_FALSE(std::filesystem::exists(PosixOf(Cache().GetFileName(master, false))));
  CString path;
  EXPECT_TRUE(Cache().GetCacheImageFileName(master, path, 1, false));
  EXPECT_EQ(path, Cache().GetFileName(standIn, false));
  EXPECT_EQ(Cache().CheckCacheImage(master, 1, false), CRKCacheManager::eCacheImageCurrent);
  // Asked with the master's own name, the stand-in still decides.
  EXPECT_EQ(Cache().CheckCacheImage(master, u"master.png", 1, false), CRKCacheManager::eCacheImageCurrent);
}

TEST_F(RKCacheManagerTest, AsynchronousLoadsPostTheirEndAndASecondOfTheSameTagCancelsTheFirst) {
  WritePicture("huge.png", 6000, 4000, VXPIP::eFormatPNG);
  WritePicture("b.png", 640, 480, VXPIP::eFormatPNG);
  const UINT huge = Catalogued(u"huge.png");
  const UINT png = FileId(u"b.png");
  // Both previews exist before the loads start, so the loader threads have only to load them.
  ASSERT_TRUE(Cache().CreateCacheImage(huge, false, nullptr, false, 0));
  ASSERT_TRUE(Cache().CreateCacheImage(png, false, nullptr, false, 0));
  HWND window = testsupport::MakeTestWindow(0, 0, 10, 10);
  ASSERT_NE(window, nullptr);
  // The loaders write to these images and records from their own threads, so they must live until
  // both end messages have come.
  VXPIP first;
  VXPIP second;
  CRKCacheManager::SAsynchInfo one;
  CRKCacheManager::SAsynchInfo two;
  // Window and tag together make the second request replace the first; 42 itself has no meaning.
  one.Window = two.Window = window;
  one.Tag = two.Tag = 42;
  one.Image = &first;
  two.Image = &second;
  one.SizeLimit = two.SizeLimit = 2000;
  CRKCacheManager::SSharpenParams sharpen;
  sharpen.Flags = 1;
  sharpen.Amount = 80;
  ASSERT_TRUE(Cache().GetCacheImage(huge, &first, CRKCacheManager::eFlagAsynch | 0x40, nullptr, CSize(1500, 1000),
                                    &one, 0, 0, &sharpen));
  ASSERT_TRUE(
      Cache().GetCacheImage(png, &second, CRKCacheManager::eFlagAsynch, nullptr, CSize(320, 240), &two, 0, 0, nullptr));
  std::vector<std::pair<WPARAM, LPARAM>> posted;
  testsupport::Eventually([&] {
    // Messages posted to a window reach the queue of the thread that made it, so this thread has
    // to fetch them itself while it waits.
    MSG msg;
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE))
      if (msg.message == CRKCacheManager::REG_MSG()) posted.emplace_back(msg.wParam, msg.lParam);
    return posted.size() >= 2;
  });
  ASSERT_EQ(posted.size(), 2u);
  // The first was cancelled (or had ended); either way it told its window.
  EXPECT_EQ(posted[0].second, reinterpret_cast<LPARAM>(&one));
  // lParam is the address of the request's record, which tells the two apart, and wParam 0 means
  // the load succeeded.
  EXPECT_EQ(posted[1], std::make_pair(WPARAM(0), reinterpret_cast<LPARAM>(&two)));
  EXPECT_EQ(second.Width(), 320);
  // The first load may be cancelled or finish in time, depending on the threads; sharpening is
  // expected only if it finished.
  if (posted[0].first == 0) {
    EXPECT_EQ(one.Sharpened, 1);
  }
  DestroyWindow(window);
}

TEST_F(RKCacheManagerTest, SynchronousLoadsSharpenAndTakeTheProfileOnlyWithinTheSizeLimit) {
  WritePicture("huge.png", 6000, 4000, VXPIP::eFormatPNG);
  const UINT huge = Catalogued(u"huge.png");
  ASSERT_TRUE(Cache().CreateCacheImage(huge, false, nullptr, false, 0));
  EXPECT_EQ(PreviewSize(huge), CSize(6000, 4000));
  CRKCacheManager::SAsynchInfo record;
  // The limit is compared with the size asked for, 1500 x 1000: 800 is below its longer side, so
  // neither step runs, while 1500 is just enough and both do. The size of the image is the same
  // either way.
  for (const auto& [limit, marked] : {std::pair{DWORD(800), BYTE(0)}, std::pair{DWORD(1500), BYTE(1)}}) {
    record.SizeLimit = limit;
    VXPIP image;
    ASSERT_TRUE(Cache().GetCacheImage(huge, &image, 0x20 | 0x40, nullptr, CSize(1500, 1000), &record, 0, 0, nullptr));
    EXPECT_EQ(image.Width(), 1500);
    EXPECT_EQ(image.Height(), 1000);
    EXPECT_EQ(record.ProfileApplied, marked) << limit;
    EXPECT_EQ(record.Sharpened, marked) << limit;
  }
}

// ---- statistics, purging and closing

TEST_F(RKCacheManagerTest, StatisticsAreRecountedAfterChanges) {
  WritePicture("a.png", 64, 48, VXPIP::eFormatPNG);
  const UINT file = Catalogued(u"a.png");
  CacheStats before;
  // Counts are taken as differences from this first result, so files that are already in the
  // folders do not matter.
  Cache().GetStats(before, true);
  EXPECT_FALSE(Cache().StatsDirty());
  ASSERT_TRUE(Cache().CreateCacheImage(file, false, nullptr, false, 0));
  ASSERT_TRUE(Cache().CreateCacheImage(file, true, nullptr, false, 0));
  EXPECT_TRUE(Cache().StatsDirty());
  CacheStats after;
  Cache().GetStats(after, true);
  EXPECT_EQ(after.CacheFiles, before.CacheFiles + 2) << "the temporary folder lies inside the cache folder";
  EXPECT_EQ(after.TempFiles, before.TempFiles + 1);
  const auto bytes = std::filesystem::file_size(PosixOf(Cache().GetFileName(file, true)));
  EXPECT_EQ(after.TempBytes, before.TempBytes + bytes);
  // Only the preview in the cache folder goes. The temporary one stays and is counted in both
  // totals, so the cache total is one above the start.
  ASSERT_EQ(Cache().RemoveCacheImage(file), 10001u);
  Cache().GetStats(after, true);
  EXPECT_EQ(after.CacheFiles, before.CacheFiles + 1);
}

TEST_F(RKCacheManagerTest, PurgingStartsAboveNineTenthsOfTheLimitAndRemovesTheOldestHistoryFirst) {
  SetOption(830, 1);
  engine_->VXPGetProperty(820)->SetBool(true);
  // Sparse previews of 10 MiB apparent size: 96 with history, 3 without.
  auto sparse = [&](UINT id) {
    // Previews of 10 MiB each are only resized to that length, not written, so about a gigabyte of
    // cache costs almost no disk space or time. It works because the manager adds up file lengths.
    const std::string path = PosixOf(Cache().GetFileName(id, false));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path).close();
    std::filesystem::resize_file(path, 10u << 20);
  };
  CRKSQLite& db = engine_->DB();
  auto history = [&](UINT first, UINT count) {
    for (UINT id = first; id < first + count; ++id) {
      sparse(id);
      CRKSQLite::CStatement row(&db);
      ASSERT_EQ(row.Prepare(u"INSERT INTO filehist (oid, ts, type, userid, oid2, flags) VALUES (?1, ?2, 1, '', 0, 0)"),
                0);
      row.BindInt(1, id);
      // Id 1000 gets 40000 and id 1092 gets 39908, so age runs against the ids and a purge that
      // simply went by id would remove the wrong files.
      row.BindDouble(2, 41000.0 - id);  // the highest id is the oldest
      ASSERT_EQ(row.Execute(), 0);
    }
  };
  history(1000, 89);
  for (UINT id : {5000u, 5001u, 5002u}) sparse(id);
  // 92 x 10 MiB is below 0.9 GiB: nothing goes.
  Cache().RemoveCacheImage(999999);
  Cache().PurgeCache();
  CacheStats stats;
  Cache().GetStats(stats, false);
  EXPECT_EQ(stats.CacheFiles, 92u);
  // Four more make 96 files of 10 MiB, 960 MiB in all. The threshold is 0.9 x 1024 = 921.6 MiB,
  // which the 920 MiB of before just missed.
  history(1089, 4);
  Cache().RemoveCacheImage(999999);
  Cache().PurgeCache();
  // 96 x 10 MiB is above: the 50 oldest go, then the count is below.
  Cache().GetStats(stats, true);
  // One batch of 50 leaves 46 files, or 460 MiB, well below the threshold, so no second batch
  // follows.
  EXPECT_EQ(stats.CacheFiles, 46u);
  // The 50 oldest are the ids 1043 to 1092; everything below 1043 must still be there.
  for (UINT id = 1000; id < 1093; ++id)
    EXPECT_EQ(std::filesystem::exists(PosixOf(Cache().GetFileName(id, false))), id < 1043) << id;
  // Previews without a history row have no age to go by and are not touched in this batch.
  for (UINT id : {5000u, 5001u, 5002u}) EXPECT_TRUE(std::filesystem::exists(PosixOf(Cache().GetFileName(id, false))));
  EXPECT_NE(LogText().find("PurgeCache: 50 files purged. 460 MB used by the cache."), std::string::npos);
}

TEST_F(RKCacheManagerTest, CloseStopsTheLoadersAndEmptiesTheTemporaryFolder) {
  WritePicture("a.png", 64, 48, VXPIP::eFormatPNG);
  const UINT file = Catalogued(u"a.png");
  // At least one loader runs once the engine is open, and never more than four here.
  EXPECT_GE(Cache().LoaderCount(), 1u);
  EXPECT_LE(Cache().LoaderCount(), 4u);
  ASSERT_TRUE(Cache().CreateCacheImage(file, true, nullptr, false, 0));
  Cache().Close();
  EXPECT_EQ(Cache().LoaderCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(PosixOf(Cache().GetFileName(file, true))));
  VXPIP image;
  // The temporary preview is gone, and 0x02 bars making one in the cache folder, so the request
  // fails and does not wait for a loader that no longer runs.
  EXPECT_FALSE(Cache().GetCacheImage(file, &image, 0x02, nullptr, CSize(10, 10), nullptr, 0, 0, nullptr));
}

TEST_F(RKCacheManagerTest, TheCoreWorkerCreatesThePreviewsOfNewFiles) {
  WritePicture("a.png", 640, 480, VXPIP::eFormatPNG);
  WriteJpeg("b.jpg");
  const UINT png = Catalogued(u"a.png");
  const UINT jpeg = FileId(u"b.jpg");
  CRKEngineUpdateQueue& queue = engine_->UpdateQueue();
  // Cataloguing may have queued work of its own. With the queue emptied first, the two entries
  // added next are the only ones the worker has to finish.
  ASSERT_EQ(queue.RemoveEntry(0, CRKEngineUpdateQueue::eAll), 10001u);
  ASSERT_EQ(queue.AddEntries({png, jpeg}, CRKEngineUpdateQueue::eCore, 0x10, 0), 10001u);
  // Started after both entries are in, so the worker cannot find the queue empty or half filled.
  engine_->StartBackgroundQueues();
  const std::string preview = PosixOf(Cache().GetFileName(png, false));
  // Both entries done: the one preview made, the other's left out.
  EXPECT_TRUE(testsupport::Eventually([&] { return std::filesystem::exists(preview) && QueueRows().empty(); }))
      << LogText();
  EXPECT_EQ(PreviewSize(png), CSize(640, 480));
  EXPECT_FALSE(std::filesystem::exists(PosixOf(Cache().GetFileName(jpeg, false)))) << "JPEG files show themselves";
}

}  // namespace
