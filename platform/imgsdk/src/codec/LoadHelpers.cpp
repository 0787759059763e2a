// The pool of load helpers, the requests the library sends them and the loop
// a helper runs (imgsdk/ImagingLoadHelper.h).
//
// A request and a reply are each one frame: its length (8 bytes), then its
// bytes (store/Wire.h). The reply holds the load's result, the session's
// text and, after a load that succeeded, the whole picture. The parent
// checks a reply as it checks a file: a helper decodes untrusted bytes.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "codec/LoadHelpers.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingLoadHelper.h"
#include "posix/ChildProcess.h"
#include "posix/Fd.h"
#include "store/Wire.h"
#include "win32/ScopeExit.h"
#include "win32/SystemInfo.h"

namespace plat::img {

namespace {

constexpr uint32_t kLoadHelperMagic = 0x4f4c4831;  // request frames start with it
// A request is a path and a few numbers; anything longer is no request.
constexpr uint64_t kLoadHelperRequestLimit = 1 << 20;
// A picture's reply: the store's largest buffer, its mask and metadata.
constexpr uint64_t kLoadHelperReplyLimit = 3 * store::kMaxBufferBytes;
constexpr int kLoadHelperWaitMs = 120000;
constexpr auto kLoadHelperEndGrace = std::chrono::seconds(5);
constexpr auto kLoadHelperAbortPoll = std::chrono::milliseconds(50);
// A helper holds about 40 MB while it serves thumbnails and previews; the
// pool's share of a process tree that catalogues within 1 GB (beside the
// metadata tools and the program itself) is 240 MB.
constexpr int kLoadHelperMb = 40;
constexpr int kLoadHelperMemoryMb = 240;

// Set in the helper process itself: its loads run there.
std::atomic<bool> g_loadHelperProcess{false};
// Set while this thread waits for a helper: a load that a progress callback
// starts meanwhile runs in the process, so threads holding every helper
// cannot wait for one another.
thread_local bool t_loadHelperHeld = false;

struct LoadHelper {
  posix::ChildProcess child;
  unsigned generation = 0;
};

std::string LoadHelperBesideLibrary() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&ServeLoadRequests), &info) || !info.dli_fname) return {};
  std::string library = info.dli_fname;
  const size_t slash = library.rfind('/');
  if (slash == std::string::npos) return {};
  return library.substr(0, slash) + "/orvida-imgload";
}

// The helpers that may run at once: one per processor of the affinity mask
// (as the platform counts them everywhere), at least two, and no more than
// fit in the helpers' share of memory. The load of a camera picture is most
// of what its thumbnail costs (the caller's checksum, resizing and storing
// come to about a third of it), so each worker that makes thumbnails needs
// a helper of its own: with a third of six processors, four of six workers
// waited for two helpers.
int LoadHelperLimit() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  const int processors = std::max(static_cast<int>(info.dwNumberOfProcessors), 1);
  return std::max(std::min(processors, kLoadHelperMemoryMb / kLoadHelperMb), 2);
}

class LoadHelperPool {
 public:
  static LoadHelperPool& Instance() {
    static LoadHelperPool pool;
    return pool;
  }
  ~LoadHelperPool() { EndIdle(); }

  bool On() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_offCount == 0 && !m_unavailable;
  }
  int WaitMs() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_waitMs;
  }
  bool Hold() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hold;
  }

  // A helper for one load, started if none is free; null when none can be.
  std::unique_ptr<LoadHelper> Acquire() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      if (m_offCount || m_unavailable) return nullptr;
      if (!m_idle.empty()) {
        std::unique_ptr<LoadHelper> helper = std::move(m_idle.back());
        m_idle.pop_back();
        m_busy.insert(helper->child.Pid());
        return helper;
      }
      if (m_running < m_limit) return Start(lock);
      m_changed.wait(lock);
    }
  }

  // Takes a helper back after a load: kept when it answered, else ended.
  void Release(std::unique_ptr<LoadHelper> helper, bool answered) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_busy.erase(helper->child.Pid());
    if (answered && helper->generation == m_generation) {
      m_idle.push_back(std::move(helper));
    } else {
      --m_running;
      lock.unlock();
      if (!answered) helper->child.Kill();
      helper.reset();
      lock.lock();
    }
    m_changed.notify_all();
  }

  void EndIdle() {
    std::vector<std::unique_ptr<LoadHelper>> ending;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      ++m_generation;
      ending.swap(m_idle);
      m_running -= int(ending.size());
      m_changed.notify_all();
    }
    for (std::unique_ptr<LoadHelper>& helper : ending) helper->child.End(kLoadHelperEndGrace);
  }

  std::vector<pid_t> Pids() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<pid_t> pids(m_busy.begin(), m_busy.end());
    for (const std::unique_ptr<LoadHelper>& helper : m_idle) pids.push_back(helper->child.Pid());
    return pids;
  }

  void SetOff(bool off) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_offCount += off ? 1 : -1;
    m_changed.notify_all();
  }

  // Test set-ups; the helpers started before them end.
  void Configure(std::string program, int waitMs, bool hold) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_program = std::move(program);
      m_waitMs = waitMs;
      m_hold = hold;
      m_unavailable = false;
      m_said = false;
    }
    EndIdle();
  }
  void Reset() { Configure(LoadHelperBesideLibrary(), kLoadHelperWaitMs, false); }

 private:
  // Starts a helper outside the lock, on a place counted for it.
  std::unique_ptr<LoadHelper> Start(std::unique_lock<std::mutex>& lock) {
    ++m_running;
    const std::string program = m_program;
    const unsigned generation = m_generation;
    lock.unlock();
    std::optional<posix::ChildProcess> child;
    if (!program.empty() && ::access(program.c_str(), X_OK) == 0) child = posix::ChildProcess::Start(program, {});
    const int reason = errno;
    lock.lock();
    if (!child) {
      --m_running;
      if (generation == m_generation) m_unavailable = true;
      SayUnavailable(program, reason);
      m_changed.notify_all();
      return nullptr;
    }
    auto helper = std::make_unique<LoadHelper>(LoadHelper{std::move(*child), generation});
    m_busy.insert(helper->child.Pid());
    return helper;
  }

  void SayUnavailable(const std::string& program, int reason) {
    if (std::exchange(m_said, true)) return;
    std::fprintf(stderr, "orvida: the load helper %s cannot be started (%s); pictures are decoded in this process\n",
                 program.empty() ? "(not found)" : program.c_str(), std::strerror(reason));
  }

  LoadHelperPool() : m_program(LoadHelperBesideLibrary()), m_limit(LoadHelperLimit()) {}

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::unique_ptr<LoadHelper>> m_idle;
  std::set<pid_t> m_busy;
  std::string m_program;
  int m_limit = 1;
  int m_running = 0;  // idle and busy
  unsigned m_generation = 0;
  int m_offCount = 0;
  bool m_unavailable = false, m_said = false, m_hold = false;
  int m_waitMs = kLoadHelperWaitMs;
};

// ---- frames
// A helper's output is a sequence of frames, each opened by its kind: a
// progress report (a percent) or the reply (its length, then its bytes).
constexpr char kLoadHelperProgressFrame = 'P', kLoadHelperReplyFrame = 'R';

bool LoadHelperWriteRequest(const posix::ChildProcess& child, const std::vector<BYTE>& payload) {
  const uint64_t size = payload.size();
  return child.WriteInput(&size, sizeof size) && child.WriteInput(payload.data(), payload.size());
}

bool LoadHelperWriteReply(int fd, const std::vector<BYTE>& payload) {
  const uint64_t size = payload.size();
  return posix::WriteAll(fd, &kLoadHelperReplyFrame, 1) && posix::WriteAll(fd, &size, sizeof size) &&
         posix::WriteAll(fd, payload.data(), payload.size());
}

// The helper's progress callback: the report goes to the parent, whose
// session's callback hears it.
void LoadHelperSendProgress(ULONG_PTR fd, short percent) {
  BYTE frame[1 + sizeof(short)];
  frame[0] = BYTE(kLoadHelperProgressFrame);
  std::memcpy(frame + 1, &percent, sizeof percent);
  posix::WriteAll(int(fd), frame, sizeof frame);
}

struct LoadHelperRequest {
  bool hold = false;
  int page = 0, boxWidth = 0, boxHeight = 0, forcedTurn = 0;
  bool autoRotate = true, precision16 = true;
  unsigned long long maxLoadPixels = 0;
  std::string posixPath, upperExtension;
  CString cmykProfile;
};

std::vector<BYTE> LoadHelperEncode(const LoadHelperRequest& request) {
  std::vector<BYTE> bytes;
  store::WireWriter out(bytes);
  out.Value(kLoadHelperMagic);
  out.Value(request.hold);
  for (int value : {request.page, request.boxWidth, request.boxHeight, request.forcedTurn}) out.Value(value);
  out.Value(request.autoRotate);
  out.Value(request.precision16);
  out.Value(request.maxLoadPixels);
  out.Text(request.posixPath);
  out.Text(request.upperExtension);
  out.Text(request.cmykProfile);
  return bytes;
}

std::optional<LoadHelperRequest> LoadHelperDecode(const std::vector<BYTE>& bytes) {
  store::WireReader in(bytes.data(), bytes.size());
  LoadHelperRequest request;
  if (in.Value<uint32_t>() != kLoadHelperMagic) return std::nullopt;
  request.hold = in.Value<bool>();
  for (int* value : {&request.page, &request.boxWidth, &request.boxHeight, &request.forcedTurn})
    *value = in.Value<int>();
  request.autoRotate = in.Value<bool>();
  request.precision16 = in.Value<bool>();
  request.maxLoadPixels = in.Value<unsigned long long>();
  request.posixPath = in.Text();
  request.upperExtension = in.Text();
  request.cmykProfile = in.WideText();
  if (!in.AtEnd()) return std::nullopt;
  return request;
}

// The helper's answer to one request.
std::vector<BYTE> LoadHelperAnswer(const LoadHelperRequest& request, int replies) {
  session::State state;
  // Every report goes to the parent: its session's callback hears them, and
  // each shows the helper at work, not hung.
  state.progress[int(Phase::Load)] = {&LoadHelperSendProgress, ULONG_PTR(replies)};
  state.settings.autoRotate = request.autoRotate;
  state.settings.precision16 = request.precision16;
  state.settings.maxLoadPixels = request.maxLoadPixels;
  if (GetCMYKProfilePath() != request.cmykProfile) SetCMYKProfilePath(request.cmykProfile);
  codec::LoadSource source;
  source.posixPath = request.posixPath;
  source.upperExtension = request.upperExtension;
  int result = 0;
  try {
    result = codec::RunPathLoadHere(state, source, request.page, request.boxWidth, request.boxHeight,
                                    request.forcedTurn);
  } catch (const std::bad_alloc&) {
    result = session::Fail(state, u"there is not enough memory for the picture");
  }
  std::vector<BYTE> reply;
  store::WireWriter out(reply);
  out.Value(result);
  out.Text(state.lastError);
  if (result && state.picture) state.picture->AppendWire(reply);
  return reply;
}

// The helper's reply, waited for while the load is not aborted, its
// progress reports passed to the session's callback on the way; the wait's
// bound counts from the last report. Empty with the failure's text when no
// reply came whole.
std::optional<std::vector<BYTE>> LoadHelperReply(const posix::ChildProcess& child, session::State& state, int waitMs,
                                                 CString& failure) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  const CString ended = u"the picture's decoder ended while decoding the file";
  for (;;) {
    while (!child.WaitForOutput(kLoadHelperAbortPoll)) {
      if (state.abortLoad) {
        failure = u"the load was aborted";
        return std::nullopt;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        failure = u"the picture's decoder did not answer in time";
        return std::nullopt;
      }
    }
    char kind = 0;
    if (!child.ReadExactly(&kind, 1, deadline)) break;
    if (kind == kLoadHelperProgressFrame) {
      short percent = 0;
      if (!child.ReadExactly(&percent, sizeof percent, deadline)) break;
      if (!session::ReportProgress(state, Phase::Load, percent)) {
        failure = u"the load was aborted";
        return std::nullopt;
      }
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
      continue;
    }
    uint64_t size = 0;
    if (kind != kLoadHelperReplyFrame || !child.ReadExactly(&size, sizeof size, deadline) ||
        size > kLoadHelperReplyLimit)
      break;
    std::vector<BYTE> reply(static_cast<size_t>(size));
    if (!child.ReadExactly(reply.data(), reply.size(), deadline)) break;
    return reply;
  }
  failure = ended;
  return std::nullopt;
}

}  // namespace

namespace codec {

bool LoadHelperTakes(const session::State& /*state*/, FileKind kind, const LoadSource& source) {
  if (source.IsMemory() || g_loadHelperProcess || t_loadHelperHeld) return false;
  if (kind != FileKind::JPEG && kind != FileKind::PNG && kind != FileKind::TIFF && kind != FileKind::WebP)
    return false;
  return LoadHelperPool::Instance().On();
}

std::optional<int> LoadInHelper(session::State& state, const LoadSource& source, int page, int boxWidth,
                                int boxHeight, int forcedTurn) {
  LoadHelperPool& pool = LoadHelperPool::Instance();
  std::unique_ptr<LoadHelper> helper = pool.Acquire();
  if (!helper) return std::nullopt;
  bool answered = false;
  t_loadHelperHeld = true;
  auto release = plat::MakeScopeExit([&] {
    t_loadHelperHeld = false;
    pool.Release(std::move(helper), answered);
  });
  LoadHelperRequest request;
  request.hold = pool.Hold();
  request.page = page;
  request.boxWidth = boxWidth;
  request.boxHeight = boxHeight;
  request.forcedTurn = forcedTurn;
  request.autoRotate = state.settings.autoRotate;
  request.precision16 = state.settings.precision16;
  request.maxLoadPixels = state.settings.maxLoadPixels;
  request.posixPath = source.posixPath;
  request.upperExtension = source.upperExtension;
  request.cmykProfile = GetCMYKProfilePath();
  CString failure = u"the picture's decoder ended while decoding the file";
  if (!LoadHelperWriteRequest(helper->child, LoadHelperEncode(request))) return session::Fail(state, failure);
  const std::optional<std::vector<BYTE>> reply = LoadHelperReply(helper->child, state, pool.WaitMs(), failure);
  if (!reply) return session::Fail(state, failure);
  store::WireReader in(reply->data(), reply->size());
  const int result = in.Value<int>();
  CString text = in.WideText();
  if (!in.Ok()) return session::Fail(state, failure);
  answered = true;
  if (!result) return session::Fail(state, text);
  std::optional<store::Picture> picture = store::Picture::FromWire(in.Rest(), in.RestSize());
  if (!picture) {
    answered = false;
    return session::Fail(state, u"the picture's decoder gave a damaged picture");
  }
  state.lastError = text;
  state.picture = std::move(*picture);
  return 1;
}

}  // namespace codec

int ServeLoadRequests(int input, int output) {
  g_loadHelperProcess = true;
  // Replies own this output: anything a library prints goes to standard error.
  posix::UniqueFd replies(::dup(output));
  if (!replies || ::dup2(2, output) < 0) return 2;
  for (;;) {
    uint64_t size = 0;
    if (posix::ReadFull(input, &size, sizeof size) != ssize_t(sizeof size)) return 0;
    if (size > kLoadHelperRequestLimit) return 2;
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    if (posix::ReadFull(input, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return 0;
    const std::optional<LoadHelperRequest> request = LoadHelperDecode(bytes);
    if (!request) return 2;
    if (request->hold) {
      // A helper that hangs, until its parent ends it.
      char sink;
      while (posix::ReadFull(input, &sink, 1) == 1) {
      }
      return 0;
    }
    if (!LoadHelperWriteReply(replies.Get(), LoadHelperAnswer(*request, replies.Get()))) return 0;
  }
}

void EndLoadHelpers() { LoadHelperPool::Instance().EndIdle(); }

LoadHelpersOffForTesting::LoadHelpersOffForTesting() { LoadHelperPool::Instance().SetOff(true); }
LoadHelpersOffForTesting::~LoadHelpersOffForTesting() { LoadHelperPool::Instance().SetOff(false); }

LoadHelperSetupForTesting::LoadHelperSetupForTesting(const std::string& program, int waitMs, bool hold) {
  LoadHelperPool::Instance().Configure(program, waitMs, hold);
}
LoadHelperSetupForTesting::~LoadHelperSetupForTesting() { LoadHelperPool::Instance().Reset(); }

std::vector<pid_t> LoadHelperPidsForTesting() { return LoadHelperPool::Instance().Pids(); }
std::string LoadHelperProgramForTesting() { return LoadHelperBesideLibrary(); }

std::vector<unsigned char> PictureBytesForTesting(Session session) {
  std::vector<BYTE> bytes;
  if (const std::shared_ptr<session::State> state = session::FindSession(session); state && state->picture)
    state->picture->AppendWire(bytes);
  return bytes;
}

}  // namespace plat::img
