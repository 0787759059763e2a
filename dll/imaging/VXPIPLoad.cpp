// Loading a picture into the object: files, thumbnails, memory, resources
// and the frames of an animated GIF.
#include <strings.h>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "imgsdk/ImagingCodec.h"
#include "imaging/VXPIFModule.h"
#include "imaging/VXPIP.h"

namespace img = plat::img;

namespace {

// Files of these types never need the camera RAW settings.
bool VXPIPLoadNeedsNoRAW(const CString& file) {
  CString ext = VXFileSystem::GetExtFromFileName(file);
  ext.MakeUpper();
  return ext == u".JPG" || ext == u".PNG" || ext == u".GIF" || ext == u".BMP";
}

bool VXPIPLoadHintNeedsNoRAW(const char* hint) {
  return hint && (::strcasecmp(hint, "JPG") == 0 || ::strcasecmp(hint, "PNG") == 0);
}

// A 0 side of the box is no limit: the SDK's largest side.
int VXPIPLoadBoxSide(short side) { return side == 0 ? 32767 : side; }

}  // namespace

bool VXPIP::Load(const CString& file, short page, ULONG flags) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPIP::Load", __LINE__, RK_SOURCE_FILE);
  m_ImageInfo.Reset();
  try {
    if (!m_bRAWParametersSet && !VXPIPLoadNeedsNoRAW(file)) InitRAWParameters();
    const int result = img::LoadFile(m_nSession, file, page, flags);
    if (result == 1)
      FillImageInfo(true, file.GetString(), page, false);
    else
      LogWarning(u"VXPIP::Load failed with %s", __LINE__);
    return result == 1;
  } catch (...) {
    LogCurrentException(__LINE__);
    LogWarning(u"    File: %s", file, __LINE__);
    UnloadDLLs(eDLLAll);
    Unload();
    m_ImageInfo.Reset();
  }
  return false;
}

bool VXPIP::LoadThumbnail(const CString& file, short width, short height, EResampleType resample) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPIP::LoadThumbnail", __LINE__, RK_SOURCE_FILE);
  m_ImageInfo.Reset();
  try {
    if (!m_bRAWParametersSet && !VXPIPLoadNeedsNoRAW(file)) InitRAWParameters();
    const int result =
        img::LoadThumbnail(m_nSession, file, VXPIPLoadBoxSide(width), VXPIPLoadBoxSide(height), resample);
    if (result != 1) {
      LogWarning(u"VXPIP::LoadThumb failed with %s", __LINE__);
      return false;
    }
    FillImageInfo(true, file.GetString(), 0, false);
    m_ImageInfo.m_bThumbnail = width != 0 || height != 0;
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
    LogWarning(u"    File: %s", file, __LINE__);
    Unload();
    m_ImageInfo.Reset();
    UnloadDLLs(eDLLAll);
  }
  return false;
}

bool VXPIP::LoadData(const BYTE* bytes, ULONG length, short page, short width, short height,
                     EResampleType resample, const char* hint) {
  m_ImageInfo.Reset();
  try {
    if (!m_bRAWParametersSet && !VXPIPLoadHintNeedsNoRAW(hint)) InitRAWParameters();
    if (img::LoadMemory(m_nSession, bytes, length, page, hint, width, height, resample) != 1) {
      LogWarning(u"VXPIP::Load(DATA) failed with %s", __LINE__);
      return false;
    }
    FillImageInfo(true, nullptr, 0, false);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::LoadData(VXBlob& bytes, short page, short width, short height, EResampleType resample,
                     const char* hint) {
  return LoadData(bytes.Buffer(), bytes.Size(), page, width, height, resample, hint);
}

bool VXPIP::LoadResource(HINSTANCE module, UINT id, const char16_t* type) {
  VXBlob bytes;
  bytes.LoadFromResource(module ? module : VXPIFModuleHandle(), id, type);
  if (!LoadData(bytes, 0, 0, 0, eResampleBilinear, nullptr)) return false;
  FillImageInfo(false, nullptr);
  return true;
}

bool VXPIP::GIFLoadNextFrame(CRect& frame, ULONG& delay) {
  delay = 0;
  try {
    int left = 0, top = 0, right = 0, bottom = 0;
    ULONG next = 0;
    // Past the last frame is an answer, not a failure worth a warning.
    if (img::LoadNextGIFFrame(m_nSession, left, top, right, bottom, next) != 1) return false;
    frame = CRect(left, top, right, bottom);
    delay = next;
    FillImageInfo(false, nullptr, 0, true);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}
