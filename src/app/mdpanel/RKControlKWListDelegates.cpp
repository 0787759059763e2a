// The workers of the Top and Suggestions keyword lists (see
// RKControlKWListDelegates.h).
#include "src/app/mdpanel/RKControlKWListDelegates.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/TZLLogfile.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/RKSQLite.h"
#include "ui/WinUser.h"

namespace {

// Below normal: the lists must not slow the window that waits for them.
constexpr int kKWListDelegatePriority = -1;
constexpr const char16_t* kKWListDelegateSource = u"RKControlKWList";

// Suggestion scores: a keyword first met scores this, less for the
// neighbourhood and the current keywords' categories; each further file
// that carries it takes one off. Lower is stronger.
constexpr int kSuggFirstScore = 1000, kSuggInCategoryAndNear = 300, kSuggInCategory = 200, kSuggNear = 250;
constexpr int kSuggRecentSpan = 9, kSuggRecentStep = 100;

}  // namespace

// ---- the shared worker

CRKControlKWListDelegate::CRKControlKWListDelegate(LPCWSTR name, CRKEngine5* engine, HWND window, UINT message,
                                                   const CString& language)
    : VXDelegate(name), m_engine(engine), m_language(language), m_window(window), m_message(message) {}

CRKControlKWListDelegate::~CRKControlKWListDelegate() { Stop(); }

// The signals come before the waits: they are what ends a run early, and without them the caller
// would block for the whole run. Once this returns, no worker thread uses the members any more, so
// they can be changed without a lock.
void CRKControlKWListDelegate::Stop() {
  m_cancel = true;
  m_stopEvent.SetEvent();
  KillAndWait(INFINITE);
  WaitForThreadEnd(INFINITE);
}

ULONG CRKControlKWListDelegate::StartRun() {
  // The old run must have ended before the flag and the event are reset, or it would miss its stop
  // and carry on beside the new one.
  Stop();
  try {
    m_cancel = false;
    m_stopEvent.ResetEvent();
    // The number goes up even if the start then fails, so no number is used for two runs. The
    // caller gets 0 for a failure, which the list keeps as "no run awaited".
    const ULONG run = ++m_run;
    if (BeginInvoke(kKWListDelegatePriority, false)) return run;
    if (m_engine) m_engine->LogFile()->AddError(u"A keyword list worker could not be started", __LINE__,
                                                kKWListDelegateSource);
  } catch (...) {
    if (m_engine) m_engine->LogFile()->AddCurrentException(__LINE__, kKWListDelegateSource);
  }
  return 0;
}

// Returns a copy made under the lock, so the caller can keep it while a later run replaces
// m_result.
CRKControlKWListDelegate::CItems CRKControlKWListDelegate::Result() {
  VXCriticalSectionLock lock(&m_lock);
  return m_result;
}

// Runs on the worker thread. With no engine or a closed database the result is an empty list,
// which is published like any other so that the waiting list gets its answer. After an exception,
// whatever Run had put into items by then is published, unless the run was stopped.
DWORD CRKControlKWListDelegate::Invoke() {
  CItems items;
  if (m_engine && m_engine->DB().IsOpen()) {
    try {
      CRKSQLite::SPHData progress;
      progress.handler = &CRKControlKWListDelegate::ProgressHandler;
      progress.userValue = reinterpret_cast<DWORD_PTR>(this);
      progress.steps = kProgressSteps;
      CRKSQLite::CProgressHandlerWrapper handler(&m_engine->DB(), progress);
      Run(items);
    } catch (...) {
      m_engine->LogFile()->AddCurrentException(__LINE__, kKWListDelegateSource);
    }
    // The connection of this thread goes with the run.
    m_engine->DB().RemoveInstance(::GetCurrentThreadId());
  }
  // A stopped run leaves the previous result in place.
  if (!Stopped()) {
    VXCriticalSectionLock lock(&m_lock);
    m_result = std::move(items);
  }
  return 0;
}

void CRKControlKWListDelegate::EndInvoke() {
  // A stop arriving after this test cannot hold the message back; the run number it carries lets
  // the list ignore it.
  const bool stopped = Stopped();
  VXDelegate::EndInvoke();
  // A stopped run tells nothing: its stopper has moved on.
  if (m_window && !stopped) ::PostMessageW(m_window, m_message, 0, static_cast<LPARAM>(m_run.load()));
}

// As with SQLite's own progress handler, a nonzero return interrupts the query under way. This is
// how a stop gets through while the thread is inside a long statement.
int CRKControlKWListDelegate::ProgressHandler(DWORD_PTR self) {
  return reinterpret_cast<CRKControlKWListDelegate*>(self)->Stopped() ? 1 : 0;
}

// ---- the most used keywords

void CRKControlKWListTopNDelegate::Run(CItems& items) {
  VXMetabase& store = m_engine->Metabase();
  const UINT tag = store.GetTagOid(mbslot::kSubject);
  VXMetabase::CTagValues values(&store);
  // Every language: keywords stored without one count as well; those of
  // another language are left out below.
  if (!tag || !store.GetTopNValues(tag, values, nullptr, kMaxValues, &m_stopEvent)) return;
  std::vector<VXMetabase::STagValue> list;
  values.GetValue(tag, list);
  ULONGLONG most = 0;
  // The maximum is taken over all languages, before the filter below. If a keyword of another
  // language is used 200 times and the best of this language 50 times, the latter shows 25
  // percent, not 100.
  for (const VXMetabase::STagValue& value : list) most = std::max(most, value.number);
  for (const VXMetabase::STagValue& value : list) {
    if (Stopped()) return;
    const CString language = value.value.LangID();
    if (value.value.Value().IsEmpty() || (!language.IsEmpty() && language != m_language)) continue;
    // The 1 guards against dividing by zero when no value has a count. Adding 0.5 before
    // truncating rounds to the nearest whole percent: 2 of 3 is 66.67 and becomes 67.
    const double percent = static_cast<double>(value.number) * 100.0 / static_cast<double>(std::max<ULONGLONG>(1, most));
    items.emplace_back(VXLangString(m_language, value.value.Value()), static_cast<int>(std::trunc(percent + 0.5)), 0);
  }
  std::sort(items.begin(), items.end());
}

// ---- the suggested keywords

ULONG CRKControlKWListSuggDelegate::Start(SInput input) {
  // The worker reads m_input without a lock, so the run must be over before the input is replaced.
  // The Stop inside StartRun then finds nothing left to end.
  Stop();
  m_input = std::move(input);
  return StartRun();
}

void CRKControlKWListSuggDelegate::Run(CItems& items) {
  const UINT focused = m_input.nFocusedFile;
  // Without a focused file the run ends normally with no items, so the list is still notified and
  // can leave its processing state.
  if (!focused) return;
  CRKCatFile5 file;
  if (m_engine->GetFile(focused, &file) != rk::kEngineSuccess) return;

  // Related: the files of its folder dated within the hour, its versions,
  // buddies and the files of its stack.
  CBitVector related;
  std::vector<UINT> folderFiles;
  if (m_engine->GetFolderFiles(file.Properties().FolderId, folderFiles, false) == rk::kEngineSuccess) {
    const COleDateTime focusDate = file.GetEffectiveDate();
    CRKCatFile5::SLocalTimeMemo memo;
    // Records are fetched in slices so that a stop is noticed between them and not only after a
    // large folder has been read.
    for (size_t start = 0; start < folderFiles.size() && !Stopped(); start += kFilesPerStopTest) {
      const std::vector<UINT> slice(folderFiles.begin() + static_cast<std::ptrdiff_t>(start),
                                    folderFiles.begin() +
                                        static_cast<std::ptrdiff_t>(std::min(folderFiles.size(), start + kFilesPerStopTest)));
      std::vector<CRKCatFile5> records;
      m_engine->GetFileRecords(slice, records);
      for (const CRKCatFile5& record : records) {
        // Dates count in days, and their difference is seldom a whole number of seconds. Half a
        // second is added away from zero before truncating to minutes, so two minutes stored as
        // 119.9999 seconds count as 2, while 119.4 seconds count as 1.
        double seconds = (record.GetEffectiveDate(memo).m_dt - focusDate.m_dt) * 86400.0;
        seconds += seconds < 0 ? -0.5 : 0.5;
        const auto minutes = static_cast<LONGLONG>(std::trunc(seconds / 60.0));
        if (std::llabs(minutes) <= kRelatedMinutes) related.Set(record.Oid());
      }
    }
  }
  if (Stopped()) return;
  CRKRelationManager& relations = m_engine->RelationManager();
  for (const ERelationType type : {eRelationVersion, eRelationBuddy}) {
    std::vector<SRelationLink> links;
    if (relations.GetRelationInfo(focused, links, false, type))
      for (const SRelationLink& link : links)
        if (link.Oid) related.Set(link.Oid);
  }
  UINT stack = 0;
  CBitVector stacked;
  if (relations.StackGetStack(focused, eRelationStack, stack) && stack && relations.StackGetElements(stack, stacked))
    related |= stacked;

  // The files of the categories the current keywords stand for.
  CBitVector categorised;
  for (const CString& keyword : m_input.current) {
    if (Stopped()) return;
    std::vector<UINT> groups;
    // A keyword whose categories cannot be read is passed over; the others still count.
    if (m_engine->GetKeywordGroups(keyword, groups) != rk::kEngineSuccess) continue;
    for (const UINT group : groups) {
      CBitVector files;
      if (m_engine->GetGroupFiles(group, files) == rk::kEngineSuccess) categorised |= files;
    }
  }
  if (Stopped()) return;
  CBitVector candidates = related;
  candidates |= m_input.neighbours;
  candidates |= categorised;
  // The focused file can come in through its own folder, the neighbours or a category. It must not
  // add its own keywords to the suggestions.
  candidates.Clear(focused);

  // Recent keywords rank by their place in the history (0 the newest).
  std::map<CString, int> ranks;
  int highest = 0;
  for (const VXThesaurus::SHistoryItem& item : m_input.recent) {
    const CString language = item.Keyword.LangID();
    if (!language.IsEmpty() && language != m_language) continue;
    // Only items that pass the language test count here, so keywords of another language do not
    // shift the scores of the rest.
    highest = std::max(highest, item.Order);
    ranks[item.Keyword.Value()] = item.Order;
  }

  std::vector<UINT> ids;
  candidates.Convert(ids);
  const UINT tag = m_engine->Metabase().GetTagOid(mbslot::kSubject);
  const std::vector<UINT> tags = {tag};
  std::map<CString, int> scores;
  for (size_t start = 0; start < ids.size() && !Stopped(); start += kFilesPerStopTest) {
    const std::vector<UINT> slice(ids.begin() + static_cast<std::ptrdiff_t>(start),
                                  ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), start + kFilesPerStopTest)));
    std::map<UINT, VXMetabase::CTagValues> values;
    if (!m_engine->Metabase().GetFileValues(slice, values, m_language.IsEmpty() ? nullptr : m_language.GetString(),
                                            &tags))
      continue;
    for (const auto& [id, fileValues] : values) {
      std::vector<VXMetabase::STagValue> list;
      fileValues.GetValue(tag, list);
      for (const VXMetabase::STagValue& value : list) {
        const CString text = value.value.Value();
        if (text.IsEmpty()) continue;
        const auto seen = scores.find(text);
        if (seen != scores.end()) {
          // Later files only take one off; the starting score comes from the first file met, even
          // if a later one is nearer. A keyword starting at 700 and found in two more files ends
          // at 698. Zero is the floor.
          seen->second = std::max(0, seen->second - 1);
          continue;
        }
        const auto rank = ranks.find(text);
        // A keyword from the history is scored by its distance from the highest Order. With a
        // highest of 20, Order 20 gives (20 - 20 + 9) * 100 = 900, Order 15 gives 400, and Order
        // 11 or below gives 0.
        int score = rank == ranks.end() ? kSuggFirstScore
                                        : std::max(0, (rank->second - highest + kSuggRecentSpan) * kSuggRecentStep);
        const bool near = m_input.neighbours.Test(id);
        // The deductions are alternatives and do not add up. A keyword not in the history starts
        // at 700 when its file is both near and in a category, 800 for the category alone, 750 for
        // nearness alone, and 1000 when the file is merely related.
        if (categorised.Test(id))
          score -= near ? kSuggInCategoryAndNear : kSuggInCategory;
        else if (near)
          score -= kSuggNear;
        scores.emplace(text, std::max(0, score));
      }
    }
  }
  if (Stopped()) return;
  for (const auto& [text, score] : scores) {
    // Keywords the chosen files already carry are scored like the others and dropped only here.
    if (std::find(m_input.current.begin(), m_input.current.end(), text) != m_input.current.end()) continue;
    items.emplace_back(VXLangString(m_language, text), 0, score);
  }
  std::sort(items.begin(), items.end());
  // The cut must follow the sort: the map delivers its entries by text, so cutting earlier would
  // keep the alphabetically first keywords whatever their score.
  if (items.size() > kMaxItems) items.resize(kMaxItems);
}
