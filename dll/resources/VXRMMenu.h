#pragma once
// The items and menus of a menu tree as the resource file's menu table
// gives them. An item carries its command's text, help and hot key; a menu
// (also a sub-menu) its localised name and its children, which it owns and
// deletes. The trees are read-only once loaded.
#include <vector>

#include "resources/VXRMHotKey.h"
#include "resources/VXRMMenuItemBase.h"
#include "resources/VXResMgrExport.h"
#include "ui/Menus.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXRMLoader;

class VXRESMGR_API VXRMMenuItem : public VXRMMenuItemBase {
 public:
  static constexpr ULONG kCanHide = 1;
  static constexpr ULONG kSkipToolbar = 2;

  VXRMMenuItem() : VXRMMenuItemBase(eItem) {}
  ~VXRMMenuItem() override;

  CString& HelpText() { return m_strHelpText; }
  const CString& HelpText() const { return m_strHelpText; }
  LONG& HelpID() { return m_nHelpID; }
  LONG HelpID() const { return m_nHelpID; }
  ULONG& Flags() { return m_nFlags; }
  ULONG Flags() const { return m_nFlags; }
  CVXRMHotKey& HotKey() { return m_hotKey; }
  const CVXRMHotKey& HotKey() const { return m_hotKey; }

  bool CanHide() const { return (m_nFlags & kCanHide) != 0; }
  // The text, then a tab and the hot key's name when it has one.
  virtual CString GetDisplayText() const;
  CString GetHotKeyName() const { return m_hotKey.GetDisplayName(); }
  void SetHotkey(const CString& strText, VXRMLoader* loader);
  // The hot key's accelerators for the command; true when there is one.
  bool GetAccel(std::vector<ACCEL>& accels) const;
  // The key of the mnemonic of the display text with the modifiers
  // (FSHIFT, FCONTROL, FALT) that type it: a letter its upper-case key, a
  // digit its own, another character the key of the layout that types it.
  // False without a mnemonic or for a character no key types.
  bool GetMnemonicKey(WORD& key, WORD& modifiers) const;
  // The character after the first "&" that is no doubled "&&"; 0 when none.
  static char16_t MnemonicChar(const CString& strText);

 protected:
  explicit VXRMMenuItem(EType eType) : VXRMMenuItemBase(eType) {}

 private:
  CString m_strHelpText;
  LONG m_nHelpID = 0;
  ULONG m_nFlags = 0;
  CVXRMHotKey m_hotKey;
};

class VXRESMGR_API VXRMMenu : public VXRMMenuItem {
 public:
  VXRMMenu() : VXRMMenuItem(eMenu) {}
  ~VXRMMenu() override;

  // The menu owns the node from now.
  void AddItem(VXRMMenuItemBase* item) { m_items.push_back(item); }
  std::vector<VXRMMenuItemBase*>& Items() { return m_items; }
  const std::vector<VXRMMenuItemBase*>& Items() const { return m_items; }
  // Deletes every node of the list and empties it.
  static void Clear(std::vector<VXRMMenuItemBase*>& items);

 private:
  std::vector<VXRMMenuItemBase*> m_items;
};
