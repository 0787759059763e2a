#include "gui/VXGUIKeyboard.h"

#include "ui/Keyboard.h"

bool VXGUIKeyboard::CTRLPressed() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }
bool VXGUIKeyboard::SHIFTPressed() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
bool VXGUIKeyboard::ALTPressed() { return (GetKeyState(VK_MENU) & 0x8000) != 0; }
