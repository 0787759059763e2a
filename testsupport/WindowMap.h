#pragma once
// The map of shown windows a program of ours keeps on an X server when
// ORVIDA_WINDOW_MAP_FOR_TESTING names a file (the GUI layer writes it, whole,
// once each turn of changes is applied): how a whole-program test finds a
// button, a check box or a dialog to click where the user sees it, and the
// parts shown inside windows (a tab, a tree's row, a file's tile, a menu's
// entry).
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"

namespace testsupport {

inline constexpr char kWindowMapVariable[] = "ORVIDA_WINDOW_MAP_FOR_TESTING";

// One shown window of a program on an X server, as the program's window
// map gives it once the server has put its top-level window on the screen
// (a click there reaches it): its client area on the screen as the toolkit
// maps it, its
// text (an edit's and a drop-down list's: what it shows, a password as its
// bullets).
struct MappedWindow {
  std::string handle;
  int x = 0, y = 0, width = 0, height = 0;
  bool topLevel = false;
  std::string className;
  // -1 for a window without a check box.
  int checked = -1;
  std::string text;
  int CentreX() const { return x + width / 2; }
  int CentreY() const { return y + height / 2; }
};

// One part shown inside a window: its window's handle (the map's handle of
// a window; a pop-up menu's entry has its owner's), its kind ("tab",
// "treeitem", "listitem", "header", "statuspane", "statusshown" (one of
// the last texts a status bar's panes painted, the latest last, its value
// its place in the count of texts the bar painted: a text shown only
// during a step of the program comes and goes between two maps), "menuitem",
// "panecaption" and "panetab" (a docked pane group's caption and its panes'
// tabs), "toolbutton" (a tool bar's button or pop-up, its value the command
// id, "picture" in its state when it draws one), "toolcontrol" (a tool
// bar's check box or field, its value the command id), "toolslider" (a tool
// bar's slider, its value its position), "menubaritem", or a window's own:
// "tile", "mdrow", "caption" (a file window's count line), "mark" (a rating
// or label button of the filter panel), "button" (a button a view draws
// itself, the welcome view's, its value the command id)), its rectangle on
// the screen, its state ("selected", "checked", "mixed" (a three-state
// item's third), "disabled", "pressed", "filtered", joined by ','; "" for
// none), its text as shown and its value (a row's; "" for none).
struct MappedPart {
  std::string window;
  std::string kind;
  int x = 0, y = 0, width = 0, height = 0;
  std::string state;
  std::string text;
  std::string value;
  int CentreX() const { return x + width / 2; }
  int CentreY() const { return y + height / 2; }
  bool Has(const std::string& one) const {
    return ("," + state + ",").find("," + one + ",") != std::string::npos;
  }
};

// The map's lines split at their tabs.
inline std::vector<std::vector<std::string>> WindowMapLines(const std::string& path) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream text(FileBytes(path));
  for (std::string line; std::getline(text, line);) {
    std::vector<std::string> fields;
    for (size_t begin = 0;;) {
      const size_t tab = line.find('\t', begin);
      fields.push_back(line.substr(begin, tab == std::string::npos ? std::string::npos : tab - begin));
      if (tab == std::string::npos) break;
      begin = tab + 1;
    }
    lines.push_back(std::move(fields));
  }
  return lines;
}

// The map's window lines (nine fields, as the window layer writes them).
inline std::vector<MappedWindow> ReadWindowMap(const std::string& path) {
  std::vector<MappedWindow> windows;
  for (const std::vector<std::string>& fields : WindowMapLines(path)) {
    if (fields.size() != 9) continue;
    MappedWindow w;
    w.handle = fields[0];
    w.x = std::atoi(fields[1].c_str());
    w.y = std::atoi(fields[2].c_str());
    w.width = std::atoi(fields[3].c_str());
    w.height = std::atoi(fields[4].c_str());
    w.topLevel = fields[5] == "1";
    w.className = fields[6];
    w.checked = std::atoi(fields[7].c_str());
    w.text = fields[8];
    windows.push_back(w);
  }
  return windows;
}

// The map's part lines ("part" and nine fields).
inline std::vector<MappedPart> ReadWindowParts(const std::string& path) {
  std::vector<MappedPart> parts;
  for (const std::vector<std::string>& fields : WindowMapLines(path)) {
    if (fields.size() != 10 || fields[0] != "part") continue;
    MappedPart p;
    p.window = fields[1];
    p.kind = fields[2];
    p.x = std::atoi(fields[3].c_str());
    p.y = std::atoi(fields[4].c_str());
    p.width = std::atoi(fields[5].c_str());
    p.height = std::atoi(fields[6].c_str());
    p.state = fields[7];
    p.text = fields[8];
    p.value = fields[9];
    parts.push_back(p);
  }
  return parts;
}

// The first part of the kind with exactly that text, or nothing.
inline std::optional<MappedPart> PartOf(const std::vector<MappedPart>& parts, const std::string& kind,
                                        const std::string& text) {
  for (const MappedPart& p : parts)
    if (p.kind == kind && p.text == text) return p;
  return std::nullopt;
}

// The part once the map at the path shows it meeting the condition (none:
// once it shows), or as the map last gave it when the hang limit passed
// first; nothing when the map never showed it.
inline std::optional<MappedPart> AwaitPartIn(const std::string& path, const std::string& kind, const std::string& text,
                                             const std::function<bool(const MappedPart&)>& condition = {}) {
  std::optional<MappedPart> part, last;
  Eventually([&] {
    part = PartOf(ReadWindowParts(path), kind, text);
    if (part) last = part;
    return part && (!condition || condition(*part));
  });
  return last;
}

// The first shown window of the class (and text, unless null), or nothing.
inline std::optional<MappedWindow> MappedWindowOf(const std::vector<MappedWindow>& windows, const std::string& className,
                                                  const char* text = nullptr) {
  for (const MappedWindow& w : windows)
    if (w.className == className && (!text || w.text == text)) return w;
  return std::nullopt;
}

}  // namespace testsupport
