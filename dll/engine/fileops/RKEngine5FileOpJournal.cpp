// The journal of the disk steps of file copies and moves, kept in the
// catalogue's own database so that a crash between a step on disk and the
// commit of its catalogue part cannot split the two: the steps are committed
// before they are made, and the next opening settles those left open.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/fileops/RKEngine5FileOpSteps.h"
#include "sq/RKSQLite.h"
#include "win32/FileApi.h"

namespace {

constexpr const char16_t* kFileOpJournalSource = u"RKEngine5FileOpJournal";
constexpr const char16_t* kFileOpJournalTable = u"fileopjournal";
// Between the fields of a step and after each step: characters no Windows
// path holds.
constexpr char16_t kFileOpJournalField = u'\x1';
constexpr char16_t kFileOpJournalEnd = u'\x2';
// Before a name: the path is in the folder of the step before's path of
// the same side (most steps leave one folder for another).
constexpr char16_t kFileOpJournalSameFolder = u'\x3';

// The length of the path's folder, with its backslash.
int FileOpJournalFolderLength(const CString& path) { return path.ReverseFind(u'\\') + 1; }

thread_local rk::FileOpJournal* t_fileOpJournal = nullptr;
std::atomic<int> g_fileOpJournalsOpen{0};

struct SFileOpJournalStep {
  int kind = 0;
  bool free = false;
  CString source;
  CString target;
};

std::vector<SFileOpJournalStep> FileOpJournalSteps(const CString& text) {
  std::vector<SFileOpJournalStep> steps;
  const std::u16string_view all(text.GetString(), static_cast<size_t>(text.GetLength()));
  size_t at = 0;
  while (at < all.size()) {
    const size_t end = all.find(kFileOpJournalEnd, at);
    if (end == std::u16string_view::npos) break;
    const std::u16string_view step = all.substr(at, end - at);
    at = end + 1;
    const size_t field = step.find(kFileOpJournalField);
    if (step.size() < 2 || field == std::u16string_view::npos || field < 2) continue;
    SFileOpJournalStep parsed;
    parsed.kind = step[0] - u'0';
    parsed.free = step[1] == u'1';
    auto path = [&](std::u16string_view text, const CString* before) {
      if (!text.empty() && text[0] == kFileOpJournalSameFolder && before)
        return before->Left(FileOpJournalFolderLength(*before)) + CString(std::u16string(text.substr(1)).c_str());
      return CString(std::u16string(text).c_str());
    };
    const SFileOpJournalStep* last = steps.empty() ? nullptr : &steps.back();
    parsed.source = path(step.substr(2, field - 2), last ? &last->source : nullptr);
    parsed.target = path(step.substr(field + 1), last ? &last->target : nullptr);
    steps.push_back(std::move(parsed));
  }
  return steps;
}

bool FileOpJournalExists(const CString& path) { return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// One step left open, settled by what the catalogue holds: the catalogue
// recorded it when its target has a record and its source none. A move the
// catalogue lacks goes back (a copy to another volume goes, its source being
// whole); one it has keeps its target, and a source that waited for the
// commit goes. A copy of a catalogued file that the catalogue lacks goes.
// A target that was taken before the step is never removed.
bool FileOpJournalSettle(CRKEngine5& engine, const SFileOpJournalStep& step) {
  const bool sourceKnown = engine.GetFile(step.source, 0) != 0;
  const bool targetKnown = engine.GetFile(step.target, 0) != 0;
  const bool sourceThere = FileOpJournalExists(step.source);
  const bool targetThere = FileOpJournalExists(step.target);
  if (step.kind == rk::FileOpJournal::eCopy) {
    if (!step.free || !sourceKnown || targetKnown || !targetThere) return false;
    ::SetFileAttributesW(step.target, FILE_ATTRIBUTE_NORMAL);
    return ::DeleteFileW(step.target) != FALSE;
  }
  if (sourceKnown && !sourceThere && targetThere) return ::MoveFileExW(step.target, step.source, MOVEFILE_COPY_ALLOWED);
  if (!step.free || !sourceThere || !targetThere) return false;
  if (sourceKnown && !targetKnown) {
    ::SetFileAttributesW(step.target, FILE_ATTRIBUTE_NORMAL);
    return ::DeleteFileW(step.target) != FALSE;
  }
  if (!sourceKnown && targetKnown) {
    ::SetFileAttributesW(step.source, FILE_ATTRIBUTE_NORMAL);
    return ::DeleteFileW(step.source) != FALSE;
  }
  return false;
}

}  // namespace

rk::FileOpJournal::FileOpJournal(CRKEngine5& engine, CSQLiteTransaction& transaction, CRKCatalogSlice& slice,
                                 FileOpVolumeMoves& moves)
    : m_engine(engine),
      m_transaction(transaction),
      m_slice(slice),
      m_moves(moves),
      m_outer(std::exchange(t_fileOpJournal, this)) {
  g_fileOpJournalsOpen.fetch_add(1, std::memory_order_acq_rel);
}

rk::FileOpJournal::~FileOpJournal() {
  t_fileOpJournal = m_outer;
  g_fileOpJournalsOpen.fetch_sub(1, std::memory_order_acq_rel);
}

rk::FileOpJournal* rk::FileOpJournal::Current() { return t_fileOpJournal; }

bool rk::FileOpJournal::AnyOpen() { return g_fileOpJournalsOpen.load(std::memory_order_acquire) > 0; }

std::u16string rk::FileOpJournal::Key(const CString& source, const CString& target, bool free) {
  std::u16string key;
  key.reserve(static_cast<size_t>(source.GetLength() + target.GetLength()) + 2);
  key += free ? u'1' : u'0';
  key.append(source.GetString(), static_cast<size_t>(source.GetLength()));
  key += kFileOpJournalField;
  key.append(target.GetString(), static_cast<size_t>(target.GetLength()));
  return key;
}

void rk::FileOpJournal::Plan(EKind kind, const CString& source, const CString& target, bool free) {
  // A path in the folder of the one before on its side is written by its name.
  auto add = [&](const CString& path, CString& last) {
    const int folder = FileOpJournalFolderLength(path);
    if (folder > 0 && folder == FileOpJournalFolderLength(last) &&
        std::char_traits<char16_t>::compare(path.GetString(), last.GetString(), static_cast<size_t>(folder)) == 0) {
      m_planned += kFileOpJournalSameFolder;
      m_planned += path.Mid(folder);
    } else {
      m_planned += path;
    }
    last = path;
  };
  // A row's first step names its paths whole.
  if (m_planned.IsEmpty()) {
    m_planned.Preallocate(4096);
    m_lastSource.Empty();
    m_lastTarget.Empty();
  }
  m_planned += static_cast<char16_t>(u'0' + kind);
  m_planned += free ? u'1' : u'0';
  add(source, m_lastSource);
  m_planned += kFileOpJournalField;
  add(target, m_lastTarget);
  m_planned += kFileOpJournalEnd;
  m_plannedKeys.push_back(Key(source, target, free));
}

bool rk::FileOpJournal::Recorded(const CString& source, const CString& target, bool free) const {
  return m_recorded.count(Key(source, target, free)) != 0;
}

bool rk::FileOpJournal::Commit(bool closing) {
  if (m_failed) return false;
  if (m_planned.IsEmpty() && (!closing || m_rows.empty())) return true;
  if (beforeCommit) beforeCommit();
  CRKSQLite& db = m_engine.DB();
  bool ok = m_tableReady || db.Execute(
                                u"CREATE TABLE IF NOT EXISTS fileopjournal "
                                u"(seq INTEGER PRIMARY KEY, steps TEXT NOT NULL)") == 0;
  m_tableReady = ok;
  // The sources the commit before left to remove are gone by now.
  if (ok) ok = DeleteRows(m_closedRows);
  if (ok && closing) ok = Close();
  __int64 row = 0;
  if (ok && !m_planned.IsEmpty()) {
    CRKSQLite::CStatement insert(&db);
    ok = insert.Prepare(u"INSERT INTO fileopjournal (steps) VALUES (?)") == 0 &&
         insert.BindString(1, m_planned.GetString()) == 0 && insert.Step() == 101;
    if (ok) row = db.GetLastInsertedRowID();
  }
  if (ok) ok = m_slice.Write() == rk::kEngineSuccess;
  if (ok) {
    ok = FileOpCommitWithMoves(m_transaction, m_moves);
  } else {
    m_transaction.Rollback();
    m_moves.RemoveCopies();
  }
  if (!ok) {
    m_failed = true;
    m_engine.Log()->AddError(rk::kEngineFailed,
                             u"The file operation's catalogue could not be committed; its files go back.", __LINE__,
                             kFileOpJournalSource);
    return false;
  }
  m_moves.Committed();
  if (row != 0) m_rows.push_back(row);
  for (std::u16string& key : m_plannedKeys) m_recorded.insert(std::move(key));
  m_planned.Empty();
  m_plannedKeys.clear();
  if (!m_transaction.BeginTrans()) {
    m_failed = true;
    m_engine.Log()->AddError(rk::kEngineFailed, u"The file operation's next transaction could not begin.", __LINE__,
                             kFileOpJournalSource);
    return false;
  }
  if (afterBegin) afterBegin();
  return true;
}

bool rk::FileOpJournal::Record(EKind kind, const CString& source, const CString& target, bool free) {
  if (m_failed) return false;
  if (Recorded(source, target, free)) return true;
  Plan(kind, source, target, free);
  return Commit(false);
}

bool rk::FileOpJournal::DeleteRows(std::vector<__int64>& rows) {
  if (rows.empty()) return true;
  CRKSQLite& db = m_engine.DB();
  CRKSQLite::CStatement remove(&db);
  if (remove.Prepare(u"DELETE FROM fileopjournal WHERE seq = ?") != 0) return false;
  for (__int64 row : rows) {
    if (remove.BindInt(1, row) != 0 || remove.Step() != 101) return false;
    remove.Reset();
  }
  rows.clear();
  return true;
}

bool rk::FileOpJournal::Close() {
  if (m_rows.empty()) return true;
  // A source on another volume goes only after this commit: its step's row
  // stays, so that a crash meanwhile finds the record at the target and the
  // source still there, and removes the source.
  if (m_moves.AnyLeaving()) {
    m_closedRows.insert(m_closedRows.end(), m_rows.begin(), m_rows.end());
    m_rows.clear();
  } else if (!DeleteRows(m_rows)) {
    return false;
  }
  m_recorded.clear();
  return true;
}

void rk::FileOpJournal::Finish() {
  if (m_closedRows.empty() || m_failed) return;
  // A failure keeps the rows: the next opening finds their steps settled.
  if (!m_transaction.BeginTrans()) return;
  if (DeleteRows(m_closedRows) && m_transaction.Commit()) {
    FileOpVolumeStepReached(EFileOpVolumeStep::eJournalEmptied);
    return;
  }
  m_transaction.Rollback();
}

int rk::FileOpRecoverJournal(CRKEngine5& engine) {
  CRKSQLite& db = engine.DB();
  if (engine.IsReadOnly() || !db.TableExists(kFileOpJournalTable)) return 0;
  std::vector<SFileOpJournalStep> steps;
  {
    CRKSQLite::CStatement select(&db);
    if (select.Prepare(u"SELECT steps FROM fileopjournal ORDER BY seq") != 0) return 0;
    while (select.Step() == 100) {
      std::vector<SFileOpJournalStep> row = FileOpJournalSteps(select.GetString(0));
      steps.insert(steps.end(), std::make_move_iterator(row.begin()), std::make_move_iterator(row.end()));
    }
  }
  if (steps.empty()) return 0;
  // The last step first, as the operation would have taken them back.
  int settled = 0;
  for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    if (FileOpJournalSettle(engine, *step)) ++settled;
  CSQLiteTransaction transaction(&db, false, u"rk::FileOpRecoverJournal", __LINE__);
  if (transaction.BeginTrans()) {
    db.Execute(u"DELETE FROM fileopjournal");
    transaction.Commit();
  }
  engine.Log()->AddFormat(u"File operations left unfinished: %d of %d steps settled on disk.", 2, __LINE__,
                          kFileOpJournalSource, settled, static_cast<int>(steps.size()));
  return settled;
}
