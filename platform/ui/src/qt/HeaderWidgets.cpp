// The view of a header control: a widget of ours that draws the control's
// items in their order with Qt's style (the header section with its text,
// alignment and sort arrow), the pressed item sunken and the place a
// dragged item would drop marked. The control takes the pointer itself.
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QWidget>

#include "controls/HeaderControl.h"
#include "qt/ControlWidgets.h"
#include "qt/GuiQt.h"

namespace plat::ui::qt {

namespace {

Qt::Alignment HeaderWidgetsAlignment(int format) {
  switch (format & HDF_JUSTIFYMASK) {
    case HDF_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case HDF_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

class HeaderWidgetsView final : public QWidget, public ControlView {
 public:
  HeaderWidgetsView(HWND hwnd, QWidget* parent) : QWidget(parent), m_hwnd(hwnd), m_state(controls::HeaderOf(hwnd)) {}
  QWidget* Widget() override { return this; }
  void Refresh(controls::ControlChange, int) override {
    ApplyControlFont(this, m_state->font);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    const controls::HeaderState& s = *m_state;
    for (size_t position = 0; position < s.order.size(); ++position) {
      const int index = s.order[position];
      const controls::HeaderItem& item = s.items[static_cast<size_t>(index)];
      const RECT r = controls::HeaderItemRect(m_hwnd, s, index);
      QStyleOptionHeader option;
      option.initFrom(this);
      option.rect = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
      option.text = ControlString(item.text);
      option.textAlignment = HeaderWidgetsAlignment(item.format);
      option.section = index;
      option.position = QStyleOptionHeader::Middle;
      option.sortIndicator = (item.format & HDF_SORTUP)     ? QStyleOptionHeader::SortUp
                             : (item.format & HDF_SORTDOWN) ? QStyleOptionHeader::SortDown
                                                            : QStyleOptionHeader::None;
      if (index == s.pressed && !s.dragging) option.state |= QStyle::State_Sunken;
      style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
    if (s.dragging && s.dropOrder >= 0 && s.dropOrder < static_cast<int>(s.order.size())) {
      const RECT at = controls::HeaderItemRect(m_hwnd, s, s.order[static_cast<size_t>(s.dropOrder)]);
      painter.fillRect(QRect(at.left, at.top, 2, at.bottom - at.top), palette().highlight());
    }
  }

 private:
  HWND m_hwnd;
  std::shared_ptr<controls::HeaderState> m_state;
};

}  // namespace

int HeaderViewVariant(HWND hwnd) { return controls::HeaderOf(hwnd) ? 0 : -1; }

ControlView* MakeHeaderView(HWND hwnd, QWidget* parent, int) { return new HeaderWidgetsView(hwnd, parent); }

}  // namespace plat::ui::qt
