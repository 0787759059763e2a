#pragma once
// The toolkit's command bars' bars and controls: the tool bars and the menu
// bar (CXTPToolBar, CXTPMenuBar), the pop-up bars of pop-up and split
// buttons (CXTPPopupBar) and the controls they hold (CXTPControl and its
// kinds). A bar is a child window of its command bars' site that lays its
// controls out in a row (or a column, docked left or right) and draws them
// through the drawing layer with the command bars' one theme; the site's
// layout places the bars (CXTPCommandBars::RecalcLayout). A pop-up bar is
// no window: it opens as our pop-up menu (ui/Menus.h) built from its
// controls, after the site heard XTPWM_INITCOMMANDSPOPUP with the pop-up
// bar in wParam, so the handler can fill it first.
//
// A control's enabled, checked and caption state comes from the update
// handlers at idle: each visible bar runs them through the site's routing
// (CCmdUI with the control, as the menus' items are updated). A click on
// an enabled button sends WM_COMMAND with the control's id to the site.
//
// Error rule: members that name a control by index answer null (or do
// nothing) for an index out of range.
#include <memory>
#include <vector>

#include "ui/AfxWin.h"
#include "ui/Export.h"

class CXTPCommandBar;
class CXTPCommandBars;
class CXTPControls;
class CXTPPopupBar;

// The toolkit's notifications to the site.
// A pop-up bar is about to open: wParam the CXTPPopupBar, lParam 0.
#define XTPWM_INITCOMMANDSPOPUP (WM_USER + 9307)
// A bar builds a control from a menu item: lParam the
// XTP_COMMANDBARS_CREATECONTROL; before it (an answer TRUE says the
// handler set the control or its type), and after it (pControl is made).
#define XTPWM_BEFORECREATECONTROL (WM_USER + 9310)
#define XTPWM_AFTERCREATECONTROL (WM_USER + 9311)

enum XTPControlType {
  xtpControlError = 0,
  xtpControlButton = 1,
  xtpControlPopup = 2,
  xtpControlButtonPopup = 3,
  xtpControlSplitButtonPopup = 4,
  xtpControlComboBox = 5,
  xtpControlEdit = 6,
  xtpControlCustom = 7,
  xtpControlLabel = 8,
  xtpControlCheckBox = 9,
  xtpControlGallery = 10,
  xtpControlRadioButton = 11,
  xtpControlProgress = 12,
};

enum XTPButtonStyle {
  xtpButtonAutomatic = 0,
  xtpButtonCaption = 1,
  xtpButtonIcon = 2,
  xtpButtonIconAndCaption = 3,
};

enum XTPBarPosition {
  xtpBarTop = 0,
  xtpBarBottom = 1,
  xtpBarLeft = 2,
  xtpBarRight = 3,
  xtpBarFloating = 4,
  xtpBarPopup = 5,
  xtpBarNone = 6,
};

// Control flags (SetFlags).
#define xtpFlagRightAlign 0x0001
#define xtpFlagSkipFocus 0x0002
#define xtpFlagLeftPopup 0x0004
#define xtpFlagManualUpdate 0x0008
#define xtpFlagNoMovable 0x0010
#define xtpFlagControlStretched 0x0020
#define xtpFlagShowPopupBarTip 0x0040
// Docking flags (EnableDocking).
#define xtpFlagAlignTop 0x0001
#define xtpFlagAlignBottom 0x0002
#define xtpFlagAlignLeft 0x0004
#define xtpFlagAlignRight 0x0008
#define xtpFlagAlignAny 0x000F
#define xtpFlagFloating 0x0010
#define xtpFlagHideWrap 0x0020
#define xtpFlagStretched 0x0040

class UIP_API CXTPControl : public CCmdTarget {
 public:
  CXTPControl();
  ~CXTPControl() override;
  CXTPControl(const CXTPControl&) = delete;
  CXTPControl& operator=(const CXTPControl&) = delete;

  int GetID() const { return m_nId; }
  void SetID(int nId) { m_nId = nId; }
  XTPControlType GetType() const { return m_type; }
  CString GetCaption() const { return m_strCaption; }
  void SetCaption(LPCWSTR lpszCaption);
  CString GetTooltip() const { return m_strTooltip; }
  void SetTooltip(LPCWSTR lpszTooltip) { m_strTooltip = lpszTooltip ? lpszTooltip : u""; }
  CString GetDescription() const { return m_strDescription; }
  void SetDescriptionText(LPCWSTR lpszDescription) { m_strDescription = lpszDescription ? lpszDescription : u""; }
  // The shortcut's text a menu item shows, and the key tip of the control.
  CString GetShortcutText() const { return m_strShortcutText; }
  void SetShortcutText(LPCWSTR lpszShortcutText) { m_strShortcutText = lpszShortcutText ? lpszShortcutText : u""; }
  CString GetKeyboardTip() const { return m_strKeyboardTip; }
  void SetKeyboardTip(LPCWSTR lpszKeyboardTip) { m_strKeyboardTip = lpszKeyboardTip ? lpszKeyboardTip : u""; }
  XTPButtonStyle GetStyle() const { return m_style; }
  void SetStyle(XTPButtonStyle style);
  DWORD GetFlags() const { return m_dwFlags; }
  void SetFlags(DWORD dwFlags) { m_dwFlags = dwFlags; }
  // Visible as the program set it; IsVisible also needs the command not to
  // be hidden (CXTPCommandBars::HideCommand).
  BOOL IsVisible() const;
  BOOL IsVisibleAsSet() const { return m_bVisible; }
  void SetVisible(BOOL bVisible);
  BOOL GetEnabled() const { return m_bEnabled; }
  void SetEnabled(BOOL bEnabled);
  BOOL GetChecked() const { return m_bChecked; }
  void SetChecked(BOOL bChecked);
  BOOL GetBeginGroup() const { return m_bBeginGroup; }
  void SetBeginGroup(BOOL bBeginGroup);
  // The image's command id (the control's own id until set).
  int GetIconId() const { return m_nIconId ? m_nIconId : m_nId; }
  void SetIconId(int nId);
  // 0 by 0: the bar's icon size.
  CSize GetIconSize() const { return m_szIcon; }
  void SetIconSize(CSize size);
  // In the bar's client coordinates; empty while it is not laid out.
  CRect GetRect() const { return m_rcControl; }
  // The bar the control shows in (a pop-up bar's control: its pop-up
  // control's bar), or null.
  CXTPCommandBar* GetParent() const;
  CXTPControls* GetControls() const { return m_pControls; }
  // A control of the same kind and state, in no bar yet.
  virtual CXTPControl* Clone() const;

  // ---- the bar's use
  // The control's size in the bar for the icon size.
  virtual CSize GetSize(CSize szIcon) const;
  virtual void Draw(CDC* pDC, CSize szIcon);
  // The pointer let go over the control at the point (bar coordinates).
  virtual void OnClick(CPoint point);
  // The pointer pressed on the control, and moved while it stays pressed
  // (bar coordinates; the bar has the capture): a slider follows it.
  virtual void OnPress(CPoint point) { (void)point; }
  virtual void OnDrag(CPoint point) { (void)point; }
  void SetRect(const CRect& rc) { m_rcControl = rc; }
  // The update handler's target ran (the bar's idle update).
  virtual void OnUpdateCmdUI(CCmdTarget* pTarget);
  // The bar that holds the control lays it out: a pop-up bar each time
  // before it opens (CXTPPopupBar::CalcDynamicSize). A control may then
  // change the controls after it in its bar.
  virtual void OnCalcDynamicSize(DWORD dwMode) { (void)dwMode; }
  // ----

 protected:
  friend class CXTPControls;
  friend class CXTPCommandBars;
  explicit CXTPControl(XTPControlType type) : m_type(type) {}
  void CopyTo(CXTPControl* pControl) const;
  void RedrawParent();
  // The command reaches the site as WM_COMMAND.
  void ExecuteCommand();

  int m_nId = 0;
  XTPControlType m_type = xtpControlButton;
  CString m_strCaption;
  CString m_strTooltip;
  CString m_strDescription;
  CString m_strShortcutText;
  CString m_strKeyboardTip;
  XTPButtonStyle m_style = xtpButtonAutomatic;
  DWORD m_dwFlags = 0;
  BOOL m_bVisible = TRUE;
  BOOL m_bEnabled = TRUE;
  BOOL m_bChecked = FALSE;
  BOOL m_bBeginGroup = FALSE;
  int m_nIconId = 0;
  CSize m_szIcon{0, 0};
  CRect m_rcControl;
  CXTPControls* m_pControls = nullptr;
};

class UIP_API CXTPControlButton : public CXTPControl {
 public:
  CXTPControlButton() : CXTPControl(xtpControlButton) {}
  CXTPControl* Clone() const override;
};

class UIP_API CXTPControlLabel : public CXTPControl {
 public:
  CXTPControlLabel() : CXTPControl(xtpControlLabel) {}
  CXTPControl* Clone() const override;
  void OnClick(CPoint) override {}
};

class UIP_API CXTPControlCheckBox : public CXTPControl {
 public:
  CXTPControlCheckBox() : CXTPControl(xtpControlCheckBox) {}
  CXTPControl* Clone() const override;
  CSize GetSize(CSize szIcon) const override;
  void Draw(CDC* pDC, CSize szIcon) override;
};

// A pop-up (a menu bar's menu, a button with a drop-down) or a split
// button: its pop-up bar opens below it; a split button's left part runs
// its own command and only its arrow opens the pop-up.
class UIP_API CXTPControlPopup : public CXTPControl {
 public:
  CXTPControlPopup();
  ~CXTPControlPopup() override;
  // type: xtpControlPopup, xtpControlButtonPopup or xtpControlSplitButtonPopup.
  static CXTPControlPopup* CreateControlPopup(XTPControlType type);
  CXTPPopupBar* GetCommandBar() const { return m_pPopupBar.get(); }
  CXTPControl* Clone() const override;
  CSize GetSize(CSize szIcon) const override;
  void Draw(CDC* pDC, CSize szIcon) override;
  void OnClick(CPoint point) override;
  // Opens the pop-up bar below the control: the site hears
  // XTPWM_INITCOMMANDSPOPUP first, a chosen command reaches the site.
  // Unless the options always show full menus, hidden commands are left
  // out and a last entry, kExpandCaption, opens the menu again in full.
  // The command chosen, 0 for none.
  UINT OpenPopup();
  static constexpr const char16_t* kExpandCaption = u"\u25BE";
  // The width of a split button's arrow part.
  static constexpr int kSplitArrowWidth = 12;

 private:
  std::unique_ptr<CXTPPopupBar> m_pPopupBar;
};

// An edit field in a bar: its text is its own state. A click opens an
// editor over the field: the site hears CBN_SETFOCUS as it opens and
// CBN_EDITCHANGE after each change of the text (WM_COMMAND, the bar's
// window as the control), Enter runs the control's command and closes it,
// Escape and a focus moved elsewhere close it keeping the text.
class UIP_API CXTPControlEdit : public CXTPControl {
 public:
  CXTPControlEdit() : CXTPControl(xtpControlEdit) {}
  CXTPControl* Clone() const override;
  CString GetEditText() const { return m_strEdit; }
  void SetEditText(LPCWSTR lpszText);
  void SetWidth(int cx) { m_cxWidth = cx; }
  int GetWidth() const { return m_cxWidth; }
  CSize GetSize(CSize szIcon) const override;
  void Draw(CDC* pDC, CSize szIcon) override;
  void OnClick(CPoint point) override;
  // The field's rectangle in the bar (the control's without its caption).
  CRect GetFieldRect() const;

 protected:
  friend class CXTPCommandBar;
  explicit CXTPControlEdit(XTPControlType type) : CXTPControl(type) {}
  void CopyEditTo(CXTPControlEdit* pControl) const;
  CString m_strEdit;
  int m_cxWidth = 100;
};

// A combo box in a bar: a list of strings, each with a number of the
// program's (item data, 0 until set), one of them current (or -1), chosen
// from our pop-up menu of them; the site hears the control's command when
// the choice changed. A drop-down list (the default) opens the list on any
// click; an editable one (SetDropDownListStyle(FALSE)) opens it on its
// arrow and edits its text as an edit field does elsewhere.
class UIP_API CXTPControlComboBox : public CXTPControlEdit {
 public:
  CXTPControlComboBox() : CXTPControlEdit(xtpControlComboBox) {}
  CXTPControl* Clone() const override;
  int AddString(LPCWSTR lpszString);
  // Before the index (at the end for -1 or an index past it); the index
  // it took. The current entry stays the same entry.
  int InsertString(int nIndex, LPCWSTR lpszString);
  // The entries left; -1 for an index out of range. Deleting the current
  // entry leaves none current.
  int DeleteString(int nIndex);
  void ResetContent();
  int GetCount() const { return static_cast<int>(m_strings.size()); }
  CString GetLBText(int nIndex) const;
  // 0 for an index out of range.
  DWORD_PTR GetItemData(int nIndex) const;
  void SetItemData(int nIndex, DWORD_PTR dwData);
  // The first entry equal to the text (case ignored, as the list box
  // compares) at or after nStart + 1 (from the start for -1); -1 for none.
  int FindStringExact(int nStart, LPCWSTR lpszString) const;
  int GetCurSel() const { return m_nCurSel; }
  void SetCurSel(int nIndex);
  void SetDropDownListStyle(BOOL bDropDownList = TRUE) { m_bDropDownList = bDropDownList; }
  BOOL GetDropDownListStyle() const { return m_bDropDownList; }
  void Draw(CDC* pDC, CSize szIcon) override;
  void OnClick(CPoint point) override;
  // The width of the arrow part at the right.
  static constexpr int kArrowWidth = 14;

 private:
  void OpenList();
  BOOL m_bDropDownList = TRUE;
  std::vector<CString> m_strings;
  std::vector<DWORD_PTR> m_data;
  int m_nCurSel = -1;
};

// A progress bar in a bar (range and position of its own).
class UIP_API CXTPControlProgress : public CXTPControl {
 public:
  CXTPControlProgress() : CXTPControl(xtpControlProgress) {}
  CXTPControl* Clone() const override;
  void SetRange(int nLower, int nUpper);
  void GetRange(int& nLower, int& nUpper) const;
  // Kept inside the range.
  void SetPos(int nPos);
  int GetPos() const { return m_nPos; }
  void SetWidth(int cx) { m_cxWidth = cx; }
  CSize GetSize(CSize szIcon) const override;
  void Draw(CDC* pDC, CSize szIcon) override;
  void OnClick(CPoint) override {}

 private:
  int m_nLower = 0;
  int m_nUpper = 100;
  int m_nPos = 0;
  int m_cxWidth = 100;
};

// A slider in a bar (the zoom of a view): a range and a position of its
// own; a press on the track moves the thumb there and the thumb follows
// the pointer while it stays pressed, the site hearing the control's
// notification kNotifyMoved at each new position; let go, the site hears
// the control's command, as it does for a button.
class UIP_API CXTPControlSlider : public CXTPControl {
 public:
  static constexpr WORD kNotifyMoved = 100;
  CXTPControlSlider() : CXTPControl(xtpControlCustom) {}
  CXTPControl* Clone() const override;
  void SetRange(int nMin, int nMax);
  void GetRange(int& nMin, int& nMax) const;
  // Kept inside the range.
  void SetPos(int nPos);
  int GetPos() const { return m_nPos; }
  void SetWidth(int cx) { m_cxWidth = cx; }
  int GetWidth() const { return m_cxWidth; }
  CSize GetSize(CSize szIcon) const override;
  void Draw(CDC* pDC, CSize szIcon) override;
  void OnClick(CPoint point) override;
  void OnPress(CPoint point) override;
  void OnDrag(CPoint point) override;

 private:
  // The position under the point, inside the range.
  int PosAt(CPoint point) const;
  void Follow(CPoint point);
  int m_nMin = 0;
  int m_nMax = 100;
  int m_nPos = 0;
  int m_cxWidth = 100;
};

// The controls of a bar, in order; the bar owns them.
class UIP_API CXTPControls {
 public:
  // The controls of a bar, or of a pop-up bar (whose bar is its pop-up
  // control's).
  explicit CXTPControls(CXTPCommandBar* pParent, CXTPPopupBar* pPopupBar = nullptr)
      : m_pParent(pParent), m_pPopupBar(pPopupBar) {}
  ~CXTPControls();
  CXTPControls(const CXTPControls&) = delete;
  CXTPControls& operator=(const CXTPControls&) = delete;

  // A new control of the type with the id at the end (or before nBefore).
  CXTPControl* Add(XTPControlType type, int nId, LPCWSTR lpszParameter = nullptr, int nBefore = -1);
  // Takes the control (made with new) into the bar.
  CXTPControl* Add(CXTPControl* pControl, int nId, LPCWSTR lpszParameter = nullptr, int nBefore = -1);
  int GetCount() const { return static_cast<int>(m_controls.size()); }
  CXTPControl* GetAt(int nIndex) const;
  // The first control with the id (of the type, unless xtpControlError),
  // visible only when asked, in pop-up bars too when bRecursive.
  CXTPControl* FindControl(XTPControlType type, int nId, BOOL bVisible, BOOL bRecursive) const;
  CXTPControl* FindControl(int nId) const { return FindControl(xtpControlError, nId, FALSE, FALSE); }
  int IndexOf(const CXTPControl* pControl) const;
  void Remove(CXTPControl* pControl);
  void Remove(int nIndex);
  void RemoveAll();
  // Moves the control to the index (the stored layout's order).
  void MoveTo(CXTPControl* pControl, int nIndex);
  CXTPCommandBar* GetParent() const;
  CXTPPopupBar* GetPopupBar() const { return m_pPopupBar; }

 private:
  CXTPCommandBar* m_pParent;
  CXTPPopupBar* m_pPopupBar;
  std::vector<CXTPControl*> m_controls;
};

// What the site hears while a bar builds its controls from a menu.
struct XTP_COMMANDBARS_CREATECONTROL {
  int nID = 0;
  CXTPControl* pControl = nullptr;
  BOOL bToolBar = FALSE;
  CMenu* pMenu = nullptr;
  int nIndex = 0;
  CString strCaption;
  XTPControlType controlType = xtpControlButton;
  CXTPCommandBar* pCommandBar = nullptr;
  BOOL bExpandControls = FALSE;
};

// A bar's controls and their layout; the base of tool bars, the menu bar
// and pop-up bars.
class UIP_API CXTPCommandBar : public CWnd {
  DECLARE_DYNAMIC(CXTPCommandBar)

 public:
  CXTPCommandBar();
  ~CXTPCommandBar() override;
  CXTPControls* GetControls() const { return m_pControls.get(); }
  CXTPCommandBars* GetCommandBars() const { return m_pCommandBars; }
  void SetCommandBars(CXTPCommandBars* pCommandBars) { m_pCommandBars = pCommandBars; }
  UINT GetBarID() const { return m_nBarID; }
  void SetBarID(UINT nID) { m_nBarID = nID; }
  CString GetTitle() const { return m_strTitle; }
  void SetTitle(LPCWSTR lpszTitle) { m_strTitle = lpszTitle ? lpszTitle : u""; }
  XTPBarPosition GetPosition() const { return m_barPosition; }
  // Moves the bar to a side of the site (a side its docking allows).
  virtual BOOL SetPosition(XTPBarPosition barPosition);
  // The icon size this bar asks for: its own, else the command bars'.
  CSize GetIconSize() const;
  void SetIconSize(CSize size);
  // One control per id (ID_SEPARATOR begins a group with the next): a
  // button, or the kind the site's XTPWM_BEFORECREATECONTROL answers.
  BOOL SetButtons(const UINT* pButtons, int nCount);
  // The bar's controls from the menu: its existing controls go, each item
  // a button, each sub-menu a pop-up with its items in the pop-up bar;
  // the site hears 10334 before and 10335 after each control is made.
  BOOL LoadMenu(CMenu* pMenu, BOOL bRemoveControls = TRUE);
  // The control under the point (client coordinates), or null.
  CXTPControl* HitTest(CPoint point) const;
  // The controls laid out in the bar's client area.
  virtual void Reposition();
  // The bar's size on its side: the whole length given, its own depth.
  virtual CSize CalcDockingLayout(int nLength, BOOL bHorizontal);
  // Runs the update handlers of the controls through the site.
  void OnIdleUpdate();
  // The pointer's messages go through the command bars' tool-tip context,
  // which shows the tool tip (else the caption) of the control under it.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  // Enabled, checked or relabelled controls are drawn again.
  void DelayRedraw();
  // The window that hears the commands and notifications: the site.
  CWnd* GetSite() const;
  // The editor over a field (CXTPControlEdit); null while none is open.
  CWnd* GetFieldEditor() const;
  // Closes the editor; with bExecute the field's command runs.
  void EndFieldEdit(bool bExecute);

 protected:
  friend class CXTPCommandBars;
  friend class CXTPControl;
  friend class CXTPControlEdit;
  friend class CXTPControlPopup;
  friend class CXTPControls;
  LRESULT OnIdleUpdateCmdUIMessage(WPARAM wParam, LPARAM lParam);
  void OnPaint();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  // The enabled control under the pointer is hot until the pointer leaves it.
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()
  void BeginFieldEdit(CXTPControlEdit* pControl);
  // The edited field while it is still one of the bar's controls.
  CXTPControlEdit* EditedField() const;
  BOOL IsHorizontal() const { return m_barPosition != xtpBarLeft && m_barPosition != xtpBarRight; }
  void BuildFromMenu(CMenu* pMenu, BOOL bToolBar);

  std::unique_ptr<CXTPControls> m_pControls;
  CXTPCommandBars* m_pCommandBars = nullptr;
  UINT m_nBarID = 0;
  CString m_strTitle;
  XTPBarPosition m_barPosition = xtpBarTop;
  CSize m_szIcon{0, 0};
  CXTPControl* m_pPressed = nullptr;
  CXTPControl* m_pHot = nullptr;
  std::unique_ptr<CWnd> m_pFieldEditor;
  CXTPControlEdit* m_pEditedField = nullptr;

 public:
  CXTPControl* GetHotControl() const { return m_pHot; }
};

class UIP_API CXTPToolBar : public CXTPCommandBar {
  DECLARE_DYNAMIC(CXTPToolBar)

 public:
  // The tool bar's controls from a command list: the ids in order,
  // ID_SEPARATOR beginning a group with the next.
  BOOL LoadToolBar(const UINT* pIDs, int nCount) { return SetButtons(pIDs, nCount); }
  void ShowExpandButton(BOOL bShow) { m_bShowExpandButton = bShow; }
  BOOL IsExpandButtonShown() const { return m_bShowExpandButton; }
  // The sides the bar may dock to (xtpFlagAlign...); xtpFlagStretched
  // makes it take its side's whole length.
  void EnableDocking(DWORD dwFlags) { m_dwDockingFlags = dwFlags; }
  DWORD GetDockingFlags() const { return m_dwDockingFlags; }
  BOOL SetPosition(XTPBarPosition barPosition) override;
  // Shows or hides the bar; the site's layout follows.
  void SetVisible(BOOL bVisible);
  BOOL IsVisible() const { return m_bVisible; }
  // The bar's row on its side (0 nearest the edge).
  int GetDockRow() const { return m_nRow; }
  void SetDockRow(int nRow) { m_nRow = nRow; }
  BOOL IsBuiltIn() const { return TRUE; }
  BOOL IsCustomizable() const { return m_bCustomizable; }
  void EnableCustomization(BOOL bEnable) { m_bCustomizable = bEnable; }

 protected:
  BOOL m_bShowExpandButton = TRUE;
  DWORD m_dwDockingFlags = xtpFlagAlignAny;
  BOOL m_bVisible = TRUE;
  int m_nRow = 0;
  BOOL m_bCustomizable = TRUE;
};

// The site's menu bar: a tool bar of pop-ups at the top.
class UIP_API CXTPMenuBar : public CXTPToolBar {
  DECLARE_DYNAMIC(CXTPMenuBar)
};

// A pop-up's controls; it shows as our pop-up menu.
class UIP_API CXTPPopupBar : public CCmdTarget {
 public:
  explicit CXTPPopupBar(CXTPControlPopup* pControlPopup);
  ~CXTPPopupBar() override;
  CXTPControls* GetControls() const { return m_pControls.get(); }
  CXTPControlPopup* GetControlPopup() const { return m_pControlPopup; }
  CSize GetIconSize() const { return m_szIcon; }
  void SetIconSize(CSize size) { m_szIcon = size; }
  // Each control's OnCalcDynamicSize in order, the controls it adds after
  // itself included; runs as the pop-up opens.
  void CalcDynamicSize();

 private:
  std::unique_ptr<CXTPControls> m_pControls;
  CXTPControlPopup* m_pControlPopup;
  CSize m_szIcon{0, 0};
};
