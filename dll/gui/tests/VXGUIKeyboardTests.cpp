// Key names from the layout's fixed US table: the first character kept and
// the rest in lower case, the navigation keys named as the extended keys,
// the modifier keys by their generic codes, and keys the table does not
// name as the characters of their codes.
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
      // No name in the table: the code's character, "+" for 43.
      {43, u"+"},               {0xE8, u"\u00E8"},        {VK_LBUTTON, u"\u0001"},
  };
  for (const Case& c : cases)
    for (bool extended : {false, true})
      EXPECT_EQ(plat::ToUtf8(VXGUIKeyboard::GetKeyName(c.vk, extended).str()), plat::ToUtf8(c.name))
          << c.vk << (extended ? " extended" : "");
}

}  // namespace
