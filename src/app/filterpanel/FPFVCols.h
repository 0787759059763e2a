#pragma once
// CFPFVCols: the collections filter form (template 236,
// "VXRMDLG_FILTERPANEL_COLS") and CFCPCols, its panel (panel id 400, key
// "COLS"), bound to the collections filter (CRKQueryCols, filter id 1200)
// of the container's query: the collection tree with include (4) and
// exclude (6) marks and file counts within the container's scope, OR and
// AND for the included collections, invert, and reset.
//
// The tree's marks are the only copy of the user's choice between
// LoadFromQuery and ApplyToQuery: a stored collection the tree has no item
// for is not shown, and the next ApplyToQuery leaves it out. While the form
// loads the tree's notices change nothing.
//
// User-interface thread only. Error rule: a query without the filter
// leaves the form as it is; nothing throws.
#include <memory>

#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "src/app/panes/RKFCButton.h"

class CRKCollectionTreeCtrl;

class CFPFVCols : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 236;
  enum EControl : int {
    eCtrlModeOr = 1084,
    eCtrlModeAnd = 1085,
    eCtrlPlace = 1004,
    eCtrlTree = 1001,
    eCtrlReset = 1078,
    eCtrlInvert = 1043,
  };

  explicit CFPFVCols(CFilterContainerPanel* panel);
  ~CFPFVCols() override;

  void LoadFromQuery() override;
  void ApplyToQuery() override;
  void OnAppEvent(const SAppEvent& event) override;

  CRKCollectionTreeCtrl* GetTree() const { return m_tree.get(); }
  bool IsLoading() const { return m_loading; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void CreateTree();
  void Modified();

  std::unique_ptr<CRKCollectionTreeCtrl> m_tree;
  CRKFCButton m_btnReset;
  CFCFVButton m_btnInvert;
  bool m_loading = true;
};

class CFCPCols : public CFilterContainerFormPanel {
 public:
  static constexpr int kPanelId = 400;
  static constexpr int kFilterId = 1200;

  explicit CFCPCols(CFilterContainerBase* container);

  CFPFVCols* GetColsForm() const;

 protected:
  CFilterContainerFormView* NewForm() override;
};
