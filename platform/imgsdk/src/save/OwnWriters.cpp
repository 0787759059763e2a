#include "save/OwnWriters.h"

#include <cstring>
#include <vector>

#include "save/SaveOutput.h"
#include "win32/Gdi.h"

namespace plat::img::save {

namespace {

// The bytes each file pixel takes for the picture: grey and palette
// pictures one index, 16-bit samples their high bytes, a mask a fourth byte.
int OwnWritersFileBits(const store::Picture& p, bool alphaKept) {
  if (p.BitsPerPixel() == 8 || p.BitsPerPixel() == 16) return 8;
  return alphaKept && p.HasMask() ? 32 : 24;
}

// One top-down row in file order: indices, or B, G, R (and A).
void OwnWritersRow(const store::Picture& p, int y, int fileBits, BYTE* out) {
  const int w = p.Width();
  switch (p.BitsPerPixel()) {
    case 8:
      std::memcpy(out, p.Row(y), size_t(w));
      return;
    case 16: {
      const WORD* in = p.SampleRow(y);
      for (int x = 0; x < w; ++x) out[x] = BYTE(in[x] >> 8);
      return;
    }
    case 48: {
      const WORD* in = p.SampleRow(y);
      const size_t step = size_t(fileBits / 8);
      for (int x = 0; x < w; ++x) {
        BYTE* q = out + size_t(x) * step;
        q[0] = BYTE(in[size_t(x) * 3 + 2] >> 8);
        q[1] = BYTE(in[size_t(x) * 3 + 1] >> 8);
        q[2] = BYTE(in[size_t(x) * 3] >> 8);
        if (step == 4) q[3] = p.MaskAt(x, y);
      }
      return;
    }
    default: {
      const size_t inStep = size_t(p.BitsPerPixel() / 8);
      if (fileBits == p.BitsPerPixel()) {
        std::memcpy(out, p.Row(y), size_t(w) * inStep);
        return;
      }
      for (int x = 0; x < w; ++x) {
        const BYTE* in = p.Row(y) + size_t(x) * inStep;
        BYTE* q = out + size_t(x) * size_t(fileBits / 8);
        q[0] = in[0];
        q[1] = in[1];
        q[2] = in[2];
        if (fileBits == 32) q[3] = p.MaskAt(x, y);
      }
    }
  }
}

void OwnWritersPut16(BYTE* at, unsigned v) {
  at[0] = BYTE(v);
  at[1] = BYTE(v >> 8);
}

// TGA run-length packets of one row: a header byte (bit 7: a run; the low
// seven bits: pixels - 1, at most 128), then one pixel for a run or the
// pixels of a raw packet. Packets never cross rows.
void OwnWritersTgaRle(const BYTE* row, int width, size_t step, std::vector<BYTE>& out) {
  auto same = [&](int a, int b) { return std::memcmp(row + size_t(a) * step, row + size_t(b) * step, step) == 0; };
  int x = 0;
  while (x < width) {
    int run = 1;
    while (x + run < width && run < 128 && same(x, x + run)) ++run;
    if (run > 1) {
      out.push_back(BYTE(0x80 | (run - 1)));
      out.insert(out.end(), row + size_t(x) * step, row + size_t(x + 1) * step);
      x += run;
      continue;
    }
    int raw = 1;
    while (x + raw < width && raw < 128 && !(x + raw + 1 < width && same(x + raw, x + raw + 1))) ++raw;
    out.push_back(BYTE(raw - 1));
    out.insert(out.end(), row + size_t(x) * step, row + size_t(x + raw) * step);
    x += raw;
  }
}

}  // namespace

// TGA (little-endian):
//   0 id length 0 | 1 colour map type (1 with a palette) | 2 image type (1
//   palette, 2 true colour, 3 grey; +8 run-length) | 3 first map entry (16
//   bits) 0 | 5 map length (16) | 7 map entry bits (24) | 8 x origin, 10 y
//   origin (16) 0 | 12 width, 14 height (16) | 16 bits per pixel (8, 24, 32)
//   | 17 descriptor: alpha bits (8 at 32 bits), bit 5 clear: bottom row first
//   then the map (B, G, R per entry), the rows bottom-up (B, G, R, A), and
//   the version 2 footer: extension and developer offsets 0 (32 bits each),
//   "TRUEVISION-XFILE." and a NUL.
bool WriteTga(const store::Picture& p, bool rle, SaveOutput& out, const std::function<bool(int)>& progress,
              CString& error) {
  if (p.Width() > 0xFFFF || p.Height() > 0xFFFF) {
    error = u"the picture is too large for a TGA file";
    return false;
  }
  const bool palette = p.BitsPerPixel() == 8 && !p.IsGrey();
  const int bits = OwnWritersFileBits(p, true);
  BYTE header[18] = {};
  header[1] = palette ? 1 : 0;
  header[2] = BYTE((palette ? 1 : bits == 8 ? 3 : 2) + (rle ? 8 : 0));
  if (palette) {
    OwnWritersPut16(header + 5, 256);
    header[7] = 24;
  }
  OwnWritersPut16(header + 12, unsigned(p.Width()));
  OwnWritersPut16(header + 14, unsigned(p.Height()));
  header[16] = BYTE(bits);
  header[17] = bits == 32 ? 8 : 0;
  if (!out.Write(header, sizeof header)) return false;
  if (palette) {
    BYTE map[256 * 3] = {};
    const auto& table = p.ColourTable();
    for (size_t i = 0; i < 256 && i < table.size(); ++i) {
      map[i * 3] = table[i].rgbBlue;
      map[i * 3 + 1] = table[i].rgbGreen;
      map[i * 3 + 2] = table[i].rgbRed;
    }
    if (!out.Write(map, sizeof map)) return false;
  }
  const size_t step = size_t(bits / 8);
  std::vector<BYTE> row(size_t(p.Width()) * step), packed;
  for (int done = 0; done < p.Height(); ++done) {
    if (progress && !progress(done)) {
      error = u"the save was aborted";
      return false;
    }
    OwnWritersRow(p, p.Height() - 1 - done, bits, row.data());
    if (rle) {
      packed.clear();
      OwnWritersTgaRle(row.data(), p.Width(), step, packed);
      if (!out.Write(packed.data(), packed.size())) return false;
    } else if (!out.Write(row.data(), row.size())) {
      return false;
    }
  }
  static const char kFooter[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";  // with its NUL: 26 bytes
  return out.Write(kFooter, sizeof kFooter);
}

// BMP: BITMAPFILEHEADER ("BM", the file's size, 0, 0, the offset of the
// rows), BITMAPINFOHEADER (40, width, height > 0 for bottom-up rows, 1
// plane, 8, 24 or 32 bits, BI_RGB, the rows' bytes, pixels per metre, 256
// colours at 8 bits), the colour table at 8 bits (B, G, R, 0), then the rows
// bottom-up, each padded to 4 bytes. A mask is kept only by 32-bit pictures,
// whose fourth bytes it is.
bool WriteBmp(const store::Picture& p, SaveOutput& out, const std::function<bool(int)>& progress, CString& error) {
  const int bits = p.BitsPerPixel() == 32 ? 32 : OwnWritersFileBits(p, false);
  const std::optional<uint64_t> stride = store::DibStride(p.Width(), bits);
  const size_t tableBytes = bits == 8 ? 256 * sizeof(RGBQUAD) : 0;
  const uint64_t offset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + tableBytes;
  const uint64_t rowBytes = stride ? *stride * uint64_t(p.Height()) : 0;
  if (!stride || offset + rowBytes > 0xFFFFFFFFu) {
    error = u"the picture is too large for a BMP file";
    return false;
  }
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfSize = DWORD(offset + rowBytes);
  file.bfOffBits = DWORD(offset);
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = p.Width();
  info.biHeight = p.Height();
  info.biPlanes = 1;
  info.biBitCount = WORD(bits);
  info.biCompression = BI_RGB;
  info.biSizeImage = DWORD(rowBytes);
  // Pixels per inch to pixels per metre, rounded.
  info.biXPelsPerMeter = LONG((uint32_t(p.resolutionX) * 10000u + 127u) / 254u);
  info.biYPelsPerMeter = LONG((uint32_t(p.resolutionY) * 10000u + 127u) / 254u);
  info.biClrUsed = bits == 8 ? 256 : 0;
  if (!out.Write(&file, sizeof file) || !out.Write(&info, sizeof info)) return false;
  if (tableBytes) {
    RGBQUAD table[256] = {};
    const bool grey = p.IsGrey();
    for (int i = 0; i < 256; ++i) {
      if (grey)
        table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
      else if (size_t(i) < p.ColourTable().size())
        table[i] = p.ColourTable()[size_t(i)];
    }
    if (!out.Write(table, sizeof table)) return false;
  }
  std::vector<BYTE> row(size_t(*stride), 0);
  for (int done = 0; done < p.Height(); ++done) {
    if (progress && !progress(done)) {
      error = u"the save was aborted";
      return false;
    }
    OwnWritersRow(p, p.Height() - 1 - done, bits, row.data());
    if (!out.Write(row.data(), row.size())) return false;
  }
  return true;
}

namespace {

void OwnWritersPutBig(std::vector<BYTE>& out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(BYTE(v >> (8 * i)));
}

// One 8BIM image resource with an empty name, its data padded to even.
void OwnWritersPsdResource(std::vector<BYTE>& out, unsigned id, const std::vector<BYTE>& data) {
  out.insert(out.end(), {'8', 'B', 'I', 'M'});
  OwnWritersPutBig(out, id, 2);
  OwnWritersPutBig(out, 0, 2);
  OwnWritersPutBig(out, data.size(), 4);
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2) out.push_back(0);
}

// The PSD channels of a picture: grey or red, green, blue, then the mask.
struct OwnWritersPsdLayout {
  bool grey = false;
  bool sixteen = false;
  int colours = 3;
  int channels = 3;
};

// One channel of one row, big-endian: 0..2 the colours (grey: 0), the last
// the mask. 16-bit masks widen the mask's bytes as v * 257. The merged data
// of a picture with mask holds its colours laid over white, as readers
// expect of a composite (they take the white out again).
void OwnWritersPsdRow(const store::Picture& p, const OwnWritersPsdLayout& layout, int channel, int y, bool overWhite,
                      std::vector<BYTE>& out) {
  out.clear();
  for (int x = 0; x < p.Width(); ++x) {
    const unsigned alpha = p.MaskAt(x, y) * 257u;
    WORD v = WORD(alpha);
    if (channel != layout.colours) {
      const store::Rgb16 pixel = p.Pixel(x, y);
      v = channel == 0 ? pixel.r : channel == 1 ? pixel.g : pixel.b;
      if (overWhite) v = WORD((uint64_t(v) * alpha + 65535u * (65535u - alpha) + 32767u) / 65535u);
    }
    if (!layout.sixteen) v = WORD(((v * 255u + 32767u) / 65535u) << 8);
    out.push_back(BYTE(v >> 8));
    if (layout.sixteen) out.push_back(BYTE(v));
  }
}

}  // namespace

// PSD (big-endian), uncompressed:
//   header: "8BPS", version 1, 6 zero bytes, channels, height, width,
//   depth (8 or 16), mode (1 grey, 3 RGB); an empty colour-mode section;
//   image resources: 1005 resolution (16.16 fixed pixels per inch, unit 1
//   inch, size unit 1) when the picture has one, 1039 the ICC profile;
//   layers: none without mask; with a mask one "normal" layer over the
//   whole picture whose channel -1 is the mask, and a layer count of -1 so
//   readers take the merged data's last channel as its transparency;
//   then the merged data: compression 0 and every channel's rows top-down
//   (laid over white when the picture has a mask).
// Palette pictures are written as RGB (readers of indexed PSDs are few).
bool WritePsd(const store::Picture& p, const std::vector<BYTE>& icc, SaveOutput& out,
              const std::function<bool(int)>& progress, CString& error) {
  constexpr int kPsdMaxSide = 30000;
  if (p.Width() > kPsdMaxSide || p.Height() > kPsdMaxSide) {
    error = u"the picture is too large for a PSD file";
    return false;
  }
  OwnWritersPsdLayout layout;
  layout.grey = p.BitsPerPixel() == 16 || (p.BitsPerPixel() == 8 && p.IsGrey());
  layout.sixteen = p.HasSixteenBitSamples();
  layout.colours = layout.grey ? 1 : 3;
  layout.channels = layout.colours + (p.HasMask() ? 1 : 0);
  const uint64_t channelBytes = uint64_t(p.Width()) * uint64_t(p.Height()) * (layout.sixteen ? 2 : 1);

  std::vector<BYTE> head = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  OwnWritersPutBig(head, unsigned(layout.channels), 2);
  OwnWritersPutBig(head, unsigned(p.Height()), 4);
  OwnWritersPutBig(head, unsigned(p.Width()), 4);
  OwnWritersPutBig(head, layout.sixteen ? 16 : 8, 2);
  OwnWritersPutBig(head, layout.grey ? 1 : 3, 2);
  OwnWritersPutBig(head, 0, 4);  // colour-mode data

  std::vector<BYTE> resources;
  if (p.resolutionX > 0 && p.resolutionY > 0) {
    std::vector<BYTE> resolution;
    for (WORD ppi : {p.resolutionX, p.resolutionY}) {
      OwnWritersPutBig(resolution, uint64_t(ppi) << 16, 4);
      OwnWritersPutBig(resolution, 1, 2);
      OwnWritersPutBig(resolution, 1, 2);
    }
    OwnWritersPsdResource(resources, 1005, resolution);
  }
  if (!icc.empty()) OwnWritersPsdResource(resources, 1039, icc);
  OwnWritersPutBig(head, resources.size(), 4);
  head.insert(head.end(), resources.begin(), resources.end());

  // The layer record of a picture with mask; its channel data follow it.
  const bool layered = p.HasMask();
  std::vector<BYTE> record;
  uint64_t layerBytes = 0;
  if (layered) {
    OwnWritersPutBig(record, 0xFFFF, 2);  // layer count -1
    for (unsigned edge : {0u, 0u, unsigned(p.Height()), unsigned(p.Width())}) OwnWritersPutBig(record, edge, 4);
    OwnWritersPutBig(record, unsigned(layout.channels), 2);
    for (int c = 0; c < layout.channels; ++c) {
      OwnWritersPutBig(record, c == layout.colours ? 0xFFFF : unsigned(c), 2);
      OwnWritersPutBig(record, 2 + channelBytes, 4);
    }
    record.insert(record.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0});
    // Extra data: no layer mask, no blending ranges, an empty name padded to 4.
    OwnWritersPutBig(record, 12, 4);
    OwnWritersPutBig(record, 0, 8);
    OwnWritersPutBig(record, 0, 4);
    layerBytes = record.size() + uint64_t(layout.channels) * (2 + channelBytes);
  }
  const uint64_t layerInfo = layerBytes + (layerBytes % 2);
  const uint64_t section = layered ? 4 + layerInfo + 4 : 0;
  if (section > 0xFFFFFFFFu) {
    error = u"the picture is too large for a PSD file";
    return false;
  }
  OwnWritersPutBig(head, section, 4);
  if (layered) {
    OwnWritersPutBig(head, layerInfo, 4);
    head.insert(head.end(), record.begin(), record.end());
  }
  if (!out.Write(head.data(), head.size())) return false;

  // The layer's channels, then the merged data, each channel apart.
  const int passes = layout.channels * (layered ? 2 : 1);
  std::vector<BYTE> row;
  const BYTE none[2] = {0, 0};
  for (int pass = 0; pass < passes; ++pass) {
    const bool merged = pass >= (layered ? layout.channels : 0);
    if (merged && pass == passes - layout.channels) {
      if (layered) {
        const BYTE tail[5] = {0, 0, 0, 0, 0};  // padding, then an empty global mask
        if (!out.Write(tail + (layerBytes % 2 ? 0 : 1), layerBytes % 2 ? 5 : 4)) return false;
      }
      if (!out.Write(none, 2)) return false;
    } else if (!merged && !out.Write(none, 2)) {
      return false;
    }
    const int channel = pass % layout.channels;
    for (int y = 0; y < p.Height(); ++y) {
      if (progress && !progress(int((int64_t(pass) * p.Height() + y) / passes))) {
        error = u"the save was aborted";
        return false;
      }
      OwnWritersPsdRow(p, layout, channel, y, merged && layered, row);
      if (!out.Write(row.data(), row.size())) return false;
    }
  }
  return true;
}

}  // namespace plat::img::save
