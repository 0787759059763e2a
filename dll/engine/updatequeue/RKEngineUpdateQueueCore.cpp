// The core worker of the update queue: refreshes a file's record from the
// disk, computes its checksum, finds its duplicates, loads it through the
// file-format plug-ins for its thumbnail, and stores a batch's results in
// one transaction.
#include <algorithm>
#include <random>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueueWorkers.h"
#include "engine/history/RKFileHistory.h"
#include "engine/core/RKStats.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKThumb.h"
#include "engine/query/RKQueryManager.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPIConfigFormat.h"
#include "plugincore/VXPIFileFormat.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/RKSQLite.h"
#include "win32/Sync.h"

namespace {

using UQCEntry = CRKEngineUpdateQueue::SEntry;
using UQCQueue = CRKEngineUpdateQueue;

constexpr const char16_t* kUQCSource = u"RKEngineUpdateQueue";
constexpr DWORD kUQCSuccess = 10001;
constexpr DWORD kUQCIdleTimeout = 30000;
constexpr DWORD kUQCHeldBackWaitMs = 1000;
constexpr DWORD kUQCSlowStoreMs = 2000;
constexpr DWORD kUQCFlagCRC = 0x1;
constexpr DWORD kUQCFlagThumb = 0x4;
constexpr DWORD kUQCFlagCacheOnRequest = 0x8;
constexpr DWORD kUQCFlagCache = 0x10;
constexpr DWORD kUQCFlagCacheOfJPEG = 0x20;
constexpr DWORD kUQCFlagDuplicates = 0x100;
constexpr DWORD kUQCRecordGray = 0x1;
constexpr int kUQCOptCacheMode = 600;
constexpr int kUQCOptLoadFlag = 640;
constexpr int kUQCOptAcceptFirstLoad = 680;
constexpr int kUQCOptJPEGSelf = 690;
constexpr int kUQCOptCacheWidth = 800;
constexpr int kUQCOptCacheHeight = 810;
constexpr UINT kUQCFormatFromMetadata = 6000;
constexpr DWORD kUQCFormatNoAlpha = 0x1000;
constexpr DWORD kUQCFormatCodecPresent = 0x2000;
constexpr double kUQCSharpenSmall = 25.0;
constexpr double kUQCSharpenLarge = 75.0;
constexpr int kUQCSaveQuality = 85;
constexpr double kUQCSaveParameter = 0.1;

}  // namespace

struct CRKEngineUpdateQueueDelegateCore::SCoreResult {
  UINT fileId = 0;
  DWORD flags = 0;
  CRKCatFile5 record;
  CRKThumb thumb;
  CBitVector matches;
  CRKQueryManager::SVisualQueryData visual;
  CString path;        // Windows form; the log shows it as a POSIX path
  bool named = false;  // already found unreadable as the file stands: said then
};

struct CRKEngineUpdateQueueDelegateCore::SState {
  CRKEngine5* engine = nullptr;
  DWORD batchSize = 20;
  DWORD maximum = 20;
  bool singleProcessor = false;
  __int64 cacheMode = 1;
  // The plug-in of the previous file's extension.
  CString extension;
  VXPIFileFormat* plugIn = nullptr;
  bool formatMayHaveAlpha = true;
  bool formatFromMetadata = false;
  bool codecWarned = false;
};

CRKEngineUpdateQueueDelegateCore::CRKEngineUpdateQueueDelegateCore(CRKEngineUpdateQueue* queue)
    : CRKEngineUpdateQueueWorkerBase(queue, CRKEngineUpdateQueue::eCore, u"Engine.UpdateQueueDelegate.Core") {}

CRKEngineUpdateQueueDelegateCore::~CRKEngineUpdateQueueDelegateCore() = default;

DWORD CRKEngineUpdateQueueDelegateCore::Invoke() {
  UQCQueue* queue = Queue();
  CRKEngine5* engine = queue->Engine();
  try {
    // Its connection instance and plug-in instances end with the thread.
    SThreadScope scope(queue);
    SState state;
    state.engine = engine;
    state.singleProcessor = queue->CPUCount() <= 1;
    state.maximum = state.singleProcessor ? 10 : 20;
    state.batchSize = state.maximum;
    DWORD timeout = kUQCIdleTimeout;
    for (;;) {
      const EWaitResult woke = WaitForWork(timeout);
      if (woke == eWaitStop) break;
      const bool ownWake = TakeOwnWake();
      std::vector<UQCEntry> batch;
      try {
        if (woke == eWaitWoken && !ownWake && !Rest(RandomMs(20, 70))) break;
        SetBusy(false);
        if (!queue->Enabled()) {
          timeout = INFINITE;
          continue;
        }
        // A file's core update waits for its own metadata import alone (the
        // queue holds it back while that is pending), so thumbnails are made
        // beside the imports of later files.
        bool queueEmpty = false;
        if (!queue->FetchNextBatch(batch, UQCQueue::eCore, queueEmpty, state.batchSize,
                                   queue->WorkerCountOf(UQCQueue::eCore))) {
          timeout = 25;
          if (queueEmpty && queue->Pending(UQCQueue::eCore)) {
            // Every entry left waits for its import or is in another
            // worker's batch: an import worker wakes this one after each of
            // its batches; the time-out only bounds a wake that went astray.
            timeout = kUQCHeldBackWaitMs;
          } else if (queueEmpty) {
            timeout = INFINITE;
            state.batchSize = state.maximum;
            // Through with the run: once every core worker is, its checksums are the catalogue's to find.
            queue->FinishUnstoredChecksums(this, queue->WorkerCountOf(UQCQueue::eCore));
          }
          continue;
        }
        const ULONGLONG fetched = engine->GetTickCount64();
        SetBusy(true);
        timeout = state.singleProcessor ? 200 : 100;
        engine->EQAdd(500, 1, 0, 0, nullptr, nullptr, 0);
        state.cacheMode = IntOption(engine, kUQCOptCacheMode);
        std::vector<SCoreResult> results;
        std::vector<UQCEntry> retry;
        for (UQCEntry& entry : batch) {
          if (StopRequested() || engine->ShuttingDown()) break;
          SCoreResult result;
          result.fileId = entry.oid;
          const ULONGLONG began = engine->GetTickCount64();
          switch (ProcessFile(state, entry, result)) {
            case eOutcomeResult:
              results.push_back(std::move(result));
              Log()->AddFormat(u"EUQH: Time for file (%lu) %lums", 10, __LINE__, kUQCSource, entry.oid,
                               static_cast<DWORD>(engine->GetTickCount64() - began));
              break;
            case eOutcomeRetry:
              retry.push_back(entry);
              break;
            case eOutcomeOffline:
            case eOutcomeGone:
              break;
          }
          // While the user works the worker steps aside between files. While
          // the user is idle it goes straight on: it runs below normal
          // priority, so the scheduler still puts the user interface first,
          // and a rest per file would leave the processors it was given idle.
          if (queue->WorkerUIIdleTime() < 2 ? !Rest(100) : StopRequested()) break;
        }
        StoreBatch(state, batch, results, retry, fetched, engine->GetTickCount64(), queueEmpty);
      } catch (...) {
        LogPassException(__LINE__);
        // The batch is given up: its entries leave the queue.
        queue->ReleaseBatch(batch, UQCQueue::eCore);
        state.maximum = state.singleProcessor ? 10 : 20;
      }
      SetBusy(false);
    }
  } catch (...) {
    LogPassException(__LINE__);
  }
  queue->ForgetUnstoredChecksums(this);
  SetBusy(false);
  return 0;
}

CRKEngineUpdateQueueDelegateCore::EOutcome CRKEngineUpdateQueueDelegateCore::ProcessFile(SState& state,
                                                                                          UQCEntry& entry,
                                                                                          SCoreResult& result) {
  CRKEngine5* engine = state.engine;
  CTZLLogfile* log = Log();
  CRKCacheManager* cache = engine->CacheManager();
  if (state.cacheMode == 0) {
    if (cache) cache->RemoveCacheImage(entry.oid);
  } else if (state.cacheMode != 1 && cache) {
    const CRKCacheManager::ECheckCacheImageResult check = cache->CheckCacheImage(entry.oid, 1, false);
    if (check == CRKCacheManager::eCacheImageCurrent || check == CRKCacheManager::eCacheImageOlder)
      entry.flags |= kUQCFlagCache;
  }

  CRKURI uri;
  const bool located = engine->Catalog().GetFileURI(entry.oid, uri) == kUQCSuccess;
  const CString path(located ? uri.WindowsPath().c_str() : u"");
  if (!located || !VXFileSystem::FileExistsStatic(path)) {
    // Only a file gone from a medium that is present loses its work; on an
    // unplugged drive it waits, since a later scan finds the file current.
    CRKCatFile5 record;
    CRKFolder5 folder;
    if (located && engine->FileSystem() && engine->Catalog().LookupFile(entry.oid, record) == kUQCSuccess &&
        engine->Catalog().LookupFolder(record.Properties().FolderId, folder) == kUQCSuccess &&
        !engine->FileSystem()->MediaOnline(path, folder.MediaSerialDW()))
      return eOutcomeOffline;
    Queue()->RemoveEntry(entry.oid, UQCQueue::eAll);
    return eOutcomeGone;
  }
  if (engine->Catalog().LookupFile(entry.oid, result.record) != kUQCSuccess) return eOutcomeRetry;
  CRKCatFile5::SData& data = result.record.Properties();
  VXFSFile info;
  const bool readInfo = VXFileSystem::GetFileInformationStatic(path, info);
  // A file found unreadable before, unchanged since, was named then.
  result.path = path;
  result.named = readInfo && result.record.FailedAsOnDisk(info.Size(), static_cast<DATE>(info.UTCLastModified()));
  data.StateFlags &= ~(CRKCatFile5::eStateFailed | CRKCatFile5::eStatePending);
  if (readInfo) {
    data.Name = info.Name();
    data.Size = info.Size();
    data.LastUpdated = static_cast<DATE>(info.UTCLastModified());
  }
  const ULONGLONG sizeLimit = engine->GetScanFolderOptions().maxChecksumSize;
  if (sizeLimit != 0 && data.Size > sizeLimit) {
    data.StateFlags |= CRKCatFile5::eStateSkipSize;
    return eOutcomeResult;
  }
  data.StateFlags &= ~CRKCatFile5::eStateSkipSize;

  if (entry.flags & kUQCFlagCRC) {
    const ULONGLONG began = engine->GetTickCount64();
    DWORD crc = 0;
    if (VXFileSystem::GetFileCRC(path, crc)) {
      log->AddFormat(u"EUQH: Calculate CRC for file %s in %ldms", 10, __LINE__, kUQCSource, path,
                     static_cast<LONG>(engine->GetTickCount64() - began));
      data.CRC = crc;
    } else {
      log->AddFormat(u"EUQH: Failed to calculate CRC for file %s", 1, __LINE__, kUQCSource, path);
      data.StateFlags |= CRKCatFile5::eStateFailed;
    }
  }
  // The files of every batch not stored yet, this worker's and the other
  // core workers', count as the catalogue's files do: of files with one
  // checksum exactly the first seen is not a duplicate.
  const bool findDuplicates = (entry.flags & kUQCFlagDuplicates) && engine->QueryManager();
  Queue()->MatchUnstoredChecksum(this, entry.oid, data.CRC, data.Size, findDuplicates ? &result.matches : nullptr, [&] {
    CRKQueryManager::SCheckSumData key;
    key.CheckSum = data.CRC;
    key.Size = data.Size;
    engine->QueryManager()->GetCheckSumMatchesForCRC(entry.oid, key, result.matches);
  });
  if (findDuplicates && !result.matches.IsEmpty()) result.flags |= eResultDuplicates;

  // A cache image is wanted on its flag, or on request when cache images are made on request.
  const bool cacheAsked = cache && ((entry.flags & (kUQCFlagCache | kUQCFlagCacheOfJPEG)) ||
                                    (state.cacheMode == 1 && (entry.flags & kUQCFlagCacheOnRequest)));
  if (!(entry.flags & kUQCFlagThumb) && !cacheAsked) return eOutcomeResult;
  // Files shown from their own JPEG data, or through a stand-in, need no
  // cache image of their own. Known before the load, so that such a file is
  // decoded at its thumbnail's size, not at its own.
  const bool cacheWanted = cacheAsked && !(IntOption(engine, kUQCOptJPEGSelf) != 0 &&
                                           (engine->RelationManager().GetVerbFile(entry.oid, eVerbThumbnail) != 0 ||
                                            (!(entry.flags & kUQCFlagCacheOfJPEG) && cache->IsJPEG(entry.oid))));
  VXPlugInManager* plugIns = engine->PlugInManager();
  const CString extension = VXFileSystem::GetExtFromFileName(path);
  if (!state.plugIn || extension.CompareNoCase(state.extension) != 0) {
    state.extension = extension;
    state.plugIn = plugIns ? plugIns->GetPlugInForExtension(extension) : nullptr;
    state.formatMayHaveAlpha = true;
    state.formatFromMetadata = false;
    VXPIConfigFormatList::const_iterator format;
    if (plugIns && plugIns->GetFormatForExtension(extension, format)) {
      state.formatMayHaveAlpha = !(format->Flags & kUQCFormatNoAlpha);
      state.formatFromMetadata = format->Id == kUQCFormatFromMetadata;
      if (format->WIC == SVXPIConfigFormat::WICEnabled && !(format->Flags & kUQCFormatCodecPresent) &&
          !state.codecWarned) {
        state.codecWarned = true;
        engine->EQAdd(500, 4, 0, 0, extension.GetString(), path.GetString(), 0);
        log->AddFormat(u"WIC Codec missing: %s", 1, __LINE__, kUQCSource, path);
      }
    }
  }
  if (!state.plugIn) {
    data.StateFlags |= CRKCatFile5::eStateFailed;
    return eOutcomeResult;
  }
  const CRKEngine5::SRKThumbInfoNew& layout = engine->ThumbSpec();
  const LONG thumbWidth = static_cast<LONG>(layout.width);
  const LONG thumbHeight = static_cast<LONG>(layout.height);
  const bool loadFlag = IntOption(engine, kUQCOptLoadFlag) != 0;
  const LONG cacheWidth = static_cast<LONG>(IntOption(engine, kUQCOptCacheWidth));
  const LONG cacheHeight = static_cast<LONG>(IntOption(engine, kUQCOptCacheHeight));
  // The cache image needs the full picture; the thumbnail alone a reduced one.
  const LONG neededWidth = cacheWanted ? std::max(thumbWidth, cacheWidth) : thumbWidth;
  const LONG neededHeight = cacheWanted ? std::max(thumbHeight, cacheHeight) : thumbHeight;
  VXPIP image(log);
  VXPIFileFormat::SLoadInfo request;
  request.BoxWidth = cacheWanted ? 0 : thumbWidth;
  request.BoxHeight = cacheWanted ? 0 : thumbHeight;
  request.HintWidth = cacheWanted ? cacheWidth : thumbWidth;
  request.HintHeight = cacheWanted ? cacheHeight : thumbHeight;
  request.LowRes = loadFlag;
  ULONGLONG began = engine->GetTickCount64();
  bool loaded = state.plugIn->LoadFile(path, &image, &request, true) && image.HasImage();
  bool again = false;
  if (loaded) {
    const VXPIP::SImageInfo& got = image.ImageInfo();
    log->AddFormat(u"EUQH::Load(1) of %s with %d x %d (O: %d x %d) in %ldms", 10, __LINE__, kUQCSource, path,
                   image.Width(), image.Height(), static_cast<int>(got.m_nOriginalWidth),
                   static_cast<int>(got.m_nOriginalHeight), static_cast<LONG>(engine->GetTickCount64() - began));
    const LONG originalWidth = static_cast<LONG>(got.m_nOriginalWidth);
    const LONG originalHeight = static_cast<LONG>(got.m_nOriginalHeight);
    const bool tooSmall = image.Width() < neededWidth - 1 && image.Height() < neededHeight - 1 &&
                          originalWidth != 0 && originalHeight != 0 &&
                          (originalWidth >= neededWidth - 1 || originalHeight >= neededHeight - 1);
    if (IntOption(engine, kUQCOptAcceptFirstLoad) == 0 && tooSmall) {
      log->AddInformal(u"EUQH Size too small, loading full-res", 10, __LINE__, kUQCSource);
      again = true;
    }
  } else {
    LONG code = 0;
    const CString text = state.plugIn->LastErrorText(code);
    log->AddFormat(u"EUQH::Load(1.1) failed for %s (%d/'%s') with %d x %d", 10, __LINE__, kUQCSource, path,
                   static_cast<int>(code), text, static_cast<int>(thumbWidth), static_cast<int>(thumbHeight));
    again = true;
  }
  if (again) {
    VXPIFileFormat::SLoadInfo full;
    full.BoxWidth = 0;
    full.BoxHeight = 0;
    full.LowRes = false;
    image.Unload();
    began = engine->GetTickCount64();
    loaded = state.plugIn->LoadFile(path, &image, &full, true) && image.HasImage();
    if (loaded) {
      log->AddFormat(u"EUQH::Load(2.1) of %s with %d x %d (O: %d x %d) in %ldms", 10, __LINE__, kUQCSource, path,
                     image.Width(), image.Height(), static_cast<int>(image.ImageInfo().m_nOriginalWidth),
                     static_cast<int>(image.ImageInfo().m_nOriginalHeight),
                     static_cast<LONG>(engine->GetTickCount64() - began));
    } else {
      LONG code = 0;
      const CString text = state.plugIn->LastErrorText(code);
      log->AddFormat(u"EUQH::Load(2) failed for %s (%d/'%s') with %d x %d", 10, __LINE__, kUQCSource, path,
                     static_cast<int>(code), text, 0, 0);
      data.StateFlags |= CRKCatFile5::eStateFailed;
    }
  }
  if (!loaded) return eOutcomeResult;
  const VXPIP::SImageInfo& got = image.ImageInfo();
  data.Width = got.m_nOriginalWidth ? static_cast<UINT>(got.m_nOriginalWidth) : static_cast<UINT>(image.Width());
  data.Height = got.m_nOriginalHeight ? static_cast<UINT>(got.m_nOriginalHeight) : static_cast<UINT>(image.Height());
  data.Bpp = static_cast<UINT>(image.BPP());
  if (image.IsGray())
    data.StateFlags |= kUQCRecordGray;
  else
    data.StateFlags &= ~kUQCRecordGray;

  if (entry.flags & kUQCFlagThumb) MakeThumbnail(state, entry, image, result);
  if (cacheWanted) cache->CreateCacheImage(entry.oid, false, &image, false, 0);
  return eOutcomeResult;
}

void CRKEngineUpdateQueueDelegateCore::MakeThumbnail(SState& state, const UQCEntry& entry, VXPIP& image,
                                                     SCoreResult& result) {
  CTZLLogfile* log = Log();
  const CRKEngine5::SRKThumbInfoNew& layout = state.engine->ThumbSpec();
  const LONG thumbWidth = static_cast<LONG>(layout.width);
  const LONG thumbHeight = static_cast<LONG>(layout.height);
  const CRKCatFile5::SData& data = result.record.Properties();
  // The thumbnail: fitted into the thumbnail size when the picture is larger
  // (a picture loaded whole for the cache image may exceed it on one side).
  VXPIP thumb(log);
  if (image.Width() > thumbWidth || image.Height() > thumbHeight) {
    const double scale = std::min(static_cast<double>(thumbWidth) / image.Width(),
                                  static_cast<double>(thumbHeight) / image.Height());
    const int width = std::max(1, static_cast<int>(image.Width() * scale + 0.5));
    const int height = std::max(1, static_cast<int>(image.Height() * scale + 0.5));
    if (!image.ResizeToNewImage(thumb, width, height, VXPIP::eResampleFinest, true)) return;
  } else {
    thumb = image;
  }
  const double sharpen = std::max(data.Width, data.Height) < 1000 ? kUQCSharpenSmall : kUQCSharpenLarge;
  VXBlob alpha;
  const bool withAlpha = state.formatMayHaveAlpha && thumb.GetAlphaMask(alpha);
  thumb.Sharpen(sharpen);
  thumb.RemoveMetaData();
  const BYTE bpp = static_cast<BYTE>(thumb.BPP());
  VXPIP::EFormat saveFormat = withAlpha ? (bpp > 8 ? VXPIP::eFormatPNG : VXPIP::eFormatPNG8)
                                        : (bpp > 8 ? VXPIP::eFormatJPG : VXPIP::eFormatJPG8);
  VXBlob saved;
  if (thumb.SaveToMemory(saved, saveFormat, bpp, kUQCSaveQuality, kUQCSaveParameter, true)) {
    result.thumb = CRKThumb(entry.oid);
    result.thumb.Create(static_cast<UINT>(thumb.Width()), static_cast<UINT>(thumb.Height()),
                        withAlpha ? CRKThumb::eFormatPNG : CRKThumb::eFormatJPEG, static_cast<UINT>(saved.Size()),
                        saved.Buffer());
    result.flags |= eResultThumb;
  }
  // The visual-query data of the thumbnail (resized in place: it is not used further).
  CRKQueryManager* queries = state.engine->QueryManager();
  if (queries && queries->VisualQueryDataCalculate(&thumb, result.visual)) result.flags |= eResultVisualQuery;
}

// Said once: the stored mark keeps the file from being said again until it
// changes (a forced update of an unchanged file only notes it).
void CRKEngineUpdateQueueDelegateCore::SayUnreadable(const SCoreResult& result) {
  CTZLLogfile* log = Log();
  if (result.named) {
    log->AddFormat(u"EUQH: '%s' still cannot be read", 10, __LINE__, kUQCSource, result.path);
    return;
  }
  CString text;
  text.Format(u"Cannot read '%s': the file has no thumbnail until it changes.", result.path.GetString());
  log->AddError(text.GetString(), __LINE__, kUQCSource);
}

void CRKEngineUpdateQueueDelegateCore::StoreBatch(SState& state, const std::vector<UQCEntry>& batch,
                                                  std::vector<SCoreResult>& results,
                                                  const std::vector<UQCEntry>& retry, ULONGLONG fetched,
                                                  ULONGLONG processed, bool queueEmpty) {
  UQCQueue* queue = Queue();
  CRKEngine5* engine = state.engine;
  CTZLLogfile* log = Log();
  engine->EQAdd(110, 0, 0, 0, nullptr, nullptr, 0);
  if (StopRequested() || engine->ShuttingDown()) {
    log->AddInformal(u"EUQH: Killed, retaining unprocessed entries.", 10, __LINE__, kUQCSource);
    return;
  }
  std::vector<UQCEntry> done;
  std::vector<UQCEntry> notDone = retry;
  {
    CSQLiteTransaction transaction(&engine->DB(), false, u"CRKEngineUpdateQueueDelegateCore::Invoke", __LINE__);
    if (!transaction.BeginTrans()) {
      // Handed out again rather than left locked until the next start.
      Sleep(5);
      std::vector<UQCEntry> all = retry;
      for (const SCoreResult& result : results)
        for (const UQCEntry& entry : batch)
          if (entry.oid == result.fileId) all.push_back(entry);
      UnlockUntilDone(all, UQCQueue::eCore);
      return;
    }
    const CRKEngine5::SScanFolderOptions& options = engine->GetScanFolderOptions();
    for (SCoreResult& result : results) {
      const DWORD stored = engine->SetFile(&result.record, true, 0);
      if (result.record.GetFailed()) SayUnreadable(result);
      if (result.flags & eResultDuplicates) {
        for (const UINT id : options.duplicateCategories) {
          CRKGroup5 group(id);
          if (engine->GetGroup(id, &group) != kUQCSuccess) continue;
          group.AddImage(engine->Catalog(), result.fileId);
          engine->SetGroup(&group, 2, 0);
        }
      }
      bool isDone = (result.record.Properties().StateFlags & CRKCatFile5::eStateFailed) != 0;
      if (!isDone && stored == kUQCSuccess)
        isDone = !(result.flags & eResultThumb) || engine->SetThumb(result.thumb) == kUQCSuccess;
      // Stored in the batch's transaction, which it begins before the cache locks.
      if (isDone && (result.flags & eResultVisualQuery) && engine->QueryManager())
        engine->QueryManager()->VisualQueryDataStore(result.fileId, result.visual);
      for (const UQCEntry& entry : batch) {
        if (entry.oid != result.fileId) continue;
        (isDone ? done : notDone).push_back(entry);
        break;
      }
    }
    queue->ReleaseBatch(done, UQCQueue::eCore);
    if (!notDone.empty()) queue->UnlockBatch(notDone, UQCQueue::eCore);
    if (engine->FileHistory()) engine->FileHistory()->Flush(false);
    transaction.Commit();
  }
  GrowDatabaseFile__(engine);
  const ULONGLONG now = engine->GetTickCount64();
  const DWORD storeMs = static_cast<DWORD>(now - processed);
  DWORD newSize = state.batchSize;
  if (storeMs > kUQCSlowStoreMs && queue->Pending(UQCQueue::eMeta)) {
    newSize = std::max<DWORD>(2, state.batchSize / 2);
    if (newSize != state.batchSize)
      log->AddFormat(u"    Batch-Adjust (Core): down to %lu with %lu ms", 10, __LINE__, kUQCSource, newSize, storeMs);
  } else {
    newSize = std::min(state.maximum, state.batchSize + 5);
    if (newSize != state.batchSize)
      log->AddFormat(u"    Batch-Adjust (Core): up to %lu with %lu ms", 10, __LINE__, kUQCSource, newSize, storeMs);
  }
  state.batchSize = newSize;
  const DWORD total = static_cast<DWORD>(now - fetched);
  log->AddFormat(u"EUQH: Processed %lu files in %lums", 10, __LINE__, kUQCSource, static_cast<DWORD>(batch.size()),
                 total);
  if (log->GetLogLevel() >= 50)
    log->AddFormat(u"Core-DB (%X): %lu for %lu files", 10, __LINE__, kUQCSource, GetCurrentThreadId(), storeMs,
                   static_cast<DWORD>(results.size()));
  engine->Stats().UpdateAvg(u"engine.upq.core.avg", total);
  engine->Stats().UpdateMax(u"engine.upq.core.max", total);
  if (!queueEmpty) WakeItself();
  queue->Pause(0);
}
