// CRKPaG::PurgePackages: the packages of the package folder that are older
// than the purge mode's age, or beyond its number of newest ones, are
// deleted, oldest first, each named in the protocol; and the clock that
// "now" comes from. The rest of the engine object is in RKPaG.cpp.
#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "base/VXNLSLocale.h"
#include "src/packandgo/RKPaG.h"
#include "src/packandgo/VXPackageSystemText.h"
#include "win32/FileApi.h"

namespace {

constexpr int kPurgeTrackingLevel = 10;
// Hidden, system and read-only subfolders passed over; no recursion.
constexpr DWORD kPurgeScanOptions = 14;
constexpr DWORD kPurgeDateFlags = 1;
constexpr DWORD kPurgeTimeFlags = 0;
constexpr LCID kPurgeLocale = 1024;

// The purge modes: an age in days or calendar months, or a number of newest packages to keep.
constexpr struct {
  int mode;
  int days;
  int months;
  int keep;  // -1: an age mode
} kPurgeModes[] = {
    {0, 0, 0, 0},    {5, 7, 0, -1},   {10, 14, 0, -1},  {20, 0, 1, -1},  {30, 0, 2, -1},
    {40, 0, 3, -1},  {50, 0, 6, -1},  {60, 0, 12, -1},  {1000, 0, 0, 1}, {1010, 0, 0, 2},
    {1020, 0, 0, 3}, {1030, 0, 0, 5}, {1040, 0, 0, 10},
};

int PurgeDaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

ULONGLONG PurgeWriteTime(const VXFSFile& file) {
  const FILETIME time = file.FTLastModified();
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

// The cutoff of an age mode, or now (for the protocol line) and the count to keep.
struct CRKPaG::SPurgeRule {
  COleDateTime cutoff;
  bool byAge = false;
  size_t keep = 0;
};

COleDateTime CRKPaG::GetNow() const { return m_dtFixedNow ? *m_dtFixedNow : COleDateTime::GetCurrentTime(); }

COleDateTime CRKPaG::MonthsBefore(const COleDateTime& date, int months) {
  int year = date.GetYear();
  int month = date.GetMonth() - months;
  for (; month < 1; month += 12) --year;
  const int day = std::min(date.GetDay(), PurgeDaysInMonth(year, month));
  return COleDateTime(year, month, day, date.GetHour(), date.GetMinute(), date.GetSecond());
}

bool CRKPaG::PurgePackages() {
  CTZLogfileMethodTracker tracker(m_log, kPurgeTrackingLevel, u"CRKPaG::PurgePackages", __LINE__, RK_SOURCE_FILE);
  try {
    Notify(eNoticePurging, 0);
    const auto found = std::find_if(std::begin(kPurgeModes), std::end(kPurgeModes),
                                    [&](const auto& entry) { return entry.mode == m_RunSettings.m_nPurgeMode; });
    if (found == std::end(kPurgeModes)) return false;
    const COleDateTime now = GetNow();
    SPurgeRule rule;
    rule.byAge = found->keep < 0;
    rule.keep = rule.byAge ? 0 : static_cast<size_t>(found->keep);
    rule.cutoff = found->months > 0 ? MonthsBefore(now, found->months) : now - COleDateTimeSpan(found->days, 0, 0, 0);
    WritePurgeCutoff(rule.cutoff);
    const std::vector<VXFSFile> candidates = PurgeCandidates(rule);
    if (candidates.size() > rule.keep) PurgeOldest(candidates, candidates.size() - rule.keep);
    Notify(eNoticePurged, 0);
    return true;
  } catch (...) {
    if (m_log != nullptr) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

void CRKPaG::WritePurgeCutoff(const COleDateTime& cutoff) {
  CString line;
  line.Format(u"Purging files last modified before %s %s",
              VXNLSLocale::Date(cutoff, kPurgeDateFlags, nullptr, kPurgeLocale).GetString(),
              VXNLSLocale::Time(cutoff, kPurgeTimeFlags, nullptr, kPurgeLocale).GetString());
  WriteProtocolLine(line);
}

// The package folder's own files with the package extension (a folder that
// cannot be listed has none), oldest first.
std::vector<VXFSFile> CRKPaG::PurgeCandidates(const SPurgeRule& rule) {
  VXFileSystem fileSystem(nullptr, nullptr, 0);
  VXFSFolder folder;
  std::vector<VXFSFile> candidates;
  if (!fileSystem.ScanFolder(m_RunSettings.m_strPackageFolder, kPurgeScanOptions,
                             {u"*" + m_RunSettings.m_strPackageExtension}, false, folder, -1))
    return candidates;
  for (const VXFSFile& file : folder.Files()) {
    const bool spared = !m_strPurgeSpares.IsEmpty() && file.FullName().CompareNoCase(m_strPurgeSpares) == 0;
    if (!spared && (!rule.byAge || file.LastModified() < rule.cutoff)) candidates.push_back(file);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const VXFSFile& a, const VXFSFile& b) { return PurgeWriteTime(a) < PurgeWriteTime(b); });
  return candidates;
}

void CRKPaG::PurgeOldest(const std::vector<VXFSFile>& candidates, size_t count) {
  for (size_t i = 0; i < count && i < candidates.size(); ++i) {
    const VXFSFile& file = candidates[i];
    const COleDateTime modified = file.LastModified();
    CString line;
    line.Format(u"  Purging %s (%s %s)", file.FullName().GetString(),
                VXNLSLocale::Date(modified, kPurgeDateFlags, nullptr, kPurgeLocale).GetString(),
                VXNLSLocale::Time(modified, kPurgeTimeFlags, nullptr, kPurgeLocale).GetString());
    WriteProtocolLine(line);
    {
      std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
      m_RunSummary.m_PurgedFiles.push_back(file.Name());
    }
    if (::DeleteFileW(file.FullName()) != FALSE) continue;
    line.Format(u"Failed to delete %s: %s", file.FullName().GetString(),
                VXPackageSystemText(::GetLastError()).GetString());
    WriteProtocolLine(line);
  }
}
