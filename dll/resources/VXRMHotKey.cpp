// Hot keys: the key-word table, parsing, display names and accelerators.
#include "resources/VXRMHotKey.h"

#include <algorithm>
#include <map>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXNLSLocale.h"
#include "base/VXStringHelper.h"
#include "resources/VXRMLoader.h"
#include "resources/VXResManager.h"
#include "ui/Keyboard.h"
#include "win32/Nls.h"

namespace {
constexpr char16_t kHotKeyLogSource[] = u"VXRMHotKey";
constexpr WORD kHotKeyMainPlus = 0xBB;   // the main keyboard's plus key
constexpr WORD kHotKeyMainMinus = 0xBD;  // the main keyboard's minus key
constexpr int kHotKeyLongestCombination = 1024;

typedef std::map<CString, CString> HotKeyWordMap;

// The words a hot key text may use, upper-cased, each to the virtual-key
// name the global ids resolve, or to "+" and "-" for the main keyboard's
// keys. Built whole by the first caller; later callers wait for it.
const HotKeyWordMap& HotKeyWords() {
  static const HotKeyWordMap words = [] {
    const struct {
      const char16_t* word;
      const char16_t* key;
    } pairs[] = {{u"RETURN", u"VK_RETURN"},
                 {u"ENTER", u"VK_RETURN"},
                 {u"CTRL", u"VK_CONTROL"},
                 {u"ALT", u"VK_MENU"},
                 {u"MENU", u"VK_MENU"},
                 {u"SHIFT", u"VK_SHIFT"},
                 {u"CURSORLEFT", u"VK_LEFT"},
                 {u"LEFT", u"VK_LEFT"},
                 {u"CURSORRIGHT", u"VK_RIGHT"},
                 {u"RIGHT", u"VK_RIGHT"},
                 {u"CURSORUP", u"VK_UP"},
                 {u"UP", u"VK_UP"},
                 {u"CURSORDOWN", u"VK_DOWN"},
                 {u"DOWN", u"VK_DOWN"},
                 {u"SPACE", u"VK_SPACE"},
                 {u"SPACEBAR", u"VK_SPACE"},
                 {u"PAUSE", u"VK_PAUSE"},
                 {u"CANCEL", u"VK_CANCEL"},
                 {u"TAB", u"VK_TAB"},
                 {u"BACKSPACE", u"VK_BACK"},
                 {u"POS1", u"VK_HOME"},
                 {u"HOME", u"VK_HOME"},
                 {u"END", u"VK_END"},
                 {u"DEL", u"VK_DELETE"},
                 {u"INS", u"VK_INSERT"},
                 {u"INSERT", u"VK_INSERT"},
                 {u"ESC", u"VK_ESCAPE"},
                 {u"NEXT", u"VK_NEXT"},
                 {u"PAGEDOWN", u"VK_NEXT"},
                 {u"PAGEDN", u"VK_NEXT"},
                 {u"PREV", u"VK_PRIOR"},
                 {u"PAGEUP", u"VK_PRIOR"},
                 {u"MOUSELEFTBUTTON", u"VK_LBUTTON"},
                 {u"MOUSERIGHTBUTTON", u"VK_RBUTTON"},
                 {u"MOUSEMIDDLEBUTTON", u"VK_MBUTTON"},
                 {u"*", u"VK_MULTIPLY"},
                 {u"-", u"VK_SUBTRACT"},
                 {u"PLUS", u"+"},
                 {u"VK_PLUS", u"+"},
                 {u"MINUS", u"-"}};
    HotKeyWordMap map;
    for (const auto& pair : pairs) map.emplace(CString(pair.word), CString(pair.key));
    for (int f = 1; f <= 24; ++f) {
      CString word, key;
      word.Format(u"F%d", f);
      key.Format(u"VK_F%d", f);
      map.emplace(word, key);
    }
    return map;
  }();
  return words;
}

void HotKeyWarn(VXRMLoader* loader, const char16_t* format, const CString& text) {
  CTZLLogfile* log = loader ? loader->LogFile() : nullptr;
  if (!log) return;
  CString message;
  message.Format(format, text.GetString());
  log->AddWarning(message.GetString(), 0, __LINE__, kHotKeyLogSource);
}

// The key a word names through the loader's global ids; false when none does.
bool HotKeyGlobalID(VXRMLoader* loader, const CString& name, WORD& key) {
  if (!loader) return false;
  const auto& items = loader->GlobalIDs().Items();
  const auto found = items.find(name);
  if (found == items.end()) return false;
  key = static_cast<WORD>(static_cast<ULONG>(found->second.nID) & 0xFFFF);
  return true;
}

// The keyboard's own virtual-key names with their codes, for the names a
// resource file's ids leave out: without them "F5" would be the letter F
// and fire on F alone. The modifiers are no keys here: the key words turn
// them into modifier bits before any name is looked up.
#define HOTKEY_STANDARD(vk) {u"" #vk, vk}
constexpr struct {
  const char16_t* name;
  WORD key;
} kHotKeyStandardKeys[] = {
    HOTKEY_STANDARD(VK_LBUTTON),   HOTKEY_STANDARD(VK_RBUTTON),   HOTKEY_STANDARD(VK_CANCEL),
    HOTKEY_STANDARD(VK_MBUTTON),   HOTKEY_STANDARD(VK_XBUTTON1),  HOTKEY_STANDARD(VK_XBUTTON2),
    HOTKEY_STANDARD(VK_BACK),      HOTKEY_STANDARD(VK_TAB),       HOTKEY_STANDARD(VK_CLEAR),
    HOTKEY_STANDARD(VK_RETURN),    HOTKEY_STANDARD(VK_PAUSE),     HOTKEY_STANDARD(VK_CAPITAL),
    HOTKEY_STANDARD(VK_ESCAPE),    HOTKEY_STANDARD(VK_SPACE),     HOTKEY_STANDARD(VK_PRIOR),
    HOTKEY_STANDARD(VK_NEXT),      HOTKEY_STANDARD(VK_END),       HOTKEY_STANDARD(VK_HOME),
    HOTKEY_STANDARD(VK_LEFT),      HOTKEY_STANDARD(VK_UP),        HOTKEY_STANDARD(VK_RIGHT),
    HOTKEY_STANDARD(VK_DOWN),      HOTKEY_STANDARD(VK_SNAPSHOT),  HOTKEY_STANDARD(VK_INSERT),
    HOTKEY_STANDARD(VK_DELETE),    HOTKEY_STANDARD(VK_LWIN),      HOTKEY_STANDARD(VK_RWIN),
    HOTKEY_STANDARD(VK_APPS),      HOTKEY_STANDARD(VK_NUMPAD0),   HOTKEY_STANDARD(VK_NUMPAD1),
    HOTKEY_STANDARD(VK_NUMPAD2),   HOTKEY_STANDARD(VK_NUMPAD3),   HOTKEY_STANDARD(VK_NUMPAD4),
    HOTKEY_STANDARD(VK_NUMPAD5),   HOTKEY_STANDARD(VK_NUMPAD6),   HOTKEY_STANDARD(VK_NUMPAD7),
    HOTKEY_STANDARD(VK_NUMPAD8),   HOTKEY_STANDARD(VK_NUMPAD9),   HOTKEY_STANDARD(VK_MULTIPLY),
    HOTKEY_STANDARD(VK_ADD),       HOTKEY_STANDARD(VK_SEPARATOR), HOTKEY_STANDARD(VK_SUBTRACT),
    HOTKEY_STANDARD(VK_DECIMAL),   HOTKEY_STANDARD(VK_DIVIDE),    HOTKEY_STANDARD(VK_F1),
    HOTKEY_STANDARD(VK_F2),        HOTKEY_STANDARD(VK_F3),        HOTKEY_STANDARD(VK_F4),
    HOTKEY_STANDARD(VK_F5),        HOTKEY_STANDARD(VK_F6),        HOTKEY_STANDARD(VK_F7),
    HOTKEY_STANDARD(VK_F8),        HOTKEY_STANDARD(VK_F9),        HOTKEY_STANDARD(VK_F10),
    HOTKEY_STANDARD(VK_F11),       HOTKEY_STANDARD(VK_F12),       HOTKEY_STANDARD(VK_F13),
    HOTKEY_STANDARD(VK_F14),       HOTKEY_STANDARD(VK_F15),       HOTKEY_STANDARD(VK_F16),
    HOTKEY_STANDARD(VK_F17),       HOTKEY_STANDARD(VK_F18),       HOTKEY_STANDARD(VK_F19),
    HOTKEY_STANDARD(VK_F20),       HOTKEY_STANDARD(VK_F21),       HOTKEY_STANDARD(VK_F22),
    HOTKEY_STANDARD(VK_F23),       HOTKEY_STANDARD(VK_F24),       HOTKEY_STANDARD(VK_NUMLOCK),
    HOTKEY_STANDARD(VK_SCROLL),    HOTKEY_STANDARD(VK_OEM_1),     HOTKEY_STANDARD(VK_OEM_PLUS),
    HOTKEY_STANDARD(VK_OEM_COMMA), HOTKEY_STANDARD(VK_OEM_MINUS), HOTKEY_STANDARD(VK_OEM_PERIOD),
    HOTKEY_STANDARD(VK_OEM_2),     HOTKEY_STANDARD(VK_OEM_3),     HOTKEY_STANDARD(VK_OEM_4),
    HOTKEY_STANDARD(VK_OEM_5),     HOTKEY_STANDARD(VK_OEM_6),     HOTKEY_STANDARD(VK_OEM_7),
    HOTKEY_STANDARD(VK_OEM_102),
};
#undef HOTKEY_STANDARD

bool HotKeyStandardKey(const CString& name, WORD& key) {
  for (const auto& standard : kHotKeyStandardKeys)
    if (name == standard.name) {
      key = standard.key;
      return true;
    }
  return false;
}

// One combination's words into the key and modifiers; the key may carry
// over from the combination before. A name is the resource file's first
// (its ids may give a key another code), the keyboard's after.
void HotKeyReadCombination(const CString& combination, const CString& text, VXRMLoader* loader, WORD& key,
                           WORD& modifiers) {
  CString upper(combination);
  upper.Trim();
  upper.MakeUpper();
  upper = upper.Left(kHotKeyLongestCombination);
  std::vector<CString> words;
  VXStringHelper::Tokenize(upper, words, u'+', u'"', false, false);
  const HotKeyWordMap& table = HotKeyWords();
  for (const CString& word : words) {
    const auto known = table.find(word);
    const CString name = known != table.end() ? known->second : word;
    if (name == u"+") key = kHotKeyMainPlus;
    else if (name == u"-") key = kHotKeyMainMinus;
    else if (name == u"VK_MENU") modifiers |= FALT;
    else if (name == u"VK_CONTROL") modifiers |= FCONTROL;
    else if (name == u"VK_SHIFT") modifiers |= FSHIFT;
    else if (!HotKeyGlobalID(loader, name, key) && !HotKeyStandardKey(name, key)) {
      key = static_cast<WORD>(word[0]);
      if (word.GetLength() > 1)
        HotKeyWarn(loader,
                   u"Unknown key combination while processing hotkey '%s'. Use ; to separate alternative hotkeys "
                   u"and | to indicate two-key hotkeys",
                   text);
    }
  }
}

bool HotKeyIsSequence(const CVXRMHotKey::SHotKeyData& key) { return (key.KeyFlags & CVXRMHotKey::kTwoKeys) != 0; }

// Single combinations before sequences, then by key plus modifiers.
bool HotKeyOrdersBefore(const CVXRMHotKey::SHotKeyData& a, const CVXRMHotKey::SHotKeyData& b) {
  if (HotKeyIsSequence(a) != HotKeyIsSequence(b)) return !HotKeyIsSequence(a);
  return a.Key1 + a.Modifiers1 < b.Key1 + b.Modifiers1;
}

// The user locale's list separator with a blank on each side, read once
// per thread for each user locale: a load makes a hot key for every command.
const CString& HotKeyUserSeparator() {
  thread_local LCID lcid = static_cast<LCID>(-1);
  thread_local CString separator;
  const LCID user = GetUserDefaultLCID();
  if (user != lcid) {
    VXNLSLocale locale;
    separator.Format(u" %s ", locale.DefListSep().GetString());
    lcid = user;
  }
  return separator;
}
}  // namespace

CVXRMHotKey::CVXRMHotKey() : m_separator(HotKeyUserSeparator()) {}

CVXRMHotKey::CVXRMHotKey(const CVXRMHotKey& other) = default;
CVXRMHotKey& CVXRMHotKey::operator=(const CVXRMHotKey& other) = default;
CVXRMHotKey::CVXRMHotKey(CVXRMHotKey&& other) noexcept = default;
CVXRMHotKey& CVXRMHotKey::operator=(CVXRMHotKey&& other) noexcept = default;
CVXRMHotKey::~CVXRMHotKey() = default;

bool CVXRMHotKey::SetFromString(const CString& strText, VXRMLoader* loader) {
  std::vector<CString> alternatives;
  VXStringHelper::Tokenize(strText, alternatives, u';', u'"', false, false);
  for (const CString& alternative : alternatives) {
    std::vector<CString> combinations;
    VXStringHelper::Tokenize(alternative, combinations, u'|', u'"', false, false);
    if (combinations.empty() || combinations.size() > 2) {
      HotKeyWarn(loader,
                 u"Invalid key combination while processing hotkey '%s'. Only one or two hotkeys allowed per entry.",
                 strText);
      return false;
    }
    SHotKeyData record;
    WORD key = 0;
    HotKeyReadCombination(combinations[0], strText, loader, key, record.Modifiers1);
    record.Key1 = key;
    if (combinations.size() == 2) {
      HotKeyReadCombination(combinations[1], strText, loader, key, record.Modifiers2);
      record.Key2 = key;
      record.KeyFlags = kTwoKeys;
    }
    m_keys.push_back(record);
  }
  std::stable_sort(m_keys.begin(), m_keys.end(), HotKeyOrdersBefore);
  return true;
}

CString CVXRMHotKey::GetKeyName(const SHotKeyData& key) const {
  CString name;
  if (key.Key1 == 0 && key.Modifiers1 == 0) return name;
  const struct {
    WORD flag;
    UINT vk;
  } modifiers[] = {{FCONTROL, VK_CONTROL}, {FSHIFT, VK_SHIFT}, {FALT, VK_MENU}};
  for (const auto& modifier : modifiers)
    if (key.Modifiers1 & modifier.flag) name += VXResManager::GetKeyName(modifier.vk, false) + u"+";
  name += VXResManager::GetKeyName(key.Key1, false);
  if (HotKeyIsSequence(key)) name += CString(u",") + VXResManager::GetKeyName(key.Key2, false);
  return name;
}

CString CVXRMHotKey::GetDisplayName() const {
  CString name;
  for (const SHotKeyData& key : m_keys) {
    if (!name.IsEmpty()) name += m_separator;
    name += GetKeyName(key);
  }
  return name;
}

void CVXRMHotKey::GetAccels(UINT nCmdID, std::vector<ACCEL>& accels) const {
  accels.clear();
  for (const SHotKeyData& key : m_keys) {
    if (key.Key1 == 0) continue;
    ACCEL accel{};
    accel.fVirt = static_cast<BYTE>(key.Modifiers1 | FVIRTKEY | FNOINVERT);
    accel.key = key.Key1;
    // Held whole: a command beyond 16 bits is refused by the accelerator
    // table instead of firing the command its low bits name.
    accel.cmd = nCmdID;
    accels.push_back(accel);
  }
}
