// CRKCommandBarsSiteBase: creation and set-up of a site's command bars and
// the command help texts in the main window's message pane.
#include "src/app/mainframe/RKCommandBarsSiteBase.h"

#include "resources/VXRMCommand.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/XTPToolBar.h"

namespace {

constexpr int kSiteBaseThemeDefault = 6, kSiteBaseThemeDark = 15;
constexpr DWORD kSiteBaseToolBarDocking = xtpFlagAlignTop | xtpFlagStretched | xtpFlagHideWrap;

const CAppSettings* SiteBaseSettings() {
  auto* app = static_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetAppSettings() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKCommandBarsSiteBase, CWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
END_MESSAGE_MAP()

int CRKCommandBarsSiteBase::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  return 0;
}

void CRKCommandBarsSiteBase::CreateCommandBars() {
  if (!GetCommandBars()) InitCommandBars();
  SetupCommandBars(GetCommandBars());
}

void CRKCommandBarsSiteBase::SetupCommandBars(CXTPCommandBars* pCommandBars) {
  if (!pCommandBars) return;
  const CAppSettings* settings = SiteBaseSettings();
  switch (settings ? settings->GetSkin() : 0) {
    case 0:
    case 10: pCommandBars->SetTheme(kSiteBaseThemeDefault); break;
    case 20:
      // The dark skin shows no expand buttons, as the main frame's bars.
      pCommandBars->GetCommandBarsOptions()->bShowExpandButtonAlways = FALSE;
      pCommandBars->SetTheme(kSiteBaseThemeDark);
      break;
    default: break;
  }
  CXTPCommandBarsOptions& options = *pCommandBars->GetCommandBarsOptions();
  options.bShowExpandButtonAlways = FALSE;
  options.animationType = 0;
  options.bToolBarAccelTips = TRUE;
  CMainFrame::ApplyIconSizes(options, settings ? settings->GetMenuIconSize().cx : 16);
  if (CRKResManager* resources = CRKResManager::Instance()) {
    resources->RegisterHideableCommands(pCommandBars);
    resources->UpdateToolTips(pCommandBars);
  }
  pCommandBars->RedrawCommandBars();
}

void CRKCommandBarsSiteBase::InitToolBar(CXTPToolBar* pToolBar) {
  if (!pToolBar) return;
  const CAppSettings* settings = SiteBaseSettings();
  const int size = settings ? settings->GetToolBarIconSize().cx : 16;
  pToolBar->SetIconSize(CSize(size, size));
  pToolBar->EnableCustomization(FALSE);
  pToolBar->EnableDocking(kSiteBaseToolBarDocking);
  pToolBar->ShowExpandButton(FALSE);
}

// The text is copied out of the command before the command goes.
CString CRKCommandBarsSiteBase::MessageStringOf(UINT nID, LPCWSTR lpszText) {
  if (lpszText) return CString(lpszText);
  CRKResManager* resources = CRKResManager::Instance();
  VXRMCommand command;
  if (nID == 0 || !resources || !resources->GetCommand(static_cast<LONG>(nID), command)) return CString();
  return command.HelpText();
}

// The busy services' SetStatusText takes the text once they exist; until
// then the main frame's message pane shows it directly.
void CRKCommandBarsSiteBase::ShowMessageText(LPCWSTR lpszText) {
  if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd())) frame->SetMessageText(lpszText ? lpszText : u"");
}

LRESULT CRKCommandBarsSiteBase::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  ShowMessageText(MessageStringOf(static_cast<UINT>(wParam), reinterpret_cast<LPCWSTR>(lParam)).GetString());
  return 0;
}

LRESULT CRKCommandBarsSiteBase::OnPopMessageString(WPARAM, LPARAM) {
  ShowMessageText(nullptr);
  return 0;
}
