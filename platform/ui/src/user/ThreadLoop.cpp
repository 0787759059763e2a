// The message loop the MFC thread objects of platform/win32 run
// (CWinThread::Run, PumpMessage, AfxPumpMessage): this layer's queue calls,
// installed as this library loads.
#include <atomic>

#include "ui/WinUser.h"
#include "user/PreTranslate.h"
#include "win32/WinThread.h"

namespace {

// Gives the thread objects their loop as a table of functions, and holds two process-wide handlers
// that are installed from outside. Pre-translation is reached through the table, thread messages
// through DispatchMessageW. Both slots are atomic, since any thread's loop may read them, and an
// empty slot leaves the message unhandled.
BOOL ThreadLoopGet(MSG* msg) { return GetMessageW(msg, nullptr, 0, 0); }
BOOL ThreadLoopPeek(MSG* msg) { return PeekMessageW(msg, nullptr, 0, 0, PM_NOREMOVE); }
void ThreadLoopDispatch(const MSG* msg) {
  TranslateMessage(msg);
  DispatchMessageW(msg);
}
// The peek is made for its side effect: a thread's queue is created on first use, and
// PostThreadMessageW fails for a thread without one. PM_NOREMOVE leaves waiting messages in place.
void ThreadLoopMakeQueue() {
  MSG msg{};
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

const plat::ThreadMessageLoop kThreadLoop{&ThreadLoopGet, &ThreadLoopPeek, &ThreadLoopDispatch, &ThreadLoopMakeQueue,
                                          &plat::ui::detail::PreTranslateThroughWindows};

const bool kThreadLoopInstalled = (plat::InstallThreadMessageLoop(&kThreadLoop), true);

}  // namespace

namespace {
std::atomic<BOOL (*)(MSG*)> g_threadLoopPreTranslate{nullptr};
}  // namespace

void plat::ui::detail::InstallWindowPreTranslate(BOOL (*preTranslate)(MSG* msg)) {
  g_threadLoopPreTranslate.store(preTranslate);
}

namespace {
std::atomic<void (*)(const MSG&)> g_threadLoopThreadMessages{nullptr};
}  // namespace

void plat::ui::detail::InstallThreadMessageHandler(void (*handler)(const MSG& msg)) {
  g_threadLoopThreadMessages.store(handler);
}

void plat::ui::detail::DispatchThreadMessage(const MSG& msg) {
  if (void (*handler)(const MSG&) = g_threadLoopThreadMessages.load()) handler(msg);
}

BOOL plat::ui::detail::PreTranslateThroughWindows(MSG* msg) {
  BOOL (*preTranslate)(MSG*) = g_threadLoopPreTranslate.load();
  return preTranslate && msg ? preTranslate(msg) : FALSE;
}
