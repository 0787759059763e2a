// The views of the progress bar, the trackbar, the up-down control and the
// tab control: Qt's progress bar and slider, a pair of Qt's arrow buttons
// and Qt's tab bar over a frame, showing
// the control's state (ControlViews.h). Keys reach the controls as their
// WM_KEYDOWN; the slider's drags and clicks and the arrows' presses come
// back through the controls' user calls, which move the position and tell
// the parent as Windows does.
#include <QApplication>
#include <QBoxLayout>
#include <QPainter>
#include <QFrame>
#include <QPalette>
#include <QProgressBar>
#include <QResizeEvent>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QToolButton>

#include "gdi/CommCtrl.h"
#include "qt/ControlWidgets.h"
#include "qt/GuiQt.h"
#include "ui/CommonCtrls.h"

namespace plat::ui::qt {
namespace {

enum CommonWidgetsVariant { kCommonProgress, kCommonTrackbar, kCommonUpDown, kCommonTab };

class CommonWidgetsProgress final : public QProgressBar, public ControlView {
 public:
  CommonWidgetsProgress(HWND hwnd, QWidget* parent) : QProgressBar(parent), m_hwnd(hwnd) { setTextVisible(false); }
  QWidget* Widget() override { return this; }
  void Refresh(controls::ControlChange, int) override {
    controls::ProgressView view;
    if (!controls::GetProgressView(m_hwnd, &view)) return;
    setOrientation((view.style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    // Qt's busy bar (an empty range) is the marquee.
    if ((view.style & PBS_MARQUEE) && view.marquee) {
      setRange(0, 0);
    } else {
      setRange(std::min(view.low, view.high), std::max(view.low, view.high));
      setValue(view.pos);
    }
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, CommonWidgetsColour(view.barColor, QPalette::Highlight));
    // The groove under the bar.
    colours.setColor(QPalette::Base, CommonWidgetsColour(view.bkColor, QPalette::Base));
    setPalette(colours);
  }

 private:
  // The control's colour, or the application's for CLR_DEFAULT.
  QColor CommonWidgetsColour(COLORREF colour, QPalette::ColorRole role) const {
    if (colour == CLR_DEFAULT) return QApplication::palette(this).color(role);
    const DWORD value = static_cast<DWORD>(colour);
    return QColor(GetRValue(value), GetGValue(value), GetBValue(value));
  }

  HWND m_hwnd;
};

class CommonWidgetsSlider final : public QSlider, public ControlView {
 public:
  CommonWidgetsSlider(HWND hwnd, QWidget* parent) : QSlider(parent), m_hwnd(hwnd) {
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractSlider::sliderMoved, this, [this](int pos) { Moved(TB_THUMBTRACK, pos); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { Moved(TB_THUMBPOSITION, sliderPosition()); });
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
      if (action == SliderPageStepAdd || action == SliderPageStepSub) {
        Moved(action == SliderPageStepAdd ? TB_PAGEDOWN : TB_PAGEUP, sliderPosition());
        Moved(TB_ENDTRACK, sliderPosition());
      }
    });
  }
  QWidget* Widget() override { return this; }
  void Refresh(controls::ControlChange, int) override {
    controls::TrackbarView view;
    if (!controls::GetTrackbarView(m_hwnd, &view)) return;
    setOrientation((view.style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal);
    // A vertical trackbar has its minimum at the top, as on Windows.
    setInvertedAppearance((view.style & TBS_VERT) != 0);
    setRange(view.low, std::max(view.low, view.high));
    setPageStep(view.page);
    setSingleStep(view.line);
    if (!isSliderDown()) setValue(view.pos);
    const bool both = (view.style & TBS_BOTH) != 0, top = (view.style & TBS_TOP) != 0;
    setTickPosition((view.style & TBS_NOTICKS) ? NoTicks : both ? TicksBothSides : top ? TicksAbove : TicksBelow);
    // Without TBS_AUTOTICKS only the two ends are marked.
    setTickInterval((view.style & TBS_AUTOTICKS) ? view.ticFrequency : std::max(view.high - view.low, 1));
    QVariantList marks;
    for (int tic : view.tics) marks.append(tic);
    if (property("marks").toList() != marks) {
      setProperty("marks", marks);
      update();
    }
  }

 protected:
  // Qt's slider marks only a regular interval: the marks set one by one
  // are drawn over it, on the side the ticks are on.
  void paintEvent(QPaintEvent* e) override {
    QSlider::paintEvent(e);
    const QVariantList marks = property("marks").toList();
    if (marks.isEmpty() || tickPosition() == NoTicks) return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const bool across = orientation() == Qt::Horizontal;
    const int length = across ? handle.width() : handle.height();
    const int span = (across ? groove.width() : groove.height()) - length;
    const bool before = tickPosition() == TicksAbove || tickPosition() == TicksBothSides;
    const bool after = tickPosition() == TicksBelow || tickPosition() == TicksBothSides;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    for (const QVariant& mark : marks) {
      const int at = (across ? groove.x() : groove.y()) + length / 2 +
                     QStyle::sliderPositionFromValue(minimum(), maximum(), mark.toInt(), span, option.upsideDown);
      if (across) {
        if (before) painter.drawLine(at, 0, at, handle.top() - 1);
        if (after) painter.drawLine(at, handle.bottom() + 1, at, height() - 1);
      } else {
        if (before) painter.drawLine(0, at, handle.left() - 1, at);
        if (after) painter.drawLine(handle.right() + 1, at, width() - 1, at);
      }
    }
  }

 private:
  void Moved(UINT code, int pos) {
    GuiHandlerScope scope;
    controls::TrackbarUserMoved(m_hwnd, code, pos);
  }
  HWND m_hwnd;
};

class CommonWidgetsUpDown final : public QWidget, public ControlView {
 public:
  CommonWidgetsUpDown(HWND hwnd, QWidget* parent) : QWidget(parent), m_hwnd(hwnd) {
    const bool horizontal = (::GetWindowLongPtrW(hwnd, GWL_STYLE) & UDS_HORZ) != 0;
    auto* layout = new QBoxLayout(horizontal ? QBoxLayout::RightToLeft : QBoxLayout::TopToBottom, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (bool up : {true, false}) {
      auto* arrow = new QToolButton(this);
      arrow->setArrowType(up ? (horizontal ? Qt::RightArrow : Qt::UpArrow) : (horizontal ? Qt::LeftArrow : Qt::DownArrow));
      arrow->setObjectName(up ? QStringLiteral("up") : QStringLiteral("down"));
      arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      connect(arrow, &QToolButton::pressed, this, [this, up] { Arrow(up, true); });
      connect(arrow, &QToolButton::released, this, [this, up] { Arrow(up, false); });
      layout->addWidget(arrow);
    }
  }
  QWidget* Widget() override { return this; }
  void Refresh(controls::ControlChange, int) override {}

 private:
  void Arrow(bool up, bool press) {
    GuiHandlerScope scope;
    controls::UpDownUserArrow(m_hwnd, up, press);
  }
  HWND m_hwnd;
};

// The side of the page the tabs sit on (TCS_BOTTOM is TCS_RIGHT beside TCS_VERTICAL).
QTabBar::Shape CommonWidgetsTabShape(LONG_PTR style) {
  if (style & TCS_VERTICAL) return (style & TCS_RIGHT) ? QTabBar::RoundedEast : QTabBar::RoundedWest;
  return (style & TCS_BOTTOM) ? QTabBar::RoundedSouth : QTabBar::RoundedNorth;
}

// Qt's tab bar with the control's padding: what it gives beyond the first
// padding makes each tab that much wider and taller on both sides. A tab
// with a colour of its own is filled with it, its label drawn over it.
class CommonWidgetsTabBar final : public QTabBar {
 public:
  using QTabBar::QTabBar;
  void SetExtra(QSize extra) {
    if (extra == m_extra) return;
    m_extra = extra;
    updateGeometry();
    update();
  }
  void SetColors(std::vector<COLORREF> colors) {
    if (colors == m_colors) return;
    m_colors = std::move(colors);
    update();
  }

 protected:
  QSize tabSizeHint(int index) const override { return QTabBar::tabSizeHint(index) + m_extra; }
  void paintEvent(QPaintEvent* e) override {
    QTabBar::paintEvent(e);
    QStylePainter painter(this);
    for (int i = 0; i < count() && i < static_cast<int>(m_colors.size()); ++i) {
      const COLORREF c = m_colors[static_cast<size_t>(i)];
      if (c == controls::TabView::kTabColorNone) continue;
      QStyleOptionTab option;
      initStyleOption(&option, i);
      const DWORD rgb = static_cast<DWORD>(c);
      const QColor face(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
      painter.fillRect(tabRect(i).adjusted(1, 1, -1, 0), face);
      option.palette.setColor(QPalette::WindowText, face.lightness() < 128 ? Qt::white : Qt::black);
      painter.drawControl(QStyle::CE_TabBarTabLabel, option);
    }
  }

 private:
  QSize m_extra;
  std::vector<COLORREF> m_colors;
};

// The tabs' row over the page's frame. A click chooses through the control
// (which may keep its tab); the row always shows the control's current tab.
class CommonWidgetsTabs final : public QWidget, public ControlView {
 public:
  CommonWidgetsTabs(HWND hwnd, QWidget* parent) : QWidget(parent), m_hwnd(hwnd) {
    m_bar = new CommonWidgetsTabBar(this);
    m_bar->setObjectName(QStringLiteral("tabs"));
    m_bar->setDrawBase(false);
    m_frame = new QFrame(this);
    m_frame->setFrameShape(QFrame::StyledPanel);
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
      if (m_refreshing) return;
      {
        GuiHandlerScope scope;
        controls::TabUserSelect(m_hwnd, index);
      }
      Refresh(controls::ControlChange::Selection, -1);
    });
  }
  QWidget* Widget() override { return this; }
  void Refresh(controls::ControlChange, int) override {
    controls::TabView view;
    if (!controls::GetTabView(m_hwnd, &view)) return;
    m_refreshing = true;
    m_bar->setShape(CommonWidgetsTabShape(view.style));
    // Every tab shows at once in the rows: Qt's one row shortens the captions.
    const bool rows = (view.style & TCS_MULTILINE) != 0;
    m_bar->setUsesScrollButtons(!rows);
    m_bar->setElideMode(rows ? Qt::ElideRight : Qt::ElideNone);
    int iconWidth = 0, iconHeight = 0;
    if (view.imageList && ImageList_GetIconSize(view.imageList, &iconWidth, &iconHeight))
      m_bar->setIconSize(QSize(iconWidth, iconHeight));
    m_bar->SetExtra(QSize(2 * (view.padding.cx - controls::TabView::kDefaultPadding.cx),
                          2 * (view.padding.cy - controls::TabView::kDefaultPadding.cy)));
    while (m_bar->count() > static_cast<int>(view.texts.size())) m_bar->removeTab(m_bar->count() - 1);
    for (size_t i = 0; i < view.texts.size(); ++i) {
      const int at = static_cast<int>(i);
      if (at >= m_bar->count()) m_bar->addTab(QString());
      m_bar->setTabText(at, ControlString(view.texts[i]));
      m_bar->setTabIcon(at, ControlIconOf(view.imageList, view.images[i]));
    }
    m_bar->setCurrentIndex(view.current);
    m_bar->SetColors(view.colors);
    for (size_t i = 0; i < view.closables.size(); ++i) ShowCloseButton(static_cast<int>(i), view.closables[i]);
    m_refreshing = false;
    Place();
  }
  bool ItemsArea(RECT* area) const override {
    // At the window's size: a widget not shown yet hears of its size later.
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    QRect bar, r;
    Layout(QSize(client.right, client.bottom), &bar, &r);
    *area = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    return true;
  }
  bool ItemRect(int index, RECT* rect) const override {
    if (index < 0 || index >= m_bar->count()) return false;
    const QRect r = m_bar->tabRect(index).translated(m_bar->pos());
    *rect = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    return true;
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    Place();
  }

 private:
  // The bar's and the frame's places in a widget of that size.
  void Layout(QSize size, QRect* bar, QRect* frame) const {
    const int width = size.width(), height = size.height();
    const QTabBar::Shape shape = m_bar->shape();
    if (shape == QTabBar::RoundedWest || shape == QTabBar::RoundedEast) {
      const int column = m_bar->sizeHint().width();
      const bool right = shape == QTabBar::RoundedEast;
      *bar = QRect(right ? width - column : 0, 0, column, height);
      *frame = QRect(right ? 0 : column, 0, width - column, height);
      return;
    }
    const int row = m_bar->sizeHint().height();
    const bool bottom = shape == QTabBar::RoundedSouth;
    *bar = QRect(0, bottom ? height - row : 0, width, row);
    *frame = QRect(0, bottom ? 0 : row, width, height - row);
  }
  // A closable tab's close button, made or removed as the control says; a
  // click tells the control which tab's button it was.
  void ShowCloseButton(int index, bool shown) {
    QWidget* button = m_bar->tabButton(index, QTabBar::RightSide);
    if (shown == (button != nullptr)) return;
    if (!shown) {
      m_bar->setTabButton(index, QTabBar::RightSide, nullptr);
      button->deleteLater();
      return;
    }
    auto* close = new QToolButton(m_bar);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoRaise(true);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setIconSize(QSize(10, 10));
    connect(close, &QToolButton::clicked, this, [this, close] {
      for (int i = 0; i < m_bar->count(); ++i) {
        if (m_bar->tabButton(i, QTabBar::RightSide) != close) continue;
        GuiHandlerScope scope;
        controls::TabCloseClicked(m_hwnd, i);
        return;
      }
    });
    m_bar->setTabButton(index, QTabBar::RightSide, close);
  }
  void Place() {
    QRect bar, frame;
    Layout(size(), &bar, &frame);
    m_bar->setGeometry(bar);
    m_frame->setGeometry(frame);
  }
  HWND m_hwnd;
  CommonWidgetsTabBar* m_bar = nullptr;
  QFrame* m_frame = nullptr;
  bool m_refreshing = false;
};

}  // namespace

int CommonViewVariant(HWND hwnd) {
  if (controls::ProgressView progress; controls::GetProgressView(hwnd, &progress)) return kCommonProgress;
  if (controls::TrackbarView trackbar; controls::GetTrackbarView(hwnd, &trackbar)) return kCommonTrackbar;
  if (controls::TabView tabs; controls::GetTabView(hwnd, &tabs)) return kCommonTab;
  return kCommonUpDown;
}

ControlView* MakeCommonView(HWND hwnd, QWidget* parent, int variant) {
  switch (variant) {
    case kCommonProgress: return new CommonWidgetsProgress(hwnd, parent);
    case kCommonTrackbar: return new CommonWidgetsSlider(hwnd, parent);
    case kCommonTab: return new CommonWidgetsTabs(hwnd, parent);
    default: return new CommonWidgetsUpDown(hwnd, parent);
  }
}

}  // namespace plat::ui::qt
