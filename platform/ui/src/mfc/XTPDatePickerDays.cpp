// The toolkit's calendar, its selected days and its colours: the days
// collection and the paint manager (ui/XTPDatePicker.h). The control
// itself is in XTPDatePicker.cpp.
#include <algorithm>

#include "ui/XTPDatePicker.h"

LONG CXTPDatePickerDaysCollection::DayOf(const COleDateTime& day) {
  // Before 1899-12-30 the fraction still counts forward from the day's
  // start, so the day is the DATE cut towards zero.
  return static_cast<LONG>(day.m_dt);
}

void CXTPDatePickerDaysCollection::AddDays(LONG begin, LONG end) {
  std::vector<XTP_DAYPICKER_SELECTEDBLOCK> kept;
  for (const XTP_DAYPICKER_SELECTEDBLOCK& b : m_blocks) {
    // Runs that overlap or touch the new one become part of it.
    if (b.nDateEnd + 1 >= begin && b.nDateBegin <= end + 1) {
      begin = std::min(begin, b.nDateBegin);
      end = std::max(end, b.nDateEnd);
    } else {
      kept.push_back(b);
    }
  }
  kept.push_back({begin, end});
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.nDateBegin < b.nDateBegin; });
  m_blocks = std::move(kept);
}

void CXTPDatePickerDaysCollection::Add(const COleDateTime& day) {
  if (day.GetStatus() != COleDateTime::valid) return;
  AddDays(DayOf(day), DayOf(day));
}

void CXTPDatePickerDaysCollection::AddBlock(LONG nBegin, LONG nEnd) { AddDays(std::min(nBegin, nEnd), std::max(nBegin, nEnd)); }

void CXTPDatePickerDaysCollection::Remove(const COleDateTime& day) {
  const LONG d = DayOf(day);
  for (size_t i = 0; i < m_blocks.size(); ++i) {
    XTP_DAYPICKER_SELECTEDBLOCK b = m_blocks[i];
    if (d < b.nDateBegin || d > b.nDateEnd) continue;
    m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(i));
    // What is left on either side stays selected.
    if (b.nDateBegin < d) AddDays(b.nDateBegin, d - 1);
    if (d < b.nDateEnd) AddDays(d + 1, b.nDateEnd);
    return;
  }
}

BOOL CXTPDatePickerDaysCollection::IsSelected(const COleDateTime& day) const {
  const LONG d = DayOf(day);
  return std::any_of(m_blocks.begin(), m_blocks.end(), [d](const auto& b) { return d >= b.nDateBegin && d <= b.nDateEnd; });
}

const XTP_DAYPICKER_SELECTEDBLOCK& CXTPDatePickerDaysCollection::GetSelectedBlock(int nIndex) const {
  static const XTP_DAYPICKER_SELECTEDBLOCK kNone{0, -1};
  if (m_blocks.empty()) return kNone;
  return m_blocks[std::clamp<size_t>(static_cast<size_t>(std::max(nIndex, 0)), 0, m_blocks.size() - 1)];
}

LONG CXTPDatePickerDaysCollection::GetDaysCount() const {
  LONG n = 0;
  for (const auto& b : m_blocks) n += b.nDateEnd - b.nDateBegin + 1;
  return n;
}

bool CXTPDatePickerDaysCollection::operator==(const CXTPDatePickerDaysCollection& other) const {
  return std::equal(m_blocks.begin(), m_blocks.end(), other.m_blocks.begin(), other.m_blocks.end(),
                    [](const auto& a, const auto& b) { return a.nDateBegin == b.nDateBegin && a.nDateEnd == b.nDateEnd; });
}

void CXTPDatePickerPaintManager::RefreshMetrics() {
  m_clrControlBack = m_clrDayBack = m_clrNonMonthDayBack = m_clrListControlBack = GetSysColor(COLOR_WINDOW);
  m_clrDayText = m_clrDaysOfWeekText = m_clrListControlText = GetSysColor(COLOR_WINDOWTEXT);
  m_clrNonMonthDayText = m_clrWeekNumbersText = m_clrBorder = GetSysColor(COLOR_GRAYTEXT);
  m_clrSelectedDayBack = GetSysColor(COLOR_HIGHLIGHT);
  m_clrSelectedDayText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  m_clrMonthHeaderBack = GetSysColor(COLOR_BTNFACE);
  m_clrMonthHeaderText = GetSysColor(COLOR_WINDOWTEXT);
  m_clrHighlightToday = GetSysColor(COLOR_HOTLIGHT);
}
