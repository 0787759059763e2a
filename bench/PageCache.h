#pragma once
// The cold run of a file benchmark: the kernel's page cache dropped first
// (sync, then 3 written to /proc/sys/vm/drop_caches), so that the files
// come from the disk on both sides. Only root may drop it; elsewhere the
// caller learns why not, the reason is printed once, and the cold figure is
// left out rather than reported from the cache.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace bench_cache {

constexpr const char* kDropCachesPath = "/proc/sys/vm/drop_caches";

// Empty when the page cache (clean pages, dentries and inodes) was dropped;
// otherwise why it could not be.
inline std::string DropPageCache() {
  ::sync();
  const int fd = ::open(kDropCachesPath, O_WRONLY | O_CLOEXEC);
  std::string why;
  if (fd < 0) {
    why = std::string("cannot open ") + kDropCachesPath + ": " + std::strerror(errno);
  } else {
    if (::write(fd, "3", 1) != 1) why = std::string("cannot write ") + kDropCachesPath + ": " + std::strerror(errno);
    ::close(fd);
  }
  if (!why.empty()) {
    static std::mutex lock;
    static std::set<std::string> told;
    const std::lock_guard<std::mutex> guard(lock);
    if (told.insert(why).second)
      std::fprintf(stderr, "page cache not dropped (%s): cold runs are left out\n", why.c_str());
  }
  return why;
}

// For a Google Benchmark state, inside its loop: with the timers paused,
// drops the cache and runs thenRun (say, to read a tool's own program back
// in, so that only the data comes cold), then resumes them and says true.
// Otherwise marks the benchmark skipped with the reason and says false; the
// caller leaves the loop then (the timers stay paused, as the library wants
// after a skip).
template <typename State>
bool DropPageCacheOrSkip(State& state, const std::function<bool()>& thenRun = {}) {
  state.PauseTiming();
  const std::string why = DropPageCache();
  if (!why.empty()) {
    state.SkipWithError(("page cache not dropped: " + why).c_str());
    return false;
  }
  if (thenRun && !thenRun()) {
    state.SkipWithError("the step after dropping the page cache failed");
    return false;
  }
  state.ResumeTiming();
  return true;
}

// A file benchmark registered warm (cold:0, the files as the page cache
// holds them) and cold (cold:1: it calls DropPageCacheOrSkip when its range
// is 1), one manually timed pass each; the caller adds the unit.
template <typename Benchmark>
Benchmark* WarmAndCold(Benchmark* benchmark) {
  return benchmark->ArgName("cold")->Arg(0)->Arg(1)->UseManualTime()->Iterations(1);
}

}  // namespace bench_cache
