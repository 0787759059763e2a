#pragma once
// The program on a test's X server driven as a person drives it, through
// xdotool: its shown windows and their places, the keyboard focus given
// and waited for, keys pressed through the menus, message boxes answered,
// the file dialog's name typed. Each xdotool run writes its output beside
// the install's own files.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/Eventually.h"
#include "testsupport/ProgramChild.h"

namespace apptest {

// One run of xdotool on the display: whether it succeeded, and its standard
// output when it did, its standard error when it did not.
struct DesktopTestsRun {
  bool succeeded = false;
  std::string out, err;
};

inline DesktopTestsRun DesktopTestsXdotoolRun(OrvidaInstall& install, const std::string& display,
                                              const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const std::string err = install.dir_.Posix("xdotool-" + std::to_string(++install.runs_) + ".txt");
  testsupport::ProgramChild child(argv, {"DISPLAY=" + display}, err);
  DesktopTestsRun run;
  run.succeeded = child.Wait() == 0;
  if (run.succeeded)
    run.out = StartupTestsFile(err + ".out");
  else
    run.err = StartupTestsFile(err);
  return run;
}

// Its standard output, nothing when it failed.
inline std::optional<std::string> DesktopTestsXdotool(OrvidaInstall& install, const std::string& display,
                                                      const std::vector<std::string>& arguments) {
  DesktopTestsRun run = DesktopTestsXdotoolRun(install, display, arguments);
  if (!run.succeeded) return std::nullopt;
  return std::move(run.out);
}

struct DesktopTestsWindow {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;
};

// The program's shown X windows. xdotool's search ends on an X error when
// a window it looks at goes away meanwhile (a popup, a box closing), which
// says nothing of the windows shown: read as "none shown", a dialog still
// open would count as closed. So a search that ended on an error is asked
// again; one that found nothing ends without one.
inline std::vector<std::string> DesktopTestsShown(OrvidaInstall& install, const std::string& display, int pid) {
  std::vector<std::string> ids;
  testsupport::Eventually([&] {
    const DesktopTestsRun run =
        DesktopTestsXdotoolRun(install, display, {"search", "--onlyvisible", "--pid", std::to_string(pid)});
    ids.clear();
    std::istringstream list(run.out);
    for (std::string id; list >> id;) ids.push_back(id);
    return run.succeeded || run.err.find("X Error") == std::string::npos;
  });
  return ids;
}

inline size_t DesktopTestsShownWindows(OrvidaInstall& install, const std::string& display, int pid) {
  return DesktopTestsShown(install, display, pid).size();
}

// The X window as xdotool places it (right for a window without a frame:
// xdotool counts a window manager's decoration twice in a window's position).
inline DesktopTestsWindow DesktopTestsGeometry(OrvidaInstall& install, const std::string& display,
                                               const std::string& id) {
  std::map<std::string, int> values;
  std::istringstream shell(DesktopTestsXdotool(install, display, {"getwindowgeometry", "--shell", id}).value_or(""));
  for (std::string line; std::getline(shell, line);)
    if (const size_t eq = line.find('='); eq != std::string::npos && line.substr(0, eq) != "WINDOW")
      values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  return DesktopTestsWindow{id, values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

// The program's largest shown X window: its frame, placed as the program's
// window map says; nothing before the map shows the frame.
inline DesktopTestsWindow DesktopTestsFrame(OrvidaInstall& install, const std::string& display, int pid) {
  DesktopTestsWindow frame;
  int area = 0;
  for (const std::string& id : DesktopTestsShown(install, display, pid)) {
    const DesktopTestsWindow shown = DesktopTestsGeometry(install, display, id);
    if (shown.width * shown.height > area) {
      area = shown.width * shown.height;
      frame.id = id;
    }
  }
  const std::optional<testsupport::MappedWindow> mapped = install.MappedWindowOf("XTPMainFrame");
  if (!mapped) return {};
  frame.x = mapped->x;
  frame.y = mapped->y;
  frame.width = mapped->width;
  frame.height = mapped->height;
  return frame;
}

// Chooses a menu's item by keys as a person does: the focus on the frame
// (sent by xdotool, not left to the window manager), the menu's key, then, once the menu is
// open as a window of its own, the item's access key. False when a step failed.
inline bool DesktopTestsChooseByKeys(OrvidaInstall& install, const std::string& display, int pid,
                                     const std::string& frameId, const std::string& menuKey,
                                     const std::string& itemKey) {
  return DesktopTestsXdotool(install, display, {"windowfocus", "--sync", frameId}) &&
         DesktopTestsXdotool(install, display, {"key", menuKey}) &&
         testsupport::Eventually([&] { return DesktopTestsShownWindows(install, display, pid) >= 2; }) &&
         DesktopTestsXdotool(install, display, {"key", itemKey});
}

// One key of a way through the menus, and whether it opens a window of
// its own (a menu, a sub-menu, a dialog) that the next key is for.
struct DesktopTestsKey {
  const char* key;
  bool opensWindow;
};

// Presses the keys as a person does, the focus on the frame first, each
// key once the window the one before it opened shows. The last window
// opened ("" for none); nothing when a step failed or a window did not come.
inline std::optional<std::string> DesktopTestsPress(OrvidaInstall& install, const std::string& display, int pid,
                                                    const std::string& frameId,
                                                    const std::vector<DesktopTestsKey>& keys) {
  if (!DesktopTestsXdotool(install, display, {"windowfocus", "--sync", frameId})) return std::nullopt;
  std::string opened;
  for (const DesktopTestsKey& k : keys) {
    const std::vector<std::string> before = DesktopTestsShown(install, display, pid);
    if (!DesktopTestsXdotool(install, display, {"key", k.key})) return std::nullopt;
    if (k.opensWindow && !testsupport::Eventually([&] {
          for (const std::string& id : DesktopTestsShown(install, display, pid))
            if (std::find(before.begin(), before.end(), id) == before.end()) opened = id;
          return std::find(before.begin(), before.end(), opened) == before.end() && !opened.empty();
        }))
      return std::nullopt;
  }
  return opened;
}

// Gives the window the keyboard focus and waits until the server says it
// has it: keys sent before that go to whichever window had it.
inline bool DesktopTestsFocus(OrvidaInstall& install, const std::string& display, const std::string& id) {
  return testsupport::Eventually([&] {
    if (DesktopTestsXdotool(install, display, {"getwindowfocus"}).value_or("") == id + "\n") return true;
    DesktopTestsXdotool(install, display, {"windowfocus", id});
    return false;
  });
}

inline std::string DesktopTestsName(OrvidaInstall& install, const std::string& display, const std::string& id) {
  std::string name = DesktopTestsXdotool(install, display, {"getwindowname", id}).value_or("");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

inline bool DesktopTestsIsShown(OrvidaInstall& install, const std::string& display, int pid, const std::string& id) {
  const std::vector<std::string> shown = DesktopTestsShown(install, display, pid);
  return std::find(shown.begin(), shown.end(), id) != shown.end();
}

// Answers the box with Enter once it has the focus, and waits until it is gone.
inline bool DesktopTestsDismiss(OrvidaInstall& install, const std::string& display, int pid, const std::string& id) {
  return DesktopTestsFocus(install, display, id) && DesktopTestsXdotool(install, display, {"key", "Return"}) &&
         testsupport::Eventually([&] { return !DesktopTestsIsShown(install, display, pid, id); });
}

// What the file dialog did with the name and Enter: took it (its window
// went away), or warned in a box of its own, which bears its name; neither
// once the hang limit has passed.
struct DesktopTestsDialogEnd {
  bool closed = false;
  std::string warning;
};

inline DesktopTestsDialogEnd DesktopTestsAwaitDialog(OrvidaInstall& install, const std::string& display, int pid,
                                                     const std::string& dialogId, const std::string& dialogName) {
  DesktopTestsDialogEnd end;
  testsupport::Eventually([&] {
    const std::vector<std::string> shown = DesktopTestsShown(install, display, pid);
    end.closed = std::find(shown.begin(), shown.end(), dialogId) == shown.end();
    for (const std::string& id : shown)
      if (id != dialogId && DesktopTestsName(install, display, id) == dialogName) end.warning = id;
    return end.closed || !end.warning.empty();
  });
  return end;
}

// Types the name into the open file dialog and presses Enter as a person
// does, each time once the dialog has the keyboard focus. Keys sent to a
// loaded display have come out short, so after a warning (dismissed), or
// when the dialog let the hang limit pass without an answer, the name
// field's text is selected (its label's access key) and the name typed
// again, a bounded number of times, each retry said in the test's output.
// True once the dialog closed on a name.
inline bool DesktopTestsEnterFileName(OrvidaInstall& install, const std::string& display, int pid,
                                      const std::string& dialogId, const std::string& name) {
  constexpr int kTries = 4;
  const std::string dialogName = DesktopTestsName(install, display, dialogId);
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    if (!DesktopTestsFocus(install, display, dialogId)) return false;
    if (attempt > 1 && !DesktopTestsXdotool(install, display, {"key", "alt+n", "ctrl+a"})) return false;
    if (!DesktopTestsXdotool(install, display, {"type", "--delay", "20", name}) ||
        !DesktopTestsXdotool(install, display, {"key", "Return"}))
      return false;
    const DesktopTestsDialogEnd end = DesktopTestsAwaitDialog(install, display, pid, dialogId, dialogName);
    if (end.closed) return true;
    if (attempt == kTries) break;
    std::cout << "the file dialog " << (end.warning.empty() ? "gave no answer to" : "warned about") << " the name \""
              << name << "\" typed, try " << attempt + 1 << " of " << kTries << std::endl;
    if (!end.warning.empty() && !DesktopTestsDismiss(install, display, pid, end.warning)) return false;
  }
  return false;
}

// A shown X window of the program that is not among those given: a menu,
// a dialog of the toolkit's.
inline std::optional<DesktopTestsWindow> DesktopTestsNewWindow(OrvidaInstall& install, const std::string& display,
                                                               int pid, const std::vector<std::string>& before) {
  for (const std::string& id : DesktopTestsShown(install, display, pid))
    if (std::find(before.begin(), before.end(), id) == before.end()) return DesktopTestsGeometry(install, display, id);
  return std::nullopt;
}

}  // namespace apptest
