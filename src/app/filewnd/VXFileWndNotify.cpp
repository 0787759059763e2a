// VXFileWnd: the notices of the groups and of the cells' small elements
// ("Orvida_VXFileGroup_Notify", VXFileWndElementNotice.h): expand and
// collapse, presses, releases and clicks with the mouse capture, the
// rating stars, the rating menu, the version and stack counters (see
// VXFileWnd.h). The file commands of the cells are in VXFileWndFileCommands.cpp.
//
// Error rule: as the window's (VXFileWnd.h); nothing leaves the handler,
// and a rating that fails beeps and leaves the task manager as it was.
#include <algorithm>
#include <exception>
#include <vector>

#include "base/RKException.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "resources/VXRMCommand.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndElementNotice.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndTaskPattern.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKContextMenus.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "src/app/tasks/RKTasksRelations.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"

// Handles the group notify message, whose id is fetched here. OnGroupNotify takes the code from
// wParam, answers the expand, collapse and repaint codes itself and passes the rest, with the
// notice behind lParam, to OnElementNotice. From there presses, releases, ratings and counters go
// to their own methods. Clicks, counters and the rating menu first settle selection and focus
// through SelectAsElementClick. Menus and mouse capture are taken for this window, so their
// messages come back to it.
const UINT VXFileWnd::s_nGroupNotifyMessage = VXFileWndGroup::NotifyMessage();

namespace {

constexpr const char16_t* kNotifySource = u"VXFileWndNotify";
// The same number as VXFileWndPane::ePaneMap.
constexpr UINT kNotifyMapPane = 0x0F200208;

using Notice = VXFileWndElementNotice;

COrvidaApp* NotifyApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* NotifyEngine() { return NotifyApp() ? NotifyApp()->GetEngine() : nullptr; }

CPoint NotifyCursor() {
  POINT point{0, 0};
  ::GetCursorPos(&point);
  return CPoint(point.x, point.y);
}

// The high bit means the key is down, the low bit only its toggle state. GetKeyState goes with the
// message being handled, not with the key at this instant.
bool NotifyCtrlDown() { return (::GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// Shown at the screen point for the window: its commands come back to it.
void NotifyTrackMenu(CMenu& menu, CPoint screen, CWnd* owner) {
  CXTPCommandBars::TrackPopupMenu(&menu, TPM_RIGHTBUTTON, screen.x, screen.y, AfxGetMainWnd(), nullptr, owner);
}

void NotifyHint(CPoint screen, LPCWSTR textId) {
  CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  // Without a main frame or a popup manager there is no hint, and the caller goes on.
  if (CRKInfoPopupManager* popups = frame ? frame->GetInfoPopupManager() : nullptr)
    popups->ShowPopupId(screen, textId, CString(textId), true, true, 0);
}

}  // namespace

LRESULT VXFileWnd::OnGroupNotify(WPARAM wParam, LPARAM lParam) {
  const int code = static_cast<int>(wParam);
  try {
    // A posted expand or collapse may come after a reload freed its group:
    // the pointer is never followed.
    if (code == Notice::eGroupExpanded || code == Notice::eGroupCollapsed) {
      m_bPaintedSinceFadeAsked = false;
      StartTimer(kTimerFadeIn, kGroupFadeInDelay);
      return 0;
    }
    if (code == Notice::eInvalidate || code == Notice::eInvalidateToo) {
      if (m_hWnd) Invalidate(FALSE);
      return 0;
    }
    // From here on lParam must point to a notice that lives for the whole call, so these codes
    // have to be sent, not posted. A code above eStackCounter is dropped before the notice is
    // read.
    const auto* notice = reinterpret_cast<const Notice*>(lParam);
    if (!notice || code > Notice::eStackCounter) return 0;
    OnElementNotice(code, *notice);
  } catch (const CRKException& e) {
    COrvidaApp::LogToProgram(true, CString(e.GetErrorMessage().c_str()), __LINE__, kNotifySource);
  } catch (const std::exception& e) {
    COrvidaApp::LogToProgram(true, CString(e.what()), __LINE__, kNotifySource);
  } catch (...) {
    COrvidaApp::LogToProgram(true, u"...", __LINE__, kNotifySource);
  }
  return 0;
}

void VXFileWnd::OnElementNotice(int code, const VXFileWndElementNotice& notice) {
  // May be null; each path that uses it tests it first.
  VXFileWndItem* item = notice.pItem;
  switch (code) {
    case Notice::ePressed: return OnElementPressed(notice);
    case Notice::eReleased: return OnElementReleased(notice);
    case Notice::eClicked:
    case Notice::eClickedCapture:
      if (!item) return;
      SelectAsElementClick(*item);
      if (code == Notice::eClickedCapture) {
        m_bElementCapture = true;
        if (m_hWnd) ::SetCapture(m_hWnd);
      }
      return;
    case Notice::eCaptureEnd:
      // Cleared before the release: ReleaseCapture sends WM_CAPTURECHANGED before it returns, and
      // whatever handles that must find the element capture already over.
      m_bElementCapture = false;
      ::ReleaseCapture();
      if (item) RedrawRow(false, item->m_nRow, item);
      return;
    case Notice::eRatingToggle: return ToggleSelectionRating(notice.dRating);
    case Notice::eRatingMenu: {
      if (!item) return;
      SelectAsElementClick(*item);
      CMenu menu;
      if (!LoadResourceMenu(kMenuRating, menu)) return;
      AppendLabelCommands(menu);
      NotifyTrackMenu(menu, NotifyCursor(), this);
      return;
    }
    case Notice::eGroupItemNotify:
      // A null group, or one without a key item, tells the panes nothing.
      if (const VXFileWndItem* key = notice.pGroup ? notice.pGroup->GetKeyItem() : nullptr)
        NotifyPanes(&key->m_file, ePanesAll, 0, 0, true);
      return;
    case Notice::eVersionCounterHint:
    case Notice::eVersionCounter:
    case Notice::eStackCounterHint:
    case Notice::eStackCounter: return OnCounterNotice(code, notice);
    default: return;
  }
}

// The thumbnail element opens its menu and the map element shows its pane at once. Any other
// element takes the mouse capture, so that the release arrives here even when the cursor has left
// the window.
void VXFileWnd::OnElementPressed(const VXFileWndElementNotice& notice) {
  VXFileWndItem* item = notice.pItem;
  if (item) RedrawRow(false, item->m_nRow, item);
  if (notice.nElement == kElementSetThumbnail) {
    if (item) SetFocusItem(GetItemIndex(item), true, false);
    CMenu menu;
    if (LoadResourceMenu(kMenuSetThumbnail, menu)) NotifyTrackMenu(menu, NotifyCursor(), this);
  } else if (notice.nElement == kElementMap) {
    CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (CViewWndDatabase* view = frame ? frame->GetDatabaseView() : nullptr) view->ShowPanel(kNotifyMapPane);
  } else if (m_hWnd) {
    ::SetCapture(m_hWnd);
  }
}

void VXFileWnd::OnElementReleased(const VXFileWndElementNotice& notice) {
  // The press on this element opened a menu and took no capture, so there is nothing to give back.
  if (notice.nElement == kElementSetThumbnail) return;
  ::ReleaseCapture();
  VXFileWndItem* item = notice.pItem;
  // Focus and command need button 1; any other value ends with the redraw alone.
  if (notice.nButton == 1) {
    if (item) SetFocusItem(GetItemIndex(item), true, false);
    const bool frameCommand =
        notice.nCommandKind == Notice::eCommandFrame || notice.nCommandKind == Notice::eCommandFrameToo;
    // Command 0 means none. SendMessage returns only after the command has run, so the item list
    // may have changed by the next step.
    if (frameCommand && notice.nCommand != 0)
      if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_COMMAND, notice.nCommand, 0);
  }
  // The command may have reloaded the window: the item is looked up again.
  if (item && GetItemIndex(item) >= 0) RedrawRow(false, item->m_nRow, item);
}

// With none or one file selected, the clicked item becomes the whole selection. With two or more
// the selection stays and only the focus moves, so a rating clicked while five files are selected
// reaches all five.
void VXFileWnd::SelectAsElementClick(VXFileWndItem& item) {
  const int selected = static_cast<int>(m_items.CountFlag(VXFileWndItem::eFlagSelected));
  if (selected < 2) {
    ClearSelection();
    SetItemSelected(&item, true, true);
  }
  SetFocusItem(GetItemIndex(&item), true, false);
  RedrawRow(false, item.m_nRow, &item);
}

void VXFileWnd::ToggleSelectionRating(double rating) {
  std::vector<UINT> ids;
  GetSelectedFileIds(ids, false);
  if (ids.empty()) {
    ::MessageBeep(MB_OK);
    return;
  }
  // The lambda holds ids and rating by reference, so it has to run before this method returns.
  ToggleShownSelectionRating(rating, [&] {
    return FileWndRunTask(new CRKTaskMetabaseRating(true), kNotifySource,
                          [&](CRKTaskMetabaseRating& task) { return task.ToggleRating(ids, rating); });
  });
}

// A hint code does all that its plain code does and shows a popup as well, before the toggle or
// the menu.
void VXFileWnd::OnCounterNotice(int code, const VXFileWndElementNotice& notice) {
  VXFileWndItem* item = notice.pItem;
  if (!item) return;
  const bool versions = code == Notice::eVersionCounterHint || code == Notice::eVersionCounter;
  SelectAsElementClick(*item);
  if (code == Notice::eVersionCounterHint) NotifyHint(NotifyCursor(), u"VXR_INFOPOPUP_FILEWND_RELCOUNTERCLICK");
  if (code == Notice::eStackCounterHint) NotifyHint(NotifyCursor(), u"VXR_INFOPOPUP_FILEWND_STACKCOUNTERCLICK");
  // Ctrl toggles only an item that has this bit. Without the bit, or without an engine, a Ctrl
  // click opens the menu like a plain one.
  const DWORD needed = versions ? VXFileWndItem::eRelHasVersions : VXFileWndItem::eRelStackMember;
  CRKEngine5* engine = NotifyEngine();
  if (NotifyCtrlDown() && (item->m_nRelationState & needed) && engine) {
    // A version set is the stack of its master; a file without one stands for it.
    UINT stack = item->m_nStackID;
    // Looked up for versions only; a stack counter keeps m_nStackID. If the lookup for file 12
    // answers false, 12 itself is passed as the stack.
    if (versions && !engine->RelationManager().StackGetStack(item->m_nFileID, eRelationVersion, stack))
      stack = item->m_nFileID;
    const int type = versions ? CRKTaskRelations::kTypeVersions : CRKTaskRelations::kTypeStacks;
    FileWndRunTask(new CRKTaskRelations(true, this), kNotifySource,
                   [&](CRKTaskRelations& task) { return task.StackToggleState(stack, type); });
    return;
  }
  CMenu menu;
  if (!LoadResourceMenu(versions ? kMenuVersionCounter : kMenuStackCounter, menu)) return;
  // An item that has versions but is not itself one gets the menu without these two commands.
  if (versions && !(item->m_nRelationState & VXFileWndItem::eRelVersion)) {
    RemoveMenuCommand(menu, fwcmd::ID_CMD_VERSION_GOTO_MASTER);
    RemoveMenuCommand(menu, fwcmd::ID_CMD_VERSION_VIEWER);
  }
  NotifyTrackMenu(menu, NotifyCursor(), this);
}

void VXFileWnd::AppendLabelCommands(CMenu& menu) const { RKMenuAppendLabels(menu, kMaxLabelCommands); }
