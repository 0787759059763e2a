// The image cache: the layout of its files, the sizes its images have and
// its counters.
#include "webservices/imagecache/RKWSImageCache.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXStringHelper.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKThumb.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/imagecache/RKWSICDelegate.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/MulDiv.h"

namespace {

// Lays out the cache on disk, answers how wide and high an image is or will be, and keeps the
// counters and the set of ignored files. Start ends a former run, rebuilds the root, the size list
// and the excluded extensions from the settings, and starts the workers last; Stop ends the
// workers before it clears the maps. A dimension request goes to the size cache first, then to the
// sides in the catalogue record, and last to the thumbnail or the file itself. The maps, counters
// and ignored set are reached under their own locks, taken one at a time.
constexpr DWORD kEngineOk = 10001;

// Whether the file's enabled transforms turn its picture by a quarter or
// three quarters an odd number of times.
bool SwapsSides(CRKEngine5* engine, UINT file) {
  // A file whose transforms cannot be read counts as not turned. Turns cancel out: 90 and 270
  // toggle twice and give false, while 90, 180 and nothing more toggles once and gives true.
  CRKFileTransform5 transforms;
  if (engine->GetFileTransforms(file, &transforms) != kEngineOk) return false;
  bool swap = false;
  for (const auto& step : transforms.Transforms()) {
    if (step.m_eType != CRKFileTransform5::STransform::eRotate || !step.IsEnabled()) continue;
    // The cast drops the fraction, so 90.4 counts as 90. An angle such as 45 or 180 leaves the
    // result as it is.
    const int angle = static_cast<int>(step.m_fAngle);
    if (angle == 90 || angle == 270 || angle == -90 || angle == -270) swap = !swap;
  }
  return swap;
}

// The cache extension of a thumbnail by its stored format.
CString ThumbExtension(const CRKThumb& thumb) {
  // Has to agree with the choice CacheTarget makes for size 0; otherwise the key of the size cache
  // would name a file that is not the one written.
  return thumb.Format() == CRKThumb::eFormatPNG ? CString(u".png") : CString(u".jpg");
}

}  // namespace

// The code is part of the file name and of the size cache key. After a change of a prefix the
// images already on disk are no longer found under their new names.
CString SImageSize::SizeCode() const {
  CString code;
  switch (Type) {
    case eFull:
      code = u"f";
      break;
    case eBox:
      code.Format(u"n%ldx%ld", Width, Height);
      break;
    case eLongEdge:
      code.Format(u"l%ld", Size);
      break;
    case eShortEdge:
      code.Format(u"s%ld", Size);
      break;
    case eThumbnail:
      code = u"t";
      break;
    default:
      break;
  }
  return code;
}

CRKWSImageCache::CRKWSImageCache(COrvidaWebServices* owner) : CRKWSCacheBase(owner, 0) {}

// A cache dropped while its threads run (a service ended without Stop) ends
// them first: they work on this object.
CRKWSImageCache::~CRKWSImageCache() { StopWorkers(); }

bool CRKWSImageCache::Start() {
  CTZLLogfile* log = Owner->LogFile();
  CTZLogfileMethodTracker tracker(log, 5, u"CRKWSImageCache::Start", __LINE__, RK_SOURCE_FILE);
  // Start may meet a running cache. The threads have to end first, because members without a lock
  // are rewritten below.
  Stop();
  {
    VXCriticalSectionLock lock(&m_ignoreLock);
    // MakeSize enters files whose source could not be loaded, and unforced calls skip them; this
    // reset lets such files be tried again.
    m_ignored.Reset();
  }
  {
    VXCriticalSectionLock lock(&m_statisticsLock);
    // The Stop above has already logged the counters of the former run.
    m_counters = SCounters();
  }
  const COrvidaWebServices::SSettings& settings = Owner->Settings();
  // No folder name names no folder: the file layer would take the root of
  // the disk instead. The cache then stays without a root and makes nothing.
  m_cacheRoot.Empty();
  if (settings.CacheFolder.IsEmpty()) {
    if (log) log->AddWarning(u"RKWS Cache Root Folder: none configured", 0, __LINE__, RK_SOURCE_FILE);
  } else {
    m_cacheRoot = settings.CacheFolder;
    VXFileSystem::AppendBackslash(m_cacheRoot);
    // File ids are unique within one database only, so the id in the path keeps databases that
    // share a cache folder apart. The root has to end in a backslash, as GetCacheFileName puts the
    // next folder name directly behind it.
    m_cacheRoot += Owner->Engine()->GetUniqueIDString();
    m_cacheRoot += u"\\";
    if (log) log->AddFormat(u"RKWS Cache Root Folder: %s", 2, __LINE__, RK_SOURCE_FILE, m_cacheRoot);
    if (!EnsureFolder(m_cacheRoot)) return false;
  }

  // The pictures are read by the plug-ins of the image layer; the log says
  // which extensions they cover, and the diagnosis decodes only those.
  {
    VXCriticalSectionLock lock(&m_diagnosisLock);
    // The limits on diagnoses and messages count per start.
    m_loadDiagnoses = 0;
    m_diagnosisMessages = 0;
    m_reportedFolders.clear();
  }
  EnumerateLoaders();
  GetSystemInfo(&m_systemInfo);

  // The list begins with 0 for the thumbnail, so it is not empty even when no size is configured.
  // Configured sizes 800, 400 and 800 give 0, 400, 800.
  m_sizes.assign(1, 0);
  for (const auto& [name, value] : settings.CacheSizes)
    if (std::find(m_sizes.begin(), m_sizes.end(), value) == m_sizes.end()) m_sizes.push_back(value);
  std::sort(m_sizes.begin(), m_sizes.end());
  // Relies on the sort: the last entry is the largest. LoadOriginalImage loads for this size when
  // a call wants every size.
  m_largestSize = settings.CacheSizes.empty() ? 0 : m_sizes.back();

  if ((settings.CacheFlags & eFlagAutoPurge) != 0) m_purge = std::make_unique<CRKWSICDelegatePurge>(this);
  {
    VXCriticalSectionLock lock(&m_queueLock);
    // Has to come before FillQueueFromACL, whose entries it would otherwise throw away.
    m_queue.clear();
  }
  m_workerCount = WorkerCount(m_systemInfo.dwNumberOfProcessors, settings.CacheThreads);
  const bool autoUpdate = (settings.CacheFlags & eFlagAutoUpdate) != 0;
  if (autoUpdate) FillQueueFromACL();
  CheckOfflineDrives();
  m_excludedExtensions.clear();
  std::vector<CString> pieces;
  // A setting of ".psd; .tif" ends up as .PSD and .TIF. OpenCall compares the whole upper-case
  // extension with its dot, so an entry without the dot matches nothing.
  VXStringHelper::Tokenize(settings.CacheIgnoreExts, pieces, u';', u'"', false, false);
  for (CString& piece : pieces) {
    piece.Trim();
    piece.MakeUpper();
    // An empty piece, as a trailing semicolon may leave, would exclude files that have no
    // extension.
    if (!piece.IsEmpty()) m_excludedExtensions.insert(piece);
  }
  // Comes last: CreateImages reads the root, the sizes and the excluded extensions without a lock,
  // so they must be complete before a worker runs.
  StartWorkers(autoUpdate);
  return true;
}

bool CRKWSImageCache::Stop() {
  CTZLLogfile* log = Owner->LogFile();
  CTZLogfileMethodTracker tracker(log, 5, u"CRKWSImageCache::Stop", __LINE__, RK_SOURCE_FILE);
  // Workers enter sizes and paths while they run; clearing the maps before they have ended would
  // let them fill up again.
  StopWorkers();
  ClearMaps();
  if (log) {
    // Read after the threads have ended, so the logged totals include their last images.
    const SCounters counters = Counters();
    log->AddFormat(u"ImageCache Stats: checked: %lu, created: %lu", 2, __LINE__, RK_SOURCE_FILE,
                   static_cast<ULONG>(counters.filesChecked), static_cast<ULONG>(counters.filesCreated));
  }
  return true;
}

void CRKWSImageCache::ClearMaps() {
  {
    VXCriticalSectionLock lock(&m_sizeLock);
    m_sizeCache.clear();
    m_sizeMemory = 0;
  }
  // The block above has released the size lock, so the two locks are not held together.
  VXCriticalSectionLock lock(&m_lookupLock);
  m_lookupCache.clear();
  m_lookupMemory = 0;
}

void CRKWSImageCache::AddStatistics(std::shared_ptr<VXJSONNode> parent) {
  if (!parent) return;
  auto node = std::make_shared<VXJSONNode>(u"images", VXJSONNode::TypeObject);
  auto add = [&node](auto&&... args) { node->AddElement(std::make_shared<VXJSONNode>(args...)); };
  {
    VXCriticalSectionLock lock(&m_sizeLock);
    add(u"sizeCacheSize", static_cast<UINT>(m_sizeCache.size()));
    add(u"sizeCacheMemoryUsage", m_sizeMemory);
  }
  {
    VXCriticalSectionLock lock(&m_lookupLock);
    add(u"lookupCacheSize", static_cast<UINT>(m_lookupCache.size()));
    add(u"lookupCacheMemoryUsage", m_lookupMemory);
  }
  {
    VXCriticalSectionLock lock(&m_queueLock);
    add(u"fileQueueSize", static_cast<UINT>(m_queue.size()));
  }
  add(u"autoUpdate", (Owner->Settings().CacheFlags & eFlagAutoUpdate) != 0);
  // The background workers are not part of this cache yet.
  add(u"autoUpdateThreads", UINT(0));
  // One copy taken under the lock, so that the figures below belong together while other threads
  // go on counting.
  const SCounters counters = Counters();
  add(u"hits", counters.hits);
  const double checked = counters.filesChecked == 0 ? 1.0 : static_cast<double>(counters.filesChecked);
  // GetCachedImage without create counts a look-up hit but no checked file, so hits can outnumber
  // checks. With 3 hits on 4 checks this gives 75; 5 hits on 2 checks would give 250 and are
  // capped at 100.
  add(u"hitsPercent", std::min(100.0, counters.hits * 100.0 / checked));
  add(u"filesChecked", counters.filesChecked);
  add(u"filesCreated", counters.filesCreated);
  add(u"filesPreloaded", counters.filesPreloaded);
  add(u"totalTime", counters.totalTime);
  add(u"avgProcessingTime", counters.avgProcessingTime);
  add(u"maxCreateTime", counters.maxCreateTime);
  add(u"avgCreateTime", counters.avgCreateTime);
  {
    VXCriticalSectionLock lock(&m_ignoreLock);
    add(u"filesIgnored", m_ignored.Count());
  }
  parent->AddElement(node);
}

CRKWSImageCache::SCounters CRKWSImageCache::Counters() {
  VXCriticalSectionLock lock(&m_statisticsLock);
  return m_counters;
}

// Takes the numbers of a whole CreateImages call at once. A call answered by the look-up cache
// does not come here, so its time is not part of the total.
void CRKWSImageCache::AddCall(UINT checked, UINT created, ULONGLONG elapsed) {
  VXCriticalSectionLock lock(&m_statisticsLock);
  SCounters& c = m_counters;
  c.totalTime += elapsed;
  c.filesChecked += checked;
  c.filesCreated += created;
  if (created != 0) {
    // The elapsed time is that of the call, not of one image: three images made in 900 ms raise
    // the maximum to 900.
    c.maxCreateTime = std::max(c.maxCreateTime, elapsed);
    c.avgCreateTime = c.totalTime / c.filesCreated;
  }
  // An image that was made counts here as checked and as created: 100 ms with 3 checked and 1
  // created give 100 / 4 = 25. The cast comes before the addition, so the sum cannot wrap at 32
  // bits.
  const ULONGLONG divisor = static_cast<ULONGLONG>(c.filesChecked) + c.filesCreated;
  c.avgProcessingTime = c.totalTime / (divisor == 0 ? 1 : divisor);
}

// Spreads the images over folders by leading digits: file 12345 at long edge 800 as JPEG lies at
// root, then 12\12345_l800.jpg, and file 7 lies in folder 7.
CString CRKWSImageCache::GetCacheFileName(UINT file, const SImageSize& size, const CString& extension) {
  CString id;
  id.Format(u"%lu", static_cast<ULONG>(file));
  CString path;
  path.Format(u"%s%s\\%lu_%s%s", m_cacheRoot, id.Left(2), static_cast<ULONG>(file), size.SizeCode(), extension);
  return path;
}

// Case does not matter: .Tif gives PNG, while an unlisted or empty extension gives JPEG.
// GetImageDimensions and CacheTarget both ask here, so that their paths for one file agree.
void CRKWSImageCache::GetCacheFormat(UINT, const CString& sourceExtension, int& format, CString& extension) {
  CString upper = sourceExtension;
  upper.MakeUpper();
  static const char16_t* const kPngSources[] = {u".PNG", u".TIF", u".PSD", u".TIFF", u".ICO", u".ICON"};
  const bool png = std::any_of(std::begin(kPngSources), std::end(kPngSources),
                               [&upper](const char16_t* candidate) { return upper == candidate; });
  format = png ? eFormatPNG : eFormatJPEG;
  extension = png ? u".png" : u".jpg";
}

bool CRKWSImageCache::EnsureFolder(const CString& path) {
  // The second existence check is for two threads making the same folder: the slower one fails to
  // create it, yet the folder is there.
  if (VXFileSystem::DirectoryExistsStatic(path) || VXFileSystem::CreateDirectoryW(path) ||
      VXFileSystem::DirectoryExistsStatic(path))
    return true;
  if (CTZLLogfile* log = Owner->LogFile())
    log->AddFormat(u"Failed to create cache folder at %s", 0, __LINE__, RK_SOURCE_FILE, path);
  return false;
}

// The web relation wins over the thumbnail one, and 0 means there is none. Only one step is taken;
// a proxy of the proxy is not followed.
UINT CRKWSImageCache::ResolveProxy(UINT file) {
  CRKRelationManager& relations = Owner->Engine()->RelationManager();
  if (const UINT proxy = relations.GetVerbFile(file, eVerbWeb)) return proxy;
  if (const UINT proxy = relations.GetVerbFile(file, eVerbThumbnail)) return proxy;
  return file;
}

bool CRKWSImageCache::IsIgnored(UINT file) {
  VXCriticalSectionLock lock(&m_ignoreLock);
  return m_ignored.Test(file);
}

// Takes the requested file, not its proxy; CreateImages tests the same id.
void CRKWSImageCache::Ignore(UINT file) {
  VXCriticalSectionLock lock(&m_ignoreLock);
  m_ignored.Set(file);
}

// A miss leaves the outputs untouched; GetImageDimensions has set them to 0 before.
bool CRKWSImageCache::FindSize(const CString& key, LONG& width, LONG& height) {
  VXCriticalSectionLock lock(&m_sizeLock);
  const auto found = m_sizeCache.find(key);
  if (found == m_sizeCache.end()) return false;
  width = found->second.first;
  height = found->second.second;
  return true;
}

void CRKWSImageCache::EnterSize(const CString& key, LONG width, LONG height) {
  VXCriticalSectionLock lock(&m_sizeLock);
  // Only a new key adds to the estimate, so a key of 40 characters adds 40 * 2 + 24 = 104 once,
  // however often its value is replaced.
  if (m_sizeCache.insert_or_assign(key, std::make_pair(width, height)).second)
    m_sizeMemory += static_cast<UINT>(key.GetLength()) * 2 + 24;
}

bool CRKWSImageCache::GetImageDimensions(UINT file, const CString& cachePath, const SImageSize& size, LONG& width,
                                         LONG& height, bool resolveProxy) {
  CTZLLogfile* log = Owner->LogFile();
  width = height = 0;
  try {
    CRKEngine5* engine = Owner->Engine();
    // NoteDimensions passes an id that is resolved already; resolving it again could lead on to
    // another file.
    const UINT id = resolveProxy ? ResolveProxy(file) : file;
    const bool thumbnailSize = size.Type == SImageSize::eThumbnail;
    CRKThumb thumb;
    bool thumbAtHand = false;
    // The key and the measuring below share one fetch; only a failed fetch is repeated.
    auto fetchThumb = [&]() {
      if (!thumbAtHand) thumbAtHand = engine->GetThumb(id, thumb) == kEngineOk;
      return thumbAtHand;
    };
    // What gets measured when the record has no sides: the given cache image or, without a path,
    // the source file.
    CString measure = cachePath;
    CString key;
    if (!cachePath.IsEmpty()) {
      // Gives for example a path ending in 12345_l800.jpg followed by l800. The branches below
      // build the same key from the file's id, so a request without a path finds what
      // NoteDimensions entered with one.
      key = cachePath + size.SizeCode();
    } else if (thumbnailSize) {
      key = fetchThumb() ? GetCacheFileName(id, size, ThumbExtension(thumb)) + size.SizeCode() : size.SizeCode();
    } else {
      CRKURI location;
      if (engine->GetFileURI(id, location) == kEngineOk) {
        const CString source(location.WindowsPath().c_str());
        int format = 0;
        CString extension;
        GetCacheFormat(id, VXFileSystem::GetExtFromFileName(source), format, extension);
        key = GetCacheFileName(id, size, extension) + size.SizeCode();
        measure = source;
      } else {
        key = size.SizeCode();
      }
    }
    if (FindSize(key, width, height)) return true;

    CRKCatFile5 record;
    const bool haveRecord = engine->GetFile(id, &record) == kEngineOk;
    const LONG W = haveRecord ? static_cast<LONG>(record.Properties().Width) : 0;
    const LONG H = haveRecord ? static_cast<LONG>(record.Properties().Height) : 0;
    // Both sides are needed, as they are divisors below. Without them the picture itself is
    // measured further down.
    if (W != 0 && H != 0) {
      const LONG S = size.Size;
      // A Size of 0 leaves the limits to the box. The minimum keeps each limit within the picture,
      // so a 400 x 300 picture in a 640 x 480 box stays 400 x 300.
      const LONG w0 = std::min(W, S != 0 ? S : size.Width);
      const LONG h0 = std::min(H, S != 0 ? S : size.Height);
      LONG w = w0, h = h0;
      switch (size.Type) {
        case SImageSize::eFull:
          w = W, h = H;
          break;
        case SImageSize::eBox:
          // Fits the width first and turns to the height when that is too tall. 3000 x 4000 in 640
          // x 480 would become 853 high, so the height 480 decides and the width is 360.
          if (MulDiv(w0, H, W) < h0)
            w = w0, h = MulDiv(w0, H, W);
          else
            w = MulDiv(h0, W, H), h = h0;
          break;
        case SImageSize::eLongEdge:
          // The same proportion as in ScaleAndSave, so that the answer matches the saved file:
          // 4000 x 3000 at 800 gives 800 x 600.
          if (W > H && W > S)
            w = S, h = MulDiv(S, H, W);
          else if (W <= H && H > S)
            w = MulDiv(S, W, H), h = S;
          break;
        case SImageSize::eShortEdge:
          // 4000 x 3000 at 600 gives 800 x 600: here the shorter side gets the length.
          if (W >= H && H > S)
            w = MulDiv(S, W, H), h = S;
          else if (W < H && W > S)
            w = S, h = MulDiv(S, H, W);
          break;
        case SImageSize::eThumbnail:
          if (fetchThumb()) w = static_cast<LONG>(thumb.Width()), h = static_cast<LONG>(thumb.Height());
          break;
        default:
          break;
      }
      // The sides so far are those before the transforms. A 4000 x 3000 picture turned by 90
      // degrees is reported as 600 x 800 at long edge 800.
      if (SwapsSides(engine, id)) std::swap(w, h);
      width = w;
      height = h;
      EnterSize(key, width, height);
      return true;
    }

    // The source of an ignored file could not be loaded, so it is not measured. The answer is true
    // with 0 x 0, and nothing enters the size cache.
    if (IsIgnored(file)) return true;
    bool found = false;
    if (thumbnailSize) {
      if (fetchThumb()) {
        width = static_cast<LONG>(thumb.Width());
        height = static_cast<LONG>(thumb.Height());
        found = true;
      } else if (log) {
        log->AddFormat(u"Failed to get cache dimensions for thumbnail [%lu]", 0, __LINE__, RK_SOURCE_FILE,
                       static_cast<ULONG>(id));
      }
    } else {
      ULONG measuredWidth = 0, measuredHeight = 0;
      VXPIP image(log);
      // The order matters: an empty path does not reach the file layer, nor a missing file the
      // image layer.
      found = !measure.IsEmpty() && VXFileSystem::FileExistsStatic(measure) &&
              image.GetImageDimensions(measure.GetString(), measuredWidth, measuredHeight);
      if (found) {
        width = static_cast<LONG>(measuredWidth);
        height = static_cast<LONG>(measuredHeight);
      } else if (log) {
        log->AddWarning((CString(u"Failed to get cache dimensions for file: ") + measure).GetString(), 0, __LINE__,
                        RK_SOURCE_FILE);
      }
    }
    EnterSize(key, width, height);
    return found;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}
