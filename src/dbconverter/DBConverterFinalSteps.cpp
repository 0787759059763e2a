// CDBConverter's last steps: the old off-line cache, the metadata of the
// files on line, relations and visual query data computed by the engine,
// and the diagnosis of the committed target (DBConverter.h).
#include <vector>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/diagnosis/RKEngine5Diagnosis.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQueryManager.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/dbconverter/ConverterTexts.h"
#include "src/dbconverter/DBConverter.h"
#include "src/toolframe/DiagnosisLogPath.h"
#include "win32/OleDateTime.h"
#include "win32/Sync.h"
#include "win32/WinString.h"

namespace {
constexpr int kFinalStepsTrackLevel = 5;
constexpr UINT kFinalStepsCacheStep = 20;
// Less free space than this, 1 MiB, counts as a full disk; exactly 1048576 bytes free does not.
constexpr ULONGLONG kFinalStepsDiskFull = 1048576;
// Engine option: no preview images for JPEG files.
constexpr int kFinalStepsOptNoJpegCache = 690;
// Engine options: the metadata tool's character sets (general, IPTC, EXIF).
constexpr int kFinalStepsOptCharSet = 100;
constexpr int kFinalStepsOptIptcCharSet = 120;
constexpr int kFinalStepsOptExifCharSet = 143;
constexpr size_t kFinalStepsMetadataBatch = 20;
constexpr ULONGLONG kFinalStepsMetadataReportMs = 5000;
// The metadata request of a file: extract only, the values imported after.
constexpr UINT kFinalStepsImportKind = 4;

// The leading decimal number of a cache file's name; 0 when it begins
// otherwise or names no 32-bit id.
UINT FinalStepsOldId(const CString& name) {
  // Wider than the result so that the range check can see an overflow. The value is at most
  // 4294967295 before a digit is added, hence at most 42949672959 after it, which 64 bits hold
  // easily.
  ULONGLONG id = 0;
  for (int i = 0; i < name.GetLength() && name[i] >= u'0' && name[i] <= u'9'; ++i) {
    id = id * 10 + static_cast<ULONGLONG>(name[i] - u'0');
    // Tested after each digit: a name starting with 4294967295 still gives that id, one starting
    // with 4294967296 gives 0. For "123_a" the loop stops at the underscore and returns 123.
    if (id > 0xFFFFFFFFull) return 0;
  }
  return static_cast<UINT>(id);
}

// Turns a code page option into the character set name the metadata tool takes. A missing or null
// option, or a code page without a name, gives an empty string.
std::u16string FinalStepsCharSet(CRKEngine5& engine, int option) {
  const VXProperty* property = engine.VXPGetProperty(option);
  if (property == nullptr || property->IsNull()) return {};
  LPCWSTR name = VXETWrapper::MapCharacterSet(static_cast<VXETWrapper::EMetabaseCodePage>(property->GetInt()));
  return name ? std::u16string(name) : std::u16string();
}
}  // namespace

// Lists the cache images first, so that the total is known, then imports them one at a time. It
// relies on m_fileMap, since the cache files are named after old file ids.
void CDBConverter::ProcessCache(const CString& cacheFolder) {
  CTZLogfileMethodTracker track(m_log, kFinalStepsTrackLevel, u"CDBConverter::ProcessCache", __LINE__, RK_SOURCE_FILE);
  const COleDateTime start = COleDateTime::GetCurrentTime();
  WriteLine(u"-- Converting off-line cache folder.");
  VXFileSystem* fileSystem = m_engine->FileSystem();
  std::vector<VXFSFile> files;
  // Without a file system the list stays empty: the step reports zero files, skips the loop and
  // still writes its duration.
  if (fileSystem != nullptr) {
    VXFSFolder folder;
    fileSystem->ScanFolder(cacheFolder, VXFSFolder::LoadRecursive, {u"*.jpg", u"*.jpeg"}, false, folder, -1, nullptr);
    folder.Files(files, true, false);
  }
  const UINT count = static_cast<UINT>(files.size());
  m_counts.cacheFiles = count;
  WriteLine(Text(u"%lu files to process.", count));
  BeginStep(eStepCache);
  Report(eReportUnits, count);
  Report(eReportPosition, 0);
  const VXProperty* noJpegCache = m_engine->VXPGetProperty(kFinalStepsOptNoJpegCache);
  SCacheCounts counted;
  // Read once for the whole run and carried in the counters to ImportCacheFile. A missing option
  // means that JPEG files are imported like the others.
  counted.skipJpeg = noJpegCache != nullptr && noJpegCache->GetInt() != 0;
  for (UINT k = 0; k < count; ++k) {
    // False stands for a JPEG passed over on purpose. Files not found or not converted return true
    // and go on to the position report and the stop check.
    if (!ImportCacheFile(files[k].FullName(), counted)) continue;
    // k starts at 0, so reports fall on 0, 20, 40 and so on; the full count is reported after the
    // loop.
    if (k % kFinalStepsCacheStep == 0) Report(eReportPosition, k);
    if (Stopped()) break;
  }
  if (counted.skipped != 0)
    WriteLine(Text(u"%lu cache files not copied because the source file is a JPEG and caching is disabled for JPEG "
                   u"files.",
                   counted.skipped));
  if (counted.notFound != 0)
    AddWarning(Text(u"%lu files not found while converting the off-line cache.", counted.notFound));
  if (counted.failed != 0) AddWarning(Text(u"%lu cache files could not be converted.", counted.failed));
  Report(eReportPosition, count);
  WriteStepDuration(start);
}

// Follows a cache image from the number in its name to the old file id and through m_fileMap to
// the new one. Each outcome other than success raises its own counter, from which ProcessCache
// writes one summary line per kind.
bool CDBConverter::ImportCacheFile(const CString& path, SCacheCounts& counted) {
  const auto file = m_fileMap.find(FinalStepsOldId(VXFileSystem::GetNameFromFileName(path)));
  if (file == m_fileMap.end()) {
    ++counted.notFound;
    return true;
  }
  CRKCacheManager* cache = m_engine->CacheManager();
  // The question is about the catalogued source file, not the cache image, which has a JPEG
  // extension in any case.
  if (counted.skipJpeg && cache != nullptr && cache->IsJPEG(file->second)) {
    ++counted.skipped;
    return false;
  }
  // A missing cache manager ends up in the failure branch below, just like an import that was
  // refused.
  if (cache != nullptr && cache->ImportCacheImage(path, file->second, 0)) return true;
  ++counted.failed;
  CString drive;
  VXFileSystem::FileSplit(path, &drive, nullptr, nullptr, nullptr);
  ULONGLONG free = 0;
  // Free space is looked at only after a failed import, to tell a full disk from a bad image. The
  // comparison needs the query to have succeeded, because free starts at 0 and would otherwise
  // pass for a full disk.
  if (m_engine->FileSystem() != nullptr && m_engine->FileSystem()->GetDiskFreeBytes(drive, free) &&
      free < kFinalStepsDiskFull) {
    WriteLine(u"Error: " + Text(u"Disk %s is full. Cannot continue.", drive.GetString()));
    // The protocol text gets the drive through ProtocolMarkupValue, while the plain line above
    // takes it as it is.
    AddError(Text(u"Disk %s is full. Cannot continue.", ProtocolMarkupValue(drive).GetString()));
    // A full disk fails the whole conversion, whereas any other import failure costs just this one
    // image.
    m_failed = true;
  }
  return true;
}

// Goes through the target's files in batches: on-line files are read by the metadata tool and then
// imported, off-line ones are collected and queued at the end. The file list comes from the
// engine, not from m_fileMap.
void CDBConverter::ProcessMetadata() {
  CTZLogfileMethodTracker track(m_log, kFinalStepsTrackLevel, u"CDBConverter::ProcessMetadata", __LINE__,
                                RK_SOURCE_FILE);
  const COleDateTime start = COleDateTime::GetCurrentTime();
  WriteLine(u"-- Reading metadata for all on-line files.");
  BeginStep(eStepMetadata);
  std::vector<UINT> files;
  m_engine->GetFiles(files);
  Report(eReportUnits, static_cast<LPARAM>(files.size()));
  Report(eReportPosition, 0);

  // One tool object serves all batches, so its character sets and language have to be set before
  // the first import.
  VXETWrapper tool(m_log, m_engine->GetTextOption(CRKEngine5::eOptETPath).GetString());
  tool.SetCharSet(VXETWrapper::eCharSetExifToolRead, FinalStepsCharSet(*m_engine, kFinalStepsOptCharSet));
  tool.SetCharSet(VXETWrapper::eCharSetIPTCRead, FinalStepsCharSet(*m_engine, kFinalStepsOptIptcCharSet));
  tool.SetCharSet(VXETWrapper::eCharSetEXIFRead, FinalStepsCharSet(*m_engine, kFinalStepsOptExifCharSet));
  tool.SetLangID(std::u16string(m_engine->Metabase().LangID().GetString()));

  std::vector<UINT> offline;
  // Counts files looked at, on line or not, and is therefore the position to report; the batch
  // size alone would leave out the off-line files.
  size_t examined = 0;
  ULONGLONG lastReport = GetTickCount64();
  while (!Stopped()) {
    std::vector<VXMetabase::SFileDef> batch;
    // Looks on until 20 on-line files are found or the list ends. If 5 of the first 25 files are
    // off line and the 25th is on line, the first batch ends with examined at 25.
    while (examined < files.size() && batch.size() < kFinalStepsMetadataBatch) {
      const UINT id = files[examined++];
      if (m_engine->IsFileOnline(id))
        batch.push_back(VXMetabase::SFileDef{id, kFinalStepsImportKind, 0});
      else
        offline.push_back(id);
    }
    // The inner loop leaves an empty batch only when the list is used up, so this is the normal
    // end of the step.
    if (batch.empty()) break;
    // Their problems show in the application log; the step goes on.
    std::vector<VXETWrapper::SETFileData> results;
    // Two passes that depend on each other: the first has the tool fill results, the second
    // imports those values. Since results is new for each batch, nothing from an earlier batch is
    // imported again.
    m_engine->Metabase().ImportFiles(batch, kFinalStepsImportKind, &tool, &results);
    m_engine->Metabase().ImportFiles(results, kFinalStepsImportKind);
    // Off-line files can keep examined away from multiples of 20, so time is the second trigger:
    // 40 reports at once, 25 waits until 5 seconds have passed since the last report.
    if (examined % kFinalStepsMetadataBatch == 0 || GetTickCount64() - lastReport > kFinalStepsMetadataReportMs) {
      Report(eReportPosition, static_cast<LPARAM>(examined));
      lastReport = GetTickCount64();
    }
  }
  // Also runs after a stop; the list then holds the off-line files met so far, not those of the
  // whole target.
  QueueOfflineFiles(offline);
  Report(eReportPosition, static_cast<LPARAM>(files.size()));
  if (!Stopped()) BeginStep(eStepMetadataDone);
  WriteStepDuration(start);
}

// Sets the count before the early return, so that it is also right when no file was off line. The
// queue entries keep the metadata work noted for later.
void CDBConverter::QueueOfflineFiles(const std::vector<UINT>& offline) {
  m_counts.offlineNotProcessed = static_cast<UINT>(offline.size());
  if (offline.empty()) return;
  m_engine->UpdateQueue().AddEntries(offline, CRKEngineUpdateQueue::eMeta, 0, 0);
  AddWarning(Text(u"%lu off-line files not processed. YOU NEED to import metadata for these files when they are "
                  u"on-line the next time.",
                  m_counts.offlineNotProcessed));
}

void CDBConverter::ProcessRelations() {
  CTZLogfileMethodTracker track(m_log, kFinalStepsTrackLevel, u"CDBConverter::ProcessRelations", __LINE__,
                                RK_SOURCE_FILE);
  const COleDateTime start = COleDateTime::GetCurrentTime();
  WriteLine(u"-- Updating file relations for all files.");
  BeginStep(eStepRelations);
  // The engine does this step in a single call, so no file count is announced; progress comes
  // through ProgressCallback, which gets this object as its user value.
  Report(eReportRunning, 100);
  std::vector<UINT> files;
  m_engine->GetFiles(files);
  m_engine->RelationManager().UpdateRelations(files, false, &CDBConverter::ProgressCallback,
                                              reinterpret_cast<DWORD_PTR>(this));
  WriteStepDuration(start);
}

// The user value has to be the CDBConverter that started the rebuild, because it is cast back
// unchecked. The result turns false once an abort was requested.
bool CDBConverter::VisualQueryCallback(int, ULONG value, ULONG, LPCWSTR, DWORD_PTR user) {
  auto* run = reinterpret_cast<CDBConverter*>(user);
  run->Report(eReportPosition, static_cast<LPARAM>(value));
  return !run->m_abort.load();
}

void CDBConverter::ProcessVisualQueryData() {
  CTZLogfileMethodTracker track(m_log, kFinalStepsTrackLevel, u"CDBConverter::ProcessVisualQueryData", __LINE__,
                                RK_SOURCE_FILE);
  const COleDateTime start = COleDateTime::GetCurrentTime();
  WriteLine(u"-- Updating visual query data for all files.");
  BeginStep(eStepVisualQuery);
  Report(eReportUnits, 100);
  // The lambda passes the engine's message type on as the plain int that VisualQueryCallback
  // takes. It captures nothing, so the object travels in the user value. Without a query manager
  // the rebuild is left out.
  if (CRKQueryManager* queries = m_engine->QueryManager(); queries != nullptr)
    queries->VisualQueryDataRebuild(
        [](CRKQueryManager::EQMCallbackMessage message, ULONG value, ULONG second, LPCWSTR text, DWORD_PTR user) {
          return VisualQueryCallback(message, value, second, text, user);
        },
        reinterpret_cast<DWORD_PTR>(this));
  WriteStepDuration(start);
}

void CDBConverter::ProcessDiagnosis() {
  CTZLogfileMethodTracker track(m_log, kFinalStepsTrackLevel, u"CDBConverter::ProcessDiagnosis", __LINE__,
                                RK_SOURCE_FILE);
  const COleDateTime start = COleDateTime::GetCurrentTime();
  WriteLine(u"-- Running diagnosis on target database.");
  BeginStep(eStepDiagnosis);
  CString protocolPath = m_protocol != nullptr ? CString(m_protocol->Name().c_str()) : CString();
  // A run without a protocol file (it could not be made) still puts its
  // report in the temporary folder, never in whatever the working folder is.
  if (protocolPath.IsEmpty()) protocolPath = VXFileSystem::GetTempPathW() + kProtocolFileName;
  // Derived from the protocol's path, or from the fallback above, and kept in a member so that it
  // outlasts this step.
  m_diagnosisProtocolPath = toolframe::DiagnosisLogPath(protocolPath);
  CRKEngine5Diagnosis diagnosis(m_engine);
  // Errors found by the diagnosis are added to the protocol but do not set m_failed here; any
  // other result adds no message.
  if (diagnosis.Run(m_diagnosisProtocolPath, &CDBConverter::ProgressCallback, false,
                    reinterpret_cast<DWORD_PTR>(this)) == CRKEngine5Diagnosis::eResultErrors)
    AddError(
        u"Some errors were found during database diagnosis. You may need to run diagnosis a second time to ensure "
        u"that all errors have been fixed.");
  WriteStepDuration(start);
}
