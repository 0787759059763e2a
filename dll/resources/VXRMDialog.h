#pragma once
// VXRMDialog: the base of every resource-driven dialog. A resizable dialog
// of the toolkit that is also a localizer: at OnInitDialog it translates
// itself from its record (the dialog id string given to the manager),
// takes the record's bold and colour marks, shows the translator button
// ("T*", id 9999) when the manager is in translator mode, and from then on
// shows its controls' help tips, keeps its controls' command state current
// (at most every 500 ms, one stamp for all dialogs of the process), draws
// its marks in the controls' colour questions, opens the help at the
// record's help id, and gives the focus back to the window that had it
// when it opened.
//
// The manager is borrowed and must outlive the dialog; derived classes call
// OnInitDialog, OnDestroy, OnTimer, OnSize and PreTranslateMessage of this
// class first. The GUI thread only; nothing is locked.
// Error rule: nothing throws; a missing record leaves the template's texts,
// a missing manager no translation and no button.
#include "resources/VXRMControlInfo.h"
#include "resources/VXRMLocalizer.h"
#include "resources/VXResMgrExport.h"
#include "ui/AfxCtrls.h"
#include "ui/XTPDialog.h"
#include "ui/XTPToolTip.h"
#include "win32/WinString.h"

class VXResManager;

class VXRESMGR_API VXRMDialog : public CXTPDialogBase<CXTPResizeDialog>, public VXRMLocalizer {
 public:
  typedef VXRMControlInfo SControlInfo;

  VXRMDialog(UINT nTemplateID, VXResManager* pResManager, const CString& strResManagerID, CWnd* pParent = nullptr);
  // Without a manager: SetResManager and SetResManagerID before OnInitDialog.
  explicit VXRMDialog(UINT nTemplateID, CWnd* pParent = nullptr);
  ~VXRMDialog() override;

  BOOL OnInitDialog() override;
  // The window's own translator mode; on starts the overlay's timer. Both
  // repaint the dialog.
  virtual void SetTranslatorMode(bool bOn);
  virtual bool EnableAutoComplete(HWND hEdit);
  void EnableToolTips(bool bEnable) { m_bToolTips = bEnable; }
  // Kept for the derived dialogs that call it; it changes nothing.
  void EnableTransparency(bool bEnable);
  // Opaque, or layered at that alpha.
  void SetTranspareny(bool bOpaque, BYTE nAlpha);
  void SetBold(UINT nCtrlID, bool bBold);
  void SetTextColor(UINT nCtrlID, COLORREF crText);
  void SetToolTipColor(COLORREF crBack, COLORREF crText);
  void HideToolTip();
  BOOL PreTranslateMessage(MSG* pMsg) override;

  bool m_bToolTips = true;
  bool m_bUpdateDialogControls = false;

 protected:
  VXRMControlInfoMap::iterator GetControlInfoCreate(UINT nCtrlID);
  virtual CString GetControlText(int nCtrlID) const;
  void ShowControlLayout();

  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  void OnBtnTranslatorModeClicked();
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnSize(UINT nType, int cx, int cy);
  LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  UINT m_nTemplateID;
  CXTPTipWindow m_wndToolTip;

 public:
  // The window that had the focus as OnInitDialog began.
  HWND m_hWndPrevFocus = nullptr;

 private:
  CButton m_btnTranslatorMode;
  VXRMControlInfoMap m_ControlInfo;
};
