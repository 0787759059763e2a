#pragma once
// EXIF and IPTC objects of the imaging SDK, moved in and out of a session's
// picture (the bytes a load keeps and a save writes, see ImagingCodec.h) and
// of image files.
//
// Handles: non-zero 32-bit ids from one locked table, as sessions; 0 is
// never a handle and a stale or unknown one fails the call. An object is used
// by one thread at a time. Error rule as in ImagingSdk.h: 1 for success, 0 for
// failure with the object's last error text (GetMetaErrorText); calls on
// files hand their text back themselves. Nothing throws.
//
// Fields are named by their key ("Exif.Image.Orientation",
// "Exif.GPSInfo.GPSLatitude", "Iptc.Application2.Caption") and come in the
// forms EXIF gives them: ASCII texts (dates as "YYYY:MM:DD HH:MM:SS") as UTF-8
// converted to and from CString, numbers (each component of a SHORT, LONG,
// BYTE or RATIONAL field; rationals divided out), and bytes (UNDEFINED
// fields such as the maker note). Setters write the field in its own EXIF type.
#include <cstddef>
#include <vector>

#include "imgsdk/ImagingExport.h"
#include "imgsdk/ImagingSdk.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace plat::img {

using Meta = ULONG;
enum class MetaKind { EXIF, IPTC };

// ---- objects
IMAGING_API Meta NewMeta(MetaKind kind);  // an empty object
IMAGING_API int DestroyMeta(Meta meta);
IMAGING_API bool IsMeta(Meta meta, MetaKind kind);
IMAGING_API CString GetMetaErrorText(Meta meta);

// ---- EXIF fields (0 when the field is absent or of another form)
IMAGING_API int GetExifText(Meta exif, const char* key, CString& text);  // trailing NULs dropped
IMAGING_API int SetExifText(Meta exif, const char* key, const CString& text);
IMAGING_API int GetExifNumbers(Meta exif, const char* key, std::vector<double>& values);
// Rationals take the shortest decimal fraction (up to 6 places) that fits;
// a value the type cannot hold (negative, too large) fails.
IMAGING_API int SetExifNumbers(Meta exif, const char* key, const std::vector<double>& values);
IMAGING_API int GetExifBytes(Meta exif, const char* key, std::vector<BYTE>& bytes);
// size 0 sets an empty field: a picture does not keep it and a merge removes
// the field from the file; the empty maker note takes the maker's decoded
// fields with it.
IMAGING_API int SetExifBytes(Meta exif, const char* key, const BYTE* bytes, size_t size);
// A new session holding the decoded EXIF thumbnail; 0 without one.
IMAGING_API Session GetExifThumbnail(Meta exif);
// The JPEG bytes become the EXIF thumbnail (replacing one held); 0 when
// they are not a JPEG.
IMAGING_API int SetExifThumbnail(Meta exif, const BYTE* jpeg, size_t size);
// The bytes of the EXIF block as a JPEG's APP1 segment holds it ("Exif\0\0"
// and the TIFF structure); -1 when it cannot be encoded whole.
IMAGING_API LONG GetExifBlockSize(Meta exif);

// ---- IPTC fields: every dataset of the key, in the order held. Texts are
// in the coded character set of the envelope (ESC % G: UTF-8), Windows-1252
// without one; a text 1252 cannot hold switches the object to UTF-8.
IMAGING_API int GetIptcTexts(Meta iptc, const char* key, std::vector<CString>& texts);
IMAGING_API int SetIptcTexts(Meta iptc, const char* key, const std::vector<CString>& texts);  // empty: removed

// ---- the picture of a session
// A copy of the picture's EXIF or IPTC; 0 when it has none.
IMAGING_API Meta GetPictureMeta(Session session, MetaKind kind);
// The object's data become the picture's (an empty object removes them);
// EXIF fails when it cannot be encoded whole for a JPEG segment.
IMAGING_API int SetPictureMeta(Session session, Meta meta);
// EXIF, IPTC and XMP; the colour profile is not metadata and stays.
IMAGING_API int RemovePictureMetadata(Session session);
// The EXIF image description, else the IPTC caption; 0 when neither has text.
IMAGING_API int GetPictureDescription(Session session, CString& description);

// ---- files (no picture is decoded)
// withThumbnail false leaves the EXIF thumbnail out of the object; allowEmpty
// true lets a file without EXIF or IPTC give two empty objects (false: it
// fails with a text). On success both handles are the caller's.
IMAGING_API int ReadFileMeta(const CString& path, bool withThumbnail, bool allowEmpty, Meta& exif, Meta& iptc,
                             CString& error);
// The target becomes a copy of the source (which may be the target itself)
// whose EXIF and IPTC are merged with the objects: each key an object holds
// replaces that key's values in the file, an empty field removes it, the
// file's other values stay; either object may be 0. The copy is written
// beside the target and replaces it only when complete (a failure leaves the
// target byte for byte as it was); JPEG targets fail when the EXIF does not
// fit a segment whole. message: empty on success, else the reason.
// FailNextSaveForTesting (ImagingCodec.h) makes the next merge fail after
// writing part of its copy.
IMAGING_API int MergeFileMeta(const CString& source, const CString& target, Meta exif, Meta iptc, CString& message);

}  // namespace plat::img
