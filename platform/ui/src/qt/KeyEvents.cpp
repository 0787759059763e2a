// Qt's key events as Windows' key input. The scan code is the key's place
// on the keyboard: the native scan code is an X11 key code (the Linux input
// code plus 8, as the xcb platform reports it), turned into the set-1 code
// Windows reports. The virtual key: the keypad's keys by their keypad
// codes, letters and digits as the user's layout types them (Ctrl+Z is
// Ctrl+Z on a German keyboard too), the named keys by Qt's key, every other
// key by its place on the US layout (AltGr+Q is VK 'Q' whatever it types).
// AltGr comes as Windows reports it: left Ctrl with right Alt.
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <functional>
#include <iterator>

#include "qt/GuiQt.h"
#include "ui/Keyboard.h"
#include "user/KeyInput.h"

namespace plat::ui::qt {
namespace {

using detail::KeyInput;

// The Linux input codes whose set-1 codes are not the code itself.
struct KeyEventsScanEntry {
  unsigned linuxCode;
  UINT scan;
};
constexpr KeyEventsScanEntry kKeyEventsExtended[] = {
    {69, KF_EXTENDED | 0x45},  {96, KF_EXTENDED | 0x1C},  {97, KF_EXTENDED | 0x1D},  {98, KF_EXTENDED | 0x35},
    {99, KF_EXTENDED | 0x37},  {100, KF_EXTENDED | 0x38}, {102, KF_EXTENDED | 0x47}, {103, KF_EXTENDED | 0x48},
    {104, KF_EXTENDED | 0x49}, {105, KF_EXTENDED | 0x4B}, {106, KF_EXTENDED | 0x4D}, {107, KF_EXTENDED | 0x4F},
    {108, KF_EXTENDED | 0x50}, {109, KF_EXTENDED | 0x51}, {110, KF_EXTENDED | 0x52}, {111, KF_EXTENDED | 0x53},
    {119, 0x45},               {125, KF_EXTENDED | 0x5B}, {126, KF_EXTENDED | 0x5C}, {127, KF_EXTENDED | 0x5D},
    {183, 0x64},               {184, 0x65},               {185, 0x66},               {186, 0x67},
    {187, 0x68},               {188, 0x69},               {189, 0x6A},               {190, 0x6B},
    {191, 0x6C},               {192, 0x6D},               {193, 0x6E},               {194, 0x76},
};

// 0 when the event carries no scan code this table knows.
UINT KeyEventsScanOfNative(quint32 native) {
  if (native <= 8) return 0;
  const unsigned code = native - 8;
  for (const KeyEventsScanEntry& e : kKeyEventsExtended)
    if (e.linuxCode == code) return e.scan;
  return code <= 88 && code != 84 ? code : 0;
}

struct KeyEventsVkEntry {
  int qtKey;
  UINT vk;
};
constexpr KeyEventsVkEntry kKeyEventsNamed[] = {
    {Qt::Key_Escape, VK_ESCAPE},     {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Backspace, VK_BACK},    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Insert, VK_INSERT},     {Qt::Key_Delete, VK_DELETE},   {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_Print, VK_SNAPSHOT},    {Qt::Key_SysReq, VK_SNAPSHOT}, {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Home, VK_HOME},         {Qt::Key_End, VK_END},         {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},             {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},
    {Qt::Key_PageUp, VK_PRIOR},      {Qt::Key_PageDown, VK_NEXT},   {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},   {Qt::Key_Alt, VK_MENU},        {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Super_L, VK_LWIN},      {Qt::Key_Super_R, VK_RWIN},    {Qt::Key_Menu, VK_APPS},
    {Qt::Key_CapsLock, VK_CAPITAL},  {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Space, VK_SPACE},       {Qt::Key_Cancel, VK_CANCEL},
};

constexpr KeyEventsVkEntry kKeyEventsKeypad[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},       {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL},  {Qt::Key_Slash, VK_DIVIDE},
    {Qt::Key_Enter, VK_RETURN},      {Qt::Key_Return, VK_RETURN},
};

UINT KeyEventsFind(const KeyEventsVkEntry* begin, const KeyEventsVkEntry* end, int key) {
  for (const KeyEventsVkEntry* e = begin; e != end; ++e)
    if (e->qtKey == key) return e->vk;
  return 0;
}

UINT KeyEventsVk(const QKeyEvent& e, UINT scan) {
  const int key = e.key();
  if (e.modifiers() & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + (key - Qt::Key_0);
    if (UINT vk = KeyEventsFind(std::begin(kKeyEventsKeypad), std::end(kKeyEventsKeypad), key)) return vk;
  }
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return static_cast<UINT>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
  if (UINT vk = KeyEventsFind(std::begin(kKeyEventsNamed), std::end(kKeyEventsNamed), key)) return vk;
  if (scan) return MapVirtualKeyW(((scan & KF_EXTENDED) ? 0xE000 : 0) | (scan & 0xFF), MAPVK_VSC_TO_VK);
  const QString text = e.text();
  if (text.size() == 1) {
    const SHORT typed = VkKeyScanW(text.at(0).unicode());
    if (typed != -1) return typed & 0xFF;
  }
  return 0;
}

// The scan code of a key whose event carries none: the table's, extended
// for the keys Windows reports so.
UINT KeyEventsScanOfVk(UINT vk, bool keypad) {
  const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  const bool extended = (!keypad && vk >= VK_PRIOR && vk <= VK_DELETE && vk != VK_SNAPSHOT) || vk == VK_DIVIDE ||
                        (keypad && vk == VK_RETURN) || vk == VK_LWIN || vk == VK_RWIN || vk == VK_APPS ||
                        vk == VK_NUMLOCK;
  return scan | (extended && scan ? KF_EXTENDED : 0);
}

std::u16string KeyEventsText(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// The event's virtual key (0 for none) and its scan code.
UINT KeyEventsKeyOf(const QKeyEvent& e, UINT* scan) {
  *scan = KeyEventsScanOfNative(e.nativeScanCode());
  const UINT vk = KeyEventsVk(e, *scan);
  if (vk && !*scan) *scan = KeyEventsScanOfVk(vk, (e.modifiers() & Qt::KeypadModifier) != 0);
  return vk;
}

}  // namespace

void QueueKeyEvent(HWND hwnd, const QKeyEvent& e, std::function<void()> deliver) {
  const bool down = e.type() == QEvent::KeyPress;
  if (e.key() == Qt::Key_AltGr) {
    // Left Ctrl first, then right Alt, both ways, as Windows reports AltGr.
    detail::QueueKeyInput(hwnd, KeyInput{VK_CONTROL, 0x1D, down, e.isAutoRepeat(), {}, {}});
    detail::QueueKeyInput(hwnd, KeyInput{VK_MENU, KF_EXTENDED | 0x38, down, e.isAutoRepeat(), {}, std::move(deliver)});
    return;
  }
  UINT scan = 0;
  const UINT vk = KeyEventsKeyOf(e, &scan);
  const std::u16string text = KeyEventsText(e.text());
  if (!vk) {
    // A key Windows has no code for still types its text; a control gets
    // at once what makes no message.
    if (down && !text.empty())
      detail::QueueCharInput(hwnd, text, std::move(deliver));
    else if (deliver)
      deliver();
    return;
  }
  // Control characters (Ctrl+A's 0x01, Escape, Backspace) are typed as Qt
  // reports them, as Windows types them.
  detail::QueueKeyInput(hwnd, KeyInput{vk, scan, down, e.isAutoRepeat(), text, std::move(deliver)});
}

void NoteToolkitKeyEvent(const QKeyEvent& e) {
  const bool down = e.type() == QEvent::KeyPress;
  if (e.key() == Qt::Key_AltGr) {
    detail::KeyStateTakeToolkitKey(VK_CONTROL, 0x1D, down, e.isAutoRepeat());
    detail::KeyStateTakeToolkitKey(VK_MENU, KF_EXTENDED | 0x38, down, e.isAutoRepeat());
    return;
  }
  UINT scan = 0;
  if (const UINT vk = KeyEventsKeyOf(e, &scan)) detail::KeyStateTakeToolkitKey(vk, scan, down, e.isAutoRepeat());
}

void QueueInputMethodEvent(HWND hwnd, const QInputMethodEvent& e) {
  if (!e.commitString().isEmpty()) detail::QueueCharInput(hwnd, KeyEventsText(e.commitString()));
}

}  // namespace plat::ui::qt
