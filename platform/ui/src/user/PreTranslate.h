#pragma once
// The pre-translation of a message by its window and the window's parents.
// The window classes (CWnd, in the library above the window core) install
// it as their library loads; every pump of a thread's queue asks it before
// the thread object's PreTranslateMessage.
#include "ui/Export.h"
#include "ui/WinUser.h"

namespace plat::ui::detail {
// Set once; null answers FALSE.
UIP_API void InstallWindowPreTranslate(BOOL (*preTranslate)(MSG* msg));
// TRUE when the window tree ate the message.
UIP_API BOOL PreTranslateThroughWindows(MSG* msg);
// The handler of messages posted to a thread (no window) that reach
// DispatchMessageW: the framework's end of the session (GUI library) takes
// its own; set once, null handles nothing.
UIP_API void InstallThreadMessageHandler(void (*handler)(const MSG& msg));
void DispatchThreadMessage(const MSG& msg);
}  // namespace plat::ui::detail
