// The pools the report control's items and records come from
// (ui/XTPReportControl.h): blocks of a few sizes carved from large slabs,
// handed out and taken back through one free list a size, under one lock.
// A report fills with hundreds of thousands of small objects; the pools make
// each a few instructions instead of a trip through the general allocator,
// and keep them close together. Freed blocks stay in their pool for the
// next ones; the slabs live as long as the process. Under AddressSanitizer
// a block is poisoned while it is free, so a use after its object's end is
// still caught until the block is handed out again.
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

#include "ui/XTPReportControl.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define REPORT_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define REPORT_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define REPORT_POOL_POISON(p, n) ((void)(p), (void)(n))
#define REPORT_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t kReportPoolGrain = 16;
constexpr size_t kReportPoolLargest = 512;
constexpr size_t kReportPoolSlab = 256 * 1024;

class ReportPool {
 public:
  void* Take(size_t size) {
    const size_t kind = (size + kReportPoolGrain - 1) / kReportPoolGrain;
    std::lock_guard<std::mutex> hold(m_lock);
    const size_t bytes = kind * kReportPoolGrain;
    if (Free*& free = m_free[kind]) {
      Free* block = free;
      REPORT_POOL_UNPOISON(block, bytes);
      free = block->next;
      return block;
    }
    if (m_left < bytes) {
      m_slabs.push_back(static_cast<char*>(::operator new(kReportPoolSlab)));
      m_next = m_slabs.back();
      m_left = kReportPoolSlab;
      REPORT_POOL_POISON(m_next, m_left);
    }
    void* block = m_next;
    m_next += bytes;
    m_left -= bytes;
    REPORT_POOL_UNPOISON(block, bytes);
    return block;
  }
  void Give(void* p, size_t size) {
    const size_t kind = (size + kReportPoolGrain - 1) / kReportPoolGrain;
    std::lock_guard<std::mutex> hold(m_lock);
    auto* block = static_cast<Free*>(p);
    block->next = m_free[kind];
    m_free[kind] = block;
    // The link stays readable for the pool; the rest of the block is off limits.
    REPORT_POOL_POISON(reinterpret_cast<char*>(block) + sizeof(Free), kind * kReportPoolGrain - sizeof(Free));
  }

 private:
  struct Free {
    Free* next;
  };
  std::mutex m_lock;
  Free* m_free[kReportPoolLargest / kReportPoolGrain + 1] = {};
  std::vector<char*> m_slabs;
  char* m_next = nullptr;
  size_t m_left = 0;
};

ReportPool& ReportPoolShared() {
  // Never destroyed: objects may be freed during the process's exit.
  static ReportPool* pool = new ReportPool();
  return *pool;
}

void* ReportPoolNew(size_t size) {
  if (size > kReportPoolLargest) return ::operator new(size);
  return ReportPoolShared().Take(size);
}

void ReportPoolDelete(void* p, size_t size) {
  if (!p) return;
  if (size > kReportPoolLargest) return ::operator delete(p);
  ReportPoolShared().Give(p, size);
}

}  // namespace

void* CXTPReportRecordItem::operator new(size_t nSize) { return ReportPoolNew(nSize); }
void CXTPReportRecordItem::operator delete(void* p, size_t nSize) { ReportPoolDelete(p, nSize); }
void* CXTPReportRecord::operator new(size_t nSize) { return ReportPoolNew(nSize); }
void CXTPReportRecord::operator delete(void* p, size_t nSize) { ReportPoolDelete(p, nSize); }
