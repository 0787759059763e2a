// The view of a list box: Qt's list view over a model of ours that reads
// the control's items (ListControls.h), so rows, heights, checks and
// selection are the control's own. The control takes the clicks, keys and
// wheel itself; only the view's scroll bar is the view's, and its scrolling
// becomes the list's top index. Owner-drawn items are drawn by the owner:
// each row's WM_DRAWITEM paints through the drawing layer into a surface of
// the viewport's size at the item's rectangle, which the row then shows.
#include <QAbstractListModel>
#include <QImage>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QListView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "controls/ListControls.h"
#include "qt/ControlWidgets.h"
#include "ui/AfxCtrls.h"
#include "qt/GuiQt.h"
#include "qt/ListItemsModel.h"
#include "qt/OwnerDrawSurface.h"

namespace plat::ui::qt {

ListItemsModel::ListItemsModel(HWND hwnd, std::shared_ptr<const controls::ListState> state,
                               controls::ListKind (*kindOf)(HWND), QObject* parent)
    : QAbstractListModel(parent), m_hwnd(hwnd), m_state(std::move(state)), m_kindOf(kindOf) {
  m_rows = m_state ? controls::ListCount(*m_state) : 0;
}

int ListItemsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant ListItemsModel::data(const QModelIndex& index, int role) const {
  if (!m_state || !controls::ListValid(*m_state, index.row())) return {};
  const controls::ListItem& item = m_state->items[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole: return ControlString(item.text);
    case Qt::SizeHintRole: return QSize(1, static_cast<int>(HeightOf(index.row())));
    case Qt::CheckStateRole:
      if (!m_state->checkStyle) return {};
      return item.check == BST_CHECKED ? Qt::Checked : item.check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                                                       : Qt::Unchecked;
    default: return {};
  }
}

Qt::ItemFlags ListItemsModel::flags(const QModelIndex& index) const {
  if (!m_state || !controls::ListValid(*m_state, index.row())) return Qt::NoItemFlags;
  const controls::ListItem& item = m_state->items[static_cast<size_t>(index.row())];
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (item.enabled) flags |= Qt::ItemIsEnabled;
  if (m_state->checkStyle) flags |= Qt::ItemIsUserCheckable;
  return flags;
}

UINT ListItemsModel::HeightOf(int row) const {
  if (m_kindOf(m_hwnd).ownerVariable && controls::ListValid(*m_state, row))
    return m_state->items[static_cast<size_t>(row)].height;
  return m_state->itemHeight;
}

void ListItemsModel::Inserted(int row) {
  beginInsertRows(QModelIndex(), row, row);
  ++m_rows;
  endInsertRows();
}

void ListItemsModel::Removed(int row) {
  beginRemoveRows(QModelIndex(), row, row);
  --m_rows;
  endRemoveRows();
}

void ListItemsModel::Flush() {
  if (!m_pending) return;
  beginInsertRows(QModelIndex(), m_rows, m_rows + m_pending - 1);
  m_rows += m_pending;
  m_pending = 0;
  endInsertRows();
}

void ListItemsModel::Reset() {
  m_pending = 0;
  beginResetModel();
  m_rows = m_state ? controls::ListCount(*m_state) : 0;
  endResetModel();
}

void ListItemsModel::Refresh(controls::ControlChange change, int index) {
  if (change == controls::ControlChange::ItemInserted && index == m_rows + m_pending) {
    ++m_pending;
    return;
  }
  if (change != controls::ControlChange::ItemsReset) Flush();
  switch (change) {
    case controls::ControlChange::ItemInserted: Inserted(index); break;
    case controls::ControlChange::ItemRemoved: Removed(index); break;
    default: Reset(); break;
  }
}

namespace {

class ListWidgetsView final : public QListView, public ControlView {
 public:
  ListWidgetsView(HWND hwnd, QWidget* parent) : QListView(parent), m_hwnd(hwnd) {
    m_model = new ListItemsModel(hwnd, controls::ListStateForView(hwnd), &controls::ListBoxKind, this);
    setModel(m_model);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
      if (m_applying) return;
      GuiHandlerScope scope;
      controls::ListBoxViewScrolled(m_hwnd, value);
    });
  }
  QWidget* Widget() override { return this; }

  void Refresh(controls::ControlChange change, int index) override {
    m_applying = true;
    switch (change) {
      case controls::ControlChange::ItemInserted:
      case controls::ControlChange::ItemRemoved:
      case controls::ControlChange::ItemsReset:
        m_model->Refresh(change, index);
        // Rows kept for later are shown when the view paints next.
        if (m_model->Pending() <= 1) viewport()->update();
        break;
      // A row's data or check: its next paint shows it. A list filled row by
      // row (each row's check and data) thus never walks all its rows per row.
      case controls::ControlChange::ItemChanged: viewport()->update(); break;
      case controls::ControlChange::Selection: ShowSelection(); break;
      case controls::ControlChange::Scrolled: ShowTop(); break;
      default: ShowAll(); break;
    }
    m_applying = false;
  }
  void Settle() override { m_model->Flush(); }
  bool ItemsArea(RECT* area) const override {
    m_model->Flush();
    const_cast<ListWidgetsView*>(this)->executeDelayedItemsLayout();
    const QRect r = viewport()->geometry();
    *area = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return true;
  }
  // The owner's drawing of one row into the surface, shown at its rectangle.
  // The owner's drawing of one row, at its rectangle.
  void PaintOwnerItem(QPainter* painter, const QRect& rect, int row) {
    const controls::ListState* s = m_model->State();
    if (!s || !controls::ListValid(*s, row) || !m_surface.Fit(viewport()->width(), viewport()->height())) return;
    const controls::ListItem& item = s->items[static_cast<size_t>(row)];
    const UINT state = (item.selected ? ODS_SELECTED : 0) | (::GetFocus() == m_hwnd && row == s->caret ? ODS_FOCUS : 0) |
                       (item.enabled && ::IsWindowEnabled(m_hwnd) ? 0 : ODS_DISABLED);
    m_surface.DrawItem(painter, m_hwnd, ODT_LISTBOX, row, item.data, state, rect);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    // Rows added since the last layout are shown at once, as Windows shows them.
    m_model->Flush();
    executeDelayedItemsLayout();
    PaintControlColors(viewport(), m_hwnd, WM_CTLCOLORLISTBOX);
    QListView::paintEvent(e);
  }

 private:
  void ShowAll() {
    const controls::ListKind kind = controls::ListBoxKind(m_hwnd);
    const LONG_PTR style = ::GetWindowLongPtrW(m_hwnd, GWL_STYLE);
    if (kind.OwnerDraw() && !m_owner) {
      m_owner = new OwnerDrawDelegate([this](QPainter* p, const QRect& r, int row) { PaintOwnerItem(p, r, row); },
                                      [this](int row) { return static_cast<int>(m_model->HeightOf(row)); }, this);
      setItemDelegate(m_owner);
    }
    setUniformItemSizes(!kind.ownerVariable);
    setSelectionMode((style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) ? QAbstractItemView::MultiSelection
                                                                  : QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (const controls::ListState* s = m_model->State()) ApplyControlFont(this, s->font);
    // Heights or the kind of rows changed: the view lays them out again.
    m_model->Reset();
    ShowSelection();
  }
  void ShowSelection() {
    const controls::ListState* s = m_model->State();
    if (!s) return;
    m_model->Flush();
    QItemSelection selection;
    int first = -1;
    const int count = controls::ListCount(*s);
    for (int i = 0; i <= count; ++i) {
      const bool selected = i < count && s->items[static_cast<size_t>(i)].selected;
      if (selected && first < 0) first = i;
      if (!selected && first >= 0) {
        selection.select(m_model->index(first), m_model->index(i - 1));
        first = -1;
      }
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (controls::ListValid(*s, s->caret))
      selectionModel()->setCurrentIndex(m_model->index(s->caret), QItemSelectionModel::NoUpdate);
    ShowTop();
  }
  void ShowTop() {
    const controls::ListState* s = m_model->State();
    if (!s) return;
    m_model->Flush();
    // The scroll bar's range comes with the rows' layout, which Qt delays.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(s->top);
    viewport()->update();
  }

  HWND m_hwnd;
  ListItemsModel* m_model = nullptr;
  OwnerDrawDelegate* m_owner = nullptr;
  OwnerDrawSurface m_surface;
  bool m_applying = false;
};

}  // namespace

int ListBoxViewVariant(HWND hwnd) { return controls::ListBoxOf(hwnd) ? 0 : -1; }

ControlView* MakeListBoxView(HWND hwnd, QWidget* parent, int) { return new ListWidgetsView(hwnd, parent); }

}  // namespace plat::ui::qt
