#pragma once
// A session's state and the table that maps handles to it. Calls look a
// session up under the table's lock and then work on their own reference, so
// destroying one session never pulls the state from under a call on another.
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <optional>

#include "imgsdk/ImagingSdk.h"
#include "store/PixelStore.h"

namespace plat::img::session {

struct OperationRect {
  int left = -1, top = 0, right = 0, bottom = 0;  // left -1: none
  short flag = 0;
  bool IsSet() const { return left != -1; }
};

struct ProgressHook {
  ProgressCallback callback = nullptr;
  ULONG_PTR user = 0;
};

struct State {
  SessionSettings settings;
  std::optional<store::Picture> picture;
  CString lastError;
  OperationRect rect;
  ProgressHook progress[3];
  std::atomic<bool> abortLoad{false};
  std::atomic<bool> abortOperation{false};
};

std::shared_ptr<State> FindSession(Session session);
// Enters a new state into the table under a fresh id.
Session AddSession(std::shared_ptr<State> state);
// Whether a failure of NewSession was injected for this call.
bool TakeInjectedSessionFailure();
bool RemoveSession(Session session);

// Sets the session's text and gives 0.
inline int Fail(State& state, const char16_t* text) {
  state.lastError = text;
  return 0;
}
inline int Fail(State& state, const CString& text) {
  state.lastError = text;
  return 0;
}

// The picture, or null with "no picture".
store::Picture* PictureOf(State& state);

// Runs fn(state) on the session: 0 for an unknown handle, and a failure
// with a text when memory runs out.
template <typename Fn>
int WithSession(Session session, Fn&& fn) {
  const std::shared_ptr<State> state = FindSession(session);
  if (!state) return 0;
  try {
    return fn(*state);
  } catch (const std::bad_alloc&) {
    return Fail(*state, u"there is not enough memory for the picture");
  }
}

// The same for calls that need the picture.
template <typename Fn>
int WithPicture(Session session, Fn&& fn) {
  return WithSession(session, [&](State& state) -> int {
    store::Picture* picture = PictureOf(state);
    return picture ? fn(state, *picture) : 0;
  });
}

// Calls the phase's callback; false when an abort of the phase was asked.
bool ReportProgress(State& state, Phase phase, short percent);
// A row-progress function for store conversions of the picture's height,
// reporting each tenth for the processing phase.
std::function<bool(int)> RowProgress(State& state, int height);
// Clears the operation's abort flag when made and when it ends.
class OperationScope {
 public:
  explicit OperationScope(State& state) : m_state(state) { m_state.abortOperation = false; }
  ~OperationScope() { m_state.abortOperation = false; }
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

 private:
  State& m_state;
};

}  // namespace plat::img::session
