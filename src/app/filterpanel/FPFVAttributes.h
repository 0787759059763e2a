#pragma once
// CFPFVAttributes: the user attribute filter form (template 1316,
// "VXRMDLG_FILTERPANEL_ATTRIBUTES"), and CFCPAttributes, its panel (panel
// id 3000, key "ATTRIBUTES"), bound to the attribute filter
// (CRKQueryAttributes, filter id 1900) of the container's query. Three
// condition rows of attribute, operator and value (an edit, a range of two,
// or a check box for yes/no attributes); the buttons under rows 1 and 2 say
// how the next row joins. The attributes are those of the file sets (class
// 10) of the engine's attribute database.
//
// A stored filter may hold more conditions than the form has rows: those
// beyond the third are kept as they are and written back after the rows
// (the panel's caption tip names how many), unless their attribute is gone.
// A condition whose attribute no longer exists shows the prompt and drops
// out at the next ApplyToQuery.
//
// User-interface thread only. The form owns the item records of its attribute
// combos. Error rule: a query without the filter, or no attribute database,
// leaves the rows as they are; nothing throws.
#include <memory>
#include <vector>

#include "engine/query/RKQueryAttributes.h"
#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "ui/AfxCtrls.h"

class CFPFVAttributes : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 1316;
  static constexpr int kRowCount = 3;
  static constexpr UINT kOpNoValue = 5, kOpRange = 2060;
  // The controls of one row; 0 where the row has none.
  struct SRow {
    int Attribute, Operator, Value, RangeStart, RangeWord, RangeEnd, Bool, Or, And;
  };
  // The record an attribute combo item carries: {0, 0} the prompt, {set,
  // 0} all text attributes of the set, {0, attribute} one attribute.
  struct SAttrItem {
    UINT SetId = 0;
    UINT AttributeId = 0;
    bool operator==(const SAttrItem&) const = default;
  };
  static const SRow& Row(int row);

  explicit CFPFVAttributes(CFilterContainerPanel* panel);
  ~CFPFVAttributes() override;

  void LoadFromQuery() override;
  void ApplyToQuery() override;

  void FillAttributeLists();
  void FillOperators(int row);
  void UpdateValueControls(int row);
  void ResetAttributeCombo(int row);

  // The attribute type the row resolves to: 0 without an attribute or for
  // a reference whose target is gone, 10 for all text attributes of a set.
  int RowType(int row);
  bool RowHasAttribute(int row);
  CComboBox* AttributeCombo(int row);
  CComboBox* OperatorCombo(int row);
  // The stored conditions beyond the rows, written back as they are.
  const std::vector<CRKQueryAttributes::SCondition>& KeptConditions() const { return m_kept; }
  // A kept condition names an attribute or set that no longer exists.
  bool KeepsMissingAttribute();

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  const SAttrItem* SelectedItem(int row);
  void SelectItem(int row, const SAttrItem& item);
  void SelectOperator(int row, UINT op);
  void ShowControl(int id, bool show);
  bool AttributeExists(const CRKQueryAttributes::SCondition& condition);
  void TellCaptionOfKept();
  void Modified();

  std::vector<std::unique_ptr<SAttrItem>> m_items[kRowCount];
  std::vector<CRKQueryAttributes::SCondition> m_kept;
  // The join of the third row's condition: it leads into the kept ones.
  int m_lastRowLink = CRKQueryAttributes::eLinkAnd;
  CComboBox m_attributeCombos[kRowCount];
  CComboBox m_operatorCombos[kRowCount];
  CFCFVButton m_bools[kRowCount];
  CFCFVButton m_joins[2][2];
  bool m_loading = false;
};

class CFCPAttributes : public CFilterContainerFormPanel {
 public:
  static constexpr int kPanelId = 3000;
  static constexpr int kFilterId = 1900;
  static constexpr UINT_PTR kValuesTimer = 1, kDefinitionsTimer = 2;
  static constexpr UINT kEventDelayMs = 1000;

  explicit CFCPAttributes(CFilterContainerBase* container);
  ~CFCPAttributes() override;

  void OnAppEvent(const SAppEvent& event) override;

  CFPFVAttributes* GetAttributesForm() const;

 protected:
  CFilterContainerFormView* NewForm() override;
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()
};
