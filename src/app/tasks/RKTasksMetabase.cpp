// CRKTaskMetabaseRating and CRKTaskMetabaseLabel (RKTasksMetabase.h):
// ratings and colour labels of files and their versions, with undo.
#include "src/app/tasks/RKTasksMetabase.h"

#include <map>
#include <utility>

#include "base/BitVector.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTaskVersions.h"
#include "win32/WinError.h"

namespace {

// The undo records still to be written before the next one throws, as a
// failing read would; -1: none throws.
int g_undoRecordsBeforeFailure = -1;

void TaskMetabaseUndoRecorded() {
  if (g_undoRecordsBeforeFailure < 0) return;
  if (g_undoRecordsBeforeFailure-- == 0) {
    g_undoRecordsBeforeFailure = -1;
    throw CRKException(10001, ERROR_NOT_ENOUGH_MEMORY, RK_SOURCE_FILE, __LINE__, false);
  }
}

// The relation-definition bits along which ratings and labels follow a
// file to its versions.
constexpr UINT kTaskRatingVersionMask = 0x4000;
constexpr UINT kTaskLabelVersionMask = 0x8000;
// The fixed estimate the manager's statistics count for either task.
constexpr DWORD kTaskMetabaseMemory = 1024;
constexpr DWORD kTaskMetabaseNoTransaction = 17201;

// The frame of every operation and undo: the method tracker and the
// catch-all, the busy state of an interactive task and one transaction on
// the engine's database, committed when the work succeeded and rolled back
// otherwise. A transaction that cannot begin changes nothing and answers
// false, so that nothing that did not happen is ever undone.
template <typename Body>
bool TaskMetabaseFrame(CTZLLogfile* log, CRKEngine5* engine, bool interactive, const char16_t* method,
                       const char16_t* signature, int line, Body&& body) {
  return RKTaskRun(log, method, RK_SOURCE_FILE, line, false, [&] {
    if (!engine) return false;
    const CRKBusyScope busy(interactive, interactive, false);
    CRKTaskTransaction transaction(engine, false, signature, line);
    if (!transaction.Begin()) {
      if (log) log->AddError(kTaskMetabaseNoTransaction, u"The transaction did not begin", line, RK_SOURCE_FILE);
      return false;
    }
    if (body() && transaction.Commit()) return true;
    transaction.Rollback();
    return false;
  });
}

// The affected files of an operation: the given ones and, with option 71,
// the versions along the mask (a chain that cannot be read adds nothing).
CBitVector TaskMetabaseAffected(CRKEngine5& engine, const std::vector<UINT>& fileIds, UINT mask) {
  CBitVector affected(fileIds);
  if (RKTaskPropagatesToVersions(&engine)) {
    CBitVector chain;
    if (engine.RelationManager().GetVersionsChain(fileIds, chain, mask, false, nullptr)) affected |= chain;
  }
  return affected;
}

// The file's versions along the mask, without the file, when option 71 is
// on; empty otherwise.
std::vector<UINT> TaskMetabaseVersionsOf(CRKEngine5& engine, UINT fileId, UINT mask) {
  std::vector<UINT> chain;
  if (RKTaskPropagatesToVersions(&engine)) engine.RelationManager().GetVersionsChain(fileId, chain, mask, false, nullptr);
  return chain;
}

std::vector<UINT> TaskMetabaseIds(const CBitVector& set) {
  std::vector<UINT> ids;
  set.Convert(ids);
  return ids;
}

// Whether the file waits for its metadata to be written back: the state a
// change of rating or label sets and its undo takes off again. Only that
// state counts, so that a file waiting for core work alone gets back
// exactly what it had.
bool TaskMetabaseWritePending(CRKEngine5& engine, UINT fileId) {
  CRKCatFile5 record;
  return engine.GetFile(fileId, &record) == rk::kEngineSuccess && record.GetPendingMetadata();
}

// The records' files grouped by their previous value, in the order the
// values first appear, so that an undo of many files writes each value once.
template <typename Rec, typename Value>
std::vector<std::pair<Value, std::vector<UINT>>> TaskMetabaseByValue(const std::vector<Rec>& records,
                                                                    Value Rec::*value) {
  std::vector<std::pair<Value, std::vector<UINT>>> groups;
  std::map<Value, size_t> index;
  for (const Rec& record : records) {
    const auto [it, added] = index.emplace(record.*value, groups.size());
    if (added) groups.emplace_back(record.*value, std::vector<UINT>());
    groups[it->second].second.push_back(record.fileId);
  }
  return groups;
}

// What Undo does after the values are back: the files that were not
// pending write-back before lose that state and their write-back marks.
template <typename Rec>
void TaskMetabaseResetPending(CRKEngine5& engine, const std::vector<Rec>& records) {
  std::vector<UINT> reset;
  for (const Rec& record : records)
    if (!record.pending) reset.push_back(record.fileId);
  if (reset.empty()) return;
  engine.ResetFilePending(reset, true);
  engine.Metabase().ResetFileFlags(reset, false);
}

}  // namespace

// ---- ratings

CRKTaskMetabaseRating::CRKTaskMetabaseRating(bool bInteractive)
    : CRKTaskBase(rktask::kIdRating, u"VXR_TASKMAN_MB_RATING", bInteractive) {
  m_bCanUndo = false;
  m_bCanRedo = false;
}

CRKTaskMetabaseRating::~CRKTaskMetabaseRating() = default;

DWORD CRKTaskMetabaseRating::GetMemorySize() const { return kTaskMetabaseMemory; }

bool CRKTaskMetabaseRating::SaveUndoInfo(const CBitVector& files) { return SaveUndoInfo(TaskMetabaseIds(files)); }

bool CRKTaskMetabaseRating::SaveUndoInfo(const std::vector<UINT>& fileIds) {
  std::map<UINT, double> ratings;
  bool read = false;
  return SaveUndoInfo(fileIds, ratings, read);
}

bool CRKTaskMetabaseRating::SaveUndoInfo(const std::vector<UINT>& fileIds, std::map<UINT, double>& ratings,
                                         bool& read) {
  read = false;
  return RKTaskRun(Log(), u"CRKTaskMetabaseRating::SaveUndoInfo", RK_SOURCE_FILE, __LINE__, false, [&] {
    VXMetabase& metabase = m_pEngine->Metabase();
    // One read for all files; a file the store has no rating for had 0.
    read = metabase.GetFileRatings(fileIds, ratings);
    m_undo.reserve(m_undo.size() + fileIds.size());
    for (UINT id : fileIds) {
      SRatingUndoRec record;
      record.fileId = id;
      if (read) {
        if (const auto it = ratings.find(id); it != ratings.end()) record.rating = it->second;
      } else if (!metabase.GetRating(id, record.rating)) {
        record.rating = 0;
      }
      record.pending = TaskMetabaseWritePending(*m_pEngine, id);
      m_undo.push_back(record);
      TaskMetabaseUndoRecorded();
    }
    return true;
  });
}

void RKTaskMetabaseFailUndoRecordForTesting(int nRecordsFirst) { g_undoRecordsBeforeFailure = nRecordsFirst; }

bool CRKTaskMetabaseRating::SetRating(const std::vector<UINT>& fileIds, double rating) {
  bool result = false;
  if (!fileIds.empty()) {
    result = TaskMetabaseFrame(Log(), m_pEngine, m_bInteractive, u"CRKTaskMetabaseRating::SetRating",
                               u"bool CRKTaskMetabaseRating::SetRating(const std::vector<UINT>&, double)", __LINE__, [&] {
                                 const std::vector<UINT> affected =
                                     TaskMetabaseIds(TaskMetabaseAffected(*m_pEngine, fileIds, kTaskRatingVersionMask));
                                 // The store writes from the ratings read for the undo.
                                 std::map<UINT, double> current;
                                 bool read = false;
                                 // No write without the whole undo record.
                                 if (!SaveUndoInfo(affected, current, read)) return false;
                                 VXMetabase& metabase = m_pEngine->Metabase();
                                 return read ? metabase.SetRating(affected, rating, current)
                                             : metabase.SetRating(affected, rating);
                               });
  }
  if (!result) m_undo.clear();
  m_bCanUndo = m_bCanRedo = result;
  return result;
}

bool CRKTaskMetabaseRating::AdjustRating(const std::vector<UINT>& fileIds, bool bUp) {
  bool result = false;
  if (!fileIds.empty()) {
    result = TaskMetabaseFrame(
        Log(), m_pEngine, m_bInteractive, u"CRKTaskMetabaseRating::AdjustRating",
        u"bool CRKTaskMetabaseRating::AdjustRating(const std::vector<UINT>&, bool)", __LINE__, [&] {
          VXMetabase& metabase = m_pEngine->Metabase();
          if (!SaveUndoInfo(TaskMetabaseAffected(*m_pEngine, fileIds, kTaskRatingVersionMask))) return false;
          // The given files step; their versions take the stepped value.
          for (UINT id : fileIds) {
            double x = 0;
            if (metabase.GetRating(id, x)) {
              if (bUp && x < 5)
                x += 1;
              else if (!bUp && x > 0)
                x -= 1;
            } else if (bUp) {
              x = 1;
            } else {
              continue;
            }
            if (!metabase.SetRating(id, x)) return false;
            const std::vector<UINT> versions = TaskMetabaseVersionsOf(*m_pEngine, id, kTaskRatingVersionMask);
            if (!versions.empty() && !metabase.SetRating(versions, x)) return false;
          }
          return true;
        });
  }
  if (!result) m_undo.clear();
  m_bCanUndo = m_bCanRedo = result;
  return result;
}

bool CRKTaskMetabaseRating::ToggleRating(const std::vector<UINT>& fileIds, double rating) {
  // The rating of rejected files, which also reaches their buddy files.
  constexpr double kRejected = -1;
  bool result = false;
  if (!fileIds.empty()) {
    result = TaskMetabaseFrame(
        Log(), m_pEngine, m_bInteractive, u"CRKTaskMetabaseRating::ToggleRating",
        u"bool CRKTaskMetabaseRating::ToggleRating(const std::vector<UINT>&, double)", __LINE__, [&] {
          VXMetabase& metabase = m_pEngine->Metabase();
          CRKRelationManager& relations = m_pEngine->RelationManager();
          CBitVector affected = TaskMetabaseAffected(*m_pEngine, fileIds, kTaskRatingVersionMask);
          CBitVector buddies;
          if (rating == kRejected) {
            if (relations.GetBuddyFiles(affected, buddies))
              affected |= buddies;
            else
              buddies.Reset();
          }
          if (!SaveUndoInfo(affected)) return false;
          double value = rating;
          bool all = true;
          for (UINT id : fileIds) {
            double x = 0;
            if (!metabase.GetRating(id, x) || x != rating) {
              all = false;
              break;
            }
          }
          if (all) value = 0;
          bool ok = false;
          if (RKTaskPropagatesToVersions(m_pEngine)) {
            std::vector<UINT> chain;
            if (!relations.GetVersionsChain(fileIds, chain, kTaskRatingVersionMask, true, nullptr)) return false;
            ok = metabase.SetRating(chain, value);
          } else {
            ok = metabase.SetRating(fileIds, value);
          }
          if (ok && rating == kRejected && !buddies.IsEmpty()) ok = metabase.SetRating(TaskMetabaseIds(buddies), value);
          return ok;
        });
  }
  if (!result) m_undo.clear();
  m_bCanUndo = m_bCanRedo = result;
  return result;
}

bool CRKTaskMetabaseRating::Undo() {
  return TaskMetabaseFrame(Log(), m_pEngine, m_bInteractive, u"CRKTaskMetabaseRating::Undo",
                           u"bool CRKTaskMetabaseRating::Undo()", __LINE__, [&] {
                             VXMetabase& metabase = m_pEngine->Metabase();
                             for (const auto& [rating, files] : TaskMetabaseByValue(m_undo, &SRatingUndoRec::rating))
                               if (!metabase.SetRating(files, rating)) return false;
                             TaskMetabaseResetPending(*m_pEngine, m_undo);
                             return true;
                           });
}

// ---- colour labels

CRKTaskMetabaseLabel::CRKTaskMetabaseLabel(bool bInteractive)
    : CRKTaskBase(rktask::kIdLabel, u"VXR_TASKMAN_MB_LABEL", bInteractive) {
  m_bCanUndo = false;
  m_bCanRedo = false;
}

CRKTaskMetabaseLabel::~CRKTaskMetabaseLabel() = default;

DWORD CRKTaskMetabaseLabel::GetMemorySize() const { return kTaskMetabaseMemory; }

bool CRKTaskMetabaseLabel::SaveUndoInfo(const CBitVector& files) { return SaveUndoInfo(TaskMetabaseIds(files)); }

bool CRKTaskMetabaseLabel::SaveUndoInfo(const std::vector<UINT>& fileIds) {
  std::map<UINT, CString> labels;
  bool read = false;
  return SaveUndoInfo(fileIds, labels, read);
}

bool CRKTaskMetabaseLabel::SaveUndoInfo(const std::vector<UINT>& fileIds, std::map<UINT, CString>& labels,
                                        bool& read) {
  read = false;
  return RKTaskRun(Log(), u"CRKTaskMetabaseLabel::SaveUndoInfo", RK_SOURCE_FILE, __LINE__, false, [&] {
    VXMetabase& metabase = m_pEngine->Metabase();
    read = metabase.GetFileLabels(fileIds, labels);
    m_undo.reserve(m_undo.size() + fileIds.size());
    for (UINT id : fileIds) {
      SLabelUndoRec record;
      record.fileId = id;
      if (read) {
        if (const auto it = labels.find(id); it != labels.end()) record.label = it->second;
      } else if (!metabase.GetLabel(id, record.label)) {
        record.label.Empty();
      }
      record.pending = TaskMetabaseWritePending(*m_pEngine, id);
      m_undo.push_back(std::move(record));
      TaskMetabaseUndoRecorded();
    }
    return true;
  });
}

bool CRKTaskMetabaseLabel::SetLabel(const std::vector<UINT>& fileIds, const CString& label) {
  // An empty list would change nothing, and nothing must be undone.
  bool result = false;
  if (!fileIds.empty()) {
    result = TaskMetabaseFrame(Log(), m_pEngine, m_bInteractive, u"CRKTaskMetabaseLabel::SetLabel",
                               u"bool CRKTaskMetabaseLabel::SetLabel(const std::vector<UINT>&, const CString&)",
                               __LINE__, [&] {
                                 const std::vector<UINT> affected =
                                     TaskMetabaseIds(TaskMetabaseAffected(*m_pEngine, fileIds, kTaskLabelVersionMask));
                                 std::map<UINT, CString> current;
                                 bool read = false;
                                 // No write without the whole undo record.
                                 if (!SaveUndoInfo(affected, current, read)) return false;
                                 VXMetabase& metabase = m_pEngine->Metabase();
                                 return read ? metabase.SetLabel(affected, label, current)
                                             : metabase.SetLabel(affected, label);
                               });
  }
  if (!result) m_undo.clear();
  m_bCanUndo = m_bCanRedo = result;
  return result;
}

bool CRKTaskMetabaseLabel::ToggleLabel(const std::vector<UINT>& fileIds, UINT nIndex) {
  const bool result = RKTaskRun(Log(), u"CRKTaskMetabaseLabel::ToggleLabel", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (!m_pEngine || fileIds.empty()) return false;
    const std::vector<CRKEngine5::SLabelDef>& defs = m_pEngine->XMPGetLabelDefs();
    if (nIndex >= defs.size()) return false;
    const CString label = defs[nIndex].Name;
    VXMetabase& metabase = m_pEngine->Metabase();
    bool all = true;
    for (UINT id : fileIds) {
      CString current;
      if (!metabase.GetLabel(id, current) || current.Compare(label) != 0) {
        all = false;
        break;
      }
    }
    return SetLabel(fileIds, all ? CString() : label);
  });
  if (!result) m_undo.clear();
  m_bCanUndo = m_bCanRedo = result;
  return result;
}

bool CRKTaskMetabaseLabel::AdjustLabel(const std::vector<UINT>& fileIds, bool bForward) {
  bool result = false;
  if (!fileIds.empty()) {
    result = TaskMetabaseFrame(
        Log(), m_pEngine, m_bInteractive, u"CRKTaskMetabaseLabel::AdjustLabel",
        u"bool CRKTaskMetabaseLabel::AdjustLabel(const std::vector<UINT>&, bool)", __LINE__, [&] {
          VXMetabase& metabase = m_pEngine->Metabase();
          const std::vector<CRKEngine5::SLabelDef>& defs = m_pEngine->XMPGetLabelDefs();
          if (!SaveUndoInfo(TaskMetabaseAffected(*m_pEngine, fileIds, kTaskLabelVersionMask))) return false;
          for (UINT id : fileIds) {
            CString next;
            CString current;
            if (metabase.GetLabel(id, current) && !current.IsEmpty()) {
              size_t at = 0;
              while (at < defs.size() && defs[at].Name.Compare(current) != 0) ++at;
              // A label that is no definition stays.
              if (at == defs.size()) continue;
              next = defs[bForward ? (at + 1) % defs.size() : (at + defs.size() - 1) % defs.size()].Name;
            } else {
              // Without definitions there is no first label to give.
              if (defs.empty()) continue;
              next = defs.front().Name;
            }
            if (!metabase.SetLabel(id, next)) return false;
            const std::vector<UINT> versions = TaskMetabaseVersionsOf(*m_pEngine, id, kTaskLabelVersionMask);
            if (!versions.empty() && !metabase.SetLabel(versions, next)) return false;
          }
          return true;
        });
  }
  if (!result) m_undo.clear();
  m_bCanUndo = m_bCanRedo = result;
  return result;
}

bool CRKTaskMetabaseLabel::Undo() {
  return TaskMetabaseFrame(Log(), m_pEngine, m_bInteractive, u"CRKTaskMetabaseLabel::Undo",
                           u"bool CRKTaskMetabaseLabel::Undo()", __LINE__, [&] {
                             VXMetabase& metabase = m_pEngine->Metabase();
                             for (const auto& [label, files] : TaskMetabaseByValue(m_undo, &SLabelUndoRec::label))
                               if (!metabase.SetLabel(files, label)) return false;
                             TaskMetabaseResetPending(*m_pEngine, m_undo);
                             return true;
                           });
}
