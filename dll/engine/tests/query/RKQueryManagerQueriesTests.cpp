// Stored queries on a real database: adding, updating and deleting with
// their events, equal names, the filters' records through the store, two
// threads adding at once; and the metadata filters' runs and stored forms.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryMetadata.h"
#include "engine/tests/query/QueryManagerSearchTestSupport.h"
#include "sq/VXSettingsStore.h"
#include "win32/OleDateTime.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

// Every event raised: "group/code/first number/first text/flags".
class QueryManagerQueriesEvents : public VXEventQueue {
 public:
  // Keeps the event as text and does not call the base class, so nothing is handed on to
  // listeners. The text ends with the source and the priority: "5300/2/4/ID/3/100" is group 5300,
  // code 2, number 4, the query's ID, source 3 and priority 100.
  bool RaiseEvent(VXEvent* event) override {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(std::to_string(event->Major()) + "/" + std::to_string(event->Minor()) + "/" +
                    std::to_string(event->Data1()) + "/" + plat::ToUtf8(event->String1().GetString()) + "/" +
                    std::to_string(event->SourceID()) + "/" + std::to_string(event->Priority()));
    return true;
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The move leaves the list empty, so each call returns just the events since the one before.
    // The returned vector is built before the lock is released.
    return std::move(seen_);
  }

 private:
  // Guards seen_, which both RaiseEvent and Take change.
  std::mutex mutex_;
  std::vector<std::string> seen_;
};

// Reads the set through the manager on each call and keeps the order of the stack, so comparing
// the result checks the sorting as well as the names.
std::vector<std::string> QueryManagerQueriesNames(CRKQueryManager& manager) {
  CRKQueryStack stack;
  EXPECT_TRUE(manager.GetQueries(stack));
  std::vector<std::string> names;
  for (const CRKQuery* query : stack) names.push_back(plat::ToUtf8(query->Name().GetString()));
  return names;
}

// An empty stored set, so that the default set is not made.
void QueryManagerQueriesStartEmpty(CRKQueryManager& manager) {
  CRKQueryStack none;
  EXPECT_TRUE(manager.StoreQueries(none));
}

TEST(RKQueryManagerQueries, AddUpdateAndDeleteWithTheirEvents) {
  querysearchtest::SearchDatabase db;
  QueryManagerQueriesEvents events;
  db.Engine().SetEventQueue(&events);
  CRKQueryManager& manager = db.Manager();

  QueryManagerQueriesStartEmpty(manager);
  EXPECT_TRUE(QueryManagerQueriesNames(manager).empty());

  CRKQuery query(&manager);
  query.Name() = u"Beta";
  // Taken before the add, because AddQuery gives the caller's own object a new ID. Later updates
  // and deletes must use that one.
  const CString before = query.ID();
  ASSERT_TRUE(manager.AddQuery(&query, 7));
  EXPECT_NE(query.ID(), before);
  EXPECT_EQ(query.ID().GetLength(), 36);
  // The second argument of AddQuery, here 7, comes back as the event's source.
  EXPECT_EQ(events.Take(), std::vector<std::string>{"5300/1/0/" + plat::ToUtf8(query.ID().GetString()) + "/7/100"});

  // Equal names are both kept; the set comes back in name order.
  CRKQuery same(&manager);
  same.Name() = u"Alpha";
  ASSERT_TRUE(manager.AddQuery(&same, 0));
  CRKQuery again(&manager);
  again.Name() = u"Alpha";
  ASSERT_TRUE(manager.AddQuery(&again, 0));
  EXPECT_NE(same.ID(), again.ID());
  EXPECT_EQ(QueryManagerQueriesNames(manager), (std::vector<std::string>{"Alpha", "Alpha", "Beta"}));
  // Drops the events of the two adds, so that the next check sees only what the update raises.
  events.Take();

  // An unknown ID: false, nothing stored, no event.
  CRKQuery stranger(&manager);
  // This query was never added, so its ID is not in the stored set.
  stranger.Name() = u"Gamma";
  EXPECT_FALSE(manager.UpdateQuery(&stranger, 3, CRKQueryManager::eUpdateHintAll));
  EXPECT_TRUE(events.Take().empty());
  EXPECT_EQ(QueryManagerQueriesNames(manager), (std::vector<std::string>{"Alpha", "Alpha", "Beta"}));

  query.Name() = u"Zeta";
  // The hint is passed through as a number: 4 arrives as the event's first number, and 3 as its
  // source.
  ASSERT_TRUE(manager.UpdateQuery(&query, 3, static_cast<CRKQueryManager::EUpdateHint>(4)));
  EXPECT_EQ(events.Take(), std::vector<std::string>{"5300/2/4/" + plat::ToUtf8(query.ID().GetString()) + "/3/100"});
  EXPECT_EQ(QueryManagerQueriesNames(manager), (std::vector<std::string>{"Alpha", "Alpha", "Zeta"}));

  // An unknown ID still stores the set and raises the event.
  EXPECT_TRUE(manager.DeleteQuery(u"NO-SUCH-ID", 2));
  EXPECT_EQ(events.Take(), std::vector<std::string>{"5300/3/0/NO-SUCH-ID/2/100"});
  // Two stored queries are called "Alpha". Deletion goes by ID, so only this one may go, and the
  // other is expected first in the stack below.
  ASSERT_TRUE(manager.DeleteQuery(same.ID(), 2));
  EXPECT_EQ(events.Take(), std::vector<std::string>{"5300/3/0/" + plat::ToUtf8(same.ID().GetString()) + "/2/100"});
  CRKQueryStack stack;
  ASSERT_TRUE(manager.GetQueries(stack));
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack[0]->ID(), again.ID());
  EXPECT_EQ(stack[1]->ID(), query.ID());

  manager.InvalidateCaches();
  EXPECT_EQ(events.Take(), std::vector<std::string>{"5300/5/0//0/100"});
  // The local queue is destroyed before the database object, so the engine gets the database's
  // queue back while both still exist.
  db.Engine().SetEventQueue(&db.Queue());
}

TEST(RKQueryManagerQueries, TheMetadataFiltersKeepTheirParametersThroughTheStore) {
  querysearchtest::SearchDatabase db;
  CRKQueryManager& manager = db.Manager();
  QueryManagerQueriesStartEmpty(manager);
  CRKQuery query(&manager);
  query.Name() = u"Cars";
  CRKQueryMetadata::SParams text;
  text.Op = CRKQueryBase::eOpBeginsWith;
  text.ScopeKind = CRKQueryMetadata::eScopeTags;
  text.Option = true;
  text.Groups = {4, 5};
  text.Tags = {1, 2, 3};
  // The apostrophe, double quotes and percent sign must come back unchanged from the stored form.
  text.Pattern = u"O'Neil \"100%\"";
  text.Flags = 0x601;
  query.EnableQuery(CRKQueryBase::eQueryMetadata, true);
  static_cast<CRKQueryMetadata*>(query.GetQuery(CRKQueryBase::eQueryMetadata))->SetParams(text);
  CRKQueryMDValues::SParams values;
  values.Mode = CRKQueryMDValues::eModeAll;
  values.Tag = querysearchtest::kSubject;
  values.Negate = true;
  values.Values = {SMDQueryValue(u"sun", 1), SMDQueryValue(u"sea", 2), SMDQueryValue(u"moon", 4)};
  // EnableQuery is called for the text filter only. The parameters of this one have to survive the
  // store without such a call.
  static_cast<CRKQueryMDValues*>(query.GetQuery(CRKQueryBase::eQueryMDValues3))->SetParams(values);
  ASSERT_TRUE(manager.AddQuery(&query, 0));

  CRKQueryStack stack;
  ASSERT_TRUE(manager.GetQueries(stack));
  ASSERT_EQ(stack.size(), 1u);
  const CRKQuery& loaded = *stack[0];
  EXPECT_EQ(loaded.ID(), query.ID());
  const auto* metadata = static_cast<const CRKQueryMetadata*>(loaded.GetQuery(CRKQueryBase::eQueryMetadata));
  ASSERT_NE(metadata, nullptr);
  EXPECT_TRUE(metadata->Enabled());
  EXPECT_TRUE(metadata->Params() == text);
  const auto* mdValues = static_cast<const CRKQueryMDValues*>(loaded.GetQuery(CRKQueryBase::eQueryMDValues3));
  ASSERT_NE(mdValues, nullptr);
  // One class serves several value filters, so the ID is checked to show that the parameters came
  // back in the right one.
  EXPECT_EQ(mdValues->ID(), CRKQueryBase::eQueryMDValues3);
  EXPECT_TRUE(mdValues->Params() == values);
  // A value filter that was never touched still has default parameters, so nothing spilled over
  // from the one that was set.
  EXPECT_TRUE(static_cast<const CRKQueryMDValues*>(loaded.GetQuery(CRKQueryBase::eQueryMDValues0))->Params() ==
              CRKQueryMDValues::SParams());
}

TEST(RKQueryManagerQueries, AMetadataFilterOfTheFirstVersionReadsWithFlagsZero) {
  CRKQuery query(nullptr);
  CRKQueryMetadata filter(&query);
  CRKQueryMetadata::SParams params;
  // Flags and pattern start with other values than those expected, so the zero at the end shows
  // that Load resets the flags and does not just leave them alone.
  params.Flags = 0x400;
  params.Pattern = u"old";
  filter.SetParams(params);
  CRKMemFile file(false, 4096, 4096);
  COleDateTime stamp(2020, 1, 2, 3, 4, 5);
  file << static_cast<WORD>(1) << 1500 << 1 << stamp;
  // The record is written field by field, and order and types must match what Load reads. After
  // this WORD come Op 30, ScopeKind 1 and Option true, then the groups, the tags and the pattern.
  // No flags follow the pattern.
  file << static_cast<WORD>(1) << 30 << 1 << true;
  file << std::vector<unsigned int>{8} << std::vector<unsigned int>{};
  file << CString(u"red");
  // Writing leaves the position at the end, and Load has to start at the first field.
  file.Rewind();
  filter.Load(&file);
  EXPECT_TRUE(filter.Enabled());
  EXPECT_EQ(filter.Params().Op, 30);
  EXPECT_EQ(filter.Params().ScopeKind, 1);
  EXPECT_TRUE(filter.Params().Option);
  EXPECT_EQ(filter.Params().Groups, std::vector<UINT>{8});
  EXPECT_TRUE(filter.Params().Tags.empty());
  EXPECT_EQ(filter.Params().Pattern, CString(u"red"));
  EXPECT_EQ(filter.Params().Flags, 0u);
}

TEST(RKQueryManagerQueries, TheMetadataFiltersRunThroughTheManager) {
  querysearchtest::SearchDatabase db;
  CRKQuery query(&db.Manager());
  const CBitVector scope = querysearchtest::FileSet({1, 2, 3});
  // The query gets its own scope here, which the value filters further down use.
  query.SetOriginalsAndScope(nullptr, &scope);

  auto* text = static_cast<CRKQueryMetadata*>(query.GetQuery(CRKQueryBase::eQueryMetadata));
  CRKQueryMetadata::SParams params;
  params.Pattern = u"car";
  text->SetParams(params);
  CRKQueryBase::CResultSet out;
  ASSERT_TRUE(text->Run(out, nullptr, &scope));
  CBitVector matches;
  out.GetMatches(matches);
  // In the store's language: the keyword "car" of file 2 has none.
  EXPECT_EQ(querysearchtest::FileIds(matches), (std::vector<UINT>{1, 3}));
  params.ScopeKind = CRKQueryMetadata::eScopeTags;
  params.Pattern = u"red";
  params.Tags = {querysearchtest::kTitle};
  text->SetParams(params);
  ASSERT_TRUE(text->Run(out, nullptr, &scope));
  out.GetMatches(matches);
  EXPECT_EQ(querysearchtest::FileIds(matches), (std::vector<UINT>{1, 2}));
  // A text that makes no valid statement is a failed run, not an empty result.
  params.Pattern = u"(car";
  text->SetParams(params);
  EXPECT_FALSE(text->Run(out, nullptr, &scope));

  auto* values = static_cast<CRKQueryMDValues*>(query.GetQuery(CRKQueryBase::eQueryMDValues1));
  CRKQueryMDValues::SParams valueParams;
  ASSERT_TRUE(values->Run(out, nullptr, &scope));
  // With default parameters the run succeeds but adds no entry at all, which differs from an entry
  // that matches no file.
  EXPECT_TRUE(out.Entries().empty());
  valueParams.Tag = querysearchtest::kSubject;
  valueParams.Values = {SMDQueryValue(u"sea", 1)};
  values->SetParams(valueParams);
  // The query's scope, not the files the run is given.
  const CBitVector narrow = querysearchtest::FileSet({1});
  ASSERT_TRUE(values->Run(out, nullptr, &narrow));
  out.GetMatches(matches);
  EXPECT_EQ(querysearchtest::FileIds(matches), (std::vector<UINT>{1, 3}));
  valueParams.Negate = true;
  values->SetParams(valueParams);
  ASSERT_TRUE(values->Run(out, nullptr, &narrow));
  out.GetMatches(matches);
  // Negation is taken within the query's scope: {1, 2, 3} without the matches {1, 3} leaves file
  // 2. Files outside the scope do not appear, though they lack the value too.
  EXPECT_EQ(querysearchtest::FileIds(matches), std::vector<UINT>{2});
  valueParams.Negate = false;
  // The value "sea" stays in the parameters, but this mode asks only whether the tag has a value,
  // and all three files of the scope have a comment.
  valueParams.Mode = CRKQueryMDValues::eModeNonEmpty;
  valueParams.Tag = querysearchtest::kComment;
  values->SetParams(valueParams);
  ASSERT_TRUE(values->Run(out, nullptr, &narrow));
  out.GetMatches(matches);
  EXPECT_EQ(querysearchtest::FileIds(matches), (std::vector<UINT>{1, 2, 3}));
}

// The queries are stored as one set. If two adds could both start from the same stored set, the
// later store would drop the other's query and the count would fall below 100.
TEST(RKQueryManagerQueriesThreads, TwoThreadsAddingAtOnceKeepEveryQuery) {
  querysearchtest::SearchDatabase db;
  CRKQueryManager& manager = db.Manager();
  QueryManagerQueriesStartEmpty(manager);
  auto add = [&](const char16_t* prefix) {
    for (int i = 0; i < 50; ++i) {
      CRKQuery query(&manager);
      // Two digits make name order equal number order. Without the padding "second 9" would sort
      // after "second 49" and the check of the last name would fail.
      query.Name().Format(u"%s %02d", prefix, i);
      // EXPECT and not ASSERT: a failed ASSERT would return from the lambda and skip the
      // RemoveInstance call below.
      EXPECT_TRUE(manager.AddQuery(&query, 0));
    }
    // The database instance is looked up by thread ID, so each thread must give up its own before
    // it ends.
    db.Engine().DB().RemoveInstance(GetCurrentThreadId());
  };
  std::thread first(add, u"first");
  std::thread second(add, u"second");
  first.join();
  second.join();
  // Read only after both joins, when no add can still be running.
  const std::vector<std::string> names = QueryManagerQueriesNames(manager);
  ASSERT_EQ(names.size(), 100u);
  EXPECT_EQ(names.front(), "first 00");
  EXPECT_EQ(names.back(), "second 49");
}

}  // namespace
