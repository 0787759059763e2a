#pragma once
// Test hooks of the toolkit's menus (PopupMenus.cpp): what the toolkit's
// menu built for one of ours shows, and keys typed and pointer clicks made
// into an open pop-up (queued through the toolkit's own queue, as
// PostToolkitCallForTesting queues a call). Tests include no toolkit
// header; the tests of the libraries above that show pop-up menus drive
// them through these too.
#include <string>
#include <vector>

#include "ui/Gui.h"
#include "ui/Menus.h"

namespace plat::ui {

// What the toolkit's menu built for one of ours shows, entry by
// entry (its text without the shortcut, the shortcut text after the tab,
// and whether the toolkit itself holds a shortcut for it, which it never
// should), and keys typed into the pop-up menu open now.
struct MenuEntryForTesting {
  bool separator = false;
  std::u16string text;
  std::u16string shortcut;
  bool toolkitShortcut = false;
  bool enabled = true;
  bool checkable = false;
  bool checked = false;
  bool isDefault = false;
  std::vector<MenuEntryForTesting> popup;
};
// The menu as a pop-up of it would show (its pop-ups' entries too), without
// opening it.
UIQT_API std::vector<MenuEntryForTesting> ToolkitMenuEntriesForTesting(HMENU menu);
// Queues a call that, once a pop-up menu of the toolkit is open (it waits
// for one, through the toolkit's queue), notes what it shows in *shown and
// types the keys (Qt::Key values) into it, each into the pop-up open at
// that moment (an opened pop-up takes the keys after the one that opened it).
UIQT_API void TypeIntoPopupMenuForTesting(std::vector<int> keys, std::vector<MenuEntryForTesting>* shown);
// One click of the pointer's first button into the pop-up menus open at
// that moment: on the entry with the text (as MenuEntryForTesting gives
// it: "&" included, no key) of whichever open pop-up holds it, or, with no
// text, at the point of the screen. The pointer moves there first; the
// events go to the toolkit's window under the pointer, as the desktop
// delivers them.
struct PopupMenuClickForTesting {
  std::u16string entry;
  POINT screen{};
};
// Queues the clicks as TypeIntoPopupMenuForTesting queues keys: each once
// a pop-up is open that shows its entry (a clicked entry may open one).
UIQT_API void ClickIntoPopupMenuForTesting(std::vector<PopupMenuClickForTesting> clicks);

// While it lives, a pop-up menu tracked on the GUI thread does not open:
// what it would show is noted and the command given answers it, as the
// user's choice would (0: the menu was dismissed). The previous answer
// comes back at scope end.
class UIQT_API PopupMenuAnswerForTesting {
 public:
  explicit PopupMenuAnswerForTesting(UINT command);
  ~PopupMenuAnswerForTesting();
  PopupMenuAnswerForTesting(const PopupMenuAnswerForTesting&) = delete;
  PopupMenuAnswerForTesting& operator=(const PopupMenuAnswerForTesting&) = delete;
  // Each menu answered so far, as it would have shown.
  const std::vector<std::vector<MenuEntryForTesting>>& Shown() const { return m_shown; }
  // For the toolkit's menus: notes the menu and gives the answer.
  UINT Answer(std::vector<MenuEntryForTesting> shown);

 private:
  UINT m_command;
  std::vector<std::vector<MenuEntryForTesting>> m_shown;
  PopupMenuAnswerForTesting* m_previous;
};

}  // namespace plat::ui
