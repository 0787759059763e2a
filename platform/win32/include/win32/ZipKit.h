#pragma once
// The ZIP kit: writes and reads standard ZIP archives (deflate, zip64 where a
// size or offset needs it) with UTF-8 entry names. Every call answers one of
// the result codes below; 0 is success.
//
// Written entries carry the UTF-8 name flag (general-purpose bit 11). Entry
// sizes are unsigned 64-bit throughout. An entry whose stored name would
// leave the folder it is unpacked into (an absolute name, a drive letter, a
// ".." step, with either kind of slash) is refused by GetEntry and the
// unpacking calls (kZipCorrupt).
#include <string>
#include <string_view>
#include <vector>

#include "win32/Export.h"
#include "win32/SystemTime.h"
#include "win32/WinTypes.h"

namespace plat::zip {

enum : DWORD {
  kOk = 0x00000000,
  kNoDuplicate = 0x00000100,
  kNoFile = 0x00000200,
  kNoAlloc = 0x00000300,
  kWrite = 0x00000400,
  kNotFound = 0x00000500,
  kMore = 0x00000600,
  kCorrupt = 0x00000700,
  kRead = 0x00000800,
  kArgs = 0x00010000,
  kNotMemory = 0x00020000,
  kMemSize = 0x00030000,
  kFailed = 0x00040000,
  kEnded = 0x00050000,
  kMissize = 0x00060000,
  kPartialUnzip = 0x00070000,
  kZipMode = 0x00080000,
  kNotInited = 0x01000000,
  kSeek = 0x02000000,
  kNoChange = 0x04000000,
  kFlate = 0x05000000,
};

// Names inside an archive: at most this many UTF-8 bytes when written.
inline constexpr size_t kMaxWriteNameBytes = 518;

struct Archive;  // an archive being written or being read

struct Entry {
  int index = 0;
  std::u16string name;  // the stored name, from UTF-8 (code page 437 when unflagged and not UTF-8)
  DWORD attributes = 0;  // Windows file attributes
  FILETIME accessTime{};
  FILETIME creationTime{};
  FILETIME writeTime{};
  ULONGLONG compressedSize = 0;
  ULONGLONG uncompressedSize = 0;
};

// A new archive file at a Windows path (an existing file is replaced); the
// archive is complete after CloseWritten.
WIN32P_API DWORD CreateArchive(std::u16string_view path, Archive** out);
// Adds the file at sourcePath under the name (backslashes become slashes).
WIN32P_API DWORD AddFile(Archive* archive, std::u16string_view name, std::u16string_view sourcePath);
// Writes the central directory and closes; the handle is gone in any case.
WIN32P_API DWORD CloseWritten(Archive* archive);

// Opens an archive for reading; the password serves encrypted entries.
WIN32P_API DWORD OpenArchive(std::u16string_view path, const char* password, Archive** out);
WIN32P_API bool IsWriting(const Archive* archive);
// The number of entries of an archive being read.
WIN32P_API int EntryCount(const Archive* archive);
// The index of the entry whose stored name equals the UTF-8 name (case
// sensitive or not), or kNotFound.
WIN32P_API DWORD FindEntry(Archive* archive, std::string_view utf8Name, bool ignoreCase, int& index);
WIN32P_API DWORD GetEntry(Archive* archive, int index, Entry& entry);
// Unpacking checks the data against the entry's sizes and CRC: data that
// ends early, runs on or does not match fails with kCorrupt.
// The entry's bytes (empty on failure), in room that grows with the data.
WIN32P_API DWORD UnpackToMemory(Archive* archive, int index, std::vector<BYTE>& out);
// Into a file at a Windows path, written aside in its folder: an existing
// file is replaced only by a whole entry and left as it was on failure.
WIN32P_API DWORD UnpackToFile(Archive* archive, int index, std::u16string_view targetPath);
WIN32P_API DWORD CloseRead(Archive* archive);

// Whether a stored name, unpacked below a folder, stays inside it.
WIN32P_API bool IsContainedName(std::u16string_view name);

}  // namespace plat::zip
