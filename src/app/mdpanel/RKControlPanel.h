#pragma once
// CRKControlPanel: one collapsible section of the metadata container that
// lays out, draws and hit-tests its tag controls, which are no windows of
// their own. This file holds the part the controls reach: the container
// the panel belongs to (its palette, label column and protection), the
// command bars its menus go through, the control a context menu was
// opened for, which the menu's commands reach first, the controls the
// panel owns with the one edited in place, and the date and time dialog a
// control asks for (RKControlPanel.cpp). RKControlPanelLayout.cpp holds
// the window, its caption bar, layout, painting and collapsing;
// RKControlPanelInput.cpp the values, mouse and keyboard, the label
// column's split drag, the edit-mode column and the validation of a
// committed value, the tool tips and hot keys; RKControlPanelFind.cpp
// find, copy, templates and the commands on the focused control.
//
// User-interface thread only. The container outlives its panels; the
// panel owns its controls and deletes them with itself. Error rule:
// nothing here throws; a refused value beeps, a missing container, store
// or layout record leaves its part undone.
#include <memory>
#include <vector>

#include "ui/AfxWin.h"
#include "win32/OleDateTime.h"

class CRKControlContainerWnd;
class CRKControlBase;
class CRKControlPanelCaptionWnd;
class CRKMBControl;
class CXTPCommandBars;
class VXGUIOffScreenDC;
class CXTPToolTipContext;
class VXRMHotKeyManager;
struct SAppEvent;
class VXMDTemplate;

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
  // controls stacked below it at the panel's width. A control whose place,
  // width and label column are as they were keeps its layout unless its
  // content may have changed since (InvalidateLayout): a scroll of the
  // container moves the section without laying 600 rows out again.
  virtual void RecalcLayout();
  void InvalidateLayout() { m_bLayoutStale = true; }
  // (0, caption height) collapsed; else the widest visible control by the
  // sum of their heights and the caption.
  virtual CSize GetIdealSize();
  // (0, 0) collapsed; else the largest label extent of the visible controls.
  virtual CSize GetMinSize();
  // The label column the visible controls' labels beside their values need
  // whole (GetLabelExtent's width); 0 collapsed. A label above its value
  // spans the row and needs no column.
  int GetLabelColumnNeed();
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

  // ---- values, input and focus
  virtual void OnAppEvent(const SAppEvent& event);
  virtual void OnSettingsChanged();
  // Ends an edit; every control's read-only flag follows the container's,
  // its value loaded, its edit state 0 unless kept; laid out again.
  virtual void LoadValues(bool bKeepEditStates);
  // Every control's StoreValue; true when any stored.
  virtual bool StoreValues();
  virtual bool IsModified();
  virtual bool CanFocus() { return true; }
  virtual void ResetEditStates();
  // The control the focus moves to (0 first, 1 last, 2 before, 3 after
  // the given one, wrapping round) among those not read-only; or null.
  CRKMBControl* FindFocusable(int nMode, CRKMBControl* pControl) const;
  // A click in the edit-mode column (S - 20 to S) toggles the row's edit
  // state; false for a click elsewhere.
  virtual bool OnEditModeClick(UINT nFlags, CPoint point);
  bool IsSplitDragging() const { return m_bDragging; }

  // ---- tool tips
  // The application's tool-tip settings on the panel's tip context.
  virtual void UpdateToolTips();
  // The tip of the row under the point: the hint zone (8 to 32) shows the
  // hint and the tag key, the label the tag key, the edit-mode column the
  // row's edit-mode text; none over the value or without a text.
  bool GetToolTipAt(CPoint point, CRect& rect, CString& strText) const;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  // The tip context sees the message, then the panel's hot keys.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // ---- find, copy and the commands on the focused control
  virtual bool IsSearchable() { return true; }
  // Position: the low word indexes the controls (from the end when
  // searching backward), the high word must be 0; at a hit the control
  // gets the find mark and rect its rectangle, the position stays on it;
  // running off the end gives position -1 and false.
  virtual bool Find(bool bForward, const CString& strText, __int64& nPos, CRect& rect);
  virtual bool FindFirst(bool bForward, const CString& strText, __int64& nPos, CRect& rect);
  virtual bool FindNext(bool bForward, const CString& strText, __int64& nPos, CRect& rect);
  virtual void ClearFind() { ClearFindMarks(); }
  virtual void ClearFindMarks();
  // The label (of a control with an edit state) or the value text, upper
  // case, contains the upper-case text.
  bool MatchControl(CRKMBControl* pControl, const CString& strUpper, CRect* pRect);
  // A row of the template per control with a value text: "{n}" the tag's
  // display name, "{v}" the value, both filled in one pass.
  virtual bool CopyValues(CString& strOut, const CString& strRow);
  // Every control's value into the template; false at the first failure.
  virtual bool ToTemplate(VXMDTemplate& tpl);
  // Ends an edit; every control takes its value from the template until
  // one fails; laid out again; false when one failed.
  virtual bool FromTemplate(const VXMDTemplate& tpl);
  // The address the browser command opens for a value: an http, https,
  // ftp or ftps address as the address pattern accepts it, a "www." value
  // with "http://" before it; empty for anything else, which stays closed.
  static CString BrowserAddress(const CString& strValue);
  static constexpr UINT kCmdCopyValue = 45811, kCmdCopyTagName = 45812, kCmdCopyAsVariable = 45813,
                        kCmdOpenInBrowser = 45814, kCmdQuery = 45773, kCmdNextFile = 45877, kCmdPrevFile = 45878;

  // Posted after a click in the value column: starts the active control's
  // in-place editor once the click has been handled.
  static constexpr UINT kMsgBeginEdit = 1034;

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

  // Commands go first to the context menu's control, then to the control
  // edited in place, then to the panel's commands on the focused control.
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
  void OnDestroy();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnRButtonUp(UINT nFlags, CPoint point);
  void OnRButtonDblClk(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnCancelMode();
  void OnKillFocus(CWnd* pNewWnd);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  UINT OnGetDlgCode();
  LRESULT OnControlMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnBeginEditMessage(WPARAM wParam, LPARAM lParam);
  void OnCopyValue();
  void OnCopyTagName();
  void OnCopyAsVariable();
  void OnOpenInBrowser();
  void OnUpdateOpenInBrowser(CCmdUI* pCmdUI);
  void OnQuery();
  void OnNextFile();
  void OnPrevFile();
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
  // The body through an off-screen bitmap: the part of the paint rectangle
  // (empty: all) that the parent shows.
  void PaintBuffered(CDC* pDC, const CRect& rcPaint);
  // A click or double click focuses the row under it.
  void FocusRow(CRKMBControl* pControl);
  // The info popup of the string id at the panel's centre.
  void ShowInfoPopup(LPCWSTR lpszResID);
  bool CanStartSplit(CRKMBControl* pControl);
  void EndSplitDrag();
  // The ratio of the label width the drag gives at x, into the layout.
  void DragTo(int x);
  // The start ratio back (within 0.1 to 0.9) and the container laid out twice.
  void RestoreSplitRatio();
  void SetLayoutRatio(double dRatio);
  double GetLayoutRatio() const;
  // A committed value checked against the tag's validator.
  void ValidateCommit(CRKMBControl* pControl);

  CRKControlContainerWnd* m_pContainer;
  CString m_strName;
  CString m_strCaption;
  std::unique_ptr<CRKControlPanelCaptionWnd> m_pCaptionWnd;
  int m_nCaptionHeight = 0;
  bool m_bCollapsed = false;
  bool m_bMenuButton = false;
  // While painting: the band drawn (empty: everything).
  CRect m_rcDrawBand;
  std::unique_ptr<CXTPToolTipContext> m_pToolTipContext;
  // The keys of the read-only menu's commands and of the next and previous
  // file, sent to the panel.
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  // The off-screen bitmap of the body, made again when the size changes.
  std::unique_ptr<VXGUIOffScreenDC> m_pBuffer;
  // What the last layout was made for.
  bool m_bLayoutStale = true;
  int m_nLaidOutWidth = -1, m_nLaidOutLabelWidth = -1;
  // The label column's split drag.
  bool m_bDragging = false;
  double m_dDragRatio = 0;
  int m_nDragX = 0, m_nDragY = 0;
  int m_nDragLabelWidth = 0;
  CXTPCommandBars* m_pCommandBars = nullptr;
  CRKControlBase* m_pContextControl = nullptr;
  SDateTimeRequest m_dateTimeRequest;
  std::vector<std::unique_ptr<CRKMBControl>> m_controls;
  CRKMBControl* m_pActiveControl = nullptr;
  // The row that took the mouse with a press: it follows the pointer and
  // gets the release wherever they happen.
  CRKMBControl* m_pPressedControl = nullptr;
};
