#pragma once
// CFCPRLI: the rating and label filter panel (panel id 100, key "RLI"),
// bound to the filter of ratings, labels and marks (CRKQueryRLI, filter id
// 750) of the container's query. Instead of a form it hosts a
// CFilterRLIWnd below its caption: the buttons' check states and the
// options are the filter's items and flags. A stored item that has no
// button (a rating outside 1 to 5, a label no longer defined) checks
// nothing and is dropped by the next ApplyToQuery.
//
// User-interface thread only. The panel owns its window object. Error
// rule: a query without the filter leaves the buttons as they are.
#include <memory>

#include "src/app/filterpanel/FilterContainerPanel.h"

class CFilterRLIWnd;

class CFCPRLI : public CFilterContainerPanel {
 public:
  static constexpr int kPanelId = 100;
  static constexpr int kFilterId = 750;
  static constexpr UINT kWindowId = 1000;
  static constexpr UINT_PTR kResultsTimer = 1;
  static constexpr UINT kResultsDelayMs = 1000;

  explicit CFCPRLI(CFilterContainerBase* container);
  ~CFCPRLI() override;

  void RecalcLayout() override;
  CSize GetSize() override;
  void LoadFromQuery() override;
  void ApplyToQuery() override;
  void OnAppEvent(const SAppEvent& event) override;

  CFilterRLIWnd* GetRLIWnd() const { return m_wnd.get(); }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnTimer(UINT_PTR nIDEvent);
  void OnSetFocus(CWnd* pOldWnd);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  // The buttons made again from the label definitions now, their checks
  // from the filter; the container hears of it when the filter loses items.
  void RebuildButtons();

  std::unique_ptr<CFilterRLIWnd> m_wnd;
  int m_laidOutHeight = -1;
  bool m_relayout = false;
};
