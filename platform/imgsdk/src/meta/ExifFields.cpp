// EXIF fields of the objects by key, the thumbnail, the JPEG block and the
// block forms the picture's store keeps.
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <sstream>

#include "codec/Previews.h"
#include "imgsdk/ImagingCodec.h"
#include "meta/MetaState.h"
#include "win32/TextConv.h"

namespace plat::img::meta {

namespace {

// Reads and changes the EXIF fields of a metadata object, and turns its field list into a JPEG
// block and back. The calls that take a handle run inside WithMeta, which finds the object and
// turns an exception, such as Exiv2's for an unknown key, into a failure whose text stays on the
// object. Getters by key judge a field by the type it is stored with, setters by key judge it by
// the key's default type and replace what was there. GetExifBlockSize measures what
// EncodeExifBlock builds, so both apply the same limits.
constexpr size_t kExifFieldsSegmentPayload = 65533;  // a JPEG segment's bytes after its length
constexpr long kExifFieldsDroppable = 4096;          // Exiv2 drops fields above this to fit a JPEG

// The length is passed in because the marker looked for holds NULs, where a string compare would
// stop early. A block shorter than the marker does not match.
bool ExifFieldsStartsWith(const std::vector<BYTE>& bytes, const char* text, size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), text, length) == 0;
}

// Walks the whole list, since EXIF data can hold a key more than once and findKey would give just
// the first. The iterator must come from erase, as the erased one is no longer valid.
void ExifFieldsErase(Exiv2::ExifData& exif, const std::string& key) {
  for (auto it = exif.begin(); it != exif.end();) it = it->key() == key ? exif.erase(it) : std::next(it);
}

// Adding does not overwrite in Exiv2, it appends. Without the erase first, a later findKey would
// still return the old value.
void ExifFieldsPut(Exiv2::ExifData& exif, const Exiv2::ExifKey& key, const Exiv2::Value& value) {
  ExifFieldsErase(exif, key.key());
  exif.add(key, &value);
}

bool ExifFieldsIsInteger(Exiv2::TypeId type) {
  switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
      return true;
    default:
      return false;
  }
}

// The range an integer type holds.
void ExifFieldsRange(Exiv2::TypeId type, double& low, double& high) {
  switch (type) {
    case Exiv2::unsignedByte: low = 0, high = 255; break;
    case Exiv2::unsignedShort: low = 0, high = 65535; break;
    case Exiv2::signedByte: low = -128, high = 127; break;
    case Exiv2::signedShort: low = -32768, high = 32767; break;
    case Exiv2::signedLong: low = -2147483648.0, high = 2147483647.0; break;
    // Serves unsignedLong; SetExifNumbers has already turned away types that are not integers.
    default: low = 0, high = 4294967295.0; break;
  }
}

// "n/d" with the shortest decimal denominator that gives the value back.
bool ExifFieldsRational(double value, bool isSigned, std::string& text) {
  const double high = isSigned ? 2147483647.0 : 4294967295.0;
  // The signed minimum is -2147483647 rather than one lower, so the numerator's magnitude fits 32
  // bits with either sign.
  const double low = isSigned ? -2147483647.0 : 0.0;
  if (!std::isfinite(value) || value < low || value > high) return false;
  long long denominator = 1;
  long long numerator = std::llround(value);
  // Tries denominators 1, 10, 100 and so on up to a million and stops at the first that matches
  // closely, or before the numerator would leave 32 bits. The last pair that fitted is kept, so
  // 1/3 becomes 333333/1000000 instead of failing.
  for (long long d = 1; d <= 1000000; d *= 10) {
    const double scaled = value * double(d);
    if (scaled > high || scaled < low) break;
    denominator = d;
    numerator = std::llround(scaled);
    // The tolerance is absolute below 1 and relative above it, because large values have fewer
    // exact decimals in a double.
    if (std::fabs(double(numerator) / double(d) - value) < 1e-9 * std::max(1.0, std::fabs(value))) break;
  }
  // Reduces the fraction: 0.125 matches at 125/1000, the divisor is 125, and the text becomes
  // "1/8". A zero numerator gives the denominator as divisor, so zero ends as "0/1".
  const long long divisor = std::gcd(std::llabs(numerator), denominator);
  if (divisor > 1) numerator /= divisor, denominator /= divisor;
  text = std::to_string(numerator) + "/" + std::to_string(denominator);
  return true;
}

bool ExifFieldsIsBytes(Exiv2::TypeId type) {
  return type == Exiv2::undefined || type == Exiv2::unsignedByte || type == Exiv2::comment;
}

}  // namespace

// Checks three things because the raw note sits in the Photo group, while the decoded fields are
// in "MakerNote" or in a group named for the camera maker.
bool IsMakerNoteField(const Exiv2::Exifdatum& datum) {
  return datum.key() == "Exif.Photo.MakerNote" || datum.groupName() == "MakerNote" ||
         Exiv2::ExifTags::isMakerGroup(datum.groupName());
}

// Accepts the block with or without its six-byte marker; one that is empty or holds just the
// marker fails before Exiv2 sees it. The byte order found is handed back so that a later encode
// can keep it.
bool DecodeExifBlock(const std::vector<BYTE>& block, Exiv2::ExifData& exif, Exiv2::ByteOrder& order) {
  const size_t skip = ExifFieldsStartsWith(block, "Exif\0\0", 6) ? 6 : 0;
  if (block.size() <= skip) return false;
  order = Exiv2::ExifParser::decode(exif, block.data() + skip, uint32_t(block.size() - skip));
  if (order == Exiv2::invalidByteOrder) return false;
  return true;
}

// Works on a copy of the non-empty fields and fills the block at the very end, so a failure leaves
// it empty. Success with an empty block means there was nothing to write, and callers must read it
// as "no EXIF".
bool EncodeExifBlock(const Exiv2::ExifData& exif, Exiv2::ByteOrder order, std::vector<BYTE>& block, CString& error) {
  block.clear();
  Exiv2::ExifData kept;
  bool mayDrop = false;
  for (const Exiv2::Exifdatum& datum : exif) {
    if (datum.size() == 0) continue;
    // A thumbnail field counts whatever its size, as Exiv2 may drop the thumbnail too. When
    // neither case occurs, the extra decode below is skipped.
    mayDrop = mayDrop || datum.size() > kExifFieldsDroppable || datum.groupName() == "Thumbnail";
    kept.add(datum);
  }
  if (kept.empty()) return true;
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, order == Exiv2::bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian, kept);
  // The six marker bytes count towards the segment, so the TIFF structure may take at most 65533 -
  // 6 = 65527 bytes.
  if (blob.size() + 6 > kExifFieldsSegmentPayload) {
    error = u"the EXIF is too large for a JPEG segment";
    return false;
  }
  if (mayDrop) {
    // What Exiv2 left out to make it fit is missing when read back.
    Exiv2::ExifData back;
    if (!blob.empty()) Exiv2::ExifParser::decode(back, blob.data(), uint32_t(blob.size()));
    for (const Exiv2::Exifdatum& datum : kept) {
      if (datum.size() <= kExifFieldsDroppable && datum.groupName() != "Thumbnail") continue;
      if (back.findKey(Exiv2::ExifKey(datum.key())) == back.end()) {
        error = CString(u"the EXIF is too large for a JPEG segment with ") +
                CString(plat::FromUtf8(datum.key()).c_str());
        return false;
      }
    }
  }
  block.assign({'E', 'x', 'i', 'f', 0, 0});
  block.insert(block.end(), blob.begin(), blob.end());
  return true;
}

}  // namespace plat::img::meta

namespace plat::img {

using meta::MetaFail;
using meta::MetaState;

// The key is parsed inside the lambda so that Exiv2's exception for a bad one reaches WithMeta.
// The text is empty after a failure.
int GetExifText(Meta exif, const char* key, CString& text) {
  text.Empty();
  return meta::WithMeta(exif, MetaKind::EXIF, [&](MetaState& state) {
    const auto it = state.exif.findKey(Exiv2::ExifKey(key));
    if (it == state.exif.end()) return MetaFail(state, u"the field is not set");
    if (it->typeId() != Exiv2::asciiString) return MetaFail(state, u"the field holds no text");
    std::string value = it->toString();
    // EXIF text is stored with a closing NUL and sometimes padding after it; the value is cut at
    // the first NUL. Without one, find gives npos and the whole string stays.
    value = value.substr(0, value.find('\0'));
    text = CString(plat::FromUtf8(value).c_str());
    return 1;
  });
}

int SetExifText(Meta exif, const char* key, const CString& text) {
  return meta::WithMeta(exif, MetaKind::EXIF, [&](MetaState& state) {
    const Exiv2::ExifKey field(key);
    if (field.defaultTypeId() != Exiv2::asciiString) return MetaFail(state, u"the field holds no text");
    Exiv2::AsciiValue value;
    value.read(plat::ToUtf8(std::u16string_view(text.GetString(), text.GetLength())));
    meta::ExifFieldsPut(state.exif, field, value);
    return 1;
  });
}

// Rationals are divided out, so 28/10 comes back as 2.8, and integers are widened to double. One
// zero denominator fails the whole field, and values stays empty because the results are collected
// in a local vector first.
int GetExifNumbers(Meta exif, const char* key, std::vector<double>& values) {
  values.clear();
  return meta::WithMeta(exif, MetaKind::EXIF, [&](MetaState& state) {
    const auto it = state.exif.findKey(Exiv2::ExifKey(key));
    if (it == state.exif.end()) return MetaFail(state, u"the field is not set");
    const Exiv2::Value& value = it->value();
    std::vector<double> out;
    if (const auto* unsignedRationals = dynamic_cast<const Exiv2::URationalValue*>(&value)) {
      for (const Exiv2::URational& r : unsignedRationals->value_) {
        if (r.second == 0) return MetaFail(state, u"the field holds no number");
        out.push_back(double(r.first) / double(r.second));
      }
    } else if (const auto* rationals = dynamic_cast<const Exiv2::RationalValue*>(&value)) {
      for (const Exiv2::Rational& r : rationals->value_) {
        if (r.second == 0) return MetaFail(state, u"the field holds no number");
        out.push_back(double(r.first) / double(r.second));
      }
    } else if (meta::ExifFieldsIsInteger(value.typeId())) {
      for (long i = 0; i < value.count(); ++i) out.push_back(double(value.toLong(i)));
    } else {
      return MetaFail(state, u"the field holds no number");
    }
    if (out.empty()) return MetaFail(state, u"the field holds no number");
    values = std::move(out);
    return 1;
  });
}

// Builds the value as text, which Exiv2 then parses for the field's type. For a rational field
// {0.005, 4} becomes "1/200 4/1". One value that does not fit rejects the whole set before the
// stored field is touched.
int SetExifNumbers(Meta exif, const char* key, const std::vector<double>& values) {
  return meta::WithMeta(exif, MetaKind::EXIF, [&](MetaState& state) {
    const Exiv2::ExifKey field(key);
    const Exiv2::TypeId type = field.defaultTypeId();
    const bool rational = type == Exiv2::unsignedRational || type == Exiv2::signedRational;
    if (values.empty() || !(rational || meta::ExifFieldsIsInteger(type)))
      return MetaFail(state, u"the field holds no number");
    std::string text;
    for (double v : values) {
      std::string one;
      if (rational) {
        if (!meta::ExifFieldsRational(v, type == Exiv2::signedRational, one))
          return MetaFail(state, u"the value does not fit the field");
      } else {
        double low = 0, high = 0;
        meta::ExifFieldsRange(type, low, high);
        // Fractions are refused, not rounded: 3.5 fails for an integer field. The finite and range
        // tests must also pass before the cast below, which is undefined for a double outside the
        // range of long long.
        if (!std::isfinite(v) || v != std::floor(v) || v < low || v > high)
          return MetaFail(state, u"the value does not fit the field");
        // Cast first, because to_string on a double would write "3.000000".
        one = std::to_string((long long)v);
      }
      text += (text.empty() ? "" : " ") + one;
    }
    const Exiv2::Value::AutoPtr value = Exiv2::Value::create(type);
    if (value->read(text) != 0) return MetaFail(state, u"the value does not fit the field");
    meta::ExifFieldsPut(state.exif, field, *value);
    return 1;
  });
}

int GetExifBytes(Meta exif, const char* key, std::vector<BYTE>& bytes) {
  bytes.clear();
  return meta::WithMeta(exif, MetaKind::EXIF, [&](MetaState& state) {
    const auto it = state.exif.findKey(Exiv2::ExifKey(key));
    if (it == state.exif.end()) return MetaFail(state, u"the field is not set");
    if (!meta::ExifFieldsIsBytes(it->typeId())) return MetaFail(state, u"the field holds no bytes");
    bytes.resize(size_t(it->size()));
    // The object's byte order is passed on for values whose bytes depend on it.
    if (!bytes.empty()) it->copy(bytes.data(), state.order);
    return 1;
  });
}

int SetExifBytes(Meta exif, const char* key, const BYTE* bytes, size_t size) {
  return meta::WithMeta(exif, MetaKind::EXIF, [&](MetaState& state) {
    const Exiv2::ExifKey field(key);
    const Exiv2::TypeId type = field.defaultTypeId();
    if (!meta::ExifFieldsIsBytes(type)) return MetaFail(state, u"the field holds no bytes");
    // Exiv2 takes the size as a long, hence the upper limit. A null pointer is accepted when the
    // size is 0.
    if (size > size_t(std::numeric_limits<long>::max()) || (size && !bytes))
      return MetaFail(state, u"the bytes are not valid");
    // Comments (character code and text) are UNDEFINED bytes in the file.
    Exiv2::DataValue value(type == Exiv2::comment ? Exiv2::undefined : type);
    // With size 0 the value stays empty. The field is still set, but EncodeExifBlock leaves it
    // out, and a merge into a file removes the file's field.
    if (size) value.read(bytes, long(size), state.order);
    if (field.key() == "Exif.Photo.MakerNote") {
      // The raw note and the fields Exiv2 decoded from it go together.
      for (auto it = state.exif.begin(); it != state.exif.end();)
        it = meta::IsMakerNoteField(*it) ? state.exif.erase(it) : std::next(it);
    }
    meta::ExifFieldsPut(state.exif, field, value);
    return 1;
  });
}

// Decodes the thumbnail into a new session, which the caller then owns and must destroy. The
// lambda's result is not needed: 0 comes back on failure and the reason is on the EXIF object.
Session GetExifThumbnail(Meta exif) {
  Session out = 0;
  meta::WithMeta(exif, MetaKind::EXIF, [&](MetaState& state) {
    const Exiv2::ExifThumbC thumbnail(state.exif);
    const Exiv2::DataBuf data = thumbnail.copy();
    if (data.size_ <= 0) return MetaFail(state, u"the EXIF has no thumbnail");
    const Session session = NewSession();
    if (!session) return MetaFail(state, u"no session for the thumbnail");
    if (LoadMemory(session, data.pData_, size_t(data.size_), 0, nullptr, 0, 0, kResampleBilinear) != 1) {
      // The reason has to be fetched before the session that holds it is destroyed; it is then
      // kept on the EXIF object, where the caller can ask for it.
      const CString reason = GetLastErrorText(session);
      DestroySession(session);
      return MetaFail(state, reason);
    }
    out = session;
    return 1;
  });
  return out;
}

int SetExifThumbnail(Meta exif, const BYTE* jpeg, size_t size) {
  return meta::WithMeta(exif, MetaKind::EXIF, [&](MetaState& state) {
    // A JPEG opens with FF D8 and the FF of its next marker. The size is tested first so that the
    // bytes are there to read.
    if (size < 3 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[2] != 0xFF)
      return MetaFail(state, u"the thumbnail is not a JPEG");
    // ExifThumb works on the object's own EXIF data, so setting the thumbnail changes the fields
    // directly.
    Exiv2::ExifThumb thumbnail(state.exif);
    thumbnail.setJpegThumbnail(jpeg, long(size));
    return 1;
  });
}

// Encodes the whole block to learn its size, marker included. The result is 0 when there are no
// fields to write and -1 on failure, so the two can be told apart.
LONG GetExifBlockSize(Meta exif) {
  LONG size = -1;
  meta::WithMeta(exif, MetaKind::EXIF, [&](MetaState& state) {
    std::vector<BYTE> block;
    CString error;
    if (!meta::EncodeExifBlock(state.exif, state.order, block, error)) return MetaFail(state, error);
    size = LONG(block.size());
    return 1;
  });
  return size;
}

}  // namespace plat::img
