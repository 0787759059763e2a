// The gate of the handlers (see RKWSRequestGate.h).
#include "webservices/http/RKWSRequestGate.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <thread>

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
  // Four a processor: a handler waiting on a lock or the disk leaves its
  // processor to another, and a cheap request (a query's page) is not held
  // behind the hand-over from one handler to the next. Under a hundred
  // connections on two processors one a processor served a fifth fewer
  // pages than two, and two a fifth fewer queries than four, without a
  // shorter tail.
  return 4 * processors;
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
