#pragma once
// CWWBDelegate: runs the script method of an HTML template on a worker
// thread of its own ("CWWBDelegate"), away from the user-interface thread.
// The worker loads the script file into a hidden engine editor of its own,
// binds the method by its prototype and then, each time the owner sets the
// call event, calls the method with the focused file and the selected files
// as automation objects, keeps the text the method returned in its
// by-reference argument and posts the registered message "CWWBDelegateMsg"
// to the owner's window: wParam 0 after a call that succeeded, wParam 1
// when the runner could not get ready or the call ended in a script error
// (the error text then tells why; the runner stays ready for the next call).
//
// The owner (on the user-interface thread):
//   CWWBDelegate runner(CWWBDelegate::kTemplatePrototype, window);
//   runner.SetScriptFile(path);            // before the worker starts
//   runner.SetFiles(focused, selected);    // at any time, under the lock
//   runner.BeginInvoke();
//   runner.RequestCall();                  // once per wanted call
//   ... on the message: Result() (wParam 0) or ErrorText() (wParam 1)
//   runner.Stop();                         // or the destructor
//
// Threads: the hidden window, its editor and engine are made, used and
// destroyed on the worker. The owner talks to it through the two
// manual-reset events, the lock (the ids, the result text and the error
// text) and the posted message; the target window is only posted to. A run
// that a stop interrupts ends at the engine's next 11th idle callback.
//
// Error rule: nothing here throws; what the worker catches is logged with
// this file's source name.
#include <memory>
#include <vector>

#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "win32/Message.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CWWBDelegateWnd;

class CWWBDelegate : public VXDelegate {
 public:
  static constexpr const char16_t* kSource = u"scripting/WWBDelegate";
  static constexpr const char16_t* kThreadName = u"CWWBDelegate";
  // The HTML template panel's method.
  static constexpr const char16_t* kTemplatePrototype =
      u"Sub HTMLRender(FocusedFile As File, SelectedFiles As Files, ByRef Result As String)";
  // The completion message's wParam.
  static constexpr WPARAM kCallDone = 0, kCallFailed = 1;
  // Every 11th idle callback of a run looks at the stop event.
  static constexpr int kIdleCallsPerStopTest = 11;

  CWWBDelegate(const CString& prototype, HWND target);
  // Stops the worker (Stop) and waits for it.
  ~CWWBDelegate() override;
  CWWBDelegate(const CWWBDelegate&) = delete;
  CWWBDelegate& operator=(const CWWBDelegate&) = delete;

  // The registered message "CWWBDelegateMsg".
  static UINT CompletionMessage();

  // ---- the owner's side
  // Before BeginInvoke only.
  void SetScriptFile(const CString& strPath) { m_strScriptFile = strPath; }
  const CString& GetScriptFile() const { return m_strScriptFile; }
  // Both ids together, under the lock.
  void SetFiles(UINT nFocusedFileId, const std::vector<UINT>& selectedFileIds);
  // One call of the method, at the worker's next wake (calls asked before
  // it wakes make one).
  void RequestCall();
  // The text of the last successful call, and why the runner failed.
  CString GetResult() const;
  CString GetErrorText() const;
  // The stop event set, then the worker asked to end and waited for
  // (messages of the calling thread are dispatched meanwhile).
  void Stop();
  HANDLE StopEvent() const { return m_hStop; }
  VXCriticalSection& Lock() { return m_lock; }
  // How many calls of the method the worker made.
  int GetCallCountForTesting() const;
  // ----

  DWORD Invoke() override;

 private:
  friend class CWWBDelegateWnd;
  // The worker's steps: set up (the hidden window, handler and module),
  // then the loop of calls.
  void SetUp();
  void CallLoop();
  // One call on the ids copied under the lock, and its completion message.
  void CallOnce();
  void SetErrorText(const CString& text);
  void PostCompletion(WPARAM wParam) const;

  CString m_strPrototype;
  HWND m_hTarget;
  std::unique_ptr<CWWBDelegateWnd> m_pWnd;
  HANDLE m_hCall;
  HANDLE m_hStop;
  CString m_strScriptFile;
  CString m_strError;
  bool m_bReady = false;
  mutable VXCriticalSection m_lock;
  UINT m_nFocusedFileId = 0;
  std::vector<UINT> m_selectedFileIds;
  CString m_strResult;
  // ---- the worker's own
  // The logged line of the last script error of the running call.
  CString m_strCallError;
  int m_nCalls = 0;
};
