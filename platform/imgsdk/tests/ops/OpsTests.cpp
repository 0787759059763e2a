/*
 * Runs picture operations through session handles and reads the results back to see what changed
 * and what did not. A generated ramp gives known pixels; each test loads it into its own session,
 * prepares depth, mask, callback or rectangle, runs the operation and compares. Operations report
 * 1 for success and 0 for refusal, with a message kept on the session. Setup steps use ASSERT,
 * since later comparisons mean nothing if they fail, and tables of captureless lambdas let one
 * body serve several operations.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../ImagingTestSession.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingOps.h"

namespace {

namespace img = plat::img;
using imaging_test::OwnedSession;

// Red climbs from left to right and green from top to bottom, both reaching 255 at the far edge:
// at width 40, x = 1 gives 255 / 39 = 6 and x = 39 gives 255. Blue follows the diagonal. The max
// keeps a picture one pixel wide or high from dividing by zero.
std::vector<BYTE> OpsTestsRamp(int width, int height) {
  std::vector<BYTE> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      rgb.push_back(BYTE(x * 255 / std::max(width - 1, 1)));
      rgb.push_back(BYTE(y * 255 / std::max(height - 1, 1)));
      rgb.push_back(BYTE((x + y) % 256));
    }
  return rgb;
}

// Every operation keeps the picture's kind and what it carries beside the pixels.
TEST(ImagingOps, OperationsKeepDepthMaskAndMetadata) {
  // The geometry flag marks operations that move or resample pixels. Their mask changes along with
  // the picture, so it cannot be compared byte for byte afterwards.
  struct {
    const char* name;
    int (*op)(img::Session);
    bool geometry;
  } const ops[] = {
      {"resize", [](img::Session s) { return img::Resize(s, 31, 17, img::kResampleFinest, true); }, true},
      {"rotate", [](img::Session s) { return img::Rotate(s, 33.0); }, true},
      {"mirror", [](img::Session s) { return img::Mirror(s); }, true},
      {"brightness", [](img::Session s) { return img::Brightness(s, 10); }, false},
      {"hsv", [](img::Session s) { return img::AdjustHSV(s, 10, 10, 10); }, false},
      {"blur", [](img::Session s) { return img::GaussianBlur(s, 1.5); }, false},
      {"median", [](img::Session s) { return img::Median(s, 3); }, false},
  };
  const BYTE icc[] = {1, 2, 3, 4};
  for (const auto& o : ops)
    for (int bits : {24, 32, 48, 8, 16}) {
      // Names the operation and the depth in a failure, as all 35 combinations share these
      // assertions.
      SCOPED_TRACE(testing::Message() << o.name << " " << bits);
      OwnedSession s;
      ASSERT_TRUE(imaging_test::LoadRgb(s, 40, 20, OpsTestsRamp(40, 20)));
      std::vector<BYTE> mask(40 * 20);
      // Values run from 40 to 239, so the mask is never fully opaque or fully clear, and a default
      // mask put in its place would not compare equal.
      for (size_t i = 0; i < mask.size(); ++i) mask[i] = BYTE(i % 200 + 40);
      // Grey has to come before the raise below: 16 bits exist only for grey, and a colour picture
      // asked for 16 would stay at 24.
      if (bits == 8 || bits == 16) {
        ASSERT_EQ(img::ConvertToGrey(s), 1);
      }
      // 24 and 8 need no raise, as loading and the grey conversion already give them.
      if (bits == 48 || bits == 16 || bits == 32) {
        ASSERT_EQ(img::IncreaseDepth(s, bits), 1);
      }
      // Set after the depth is final, so at 32 bits the mask goes straight into the pixels' fourth
      // byte and at other depths is held apart.
      ASSERT_EQ(img::SetAlphaMask(s, mask.data(), mask.size()), 1);
      ASSERT_EQ(img::SetMetadata(s, img::Metadata::ICC, icc, sizeof icc), 1);
      // The two axes differ so that swapped values would show.
      ASSERT_EQ(img::SetResolution(s, 300, 150), 1);
      ASSERT_EQ(o.op(s), 1);
      img::PictureInfo info;
      ASSERT_EQ(img::GetPictureInfo(s, info), 1);
      EXPECT_EQ(info.bitsPerPixel, bits);
      EXPECT_TRUE(img::HasAlphaMask(s));
      std::vector<BYTE> kept, after;
      ASSERT_EQ(img::GetMetadata(s, img::Metadata::ICC, kept), 1);
      EXPECT_EQ(kept, std::vector<BYTE>(icc, icc + sizeof icc));
      WORD x = 0, y = 0;
      ASSERT_EQ(img::GetResolution(s, x, y), 1);
      EXPECT_EQ(x, 300);
      EXPECT_EQ(y, 150);
      ASSERT_EQ(img::GetAlphaMask(s, after), 1);
      // Only tone and filter operations reach this comparison; they must leave the mask alone even
      // at 32 bits, where it sits among the colour bytes.
      if (!o.geometry) {
        EXPECT_EQ(after, mask);
      }
    }
}

TEST(ImagingOps, RefusalsLeaveThePicture) {
  OwnedSession s;
  EXPECT_EQ(img::Resize(s, 10, 10, 0, true), 0);  // no picture
  ASSERT_TRUE(imaging_test::LoadRgb(s, 4, 3, OpsTestsRamp(4, 3)));
  std::vector<BYTE> before, after;
  ASSERT_EQ(img::GetSamples(s, before), 1);
  // The calls run in order while this table is built, so the message and samples read after the
  // loop show the state after all six refusals.
  struct {
    const char* name;
    int result;
  } const cases[] = {
      {"size 0", img::Resize(s, 0, 3, 0, true)},
      {"negative", img::Resize(s, 4, -2, 0, true)},
      {"too large", img::Resize(s, 300000, 3, 0, true)},
      {"gamma 0", img::Gamma(s, 0.0)},
      {"colour point", img::SetColorPoint(s, 7, COLORREF(0))},
      {"no levels", img::Levels(s, nullptr)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, 0) << c.name;
  }
  EXPECT_FALSE(img::GetLastErrorText(s).IsEmpty());
  ASSERT_EQ(img::GetSamples(s, after), 1);
  // One comparison covers the whole table: a single refused call that touched a sample would break
  // it.
  EXPECT_EQ(after, before);
  // Handle 0 stands for no session; operations answer it with 0, and a call that makes a session
  // answers with handle 0.
  EXPECT_EQ(img::Brightness(0, 10), 0);
  EXPECT_EQ(img::ResizeIntoNewSession(0, 2, 2, 0, true), 0u);
}

TEST(ImagingOps, ResizeIntoNewSessionKeepsTheSource) {
  OwnedSession s;
  ASSERT_TRUE(imaging_test::LoadRgb(s, 40, 20, OpsTestsRamp(40, 20)));
  img::SessionSettings settings;
  ASSERT_EQ(img::GetSettings(s, settings), 1);
  // A marker looked for in the new session, to show that settings travel with the resized picture.
  settings.jpegQuality = 33;
  ASSERT_EQ(img::SetSettings(s, settings), 1);
  OwnedSession made(img::ResizeIntoNewSession(s, 10, 5, img::kResampleBilinear, true));
  // Handle 0 would mean that no session was made, and the reads below need a real one.
  ASSERT_NE(plat::img::Session(made), 0u);
  img::PictureInfo info, source;
  ASSERT_EQ(img::GetPictureInfo(made, info), 1);
  ASSERT_EQ(img::GetPictureInfo(s, source), 1);
  EXPECT_EQ(info.width, 10);
  EXPECT_EQ(info.height, 5);
  // The resized picture lives in the new session only; the source keeps its width.
  EXPECT_EQ(source.width, 40);
  img::SessionSettings copied;
  ASSERT_EQ(img::GetSettings(made, copied), 1);
  EXPECT_EQ(copied.jpegQuality, 33);
}

// The processing callback hears the operation; an abort from it stops the
// operation and leaves the picture as it was.
TEST(ImagingOps, ProgressAndAbort) {
  struct Heard {
    img::Session session = 0;
    int calls = 0;
    bool abort = false;
  };
  // With no captures, the callback gets its state solely through the user value, which carries the
  // address of a Heard.
  const auto hear = [](ULONG_PTR user, short) {
    auto* heard = reinterpret_cast<Heard*>(user);
    // Counted before the abort is asked for, so an aborted run also shows at least one call.
    ++heard->calls;
    if (heard->abort) img::AbortOperation(heard->session);
  };
  struct {
    const char* name;
    int (*op)(img::Session);
  } const ops[] = {
      {"blur", [](img::Session s) { return img::GaussianBlur(s, 2.0); }},
      {"hsv", [](img::Session s) { return img::AdjustHSV(s, 30, 0, 0); }},
      {"resize", [](img::Session s) { return img::Resize(s, 100, 100, img::kResampleLanczos, true); }},
  };
  for (const auto& o : ops)
    for (bool abort : {false, true}) {
      SCOPED_TRACE(testing::Message() << o.name << " abort " << abort);
      OwnedSession s;
      ASSERT_TRUE(imaging_test::LoadRgb(s, 300, 200, OpsTestsRamp(300, 200)));
      // The callback is given this object's raw address, so it must stay alive and in place while
      // the operation runs.
      Heard heard{s, 0, abort};
      ASSERT_EQ(img::SetProgressCallback(s, img::Phase::Process, hear, reinterpret_cast<ULONG_PTR>(&heard)), 1);
      std::vector<BYTE> before, after;
      ASSERT_EQ(img::GetSamples(s, before), 1);
      // An abort is reported like a refusal, with 0; the error text below tells the two apart.
      EXPECT_EQ(o.op(s), abort ? 0 : 1);
      EXPECT_GT(heard.calls, 0);
      ASSERT_EQ(img::GetSamples(s, after), 1);
      if (abort) {
        EXPECT_EQ(after, before);
        EXPECT_EQ(img::GetLastErrorText(s), CString(u"the operation was aborted"));
      }
    }
}

}  // namespace

namespace {

// The automatic tone operations count a 24-bit picture's rows directly and
// other kinds pixel by pixel: the same colours at 24 and at 32 bits end
// alike, with and without an operation rectangle.
TEST(ImagingOps, AutomaticToneCountsEveryKindAlike) {
  struct Case {
    const char* name;
    int (*op)(img::Session);
  } const ops[] = {
      {"auto level", [](img::Session s) { return img::AutoLevel(s, 0.5); }},
      {"auto level without clip", [](img::Session s) { return img::AutoLevel(s, 0.0); }},
      {"auto contrast", [](img::Session s) { return img::AutoContrast(s, 2.0); }},
  };
  // At 24 bits a row of 37 pixels is 111 bytes, padded to 112 in a DIB, while 32-bit rows have no
  // padding. A count that took in the padding byte would make the two depths differ.
  std::vector<BYTE> rgb = OpsTestsRamp(37, 23);
  // Squeezes the samples into 40 to 189, leaving the tone operations room to stretch at both ends.
  // The index term varies them further: the third byte, 0 in the ramp, becomes 40 + 2 = 42.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = BYTE(40 + (rgb[i] * 7 + i) % 150);
  for (const auto& o : ops)
    for (const bool rect : {false, true}) {
      SCOPED_TRACE(testing::Message() << o.name << (rect ? " in a rectangle" : ""));
      // Slot 0 collects the 24-bit result and slot 1 the 32-bit one, chosen by the comparison bits
      // == 32.
      std::vector<WORD> seen[2];
      for (int bits : {24, 32}) {
        OwnedSession s;
        ASSERT_TRUE(imaging_test::LoadRgb(s, 37, 23, rgb));
        if (bits == 32) {
          ASSERT_EQ(img::IncreaseDepth(s, 32), 1);
        }
        if (rect) {
          ASSERT_EQ(img::SetOperationRect(s, 5, 3, 30, 20, 0), 1);
        }
        ASSERT_EQ(o.op(s), 1);
        // Reads the whole picture even when a rectangle is set, so pixels outside it are compared
        // too.
        for (int y = 0; y < 23; ++y)
          for (int x = 0; x < 37; ++x) {
            WORD p[3] = {};
            ASSERT_EQ(img::GetPixel(s, x, y, p), 1);
            seen[bits == 32].insert(seen[bits == 32].end(), p, p + 3);
          }
      }
      EXPECT_EQ(seen[0], seen[1]);
      // Two empty lists would also be equal; this makes sure pixels were really collected.
      EXPECT_NE(seen[0], std::vector<WORD>());
    }
}

}  // namespace
