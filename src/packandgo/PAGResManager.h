#pragma once
// The pack-and-go program's resource manager: the one manager of the
// process, loaded at start-up with the program's resource file and read
// afterwards by the dialog and, for its error texts, by the worker.
#include "resources/VXResManager.h"

class CPAGResManager : public VXResManager {
 public:
  // Made on the first call, also when two threads make it at once.
  static CPAGResManager* Instance();

  CPAGResManager() = default;
};
