// The loader's menu table: each top-level menu read into a tree of
// sub-menus, separators and command items, the menu references later texts
// expand, and the check for mnemonics used twice on a menu's first level.
// The frame of the load is in VXRMLoader.cpp.
#include <algorithm>
#include <memory>
#include <set>

#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "resources/VXRMLoader.h"
#include "resources/VXRMMenu.h"

namespace {
// The level of the duplicate-mnemonic notes: detail for translators only.
constexpr int kLoaderMenusDuplicateLevel = 10;
}  // namespace

bool VXRMLoader::LoadMenuTable(IXMLDOMElementPtr section, std::vector<VXRMMenuItemBase*>& menus,
                               const std::vector<VXRMCommand>& commands) {
  CTZLogfileMethodTracker tracker(m_log, 2, u"VXRMLoader::LoadMenuTable", __LINE__, kLogSource);
  VXRMMenu::Clear(menus);
  for (IXMLDOMElementPtr element : SelectElements(section, u"menu")) {
    auto menu = std::make_unique<VXRMMenu>();
    if (!LoadMenuNode(element, menu.get(), commands)) return false;
    CheckMenuMnemonics(*menu);
    menus.push_back(menu.release());
  }
  return true;
}

bool VXRMLoader::LoadMenuNode(IXMLDOMElementPtr element, VXRMMenu* menu, const std::vector<VXRMCommand>& commands) {
  CString resid;
  if (!VXXML::HasAttribute(element, u"resid", resid)) return Fail(u"Missing resid for menu ");
  menu->ResID() = ExpandText(resid, false);
  menu->ID() = m_commandIDs.MapStrID(menu->ResID(), nullptr);
  if (menu->ID() == 0) menu->ID() = m_menuIDs.MapStrID(menu->ResID(), nullptr);
  menu->Text().Empty();
  for (IXMLDOMElementPtr child : SelectElements(element, u"*"))
    if (!ReadMenuChild(child, menu, commands)) return false;
  return true;
}

bool VXRMLoader::ReadMenuChild(IXMLDOMElementPtr child, VXRMMenu* menu, const std::vector<VXRMCommand>& commands) {
  const CString name = child->GettagName();
  if (name == u"name") return ReadMenuName(child, menu);
  if (name == u"item") return ReadMenuItem(child, menu, commands);
  if (name == u"separator") {
    auto separator = std::make_unique<VXRMMenuItemBase>();
    separator->Type() = VXRMMenuItemBase::eSeparator;
    menu->AddItem(separator.release());
    return true;
  }
  if (name != u"menu") return true;
  auto sub = std::make_unique<VXRMMenu>();
  if (!LoadMenuNode(child, sub.get(), commands)) return false;
  menu->AddItem(sub.release());
  return true;
}

bool VXRMLoader::ReadMenuName(IXMLDOMElementPtr name, VXRMMenu* menu) {
  IXMLDOMElementPtr language = FindLangElement(name, u"n");
  if (!language) {
    m_strError.Format(u"Missing lang node for menu %s", menu->ResID().GetString());
    return false;
  }
  menu->Text() = ExpandText(VXXML::NodeTypedValue(language), true);
  m_menuRefs.insert_or_assign(menu->ResID(), menu->Text());
  CString text;
  if (VXXML::HasAttribute(language, u"helpid", text) && !(text = ExpandText(text, false)).IsEmpty())
    menu->HelpID() = m_helpIDs.AddID(text, 0, false, nullptr);
  if (VXXML::HasAttribute(language, u"hotkey", text) && !(text = ExpandText(text, false)).IsEmpty())
    menu->SetHotkey(text, this);
  if (VXXML::HasAttribute(language, u"helptext", text)) menu->HelpText() = ExpandText(text, true);
  return true;
}

bool VXRMLoader::ReadMenuItem(IXMLDOMElementPtr element, VXRMMenu* menu, const std::vector<VXRMCommand>& commands) {
  const CString id = ExpandText(VXXML::NodeTypedValue(element), true);
  auto item = std::make_unique<VXRMMenuItem>();
  item->ID() = m_commandIDs.MapStrID(id, nullptr);
  if (item->ID() <= 0) {
    m_strError.Format(u"Missing command id for menu %s item %s", menu->ResID().GetString(), id.GetString());
    return false;
  }
  ReadMenuItemFlag(element, u"canhide", VXRMMenuItem::kCanHide, *item);
  ReadMenuItemFlag(element, u"skiptoolbar", VXRMMenuItem::kSkipToolbar, *item);
  const auto command = std::find(commands.begin(), commands.end(), item->ID());
  if (command == commands.end()) {
    m_strError.Format(u"Command not found menu %s item %s", menu->ResID().GetString(), id.GetString());
    return false;
  }
  item->HelpID() = command->HelpID();
  item->HelpText() = command->HelpText();
  item->HotKey() = command->HotKey();
  item->Text() = command->Text();
  item->CommandID() = command->ID();
  menu->AddItem(item.release());
  return true;
}

// A written flag is cleared, then set when its value reads as true.
void VXRMLoader::ReadMenuItemFlag(IXMLDOMElementPtr element, const char16_t* pszAttribute, ULONG nFlag,
                                  VXRMMenuItem& item) {
  CString text;
  if (!VXXML::HasAttribute(element, pszAttribute, text)) return;
  item.Flags() &= ~nFlag;
  bool value = false;
  if (VXXML::ParseBool(text, value) && value) item.Flags() |= nFlag;
}

// Items are compared with items and sub-menus with sub-menus, on the first
// level only: deeper levels are the translator's own business.
void VXRMLoader::CheckMenuMnemonics(const VXRMMenu& menu) const {
  if (!m_log || m_log->GetLogLevel() < kLoaderMenusDuplicateLevel) return;
  std::set<char16_t> items;
  std::set<char16_t> menus;
  for (const VXRMMenuItemBase* child : menu.Items()) {
    const bool isMenu = child->Type() == VXRMMenuItemBase::eMenu;
    if (!isMenu && child->Type() != VXRMMenuItemBase::eItem) continue;
    const char16_t mnemonic = VXRMMenuItem::MnemonicChar(child->Text());
    if (mnemonic == 0 || (isMenu ? menus : items).insert(mnemonic).second) continue;
    CString note;
    note.Format(isMenu ? u"Duplicate hotkey for menu %s, %ld (%s), '%s'" : u"Duplicate hotkey for menu %s, entry %ld (%s), '%s'",
                m_menuIDs.MapNumID(menu.ID()).GetString(), child->ID(), m_commandIDs.MapNumID(child->ID()).GetString(),
                child->Text().GetString());
    m_log->AddInformal(note.GetString(), kLoaderMenusDuplicateLevel, __LINE__, kLogSource);
  }
}
