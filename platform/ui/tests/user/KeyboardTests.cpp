#include "ui/Keyboard.h"

#include <gtest/gtest.h>

#include <thread>

TEST(KeyboardState, DownKeysShowTheHighBitOnTheirOwnThreadOnly) {
  BYTE keys[256] = {};
  keys[VK_CONTROL] = 0x80;
  keys[VK_SHIFT] = 0x01;  // toggled, not down
  ASSERT_TRUE(SetKeyboardState(keys));
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 1);
  EXPECT_EQ(GetKeyState(VK_MENU), 0);
  EXPECT_EQ(GetKeyState(-1), 0);
  EXPECT_EQ(GetKeyState(256), 0);
  SHORT other = 0;
  std::thread([&] { other = GetKeyState(VK_CONTROL); }).join();
  EXPECT_EQ(other, 0);
  BYTE back[256] = {};
  ASSERT_TRUE(GetKeyboardState(back));
  EXPECT_EQ(back[VK_CONTROL], 0x80);
  EXPECT_FALSE(SetKeyboardState(nullptr));
  BYTE none[256] = {};
  SetKeyboardState(none);
}
