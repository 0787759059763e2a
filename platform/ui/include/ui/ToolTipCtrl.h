#pragma once
// MFC's CToolTipCtrl: a "tooltips_class32" window (ui/ToolTips.h) owned by
// its parent, each member its message. A tool named by a window alone (no
// rectangle, tool id 0) is that whole window (TTF_IDISHWND, its parent
// answers TTN_GETDISPINFOW); a tool with an id is the rectangle of the
// window's client area (all of it when none is given). The tip sees the
// pointer only through RelayEvent: call it from PreTranslateMessage with
// every mouse message.
// Error rule: as the messages; FALSE without a window.
#include "ui/AfxWin.h"
#include "ui/ToolTips.h"

class UIP_API CToolTipCtrl : public CWnd {
 public:
  // The tip window, owned by the parent (TTS_ styles).
  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  BOOL AddTool(CWnd* pWnd, LPCWSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  // The text is the string resource of the resource handle (AfxGetResourceHandle).
  BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(LPCWSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
  int GetToolCount() const;
  void RelayEvent(LPMSG lpMsg);
  void Activate(BOOL bActivate);
  void Pop();
  void Update();
  // The previous width; -1 lets texts run on one line.
  int SetMaxTipWidth(int iWidth);
  int GetMaxTipWidth() const;
  // TTDT_AUTOMATIC with the time; and one of the delays (TTDT_INITIAL,
  // TTDT_AUTOPOP, TTDT_RESHOW).
  void SetDelayTime(UINT nDelay);
  void SetDelayTime(DWORD dwDuration, int iTime);
  int GetDelayTime(DWORD dwDuration) const;
  void SetTipBkColor(COLORREF clr);
  void SetTipTextColor(COLORREF clr);
  COLORREF GetTipBkColor() const;
  COLORREF GetTipTextColor() const;
  void SetMargin(LPRECT lprc);
  void GetMargin(LPRECT lprc) const;

 private:
  static void FillInToolInfo(TOOLINFOW& ti, CWnd* pWnd, UINT_PTR nIDTool);
};
