// The EXIF and IPTC of a session's picture: the bytes the store keeps from
// loading, which the savers write.
#include <cstring>

#include "codec/Previews.h"
#include "meta/MetaState.h"
#include "session/SessionState.h"
#include "win32/TextConv.h"

namespace plat::img {

using meta::MetaState;
using session::State;
using store::Picture;

namespace {

// Moves metadata between a session's picture, which keeps it as encoded bytes, and the editable
// objects behind Meta handles. GetPictureMeta decodes a block into a separate object, so edits to
// that object reach the picture when SetPictureMeta encodes it back. The description is read
// straight from the blocks without making a handle.
constexpr char kPictureMetaPhotoshop[] = "Photoshop 3.0";  // with its NUL

// Besides the answer it gives the length of the "Photoshop 3.0" header, 14 with its NUL or 0
// without, so the caller can step over the header and later put it back.
bool PictureMetaIsPhotoshop(const std::vector<BYTE>& block, size_t& skip) {
  skip = block.size() >= sizeof kPictureMetaPhotoshop &&
                 std::memcmp(block.data(), kPictureMetaPhotoshop, sizeof kPictureMetaPhotoshop) == 0
             ? sizeof kPictureMetaPhotoshop
             : 0;
  return skip || (block.size() >= 4 && std::memcmp(block.data(), "8BIM", 4) == 0);
}

// The IPTC records in the form the picture keeps: bare, or in place of the
// IPTC resource among the picture's other Photoshop resources.
std::vector<BYTE> PictureMetaIptcBlock(const std::vector<BYTE>& current, const Exiv2::IptcData& iptc) {
  size_t skip = 0;
  if (!PictureMetaIsPhotoshop(current, skip)) {
    if (iptc.empty()) return {};
    const Exiv2::DataBuf records = Exiv2::IptcParser::encode(iptc);
    return std::vector<BYTE>(records.pData_, records.pData_ + records.size_);
  }
  // Exiv2 is given the resources after the header. It swaps the IPTC resource and keeps the
  // others, or takes it out when there are no records.
  const Exiv2::DataBuf resources =
      Exiv2::Photoshop::setIptcIrb(current.data() + skip, long(current.size() - skip), iptc);
  // With no resources left the result is empty, not a lone header, so the picture counts as having
  // no IPTC.
  if (resources.size_ <= 0) return {};
  std::vector<BYTE> out(current.begin(), current.begin() + long(skip));
  out.insert(out.end(), resources.pData_, resources.pData_ + resources.size_);
  return out;
}

CString PictureMetaText(const std::string& text) {
  return CString(plat::FromUtf8(text.substr(0, text.find('\0'))).c_str());
}

}  // namespace

// Returns a new handle that the caller must destroy, or 0 with the reason on the session.
Meta GetPictureMeta(Session session, MetaKind kind) {
  Meta out = 0;
  session::WithPicture(session, [&](State& state, Picture& picture) {
    const std::vector<BYTE>& block = kind == MetaKind::EXIF ? picture.exif : picture.iptc;
    if (block.empty()) return session::Fail(state, kind == MetaKind::EXIF ? u"the picture has no EXIF" : u"the picture has no IPTC");
    codec::EnsureExiv2();
    auto object = std::make_shared<MetaState>(kind);
    try {
      const bool read = kind == MetaKind::EXIF ? meta::DecodeExifBlock(block, object->exif, object->order)
                                               : meta::DecodeIptcBlock(block, object->iptc);
      if (!read) return session::Fail(state, u"the picture's metadata cannot be read");
    } catch (const std::exception& e) {
      return session::Fail(state, CString(meta::FromExiv2Text(e.what()).c_str()));
    }
    // Added to the table after decoding has succeeded, so a failed read leaves no handle behind.
    out = meta::AddMeta(std::move(object));
    return 1;
  });
  return out;
}

int SetPictureMeta(Session session, Meta id) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    // A handle does not tell its kind, so EXIF is tried first and then IPTC.
    std::shared_ptr<MetaState> object = meta::FindMeta(id, MetaKind::EXIF);
    if (!object) object = meta::FindMeta(id, MetaKind::IPTC);
    if (!object) return session::Fail(state, u"the metadata object is not valid");
    codec::EnsureExiv2();
    try {
      if (object->kind == MetaKind::EXIF) {
        std::vector<BYTE> block;
        CString error;
        if (!meta::EncodeExifBlock(object->exif, object->order, block, error)) return session::Fail(state, error);
        // Encoded into a local block first, so one that is too large leaves the picture's EXIF as
        // it was. An object without filled fields gives an empty block, which removes the EXIF.
        picture.exif = std::move(block);
      } else {
        // The current block is passed in because its form decides the new one: bare records stay
        // bare, and Photoshop resources keep their neighbours.
        picture.iptc = PictureMetaIptcBlock(picture.iptc, object->iptc);
      }
    } catch (const std::exception& e) {
      return session::Fail(state, CString(meta::FromExiv2Text(e.what()).c_str()));
    }
    return 1;
  });
}

int RemovePictureMetadata(Session session) {
  return session::WithPicture(session, [&](State&, Picture& picture) {
    picture.exif.clear();
    picture.iptc.clear();
    picture.xmp.clear();
    return 1;
  });
}

// The EXIF description wins, and the IPTC caption is used when that is missing, empty or in a
// block that DecodeExifBlock rejects. An exception from either block ends the call as a failure
// instead.
int GetPictureDescription(Session session, CString& description) {
  description.Empty();
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    codec::EnsureExiv2();
    try {
      Exiv2::ExifData exif;
      Exiv2::ByteOrder order = Exiv2::littleEndian;
      if (!picture.exif.empty() && meta::DecodeExifBlock(picture.exif, exif, order)) {
        const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.ImageDescription"));
        if (it != exif.end()) description = PictureMetaText(it->toString());
      }
      Exiv2::IptcData iptc;
      if (description.IsEmpty() && !picture.iptc.empty() && meta::DecodeIptcBlock(picture.iptc, iptc)) {
        const auto it = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Caption"));
        if (it != iptc.end())
          description = CString(meta::DecodeIptcText(it->toString(), meta::IptcIsUtf8(iptc)).c_str());
      }
    } catch (const std::exception& e) {
      return session::Fail(state, CString(meta::FromExiv2Text(e.what()).c_str()));
    }
    if (description.IsEmpty()) return session::Fail(state, u"the picture has no description");
    return 1;
  });
}

}  // namespace plat::img
