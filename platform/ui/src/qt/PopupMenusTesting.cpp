// Test hooks of the toolkit's menus: the entries a menu of ours shows, and
// keys typed and pointer clicks made into the pop-up open now.
#include "ui/PopupMenusTesting.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "qt/GuiQt.h"
#include "qt/GuiTesting.h"

namespace plat::ui::qt {
namespace {

MenuEntryForTesting PopupMenusTestingEntry(QAction* action) {
  MenuEntryForTesting entry;
  entry.separator = action->isSeparator();
  const QString shown = action->text();
  const qsizetype tab = shown.indexOf(QLatin1Char('\t'));
  entry.text = (tab < 0 ? shown : shown.left(tab)).toStdU16String();
  if (tab >= 0) entry.shortcut = shown.mid(tab + 1).toStdU16String();
  entry.toolkitShortcut = !action->shortcut().isEmpty() || !action->shortcuts().isEmpty();
  entry.enabled = action->isEnabled();
  entry.checkable = action->isCheckable();
  entry.checked = action->isChecked();
  entry.isDefault = action->font().bold();
  if (QMenu* sub = action->menu())
    for (QAction* a : sub->actions()) entry.popup.push_back(PopupMenusTestingEntry(a));
  return entry;
}

std::vector<MenuEntryForTesting> PopupMenusTestingEntries(QMenu* qmenu) {
  std::vector<MenuEntryForTesting> entries;
  for (QAction* a : qmenu->actions()) entries.push_back(PopupMenusTestingEntry(a));
  return entries;
}

// Whether the open pop-up is about to open one of its own (a key chose an
// item that opens a pop-up, which the toolkit shows as it handles its
// events): the next key is for that one.
// The pop-up the open one is about to open (a key chose an item that opens
// a pop-up, which the toolkit shows as it handles its events), or null.
QMenu* PopupMenusTestingOpening(QWidget* open) {
  auto* menu = qobject_cast<QMenu*>(open);
  QAction* active = menu ? menu->activeAction() : nullptr;
  if (!active || !active->isEnabled() || !active->menu() || active->menu()->isVisible()) return nullptr;
  return active->menu();
}

// Waits for an open pop-up through the toolkit's queue (a round per step;
// a bound on the rounds keeps a menu that never opens from holding the
// test forever), and for a pop-up about to open until it shows.
void PopupMenusTestingTypeKeys(std::vector<int> keys, std::vector<MenuEntryForTesting>* shown, int roundsLeft) {
  QWidget* open = QApplication::activePopupWidget();
  if (!open && roundsLeft > 0) {
    PostToolkitCallForTesting(
        [keys = std::move(keys), shown, roundsLeft] { PopupMenusTestingTypeKeys(keys, shown, roundsLeft - 1); });
    return;
  }
  if (QMenu* coming = open ? PopupMenusTestingOpening(open) : nullptr) {
    QObject::connect(
        coming, &QMenu::aboutToShow, coming,
        [keys = std::move(keys), shown] {
          // Shown once the toolkit is done with the show that told this.
          PostToolkitCallForTesting([keys, shown] { PopupMenusTestingTypeKeys(keys, shown, 0); });
        },
        Qt::SingleShotConnection);
    return;
  }
  if (!open) return;
  if (shown) {
    if (auto* menu = qobject_cast<QMenu*>(open)) *shown = PopupMenusTestingEntries(menu);
  }
  if (keys.empty()) return;
  const int key = keys.front();
  keys.erase(keys.begin());
  QPointer<QWidget> target = open;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key < 0x80 ? QString(QChar(key)).toLower() : QString());
  QApplication::sendEvent(target, &press);
  if (target) {
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
  }
  // The rest go to whichever pop-up is open once this key is handled.
  if (!keys.empty())
    PostToolkitCallForTesting([keys = std::move(keys)] { PopupMenusTestingTypeKeys(keys, nullptr, 10000); });
}

// The open pop-up's entry with the text (what it shows after a tab, its
// key, left out, as in its MenuEntryForTesting), the active pop-up's
// first; null when none shows it.
QAction* PopupMenusTestingEntryShown(const std::u16string& text, QMenu** holder) {
  std::vector<QMenu*> open;
  if (auto* active = qobject_cast<QMenu*>(QApplication::activePopupWidget())) open.push_back(active);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) open.push_back(menu);
  for (QMenu* menu : open)
    for (QAction* a : menu->actions())
      if (PopupMenusTestingEntry(a).text == text && !a->isSeparator() && menu->actionGeometry(a).isValid()) {
        *holder = menu;
        return a;
      }
  return nullptr;
}

// A pointer event to the toolkit's window under the point, as the desktop
// sends it (the window's own handling then gives it to the open pop-up).
void PopupMenusTestingPointer(QEvent::Type type, const QPoint& global, Qt::MouseButtons held) {
  QWidget* under = QApplication::widgetAt(global);
  QWindow* window = under ? under->window()->windowHandle() : nullptr;
  if (!window && QApplication::activePopupWidget()) window = QApplication::activePopupWidget()->windowHandle();
  if (!window) return;
  static ulong time = 1000;
  const QPointF local = window->mapFromGlobal(QPointF(global));
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, local, local, QPointF(global), button, held, Qt::NoModifier);
  event.setTimestamp(time += 20);
  QApplication::sendEvent(window, &event);
}

void PopupMenusTestingClick(std::vector<PopupMenuClickForTesting> clicks, int roundsLeft) {
  if (clicks.empty()) return;
  const PopupMenuClickForTesting click = clicks.front();
  QMenu* holder = nullptr;
  QAction* entry = click.entry.empty() ? nullptr : PopupMenusTestingEntryShown(click.entry, &holder);
  if ((!click.entry.empty() && !entry) || !QApplication::activePopupWidget()) {
    if (roundsLeft > 0)
      PostToolkitCallForTesting(
          [clicks = std::move(clicks), roundsLeft] { PopupMenusTestingClick(clicks, roundsLeft - 1); });
    return;
  }
  const QPoint at =
      entry ? holder->mapToGlobal(holder->actionGeometry(entry).center()) : QPoint(click.screen.x, click.screen.y);
  PopupMenusTestingPointer(QEvent::MouseMove, at, Qt::NoButton);
  PopupMenusTestingPointer(QEvent::MouseButtonPress, at, Qt::LeftButton);
  PopupMenusTestingPointer(QEvent::MouseButtonRelease, at, Qt::NoButton);
  clicks.erase(clicks.begin());
  if (!clicks.empty())
    PostToolkitCallForTesting([clicks = std::move(clicks)] { PopupMenusTestingClick(clicks, 10000); });
}

}  // namespace
}  // namespace plat::ui::qt

namespace plat::ui {

namespace {
PopupMenuAnswerForTesting* g_popupMenuAnswer = nullptr;
}  // namespace

PopupMenuAnswerForTesting::PopupMenuAnswerForTesting(UINT command) : m_command(command), m_previous(g_popupMenuAnswer) {
  g_popupMenuAnswer = this;
}
PopupMenuAnswerForTesting::~PopupMenuAnswerForTesting() { g_popupMenuAnswer = m_previous; }
UINT PopupMenuAnswerForTesting::Answer(std::vector<MenuEntryForTesting> shown) {
  m_shown.push_back(std::move(shown));
  return m_command;
}

namespace qt {
bool PopupMenuTestAnswer(HMENU menu, UINT* command) {
  if (!g_popupMenuAnswer) return false;
  *command = g_popupMenuAnswer->Answer(ToolkitMenuEntriesForTesting(menu));
  return true;
}
}  // namespace qt

std::vector<MenuEntryForTesting> ToolkitMenuEntriesForTesting(HMENU menu) {
  QMenu qmenu;
  qt::FillToolkitMenu(&qmenu, menu);
  return qt::PopupMenusTestingEntries(&qmenu);
}

void TypeIntoPopupMenuForTesting(std::vector<int> keys, std::vector<MenuEntryForTesting>* shown) {
  PostToolkitCallForTesting([keys = std::move(keys), shown] { qt::PopupMenusTestingTypeKeys(keys, shown, 10000); });
}

void ClickIntoPopupMenuForTesting(std::vector<PopupMenuClickForTesting> clicks) {
  PostToolkitCallForTesting([clicks = std::move(clicks)] { qt::PopupMenusTestingClick(clicks, 10000); });
}

}  // namespace plat::ui
