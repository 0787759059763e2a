#include "engine/catalog/RKThumb.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "dll/engine/tests/support/RecordStreamTestSupport.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"

namespace {

using ThumbBytes = recordtest::StoredBytes;

// The test's pattern (96 x 64 pixels), encoded.
std::vector<BYTE> ThumbEncoded(VXPIP::EFormat format) {
  VXPIP pattern;
  EXPECT_TRUE(vxpiptest::MakePattern(pattern));
  VXBlob blob;
  EXPECT_TRUE(pattern.SaveToMemory(blob, format, 24, 90, 0.1, true));
  return std::vector<BYTE>(blob.Buffer(), blob.Buffer() + blob.Size());
}

CRKThumb ThumbOf(int format, const std::vector<BYTE>& bytes, UINT oid = 3) {
  CRKThumb t(oid);
  t.Create(96, 64, format, UINT(bytes.size()), bytes.data());
  return t;
}

TEST(RKThumb, JpegAndPngDecodeAtTheirSize) {
  VXPIP pattern;
  ASSERT_TRUE(vxpiptest::MakePattern(pattern));
  const struct {
    VXPIP::EFormat save;
    int format;
    int tolerance;
  } cases[] = {{VXPIP::eFormatJPG, CRKThumb::eFormatJPEG, 12}, {VXPIP::eFormatPNG, CRKThumb::eFormatPNG, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const CRKThumb thumb = ThumbOf(c.format, ThumbEncoded(c.save));
    VXPIP image;
    ASSERT_TRUE(thumb.GetPIP(nullptr, image));
    EXPECT_EQ(image.Width(), 96);
    EXPECT_EQ(image.Height(), 64);
    if (c.tolerance == 0) {
      EXPECT_EQ(vxpiptest::MaxDifference(image, pattern), 0);
    } else {
      // JPEG errs at the block edges: the centre of each colour block.
      for (int y = 8; y < 64; y += 16)
        for (int x = 8; x < 96; x += 16) {
          COLORREF got = COLORREF(0), want = COLORREF(0);
          ASSERT_TRUE(image.GetPixelColor(CPoint(x, y), got));
          ASSERT_TRUE(pattern.GetPixelColor(CPoint(x, y), want));
          for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((ULONG(got) >> shift) & 0xFF), int((ULONG(want) >> shift) & 0xFF), c.tolerance);
        }
    }
  }
  VXPIP image;
  EXPECT_FALSE(CRKThumb(3).GetPIP(nullptr, image));
}

TEST(RKThumb, OtherFormatsGoToThePlugInConversion) {
  vxpimgrtest::PlugInFolder folder;
  folder.Copy("vxpiimgdef5E.rkpi");
  folder.Copy("vxpipip5E.rkpi");
  folder.Copy("vxpiconfig.xml");
  vxpimgrtest::TestManager manager;
  ASSERT_TRUE(manager.Startup(&folder.log, folder.Win(), nullptr));

  const CRKThumb thumb = ThumbOf(5, ThumbEncoded(VXPIP::eFormatPNG));
  CRKEngine5 engine;
  VXPIP image;
  // Without a plug-in manager nothing can decode it.
  EXPECT_FALSE(thumb.GetPIP(&engine, image));
  EXPECT_FALSE(thumb.GetPIP(nullptr, image));
  engine.SetPlugInManager(&manager);
  ASSERT_TRUE(thumb.GetPIP(&engine, image));
  EXPECT_EQ(image.Width(), 96);
  EXPECT_EQ(image.Height(), 64);
  const std::vector<BYTE> junk = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(ThumbOf(5, junk).GetPIP(&engine, image));
}

TEST(RKThumb, CreateKeepsABufferLargeEnoughAndCopiesArePrivate) {
  const std::vector<BYTE> big(64, 0xAB), small = {1, 2, 3};
  CRKThumb t(1);
  EXPECT_EQ(t.Data(), nullptr);
  EXPECT_EQ(t.DataSize(), 0u);
  t.Create(10, 20, CRKThumb::eFormatPNG, UINT(big.size()), big.data());
  const BYTE* buffer = t.Data();
  t.Create(4, 5, CRKThumb::eFormatJPEG, UINT(small.size()), small.data());
  EXPECT_EQ(t.Data(), buffer);
  EXPECT_EQ(t.DataSize(), 3u);
  EXPECT_EQ(t.Width(), 4u);
  EXPECT_EQ(t.Height(), 5u);
  EXPECT_EQ(t.Format(), CRKThumb::eFormatJPEG);
  EXPECT_EQ(std::vector<BYTE>(t.Data(), t.Data() + 3), small);
  const std::vector<BYTE> bigger(65, 0xCD);
  t.Create(4, 5, CRKThumb::eFormatJPEG, UINT(bigger.size()), bigger.data());
  EXPECT_NE(t.Data(), buffer);
  EXPECT_EQ(std::vector<BYTE>(t.Data(), t.Data() + 65), bigger);

  CRKThumb copy(t);
  CRKThumb assigned(9);
  assigned = t;
  for (const CRKThumb* c : {&copy, &assigned}) {
    EXPECT_NE(c->Data(), t.Data());
    EXPECT_EQ(c->Oid(), 1u);
    EXPECT_EQ(c->DataSize(), 65u);
    EXPECT_EQ(std::vector<BYTE>(c->Data(), c->Data() + 65), bigger);
  }
}

TEST(RKThumb, StoresItsHeaderAndBytes) {
  const std::vector<BYTE> bytes = {9, 8, 7, 6, 5};
  CRKThumb t(0x01020304);
  t.Create(160, 120, 110, UINT(bytes.size()), bytes.data());
  CRKMemFile mem;
  mem.Create(u"", false, 0, 0);
  mem << t;
  ThumbBytes expected;
  expected.W(0x60).D(0x01020304).W(0x60).D(110).D(160).D(120).D(5).Raw(bytes.data(), bytes.size());
  EXPECT_EQ(streamtest::Contents(mem), expected.b);

  recordtest::ExpectRoundTrips(t, CRKThumb(7), [](const CRKThumb& a, const CRKThumb& b) {
    EXPECT_EQ(a.Oid(), b.Oid());
    EXPECT_EQ(a.Format(), b.Format());
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_EQ(a.Height(), b.Height());
    ASSERT_EQ(a.DataSize(), b.DataSize());
    if (a.DataSize()) {
      EXPECT_EQ(std::vector<BYTE>(a.Data(), a.Data() + a.DataSize()),
                std::vector<BYTE>(b.Data(), b.Data() + b.DataSize()));
    }
  });
}

TEST(RKThumb, ReadingKeepsALargerBufferAndReplacesASmallerOne) {
  const std::vector<BYTE> bytes(10, 0x5A);
  CRKMemFile mem;
  mem.Create(u"", false, 0, 0);
  mem << ThumbOf(110, bytes, 4);
  const std::vector<BYTE> large(20, 1), small(5, 2);
  for (const auto* before : {&large, &small}) {
    SCOPED_TRACE(before->size());
    CRKThumb t = ThumbOf(100, *before, 8);
    const BYTE* buffer = t.Data();
    mem.Rewind();
    mem >> t;
    EXPECT_EQ(t.Data() == buffer, before == &large);
    EXPECT_EQ(t.Oid(), 4u);
    EXPECT_EQ(t.Format(), 110);
    EXPECT_EQ(t.DataSize(), 10u);
    EXPECT_EQ(std::vector<BYTE>(t.Data(), t.Data() + 10), bytes);
  }
}

TEST(RKThumb, ADataSizeBeyondTheStreamFailsBeforeAnyAllocation) {
  for (DWORD size : {DWORD(6), DWORD(0x7FFFFFFF), DWORD(0xFFFFFFFF)}) {
    SCOPED_TRACE(size);
    ThumbBytes damaged;
    damaged.W(0x60).D(4).W(0x60).D(100).D(160).D(120).D(size).Raw("abcde", 5);
    CRKMemFile mem;
    streamtest::Fill(mem, damaged.b);
    const std::vector<BYTE> old = {1, 2};
    CRKThumb t = ThumbOf(110, old, 8);
    const BYTE* buffer = t.Data();
    DWORD system = 0;
    EXPECT_EQ(streamtest::ThrownCode([&] { mem >> t; }, &system), 10203u);
    EXPECT_EQ(system, static_cast<DWORD>(ERROR_HANDLE_EOF));
    // The record and its buffer are as they were.
    EXPECT_EQ(t.Data(), buffer);
    EXPECT_EQ(t.DataSize(), 2u);
    EXPECT_EQ(t.Oid(), 8u);
    EXPECT_EQ(t.Format(), 110);
  }
  // Every shorter prefix of a good record fails the same way.
  CRKMemFile mem;
  mem.Create(u"", false, 0, 0);
  mem << ThumbOf(110, {1, 2, 3}, 4);
  recordtest::ExpectEveryCutThrowsAndKeeps(
      streamtest::Contents(mem), [] { return CRKThumb(8); },
      [](const CRKThumb& t) {
        EXPECT_EQ(t.Oid(), 8u);
        EXPECT_EQ(t.DataSize(), 0u);
      });
}

}  // namespace
