#pragma once
// VXRMFormView: the base of the docked form views and the print designer's
// property forms. A resizable form view of the toolkit that is also a
// localizer: at OnInitDialog (while its window is made) it translates
// itself from its record, takes the record's bold and colour marks, makes
// its tool-tip control afresh and gives every child with a help text of
// the record its tip; it draws its marks in the controls' colour
// questions and, with m_bUpdateDialogControls, updates its controls'
// command state at every message. The translator button ("loc*", id 9999)
// appears only when the manager is in translator mode and the form's own
// mode was on before OnInitDialog. It has no focus memory, no help and no
// transparency; the accessibility queries are the window layer's (which
// has none).
//
// The manager is borrowed and must outlive the form. The GUI thread only.
// Error rule: nothing throws; without a tool-tip control the tip calls add
// nothing, AddControlHelp answers false for a missing child or key.
#include <memory>

#include "resources/VXRMControlInfo.h"
#include "resources/VXRMLocalizer.h"
#include "resources/VXResMgrExport.h"
#include "ui/AfxCtrls.h"
#include "ui/ToolTipCtrl.h"
#include "ui/XTPDialog.h"
#include "win32/WinString.h"

class VXResManager;

class VXRESMGR_API VXRMFormView : public CXTPResizeFormView, public VXRMLocalizer {
 public:
  typedef VXRMControlInfo SControlInfo;

  // The parent is not used: the frame or pane makes the window.
  VXRMFormView(UINT nTemplateID, VXResManager* pResManager, const CString& strResManagerID, CWnd* pParent = nullptr);
  // Without a manager: SetResManager and SetResManagerID before OnInitDialog.
  explicit VXRMFormView(UINT nTemplateID, CWnd* pParent = nullptr);
  ~VXRMFormView() override;

  // The form's own translator mode; on starts the overlay's timer. Both repaint.
  void SetTranslatorMode(bool bOn);
  void SetBold(UINT nCtrlID, bool bBold);
  void SetTextColor(UINT nCtrlID, COLORREF crText);
  // The string resource of that id as the control's tip; 0xFFFFFFFF: the
  // control's own id; id 0 adds nothing.
  void AddToolTip(CWnd* pControl, UINT nStringID);
  void AddToolTip(CWnd* pControl, LPCWSTR pszText);
  // The record's control help of the key (compared exactly) as the tip of
  // the child of that id.
  virtual bool AddControlHelp(int nCtrlID, const CString& strHelpKey);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnInitialUpdate() override;

  bool m_bToolTips = true;
  bool m_bUpdateDialogControls = false;

 protected:
  BOOL OnInitDialog() override;
  // Every descendant with a help text in the record gets it as its tip.
  void AddChildToolTips();
  virtual CString GetControlText(int nCtrlID) const;
  VXRMControlInfoMap::iterator GetControlInfoCreate(UINT nCtrlID);
  void ShowControlLayout();

  BOOL OnEraseBkgnd(CDC* pDC);
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  void OnBtnTranslatorModeClicked();
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

  // Made at each OnInitDialog; null when it could not be made.
  std::unique_ptr<CToolTipCtrl> m_pToolTip;

 private:
  void DropToolTip();
  CButton m_btnTranslatorMode;
  VXRMControlInfoMap m_ControlInfo;
};
