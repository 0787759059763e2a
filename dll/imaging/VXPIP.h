#pragma once
// The system's one image type: one imaging-SDK session holding at most one
// picture (pixels, an optional alpha mask, an optional ICC profile and its
// metadata), with the picture's properties cached in an information record,
// the last error, progress forwarding and an operation rectangle.
//
// Copies never share a session: a copy gets a duplicated one. Results are
// booleans and nothing throws out of the object; SDK failures are logged as
// warnings ("VXPIP::... failed with %s", the SDK's text). An object is used by
// one thread at a time; separate objects may work on different threads.
//
// Pixels live in the SDK's store (see imaging/ImagingSdk.h for the layout);
// the pointer getters reach into it and stay valid until the picture changes.
#include <functional>
#include <vector>

#include "base/VXBlob.h"
#include "imaging/VXPIFExport.h"
#include "win32/Afx.h"
#include "win32/Gdi.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;
class VXPIPEXIF;
class VXPIPIPTC;
class COleDateTime;
class CDC;
class CBitmap;
class CWnd;
class CRgn;
class CImageList;
struct HICON__;
typedef HICON__* HICON;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct HDC__;
typedef HDC__* HDC;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;

namespace plat::img {
struct SessionSettings;
}

class VXPIF_API VXPIP : public CObject {
 public:
  // The object's own failures; SDK failures keep the SDK's text instead.
  enum EError {
    eErrorNone = 1,      // nothing has failed
    eErrorNoImage = 2,   // the object holds no picture
    eErrorBitmap = 3,    // a GDI bitmap could not be created
    eErrorArgument = 4,  // an argument is out of range or a size does not match
  };

  struct VXPIF_API SImageInfo {
    SImageInfo() { Reset(); }
    // Every number 0, every flag false, strings empty, gamma 2.2, format -1.
    void Reset();

    int m_nWidth;
    int m_nHeight;
    BYTE m_nBPP;
    bool m_bReduced;    // smaller in memory than the original
    bool m_bThumbnail;  // loaded as a thumbnail into a target size
    int m_nXResolution;  // pixels per inch, 0 when unknown
    int m_nYResolution;
    ULONG m_nOriginalWidth;
    ULONG m_nOriginalHeight;
    short m_nColorTemperature;
    int m_nFormat;  // the SDK's format code, -1 without picture
    ULONG m_nSDKInfo;
    bool m_bGray;
    bool m_bHasICCProfile;
    bool m_bOptionalColorSpace;  // the DCF optional (Adobe RGB) space
    CString m_strICCProfileName;
    double m_dGamma;
    CString m_strFileName;
    WORD m_nPage;
    bool m_bPreMultiplyAlpha;  // drawing multiplies the colours with the mask
  };

  // Save formats: each stands for an SDK format code, a depth and an
  // extension (MapFormat, GetExtensionForFormat); the 8-bit JPEGs are grey. The image export names
  // 1 "JPG", 113 "TIF", 117 "TIFLZW", 119 "TIFZIP" and 301 "PNG".
  enum EFormat {
    eFormatJPG = 1,
    eFormatJPGProgressive = 2,
    eFormatJPGB = 3,
    eFormatJPG8 = 10,
    eFormatJPG8Progressive = 11,
    eFormatJPG8B = 12,
    eFormatTIF8 = 100,
    eFormatTIF8PackBits = 101,
    eFormatTIF8LZW = 102,
    eFormatTIF = 113,
    eFormatTIFB = 114,
    eFormatTIFPackBits = 115,
    eFormatTIFPackBitsB = 116,
    eFormatTIFLZW = 117,
    eFormatTIFLZWB = 118,
    eFormatTIFZIP = 119,
    eFormatTIFZIPB = 120,
    eFormatTIF32 = 130,
    eFormatTIF32B = 131,
    eFormatTIF32PackBits = 132,
    eFormatTIF32PackBitsB = 133,
    eFormatTIF32LZW = 134,
    eFormatTIF32LZWB = 135,
    eFormatTIF32ZIP = 136,
    eFormatTIF32ZIPB = 137,
    eFormatTIF32C = 150,
    eFormatTIF32LZWC = 151,
    eFormatTIF32ZIPC = 152,
    eFormatGIFInterlaced = 200,
    eFormatGIF = 201,
    eFormatPNG8 = 300,
    eFormatPNG = 301,
    eFormatPNGInterlaced = 302,
    eFormatPNG48 = 303,
    eFormatPNG48Interlaced = 304,
    eFormatPSD8 = 400,
    eFormatPSD = 401,
    eFormatTGA8RLE = 500,
    eFormatTGA8 = 501,
    eFormatTGARLE = 502,
    eFormatTGA = 503,
    eFormatBMP = 600,
    eFormatJP2 = 700,
  };

  // Resampling of scaled loads and resizes, passed to the SDK unchanged; any
  // other value resamples as nearest.
  enum EResampleType {
    eResampleNearest = 0,
    eResampleBilinear = 1,
    eResampleBicubic = 2,
    eResampleLanczos = 3,
    eResampleSmooth = 4,  // bicubic: ordinary scaling
    eResampleFinest = 5,  // Lanczos: thumbnails and reduced strips
  };

  // The SDK's auxiliary codec libraries.
  enum EDLLMask {
    eDLLRAW = 1,
    eDLLHEIF = 2,
    eDLLJPEG2000 = 4,
    eDLLGeneric = 8,
    eDLLAll = 15,
  };

  // Progress and abort: phase 0 loading or processing, 1 saving; false asks to stop.
  typedef bool (*PIPOpCallback)(ULONG_PTR user, int phase, int percent);

  explicit VXPIP(CTZLLogfile* log = nullptr, bool initRAW = false);
  VXPIP(const VXPIP& other);
  VXPIP& operator=(const VXPIP& other);
  ~VXPIP() override;

  // ---- session and picture
  ULONG Session() const { return m_nSession; }
  bool HasImage() const { return m_nSession != 0 && m_ImageInfo.m_nFormat >= 0; }
  // The session (adopt) or a duplicate of it becomes this object's.
  bool Assign(ULONG session, bool adopt);
  bool Copy(const VXPIP& other);
  // Exchanges the pictures and information records of the two objects.
  bool Swap(VXPIP& other);
  // Drops the picture; the session stays, so the object can load again.
  void Unload();
  // A picture of the size filled with the colour, at 8 (grey), 24, 32 or 48
  // bits, with an opaque mask. False when the SDK cannot make it.
  bool Create(int width, int height, int bitsPerPixel, COLORREF color);

  // ---- information
  int Width() const { return m_ImageInfo.m_nWidth; }
  int Height() const { return m_ImageInfo.m_nHeight; }
  int BPP() const { return m_ImageInfo.m_nBPP; }
  int BitsPerChannel() const;
  bool IsGray() const { return m_ImageInfo.m_bGray; }
  SImageInfo& ImageInfo() { return m_ImageInfo; }
  const SImageInfo& ImageInfo() const { return m_ImageInfo; }
  int& ItemWidth() { return m_nItemWidth; }
  COLORREF GetBackgroundColor() const { return m_crBackground; }
  ULONG& RenderBackColor() { return m_nRenderBackColor; }
  // An estimate for the caches: 4 or 8 bytes a pixel plus 64 KiB.
  ULONGLONG GetMemoryUsed() const;
  void FillImageInfo(bool newPicture, const char16_t* file = nullptr, short page = 0, bool keepPreMultiply = false);
  short GetColorTemperature() const;
  // On failure both are 72 and the result is false.
  bool GetPhysicalPixelsPerInch(WORD& x, WORD& y) const;
  bool SetPhysicalPixelsPerInch(WORD x, WORD y);

  // ---- errors and log
  const EError& GetLastError() const { return m_nLastError; }
  // The SDK's text of the session's last error; empty without a session.
  CString GetLastErrorMessage() const;
  CTZLLogfile* LogFile() const { return m_pLog; }
  void SetLogFile(CTZLLogfile* log) { m_pLog = log; }

  // ---- progress and abort
  void SetOpCallback(PIPOpCallback callback, ULONG_PTR user);
  bool GetOpCallback(PIPOpCallback& callback, ULONG_PTR& user) const;
  // The callback's answer; true without callback.
  bool CallOpCallback(int phase, short percent);
  void AbortImageLoad();
  void AbortOperation();
  // Handed to the SDK while a callback is set; object is the VXPIP.
  static void PIPCallbackInternLoad(ULONG_PTR object, short percent);
  static void PIPCallbackInternSave(ULONG_PTR object, short percent);
  static void PIPCallbackInternProcess(ULONG_PTR object, short percent);

  // ---- operation rectangle (empty: the whole picture)
  bool SetOpRect(const CRect& rect, short flag);
  bool ClearOpRect();
  // The stored rectangle with every edge limited to the picture; empty gives the picture.
  bool GetOpRect(CRect& rect, short& flag) const;
  bool HasOpRect() const { return !m_rcOp.IsRectEmpty(); }

  // ---- loading: each replaces the picture; a failed load leaves none
  // page counts from 0; flags are not used.
  bool Load(const CString& file, short page = 0, ULONG flags = 0);
  // Fits the picture into width x height (0: no limit on that side) from the
  // file's embedded preview where one covers the box.
  bool LoadThumbnail(const CString& file, short width, short height, EResampleType resample = eResampleBilinear);
  // hint: a format name such as "JPG" (may be null); width and height 0: full size.
  bool LoadData(const BYTE* bytes, ULONG length, short page, short width, short height, EResampleType resample,
                const char* hint);
  bool LoadData(VXBlob& bytes, short page, short width, short height, EResampleType resample, const char* hint);
  // A null module is this library, under whose handle it registers its resources.
  bool LoadResource(HINSTANCE module, UINT id, const char16_t* type);
  // The next frame of the animated GIF loaded last; delay in milliseconds, 0
  // when there is no further frame.
  bool GIFLoadNextFrame(CRect& frame, ULONG& delay);
  // A device-dependent bitmap gives a 24-bit picture; a 32-bit DIB section
  // brings its alpha as mask unless every alpha byte is 0.
  bool Load(HBITMAP bitmap);
  // Packed DIBs (header, colour table, bits), checked before use; an 8-bit DIB
  // with the grey table stays 8-bit grey, other depths become 24 bits (32
  // with a mask when a 32-bit DIB has alpha). The flags are not used.
  bool LoadDIB(VXBlob& dib, bool flag);
  bool LoadDIB(void* dibHandle, bool flag);  // an HGLOBAL block holding a packed DIB
  bool LoadDIBitmap(const BITMAPINFO* info, const BYTE* bits, bool flag1, bool flag2);
  // The rectangle of the window's client area as a 24-bit picture; false for
  // a null window or an empty rectangle.
  bool LoadWindow(CWnd* window, const CRect& rect);

  // ---- saving: the picture in memory never changes
  // bits 0 or the picture's own depth saves the picture as it is; any other
  // depth is reached on a copy.
  bool Save(const CString& file, int code, BYTE bitsPerPixel, bool flag, int quality, double value, bool jpegFlag);
  bool Save(const CString& file, EFormat format, bool flag, int quality, double value, bool jpegFlag);
  bool SaveToMemory(VXBlob& out, EFormat format, BYTE bitsPerPixel, int quality, double value, bool jpegFlag);
  // The picture as one more page at the end of an existing TIFF file, in
  // the TIFF format's compression and depth; false, the file as it was, for
  // a format that is no TIFF or a file that is none.
  bool AppendPage(const CString& file, EFormat format, int quality, double value, bool jpegFlag);
  // False for a value that is no save format.
  static bool GetExtensionForFormat(EFormat format, CString& extension);

  // ---- file queries: the picture in the object is not touched
  // Texts whose pointers are null are left out.
  bool GetImageFileInfo(const char16_t* file, short page, int& format, ULONG& width, ULONG& height, BYTE& bitsPerPixel,
                        ULONG& pages, CString* formatName, CString* compression, CString* colorSpace,
                        CString* description, CString* loader);
  bool GetImageDimensions(const char16_t* file, ULONG& width, ULONG& height);
  // At least 1 whatever the SDK counts.
  bool GetImagePageCount(const char16_t* file, ULONG& pages);
  static bool IsSupportedImageFile(const char16_t* file, bool flag);
  // Upper-cased, each with its dot.
  static void GetSupportedFileExtensions(std::vector<CString>& extensions);
  // Process-wide: files of the extension go to the generic loader; nothing without a session.
  void AddWICFileType(const CString& extension);
  void AddWICFileType(const std::vector<CString>& extensions);
  static bool GetVersionInfo(short& major, short& minor);
  static ULONG GetLoadedDLLState();
  static void UnloadDLLs(EDLLMask mask);
  // Process-wide: ends the helper processes that decode picture files for
  // loads (those loading now end when their load returns); the next load
  // starts them again.
  static void EndLoadHelpers();

  // ---- metadata: EXIF and IPTC of the picture and of files
  // The object's handle is freed; it takes a copy of the picture's EXIF or
  // IPTC; false when the picture has none.
  bool GetEXIF(VXPIPEXIF& exif);
  bool GetIPTC(VXPIPIPTC& iptc);
  // The object's data become the picture's, which a save writes.
  bool SetEXIF(const VXPIPEXIF& exif);
  bool SetIPTC(const VXPIPIPTC& iptc);
  bool GetEXIFTimestamp(COleDateTime& date);
  // The EXIF image description, else the IPTC caption.
  bool GetImageDescription(CString& description);
  // EXIF, IPTC and XMP leave the picture; its colour profile stays.
  void RemoveMetaData();
  // Missing pixel dimensions become the picture's; the flag clears the maker
  // note. False when the picture has no EXIF.
  bool RepairImageExif(bool clearMakerNote);
  bool ResetExifOrientation();
  // The short form's first four texts; the EXIF and IPTC read with the
  // thumbnail (empty when the file holds none or its metadata is unreadable);
  // orientation the EXIF orientation (0 without one); hasProfile 1 when the
  // file embeds a colour profile; loader the codec's loader.
  bool GetImageFileInfo(const char16_t* file, short page, int& format, ULONG& width, ULONG& height, BYTE& bitsPerPixel,
                        ULONG& pages, CString& formatName, CString& compression, CString& colorSpace,
                        CString& description, VXPIPEXIF& exif, VXPIPIPTC& iptc, short& orientation,
                        short& hasProfile, CString& loader);
  // Without decoding the picture. withThumbnail: the EXIF keeps its
  // thumbnail; allowEmpty: a file without EXIF and IPTC gives two empty
  // objects rather than false.
  bool GetImageMetaData(const char16_t* file, VXPIPEXIF& exif, VXPIPIPTC& iptc, bool withThumbnail,
                        bool allowEmpty);
  // The target becomes the source with the objects' fields merged in,
  // written beside it and put in place whole; message: the SDK's text.
  bool MergeImageMetaData(const char16_t* sourceFile, const char16_t* targetFile, VXPIPEXIF& exif, VXPIPIPTC& iptc,
                          CString& message);
  // The source's EXIF and IPTC into the target (the same path does nothing).
  // The pixel dimensions become the source's, or the target's with
  // targetDimensions; ICC embeds the source's embedded profile and saves
  // the target again, a source without one leaves its pixels alone.
  bool CopyImageMetaData(const char16_t* source, const char16_t* target, bool resetOrientation, bool clearMakerNote,
                         bool ICC, bool targetDimensions);

  // ---- colour profile
  // The embedded profile's bytes; false (and an empty blob) without one.
  bool GetICCProfile(VXBlob& profile) const;

  // Rendering intents of conversions and proofing, numbered as in ICC profiles.
  enum EProfileIntentType {
    eProfileIntentPerceptual = 0,
    eProfileIntentRelativeColorimetric = 1,
    eProfileIntentSaturation = 2,
    eProfileIntentAbsoluteColorimetric = 3,
  };
  // Embeds the profile without changing the pixels; false without session,
  // for an empty blob and for bytes that are no profile. The record's
  // profile name becomes the profile's description.
  bool SetICCProfile(const VXBlob& profile);
  // Converts the pixels from the embedded profile into the given one and
  // embeds it. A picture without profile of more than 8 bits is taken as
  // sRGB with assumeSRGB, else as Adobe RGB when its EXIF reports the DCF
  // optional colour space; otherwise nothing is converted and the result is
  // false (a picture of 8 bits or fewer never gets a default). flag: an
  // assumed profile adds black-point compensation. A failed conversion
  // leaves the picture, and its lack of profile, as they were.
  bool ApplyICCProfile(const VXBlob& profile, EProfileIntentType intent, bool assumeSRGB, bool flag);
  // Soft proofing through the proofing profile, into the output profile,
  // which is embedded; the picture must have a profile.
  bool ApplyProofingProfile(const VXBlob& output, EProfileIntentType intent, const VXBlob& proofing,
                            EProfileIntentType proofingIntent);
  // True without change for a picture without profile.
  bool Convert2sRGB();
  // The built-in profiles (the library's "ICCPROFILE" resources 3003, 3002
  // and 3016), loaded once; the references stay valid and unchanged for the
  // life of the process.
  static const VXBlob& GetsRGBProfile();
  static const VXBlob& GetAdobeRGBProfile();
  static const VXBlob& GetProPhotoProfile();
  // The SDK's process-wide CMYK profile for CMYK loads (nothing without a session).
  void SetCMYKProfilePath(const char16_t* path);
  // The profile embedded in an image file, read from its header; true with
  // an empty blob when the file has none.
  bool GetImageICCProfileInfo(const char16_t* file, CString& name, VXBlob& profile);
  // Embeds the source file's profile into the target file, saved in its own
  // format and depth (written aside: a failed save leaves the target as it
  // was); true without change when the source has no profile.
  bool CopyICCProfile(const char16_t* sourceFile, const char16_t* targetFile, int quality, double value, bool flag);
  // The file's bytes, opened with sharing allowed; false (and an empty blob)
  // when it cannot be read.
  static bool LoadICCProfile(const char16_t* file, VXBlob& profile);
  // The display profile the user chose ("ColorManagement"/"Display") when
  // it names an existing file, else the profile of the screen's DC.
  static CString GetDefaultDisplayProfileFileName();
  // The monitor's profile (a copy of the cached bytes); a monitor the cache
  // does not know makes it fill again. Still unknown: the default display
  // profile (maybe empty) and false.
  static bool GetDisplayProfile(HMONITOR monitor, VXBlob& profile);
  // The profile of the monitor that shows most of the window (the primary
  // one when none does).
  static bool GetDisplayProfile(HWND window, VXBlob& profile);
  // The monitors with a profile in the cache.
  static ULONG GetDisplayCount();
  // The ICM profile file of the DC; empty when it has none.
  static CString GetDisplayProfileNameForDevice(HDC dc);
  // The CMYK profile path the cache found ("RSWOP.ICM" of the colour
  // folder or of "color\" beside the library), and a refill on next use.
  static CString GetCachedCMYKProfilePathForTesting();
  static void ReloadICCProfilesForTesting();

  // ---- tint (a pixel iterator, VXPIPTintIterator.cpp)
  // 24-bit pixels take the colour's hue and its saturation times strength /
  // 100 (limited to 0..100), keeping their value; 32-bit ones stay as they
  // are. The iterator's result.
  bool Tint(COLORREF colour, short strength);

  bool RAWParametersSetForTesting() const { return m_bRAWParametersSet; }

  // ---- load and save options (the session's settings; nothing without a session)
  void EnableAutoDetectFormat(bool enable);
  void EnableAutoRotate(bool enable);
  void EnableICCProfileSave(bool enable);
  void EnablePSDCompositeImage(bool enable);
  void EnableNikonThumbnails(bool enable);
  void EnableUseNikonSDK(bool enable);  // process-wide
  void SetFastScaleThumbnails(bool enable);
  void Set16BitPrecision(bool keep, bool flag);
  void SetGeneralRAWParams(bool a, bool b);
  void SetCanonCRWParams(bool a, bool b, bool c, short v1, short v2, short v3, short v4, bool d);
  void SetKodakPDCParams(const char16_t* profileFolder, short s, int i1, int i2, int i3, double d);
  void SetRawColorTemperature(int temperature);
  // The quality (limited to 5..100) and second flag are kept by the object.
  void SetJPEGParams(short quality, double value, bool flag, bool secondFlag);
  void SetJPEGChromaSubsampling(BYTE yh, BYTE yv, BYTE cbh, BYTE cbv, BYTE crh, BYTE crv);
  void SetBackgroundColor(COLORREF color);
  void SetGamma(double gamma);
  // The colour GIF and PNG saves make transparent beside the mask, kept
  // with the picture until the next load. By index: the entry of the
  // picture's colour table (8 bits) and its colour; a negative index clears
  // it. By colour: every pixel of it, or on a picture with a table only the
  // entry index when that holds the colour (-1: every entry of it). No
  // table for an index, or an index above 255 on a table: error 4.
  bool SetTransparentColorIndex(short index);
  bool SetTransparentColorInfo(const COLORREF& color, short index);
  // False when the picture has none; the index is -1 when it is by colour.
  bool GetTransparentColorIndex(short& index) const;
  bool GetTransparentColorInfo(COLORREF& color, short& index) const;
  short JPEGQuality() const { return m_nJPEGQuality; }
  bool JPEGSecondFlag() const { return m_bJPEGSecondFlag; }

  // The profile folder of the RAW decoder: "color\" beside this library.
  static CString m_KodakProfilePath;

  // ---- geometry (degrees turn clockwise; the alpha mask moves with the pixels)
  // Width or height below 1, or the current size: false, nothing done.
  // keepAlpha: the mask is resampled along; false: the result has none.
  bool Resize(int width, int height, EResampleType resample, bool keepAlpha);
  // Width and height times percent / 100, truncated; a size below 1 fails
  // and changes nothing.
  bool Resize(double percent, EResampleType resample, bool keepAlpha);
  // target gets the resized picture; this one stays unchanged.
  bool ResizeToNewImage(VXPIP& target, int width, int height, EResampleType resample, bool keepAlpha);
  // Any angle onto a canvas holding the whole picture, the new corners in the
  // background colour, transparent where there is a mask; transparentCorners
  // gives a picture without mask one for them (angles that are no multiple of 90).
  bool Rotate(double degrees, bool transparentCorners);
  // Rotate, then only the middle width x height is kept: a picture turned
  // one way for drawing and back again gets the size it had before, the
  // slack of the two turns cut off evenly. A side already smaller stays.
  bool RotateToSize(double degrees, bool transparentCorners, int width, int height);
  bool RotateFix(int degrees);
  bool Flip();    // upside down
  bool Mirror();  // left and right exchanged
  // To the operation rectangle (which stays set).
  bool Crop();
  // Along the rectangle whose diagonal corners are (x1, y1) and (x2, y2),
  // fractions of the picture's size, turned by angle about its centre: the
  // result is that rectangle upright, and no operation rectangle is left.
  bool Crop(float angle, float x1, float y1, float x2, float y2);
  // The size such a crop of this picture (or of one of width x height) gives
  // at angle 0; the angle is not used.
  bool GetCroppedSize(float angle, float x1, float y1, float x2, float y2, int& width, int& height) const;
  static bool GetCroppedSize(int pictureWidth, int pictureHeight, float angle, float x1, float y1, float x2, float y2,
                             int& width, int& height);

  // ---- tone and colour (inside the operation rectangle; the mask stays)
  // Which colour SetColorPoint maps: onto black, white, or a neutral grey of
  // its own luminance.
  enum EColorPoint {
    eColorPointBlack = 0,
    eColorPointWhite = 1,
    eColorPointGray = 2,
  };
  // -100..100: that percentage of the full value added to every channel.
  bool AdjustBrightness(short amount);
  // -100..100: distances from the middle scaled by (100 + amount) / 100.
  bool AdjustContrast(short amount);
  // Above 1 brightens: v' = full x (v / full)^(1 / gamma).
  bool AdjustGamma(double gamma);
  // hue in degrees added; saturation and value -100..100 scale S and V by
  // (100 + amount) / 100. All three 0: true, nothing done.
  bool AdjustHSV(short hue, short saturation, short value);
  // -100..100 each: that percentage of the full value added to the channel.
  bool AdjustRGB(short red, short green, short blue);
  // Black, midtone and white for red, green and blue on the samples' scale
  // (0..255, 0..65535 at 16 bits); the midtone is the input that becomes the
  // middle value, 128 (32768) changing nothing.
  bool AdjustLevels(unsigned short redBlack, unsigned short redMid, unsigned short redWhite, unsigned short greenBlack,
                    unsigned short greenMid, unsigned short greenWhite, unsigned short blueBlack,
                    unsigned short blueMid, unsigned short blueWhite);
  bool AdjustLevels(unsigned short black, int mid, unsigned short white);
  // clip: the percentage of darkest and brightest pixels let go before the
  // rest is stretched, by luminance (contrast) or per channel (levels).
  bool AutoContrast(double clip);
  bool AutoLevel(double clip);
  bool Invert();
  bool GrayScale();  // 8-bit grey (16-bit from 48 bits); the mask stays
  // bits 1: black and white, 4: the sixteen standard colours, 8: the
  // 216-colour cube; dither: error diffusion.
  bool MatchStandardPalette(unsigned char bits, bool dither);
  bool SetColorPoint(EColorPoint point, COLORREF color);

  // ---- filters (inside the operation rectangle; the mask stays)
  // radius: the blur's standard deviation in pixels.
  bool GaussianBlur(double radius);
  // amount: percentage of the detail added (0 taken as 1); threshold: detail
  // below it (0..255) left alone. lightnessOnly sharpens the L of Lab only,
  // keeping the mask and the ICC profile.
  bool UnsharpMask(double radius, unsigned char amount, unsigned char threshold, bool lightnessOnly);
  // strength 0..100, truncated to an integer.
  bool Sharpen(double strength);
  bool Soften(double strength);
  bool Median(short size);           // the window's side
  bool NoiseRemoval(short strength);  // 0..100: that much of the 3 x 3 median
  bool EdgeDetect();
  bool EdgeDetectRobertsCross();
  bool EdgeEnhance();

  // ---- alpha mask: width x height bytes, top-down, 0 transparent, 255 opaque
  bool GetAlphaMask(VXBlob& mask) const;
  // As a grey picture: 8 bits, 16 for pictures of more than 24 bits.
  bool GetAlphaMask(VXPIP& mask) const;
  // An empty blob changes nothing; otherwise it must be width x height bytes.
  bool SetAlphaMask(VXBlob& mask);
  bool SetAlphaMask(VXPIP& mask);
  bool CopyAlphaMask(VXPIP& other);
  bool FillAlphaMask(BYTE value);
  // Starts from the mask (transparent without one); the rectangle, clipped
  // to the picture, gets the value.
  bool FillAlphaMask(const CRect& rect, BYTE value);
  // Pixels within tolerance of the colour become transparent, all others opaque.
  bool FillAlphaMaskFromColor(COLORREF color, BYTE tolerance);
  bool InvertAlphaMask(VXBlob& mask);
  bool InvertAlphaMask();
  // mask becomes a grey copy of this picture.
  bool MakeAlphaMask(VXPIP& mask) const;
  bool HasAssociatedAlphaMask() const;
  void SetPreMultiplyAlpha(bool preMultiply) { m_ImageInfo.m_bPreMultiplyAlpha = preMultiply; }

  // ---- pixel data
  bool IncreaseBPP(BYTE bits);
  bool Remove16BitPrecision();
  // A packed DIB copy (pictures with a mask as 32-bit BGRA); bits not 0
  // raises the picture's depth first.
  bool GetDIB(VXBlob& dib, BYTE bits);
  const BITMAPINFO* GetDIBBitmapInfo();
  BYTE* GetDIBBitsPtr();
  WORD* GetDIBBits16Ptr();
  // Samples, rows without padding, top-down, as the SDK stores them.
  bool GetImage16(VXBlob& samples) const;
  // bits 8 or 16 (grey samples), 24 or 48 (R, G, B); the blob must be exactly
  // width x height x bytes per pixel.
  bool SetImage16(VXBlob& samples, int width, int height, BYTE bits);
  // Planes R, G, B, alpha, each width x height samples; null ones are skipped.
  bool GetImageChannels(VXBlob* red, VXBlob* green, VXBlob* blue, VXBlob* alpha) const;
  // Planes of the picture's size, 8- or 16-bit samples; alpha optional.
  bool SetImageChannels(const VXBlob* red, const VXBlob* green, const VXBlob* blue, const VXBlob* alpha,
                        bool eightBits);
  // 16-bit components give their high byte; false outside the picture.
  bool GetPixelColor(CPoint point, COLORREF& color) const;
  // 256 counters of 4 bytes each; a picture with a mask counts only pixels
  // that are not fully transparent. flag: the operation rectangle only.
  bool GetImageHistogram(VXBlob& red, VXBlob& green, VXBlob& blue, VXBlob* luminance, bool flag) const;

  // ---- drawing and output (a null DC stands for the screen)
  // A device-dependent bitmap of the picture, pre-multiplied when the flag
  // says so; bits not 0 raises the picture's own depth first.
  bool GetBitmap(CBitmap& bitmap, CDC* dc, int bits) const;
  // Width or height 0: the picture's; false only when that is still 0.
  bool BitBlt(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY) const;
  // BitBlt of a picture the caller knows to be opaque throughout (IsOpaque
  // once true and the picture unchanged since): its mask is not read, and
  // every pixel is drawn opaque whatever the mask says.
  bool BitBltOpaque(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY) const;
  // Every pixel opaque: a picture under 32 bits without a mask, or whose
  // mask or fourth bytes are all 255. Reads the whole mask: a caller that
  // draws the picture often keeps the answer.
  bool IsOpaque() const;
  // Source width or height 0: the destination's. Parts left of or above the
  // DC's origin are cut off, the source following the cut.
  bool AlphaBlend(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, BYTE alpha, bool perPixelAlpha) const;
  bool AlphaBlend(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY, BYTE alpha,
                  bool perPixelAlpha) const;
  bool AlphaBlend(CDC* dc, int x, int y, BYTE alpha, bool perPixelAlpha) const;
  // Item index of a strip of items itemWidth wide.
  bool AlphaBlendSlice(CDC* dc, int index, int itemWidth, int x, int y, BYTE alpha, bool perPixelAlpha) const;
  // The picture at its own size with its top left at (x, y) of a 32-bit
  // top-down buffer of width x height pixels, cut at the buffer's edges, as
  // an opaque AlphaBlend would put it there but without a bitmap of it. Only
  // for 24- and 32-bit pictures whose every pixel is opaque: false, with
  // nothing written, for any other. knownOpaque: the caller has the answer
  // already (IsOpaque, or a mark kept with the picture), the mask is not
  // read and every pixel is put opaque, as BitBltOpaque does.
  bool CopyOpaqueInto(DWORD* pixels, int width, int height, int x, int y, bool knownOpaque = false) const;
  // Draws the source from its origin, scaled by the factors, into the
  // target over the background: mode 4 smooth (bilinear), others nearest.
  bool DrawImageEx(CDC* dc, const CRect& target, const CPoint& source, bool a, bool b, COLORREF background,
                   double factor1, double factor2, int mode, double gamma, bool c);
  bool RenderImage(CDC* dc, const CPoint& source, const CRect& target, double scale, bool flag);
  // A 32-bit top-down BITMAPINFO of the size, for DIB sections of pictures.
  static BITMAPINFO DibInfo32(int width, int height);
  // The picture's own DC: a memory DC over a 32-bit copy of the picture.
  // Drawing on it changes nothing until ReleasePIPDC writes the pixels that
  // changed back into the picture at its own depth and deletes the DC; the
  // mask (the alpha bytes of a 32-bit picture too) stays, the DC's alpha is
  // ignored. Asked again before release: the same DC.
  HDC GetPIPDC();
  // False for an HDC that is not this picture's DC (or without picture,
  // where an open DC is still deleted).
  bool ReleasePIPDC(HDC dc);
  void DeleteDisplayInfo();
  // The picture drawn smoothly into the rectangle; the flags are not used.
  bool Print(CDC* dc, const CRect& rect, bool a, bool b, bool c, bool d);
  // False when the file cannot be loaded; the flags are not used.
  bool PrintImageFile(const char16_t* file, CDC* dc, const CRect& rect, bool a, bool b);
  // The picture as CF_DIB; the flag is not used.
  bool CopyToClipboard(bool flag);
  bool PasteFromClipboard(bool a, bool b);

  // ---- compositing and canvas
  // Blend modes of Blend (the value names the formula; any other value
  // copies the other picture). The effects name 0, 30, 70, 80, 90, 120, 130,
  // 200 and 210.
  enum EBlendMode : int {
    eBlendNormal = 0,
    eBlendDarken = 10,
    eBlendLighten = 20,
    eBlendMultiply = 30,
    eBlendMultiplyReverse = 40,
    eBlendAverage = 50,
    eBlendHue = 60,
    eBlendSoftLight = 70,
    eBlendHardLight = 80,
    eBlendOverlay = 90,
    eBlendColorDodge = 100,
    eBlendColorBurn = 110,
    eBlendDodge = 120,
    eBlendBurn = 130,
    eBlendAdd = 140,
    eBlendSubtract = 150,
    eBlendDifference = 160,
    eBlendNegation = 170,
    eBlendScreen = 180,
    eBlendExclusion = 190,
    eBlendLinearLight = 200,
    eBlendVividLight = 210,
    eBlendPinLight = 220,
    eBlendHardMix = 230,
    eBlendReflect = 240,
    eBlendGlow = 250,
  };
  // Where CanvasSize puts the picture: a larger canvas takes 1 and 2 as they
  // are and any other value as top left; a smaller one keeps the middle for 1
  // and the top left for every other value.
  enum ECanvasPosition : int {
    eCanvasTopLeft = 0,
    eCanvasCenter = 1,
    eCanvasBottomRight = 2,
  };
  // The position is limited to this picture; what fits of other lands there.
  bool Copy(const VXPIP& other, CPoint& position);
  // A rectangle of width or height 0 empties this picture and gives false.
  bool Copy(const VXPIP& other, const CRect& rect);
  // The rectangle (limited to other) lands at the position; this picture
  // grows to take it (a new one is made without picture).
  bool Copy(const VXPIP& other, const CRect& rect, CPoint& position);
  // This picture becomes other cut out along the region: soft makes the
  // outside transparent through the mask (blurred by feather; 0 keeps the
  // edge hard), otherwise the outside takes the background colour; crop
  // keeps only the region's bounding box. A null region gives false.
  bool Copy(const VXPIP& other, CRgn* region, bool crop, bool soft, short feather);
  // The same along a polygon (alternate filling); null or no points: false.
  bool Copy(const VXPIP& other, CPoint* polygon, int count, bool crop, bool soft, short feather);
  // Other merged over this picture at the position through its mask;
  // opacity 0..255 (the render operations pass 255), the last value unused.
  // A picture smaller than the rectangle first grows to a 32-bit one.
  bool Merge(VXPIP& other, const CRect& rect, CPoint& position, int opacity, int unused);
  bool Merge(VXPIP& other, const CRect& rect, int opacity, int unused);
  // EMF and WMF are not supported: false with error 4 and nothing changed.
  bool MergeEnhancedMetafile(const CString& file);
  bool MergeEnhancedMetafile(const CString& file, int left, int top, int right, int bottom);
  // The picture laid over the background colour, without mask.
  bool MergeTransparency();
  // Mixes other (same size and depth) into this picture by the mode at the
  // opacity (percent; below 1 nothing is done). Both are brought to 24 bits
  // (48-bit pictures to 8 bits a channel); 32-bit pixels mix their colour
  // bytes and keep this picture's alpha.
  bool Blend(VXPIP& other, EBlendMode mode, int opacity);
  // Every pixel the colour; mask and profile stay.
  bool Fill(COLORREF color);
  bool CanvasSize(int width, int height, ECanvasPosition position, COLORREF color);

  // ---- derived pictures and strips
  // target: a shadow of this picture's mask (the whole picture without one)
  // in the colour, softened by the radius and as much larger on every side;
  // a radius below 0 is min(width, height) / 20, at least 1.
  bool CreateAlphaSoftShadow(VXPIP& target, COLORREF color, int radius);
  // target: a glow of the colour around the mask, blurred by radius / 2 and
  // radius larger on every side. Without mask target becomes a copy and the
  // result is false.
  bool CreateHalo(VXPIP& target, int radius, COLORREF color);
  // Item index of a strip of items itemWidth wide (below 1: the object's item
  // width) into out; an index outside the strip (negative ones too) is error 4.
  bool GetSlice(int index, int itemWidth, VXPIP& out) const;
  // Images of itemWidth x min(height, itemHeight) cut from the strip at
  // (firstItem + i) x itemWidth, row x itemHeight into the list (emptied
  // first; count 0: width / itemWidth). An item width below 1 fails (error 4).
  bool CreateImageList(CImageList* list, int itemWidth, int itemHeight, int firstItem, int row, int count);
  // One item as an icon (DestroyIcon frees it); item height 0: the picture's,
  // item width 0: the object's item width.
  bool CreateIcon(HICON& icon, int itemWidth, int itemHeight, int firstItem, int row);

  // ---- turning files on disc
  // Clockwise turns of RotateImageFile; eRotateNone leaves the file alone.
  enum ERotateType : int {
    eRotate90 = 1,
    eRotate180 = 2,
    eRotate270 = 3,
    eRotateNone = 4,
  };
  // Turns the file in place (losslessly for JPEG where its blocks allow it),
  // written aside so a failure leaves it as it was. flag1: a JPEG is written
  // progressive; flag2: its EXIF orientation is set to 1; flag3 (the system
  // passes true): its metadata travels with it. The SDK's text of a failure
  // goes to error (emptied first).
  bool RotateImageFile(const char16_t* file, ERotateType type, bool flag1, bool flag2, bool flag3, CString* error);

 protected:
  // Fills the process-wide profile cache once (under its lock).
  static void LoadICCProfiles();
  void Destroy();
  void Init(const VXPIP* other);
  // Stores the code and the text, or the SDK's current text when text is null.
  void SetLastError(EError error, const char16_t* text) const;
  void InitRAWParameters();
  bool MapFormat(EFormat format, int& code, int& bitsPerPixel);
  // A save at the depth (0: the picture's own), grey when asked, through
  // write(session of the picture or of a copy at that depth); a failure is
  // logged with the format.
  bool SaveWith(BYTE bitsPerPixel, bool grey, int quality, double value, bool jpegFlag,
                const std::function<int(ULONG session)>& write, const char16_t* failureFormat);

 private:
  // The CMYK profile path of the profile cache (filled when needed).
  static CString CachedCMYKProfilePath();
  // The SDK gets the static callbacks while a user callback is set.
  void ConnectCallbacks();
  // Picture guard: error 2 and false without picture.
  bool NeedImage() const;
  // Reads, changes and writes the session's settings; nothing without a session.
  bool ChangeSettings(const char16_t* failureFormat, const std::function<void(plat::img::SessionSettings&)>& change);
  // A level-1 warning: format holds one %s for the SDK's text.
  void LogWarning(const char16_t* format, int line) const;
  // A level-1 warning whose one %s is the value.
  void LogWarning(const char16_t* format, const CString& value, int line) const;
  // Inside a catch block: logs the exception being handled.
  void LogCurrentException(int line) const;
  // The picture's DIB copy as 32-bit BGRA (the picture must have a mask);
  // the first pixel of its bottom row, or null.
  const BYTE* GetDIB32(std::vector<BYTE>& dib) const;
  // The SDK takes the mask (width x height bytes); a failure is logged.
  bool PutAlphaMask(const std::vector<BYTE>& mask, const char16_t* failureFormat, int line);
  // The bytes into the blob; false when they do not fit one.
  static bool ToBlob(const std::vector<BYTE>& bytes, VXBlob& blob);
  // Width x height, 0 for an empty picture.
  ULONGLONG PixelCount() const;
  // The draw call behind BitBlt, DrawImageEx and RenderImage (into the DC's handle).
  bool DrawScaled(CDC* dc, const CRect& target, COLORREF background, double factorX, double factorY, int mode,
                  CPoint source) const;
  // The DIB copy as 32-bit pixels, top-down, opaque where there is no mask.
  bool GetPixels32(std::vector<DWORD>& pixels) const;
  // Deletes the picture's own DC, if one is out, without writing it back.
  void DropPIPDC();
  // ---- image operations' helpers
  // The SDK's rotation of the picture, the record refreshed keeping the
  // pre-multiply flag; a failure is logged under the operation's name.
  bool RotateBySDK(double degrees, const char16_t* failureFormat, int line);
  // The record refreshed keeping the pre-multiply flag after an SDK step; a
  // failure is logged with the format.
  bool AfterSDKStep(bool done, const char16_t* failureFormat, int line);
  // A 3 x 3 convolution of the picture.
  bool Convolve3x3(const int kernel[9], const char16_t* failureFormat, int line);

  CTZLLogfile* m_pLog = nullptr;
  ULONG m_nSession = 0;
  SImageInfo m_ImageInfo;
  PIPOpCallback m_pOpCallback = nullptr;
  ULONG_PTR m_nOpCallbackUser = 0;
  COLORREF m_crBackground = COLORREF(0);
  int m_nItemWidth = 0;
  CRect m_rcOp;
  short m_nOpRectFlag = 0;
  mutable EError m_nLastError = eErrorNone;
  mutable CString m_strLastError;
  short m_nJPEGQuality = 75;
  bool m_bJPEGSecondFlag = true;
  ULONG m_nRenderBackColor = 0;
  bool m_bRAWParametersSet = false;
  // The picture's own DC while it is out: the DC, its DIB section, the
  // bitmap it had before and the pixels it was handed (to see what changed).
  HDC m_hPIPDC = nullptr;
  HBITMAP m_hPIPBitmap = nullptr;
  void* m_hPIPOldBitmap = nullptr;
  DWORD* m_pPIPBits = nullptr;
  std::vector<DWORD> m_PIPCopy;
};
