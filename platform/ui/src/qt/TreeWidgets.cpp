// The view of a tree view: Qt's tree view over a model of ours that reads
// the control's items (controls/TreeControl.h) by their handles, so a tree
// of 100,000 folders costs the rows it shows: texts and images given as
// callbacks are asked of the parent as rows paint. The model hears every
// change as the control makes it (TreeObserver). The control takes the
// clicks, keys and wheel itself and lays its rows out as Qt does (the
// indentation per level, one height for every row, the row at the top), so
// its hit tests name what the view shows. Rows paint through the control's
// custom draw: the parent's colours at item pre-paint, and its drawing over
// the row at post-paint through a surface of the drawing layer.
#include <QAbstractItemModel>
#include <QApplication>
#include <QHash>
#include <QFontMetrics>
#include <QIcon>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <vector>

#include "controls/TreeControl.h"
#include "qt/ControlWidgets.h"
#include "qt/GuiQt.h"
#include "qt/OwnerDrawSurface.h"
#include "qt/TreeWidgetsTesting.h"

namespace plat::ui::qt {

namespace {

using controls::TreeItem;
using controls::TreeState;

QColor TreeWidgetsColor(COLORREF c) {
  const auto v = static_cast<uint32_t>(c);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

class TreeWidgetsModel final : public QAbstractItemModel, public controls::TreeObserver {
 public:
  TreeWidgetsModel(HWND hwnd, std::shared_ptr<TreeState> state, QObject* parent)
      : QAbstractItemModel(parent), m_hwnd(hwnd), m_state(std::move(state)) {
    m_state->observer = this;
  }
  ~TreeWidgetsModel() override {
    if (m_state->observer == this) m_state->observer = nullptr;
  }
  TreeItem* ItemOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TreeItem*>(index.internalPointer()) : &m_state->root;
  }
  QModelIndex IndexOf(TreeItem* item) const {
    return !item || item == &m_state->root || !item->parent ? QModelIndex() : createIndex(item->row, 0, item);
  }
  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    TreeItem* above = ItemOf(parent);
    above->rowsSeen = true;
    if (column != 0 || row < 0 || row >= static_cast<int>(above->children.size())) return {};
    return createIndex(row, 0, above->children[static_cast<size_t>(row)]);
  }
  QModelIndex parent(const QModelIndex& index) const override {
    return index.isValid() ? IndexOf(ItemOf(index)->parent) : QModelIndex();
  }
  int rowCount(const QModelIndex& parent) const override {
    if (parent.column() > 0) return 0;
    TreeItem* item = ItemOf(parent);
    item->rowsSeen = true;
    return static_cast<int>(item->children.size());
  }
  int columnCount(const QModelIndex&) const override { return 1; }
  bool hasChildren(const QModelIndex& parent) const override {
    TreeItem* item = ItemOf(parent);
    return !item->children.empty() || (item != &m_state->root && item->childCount != 0);
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    TreeItem* item = ItemOf(index);
    switch (role) {
      case Qt::DisplayRole: return ControlString(controls::TreeShownText(m_hwnd, *m_state, item));
      case Qt::SizeHintRole: return QSize(1, controls::TreeRowHeight(m_hwnd, *m_state));
      case kControlItemStateRole: {
        // A check box's state image 2 is its check.
        const bool checked = ((item->state & TVIS_STATEIMAGEMASK) >> 12) == 2 &&
                             (::GetWindowLongPtrW(m_hwnd, GWL_STYLE) & TVS_CHECKBOXES);
        const bool selected = (item->state & TVIS_SELECTED) != 0;
        return QString::fromLatin1(selected && checked ? "selected,checked" : selected ? "selected" : checked ? "checked" : "");
      }
      default: return {};
    }
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
  }

  // The view follows the control (TreeWidgetsView).
  std::function<void(TreeItem*, bool)> expanded;
  std::function<void(TreeItem*)> changed;
  std::function<void()> scrolled;
  std::function<void()> relayout;

  // Rows under a parent whose rows the view never asked for are no news
  // to it; it counts them when it first asks.
  void Inserting(TreeItem* parent, int row) override {
    m_told.push_back(parent == &m_state->root || parent->rowsSeen);
    if (m_told.back()) beginInsertRows(IndexOf(parent), row, row);
  }
  void Inserted() override {
    if (Told()) endInsertRows();
  }
  void Removing(TreeItem* parent, int row) override {
    m_told.push_back(parent == &m_state->root || parent->rowsSeen);
    if (m_told.back()) beginRemoveRows(IndexOf(parent), row, row);
  }
  void Removed() override {
    if (Told()) endRemoveRows();
  }
  void Sorting() override {
    emit layoutAboutToBeChanged();
    m_sorting = persistentIndexList();
  }
  void Sorted() override {
    QModelIndexList now;
    for (const QModelIndex& index : m_sorting) now.push_back(IndexOf(ItemOf(index)));
    changePersistentIndexList(m_sorting, now);
    m_sorting.clear();
    emit layoutChanged();
  }
  void Changed(TreeItem* item) override {
    if (changed) changed(item);
  }
  void Expanded(TreeItem* item, bool open) override {
    if (expanded) expanded(item, open);
  }
  void Scrolled() override {
    if (scrolled) scrolled();
  }
  void Relayout() override {
    if (relayout) relayout();
  }

 private:
  // Whether the view heard the change's beginning.
  bool Told() {
    if (m_told.empty()) return false;
    const bool told = m_told.back();
    m_told.pop_back();
    return told;
  }
  HWND m_hwnd;
  std::shared_ptr<TreeState> m_state;
  QModelIndexList m_sorting;
  std::vector<bool> m_told;
};

class TreeWidgetsView;

class TreeWidgetsDelegate final : public QStyledItemDelegate {
 public:
  TreeWidgetsDelegate(TreeWidgetsView* view);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TreeWidgetsView* m_view;
};

class TreeWidgetsView final : public QTreeView, public ControlView {
 public:
  TreeWidgetsView(HWND hwnd, QWidget* parent)
      : QTreeView(parent), m_hwnd(hwnd), m_state(controls::TreeOf(hwnd)) {
    m_model = new TreeWidgetsModel(hwnd, m_state, this);
    m_model->expanded = [this](TreeItem* item, bool open) { ShowExpanded(item, open); };
    m_model->changed = [this](TreeItem* item) {
      const QModelIndex index = m_model->IndexOf(item);
      if (index.isValid()) viewport()->update(visualRect(index));
    };
    m_model->scrolled = [this] { ShowTop(); };
    // After a sort Qt puts its layout off and leaves the viewport clean: the
    // next paint the control asks for must show the new order.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { viewport()->update(); });
    m_model->relayout = [this] { ShowAll(); };
    setModel(m_model);
    setItemDelegate(new TreeWidgetsDelegate(this));
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::NoContextMenu);
    setExpandsOnDoubleClick(false);
    setItemsExpandable(false);
    setAnimated(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) {
      if (m_applying) return;
      GuiHandlerScope scope;
      const QModelIndex top = indexAt(QPoint(1, 1));
      if (top.isValid()) controls::TreeViewScrolled(m_hwnd, m_model->ItemOf(top));
    });
    ShowAll();
  }
  QWidget* Widget() override { return this; }
  void Refresh(controls::ControlChange, int) override { ShowAll(); }

  HWND Window() const { return m_hwnd; }
  TreeState& State() const { return *m_state; }
  TreeWidgetsModel* Model() const { return m_model; }
  OwnerDrawSurface& Surface() { return m_surface; }
  // What the parent answered at the paint's start (CDRF_NOTIFYITEMDRAW:
  // ask for each item).
  LRESULT PaintAnswer() const { return m_paintAnswer; }
  // An image list's picture as Qt's, made once per list and index.
  QIcon IconOf(HIMAGELIST list, int image) {
    if (!list || image < 0) return {};
    const quint64 key = (static_cast<quint64>(reinterpret_cast<uintptr_t>(list)) << 16) ^ static_cast<quint64>(image);
    auto it = m_icons.find(key);
    if (it == m_icons.end()) it = m_icons.insert(key, ControlIconOf(list, image));
    return it.value();
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    // Rows ask the parent for callbacks and custom draw as they paint.
    GuiHandlerScope scope;
    const COLORREF back = m_state->bkColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : m_state->bkColor;
    {
      QPainter painter(viewport());
      painter.fillRect(viewport()->rect(), TreeWidgetsColor(back));
    }
    const RECT all{0, 0, viewport()->width(), viewport()->height()};
    m_paintAnswer = controls::TreeCustomDraw(m_hwnd, CDDS_PREPAINT, nullptr, all, nullptr, nullptr);
    QTreeView::paintEvent(e);
    if (!(m_paintAnswer & CDRF_NOTIFYPOSTPAINT)) return;
    // The parent draws over the whole painted tree: the rows go into the
    // surface again, the parent draws there, and the surface is shown.
    const QRect whole = viewport()->rect();
    if (!m_surface.Fit(whole.width(), whole.height())) {
      controls::TreeCustomDraw(m_hwnd, CDDS_POSTPAINT, nullptr, all, nullptr, nullptr);
      return;
    }
    QPainter painter(viewport());
    m_surface.DrawOver(
        &painter, whole,
        [&](QPainter* under) {
          under->fillRect(whole, TreeWidgetsColor(back));
          drawTree(under, QRegion(whole));
        },
        [&](HDC dc) { controls::TreeCustomDraw(m_hwnd, CDDS_POSTPAINT, dc, all, nullptr, nullptr); });
  }
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override {
    TreeItem* item = m_model->ItemOf(index);
    if (::GetWindowLongPtrW(m_hwnd, GWL_STYLE) & TVS_HASLINES) DrawLines(painter, rect, item);
    if (!controls::TreeShowsButton(m_hwnd, *m_state, item)) return;
    // The button is the style's branch arrow, in the item's own slot of the
    // indentation (where the control's hit test finds it), pointing right
    // while the item is closed and down while it is open, in the tree's
    // text colour: a dark tree keeps it visible.
    QStyleOption arrow;
    arrow.initFrom(this);
    const int level = controls::TreeLevelWidth(m_hwnd, *m_state);
    arrow.rect = QRect(rect.right() + 1 - level, rect.top(), level, rect.height());
    arrow.state = QStyle::State_Enabled | QStyle::State_Item | QStyle::State_Children;
    if (item->state & TVIS_EXPANDED) arrow.state |= QStyle::State_Open;
    const QColor ink = TreeWidgetsColor(m_state->textColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : m_state->textColor);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
      arrow.palette.setColor(role, ink);
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &arrow, painter, this);
  }

 private:
  // TVS_HASLINES: dotted lines from each item to its siblings, through the
  // levels of the items above it that have siblings below.
  void DrawLines(QPainter* painter, const QRect& rect, TreeItem* item) const {
    const int root = (::GetWindowLongPtrW(m_hwnd, GWL_STYLE) & TVS_LINESATROOT) ? 1 : 0;
    const int own = item->depth + root - 1;
    if (own < 0) return;
    const int indent = controls::TreeLevelWidth(m_hwnd, *m_state);
    const auto centre = [&](int slot) { return rect.left() + slot * indent + indent / 2; };
    const int mid = rect.top() + rect.height() / 2;
    painter->save();
    painter->setPen(QPen(TreeWidgetsColor(GetSysColor(COLOR_GRAYTEXT)), 1, Qt::DotLine));
    const bool first = item->depth == 0 && item->row == 0;
    const bool more = controls::TreeNextSibling(item) != nullptr;
    painter->drawLine(centre(own), first ? mid : rect.top(), centre(own), more ? rect.bottom() : mid);
    painter->drawLine(centre(own), mid, rect.left() + (own + 1) * indent - 1, mid);
    for (TreeItem* above = item->parent; above && above->parent; above = above->parent) {
      const int slot = above->depth + root - 1;
      if (slot >= 0 && controls::TreeNextSibling(above)) painter->drawLine(centre(slot), rect.top(), centre(slot), rect.bottom());
    }
    painter->restore();
  }
  void ShowExpanded(TreeItem* item, bool open) {
    const QModelIndex index = m_model->IndexOf(item);
    if (!index.isValid()) return;
    m_applying = true;
    setExpanded(index, open);
    m_applying = false;
    // Qt only notes the expansion while a layout of its own is pending (after
    // a sort): the rows shown changed, so the next paint must draw them.
    viewport()->update();
  }
  void ShowAll() {
    m_applying = true;
    const LONG_PTR style = ::GetWindowLongPtrW(m_hwnd, GWL_STYLE);
    setIndentation(controls::TreeLevelWidth(m_hwnd, *m_state));
    setRootIsDecorated((style & TVS_LINESATROOT) != 0);
    setVerticalScrollBarPolicy((style & TVS_NOSCROLL) ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    const QFont font = ControlFontOf(m_state->font);
    if (font != this->font()) setFont(font);
    m_icons.clear();
    // One height for all rows: the model's size hint changed with it.
    doItemsLayout();
    m_applying = false;
    ShowTop();
  }
  void ShowTop() {
    m_applying = true;
    TreeItem* top = m_state->top;
    if (top && controls::TreeIsShown(top)) scrollTo(m_model->IndexOf(top), QAbstractItemView::PositionAtTop);
    else verticalScrollBar()->setValue(0);
    viewport()->update();
    m_applying = false;
  }

  HWND m_hwnd;
  std::shared_ptr<TreeState> m_state;
  TreeWidgetsModel* m_model = nullptr;
  OwnerDrawSurface m_surface;
  QHash<quint64, QIcon> m_icons;
  LRESULT m_paintAnswer = CDRF_DODEFAULT;
  bool m_applying = false;
};

TreeWidgetsDelegate::TreeWidgetsDelegate(TreeWidgetsView* view) : QStyledItemDelegate(view), m_view(view) {}

QSize TreeWidgetsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), controls::TreeRowHeight(m_view->Window(), m_view->State()));
}

namespace {

QRect TreeWidgetsRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The row as the control draws it by default, in the colours given.
void TreeWidgetsPaintRow(TreeWidgetsView* view, QPainter* painter, TreeItem* item, const controls::TreeRowParts& parts,
                         const NMTVCUSTOMDRAW& colours) {
  HWND hwnd = view->Window();
  TreeState& s = view->State();
  const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  if (const int stateImage = controls::TreeStateImage(*item); stateImage > 0) {
    const QRect box = TreeWidgetsRect(parts.stateImage);
    if (s.stateImages) {
      view->IconOf(s.stateImages, stateImage).paint(painter, box);
    } else if (style & TVS_CHECKBOXES) {
      QStyleOptionButton check;
      check.rect = QRect(box.left() + 1, box.top() + (box.height() - 13) / 2, 13, 13);
      check.state = QStyle::State_Enabled | (stateImage == 2 ? QStyle::State_On : QStyle::State_Off);
      QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, view);
    }
  }
  if (s.normalImages) {
    const int image = controls::TreeShownImage(hwnd, s, item);
    const QRect box = TreeWidgetsRect(parts.image);
    view->IconOf(s.normalImages, image).paint(painter, QRect(box.left(), box.top(), box.width() - 3, box.height()));
  }
  QRect label = TreeWidgetsRect(parts.label);
  const QString text = ControlString(controls::TreeShownText(hwnd, s, item));
  QFont font = item->lookFont ? ControlFontOf(item->lookFont) : view->font();
  if (item->state & TVIS_BOLD) font.setBold(true);
  const bool selected = (item->state & (TVIS_SELECTED | TVIS_DROPHILITED)) != 0 &&
                        ((style & TVS_SHOWSELALWAYS) || ::GetFocus() == hwnd || (item->state & TVIS_DROPHILITED));
  // The view's background lies under every row already: a label in that
  // colour needs no fill.
  const COLORREF back = s.bkColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s.bkColor;
  const bool filled = selected || (colours.clrTextBk != CLR_DEFAULT && colours.clrTextBk != back);
  if (style & TVS_FULLROWSELECT) {
    label.setRight(parts.row.right);
  } else if (filled) {
    // The label as wide as the font draws the text. Measuring shapes the
    // text once more, so only a label that is filled is measured: a left-
    // aligned line draws the same in any rectangle wider than itself.
    label.setWidth(QFontMetrics(font).horizontalAdvance(text) + 6);
  } else {
    label.setRight(std::max(label.right(), parts.row.right));
  }
  if (filled) painter->fillRect(label, TreeWidgetsColor(colours.clrTextBk));
  // TVS_TRACKSELECT: the item under the pointer underlined in the hot colour.
  const bool hot = item == s.hot && (style & TVS_TRACKSELECT) && !selected;
  font.setUnderline(hot);
  painter->setFont(font);
  painter->setPen(TreeWidgetsColor(hot ? GetSysColor(COLOR_HOTLIGHT) : colours.clrText));
  painter->drawText(label.adjusted(3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
  if (item == s.insertMark) {
    const int y = s.insertAfter ? parts.row.bottom - 1 : parts.row.top;
    painter->fillRect(QRect(label.left(), y - 1, parts.row.right - label.left(), 2), TreeWidgetsColor(s.insertMarkColor));
  }
}

}  // namespace

void TreeWidgetsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  TreeItem* item = m_view->Model()->ItemOf(index);
  HWND hwnd = m_view->Window();
  TreeState& s = m_view->State();
  const controls::TreeRowParts parts = controls::TreeRowLayout(hwnd, s, item, option.rect.top(), false);
  const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  const bool focused = ::GetFocus() == hwnd;
  const bool highlighted = ((item->state & TVIS_SELECTED) && (focused || (style & TVS_SHOWSELALWAYS))) ||
                           (item->state & TVIS_DROPHILITED);
  NMTVCUSTOMDRAW colours{};
  // An item's own colours (the toolkit trees') come before the tree's.
  const COLORREF text = item->lookText != CLR_DEFAULT ? item->lookText : s.textColor;
  colours.clrText = highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : text;
  colours.clrTextBk = highlighted ? GetSysColor(COLOR_HIGHLIGHT) : item->lookBack;
  LRESULT answer = CDRF_DODEFAULT;
  if (m_view->PaintAnswer() & CDRF_NOTIFYITEMDRAW) {
    const COLORREF defaultBack = colours.clrTextBk;
    if (colours.clrTextBk == CLR_DEFAULT)
      colours.clrTextBk = s.bkColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s.bkColor;
    const COLORREF given = colours.clrTextBk;
    answer = controls::TreeCustomDraw(hwnd, CDDS_ITEMPREPAINT, nullptr, parts.row, item, &colours);
    // The window's own background is no colour to paint over again.
    if (defaultBack == CLR_DEFAULT && colours.clrTextBk == given) colours.clrTextBk = CLR_DEFAULT;
    if (answer & CDRF_SKIPDEFAULT) return;
  }
  if (!(answer & CDRF_NOTIFYPOSTPAINT)) {
    TreeWidgetsPaintRow(m_view, painter, item, parts, colours);
    return;
  }
  const QRect row = TreeWidgetsRect(parts.row);
  if (!m_view->Surface().Fit(m_view->viewport()->width(), m_view->viewport()->height())) return;
  const COLORREF back = s.bkColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s.bkColor;
  m_view->Surface().DrawOver(
      painter, row,
      [&](QPainter* under) {
        under->fillRect(row, TreeWidgetsColor(back));
        TreeWidgetsPaintRow(m_view, under, item, parts, colours);
      },
      [&](HDC dc) { controls::TreeCustomDraw(hwnd, CDDS_ITEMPOSTPAINT, dc, parts.row, item, nullptr); });
}

}  // namespace

int TreeViewVariant(HWND hwnd) { return controls::TreeOf(hwnd) ? 0 : -1; }

ControlView* MakeTreeView(HWND hwnd, QWidget* parent, int) { return new TreeWidgetsView(hwnd, parent); }

}  // namespace plat::ui::qt

namespace plat::ui {

std::vector<std::u16string> TreeRowsShownForTesting(HWND hwnd) {
  std::vector<std::u16string> rows;
  auto* view = dynamic_cast<QTreeView*>(qt::ControlWidgetOf(hwnd));
  if (!view || !view->model()) return rows;
  for (QModelIndex at = view->model()->index(0, 0); at.isValid(); at = view->indexBelow(at))
    rows.push_back(qt::ControlUtf16(at.data(Qt::DisplayRole).toString()));
  return rows;
}

int TreeTopRowForTesting(HWND hwnd) {
  auto* view = dynamic_cast<QTreeView*>(qt::ControlWidgetOf(hwnd));
  if (!view) return -1;
  int row = 0;
  const QModelIndex top = view->indexAt(QPoint(1, 1));
  for (QModelIndex at = view->model()->index(0, 0); at.isValid() && at != top; at = view->indexBelow(at)) ++row;
  return top.isValid() ? row : -1;
}

}  // namespace plat::ui
