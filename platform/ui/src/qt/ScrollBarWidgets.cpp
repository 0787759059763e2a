// Qt's scroll bar under a window's own bars and the "SCROLLBAR" control
// (ScrollBarWidgets.h), and their test hooks.
#include "qt/ScrollBarWidgets.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <algorithm>
#include <array>
#include <utility>

#include "qt/GuiQt.h"
#include "user/GuiHost.h"

namespace plat::ui::qt {

namespace {

constexpr int kScrollBarWidgetsThumbEdge = 2;
// Below this many positions the moved thumb's images are not made.
constexpr int kScrollBarWidgetsFewPositions = 4;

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
  int PaintsFromImages() const { return m_paintsFromImages; }
  QRect LastPainted() const { return m_lastPainted; }

  // The bar as a whole paint through its style draws it now.
  QImage DrawnByTheStyle() {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    // Not a paint of the bar on the screen: what those keep stays.
    const int paints = m_paints;
    const QRect painted = m_lastPainted, thumb = m_thumb;
    const int thumbValue = m_thumbValue;
    m_styleOnly = true;
    render(&image, QPoint(), QRegion(rect()), QWidget::RenderFlags());
    m_styleOnly = false;
    m_paints = paints;
    m_lastPainted = painted;
    m_thumb = thumb;
    m_thumbValue = thumbValue;
    return image;
  }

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
    if (now != m_thumb) {
      MakeImages();
      update(m_thumb.united(now).adjusted(-edge, -edge, edge, edge));
    }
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
    if (!m_styleOnly && (PaintFromImages(event->rect()) || PaintWhole(event->rect()))) {
      ++m_paintsFromImages;
    } else {
      // The style may leave a pixel of the groove unpainted: the face colour
      // is under it, as the window's own background would be.
      {
        QPainter under(this);
        under.fillRect(event->rect(), palette().button());
      }
      QScrollBar::paintEvent(event);
    }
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
  // What the bar's look depends on besides the thumb's place: the images
  // below are made again when any of it changes.
  struct Look {
    QSize size;
    int state = 0, active = 0;
    qint64 palette = 0;
    const QStyle* style = nullptr;
    QSize thumb;
    int minimum = 0, maximum = 0, pageStep = 0;
    bool operator==(const Look&) const = default;
  };

  Look LookNow(const QStyleOptionSlider& option) const {
    return Look{size(),
                static_cast<int>(option.state),
                static_cast<int>(option.activeSubControls),
                palette().cacheKey(),
                style(),
                ThumbRectOf(option).size(),
                minimum(),
                maximum(),
                pageStep()};
  }

  QStyleOptionSlider OptionAt(int position) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.sliderPosition = option.sliderValue = position;
    return option;
  }

  QRect ThumbRectOf(const QStyleOptionSlider& option) const {
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  }

  QRect ThumbRect() const { return ThumbRectOf(OptionAt(sliderPosition())); }

  // The thumb's rectangle with the edges the style draws around it, across
  // the whole bar.
  QRect Cut(const QRect& thumb) const {
    const int edge = kScrollBarWidgetsThumbEdge;
    return orientation() == Qt::Horizontal ? QRect(thumb.left() - edge, 0, thumb.width() + 2 * edge, height())
                                           : QRect(0, thumb.top() - edge, width(), thumb.height() + 2 * edge);
  }

  // The bar drawn by its style as its paint draws it, with the parts given.
  QImage Drawn(QStyleOptionSlider option, QStyle::SubControls parts) const {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.setLayoutDirection(layoutDirection());
    painter.fillRect(rect(), palette().button());
    option.subControls = parts;
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    return image;
  }

  // Whether the cut lies where the groove is the same all along.
  bool OnTheEvenGroove(const QRect& cut) const {
    if (!rect().contains(cut)) return false;
    return orientation() == Qt::Horizontal ? cut.left() >= m_even.first && cut.right() <= m_even.second
                                           : cut.top() >= m_even.first && cut.bottom() <= m_even.second;
  }

  // The groove with the thumb's image at its place.
  QImage Composed(const QRect& thumb) const {
    QImage image = m_groove.copy();
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(Cut(thumb).topLeft(), m_thumbImage);
    return image;
  }

  // The groove without the thumb and the thumb with the groove around it,
  // drawn once for the bar's look: a moved thumb is then two copies, not
  // the style's whole bar drawing clipped to its two places. They are used
  // only once found to give, for two places of the thumb, what the style
  // draws, and the style's drawing to be what the bar's paint draws.
  void MakeImages() {
    const QStyleOptionSlider option = OptionAt(sliderPosition());
    const Look look = LookNow(option);
    if (m_imagesMade && look == m_look) return;
    m_imagesMade = true;
    m_look = look;
    m_imagesGood = false;
    m_groove = QImage();
    m_thumbImage = QImage();
    // A pressed or hovered part and any scale but one are the style's alone.
    if (isSliderDown() || underMouse() || devicePixelRatioF() != 1.0 ||
        maximum() - minimum() < kScrollBarWidgetsFewPositions)
      return;
    if (Drawn(option, QStyle::SC_All) != DrawnByTheStyle()) return;
    m_groove = Drawn(option, QStyle::SubControls(QStyle::SC_All) & ~QStyle::SubControls(QStyle::SC_ScrollBarSlider));
    // Where the groove's rows (or columns) are the same as at its middle.
    const bool horizontal = orientation() == Qt::Horizontal;
    const int length = horizontal ? width() : height(), middle = length / 2;
    const int breadth = horizontal ? height() : width();
    const auto pixel = [&](int along, int across) {
      return horizontal ? m_groove.pixel(along, across) : m_groove.pixel(across, along);
    };
    const auto even = [&](int at) {
      for (int across = 0; across < breadth; ++across)
        if (pixel(at, across) != pixel(middle, across)) return false;
      return true;
    };
    m_even = {middle, middle};
    while (m_even.first > 0 && even(m_even.first - 1)) --m_even.first;
    while (m_even.second + 1 < length && even(m_even.second + 1)) ++m_even.second;
    const int range = maximum() - minimum();
    const QStyleOptionSlider centred = OptionAt(minimum() + range / 2);
    const QRect cut = Cut(ThumbRectOf(centred));
    if (!OnTheEvenGroove(cut)) return;
    m_thumbImage = Drawn(centred, QStyle::SC_All).copy(cut);
    for (const int at : {minimum() + range / 4, maximum() - range / 4}) {
      const QStyleOptionSlider other = OptionAt(at);
      const QRect thumb = ThumbRectOf(other);
      if (OnTheEvenGroove(Cut(thumb)) && Composed(thumb) != Drawn(other, QStyle::SC_All)) return;
    }
    m_imagesGood = true;
  }

  bool PaintFromImages(const QRect& area) {
    if (!m_imagesGood || isSliderDown() || underMouse() || AtAnEnd(sliderPosition())) return false;
    const QStyleOptionSlider option = OptionAt(sliderPosition());
    if (!(LookNow(option) == m_look)) return false;
    const QRect thumb = ThumbRectOf(option);
    if (!OnTheEvenGroove(Cut(thumb))) return false;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), m_groove, area);
    painter.setClipRect(area);
    painter.drawImage(Cut(thumb).topLeft(), m_thumbImage);
    return true;
  }

  // Where the moved thumb's images never serve (at either end, whose
  // arrows may look otherwise, and on a bar of a few positions) the style's
  // whole drawing of the bar is kept as an image for the look at each of the
  // last few positions: a short list paged up and down has the bar copied,
  // not drawn by the style at each page. An image is the style's drawing
  // made at the paint that first needs it, and serves once the style's
  // drawing into an image was found to be what the bar's paint draws, for
  // the look's size, state, palette and style: found after the paint that
  // met them, not before its frame.
  bool WholeDrawable(int position) const {
    return !isSliderDown() && !underMouse() && devicePixelRatioF() == 1.0 &&
           (AtAnEnd(position) || maximum() - minimum() < kScrollBarWidgetsFewPositions);
  }
  QImage* WholeAt(int position) {
    for (auto& [at, image] : m_wholes)
      if (at == position && !image.isNull()) return &image;
    return nullptr;
  }
  void CheckWholes() {
    const QStyleOptionSlider option = OptionAt(sliderPosition());
    if (LookNow(option) == m_wholesLook) m_wholesGood = Drawn(option, QStyle::SC_All) == DrawnByTheStyle();
  }
  bool PaintWhole(const QRect& area) {
    const int position = sliderPosition();
    if (!WholeDrawable(position)) return false;
    const QStyleOptionSlider option = OptionAt(position);
    const Look look = LookNow(option);
    if (!(look == m_wholesLook)) {
      // A new range alone (another folder's list) draws through the same
      // painters: what was found for them holds.
      const bool samePainters = look.size == m_wholesLook.size && look.state == m_wholesLook.state &&
                                look.palette == m_wholesLook.palette && look.style == m_wholesLook.style;
      m_wholesLook = look;
      for (auto& whole : m_wholes) whole.second = QImage();
      if (!samePainters) {
        m_wholesGood = false;
        QTimer::singleShot(0, this, [this] { CheckWholes(); });
        return false;
      }
    }
    if (!m_wholesGood) return false;
    QImage* image = WholeAt(position);
    if (!image) {
      m_wholes[m_wholeNext] = {position, Drawn(option, QStyle::SC_All)};
      image = &m_wholes[m_wholeNext].second;
      m_wholeNext = (m_wholeNext + 1) % m_wholes.size();
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), *image, area);
    return true;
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
  int m_paints = 0, m_paintsFromImages = 0;
  QRect m_lastPainted;
  // The images a moved thumb is painted from (MakeImages), the look they
  // were made for, and the part of the bar where its groove is even.
  bool m_imagesMade = false, m_imagesGood = false, m_styleOnly = false;
  Look m_look;
  QImage m_groove, m_thumbImage;
  std::pair<int, int> m_even{0, 0};
  // The bar's whole images at its last few positions (PaintWhole), for the
  // look they were made for, and the place the next one takes.
  bool m_wholesGood = false;
  Look m_wholesLook;
  std::array<std::pair<int, QImage>, 4> m_wholes;
  size_t m_wholeNext = 0;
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

int ScrollBarWidgetPaints(const QWidget* widget, QRect* lastPainted, int* fromImages) {
  const auto* bar = dynamic_cast<const ScreenScrollBar*>(widget);
  if (!bar) return 0;
  if (lastPainted) *lastPainted = bar->LastPainted();
  if (fromImages) *fromImages = bar->PaintsFromImages();
  return bar->Paints();
}

QImage ScrollBarWidgetDrawnByTheStyle(QWidget* widget) {
  auto* bar = dynamic_cast<ScreenScrollBar*>(widget);
  return bar ? bar->DrawnByTheStyle() : QImage();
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

