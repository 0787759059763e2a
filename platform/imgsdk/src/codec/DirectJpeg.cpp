// The direct JPEG paths (DirectJpeg.h): the marker walk that decides which
// files they take, and the libturbojpeg calls.
#include "codec/DirectJpeg.h"

#include <turbojpeg.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "imgsdk/ImagingCodec.h"

namespace plat::img::codec {

namespace {

std::atomic<int> g_directJpegOff{0};
std::atomic<ULONG> g_directJpegDecodes{0};
std::atomic<ULONG> g_directJpegEncodes{0};

// The thread's decoder and encoders, made on first use. An encoder that
// made a progressive JPEG keeps optimising its Huffman tables in the
// baseline ones that follow, so each kind has an encoder of its own.
struct DirectJpegHandles {
  tjhandle decoder = nullptr;
  tjhandle encoders[2] = {nullptr, nullptr};  // baseline, progressive
  DirectJpegHandles() = default;
  DirectJpegHandles(const DirectJpegHandles&) = delete;
  DirectJpegHandles& operator=(const DirectJpegHandles&) = delete;
  ~DirectJpegHandles() {
    if (decoder) tjDestroy(decoder);
    for (tjhandle encoder : encoders)
      if (encoder) tjDestroy(encoder);
  }
};

DirectJpegHandles& DirectJpegThreadHandles() {
  thread_local DirectJpegHandles handles;
  return handles;
}

// libturbojpeg's encoder reads these to change its output (Huffman
// optimisation, arithmetic coding, restart markers, progression).
bool DirectJpegEncoderEnvironmentClean() {
  static const bool clean = !std::getenv("TJ_OPTIMIZE") && !std::getenv("TJ_ARITHMETIC") &&
                            !std::getenv("TJ_RESTART") && !std::getenv("TJ_PROGRESSIVE");
  return clean;
}

unsigned DirectJpegWord(const BYTE* p) { return unsigned(p[0]) << 8 | p[1]; }

// The frame header's part of the header; false when the frame is declined.
bool DirectJpegReadFrame(const BYTE* payload, size_t length, bool progressive, DirectJpegHeader& header,
                         int& components) {
  if (length < 6 || payload[0] != 8) return false;
  header.height = int(DirectJpegWord(payload + 1));
  header.width = int(DirectJpegWord(payload + 3));
  components = payload[5];
  if (header.width == 0 || header.height == 0 || (components != 1 && components != 3) ||
      length < 6 + 3 * size_t(components))
    return false;
  header.grey = components == 1;
  header.progressive = progressive;
  return true;
}

// libvips' loader reads a JFIF density unless either value is 1 (then, as
// without JFIF, 72 pixels per inch); unit 0 (an aspect ratio) and unknown
// units are declined.
bool DirectJpegReadDensity(bool jfif, int unit, unsigned x, unsigned y, DirectJpegHeader& header) {
  header.xres = header.yres = 72 / 25.4;
  if (!jfif || x == 1 || y == 1) return true;
  if (unit == 1) {
    header.xres = x / 25.4;
    header.yres = y / 25.4;
    return true;
  }
  if (unit == 2) {
    header.xres = x / 10.0;
    header.yres = y / 10.0;
    return true;
  }
  return false;
}

}  // namespace

bool DirectJpegEnabled() { return g_directJpegOff.load() == 0; }

std::optional<DirectJpegHeader> ReadDirectJpegHeader(const BYTE* data, size_t bytes) {
  if (!data || bytes < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  DirectJpegHeader header;
  bool frame = false, jfif = false;
  int components = 0, unit = 0;
  unsigned densityX = 0, densityY = 0;
  size_t pos = 2;
  for (;;) {
    if (pos >= bytes || data[pos] != 0xFF) return std::nullopt;
    while (pos < bytes && data[pos] == 0xFF) ++pos;  // fill bytes
    if (pos + 3 > bytes) return std::nullopt;
    const BYTE marker = data[pos];
    const size_t length = DirectJpegWord(data + pos + 1);
    if (length < 2 || pos + 1 + length > bytes) return std::nullopt;
    const BYTE* payload = data + pos + 3;
    const size_t payloadBytes = length - 2;
    pos += 1 + length;
    switch (marker) {
      case 0xDB:  // quantisation tables
      case 0xC4:  // Huffman tables
      case 0xDD:  // restart interval
      case 0xFE:  // comment
        break;
      case 0xE0:
        if (jfif || payloadBytes < 14 || std::memcmp(payload, "JFIF\0", 5) != 0) return std::nullopt;
        jfif = true;
        unit = payload[7];
        densityX = DirectJpegWord(payload + 8);
        densityY = DirectJpegWord(payload + 10);
        break;
      case 0xC0:
      case 0xC1:
      case 0xC2:
        if (frame || !DirectJpegReadFrame(payload, payloadBytes, marker == 0xC2, header, components))
          return std::nullopt;
        frame = true;
        break;
      case 0xDA: {
        // A sequential file whose first scan holds every component has no
        // other scan, as libvips' loader counts them.
        if (!frame || payloadBytes < 1 || (!header.progressive && payload[0] != components)) return std::nullopt;
        if (!DirectJpegReadDensity(jfif, unit, densityX, densityY, header)) return std::nullopt;
        return header;
      }
      default:
        return std::nullopt;
    }
  }
}

bool DecodeDirectJpeg(const BYTE* data, size_t bytes, const DirectJpegHeader& header, store::Picture& picture) {
  CString error;
  if (!picture.Allocate(header.width, header.height, header.grey ? 8 : 24, error, store::Picture::Clear::PaddingOnly))
    return false;
  DirectJpegHandles& handles = DirectJpegThreadHandles();
  if (!handles.decoder) handles.decoder = tjInitDecompress();
  if (!handles.decoder) return false;
  // The store's rows are bottom-up BGR (or grey), as the decoder writes them.
  const int flags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
  if (tjDecompress2(handles.decoder, data, static_cast<unsigned long>(bytes), picture.Rows(), header.width,
                    int(picture.Stride()), header.height, header.grey ? TJPF_GRAY : TJPF_BGR, flags) != 0)
    return false;
  ++g_directJpegDecodes;
  return true;
}

bool CanEncodeDirectJpeg(const store::Picture& picture) {
  const int width = picture.Width(), height = picture.Height(), bits = picture.BitsPerPixel();
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kInlinePixels) return false;
  return bits == 24 || bits == 32 || (bits == 8 && picture.IsGrey());
}

bool EncodeDirectJpeg(const store::Picture& picture, int quality, bool fullChroma, bool progressive,
                      std::vector<BYTE>& out) {
  out.clear();
  if (!CanEncodeDirectJpeg(picture) || !DirectJpegEncoderEnvironmentClean()) return false;
  tjhandle& encoder = DirectJpegThreadHandles().encoders[progressive ? 1 : 0];
  if (!encoder) encoder = tjInitCompress();
  if (!encoder) return false;
  const int bits = picture.BitsPerPixel();
  const int format = bits == 8 ? TJPF_GRAY : bits == 24 ? TJPF_BGR : TJPF_BGRX;
  const int sampling = bits == 8 ? TJSAMP_GRAY : fullChroma ? TJSAMP_444 : TJSAMP_420;
  // libvips' saver uses the accurate transform at every quality.
  const int flags = TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT | (progressive ? TJFLAG_PROGRESSIVE : 0);
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int failed = tjCompress2(encoder, picture.Rows(), picture.Width(), int(picture.Stride()),
                                 picture.Height(), format, &jpeg, &size, sampling, quality, flags);
  // The encoder writes a JFIF segment after SOI, which libvips' saver leaves
  // out when it strips; without that segment the output is not the one
  // known to match, and the saver takes the picture.
  const bool jfif = !failed && size >= 20 && jpeg[2] == 0xFF && jpeg[3] == 0xE0 &&
                    4 + DirectJpegWord(jpeg + 4) <= size && std::memcmp(jpeg + 6, "JFIF\0", 5) == 0;
  if (jfif) {
    const size_t rest = 4 + DirectJpegWord(jpeg + 4);
    out.reserve(size - rest + 2);
    out.assign(jpeg, jpeg + 2);
    out.insert(out.end(), jpeg + rest, jpeg + size);
    ++g_directJpegEncodes;
  }
  if (jpeg) tjFree(jpeg);
  return jfif;
}

}  // namespace plat::img::codec

namespace plat::img {

DirectJpegOffForTesting::DirectJpegOffForTesting() { ++codec::g_directJpegOff; }
DirectJpegOffForTesting::~DirectJpegOffForTesting() { --codec::g_directJpegOff; }

DirectJpegUses DirectJpegUsesForTesting() {
  return {codec::g_directJpegDecodes.load(), codec::g_directJpegEncodes.load()};
}

}  // namespace plat::img
