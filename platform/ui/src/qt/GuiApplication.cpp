// The GUI thread on Qt: the one QApplication, and the host the window core
// waits in (GuiHost.h). A wake from any thread posts one event to the host
// object (coalesced until it is delivered), which ends a wait in the
// dispatcher; a timer of the host's own bounds the wait by the queue's next
// due timer. While a loop of Qt's runs instead of ours (a dialog's exec, a
// menu, a drag), the same event and timer pump our queue.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBasicTimer>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QStyle>
#include <QtGui/qguiapplication_platform.h>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>

#include <dlfcn.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "qt/ControlWidgets.h"
#include "qt/GuiDisplayCheck.h"
#include "qt/GuiQt.h"
#include "ui/AfxWin.h"
#include "ui/Gui.h"
#include "ui/Keyboard.h"
#include "ui/XTPWinThemeWrapper.h"
#include "posix/RaceHandOff.h"
#include "user/GuiHost.h"
#include "user/KeyInput.h"
#include "win32/WinApp.h"

namespace plat::ui::qt {
namespace {

using detail::GuiClock;

// How many of our messages one turn of a Qt loop handles before Qt's own
// events get their turn again.
constexpr size_t kGuiPumpBatch = 256;

const QEvent::Type kGuiQueueWokenEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
// One window notice posted from another thread waits in the host's own list.
const QEvent::Type kGuiWindowNoticeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Holds back the widgets' update requests (their repaints) while it filters
// the application's events; PostAgain posts one again to each widget still
// there. An update-later event passes: it only marks its region and asks
// for an update request, which is held in turn.
class GuiRepaintsHeld final : public QObject {
 public:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() != QEvent::UpdateRequest || !receiver->isWidgetType()) return false;
    if (std::find(m_held.begin(), m_held.end(), receiver) == m_held.end()) m_held.emplace_back(receiver);
    return true;
  }
  void PostAgain() {
    for (const QPointer<QObject>& receiver : m_held)
      if (receiver) QCoreApplication::postEvent(receiver, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    m_held.clear();
  }

 private:
  std::vector<QPointer<QObject>> m_held;
};

class GuiQueueHost final : public QObject, public detail::GuiHost {
 public:
  void QueueWoken() override {
    if (m_wakePending.exchange(true)) return;
    auto* woken = new QEvent(kGuiQueueWokenEvent);
    plat::RaceHandOffRelease(woken);
    QCoreApplication::postEvent(this, woken);
  }

  void ProcessEvents(bool wait, GuiClock::time_point deadline) override {
    // Widgets of destroyed windows go here, never under a handler of theirs.
    if (m_handlers == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Our own loop reads the queue itself: the wake only has to end the wait.
    ++m_ownWaits;
    if (wait) ArmTimer(deadline);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    if (wait) flags |= QEventLoop::WaitForMoreEvents;
    if (dispatcher) dispatcher->processEvents(flags);
    --m_ownWaits;
    // For a loop of Qt's that may run next.
    ArmTimer(detail::NextTimerDue());
  }

  // The widgets' repaints (their update requests) are held back while the
  // rest runs, and posted again after it, so that they run at the next full
  // turn: a repaint of the whole window costs far more than the look.
  void ProcessInputEvents() override {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return;
    GuiRepaintsHeld held;
    QCoreApplication::instance()->installEventFilter(&held);
    ++m_ownWaits;
    dispatcher->processEvents(QEventLoop::AllEvents);
    --m_ownWaits;
    QCoreApplication::instance()->removeEventFilter(&held);
    held.PostAgain();
    ArmTimer(detail::NextTimerDue());
  }

  int& OwnWaits() { return m_ownWaits; }
  int& Handlers() { return m_handlers; }

  // ---- the windows on the screen: on the GUI thread at once, from another
  // thread once the GUI thread handles its events
  void WindowCreated(HWND hwnd) override {
    OnGuiThread([hwnd] { GuiScreenWindows()->Created(hwnd); });
  }
  void WindowChanged(HWND hwnd) override {
    OnGuiThread([hwnd] { GuiScreenWindows()->Changed(hwnd); });
  }
  void WindowDestroyed(HWND hwnd) override {
    OnGuiThread([hwnd] { GuiScreenWindows()->Destroyed(hwnd); });
  }
  void WindowActivated(HWND hwnd) override {
    OnGuiThread([hwnd] { GuiScreenWindows()->Activated(hwnd); });
  }
  void WindowFocused(HWND hwnd) override {
    OnGuiThread([hwnd] { GuiScreenWindows()->Focused(hwnd); });
  }
  void WindowFlashed(HWND hwnd) override {
    OnGuiThread([hwnd] { GuiScreenWindows()->Flashed(hwnd); });
  }
  void WindowInvalidated(HWND hwnd, const RECT& rect, bool now) override {
    OnGuiThread([hwnd, rect, now] { GuiScreenWindows()->Invalidated(hwnd, rect, now); });
  }
  void ScrollBarChanged(HWND hwnd, int bar) override {
    OnGuiThread([hwnd, bar] { GuiScreenWindows()->ScrollBarChanged(hwnd, bar); });
  }
  // ---- the pointer: on the GUI thread, where the window core calls them
  void CaptureChanged(HWND hwnd) override { GrabWindowMouse(hwnd); }
  void CursorShown(HWND hwnd, HCURSOR cursor) override { ShowWindowCursor(hwnd, cursor); }
  void CursorMoved(POINT screen) override { MovePointer(screen); }
  void RunOnGuiThread(std::function<void()> call) override {
    QMetaObject::invokeMethod(this, [call = std::move(call)] { call(); }, Qt::QueuedConnection);
  }
  void DropTargetChanged(HWND hwnd, bool accepts) override {
    if (QThread::currentThread() == thread())
      AcceptWindowDrops(hwnd, accepts);
    else
      QMetaObject::invokeMethod(this, [hwnd, accepts] { AcceptWindowDrops(hwnd, accepts); }, Qt::QueuedConnection);
  }
  DWORD DragDrop(const DragFormats& data, DWORD allowed, const DragImage* image) override {
    return RunToolkitDrag(data, allowed, image);
  }
  void ClipboardPlaced(const DragFormats& formats) override {
    if (QThread::currentThread() == thread())
      OfferClipboardToDesktop(formats);
    else
      QMetaObject::invokeMethod(this, [formats] { OfferClipboardToDesktop(formats); }, Qt::QueuedConnection);
  }
  // ---- the bell: the desktop's, none on the offscreen platform (it has no sound)
  void RingBell() override {
    QMetaObject::invokeMethod(
        this, [] { if (QGuiApplication::platformName() != QStringLiteral("offscreen")) QApplication::beep(); },
        Qt::QueuedConnection);
  }
  // ----
  // ---- menus: on the GUI thread, where TrackPopupMenuEx calls them
  UINT TrackPopup(HMENU menu, UINT flags, POINT topLeft, HWND owner) override {
    return RunToolkitPopupMenu(menu, flags, topLeft, owner);
  }
  SIZE PopupSize(HMENU menu) override { return ToolkitPopupMenuSize(menu); }
  // ----

 protected:
  bool event(QEvent* e) override {
    if (e->type() == kGuiWindowNoticeEvent) {
      RunWindowNotice();
      return true;
    }
    if (e->type() != kGuiQueueWokenEvent) return QObject::event(e);
    m_wakePending.store(false);
    if (m_ownWaits == 0) Pump();
    return true;
  }

  void timerEvent(QTimerEvent* e) override {
    if (e->timerId() != m_timer.timerId()) return QObject::timerEvent(e);
    m_timer.stop();
    m_armedFor = GuiClock::time_point::max();
    if (m_ownWaits == 0) Pump();
  }

 private:
  // From another thread the call waits in a list of ours under a mutex, and
  // a bare event (made inside Qt) says one is there: the call's captured
  // values then pass between the threads in an order our own lock gives, not
  // only Qt's queue, whose futexes race checkers cannot see. Each event runs
  // the oldest call, so notices keep their place among Qt's other posts.
  template <typename Call>
  void OnGuiThread(Call call) {
    if (QThread::currentThread() == thread()) {
      if (GuiScreenWindows()) call();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_noticesLock);
      m_notices.emplace_back(std::move(call));
    }
    QCoreApplication::postEvent(this, new QEvent(kGuiWindowNoticeEvent));
  }

  void RunWindowNotice() {
    std::function<void()> call;
    {
      std::lock_guard<std::mutex> lock(m_noticesLock);
      if (m_notices.empty()) return;
      call = std::move(m_notices.front());
      m_notices.pop_front();
    }
    if (GuiScreenWindows()) call();
  }

  void Pump() {
    if (detail::PumpQueuedMessages(kGuiPumpBatch) == kGuiPumpBatch) QueueWoken();
    ArmTimer(detail::NextTimerDue());
  }

  void ArmTimer(GuiClock::time_point due) {
    if (due == m_armedFor && m_timer.isActive()) return;
    m_armedFor = due;
    if (due == GuiClock::time_point::max()) {
      m_timer.stop();
      return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - GuiClock::now()).count();
    m_timer.start(static_cast<int>(std::clamp<long long>(left, 0, INT32_MAX)), Qt::PreciseTimer, this);
  }

  std::atomic<bool> m_wakePending{false};
  std::mutex m_noticesLock;
  std::deque<std::function<void()>> m_notices;  // under m_noticesLock, oldest first
  // How many of our own waits run on the stack now; a handler that Qt calls
  // from within one starts afresh (GuiHandlerScope).
  int m_ownWaits = 0;
  // How many calls from Qt into our code run on the stack now.
  int m_handlers = 0;
  QBasicTimer m_timer;
  GuiClock::time_point m_armedFor = GuiClock::time_point::max();
};

// Qt's application, which shows every event to our input's order first.
class GuiToolkitApplication final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* e) override {
    if (receiver && e && HoldControlPressBehindKeys(receiver, e)) return true;
    return QApplication::notify(receiver, e);
  }
};

struct GuiApplicationState {
  // QApplication keeps references to the argument count and vector.
  std::vector<std::string> arguments;
  std::vector<char*> argv;
  int argc = 0;
  std::unique_ptr<QApplication> app;
  std::unique_ptr<GuiQueueHost> host;
  std::unique_ptr<ScreenWindows> windows;
  // ---- the standard controls' widgets
  std::unique_ptr<ControlWidgets> controls;
  // ----
};

std::mutex& GuiApplicationLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
GuiApplicationState* g_guiApplication = nullptr;

// ---- the display going away under the program
// When the connection to its X server breaks (the display closed, a remote
// session dropped) the toolkit ends the process (exit) from its event
// handling, with the windows and threads alive: the program would go down
// and report a crash at its next start. A source of ours in the toolkit's
// event loop, of a higher priority than the toolkit's own X source, is
// ready once the connection has broken, so it runs first and the toolkit's
// X handling never runs again: the GUI host goes (the windows go on
// without the screen, message boxes answer their default button), the
// toolkit's own loops are left, and the main window is asked and closed as
// at a logout; the program's loop runs to its end and ExitInstance.
struct GuiDisplaySource {
  GSource source;
  void* connection;
  int (*hasError)(void*);
};

bool g_guiDisplayLost = false;

gboolean GuiDisplaySourceReady(GSource* source) {
  auto* display = reinterpret_cast<GuiDisplaySource*>(source);
  return display->hasError(display->connection) != 0;
}

gboolean GuiDisplaySourcePrepare(GSource* source, gint* timeout) {
  *timeout = -1;
  return GuiDisplaySourceReady(source);
}

// The source watching the X connection, and the GUI thread it watches for.
GuiDisplaySource* g_guiDisplay = nullptr;
DWORD g_guiDisplayThread = 0;

// The windows go on without the screen; the toolkit's loops end and start
// no more; the main window is asked and closed.
void GuiDisplayLost() {
  g_guiDisplayLost = true;
  std::fprintf(stderr, "The display is gone: the session ends.\n");
  detail::InstallGuiHost(nullptr);
  QCoreApplication::exit(0);
  EndSessionNow();
}

gboolean GuiDisplaySourceDispatch(GSource*, GSourceFunc, gpointer) {
  if (!g_guiDisplayLost) GuiDisplayLost();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs g_guiDisplaySourceFuncs = {&GuiDisplaySourcePrepare, &GuiDisplaySourceReady, &GuiDisplaySourceDispatch,
                                        nullptr, nullptr, nullptr};

// On the GUI thread, once the toolkit runs on an X server with the glib
// event loop (Debian's build); xcb's error query comes from the library the
// toolkit's platform has loaded.
void WatchGuiDisplay() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
  auto hasError = xcb ? reinterpret_cast<int (*)(void*)>(::dlsym(xcb, "xcb_connection_has_error")) : nullptr;
  if (!hasError) return;
  GSource* source = g_source_new(&g_guiDisplaySourceFuncs, sizeof(GuiDisplaySource));
  auto* display = reinterpret_cast<GuiDisplaySource*>(source);
  display->connection = x11->connection();
  display->hasError = hasError;
  g_source_set_priority(source, G_PRIORITY_HIGH);
  // The context keeps the source until UnwatchGuiDisplay.
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  g_guiDisplay = display;
  g_guiDisplayThread = ::GetCurrentThreadId();
}

// Before the toolkit goes: its connection goes with it.
void UnwatchGuiDisplay() {
  if (!g_guiDisplay) return;
  g_source_destroy(&g_guiDisplay->source);
  g_guiDisplay = nullptr;
}
// ----

}  // namespace

GuiHandlerScope::GuiHandlerScope() {
  if (g_guiApplication && g_guiApplication->host) {
    m_waits = &g_guiApplication->host->OwnWaits();
    m_saved = *m_waits;
    *m_waits = 0;
    ++g_guiApplication->host->Handlers();
  }
}

GuiHandlerScope::~GuiHandlerScope() {
  if (!m_waits) return;
  *m_waits = m_saved;
  if (g_guiApplication && g_guiApplication->host) --g_guiApplication->host->Handlers();
}

}  // namespace plat::ui::qt

namespace plat::ui {

namespace {

// The modifier held on the desktop now; only the GUI thread asks the toolkit.
bool GuiApplicationHeldNow(UINT vk) {
  if (!IsGuiThread()) return false;
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  switch (vk) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: return (held & Qt::ShiftModifier) != 0;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: return (held & Qt::ControlModifier) != 0;
    case VK_MENU: case VK_LMENU: case VK_RMENU: return (held & Qt::AltModifier) != 0;
    default: return false;
  }
}

// The check box the style draws is the size a themed check box takes.
void ReportThemeParts() {
  const QStyle* style = QApplication::style();
  if (!style) return;
  SetThemePartSize(u"BUTTON", BP_CHECKBOX,
                   SIZE{style->pixelMetric(QStyle::PM_IndicatorWidth), style->pixelMetric(QStyle::PM_IndicatorHeight)});
}

}  // namespace

bool StartGui(const std::vector<std::string>& arguments) {
  using namespace plat::ui::qt;
  std::lock_guard<std::mutex> guard(GuiApplicationLock());
  if (g_guiApplication || QCoreApplication::instance()) return false;
  auto state = std::make_unique<GuiApplicationState>();
  state->arguments = arguments;
  if (state->arguments.empty()) state->arguments.push_back("orvida");
  for (std::string& a : state->arguments) state->argv.push_back(a.data());
  state->argc = static_cast<int>(state->argv.size());
  state->argv.push_back(nullptr);
  // A program started where no display can be opened says so and ends with an error.
  const std::string program = GuiProgramName(state->arguments);
  if (const std::string fault = GuiDisplayFault(state->arguments); !fault.empty()) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), fault.c_str());
    return false;
  }
  WithToolkitStartGuarded(
      program,
      [](void* made) {
        auto* s = static_cast<GuiApplicationState*>(made);
        s->app = std::make_unique<GuiToolkitApplication>(s->argc, s->argv.data());
      },
      state.get());
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  QApplication::setFont(font);
  // ---- the style's check box is the theme's
  ReportThemeParts();
  // ----
  state->host = std::make_unique<GuiQueueHost>();
  state->windows = std::make_unique<ScreenWindows>();
  state->controls = std::make_unique<ControlWidgets>();
  InstallControlInput();
  JoinDesktopClipboard();
  // ---- the shell's folder dialog is the toolkit's
  InstallFolderDialog();
  // ----
  // ---- the printer settings dialog of the drawing layer
  InstallPrintSettingsDialog(true);
  // ----
  // ---- the code-edit view of the windows that edit source
  InstallCodeEdit(true);
  // ----
  detail::InstallGuiHost(state->host.get());
  detail::SetHeldKeyQuery(&GuiApplicationHeldNow);
  g_guiApplication = state.release();
  // ---- the display going away under the program
  if (QGuiApplication::platformName() == QLatin1String("xcb")) WatchGuiDisplay();
  // ----
  return true;
}

void StopGui() {
  using namespace plat::ui::qt;
  if (!IsGuiThread()) return;
  std::unique_ptr<GuiApplicationState> state;
  {
    std::lock_guard<std::mutex> guard(GuiApplicationLock());
    state.reset(g_guiApplication);
    g_guiApplication = nullptr;
  }
  detail::InstallGuiHost(nullptr);
  detail::SetHeldKeyQuery(nullptr);
  InstallPrintSettingsDialog(false);
  InstallCodeEdit(false);
  state->controls.reset();
  state->windows.reset();
  state->host.reset();
  UnwatchGuiDisplay();
  state->app.reset();
}

int AfxWinMain(const std::vector<std::string>& arguments) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  InstallEndSession();
  if (!StartGui(arguments)) return -1;
  // As MFC's entry: a start-up that fails loses its main window and still
  // runs the shutdown.
  int code = 0;
  if (app->InitInstance()) {
    code = app->Run();
  } else {
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
    code = app->ExitInstance();
  }
  StopGui();
  return code;
}

}  // namespace plat::ui

// ---- the display going away under the program: the toolkit's own exit
// The toolkit may find the broken connection first, in a call of its own
// (a clipboard's or a window's wait), and end the process there: exit, on
// the GUI thread. Such an exit ends the session as a lost display ends it,
// before exit takes the thread's own objects. Once the display is lost,
// the process ends with the program's code and without the toolkit's
// teardown, which would talk to a server that is gone; every other exit is
// exit's own.
extern "C" __attribute__((visibility("default"))) [[noreturn]] void exit(int status) noexcept {
  using namespace plat::ui::qt;
  if (g_guiDisplay && ::GetCurrentThreadId() == g_guiDisplayThread &&
      (g_guiDisplayLost || GuiDisplaySourceReady(&g_guiDisplay->source))) {
    if (!g_guiDisplayLost) {
      GuiDisplayLost();
      if (CWinApp* app = AfxGetApp()) status = app->Run();
    }
    std::fflush(nullptr);
    ::_exit(status);
  }
  static auto* const real = reinterpret_cast<void (*)(int)>(::dlsym(RTLD_NEXT, "exit"));
  real(status);
  __builtin_unreachable();
}
// ----
