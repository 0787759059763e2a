#pragma once
// What the benchmarks that time rounds of their own share: the wall time of
// one piece of work in milliseconds, and the median of a round's figures.
#include <algorithm>
#include <chrono>
#include <vector>

namespace bench_tools {

// The middle figure (the upper one of an even count); 0 for none.
inline double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The wall time work() takes, in milliseconds.
template <typename Work>
double TimeMs(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench_tools
