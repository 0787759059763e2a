// The resource manager's menus: Windows menus and pop-up menus built from
// the menu trees, accelerator tables, hot key managers and command arrays,
// and the menu lookups. The trees themselves are VXRMMenu; the rest of the
// manager is in VXResManager.cpp.
#include <algorithm>
#include <new>

#include "base/TZLLogfile.h"
#include "resources/VXRMHotKeyManager.h"
#include "resources/VXRMMenu.h"
#include "resources/VXResManager.h"
#include "ui/AfxWin.h"
#include "ui/Menus.h"
#include "ui/XTPCommandBars.h"

namespace {
constexpr char16_t kResManagerMenusLogSource[] = u"VXResManager";

const VXRMMenu* ResManagerMenusAsMenu(const VXRMMenuItemBase* node) {
  return node && node->Type() == VXRMMenuItemBase::eMenu ? static_cast<const VXRMMenu*>(node) : nullptr;
}

const VXRMMenuItem* ResManagerMenusAsItem(const VXRMMenuItemBase* node) {
  return node && node->Type() == VXRMMenuItemBase::eItem ? static_cast<const VXRMMenuItem*>(node) : nullptr;
}

// Counts a menu entered for as long as it is built.
class ResManagerMenusLevel {
 public:
  explicit ResManagerMenusLevel(int& level) : m_level(++level) {}
  ~ResManagerMenusLevel() { --m_level; }
  ResManagerMenusLevel(const ResManagerMenusLevel&) = delete;
  ResManagerMenusLevel& operator=(const ResManagerMenusLevel&) = delete;
  int Value() const { return m_level; }

 private:
  int& m_level;
};

// Depth first, in order: the first node of the number with a string id.
CString ResManagerMenusResID(const VXRMMenuItemBase* node, LONG nID) {
  if (node->ID() == nID && !node->ResID().IsEmpty()) return node->ResID();
  if (const VXRMMenu* menu = ResManagerMenusAsMenu(node))
    for (const VXRMMenuItemBase* child : menu->Items()) {
      CString found = ResManagerMenusResID(child, nID);
      if (!found.IsEmpty()) return found;
    }
  return CString();
}

void ResManagerMenusCommands(const VXRMMenuItemBase* node, bool bSkipFlagged, std::vector<LONG>& commands) {
  if (const VXRMMenu* menu = ResManagerMenusAsMenu(node)) {
    for (const VXRMMenuItemBase* child : menu->Items()) ResManagerMenusCommands(child, bSkipFlagged, commands);
  } else if (const VXRMMenuItem* item = ResManagerMenusAsItem(node)) {
    if (!bSkipFlagged || !(item->Flags() & VXRMMenuItem::kSkipToolbar)) commands.push_back(item->CommandID());
  } else if (node->Type() == VXRMMenuItemBase::eSeparator) {
    commands.push_back(0);
  }
}
}  // namespace

const VXRMMenu* VXResManager::FindMenu(LONG nMenuID) const {
  for (const VXRMMenuItemBase* node : m_vecMenus)
    if (node->ID() == nMenuID) return ResManagerMenusAsMenu(node);
  return nullptr;
}

bool VXResManager::BuildMenu(CMenu& menu, const VXRMMenuItemBase* node, int& nLevel) {
  ResManagerMenusLevel level(nLevel);
  if (const VXRMMenuItem* item = ResManagerMenusAsItem(node))
    return menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(item->ID()), item->GetDisplayText().GetString()) != FALSE;
  if (node->Type() == VXRMMenuItemBase::eSeparator) return menu.AppendMenu(MF_SEPARATOR) != FALSE;
  const VXRMMenu* source = ResManagerMenusAsMenu(node);
  if (!source) return true;
  if (level.Value() == 1) {
    for (const VXRMMenuItemBase* child : source->Items())
      if (!BuildMenu(menu, child, nLevel)) return false;
    return true;
  }
  CMenu popup;
  if (!popup.CreatePopupMenu()) return false;
  for (const VXRMMenuItemBase* child : source->Items())
    if (!BuildMenu(popup, child, nLevel)) return popup.DestroyMenu(), false;
  if (!menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.GetSafeHmenu()), source->Text().GetString()))
    return popup.DestroyMenu(), false;
  // The pop-up now lives and dies with the menu it was appended to.
  popup.Detach();
  return true;
}

bool VXResManager::GetMenu(LONG nMenuID, CMenu& menu) {
  AddHist(SHistItem::eMenu, nMenuID, nullptr);
  const VXRMMenu* found = FindMenu(nMenuID);
  if (!found || !menu.GetSafeHmenu()) return false;
  int level = 0;
  return BuildMenu(menu, found, level);
}

bool VXResManager::BuildMenuAccel(std::vector<ACCEL>& accels, const VXRMMenuItemBase* node, bool bMnemonics,
                                  int& nLevel) {
  ResManagerMenusLevel level(nLevel);
  if (const VXRMMenu* menu = ResManagerMenusAsMenu(node)) {
    for (const VXRMMenuItemBase* child : menu->Items())
      if (!BuildMenuAccel(accels, child, bMnemonics, nLevel)) return false;
    return true;
  }
  const VXRMMenuItem* item = ResManagerMenusAsItem(node);
  if (!item) return true;
  std::vector<ACCEL> own;
  if (item->GetAccel(own)) {
    accels.insert(accels.end(), own.begin(), own.end());
    return true;
  }
  WORD key = 0;
  WORD modifiers = 0;
  if (bMnemonics && item->GetMnemonicKey(key, modifiers))
    accels.push_back(ACCEL{static_cast<BYTE>(FVIRTKEY | FNOINVERT | modifiers), key,
                           static_cast<DWORD>(item->CommandID())});
  return true;
}

bool VXResManager::BuildMenuAccel(VXRMHotKeyManager& manager, const VXRMMenuItemBase* node, bool bMnemonics,
                                  int& nLevel) {
  ResManagerMenusLevel level(nLevel);
  if (const VXRMMenu* menu = ResManagerMenusAsMenu(node)) {
    for (const VXRMMenuItemBase* child : menu->Items())
      if (!BuildMenuAccel(manager, child, bMnemonics, nLevel)) return false;
    return true;
  }
  const VXRMMenuItem* item = ResManagerMenusAsItem(node);
  if (!item) return true;
  VXRMHotKeyManager::SKeyData entry;
  entry.Command = item->CommandID();
  entry.HotKeys = item->HotKey().Keys();
  CVXRMHotKey::SHotKeyData mnemonic;
  if (entry.HotKeys.empty() && bMnemonics && item->GetMnemonicKey(mnemonic.Key1, mnemonic.Modifiers1))
    entry.HotKeys.push_back(mnemonic);
  if (!entry.HotKeys.empty()) manager.KeyData().push_back(std::move(entry));
  return true;
}

// The first menu of the number that gives an accelerator.
bool VXResManager::AppendMenuAccels(LONG nMenuID, bool bMnemonics, std::vector<ACCEL>& accels) {
  for (const VXRMMenuItemBase* node : m_vecMenus) {
    if (node->ID() != nMenuID) continue;
    std::vector<ACCEL> own;
    int level = 0;
    if (BuildMenuAccel(own, node, bMnemonics, level) && !own.empty()) {
      accels.insert(accels.end(), own.begin(), own.end());
      return true;
    }
  }
  return false;
}

HACCEL VXResManager::CreateAcceleratorTableFromMenu(LONG nMenuID, bool bMnemonics) {
  return CreateAcceleratorTableFromMenu(std::vector<LONG>{nMenuID}, bMnemonics);
}

HACCEL VXResManager::CreateAcceleratorTableFromMenu(std::vector<LONG> menuIDs, bool bMnemonics) {
  CTZLogfileMethodTracker tracker(m_log, 2, u"VXResManager::CreateAcceleratorTableFromMenu", __LINE__,
                                  kResManagerMenusLogSource);
  std::vector<ACCEL> accels;
  for (LONG id : menuIDs) AppendMenuAccels(id, bMnemonics, accels);
  if (accels.empty()) return nullptr;
  return CreateAcceleratorTableW(accels.data(), static_cast<int>(accels.size()));
}

void VXResManager::CreateHotKeyManagerFromMenu(LONG nMenuID, VXRMHotKeyManager& manager, bool bAppend,
                                               bool bMnemonics) {
  if (!bAppend) manager.KeyData().clear();
  for (const VXRMMenuItemBase* node : m_vecMenus) {
    int level = 0;
    if (node->ID() == nMenuID) BuildMenuAccel(manager, node, bMnemonics, level);
  }
}

bool VXResManager::GetCommandArrayFromMenu(LONG nMenuID, std::vector<LONG>& commands, bool bSkipFlagged) const {
  commands.clear();
  const VXRMMenu* menu = FindMenu(nMenuID);
  if (!menu) return false;
  ResManagerMenusCommands(menu, bSkipFlagged, commands);
  return true;
}

bool VXResManager::GetCommandArrayFromMenu(LONG nMenuID, UINT*& pArray, UINT& nCount, bool bSkipFlagged) const {
  pArray = nullptr;
  nCount = 0;
  std::vector<LONG> commands;
  if (!GetCommandArrayFromMenu(nMenuID, commands, bSkipFlagged) || !GetCommandArray(commands, pArray)) return false;
  nCount = static_cast<UINT>(commands.size());
  return true;
}

bool VXResManager::GetMenuHelp(LONG nID, CString& strText) const {
  AddHist(SHistItem::eMenu, nID, nullptr);
  const auto found = m_mapHelpTexts.find(nID);
  if (found == m_mapHelpTexts.end()) return false;
  strText = found->second;
  return true;
}

CString VXResManager::GetMenuResID(LONG nID) const {
  for (const VXRMMenuItemBase* node : m_vecMenus) {
    CString found = ResManagerMenusResID(node, nID);
    if (!found.IsEmpty()) return found;
  }
  return CString();
}

LONG VXResManager::GetSubMenuID(LONG nMenuID, LONG nSubMenuID) const {
  AddHist(SHistItem::eMenu, nMenuID, nullptr);
  for (const VXRMMenuItemBase* node : m_vecMenus) {
    const VXRMMenu* menu = node->ID() == nMenuID ? ResManagerMenusAsMenu(node) : nullptr;
    if (!menu) continue;
    const auto& items = menu->Items();
    const auto found = std::find_if(items.begin(), items.end(), [&](const VXRMMenuItemBase* child) {
      return child->Type() == VXRMMenuItemBase::eMenu && child->ID() == nSubMenuID;
    });
    if (found != items.end()) return static_cast<LONG>(found - items.begin());
  }
  return -1;
}

// ---- pop-up menus

bool VXResManager::TrackPopupMenu(CXTPCommandBars* pCommandBars, LONG nMenuID, const POINT& point,
                                  const std::vector<LONG>* pRemove, int nSubMenu, UINT nFlags, CWnd* pOwner,
                                  LPCRECT pRect) {
  CMenu popup;
  if (!popup.CreatePopupMenu()) return false;
  // Whatever happens below, the pop-up is gone when the call returns.
  struct PopupGone {
    CMenu& menu;
    ~PopupGone() { menu.DestroyMenu(); }
  } gone{popup};
  if (!GetMenu(nMenuID, popup)) return false;
  CMenu* used = nSubMenu >= 0 ? popup.GetSubMenu(nSubMenu) : &popup;
  if (!used) return false;
  if (pRemove)
    for (LONG id : *pRemove) used->RemoveMenu(static_cast<UINT>(id), MF_BYCOMMAND);
  return ShowPopupMenu(pCommandBars, *used, point, nFlags, pOwner, pRect);
}

bool VXResManager::ShowPopupMenu(CXTPCommandBars* pCommandBars, CMenu& used, const POINT& point, UINT nFlags,
                                 CWnd* pOwner, LPCRECT pRect) {
  if (!pCommandBars) return used.TrackPopupMenu(nFlags, point.x, point.y, pOwner, pRect) == 1;
  CWnd* main = AfxGetMainWnd();
  return CXTPCommandBars::TrackPopupMenu(&used, nFlags, point.x, point.y, main, nullptr, pOwner ? pOwner : main,
                                         pCommandBars) == 1;
}
