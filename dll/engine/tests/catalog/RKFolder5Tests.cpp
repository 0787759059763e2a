/*
 * Checks the in-memory behaviour of CRKFolder5 and the bytes it is stored as. A fully filled
 * sample and a byte sequence written out by hand for it are the fixed points of the storage tests:
 * writing the sample must give those bytes, and reading them must give the sample back. The
 * field-by-field comparison serves the tests for copying, assigning and round trips. Tests of the
 * time stamp first set a marker time, run the operation between two clock readings, and then see
 * whether the marker was replaced.
 */
#include "engine/catalog/RKFolder5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/support/RecordStreamTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TimeZone.h"
#include "dll/engine/tests/support/RecordDebugSort.h"

namespace {

using Folder5ByteVector = recordtest::Bytes;
using Folder5Bytes = recordtest::StoredBytes;


// A folder with a distinct value in every stored field.
CRKFolder5 Folder5Sample() {
  CRKFolder5 f(CRKURI(u"ftp://nas/Photos/2019", true), 9, 4);
  f.LastUpdate() = 44000.5;
  f.MediaID() = u"DISK1";
  f.MediaSerial() = u"0x1234ABCD";
  f.Comment() = u"Sommer";
  // Children and files are out of numeric order on purpose: a list sorted anywhere on the way to
  // or from storage would no longer match.
  f.Children() = {12, 11};
  f.SetFiles({30, 31, 29});
  // 31 is not the first file. A thumbnail derived from the list, as AddFile does it, would be 30
  // and so could not pass for the stored value.
  f.Thumbnail() = 31;
  f.IconIndex() = -3;
  f.SetFriendlyName(u"Urlaub");
  f.Flags() = 0x1;
  f.LastSel() = u"31";
  f.ColorCodeSettings() = 2;
  f.TextColor() = COLORREF(0x112233);
  f.BackColor() = COLORREF(0x445566);
  return f;
}

// The expected bytes come from literals and never from the class itself, so that a change of the
// stored layout shows even when writer and reader change together.
Folder5ByteVector Folder5SampleBytes() {
  Folder5Bytes x;
  // The folder's id stands between two words of 0x60, followed by the flags and the time.
  x.W(0x60).D(9).W(0x60).D(0x1).F(44000.5);
  x.S(u"DISK1").S(u"0x1234ABCD").S(u"Sommer");
  // The location ends with its text, which has the closing slash that the sample's constructor
  // argument lacks: a location made with the folder flag gets one.
  x.D(1).B(1).S(u"ftp://nas/Photos/2019/");
  // In order: parent 4, two children, three files, each list led by its count, then thumbnail 31
  // and icon index -3, which as 32 bits is 0xFFFFFFFD.
  x.D(4).D(2).D(12).D(11).D(3).D(30).D(31).D(29).D(31).D(0xFFFFFFFD);
  x.S(u"Urlaub").S(u"31");
  x.D(2).D(0x112233).D(0x445566);
  return x.b;
}

// Uses EXPECT throughout, so one run reports every differing field. The location is compared by
// text, folder flag and type, because equal text alone does not prove the other two equal.
void ExpectFolder5Equal(const CRKFolder5& a, const CRKFolder5& b) {
  EXPECT_EQ(a.Oid(), b.Oid());
  EXPECT_EQ(a.LastUpdate(), b.LastUpdate());
  EXPECT_EQ(a.MediaID(), b.MediaID());
  EXPECT_EQ(a.MediaSerial(), b.MediaSerial());
  EXPECT_EQ(a.Comment(), b.Comment());
  EXPECT_EQ(a.URI().AsString(), b.URI().AsString());
  EXPECT_EQ(a.URI().IsFolder(), b.URI().IsFolder());
  EXPECT_EQ(a.URI().Type(), b.URI().Type());
  EXPECT_EQ(a.ParentFolder(), b.ParentFolder());
  EXPECT_EQ(a.Children(), b.Children());
  EXPECT_EQ(a.Files(), b.Files());
  EXPECT_EQ(a.Thumbnail(), b.Thumbnail());
  EXPECT_EQ(a.IconIndex(), b.IconIndex());
  EXPECT_EQ(a.FriendlyName(), b.FriendlyName());
  EXPECT_EQ(a.Flags(), b.Flags());
  EXPECT_EQ(a.LastSel(), b.LastSel());
  EXPECT_EQ(a.ColorCodeSettings(), b.ColorCodeSettings());
  EXPECT_EQ(a.TextColor(), b.TextColor());
  EXPECT_EQ(a.BackColor(), b.BackColor());
}

// The current time in UTC as a DATE, which counts days, with the time of day as the fraction.
// Tests read it before and after an operation, and the stamp must lie between the two.
DATE Folder5UtcNow() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return COleDateTime(now);
}

// A time no stamp can give: shows whether an operation stamped the folder.
constexpr DATE kFolder5Unstamped = 1.0;

}  // namespace

TEST(RKFolder5, NewFolderHasTheDefaults) {
  const CRKFolder5 made(CRKURI(u"C:\\Photos", true), 6, 2);
  for (const CRKFolder5* f : {&made}) {
    EXPECT_EQ(f->Oid(), 6u);
    // The path is normalised: backslashes become slashes, the file scheme is put in front, and the
    // folder flag adds the closing slash.
    EXPECT_EQ(f->URI().AsString(), u"file://C:/Photos/");
    EXPECT_EQ(f->ParentFolder(), 2u);
  }
  // The three ways to construct a folder must agree on every field that was not passed in. The
  // friendly name is not in this list, since it falls back to the location and so differs for the
  // last one.
  for (const CRKFolder5& f : {CRKFolder5(), CRKFolder5(5), made}) {
    EXPECT_EQ(f.LastUpdate(), 0.0);
    EXPECT_TRUE(f.MediaID().IsEmpty());
    EXPECT_TRUE(f.MediaSerial().IsEmpty());
    EXPECT_TRUE(f.Comment().IsEmpty());
    EXPECT_TRUE(f.Children().empty());
    EXPECT_TRUE(f.Files().empty());
    EXPECT_EQ(f.Thumbnail(), 0u);
    EXPECT_EQ(f.IconIndex(), -1);
    EXPECT_EQ(f.Flags(), 0u);
    EXPECT_TRUE(f.LastSel().IsEmpty());
    EXPECT_EQ(f.ColorCodeSettings(), 0u);
    EXPECT_EQ(f.TextColor(), COLORREF(0));
    EXPECT_EQ(f.BackColor(), COLORREF(0xFFFFFF));
  }
  EXPECT_EQ(CRKFolder5().Oid(), 0u);
  EXPECT_EQ(CRKFolder5(5).Oid(), 5u);
  EXPECT_EQ(CRKFolder5(5).ParentFolder(), 0u);
  EXPECT_TRUE(CRKFolder5(5).URI().AsString().empty());

  const CRKFolder5 sample = Folder5Sample();
  const CRKFolder5 copy(sample);
  ExpectFolder5Equal(copy, sample);
  // The target already has an id and a file, so anything the assignment failed to replace would
  // show up in the comparison.
  CRKFolder5 assigned(77);
  assigned.SetFiles({1});
  assigned = sample;
  ExpectFolder5Equal(assigned, sample);
}

TEST(RKFolder5, FilesKeepTheThumbnailAndStampOnlyOnChange) {
  CRKFolder5 f(3);
  f.LastUpdate() = kFolder5Unstamped;
  const DATE before = Folder5UtcNow();
  // The thumbnail is still 0 here, so the first file added becomes the thumbnail. Later additions
  // find it set and leave it at 20.
  f.AddFile(20);
  const DATE after = Folder5UtcNow();
  EXPECT_EQ(f.Thumbnail(), 20u);
  EXPECT_GE(f.LastUpdate(), before);
  EXPECT_LE(f.LastUpdate(), after);
  f.AddFile(21);
  f.AddFile(22);
  EXPECT_EQ(f.Files(), (std::vector<UINT>{20, 21, 22}));
  EXPECT_EQ(f.Thumbnail(), 20u);

  // An id already present and an absent id change nothing, not even the time.
  f.LastUpdate() = kFolder5Unstamped;
  f.AddFile(21);
  f.RemoveFile(99);
  EXPECT_EQ(f.Files(), (std::vector<UINT>{20, 21, 22}));
  EXPECT_EQ(f.Thumbnail(), 20u);
  EXPECT_EQ(f.LastUpdate(), kFolder5Unstamped);

  // Removing another file keeps the thumbnail; removing the thumbnail takes the first remaining.
  f.RemoveFile(21);
  EXPECT_EQ(f.Thumbnail(), 20u);
  // The time was set to the marker 1.0 above, so a value not earlier than the first clock reading
  // proves that the removal stamped the folder.
  EXPECT_GE(f.LastUpdate(), before);
  f.RemoveFile(20);
  EXPECT_EQ(f.Files(), (std::vector<UINT>{22}));
  EXPECT_EQ(f.Thumbnail(), 22u);
  f.RemoveFile(22);
  EXPECT_TRUE(f.Files().empty());
  EXPECT_EQ(f.Thumbnail(), 0u);

  // A thumbnail set by hand stays when files come and go.
  CRKFolder5 g(4);
  // 500 is not in the file list at all. It survives because adding fills only a thumbnail of 0 and
  // removing replaces only the file that is the thumbnail.
  g.Thumbnail() = 500;
  g.AddFile(1);
  g.AddFile(2);
  g.RemoveFile(1);
  EXPECT_EQ(g.Thumbnail(), 500u);
}

TEST(RKFolder5, ChildrenAreHeldOnceInInsertionOrder) {
  CRKFolder5 f(3);
  f.LastUpdate() = kFolder5Unstamped;
  const DATE before = Folder5UtcNow();
  f.AddChild(8);
  f.AddChild(6);
  EXPECT_EQ(f.Children(), (std::vector<UINT>{8, 6}));
  EXPECT_GE(f.LastUpdate(), before);
  // Back to the marker, so that adding the present id 8 and removing the absent id 7 can be seen
  // to leave the time alone.
  f.LastUpdate() = kFolder5Unstamped;
  f.AddChild(8);
  f.RemoveChild(7);
  EXPECT_EQ(f.Children(), (std::vector<UINT>{8, 6}));
  EXPECT_EQ(f.LastUpdate(), kFolder5Unstamped);
  f.RemoveChild(8);
  EXPECT_EQ(f.Children(), (std::vector<UINT>{6}));
  EXPECT_GE(f.LastUpdate(), before);
  EXPECT_LE(f.LastUpdate(), Folder5UtcNow());

  // A list edited by hand with a repeated id loses only its first occurrence.
  f.Children() = {5, 6, 5};
  f.RemoveChild(5);
  EXPECT_EQ(f.Children(), (std::vector<UINT>{6, 5}));
}

TEST(RKFolder5, TouchStampsTheCurrentUtcTime) {
  // Checked against the C library's clock, in a zone far from UTC: the stamp is UTC whatever the zone.
  testsupport::ScopedTimeZone zone("Pacific/Kiritimati");
  // Turns Unix seconds into an OLE date: 25569 is the number of days from 30 December 1899 to 1
  // January 1970, and a day has 86400 seconds. Noon on 1 January 1970, 43200 seconds, gives
  // 25569.5.
  const auto oleDate = [](std::time_t t) { return 25569.0 + static_cast<double>(t) / 86400.0; };
  CRKFolder5 f(3);
  const DATE before = oleDate(std::time(nullptr));
  f.Touch();
  // std::time counts whole seconds, so the true time may be almost a second later than it says;
  // the upper bound allows for that. The 1e-9 days below, under a tenth of a millisecond, absorb
  // rounding.
  const DATE after = oleDate(std::time(nullptr) + 1);
  EXPECT_GE(f.LastUpdate(), before - 1e-9);
  EXPECT_LE(f.LastUpdate(), after + 1e-9);
}

TEST(RKFolder5, MediaSerialAsNumbers) {
  struct Case {
    const char16_t* serial;
    // Decimal reading of the leading digits: leading blanks are skipped and reading stops at the
    // first other character, so "12abc" gives 12 and "0x1234ABCD" gives 0.
    DWORD dw;
    // The prefix chooses the base here: 0x is hexadecimal, a leading 0 octal. The value is shown
    // as two 16-bit halves in hexadecimal without leading zeros, so "010" is 8 and shows as 0-8,
    // and "77" is 0x4D and shows as 0-4D.
    const char16_t* windows;
  };
  const Case cases[] = {
      {u"4294967295", 0xFFFFFFFFu, u"FFFF-FFFF"},
      {u"305419896", 0x12345678u, u"1234-5678"},
      {u"0x1234ABCD", 0u, u"1234-ABCD"},
      {u"0XABC", 0u, u"0-ABC"},
      {u"010", 10u, u"0-8"},
      {u"4294967297", 1u, u"FFFF-FFFF"},  // beyond 32 bits: cut, or Windows' overflow value
      {u"  77", 77u, u"0-4D"},
      {u"12abc", 12u, u"0-C"},
      {u"no number", 0u, u"0-0"},
      {u"", 0u, u"0-0"},
  };
  for (const Case& c : cases) {
    CRKFolder5 f(2);
    f.MediaSerial() = c.serial;
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(f.MediaSerialDW(), c.dw);
    EXPECT_EQ(f.MediaSerialWindows(), CString(c.windows));
  }
}

TEST(RKFolder5, FriendlyNameFallsBackToTheLastElement) {
  struct Case {
    const char16_t* location;
    const char16_t* friendly;
    // A friendly name that was set wins. With an empty one the last path element is shown, with or
    // without a closing slash in the location, and a drive root, which has no element below it, is
    // shown as a Windows path.
    const char16_t* shown;
  };
  const Case cases[] = {
      {u"file://C:/Photos/", u"", u"Photos"},
      {u"file://C:/Photos/2019", u"", u"2019"},
      {u"file://C:/", u"", u"C:\\"},
      {u"file://C:/Photos/", u"Meine Bilder", u"Meine Bilder"},
  };
  for (const Case& c : cases) {
    CRKFolder5 f(CRKURI(c.location, true), 2, 0);
    f.SetFriendlyName(c.friendly);
    EXPECT_EQ(f.FriendlyName(), CString(c.shown)) << &c - cases;
  }
}

TEST(RKFolder5, OrderIsAStrictWeakOrderingFilesFirst) {
  struct Entry {
    const char16_t* location;
    bool folder;
    int rank;  // equal ranks are equivalent
  };
  // Listed in ascending order: locations without the folder flag, then folders, each by text ignoring case.
  const Entry entries[] = {
      {u"file://C:/A/x.jpg", false, 0}, {u"file://c:/a/X.JPG", false, 0}, {u"file://C:/B/", false, 1},
      {u"file://C:/A/", true, 2},       {u"file://c:/a/", true, 2},       {u"file://C:/A/B/", true, 3},
      {u"file://C:/b/", true, 4},       {u"file://C:/B/", true, 4},       {u"ftp://nas/", true, 5},
  };
  std::vector<CRKFolder5> folders;
  // Ids count from 1 in table order, so after sorting, the id less one leads back to the folder's
  // entry.
  for (const Entry& e : entries)
    folders.emplace_back(CRKURI(e.location, e.folder), static_cast<UINT>(folders.size() + 1), 0);
  const size_t n = folders.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      // All pairs are tried, including a folder with itself, so this also proves that no folder is
      // less than itself.
      EXPECT_EQ(folders[i] < folders[j], entries[i].rank < entries[j].rank) << i << " " << j;
      EXPECT_FALSE(folders[i] < folders[j] && folders[j] < folders[i]) << i << " " << j;
      for (size_t k = 0; k < n; ++k) {
        if (folders[i] < folders[j] && folders[j] < folders[k]) {
          EXPECT_TRUE(folders[i] < folders[k]) << i << " " << j << " " << k;
        }
      }
    }
  // Reversed and then rotated by three, so that the sort starts from neither ascending nor
  // descending input.
  std::vector<CRKFolder5> shuffled(folders.rbegin(), folders.rend());
  std::rotate(shuffled.begin(), shuffled.begin() + 3, shuffled.end());
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_TRUE(recordtest::SortsUnderDebugChecks(shuffled));
  // Compares ranks and not ids, because std::sort may leave equivalent folders in either order.
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(entries[shuffled[i].Oid() - 1].rank, entries[i].rank) << i;
}

TEST(RKFolder5StoredForm, WritesTheFieldsInOrder) {
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  f << Folder5Sample();
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(f)), streamtest::Hex(Folder5SampleBytes()));

  CRKMemFile e;
  e.Create(u"", false, 0, 0);
  // With only an id set, every field is still written: empty strings and lists take their place,
  // the icon index -1 is 0xFFFFFFFF, and the background colour is 0xFFFFFF.
  e << CRKFolder5(2);
  Folder5Bytes x;
  x.W(0x60).D(2).W(0x60).D(0).F(0).S(u"").S(u"").S(u"");
  x.D(0).B(0).S(u"").D(0).D(0).D(0).D(0).D(0xFFFFFFFF).S(u"").S(u"").D(0).D(0).D(0xFFFFFF);
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(e)), streamtest::Hex(x.b));
}

TEST(RKFolder5StoredForm, ReadsWhatItWritesAndIgnoresTheWords) {
  Folder5ByteVector bytes = Folder5SampleBytes();
  // Byte 1 belongs to the first word; the id takes bytes 2 to 5, so byte 6 belongs to the second
  // word. Changing both must not alter what is read.
  bytes[1] = 0x12;
  bytes[6] = 0x34;
  CRKMemFile f;
  streamtest::Fill(f, bytes);
  CRKFolder5 g = CRKFolder5(50);
  // Children already present must be replaced by the stored list, not added to.
  g.Children() = {1, 2, 3};
  f >> g;
  ExpectFolder5Equal(g, Folder5Sample());
  LONGLONG end = 0;
  f.GetFilePosition(end);
  EXPECT_EQ(end, static_cast<LONGLONG>(bytes.size()));
}

TEST(RKFolder5StoredForm, RoundTripsThroughAMemoryFileAndADiskFile) {
  const CRKFolder5 sample = Folder5Sample();
  CRKFolder5 second(CRKURI(u"C:\\Photos\\a.jpg", false), 10, 9);
  // Besides being a location without the folder flag, this record gets its thumbnail and a current
  // time from AddFile, so the round trip also covers a time with an arbitrary fraction.
  second.AddFile(3);

  recordtest::ExpectRoundTrips(sample, second, [](const auto& x, const auto& y) { ExpectFolder5Equal(x, y); });
}

TEST(RKFolder5StoredForm, ARecordCutShortRaisesEndOfFileAndKeepsTheRecord) {
  recordtest::ExpectEveryCutThrowsAndKeeps(
      Folder5SampleBytes(),
      [] {
        // Id, location, files and parent all differ from the cut record's, so a read that stored
        // even one of them before failing would be noticed.
        CRKFolder5 g(CRKURI(u"C:/kept/", true), 50, 1);
        g.SetFiles({4});
        return g;
      },
      [](const CRKFolder5& g) {
        EXPECT_EQ(g.Oid(), 50u);
        EXPECT_EQ(g.URI().AsString(), u"file://C:/kept/");
        EXPECT_EQ(g.Files(), (std::vector<UINT>{4}));
        EXPECT_EQ(g.ParentFolder(), 1u);
      });
}
