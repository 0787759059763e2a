#pragma once
// A window's own keyboard dispatcher: a list of commands with their hot key
// records, taken from menus of the resource file or from single commands,
// that turns key messages into WM_COMMAND for a target window, two-key
// sequences included. A window fills it when it is made and calls
// TranslateAcceleratorW from its message pre-translation.
//
// Used on the thread that owns the windows; no locks. The wait for the
// second key of a sequence is a modal loop inside one translation:
// it captures the mouse for the target, dispatches the thread's other
// messages itself and always releases the capture before it returns.
//
// Error rule: the calls answer with bool and never throw; the list holds
// copies, so a later load of the resource file leaves it as it is.
#include <vector>

#include "resources/VXRMHotKey.h"
#include "resources/VXResMgrExport.h"
#include "ui/WinUser.h"
#include "win32/WinTypes.h"

class CWnd;
class VXResManager;

class VXRESMGR_API VXRMHotKeyManager {
 public:
  struct SKeyData {
    std::vector<CVXRMHotKey::SHotKeyData> HotKeys;
    LONG Command = 0;
  };
  // The longest wait for the second key of a sequence.
  static constexpr ULONGLONG kDefaultSequenceWait = 1000;

  explicit VXRMHotKeyManager(VXResManager* resManager);
  VXRMHotKeyManager(const VXRMHotKeyManager& other);
  VXRMHotKeyManager& operator=(const VXRMHotKeyManager& other);
  ~VXRMHotKeyManager();

  // Appends the command's hot keys when it has an accelerator; a number
  // that is no command, or one without keys, changes nothing. Always true.
  bool AddAccel(LONG nCommand);
  // Removes the first entry of the command; false when there is none.
  bool RemoveAccel(LONG nCommand);
  // Replaces the list with the menu's items (the mnemonics of those
  // without keys when bMnemonics). Always true.
  bool LoadAccelFromMenu(LONG nMenuID, bool bMnemonics);
  // The first menu replaces the list, the others append.
  bool LoadAccelFromMenu(const std::vector<LONG>& menuIDs, bool bMnemonics);
  void Enable(bool bEnable) { m_bEnabled = bEnable; }
  std::vector<SKeyData>& KeyData() { return m_keyData; }
  const std::vector<SKeyData>& KeyData() const { return m_keyData; }

  static bool IsMessageOfInterest(UINT message);
  // Sends the command of the first entry whose keys match the message to
  // the target and answers true. With bCheckFocus the focus must be the
  // focus window (the target when null), or lie below it with bFocusWithin.
  // Named as the Windows headers name it (TranslateAccelerator is their
  // macro for this name).
  bool TranslateAcceleratorW(HWND hTarget, const MSG* pMsg, bool bCheckFocus, bool bFocusWithin,
                            HWND hFocusWnd) const;
  bool TranslateAcceleratorW(const CWnd* pTarget, const MSG* pMsg, bool bCheckFocus, bool bFocusWithin,
                            HWND hFocusWnd) const;

  // The sequence wait's limit; tests shorten it.
  ULONGLONG& SequenceWait() { return m_nSequenceWait; }

 protected:
  // FSHIFT, FCONTROL and FALT as they are down now; AltGr (right Alt with
  // left Ctrl) counts as neither Ctrl nor Alt.
  int GetAccelKeyState() const;
  // The message is a key-down of the record's first (or, bSecond, second)
  // key with exactly its modifiers.
  bool IsAccelMessage(const CVXRMHotKey::SHotKeyData& key, int nKeyState, const MSG* pMsg, bool bSecond) const;

 private:
  bool FocusAllows(HWND hTarget, bool bFocusWithin, HWND hFocusWnd) const;
  // The first record of that kind whose first combination the key with
  // that state is, and its entry's command.
  const CVXRMHotKey::SHotKeyData* FindFirstKey(WPARAM key, int nKeyState, bool bSequence, LONG& nCommand) const;
  // The second key comes to the window the first came to (the focus
  // window: the target or a window inside it); its command goes to the target.
  bool WaitForSecondKey(HWND hTarget, HWND hKeys, const CVXRMHotKey::SHotKeyData& first) const;
  // Whether the waiting message ends the wait: true with bSent when it
  // completed a sequence.
  bool SecondKeyMessage(HWND hTarget, HWND hKeys, const CVXRMHotKey::SHotKeyData& first, bool& bSent) const;
  bool SendSecondKeyCommand(HWND hTarget, HWND hKeys, const CVXRMHotKey::SHotKeyData& first, const MSG& msg) const;
  static void SendCommand(HWND hTarget, LONG nCommand);

  bool m_bEnabled = true;
  std::vector<SKeyData> m_keyData;
  VXResManager* m_pResManager = nullptr;
  ULONGLONG m_nSequenceWait = kDefaultSequenceWait;
};
