// The view of a combo box: Qt's combo box over the rows of the box's list
// (ListItemsModel.h), its field showing the box's text (an editable one's
// line edit the box's own edit text and selection) and its pop-up dropped
// and closed as the box's state says. The box takes the clicks and keys
// itself, in the pop-up too; rows are as high as the box's items, so the
// box finds the item under a click in the pop-up.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include "controls/ListControls.h"
#include "qt/ControlWidgets.h"
#include "qt/GuiQt.h"
#include "qt/ListItemsModel.h"
#include "qt/OwnerDrawSurface.h"
#include "ui/AfxCtrls.h"

namespace plat::ui::qt {
namespace {

class ComboWidgetsView final : public QComboBox, public ControlView {
 public:
  ComboWidgetsView(HWND hwnd, QWidget* parent) : QComboBox(parent), m_hwnd(hwnd) {
    auto state = controls::ComboBoxOf(hwnd);
    m_state = state;
    m_model = new ListItemsModel(hwnd, std::shared_ptr<const controls::ListState>(state, &state->list),
                                 &controls::ComboBoxKind, this);
    setModel(m_model);
    // A delegate that takes the rows' heights from the model.
    setItemDelegate(new QStyledItemDelegate(this));
    setContextMenuPolicy(Qt::NoContextMenu);
  }
  QWidget* Widget() override { return this; }
  void Settle() override { m_model->Flush(); }

  void Refresh(controls::ControlChange change, int index) override {
    m_applying = true;
    if (change != controls::ControlChange::ItemInserted) m_model->Flush();
    switch (change) {
      case controls::ControlChange::ItemInserted:
      case controls::ControlChange::ItemRemoved:
      case controls::ControlChange::ItemsReset: m_model->Refresh(change, index); break;
      case controls::ControlChange::Dropped: ShowDropped(); break;
      case controls::ControlChange::Selection:
      case controls::ControlChange::ItemLook: break;
      default: ShowAll(); break;
    }
    ShowField();
    m_applying = false;
  }
  // The pop-up's rows in the box's client coordinates, shifted so that the
  // box's top index is at its top edge, as the box counts them.
  bool ItemsArea(RECT* area) const override {
    QAbstractItemView* list = view();
    if (!list || !list->isVisible() || !m_state) return false;
    const QPoint topLeft = mapFromGlobal(list->viewport()->mapToGlobal(QPoint(0, 0)));
    const QModelIndex first = list->indexAt(QPoint(1, 1));
    const int shown = first.isValid() ? first.row() : 0;
    const int height = static_cast<int>(m_state->list.itemHeight);
    const int top = topLeft.y() - (shown - m_state->list.top) * height;
    *area = RECT{topLeft.x(), top, topLeft.x() + list->viewport()->width(),
                 topLeft.y() + list->viewport()->height()};
    return true;
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    // Closed by Qt itself (the program's window lost the pointer, say).
    if (!m_applying) {
      GuiHandlerScope scope;
      controls::ComboBoxViewClosed(m_hwnd);
    }
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    m_model->Flush();
    PaintControlColors(this, m_hwnd, WM_CTLCOLOREDIT);
    QComboBox::paintEvent(e);
    if (!controls::ComboBoxKind(m_hwnd).OwnerDraw() || !m_state) return;
    // An owner-drawn box's field is its owner's drawing of the selected item.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (!m_field.Fit(width(), height())) return;
    const int selected = Selected();
    const ULONG_PTR data = selected >= 0 ? m_state->list.items[static_cast<size_t>(selected)].data : 0;
    const UINT state = ODS_COMBOBOXEDIT | (::GetFocus() == m_hwnd ? ODS_SELECTED | ODS_FOCUS : 0);
    QPainter painter(this);
    m_field.DrawItem(&painter, m_hwnd, ODT_COMBOBOX, selected, data, state, field);
  }

 private:
  int Selected() const {
    return controls::ListValid(m_state->list, m_state->list.caret) &&
                   m_state->list.items[static_cast<size_t>(m_state->list.caret)].selected
               ? m_state->list.caret
               : -1;
  }
  // The dropped list's rows, each the owner's drawing.
  void PaintOwnerRow(QPainter* painter, const QRect& rect, int row) {
    if (!m_state || !controls::ListValid(m_state->list, row) || !view() ||
        !m_rows.Fit(view()->viewport()->width(), view()->viewport()->height()))
      return;
    const controls::ListItem& item = m_state->list.items[static_cast<size_t>(row)];
    m_rows.DrawItem(painter, m_hwnd, ODT_COMBOBOX, row, item.data, item.selected ? ODS_SELECTED : 0, rect);
  }
  bool Editable() const { return (::GetWindowLongPtrW(m_hwnd, GWL_STYLE) & 0x3) != CBS_DROPDOWNLIST; }
  void ShowAll() {
    if (isEditable() != Editable()) setEditable(Editable());
    if (lineEdit()) lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    if (controls::ComboBoxKind(m_hwnd).OwnerDraw() && !m_owner) {
      m_owner = new OwnerDrawDelegate([this](QPainter* p, const QRect& r, int row) { PaintOwnerRow(p, r, row); },
                                      [this](int row) { return static_cast<int>(m_model->HeightOf(row)); }, this);
      setItemDelegate(m_owner);
    }
    if (m_state) ApplyControlFont(this, m_state->list.font);
    m_model->Reset();
    ShowDropped();
  }
  void ShowField() {
    if (!m_state) return;
    m_model->Flush();
    const int selected = Selected();
    if (currentIndex() != selected) setCurrentIndex(selected);
    const QString cue = ControlString(m_state->cueBanner);
    if (QLineEdit* edit = lineEdit()) {
      const QString text = ControlString(m_state->text);
      if (edit->text() != text) edit->setText(text);
      const int start = static_cast<int>(m_state->editStart), end = static_cast<int>(m_state->editEnd);
      if (start == end) edit->setCursorPosition(end);
      else edit->setSelection(start, end - start);
      edit->setPlaceholderText(cue);
    } else {
      setPlaceholderText(cue);
    }
    update();
  }
  void ShowDropped() {
    if (!m_state) return;
    if (m_state->droppedWidth && view()) view()->setMinimumWidth(static_cast<int>(m_state->droppedWidth));
    const bool shown = view() && view()->isVisible();
    if (m_state->dropped && !shown) showPopup();
    if (!m_state->dropped && shown) QComboBox::hidePopup();
  }

  HWND m_hwnd;
  std::shared_ptr<const controls::ComboState> m_state;
  ListItemsModel* m_model = nullptr;
  OwnerDrawDelegate* m_owner = nullptr;
  OwnerDrawSurface m_rows;
  OwnerDrawSurface m_field;
  bool m_applying = false;
};

}  // namespace

int ComboBoxViewVariant(HWND hwnd) { return controls::ComboBoxOf(hwnd) ? 0 : -1; }

ControlView* MakeComboBoxView(HWND hwnd, QWidget* parent, int) { return new ComboWidgetsView(hwnd, parent); }

}  // namespace plat::ui::qt
