/*
 * Sets up and takes down the metadata store and keeps its option-derived settings, change stamp
 * and pending-file set. The constructor makes the loader, the keyword refresher and the tag
 * manager but starts no thread. OnPropertiesChanged pulls the separators from the engine and hands
 * on driver options; the constructor runs it once to give the fields their first values. The
 * pending set is reached here only under its own lock, m_pendingLock.
 */
#include "engine/metabase/VXMetabase.h"

#include "engine/core/RKEngine5.h"
#include "engine/metabase/MBLazyKeywordGroupDel.h"
#include "engine/metabase/MBLoader.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabaseTagManager.h"
#include "win32/Crt.h"

VXMetabase::SSystemInfo::SSystemInfo() {
  // Nothing recorded yet: every date null until md_system is read.
  for (COleDateTime* date : {&etFileDate, &lastImport, &cfgFileDate, &etConfigFileDate})
    date->SetStatus(COleDateTime::null);
}

VXMetabase::VXMetabase(CRKEngine5* engine) : m_engine(engine) {
  // Values are read as numbers in the "C" locale whatever the process's locale.
  m_locale = _create_locale(LC_ALL, "C");
  // The workers are made here and started by Open and the load.
  m_loader = std::make_unique<CMBLoader>(this);
  m_keywordRefresher = std::make_unique<CMBLazyKeywordGroupDel>(this);
  OnPropertiesChanged();
  Touch();
  m_tagManager = std::make_unique<VXMetabaseTagManager>(this);
}

// The workers stop before the objects they use go, and rollback notices are switched off before
// the tag maps they would edit are emptied. The locale is a raw CRT handle, so it is freed by
// hand.
VXMetabase::~VXMetabase() {
  FreeDrivers(false);
  StopWorkers();
  m_keywordRefresher.reset();
  m_loader.reset();
  WatchRollbacks(nullptr);
  m_groups.clear();
  m_tags.clear();
  m_tagManager.reset();
  if (m_locale) _free_locale(m_locale);
}

CString VXMetabase::PathSepChar() const {
  // An empty separator would make every keyword path one level.
  const CString separator = m_engine ? m_engine->GetTextOption(kOptPathSepChar) : CString();
  return separator.IsEmpty() ? CString(u"|") : separator;
}

// Each call also switches category operations back on, undoing an earlier
// EnableGroupOperation(false). Without an engine the separators keep their values, and the import
// list still ends up with at least "|".
void VXMetabase::OnPropertiesChanged() {
  m_groupOperation = true;
  if (m_engine) {
    m_sepChar = m_engine->GetTextOption(CRKEngine5::eOptValueSeparator);
    m_pathSepChar = m_engine->GetTextOption(kOptPathSepChar);
    m_importPathSepChars = m_engine->GetTextListOption(CRKEngine5::eOptImportPathSeparators);
  }
  if (m_importPathSepChars.empty()) m_importPathSepChars.push_back(u"|");
  if (m_uiLangID.IsEmpty()) m_uiLangID = u"en";
  ApplyDriverOptions();
}

void VXMetabase::Touch() {
  m_lastUpdate = COleDateTime::GetCurrentTime();
  m_changeCount.fetch_add(1, std::memory_order_acq_rel);
}

// Slots 0 to 236 are read; -1 or 237 gives 0, the same answer as a slot whose tag is missing.
UINT VXMetabase::GetTagOid(ETagCacheID slot) const {
  return slot >= 0 && slot < eTagCacheCount ? m_tagCache[slot] : 0;
}

// ---- category operations

bool VXMetabase::EnableGroupOperation(bool enable) { return m_groupOperation.exchange(enable); }

void VXMetabase::KeywordGroupPendingFilesReset() {
  std::lock_guard<std::timed_mutex> lock(m_pendingLock);
  m_keywordPendingFiles.Reset();
}

void VXMetabase::AddKeywordGroupPendingFilesForTesting(UINT fileId) {
  std::lock_guard<std::timed_mutex> lock(m_pendingLock);
  m_keywordPendingFiles.Set(fileId, 32);
}

// Returns a copy made under the lock, so the caller's set does not follow later changes.
CBitVector VXMetabase::KeywordGroupPendingFilesForTesting() const {
  std::lock_guard<std::timed_mutex> lock(m_pendingLock);
  return m_keywordPendingFiles;
}

ULONG VXMetabase::KeywordRefresherTriesForTesting() const { return m_keywordRefresher->TriesForTesting(); }

// ---- test hooks

void VXMetabase::SetCategorySetForTesting(ECategorySet set, const CBitVector& tags) { m_categorySets[set] = tags; }

void VXMetabase::SetTagOidForTesting(ETagCacheID slot, UINT tagOid) { m_tagCache[slot] = tagOid; }

void VXMetabase::SetWriteBackFileCacheForTesting(const CBitVector& files) {
  CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
  m_writeBackFileCache = files;
  // Counts the given set as current, so that it is not taken for stale and rebuilt from the
  // database.
  m_writeBackFileCacheInvalid = false;
}
