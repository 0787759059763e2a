// The connection between two processes, the threads that wait for answers
// and the apartment's queue of incoming calls.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <random>
#include <thread>

#include "com/ErrorInfo.h"
#include "com/MessageFilter.h"
#include "com/LocalServer.h"
#include "posix/LocalSocket.h"
#include "remote/Remote.h"

namespace plat::com::remote {

std::atomic<size_t> g_heldForPeers{0};

namespace {

// A thread waiting for the answer of its call.
struct CallWaiter {
  CallWaiter(uint64_t c, const Channel* ch, uint64_t n) : chain(c), channel(ch), call(n) {}
  uint64_t chain;
  const Channel* channel;
  uint64_t call;
  bool done = false;
  HRESULT failure = S_OK;
  WireMessage reply;
  std::deque<IncomingWork> inbox;  // requests of its chain
  std::condition_variable wake;
};

struct Apartment {
  std::mutex lock;
  std::vector<CallWaiter*> waiters;
  std::deque<IncomingWork> queue;
  std::condition_variable queued;  // for the runtime's own thread
  IncomingCallWake wake = nullptr;
  bool closed = false;  // a hook was taken away: the apartment's thread is ending
  bool ownThread = false;
};

Apartment& TheApartment() {
  static Apartment* apartment = new Apartment;  // lives as long as the process
  return *apartment;
}

// How long the reader thread leaves the connection to callers after one
// read it: the next call of a run reads its own answer too, and a message
// nobody calls for meanwhile (an event, a release) waits at most this long.
constexpr auto kReaderPause = std::chrono::milliseconds(5);

thread_local uint64_t t_chain = 0;
thread_local DWORD t_callLimit = 0;

void ServeWork(IncomingWork& work) {
  if (work.sweep) {
    DropSinksOfClosedConnections();
    return;
  }
  if (!work.releases.empty()) {
    for (IUnknown* object : work.releases) object->Release();
    return;
  }
  ServeRequest(work);
}

// The runtime's own thread, for a process that set no wake hook.
void ApartmentOwnThread() {
  Apartment& a = TheApartment();
  std::unique_lock<std::mutex> lock(a.lock);
  for (;;) {
    a.queued.wait(lock, [&] { return !a.queue.empty() && a.wake == nullptr; });
    IncomingWork work = std::move(a.queue.front());
    a.queue.pop_front();
    const bool closed = a.closed;
    lock.unlock();
    // The connection points belong to the apartment's thread, which has ended.
    if (closed && work.sweep) {
    } else if (closed && work.releases.empty()) {
      RefuseRequest(work);
    } else {
      ServeWork(work);
    }
    work = IncomingWork();
    lock.lock();
  }
}

}  // namespace

uint64_t CurrentChain() {
  if (t_chain == 0) {
    static std::atomic<uint64_t> next{[] {
      std::random_device random;
      return (uint64_t(random()) << 32) ^ random();
    }()};
    t_chain = next.fetch_add(0x9E3779B97F4A7C15ull) | 1;
  }
  return t_chain;
}

void SetCurrentChain(uint64_t chain) { t_chain = chain; }

// Tells the apartment's thread that work waits. The hook runs under the
// apartment's lock, so that no call of it is under way once
// SetIncomingCallWake has replaced it (a hook only posts: it must not call
// back into the runtime).
void WakeApartmentLocked(Apartment& a) {
  if (a.wake) {
    a.wake();
    return;
  }
  if (!a.ownThread) {
    a.ownThread = true;
    std::thread(&ApartmentOwnThread).detach();
  }
  a.queued.notify_one();
}

void PostIncoming(IncomingWork&& work) {
  Apartment& a = TheApartment();
  std::lock_guard<std::mutex> guard(a.lock);
  if (work.releases.empty())
    for (CallWaiter* waiter : a.waiters)
      if (waiter->chain == work.message.chain) {
        waiter->inbox.push_back(std::move(work));
        waiter->wake.notify_one();
        return;
      }
  a.queue.push_back(std::move(work));
  WakeApartmentLocked(a);
}

void LogRemote(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "orvcom[%d]: %s\n", int(::getpid()), line);
}

std::u16string GuidText(REFGUID guid) {
  char16_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

// ---- the connection
std::shared_ptr<Channel> Channel::Open(posix::UniqueFd fd) {
  std::shared_ptr<Channel> channel(new Channel(std::move(fd)));
  std::thread([channel] { channel->ReadLoop(); }).detach();
  return channel;
}

Channel::~Channel() = default;

void Channel::Shut() {
  if (m_fd) ::shutdown(m_fd.Get(), SHUT_RDWR);
}

bool Channel::Send(const WireMessage& message) {
  if (Closed()) return false;
  std::string bytes;
  if (!EncodeWireMessage(message, *this, &bytes)) return false;
  std::lock_guard<std::mutex> guard(m_sendLock);
  return posix::SendAll(m_fd.Get(), bytes.data(), bytes.size());
}

void Channel::DropRemote(uint64_t id) {
  WireMessage notice;
  notice.kind = WireKind::kNotice;
  notice.op = WireOp::kRelease;
  notice.values.push_back(_variant_t::Of(VT_UI8, id));
  notice.values.push_back(_variant_t::Of(VT_UI8, 1));
  Send(notice);
}

bool Channel::WaitForHello(DWORD milliseconds) {
  std::unique_lock<std::mutex> lock(TheApartment().lock);
  m_stateChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_hello || Closed(); });
  return m_hello && !Closed();
}

HRESULT Channel::Call(WireMessage& request, WireMessage* reply) {
  if (Closed()) return RPC_E_DISCONNECTED;
  request.kind = WireKind::kRequest;
  request.call = m_nextCall++;
  request.chain = CurrentChain();
  std::string bytes;
  if (!EncodeWireMessage(request, *this, &bytes)) return RPC_E_INVALID_DATAPACKET;
  CallWaiter waiter(request.chain, this, request.call);
  Apartment& a = TheApartment();
  {
    std::lock_guard<std::mutex> guard(a.lock);
    a.waiters.push_back(&waiter);
  }
  bool sent;
  {
    std::lock_guard<std::mutex> guard(m_sendLock);
    sent = posix::SendAll(m_fd.Get(), bytes.data(), bytes.size());
  }
  const DWORD limit = GetCallLimit();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
  bool timedOut = false;
  std::unique_lock<std::mutex> lock(a.lock);
  if (!sent && !waiter.done) {
    waiter.done = true;
    waiter.failure = RPC_E_DISCONNECTED;
  }
  while (!waiter.done) {
    if (!waiter.inbox.empty()) {
      IncomingWork work = std::move(waiter.inbox.front());
      waiter.inbox.pop_front();
      lock.unlock();
      ServeWork(work);
      work = IncomingWork();
      lock.lock();
      continue;
    }
    if (!m_reading && !Closed()) {
      // Nobody reads the connection: this thread reads until a message
      // comes (its answer, most often), instead of being woken by the reader
      // thread that read it.
      m_reading = true;
      lock.unlock();
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
      pollfd ready{m_fd.Get(), POLLIN, 0};
      const int polled = left > 0 ? ::poll(&ready, 1, int(std::min<long long>(left, INT_MAX))) : 0;
      const bool interrupted = polled < 0 && errno == EINTR;
      WireMessage message;
      const bool read = polled > 0 && ReadMessage(&message);
      lock.lock();
      ReadingDoneLocked(true);
      lock.unlock();
      // An end, a message that cannot be read, or a connection that cannot
      // even be waited on (which would otherwise spin until the limit).
      if ((polled > 0 && !read) || (polled < 0 && !interrupted)) Closing();
      if (read) Take(std::move(message));
      lock.lock();
      if (polled > 0 || interrupted || std::chrono::steady_clock::now() < until) continue;
      if (!waiter.done && waiter.inbox.empty()) {
        timedOut = true;
        break;
      }
      continue;
    }
    if (waiter.wake.wait_until(lock, until) == std::cv_status::timeout && !waiter.done && waiter.inbox.empty()) {
      timedOut = true;
      break;
    }
  }
  std::erase(a.waiters, &waiter);
  // Requests of the chain that came too late go to the apartment's queue.
  std::deque<IncomingWork> left = std::move(waiter.inbox);
  for (IncomingWork& work : left) a.queue.push_back(std::move(work));
  if (!left.empty()) WakeApartmentLocked(a);
  lock.unlock();
  if (timedOut) {
    LogRemote("a call to another process had no answer within %lu ms and was given up", (unsigned long)limit);
    return RPC_E_CALL_REJECTED;
  }
  if (FAILED(waiter.failure)) return waiter.failure;
  *reply = std::move(waiter.reply);
  return S_OK;
}

bool Channel::ReadMessage(WireMessage* message) {
  uint32_t length = 0;
  if (posix::ReadFull(m_fd.Get(), &length, 4) != 4) return false;
  if (length > kMaxWireMessage) {
    LogRemote("a message of %u bytes is past the limit; the connection is closed", length);
    return false;
  }
  std::string body(length, '\0');
  if (posix::ReadFull(m_fd.Get(), body.data(), length) != ssize_t(length)) return false;
  if (!DecodeWireMessage(reinterpret_cast<const uint8_t*>(body.data()), length, *this, message)) {
    LogRemote("an unreadable message came; the connection is closed");
    return false;
  }
  return true;
}

void Channel::Take(WireMessage&& message) {
  if (message.kind == WireKind::kReply) {
    Apartment& a = TheApartment();
    std::unique_lock<std::mutex> lock(a.lock);
    for (CallWaiter* waiter : a.waiters)
      if (waiter->channel == this && waiter->call == message.call && !waiter->done) {
        waiter->reply = std::move(message);
        waiter->done = true;
        waiter->wake.notify_one();
        break;
      }
    lock.unlock();
    // A reply nobody waits for any more goes with `message` here.
    return;
  }
  if (message.kind == WireKind::kNotice) {
    if (message.op == WireOp::kHello) {
      std::lock_guard<std::mutex> guard(TheApartment().lock);
      m_hello = true;
      m_stateChanged.notify_all();
    } else if (message.op == WireOp::kRelease && message.values.size() == 2 && message.values[0].vt == VT_UI8 &&
               message.values[1].vt == VT_UI8) {
      ReleaseExport(message.values[0].ullVal, message.values[1].ullVal);
    }
    return;
  }
  PostIncoming(IncomingWork{shared_from_this(), std::move(message), {}});
}

void Channel::ReadingDoneLocked(bool caller) {
  m_reading = false;
  // The reader thread comes back by itself after its pause.
  if (caller) m_callerRead = std::chrono::steady_clock::now();
  // A caller still waiting may read its own answer now.
  for (CallWaiter* waiter : TheApartment().waiters)
    if (waiter->channel == this && !waiter->done) waiter->wake.notify_one();
}

void Channel::ReadLoop() {
  std::shared_ptr<Channel> self = shared_from_this();
  Apartment& a = TheApartment();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(a.lock);
      for (;;) {
        if (Closed()) break;
        const auto since = std::chrono::steady_clock::now() - m_callerRead;
        if (!m_reading && since >= kReaderPause) break;
        m_readerMayRead.wait_for(lock, m_reading ? kReaderPause : kReaderPause - since);
      }
      if (Closed()) break;
    }
    pollfd ready{m_fd.Get(), POLLIN, 0};
    if (::poll(&ready, 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    {
      std::lock_guard<std::mutex> guard(a.lock);
      // A caller reads its answer itself; what it leaves is read after.
      if (m_reading || Closed()) continue;
      m_reading = true;
    }
    // What woke the poll may have been read by a caller meanwhile.
    pollfd still{m_fd.Get(), POLLIN, 0};
    const bool readable = ::poll(&still, 1, 0) > 0;
    WireMessage message;
    const bool read = readable && ReadMessage(&message);
    {
      std::lock_guard<std::mutex> guard(a.lock);
      ReadingDoneLocked(false);
    }
    if (!readable) continue;
    if (!read) break;
    Take(std::move(message));
  }
  Closing();
}

void Channel::Closing() {
  // Both the reader thread and a caller that read the end come here.
  if (m_closing.exchange(true)) return;
  Shut();
  Apartment& a = TheApartment();
  {
    std::lock_guard<std::mutex> guard(a.lock);
    m_closed = true;
    m_stateChanged.notify_all();
    m_readerMayRead.notify_all();
    for (CallWaiter* waiter : a.waiters)
      if (waiter->channel == this && !waiter->done) {
        waiter->done = true;
        waiter->failure = RPC_E_DISCONNECTED;
        waiter->wake.notify_one();
      }
  }
  // Every reference held for the peer goes, on the apartment's thread.
  std::vector<IUnknown*> releases;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& [id, held] : m_held) releases.push_back(held.object);
    g_heldForPeers -= m_held.size();
    m_held.clear();
    m_heldIds.clear();
  }
  if (!releases.empty()) PostIncoming(IncomingWork{nullptr, {}, std::move(releases)});
  // The peer's sinks leave the connection points now, not at their next fire.
  PostIncoming(IncomingWork{nullptr, {}, {}, true});
}

void Channel::ReleaseExport(uint64_t id, uint64_t count) {
  IUnknown* gone = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_held.find(id);
    if (it == m_held.end()) return;
    it->second.refs = count >= it->second.refs ? 0 : it->second.refs - count;
    if (it->second.refs == 0) {
      gone = it->second.object;
      m_heldIds.erase(gone);
      m_held.erase(it);
      --g_heldForPeers;
    }
  }
  if (gone) PostIncoming(IncomingWork{nullptr, {}, {gone}});
}

void Channel::Export(IUnknown* object, WireHome* home, uint64_t* id) {
  if (auto* remote = dynamic_cast<RemoteObject*>(object); remote && remote->GetChannel() == this) {
    *home = WireHome::kReceiver;
    *id = remote->Id();
    return;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  auto known = m_heldIds.find(object);
  if (known == m_heldIds.end()) {
    object->AddRef();
    known = m_heldIds.emplace(object, m_nextHeld++).first;
    m_held.emplace(known->second, Held{object, 0});
    ++g_heldForPeers;
  }
  ++m_held[known->second].refs;
  *home = WireHome::kSender;
  *id = known->second;
}

IUnknown* Channel::Import(WireHome home, uint64_t id) {
  if (home == WireHome::kSender) {
    // The peer's object (the peer took a reference for it): a new stand-in.
    auto* remote = new RemoteObject(shared_from_this(), id);
    IUnknown* unknown = static_cast<IDispatch*>(remote);
    unknown->AddRef();
    return unknown;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_held.find(id);
  if (it == m_held.end()) return nullptr;
  it->second.object->AddRef();
  return it->second.object;
}

}  // namespace plat::com::remote

// ---- the public calls
void plat::com::SetIncomingCallWake(IncomingCallWake wake) {
  auto& a = remote::TheApartment();
  std::lock_guard<std::mutex> guard(a.lock);
  a.closed = !wake && (a.wake || a.closed);
  a.wake = wake;
  // What waits goes to the new hook's thread, or to the runtime's own.
  if (!a.queue.empty()) remote::WakeApartmentLocked(a);
}

void plat::com::ServeIncomingCalls() {
  auto& a = remote::TheApartment();
  for (;;) {
    remote::IncomingWork work;
    {
      std::lock_guard<std::mutex> guard(a.lock);
      if (a.queue.empty()) return;
      work = std::move(a.queue.front());
      a.queue.pop_front();
    }
    remote::ServeWork(work);
  }
}

void plat::com::SetCallLimit(DWORD milliseconds) { remote::t_callLimit = milliseconds; }

DWORD plat::com::GetCallLimit() {
  if (remote::t_callLimit) return remote::t_callLimit;
  const COleMessageFilter* filter = AfxOleGetMessageFilter();
  return filter ? filter->GetMessagePendingDelay() : kDefaultCallLimit;
}

size_t plat::com::HeldForOtherProcessesForTesting() { return remote::g_heldForPeers.load(); }
