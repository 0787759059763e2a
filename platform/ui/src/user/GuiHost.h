#pragma once
// The toolkit behind the GUI thread, as the window core sees it. The core
// knows no toolkit: the GUI library (orvuiqt) installs a host here when the
// GUI starts, and the core then waits for messages in the toolkit's event
// dispatcher on that thread instead of on its own condition, and tells the
// host whenever something reaches the GUI thread's queue. Without a host,
// and on every other thread, the core works exactly as it does headless.
//
// The host is installed and removed on the GUI thread only. QueueWoken is
// called on any thread with the GUI queue's lock held: it must neither block
// nor call back into the window core.
#include <chrono>
#include <cstddef>

#include "ui/Export.h"
#include "ui/WinUser.h"

namespace plat::ui::detail {

using GuiClock = std::chrono::steady_clock;

class GuiHost {
 public:
  virtual ~GuiHost() = default;
  // A message was posted or sent to the GUI thread, or its quit flag or its
  // timers changed: a wait in the dispatcher must end.
  virtual void QueueWoken() = 0;
  // On the GUI thread: handles the toolkit's pending events; with wait,
  // first waits in the dispatcher until an event comes, the queue is woken
  // or the deadline passes (GuiClock::time_point::max(): no deadline).
  virtual void ProcessEvents(bool wait, GuiClock::time_point deadline) = 0;
};

// Makes the calling thread the GUI thread behind the host (null: removes
// the host; the thread is headless again). After the call returns no other
// thread calls the previous host.
UIP_API void InstallGuiHost(GuiHost* host);

// When the calling thread's next timer is due (max when it has none).
UIP_API GuiClock::time_point NextTimerDue();

// Handles what the calling thread's queue holds now, without waiting and
// without the toolkit's events: the messages other threads sent, then up to
// limit posted messages and due timers as the thread's own loop would
// (its thread object's PreTranslateMessage, then TranslateMessage and
// DispatchMessageW). WM_QUIT stays in the queue for the loop that ends on
// it. Returns how many posted messages and timers were handled. The
// toolkit's own nested loops (its dialogs, menus, drags) run this whenever
// the queue is woken or a timer is due, so nothing waits for them to end.
UIP_API size_t PumpQueuedMessages(size_t limit);

}  // namespace plat::ui::detail
