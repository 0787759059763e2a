#pragma once
// CFPFVFileFormatDelegate: the worker thread ("CFPFVFileFormatDelegate")
// that counts the files of a scope per file format for the file format
// filter form, and posts "CFPFVFileFormatDelegateMsg" to the form's window
// when a count has ended (wParam 0, lParam the run's number).
//
// What always holds:
// - Every count has a run number. TakeCounts hands out the counts of the
//   last started run only, moved out under the worker's lock once its
//   thread has ended: an older run's late report finds nothing, and never
//   reads a map that a newer count is writing.
// - Start and Stop never wait for a whole count: the cancel flag is atomic,
//   the count reads it between files and the progress handler on the
//   worker's own connection interrupts a running statement.
//
// Error rule: Start gives 0 when the thread cannot be started (logged with
// the source "FPFVFileFormat"); failures inside the count end it with empty
// counts, never with an exception.
#include <atomic>
#include <map>

#include "base/BitVector.h"
#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class CFPFVFileFormatDelegate : public VXDelegate {
 public:
  typedef std::map<UINT, UINT> Counts;  // format id to file count
  static constexpr int kProgressSteps = 1000;

  CFPFVFileFormatDelegate(CRKEngine5* engine, HWND window);
  // Stops a running count and waits for the thread's end.
  ~CFPFVFileFormatDelegate() override;

  // Stops a running count, then counts the set's files. The run's number, 0
  // when the thread could not be started.
  ULONG Start(const CBitVector& files);
  // Interrupts a running count and waits for its thread to end.
  void Stop();
  ULONG LastRun() const { return m_run.load(); }

  // The counts of the run when it is the last started one and has ended
  // unstopped; false (counts empty) otherwise. The counts are moved out:
  // a second call for the same run gives false.
  bool TakeCounts(ULONG run, Counts& counts);

  DWORD Invoke() override;
  void EndInvoke() override;

 private:
  static int ProgressHandler(DWORD_PTR self);

  CRKEngine5* m_engine;
  HWND m_window;
  CBitVector m_files;
  std::atomic<ULONG> m_run{0};
  std::atomic<bool> m_cancel{false};

  // Guards what follows.
  VXCriticalSection m_lock;
  Counts m_counts;
  ULONG m_endedRun = 0;
};
