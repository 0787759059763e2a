#pragma once
// CFPFVAttr: the file state filter form (template 238, "VXRMDLG_FILTERPANEL_ATTR")
// and CFCPAttr, its panel (panel id 300, key "ATTR"), bound to the file
// state filter (CRKQueryAttr, filter id 1600) of the container's query. Ten
// check boxes, one per parameter of the filter: hide rejected, off-line,
// read-only, pending write-back, buddy, version, master and stack member
// files, keep only stacked files, and invert every test.
//
// User-interface thread only. Error rule: a query without the filter
// leaves the boxes as they are; nothing throws.
#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"

class CFPFVAttr : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 238;
  static constexpr int kBoxCount = 10;
  // The boxes in dialog order and the parameter each one sets.
  struct SBox {
    int ControlId;
    const char16_t* TextId;
    int ParamByte;
  };
  static const SBox* Boxes();

  explicit CFPFVAttr(CFilterContainerPanel* panel);
  ~CFPFVAttr() override;

  void LoadFromQuery() override;
  void ApplyToQuery() override;

  // The box of the parameter byte, or null (the tests click through it).
  CFCFVButton* BoxOfParam(int paramByte);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CFCFVButton m_boxes[kBoxCount];
};

class CFCPAttr : public CFilterContainerFormPanel {
 public:
  static constexpr int kPanelId = 300;
  static constexpr int kFilterId = 1600;

  explicit CFCPAttr(CFilterContainerBase* container);

  CFPFVAttr* GetAttrForm() const;

 protected:
  CFilterContainerFormView* NewForm() override;
};
