#pragma once
// CRKActivityWnd: the list of the engine's background work at the top of
// the database information pane, one entry per kind of work in progress
// (0 adding and updating files, 1 reading metadata, 3 writing metadata),
// each a caption, a line of text and a progress bar, stacked from the top.
// The pane decides what the entries say (CRKPaneDBInfo::UpdateActivity);
// this window keeps them, measures them and draws them.
//
// A bar without a known total (percent below 0) is drawn in its
// indeterminate form: a band across the whole bar, no filled share. A bar
// never fills more than its width, whatever the percent says.
//
// GUI thread only. Nothing here fails; drawing without a paint manager's
// fonts uses the DC's own font.
#include <vector>

#include "ui/AfxWin.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKActivityWnd : public CWnd {
 public:
  struct SActivity {
    int nKind = 0;
    CString strCaption;
    CString strText;
    bool bShowBar = false;
    // Below 0: the work runs without a known total.
    double dPercent = 0;
    double dLastPercent = 0;
    int nHeight = 0;
    ULONGLONG nLastUpdate = 0;
    ULONGLONG nLastEstimate = 0;
    DWORD dwRemaining = 0;
    bool bColored = false;
    COLORREF crColor = RGB(255, 255, 255);
    bool bFinished = false;
  };

  CRKActivityWnd();
  ~CRKActivityWnd() override;

  BOOL Create(CWnd* pParent, UINT nID);
  // The entry of the kind, or null.
  SActivity* FindActivity(int nKind);
  // True when there was one.
  bool RemoveActivity(int nKind);
  std::vector<SActivity>& Activities() { return m_activities; }
  // Each entry's height and the total; repaints.
  void RecalcHeight();
  int GetTotalHeight() const { return m_nHeight; }
  void DrawActivities(CDC* pDC);
  // The width the filled part of an entry's bar takes within a bar this wide.
  static int FilledWidth(double dPercent, int nBarWidth);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void DrawActivity(CDC* pDC, const SActivity& activity, CRect rcEntry, COLORREF crBack);
  void DrawBar(CDC* pDC, const SActivity& activity, CRect rcBar, COLORREF crBase);
  int LineHeight(int nFont) const;

  std::vector<SActivity> m_activities;
  int m_nHeight = 0;
};
