// The menu tree's items and menus: display texts, hot keys and the key of
// a mnemonic.
#include "resources/VXRMMenu.h"

#include "ui/Keyboard.h"

VXRMMenuItem::~VXRMMenuItem() = default;

CString VXRMMenuItem::GetDisplayText() const {
  const CString key = GetHotKeyName();
  if (key.IsEmpty()) return Text();
  CString text;
  text.Format(u"%s\t%s", Text().GetString(), key.GetString());
  return text;
}

void VXRMMenuItem::SetHotkey(const CString& strText, VXRMLoader* loader) { m_hotKey.SetFromString(strText, loader); }

bool VXRMMenuItem::GetAccel(std::vector<ACCEL>& accels) const {
  m_hotKey.GetAccels(static_cast<UINT>(CommandID()), accels);
  return !accels.empty();
}

char16_t VXRMMenuItem::MnemonicChar(const CString& strText) {
  const std::u16string& text = strText.str();
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return text[i + 1];
    ++i;  // a doubled "&&" is a literal ampersand
  }
  return 0;
}

// Windows numbers the letter keys by their capitals: the lower-case code
// would be a key of the numeric keypad (0x6F for "o" is its divide key).
bool VXRMMenuItem::GetMnemonicKey(WORD& key, WORD& modifiers) const {
  const char16_t c = MnemonicChar(GetDisplayText());
  modifiers = 0;
  if (c >= u'a' && c <= u'z') key = static_cast<WORD>(c - u'a' + u'A');
  else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) key = c;
  else {
    const SHORT typed = c ? VkKeyScanW(c) : -1;
    if (typed == -1) return false;
    key = static_cast<WORD>(typed & 0xFF);
    if (typed & 0x100) modifiers |= FSHIFT;
    if (typed & 0x200) modifiers |= FCONTROL;
    if (typed & 0x400) modifiers |= FALT;
  }
  return true;
}

VXRMMenu::~VXRMMenu() { Clear(m_items); }

void VXRMMenu::Clear(std::vector<VXRMMenuItemBase*>& items) {
  for (VXRMMenuItemBase* item : items) delete item;
  items.clear();
}
