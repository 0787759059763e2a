#pragma once
// The application script's schedules: each wakes the script by name, once
// at a date and time or every n seconds. The main frame's one-second timer
// asks which are due (GetDue) and fires the script's "Scheduler" event with
// each due name; the scheduler runs nothing itself and has no thread.
// Schedules live in memory only and are lost at exit.
//
// Names are compared with their case: "A" and "a" are two schedules.
// A ticker fires at most once a poll however many intervals have passed. A
// date-and-time schedule fires once, at the first poll at which its moment
// has come (to the half second), also when that moment passed between two
// polls; one whose moment had already gone when it was set never fires
// (the script asked for a moment that cannot come), nor does an invalid
// date. A fired schedule stays, inert, until it is replaced or deleted;
// replacing one makes it new again.
//
// Everything here runs on the user-interface thread; there is no lock.
//
// Error rule: nothing fails; deleting an unknown name answers false.
#include <functional>
#include <vector>

#include "win32/Afx.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

struct SScheduleEntry {
  enum EKind : LONG { eTicker = 0, eDateTime = 1 };
  CString m_strName;
  LONG m_nKind = eTicker;
  COleDateTime m_dtDateTime;  // eDateTime: the moment given by the script
  ULONG m_nInterval = 1;      // eTicker: seconds between firings, at least 1
  ULONGLONG m_nLastFired = 0;  // the tick count of the last firing; 0: never

  // The entries the script's methods make: a ticker of 0 or fewer seconds
  // is a ticker of 1 second.
  static SScheduleEntry Ticker(const CString& strName, LONG nSeconds);
  static SScheduleEntry DateTime(const CString& strName, const COleDateTime& dtWhen);
};

class CAppScheduler : public CObject {
 public:
  using SEntry = SScheduleEntry;

  CAppScheduler();
  ~CAppScheduler() override;

  // An entry of the same name is overwritten in its place (its last firing
  // too), else the entry is appended. A date-and-time entry whose moment
  // has gone by more than the half second counts as fired now.
  void SetSchedule(const SScheduleEntry& entry);
  // False when no entry has the name; the others keep their order.
  bool DeleteSchedule(const CString& strName);
  // Empties the list given, then appends a copy of every entry due now, in
  // list order, each marked as fired now.
  void GetDue(std::vector<SScheduleEntry>& due);
  void CollectDue(std::vector<SEntry>& due) { GetDue(due); }
  bool IsEmpty() const { return m_entries.empty(); }

  // The test's clock in place of the tick count and the local time; null
  // members keep the real ones.
  struct SClockForTesting {
    std::function<ULONGLONG()> ticks;
    std::function<COleDateTime()> now;
  };
  void SetClockForTesting(const SClockForTesting& clock) { m_clock = clock; }

 private:
  bool IsDue(const SScheduleEntry& entry, ULONGLONG nNowTicks, const COleDateTime& dtNow) const;

  std::vector<SScheduleEntry> m_entries;
  SClockForTesting m_clock;
};
