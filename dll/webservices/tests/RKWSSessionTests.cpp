// The session record and the access set it holds: a new record and a
// cleared one are empty with both times now, copies own their bit sets; the
// cache base answers true and keeps its owner and flags.
#include <gtest/gtest.h>

#include "base/VXEvent.h"
#include "webservices/caches/RKWSCacheBase.h"
#include "webservices/sessions/RKWSSession.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace {

// Each member the tests compare gets a value unlike its cleared one, so a Clear or a copy that
// misses a member fails. The five bit sets hold different bits (4, 9, 1, 2, 3), so sets mixed up
// with each other would differ.
CRKWSSession::SData SessionTestFilled() {
  CRKWSSession::SData data;
  data.UserId = u"ann";
  data.RemoteAddress = u"10.1.2.3";
  data.AppId = u"app";
  data.Access.Flags = CRKWSACL::SACLSet::eFolders | CRKWSACL::SACLSet::eFiles;
  data.Access.Folders.Set(4);
  data.Access.Files.Set(9);
  data.Access.Categories.Set(1);
  data.Access.Collections.Set(2);
  data.Access.TimelineNodes.Set(3);
  // A past date: if Clear kept it, the check against notBefore would fail.
  data.Created.SetDateTime(2020, 1, 2, 3, 4, 5);
  data.LastAccess = data.Created;
  data.Role = rkws::RoleAdmin;
  data.Rights = 3;
  return data;
}

// The caller reads notBefore ahead of making or clearing the record. LastAccess must equal Created
// exactly, so both have to carry one and the same time.
void SessionTestExpectEmpty(const CRKWSSession::SData& data, const COleDateTime& notBefore) {
  EXPECT_TRUE(data.UserId.IsEmpty() && data.RemoteAddress.IsEmpty() && data.AppId.IsEmpty());
  EXPECT_EQ(data.Access.Flags, 0u);
  for (const CBitVector* set : {&data.Access.Folders, &data.Access.Categories, &data.Access.Collections,
                                &data.Access.TimelineNodes, &data.Access.Files})
    EXPECT_EQ(set->Count(), 0u);
  EXPECT_EQ(data.Role, rkws::RoleUser);
  EXPECT_EQ(data.Rights, 0u);
  EXPECT_GE(data.Created, notBefore);
  EXPECT_EQ(data.LastAccess, data.Created);
}

TEST(SessionRecord, NewAndClearedRecordsAreEmptyAndMadeNow) {
  const COleDateTime before = COleDateTime::GetCurrentTime();
  SessionTestExpectEmpty(CRKWSSession::SData(), before);
  CRKWSSession::SData data = SessionTestFilled();
  data.Clear();
  SessionTestExpectEmpty(data, before);
  CRKWSSession session;
  SessionTestExpectEmpty(session.Data(), before);
}

TEST(SessionRecord, CopiesOwnTheirAccessSets) {
  const CRKWSSession::SData original = SessionTestFilled();
  CRKWSSession::SData copy(original);
  // One bit is set and one cleared on the copy, so sharing would show in either direction.
  copy.Access.Folders.Set(5);
  copy.Access.Files.Clear(9);
  EXPECT_TRUE(original.Access.Folders.Test(4));
  // Test(5) is asked only when the set reaches that far; a set sized for bit 4 alone may be too
  // short to hold bit 5.
  EXPECT_FALSE(original.Access.Folders.Size() > 5 && original.Access.Folders.Test(5));
  EXPECT_TRUE(original.Access.Files.Test(9));
  CRKWSSession::SData assigned;
  assigned = original;
  EXPECT_EQ(wstest::Utf8(assigned.RemoteAddress), "10.1.2.3");
  // The folder and file flags joined give 17.
  EXPECT_EQ(assigned.Access.Flags, 17u);
  EXPECT_TRUE(assigned.Access.Folders == original.Access.Folders);
  EXPECT_TRUE(assigned.Access.TimelineNodes.Test(3));
  EXPECT_EQ(assigned.Created, original.Created);
  EXPECT_EQ(assigned.Role, rkws::RoleAdmin);
  EXPECT_EQ(assigned.Rights, 3u);
  // Emptying the assigned record must leave the original's bit sets alone.
  assigned.Access.Clear();
  EXPECT_EQ(assigned.Access.Flags, 0u);
  EXPECT_EQ(assigned.Access.Categories.Count(), 0u);
  EXPECT_TRUE(original.Access.Categories.Test(1));
}

TEST(CacheBase, TheBaseAnswersTrueAndKeepsItsOwnerAndFlags) {
  wstest::ProbeService service(nullptr, nullptr, COrvidaWebServices::EEnvironment{});
  CRKWSCacheBase cache(&service, CRKWSCacheBase::eWantsEngineEvents);
  EXPECT_EQ(cache.Owner, &service);
  EXPECT_EQ(cache.Flags, 1u);
  EXPECT_TRUE(cache.Start());
  EXPECT_TRUE(cache.Stop());
  // These two calls return nothing to compare; the base has to accept them, a null argument
  // included.
  cache.OnEngineEvent(VXEvent());
  cache.AddStatistics(nullptr);
  EXPECT_EQ(CRKWSCacheBase(&service).Flags, 0u);
}

}  // namespace
