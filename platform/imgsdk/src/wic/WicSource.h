#pragma once
// What every bitmap source of the imaging component shares: a libvips image
// that is made on first need (so a chain of sources stays lazy), and the
// pixel format in which CopyPixels hands its pixels out.
//
// The image is kept in straight (not pre-multiplied) 8-bit samples: 1 band
// grey, 2 grey and alpha, 3 RGB, 4 RGBA. Pre-multiplying, swapping to BGR
// and padding happen only in CopyPixels, so that scaling and turning after
// a converter work on straight colours.
#include <mutex>
#include <string>
#include <vector>

#include "codec/VipsEngine.h"
#include "imgsdk/Wincodec.h"

namespace plat::img::wic {

class WicSource {
 public:
  virtual ~WicSource() = default;

  // The image (a new reference), made once; the HRESULT of its making.
  HRESULT Image(codec::ImageRef& out);
  const WICPixelFormatGUID& Format() const { return m_format; }

 protected:
  // Makes the image; called once, under the source's lock.
  virtual HRESULT MakeImage(codec::ImageRef& out) = 0;
  void SetFormat(const WICPixelFormatGUID& format) { m_format = format; }
  // GetSize, GetPixelFormat and CopyPixels of every source.
  HRESULT SourceSize(UINT* width, UINT* height);
  HRESULT SourceFormat(WICPixelFormatGUID* format);
  HRESULT SourceCopyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer);
  // Whether Initialize has run.
  bool m_ready = false;

 private:
  std::mutex m_lock;
  bool m_made = false;
  HRESULT m_madeResult = WINCODEC_ERR_NOTINITIALIZED;
  codec::ImageRef m_image;
  WICPixelFormatGUID m_format = GUID_WICPixelFormatDontCare;
};

// Ours, or null for a source of another kind.
WicSource* AsWicSource(IWICBitmapSource* source);
// The image of any source: ours directly, another through its CopyPixels.
HRESULT ImageOfSource(IWICBitmapSource* source, codec::ImageRef& out);

// Bytes per pixel of a pixel format this component hands out; 0 for others.
UINT BytesPerPixel(const WICPixelFormatGUID& format);
// The pixel format CopyPixels would give a straight image of the bands.
WICPixelFormatGUID NaturalFormat(int bands);

// An HRESULT for libvips' failure (its error buffer is cleared).
HRESULT VipsFailure();

// The EXIF block of an image ("Exif\0\0" and the TIFF structure); empty when none.
std::vector<BYTE> ExifOf(VipsImage* image);
// The embedded ICC profile of an image; empty when none.
std::vector<BYTE> IccOf(VipsImage* image);

// WIC's text-out rule: the length with its terminator, the text when it fits.
HRESULT CopyText(const std::u16string& text, UINT cch, WCHAR* buffer, UINT* actual);

}  // namespace plat::img::wic
