// CRKTaskMDTemplate (RKTasksMDTemplate.h): a metadata template applied to
// files, with undo of everything it can change on them and their versions.
#include "src/app/tasks/RKTasksMDTemplate.h"

#include <cstdint>
#include <set>

#include "base/TZLLogfile.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/tasks/RKTaskIds.h"

namespace {

using SMDTemplateItem = VXMDTemplate::SDataItem;
using MDTemplateCollections = CRKCollectionManager;

constexpr DWORD kMDTemplateTaskNoTransaction = 17201;
// Above this many files the status bar shows how far the undo is.
constexpr size_t kMDTemplateTaskProgressFiles = 10;

void MDTemplateTaskLogError(CTZLLogfile* log, DWORD code, const char16_t* text, int line) {
  if (log) log->AddError(code, text, line, RK_SOURCE_FILE);
}

// Whether the file waits for its metadata to be written back. Only that
// state counts, as for ratings and labels, so that a file waiting for core
// work alone gets back exactly what it had.
bool MDTemplateTaskWritePending(CRKEngine5& engine, UINT fileId) {
  CRKCatFile5 record;
  return engine.GetFile(fileId, &record) == rk::kEngineSuccess && record.GetPendingMetadata();
}

// The task as the originator of the store's change events, so that a
// window can tell its own undo's events; the low half is enough for that.
ULONG MDTemplateTaskOriginator(const void* task) {
  return static_cast<ULONG>(reinterpret_cast<uintptr_t>(task));
}

}  // namespace

struct CRKTaskMDTemplate::SPriorTagValues {
  std::map<UINT, VXMetabase::CTagValues> values;
};

CRKTaskMDTemplate::CRKTaskMDTemplate() : CRKTaskBase(rktask::kIdMDTemplate, u"VXR_TASKMAN_MDTEMPLATE_GENERIC", true) {}

CRKTaskMDTemplate::~CRKTaskMDTemplate() = default;

size_t CRKTaskMDTemplate::PriorTagValueCount() const { return m_tagValues ? m_tagValues->values.size() : 0; }

// ---- applying

bool CRKTaskMDTemplate::ApplyTemplate(const CString& strTemplateID, const std::vector<UINT>& fileIds) {
  const bool applied = RKTaskRun(Log(), u"CRKTaskMDTemplate::ApplyTemplate", RK_SOURCE_FILE, __LINE__, false, [&] {
    const CRKBusyScope busy = Busy();
    m_nState = 1;
    m_files = m_affected = fileIds;
    if (!m_pEngine) return false;
    auto tmpl = std::make_unique<VXMDTemplate>();
    if (!m_pEngine->MDTemplateManager().GetTemplate(strTemplateID, *tmpl)) {
      // A misspelt id in a script must not read as done.
      MDTemplateTaskLogError(Log(), rk::kEngineNotFound, u"No metadata template has that id", __LINE__);
      return false;
    }
    m_template = std::move(tmpl);
    FindAffected();
    if (!RecordTagValues()) return false;
    RecordStates();
    return m_pEngine->MDTemplateManager().ApplyTemplate(m_template.get(), m_files);
  });
  m_bCanUndo = applied;
  return applied;
}

void CRKTaskMDTemplate::FindAffected() {
  std::vector<UINT> related;
  if (!m_pEngine->RelationManager().FindRelated(m_files, m_template.get(), related, nullptr, 0)) return;
  std::set<UINT> all(m_files.begin(), m_files.end());
  all.insert(related.begin(), related.end());
  m_affected.assign(all.begin(), all.end());
}

bool CRKTaskMDTemplate::RecordTagValues() {
  m_tagIds.clear();
  if (!m_template->GetTagOids(m_tagIds)) return true;
  VXMetabase& metabase = m_pEngine->Metabase();
  m_tagValues = std::make_unique<SPriorTagValues>();
  if (!metabase.GetFileValues(m_affected, m_tagValues->values, nullptr, nullptr)) return false;
  // A file without any value before gets an empty record, so that Undo
  // takes off what the template gave it.
  for (UINT id : m_affected) m_tagValues->values.try_emplace(id, &metabase);
  return true;
}

void CRKTaskMDTemplate::RecordStates() {
  for (UINT id : m_affected) {
    SPriorFileState& state = m_prior[id];
    state.wasPending = MDTemplateTaskWritePending(*m_pEngine, id);
    for (const SMDTemplateItem& item : m_template->Data()) RecordItem(item.Type, id, state);
  }
}

void CRKTaskMDTemplate::RecordItem(int nType, UINT fileId, SPriorFileState& state) {
  VXMetabase& metabase = m_pEngine->Metabase();
  MDTemplateCollections& collections = m_pEngine->CollectionManager();
  switch (nType) {
    case SMDTemplateItem::eTypeRating:
      if (!metabase.GetRating(fileId, state.rating)) state.rating = 0;
      state.captured |= SPriorFileState::eRating;
      break;
    case SMDTemplateItem::eTypeLabel:
      if (!metabase.GetLabel(fileId, state.label)) state.label.Empty();
      state.captured |= SPriorFileState::eLabel;
      break;
    case SMDTemplateItem::eTypeFlag: {
      MDTemplateCollections::EType flag = MDTemplateCollections::eTypeFlagNone;
      collections.GetFileFlag(fileId, flag);
      state.flag = flag;
      state.captured |= SPriorFileState::eFlag;
      break;
    }
    case SMDTemplateItem::eTypeDotRed:
    case SMDTemplateItem::eTypeDotGreen:
    case SMDTemplateItem::eTypeDotBlue: {
      MDTemplateCollections::EType dot = MDTemplateCollections::eTypeDotNone;
      collections.GetFileDot(fileId, dot);
      state.dot = dot;
      state.captured |= SPriorFileState::eDot;
      break;
    }
    case SMDTemplateItem::eTypePinRed:
    case SMDTemplateItem::eTypePinGreen:
    case SMDTemplateItem::eTypePinBlue:
      collections.GetFilePins(fileId, state.pin1, state.pin2, state.pin3);
      state.captured |= SPriorFileState::ePins;
      break;
    case SMDTemplateItem::eTypeBookmark:
      state.bookmark = collections.GetFileBookmark(fileId);
      state.captured |= SPriorFileState::eBookmark;
      break;
    default:
      break;
  }
}

// ---- undoing

bool CRKTaskMDTemplate::Undo() {
  return RKTaskRun(Log(), u"CRKTaskMDTemplate::Undo", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    const CRKTaskQueuePause pause(m_pEngine, true);
    CRKTaskTransaction transaction(m_pEngine, false, u"bool CRKTaskMDTemplate::Undo()", __LINE__);
    if (!transaction.Begin()) {
      MDTemplateTaskLogError(Log(), kMDTemplateTaskNoTransaction, u"The transaction did not begin", __LINE__);
      return false;
    }
    bool restored = true;
    if (m_nState == 1) {
      // Each part is restored even after another failed: a part left out
      // would be lost for good.
      restored = RestoreTagValues();
      restored = RestoreStates() && restored;
    }
    ResetPending();
    if (!transaction.Commit()) {
      MDTemplateTaskLogError(Log(), kMDTemplateTaskNoTransaction, u"The undo could not be committed", __LINE__);
      return false;
    }
    return restored;
  });
}

bool CRKTaskMDTemplate::RestoreTagValues() {
  if (m_tagIds.empty() || !m_tagValues) return true;
  VXMetabase& metabase = m_pEngine->Metabase();
  std::map<UINT, VXMetabase::CTagValues>& prior = m_tagValues->values;
  const CRKStatusBarProgress progress(prior.size() > kMDTemplateTaskProgressFiles);
  CRKStatusBarProgress::SetRange(static_cast<int>(prior.size()));
  bool restored = true;
  int done = 0;
  for (auto& [file, values] : prior) {
    restored = metabase.DeleteFileValues(file, nullptr, true) && restored;
    values.MarkAllAsUpdated();
    // Deleting took the write-back marks too; a file that was waiting for
    // its write-back keeps waiting, with every restored value marked.
    const auto state = m_prior.find(file);
    const bool pending = state != m_prior.end() && state->second.wasPending;
    const UINT flags = VXMetabase::eSFVPromoteKeywords | (pending ? VXMetabase::eSFVPending : 0u);
    restored = metabase.SetFileValues(file, values, flags, MDTemplateTaskOriginator(this)) && restored;
    CRKStatusBarProgress::SetPos(++done);
    if (m_restoredHook) m_restoredHook(file);
    RKPumpPaintMessages();
  }
  return restored;
}

bool CRKTaskMDTemplate::RestoreStates() {
  bool restored = true;
  for (const auto& [file, state] : m_prior) restored = RestoreState(file, state) && restored;
  return restored;
}

bool CRKTaskMDTemplate::RestoreState(UINT fileId, const SPriorFileState& state) {
  VXMetabase& metabase = m_pEngine->Metabase();
  MDTemplateCollections& collections = m_pEngine->CollectionManager();
  const std::vector<UINT> one{fileId};
  bool restored = true;
  if (state.captured & SPriorFileState::eRating) restored = metabase.SetRating(fileId, state.rating) && restored;
  if (state.captured & SPriorFileState::eLabel) restored = metabase.SetLabel(fileId, state.label) && restored;
  if (state.captured & SPriorFileState::eFlag)
    restored = collections.SetFlag(one, static_cast<MDTemplateCollections::EType>(state.flag), false) && restored;
  if (state.captured & SPriorFileState::eBookmark) restored = collections.SetBookmark(one, state.bookmark, false) && restored;
  if (state.captured & SPriorFileState::eDot)
    restored = collections.SetDot(one, static_cast<MDTemplateCollections::EType>(state.dot), false) && restored;
  if (state.captured & SPriorFileState::ePins) {
    // The clearing bit alone takes every pin off; with pins beside it,
    // exclusive, the file gets exactly those.
    UINT mask = MDTemplateCollections::ePinsClear;
    if (state.pin1) mask |= MDTemplateCollections::ePinsRed;
    if (state.pin2) mask |= MDTemplateCollections::ePinsGreen;
    if (state.pin3) mask |= MDTemplateCollections::ePinsBlue;
    restored = collections.SetPin(one, mask, true, false) && restored;
  }
  return restored;
}

void CRKTaskMDTemplate::ResetPending() {
  std::vector<UINT> reset;
  for (const auto& [file, state] : m_prior)
    if (!state.wasPending) reset.push_back(file);
  if (reset.empty()) return;
  // The pending state and the write-back marks the undo's own writes left.
  m_pEngine->ResetFilePending(reset, true);
  m_pEngine->Metabase().ResetFileFlags(reset, false);
}
