#pragma once
// The shell link (".lnk") file format, read and written byte for byte as
// Windows does: the 76-byte header, the item id list kept as bytes, the link
// information with its local and network forms, the string data and the
// extra data blocks. Every length and offset is checked against the bytes
// at hand, so a damaged or hostile file fails to parse instead of being read
// past its end.
#include <string>
#include <vector>

#include "win32/Export.h"
#include "win32/SystemTime.h"
#include "win32/WinTypes.h"

namespace plat {

// Link flags of the header.
enum : DWORD {
  kLinkHasIdList = 0x00000001,
  kLinkHasLinkInfo = 0x00000002,
  kLinkHasName = 0x00000004,
  kLinkHasRelativePath = 0x00000008,
  kLinkHasWorkingDir = 0x00000010,
  kLinkHasArguments = 0x00000020,
  kLinkHasIconLocation = 0x00000040,
  kLinkIsUnicode = 0x00000080,
  kLinkForceNoLinkInfo = 0x00000100,
  kLinkHasExpString = 0x00000200,
};

struct ShellLinkFile {
  DWORD flags = 0;  // as read; rebuilt from the fields when written (other bits kept)
  DWORD attributes = 0;
  FILETIME creationTime{};
  FILETIME accessTime{};
  FILETIME writeTime{};
  DWORD fileSize = 0;
  int iconIndex = 0;
  int showCommand = 1;
  WORD hotKey = 0;
  // The item ids with their terminating zero word; empty when there is none.
  std::vector<BYTE> idList;
  // Link information: a local path (volume and base path) and/or a network
  // share, each followed by the common path suffix.
  bool hasLinkInfo = false;
  std::u16string localBasePath;
  DWORD driveType = 0;
  DWORD driveSerial = 0;
  std::u16string volumeLabel;
  std::u16string netName;
  std::u16string deviceName;
  DWORD networkProviderType = 0;
  std::u16string commonPathSuffix;
  // String data.
  std::u16string name;  // the description
  std::u16string relativePath;
  std::u16string workingDir;
  std::u16string arguments;
  std::u16string iconLocation;
  // The target of the environment-variable block, when there is one.
  std::u16string environmentTarget;
  // The extra data blocks as stored, without the terminal block.
  std::vector<BYTE> extraData;
};

// False when the bytes are no shell link or any part lies past the end.
WIN32P_API bool ParseShellLink(const BYTE* data, size_t size, ShellLinkFile& out);
// The bytes of a shell link; false when a text does not fit its 16-bit count.
WIN32P_API bool SerializeShellLink(const ShellLinkFile& link, std::vector<BYTE>& out);

// Drops the environment-variable block and its target (the path changed).
WIN32P_API void RemoveEnvironmentBlock(ShellLinkFile& link);

// Sets the link information from a Windows path: a UNC path becomes the
// network form (share and suffix), any other the local form.
WIN32P_API void SetLinkInfoPath(ShellLinkFile& link, const std::u16string& path);
// The path the link information gives: with preferNetwork the network form
// when there is one, else the local form; empty when there is none.
WIN32P_API std::u16string LinkInfoPath(const ShellLinkFile& link, bool preferNetwork);

}  // namespace plat
