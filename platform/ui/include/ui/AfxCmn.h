#pragma once
// MFC's common controls: CProgressCtrl ("msctls_progress32"), CSliderCtrl
// ("msctls_trackbar32") and CSpinButtonCtrl ("msctls_updown32"). Each
// member is its control's message (ui/CommonCtrls.h); on the screen the
// controls are Qt's progress bar, slider and a pair of arrow buttons.
#include "ui/AfxWin.h"
#include "ui/CommonCtrls.h"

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
