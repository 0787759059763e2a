// The slide show's options through a real settings store of the test:
// every field's round trip, a value written before the sharpen preset was
// stored, the caption width clamped, the defaults without a stored value,
// a value cut short (defaults for what is missing, the reason in the log),
// a font record of another length than the one written, and the reset of
// the stored window placements.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "base/RKMemFile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/tests/viewer/DXCacheTestSupport.h"
#include "src/app/viewer/RKSlideShow.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

using Options = CRKSlideShow::SOptions;

// Checks how the slide show's options travel between an options object and the settings store,
// each test using a store and a log opened in its test folder. Values reach the store in two ways:
// SaveSettings writes them for the round trip, while WriteStream lays the items out by hand, so
// that older, shortened or odd streams can be built and put there by StoreRaw. Loading then fills
// a fresh show, whose fields are compared one by one with the defaults or with the numbers
// written.
class SlideShowSettingsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works on a store that did
  // not open.
  void SetUp() override {
    ASSERT_TRUE(dxcachetest::ViewerGui());
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir.Win(u"settings.vxs").c_str(), true, u"settings", true));
    app_.GetLog()->Open(dir.Win(u"log.txt").c_str(), 10);
  }
  void TearDown() override {
    app_.GetLog()->Close();
    VXSettingsStore::Instance()->Close();
  }
  // Closes the log before reading its file and opens it again afterwards, so the test can go on
  // logging and TearDown finds it open.
  std::string Log() {
    app_.GetLog()->Close();
    const std::string text = dir.Read("log.txt");
    app_.GetLog()->Open(dir.Win(u"log.txt").c_str(), 10);
    return text;
  }
  static void StoreRaw(CRKMemFile& file) {
    // Writing has left the position at the end of the file. The assertion below ends only this
    // helper on failure, not the test that called it.
    file.Rewind();
    ASSERT_TRUE(VXSettingsStore::Instance()->SetFileU(CRKSlideShow::kSettingsKey, &file));
  }
  // A stream of the given options version, written item by item as a
  // stored value of that version lies.
  static void WriteStream(CRKMemFile& file, WORD version, LONG width, DWORD fontBytes = sizeof(LOGFONTW)) {
    // The first flags word, 0x2A, differs on purpose from the 0x2B written further down, so a test
    // can tell which of the two a load keeps.
    file << version << DWORD(0x2A) << LONG(2) << DWORD(0x00112233) << LONG(1110) << DWORD(9000) << DWORD(2500);
    // Version 1 has no sharpen preset, so its later items lie four bytes earlier. Up to here a
    // version 2 stream takes 2 + 6 * 4 + 4 = 30 bytes.
    if (version >= 2) file << DWORD(7);
    LOGFONTW font{};
    std::memcpy(font.lfFaceName, u"Serif", sizeof(u"Serif"));
    font.lfHeight = -40;
    font.lfWeight = 700;
    // The record is as long as the caller asks: a shorter one cuts the font off, a longer one is
    // padded with zeros. The length goes into the stream ahead of the bytes, so a reader can find
    // the next item.
    std::vector<BYTE> bytes(fontBytes, 0);
    std::memcpy(bytes.data(), &font, std::min<size_t>(fontBytes, sizeof(font)));
    file << WORD(1) << DWORD(0x2B) << LONG(2) << LONG(120) << width << CString(u"{File.Name}") << fontBytes;
    file.Write(bytes.data(), fontBytes);
    // The alpha is written as a whole LONG with a bit above the low byte: 0x1C8 must come back as
    // 0xC8, which is 200.
    file << DWORD(0x0000FF00) << DWORD(0x00404040) << LONG(0x1C8);
  }

  // Declared before the application object and so destroyed after it.
  testsupport::TestFolder dir;
  COrvidaApp app_;
};

void ExpectDefaults(const Options& o, const char* context) {
  SCOPED_TRACE(context);
  // 0x113 is 0x100 + 0x10 + 2 + 1. Comparing the whole word also catches a further flag switched
  // on by default, which the single checks below would miss.
  EXPECT_EQ(o.m_dwFlags, 0x113u);
  EXPECT_TRUE(o.Has(CRKSlideShow::eFlagFullScreen));
  EXPECT_TRUE(o.Has(CRKSlideShow::eFlagWrap));
  EXPECT_TRUE(o.Has(CRKSlideShow::eFlagStartPlaying));
  EXPECT_TRUE(o.Has(CRKSlideShow::eFlagKeepAwake));
  EXPECT_EQ(o.m_nScaleMode, 0);
  EXPECT_EQ(o.m_nSharpenPreset, 3u);
  EXPECT_EQ(DWORD(o.m_crBackground), 0u);
  EXPECT_EQ(o.m_nTransition, 10);
  EXPECT_EQ(o.m_dwSlideTime, 5000u);
  EXPECT_EQ(o.m_dwTransitionTime, 1000u);
  const CRKSlideShow::STextOverlay& t = o.m_textOverlay;
  EXPECT_EQ(plat::ToUtf8(t.m_font.lfFaceName), "Tahoma");
  // A negative height in a LOGFONTW asks for a character height rather than a cell height. Only
  // the sign is checked, as the number of pixels depends on the resolution.
  EXPECT_LT(t.m_font.lfHeight, 0) << "24 points at the screen's resolution";
  EXPECT_EQ(t.m_nPosition, CRKSlideShow::eCaptionTop);
  EXPECT_EQ(t.m_nHeight, 80);
  EXPECT_EQ(t.m_nWidth, 80);
  EXPECT_EQ(plat::ToUtf8(t.m_strTemplate.GetString()),
            "{File.FullName} ({SlideShow.CurrentSlide}/{SlideShow.TotalSlides})");
  EXPECT_EQ(DWORD(t.m_crText), 0xFFFFFFu);
  EXPECT_EQ(DWORD(t.m_crBackground), 0x323232u);
  EXPECT_EQ(t.m_nAlpha, 32);
}

TEST_F(SlideShowSettingsTest, WithoutAStoredValueEveryOptionHasItsDefault) {
  CRKSlideShow show;
  show.LoadSettings();
  ExpectDefaults(show.m_options, "nothing stored");
  // Moves one field off its default of 10, so that the second comparison shows Reset at work and
  // not just values left from the load.
  show.m_options.m_nTransition = 20;
  show.m_options.Reset();
  ExpectDefaults(show.m_options, "after Reset");
  EXPECT_EQ(show.m_options.SharpenParams().Amount, [] {
    CRKCacheManager::SSharpenParams third;
    CRKCacheManager::GetSharpenPreset(3, third);
    return third.Amount;
  }()) << "the preset's parameters come from the cache manager";
}

TEST_F(SlideShowSettingsTest, EveryFieldGoesThroughTheStoreAndComesBack) {
  CRKSlideShow written;
  Options& o = written.m_options;
  // The top bit stands for a flag the program does not know; it has to survive the load and the
  // save unchanged.
  o.m_dwFlags = 0x80000000u | CRKSlideShow::eFlagAnnotations | CRKSlideShow::eFlagRandomOrder;
  o.m_nScaleMode = 2;
  o.m_nSharpenPreset = 8;
  o.m_crBackground = RGB(1, 2, 3);
  o.m_nTransition = 1130;
  o.m_dwSlideTime = 120000;
  // Zero differs from the default of 1000, so a stored zero must not be taken for a missing value.
  o.m_dwTransitionTime = 0;
  CRKSlideShow::STextOverlay& t = o.m_textOverlay;
  std::memcpy(t.m_font.lfFaceName, u"DejaVu Sans", sizeof(u"DejaVu Sans"));
  t.m_font.lfHeight = -17;
  t.m_font.lfWeight = 700;
  t.m_font.lfItalic = 1;
  t.m_nPosition = 7;
  t.m_nHeight = 500;
  t.m_nWidth = 100;
  t.m_strTemplate = u"{File.Name}\r\n{SlideShow.CurrentSlide}";
  t.m_crText = RGB(9, 8, 7);
  t.m_crBackground = RGB(200, 100, 0);
  t.m_nAlpha = 255;
  // Gives the written show a slide, so that the empty list in the show read back means something.
  written.m_slides.emplace_back(4u, CString(u"C:\\a.jpg"));
  written.SaveSettings();

  CRKSlideShow read;
  read.LoadSettings();
  const Options& r = read.m_options;
  EXPECT_EQ(r.m_dwFlags, o.m_dwFlags) << "unknown bits are kept";
  EXPECT_EQ(r.m_nScaleMode, 2);
  EXPECT_EQ(r.m_nSharpenPreset, 8u);
  EXPECT_EQ(DWORD(r.m_crBackground), DWORD(RGB(1, 2, 3)));
  EXPECT_EQ(r.m_nTransition, 1130);
  EXPECT_EQ(r.m_dwSlideTime, 120000u);
  EXPECT_EQ(r.m_dwTransitionTime, 0u);
  // Compares all bytes of the record, including those of the face name behind its terminating
  // zero.
  EXPECT_EQ(std::memcmp(&r.m_textOverlay.m_font, &t.m_font, sizeof(LOGFONTW)), 0) << "the whole font record";
  EXPECT_EQ(r.m_textOverlay.m_nPosition, 7) << "any position is kept";
  EXPECT_EQ(r.m_textOverlay.m_nHeight, 500);
  EXPECT_EQ(r.m_textOverlay.m_nWidth, 100);
  EXPECT_EQ(r.m_textOverlay.m_strTemplate, t.m_strTemplate);
  EXPECT_EQ(DWORD(r.m_textOverlay.m_crText), DWORD(RGB(9, 8, 7)));
  EXPECT_EQ(DWORD(r.m_textOverlay.m_crBackground), DWORD(RGB(200, 100, 0)));
  EXPECT_EQ(r.m_textOverlay.m_nAlpha, 255);
  EXPECT_TRUE(read.m_slides.empty()) << "the slides are never stored";
}

TEST_F(SlideShowSettingsTest, OlderStreamsAndOutOfRangeWidthsReadAsTheirVersionAndRangeSay) {
  struct Case {
    WORD version;
    LONG width;
    DWORD sharpen;
    LONG readWidth;
  };
  // Version 1 falls back to preset 3, version 2 reads the stored 7. Widths are held to 1 to 100:
  // 60 stays, 0 and -5 become 1, 250 becomes 100.
  const Case cases[] = {{1, 60, 3, 60}, {2, 60, 7, 60}, {2, 0, 7, 1}, {2, 250, 7, 100}, {2, -5, 7, 1}, {1, 250, 3, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "version " << c.version << ", width " << c.width);
    CRKMemFile file(false, 4096, 4096);
    WriteStream(file, c.version, c.width);
    StoreRaw(file);
    CRKSlideShow show;
    show.LoadSettings();
    const Options& o = show.m_options;
    EXPECT_EQ(o.m_nSharpenPreset, c.sharpen);
    EXPECT_EQ(o.m_textOverlay.m_nWidth, c.readWidth);
    EXPECT_EQ(o.m_dwFlags, 0x2Bu) << "the second flags word wins";
    EXPECT_EQ(o.m_nScaleMode, 2);
    EXPECT_EQ(DWORD(o.m_crBackground), 0x00112233u);
    EXPECT_EQ(o.m_nTransition, 1110);
    EXPECT_EQ(o.m_dwSlideTime, 9000u);
    EXPECT_EQ(o.m_dwTransitionTime, 2500u);
    EXPECT_EQ(o.m_textOverlay.m_nPosition, 2);
    EXPECT_EQ(o.m_textOverlay.m_nHeight, 120);
    EXPECT_EQ(plat::ToUtf8(o.m_textOverlay.m_strTemplate.GetString()), "{File.Name}");
    EXPECT_EQ(plat::ToUtf8(o.m_textOverlay.m_font.lfFaceName), "Serif");
    EXPECT_EQ(DWORD(o.m_textOverlay.m_crText), 0x0000FF00u);
    EXPECT_EQ(DWORD(o.m_textOverlay.m_crBackground), 0x00404040u);
    EXPECT_EQ(o.m_textOverlay.m_nAlpha, 0xC8) << "the low byte of the stored alpha";
  }
}

TEST_F(SlideShowSettingsTest, AFontRecordOfAnotherLengthKeepsTheBytesThatFitAndTheItemsAfterIt) {
  // LOGFONTW has 92 bytes, with the face name from byte 28. A record of 60 still holds 16
  // characters of the name, enough for Serif; one of 300 has 208 surplus bytes that the load must
  // step over to reach the text colour.
  for (const DWORD bytes : {DWORD(60), DWORD(92), DWORD(300)}) {
    SCOPED_TRACE(bytes);
    CRKMemFile file(false, 4096, 4096);
    WriteStream(file, 2, 50, bytes);
    // Load is called directly here, without StoreRaw, so the test has to rewind the file itself.
    file.Rewind();
    CRKSlideShow show;
    EXPECT_TRUE(show.Load(file));
    EXPECT_EQ(plat::ToUtf8(show.m_options.m_textOverlay.m_font.lfFaceName), "Serif");
    EXPECT_EQ(DWORD(show.m_options.m_textOverlay.m_crText), 0x0000FF00u) << "read in place after the font";
    EXPECT_EQ(show.m_options.m_textOverlay.m_nAlpha, 0xC8);
  }
}

TEST_F(SlideShowSettingsTest, AValueCutShortKeepsWhatWasReadTheDefaultsForTheRestAndLogsWhy) {
  CRKMemFile whole(false, 4096, 4096);
  WriteStream(whole, 2, 50);
  const ULONGLONG length = ULONGLONG(whole.GetFileSize());
  struct Case {
    ULONGLONG bytes;
    LONG transition;  // what the show has after the load
    LONG position;
  };
  // 2 bytes: the version only; 30: the first items; length - 3: all but
  // the last item's end.
  const Case cases[] = {{2, 10, 1}, {30, 1110, 1}, {length - 3, 1110, 2}};
  // The cut at 30 bytes falls right behind the sharpen preset, so the transition is read but the
  // caption's position stays at its default of 1. The cut at length - 3 leaves one of the alpha's
  // four bytes, and the position 2 before it is kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::vector<BYTE> bytes(size_t(c.bytes));
    // Each round copies from the start, and the read of the round before has moved the position.
    whole.Rewind();
    whole.Read(bytes.data(), UINT(c.bytes));
    CRKMemFile cut(false, 4096, 4096);
    cut.Write(bytes.data(), UINT(c.bytes));
    StoreRaw(cut);
    CRKSlideShow show;
    // Neither the default 10 nor the stored 1110, so the load itself must have set whatever is
    // found afterwards, even when only the version could be read.
    show.m_options.m_nTransition = 0;
    show.LoadSettings();
    EXPECT_EQ(show.m_options.m_nTransition, c.transition);
    EXPECT_EQ(show.m_options.m_textOverlay.m_nPosition, c.position);
    EXPECT_EQ(show.m_options.m_dwSlideTime, c.bytes >= 30 ? 9000u : 5000u);
  }
  EXPECT_NE(Log().find("RKSlideShow"), std::string::npos) << "each failed load names the source";
}

TEST_F(SlideShowSettingsTest, ResettingThePlacementsDeletesBothKeysAndNothingElse) {
  VXSettingsStore& store = *VXSettingsStore::Instance();
  VXBlob blob;
  blob.Create(44);
  blob.Fill(0);
  // The third key has the same prefix but is not one of the two to be reset; it shows that the
  // deletion goes by exact key.
  for (const char16_t* key : {u"slideshow.wp.0", u"slideshow.wp.1", u"slideshow.wp.2"})
    ASSERT_TRUE(store.SetBlobU(key, blob));
  CRKSlideShowWnd::ResetWindowPlacements();
  EXPECT_FALSE(store.HasU(u"slideshow.wp.0"));
  EXPECT_FALSE(store.HasU(u"slideshow.wp.1"));
  EXPECT_TRUE(store.HasU(u"slideshow.wp.2"));
  // A second call finds both keys already gone and must cope with that.
  CRKSlideShowWnd::ResetWindowPlacements();
  EXPECT_FALSE(store.HasU(u"slideshow.wp.0")) << "nothing to delete changes nothing";
}

}  // namespace
