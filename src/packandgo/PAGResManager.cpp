/*
 * Keeps one resource manager for the process in a function-local static.
 */
#include "src/packandgo/PAGResManager.h"

CPAGResManager* CPAGResManager::Instance() {
  static CPAGResManager manager;
  return &manager;
}
