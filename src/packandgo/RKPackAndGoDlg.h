#pragma once
// CRKPackAndGoDlg, the pack-and-go program's one window: the user fills the
// page of a job (pack, restore, verify), presses Start, and follows the job
// in the step protocol, the two progress bars and the status line; the
// summary line at the end says whether the data made it, with the sizes,
// the time taken and every warning.
//
// Rules that always hold:
// - Everything here runs on the thread that made the dialog. The job runs
//   on the worker's thread, which never touches a window: the engine posts
//   its notices, so they arrive here in order between user input. The
//   current item is read under the engine's lock; every other run-summary
//   value only after the notice that announces it.
// - Every path, name and error text put into a markup line (or the status
//   line) is escaped.
// - The own settings database is closed while a job runs, open otherwise.
// - Close (and so Escape and the close box) works only while no job runs.
//
// Error rule: nothing here throws; failures of the window placement are
// logged and ignored; a missing resource text shows the manager's marker.
#include <memory>
#include <vector>

#include "src/app/markup/MarkupStatic.h"
#include "src/packandgo/PAGDlgBase.h"
#include "ui/AfxCmn.h"
#include "ui/AfxCtrls.h"
#include "ui/XTPTabControl.h"
#include "win32/OleDateTime.h"

class CPaGDelegate;
class CRKPaG;
class CTZLLogfile;

// One line of the step protocol.
struct SProtocolLine {
  int nKind = 0;
  CString strDetail;
  CString strText;
};

class CRKPackAndGoDlg : public CPAGDlgBase {
 public:
  enum { IDD = 102 };
  enum EControl : UINT {
    kPlaceholder = 1010,
    kOverallBar = 1011,
    kItemBar = 1012,
    kStatus = 1021,
    kTest = 1029,
    kTabs = 1000,
    kHelp = 57670,
  };
  // The kinds of lines, which the protocol draws in their colours.
  enum ELineKind : int { eLineStep = 0, eLineFailed = 1, eLineCompleted = 2, eLineWarnings = 3, eLineAborted = 4 };
  enum ETab : int { eTabPack = 0, eTabRestore = 1, eTabVerify = 2, eTabProtocol = 3, eTabCount = 4 };
  static constexpr UINT_PTR kStatusTimer = 1;
  static constexpr UINT kStatusPeriod = 500;
  static constexpr UINT kAboutCommand = 16;
  static constexpr UINT kIcon = 128;
  // The warnings a summary lists; more end with "...".
  static constexpr size_t kListedWarnings = 52;

  CRKPackAndGoDlg();
  // Deletes the worker, then the pages.
  ~CRKPackAndGoDlg() override;

  // The tab the dialog opens on; selected at once when the tabs exist.
  void SetCurrentTab(int nTab);
  int GetCurrentTab() const { return m_nCurrentTab; }
  // The engine the jobs run on (not owned); start-up gives it before the
  // window opens.
  void SetEngine(CRKPaG* engine, CTZLLogfile* log);

  // The notice from the engine (wParam the notice, lParam its value); 0.
  LRESULT OnPackAndGoMessage(WPARAM wParam, LPARAM lParam);

  bool IsRunning() const { return m_bRunning; }
  bool IsAbortRequested() const { return m_bAbortRequested; }
  int GetOperation() const { return m_nOperation; }
  // Every line added, and the lines as of the last redraw of the protocol.
  const std::vector<SProtocolLine>& GetProtocolLines() const { return m_lines; }
  const std::vector<SProtocolLine>& GetShownLines() const { return m_shownLines; }
  CPaGDelegate* GetDelegate() const { return m_pDelegate.get(); }
  CXTPTabControl& GetTabControl() { return m_wndTabControl; }
  CImageList& GetTabImages() { return m_imgTabs; }
  int GetTabIconSize() const { return m_nTabIconSize; }
  // Template 102's size in pixels now, as the placement blob records it.
  CSize TemplatePixelSize();

  // The warning list of a summary: each escaped, backslashes followed by a
  // space, at most kListedWarnings then "<LineBreak/>...".
  static CString WarningList(const std::vector<CString>& warnings);
  // A job's duration for its summary: whole seconds (half away from zero), in ms.
  static ULONGLONG RoundedDuration(const COleDateTime& start, const COleDateTime& end);

  // ---- test hooks
  // The page of a tab instead of the program's (before the window opens).
  void SetPageForTesting(int nTab, std::unique_ptr<CPAGDlgBase> page);
  // The large-screen flag instead of the application's.
  void SetLargeScreenForTesting(bool large) { m_largeScreenForTesting = large ? 1 : 0; }
  // ----

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // The pack, restore and verify pages write their controls into the engine.
  void ApplyToEngine() override { ApplyPages(); }

  // Start and Stop: button 1 is the dialog's OK.
  void OnOK() override { OnStartStop(); }
  void OnStartStop();
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnTest();
  void OnUpdateWhileIdle(CCmdUI* pCmdUI);
  void OnUpdateStart(CCmdUI* pCmdUI);
  void OnTabChanged(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  // ---- opening, in its order (RKPackAndGoDlg.cpp)
  void ShowTestButton();
  bool WaitForMainProgram();
  void CreateWorker();
  void AddAboutItem();
  void CreateTabControl();
  void LoadTabImages();
  void CreatePages();
  std::unique_ptr<CPAGDlgBase> MakePage(int tab);
  void SetAnchors();
  void RestorePlacement();
  void StorePlacement();
  // ----
  void ApplyPages();
  void StartJob();
  void UpdateStatusLine();
  bool IsLargeScreen() const;
  CString ControlText(const char16_t* key) const;

  // ---- the step protocol (RKPackAndGoDlgProtocol.cpp)
  void AddLine(int kind, const CString& text);
  void RefreshProtocol();
  void SetMarquee(bool on);
  void AddScanSummary();
  void AddScanResults();
  void AddRestoreTarget();
  void ShowPackageInfo();
  void OnJobFinished(bool succeeded);
  CString SucceededLine(const CString& duration, bool& warnings);
  CString FailedLine(const CString& duration);

  CMarkupStatic m_wndPlaceholder;
  CMarkupStatic m_wndStatus;
  CProgressCtrl m_wndOverallBar;
  CProgressCtrl m_wndItemBar;
  CButton m_btnStart;
  CButton m_btnTest;
  CXTPTabControl m_wndTabControl;
  CImageList m_imgTabs;
  int m_nTabIconSize = 16;
  int m_nCurrentTab = 0;
  std::unique_ptr<CPAGDlgBase> m_pages[eTabCount];
  bool m_bRunning = false;
  bool m_bAbortRequested = false;
  std::unique_ptr<CPaGDelegate> m_pDelegate;
  int m_nOperation = 0;
  CRKPaG* m_pEngine = nullptr;
  CTZLLogfile* m_pLog = nullptr;
  std::vector<SProtocolLine> m_lines;
  std::vector<SProtocolLine> m_shownLines;
  int m_largeScreenForTesting = -1;
  // Icon 128 of the program, shared: not destroyed.
  HICON m_hIcon = nullptr;
};

// The about box (from the system menu): the program's title, its makers
// with the current year and its version.
class CAboutDlg : public CPAGDlgBase {
 public:
  enum { IDD = 100, kText = 1011 };
  CAboutDlg();
  // The block for the year and the version ("{v}" stays without one).
  static CString AboutMarkup(int year, const CString& version);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  CMarkupStatic m_wndText;
};
