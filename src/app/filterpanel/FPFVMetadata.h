#pragma once
// CFPFVMetadata: the metadata text filter form (template 2271,
// "VXRMDLG_FILTERPANEL_MD") and CFCPMetadata, its panel (panel id 200, key
// "MD"), bound to the metadata filter of the container's query
// (CRKQueryMetadata, filter id 1500). The user types a search text, picks an
// operator and where to search: all tags, checked tag groups, or listed
// tags. The last 20 search texts are kept per container in the database's
// settings store under "dlg.filter.metadata.patlru.%d".
//
// A numeric operator's text must be numbers, and a range ("low..high")
// must have its low bound not above its high one: otherwise the text shows
// invalid (in the container's accent colour) and the filter stays off until
// the text is corrected.
//
// User-interface thread only. Error rule: a query without the filter
// leaves the form as it is; a tag without a display name is not listed;
// nothing throws.
#include <memory>
#include <vector>

#include "engine/query/RKQueryMetadata.h"
#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CFPFVMetadata : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 2271;
  enum EControl : int {
    eOperator = 1026,
    ePattern = 1027,
    eAndOr = 1389,
    eScope = 1030,
    eGroups = 1131,
    eTags = 1062,
    eAddTags = 1023,
    eRemoveTag = 1032,
  };
  static constexpr UINT_PTR kTimer = 1;
  static constexpr UINT kTypingDelayMs = 500;
  static constexpr size_t kRecentTexts = 20;
  static constexpr UINT kDroppedWidth = 200;
  static constexpr ULONG kAndOrFlag = 0x400;
  // The display names of the listed tags: localised.
  static constexpr UINT kTagNameFormat = 1;

  explicit CFPFVMetadata(CFilterContainerPanel* panel);
  ~CFPFVMetadata() override;

  void LoadFromQuery() override;
  void ApplyToQuery() override;
  void OnPanelExpanded(bool expanded) override;
  bool IsFilterUsable() override;

  void FillTagGroups();
  // The tags into the list (one entry per name, any case); true when the
  // list changed.
  bool AddTags(const std::vector<UINT>& tags);
  void OnAddTags();
  void OnRemoveTag();
  // The search text into the recent list (last), as the timer does.
  void OnTimer(UINT_PTR nIDEvent);

  // Whether the operator reads the text as numbers, and whether the text
  // then reads (a range with its low bound not above the high one).
  static bool IsNumericOperator(int op);
  static bool IsPatternValid(int op, const CString& pattern);
  bool IsShownInvalid() const { return m_invalid; }
  bool IsGroupFillPending() const { return m_groupsPending; }
  int SelectedOperator() const;
  int SelectedScope() const;
  CString RecentTextsKey() const;
  std::vector<CString> RecentTexts() const;

  CFCFVCheckListBox& GetGroupList() { return m_groups; }
  CListBox& GetTagList() { return m_tags; }
  CComboBox& GetPatternCombo() { return m_pattern; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CRKQueryMetadata* Filter() const;
  void SetModified();
  void ShowScopeLists(int scope);
  void SetupIconButtons();
  void CheckPattern();

  CComboBox m_operator;
  CComboBox m_pattern;
  CComboBox m_scope;
  CFCFVCheckListBox m_groups;
  CListBox m_tags;
  std::unique_ptr<CFCFVButton> m_add;
  std::unique_ptr<CFCFVButton> m_remove;
  bool m_groupsPending = true;
  bool m_invalid = false;
};

class CFCPMetadata : public CFilterContainerFormPanel {
 public:
  static constexpr int kPanelId = 200;
  static constexpr int kFilterId = 1500;

  explicit CFCPMetadata(CFilterContainerBase* container);

  CFPFVMetadata* GetMetadataForm() const;

 protected:
  CFilterContainerFormView* NewForm() override;
};
