// Sets and attributes looked up on four threads while another creates,
// renames, changes and deletes them: every answer is one that existed, and
// a snapshot held stays as it was taken.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/tests/support/EngineObjectTestSupport.h"
#include "testsupport/Eventually.h"
#include "win32/TextConv.h"

namespace {

constexpr int kSimpleDBThreadsRounds = 25;

// "S<n>" while a set is new, "R<n>" once renamed; the one attribute is "a".
bool SimpleDBThreadsKnownName(const CString& name) {
  const std::string text = plat::ToUtf8(name.GetString());
  if (text.size() < 2 || (text[0] != 'S' && text[0] != 'R')) return false;
  for (size_t i = 1; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return std::stoi(text.substr(1)) < kSimpleDBThreadsRounds;
}

CString SimpleDBThreadsName(char first, int n) {
  CString name;
  name.Format(u"%c%d", first, n);
  return name;
}

// The whole snapshot as text, to see that it does not change while held.
std::string SimpleDBThreadsShow(const VXSimpleDB::DomainSnapshot& domains) {
  std::string text;
  for (const auto& [name, domain] : domains) {
    text += plat::ToUtf8(name.GetString()) + "/" + std::to_string(domain.oid) + "/" +
            plat::ToUtf8(domain.desc.GetString()) + ":";
    for (const VXSimpleDB::AttributePtr& a : domain.attributes)
      text += plat::ToUtf8(a->name.GetString()) + std::to_string(a->oid) + ",";
  }
  return text;
}

TEST(VXSimpleDBThreads, LookUpsAndSnapshotsWhileSetsChange) {
  engineobjecttest::EngineDatabase fixture;
  VXSimpleDB& db = fixture.Engine().SimpleDB();
  ASSERT_TRUE(db.Open());

  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<int> found{0};
  // Each reader's rounds so far: the readers go on until each has read the
  // final sets, so that what they find does not depend on how soon they ran.
  std::atomic<int> rounds[4] = {0, 0, 0, 0};
  auto reader = [&](int seed) {
    int n = seed;
    while (!stop.load()) {
      n = (n * 7 + 3) % kSimpleDBThreadsRounds;
      const VXSimpleDB::DomainSnapshot held = db.Domains();
      const std::string shown = SimpleDBThreadsShow(held);
      for (const auto& [name, domain] : held) {
        if (name != domain.name || !SimpleDBThreadsKnownName(name)) ++wrong;
        for (const VXSimpleDB::AttributePtr& a : domain.attributes)
          if (a->name != u"a" || a->domain_oid != domain.oid) ++wrong;
      }
      for (char first : {'S', 'R'}) {
        const CString name = SimpleDBThreadsName(first, n);
        VXSimpleDB::DomainIterator it;
        if (db.GetDomain(name, it)) {
          ++found;
          if (it->first != name || it->second.name != name) ++wrong;
          VXSimpleDB::DomainIterator byId;
          if (db.GetDomain(it->second.oid, byId) && byId->second.oid != it->second.oid) ++wrong;
        }
        const UINT oid = db.GetDomainOid(name);
        if (oid > static_cast<UINT>(kSimpleDBThreadsRounds)) ++wrong;
        if (const VXSimpleDB::AttributePtr a = db.GetAttribute(name + u".a")) {
          ++found;
          if (a->name != u"a") ++wrong;
        }
      }
      for (UINT id = 1; id <= static_cast<UINT>(kSimpleDBThreadsRounds); ++id) {
        if (const VXSimpleDB::AttributePtr a = db.GetAttribute(id)) {
          if (a->name != u"a" || a->oid != id) ++wrong;
        }
      }
      std::vector<UINT> referencing;
      if (db.AttributeHasReference(1, referencing)) ++wrong;
      // What was taken is still what it was.
      if (SimpleDBThreadsShow(held) != shown) ++wrong;
      ++rounds[seed];
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) readers.emplace_back(reader, i);

  for (int n = 0; n < kSimpleDBThreadsRounds; ++n) {
    const CString created = SimpleDBThreadsName('S', n);
    const CString renamed = SimpleDBThreadsName('R', n);
    EXPECT_TRUE(db.DomainCreate(created, 10, nullptr, 0));
    VXSimpleDB::SAttribute a;
    a.domain_oid = db.GetDomainOid(created);
    a.name = u"a";
    EXPECT_TRUE(db.AttributeCreate(a));
    EXPECT_TRUE(db.DomainUpdateDesc(created, u"d"));
    EXPECT_TRUE(db.DomainRename(created, renamed));
    EXPECT_TRUE(db.DomainUpdateFlags(renamed, 1, 0));
    // Every other set stays, so that readers find some.
    if (n % 2 == 0) EXPECT_TRUE(db.DomainDelete(renamed));
  }
  // Three more rounds each: two of them begin after the last change, and two
  // rounds in a row look up a set that stays.
  for (std::atomic<int>& done : rounds) {
    const int before = done.load();
    EXPECT_TRUE(testsupport::Eventually([&] { return done.load() >= before + 3; }));
  }
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(found.load(), 0);
  EXPECT_EQ(db.Domains().size(), static_cast<size_t>(kSimpleDBThreadsRounds / 2));
}

}  // namespace
