#pragma once
// CDlgDBDiag: the database diagnosis of the open catalogue on a worker
// thread, shown as thirteen steps with their state pictures and a result
// under them. OK starts a run (again after one), Cancel aborts a run (and
// waits for the worker) or closes the idle dialog; the log button opens the
// diagnosis report ("rk5diag.txt" in the private temporary folder).
//
// CDlgDBDiagDelegate, the worker, only reads its abort flag and posts
// kMsgProgress to the dialog's window: kProgressBegin as a run begins,
// kProgressStep with (status << 16) | code for each of the engine's step
// events, kProgressEnd with 1 after a run that returned, 0 after one an
// exception ended. The dialog writes the worker's flags only while no run
// goes on and reads its counts once the end has come. Cancel, WM_DESTROY
// and the destructor stop the worker and wait for it, so no message of a
// run outlives the window and no run outlives the dialog.
//
// A run that did not examine the catalogue (a read-only one, or one an
// exception ended) shows the text "result_notrun", never "result_ok".
//
// GUI thread only (the worker's Invoke on its own). Error rule: the worker
// catches everything and still posts the end of its run; a log no program
// can show is logged as a warning; nothing throws out of the dialog.
#include <array>
#include <atomic>
#include <memory>

#include "base/VXDelegate.h"
#include "src/app/controls/RKDialogBase.h"
#include "src/app/markup/MarkupStatic.h"
#include "win32/WinString.h"

class CRKEngine5;
class VXEvent;

class CDlgDBDiagDelegate : public VXDelegate {
 public:
  CDlgDBDiagDelegate(CRKEngine5* pEngine, HWND hWnd);

  DWORD Invoke() override;
  // The engine's progress callback; the user value is the worker.
  static int Progress(VXEvent* pEvent, DWORD_PTR userValue);
  // "rk5diag.txt" in the private temporary folder (or the test's folder).
  static CString LogPath();
  // Tests running side by side share the temporary folder: each names a
  // folder of its own (a Windows path ending in a backslash; empty: the
  // temporary folder again).
  static void SetLogFolderForTesting(const CString& folder);
  // While held, the worker waits at the analysis step's beginning until it
  // is asked to abort, so that a test's abort always lands in that step,
  // however small its catalogue.
  static void HoldAtAnalysisForTesting(bool hold);
  // Asks the running worker to stop and wakes it where it waits.
  void RequestAbort();

  CRKEngine5* m_pEngine;
  HWND m_hWnd;
  std::atomic<bool> m_bAbort{false};
  // The last run's counts, written before its end is posted.
  int m_nErrors = 0;
  int m_nWarnings = 0;
  // Kept between the runs of one dialog.
  bool m_bTrim = false;
  // Read from the keyboard by the dialog's thread as OK starts the run.
  bool m_bAnalyse = true;
  // The last run examined the catalogue to its end (or to the user's abort).
  bool m_bExamined = false;
};

class CDlgDBDiag : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 174;
  static constexpr int kIDPage = 1004, kIDViewLog = 1006;
  static constexpr UINT kMsgProgress = WM_APP + 1;
  static constexpr WPARAM kProgressBegin = 0, kProgressStep = 1, kProgressEnd = 2;
  static constexpr int kRows = 13;
  // The row of the tag-data trimming, shown only while a trim is asked.
  static constexpr int kTrimRow = 11;
  static constexpr LONG kIconWaiting = 163, kIconRunning = 166, kIconDone = 161, kIconFindings = 151;
  // The trim question's own buttons.
  static constexpr int kTrimYes = 1001, kTrimNo = 1002, kTrimNever = 1003;

  explicit CDlgDBDiag(CWnd* pParent);
  ~CDlgDBDiag() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  bool IsRunning() const { return m_bRunning; }
  LONG GetRowIcon(int row) const { return m_rows[static_cast<size_t>(row)].nIcon; }
  const CString& GetMessageText() const { return m_strMessage; }
  CMarkupStatic& GetPage() { return m_wndPage; }
  // The markup the page shows now.
  const CString& GetPageMarkup() const { return m_strPageMarkup; }
  CDlgDBDiagDelegate* GetWorker() const { return m_pWorker.get(); }
  // The dialog whose modal run is going on, or null.
  static CDlgDBDiag* RunningForTesting();
  // The row the engine's event code drives; -1 for none.
  static int RowOfCode(UINT code);

 protected:
  LRESULT OnProgress(WPARAM wParam, LPARAM lParam);
  void OnViewLog();
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  struct SRow {
    LONG nIcon = kIconWaiting;
    CString strText;
  };

  void BuildPage();
  CString RowMarkup(const SRow& row, const CString& fontSize) const;
  bool TrimAsked() const;
  bool AskTrim();
  void OnStep(LPARAM lParam);
  void OnRunEnded(LPARAM lParam);
  void ShowIdleButtons();
  void StopWorker();
  CString DialogText(const char16_t* key) const;
  CString ControlText(const char16_t* key) const;

  std::array<SRow, kRows> m_rows;
  CString m_strMessage;
  CString m_strPageMarkup;
  bool m_bRunning = false;
  std::unique_ptr<CDlgDBDiagDelegate> m_pWorker;
  CMarkupStatic m_wndPage;
};
