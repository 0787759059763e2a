#pragma once
// The volumes that one piece of work on this thread asks about, asked of the
// system once a drive root while it runs. The volume query answers for the
// path's drive root, the same for every folder on it, and a scan, a copy or
// a move asks it again for every folder record and every file it looks up;
// nothing such work does on the disk relabels or remounts a volume.
#include <unordered_map>
#include <utility>

#include "base/VXFileSystem.h"
#include "win32/WinString.h"

class CEngineVolumes {
 public:
  CEngineVolumes() : m_outer(s_current) { s_current = this; }
  ~CEngineVolumes() { s_current = m_outer; }
  CEngineVolumes(const CEngineVolumes&) = delete;
  CEngineVolumes& operator=(const CEngineVolumes&) = delete;

  // As VXFileSystem::GetVolumeInfoStatic answers.
  static bool Get(const CString& path, VXFileSystem::SVolumeInfo& volume) {
    return s_current ? s_current->Known(path, volume) : VXFileSystem::GetVolumeInfoStatic(path, volume);
  }

 private:
  bool Known(const CString& path, VXFileSystem::SVolumeInfo& volume) {
    CString root;
    VXFileSystem::FileSplit(VXFileSystem::FullPath(path), &root, nullptr, nullptr, nullptr);
    auto known = m_byRoot.find(root);
    if (known == m_byRoot.end()) {
      std::pair<bool, VXFileSystem::SVolumeInfo> asked;
      asked.first = VXFileSystem::GetVolumeInfoStatic(path, asked.second);
      known = m_byRoot.emplace(root, std::move(asked)).first;
    }
    volume = known->second.second;
    return known->second.first;
  }

  static inline thread_local CEngineVolumes* s_current = nullptr;
  CEngineVolumes* m_outer;
  std::unordered_map<CString, std::pair<bool, VXFileSystem::SVolumeInfo>> m_byRoot;
};
