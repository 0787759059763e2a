#include "gui/VXGUIKeyboard.h"

#include <string>

#include "ui/Keyboard.h"

namespace {
constexpr UINT kKeyboardFirstExtendedKey = 0x21;  // VK_PRIOR
constexpr UINT kKeyboardLastExtendedKey = 0x2F;   // VK_HELP
constexpr int kKeyboardNameBufferStart = 128;

// The layout's name of the key message's lParam, however long it is.
std::u16string KeyboardNameText(LONG lParam) {
  std::u16string buffer;
  for (int size = kKeyboardNameBufferStart;; size *= 2) {
    buffer.assign(static_cast<size_t>(size), u'\0');
    const int length = GetKeyNameTextW(lParam, buffer.data(), size);
    if (length < size - 1) return buffer.substr(0, static_cast<size_t>(length > 0 ? length : 0));
  }
}
}  // namespace

bool VXGUIKeyboard::CTRLPressed() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }
bool VXGUIKeyboard::SHIFTPressed() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
bool VXGUIKeyboard::ALTPressed() { return (GetKeyState(VK_MENU) & 0x8000) != 0; }
bool VXGUIKeyboard::SPACEPressed() { return (GetKeyState(VK_SPACE) & 0x8000) != 0; }
bool VXGUIKeyboard::MouseLBtnDown() { return (GetKeyState(VK_LBUTTON) & 0x8000) != 0; }
bool VXGUIKeyboard::MouseMBtnDown() { return (GetKeyState(VK_MBUTTON) & 0x8000) != 0; }
bool VXGUIKeyboard::MouseRBtnDown() { return (GetKeyState(VK_RBUTTON) & 0x8000) != 0; }

CString VXGUIKeyboard::GetKeyName(UINT nVirtKey, UINT nFlags, const CString& separator) {
  CString name;
  if (nVirtKey == 0 && nFlags == 0) return name;
  if (nFlags & kGUIKeyCtrl) name += GetKeyName(VK_CONTROL, false) + separator;
  if (nFlags & kGUIKeyShift) name += GetKeyName(VK_SHIFT, false) + separator;
  if (nFlags & kGUIKeyAlt) name += GetKeyName(VK_MENU, false) + separator;
  return name + GetKeyName(nVirtKey, (nFlags & kGUIKeyExtended) != 0);
}

CString VXGUIKeyboard::GetKeyName(UINT nVirtKey, bool /*bExtended*/) {
  // A key message's lParam: the scan code in bits 16-23, a repeat count of
  // one, bit 24 for an extended key. Keys that exist only as extended ones
  // (Num /, the application key) are named as such, not as the main
  // keyboard's key of the same scan code.
  const UINT scan = MapVirtualKeyExW(nVirtKey, MAPVK_VK_TO_VSC_EX, GetKeyboardLayout(0));
  ULONG lParam = ((scan & 0xFFu) << 16) | 1u;
  if ((scan & 0xFF00u) == 0xE000u || (nVirtKey >= kKeyboardFirstExtendedKey && nVirtKey <= kKeyboardLastExtendedKey))
    lParam |= 1u << 24;
  std::u16string name = KeyboardNameText(static_cast<LONG>(lParam));
  if (name.empty()) return CString(nVirtKey == 43 ? u"+" : std::u16string(1, static_cast<char16_t>(nVirtKey)).c_str());
  CString rest(name.substr(1).c_str());
  rest.MakeLower();
  return CString(name.substr(0, 1).c_str()) + rest;
}
