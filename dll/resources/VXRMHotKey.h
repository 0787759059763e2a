#pragma once
// The hot key of a command or menu item: the key combinations that trigger
// it, parsed from the resource file's text ("Ctrl+Shift+F5", "F2;Ctrl+F2",
// the two-key sequence "Ctrl+K|Ctrl+C"), shown as a display name with the
// layout's key names and turned into accelerator entries.
//
// A hot key is a value: copies share nothing. Parsing runs on the loading
// thread; the process-wide table of key words it reads is built once, whole,
// before its first reader sees it, so loaders on two threads may parse at
// once.
//
// Error rule: parsing never throws; a faulty entry stops the parse with a
// warning in the loader's log and false (the records read before it stay).
#include <vector>

#include "resources/VXResMgrExport.h"
#include "ui/Menus.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXRMLoader;

class VXRESMGR_API CVXRMHotKey : public CObject {
 public:
  // One alternative: a key with its modifiers (FSHIFT, FCONTROL, FALT), or
  // a two-key sequence (KeyFlags bit 0) whose second combination follows.
  struct SHotKeyData {
    DWORD KeyFlags = 0;
    WORD Key1 = 0;
    WORD Modifiers1 = 0;
    WORD Key2 = 0;
    WORD Modifiers2 = 0;
  };
  static constexpr DWORD kTwoKeys = 1;

  // The separator between alternatives is the user locale's list separator
  // with a blank on each side.
  CVXRMHotKey();
  CVXRMHotKey(const CVXRMHotKey& other);
  CVXRMHotKey& operator=(const CVXRMHotKey& other);
  CVXRMHotKey(CVXRMHotKey&& other) noexcept;
  CVXRMHotKey& operator=(CVXRMHotKey&& other) noexcept;
  ~CVXRMHotKey() override;

  // Appends the text's alternatives (";" between them, "|" between the two
  // combinations of a sequence, "+" between the words of a combination),
  // then sorts every record: single combinations first, each group by key
  // plus modifiers, records of equal sums in their order of writing. Key
  // names beyond the built-in words come from the loader's global ids, then
  // from the keyboard's virtual-key names (VK_F5, VK_NUMPAD0 ...), so that
  // "F5" is F5 whether or not the file defines VK_F5; the loader may be null
  // (no ids, no log). False, unsorted, at an entry of no or more than two
  // combinations.
  bool SetFromString(const CString& strText, VXRMLoader* loader);
  // Every alternative's name, the separator between them.
  CString GetDisplayName() const;
  // Empties the list, then one entry per record with a key: the first
  // combination as a virtual key, without inverting the menu.
  void GetAccels(UINT nCmdID, std::vector<ACCEL>& accels) const;
  std::vector<SHotKeyData>& Keys() { return m_keys; }
  const std::vector<SHotKeyData>& Keys() const { return m_keys; }
  const CString& Separator() const { return m_separator; }

 protected:
  // "Ctrl+Shift+F5"; a sequence "Ctrl+K,C" (its second modifiers not shown).
  CString GetKeyName(const SHotKeyData& key) const;

 private:
  std::vector<SHotKeyData> m_keys;
  CString m_separator;
};
