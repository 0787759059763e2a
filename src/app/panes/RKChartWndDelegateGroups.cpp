// CRKChartWndDelegate: the date and folder groupings (see
// RKChartWndDelegate.h; the rest of the worker is in RKChartWndDelegate.cpp).
#include <algorithm>
#include <set>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/panes/RKChartWndDelegate.h"

namespace {

typedef CRKChartWnd::CChartLayout ChartGroupsLayout;

// Ties a date data source to two strftime-style formats: the label shown on the chart, and a text
// that is only ever appended to the sort key.
struct SChartGroupsDateFormat {
  int source;
  const char16_t* display;
  const char16_t* key;
};

// The keys put the larger unit first, so that comparing them as text follows time: March 2024 is
// labelled "03/2024" but keyed "202403", which sorts after "202312". GroupByDateAndCount takes it
// that its data source is listed here, so a new date source needs its own row.
constexpr SChartGroupsDateFormat kChartGroupsDateFormats[] = {
    {ChartGroupsLayout::eSourceDay, u"%x", u"%Y%m%d"},
    {ChartGroupsLayout::eSourceMonth, u"%m/%Y", u"%Y%m"},
    {ChartGroupsLayout::eSourceYear, u"%Y", u"%Y"},
    {ChartGroupsLayout::eSourceHour, u"%H", u"%Y%m%d%H"},
    {ChartGroupsLayout::eSourceHour12, u"%I%p", u"%Y%m%d%I%p"},
};

struct SChartGroupsDate {
  COleDateTime date;
  UINT file;
};

// Valid dates in time order, the invalid ones after them all, so that the
// order stays a strict one.
bool ChartGroupsDateBefore(const SChartGroupsDate& a, const SChartGroupsDate& b) {
  const bool aValid = a.date.GetStatus() == COleDateTime::valid, bValid = b.date.GetStatus() == COleDateTime::valid;
  if (aValid != bValid) return aValid;
  // Two invalid dates compare as false both ways and so count as equal; the stable sort then
  // leaves them in the order of their file ids.
  return aValid && a.date.m_dt < b.date.m_dt;
}

}  // namespace

// One folder in the making of the chart: its size in bytes decides the first order and becomes the
// item's value.
struct CRKChartWndDelegate::SFolderRecord {
  __int64 size = 0;
  UINT file = 0;
  CString path;
};

// Reads every file's date, sorts by time and then walks the sorted list once, closing an item
// whenever the label changes. Returns false only when stopped, before anything was added to the
// items.
bool CRKChartWndDelegate::GroupByDateAndCount(int dataSource, CItemArray& items) {
  CTZLogfileMethodTracker track(m_engine->Log(), 10, u"CRKChartWndDelegate::GroupByDateAndCount", __LINE__,
                                RK_SOURCE_FILE);
  const auto format = std::find_if(std::begin(kChartGroupsDateFormats), std::end(kChartGroupsDateFormats),
                                   [dataSource](const SChartGroupsDateFormat& f) { return f.source == dataSource; });
  const int sortMode = static_cast<int>(m_layout.GetSelectedStringChoice(ChartGroupsLayout::ePropSortMode));
  std::vector<SChartGroupsDate> dates;
  dates.reserve(m_files.Count());
  CRKCatFile5 file;
  CRKCatFile5::SLocalTimeMemo memo;
  UINT seen = 0;
  for (UINT id = m_files.NextSet(0); id != CBitVector::npos; id = m_files.NextSet(id + 1)) {
    if (++seen % kFilesPerStopTest == 0 && IsKilled()) return false;
    // Files that cannot be read are left out.
    if (m_engine->GetFile(id, &file) == 10001) dates.push_back({file.GetEffectiveDate(memo), id});
  }
  std::stable_sort(dates.begin(), dates.end(), ChartGroupsDateBefore);

  const bool byCount =
      sortMode == ChartGroupsLayout::eSortCountAsc || sortMode == ChartGroupsLayout::eSortCountDesc;
  SChartItem working;
  CString keyText;
  COleDateTime lastDate;
  // Finishes the run of files collected so far. With a sort by count, 42 files of May 2024 get the
  // key "0000000000042202405": the zero padding makes text order equal number order, and the date
  // text separates equal counts. Otherwise the date's serial number, padded to 13 places, leads
  // the key.
  const auto close = [&] {
    if (working.Name.IsEmpty()) working.Name = u"?";
    if (byCount)
      working.SortKey.Format(u"%013lu%s", static_cast<ULONG>(working.Files.Count()), keyText.GetString());
    else
      working.SortKey.Format(u"%13.4f%s", lastDate.m_dt, keyText.GetString());
    items.push_back(working);
    working.Files.Reset();
  };
  for (size_t i = 0; i < dates.size(); ++i) {
    const SChartGroupsDate& entry = dates[i];
    const CString name = entry.date.Format(format->display);
    // The finished item must be closed before keyText, lastDate and Name are overwritten below,
    // since close still reads the values of the previous entry.
    if (i > 0 && name.Compare(working.Name.GetString()) != 0) close();
    keyText = entry.date.Format(format->key);
    lastDate = entry.date;
    working.Name = name;
    working.Files.Set(entry.file, std::max<UINT>(1024, entry.file / 2));
  }
  // The loop closes an item only when a different label follows, so the last one is still open
  // here; without dates there is none.
  if (!dates.empty()) close();
  SortAndCut(items, sortMode, true);
  return true;
}

// Makes one item per distinct folder of the files, valued by the folder's total size. False means
// stopped or failed; only a failure also sets a reason through Fail.
bool CRKChartWndDelegate::GroupByFolderAndCount(CItemArray& items) {
  try {
    CTZLogfileMethodTracker track(m_engine->Log(), 10, u"CRKChartWndDelegate::GroupByFolderAndCount", __LINE__,
                                  RK_SOURCE_FILE);
    std::vector<SFolderRecord> records;
    std::set<UINT> seenFolders;
    CRKFolder5 folder;
    UINT seen = 0;
    for (UINT id = m_files.NextSet(0); id != CBitVector::npos; id = m_files.NextSet(id + 1)) {
      if (++seen % kFilesPerStopTest == 0 && IsKilled()) return false;
      const UINT folderId = m_engine->GetFileFolder(id);
      // The folder is looked up among the seen ones before it is read, so a thousand files in one
      // folder cost one size calculation.
      if (folderId == 0 || seenFolders.count(folderId) || m_engine->GetFolder(folderId, &folder) != 10001) continue;
      seenFolders.insert(folderId);
      // The folder's own files, all of them: the chart shows how big the folders are.
      __int64 bytes = 0, files = 0;
      m_engine->CalculateFolderFileSize(folderId, false, bytes, files, nullptr, nullptr);
      // The bar is labelled with the folder's path as the person reads it.
      records.push_back({bytes, id, ShownPath(folder.URI().WindowsPath())});
    }
    std::stable_sort(records.begin(), records.end(), [](const SFolderRecord& a, const SFolderRecord& b) {
      if (a.size != b.size) return a.size < b.size;
      return a.path.Collate(b.path.GetString()) < 0;
    });
    for (const SFolderRecord& record : records) {
      SChartItem item;
      // With a flag set, Amount() returns Value; without one the bar would show the number of
      // files, which is 0 because Files stays empty here.
      item.Flags = SChartItem::kFlagValue | SChartItem::kFlagBytes;
      item.Name = record.path;
      item.Value = static_cast<double>(record.size);
      // A folder C:\a of 2500 bytes gets the key "0000000002500C:\A". The padding lets text order
      // follow size, and the upper case below keeps letter case from deciding between equal sizes.
      item.SortKey.Format(u"%013I64d%s", record.size, record.path.GetString());
      item.SortKey.MakeUpper();
      items.push_back(std::move(item));
    }
    SortAndCut(items, static_cast<int>(m_layout.GetSelectedStringChoice(ChartGroupsLayout::ePropSortMode)), false);
    return true;
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    Fail(u"the folders could not be read");
    return false;
  }
}
