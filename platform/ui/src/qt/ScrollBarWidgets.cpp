// Qt's scroll bar under a window's own bars and the "SCROLLBAR" control
// (ScrollBarWidgets.h), and their test hooks.
#include "qt/ScrollBarWidgets.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

#include "qt/GuiQt.h"
#include "user/GuiHost.h"

namespace plat::ui::qt {

namespace {

constexpr int kScrollBarWidgetsThumbEdge = 2;

class ScreenScrollBar final : public QScrollBar {
 public:
  ScreenScrollBar(HWND hwnd, int bar, QWidget* parent) : QScrollBar(parent), m_hwnd(hwnd), m_bar(bar) {
    setOrientation(ScrollBarWidgetsVertical() ? Qt::Vertical : Qt::Horizontal);
    // A window's bars never take the focus from their window; a control
    // takes it as its window's focus proxy.
    setFocusPolicy(bar == SB_CTL ? Qt::StrongFocus : Qt::NoFocus);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { Act(action); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { Released(); });
  }

  void Sync() {
    detail::GuiScrollBarState state;
    if (!detail::GetGuiScrollBarState(m_hwnd, m_bar, &state)) return;
    const SCROLLINFO& info = state.info;
    const QSignalBlocker quiet(this);
    // Qt's maximum is the last position the thumb can take.
    const long long last = static_cast<long long>(info.nMax) - std::max<long long>(info.nPage, 1) + 1;
    setRange(info.nMin, static_cast<int>(std::max<long long>(last, info.nMin)));
    setPageStep(static_cast<int>(std::max<UINT>(info.nPage, 1)));
    setSingleStep(1);
    // A drag keeps the thumb under the pointer.
    if (!isSliderDown()) setValue(info.nPos);
    setEnabled(state.disabledArrows != ESB_DISABLE_BOTH);
    if (m_bar != SB_CTL) setVisible(state.shown);
  }

  HWND Window() const { return m_hwnd; }
  int Bar() const { return m_bar; }
  int Paints() const { return m_paints; }
  QRect LastPainted() const { return m_lastPainted; }

 protected:
  // A new position repaints only where the thumb was and where it is now,
  // and nothing when the thumb stays on its pixels: a window that scrolls
  // at every frame would else have the whole bar drawn at every frame. At
  // either end the arrows may change their look: the whole bar then.
  void sliderChange(SliderChange change) override {
    if (change != SliderValueChange || m_thumb.isNull() || AtAnEnd(m_thumbValue) || AtAnEnd(sliderPosition())) {
      m_thumb = QRect();
      QScrollBar::sliderChange(change);
      return;
    }
    const QRect now = ThumbRect();
    // The style draws the thumb's edges a little beyond its rectangle.
    const int edge = kScrollBarWidgetsThumbEdge;
    if (now != m_thumb) update(m_thumb.united(now).adjusted(-edge, -edge, edge, edge));
    m_thumb = now;
    m_thumbValue = sliderPosition();
  }

  // The bar covers every pixel of its rectangle (paintEvent): a moved thumb
  // must not have the window's surface under it drawn again. The style's
  // polish clears the mark, so it is set after it.
  bool event(QEvent* event) override {
    const bool handled = QScrollBar::event(event);
    if (event->type() == QEvent::Polish) setAttribute(Qt::WA_OpaquePaintEvent);
    return handled;
  }

  void paintEvent(QPaintEvent* event) override {
    // The style may leave a pixel of the groove unpainted: the face colour
    // is under it, as the window's own background would be.
    {
      QPainter under(this);
      under.fillRect(event->rect(), palette().button());
    }
    QScrollBar::paintEvent(event);
    ++m_paints;
    m_lastPainted = event->rect();
    m_thumb = ThumbRect();
    m_thumbValue = sliderPosition();
  }

  void resizeEvent(QResizeEvent* event) override {
    m_thumb = QRect();
    QScrollBar::resizeEvent(event);
  }

 private:
  QRect ThumbRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  }

  bool AtAnEnd(int value) const { return value <= minimum() || value >= maximum(); }

  bool ScrollBarWidgetsVertical() const {
    if (m_bar == SB_CTL) return (GetWindowLongPtrW(m_hwnd, GWL_STYLE) & SBS_VERT) != 0;
    return m_bar == SB_VERT;
  }

  static int CodeOf(int action) {
    switch (action) {
      case SliderSingleStepAdd:
        return SB_LINEDOWN;
      case SliderSingleStepSub:
        return SB_LINEUP;
      case SliderPageStepAdd:
        return SB_PAGEDOWN;
      case SliderPageStepSub:
        return SB_PAGEUP;
      case SliderToMinimum:
        return SB_TOP;
      case SliderToMaximum:
        return SB_BOTTOM;
      default:
        return -1;
    }
  }

  // Qt has moved its thumb for the action and not yet taken the value: the
  // window hears the code and the thumb shows where the window put it.
  void Act(int action) {
    GuiHandlerScope scope;
    if (action == SliderMove && isSliderDown()) {
      detail::ScreenScrolled(m_hwnd, m_bar, SB_THUMBTRACK, sliderPosition());
      return;
    }
    if (const int code = CodeOf(action); code >= 0) {
      detail::ScreenScrolled(m_hwnd, m_bar, static_cast<UINT>(code), 0);
      detail::ScreenScrolled(m_hwnd, m_bar, SB_ENDSCROLL, 0);
    }
    // A wheel over the bar is the window's WM_MOUSEWHEEL, not the bar's.
    setSliderPosition(KeptPosition());
  }

  void Released() {
    GuiHandlerScope scope;
    detail::ScreenScrolled(m_hwnd, m_bar, SB_THUMBPOSITION, sliderPosition());
    detail::ScreenScrolled(m_hwnd, m_bar, SB_ENDSCROLL, 0);
    Sync();
  }

  int KeptPosition() const { return ::GetScrollPos(m_hwnd, m_bar); }

  HWND m_hwnd;
  int m_bar;
  // The thumb as last drawn, and the position it was drawn at (empty: not
  // known, the next change repaints the whole bar).
  QRect m_thumb;
  int m_thumbValue = 0;
  int m_paints = 0;
  QRect m_lastPainted;
};

ScreenScrollBar* ScrollBarWidgetsFind(HWND hwnd, int bar) {
  ScreenWindows* windows = GuiScreenWindows();
  QWidget* window = windows ? windows->WidgetOf(hwnd) : nullptr;
  if (!window) return nullptr;
  for (QObject* child : window->children())
    if (auto* widget = dynamic_cast<ScreenScrollBar*>(child); widget && widget->Bar() == bar) return widget;
  return nullptr;
}

}  // namespace

QWidget* MakeScrollBarWidget(HWND hwnd, int bar, QWidget* parent) {
  auto* widget = new ScreenScrollBar(hwnd, bar, parent);
  widget->Sync();
  return widget;
}

void SyncScrollBarWidget(QWidget* widget) {
  if (auto* bar = dynamic_cast<ScreenScrollBar*>(widget)) bar->Sync();
}

QScrollBar* ScrollBarWidgetOf(HWND hwnd, int bar) { return ScrollBarWidgetsFind(hwnd, bar); }

int ScrollBarWidgetPaints(const QWidget* widget, QRect* lastPainted) {
  const auto* bar = dynamic_cast<const ScreenScrollBar*>(widget);
  if (!bar) return 0;
  if (lastPainted) *lastPainted = bar->LastPainted();
  return bar->Paints();
}

bool IsScrollBarWidget(const QWidget* widget) { return dynamic_cast<const ScreenScrollBar*>(widget) != nullptr; }

bool IsWindowScrollBarWidget(const QWidget* widget) {
  const auto* bar = dynamic_cast<const ScreenScrollBar*>(widget);
  return bar && bar->Bar() != SB_CTL;
}

void PlaceScrollBarWidgets(QWidget* window, QWidget* horizontal, QWidget* vertical) {
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  const bool both = horizontal && vertical && horizontal->isVisibleTo(window) && vertical->isVisibleTo(window);
  const QRect area = window->rect();
  if (vertical) vertical->setGeometry(area.width() - cx, 0, cx, area.height() - (both ? cy : 0));
  if (horizontal) horizontal->setGeometry(0, area.height() - cy, area.width() - (both ? cx : 0), cy);
  for (QWidget* bar : {horizontal, vertical})
    if (bar) bar->raise();
}

}  // namespace plat::ui::qt

