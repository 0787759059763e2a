// The message loop the MFC thread objects of platform/win32 run
// (CWinThread::Run, PumpMessage, AfxPumpMessage): this layer's queue calls,
// installed as this library loads.
#include "ui/WinUser.h"
#include "win32/WinThread.h"

namespace {

BOOL ThreadLoopGet(MSG* msg) { return GetMessageW(msg, nullptr, 0, 0); }
BOOL ThreadLoopPeek(MSG* msg) { return PeekMessageW(msg, nullptr, 0, 0, PM_NOREMOVE); }
void ThreadLoopDispatch(const MSG* msg) {
  TranslateMessage(msg);
  DispatchMessageW(msg);
}
void ThreadLoopMakeQueue() {
  MSG msg{};
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

const plat::ThreadMessageLoop kThreadLoop{&ThreadLoopGet, &ThreadLoopPeek, &ThreadLoopDispatch, &ThreadLoopMakeQueue};

const bool kThreadLoopInstalled = (plat::InstallThreadMessageLoop(&kThreadLoop), true);

}  // namespace
