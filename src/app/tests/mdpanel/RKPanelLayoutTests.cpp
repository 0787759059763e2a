// The metadata panel's layouts: their stream over byte vectors the test
// writes (every panel kind with controls and conditions, the older panel
// version and 8-bit text form, tags resolved by key in a second real store,
// streams cut short and counts forged at every level), copies into lists with
// unique names and fresh panel ids, the display order of panels, the
// conditions' comparisons, the built-in layouts and the tags a layout shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "testsupport/FreshProcess.h"
#include "win32/TextConv.h"

namespace {

using PanelLayoutTestNames = std::vector<std::string>;

// A fixed UINT type lets the names be passed as tag ids directly. 210 and 310 are the same tag
// under the ids of two stores; 211 exists in the first store alone.
enum : UINT { kPanelLayoutTestTitle = 210, kPanelLayoutTestHeadline = 211, kPanelLayoutTestOtherTitle = 310 };

// The first store knows Title and Headline; the second knows Title under
// another id and no Headline.
constexpr const char16_t* kPanelLayoutTestFirstTags =
    u"INSERT INTO md_tag_group (oid, src, id) VALUES (20, 1, 'XMP::photoshop');"
    u"INSERT INTO md_tag_group_etg VALUES (20, 1, 'XMP-photoshop');"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(210, 0, 2, 'title', 'Title', 0, 2, 'string', 0, 1, 1), "
    u"(211, 0, 20, 'Headline', 'Headline', 0, 2, 'string', 0, 1, 1);";
// Class, group and 'title' are the same as in the first script and only the oid differs. Both
// stores therefore give the tag one key, which is what a layout is carried over by.
constexpr const char16_t* kPanelLayoutTestSecondTags =
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(310, 0, 2, 'title', 'Title', 0, 2, 'string', 0, 1, 1);";

// A stream written value by value, as another writer (or a forger) would.
class PanelLayoutTestBytes {
 public:
  // The values go in as they lie in memory, low byte first on this platform, with no padding
  // between them. Returning the object lets a stream be written as one chain in field order.
  PanelLayoutTestBytes& W16(WORD v) { return Raw(&v, 2); }
  PanelLayoutTestBytes& W32(DWORD v) { return Raw(&v, 4); }
  PanelLayoutTestBytes& W64(long long v) { return Raw(&v, 8); }
  PanelLayoutTestBytes& Double(double v) { return Raw(&v, 8); }
  // 0xFFFFFFFF marks the wide form, then come the number of UTF-16 units and the units themselves
  // without a terminator. "ID" takes 12 bytes: four for the mark, four for the count 2 and four
  // for the text.
  PanelLayoutTestBytes& Text(const std::u16string& text) {
    W32(0xFFFFFFFFu).W32(static_cast<DWORD>(text.size()));
    return Raw(text.data(), text.size() * 2);
  }
  // The older form: the byte length, then the bytes in the code page.
  PanelLayoutTestBytes& Text8(const std::string& bytes) {
    // The length stands where the wide form has its mark, so the reader tells the two forms apart
    // by the first four bytes. "Caf\xE9" writes the length 4 and then four bytes.
    W32(static_cast<DWORD>(bytes.size()));
    return Raw(bytes.data(), bytes.size());
  }
  // A condition begins with its own version, 1. The highlight rule of a control is stored in the
  // same form, ahead of the count of its conditions.
  PanelLayoutTestBytes& Condition(DWORD tag, int op, const std::u16string& text, int link) {
    return W16(1).W32(tag).W32(static_cast<DWORD>(op)).Text(text).W32(static_cast<DWORD>(link));
  }
  // A panel without controls, lists empty; version 1 has no order.
  PanelLayoutTestBytes& Panel(WORD version, int kind, const std::u16string& caption, int order) {
    // The fields have to stand in exactly the order the reader takes them, since nothing in the
    // stream names them. The id is "P" plus the caption, so "Panel 2" gets the id "PPanel 2" and
    // panels of different captions get different ids.
    W16(version).Text(u"P" + caption).W32(static_cast<DWORD>(kind)).W32(0x0C00).W32(0).Text(u"").W32(0);
    Text(caption).W32(0).W32(0).W32(0);
    for (int k = 0; k < 5; ++k) W32(0);
    W32(400).W32(0).W32(1);
    // For version 1 the order argument is ignored and the panel ends one value earlier. Writing it
    // anyway would shift whatever follows by four bytes.
    if (version >= 2) W32(static_cast<DWORD>(order));
    return *this;
  }
  PanelLayoutTestBytes& LayoutHead(const std::u16string& name, DWORD panels) {
    // The id {DB} is that of neither test store. The panels made by Panel have no controls, so
    // there are no tags to look up by key.
    return W16(2).Text(u"{DB}").Text(name).Text(u"").W32(0).Double(0.5).W32(panels);
  }
  const std::vector<BYTE>& Get() const { return bytes_; }

 private:
  PanelLayoutTestBytes& Raw(const void* data, size_t size) {
    const auto* p = static_cast<const BYTE*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return *this;
  }
  std::vector<BYTE> bytes_;
};

// A failed write is reported but does not stop the test; the bytes written up to then are returned
// and compared.
std::vector<BYTE> PanelLayoutTestWrite(const CRKPanelLayoutList& layouts) {
  CRKMemFile memory(false, 4096, 4096);
  EXPECT_TRUE(WritePanelLayouts(memory, layouts));
  std::vector<BYTE> bytes(static_cast<size_t>(memory.GetFileSize()));
  // Writing leaves the position at the end, so without the rewind the read would find nothing.
  memory.Rewind();
  if (!bytes.empty()) memory.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// Hands back the reader's own verdict. The list matters on failure too, because the layouts read
// whole before the error stay in it.
bool PanelLayoutTestRead(const std::vector<BYTE>& bytes, VXMetabase* store, CRKPanelLayoutList& layouts) {
  CRKMemFile memory(false, 4096, 4096);
  if (!bytes.empty()) memory.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  memory.Rewind();
  return ReadPanelLayouts(memory, store, layouts);
}

std::string PanelLayoutTestUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

PanelLayoutTestNames PanelLayoutTestNamesOf(const CRKPanelLayoutList& layouts) {
  PanelLayoutTestNames names;
  for (const auto& layout : layouts) names.push_back(PanelLayoutTestUtf8(layout->m_strName));
  return names;
}

std::vector<UINT> PanelLayoutTestIds(const CBitVector& bits) {
  std::vector<unsigned int> ids;
  bits.Convert(ids);
  return {ids.begin(), ids.end()};
}

// The fields get values that differ from one another wherever they can, so two fields swapped
// between writing and reading would show in the round trip.
SControlDef PanelLayoutTestControl(VXMetabase& store, UINT tag, const char16_t* caption) {
  SControlDef def;
  def.nTagID = tag;
  // The key goes along with the id. It is the key that finds the tag again in a store that numbers
  // its tags differently.
  def.strTagKey = store.GetTagKey(tag);
  def.strCaption = caption;
  def.nFlags = 0x2 | 0x80 | 0x200 | 0x4000;
  def.nLines = 3;
  def.crText = RGB(1, 2, 3);
  def.crBack = RGB(4, 5, 6);
  def.crHighlightText = RGB(7, 8, 9);
  def.crHighlightBack = RGB(10, 11, 12);
  def.nLowBound = -5;
  // Beyond 32 bits on purpose: cut to 32 bits this bound would come back as 0.
  def.nHighBound = 1LL << 40;
  def.rule = {tag, 20, u"rule", 0};
  def.conditions[0] = {tag, 30, u"first", 0};
  // Names Headline whatever the control's own tag is, and is the one condition with link 1. That
  // makes it the condition to look at for the link and for stored tag ids.
  def.conditions[1] = {kPanelLayoutTestHeadline, 90, u"^s", 1};
  def.conditions[2] = {tag, 100, u"third", 0};
  def.strHint = u"description";
  return def;
}

// Every panel kind, in display order, every field set away from its default.
std::unique_ptr<CRKPanelLayout> PanelLayoutTestFull(VXMetabase& store, const CString& name) {
  auto layout = std::make_unique<CRKPanelLayout>(&store);
  layout->m_strName = name;
  layout->m_strDescription = u"every kind";
  layout->m_nFlags = 0x1 | 0x40;
  layout->m_dRatio = 0.45;
  for (int kind : {1, 2, 3, 100, 200, 1000, 1000}) {
    auto panel = SPanelRecord::CreateNew();
    panel->nKind = kind;
    // The size is taken before the panel is added, so the captions run from "Panel 0" to "Panel
    // 6".
    panel->strCaption.Format(u"Panel %d", static_cast<int>(layout->m_panels.size()));
    // The two tag lists stand at index 5 and 6 and get the orders 0 and 1. That is already the
    // numbering the reader gives them, so a round trip leaves the bytes unchanged.
    panel->nOrder = kind == 1000 ? static_cast<int>(layout->m_panels.size()) - 5 : 0;
    layout->m_panels.push_back(std::move(panel));
  }
  // Index 5 is the first panel of kind 1000. Changing the list of kinds above moves it, and the
  // tests that look at m_panels[5] depend on it.
  SPanelRecord& tags = *layout->m_panels[5];
  tags.nShowMode = SPanelRecord::eShowExtensions;
  tags.extensions = {u".JPG", u".TIF"};
  tags.strFormatClass = u"image";
  tags.nFlags = 0x1 | 0x4D10;
  tags.reservedA = {u"a1", u"a2"};
  tags.reservedB = {u"b1"};
  const int heights[4] = {100, 120, 200, 200};
  std::copy(std::begin(heights), std::end(heights), tags.nKeywordHeights);
  tags.nISOWarning = 1600;
  tags.nOptions = 2;
  tags.nGroupMask = 0x14;
  // Three controls for three outcomes in the second store: Title gets another id there, Headline
  // is missing, and 44 is known to both stores though neither script inserts it.
  tags.controls = {PanelLayoutTestControl(store, kPanelLayoutTestTitle, u"Title"),
                   PanelLayoutTestControl(store, kPanelLayoutTestHeadline, u"Headline"),
                   PanelLayoutTestControl(store, 44, u"Rating")};
  return layout;
}

struct PanelLayoutTestStores {
  PanelLayoutTestStores() {
    first.Load({u"f1.jpg"}, kPanelLayoutTestFirstTags);
    second.Load({u"f1.jpg"}, kPanelLayoutTestSecondTags);
    // The two ids must differ. A layout carries the id of the database it was written in, which is
    // how the second store can tell that the tag ids are not its own.
    first.Engine().SetUniqueIDStringForTesting(u"{FIRST-DATABASE}");
    second.Engine().SetUniqueIDStringForTesting(u"{SECOND-DATABASE}");
  }
  wbtest::WriteBackDatabase first, second;
};

}  // namespace

// The stream read from bytes: what each case yields, and that what was read
// writes the same bytes again where the case keeps every field.
TEST(PanelLayoutStream, ByteStreamsReadAsTheirLayouts) {
  if (!testsupport::InFreshProcess()) return;
  PanelLayoutTestStores stores;
  // The stores are loaded inside a constructor, where a fatal assertion ends only the function it
  // stands in. Without this check the test would go on with stores that are half loaded.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  VXMetabase& store = stores.first.Store();
  CRKPanelLayoutList full;
  full.push_back(PanelLayoutTestFull(store, u"Full"));
  full.push_back(PanelLayoutTestFull(store, u"Second"));
  // Drops the panel of kind 2, so the second layout has six panels and cannot be mistaken for the
  // first.
  full[1]->m_panels.erase(full[1]->m_panels.begin() + 1);

  // Two panels of version 1 (no order) and a ratings panel with order 7.
  PanelLayoutTestBytes older;
  older.W16(1).W32(1).LayoutHead(u"Old", 3);
  // Both tag lists lack an order and "Panel 10" is written first, so the captions have to decide.
  // Compared as text, "Panel 10" would also come before "Panel 2"; compared as numbers, 2 comes
  // before 10.
  older.Panel(1, 1000, u"Panel 10", 0).Panel(1, 1000, u"Panel 2", 0).Panel(2, 1, u"Ratings", 7);
  // The older 8-bit texts: name, caption, extension and a control's caption.
  PanelLayoutTestBytes eightBit;
  // The database id is the first store's and the control below has an empty key, so its tag can be
  // found by the stored id only. The bytes E9, C4 and FC are é, Ä and ü in the Western code page.
  eightBit.W16(1).W32(1).W16(2).Text8("{FIRST-DATABASE}").Text8("Caf\xE9").Text8("").W32(1).Double(0.25).W32(1);
  eightBit.W16(2).Text8("ID8").W32(1000).W32(0x0C00).W32(2).Text8("").W32(1).Text8(".JPG").Text8("\xC4pfel");
  eightBit.W32(0).W32(0).W32(1);
  eightBit.W16(2).W32(kPanelLayoutTestTitle).Text8("").Text8("Titel \xFC").W32(0x20).W32(1);
  // Colours and bounds come first, then the highlight rule as a condition without a tag, then the
  // count 3 and the three conditions. The hint closes the control.
  eightBit.W32(0).W32(0xFFFFFF).W32(0xFFFFFF).W32(0x80).W64(0).W64(0).Condition(0, 10, u"", 0).W32(3);
  for (int k = 0; k < 3; ++k) eightBit.Condition(0, 10, u"", 0);
  eightBit.Text8("Hinweis");
  for (int k = 0; k < 5; ++k) eightBit.W32(0);
  eightBit.W32(400).W32(0).W32(1).W32(0);

  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    PanelLayoutTestNames layouts;
    // False for the two older forms. Their panels are renumbered or their texts converted on
    // reading, so the bytes written from them are not compared.
    bool writesTheSameBytes;
  } cases[] = {
      {"an empty list", PanelLayoutTestBytes().W16(1).W32(0).Get(), {}, true},
      {"two layouts of every kind", PanelLayoutTestWrite(full), {"Full", "Second"}, true},
      {"panels of version 1", older.Get(), {"Old"}, false},
      {"the older 8-bit texts", eightBit.Get(), {"Caf\xC3\xA9"}, false},
  };
  for (const Case& c : cases) {
    CRKPanelLayoutList read;
    ASSERT_TRUE(PanelLayoutTestRead(c.bytes, &store, read)) << c.name;
    EXPECT_EQ(PanelLayoutTestNamesOf(read), c.layouts) << c.name;
    if (c.writesTheSameBytes) EXPECT_EQ(PanelLayoutTestWrite(read), c.bytes) << c.name;
  }

  CRKPanelLayoutList read;
  ASSERT_TRUE(PanelLayoutTestRead(cases[1].bytes, &store, read));
  // This refers into the list, and reading the next case into the same list replaces its layouts.
  // It must not be used after that, which is why the 8-bit case takes a new reference.
  const SPanelRecord& tags = *read[0]->m_panels[5];
  ASSERT_EQ(tags.controls.size(), 3u);
  EXPECT_EQ(PanelLayoutTestUtf8(tags.controls[1].conditions[2].strCompare), "third");
  EXPECT_EQ(tags.controls[1].conditions[1].nLink, 1);
  EXPECT_EQ(tags.controls[2].nHighBound, 1LL << 40);
  EXPECT_EQ(tags.reservedA.size(), 2u);
  EXPECT_EQ(read[0]->m_dRatio, 0.45);

  // Version 1 reads with order 0; the tag lists are renumbered in display
  // order, the number in a caption compared as a number.
  ASSERT_TRUE(PanelLayoutTestRead(cases[2].bytes, &store, read));
  // The list held two layouts from the read before, and its first one is now the old layout with
  // three panels: reading replaces what a list holds and does not append to it.
  ASSERT_EQ(read[0]->m_panels.size(), 3u);
  PanelLayoutTestNames captions;
  for (const auto& panel : read[0]->m_panels)
    captions.push_back(PanelLayoutTestUtf8(panel->strCaption) + "/" + std::to_string(panel->nOrder));
  // The ratings panel keeps its order 7 and still comes first, as only the tag lists are
  // renumbered, from 0.
  EXPECT_EQ(captions, (PanelLayoutTestNames{"Ratings/7", "Panel 2/0", "Panel 10/1"}));

  ASSERT_TRUE(PanelLayoutTestRead(cases[3].bytes, &store, read));
  const SPanelRecord& panel = *read[0]->m_panels[0];
  EXPECT_EQ(PanelLayoutTestUtf8(panel.strCaption), "\xC3\x84pfel");
  EXPECT_EQ(PanelLayoutTestUtf8(panel.strID), "ID8");
  ASSERT_EQ(panel.controls.size(), 1u);
  EXPECT_EQ(PanelLayoutTestUtf8(panel.controls[0].strCaption), "Titel \xC3\xBC");
  EXPECT_EQ(PanelLayoutTestUtf8(panel.controls[0].strHint), "Hinweis");
  EXPECT_EQ(panel.extensions, std::vector<CString>{u".JPG"});
}

// A layout written in one store and read in another: the controls follow
// their tags' keys to the second store's ids, one whose tag it lacks goes,
// the conditions keep their stored ids and the other kinds stay as they were.
TEST(PanelLayoutStream, ALayoutOfAnotherStoreFollowsItsTagsByKey) {
  if (!testsupport::InFreshProcess()) return;
  PanelLayoutTestStores stores;
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // The precondition of the whole test: both stores give Title one key although its id is 210 in
  // the first and 310 in the second.
  ASSERT_EQ(stores.second.Store().GetTagKey(kPanelLayoutTestOtherTitle),
            stores.first.Store().GetTagKey(kPanelLayoutTestTitle));
  CRKPanelLayoutList written;
  written.push_back(PanelLayoutTestFull(stores.first.Store(), u"Full"));
  CRKPanelLayoutList read;
  ASSERT_TRUE(PanelLayoutTestRead(PanelLayoutTestWrite(written), &stores.second.Store(), read));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]->m_pMetabase, &stores.second.Store());
  ASSERT_EQ(read[0]->m_panels.size(), 7u);
  const SPanelRecord& tags = *read[0]->m_panels[5];
  // Three controls were written. Headline has no counterpart here, so Rating moves up from index 2
  // to index 1.
  ASSERT_EQ(tags.controls.size(), 2u);
  EXPECT_EQ(PanelLayoutTestUtf8(tags.controls[0].strCaption), "Title");
  EXPECT_EQ(tags.controls[0].nTagID, UINT(kPanelLayoutTestOtherTitle));
  // The control now has the id 310, but its condition still names 210: a condition is stored
  // without a key to follow.
  EXPECT_EQ(tags.controls[0].conditions[0].nTagID, UINT(kPanelLayoutTestTitle));
  EXPECT_EQ(tags.controls[1].nTagID, 44u);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(read[0]->m_panels[k]->nKind, written[0]->m_panels[k]->nKind);
}

// A stream cut anywhere fails and keeps exactly the layouts it held whole;
// a forged count at any level fails at once, with nothing made for it.
TEST(PanelLayoutStream, CutAndForgedStreamsFailKeepingOnlyWholeLayouts) {
  if (!testsupport::InFreshProcess()) return;
  PanelLayoutTestStores stores;
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  VXMetabase& store = stores.first.Store();
  CRKPanelLayoutList layouts;
  layouts.push_back(PanelLayoutTestFull(store, u"Full"));
  // The two-layout stream differs in its head only by the value of the count, not by its size. The
  // length of the one-layout stream is therefore also the offset at which the first layout ends in
  // the longer one.
  const size_t firstEnds = PanelLayoutTestWrite(layouts).size();
  layouts.push_back(PanelLayoutTestFull(store, u"Second"));
  const std::vector<BYTE> bytes = PanelLayoutTestWrite(layouts);
  // Cuts go in steps of ten bytes and so fall inside numbers, texts and lists alike. The full
  // length is left out, since that stream reads well.
  for (size_t cut = 10; cut < bytes.size(); cut += 10) {
    CRKPanelLayoutList read;
    EXPECT_FALSE(PanelLayoutTestRead({bytes.begin(), bytes.begin() + static_cast<long>(cut)}, &store, read)) << cut;
    // From firstEnds on, the first layout is complete and must be kept even though the call fails.
    // Below it the list has to stay empty, with no half-read layout in it.
    EXPECT_EQ(PanelLayoutTestNamesOf(read), cut >= firstEnds ? PanelLayoutTestNames{"Full"} : PanelLayoutTestNames{})
        << cut;
  }

  // The largest count that is still positive as a signed 32-bit number. The case with the top bit,
  // 0x80000000, would be negative there, so both sides of a signed check are tried.
  constexpr DWORD kForged = 0x7FFFFFFF;
  PanelLayoutTestBytes head;
  // Ends right before the count of extensions. The deeper cases copy it and go on with valid
  // fields up to the count they forge, so the reader gets that far before it meets the bad value.
  head.W16(1).W32(1).LayoutHead(u"L", 1).W16(2).Text(u"ID").W32(1000).W32(0).W32(0).Text(u"");
  struct Case {
    const char* level;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"layouts", PanelLayoutTestBytes().W16(1).W32(kForged).W32(0).Get()},
      {"layouts, top bit", PanelLayoutTestBytes().W16(1).W32(0x80000000u).W32(0).Get()},
      {"panels", PanelLayoutTestBytes().W16(1).W32(1).LayoutHead(u"L", kForged).W32(0).Get()},
      {"extensions", PanelLayoutTestBytes(head).W32(kForged).W32(0).Get()},
      {"a text's length", PanelLayoutTestBytes(head).W32(0).W32(0xFFFFFFFFu).W32(kForged).W32(0).Get()},
      {"an 8-bit text's length", PanelLayoutTestBytes(head).W32(0).W32(kForged).W32(0).Get()},
      {"controls", PanelLayoutTestBytes(head).W32(0).Text(u"").W32(0).W32(0).W32(kForged).W32(0).Get()},
      {"conditions", PanelLayoutTestBytes(head)
                         .W32(0).Text(u"").W32(0).W32(0).W32(1)
                         .W16(2).W32(1).Text(u"").Text(u"").W32(0).W32(1)
                         .W32(0).W32(0).W32(0).W32(0).W64(0).W64(0).Condition(0, 10, u"", 0)
                         .W32(kForged).W32(0).Get()},
  };
  for (const Case& c : cases) {
    CRKPanelLayoutList read;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(PanelLayoutTestRead(c.bytes, &store, read)) << c.level;
    EXPECT_TRUE(read.empty()) << c.level;
    // The limit is generous for a slow machine, yet a reader that worked through two thousand
    // million entries or reserved room for them would not keep to it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.level;
  }
}

// Copies appended to a list: clashing names numbered from 1, every panel a
// new id, the copies deep.
TEST(PanelLayoutLists, CopiesTakeUniqueNamesAndFreshPanelIds) {
  // A number is added only on a clash, and the first free one is taken: with "A" and "A1" in the
  // target, a further "A" becomes "A2". Two layouts named "Default" going into an empty list give
  // "Default" and "Default1", so a copy is also checked against the copies added before it.
  struct Case {
    PanelLayoutTestNames source, target, expected;
  } cases[] = {
      {{"Default", "Default"}, {}, {"Default", "Default1"}},
      {{"A"}, {"A", "A1"}, {"A", "A1", "A2"}},
      {{"A", "B"}, {"B"}, {"B", "A", "B1"}},
  };
  for (const Case& c : cases) {
    CRKPanelLayoutList source, target;
    for (const std::string& name : c.source) {
      // A null store is enough here, since names and ids are handled without looking up tags. This
      // test therefore needs no fresh process.
      source.push_back(RKCreatePanelLayout(nullptr, true, false));
      source.back()->m_strName = CString(plat::FromUtf8(name).c_str());
    }
    for (const std::string& name : c.target) {
      target.push_back(std::make_unique<CRKPanelLayout>(nullptr));
      target.back()->m_strName = CString(plat::FromUtf8(name).c_str());
    }
    AppendPanelLayoutCopies(source, target);
    EXPECT_EQ(PanelLayoutTestNamesOf(target), c.expected) << c.expected.back();
  }

  CRKPanelLayoutList source, copy;
  source.push_back(RKCreatePanelLayout(nullptr, true, false));
  source.push_back(RKCreatePanelLayout(nullptr, false, true));
  copy.push_back(std::make_unique<CRKPanelLayout>(nullptr));
  // The target already holds one layout and ends up with exactly two, so unlike
  // AppendPanelLayoutCopies this call replaces the old content.
  CopyPanelLayouts(source, copy);
  ASSERT_EQ(copy.size(), 2u);
  std::set<CString> ids;
  for (const auto& layout : source)
    for (const auto& panel : layout->m_panels) ids.insert(panel->strID);
  for (const auto& layout : copy)
    for (const auto& panel : layout->m_panels) {
      // The set already holds the ids of the source, and insert reports false for one it has. The
      // check thus covers clashes with the source and among the copies together.
      EXPECT_TRUE(ids.insert(panel->strID).second) << PanelLayoutTestUtf8(panel->strID);
      SPanelRecord* found = nullptr;
      EXPECT_TRUE(layout->FindPanel(panel->strID, found));
      // Comparing the pointers shows that FindPanel gives the layout's own record, so a change
      // made through it reaches the layout.
      EXPECT_EQ(found, panel.get());
    }
  copy[0]->m_panels[0]->strCaption = u"changed";
  EXPECT_NE(source[0]->m_panels[0]->strCaption, CString(u"changed"));
  // A layout assigned keeps the ids of its panels.
  CRKPanelLayout assigned(nullptr);
  // Plain assignment is the other way to copy: the fixed id "keywords" survives it, while the list
  // functions give out new ids.
  assigned = *source[1];
  EXPECT_EQ(assigned.m_panels[0]->strID, CString(u"keywords"));
  ClearPanelLayouts(copy);
  EXPECT_TRUE(copy.empty());
}

// The built-in layouts, a new panel's defaults, and the tags a layout shows.
TEST(PanelLayoutLists, BuiltInLayoutsAndTheirTags) {
  if (!testsupport::InFreshProcess()) return;
  PanelLayoutTestStores stores;
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  VXMetabase& store = stores.first.Store();
  auto standard = CreateDefaultPanelLayout(&store, true, false);
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->m_nFlags & CRKPanelLayout::eFlagDefault, DWORD(CRKPanelLayout::eFlagDefault));
  EXPECT_EQ(standard->m_dRatio, 0.33);
  std::vector<int> kinds;
  for (const auto& panel : standard->m_panels) {
    kinds.push_back(panel->nKind);
    // 36 characters is the length of a GUID as text without its braces. MakeUpper changes the
    // string in place, so the comparison needs the copy made below.
    EXPECT_EQ(panel->strID.GetLength(), 36) << PanelLayoutTestUtf8(panel->strID);
    CString upper = panel->strID;
    upper.MakeUpper();
    EXPECT_EQ(panel->strID, upper);
  }
  EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 200}));
  // The built-in panel sets its own limit of 800; a panel that was only reset has 400.
  EXPECT_EQ(standard->m_panels[1]->nISOWarning, 800);
  EXPECT_EQ(standard->m_panels[1]->nFlags, 0x0C08u);
  EXPECT_EQ(standard->m_panels[2]->nShowMode, SPanelRecord::eShowFormatClass);
  EXPECT_EQ(PanelLayoutTestUtf8(standard->m_panels[2]->strFormatClass), "image");
  auto keywords = CreateDefaultPanelLayout(&store, false, true);
  ASSERT_NE(keywords, nullptr);
  ASSERT_EQ(keywords->m_panels.size(), 1u);
  EXPECT_EQ(keywords->m_panels[0]->nFlags, 0x4D10u);
  EXPECT_EQ(keywords->m_panels[0]->nKeywordHeights[3], 200);
  EXPECT_EQ(keywords->m_nFlags & CRKPanelLayout::eFlagDefault, DWORD(CRKPanelLayout::eFlagDefault));

  auto fresh = SPanelRecord::CreateNew();
  // Kind, controls and the reserved list are filled first, so Reset has something to undo. It
  // brings back the defaults but leaves the id and reservedA, so a panel that is reset can still
  // be found by its id.
  fresh->nKind = 2;
  fresh->reservedA = {u"kept"};
  fresh->controls.emplace_back();
  const CString id = fresh->strID;
  fresh->Reset();
  EXPECT_EQ(fresh->nKind, 1000);
  EXPECT_EQ(fresh->nFlags, 0x0C00u);
  EXPECT_EQ(fresh->nISOWarning, 400);
  EXPECT_EQ(fresh->nGroupMask, 1u);
  EXPECT_TRUE(fresh->controls.empty());
  EXPECT_EQ(fresh->strID, id);
  EXPECT_EQ(fresh->reservedA.size(), 1u);

  // Ratings, keywords and a tag list; hiding panels takes their tags away.
  CRKPanelLayout layout(&store);
  for (int kind : {1, 100, 1000, 2}) {
    layout.m_panels.push_back(SPanelRecord::CreateNew());
    layout.m_panels.back()->nKind = kind;
  }
  layout.m_panels[2]->controls = {PanelLayoutTestControl(store, kPanelLayoutTestTitle, u"Title")};
  CBitVector tags;
  ASSERT_TRUE(layout.GetTagIds(tags));
  // 44 and 48 belong to the ratings panel, as they vanish when it is hidden below, and the panel
  // of kind 2 adds nothing. The control has a condition on Headline, but 211 is not in the list:
  // tags used by conditions alone are not counted as shown.
  EXPECT_EQ(PanelLayoutTestIds(tags), (std::vector<UINT>{44, 48, 107, kPanelLayoutTestTitle}));
  layout.m_panels[0]->nShowMode = SPanelRecord::eShowNever;
  // The same bit vector is passed again, so GetTagIds has to clear it first; otherwise 44 and 48
  // would still be set.
  ASSERT_TRUE(layout.GetTagIds(tags));
  EXPECT_EQ(PanelLayoutTestIds(tags), (std::vector<UINT>{107, kPanelLayoutTestTitle}));
  for (auto& panel : layout.m_panels) panel->nShowMode = SPanelRecord::eShowNever;
  // Having no visible panel is not an error: the call succeeds with an empty set.
  ASSERT_TRUE(layout.GetTagIds(tags));
  EXPECT_TRUE(PanelLayoutTestIds(tags).empty());
}

// Every operator of a condition, upper-cased on both sides; a pattern that
// runs away is no match and comes back promptly.
TEST(PanelLayoutConditions, EveryOperatorComparesWithoutRegardToCase) {
  // By these cases 10 asks for equal text, 20 for contained, 30 for a beginning and 40 for an
  // ending; 50 and 60 negate 10 and 20. 70 wants the text contained but not at the start, and 80
  // contained but not at the end, so "abab" fails 80 for "AB". 90 is a regular expression and 100
  // its negation. An unknown operator such as 0 or 110 never matches, even for equal texts.
  struct Case {
    int op;
    const char16_t* value;
    const char16_t* text;
    bool match;
  } cases[] = {
      {10, u"abc", u"ABC", true},   {10, u"abc", u"AB", false},   {20, u"xaby", u"AB", true},
      {20, u"xy", u"AB", false},    {20, u"xy", u"", true},       {30, u"abx", u"AB", true},
      {30, u"xab", u"AB", false},   {30, u"xy", u"", true},       {40, u"abab", u"AB", true},
      {40, u"b", u"AB", false},     {40, u"xy", u"", true},       {50, u"abc", u"ABD", true},
      {50, u"abc", u"ABC", false},  {60, u"xy", u"AB", true},     {60, u"xab", u"AB", false},
      {70, u"xab", u"AB", true},    {70, u"ab", u"AB", false},    {70, u"xy", u"AB", false},
      {80, u"abx", u"AB", true},    {80, u"abab", u"AB", false},  {90, u"Abc", u"^a", true},
      {90, u"abc", u"^a", true},    {90, u"xabc", u"^a", false},  {100, u"xabc", u"^a", true},
      {100, u"abc", u"^a", false},  {0, u"abc", u"abc", false},   {110, u"abc", u"abc", false},
  };
  // The value is passed in directly, so the tag id 1 and the link 0 in the condition play no part
  // in the result.
  for (const Case& c : cases)
    EXPECT_EQ(MatchControlCondition(c.value, SControlCondition{1, c.op, c.text, 0}), c.match)
        << c.op << " " << plat::ToUtf8(c.value) << " / " << plat::ToUtf8(c.text);

  const auto start = std::chrono::steady_clock::now();
  // Nested repetition can split forty letters a in a huge number of ways, and a backtracking
  // matcher would try them before giving up, as there is no b to find.
  EXPECT_FALSE(MatchControlCondition(CString(u'a', 40), SControlCondition{1, 90, u"(a*)*b", 0}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}
