// The toolkit's property sheet's tree of pages on the screen: Qt's tree
// widget of the window's nodes, every node open. A click chooses through
// the window, which may keep the node chosen before; the tree always shows
// the window's chosen node.
#include <QTreeWidget>

#include <vector>

#include "qt/ControlWidgets.h"
#include "qt/GuiQt.h"
#include "qt/PageTreeWidgets.h"

namespace plat::ui::qt {

namespace {

class PageTreeWidgetsTree final : public QTreeWidget, public ControlView {
 public:
  PageTreeWidgetsTree(HWND hwnd, QWidget* parent) : QTreeWidget(parent), m_hwnd(hwnd) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
      if (m_refreshing || !item) return;
      {
        GuiHandlerScope scope;
        controls::PageTreeUserSelect(m_hwnd, item->data(0, Qt::UserRole).toInt());
      }
      Refresh(controls::ControlChange::Selection, -1);
    });
  }
  QWidget* Widget() override { return this; }
  void Refresh(controls::ControlChange change, int) override {
    controls::PageTreeView view;
    if (!controls::GetPageTreeView(m_hwnd, &view)) return;
    m_refreshing = true;
    if (change != controls::ControlChange::Selection || m_items.size() != view.nodes.size()) Rebuild(view);
    QTreeWidgetItem* current =
        view.current >= 0 && view.current < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(view.current)]
                                                                              : nullptr;
    setCurrentItem(current);
    if (!current) clearSelection();
    m_refreshing = false;
  }
  // The rows in the window's order of nodes.
  const std::vector<QTreeWidgetItem*>& Items() const { return m_items; }

 private:
  void Rebuild(const controls::PageTreeView& view) {
    clear();
    m_items.clear();
    for (size_t i = 0; i < view.nodes.size(); ++i) {
      const controls::PageTreeNode& node = view.nodes[i];
      QTreeWidgetItem* above =
          node.parent >= 0 && static_cast<size_t>(node.parent) < i ? m_items[static_cast<size_t>(node.parent)] : nullptr;
      auto* item = above ? new QTreeWidgetItem(above) : new QTreeWidgetItem(this);
      item->setText(0, ControlString(node.text));
      item->setData(0, Qt::UserRole, static_cast<int>(i));
      m_items.push_back(item);
    }
    expandAll();
  }
  HWND m_hwnd;
  std::vector<QTreeWidgetItem*> m_items;
  bool m_refreshing = false;
};

}  // namespace

int PageTreeViewVariant(HWND) { return 0; }

ControlView* MakePageTreeView(HWND hwnd, QWidget* parent, int) { return new PageTreeWidgetsTree(hwnd, parent); }

QTreeWidget* PageTreeWidgetOf(HWND hwnd, std::vector<QTreeWidgetItem*>* items) {
  auto* tree = dynamic_cast<PageTreeWidgetsTree*>(ControlWidgetOf(hwnd));
  if (tree && items) *items = tree->Items();
  return tree;
}

}  // namespace plat::ui::qt
