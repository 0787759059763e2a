#pragma once
// Scroll bars on the screen: Qt's scroll bar under a window's own bars
// (SB_HORZ along the bottom edge of its widget, SB_VERT along the right one,
// over the client area's edge: the core's windows have no frame to hold
// them) and under a "SCROLLBAR" control (SB_CTL, filling its widget). A
// bar's widget shows the core's state (ui/WinUser.h); what the user does to
// it (arrows, page areas, the keys, the thumb's drag) reaches the window as
// WM_HSCROLL or WM_VSCROLL through the core, and the widget then shows the
// position the window kept, never its own.
class QImage;
class QRect;
class QScrollBar;
class QWidget;

#include "ui/WinUser.h"

namespace plat::ui::qt {

// The widget of the bar, made as a child of parent.
QWidget* MakeScrollBarWidget(HWND hwnd, int bar, QWidget* parent);
// Shows the bar's state again; a window's bar is hidden while its window
// does not show it.
void SyncScrollBarWidget(QWidget* widget);
// A window's bars (null where it has none) at the edges of its widget.
void PlaceScrollBarWidgets(QWidget* window, QWidget* horizontal, QWidget* vertical);
// The widget of the window's bar, or null.
QScrollBar* ScrollBarWidgetOf(HWND hwnd, int bar);
// How often the bar's widget has been painted, the part of it its last
// paint covered, and how many of the paints came from its kept images.
int ScrollBarWidgetPaints(const QWidget* widget, QRect* lastPainted, int* fromImages = nullptr);
// The bar as a whole paint through its style alone draws it.
QImage ScrollBarWidgetDrawnByTheStyle(QWidget* widget);
// True when the widget is a bar's; the second only for a window's own bar,
// which is its window's frame: its input is the toolkit's, never queued to
// the window as a control's is (ControlInput.cpp).
bool IsScrollBarWidget(const QWidget* widget);
bool IsWindowScrollBarWidget(const QWidget* widget);

}  // namespace plat::ui::qt
