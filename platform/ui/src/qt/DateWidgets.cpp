// The views of the date and time picker and the month calendar: Qt's
// date-time edit (with a check box beside it for DTS_SHOWNONE, and the
// calendar pop-up unless DTS_UPDOWN or a time format) and Qt's calendar,
// showing the control's state (ControlViews.h). What the user changes comes
// back through the controls' user calls, which keep the range and tell the
// parent as Windows does.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextCharFormat>

#include <utility>

#include "qt/ControlWidgets.h"
#include "qt/DateWidgets.h"
#include "qt/GuiQt.h"
#include "ui/DateTimeCtrls.h"

namespace plat::ui::qt {

namespace {

// The dates a control may hold without a range of its own.
const QDate kDateWidgetsFirst(1601, 1, 1);
const QDate kDateWidgetsLast(9999, 12, 31);

// Windows' picture letters as Qt's display format: the same runs of d, M,
// y, h, H, m and s, t for Qt's AP, and every run of other characters one
// quoted literal (Qt reads more letters than Windows does, and two quoted
// literals side by side would read as a quote between them).
QString DateWidgetsRun(QChar c, int n) {
  switch (c.unicode()) {
    case 'd': return QString(std::min(n, 4), c);
    case 'M': return QString(std::min(n, 4), c);
    case 'y': return n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
    case 'h': case 'H': case 'm': case 's': return QString(std::min(n, 2), c);
    case 't': return QStringLiteral("AP");
    default: return {};  // the era (g) Qt does not show
  }
}

void DateWidgetsFlush(QString& out, QString& literal) {
  if (literal.isEmpty()) return;
  out += QLatin1Char('\'') + QString(literal).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
  literal.clear();
}

}  // namespace

QString DateWidgetsQtFormat(const std::u16string& picture) {
  const QString in = ControlString(picture);
  QString out, literal;
  for (qsizetype i = 0; i < in.size();) {
    const QChar c = in[i];
    if (c == QLatin1Char('\'')) {
      // A quoted literal; '' inside it (or alone) is one quote.
      if (i + 1 < in.size() && in[i + 1] == QLatin1Char('\'')) {
        literal += c;
        i += 2;
        continue;
      }
      for (++i; i < in.size(); ++i) {
        if (in[i] != QLatin1Char('\'')) {
          literal += in[i];
        } else if (i + 1 < in.size() && in[i + 1] == QLatin1Char('\'')) {
          literal += in[i++];
        } else {
          ++i;
          break;
        }
      }
      continue;
    }
    qsizetype n = 1;
    while (i + n < in.size() && in[i + n] == c) ++n;
    if (QStringLiteral("dMyhHmstg").contains(c)) {
      DateWidgetsFlush(out, literal);
      out += DateWidgetsRun(c, static_cast<int>(n));
    } else {
      literal += QString(n, c);
    }
    i += n;
  }
  DateWidgetsFlush(out, literal);
  return out;
}

QDateTime DateWidgetsQt(const SYSTEMTIME& t) {
  return QDateTime(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds), Qt::UTC);
}

SYSTEMTIME DateWidgetsSystemTime(const QDateTime& at) {
  const QDate d = at.date();
  const QTime t = at.time();
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(d.year());
  st.wMonth = static_cast<WORD>(d.month());
  st.wDay = static_cast<WORD>(d.day());
  st.wDayOfWeek = static_cast<WORD>(d.dayOfWeek() % 7);
  st.wHour = static_cast<WORD>(t.hour());
  st.wMinute = static_cast<WORD>(t.minute());
  st.wSecond = static_cast<WORD>(t.second());
  st.wMilliseconds = static_cast<WORD>(t.msec());
  return st;
}

namespace {

// Qt's edit takes typed digits section by section. A date typed over the
// whole text (chosen with Ctrl+A or a triple click, as a Linux user does
// before typing a date) would go to no section and be refused: it starts in
// the first section instead. The separator typed after a section Qt filled
// and left by itself is the move already made, not a second one.
class DateWidgetsEdit final : public QDateTimeEdit {
 public:
  explicit DateWidgetsEdit(QWidget* parent) : QDateTimeEdit(parent) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const bool typing = !e->text().isEmpty() && e->text().at(0).isPrint() &&
                        !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const bool digit = typing && e->text().at(0).isDigit();
    const bool advanced = std::exchange(m_advanced, false);
    if (typing && !digit && advanced) return e->accept();
    const QLineEdit* line = lineEdit();
    if (typing && line->hasSelectedText() && line->selectedText() == line->text() && sectionCount() > 1)
      setSelectedSection(sectionAt(0));
    const int before = currentSectionIndex();
    QDateTimeEdit::keyPressEvent(e);
    m_advanced = digit && currentSectionIndex() != before;
  }
  void focusOutEvent(QFocusEvent* e) override {
    m_advanced = false;
    QDateTimeEdit::focusOutEvent(e);
  }

 private:
  bool m_advanced = false;
};

class DateWidgetsPicker final : public QWidget, public ControlView {
 public:
  DateWidgetsPicker(HWND hwnd, QWidget* parent) : QWidget(parent), m_hwnd(hwnd) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_check = new QCheckBox(this);
    m_check->setObjectName(QStringLiteral("shownone"));
    m_edit = new DateWidgetsEdit(this);
    m_edit->setObjectName(QStringLiteral("date"));
    m_edit->setTimeSpec(Qt::UTC);
    m_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A date typed in is taken whole, on Enter or when the focus leaves:
    // the parent hears no half-typed day, and the control's answer to one
    // cannot set the edit back under the user's keys. The arrows and the
    // calendar still change it at once.
    m_edit->setKeyboardTracking(false);
    row->addWidget(m_check);
    row->addWidget(m_edit);
    setFocusProxy(m_edit);
    connect(m_edit, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& at) {
      if (m_refreshing) return;
      const SYSTEMTIME st = DateWidgetsSystemTime(at);
      Changed(&st);
    });
    connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
      if (m_refreshing) return;
      const SYSTEMTIME st = DateWidgetsSystemTime(m_edit->dateTime());
      Changed(on ? &st : nullptr);
    });
  }
  QWidget* Widget() override { return this; }
  // A whole date typed and not yet ended (a dialog's Enter goes to its
  // default button, and a click that moves no focus ends nothing) is taken
  // as the control is read, so its reader gets the date it shows; a
  // half-typed one stays as it is.
  void TakeTyped() override {
    if (m_edit->hasAcceptableInput()) m_edit->interpretText();
  }
  void Refresh(controls::ControlChange, int) override {
    controls::DateTimeView view;
    if (!controls::GetDateTimeView(m_hwnd, &view)) return;
    m_refreshing = true;
    m_check->setVisible((view.style & DTS_SHOWNONE) != 0);
    m_check->setChecked(!view.none);
    // A disabled window disables the edit through its parent widget.
    m_edit->setEnabled(!view.none);
    const bool time = (view.style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
    m_edit->setCalendarPopup(!time && !(view.style & DTS_UPDOWN));
    // Each is set only when it changed: setting one puts the edit's text
    // back, and the user may be typing there.
    if (const QString format = DateWidgetsQtFormat(view.picture); format != m_edit->displayFormat())
      m_edit->setDisplayFormat(format);
    const QDateTime first = (view.limits & GDTR_MIN) ? DateWidgetsQt(view.min) : QDateTime(kDateWidgetsFirst, QTime(0, 0), Qt::UTC);
    const QDateTime last = (view.limits & GDTR_MAX) ? DateWidgetsQt(view.max)
                                                    : QDateTime(kDateWidgetsLast, QTime(23, 59, 59, 999), Qt::UTC);
    if (first != m_edit->minimumDateTime() || last != m_edit->maximumDateTime()) m_edit->setDateTimeRange(first, last);
    if (const QDateTime at = DateWidgetsQt(view.time); at != m_edit->dateTime()) m_edit->setDateTime(at);
    m_refreshing = false;
  }

 private:
  void Changed(const SYSTEMTIME* st) {
    GuiHandlerScope scope;
    controls::DateTimeUserChanged(m_hwnd, st);
  }
  HWND m_hwnd;
  QCheckBox* m_check = nullptr;
  QDateTimeEdit* m_edit = nullptr;
  bool m_refreshing = false;
};

class DateWidgetsCalendar final : public QCalendarWidget, public ControlView {
 public:
  DateWidgetsCalendar(HWND hwnd, QWidget* parent) : QCalendarWidget(parent), m_hwnd(hwnd) {
    setGridVisible(false);
    connect(this, &QCalendarWidget::selectionChanged, this, [this] {
      if (m_refreshing) return;
      {
        GuiHandlerScope scope;
        controls::MonthCalUserSelected(m_hwnd, DateWidgetsSystemTime(QDateTime(selectedDate(), QTime(0, 0), Qt::UTC)));
      }
      Refresh(controls::ControlChange::Selection, -1);
    });
  }
  QWidget* Widget() override { return this; }
  void Refresh(controls::ControlChange, int) override {
    controls::MonthCalView view;
    if (!controls::GetMonthCalView(m_hwnd, &view)) return;
    m_refreshing = true;
    setVerticalHeaderFormat((view.style & MCS_WEEKNUMBERS) ? ISOWeekNumbers : NoVerticalHeader);
    setDateRange((view.limits & GDTR_MIN) ? DateWidgetsQt(view.min).date() : kDateWidgetsFirst,
                 (view.limits & GDTR_MAX) ? DateWidgetsQt(view.max).date() : kDateWidgetsLast);
    const QDate first = DateWidgetsQt(view.first).date(), last = DateWidgetsQt(view.last).date();
    setSelectedDate(first);
    // Qt selects one day: the other days of a run are marked as selected.
    setDateTextFormat(QDate(), QTextCharFormat());
    if (last > first) {
      QTextCharFormat marked;
      marked.setBackground(palette().highlight());
      marked.setForeground(palette().highlightedText());
      for (QDate d = first.addDays(1); d <= last; d = d.addDays(1)) setDateTextFormat(d, marked);
    }
    m_refreshing = false;
  }

 private:
  HWND m_hwnd;
  bool m_refreshing = false;
};

}  // namespace

int DateViewVariant(HWND hwnd) {
  controls::DateTimeView picker;
  return controls::GetDateTimeView(hwnd, &picker) ? 0 : 1;
}

ControlView* MakeDateView(HWND hwnd, QWidget* parent, int variant) {
  if (variant == 0) return new DateWidgetsPicker(hwnd, parent);
  return new DateWidgetsCalendar(hwnd, parent);
}

}  // namespace plat::ui::qt
