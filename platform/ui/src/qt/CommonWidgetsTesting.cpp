// Test hooks of the common controls' widgets (CommonWidgetsTesting.h).
#include "qt/CommonWidgetsTesting.h"

#include <QAbstractButton>
#include <QFrame>
#include <QIcon>
#include <QProgressBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QToolButton>
#include <QVariant>

#include "qt/ControlWidgets.h"
#include "qt/GuiQt.h"

namespace {

// Reads what a control's live Qt widget shows into a plain CommonWidgetForTesting, with its
// rectangles on the screen, and clicks a tab's close button. Both entry points start from
// ControlWidgetOf; where that gives no widget, the snapshot keeps its defaults and the click
// returns false. Progress bars and sliders are told by the widget's own class, tab bars and
// up-down arrows by the object names of child widgets, so a view that renames those children drops
// out of the snapshot.
void CommonWidgetsTestingSlider(const QSlider* slider, plat::ui::CommonWidgetForTesting& w) {
  w.vertical = slider->orientation() == Qt::Vertical;
  w.minimum = slider->minimum();
  w.maximum = slider->maximum();
  w.value = slider->value();
  w.pageStep = slider->pageStep();
  w.singleStep = slider->singleStep();
  w.tickPosition = slider->tickPosition();
  w.tickInterval = slider->tickInterval();
  for (const QVariant& mark : slider->property("marks").toList()) w.marks.push_back(mark.toInt());
  // QSlider fills its own style option in a protected method, so the option is built by hand here;
  // a field left out could put the handle elsewhere than where the slider draws it.
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  // A vertical slider has its minimum at the bottom, which to the style is upside down: at value 0
  // of 0 to 10, not inverted, this is true and the handle lies at the bottom.
  option.upsideDown = slider->orientation() == Qt::Horizontal ? slider->invertedAppearance()
                                                              : !slider->invertedAppearance();
  option.tickPosition = slider->tickPosition();
  option.tickInterval = slider->tickInterval();
  if (slider->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
  const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
  w.handle = plat::ui::qt::ScreenRectOfWidgetPart(slider, handle);
}

}  // namespace

namespace plat::ui {

bool ClickTabCloseButtonForTesting(HWND hwnd, int index) {
  QWidget* widget = qt::ControlWidgetOf(hwnd);
  auto* bar = widget ? widget->findChild<QTabBar*>(QStringLiteral("tabs")) : nullptr;
  // An index out of range and a tab without a button both give null here, and the cast passes null
  // on.
  auto* close = bar ? qobject_cast<QAbstractButton*>(bar->tabButton(index, QTabBar::RightSide)) : nullptr;
  if (!close) return false;
  close->click();
  return true;
}

CommonWidgetForTesting CommonWidgetOfWindowForTesting(HWND hwnd) {
  CommonWidgetForTesting w;
  QWidget* widget = qt::ControlWidgetOf(hwnd);
  if (!widget) return w;
  w.exists = true;
  w.className = widget->metaObject()->className();
  if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
    w.vertical = bar->orientation() == Qt::Vertical;
    w.busy = bar->minimum() == 0 && bar->maximum() == 0;
    w.minimum = bar->minimum();
    w.maximum = bar->maximum();
    w.value = bar->value();
    // rgb() carries the alpha in its top byte: 0xFF3366CC becomes 0x3366CC.
    w.barColor = bar->palette().color(QPalette::Highlight).rgb() & 0xFFFFFF;
    w.baseColor = bar->palette().color(QPalette::Base).rgb() & 0xFFFFFF;
  } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
    CommonWidgetsTestingSlider(slider, w);
  }
  // No else: a tab control's widget matches neither cast above, so the child searches run for
  // every kind of widget.
  if (auto* bar = widget->findChild<QTabBar*>(QStringLiteral("tabs"))) {
    for (int i = 0; i < bar->count(); ++i) {
      const QString text = bar->tabText(i);
      w.tabs.emplace_back(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
      w.tabIcons.push_back(!bar->tabIcon(i).isNull());
      w.tabRects.push_back(qt::ScreenRectOfWidgetPart(bar, bar->tabRect(i)));
      QWidget* close = bar->tabButton(i, QTabBar::RightSide);
      // A tab without a button still adds an empty rectangle, so that one index fits all the tab
      // vectors.
      w.tabCloseButtons.push_back(close ? qt::ScreenRectOfWidgetPart(close, close->rect()) : RECT{});
    }
    w.tabIconWidth = bar->iconSize().width();
    w.tabIconHeight = bar->iconSize().height();
    w.current = bar->currentIndex();
    // The frame is searched without a name: the first QFrame found below the widget, subclasses
    // included, counts as the page.
    if (auto* frame = widget->findChild<QFrame*>()) w.page = qt::ScreenRectOfWidgetPart(frame, frame->rect());
  }
  if (auto* up = widget->findChild<QToolButton*>(QStringLiteral("up"))) w.up = qt::ScreenRectOfWidgetPart(up, up->rect());
  if (auto* down = widget->findChild<QToolButton*>(QStringLiteral("down")))
    w.down = qt::ScreenRectOfWidgetPart(down, down->rect());
  return w;
}

}  // namespace plat::ui
