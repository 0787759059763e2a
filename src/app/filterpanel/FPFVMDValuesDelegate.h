#pragma once
// CFPFVMDValuesDelegate: the worker thread ("CFPFVMDValuesDelegate") that
// reads the distinct values of one metadata tag, with the files that carry
// each, for a values filter form, and posts "CFPFVMDValuesDelegateMsg" to
// the form's window when it has ended. The values and their number come
// from one pass of the engine (its file lists, no set per value): a tag of
// more than kMaxValues values keeps none of them and is only reported.
//
// What always holds:
// - Every run has a number, carried with the too-many flag in the end
//   message's lParam (wParam is 0). The form takes an end message only for
//   the number of the run it started last: a stopped run's late message
//   cannot pass for the next tag's result.
// - Start and Stop never wait for a whole count: the cancel flag is atomic,
//   the progress handler on the worker's own connection reads it, and the
//   running statement is interrupted within kProgressSteps steps.
// - The values cross threads under the worker's lock as the engine's shared
//   lists, which nobody changes: the worker sets them, Values hands them
//   out. A stopped run leaves none.
// - The remembered check states belong to the user-interface thread.
//
// Error rule: Start gives 0 when the thread cannot be started (logged with
// the source "FPFVMDValues"); failures inside the run end it with an empty
// grouping, never with an exception.
#include <atomic>
#include <map>
#include <memory>

#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "engine/query/RKQueryManager.h"
#include "win32/AfxMt.h"
#include "win32/Message.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class CFPFVMDValuesDelegate : public VXDelegate {
 public:
  typedef CRKQueryManager::SGroupFiles SGroupFiles;
  // Values in ascending text order (numeric order for numeric tags), empty
  // values left out.
  static constexpr UINT kGroupingOptions = 197;
  static constexpr UINT kMaxValues = 10000;
  static constexpr int kProgressSteps = 1000;

  CFPFVMDValuesDelegate(CRKEngine5* engine, HWND window);
  // Stops a running count and waits for the thread's end.
  ~CFPFVMDValuesDelegate() override;

  // Stops a running run, then reads the tag's values. The run's number, 0
  // when the thread could not be started.
  ULONG Start(UINT tag);
  // Interrupts a running run and waits for its thread to end.
  void Stop();
  ULONG LastRun() const { return m_run.load(); }
  UINT Tag() const { return m_tag; }

  // The end message's lParam.
  static LPARAM MakeEndLParam(ULONG run, bool tooMany) {
    return static_cast<LPARAM>((static_cast<ULONGLONG>(run) << 1) | (tooMany ? 1 : 0));
  }
  static ULONG RunOfEndLParam(LPARAM lParam) { return static_cast<ULONG>(static_cast<ULONGLONG>(lParam) >> 1); }
  static bool TooManyOfEndLParam(LPARAM lParam) { return (lParam & 1) != 0; }

  // The last run's values in the engine's order (null when it read none).
  std::shared_ptr<const SGroupFiles> Values();
  // Whether the last ended run read its grouping, and the count it found.
  bool Succeeded();
  UINT CountFound();

  // Check states (1 or 2) by value text, kept while a filter text hides
  // entries; user-interface thread only.
  std::map<CString, int>& Remembered() { return m_remembered; }
  bool& Restore() { return m_restore; }

  DWORD Invoke() override;
  void EndInvoke() override;

  // The next statement of a run waits inside the progress handler until the
  // run is stopped (the handler then interrupts it); IsHeldForTesting tells
  // that it waits.
  void HoldInStatementForTesting() { m_holdForTesting = true; }
  bool IsHeldForTesting() const { return m_heldForTesting.load(); }

 private:
  static int ProgressHandler(DWORD_PTR self);
  bool ReadValues(UINT tag, std::shared_ptr<const SGroupFiles>& values, UINT& count, bool& tooMany);

  CRKEngine5* m_engine;
  HWND m_window;
  UINT m_tag = 0;
  std::atomic<ULONG> m_run{0};
  std::atomic<bool> m_cancel{false};
  std::atomic<bool> m_holdForTesting{false};
  std::atomic<bool> m_heldForTesting{false};

  // Guards what follows.
  VXCriticalSection m_lock;
  std::shared_ptr<const SGroupFiles> m_values;
  bool m_success = false;
  bool m_tooMany = false;
  UINT m_count = 0;

  std::map<CString, int> m_remembered;
  bool m_restore = false;
};
