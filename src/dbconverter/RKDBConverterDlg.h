#pragma once
// CRKDBConverterDlg, the converter's only window: the user picks the old
// database, the new one and, optionally, the old off-line cache folder,
// presses Start and watches the steps, the two progress bars, the time
// left of the current step and the growing protocol view; the dialog owns
// the conversion protocol file of the program run.
//
// Rules that always hold:
// - Everything here runs on the thread that made the dialog. The run works
//   on the delegate's thread and reports only through its registered
//   message, which this thread handles in order; after the end report the
//   run's flags, counts and lists no longer change.
// - The dialog never closes while a conversion runs: Close is disabled then,
//   so Esc and the close box only beep.
// - Every path the dialog puts into the protocol markup is escaped; the
//   run's error texts arrive as markup (their values escaped by the run).
// - A protocol file that cannot be created is logged; the run then gets no
//   file and every write to it has no effect.
//
// Error rule: nothing here throws; failures of the protocol view, the
// protocol file and the window placement are logged and ignored.
#include <functional>
#include <memory>
#include <vector>

#include "base/RKFile.h"
#include "src/app/markup/MarkupStatic.h"
#include "src/dbconverter/ProtocolEntry.h"
#include "ui/AfxCmn.h"
#include "ui/AfxCtrls.h"
#include "ui/XTPDialog.h"
#include "win32/OleDateTime.h"

class CConverterDelegate;
class CRKEngine5;
class CTZLLogfile;
class CXTPMarkupObject;
class CXTPMarkupRoutedEventArgs;

class CRKDBConverterDlg : public CXTPResizeDialog {
 public:
  enum { IDD = 102 };
  enum EControl : UINT {
    kSource = 1000,
    kBrowseSource = 1001,
    kTarget = 1002,
    kBrowseTarget = 1003,
    kStepProgress = 1004,
    kCache = 1005,
    kHeader = 1006,
    kTotalProgress = 1007,
    kProtocol = 1008,
    kStepLabel = 1013,
    kBrowseCache = 1011,
    kConvertCache = 1012,
  };
  // The total bar's range: the run's last step report carries its end.
  static constexpr int kTotalSteps = 16;
  // The system menu's about item, and its text's string resource.
  static constexpr UINT kAboutCommand = 16;
  static constexpr UINT kAboutText = 101;
  // The program's icon.
  static constexpr UINT kIcon = 128;
  // The estimate changes at most this often.
  static constexpr ULONGLONG kEstimateSpacing = 2000;

  // Creates the protocol file anew (temporary folder, "OrvidaDBConverter.txt").
  explicit CRKDBConverterDlg(CWnd* pParent = nullptr);
  // Writes the closing line, waits for a worker still running, closes the file.
  ~CRKDBConverterDlg() override;

  // The application-log entry (true), else the protocol and log entry.
  void AddLogFileEntry(bool appLogOnly);
  // Rebuilds the protocol view from the entries and shows the newest one.
  void RefreshProtocol();
  void OnProtocolLinkClick(CXTPMarkupObject* sender, CXTPMarkupRoutedEventArgs* args);
  // The step label from the step bar, at most every kEstimateSpacing.
  void UpdateEstimate();

  bool IsRunning() const { return m_running; }
  const std::vector<SProtocolEntry>& GetEntries() const { return m_entries; }
  CConverterDelegate* GetDelegate() const { return m_delegate.get(); }
  CMarkupStatic& GetProtocolView() { return m_protocolView; }
  static CString ProtocolFilePath();
  static CString AppLogPath();

  // Template 102's size in pixels now, as the placement blob records it.
  CSize TemplatePixelSize();

  // ---- test hooks, undone by an empty function
  // The run's engine and log instead of the application object's (before
  // the dialog's window is made).
  void UseEngineForTesting(CRKEngine5* engine, CTZLLogfile* log) {
    m_engine = engine;
    m_log = log;
  }
  // The tick count of the estimate and the clock of the start and finish.
  void SetTickCountForTesting(std::function<ULONGLONG()> ticks) { m_ticks = std::move(ticks); }
  void SetClockForTesting(std::function<COleDateTime()> clock) { m_clock = std::move(clock); }
  // The estimate's last change, process-wide (tests start from a known one).
  static void ResetEstimateForTesting();
  // ----

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void OnBrowseSource();
  void OnBrowseTarget();
  void OnBrowseCache();
  void OnUpdateStart(CCmdUI* pCmdUI);
  void OnUpdateWhileIdle(CCmdUI* pCmdUI);
  void OnUpdateCache(CCmdUI* pCmdUI);
  LRESULT OnConverterMessage(WPARAM wParam, LPARAM lParam);
  void OnDestroy();
  void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void AddAboutItem();
  void CreateProtocolFile();
  void WriteProtocol(const CString& text);
  void FillHeader();
  void LoadSettings();
  void StoreSettings();
  void RestorePlacement();
  void StorePlacement();
  void Start();
  void Abort();
  void HandleStep(int step);
  void Finish();
  void AddEntry(const CString& text, LPCWSTR background = u"", LPCWSTR border = u"", int id = SProtocolEntry::kOrdinary);
  void SetMarquee(bool on);
  void OpenFile(const CString& path);
  void UpdateControls();
  ULONGLONG Ticks() const;
  COleDateTime Now() const;

  CMarkupStatic m_header;
  CMarkupStatic m_protocolView;
  CProgressCtrl m_stepProgress;
  CProgressCtrl m_totalProgress;
  CRKFile m_protocolFile;
  // Shared by the program (LoadIconW's icons are never destroyed).
  HICON m_hIcon = nullptr;
  std::unique_ptr<CConverterDelegate> m_delegate;
  std::vector<SProtocolEntry> m_entries;
  bool m_running = false;
  bool m_closing = false;
  COleDateTime m_startTime;
  ULONGLONG m_stepStart = 0;
  CRKEngine5* m_engine = nullptr;
  CTZLLogfile* m_log = nullptr;
  std::function<ULONGLONG()> m_ticks;
  std::function<COleDateTime()> m_clock;
};
