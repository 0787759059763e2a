// The gate of the handlers (see RKWSRequestGate.h).
#include "webservices/http/RKWSRequestGate.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <thread>

constexpr size_t kLeastPlaces = 8;

// Each waiter has its own signal, so that a freed place wakes exactly the
// one whose turn it is, not all hundred to find out.
struct CRKWSRequestGate::Waiter {
  std::condition_variable woken;
  bool admitted = false;
};

size_t CRKWSRequestGate::PlacesForProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  size_t processors = 0;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) processors = static_cast<size_t>(CPU_COUNT(&set));
  if (processors == 0) processors = std::max(std::thread::hardware_concurrency(), 1u);
  // One a processor, at least eight. Under a hundred kept-alive connections
  // on twelve processors, four a processor let the default fields' pages
  // (about a millisecond of work each) share the processors in slices: p99
  // 29-30 ms against 16 ms at one a processor, and 18-20 ms at two, with
  // the same throughput; a query's cheap pages kept p99 near 3.5 ms at each
  // width, at about half the throughput (still above a bare server's). The
  // floor keeps small machines as they were measured: on two processors
  // fewer than eight served a fifth fewer pages or queries, a handler
  // waiting on a lock or the disk leaving its processor to another.
  return std::max<size_t>(processors, kLeastPlaces);
}

CRKWSRequestGate::Pass::Pass(CRKWSRequestGate& gate) : m_gate(&gate) { gate.Enter(); }

void CRKWSRequestGate::Pass::Leave() {
  if (!m_gate) return;
  m_gate->Release();
  m_gate = nullptr;
}

size_t CRKWSRequestGate::Waiting() const {
  std::lock_guard lock(m_lock);
  return m_waiting.size();
}

void CRKWSRequestGate::Enter() {
  if (m_open) return;
  std::unique_lock lock(m_lock);
  // A newcomer takes a free place only when nobody waits before it.
  if (m_free > 0 && m_waiting.empty()) {
    --m_free;
    return;
  }
  Waiter waiter;
  m_waiting.push_back(&waiter);
  waiter.woken.wait(lock, [&] { return waiter.admitted; });
}

void CRKWSRequestGate::Release() {
  if (m_open) return;
  std::lock_guard lock(m_lock);
  if (m_waiting.empty()) {
    ++m_free;
    return;
  }
  // The place goes straight to the first waiter: a newcomer cannot take it between.
  Waiter* next = m_waiting.front();
  m_waiting.pop_front();
  next->admitted = true;
  next->woken.notify_one();
}
