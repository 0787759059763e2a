#pragma once
// Preview images of catalogued files as JPEG files in the database's cache
// folder, and a temporary folder per user for previews of the current run.
#include <atomic>
#include <vector>

#include "base/VXCriticalSection.h"
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;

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

  CRKCacheManager();
  virtual ~CRKCacheManager();
  CRKCacheManager(const CRKCacheManager&) = delete;
  CRKCacheManager& operator=(const CRKCacheManager&) = delete;

  // The folder gets its backslash; the temporary folder is "temp\<user>\"
  // below it. Both are made when missing; old temporary previews go.
  void Open(CRKEngine5* engine, const CString& folder);
  void Close();
  bool IsOpen() const { return m_engine != nullptr && !m_rootFolder.IsEmpty(); }

  const CString& RootFolder() const { return m_rootFolder; }
  const CString& TempFolder() const { return m_tempFolder; }
  const SSharpenParams& DefaultSharpening() const { return m_sharpen; }
  LONG CreationCount() const { return m_created.load(); }
  // Index above 8 gives preset 8.
  static void GetSharpenPreset(UINT index, SSharpenParams& params);
  // The registered window message "CRKCacheManagerMsg".
  static UINT REG_MSG();

  // ---- a file's preview removed and copied (RKCacheManagerFiles.cpp)
  // Events of group 520: a preview was made or copied (first number 1,
  // second the file), a preview was deleted (first number the file).
  static constexpr UINT kEventGroup = 520;
  enum : UINT { eEventCreated = 2, eEventRemoved = 3 };
  // "<root>\<first two digits>\<id>.jpg", in the temporary folder "<temp><id>.jpg".
  CString GetFileName(UINT fileId, bool temporary) const;
  // 10001 also when the file has no preview.
  DWORD RemoveCacheImage(UINT fileId);
  void RemoveCacheImage(const std::vector<UINT>& fileIds);
  // The source's preview over the target's; false when the source has none.
  bool CopyCacheImage(UINT source, UINT target);
  bool StatsDirty() const { return m_statsDirty; }

  // ---- whether a file's preview is current (RKCacheManagerCheck.cpp)
  enum ECheckCacheImageResult : int {
    eCacheImageCurrent = 0,
    eCacheImageMissing = 1,
    eCacheImageOlder = 2,
    eCacheImageNotNeeded = 3,  // the file is shown from its own JPEG data
  };
  // The file, or the one standing in for it by the verb (0: the file itself).
  ECheckCacheImageResult CheckCacheImage(UINT fileId, UINT verb, bool temporary) const;
  // Option 690 is on and the file's extension is a JPEG one.
  bool IsJPEG(UINT fileId) const;

 protected:
  bool StartupCheck();
  void RemoveTempFiles();
  bool CheckCreateFolder(const CString& folder);

 private:
  CRKEngine5* m_engine = nullptr;
  CString m_rootFolder;
  CString m_tempFolder;
  SSharpenParams m_sharpen;
  // Previews made or copied since Open; copies come from any thread.
  std::atomic<LONG> m_created{0};
  // ---- a file's preview removed and copied
  VXCriticalSection m_checkerboardLock;
  std::atomic<bool> m_statsDirty{false};
};
