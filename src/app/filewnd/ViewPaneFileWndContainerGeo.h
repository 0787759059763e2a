#pragma once
// CViewPaneFileWndContainerGeo: the map side pane (0xF200208) around the
// map window. The map window is made only when the computer is on-line as
// the pane is created (the map service's test address: the setting
// "filewnd.geo.testurl"); a pane made off-line shows the off-line message
// until it is made again. Timer 1 brings the map up to date: 5000 ms after
// creation, 250 ms after showing, expanding or a focus with an update
// pending.
//
// GUI thread only. Nothing here fails.
#include <functional>

#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"

class CViewPaneFileWndContainerGeo : public CViewPaneFileWndContainerBase {
 public:
  static constexpr UINT kPaneID = VXFileWndPane::ePaneMap;
  static constexpr const char16_t* kTitleID = u"VXR_PANEL_FILEWNDCONTAINER_GEO";
  static constexpr const char16_t* kOfflineTextID = u"VXR_GEOPANEL_OFFLINE_MSG";
  static constexpr const char16_t* kTestUrlKey = u"filewnd.geo.testurl";
  static constexpr const char16_t* kTestUrlDefault = u"https://tile.openstreetmap.org/";
  static constexpr UINT kCreatedDelay = 5000, kShownDelay = 250;

  CViewPaneFileWndContainerGeo();

  bool IsOffline() const { return m_bOffline; }
  // The markup of the off-line message (its text colour, point size, text).
  static CString OfflineMarkup(COLORREF crText, int nPoints, const CString& strText);

  void PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  void OnPaneShown() override;
  void SetState(int nState) override;
  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  void StoreLayout() override {}
  int OnAppEvent(const SAppEvent& event) override;

  // The on-line test the pane asks (null: the real one).
  static void SetOnlineCheckForTesting(std::function<bool()> check);

 protected:
  void CreateHosted() override;
  void OnFocusPending() override;
  void OnPaint();
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  bool m_bOffline = false;
};
