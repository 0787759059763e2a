#pragma once
// CRKPaneOutput: the output pane of the database view (docking pane
// 252706828, titled "VXR_PANEL_OUTPUT"), two text channels on tabs:
// channel 0 shows what the metadata tool answers (the texts of the engine
// events 650 of the write-back and 651 of the propagation land there), 1
// what scripts print. The database view makes the pane's window when the
// docking pane needs it or when output comes first, and writes through
// CViewWndDatabase::WriteOutput.
//
// The selected tab is kept per workspace ("panels.output.selpos" made by
// CRKWorkspaceManager::MakeSettingsKey with index 0) in the database's
// settings store: read as the window is made, written when the workspace
// is stored and when the window goes.
//
// Commands go first to the selected channel when the focus is inside it,
// then to the pane.
//
// GUI thread only. Error rule: a tab that cannot be made loses its channel
// (writes to it are dropped); an exception while the tabs are torn down is
// logged with its source and line and the teardown goes on; nothing else
// fails.
#include <array>
#include <memory>

#include "base/VXPropertyHandler.h"
#include "src/app/panes/RKPaneBase.h"

class CRKPaneOutputWnd;
class CXTPTabControl;

class CRKPaneOutput : public CRKPaneBase, public VXPropertyHandler {
 public:
  static constexpr int kPaneID = 252706828;  // also the pane's application context
  static constexpr UINT kTabsID = 100;
  static constexpr UINT kFirstChannelID = 200;
  static constexpr int kChannels = 2;
  static constexpr int kChannelExifTool = 0, kChannelScript = 1;
  static constexpr const char16_t* kKeySelectedTab = u"panels.output.selpos";
  // The engine events whose texts go to channel 0.
  static constexpr UINT kEventGroup = 10000;
  static constexpr UINT kEventWriteBack = 650, kEventPropagate = 651;

  CRKPaneOutput();
  ~CRKPaneOutput() override;

  // The application context of a channel while its edit has the focus.
  static int ChannelContext(int nChannel) { return kPaneID + 1 + nChannel; }

  // The channel's window (child 200 + channel of the tabs), or null.
  CRKPaneOutputWnd* GetChannelWnd(int nChannel) const;
  int GetSelectedTab() const;
  void SelectTab(int nTab);
  CXTPTabControl& GetTabs() const { return *m_pTabs; }

  int OnAppEvent(const SAppEvent& event) override;
  void StoreWorkspaceData() override { StoreLayout(); }
  // Writes the selected tab under "panels.output.selpos".
  void StoreLayout();
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  void CreateTabs();
  void CreateChannel(int nChannel);
  void Layout();
  void AppendEngineEvent(const SAppEvent& event);
  void DestroyChannels();

  std::unique_ptr<CXTPTabControl> m_pTabs;
  std::array<std::unique_ptr<CRKPaneOutputWnd>, kChannels> m_channels;
};
