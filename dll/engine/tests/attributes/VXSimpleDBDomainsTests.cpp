// Attribute sets and attributes changed on a real database: each step's
// result and error, its event (raised once, after the commit), the tables as
// another connection reads them, the sets in memory and after reopening;
// and a reload that fails midway.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/tests/support/EngineObjectTestSupport.h"
#include "sq/RKSQLite.h"
#include "win32/TextConv.h"

namespace {

std::string SimpleDBDomainsUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// The tables as a connection of its own reads them: "set(class,desc,flags):
// attribute/stored order/type/values ..." per set by name, then the count of
// all values.
std::string SimpleDBDomainsStored(const std::u16string& path) {
  // A connection opened here, apart from the engine's own, sees committed rows, which lets a
  // caller tell whether a change was committed when this ran. The checks are EXPECT because ASSERT
  // cannot stand in a function that returns a value.
  CRKSQLite other;
  EXPECT_EQ(other.Open(path.c_str(), 1, true, true, true, 10), 0);
  std::string text;
  {
    // The inner block ends this statement and the nested ones before Close, since SQLite does not
    // fully close a connection that still has live statements.
    CRKSQLite::CStatement sets(&other);
    // A missing description reads as <null> to keep it apart from an empty one: Projects is
    // created with an empty text and is expected here as (0,<null>,5), while the loaded set shows
    // (0,,5).
    EXPECT_EQ(sets.Prepare(u"SELECT oid, name, class, ifnull(desc, '<null>'), flags FROM vxsdb_domain ORDER BY name"),
              0);
    // Execute already stands on the first row when there is one, so the loop starts with it. 100
    // is SQLITE_ROW; another result, be it the normal end or an error, ends the loop.
    for (int step = sets.Execute(); step == 100; step = sets.Step()) {
      text += SimpleDBDomainsUtf8(sets.GetString(1)) + "(" + std::to_string(sets.GetInt(2)) + "," +
              SimpleDBDomainsUtf8(sets.GetString(3)) + "," + std::to_string(sets.GetInt(4)) + "):";
      CRKSQLite::CStatement attributes(&other);
      // The count comes from a subquery, so an attribute without values still gives a row, with 0.
      // Equal stored orders are settled by name: in the last step A and D both hold 3 and come out
      // as A/3, D/3, B/7, C/20.
      EXPECT_EQ(attributes.Prepare(u"SELECT name, sort_order, dtype, (SELECT count(*) FROM vxsdb_data d WHERE "
                                   u"d.attribute_oid = a.oid) FROM vxsdb_attribute a WHERE domain_oid = ?1 ORDER BY "
                                   u"sort_order, name"),
                0);
      attributes.BindInt(1, sets.GetInt(0));
      for (int row = attributes.Execute(); row == 100; row = attributes.Step())
        text += " " + SimpleDBDomainsUtf8(attributes.GetString(0)) + "/" + std::to_string(attributes.GetInt(1)) + "/" +
                std::to_string(attributes.GetInt(2)) + "/" + std::to_string(attributes.GetInt(3));
      text += " | ";
    }
  }
  CRKSQLite::CStatement values(&other);
  // This total also counts values whose attribute is gone, which the counts per attribute cannot
  // show. Once Rate is deleted, "values 1" shows that its value went with it.
  EXPECT_EQ(values.Prepare(u"SELECT count(*) FROM vxsdb_data"), 0);
  EXPECT_EQ(values.Execute(), 100);
  text += "values " + std::to_string(values.GetInt(0));
  values.Finalize();
  other.Close();
  return text;
}

// The loaded sets: "set(class,desc,flags): attribute/position/type/default ..."
// per set, with what the look-ups by id and by "set.attribute" find.
std::string SimpleDBDomainsLoaded(VXSimpleDB& db) {
  std::string text;
  for (const auto& [name, domain] : db.Domains()) {
    text += SimpleDBDomainsUtf8(name) + "(" + std::to_string(domain.Class) + "," + SimpleDBDomainsUtf8(domain.desc) +
            "," + std::to_string(domain.flags) + "):";
    // The look-ups are checked while the text is built, so comparing the loaded sets also covers
    // the indexes by id and by name. For attributes the pointers are compared, so both look-ups
    // must give the very object in the set.
    EXPECT_EQ(db.GetDomainOid(name), domain.oid);
    for (const VXSimpleDB::AttributePtr& a : domain.attributes) {
      // sort_order here is the place in the loaded set, counted from 0, and not the stored column:
      // stored orders 3, 7 and 20 load as 0, 1 and 2.
      text += " " + SimpleDBDomainsUtf8(a->name) + "/" + std::to_string(a->sort_order) + "/" +
              std::to_string(static_cast<int>(a->dtype)) + "/" + SimpleDBDomainsUtf8(a->default_val);
      EXPECT_EQ(db.GetAttribute(a->oid), a);
      EXPECT_EQ(db.GetAttribute(name + u"." + a->name), a);
    }
    text += " | ";
  }
  return text;
}

// Every event with its texts, and the tables as another connection saw
// them at that moment.
class SimpleDBDomainsQueue : public VXEventQueue {
 public:
  struct SSeen {
    UINT group, code, data1;
    std::string text1, text2, stored;
  };
  explicit SimpleDBDomainsQueue(const std::u16string& path) : path_(path) {}
  bool RaiseEvent(VXEvent* event) override {
    // Runs inside the engine's call that raises the event. Had the change not been committed yet,
    // this read would show the old tables and differ from the text taken after the step. It comes
    // before the lock, so the lock covers just the list.
    const std::string stored = SimpleDBDomainsStored(path_);
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back({event->Major(), event->Minor(), event->Data1(), SimpleDBDomainsUtf8(event->String1()),
                     SimpleDBDomainsUtf8(event->String2()), stored});
    return true;
  }
  std::vector<SSeen> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SSeen> taken;
    taken.swap(seen_);
    return taken;
  }

 private:
  std::u16string path_;
  std::mutex mutex_;
  std::vector<SSeen> seen_;
};

// Runs statements on a connection that does not enforce foreign keys, as an
// older program might have written.
void SimpleDBDomainsWrite(const std::u16string& path, const char16_t* sql) {
  CRKSQLite other;
  ASSERT_EQ(other.Open(path.c_str(), 1, false, true, false, 5), 0);
  ASSERT_EQ(other.Execute(sql), 0) << plat::ToUtf8(sql);
  other.Close();
}

// The remaining fields keep the defaults of SAttribute. oid is left for AttributeCreate, which
// writes the new id and position back into the object it is given.
VXSimpleDB::SAttribute SimpleDBDomainsAttribute(UINT domainOid, const char16_t* name, VXSimpleDB::EDataType type) {
  VXSimpleDB::SAttribute attribute;
  attribute.domain_oid = domainOid;
  attribute.name = name;
  attribute.dtype = type;
  return attribute;
}

constexpr int kNoEvent = -1;

// The steps form one chain on one database: the expected texts of a step include what the earlier
// ones left behind, so adding, moving or removing a step can change the texts after it. Projects,
// for instance, is Jobs from the rename step to the end.
TEST(VXSimpleDBDomains, StepsOfSetsAndAttributesAsStoredSeenAndReloaded) {
  engineobjecttest::EngineDatabase fixture;
  CRKEngine5& engine = fixture.Engine();
  VXSimpleDB& db = engine.SimpleDB();
  SimpleDBDomainsQueue queue(fixture.Path());
  engine.SetEventQueue(&queue);
  ASSERT_TRUE(db.Open());
  using V = VXSimpleDB;

  // Declared outside the table because the steps capture them by reference: one step creates them,
  // which fills in their oid, and later steps update or delete them by it.
  VXSimpleDB::SAttribute name, rate;
  auto oidOf = [&](const char16_t* set) { return db.GetDomainOid(set); };
  struct Step {
    const char* what;
    const char16_t* before;  // written first, foreign keys off (may be null)
    std::function<bool()> run;
    bool ok;
    V::EError error;
    int event;  // its code, or kNoEvent
    // A function and not a number, because the ids are not known while the table is built: the
    // rename step asks for the id of Jobs, a name that exists once the step has run.
    std::function<UINT()> eventData;
    std::string eventTexts;  // "old|new" for a rename
    std::string stored;
    std::string loaded;
  };
  const auto zero = [] { return 0u; };
  // Steps that fail repeat the texts of the step before, which shows that tables and memory stayed
  // as they were. In the flags step, 2 is the bits to set and 1 the bits to clear: 5 is 4 + 1, so
  // it becomes 4 + 2 = 6. The description and rename steps expect the set's id as event data, the
  // other steps 0.
  const std::vector<Step> steps = {
      {"create a set", nullptr, [&] { return db.DomainCreate(u"Clients", 10, u"people", 0); }, true, V::ErrorNone, 100,
       zero, "", "Clients(10,people,0): | values 0", "Clients(10,people,0): | "},
      {"create the same name", nullptr, [&] { return db.DomainCreate(u"Clients", 0, nullptr, 0); }, false,
       V::ErrorDuplicate, kNoEvent, zero, "", "Clients(10,people,0): | values 0", "Clients(10,people,0): | "},
      {"create a name with a full stop", nullptr, [&] { return db.DomainCreate(u"a.b", 10, nullptr, 0); }, false,
       V::ErrorInvalid, kNoEvent, zero, "", "Clients(10,people,0): | values 0", "Clients(10,people,0): | "},
      {"create an empty name", nullptr, [&] { return db.DomainCreate(u"", 10, nullptr, 0); }, false, V::ErrorInvalid,
       kNoEvent, zero, "", "Clients(10,people,0): | values 0", "Clients(10,people,0): | "},
      {"create a second set without description", nullptr, [&] { return db.DomainCreate(u"Projects", 0, u"", 5); },
       true, V::ErrorNone, 100, zero, "", "Clients(10,people,0): | Projects(0,<null>,5): | values 0",
       "Clients(10,people,0): | Projects(0,,5): | "},
      {"create an attribute", nullptr,
       [&] {
         name = SimpleDBDomainsAttribute(oidOf(u"Clients"), u"Name", V::DataTypeString);
         // A position chosen by the caller is not kept: the first attribute of the set gets 0. The
         // default is not kept either, because AttributeHasDefault is not set, so the loaded text
         // is Name/0/10/ with nothing after it.
         name.sort_order = 40;
         name.default_val = u"dropped without its flag";
         return db.AttributeCreate(name) && name.oid != 0 && name.sort_order == 0;
       },
       true, V::ErrorNone, 200, zero, "", "Clients(10,people,0): Name/0/10/0 | Projects(0,<null>,5): | values 0",
       "Clients(10,people,0): Name/0/10/ | Projects(0,,5): | "},
      {"create a currency attribute with a default", nullptr,
       [&] {
         // Here the flag is set, so the default stays and loads as 10.000000. The position follows
         // the one in use: Name has 0, so Rate gets 1.
         rate = SimpleDBDomainsAttribute(oidOf(u"Clients"), u"Rate", V::DataTypeCurrency);
         rate.currency_unit = u"EUR";
         rate.flags = V::AttributeHasDefault;
         rate.default_val = u"10.000000";
         return db.AttributeCreate(rate) && rate.sort_order == 1;
       },
       true, V::ErrorNone, 200, zero, "",
       "Clients(10,people,0): Name/0/10/0 Rate/1/450/0 | Projects(0,<null>,5): | values 0",
       "Clients(10,people,0): Name/0/10/ Rate/1/450/10.000000 | Projects(0,,5): | "},
      {"create an attribute name twice", nullptr,
       [&] {
         V::SAttribute again = SimpleDBDomainsAttribute(oidOf(u"Clients"), u"Name", V::DataTypeInt);
         return db.AttributeCreate(again);
       },
       false, V::ErrorDuplicate, kNoEvent, zero, "",
       "Clients(10,people,0): Name/0/10/0 Rate/1/450/0 | Projects(0,<null>,5): | values 0",
       "Clients(10,people,0): Name/0/10/ Rate/1/450/10.000000 | Projects(0,,5): | "},
      {"create an attribute with a vertical line", nullptr,
       [&] {
         V::SAttribute bad = SimpleDBDomainsAttribute(oidOf(u"Clients"), u"a|b", V::DataTypeInt);
         return db.AttributeCreate(bad);
       },
       false, V::ErrorInvalid, kNoEvent, zero, "",
       "Clients(10,people,0): Name/0/10/0 Rate/1/450/0 | Projects(0,<null>,5): | values 0",
       "Clients(10,people,0): Name/0/10/ Rate/1/450/10.000000 | Projects(0,,5): | "},
      {"create an attribute of no set", nullptr,
       [&] {
         V::SAttribute lost = SimpleDBDomainsAttribute(999, u"Lost", V::DataTypeInt);
         return db.AttributeCreate(lost);
       },
       false, V::ErrorInvalid, kNoEvent, zero, "",
       "Clients(10,people,0): Name/0/10/0 Rate/1/450/0 | Projects(0,<null>,5): | values 0",
       "Clients(10,people,0): Name/0/10/ Rate/1/450/10.000000 | Projects(0,,5): | "},
      {"update an attribute", nullptr,
       [&] {
         // Since the name itself changes, the oid from the create step is what identifies the
         // attribute. The new type is ignored without an error: it stays 10 in the tables and
         // after reopening.
         name.name = u"Full name";
         name.desc = u"as written";
         name.dtype = V::DataTypeInt;  // never changed
         return db.AttributeUpdate(name);
       },
       true, V::ErrorNone, 210, zero, "",
       "Clients(10,people,0): Full name/0/10/0 Rate/1/450/0 | Projects(0,<null>,5): | values 0",
       "Clients(10,people,0): Full name/0/10/ Rate/1/450/10.000000 | Projects(0,,5): | "},
      {"update an attribute to a name of its set", nullptr,
       [&] {
         // A copy, so that rate stays as created for the delete step. Unlike a create with a name
         // in use, this ends in ErrorDatabase and not ErrorDuplicate, so the update time is
         // expected to move although tables and sets stay the same.
         V::SAttribute clash = rate;
         clash.name = u"Full name";
         return db.AttributeUpdate(clash);
       },
       false, V::ErrorDatabase, kNoEvent, zero, "",
       "Clients(10,people,0): Full name/0/10/0 Rate/1/450/0 | Projects(0,<null>,5): | values 0",
       "Clients(10,people,0): Full name/0/10/ Rate/1/450/10.000000 | Projects(0,,5): | "},
      {"change flags", nullptr, [&] { return db.DomainUpdateFlags(u"Projects", 2, 1); }, true, V::ErrorNone, 110, zero,
       "", "Clients(10,people,0): Full name/0/10/0 Rate/1/450/0 | Projects(0,<null>,6): | values 0",
       "Clients(10,people,0): Full name/0/10/ Rate/1/450/10.000000 | Projects(0,,6): | "},
      {"change a description", nullptr, [&] { return db.DomainUpdateDesc(u"Projects", u"work"); }, true,
       V::ErrorNone, 110, [&] { return oidOf(u"Projects"); }, "",
       "Clients(10,people,0): Full name/0/10/0 Rate/1/450/0 | Projects(0,work,6): | values 0",
       "Clients(10,people,0): Full name/0/10/ Rate/1/450/10.000000 | Projects(0,work,6): | "},
      {"rename to a name in use", nullptr, [&] { return db.DomainRename(u"Projects", u"Clients"); }, false,
       V::ErrorDuplicate, kNoEvent, zero, "",
       "Clients(10,people,0): Full name/0/10/0 Rate/1/450/0 | Projects(0,work,6): | values 0",
       "Clients(10,people,0): Full name/0/10/ Rate/1/450/10.000000 | Projects(0,work,6): | "},
      {"rename to a name with a vertical line", nullptr, [&] { return db.DomainRename(u"Projects", u"a|b"); }, false,
       V::ErrorInvalid, kNoEvent, zero, "",
       "Clients(10,people,0): Full name/0/10/0 Rate/1/450/0 | Projects(0,work,6): | values 0",
       "Clients(10,people,0): Full name/0/10/ Rate/1/450/10.000000 | Projects(0,work,6): | "},
      {"rename to a name with a full stop", nullptr, [&] { return db.DomainRename(u"Projects", u"Pro.jects"); },
       false, V::ErrorInvalid, kNoEvent, zero, "",
       "Clients(10,people,0): Full name/0/10/0 Rate/1/450/0 | Projects(0,work,6): | values 0",
       "Clients(10,people,0): Full name/0/10/ Rate/1/450/10.000000 | Projects(0,work,6): | "},
      {"rename", nullptr, [&] { return db.DomainRename(u"Projects", u"Jobs"); }, true, V::ErrorNone, 130,
       [&] { return oidOf(u"Jobs"); }, "Projects|Jobs",
       "Clients(10,people,0): Full name/0/10/0 Rate/1/450/0 | Jobs(0,work,6): | values 0",
       "Clients(10,people,0): Full name/0/10/ Rate/1/450/10.000000 | Jobs(0,work,6): | "},
      {"truncate keeps the attributes",
       u"INSERT INTO vxsdb_data (obj_oid, attribute_oid, inst_oid, val) SELECT 1, oid, 0, 'v' FROM vxsdb_attribute;"
       u"INSERT INTO vxsdb_data (obj_oid, attribute_oid, inst_oid, val) SELECT 2, oid, 0, 'w' FROM vxsdb_attribute",
       [&] { return db.DomainTruncate(u"Clients"); }, true, V::ErrorNone, 320, zero, "",
       "Clients(10,people,0): Full name/0/10/0 Rate/1/450/0 | Jobs(0,work,6): | values 0",
       "Clients(10,people,0): Full name/0/10/ Rate/1/450/10.000000 | Jobs(0,work,6): | "},
      {"truncate an unknown set", nullptr, [&] { return db.DomainTruncate(u"Nobody"); }, false, V::ErrorDatabase,
       kNoEvent, zero, "", "Clients(10,people,0): Full name/0/10/0 Rate/1/450/0 | Jobs(0,work,6): | values 0",
       "Clients(10,people,0): Full name/0/10/ Rate/1/450/10.000000 | Jobs(0,work,6): | "},
      {"delete an attribute with its values",
       u"INSERT INTO vxsdb_data (obj_oid, attribute_oid, inst_oid, val) SELECT 1, oid, 0, 'v' FROM vxsdb_attribute",
       [&] { return db.AttributeDelete(rate); }, true, V::ErrorNone, 220, zero, "",
       "Clients(10,people,0): Full name/0/10/1 | Jobs(0,work,6): | values 1",
       "Clients(10,people,0): Full name/0/10/ | Jobs(0,work,6): | "},
      {"delete a set with its attributes and values", nullptr, [&] { return db.DomainDelete(u"Clients"); }, true,
       V::ErrorNone, 120, zero, "", "Jobs(0,work,6): | values 0", "Jobs(0,work,6): | "},
      {"delete an unknown set", nullptr, [&] { return db.DomainDelete(u"Clients"); }, false, V::ErrorDatabase,
       kNoEvent, zero, "", "Jobs(0,work,6): | values 0", "Jobs(0,work,6): | "},
      {"stored orders with gaps count afresh; an attribute without its set is skipped",
       u"INSERT INTO vxsdb_attribute (oid, domain_oid, name, flags, sort_order, dtype) VALUES "
       u"(50, 2, 'C', 0, 20, 10), (51, 2, 'A', 0, 3, 300), (52, 2, 'B', 0, 7, 200), (53, 77, 'Orphan', 0, 0, 10)",
       [&] {
         // Loaded as 0, 1, 2; the new attribute comes after the last of those.
         if (db.Error() != V::ErrorNone || SimpleDBDomainsLoaded(db) != "Jobs(0,work,6): A/0/300/ B/1/200/ C/2/10/ | ")
           return false;
         // The inserted rows refer to Jobs by its id 2. A, B and C were loaded at 0, 1 and 2, so D
         // is stored with 3. The stored orders are then A 3, D 3, B 7, C 20, and loading counts
         // them afresh as 0 to 3, which puts D second and not last. Orphan belongs to set 77,
         // which does not exist, so it shows up in neither text.
         V::SAttribute next = SimpleDBDomainsAttribute(2, u"D", V::DataTypeBool);
         return db.AttributeCreate(next) && next.sort_order == 3;
       },
       true, V::ErrorNone, 200, zero, "", "Jobs(0,work,6): A/3/300/0 D/3/100/0 B/7/200/0 C/20/10/0 | values 0",
       "Jobs(0,work,6): A/0/300/ D/1/100/ B/2/200/ C/3/10/ | "},
  };
  ASSERT_EQ(oidOf(u"Clients"), 0u);
  // Grows by one with each step, so a LastUpdate equal to the tick can come from this step but not
  // from an earlier one.
  ULONGLONG tick = 1000;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.before) {
      SimpleDBDomainsWrite(fixture.Path(), step.before);
      // Rows written by another connection are not in the loaded sets until they are read again.
      // This comes before the old events are dropped and lastUpdate is noted, so effects of
      // opening are not taken for the step's.
      ASSERT_TRUE(db.Open());  // the sets as written
    }
    queue.Take();
    const ULONGLONG lastUpdate = db.LastUpdate();
    engine.SetTickCountForTesting(++tick);
    EXPECT_EQ(step.run(), step.ok);
    EXPECT_EQ(db.Error(), step.error);
    // A name or set refused marks no change; everything else does, failed or not.
    const bool refused = step.error == V::ErrorDuplicate || step.error == V::ErrorInvalid;
    // For example, creating Clients a second time keeps the earlier time, while renaming Rate to
    // Full name fails in the database and still sets the tick.
    EXPECT_EQ(db.LastUpdate(), refused ? lastUpdate : tick);
    const std::string stored = SimpleDBDomainsStored(fixture.Path());
    EXPECT_EQ(stored, step.stored);
    EXPECT_EQ(SimpleDBDomainsLoaded(db), step.loaded);
    const std::vector<SimpleDBDomainsQueue::SSeen> seen = queue.Take();
    if (step.event == kNoEvent) {
      EXPECT_TRUE(seen.empty());
    } else {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].group, 5700u);
      EXPECT_EQ(seen[0].code, static_cast<UINT>(step.event));
      EXPECT_EQ(seen[0].data1, step.eventData());
      EXPECT_EQ(seen[0].text1 + (seen[0].text1.empty() ? "" : "|") + seen[0].text2, step.eventTexts);
      EXPECT_EQ(seen[0].stored, stored);  // raised after the commit
    }
    // A second object loads from the tables alone, so a difference between them and the sets in
    // memory shows at the step that made it. Opening db itself again would hide such a difference.
    VXSimpleDB reopened(&engine);
    ASSERT_TRUE(reopened.Open());
    EXPECT_EQ(SimpleDBDomainsLoaded(reopened), step.loaded);
  }
}

TEST(VXSimpleDBDomains, LookUpsFindWhatIsLoaded) {
  engineobjecttest::EngineDatabase fixture;
  VXSimpleDB& db = fixture.Engine().SimpleDB();
  ASSERT_TRUE(db.Open());
  ASSERT_TRUE(db.DomainCreate(u"Books", 10, nullptr, 0));
  ASSERT_TRUE(db.DomainCreate(u"Authors", 0, nullptr, 0));
  VXSimpleDB::SAttribute author = SimpleDBDomainsAttribute(db.GetDomainOid(u"Authors"), u"Name", VXSimpleDB::DataTypeString);
  ASSERT_TRUE(db.AttributeCreate(author));
  VXSimpleDB::SAttribute by = SimpleDBDomainsAttribute(db.GetDomainOid(u"Books"), u"By", VXSimpleDB::DataTypeReference);
  by.ref_domain_oid = author.domain_oid;
  by.ref_attribute_oid = author.oid;
  ASSERT_TRUE(db.AttributeCreate(by));
  VXSimpleDB::SAttribute also = SimpleDBDomainsAttribute(by.domain_oid, u"Also", VXSimpleDB::DataTypeReference);
  also.ref_domain_oid = author.domain_oid;
  also.ref_attribute_oid = author.oid;
  ASSERT_TRUE(db.AttributeCreate(also));
  // A type other than a reference does not refer, whatever its columns say.
  VXSimpleDB::SAttribute plain = SimpleDBDomainsAttribute(by.domain_oid, u"Plain", VXSimpleDB::DataTypeInt);
  ASSERT_TRUE(db.AttributeCreate(plain));
  // The reference columns are set by an update after the create, and the check that follows makes
  // sure they are loaded. So Plain is missing from the referencing list below because of its type
  // and not because its columns are empty.
  plain.ref_domain_oid = author.domain_oid;
  plain.ref_attribute_oid = author.oid;
  ASSERT_TRUE(db.AttributeUpdate(plain));
  ASSERT_EQ(db.GetAttribute(plain.oid)->ref_attribute_oid, author.oid);

  VXSimpleDB::DomainIterator it;
  ASSERT_TRUE(db.GetDomain(CString(u"Books"), it));
  EXPECT_EQ(it->second.oid, by.domain_oid);
  ASSERT_TRUE(db.GetDomain(author.domain_oid, it));
  EXPECT_EQ(it->first, CString(u"Authors"));
  EXPECT_FALSE(db.GetDomain(CString(u"books"), it));  // case-sensitive
  EXPECT_FALSE(db.GetDomain(999u, it));
  EXPECT_EQ(db.GetDomainOid(u"Nobody"), 0u);
  EXPECT_EQ(db.GetAttribute(CString(u"Books.By"))->oid, by.oid);
  EXPECT_EQ(db.GetAttribute(CString(u"Books.by")), nullptr);
  EXPECT_EQ(db.GetAttribute(CString(u"Books")), nullptr);
  EXPECT_EQ(db.GetAttribute(999u), nullptr);

  // The 77 must not survive: the call replaces the list instead of appending to it, and it empties
  // the list when nothing refers to the attribute.
  std::vector<UINT> referencing = {77};
  EXPECT_TRUE(db.AttributeHasReference(author.oid, referencing));
  EXPECT_EQ(referencing, (std::vector<UINT>{by.oid, also.oid}));
  EXPECT_FALSE(db.AttributeHasReference(by.oid, referencing));
  EXPECT_TRUE(referencing.empty());

  // A set found stays whole while its finder is held, whatever changes later.
  ASSERT_TRUE(db.GetDomain(CString(u"Books"), it));
  // Taken before the changes, so it keeps both sets and the empty description of Authors, while a
  // fresh Domains() has one set with the new description.
  const VXSimpleDB::DomainSnapshot held = db.Domains();
  ASSERT_TRUE(db.DomainDelete(u"Books"));
  ASSERT_TRUE(db.DomainUpdateDesc(u"Authors", u"people"));
  EXPECT_EQ(it->second.attributes.size(), 3u);
  EXPECT_EQ(held.size(), 2u);
  EXPECT_EQ(held.at(CString(u"Authors")).desc, CString());
  EXPECT_EQ(db.Domains().size(), 1u);
  EXPECT_EQ(db.Domains().at(CString(u"Authors")).desc, CString(u"people"));
  EXPECT_EQ(db.GetAttribute(by.oid), nullptr);
}

// DomainCreate commits first and reloads after, and this test makes the reload fail. A view takes
// the place of the attribute table; for a row named bad it computes abs of the smallest 64-bit
// integer, which SQLite answers with an overflow error. A trigger adds such a row whenever a set
// is inserted, in the set with the lowest id and at position -1, so the query fails before it
// reaches x and y.
TEST(VXSimpleDBDomains, AFailedReloadKeepsTheSetsAndTheAttributeIndex) {
  engineobjecttest::EngineDatabase fixture;
  VXSimpleDB& db = fixture.Engine().SimpleDB();
  ASSERT_TRUE(db.Open());
  ASSERT_TRUE(db.DomainCreate(u"A", 10, nullptr, 0));
  ASSERT_TRUE(db.DomainCreate(u"B", 10, nullptr, 0));
  VXSimpleDB::SAttribute x = SimpleDBDomainsAttribute(db.GetDomainOid(u"A"), u"x", VXSimpleDB::DataTypeString);
  VXSimpleDB::SAttribute y = SimpleDBDomainsAttribute(db.GetDomainOid(u"B"), u"y", VXSimpleDB::DataTypeInt);
  ASSERT_TRUE(db.AttributeCreate(x));
  ASSERT_TRUE(db.AttributeCreate(y));
  // A new set brings a row that the attribute query cannot read (an integer
  // overflow), and it comes first in that query's order.
  SimpleDBDomainsWrite(
      fixture.Path(),
      u"ALTER TABLE vxsdb_attribute RENAME TO simpledb_attribute_rows;"
      u"CREATE VIEW vxsdb_attribute AS SELECT oid, domain_oid, name, desc, flags, sort_order, dtype, ref_domain_oid, "
      u"ref_attribute_oid, currency_unit, CASE WHEN name = 'bad' THEN abs(-9223372036854775807 - 1) ELSE default_val "
      u"END AS default_val FROM simpledb_attribute_rows;"
      u"CREATE TRIGGER simpledb_poison AFTER INSERT ON vxsdb_domain BEGIN INSERT INTO simpledb_attribute_rows "
      u"(domain_oid, name, sort_order, dtype) VALUES ((SELECT min(oid) FROM vxsdb_domain), 'bad', -1, 10); END;");
  // Loads through the view while there is no bad row yet: CASE computes abs for that name and no
  // other, so the sets load as usual and give the state to compare with.
  ASSERT_TRUE(db.Open());
  const std::string before = SimpleDBDomainsLoaded(db);
  ASSERT_EQ(before, "A(10,,0): x/0/10/ | B(10,,0): y/0/300/ | ");
  const VXSimpleDB::AttributePtr heldX = db.GetAttribute(x.oid);
  const VXSimpleDB::DomainSnapshot snapshot = db.Domains();

  // A false result does not mean that nothing was stored: the insert and its trigger are
  // committed, and the reload is what fails.
  EXPECT_FALSE(db.DomainCreate(u"C", 10, nullptr, 0));
  EXPECT_EQ(db.Error(), VXSimpleDB::ErrorDatabase);
  // Addresses are compared because a rebuilt map with equal contents would pass a comparison by
  // value. snapshot still holds the old map, so a new one cannot lie at its address.
  EXPECT_EQ(&*db.Domains(), &*snapshot);  // the very map as before
  EXPECT_EQ(db.GetAttribute(x.oid), heldX);
  // y comes after the bad row in the query, so it would be missing from an index that had been
  // cleared and was being filled during the reading.
  ASSERT_NE(db.GetAttribute(y.oid), nullptr);
  EXPECT_EQ(db.GetAttribute(y.oid)->name, CString(u"y"));
  EXPECT_EQ(db.GetAttribute(CString(u"B.y")), db.GetAttribute(y.oid));
  EXPECT_EQ(SimpleDBDomainsLoaded(db), before);
  // The set was committed; the tables still hold it.
  EXPECT_EQ(engineobjecttest::ColumnTexts(fixture.Engine().DB(), u"SELECT name FROM vxsdb_domain ORDER BY name"),
            (std::vector<std::string>{"A", "B", "C"}));
}

}  // namespace
