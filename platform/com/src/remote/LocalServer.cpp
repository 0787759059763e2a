// The server's side of calls from other processes (the socket the class
// table is published on, the requests run in the apartment) and the
// client's way to a class another process serves.
#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "com/ErrorInfo.h"
#include "com/LocalServer.h"
#include "posix/LocalSocket.h"
#include "remote/Remote.h"

namespace plat::com::remote {
namespace {

// Publishes this process's COM classes to other processes of the same user, runs the requests they
// send, and creates objects that another process serves. A class is published as a symbolic link,
// named by its class id, that leads to the serving process's socket in a shared folder. A client
// reads the link, connects or reuses a channel to that socket, waits for the greeting and then
// asks for the object. On the server side a detached thread accepts connections, while
// ServeRequest picks a handler by operation and answers with the HRESULT in front of the handler's
// values. One process-wide state, guarded by its lock, holds both the published classes and the
// client's open channels.
struct LocalServerState {
  // Guards the fields below. The functions whose names end in Locked expect the caller to hold it.
  std::mutex lock;
  // Empty means the user's private runtime folder is used.
  std::string hookedFolder;
  // The listening socket: its folder and name, and the descriptor its
  // accepting thread shares (shut down to end that thread).
  std::string folder, socketName;
  std::shared_ptr<posix::UniqueFd> listener;
  std::map<std::u16string, int> published;  // class id text -> registrations
  // The client's connections, by the server socket they lead to.
  std::map<std::string, std::shared_ptr<Channel>> connections;
};

LocalServerState& TheLocalServer() {
  static LocalServerState* state = new LocalServerState;  // lives as long as the process
  return *state;
}

std::string LocalServerFolderLocked(LocalServerState& s) {
  // A hooked folder that cannot be made gives an empty string, with no fall back to the runtime
  // folder. Callers take the empty string as failure.
  if (!s.hookedFolder.empty()) return posix::MakePrivateFolder(s.hookedFolder) ? s.hookedFolder : "";
  return posix::PrivateRuntimeFolder("orvida-com");
}

// Cuts each UTF-16 unit to one byte, so it is right for ASCII only. The callers here pass class id
// text.
std::string LocalServerUtf8(const std::u16string& text) { return std::string(text.begin(), text.end()); }

void LocalServerAccepting(std::shared_ptr<posix::UniqueFd> listener) {
  for (;;) {
    posix::UniqueFd fd = posix::AcceptLocal(listener->Get());
    if (!fd) {
      // These errors concern the moment or a single connection, not the listening socket, so the
      // thread tries again. Any other error, such as the one that follows a shutdown, ends it.
      if (errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == ENOBUFS || errno == ECONNABORTED) continue;
      return;  // shut down
    }
    uid_t uid = 0;
    // Only processes with this process's effective user id are served. A peer whose id cannot be
    // read is dropped as well, before any greeting reaches it.
    if (!posix::PeerUserId(fd.Get(), &uid) || uid != ::geteuid()) {
      LogRemote("refused a connection of user %u", unsigned(uid));
      continue;  // closed as it goes
    }
    std::shared_ptr<Channel> channel = Channel::Open(std::move(fd));
    // The client blocks in WaitForHello until this arrives. It is how the client tells an accepted
    // connection from one that was closed on it.
    WireMessage hello;
    hello.kind = WireKind::kNotice;
    hello.op = WireOp::kHello;
    channel->Send(hello);
  }
}

// What servers that ended without withdrawing left in the folder: their
// sockets (named by a process id no process has) and the class entries that
// lead to no socket.
void LocalServerSweep(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  // The names are gathered before anything is removed, so the folder does not change while it is
  // being read.
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) names.push_back(entry->d_name);
  ::closedir(dir);
  // Sockets go first: a class entry that led to a dead server's socket then dangles, and the
  // second pass finds it.
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    if (name.rfind("server-", 0) == 0) {
      char* end = nullptr;
      const long pid = std::strtol(name.c_str() + 7, &end, 10);
      // Signal 0 only tests whether the process exists. For "server-4121" the number starts at
      // offset 7 and must run to the end of the name. Only ESRCH proves the process is gone; EPERM
      // would mean it lives under another user, so that socket stays.
      if (pid > 0 && *end == 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) ::unlink(path.c_str());
    }
  }
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat st;
    // lstat looks at the link itself and stat follows it, so the pair picks out links whose target
    // is missing. Entries leading to a live socket are left alone.
    if (name.front() == '{' && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)
      ::unlink(path.c_str());
  }
}

// The listening socket, in the folder of the moment.
bool LocalServerListenLocked(LocalServerState& s) {
  const std::string folder = LocalServerFolderLocked(s);
  if (folder.empty()) return false;
  // Every publish comes through here, so a listener already in the right folder is kept. A changed
  // folder gets a new one.
  if (s.listener && folder == s.folder) return true;
  // Shutting down wakes the thread blocked in accept. The descriptor itself closes only when that
  // thread lets go of its share, so its number cannot be reused while the thread may still be
  // using it.
  if (s.listener) ::shutdown(s.listener->Get(), SHUT_RDWR);
  s.listener.reset();
  LocalServerSweep(folder);
  const std::string name = "server-" + std::to_string(::getpid());
  posix::UniqueFd fd = posix::ListenLocal(folder + "/" + name);
  if (!fd) {
    LogRemote("cannot listen in %s: %s", folder.c_str(), std::strerror(errno));
    return false;
  }
  s.listener = std::make_shared<posix::UniqueFd>(std::move(fd));
  s.folder = folder;
  s.socketName = name;
  // The thread gets its own share of the descriptor and touches nothing else of the state, so it
  // needs no lock.
  std::thread(&LocalServerAccepting, s.listener).detach();
  return true;
}

// ---- the requests
bool ServedObject(const WireMessage& m, IUnknown** object) {
  *object = m.values.empty() ? nullptr : ObjectOf(m.values[0]);
  // The pointer is borrowed from the request's first value. Handlers do not release it, and it
  // must not be used once the message's values are cleared.
  return *object != nullptr;
}

// Takes the class id as text and answers with one VT_DISPATCH value, the shape
// CreateRemoteInstance checks for.
HRESULT ServeCreate(WireMessage& m, WireMessage& reply) {
  CLSID clsid;
  if (m.values.size() != 1 || m.values[0].vt != VT_BSTR || FAILED(CLSIDFromString(m.values[0].Text().GetString(), &clsid)))
    return E_INVALIDARG;
  _com_ptr_t<IClassFactory> factory;
  HRESULT hr = LocalServerClassObject(clsid, &factory);
  if (FAILED(hr)) return hr;
  IUnknown* object = nullptr;
  hr = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) return hr;
  IDispatch* dispatch = dynamic_cast<IDispatch*>(object);
  if (dispatch) reply.values.push_back(_variant_t(dispatch));
  // Drops the count CreateInstance gave. The variant in the reply holds its own, so the object
  // outlives this line only if it has an IDispatch to send.
  object->Release();
  return dispatch ? S_OK : E_NOINTERFACE;
}

// Only the HRESULT goes back: the caller learns whether the interface is there, and no pointer is
// sent.
HRESULT ServeQueryInterface(WireMessage& m) {
  IUnknown* object = nullptr;
  IID iid;
  if (!ServedObject(m, &object) || m.values.size() != 2 || m.values[1].vt != VT_BSTR ||
      FAILED(CLSIDFromString(m.values[1].Text().GetString(), &iid)))
    return E_INVALIDARG;
  void* asked = nullptr;
  const HRESULT hr = object->QueryInterface(iid, &asked);
  if (SUCCEEDED(hr) && asked) object->Release();  // one count per object, whichever interface took it
  return hr;
}

HRESULT ServeGetIDsOfNames(WireMessage& m, WireMessage& reply) {
  IUnknown* object = nullptr;
  // The values are the object, the locale id and then the names, so a request of four values asks
  // for two names.
  if (!ServedObject(m, &object) || m.values.size() < 2 || m.values[1].vt != VT_UI4) return E_INVALIDARG;
  auto* dispatch = dynamic_cast<IDispatch*>(object);
  if (!dispatch) return E_NOINTERFACE;
  std::vector<LPOLESTR> names;
  for (size_t i = 2; i < m.values.size(); ++i) {
    if (m.values[i].vt != VT_BSTR) return E_INVALIDARG;
    // These pointers lead into the request's own strings, which therefore have to stay in place
    // until the call returns.
    names.push_back(const_cast<LPOLESTR>(m.values[i].Text().GetString()));
  }
  _variant_t ids;
  ids.AttachArray(SafeArrayCreateVector(VT_I4, 0, ULONG(names.size())));
  auto* out = static_cast<DISPID*>(ids.parray->pvData);
  // Names the callee leaves untouched are reported as unknown rather than as id 0, which is a real
  // id (DISPID_VALUE).
  for (size_t i = 0; i < names.size(); ++i) out[i] = DISPID_UNKNOWN;
  const HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names.data(), UINT(names.size()), m.values[1].ulVal, out);
  // The ids are sent even when the call fails, because a failure may concern only some of the
  // names.
  reply.values.push_back(std::move(ids));
  return hr;
}

// A value passed by reference, kept while the call runs.
struct ServedRef {
  // Zero marks an argument passed by value; its other fields then stay empty.
  VARTYPE kind = 0;
  // Holds a VT_VARIANT reference's contents, and also those of the plain kinds such as numbers.
  VARIANT value;
  BSTR text = nullptr;
  IUnknown* object = nullptr;  // the reference held
  IDispatch* dispatch = nullptr;  // a VT_DISPATCH reference's slot (the callee may replace it)
  SAFEARRAY* array = nullptr;
};

HRESULT ServeInvoke(WireMessage& m, WireMessage& reply) {
  IUnknown* object = nullptr;
  // The fixed part of the request is: object, member id, locale id, call flags, whether a result
  // is wanted, and the ids of the named arguments or nothing. The arguments follow from index 6,
  // so nine values carry three arguments.
  if (!ServedObject(m, &object) || m.values.size() < 6 || m.values[1].vt != VT_I4 || m.values[2].vt != VT_UI4 ||
      m.values[3].vt != VT_UI2 || m.values[4].vt != VT_BOOL ||
      (m.values[5].vt != VT_EMPTY && m.values[5].vt != (VT_ARRAY | VT_I4)))
    return E_INVALIDARG;
  auto* dispatch = dynamic_cast<IDispatch*>(object);
  if (!dispatch) return E_NOINTERFACE;
  const size_t count = m.values.size() - 6;
  std::vector<DISPID> named;
  if (m.values[5].vt != VT_EMPTY) {
    const ULONG n = m.values[5].parray ? m.values[5].parray->rgsabound[0].cElements : 0;
    const auto* ids = static_cast<const DISPID*>(m.values[5].parray->pvData);
    named.assign(ids, ids + n);
  }
  // Named arguments are counted among all the arguments, so there can never be more of them than
  // arguments.
  if (named.size() > count) return E_INVALIDARG;
  std::vector<VARIANT> args(count);
  // Sized once and never grown: the by-reference arguments point into its elements, and a
  // reallocation would leave them dangling.
  std::vector<ServedRef> refs(count);
  std::vector<size_t> byRef;
  for (size_t i = 0; i < count; ++i) {
    VARIANT& value = m.values[6 + i];
    // refKinds runs parallel to values, so argument 0 has its kind at index 6. A list that is too
    // short means the remaining arguments go by value.
    const VARTYPE refKind = m.refKinds.size() > 6 + i ? m.refKinds[6 + i] : 0;
    if (!refKind) {
      args[i] = std::move(value);
      continue;
    }
    ServedRef& ref = refs[i];
    ref.kind = refKind;
    byRef.push_back(i);
    if (refKind == VT_VARIANT) {
      ref.value = std::move(value);
      args[i] = _variant_t::ByRef(VT_VARIANT, &ref.value);
    } else if (refKind & VT_ARRAY) {
      ref.array = value.parray;
      value.vt = VT_EMPTY;  // the reference holds it now
      args[i] = _variant_t::ByRef(refKind, &ref.array);
    } else if (refKind == VT_BSTR) {
      ref.text = SysAllocStringLen(value.Text().GetString(), UINT(value.Text().GetLength()));
      args[i] = _variant_t::ByRef(VT_BSTR, &ref.text);
    } else if (refKind == VT_DISPATCH || refKind == VT_UNKNOWN) {
      // The reference's own slot, of the kind it names.
      IUnknown* held = ObjectOf(value);
      if (refKind == VT_DISPATCH) {
        ref.dispatch = held ? dynamic_cast<IDispatch*>(held) : nullptr;
        if (ref.dispatch) ref.dispatch->AddRef();
        args[i] = _variant_t::ByRef(VT_DISPATCH, &ref.dispatch);
      } else {
        ref.object = held;
        // The slot takes its own count before the request's value is cleared below; otherwise the
        // object could be gone before the call.
        if (held) held->AddRef();
        args[i] = _variant_t::ByRef(VT_UNKNOWN, &ref.object);
      }
      value.Clear();
    } else {
      ref.value = std::move(value);
      // The members of a VARIANT's union share one address, so the address of llVal serves
      // whatever plain kind refKind names.
      args[i] = _variant_t::ByRef(refKind, &ref.value.llVal);
    }
  }
  DISPPARAMS params;
  params.rgvarg = args.data();
  params.cArgs = UINT(count);
  params.rgdispidNamedArgs = named.data();
  params.cNamedArgs = UINT(named.size());
  _variant_t result;
  EXCEPINFO excep;
  UINT argErr = 0;
  // Clears the thread's error object, so that what GetErrorInfo finds after the call was left by
  // this call and not by an earlier one.
  SetErrorInfo(0, nullptr);
  const HRESULT hr = dispatch->Invoke(m.values[1].lVal, IID_NULL, m.values[2].ulVal, m.values[3].uiVal, &params,
                                      m.values[4].boolVal ? &result : nullptr, &excep, &argErr);
  // A result that cannot be carried back (a by-reference kind) goes as nothing.
  if (result.vt & VT_BYREF) result.Clear();
  reply.values.push_back(std::move(result));
  reply.values.push_back(_variant_t::Of(VT_UI4, argErr));
  reply.values.push_back(_variant_t::Of(VT_I4, excep.wCode));
  reply.values.push_back(_variant_t(excep.bstrSource));
  reply.values.push_back(_variant_t(excep.bstrDescription));
  reply.values.push_back(_variant_t(excep.bstrHelpFile));
  reply.values.push_back(_variant_t::Of(VT_UI4, excep.dwHelpContext));
  reply.values.push_back(_variant_t::Of(VT_I4, excep.scode));
  _com_ptr_t<IErrorInfo> info;
  // GetErrorInfo returns S_FALSE, which is also a success code, when there is no error object, so
  // the test is for S_OK itself.
  const bool hasInfo = GetErrorInfo(0, &info) == S_OK && info;
  reply.values.push_back(_variant_t(hasInfo));
  GUID guid = GUID_NULL;
  BSTR source = nullptr, description = nullptr, helpFile = nullptr;
  DWORD context = 0;
  if (hasInfo) {
    info->GetGUID(&guid);
    info->GetSource(&source);
    info->GetDescription(&description);
    info->GetHelpFile(&helpFile);
    info->GetHelpContext(&context);
  }
  // Takes the length from the BSTR, so embedded nulls survive. A null BSTR has length 0 and
  // becomes empty text.
  auto text = [](BSTR b) { return _variant_t(CString(std::u16string_view(b ? b : u"", SysStringLen(b)))); };
  reply.values.push_back(_variant_t(GuidText(guid).c_str()));
  reply.values.push_back(text(source));
  reply.values.push_back(text(description));
  reply.values.push_back(text(helpFile));
  reply.values.push_back(_variant_t::Of(VT_UI4, context));
  SysFreeString(source);
  SysFreeString(description);
  SysFreeString(helpFile);
  // Fourteen values are in the reply here, so fifteen zeros are set, one of them for the HRESULT
  // that ServeRequest inserts. With two by-reference arguments both lists end at seventeen, and
  // those arguments sit at indexes 15 and 16.
  reply.refKinds.assign(reply.values.size() + 1, 0);  // the hr goes in front
  for (size_t i : byRef) {
    ServedRef& ref = refs[i];
    _variant_t out;
    if (ref.kind == VT_VARIANT) {
      out = std::move(ref.value);
      if (out.vt & VT_BYREF) out.Clear();
    } else if (ref.kind & VT_ARRAY) {
      // Emptying the slot hands the array to the answer, so the clean-up loop below does not
      // destroy it a second time. A null array still reports its kind.
      if (ref.array) out.AttachArray(std::exchange(ref.array, nullptr));
      else out.vt = ref.kind;
    } else if (ref.kind == VT_BSTR) {
      out = text(ref.text);
    } else if (ref.kind == VT_DISPATCH) {
      // The slot holds what the callee left: the reference held, or one it gave in its place.
      if (ref.dispatch) ref.dispatch->AddRef();
      out.AttachDispatch(ref.dispatch);
    } else if (ref.kind == VT_UNKNOWN) {
      out.AttachUnknown(std::exchange(ref.object, nullptr));
      // (its reference goes to the answer)
    } else {
      out = std::move(ref.value);
    }
    reply.values.push_back(std::move(out));
    reply.refKinds.push_back(ref.kind);
  }
  // Arrays and VT_UNKNOWN references have moved to the answer by now, so what is left to free is
  // mainly the strings and the dispatch slots' counts.
  for (ServedRef& ref : refs) {
    SysFreeString(ref.text);
    if (ref.object) ref.object->Release();
    if (ref.dispatch) ref.dispatch->Release();
    SafeArrayDestroy(ref.array);
  }
  return hr;
}

HRESULT ServeFindConnectionPoint(WireMessage& m, WireMessage& reply) {
  IUnknown* object = nullptr;
  IID iid;
  if (!ServedObject(m, &object) || m.values.size() != 2 || m.values[1].vt != VT_BSTR ||
      FAILED(CLSIDFromString(m.values[1].Text().GetString(), &iid)))
    return E_INVALIDARG;
  auto* container = dynamic_cast<IConnectionPointContainer*>(object);
  if (!container) return E_NOINTERFACE;
  _com_ptr_t<IConnectionPoint> point;
  const HRESULT hr = container->FindConnectionPoint(iid, &point);
  if (FAILED(hr)) return hr;
  _variant_t out;
  // The variant takes over a count without adding one, and the smart pointer releases its own on
  // return, so the answer needs this extra one.
  point->AddRef();
  out.AttachUnknown(point);
  reply.values.push_back(std::move(out));
  return S_OK;
}

HRESULT ServeAdvise(WireMessage& m, WireMessage& reply, bool advising) {
  IUnknown* object = nullptr;
  if (!ServedObject(m, &object) || m.values.size() != 2) return E_INVALIDARG;
  auto* point = dynamic_cast<IConnectionPoint*>(object);
  if (!point) return E_NOINTERFACE;
  // The second value depends on the direction: the cookie from an earlier Advise when unadvising,
  // the sink object when advising.
  if (!advising) return m.values[1].vt == VT_UI4 ? point->Unadvise(m.values[1].ulVal) : E_INVALIDARG;
  IUnknown* sink = ObjectOf(m.values[1]);
  if (!sink) return E_INVALIDARG;
  DWORD cookie = 0;
  const HRESULT hr = point->Advise(sink, &cookie);
  reply.values.push_back(_variant_t::Of(VT_UI4, cookie));
  return hr;
}

}  // namespace

void ServeRequest(IncomingWork& work) {
  WireMessage& m = work.message;
  WireMessage reply;
  reply.kind = WireKind::kReply;
  reply.op = m.op;
  reply.call = m.call;
  reply.chain = m.chain;
  // The calls this one makes belong to its chain.
  const uint64_t saved = CurrentChain();
  HRESULT hr = E_UNEXPECTED;
  SetCurrentChain(m.chain);
  // An exception from a served object becomes E_FAIL, so the chain is still restored and the
  // caller still gets an answer.
  try {
    switch (m.op) {
      case WireOp::kCreate: hr = ServeCreate(m, reply); break;
      case WireOp::kQueryInterface: hr = ServeQueryInterface(m); break;
      case WireOp::kGetIDsOfNames: hr = ServeGetIDsOfNames(m, reply); break;
      case WireOp::kInvoke: hr = ServeInvoke(m, reply); break;
      case WireOp::kFindConnectionPoint: hr = ServeFindConnectionPoint(m, reply); break;
      case WireOp::kAdvise: hr = ServeAdvise(m, reply, true); break;
      case WireOp::kUnadvise: hr = ServeAdvise(m, reply, false); break;
      // An unknown operation is answered too, so its caller is not left waiting.
      default: hr = E_NOTIMPL; break;
    }
  } catch (...) {
    hr = E_FAIL;
  }
  SetCurrentChain(saved);
  // Every reply starts with the HRESULT, so the handlers' own values move up by one: what
  // ServeCreate pushed at index 0 is read by the client at index 1.
  reply.values.insert(reply.values.begin(), _variant_t::Of(VT_I4, hr));
  // Keeps the kinds parallel to the values when a handler stopped or threw before both lists were
  // complete.
  if (!reply.refKinds.empty() && reply.refKinds.size() != reply.values.size()) reply.refKinds.resize(reply.values.size());
  // The request's values (and the references they hold) go before the answer does.
  m.values.clear();
  // A failed send on a channel that is still open points to the content, so a bare error can still
  // go through. On a closed channel there is nobody left to tell.
  if (!work.channel->Send(reply) && !work.channel->Closed()) {
    // A value the answer cannot carry: the caller hears that much.
    WireMessage failed;
    failed.kind = WireKind::kReply;
    failed.op = reply.op;
    failed.call = reply.call;
    failed.chain = reply.chain;
    failed.values.push_back(_variant_t::Of(VT_I4, RPC_E_INVALID_DATAPACKET));
    work.channel->Send(failed);
  }
}

// Answers a request without running it. The operation, call and chain are copied back as in
// ServeRequest, and the values are cleared first to drop the object references they hold.
void RefuseRequest(IncomingWork& work) {
  WireMessage reply;
  reply.kind = WireKind::kReply;
  reply.op = work.message.op;
  reply.call = work.message.call;
  reply.chain = work.message.chain;
  reply.values.push_back(_variant_t::Of(VT_I4, CO_E_SERVER_STOPPING));
  work.message.values.clear();
  work.channel->Send(reply);
}

// ---- publishing the class table
void PublishLocalServerClass(REFCLSID clsid) {
  LocalServerState& s = TheLocalServer();
  std::lock_guard<std::mutex> guard(s.lock);
  const std::u16string name = GuidText(clsid);
  // Counted even when listening fails below, so that each later withdrawal still finds its
  // registration.
  ++s.published[name];
  if (!LocalServerListenLocked(s)) return;
  // The class's entry names the socket; written aside and renamed, so a
  // client never finds it half made.
  const std::string entry = s.folder + "/" + LocalServerUtf8(name);
  // The process id in the name keeps two programs that publish the same class at once from writing
  // the same temporary link.
  const std::string aside = entry + "." + std::to_string(::getpid());
  ::unlink(aside.c_str());
  // The link holds only the socket's name, such as "server-4121", which resolves within the same
  // folder. The rename replaces an existing entry in one step, so the latest publisher of a class
  // is the one clients find.
  if (::symlink(s.socketName.c_str(), aside.c_str()) != 0 || ::rename(aside.c_str(), entry.c_str()) != 0) {
    LogRemote("cannot publish %s: %s", entry.c_str(), std::strerror(errno));
    ::unlink(aside.c_str());
  }
}

void WithdrawLocalServerClass(REFCLSID clsid) {
  LocalServerState& s = TheLocalServer();
  std::lock_guard<std::mutex> guard(s.lock);
  const std::u16string name = GuidText(clsid);
  auto it = s.published.find(name);
  // A class published twice goes from 2 to 1 here and stays visible. Only the last withdrawal
  // removes the entry.
  if (it == s.published.end() || --it->second > 0) return;
  s.published.erase(it);
  // The folder is still empty if listening never succeeded, and then no entry was written.
  if (s.folder.empty()) return;
  // Only our own entry: another program may have published the class since.
  const std::string entry = s.folder + "/" + LocalServerUtf8(name);
  char target[256];
  const ssize_t n = ::readlink(entry.c_str(), target, sizeof target - 1);
  // readlink does not terminate its text, so the string is built from the returned length.
  if (n > 0 && std::string(target, size_t(n)) == s.socketName) ::unlink(entry.c_str());
}

// ---- the client's side
HRESULT CreateRemoteInstance(REFCLSID clsid, REFIID riid, void** ppv) {
  *ppv = nullptr;
  // The proxy comes back as an IDispatch, whose pointer also serves as IUnknown. Other interfaces
  // are turned down before any connection is made.
  if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
  LocalServerState& s = TheLocalServer();
  std::shared_ptr<Channel> channel;
  {
    // Held through the connect and the greeting, so two threads after the same server end up
    // sharing one channel. It is released before the create call, which runs the server's code and
    // may take long.
    std::lock_guard<std::mutex> guard(s.lock);
    const std::string folder = LocalServerFolderLocked(s);
    if (folder.empty()) return E_ACCESSDENIED;
    const std::string entry = folder + "/" + LocalServerUtf8(GuidText(clsid));
    char target[256];
    const ssize_t n = ::readlink(entry.c_str(), target, sizeof target - 1);
    if (n <= 0) return CO_E_SERVER_EXEC_FAILURE;
    const std::string socket = folder + "/" + std::string(target, size_t(n));
    auto known = s.connections.find(socket);
    // A channel whose server has gone is not reused; the new one takes its place in the map once
    // it has been greeted.
    if (known != s.connections.end() && !known->second->Closed()) {
      channel = known->second;
    } else {
      posix::UniqueFd fd = posix::ConnectLocal(socket);
      if (!fd) return errno == EACCES || errno == EPERM ? E_ACCESSDENIED : CO_E_SERVER_EXEC_FAILURE;
      channel = Channel::Open(std::move(fd));
      if (!channel->WaitForHello(GetCallLimit())) {
        // Closed at once: the server refused us; no greeting: it does not answer.
        const bool refused = channel->Closed();
        channel->Shut();
        return refused ? E_ACCESSDENIED : CO_E_SERVER_EXEC_FAILURE;
      }
      // Stored only after the greeting, so a refused or silent connection is never handed to a
      // later caller.
      s.connections[socket] = channel;
    }
  }
  WireMessage request, reply;
  request.op = WireOp::kCreate;
  request.values.push_back(_variant_t(GuidText(clsid).c_str()));
  HRESULT hr = channel->Call(request, &reply);
  // This HRESULT tells whether the call got through; the server's own verdict is the first value
  // of the reply, read below. A lost connection is reported as a server that could not be started.
  if (FAILED(hr)) return hr == RPC_E_DISCONNECTED ? CO_E_SERVER_EXEC_FAILURE : hr;
  if (reply.values.empty() || reply.values[0].vt != VT_I4) return RPC_E_INVALID_DATAPACKET;
  hr = reply.values[0].lVal;
  if (FAILED(hr)) return hr;
  if (reply.values.size() != 2 || reply.values[1].vt != VT_DISPATCH || !reply.values[1].pdispVal)
    return RPC_E_INVALID_DATAPACKET;
  IDispatch* object = reply.values[1].pdispVal;
  // The caller gets its own count, since the reply gives up the one it holds when this function
  // returns.
  object->AddRef();
  *ppv = object;
  return S_OK;
}

}  // namespace plat::com::remote

void plat::com::SetLocalServerFolderForTesting(const std::string& folder) {
  remote::LocalServerState& s = remote::TheLocalServer();
  std::lock_guard<std::mutex> guard(s.lock);
  s.hookedFolder = folder;
  // The channels are keyed by socket paths in the former folder, so they are forgotten. The
  // listener moves to the new folder with the next publish.
  s.connections.clear();
}
