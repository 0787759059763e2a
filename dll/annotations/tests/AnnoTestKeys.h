#pragma once
// Holds modifier keys down on the test's thread while it lives.
#include <initializer_list>

#include "ui/Keyboard.h"

struct AnnoTestKeysDown {
  explicit AnnoTestKeysDown(std::initializer_list<int> keys) {
    BYTE state[256] = {};
    for (int key : keys) state[key] = 0x80;
    SetKeyboardState(state);
  }
  ~AnnoTestKeysDown() {
    BYTE none[256] = {};
    SetKeyboardState(none);
  }
};
