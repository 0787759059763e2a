// Test hooks of the scroll bars' widgets (ScrollBarWidgetsTesting.h).
#include "qt/ScrollBarWidgetsTesting.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include "qt/GuiQt.h"
#include "qt/ScrollBarWidgets.h"

namespace plat::ui {

// Everything is read when called, so a test must ask again after a change. A missing bar gives the
// default struct, with exists false and every other field zero or false.
ScrollBarWidgetForTesting ScrollBarWidgetOfWindowForTesting(HWND hwnd, int bar) {
  ScrollBarWidgetForTesting w;
  QScrollBar* widget = qt::ScrollBarWidgetOf(hwnd, bar);
  if (!widget) return w;
  w.exists = true;
  w.visible = widget->isVisible();
  w.enabled = widget->isEnabled();
  w.vertical = widget->orientation() == Qt::Vertical;
  w.minimum = widget->minimum();
  w.maximum = widget->maximum();
  w.pageStep = widget->pageStep();
  w.value = widget->value();
  w.screen = qt::ScreenRectOfWidgetPart(widget, widget->rect());
  // The style works out the thumb's place from this option alone, so range, page step and position
  // are copied in by hand: initFrom fills only what all widgets share, such as state, palette and
  // rectangle.
  QStyleOptionSlider option;
  option.initFrom(widget);
  option.orientation = widget->orientation();
  option.minimum = widget->minimum();
  option.maximum = widget->maximum();
  option.sliderPosition = widget->sliderPosition();
  option.sliderValue = widget->value();
  option.singleStep = widget->singleStep();
  option.pageStep = widget->pageStep();
  option.upsideDown = widget->invertedAppearance();
  // initFrom does not know the orientation, and styles may read this flag as well as the
  // orientation field.
  if (widget->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
  const QRect thumb = widget->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, widget);
  w.thumb = qt::ScreenRectOfWidgetPart(widget, thumb);
  QRect painted;
  w.paints = qt::ScrollBarWidgetPaints(widget, &painted, &w.paintsFromImages);
  w.painted = qt::ScreenRectOfWidgetPart(widget, painted);
  w.opaque = widget->testAttribute(Qt::WA_OpaquePaintEvent);
  return w;
}

// Both events are delivered before the return. True says only that the bar exists, not that it
// took the key.
bool SendKeyToScrollBarForTesting(HWND hwnd, int bar, int key) {
  QScrollBar* widget = qt::ScrollBarWidgetOf(hwnd, bar);
  if (!widget) return false;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
  return true;
}

bool SendMouseEventToScrollBarForTesting(HWND hwnd, int bar, const MouseEventForTesting& mouse) {
  QScrollBar* widget = qt::ScrollBarWidgetOf(hwnd, bar);
  if (!widget) return false;
  qt::DeliverMouseEventForTesting(widget, mouse);
  return true;
}

std::vector<uint32_t> ScrollBarDrawnByTheStyleForTesting(HWND hwnd, int bar) {
  QScrollBar* widget = qt::ScrollBarWidgetOf(hwnd, bar);
  if (!widget) return {};
  // One 32-bit value per pixel is what the rows below are read as, whatever format the image came
  // in.
  const QImage image = qt::ScrollBarWidgetDrawnByTheStyle(widget).convertToFormat(QImage::Format_ARGB32);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < image.height(); ++y) {
    // Each row is found through its own scan line, so the result is packed: an image 3 wide and 2
    // high gives six values, the second row starting at index 3.
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    pixels.insert(pixels.end(), row, row + image.width());
  }
  return pixels;
}

bool SetScrollBarFaceForTesting(HWND hwnd, int bar, COLORREF face) {
  QScrollBar* widget = qt::ScrollBarWidgetOf(hwnd, bar);
  if (!widget) return false;
  // The change is made on a copy and set back, so the other roles keep their colours and the
  // widget hears of a palette change.
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Button, QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
  widget->setPalette(palette);
  return true;
}

}  // namespace plat::ui
