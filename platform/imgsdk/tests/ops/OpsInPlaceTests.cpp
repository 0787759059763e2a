// Sharpening and tone curves of small pictures on their own bytes against
// the operation engine's pass: every picture of a table goes through the
// operation twice, with the direct forms on and off, and must come out with
// the same bytes (pixels, mask, depth, record). Each case also says whether
// the direct form takes it, so a form that declines everything fails here too.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../ImagingTestSession.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingOps.h"

using imaging_test::OwnedSession;
using namespace plat::img;

namespace {

// Noise spreads over all byte values, Ramp changes gradually and wraps, Flat has no contrast
// within a channel, Edges jumps between two levels in blocks, and Extremes stays at 0, 254 and
// 255, where results have to be clamped.
enum class InPlaceTestContent { Noise, Ramp, Flat, Edges, Extremes };

// Samples of the content: 3 per pixel, or 1 for grey.
std::vector<BYTE> InPlaceTestSamples(InPlaceTestContent content, int width, int height, int channels, uint32_t seed) {
  // Rows are tight, without the padding of a DIB.
  std::vector<BYTE> samples(size_t(width) * size_t(height) * size_t(channels));
  // Unsigned arithmetic wraps by definition, so a seed gives the same samples in every run and a
  // failing case can be repeated.
  uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        BYTE& v = samples[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)];
        // Advances for every sample, also for contents that ignore it. Users take the top bits,
        // since the low bits of such a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        switch (content) {
          case InPlaceTestContent::Noise:
            v = BYTE(state >> 24);
            break;
          case InPlaceTestContent::Ramp:
            // For example x 30, y 10, channel 2 gives 210 + 30 + 100 = 340, stored as 84.
            v = BYTE((x * 7 + y * 3 + c * 50) % 256);
            break;
          case InPlaceTestContent::Flat:
            // 90, 130 and 170 for the three channels; grey has only the 90.
            v = BYTE(90 + 40 * c);
            break;
          case InPlaceTestContent::Edges:
            // Integer division makes blocks 5 wide and 3 high. Adding the channel puts
            // neighbouring channels in opposite phase: where the first is 12 the second is 240.
            v = ((x / 5 + y / 3 + c) % 2) ? 240 : 12;
            break;
          case InPlaceTestContent::Extremes:
            // Every third position along a row is 255; at the others the generator's top bit
            // chooses between 0 and 254.
            v = ((x + y + c) % 3 == 0) ? 255 : (state >> 31) ? 0 : 254;
            break;
        }
      }
  return samples;
}

// What is compared of a session, copied out so that it outlives the session.
struct InPlaceTestPicture {
  std::vector<BYTE> dib, mask;
  PictureInfo info{};
  WORD resolutionX = 0, resolutionY = 0;
};

InPlaceTestPicture InPlaceTestRead(Session session) {
  InPlaceTestPicture picture;
  EXPECT_EQ(GetDIB(session, 0, picture.dib), 1);
  // The result is not checked, because pictures without a mask are read through here as well.
  GetAlphaMask(session, picture.mask);
  EXPECT_EQ(GetPictureInfo(session, picture.info), 1);
  GetResolution(session, picture.resolutionX, picture.resolutionY);
  return picture;
}

// The picture of the samples (and mask, when given) after the operation,
// with the direct forms on or off; `uses` is how many direct operations the
// call is to count.
InPlaceTestPicture InPlaceTestRun(const std::vector<BYTE>& samples, int width, int height, bool grey,
                                  const std::vector<BYTE>* mask, bool direct, const std::function<int(Session)>& op,
                                  ULONG uses) {
  OwnedSession s;
  EXPECT_EQ(LoadSamples(s, samples.data(), samples.size(), width, height, grey ? 8 : 24), 1);
  // Two different values, so a direct form that dropped or swapped them would not match the
  // engine's run.
  EXPECT_EQ(SetResolution(s, 300, 150), 1);
  if (mask) {
    EXPECT_EQ(SetAlphaMask(s, mask->data(), mask->size()), 1);
  }
  // The counter runs on from one operation to the next, so only its difference over the call says
  // anything.
  const ULONG before = DirectOpsUsesForTesting();
  if (direct) {
    EXPECT_EQ(op(s), 1);
    // An exact count: it fails when the direct form silently leaves a picture to the engine, and
    // equally when it takes one it should decline.
    EXPECT_EQ(DirectOpsUsesForTesting() - before, uses);
  } else {
    // The direct forms are off for as long as this object lives. It has to be a named local: an
    // unnamed temporary would be gone before the operation runs.
    DirectOpsOffForTesting off;
    EXPECT_EQ(op(s), 1);
    EXPECT_EQ(DirectOpsUsesForTesting(), before);
  }
  return InPlaceTestRead(s);
}

// The two runs' pictures alike in every byte and value compared.
void InPlaceTestExpectSame(const InPlaceTestPicture (&made)[2]) {
  // Index 0 is the engine's run, 1 the direct one. EXPECT_TRUE on the comparison keeps the bytes
  // of whole pictures out of the failure message.
  EXPECT_TRUE(made[0].dib == made[1].dib) << "the pixels differ";
  EXPECT_TRUE(made[0].mask == made[1].mask) << "the masks differ";
  EXPECT_EQ(made[0].info.bitsPerPixel, made[1].info.bitsPerPixel);
  EXPECT_EQ(made[0].info.width, made[1].info.width);
  EXPECT_EQ(made[0].info.height, made[1].info.height);
  EXPECT_EQ(made[0].resolutionX, made[1].resolutionX);
  EXPECT_EQ(made[0].resolutionY, made[1].resolutionY);
}

TEST(OpsInPlace, SharpeningGivesTheEnginesBytes) {
  struct Case {
    const char* name;
    int width, height;
    bool grey, mask;
    InPlaceTestContent content;
    int strength;
    bool direct;  // whether the direct path takes the picture
  };
  // The last two rows lie on either side of the size limit: 256 x 256 must be taken, 300 x 260
  // must go to the engine and count nothing. The single pixel, row and column and the 3 x 5
  // picture leave the kernel without neighbours on one or more sides.
  const Case cases[] = {
      {"thumbnail noise 25", 200, 150, false, false, InPlaceTestContent::Noise, 25, true},
      {"thumbnail noise 75", 150, 200, false, false, InPlaceTestContent::Noise, 75, true},
      {"square ramp 75", 200, 200, false, false, InPlaceTestContent::Ramp, 75, true},
      {"edges 25", 97, 61, false, false, InPlaceTestContent::Edges, 25, true},
      {"extremes 100", 64, 48, false, false, InPlaceTestContent::Extremes, 100, true},
      {"extremes over 100", 33, 17, false, false, InPlaceTestContent::Extremes, 180, true},
      {"flat 50", 40, 20, false, false, InPlaceTestContent::Flat, 50, true},
      {"noise 30", 71, 53, false, false, InPlaceTestContent::Noise, 30, true},
      {"noise 1", 45, 45, false, false, InPlaceTestContent::Noise, 1, true},
      {"noise 67", 120, 90, false, false, InPlaceTestContent::Noise, 67, true},
      {"one pixel", 1, 1, false, false, InPlaceTestContent::Noise, 75, true},
      {"one row", 57, 1, false, false, InPlaceTestContent::Noise, 75, true},
      {"one column", 1, 57, false, false, InPlaceTestContent::Edges, 25, true},
      {"narrower than the kernel", 3, 5, false, false, InPlaceTestContent::Noise, 75, true},
      {"grey noise 25", 200, 133, true, false, InPlaceTestContent::Noise, 25, true},
      {"grey edges 75", 31, 77, true, false, InPlaceTestContent::Edges, 75, true},
      {"with mask 75", 80, 60, false, true, InPlaceTestContent::Noise, 75, true},
      {"largest direct", 256, 256, false, false, InPlaceTestContent::Noise, 75, true},
      {"beyond the direct size", 300, 260, false, false, InPlaceTestContent::Noise, 75, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The seed follows from the size, 200 x 150 giving 6350, so pictures of different sizes get
    // different noise that stays the same from run to run.
    const std::vector<BYTE> samples =
        InPlaceTestSamples(c.content, c.width, c.height, c.grey ? 1 : 3, uint32_t(c.width * 31 + c.height));
    std::vector<BYTE> mask(size_t(c.width) * size_t(c.height));
    // Runs through all values from 0 to 250 before it repeats, for instance 260 % 251 = 9 at index
    // 20. Built for every case but handed on only where the row asks for a mask.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = BYTE(i * 13 % 251);
    InPlaceTestPicture made[2];
    // The loop variable is both the switch and the index: 0 makes the engine's picture, 1 the
    // direct one. The lambda may hold the case by reference, as it is called before the iteration
    // ends.
    for (int direct = 0; direct < 2; ++direct)
      made[direct] = InPlaceTestRun(
          samples, c.width, c.height, c.grey, c.mask ? &mask : nullptr, direct != 0,
          [&](Session s) { return Sharpen(s, c.strength); }, c.direct ? 1 : 0);
    InPlaceTestExpectSame(made);
  }
}

// Rounding ties are where a difference in the arithmetic would show: many
// noisy thumbnails at the strengths the catalogue uses, every sample alike.
TEST(OpsInPlace, SharpeningGivesTheEnginesBytesOverManyNoisyPictures) {
  for (uint32_t seed = 1; seed <= 16; ++seed)
    for (const int strength : {25, 75}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " strength " << strength);
      // Varies both sides while neither exceeds 256: seed 1 gives 253 x 249, seed 16 gives 208 x
      // 224. Varying widths also vary the padding at the end of the DIB's rows.
      const int width = 256 - int(seed) * 3, height = 256 - int(seed * 7 % 40);
      // Seeds 4, 8, 12 and 16 are grey.
      const bool grey = seed % 4 == 0;
      const std::vector<BYTE> samples =
          InPlaceTestSamples(InPlaceTestContent::Noise, width, height, grey ? 1 : 3, seed);
      // Only the pixels are compared here; mask, resolution and the count of direct operations are
      // left to the table test.
      std::vector<BYTE> made[2];
      for (int direct = 0; direct < 2; ++direct) {
        // A new session for each run, because Sharpen replaces the picture it works on.
        OwnedSession s;
        ASSERT_EQ(LoadSamples(s, samples.data(), samples.size(), width, height, grey ? 8 : 24), 1);
        if (direct) {
          ASSERT_EQ(Sharpen(s, strength), 1);
        } else {
          DirectOpsOffForTesting off;
          ASSERT_EQ(Sharpen(s, strength), 1);
        }
        ASSERT_EQ(GetDIB(s, 0, made[direct]), 1);
      }
      EXPECT_TRUE(made[0] == made[1]);
    }
}

// Every tone curve over pictures of each kind the direct form takes.
TEST(OpsInPlace, ToneCurvesGiveTheEnginesBytes) {
  const WORD levels[9] = {10, 140, 240, 0, 100, 255, 30, 128, 200};
  struct Op {
    const char* name;
    // A std::function, since the levels entry captures its array and so cannot become a plain
    // function pointer.
    std::function<int(Session)> run;
  } const ops[] = {
      {"brightness", [](Session s) { return Brightness(s, 17); }},
      {"darker", [](Session s) { return Brightness(s, -33); }},
      {"contrast", [](Session s) { return Contrast(s, 41); }},
      {"less contrast", [](Session s) { return Contrast(s, -60); }},
      {"gamma", [](Session s) { return Gamma(s, 1.7); }},
      {"rgb", [](Session s) { return AdjustRGB(s, 10, -20, 35); }},
      {"levels", [&levels](Session s) { return Levels(s, levels); }},
      {"auto contrast", [](Session s) { return AutoContrast(s, 0.5); }},
      {"auto level", [](Session s) { return AutoLevel(s, 0.005); }},
      {"negative", [](Session s) { return Negative(s); }},
      {"white point", [](Session s) { return SetColorPoint(s, kColorPointWhite, RGB(200, 180, 160)); }},
      {"black point", [](Session s) { return SetColorPoint(s, kColorPointBlack, RGB(20, 40, 60)); }},
  };
  // The single pixel gives auto contrast and auto level a histogram whose lowest and highest
  // values coincide in each channel.
  struct Kind {
    const char* name;
    int width, height;
    bool grey, mask;
    InPlaceTestContent content;
  } const pictures[] = {
      {"visual-data size", 128, 128, false, false, InPlaceTestContent::Noise},
      {"ramp", 97, 61, false, false, InPlaceTestContent::Ramp},
      {"grey", 64, 48, true, false, InPlaceTestContent::Noise},
      {"with mask", 40, 30, false, true, InPlaceTestContent::Edges},
      {"one pixel", 1, 1, false, false, InPlaceTestContent::Extremes},
  };
  // Every operation meets every picture, 12 by 5, and each is run both ways.
  for (const Op& op : ops)
    for (const Kind& p : pictures) {
      SCOPED_TRACE(testing::Message() << op.name << ", " << p.name);
      const std::vector<BYTE> samples = InPlaceTestSamples(p.content, p.width, p.height, p.grey ? 1 : 3, 5);
      std::vector<BYTE> mask(size_t(p.width) * size_t(p.height));
      // 29 is odd, so any 256 pixels in a row hold all 256 mask values.
      for (size_t i = 0; i < mask.size(); ++i) mask[i] = BYTE(i * 29 % 256);
      InPlaceTestPicture made[2];
      // The expected count is 1 throughout: no pairing in these two tables may be left to the
      // engine.
      for (int direct = 0; direct < 2; ++direct)
        made[direct] =
            InPlaceTestRun(samples, p.width, p.height, p.grey, p.mask ? &mask : nullptr, direct != 0, op.run, 1);
      InPlaceTestExpectSame(made);
    }
}

// Nearest-neighbour reductions to the visual-data size from every side the
// direct form takes, and to other sizes; the cases it declines (a new side
// not a power of two, less than half the old one or above it, a mask,
// another kernel) still give the engine's bytes through the engine.
TEST(OpsInPlace, NearestResizesGiveTheEnginesBytes) {
  struct Case {
    int width, height, toWidth, toHeight;
    bool grey, mask;
    int resample;
    // Whether the direct form takes the case; if not, both runs go through the engine and the
    // count must stay still.
    bool direct;
  };
  std::vector<Case> cases;
  // Width and height move against each other, 128 x 256 through 200 x 184 to 256 x 128. Both stay
  // between 128 and 256, so 128 is never less than half of a side nor more than it. Every fifth
  // side is a grey picture.
  for (int side = 128; side <= 256; ++side)
    cases.push_back({side, 384 - side, 128, 128, side % 5 == 0, false, 0, true});
  // 100 x 60 to 64 x 32 is taken: both new sides are powers of two, at least 50 and 30, and no
  // larger than the old ones. 200 x 150 to 64 x 64 is declined because 64 is below half of either
  // side, and 93 x 164 to 128 x 128 because 128 is more than 93.
  const Case others[] = {
      {200, 150, 128, 128, false, false, 0, true},  {100, 60, 64, 32, false, false, 0, true},
      {64, 64, 32, 32, true, false, 0, true},       {1, 1, 1, 1, false, false, 0, true},
      {200, 150, 256, 64, false, false, 0, false},  {93, 164, 128, 128, false, false, 0, false},
      {37, 90, 64, 128, false, false, 0, false},    {200, 150, 100, 75, false, false, 0, false},
      {200, 150, 64, 64, false, false, 0, false},   {150, 150, 128, 128, false, true, 0, false},
      {150, 150, 128, 128, false, false, 1, false},
  };
  cases.insert(cases.end(), std::begin(others), std::end(others));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " to " << c.toWidth << " x " << c.toHeight
                                    << (c.grey ? " grey" : "") << (c.mask ? " mask" : "") << " kernel " << c.resample);
    const std::vector<BYTE> samples =
        InPlaceTestSamples(InPlaceTestContent::Noise, c.width, c.height, c.grey ? 1 : 3, uint32_t(c.width));
    // One value throughout is enough: the only case with a mask is declined, so both of its runs
    // are the engine's.
    const std::vector<BYTE> mask(size_t(c.width) * size_t(c.height), 77);
    InPlaceTestPicture made[2];
    for (int direct = 0; direct < 2; ++direct)
      made[direct] = InPlaceTestRun(
          samples, c.width, c.height, c.grey, c.mask ? &mask : nullptr, direct != 0,
          [&](Session s) { return Resize(s, c.toWidth, c.toHeight, c.resample, false); }, c.direct ? 1 : 0);
    // The comparison includes width and height, so a direct form that left the old size in the
    // record would fail here.
    InPlaceTestExpectSame(made);
  }
}

// Pictures the direct forms leave to the engine: an operation
// rectangle, a mask in the fourth bytes, 16-bit samples, a palette.
TEST(OpsInPlace, LeavesOtherPicturesToTheEngine) {
  struct Case {
    const char* name;
    // Brings the loaded picture into the state that the direct form declines.
    std::function<bool(Session)> prepare;
  } const cases[] = {
      {"operation rectangle", [](Session s) { return SetOperationRect(s, 3, 4, 20, 18, 0) == 1; }},
      {"32 bits", [](Session s) { return IncreaseDepth(s, 32) == 1; }},
      {"48 bits", [](Session s) { return IncreaseDepth(s, 48) == 1; }},
      {"palette", [](Session s) { return ReduceToStandardPalette(s, 8, false) == 1; }},
  };
  // At 40 x 30 the size is no reason to decline, so a count of zero comes from the preparation
  // alone.
  const std::vector<BYTE> samples = InPlaceTestSamples(InPlaceTestContent::Noise, 40, 30, 3, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InPlaceTestPicture made[2];
    for (int direct = 0; direct < 2; ++direct) {
      OwnedSession s;
      ASSERT_EQ(LoadSamples(s, samples.data(), samples.size(), 40, 30, 24), 1);
      ASSERT_TRUE(c.prepare(s));
      // Read after the preparation, so that only the sharpening is measured.
      const ULONG before = DirectOpsUsesForTesting();
      if (direct) {
        ASSERT_EQ(Sharpen(s, 75), 1);
      } else {
        DirectOpsOffForTesting off;
        ASSERT_EQ(Sharpen(s, 75), 1);
      }
      // Holds for both runs: even with the direct forms allowed, the count must not move.
      EXPECT_EQ(DirectOpsUsesForTesting(), before);
      made[direct] = InPlaceTestRead(s);
    }
    EXPECT_TRUE(made[0].dib == made[1].dib);
  }
}

// The direct forms report the processing phase as the engine's pass does
// for a small picture, and an abort answered there fails the call and
// leaves the picture as it was.
TEST(OpsInPlace, ReportsProgressAndHonoursAnAbortAsTheEngine) {
  // What the callback needs and gathers. The callback captures nothing, so the address of this
  // travels through its user value.
  struct Seen {
    std::vector<int> percents;
    bool abort = false;
    Session session = 0;
  };
  const std::vector<BYTE> samples = InPlaceTestSamples(InPlaceTestContent::Noise, 50, 40, 3, 9);
  struct Op {
    const char* name;
    // A plain pointer will do, as neither entry captures anything.
    int (*run)(Session);
  } const ops[] = {
      {"sharpen", [](Session s) { return Sharpen(s, 75); }},
      {"auto level", [](Session s) { return AutoLevel(s, 0.005); }},
  };
  for (const Op& op : ops)
    for (const bool abort : {false, true}) {
      SCOPED_TRACE(testing::Message() << op.name << (abort ? ", aborted" : ", whole"));
      std::vector<int> reports[2];
      std::vector<BYTE> before, after[2];
      int results[2] = {0, 0};
      CString errors[2];
      for (int direct = 0; direct < 2; ++direct) {
        OwnedSession s;
        ASSERT_EQ(LoadSamples(s, samples.data(), samples.size(), 50, 40, 24), 1);
        // Taken before the operation, as the picture an aborted call has to leave behind.
        ASSERT_EQ(GetDIB(s, 0, before), 1);
        // New for each run, so the reports do not mix, and alive until the operation has returned,
        // since the callback writes through its address.
        Seen seen;
        seen.abort = abort;
        seen.session = s;
        ASSERT_EQ(SetProgressCallback(
                      s, Phase::Process,
                      [](ULONG_PTR user, short percent) {
                        auto* state = reinterpret_cast<Seen*>(user);
                        // Recorded before the abort is asked for, so an aborted run also leaves a
                        // list to compare.
                        state->percents.push_back(percent);
                        if (state->abort) AbortOperation(state->session);
                      },
                      reinterpret_cast<ULONG_PTR>(&seen)),
                  1);
        if (direct) {
          results[direct] = op.run(s);
        } else {
          DirectOpsOffForTesting off;
          results[direct] = op.run(s);
        }
        reports[direct] = seen.percents;
        // The text is compared as well: a direct form that fails after an abort must explain it in
        // the engine's words.
        errors[direct] = GetLastErrorText(s);
        ASSERT_EQ(GetDIB(s, 0, after[direct]), 1);
        if (abort) {
          EXPECT_TRUE(after[direct] == before);
        }
      }
      // An aborted call returns 0, a whole one 1. The engine's result is checked against this and
      // the direct one against the engine's.
      EXPECT_EQ(results[0], abort ? 0 : 1);
      EXPECT_EQ(results[1], results[0]);
      // The same percentages in the same order and number, so a caller's progress display cannot
      // tell which path ran.
      EXPECT_EQ(reports[1], reports[0]);
      EXPECT_TRUE(errors[1] == errors[0]);
      EXPECT_TRUE(after[1] == after[0]);
    }
}

}  // namespace

namespace {

// A progress callback may sharpen another picture on the same thread: both
// pictures still come out as the engine makes them.
TEST(OpsInPlace, ACallbackThatSharpensAnotherPictureLeavesBothRight) {
  struct Nested {
    Session other = 0;
    // -1 means not called yet. It keeps the callback to one nested sharpening and shows afterwards
    // whether that took place.
    int result = -1;
  };
  // Different contents and sizes, so working memory shared between the two calls would show up in
  // one of the results.
  const std::vector<BYTE> outer = InPlaceTestSamples(InPlaceTestContent::Noise, 120, 90, 3, 3);
  const std::vector<BYTE> inner = InPlaceTestSamples(InPlaceTestContent::Edges, 70, 40, 3, 4);
  InPlaceTestPicture expected[2];
  for (int i = 0; i < 2; ++i) {
    const std::vector<BYTE>& samples = i == 0 ? outer : inner;
    // Each expected picture is made by the engine on its own, with the direct forms off and no
    // callback.
    expected[i] = InPlaceTestRun(
        samples, i == 0 ? 120 : 70, i == 0 ? 90 : 40, false, nullptr, false, [](Session s) { return Sharpen(s, 75); },
        0);
  }
  OwnedSession a, b;
  ASSERT_EQ(LoadSamples(a, outer.data(), outer.size(), 120, 90, 24), 1);
  ASSERT_EQ(LoadSamples(b, inner.data(), inner.size(), 70, 40, 24), 1);
  // The resolution InPlaceTestRun sets, so that the pictures start out the same as the expected
  // ones.
  ASSERT_EQ(SetResolution(a, 300, 150), 1);
  ASSERT_EQ(SetResolution(b, 300, 150), 1);
  Nested nested;
  nested.other = b;
  ASSERT_EQ(SetProgressCallback(
                a, Phase::Process,
                [](ULONG_PTR user, short) {
                  auto* n = reinterpret_cast<Nested*>(user);
                  // Only the first report sharpens. A second pass would sharpen an already
                  // sharpened picture, which could no longer match the expected one. The other
                  // session has no callback of its own, so the nesting ends there.
                  if (n->result < 0) n->result = Sharpen(n->other, 75);
                },
                reinterpret_cast<ULONG_PTR>(&nested)),
            1);
  // The direct forms stay on here, for the outer call as well as the nested one.
  ASSERT_EQ(Sharpen(a, 75), 1);
  // Still -1 if the callback never ran, 0 if the nested call failed.
  EXPECT_EQ(nested.result, 1);
  // Both are read only after the outer call is finished, so damage done to either by the other
  // would be seen.
  const InPlaceTestPicture made[2] = {InPlaceTestRead(a), InPlaceTestRead(b)};
  EXPECT_TRUE(made[0].dib == expected[0].dib);
  EXPECT_TRUE(made[1].dib == expected[1].dib);
}

}  // namespace
