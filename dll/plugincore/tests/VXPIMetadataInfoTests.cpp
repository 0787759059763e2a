/*
 * Checks the metadata options record: its defaults, its bit accessors, the write decisions drawn
 * from them, merging with | and the stream form. Four words hold what a format can do with IPTC,
 * EXIF, PDF and XMP; the fifth is the user's, whose bits 0x2, 0x4 and 0x8 switch the first three
 * kinds off. The tests share no state and build their records with MakeMDOptions.
 */
#include "plugincore/VXPIMetadataInfo.h"

#include <gtest/gtest.h>

#include "base/RKMemFile.h"
#include "dll/base/tests/PropertyTestSupport.h"
#include "dll/base/tests/StreamTestSupport.h"

namespace {

using MDOptions = SVXPIMetadataInfo::SOptions;
constexpr DWORD R = SVXPIMetadataInfo::MDRead, W = SVXPIMetadataInfo::MDWrite, X = SVXPIMetadataInfo::MDXMPFile,
                D = SVXPIMetadataInfo::MDDefaultWrite;

// Sets all five words, because a new record already carries 14 in User; passing 0 for user
// therefore really means that nothing is switched off.
MDOptions MakeMDOptions(DWORD iptc, DWORD exif, DWORD pdf, DWORD xmp, DWORD user) {
  MDOptions o;
  o.IPTC = iptc;
  o.EXIF = exif;
  o.PDF = pdf;
  o.XMP = xmp;
  o.User = user;
  return o;
}

TEST(SVXPIMetadataOptions, NewAndClearedRecordsSwitchIPTCEXIFAndPDFOff) {
  MDOptions o;
  EXPECT_EQ(o.IPTC | o.EXIF | o.PDF | o.XMP, 0u);
  // 14 is 0x2 | 0x4 | 0x8, one switch-off bit for each of IPTC, EXIF and PDF, so the three
  // questions below answer no.
  EXPECT_EQ(o.User, 14u);
  EXPECT_FALSE(o.UserAllowReadWriteIPTC());
  EXPECT_FALSE(o.UserAllowReadWriteEXIF());
  EXPECT_FALSE(o.UserAllowReadWritePDF());
  // Every word is filled first, so that Clear has something to undo; User must return to 14, not
  // to 0.
  o = MakeMDOptions(15, 15, 15, 15, 0xFFF);
  o.Clear();
  EXPECT_EQ(o.IPTC | o.EXIF | o.PDF | o.XMP, 0u);
  EXPECT_EQ(o.User, 14u);
}

TEST(SVXPIMetadataOptions, WriteDecisions) {
  struct Case {
    MDOptions options;
    bool iptc, exif, pdf, xmp;
  };
  // Columns are IPTC, EXIF, PDF, XMP and User, then the four expected answers. In the last row W
  // alone would allow the first three, but the user word has 0x2, 0x4 and 0x8 set, so only XMP is
  // written.
  const Case cases[] = {
      {MakeMDOptions(0, 0, 0, 0, 0), false, false, false, false},
      {MakeMDOptions(W, W, W, 0, 0), true, true, true, false},
      // The user word switches a kind off whatever the format can.
      {MakeMDOptions(W, W, W, 0, 0x2), false, true, true, false},
      {MakeMDOptions(W, W, W, 0, 0x4), true, false, true, false},
      {MakeMDOptions(W, W, W, 0, 0x8), true, true, false, false},
      {MakeMDOptions(R | D, R | D, R | D, 0, 0), false, false, false, false},
      // XMP: written by default unless forced into a sidecar, or when embedding is asked.
      {MakeMDOptions(0, 0, 0, W | D, 0), false, false, false, true},
      {MakeMDOptions(0, 0, 0, W | D, 0x10), false, false, false, false},
      {MakeMDOptions(0, 0, 0, W | D, 0x10 | 0x80), false, false, false, true},
      {MakeMDOptions(0, 0, 0, W, 0), false, false, false, false},
      {MakeMDOptions(0, 0, 0, W, 0x80), false, false, false, true},
      {MakeMDOptions(0, 0, 0, D, 0x80), false, false, false, false},
      // A format that is XMP itself, even with everything switched off.
      {MakeMDOptions(0, 0, 0, X, 0xFFFFFFFF), false, false, false, true},
      {MakeMDOptions(W, W, W, X, 0xFFFFFFFF), false, false, false, true},
  };
  int row = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.options.WriteIPTC(), c.iptc) << row;
    EXPECT_EQ(c.options.WriteEXIF(), c.exif) << row;
    EXPECT_EQ(c.options.WritePDF(), c.pdf) << row;
    EXPECT_EQ(c.options.WriteXMP(), c.xmp) << row;
    ++row;
  }
}

TEST(SVXPIMetadataOptions, AccessorsReadTheirBits) {
  // Each word gets a different mix, so an accessor that looks at the wrong word or bit gives a
  // wrong answer. The user bits left out here, 0x20, 0x80 and 0x400, are tried one by one at the
  // end.
  const MDOptions o = MakeMDOptions(R, W, D, X | R, 0x10 | 0x40 | 0x100 | 0x800);
  EXPECT_TRUE(o.CanReadIPTC());
  EXPECT_FALSE(o.CanWriteIPTC());
  EXPECT_TRUE(o.CanWriteEXIF());
  EXPECT_FALSE(o.CanReadEXIF());
  EXPECT_TRUE(o.DefaultWritePDF());
  EXPECT_FALSE(o.CanReadPDF());
  EXPECT_TRUE(o.IsXMP());
  EXPECT_TRUE(o.CanReadXMP());
  EXPECT_FALSE(o.DefaultWriteXMP());
  EXPECT_TRUE(o.UserAllowReadWriteIPTC());
  EXPECT_TRUE(o.UserForceXMPSidecar());
  EXPECT_FALSE(o.UserFavorXMPSidecar());
  EXPECT_TRUE(o.UserApplyXMPCrop());
  EXPECT_FALSE(o.UserEmbedXMP());
  EXPECT_TRUE(o.UserTHMIPTCEXIFMerge());
  EXPECT_FALSE(o.UserIsExcluded());
  EXPECT_TRUE(o.UserAllowCreateIPTCEXIF());
  EXPECT_TRUE(MakeMDOptions(0, 0, 0, 0, 0x400).UserIsExcluded());
  EXPECT_TRUE(MakeMDOptions(0, 0, 0, 0, 0x20).UserFavorXMPSidecar());
  EXPECT_TRUE(MakeMDOptions(0, 0, 0, 0, 0x80).UserEmbedXMP());
}

TEST(SVXPIMetadataOptions, OrMergesIntoTheLeftOperand) {
  MDOptions left = MakeMDOptions(R, 0, 0, W, 0);
  const MDOptions right = MakeMDOptions(W, R, D, 0, 0x400);
  // Unlike the built-in operator, this | changes its left operand and returns a reference to it,
  // so even an unused result has an effect.
  MDOptions& result = left | right;
  EXPECT_EQ(&result, &left);
  EXPECT_EQ(left.IPTC, R | W);
  EXPECT_EQ(left.EXIF, R);
  EXPECT_EQ(left.PDF, D);
  EXPECT_EQ(left.XMP, W);
  EXPECT_EQ(left.User, 0x400u);
  EXPECT_EQ(right.IPTC, W);
}

TEST(SVXPIMetadataOptions, StreamFormIsVersionOneAndFiveWords) {
  const MDOptions o = MakeMDOptions(0x1, 0x3, 0x8, 0x0F, 0x0000090E);
  proptest::ByteWriter w;
  // The version is a 16-bit word, followed by the five words as 32 bits each in the order IPTC,
  // EXIF, PDF, XMP, User: 22 bytes in all.
  w.U16(1).U32(0x1).U32(0x3).U32(0x8).U32(0x0F).U32(0x090E);
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  EXPECT_TRUE(o.Store(&f));
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(f)), streamtest::Hex(w.bytes));

  w.bytes[0] = 5;  // another version reads the same
  CRKMemFile in;
  streamtest::Fill(in, w.bytes);
  // Starting from zeros shows that each value checked below came from the stream.
  MDOptions back = MakeMDOptions(0, 0, 0, 0, 0);
  EXPECT_TRUE(back.Load(&in));
  EXPECT_EQ(back.IPTC, 0x1u);
  EXPECT_EQ(back.EXIF, 0x3u);
  EXPECT_EQ(back.PDF, 0x8u);
  EXPECT_EQ(back.XMP, 0x0Fu);
  EXPECT_EQ(back.User, 0x090Eu);
}

}  // namespace
