// Event throughput: four threads raise distinct events on a running queue,
// two callback listeners receive them; items per second counts events from
// the first raise until both listeners have seen every one.
//
// Signals beside sleeping waits (BM_PingPongBesideSleepers): two threads hand
// the turn back and forth through two auto-reset events (SetEvent, then
// WaitForSingleObject on the other), ORVIDA_EVENT_BENCH_ROUNDS round trips
// (20,000 by default), while as many other threads as the argument (12) sleep
// in waits on events of their own, as a scan's workers do. The anchor is the
// same ping-pong with no other thread asleep, run in the same iteration.
// Counters: ratio (beside sleepers / anchor; goal: nearly 1, the sleepers
// cost nothing), anchor_ms and beside_ms (the mean of one run each).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "BenchTools.h"
#include "base/VXEventQueue.h"
#include "win32/Handle.h"
#include "win32/HandleObject.h"
#include "win32/Sync.h"

namespace {

std::atomic<long long> g_received{0};
void WINAPI Count(const VXEvent*) { g_received.fetch_add(1, std::memory_order_relaxed); }

void BM_EventThroughput(benchmark::State& state) {
  constexpr UINT kThreads = 4;
  const UINT perThread = static_cast<UINT>(state.range(0));
  VXEventQueue queue;
  VXEventQueueListenerCB a(0, 1, &Count), b(0, 2, &Count);
  queue.AddListener(&a);
  queue.AddListener(&b);
  queue.BeginInvoke();
  UINT round = 0;
  for (auto _ : state) {
    g_received = 0;
    ++round;
    std::vector<std::thread> posters;
    for (UINT t = 0; t < kThreads; ++t)
      posters.emplace_back([&queue, t, perThread, round] {
        for (UINT i = 0; i < perThread; ++i) {
          VXEvent e(SEventID{300, round}, t, i, u"C:\\Photos\\IMG_0001.JPG", nullptr, nullptr, 100, 1);
          queue.RaiseEvent(&e);
        }
      });
    for (auto& p : posters) p.join();
    const long long expected = 2LL * kThreads * perThread;
    // The worker delivers every 250 ms; flushing measures the queue, not the interval.
    while (g_received.load() < expected) queue.Flush();
  }
  queue.KillAndWait(INFINITE);
  queue.WaitForThreadEnd(INFINITE);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kThreads * perThread);
}

// Seconds of `rounds` round trips between this thread and one other.
double PingPongSeconds(int rounds) {
  HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::thread partner([&] {
    for (int i = 0; i < rounds; ++i) {
      WaitForSingleObject(ping, INFINITE);
      SetEvent(pong);
    }
  });
  const double seconds = bench_tools::WallSeconds([&] {
    for (int i = 0; i < rounds; ++i) {
      SetEvent(ping);
      WaitForSingleObject(pong, INFINITE);
    }
  });
  partner.join();
  CloseHandle(ping);
  CloseHandle(pong);
  return seconds;
}

// Threads asleep in waits on events of their own until the object goes.
class Sleepers {
 public:
  explicit Sleepers(int count) {
    const size_t before = plat::SleepingWaitCountForTesting();
    for (int i = 0; i < count; ++i) {
      events_.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
      HANDLE own = events_.back();
      threads_.emplace_back([own] { WaitForSingleObject(own, INFINITE); });
    }
    while (plat::SleepingWaitCountForTesting() < before + static_cast<size_t>(count))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Sleepers() {
    for (HANDLE e : events_) SetEvent(e);
    for (auto& t : threads_) t.join();
    for (HANDLE e : events_) CloseHandle(e);
  }
  Sleepers(const Sleepers&) = delete;
  Sleepers& operator=(const Sleepers&) = delete;

 private:
  std::vector<HANDLE> events_;
  std::vector<std::thread> threads_;
};

void BM_PingPongBesideSleepers(benchmark::State& state) {
  const int sleepers = static_cast<int>(state.range(0));
  const int rounds = bench_tools::CountFromEnv("ORVIDA_EVENT_BENCH_ROUNDS", 20000);
  double anchor = 0, beside = 0;
  for (auto _ : state) {
    anchor += PingPongSeconds(rounds);
    Sleepers asleep(sleepers);
    beside += PingPongSeconds(rounds);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["anchor_ms"] = anchor * 1e3 / runs;
  state.counters["beside_ms"] = beside * 1e3 / runs;
  state.counters["ratio"] = anchor > 0 ? beside / anchor : 0;
}

}  // namespace

BENCHMARK(BM_PingPongBesideSleepers)->Arg(12)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EventThroughput)->Arg(25000)->UseRealTime()->Unit(benchmark::kMillisecond);
