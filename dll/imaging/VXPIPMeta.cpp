// The picture's EXIF and IPTC, its repairs, and the metadata of image files:
// read without decoding, merged into files written aside, copied between files.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingColor.h"
#include "imgsdk/ImagingMeta.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPEXIF.h"
#include "imaging/VXPIPIPTC.h"

namespace img = plat::img;

bool VXPIP::GetEXIF(VXPIPEXIF& exif) {
  exif.Delete();
  if (!m_nSession) return false;
  try {
    const img::Meta handle = img::GetPictureMeta(m_nSession, img::MetaKind::EXIF);
    if (!handle) return false;
    exif.Assign(handle);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::GetIPTC(VXPIPIPTC& iptc) {
  iptc.Delete();
  if (!m_nSession) return false;
  try {
    const img::Meta handle = img::GetPictureMeta(m_nSession, img::MetaKind::IPTC);
    if (!handle) return false;
    iptc.Assign(handle);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::SetEXIF(const VXPIPEXIF& exif) {
  try {
    if (img::SetPictureMeta(m_nSession, exif.Handle()) == 1) return true;
    LogWarning(u"VXPIP::SetEXIF failed with %s", __LINE__);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::SetIPTC(const VXPIPIPTC& iptc) {
  try {
    if (img::SetPictureMeta(m_nSession, iptc.Handle()) == 1) return true;
    LogWarning(u"VXPIP::SetIPTC failed with %s", __LINE__);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::GetEXIFTimestamp(COleDateTime& date) {
  VXPIPEXIF exif(this);
  return GetEXIF(exif) && exif.GetTimestamp(date);
}

bool VXPIP::GetImageDescription(CString& description) {
  description.Empty();
  if (!m_nSession) return false;
  try {
    return img::GetPictureDescription(m_nSession, description) == 1;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

void VXPIP::RemoveMetaData() {
  if (!m_nSession) return;
  try {
    if (img::RemovePictureMetadata(m_nSession) != 1) LogWarning(u"VXPIP::RemoveMetaData failed with %s", __LINE__);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

bool VXPIP::RepairImageExif(bool clearMakerNote) {
  VXPIPEXIF exif(this);
  if (!GetEXIF(exif)) return false;
  LONG dimension = 0;
  if (!exif.GetPixelXDimension(dimension)) exif.SetPixelXDimension(Width());
  if (!exif.GetPixelYDimension(dimension)) exif.SetPixelYDimension(Height());
  if (clearMakerNote) exif.ClearMakerNote();
  return SetEXIF(exif);
}

bool VXPIP::ResetExifOrientation() {
  VXPIPEXIF exif(this);
  return GetEXIF(exif) && exif.SetOrientation(VXPIPEXIF::eOrientationNormal) && SetEXIF(exif);
}

bool VXPIP::GetImageFileInfo(const char16_t* file, short page, int& format, ULONG& width, ULONG& height,
                             BYTE& bitsPerPixel, ULONG& pages, CString& formatName, CString& compression,
                             CString& colorSpace, CString& description, VXPIPEXIF& exif, VXPIPIPTC& iptc,
                             short& orientation, short& hasProfile, CString& loader) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPIP::GetImageFileInfo", __LINE__, RK_SOURCE_FILE);
  formatName.Empty();
  compression.Empty();
  colorSpace.Empty();
  description.Empty();
  loader.Empty();
  exif.Delete();
  iptc.Delete();
  orientation = hasProfile = 0;
  try {
    const CString path(file ? file : u"");
    img::FileInfo info;
    if (img::GetFileInfo(path, page, info) != 1) return false;
    format = info.format;
    width = info.width;
    height = info.height;
    bitsPerPixel = static_cast<BYTE>(info.bitsPerPixel);
    pages = info.pages;
    formatName = info.texts[0];
    compression = info.texts[1];
    colorSpace = info.texts[2];
    description = info.texts[3];
    loader = info.texts[4];
    // A file whose metadata cannot be read still has its information.
    img::Meta exifHandle = 0, iptcHandle = 0;
    CString error;
    if (img::ReadFileMeta(path, true, true, exifHandle, iptcHandle, error) == 1) {
      exif.Assign(exifHandle);
      iptc.Assign(iptcHandle);
      exif.GetOrientation(orientation);
    }
    std::vector<BYTE> profile;
    CString profileName;
    hasProfile = img::GetFileICCProfile(path, profile, profileName) == 1 && !profile.empty() ? 1 : 0;
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::GetImageMetaData(const char16_t* file, VXPIPEXIF& exif, VXPIPIPTC& iptc, bool withThumbnail,
                             bool allowEmpty) {
  exif.Delete();
  iptc.Delete();
  try {
    img::Meta exifHandle = 0, iptcHandle = 0;
    CString error;
    if (img::ReadFileMeta(CString(file ? file : u""), withThumbnail, allowEmpty, exifHandle, iptcHandle, error) != 1) {
      LogWarning(u"VXPIP::GetImageMetaData failed with %s", error, __LINE__);
      return false;
    }
    exif.Assign(exifHandle);
    iptc.Assign(iptcHandle);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::MergeImageMetaData(const char16_t* sourceFile, const char16_t* targetFile, VXPIPEXIF& exif,
                               VXPIPIPTC& iptc, CString& message) {
  message.Empty();
  try {
    const bool merged = img::MergeFileMeta(CString(sourceFile ? sourceFile : u""),
                                           CString(targetFile ? targetFile : u""), exif.Handle(), iptc.Handle(),
                                           message) == 1;
    if (!merged) LogWarning(u"VXPIP::MergeImageMetaData failed with %s", message, __LINE__);
    return merged;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::CopyImageMetaData(const char16_t* source, const char16_t* target, bool resetOrientation,
                              bool clearMakerNote, bool ICC, bool targetDimensions) {
  bool result = false;
  try {
    const CString sourcePath(source ? source : u""), targetPath(target ? target : u"");
    if (sourcePath.CompareNoCase(targetPath) == 0) return true;
    VXPIPEXIF exif(this);
    VXPIPIPTC iptc(this);
    if (GetImageMetaData(sourcePath.GetString(), exif, iptc, false, true)) {
      if (resetOrientation) exif.SetOrientation(VXPIPEXIF::eOrientationNormal);
      if (clearMakerNote) exif.ClearMakerNote();
      ULONG width = 0, height = 0;
      if (GetImageDimensions(targetDimensions ? targetPath.GetString() : sourcePath.GetString(), width, height)) {
        exif.SetPixelXDimension(LONG(width));
        exif.SetPixelYDimension(LONG(height));
      }
    }
    CString message;
    // In place: the merge writes the target aside and replaces it whole.
    result = img::MergeFileMeta(targetPath, targetPath, exif.Handle(), iptc.Handle(), message) == 1;
    if (!result) {
      LogWarning(u"CopyImageMetaData failed with %s, retry without maker notes", message, __LINE__);
      exif.ClearMakerNote();
      result = img::MergeFileMeta(targetPath, targetPath, exif.Handle(), iptc.Handle(), message) == 1;
      if (!result) LogWarning(u"VXPIP::CopyImageMetaData failed with %s", message, __LINE__);
    }
    // The source's embedded profile (none: the target stays as it is).
    if (result && ICC) result = CopyICCProfile(sourcePath.GetString(), targetPath.GetString(), m_nJPEGQuality, 0.1, true);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return result;
}
