#pragma once
// The pieces every tree client of the database view (Media & Folders,
// Categories, Collections) and its tree pane share: the client's docking
// manager set up and its tree pane docked on the left, the command routing
// that brings the menus and hot keys of the main window to the tree, the
// dark background, a child placed in what the command bars leave, the
// action record handed to the pane window, the prompt an empty tree shows,
// the scopes a reload of the file window runs in, and the tree's view state
// kept per database.
//
// GUI thread only. Error rule: a missing window or manager does nothing;
// the tree state calls answer false when nothing was stored or found, the
// store logging the reason with the caller's source.
#include <functional>

#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/feedback/RKBusyScope.h"
#include "ui/Mouse.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKCommandBarsSiteBase;
class CRKDPManager;
class CRKEngine5;
class CRKFile;
class CRKViewHistory;
class CWnd;
class CXTPPopupBar;
struct AFX_CMDHANDLERINFO;

namespace viewparts {

// Installs the manager on the site with the theme and the database view's
// docking switches; false when it cannot be installed.
bool InstallClientPaneManager(CRKDPManager& manager, CWnd* pSite, int nTheme);
// The tree pane of the id docked on the left, enabled and shown (its window
// is made when the owner hears it shown).
void CreateClientTreePane(CRKDPManager& manager, int nPaneId);
// A command or its update request offered to the client's parts, first
// taker wins: the container, then the tree pane while the focus is in the
// container and not in the tree pane, else the tree pane first; then the
// window of the manager's active pane. The tree's menus and hot keys go to
// the main window, whose routing comes to the client only: without this
// their commands would reach no handler and show disabled.
BOOL RouteClientCommand(CWnd* pContainer, CWnd* pTreePane, CRKDPManager* pManager, UINT nID, int nCode, void* pExtra,
                        AFX_CMDHANDLERINFO* pHandlerInfo);
// The window's client area in the dark panel background.
void PaintDarkBackground(CWnd& window);
// The window's command bars placed and the child moved into the rest. A
// minimised or empty window moves nothing unless bMoveWhenEmpty (a client's
// container then takes the empty rectangle).
void PlaceBelowBars(CRKCommandBarsSiteBase& window, CWnd* pChild, bool bMoveWhenEmpty);
// The docking manager's action record to the pane window attached; 0.
LRESULT HandPaneAction(LPARAM lParam);
// A tree's answer to a stage of its custom draw while it shows a prompt
// instead of items: with bEmpty it asks for the stage after painting and
// there draws the resource text centred and word-wrapped, 8 pixels in
// from the sides, in the colour; else the default drawing.
LRESULT EmptyTreePromptDraw(CWnd& tree, DWORD dwDrawStage, HDC hDC, bool bEmpty, const char16_t* pszTextId,
                            COLORREF color);

// What a reload of the file window runs inside, opened in this order and
// closed in reverse: the wait cursor, the status bar's progress, the busy
// frame, and the engine's update queue held with folder monitoring paused.
class CClientReloadScopes {
 public:
  explicit CClientReloadScopes(CRKEngine5* pEngine);

 private:
  CWaitCursor m_wait;
  CRKStatusBarProgress m_progress{true};
  CRKBusyScope m_busy{true, true, false};
  CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler m_hold;
};

// The tree pane's tool bar at the top of the site, filled from the menu,
// its back button a split button that drops down the history.
void CreateHistoryToolBar(CRKCommandBarsSiteBase& site, LONG nMenu, UINT nBarId, UINT nBackCommand);
// The history's drop-down: back and forward, one button per entry (ids
// from nFirstItem, captions from nameOf, an empty name leaving the entry
// out when bSkipUnnamed), then clear.
void FillHistoryPopup(CXTPPopupBar* pPopup, const CRKViewHistory& history, UINT nBack, UINT nForward, UINT nClear,
                      UINT nFirstItem, UINT nLastItem, bool bSkipUnnamed,
                      const std::function<CString(DWORD)>& nameOf);

// The tree's view state under the key of the database's settings store.
bool StoreTreeState(const char16_t* pszKey, const std::function<void(CRKFile&)>& write, const char16_t* pszSource);
bool LoadTreeState(const char16_t* pszKey, const std::function<void(CRKFile&)>& read);

}  // namespace viewparts
