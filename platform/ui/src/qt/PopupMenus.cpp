// Our menus as the toolkit's: a QMenu filled from a menu's items as it
// shows (a pop-up within it is filled after its owner's WM_INITMENUPOPUP),
// its actions carrying the commands. An item's text goes to the action as
// it stands: the toolkit reads "&" as the mnemonic, as Windows does, and
// shows what follows a tab as the shortcut; no action gets a key sequence,
// so the toolkit's shortcut machinery never fires a command.
#include <QAction>
#include <QFont>
#include <QMenu>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "menus/MenuTable.h"
#include "qt/GuiQt.h"
#include "ui/Menus.h"

namespace plat::ui::qt {
namespace {

using detail::MenuItemView;

QString PopupMenusText(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// What a pop-up needs to tell its owner.
struct PopupMenusOwner {
  HWND owner = nullptr;
  bool notify = true;
};

void PopupMenusFill(QMenu* qmenu, HMENU menu, const PopupMenusOwner& owner, int depth);

// WM_MENUSELECT as the pointer or the keys select an item of the pop-up.
void PopupMenusTellSelection(QMenu* qmenu, HMENU menu, const PopupMenusOwner& owner) {
  if (!owner.notify) return;
  QObject::connect(qmenu, &QMenu::hovered, qmenu, [qmenu, menu, owner](QAction* action) {
    GuiHandlerScope scope;
    const qsizetype index = qmenu->actions().indexOf(action);
    std::vector<MenuItemView> now;
    if (index < 0 || !detail::ReadMenuItems(menu, &now) || static_cast<size_t>(index) >= now.size()) return;
    const MenuItemView& item = now[static_cast<size_t>(index)];
    UINT flags = (item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | MF_HILITE;
    if (item.subMenu) flags |= MF_POPUP;
    const UINT which = item.subMenu ? static_cast<UINT>(index) : item.id;
    SendMessageW(owner.owner, WM_MENUSELECT, (static_cast<WPARAM>(flags & 0xFFFF) << 16) | (which & 0xFFFF),
                 reinterpret_cast<LPARAM>(menu));
  });
}

void PopupMenusAddPopup(QMenu* qmenu, const MenuItemView& item, int index, const PopupMenusOwner& owner, int depth) {
  auto* sub = new QMenu(PopupMenusText(item.text), qmenu);
  QAction* action = qmenu->addMenu(sub);
  action->setEnabled(!(item.state & (MF_GRAYED | MF_DISABLED)));
  const HMENU subMenu = item.subMenu;
  if (owner.notify)
    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, subMenu, index, owner, depth] {
      GuiHandlerScope scope;
      SendMessageW(owner.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(subMenu), static_cast<LPARAM>(index));
      PopupMenusFill(sub, subMenu, owner, depth + 1);
    });
  PopupMenusFill(sub, subMenu, owner, depth + 1);
  action->setData(QVariant::fromValue(static_cast<qulonglong>(index)));
  PopupMenusTellSelection(sub, subMenu, owner);
}

void PopupMenusAddItem(QMenu* qmenu, const MenuItemView& item) {
  QAction* action = qmenu->addAction(PopupMenusText(item.text));
  action->setData(QVariant::fromValue(static_cast<qulonglong>(item.id)));
  action->setEnabled(!(item.state & (MF_GRAYED | MF_DISABLED)));
  if (item.state & MF_CHECKED) {
    action->setCheckable(true);
    action->setChecked(true);
  }
  if (item.state & MF_DEFAULT) {
    QFont bold = action->font();
    bold.setBold(true);
    action->setFont(bold);
  }
}

void PopupMenusFill(QMenu* qmenu, HMENU menu, const PopupMenusOwner& owner, int depth) {
  // Filling again (a pop-up's update handlers ran) replaces what it held.
  for (QAction* old : qmenu->actions()) {
    qmenu->removeAction(old);
    if (old->parent() == qmenu) old->deleteLater();
  }
  std::vector<MenuItemView> items;
  if (depth > 32 || !detail::ReadMenuItems(menu, &items)) return;
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItemView& item = items[i];
    if (item.type & MFT_SEPARATOR)
      qmenu->addSeparator();
    else if (item.subMenu)
      PopupMenusAddPopup(qmenu, item, static_cast<int>(i), owner, depth);
    else
      PopupMenusAddItem(qmenu, item);
  }
}

QWidget* PopupMenusParent(HWND owner) {
  ScreenWindows* windows = GuiScreenWindows();
  return windows ? windows->WidgetOf(owner) : nullptr;
}

}  // namespace

UINT RunToolkitPopupMenu(HMENU menu, UINT flags, POINT topLeft, HWND owner) {
  if (UINT answer = 0; PopupMenuTestAnswer(menu, &answer)) return answer;
  const PopupMenusOwner told{owner, !(flags & TPM_NONOTIFY)};
  auto qmenu = std::make_unique<QMenu>(PopupMenusParent(owner));
  PopupMenusFill(qmenu.get(), menu, told, 0);
  PopupMenusTellSelection(qmenu.get(), menu, told);
  // The menu's loop runs our queue, and no widget goes while it runs.
  GuiHandlerScope scope;
  QAction* chosen = qmenu->exec(QPoint(topLeft.x, topLeft.y));
  if (!chosen || chosen->menu()) return 0;
  return static_cast<UINT>(chosen->data().toULongLong());
}

SIZE ToolkitPopupMenuSize(HMENU menu) {
  QMenu qmenu;
  FillToolkitMenu(&qmenu, menu);
  const QSize size = qmenu.sizeHint();
  return SIZE{size.width(), size.height()};
}

void FillToolkitMenu(QMenu* qmenu, HMENU menu) { PopupMenusFill(qmenu, menu, PopupMenusOwner{nullptr, false}, 0); }

}  // namespace plat::ui::qt
