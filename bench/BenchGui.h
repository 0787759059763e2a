#pragma once
// Starts the GUI of a benchmark program: on Qt's offscreen platform unless
// QT_QPA_PLATFORM names another. False, with a line on stderr naming the
// program, when it does not start.
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/Gui.h"

inline bool StartBenchGui(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (plat::ui::StartGui(std::vector<std::string>(argv, argv + argc))) return true;
  std::fprintf(stderr, "%s: the GUI does not start\n", argc > 0 ? argv[0] : "benchmark");
  return false;
}
