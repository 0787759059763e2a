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
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/DragDrop.h"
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
  // On the GUI thread, without waiting: the toolkit's pending events as
  // ProcessEvents handles them, but the repaints it has queued wait for the
  // next ProcessEvents (PeekMessageW with PM_QS_INPUT).
  virtual void ProcessInputEvents() { ProcessEvents(false, GuiClock::time_point::max()); }

  // ---- the windows of the GUI thread on the screen
  // Called on the GUI thread as the window's state changes; a change made
  // from another thread reaches the host there too, and the widget follows
  // on the GUI thread. The host reads the state through GetGuiWindowState.
  // A window was made (before WM_NCCREATE): it gets its widget.
  virtual void WindowCreated(HWND hwnd) = 0;
  // Its position, size, visibility, enabling, title, parent, stacking,
  // show state or opacity changed.
  virtual void WindowChanged(HWND hwnd) = 0;
  // The window is gone: so is its widget.
  virtual void WindowDestroyed(HWND hwnd) = 0;
  // The program's active window is now this one (null: none).
  virtual void WindowActivated(HWND hwnd) = 0;
  // The GUI thread's focus is now on this window (null: none).
  virtual void WindowFocused(HWND hwnd) = 0;
  // The window asks for the user's attention.
  virtual void WindowFlashed(HWND hwnd) = 0;
  // Part of the window (client coordinates) must be painted: its widget
  // repaints it when Qt paints next (now: at once).
  virtual void WindowInvalidated(HWND hwnd, const RECT& rect, bool now) = 0;

  // ---- the pointer (ui/Mouse.h), from the GUI thread
  // The thread's capture is now on this window (null: none).
  virtual void CaptureChanged(HWND hwnd) = 0;
  // SetCursor: the cursor (null: none) is shown over the window.
  virtual void CursorShown(HWND hwnd, HCURSOR cursor) = 0;
  // SetCursorPos: the pointer goes to the point on the screen.
  virtual void CursorMoved(POINT screen) = 0;
  // From any thread: the call runs on the GUI thread as the toolkit handles
  // its events (SendInput's records).
  virtual void RunOnGuiThread(std::function<void()> call) = 0;

  // ---- drag and drop (ui/DragDrop.h)
  // From any thread: the window now takes drops (or no longer does).
  virtual void DropTargetChanged(HWND hwnd, bool accepts) = 0;
  // On the GUI thread: drags the object until it is dropped or given up,
  // its picture (null: none) beside the pointer.
  virtual DWORD DragDrop(const std::vector<std::pair<UINT, std::vector<BYTE>>>& data, DWORD allowed,
                         const DragImage* image) = 0;

  // ---- the desktop's clipboard (ui/Clipboard.h)
  // From any thread, no lock held: the program closed the clipboard after
  // placing these formats (none: emptied); other programs are offered them.
  virtual void ClipboardPlaced(const std::vector<std::pair<UINT, std::vector<BYTE>>>& formats) = 0;

  // ---- the desktop's bell (MessageBeep), from any thread
  virtual void RingBell() {}
  // ----
  // ---- menus (ui/Menus.h)
  // On the GUI thread: shows the pop-up at its top-left corner (the screen's)
  // for the owner and runs the toolkit's menu loop until an item is chosen
  // (its command) or the menu is given up (0). Unless TPM_NONOTIFY, the
  // owner hears WM_INITMENUPOPUP before each pop-up within it shows (the
  // menu's own was sent already) and WM_MENUSELECT as items are selected.
  virtual UINT TrackPopup(HMENU menu, UINT flags, POINT topLeft, HWND owner) = 0;
  // The size the pop-up will have on the screen.
  virtual SIZE PopupSize(HMENU menu) = 0;
  // ----
  // ---- scroll bars (ui/WinUser.h)
  // From any thread: the range, page, position, visibility or arrows of the
  // window's bar (SB_HORZ, SB_VERT, or SB_CTL of a "SCROLLBAR" control)
  // changed; its widget follows on the GUI thread.
  virtual void ScrollBarChanged(HWND, int) {}
  // ----
};

// The host of the running GUI, from any thread; null while none runs.
UIP_API GuiHost* RunningGuiHost();

// The host, when the calling thread is the GUI thread; else null.
UIP_API GuiHost* GuiThreadHost();

// What a window's widget shows of it.
struct GuiWindowState {
  // The parent of a child window (WS_CHILD), the owner of a top-level one.
  HWND parent = nullptr;
  LONG_PTR style = 0;
  DWORD exStyle = 0;
  // A child's rectangle in its parent's client area; a top-level window's
  // on the screen.
  RECT rect{};
  std::u16string title;
  // SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED.
  int show = SW_SHOWNORMAL;
  // Opacity of a layered window.
  BYTE alpha = 255;
  // A child's last move is shown afresh at its new place, its pixels on the
  // screen not carried there (SWP_NOCOPYBITS).
  bool movedAfresh = false;
  // The icon the desktop shows for it (WM_SETICON's big one, else its small one).
  HICON icon = nullptr;
  // The window's stack (its siblings and itself), top first.
  std::vector<HWND> stack;
  // The stack's mark: while it is the same, so is the stack (0: none).
  uint64_t stackMark = 0;
};
// False for a window that is gone or not on the screen. The stack is left
// empty when its mark is knownStackMark (not 0): the caller has it already.
UIP_API bool GetGuiWindowState(HWND hwnd, GuiWindowState* state, uint64_t knownStackMark = 0);
// True from the start of DestroyWindow of a window still here until it is
// gone (its own WM_DESTROY, its children's destruction, WM_NCDESTROY).
UIP_API bool GuiWindowDestroying(HWND hwnd);

// ---- what the user did on the screen, told by the host on the GUI thread
// The window was moved or resized to the rectangle (as GuiWindowState
// gives it): the window's procedure hears it as from a drag, and a size
// outside WM_GETMINMAXINFO's bounds is corrected (the widget follows).
UIP_API void ScreenMovedWindow(HWND hwnd, const RECT& rect);
// The desktop activated one of the program's windows (null: the program
// lost the activation to another program).
UIP_API void ScreenActivatedWindow(HWND hwnd);
// The user put the focus on the window.
UIP_API void ScreenFocusedWindow(HWND hwnd);
// The widget paints: the window's procedure gets WM_PAINT when its update
// region is not empty and its painting is not held (WM_SETREDRAW); after
// it the widget shows the window's surface. True when WM_PAINT went.
// With drawnOwn, what the window's own DCs drew on it during that WM_PAINT
// is not marked for another paint but given there (empty: nothing): the
// widget shows it with this paint, and marks what its paint leaves out.
UIP_API bool ScreenPaintWindow(HWND hwnd, RECT* drawnOwn = nullptr);
// True when the rectangle of the window's surface, drawn or changed, shows
// with the paint this thread runs of that window (kept for its drawnOwn).
bool ShownByPaintingWindow(HWND hwnd, const RECT& rect);
// ---- the user scrolled a bar of the window (SB_HORZ, SB_VERT, or SB_CTL
// of a "SCROLLBAR" control) with the keys or the mouse: the window (the
// control's parent) hears WM_HSCROLL or WM_VSCROLL with the code. For
// SB_THUMBTRACK thumb is where the thumb was dragged, kept whole as the
// bar's nTrackPos until SB_THUMBPOSITION or SB_ENDSCROLL ends the drag;
// line and page codes towards an end whose arrow is disabled send nothing.
// False when nothing was sent.
UIP_API bool ScreenScrolled(HWND hwnd, int bar, UINT code, int thumb);
// What a bar's widget shows: its SCROLLINFO (SIF_ALL), whether the window
// shows it and its disabled arrows. False for no such bar.
struct GuiScrollBarState {
  SCROLLINFO info{};
  bool shown = false;
  UINT disabledArrows = 0;
};
UIP_API bool GetGuiScrollBarState(HWND hwnd, int bar, GuiScrollBarState* state);
// The "SCROLLBAR" class's window keeps an SB_CTL bar from now on.
bool MakeScrollBarControl(HWND hwnd);
// ----

// UpdateWindow of a window on the screen: WM_PAINT when the update region
// is not empty and painting is not held, then the widget shows it at once.
// False for a window not on the screen.
UIP_API bool UpdateWindowOnScreen(HWND hwnd);

// Another program placed these formats on the desktop's clipboard: the
// clipboard holds them now instead of what it held (the host, on the GUI
// thread).
UIP_API void ReplaceClipboardContents(const std::vector<std::pair<UINT, std::vector<BYTE>>>& formats);

// Makes the calling thread the GUI thread behind the host (null: removes
// the host; the thread is headless again). After the call returns no other
// thread calls the previous host.
UIP_API void InstallGuiHost(GuiHost* host);

// When the calling thread's next timer is due (max when it has none).
UIP_API GuiClock::time_point NextTimerDue();

// Whether the calling thread's queue holds input (a key's or a button's
// message) that its loop has not taken yet: work that can wait lets it go first.
UIP_API bool InputWaiting();

// Handles what the calling thread's queue holds now, without waiting and
// without the toolkit's events: the messages other threads sent, then up to
// limit posted messages and due timers as the thread's own loop would
// (the pre-translation of the message's window and its parents, then its
// thread object's PreTranslateMessage, then TranslateMessage and
// DispatchMessageW). WM_QUIT stays in the queue for the loop that ends on
// it. Returns how many posted messages and timers were handled. The
// toolkit's own nested loops (its dialogs, menus, drags) run this whenever
// the queue is woken or a timer is due, so nothing waits for them to end.
UIP_API size_t PumpQueuedMessages(size_t limit);

}  // namespace plat::ui::detail
