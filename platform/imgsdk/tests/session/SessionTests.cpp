/*
 * Checks the life of a session from creation to destruction: its handle, its picture, its settings
 * and its last error text. Calls return 1 or a non-zero handle on success and 0 on failure, and a
 * failure on a live session leaves a text that can be read back. Some tests steer process-wide
 * state, such as the id counter, the injected failures and the profile path, so they depend on
 * nothing else creating sessions or changing those values meanwhile.
 */
#include <gtest/gtest.h>

#include "ImagingTestSession.h"

using namespace plat::img;
using imaging_test::OwnedSession;

TEST(SdkSession, NewSessionsAreDistinctAndNonZero) {
  OwnedSession a, b;
  EXPECT_NE(Session(a), 0u);
  EXPECT_NE(Session(b), 0u);
  EXPECT_NE(Session(a), Session(b));
  EXPECT_TRUE(IsSession(a));
  EXPECT_FALSE(HasPicture(a));
  EXPECT_EQ(GetLastErrorText(a), CString());
}

TEST(SdkSession, StaleAndUnknownHandlesFailWithoutText) {
  // A plain handle, because the test destroys the session itself and then goes on using the dead
  // value.
  Session stale = NewSession();
  ASSERT_NE(stale, 0u);
  ASSERT_EQ(NewPicture(stale, 2, 2, RGB(1, 2, 3)), 1);
  ASSERT_EQ(DestroySession(stale), 1);
  // A destroyed handle and zero must behave alike. With no session behind them there is nowhere to
  // keep an error text, so the text stays empty even after the failed calls above it.
  for (Session handle : {stale, Session(0)}) {
    SCOPED_TRACE(handle);
    EXPECT_FALSE(IsSession(handle));
    EXPECT_EQ(DestroySession(handle), 0);
    EXPECT_EQ(NewPicture(handle, 1, 1, RGB(0, 0, 0)), 0);
    PictureInfo info;
    EXPECT_EQ(GetPictureInfo(handle, info), 0);
    EXPECT_EQ(DuplicateSession(handle), 0u);
    EXPECT_EQ(GetBitsPtr(handle), nullptr);
    EXPECT_EQ(GetBitmapInfoPtr(handle), nullptr);
    std::vector<BYTE> dib;
    EXPECT_EQ(GetDIB(handle, 0, dib), 0);
    EXPECT_EQ(UnloadPicture(handle), 0);
    EXPECT_EQ(GetLastErrorText(handle), CString());
  }
  OwnedSession live;
  // Here the first session is alive, so the failure is recorded there, although the bad handle is
  // the second one.
  EXPECT_EQ(ExchangePictures(live, stale), 0);
  EXPECT_EQ(GetLastErrorText(live), CString(u"the other session does not exist"));
}

TEST(SdkSession, InjectedFailuresAffectOnlyTheNextNewSessions) {
  FailNewSessionsForTesting(2);
  EXPECT_EQ(NewSession(), 0u);
  EXPECT_EQ(NewSession(), 0u);
  OwnedSession after;
  EXPECT_NE(Session(after), 0u);
}

TEST(SdkSession, TheCounterSkipsZeroAndIdsInUseWhenItWraps) {
  SetNextSessionIdForTesting(0xFFFFFFFFu);
  OwnedSession last;
  EXPECT_EQ(Session(last), 0xFFFFFFFFu);
  OwnedSession first;  // the counter wrapped to 0, which is skipped
  EXPECT_EQ(Session(first), 1u);
  // 1 still belongs to the session above, which stays in scope, so the search moves on to 2.
  SetNextSessionIdForTesting(1);
  OwnedSession skipping;
  EXPECT_EQ(Session(skipping), 2u);
  SetNextSessionIdForTesting(0xFFFFFFFFu);
  OwnedSession wrapped;  // past the last id in use and past 0 and 1 and 2 in use
  EXPECT_EQ(Session(wrapped), 3u);
}

TEST(SdkSession, NewPictureIsA24BitMemoryPictureWithoutMask) {
  OwnedSession s;
  ASSERT_EQ(NewPicture(s, 5, 3, RGB(10, 20, 30)), 1);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(s, info), 1);
  EXPECT_EQ(info.width, 5);
  EXPECT_EQ(info.height, 3);
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_EQ(info.originalWidth, 5u);
  EXPECT_EQ(info.originalHeight, 3u);
  EXPECT_EQ(info.format, kFormatMemory);
  EXPECT_EQ(info.grey, 0);
  EXPECT_DOUBLE_EQ(info.gamma, 2.2);
  EXPECT_FALSE(HasAlphaMask(s));
  WORD rgb[3];
  // (4, 2) is the last pixel of a 5 x 3 picture, which shows that the fill reaches the far corner.
  ASSERT_EQ(GetPixel(s, 4, 2, rgb), 1);
  EXPECT_EQ(rgb[0], 10);
  EXPECT_EQ(rgb[1], 20);
  EXPECT_EQ(rgb[2], 30);
}

TEST(SdkSession, NoPictureIsAFailureWithText) {
  OwnedSession s;
  PictureInfo info;
  EXPECT_EQ(GetPictureInfo(s, info), 0);
  EXPECT_EQ(GetLastErrorText(s), CString(u"no picture"));
  ASSERT_EQ(NewPicture(s, 0, 0, RGB(0, 0, 0)), 1);  // an empty picture is a picture
  EXPECT_EQ(GetPictureInfo(s, info), 1);
  EXPECT_EQ(info.width, 0);
  ASSERT_EQ(UnloadPicture(s), 1);
  EXPECT_TRUE(IsSession(s));
  EXPECT_FALSE(HasPicture(s));
}

TEST(SdkSession, RefusedSizesFailWithTextAndKeepThePicture) {
  // 262145 x 1 needs under 1 MB of pixels, so its refusal comes from a limit on the side and not
  // on the total. The largest int squared checks that the size computation does not overflow into
  // something acceptable.
  struct Case {
    int width, height;
    const char16_t* text;
  } cases[] = {
      {-1, 5, u"the picture's size is negative"},
      {5, -1, u"the picture's size is negative"},
      {262145, 1, u"the picture is too large"},
      {0x7FFFFFFF, 0x7FFFFFFF, u"the picture is too large"},
      {40000, 40000, u"the picture is too large"},  // 4.8 GB of rows
  };
  OwnedSession s;
  ASSERT_EQ(NewPicture(s, 2, 1, RGB(1, 1, 1)), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(NewPicture(s, c.width, c.height, RGB(0, 0, 0)), 0);
    EXPECT_EQ(GetLastErrorText(s), CString(c.text));
    PictureInfo info;
    // The 2 x 1 picture must survive a refused size, so the request has to be checked before the
    // old picture is dropped.
    ASSERT_EQ(GetPictureInfo(s, info), 1);
    EXPECT_EQ(info.width, 2);
  }
}

TEST(SdkSession, DuplicateCopiesPictureAndSettingsDeeply) {
  OwnedSession s;
  SessionSettings settings;
  settings.jpegQuality = 42;
  settings.kodakProfileFolder = u"C:\\profiles\\";
  ASSERT_EQ(SetSettings(s, settings), 1);
  ASSERT_EQ(NewPicture(s, 2, 2, RGB(1, 2, 3)), 1);
  ASSERT_EQ(SetResolution(s, 300, 150), 1);
  ASSERT_EQ(SetOperationRect(s, 0, 0, 1, 1, 3), 1);
  OwnedSession copy(DuplicateSession(s));
  ASSERT_NE(Session(copy), 0u);
  SessionSettings copied;
  ASSERT_EQ(GetSettings(copy, copied), 1);
  EXPECT_EQ(copied.jpegQuality, 42);
  EXPECT_EQ(copied.kodakProfileFolder, CString(u"C:\\profiles\\"));
  WORD x = 0, y = 0;
  ASSERT_EQ(GetResolution(copy, x, y), 1);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 150);
  int l, t, r, b;
  short flag;
  ASSERT_EQ(GetOperationRect(copy, l, t, r, b, flag), 1);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(flag, 3);
  // The copy has its own pixels.
  GetBitsPtr(copy)[0] = 99;
  // Pixels are stored blue first, so byte 0 of RGB(1, 2, 3) is 3. It would read 99 if both
  // sessions shared one buffer.
  EXPECT_EQ(GetBitsPtr(s)[0], 3);
  EXPECT_NE(GetBitsPtr(s), GetBitsPtr(copy));
}

TEST(SdkSession, ExchangeSwapsPicturesAndKeepsSettings) {
  OwnedSession a, b;
  SessionSettings settings;
  settings.jpegQuality = 10;
  ASSERT_EQ(SetSettings(a, settings), 1);
  ASSERT_EQ(NewPicture(a, 3, 1, RGB(0, 0, 0)), 1);
  // The second session has no picture, so the exchange also moves that absence: the first one ends
  // up empty.
  ASSERT_EQ(ExchangePictures(a, b), 1);
  EXPECT_FALSE(HasPicture(a));
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(b, info), 1);
  EXPECT_EQ(info.width, 3);
  SessionSettings kept;
  ASSERT_EQ(GetSettings(a, kept), 1);
  EXPECT_EQ(kept.jpegQuality, 10);
  ASSERT_EQ(GetSettings(b, kept), 1);
  // 75 is the default quality; 10 here would mean that the settings had travelled with the
  // picture.
  EXPECT_EQ(kept.jpegQuality, 75);
  // Exchanging a session with itself succeeds and must not lose the picture.
  EXPECT_EQ(ExchangePictures(b, b), 1);
  EXPECT_TRUE(HasPicture(b));
}

TEST(SdkSession, ProcessWideSettings) {
  const CString before = GetCMYKProfilePath();
  const bool nikon = GetUseNikonSDK();
  SetCMYKProfilePath(u"C:\\icc\\cmyk.icc");
  SetUseNikonSDK(!nikon);
  EXPECT_EQ(GetCMYKProfilePath(), CString(u"C:\\icc\\cmyk.icc"));
  EXPECT_EQ(GetUseNikonSDK(), !nikon);
  // These values outlive the test, so they are put back for the tests that follow. The checks
  // above are EXPECT and not ASSERT, so a mismatch does not skip the restoring.
  SetCMYKProfilePath(before);
  SetUseNikonSDK(nikon);
}
