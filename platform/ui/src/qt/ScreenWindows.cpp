// Windows over widgets: each window of the GUI thread on the screen has a
// QWidget that shows its state (a top-level window a window of its own, a
// WS_CHILD window a child widget, WS_POPUP a frameless tool window,
// WS_EX_TOPMOST on top, WS_CAPTION or WS_THICKFRAME decorated). What the
// user does to a widget (moves, resizes, the close box, activation, focus)
// goes back to the window core, which sends the window's messages. A widget
// whose state the core set is not reported back: a report is made only when
// the widget's state differs from the window's.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QIcon>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QMetaObject>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "gdi/WindowPaint.h"
#include "qt/ControlWidgets.h"
#include "qt/GuiQt.h"
#include "qt/ScrollBarWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Monitors.h"
#include "ui/WindowPartsTesting.h"
#include "mouse/MouseInput.h"
#include "user/GuiHost.h"
#include "win32/Sync.h"

namespace plat::ui::qt {

namespace {
// The offscreen platform (the tests') draws no frame, yet moves a window
// whose frame would leave the screen: there a window is placed by the
// corner of the frame it does not draw, as on a display without a window
// manager, where the two are one.
bool ScreenPlacesByFrame() {
  static const bool byFrame = QGuiApplication::platformName() == QLatin1String("offscreen");
  return byFrame;
}
}  // namespace

// A window's rectangle as the window core keeps it: a child's in its
// parent, a top-level window's client area on the screen. A window
// manager's frame lies outside it, so hit-testing, ClientToScreen and what
// is placed by screen position meet the pixels the user sees.
QRect ScreenWidgetRect(const QWidget* widget) {
  return widget->isWindow() && ScreenPlacesByFrame() ? QRect(widget->pos(), widget->size()) : widget->geometry();
}

// Over a top-level window: what was drawn on the screen's DC where the
// window is (every pixel but black), until the window next paints.
class ScreenOverlayWidget final : public QWidget {
 public:
  explicit ScreenOverlayWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

  // The screen's part under the window.
  QRect ScreenArea() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QImage part;
    plat::gdi::ShowScreenPixels([&](const BYTE* bits, int width, int height, int stride) {
      // A copy of this window's part only: its drawn pixels become opaque,
      // the rest transparent.
      const QImage screen(bits, width, height, stride, QImage::Format_RGB32);
      part = screen.copy(ScreenArea()).convertToFormat(QImage::Format_ARGB32);
    });
    for (int y = 0; y < part.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(part.scanLine(y));
      for (int x = 0; x < part.width(); ++x) row[x] = (row[x] & 0xFFFFFF) ? (row[x] | 0xFF000000u) : 0;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, part);
  }
};

class ScreenWindowWidget final : public QWidget {
 public:
  ScreenWindowWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
      : QWidget(parent, flags), appliedFlags(flags), m_hwnd(hwnd) {
    setFocusPolicy(Qt::StrongFocus);
    // Committed input-method text reaches the window as its characters.
    setAttribute(Qt::WA_InputMethodEnabled);
    // Moves without a button held are WM_MOUSEMOVE too.
    setMouseTracking(true);
    // The window's surface covers the widget: nothing is painted under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
  }

  // The pixels the last paint showed (the surface's own memory).
  const void* shownBits = nullptr;
  // The paint events it had.
  int paints = 0;
  // The stack its child windows' widgets were last put in.
  std::vector<HWND> childStack;
  // That stack's mark (GuiWindowState): the same mark, the same stack.
  uint64_t childStackMark = 0;
  // The window flags it was given last.
  Qt::WindowFlags appliedFlags;
  // The icon it shows (a top-level window's).
  HICON appliedIcon = nullptr;
  // Its class as the map of shown windows writes it, found once (empty until then).
  std::string mapClass;

  // Shows what was drawn on the screen over a top-level window.
  void ShowScreenDrawing() {
    if (!isWindow() || isHidden()) return;
    if (!m_overlay) m_overlay = new ScreenOverlayWidget(this);
    m_overlay->setGeometry(rect());
    m_overlay->raise();
    m_overlay->show();
    m_overlay->update();
  }

  HWND Window() const { return m_hwnd; }

  // Painting wipes what was drawn on the screen over the window: over the
  // whole of a top-level one, and over a child's part of its top-level
  // window's drawing, as painting a child on Windows covers the screen there.
  void WipeScreenDrawing() {
    if (m_overlay && m_overlay->isVisible()) {
      const QRect area = m_overlay->ScreenArea();
      plat::gdi::ClearScreenPixels(RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
      m_overlay->hide();
      return;
    }
    if (isWindow()) return;
    auto* top = dynamic_cast<ScreenWindowWidget*>(window());
    if (!top || !top->m_overlay || !top->m_overlay->isVisible()) return;
    const QRect area(mapToGlobal(QPoint(0, 0)), size());
    plat::gdi::ClearScreenPixels(RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    top->m_overlay->update();
  }

  // ---- the standard controls
  void HostControl(QWidget* control) {
    m_control = control;
    setAttribute(Qt::WA_OpaquePaintEvent, !control);
    setAttribute(Qt::WA_NoSystemBackground, !control);
    setFocusProxy(control);
    if (!control) return;
    control->setParent(this);
    control->setGeometry(rect());
    control->show();
  }
  // ----
  // ---- the window's own scroll bars (SB_HORZ, SB_VERT), made when first shown
  QPointer<QWidget> bars[2];
  bool HostsControl(const QWidget* control) const { return control && m_control == control; }
  QWidget* HostedControl() const { return m_control; }
  // ----
  // Set while the core's state is applied: events it causes are no user's.
  bool applying = false;
  // An activation the core asked for and Qt has not reported yet.
  static inline ScreenWindowWidget* s_activationAsked = nullptr;

 protected:
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    ReportGeometry();
    if (ScreenWindows* windows = GuiScreenWindows()) {
      windows->PaintedMoved(window());
      windows->WindowMapChanged();
    }
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (m_control) m_control->setGeometry(rect());
    PlaceScrollBarWidgets(this, bars[SB_HORZ], bars[SB_VERT]);
    ReportGeometry();
    if (ScreenWindows* windows = GuiScreenWindows()) {
      windows->PaintedMoved(window());
      windows->WindowMapChanged();
    }
  }
  void closeEvent(QCloseEvent* e) override {
    // The window decides, as its close box would ask it.
    e->ignore();
    GuiHandlerScope scope;
    SendMessageW(m_hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  void focusInEvent(QFocusEvent* e) override {
    QWidget::focusInEvent(e);
    if (applying) return;
    // While an activation the core asked for is on its way, a focus Qt
    // gives in another window is Qt catching up with where the keyboard
    // was (the desktop gave it back as a menu closed or a window hid), no
    // user's: the core's focus stays where the program put it.
    if (s_activationAsked && s_activationAsked->window() != window()) return;
    GuiHandlerScope scope;
    detail::ScreenFocusedWindow(m_hwnd);
  }
  // Qt's paint event is the window's WM_PAINT (when its update region asks
  // for one), then the window's surface is shown through a QImage over the
  // surface's memory: Cairo's ARGB32 has the layout of Qt's 32-bit formats.
  // A window is opaque and GDI leaves the alpha byte alone (0), so the image
  // is read as RGB32, which ignores that byte: no copy and no conversion.
  void paintEvent(QPaintEvent* e) override {
    GuiHandlerScope scope;
    ++paints;
    if (ScreenWindows* windows = GuiScreenWindows()) windows->Painted(window(), e->region().translated(mapTo(window(), QPoint(0, 0))));
    RECT drawn{};
    // A control's widget is marked as before: it shows the window, this widget does not.
    if (detail::ScreenPaintWindow(m_hwnd, m_control ? nullptr : &drawn)) WipeScreenDrawing();
    // A control's widget shows it; under a control that paints no background
    // its parent shows through.
    if (m_control) return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    plat::gdi::ShowWindowPixels(m_hwnd, [&](const BYTE* bits, int width, int height, int stride) {
      if (!bits) {
        // Nothing painted it yet: the face colour, never black.
        shownBits = nullptr;
        const auto face = static_cast<uint32_t>(GetSysColor(COLOR_3DFACE));
        painter.fillRect(e->rect() & QRect(0, 0, width, height),
                         QColor(face & 0xFF, (face >> 8) & 0xFF, (face >> 16) & 0xFF));
        return;
      }
      const QImage image(bits, width, height, stride, QImage::Format_RGB32);
      shownBits = image.constBits();
      painter.drawImage(e->rect().topLeft(), image, e->rect());
    });
    // What the window drew outside this paint's area shows at the next
    // (its bars paint themselves).
    if (!IsRectEmpty(&drawn)) {
      QRegion rest = QRegion(drawn.left, drawn.top, drawn.right - drawn.left, drawn.bottom - drawn.top) - e->region();
      for (const QPointer<QWidget>& bar : bars)
        if (bar && bar->isVisibleTo(this)) rest -= bar->geometry();
      if (!rest.isEmpty()) update(rest);
    }
  }

  // Every key goes to the window, Tab and Escape too: the window (or its
  // dialog code) decides what they do, never Qt's focus chain.
  void keyPressEvent(QKeyEvent* e) override {
    if (!DeliveringControlInput(e)) QueueKeyEvent(m_hwnd, *e);
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (!DeliveringControlInput(e)) QueueKeyEvent(m_hwnd, *e);
  }
  bool focusNextPrevChild(bool) override { return false; }
  void inputMethodEvent(QInputMethodEvent* e) override {
    QueueInputMethodEvent(m_hwnd, *e);
    e->accept();
  }

  void mousePressEvent(QMouseEvent* e) override { ScreenMouse(*e); }
  void mouseReleaseEvent(QMouseEvent* e) override { ScreenMouse(*e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { ScreenMouse(*e); }
  void mouseMoveEvent(QMouseEvent* e) override { ScreenMouse(*e); }
  void wheelEvent(QWheelEvent* e) override {
    if (!DeliveringControlInput(e)) QueueWheelEvent(m_hwnd, *e);
  }
  void dragEnterEvent(QDragEnterEvent* e) override { DeliverDragEvent(m_hwnd, e); }
  void dragMoveEvent(QDragMoveEvent* e) override { DeliverDragEvent(m_hwnd, e); }
  void dragLeaveEvent(QDragLeaveEvent*) override { DeliverDragLeave(m_hwnd); }
  void dropEvent(QDropEvent* e) override { DeliverDragEvent(m_hwnd, e); }
  void leaveEvent(QEvent* e) override {
    QWidget::leaveEvent(e);
    detail::MouseLeftWindow(m_hwnd);
  }

  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange) ReportActivation();
  }

 private:
  void ScreenMouse(const QMouseEvent& e) {
    if (!DeliveringControlInput(&e)) QueueMouseEvent(m_hwnd, e);
  }

  void ReportGeometry() {
    if (applying || !isVisible()) return;
    detail::GuiWindowState state;
    if (!detail::GetGuiWindowState(m_hwnd, &state)) return;
    const QRect now = ScreenWidgetRect(this);
    const RECT& r = state.rect;
    if (now == QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)) return;
    GuiHandlerScope scope;
    detail::ScreenMovedWindow(m_hwnd, RECT{now.x(), now.y(), now.x() + now.width(), now.y() + now.height()});
  }

  void ReportActivation() {
    if (!isWindow()) return;
    if (s_activationAsked) {
      // Qt catches up with what the core did; nothing of the user's.
      if (s_activationAsked == this && isActiveWindow()) s_activationAsked = nullptr;
      return;
    }
    // Losing the activation to another program is the application's state
    // change (ScreenWindows), not a window's.
    if (!isActiveWindow()) return;
    GuiHandlerScope scope;
    detail::ScreenActivatedWindow(m_hwnd);
  }

  HWND m_hwnd;
  ScreenOverlayWidget* m_overlay = nullptr;
  QPointer<QWidget> m_control;
};

namespace {

ScreenWindows* g_screenWindows = nullptr;

Qt::WindowFlags ScreenWindowFlags(const detail::GuiWindowState& state) {
  if (state.style & WS_CHILD) return Qt::Widget;
  Qt::WindowFlags flags = Qt::Window;
  // ---- a dialog is a dialog window of the desktop's (framed when it has a caption)
  if (state.exStyle & WS_EX_DLGMODALFRAME) {
    flags = Qt::Dialog;
    if (!(state.style & WS_CAPTION)) flags |= Qt::FramelessWindowHint;
    if (state.exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    return flags;
  }
  // ---- a tip: a frameless tool window on top, never activated, the pointer
  // passing through it to the window under it
  if ((state.style & WS_POPUP) && (state.exStyle & WS_EX_TRANSPARENT))
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
           Qt::WindowStaysOnTopHint;
  // ----
  // A pop-up with a caption (a dialog program's main window) is framed by
  // the desktop as any captioned window; a bare one is a frameless tool
  // window (a list, a tip, a floating bar).
  if ((state.style & WS_POPUP) && (state.style & WS_CAPTION) == WS_CAPTION && !(state.exStyle & WS_EX_TOOLWINDOW))
    flags = Qt::Window;
  else if (state.style & WS_POPUP)
    flags = Qt::Tool | Qt::FramelessWindowHint;
  else if (!(state.style & (WS_CAPTION | WS_THICKFRAME)))
    flags |= Qt::FramelessWindowHint;
  if (state.exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
  // ---- a window that is never activated (a notification popup) takes no focus either
  if ((state.style & WS_POPUP) && (state.exStyle & WS_EX_NOACTIVATE)) flags |= Qt::WindowDoesNotAcceptFocus;
  // ----
  return flags;
}

// The offscreen platform (the tests') keeps no stacking of windows.
bool ScreenCanRaise() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

QRect ScreenWindowRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// A window new among siblings that stand as they were put last (a dialog's
// next control) is put in its place under the one above it; false when the
// stack changed otherwise.
bool ScreenPlaceNewChild(ScreenWindows& windows, ScreenWindowWidget* widget, const std::vector<HWND>& last,
                         const std::vector<HWND>& stack) {
  if (stack.size() != last.size() + 1) return false;
  const auto at = std::find(stack.begin(), stack.end(), widget->Window());
  if (at == stack.end() || !std::equal(stack.begin(), at, last.begin()) ||
      !std::equal(at + 1, stack.end(), at - stack.begin() + last.begin()))
    return false;
  if (at == stack.begin()) {
    widget->raise();
    return true;
  }
  QWidget* above = windows.WidgetOf(*(at - 1));
  if (!above || above->parentWidget() != widget->parentWidget()) return false;
  widget->stackUnder(above);
  return true;
}

// The child widgets of the window's parent follow the window's stack, from
// its bottom up. A dialog's controls change one after another as they are
// made and shown, so the work is kept small: nothing when the parent's
// children were last put in this very stack, the window alone moved when
// only it is out of place (a new child, which Qt puts on top and Windows at
// the bottom), else every sibling raised above the one before.
void ScreenRestackChildren(ScreenWindows& windows, ScreenWindowWidget* widget, const detail::GuiWindowState& state) {
  auto* parent = dynamic_cast<ScreenWindowWidget*>(widget->parentWidget());
  if (parent && state.stackMark && parent->childStackMark == state.stackMark) return;
  // A stack left out as known that the widget's parent does not have after
  // all: read in full.
  detail::GuiWindowState full;
  const bool leftOut = state.stack.empty() && state.stackMark && detail::GetGuiWindowState(widget->Window(), &full);
  const std::vector<HWND>& stack = leftOut ? full.stack : state.stack;
  const uint64_t mark = leftOut ? full.stackMark : state.stackMark;
  if (parent && parent->childStack == stack) {
    parent->childStackMark = mark;
    return;
  }
  if (parent && ScreenPlaceNewChild(windows, widget, parent->childStack, stack)) {
    parent->childStack = stack;
    parent->childStackMark = mark;
    return;
  }
  std::vector<QWidget*> wanted;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (QWidget* sibling = windows.WidgetOf(*it)) wanted.push_back(sibling);
  const std::unordered_set<QObject*> ours(wanted.begin(), wanted.end());
  std::vector<QWidget*> current;
  if (widget->parentWidget())
    for (QObject* child : widget->parentWidget()->children())
      if (ours.count(child)) current.push_back(static_cast<QWidget*>(child));
  std::vector<QWidget*> others = wanted, othersNow = current;
  std::erase(others, widget);
  std::erase(othersNow, widget);
  const auto at = std::find(wanted.begin(), wanted.end(), static_cast<QWidget*>(widget));
  if (others == othersNow && at != wanted.end()) {
    if (at + 1 == wanted.end())
      widget->raise();
    else
      widget->stackUnder(*(at + 1));
  } else if (current != wanted) {
    for (QWidget* sibling : wanted) sibling->raise();
  }
  if (parent) {
    parent->childStack = stack;
    parent->childStackMark = mark;
  }
}

// The widget follows the window's state; each part only when it differs.
void ApplyScreenState(ScreenWindows& windows, ScreenWindowWidget* widget, const detail::GuiWindowState& state) {
  widget->applying = true;
  QWidget* parent = windows.WidgetOf(state.parent);
  const Qt::WindowFlags flags = ScreenWindowFlags(state);
  // Qt adds its default hints to the flags it is given, so the flags given
  // last are what tells a change (a new parent recreates a window's surface).
  if (widget->parentWidget() != parent || widget->appliedFlags != flags) {
    widget->setParent(parent, flags);
    widget->appliedFlags = flags;
  }
  const QRect rect = ScreenWindowRect(state.rect);
  // A top-level window's geometry is its client area's: Qt places the
  // frame around it.
  if (ScreenWidgetRect(widget) != rect) {
    if (widget->isWindow() && ScreenPlacesByFrame()) {
      widget->move(rect.topLeft());
      widget->resize(rect.size());
    } else if (state.movedAfresh && !widget->isWindow() && widget->testAttribute(Qt::WA_OpaquePaintEvent)) {
      // Qt moves an opaque child by copying its pixels in the backing store;
      // a child moving not opaque is marked for a paint instead, which shows
      // its surface at the new place once.
      widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
      widget->setGeometry(rect);
      widget->setAttribute(Qt::WA_OpaquePaintEvent, true);
    } else {
      widget->setGeometry(rect);
    }
  }
  widget->setEnabled(!(state.style & WS_DISABLED));
  // ---- owned windows keep their own enabling
  // Qt disables a widget's child windows with it; Windows leaves a disabled
  // owner's windows as they are (a modal dialog's owner is disabled while
  // the dialog takes input).
  // (The class has no meta-object of its own, so Qt's casts cannot tell its
  // widgets from the toolkit's controls a window hosts.)
  if (!widget->isEnabled())
    for (QObject* child : widget->children())
      if (auto* owned = dynamic_cast<ScreenWindowWidget*>(child); owned && owned->isWindow())
        owned->setEnabled(!(GetWindowLongPtrW(owned->Window(), GWL_STYLE) & WS_DISABLED));
  // ----
  if (widget->isWindow()) {
    const QString title = QString::fromUtf16(state.title.data(), static_cast<qsizetype>(state.title.size()));
    if (widget->windowTitle() != title) widget->setWindowTitle(title);
    if (state.exStyle & WS_EX_LAYERED) widget->setWindowOpacity(state.alpha / 255.0);
    // ---- shown without taking the activation from the program's windows
    const bool noActivate = (state.exStyle & WS_EX_NOACTIVATE) != 0;
    if (widget->testAttribute(Qt::WA_ShowWithoutActivating) != noActivate)
      widget->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
    // ----
    const Qt::WindowStates shown = state.show == SW_SHOWMINIMIZED ? Qt::WindowMinimized : Qt::WindowNoState;
    if (widget->windowState() != shown) widget->setWindowState(shown);
    if (widget->appliedIcon != state.icon) {
      widget->appliedIcon = state.icon;
      widget->setWindowIcon(state.icon ? QIcon(QPixmap::fromImage(ControlImageOf(state.icon))) : QIcon());
    }
  }
  const bool visible = (state.style & WS_VISIBLE) != 0;
  if (widget->isHidden() == visible) widget->setVisible(visible);
  if (!widget->isWindow()) {
    ScreenRestackChildren(windows, widget, state);
  } else if (visible && !state.stack.empty() && state.stack.front() == widget->Window() && ScreenCanRaise()) {
    widget->raise();
  }
  widget->applying = false;
}

}  // namespace

ScreenWindows* GuiScreenWindows() { return g_screenWindows; }

// ---- the map of shown windows for whole-program tests
namespace {
// The map is formatted by hand into strings kept from one write to the
// next: a formatted print through a memory stream cost more than what it
// printed, and the stream's new memory faulted in at every write.
void WindowMapAppendText(std::string& out, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  const size_t at = out.size();
  out.append(utf8.constData(), static_cast<size_t>(utf8.size()));
  for (size_t i = at; i < out.size(); ++i)
    if (out[i] == '\t' || out[i] == '\n' || out[i] == '\r') out[i] = ' ';
}

void WindowMapAppendNumber(std::string& out, int value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
  out.append(digits, end);
}

// A handle as the C library prints a pointer ("%p"), which the map's
// readers and the tests' own handles are written with.
void WindowMapAppendHandle(std::string& out, const void* handle) {
  if (!handle) {
    out += "(nil)";
    return;
  }
  char digits[2 * sizeof(uintptr_t)];
  const auto end = std::to_chars(digits, digits + sizeof(digits), reinterpret_cast<uintptr_t>(handle), 16).ptr;
  out += "0x";
  out.append(digits, end);
}

QString WindowMapString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A tab's or a menu entry's text as the toolkit shows it: "&" marks the
// mnemonic, "&&" is an ampersand; a menu's shortcut after the tab is not
// part of the entry's text.
QString WindowMapShownText(const QString& text) {
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\t') break;
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

// The map's rewrite, posted below the widgets' update requests
// (Qt::LowEventPriority): the repaints an input asked for reach the screen
// before the map is written, so writing it never delays the frame.
const QEvent::Type kWindowMapWriteEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
constexpr int kWindowMapWritePriority = Qt::LowEventPriority - 1;
// How long after the last map composed from what changed it is composed afresh.
constexpr int kWindowMapSettledAfter = 200;

// Any paint, show or hide of a widget may change what the map lists
// (a window's provider is asked after its paint; a menu's hovered entry is
// repainted; a tree's expanded rows paint): each rewrites the map, once a turn.
class WindowMapWatch final : public QObject {
 public:
  using QObject::QObject;

  bool event(QEvent* e) override {
    if (e->type() != kWindowMapWriteEvent) return QObject::event(e);
    if (ScreenWindows* windows = GuiScreenWindows()) windows->WriteWindowMap();
    return true;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    ScreenWindows* windows = GuiScreenWindows();
    if (!windows) return false;
    switch (e->type()) {
      // A paint changes the lines of the windows it is inside alone.
      case QEvent::Paint:
        if (watched->isWidgetType()) windows->WindowMapPainted(static_cast<QWidget*>(watched));
        break;
      // What shows, where, and over what: any window's lines may change.
      case QEvent::Show:
        if (auto* menu = qobject_cast<QMenu*>(watched)) windows->WindowMapMenuShown(menu);
        [[fallthrough]];
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::ZOrderChange:
      case QEvent::ParentChange:
        if (watched->isWidgetType()) windows->WindowMapChanged();
        break;
      // A top-level window's expose comes to its QWindow, not its widget.
      case QEvent::Expose:
        if (watched->isWindowType()) windows->WindowMapChanged();
        break;
      default:
        break;
    }
    return false;
  }
};

// What a field shows of its own in place of its title: an edit's text (a
// password edit's as its bullets; of a multi-line edit its last
// kWindowMapLinesKept characters, its line breaks as blanks), a drop-down
// list's chosen item, a date picker's date as its edit shows it; null for
// any other window.
constexpr qsizetype kWindowMapLinesKept = 2000;
QString WindowMapFieldText(QWidget* control) {
  const auto shown = [](const QString& text) { return text.isNull() ? QStringLiteral("") : text; };
  if (auto* line = qobject_cast<QLineEdit*>(control)) return shown(line->displayText());
  if (auto* lines = qobject_cast<QPlainTextEdit*>(control)) return shown(lines->toPlainText().right(kWindowMapLinesKept));
  if (auto* combo = qobject_cast<QComboBox*>(control)) return shown(combo->currentText());
  if (control)
    if (auto* date = control->findChild<QDateTimeEdit*>(QStringLiteral("date"), Qt::FindDirectChildrenOnly))
      return shown(date->text());
  return QString();
}

// Whether the window's top-level window is on the screen: the display
// server has mapped it (on a desktop the window manager does so a while
// after the program asked), so that a click there reaches it.
bool WindowMapOnScreen(QWidget* widget) {
  const QWindow* top = widget->window()->windowHandle();
  return top && top->isExposed();
}

// One line a part: "part", its window's handle, its kind, its rectangle on
// the screen, its state, its text and its value: ten fields, so a reader of
// the nine-field window lines passes over it.
struct WindowMapLine {
  HWND owner;
  const char* kind;
  QRect screen;
  QString state, text, value;
};

void WindowMapWritePart(std::string& out, const WindowMapLine& part) {
  if (part.screen.isEmpty()) return;
  out += "part\t";
  WindowMapAppendHandle(out, part.owner);
  out += '\t';
  out += part.kind;
  for (const int number : {part.screen.x(), part.screen.y(), part.screen.width(), part.screen.height()}) {
    out += '\t';
    WindowMapAppendNumber(out, number);
  }
  for (const QString* text : {&part.state, &part.text, &part.value}) {
    out += '\t';
    WindowMapAppendText(out, *text);
  }
  out += '\n';
}

// A rectangle of a widget on the screen, cut to what shows of it in its area.
QRect WindowMapScreenRect(const QWidget* widget, const QRect& local, const QRect& shown) {
  const QRect cut = local & shown;
  return cut.isEmpty() ? QRect() : QRect(widget->mapToGlobal(cut.topLeft()), cut.size());
}

QString WindowMapStates(std::initializer_list<std::pair<bool, const char*>> states) {
  QString joined;
  for (const auto& [on, name] : states)
    if (on) joined += (joined.isEmpty() ? QString() : QStringLiteral(",")) + QLatin1String(name);
  return joined;
}

void WindowMapTabParts(std::string& out, HWND owner, const QTabBar* bar) {
  for (int i = 0; i < bar->count(); ++i)
    WindowMapWritePart(out, {owner, "tab", WindowMapScreenRect(bar, bar->tabRect(i), bar->rect()),
                             WindowMapStates({{i == bar->currentIndex(), "selected"}, {!bar->isTabEnabled(i), "disabled"}}),
                             WindowMapShownText(bar->tabText(i)), {}});
}

// The rows of an item view that show in its viewport: a tree's expanded
// rows one below the other, a list's rows.
void WindowMapItemParts(std::string& out, HWND owner, const QAbstractItemView* view) {
  const QAbstractItemModel* model = view->model();
  if (!model) return;
  const QWidget* port = view->viewport();
  // Only what shows of the viewport: a list inside a scrolled pane may lie
  // partly below the pane's end, where no click reaches it.
  const QRect shown = port->visibleRegion().boundingRect();
  const auto* tree = qobject_cast<const QTreeView*>(view);
  const auto row = [&](const QModelIndex& at) {
    const QVariant own = at.data(kControlItemStateRole);
    const QVariant check = at.data(Qt::CheckStateRole);
    const bool checked = check.isValid() && check.toInt() == Qt::Checked;
    // A three-state list's third state (a value excluded).
    const bool mixed = check.isValid() && check.toInt() == Qt::PartiallyChecked;
    const bool selected = view->selectionModel() && view->selectionModel()->isSelected(at);
    WindowMapWritePart(out, {owner, tree ? "treeitem" : "listitem", WindowMapScreenRect(port, view->visualRect(at), shown),
                             own.isValid() ? own.toString() : WindowMapStates({{selected, "selected"}, {checked, "checked"}, {mixed, "mixed"}}),
                             at.data(Qt::DisplayRole).toString(), {}});
  };
  if (tree) {
    for (QModelIndex at = model->index(0, 0, view->rootIndex()); at.isValid(); at = tree->indexBelow(at)) {
      if (view->visualRect(at).top() > port->height()) break;
      row(at);
    }
    return;
  }
  for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) row(model->index(r, 0, view->rootIndex()));
}

// What a toolkit control inside a window shows as items.
void WindowMapControlParts(std::string& out, HWND owner, QWidget* control) {
  if (!control) return;
  if (auto* view = qobject_cast<QAbstractItemView*>(control)) WindowMapItemParts(out, owner, view);
  for (const QTabBar* bar : control->findChildren<QTabBar*>())
    if (bar->isVisible()) WindowMapTabParts(out, owner, bar);
}

void WindowMapProviderParts(std::string& out, HWND owner, const QWidget* widget) {
  // A window inside a scrolled parent (a panel in a pane) shows only part of itself.
  const QRect shown = widget->visibleRegion().boundingRect();
  for (const plat::ui::WindowMapPart& part : plat::ui::WindowMapPartsOf(owner)) {
    const QRect local(part.rect.left, part.rect.top, part.rect.right - part.rect.left, part.rect.bottom - part.rect.top);
    WindowMapWritePart(out, {owner, part.kind.c_str(), WindowMapScreenRect(widget, local, shown),
                             QString::fromStdString(part.state), WindowMapString(part.text), WindowMapString(part.value)});
  }
}

// The entries of the open pop-up menus, their window the one whose widget
// holds the menu (the owner TrackPopupMenu was given), in the order they
// opened (the menus shown, WindowMapWatch: the toolkit's list of top-level
// widgets is made from every widget there is, at each call).
void WindowMapMenuParts(std::string& out, const ScreenWindows& windows, const std::vector<QPointer<QMenu>>& menus) {
  for (QMenu* menu : menus) {
    if (!menu || !menu->isVisible()) continue;
    HWND owner = nullptr;
    for (QWidget* up = menu->parentWidget(); up && !owner; up = up->parentWidget()) owner = windows.WindowOf(up);
    for (QAction* action : menu->actions()) {
      if (action->isSeparator() || !action->isVisible()) continue;
      WindowMapWritePart(out, {owner, "menuitem", WindowMapScreenRect(menu, menu->actionGeometry(action), menu->rect()),
                               WindowMapStates({{menu->activeAction() == action, "selected"},
                                                {action->isChecked(), "checked"},
                                                {!action->isEnabled(), "disabled"}}),
                               WindowMapShownText(action->text()), {}});
    }
  }
}
}  // namespace

// The map's file is written on a thread of its own: opening, writing and
// renaming it held the interface thread on the file system after each
// frame (a fifth of the map's time on the processor, and waits on the disk
// besides). The newest map handed over is the one written; one still
// waiting when a newer one comes is dropped, and a map like the last one
// written is not written again while its file is there. Its three buffers
// (the one handed over, the one being written, the one written last) take
// turns and keep their memory.
//
// The map serves the tests and the bench that read it, never a user, so
// the writer gives way to every other thread (the lowest priority, which
// a waking thread preempts at once yet still gets its turn on a busy
// machine): woken by a frame's paint, it took a processor from the X
// server while the server was showing that frame (and from the bench
// reading it), 0.3-0.5 ms of a page's round on the bench's three
// processors.
class WindowMapFileWriter {
 public:
  explicit WindowMapFileWriter(std::string path) : m_path(std::move(path)), m_thread([this] { Run(); }) {}
  ~WindowMapFileWriter() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
  }
  WindowMapFileWriter(const WindowMapFileWriter&) = delete;
  WindowMapFileWriter& operator=(const WindowMapFileWriter&) = delete;

  void Write(const std::string& map) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_pending.assign(map);
      m_hasPending = true;
    }
    m_wake.notify_one();
  }

 private:
  // Until stopped, and then until what was handed over last is written.
  void Run() {
    const std::string_view name = plat::ui::kWindowMapWriterThread;
    SetThreadName(std::u16string(name.begin(), name.end()));
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [this] { return m_stop || m_hasPending; });
      if (!m_hasPending) return;
      m_writing.swap(m_pending);
      m_hasPending = false;
      lock.unlock();
      WriteFile();
      lock.lock();
    }
  }
  // Written whole and then renamed, so a reader never sees half a map.
  void WriteFile() {
    const std::string written = m_path + ".new";
    if (m_writing == m_written && access(m_path.c_str(), F_OK) == 0) return;
    FILE* file = std::fopen(written.c_str(), "w");
    if (!file) return;
    const bool whole = std::fwrite(m_writing.data(), 1, m_writing.size(), file) == m_writing.size();
    if (std::fclose(file) != 0 || !whole) {
      std::remove(written.c_str());
      return;
    }
    if (std::rename(written.c_str(), m_path.c_str()) == 0) m_written.swap(m_writing);
  }

  const std::string m_path;
  // The writer's own: the map being written, and what the file holds, as
  // last written.
  std::string m_writing, m_written;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::string m_pending;  // under m_mutex, with m_hasPending
  bool m_hasPending = false;
  bool m_stop = false;
  std::thread m_thread;
};

void ScreenWindows::WindowMapChanged() {
  m_windowMapAfresh = true;
  PostWindowMapWrite();
}

void ScreenWindows::WindowMapWindowChanged(HWND hwnd) {
  if (!WindowMapFile()) return;
  m_windowMapChanged.insert(hwnd);
  PostWindowMapWrite();
}

void ScreenWindows::WindowMapPainted(QWidget* painted) {
  // The window whose widget (or control) painted, and the windows around
  // it: a provider may list what its children show.
  for (QWidget* up = painted; up; up = up->parentWidget())
    if (auto* own = dynamic_cast<ScreenWindowWidget*>(up)) m_windowMapChanged.insert(own->Window());
  PostWindowMapWrite();
}

void ScreenWindows::WindowMapMenuShown(QMenu* menu) {
  if (std::find(m_windowMapMenus.begin(), m_windowMapMenus.end(), menu) == m_windowMapMenus.end())
    m_windowMapMenus.emplace_back(menu);
}

void ScreenWindows::PostWindowMapWrite() {
  if (!WindowMapFile() || !m_windowMapWatch || m_windowMapDue) return;
  m_windowMapDue = true;
  QCoreApplication::postEvent(m_windowMapWatch, new QEvent(kWindowMapWriteEvent), kWindowMapWritePriority);
}

// One line a shown window (on the screen: WindowMapOnScreen): its handle,
// its client area on the screen as Qt maps it, whether it is a top-level
// window, its class, its check state (-1: no check box) and its text (a
// field's: what it shows), tab-separated.
void ScreenWindows::ComposeWindowLine(std::string& out, HWND hwnd, ScreenWindowWidget* widget) {
  const QPoint at = widget->mapToGlobal(QPoint(0, 0));
  // A window's class is the one it was made with.
  if (widget->mapClass.empty()) {
    WCHAR className[64] = {};
    GetClassNameW(hwnd, className, 64);
    WindowMapAppendText(widget->mapClass, QString::fromUtf16(className));
  }
  int checked = -1;
  if (auto* button = qobject_cast<QAbstractButton*>(widget->HostedControl()); button && button->isCheckable())
    checked = button->isChecked() ? 1 : 0;
  QString field = WindowMapFieldText(widget->HostedControl());
  if (field.isNull()) {
    detail::GuiWindowState state;
    field = detail::GetGuiWindowState(hwnd, &state) ? WindowMapString(state.title) : QStringLiteral("");
  }
  WindowMapAppendHandle(out, hwnd);
  for (const int number : {at.x(), at.y(), widget->width(), widget->height(), widget->isWindow() ? 1 : 0}) {
    out += '\t';
    WindowMapAppendNumber(out, number);
  }
  out += '\t';
  out += widget->mapClass;
  out += '\t';
  WindowMapAppendNumber(out, checked);
  out += '\t';
  WindowMapAppendText(out, field);
  out += '\n';
}

// Every shown window's line, then a line for each part of them that shows
// (WindowMapLine), then the entries of open pop-up menus; with segments,
// how long each window's line and parts came out, in the map's order.
void ScreenWindows::ComposeAllWindows(std::string& out, std::vector<WindowMapSegment>* segments) {
  out.clear();
  std::vector<WindowMapSegment> own;
  std::vector<WindowMapSegment>& shown = segments ? *segments : own;
  shown.clear();
  for (const auto& [hwnd, widget] : m_widgets) {
    if (!widget->isVisible() || !WindowMapOnScreen(widget)) continue;
    const size_t at = out.size();
    ComposeWindowLine(out, hwnd, widget);
    shown.push_back({hwnd, widget, out.size() - at, 0});
  }
  // The providers run after every window's line: what they call may not
  // change the table of widgets under the loop.
  for (WindowMapSegment& segment : shown) {
    if (WidgetOf(segment.hwnd) != segment.widget) continue;
    const size_t at = out.size();
    WindowMapControlParts(out, segment.hwnd, segment.widget->HostedControl());
    WindowMapProviderParts(out, segment.hwnd, segment.widget);
    segment.parts = out.size() - at;
  }
  std::erase_if(m_windowMapMenus, [](const QPointer<QMenu>& menu) { return !menu || !menu->isVisible(); });
  WindowMapMenuParts(out, *this, m_windowMapMenus);
}

// The last map with the lines of the windows that changed since composed
// again in their places, the rest of it as it stands: no other window is
// looked at, so the providers are asked only for windows painted since.
// False when that cannot stand for the map as it is (a window changed that
// the last map did not show and that shows now, or one it showed that no
// longer does).
bool ScreenWindows::SpliceWindowMap(const std::unordered_set<HWND>& changed) {
  std::vector<size_t>& at = m_windowMapSpliced;
  at.clear();
  for (size_t i = 0; i < m_windowMapSegments.size(); ++i)
    if (changed.count(m_windowMapSegments[i].hwnd)) at.push_back(i);
  if (at.size() != changed.size())
    for (const HWND hwnd : changed) {
      auto it = m_widgets.find(hwnd);
      if (it == m_widgets.end() || !it->second->isVisible() || !WindowMapOnScreen(it->second)) continue;
      if (std::none_of(at.begin(), at.end(), [&](size_t i) { return m_windowMapSegments[i].hwnd == hwnd; }))
        return false;
    }
  for (const size_t i : at) {
    const WindowMapSegment& segment = m_windowMapSegments[i];
    if (WidgetOf(segment.hwnd) != segment.widget || !segment.widget->isVisible() || !WindowMapOnScreen(segment.widget))
      return false;
  }
  std::string& text = m_windowMapText;
  std::string& piece = m_windowMapPiece;
  size_t offset = 0, next = 0;
  for (size_t i = 0; i < m_windowMapSegments.size(); ++i) {
    WindowMapSegment& segment = m_windowMapSegments[i];
    if (next < at.size() && at[next] == i) {
      ++next;
      piece.clear();
      ComposeWindowLine(piece, segment.hwnd, segment.widget);
      text.replace(offset, segment.line, piece);
      segment.line = piece.size();
    }
    offset += segment.line;
  }
  next = 0;
  for (size_t i = 0; i < m_windowMapSegments.size(); ++i) {
    WindowMapSegment& segment = m_windowMapSegments[i];
    if (next < at.size() && at[next] == i) {
      ++next;
      piece.clear();
      // One gone under the providers takes its parts along (and the next
      // map is composed afresh, as its going says).
      if (WidgetOf(segment.hwnd) == segment.widget) {
        WindowMapControlParts(piece, segment.hwnd, segment.widget->HostedControl());
        WindowMapProviderParts(piece, segment.hwnd, segment.widget);
      }
      text.replace(offset, segment.parts, piece);
      segment.parts = piece.size();
    }
    offset += segment.parts;
  }
  text.erase(offset);
  std::erase_if(m_windowMapMenus, [](const QPointer<QMenu>& menu) { return !menu || !menu->isVisible(); });
  WindowMapMenuParts(text, *this, m_windowMapMenus);
  return true;
}

// The map composed afresh after anything may have changed (WindowMapChanged:
// a widget shown, hidden, moved, restacked, made or gone), else spliced
// from the last one (SpliceWindowMap).
void ScreenWindows::ComposeWindowMap() {
  std::unordered_set<HWND>& changed = m_windowMapChanging;
  changed.clear();
  changed.swap(m_windowMapChanged);
  const bool afresh = std::exchange(m_windowMapAfresh, false);
  if (!afresh && SpliceWindowMap(changed)) return;
  ComposeAllWindows(m_windowMapText, &m_windowMapSegments);
}

// Handed to the map's writer (WindowMapFileWriter). Once nothing has
// changed for a while, the map is composed afresh once more, so that
// whatever changed without telling (no paint, no notice) shows then.
void ScreenWindows::WriteWindowMap() {
  m_windowMapDue = false;
  const bool afresh = m_windowMapAfresh;
  ComposeWindowMap();
  if (m_windowMapWriter) m_windowMapWriter->Write(m_windowMapText);
  if (!afresh && m_windowMapSettled && !m_windowMapSettleHeld) m_windowMapSettled->start();
}

void ScreenWindows::ComposeWindowMaps(std::string& kept, std::string& afresh) {
  ComposeWindowMap();
  kept = m_windowMapText;
  ComposeAllWindows(afresh, nullptr);
}

// ----

namespace {
// The monitor layer's table from the toolkit's screens, the primary first.
void ScreenMonitorsRefresh() {
  std::string table;
  QList<QScreen*> screens = QGuiApplication::screens();
  std::stable_partition(screens.begin(), screens.end(),
                        [](QScreen* s) { return s == QGuiApplication::primaryScreen(); });
  for (QScreen* screen : screens) {
    const QRect g = screen->geometry();
    if (!table.empty()) table += ';';
    table += std::to_string(g.width()) + "x" + std::to_string(g.height()) + "+" + std::to_string(g.x()) + "+" +
             std::to_string(g.y());
  }
  plat::ui::SetScreenMonitors(table.empty() ? nullptr : table.c_str());
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    plat::gdi::SetScreenResolution(qRound(primary->logicalDotsPerInchX()));
    plat::gdi::SetScreenSize(primary->geometry().width(), primary->geometry().height());
    // A true-colour screen keeps 32 bits a pixel whether its depth is 24 or 32.
    const int depth = primary->depth();
    plat::gdi::SetScreenColorDepth(depth >= 24 ? 32 : depth);
  }
}

void ScreenMonitorsFollow(QScreen* screen) {
  QObject::connect(screen, &QScreen::geometryChanged, qApp, [] { ScreenMonitorsRefresh(); });
}
}  // namespace

// ---- the display server's read of the last frame, waited for after it
namespace {
// On the X server Qt's backing store shares its image with the server, and
// before it paints into a part of that image it put last it waits until the
// server has read it (a round trip, seen under QBackingStore::beginPaint in
// profiles): inside the next input's frame, between its handler and its
// paint, that wait lasts as long as the server takes to answer, several
// tenths of a millisecond on a busy machine. Once a frame is out and the
// thread's events are handled, a paint of what the frame painted, with
// nothing drawn, does the wait there instead, so the next frame paints at
// once. Those pixels are the ones just painted and put, so that paint
// changes none of them; a translucent window, whose backing store Qt clears
// where a paint begins, is left alone, and so is one whose widgets moved
// since (Qt may have carried their pixels within it).
const QEvent::Type kBackingStoreSettleEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
// Below the window map's rewrite: the frame and what follows it first.
constexpr int kBackingStoreSettlePriority = Qt::LowEventPriority - 2;
// With input waiting the settle is looked at again this long after (a
// timer's turn of the loop, after the input's messages).
constexpr int kBackingStoreSettleAfterInput = 1;
constexpr int kBackingStoreSettleDeferrals = 8;

class BackingStoreSettle final : public QObject {
 public:
  using QObject::QObject;
  bool event(QEvent* e) override {
    if (e->type() != kBackingStoreSettleEvent) return QObject::event(e);
    if (ScreenWindows* windows = GuiScreenWindows()) windows->SettleBackingStores();
    return true;
  }
};

bool BackingStoreReady(QBackingStore* store) {
  QPaintDevice* device = store ? store->paintDevice() : nullptr;
  return device && !device->paintingActive();
}
}  // namespace

void ScreenWindows::Painted(QWidget* top, const QRegion& region) {
  if (!top || !m_settle || region.isEmpty()) return;
  for (auto& [painted, area] : m_painted)
    if (painted == top) {
      area += region;
      return;
    }
  if (m_painted.empty())
    QCoreApplication::postEvent(m_settle, new QEvent(kBackingStoreSettleEvent), kBackingStoreSettlePriority);
  m_painted.emplace_back(top, region);
}

void ScreenWindows::PaintedMoved(QWidget* top) {
  std::erase_if(m_painted, [top](const auto& painted) { return painted.first == top; });
}

void ScreenWindows::SettleBackingStores() {
  // Input taken after the frame comes first: its handler runs once Qt's
  // events are handled, and the wait here would stand before it (a few
  // times at most: a loop that leaves input in the queue must not keep the
  // timer turning).
  if (detail::InputWaiting() && ++m_settleDeferred <= kBackingStoreSettleDeferrals) {
    QTimer::singleShot(kBackingStoreSettleAfterInput, m_settle, [] {
      if (ScreenWindows* windows = GuiScreenWindows()) windows->SettleBackingStores();
    });
    return;
  }
  m_settleDeferred = 0;
  std::vector<std::pair<QPointer<QWidget>, QRegion>> painted;
  painted.swap(m_painted);
  for (const auto& [top, area] : painted) {
    if (!top || !top->isVisible()) continue;
    QBackingStore* store = top->backingStore();
    if (top->testAttribute(Qt::WA_TranslucentBackground) || !BackingStoreReady(store)) continue;
    store->beginPaint(area & top->rect());
    store->endPaint();
  }
}
// ----

void ScreenWindows::ScreenDrawn() {
  for (const auto& [hwnd, widget] : m_widgets) widget->ShowScreenDrawing();
}

ScreenWindows::ScreenWindows() {
  g_screenWindows = this;
  m_settle = new BackingStoreSettle(qApp);
  if (WindowMapFile()) {
    m_windowMapWriter = std::make_unique<WindowMapFileWriter>(WindowMapFile());
    m_windowMapWatch = new WindowMapWatch(qApp);
    qApp->installEventFilter(m_windowMapWatch);
  }
  if (m_windowMapWatch) {
    m_windowMapSettled = new QTimer(m_windowMapWatch);
    m_windowMapSettled->setSingleShot(true);
    m_windowMapSettled->setInterval(kWindowMapSettledAfter);
    QObject::connect(m_windowMapSettled, &QTimer::timeout, m_windowMapWatch, [] {
      if (ScreenWindows* windows = GuiScreenWindows()) windows->WindowMapChanged();
    });
  }
  ScreenMonitorsRefresh();
  for (QScreen* screen : QGuiApplication::screens()) ScreenMonitorsFollow(screen);
  QObject::connect(qApp, &QGuiApplication::screenAdded, qApp, [](QScreen* screen) {
    ScreenMonitorsFollow(screen);
    ScreenMonitorsRefresh();
  });
  QObject::connect(qApp, &QGuiApplication::screenRemoved, qApp, [] { ScreenMonitorsRefresh(); });
  QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, qApp, [] { ScreenMonitorsRefresh(); });
  // Released screen DCs may come from any thread: shown on the GUI thread.
  plat::gdi::SetScreenDrawnHook([] {
    QMetaObject::invokeMethod(
        qApp,
        [] {
          if (ScreenWindows* windows = GuiScreenWindows()) windows->ScreenDrawn();
        },
        Qt::QueuedConnection);
  });
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState state) {
    if (state != Qt::ApplicationInactive || !GetActiveWindow() || ScreenWindowWidget::s_activationAsked) return;
    GuiHandlerScope scope;
    detail::ScreenActivatedWindow(nullptr);
  });
}

ScreenWindows::~ScreenWindows() {
  delete m_windowMapWatch;
  m_windowMapWatch = nullptr;
  m_windowMapSettled = nullptr;
  delete m_settle;
  m_painted.clear();
  plat::gdi::SetScreenDrawnHook(nullptr);
  plat::ui::SetScreenMonitors(nullptr);
  plat::gdi::SetScreenResolution(0);
  plat::gdi::SetScreenColorDepth(0);
  plat::gdi::SetScreenSize(0, 0);
  g_screenWindows = nullptr;
  // Children go with their parents: the top-level widgets are deleted.
  std::vector<ScreenWindowWidget*> tops;
  for (const auto& [hwnd, widget] : m_widgets)
    if (!widget->parentWidget()) tops.push_back(widget);
  m_widgets.clear();
  ScreenWindowWidget::s_activationAsked = nullptr;
  for (ScreenWindowWidget* widget : tops) delete widget;
}

void ScreenWindows::Created(HWND hwnd) {
  detail::GuiWindowState state;
  if (!detail::GetGuiWindowState(hwnd, &state)) return;
  auto* widget = new ScreenWindowWidget(hwnd, WidgetOf(state.parent), ScreenWindowFlags(state));
  m_widgets[hwnd] = widget;
  ApplyScreenState(*this, widget, state);
  WindowMapChanged();
}

void ScreenWindows::Changed(HWND hwnd) {
  auto it = m_widgets.find(hwnd);
  if (it == m_widgets.end()) return;
  // A child's siblings are read only when their stack changed since its
  // parent's widgets were last put in it.
  auto* parent = it->second->isWindow() ? nullptr : dynamic_cast<ScreenWindowWidget*>(it->second->parentWidget());
  detail::GuiWindowState state;
  if (!detail::GetGuiWindowState(hwnd, &state, parent ? parent->childStackMark : 0)) return;
  ApplyScreenState(*this, it->second, state);
  // What the change moved, showed or restacked tells the map by its events.
  WindowMapWindowChanged(hwnd);
}

void ScreenWindows::ScrollBarChanged(HWND hwnd, int bar) {
  auto it = m_widgets.find(hwnd);
  if (it == m_widgets.end()) return;
  ScreenWindowWidget* widget = it->second;
  if (bar == SB_CTL) {
    if (!IsScrollBarWidget(widget->HostedControl())) widget->HostControl(MakeScrollBarWidget(hwnd, SB_CTL, widget));
    SyncScrollBarWidget(widget->HostedControl());
    return;
  }
  detail::GuiScrollBarState state;
  if (bar != SB_HORZ && bar != SB_VERT) return;
  if (!widget->bars[bar] && (!detail::GetGuiScrollBarState(hwnd, bar, &state) || !state.shown)) return;
  if (!widget->bars[bar]) widget->bars[bar] = MakeScrollBarWidget(hwnd, bar, widget);
  SyncScrollBarWidget(widget->bars[bar]);
  PlaceScrollBarWidgets(widget, widget->bars[SB_HORZ], widget->bars[SB_VERT]);
}

void ScreenWindows::Destroyed(HWND hwnd) {
  auto it = m_widgets.find(hwnd);
  if (it == m_widgets.end()) return;
  ScreenWindowWidget* widget = it->second;
  m_widgets.erase(it);
  // The map's next write looks at every window: this one's place in the
  // last map goes with it.
  WindowMapChanged();
  if (ScreenWindowWidget::s_activationAsked == widget) ScreenWindowWidget::s_activationAsked = nullptr;
  // A child whose parent goes too (a dialog's controls as the dialog goes)
  // goes with its parent's widget, which is hidden and deleted in its own
  // turn: hidden and taken out one by one, each would only have its parent
  // repaint and re-sort what is about to go.
  auto* parent = dynamic_cast<ScreenWindowWidget*>(widget->parentWidget());
  if (!widget->isWindow() && parent && WidgetOf(parent->Window()) == parent &&
      detail::GuiWindowDestroying(parent->Window()))
    return;
  // Its handler may be on the stack (the close box): it goes once Qt is back
  // in a loop; its children's windows are gone already.
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

void ScreenWindows::Activated(HWND hwnd) {
  auto it = m_widgets.find(hwnd);
  if (it == m_widgets.end() || !it->second->isVisible()) return;
  QWidget* top = it->second->window();
  if (top->isActiveWindow()) {
    // The core wants what Qt has: an activation asked before is no longer
    // waited for.
    ScreenWindowWidget::s_activationAsked = nullptr;
    return;
  }
  // A window that takes no focus is never made active by the desktop: no
  // activation of it is waited for.
  if (!top->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) ScreenWindowWidget::s_activationAsked = it->second;
  if (ScreenCanRaise()) top->raise();
  top->activateWindow();
}

QWidget* ScreenWindows::KeyTargetWhileActivating(const QWidget* receiver) const {
  const ScreenWindowWidget* asked = ScreenWindowWidget::s_activationAsked;
  if (!asked || !receiver || receiver->window() == asked->window()) return nullptr;
  auto it = m_widgets.find(GetFocus());
  if (it == m_widgets.end() || it->second->window() != asked->window()) return nullptr;
  QWidget* control = it->second->HostedControl();
  return control ? control : it->second;
}

void ScreenWindows::Pressed(const QWidget* widget) {
  const ScreenWindowWidget* asked = ScreenWindowWidget::s_activationAsked;
  if (asked && widget && widget->window() != asked->window() && widget->window()->isEnabled())
    ScreenWindowWidget::s_activationAsked = nullptr;
}

void ScreenWindows::Focused(HWND hwnd) {
  auto it = m_widgets.find(hwnd);
  if (it == m_widgets.end() || it->second->hasFocus()) return;
  it->second->applying = true;
  it->second->setFocus(Qt::OtherFocusReason);
  it->second->applying = false;
}

void ScreenWindows::Invalidated(HWND hwnd, const RECT& rect, bool now) {
  auto it = m_widgets.find(hwnd);
  if (it == m_widgets.end()) return;
  QWidget* widget = it->second;
  QRect area(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  // A hosted control covers its window, and Qt skips a clean opaque child
  // when its parent repaints: the control itself (its viewport, for a
  // scrolled one) is what is marked, or its rows are never asked again.
  if (QWidget* control = it->second->HostedControl()) {
    if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(control)) control = scrolled->viewport();
    area = QRect(control->mapFrom(widget, area.topLeft()), area.size());
    widget = control;
  }
  QRegion region(area);
  // The window's own bars lie over its client area and paint themselves
  // when they change: what the window paints under them never shows, and
  // marking them too would have Qt draw them again at each of its paints.
  if (widget == it->second)
    for (const QPointer<QWidget>& bar : it->second->bars)
      if (bar && bar->isVisibleTo(widget)) region -= bar->geometry();
  if (region.isEmpty()) return;
  if (now)
    widget->repaint(region);
  else
    widget->update(region);
}

const void* ScreenWindows::ShownBits(HWND hwnd) const {
  auto it = m_widgets.find(hwnd);
  return it == m_widgets.end() ? nullptr : it->second->shownBits;
}

int ScreenWindows::PaintsOf(HWND hwnd) const {
  auto it = m_widgets.find(hwnd);
  return it == m_widgets.end() ? 0 : it->second->paints;
}

void ScreenWindows::Flashed(HWND hwnd) {
  if (QWidget* widget = WidgetOf(hwnd)) QApplication::alert(widget->window());
}

QWidget* ScreenWindows::WidgetOf(HWND hwnd) const {
  if (!hwnd) return nullptr;
  auto it = m_widgets.find(hwnd);
  return it == m_widgets.end() ? nullptr : it->second;
}

void ScreenWindows::HostControl(HWND hwnd, QWidget* control) {
  auto it = m_widgets.find(hwnd);
  if (it == m_widgets.end()) return;
  it->second->HostControl(control);
  if (!control || !WindowMapFile()) return;
  // A check box's state and a field's text are part of the window's line:
  // their change rewrites it, painted or not.
  const auto changed = [hwnd] {
    if (ScreenWindows* windows = GuiScreenWindows()) windows->WindowMapWindowChanged(hwnd);
  };
  if (auto* button = qobject_cast<QAbstractButton*>(control))
    QObject::connect(button, &QAbstractButton::toggled, button, changed);
  else if (auto* line = qobject_cast<QLineEdit*>(control))
    QObject::connect(line, &QLineEdit::textChanged, line, changed);
  else if (auto* lines = qobject_cast<QPlainTextEdit*>(control))
    QObject::connect(lines, &QPlainTextEdit::textChanged, lines, changed);
  else if (auto* combo = qobject_cast<QComboBox*>(control))
    QObject::connect(combo, &QComboBox::currentTextChanged, combo, changed);
}

bool HostWidgetInWindow(HWND hwnd, QWidget* widget) {
  ScreenWindows* windows = GuiScreenWindows();
  if (!windows || !windows->WidgetOf(hwnd)) return false;
  windows->HostControl(hwnd, widget);
  return true;
}

HWND ScreenWindows::WindowOf(const QWidget* widget) const {
  auto* own = dynamic_cast<const ScreenWindowWidget*>(widget);
  return own && WidgetOf(own->Window()) == own ? own->Window() : nullptr;
}

RECT ScreenRectOfWidgetPart(const QWidget* widget, const QRect& local) {
  const QPoint at = widget->mapToGlobal(local.topLeft());
  return RECT{at.x(), at.y(), at.x() + local.width(), at.y() + local.height()};
}

}  // namespace plat::ui::qt
