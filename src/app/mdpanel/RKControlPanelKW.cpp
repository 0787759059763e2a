// The keywords section of the metadata panel (see RKControlPanelKW.h).
#include "src/app/mdpanel/RKControlPanelKW.h"

#include <algorithm>

#include "src/app/mainframe/MainFrame.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlKeywords.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "src/app/mdpanel/RKControlPanelCaptionWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/MenuCmdUI.h"

// Builds a panel section around a single keywords row and runs the menu behind its caption button.
// OnCreate makes the row, and GetKeywords finds it again as the first control. Commands and their
// state queries pass through OnCmdMsg, which offers them to the row first and then to the
// section's own handlers. Clearing is handled by the section and needs a container that is not
// read-only.
BEGIN_MESSAGE_MAP(CRKControlPanelKW, CRKControlPanel)
ON_WM_CREATE()
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopupMessage)
ON_COMMAND(CRKControlPanelKW::kCmdClear, OnClear)
ON_UPDATE_COMMAND_UI(CRKControlPanelKW::kCmdClear, OnUpdateClear)
END_MESSAGE_MAP()

int CRKControlPanelKW::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKControlPanel::OnCreate(lpCreateStruct) == -1) return -1;
  SetMenuButton(true);
  auto* keywords = new CRKControlKeywords(this);
  AddControl(keywords);
  keywords->SetLabel(CString());
  // This position is provisional: RecalcLayout stacks the rows from the caption's lower edge and
  // moves the row there.
  keywords->SetPos(CPoint(0, 0));
  keywords->Layout();
  CRect client;
  GetClientRect(&client);
  // A line height of 30 gives a row of 200, while one of 260 stays 260.
  keywords->SetSize(CSize(client.Width(), std::max<int>(kMinRowHeight, keywords->GetLineSize().cy)));
  keywords->Layout();
  return 0;
}

CRKControlKeywords* CRKControlPanelKW::GetKeywords() const {
  // Null until OnCreate has added the row, so messages routed earlier fall through to the base.
  return GetControlCount() ? dynamic_cast<CRKControlKeywords*>(GetControl(0)) : nullptr;
}

BOOL CRKControlPanelKW::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CRKControlKeywords* keywords = GetKeywords(); keywords && keywords->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CRKControlPanel::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CRKControlPanelKW::OnMenuButton() {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !GetCaptionWnd()) return;
  CRect button = GetCaptionWnd()->GetMenuButtonRect();
  // The button's rectangle is in the caption's client coordinates, but a popup menu is placed in
  // screen coordinates.
  GetCaptionWnd()->ClientToScreen(&button);
  CXTPCommandBars* bars = GetCommandBars();
  if (!bars)
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) bars = frame->GetCommandBars();
  // The section is the menu's owner, so that its commands reach the keywords window.
  resources->TrackPopupMenu(kMenu, bars, nullptr, TPM_RIGHTBUTTON, this, 0, button.right, button.bottom);
}

LRESULT CRKControlPanelKW::OnInitMenuPopupMessage(WPARAM wParam, LPARAM /*lParam*/) {
  // The section is no frame, so nothing else would run its menu's update
  // handlers: the entries' states come from here and the keywords window.
  AfxUpdateMenuItems(reinterpret_cast<HMENU>(wParam), this, FALSE);
  return 0;
}

void CRKControlPanelKW::OnClear() {
  CRKControlKeywords* keywords = GetKeywords();
  // Tested again here, since a command can arrive without the menu's update handler having run.
  if (!keywords || !GetContainer() || GetContainer()->IsReadOnly()) return;
  keywords->GetWnd()->RemoveAllKeywords();
}

void CRKControlPanelKW::OnUpdateClear(CCmdUI* pCmdUI) {
  pCmdUI->Enable(GetContainer() && !GetContainer()->IsReadOnly());
}
