/*
 * Keeps the folders of the preview cache and the sharpening settings that go with them. Open ends
 * the previous session, derives the temporary folder from the root and the user's name, makes both
 * folders and clears out old temporary files; Close clears them again. The engine is borrowed for
 * its log and user name and must outlive this object, because destruction still goes through
 * Close.
 */
#include "engine/RKCacheManager.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/RKEngine5.h"
#include "ui/WinUser.h"
#include "win32/FileApi.h"
#include "win32/ScopeExit.h"

namespace {

constexpr const char16_t* kCacheManagerSource = u"RKCacheManager";

struct SCacheManagerPreset {
  double radius;
  BYTE amount;
  BYTE threshold;
};
// The index into this table is the preset number, 0 to 8; a change in its length must be matched
// by the clamp in GetSharpenPreset.
constexpr SCacheManagerPreset kCacheManagerPresets[] = {{0.0, 0, 0},     {1.0, 50, 4},  {1.0, 100, 4},
                                                        {1.25, 100, 4},  {1.25, 150, 3}, {1.5, 100, 3},
                                                        {1.5, 150, 3},   {2.0, 100, 3}, {2.0, 150, 3}};

// Registered when the library is loaded, so that windows can tell it from the start.
const UINT kCacheManagerMessage = RegisterWindowMessageW(u"CRKCacheManagerMsg");

}  // namespace

CRKCacheManager::CRKCacheManager() = default;

CRKCacheManager::~CRKCacheManager() {
  // An exception leaving a destructor would end the program, so a failed clean-up is dropped here.
  try {
    Close();
  } catch (...) {
  }
}

UINT CRKCacheManager::REG_MSG() { return kCacheManagerMessage; }

void CRKCacheManager::GetSharpenPreset(UINT index, SSharpenParams& params) {
  // Index 12, for example, is clamped to 8 and gives radius 2.0, amount 150 and threshold 3.
  const SCacheManagerPreset& preset = kCacheManagerPresets[index > 8 ? 8 : index];
  params = SSharpenParams();
  params.Flags = 1;
  params.Radius = preset.radius;
  params.Amount = preset.amount;
  params.Threshold = preset.threshold;
}

void CRKCacheManager::Open(CRKEngine5* engine, const CString& folder) {
  CTZLogfileMethodTracker tracker(engine ? engine->LogFile() : nullptr, 0, u"CRKCacheManager::Open", __LINE__,
                                  kCacheManagerSource);
  // Has to come before the members change, as it removes the temporary files of the old folder
  // through the old engine.
  Close();
  m_engine = engine;
  m_created = 0;
  m_rootFolder = folder;
  VXFileSystem::AppendBackslash(m_rootFolder);
  // Relies on the backslash just added: root "C:\cache" and user "ann" give "C:\cache\temp\ann\".
  m_tempFolder.Format(u"%stemp\\%s\\", m_rootFolder.GetString(),
                      engine ? engine->UserInfo().name.GetString() : u"");
  m_sharpen = SSharpenParams();
  m_sharpen.Flags = 3;
  m_sharpen.Radius = 1.0;
  m_sharpen.Amount = 100;
  m_sharpen.Threshold = 4;
  StartupCheck();
  RemoveTempFiles();
}

void CRKCacheManager::Close() {
  if (!m_engine) return;
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKCacheManager::Close", __LINE__, kCacheManagerSource);
  RemoveTempFiles();
}

bool CRKCacheManager::CheckCreateFolder(const CString& folder) {
  if (VXFileSystem::DirectoryExistsStatic(folder) || VXFileSystem::CreateDirectoryW(folder)) return true;
  if (m_engine) {
    CString text;
    text.Format(u"Failed to create cache folder at %s", folder.GetString());
    m_engine->LogFile()->AddError(text.GetString(), __LINE__, kCacheManagerSource);
  }
  return false;
}

bool CRKCacheManager::StartupCheck() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKCacheManager::StartupCheck", __LINE__,
                                  kCacheManagerSource);
  // The root comes first because the temporary folder lies below it; if the root fails, the second
  // is not tried.
  if (!CheckCreateFolder(m_rootFolder) || !CheckCreateFolder(m_tempFolder)) return false;
  m_engine->LogFile()->AddFormat(u"Cache folder: %s", 0, __LINE__, kCacheManagerSource, m_rootFolder);
  return true;
}

void CRKCacheManager::RemoveTempFiles() {
  // With an empty folder the pattern below would be a bare "*.*" and the loop would delete files
  // from the current directory.
  if (!m_engine || m_tempFolder.IsEmpty()) return;
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKCacheManager::RemoveTempFiles", __LINE__,
                                  kCacheManagerSource);
  m_engine->LogFile()->AddFormat(u"Cleaning temporary cache folder %s", 10, __LINE__, kCacheManagerSource,
                                 m_tempFolder);
  WIN32_FIND_DATAW found{};
  const CString pattern = m_tempFolder + u"*.*";
  HANDLE search = ::FindFirstFileW(pattern.GetString(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  // Set up only after the handle is known to be valid, and closes the search even if a deletion
  // throws.
  auto closeSearch = plat::MakeScopeExit([search] { ::FindClose(search); });
  do {
    // In a do-while loop, continue still evaluates the condition, so the search moves on.
    // Subfolders and their contents stay, as do the "." and ".." entries.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    VXFileSystem::DeleteFileW(m_tempFolder + found.cFileName, false);
  } while (::FindNextFileW(search, &found));
}
