#pragma once
// Version resources (GetFileVersionInfoW and friends). A file's version
// resource is the RT_VERSION resource (id 1) that the module loaded from that
// file registered (Resource.h): the bytes of a VS_VERSIONINFO block as
// Windows lays it out. A file no loaded module registered one for answers
// the fixed block of the version record in its ELF section
// plat::kVersionSectionName, when it has one (a program or library that is
// not loaded here).
#include <vector>

#include "win32/Export.h"
#include "win32/Resource.h"
#include "win32/WinTypes.h"

typedef UINT* PUINT;

#define RT_VERSION MAKEINTRESOURCEW(16)
#define VS_VERSION_INFO 1
#define VS_FFI_SIGNATURE 0xFEEF04BDu

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

// The size of the file's version resource; 0 with ERROR_FILE_NOT_FOUND
// (missing file) or ERROR_RESOURCE_TYPE_NOT_FOUND (a file without one).
// *lpdwHandle is set to 0.
WIN32P_API DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies at most dwLen bytes of it.
WIN32P_API BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\" gives the VS_FIXEDFILEINFO, "\VarFileInfo\Translation" the language and
// code-page words, "\StringFileInfo\<lang><cp>\<name>" a text (its length in
// characters with the terminator). Keys compare without regard to case. The
// block is checked against its own lengths; a malformed one finds nothing.
WIN32P_API BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);

namespace plat {
// The record a program or library carries in its section of that name (a
// name the linker keeps): the magic, then the file version's two words.
constexpr char kVersionSectionName[] = "orvida_version";
constexpr char kVersionRecordMagic[8] = {'O', 'R', 'V', 'V', 'E', 'R', '0', '1'};
struct VersionSectionRecord {
  char magic[8];
  DWORD versionMS;
  DWORD versionLS;
};
// A VS_VERSIONINFO block with the fixed part only, file and product version
// both the given words, for a module that registers its own version
// resource (RegisterResource with VS_VERSION_INFO and RT_VERSION).
WIN32P_API std::vector<BYTE> FixedVersionBlock(DWORD versionMS, DWORD versionLS);
}  // namespace plat
