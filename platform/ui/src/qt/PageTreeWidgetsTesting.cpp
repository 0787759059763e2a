// Test hook of the property sheet's tree of pages (PageTreeWidgetsTesting.h).
#include <QTreeWidget>

#include <vector>

#include "qt/ControlWidgets.h"
#include "qt/PageTreeWidgets.h"
#include "qt/PageTreeWidgetsTesting.h"

namespace plat::ui {

// Takes a snapshot of a property sheet's page tree: depth, text and screen rectangle per item, in
// the order PageTreeWidgetOf lists them; a window without a tree gives exists false and current
// -1.
PageTreeWidgetForTesting PageTreeWidgetOfWindowForTesting(HWND hwnd) {
  PageTreeWidgetForTesting shown;
  std::vector<QTreeWidgetItem*> items;
  QTreeWidget* tree = qt::PageTreeWidgetOf(hwnd, &items);
  if (!tree) return shown;
  shown.exists = true;
  for (size_t i = 0; i < items.size(); ++i) {
    PageTreeRowForTesting row;
    // A top node has no parent, so depth stays 0; a grandchild counts 2.
    for (QTreeWidgetItem* up = items[i]->parent(); up; up = up->parent()) ++row.depth;
    row.text = qt::ControlUtf16(items[i]->text(0));
    const QRect r = tree->visualItemRect(items[i]);
    const QPoint at = tree->viewport()->mapToGlobal(r.topLeft());
    row.rect = RECT{at.x(), at.y(), at.x() + r.width(), at.y() + r.height()};
    shown.rows.push_back(row);
    if (items[i] == tree->currentItem()) shown.current = static_cast<int>(i);
  }
  return shown;
}

}  // namespace plat::ui
