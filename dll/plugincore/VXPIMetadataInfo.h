#pragma once
// The metadata capabilities of one extension, as the configuration gives
// them and as databases store them.
#include "plugincore/VXPICoreExport.h"
#include "win32/WinTypes.h"

class CRKFile;

struct VXPICORE_API SVXPIMetadataInfo {
  // Bits of the IPTC, EXIF, PDF and XMP words (letters r, w, x, d of an
  // options text).
  enum EMDFlag : DWORD { MDRead = 0x1, MDWrite = 0x2, MDXMPFile = 0x4, MDDefaultWrite = 0x8 };
  // Bits of the User word.
  enum EUserFlag : DWORD {
    UFDenyIPTC = 0x2,
    UFDenyEXIF = 0x4,
    UFDenyPDF = 0x8,
    UFForceXMPSidecar = 0x10,
    UFFavorXMPSidecar = 0x20,
    UFApplyXMPCrop = 0x40,
    UFEmbedXMP = 0x80,
    UFTHMIPTCEXIFMerge = 0x100,
    UFIsExcluded = 0x400,
    UFAllowCreateIPTCEXIF = 0x800,
  };
  // A new or cleared record: IPTC, EXIF and PDF switched off.
  static constexpr DWORD kDefaultUser = UFDenyIPTC | UFDenyEXIF | UFDenyPDF;

  struct VXPICORE_API SOptions {
    DWORD IPTC = 0;
    DWORD EXIF = 0;
    DWORD PDF = 0;
    DWORD XMP = 0;
    DWORD User = kDefaultUser;

    SOptions() = default;
    SOptions(const SOptions&) = default;
    SOptions& operator=(const SOptions&) = default;

    void Clear() { *this = SOptions(); }

    bool CanReadIPTC() const { return (IPTC & MDRead) != 0; }
    bool CanReadEXIF() const { return (EXIF & MDRead) != 0; }
    bool CanReadPDF() const { return (PDF & MDRead) != 0; }
    bool CanReadXMP() const { return (XMP & MDRead) != 0; }
    bool CanWriteIPTC() const { return (IPTC & MDWrite) != 0; }
    bool CanWriteEXIF() const { return (EXIF & MDWrite) != 0; }
    bool CanWritePDF() const { return (PDF & MDWrite) != 0; }
    bool CanWriteXMP() const { return (XMP & MDWrite) != 0; }
    bool DefaultWriteIPTC() const { return (IPTC & MDDefaultWrite) != 0; }
    bool DefaultWriteEXIF() const { return (EXIF & MDDefaultWrite) != 0; }
    bool DefaultWritePDF() const { return (PDF & MDDefaultWrite) != 0; }
    bool DefaultWriteXMP() const { return (XMP & MDDefaultWrite) != 0; }
    bool IsXMP() const { return (XMP & MDXMPFile) != 0; }

    bool UserAllowReadWriteIPTC() const { return (User & UFDenyIPTC) == 0; }
    bool UserAllowReadWriteEXIF() const { return (User & UFDenyEXIF) == 0; }
    bool UserAllowReadWritePDF() const { return (User & UFDenyPDF) == 0; }
    bool UserForceXMPSidecar() const { return (User & UFForceXMPSidecar) != 0; }
    bool UserFavorXMPSidecar() const { return (User & UFFavorXMPSidecar) != 0; }
    bool UserApplyXMPCrop() const { return (User & UFApplyXMPCrop) != 0; }
    bool UserEmbedXMP() const { return (User & UFEmbedXMP) != 0; }
    bool UserTHMIPTCEXIFMerge() const { return (User & UFTHMIPTCEXIFMerge) != 0; }
    bool UserIsExcluded() const { return (User & UFIsExcluded) != 0; }
    bool UserAllowCreateIPTCEXIF() const { return (User & UFAllowCreateIPTCEXIF) != 0; }

    // Whether each kind is to be written into files of the format.
    bool WriteIPTC() const;
    bool WriteEXIF() const;
    bool WritePDF() const;
    bool WriteXMP() const;

    // ORs the other record's words into this one's and returns this one
    // (the left operand changes: options of several formats merge so).
    SOptions& operator|(const SOptions& other);

    // Version word 1, then the five words; both true.
    bool Store(CRKFile* file) const;
    bool Load(CRKFile* file);
  };
};
