#pragma once
// VXRMPropertyPage: the base of the preference, image-export, print-target
// and metadata-panel pages. A page of the toolkit's property sheet that is
// also a localizer: its caption comes from its record at construction, so
// the sheet's navigator shows it before the page exists; at OnInitDialog it
// translates itself, takes the record's marks, shows the translator button
// ("T*", id 9999) when the manager is in translator mode and updates its
// controls' command state once; from then on, with m_bToolTips (off for a
// new page) it shows its controls' help tips, with m_bUpdateDialogControls
// it updates their command state at every message, and it opens the help
// at the record's help id. It has no focus memory and no size handler.
//
// The manager is borrowed and must outlive the page. The GUI thread only.
// Error rule: nothing throws; an unknown dialog id gives an empty caption
// and no localised texts.
#include "resources/VXRMControlInfo.h"
#include "resources/VXRMLocalizer.h"
#include "resources/VXResMgrExport.h"
#include "ui/AfxCtrls.h"
#include "ui/XTPPropertySheet.h"
#include "ui/XTPToolTip.h"
#include "win32/WinString.h"

class VXResManager;

class VXRESMGR_API VXRMPropertyPage : public CXTPPropertyPage, public VXRMLocalizer {
  DECLARE_DYNAMIC(VXRMPropertyPage)

 public:
  typedef VXRMControlInfo SControlInfo;

  // The parent is not used: the sheet makes the window.
  VXRMPropertyPage(UINT nTemplateID, VXResManager* pResManager, const CString& strResManagerID,
                   CWnd* pParent = nullptr);
  ~VXRMPropertyPage() override;

  void EnableToolTips(bool bEnable) { m_bToolTips = bEnable; }
  void SetBold(UINT nCtrlID, bool bBold);
  void SetTextColor(UINT nCtrlID, COLORREF crText);
  void SetToolTipColor(COLORREF crBack, COLORREF crText);
  void HideToolTip();
  // The page's own translator mode; on starts the overlay's timer. Both repaint.
  virtual void SetTranslatorMode(bool bOn);
  virtual bool EnableAutoComplete(HWND hEdit);
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void DoDataExchange(CDataExchange* pDX) override;

  bool m_bToolTips = false;
  bool m_bUpdateDialogControls = false;

 protected:
  virtual CString GetControlText(int nCtrlID) const;
  VXRMControlInfoMap::iterator GetControlInfoCreate(UINT nCtrlID);
  void ShowControlLayout();

  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  void OnBtnTranslatorModeClicked();
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  CXTPTipWindow m_wndToolTip;

 private:
  CButton m_btnTranslatorMode;
  VXRMControlInfoMap m_ControlInfo;
};
