// The report control's stored column layout, in a binary form of our own
// (all numbers little-endian):
//   "ORCS"                       4 bytes, the form's mark
//   version                      WORD, 1
//   column count                 WORD
//   per column, left to right:   item index DWORD, width DWORD, visible BYTE
//   sort column count            WORD
//   per sort column:             item index DWORD, increasing BYTE
// A blob is applied only when it reads whole and names every column of the
// control once (by item index); otherwise the columns go back to the order,
// widths and visibility AddColumn gave them. Nothing is read past its end.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "ui/XTPReportControl.h"

namespace {

constexpr BYTE kReportStateMark[4] = {'O', 'R', 'C', 'S'};
constexpr WORD kReportStateVersion = 1;
// No screen is wider: a larger stored width is no layout of ours.
constexpr DWORD kReportStateMaxWidth = 100000;

struct ReportStateColumn {
  int item = 0;
  int width = 0;
  bool visible = true;
};

struct ReportStateSort {
  int item = 0;
  bool increasing = true;
};

void ReportStatePut(std::vector<BYTE>& out, DWORD value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// A cursor over the blob: a read past the end fails, and so does every read after it.
class ReportStateCursor {
 public:
  ReportStateCursor(const BYTE* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
  bool Take(int bytes, DWORD& value) {
    if (m_failed || m_size - m_at < static_cast<size_t>(bytes)) return !(m_failed = true);
    value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<DWORD>(m_data[m_at++]) << (8 * i);
    return true;
  }
  bool AtEnd() const { return !m_failed && m_at == m_size; }

 private:
  const BYTE* m_data;
  size_t m_size;
  size_t m_at = 0;
  bool m_failed = false;
};

bool ReportStateRead(ReportStateCursor& in, std::vector<ReportStateColumn>& columns,
                     std::vector<ReportStateSort>& sort) {
  DWORD mark = 0, version = 0, count = 0;
  for (BYTE expected : kReportStateMark)
    if (!in.Take(1, mark) || mark != expected) return false;
  if (!in.Take(2, version) || version != kReportStateVersion || !in.Take(2, count)) return false;
  columns.resize(count);
  for (ReportStateColumn& column : columns) {
    DWORD item = 0, width = 0, visible = 0;
    if (!in.Take(4, item) || !in.Take(4, width) || !in.Take(1, visible) || width > kReportStateMaxWidth) return false;
    column = {static_cast<int>(item), static_cast<int>(width), visible != 0};
  }
  if (!in.Take(2, count)) return false;
  sort.resize(count);
  for (ReportStateSort& by : sort) {
    DWORD item = 0, increasing = 0;
    if (!in.Take(4, item) || !in.Take(1, increasing)) return false;
    by = {static_cast<int>(item), increasing != 0};
  }
  return in.AtEnd();
}

}  // namespace

std::vector<BYTE> CXTPReportControl::SaveStateBlob() const {
  std::vector<BYTE> out(std::begin(kReportStateMark), std::end(kReportStateMark));
  ReportStatePut(out, kReportStateVersion, 2);
  ReportStatePut(out, static_cast<DWORD>(m_columns.GetCount()), 2);
  for (const auto& column : m_columns.m_columns) {
    ReportStatePut(out, static_cast<DWORD>(column->GetItemIndex()), 4);
    ReportStatePut(out, static_cast<DWORD>(column->GetWidth()), 4);
    ReportStatePut(out, column->IsVisible() ? 1 : 0, 1);
  }
  const CXTPReportColumnOrder& sort = m_columns.m_sortOrder;
  ReportStatePut(out, static_cast<DWORD>(sort.GetCount()), 2);
  for (const CXTPReportColumn* column : sort.m_columns) {
    ReportStatePut(out, static_cast<DWORD>(column->GetItemIndex()), 4);
    ReportStatePut(out, column->IsSortedIncreasing() ? 1 : 0, 1);
  }
  return out;
}

BOOL CXTPReportControl::LoadStateBlob(const BYTE* pData, size_t nSize) {
  ReportStateCursor in(pData, nSize);
  std::vector<ReportStateColumn> stored;
  std::vector<ReportStateSort> sort;
  bool whole = ReportStateRead(in, stored, sort) && static_cast<int>(stored.size()) == m_columns.GetCount();
  // Every column of the control once, and sort columns among them.
  std::vector<CXTPReportColumn*> order;
  for (size_t i = 0; whole && i < stored.size(); ++i) {
    CXTPReportColumn* column = m_columns.Find(stored[i].item);
    whole = column && std::find(order.begin(), order.end(), column) == order.end();
    order.push_back(column);
  }
  for (size_t i = 0; whole && i < sort.size(); ++i) whole = m_columns.Find(sort[i].item) != nullptr;
  BeginUpdate();
  if (!whole) {
    for (size_t i = 0; i < m_defaultColumns.size(); ++i) {
      CXTPReportColumn* column = m_columns.Find(m_defaultColumns[i].item);
      if (!column) continue;
      m_columns.ChangeColumnOrder(static_cast<int>(i), column);
      column->SetWidth(m_defaultColumns[i].width);
      column->SetVisible(m_defaultColumns[i].visible);
    }
  } else {
    for (size_t i = 0; i < order.size(); ++i) {
      m_columns.ChangeColumnOrder(static_cast<int>(i), order[i]);
      order[i]->SetWidth(stored[i].width);
      order[i]->SetVisible(stored[i].visible);
    }
    m_columns.m_sortOrder.Clear();
    for (const ReportStateSort& by : sort) m_columns.m_sortOrder.Add(m_columns.Find(by.item), by.increasing);
  }
  EndUpdate();
  if (whole && !m_records.m_records.empty()) Populate();
  return whole ? TRUE : FALSE;
}
