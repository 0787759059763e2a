// The handlers' gate: no more inside at once than it has places, waiters let
// in in the order they came, a pass left early handing its place on while its
// thread goes on, and a gate of no places letting everyone through.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "testsupport/Eventually.h"
#include "webservices/http/RKWSRequestGate.h"

namespace {

using testsupport::Eventually;

// Threads that each take a pass, note their entry, and wait for the test's
// word to leave; each starts once the one before it is queued, so their
// order of arrival is known.
class RequestGateThreads {
 public:
  explicit RequestGateThreads(CRKWSRequestGate& gate) : m_gate(gate) {}
  ~RequestGateThreads() {
    Open();
    for (std::thread& thread : m_threads) thread.join();
  }

  void StartQueued(int count) {
    for (int i = 0; i < count; ++i) {
      const size_t before = m_gate.Waiting();
      Start(static_cast<int>(m_threads.size()));
      ASSERT_TRUE(Eventually([&] { return m_gate.Waiting() == before + 1; }));
    }
  }
  void Start(int id) {
    m_threads.emplace_back([this, id] {
      CRKWSRequestGate::Pass pass(m_gate);
      const int inside = ++m_inside;
      {
        std::lock_guard lock(m_lock);
        m_order.push_back(id);
        m_mostInside = std::max(m_mostInside, inside);
      }
      std::unique_lock lock(m_lock);
      m_opened.wait(lock, [this] { return m_open; });
      --m_inside;
    });
  }
  void Open() {
    std::lock_guard lock(m_lock);
    m_open = true;
    m_opened.notify_all();
  }
  std::vector<int> Order() {
    std::lock_guard lock(m_lock);
    return m_order;
  }
  int MostInside() {
    std::lock_guard lock(m_lock);
    return m_mostInside;
  }

 private:
  CRKWSRequestGate& m_gate;
  std::vector<std::thread> m_threads;
  std::atomic<int> m_inside{0};
  std::mutex m_lock;
  std::condition_variable m_opened;
  bool m_open = false;
  std::vector<int> m_order;
  int m_mostInside = 0;
};

TEST(RequestGate, WaitersComeInInTheirTurn) {
  // One place: each notes itself before the next can come in.
  CRKWSRequestGate gate(1);
  RequestGateThreads threads(gate);
  CRKWSRequestGate::Pass pass(gate);
  threads.StartQueued(4);
  EXPECT_TRUE(threads.Order().empty());
  threads.Open();
  pass.Leave();
  ASSERT_TRUE(Eventually([&] { return threads.Order().size() == 4; }));
  EXPECT_EQ(threads.Order(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(threads.MostInside(), 1);
}

TEST(RequestGate, NoMoreComeInThanThePlaces) {
  CRKWSRequestGate gate(2);
  RequestGateThreads threads(gate);
  {
    CRKWSRequestGate::Pass first(gate);
    CRKWSRequestGate::Pass second(gate);
    threads.StartQueued(5);
  }
  ASSERT_TRUE(Eventually([&] { return threads.Order().size() == 2; }));
  EXPECT_EQ(gate.Waiting(), 3u);
  threads.Open();
  ASSERT_TRUE(Eventually([&] { return threads.Order().size() == 5; }));
  EXPECT_EQ(threads.MostInside(), 2);
  EXPECT_EQ(gate.Waiting(), 0u);
}

TEST(RequestGate, APassLeftEarlyLetsTheNextInWhileItsThreadGoesOn) {
  CRKWSRequestGate gate(1);
  RequestGateThreads threads(gate);
  CRKWSRequestGate::Pass pass(gate);
  threads.StartQueued(1);
  pass.Leave();
  ASSERT_TRUE(Eventually([&] { return threads.Order().size() == 1; }));
  // Leaving twice, or leaving and ending, gives back one place only.
  pass.Leave();
  threads.StartQueued(1);
  EXPECT_EQ(threads.Order().size(), 1u);
}

TEST(RequestGate, AGateOfNoPlacesLetsEveryoneThrough) {
  CRKWSRequestGate gate(0);
  RequestGateThreads threads(gate);
  for (int i = 0; i < 4; ++i) threads.Start(i);
  ASSERT_TRUE(Eventually([&] { return threads.Order().size() == 4; }));
  EXPECT_EQ(threads.MostInside(), 4);
  EXPECT_EQ(gate.Waiting(), 0u);
}

// Read on a thread of its own, whose processors the test chooses: the first
// one, the first twelve (or as many as there are), and all the process has.
TEST(RequestGate, AServerHasAPlaceForEveryProcessorItMayRunOnAndAtLeastEight) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> mine;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) mine.push_back(cpu);
  for (const size_t count : {size_t{1}, std::min<size_t>(12, mine.size()), mine.size()}) {
    size_t places = 0;
    std::thread([&] {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (size_t i = 0; i < count; ++i) CPU_SET(mine[i], &set);
      if (::sched_setaffinity(0, sizeof set, &set) == 0) places = CRKWSRequestGate::PlacesForProcessors();
    }).join();
    EXPECT_EQ(places, std::max<size_t>(count, 8)) << count << " processors";
  }
}

}  // namespace
