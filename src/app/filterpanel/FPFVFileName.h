#pragma once
// CFPFVFileName: the file name filter form (template 232,
// "VXRMDLG_FILTERPANEL_FILENAME") and CFCPFileName, its panel (panel id
// 800, key "FN"), bound to the file name filter (CRKQueryFileName, filter
// id 200) of the container's query: a pattern with its match type from the
// list "IDC_COMBO_PATTYPE", invert, ignore the extension and match the
// whole path. The pattern's list keeps the 20 patterns applied last, per
// filter container and per database, under "dlg.filter.filename.patlru.%d"
// of the database's settings store; typing is gathered for 500 ms (timer
// 1) before the panel hears of it.
//
// User-interface thread only. Error rule: a query without the filter
// leaves the controls as they are; a recent list that cannot be stored is
// lost; nothing throws.
#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "ui/AfxWin.h"

class CFPFVFileName : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 232;
  static constexpr int kRecentPatterns = 20;
  static constexpr UINT_PTR kTypingTimer = 1;
  static constexpr UINT kTypingDelayMs = 500;
  static constexpr const char16_t* kRecentKey = u"dlg.filter.filename.patlru.%d";
  enum EControl : int { eMatchType = 1026, ePattern = 1027, eInvert = 1043, eIgnoreExt = 1044, eWholePath = 1045 };

  explicit CFPFVFileName(CFilterContainerPanel* panel);
  ~CFPFVFileName() override;

  void LoadFromQuery() override;
  void ApplyToQuery() override;

  CComboBox& MatchTypeCombo() { return m_matchType; }
  CComboBox& PatternCombo() { return m_pattern; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnSelectionChanged();
  void OnBoxClicked();
  void OnPatternEdited();
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The settings key of the hosting container's list.
  CString RecentKey() const;
  void LoadRecentPatterns();
  void StoreRecentPatterns();
  void RememberPattern(const CString& pattern);
  void Modified();

  CComboBox m_matchType;
  CComboBox m_pattern;
  CFCFVButton m_invert;
  CFCFVButton m_ignoreExt;
  CFCFVButton m_wholePath;
  // On until the form is set up (the dialog's spin buttons and the form
  // write their controls then), and while it loads its filter.
  bool m_loading = true;
};

class CFCPFileName : public CFilterContainerFormPanel {
 public:
  static constexpr int kPanelId = 800;
  static constexpr int kFilterId = 200;

  explicit CFCPFileName(CFilterContainerBase* container);

  CFPFVFileName* GetFileNameForm() const;

 protected:
  CFilterContainerFormView* NewForm() override;
};
