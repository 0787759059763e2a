// A global attribute set of 100,000 items (a client and a code each, the
// client searched for held by every hundredth item): Database.
// AttributeFindItems in plain mode over the client attribute, the items
// collection read for its count. Anchor, in the same run: a bare SQLite
// SELECT of the same values (every value of each instance whose client
// equals the text, the statement the store runs) stepped through on a
// connection of its own. Goal: the
// member within 3 times the anchor. A whole-process program: it prints the
// best of ten rounds of each and the ratio.
#include <stdio.h>

#include <algorithm>
#include <memory>
#include <string>

#include "bench/BenchObjectLibrary.h"
#include "bench/BenchRounds.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/core/RKEngine5.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr int kAttributeFindRounds = 10;
constexpr UINT kAttributeFindItems = 100000;
constexpr const char16_t* kAttributeFindClient = u"Smith";

// The set "Projects" with its two attributes and the items written in one
// transaction; the client attribute's id, 0 when anything failed.
UINT AttributeFindFill(CRKEngine5& engine) {
  VXSimpleDB& db = engine.SimpleDB();
  if (!db.DomainCreate(u"Projects", 0, u"", 0)) return 0;
  const UINT set = db.GetDomainOid(u"Projects");
  VXSimpleDB::SAttribute a;
  a.domain_oid = set;
  a.name = u"client";
  if (!db.AttributeCreate(a)) return 0;
  const UINT client = a.oid;
  a.name = u"code";
  if (!db.AttributeCreate(a)) return 0;
  const UINT code = a.oid;
  CRKSQLite& sql = engine.DB();
  if (sql.Execute(u"BEGIN IMMEDIATE") != 0) return 0;
  {
    CRKSQLite::CStatement insert(&sql);
    if (insert.Prepare(u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) VALUES(0,?1,?2,?3)") != 0)
      return 0;
    for (UINT item = 1; item <= kAttributeFindItems; ++item) {
      CString name, number;
      if (item % 100 == 0)
        name = kAttributeFindClient;
      else
        name.Format(u"Client %lu", static_cast<ULONG>(item % 997));
      number.Format(u"P-%06lu", static_cast<ULONG>(item));
      for (const auto& [attribute, value] : {std::make_pair(client, name), std::make_pair(code, number)}) {
        insert.BindInt(1, attribute);
        insert.BindInt(2, item);
        insert.BindString(3, value);
        if (insert.Execute() != 0) return 0;
      }
    }
  }
  if (sql.Execute(u"COMMIT") != 0) return 0;
  return client;
}

}  // namespace

int main() {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  COrvidaApp app;
  if (!bench_tools::RegisterObjectLibrary(folder)) return 1;
  std::unique_ptr<CRKEngine5> engine = apptest::OpenFixtureCatalogue(&log, &files, folder, u"attributes", 5);
  if (!engine) {
    std::fprintf(stderr, "the catalogue does not open\n");
    return 1;
  }
  const UINT client = AttributeFindFill(*engine);
  if (client == 0) {
    std::fprintf(stderr, "the items could not be stored\n");
    return 1;
  }
  app.LendEngineForTesting(engine.get());
  _com_ptr_t<IDatabase> database;
  database.Attach(RKNewScriptObject<CDatabase>());
  plat::sq::BareQuery bare;
  if (!bare.Open(folder.Posix("attributes.rkd5"))) {
    std::fprintf(stderr, "no bare connection\n");
    return 1;
  }
  // The statement the store runs, with the attribute and the text written in.
  const UINT set = engine->SimpleDB().GetDomainOid(u"Projects");
  const std::string anchorSql =
      "SELECT d.val, d.inst_oid FROM vxsdb_data d INNER JOIN vxsdb_attribute a ON d.attribute_oid = a.oid WHERE "
      "a.domain_oid = ?1 AND inst_oid IN (SELECT DISTINCT d2.inst_oid FROM vxsdb_data d2 INNER JOIN vxsdb_attribute a "
      "ON d2.attribute_oid = a.oid WHERE (a.domain_oid = ?1) AND (a.oid = " +
      std::to_string(client) + ") AND d2.val = 'Smith') ORDER BY a.name, d.inst_oid";

  BSTR expression = SysAllocString(kAttributeFindClient);
  BSTR setName = SysAllocString(u"Projects");
  double bestMember = 1e300, bestAnchor = 1e300;
  LONG found = -1;
  int64_t rows = -1;
  for (int round = 0; round < kAttributeFindRounds; ++round) {
    bestMember = std::min(bestMember, bench_tools::TimeMs([&] {
      _com_ptr_t<IRKAttributeItems> items;
      found = -1;
      if (database->AttributeFindItems(expression, setName, VARIANT(u"client"), VARIANT_FALSE, &items) == S_OK)
        items->get_Count(&found);
    }));
    bestAnchor = std::min(bestAnchor, bench_tools::TimeMs([&] { rows = bare.Rows(anchorSql, set); }));
  }
  SysFreeString(expression);
  SysFreeString(setName);
  bare.Close();
  database = nullptr;
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);

  printf("AttributeFindItems over %u items, plain mode, one attribute\n", kAttributeFindItems);
  printf("  Database.AttributeFindItems: %.2f ms (%ld items)\n", bestMember, static_cast<long>(found));
  printf("  anchor, bare SQLite SELECT: %.2f ms (%lld values)\n", bestAnchor, static_cast<long long>(rows));
  printf("  ratio member / anchor: %.2f (goal at most 3)\n", bestMember / bestAnchor);
  const bool same = found == static_cast<LONG>(kAttributeFindItems / 100) && rows == 2 * static_cast<int64_t>(found);
  if (!same) std::fprintf(stderr, "the member and the anchor found different items\n");
  return same ? 0 : 1;
}
