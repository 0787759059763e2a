#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/CCITT32.h"
#include "base/RKException.h"

namespace {

constexpr UINT kNone = 0xFFFFFFFFu;

CBitVector WithBits(UINT size, std::initializer_list<UINT> bits) {
  CBitVector v(size);
  for (UINT b : bits) v.Set(b, 0);
  return v;
}

std::vector<unsigned int> Members(const CBitVector& v) {
  std::vector<unsigned int> ids;
  v.Convert(ids);
  return ids;
}

TEST(BitVector, SearchAndTextOfASmallSet) {
  CBitVector v = WithBits(10, {1, 5});
  EXPECT_EQ(std::u16string(v.AsString().GetString()), u"[Size: 10, Count: 2]: 1,5,");
  EXPECT_EQ(v.NextSet(2), 5u);
  EXPECT_EQ(v.NextSet(1), 1u);
  EXPECT_EQ(v.NextSet(6), kNone);
  EXPECT_EQ(v.NextSet(10), kNone);
  EXPECT_EQ(v.PrevSet(4), 1u);
  EXPECT_EQ(v.PrevSet(5), 5u);
  EXPECT_EQ(v.PrevSet(0), kNone);
  EXPECT_EQ(v.PrevSet(500), 5u);  // lowered to the last bit first
  EXPECT_EQ(std::u16string(CBitVector().AsString().GetString()), u"[Size: 0, Count: 0]: ");
  EXPECT_EQ(CBitVector().NextSet(0), kNone);
  EXPECT_EQ(CBitVector().PrevSet(0), kNone);
}

TEST(BitVector, SetAndToggleGrowTheVector) {
  CBitVector v;
  v.Set(100, 0);
  EXPECT_EQ(v.Size(), 101u);
  EXPECT_TRUE(v.Test(100));
  EXPECT_FALSE(v.Test(101));
  EXPECT_FALSE(v[99]);
  EXPECT_EQ(v.BufferSize(), 16u);
  EXPECT_EQ(v.MinBufferSize(), 13u);

  v.Set(200, 50);
  EXPECT_EQ(v.Size(), 251u);
  EXPECT_TRUE(v.Test(100));

  CBitVector t(10);
  t.Toggle(40);
  EXPECT_EQ(t.Size(), 73u);
  EXPECT_TRUE(t.Test(40));
  t.Toggle(40);
  EXPECT_FALSE(t.Test(40));
  EXPECT_EQ(t.Size(), 73u);
}

TEST(BitVector, OutOfRangeAccessIsHarmless) {
  CBitVector v(10);
  EXPECT_FALSE(v.Test(10));
  EXPECT_FALSE(v.Test(kNone));
  v.Clear(1000);
  EXPECT_EQ(v.Size(), 10u);
  CBitVector empty;
  EXPECT_FALSE(empty.Test(0));
  empty.Clear(3);
  EXPECT_EQ(empty.Count(3, 10), 0u);
}

TEST(BitVector, CountIsCachedAndInvalidatedByEveryChange) {
  CBitVector v = WithBits(64, {0, 31, 32, 63});
  EXPECT_EQ(v.Count(), 4u);
  v.Clear(31);
  EXPECT_EQ(v.Count(), 3u);
  v.Toggle(1);
  EXPECT_EQ(v.Count(), 4u);
  v.Set();
  EXPECT_EQ(v.Count(), 64u);
  v.Clear();
  EXPECT_EQ(v.Count(), 0u);
  EXPECT_TRUE(v.IsEmpty());
  v.Set(70, 0);
  EXPECT_FALSE(v.IsEmpty());
  EXPECT_EQ(v.Count(), 1u);
}

TEST(BitVector, PartialCountsAcrossWordBoundaries) {
  CBitVector v(200);
  v.Set();
  EXPECT_EQ(v.Count(3, 5), 3u);
  EXPECT_EQ(v.Count(30, 33), 4u);
  EXPECT_EQ(v.Count(1, 198), 198u);
  EXPECT_EQ(v.Count(150, 5000), 50u);  // clamped to the size
  EXPECT_EQ(v.Count(7, 6), 0u);
  // A partial count does not become the cached count.
  v.Clear(0);
  EXPECT_EQ(v.Count(1, 199), 199u);
  EXPECT_EQ(v.Count(), 199u);
}

TEST(BitVector, ComplementKeepsBitsBeyondTheSizeClear) {
  CBitVector v = WithBits(33, {0});
  EXPECT_EQ(v.Count(), 1u);  // cached before
  CBitVector c = ~v;
  EXPECT_EQ(c.Size(), 33u);
  EXPECT_EQ(c.Count(), 32u);
  EXPECT_FALSE(c.Test(0));
  EXPECT_TRUE(c.Test(32));
  EXPECT_EQ(c.NextSet(33), kNone);
  EXPECT_EQ(v.Count(), 1u);  // the operand is unchanged
  EXPECT_EQ((~CBitVector()).Size(), 0u);
}

TEST(BitVector, EqualityComparesMembersNotSizes) {
  CBitVector small = WithBits(10, {3});
  CBitVector large = WithBits(200, {3});
  EXPECT_EQ(large.Count(), 1u);
  EXPECT_TRUE(small == large);
  EXPECT_TRUE(large == small);
  EXPECT_EQ(large.Count(), 1u);
  large.Set(150, 0);
  EXPECT_TRUE(small != large);
  EXPECT_TRUE(large != small);
  EXPECT_EQ(large.Count(), 2u);

  // Without storage versus with storage, even when it holds no member.
  EXPECT_FALSE(CBitVector() == CBitVector(10));
  EXPECT_TRUE(CBitVector() == CBitVector());
  EXPECT_TRUE(CBitVector(10) == CBitVector(500));

  // The ordering operators compare the numbers of members.
  EXPECT_TRUE(small < large);
  EXPECT_TRUE(WithBits(10, {1}) <= WithBits(90, {80}));
  EXPECT_TRUE(large > small);
  EXPECT_TRUE(large >= large);
}

TEST(BitVector, SetAlgebraOverDifferentSizes) {
  const CBitVector a = WithBits(40, {1, 33, 39});
  const CBitVector b = WithBits(300, {1, 39, 250});

  CBitVector andAB = a;
  andAB &= b;
  EXPECT_EQ(andAB.Size(), 40u);
  EXPECT_EQ(Members(andAB), (std::vector<unsigned int>{1, 39}));

  CBitVector andBA = b;
  andBA &= a;
  EXPECT_EQ(andBA.Size(), 300u);
  EXPECT_EQ(Members(andBA), (std::vector<unsigned int>{1, 39}));

  CBitVector orAB = a;
  orAB |= b;
  EXPECT_EQ(orAB.Size(), 300u);
  EXPECT_EQ(Members(orAB), (std::vector<unsigned int>{1, 33, 39, 250}));

  CBitVector xorBA = b;
  xorBA ^= a;
  EXPECT_EQ(xorBA.Size(), 300u);
  EXPECT_EQ(Members(xorBA), (std::vector<unsigned int>{33, 250}));
  EXPECT_EQ(xorBA.Count(), 2u);

  // A vector without storage: & stays empty, | and ^ become copies.
  CBitVector none;
  none &= b;
  EXPECT_EQ(none.Size(), 0u);
  none |= a;
  EXPECT_TRUE(none == a);
  CBitVector none2;
  none2 ^= b;
  EXPECT_EQ(Members(none2), Members(b));
  // An operand without storage clears under & and changes nothing under |.
  CBitVector c = a;
  c |= CBitVector();
  EXPECT_EQ(c.Count(), 3u);
  c &= CBitVector();
  EXPECT_EQ(c.Size(), 40u);
  EXPECT_TRUE(c.IsEmpty());

  CBitVector self = b;
  self ^= self;
  EXPECT_TRUE(self.IsEmpty());

  // The shared members counted in place: neither operand changes.
  EXPECT_EQ(a.CountAnd(b), 2u);
  EXPECT_TRUE(b.Intersects(a));
  EXPECT_EQ(Members(a), (std::vector<unsigned int>{1, 33, 39}));
  EXPECT_FALSE(a.Intersects(WithBits(300, {0, 34, 250})));
  EXPECT_EQ(a.CountAnd(CBitVector()), 0u);
  EXPECT_FALSE(CBitVector().Intersects(b));
}

// Every operation against a plain std::vector<bool> on random sets whose
// sizes fall around word and 64-byte boundaries.
TEST(BitVector, AgreesWithAPlainBitArray) {
  std::mt19937 rng(12345);
  const UINT sizes[] = {1, 7, 31, 32, 33, 63, 64, 65, 511, 512, 513, 1000, 4097};
  auto randomVector = [&](UINT size, std::vector<bool>& ref) {
    CBitVector v(size);
    ref.assign(size, false);
    const UINT density = rng() % 4;  // from very sparse to dense
    for (UINT i = 0; i < size; ++i) {
      const bool on = density == 0 ? rng() % 200 == 0 : rng() % (density + 1) == 0;
      if (on) {
        v.Set(i, 0);
        ref[i] = true;
      }
    }
    return v;
  };
  auto same = [](const CBitVector& v, const std::vector<bool>& ref) {
    if (v.Size() != ref.size()) return false;
    UINT count = 0;
    for (UINT i = 0; i < ref.size(); ++i) {
      if (v.Test(i) != ref[i]) return false;
      count += ref[i];
    }
    return v.Count() == count && v.NextSet(static_cast<UINT>(ref.size())) == kNone;
  };
  for (UINT sa : sizes) {
    for (UINT sb : sizes) {
      std::vector<bool> ra, rb;
      const CBitVector a = randomVector(sa, ra);
      const CBitVector b = randomVector(sb, rb);
      const size_t n = std::max(ra.size(), rb.size());
      auto at = [](const std::vector<bool>& r, size_t i) { return i < r.size() && r[i]; };

      CBitVector x = a;
      x &= b;
      std::vector<bool> rx(ra.size());
      for (size_t i = 0; i < ra.size(); ++i) rx[i] = ra[i] && at(rb, i);
      ASSERT_TRUE(same(x, rx)) << sa << " & " << sb;

      x = a;
      x |= b;
      rx.assign(n, false);
      for (size_t i = 0; i < n; ++i) rx[i] = at(ra, i) || at(rb, i);
      ASSERT_TRUE(same(x, rx)) << sa << " | " << sb;

      x = a;
      x ^= b;
      for (size_t i = 0; i < n; ++i) rx[i] = at(ra, i) != at(rb, i);
      ASSERT_TRUE(same(x, rx)) << sa << " ^ " << sb;

      bool equal = true;
      for (size_t i = 0; i < n; ++i) equal = equal && at(ra, i) == at(rb, i);
      ASSERT_EQ(a == b, equal) << sa << " == " << sb;

      UINT shared = 0;
      for (size_t i = 0; i < n; ++i) shared += at(ra, i) && at(rb, i);
      ASSERT_EQ(a.CountAnd(b), shared) << sa << " count& " << sb;
      ASSERT_EQ(b.CountAnd(a), shared) << sb << " count& " << sa;
      ASSERT_EQ(a.Intersects(b), shared != 0) << sa << " meets " << sb;
    }
    std::vector<bool> ra;
    const CBitVector a = randomVector(sa, ra);
    std::vector<bool> rc(ra.size());
    for (size_t i = 0; i < ra.size(); ++i) rc[i] = !ra[i];
    ASSERT_TRUE(same(~a, rc)) << "~" << sa;

    // Searches and counts from every position.
    for (UINT i = 0; i <= sa + 1; ++i) {
      UINT next = kNone, prev = kNone;
      for (UINT k = i; k < sa; ++k)
        if (ra[k]) { next = k; break; }
      for (UINT k = std::min(i, sa - 1) + 1; k-- > 0;)
        if (ra[k]) { prev = k; break; }
      ASSERT_EQ(a.NextSet(i), next) << sa << " next " << i;
      ASSERT_EQ(a.PrevSet(i), prev) << sa << " prev " << i;
      UINT partial = 0;
      for (UINT k = i; k < sa && k <= i + 70; ++k) partial += ra[k];
      ASSERT_EQ(a.Count(i, i + 70), partial) << sa << " count " << i;
    }
    std::vector<unsigned int> ids, expected;
    a.Convert(ids);
    for (UINT k = 0; k < sa; ++k)
      if (ra[k]) expected.push_back(k);
    ASSERT_EQ(ids, expected);
  }
}

TEST(BitVector, IdListsSizeAndGrow) {
  const CBitVector v(std::vector<unsigned int>{3, 7});
  EXPECT_EQ(v.Size(), 40u);
  EXPECT_EQ(v.Count(), 2u);
  EXPECT_EQ(Members(v), (std::vector<unsigned int>{3, 7}));

  CBitVector w = WithBits(10, {1});
  w = std::vector<unsigned int>{9, 2, 9, 100};
  EXPECT_EQ(w.Size(), 133u);
  EXPECT_EQ(Members(w), (std::vector<unsigned int>{2, 9, 100}));
  w = std::vector<unsigned int>{};
  EXPECT_EQ(w.Size(), 0u);
  EXPECT_EQ(w.GetList(), nullptr);

  // 0xFFFFFFFF cannot be a member (it is the "none" answer); it is left out.
  const CBitVector x(std::vector<unsigned int>{kNone, 5});
  EXPECT_EQ(Members(x), (std::vector<unsigned int>{5}));
}

TEST(BitVector, CopiesAreIndependent) {
  CBitVector a = WithBits(100, {4, 99});
  CBitVector b(a);
  b.Set(5, 0);
  EXPECT_FALSE(a.Test(5));
  EXPECT_EQ(b.Count(), 3u);
  CBitVector c(1000);
  c = a;  // a different storage size: reallocated
  EXPECT_EQ(c.Size(), 100u);
  EXPECT_EQ(c.BufferSize(), a.BufferSize());
  EXPECT_EQ(Members(c), (std::vector<unsigned int>{4, 99}));
  CBitVector d(97);  // the same storage size: reused
  const BYTE* storage = d.GetList();
  d = a;
  EXPECT_EQ(d.GetList(), storage);
  EXPECT_EQ(Members(d), (std::vector<unsigned int>{4, 99}));
  d = CBitVector();
  EXPECT_EQ(d.Size(), 0u);
  EXPECT_EQ(d.GetList(), nullptr);
  CBitVector moved(std::move(c));
  EXPECT_EQ(Members(moved), (std::vector<unsigned int>{4, 99}));
}

TEST(BitVector, ShrinkingClearsTheBitsItDrops) {
  CBitVector v = WithBits(100, {10, 50, 70});
  v.Resize(60);
  EXPECT_EQ(v.Count(), 2u);
  v.Resize(100);
  EXPECT_FALSE(v.Test(70));
  v.Resize(51);  // the same storage size: bits 51 to 63 must still be cleared
  v.Resize(64);
  EXPECT_EQ(Members(v), (std::vector<unsigned int>{10, 50}));
  v.Resize(0);
  EXPECT_EQ(v.GetList(), nullptr);
}

TEST(BitVector, MemoryBlocksAreCopiedWithinTheStorage) {
  BYTE block[16];
  std::memset(block, 0xFF, sizeof block);
  CBitVector v;
  v.AssignMemBlock(block, sizeof block, 0);
  EXPECT_EQ(v.Size(), 128u);
  EXPECT_EQ(v.Count(), 128u);
  // A size whose storage is smaller than the block: only the storage is
  // filled (AddressSanitizer would catch more) and the bits beyond the size stay clear.
  v.AssignMemBlock(block, sizeof block, 10);
  EXPECT_EQ(v.Size(), 10u);
  EXPECT_EQ(v.BufferSize(), 4u);
  EXPECT_EQ(v.Count(), 10u);
  EXPECT_EQ(v.NextSet(10), kNone);
  const CBitVector fromBytes(block, 3, 20);
  EXPECT_EQ(fromBytes.Count(), 20u);
  const BYTE one[] = {0x21};
  const CBitVector small(one, 1, 0);
  EXPECT_EQ(small.Size(), 8u);
  EXPECT_EQ(Members(small), (std::vector<unsigned int>{0, 5}));
  // A size beyond the block: the storage the block does not cover is clear.
  const CBitVector longer(one, 1, 96);
  EXPECT_EQ(longer.Size(), 96u);
  EXPECT_EQ(Members(longer), (std::vector<unsigned int>{0, 5}));
}

TEST(BitVector, AttachUsesTheCallersBlock) {
  BYTE six[6] = {};
  try {
    CBitVector v;
    v.Attach(six, 6, 0);
    FAIL() << "a 6-byte block was accepted";
  } catch (const CRKException& e) {
    EXPECT_EQ(e.GetCode(), static_cast<DWORD>(RKERR_BITVECTOR_ATTACH));
  }
  // A block too small for the size asked would be used beyond its end.
  BYTE eight[8] = {0x02, 0, 0, 0, 0, 0, 0, 0x80};
  CBitVector tooSmall;
  EXPECT_THROW(tooSmall.Attach(eight, 8, 65), CRKException);

  CBitVector v;
  v.Attach(eight, 8, 0);
  EXPECT_EQ(v.Size(), 64u);
  EXPECT_EQ(v.GetList(), eight);
  EXPECT_EQ(Members(v), (std::vector<unsigned int>{1, 63}));
  v.Set(8, 0);
  EXPECT_EQ(eight[1], 0x01);  // no copy
  EXPECT_EQ(v.Detach(), eight);
  EXPECT_EQ(v.Size(), 0u);
  EXPECT_EQ(v.GetList(), nullptr);

  // Growing an attached vector moves it to storage of its own.
  CBitVector g;
  g.Attach(eight, 8, 0);
  g.Set(100, 0);
  EXPECT_NE(g.GetList(), eight);
  EXPECT_EQ(g.Detach(), nullptr);
  EXPECT_TRUE(g.Test(63));
}

TEST(BitVector, SetMaskWritesThePatternBetweenTheBits) {
  CBitVector v(96);
  v.Set(2, 0);
  v.SetMask(0x0F, 4, 40);
  // Bits 4..39 follow the pattern (bit k is set when k mod 8 < 4); bit 2 keeps its value.
  std::vector<unsigned int> expected{2};
  for (unsigned int k = 4; k < 40; ++k)
    if (k % 8 < 4) expected.push_back(k);
  EXPECT_EQ(Members(v), expected);
  v.SetMask(0xFF, 0, 0);  // last 0: up to the size
  EXPECT_EQ(v.Count(), 96u);
  CBitVector w(33);
  w.SetMask(0xFF, 0, 1000);
  EXPECT_EQ(w.Count(), 33u);
  CBitVector none;
  none.SetMask(0xFF, 0, 10);
  EXPECT_EQ(none.Size(), 0u);
}

// Sizes and growth near the 32-bit limit: no arithmetic wraps to a small size.
TEST(BitVector, SizesNearTheLimitDoNotWrap) {
  EXPECT_EQ(CBitVector::BufferSizeFor(0xFFFFFFFFu), 0x20000000u);
  EXPECT_EQ(CBitVector::BufferSizeFor(0xFFFFFFE1u), 0x20000000u);
  EXPECT_EQ(CBitVector::BufferSizeFor(0xFFFFFFE0u), 0x1FFFFFFCu);

  CBitVector v(10);
  v.Set(kNone, 100);  // cannot be held: ignored
  v.Toggle(kNone);
  EXPECT_EQ(v.Size(), 10u);
  EXPECT_EQ(v.Count(), 0u);
}

TEST(BitVector, GrowthToTheLargestSize) {
  // 512 MiB of storage: the one vector of the largest size.
  CBitVector v;
  v.Set(0xFFFFFFF0u, 0xFFFF);  // i + 1 + extra is beyond 32 bits: held at the largest size
  EXPECT_EQ(v.Size(), 0xFFFFFFFFu);
  EXPECT_EQ(v.BufferSize(), 0x20000000u);
  v.Toggle(0xFFFFFFFEu);
  EXPECT_EQ(v.Size(), 0xFFFFFFFFu);
  EXPECT_EQ(v.Count(), 2u);
  EXPECT_EQ(v.NextSet(0), 0xFFFFFFF0u);
  EXPECT_EQ(v.NextSet(0xFFFFFFF1u), 0xFFFFFFFEu);
  EXPECT_EQ(v.PrevSet(kNone), 0xFFFFFFFEu);
  EXPECT_EQ(v.MinBufferSize(), 0x20000000u);
  v.Reset();

  CBitVector t(10);
  t.Toggle(0xFFFFFFF0u);  // i + 33 would wrap to 16 bits
  EXPECT_EQ(t.Size(), 0xFFFFFFFFu);
  EXPECT_TRUE(t.Test(0xFFFFFFF0u));
}

TEST(CCITT32, StandardCrc32) {
  const char* digits = "123456789";
  EXPECT_EQ(CCCITT32::CalcBlockCRC(digits, 0, 9), 0xCBF43926u);
  EXPECT_EQ(CCCITT32::CalcBlockCRC(digits, 0x1234, 0), 0x1234u);
  EXPECT_EQ(CCCITT32::CalcBlockCRC(nullptr, 0x1234, 0), 0x1234u);
  EXPECT_EQ(CCCITT32::CalcBlockCRC("", 0, 0), 0u);
  // Chaining equals one call over the concatenation, at every split.
  std::string data;
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>(i * 7 + 3));
  const DWORD whole = CCCITT32::CalcBlockCRC(data.data(), 0, static_cast<DWORD>(data.size()));
  for (size_t split : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{500}, size_t{999}}) {
    const DWORD first = CCCITT32::CalcBlockCRC(data.data(), 0, static_cast<DWORD>(split));
    EXPECT_EQ(CCCITT32::CalcBlockCRC(data.data() + split, first, static_cast<DWORD>(data.size() - split)), whole);
  }
  DWORD bytewise = 0;
  for (char c : data) bytewise = CCCITT32::CalcByteCRC(static_cast<BYTE>(c), bytewise);
  EXPECT_EQ(bytewise, whole);
  EXPECT_EQ(CCCITT32::CalcByteCRC('a', 0), 0xE8B7BE43u);
}

}  // namespace

// A set's members appended as ids, ascending, after what the output held,
// both ways (the wide one where the processor has it): sets as a day's
// files leave them (one in 366 over the year, two far apart), thick ones,
// whole words, words of every count of bits, blocks mixing words of one bit with a word of two, and
// members in the last words of sets whose storage ends between blocks.
// Each way also ors the words into a storage that held a pattern of its
// own, every byte of it.
TEST(CBitVector, AppendIdsGivesTheMembersInOrder) {
  const auto every = [](UINT step, UINT from, UINT to) {
    std::vector<UINT> ids;
    for (UINT id = from; id < to; id += step) ids.push_back(id);
    return ids;
  };
  std::vector<UINT> counted;  // word k holds its first k bits
  for (UINT k = 0; k <= 64; ++k)
    for (UINT bit = 0; bit < k; ++bit) counted.push_back(k * 64 + bit);
  struct Case {
    const char* name;
    UINT size;  // 0: as the members grow it
    std::vector<UINT> ids;
  } const cases[] = {
      {"empty", 0, {}},
      {"sized, no member", 1000, {}},
      {"block and word edges", 0, {0, 63, 64, 511, 512, 575, 576}},
      {"one in 366 over a year's ids", 0, every(366, 17, 100000)},
      {"two far apart", 0, {3, 700000}},
      {"a word of two among words of one", 0, {1, 70, 130, 131, 200, 300, 400, 450, 1100}},
      {"every third", 0, every(3, 1, 5000)},
      {"whole words", 0, every(1, 0, 1024)},
      {"a word of each count", 0, counted},
      {"the last four bytes", 70, {0, 65, 69}},
      {"a block, a word and four bytes", 600, {5, 520, 577, 599}},
      {"thin, with a word of three", 0, {5, 6, 7, 900, 4000, 9000}},
      {"thin, ending in four bytes", 4100, {3, 4097}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBitVector files;
    if (c.size) files.Init(c.size);
    for (UINT id : c.ids) files.Set(id);
    std::vector<UINT> expected{7, 9};
    expected.insert(expected.end(), c.ids.begin(), c.ids.end());
    const UINT bytes = files.BufferSize();
    std::vector<BYTE> pattern(bytes), ored(bytes);
    for (UINT b = 0; b < bytes; ++b) pattern[b] = static_cast<BYTE>(b * 37 + 11);
    for (UINT b = 0; b < bytes; ++b) ored[b] = static_cast<BYTE>(pattern[b] | files.GetList()[b]);
    for (const auto append : {&CBitVector::AppendIds, &CBitVector::AppendIdsNarrowForTesting}) {
      std::vector<UINT> out{7, 9};
      (files.*append)(out, nullptr);
      EXPECT_EQ(out, expected);
      std::vector<UINT> alsoOred{7, 9};
      std::vector<BYTE> into = pattern;
      (files.*append)(alsoOred, into.data());
      EXPECT_EQ(alsoOred, expected);
      EXPECT_EQ(into, ored);
    }
  }
}
