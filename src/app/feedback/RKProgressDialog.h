#pragma once
// CRKProgressDialog: the modeless progress window of long operations that
// run on the user-interface thread: a task dialog with a main instruction,
// a content text, a progress bar (normal or marquee), a footer that can
// carry an estimate of the time left, and Cancel. The work loop keeps the
// window alive: every setter dispatches the dialog's own pending messages
// and the main window's paints, never other input. The progress is
// mirrored on the main window's task-bar button. Open dialogs form a stack:
// the innermost is the current progress window.
//
// CRKProgressDialogHelper wraps an optional dialog for code that may or may
// not show one: every call is a no-op without a dialog.
//
// Everything runs on the user-interface thread that owns the main window.
// Cancel does not close the dialog: it sets the cancelled flag, which the
// work loop reads, and posts "CRKProgressDialogMsg" (wParam 2) to the
// owner, which closes the dialog when the work has stopped.
//
// Error rule: CreateModeless answers false when the window cannot be made;
// setters before the window exists only store their values, which the
// window picks up when it is made; nothing throws.
#include <functional>

#include "src/app/controls/RKTaskDialog.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKProgressDialog : public CRKTaskDialog {
 public:
  // "CRKProgressDialogMsg", posted to the owner (else the parent).
  static const UINT s_nMessage;
  static constexpr WPARAM kMsgButton = 0, kMsgDestroyed = 1, kMsgCancel = 2;
  // The footer's estimate waits for this much work or time, and comes at
  // most this often.
  static constexpr ULONGLONG kEstimateWait = 5000, kEstimateEvery = 2000;

  CRKProgressDialog(CWnd* pParentWnd, bool bCancellable);
  ~CRKProgressDialog() override;

  bool CreateModeless();
  void ShowProgressBar(bool bShow, bool bMarquee);
  void SetRange(int nMinimum, int nMaximum);
  // A position beyond the maximum raises the maximum; one below the
  // minimum is the minimum.
  void SetPos(int nPosition);
  void StepIt();
  void SetMainInstruction(const CString& strText);
  void SetMainInstructionId(LPCWSTR lpszID);
  void SetContent(const CString& strText);
  void SetContentText(LPCWSTR lpszID);
  void SetFooter(const CString& strText);
  void SetFooterId(LPCWSTR lpszID);
  void SetWidth(int nWidth);
  void EnableEstimate(bool bOn);
  void UpdateEstimate();
  void PumpMessages();

  int GetPos() const { return m_nPosition; }
  int GetRangeMax() const { return m_nRangeMax; }
  int GetRangeMin() const { return m_nRangeMin; }
  int GetWidth() const { return m_nWidth; }
  // The footer the dialog shows now (the estimate included).
  CString GetShownFooter() const { return m_strFooter; }
  CString GetShownContent() const { return m_strContent; }
  // The bar's position, 0..100.
  int GetShownBarPos() const { return GetProgressBarPos(); }
  bool IsMarquee() const { return m_bMarqueeWanted; }
  bool IsEstimateOn() const { return m_bEstimate; }
  bool IsCancellable() const { return m_bCancellable; }

  // The innermost open progress dialog's window (null: none).
  static HWND CurrentProgressWindow();
  // The clock of the estimate (a 64-bit tick count) in place of the
  // system's for the tests of the estimate; an empty function restores it.
  static void SetClockForTesting(std::function<ULONGLONG()> clock);

  // Set when the user pressed Cancel; the work loop polls it.
  bool m_bCancelled = false;
  // The last estimate's time; 0 lets the next one show.
  ULONGLONG m_nLastEstimate = 0;
  // The object deletes itself once its window is gone.
  bool m_bDeleteOnDestroy = false;

 protected:
  void OnDialogConstructed() override;
  void OnButtonClicked(int nButtonID, BOOL& bCloseDialog) override;
  void OnTimer(DWORD dwMilliSeconds, BOOL& bReset) override;
  void OnDestroyed() override;
  void PostNcDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Window timer of the bring-to-top request (the kit's are 1 and 2).
  static constexpr UINT_PTR kBringToTopTimer = 3;
  void OnBringToTopTimer();
  void SetTaskbar(int nState, bool bValue);
  CString EstimateText(DWORD nRemaining) const;
  void PostToOwner(WPARAM wParam);
  void ArmBringToTop();

  CString m_strFooterText;
  int m_nRangeMin = 0;
  int m_nRangeMax = 100;
  int m_nWidth = 0;
  int m_nPosition = 0;
  bool m_bModeless = false;
  bool m_bCancellable;
  bool m_bEstimate = false;
  ULONGLONG m_nStartTime;
  HWND m_hPreviousFocus = nullptr;
  bool m_bOverlayShown = false;
  DWORD m_nOwnerThread;
  CString m_strMainInstructionText;
  CString m_strContentText;
  HWND m_hPreviousProgressWindow = nullptr;
  bool m_bMarqueeWanted = false;
  bool m_bBarWanted = false;
};

class CRKProgressDialogHelper {
 public:
  // Callers pass width 500, cancellable and a bar. The estimate is on
  // exactly when the bar is no marquee.
  CRKProgressDialogHelper(bool bShowBar, bool bMarquee, int nWidth, bool bCancellable, CWnd* pParentWnd);
  // The dialog deletes itself once its window is gone.
  virtual ~CRKProgressDialogHelper();
  CRKProgressDialogHelper(const CRKProgressDialogHelper&) = delete;
  CRKProgressDialogHelper& operator=(const CRKProgressDialogHelper&) = delete;
  // Deletes the helper and nulls the pointer.
  static void Delete(CRKProgressDialogHelper*& pHelper);

  bool IsCancelled() const;
  void PumpMessages();
  void SetMainInstruction(const CString& strText);
  void SetMainInstructionId(LPCWSTR lpszID);
  void SetContent(const CString& strText);
  void SetContentId(LPCWSTR lpszID);
  void SetRange(int nMinimum, int nMaximum);
  void SetPos(int nPosition);
  void StepIt();
  CRKProgressDialog* GetDialog() const { return m_pDialog; }

 private:
  // The dialog when it exists and has its window.
  CRKProgressDialog* Live() const;
  CRKProgressDialog* m_pDialog = nullptr;
};
