// Profiles opened by LittleCMS, the embedded profile of a picture and of a
// file, and the DCF optional colour space of a picture's EXIF.
#include "colour/ColourProfile.h"

#include <exiv2/exiv2.hpp>

#include <cstring>

#include "codec/LoaderChoice.h"
#include "codec/VipsEngine.h"
#include "imgsdk/ImagingColor.h"
#include "session/SessionState.h"

namespace plat::img {

namespace colour {

ProfileRef OpenProfile(const BYTE* bytes, size_t size) {
  // An ICC header alone takes 128 bytes, and LittleCMS takes a 32-bit size, so a larger one would
  // be cut short by the cast.
  if (!bytes || size < 128 || size > 0xFFFFFFFFu) return nullptr;
  return ProfileRef(cmsOpenProfileFromMem(bytes, cmsUInt32Number(size)));
}

CString Description(cmsHPROFILE profile) {
  // The call without a buffer returns the size needed, in bytes and not in characters, hence the
  // division by the character size below.
  const cmsUInt32Number bytes = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
  if (bytes == 0) return CString();
  // LittleCMS hands out wchar_t (UTF-32 here); the SDK's texts are UTF-16.
  std::vector<wchar_t> wide(bytes / sizeof(wchar_t) + 1, 0);
  cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", wide.data(),
                    cmsUInt32Number(wide.size() * sizeof(wchar_t)));
  std::u16string text;
  for (wchar_t c : wide) {
    if (c == 0) break;
    const char32_t u = char32_t(c);
    // Characters beyond the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600, which
    // gives 0xD83D and 0xDE00. Lone surrogates and values above 0x10FFFF are dropped.
    if (u >= 0x10000 && u <= 0x10FFFF) {
      text += char16_t(0xD800 + ((u - 0x10000) >> 10));
      text += char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
    } else if (u < 0xD800 || (u >= 0xE000 && u < 0x10000)) {
      text += char16_t(u);
    }
  }
  return CString(std::u16string_view(text));
}

bool ExifReportsOptionalColorSpace(const std::vector<BYTE>& exif) {
  if (exif.empty()) return false;
  const size_t skip = exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0 ? 6 : 0;
  // Eight bytes are the length of a TIFF header, with which the block must begin after its lead.
  if (exif.size() - skip < 8) return false;
  try {
    Exiv2::ExifData data;
    if (Exiv2::ExifParser::decode(data, exif.data() + skip, uint32_t(exif.size() - skip)) == Exiv2::invalidByteOrder)
      return false;
    const auto space = data.findKey(Exiv2::ExifKey("Exif.Photo.ColorSpace"));
    if (space == data.end() || space->count() == 0) return false;
    const long value = space->toLong();
    if (value == 2) return true;
    if (value != 0xFFFF) return false;
    const auto index = data.findKey(Exiv2::ExifKey("Exif.Iop.InteroperabilityIndex"));
    // Only the start is compared, so characters after the index do not matter. Without the index,
    // an uncalibrated picture is not reported as optional.
    return index != data.end() && index->toString().rfind("R03", 0) == 0;
  } catch (const Exiv2::AnyError&) {
    return false;
  }
}

}  // namespace colour

using session::State;
using store::Picture;

bool IsICCProfile(const BYTE* profile, size_t bytes, CString* description) {
  const colour::ProfileRef opened = colour::OpenProfile(profile, bytes);
  if (!opened) return false;
  if (description) *description = colour::Description(opened.get());
  return true;
}

// Changes only the profile the picture carries; its pixels are not converted. Both checks come
// before the assignment, so refused bytes leave the former profile in place.
int SetICCProfile(Session session, const BYTE* profile, size_t bytes) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    if (!profile || bytes == 0) return session::Fail(state, u"there is no ICC profile");
    if (!colour::OpenProfile(profile, bytes)) return session::Fail(state, u"the bytes are no ICC profile");
    picture.icc.assign(profile, profile + bytes);
    return 1;
  });
}

// Succeeds also when there was no profile. Conversions of this picture then fail until a profile
// is set again.
int RemoveICCProfile(Session session) {
  return session::WithPicture(session, [&](State&, Picture& picture) {
    picture.icc.clear();
    return 1;
  });
}

// The result 1 with empty outputs means that the file has no embedded profile; 0 means that the
// file or its profile could not be read. Both outputs are emptied first, so a failure leaves
// nothing from an earlier call.
int GetFileICCProfile(const CString& path, std::vector<BYTE>& profile, CString& description) {
  profile.clear();
  description = CString();
  CString error;
  codec::LoadSource source;
  if (!codec::SourceOfPath(path, source, error) || !codec::EnsureVips()) return 0;
  const codec::FileKind kind = codec::KindOf(source, error);
  if (kind == codec::FileKind::Unknown) return 0;
  // Camera RAW files carry no embedded profile for the SDK.
  if (kind == codec::FileKind::Raw) return 1;
  const codec::ImageRef header = codec::OpenWithLoader(kind, source, 0, error);
  if (!header) return 0;
  const void* data = nullptr;
  size_t size = 0;
  if (!vips_image_get_typeof(header.get(), VIPS_META_ICC_NAME) ||
      vips_image_get_blob(header.get(), VIPS_META_ICC_NAME, &data, &size) || !data || size == 0)
    return 1;
  const colour::ProfileRef opened = colour::OpenProfile(static_cast<const BYTE*>(data), size);
  if (!opened) return 0;
  description = colour::Description(opened.get());
  // The blob belongs to the opened image, so its bytes are copied out before the header is
  // released on return.
  profile.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  return 1;
}

}  // namespace plat::img
