/*
 * Tests the event queue and its listeners: raised events wait in the queue, equal ones merge, and
 * a flush or the queue's worker thread hands the batch to the listeners in order of priority. Most
 * tests leave the worker unstarted and call Flush themselves, so delivery runs on the test's own
 * thread and needs no waiting. Listeners either store events and set a signal, call a function, or
 * post a token to a window. The callbacks get nothing but the event, so they record into a global
 * log that the fixture empties before each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/VXEventQueue.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestWindow.h"
#include "testsupport/WaitLimit.h"
#include "ui/WinUser.h"

namespace {

const SEventID kFile{300, 1};

// Code 1, second data 0 and the last argument 7 are the same for all events made here, so two of
// them are equal when group, data 1, priority and text agree. The timestamp does not count.
VXEvent Ev(UINT group, UINT data1, int priority = 100, LPCTSTR text = u"C:\\a.jpg") {
  return VXEvent(SEventID{group, 1}, data1, 0, text, nullptr, nullptr, priority, 7);
}

// The copy dies when the helper returns, so the queue has to keep an event of its own. A failed
// ASSERT leaves only this helper, not the test that called it.
void Raise(VXEventQueue& q, VXEvent e) { ASSERT_TRUE(q.RaiseEvent(&e)); }

std::vector<UINT> Data1Of(const VXEventArray& events) {
  std::vector<UINT> out;
  for (const VXEvent& e : events) out.push_back(e.Data1());
  return out;
}

// Records every event its callback is called for, with the listener's tag.
struct CallbackLog {
  std::mutex lock;
  std::vector<std::pair<int, UINT>> calls;  // tag, data 1
  void Add(int tag, const VXEvent* e) {
    std::lock_guard<std::mutex> g(lock);
    calls.emplace_back(tag, e->Data1());
  }
};
CallbackLog g_log;
void WINAPI CallbackA(const VXEvent* e) { g_log.Add(1, e); }
void WINAPI CallbackB(const VXEvent* e) { g_log.Add(2, e); }

class EventQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> g(g_log.lock);
    g_log.calls.clear();
  }
  VXEventQueue queue;  // never started unless a test starts it
};

}  // namespace

TEST_F(EventQueueTest, EqualEventsMergeKeepingPlaceAndNewestTimestamp) {
  VXEventQueueListener l(0, 0);
  ASSERT_TRUE(queue.AddListener(&l));
  // The second event equals the first apart from its time, so five raised events leave four. The
  // merged one keeps the first place and takes the later time, 40001.0.
  VXEvent first = Ev(300, 1), other = Ev(300, 2), second = Ev(300, 1);
  first.Timestamp() = 40000.0;
  second.Timestamp() = 40001.0;
  Raise(queue, first);
  Raise(queue, other);
  Raise(queue, second);
  // Differ only in a text's case: two events.
  Raise(queue, Ev(300, 3, 100, u"C:\\b.jpg"));
  Raise(queue, Ev(300, 3, 100, u"C:\\B.jpg"));
  EXPECT_EQ(queue.GetSize(), 4);
  EXPECT_TRUE(queue.Flush());
  EXPECT_EQ(queue.GetSize(), 0);

  VXEventArray got;
  ASSERT_TRUE(l.GetEvents(got));
  ASSERT_EQ(Data1Of(got), (std::vector<UINT>{1, 2, 3, 3}));
  EXPECT_EQ(got[0].Timestamp(), 40001.0);
  EXPECT_EQ(got[2].String1(), CString(u"C:\\b.jpg"));
  EXPECT_EQ(got[3].String1(), CString(u"C:\\B.jpg"));
}

TEST_F(EventQueueTest, EventEqualityTable) {
  const VXEvent base(kFile, 1, 2, u"a", u"b", nullptr, 100, 7);
  int dummy = 0;
  // Each row marked false differs from the base in a single field, so a field left out of the
  // comparison shows up by its name. The row for text 2 differs only in case.
  struct Case {
    const char* what;
    VXEvent other;
    bool equal;
  } cases[] = {
      {"same", VXEvent(kFile, 1, 2, u"a", u"b", nullptr, 100, 7), true},
      {"null text is empty", VXEvent(kFile, 1, 2, u"a", u"b", nullptr, 100, 7), true},
      {"code", VXEvent(SEventID{300, 2}, 1, 2, u"a", u"b", nullptr, 100, 7), false},
      {"group", VXEvent(SEventID{301, 1}, 1, 2, u"a", u"b", nullptr, 100, 7), false},
      {"data 2", VXEvent(kFile, 1, 3, u"a", u"b", nullptr, 100, 7), false},
      {"text 2", VXEvent(kFile, 1, 2, u"a", u"B", nullptr, 100, 7), false},
      {"pointer", VXEvent(kFile, 1, 2, u"a", u"b", &dummy, 100, 7), false},
      {"priority", VXEvent(kFile, 1, 2, u"a", u"b", nullptr, 99, 7), false},
      {"source", VXEvent(kFile, 1, 2, u"a", u"b", nullptr, 100, 8), false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(base == c.other, c.equal) << c.what;
    // Equal events must hash alike, or a lookup by hash would miss the waiting one. Unequal events
    // may share a hash, so nothing is asked of them.
    if (c.equal) {
      EXPECT_EQ(base.Hash(), c.other.Hash()) << c.what;
    }
  }
  const VXEvent empty1(kFile, 1, 2, nullptr, nullptr, nullptr, 0, 0), empty2(kFile, 1, 2, u"", u"", nullptr, 0, 0);
  EXPECT_TRUE(empty1 == empty2);

  // Signed and unsigned access read the same 64 bits: -5 is FFFFFFFFFFFFFFFB. Both halves of that
  // value are nonzero, so a Data1 of 0 shows that the wide value is not laid over it.
  VXEvent wide(kFile, static_cast<__int64>(-5), u"x", nullptr, nullptr, 100, 1);
  EXPECT_EQ(wide.DataI64(), -5);
  EXPECT_EQ(wide.DataU64(), 0xFFFFFFFFFFFFFFFBULL);
  EXPECT_EQ(wide.Data1(), 0u);
  EXPECT_FALSE(wide == VXEvent(kFile, static_cast<unsigned __int64>(5), u"x", nullptr, nullptr, 100, 1));
}

// Smaller numbers come first and negative ones are allowed: -5, 50, 100, 100 gives events 4, 2, 1,
// 3. Events 1 and 3 share a priority and keep the order in which they were raised.
TEST_F(EventQueueTest, BatchIsOrderedByPriorityStableWithinEqualOnes) {
  VXEventQueueListener l(0, 0);
  queue.AddListener(&l);
  Raise(queue, Ev(300, 1, 100));
  Raise(queue, Ev(300, 2, 50));
  Raise(queue, Ev(300, 3, 100));
  Raise(queue, Ev(300, 4, -5));
  queue.Flush();
  VXEventArray got;
  l.GetEvents(got);
  EXPECT_EQ(Data1Of(got), (std::vector<UINT>{4, 2, 1, 3}));
}

TEST_F(EventQueueTest, RegisteredGroupsFilterButEveryEventAdvancesLatestTime) {
  VXEventQueueListener filtered(0, 0), all(0, 0);
  EXPECT_TRUE(filtered.RegisterEvent(300));
  EXPECT_TRUE(filtered.RegisterEvent(400));
  // Registering a group twice is no error and does not deliver its events twice.
  EXPECT_TRUE(filtered.RegisterEvent(400));
  EXPECT_TRUE(filtered.WantEvent(400));
  EXPECT_FALSE(filtered.WantEvent(500));
  // A listener with no registered group wants every group.
  EXPECT_TRUE(all.WantEvent(500));
  queue.AddListener(&filtered);
  queue.AddListener(&all);
  const double before = filtered.GetLatestEvent();
  const double allBefore = all.GetLatestEvent();

  // Group 500 is not registered with the filtered listener, so this event can reach it only as a
  // time.
  VXEvent late = Ev(500, 9);
  late.Timestamp() = before + 10;
  Raise(queue, Ev(300, 1));
  Raise(queue, late);
  Raise(queue, Ev(400, 2));
  queue.Flush();

  VXEventArray got;
  filtered.GetEvents(got);
  EXPECT_EQ(Data1Of(got), (std::vector<UINT>{1, 2}));
  EXPECT_EQ(filtered.GetLatestEvent(), before + 10);
  all.GetEvents(got);
  EXPECT_EQ(Data1Of(got), (std::vector<UINT>{1, 9, 2}));
  // The listener that received the late event keeps its old latest time, while the one that
  // filtered it out moved on by 10.
  EXPECT_EQ(all.GetLatestEvent(), allBefore);
}

TEST_F(EventQueueTest, AddingAndRemovingListeners) {
  // The first argument is not the ID. The queue gives that on adding, so 55 and 56 end up as 1 and
  // 2.
  VXEventQueueListener a(55, 0), b(56, 0);
  EXPECT_TRUE(queue.AddListener(&a));
  // A second adding is refused; otherwise the listener would stand in the list twice and get each
  // batch twice.
  EXPECT_FALSE(queue.AddListener(&a));
  EXPECT_TRUE(queue.AddListener(&b));
  EXPECT_FALSE(queue.AddListener(nullptr));
  // The queue numbers its listeners from 1.
  EXPECT_EQ(a.ID(), 1u);
  EXPECT_EQ(b.ID(), 2u);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a == &a);
  EXPECT_TRUE(queue.RemoveListener(&a));
  EXPECT_FALSE(queue.RemoveListener(&a));
  VXEventQueueListener never(1, 0);
  EXPECT_FALSE(queue.RemoveListener(&never));

  Raise(queue, Ev(300, 1));
  queue.Flush();
  EXPECT_FALSE(a.HasEvents());
  EXPECT_TRUE(b.HasEvents());
}

TEST_F(EventQueueTest, HigherPriorityListenersReceiveFirst) {
  // The listener added last has the larger number and still receives first. Listener priorities
  // thus run opposite to event priorities, where the smaller number wins. The expected log also
  // shows that one listener gets the whole batch before the next gets any of it.
  VXEventQueueListenerCB low(0, 1, &CallbackA), high(0, 100000, &CallbackB);
  queue.AddListener(&low);
  queue.AddListener(&high);
  Raise(queue, Ev(300, 1));
  Raise(queue, Ev(300, 2));
  queue.Flush();
  std::vector<std::pair<int, UINT>> expected{{2, 1}, {2, 2}, {1, 1}, {1, 2}};
  EXPECT_EQ(g_log.calls, expected);
}

TEST_F(EventQueueTest, PeekKeepsGetTakesAndResetsTheSignal) {
  VXEventQueueListener l(0, 0);
  queue.AddListener(&l);
  // A wait of 0 returns at once and only asks for the state of the signal.
  EXPECT_EQ(WaitForSingleObject(l.EvHasEvents(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  Raise(queue, Ev(300, 1));
  queue.Flush();
  EXPECT_EQ(WaitForSingleObject(l.EvHasEvents(), 0), WAIT_OBJECT_0);

  VXEventArray got{Ev(1, 99)};  // emptied first
  ASSERT_TRUE(l.PeekEvents(got));
  EXPECT_EQ(Data1Of(got), std::vector<UINT>{1});
  EXPECT_TRUE(l.HasEvents());
  ASSERT_TRUE(l.GetEvents(got));
  EXPECT_EQ(Data1Of(got), std::vector<UINT>{1});
  EXPECT_FALSE(l.HasEvents());
  EXPECT_EQ(WaitForSingleObject(l.EvHasEvents(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // With nothing pending the output array is still emptied, so events from an earlier call cannot
  // be taken for new ones.
  l.GetEvents(got);
  EXPECT_TRUE(got.empty());
}

TEST_F(EventQueueTest, CallbackListenerHandsEachEventOverOnce) {
  VXEventQueueListenerCB cb(0, 0, &CallbackA);
  queue.AddListener(&cb);
  Raise(queue, Ev(300, 1));
  queue.Flush();
  // The first event has left the listener with its callback, so the second flush hands over only
  // this one.
  Raise(queue, Ev(300, 2));
  queue.Flush();
  std::vector<std::pair<int, UINT>> expected{{1, 1}, {1, 2}};
  EXPECT_EQ(g_log.calls, expected);
  EXPECT_FALSE(cb.HasEvents());
}

TEST_F(EventQueueTest, PausedQueueAccumulatesAndFlushStillDelivers) {
  VXEventQueueListener l(0, 0);
  queue.AddListener(&l);
  queue.Pause(true);
  EXPECT_TRUE(queue.Paused());
  Raise(queue, Ev(300, 1));
  Raise(queue, Ev(300, 2));
  EXPECT_EQ(queue.GetSize(), 2);
  // Pausing does not hold back an explicit flush, so a caller can still force delivery.
  queue.Flush();
  EXPECT_EQ(queue.GetSize(), 0);
  VXEventArray got;
  l.GetEvents(got);
  EXPECT_EQ(got.size(), 2u);
  // The first Clear meets an empty queue and changes nothing; the second drops a waiting event
  // without delivering it.
  queue.Clear();
  Raise(queue, Ev(300, 3));
  queue.Clear();
  EXPECT_EQ(queue.GetSize(), 0);
}

namespace {

// Counts how often the queue tells the listener that it was removed. The counter is atomic because
// a queue with a running worker may make that call on another thread.
class CountingListener : public VXEventQueueListener {
 public:
  CountingListener() : VXEventQueueListener(0, 0) {}
  void OnRemove() override { ++removed; }
  std::atomic<int> removed{0};
};

}  // namespace

TEST_F(EventQueueTest, StoppingDeliversUnlessPausedAndTellsListeners) {
  for (bool paused : {false, true}) {
    VXEventQueue q;
    CountingListener l;
    q.AddListener(&l);
    ASSERT_NE(q.BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL), nullptr);
    // Set before the event is raised, so that the worker cannot deliver it ahead of the pause.
    q.Pause(paused);
    Raise(q, Ev(300, 1));
    ASSERT_TRUE(q.KillAndWait(INFINITE));
    ASSERT_TRUE(q.WaitForThreadEnd(INFINITE));
    // Without a pause, stopping still delivers the waiting event and leaves 0 in the queue; with
    // one, the event stays there undelivered. The listener is told of its removal once in both
    // cases.
    EXPECT_EQ(l.HasEvents(), !paused) << paused;
    EXPECT_EQ(q.GetSize(), paused ? 1 : 0) << paused;
    EXPECT_EQ(l.removed.load(), 1) << paused;
  }
}

TEST_F(EventQueueTest, WorkerDeliversWithoutFlush) {
  VXEventQueueListener l(0, 0);
  queue.AddListener(&l);
  ASSERT_NE(queue.BeginInvoke(), nullptr);
  Raise(queue, Ev(300, 1));
  // The wait ends as soon as the signal is set; the limit only keeps a hanging worker from
  // blocking the test run.
  EXPECT_EQ(WaitForSingleObject(l.EvHasEvents(), testsupport::kHangMilliseconds),
            WAIT_OBJECT_0);
  EXPECT_TRUE(queue.KillAndWait(INFINITE));
  queue.WaitForThreadEnd(INFINITE);
}

TEST_F(EventQueueTest, DelegatesRaiseAndFlushThroughTheirQueue) {
  struct Worker : VXDelegate {
    DWORD Invoke() override { return 0; }
  } w;
  VXEventQueueListener l(0, 0);
  queue.AddListener(&l);
  // The delegate has no queue of its own, so it must be given one before it can raise or flush.
  // Invoke is there because the class needs it and is not run here.
  w.SetEventQueue(&queue);
  VXEvent e = Ev(300, 5);
  EXPECT_TRUE(w.RaiseEvent(&e));
  EXPECT_TRUE(w.FlushEvents());
  VXEventArray got;
  l.GetEvents(got);
  EXPECT_EQ(Data1Of(got), std::vector<UINT>{5});
}

TEST_F(EventQueueTest, MergingStaysRightAfterCallersChangeTheWaitingEvents) {
  Raise(queue, Ev(300, 1));
  Raise(queue, Ev(300, 2));
  {
    // Anyone who touches the waiting events directly has to hold this lock, as a running worker
    // could be taking them out at the same time.
    VXCriticalSectionLock lock(&queue.CSEvents());
    // Changing an event in place also changes its hash, so a lookup remembered from its raising
    // would be out of date. The queue goes from 1, 2 to 9, 2; then 9 and 2 merge and 1 is added as
    // new, which leaves 9, 2, 1.
    queue.Events()[0].Data1() = 9;  // as the file system merges its own events
  }
  Raise(queue, Ev(300, 9));  // equal to the changed one
  Raise(queue, Ev(300, 1));  // no longer waiting
  Raise(queue, Ev(300, 2));
  EXPECT_EQ(queue.GetSize(), 3);
  VXEventQueueListener l(0, 0);
  queue.AddListener(&l);
  queue.Flush();
  VXEventArray got;
  l.GetEvents(got);
  EXPECT_EQ(Data1Of(got), (std::vector<UINT>{9, 2, 1}));
}

namespace {

// Priority 50 puts it between the two ordinary listeners of the test, so one is served before the
// exception and one after it.
class ThrowingListener : public VXEventQueueListener {
 public:
  ThrowingListener() : VXEventQueueListener(0, 50) {}

 protected:
  bool PostEvents(const VXEventArray&) override { throw std::runtime_error("listener failure"); }
};

}  // namespace

TEST_F(EventQueueTest, AFailingListenerNeitherStopsNorRepeatsTheBatch) {
  VXEventQueueListener before(0, 100), after(0, 0);
  ThrowingListener bad;
  queue.AddListener(&before);
  queue.AddListener(&bad);
  queue.AddListener(&after);
  Raise(queue, Ev(300, 1));
  queue.Flush();
  // A second flush finds nothing to repeat: had the failure kept the batch waiting, the listeners
  // would hold event 1 twice.
  queue.Flush();
  EXPECT_EQ(queue.GetSize(), 0);
  for (VXEventQueueListener* l : {&before, &after}) {
    VXEventArray got;
    l->GetEvents(got);
    EXPECT_EQ(Data1Of(got), std::vector<UINT>{1});
  }
}

namespace {

// Listeners changed from inside a callback, on the dispatching thread.
VXEventQueue* g_queue = nullptr;
// These point to locals of the one test that uses ChangingCallback and must be set before its
// first flush.
VXEventQueueListener* g_victim = nullptr;
VXEventQueueListener* g_newcomer = nullptr;
// On its second run the victim is already gone and the newcomer already in the list. Both calls
// then return false and change nothing.
void WINAPI ChangingCallback(const VXEvent* e) {
  g_log.Add(1, e);
  g_queue->RemoveListener(g_victim);
  g_queue->AddListener(g_newcomer);
  VXEvent follow = Ev(300, e->Data1() + 100);
  // Only events below 100 raise a follower: 1 raises 101, and 101 raises none, which ends the
  // chain.
  if (e->Data1() < 100) g_queue->RaiseEvent(&follow);
}

}  // namespace

TEST_F(EventQueueTest, CallbacksMayRaiseAndChangeListenersDuringDelivery) {
  VXEventQueueListenerCB changer(0, 10, &ChangingCallback);
  CountingListener victim;  // later in the list than the changer
  VXEventQueueListener newcomer(0, 0);
  g_queue = &queue;
  g_victim = &victim;
  g_newcomer = &newcomer;
  queue.AddListener(&changer);
  queue.AddListener(&victim);
  Raise(queue, Ev(300, 1));
  queue.Flush();
  // The victim was removed before its turn came, so it must not get the batch that was already
  // under way.
  EXPECT_FALSE(victim.HasEvents());
  EXPECT_EQ(victim.removed.load(), 1);
  // The newcomer joined after the batch's snapshot; the raised follower waits.
  EXPECT_FALSE(newcomer.HasEvents());
  EXPECT_EQ(queue.GetSize(), 1);
  // Event 101 now goes to the changer and also to the newcomer, which is in the list when this
  // batch starts.
  queue.Flush();
  VXEventArray got;
  newcomer.GetEvents(got);
  EXPECT_EQ(Data1Of(got), std::vector<UINT>{101});
  std::vector<std::pair<int, UINT>> expected{{1, 1}, {1, 101}};
  EXPECT_EQ(g_log.calls, expected);
}

namespace {

// Owns a message-only window, which can receive posted messages but is not shown. Windows ties a
// window and its messages to the thread that made it, so this object has to be made, read and
// destroyed on one thread.
class ListenerWindow {
 public:
  ListenerWindow() {
    m_hWnd = testsupport::MakeTestWindow(0, 0, 0, 0, HWND_MESSAGE);
    EXPECT_NE(m_hWnd, nullptr);
  }
  ~ListenerWindow() { DestroyWindow(m_hWnd); }
  HWND hwnd() const { return m_hWnd; }
  // The lParams of the queue's messages waiting for the window, taken out.
  std::vector<LPARAM> TakeMessages() const {
    std::vector<LPARAM> out;
    MSG msg;
    const UINT m = VXEventQueueListenerWnd::VXEVENT_QUEUE_MESSAGE;
    // Using the same number as both lower and upper bound picks out the queue's messages alone.
    // PeekMessage does not wait, so the loop ends when none is left.
    while (PeekMessageW(&msg, m_hWnd, m, m, PM_REMOVE)) {
      EXPECT_EQ(msg.wParam, 0u);
      out.push_back(msg.lParam);
    }
    return out;
  }

 private:
  HWND m_hWnd;
};

}  // namespace

TEST_F(EventQueueTest, WindowListenerPostsItsTokenForEveryBatch) {
  EXPECT_NE(VXEventQueueListenerWnd::VXEVENT_QUEUE_MESSAGE, 0u);
  // Windows gives the same number for the same text throughout a session, so this text is what a
  // receiver must agree on with the listener.
  EXPECT_EQ(VXEventQueueListenerWnd::VXEVENT_QUEUE_MESSAGE, RegisterWindowMessageW(u"vxVXEventQueueListenerWndMsg"));
  ListenerWindow wnd;
  // Made on the heap because the test deletes it before asking for its events by token.
  auto* l = new VXEventQueueListenerWnd(100, 1, wnd.hwnd());
  queue.AddListener(l);
  Raise(queue, Ev(300, 1));
  queue.Flush();
  Raise(queue, Ev(300, 2));
  queue.Flush();
  // One message per batch, also while the first is still unread.
  const std::vector<LPARAM> posted = wnd.TakeMessages();
  ASSERT_EQ(posted, (std::vector<LPARAM>{l->Token(), l->Token()}));
  VXEventArray got;
  // The first message read takes the events of both batches. The second still finds its listener
  // and succeeds, but with an empty result, so a receiver must be ready for that.
  ASSERT_TRUE(VXEventQueueListenerWnd::GetMessageEvents(posted[0], got));
  EXPECT_EQ(Data1Of(got), (std::vector<UINT>{1, 2}));
  EXPECT_TRUE(VXEventQueueListenerWnd::GetMessageEvents(posted[1], got));
  EXPECT_TRUE(got.empty());

  // A message read after its listener is gone finds nothing.
  Raise(queue, Ev(300, 3));
  queue.Flush();
  queue.RemoveListener(l);
  // The token outlives the listener. A window passes on this value and not a pointer, so a late
  // message fails the lookup and does not touch a deleted object.
  const LPARAM token = l->Token();
  delete l;
  EXPECT_FALSE(VXEventQueueListenerWnd::GetMessageEvents(token, got));
  EXPECT_TRUE(got.empty());
}

TEST_F(EventQueueTest, RemovingAWindowListenerDropsOnlyItsOwnMessages) {
  ListenerWindow wnd;
  // Both listeners post the same message number to the same window, so only the token tells their
  // messages apart when one of them is removed.
  VXEventQueueListenerWnd a(1, 0, wnd.hwnd()), b(2, 0, wnd.hwnd());
  queue.AddListener(&a);
  queue.AddListener(&b);
  Raise(queue, Ev(300, 1));
  queue.Flush();
  queue.RemoveListener(&a);
  EXPECT_EQ(wnd.TakeMessages(), std::vector<LPARAM>{b.Token()});
  // Its events stay pending; a gone window is posted nothing.
  EXPECT_TRUE(a.HasEvents());
  // Without a window the listener still stores its events; only the message is left out.
  b.SetWindow(nullptr);
  Raise(queue, Ev(300, 2));
  queue.Flush();
  EXPECT_TRUE(wnd.TakeMessages().empty());
  EXPECT_TRUE(b.HasEvents());
  queue.RemoveListener(&b);
}

// Several threads raise while listeners come and go; every event reaches the
// permanent listener exactly once, and no transient listener sees one twice.
TEST(EventQueueStress, EveryEventIsAccountedFor) {
  // 100000 events in all, each with its own counter.
  constexpr UINT kThreads = 4, kPerThread = 25000;
  VXEventQueue q;
  VXEventQueueListener permanent(0, 0);
  q.AddListener(&permanent);
  ASSERT_NE(q.BeginInvoke(), nullptr);

  std::vector<std::atomic<int>> seen(kThreads * kPerThread);
  std::atomic<bool> done{false};
  // The counts are shared between threads and therefore atomic; the local marks belong to the
  // churn thread alone. A caller passes one of the two and null for the other.
  auto drain = [&](VXEventQueueListener& l, std::vector<std::atomic<int>>* counts, std::vector<char>* local) {
    VXEventArray got;
    l.GetEvents(got);
    for (const VXEvent& e : got) {
      // Gives each event its own index from the poster's number and its running number: poster 2,
      // event 7 is 2 * 25000 + 7 = 50007.
      const size_t i = static_cast<size_t>(e.Data1()) * kPerThread + e.Data2();
      if (counts) ++(*counts)[i];
      if (local) {
        EXPECT_EQ((*local)[i], 0) << "twice at " << i;
        (*local)[i] = 1;
      }
    }
  };
  std::thread receiver([&] {
    while (!done) {
      // The limit of 20 ms makes the loop look at the end flag even when no more events come.
      WaitForSingleObject(permanent.EvHasEvents(), 20);
      drain(permanent, &seen, nullptr);
    }
  });
  std::thread churn([&] {
    // The marks outlive the single listeners, so an event delivered to two of them in turn is also
    // reported as a repeat.
    std::vector<char> local(kThreads * kPerThread);
    while (!done) {
      VXEventQueueListener transient(0, 5);
      q.AddListener(&transient);
      std::this_thread::yield();
      // Flushing here competes with the worker for the same waiting events, which is where a loss
      // or a double delivery would show.
      q.Flush();
      // Taken off before it is drained, so that no further batch can arrive afterwards and go
      // unchecked.
      q.RemoveListener(&transient);
      drain(transient, nullptr, &local);
    }
  });
  std::vector<std::thread> posters;
  for (UINT t = 0; t < kThreads; ++t)
    posters.emplace_back([&q, t] {
      for (UINT i = 0; i < kPerThread; ++i) {
        // Poster and running number make each event unique, so merging cannot swallow any. The
        // priority cycles through 0, 1 and 2 to keep the sorting busy.
        VXEvent e(kFile, t, i, u"C:\\x", nullptr, nullptr, static_cast<int>(i % 3), 1);
        q.RaiseEvent(&e);
      }
    });
  for (auto& p : posters) p.join();
  // Stopped only after the posters have finished, so the last delivery takes in everything they
  // raised. The end flag comes after that, which keeps listeners coming and going while the queue
  // shuts down.
  ASSERT_TRUE(q.KillAndWait(INFINITE));
  q.WaitForThreadEnd(INFINITE);
  done = true;
  churn.join();
  receiver.join();
  // Picks up events that arrived after the receiver's last round; without it they would be counted
  // as missing.
  drain(permanent, &seen, nullptr);

  size_t missing = 0, doubled = 0;
  for (auto& s : seen) {
    if (s == 0) ++missing;
    if (s > 1) ++doubled;
  }
  EXPECT_EQ(missing, 0u);
  EXPECT_EQ(doubled, 0u);
  EXPECT_EQ(q.GetSize(), 0);
}
