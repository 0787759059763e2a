/*
 * Computes one level of a data-driven category and leaves the result as a small tree under m_Root.
 * Invoke clears what an earlier run left, then Run fills m_Values with text and file pairs inside
 * a transaction, either from the tag query or from worker threads that expand a variable template.
 * BuildTree then works from m_Values alone: ProcessValue turns each text into tokens, and
 * PlaceToken and AddValue turn tokens into nodes that carry file sets. ChildNamed finds or makes
 * the nodes through m_Names, which has to be cleared together with the tree. Both the delegate and
 * its variable workers poll the grouper's cancel flag, and a run that is stopped while collecting
 * or building counts as aborted.
 */
#include "engine/catalog/VXDataGrouperGroupDelegate.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXLI.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/query/RKVarParser.h"
#include "engine/query/RKVarParserContextEngine.h"
#include "sq/RKSQLite.h"
#include "win32/Afx.h"
#include "win32/Crt.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"
#include "win32/SystemInfo.h"

namespace {

using DelegateLevel = VXDataGrouper::SLevel;

constexpr DWORD kDelegateTransactionWait = 5000;
// Rows between two looks at the clock, and the least time between two
// looks further than the grouper's flag.
constexpr size_t kDelegateCheckRows = 200;
constexpr ULONGLONG kDelegateCheckInterval = 1000;
constexpr size_t kDelegateVarCheckFiles = 100;
// A hierarchy deeper than this is taken for damaged data.
constexpr size_t kDelegateMaxPathElements = 50;

// The sort order brings equal values together, so BuildTree can gather their files in one set
// before it places the node. The two markers are replaced by further AND conditions or by nothing.
constexpr const char16_t* kDelegateQueryPlain =
    u"SELECT tdata,oid FROM md_tag_data WHERE tag_oid = ?1 {files} {lang} AND (IFNULL(tdata,'') <> '') "
    u"ORDER BY length(tdata) DESC,tdata";
// The raw text falls back to tdata only where rdata is NULL. A row whose rdata is an empty string
// does not fall back and is dropped by the test on val.
constexpr const char16_t* kDelegateQueryRaw =
    u"SELECT IFNULL(rdata,IFNULL(tdata,'')) AS val,oid FROM md_tag_data WHERE tag_oid = ?1 {files} {lang} AND "
    u"(val <> '') ORDER BY length(val) DESC,val";

// Splits at one separator as the level's lists mean it: a one-character
// separator at that character, a longer one at each whole occurrence; no
// quoting, empty parts dropped.
void DelegateSplitAt(const CString& value, const CString& separator, std::vector<CString>& parts) {
  if (separator.GetLength() == 1)
    VXStringHelper::Tokenize(value, parts, separator[0], 0, false, false);
  else
    VXStringHelper::Tokenize(value, parts, separator, 0, false, false);
}

// Shared by all delegates of the process, hence atomic.
std::atomic<int> delegateRefusedTransactions{0};

// Takes one refusal asked for by a test, if any is left.
bool DelegateTakeRefusal() {
  int left = delegateRefusedTransactions.load();
  // A failed exchange reloads left, so the loop ends either with a decrement this thread made or
  // with nothing left. With a count of 1 and two threads, one returns true and the other sees 0
  // and returns false.
  while (left > 0 && !delegateRefusedTransactions.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}

// The value query's progress handler: a cancelled run breaks off even the
// query's first step, which sorts every value before it gives one row.
int DelegateQueryCancelled(DWORD_PTR grouper) {
  // A nonzero answer makes SQLite interrupt the running statement. Step then returns neither 100
  // nor 101, and CollectTagValues reports failure.
  return reinterpret_cast<const VXDataGrouper*>(grouper)->Canceled() ? 1 : 0;
}
constexpr int kDelegateQuerySteps = 1000;

}  // namespace

void VXDataGrouperGroupDelegate::RefuseTransactionsForTesting(int count) { delegateRefusedTransactions.store(count); }

// Level and scope are copied, so later changes by the caller do not reach a run. The grouper is
// kept as a bare pointer and has to outlive the delegate.
VXDataGrouperGroupDelegate::VXDataGrouperGroupDelegate(VXDataGrouper* grouper, const DelegateLevel& level,
                                                       int levelIndex, const std::vector<UINT>& scope)
    : VXDelegate(CString(u"VXDataGrouperGroupDelegate")),
      m_pGrouper(grouper),
      m_Level(level),
      m_nLevelIndex(levelIndex),
      m_Scope(scope) {
  m_Root.Level() = -1;
  // Patterns are compiled once per run; one that does not compile takes no part.
  for (const auto& pair : m_Level.replace) {
    auto re = std::make_unique<VXRegExp>();
    if (re->SetPattern(pair.first, (m_Level.flags & DelegateLevel::eReplaceCaseSensitive) != 0) !=
        VXRegExp::RePatternSet)
      re.reset();
    // The null entry is pushed as well, because TransformValue uses one index for both m_Replace
    // and the replacement texts in m_Level.replace.
    m_Replace.push_back(std::move(re));
  }
  for (const CString& pattern : m_Level.filter) {
    auto re = std::make_unique<VXRegExp>();
    if (re->SetPattern(pattern, (m_Level.flags & DelegateLevel::eFilterCaseSensitive) != 0) != VXRegExp::RePatternSet)
      re.reset();
    m_Filter.push_back(std::move(re));
  }
  if (m_Level.normalize != DelegateLevel::eNormNone && m_Level.normalize != DelegateLevel::eNormLower &&
      m_Level.normalize != DelegateLevel::eNormUpper) {
    // One flag for each possible char16_t value, so TransformValue can index it with any character
    // without a range check. The table stays empty for the other modes, which do not read it. Only
    // the first character of an entry counts.
    m_WordSeparators.assign(0x10000, false);
    for (const CString& entry : m_Level.normsep)
      if (!entry.IsEmpty()) m_WordSeparators[static_cast<char16_t>(entry[0])] = true;
  }
}

VXDataGrouperGroupDelegate::~VXDataGrouperGroupDelegate() = default;

CTZLLogfile* VXDataGrouperGroupDelegate::Log() const {
  return m_pGrouper && m_pGrouper->Engine() ? m_pGrouper->Engine()->Log() : nullptr;
}

// Without a grouper every node gets id 0.
int VXDataGrouperGroupDelegate::NextID() { return m_pGrouper ? m_pGrouper->NextGroupID() : 0; }

// Returns 1 on success and 0 otherwise. A refused transaction sets both m_bNoTransaction and
// m_bAborted, so a caller can tell a busy database from other failures.
DWORD VXDataGrouperGroupDelegate::Invoke() {
  CTZLogfileMethodTracker tracker(Log(), 10, u"VXDataGrouperGroupDelegate::Invoke", __LINE__, RK_SOURCE_FILE);
  m_bSucceeded = m_bAborted = m_bNoTransaction = false;
  m_Values.clear();
  // The name maps and the last auto group hold bare pointers to nodes of the previous tree, so
  // they are emptied before the tree itself is.
  m_Names.clear();
  m_pLastAutoGroup = nullptr;
  m_Root.ClearChildren();
  m_Root.Files().Clear();
  m_Root.ID() = NextID();
  CRKSQLite* db = m_pGrouper && m_pGrouper->Engine() ? &m_pGrouper->Engine()->DB() : nullptr;
  // The thread's connection goes with the thread, after every statement
  // and the transaction of the run have ended.
  auto release = plat::MakeScopeExit([db] {
    if (db) db->RemoveInstance(GetCurrentThreadId());
  });
  if (!rk::GuardedStep(Log(), __LINE__, [this] { return Run(); })) m_bAborted = true;
  m_bSucceeded = !m_bAborted;
  return m_bSucceeded ? 1 : 0;
}

// The transaction covers only the collecting. The tree is built after its scope has closed, since
// that needs nothing but m_Values and may take long.
bool VXDataGrouperGroupDelegate::Run() {
  if (!m_pGrouper || !m_pGrouper->Engine()) return false;
  CRKEngine5* engine = m_pGrouper->Engine();
  {
    CSQLiteTransaction transaction(&engine->DB(), false, u"VXDataGrouperGroupDelegate::Invoke", __LINE__);
    // A refusal for testing short-circuits the condition, so no transaction is attempted and the
    // run takes the same path as with a locked database.
    if (DelegateTakeRefusal() || !transaction.TryBeginTrans(kDelegateTransactionWait, true)) {
      m_bNoTransaction = true;
      if (CTZLLogfile* log = Log())
        log->AddWarning(u"VXDataGrouper::Execute failed. Could not aquire a transaction.", 1, __LINE__,
                        RK_SOURCE_FILE);
      return false;
    }
    if (!((m_Level.flags & DelegateLevel::eVariable) ? CollectVariableValues() : CollectTagValues())) return false;
    transaction.Commit();
  }
  return BuildTree();
}

// The two bools tell whether a set restricts at all. An empty set with its bool true excludes
// every file, whereas a false bool means the set must not be consulted.
bool VXDataGrouperGroupDelegate::RestrictionSets(bool& byExt, CBitVector& extFiles, bool& byGroup,
                                                 CBitVector& groupFiles) {
  CRKEngine5* engine = m_pGrouper->Engine();
  byExt = !m_Level.fileext.empty();
  byGroup = !m_Level.catpattern.empty();
  if (byExt && engine->Catalog().GetFilesForExt(m_Level.fileext, extFiles) != CRKCatalog::eResultSuccess)
    return false;
  return !byGroup || m_pGrouper->FindFilesForGroupRegExp(m_Level.catpattern, groupFiles, true);
}

bool VXDataGrouperGroupDelegate::CollectVariableValues() {
  CRKEngine5* engine = m_pGrouper->Engine();
  bool byExt = false, byGroup = false;
  CBitVector extFiles, groupFiles;
  if (!RestrictionSets(byExt, extFiles, byGroup, groupFiles)) return false;
  std::vector<UINT> files;
  if (m_Scope.empty()) {
    CBitVector all;
    if (engine->GetFiles(all) != CRKCatalog::eResultSuccess) return false;
    all.Convert(files);
  } else {
    files = m_Scope;
    // A scope may list a file twice. Sorting and dropping repeats has each file expanded once and
    // lets the blocks below cover separate files.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
  }
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&](UINT file) {
                               return (byExt && !extFiles.Test(file)) || (byGroup && !groupFiles.Test(file));
                             }),
              files.end());
  CTZLLogfile* log = Log();
  if (log) log->AddFormat(u"Parsing variables for %lu files.", 10, __LINE__, RK_SOURCE_FILE,
                          static_cast<DWORD>(files.size()));
  // No files is a success with no values, which gives an empty tree, and no threads are started.
  if (files.empty()) return true;
  const ULONGLONG start = GetTickCount64();
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t threads = std::clamp<size_t>(info.dwNumberOfProcessors, 1, 4);
  // The division rounds down and the last worker takes the rest: 10 files on 4 threads give blocks
  // of 2, 2, 2 and 4. With 3 files on 4 threads the block is 0, so the first three workers get
  // nothing and the last gets all 3.
  const size_t block = files.size() / threads;
  std::vector<std::unique_ptr<VXGDelegateVarParser>> workers;
  // Whichever way this leaves, no worker outlives it.
  auto stop = plat::MakeScopeExit([&workers] {
    // The guard is declared after the vector and therefore runs before the workers are destroyed.
    // This matters most when a later worker fails to start while earlier ones are already running.
    for (auto& worker : workers) {
      worker->Stop();
      worker->KillAndWait(INFINITE);
      worker->WaitForThreadEnd(INFINITE);
    }
  });
  for (size_t i = 0; i < threads; ++i) {
    const auto first = files.begin() + static_cast<std::ptrdiff_t>(i * block);
    const auto last = i + 1 == threads ? files.end() : first + static_cast<std::ptrdiff_t>(block);
    auto worker = std::make_unique<VXGDelegateVarParser>(this);
    worker->SetWork(m_Level.variable, std::vector<UINT>(first, last));
    workers.push_back(std::move(worker));
  }
  for (auto& worker : workers)
    if (!worker->BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL)) return false;
  bool ok = true;
  // Every worker is waited for, even after one has failed. Done and Results are plain members
  // without a lock, so they are read only once the worker's thread has ended.
  for (auto& worker : workers) {
    worker->AsynchResult().Wait(INFINITE);
    worker->WaitForThreadEnd(INFINITE);
    if (!worker->Done()) ok = false;
  }
  if (!ok || m_pGrouper->Canceled()) return false;
  // Results are joined in worker order, not in the order the threads finished, so the same files
  // give the same sequence. Equal texts need not be adjacent here; ChildNamed brings them together
  // again later.
  for (auto& worker : workers)
    m_Values.insert(m_Values.end(), worker->Results().begin(), worker->Results().end());
  if (log)
    log->AddFormat(u"Parsing variables done in %lums (%lu threads), producing %lu elements.", 10, __LINE__,
                   RK_SOURCE_FILE, static_cast<DWORD>(GetTickCount64() - start), static_cast<DWORD>(threads),
                   static_cast<DWORD>(m_Values.size()));
  return true;
}

bool VXDataGrouperGroupDelegate::CollectTagValues() {
  CRKEngine5* engine = m_pGrouper->Engine();
  bool byExt = false, byGroup = false;
  CBitVector extFiles, groupFiles;
  if (!RestrictionSets(byExt, extFiles, byGroup, groupFiles)) return false;

  CString sql((m_Level.flags & DelegateLevel::eUseRaw) ? kDelegateQueryRaw : kDelegateQueryPlain);
  CString files;
  if (!m_Scope.empty()) files.Format(u" AND oid IN (%s) ", CRKSQLite::OidListToCSVString(m_Scope).GetString());
  sql.Replace(u"{files}", files);
  // The second parameter exists in the statement only when a language is set, so the binding below
  // depends on the same test.
  sql.Replace(u"{lang}", m_Level.langid.IsEmpty() ? u"" : u" AND lang = ?2 ");

  CRKSQLite::SPHData progress;
  progress.handler = &DelegateQueryCancelled;
  progress.userValue = reinterpret_cast<DWORD_PTR>(m_pGrouper);
  progress.steps = kDelegateQuerySteps;
  // Has to live as long as the statement is stepped; being declared before it, the watch is
  // removed after the statement is gone.
  CRKSQLite::CProgressHandlerWrapper cancelWatch(&engine->DB(), progress);
  CRKSQLite::CStatement statement(&engine->DB());
  if (statement.Prepare(sql) != 0) return false;
  statement.BindInt(1, static_cast<__int64>(m_Level.tag));
  if (!m_Level.langid.IsEmpty()) statement.BindString(2, m_Level.langid);
  const ULONGLONG start = GetTickCount64();
  // The first step is taken outside the loop so that its time can be logged, as the sorting falls
  // into it.
  int result = statement.Step();
  CTZLLogfile* log = Log();
  if (log && log->GetLogLevel() >= 10)
    log->AddFormat(u"   Group-Query: %lums", 10, __LINE__, RK_SOURCE_FILE, static_cast<DWORD>(GetTickCount64() - start));
  ULONGLONG lastCheck = 0;
  size_t rows = 0;
  // SQLite returns 100 for a row and 101 when the rows are finished.
  for (; result == 100; result = statement.Step()) {
    // Rows are counted before the restrictions are applied, so a long stretch of skipped files
    // still reaches the check.
    if (++rows % kDelegateCheckRows == 0 && !KeepGoing(lastCheck)) return false;
    const UINT file = static_cast<UINT>(statement.GetInt(1));
    if (byExt && !extFiles.Test(file)) continue;
    if (byGroup && !groupFiles.Test(file)) continue;
    m_Values.emplace_back(statement.GetString(0), file);
  }
  // A query that breaks off gives no tree: an empty one would read as
  // values that vanished.
  return result == 101;
}

// A lastCheck of 0 makes the first call look at everything. After that, with lastCheck at 5000, a
// call at 6000 returns early and one at 6001 looks again.
bool VXDataGrouperGroupDelegate::KeepGoing(ULONGLONG& lastCheck) {
  if (m_pGrouper && m_pGrouper->Canceled()) return false;
  const ULONGLONG now = GetTickCount64();
  if (lastCheck != 0 && now - lastCheck <= kDelegateCheckInterval) return true;
  lastCheck = now;
  if (WaitForSingleObject(KillEvent(), 0) == WAIT_OBJECT_0) {
    // The event is reset so that a later run does not find the old stop request still set.
    ResetEvent(KillEvent());
    return false;
  }
  if (!m_pGrouper) return true;
  if (!m_pGrouper->Callback(VXDataGrouper::eMsgProgress, 0, 0)) {
    // The refusal is passed on to the grouper, so that whatever else polls its cancel flag stops
    // too.
    m_pGrouper->Cancel();
    return false;
  }
  return !m_pGrouper->Canceled();
}

// Each separator splits the whole value anew, not the parts of the one before. With comma and
// semicolon, "a,b;c" gives "a" and "b;c" from the first, then "a,b" and "c" from the second.
// Without skipWhole, repeats from the first separator that occurs stay, while later separators add
// only parts not yet in the list.
void VXDataGrouperGroupDelegate::SplitAtSeparators(const CString& value, const std::vector<CString>& separators,
                                                   bool skipWhole, std::vector<CString>& parts) {
  parts.clear();
  bool first = true;
  for (const CString& separator : separators) {
    if (separator.IsEmpty() || value.Find(separator) < 0) continue;
    std::vector<CString> split;
    DelegateSplitAt(value, separator, split);
    for (CString& part : split) {
      if (skipWhole) {
        // A hierarchy keeps every part, repeats included.
        if (part != value) parts.push_back(std::move(part));
      } else if (first || std::find(parts.begin(), parts.end(), part) == parts.end()) {
        parts.push_back(std::move(part));
      }
    }
    first = false;
  }
}

// The order of the steps matters: trimming comes before the cut, so positions count from the first
// non-blank character, and replacements see the text already cut. A step may leave an empty token,
// which the callers drop. The value must not be an element of tokens, as that list is cleared
// first.
void VXDataGrouperGroupDelegate::TransformValue(const CString& value, std::vector<CString>& tokens) const {
  tokens.clear();
  const DWORD flags = m_Level.flags;
  if (!(flags & DelegateLevel::eTokenize)) {
    tokens.push_back(value);
  } else if (m_Level.tokensep.size() == 1 && m_Level.tokensep[0].GetLength() == 1) {
    VXStringHelper::Tokenize(value, tokens, m_Level.tokensep[0][0], 0, false, false);
  } else {
    SplitAtSeparators(value, m_Level.tokensep, false, tokens);
    // Tells a value without separators, which stays whole, from one made up only of them: ","
    // splits into nothing and is meant to give no token.
    bool anyFound = false;
    for (const CString& separator : m_Level.tokensep)
      if (!separator.IsEmpty() && value.Find(separator) >= 0) anyFound = true;
    if (!anyFound) tokens.assign(1, value);
  }
  for (CString& token : tokens) {
    if (flags & DelegateLevel::eTrimBlanks) token.Trim();
    switch (m_Level.normalize) {
      case DelegateLevel::eNormNone: break;
      case DelegateLevel::eNormLower: token.MakeLower(); break;
      case DelegateLevel::eNormUpper: token.MakeUpper(); break;
      default: {
        std::u16string words(token.GetString(), static_cast<size_t>(token.GetLength()));
        bool wordStart = true;
        for (char16_t& c : words) {
          // Separators stay as they are and only mark the next character as a word start. With
          // blank and slash as separators, "rock/POP music" becomes "Rock/Pop Music".
          if (m_WordSeparators[c]) {
            wordStart = true;
            continue;
          }
          c = wordStart ? towupper(c) : towlower(c);
          wordStart = false;
        }
        token = CString(words.c_str(), static_cast<int>(words.size()));
        break;
      }
    }
    // The start counts from 1, and a start below 1 leaves the token uncut. Length 0 means up to
    // the end, and a negative length gives an empty token. Start 2 with length 3 turns "abcdef"
    // into "bcd".
    if ((flags & DelegateLevel::eSubString) && m_Level.substrstart > 0) {
      token = m_Level.substrlen == 0 ? token.Mid(m_Level.substrstart - 1)
                                     : token.Mid(m_Level.substrstart - 1, std::max(m_Level.substrlen, 0));
    }
    // The patterns run in list order, each on the result of the one before.
    for (size_t i = 0; i < m_Replace.size(); ++i)
      if (m_Replace[i]) token = m_Replace[i]->Replace(token, m_Level.replace[i].second);
  }
}

void VXDataGrouperGroupDelegate::FilterTokens(std::vector<CString>& tokens) const {
  if (!m_Level.filter.empty()) {
    const bool invert = (m_Level.flags & DelegateLevel::eInvertFilter) != 0;
    std::vector<CString> kept;
    for (const auto& re : m_Filter) {
      if (!re) continue;
      for (const CString& token : tokens)
        if ((re->Match(token) == VXRegExp::ReMatch) != invert) kept.push_back(token);
    }
    tokens.swap(kept);
  }
  // Ranges apply only to int and real levels; for other types the list is ignored.
  if (!m_Level.range.empty() && (m_Level.datatype == DelegateLevel::eInt || m_Level.datatype == DelegateLevel::eReal)) {
    const bool invert = (m_Level.flags & DelegateLevel::eInvertRangeFilter) != 0;
    std::vector<CString> kept;
    for (const CString& token : tokens) {
      bool inside = false;
      if (m_Level.datatype == DelegateLevel::eInt) {
        // Text that does not start with a number reads as 0, so it passes a range that includes 0.
        const __int64 number = _wtoi64(token);
        for (const auto& bounds : m_Level.range)
          if (bounds.first <= static_cast<double>(number) && static_cast<double>(number) <= bounds.second) inside = true;
      } else {
        const double number = VXLI::StringToDouble(token);
        for (const auto& bounds : m_Level.range)
          if (bounds.first <= number && number <= bounds.second) inside = true;
      }
      // Bounds are inclusive and one matching range is enough. With 1 to 5 and 10 to 20, the token
      // 5 is inside and 7 is not; inverted, 7 is kept and 5 is dropped.
      if (inside != invert) kept.push_back(token);
    }
    tokens.swap(kept);
  }
}

void VXDataGrouperGroupDelegate::ProcessValue(const CString& value, std::vector<CString>& tokens) const {
  TransformValue(value, tokens);
  FilterTokens(tokens);
}

// Different tokens can take the same form and so share a node: on an int level "007" and "7" both
// become "7".
CString VXDataGrouperGroupDelegate::DisplayForm(const CString& token) const {
  if (m_Level.datatype == DelegateLevel::eInt) {
    CString text;
    text.Format(u"%I64d", _wtoi64(token));
    return text;
  }
  if (m_Level.datatype == DelegateLevel::eReal) return m_Locale.Number(VXLI::StringToDouble(token));
  return token;
}

void VXDataGrouperGroupDelegate::SplitHierarchy(const CString& value, std::vector<CString>& path) const {
  path.clear();
  bool occurs = false;
  for (const CString& separator : m_Level.hiersep)
    if (!separator.IsEmpty() && value.Find(separator) >= 0) occurs = true;
  if (!occurs) {
    path.push_back(value);
  } else if (m_Level.hiersep.size() == 1) {
    VXStringHelper::Tokenize(value, path, m_Level.hiersep[0][0], 0, false, false);
  } else {
    SplitAtSeparators(value, m_Level.hiersep, true, path);
    // A value made up only of separators would leave no path, so it becomes a single name itself.
    if (path.empty()) path.push_back(value);
  }
}

// Gathers the files of a run of equal tokens and places the node once when the token changes. For
// rock in file 1, rock in file 2 and jazz in file 3, rock is placed with files 1 and 2 when jazz
// arrives, and jazz after the loop.
bool VXDataGrouperGroupDelegate::BuildTree() {
  ULONGLONG lastCheck = 0;
  const bool display = (m_Level.flags & DelegateLevel::eUseRaw) == 0;
  CString pending;
  bool havePending = false;
  CBitVector files;
  std::vector<CString> tokens;
  for (size_t i = 0; i < m_Values.size(); ++i) {
    if ((i + 1) % kDelegateCheckRows == 0 && !KeepGoing(lastCheck)) return false;
    ProcessValue(m_Values[i].m_strText, tokens);
    for (CString& token : tokens) {
      // The one place a number takes its display form: the name of its node.
      if (display) token = DisplayForm(token);
      if (token.IsEmpty()) continue;
      if (havePending && token != pending) {
        PlaceToken(pending, files);
        files.Clear();
      }
      pending = token;
      havePending = true;
      files.Set(m_Values[i].m_nFile, 1024);
    }
  }
  // The loop places a token only when a different one follows, so the last one is still waiting
  // here.
  if (havePending) PlaceToken(pending, files);
  return true;
}

void VXDataGrouperGroupDelegate::BuildTreeForTesting(const std::vector<SValue>& values) {
  m_Values = values;
  m_Names.clear();
  m_pLastAutoGroup = nullptr;
  m_Root.ClearChildren();
  m_Root.ID() = NextID();
  m_bSucceeded = BuildTree();
}

// Names are compared exactly, so "Rock" and "rock" become two nodes. The flags count only when the
// node is made. The map keeps bare pointers, so no node may be removed from the tree during a run.
VXDataGrouperGroup* VXDataGrouperGroupDelegate::ChildNamed(VXDataGrouperGroup& parent, const CString& name,
                                                           UINT flags) {
  auto& byName = m_Names[&parent];
  const std::u16string key(name.GetString(), static_cast<size_t>(name.GetLength()));
  auto found = byName.find(key);
  if (found != byName.end()) return found->second;
  auto* child = static_cast<VXDataGrouperGroup*>(
      parent.AddChild(new VXDataGrouperGroup(NextID(), name, m_nLevelIndex, flags), true));
  byName.emplace(key, child);
  return child;
}

void VXDataGrouperGroupDelegate::PlaceToken(const CString& token, const CBitVector& files) {
  VXDataGrouperGroup* parent = &m_Root;
  if (m_Level.flags & DelegateLevel::eAutoGroup) {
    // The start counts from 1: with start 1 and length 1, "Rock" goes under a group named "R". The
    // group itself gets no files here.
    const CString name = token.Mid(std::max(m_Level.autogroupstart - 1, 0), std::max(m_Level.autogrouplen, 0));
    // Neighbouring tokens often share a group, and remembering the last one saves a lookup.
    if (!m_pLastAutoGroup || m_pLastAutoGroup->Name() != name)
      m_pLastAutoGroup = ChildNamed(m_Root, name, VXDataGrouperGroup::eFlagAutoGroup);
    parent = m_pLastAutoGroup;
  }
  AddValue(*parent, token, files);
}

void VXDataGrouperGroupDelegate::AddValue(VXDataGrouperGroup& parent, const CString& value, const CBitVector& files) {
  if (!(m_Level.flags & DelegateLevel::eProcessHierarchies)) {
    // The sets are merged because one name can be placed several times. If files 1 and 2 both hold
    // "a,b", the tokens arrive as a, b, a, b and each node is visited twice.
    ChildNamed(parent, value, 0)->Files() |= files;
    return;
  }
  std::vector<CString> elements, path, tokens;
  SplitHierarchy(value, elements);
  for (const CString& element : elements) {
    // The token has already been transformed as a whole by ProcessValue; here the same steps run
    // once more on each element, and an element may itself split into several names.
    TransformValue(element, tokens);
    path.insert(path.end(), tokens.begin(), tokens.end());
  }
  // The filters see the elements of the whole path at once. Dropping one closes the gap: Music,
  // Rock, Live without Rock puts Live directly under Music.
  FilterTokens(path);
  // An element that trims to nothing names no category.
  path.erase(std::remove_if(path.begin(), path.end(), [](const CString& e) { return e.IsEmpty(); }), path.end());
  if (path.empty()) return;
  const bool damaged = path.size() > kDelegateMaxPathElements;
  VXDataGrouperGroup* node = &parent;
  for (size_t i = 0; i < path.size() && i < kDelegateMaxPathElements; ++i) node = ChildNamed(*node, path[i], 0);
  if (damaged) {
    if (CTZLLogfile* log = Log())
      log->AddWarning(u"Potentially damaged or misformed element found while data-grouping. More than 50 levels in "
                      u"one (!) element detected. Aborting.",
                      1, __LINE__, RK_SOURCE_FILE);
    // Only this value is given up: the levels made so far stay without its files, and the run goes
    // on with the next token.
    return;
  }
  // Only the deepest node gets the files; the nodes above it merely lead there.
  node->Files() |= files;
}

// ---- the variable worker

VXGDelegateVarParser::VXGDelegateVarParser(VXDataGrouperGroupDelegate* owner)
    : VXDelegate(CString(u"VXGDelegateVarParser")), m_pOwner(owner) {}

VXGDelegateVarParser::~VXGDelegateVarParser() = default;

// Has to be called before BeginInvoke, since the worker's thread reads both members without a
// lock.
void VXGDelegateVarParser::SetWork(const CString& text, std::vector<UINT> files) {
  m_strTemplate = text;
  m_Files = std::move(files);
}

// Unlike the delegate's check, this one does not call the progress callback; it looks at the
// engine's shutdown instead.
bool VXGDelegateVarParser::KeepGoing(ULONGLONG& lastCheck) {
  VXDataGrouper* grouper = m_pOwner ? m_pOwner->m_pGrouper : nullptr;
  if (m_bStop.load() || (grouper && grouper->Canceled())) return false;
  const ULONGLONG now = GetTickCount64();
  if (lastCheck != 0 && now - lastCheck <= kDelegateCheckInterval) return true;
  lastCheck = now;
  if (WaitForSingleObject(KillEvent(), 0) == WAIT_OBJECT_0) {
    ResetEvent(KillEvent());
    return false;
  }
  if (grouper && grouper->Engine() && grouper->Engine()->ShuttingDown()) return false;
  return !grouper || !grouper->Canceled();
}

DWORD VXGDelegateVarParser::Invoke() {
  CTZLLogfile* log = m_pOwner ? m_pOwner->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXGDelegateVarParser::Invoke", __LINE__, RK_SOURCE_FILE);
  m_Results.clear();
  m_bStop.store(false);
  m_bDone = false;
  VXDataGrouper* grouper = m_pOwner ? m_pOwner->m_pGrouper : nullptr;
  CRKEngine5* engine = grouper ? grouper->Engine() : nullptr;
  if (!engine) return 0;
  // The connection belongs to this thread. Parser and context live inside the step below, so they
  // are gone before it is removed.
  auto release = plat::MakeScopeExit([engine] { engine->DB().RemoveInstance(GetCurrentThreadId()); });
  const bool done = rk::GuardedStep(log, __LINE__, [&] {
    CRKVarParser parser(engine);
    CRKVarParserContextEngine context(&parser);
    context.Create();
    ULONGLONG lastCheck = 0;
    for (size_t i = 0; i < m_Files.size(); ++i) {
      if ((i + 1) % kDelegateVarCheckFiles == 0 && !KeepGoing(lastCheck)) return false;
      context.SetFile(m_Files[i], false);
      CString out;
      // A file whose template does not parse is left out without failing the run.
      if (parser.Parse(m_strTemplate, out, true, false, false)) m_Results.emplace_back(out, m_Files[i]);
    }
    return true;
  });
  // After a stop m_Results holds only part of the files; the owner sees the false here and
  // discards the whole collection.
  m_bDone = done;
  return done ? 1 : 0;
}
