#pragma once
// A file format of the configuration (also stored in databases as a
// user-defined format) and a format class.
#include <vector>

#include "base/VXLangString.h"
#include "plugincore/VXPICoreExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

struct VXPICORE_API SVXPIConfigFormat {
  // The bits of Flags.
  enum EVXPIFormatFlag : DWORD {
    Enabled = 0x1,
    Read = 0x2,
    Write = 0x4,
    Render = 0x8,
    Play = 0x10,
    IPTCRead = 0x20,
    EXIFRead = 0x40,
    IPTCWrite = 0x80,
    EXIFWrite = 0x100,
    XMPEmbed = 0x200,
    QuickThumb = 0x400,
    Alpha = 0x800,
    AlphaOff = 0x1000,
    WICCodec = 0x2000,
    UserFormat = 0x8000,
  };
  // Whether the Windows Imaging Component may be used for the format.
  enum EWICMode : LONG { WICNotSet = 0, WICEnabled = 1, WICDisabled = 2 };

  SVXPIConfigFormat();
  SVXPIConfigFormat(const SVXPIConfigFormat&);
  SVXPIConfigFormat& operator=(const SVXPIConfigFormat&);
  virtual ~SVXPIConfigFormat();

  // By Priority, then by Tag in the current locale's collation (case-sensitive).
  bool operator<(const SVXPIConfigFormat& other) const;

  // Version 2: plug-in, class, id, a constant 1, tag, flags, priority, WIC
  // mode, extensions, names, descriptions. Load ignores the version and the
  // constant, and gives names without an "en" entry one with the first name.
  bool Store(CRKFile* file) const;
  bool Load(CRKFile* file);

  // The plug-in of formats that name none.
  static constexpr const char16_t* kDefaultPlugIn = u"VXPIIMGDEF";

  CString PlugIn = kDefaultPlugIn;         // upper case
  CString Class;                           // lower case
  UINT Id = 0;
  CString Tag;
  DWORD Flags = 0;                         // EVXPIFormatFlag bits
  LONG Priority = 0;                       // lower values come first
  LONG WIC = WICNotSet;
  std::vector<CString> Extensions;         // upper case, with the dot
  std::vector<VXLangString> Names;
  std::vector<VXLangString> Descriptions;
};

struct VXPICORE_API SVXPIClassInfo {
  LONG Id = 0;
  CString Tag;
  std::vector<VXLangString> Names;
};

typedef std::vector<SVXPIConfigFormat> VXPIConfigFormatList;
typedef std::vector<SVXPIClassInfo> VXPIClassInfoList;
