#pragma once
// The workers of the keyword lists: CRKControlKWListTopNDelegate
// ("RKControlKWListTopNDelegate") reads the most used keywords of the
// catalogue, CRKControlKWListSuggDelegate ("RKControlKWListSuggDelegate")
// the keywords suggested for the focused file from the files around it.
// Both end every run by posting their message to the list's window, with
// the run's number in lParam.
//
// What always holds:
// - The list sets a worker's inputs only through Start, which stops a run
//   under way and waits for its thread first; the result is swapped in
//   under the worker's lock at the end of a run, so the list reads either
//   the last ended run's whole result or the one before it.
// - A stopped run posts nothing, and every end message carries its run's
//   number: the list takes a result only for the run it started last.
// - Stop never waits for a whole query: the cancel flag is atomic, the
//   progress handler on the worker's own connection reads it, and the
//   loops test it every kFilesPerStopTest files and after each keyword.
// - Each run releases its thread's connection instance at its end.
//
// Error rule: Start gives 0 when the thread cannot start (logged with the
// source "RKControlKWList"); a failing read ends the run with what it had,
// never with an exception, and still posts.
#include <atomic>
#include <vector>

#include "base/BitVector.h"
#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "win32/AfxMt.h"
#include "engine/metabase/VXThesaurus.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class CRKControlKWListDelegate : public VXDelegate {
 public:
  using CItems = std::vector<VXThesaurus::SHistoryItem>;
  // Virtual-machine steps between the progress handler's calls.
  static constexpr int kProgressSteps = 1000;
  static constexpr UINT kFilesPerStopTest = 50;

  // The worker posts message to the window; the language is the one its
  // keywords are read and made in (empty: every language).
  CRKControlKWListDelegate(LPCWSTR name, CRKEngine5* engine, HWND window, UINT message, const CString& language);
  // Stops a run and waits for its thread.
  ~CRKControlKWListDelegate() override;

  // Interrupts a run under way and waits for its thread to end.
  void Stop();
  ULONG LastRun() const { return m_run.load(); }
  // The last ended run's result.
  CItems Result();

  DWORD Invoke() override;
  void EndInvoke() override;

 protected:
  // Stops and starts a run; its number, 0 when the thread did not start.
  ULONG StartRun();
  // The run's work on the worker's thread, into items.
  virtual void Run(CItems& items) = 0;
  bool Stopped() const { return m_cancel.load() || IsKilled(); }

  CRKEngine5* m_engine;
  CString m_language;
  // Set while a stop is asked for: the engine's own queries take it.
  CEvent m_stopEvent{FALSE, TRUE};

 private:
  static int ProgressHandler(DWORD_PTR self);

  HWND m_window;
  UINT m_message;
  std::atomic<ULONG> m_run{0};
  std::atomic<bool> m_cancel{false};
  VXCriticalSection m_lock;
  CItems m_result;
};

class CRKControlKWListTopNDelegate : public CRKControlKWListDelegate {
 public:
  static constexpr UINT kMaxValues = 50;
  static constexpr UINT kMessage = 0x8000 + 1;  // WM_APP + 1

  CRKControlKWListTopNDelegate(CRKEngine5* engine, HWND window, const CString& language)
      : CRKControlKWListDelegate(u"RKControlKWListTopNDelegate", engine, window, kMessage, language) {}
  ULONG Start() { return StartRun(); }

 protected:
  // The at most 50 most used keywords, alphabetical, each numbered with
  // its count as a percentage of the largest one (0 to 100).
  void Run(CItems& items) override;
};

class CRKControlKWListSuggDelegate : public CRKControlKWListDelegate {
 public:
  static constexpr UINT kMaxItems = 30;
  static constexpr UINT kMessage = 0x8000 + 2;  // WM_APP + 2
  // Files of the focused one's folder taken as related: at most this many
  // minutes between their dates.
  static constexpr LONGLONG kRelatedMinutes = 60;

  // What one run works on: the focused file (0: none), the files around it
  // in the file window, the keywords the chosen files carry now (never
  // suggested) and the recent keywords of the keyword history.
  struct SInput {
    UINT nFocusedFile = 0;
    CBitVector neighbours;
    std::vector<CString> current;
    CItems recent;
  };

  CRKControlKWListSuggDelegate(CRKEngine5* engine, HWND window, const CString& language)
      : CRKControlKWListDelegate(u"RKControlKWListSuggDelegate", engine, window, kMessage, language) {}
  ULONG Start(SInput input);

 protected:
  // At most 30 keywords of the related files, the neighbours and the files
  // of the current keywords' categories, strongest (lowest score) first.
  void Run(CItems& items) override;

 private:
  SInput m_input;
};
