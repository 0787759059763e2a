#pragma once
// The imaging component's subset the display windows call: the imaging
// factory (CoCreateInstance of CLSID_WICImagingFactory), decoder infos with
// their extension lists, frame decoders, the metadata query reader, format
// converters, scalers, flip-rotators, clippers, bitmaps over memory, colour
// contexts and colour transformers.
//
// Decoding stands on the imaging SDK: the decoder infos are the SDK's own
// loaders (GetLoaders), a file whose extension no loader lists fails at once
// with WINCODEC_ERR_COMPONENTNOTFOUND, and every other file goes through the
// SDK's header check before a loader sees it (an unrecognised header fails
// the same way). Frames are not turned by their EXIF orientation: callers
// read it through the query reader and turn them with a flip-rotator.
//
// Sources are lazy: Initialize only records the chain,
// pixels are decoded when CopyPixels asks for them (a scaler after a frame
// decodes at a reduced size where the format allows). Pixels are 8 bits per
// sample; 16-bit files come down to 8, CMYK files to RGB. The 32bppPBGRA
// layout is the drawing layer's (Cairo's ARGB32 on a little-endian machine).
//
// Objects are reference counted (platform/com's IUnknown); a source holds a
// reference to the source it reads. One object may be used by one thread at
// a time; different objects on different threads at once.
//
// Error rule: every call answers an HRESULT; out pointers are null (or 0)
// after a failure. A missing file gives HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
// an unknown format WINCODEC_ERR_COMPONENTNOTFOUND, a file a loader cannot
// read WINCODEC_ERR_BADIMAGE, a call before Initialize WINCODEC_ERR_NOTINITIALIZED.
#include <cstdint>
#include <vector>

#include "com/ComPtr.h"
#include "imgsdk/ImagingExport.h"
#include "win32/Guid.h"
#include "win32/VarType.h"
#include "win32/WinTypes.h"

struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct HPALETTE__;
typedef HPALETTE__* HPALETTE;

// ---- results
#define WINCODEC_ERR_WRONGSTATE ((HRESULT)0x88982F04L)
#define WINCODEC_ERR_VALUEOUTOFRANGE ((HRESULT)0x88982F05L)
#define WINCODEC_ERR_UNKNOWNIMAGEFORMAT ((HRESULT)0x88982F07L)
#define WINCODEC_ERR_NOTINITIALIZED ((HRESULT)0x88982F0CL)
#define WINCODEC_ERR_PROPERTYNOTFOUND ((HRESULT)0x88982F40L)
#define WINCODEC_ERR_CODECNOTHUMBNAIL ((HRESULT)0x88982F44L)
#define WINCODEC_ERR_PALETTEUNAVAILABLE ((HRESULT)0x88982F45L)
#define WINCODEC_ERR_INTERNALERROR ((HRESULT)0x88982F48L)
#define WINCODEC_ERR_COMPONENTNOTFOUND ((HRESULT)0x88982F50L)
#define WINCODEC_ERR_BADIMAGE ((HRESULT)0x88982F60L)
#define WINCODEC_ERR_FRAMEMISSING ((HRESULT)0x88982F62L)
#define WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT ((HRESULT)0x88982F80L)
#define WINCODEC_ERR_UNSUPPORTEDOPERATION ((HRESULT)0x88982F81L)
#define WINCODEC_ERR_INSUFFICIENTBUFFER ((HRESULT)0x88982F8CL)

// ---- identities
inline constexpr CLSID CLSID_WICImagingFactory = {
    0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};
inline constexpr IID IID_IWICImagingFactory = {
    0xec5ec8a9, 0xc395, 0x4314, {0x9c, 0x77, 0x54, 0xd7, 0xa9, 0x35, 0xff, 0x70}};
typedef GUID WICPixelFormatGUID;
typedef const WICPixelFormatGUID& REFWICPixelFormatGUID;
inline constexpr WICPixelFormatGUID GUID_WICPixelFormatDontCare = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x00}};
inline constexpr WICPixelFormatGUID GUID_WICPixelFormat8bppGray = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x08}};
inline constexpr WICPixelFormatGUID GUID_WICPixelFormat24bppBGR = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0c}};
inline constexpr WICPixelFormatGUID GUID_WICPixelFormat32bppBGR = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0e}};
inline constexpr WICPixelFormatGUID GUID_WICPixelFormat32bppBGRA = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0f}};
inline constexpr WICPixelFormatGUID GUID_WICPixelFormat32bppPBGRA = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x10}};

// ---- option values
enum WICDecodeOptions { WICDecodeMetadataCacheOnDemand = 0, WICDecodeMetadataCacheOnLoad = 1 };
enum WICComponentType { WICDecoder = 0x1, WICEncoder = 0x2, WICPixelFormatConverter = 0x4 };
enum WICComponentEnumerateOptions { WICComponentEnumerateDefault = 0, WICComponentEnumerateRefresh = 0x1 };
enum WICBitmapDitherType { WICBitmapDitherTypeNone = 0 };
enum WICBitmapPaletteType { WICBitmapPaletteTypeCustom = 0, WICBitmapPaletteTypeMedianCut = 1 };
enum WICBitmapInterpolationMode {
  WICBitmapInterpolationModeNearestNeighbor = 0,
  WICBitmapInterpolationModeLinear = 1,
  WICBitmapInterpolationModeCubic = 2,
  WICBitmapInterpolationModeFant = 3,
  WICBitmapInterpolationModeHighQualityCubic = 4,
};
// Rotations are clockwise; a rotation and a flip in one value rotate first.
enum WICBitmapTransformOptions {
  WICBitmapTransformRotate0 = 0,
  WICBitmapTransformRotate90 = 0x1,
  WICBitmapTransformRotate180 = 0x2,
  WICBitmapTransformRotate270 = 0x3,
  WICBitmapTransformFlipHorizontal = 0x8,
  WICBitmapTransformFlipVertical = 0x10,
};
enum WICColorContextType { WICColorContextUninitialized = 0, WICColorContextProfile = 1, WICColorContextExifColorSpace = 2 };
enum WICBitmapAlphaChannelOption {
  WICBitmapUseAlpha = 0,
  WICBitmapUsePremultipliedAlpha = 1,
  WICBitmapIgnoreAlpha = 2,
};
enum WICBitmapCreateCacheOption { WICBitmapNoCache = 0, WICBitmapCacheOnDemand = 1, WICBitmapCacheOnLoad = 2 };

struct WICRect {
  INT X, Y, Width, Height;
};

// ---- property values of the metadata query reader
struct BLOB {
  ULONG cbSize;
  BYTE* pBlobData;
};
struct CAUI {
  ULONG cElems;
  USHORT* pElems;
};
struct CAUL {
  ULONG cElems;
  ULONG* pElems;
};
struct CAUH {
  ULONG cElems;
  ULARGE_INTEGER* pElems;
};
// vt: VT_UI1, VT_UI2, VT_UI4, VT_UI8 (an unsigned rational: numerator in the
// low half, denominator in the high half), VT_I8 (signed rational), VT_LPSTR,
// VT_BLOB, VT_VECTOR | VT_UI2 / VT_UI4 / VT_UI8. The reader's caller frees
// what it got with PropVariantClear.
struct PROPVARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    UCHAR bVal;
    USHORT uiVal;
    ULONG ulVal;
    ULARGE_INTEGER uhVal;
    LARGE_INTEGER hVal;
    char* pszVal;
    BLOB blob;
    CAUI caui;
    CAUL caul;
    CAUH cauh;
  };
};
IMAGING_API void PropVariantInit(PROPVARIANT* pv);
IMAGING_API HRESULT PropVariantClear(PROPVARIANT* pv);

// ---- interfaces
class IMAGING_API IEnumUnknown : public virtual IUnknown {
 public:
  // Up to celt objects, each with a reference for the caller; S_FALSE when fewer came.
  virtual HRESULT Next(ULONG celt, IUnknown** rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Reset() = 0;
};

class IWICColorContext;
class IWICBitmapDecoderInfo;
class IWICPalette;

class IMAGING_API IWICBitmapSource : public virtual IUnknown {
 public:
  virtual HRESULT GetSize(UINT* puiWidth, UINT* puiHeight) = 0;
  virtual HRESULT GetPixelFormat(WICPixelFormatGUID* pPixelFormat) = 0;
  // 96 dpi unless the source says otherwise.
  virtual HRESULT GetResolution(double* pDpiX, double* pDpiY) = 0;
  // The pixels of prc (null: all) in the source's pixel format, rows of
  // cbStride bytes; the buffer must hold them.
  virtual HRESULT CopyPixels(const WICRect* prc, UINT cbStride, UINT cbBufferSize, BYTE* pbBuffer) = 0;
};

class IMAGING_API IWICMetadataQueryReader : public virtual IUnknown {
 public:
  // Names read: "System.Photo.Orientation", and "/ifd/{ushort=N}",
  // "/ifd/exif/{ushort=N}" (also after "/app1") for fields of the EXIF block.
  // WINCODEC_ERR_PROPERTYNOTFOUND when the field is not there.
  virtual HRESULT GetMetadataByName(LPCWSTR wzName, PROPVARIANT* pvarValue) = 0;
};

class IMAGING_API IWICBitmapFrameDecode : public IWICBitmapSource {
 public:
  virtual HRESULT GetMetadataQueryReader(IWICMetadataQueryReader** ppIMetadataQueryReader) = 0;
  // The embedded ICC profile, else the EXIF colour space the file declares;
  // with cCount 0 only the count. *pcActualCount 0 when the file has neither.
  virtual HRESULT GetColorContexts(UINT cCount, IWICColorContext** ppIColorContexts, UINT* pcActualCount) = 0;
};

class IMAGING_API IWICBitmapDecoder : public virtual IUnknown {
 public:
  virtual HRESULT GetDecoderInfo(IWICBitmapDecoderInfo** ppIDecoderInfo) = 0;
  virtual HRESULT GetFrameCount(UINT* pCount) = 0;
  virtual HRESULT GetFrame(UINT index, IWICBitmapFrameDecode** ppIBitmapFrame) = 0;
  // The file's largest embedded JPEG preview; WINCODEC_ERR_UNSUPPORTEDOPERATION without one.
  virtual HRESULT GetPreview(IWICBitmapSource** ppIBitmapSource) = 0;
  // Container-level contexts: none here (*pcActualCount 0); the frame has them.
  virtual HRESULT GetColorContexts(UINT cCount, IWICColorContext** ppIColorContexts, UINT* pcActualCount) = 0;
};

class IMAGING_API IWICComponentInfo : public virtual IUnknown {
 public:
  // Texts follow one rule: with cch 0 (or a null buffer) only *pcchActual,
  // the length with its terminator; a buffer too small gives
  // WINCODEC_ERR_INSUFFICIENTBUFFER.
  virtual HRESULT GetFriendlyName(UINT cchFriendlyName, WCHAR* wzFriendlyName, UINT* pcchActual) = 0;
};

class IMAGING_API IWICBitmapDecoderInfo : public IWICComponentInfo {
 public:
  // The extensions with their dot, joined by commas (".JPG,.JPEG,.JPE").
  virtual HRESULT GetFileExtensions(UINT cchFileExtensions, WCHAR* wzFileExtensions, UINT* pcchActual) = 0;
};

class IMAGING_API IWICFormatConverter : public IWICBitmapSource {
 public:
  // Targets: 32bppPBGRA, 32bppBGRA, 32bppBGR, 24bppBGR. A 32bppBGR source
  // (alpha ignored) becomes opaque. Dithering and palettes are not used.
  virtual HRESULT Initialize(IWICBitmapSource* pISource, REFWICPixelFormatGUID dstFormat, WICBitmapDitherType dither,
                             IWICPalette* pIPalette, double alphaThresholdPercent,
                             WICBitmapPaletteType paletteTranslate) = 0;
};

class IMAGING_API IWICBitmapScaler : public IWICBitmapSource {
 public:
  // Fant reduces by libvips' reduce (an enlargement resamples linearly).
  virtual HRESULT Initialize(IWICBitmapSource* pISource, UINT uiWidth, UINT uiHeight,
                             WICBitmapInterpolationMode mode) = 0;
};

class IMAGING_API IWICBitmapFlipRotator : public IWICBitmapSource {
 public:
  virtual HRESULT Initialize(IWICBitmapSource* pISource, WICBitmapTransformOptions options) = 0;
};

class IMAGING_API IWICBitmapClipper : public IWICBitmapSource {
 public:
  // The rectangle must lie inside the source (E_INVALIDARG otherwise).
  virtual HRESULT Initialize(IWICBitmapSource* pISource, const WICRect* prc) = 0;
};

class IMAGING_API IWICBitmap : public IWICBitmapSource {};

class IMAGING_API IWICColorContext : public virtual IUnknown {
 public:
  // The bytes are opened by LittleCMS first: bytes that are no profile fail
  // with E_INVALIDARG.
  virtual HRESULT InitializeFromMemory(const BYTE* pbBuffer, UINT cbBufferSize) = 0;
  // 1 sRGB, 2 Adobe RGB (1998).
  virtual HRESULT InitializeFromExifColorSpace(UINT value) = 0;
  virtual HRESULT GetType(WICColorContextType* pType) = 0;
  // The profile's bytes; an EXIF colour space gives the profile it stands for.
  virtual HRESULT GetProfileBytes(UINT cbBuffer, BYTE* pbBuffer, UINT* pcbActual) = 0;
  virtual HRESULT GetExifColorSpace(UINT* pValue) = 0;
};

class IMAGING_API IWICColorTransform : public IWICBitmapSource {
 public:
  // The source's colours from the source context's profile to the
  // destination's (perceptual, through LittleCMS); alpha kept. Targets:
  // 32bppBGRA, 32bppPBGRA, 24bppBGR.
  virtual HRESULT Initialize(IWICBitmapSource* pIBitmapSource, IWICColorContext* pIContextSource,
                             IWICColorContext* pIContextDest, REFWICPixelFormatGUID pixelFmtDest) = 0;
};

class IMAGING_API IWICImagingFactory : public virtual IUnknown {
 public:
  // access and the vendor are not read; the options only say when metadata
  // is read (on load here always).
  virtual HRESULT CreateDecoderFromFilename(LPCWSTR wzFilename, const GUID* pguidVendor, DWORD dwDesiredAccess,
                                            WICDecodeOptions metadataOptions, IWICBitmapDecoder** ppIDecoder) = 0;
  // WICDecoder only: one IWICBitmapDecoderInfo per loader of the SDK.
  virtual HRESULT CreateComponentEnumerator(DWORD componentTypes, DWORD options, IEnumUnknown** ppIEnumUnknown) = 0;
  virtual HRESULT CreateFormatConverter(IWICFormatConverter** ppIFormatConverter) = 0;
  virtual HRESULT CreateBitmapScaler(IWICBitmapScaler** ppIBitmapScaler) = 0;
  virtual HRESULT CreateBitmapFlipRotator(IWICBitmapFlipRotator** ppIBitmapFlipRotator) = 0;
  virtual HRESULT CreateBitmapClipper(IWICBitmapClipper** ppIBitmapClipper) = 0;
  virtual HRESULT CreateColorContext(IWICColorContext** ppIWICColorContext) = 0;
  virtual HRESULT CreateColorTransformer(IWICColorTransform** ppIWICColorTransform) = 0;
  // A copy of the pixels: formats 24bppBGR, 32bppBGR (alpha ignored),
  // 32bppBGRA, 32bppPBGRA and 8bppGray, top-down rows of cbStride bytes.
  virtual HRESULT CreateBitmapFromMemory(UINT uiWidth, UINT uiHeight, REFWICPixelFormatGUID pixelFormat,
                                         UINT cbStride, UINT cbBufferSize, const BYTE* pbBuffer,
                                         IWICBitmap** ppIBitmap) = 0;
  // A copy of a GDI bitmap's pixels (read by the drawing layer, which
  // installs its reader as it loads): 32bppPBGRA, 32bppBGRA or 32bppBGR by
  // the option; the palette is not read. E_INVALIDARG for a handle that is
  // no bitmap, WINCODEC_ERR_UNSUPPORTEDOPERATION without the drawing layer.
  virtual HRESULT CreateBitmapFromHBITMAP(HBITMAP hBitmap, HPALETTE hPalette, WICBitmapAlphaChannelOption options,
                                          IWICBitmap** ppIBitmap) = 0;
};

typedef _com_ptr_t<IWICImagingFactory> IWICImagingFactoryPtr;
typedef _com_ptr_t<IWICBitmapSource> IWICBitmapSourcePtr;
typedef _com_ptr_t<IWICBitmapDecoder> IWICBitmapDecoderPtr;
typedef _com_ptr_t<IWICBitmapFrameDecode> IWICBitmapFrameDecodePtr;
typedef _com_ptr_t<IWICBitmapDecoderInfo> IWICBitmapDecoderInfoPtr;
typedef _com_ptr_t<IWICMetadataQueryReader> IWICMetadataQueryReaderPtr;
typedef _com_ptr_t<IWICFormatConverter> IWICFormatConverterPtr;
typedef _com_ptr_t<IWICBitmapScaler> IWICBitmapScalerPtr;
typedef _com_ptr_t<IWICBitmapFlipRotator> IWICBitmapFlipRotatorPtr;
typedef _com_ptr_t<IWICBitmapClipper> IWICBitmapClipperPtr;
typedef _com_ptr_t<IWICBitmap> IWICBitmapPtr;
typedef _com_ptr_t<IWICColorContext> IWICColorContextPtr;
typedef _com_ptr_t<IWICColorTransform> IWICColorTransformPtr;
typedef _com_ptr_t<IEnumUnknown> IEnumUnknownPtr;

namespace plat::img {
// The factory without CoCreateInstance, with a reference for the caller.
IMAGING_API HRESULT CreateWicImagingFactory(IWICImagingFactory** factory);

// ---- What the drawing layer installs
// A bitmap's pixels as top-down rows of 32-bit B, G, R, A (width x 4 bytes
// each) and its size; false for a handle that is no bitmap.
using HBitmapPixelsReader = bool (*)(HBITMAP bitmap, UINT& width, UINT& height, std::vector<BYTE>& pixels);
IMAGING_API void SetHBitmapPixelsReader(HBitmapPixelsReader reader);
}  // namespace plat::img
