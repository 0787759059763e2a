#pragma once
// MFC's common controls: CProgressCtrl ("msctls_progress32"), CSliderCtrl
// ("msctls_trackbar32"), CSpinButtonCtrl ("msctls_updown32") and CTabCtrl
// ("SysTabControl32"). Each
// member is its control's message (ui/CommonCtrls.h); on the screen the
// controls are Qt's progress bar, slider, a pair of arrow buttons and
// a tab bar over a frame.
#include "ui/AfxWin.h"
#include "gdi/CommCtrl.h"
#include "ui/CommonCtrls.h"
// ---- the tool-tip control
#include "ui/ToolTipCtrl.h"
// ----
// ---- tree views and header controls
#include "ui/HeaderCtrl.h"
#include "ui/TreeCtrl.h"
// ----

class UIP_API CProgressCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // The 16-bit range of PBM_SETRANGE, and the 32-bit one.
  void SetRange(short nLower, short nUpper);
  void SetRange32(int nLower, int nUpper);
  void GetRange(int& nLower, int& nUpper) const;
  // The previous position.
  int SetPos(int nPos);
  int GetPos() const;
  int OffsetPos(int nPos);
  int SetStep(int nStep);
  int StepIt();
  // PBS_MARQUEE: the bar moves on its own while on.
  BOOL SetMarquee(BOOL fMarqueeMode, int nInterval);
  COLORREF SetBarColor(COLORREF clrBar);
};

class UIP_API CSliderCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
  void GetRange(int& nMin, int& nMax) const;
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
  void SetPos(int nPos);
  int GetPos() const;
  void SetTicFreq(int nFreq);
  BOOL SetTic(int nTic);
  void ClearTics(BOOL bRedraw = FALSE);
  UINT GetNumTics() const;
  int GetTic(int nTic) const;
  // The previous size.
  int SetPageSize(int nSize);
  int GetPageSize() const;
  int SetLineSize(int nSize);
  int GetLineSize() const;
};

class UIP_API CSpinButtonCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  CWnd* SetBuddy(CWnd* pWndBuddy);
  CWnd* GetBuddy() const;
  void SetRange(short nLower, short nUpper);
  void SetRange32(int nLower, int nUpper);
  void GetRange32(int& nLower, int& nUpper) const;
  int SetPos(int nPos);
  int GetPos() const;
  int SetPos32(int nPos);
  // The buddy's number when it shows the position (pbError: it shows none).
  int GetPos32(LPBOOL pbError = nullptr) const;
  BOOL SetAccel(int nAccel, UDACCEL* pAccel);
  UINT GetAccel(int nAccel, UDACCEL* pAccel) const;
  int SetBase(int nBase);
  UINT GetBase() const;
};

// The tab control: the tabs' row and the page frame under it.
class UIP_API CTabCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // The index the tab got, or -1.
  LONG InsertItem(int nItem, LPCWSTR lpszItem);
  LONG InsertItem(int nItem, LPCWSTR lpszItem, int nImage);
  LONG InsertItem(int nItem, TCITEMW* pTabCtrlItem);
  BOOL GetItem(int nItem, TCITEMW* pTabCtrlItem) const;
  BOOL SetItem(int nItem, TCITEMW* pTabCtrlItem);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  int GetCurSel() const;
  // The previous tab, or -1; the parent is told nothing.
  int SetCurSel(int nItem);
  // FALSE: the page area of the window rectangle; TRUE: the other way.
  void AdjustRect(BOOL bLarger, LPRECT lpRect);
  HIMAGELIST SetImageList(HIMAGELIST hImageList);
  HIMAGELIST GetImageList() const;
};
