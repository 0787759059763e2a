#pragma once
// Preview images of catalogued files as JPEG files in the database's cache
// folder, and a temporary folder per user for previews of the current run.
// Previews are made once, loaded on a few loader threads (with cancellation
// by tag), counted on a statistics thread and purged within the size limit.
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/VXCriticalSection.h"
#include "engine/RKEngineExport.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKCacheManagerLoaderDelegate;
class CRKCacheManagerStatsDelegate;
class VXPIP;
struct HMONITOR__;

class RKENGINE_API CRKCacheManager {
 public:
  // Sharpening of loaded previews: flags bit 0 scales the amount with the
  // reduction, bit 1 leaves images that were not reduced alone.
#pragma pack(push, 4)
  struct RKENGINE_API SSharpenParams {
    DWORD Reserved = 0;
    DWORD Flags = 0;
    double Radius = 0.8;
    BYTE Amount = 80;
    BYTE Threshold = 10;
    BYTE Padding[6] = {};
  };
#pragma pack(pop)

  // File counts and byte totals of the two folders, sub-folders included.
  struct RKENGINE_API SStats {
    DWORD CacheFiles = 0;
    DWORD Reserved1 = 0;
    ULONGLONG CacheBytes = 0;
    DWORD TempFiles = 0;
    DWORD Reserved2 = 0;
    ULONGLONG TempBytes = 0;
    void Clear() { *this = SStats(); }
  };

  // An asynchronous load's record, owned by the caller and kept alive until
  // the load's message arrives. The loader fills Image under Lock.
  struct RKENGINE_API SAsynchInfo {
    SAsynchInfo();
    ~SAsynchInfo();
    SAsynchInfo(const SAsynchInfo&) = delete;
    SAsynchInfo& operator=(const SAsynchInfo&) = delete;

    VXCriticalSection Lock;
    DWORD CallerValue = 0;
    // A new request with the same tag cancels the load still running for it.
    DWORD Tag = 0;
    HWND Window = nullptr;
    VXPIP* Image = nullptr;
    // Pixels: images within it get the conditional profile and sharpening.
    DWORD SizeLimit = 800;
    BYTE ProfileApplied = 0;
    BYTE Sharpened = 0;
    DWORD ProfileMs = 0;
    DWORD SharpenMs = 0;
    // Manual-reset; set when the load ends.
    HANDLE Done = nullptr;
  };

  // Flags of GetCacheImage and of the loads.
  enum : DWORD {
    eFlagCreateTemporary = 0x01,
    eFlagNoCacheFolder = 0x02,
    eFlagAsynch = 0x04,
    eFlagProfile = 0x08,
    eFlagSharpen = 0x10,
    eFlagProfileWithinLimit = 0x20,
    eFlagSharpenWithinLimit = 0x40,
    eFlagUsePreviewOfJPEG = 0x80,
  };

  CRKCacheManager();
  virtual ~CRKCacheManager();
  CRKCacheManager(const CRKCacheManager&) = delete;
  CRKCacheManager& operator=(const CRKCacheManager&) = delete;

  // The folder gets its backslash; the temporary folder is "temp\<user>\"
  // below it. Both are made when missing; old temporary previews go; the
  // statistics thread and the loaders start.
  void Open(CRKEngine5* engine, const CString& folder);
  // Stops the loaders, empties the temporary folder, purges and stops the
  // statistics thread.
  void Close();
  bool IsOpen() const { return m_engine != nullptr && !m_rootFolder.IsEmpty(); }

  const CString& RootFolder() const { return m_rootFolder; }
  const CString& TempFolder() const { return m_tempFolder; }
  const SSharpenParams& DefaultSharpening() const { return m_sharpen; }
  LONG CreationCount() const { return m_created.load(); }
  UINT LoaderCount() const { return m_loaderCount; }
  // Index above 8 gives preset 8.
  static void GetSharpenPreset(UINT index, SSharpenParams& params);
  // The registered window message "CRKCacheManagerMsg".
  static UINT REG_MSG();
  // The user name as one path component: characters Windows does not allow
  // in names and control characters become '_'; empty, "." and ".." become
  // "user".
  static CString SafeFolderName(const CString& name);

  // ---- statistics and purging (RKCacheManager.cpp)
  // With refresh, a dirty count is redone at once on the calling thread.
  void GetStats(SStats& stats, bool refresh) const;
  void PurgeCache();

  // ---- loading (RKCacheManagerLoad.cpp)
  // Finds, creates when the flags allow it, and loads a file's preview
  // (or the file itself when it is shown from its own JPEG data).
  bool GetCacheImage(UINT fileId, VXPIP* image, DWORD flags, HMONITOR__* monitor, const CSize& size,
                     SAsynchInfo* record, DWORD userValue, UINT verb, const SSharpenParams* sharpen);
  // The preview path of the file (or its stand-in by the verb); true when it exists.
  bool GetCacheImageFileName(UINT fileId, CString& path, UINT verb, bool temporary) const;
  // Copies an image file as the file's preview; no event.
  bool ImportCacheImage(const CString& imagePath, UINT fileId, UINT verb);
  // The sharpening amount for an image reduced from full size (flags bit 0).
  static BYTE ScaledSharpenAmount(const SSharpenParams& sharpen, LONG fullWidth, LONG fullHeight, LONG width,
                                  LONG height);

  // ---- creation (RKCacheManagerCreate.cpp)
  // The user value comes back in the flags of the start and end events.
  bool CreateCacheImage(UINT fileId, bool temporary, VXPIP* source, bool unused, DWORD userValue);

  // ---- a file's preview removed and copied (RKCacheManagerFiles.cpp)
  // Events of group 520: the cache is busy (1), a preview's creation started
  // (2 with 0) or ended or a preview was copied (2 with 1, second the file),
  // a preview was deleted (3, first number the file).
  static constexpr UINT kEventGroup = 520;
  enum : UINT { eEventBusy = 1, eEventCreated = 2, eEventRemoved = 3 };
  // "<root>\<first two digits>\<id>.jpg", in the temporary folder "<temp><id>.jpg".
  CString GetFileName(UINT fileId, bool temporary) const;
  // The folder part of GetFileName, with its backslash.
  CString GetFileFolder(UINT fileId, bool temporary) const;
  // 10001 also when the file has no preview.
  DWORD RemoveCacheImage(UINT fileId);
  void RemoveCacheImage(const std::vector<UINT>& fileIds);
  // The source's preview over the target's; false when the source has none.
  bool CopyCacheImage(UINT source, UINT target);
  bool StatsDirty() const { return m_statsDirty; }

  // ---- which files have a preview, while an operation copies many files
  // Within the scope CopyCacheImage asks a listing of the cache folder
  // whether the source has a preview, not the disk once a file: the root is
  // listed once, each sub-folder on its first question. The previews this
  // manager makes, imports, copies or removes meanwhile keep it current;
  // the cache folder is the manager's own, no one else writes there. A
  // listing that fails leaves the look at the disk. Scopes nest; a null
  // manager opens none.
  class RKENGINE_API CListingScope {
   public:
    explicit CListingScope(CRKCacheManager* manager);
    ~CListingScope();
    CListingScope(const CListingScope&) = delete;
    CListingScope& operator=(const CListingScope&) = delete;

   private:
    CRKCacheManager* m_manager;
  };
  // The file's preview in the cache folder is there: from the listing
  // within a scope, else from the disk.
  bool HasCacheImage(UINT fileId) const;

  // ---- whether a file's preview is current (RKCacheManagerCheck.cpp)
  enum ECheckCacheImageResult : int {
    eCacheImageCurrent = 0,
    eCacheImageMissing = 1,
    eCacheImageOlder = 2,
    eCacheImageNotNeeded = 3,  // the file is shown from its own JPEG data
  };
  // The file, or the one standing in for it by the verb (0: the file itself).
  ECheckCacheImageResult CheckCacheImage(UINT fileId, UINT verb, bool temporary) const;
  // The same for a catalogued file whose name the caller holds (a scan
  // that has just matched it), when the file stands for itself.
  ECheckCacheImageResult CheckCacheImage(UINT fileId, const CString& name, UINT verb, bool temporary) const;
  // Option 690 is on and the file's extension is a JPEG one.
  bool IsJPEG(UINT fileId) const;

 protected:
  bool StartupCheck();
  void RemoveTempFiles();
  bool CheckCreateFolder(const CString& folder);
  bool LoadCacheImage(const CString& path, UINT fileId, UINT sourceId, VXPIP* image, DWORD flags, const CSize& size,
                      HMONITOR__* monitor, SAsynchInfo* record, const SSharpenParams* sharpen);

 private:
  friend class CRKCacheManagerLoaderDelegate;
  friend class CRKCacheManagerStatsDelegate;
  // Counts both folders into the statistics (any thread).
  void UpdateStats() const;
  UINT FileOrStandIn(UINT fileId, UINT verb) const;
  // The file's preview is there and no older than the file.
  ECheckCacheImageResult CheckPreview(UINT file, bool temporary) const;
  // Every 100th creation or copy purges when purging is on.
  void CountCreation();
  void StopLoaders();

  CRKEngine5* m_engine = nullptr;
  CString m_rootFolder;
  CString m_tempFolder;
  SSharpenParams m_sharpen;
  // Previews made or copied since Open; copies come from any thread.
  std::atomic<LONG> m_created{0};
  std::unique_ptr<CRKCacheManagerStatsDelegate> m_statsThread;
  mutable VXCriticalSection m_statsLock;
  mutable SStats m_stats;
  static constexpr UINT kMaxLoaders = 4;
  std::unique_ptr<CRKCacheManagerLoaderDelegate> m_loaders[kMaxLoaders];
  UINT m_loaderCount = 0;
  VXCriticalSection m_dispatchLock;
  VXCriticalSection m_purgeLock;
  // Background under transparent previews, drawn once and reused.
  std::unique_ptr<VXPIP> m_checkerboard;
  // ---- a file's preview removed and copied
  VXCriticalSection m_checkerboardLock;
  // ---- the listing of the open scopes (under m_listingLock)
  struct SListing {
    bool rootListed = false;
    // A listing failed: the disk is asked until the last scope closes.
    bool failed = false;
    // The sub-folders there, by their number, and the previews of each one listed.
    std::set<ULONG> folders;
    std::map<ULONG, std::set<UINT>> files;
  };
  // The number of the sub-folder the file's preview is in.
  static ULONG CacheFolderNumber(UINT fileId);
  // A preview made, copied (there) or removed (not there) at the file's name.
  void NoteCacheImage(UINT fileId, bool there);
  // Under m_listingLock: the listing's answer, or none when it has none.
  std::optional<bool> ListedCacheImage(UINT fileId) const;
  mutable VXCriticalSection m_listingLock;
  int m_listingScopes = 0;
  mutable SListing m_listing;
  mutable std::atomic<bool> m_statsDirty{false};
};
