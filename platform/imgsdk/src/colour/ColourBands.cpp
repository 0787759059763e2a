/*
 * Spreads the rows over helper threads and the calling thread, which draw band numbers from one
 * shared counter until none are left. The calling thread also reports progress between its bands,
 * and a refusal raises a flag that each thread reads before taking its next band. All helpers are
 * joined before the result is given.
 */
#include "colour/ColourBands.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace plat::img::colour {

bool RunInBands(int rows, const std::function<void(int, int)>& work, const std::function<bool(int)>& progress) {
  if (rows <= 0) return !progress || progress(0);
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  // Several bands a core, so that cores finishing early take more.
  const int band = std::max(1, std::min(256, rows / (cores * 8)));
  // Rounded up so that the last, shorter band is counted: 1000 rows on 8 cores give bands of 15
  // rows, 67 in number, the last with 10 rows.
  const int bands = (rows + band - 1) / band;
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::atomic<bool> stop{false};
  const auto take = [&]() -> bool {
    if (stop.load(std::memory_order_relaxed)) return false;
    const int index = next.fetch_add(1, std::memory_order_relaxed);
    if (index >= bands) return false;
    const int first = index * band, end = std::min(rows, first + band);
    work(first, end);
    done.fetch_add(end - first, std::memory_order_relaxed);
    return true;
  };
  std::vector<std::thread> workers;
  const int helpers = std::min(cores, bands) - 1;
  for (int i = 0; i < helpers; ++i) {
    try {
      workers.emplace_back([&] {
        while (take()) {
        }
      });
    } catch (const std::system_error&) {
      break;  // fewer threads: the others take the bands
    }
  }
  bool stopped = false;
  while (take()) {
    if (progress && !progress(done.load(std::memory_order_relaxed))) {
      stop = true;
      stopped = true;
    }
  }
  for (std::thread& worker : workers) worker.join();
  // Reached after the joins, so all rows are done; a refusal here still makes the result false.
  if (!stopped && progress && !progress(rows)) stopped = true;
  return !stopped;
}

}  // namespace plat::img::colour
