// Input to the toolkit's own controls (buttons, edits, lists) that live
// inside our windows' widgets takes the windows' road: the key or mouse
// event is held back, its message queued to the control's window, and the
// event handed to the control only when that message reaches the window's
// default procedure. So a message that pre-translation eats, or that a
// handler answers without the default, never reaches the control.
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <memory>

#include "qt/GuiQt.h"
#include "qt/ScrollBarWidgets.h"

namespace plat::ui::qt {
namespace {

int g_controlInputDelivering = 0;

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

// The window of the nearest window widget above a control (null for a
// window's own widget and for widgets outside our windows).
HWND ControlInputWindowOf(const QWidget* widget) {
  ScreenWindows* windows = GuiScreenWindows();
  if (!windows || windows->WindowOf(widget) || IsWindowScrollBarWidget(widget)) return nullptr;
  for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget())
    if (HWND hwnd = windows->WindowOf(p)) return hwnd;
  return nullptr;
}

class ControlInputFilter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Objects of libraries built without run-time type information (the web
  // engine's) pass here too: the sanitizer cannot check their type.
  __attribute__((no_sanitize("vptr"))) bool eventFilter(QObject* object, QEvent* e) override {
    // The event's type first: other events (ChildAdded) reach objects still
    // being made, which may not be asked anything yet.
    if (g_controlInputDelivering || !ControlInputIsInput(e->type()) || !object->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(object);
    const HWND hwnd = ControlInputWindowOf(widget);
    if (!hwnd) return false;
    std::shared_ptr<QEvent> held(e->clone());
    QPointer<QWidget> target(widget);
    auto deliver = [held, target] {
      if (!target) return;
      ++g_controlInputDelivering;
      GuiHandlerScope scope;
      QApplication::sendEvent(target, held.get());
      --g_controlInputDelivering;
    };
    GuiHandlerScope scope;
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
      QueueKeyEvent(hwnd, *static_cast<QKeyEvent*>(e), deliver);
    else if (e->type() == QEvent::Wheel)
      QueueWheelEvent(hwnd, *static_cast<QWheelEvent*>(e), deliver);
    else
      QueueMouseEvent(hwnd, *static_cast<QMouseEvent*>(e), deliver);
    return true;
  }
};

}  // namespace

void InstallControlInput() { qApp->installEventFilter(new ControlInputFilter(qApp)); }

bool DeliveringControlInput() { return g_controlInputDelivering > 0; }

}  // namespace plat::ui::qt
