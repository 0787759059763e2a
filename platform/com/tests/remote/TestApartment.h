#pragma once
// The apartment of a test process that serves calls from other processes.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "com/LocalServer.h"

// The apartment of the test process: one thread that the wake hook leads
// to, which also runs the test's own work (a fire of the probe's event).
class TestApartment {
 public:
  TestApartment() : m_thread([this] { Loop(); }) {
    s_current = this;
    plat::com::SetIncomingCallWake(&Wake);
  }
  ~TestApartment() {
    plat::com::SetIncomingCallWake(nullptr);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
    s_current = nullptr;
  }
  std::thread::id Id() const { return m_thread.get_id(); }
  void Post(std::function<void()> work) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_work.push_back(std::move(work));
    }
    m_changed.notify_all();
  }

 private:
  static void Wake() {
    TestApartment* a = s_current;
    {
      std::lock_guard<std::mutex> guard(a->m_lock);
      a->m_woken = true;
    }
    a->m_changed.notify_all();
  }
  void Loop() {
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop) {
      m_changed.wait(lock, [&] { return m_stop || m_woken || !m_work.empty(); });
      const bool woken = std::exchange(m_woken, false);
      std::deque<std::function<void()>> work = std::move(m_work);
      m_work.clear();
      lock.unlock();
      if (woken) plat::com::ServeIncomingCalls();
      for (auto& w : work) w();
      lock.lock();
    }
  }
  static inline TestApartment* s_current = nullptr;
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_woken = false, m_stop = false;
  std::deque<std::function<void()>> m_work;
  std::thread m_thread;
};
