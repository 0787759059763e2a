// Saving the picture to files and to memory in the save formats of EFormat.
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "imgsdk/ImagingCodec.h"
#include "imaging/VXPIP.h"

namespace img = plat::img;

namespace {

struct VXPIPSaveFormatRow {
  int format;
  int code;
  int bits;
  const char16_t* extension;
};

constexpr VXPIPSaveFormatRow kVXPIPSaveFormats[] = {
    {1, img::kFormatJPEG, 24, u".jpg"},
    {2, img::kFormatJPEGProgressive, 24, u".jpg"},
    {3, img::kFormatJPEG, 24, u".jpg"},
    {10, img::kFormatJPEG, 8, u".jpg"},
    {11, img::kFormatJPEGProgressive, 8, u".jpg"},
    {12, img::kFormatJPEG, 8, u".jpg"},
    {100, img::kFormatTIFF, 8, u".tif"},
    {101, img::kFormatTIFFPackBits, 8, u".tif"},
    {102, img::kFormatTIFFLZW, 8, u".tif"},
    {113, img::kFormatTIFF, 24, u".tif"},
    {114, img::kFormatTIFF, 24, u".tif"},
    {115, img::kFormatTIFFPackBits, 24, u".tif"},
    {116, img::kFormatTIFFPackBits, 24, u".tif"},
    {117, img::kFormatTIFFLZW, 24, u".tif"},
    {118, img::kFormatTIFFLZW, 24, u".tif"},
    {119, img::kFormatTIFFDeflate, 24, u".tif"},
    {120, img::kFormatTIFFDeflate, 24, u".tif"},
    {130, img::kFormatTIFF, 32, u".tif"},
    {131, img::kFormatTIFF, 32, u".tif"},
    {150, img::kFormatTIFF, 32, u".tif"},
    {132, img::kFormatTIFFPackBits, 32, u".tif"},
    {133, img::kFormatTIFFPackBits, 32, u".tif"},
    {134, img::kFormatTIFFLZW, 32, u".tif"},
    {135, img::kFormatTIFFLZW, 32, u".tif"},
    {151, img::kFormatTIFFLZW, 32, u".tif"},
    {136, img::kFormatTIFFDeflate, 32, u".tif"},
    {137, img::kFormatTIFFDeflate, 32, u".tif"},
    {152, img::kFormatTIFFDeflate, 32, u".tif"},
    {200, img::kFormatGIFInterlaced, 8, u".gif"},
    {201, img::kFormatGIF, 8, u".gif"},
    {300, img::kFormatPNG, 8, u".png"},
    {301, img::kFormatPNG, 24, u".png"},
    {302, img::kFormatPNGInterlaced, 24, u".png"},
    {303, img::kFormatPNG, 48, u".png"},
    {304, img::kFormatPNGInterlaced, 48, u".png"},
    {400, img::kFormatPSD, 8, u".psd"},
    {401, img::kFormatPSD, 24, u".psd"},
    {500, img::kFormatTGARLE, 8, u".tga"},
    {501, img::kFormatTGA, 8, u".tga"},
    {502, img::kFormatTGARLE, 24, u".tga"},
    {503, img::kFormatTGA, 24, u".tga"},
    {600, img::kFormatBMP, 24, u".bmp"},
    {700, img::kFormatJPEG2000, 24, u".jp2"},
};

const VXPIPSaveFormatRow* VXPIPSaveFindFormat(int format) {
  const auto* row = std::find_if(std::begin(kVXPIPSaveFormats), std::end(kVXPIPSaveFormats),
                                 [format](const VXPIPSaveFormatRow& r) { return r.format == format; });
  return row == std::end(kVXPIPSaveFormats) ? nullptr : row;
}

// The JPEG parameters of the session that saves; the object's own kept
// quality is left as it is.
bool VXPIPSaveSetJPEGParameters(ULONG session, int quality, double value, bool flag) {
  img::SessionSettings settings;
  if (img::GetSettings(session, settings) != 1) return false;
  settings.jpegQuality = static_cast<short>(std::clamp(quality, 1, 100));
  settings.jpegValue = value;
  settings.jpegFlag = flag;
  settings.jpegSecondFlag = true;
  return img::SetSettings(session, settings) == 1;
}

// Whether a save at the depth in the code's format writes grey: a JPEG of
// 8 bits has one component, which no colour table stands in for.
bool VXPIPSaveIsGrey(int code, int bitsPerPixel) {
  return bitsPerPixel == 8 && (code == img::kFormatJPEG || code == img::kFormatJPEGProgressive);
}

// Whether the picture must be saved from a copy at the depth.
bool VXPIPSaveNeedsCopy(const VXPIP& picture, int bitsPerPixel, bool grey) {
  if (grey) return !(picture.BPP() == 8 && picture.IsGray());
  return bitsPerPixel != 0 && bitsPerPixel != picture.BPP();
}

// A copy of the picture at the depth, for a save that must not change the
// picture: grey when asked, else raised when the picture has fewer bits, or
// reduced (16 colours below 8 bits, 256 otherwise). Null when the copy or
// its depth fails, with the SDK's text of the copy's failure.
std::unique_ptr<VXPIP> VXPIPSaveCopyAtDepth(const VXPIP& picture, int bitsPerPixel, bool grey, CString& error) {
  auto copy = std::make_unique<VXPIP>(picture);
  const auto failed = [&] {
    error = copy->GetLastErrorMessage();
    return nullptr;
  };
  if (!copy->HasImage()) return failed();
  // A new object's defaults replace the duplicated settings; the save must
  // follow the picture's own (profile embedding, chroma subsampling...).
  img::SessionSettings settings;
  if (img::GetSettings(picture.Session(), settings) != 1 || img::SetSettings(copy->Session(), settings) != 1)
    return failed();
  if (grey) {
    // 16-bit grey from 48 bits, brought to 8 bits as the depth asks.
    if (img::ConvertToGrey(copy->Session()) != 1) return failed();
    copy->FillImageInfo(false, nullptr, 0, true);
    if (copy->BPP() != 8 && !copy->Remove16BitPrecision()) return failed();
  } else if (picture.BPP() < bitsPerPixel) {
    if (!copy->IncreaseBPP(static_cast<BYTE>(bitsPerPixel))) return failed();
  } else {
    if (img::ReduceDepth(copy->Session(), bitsPerPixel, bitsPerPixel < 8 ? 16 : 256) != 1) return failed();
    copy->FillImageInfo(false, nullptr, 0, true);
  }
  return copy;
}

}  // namespace

bool VXPIP::MapFormat(EFormat format, int& code, int& bitsPerPixel) {
  const VXPIPSaveFormatRow* row = VXPIPSaveFindFormat(format);
  if (!row) {
    SetLastError(eErrorArgument, u"unknown save format");
    return false;
  }
  code = row->code;
  bitsPerPixel = row->bits;
  return true;
}

bool VXPIP::GetExtensionForFormat(EFormat format, CString& extension) {
  const VXPIPSaveFormatRow* row = VXPIPSaveFindFormat(format);
  if (!row) return false;
  extension = row->extension;
  return true;
}

bool VXPIP::SaveWith(BYTE bitsPerPixel, bool grey, int quality, double value, bool jpegFlag,
                     const std::function<int(ULONG session)>& write, const char16_t* failureFormat) {
  try {
    if (!NeedImage()) return false;
    std::unique_ptr<VXPIP> copy;
    if (VXPIPSaveNeedsCopy(*this, bitsPerPixel, grey)) {
      CString error;
      copy = VXPIPSaveCopyAtDepth(*this, bitsPerPixel, grey, error);
      if (!copy) {
        LogWarning(failureFormat, error, __LINE__);
        return false;
      }
    }
    const VXPIP& saver = copy ? *copy : *this;
    VXPIPSaveSetJPEGParameters(saver.m_nSession, quality, value, jpegFlag);
    if (write(saver.m_nSession) != 1) {
      saver.LogWarning(failureFormat, __LINE__);
      return false;
    }
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::Save(const CString& file, int code, BYTE bitsPerPixel, bool flag, int quality, double value,
                 bool jpegFlag) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPIP::Save", __LINE__, RK_SOURCE_FILE);
  return SaveWith(bitsPerPixel, VXPIPSaveIsGrey(code, bitsPerPixel), quality, value, jpegFlag,
                  [&](ULONG session) { return img::SaveFile(session, file, code, flag); }, u"VXPIP::Save failed with %s");
}

bool VXPIP::AppendPage(const CString& file, EFormat format, int quality, double value, bool jpegFlag) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPIP::AppendPage", __LINE__, RK_SOURCE_FILE);
  int code = 0, bits = 0;
  if (!MapFormat(format, code, bits)) return false;
  return SaveWith(static_cast<BYTE>(bits), false, quality, value, jpegFlag,
                  [&](ULONG session) { return img::AppendTiffPage(session, file, code); },
                  u"VXPIP::AppendPage failed with %s");
}

bool VXPIP::Save(const CString& file, EFormat format, bool flag, int quality, double value, bool jpegFlag) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXPIP::Save", __LINE__, RK_SOURCE_FILE);
  int code = 0, bits = 0;
  if (!MapFormat(format, code, bits)) return false;
  return Save(file, code, static_cast<BYTE>(bits), flag, quality, value, jpegFlag);
}

bool VXPIP::SaveToMemory(VXBlob& out, EFormat format, BYTE bitsPerPixel, int quality, double value,
                         bool jpegFlag) {
  out.Clear();
  try {
    int code = 0, bits = 0;
    if (!MapFormat(format, code, bits)) return false;
    if (!NeedImage()) return false;
    std::unique_ptr<VXPIP> copy;
    // A depth of 0 asks for the format's own; a picture at the format's own
    // stays as it is.
    const int target = BPP() != bits ? (bitsPerPixel != 0 ? bitsPerPixel : bits) : BPP();
    const bool grey = VXPIPSaveIsGrey(code, target);
    if (VXPIPSaveNeedsCopy(*this, target, grey)) {
      CString error;
      copy = VXPIPSaveCopyAtDepth(*this, target, grey, error);
      if (!copy) {
        LogWarning(u"VXPIP::SaveToMemory failed with %s", error, __LINE__);
        return false;
      }
    }
    const VXPIP& saver = copy ? *copy : *this;
    VXPIPSaveSetJPEGParameters(saver.m_nSession, quality, value, jpegFlag);
    std::vector<BYTE> bytes;
    if (img::SaveMemory(saver.m_nSession, code, bytes) != 1) {
      saver.LogWarning(u"VXPIP::SaveToMemory failed with %s", __LINE__);
      return false;
    }
    return ToBlob(bytes, out);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}
