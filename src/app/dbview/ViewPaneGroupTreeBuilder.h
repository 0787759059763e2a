#pragma once
// CViewPaneGroupTreeBuilder: the builder sub-pane (0xF100304) of the
// category tree pane, the window of its "Builder" tab. It hosts the
// category builder window, which fills it, takes the keyboard focus into
// it (making 0xF100304 the application's context) and repaints it when
// the settings change. The builder window is the category builder
// (CGroupBuilderWnd, made by MakeBuilder); it takes its colours when it is
// made and again on a settings change, and hears the application events
// the pane hears. It stores no layout.
//
// GUI thread only. Error rule: a builder window that cannot be made
// leaves the pane empty; nothing else fails.
#include <memory>

#include "src/app/dbview/ViewPaneBase.h"

class CViewPaneGroupTreeBuilder : public CViewPaneBase {
 public:
  static constexpr int kPaneId = 0xF100304;
  static constexpr UINT kBuilderId = 1000;

  explicit CViewPaneGroupTreeBuilder(CViewWndClientBase* pClient);
  ~CViewPaneGroupTreeBuilder() override;

  // ---- the virtual operations overridden
  void StoreWorkspaceData() override {}
  void OnSettingsChanged() override;
  int OnAppEvent(const SAppEvent& event) override;
  // ----

  // The builder window while it exists, else null.
  CWnd* GetBuilder() const { return m_pBuilder.get(); }

 protected:
  // The builder window, not yet created.
  virtual std::unique_ptr<CWnd> MakeBuilder();

  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<CWnd> m_pBuilder;
};
