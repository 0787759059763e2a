#pragma once
// The parts of calls between processes: the connection (Channel) with its
// reader thread and its table of the objects it holds for the peer (a thread
// that waits for its own answer reads the connection itself while nobody
// else does, so the answer needs no hand-over from the reader thread), the
// apartment's queue of incoming calls and the threads that wait for
// answers, the stand-ins of the peer's objects, and the server's side.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com/ClassRegistry.h"
#include "com/Connect.h"
#include "posix/Fd.h"
#include "remote/Wire.h"

namespace plat::com::remote {

class Channel final : public WireObjects, public std::enable_shared_from_this<Channel> {
 public:
  // Starts the connection's reader thread.
  static std::shared_ptr<Channel> Open(posix::UniqueFd fd);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool Closed() const { return m_closed.load(); }
  // Sends the request and waits for its answer, running meanwhile the calls
  // the peer makes in its name: S_OK with the reply, RPC_E_CALL_REJECTED
  // after the thread's call limit, RPC_E_DISCONNECTED when the connection
  // closes first, RPC_E_INVALID_DATAPACKET when a value cannot be carried.
  HRESULT Call(WireMessage& request, WireMessage* reply);
  // A reply or a notice; false when it cannot be sent.
  bool Send(const WireMessage& message);
  // The peer's object of the number is no longer referenced here.
  void DropRemote(uint64_t id);
  // Waits for the server's greeting (false: refused or no answer in time).
  bool WaitForHello(DWORD milliseconds);
  // Closes from this side (the reader thread then ends).
  void Shut();

  void Export(IUnknown* object, WireHome* home, uint64_t* id) override;
  IUnknown* Import(WireHome home, uint64_t id) override;

 private:
  explicit Channel(posix::UniqueFd fd) : m_fd(std::move(fd)) {}
  void ReadLoop();
  // One whole message; false when the connection ended or sent what cannot
  // be read (logged).
  bool ReadMessage(WireMessage* message);
  // A message read: a reply to its waiter, a notice taken, a request to the
  // apartment.
  void Take(WireMessage&& message);
  // The thread that read is done (the apartment's lock held): the reader
  // thread or a waiting caller may read next.
  void ReadingDoneLocked(bool caller);
  void Closing();
  void ReleaseExport(uint64_t id, uint64_t count);

  struct Held {
    IUnknown* object;
    uint64_t refs;  // the peer's references
  };

  posix::UniqueFd m_fd;
  std::mutex m_sendLock;
  std::mutex m_lock;
  std::map<uint64_t, Held> m_held;
  std::map<IUnknown*, uint64_t> m_heldIds;
  uint64_t m_nextHeld = 1;
  bool m_hello = false;                     // under the apartment's lock
  // One thread at a time reads the connection (under the apartment's lock);
  // the reader thread waits here while a caller reads, and for a moment
  // after a caller last read, since calls come in runs.
  bool m_reading = false;
  std::chrono::steady_clock::time_point m_callerRead;
  std::condition_variable m_readerMayRead;
  std::atomic<bool> m_closing{false};       // Closing ran (it runs once)
  std::condition_variable m_stateChanged;  // greeted or closed
  std::atomic<uint64_t> m_nextCall{1};
  std::atomic<bool> m_closed{false};
};

// The stand-in of one of the peer's objects: holds one of the peer's
// references and gives it back when it goes.
class RemoteObject final : public IDispatch, public IConnectionPointContainer {
 public:
  RemoteObject(std::shared_ptr<Channel> channel, uint64_t id) : m_channel(std::move(channel)), m_id(id) {}

  Channel* GetChannel() const { return m_channel.get(); }
  uint64_t Id() const { return m_id; }

  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

  // Whether the peer's object answers the interface.
  HRESULT AskInterface(REFIID riid);

 private:
  ~RemoteObject() override;
  std::shared_ptr<Channel> m_channel;
  uint64_t m_id;
};

// The apartment: queues an incoming request (or the objects to release) for
// the thread that serves them, or hands it to the thread that waits in its
// chain's name.
struct IncomingWork {
  std::shared_ptr<Channel> channel;
  WireMessage message;
  std::vector<IUnknown*> releases;  // when not empty: only these to release
  bool sweep = false;               // a connection closed: its sinks leave the connection points
};
void PostIncoming(IncomingWork&& work);
// The chain the calling thread's calls belong to (a thread's own, or the
// chain of the call it runs for another process).
uint64_t CurrentChain();
void SetCurrentChain(uint64_t chain);
// Runs a request and sends its reply (LocalServer.cpp); or answers that
// the apartment's thread has ended.
void ServeRequest(IncomingWork& work);
void RefuseRequest(IncomingWork& work);
// The connection points that hold sinks of other processes
// (ConnectionPoint.cpp): each is noted at such an Advise and forgotten when
// it goes; when a connection closes, the apartment's thread empties their
// slots of the sinks whose process has gone.
void NoteRemoteSinkHolder(ConnectionPoint* point);
void ForgetRemoteSinkHolder(ConnectionPoint* point);
void DropSinksOfClosedConnections();
// Counts the references held for other processes.
extern std::atomic<size_t> g_heldForPeers;

// The class table's object of the class for callers of other processes.
HRESULT LocalServerClassObject(REFCLSID clsid, IClassFactory** factory);
// Publishes the class on the process's socket, and withdraws it.
void PublishLocalServerClass(REFCLSID clsid);
void WithdrawLocalServerClass(REFCLSID clsid);
// CoCreateInstance of a class another process serves.
HRESULT CreateRemoteInstance(REFCLSID clsid, REFIID riid, void** ppv);

std::u16string GuidText(REFGUID guid);
// The object a VT_DISPATCH or VT_UNKNOWN value holds, as its IUnknown (null otherwise).
inline IUnknown* ObjectOf(const VARIANT& v) {
  if (v.vt == VT_DISPATCH) return v.pdispVal ? static_cast<IUnknown*>(v.pdispVal) : nullptr;
  return v.vt == VT_UNKNOWN ? v.punkVal : nullptr;
}
// One line on standard error, for what goes wrong between processes.
void LogRemote(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace plat::com::remote
