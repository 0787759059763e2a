// The hot key manager: the command list, the key state, and the
// translation of key messages with the wait for a sequence's second key.
#include "resources/VXRMHotKeyManager.h"

#include <algorithm>

#include "gui/VXGUIWndHelper.h"
#include "resources/VXResManager.h"
#include "ui/AfxWin.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "win32/Sync.h"

namespace {
bool HotKeyManagerIsDown(int nVirtKey) { return (GetKeyState(nVirtKey) & 0x8000) != 0; }

bool HotKeyManagerIsKeyDown(UINT message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }

bool HotKeyManagerIsModifierKey(WPARAM key) { return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU; }

// The messages after which the user is doing something else than
// finishing the sequence.
bool HotKeyManagerEndsWait(UINT message) {
  return message == WM_COMMAND || message == WM_ACTIVATE || message == WM_LBUTTONDOWN || message == WM_NCACTIVATE ||
         message == WM_CLOSE || message == WM_SYSCOMMAND;
}

constexpr int kHotKeyManagerModifierBits = FSHIFT | FCONTROL | FALT;
}  // namespace

VXRMHotKeyManager::VXRMHotKeyManager(VXResManager* resManager) : m_pResManager(resManager) {}
VXRMHotKeyManager::VXRMHotKeyManager(const VXRMHotKeyManager& other) = default;
VXRMHotKeyManager& VXRMHotKeyManager::operator=(const VXRMHotKeyManager& other) = default;
VXRMHotKeyManager::~VXRMHotKeyManager() = default;

bool VXRMHotKeyManager::AddAccel(LONG nCommand) {
  VXRMCommand command;
  std::vector<ACCEL> accels;
  if (m_pResManager && m_pResManager->GetCommand(nCommand, command) && command.GetAccel(accels))
    m_keyData.push_back(SKeyData{command.HotKey().Keys(), nCommand});
  return true;
}

bool VXRMHotKeyManager::RemoveAccel(LONG nCommand) {
  const auto found =
      std::find_if(m_keyData.begin(), m_keyData.end(), [&](const SKeyData& entry) { return entry.Command == nCommand; });
  if (found == m_keyData.end()) return false;
  m_keyData.erase(found);
  return true;
}

bool VXRMHotKeyManager::LoadAccelFromMenu(LONG nMenuID, bool bMnemonics) {
  return LoadAccelFromMenu(std::vector<LONG>{nMenuID}, bMnemonics);
}

bool VXRMHotKeyManager::LoadAccelFromMenu(const std::vector<LONG>& menuIDs, bool bMnemonics) {
  if (!m_pResManager) {
    m_keyData.clear();
    return true;
  }
  bool append = false;
  for (LONG id : menuIDs) {
    m_pResManager->CreateHotKeyManagerFromMenu(id, *this, append, bMnemonics);
    append = true;
  }
  if (menuIDs.empty()) m_keyData.clear();
  return true;
}

bool VXRMHotKeyManager::IsMessageOfInterest(UINT message) {
  return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_CHAR || message == WM_SYSCHAR;
}

// AltGr arrives as left Ctrl with right Alt: then only the other Ctrl and
// Alt keys count, so that AltGr alone is neither.
int VXRMHotKeyManager::GetAccelKeyState() const {
  const bool altGr = HotKeyManagerIsDown(VK_RMENU) && HotKeyManagerIsDown(VK_LCONTROL);
  int state = 0;
  if (HotKeyManagerIsDown(altGr ? VK_RCONTROL : VK_CONTROL)) state |= FCONTROL;
  if (HotKeyManagerIsDown(altGr ? VK_LMENU : VK_MENU)) state |= FALT;
  if (HotKeyManagerIsDown(VK_SHIFT)) state |= FSHIFT;
  return state;
}

bool VXRMHotKeyManager::IsAccelMessage(const CVXRMHotKey::SHotKeyData& key, int nKeyState, const MSG* pMsg,
                                       bool bSecond) const {
  if (!HotKeyManagerIsKeyDown(pMsg->message)) return false;
  const WORD wanted = bSecond ? key.Key2 : key.Key1;
  const int modifiers = (bSecond ? key.Modifiers2 : key.Modifiers1) & kHotKeyManagerModifierBits;
  return pMsg->wParam == wanted && (nKeyState & kHotKeyManagerModifierBits) == modifiers;
}

bool VXRMHotKeyManager::FocusAllows(HWND hTarget, bool bFocusWithin, HWND hFocusWnd) const {
  const HWND focusWindow = hFocusWnd ? hFocusWnd : hTarget;
  const HWND focus = ::GetFocus();
  if (bFocusWithin) return focus && VXGUIWndHelper::HasFocusRecurse(focusWindow, focus);
  return focus == focusWindow;
}

void VXRMHotKeyManager::SendCommand(HWND hTarget, LONG nCommand) {
  ::SendMessageW(hTarget, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nCommand), 0), 0);
}

bool VXRMHotKeyManager::TranslateAcceleratorW(HWND hTarget, const MSG* pMsg, bool bCheckFocus, bool bFocusWithin,
                                              HWND hFocusWnd) const {
  if (!m_bEnabled || !pMsg || !IsMessageOfInterest(pMsg->message) || !hTarget || !::IsWindowEnabled(hTarget))
    return false;
  if (bCheckFocus && !FocusAllows(hTarget, bFocusWithin, hFocusWnd)) return false;
  // Character messages are of interest but never match a combination.
  if (!HotKeyManagerIsKeyDown(pMsg->message)) return false;
  const int state = GetAccelKeyState();
  // First the sequences: one whose first combination matches anywhere in
  // the list comes before any single combination.
  LONG command = 0;
  const CVXRMHotKey::SHotKeyData* sequence = FindFirstKey(pMsg->wParam, state, true, command);
  const HWND keys = pMsg->hwnd ? pMsg->hwnd : hTarget;
  if (sequence && WaitForSecondKey(hTarget, keys, *sequence)) return true;  // its command has gone out
  if (!FindFirstKey(pMsg->wParam, state, false, command)) return false;
  SendCommand(hTarget, command);
  return true;
}

// A plain loop: the whole list is walked for every key that matches
// nothing, so the key is compared first, as it rejects nearly every record.
// The function starts a cache line, so that its inner loop keeps its place
// in the lines wherever the library's other code moves the function:
// measured, the search took half as long again when it began 32 bytes into
// a line.
[[gnu::aligned(64)]] const CVXRMHotKey::SHotKeyData* VXRMHotKeyManager::FindFirstKey(WPARAM key, int nKeyState,
                                                                                     bool bSequence,
                                                                                     LONG& nCommand) const {
  const WORD modifiers = static_cast<WORD>(nKeyState & kHotKeyManagerModifierBits);
  const DWORD kind = bSequence ? CVXRMHotKey::kTwoKeys : 0;
  for (const SKeyData& entry : m_keyData)
    for (const CVXRMHotKey::SHotKeyData& record : entry.HotKeys) {
      if (record.Key1 != key || (record.Modifiers1 & kHotKeyManagerModifierBits) != modifiers) continue;
      if ((record.KeyFlags & CVXRMHotKey::kTwoKeys) != kind) continue;
      nCommand = entry.Command;
      return &record;
    }
  return nullptr;
}

bool VXRMHotKeyManager::TranslateAcceleratorW(const CWnd* pTarget, const MSG* pMsg, bool bCheckFocus,
                                              bool bFocusWithin, HWND hFocusWnd) const {
  return TranslateAcceleratorW(pTarget ? pTarget->GetSafeHwnd() : nullptr, pMsg, bCheckFocus, bFocusWithin,
                               hFocusWnd);
}

// Polls without sleeping: the second key must feel as immediate as the first.
bool VXRMHotKeyManager::WaitForSecondKey(HWND hTarget, HWND hKeys, const CVXRMHotKey::SHotKeyData& first) const {
  const ULONGLONG start = GetTickCount64();
  ::SetCapture(hTarget);
  bool sent = false;
  if (::GetCapture() == hTarget) {
    while (!SecondKeyMessage(hTarget, hKeys, first, sent)) {
      if (GetTickCount64() - start > m_nSequenceWait || ::GetCapture() != hTarget) break;
    }
  }
  // A completed sequence released the capture before its command went out.
  if (!sent && ::GetCapture() == hTarget) ::ReleaseCapture();
  return sent;
}

bool VXRMHotKeyManager::SecondKeyMessage(HWND hTarget, HWND hKeys, const CVXRMHotKey::SHotKeyData& first,
                                         bool& bSent) const {
  // The keys' window first, then the target's (the captured mouse's).
  MSG msg{};
  if (!::PeekMessageW(&msg, hKeys, 0, 0, PM_NOREMOVE) &&
      (hKeys == hTarget || !::PeekMessageW(&msg, hTarget, 0, 0, PM_NOREMOVE)))
    return false;
  const HWND from = msg.hwnd;
  if (HotKeyManagerIsKeyDown(msg.message)) {
    if (HotKeyManagerIsModifierKey(msg.wParam)) {
      ::PeekMessageW(&msg, from, msg.message, msg.message, PM_REMOVE);
      return false;
    }
    bSent = SendSecondKeyCommand(hTarget, from, first, msg);
    return true;
  }
  ::PeekMessageW(&msg, from, msg.message, msg.message, PM_REMOVE);
  ::DispatchMessageW(&msg);
  return HotKeyManagerEndsWait(msg.message);
}

// A key that completes no sequence stays in the queue for the window.
bool VXRMHotKeyManager::SendSecondKeyCommand(HWND hTarget, HWND hKeys, const CVXRMHotKey::SHotKeyData& first,
                                             const MSG& msg) const {
  const int state = GetAccelKeyState();
  for (const SKeyData& entry : m_keyData)
    for (const CVXRMHotKey::SHotKeyData& key : entry.HotKeys) {
      if (key.Key1 != first.Key1 || key.Modifiers1 != first.Modifiers1 || !IsAccelMessage(key, state, &msg, true))
        continue;
      MSG removed{};
      ::PeekMessageW(&removed, hKeys, msg.message, msg.message, PM_REMOVE);
      ::ReleaseCapture();
      SendCommand(hTarget, entry.Command);
      return true;
    }
  return false;
}
