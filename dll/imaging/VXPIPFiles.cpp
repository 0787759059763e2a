// Questions about image files that leave the picture in the object alone,
// and the SDK's process-wide file types, version and auxiliary libraries.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingLoadHelper.h"
#include "imaging/VXPIP.h"
#include "win32/TextConv.h"

namespace img = plat::img;

bool VXPIP::GetImageFileInfo(const char16_t* file, short page, int& format, ULONG& width, ULONG& height,
                             BYTE& bitsPerPixel, ULONG& pages, CString* formatName, CString* compression,
                             CString* colorSpace, CString* description, CString* loader) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPIP::GetImageFileInfo", __LINE__, RK_SOURCE_FILE);
  try {
    img::FileInfo info;
    if (img::GetFileInfo(CString(file ? file : u""), page, info) != 1) return false;
    format = info.format;
    width = info.width;
    height = info.height;
    bitsPerPixel = static_cast<BYTE>(info.bitsPerPixel);
    pages = info.pages;
    CString* const texts[5] = {formatName, compression, colorSpace, description, loader};
    for (int i = 0; i < 5; ++i)
      if (texts[i]) *texts[i] = info.texts[i];
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::GetImageDimensions(const char16_t* file, ULONG& width, ULONG& height) {
  int format = 0;
  BYTE bits = 0;
  ULONG pages = 0;
  return GetImageFileInfo(file, 0, format, width, height, bits, pages, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool VXPIP::GetImagePageCount(const char16_t* file, ULONG& pages) {
  pages = 1;
  int format = 0;
  ULONG width = 0, height = 0, count = 0;
  BYTE bits = 0;
  if (!GetImageFileInfo(file, 0, format, width, height, bits, count, nullptr, nullptr, nullptr, nullptr, nullptr))
    return false;
  pages = count == 0 ? 1 : count;
  return true;
}

bool VXPIP::IsSupportedImageFile(const char16_t* file, bool flag) {
  try {
    return img::IsSupportedFile(CString(file ? file : u""), flag);
  } catch (...) {
    return false;
  }
}

void VXPIP::GetSupportedFileExtensions(std::vector<CString>& extensions) {
  extensions.clear();
  try {
    const std::vector<CString> list = img::GetSupportedExtensions();
    // The list ends with an empty element.
    for (size_t i = 0; i + 1 < list.size(); ++i) {
      CString extension = list[i];
      if (extension.Find(u'.') < 0) extension = u"." + extension;
      extension.MakeUpper();
      extensions.push_back(extension);
    }
  } catch (...) {
  }
}

void VXPIP::AddWICFileType(const CString& extension) {
  if (!m_nSession) return;
  try {
    CString bare = extension;
    bare.Remove(u'.');
    const std::u16string_view text(bare.GetString(), bare.GetLength());
    img::AddGenericFileType(plat::ToCodePage(text, CP_THREAD_ACP));
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

void VXPIP::AddWICFileType(const std::vector<CString>& extensions) {
  for (const CString& extension : extensions) AddWICFileType(extension);
}

bool VXPIP::GetVersionInfo(short& major, short& minor) {
  img::GetVersion(major, minor);
  return true;
}

ULONG VXPIP::GetLoadedDLLState() { return img::GetLoadedLibraries(); }

void VXPIP::UnloadDLLs(EDLLMask mask) { img::UnloadLibraries(static_cast<ULONG>(mask)); }

void VXPIP::EndLoadHelpers() { img::EndLoadHelpers(); }
