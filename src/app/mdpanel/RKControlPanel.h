#pragma once
// CRKControlPanel: one collapsible section of the metadata container that
// lays out, draws and hit-tests its tag controls, which are no windows of
// their own. This file holds the part the controls reach: the container
// the panel belongs to (its palette, label column and protection), the
// command bars its menus go through, the control a context menu was
// opened for, which the menu's commands reach first, the controls the
// panel owns with the one edited in place, and the date and time dialog a
// control asks for (RKControlPanel.cpp). RKControlPanelLayout.cpp holds
// the window, its caption bar, layout, painting and collapsing.
//
// User-interface thread only. The container outlives its panels; the
// panel owns its controls and deletes them with itself.
#include <memory>
#include <vector>

#include "ui/AfxWin.h"
#include "win32/OleDateTime.h"

class CRKControlContainerWnd;
class CRKControlBase;
class CRKControlPanelCaptionWnd;
class CRKMBControl;
class CXTPCommandBars;

class CRKControlPanel : public CWnd {
 public:
  // The name is that of the panel's layout record; the caption is shown in
  // the caption bar.
  explicit CRKControlPanel(CRKControlContainerWnd* pContainer, const CString& strName = {},
                           const CString& strCaption = {});
  ~CRKControlPanel() override;
  CRKControlContainerWnd* GetContainer() const { return m_pContainer; }
  const CString& GetName() const { return m_strName; }
  const CString& GetCaption() const { return m_strCaption; }

  // With WS_CHILD, WS_CLIPSIBLINGS, WS_CLIPCHILDREN, WS_TABSTOP and
  // WS_EX_CONTROLPARENT added; the caption bar comes with the window.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  CRKControlPanelCaptionWnd* GetCaptionWnd() const { return m_pCaptionWnd.get(); }

  // ---- layout, painting and collapsing
  // Caption bar across the top (font 1's height + 8), the visible
  // controls stacked below it at the panel's width.
  virtual void RecalcLayout();
  // (0, caption height) collapsed; else the widest visible control by the
  // sum of their heights and the caption.
  virtual CSize GetIdealSize();
  // (0, 0) collapsed; else the largest label extent of the visible controls.
  virtual CSize GetMinSize();
  int GetCaptionHeight() const { return m_nCaptionHeight; }
  // The visible control whose row holds the point (client), or null.
  CRKMBControl* HitTest(CPoint point) const;
  // The body's gradient and, expanded, the visible controls.
  virtual void Draw(CDC* pDC);
  bool IsCollapsed() const { return m_bCollapsed; }
  // Collapses or expands; a change goes into the layout record, which the
  // container then stores; the container hears the new state.
  virtual void Expand(bool bExpand);
  bool HasMenuButton() const { return m_bMenuButton; }
  void SetMenuButton(bool bShow) { m_bMenuButton = bShow; }
  virtual void OnMenuButton() {}
  // The panel colour and its text: the third of the container's pairs.
  COLORREF GetPanelColor() const;
  COLORREF GetPanelTextColor() const;
  // Sends "CRKControlPanelMsg" to the container.
  virtual void NotifyContainer(int nCode, int nValue);

  // The command bars of the panel's menus; null: the main frame's.
  CXTPCommandBars* GetCommandBars() const { return m_pCommandBars; }
  void SetCommandBars(CXTPCommandBars* pCommandBars) { m_pCommandBars = pCommandBars; }
  // The control whose context menu was opened last; a control leaving
  // clears itself.
  CRKControlBase* GetContextControl() const { return m_pContextControl; }
  void SetContextControl(CRKControlBase* pControl) { m_pContextControl = pControl; }

  // A control asks for the date and time dialog (mode 1 date, 2 time, 3
  // both; the date-time to start at, invalid for now; the text's format).
  // The four are kept and message 1035 is posted, whose handler clears the
  // focus marks and shows the dialog.
  static constexpr UINT kMsgDateTimePicker = 1035;
  struct SDateTimeRequest {
    int nControlID = 0;
    int nMode = 0;
    COleDateTime start;
    int nFormat = 0;
  };
  virtual void RequestDateTimePicker(int nControlID, int nMode, const COleDateTime& start, int nFormat);
  const SDateTimeRequest& GetDateTimeRequest() const { return m_dateTimeRequest; }

  // Commands go first to the context menu's control, then to the panel.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // ---- the controls, owned, in list order
  virtual void AddControl(CRKMBControl* pControl);
  void DeleteControls();
  int GetControlCount() const { return static_cast<int>(m_controls.size()); }
  CRKMBControl* GetControl(int nIndex) const;
  // The control with the id, or null.
  CRKMBControl* FindControl(int nControlID) const;

  // ---- in-place editing
  virtual bool IsEditing() const { return m_pActiveControl != nullptr; }
  CRKMBControl* GetActiveControl() const { return m_pActiveControl; }
  // Ends an edit in progress first (with the argument as its cancel); a
  // null or read-only control: false.
  virtual bool BeginEdit(CRKMBControl* pControl, int nArg);
  virtual void EndEdit(bool bCancel);
  // Ends an edit and takes the focus mark off every control.
  virtual void ClearFocus(bool bCancel);
  virtual CRKMBControl* GetFocusedControl() const;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnPrintClient(CDC* pDC, UINT nFlags);
  void OnSize(UINT nType, int cx, int cy);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  // Message 1035: the dialog for the stored request; on OK with a valid
  // date-time the control is edited and given the formatted text.
  LRESULT OnDateTimePicker(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // The body through an off-screen bitmap.
  void PaintBuffered(CDC* pDC);

  CRKControlContainerWnd* m_pContainer;
  CString m_strName;
  CString m_strCaption;
  std::unique_ptr<CRKControlPanelCaptionWnd> m_pCaptionWnd;
  int m_nCaptionHeight = 0;
  bool m_bCollapsed = false;
  bool m_bMenuButton = false;
  CXTPCommandBars* m_pCommandBars = nullptr;
  CRKControlBase* m_pContextControl = nullptr;
  SDateTimeRequest m_dateTimeRequest;
  std::vector<std::unique_ptr<CRKMBControl>> m_controls;
  CRKMBControl* m_pActiveControl = nullptr;
};
