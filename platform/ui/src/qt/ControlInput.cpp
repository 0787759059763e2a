// Input to the toolkit's own controls (buttons, edits, lists) that live
// inside our windows' widgets takes the windows' road: the key or mouse
// event is held back, its message queued to the control's window, and the
// event handed to the control only when that message reaches the window's
// default procedure. So a message that pre-translation eats, or that a
// handler answers without the default, never reaches the control.
// The same filter sees every key: one a window of the toolkit's own takes
// (an open menu, the file dialog) sets the key state only, and one Qt
// gives our windows while an activation the program asked for is on its
// way goes where the program put the focus, until a click in another
// window makes that one the user's (ScreenWindows). A press in a window of
// the toolkit's own (a menu's item) stands between the presses of ours
// before and after it, so that they make no double click.
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include "mouse/MouseInput.h"
#include "qt/GuiQt.h"
#include "posix/RaceHandOff.h"
#include "qt/ScrollBarWidgets.h"

namespace plat::ui::qt {
namespace {

// The held events being handed to their controls, innermost last. Only
// these pass the filter (and their propagation to the window's widget is
// no new input): an event that comes while one is delivered (a nested loop
// of the control's) is queued behind the ones before it, so keys typed
// fast arrive in the order typed.
std::vector<const QEvent*> g_controlInputDelivered;

bool ControlInputIsDelivered(const QEvent* e) {
  return std::find(g_controlInputDelivered.begin(), g_controlInputDelivered.end(), e) != g_controlInputDelivered.end();
}

// The keys held for controls and not handed over yet, each marked by its
// delivery (expired once its message is gone unhanded: eaten by a
// pre-translation or a handler).
struct ControlInputHeldKey {
  bool delivered = false;
};
std::vector<std::weak_ptr<ControlInputHeldKey>> g_controlInputHeldKeys;
constexpr size_t kControlInputHeldKeysKept = 64;

bool ControlInputKeysHeld() {
  std::erase_if(g_controlInputHeldKeys, [](const std::weak_ptr<ControlInputHeldKey>& held) {
    const std::shared_ptr<ControlInputHeldKey> key = held.lock();
    return !key || key->delivered;
  });
  return !g_controlInputHeldKeys.empty();
}

// The event handed to its control, its propagation to the window's widget
// no new input.
void ControlInputDeliver(QWidget* target, QEvent* held) {
  g_controlInputDelivered.push_back(held);
  GuiHandlerScope scope;
  QApplication::sendEvent(target, held);
  g_controlInputDelivered.pop_back();
}

// The focus a press gives, as Qt gives it to a spontaneous press: the first
// enabled widget from the pressed one up that takes click focus (and its
// focus proxy too) and holds the point; none past a window, or past a
// widget that has the focus already.
void ControlInputGiveClickFocus(QWidget* widget, QPoint at) {
  const auto takesClicks = [](const QWidget* w) { return (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus; };
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    const QWidget* proxy = w;
    while (proxy->focusProxy()) proxy = proxy->focusProxy();
    if (w->isEnabled() && w->rect().contains(at) && takesClicks(w) && takesClicks(proxy)) {
      w->setFocus(Qt::MouseFocusReason);
      return;
    }
    if (w->isWindow()) return;
    if ((w->focusProxy() ? w->focusProxy() : w)->hasFocus()) return;
    at += w->pos();
  }
}

bool ControlInputIsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: return true;
    default: return false;
  }
}

// A window of the toolkit's own that is no control's part: a dialog (the
// file dialog) or a pop-up menu, not another pop-up (a list's drop-down
// belongs to its control). A menu runs its own loop, as the desktop's menu
// loop does: its clicks and keys are no input of the window it pops up
// over, which would otherwise take a click on an entry as its own.
bool ControlInputIsToolkitWindow(const QWidget* widget) {
  return widget->isWindow() && (widget->windowType() != Qt::Popup || qobject_cast<const QMenu*>(widget));
}

// The window of the nearest window widget above a control (null for a
// window's own widget and for widgets outside our windows). A dialog of
// the toolkit's is outside them even when one of ours owns it: its input
// is its own, as a modal dialog's loop on the desktop translates none of
// its owner's accelerators.
HWND ControlInputWindowOf(const QWidget* widget) {
  ScreenWindows* windows = GuiScreenWindows();
  if (!windows || windows->WindowOf(widget) || IsWindowScrollBarWidget(widget) || ControlInputIsToolkitWindow(widget))
    return nullptr;
  for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
    if (HWND hwnd = windows->WindowOf(p)) return hwnd;
    if (ControlInputIsToolkitWindow(p)) return nullptr;
  }
  return nullptr;
}

// Whether the widget is one of our windows' or inside one (not inside a
// window of the toolkit's own, such as a menu or the file dialog).
bool ControlInputIsOurs(const ScreenWindows& windows, const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (windows.WindowOf(w) || IsWindowScrollBarWidget(w)) return true;
    if (ControlInputIsToolkitWindow(w)) return false;
  }
  return false;
}

class ControlInputFilter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Objects of libraries built without run-time type information (the web
  // engine's) pass here too: the sanitizer cannot check their type.
  __attribute__((no_sanitize("vptr"))) bool eventFilter(QObject* object, QEvent* e) override {
    // Posted by another thread, maybe, through Qt's queue (posix/RaceHandOff.h).
    plat::RaceHandOffAcquire(e);
    // The event's type first: other events (ChildAdded) reach objects still
    // being made, which may not be asked anything yet.
    if (!ControlInputIsInput(e->type()) || !object->isWidgetType() || ControlInputIsDelivered(e)) return false;
    auto* widget = static_cast<QWidget*>(object);
    const bool key = e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
    ScreenWindows* windows = GuiScreenWindows();
    if (windows && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
      if (ControlInputIsOurs(*windows, widget))
        windows->Pressed(widget);
      else
        detail::MousePressedOutsideWindows();
    }
    if (key && windows) {
      if (!ControlInputIsOurs(*windows, widget)) {
        NoteToolkitKeyEvent(*static_cast<QKeyEvent*>(e));
        return false;
      }
      if (QWidget* target = windows->KeyTargetWhileActivating(widget)) {
        const std::unique_ptr<QEvent> redirected(e->clone());
        QApplication::sendEvent(target, redirected.get());
        return true;
      }
    }
    const HWND hwnd = ControlInputWindowOf(widget);
    if (!hwnd) return false;
    std::shared_ptr<QEvent> held(e->clone());
    QPointer<QWidget> target(widget);
    GuiHandlerScope scope;
    if (key) {
      auto mark = std::make_shared<ControlInputHeldKey>();
      // The marks of keys handed over go as more come, not only at a press.
      if (g_controlInputHeldKeys.size() >= kControlInputHeldKeysKept) ControlInputKeysHeld();
      g_controlInputHeldKeys.push_back(mark);
      QueueKeyEvent(hwnd, *static_cast<QKeyEvent*>(e), [held, target, mark] {
        mark->delivered = true;
        if (target) ControlInputDeliver(target, held.get());
      });
      return true;
    }
    auto deliver = [held, target] {
      if (target) ControlInputDeliver(target, held.get());
    };
    if (e->type() == QEvent::Wheel)
      QueueWheelEvent(hwnd, *static_cast<QWheelEvent*>(e), deliver);
    else
      QueueMouseEvent(hwnd, *static_cast<QMouseEvent*>(e), deliver);
    return true;
  }
};

}  // namespace

void InstallControlInput() { qApp->installEventFilter(new ControlInputFilter(qApp)); }

bool HoldControlPressBehindKeys(QObject* receiver, QEvent* e) {
  const QEvent::Type type = e->type();
  if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) || !e->spontaneous() ||
      !receiver->isWidgetType() || g_controlInputHeldKeys.empty() || !ControlInputKeysHeld())
    return false;
  auto* widget = static_cast<QWidget*>(receiver);
  ScreenWindows* windows = GuiScreenWindows();
  const HWND hwnd = ControlInputWindowOf(widget);
  if (!windows || !hwnd) return false;
  // What the filter does with a press of ours, and then the focus Qt would
  // have given at once, given as the press is handed over.
  windows->Pressed(widget);
  auto* mouse = static_cast<QMouseEvent*>(e);
  std::shared_ptr<QEvent> held(e->clone());
  QPointer<QWidget> target(widget);
  const QPoint at = mouse->position().toPoint();
  GuiHandlerScope scope;
  QueueMouseEvent(hwnd, *mouse, [held, target, at] {
    if (!target) return;
    ControlInputGiveClickFocus(target, at);
    if (target) ControlInputDeliver(target, held.get());
  });
  return true;
}

bool DeliveringControlInput(const QEvent* e) { return ControlInputIsDelivered(e); }

}  // namespace plat::ui::qt
