/*
 * Checks the category record CRKGroup5 in memory and in its stored form. One sample record and a
 * hand-built byte image of it anchor the stored-form tests: writing the sample must give exactly
 * those bytes, and reading the bytes must give the sample back. The image builder can also vary
 * the version and the alias, so older and newer records come from the same code. The in-memory
 * tests cover defaults, copying, flag predicates, comparison, and the edits of child and file
 * lists, where the root category with id 1 behaves differently from the others.
 */
#include "engine/catalog/RKGroup5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "win32/WinError.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "dll/base/tests/StreamTestSupport.h"
#include "dll/engine/tests/support/RecordDebugSort.h"
#include "dll/engine/tests/support/RecordStreamTestSupport.h"

namespace {

using streamtest::Bytes;

using Group5Bytes = recordtest::StoredBytes;

// The views are copied into std::u16string first because c_str() guarantees a terminating null,
// which a string_view does not.
CRKGroup5::SExpr Group5Expr(int type, int flags, UINT id, std::u16string_view text, std::u16string_view mediaId,
                            std::u16string_view mediaSerial, std::u16string_view arg) {
  CRKGroup5::SExpr e;
  e.Type = type;
  e.Flags = flags;
  e.Id = id;
  e.Text = CString(std::u16string(text).c_str());
  e.MediaId = CString(std::u16string(mediaId).c_str());
  e.MediaSerial = CString(std::u16string(mediaSerial).c_str());
  e.Arg = CString(std::u16string(arg).c_str());
  return e;
}

// A category with a distinct value in every stored field.
CRKGroup5 Group5Sample() {
  // The id 7 matters beyond this function: a stored alias of 7 would point the record at itself,
  // which the alias test relies on.
  CRKGroup5 g(7);
  g.Name() = u"Holidays";
  g.Description() = u"d";
  g.Parent() = 3;
  g.Alias() = 12;
  g.StackExpr().push_back(Group5Expr(8, 1, 44, u"", u"VOL", u"1234", u"C:/Photos/"));
  g.InfixExpr().push_back(Group5Expr(4096, 0, 0, u"(", u"", u"", u""));
  g.InfixExpr().push_back(Group5Expr(2, 4, 9, u"", u"", u"", u"x"));
  g.Children() = {21, 20};
  // Ids 1 and 33 fall into different 32-bit words, so the stored set has to carry more than one
  // word.
  g.Files().Set(1);
  g.Files().Set(33);
  g.Shortcut() = u"F5";
  g.Flags() = 0x20040;
  g.TextColor() = COLORREF(0x112233);
  g.BackColor() = COLORREF(0x445566);
  // Negative here and in the sort sequence, so the image shows the two's complement form: -3 is
  // stored as 0xFFFFFFFD and -2 as 0xFFFFFFFE.
  g.IconIndex() = -3;
  g.Thumbnail() = 77;
  g.SortSequence() = -2;
  g.ColorCodeSettings() = 2;
  g.TransferSettings() = 0x10;
  // Given a value on purpose: a record read back must have this empty, which proves that the field
  // never reaches the stream.
  g.LastSel() = u"not stored";
  return g;
}

// The stored form of Group5Sample: a formula list of version 5 per list.
Bytes Group5SampleBytes(WORD version = 98, bool withAlias = true, DWORD alias = 12) {
  Group5Bytes x;
  // The version sits between the id and the parent, ahead of the parts whose layout depends on it.
  // The stack list follows the parent, then the infix list.
  x.W(0x60).D(7).W(version).D(3);
  x.D(0xFFEEFFAA).W(5).D(1);
  // Stream order differs from the parameter order of Group5Expr: type, id, the three texts, then
  // flags and argument. The last two come at the end because older list versions lack them.
  x.D(8).D(44).S(u"").S(u"VOL").S(u"1234").D(1).S(u"C:/Photos/");
  x.D(0xFFEEFFAA).W(5).D(2);
  x.D(4096).D(0).S(u"(").S(u"").S(u"").D(0).S(u"");
  x.D(2).D(9).S(u"").S(u"").S(u"").D(4).S(u"x");
  x.S(u"Holidays").S(u"d");
  // The leading 8 is the length of the set in bytes, not in words. Bit 33 is bit 1 of the second
  // word, hence 0x2 twice.
  x.D(8).D(0x00000002).D(0x00000002);  // bits 1 and 33 in two 32-bit words
  x.D(2).D(21).D(20);
  x.S(u"F5");
  x.D(0x20040).D(0x112233).D(0x445566).D(0xFFFFFFFD).D(77).D(0xFFFFFFFE).D(2).D(0x10);
  // The alias is the very last field, so leaving it out gives a complete record of version 97.
  if (withAlias) x.D(alias);
  return x.b;
}

// Reads into a default record. The optional end position tells how many bytes the reader consumed,
// which shows over-reading and under-reading that the field values alone could hide.
CRKGroup5 Group5Read(const Bytes& bytes, LONGLONG* endPosition = nullptr) {
  CRKMemFile f;
  streamtest::Fill(f, bytes);
  CRKGroup5 g;
  f >> g;
  if (endPosition) f.GetFilePosition(*endPosition);
  return g;
}

// Every stored field of two records agrees (LastSel and the error state are not stored).
void ExpectGroup5StoredFieldsEqual(const CRKGroup5& a, const CRKGroup5& b) {
  // EXPECT rather than ASSERT, so one run reports each field that differs. A new stored field has
  // to be added here too, or the stored-form tests will not notice its loss.
  EXPECT_EQ(a.Oid(), b.Oid());
  EXPECT_EQ(a.Name(), b.Name());
  EXPECT_EQ(a.Description(), b.Description());
  EXPECT_EQ(a.Parent(), b.Parent());
  EXPECT_EQ(a.Alias(), b.Alias());
  EXPECT_EQ(a.StackExpr(), b.StackExpr());
  EXPECT_EQ(a.InfixExpr(), b.InfixExpr());
  EXPECT_EQ(a.Children(), b.Children());
  EXPECT_TRUE(a.Files() == b.Files());
  EXPECT_EQ(a.Shortcut(), b.Shortcut());
  EXPECT_EQ(a.Flags(), b.Flags());
  EXPECT_EQ(a.TextColor(), b.TextColor());
  EXPECT_EQ(a.BackColor(), b.BackColor());
  EXPECT_EQ(a.IconIndex(), b.IconIndex());
  EXPECT_EQ(a.Thumbnail(), b.Thumbnail());
  EXPECT_EQ(a.SortSequence(), b.SortSequence());
  EXPECT_EQ(a.ColorCodeSettings(), b.ColorCodeSettings());
  EXPECT_EQ(a.TransferSettings(), b.TransferSettings());
}

}  // namespace

// Two defaults are not zero: the background is white and the icon index is -1. The stored form of
// an empty category depends on both.
TEST(RKGroup5, NewCategoryHasTheDefaults) {
  const CRKGroup5 g(5);
  EXPECT_EQ(g.Oid(), 5u);
  EXPECT_TRUE(g.Name().IsEmpty());
  EXPECT_TRUE(g.Description().IsEmpty());
  EXPECT_EQ(g.Parent(), 0u);
  EXPECT_EQ(g.Alias(), 0u);
  EXPECT_FALSE(g.IsAlias());
  EXPECT_TRUE(g.InfixExpr().empty());
  EXPECT_TRUE(g.StackExpr().empty());
  EXPECT_TRUE(g.Children().empty());
  EXPECT_TRUE(g.Files().IsEmpty());
  EXPECT_EQ(g.Flags(), 0u);
  EXPECT_EQ(g.TextColor(), COLORREF(0));
  EXPECT_EQ(g.BackColor(), COLORREF(0xFFFFFF));
  EXPECT_EQ(g.IconIndex(), -1);
  EXPECT_EQ(g.Thumbnail(), 0u);
  EXPECT_EQ(g.SortSequence(), 0);
  EXPECT_EQ(g.ColorCodeSettings(), 0u);
  EXPECT_EQ(g.TransferSettings(), 0u);
  EXPECT_TRUE(g.LastSel().IsEmpty());
  EXPECT_FALSE(g.InError());
  EXPECT_EQ(CRKGroup5().Oid(), 0u);

  // Clear has to restore the defaults, not just zero the memory: the background goes from 1 back
  // to white.
  CRKGroup5::SGroupData d;
  d.Name = u"x";
  d.BackColor = COLORREF(1);
  d.Children = {4};
  d.Clear();
  EXPECT_TRUE(d.Name.IsEmpty());
  EXPECT_EQ(d.BackColor, COLORREF(0xFFFFFF));
  EXPECT_TRUE(d.Children.empty());
}

TEST(RKGroup5, CopiesCarryIdAndData) {
  const CRKGroup5 sample = Group5Sample();
  const CRKGroup5 copy(sample);
  ExpectGroup5StoredFieldsEqual(copy, sample);
  EXPECT_EQ(copy.LastSel(), sample.LastSel());
  // Starts with another id, so the comparison also proves that assignment replaces the id, here 99
  // by 7.
  CRKGroup5 assigned(99);
  assigned = sample;
  ExpectGroup5StoredFieldsEqual(assigned, sample);
}

TEST(RKGroup5, PredicatesReadTheirFlagBits) {
  struct Case {
    DWORD flags;
    bool system, sealed, keywordRoot, keywordChild, ddRoot, ddChild, dd, ddAuto;
  };
  // Each single-bit row proves that a predicate reacts to its own bit and to no other listed one.
  // IsDD is true for 0x4000 or 0x8000, but not for 0x10000 alone. The last row, 0x3CC60, sets the
  // seven bits together plus 0x400, which must disturb none of them.
  const Case cases[] = {
      {0x00000, false, false, false, false, false, false, false, false},
      {0x00020, true, false, false, false, false, false, false, false},
      {0x00040, false, true, false, false, false, false, false, false},
      {0x00800, false, false, true, false, false, false, false, false},
      {0x20000, false, false, false, true, false, false, false, false},
      {0x04000, false, false, false, false, true, false, true, false},
      {0x08000, false, false, false, false, false, true, true, false},
      {0x10000, false, false, false, false, false, false, false, true},
      {0x3CC60, true, true, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    CRKGroup5 g(2);
    g.Flags() = c.flags;
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(g.IsSystem(), c.system);
    EXPECT_EQ(g.IsSealed(), c.sealed);
    EXPECT_EQ(g.IsKeywordRoot(), c.keywordRoot);
    EXPECT_EQ(g.IsKeywordChild(), c.keywordChild);
    EXPECT_EQ(g.IsDDRoot(), c.ddRoot);
    EXPECT_EQ(g.IsDDChild(), c.ddChild);
    EXPECT_EQ(g.IsDD(), c.dd);
    EXPECT_EQ(g.IsDDAuto(), c.ddAuto);
  }
  CRKGroup5 g(2);
  g.Children() = {5, 9};
  EXPECT_TRUE(g.IsChildGroup(9));
  EXPECT_FALSE(g.IsChildGroup(6));
  g.Alias() = 4;
  EXPECT_TRUE(g.IsAlias());
}

// Case is ignored beyond ASCII, as Ä and ä show, but a trailing space still counts. The ids 2 and
// 3 differ and play no part in equality.
TEST(RKGroup5, EqualityIgnoresCaseOfTheName) {
  CRKGroup5 a(2), b(3);
  a.Name() = u"Ärger Zoo";
  b.Name() = u"äRGER zoo";
  EXPECT_TRUE(a == b);
  b.Name() = u"Ärger Zoo ";
  EXPECT_FALSE(a == b);
}

// Unlike equality, this order is case-sensitive and goes by code unit: "Z" (0x5A) comes before "a"
// (0x61), and "aB" before "ab". Two categories that compare equal with == can therefore still be
// ordered by <.
TEST(RKGroup5, SiblingOrderIsAStrictOrderBySequenceThenOrdinalName) {
  struct Entry {
    int seq;
    const char16_t* name;
  };
  // Listed in their expected order.
  const Entry sorted[] = {
      {-5, u"b"}, {-2, u"Z"}, {-2, u"a"}, {-2, u"ab"}, {0, u""}, {0, u"A"}, {0, u"Zoo"},
      {0, u"a"},  {3, u"Z"},  {3, u"a"},  {3, u"aB"},  {3, u"ab"}, {5, u"A"},
  };
  std::vector<CRKGroup5> groups;
  for (const Entry& e : sorted) {
    // Ids follow the list position from 2 upward, so the check after sorting can compare ids
    // instead of names.
    CRKGroup5 g(static_cast<UINT>(groups.size() + 2));
    g.SortSequence() = e.seq;
    g.Name() = e.name;
    groups.push_back(g);
  }
  const size_t n = groups.size();
  // Tries all pairs and triples of the 13 entries for irreflexivity, asymmetry and transitivity.
  // std::sort has undefined behaviour when the comparison breaks these rules.
  for (size_t i = 0; i < n; ++i) {
    EXPECT_FALSE(groups[i] < groups[i]) << i;
    for (size_t j = 0; j < n; ++j) {
      EXPECT_EQ(groups[i] < groups[j], i < j) << i << " " << j;
      if (groups[i] < groups[j]) {
        EXPECT_FALSE(groups[j] < groups[i]) << i << " " << j;
      }
      for (size_t k = 0; k < n; ++k) {
        if (groups[i] < groups[j] && groups[j] < groups[k]) {
          EXPECT_TRUE(groups[i] < groups[k]) << i << " " << j << " " << k;
        }
      }
    }
  }
  std::vector<CRKGroup5> shuffled(groups.rbegin(), groups.rend());
  std::rotate(shuffled.begin(), shuffled.begin() + 5, shuffled.end());
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_TRUE(recordtest::SortsUnderDebugChecks(shuffled));
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(shuffled[i].Oid(), groups[i].Oid()) << i;
}

// 10001 reports success, 10120 a child already listed and 10020 one that is not there. Children
// keep the order in which they were added.
TEST(RKGroup5, ChildListOperations) {
  CRKGroup5 g(4);
  EXPECT_EQ(g.AddChild(8), 10001u);
  EXPECT_EQ(g.AddChild(6), 10001u);
  EXPECT_EQ(g.AddChild(8), 10120u);
  EXPECT_EQ(g.Children(), (std::vector<UINT>{8, 6}));
  EXPECT_EQ(g.RemoveChild(9), 10020u);
  EXPECT_EQ(g.RemoveChild(8), 10001u);
  EXPECT_EQ(g.Children(), (std::vector<UINT>{6}));

  // For the root each call answers 10001, even for a duplicate or an absent child, and the list
  // stays as it was. Callers cannot tell from the result that nothing changed.
  CRKGroup5 root(1);
  root.Children() = {2};
  EXPECT_EQ(root.AddChild(3), 10001u);
  EXPECT_EQ(root.AddChild(2), 10001u);
  EXPECT_EQ(root.RemoveChild(2), 10001u);
  EXPECT_EQ(root.RemoveChild(7), 10001u);
  EXPECT_EQ(root.Children(), (std::vector<UINT>{2}));
}

TEST(RKGroup5, RemoveImageTakesAssignedFilesOut) {
  CRKGroup5 g(4);
  for (UINT id : {3u, 5u, 40u}) g.Files().Set(id);
  EXPECT_EQ(g.RemoveImage(5), 10001u);
  EXPECT_EQ(g.RemoveImage(5), 10020u);
  // An id far beyond the highest one set, 40, counts as not assigned rather than as an error.
  EXPECT_EQ(g.RemoveImage(100000), 10020u);
  // One hit is enough for success: 3 is assigned and 7 is not. The overload for a bit set treats
  // 40 and 41 the same way.
  EXPECT_EQ(g.RemoveImage(std::vector<UINT>{3, 7}), 10001u);
  std::vector<UINT> left;
  g.Files().Convert(left);
  EXPECT_EQ(left, (std::vector<UINT>{40}));
  EXPECT_EQ(g.RemoveImage(CBitVector(std::vector<UINT>{40, 41})), 10001u);
  EXPECT_TRUE(g.Files().IsEmpty());

  // The root again answers success without touching its files, so 3 is still set after three
  // removals.
  CRKGroup5 root(1);
  root.Files().Set(3);
  EXPECT_EQ(root.RemoveImage(3), 10001u);
  EXPECT_EQ(root.RemoveImage(9), 10001u);
  EXPECT_EQ(root.RemoveImage(std::vector<UINT>{3}), 10001u);
  EXPECT_TRUE(root.Files().Test(3));
}

// Each forbidden character becomes one underscore, so the length stays the same: a"b"@c turns into
// a_b__c. Bars survive only when allowed, as a keyword path needs them between its levels.
TEST(RKGroup5, CleanNameReplacesQuotesAtSignsAndBars) {
  struct Case {
    const char16_t* text;
    bool allowBar;
    const char16_t* clean;
  };
  const Case cases[] = {
      {u"Plain name", false, u"Plain name"},
      {u"a\"b\"@c", false, u"a_b__c"},
      {u"x|y", false, u"x_y"},
      {u"x|y@", true, u"x|y_"},
      {u"", false, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(CRKGroup5::CleanName(CString(c.text), c.allowBar), CString(c.clean)) << &c - cases;
}

TEST(RKGroup5StoredForm, WritesTheFieldsInOrder) {
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  f << Group5Sample();
  // Compared as hex text, so a mismatch shows the differing bytes in the failure message.
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(f)), streamtest::Hex(Group5SampleBytes()));
}

TEST(RKGroup5StoredForm, ReadsWhatItWrites) {
  LONGLONG end = 0;
  const Bytes bytes = Group5SampleBytes();
  const CRKGroup5 g = Group5Read(bytes, &end);
  ExpectGroup5StoredFieldsEqual(g, Group5Sample());
  EXPECT_TRUE(g.LastSel().IsEmpty());
  // The reader must stop exactly at the end of its record, because another one may follow directly
  // in the same stream.
  EXPECT_EQ(end, static_cast<LONGLONG>(bytes.size()));
}

TEST(RKGroup5StoredForm, EmptyCategoryStoresEmptyListsAndSet) {
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  f << CRKGroup5(2);
  Group5Bytes x;
  x.W(0x60).D(2).W(98).D(0);
  x.D(0xFFEEFFAA).W(5).D(0).D(0xFFEEFFAA).W(5).D(0);
  // Name, description, a set of zero bytes, no children, then the shortcut. An empty set is only
  // its length, with no words after it.
  x.S(u"").S(u"").D(0).D(0).S(u"");
  x.D(0).D(0).D(0xFFFFFF).D(0xFFFFFFFF).D(0).D(0).D(0).D(0).D(0);
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(f)), streamtest::Hex(x.b));
}

TEST(RKGroup5StoredForm, AliasOnlyFromVersion98AndNeverItself) {
  // Version 97 ends before the alias: the dword after it belongs to the next record.
  Group5Bytes old;
  // The extra dword acts as a trap: a reader that ignored the version would take it as the alias
  // and end four bytes too far.
  old.Append(Group5SampleBytes(97, false)).D(0xDEADBEEF);
  LONGLONG end = 0;
  const CRKGroup5 g97 = Group5Read(old.b, &end);
  EXPECT_EQ(g97.Alias(), 0u);
  EXPECT_EQ(g97.TransferSettings(), 0x10u);
  EXPECT_EQ(end, static_cast<LONGLONG>(old.b.size() - 4));

  // 7 is the record's own id. Such an alias is dropped to 0 on reading, so a category never refers
  // to itself.
  EXPECT_EQ(Group5Read(Group5SampleBytes(98, true, 7)).Alias(), 0u);
  // A version above 98 is read with the layout of 98, alias included.
  EXPECT_EQ(Group5Read(Group5SampleBytes(99, true, 12)).Alias(), 12u);
}

TEST(RKGroup5StoredForm, ReadsEveryFormulaListVersion) {
  // One element (type 2, id 9, texts "t", "m", "s"), then flags 4 and arg "a" where the version has them.
  struct Case {
    const char* name;
    Bytes head;  // marker and version, or nothing
    bool hasFlags, hasArg;
  };
  // An unmarked list starts directly with its count, so the reader has to tell the count from the
  // marker 0xFFEEFFAA. Version 9 stands for a later version and is read like 5.
  Group5Bytes v3, v4, v5, v9;
  v3.D(0xFFEEFFAA).W(3);
  v4.D(0xFFEEFFAA).W(4);
  v5.D(0xFFEEFFAA).W(5);
  v9.D(0xFFEEFFAA).W(9);
  const Case cases[] = {
      {"unmarked", {}, false, false}, {"v3", v3.b, true, false}, {"v4", v4.b, true, true},
      {"v5", v5.b, true, true},       {"v9", v9.b, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Group5Bytes list;
    list.Append(c.head).D(3);
    // Three elements with ids 9, 10 and 11: a wrong element length would shift the second and
    // third even if the first came out right.
    for (UINT i = 0; i < 3; ++i) {
      list.D(2).D(9 + i).S(u"t").S(u"m").S(u"s");
      if (c.hasFlags) list.D(4);
      if (c.hasArg) list.S(u"a");
    }
    Group5Bytes rec;
    // The same bytes serve as stack and infix list, so the final comparison covers the second list
    // as well. The fields behind them show that both lists ended at the right place.
    rec.W(0x60).D(5).W(98).D(1).Append(list.b).Append(list.b);
    rec.S(u"N").S(u"").D(0).D(0).S(u"");
    rec.D(0).D(0).D(0xFFFFFF).D(0xFFFFFFFF).D(0).D(0).D(0).D(0).D(0);
    LONGLONG end = 0;
    const CRKGroup5 g = Group5Read(rec.b, &end);
    EXPECT_EQ(end, static_cast<LONGLONG>(rec.b.size()));
    EXPECT_EQ(g.Name(), CString(u"N"));
    ASSERT_EQ(g.StackExpr().size(), 3u);
    for (UINT i = 0; i < 3; ++i)
      EXPECT_EQ(g.StackExpr()[i], Group5Expr(2, c.hasFlags ? 4 : 0, 9 + i, u"t", u"m", u"s", c.hasArg ? u"a" : u""));
    EXPECT_EQ(g.InfixExpr(), g.StackExpr());
  }
}

TEST(RKGroup5StoredForm, Version1FormulaListHasTypeIdAndTextOnly) {
  Group5Bytes x;
  // A count of 2, then type, id and text per element, with no marker. The last dword belongs to no
  // element and must stay unread.
  x.D(2).D(512).D(0).S(u" ").D(2).D(14).S(u"Trip").D(0xABCD);
  CRKMemFile f;
  streamtest::Fill(f, x.b);
  // Filled beforehand with an element that must vanish: reading replaces the list instead of
  // appending to it.
  CRKGroup5::SExprList list = {Group5Expr(1, 1, 1, u"old", u"old", u"old", u"old")};
  CRKGroup5::Version1SExprRead(f, list);
  EXPECT_EQ(list, (CRKGroup5::SExprList{Group5Expr(512, 0, 0, u" ", u"", u"", u""),
                                        Group5Expr(2, 0, 14, u"Trip", u"", u"", u"")}));
  LONGLONG end = 0;
  f.GetFilePosition(end);
  EXPECT_EQ(end, static_cast<LONGLONG>(x.b.size() - 4));
}

TEST(RKGroup5StoredForm, ReadingReplacesTheWholeRecord) {
  // Children and files of the record read into are not merged with the stored ones.
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  CRKGroup5 stored(3);
  stored.Children() = {4};
  f << stored;
  // Writing leaves the position behind the record, so reading needs a return to the start.
  f.Rewind();
  CRKGroup5 g = Group5Sample();
  f >> g;
  ExpectGroup5StoredFieldsEqual(g, stored);
}

TEST(RKGroup5StoredForm, RoundTripsThroughAMemoryFileAndADiskFile) {
  CRKGroup5 second(8);
  second.Name() = u"Second";
  second.Parent() = 7;
  // The sample carries a LastSel that is not stored, so the comparison has to be the one for
  // stored fields. The second record leaves its lists empty and most fields at their defaults.
  recordtest::ExpectRoundTrips(Group5Sample(), second, ExpectGroup5StoredFieldsEqual);
}

// A failed read must leave the target untouched, so the reader may not change it until the whole
// record has arrived. Id, name and children are checked because they stand at different places in
// the stream.
TEST(RKGroup5StoredForm, ARecordCutShortRaisesEndOfFileAndKeepsTheRecord) {
  recordtest::ExpectEveryCutThrowsAndKeeps(
      Group5SampleBytes(),
      [] {
        CRKGroup5 g(50);
        g.Name() = u"kept";
        g.Children() = {1};
        return g;
      },
      [](const CRKGroup5& g) {
        EXPECT_EQ(g.Oid(), 50u);
        EXPECT_EQ(g.Name(), CString(u"kept"));
        EXPECT_EQ(g.Children(), (std::vector<UINT>{1}));
      });
}
