// The shared steps of the context menus (RKContextMenus.h).
#include "src/app/resmanager/RKContextMenus.h"

#include <algorithm>
#include <vector>

#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "resources/VXRMCommand.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Menus.h"

bool RKMenuSetItemText(CMenu& menu, UINT command, const CString& text) {
  bool found = false;
  for (int i = 0; i < static_cast<int>(menu.GetMenuItemCount()); ++i) {
    if (CMenu* sub = menu.GetSubMenu(i))
      found = RKMenuSetItemText(*sub, command, text) || found;
    else if (menu.GetMenuItemID(i) == command)
      found = menu.ModifyMenu(static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, command, text) || found;
  }
  return found;
}

CMenu* RKMenuSubMenuStartingWith(CMenu& menu, UINT command) {
  for (int i = 0; i < static_cast<int>(menu.GetMenuItemCount()); ++i) {
    CMenu* sub = menu.GetSubMenu(i);
    if (!sub) continue;
    if (sub->GetMenuItemCount() > 0 && sub->GetMenuItemID(0) == command) return sub;
    if (CMenu* deeper = RKMenuSubMenuStartingWith(*sub, command)) return deeper;
  }
  return nullptr;
}

void RKMenuAppendLabels(CMenu& menu, UINT maxLabels) {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  if (!engine || !resources) return;
  menu.AppendMenu(MF_SEPARATOR);
  const std::vector<CRKEngine5::SLabelDef>& labels = engine->XMPGetLabelDefs();
  const UINT count = std::min<UINT>(maxLabels, static_cast<UINT>(labels.size()));
  for (UINT i = 0; i < count; ++i) {
    const UINT command = CRKResManager::kFirstLabelCommand + i;
    VXRMCommand resource;
    const CString key = resources->GetCommand(static_cast<LONG>(command), resource) ? resource.GetHotKeyName() : CString();
    CString text;
    text.Format(u"%s\t%s", labels[i].Name.GetString(), key.GetString());
    menu.AppendMenu(MF_STRING, command, text);
  }
}

CString RKMenuCommandTextNamed(UINT textCommand, const CString& application) {
  CString text;
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !resources->GetCommandDisplayText(static_cast<LONG>(textCommand), text, false) ||
      text.Find(u"{0}") < 0)
    return CString();
  text.Replace(u"{0}", application);
  return text;
}

CString RKMenuFileExtension(UINT fileId) {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  CRKURI location;
  if (!engine || engine->GetFileURI(fileId, location) != 10001u) return CString();
  CString ext = VXFileSystem::GetExtFromFileName(CString(location.WindowsPath().c_str()));
  ext.MakeLower();
  return ext;
}
