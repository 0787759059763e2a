#pragma once
// The GUI thread. StartGui makes the one toolkit application of the process
// on the calling thread, which becomes the GUI thread: from then on its
// message loop (GetMessageW, PeekMessageW, WaitMessage,
// MsgWaitForMultipleObjects) waits in the toolkit's event dispatcher and
// handles the toolkit's events, a message posted or sent from another
// thread wakes it at once, and its timers bound the wait. The toolkit's own
// nested loops (its dialogs, menus, drags) keep the thread's queue moving
// through the same pump as the outer loop. Every other thread, and every
// thread of a process that never starts the GUI, stays headless.
//
// StartGui and StopGui live in the GUI library (orvuiqt), which only the GUI
// programs and their tests link; IsGuiThread lives in the window core, so
// headless code may ask it too. No toolkit type appears here.
//
// The platform is the toolkit's choice (QT_QPA_PLATFORM; the tests run on
// "offscreen"). The application's font is fixed, DejaVu Sans at 11 pixels
// (the stock GUI font of the drawing layer), so every machine lays out alike.
#include <string>
#include <vector>

#include "ui/Export.h"

#define UIQT_API __attribute__((visibility("default")))

namespace plat::ui {

// The argument vector is the program's (its first entry the program's
// name); the toolkit takes its own options out of a copy. False when a GUI
// already runs in this process or the toolkit cannot start. Where no display
// can be opened it says so first, in one line on standard error that names
// the program; a toolkit that fails later in its start says why in one such
// line and ends the process with code 1, as it would otherwise abort.
UIQT_API bool StartGui(const std::vector<std::string>& arguments);
// Whether the calling thread is the GUI thread of a running GUI.
UIP_API bool IsGuiThread();
// On the GUI thread: ends the toolkit application; the thread is headless
// again. Windows still open go on without the screen. Elsewhere: nothing.
UIQT_API void StopGui();
// The end of the session from outside (SIGTERM, SIGINT, SIGHUP): on the GUI
// thread the main window gets WM_QUERYENDSESSION and, when it agrees,
// WM_CLOSE; without a main window the message loop ends. A signal while one
// is handled, or after the close it asked for took the window, is ignored.
// Call it on the thread that becomes the GUI thread, before any other
// thread is made (the signals are blocked in the threads made after it);
// AfxWinMain calls it first. A second call only blocks the signals again.
UIQT_API void InstallEndSession();
// MFC's entry for a program's application object (AfxGetApp, the program's
// one static CWinApp): starts the GUI with the arguments, runs InitInstance,
// then the message loop (Run) or, when start-up failed, ExitInstance, and
// stops the GUI; the exit code. -1 without an application object or when
// the GUI cannot start.
UIQT_API int AfxWinMain(const std::vector<std::string>& arguments);

}  // namespace plat::ui
