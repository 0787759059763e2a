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

}  // namespace plat::img::save
