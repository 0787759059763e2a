// The picture as bytes and back (PixelStore.h), for pictures that load
// helpers decode; the rest of the picture lives in PixelStore.cpp.
#include "store/PixelStore.h"
#include "store/Wire.h"

namespace plat::img::store {

namespace {

// The fields carry no tags or names, so PictureWireReadRecord must read the same types in the same
// order. A field added here has to be added there and in Picture::CopyRecord too.
void PictureWireRecord(const Picture& picture, WireWriter& out) {
  out.Value(picture.resolutionX);
  out.Value(picture.resolutionY);
  out.Value(picture.originalWidth);
  out.Value(picture.originalHeight);
  out.Value(picture.format);
  out.Value(picture.infoWord);
  out.Value(picture.gamma);
  out.Value(picture.colorTemperature);
  out.Value(picture.associatedAlpha);
  out.Value(picture.optionalColorSpace);
  for (const std::vector<BYTE>* blob : {&picture.icc, &picture.exif, &picture.iptc, &picture.xmp})
    out.Array(blob->data(), blob->size());
  // The presence flag is always written; colour and index follow only when it is true.
  out.Value(picture.transparentColour.has_value());
  if (picture.transparentColour) {
    out.Value(picture.transparentColour->colour);
    out.Value(picture.transparentColour->index);
  }
}

void PictureWireReadRecord(WireReader& in, Picture& picture) {
  picture.resolutionX = in.Value<WORD>();
  picture.resolutionY = in.Value<WORD>();
  picture.originalWidth = in.Value<ULONG>();
  picture.originalHeight = in.Value<ULONG>();
  picture.format = in.Value<int>();
  picture.infoWord = in.Value<ULONG>();
  picture.gamma = in.Value<double>();
  picture.colorTemperature = in.Value<short>();
  picture.associatedAlpha = in.Value<bool>();
  picture.optionalColorSpace = in.Value<bool>();
  for (std::vector<BYTE>* blob : {&picture.icc, &picture.exif, &picture.iptc, &picture.xmp}) in.Array(*blob);
  // Without the flag the picture keeps the value it had, which in FromWire is that of a new
  // Picture.
  if (in.Value<bool>()) {
    Picture::TransparentColour transparent;
    transparent.colour = in.Value<COLORREF>();
    transparent.index = in.Value<int>();
    picture.transparentColour = transparent;
  }
}

}  // namespace

// Size and depth go first because FromWire allocates from them before it reads a buffer. Bytes are
// added behind whatever out already holds.
void Picture::AppendWire(std::vector<BYTE>& out) const {
  WireWriter writer(out);
  writer.Value(m_width);
  writer.Value(m_height);
  writer.Value(m_bits);
  writer.Array(m_rows.data(), m_rows.size());
  writer.Array(m_samples.data(), m_samples.size());
  writer.Array(m_table.data(), m_table.size());
  writer.Value(m_hasMask);
  writer.Array(m_mask.data(), m_mask.size());
  PictureWireRecord(*this, writer);
}

// Gives no picture unless the sizes agree and the input is used up exactly.
std::optional<Picture> Picture::FromWire(const BYTE* data, size_t size) {
  WireReader in(data, size);
  const int width = in.Value<int>(), height = in.Value<int>(), bits = in.Value<int>();
  Picture picture;
  CString error;
  // Ok is tested first so that numbers from a truncated input never reach Allocate. Clearing only
  // the padding is enough because the reads below overwrite the buffers.
  if (!in.Ok() || !picture.Allocate(width, height, bits, error, Clear::PaddingOnly)) return std::nullopt;
  // The buffers must be exactly those the store made for the size and depth.
  if (in.Count<BYTE>() != picture.m_rows.size()) return std::nullopt;
  in.Bytes(picture.m_rows.data(), picture.m_rows.size());
  if (in.Count<WORD>() != picture.m_samples.size()) return std::nullopt;
  // The count is in samples but Bytes takes bytes: a 10 by 10 picture of 48 bits has 300 samples
  // and reads 600 bytes.
  in.Bytes(picture.m_samples.data(), picture.m_samples.size() * sizeof(WORD));
  // Replaces the grey table that Allocate made for 8 bits. It may be shorter than 256 entries, as
  // Pixel checks each index against its size.
  in.Array(picture.m_table);
  picture.m_hasMask = in.Value<bool>();
  in.Array(picture.m_mask);
  const size_t pixels = size_t(width) * size_t(height);
  // A mask is either empty or one byte per pixel. When m_hasMask is set at a depth other than 32
  // it must be complete, because MaskAt indexes it without a check; at 32 bits the mask is read
  // from the pixels instead.
  if (!in.Ok() || picture.m_table.size() > 256 || (!picture.m_mask.empty() && picture.m_mask.size() != pixels) ||
      (picture.m_hasMask && bits != 32 && picture.m_mask.size() != pixels))
    return std::nullopt;
  PictureWireReadRecord(in, picture);
  if (!in.AtEnd()) return std::nullopt;
  return picture;
}

}  // namespace plat::img::store
