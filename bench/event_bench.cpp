// Event throughput: four threads raise distinct events on a running queue,
// two callback listeners receive them; items per second counts events from
// the first raise until both listeners have seen every one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/VXEventQueue.h"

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

}  // namespace

BENCHMARK(BM_EventThroughput)->Arg(25000)->UseRealTime()->Unit(benchmark::kMillisecond);
