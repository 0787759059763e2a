// Keyword categories in the files' metadata: assigning one keyword category
// to 100,000 files (BM_AssignKeywordCategory: the keyword rows, then every
// file's flat keywords promoted and stored) beside a bare prepared INSERT of
// the same 100,000 rows (BM_BareKeywordInsert); and renaming the top of a
// keyword tree of 1,000 categories holding those files
// (BM_RenameKeywordTree: every category's keyword swapped and every file
// promoted) beside a bare prepared UPDATE per category of the same rows
// (BM_BareKeywordUpdate), all in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kKeywordBenchFiles = 100000;
constexpr UINT kKeywordBenchBranches = 37;   // below the top, each with
constexpr UINT kKeywordBenchLeaves = 26;     // this many leaves: 1 + 37 + 962 = 1,000 categories
// The parent of the categories the benchmarks add at the top level, and the group whose keyword
// definition the constructor of KeywordBenchStore sets.
constexpr UINT kKeywordBenchRoot = 3;
constexpr DWORD kKeywordBenchFlags = 0x20000 | 0x8000 | 0x20;

// A catalogue of 100,000 files, a store with the hierarchical keywords and
// the XMP subject tags, and the keywords root's definition (case kept).
struct KeywordBenchStore {
  // Declared before the engine so that it is destroyed after it: the database in this folder is
  // let go before the folder object goes.
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  std::vector<UINT> files;
  // Stays false when a checked step of the constructor fails and returns early. The benchmarks
  // test it before they use the store.
  bool ready = false;

  KeywordBenchStore() {
    CRKSQLite& db = engine.DB();
    if (db.Create(folder.Win(u"keywords.db").c_str(), 1, true, true, true) != 0) return;
    if (engine.AttachBlobStoresForTesting(true) != 0) return;
    if (!testsupport::WriteCatalogFixture(db, kKeywordBenchFiles, 10)) return;
    engine.Catalog().Open();
    VXMetabase& store = engine.Metabase();
    // Set ahead of Create so that it is already in force when Create runs.
    store.SetCreateLoadsToolListForTesting(false);
    if (!store.Create(&db, u"en", u"en")) return;
    struct Tag {
      UINT oid;
      const char16_t* group;
      const char16_t* id;
      const char16_t* name;
    };
    // Each entry uses one oid for both its group and its tag. Oid 1, HierarchicalSubject, is the
    // one the keyword level below and the hand-written md_tag_data rows refer to, so the numbers
    // must not be swapped.
    const Tag tags[] = {{1, u"XMP::Lightroom", u"hierarchicalSubject", u"HierarchicalSubject"},
                        {2, u"XMP::dc", u"subject", u"Subject"}};
    for (const Tag& t : tags) {
      CString sql;
      // The values are pasted between quotes without escaping, which works because the names in
      // the table above hold no apostrophe.
      sql.Format(u"INSERT INTO md_tag_group (oid, src, id) VALUES (%u, 1, '%s')", t.oid, t.group);
      if (db.Execute(sql.GetString()) != 0) return;
      sql.Format(u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) "
                 u"VALUES (%u, 0, %u, '%s', '%s', 0, 2, 'string', 0, 1, 2)",
                 t.oid, t.oid, t.id, t.name);
      if (db.Execute(sql.GetString()) != 0) return;
      // The rows above were written by plain SQL after the store was created, so the same
      // definitions are also handed to it in memory. Oid, ids, name and flags have to agree with
      // the rows.
      VXMetabase::STagGroup group;
      group.oid = t.oid;
      group.src = VXMetabase::STagGroup::eSourceET;
      group.id = t.group;
      auto def = std::make_shared<VXMetabase::STag>();
      def->oid = t.oid;
      def->id = t.id;
      def->tag = t.name;
      def->flags = 2;
      def->groupId = group.id;
      // The key is asked of the definition itself, so it is taken only after the fields above are
      // filled in.
      group.tags[def->Key(group.id)] = def;
      store.AddGroupForTesting(group);
    }
    // Comes after the loop, when both tags have been added to the store.
    store.PrepareStandardTagOids();
    if (!engine.DataGrouperManager()->Create()) return;
    VXDataGrouper::SData data;
    data.flags = VXDataGrouper::SData::eKeywords;
    data.levels.resize(1);
    // The oid of the HierarchicalSubject tag from the table above: this single level ties the
    // keywords root to that tag.
    data.levels.front().tag = 1;
    data.levels.front().flags = VXDataGrouper::SLevel::eEnabled;
    data.levels.front().normalize = VXDataGrouper::SLevel::eNormNone;
    if (!engine.DataGrouperManager()->SetGroupData(kKeywordBenchRoot, data)) return;
    // Files are numbered 1 to 100,000 without gaps. KeywordBenchTree and both bare benchmarks
    // count through the same ids.
    for (UINT file = 1; file <= kKeywordBenchFiles; ++file) files.push_back(file);
    ready = true;
  }

  // Adds one category and returns the oid found in the group object after AddGroup, or 0 when
  // AddGroup answers anything but 10001. An empty bit vector makes a category without files.
  UINT Add(const CString& name, UINT parent, const CBitVector& assigned) {
    CRKGroup5 group;
    group.Name() = name;
    group.Parent() = parent;
    group.Flags() = kKeywordBenchFlags;
    group.Files() = assigned;
    return engine.AddGroup(&group, false) == 10001 ? group.Oid() : 0;
  }
};

KeywordBenchStore& KeywordStore() {
  // One store serves the benchmarks of this program run, so what one of them writes is still there
  // for the next: the renaming works in a database that already holds the assigned keywords.
  static KeywordBenchStore store;
  return store;
}

void BM_AssignKeywordCategory(benchmark::State& state) {
  KeywordBenchStore& store = KeywordStore();
  if (!store.ready) return state.SkipWithError("the store could not be made");
  const CBitVector all(store.files);
  UINT round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CString name;
    // A new name each round (Assigned 1, Assigned 2) gives each round a category and a keyword
    // that no earlier round has written.
    name.Format(u"Assigned %u", ++round);
    // Group operations are off while the empty category is added and put back to their earlier
    // state before the clock resumes, so the timed GroupOperation call is what assigns the files.
    const bool previous = store.engine.Metabase().EnableGroupOperation(false);
    const UINT group = store.Add(name, kKeywordBenchRoot, CBitVector());
    store.engine.Metabase().EnableGroupOperation(previous);
    state.ResumeTiming();
    if (!store.engine.Metabase().GroupOperation(group, all, VXMetabase::eGroupAssign, nullptr))
      return state.SkipWithError("GroupOperation failed");
  }
  state.SetItemsProcessed(state.iterations() * kKeywordBenchFiles);
}

void BM_BareKeywordInsert(benchmark::State& state) {
  // Declared before the database so that the database object is destroyed first and the folder
  // after it.
  testsupport::TestFolder folder;
  plat::sq::BareRows bare;
  // The tables come from the engine's own creation script, so the bare rows go into the same
  // schema as the engine's.
  if (!bare.Open(folder.Posix("bare.db")) || !bare.Execute(plat::ToUtf8(VXMetabase::kCreateScript)))
    return state.SkipWithError("the bare database could not be made");
  bare.Execute("INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'XMP::Lightroom')");
  bare.Execute("INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) "
               "VALUES (1, 0, 1, 'hierarchicalSubject', 'HierarchicalSubject', 0, 2, 'string', 0, 1, 2)");
  UINT round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string keyword = "Assigned " + std::to_string(++round);
    // The rows are built while the clock is stopped; only the transaction and its inserts are
    // timed.
    std::vector<std::vector<plat::sq::BareValue>> rows;
    rows.reserve(kKeywordBenchFiles);
    // By their use here, a number goes into the third field of a value and a text into the fourth,
    // with the second flag set for text. The order in a row is that of ?1 and ?2.
    for (UINT file = 1; file <= kKeywordBenchFiles; ++file)
      rows.push_back({{false, false, file, {}}, {false, true, 0, keyword}});
    state.ResumeTiming();
    // One transaction around all rows: without it SQLite would commit after each insert, and the
    // anchor would measure commits instead of rows.
    if (!bare.Execute("BEGIN IMMEDIATE") ||
        !bare.Insert("INSERT INTO md_tag_data (oid,tag_oid,tdata,lang,flags) VALUES (?1,1,?2,NULL,2)", rows) ||
        !bare.Execute("COMMIT"))
      return state.SkipWithError("the bare insert failed");
  }
  state.SetItemsProcessed(state.iterations() * kKeywordBenchFiles);
}

// The tree below the keywords root, each leaf holding its share of the
// files, and every file carrying its leaf's keyword.
struct KeywordBenchTree {
  UINT top = 0;
  std::vector<std::pair<std::string, std::string>> leafPaths;  // for the bare update: below the top
  bool ready = false;

  explicit KeywordBenchTree(KeywordBenchStore& store) {
    VXMetabase& metabase = store.engine.Metabase();
    // Kept off for the whole build, because the keyword rows are inserted by hand below. Both ways
    // out of the constructor restore the earlier state.
    const bool previous = metabase.EnableGroupOperation(false);
    top = store.Add(u"Tree", kKeywordBenchRoot, CBitVector());
    UINT file = 1;
    // 37 x 26 is 962 leaves and 100,000 / 962 is 103, which would leave 914 files over; the added
    // one makes it 104. The first 961 leaves then take 99,944 files and the last takes the
    // remaining 56, so no leaf is empty.
    const UINT perLeaf = kKeywordBenchFiles / (kKeywordBenchBranches * kKeywordBenchLeaves) + 1;
    CRKSQLite::CStatement insert(&store.engine.DB());
    insert.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,lang,flags) VALUES (?1,1,?2,NULL,0)");
    CSQLiteTransaction transaction(&store.engine.DB(), false, u"KeywordBenchTree", __LINE__);
    if (!transaction.BeginTrans()) {
      metabase.EnableGroupOperation(previous);
      return;
    }
    for (UINT b = 1; b <= kKeywordBenchBranches; ++b) {
      CString branchName;
      branchName.Format(u"Branch %u", b);
      const UINT branch = store.Add(branchName, top, CBitVector());
      for (UINT l = 1; l <= kKeywordBenchLeaves; ++l) {
        CString leafName;
        leafName.Format(u"Leaf %u", l);
        CBitVector assigned;
        // The file number runs on from leaf to leaf, so each file belongs to exactly one leaf and
        // each leaf holds an unbroken range of ids. BM_BareKeywordUpdate relies on both.
        for (UINT n = 0; n < perLeaf && file <= kKeywordBenchFiles; ++n) assigned.Set(file++, 1024);
        const UINT leaf = store.Add(leafName, branch, assigned);
        // Ends this branch only; the count of leafPaths then falls short of 962 and ready stays
        // false.
        if (leaf == 0) break;
        // The whole path from the top, such as Tree|Branch 3|Leaf 7. Leaf names repeat in each
        // branch, so only the path tells them apart, and its first part must equal the name given
        // to the top category.
        const CString path = u"Tree|" + branchName + u"|" + leafName;
        leafPaths.emplace_back(plat::ToUtf8(branchName.GetString()), plat::ToUtf8(leafName.GetString()));
        // NextSet answers 0xFFFFFFFF when no further bit is set, which ends the walk over this
        // leaf's files.
        for (UINT id = assigned.NextSet(0); id != 0xFFFFFFFF; id = assigned.NextSet(id + 1)) {
          insert.BindInt(1, id);
          insert.BindString(2, path.GetString());
          insert.Execute();
          // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
          // next file needs this.
          insert.Reset();
        }
      }
    }
    const bool committed = transaction.Commit();
    metabase.EnableGroupOperation(previous);
    ready = committed && top != 0 && leafPaths.size() == kKeywordBenchBranches * kKeywordBenchLeaves;
  }
};

void BM_RenameKeywordTree(benchmark::State& state) {
  KeywordBenchStore& store = KeywordStore();
  if (!store.ready) return state.SkipWithError("the store could not be made");
  // Built before the loop, so adding the 1,000 categories and writing the 100,000 keyword rows
  // stays out of the measured time.
  static KeywordBenchTree tree(store);
  if (!tree.ready) return state.SkipWithError("the tree could not be made");
  UINT round = 0;
  for (auto _ : state) {
    CString name;
    // The name differs from the current one each round (Tree, Tree 1, Tree 2), so each rename has
    // keywords to change.
    name.Format(u"Tree %u", ++round);
    if (store.engine.RenameGroup(tree.top, name) != 10001) return state.SkipWithError("RenameGroup failed");
  }
  // Counts files and not categories, so the rate can be set beside that of BM_BareKeywordUpdate.
  state.SetItemsProcessed(state.iterations() * kKeywordBenchFiles);
}

void BM_BareKeywordUpdate(benchmark::State& state) {
  KeywordBenchStore& store = KeywordStore();
  if (!store.ready) return state.SkipWithError("the store could not be made");
  static KeywordBenchTree tree(store);
  if (!tree.ready) return state.SkipWithError("the tree could not be made");
  testsupport::TestFolder folder;
  plat::sq::BareRows bare;
  if (!bare.Open(folder.Posix("bare.db")) || !bare.Execute(plat::ToUtf8(VXMetabase::kCreateScript)))
    return state.SkipWithError("the bare database could not be made");
  bare.Execute("INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'XMP::Lightroom')");
  bare.Execute("INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) "
               "VALUES (1, 0, 1, 'hierarchicalSubject', 'HierarchicalSubject', 0, 2, 'string', 0, 1, 2)");
  // The same rows: each leaf's share of the files with its path.
  const UINT perLeaf = kKeywordBenchFiles / (kKeywordBenchBranches * kKeywordBenchLeaves) + 1;
  std::vector<std::vector<plat::sq::BareValue>> rows;
  std::vector<std::pair<UINT, UINT>> ranges;  // each leaf's first and last file
  UINT file = 1;
  // leafPaths is in the order the leaves were made, so counting through it with the same share per
  // leaf gives each file the path it has in the tree.
  for (const auto& [branch, leaf] : tree.leafPaths) {
    // The end is filled in once the leaf's files are counted: the first leaf becomes 1 to 104, the
    // second 105 to 208, the last 99,945 to 100,000.
    ranges.emplace_back(file, 0);
    for (UINT n = 0; n < perLeaf && file <= kKeywordBenchFiles; ++n)
      rows.push_back({{false, false, file++, {}}, {false, true, 0, "Tree|" + branch + "|" + leaf}});
    ranges.back().second = file - 1;
  }
  if (!bare.Execute("BEGIN IMMEDIATE") ||
      !bare.Insert("INSERT INTO md_tag_data (oid,tag_oid,tdata,lang,flags) VALUES (?1,1,?2,NULL,0)", rows) ||
      !bare.Execute("COMMIT"))
    return state.SkipWithError("the bare rows could not be written");
  // The top name the bare rows carry at the moment; the update finds its rows by the old path,
  // which starts with it.
  std::string current = "Tree";
  UINT round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string next = "Tree " + std::to_string(++round);
    std::vector<std::vector<plat::sq::BareValue>> updates;
    for (size_t i = 0; i < tree.leafPaths.size(); ++i) {
      const auto& [branch, leaf] = tree.leafPaths[i];
      // In the order of the parameters: new path, old path, first file, last file. In the
      // statement, the plus before tag_oid keeps SQLite from using an index for that term, which
      // leaves the range of oids to lead the search.
      updates.push_back({{false, true, 0, next + "|" + branch + "|" + leaf},
                         {false, true, 0, current + "|" + branch + "|" + leaf},
                         {false, false, ranges[i].first, {}},
                         {false, false, ranges[i].second, {}}});
    }
    state.ResumeTiming();
    // Each category's files by their ids, as the engine finds them.
    if (!bare.Execute("BEGIN IMMEDIATE") ||
        !bare.Insert("UPDATE md_tag_data SET tdata = ?1 WHERE oid BETWEEN ?3 AND ?4 AND +tag_oid = 1 AND tdata = ?2",
                     updates) ||
        !bare.Execute("COMMIT"))
      return state.SkipWithError("the bare update failed");
    // Moves on only after the commit. If it lagged behind, the old paths of the next round would
    // match no row and the update would have nothing to do.
    current = next;
  }
  state.SetItemsProcessed(state.iterations() * kKeywordBenchFiles);
}

}  // namespace

// One iteration each, in this order: the assignment meets the store without earlier keyword rows,
// and each bare anchor follows the engine's work it is compared with.
BENCHMARK(BM_AssignKeywordCategory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareKeywordInsert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RenameKeywordTree)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareKeywordUpdate)->Unit(benchmark::kMillisecond)->Iterations(1);
