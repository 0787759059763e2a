// The test hooks of the controls' widgets (ControlWidgetsTesting.h).
#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

#include "qt/ControlWidgets.h"
#include "qt/ControlWidgetsTesting.h"

namespace plat::ui {

namespace {

// Reads what a control's live widget shows into a plain ControlWidgetForTesting, and sends made-up
// mouse events to it. The snapshot finds the view, settles it, takes the colours and font, and
// leaves the rest to a chain of casts that picks the fields by widget class; item views and combo
// boxes share the walk over a model's rows. That walk adds nothing for a null model, and without a
// selection model it lists the items but selects none. Both hooks find the view through ViewOf, so
// they work on the GUI thread only.
void ControlTestingItems(const QAbstractItemModel* model, QItemSelectionModel* selection, ControlWidgetForTesting& w) {
  if (!model) return;
  // Only top-level rows and their first column are read; children in a tree model are not listed.
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, 0);
    w.items.push_back(qt::ControlUtf16(model->data(index, Qt::DisplayRole).toString()));
    if (selection && selection->isSelected(index)) w.selected.push_back(row);
  }
}

// What "selected" holds depends on the class: row numbers for item views, a pair of character
// positions for line and plain text edits.
void ControlTestingWidget(QWidget* widget, ControlWidgetForTesting& w) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    w.text = qt::ControlUtf16(button->text());
    w.down = button->isDown();
    w.hasImage = !button->icon().isNull();
    // The numbers are those of Windows' button states, not Qt's, where partially checked is 1 and
    // checked is 2.
    if (auto* check = qobject_cast<QCheckBox*>(widget))
      w.checkState = check->checkState() == Qt::PartiallyChecked ? 2 : check->checkState() == Qt::Checked ? 1 : 0;
    else
      w.checkState = button->isChecked() ? 1 : 0;
    if (auto* push = qobject_cast<QPushButton*>(widget)) w.isDefault = push->isDefault();
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    w.text = qt::ControlUtf16(group->title());
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    w.text = qt::ControlUtf16(label->text());
    w.hasImage = !label->pixmap().isNull();
  } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    w.text = qt::ControlUtf16(line->text());
    w.readOnly = line->isReadOnly();
    w.password = line->echoMode() == QLineEdit::Password;
    w.placeholder = qt::ControlUtf16(line->placeholderText());
    // The suggestions are a window of their own, no child of the edit, so they are looked for
    // among the top-level widgets by object name, and only while visible.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* list = qobject_cast<QListWidget*>(top);
      if (!list || list->objectName() != QStringLiteral("OrvidaAutoComplete") || !list->isVisible()) continue;
      for (int row = 0; row < list->count(); ++row) w.suggestions.push_back(qt::ControlUtf16(list->item(row)->text()));
      w.suggestion = list->currentRow();
    }
    // Without a selection Qt gives -1 as its start, so the cursor stands for both ends: {3, 3} for
    // a cursor at 3, {1, 4} for three characters selected from 1.
    w.selected = line->hasSelectedText() ? std::vector<int>{line->selectionStart(), line->selectionEnd()}
                                         : std::vector<int>{line->cursorPosition(), line->cursorPosition()};
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    w.text = qt::ControlUtf16(plain->toPlainText());
    w.readOnly = plain->isReadOnly();
    w.placeholder = qt::ControlUtf16(plain->placeholderText());
    // The anchor comes first, so a selection made backwards from 5 to 2 reads {5, 2}; the line
    // edit's pair is in rising order.
    w.selected = {plain->textCursor().anchor(), plain->textCursor().position()};
  } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
    w.text = qt::ControlUtf16(rich->toPlainText());
    w.readOnly = rich->isReadOnly();
  } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
    ControlTestingItems(view->model(), view->selectionModel(), w);
    w.current = view->currentIndex().isValid() ? view->currentIndex().row() : -1;
    // The item under the viewport's top left corner is the first one shown; an empty view gives
    // -1.
    const QModelIndex top = view->indexAt(QPoint(1, 1));
    w.top = top.isValid() ? top.row() : -1;
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    ControlTestingItems(combo->model(), nullptr, w);
    w.current = combo->currentIndex();
    w.text = qt::ControlUtf16(combo->currentText());
    // An editable combo box keeps its text and placeholder in its line edit, which overrides the
    // text read above.
    if (combo->lineEdit()) {
      w.text = qt::ControlUtf16(combo->lineEdit()->text());
      w.placeholder = qt::ControlUtf16(combo->lineEdit()->placeholderText());
    } else {
      w.placeholder = qt::ControlUtf16(combo->placeholderText());
    }
    w.dropped = combo->view() && combo->view()->isVisible();
    if (w.dropped) {
      // The viewport's corner is taken, inside any frame of the list; the position is set only
      // while the list is dropped.
      const QPoint corner = combo->view()->viewport()->mapToGlobal(QPoint(0, 0));
      w.popupLeft = corner.x();
      w.popupTop = corner.y();
    }
  }
}

}  // namespace

ControlWidgetForTesting ControlWidgetOfWindowForTesting(HWND hwnd) {
  ControlWidgetForTesting w;
  qt::ControlWidgets* widgets = qt::GuiControlWidgets();
  qt::ControlView* view = widgets ? widgets->ViewOf(hwnd) : nullptr;
  QWidget* widget = view ? view->Widget() : nullptr;
  if (!widget) return w;
  // Comes before any reading: rows the widget still holds back would otherwise be missing from the
  // items.
  view->Settle();
  w.exists = true;
  w.className = widget->metaObject()->className();
  const QPalette& palette = widget->palette();
  w.textColor = palette.color(QPalette::WindowText).rgb() & 0xFFFFFF;
  w.backColor = palette.color(widget->backgroundRole()).rgb() & 0xFFFFFF;
  w.fontFamily = widget->font().family().toStdString();
  // This is -1 when the font's size was set in points and not in pixels.
  w.fontPixels = widget->font().pixelSize();
  ControlTestingWidget(widget, w);
  return w;
}

// Picks the widget under the screen point as a real click would, the innermost child first, and
// sends it the event in its own coordinates.
bool SendMouseEventToControlForTesting(HWND hwnd, const MouseEventForTesting& mouse) {
  qt::ControlWidgets* widgets = qt::GuiControlWidgets();
  qt::ControlView* view = widgets ? widgets->ViewOf(hwnd) : nullptr;
  QWidget* widget = view ? view->Widget() : nullptr;
  if (!widget) return false;
  const QPointF global(mouse.screen.x, mouse.screen.y);
  QWidget* target = widget->childAt(widget->mapFromGlobal(global).toPoint());
  // An open pop-up lies above the control, so a point inside it goes to the pop-up or its child,
  // even where the control has a child there too.
  if (auto* popup = QApplication::activePopupWidget(); popup && popup->geometry().contains(global.toPoint()))
    target = popup->childAt(popup->mapFromGlobal(global).toPoint()) ? popup->childAt(popup->mapFromGlobal(global).toPoint())
                                                                     : popup;
  // No child at the point, or a point outside the widget: the control's widget itself takes the
  // event.
  if (!target) target = widget;
  const QPointF local = target->mapFromGlobal(global);
  QMouseEvent event(static_cast<QEvent::Type>(mouse.type), local, local, global,
                    static_cast<Qt::MouseButton>(mouse.button), Qt::MouseButtons::fromInt(static_cast<int>(mouse.buttons)),
                    Qt::NoModifier);
  event.setTimestamp(mouse.timestamp);
  // The filter of ControlInput.cpp, once installed, may queue a copy behind the window's messages,
  // so true means the event was sent, not that the control has acted on it. A sent event is not
  // spontaneous, so HoldControlPressBehindKeys lets it pass.
  QApplication::sendEvent(target, &event);
  return true;
}

}  // namespace plat::ui
