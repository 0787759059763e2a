/*
 * Decides which metadata kinds get written into a format's files, and merges and stores those
 * capability records.
 */
#include "plugincore/VXPIMetadataInfo.h"

#include "base/RKFile.h"

namespace {

constexpr WORD kMetadataOptionsVersion = 1;

}  // namespace

bool SVXPIMetadataInfo::SOptions::WriteIPTC() const { return CanWriteIPTC() && (User & UFDenyIPTC) == 0; }

bool SVXPIMetadataInfo::SOptions::WriteEXIF() const { return CanWriteEXIF() && (User & UFDenyEXIF) == 0; }

bool SVXPIMetadataInfo::SOptions::WritePDF() const { return CanWritePDF() && (User & UFDenyPDF) == 0; }

bool SVXPIMetadataInfo::SOptions::WriteXMP() const {
  // A format that is XMP itself is always written.
  if (IsXMP()) return true;
  // With XMP 0xA (write and default write), User 0x10 (forced sidecar) gives false, while 0x90
  // gives true because the embed bit outweighs the sidecar bit.
  return CanWriteXMP() && ((DefaultWriteXMP() && !UserForceXMPSidecar()) || UserEmbedXMP());
}

// Bits only add up, so a deny bit set in either record stays set.
SVXPIMetadataInfo::SOptions& SVXPIMetadataInfo::SOptions::operator|(const SOptions& other) {
  IPTC |= other.IPTC;
  EXIF |= other.EXIF;
  PDF |= other.PDF;
  XMP |= other.XMP;
  User |= other.User;
  return *this;
}

bool SVXPIMetadataInfo::SOptions::Store(CRKFile* file) const {
  *file << kMetadataOptionsVersion << IPTC << EXIF << PDF << XMP << User;
  return true;
}

bool SVXPIMetadataInfo::SOptions::Load(CRKFile* file) {
  WORD version = 0;
  *file >> version >> IPTC >> EXIF >> PDF >> XMP >> User;
  return true;
}
