#pragma once
// CDlgGroupPanelConfigure: the dialog that edits entries 1 to 6 of the
// category panel's configuration (entry 0, the main categories tab, is not
// shown and keeps what is stored). Row i has a check box (1057 + i), a
// caption edit (1263 + i), a read-only path edit (1004 + i) and a choose
// button (1210 + i) that opens the category selector. OK stores the
// configuration and dispatches application event 42 at once, on which
// every category panel rebuilds its pages; Cancel changes nothing.
//
// GUI thread only. Error rule: nothing throws; a stored path that names no
// category shows unchecked with an empty path (saving then stores the entry
// disabled, its path text kept); a failed save is logged by the
// configuration.
#include "src/app/controls/RKDialogBase.h"
#include "src/app/grouppanel/GroupWndConfig.h"

class CDlgGroupPanelConfigure : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 178;
  static constexpr int kRows = 6;
  static constexpr int kIDInfo = 1204, kIDFirstCheck = 1057, kIDFirstCaption = 1263, kIDFirstPath = 1004,
                       kIDFirstChoose = 1210;
  // The category selector's tree style and its settings name.
  static constexpr DWORD kSelectorStyle = 0x3E000;
  static constexpr const char16_t* kSelectorSettings = u"dlggrouppanelconfigure";

  explicit CDlgGroupPanelConfigure(CWnd* pParent);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Row i's choice of a root category (the choose button's work after the
  // selector answered OK with that category).
  void TakeCategory(int nRow, UINT nCategoryId);
  const CGroupWndConfig& GetConfig() const { return m_config; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // The choose button of the row: the selector, then TakeCategory.
  virtual void OnBtn(int nRow);

 private:
  void SetCueBanners();
  void FillRow(int nRow);

  CGroupWndConfig m_config;
};
