// Importing files' metadata: the tool reads catalogue files in batches of
// 50, each file's report is mapped onto the store's definitions, keywords
// are merged and the values stored, in transaction slices of about 2 s so
// that other writers get their turn during a long import.
#include <set>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/core/RKStats.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagManager.h"
#include "sq/RKSQLite.h"
#include "win32/FolderNameScope.h"
#include "win32/Sync.h"

namespace {

constexpr size_t kImportBatchSize = 50;
constexpr DWORD kImportCatalogSuccess = 10001;
// Tool flags of a read: 0x10, and the working group's conventions with extended extraction.
constexpr UINT kImportReadFlags = 0x10;
constexpr UINT kImportReadFlagsExtended = 0xF010;
// Kind flags handed through the read: a new file, an updated file.
constexpr UINT kImportKindNew = 0x20;
constexpr UINT kImportKindUpdated = 0x40;
// The read's tool flag of an import without side effects.
constexpr UINT kImportToolImportOnly = 0x200;
// A reported entry to leave out.
constexpr UINT kImportReportIgnore = 0x04;
constexpr UINT kImportTagList = 0x2;
constexpr UINT kImportTagMultilang = 0x8000;
// Between two slices the import pauses, then retries its transaction.
constexpr DWORD kImportSlicePauseMs = 50;
constexpr DWORD kImportRetryWaitMs = 50;
constexpr int kImportRetries = 10;

constexpr int kImportOptNormalize = 150;
constexpr int kImportOptHierarchyMode = 160;
constexpr int kImportOptHierarchyMaster = 161;
constexpr int kImportOptThesaurus = 162;
constexpr int kImportOptSynonyms = 163;
constexpr int kImportOptSupplemental = 167;
constexpr int kImportOptExtended = 199;

const VXProperty* ImportOption(CRKEngine5* engine, int id) {
  const VXProperty* property = engine ? engine->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? property : nullptr;
}

bool ImportOptionBool(CRKEngine5* engine, int id, bool fallback) {
  const VXProperty* property = ImportOption(engine, id);
  return property ? property->GetBool() : fallback;
}

__int64 ImportOptionInt(CRKEngine5* engine, int id, __int64 fallback) {
  const VXProperty* property = ImportOption(engine, id);
  return property ? property->GetInt() : fallback;
}

bool ImportIsExifMain(const std::u16string& group) { return CString(group.c_str()).CompareNoCase(u"Exif::Main") == 0; }

DWORD ImportElapsed(ULONGLONG since) { return static_cast<DWORD>(GetTickCount64() - since); }

}  // namespace

bool VXMetabase::ImportFiles(std::vector<SFileDef>& files, DWORD flags, VXETWrapper* wrapper,
                             std::vector<VXETWrapper::SETFileData>* results) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::ImportFiles", __LINE__, RK_SOURCE_FILE);
  if (files.empty()) return true;
  // An exception is logged and makes the import fail.
  return rk::GuardedStep(log, __LINE__, [&] {
    // Each file's read asks for names that mostly do not exist (its sidecars,
    // the driver's temporary files before they are written): their folders'
    // names are listed once for the call, not once per name.
    plat::FolderNameScope folderNames;
    // Only the store's own driver is shared between callers.
    const bool own = wrapper == nullptr;
    CSingleLock importLock(&m_importDriverLock, FALSE);
    if (own) importLock.Lock();
    VXETWrapper* driver = own ? m_importDriver.get() : wrapper;
    if (!driver || !m_engine) return false;

    const UINT toolFlags = ImportOptionBool(m_engine, kImportOptExtended, true) ? kImportReadFlagsExtended
                                                                               : kImportReadFlags;
    std::vector<UINT> fileIds;
    std::vector<VXETWrapper::SFileDef> toolFiles;
    CRKCatalog& catalog = m_engine->Catalog();
    for (SFileDef& file : files) {
      fileIds.push_back(file.fileId);
      file.status = SFileDef::eStatusNoLocation;
      CRKURI location;
      if (catalog.GetFileURI(file.fileId, location) != kImportCatalogSuccess) continue;
      const CString path(location.WindowsPath().c_str());
      if (!VXFileSystem::FileExistsStatic(path)) {
        file.status = SFileDef::eStatusMissing;
        continue;
      }
      // A name the tool cannot be given leaves the file out of its batch alone.
      if (!CheckToolPathName(file.fileId, path, false)) {
        file.status = SFileDef::eStatusRefused;
        continue;
      }
      file.status = SFileDef::eStatusExtract;
      VXETWrapper::SFileDef toolFile;
      toolFile.fileName = path.GetString();
      toolFile.fileId = file.fileId;
      toolFile.toolFlags = (file.importFlags & SFileDef::eImportOnly) ? kImportToolImportOnly : 0;
      toolFile.kindFlags = (file.importFlags & SFileDef::eImportNew) ? kImportKindNew : kImportKindUpdated;
      toolFiles.push_back(std::move(toolFile));
    }

    // One invalidation for the whole call, before anything is read.
    ValueCacheRemove(fileIds);
    if (results) results->clear();
    std::vector<VXETWrapper::SETFileData> local;
    const bool extractOnly = (flags & eImportExtractOnly) != 0;
    std::vector<VXETWrapper::SETFileData>& target = (extractOnly && results) ? *results : local;

    // A failed batch makes the whole call fail; the batches that were read
    // are imported all the same.
    bool result = true;
    const ULONGLONG start = GetTickCount64();
    for (size_t first = 0; first < toolFiles.size(); first += kImportBatchSize) {
      const ULONGLONG batchStart = GetTickCount64();
      const size_t end = std::min(first + kImportBatchSize, toolFiles.size());
      std::vector<VXETWrapper::SFileDef> batch(toolFiles.begin() + first, toolFiles.begin() + end);
      std::vector<VXETWrapper::SETFileData> batchResults;
      if (!driver->ExtractInfo(this, batch, batchResults, toolFlags, nullptr, 0)) {
        result = false;
        continue;
      }
      target.insert(target.end(), std::make_move_iterator(batchResults.begin()),
                    std::make_move_iterator(batchResults.end()));
      if (log) {
        log->AddFormat(u"    VXMetabase::ImportFiles ET-Extract for %lu files in %lu ms", 10, __LINE__,
                       RK_SOURCE_FILE, static_cast<DWORD>(files.size()), ImportElapsed(start));
        if (log->GetLogLevel() >= 50)
          for (const VXETWrapper::SETFileData& read : target)
            log->AddFormat(u"    [%05lu] % 3lu tags '%s'", 2, __LINE__, RK_SOURCE_FILE, static_cast<DWORD>(read.fileId),
                           static_cast<DWORD>(read.tags.size()), read.fileName.c_str());
      }
      const DWORD batchMs = ImportElapsed(batchStart);
      m_engine->Stats().UpdateAvg(u"meta.etx.avg", batchMs);
      m_engine->Stats().UpdateMax(u"meta.etx.max", batchMs);
    }

    if (!extractOnly && !target.empty() && !ImportFiles(target, flags)) result = false;
    return result;
  });
}

bool VXMetabase::ImportFiles(std::vector<VXETWrapper::SETFileData>& results, DWORD flags) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::ImportFiles", __LINE__, RK_SOURCE_FILE);
  if (!m_db) return false;
  const ULONGLONG start = GetTickCount64();
  CSQLiteTransaction transaction(m_db, false, u"VXMetabase::ImportFiles", __LINE__);
  if (!transaction.BeginTrans(false, false)) return false;

  // Every file is tried; one whose values were not stored makes the call
  // fail while the others stay imported.
  bool allStored = true;
  DWORD tagCount = 0;
  ULONGLONG sliceStart = GetTickCount64();
  for (VXETWrapper::SETFileData& result : results) {
    if (m_importFileHook) m_importFileHook(result.fileId);
    if (!ImportFileValues(result.fileId, result.tags, (result.toolFlags & kImportToolImportOnly) ? 1u : 0u))
      allStored = false;
    tagCount += static_cast<DWORD>(result.tags.size());
    // A slice ends once more than its length has passed; tests set 0 to end one after every file.
    if (m_importSliceMs && GetTickCount64() - sliceStart <= m_importSliceMs) continue;
    // Another writer's turn between two slices.
    const ULONGLONG committedAfter = GetTickCount64() - sliceStart;
    // Values of a slice that did not reach the database were not stored.
    if (transaction.IsOpen() && !transaction.Commit()) allStored = false;
    if (log)
      log->AddFormat(u"    ImportFiles-InterTrans: %lums", 10, __LINE__, RK_SOURCE_FILE,
                     static_cast<DWORD>(committedAfter));
    if (m_importPauseHook) m_importPauseHook();
    Sleep(kImportSlicePauseMs);
    bool begun = false;
    for (int attempt = 0; attempt < kImportRetries && !begun; ++attempt) {
      begun = transaction.TryBeginTrans(kImportRetryWaitMs);
      if (!begun) Sleep(kImportRetryWaitMs);
    }
    if (!begun) begun = transaction.BeginTrans(false, false);
    // Without a transaction the rest is still imported, each store in its own.
    sliceStart = GetTickCount64();
  }

  // ---- import templates (flag 0x01)
  if (flags & eImportApplyTemplates) ApplyImportTemplates(results);

  const bool committed = !transaction.IsOpen() || transaction.Commit();
  const DWORD elapsed = ImportElapsed(start);
  if (log)
    log->AddFormat(u"VXMetabase::ImportFiles: %lu files (%lu tags) in %lu ms.", 10, __LINE__, RK_SOURCE_FILE,
                   static_cast<DWORD>(results.size()), tagCount, elapsed);
  if (m_engine) {
    m_engine->Stats().UpdateAvg(u"meta.importfiles.avg", elapsed);
    m_engine->Stats().UpdateMax(u"meta.importfiles.max", elapsed);
  }
  return allStored && committed;
}

void VXMetabase::MapReportedTags(const std::vector<VXETWrapper::STagData>& tags, CTagValues& values) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  const CBitVector excluded = m_tagManager ? m_tagManager->GetExcludedTags() : CBitVector();

  // The main image's directory: the one whose SubfileType says full resolution.
  std::u16string prefix;
  for (const VXETWrapper::STagData& tag : tags) {
    if (!ImportIsExifMain(tag.group) || tag.id != u"254" || tag.values.empty() || tag.values.front().second != u"0")
      continue;
    const size_t colon = tag.elementName.find(u':');
    if (colon == std::u16string::npos) continue;
    prefix = tag.elementName.substr(0, colon + 1);
    break;
  }
  std::set<std::u16string> mainNames;
  if (!prefix.empty())
    for (const VXETWrapper::STagData& tag : tags)
      if (ImportIsExifMain(tag.group) && tag.elementName.starts_with(prefix)) mainNames.insert(tag.name);

  for (const VXETWrapper::STagData& reported : tags) {
    if (reported.flags & kImportReportIgnore) continue;
    // The same tag of another directory (the thumbnail's) gives way to the main image's.
    if (!prefix.empty() && ImportIsExifMain(reported.group) && !reported.elementName.starts_with(prefix) &&
        mainNames.count(reported.name))
      continue;
    STag definition;
    if (!GetTag(reported, definition, false)) {
      if (log && log->GetLogLevel() >= 10)
        log->AddFormat(u"    Metabase: Adding a unknown tag: %s", 10, __LINE__, RK_SOURCE_FILE, reported.name.c_str());
      if (!AddTag(reported) || !GetTag(reported, definition, false)) continue;
    }
    if (excluded.Test(definition.oid)) continue;
    CTagValues::STagData& data = values.m_data[definition.oid];
    if (!data.values.empty() && !(definition.flags & (kImportTagList | kImportTagMultilang))) continue;
    const CString language(reported.language.c_str());
    for (const auto& [printed, raw] : reported.values) {
      STagValue value(definition.oid);
      value.value = VXLangString(language, printed.c_str());
      value.raw = VXLangString(language, raw.c_str());
      value.flags = eValueUpdate;
      data.values.push_back(std::move(value));
    }
  }
}

bool VXMetabase::ImportFileValues(UINT fileId, std::vector<VXETWrapper::STagData>& tags, UINT flags) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::ImportFileValues", __LINE__, RK_SOURCE_FILE);
  if (!m_engine) return false;
  const bool importOnly = (flags & 0x1) != 0;
  ValueCacheRemove(fileId);
  UpdateWriteBackFile(fileId, false);

  CTagValues values(this);
  MapReportedTags(tags, values);

  UINT mergeFlags = 0;
  if (ImportOptionBool(m_engine, kImportOptNormalize, true)) mergeFlags |= eMKNormalize;
  if (ImportOptionBool(m_engine, kImportOptHierarchyMaster, true)) mergeFlags |= eMKHierarchyMaster;
  if (ImportOptionBool(m_engine, kImportOptThesaurus, false)) mergeFlags |= eMKThesaurus | eMKThesaurusRefresh;
  if (ImportOptionBool(m_engine, kImportOptSynonyms, false)) mergeFlags |= eMKThesaurusSynonyms;
  if (ImportOptionBool(m_engine, kImportOptSupplemental, false)) mergeFlags |= eMKSupplementalCategories;
  std::vector<UINT> changedTags;
  MergeKeywords(fileId, values, mergeFlags,
                static_cast<EKWHierarchyMode>(ImportOptionInt(m_engine, kImportOptHierarchyMode, eKWHAllLevels)),
                changedTags);

  const UINT storeFlags = eSFVImport | eSFVReplaceAll | (importOnly ? static_cast<UINT>(eSFVNoWriteBack) : 0u);
  const bool stored = SetFileValues(fileId, values, storeFlags, 0);

  // ---- image regions (option 252): the file's face regions become annotations here
  if (!importOnly) ImportRegionsToAnnotations(fileId);

  // Keywords the merge changed must go back into the file, once they are stored.
  if (stored)
    for (UINT tagOid : changedTags) {
      UpdateWriteBackTable(fileId, tagOid, nullptr, 0);
      m_engine->SetFilePending(fileId, true);
      UpdateWriteBackFile(fileId, true);
    }
  if (!NeedsWriteBackFile(fileId, m_langID.GetString())) {
    m_engine->ResetFilePending(fileId, true);
    UpdateWriteBackFile(fileId, false);
  }

  // ---- propagation from version masters (options 71 and 72)
  if (!importOnly) PropagateFromMasters(fileId);

  // A file whose values were not stored keeps its last-import time, so that
  // it is read again.
  if (stored) m_engine->UpdateFileLastMDImport(fileId);
  return stored;
}
