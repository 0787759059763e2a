/*
 * Creates, copies and destroys sessions and gives access to their settings, rectangle, progress
 * hooks and abort flags. Calls on a session mostly go through WithSession, which holds a reference
 * for the length of the call and turns an exhausted memory into an error text. Settings that
 * belong to the process rather than to a session sit in a separate object under its own mutex.
 */
#include <mutex>

#include "session/SessionState.h"

namespace plat::img {

using session::State;

// Gives 0, which the table never hands out as a handle, when a failure is injected or memory runs
// out.
Session NewSession() {
  if (session::TakeInjectedSessionFailure()) return 0;
  try {
    return session::AddSession(std::make_shared<State>());
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// The copy takes over settings, picture and rectangle but starts with no progress hooks, no error
// text and clear abort flags. If memory runs out, the text goes to the source session and the
// result stays 0.
Session DuplicateSession(Session source) {
  Session copy = 0;
  session::WithSession(source, [&](State& state) -> int {
    auto duplicate = std::make_shared<State>();
    duplicate->settings = state.settings;
    duplicate->picture = state.picture;
    duplicate->rect = state.rect;
    copy = session::AddSession(std::move(duplicate));
    return 1;
  });
  return copy;
}

// A call already running on the session keeps its own reference, so the state is freed only when
// that call ends.
int DestroySession(Session session) { return session::RemoveSession(session) ? 1 : 0; }

int ExchangePictures(Session a, Session b) {
  const std::shared_ptr<State> first = session::FindSession(a);
  const std::shared_ptr<State> second = session::FindSession(b);
  // The text goes to whichever session does exist, since the missing one has nowhere to keep it.
  if (!first || !second) {
    if (first) session::Fail(*first, u"the other session does not exist");
    if (second) session::Fail(*second, u"the other session does not exist");
    return 0;
  }
  // Only the pictures change places; settings, rectangles and hooks stay with their sessions. Two
  // equal handles succeed with nothing to do.
  if (first != second) first->picture.swap(second->picture);
  return 1;
}

int UnloadPicture(Session session) {
  return session::WithSession(session, [](State& state) {
    state.picture.reset();
    return 1;
  });
}

bool IsSession(Session session) { return session::FindSession(session) != nullptr; }

// WithSession does not clear the text on success, so it can stem from an earlier call than the
// last one.
CString GetLastErrorText(Session session) {
  const std::shared_ptr<State> state = session::FindSession(session);
  return state ? state->lastError : CString();
}

int GetSettings(Session session, SessionSettings& settings) {
  return session::WithSession(session, [&](State& state) {
    settings = state.settings;
    return 1;
  });
}

int SetSettings(Session session, const SessionSettings& settings) {
  return session::WithSession(session, [&](State& state) {
    state.settings = settings;
    return 1;
  });
}

namespace {

struct ProcessSettings {
  std::mutex lock;
  CString cmykProfilePath;
  bool useNikonSdk = false;
};

ProcessSettings& TheProcessSettings() {
  static ProcessSettings settings;
  return settings;
}

}  // namespace

void SetCMYKProfilePath(const CString& path) {
  ProcessSettings& settings = TheProcessSettings();
  std::lock_guard<std::mutex> guard(settings.lock);
  settings.cmykProfilePath = path;
}

CString GetCMYKProfilePath() {
  ProcessSettings& settings = TheProcessSettings();
  std::lock_guard<std::mutex> guard(settings.lock);
  // The return value is built before the guard releases the mutex, so a concurrent set cannot
  // change the path halfway.
  return settings.cmykProfilePath;
}

void SetUseNikonSDK(bool use) {
  ProcessSettings& settings = TheProcessSettings();
  std::lock_guard<std::mutex> guard(settings.lock);
  settings.useNikonSdk = use;
}

bool GetUseNikonSDK() {
  ProcessSettings& settings = TheProcessSettings();
  std::lock_guard<std::mutex> guard(settings.lock);
  return settings.useNikonSdk;
}

int SetOperationRect(Session session, int left, int top, int right, int bottom, short flag) {
  return session::WithSession(session, [&](State& state) {
    // A left of -1 means no rectangle and discards the other arguments: -1, 5, 9, 9, 1 is stored
    // as -1, 0, 0, 0, 0.
    state.rect = left == -1 ? session::OperationRect{} : session::OperationRect{left, top, right, bottom, flag};
    return 1;
  });
}

int GetOperationRect(Session session, int& left, int& top, int& right, int& bottom, short& flag) {
  return session::WithSession(session, [&](State& state) {
    left = state.rect.left;
    top = state.rect.top;
    right = state.rect.right;
    bottom = state.rect.bottom;
    flag = state.rect.flag;
    return 1;
  });
}

int SetProgressCallback(Session session, Phase phase, ProgressCallback callback, ULONG_PTR user) {
  return session::WithSession(session, [&](State& state) {
    // The phase indexes the array unchecked and must be 0 to 2. A null callback also drops the
    // user value.
    state.progress[int(phase)] = callback ? session::ProgressHook{callback, user} : session::ProgressHook{};
    return 1;
  });
}

int AbortLoad(Session session) {
  return session::WithSession(session, [](State& state) {
    state.abortLoad = true;
    return 1;
  });
}

// An OperationScope clears this flag when it is made, so a request that arrives before the scope
// starts is lost to that operation.
int AbortOperation(Session session) {
  return session::WithSession(session, [](State& state) {
    state.abortOperation = true;
    return 1;
  });
}

bool AbortRequested(Session session, Phase phase) {
  const std::shared_ptr<State> state = session::FindSession(session);
  if (!state) return false;
  return phase == Phase::Process ? state->abortOperation.load() : state->abortLoad.load();
}

}  // namespace plat::img
