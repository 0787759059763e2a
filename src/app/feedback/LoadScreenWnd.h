#pragma once
// CLoadScreenWnd: the dark screen over the main window while a database's
// first background work runs (the main frame's loader overlay): a bar each
// for reading metadata (work type 4) and ingesting files (work type 3) from
// the update queue's statistics, a chart of the throughput with the
// program's processor and input/output activity, the path of the file the
// engine works on, an information text and a button that dismisses the
// screen. CDlgLoadScreen holds it as its child 1000 over its client area.
//
// Its three timers update it: 1 the bars (100 ms, then every 5 s), 2 the
// processor time and the current file (1 s), 3 the input/output counts
// (1 s). Each history keeps one sample per 7 pixels of the chart.
//
// User-interface thread only. Error rule: missing statistics, times or
// counters leave the displays as they are; a file whose place cannot be
// read leaves the path empty. Nothing throws.
#include <functional>
#include <memory>
#include <vector>

#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "gdi/AfxGdi.h"
#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxDialog.h"
#include "ui/AfxWin.h"
#include "ui/ToolTips.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CDlgLoadScreen;
struct SAppEvent;

struct SLoadProgressItem {
  bool m_bActive = false;
  int m_nWorkType = 0;
  CString m_strCaption;
  CString m_strText;
  int m_nTextHeight = 0;
  CRect m_rect{0, 0, 0, 0};
  int m_nFinalPercent = 100;
  int m_nShownMax = 0;
  int m_nPercent = 0;
  ULONGLONG m_nLastEstimate = 0;
  DWORD m_nRemainingMs = 0;
  DWORD m_nPrevDone = 0;
  ULONGLONG m_nLastUpdate = 0;
};

class CLoadScreenWnd : public CWnd {
 public:
  static constexpr UINT kIDDismiss = 1;
  static constexpr UINT_PTR kTimerProgress = 1, kTimerProcessor = 2, kTimerInputOutput = 3;
  static constexpr int kSampleStep = 7;  // pixels per sample: 5 wide, 2 apart
  // "DlgLoadScreen", posted to the dialog's parent when the user dismisses it.
  static UINT DismissMessage();

  explicit CLoadScreenWnd(CDlgLoadScreen* pOwner);
  ~CLoadScreenWnd() override;

  // Every application event while the loader overlay is shown: the file the
  // engine works on, and (at most once a second) the screen's own paint and
  // timer messages, so it moves while the database work holds the thread.
  int OnAppEvent(const SAppEvent& event);
  // Both bars full, their captions alone, the button disabled, painted now.
  void Finish();
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

  // The bars and histories as they stand.
  const SLoadProgressItem& GetItem(int nIndex) const { return m_items[nIndex]; }
  const std::vector<DWORD>& GetThroughput() const { return m_throughput; }
  const std::vector<__int64>& GetProcessorHistory() const { return m_processor; }
  const std::vector<__int64>& GetInputOutputHistory() const { return m_inputOutput; }
  UINT GetHistorySize() const { return m_nHistorySize; }
  const CString& GetCurrentPath() const { return m_strCurrentPath; }
  CButton& GetDismissButton() { return m_btnDismiss; }

  // Where the statistics and file paths come from instead of the engine;
  // an empty function gives the engine back.
  using StatsSource = std::function<bool(CRKEngineUpdateQueue::SStats&)>;
  using PathSource = std::function<CString(UINT)>;
  static void SetStatsSourceForTesting(StatsSource source);
  static void SetPathSourceForTesting(PathSource source);

 protected:
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnTimer(UINT_PTR nIDEvent);
  void OnDismiss();
  DECLARE_MESSAGE_MAP()

 private:
  void LoadTexts();
  void LayOut();
  void OnProgressTimer();
  void UpdateItem(SLoadProgressItem& item, const CRKEngineUpdateQueue::STypeStats& stats, ULONGLONG now);
  CString ItemText(const SLoadProgressItem& item, const CRKEngineUpdateQueue::STypeStats& stats) const;
  void OnProcessorTimer();
  void OnInputOutputTimer();
  void PaintItem(CDC& dc, SLoadProgressItem& item);
  void PaintChart(CDC& dc);
  template <typename T>
  void AddSample(std::vector<T>& history, T sample);

  CDlgLoadScreen* m_pOwner;
  bool m_bFirstTick = true;
  SLoadProgressItem m_items[2];
  CRect m_rcChart{0, 0, 0, 0};
  CRect m_rcInfo{0, 0, 0, 0};
  CButton m_btnDismiss;
  COLORREF m_clrBack, m_clrPanel, m_clrAccent, m_clrText;
  CBrush m_brBack;
  CString m_strInfo, m_strStatsFormat, m_strRemainFormat, m_strChartTip;
  UINT m_nHistorySize = 0;
  DWORD m_nAccumulator = 0;
  std::vector<DWORD> m_throughput;
  DWORD m_nThroughputMax = 0;
  std::vector<__int64> m_processor;
  __int64 m_nProcessorMax = 0, m_nPrevProcessor = 0;
  std::vector<__int64> m_inputOutput;
  __int64 m_nInputOutputMax = 0, m_nPrevInputOutput = 0;
  CRect m_rcPath{0, 0, 0, 0};
  UINT m_nCurrentFile = 0;
  CString m_strCurrentPath;
};

// The load-screen dialog (template 425, texts "VXRMDLG_LOADSCREEN"): one
// CLoadScreenWnd as its child 1000 over its client area, owned from the
// constructor until the dialog is deleted. Enter and Escape leave it open
// (it ends when loading ends), and the focus it gets goes on to the screen.
class CDlgLoadScreen : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 425;
  static constexpr UINT kIDScreen = 1000;
  explicit CDlgLoadScreen(CWnd* pParent);
  ~CDlgLoadScreen() override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  CLoadScreenWnd* GetScreen() const { return m_pScreen.get(); }

 protected:
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<CLoadScreenWnd> m_pScreen;
};
