// Qt's mouse, wheel and leave events as the pointer's input of the window
// layer, and the pointer's side of the host: capture as the widget's mouse
// grab, cursors as Qt cursors, SetCursorPos as a move of the real pointer.
// Qt's own double clicks are plain presses here: the window layer makes
// double clicks by Windows' time and rectangle.
#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <functional>

#include "mouse/MouseInput.h"
#include "qt/GuiQt.h"

namespace plat::ui::qt {
namespace {

// The message of a button's press or release; 0 for a button Windows has
// no message for.
UINT MouseEventsButtonMessage(Qt::MouseButton button, bool press, WORD* xButton) {
  switch (button) {
    case Qt::LeftButton: return press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case Qt::RightButton: return press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case Qt::MiddleButton: return press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case Qt::BackButton: *xButton = XBUTTON1; return press ? WM_XBUTTONDOWN : WM_XBUTTONUP;
    case Qt::ForwardButton: *xButton = XBUTTON2; return press ? WM_XBUTTONDOWN : WM_XBUTTONUP;
    default: return 0;
  }
}

POINT MouseEventsPoint(const QPointF& global) {
  const QPoint p = global.toPoint();
  return POINT{p.x(), p.y()};
}

// The widget under a point on the screen, as QApplication::widgetAt finds
// it, without asking the display server when it can: Qt asks the X server
// for the top-level window at the point, a round trip for each window down
// its tree, and a press and its release waited for those before the
// press's handler ran. When the point lies in one shown top-level widget
// alone and that is the window the event came to (the display put the
// event there, so its own idea of the windows agrees), its child at the
// point is the answer. Anywhere else the server's stacking decides: where
// top-level widgets overlap, over none of them, and over another than the
// event's, whose widget may not yet stand where the server has its window.
QWidget* MouseEventsWidgetAt(const QPoint& global, const QWidget* eventTop) {
  QWidget* only = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || top->isMinimized() || !top->geometry().contains(global)) continue;
    if (only || top->testAttribute(Qt::WA_TransparentForMouseEvents)) return QApplication::widgetAt(global);
    only = top;
  }
  if (!only || only != eventTop) return QApplication::widgetAt(global);
  QWidget* child = only->childAt(only->mapFromGlobal(global));
  return child ? child : only;
}

// The window under the pointer: the widget found there when it is one of
// ours, else the widget the event came to (Qt grabs the pressed widget).
HWND MouseEventsWindowAt(HWND eventWindow, const QPointF& global) {
  ScreenWindows* windows = GuiScreenWindows();
  if (!windows) return eventWindow;
  const QWidget* eventWidget = windows->WidgetOf(eventWindow);
  for (QWidget* w = MouseEventsWidgetAt(global.toPoint(), eventWidget ? eventWidget->window() : nullptr); w;
       w = w->parentWidget())
    if (HWND hwnd = windows->WindowOf(w)) return hwnd;
  return eventWindow;
}

Qt::CursorShape MouseEventsShapeOf(ULONG_PTR standard) {
  switch (standard) {
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32642: return Qt::SizeFDiagCursor;
    case 32643: return Qt::SizeBDiagCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32646: return Qt::SizeAllCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
  }
}

// A cursor resource's masks as Qt's: its mask is where the cursor is
// opaque (AND 0), its bitmap the black pixels there (XOR 0); an inverted
// pixel (AND 1, XOR 1) is bitmap without mask, Qt's own inversion.
QCursor MouseEventsCursorOf(HCURSOR cursor) {
  if (cursor->standard) return QCursor(MouseEventsShapeOf(cursor->standard));
  QImage bitmap(UIP_CURSOR_SIZE, UIP_CURSOR_SIZE, QImage::Format_MonoLSB);
  QImage mask(UIP_CURSOR_SIZE, UIP_CURSOR_SIZE, QImage::Format_MonoLSB);
  for (int y = 0; y < UIP_CURSOR_SIZE; ++y) {
    for (int x = 0; x < UIP_CURSOR_SIZE; ++x) {
      const int byte = y * (UIP_CURSOR_SIZE / 8) + x / 8;
      const int bit = 0x80 >> (x % 8);
      const bool andBit = cursor->andMask[byte] & bit, xorBit = cursor->xorMask[byte] & bit;
      bitmap.setPixel(x, y, (!andBit && !xorBit) || (andBit && xorBit) ? 1 : 0);
      mask.setPixel(x, y, !andBit ? 1 : 0);
    }
  }
  return QCursor(QBitmap::fromImage(bitmap), QBitmap::fromImage(mask), cursor->hotSpot.x, cursor->hotSpot.y);
}

}  // namespace

void QueueMouseEvent(HWND hwnd, const QMouseEvent& e, std::function<void()> deliver) {
  detail::MouseInput input;
  input.screen = MouseEventsPoint(e.globalPosition());
  input.time = static_cast<DWORD>(e.timestamp());
  input.deliver = std::move(deliver);
  if (e.type() != QEvent::MouseMove) {
    const bool press = e.type() == QEvent::MouseButtonPress || e.type() == QEvent::MouseButtonDblClick;
    input.message = MouseEventsButtonMessage(e.button(), press, &input.xButton);
  }
  if (input.message)
    detail::QueueMouseInput(MouseEventsWindowAt(hwnd, e.globalPosition()), input);
  else if (input.deliver)
    input.deliver();
}

void QueueWheelEvent(HWND hwnd, const QWheelEvent& e, std::function<void()> deliver) {
  // Qt's angle is in eighths of a degree: 120 to a notch, as WHEEL_DELTA.
  const QPoint angle = e.angleDelta();
  detail::MouseInput input;
  input.screen = MouseEventsPoint(e.globalPosition());
  input.time = static_cast<DWORD>(e.timestamp());
  const HWND under = MouseEventsWindowAt(hwnd, e.globalPosition());
  // A control gets its event with the first of the messages.
  input.deliver = std::move(deliver);
  if (angle.y()) {
    input.message = WM_MOUSEWHEEL;
    input.wheelDelta = angle.y();
    detail::QueueMouseInput(under, input);
    input.deliver = nullptr;
  }
  if (angle.x()) {
    // Windows' horizontal wheel counts to the right; Qt's angle to the left.
    input.message = WM_MOUSEHWHEEL;
    input.wheelDelta = -angle.x();
    detail::QueueMouseInput(under, input);
    input.deliver = nullptr;
  }
  if (input.deliver) input.deliver();
}

void ShowWindowCursor(HWND hwnd, HCURSOR cursor) {
  QWidget* widget = GuiScreenWindows() ? GuiScreenWindows()->WidgetOf(hwnd) : nullptr;
  if (!widget) return;
  if (cursor)
    widget->setCursor(MouseEventsCursorOf(cursor));
  else
    widget->setCursor(QCursor(Qt::BlankCursor));
}

void GrabWindowMouse(HWND hwnd) {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  QWidget* widget = GuiScreenWindows() && hwnd ? GuiScreenWindows()->WidgetOf(hwnd) : nullptr;
  if (widget && widget->isVisible()) widget->grabMouse();
}

void MovePointer(POINT screen) { QCursor::setPos(screen.x, screen.y); }

}  // namespace plat::ui::qt
