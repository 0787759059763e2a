#pragma once
// The base library's file-system class: static helpers on path texts, files
// and folders that every deliverable calls; the instance's caches of shell
// icons, drives and folders (which volume a path is on, whether a medium or
// folder is there now), its device notifications and the events it raises. Paths are Windows paths: backslashes, a
// folder in folder form ends with exactly one backslash, an extension keeps its dot, UNC paths begin with two
// backslashes. No helper throws: failures come back as false, an empty text or an unchanged output.
#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/RKLibExport.h"
#include "base/VXCriticalSection.h"
#include "base/VXFSFolder.h"
#include "win32/Afx.h"
#include "win32/FileApi.h"
#include "win32/Version.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class COleDateTime;
class CTZLLogfile;
class VXEvent;
class VXEventQueue;
class VXFileSystemMonitor;
namespace plat {
class DeviceChangeMonitor;
}
struct HICON__;
typedef HICON__* HICON;

// What GetVersionInfo reads from a file's version resource.
struct RKLIB_API VXFSFileVersionInfo {
  VS_FIXEDFILEINFO m_FixedInfo{};  // as the resource stores it
  CString m_strCompanyName;
  CString m_strFileDescription;
  CString m_strInternalName;
  CString m_strLegalCopyright;
  CString m_strOther;  // not touched by GetVersionInfo
  CString m_strOriginalFilename;
  CString m_strProductName;
  CString m_strPrivateBuild;
  CString m_strSpecialBuild;
};

class RKLIB_API VXFileSystem : public CObject {
 public:
  // All three may be null or 0.
  explicit VXFileSystem(CTZLLogfile* pLog = nullptr, VXEventQueue* pEventQueue = nullptr, UINT nEventID = 0);
  ~VXFileSystem() override;
  VXFileSystem(const VXFileSystem&) = delete;
  VXFileSystem& operator=(const VXFileSystem&) = delete;

  // Monitor threads read both while the owner may detach the queue: once
  // this returns, no event goes to the queue it replaced, so its owner may
  // destroy it.
  void SetEventQueue(VXEventQueue* pEventQueue, UINT nEventID) {
    std::unique_lock<std::shared_mutex> detach(m_eventQueueUse);
    m_pEventQueue = pEventQueue;
    m_nEventID = nEventID;
  }
  void SetLogFile(CTZLLogfile* pLog) { m_pLog = pLog; }
  VXEventQueue* EventQueue() const { return m_pEventQueue; }
  UINT EventID() const { return m_nEventID; }
  CTZLLogfile* LogFile() const { return m_pLog; }

  // ---- Drives, volumes and folder caches (VXFileSystemCaches.cpp) ----
  // What GetVolumeInformation reports, in its order.
  struct SVolumeInfo {
    CString m_strVolumeName;
    DWORD m_dwSerialNumber = 0;
    DWORD m_dwMaxComponentLength = 0;
    DWORD m_dwFileSystemFlags = 0;
    CString m_strFileSystemName;
    CString SerialNumberText() const { return FormatVolumeSerialNumber(m_dwSerialNumber); }
  };
  // A drive-cache entry.
  struct SFSDriveInfo {
    ULONGLONG m_nLoaded = 0;  // GetTickCount64 when read
    CString m_strDrive;       // the drive root, upper case, folder form
    SVolumeInfo m_Volume;
    UINT m_nDriveType = 0;
    bool m_bValid = false;  // the volume could be read
  };
  // A folder-cache entry.
  struct SFSFolderInfo {
    ULONGLONG m_nCheckTime = 0;  // GetTickCount64 of the last check; 0: stale
    bool m_bOnline = false;
  };
  // The folder-cache key: serial text and folder, both without regard to
  // case (compared and hashed in their folded forms, made once with the
  // key); the drive is kept, not compared.
  struct SFSFolderKey {
    CString m_strSerial;
    CString m_strFolder;
    CString m_strDrive;
    std::u16string m_foldedSerial;
    std::u16string m_foldedFolder;
    static SFSFolderKey Of(const CString& serial, const CString& folder);
    bool operator==(const SFSFolderKey& o) const;
  };
  struct SFSFolderKeyHash {
    size_t operator()(const SFSFolderKey& key) const;
  };

  static bool GetVolumeInfoStatic(const CString& strPath, SVolumeInfo& info);
  bool GetVolumeInfo(const CString& strPath, SVolumeInfo& info);
  // The volume serial of the first file in the root that answers.
  static bool GetVolumeSerialNumberStatic(const CString& strRoot, DWORD& dwSerial);
  // True when the drive-cache entry exists (serial 0 when it is not valid).
  bool GetVolumeSerialNumber(const CString& strPath, DWORD& dwSerial);
  // "1A2B-3C4D": upper-case hexadecimal without leading zeros, "0-0" for 0.
  static CString FormatVolumeSerialNumber(DWORD dwSerial);
  static UINT GetDriveTypeStatic(const CString& strPath);
  // The cached drive type; 0 (unknown) when there is none.
  UINT GetDriveTypeW(const CString& strPath);
  bool GetDiskBytes(const CString& strPath, ULONGLONG& nBytes);
  bool GetDiskFreeBytes(const CString& strPath, ULONGLONG& nBytes);
  // Tests: while on, GetDiskFreeBytes answers this number for every path.
  void SetDiskFreeBytesForTesting(bool bOn, ULONGLONG nBytes) {
    m_bFixedFreeBytes = bOn;
    m_nFixedFreeBytes = nBytes;
  }
  static bool GetDriveStrings(std::vector<CString>& drives);

  // Online tests. A serial text must match the medium exactly; MediaOnline
  // never accepts an empty one, DirectoryOnline accepts any medium with it.
  bool MediaOnline(const CString& strPath, const CString& strSerial);
  bool MediaOnline(const CString& strPath, DWORD dwSerial);
  bool DirectoryOnline(const CString& strPath, const CString& strSerial);
  bool DirectoryOnline(const CString& strPath, DWORD dwSerial);
  // The same, with the tick (GetTickCount64) until which the answer stands
  // unless the folder cache changes first (0: ask again at once).
  bool DirectoryOnline(const CString& strPath, DWORD dwSerial, ULONGLONG& validUntil);
  // Moves on whenever the folder cache forgets or clears entries: an answer
  // kept elsewhere since an earlier value may be stale.
  ULONGLONG FolderCacheGeneration() const { return m_nFolderCacheGeneration.load(std::memory_order_acquire); }

  // Empties both caches; raises event 10.
  void InvalidateCaches();

  // The watches a cached folder starts: (folder, with subfolders).
  static std::vector<std::pair<CString, bool>> FolderWatches(const CString& strPath);

  // Folder texts whose changes the monitor ignores.
  std::vector<CString>& FolderMonitorIgnore() { return m_FolderMonitorIgnore; }
  // Files whose changes the monitor drops before anything else, compared
  // whole and without regard to case: the open database's own files, which
  // every write of the database changes.
  void IgnoreFileChanges(const CString& strPath, bool bIgnore);
  bool FileChangesIgnored(const CString& strPath) const;

  // The folder monitor's front: without a monitor these do nothing and give
  // false, 0 or 999999.
  bool BeginMonitorFolder(const CString& strFolder, bool bSubtree, DWORD dwNotifyFilter);
  void EndMonitorFolder(const CString& strFolder);
  void EnableFolderMonitoring(bool bOn);
  void PauseFolderMonitoring(bool bOn);
  bool FolderMonitoringEnabled() const;
  bool FolderMonitoringPaused() const;
  UINT FolderMonitoringEventCount() const;
  ULONGLONG FolderMonitoringIdleTime() const;
  // Tests: the monitor behind the front (null without one), for its hooks.
  VXFileSystemMonitor* FolderMonitorForTesting() const { return m_pMonitor; }

 protected:
  bool GetDriveCacheItem(const CString& strPath, SFSDriveInfo& info);
  bool GetFolderCacheItem(const CString& strPath, const CString& strSerial, SFSFolderInfo& info);
  void InvalidateFolderCache(const CString& strFolder, bool bRecursive);
  // A device notification: kind 1 arrival, 0 removal or change (with the
  // drive root that went, or empty).
  void OnFileSystemWndMessage(UINT nKind, const CString& strDrive, DWORD dwFlags);
  // Hands an event to the event queue, merging a modified event (codes 20
  // and 30) into a waiting one of the same id and path.
  void RaiseEvent(const VXEvent* pEvent);
  // The platform's device notification, as WM_DEVICECHANGE carries it.
  void OnDeviceChange(UINT nEventType, const void* pData);

 private:
  friend class VXFileSystemMonitor;  // raises its events and marks folders stale
  bool GetDiskSpace(const CString& strPath, ULONGLONG& nAvailable, ULONGLONG& nTotal);
  void StartCachesAndMonitors();
  void StopCachesAndMonitors();
  void RaiseSimpleEvent(UINT nCode);
  static CString DriveRootOf(const CString& strPath);

 public:
  // ---- end of drives, volumes and folder caches ----

  // ---- File and folder snapshots (VXFileSystemSnapshots.cpp) ----
  // -1, 0 or 1 by last-write time; 0 when either file cannot be loaded.
  static int CompareFileTime(const CString& strPath1, const CString& strPath2);
  static bool GetFileInformationStatic(const CString& strPath, VXFSFile& file);
  // With pSerial: the volume serial text of the path's drive.
  bool GetFileInformation(const CString& strPath, VXFSFile& file, CString* pSerial = nullptr);
  bool ScanFolder(const CString& strPath, DWORD dwFlags, const std::vector<CString>& patterns, bool bRegExp,
                  VXFSFolder& folder, int nMaxDepth = 0, VXFSFolder::Callback pfnCallback = nullptr,
                  void* pUserData = nullptr);
  // ---- end of file and folder snapshots ----

  // ---- Path texts ----
  // Splits the absolute, trimmed form of a path; each output may be null. A
  // local path gives drive (C:), folder (\Photos\2020\), name and extension
  // (from the last dot of the last component). A UNC path gives the drive
  // \\server\share\ (the whole path when it has fewer than four
  // backslashes), the folder without leading or trailing backslash
  // (Photos\2020), and name and extension split at the FIRST dot of the last
  // component. Parts of any length are split.
  static void FileSplit(const CString& strPath, CString* pDrive, CString* pDir, CString* pName, CString* pExt);
  // Drive and folder of FileSplit, in folder form.
  static CString GetPathFromFileName(const CString& strPath);
  static CString GetNameFromFileName(const CString& strPath);
  static CString GetNameExtFromFileName(const CString& strPath);
  // From the last dot to the end, unless a backslash comes first (then empty).
  static CString GetExtFromFileName(const CString& strPath);
  // The same in place, for readers of many names: a part of the text given.
  static std::u16string_view GetExtViewFromFileName(std::u16string_view path);
  // The last folder name (C:\Photos\2020\ gives 2020; a root gives "").
  static CString GetFolderName(const CString& strPath);
  static void AppendBackslash(CString& strPath);
  static void RemoveBackslash(CString& strPath);
  // Both cut the text at its last dot, wherever it is.
  static void AppendExtension(CString& strPath, const CString& strExt);
  static void RemoveExtension(CString& strPath);
  // Before / from the first dot of a name (IMG_1.CR2.xmp: IMG_1 and .CR2.xmp).
  static CString GetBuddyName(const CString& strName);
  static CString GetBuddyExt(const CString& strName);
  // True when the path lies in the base folder (ignoring case, whole folder
  // names only: C:\PhotosOld is not inside C:\Photos); out = the rest without
  // leading backslashes. Otherwise false and out empty.
  static bool GetRelativePathName(const CString& strBase, const CString& strPath, CString& strOut);
  // The absolute form; relative paths are taken against pszBase when it names
  // an existing folder, else against the current folder (which is never
  // changed). Paths of any length; a path without absolute form comes back as given.
  static CString FullPath(const CString& strPath, LPCWSTR pszBase = nullptr);
  static bool IsUNCPath(const CString& strPath);
  // The platform's long or short form; the input when the call fails.
  static CString GetLongPathNameW(const CString& strPath);
  static CString GetShortPathNameW(const CString& strPath);
  // The folder chain of a path: cumulative gets C:, C:\Photos, C:\Photos\2020
  // and names C:, Photos, 2020 for C:\Photos\2020\IMG_0042.jpg; folder
  // C:\Photos\2020, folderNoDrive \Photos\2020\ (for UNC \server\share\dir\),
  // name IMG_0042, ext .jpg; digits gets the first run of digits of the name
  // APPENDED. A path without any dot is a folder chain only. Outputs may be null.
  static void Tokenize(const CString& strPath, std::vector<CString>& cumulative, std::vector<CString>& names,
                       CString* pFolder, CString* pFolderNoDrive, CString* pName, CString* pExt, CString* pDigits);

  // ---- Files and folders ----
  // The folder and every missing parent; false at the first folder that
  // cannot be made (those made so far stay).
  static bool CreateDirectoryW(const CString& strPath, LPSECURITY_ATTRIBUTES pSecurity = nullptr);
  // A file (never a folder: false), to the recycle bin when asked; silent.
  static bool DeleteFileW(const CString& strPath, bool bToRecycleBin);
  // A folder with its content; a trailing backslash is ignored.
  static bool DeleteFolder(const CString& strPath, bool bToRecycleBin);
  // Without bFailIfExists an existing target goes to the recycle bin, but
  // only once the copy is complete beside it; a failed copy leaves both files
  // as they were. With bCopyTimes the source's times are put on the copy.
  // With bFlush the copy and its folder are on the disk when it returns;
  // without, the copy is whole but may still be on its way there.
  static bool CopyFileW(const CString& strSource, const CString& strTarget, bool bFailIfExists, bool bCopyTimes,
                        bool bFlush = true);
  // As CopyFileW: an existing target goes to the recycle bin once the source
  // has arrived beside it; a failed move puts the source back.
  static bool MoveFileW(const CString& strSource, const CString& strTarget, bool bFailIfExists);
  // Without bFailIfExists an existing target (a different file, not the same
  // one under another case) is replaced atomically.
  static bool RenameFile(const CString& strOld, const CString& strNew, bool bFailIfExists);
  // Renames (a change of case only) or moves a folder; never replaces.
  static bool RenameFolder(const CString& strOld, const CString& strNew, bool bAllowUndo);
  // name-n.ext beside the path for the first free n of 1 to 1999, then
  // name-r-n.ext with random r; false when none is free.
  static bool GetUniqueFileName(const CString& strPath, CString& strOut);
  // The private temporary folder, in folder form.
  static CString GetTempPathW();
  // A new empty file "RKT....tmp" there; empty on failure.
  static CString GetTempFileNameW();
  static bool GetTempFileNameW(const CString& strFolder, const CString& strPrefix, CString& strOut);

  // ---- Existence, attributes, sizes and times ----
  static bool FileExistsStatic(const CString& strPath);
  bool FileExists(const CString& strPath) const { return FileExistsStatic(strPath); }
  static bool DirectoryExistsStatic(const CString& strPath);
  bool DirectoryExists(const CString& strPath) const { return DirectoryExistsStatic(strPath); }
  bool IsHidden(const CString& strPath) const;
  bool IsSystem(const CString& strPath) const;
  static bool IsReadOnly(const CString& strPath);
  bool SetReadOnly(const CString& strPath, bool bReadOnly);
  // True when the file cannot be opened for reading without sharing (a
  // missing file counts as locked).
  bool IsLocked(const CString& strPath) const;
  // From the folder entry: works for files others keep open.
  static bool GetFileSize(const CString& strPath, ULONGLONG& nSize);
  static bool GetCompressedFileSizeW(const CString& strPath, ULONGLONG& nSize);
  static bool IsFileCompressed(const CString& strPath, bool& bCompressed, ULONGLONG& nSize);
  static bool GetFileTime(const CString& strPath, FILETIME& creation, FILETIME& lastAccess, FILETIME& lastWrite);
  static bool GetFolderTime(const CString& strPath, FILETIME& creation, FILETIME& lastAccess, FILETIME& lastWrite);
  // With bClearReadOnly a read-only file is made writable for the call and
  // read-only again afterwards.
  static bool SetFileTime(const CString& strPath, const FILETIME& creation, const FILETIME& lastAccess,
                          const FILETIME& lastWrite, bool bClearReadOnly);
  // -1, 0 or 1; a date that is not valid comes before every valid one.
  static int CompareFileTime(const COleDateTime& a, const COleDateTime& b);

  // ---- Checksums and digests of files ----
  static bool GetFileCRC(const CString& strPath, DWORD& crc);
  static bool GetFileMD5(const CString& strPath, CString& strDigest);   // 32 lower-case digits
  static bool GetFileSHA1(const CString& strPath, CString& strDigest);  // 40 upper-case digits

  // ---- Modules, shell and version resources ----
  static CString GetModuleFileNameW(HMODULE hModule);  // empty for a null handle
  static CString GetModuleFileFolder(HMODULE hModule);
  static bool GetSpecialFolder(HWND hOwner, int nCSIDL, CString& strOut);
  // strOut = the FOLDER (folder form) of the file found.
  static bool SearchPathW(const CString& strFile, CString& strOut, LPCWSTR pszSearchPath = nullptr);
  static bool GetShellFileTypeName(const CString& strPath, CString& strOut);
  // The folder dialog, starting at the start folder; false when cancelled.
  static bool ShowFolderBrowser(HWND hOwner, const CString& strStartFolder, const CString& strTitle, CString& strOut);
  static bool GetVersionInfo(const CString& strPath, VXFSFileVersionInfo& info);
  // The shell icon of a file name, cached by the name (case-sensitive) for
  // the life of the instance, which owns it; null when the shell has none.
  HICON GetAssociatedIcon(const CString& strName, bool bLarge);

  // ---- Folder monitoring ----
  // Pauses (keeps the events) or disables (drops them) the folder monitor for
  // the guard's life, and puts back the state it found.
  class RKLIB_API VXFSMonitorDisabler {
   public:
    explicit VXFSMonitorDisabler(VXFileSystem* pFileSystem, bool bPause = false);
    ~VXFSMonitorDisabler();
    VXFSMonitorDisabler(const VXFSMonitorDisabler&) = delete;
    VXFSMonitorDisabler& operator=(const VXFSMonitorDisabler& o) {
      m_pFileSystem = o.m_pFileSystem;
      m_bPause = o.m_bPause;
      m_bPrevious = o.m_bPrevious;
      return *this;
    }

   private:
    VXFileSystem* m_pFileSystem;
    bool m_bPause;
    bool m_bPrevious;
  };
  // ---- end of folder monitoring ----

 protected:
  void ClearIconCache();

 private:
  CTZLLogfile* m_pLog;
  std::atomic<VXEventQueue*> m_pEventQueue;
  // Held shared while an event goes to m_pEventQueue (queueing never calls
  // back into this object), exclusively while it is replaced.
  std::shared_mutex m_eventQueueUse;
  std::atomic<UINT> m_nEventID;
  std::map<CString, HICON> m_IconCache;
  VXCriticalSection m_IconCacheLock;

  // Drives, volumes and folder caches.
  plat::DeviceChangeMonitor* m_pDeviceMonitor = nullptr;  // owned; null without device notifications
  VXFileSystemMonitor* m_pMonitor = nullptr;               // owned; null without a folder monitor
  std::vector<CString> m_FolderMonitorIgnore;
  std::vector<CString> m_IgnoredFileChanges;  // upper case, under the lock
  mutable VXCriticalSection m_IgnoredFileChangesLock;
  std::map<CString, SFSDriveInfo> m_DriveCache;
  VXCriticalSection m_DriveCacheLock;
  // Hashed: every folder of a files page is looked up, and a walk down a
  // tree of long folder texts missed the cache at each step.
  std::unordered_map<SFSFolderKey, SFSFolderInfo, SFSFolderKeyHash> m_FolderCache;
  VXCriticalSection m_FolderCacheLock;
  // Moved on under m_FolderCacheLock after each change that forgets entries.
  std::atomic<ULONGLONG> m_nFolderCacheGeneration{0};
  bool m_bFixedFreeBytes = false;
  ULONGLONG m_nFixedFreeBytes = 0;
};
