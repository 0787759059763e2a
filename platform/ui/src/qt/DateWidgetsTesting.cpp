// Test hooks of the date widgets (DateWidgetsTesting.h).
#include "qt/DateWidgetsTesting.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QKeyEvent>

#include "qt/ControlWidgets.h"
#include "qt/DateWidgets.h"
#include "qt/GuiQt.h"

namespace {

// Copies by length, not up to a terminator: a QString holds UTF-16 units, so an embedded null
// survives and a surrogate pair counts as two.
std::u16string DateWidgetsTestingText(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

void DateWidgetsTestingEdit(const QDateTimeEdit* edit, const QCheckBox* check, plat::ui::DateWidgetForTesting& w) {
  w.className = "QDateTimeEdit";
  w.shown = plat::ui::qt::DateWidgetsSystemTime(edit->dateTime());
  w.minimum = plat::ui::qt::DateWidgetsSystemTime(edit->minimumDateTime());
  w.maximum = plat::ui::qt::DateWidgetsSystemTime(edit->maximumDateTime());
  // The text can run ahead of the date in shown: the picker turns keyboard tracking off, so typed
  // digits become its date only when the entry is ended.
  w.text = DateWidgetsTestingText(edit->text());
  w.format = DateWidgetsTestingText(edit->displayFormat());
  w.editEnabled = edit->isEnabled();
  w.popup = edit->calendarPopup();
  if (check) {
    // Asked relative to the parent, so the answer holds even while the window itself is hidden.
    w.checkBoxShown = check->isVisibleTo(check->parentWidget());
    w.checked = check->isChecked();
  }
}

}  // namespace

namespace plat::ui {

DateWidgetForTesting DateWidgetOfWindowForTesting(HWND hwnd) {
  DateWidgetForTesting w;
  QWidget* widget = qt::ControlWidgetOf(hwnd);
  if (!widget) return w;
  w.exists = true;
  // The picker is a plain container whose edit is found by the object name its constructor sets;
  // the calendar is itself the control's widget, hence the cast in the other branch.
  if (auto* edit = widget->findChild<QDateTimeEdit*>(QStringLiteral("date"))) {
    DateWidgetsTestingEdit(edit, widget->findChild<QCheckBox*>(QStringLiteral("shownone")), w);
  } else if (auto* calendar = qobject_cast<QCalendarWidget*>(widget)) {
    w.className = "QCalendarWidget";
    const auto day = [](QDate d) { return qt::DateWidgetsSystemTime(QDateTime(d, QTime(0, 0), Qt::UTC)); };
    w.shown = day(calendar->selectedDate());
    w.minimum = day(calendar->minimumDate());
    w.maximum = day(calendar->maximumDate());
    w.weekNumbers = calendar->verticalHeaderFormat() == QCalendarWidget::ISOWeekNumbers;
  }
  return w;
}

bool DateWidgetKeyForTesting(HWND hwnd, int key, const char16_t* text, bool ctrl) {
  QWidget* target = qt::ControlWidgetOf(hwnd);
  if (!target) return false;
  while (target->focusProxy()) target = target->focusProxy();
  // A null text counts as none, as for keys that type nothing.
  const QString typed = QString::fromUtf16(text ? text : u"");
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, key, ctrl ? Qt::ControlModifier : Qt::NoModifier, typed);
    QApplication::sendEvent(target, &event);
  }
  // True says both events were delivered, not that the widget used the key.
  return true;
}

bool DateWidgetToggleCheckForTesting(HWND hwnd) {
  QWidget* widget = qt::ControlWidgetOf(hwnd);
  auto* check = widget ? widget->findChild<QCheckBox*>(QStringLiteral("shownone")) : nullptr;
  if (!check) return false;
  // click() emits toggled as a user's click does, so the control hears of the change. The picker
  // creates the box without DTS_SHOWNONE too, merely hidden, so finding it does not prove the
  // style.
  check->click();
  return true;
}

}  // namespace plat::ui
