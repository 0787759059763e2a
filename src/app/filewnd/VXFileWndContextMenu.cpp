// VXFileWnd: the context menus of the cells, of a group's key item and of
// the empty area (see VXFileWnd.h): the resource menu without what the
// shown kind does not offer, the label sub-menu, and the open commands
// named after the desktop's application for the files' type.
//
// Error rule: as the window's (VXFileWnd.h); a menu whose resource is
// missing is not shown. The script commands belong at the place holder
// 45233; until the script manager lands the place holder goes and nothing
// stands in its place.
#include <algorithm>
#include <vector>

#include "base/VXFileAssociation.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKContextMenus.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"

namespace {

constexpr UINT kContextMenuScripts = 45233;
constexpr UINT kContextMenuOpenNamed = 45517, kContextMenuCustomOrderReset = 45512;
constexpr UINT kContextMenuCategoryOnly = 45511, kContextMenuTimelineOff = 45514, kContextMenuCollectionOnly = 45621;
constexpr size_t kContextMenuNamedBelow = 10;

CRKEngine5* ContextMenuEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

bool VXFileWnd::LoadResourceMenu(UINT menuId, CMenu& menu) {
  return menu.CreatePopupMenu() && CRKResManager::Instance()->GetMenu(static_cast<LONG>(menuId), menu);
}

void VXFileWnd::RemoveMenuCommand(CMenu& menu, UINT command) {
  for (int i = static_cast<int>(menu.GetMenuItemCount()) - 1; i >= 0; --i) {
    if (CMenu* sub = menu.GetSubMenu(i))
      RemoveMenuCommand(*sub, command);
    else if (menu.GetMenuItemID(i) == command)
      menu.RemoveMenu(static_cast<UINT>(i), MF_BYPOSITION);
  }
}

UINT VXFileWnd::GetVersionMaster(const VXFileWndItem* item) const {
  CRKEngine5* engine = ContextMenuEngine();
  if (!item || !(item->m_nRelationState & VXFileWndItem::eRelVersion) || !engine) return 0;
  std::vector<SRelationLink> links;
  if (!engine->RelationManager().GetLinkMasters(item->m_nFileID, links, 0, eRelationVersion) || links.empty()) return 0;
  return links.front().Oid;
}

void VXFileWnd::RemoveByKind(CMenu& menu, const VXFileWndItem& item) const {
  if (m_nKind != eKindCategory) RemoveMenuCommand(menu, kContextMenuCategoryOnly);
  if (m_nKind == eKindFolder) RemoveMenuCommand(menu, kContextMenuCustomOrderReset);
  if (m_nKind == eKindTimeline) RemoveMenuCommand(menu, kContextMenuTimelineOff);
  if (m_nKind != eKindCollection) RemoveMenuCommand(menu, kContextMenuCollectionOnly);
  if (item.m_nRelationState & VXFileWndItem::eRelStackMember) {
    RemoveMenuCommand(menu, fwcmd::ID_CMD_STACK_SETTOP);
  } else {
    RemoveMenuCommand(menu, fwcmd::ID_CMD_STACK_SETCOLOR);
    RemoveMenuCommand(menu, fwcmd::ID_CMD_STACK_RESETCOLOR);
  }
}

// The script manager's commands are not there yet: the place holder goes.
void VXFileWnd::InsertScriptCommands(CMenu& menu) const { RemoveMenuCommand(menu, kContextMenuScripts); }

void VXFileWnd::NameAssociatedApplications(CMenu& menu, const VXFileWndItem& item, bool forGroupItem) const {
  CRKEngine5* engine = ContextMenuEngine();
  if (!engine) return;
  std::vector<UINT> files;
  if (forGroupItem)
    files.push_back(item.m_nFileID);
  else
    GetSelectedFileIds(files, false);
  const VXFileAssociation associations;
  VXFileAssociation::SInfo info;
  if (!files.empty() && files.size() < kContextMenuNamedBelow) {
    const CString ext = RKMenuFileExtension(files.front());
    const bool same = std::all_of(files.begin(), files.end(),
                                  [&](UINT file) { return RKMenuFileExtension(file) == ext; });
    if (same && !ext.IsEmpty() && associations.GetFileAssoc(ext, info))
      if (const CString text = RKMenuCommandTextNamed(kContextMenuOpenNamed, info.m_strProgramName); !text.IsEmpty())
        RKMenuSetItemText(menu, fwcmd::ID_CMD_FILE_OPEN, text);
  }
  const UINT master = GetVersionMaster(&item);
  if (master == 0) return;
  const CString masterExt = RKMenuFileExtension(master);
  if (!masterExt.IsEmpty() && associations.GetFileAssoc(masterExt, info))
    if (const CString text = RKMenuCommandTextNamed(fwcmd::ID_CMD_VERSION_OPEN_MASTER, info.m_strProgramName); !text.IsEmpty())
      RKMenuSetItemText(menu, fwcmd::ID_CMD_VERSION_VIEWER, text);
}

bool VXFileWnd::BuildContextMenu(const VXFileWndItem* item, bool forGroupItem, CMenu& menu) {
  if (!item) {
    if (!LoadResourceMenu(kMenuEmpty, menu)) return false;
    InsertScriptCommands(menu);
    return true;
  }
  if (!LoadResourceMenu(forGroupItem ? kMenuKeyItem : kMenuCell, menu)) return false;
  RemoveByKind(menu, *item);
  if (CMenu* labels = RKMenuSubMenuStartingWith(menu, fwcmd::ID_CMD_LABEL_NONE)) AppendLabelCommands(*labels);
  InsertScriptCommands(menu);
  NameAssociatedApplications(menu, *item, forGroupItem);
  return true;
}

void VXFileWnd::ShowContextMenu(CPoint point) {
  int row = -1, index = -1;
  const int element = HitTestRow(point, row) ? HitTestElement(point, row, index) : eElemNone;
  const VXFileWndItem* item = element == eElemCell || element == eElemCellFrame ? GetItem(index)
                              : element == eElemKeyItem                        ? m_rows[row].pGroup->GetKeyItem()
                                                                               : nullptr;
  CPoint screen = point;
  if (m_hWnd) ClientToScreen(&screen);
  if (element == eElemHeader || element == eElemHeaderText) {
    // The group menu acts on the group under it (m_pContextGroup, set by the right press).
    m_pContextGroup = m_rows[row].pGroup;
    CRKResManager::Instance()->TrackPopupMenu(static_cast<LONG>(kMenuGroupHeader), GetCommandBars(), nullptr,
                                              TPM_RIGHTBUTTON, this, 0, screen.x, screen.y);
    return;
  }
  CMenu menu;
  if (!BuildContextMenu(item, element == eElemKeyItem, menu)) return;
  CWnd* main = AfxGetMainWnd();
  if (item) {
    auto* frame = dynamic_cast<CMainFrame*>(main);
    CXTPCommandBars::TrackPopupMenu(&menu, TPM_RIGHTBUTTON, screen.x, screen.y, main, nullptr, this,
                                    frame ? frame->GetCommandBars() : nullptr);
    return;
  }
  UINT flags = TPM_RIGHTBUTTON;
  if (::GetSystemMetrics(SM_MENUDROPALIGNMENT)) flags |= TPM_RIGHTALIGN;
  CXTPCommandBars::TrackPopupMenu(&menu, flags, screen.x, screen.y, main, nullptr, this, GetCommandBars());
}

// The key item's menu acts on its group meanwhile (m_pContextGroup, set by the right press).
void VXFileWnd::OnContextMenu(CWnd* pWnd, CPoint pos) {
  (void)pWnd;
  CPoint point = pos;
  if (pos.x == -1 && pos.y == -1) {
    // From the keyboard: at the focused cell.
    CRect cell;
    const VXFileWndItem* focused = GetFocusedItem();
    if (!focused || !GetCellClientRect(*focused, cell)) return;
    point = cell.CenterPoint();
  } else if (m_hWnd) {
    ScreenToClient(&point);
  }
  ShowContextMenu(point);
}
