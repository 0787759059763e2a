#pragma once
// The imaging SDK behind VXPIP: sessions, each holding at most one picture
// in the SDK's pixel store, with the session's settings, its last error text,
// an operation rectangle and progress callbacks.
//
// Handles: sessions are non-zero 32-bit ids from one locked table; 0 is never
// a handle, and a wrapped counter skips ids in use. A stale or unknown handle
// fails the call (0 or an empty result) and never crashes. A session is used
// by one thread at a time; different sessions may be used on different
// threads at once.
//
// Error rule: calls give 1 for success and 0 for failure (or a handle, 0 on
// failure); a failure sets the session's last error text (GetLastErrorText),
// a failure on an unknown handle sets none. Texts come back as CString, byte
// arrays as std::vector<BYTE> owned by the caller; byte input is pointer and
// length and is copied.
//
// The pixel store: one copy of every value, laid out for pointer walks.
//   - 24 bits: a bottom-up DIB of BGR rows, each padded to 4 bytes; the alpha
//     mask (when there is one) apart, as width x height bytes, top-down rows.
//   - 32 bits: bottom-up BGRA rows (width x 4 bytes, no padding needed); the
//     fourth byte is the mask, so the picture always has one.
//   - 8 bits and fewer: bottom-up rows of colour-table indices padded to 4
//     bytes, with the colour table (grey pictures: a grey table 0..255); the
//     mask apart as for 24 bits.
//   - 16 bits (grey): 16-bit samples, top-down rows without padding
//     (GetBits16Ptr); the mask apart; an 8-bit grey DIB (the high bytes) is
//     derived on request for reading, as for 48 bits.
//   - 48 bits: 16-bit samples R, G, B per pixel, top-down rows without
//     padding (GetBits16Ptr); the mask apart as for 24 bits (8-bit values);
//     a 24-bit DIB (the high bytes) is derived on request for reading
//     (GetBitmapInfoPtr, GetBitsPtr, GetDIB) and dropped when the picture changes.
//   - beside the pixels: the ICC, EXIF, IPTC and XMP bytes the picture came with,
//     and the record values (resolution, original size, format, gamma...).
// GetBitsPtr points into the store for 8-, 24- and 32-bit pictures: what a
// caller writes there is the picture. Pointers stay valid until the picture changes.
#include <cstddef>
#include <vector>

#include "imgsdk/ImagingExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

struct tagBITMAPINFO;

namespace plat::img {

using Session = ULONG;

// Format codes of pictures, fixed where the system names them.
enum Format : int {
  kFormatNone = -1,
  kFormatBMP = 2,
  kFormatJPEG = 4,
  kFormatJPEGProgressive = 5,
  kFormatPNG = 11,
  kFormatPNGInterlaced = 12,
  kFormatTGA = 16,
  kFormatTGARLE = 17,
  kFormatTIFF = 18,       // uncompressed
  kFormatTIFFCCITT = 19,  // loaded only: CCITT RLE, Group 3 or 4 fax
  kFormatTIFFJPEG = 20,   // loaded only: JPEG-compressed TIFF
  kFormatTIFFOther = 21,  // loaded only: any other TIFF compression
  kFormatTIFFLZW = 24,
  kFormatTIFFPackBits = 27,
  kFormatPSD = 31,
  kFormatTIFFDeflate = 54,
  kFormatJPEG2000 = 56,
  kFormatGIFInterlaced = 66,
  kFormatGIF = 67,
  kFormatGeneric = 76,    // the generic loader
  kFormatWebP = 80,       // loaded only
  kFormatHEIF = 81,       // loaded only: HEIF and AVIF
  kFormatCameraRAW = 82,  // loaded only: camera RAW files (libraw)
  kFormatMemory = 100,    // made in memory (NewPicture, samples, planes)
};

// ---- sessions
IMAGING_API Session NewSession();
IMAGING_API Session DuplicateSession(Session session);  // the picture and settings copied
IMAGING_API int DestroySession(Session session);
IMAGING_API int ExchangePictures(Session a, Session b);  // pictures only; settings stay
IMAGING_API int UnloadPicture(Session session);          // the session stays
IMAGING_API bool IsSession(Session session);
IMAGING_API CString GetLastErrorText(Session session);
// The next n calls of NewSession fail (tests of callers' failure paths).
IMAGING_API void FailNewSessionsForTesting(int n);
// The id the next new session tries first (tests of the counter's wrap).
IMAGING_API void SetNextSessionIdForTesting(Session next);

// ---- session settings (stored per session; the loaders and savers apply them)
struct SessionSettings {
  bool autoDetectFormat = true;
  bool autoRotate = true;
  bool psdComposite = true;
  bool embedICCOnSave = true;
  short jpegQuality = 75;
  double jpegValue = 0.1;
  bool jpegFlag = true;
  bool jpegSecondFlag = false;
  BYTE chroma[6] = {2, 2, 1, 1, 1, 1};  // horizontal and vertical factors of Y, Cb, Cr
  bool precision16 = true;              // keep 16-bit samples
  bool precision16Flag = true;
  bool rawGeneral[2] = {true, true};
  bool canonFlags[3] = {true, false, true};
  short canonValues[4] = {-10, -10, -10, -10};
  bool canonLast = false;
  CString kodakProfileFolder;
  short kodakShort = 0;
  int kodakInts[3] = {0, 1, 1};
  double kodakDouble = 0.0;
  int rawColorTemperature = 0;
  bool nikonThumbnails = false;
  bool fastScaleThumbnails = false;
  COLORREF backgroundColor = COLORREF(0);
  bool undo = false;
  // The most pixels a load decodes at full size; more fail before anything
  // is allocated. A load option like the others here rather than a process-
  // wide switch: a caller that trusts its files raises it for its own
  // session. Thumbnails beyond it still load where the file's preview or a
  // decoder that shrinks while it decodes (JPEG, WebP) keeps the full size
  // out of memory. The default is above every camera's sensor.
  unsigned long long maxLoadPixels = 500'000'000;
};
IMAGING_API int GetSettings(Session session, SessionSettings& settings);
IMAGING_API int SetSettings(Session session, const SessionSettings& settings);
// Process-wide.
IMAGING_API void SetCMYKProfilePath(const CString& path);
IMAGING_API CString GetCMYKProfilePath();
IMAGING_API void SetUseNikonSDK(bool use);
IMAGING_API bool GetUseNikonSDK();

// ---- the picture's information
struct PictureInfo {
  int width = 0, height = 0;
  int bitsPerPixel = 0;
  ULONG originalWidth = 0, originalHeight = 0;
  int format = kFormatNone;
  ULONG infoWord = 0;
  int grey = 0;  // 1: a grey picture
  double gamma = 2.2;
};
IMAGING_API int GetPictureInfo(Session session, PictureInfo& info);  // 0 without picture
IMAGING_API bool HasPicture(Session session);
IMAGING_API int GetResolution(Session session, WORD& x, WORD& y);
IMAGING_API int SetResolution(Session session, WORD x, WORD y);
IMAGING_API int SetGamma(Session session, double gamma);
IMAGING_API short GetColorTemperature(Session session);
IMAGING_API int HasICCProfile(Session session);          // 1 when embedded
IMAGING_API int HasOptionalColorSpace(Session session);  // 1 for the DCF optional (Adobe RGB) space
IMAGING_API int HasAssociatedAlpha(Session session);     // 1 when the mask is pre-multiplied into the colours
IMAGING_API unsigned long long GetPictureBytes(Session session);  // the store's size

// ---- new pictures and depth
// A 24-bit picture of the size (0 x 0 allowed) filled with the colour, no
// mask. Sizes are checked in 64-bit arithmetic; too big or unallocatable: 0.
IMAGING_API int NewPicture(Session session, int width, int height, COLORREF color);
IMAGING_API int IncreaseDepth(Session session, int bitsPerPixel);  // 24, 32 or 48 (16 for grey); never lowers
IMAGING_API int ConvertToGrey(Session session);         // 8-bit grey, 16-bit grey from 48 bits; the mask kept
IMAGING_API int Remove16BitPrecision(Session session);  // 48 -> 24, 16 -> 8

// ---- alpha mask (width x height bytes, top-down, 0 transparent, 255 opaque)
IMAGING_API int GetAlphaMask(Session session, std::vector<BYTE>& mask);  // 0 without mask
IMAGING_API int SetAlphaMask(Session session, const BYTE* mask, size_t bytes);  // bytes must be width x height
IMAGING_API int RemoveAlphaMask(Session session);  // a 32-bit picture becomes 24-bit
IMAGING_API bool HasAlphaMask(Session session);
// The mask where the store keeps it, for reading: a picture under 32 bits
// with a mask apart; null otherwise (32-bit pictures keep it in their fourth
// bytes). Valid until the picture changes, as GetBitsPtr's rows.
IMAGING_API const BYTE* GetAlphaMaskPtr(Session session);

// ---- transparent colour: what GIF and PNG saves make transparent beside the
// mask; it stays with the picture until the next load or new picture.
// By index: the entry of the picture's colour table (8 bits: 256 entries as
// the DIB shows them), and its colour; a negative index clears it. No table,
// or an index above 255: 0.
IMAGING_API int SetTransparentIndex(Session session, int index);
// By colour: every pixel of the colour, or on a picture with a colour table
// only the entry index when that holds the colour (-1: every entry of it).
// An index above 255 on a picture with a table: 0.
IMAGING_API int SetTransparentColor(Session session, COLORREF color, int index);
// 0 when the picture has none; index -1 when it is by colour only.
IMAGING_API int GetTransparentColor(Session session, COLORREF& color, int& index);

// ---- pixel data
// A packed DIB copy: BITMAPINFOHEADER, colour table, bottom-up rows. flag 1:
// a picture with a mask comes as 32-bit BGRA; 48-bit pictures come as 24 bits.
IMAGING_API int GetDIB(Session session, int flag, std::vector<BYTE>& dib);
IMAGING_API const tagBITMAPINFO* GetBitmapInfoPtr(Session session);
IMAGING_API BYTE* GetBitsPtr(Session session);
IMAGING_API WORD* GetBits16Ptr(Session session);  // 16- and 48-bit pictures only
// Samples, rows without padding, top-down: 8-bit grey (8), 16-bit grey
// (16), 8-bit R, G, B (24), 8-bit R, G, B, A (32), 16-bit R, G, B (48).
IMAGING_API int GetSamples(Session session, std::vector<BYTE>& samples);
// Replaces the picture by samples in that form: bits 8, 16, 24 or 48 (no
// mask); bytes must be width x height x bytes per pixel.
IMAGING_API int LoadSamples(Session session, const BYTE* samples, size_t bytes, int width, int height, int bits);
// Planes R, G, B and alpha, each width x height samples of 8 or 16 bits (the
// picture's bits per channel); a null output is skipped; without mask the
// alpha plane is opaque (255s, 65535s in 16-bit planes).
IMAGING_API int GetPlanes(Session session, std::vector<BYTE>* r, std::vector<BYTE>* g, std::vector<BYTE>* b,
                          std::vector<BYTE>* a);
struct PlaneInput {
  const BYTE* data = nullptr;
  size_t bytes = 0;
};
// All planes of one size: width x height x (1 or 2) bytes; alpha optional.
// 8-bit planes make a 24-bit picture, 32-bit with alpha; 16-bit ones 48 bits.
IMAGING_API int LoadPlanes(Session session, int width, int height, bool eightBits, PlaneInput r, PlaneInput g,
                           PlaneInput b, const PlaneInput* alpha);
// Red, green, blue of a pixel (8-bit values, 16-bit ones at their full range).
IMAGING_API int GetPixel(Session session, int x, int y, WORD rgb[3]);
// 256 counters each; luminance may be null. flag: count the operation rectangle only.
IMAGING_API int GetHistogram(Session session, UINT red[256], UINT green[256], UINT blue[256], UINT* luminance,
                             bool flag);

// ---- operation rectangle: later operations work inside it; left -1 clears it
IMAGING_API int SetOperationRect(Session session, int left, int top, int right, int bottom, short flag);
IMAGING_API int GetOperationRect(Session session, int& left, int& top, int& right, int& bottom, short& flag);

// ---- progress and abort
// Called with the caller's value and a percentage; the caller's value is the
// object the callback serves (pointer-sized).
using ProgressCallback = void (*)(ULONG_PTR user, short percent);
enum class Phase { Load, Save, Process };
IMAGING_API int SetProgressCallback(Session session, Phase phase, ProgressCallback callback, ULONG_PTR user);
IMAGING_API int AbortLoad(Session session);       // the running load or save stops
IMAGING_API int AbortOperation(Session session);  // the running operation stops
// Whether an abort was asked; the running call clears it when it ends.
IMAGING_API bool AbortRequested(Session session, Phase phase);

}  // namespace plat::img
