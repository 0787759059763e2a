/*
 * Checks how favorites and sets of them are stored, loaded and cleared of references. A fixed
 * sample is paired with a byte stream built by hand, so the stored layout is pinned down field by
 * field and not merely by a round trip. The set tests build on this: their expected bytes are a
 * short header followed by what each favorite stores by itself. Loads also run on short and
 * damaged streams, where they must throw and leave the object as it was. The sample and its byte
 * form have to change together.
 */
#include "engine/catalog/RKFavorite.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "base/RKMemFile.h"
#include "dll/engine/tests/support/RecordStreamTestSupport.h"
#include "win32/TextConv.h"

namespace {

using FavoriteBytes = recordtest::StoredBytes;

// The values differ from field to field, so two fields swapped in storing or loading show up. The
// ID is fixed because a new favorite gets a fresh one, which no expected bytes could match. IDs
// are out of order (7, 3) so that sorting them would be noticed.
CRKFavorite FavoriteSample() {
  CRKFavorite f;
  CRKFavorite::SData& d = f.Data();
  d.ID = u"0A1B2C3D-0000-1111-2222-333344445555";
  d.Type = CRKFavorite::eTypeApplication;
  d.Name = u"Edit";
  d.Description = u"Editor";
  d.Flags = CRKFavorite::eFlagBackColor | CRKFavorite::eFlagIcon;
  d.Icon = -2;
  d.BackColor = 0x102030;
  d.TextColor = 0x405060;
  d.IDs = {7, 3};
  d.Names = {u"C:\\bin\\edit", u"-n"};
  d.HotKey1 = 0x41;
  d.HotKeyModifiers1 = 2;
  d.HotKey2 = 0x42;
  d.HotKeyModifiers2 = 4;
  d.Extra1 = u"x1";
  d.Extra2 = u"x2";
  return f;
}

// The stored form of the sample up to its hot keys, led by the version.
FavoriteBytes FavoriteSampleBytes(WORD version) {
  FavoriteBytes b;
  b.W(version).S(u"0A1B2C3D-0000-1111-2222-333344445555").D(50).S(u"Edit").S(u"Editor");
  // 0x3 is the back colour and icon flags joined; the icon -2 goes in as the DWORD 0xFFFFFFFE.
  b.D(0x3).D(DWORD(-2)).D(0x102030).D(0x405060);
  // Each list is led by its count: 2, then 7 and 3; 2, then the two names.
  b.D(2).D(7).D(3).D(2).S(u"C:\\bin\\edit").S(u"-n");
  b.W(0x41).W(2).W(0x42).W(4);
  return b;
}

// EXPECT and not ASSERT, so one run reports every field that differs. A field added to SData goes
// unchecked by the load tests until it is compared here too.
void ExpectSameFavorite(const CRKFavorite& a, const CRKFavorite& b) {
  const CRKFavorite::SData &x = a.Data(), &y = b.Data();
  EXPECT_EQ(x.ID, y.ID);
  EXPECT_EQ(x.Type, y.Type);
  EXPECT_EQ(x.Name, y.Name);
  EXPECT_EQ(x.Description, y.Description);
  EXPECT_EQ(x.Flags, y.Flags);
  EXPECT_EQ(x.Icon, y.Icon);
  EXPECT_EQ(x.BackColor, y.BackColor);
  EXPECT_EQ(x.TextColor, y.TextColor);
  EXPECT_EQ(x.IDs, y.IDs);
  EXPECT_EQ(x.Names, y.Names);
  EXPECT_EQ(x.HotKey1, y.HotKey1);
  EXPECT_EQ(x.HotKeyModifiers1, y.HotKeyModifiers1);
  EXPECT_EQ(x.HotKey2, y.HotKey2);
  EXPECT_EQ(x.HotKeyModifiers2, y.HotKeyModifiers2);
  EXPECT_EQ(x.Extra1, y.Extra1);
  EXPECT_EQ(x.Extra2, y.Extra2);
}

// Stores into a fresh memory file, so the result holds one favorite's bytes and nothing else and
// can be appended to a set's header.
recordtest::Bytes FavoriteStored(const CRKFavorite& f) {
  CRKMemFile mem;
  mem.Create(u"", false, 0, 0);
  f.Store(&mem);
  return streamtest::Contents(mem);
}

// Fields not passed keep what the constructor gave them, including an ID of its own.
CRKFavorite FavoriteOf(CRKFavorite::EType type, std::vector<UINT> ids, std::vector<CString> names = {}) {
  CRKFavorite f;
  f.Data().Type = type;
  f.Data().IDs = std::move(ids);
  f.Data().Names = std::move(names);
  return f;
}

TEST(RKFavorite, ANewFavoriteHasItsOwnUpperCaseGuidWithoutBraces) {
  CRKFavorite a, b;
  const std::string id = plat::ToUtf8(a.Data().ID.view());
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"))) << id;
  EXPECT_NE(a.Data().ID, b.Data().ID);
  EXPECT_EQ(a.Data().Type, CRKFavorite::eTypeNone);
  EXPECT_EQ(a.Data().BackColor, 0xFFFFFFu);
  EXPECT_FALSE(a.IsValid());
  // A copy is the same favorite: it takes over the ID and does not get a new one.
  CRKFavorite copy(a);
  EXPECT_EQ(copy.Data().ID, a.Data().ID);
}

TEST(RKFavorite, StoresVersionTwoWithBothExtraTexts) {
  const CRKFavorite f = FavoriteSample();
  FavoriteBytes expected = FavoriteSampleBytes(2);
  expected.S(u"x1").S(u"x2");
  EXPECT_EQ(FavoriteStored(f), expected.b);

  CRKMemFile mem;
  streamtest::Fill(mem, expected.b);
  CRKFavorite back;
  back.Load(&mem);
  ExpectSameFavorite(back, f);
}

TEST(RKFavorite, AVersionOneStreamReadsWithEmptyExtraTexts) {
  CRKMemFile mem;
  streamtest::Fill(mem, FavoriteSampleBytes(1).b);
  CRKFavorite back;
  // An old text is put in first, so the test fails if Load merely skips the fields a version 1
  // stream lacks.
  back.Data().Extra1 = u"old";
  back.Load(&mem);
  CRKFavorite expected = FavoriteSample();
  expected.Data().Extra1.Empty();
  expected.Data().Extra2.Empty();
  ExpectSameFavorite(back, expected);
  // The whole stream and no more must be used up. In a set the favorites lie back to back, so
  // reading a byte too many or too few would shift the next one.
  LONGLONG position = 0;
  mem.GetFilePosition(position);
  EXPECT_EQ(position, mem.GetFileSize());
}

// Cuts the stream at every length from 0 to one byte short of whole, so the end falls once inside
// each field. Even a cut in the last text must leave the name set before and the empty ID list, so
// no field may change before all are read.
TEST(RKFavorite, AStreamCutShortThrowsAndKeepsTheFavorite) {
  FavoriteBytes whole = FavoriteSampleBytes(2);
  whole.S(u"x1").S(u"x2");
  for (size_t n = 0; n < whole.b.size(); ++n) {
    SCOPED_TRACE(n);
    CRKMemFile mem;
    streamtest::Fill(mem, recordtest::Bytes(whole.b.begin(), whole.b.begin() + std::ptrdiff_t(n)));
    CRKFavorite f;
    f.Data().Name = u"kept";
    EXPECT_EQ(streamtest::ThrownCode([&] { f.Load(&mem); }), 10203u);
    EXPECT_EQ(f.Data().Name, CString(u"kept"));
    EXPECT_TRUE(f.Data().IDs.empty());
  }
}

TEST(RKFavoriteSet, StoresItsIdFlagsAndFavoritesButNotItsName) {
  CRKFavoriteSet set;
  set.Oid() = 12;
  set.Flags() = CRKFavoriteSet::eFlagSystem | CRKFavoriteSet::eFlagFolderLRU;
  set.Name() = u"Recent";
  set.Favorites() = {FavoriteSample(), FavoriteSample()};
  // The two favorites now differ by name only, so a swapped order shows. They share an ID, and
  // both must still be stored and loaded.
  set.Favorites()[1].Data().Name = u"Second";
  EXPECT_TRUE(set.IsSystem());
  EXPECT_TRUE(set.IsFolderLRU());
  EXPECT_FALSE(set.IsGroupLRU());

  CRKMemFile mem;
  mem.Create(u"", false, 0, 0);
  set.Store(&mem);
  FavoriteBytes expected;
  // Version 1, id 12, both flags joined as 0x401, then the count of 2.
  expected.W(1).D(12).D(0x401).D(2);
  expected.Append(FavoriteStored(set.Favorites()[0])).Append(FavoriteStored(set.Favorites()[1]));
  EXPECT_EQ(streamtest::Contents(mem), expected.b);

  mem.Rewind();
  CRKFavoriteSet back;
  // Three favorites are there beforehand, so a Load that appended would end with five, and one
  // that only overwrote would leave the third.
  back.Favorites() = {FavoriteOf(CRKFavorite::eTypeFolder, {1}), FavoriteOf(CRKFavorite::eTypeFolder, {2}),
                      FavoriteOf(CRKFavorite::eTypeFolder, {3})};
  back.Load(&mem);
  EXPECT_EQ(back.Oid(), 12u);
  EXPECT_EQ(back.Flags(), 0x401u);
  EXPECT_TRUE(back.Name().IsEmpty());
  ASSERT_EQ(back.Favorites().size(), 2u);
  ExpectSameFavorite(back.Favorites()[0], set.Favorites()[0]);
  ExpectSameFavorite(back.Favorites()[1], set.Favorites()[1]);

  // A set of count 0 gives an empty set; the version word is not checked.
  FavoriteBytes empty;
  empty.W(7).D(3).D(0x800).D(0);
  CRKMemFile emptyFile;
  streamtest::Fill(emptyFile, empty.b);
  back.Load(&emptyFile);
  EXPECT_TRUE(back.Favorites().empty());
  EXPECT_EQ(back.Oid(), 3u);
  EXPECT_TRUE(back.IsGroupLRU());
}

// The count promises 0xFFFFFFFF favorites but the bytes hold one, so reading the second hits the
// end and throws. Memory must not be set aside by the count alone. The id 3 has been read by then,
// yet the set still has id 0 and its old favorite.
TEST(RKFavoriteSet, AHugeCountInADamagedStreamEndsAtTheStreamsEnd) {
  FavoriteBytes damaged;
  damaged.W(1).D(3).D(0).D(0xFFFFFFFF);
  damaged.Append(FavoriteStored(FavoriteSample()));
  CRKMemFile mem;
  streamtest::Fill(mem, damaged.b);
  CRKFavoriteSet set;
  set.Favorites() = {FavoriteSample()};
  EXPECT_EQ(streamtest::ThrownCode([&] { set.Load(&mem); }), 10203u);
  EXPECT_EQ(set.Favorites().size(), 1u);
  EXPECT_EQ(set.Oid(), 0u);
}

TEST(RKFavoriteSet, RemoveReferencesDropsTheIdAndThenTheEmptyFavorite) {
  CRKFavoriteSet set;
  set.Favorites() = {FavoriteOf(CRKFavorite::eTypeGroup, {5, 7}), FavoriteOf(CRKFavorite::eTypeFolder, {5}),
                     FavoriteOf(static_cast<CRKFavorite::EType>(5), {}),
                     FavoriteOf(CRKFavorite::eTypeGroup, {7}, {u"Holiday"})};
  // Only the first favorite has both the kind and the id, and it goes from {5, 7} to {7}. It still
  // refers to something, so all four stay.
  EXPECT_TRUE(set.RemoveReferences(CRKFavorite::eTypeGroup, 5));
  ASSERT_EQ(set.Favorites().size(), 4u);
  EXPECT_EQ(set.Favorites()[0].Data().IDs, std::vector<UINT>({7}));
  EXPECT_EQ(set.Favorites()[1].Data().IDs, std::vector<UINT>({5}));  // another kind: untouched

  EXPECT_TRUE(set.RemoveReferences(CRKFavorite::eTypeGroup, 7));
  // The first lost its last reference; the last keeps its name; kind 5 stays.
  ASSERT_EQ(set.Favorites().size(), 3u);
  EXPECT_EQ(set.Favorites()[0].Data().Type, CRKFavorite::eTypeFolder);
  EXPECT_EQ(set.Favorites()[1].Data().Type, static_cast<CRKFavorite::EType>(5));
  EXPECT_TRUE(set.Favorites()[2].Data().IDs.empty());
  EXPECT_EQ(set.Favorites()[2].Data().Names.size(), 1u);

  // The last favorite is a group with no ids left, but this call takes nothing from it, so the
  // result is false and it stays.
  EXPECT_FALSE(set.RemoveReferences(CRKFavorite::eTypeGroup, 7));
  EXPECT_EQ(set.Favorites().size(), 3u);

  CRKFavoriteSet none;
  EXPECT_FALSE(none.RemoveReferences(CRKFavorite::eTypeFolder, 5));
  EXPECT_TRUE(none.Favorites().empty());
}

TEST(RKFavoriteSet, RemoveReferencesByNameIgnoresCase) {
  CRKFavoriteSet set;
  set.Favorites() = {FavoriteOf(CRKFavorite::eTypeScript, {}, {u"C:\\Scripts\\A.vbs", u"C:\\Scripts\\B.vbs"}),
                     FavoriteOf(CRKFavorite::eTypeScript, {}, {u"c:\\scripts\\b.VBS"}),
                     FavoriteOf(CRKFavorite::eTypeApplication, {}, {u"C:\\Scripts\\B.vbs"})};
  const std::vector<CString> names = {u"C:\\SCRIPTS\\B.VBS"};
  // The first script loses B.vbs and keeps A.vbs; the second had only that name and goes. The
  // application holds the same path but is of another kind, so it stays.
  EXPECT_TRUE(set.RemoveReferences(CRKFavorite::eTypeScript, 0, &names));
  ASSERT_EQ(set.Favorites().size(), 2u);
  EXPECT_EQ(set.Favorites()[0].Data().Names, std::vector<CString>({u"C:\\Scripts\\A.vbs"}));
  EXPECT_EQ(set.Favorites()[1].Data().Type, CRKFavorite::eTypeApplication);
  EXPECT_FALSE(set.RemoveReferences(CRKFavorite::eTypeScript, 0, &names));
}

}  // namespace
