// The pieces the tree clients and their panes share (see ViewClientParts.h).
#include "src/app/dbview/ViewClientParts.h"

#include "base/RKMemFile.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIWndHelper.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/panes/RKPaneBase.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "src/app/workspaces/RKViewHistory.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/CommonCtrls.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPToolBar.h"

namespace {

// Gives the tree clients their common pieces: history tool bar and drop-down, docking panes, dark
// painting, layout, command routing and the storing of tree states. The functions keep no state of
// their own and work on the windows and managers passed in. Some belong together:
// CreateHistoryToolBar makes the split button for a drop-down such as FillHistoryPopup fills,
// InstallClientPaneManager has to succeed before CreateClientTreePane is of use, and LoadTreeState
// reads what StoreTreeState wrote under the same key.
constexpr UINT kViewPartsBarsLeftOver = 0xE900;
constexpr int kViewPartsTreePaneEnabled = 3;
constexpr UINT kViewPartsGrowth = 4096;
constexpr COLORREF kViewPartsBackground = RGB(50, 50, 50);
constexpr int kViewPartsPromptInset = 8;
constexpr UINT kViewPartsPromptFormat = DT_CENTER | DT_WORDBREAK;  // 17

CString ViewPartsCommandText(UINT nCommand) {
  CString text;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->GetCommandDisplayText(static_cast<LONG>(nCommand), text, true);
  return text;
}

// The help comes from nTipCommand and not from nId, so that all history entries can share the help
// text of the first one.
CXTPControl* ViewPartsHistoryButton(CXTPControls* controls, UINT nId, const CString& caption, UINT nTipCommand) {
  CXTPControl* button = controls->Add(xtpControlButton, static_cast<int>(nId));
  button->SetCaption(caption);
  CString tip;
  if (CRKResManager* resources = CRKResManager::Instance()) resources->GetMenuHelp(static_cast<LONG>(nTipCommand), tip);
  button->SetTooltip(tip);
  return button;
}

}  // namespace

namespace viewparts {

void CreateHistoryToolBar(CRKCommandBarsSiteBase& site, LONG nMenu, UINT nBarId, UINT nBackCommand) {
  CXTPCommandBars* bars = site.GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr;
  if (!bar) return;
  site.InitToolBar(bar);
  bar->SetBarID(nBarId);
  if (CRKResManager* resources = CRKResManager::Instance()) resources->LoadToolBar(nMenu, bar);
  bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
  CXTPControls* controls = bar->GetControls();
  CXTPControl* back = controls->FindControl(static_cast<int>(nBackCommand));
  // A button that already is a split button is left alone, as is a bar without the back command.
  if (!back || back->GetType() == xtpControlSplitButtonPopup) return;
  // The bar made a plain button from the menu: the same place, caption and
  // help, now with the history's drop-down.
  const int at = controls->IndexOf(back);
  // Everything needed from the old button is read before Remove, after which the pointer must not
  // be used.
  const CString caption = back->GetCaption(), tip = back->GetTooltip(), help = back->GetDescription();
  const BOOL group = back->GetBeginGroup();
  controls->Remove(back);
  CXTPControl* split = controls->Add(xtpControlSplitButtonPopup, static_cast<int>(nBackCommand), nullptr, at);
  split->SetCaption(caption);
  split->SetTooltip(tip);
  split->SetDescriptionText(help);
  split->SetBeginGroup(group);
}

void FillHistoryPopup(CXTPPopupBar* pPopup, const CRKViewHistory& history, UINT nBack, UINT nForward, UINT nClear,
                      UINT nFirstItem, UINT nLastItem, bool bSkipUnnamed,
                      const std::function<CString(DWORD)>& nameOf) {
  if (!pPopup) return;
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (const CAppSettings* settings = app ? app->GetAppSettings() : nullptr) pPopup->SetIconSize(settings->GetMenuIconSize());
  CXTPControls* controls = pPopup->GetControls();
  controls->RemoveAll();
  for (UINT command : {nBack, nForward}) ViewPartsHistoryButton(controls, command, ViewPartsCommandText(command), command);
  const auto& entries = history.GetEntries();
  bool first = true;
  // The ids from nFirstItem to nLastItem are inclusive: 100 to 109 leaves room for ten entries.
  // The difference is unsigned, so nLastItem must not be below nFirstItem.
  for (size_t i = 0; i < entries.size() && i <= nLastItem - nFirstItem; ++i) {
    const CString name = nameOf(entries[i].m_nNumber);
    if (bSkipUnnamed && name.IsEmpty()) continue;
    // The id follows the entry's place in the history, not its place in the menu. If entry 1 is
    // skipped, entry 2 still gets nFirstItem + 2, and the command handler can index the history
    // directly.
    CXTPControl* button = ViewPartsHistoryButton(controls, nFirstItem + static_cast<UINT>(i), name, nFirstItem);
    // The separator goes above the first entry shown, which need not be entry 0 when unnamed ones
    // are skipped.
    if (first) button->SetBeginGroup(TRUE);
    first = false;
  }
  ViewPartsHistoryButton(controls, nClear, ViewPartsCommandText(nClear), nClear)->SetBeginGroup(TRUE);
}


bool InstallClientPaneManager(CRKDPManager& manager, CWnd* pSite, int nTheme) {
  // Without installed panes nothing else is set, and the caller learns it from the false result.
  if (!manager.InstallDockingPanes(pSite, TRUE)) return false;
  manager.SetTheme(nTheme);
  manager.SetCustomTheme(new CDPPaintManager());
  manager.SetAlphaDockingContext(TRUE);
  manager.SetShowDockingContextStickers(TRUE);
  manager.SetThemedFloatingFrames(TRUE);
  return true;
}

void CreateClientTreePane(CRKDPManager& manager, int nPaneId) {
  CXTPDockingPane* pane = manager.CreatePane(static_cast<UINT>(nPaneId), CRect(0, 0, 300, 300), xtpPaneDockLeft);
  if (!pane) return;
  pane->SetEnabled(kViewPartsTreePaneEnabled);
  // The pane is created docked at the left and hidden at once, so it exists for later use without
  // being seen.
  manager.ShowPane(pane, FALSE);
}

void PaintDarkBackground(CWnd& window) {
  // CPaintDC begins and ends the paint and so validates the update region. It belongs in a
  // WM_PAINT handler, and a handler that skipped it would be sent WM_PAINT again and again.
  CPaintDC dc(&window);
  CRect client;
  window.GetClientRect(&client);
  dc.FillSolidRect(&client, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, kViewPartsBackground));
}

LRESULT EmptyTreePromptDraw(CWnd& tree, DWORD dwDrawStage, HDC hDC, bool bEmpty, const char16_t* pszTextId,
                            COLORREF color) {
  if (!bEmpty) return CDRF_DODEFAULT;
  // The control sends the post-paint stage only if it is asked for at this point, and the prompt
  // is drawn in that later stage, over the finished background.
  if (dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYPOSTPAINT;
  CRKResManager* resources = CRKResManager::Instance();
  const CString text = resources && dwDrawStage == CDDS_POSTPAINT && hDC ? resources->GetString(pszTextId) : CString();
  if (text.IsEmpty()) return CDRF_DODEFAULT;
  CDC dc;
  dc.Attach(hDC);
  CRect client;
  tree.GetClientRect(&client);
  CRect rect = client;
  rect.DeflateRect(kViewPartsPromptInset, 0);
  CRKPaintManager& paint = CRKPaintManager::Instance();
  const auto font = CRKPaintManager::Font12;
  // Measured in the same narrowed rect and with the same flags as the drawing below, so both wrap
  // at the same places.
  const int height = paint.GetTextWidth(text, font, kViewPartsPromptFormat, &dc, &rect).cy;
  // Centres the text with 4 pixels to spare. A client height of 200 and a text height of 36 move
  // the top to 80.
  rect.top += (client.Height() - (height + 4)) / 2;
  paint.DrawTextW(&dc, font, rect, text, color, kViewPartsPromptFormat);
  // The DC belongs to the control. Without Detach the destructor of CDC would delete it.
  dc.Detach();
  return CDRF_DODEFAULT;
}

// The site's own RepositionBars: the plain window's would leave out the
// command bars' tool bar, and the child would lie under it.
void PlaceBelowBars(CRKCommandBarsSiteBase& window, CWnd* pChild, bool bMoveWhenEmpty) {
  CRect rest;
  window.GetClientRect(&rest);
  const bool empty = (window.GetStyle() & WS_MINIMIZE) != 0 || rest.IsRectEmpty();
  // A minimized or empty window normally leaves the child as it is; with bMoveWhenEmpty the child
  // takes the client rectangle without the bars being laid out.
  if (empty && !bMoveWhenEmpty) return;
  if (!empty) {
    // The first call moves the bars to their places, the second moves nothing and only returns the
    // area they leave in rest.
    window.RepositionBars(0, 0xFFFF, kViewPartsBarsLeftOver, reposDefault);
    window.RepositionBars(0, 0xFFFF, kViewPartsBarsLeftOver, reposQuery, &rest);
  }
  if (pChild && pChild->m_hWnd) pChild->MoveWindow(&rest, TRUE);
}

BOOL RouteClientCommand(CWnd* pContainer, CWnd* pTreePane, CRKDPManager* pManager, UINT nID, int nCode, void* pExtra,
                        AFX_CMDHANDLERINFO* pHandlerInfo) {
  CWnd* container = pContainer && pContainer->m_hWnd ? pContainer : nullptr;
  CWnd* tree = pTreePane && pTreePane->m_hWnd ? pTreePane : nullptr;
  // The tree pane is asked first unless the focus is in the container and not in the tree. The
  // second test matters when the tree lies inside the container, as its focus then counts for
  // both.
  const bool containerFirst =
      container && VXGUIWndHelper::HasFocusRecurse(container) && !(tree && VXGUIWndHelper::HasFocusRecurse(tree));
  CWnd* order[] = {containerFirst ? container : tree, containerFirst ? tree : container};
  for (CWnd* target : order)
    if (target && target->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CXTPDockingPane* active = pManager ? pManager->GetActivePane() : nullptr;
  CWnd* window = active ? active->GetChild() : nullptr;
  // The active pane's window is asked last, and not if it is one of the two that have already
  // declined.
  return window && window->m_hWnd && window != tree && window != container &&
         window->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT HandPaneAction(LPARAM lParam) {
  auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
  if (action && action->pPane)
    if (CRKPaneBase* window = CRKPaneBase::PaneOf(action->pPane)) window->OnPaneAction(action);
  return 0;
}

CClientReloadScopes::CClientReloadScopes(CRKEngine5* pEngine)
    : m_hold(pEngine ? &pEngine->UpdateQueue() : nullptr, true, true) {}

bool StoreTreeState(const char16_t* pszKey, const std::function<void(CRKFile&)>& write, const char16_t* pszSource) {
  CRKMemFile file(false, kViewPartsGrowth, kViewPartsGrowth);
  write(file);
  // Writing leaves the position at the end, and the store has to take the stream from its
  // beginning.
  file.Rewind();
  // The key is built in the same way in LoadTreeState. A change to one of them alone would leave
  // stored states unfound.
  if (VXSettingsStore::DBIDInstance()->SetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, pszKey), &file)) return true;
  CString text;
  text.Format(u"%s: the tree state was not stored.", pszSource);
  COrvidaApp::LogToProgram(true, text, __LINE__, pszSource);
  return false;
}

bool LoadTreeState(const char16_t* pszKey, const std::function<void(CRKFile&)>& read) {
  CRKMemFile file(false, kViewPartsGrowth, kViewPartsGrowth);
  // Without a stored record read is not called, and the tree stays as it is.
  if (!VXSettingsStore::DBIDInstance()->GetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, pszKey), &file)) return false;
  file.Rewind();
  read(file);
  // True means that a record was found and handed to read. Whether read accepted its content is
  // not reported, because the callback returns nothing.
  return true;
}

}  // namespace viewparts
