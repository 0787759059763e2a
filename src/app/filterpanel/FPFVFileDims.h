#pragma once
// CFPFVFileDims: the dimension filter form (template 234,
// "VXRMDLG_FILTERPANEL_DIMS") and CFCPFileDims, its panel (panel id 1100,
// key "DIM"), bound to the dimensions filter (CRKQueryDimensions, filter id
// 500) of the container's query: orientation and aspect ratio classes as
// check boxes, and one size mode (any, predefined from the list
// "IDC_COMBO_DIM_PREDEF", width and height ranges, long edge or short edge
// range) with eight number edits and their spin buttons (0 to 999999).
//
// User-interface thread only. Error rule: a query without the filter
// leaves the controls as they are; nothing throws.
#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "ui/AfxCmn.h"
#include "ui/AfxWin.h"

class CFPFVFileDims : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 234;
  static constexpr int kFlagBoxCount = 10;
  static constexpr int kSizeModeCount = 5;
  static constexpr int kValueCount = 8;
  static constexpr int kSpinMax = 999999;
  enum EControl : int { ePredefined = 1017 };
  // A check box and the flag it stands for; Aspect tells the aspect class
  // flags from the orientation flags.
  struct SFlagBox {
    int ControlId;
    UINT Flag;
    bool Aspect;
  };
  // A size radio button and its mode.
  struct SSizeMode {
    int ControlId;
    int Mode;
  };
  // A number edit and its spin button, in the order of the parameters.
  struct SValue {
    int EditId;
    int SpinId;
  };
  static const SFlagBox* FlagBoxes();
  static const SSizeMode* SizeModes();
  static const SValue* Values();

  explicit CFPFVFileDims(CFilterContainerPanel* panel);
  ~CFPFVFileDims() override;

  void LoadFromQuery() override;
  void ApplyToQuery() override;

  CSpinButtonCtrl& Spin(int index) { return m_spins[index]; }
  CComboBox& PredefinedCombo() { return m_predefined; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void UpdatePredefinedState();
  void Modified();

  CFCFVButton m_flagBoxes[kFlagBoxCount];
  CFCFVButton m_sizeModes[kSizeModeCount];
  CSpinButtonCtrl m_spins[kValueCount];
  CComboBox m_predefined;
  // On until the form is set up (the dialog's spin buttons and the form
  // write their controls then), and while it loads its filter.
  bool m_loading = true;
};

class CFCPFileDims : public CFilterContainerFormPanel {
 public:
  static constexpr int kPanelId = 1100;
  static constexpr int kFilterId = 500;

  explicit CFCPFileDims(CFilterContainerBase* container);

  CFPFVFileDims* GetDimsForm() const;

 protected:
  CFilterContainerFormView* NewForm() override;
};
