#pragma once
// Packages the restore and verify tests write themselves: a package header
// and the original-data record through the package object, then file
// packets whose headers the test writes through SPacketHeader::Write with
// whatever paths, kinds, sizes and digests a case needs, their bytes stored
// as they are. The tree of a folder as a list, for "nothing new was made".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/VXMD5.h"
#include "src/packandgo/RKPaG.h"
#include "src/packandgo/VXPackage.h"
#include "win32/FileApi.h"
#include "win32/OleDateTime.h"

namespace craftedtest {

struct Packet {
  std::u16string path;
  ULONGLONG kind = 100;
  std::string bytes;
  // Digest of other bytes than those stored: the packet fails its check.
  bool damaged = false;
  // A stored size of this many zero bytes instead of bytes (no digest kept).
  ULONGLONG zeros = 0;
  // The original size the header claims, when it is not that of the stored bytes.
  std::optional<ULONGLONG> claimedSize = std::nullopt;
};

// 2020-01-01 12:00:00 UTC, the modified time of every crafted packet.
inline DATE PacketTime() { return COleDateTime(2020, 1, 1, 12, 0, 0).m_dt; }
inline time_t PacketTimeSeconds() { return 1577880000; }

// The package at path (a Windows path), without the original-data record when record is null.
inline void Write(const std::u16string& path, const pag::SOriginalData* record, const std::vector<Packet>& packets) {
  {
    VXPackage package(nullptr);
    ASSERT_TRUE(package.Create(CString(path.c_str()), u"Crafted by test", nullptr));
    if (record != nullptr) {
      CRKMemFile stream(false, 4096, 4096);
      stream.Create(u"", false, 4096, 4096);
      record->Store(stream);
      ASSERT_TRUE(package.AppendData(stream, CRKPaG::kOriginalDataPacket, nullptr, 0, false, nullptr));
    }
    package.Close();
  }
  CRKFile file;
  ASSERT_TRUE(file.Open(path, false, 0));
  file.Seek(0, CRKFile::eSeekEnd);
  for (const Packet& p : packets) {
    SPacketHeader header;
    header.nType = SPacketHeader::eFile;
    header.ullOriginalSize = header.ullStoredSize = p.zeros != 0 ? p.zeros : p.bytes.size();
    if (p.claimedSize) header.ullOriginalSize = *p.claimedSize;
    header.dwAttributes = FILE_ATTRIBUTE_NORMAL;
    VXMD5 md5;
    const std::string digested = p.damaged ? p.bytes + "!" : p.bytes;
    md5.Update(reinterpret_cast<const BYTE*>(digested.data()), static_cast<UINT>(digested.size()));
    md5.Final(header.digest);
    header.strName = CString(p.path.c_str()).Mid(CString(p.path.c_str()).ReverseFind(u'\\') + 1);
    header.ullKind = p.kind;
    header.strPath = p.path.c_str();
    header.dtModified = PacketTime();
    header.Write(file);
    if (p.zeros != 0) {
      const std::string chunk(1 << 20, '\0');
      for (ULONGLONG left = p.zeros; left > 0; left -= std::min<ULONGLONG>(left, chunk.size()))
        file.Write(chunk.data(), static_cast<UINT>(std::min<ULONGLONG>(left, chunk.size())));
    } else if (!p.bytes.empty()) {
      file.Write(p.bytes.data(), static_cast<UINT>(p.bytes.size()));
    }
  }
  file.Close();
}

// Every entry below root (links listed, not entered) with its kind, sorted;
// names in except are left out.
inline std::vector<std::string> Tree(const std::filesystem::path& root, const std::vector<std::string>& except = {}) {
  namespace fs = std::filesystem;
  std::vector<std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), root).string();
    if (std::find(except.begin(), except.end(), relative) != except.end()) continue;
    entries.push_back(relative + (it->is_symlink() ? " (link)" : it->is_directory() ? "/" : ""));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace craftedtest
