#pragma once
// Runs a clean-up on every way out of a scope, exceptions included, unless
// released first: `auto closer = plat::MakeScopeExit([&] { ::close(fd); });`.
// The clean-up must not throw.
#include <type_traits>
#include <utility>

namespace plat {

template <typename Callable>
class [[nodiscard]] ScopeExit {
 public:
  template <typename Fn>
  explicit ScopeExit(Fn&& fn) : m_fn(std::forward<Fn>(fn)) {}
  ScopeExit(ScopeExit&& other) noexcept : m_fn(std::move(other.m_fn)), m_engaged(other.m_engaged) {
    other.Release();
  }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ScopeExit& operator=(ScopeExit&&) = delete;
  ~ScopeExit() {
    if (m_engaged) m_fn();
  }

  // The clean-up will not run.
  void Release() { m_engaged = false; }

 private:
  Callable m_fn;
  bool m_engaged = true;
};

template <typename Callable>
ScopeExit<std::decay_t<Callable>> MakeScopeExit(Callable&& fn) {
  return ScopeExit<std::decay_t<Callable>>(std::forward<Callable>(fn));
}

}  // namespace plat
