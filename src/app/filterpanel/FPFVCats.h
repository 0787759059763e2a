#pragma once
// CFPFVCats: the categories filter form (template 156,
// "VXRMDLG_FILTERPANEL_CATS") and CFCPCats, its panel (panel id 600, key
// "CATS"), bound to the categories filter (CRKQueryCats, filter id 1300) of
// the container's query. The whole category tree with check boxes (the tree
// shows include and exclude, each with or without the sub-categories), OR
// and AND for the included ones, a text search in the tree, reset, and a
// menu whose one command ticks the categories of the selected files.
//
// Between LoadFromQuery and ApplyToQuery the tree's marks are the only
// copy of the user's choice; a mark of a category that left the catalogue
// is not shown and the next ApplyToQuery leaves it out. While the form
// loads (from construction to the end of OnInitDialog, in LoadFromQuery
// and from the start of its destruction) the tree's notices change nothing.
//
// User-interface thread only. Error rule: a query without the filter
// leaves the form as it is; nothing throws.
#include <memory>

#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "src/app/panes/RKFCButton.h"
#include "ui/AfxCtrls.h"

class CRKGroupTreeCtrl;

class CFPFVCats : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 156;
  enum EControl : int {
    eCtrlModeOr = 1084,
    eCtrlModeAnd = 1085,
    eCtrlPlace = 1004,
    eCtrlTree = 1001,
    eCtrlSearch = 1101,
    eCtrlFindPrev = 1080,
    eCtrlFindNext = 1081,
    eCtrlReset = 1078,
    eCtrlMenu = 1006,
  };
  // What the form adds to the tree's style: marks on system, data-driven,
  // sealed and keyword categories, keyword roots and aliases as well.
  static constexpr DWORD kTreeStyleBits = 0x1DC000;
  static constexpr UINT_PTR kSearchTimer = 1;
  static constexpr UINT kSearchDelayMs = 500;
  static constexpr LONG kMenuId = 40144;
  static constexpr UINT kCmdSetFromFiles = 45400;

  explicit CFPFVCats(CFilterContainerPanel* panel);
  ~CFPFVCats() override;

  void LoadFromQuery() override;
  void ApplyToQuery() override;
  void OnAppEvent(const SAppEvent& event) override;

  void OnFindPrev();
  void OnFindNext();
  // Every category one of the selected files carries ticked (state 4), all
  // other marks gone; without selected files a beep and nothing else.
  void SetFromFiles();

  CRKGroupTreeCtrl* GetTree() const { return m_tree.get(); }
  bool IsLoading() const { return m_loading; }
  int GetBeepCountForTesting() const { return m_beeps; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void SetUpControls();
  void CreateTree();
  void ShowMenu();
  void Modified();

  std::unique_ptr<CRKGroupTreeCtrl> m_tree;
  CRKFCButton m_btnReset, m_btnFindPrev, m_btnFindNext, m_btnMenu;
  CEdit m_search;
  bool m_loading = true;
  int m_beeps = 0;
};

class CFCPCats : public CFilterContainerFormPanel {
 public:
  static constexpr int kPanelId = 600;
  static constexpr int kFilterId = 1300;

  explicit CFCPCats(CFilterContainerBase* container);

  CFPFVCats* GetCatsForm() const;

 protected:
  CFilterContainerFormView* NewForm() override;
};
