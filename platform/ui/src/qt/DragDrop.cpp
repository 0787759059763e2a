// Drag and drop over the toolkit's: a drag carries its formats in the
// clipboard's mapping (MimeFormats.cpp), so a drop within the program reads
// the same bytes and other programs their own types; the windows' widgets hand the toolkit's drag events to the
// window's drop target and take its effect as the drop action.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QPixmap>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "qt/GuiQt.h"
#include "qt/GuiTesting.h"
#include "ui/DragDrop.h"
#include "ui/Mouse.h"

namespace plat::ui::qt {
namespace {

Qt::DropActions ToolkitActions(DROPEFFECT effects) {
  Qt::DropActions actions;
  if (effects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
  if (effects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
  if (effects & DROPEFFECT_LINK) actions |= Qt::LinkAction;
  return actions;
}

DROPEFFECT DropEffects(Qt::DropActions actions) {
  DROPEFFECT effects = DROPEFFECT_NONE;
  if (actions & Qt::CopyAction) effects |= DROPEFFECT_COPY;
  if (actions & Qt::MoveAction) effects |= DROPEFFECT_MOVE;
  if (actions & Qt::LinkAction) effects |= DROPEFFECT_LINK;
  return effects;
}

// One action for the effects a target answered, of those allowed.
Qt::DropAction OneAction(DROPEFFECT effects) {
  if (effects & DROPEFFECT_COPY) return Qt::CopyAction;
  if (effects & DROPEFFECT_MOVE) return Qt::MoveAction;
  if (effects & DROPEFFECT_LINK) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

DWORD DragKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  DWORD state = 0;
  if (buttons & Qt::LeftButton) state |= MK_LBUTTON;
  if (buttons & Qt::RightButton) state |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) state |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) state |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) state |= MK_CONTROL;
  return state;
}

// The keys of the drag's last position over each window, on the GUI
// thread. The drop takes its modifiers from there: the effect the target
// answered at that position is the one the user saw, and a drop from
// another program carries no keys of its own (the toolkit reads the
// keyboard as it handles the drop, which on a busy machine can be after
// the user let go of Ctrl, turning a copy into a move).
std::map<HWND, DWORD>& DragOverKeys() {
  static std::map<HWND, DWORD> keys;
  return keys;
}

constexpr DWORD kDragModifierKeys = MK_SHIFT | MK_CONTROL;

std::function<void(DROPEFFECT)>& DragEffectObserver() {
  static std::function<void(DROPEFFECT)> observer;
  return observer;
}

}  // namespace

void DeliverDragEvent(HWND hwnd, QDropEvent* e) {
  WindowDropTarget* target = WindowDropTargetOf(hwnd);
  if (!target) {
    e->ignore();
    return;
  }
  GuiHandlerScope scope;
  const DragFormats data = FormatsOfMimeData(e->mimeData());
  const QPoint at = e->position().toPoint();
  const POINT point{at.x(), at.y()};
  DWORD keyState = DragKeyState(e->buttons(), e->modifiers());
  const DROPEFFECT allowed = DropEffects(e->possibleActions());
  DROPEFFECT effect = DROPEFFECT_NONE;
  if (e->type() == QEvent::DragEnter) {
    DragOverKeys()[hwnd] = keyState;
    effect = target->DragEnter(hwnd, data, keyState, point, allowed);
  } else if (e->type() == QEvent::DragMove) {
    DragOverKeys()[hwnd] = keyState;
    effect = target->DragOver(hwnd, data, keyState, point, allowed);
  } else {
    if (const auto last = DragOverKeys().find(hwnd); last != DragOverKeys().end()) {
      keyState = (keyState & ~kDragModifierKeys) | (last->second & kDragModifierKeys);
      DragOverKeys().erase(last);
    }
    effect = target->Drop(hwnd, data, keyState, point, allowed);
  }
  const Qt::DropAction action = OneAction(effect & allowed);
  if (action == Qt::IgnoreAction) {
    e->ignore();
    return;
  }
  e->setDropAction(action);
  e->accept();
}

void DeliverDragLeave(HWND hwnd) {
  DragOverKeys().erase(hwnd);
  if (WindowDropTarget* target = WindowDropTargetOf(hwnd)) {
    GuiHandlerScope scope;
    target->DragLeave(hwnd);
  }
}

void AcceptWindowDrops(HWND hwnd, bool accepts) {
  if (ScreenWindows* windows = GuiScreenWindows())
    if (QWidget* widget = windows->WidgetOf(hwnd)) widget->setAcceptDrops(accepts);
}

DROPEFFECT RunToolkitDrag(const DragFormats& data, DROPEFFECT allowed, const DragImage* image) {
  const Qt::DropActions actions = ToolkitActions(allowed);
  if (!actions) return DROPEFFECT_NONE;
  // The drag's source is the program's window in front (a drag starts from
  // a press in it).
  QWidget* source = QApplication::activeWindow();
  if (!source) source = QApplication::focusWidget();
  if (!source) return DROPEFFECT_NONE;
  // The drag's loop pumps our queue, and no widget goes while it runs.
  GuiHandlerScope scope;
  auto* drag = new QDrag(source);
  drag->setMimeData(MimeDataOfFormats(data));
  if (image && !image->Empty()) {
    QImage picture(image->width, image->height, QImage::Format_ARGB32);
    for (int y = 0; y < image->height; ++y)
      std::copy_n(image->pixels.begin() + static_cast<std::ptrdiff_t>(y) * image->width, image->width,
                  reinterpret_cast<uint32_t*>(picture.scanLine(y)));
    drag->setPixmap(QPixmap::fromImage(picture));
    drag->setHotSpot(QPoint(image->hotspot.x, image->hotspot.y));
  }
  if (DragEffectObserver())
    QObject::connect(drag, &QDrag::actionChanged, drag,
                     [](Qt::DropAction action) {
                       if (DragEffectObserver()) DragEffectObserver()(DropEffects(action));
                     });
  return DropEffects(drag->exec(actions, OneAction(allowed)));
}

}  // namespace plat::ui::qt

namespace plat::ui {

void SetDragEffectObserverForTesting(std::function<void(DROPEFFECT)> observer) {
  qt::DragEffectObserver() = std::move(observer);
}

DROPEFFECT DragOverWindowForTesting(HWND hwnd, const DragFormats& data, const DragStepsForTesting& steps) {
  QWidget* widget = qt::GuiScreenWindows() ? qt::GuiScreenWindows()->WidgetOf(hwnd) : nullptr;
  if (!widget) return DROPEFFECT_NONE;
  std::unique_ptr<QMimeData> owned(qt::MimeDataOfFormats(data));
  if (!steps.otherProgramUrls.empty()) {
    owned = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const std::string& url : steps.otherProgramUrls) urls.push_back(QUrl(QString::fromStdString(url)));
    owned->setUrls(urls);
  }
  QMimeData* mime = owned.get();
  const Qt::DropActions actions = qt::ToolkitActions(steps.allowed);
  const auto buttons = Qt::MouseButtons::fromInt(static_cast<int>(steps.buttons));
  const auto modifiers = Qt::KeyboardModifiers::fromInt(static_cast<int>(steps.modifiers));
  const QPoint enter(steps.enter.x, steps.enter.y), over(steps.over.x, steps.over.y);
  QDragEnterEvent entered(enter, actions, mime, buttons, modifiers);
  QApplication::sendEvent(widget, &entered);
  if (!entered.isAccepted()) return DROPEFFECT_NONE;
  QDragMoveEvent moved(over, actions, mime, buttons, modifiers);
  QApplication::sendEvent(widget, &moved);
  if (steps.leave) {
    QDragLeaveEvent left;
    QApplication::sendEvent(widget, &left);
    return DROPEFFECT_NONE;
  }
  const auto dropModifiers =
      steps.dropModifiers < 0 ? modifiers : Qt::KeyboardModifiers::fromInt(steps.dropModifiers);
  QDropEvent dropped(QPointF(over), actions, mime, buttons, dropModifiers);
  QApplication::sendEvent(widget, &dropped);
  return dropped.isAccepted() ? qt::DropEffects(dropped.dropAction()) : DROPEFFECT_NONE;
}

}  // namespace plat::ui
