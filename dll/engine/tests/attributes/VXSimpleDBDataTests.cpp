// Attribute values on a real database: new value lists, writing as a table
// of steps (rows and events after each), reading against a direct select,
// paths and references, copying, deleting, the removal of a file, and the
// search by value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/tests/support/SimpleDBDataTestSupport.h"
#include "sq/RKSQLite.h"
#include "win32/TextConv.h"

namespace {

using namespace simpledbdatatest;

using SimpleDBDataRows = std::vector<std::string>;
using SimpleDBDataEvents = std::vector<std::string>;

// Writes, reads, copies and deletes attribute values through the database object, then compares
// the whole value table and the events raised with lists written out by hand. Rows are spelled
// "object/attribute/instance=text", and object 0 holds the records that reference attributes point
// to by instance number. Tests start from their own SimpleDBFixture, but within a test the steps
// build on the rows left before them. Reading the events also empties their list, so a check sees
// just what came since the last one.
std::string SimpleDBDataRow(UINT object, UINT attribute, UINT instance, const char* text) {
  return std::to_string(object) + "/" + std::to_string(attribute) + "/" + std::to_string(instance) + "=" + text;
}

// The rows as SimpleDBFixture::Rows gives them.
SimpleDBDataRows SimpleDBDataSorted(SimpleDBDataRows rows) {
  // The order is that of the text, not of the numbers: "1/10/1=x" comes before "1/2/1=x". Both
  // sides of a comparison need this same order.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The type is string even where the attribute is a number. The row checks look at ids and text, so
// the type given here does not show in them.
V::SValue SimpleDBDataValue(UINT attribute, const char16_t* text, DWORD flags = 0) {
  return V::SValue(attribute, text, flags, V::DataTypeString);
}

TEST(VXSimpleDBData, NewListsInTheSetsOrderWithAndWithoutDefaults) {
  SimpleDBFixture f;
  V& db = f.DB();
  // Works on a copy of the attribute; the new default counts for DataCreate only after
  // AttributeUpdate has taken it.
  V::SAttribute count = *db.GetAttribute(f.count);
  count.flags = V::AttributeHasDefault;
  count.default_val = u"7";
  ASSERT_TRUE(db.AttributeUpdate(count));
  std::vector<V::SValue> list{SimpleDBDataValue(1, u"x")};
  // Set 999 does not exist. The call fails and also drops the value that was in the list, so a
  // caller cannot go on with old entries.
  EXPECT_FALSE(db.DataCreate(999, list, true));
  EXPECT_TRUE(list.empty());
  ASSERT_TRUE(db.DataCreate(f.files, list, false));
  ASSERT_EQ(list.size(), 11u);
  EXPECT_EQ(list[0].attribute_oid, f.title);
  EXPECT_TRUE(list[0].IsNull());
  EXPECT_EQ(list[1].dtype, V::DataTypeBool);
  EXPECT_EQ(list[1].flags, 0u);
  // Even without defaults a bool starts as "0" and not as null, unlike the title before it and the
  // count after it.
  EXPECT_EQ(list[1].val, CString(u"0"));
  EXPECT_TRUE(list[2].IsNull());
  ASSERT_TRUE(db.DataCreate(f.files, list, true));
  EXPECT_FALSE(list[2].IsNull());
  // The same position was null in the list made without defaults; only the last argument differs.
  EXPECT_EQ(list[2].val, CString(u"7"));
  // A value that is not null keeps its text; an unknown attribute is left alone.
  V::SValue set(f.count, u"3", 0, V::DataTypeInt), unknown(999, u"", V::SValue::FlagNull, V::DataTypeInt);
  db.DataApplyDefaults(set);
  db.DataApplyDefaults(unknown);
  EXPECT_EQ(set.val, CString(u"3"));
  EXPECT_TRUE(unknown.IsNull());
}

TEST(VXSimpleDBData, WritingStepByStep) {
  SimpleDBFixture f;
  V& db = f.DB();
  const UINT t = f.title, c = f.count;
  const DWORD kNull = V::SValue::FlagNull, kUpd = V::SValue::FlagUpdated, kDel = V::SValue::FlagDeleted;
  // One write and the state expected after it. The rows are the whole table, not just what the
  // step changed, and newInstance is 0 where no new instance is made.
  struct Step {
    const char* what;
    UINT object;
    V::InstanceMap values;
    bool onlyUpdated;
    bool result;
    UINT newInstance;
    SimpleDBDataRows rows;
    SimpleDBDataEvents events;
  };
  // The steps share one database, so their order matters. The third gets instance 5 because the
  // first two left instances 1 and 4 on object 1; inserting or moving a step changes the rows and
  // numbers of those after it.
  const Step steps[] = {
      {"key 0 on an object without values makes instance 1",
       1,
       {{0, {SimpleDBDataValue(t, u"A"), SimpleDBDataValue(c, u"", kNull)}}},
       false,
       true,
       1,
       {SimpleDBDataRow(1, t, 1, "A")},
       {"310:1"}},
      {"another set's instance 4 counts for the next new one",
       1,
       {{4, {SimpleDBDataValue(f.name, u"N")}}},
       false,
       true,
       0,
       {SimpleDBDataRow(1, t, 1, "A"), SimpleDBDataRow(1, f.name, 4, "N")},
       {"310:1"}},
      {"after instances 1 and 4 the new one is 5",
       1,
       {{0, {SimpleDBDataValue(t, u"B"), SimpleDBDataValue(c, u"2")}}},
       false,
       true,
       5,
       {SimpleDBDataRow(1, t, 1, "A"), SimpleDBDataRow(1, t, 5, "B"), SimpleDBDataRow(1, c, 5, "2"),
        SimpleDBDataRow(1, f.name, 4, "N")},
       {"310:1"}},
      {"a null value removes its row, another replaces",
       1,
       {{5, {SimpleDBDataValue(t, u"C"), SimpleDBDataValue(c, u"", kNull)}}},
       false,
       true,
       0,
       {SimpleDBDataRow(1, t, 1, "A"), SimpleDBDataRow(1, t, 5, "C"), SimpleDBDataRow(1, f.name, 4, "N")},
       {"310:1"}},
      {"only updated with nothing marked: no transaction, no event",
       1,
       {{5, {SimpleDBDataValue(t, u"D")}}},
       true,
       true,
       0,
       {SimpleDBDataRow(1, t, 1, "A"), SimpleDBDataRow(1, t, 5, "C"), SimpleDBDataRow(1, f.name, 4, "N")},
       {}},
      {"only updated writes the marked value and removes the deleted one",
       1,
       {{1, {SimpleDBDataValue(t, u"E", kUpd)}},
        {4, {SimpleDBDataValue(f.name, u"N", kDel)}},
        {5, {SimpleDBDataValue(t, u"F")}}},
       true,
       true,
       0,
       {SimpleDBDataRow(1, t, 1, "E"), SimpleDBDataRow(1, t, 5, "C")},
       {"310:1"}},
      {"an empty map commits nothing and still tells",
       2,
       {},
       false,
       true,
       0,
       {SimpleDBDataRow(1, t, 1, "E"), SimpleDBDataRow(1, t, 5, "C")},
       {"310:2"}},
      {"a value of an attribute that does not exist fails and writes nothing",
       2,
       {{0, {SimpleDBDataValue(t, u"G"), SimpleDBDataValue(9999, u"bad")}}},
       false,
       false,
       0,
       {SimpleDBDataRow(1, t, 1, "E"), SimpleDBDataRow(1, t, 5, "C")},
       {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // 77 is no step's expected number, so DataSet has to write the output itself, with 0 when
    // nothing new is made and also when it fails.
    UINT instance = 77;
    EXPECT_EQ(db.DataSet(step.object, step.values, step.onlyUpdated, &instance, 0x40), step.result);
    EXPECT_EQ(db.Error(), step.result ? V::ErrorNone : V::ErrorDatabase);
    EXPECT_EQ(instance, step.newInstance);
    EXPECT_EQ(f.Rows(), SimpleDBDataSorted(step.rows));
    // Holds this step's events only: the fifth step expects none although four steps before it
    // raised one each.
    EXPECT_EQ(f.DataEvents(), step.events);
    // Checked after the failing step too, where a transaction left open would block or swallow
    // later writes.
    EXPECT_FALSE(f.Engine().DB().GetInstance()->IsInTransaction());
  }
}

TEST(VXSimpleDBData, ListFormsAreAllOrNothing) {
  SimpleDBFixture f;
  V& db = f.DB();
  // Key 0 asks for a new instance. None of the three objects has values yet, so each gets instance
  // 1.
  const V::InstanceMap values{{0, {SimpleDBDataValue(f.title, u"T")}}};
  ASSERT_TRUE(db.DataSet(std::vector<UINT>{3, 1, 2}, values, false, 0));
  EXPECT_EQ(f.Rows(), SimpleDBDataSorted(SimpleDBDataRows{SimpleDBDataRow(1, f.title, 1, "T"),
                                                          SimpleDBDataRow(2, f.title, 1, "T"),
                                                          SimpleDBDataRow(3, f.title, 1, "T")}));
  // The events follow the order of the list passed in, 3, 1, 2, and not the order of the ids.
  EXPECT_EQ(f.DataEvents(), (SimpleDBDataEvents{"310:3", "310:1", "310:2"}));

  // Object 2 fails: neither it nor object 1 before it keeps anything.
  ASSERT_EQ(f.Engine().DB().Execute(u"CREATE TEMP TRIGGER simpledb_refuse BEFORE INSERT ON vxsdb_data WHEN "
                                    u"NEW.obj_oid = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            0);
  const SimpleDBDataRows before = f.Rows();
  // Object 1 comes first and can be written, then the trigger refuses object 2. The row of object
  // 1 must go again, which needs one transaction around the whole list.
  EXPECT_FALSE(db.DataSet(std::vector<UINT>{1, 2, 3}, values, false, 0));
  EXPECT_EQ(db.Error(), V::ErrorDatabase);
  EXPECT_EQ(f.Rows(), before);
  V::ObjectMap objects{{1, values}, {2, values}};
  // The map form keeps the same promise: object 1 is written before object 2 fails and must be
  // undone.
  EXPECT_FALSE(db.DataSet(objects, false, 0));
  EXPECT_EQ(db.Error(), V::ErrorDatabase);
  EXPECT_EQ(f.Rows(), before);
  EXPECT_FALSE(f.Engine().DB().GetInstance()->IsInTransaction());
  objects.erase(2);
  // The trigger is still in place but does not fire without object 2. Object 1 gains a second
  // instance and object 4 its first, which makes the two extra rows.
  objects[4] = values;
  EXPECT_TRUE(db.DataSet(objects, false, 0));
  EXPECT_EQ(f.Rows().size(), before.size() + 2);
}

TEST(VXSimpleDBData, ReadingEqualsADirectSelect) {
  SimpleDBFixture f;
  V& db = f.DB();
  // 150 objects, each with a title and, for every third, a count in two instances.
  CSQLiteTransaction transaction(&f.Engine().DB(), false);
  // One transaction around the inserts saves a commit for each of the several hundred rows.
  ASSERT_TRUE(transaction.BeginTrans());
  for (UINT object = 1; object <= 150; ++object) {
    // The letter runs with the id: object 1 gets "tb", object 26 gets "ta".
    f.Put(object, 1, f.title, (u"t" + std::u16string(1, u'a' + object % 26)).c_str());
    if (object % 3 == 0) {
      // Instance 2 is written before instance 1, so reading in instance order cannot come from
      // insertion order alone.
      f.Put(object, 2, f.count, u"5");
      f.Put(object, 1, f.count, nullptr);
    }
    // Records belong to object 0 and use the loop number as their instance: 5, 10 and so on up to
    // 150.
    if (object % 5 == 0) f.Put(0, object, f.name, u"rec");
  }
  ASSERT_TRUE(transaction.Commit());

  // The expected map from the rows, in the same order (instance, position, name).
  auto expected = [&](const std::vector<UINT>& objects, UINT set, UINT attribute) {
    V::ObjectMap map;
    CString sql(
        u"SELECT d.obj_oid, d.inst_oid, d.attribute_oid, a.dtype, d.val FROM vxsdb_data d JOIN "
        u"vxsdb_attribute a ON a.oid = d.attribute_oid ORDER BY d.obj_oid, d.inst_oid, a.sort_order, a.name");
    CRKSQLite::CStatement s(&f.Engine().DB());
    EXPECT_EQ(s.Prepare(sql), 0);
    // 100 is SQLite's result for a row ready to read; another result ends the loop.
    for (int step = s.Execute(); step == 100; step = s.Step()) {
      const UINT object = static_cast<UINT>(s.GetInt(0));
      const V::AttributePtr a = db.GetAttribute(static_cast<UINT>(s.GetInt(2)));
      if (std::find(objects.begin(), objects.end(), object) == objects.end()) continue;
      // A set or attribute of 0 means no restriction, as in the DataGet call this is compared
      // with.
      if ((set && a->domain_oid != set) || (attribute && a->oid != attribute)) continue;
      // The maps sort by object and instance themselves; the order of the values inside an
      // instance comes from the ORDER BY through emplace_back.
      map[object][static_cast<UINT>(s.GetInt(1))].emplace_back(a->oid, s.GetString(4),
                                                               s.IsNull(4) ? V::SValue::FlagNull : 0, a->dtype);
    }
    return map;
  };
  auto text = [](const V::ObjectMap& map) {
    std::string all;
    for (const auto& [object, instances] : map) all += std::to_string(object) + ":" + MapText(instances) + ";";
    return all;
  };
  for (size_t n : {1, 99, 100, 150}) {
    std::vector<UINT> objects;
    for (UINT id = 1; id <= n; ++id) objects.push_back(id);
    // Objects 1 to 150 have no values in the clients set, as those rows sit under object 0. These
    // rounds therefore expect success with an empty map.
    for (UINT set : {0u, f.files, f.clients}) {
      for (UINT attribute : {0u, f.count}) {
        SCOPED_TRACE(std::to_string(n) + " objects, set " + std::to_string(set) + ", attribute " +
                     std::to_string(attribute));
        V::ObjectMap got;
        ASSERT_TRUE(db.DataGet(objects, got, set, attribute));
        EXPECT_EQ(text(got), text(expected(objects, set, attribute)));
        if (n == 1) {
          V::InstanceMap one;
          ASSERT_TRUE(db.DataGet(1, one, set, attribute));
          // Object 1 has a title but no count, so some rounds expect nothing for it; the index
          // operator then supplies an empty map to compare with.
          EXPECT_EQ(MapText(one), MapText(expected(objects, set, attribute)[1]));
        }
      }
    }
  }
  // A null text reads as a null value.
  V::InstanceMap third;
  ASSERT_TRUE(db.DataGet(3, third, f.files, f.count));
  EXPECT_EQ(MapText(third), "1{" + std::to_string(f.count) + ":~}2{" + std::to_string(f.count) + ":5}");
  // Object 0 reads the records of every object; an instance list narrows it.
  V::InstanceMap records;
  // 10 and 20 are records, 21 is not a multiple of 5 and has no row, so it simply drops out.
  const std::vector<UINT> some{10, 20, 21};
  ASSERT_TRUE(db.DataGet(0, records, f.clients, 0, &some));
  EXPECT_EQ(MapText(records), "10{" + std::to_string(f.name) + ":rec}20{" + std::to_string(f.name) + ":rec}");
  // No rows is true and empty.
  ASSERT_TRUE(db.DataGet(151, records, 0, 0));
  EXPECT_TRUE(records.empty());

  // A table that cannot be read is no empty result.
  ASSERT_EQ(f.Engine().DB().Execute(u"DROP TABLE vxsdb_data"), 0);
  // Puts an entry in first, so that a failed read has to empty the map and cannot leave old values
  // that look like a result.
  records[1] = {};
  EXPECT_FALSE(db.DataGet(1, records, 0, 0));
  EXPECT_EQ(db.Error(), V::ErrorDatabase);
  EXPECT_TRUE(records.empty());
  V::ObjectMap many{{1, {}}};
  EXPECT_FALSE(db.DataGet(std::vector<UINT>{1, 2}, many, f.files, 0));
  EXPECT_EQ(db.Error(), V::ErrorDatabase);
  EXPECT_TRUE(many.empty());
  V::InstanceMap found;
  EXPECT_FALSE(db.Find(u"rec", false, found, f.clients, 0));
  EXPECT_EQ(db.Error(), V::ErrorDatabase);
  // Starts at 5 because a failed count must set 0 and not leave the old number.
  __int64 count = 5;
  EXPECT_FALSE(db.DataGetInstanceCount(f.files, count));
  EXPECT_EQ(count, 0);
}

// Records 1 "Ann" (Hamburg), 2 "Bob" and files 1 and 2 referring to them
// through client and agent.
void SimpleDBDataPutRecords(SimpleDBFixture& f) {
  f.Put(0, 1, f.name, u"Ann");
  f.Put(0, 1, f.city, u"Hamburg");
  f.Put(0, 2, f.name, u"Bob");
  // A reference is stored as the record's instance number in text form: "1" leads to Ann, and the
  // agent "2" below to Bob.
  f.Put(1, 1, f.client, u"1");
  f.Put(1, 1, f.title, u"one");
  f.Put(2, 1, f.agent, u"2");
}

TEST(VXSimpleDBData, ObjectPathsAndReferences) {
  SimpleDBFixture f;
  V& db = f.DB();
  SimpleDBDataPutRecords(f);
  V::DomainInstanceMap byDomain;
  ASSERT_TRUE(db.DataGetObject(1, byDomain));
  ASSERT_EQ(byDomain.size(), 1u);
  EXPECT_EQ(MapText(byDomain[f.files]), "1{" + std::to_string(f.title) + ":one " + std::to_string(f.client) + ":Ann}");
  // The stored "1" was replaced by the record's name, and the flag tells the caller that the text
  // is no longer the stored reference.
  EXPECT_EQ(byDomain[f.files][1][1].flags, V::SValue::FlagResolved);
  // An object without values is a failure here, while DataGet returns true with an empty map for
  // the same case.
  EXPECT_FALSE(db.DataGetObject(3, byDomain));
  // Again on the same thread, with the statement kept.
  ASSERT_TRUE(db.DataGetObject(2, byDomain));
  EXPECT_EQ(MapText(byDomain[f.files]), "1{" + std::to_string(f.agent) + ":Bob}");

  V::InstanceMap out;
  // A path needs a set and an attribute that exist; the set alone or an unknown attribute is
  // refused.
  EXPECT_FALSE(db.DataGetPath(1, u"Files", out));
  EXPECT_FALSE(db.DataGetPath(1, u"Files.nothing", out));
  ASSERT_TRUE(db.DataGetPath(1, u"Files.title", out));
  EXPECT_EQ(MapText(out), "1{" + std::to_string(f.title) + ":one}");
  // Follows client "1" to record 1 and reads its city. Without the last part, as in the next call,
  // the reference itself comes back resolved to the name.
  ASSERT_TRUE(db.DataGetPath(1, u"Files.client.city", out));
  EXPECT_EQ(MapText(out), "1{" + std::to_string(f.city) + ":Hamburg}");
  ASSERT_TRUE(db.DataGetPath(1, u"Files.client", out));
  EXPECT_EQ(MapText(out), "1{" + std::to_string(f.client) + ":Ann}");
  // Title is no reference, so there is nothing to follow to "more". The path still succeeds, with
  // no values, and the caller has to look at the map.
  ASSERT_TRUE(db.DataGetPath(1, u"Files.title.more", out));
  EXPECT_TRUE(out.empty());

  // One value: resolved from the cache, which a write to the records renews.
  const V::SValue ref(f.client, u"1", 0, V::DataTypeReference);
  V::SValue resolved;
  ASSERT_TRUE(db.DataResolveReference(ref, resolved));
  EXPECT_EQ(resolved.val, CString(u"Ann"));
  EXPECT_EQ(resolved.attribute_oid, f.client);
  EXPECT_EQ(resolved.dtype, V::DataTypeString);
  EXPECT_EQ(resolved.flags, V::SValue::FlagResolved);
  // Renames record 1 through DataSet after its old name was resolved. If the cached name outlived
  // this write, the next look-up would still say Ann.
  ASSERT_TRUE(db.DataSet(0, {{1, {SimpleDBDataValue(f.name, u"Anna")}}}, false, nullptr, 0));
  ASSERT_TRUE(db.DataResolveReference(ref, resolved));
  EXPECT_EQ(resolved.val, CString(u"Anna"));
  const V::SValue missing(f.client, u"9", 0, V::DataTypeReference);
  EXPECT_FALSE(db.DataResolveReference(missing, resolved));
  // No record 9 exists; the output then carries the reference's own text, so there is still
  // something to show.
  EXPECT_EQ(resolved.val, CString(u"9"));
  EXPECT_FALSE(db.DataResolveReference(SimpleDBDataValue(f.title, u"1"), resolved));
  // With a map as output the whole record comes back under its instance number, not just the name.
  ASSERT_TRUE(db.DataResolveReference(ref, out));
  EXPECT_EQ(MapText(out), "1{" + std::to_string(f.name) + ":Anna " + std::to_string(f.city) + ":Hamburg}");

  // Referred to through the second reference attribute too.
  EXPECT_TRUE(db.DataHasReference(1, f.name));
  EXPECT_TRUE(db.DataHasReference(2, f.name));
  EXPECT_FALSE(db.DataHasReference(3, f.name));
  // One referenced record in the list is enough: nothing points to 3, but file 2 points to 2. An
  // empty list gives false.
  EXPECT_TRUE(db.DataHasReference(std::vector<UINT>{3, 2}, f.name));
  EXPECT_FALSE(db.DataHasReference(std::vector<UINT>{3, 4}, f.name));
  EXPECT_FALSE(db.DataHasReference(std::vector<UINT>{}, f.name));

  __int64 count = 0;
  ASSERT_TRUE(db.DataGetInstanceCount(f.clients, count));
  // Ann and Bob: an instance counts once however many values it has.
  EXPECT_EQ(count, 2);
  ASSERT_TRUE(db.DataGetAttributeCount(f.clients, count));
  EXPECT_EQ(count, 3);
}

TEST(VXSimpleDBData, FindByTextOrPatternAsBoundText) {
  SimpleDBFixture f;
  V& db = f.DB();
  SimpleDBDataPutRecords(f);
  f.Put(0, 3, f.name, u"O'Brien");
  f.Put(0, 3, f.city, u"Cork");
  V::InstanceMap out;
  ASSERT_TRUE(db.Find(u"O'Brien", false, out, f.clients, 0));
  // The search matched the name, yet the city comes too: with attribute 0 a hit brings the
  // record's other values.
  EXPECT_EQ(MapText(out), "3{" + std::to_string(f.city) + ":Cork " + std::to_string(f.name) + ":O'Brien}");
  // The quotes belong to the text sought. Were they read as SQL, the condition would hold for
  // every record instead of none.
  ASSERT_TRUE(db.Find(u"Ann' OR '1'='1", false, out, f.clients, f.name));
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(db.Find(u"^(Ann|Bob)$", true, out, f.clients, f.name));
  EXPECT_EQ(out.size(), 2u);
  // Hamburg is stored as a city, and the search is limited to names, so it succeeds without a hit.
  ASSERT_TRUE(db.Find(u"Hamburg", false, out, f.clients, f.name));
  EXPECT_TRUE(out.empty());
  // Set 0 finds nothing even though Ann exists; unlike in DataGet it does not stand for all sets.
  ASSERT_TRUE(db.Find(u"Ann", false, out, 0, 0));
  EXPECT_TRUE(out.empty());
  // A pattern that does not compile is an error and must not pass for a search without hits.
  EXPECT_FALSE(db.Find(u"(unclosed", true, out, f.clients, 0));
  EXPECT_EQ(db.Error(), V::ErrorDatabase);
}

TEST(VXSimpleDBData, CopyDeleteAndRemoveLeaveTheExpectedRows) {
  SimpleDBFixture f;
  V& db = f.DB();
  f.Put(1, 1, f.title, u"a");
  f.Put(1, 2, f.title, u"b");
  f.Put(1, 1, f.name, u"n");
  f.Put(2, 3, f.title, u"old");
  f.Put(2, 1, f.name, u"keep");
  // The result is dropped on purpose: the call empties the event list before the copy.
  f.DataEvents();

  // Copying one set replaces that set on the target: "old" in instance 3 goes, titles 1 and 2
  // arrive. Names belong to the other set, so "n" is not copied and "keep" stays.
  ASSERT_TRUE(db.DataCopy(1, 2, f.files, 0));
  EXPECT_EQ(f.Rows(), SimpleDBDataSorted(SimpleDBDataRows{
                          SimpleDBDataRow(1, f.title, 1, "a"), SimpleDBDataRow(1, f.title, 2, "b"),
                          SimpleDBDataRow(1, f.name, 1, "n"), SimpleDBDataRow(2, f.title, 1, "a"),
                          SimpleDBDataRow(2, f.title, 2, "b"), SimpleDBDataRow(2, f.name, 1, "keep")}));
  EXPECT_EQ(f.DataEvents(), (SimpleDBDataEvents{"320:2", "300:2"}));
  ASSERT_TRUE(db.DataCopy(1, 3, 0, 0));
  // Set 0 copies every set, so object 3 receives three rows on top of the six.
  EXPECT_EQ(f.Rows().size(), 9u);
  f.DataEvents();

  EXPECT_FALSE(db.DataDelete(3, std::vector<UINT>{}, 0));
  EXPECT_EQ(db.Error(), V::ErrorEmptyList);
  EXPECT_TRUE(f.DataEvents().empty());
  // Object 3 has a name but no count; the missing one is no failure, and the call raises one event
  // for the whole list.
  ASSERT_TRUE(db.DataDelete(3, std::vector<UINT>{f.name, f.count}, 0));
  ASSERT_TRUE(db.DataDelete(3, f.title, 2, 0));
  EXPECT_EQ(f.DataEvents(), (SimpleDBDataEvents{"320:3", "320:3"}));
  // Removes title "a" from instance 1 but leaves "keep", which has the same instance number in the
  // other set.
  ASSERT_TRUE(db.DataDeleteInstance(2, f.files, 1, 0));
  ASSERT_TRUE(db.DataDelete(1, f.clients, 0));
  EXPECT_EQ(f.Rows(), SimpleDBDataSorted(
                          SimpleDBDataRows{SimpleDBDataRow(1, f.title, 1, "a"), SimpleDBDataRow(1, f.title, 2, "b"),
                                           SimpleDBDataRow(2, f.title, 2, "b"), SimpleDBDataRow(2, f.name, 1, "keep"),
                                           SimpleDBDataRow(3, f.title, 1, "a")}));
  // Removing the file takes its values of both sets, the title "b" and the name "keep", and raises
  // a single event.
  f.Engine().SimpleDB().OnFileRemove(2);
  EXPECT_EQ(f.Rows(), SimpleDBDataSorted(SimpleDBDataRows{SimpleDBDataRow(1, f.title, 1, "a"),
                                                          SimpleDBDataRow(1, f.title, 2, "b"),
                                                          SimpleDBDataRow(3, f.title, 1, "a")}));
  EXPECT_EQ(f.DataEvents(), (SimpleDBDataEvents{"320:2", "320:1", "320:2"}));
  // Copies again, of one domain and of all, onto new files.
  ASSERT_TRUE(db.DataCopy(1, 5, f.files, 0));
  ASSERT_TRUE(db.DataCopy(3, 6, 0, 0));
  EXPECT_EQ(f.Rows(), SimpleDBDataSorted(SimpleDBDataRows{
                          SimpleDBDataRow(1, f.title, 1, "a"), SimpleDBDataRow(1, f.title, 2, "b"),
                          SimpleDBDataRow(3, f.title, 1, "a"), SimpleDBDataRow(5, f.title, 1, "a"),
                          SimpleDBDataRow(5, f.title, 2, "b"), SimpleDBDataRow(6, f.title, 1, "a")}));
  // The delete event comes before the copy event even though objects 5 and 6 had nothing to
  // delete.
  EXPECT_EQ(f.DataEvents(), (SimpleDBDataEvents{"320:5", "300:5", "320:6", "300:6"}));
  EXPECT_FALSE(f.Engine().DB().GetInstance()->IsInTransaction());
}

// A whole copy onto a target with or without values, from a source with or
// without: the target ends with the source's values and the same two events.
TEST(VXSimpleDBData, AWholeCopyGivesTheTargetTheSourcesValuesWhateverEitherHad) {
  struct Case {
    const char* name;
    bool sourceValues;
    bool targetValues;
  };
  const Case cases[] = {
      {"values onto values", true, true},
      {"values onto none", true, false},
      {"none onto values", false, true},
      {"none onto none", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimpleDBFixture f;
    V& db = f.DB();
    // Object 3 takes no part in the copy; its row must survive in all four cases.
    SimpleDBDataRows expected{SimpleDBDataRow(3, f.name, 1, "other")};
    f.Put(3, 1, f.name, u"other");
    if (c.sourceValues) {
      f.Put(1, 1, f.title, u"a");
      f.Put(1, 2, f.name, u"n");
      // Source and target end with the same rows, instance numbers included, so the copy does not
      // renumber.
      for (UINT object : {1u, 2u}) {
        expected.push_back(SimpleDBDataRow(object, f.title, 1, "a"));
        expected.push_back(SimpleDBDataRow(object, f.name, 2, "n"));
      }
    }
    if (c.targetValues) {
      f.Put(2, 1, f.title, u"old");
      // Neither this attribute nor instance 4 exists on the source, so a copy that only overwrote
      // matching rows would leave it behind.
      f.Put(2, 4, f.city, u"gone");
    }
    f.DataEvents();
    ASSERT_TRUE(db.DataCopy(1, 2, 0, 0));
    // With an empty source only object 3's row is left: copying nothing still clears the target.
    EXPECT_EQ(f.Rows(), SimpleDBDataSorted(expected));
    EXPECT_EQ(f.DataEvents(), (SimpleDBDataEvents{"320:2", "300:2"}));
    EXPECT_EQ(db.Error(), V::ErrorNone);
    EXPECT_FALSE(f.Engine().DB().GetInstance()->IsInTransaction());
  }
}

}  // namespace
