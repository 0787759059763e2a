/*
 * Checks the file record CRKCatFile5: its construction, state bits, name order, derived dates and
 * stored form. CatFile5Sample fills a record with recognisable values and CatFile5SampleBytes
 * spells out the bytes it must produce, so the two have to be changed together. The stored-form
 * tests write the sample, read its bytes back and cut them short. The date tests set a time zone
 * first, because their results depend on it.
 */
#include "engine/catalog/RKCatFile5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/support/RecordStreamTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "dll/engine/tests/support/RecordDebugSort.h"

namespace {

using CatFile5ByteVector = recordtest::Bytes;
using CatFile5Bytes = recordtest::StoredBytes;


constexpr GUID kCatFile5Ltid = {0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};

// A file record with a distinct value in every field, reserved bytes included.
CRKCatFile5 CatFile5Sample() {
  // The arguments are name, file id and folder id: 7 becomes Oid() and 3 the FolderId that opens
  // the block.
  CRKCatFile5 f(u"Beach.JPG", 7, 3);
  CRKCatFile5::SData& d = f.Properties();
  d.Width = 4000;
  d.Height = 3000;
  d.Bpp = 24;
  d.Size = 0x0000000123456789ULL;
  d.Format = 17;
  d.CRC = 0xCAFEBABE;
  d.LastUpdated = 44000.5;
  d.DateTime = 43999.25;
  d.LastMDImport = 44001.75;
  d.Reserved1[0] = 0x11111111;
  d.Reserved1[1] = 0x22222222;
  d.StateFlags = 0x2440;
  d.Ltid = kCatFile5Ltid;
  d.LastCacheUpdate = 44002.125;
  for (size_t i = 0; i < sizeof d.Reserved2; ++i) d.Reserved2[i] = static_cast<BYTE>(0xA0 + i);
  return f;
}

// The stored form of CatFile5Sample, written out field by field.
CatFile5ByteVector CatFile5SampleBytes() {
  CatFile5Bytes x;
  x.W(0x60).D(7).W(0x60).S(u"Beach.JPG");
  // The block starts here: 16 bytes up to Bpp, 8 for Size, 8 for Format and CRC, 24 for three
  // dates, 12 for Reserved1 and StateFlags, 16 for the GUID, 8 for LastCacheUpdate and 56
  // reserved, 148 in all. LastCacheUpdate begins at byte 84, not a multiple of 8, so the bytes
  // match only while the block has no padding.
  x.D(3).D(4000).D(3000).D(24).Q(0x0000000123456789ULL).D(17).D(0xCAFEBABE);
  x.F(44000.5).F(43999.25).F(44001.75).D(0x11111111).D(0x22222222).D(0x2440);
  x.D(0x01020304).W(0x0506).W(0x0708);
  for (BYTE v = 0x09; v <= 0x10; ++v) x.Raw(&v, 1);
  x.F(44002.125);
  // The 56 is written out instead of taken from sizeof Reserved2, so that a change of that
  // member's size fails the comparison.
  for (size_t i = 0; i < 56; ++i) {
    const BYTE v = static_cast<BYTE>(0xA0 + i);
    x.Raw(&v, 1);
  }
  return x.b;
}

// Binding to SBlock picks the fixed part of the record, whose bytes are copied as they lie in
// memory. Name is outside it and has to be compared separately.
CatFile5ByteVector CatFile5BlockBytes(const CRKCatFile5& f) {
  const CRKCatFile5::SBlock& block = f.Properties();
  const BYTE* p = reinterpret_cast<const BYTE*>(&block);
  return CatFile5ByteVector(p, p + CRKCatFile5::kBlockSize);
}

// Compares the id, the name and the raw block, because operator== ignores the id and the case of
// the name and would let differing records pass.
void ExpectCatFile5Equal(const CRKCatFile5& a, const CRKCatFile5& b) {
  EXPECT_EQ(a.Oid(), b.Oid());
  EXPECT_EQ(a.Properties().Name, b.Properties().Name);
  EXPECT_EQ(streamtest::Hex(CatFile5BlockBytes(a)), streamtest::Hex(CatFile5BlockBytes(b)));
}

// The result is a count of days with the time of day as its fraction, so noon adds 0.5.
DATE CatFile5Date(int y, int mo, int d, int h, int mi, int s) { return COleDateTime(y, mo, d, h, mi, s); }

}  // namespace

TEST(RKCatFile5, ConstructionsAndCopies) {
  const CRKCatFile5 empty;
  EXPECT_EQ(empty.Oid(), 0u);
  EXPECT_TRUE(empty.Properties().Name.IsEmpty());
  EXPECT_EQ(CatFile5BlockBytes(empty), CatFile5ByteVector(CRKCatFile5::kBlockSize, 0));

  // This form takes the id first, the others the name first.
  const CRKCatFile5 a(5, std::u16string(u"a.jpg"), 2);
  const CRKCatFile5 b(CString(u"a.jpg"), 5, 2);
  const CRKCatFile5 c(u"a.jpg", 5, 2);
  // A null name gives an empty one, so this record stays out of the loop, which expects a.jpg.
  const CRKCatFile5 n(static_cast<LPCWSTR>(nullptr), 5, 2);
  for (const CRKCatFile5* f : {&a, &b, &c}) {
    EXPECT_EQ(f->Oid(), 5u);
    EXPECT_EQ(f->Properties().Name, CString(u"a.jpg"));
    EXPECT_EQ(f->Properties().FolderId, 2u);
    EXPECT_EQ(f->Properties().StateFlags, 0u);
  }
  EXPECT_TRUE(n.Properties().Name.IsEmpty());

  const CRKCatFile5 sample = CatFile5Sample();
  const CRKCatFile5 copy(sample);
  ExpectCatFile5Equal(copy, sample);
  // Starts with other values, so that a member left out of the assignment shows.
  CRKCatFile5 assigned(u"other", 99, 1);
  assigned = sample;
  ExpectCatFile5Equal(assigned, sample);
}

TEST(RKCatFile5, StateSettersTouchOnlyTheirBit) {
  // Pairs each setter and getter with the mask they must use in StateFlags, so one loop can drive
  // them all.
  struct Case {
    const char* name;
    DWORD bit;
    void (CRKCatFile5::*set)(bool);
    bool (CRKCatFile5::*get)() const;
  };
  const Case cases[] = {
      {"SkipSize", 0x0100, &CRKCatFile5::SetSkipSize, &CRKCatFile5::GetSkipSize},
      {"Failed", 0x0200, &CRKCatFile5::SetFailed, &CRKCatFile5::GetFailed},
      {"Pending", 0x0400, &CRKCatFile5::SetPending, &CRKCatFile5::GetPending},
      {"PendingMetadata", 0x0800, &CRKCatFile5::SetPendingMetadata, &CRKCatFile5::GetPendingMetadata},
      {"WriteBackError", 0x1000, &CRKCatFile5::SetWriteBackError, &CRKCatFile5::GetWriteBackError},
      {"GPSData", 0x2000, &CRKCatFile5::SetGPSData, &CRKCatFile5::GetGPSData},
      {"FailedMDRead", 0x4000, &CRKCatFile5::SetFailedMDRead, &CRKCatFile5::GetFailedMDRead},
  };
  // Starting from all clear, all set and a mixture shows both directions. From 0xFFFFFFFF, setting
  // Pending changes nothing and clearing it must leave 0xFFFFFBFF.
  for (const DWORD start : {0u, 0xFFFFFFFFu, 0x00A5A5A5u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      CRKCatFile5 f;
      f.Properties().StateFlags = start;
      (f.*c.set)(true);
      EXPECT_EQ(f.Properties().StateFlags, start | c.bit);
      EXPECT_TRUE((f.*c.get)());
      (f.*c.set)(false);
      EXPECT_EQ(f.Properties().StateFlags, start & ~c.bit);
      EXPECT_FALSE((f.*c.get)());
    }
  }
  CRKCatFile5 f;
  f.SetPending(true);
  // Clearing the neighbouring bit 0x0800 must leave 0x0400 as it was.
  f.SetPendingMetadata(false);
  EXPECT_EQ(f.Properties().StateFlags, 0x0400u);
}

TEST(RKCatFile5, ComparisonsIgnoreCase) {
  EXPECT_EQ(CRKCatFile5::CompareNames(u"ABC.jpg", u"abc.JPG"), 0);
  // By character code B comes before a, so a case-sensitive comparison would give the opposite
  // sign.
  EXPECT_LT(CRKCatFile5::CompareNames(u"a.jpg", u"B.jpg"), 0);
  EXPECT_GT(CRKCatFile5::CompareNames(u"b.jpg", u"A.jpg"), 0);
  EXPECT_LT(CRKCatFile5::CompareNames(u"a", u"a.jpg"), 0);

  const CRKCatFile5 a(u"Photo.JPG", 1, 4);
  // Equality needs the same folder and the same name apart from case; the differing ids 1 and 9 do
  // not count.
  EXPECT_TRUE(a == CRKCatFile5(u"photo.jpg", 9, 4));
  EXPECT_FALSE(a == CRKCatFile5(u"photo.jpg", 1, 5));
  EXPECT_FALSE(a == CRKCatFile5(u"photo.jpeg", 1, 4));
  EXPECT_TRUE(a == CString(u"PHOTO.jpg"));
  EXPECT_FALSE(a == CString(u"PHOTO.jpg "));
}

TEST(RKCatFile5, OrderIsAStrictWeakOrderingByName) {
  // Listed in ascending order; names in one group differ only in case.
  const std::vector<std::vector<const char16_t*>> groups = {
      {u""}, {u"a.jpg", u"A.JPG", u"a.Jpg"}, {u"a.jpg2"}, {u"B.jpg", u"b.jpg"}, {u"b1.jpg"}, {u"Z", u"z"},
  };
  std::vector<CRKCatFile5> files;
  std::vector<size_t> rank;
  for (size_t g = 0; g < groups.size(); ++g)
    for (const char16_t* name : groups[g]) {
      // Ids and folders differ within a group, so an order that looked at them would separate
      // names that must rank as equal.
      files.emplace_back(name, static_cast<UINT>(files.size() + 1), static_cast<UINT>(files.size() % 2));
      rank.push_back(g);
    }
  const size_t n = files.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      // Includes i == j, where the ranks are equal and a record must not be less than itself.
      EXPECT_EQ(files[i] < files[j], rank[i] < rank[j]) << i << " " << j;
      EXPECT_FALSE(files[i] < files[j] && files[j] < files[i]) << i << " " << j;
      for (size_t k = 0; k < n; ++k)
        if (files[i] < files[j] && files[j] < files[k]) {
          EXPECT_TRUE(files[i] < files[k]) << i << " " << j << " " << k;
        }
    }
  // Ten files reversed and then rotated by four give the fixed starting order 6 5 4 3 2 1 10 9 8
  // 7, the same in each run.
  std::vector<CRKCatFile5> shuffled(files.rbegin(), files.rend());
  std::rotate(shuffled.begin(), shuffled.begin() + 4, shuffled.end());
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_TRUE(recordtest::SortsUnderDebugChecks(shuffled));
  // Names that differ only in case may end in either order, so the check is just that no record is
  // less than the one before it.
  for (size_t i = 0; i + 1 < n; ++i) EXPECT_FALSE(shuffled[i + 1] < shuffled[i]) << i;
  EXPECT_TRUE(shuffled.front().Properties().Name.IsEmpty());
  EXPECT_EQ(CRKCatFile5::CompareNames(shuffled.back().Properties().Name, u"z"), 0);
}

TEST(RKCatFile5, LocalFileTimeFollowsTheZoneInForceAtThatInstant) {
  struct Case {
    const char* tz;
    DATE utc;
    DATE local;
  };
  // In March one second of UTC takes the local time from 01:59:59 to 03:00:00. In October 00:30
  // and 01:30 UTC both give 02:30, as the offset drops from two hours to one.
  const Case cases[] = {
      {"UTC", CatFile5Date(2021, 3, 28, 0, 30, 0), CatFile5Date(2021, 3, 28, 0, 30, 0)},
      {"UTC", CatFile5Date(2021, 7, 1, 12, 0, 0), CatFile5Date(2021, 7, 1, 12, 0, 0)},
      // Berlin changes to summer time at 01:00 UTC on 28 March 2021 and back at 01:00 UTC on 31 October.
      {"Europe/Berlin", CatFile5Date(2021, 3, 28, 0, 59, 59), CatFile5Date(2021, 3, 28, 1, 59, 59)},
      {"Europe/Berlin", CatFile5Date(2021, 3, 28, 1, 0, 0), CatFile5Date(2021, 3, 28, 3, 0, 0)},
      {"Europe/Berlin", CatFile5Date(2021, 10, 31, 0, 30, 0), CatFile5Date(2021, 10, 31, 2, 30, 0)},
      {"Europe/Berlin", CatFile5Date(2021, 10, 31, 1, 30, 0), CatFile5Date(2021, 10, 31, 2, 30, 0)},
      {"Europe/Berlin", CatFile5Date(2021, 1, 15, 23, 30, 0), CatFile5Date(2021, 1, 16, 0, 30, 0)},
  };
  for (const Case& c : cases) {
    testsupport::ScopedTimeZone zone(c.tz);
    SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.utc));
    CRKCatFile5 f(u"a.jpg", 1, 1);
    f.Properties().LastUpdated = c.utc;
    COleDateTime local;
    EXPECT_TRUE(f.GetLocalFileTime(local));
    EXPECT_EQ(local.GetStatus(), COleDateTime::valid);
    // A time held as a fraction of a day is rarely exact; 1e-9 of a day is under a tenth of a
    // millisecond.
    EXPECT_NEAR(static_cast<DATE>(local), c.local, 1e-9);
    // StateFlags is 0 here, so the effective date falls back to the local file time.
    EXPECT_NEAR(static_cast<DATE>(f.GetEffectiveDate()), c.local, 1e-9);
  }
}

TEST(RKCatFile5, LocalFileTimeOfADateOutOfRangeIsInvalid) {
  testsupport::ScopedTimeZone zone("UTC");
  // A DATE covers the years 100 to 9999, about -657434 to 2958465, so the first two values lie
  // beyond either end.
  for (const DATE bad : {3000000.0, -1000000.0, std::numeric_limits<double>::quiet_NaN()}) {
    CRKCatFile5 f;
    f.Properties().LastUpdated = bad;
    // Starts out valid, so the invalid status can only come from the call.
    COleDateTime local(CatFile5Date(2020, 1, 1, 0, 0, 0));
    EXPECT_FALSE(f.GetLocalFileTime(local)) << bad;
    EXPECT_EQ(local.GetStatus(), COleDateTime::invalid) << bad;
  }
}

TEST(RKCatFile5, EffectiveDateIsTheStoredDateOnlyWhenFlaggedAndSet) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  const DATE modified = CatFile5Date(2021, 7, 1, 10, 0, 0);
  const DATE modifiedLocal = CatFile5Date(2021, 7, 1, 12, 0, 0);
  const DATE stored = CatFile5Date(2019, 5, 4, 8, 15, 30);
  struct Case {
    DWORD state;
    DATE dateTime;
    DATE effective;
  };
  // Bit 0x40 selects the stored date, and a DateTime of 0 counts as not set. 0x7F00 sets the seven
  // bits of the state setters but not 0x40, so the modified time is used, turned from 10:00 UTC
  // into 12:00 in Berlin. The stored date comes back without conversion.
  const Case cases[] = {
      {0x40, stored, stored},
      {0x40, 0, modifiedLocal},
      {0x00, stored, modifiedLocal},
      {0x7F00, stored, modifiedLocal},
      {0xFFFF, stored, stored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    CRKCatFile5 f(u"a.jpg", 1, 1);
    f.Properties().LastUpdated = modified;
    f.Properties().DateTime = c.dateTime;
    f.Properties().StateFlags = c.state;
    const COleDateTime d = f.GetEffectiveDate();
    EXPECT_EQ(d.GetStatus(), COleDateTime::valid);
    EXPECT_NEAR(static_cast<DATE>(d), c.effective, 1e-9);
  }
}

TEST(RKCatFile5StoredForm, WritesTheFieldsInOrderWithTheBlockAsItLies) {
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  f << CatFile5Sample();
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(f)), streamtest::Hex(CatFile5SampleBytes()));

  CRKMemFile e;
  e.Create(u"", false, 0, 0);
  e << CRKCatFile5();
  CatFile5Bytes x;
  x.W(0x60).D(0).W(0x60).S(u"");
  x.b.resize(x.b.size() + 148, 0);
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(e)), streamtest::Hex(x.b));
}

TEST(RKCatFile5StoredForm, ReadsEveryByteBackAndIgnoresTheWords) {
  CatFile5ByteVector bytes = CatFile5SampleBytes();
  bytes[0] = 0x12;  // the words are not tested
  // The first word takes 2 bytes and the id 4, so the second word is at bytes 6 and 7.
  bytes[7] = 0x34;
  CRKMemFile f;
  streamtest::Fill(f, bytes);
  CRKCatFile5 g(u"old", 50, 9);
  f >> g;
  ExpectCatFile5Equal(g, CatFile5Sample());
  LONGLONG end = 0;
  f.GetFilePosition(end);
  // Reading must stop exactly behind the record, or the next one in the same stream would be read
  // from the wrong place.
  EXPECT_EQ(end, static_cast<LONGLONG>(bytes.size()));
}

TEST(RKCatFile5StoredForm, RoundTripsThroughAMemoryFileAndADiskFile) {
  const CRKCatFile5 sample = CatFile5Sample();
  CRKCatFile5 second(u"Zweite Datei.tif", 8, 3);
  second.SetGPSData(true);

  recordtest::ExpectRoundTrips(sample, second, [](const auto& x, const auto& y) { ExpectCatFile5Equal(x, y); });
}

TEST(RKCatFile5StoredForm, ARecordCutShortRaisesEndOfFileAndKeepsTheRecord) {
  recordtest::ExpectEveryCutThrowsAndKeeps(
      CatFile5SampleBytes(),
      [] {
        // Id, folder and width differ from the sample's 7, 3 and 4000, so a field taken over from
        // a partial read would show. Width stands for the block, which a cut can also split.
        CRKCatFile5 g(u"kept", 50, 9);
        g.Properties().Width = 12;
        return g;
      },
      [](const CRKCatFile5& g) {
        EXPECT_EQ(g.Oid(), 50u);
        EXPECT_EQ(g.Properties().Name, CString(u"kept"));
        EXPECT_EQ(g.Properties().FolderId, 9u);
        EXPECT_EQ(g.Properties().Width, 12u);
      });
}
