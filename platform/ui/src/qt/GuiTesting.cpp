// The GUI library's test hooks (GuiTesting.h).
#include "qt/GuiTesting.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QUrl>
#include <QDialog>
#include <QFocusEvent>
#include <QIcon>
#include <QMetaObject>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <string>
#include <vector>

#include "qt/GuiQt.h"

namespace plat::ui {

namespace {
// The dialogs ExecDialogForTesting runs, innermost last.
std::vector<QPointer<QDialog>>& GuiTestDialogs() {
  // The pointers go null when their dialog is destroyed, which is what lets EndDialogForTesting
  // test the innermost entry before it uses it.
  static std::vector<QPointer<QDialog>> dialogs;
  return dialogs;
}
}  // namespace

// Blocks in the dialog's own event loop until something ends it, so the call that ends it must be
// posted beforehand or come from an event handled in that loop. The entry is pushed before exec
// and popped after it, which keeps nested runs in stack order.
int ExecDialogForTesting() {
  QDialog dialog;
  GuiTestDialogs().push_back(&dialog);
  const int result = dialog.exec();
  GuiTestDialogs().pop_back();
  return result;
}

// The result becomes what the innermost ExecDialogForTesting returns. The dialog's entry stays in
// the list until its exec has unwound, so true says a dialog was told to end, not that its loop
// has returned.
bool EndDialogForTesting(int result) {
  auto& dialogs = GuiTestDialogs();
  if (dialogs.empty() || !dialogs.back()) return false;
  dialogs.back()->done(result);
  return true;
}

// Queued even when the caller is already on the GUI thread: the call runs on a later turn of the
// event loop, and that may be the loop of a dialog or menu opened in the meantime.
void PostToolkitCallForTesting(std::function<void()> call) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [call = std::move(call)] {
        // The call comes straight from Qt's loop and may start a nested one, such as a dialog's
        // exec, which has to pump our queue too.
        qt::GuiHandlerScope scope;
        call();
      },
      Qt::QueuedConnection);
}

WidgetStateForTesting WidgetOfWindowForTesting(HWND hwnd) {
  WidgetStateForTesting state;
  qt::ScreenWindows* windows = qt::GuiScreenWindows();
  QWidget* widget = windows ? windows->WidgetOf(hwnd) : nullptr;
  if (!widget) return state;
  state.exists = true;
  // isHidden is the widget's own state: a child that was shown inside a hidden parent still counts
  // as visible here, where isVisible would say no.
  state.visible = !widget->isHidden();
  state.enabled = widget->isEnabled();
  state.isWindow = widget->isWindow();
  const Qt::WindowFlags flags = widget->windowFlags();
  state.frameless = flags.testFlag(Qt::FramelessWindowHint);
  // The window types share bits (Tool is 0xb and contains Dialog's 0x3), so the whole masked type
  // is compared; testing the Dialog flag alone would also match a tool window.
  state.tool = (flags & Qt::WindowType_Mask) == Qt::Tool;
  state.dialog = (flags & Qt::WindowType_Mask) == Qt::Dialog;
  state.staysOnTop = flags.testFlag(Qt::WindowStaysOnTopHint);
  state.showsWithoutActivating =
      flags.testFlag(Qt::WindowDoesNotAcceptFocus) && widget->testAttribute(Qt::WA_ShowWithoutActivating);
  state.minimized = widget->windowState().testFlag(Qt::WindowMinimized);
  // The top-level widget remembers its focus child while it is inactive, so this can be true
  // without the window having the keyboard.
  state.focusInWindow = widget->window()->focusWidget() == widget;
  const QRect g = qt::ScreenWidgetRect(widget);
  // RECT's right and bottom lie one past the last pixel: x 10 with width 100 gives 110, where
  // QRect::right() would give 109.
  state.geometry = RECT{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
  const QString title = widget->windowTitle();
  state.title.assign(reinterpret_cast<const char16_t*>(title.utf16()), static_cast<size_t>(title.size()));
  state.opacity = widget->windowOpacity();
  state.parent = windows->WindowOf(widget->parentWidget());
  // Qt keeps children from bottom to top, so the reverse walk lists the topmost first. Owned
  // top-level windows are children of the widget too and are left out, as are widgets that belong
  // to no HWND.
  const QObjectList& children = widget->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (auto* child = qobject_cast<QWidget*>(*it); child && !child->isWindow())
      if (HWND h = windows->WindowOf(child)) state.children.push_back(h);
  return state;
}

void MoveWidgetForTesting(HWND hwnd, const RECT& rect) {
  qt::ScreenWindows* windows = qt::GuiScreenWindows();
  QWidget* widget = windows ? windows->WidgetOf(hwnd) : nullptr;
  if (!widget) return;
  // One change of both, as the desktop makes it: the window's rectangle as
  // the window core keeps it (ScreenWidgetRect) goes to the given place.
  const QPoint shift = widget->geometry().topLeft() - qt::ScreenWidgetRect(widget).topLeft();
  // The shift carries the frame's offset. With the widget's geometry at (12, 40) and the core's
  // rectangle at (10, 10) it is (2, 30), so a wanted place of (100, 200) sets the geometry at
  // (102, 230). The size has no frame in it and is used as given.
  widget->setGeometry(rect.left + shift.x(), rect.top + shift.y(), rect.right - rect.left, rect.bottom - rect.top);
}

// close() sends the widget a close event, which its handler may refuse; nothing is reported back
// about that.
void CloseWidgetForTesting(HWND hwnd) {
  qt::ScreenWindows* windows = qt::GuiScreenWindows();
  if (QWidget* widget = windows ? windows->WidgetOf(hwnd) : nullptr) widget->close();
}

// Takes what the screen shows there, including other windows lying over ours. Pixels come row by
// row from the top as 0xAARRGGBB; on a scaled screen there can be more of them than the
// rectangle's width times height.
std::vector<uint32_t> GrabScreenForTesting(const RECT& rect) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QImage image = screen->grabWindow(0, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top)
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    pixels.insert(pixels.end(), row, row + image.width());
  }
  return pixels;
}

std::string PlatformNameForTesting() { return QGuiApplication::platformName().toStdString(); }

SIZE ScreenSizeForTesting() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? SIZE{screen->geometry().width(), screen->geometry().height()} : SIZE{};
}

// Rounded to the nearest whole number, so 95.9 gives 96; 0 means there is no screen.
int ScreenDpiForTesting() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? qRound(screen->logicalDotsPerInchX()) : 0;
}

const void* ShownPixelsForTesting(HWND hwnd) {
  qt::ScreenWindows* windows = qt::GuiScreenWindows();
  return windows ? windows->ShownBits(hwnd) : nullptr;
}

int WidgetPaintsForTesting(HWND hwnd) {
  qt::ScreenWindows* windows = qt::GuiScreenWindows();
  return windows ? windows->PaintsOf(hwnd) : 0;
}

WindowMapsForTesting ComposeWindowMapsForTesting() {
  WindowMapsForTesting maps;
  if (qt::ScreenWindows* windows = qt::GuiScreenWindows()) windows->ComposeWindowMaps(maps.kept, maps.afresh);
  return maps;
}

void HoldWindowMapSettleForTesting(bool held) {
  if (qt::ScreenWindows* windows = qt::GuiScreenWindows()) windows->HoldWindowMapSettle(held);
}

// Renders the widget with its children rather than reading the screen, so windows covering it
// don't show. An image that cannot be saved gives an empty result, and width and height are
// written only after the save succeeded.
std::vector<uint32_t> GrabWidgetForTesting(HWND hwnd, const std::string& pngPath, int* width, int* height) {
  qt::ScreenWindows* windows = qt::GuiScreenWindows();
  QWidget* widget = windows ? windows->WidgetOf(hwnd) : nullptr;
  if (!widget) return {};
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  if (!image.save(QString::fromStdString(pngPath), "PNG")) return {};
  *width = image.width();
  *height = image.height();
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    pixels.insert(pixels.end(), row, row + image.width());
  }
  return pixels;
}

// An icon's pixmap may be smaller than asked for, so the caller can't count on size times size
// pixels.
std::vector<uint32_t> WindowIconForTesting(HWND hwnd, int size) {
  qt::ScreenWindows* windows = qt::GuiScreenWindows();
  QWidget* widget = windows ? windows->WidgetOf(hwnd) : nullptr;
  if (!widget || widget->windowIcon().isNull()) return {};
  const QImage image = widget->windowIcon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    pixels.insert(pixels.end(), row, row + image.width());
  }
  return pixels;
}

namespace {
QWidget* GuiTestWidget(HWND hwnd) { return qt::GuiScreenWindows() ? qt::GuiScreenWindows()->WidgetOf(hwnd) : nullptr; }

QString GuiTestString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

// True means that a widget was there to receive the event, not that it made use of the key.
bool SendKeyEventForTesting(HWND hwnd, const KeyEventForTesting& key) {
  QWidget* widget = GuiTestWidget(hwnd);
  if (!widget) return false;
  QKeyEvent event(key.press ? QEvent::KeyPress : QEvent::KeyRelease, key.key,
                  Qt::KeyboardModifiers::fromInt(static_cast<int>(key.modifiers)), key.nativeScanCode, 0, 0,
                  GuiTestString(key.text), key.autoRepeat);
  // A hosted control is the widget's focus proxy and would hold the real focus, so the key goes to
  // it as a typed one would.
  QApplication::sendEvent(widget->focusProxy() ? widget->focusProxy() : widget, &event);
  return true;
}

namespace {
// Waits for a pop-up by posting itself again, one round for each turn of the event loop, and gives
// up silently when the rounds run out. The posted calls also run inside the menu's own loop.
void GuiTestSendKeysIntoPopup(std::vector<KeyEventForTesting> keys, int roundsLeft) {
  if (!QApplication::activePopupWidget()) {
    if (roundsLeft > 0)
      PostToolkitCallForTesting([keys = std::move(keys), roundsLeft] { GuiTestSendKeysIntoPopup(keys, roundsLeft - 1); });
    return;
  }
  for (const KeyEventForTesting& key : keys) {
    // Looked up again for each key, since the key before may have opened a submenu or closed the
    // menu. Once no pop-up is open, the remaining keys are dropped.
    QWidget* open = QApplication::activePopupWidget();
    if (!open) return;
    QKeyEvent event(key.press ? QEvent::KeyPress : QEvent::KeyRelease, key.key,
                    Qt::KeyboardModifiers::fromInt(static_cast<int>(key.modifiers)), key.nativeScanCode, 0, 0,
                    GuiTestString(key.text), key.autoRepeat);
    QApplication::sendEvent(open, &event);
  }
}
}  // namespace

// Returns at once, so it can be called before the code that opens the menu and blocks in its loop.
void SendKeyEventsIntoPopupMenuForTesting(std::vector<KeyEventForTesting> keys) {
  PostToolkitCallForTesting([keys = std::move(keys)] { GuiTestSendKeysIntoPopup(keys, 10000); });
}

namespace {
// A pop-up that is not a QMenu counts as none yet, and the wait goes on.
void GuiTestClickPopupItem(int item, unsigned long timestamp, int roundsLeft) {
  auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!open) {
    if (roundsLeft > 0)
      PostToolkitCallForTesting([=] { GuiTestClickPopupItem(item, timestamp, roundsLeft - 1); });
    return;
  }
  // The index counts all the menu's actions from 0, separators included.
  const QList<QAction*> actions = open->actions();
  if (item < 0 || item >= actions.size()) return;
  const QPoint centre = open->mapToGlobal(open->actionGeometry(actions[item]).center());
  // The press can close and destroy the menu, so the release is sent only if it still exists.
  const QPointer<QMenu> menu(open);
  // The values are QEvent's press and release. The held buttons are 1 with the press and 0 with
  // the release, as Qt reports the state after the change.
  for (const int type : {2, 3}) {
    if (!menu) return;
    qt::DeliverMouseEventForTesting(
        menu, MouseEventForTesting{type, 1, type == 2 ? 1u : 0u, POINT{centre.x(), centre.y()}, timestamp});
  }
}
}  // namespace

void ClickPopupMenuItemForTesting(int item, unsigned long timestamp) {
  PostToolkitCallForTesting([=] { GuiTestClickPopupItem(item, timestamp, 10000); });
}

// Only the event is delivered: Qt's own focus widget isn't changed by sending it.
bool GiveFocusAsDesktopForTesting(HWND hwnd) {
  QWidget* widget = GuiTestWidget(hwnd);
  if (!widget) return false;
  QFocusEvent event(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(widget, &event);
  return true;
}

// The focus may be in a control inside the window's widget, so the nearest ancestor that belongs
// to an HWND answers.
HWND ToolkitFocusWindowForTesting() {
  qt::ScreenWindows* windows = qt::GuiScreenWindows();
  if (!windows) return nullptr;
  for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (HWND hwnd = windows->WindowOf(w)) return hwnd;
  return nullptr;
}

// Commits the text with no composition before it. It goes to the window's widget itself, not to a
// focus proxy as keys do.
bool SendInputMethodTextForTesting(HWND hwnd, const std::u16string& text) {
  QWidget* widget = GuiTestWidget(hwnd);
  if (!widget) return false;
  QInputMethodEvent event;
  event.setCommitString(GuiTestString(text));
  QApplication::sendEvent(widget, &event);
  return true;
}

bool SendMouseEventForTesting(HWND hwnd, const MouseEventForTesting& mouse) {
  QWidget* widget = GuiTestWidget(hwnd);
  if (!widget) return false;
  qt::DeliverMouseEventForTesting(widget, mouse);
  return true;
}

// The local position is worked out from the screen's: for a widget at (100, 50), screen (110, 70)
// becomes (10, 20). The widget gets the event even when the point lies outside it.
void qt::DeliverMouseEventForTesting(QWidget* widget, const MouseEventForTesting& mouse) {
  const QPointF global(mouse.screen.x, mouse.screen.y);
  const QPointF local = widget->mapFromGlobal(global);
  QMouseEvent event(static_cast<QEvent::Type>(mouse.type), local, local, global,
                    static_cast<Qt::MouseButton>(mouse.button), Qt::MouseButtons::fromInt(static_cast<int>(mouse.buttons)),
                    Qt::NoModifier);
  event.setTimestamp(mouse.timestamp);
  QApplication::sendEvent(widget, &event);
}

// Angles are in eighths of a degree, so one notch of a usual wheel is 120.
bool SendWheelEventForTesting(HWND hwnd, POINT screen, int angleX, int angleY) {
  QWidget* widget = GuiTestWidget(hwnd);
  if (!widget) return false;
  const QPointF global(screen.x, screen.y);
  QWheelEvent event(widget->mapFromGlobal(global), global, QPoint(), QPoint(angleX, angleY), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
  return true;
}

bool SendLeaveEventForTesting(HWND hwnd) {
  QWidget* widget = GuiTestWidget(hwnd);
  if (!widget) return false;
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(widget, &event);
  return true;
}

// -1 stands for no widget because 0 is already a shape, the arrow.
int WidgetCursorShapeForTesting(HWND hwnd) {
  QWidget* widget = GuiTestWidget(hwnd);
  return widget ? static_cast<int>(widget->cursor().shape()) : -1;
}

bool WidgetGrabsMouseForTesting(HWND hwnd) {
  QWidget* widget = GuiTestWidget(hwnd);
  return widget && QWidget::mouseGrabber() == widget;
}

// The widget owns the edit as its parent. The explicit show is needed because a child added to a
// visible widget starts hidden. The focus proxy is how SendKeyEventForTesting and
// LineEditTextForTesting find the edit.
bool HostLineEditForTesting(HWND hwnd) {
  QWidget* widget = GuiTestWidget(hwnd);
  if (!widget) return false;
  auto* edit = new QLineEdit(widget);
  edit->setGeometry(widget->rect());
  edit->show();
  widget->setFocusProxy(edit);
  return true;
}

// An empty result means either no hosted edit or an edit without text.
std::u16string LineEditTextForTesting(HWND hwnd) {
  QWidget* widget = GuiTestWidget(hwnd);
  auto* edit = widget ? qobject_cast<QLineEdit*>(widget->focusProxy()) : nullptr;
  if (!edit) return {};
  const QString text = edit->text();
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// Reads the clipboard proper, not X's primary selection. The types hold raw bytes, which may
// include nulls.
DesktopClipboardForTesting ReadDesktopClipboardForTesting() {
  DesktopClipboardForTesting read;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (!mime) return read;
  read.text = mime->text().toStdString();
  for (const QUrl& url : mime->urls()) read.urls.push_back(url.toString().toStdString());
  for (const QString& type : mime->formats()) {
    const QByteArray data = mime->data(type);
    read.types.emplace_back(type.toStdString(), std::string(data.begin(), data.end()));
  }
  return read;
}

void PlaceOnDesktopClipboardForTesting(const DesktopClipboardForTesting& data) {
  auto* mime = new QMimeData;
  // Empty text is not set at all, so no text format is offered for it.
  if (!data.text.empty()) mime->setText(QString::fromStdString(data.text));
  QList<QUrl> urls;
  for (const std::string& url : data.urls) urls.push_back(QUrl(QString::fromStdString(url)));
  if (!urls.isEmpty()) mime->setUrls(urls);
  // Set last, so an entry naming a format already filled above, such as text/uri-list, replaces
  // it.
  for (const auto& [type, bytes] : data.types)
    mime->setData(QString::fromStdString(type), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // The clipboard takes ownership of the mime data, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

}  // namespace plat::ui
