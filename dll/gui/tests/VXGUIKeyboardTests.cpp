// Key names from the layout's fixed US table: the first character kept and
// the rest in lower case, the navigation keys named as the extended keys,
// the modifier keys by their generic codes, and keys the table does not
// name as the characters of their codes; combinations with their modifiers
// in the order Ctrl, Shift, Alt; the modifier and button queries on the
// thread's key state.
#include <gtest/gtest.h>

#include "gui/VXGUIKeyboard.h"
#include "ui/Keyboard.h"
#include "win32/TextConv.h"

namespace {

TEST(GUIKeyboard, KeyNamesKeepTheirFirstCharacterAndLowerTheRest) {
  struct Case {
    UINT vk;
    const char16_t* name;
  };
  const Case cases[] = {
      {VK_CONTROL, u"Ctrl"},    {VK_SHIFT, u"Shift"},     {VK_MENU, u"Alt"},      {VK_RETURN, u"Enter"},
      {VK_F5, u"F5"},           {'K', u"K"},              {'7', u"7"},            {VK_SUBTRACT, u"Num -"},
      {VK_MULTIPLY, u"Num *"},  {VK_OEM_PLUS, u"="},      {VK_OEM_MINUS, u"-"},   {VK_SPACE, u"Space"},
      {VK_ESCAPE, u"Esc"},      {VK_BACK, u"Backspace"},
      // Page up to help: the extended keys, not the keypad's.
      {VK_PRIOR, u"Page up"},   {VK_NEXT, u"Page down"},  {VK_HOME, u"Home"},     {VK_END, u"End"},
      {VK_LEFT, u"Left"},       {VK_DOWN, u"Down"},       {VK_INSERT, u"Insert"}, {VK_DELETE, u"Delete"},
      // Keys that are extended only, not the main keyboard's key of their scan code.
      {VK_DIVIDE, u"Num /"},    {VK_APPS, u"Application"}, {VK_NUMLOCK, u"Num lock"},
      {VK_F24, u"F24"},         {VK_NUMPAD0, u"Num 0"},   {VK_ADD, u"Num +"},
      // No name in the table: the code's character, "+" for 43.
      {43, u"+"},               {0xE8, u"\u00E8"},        {VK_LBUTTON, u"\u0001"},
  };
  for (const Case& c : cases)
    for (bool extended : {false, true})
      EXPECT_EQ(plat::ToUtf8(VXGUIKeyboard::GetKeyName(c.vk, extended).str()), plat::ToUtf8(c.name))
          << c.vk << (extended ? " extended" : "");
}

TEST(GUIKeyboard, CombinationsNameCtrlShiftAndAltBeforeTheKey) {
  struct Case {
    UINT vk;
    UINT flags;
    const char16_t* separator;
    const char16_t* name;
  };
  const Case cases[] = {
      {0x41, kGUIKeyCtrl | kGUIKeyShift, u"+", u"Ctrl+Shift+A"},
      {0x41, kGUIKeyAlt | kGUIKeyShift | kGUIKeyCtrl, u" + ", u"Ctrl + Shift + Alt + A"},
      {VK_F5, 0, u"+", u"F5"},
      {VK_NEXT, kGUIKeyAlt | kGUIKeyExtended, u"-", u"Alt-Page down"},
      {VK_DELETE, kGUIKeyShift, u"", u"ShiftDelete"},
      {43, kGUIKeyCtrl, u"+", u"Ctrl++"},
      // Flags alone: the modifiers, then key 0, which has no character.
      {0, kGUIKeyCtrl, u"+", u"Ctrl+"},
      {0, 0, u"+", u""},
  };
  for (const Case& c : cases) {
    const CString name = VXGUIKeyboard::GetKeyName(c.vk, c.flags, CString(c.separator));
    EXPECT_EQ(plat::ToUtf8(name.str()), plat::ToUtf8(c.name)) << c.vk << " flags " << c.flags;
  }
}

TEST(GUIKeyboard, ModifiersAndButtonsAreDownWhileTheirStateHasTheHighBit) {
  struct Case {
    int vk;
    bool (*pressed)();
  };
  const Case cases[] = {
      {VK_CONTROL, VXGUIKeyboard::CTRLPressed},    {VK_SHIFT, VXGUIKeyboard::SHIFTPressed},
      {VK_MENU, VXGUIKeyboard::ALTPressed},        {VK_SPACE, VXGUIKeyboard::SPACEPressed},
      {VK_LBUTTON, VXGUIKeyboard::MouseLBtnDown},  {VK_MBUTTON, VXGUIKeyboard::MouseMBtnDown},
      {VK_RBUTTON, VXGUIKeyboard::MouseRBtnDown},
  };
  for (const Case& c : cases) {
    BYTE state[256] = {};
    state[c.vk] = 0x01;  // toggled only
    ASSERT_TRUE(SetKeyboardState(state));
    EXPECT_FALSE(c.pressed()) << c.vk << " toggled";
    state[c.vk] = 0x80;
    ASSERT_TRUE(SetKeyboardState(state));
    EXPECT_TRUE(c.pressed()) << c.vk << " down";
    for (const Case& other : cases) {
      if (other.vk != c.vk) {
        EXPECT_FALSE(other.pressed()) << other.vk << " while " << c.vk << " is down";
      }
    }
  }
  const BYTE none[256] = {};
  SetKeyboardState(none);
}

}  // namespace
