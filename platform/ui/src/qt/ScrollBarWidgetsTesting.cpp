// Test hooks of the scroll bars' widgets (ScrollBarWidgetsTesting.h).
#include "qt/ScrollBarWidgetsTesting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include "qt/GuiQt.h"
#include "qt/ScrollBarWidgets.h"

namespace plat::ui {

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
  if (widget->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
  const QRect thumb = widget->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, widget);
  w.thumb = qt::ScreenRectOfWidgetPart(widget, thumb);
  QRect painted;
  w.paints = qt::ScrollBarWidgetPaints(widget, &painted);
  w.painted = qt::ScreenRectOfWidgetPart(widget, painted);
  w.opaque = widget->testAttribute(Qt::WA_OpaquePaintEvent);
  return w;
}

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

}  // namespace plat::ui
