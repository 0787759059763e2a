// The filter on a file's date.
#include "engine/query/RKQueryDateTime.h"

#include <cmath>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"

namespace {

constexpr WORD kQueryDateTimeRecordVersion = 1;

// The calendar day of a local date-time, at 00:00:00.
COleDateTime QueryDateTimeDay(const COleDateTime& date) {
  COleDateTime day;
  day.SetDate(date.GetYear(), date.GetMonth(), date.GetDay());
  return day;
}

// Whole days of first - second, both calendar days: a DST change shortens
// no day, as the values are local wall-clock dates.
LONG QueryDateTimeDays(const COleDateTime& first, const COleDateTime& second) {
  const double days = (QueryDateTimeDay(first) - QueryDateTimeDay(second)).GetTotalDays();
  const double half = 0.5 / 86400.0;
  return static_cast<LONG>(std::trunc(days + (days < 0 ? -half : half)));
}

}  // namespace

bool CRKQueryDateTime::SParams::operator==(const SParams& other) const {
  if (Reserved != other.Reserved || Mode != other.Mode || Invert != other.Invert ||
      Dates.size() != other.Dates.size())
    return false;
  for (size_t i = 0; i < Dates.size(); ++i)
    if (static_cast<DATE>(Dates[i]) != static_cast<DATE>(other.Dates[i]) ||
        Dates[i].GetStatus() != other.Dates[i].GetStatus())
      return false;
  return true;
}

CRKQueryDateTime::CRKQueryDateTime(CRKQuery* query) : CRKQueryBase(eQueryDateTime, query) {}

CRKQueryDateTime::CRKQueryDateTime(CRKQuery* query, const SParams& params) : CRKQueryDateTime(query) {
  SetParams(params);
}

CRKQueryDateTime::CRKQueryDateTime(const CRKQueryDateTime& other) = default;

CRKQueryDateTime& CRKQueryDateTime::operator=(const CRKQueryDateTime& other) = default;

CRKQueryDateTime::~CRKQueryDateTime() = default;

void CRKQueryDateTime::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryDateTime::Clone() const { return new CRKQueryDateTime(*this); }

void CRKQueryDateTime::Clear() {
  CRKQueryBase::Clear();
  m_params.Reserved = 0;
  m_params.Mode = eModeToday;
  m_params.Invert = false;
}

bool CRKQueryDateTime::Compare(const COleDateTime& reference, const COleDateTime& date) const {
  switch (m_params.Mode) {
    case eModeToday:
    case eModeOriginals:
      return QueryDateTimeDays(reference, date) == 0;
    case eModeDay:
      return QueryDateTimeDays(reference, date) <= 1;
    case eModeWeek:
      return QueryDateTimeDays(reference, date) <= 7;
    case eModeMonth:
      return QueryDateTimeDays(reference, date) <= 30;
    case eModeQuarter:
      return QueryDateTimeDays(reference, date) <= 90;
    case eModeYear:
      return QueryDateTimeDays(reference, date) <= 365;
    case eModeListed:
      for (const COleDateTime& listed : m_params.Dates)
        if (QueryDateTimeDays(listed, date) == 0) return true;
      return false;
    case eModeRange: {
      if (m_params.Dates.size() != 2) return false;
      const COleDateTime from = QueryDateTimeDay(m_params.Dates[0]);
      const COleDateTime last = m_params.Dates[1];
      const COleDateTime to(last.GetYear(), last.GetMonth(), last.GetDay(), 23, 59, 59);
      return date >= from && date <= to;
    }
    default:
      return false;
  }
}

bool CRKQueryDateTime::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryDateTime::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  CRKEngine5* engine = Engine();
  if (!engine || !originals || !scope) return false;
  out.Clear();
  const COleDateTime today = m_hasTodayForTesting ? m_todayForTesting : COleDateTime::GetCurrentTime();
  CRKCatalog& catalog = engine->Catalog();
  if (m_params.Mode == eModeOriginals) {
    std::vector<UINT> ids;
    scope->Convert(ids);
    std::vector<COleDateTime> dates(ids.size());
    std::vector<bool> readable(ids.size(), false);
    for (size_t i = 0; i < ids.size(); ++i) {
      if (Canceled()) return false;
      if (originals->Test(ids[i])) continue;
      CRKCatFile5 record;
      if (catalog.LookupFile(ids[i], record) != 10001) continue;
      dates[i] = record.GetEffectiveDate();
      readable[i] = true;
    }
    for (UINT original = originals->NextSet(0); original != CBitVector::npos;
         original = originals->NextSet(original + 1)) {
      if (Canceled()) return false;
      CRKCatFile5 record;
      if (catalog.LookupFile(original, record) != 10001) continue;
      const COleDateTime reference = record.GetEffectiveDate();
      std::vector<SResultEntry> found;
      for (size_t i = 0; i < ids.size(); ++i)
        if (readable[i] && Compare(reference, dates[i]) != m_params.Invert) found.emplace_back(100.0, ids[i]);
      if (!found.empty()) out.Add(original, found);
    }
  } else {
    CBitVector accepted(scope->Size());
    for (UINT id = scope->NextSet(0); id != CBitVector::npos; id = scope->NextSet(id + 1)) {
      if (Canceled()) return false;
      CRKCatFile5 record;
      if (catalog.LookupFile(id, record) != 10001) continue;
      if (Compare(today, record.GetEffectiveDate()) != m_params.Invert) accepted.Set(id, 32);
    }
    out.Add(0, accepted);
  }
  out.Touch();
  return !Canceled();
}

void CRKQueryDateTime::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryDateTimeRecordVersion << m_params.Reserved << m_params.Mode
        << static_cast<UINT>(m_params.Dates.size());
  for (const COleDateTime& date : m_params.Dates) *file << date;
}

void CRKQueryDateTime::Load(CRKFile* file) {
  m_params = SParams();
  CRKQueryBase::Load(file);
  WORD version = 0;
  *file >> version >> m_params.Reserved >> m_params.Mode;
  // A date takes its status word at least.
  const UINT count = file->ReadCount(4);
  for (UINT i = 0; i < count; ++i) {
    COleDateTime date;
    *file >> date;
    m_params.Dates.push_back(date);
  }
}
