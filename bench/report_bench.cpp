// The toolkit's report control on Qt's offscreen platform against bare Qt
// in the same run (ui/QtGuiAnchor.h): filling the control with 100,000
// records of five items (a name, a size, a date, a kind and a folder:
// AddRecord one at a time, then Populate and a paint) against filling a
// QAbstractTableModel with the same rows' texts under a bare QTableView
// (goal: at most twice the bare time); and scrolling both from the first
// row to the last a page a step, one frame each, timing each step's layout
// and paint (goal: at most 1.5 times the bare time a step, and every step
// inside a frame at 60 steps a second); the bare table's rows are as high
// as the control's, so both show the same rows a step. A whole-process program: it prints
// its measures and ratios. ORVIDA_REPORT_BENCH_ROWS sets how many rows.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "ui/Gui.h"
#include "ui/QtGuiAnchor.h"
#include "ui/XTPReportControl.h"

namespace {

using ReportBenchClock = std::chrono::steady_clock;
constexpr int kReportBenchWidth = 800;
constexpr int kReportBenchHeight = 600;
constexpr int kReportBenchColumns = 5;
constexpr double kReportBenchFrameMillis = 1000.0 / 60.0;

struct ReportBenchRow {
  std::u16string name, kind, folder;
  double size;
  COleDateTime date;
};

std::u16string ReportBenchText(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::vector<ReportBenchRow> ReportBenchRows(size_t count) {
  const char* kinds[] = {"JPEG image", "RAW image", "MPEG video", "PDF document", "WAV audio"};
  std::vector<ReportBenchRow> rows;
  rows.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    ReportBenchRow row;
    row.name = ReportBenchText("IMG_" + std::to_string(100000 + i * 7919 % 900000) + ".jpg");
    row.kind = ReportBenchText(kinds[i % 5]);
    row.folder = ReportBenchText("C:\\Pictures\\" + std::to_string(2000 + i % 26) + "\\" + std::to_string(i % 12 + 1));
    row.size = static_cast<double>(i * 4099 % 9000000);
    row.date = COleDateTime(2000 + static_cast<int>(i % 26), static_cast<int>(i % 12) + 1, static_cast<int>(i % 28) + 1,
                            static_cast<int>(i % 24), static_cast<int>(i % 60), 0);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The bare table's cells: the texts the control's items show.
std::vector<std::u16string> ReportBenchCells(const std::vector<ReportBenchRow>& rows) {
  std::vector<std::u16string> cells;
  cells.reserve(rows.size() * kReportBenchColumns);
  CXTPReportRecordItemNumber size;
  CXTPReportRecordItemDateTime date;
  for (const ReportBenchRow& row : rows) {
    size.SetValue(row.size);
    date.SetValue(row.date);
    cells.push_back(row.name);
    cells.emplace_back(size.GetCaption(nullptr).GetString());
    cells.emplace_back(date.GetCaption(nullptr).GetString());
    cells.push_back(row.kind);
    cells.push_back(row.folder);
  }
  return cells;
}

// The pixels of a row the control showed, for the bare table's rows.
int g_reportBenchRowHeight = 20;

plat::ui::AnchorTableTimes ReportBenchOurs(const std::vector<ReportBenchRow>& rows) {
  plat::ui::AnchorTableTimes times;
  CWnd frame;
  frame.CreateEx(0, nullptr, u"report", WS_POPUP | WS_VISIBLE, CRect(0, 0, kReportBenchWidth, kReportBenchHeight),
                 nullptr, 0);
  CXTPReportControl report;
  report.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, kReportBenchWidth, kReportBenchHeight), &frame, 1);
  const char16_t* captions[] = {u"Name", u"Size", u"Date", u"Kind", u"Folder"};
  for (int i = 0; i < kReportBenchColumns; ++i) report.AddColumn(new CXTPReportColumn(i, captions[i], 150));
  BenchGuiLetTheWindowShow();
  const auto start = ReportBenchClock::now();
  for (const ReportBenchRow& row : rows) {
    auto* record = new CXTPReportRecord();
    record->AddItem(new CXTPReportRecordItemText(row.name.c_str()));
    record->AddItem(new CXTPReportRecordItemNumber(row.size));
    record->AddItem(new CXTPReportRecordItemDateTime(row.date));
    record->AddItem(new CXTPReportRecordItemText(row.kind.c_str()));
    record->AddItem(new CXTPReportRecordItemText(row.folder.c_str()));
    report.AddRecord(record);
  }
  report.Populate();
  report.UpdateWindow();
  times.fillMillis = BenchGuiMillisSince(start);
  g_reportBenchRowHeight = report.GetRowHeight(report.GetRows()->GetAt(0));
  for (int top = 0; top < report.GetRows()->GetCount();) {
    const auto step = ReportBenchClock::now();
    report.SetTopRow(top);
    report.UpdateWindow();
    times.stepMillis.push_back(BenchGuiMillisSince(step));
    // The next page starts below the last row this one showed whole.
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_PAGE;
    ::GetScrollInfo(report.m_hWnd, SB_VERT, &si);
    if (report.GetTopRowIndex() < top) break;
    top = report.GetTopRowIndex() + std::max(static_cast<int>(si.nPage), 1);
  }
  return times;
}

struct ReportBenchSteps {
  double mean, median, p99;
  size_t steps;
};

ReportBenchSteps ReportBenchSummary(std::vector<double> millis) {
  if (millis.empty()) return {0, 0, 0, 0};
  std::sort(millis.begin(), millis.end());
  const double mean = std::accumulate(millis.begin(), millis.end(), 0.0) / static_cast<double>(millis.size());
  return {mean, millis[millis.size() / 2], millis[std::min(millis.size() - 1, millis.size() * 99 / 100)],
          millis.size()};
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* wanted = ::getenv("ORVIDA_REPORT_BENCH_ROWS");
  const size_t count = wanted ? std::max<size_t>(std::strtoul(wanted, nullptr, 10), 1) : 100000;
  const std::vector<ReportBenchRow> rows = ReportBenchRows(count);
  const plat::ui::AnchorTableTimes ours = ReportBenchOurs(rows);
  const plat::ui::AnchorTableTimes bare = plat::ui::AnchorTableViewFillAndScroll(
      ReportBenchCells(rows), kReportBenchColumns, kReportBenchWidth, kReportBenchHeight, g_reportBenchRowHeight);
  const ReportBenchSteps o = ReportBenchSummary(ours.stepMillis), b = ReportBenchSummary(bare.stepMillis);
  printf(
      "report control, %zu records of %d items: fill %.1f ms; %zu scroll steps: mean %.3f ms, median %.3f, p99 %.3f\n",
      count, kReportBenchColumns, ours.fillMillis, o.steps, o.mean, o.median, o.p99);
  printf(
      "bare QTableView over a QAbstractTableModel: fill %.1f ms; %zu scroll steps: mean %.3f ms, median %.3f, p99 "
      "%.3f\n",
      bare.fillMillis, b.steps, b.mean, b.median, b.p99);
  printf("ratio: fill %.2f (goal at most 2.0), a scroll step %.2f (goal at most 1.5); steps within a 60 Hz frame: %s\n",
         ours.fillMillis / bare.fillMillis, o.mean / b.mean, o.p99 <= kReportBenchFrameMillis ? "yes" : "no");
  plat::ui::StopGui();
  return 0;
}
