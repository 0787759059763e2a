#pragma once
// Colour management of the imaging SDK (see ImagingSdk.h for sessions and
// the error rule), over LittleCMS 2: the picture's embedded ICC profile,
// conversions of its pixels into another profile, soft proofing, and the
// profile of an image file read from its header.
//
// Every profile handed in is opened by LittleCMS first: bytes that are no
// profile fail the call with a text and change nothing. A conversion takes
// the picture's embedded profile as its source (a picture without one fails:
// the caller decides what to assume), converts 8-bit colour tables, 16-bit
// grey, 24-, 32- and 48-bit pixels (16-bit samples stay 16-bit; the mask and
// the fourth byte of 32-bit pixels are kept), and embeds the target profile.
// The target must be an RGB profile, or a grey one for a grey picture whose
// profile is grey; a 16-bit grey picture converted into an RGB profile
// becomes 48 bits. One transform, made without LittleCMS's pixel cache, runs
// over bands of rows on all cores; the pixels are replaced only when every
// band is done, so an abort (AbortOperation, or the Phase::Process callback's
// caller asking for it) leaves the picture as it was.
#include <vector>

#include "imgsdk/ImagingExport.h"
#include "imgsdk/ImagingSdk.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace plat::img {

// Rendering intents, numbered as in ICC profiles.
enum Intent : int {
  kIntentPerceptual = 0,
  kIntentRelativeColorimetric = 1,
  kIntentSaturation = 2,
  kIntentAbsoluteColorimetric = 3,
};

// Flags of the colour-system conversion (ConvertWithFlags):
//   the low two bits choose the transform's precision. 1: every pixel is
//   evaluated through the profiles' own curves and matrices, with no table
//   made first (for small pictures, where making a table costs more than
//   the pixels); 2: LittleCMS's default table; 3: a high-resolution table
//   for 8-bit samples and, since any table loses 16-bit precision, no table
//   for 16-bit ones.
//   kColorFlagAssumedSource: the source profile was assumed for a picture
//   that had none, so nothing is known of its black: the conversion adds
//   black-point compensation.
inline constexpr ULONG kColorFlagsExact = 1;
inline constexpr ULONG kColorFlagsNormal = 2;
inline constexpr ULONG kColorFlagsBest = 3;
inline constexpr ULONG kColorFlagAssumedSource = 0x200000;

// Embeds the profile after LittleCMS opened it (empty or unreadable bytes:
// 0, the picture keeps its profile). RemoveICCProfile drops the profile.
IMAGING_API int SetICCProfile(Session session, const BYTE* profile, size_t bytes);
IMAGING_API int RemoveICCProfile(Session session);
// 1 when the bytes are a profile LittleCMS can open; its description
// (may be empty) when asked for.
IMAGING_API bool IsICCProfile(const BYTE* profile, size_t bytes, CString* description = nullptr);

// The plain conversion with a rendering intent.
IMAGING_API int ConvertToProfile(Session session, const BYTE* profile, size_t bytes, int intent);
// The colour-system conversion: the intent and the flags above.
IMAGING_API int ConvertWithFlags(Session session, const BYTE* profile, size_t bytes, int intent, ULONG flags);
// The flags ConvertWithFlags was last given on the calling thread.
IMAGING_API ULONG LastColorFlagsForTesting();
// Soft proofing: the picture as the proofing device (a printer's profile,
// CMYK ones included) would render it, shown in the output profile; the
// output profile is embedded.
IMAGING_API int ConvertProofing(Session session, const BYTE* output, size_t outputBytes, int intent,
                                const BYTE* proofing, size_t proofingBytes, int proofingIntent);

// The ICC profile embedded in an image file, read from its header without
// decoding pixels, and its description. 1 with an empty profile when the
// file has none; 0 when the file cannot be read or holds bytes that are no
// profile.
IMAGING_API int GetFileICCProfile(const CString& path, std::vector<BYTE>& profile, CString& description);

}  // namespace plat::img
