#pragma once
// CFilterContainerPanel: one collapsible panel of the filter panel's stack,
// linking its caption bar (CFCPanelBaseCaptionWnd: arrow, switch, title),
// the form it hosts and one filter of the container's active query, named
// by its filter id. It gathers a form's changes for 200 ms (timer 6) before
// the container reacts, and tells the container by "CFilterContainerPanelMsg"
// when it was expanded, collapsed, enabled or disabled.
//
// The table of panel kinds (panel id, key text, filter id, class) is here;
// the wrapper classes of the kinds come with their forms.
//
// Everything runs on the user-interface thread. The container outlives its
// panels; a panel owns its caption window, never its form (a view deletes
// itself with its window). Error rule: a window that cannot be created
// answers -1; a missing filter in the query leaves the panel as it is.
#include <memory>

#include "src/app/filterpanel/FilterContainerBase.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "ui/ToolkitControls.h"

class CFilterContainerPanel;
struct SAppEvent;

// One row of the panel-kind table.
struct SFilterPanelKind {
  int PanelId;
  const char16_t* KeyText;
  int FilterId;  // 0: none
  const char16_t* ClassName;
};

class CFCPanelBaseCaptionWnd : public CWnd {
 public:
  static constexpr UINT kCheckId = 100;
  static constexpr UINT_PTR kBlinkTimer = 5;
  static constexpr UINT kBlinkIntervalMs = 200;
  static constexpr int kBlinkTicks = 10;

  class CCheck : public CXTPButton {
   protected:
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnMouseLeave();
    DECLARE_MESSAGE_MAP()
  };

  explicit CFCPanelBaseCaptionWnd(CFilterContainerPanel* panel);
  ~CFCPanelBaseCaptionWnd() override;

  using CWnd::Create;
  BOOL Create(CWnd* parent, UINT id);
  void SetCheckable(bool checkable);
  bool IsCheckable() const { return m_checkable; }
  CCheck& Check() { return m_check; }
  const CRect& ArrowRect() const { return m_arrowRect; }
  const CRect& CheckRect() const { return m_checkRect; }
  bool IsBlinking() const { return m_blinking; }
  void StartBlink();
  // Draws the caption; a phase that is even and not 0 shows the checked colour.
  void DrawCaption(CDC* pDC, int phase);
  // The panel's caption tip over the whole bar; no tool without one.
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  void OnTimer(UINT_PTR nIDEvent);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnCheckClicked();
  DECLARE_MESSAGE_MAP()

 private:
  void ToggleAt(CPoint point);
  bool IsMouseInside() const;

  CFilterContainerPanel* m_panel;
  CRect m_arrowRect;
  CRect m_checkRect;
  int m_checkWidth = 13;
  int m_checkHeight = 13;
  bool m_checkable = true;
  int m_blinkCount = 0;
  bool m_blinking = false;
  bool m_hot = false;
  CCheck m_check;
};

class CFilterContainerPanel : public CRKCommandBarsSiteBase {
 public:
  enum ENotify : int { eNotifyExpanded = 0, eNotifyCollapsed = 1, eNotifyEnabled = 2, eNotifyDisabled = 3 };
  // The record lParam of "CFilterContainerPanelMsg" points to.
  struct SNotify {
    int ControlId;
    CFilterContainerPanel* Panel;
    int Code;
    int Value;
  };
  static constexpr UINT_PTR kModifiedTimer = 6;
  static constexpr UINT kModifiedDelayMs = 200;
  static constexpr int kInitialCaptionHeight = 20;
  static constexpr int kMinExpandedWidth = 32;

  // The rest after a change before the panel tells its container, in place
  // of kModifiedDelayMs, for a test that runs one filter after another;
  // answers the wait it replaced.
  static UINT SetModifiedDelayForTesting(UINT ms);

  // The kinds in panel-id order; count set to the number of rows.
  static const SFilterPanelKind* PanelKinds(size_t& count);
  static const SFilterPanelKind* FindPanelKind(int panelId);

  CFilterContainerPanel(int panelId, int filterId, CFilterContainerBase* container, const CString& keyText);
  ~CFilterContainerPanel() override;

  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // The slots in the order of the panel's table.
  virtual void SetCaption(const CString& text);
  virtual void ShowCheck(bool show);
  virtual void SetExpanded(bool expand);
  virtual void SetChecked(bool checked);
  virtual void RecalcLayout();
  virtual CSize GetSize();
  virtual void LoadFromQuery();
  virtual void ApplyToQuery() {}
  virtual void SaveSettings() {}
  virtual void LoadSettings() {}
  virtual void SetModified(bool modified);
  virtual void OnAppEvent(const SAppEvent& event) { (void)event; }
  virtual void SetEnabled(bool enabled);
  virtual void NotifyContainer(int code, int value);
  // False while the form's values make no filter (a values form without a
  // tag, a search text its operator cannot read): the filter then stays
  // off though the panel is switched on.
  virtual bool IsFilterUsable() { return true; }

  void StartBlink();

  int GetPanelId() const { return m_panelId; }
  int GetFilterId() const { return m_filterId; }
  CFilterContainerBase* GetContainer() const { return m_container; }
  const CString& GetCaption() const { return m_caption; }
  // What the caption bar's tip tells beyond the title (empty: no tip).
  void SetCaptionTip(const CString& text) { m_captionTip = text; }
  const CString& GetCaptionTip() const { return m_captionTip; }
  CFCPanelBaseCaptionWnd* GetCaptionWnd() { return m_captionWnd.get(); }
  int GetCaptionHeight() const { return m_captionHeight; }
  bool IsCollapsed() const { return m_collapsed; }
  bool IsEnabled() const { return m_enabled; }
  bool IsModified() const { return m_modified; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  void OnPrintClient(CDC* pDC, UINT nFlags);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnTimer(UINT_PTR nIDEvent);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

  void Paint(CDC* pDC);
  // Hidden and shown again, so that the panel repaints whole.
  void Repaint();

  int m_panelId;
  int m_filterId;
  CFilterContainerBase* m_container;
  CString m_caption;
  CString m_captionTip;
  std::unique_ptr<CFCPanelBaseCaptionWnd> m_captionWnd;
  int m_captionHeight = kInitialCaptionHeight;
  bool m_collapsed = true;
  bool m_enabled = false;
  bool m_modified = false;
};
