// The keys' one table: the US layout's set-1 scan codes (KF_EXTENDED for
// the extended keys), their virtual keys and Windows' English key names,
// and what the layout types with each key unshifted and shifted. Key names,
// MapVirtualKeyW and VkKeyScanW all read it, so they agree with each other
// and with the scan codes the input reports.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "ui/Keyboard.h"
#include "user/KeyInput.h"

namespace {

// One physical key. The two scan forms are kept apart by KF_EXTENDED (0x100) in scan, so 0x1C is
// the main Enter and 0x11C the keypad's. A zero in plain or shifted means the key types nothing;
// the lookups below test for it, so it must never stand for a real character.
struct KeyNamesEntry {
  UINT scan;
  UINT vk;
  const char16_t* name;
  char16_t plain;
  char16_t shifted;
};

// Sorted by scan code; the first entry of a virtual key is its scan code.
constexpr KeyNamesEntry kKeyNamesTable[] = {
    {0x01, VK_ESCAPE, u"Esc", 0x1B, 0x1B},
    {0x02, '1', u"1", u'1', u'!'},
    {0x03, '2', u"2", u'2', u'@'},
    {0x04, '3', u"3", u'3', u'#'},
    {0x05, '4', u"4", u'4', u'$'},
    {0x06, '5', u"5", u'5', u'%'},
    {0x07, '6', u"6", u'6', u'^'},
    {0x08, '7', u"7", u'7', u'&'},
    {0x09, '8', u"8", u'8', u'*'},
    {0x0A, '9', u"9", u'9', u'('},
    {0x0B, '0', u"0", u'0', u')'},
    {0x0C, VK_OEM_MINUS, u"-", u'-', u'_'},
    {0x0D, VK_OEM_PLUS, u"=", u'=', u'+'},
    {0x0E, VK_BACK, u"Backspace", 0x08, 0x08},
    {0x0F, VK_TAB, u"Tab", u'\t', u'\t'},
    {0x10, 'Q', u"Q", u'q', u'Q'},
    {0x11, 'W', u"W", u'w', u'W'},
    {0x12, 'E', u"E", u'e', u'E'},
    {0x13, 'R', u"R", u'r', u'R'},
    {0x14, 'T', u"T", u't', u'T'},
    {0x15, 'Y', u"Y", u'y', u'Y'},
    {0x16, 'U', u"U", u'u', u'U'},
    {0x17, 'I', u"I", u'i', u'I'},
    {0x18, 'O', u"O", u'o', u'O'},
    {0x19, 'P', u"P", u'p', u'P'},
    {0x1A, VK_OEM_4, u"[", u'[', u'{'},
    {0x1B, VK_OEM_6, u"]", u']', u'}'},
    {0x1C, VK_RETURN, u"Enter", u'\r', u'\r'},
    {0x1D, VK_LCONTROL, u"Ctrl", 0, 0},
    {0x1E, 'A', u"A", u'a', u'A'},
    {0x1F, 'S', u"S", u's', u'S'},
    {0x20, 'D', u"D", u'd', u'D'},
    {0x21, 'F', u"F", u'f', u'F'},
    {0x22, 'G', u"G", u'g', u'G'},
    {0x23, 'H', u"H", u'h', u'H'},
    {0x24, 'J', u"J", u'j', u'J'},
    {0x25, 'K', u"K", u'k', u'K'},
    {0x26, 'L', u"L", u'l', u'L'},
    {0x27, VK_OEM_1, u";", u';', u':'},
    {0x28, VK_OEM_7, u"'", u'\'', u'"'},
    {0x29, VK_OEM_3, u"`", u'`', u'~'},
    {0x2A, VK_LSHIFT, u"Shift", 0, 0},
    {0x2B, VK_OEM_5, u"\\", u'\\', u'|'},
    {0x2C, 'Z', u"Z", u'z', u'Z'},
    {0x2D, 'X', u"X", u'x', u'X'},
    {0x2E, 'C', u"C", u'c', u'C'},
    {0x2F, 'V', u"V", u'v', u'V'},
    {0x30, 'B', u"B", u'b', u'B'},
    {0x31, 'N', u"N", u'n', u'N'},
    {0x32, 'M', u"M", u'm', u'M'},
    {0x33, VK_OEM_COMMA, u",", u',', u'<'},
    {0x34, VK_OEM_PERIOD, u".", u'.', u'>'},
    {0x35, VK_OEM_2, u"/", u'/', u'?'},
    {0x36, VK_RSHIFT, u"Right Shift", 0, 0},
    {0x37, VK_MULTIPLY, u"Num *", u'*', u'*'},
    {0x38, VK_LMENU, u"Alt", 0, 0},
    {0x39, VK_SPACE, u"Space", u' ', u' '},
    {0x3A, VK_CAPITAL, u"Caps Lock", 0, 0},
    {0x3B, VK_F1, u"F1", 0, 0},
    {0x3C, VK_F2, u"F2", 0, 0},
    {0x3D, VK_F3, u"F3", 0, 0},
    {0x3E, VK_F4, u"F4", 0, 0},
    {0x3F, VK_F5, u"F5", 0, 0},
    {0x40, VK_F6, u"F6", 0, 0},
    {0x41, VK_F7, u"F7", 0, 0},
    {0x42, VK_F8, u"F8", 0, 0},
    {0x43, VK_F9, u"F9", 0, 0},
    {0x44, VK_F10, u"F10", 0, 0},
    // Windows reports Pause as 0x45 and Num Lock as the extended 0x45.
    {0x45, VK_PAUSE, u"Pause", 0, 0},
    {0x46, VK_SCROLL, u"Scroll Lock", 0, 0},
    {0x47, VK_NUMPAD7, u"Num 7", u'7', u'7'},
    {0x48, VK_NUMPAD8, u"Num 8", u'8', u'8'},
    {0x49, VK_NUMPAD9, u"Num 9", u'9', u'9'},
    {0x4A, VK_SUBTRACT, u"Num -", u'-', u'-'},
    {0x4B, VK_NUMPAD4, u"Num 4", u'4', u'4'},
    {0x4C, VK_NUMPAD5, u"Num 5", u'5', u'5'},
    {0x4D, VK_NUMPAD6, u"Num 6", u'6', u'6'},
    {0x4E, VK_ADD, u"Num +", u'+', u'+'},
    {0x4F, VK_NUMPAD1, u"Num 1", u'1', u'1'},
    {0x50, VK_NUMPAD2, u"Num 2", u'2', u'2'},
    {0x51, VK_NUMPAD3, u"Num 3", u'3', u'3'},
    {0x52, VK_NUMPAD0, u"Num 0", u'0', u'0'},
    {0x53, VK_DECIMAL, u"Num Del", u'.', u'.'},
    {0x54, VK_SNAPSHOT, u"Sys Req", 0, 0},
    {0x56, VK_OEM_102, u"\\", u'\\', u'|'},
    {0x57, VK_F11, u"F11", 0, 0},
    {0x58, VK_F12, u"F12", 0, 0},
    {0x64, VK_F13, u"F13", 0, 0},
    {0x65, VK_F14, u"F14", 0, 0},
    {0x66, VK_F15, u"F15", 0, 0},
    {0x67, VK_F16, u"F16", 0, 0},
    {0x68, VK_F17, u"F17", 0, 0},
    {0x69, VK_F18, u"F18", 0, 0},
    {0x6A, VK_F19, u"F19", 0, 0},
    {0x6B, VK_F20, u"F20", 0, 0},
    {0x6C, VK_F21, u"F21", 0, 0},
    {0x6D, VK_F22, u"F22", 0, 0},
    {0x6E, VK_F23, u"F23", 0, 0},
    {0x76, VK_F24, u"F24", 0, 0},
    {KF_EXTENDED | 0x1C, VK_RETURN, u"Num Enter", u'\r', u'\r'},
    {KF_EXTENDED | 0x1D, VK_RCONTROL, u"Right Ctrl", 0, 0},
    {KF_EXTENDED | 0x35, VK_DIVIDE, u"Num /", u'/', u'/'},
    {KF_EXTENDED | 0x37, VK_SNAPSHOT, u"Prnt Scrn", 0, 0},
    {KF_EXTENDED | 0x38, VK_RMENU, u"Right Alt", 0, 0},
    {KF_EXTENDED | 0x45, VK_NUMLOCK, u"Num Lock", 0, 0},
    {KF_EXTENDED | 0x46, VK_CANCEL, u"Break", 0, 0},
    {KF_EXTENDED | 0x47, VK_HOME, u"Home", 0, 0},
    {KF_EXTENDED | 0x48, VK_UP, u"Up", 0, 0},
    {KF_EXTENDED | 0x49, VK_PRIOR, u"Page Up", 0, 0},
    {KF_EXTENDED | 0x4B, VK_LEFT, u"Left", 0, 0},
    {KF_EXTENDED | 0x4D, VK_RIGHT, u"Right", 0, 0},
    {KF_EXTENDED | 0x4F, VK_END, u"End", 0, 0},
    {KF_EXTENDED | 0x50, VK_DOWN, u"Down", 0, 0},
    {KF_EXTENDED | 0x51, VK_NEXT, u"Page Down", 0, 0},
    {KF_EXTENDED | 0x52, VK_INSERT, u"Insert", 0, 0},
    {KF_EXTENDED | 0x53, VK_DELETE, u"Delete", 0, 0},
    {KF_EXTENDED | 0x5B, VK_LWIN, u"Left Windows", 0, 0},
    {KF_EXTENDED | 0x5C, VK_RWIN, u"Right Windows", 0, 0},
    {KF_EXTENDED | 0x5D, VK_APPS, u"Application", 0, 0},
};

// Matches the whole code, extended bit included, so the caller must have set KF_EXTENDED already.
// Codes the table leaves out, such as 0x55, give null.
const KeyNamesEntry* KeyNamesByScan(UINT scan) {
  for (const KeyNamesEntry& e : kKeyNamesTable)
    if (e.scan == scan) return &e;
  return nullptr;
}

// The generic code of a side's modifier key.
UINT KeyNamesGeneric(UINT vk) {
  // The table stores modifiers by side only. MAPVK_VSC_TO_VK folds the side away here: scan 0x36
  // finds VK_RSHIFT and answers VK_SHIFT.
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// The keys whose table entry is another key's: the generic modifiers are
// their left keys, the navigation keys of the keypad are found by their own
// codes.
UINT KeyNamesTableVk(UINT vk) {
  // No table entry carries a generic modifier code, so without this step a lookup of VK_SHIFT,
  // VK_CONTROL or VK_MENU would find nothing.
  switch (vk) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
    default: return vk;
  }
}

// The first match wins, so table order decides for keys listed twice: VK_RETURN gives the main
// Enter (0x1C), not the keypad's, and VK_SNAPSHOT gives 0x54, not the extended 0x37. Reordering
// entries changes these answers.
const KeyNamesEntry* KeyNamesByVk(UINT vk) {
  const UINT wanted = KeyNamesTableVk(vk);
  for (const KeyNamesEntry& e : kKeyNamesTable)
    if (e.vk == wanted) return &e;
  return nullptr;
}

// "No left or right": the right modifiers as their generic keys.
UINT KeyNamesWithoutSide(UINT scan) {
  // Right Shift has a scan code of its own and no extended bit, while right Ctrl and right Alt
  // differ from the left keys only by that bit. The codes returned are the left keys', whose names
  // mention no side.
  if (scan == 0x36) return 0x2A;
  if (scan == (KF_EXTENDED | 0x1D)) return 0x1D;
  if (scan == (KF_EXTENDED | 0x38)) return 0x38;
  return scan;
}

}  // namespace

// Takes the lParam of a key message. 0x011D0000 has scan code 0x1D and bit 24, which gives "Right
// Ctrl"; with bit 25 added (0x031D0000) it gives "Ctrl".
int GetKeyNameTextW(LONG lParam, LPWSTR lpString, int cchSize) {
  // There must be room for the terminator at least; this also keeps cchSize - 1 below from going
  // negative.
  if (!lpString || cchSize <= 0) return 0;
  UINT scan = (static_cast<UINT>(lParam) >> 16) & 0xFF;
  if (lParam & (1 << 24)) scan |= KF_EXTENDED;
  // Comes after the extended bit is merged in, since right Ctrl and right Alt are recognized by
  // it.
  if (lParam & (1 << 25)) scan = KeyNamesWithoutSide(scan);
  const KeyNamesEntry* e = KeyNamesByScan(scan);
  // An unknown key leaves an empty string, so the caller's old buffer content is not taken for a
  // name.
  if (!e) {
    lpString[0] = 0;
    return 0;
  }
  const std::u16string_view name(e->name);
  // A long name is cut to fit: with cchSize 4, "Right Ctrl" becomes "Rig" plus the terminator and
  // the answer is 3. The terminator is not counted.
  const size_t copied = std::min<size_t>(name.size(), static_cast<size_t>(cchSize - 1));
  std::copy_n(name.begin(), copied, lpString);
  lpString[copied] = 0;
  return static_cast<int>(copied);
}

UINT MapVirtualKeyW(UINT uCode, UINT uMapType) {
  switch (uMapType) {
    case MAPVK_VK_TO_VSC: {
      const KeyNamesEntry* e = KeyNamesByVk(uCode);
      // The extended bit is dropped, so VK_RCONTROL and VK_LCONTROL both answer 0x1D; only the EX
      // form below tells them apart.
      return e ? (e->scan & 0xFF) : 0;
    }
    case MAPVK_VK_TO_VSC_EX: {
      const KeyNamesEntry* e = KeyNamesByVk(uCode);
      if (!e) return 0;
      // An extended key is marked by an 0xE0 high byte instead of KF_EXTENDED: VK_RCONTROL answers
      // 0xE01D.
      return (e->scan & 0xFF) | ((e->scan & KF_EXTENDED) ? 0xE000u : 0u);
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX: {
      // The reverse of the EX form: 0xE01D becomes 0x11D, the table's code for right Ctrl. Any
      // other high byte is ignored, so KF_EXTENDED passed in directly (0x11D) is read as plain
      // 0x1D.
      const UINT scan = (uCode & 0xFF) | ((uCode & 0xFF00) == 0xE000 ? KF_EXTENDED : 0);
      const KeyNamesEntry* e = KeyNamesByScan(scan);
      if (!e) return 0;
      return uMapType == MAPVK_VSC_TO_VK ? KeyNamesGeneric(e->vk) : e->vk;
    }
    case MAPVK_VK_TO_CHAR: {
      const KeyNamesEntry* e = KeyNamesByVk(uCode);
      // Unknown keys and keys that type nothing, such as F1, both answer 0.
      if (!e || !e->plain) return 0;
      // Letters answer in upper case, as Windows gives them.
      return (uCode >= 'A' && uCode <= 'Z') ? uCode : e->plain;
    }
    default: return 0;
  }
}

// The low byte of the answer is the virtual key and 0x100 means Shift: 'a' gives 0x41, 'A' gives
// 0x141.
SHORT VkKeyScanW(WCHAR ch) {
  // Zero marks "types nothing" in the table, so searching for it would match the Ctrl entry.
  if (ch == 0) return -1;
  // The main keyboard first: the keypad types digits and signs too.
  for (const KeyNamesEntry& e : kKeyNamesTable) {
    // The range 0x60 to 0x6F holds the keypad's digits, operators and decimal key, so '*' answers
    // Shift with 8, 0x138.
    if (e.vk >= VK_NUMPAD0 && e.vk <= VK_DIVIDE) continue;
    // The unshifted character is tried first, so keys that type the same either way, such as Space
    // and Tab, answer without Shift.
    if (e.plain == ch) return static_cast<SHORT>(e.vk);
    if (e.shifted == ch) return static_cast<SHORT>(0x100 | e.vk);
  }
  // Characters outside the US layout, accented letters for example, have no key.
  return -1;
}

// Only Shift counts: Caps Lock and Ctrl are not looked at. Shift with 'A' gives "A", VK_NUMPAD5
// gives "5" either way, and VK_HOME gives an empty string.
std::u16string plat::ui::detail::KeyTypedText(UINT vk, bool shift) {
  const KeyNamesEntry* e = KeyNamesByVk(vk);
  const char16_t typed = e ? (shift ? e->shifted : e->plain) : 0;
  return typed ? std::u16string(1, typed) : std::u16string();
}

// ---- keyboard layouts
namespace {
// The US layout's handle, as Windows numbers it (language 0x0409 twice).
const HKL kKeyNamesUsLayout = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409));
}  // namespace

// The thread argument is ignored, as all threads share the one layout. The handle is just a number
// to compare, never a pointer to follow.
HKL GetKeyboardLayout(DWORD) { return kKeyNamesUsLayout; }

UINT MapVirtualKeyExW(UINT uCode, UINT uMapType, HKL dwhkl) {
  // A null layout means the US one. Any other handle answers 0, the same as a key that is not
  // found, rather than a mapping from the wrong layout.
  if (dwhkl && dwhkl != kKeyNamesUsLayout) return 0;
  return MapVirtualKeyW(uCode, uMapType);
}
// ----
