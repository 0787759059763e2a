#pragma once
// What the parts of the GUI library share among themselves.
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/DragDrop.h"
#include "ui/Gui.h"
#include "ui/WinUser.h"

class QDialog;
class QDropEvent;
class QInputMethodEvent;
class QMimeData;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QObject;
class QTimer;
class QWheelEvent;
class QWidget;

namespace plat::ui::qt {

// Around every call from a Qt event into our code (a widget's event, a
// signal's lambda): the code may start a loop of Qt's (a dialog's exec), and
// that loop must pump our queue even though one of our own waits is lower
// on the stack. While one is on the stack no widget is deleted.
class UIQT_API GuiHandlerScope {
 public:
  GuiHandlerScope();
  ~GuiHandlerScope();
  GuiHandlerScope(const GuiHandlerScope&) = delete;
  GuiHandlerScope& operator=(const GuiHandlerScope&) = delete;

 private:
  int* m_waits = nullptr;
  int m_saved = 0;
};

class ScreenWindowWidget;
class WindowMapFileWriter;

// The widgets of the GUI thread's windows on the screen (GuiHost.h's window
// calls, on the GUI thread). A widget shows its window's state; what the
// user does to it goes back to the window core.
class ScreenWindows {
 public:
  ScreenWindows();
  ~ScreenWindows();
  ScreenWindows(const ScreenWindows&) = delete;
  ScreenWindows& operator=(const ScreenWindows&) = delete;

  void Created(HWND hwnd);
  void Changed(HWND hwnd);
  void Destroyed(HWND hwnd);
  void Activated(HWND hwnd);
  void Focused(HWND hwnd);
  void Flashed(HWND hwnd);
  void Invalidated(HWND hwnd, const RECT& rect, bool now);
  // A screen DC was released: its drawing shows over the top-level windows.
  void ScreenDrawn();
  // A widget of the top-level window painted the region (in the top-level
  // window's coordinates): its backing store is made ready for the next
  // paint once the thread's events are handled (SettleBackingStores).
  void Painted(QWidget* top, const QRegion& region);
  // A widget of the top-level window moved or changed its size: what it
  // painted may have been carried elsewhere in the backing store.
  void PaintedMoved(QWidget* top);
  void SettleBackingStores();
  // The pixels the window's widget showed last (for tests).
  const void* ShownBits(HWND hwnd) const;
  // The paint events the window's widget had (0 without a widget).
  int PaintsOf(HWND hwnd) const;
  // The window's widget, or null.
  QWidget* WidgetOf(HWND hwnd) const;
  // The window whose widget this is, or null.
  HWND WindowOf(const QWidget* widget) const;
  // Where a key Qt gives a widget of our windows goes instead, or null:
  // while an activation the core asked for is on its way, Qt still gives
  // keys to the window that had the keyboard, and they go where the
  // program put the focus (its window's widget, or the control it hosts),
  // as the desktop gives a key to the focus of the window active when the
  // program reads it.
  QWidget* KeyTargetWhileActivating(const QWidget* receiver) const;
  // A button pressed in a widget of our windows: pressed in another
  // (enabled) window than one whose activation is on its way, it is the
  // user's choice, and the keys after it are that window's.
  void Pressed(const QWidget* widget);
  // ---- the standard controls (ControlWidgets.h)
  // The widget of a control fills the window's widget, takes its focus and
  // is what it shows instead of the window's surface (null: the surface again).
  void HostControl(HWND hwnd, QWidget* control);
  // ----
  // ---- a bar of the window or a "SCROLLBAR" control changed (ScrollBarWidgets.h)
  void ScrollBarChanged(HWND hwnd, int bar);
  // ----
  // ---- the map of shown windows for whole-program tests
  // With ORVIDA_WINDOW_MAP_FOR_TESTING naming a file, the map is written
  // there once the changes of a turn of the event loop are applied.
  // Anything may have changed: every window's lines are composed again.
  void WindowMapChanged();
  // Only the window's state, text or parts changed.
  void WindowMapWindowChanged(HWND hwnd);
  // The widget painted: the windows it is inside may show something new.
  void WindowMapPainted(QWidget* painted);
  // A pop-up menu of the toolkit's shows: its entries are in the map while it does.
  void WindowMapMenuShown(QMenu* menu);
  // The write the changes posted.
  void WriteWindowMap();
  // The map as the next write would compose it from what changed (kept),
  // then as composed from every window (afresh).
  void ComposeWindowMaps(std::string& kept, std::string& afresh);
  // While held, the map is not composed afresh once the changes settle.
  void HoldWindowMapSettle(bool held) { m_windowMapSettleHeld = held; }
  // ----

 private:
  // A shown window's place in the map: the length of its line, and of its parts' lines.
  struct WindowMapSegment {
    HWND hwnd;
    ScreenWindowWidget* widget;
    size_t line, parts;
  };
  void PostWindowMapWrite();
  void ComposeWindowMap();
  void ComposeAllWindows(std::string& out, std::vector<WindowMapSegment>* segments);
  bool SpliceWindowMap(const std::unordered_set<HWND>& changed);
  void ComposeWindowLine(std::string& out, HWND hwnd, ScreenWindowWidget* widget);

  std::unordered_map<HWND, ScreenWindowWidget*> m_widgets;
  bool m_windowMapDue = false;
  // Since the last map: every window changed, or these.
  bool m_windowMapAfresh = true;
  std::unordered_set<HWND> m_windowMapChanged;
  // The last map composed and its windows' places in it; what a splice
  // works with (kept for their memory).
  std::string m_windowMapText, m_windowMapPiece;
  std::vector<WindowMapSegment> m_windowMapSegments;
  std::vector<size_t> m_windowMapSpliced;
  std::unordered_set<HWND> m_windowMapChanging;
  // The pop-up menus shown, in the order they opened (let go once closed).
  std::vector<QPointer<QMenu>> m_windowMapMenus;
  // Composes the map afresh once no change came for a while.
  QTimer* m_windowMapSettled = nullptr;
  bool m_windowMapSettleHeld = false;
  // Writes the map's file off this thread (only with the map on).
  std::unique_ptr<WindowMapFileWriter> m_windowMapWriter;
  // Rewrites the map as widgets paint, show and hide (only with the map on).
  QObject* m_windowMapWatch = nullptr;
  // The top-level windows painted since their backing stores were last made
  // ready, and the object the posted settle comes to.
  std::vector<std::pair<QPointer<QWidget>, QRegion>> m_painted;
  QObject* m_settle = nullptr;
  // How often the settle let waiting input go first in a row.
  int m_settleDeferred = 0;
};

// The GUI's widgets, null while no GUI runs.
ScreenWindows* GuiScreenWindows();
// ---- a widget of another GUI library (the web views) in a window
// The widget fills the window's widget and takes its focus, as a control's
// does (null: the window's surface again); false while the window has no
// widget.
UIQT_API bool HostWidgetInWindow(HWND hwnd, QWidget* widget);
// ----

// A window's rectangle as the window core keeps it: a child's geometry; a
// top-level window's frame position (where the platform reports a frame)
// with its client size, since the core's windows have no frame.
QRect ScreenWidgetRect(const QWidget* widget);
// A rectangle of the widget (its own coordinates) on the screen.
RECT ScreenRectOfWidgetPart(const QWidget* widget, const QRect& local);

// A key event of the window's widget becomes the window's key input
// (KeyEvents.cpp); committed input-method text becomes its characters.
// With deliver (a control of the toolkit's): the control gets its event when
// the message reaches DefWindowProcW.
void QueueKeyEvent(HWND hwnd, const QKeyEvent& e, std::function<void()> deliver = {});
void QueueInputMethodEvent(HWND hwnd, const QInputMethodEvent& e);
// A key event of a window of the toolkit's own (a menu, a dialog of the
// toolkit's): the key state follows it (KeyStateTakeToolkitKey).
void NoteToolkitKeyEvent(const QKeyEvent& e);

// The widget's mouse and wheel events become the pointer's input
// (MouseEvents.cpp); the host's pointer calls.
void QueueMouseEvent(HWND hwnd, const QMouseEvent& e, std::function<void()> deliver = {});
void QueueWheelEvent(HWND hwnd, const QWheelEvent& e, std::function<void()> deliver = {});
void ShowWindowCursor(HWND hwnd, HCURSOR cursor);
void GrabWindowMouse(HWND hwnd);
void MovePointer(POINT screen);

// Input to the toolkit's own controls inside our windows (ControlInput.cpp):
// an application-wide filter queues each key and mouse event of such a
// widget as its window's message and hands the event over when the message
// reaches DefWindowProcW. The event handed over is no new input of the
// windows' widgets it goes up to when the control leaves it.
void InstallControlInput();
// The application's first look at every event, before Qt's own handling
// (GuiApplication.cpp's notify): true when it took the event. A press on a
// control while keys typed before it are still held for their controls is
// held with them, and the focus goes where Qt would give it only when the
// press is handed over: Qt gives a press's focus before any filter sees
// the press, which would move the focus ahead of the keys typed before the
// click (a field ended on the focus's leaving, a date picker, would end
// before its last keys came and lose them).
bool HoldControlPressBehindKeys(QObject* receiver, QEvent* e);

// The end of the session as a lost display ends it (EndSession.cpp), on the
// GUI thread: the main window is asked and closed as at a logout, whatever
// it answers; without a main window the message loop ends.
void EndSessionNow();
bool DeliveringControlInput(const QEvent* e);

// Drag and drop (DragDrop.cpp): a drag event of the window's widget goes
// to the window's drop target, whose effect becomes the drop action; the
// widget takes drops while the window has a target; a drag of ours runs
// in the toolkit's drag loop.
void DeliverDragEvent(HWND hwnd, QDropEvent* e);
void DeliverDragLeave(HWND hwnd);
void AcceptWindowDrops(HWND hwnd, bool accepts);
DROPEFFECT RunToolkitDrag(const DragFormats& data, DROPEFFECT allowed, const DragImage* image);

// The clipboard's formats as the desktop's mime data and back
// (MimeFormats.cpp), for the clipboard and drags alike. Mime data of ours
// (made here, owned by the caller) gives back its formats exactly; another
// program's is mapped.
QMimeData* MimeDataOfFormats(const DragFormats& formats);
DragFormats FormatsOfMimeData(const QMimeData* mime);
bool IsOwnMimeData(const QMimeData* mime);
// The clipboard joins the desktop's while the GUI runs (DesktopClipboard.cpp):
// what the program places is offered to other programs, what they place is
// the clipboard's.
void JoinDesktopClipboard();
void OfferClipboardToDesktop(const DragFormats& formats);

// ---- the toolkit's own dialogs behind the common dialogs (ToolkitPrompts.cpp)
// Runs the dialog modally over the owner's widget, the owner disabled
// meanwhile and the window core's queue pumped: QDialog::exec's result.
int ExecToolkitPrompt(QDialog& dialog, HWND owner);
// The reason the calling thread's last common dialog failed
// (CommDlgExtendedError), 0 after a cancel.
DWORD& CommonDialogError();
// The checks every common dialog makes first (its record and its size, a
// GUI on the calling thread); false with the reason kept.
bool CommonDialogCanRun(const void* record, DWORD givenSize, size_t recordSize);
// The dialogs running, innermost last (for the test hooks).
std::vector<QDialog*>& RunningToolkitPrompts();
// The folder dialog the shell's SHBrowseForFolderW runs (FileDialogs.cpp).
void InstallFolderDialog();
// The drawing layer's printer settings dialog (PrintSettingsDialog.cpp), or none.
void InstallPrintSettingsDialog(bool installed);
// The code-edit view of windows that edit source (CodeEditWidget.cpp).
void InstallCodeEdit(bool installed);
// ----
// ---- menus (PopupMenus.cpp): a pop-up of ours as the toolkit's menu,
// built from its items as it shows, its loop run with our queue moving
UINT RunToolkitPopupMenu(HMENU menu, UINT flags, POINT topLeft, HWND owner);
// A test's answer in place of the menu (PopupMenuAnswerForTesting); false
// when no test answers.
bool PopupMenuTestAnswer(HMENU menu, UINT* command);
SIZE ToolkitPopupMenuSize(HMENU menu);
// Fills the toolkit's menu with the items, telling no owner.
void FillToolkitMenu(QMenu* qmenu, HMENU menu);
// ----

}  // namespace plat::ui::qt
