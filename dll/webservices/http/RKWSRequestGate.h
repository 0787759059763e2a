#pragma once
// The gate the handlers pass before they build a reply: at most as many
// handlers work at once as the gate has places, the others wait in the
// order they came. The HTTP server keeps a thread for each kept-alive
// connection, so a hundred clients make a hundred runnable threads; the
// scheduler then shares the processors among them in slices, and a request
// that used up its slice waits a whole round of the others before it goes
// on, which gave the list's slowest hundredth ten to twenty times the
// median. Let through a few at a time, in turn, every request waits about
// as long as any other.
//
// A place is held while the reply is built and packed, not while it is
// written: a slow reader or a long download holds only its own thread.
//
// Threads: any thread may enter and leave; a pass belongs to one thread.
// Error rule: nothing fails and nothing throws; a gate of 0 places lets
// every handler through at once.
#include <cstddef>
#include <deque>
#include <mutex>

#include "webservices/RKWSExport.h"

class RKWS_API CRKWSRequestGate {
 public:
  explicit CRKWSRequestGate(size_t places) : m_free(places), m_open(places == 0) {}
  CRKWSRequestGate(const CRKWSRequestGate&) = delete;
  CRKWSRequestGate& operator=(const CRKWSRequestGate&) = delete;

  // The places a server gets: one for each processor the calling thread may
  // run on, and at least eight.
  static size_t PlacesForProcessors();

  // How many wait for a place now.
  size_t Waiting() const;

  // Holds a place from its making (waiting for it in turn) until Leave or
  // its end, whichever comes first.
  class RKWS_API Pass {
   public:
    explicit Pass(CRKWSRequestGate& gate);
    ~Pass() { Leave(); }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    void Leave();

   private:
    CRKWSRequestGate* m_gate;
  };

 private:
  struct Waiter;
  void Enter();
  void Release();

  mutable std::mutex m_lock;
  size_t m_free;
  const bool m_open;
  std::deque<Waiter*> m_waiting;  // first come first
};
