#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/catalog/RKFileGroup.h"

namespace {

// The set bits, in order.
std::vector<UINT> FileGroupTestsBits(const CBitVector& bits) {
  std::vector<UINT> out;
  for (UINT i = bits.NextSet(0); i < bits.Size(); i = bits.NextSet(i + 1)) out.push_back(i);
  return out;
}

CBitVector FileGroupTestsVector(std::initializer_list<UINT> ids) {
  CBitVector v;
  for (UINT id : ids) v.Set(id);
  return v;
}

std::vector<UINT> FileGroupTestsIds(const CRKFileGroup& g) {
  std::vector<UINT> out;
  for (const auto& d : g.Data()) out.push_back(d.m_nFileID);
  return out;
}

// root [7, 3, 7] ─ a [5, 9] ─ a1 [5, 11]
//               └ b [] ─ b1 [20]
struct FileGroupTestsTree {
  CRKFileGroup root;
  CRKFileGroup *a, *a1, *b, *b1;
  FileGroupTestsTree() {
    root.SetFiles(std::vector<UINT>{7, 3, 7}, 100);
    auto child = [](VXGroupBase* parent, int id, std::vector<UINT> files) {
      auto* g = static_cast<CRKFileGroup*>(CRKFileGroup::CreateInstance());
      g->ID() = id;
      g->SetFiles(files, 100);
      return static_cast<CRKFileGroup*>(parent->AddChild(g, true));
    };
    a = child(&root, 1, {5, 9});
    a1 = child(a, 11, {5, 11});
    b = child(&root, 2, {});
    b1 = child(b, 21, {20});
  }
};

// The base keeps names for its subclasses to set.
struct FileGroupTestsNamed : CRKFileGroup {
  explicit FileGroupTestsNamed(const char16_t* name) { m_strName = name; }
};

}  // namespace

// The gathered set is the one Set would make of the ids one by one (with
// the set's 32 spare bits): the same bits and size, in any order of ids.
TEST(RKFileGroup, GatheredFilesAreWhatSettingEachIdMakes) {
  std::vector<UINT> ascending(5000), descending(5000);
  for (UINT i = 0; i < 5000; ++i) ascending[i] = i * 3;
  std::reverse_copy(ascending.begin(), ascending.end(), descending.begin());
  // Lists of consecutive ids set whole words at once.
  const auto run = [](UINT from, UINT count) {
    std::vector<UINT> ids(count);
    for (UINT i = 0; i < count; ++i) ids[i] = from + i;
    return ids;
  };
  std::vector<UINT> repeat = run(0, 100), withNone = run(0, 64);
  repeat[50] = 49;
  withNone.back() = CBitVector::npos;
  const struct {
    const char* name;
    std::vector<UINT> ids;
    UINT outputSize;  // the output's size before (its bits are cleared first)
  } cases[] = {
      {"none", {}, 0},
      {"none into a larger output", {}, 300},
      {"ascending, dense", ascending, 0},
      {"descending", descending, 0},
      {"one far id among near ones", {4, 1, 1u << 20, 9, 2}, 0},
      {"repeats", {8, 8, 31, 32, 31}, 0},
      {"within a larger output", {5, 40}, 4096},
      {"past a smaller output", {5, 4000}, 64},
      {"consecutive from 0", run(0, 100), 0},
      {"consecutive from a word's last bit", run(31, 200), 0},
      {"consecutive, whole words", run(64, 64), 0},
      {"consecutive, from inside a word to inside another", run(100, 64), 0},
      {"consecutive, too few for words at once", run(5, 63), 0},
      {"consecutive within a larger output", run(10, 100), 4096},
      {"consecutive past a smaller output", run(40, 300), 100},
      {"consecutive but for a repeat", repeat, 0},
      {"consecutive up to the no-such-bit id", withNone, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBitVector expected(c.outputSize);
    for (UINT id : c.ids) expected.Set(id, 32);
    CRKFileGroup group;
    group.SetFiles(c.ids, 100);
    CBitVector out(c.outputSize);
    group.GetFiles(out, false);
    EXPECT_EQ(out.Size(), expected.Size());
    EXPECT_EQ(FileGroupTestsBits(out), FileGroupTestsBits(expected));
    // Through a parent: the child's ids gathered with the parent's own.
    CRKFileGroup parent;
    parent.SetFiles(std::vector<UINT>{7}, 100);
    auto* child = static_cast<CRKFileGroup*>(CRKFileGroup::CreateInstance());
    child->SetFiles(c.ids, 100);
    parent.AddChild(child, true);
    expected.Set(7);
    CBitVector both(c.outputSize);
    parent.GetFiles(both, true);
    EXPECT_EQ(FileGroupTestsBits(both), FileGroupTestsBits(expected));
  }
}

TEST(RKFileGroup, FilesFlagsAndRemovalOverATree) {
  FileGroupTestsTree t;
  EXPECT_EQ(FileGroupTestsIds(t.root), (std::vector<UINT>{7, 3, 7}));  // order and repeats kept
  for (const auto& d : t.root.Data()) EXPECT_EQ(d.m_dValue, 100.0);

  struct Gather {
    const CRKFileGroup* node;
    bool recursive;
    std::vector<UINT> bits;
  } const gathers[] = {
      {&t.root, false, {3, 7}},
      {&t.root, true, {3, 5, 7, 9, 11, 20}},
      {t.a, false, {5, 9}},
      {t.a, true, {5, 9, 11}},
      {t.b, false, {}},
      {t.b, true, {20}},
  };
  for (const Gather& g : gathers) {
    SCOPED_TRACE(testing::Message() << g.node->ID() << " " << g.recursive);
    CBitVector out = FileGroupTestsVector({1, 2, 100});  // cleared first
    g.node->GetFiles(out, g.recursive);
    EXPECT_EQ(FileGroupTestsBits(out), g.bits);
  }
  // Bits set from a vector come in ascending order.
  CRKFileGroup fromBits;
  fromBits.SetFiles(FileGroupTestsVector({40, 2, 17}), 5.5);
  EXPECT_EQ(FileGroupTestsIds(fromBits), (std::vector<UINT>{2, 17, 40}));

  struct Contains {
    const CRKFileGroup* node;
    CBitVector files;
    bool recursive;
    bool expected;
  } const contains[] = {
      {&t.root, CBitVector(), true, false},
      {&t.root, FileGroupTestsVector({3}), false, true},
      {&t.root, FileGroupTestsVector({20}), false, false},
      {t.b, FileGroupTestsVector({20}), false, false},  // only its child holds it
      {t.b, FileGroupTestsVector({20}), true, true},
      {&t.root, FileGroupTestsVector({4, 6, 8}), true, false},
  };
  for (const Contains& c : contains) {
    SCOPED_TRACE(testing::Message() << c.node->ID() << " " << c.recursive);
    EXPECT_EQ(c.node->ContainsFile(c.files, c.recursive), c.expected);
  }

  // A bit in both masks ends cleared; parents and children alike when recursive.
  t.root.Flags() = 0x4;
  t.a->Flags() = 0x2;
  CRKFileGroup::SetFlags(&t.root, 0x2, 0x3, false);
  EXPECT_EQ(t.root.Flags(), 0x5u);
  EXPECT_EQ(t.a->Flags(), 0x2u);
  CRKFileGroup::SetFlags(&t.root, 0x4 | 0x2, 0x8 | 0x2, true);
  for (const CRKFileGroup* g : {&t.root, t.a, t.a1, t.b, t.b1}) EXPECT_EQ(g->Flags() & 0xE, 0x8u) << g->ID();

  // Removal covers the whole sub-tree and every repeat.
  t.root.RemoveFile(7);
  EXPECT_EQ(FileGroupTestsIds(t.root), (std::vector<UINT>{3}));
  t.root.RemoveFile(5);
  EXPECT_EQ(FileGroupTestsIds(*t.a), (std::vector<UINT>{9}));
  EXPECT_EQ(FileGroupTestsIds(*t.a1), (std::vector<UINT>{11}));
  t.root.RemoveFiles(FileGroupTestsVector({9, 20, 99}));
  EXPECT_TRUE(t.a->Data().empty());
  EXPECT_TRUE(t.b1->Data().empty());
  EXPECT_EQ(FileGroupTestsIds(*t.a1), (std::vector<UINT>{11}));

  // Self-assignment changes nothing.
  CRKFileGroup& root = t.root;
  root = *&t.root;
  EXPECT_EQ(FileGroupTestsIds(t.root), (std::vector<UINT>{3}));
  EXPECT_EQ(t.root.Children().size(), 2u);
}

// A list is known to ascend with one value only as a SetFiles left it:
// from a set, or from ids in ascending order (repeats allowed); a copy
// keeps the knowledge, a removal keeps it (the order stays), any writable
// access to the list forgets it.
TEST(RKFileGroup, AListIsKnownToAscendAlikeOnlyAsSetFilesLeftIt) {
  CBitVector set;
  set.Set(3);
  set.Set(70);
  const struct {
    const char* name;
    std::function<void(CRKFileGroup&)> make;
    bool ascendsAlike;
  } cases[] = {
      {"new", [](CRKFileGroup&) {}, false},
      {"from a set", [&](CRKFileGroup& g) { g.SetFiles(set, 100); }, true},
      {"from an empty set", [](CRKFileGroup& g) { g.SetFiles(CBitVector(), 100); }, true},
      {"from ascending ids", [](CRKFileGroup& g) { g.SetFiles(std::vector<UINT>{1, 4, 4, 9}, 100); }, true},
      {"from ids out of order", [](CRKFileGroup& g) { g.SetFiles(std::vector<UINT>{1, 9, 4}, 100); }, false},
      {"ascending, then out of order", [](CRKFileGroup& g) {
         g.SetFiles(std::vector<UINT>{1, 2}, 100);
         g.SetFiles(std::vector<UINT>{2, 1}, 100);
       }, false},
      {"then the list written", [&](CRKFileGroup& g) {
         g.SetFiles(set, 100);
         g.Data()[0].m_dValue = 5;
       }, false},
      {"then a file removed", [&](CRKFileGroup& g) {
         g.SetFiles(set, 100);
         g.RemoveFile(3);
       }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRKFileGroup group;
    c.make(group);
    EXPECT_EQ(group.ListAscendsAlike(), c.ascendsAlike);
    const std::unique_ptr<VXGroupBase> copy(group.Clone());
    EXPECT_EQ(static_cast<const CRKFileGroup&>(*copy).ListAscendsAlike(), c.ascendsAlike);
    CRKFileGroup assigned;
    assigned = group;
    EXPECT_EQ(std::as_const(assigned).ListAscendsAlike(), c.ascendsAlike);
  }
}

// The set is grown once for many ids, to the very size that setting them
// one by one (each beyond it growing it by 32 spare bits) ends at.
TEST(RKFileGroup, GatheringManyFilesEndsAtTheSizeOfSettingThemOneByOne) {
  CRKFileGroup root;
  std::vector<UINT> own, child;
  for (UINT i = 0; i < 5000; ++i) own.push_back((i * 7919u) % 20011u);
  for (UINT i = 0; i < 3000; ++i) child.push_back(30000 - i * 3);
  root.SetFiles(own, 100);
  auto* sub = static_cast<CRKFileGroup*>(CRKFileGroup::CreateInstance());
  sub->SetFiles(child, 100);
  root.AddChild(sub, true);
  for (const bool recursive : {false, true}) {
    for (const UINT before : {0u, 64u, 40000u}) {
      SCOPED_TRACE(testing::Message() << recursive << " " << before);
      CBitVector expected, gathered;
      if (before) {
        expected.Set(before - 1);
        gathered.Set(before - 1);
      }
      expected.Clear();
      for (UINT id : recursive ? child : std::vector<UINT>()) expected.Set(id, 32);
      for (UINT id : own) expected.Set(id, 32);
      root.GetFiles(gathered, recursive);
      EXPECT_EQ(gathered.Size(), expected.Size());
      EXPECT_EQ(FileGroupTestsBits(gathered), FileGroupTestsBits(expected));
    }
  }
}

// Ids are read and written a word at a time: bits at the edges of 32- and
// 64-bit words, the last bit of the size and the "no such bit" id, both ways.
TEST(RKFileGroup, IdsAtWordEdgesGoIntoAndOutOfBitSetsUnchanged) {
  struct Case {
    const char* name;
    std::vector<UINT> ids;
    UINT size = 0;  // 0: as the ids grow the set
  } const cases[] = {
      {"none", {}},
      {"first bit", {0}},
      {"both ends of a word", {31, 0}},
      {"across words", {32, 31, 63, 64, 65}},
      {"far apart", {95, 3, 100031}},
      {"repeats", {40, 40, 7}},
      // Few ids in a long empty set, as a day's or a sub-category's files lie.
      {"none in a long set", {}, 100001},
      {"a run in the middle of a long set", {50000, 50001, 50255, 50256, 50499}, 100001},
      {"the first and the last bit of a long set", {100000, 0}, 100001},
      {"the last bit of a long set alone", {100000}, 100001},
      {"across a 32-byte block's edge", {255, 256, 511, 512}, 100001},
      {"the last four bytes after whole blocks", {287}, 288},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UINT> sorted = c.ids;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    CBitVector bits(c.size);
    for (UINT id : c.ids) bits.Set(id);
    CRKFileGroup fromBits;
    fromBits.SetFiles(std::vector<UINT>{9, 9, 9}, 1);  // replaced, not added to
    fromBits.SetFiles(bits, 2.5);
    EXPECT_EQ(FileGroupTestsIds(fromBits), sorted);
    for (const auto& d : fromBits.Data()) EXPECT_EQ(d.m_dValue, 2.5);

    // The "no such bit" id is kept in the list and never gathered.
    std::vector<UINT> withNone = c.ids;
    withNone.push_back(CBitVector::npos);
    CRKFileGroup fromIds;
    fromIds.SetFiles(withNone, 100);
    EXPECT_EQ(FileGroupTestsIds(fromIds), withNone);
    CBitVector gathered = FileGroupTestsVector({5});
    fromIds.GetFiles(gathered, true);
    EXPECT_EQ(FileGroupTestsBits(gathered), sorted);
    EXPECT_EQ(gathered.Count(), sorted.size());
  }
}

TEST(RKFileGroup, ACloneIsASeparateTree) {
  auto source = std::make_unique<FileGroupTestsTree>();
  source->root.Oid() = 42;
  source->root.Type() = -3;
  std::unique_ptr<CRKFileGroup> clone(static_cast<CRKFileGroup*>(source->root.Clone()));
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->Oid(), 42u);
  EXPECT_EQ(clone->Type(), -3);
  clone->RemoveFiles(FileGroupTestsVector({3, 5, 7, 9, 11, 20}));
  CBitVector all;
  source->root.GetFiles(all, true);
  EXPECT_EQ(FileGroupTestsBits(all), (std::vector<UINT>{3, 5, 7, 9, 11, 20}));
  clone->GetFiles(all, true);
  EXPECT_TRUE(FileGroupTestsBits(all).empty());

  // The source goes; the clone and its children stay usable.
  source.reset();
  auto* a = static_cast<CRKFileGroup*>(clone->GetChild(1));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Parent(), clone.get());
  a->SetFiles(std::vector<UINT>{8}, 100);
  clone->GetFiles(all, true);
  EXPECT_EQ(FileGroupTestsBits(all), (std::vector<UINT>{8}));

  // Assignment clones too; names order by ordinal comparison.
  CRKFileGroup copy;
  copy = *clone;
  EXPECT_NE(copy.GetChild(1), clone->GetChild(1));
  const FileGroupTestsNamed upper(u"Photos"), lower(u"photos");
  EXPECT_TRUE(upper.operator<(&lower));  // "P" sorts before "p"
  EXPECT_FALSE(lower.operator<(&upper));
  EXPECT_FALSE(upper.operator<(&upper));
}

// A list of ids set over a list of another length or of the same one: the
// entries are the ids in their order, each with the value, none of the old
// list left; the same from a set of bits, sparse and dense.
TEST(RKFileGroup, SettingFilesReplacesTheListWhateverItHeldBefore) {
  const auto upTo = [](UINT count, UINT step) {
    std::vector<UINT> ids;
    for (UINT i = 0; i < count; ++i) ids.push_back(3 + i * step);
    return ids;
  };
  struct Case {
    const char* name;
    std::vector<UINT> before, ids;
  } const cases[] = {
      {"into an empty list", {}, {9, 1, 9}},
      {"emptied", {4, 5, 6}, {}},
      {"a shorter list over a longer one", upTo(100, 1), {77, 2}},
      {"a longer list over a shorter one", {1}, upTo(100, 7)},
      {"the same length", {1, 2, 3, 4, 5}, {50, 40, 30, 20, 10}},
      {"a folder's hundred files", {}, upTo(100, 1)},
      {"a dense run past a word of bits", {8}, upTo(1000, 1)},
      {"a sparse spread", {8, 9}, upTo(300, 997)},
      {"a category's ten thousand files", upTo(20, 1), upTo(10000, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKFileGroup fromIds;
    fromIds.SetFiles(c.before, 1.0);
    fromIds.SetFiles(c.ids, 100.0);
    EXPECT_EQ(FileGroupTestsIds(fromIds), c.ids);
    for (const CRKFileGroup::SData& entry : fromIds.Data()) EXPECT_EQ(entry.m_dValue, 100.0);

    std::vector<UINT> sorted = c.ids;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    CBitVector bits;
    for (UINT id : c.ids) bits.Set(id);
    CRKFileGroup fromBits;
    fromBits.SetFiles(c.before, 1.0);
    fromBits.SetFiles(bits, 2.5);
    EXPECT_EQ(FileGroupTestsIds(fromBits), sorted);
    for (const CRKFileGroup::SData& entry : fromBits.Data()) EXPECT_EQ(entry.m_dValue, 2.5);

    // Set while its words join a set gathered before, in a smaller storage
    // and in a larger one.
    for (const UINT gatheredBefore : {UINT{40}, UINT{1u << 20}}) {
      SCOPED_TRACE(gatheredBefore);
      CBitVector before(gatheredBefore);
      before.Set(1);
      before.Set(gatheredBefore - 1);
      std::vector<uint32_t> words(CBitVector::BufferSizeFor(gatheredBefore) / 4);
      std::memcpy(words.data(), before.GetList(), before.BufferSize());
      UINT size = gatheredBefore;
      CRKFileGroup gathering;
      gathering.SetFiles(c.before, 1.0);
      gathering.SetFiles(bits, 2.5, words, size);
      EXPECT_TRUE(gathering.ListAscendsAlike());
      EXPECT_EQ(FileGroupTestsIds(gathering), sorted);
      for (const CRKFileGroup::SData& entry : gathering.Data()) EXPECT_EQ(entry.m_dValue, 2.5);
      EXPECT_EQ(size, std::max(gatheredBefore, bits.Size()));
      ASSERT_GE(words.size() * 4, CBitVector::BufferSizeFor(size));
      CBitVector gathered(reinterpret_cast<const BYTE*>(words.data()), CBitVector::BufferSizeFor(size), size);
      CBitVector expected = before;
      expected |= bits;
      EXPECT_EQ(FileGroupTestsBits(gathered), FileGroupTestsBits(expected));
    }
  }
}

namespace {

// A file set with a member of its own: a node of another size.
struct FileGroupTestsWider : CRKFileGroup {
  double extra[4] = {1, 2, 3, 4};
};

// Node i's files: files ids from i * files on.
std::vector<UINT> FileGroupTestsFilesOf(size_t i, size_t files) {
  std::vector<UINT> ids(files);
  for (size_t k = 0; k < files; ++k) ids[k] = static_cast<UINT>(i * files + k);
  return ids;
}

// A tree of count nodes below the root, each with its index as id and its files.
std::unique_ptr<CRKFileGroup> FileGroupTestsWide(size_t count, bool wider, size_t files = 1) {
  auto root = std::make_unique<CRKFileGroup>();
  for (size_t i = 0; i < count; ++i) {
    CRKFileGroup* node = wider ? new FileGroupTestsWider : static_cast<CRKFileGroup*>(CRKFileGroup::CreateInstance());
    node->ID() = static_cast<int>(i);
    node->SetFiles(FileGroupTestsFilesOf(i, files), 100);
    root->AddChild(node, true);
  }
  return root;
}

bool FileGroupTestsIsWide(const CRKFileGroup& root, size_t count, size_t files = 1) {
  if (root.Children().size() != count) return false;
  for (size_t i = 0; i < count; ++i) {
    const auto* node = static_cast<const CRKFileGroup*>(root.Children()[i]);
    if (node->ID() != static_cast<int>(i) || FileGroupTestsIds(*node) != FileGroupTestsFilesOf(i, files))
      return false;
  }
  return true;
}

}  // namespace

// Nodes and their lists of files are freed into and made again from the
// thread's own store: trees built again and again, larger than the store
// keeps, of nodes of another size, with lists longer than the last, and
// freed on another thread than the one that made them, each hold what was
// set (the address checker of the test build tells any node used after it
// was freed).
TEST(RKFileGroupThreads, NodesMadeAgainAfterFreeingHoldWhatIsSetOnThem) {
  struct Case {
    const char* name;
    size_t count;
    bool wider;
    size_t files;
  } const cases[] = {
      {"a folder tree's thousand nodes", 1000, false, 1},
      {"more nodes than the store keeps", 10000, false, 1},
      {"nodes of another size", 300, true, 1},
      {"a thousand lists of a hundred files", 1000, false, 100},
      {"more lists than are kept", 3000, false, 100},
      {"lists that grow from round to round", 200, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t round = 0; round < 3; ++round) {
      // Without a count of files, each round's lists are longer than the last's.
      const size_t files = c.files != 0 ? c.files : 20 + round * 40;
      std::unique_ptr<CRKFileGroup> tree = FileGroupTestsWide(c.count, c.wider, files);
      EXPECT_TRUE(FileGroupTestsIsWide(*tree, c.count, files));
    }
  }
  // Made here, freed there; then made here again from what this thread keeps.
  std::unique_ptr<CRKFileGroup> tree = FileGroupTestsWide(2000, false);
  std::thread([&tree] { tree.reset(); }).join();
  EXPECT_EQ(tree, nullptr);
  std::thread([] {
    std::unique_ptr<CRKFileGroup> there = FileGroupTestsWide(500, false);
    EXPECT_TRUE(FileGroupTestsIsWide(*there, 500));
  }).join();
  tree = FileGroupTestsWide(2000, false);
  EXPECT_TRUE(FileGroupTestsIsWide(*tree, 2000));
  // A nothrow node is one of the same kind.
  std::unique_ptr<VXGroupBase> single(CRKFileGroup::CreateInstance());
  EXPECT_NE(dynamic_cast<CRKFileGroup*>(single.get()), nullptr);
}
