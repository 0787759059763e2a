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

void ListItemsModel::Reset() {
  beginResetModel();
  m_rows = m_state ? controls::ListCount(*m_state) : 0;
  endResetModel();
}

void ListItemsModel::Refresh(controls::ControlChange change, int index) {
  switch (change) {
    case controls::ControlChange::ItemInserted: Inserted(index); break;
    case controls::ControlChange::ItemRemoved: Removed(index); break;
    default: Reset(); break;
  }
}

namespace {

class ListWidgetsView;

class ListWidgetsOwnerDelegate final : public QStyledItemDelegate {
 public:
  ListWidgetsOwnerDelegate(ListWidgetsView* view, ListItemsModel* model);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(option.rect.width(), static_cast<int>(m_model->HeightOf(index.row())));
  }

 private:
  ListWidgetsView* m_view;
  ListItemsModel* m_model;
};

// A memory DC over a DIB section of the viewport's size: the owner draws
// into it at client coordinates.
class ListWidgetsSurface {
 public:
  ~ListWidgetsSurface() { Free(); }
  bool Fit(int width, int height) {
    if (m_dc && width == m_width && height == m_height) return true;
    Free();
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateDIBSection(m_dc, &bmi, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    if (!m_bitmap) {
      Free();
      return false;
    }
    m_old = SelectObject(m_dc, m_bitmap);
    m_width = width;
    m_height = height;
    return true;
  }
  HDC Dc() const { return m_dc; }
  QImage Image() const {
    GdiFlush();
    return QImage(static_cast<const uchar*>(m_bits), m_width, m_height, m_width * 4, QImage::Format_RGB32);
  }

 private:
  void Free() {
    if (m_dc && m_old) SelectObject(m_dc, m_old);
    if (m_bitmap) DeleteObject(m_bitmap);
    if (m_dc) DeleteDC(m_dc);
    m_dc = nullptr;
    m_bitmap = nullptr;
    m_old = nullptr;
    m_bits = nullptr;
    m_width = m_height = 0;
  }
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  void* m_bits = nullptr;
  int m_width = 0, m_height = 0;
};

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
      case controls::ControlChange::ItemsReset: m_model->Refresh(change, index); break;
      case controls::ControlChange::Selection: ShowSelection(); break;
      default: ShowAll(); break;
    }
    m_applying = false;
  }
  bool ItemsArea(RECT* area) const override {
    const_cast<ListWidgetsView*>(this)->executeDelayedItemsLayout();
    const QRect r = viewport()->geometry();
    *area = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return true;
  }
  // The owner's drawing of one row into the surface, shown at its rectangle.
  void PaintOwnerItem(QPainter* painter, const QRect& rect, int row) {
    const controls::ListState* s = m_model->State();
    if (!s || !controls::ListValid(*s, row) || !m_surface.Fit(viewport()->width(), viewport()->height())) return;
    const controls::ListItem& item = s->items[static_cast<size_t>(row)];
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = static_cast<UINT>(::GetWindowLongPtrW(m_hwnd, GWLP_ID));
    dis.itemID = static_cast<UINT>(row);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (item.selected ? ODS_SELECTED : 0) | (::GetFocus() == m_hwnd && row == s->caret ? ODS_FOCUS : 0) |
                    (item.enabled && ::IsWindowEnabled(m_hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = m_hwnd;
    dis.hDC = m_surface.Dc();
    const QPoint origin = viewport()->pos();
    dis.rcItem = RECT{rect.left() + origin.x(), rect.top() + origin.y(), rect.left() + origin.x() + rect.width(),
                      rect.top() + origin.y() + rect.height()};
    dis.itemData = item.data;
    {
      GuiHandlerScope scope;
      if (HWND owner = ::GetParent(m_hwnd)) ::SendMessageW(owner, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
    // The drawing layer leaves the alpha byte 0; Qt's RGB32 wants it 0xFF.
    QImage part = m_surface.Image().copy(rect.translated(origin));
    for (int y = 0; y < part.height(); ++y) {
      auto* line = reinterpret_cast<uint32_t*>(part.scanLine(y));
      for (int x = 0; x < part.width(); ++x) line[x] |= 0xFF000000u;
    }
    painter->drawImage(rect.topLeft(), part);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    // Rows added since the last layout are shown at once, as Windows shows them.
    executeDelayedItemsLayout();
    PaintControlColors(viewport(), m_hwnd, WM_CTLCOLORLISTBOX);
    QListView::paintEvent(e);
  }

 private:
  void ShowAll() {
    const controls::ListKind kind = controls::ListBoxKind(m_hwnd);
    const LONG_PTR style = ::GetWindowLongPtrW(m_hwnd, GWL_STYLE);
    if (kind.OwnerDraw() && !m_owner) {
      m_owner = new ListWidgetsOwnerDelegate(this, m_model);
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
    // The scroll bar's range comes with the rows' layout, which Qt delays.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(s->top);
    viewport()->update();
  }

  HWND m_hwnd;
  ListItemsModel* m_model = nullptr;
  ListWidgetsOwnerDelegate* m_owner = nullptr;
  ListWidgetsSurface m_surface;
  bool m_applying = false;
};

ListWidgetsOwnerDelegate::ListWidgetsOwnerDelegate(ListWidgetsView* view, ListItemsModel* model)
    : QStyledItemDelegate(view), m_view(view), m_model(model) {}

void ListWidgetsOwnerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  m_view->PaintOwnerItem(painter, option.rect, index.row());
}

}  // namespace

int ListBoxViewVariant(HWND hwnd) { return controls::ListBoxOf(hwnd) ? 0 : -1; }

ControlView* MakeListBoxView(HWND hwnd, QWidget* parent, int) { return new ListWidgetsView(hwnd, parent); }

}  // namespace plat::ui::qt
