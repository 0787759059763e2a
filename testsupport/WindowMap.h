#pragma once
// The map of shown windows a program of ours keeps on an X server when
// ORVIDA_WINDOW_MAP_FOR_TESTING names a file (the GUI layer writes it, whole,
// once each turn of changes is applied): how a whole-program test finds a
// button, a check box or a dialog to click where the user sees it.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/FileBytes.h"

namespace testsupport {

inline constexpr char kWindowMapVariable[] = "ORVIDA_WINDOW_MAP_FOR_TESTING";

// One shown window of a program on an X server, as the program's window
// map gives it: its client area on the screen as the toolkit maps it.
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

// The map's lines (tab-separated, as the window layer writes them).
inline std::vector<MappedWindow> ReadWindowMap(const std::string& path) {
  std::vector<MappedWindow> windows;
  std::istringstream lines(FileBytes(path));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    for (size_t begin = 0;;) {
      const size_t tab = line.find('\t', begin);
      fields.push_back(line.substr(begin, tab == std::string::npos ? std::string::npos : tab - begin));
      if (tab == std::string::npos) break;
      begin = tab + 1;
    }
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

// The first shown window of the class (and text, unless null), or nothing.
inline std::optional<MappedWindow> MappedWindowOf(const std::vector<MappedWindow>& windows, const std::string& className,
                                                  const char* text = nullptr) {
  for (const MappedWindow& w : windows)
    if (w.className == className && (!text || w.text == text)) return w;
  return std::nullopt;
}

}  // namespace testsupport
