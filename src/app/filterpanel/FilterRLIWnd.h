#pragma once
// CFilterRLIWnd: the content window of the rating and label filter panel. It
// shows the options "All", "Any" and "Invert" above a grid of owner-drawn
// toggle buttons: 21 state buttons (ratings, rejected, bookmark, flags,
// colour dots, pins and the reset button) from the picture strip of
// bitmap 37 or 38 (sliced by kind, each slice drawn in its mark's colour
// or the text colour), then one button per colour label definition of the
// engine and a no-label button, drawn into a strip of the window's own.
// A button's toggle and the options are told to the owner (or the parent)
// by "CFilterRLIWndMsg": wParam 0 a mark toggled, 1 the reset button
// cleared every mark, 2 an option changed.
//
// CFilterRLIWndCBtn is one toggle button; CFilterRLIWnd::CBtn the option
// controls in the window's colours.
//
// User-interface thread only. The window owns its buttons (destroyed with
// its window) and its label strip; a button holds its strip, never owns it.
// Error rule: a missing strip or resource leaves pictures or texts out;
// nothing fails or throws.
#include <memory>
#include <vector>

#include "imaging/VXPIP.h"
#include "ui/AfxCtrls.h"
#include "ui/ToolkitControls.h"
#include "win32/WinString.h"

class CXTPToolTipContext;

class CFilterRLIWndCBtn : public CButton {
 public:
  CFilterRLIWndCBtn(VXPIP* strip, int imageIndex);
  ~CFilterRLIWndCBtn() override;

  using CButton::Create;
  BOOL Create(CWnd* parent, UINT id);
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

  bool IsChecked() const { return m_checked; }
  void SetChecked(bool checked) { m_checked = checked; }
  bool IsHot() const { return m_hot; }
  int GetImageIndex() const { return m_imageIndex; }
  void SetToolTipText(const CString& text) { m_toolTipText = text; }
  const CString& GetToolTipText() const { return m_toolTipText; }
  // A short text drawn small in the bottom-right corner over the picture
  // (the rating buttons' numbers: their pictures are alike).
  void SetBadge(const CString& badge) { m_badge = badge; }
  const CString& GetBadge() const { return m_badge; }
  // The colours the button would fill its face with now: the gradient's
  // two colours, then the frame's top-left and bottom-right.
  void GetFaceColors(COLORREF colors[4]) const;

 protected:
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  void Repaint();

  VXPIP* m_strip;
  int m_imageIndex;
  bool m_hot = false;
  bool m_checked = false;
  bool m_pressed = false;
  CString m_toolTipText;
  CString m_badge;
  std::unique_ptr<CXTPToolTipContext> m_toolTip;
};

class CFilterRLIWnd : public CWnd {
 public:
  enum EFlag : DWORD { eFlagAll = 1, eFlagAny = 2, eFlagInvert = 4 };
  // The button kinds: the state table's kinds 0 to 20, then labels.
  enum EKind : UINT { eKindReset = 20, eKindLabel = 21, eKindNoLabel = 22 };
  enum ENotify : WPARAM { eNotifyToggled = 0, eNotifyReset = 1, eNotifyOptions = 2 };
  static constexpr UINT kAllId = 200, kAnyId = 201, kInvertId = 202;
  static constexpr UINT kFirstButtonId = 1000;
  static constexpr int kHSpace = 4, kVSpace = 4;
  static constexpr int kStateCount = 21;
  static constexpr COLORREF kDefaultBack = RGB(192, 192, 192);
  static constexpr COLORREF kDefaultHighlight = RGB(240, 140, 40);

  class CBtn : public CXTPButton {
   public:
    COLORREF GetButtonTextColor() override;
    COLORREF GetButtonBackColor() override;
  };

  struct SRLIButton {
    UINT Kind = 0;
    int ImageIndex = 0;
    double Value = 0.0;
    CString Text;
    COLORREF LabelColor = COLORREF(0);
    bool HasColor = false;
    std::unique_ptr<CFilterRLIWndCBtn> Button;
  };

  // One row of the state table: kind, filter item kind, tooltip key.
  struct SStateKind {
    UINT Kind;
    UINT ItemKind;
    const char16_t* ToolTipKey;
  };
  static const SStateKind* StateKinds();

  CFilterRLIWnd();
  ~CFilterRLIWnd() override;

  using CWnd::Create;
  BOOL Create(CWnd* parent, UINT id);

  void SetColors(COLORREF back, COLORREF text, COLORREF highlight);
  void SetFlags(DWORD flags);
  DWORD GetFlags() const { return m_flags; }
  void ClearChecks();
  // For a kind other than 21 the state buttons by kind first; then the
  // label buttons by kind and, with a text, by the same text.
  SRLIButton* FindButton(UINT kind, const CString* text = nullptr);
  // A button toggled: the reset button clears every mark.
  void OnButtonClicked(UINT controlId);
  int GetNeededHeight() const { return m_neededHeight; }
  int GetColumns() const { return m_columns; }
  int GetButtonWidth() const { return m_btnWidth; }
  int GetButtonHeight() const { return m_btnHeight; }
  void RecalcLayout();
  // Destroys the buttons and builds them again from the label definitions now.
  void BuildButtons();

  std::vector<SRLIButton>& StateButtons() { return m_stateButtons; }
  std::vector<SRLIButton>& LabelButtons() { return m_labelButtons; }
  CBtn& AllButton() { return m_all; }
  CBtn& AnyButton() { return m_any; }
  CBtn& InvertButton() { return m_invert; }
  const VXPIP& LabelStrip() const { return m_labelStrip; }
  const VXPIP& StateStrip() const { return m_stateStrip; }
  COLORREF GetBackColor() const { return m_back; }
  COLORREF GetTextColor() const { return m_text; }
  COLORREF GetHighlightColor() const { return m_highlight; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSetFocus(CWnd* pOldWnd);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  void ClearButtons();
  void FillStateList();
  void BuildLabelStrip();
  // The resources' state pictures in the marks' colours and the text colour.
  void TintStateStrip();
  void CreateButtonWindows();
  void LoadTexts();
  void OnOptionClicked(UINT id);
  void Notify(WPARAM code);
  // Places one list's buttons from (x, y) on; y ends at the last row's top.
  void PlaceButtons(std::vector<SRLIButton>& buttons, int& y, int rowStep);

  DWORD m_flags = eFlagAll;
  int m_columns = 0;
  int m_neededHeight = 0;
  int m_btnWidth;
  int m_btnHeight;
  std::vector<SRLIButton> m_stateButtons;
  std::vector<SRLIButton> m_labelButtons;
  UINT m_resetId = 0;
  COLORREF m_back = kDefaultBack;
  COLORREF m_text = COLORREF(0);
  COLORREF m_highlight = kDefaultHighlight;
  CBrush m_backBrush;
  CBtn m_all, m_any, m_invert;
  // The state pictures of the resources, in the marks' colours.
  VXPIP m_stateStrip;
  VXPIP m_labelStrip;
};
