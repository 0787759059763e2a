// The metadata search over thousands of files within scopes of every shape:
// empty, small, whole runs of ids, scattered halves and all; the files and
// hits found are those of the search without a scope taken within it, and a
// negation the rest of the scope.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "dll/engine/tests/query/QueryManagerSearchTestSupport.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "win32/TextConv.h"

namespace {

// Ids run from 1 to 4000, and the fixed counts in the scope shapes below follow from that:
// changing this number changes how dense and how long each scope is.
constexpr UINT kScopesFiles = 4000;
// Two words carry LIKE wildcards on purpose. Unescaped, the _ in "t_r" would match the "tur" of
// every "Picture", and the % in "50%" would also accept "Picture 150".
constexpr const char16_t* kScopesWords[] = {u"harbour", u"meadow", u"street 50%", u"port_rait", u"forest"};

// Files 10 to kScopesFiles get a title naming a word and a comment naming another.
void ScopesAddValues(CRKSQLite& db) {
  // One transaction spans the 3991 * 2 = 7982 inserts; without it SQLite would commit each row by
  // itself, which is far slower.
  ASSERT_EQ(db.Execute(u"BEGIN IMMEDIATE"), 0);
  CRKSQLite::CStatement insert(&db);
  ASSERT_EQ(insert.Prepare(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES "
                           u"(?1, ?2, ?3, NULL, NULL, 0)"),
            0);
  for (UINT file = 10; file <= kScopesFiles; ++file) {
    CString title, comment;
    // File 12 gets "Picture 12 of the street 50%", since 12 % 5 = 2. The cast matches %lu, which
    // reads an unsigned long from the variable arguments.
    title.Format(u"Picture %lu of the %s", static_cast<ULONG>(file), kScopesWords[file % 5]);
    // Dividing by 7 first makes the comment's word drift against the title's: file 10 has harbour
    // and meadow, file 35 has harbour in both and so gives two hits for one file.
    comment.Format(u"seen from the %s", kScopesWords[(file / 7) % 5]);
    for (auto [tag, text] : {std::pair<UINT, const CString*>{querysearchtest::kTitle, &title},
                             {querysearchtest::kComment, &comment}}) {
      insert.BindInt(1, file);
      insert.BindInt(2, tag);
      insert.BindString(3, *text);
      ASSERT_EQ(insert.Execute(), 0);
    }
  }
  insert.Finalize();
  ASSERT_EQ(db.Execute(u"COMMIT"), 0);
}

struct ScopesShape {
  const char* name;
  CBitVector scope;
};

// Each shape stresses another density or layout of ids. The shapes are built anew on each call, so
// no search can alter the scope of a later one.
std::vector<ScopesShape> ScopesShapes() {
  CBitVector small, run, runs, scattered, many, all;
  for (UINT id = 1; id <= kScopesFiles; ++id) {
    // 100 single ids spread evenly: 40, 80, up to 4000.
    if (id % 40 == 0) small.Set(id, 32);
    if (id <= kScopesFiles / 2) run.Set(id, 32);
    // Integer division makes blocks: 1 to 99, 300 to 399, 600 to 699 and so on up to 3900 to 3999.
    // Id 4000 stays out, as 40 % 3 is 1.
    if ((id / 100) % 3 == 0) runs.Set(id, 32);
    if (id % 2 == 0) scattered.Set(id, 32);
    // Pairs of ids with a gap after each, 2667 in all, so that more than half of the ids are in
    // the scope without forming a long run.
    if (id % 3 != 0) many.Set(id, 32);
    all.Set(id, 32);
  }
  // A default vector and one of 64 clear bits both mean a scope with no files. That must find
  // nothing, whereas a null scope means no limit at all.
  return {{"empty", CBitVector()},        {"no bits", CBitVector(64)}, {"small", small},
          {"first half", run},            {"runs of a hundred", runs},  {"every second", scattered},
          {"two in three", many},         {"every id", all}};
}

TEST(RKQueryManagerSearchScopes, EveryScopeShapeFindsTheUnscopedMatchesWithinIt) {
  querysearchtest::SearchDatabase db;
  ScopesAddValues(db.Engine().DB());
  CRKQueryManager& manager = db.Manager();
  struct Search {
    const char16_t* pattern;
    int op;
    ULONG flags;
  };
  const Search searches[] = {
      {u"harbour", 20, 0},          {u"harbour", 110, 0},         {u"50%", 20, 0},
      {u"t_r", 20, 0},              {u"port_rait", 30, 0},        {u"Picture 1", 30, 0},
      {u"forest", 40, 0},           {u"meadow AND street", 20, 0x400}, {u"harbour OR forest", 20, 0},
      {u"seen from the meadow", 10, 0}, {u"Walrus", 20, 0x200},   {u"^Picture 3\\d\\d of", 1000, 0},
  };
  for (const Search& s : searches) {
    const auto op = static_cast<CRKQueryBase::ESearchOp>(s.op);
    CBitVector unscoped;
    // With no scope to complement in, a negating operator yields the files of its positive match,
    // which is what the expected sets below are derived from.
    ASSERT_TRUE(manager.SearchMetabase(s.pattern, op, unscoped, nullptr, nullptr, nullptr, nullptr, s.flags));
    std::vector<CRKQueryManager::SMBResult> unscopedHits;
    ASSERT_TRUE(manager.SearchMetabase(s.pattern, op, unscopedHits, nullptr, nullptr, nullptr, nullptr, s.flags));
    // 110 is the one negating operator in this table. Adding a search with 100, 120, 130 or 1010
    // needs this condition widened, or its expected files would be an intersection.
    const bool negated = s.op == 110;
    for (const ScopesShape& shape : ScopesShapes()) {
      CBitVector expected(shape.scope);
      if (negated) {
        // Takes the positive matches out of the scope: file 10 is titled harbour and is cleared,
        // while file 12, with street and meadow, stays if the scope holds it.
        for (UINT id = unscoped.NextSet(0); id != CBitVector::npos; id = unscoped.NextSet(id + 1)) expected.Clear(id);
      } else {
        expected &= unscoped;
      }
      CBitVector found;
      ASSERT_TRUE(manager.SearchMetabase(s.pattern, op, found, nullptr, nullptr, &shape.scope, nullptr, s.flags));
      EXPECT_EQ(querysearchtest::FileIds(found), querysearchtest::FileIds(expected))
          << plat::ToUtf8(s.pattern) << " " << s.op << " " << shape.name;

      std::vector<CRKQueryManager::SMBResult> hits;
      ASSERT_TRUE(manager.SearchMetabase(s.pattern, op, hits, nullptr, nullptr, &shape.scope, nullptr, s.flags));
      // Vectors of pairs compare element by element, so a scoped search must also keep the order
      // of the unscoped hits. Hits have no negated branch: for 110 too they are the positive hits
      // whose file is in the scope.
      std::vector<std::pair<UINT, UINT>> got, wanted;
      for (const auto& hit : hits) got.emplace_back(hit.File, hit.Tag);
      for (const auto& hit : unscopedHits)
        if (shape.scope.Test(hit.File)) wanted.emplace_back(hit.File, hit.Tag);
      EXPECT_EQ(got, wanted) << plat::ToUtf8(s.pattern) << " " << s.op << " " << shape.name;
    }
  }
  // No scope leaves a table behind.
  CRKSQLite::CStatement temp(&db.Engine().DB());
  // sqlite_temp_master lists the temporary objects of the connection that asks, so the query has
  // to run on the engine the searches used.
  ASSERT_EQ(temp.Prepare(u"SELECT count(*) FROM sqlite_temp_master"), 0);
  // 100 is SQLITE_ROW: the count is there to be read.
  ASSERT_EQ(temp.Step(), 100);
  EXPECT_EQ(temp.GetInt(0), 0);
}

}  // namespace
