#pragma once
// The image cache of the web services: on disk, under the cache folder and
// the database's unique id, one JPEG or PNG file per catalogued file and
// configured long edge, plus one per file for its stored thumbnail. The
// endpoints ask it for the width and height a cache image has or will have
// (without making it) and for its counters; it is slot 0 of the service's
// caches and asks for no engine events.
//
// Two maps speed the endpoints up: the size cache (cache path + size code ->
// width, height) answers dimension requests without reading an image, and
// the look-up cache ((file, size) -> path) answers repeated requests for
// images known to be present. Each map, the counters and the ignored set
// have a lock of their own; no code holds two of them, none is held while an
// image is read or written. Start and Stop run on the service's thread, the
// rest on any thread.
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/VXCriticalSection.h"
#include "webservices/RKWSExport.h"
#include "webservices/caches/RKWSCacheBase.h"
#include "webservices/sessions/RKWSACL.h"
#include "win32/OleAuto.h"
#include "win32/SystemInfo.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class COrvidaWebServices;
class CRKCatFile5;
class CRKURI;
class CRKWSICDelegate;
class CRKWSICDelegatePurge;
class VXJSONNode;
class VXPIP;

// A requested image size; callers start from a box of zeros.
struct RKWS_API SImageSize {
  enum EType : LONG { eFull = 0, eBox = 1, eLongEdge = 2, eShortEdge = 3, eThumbnail = 4 };

  LONG Type = eBox;
  LONG Width = 0;  // box (eBox)
  LONG Height = 0;
  LONG Size = 0;  // edge length (eLongEdge, eShortEdge)

  // The short text of cache file names and keys: "f", "n640x480", "l800",
  // "s400", "t"; empty for an unknown type.
  CString SizeCode() const;
};

class RKWS_API CRKWSImageCache : public CRKWSCacheBase {
 public:
  // The image layer's save formats the cache writes.
  enum : int { eFormatJPEG = 1, eFormatPNG = 301 };
  // The bits of the settings' CacheFlags the cache reads.
  enum : DWORD { eFlagAutoUpdate = 2, eFlagAutoPurge = 4, eFlagFavorEmbeddedPreview = 1024 };

  struct SCounters {
    UINT hits = 0;
    UINT filesChecked = 0;
    UINT filesCreated = 0;
    UINT filesPreloaded = 0;
    ULONGLONG totalTime = 0;  // milliseconds, as the three below
    ULONGLONG avgProcessingTime = 0;
    ULONGLONG maxCreateTime = 0;
    ULONGLONG avgCreateTime = 0;
  };

  explicit CRKWSImageCache(COrvidaWebServices* owner);
  ~CRKWSImageCache() override;

  // False only when the cache root cannot be made.
  bool Start() override;
  bool Stop() override;
  // Appends the object "images".
  void AddStatistics(std::shared_ptr<VXJSONNode> parent) override;

  // root + first two digits of the id + "\" + id + "_" + size code + extension.
  virtual CString GetCacheFileName(UINT file, const SImageSize& size, const CString& extension);
  // PNG for the source extensions that may hold transparency or many bits,
  // JPEG for every other one.
  virtual void GetCacheFormat(UINT file, const CString& sourceExtension, int& format, CString& extension);
  // The width and height of the cache image of the file at the size, worked
  // out from the catalogue's record (or the thumbnail) and kept in the size
  // cache; false when they could not be found (the outputs are then 0).
  virtual bool GetImageDimensions(UINT file, const CString& cachePath, const SImageSize& size, LONG& width,
                                  LONG& height, bool resolveProxy);

  // The cache image of the file at the size's Size (a configured long edge,
  // or 0 for the thumbnail), made or renewed when needed; path (may be null)
  // receives its path. False when that size is not configured or the image
  // could not be made.
  virtual bool CreateImage(UINT file, const SImageSize& size, bool force, CString* path);
  // The cache images of the file's proxy at the configured size (-1: at
  // every configured size) exist and are current afterwards; force renews
  // current ones too. A stop event (may be null) found set ends the call
  // before the next size, with true. An image is replaced, never deleted
  // first, so that a reader meets the old image or the new one, whole.
  virtual bool CreateImages(UINT file, bool force, LONG size, CString* path, HANDLE stop);
  // The cache image of the file at the size (the thumbnail or a configured
  // long edge; no other size is kept): without create only a present,
  // current one (known to the look-up cache or found on disk), with it the
  // one CreateImage gives. False when there is none.
  virtual bool GetCachedImage(UINT file, const SImageSize& size, bool create, CString& path);
  // Queues the files at the size (-1: every configured one) for the
  // background workers, which take the entry queued last first; the flag
  // is not read. Always true.
  bool CreateImages(const std::vector<UINT>& files, bool unused, LONG size);
  // Drops the file's look-up entries of every configured size; the flag is
  // not read.
  void RemoveLookupEntries(UINT file, bool unused);
  // The workers for the processor count and the CacheThreads setting: by
  // the processors (2 to 8) for 0, else the setting up to 4 per processor.
  static UINT WorkerCount(DWORD processors, LONG configured);
  size_t QueueLength();
  size_t WorkerThreads() const { return m_workers.size(); }
  bool HasPurgeThread() const { return m_purge != nullptr; }
  // The picture of the proxy's source file with the proxy's transforms
  // applied: first at the size (-1: the largest configured) with the
  // embedded-preview option of the settings, in full when that fails or is
  // too small. False (logged) when no plug-in reads it.
  bool LoadOriginalImage(UINT proxy, const CRKURI& location, LONG size, VXPIP& image);

  // The folder and its missing parents; false (logged) when it cannot be made.
  bool EnsureFolder(const CString& path);

  // Why pictures cannot be read, told to the administrator through system
  // messages and the log; none of them changes what the cache makes.
  // One "drive.unavailable" message per off-line drive or medium of the
  // catalogue's top folders.
  void CheckOfflineDrives();
  // Logs the extensions the image layer's loaders read and keeps them as the
  // set DiagnoseFile decodes; false when there is no plug-in manager.
  bool EnumerateLoaders();
  // After both loads of a source failed: whether it can be opened (a
  // "file.permissions" message per folder otherwise) and, for a file a
  // loader claims, which decoding step fails ("file.wic-codec-error"). At
  // most 10 messages per start. Always true.
  bool DiagnoseFile(const CString& path);
  // The decoding steps of the image layer on the file, each logged; the
  // failing step's line goes to error. False when neither the full picture
  // nor a preview could be had.
  bool DecodeDiagnosis(const CString& path, CString& error);
  const std::set<CString>& LoaderExtensions() const { return m_loaderExtensions; }
  // The file whose picture stands for the file on the web, else the file.
  UINT ResolveProxy(UINT file);

  const CString& CacheRoot() const { return m_cacheRoot; }
  const std::vector<LONG>& Sizes() const { return m_sizes; }
  SCounters Counters();
  // Adds one call's checked and created images and its elapsed milliseconds.
  void AddCall(UINT checked, UINT created, ULONGLONG elapsed);

 protected:
  friend class CRKWSICDelegate;
  friend class CRKWSICDelegatePurge;

  // The cache access list's files, sorted by folder, queued at every size.
  void FillQueueFromACL();
  void StartWorkers(bool autoUpdate);
  // Stops every thread and waits until it has ended, then deletes it.
  void StopWorkers();

  // A present image: its path, the file it was made from and its last-write
  // time, against which a later change of that file's record is seen.
  struct SLookupEntry {
    CString path;
    UINT proxy = 0;
    DATE written = 0;
  };
  struct SCreateCall;
  // The path of a present image of the lookup cache; a hit whose file has
  // gone, or whose source's record changed after it was written, is
  // dropped, so that the image is made again.
  bool FindLookup(UINT file, LONG size, CString& path);
  void EnterLookup(UINT file, LONG size, const SLookupEntry& entry);
  // Whether the record of the file was changed or its cache images were
  // asked to be renewed after the time.
  bool ChangedSince(const CRKCatFile5& record, DATE written) const;
  bool OpenCall(SCreateCall& call);
  // One configured size of a call; false ends the call's loop.
  bool MakeSize(SCreateCall& call, LONG size);
  bool CacheTarget(SCreateCall& call, LONG size, CString& path, int& format);
  // Whether an existing image may stay (entered as present when it may).
  bool KeepExisting(SCreateCall& call, LONG size, const CString& path);
  bool TakeWorkingImage(SCreateCall& call, LONG size, VXPIP& work);
  bool ScaleAndSave(SCreateCall& call, LONG size, VXPIP& work, const CString& path, int format, bool existed);
  // Fills the size cache for the image just found or made.
  void NoteDimensions(SCreateCall& call, LONG size, const CString& path);
  void CountHit();
  // An image handed out gets its access time set to now (at most once a day)
  // so that the purge sees it used on mounts that keep no access times.
  void NoteHandedOut(const CString& path);
  bool IsIgnored(UINT file);
  void Ignore(UINT file);
  bool FindSize(const CString& key, LONG& width, LONG& height);
  void EnterSize(const CString& key, LONG width, LONG height);
  void ClearMaps();

  SYSTEM_INFO m_systemInfo{};
  CString m_cacheRoot;
  VXCriticalSection m_sizeLock;
  std::map<CString, std::pair<LONG, LONG>> m_sizeCache;
  UINT m_sizeMemory = 0;
  VXCriticalSection m_lookupLock;
  std::map<std::pair<UINT, LONG>, SLookupEntry> m_lookupCache;
  UINT m_lookupMemory = 0;
  VXCriticalSection m_queueLock;
  std::vector<std::pair<UINT, LONG>> m_queue;  // (file, size); filled by the background workers
  std::vector<LONG> m_sizes;                   // ascending, 0 (the thumbnail) first
  VXCriticalSection m_statisticsLock;
  SCounters m_counters;
  VXCriticalSection m_ignoreLock;
  CBitVector m_ignored;
  std::set<CString> m_excludedExtensions;  // upper case, with the dot
  LONG m_largestSize = 0;
  CRKWSACL::SACLSet m_allowed;  // what CacheAcl allows, worked out at Start under auto-update
  UINT m_workerCount = 0;
  std::vector<std::unique_ptr<CRKWSICDelegate>> m_workers;
  std::unique_ptr<CRKWSICDelegatePurge> m_purge;
  // Written at Start only; upper case, with the dot.
  std::set<CString> m_loaderExtensions;
  VXCriticalSection m_diagnosisLock;  // guards the three below
  UINT m_loadDiagnoses = 0;           // DiagnoseFile calls from LoadOriginalImage
  UINT m_diagnosisMessages = 0;
  std::set<CString> m_reportedFolders;  // lower case
};
