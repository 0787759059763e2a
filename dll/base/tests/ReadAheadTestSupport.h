#pragma once
// The tree reader's read-ahead setting for one test, given back after it.
#include "base/VXFSFolder.h"

namespace readaheadtest {

class Threads {
 public:
  explicit Threads(int threads) : before_(VXFSFolder::ReadAheadThreads()) { VXFSFolder::SetReadAheadThreads(threads); }
  ~Threads() { VXFSFolder::SetReadAheadThreads(before_); }
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;

 private:
  int before_;
};

}  // namespace readaheadtest
