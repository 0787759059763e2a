// The service's system messages: the uniqueness test, the since filter at
// and around a message's time, an attached event, clearing; and adding from
// many threads while others read loses none.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/VXEvent.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace {

using Message = COrvidaWebServices::SSystemMessage;

// The service gets neither a log nor an engine: its message list works without both.
TEST(ServiceMessages, UniquenessAndTheSinceFilter) {
  wstest::ProbeService service(nullptr, nullptr, COrvidaWebServices::EEnvironment{});
  service.AddSystemMessage(Message(u"db.filename", u"first", 9), true);
  service.AddSystemMessage(Message(u"db.filename", u"second", 9), true);  // the same id: kept out
  // Ids are compared with regard to case, so this one counts as new although the test for
  // uniqueness is asked for.
  service.AddSystemMessage(Message(u"DB.filename", u"other case", 9), true);
  // With false the test is skipped and a repeated id is accepted. Three of the four messages
  // remain, in the order in which they were added.
  service.AddSystemMessage(Message(u"db.filename", u"third", 1), false);
  std::vector<Message> all;
  service.GetSystemMessages(all);
  ASSERT_EQ(all.size(), 3u);
  const COleDateTime made = all[0].Time;  // whole seconds, so every message may share it
  // One second is the smallest step that is sure to lie before the message, as the times hold
  // whole seconds.
  COleDateTime before = made - COleDateTimeSpan(0, 0, 0, 1);
  COleDateTime after = made + COleDateTimeSpan(1, 0, 0, 0);
  // Neither of these two holds a usable time, yet the filter treats them differently: an invalid
  // one acts like no filter, a null one lets nothing through.
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  COleDateTime null;
  null.SetStatus(COleDateTime::null);

  struct Case {
    const char* what;
    const COleDateTime* since;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"no since", nullptr, {"first", "other case", "third"}},
      {"an invalid since", &invalid, {"first", "other case", "third"}},
      {"a second before", &before, {"first", "other case", "third"}},
      {"a null since", &null, {}},
  };
  for (const Case& c : cases) {
    // Starts with an entry that must be gone afterwards: GetSystemMessages replaces the contents
    // of the vector and does not append.
    std::vector<Message> got{Message(u"stale", u"stale", 0)};
    service.GetSystemMessages(got, c.since);
    std::vector<std::string> texts;
    for (const Message& m : got) texts.push_back(wstest::Utf8(m.Text));
    EXPECT_EQ(texts, c.texts) << c.what;
  }
  // A since equal to a message's time leaves that message out.
  for (const Message& m : all) {
    std::vector<Message> later;
    service.GetSystemMessages(later, &m.Time);
    // The filter is strict. If all messages were made within the same second, the list is empty
    // and nothing is left to compare.
    for (const Message& l : later) EXPECT_GT(l.Time, m.Time);
  }
  std::vector<Message> none;
  service.GetSystemMessages(none, &after);
  EXPECT_TRUE(none.empty());

  service.ClearSystemMessages();
  // The vector still holds the three messages from above, so it ends up empty only if the call
  // clears it even when there is nothing to return.
  service.GetSystemMessages(all);
  EXPECT_TRUE(all.empty());
}

TEST(ServiceMessages, AnAttachedEventIsCopiedAndFlagged) {
  VXEvent event(SEventID{410, 2}, 7u, 8u, u"one", u"two", nullptr, 0, 0);
  // The event is passed by pointer and compared by value below, once in the message itself and
  // once in a copy of it.
  const Message with(u"db.damage", u"damaged", Message::eAdminOnly | Message::eCritical, &event);
  EXPECT_EQ(with.Flags, 11u);
  EXPECT_TRUE(with.Event == event);
  const Message without(u"db.damage", u"damaged", Message::eWarning);
  EXPECT_EQ(without.Flags, 4u);
  // The constructor sets the time itself; no caller passes one.
  EXPECT_EQ(without.Time.GetStatus(), COleDateTime::valid);
  const Message copy = with;
  EXPECT_EQ(wstest::Utf8(copy.Id), "db.damage");
  EXPECT_EQ(wstest::Utf8(copy.Text), "damaged");
  EXPECT_EQ(copy.Time, with.Time);
  EXPECT_TRUE(copy.Event == event);
}

TEST(ServiceMessagesThreads, AddingFromEightThreadsWhileReadingLosesNone) {
  wstest::ProbeService service(nullptr, nullptr, COrvidaWebServices::EEnvironment{});
  constexpr int kThreads = 8, kEach = 200;
  std::atomic<int> writersDone{0};
  std::atomic<bool> shrank{false};
  std::thread reader([&] {
    // Nothing clears the list in this test, so each read must return at least as many messages as
    // the one before. A smaller number would mean that the reader saw an incomplete state.
    size_t seen = 0;
    while (writersDone.load() < kThreads) {
      std::vector<Message> messages;
      service.GetSystemMessages(messages);
      if (messages.size() < seen) shrank = true;
      seen = messages.size();
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      // Even numbers ask for the uniqueness test and odd ones do not, so both ways of adding run
      // at the same time.
      for (int i = 0; i < kEach; ++i) {
        CString id;
        id.Format(u"thread%d.message%d", t, i);
        // Unique ids pass the uniqueness test; the shared one is added once.
        service.AddSystemMessage(Message(id, u"text", 1), i % 2 == 0);
        // Tried 1600 times by all threads together. Testing and adding must happen as one step, or
        // two threads could both find the id missing and add it twice.
        service.AddSystemMessage(Message(u"shared.once", u"text", 1), true);
      }
      // Counted only after the thread's last message, so the reader keeps reading as long as
      // anything is being added.
      ++writersDone;
    });
  for (std::thread& w : writers) w.join();
  // The reader's loop ends by the count of finished writers, so joining it after them cannot hang.
  reader.join();
  EXPECT_FALSE(shrank);
  std::vector<Message> messages;
  service.GetSystemMessages(messages);
  // Eight threads with 200 messages each, and the shared one: 1601.
  EXPECT_EQ(messages.size(), static_cast<size_t>(kThreads * kEach + 1));
  std::set<std::string> ids;
  for (const Message& m : messages) ids.insert(wstest::Utf8(m.Id));
  // The total alone could hide one lost message behind one duplicate; equal sizes rule that out.
  EXPECT_EQ(ids.size(), messages.size());
}

}  // namespace
