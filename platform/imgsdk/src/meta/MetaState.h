#pragma once
// The EXIF and IPTC objects behind the handles, and what their calls share:
// the table, Exiv2's data, and the encodings of EXIF blocks and IPTC texts.
#include <exiv2/exiv2.hpp>

#include <memory>
#include <string>
#include <vector>

#include "imgsdk/ImagingMeta.h"
#include "win32/WinString.h"

namespace plat::img::meta {

struct MetaState {
  explicit MetaState(MetaKind k) : kind(k) {}
  MetaKind kind;
  Exiv2::ExifData exif;
  Exiv2::IptcData iptc;
  Exiv2::ByteOrder order = Exiv2::littleEndian;  // of the block it came from
  CString lastError;
};

std::shared_ptr<MetaState> FindMeta(Meta meta, MetaKind kind);
Meta AddMeta(std::shared_ptr<MetaState> state);

inline int MetaFail(MetaState& state, const CString& text) {
  state.lastError = text;
  return 0;
}

// An exception's text (Exiv2's are UTF-8).
std::u16string FromExiv2Text(const std::string& text);

// Runs fn(state) on an object of the kind: 0 for an unknown handle; an
// exception becomes a failure with its text.
template <typename Fn>
int WithMeta(Meta meta, MetaKind kind, Fn&& fn) {
  const std::shared_ptr<MetaState> state = FindMeta(meta, kind);
  if (!state) return 0;
  try {
    return fn(*state);
  } catch (const std::exception& e) {
    return MetaFail(*state, CString(FromExiv2Text(e.what()).c_str()));
  }
}

// The EXIF as a JPEG's APP1 payload holds it ("Exif\0\0" first). Exiv2
// drops large fields to make a block fit; that fails here instead, as does
// a block larger than a segment. Empty fields are left out.
bool EncodeExifBlock(const Exiv2::ExifData& exif, Exiv2::ByteOrder order, std::vector<BYTE>& block, CString& error);
// The raw maker note and the fields Exiv2 decodes from it.
bool IsMakerNoteField(const Exiv2::Exifdatum& datum);
// A block as the loaders keep it: "Exif\0\0" and the TIFF structure, or the
// bare structure.
bool DecodeExifBlock(const std::vector<BYTE>& block, Exiv2::ExifData& exif, Exiv2::ByteOrder& order);
// Bare IPTC records, or Photoshop resources (with "Photoshop 3.0\0" or not)
// holding them.
bool DecodeIptcBlock(const std::vector<BYTE>& block, Exiv2::IptcData& iptc);

// Whether the IPTC envelope names UTF-8 as the coded character set.
bool IptcIsUtf8(const Exiv2::IptcData& iptc);
// A dataset's text in the record's character set.
std::u16string DecodeIptcText(const std::string& bytes, bool utf8);
// Turns every text of a Windows-1252 IPTC into UTF-8 and marks it so.
void IptcToUtf8(Exiv2::IptcData& iptc);

}  // namespace plat::img::meta
