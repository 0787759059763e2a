#pragma once
// The packaging engine's records that outlive an operation: the run settings
// (what to pack, where packages go, what to restore and verify), kept
// between program runs in the settings database, and the original-data
// record, written into every package as a data packet so that a restore can
// map the packing computer's folders to this one's. Both have a stored form
// of their own, little-endian through CRKFile.
//
// Error rule: SRunSettings::Store and Load answer bool and never throw; a
// failed Load leaves the defaults. SOriginalData::Load throws the stream's
// exception on data that does not hold together, for its caller to report.
//
// Stored data is not trusted: every count is checked against the bytes left
// in the stream before anything is allocated for it (the stream checks the
// lengths of texts itself), so a damaged blob or a crafted package fails
// instead of allocating without bound.
#include <map>
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

namespace pag {

// The scan items' kinds; a file packet carries the kind of the item that
// brought its file in.
enum EScanItemKind : int {
  etFolderOther = 10,
  etFolderCache = 20,
  etFolderConfig = 100,
  etFolderScripts = 110,
  etFolderPresets = 120,
  etFolderPrinting = 125,
  etFolderApp = 130,
  etFolderUser = 140,
  etFileCompanion = 200,
  etFileDatabase = 300,
  etFileSettingsDB = 400,
};

// The run settings' flags.
enum ERunFlag : DWORD {
  eRunPurgeOldPackages = 0x01,
  eRunDiagnoseDatabases = 0x02,
  eRunCompactDatabases = 0x04,
  eRunRestoreToTargetFolder = 0x08,
  eRunKeepNewerFiles = 0x10,
  eRunIncludeCacheFolders = 0x20,
};

struct SScanItem {
  int m_nKind = 0;
  DWORD m_dwReserved = 0;
  CString m_strPath;

  bool operator==(const SScanItem&) const = default;
};

struct SRunSettings {
  static constexpr DWORD kDefaultFlags = eRunDiagnoseDatabases | eRunKeepNewerFiles;
  static constexpr int kDefaultPurgeMode = 10;

  DWORD m_dwFlags = kDefaultFlags;
  CString m_strPackageExtension = u".rkpag";  // never stored
  CString m_strPackageFolder;
  CString m_strPackageName;
  int m_nPurgeMode = kDefaultPurgeMode;
  std::vector<SScanItem> m_ScanItems;
  CString m_strRestorePackage;
  CString m_strTargetFolder;
  CString m_strVerifyPackage;

  void Reset();
  // Every item of the kind, in place; kind 0 removes all.
  void RemoveItems(int kind);
  bool Store(CRKFile& stream) const;
  // Resets first; false (and the defaults) when the stored form does not hold together.
  bool Load(CRKFile& stream);
};

struct SFolderInfo {
  DWORD m_dwEmpty = 0;  // 1: the folder held neither files nor subfolders
  CString m_strPath;
  ULONGLONG m_nAttributes = 0;

  bool operator==(const SFolderInfo&) const = default;
};

struct SOriginalData {
  // Location name ("etFolderConfig", ...) to its folder on the packing computer.
  std::map<CString, CString> m_FolderMap;
  std::vector<SFolderInfo> m_Folders;

  void Reset();
  void Store(CRKFile& stream) const;
  // Resets first; a key stored twice keeps its first value.
  void Load(CRKFile& stream);
};

}  // namespace pag
