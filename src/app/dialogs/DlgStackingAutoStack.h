#pragma once
// CDlgStackingAutoStack: the modal dialog in which the user chooses how
// files are stacked automatically: by capture time, by GPS time (both
// within a span in half seconds), by GPS position (within a distance in
// metres), by the XMP document id, or by the value of a variable
// expression; whether existing stacks are kept, whether the top is chosen
// by rating, whether files with an empty expression value are stacked,
// whether the new stacks get a colour; in folder mode also whether the
// sub-folders' files count. Every choice is remembered per user and comes
// back when the dialog opens next.
//
// After OK the relation task hands the rule, the threshold, the variable,
// the flags and the colour to the relation manager's automatic stacking.
//
// GUI thread only. Error rule: a template that cannot be made ends DoModal
// with -1; settings that cannot be read give their defaults.
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "src/app/panes/RKColorPicker.h"
#include "ui/AfxCmn.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CDlgStackingAutoStack : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 165;
  // The rules' radio buttons, in rule order (0 to 4).
  static constexpr int kIDRadios[] = {1202, 1203, 1204, 1205, 1206};
  // The sliders of rules 0, 1 and 2 and the labels that show their values.
  static constexpr int kIDSliders[] = {1238, 1240, 1242}, kIDSliderLabels[] = {1239, 1241, 1243};
  static constexpr int kIDVariable = 1017, kIDVariableBrowse = 1210, kIDInfo = 1002;
  static constexpr int kIDEmpty = 1059, kIDKeep = 1057, kIDRating = 1058, kIDRecursive = 1102, kIDColorBox = 1060,
                       kIDColor = 1140;
  // The flags of the choices.
  enum : DWORD { eFlagKeep = 1, eFlagRating = 2, eFlagEmpty = 8, eFlagColor = 16 };
  static constexpr int kHistoryLength = 20;
  static constexpr COLORREF kNoColor = COLORREF(0x00FFFFFF);

  // bFolders: the folder command's dialog, which offers the sub-folders.
  CDlgStackingAutoStack(bool bFolders, CWnd* pParent);
  ~CDlgStackingAutoStack() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  int GetRule() const { return m_nRule; }
  double GetThreshold() const { return m_dThreshold; }
  DWORD GetFlags() const { return m_dwFlags; }
  COLORREF GetColor() const { return m_clrColor; }
  bool GetRecursive() const { return m_bRecursive; }
  const CString& GetVariable() const { return m_strVariable; }
  // The dialog while it is open, else null.
  static CDlgStackingAutoStack* OpenForTesting() { return s_pOpen; }

 protected:
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnChoiceClicked();
  DECLARE_MESSAGE_MAP()

 private:
  // The slider's label: its resource text with "{0}" the slider's value.
  void ShowThreshold(int nSlider);
  // Option 8 goes with the expression rule, the colour with its box.
  void UpdateEnabling();
  bool IsChecked(int nID) const;
  void ReadVariableHistory();
  void StoreVariableHistory();

  const bool m_bFolders;
  int m_nRule = 0;
  double m_dThreshold = 0;
  DWORD m_dwFlags = 0;
  COLORREF m_clrColor = kNoColor;
  bool m_bRecursive = false;
  CString m_strVariable;
  CSliderCtrl m_sliders[3];
  CComboBox m_wndVariable;
  CRKColorPicker m_wndColor;
  static CDlgStackingAutoStack* s_pOpen;
};
