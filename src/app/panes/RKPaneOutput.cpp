// CRKPaneOutput: the output pane's tabs, its two channels, its reactions to
// application and engine events and its stored tab (see RKPaneOutput.h);
// the channels are in RKPaneOutputWnd.cpp.
#include "src/app/panes/RKPaneOutput.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/panes/RKPaneOutputWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/WinUser.h"
#include "ui/XTPTabControl.h"

namespace {

constexpr const char16_t* kPaneOutputCaptions[CRKPaneOutput::kChannels] = {u"VXR_OUTPUTPANEL_TABCAP_EXIFTOOL",
                                                                           u"VXR_OUTPUTPANEL_TABCAP_SCRIPT"};
constexpr int kPaneOutputTabAppearance = 10;

CString PaneOutputKey() { return CRKWorkspaceManager::MakeSettingsKey(0, CRKPaneOutput::kKeySelectedTab); }

CString PaneOutputCaption(int nChannel) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(kPaneOutputCaptions[nChannel]) : CString(kPaneOutputCaptions[nChannel]);
}

void PaneOutputLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, RK_SOURCE_FILE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKPaneOutput, CRKPaneBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CRKPaneOutput::CRKPaneOutput() : m_pTabs(std::make_unique<CXTPTabControl>()) {}

CRKPaneOutput::~CRKPaneOutput() {
  if (m_hWnd) DestroyWindow();
}

int CRKPaneOutput::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  CreateTabs();
  for (int channel = 0; channel < kChannels; ++channel) CreateChannel(channel);
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  SelectTab(store ? store->GetInt32UM(PaneOutputKey(), 0) : 0);
  Layout();
  return 0;
}

void CRKPaneOutput::CreateTabs() {
  if (!m_pTabs->Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), this, kTabsID))
    return;
  m_pTabs->SetAppearance(kPaneOutputTabAppearance);
  m_pTabs->GetPaintManager()->SetPosition(xtpTabPositionTop);
  m_pTabs->SetLayoutStyle(xtpTabLayoutMultiRow);
  m_pTabs->GetPaintManager()->DisableLunaColors(TRUE);
}

// A channel whose tab cannot be made goes again at once.
void CRKPaneOutput::CreateChannel(int nChannel) {
  if (!m_pTabs->m_hWnd) return;
  auto channel = std::make_unique<CRKPaneOutputWnd>(this, nChannel);
  if (!channel->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), m_pTabs.get(),
                         kFirstChannelID + static_cast<UINT>(nChannel)))
    return;
  CXTPTabManagerItem* item =
      m_pTabs->InsertItem(m_pTabs->GetItemCount(), PaneOutputCaption(nChannel).GetString(), channel->m_hWnd);
  if (!item) {
    channel->DestroyWindow();
    return;
  }
  item->SetData(reinterpret_cast<DWORD_PTR>(channel.get()));
  m_channels[static_cast<size_t>(nChannel)] = std::move(channel);
}

CRKPaneOutputWnd* CRKPaneOutput::GetChannelWnd(int nChannel) const {
  if (nChannel < 0 || nChannel >= kChannels) return nullptr;
  CRKPaneOutputWnd* channel = m_channels[static_cast<size_t>(nChannel)].get();
  return channel && channel->m_hWnd ? channel : nullptr;
}

int CRKPaneOutput::GetSelectedTab() const { return m_pTabs->m_hWnd ? m_pTabs->GetCurSel() : -1; }

void CRKPaneOutput::SelectTab(int nTab) {
  if (m_pTabs->m_hWnd && nTab >= 0 && nTab < m_pTabs->GetItemCount()) m_pTabs->SetCurSel(nTab);
}

// Once the tabs are gone there is no choice left to store.
void CRKPaneOutput::StoreLayout() {
  if (!m_pTabs->m_hWnd || m_pTabs->GetItemCount() == 0) return;
  if (VXSettingsStore* store = VXSettingsStore::DBIDInstance()) store->SetInt32UM(PaneOutputKey(), GetSelectedTab());
}

// The tab is stored before the tabs go: the base would store it only after.
void CRKPaneOutput::OnDestroy() {
  StoreLayout();
  DestroyChannels();
  CRKPaneBase::OnDestroy();
}

void CRKPaneOutput::DestroyChannels() {
  try {
    for (int i = 0; m_pTabs->m_hWnd && i < m_pTabs->GetItemCount(); ++i) {
      CXTPTabManagerItem* item = m_pTabs->GetItem(i);
      auto* channel = item ? reinterpret_cast<CRKPaneOutputWnd*>(item->GetData()) : nullptr;
      if (item) item->SetData(0);
      if (channel && channel->m_hWnd) channel->DestroyWindow();
    }
  } catch (...) {
    PaneOutputLogCurrent(__LINE__);
  }
  if (m_pTabs->m_hWnd) m_pTabs->DeleteAllItems();
  for (auto& channel : m_channels) channel.reset();
}

// ---- layout

void CRKPaneOutput::Layout() {
  if (!m_hWnd || IsIconic()) return;
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  RepositionBars(0, 0xFFFF, kTabsID, reposQuery, &client);
  RepositionBars(0, 0xFFFF, kTabsID);
  if (m_pTabs->m_hWnd) m_pTabs->MoveWindow(client.left, client.top, client.Width(), client.Height(), TRUE);
  Invalidate(FALSE);
}

void CRKPaneOutput::OnSize(UINT nType, int cx, int cy) {
  CRKPaneBase::OnSize(nType, cx, cy);
  Layout();
}

BOOL CRKPaneOutput::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKPaneOutput::OnSetFocus(CWnd* pOldWnd) {
  CRKPaneBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kPaneID);
  if (m_pTabs->m_hWnd) m_pTabs->SetFocus();
}

// ---- commands and events

BOOL CRKPaneOutput::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  CXTPTabManagerItem* item = m_pTabs->m_hWnd ? m_pTabs->GetSelectedItem() : nullptr;
  auto* channel = item ? reinterpret_cast<CRKPaneOutputWnd*>(item->GetData()) : nullptr;
  const HWND focus = ::GetFocus();
  if (channel && channel->m_hWnd && focus && (focus == channel->m_hWnd || ::IsChild(channel->m_hWnd, focus)) &&
      channel->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CRKPaneBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

int CRKPaneOutput::OnAppEvent(const SAppEvent& event) {
  CRKPaneBase::OnAppEvent(event);
  switch (event.m_nType) {
    case eAppEventSettingsChanged:
    case eAppEventDatabaseOpened:
    case eAppEventDatabaseClosed:
      Layout();
      if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
      if (event.m_nType == eAppEventSettingsChanged)
        for (auto& channel : m_channels)
          if (channel && channel->m_hWnd) channel->ApplyAppearance();
      break;
    case eAppEventEngine: AppendEngineEvent(event); break;
    default: break;
  }
  return 0;
}

void CRKPaneOutput::AppendEngineEvent(const SAppEvent& event) {
  const VXEvent* engineEvent = event.m_pEvent;
  if (!engineEvent || engineEvent->Major() != kEventGroup ||
      (engineEvent->Minor() != kEventWriteBack && engineEvent->Minor() != kEventPropagate))
    return;
  CRKPaneOutputWnd* channel = GetChannelWnd(kChannelExifTool);
  if (!channel) return;
  if (!engineEvent->String1().IsEmpty()) channel->WriteText(engineEvent->String1(), true);
  if (!engineEvent->String2().IsEmpty()) channel->WriteText(engineEvent->String2(), true);
}
