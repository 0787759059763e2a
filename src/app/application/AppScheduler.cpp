// CAppScheduler: the application script's schedules (AppScheduler.h).
#include "src/app/application/AppScheduler.h"

#include <algorithm>

#include "win32/Sync.h"

namespace {

// Two moments closer than half a second are the same moment.
constexpr double kSchedulerHalfSecond = 0.5 / (24.0 * 60.0 * 60.0);

}  // namespace

SScheduleEntry SScheduleEntry::Ticker(const CString& strName, LONG nSeconds) {
  SScheduleEntry entry;
  entry.m_strName = strName;
  entry.m_nKind = eTicker;
  entry.m_nInterval = nSeconds > 0 ? static_cast<ULONG>(nSeconds) : 1;
  return entry;
}

SScheduleEntry SScheduleEntry::DateTime(const CString& strName, const COleDateTime& dtWhen) {
  SScheduleEntry entry;
  entry.m_strName = strName;
  entry.m_nKind = eDateTime;
  entry.m_dtDateTime = dtWhen;
  entry.m_nInterval = 0;
  return entry;
}

CAppScheduler::CAppScheduler() = default;

CAppScheduler::~CAppScheduler() = default;

void CAppScheduler::SetSchedule(const SScheduleEntry& given) {
  SScheduleEntry entry = given;
  if (entry.m_nKind == SScheduleEntry::eDateTime && entry.m_dtDateTime.GetStatus() == COleDateTime::valid) {
    const COleDateTime now = m_clock.now ? m_clock.now() : COleDateTime::GetCurrentTime();
    // Spent at once: no later poll may take a moment that was gone when it was asked for.
    if (now.GetStatus() == COleDateTime::valid &&
        static_cast<DATE>(now) - static_cast<DATE>(entry.m_dtDateTime) > kSchedulerHalfSecond) {
      const ULONGLONG ticks = m_clock.ticks ? m_clock.ticks() : ::GetTickCount64();
      entry.m_nLastFired = ticks != 0 ? ticks : 1;
    }
  }
  const auto same = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const SScheduleEntry& e) { return e.m_strName == entry.m_strName; });
  if (same != m_entries.end())
    *same = entry;
  else
    m_entries.push_back(entry);
}

bool CAppScheduler::DeleteSchedule(const CString& strName) {
  const auto same =
      std::find_if(m_entries.begin(), m_entries.end(), [&](const SScheduleEntry& e) { return e.m_strName == strName; });
  if (same == m_entries.end()) return false;
  m_entries.erase(same);
  return true;
}

void CAppScheduler::GetDue(std::vector<SScheduleEntry>& due) {
  due.clear();
  const ULONGLONG nowTicks = m_clock.ticks ? m_clock.ticks() : ::GetTickCount64();
  const COleDateTime now = m_clock.now ? m_clock.now() : COleDateTime::GetCurrentTime();
  for (SScheduleEntry& entry : m_entries) {
    if (!IsDue(entry, nowTicks, now)) continue;
    entry.m_nLastFired = nowTicks;
    due.push_back(entry);
  }
}

// A moment that has come fires, however long ago: a poll that came late
// still wakes the script once (SetSchedule spent the moments already gone).
bool CAppScheduler::IsDue(const SScheduleEntry& entry, ULONGLONG nNowTicks, const COleDateTime& dtNow) const {
  switch (entry.m_nKind) {
    // Never fired is due whatever the tick count: a machine started less
    // than an interval ago has a smaller one.
    case SScheduleEntry::eTicker:
      return entry.m_nLastFired == 0 || (nNowTicks - entry.m_nLastFired) / 1000 >= entry.m_nInterval;
    case SScheduleEntry::eDateTime:
      return entry.m_nLastFired == 0 && entry.m_dtDateTime.GetStatus() == COleDateTime::valid &&
             dtNow.GetStatus() == COleDateTime::valid &&
             static_cast<DATE>(entry.m_dtDateTime) - static_cast<DATE>(dtNow) < kSchedulerHalfSecond;
    default: return false;
  }
}
