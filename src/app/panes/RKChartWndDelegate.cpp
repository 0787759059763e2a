// CRKChartWndDelegate: the start, the run, the ordering and cut of the items
// and the tag grouping (see RKChartWndDelegate.h); the date and folder
// groupings are in RKChartWndDelegateGroups.cpp.
#include "src/app/panes/RKChartWndDelegate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXLI.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "ui/WinUser.h"
#include "win32/Crt.h"
#include "win32/ScopeExit.h"

namespace {

typedef CRKChartWnd::CChartLayout ChartWndLayout;

bool ChartWndDescending(int sortMode) {
  return sortMode == ChartWndLayout::eSortNameDesc || sortMode == ChartWndLayout::eSortCountDesc ||
         sortMode == ChartWndLayout::eSortValueDesc;
}

// "start,length" (1-based start); both 0 unless there are two parts.
void ChartWndParseSubstring(const CString& text, int& start, int& length) {
  start = length = 0;
  const int comma = text.Find(u',');
  if (comma < 0) return;
  CString first = text.Left(comma), second = text.Mid(comma + 1);
  first.Trim(u" \"");
  second.Trim(u" \"");
  const int second_comma = second.Find(u',');
  if (second_comma >= 0) second = second.Left(second_comma);
  start = std::max(0, static_cast<int>(_wtol(first.GetString())));
  length = std::max(0, static_cast<int>(_wtol(second.GetString())));
}

// The bytes a stored value orders by, as the database orders a column of
// the BINARY collation: NULL first, then numbers by their value, texts by
// their UTF-8 bytes, blobs by theirs. A leading byte keeps the classes
// apart; a shorter key that starts a longer one orders first, as there.
void ChartWndValueKey(CRKSQLite::CStatement& statement, std::string& key) {
  key.clear();
  const int type = statement.GetColumnType(0);
  if (type == 1 || type == 2) {
    // Negative numbers with their bits turned round, the others with the
    // sign bit set: the bytes order as the numbers.
    double number = statement.GetDouble(0);
    if (number == 0.0) number = 0.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    bits = (bits >> 63) ? ~bits : bits | (1ull << 63);
    key.push_back('\x01');
    for (int i = 0; i < 8; ++i) key.push_back(static_cast<char>(bits >> (56 - 8 * i)));
    return;
  }
  if (type != 3 && type != 4) {
    key.push_back('\x00');
    return;
  }
  const char* data = nullptr;
  const BYTE* blob = nullptr;
  UINT bytes = 0;
  if (type == 3)
    statement.GetTextBytes(0, data, bytes);
  else if (statement.GetBlobBytes(0, blob, bytes))
    data = reinterpret_cast<const char*>(blob);
  key.push_back(type == 3 ? '\x02' : '\x03');
  key.append(data ? data : "", bytes);
}

}  // namespace

// One stored value of the tag grouping: its files and the value of the
// row with the highest file id.
struct CRKChartWndDelegate::SChartTagValue {
  std::string Key;
  CString Text;
  CBitVector Files;
  UINT LastFile = 0;
  double Value = 0;
};

// ---- items

void CRKChartWndDelegate::SChartItem::MakeSortKey(int sortMode) {
  const ULONG count = Files.Count();
  switch (sortMode) {
    case ChartWndLayout::eSortNameAsc:
    case ChartWndLayout::eSortNameDesc:
      SortKey.Format(u"%s%013lu", Name.GetString(), count);
      break;
    case ChartWndLayout::eSortCountAsc:
    case ChartWndLayout::eSortCountDesc:
      SortKey.Format(u"%013lu%s", count, Name.GetString());
      break;
    case ChartWndLayout::eSortValueAsc:
    case ChartWndLayout::eSortValueDesc:
      // Invariant digits: a decimal comma would order the keys differently.
      SortKey = VXLI::Format(u"%13.8f%13lu", Value, count);
      break;
    default:
      SortKey = Name;
  }
}

// ---- the worker

CRKChartWndDelegate::CRKChartWndDelegate(HWND panel, CRKEngine5* engine)
    : VXDelegate(u"CRKChartWndDelegate"), m_panel(panel), m_engine(engine) {
  for (char16_t c : {u' ', u'\t', u'\n', u'\r', u'.', u'|', u'-', u'/', u'\\', u':'}) m_separators[c] = true;
}

CRKChartWndDelegate::~CRKChartWndDelegate() {
  KillAndWait(INFINITE);
  WaitForThreadEnd(INFINITE);
}

UINT CRKChartWndDelegate::Message() {
  static const UINT message = ::RegisterWindowMessageW(u"CRKChartWndDelegateMsg");
  return message;
}

bool CRKChartWndDelegate::Start(const CRKChartWnd::CChartLayout& layout, const CBitVector& files) {
  try {
    {
      VXCriticalSectionLock lock(&m_itemLock);
      m_items.clear();
      m_failed = false;
      m_failureReason.Empty();
    }
    m_files = files;
    m_layout = layout;
    if (m_files.IsEmpty()) {
      ::PostMessageW(m_panel, Message(), 0, 0);
      return true;
    }
    if (BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL, false)) return true;
    if (m_engine) m_engine->Log()->AddError(u"CRKChartWndDelegate: the worker did not start", __LINE__, RK_SOURCE_FILE);
    return false;
  } catch (...) {
    if (m_engine) m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

DWORD CRKChartWndDelegate::Invoke() {
  const ULONGLONG begin = ::GetTickCount64();
  CItemArray items;
  m_runFailure.Empty();
  m_released = false;
  bool ok = false;
  try {
    if (!m_engine || !m_engine->DB().IsOpen()) {
      Fail(u"no database is open");
    } else {
      const int source = static_cast<int>(m_layout.GetSelectedStringChoice(ChartWndLayout::ePropDataSource));
      switch (source) {
        case ChartWndLayout::eSourceTag: ok = GroupByAndCount(items); break;
        case ChartWndLayout::eSourceDay:
        case ChartWndLayout::eSourceMonth:
        case ChartWndLayout::eSourceYear:
        case ChartWndLayout::eSourceHour:
        case ChartWndLayout::eSourceHour12: ok = GroupByDateAndCount(source, items); break;
        case ChartWndLayout::eSourceFolders: ok = GroupByFolderAndCount(items); break;
        default: ok = true;
      }
    }
  } catch (...) {
    Fail(u"the chart's data could not be read");
    if (m_engine) m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  const bool stopped = IsKilled();
  Publish(items, !ok && !stopped, m_runFailure);
  if (m_engine) {
    CTZLLogfile* log = m_engine->Log();
    if (log->GetLogLevel() >= 50)
      log->AddFormat(u"CRKChartWndDelegate::Invoke in %lums", 50, __LINE__, RK_SOURCE_FILE,
                     static_cast<ULONG>(::GetTickCount64() - begin));
    m_released = m_engine->DB().RemoveInstance(::GetCurrentThreadId());
  }
  return 0;
}

void CRKChartWndDelegate::EndInvoke() {
  const bool stopped = IsKilled();
  VXDelegate::EndInvoke();
  ::PostMessageW(m_panel, Message(), stopped ? 1 : 0, 0);
}

// The whole result or nothing: a stopped or failed run leaves no items.
void CRKChartWndDelegate::Publish(CItemArray& items, bool failed, const CString& reason) {
  VXCriticalSectionLock lock(&m_itemLock);
  m_items.clear();
  if (!failed && !IsKilled()) m_items.swap(items);
  m_failed = failed;
  m_failureReason = failed ? reason : CString();
  if (failed && m_engine)
    m_engine->Log()->AddFormat(u"CRKChartWndDelegate: %s", 1, __LINE__, RK_SOURCE_FILE, reason.GetString());
}

int CRKChartWndDelegate::ProgressCallback(DWORD_PTR self) {
  auto* worker = reinterpret_cast<CRKChartWndDelegate*>(self);
  worker->m_progressCalls.fetch_add(1);
  return worker->IsKilled() ? 1 : 0;
}

// ---- ordering, cut-off and the rest item

void CRKChartWndDelegate::SortAndCut(CItemArray& items, int sortMode, bool withOther) {
  const bool descending = ChartWndDescending(sortMode);
  std::stable_sort(items.begin(), items.end(), [descending](const SChartItem& a, const SChartItem& b) {
    return descending ? b.SortKey.Compare(a.SortKey.GetString()) < 0 : a.SortKey.Compare(b.SortKey.GetString()) < 0;
  });
  const __int64 cutOff = m_layout.GetInt(ChartWndLayout::ePropCutOff);
  if (cutOff > 0 && cutOff < static_cast<__int64>(items.size())) items.resize(static_cast<size_t>(cutOff));
  if (!withOther || !m_layout.GetBool(ChartWndLayout::ePropShowOther)) return;
  CBitVector kept;
  for (const SChartItem& item : items) kept |= item.Files;
  SChartItem other;
  other.Name = m_layout.OtherName();
  other.Files.Init(m_files.Size());
  for (UINT id = m_files.NextSet(0); id != CBitVector::npos; id = m_files.NextSet(id + 1))
    if (!kept.Test(id)) other.Files.Set(id);
  if (other.Files.IsEmpty()) return;
  other.MakeSortKey(sortMode);
  items.push_back(std::move(other));
}

// ---- text

CString CRKChartWndDelegate::ToTitleCase(const CString& text) {
  const size_t length = static_cast<size_t>(text.GetLength());
  // Grown only when a longer text comes, with room for the next ones.
  if (m_titleBuffer.empty()) m_titleBuffer.resize(4094);
  if (2 * length > m_titleBuffer.size()) m_titleBuffer.assign(2 * length + 1024, u'\0');
  const char16_t* in = text.GetString();
  bool wordStart = true;
  for (size_t i = 0; i < length; ++i) {
    const char16_t c = in[i];
    if (m_separators[c]) {
      m_titleBuffer[i] = c;
      wordStart = true;
    } else {
      m_titleBuffer[i] = wordStart ? towupper(c) : towlower(c);
      wordStart = false;
    }
  }
  return CString(m_titleBuffer.data(), static_cast<int>(length));
}

CString CRKChartWndDelegate::Normalize(CString text, int normalize) {
  if (text.IsEmpty()) return text;
  switch (normalize) {
    case ChartWndLayout::eNormUpper: text.MakeUpper(); break;
    case ChartWndLayout::eNormLower: text.MakeLower(); break;
    case ChartWndLayout::eNormTitle: return ToTitleCase(text);
    default: break;
  }
  return text;
}

// ---- the tag grouping

bool CRKChartWndDelegate::GroupByAndCount(CItemArray& items) {
  CTZLogfileMethodTracker track(m_engine->Log(), 10, u"CRKChartWndDelegate::GroupByAndCount", __LINE__,
                                RK_SOURCE_FILE);
  VXMetabase::STag tag;
  // An unknown tag is looked for as id 0, which no row has.
  const UINT tagOid = m_engine->Metabase().GetTag(m_layout.GetString(ChartWndLayout::ePropTag), tag, true) ? tag.oid : 0;
  return RunTagQuery(tagOid, items);
}

bool CRKChartWndDelegate::RunTagQuery(UINT tagOid, CItemArray& items) {
  CRKSQLite& db = m_engine->DB();
  CTZLLogfile* log = m_engine->Log();
  const int normalize = static_cast<int>(m_layout.GetSelectedStringChoice(ChartWndLayout::ePropNormalize));
  const int sortMode = static_cast<int>(m_layout.GetSelectedStringChoice(ChartWndLayout::ePropSortMode));
  int start = 0, length = 0;
  ChartWndParseSubstring(m_layout.GetString(ChartWndLayout::ePropSubstring), start, length);

  CRKSQLite::SPHData progress;
  progress.handler = &CRKChartWndDelegate::ProgressCallback;
  progress.userValue = reinterpret_cast<DWORD_PTR>(this);
  progress.steps = kQueryProgressSteps;
  CRKSQLite::CProgressHandlerWrapper handler(&db, progress);

  // Many ids go through a temporary table, on a read-only database too: the
  // temp schema is the connection's own and always writable, and a literal
  // list of a million ids would be megabytes of SQL to parse.
  CString table;
  // After a stop the handler would interrupt the drop too: it goes first.
  auto dropTable = plat::MakeScopeExit([&] {
    handler.RestoreHandler();
    if (!table.IsEmpty()) db.DropTable(table);
  });
  CString sql;
  if (m_files.Count() > kMaxLiteralIds) {
    const CString name = CRKSQLite::CreateTemporaryTableName(u"chart");
    if (!db.CreateTemporaryTableOid(name, m_files)) {
      if (!IsKilled()) Fail(u"the files could not be handed to the database");
      return false;
    }
    table = name;
    // The ids lead and each one's row is found by the (oid, tag_oid) index;
    // without a sort to plan for, the planner would walk the tag's rows and
    // scan the unindexed id table for each.
    sql.Format(u"SELECT d.tdata,IFNULL(d.rdata,d.tdata),d.oid FROM %s t CROSS JOIN md_tag_data d ON d.oid = t.oid "
               u"AND d.tag_oid = ?1",
               table.GetString());
  } else {
    sql = u"SELECT tdata,IFNULL(d.rdata,d.tdata),oid FROM md_tag_data d WHERE d.oid IN (";
    sql += CRKSQLite::OidListToCSVString(m_files);
    sql += u")  AND d.tag_oid = ?1";
  }
  log->AddFormat(u"CRKChartWndDelegate::GroupByAndCount: %s", kTraceLevel, __LINE__, RK_SOURCE_FILE, sql.GetString());

  CSQLiteTransaction transaction(&db, false, u"CRKChartWndDelegate::GroupByAndCount", __LINE__);
  if (m_beforeTransaction) m_beforeTransaction();
  if (!transaction.BeginTrans(false, true)) {
    Fail(u"the database could not be read (no transaction)");
    return false;
  }
  CRKSQLite::CStatement statement(&db);
  if (statement.Prepare(sql) != 0 || statement.BindInt(1, tagOid) != 0) {
    Fail(u"the chart's query could not be prepared: " + db.GetLastErrorMsg());
    return false;
  }
  // The rows come unsorted, each stored value gathering its files; only the
  // distinct values are put in order afterwards, as the database would
  // order them (see ChartWndValueKey), instead of the database sorting
  // every row.
  std::vector<SChartTagValue> values;
  std::unordered_map<std::string, size_t> valueIndex;
  std::string key;
  UINT rows = 0;
  int result = statement.Execute(true);
  while (result == 100) {
    ChartWndValueKey(statement, key);
    auto [at, isNew] = valueIndex.try_emplace(key, values.size());
    if (isNew) {
      values.emplace_back();
      values.back().Key = key;
      values.back().Text = statement.GetString(0);
    }
    SChartTagValue& value = values[at->second];
    const UINT fileId = static_cast<UINT>(statement.GetInt(2));
    // The item's value is that of its last row in the order of the ids.
    if (fileId >= value.LastFile) {
      value.LastFile = fileId;
      value.Value = statement.GetDouble(1);
    }
    // Rows of one value mostly come by ascending id: grown by half, not bit by bit.
    value.Files.Set(fileId, std::max<UINT>(1024, fileId / 2));
    if (++rows % kRowsPerStopTest == 0 && IsKilled()) return false;
    result = statement.Step(true);
  }
  statement.Finalize();
  if (IsKilled()) return false;
  if (result != 101 && result != 0) {
    Fail(u"the chart's query failed: " + db.GetLastErrorMsg());
    return false;
  }
  transaction.Commit();
  valueIndex.clear();
  std::sort(values.begin(), values.end(),
            [](const SChartTagValue& a, const SChartTagValue& b) { return a.Key < b.Key; });

  SChartItem working;
  bool any = false;
  const auto close = [&] {
    if (working.Name.IsEmpty()) working.Name = u"?";
    working.MakeSortKey(sortMode);
    items.push_back(std::move(working));
    working = SChartItem();
  };
  UINT walked = 0;
  for (SChartTagValue& value : values) {
    if (++walked % kRowsPerStopTest == 0 && IsKilled()) return false;
    CString text = std::move(value.Text);
    if (start > 0 && length > 0) text = text.Mid(start - 1, length);
    if (normalize >= ChartWndLayout::eNormUpper && normalize <= ChartWndLayout::eNormTitle)
      text = Normalize(std::move(text), normalize);
    // Values next to each other in that order that read alike after the
    // substring and the letter case make one item.
    const bool same = any && text.Compare(working.Name.GetString()) == 0;
    if (any && !same) close();
    any = true;
    working.Value = value.Value;
    if (!same) working.Name = std::move(text);
    if (working.Files.GetList())
      working.Files |= value.Files;
    else
      working.Files = std::move(value.Files);
    value.Files.Reset();
  }
  if (any) close();
  SortAndCut(items, sortMode, true);
  return true;
}
