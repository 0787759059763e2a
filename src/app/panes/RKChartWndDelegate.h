#pragma once
// CRKChartWndDelegate: the chart panel's data worker ("CRKChartWndDelegate").
// Given a chart layout and a set of file ids it groups the files into chart
// items on its own thread: by the values of one tag (md_tag_data), by their
// dates (day, month, year, hour, 12-hour clock) or by their folders (valued
// by the folders' total size); it orders the items by the layout's sort
// mode, cuts the list after the cut-off and can add the rest item for the
// files in no kept item. Each run ends with the registered message
// "CRKChartWndDelegateMsg" to the panel, wParam 1 when it was stopped, else
// 0; also after a stop and after a failure.
//
// Threads: Start and the readers run on the panel's thread, Start only
// while no run is under way (the panel stops the worker and waits first).
// A run builds its items privately and swaps them in under the item lock at
// its end; a stopped or failed run swaps in none. So the panel may read the
// items under the item lock at any time and sees either no items or the
// whole result. Stop requests (KillAndWait) are honoured inside SQL through
// the connection's progress handler and in the loops every 500 rows or 1000
// files. The worker releases its thread's connection instance at the end of
// every run.
//
// Error rule: a run that cannot read its data (no transaction, a statement
// that fails) leaves no items and keeps the reason, which the panel shows
// (Failed, FailureReason); nothing throws out of the worker or Start.
#include <atomic>
#include <functional>
#include <vector>

#include "base/BitVector.h"
#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "src/app/panes/RKChartLayout.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class CRKChartWndDelegate : public VXDelegate {
 public:
  // One chart item.
  struct SChartItem {
    // 0: the amount is the number of files; else the amount is the value.
    static constexpr DWORD kFlagValue = 0x001;
    // The value is a byte count, shown as a file size.
    static constexpr DWORD kFlagBytes = 0x400;

    DWORD Flags = 0;
    CString Name;
    CString SortKey;
    CBitVector Files;
    // Tag items: the real value of the item's last row; folder items: the
    // folder's total file size in bytes.
    double Value = 0;

    // The key items are ordered by, for the sort mode.
    void MakeSortKey(int sortMode);
    // What the chart draws.
    double Amount() const { return Flags ? Value : static_cast<double>(Files.Count()); }
  };
  typedef std::vector<SChartItem> CItemArray;

  // Files a stop request is tested after, in the date and folder loops.
  static constexpr UINT kFilesPerStopTest = 1000;
  // Rows a stop request is tested after, in the tag loop.
  static constexpr UINT kRowsPerStopTest = 500;
  // Virtual-machine steps between the progress handler's calls in a query.
  static constexpr int kQueryProgressSteps = 2000;
  // Up to this many ids go into the SQL text; more go through a temporary table.
  static constexpr UINT kMaxLiteralIds = 100;
  static constexpr int kTraceLevel = 100;

  // The panel's window receives the message; the engine is the open database's.
  CRKChartWndDelegate(HWND panel, CRKEngine5* engine);
  // Stops a run and waits for its thread.
  ~CRKChartWndDelegate() override;

  static UINT Message();

  // Clears the items and starts a run on copies of the layout and the files;
  // with no files no thread runs and the message is posted at once (wParam
  // 0). False (logged) when the thread cannot be started.
  bool Start(const CRKChartWnd::CChartLayout& layout, const CBitVector& files);

  DWORD Invoke() override;
  void EndInvoke() override;

  // The panel reads the items and the failure while it holds this lock.
  VXCriticalSection& ItemLock() { return m_itemLock; }
  const CItemArray& Items() const { return m_items; }
  bool Failed() const { return m_failed; }
  const CString& FailureReason() const { return m_failureReason; }

  // Title case in the worker's reused buffer: the first character after a
  // separator (space, tab, line breaks, . | - / \ :) or at the start upper
  // case, every other lower case.
  CString ToTitleCase(const CString& text);

  // How often the progress handler ran in this object's queries; tests wait
  // for the first call to know that a query is under way.
  ULONG ProgressCallsForTesting() const { return m_progressCalls.load(); }
  // The buffer's capacity in characters (0 before first use).
  size_t TitleCaseCapacityForTesting() const { return m_titleBuffer.size(); }
  // Called on the worker's thread just before the tag query's transaction
  // begins, so that a test can set a fault on that thread's connection.
  void SetBeforeTransactionHookForTesting(std::function<void()> hook) { m_beforeTransaction = std::move(hook); }
  // Whether the last run released its thread's connection instance.
  bool ReleasedConnectionForTesting() const { return m_released.load(); }

 private:
  struct SFolderRecord;
  struct SChartTagValue;
  static int ProgressCallback(DWORD_PTR self);
  bool GroupByAndCount(CItemArray& items);
  bool GroupByDateAndCount(int dataSource, CItemArray& items);
  bool GroupByFolderAndCount(CItemArray& items);
  bool RunTagQuery(UINT tagOid, CItemArray& items);
  CString Normalize(CString text, int normalize);
  void SortAndCut(CItemArray& items, int sortMode, bool withOther);
  void Publish(CItemArray& items, bool failed, const CString& reason);
  void Fail(const CString& reason) { m_runFailure = reason; }

  HWND m_panel;
  CRKEngine5* m_engine;
  CRKChartWnd::CChartLayout m_layout;
  CBitVector m_files;
  VXCriticalSection m_itemLock;
  CItemArray m_items;
  bool m_failed = false;
  CString m_failureReason;
  // The reason of the run under way; the worker's own.
  CString m_runFailure;
  std::atomic<ULONG> m_progressCalls{0};
  std::atomic<bool> m_released{false};
  std::function<void()> m_beforeTransaction;
  std::vector<char16_t> m_titleBuffer;
  bool m_separators[65536] = {};
};
